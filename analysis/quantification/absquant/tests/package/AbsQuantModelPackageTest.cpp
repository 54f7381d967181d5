// The second-derivative quantification package loaded and unloaded by file name, as the service manager does: its
// class ids and class aliases come with the library and go with it. This executable does not link the package.

#include "foundation/framework/system/intSchema.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Packages.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace AbsQuantModelPackageTests {

using namespace BaseRuntime;
using Rtl::Intf;

bool HasClassId(const char* id) {
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    return impl && impl->GetClassList()->FindObjectClass(id);
}

TEST(AbsQuantModelPackage, ClassIdsAndAliasesComeAndGoWithTheLibrary) {
    const char* ids[] = {"CyclingInput", "DetectorOutput", "DetectorResults"};
    const char* aliases[] = {"DetectorCalc", "2ndDerivCalc", "CrossingPointFinderAlgorithm", "PCRDetectorAlgorithm",
                             "QuantCurveValidateAlgorithm"};
    for (const char* id : ids) ASSERT_FALSE(HasClassId(id)) << id;
    for (const char* a : aliases) ASSERT_EQ(Rtl::GetClass(a), nullptr) << a;
    // The packages below are loaded first and stay, as the launchers load them.
    std::vector<Rtl::HMODULE> below;
    for (const char* lib : {"libBaseStore.so", "libBaseModel.so", "libAnalysisModel.so", "libQuantModel.so"}) {
        below.push_back(Rtl::LoadPackage(Rtl::ProgramFolder() + "/" + lib));
        ASSERT_NE(below.back(), nullptr) << lib;
    }
    const std::string file = Rtl::ProgramFolder() + "/libAbsQuantModel.so";
    Rtl::HMODULE module = Rtl::LoadPackage(file);
    ASSERT_NE(module, nullptr);
    for (const char* a : aliases) EXPECT_NE(Rtl::GetClass(a), nullptr) << a;
    for (const char* id : ids) EXPECT_TRUE(HasClassId(id)) << id;
    EXPECT_EQ(Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry())->GetClassList()->FindObjectClass("CyclingInput")
                  ->GetCategory(),
              "Other");

    Rtl::UnloadPackage(module);
    EXPECT_EQ(dlopen(file.c_str(), RTLD_NOLOAD | RTLD_LAZY), nullptr) << "the library stayed loaded";
    for (const char* a : aliases) EXPECT_EQ(Rtl::GetClass(a), nullptr) << a;
    for (const char* id : ids) EXPECT_FALSE(HasClassId(id)) << id;
    for (auto at = below.rbegin(); at != below.rend(); ++at) Rtl::UnloadPackage(*at);
}

} // namespace AbsQuantModelPackageTests
