// The older relative-quantification package loaded and unloaded by file name, as the service manager does: its
// class ids come with the library and go with it. This executable does not link it.

#include "foundation/framework/system/intSchema.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Packages.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace RelQuantTransferPackageTests {

using namespace BaseRuntime;
using Rtl::Intf;

bool HasClassId(const char* id) {
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    return impl && impl->GetClassList()->FindObjectClass(id);
}

TEST(RelQuantTransferPackage, ClassIdsComeAndGoWithTheLibrary) {
    const char* ids[] = {"RelQuantExperiment", "RelQuantSampleData", "RelQuantSetupInfo", "RelQuantResultSet",
                         "RelQuantSampleList", "RelQuantSample", "RelQuantStandard", "RelQuantResultDisplay",
                         "TRQScGroupData", "ScSampleSettings", "ScGroupSettings", "RelativeQuantificationGroup"};
    for (const char* id : ids) ASSERT_FALSE(HasClassId(id)) << id;
    // The packages below are loaded first and stay, as the launchers load them.
    std::vector<Rtl::HMODULE> below;
    for (const char* name : {"libBaseStore.so", "libBaseModel.so", "libAnalysisModel.so", "libQuantModel.so",
                             "libAbsQuantModel.so", "libRelQuantModel.so"}) {
        below.push_back(Rtl::LoadPackage(Rtl::ProgramFolder() + "/" + name));
        ASSERT_NE(below.back(), nullptr) << name;
    }
    const std::string file = Rtl::ProgramFolder() + "/libRelQuantTransfer.so";
    Rtl::HMODULE module = Rtl::LoadPackage(file);
    ASSERT_NE(module, nullptr);
    for (const char* id : ids) EXPECT_TRUE(HasClassId(id)) << id;

    Rtl::UnloadPackage(module);
    EXPECT_EQ(dlopen(file.c_str(), RTLD_NOLOAD | RTLD_LAZY), nullptr) << "the library stayed loaded";
    for (const char* id : ids) EXPECT_FALSE(HasClassId(id)) << id;
    for (auto it = below.rbegin(); it != below.rend(); ++it) Rtl::UnloadPackage(*it);
}

} // namespace RelQuantTransferPackageTests
