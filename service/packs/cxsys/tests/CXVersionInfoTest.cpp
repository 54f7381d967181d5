#include "service/packs/cxsys/CXVersionInfo.h"

#include "platform/sys/BuildInfo.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace CXVersionInfoTests {

using namespace CXSysControls;

std::string ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

TEST(CXVersionInfo, ReadsTheBuildsVersionOfItsProgramsAndLibraries) {
    // The build's version has the form the service software checks its packages by.
    CXControls::TCXSWVersion build;
    ASSERT_NO_THROW(build.SetAsVISBBBB(Sys::BuildVersion())) << Sys::BuildVersion();

    TCXVersionInfo info(ProgramFolder() + "/libCXSysControls.so");
    CXControls::TCXSWVersion* v = info.GetSWVersion();
    EXPECT_EQ(v->CompareWith(build), 0);
    EXPECT_EQ(v->GetAsVISBBBB(), build.GetAsVISBBBB());
    EXPECT_EQ(info.GetSWVersion(), v); // owned and kept
    EXPECT_FALSE(info.GetPreRelease());
    EXPECT_FALSE(info.GetSpecialBuild());
#ifndef NDEBUG
    EXPECT_TRUE(info.GetDebug());
#endif
    // The running program, by an empty name.
    info.SetFileName("");
    EXPECT_EQ(info.GetSWVersion()->GetAsVISBBBB(), build.GetAsVISBBBB());
}

TEST(CXVersionInfo, AFileOfAnotherOriginHasNoVersion) {
    TnTest::TempFolder folder;
    const std::string file = folder.File("plain.bin");
    std::ofstream(file) << "no version here";
    TCXVersionInfo info(file);
    EXPECT_THROW(info.GetSWVersion(), ECXVersionInfoError);
    info.SetFileName(folder.File("missing.so"));
    EXPECT_THROW(info.GetSWVersion(), ECXVersionInfoError);
    // Before any file is named the reader holds the initial version.
    TCXVersionInfo fresh;
    EXPECT_EQ(fresh.GetSWVersion()->GetAsVISBBBB(), "1.0.0.0001");
}

} // namespace CXVersionInfoTests
