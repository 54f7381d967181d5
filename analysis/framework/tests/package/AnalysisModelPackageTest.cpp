// The analysis package loaded and unloaded by file name, as the service manager does: its setup, sample-list and
// program-information class ids come with the library and go with it. This executable does not link the package.

#include "foundation/framework/system/intSchema.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Packages.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace AnalysisModelPackageTests {

using namespace BaseRuntime;
using Rtl::Intf;

bool HasClassId(const char* id) {
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    return impl && impl->GetClassList()->FindObjectClass(id);
}

TEST(AnalysisModelPackage, TheSixClassIdsComeAndGoWithTheLibrary) {
    const char* ids[] = {"SetupInfo", "SubsetSetup", "ProgramSetup", "TwoChannelSetup", "TAnalysisSampleList",
                         "ProgramInfo"};
    const char* classes[] = {"TCoreAnlsSetupInfo", "TProgramSetupInfo", "TAnalysisSampleList", "TProgramInfo"};
    for (const char* id : ids) ASSERT_FALSE(HasClassId(id)) << id;
    // The packages below are loaded first and stay, as the launchers load them.
    Rtl::HMODULE store = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libBaseStore.so");
    ASSERT_NE(store, nullptr);
    Rtl::HMODULE model = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libBaseModel.so");
    ASSERT_NE(model, nullptr);
    const std::string file = Rtl::ProgramFolder() + "/libAnalysisModel.so";
    Rtl::HMODULE module = Rtl::LoadPackage(file);
    ASSERT_NE(module, nullptr);
    for (const char* c : classes) EXPECT_NE(Rtl::GetClass(c), nullptr) << c;
    for (const char* id : ids) EXPECT_TRUE(HasClassId(id)) << id;
    Intf<IObjectClass> setup = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry())->GetClassList()->FindObjectClass("SetupInfo");
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->GetDescription(), "Analysis Setup Info");
    EXPECT_EQ(setup->GetCategory(), "Other");
    EXPECT_FALSE(setup->GetTemplateable());

    Rtl::UnloadPackage(module);
    EXPECT_EQ(dlopen(file.c_str(), RTLD_NOLOAD | RTLD_LAZY), nullptr) << "the library stayed loaded";
    for (const char* c : classes) EXPECT_EQ(Rtl::GetClass(c), nullptr) << c;
    for (const char* id : ids) EXPECT_FALSE(HasClassId(id)) << id;
    Rtl::UnloadPackage(model);
    Rtl::UnloadPackage(store);
}

} // namespace AnalysisModelPackageTests
