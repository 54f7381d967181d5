// The application views package loaded and unloaded by file name, as the service manager does: the formatted
// report fields, the chart component, their report-language descriptions, the format enumeration and the chart's
// menu class come with the library and go with it. This executable does not link the package.

#include "platform/rtl/Packages.h"
#include "platform/ui/reportkit/Registry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace BaseAppViewsPackageTests {

using namespace ReportKit;

TEST(BaseAppViewsPackage, ReportRegistrationsComeAndGoWithTheLibrary) {
    const char* entries[] = {"DBzdFormatNumber", "DBzdCheck", "DBzdDisplayDate", "ZdChart"};
    for (const char* e : entries) ASSERT_EQ(FindComponentEntry(e), nullptr) << e;
    // The shell's package first, on its own, as the launchers load the packages below: loaded in one go, its
    // look-ups of shared inline symbols could bind to this package's copies and pin it.
    Rtl::HMODULE views = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libBaseViews.so");
    ASSERT_NE(views, nullptr);
    const std::string file = Rtl::ProgramFolder() + "/libBaseAppViews.so";
    Rtl::HMODULE module = Rtl::LoadPackage(file);
    ASSERT_NE(module, nullptr);
    for (const char* e : entries) EXPECT_NE(FindComponentEntry(e), nullptr) << e;
    EXPECT_TRUE(raRTTIRegistered("TDBzdFormatNumber"));
    EXPECT_TRUE(raRTTIRegistered("TDBzdCheck"));
    EXPECT_TRUE(raEnumRegistered("TZdFormatType"));
    EXPECT_TRUE(TppPopupMenuManager::HasMenuClass("TDBZdRbChart"));

    Rtl::UnloadPackage(module);
    EXPECT_EQ(dlopen(file.c_str(), RTLD_NOLOAD | RTLD_LAZY), nullptr) << "the library stayed loaded";
    for (const char* e : entries) EXPECT_EQ(FindComponentEntry(e), nullptr) << e;
    EXPECT_FALSE(raRTTIRegistered("TDBzdFormatNumber"));
    EXPECT_FALSE(raRTTIRegistered("TDBzdCheck"));
    EXPECT_FALSE(raEnumRegistered("TZdFormatType"));
    EXPECT_FALSE(TppPopupMenuManager::HasMenuClass("TDBZdRbChart"));
    // The property category stays.
    EXPECT_EQ(TppPropertyCategoryManager::Properties("Format").size(), 2u);
    Rtl::UnloadPackage(views);
}

} // namespace BaseAppViewsPackageTests
