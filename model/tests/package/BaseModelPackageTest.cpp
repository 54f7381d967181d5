// The model package loaded and unloaded by file name, as the service manager does: its class aliases, classes
// and schema class ids come with the library and go with it. This executable does not link the package.

#include "foundation/framework/system/intSchema.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Packages.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace BaseModelPackageTests {

using namespace BaseRuntime;
using Rtl::Intf;

bool HasClassId(const char* id) {
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    return impl && impl->GetClassList()->FindObjectClass(id);
}

TEST(BaseModelPackage, RegistrationsComeAndGoWithTheLibrary) {
    const std::string file = Rtl::ProgramFolder() + "/libBaseModel.so";
    const char* ids[] = {"EMList", "TEMAnalysisTypeList", "PropertyTypeList", "EMSample", "SampleList",
                         "SamplePosList", "SampleSubset", "SampleSubsetList", "ChannelProperty", "SamplePrefColor",
                         "SamplePrefPointStyleType", "Database Policy"};
    const char* classes[] = {"KORAL_Experiment_Model", "TZDExpModelService", "TEMSchema", "TEMSample"};
    for (const char* c : classes) ASSERT_EQ(Rtl::GetClass(c), nullptr) << c;

    // The store package is loaded on its own first, as the launchers load the packages below the model: loaded
    // in one go with the model, its look-ups of shared inline symbols would bind to the model's copies and pin it.
    Rtl::HMODULE store = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libBaseStore.so");
    ASSERT_NE(store, nullptr);
    Rtl::HMODULE module = Rtl::LoadPackage(file);
    ASSERT_NE(module, nullptr);
    for (const char* c : classes) EXPECT_NE(Rtl::GetClass(c), nullptr) << c;
    for (const char* id : ids) EXPECT_TRUE(HasClassId(id)) << id;

    Rtl::UnloadPackage(module);
    EXPECT_EQ(dlopen(file.c_str(), RTLD_NOLOAD | RTLD_LAZY), nullptr) << "the library stayed loaded";
    for (const char* c : classes) EXPECT_EQ(Rtl::GetClass(c), nullptr) << c;
    for (const char* id : ids) EXPECT_FALSE(HasClassId(id)) << id;
    Rtl::UnloadPackage(store);
}

} // namespace BaseModelPackageTests
