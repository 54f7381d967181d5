// The quantification model package loaded and unloaded by file name, as the service manager does: its class ids,
// classes and class aliases come with the library and go with it. This executable does not link the package.

#include "foundation/framework/system/intSchema.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Packages.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace QuantModelPackageTests {

using namespace BaseRuntime;
using Rtl::Intf;

// Checks what a package registers by asking for the same names before loading it, while it is
// loaded and after unloading it. Class ids are looked up in the schema registry through
// HasClassId, which answers false when the registry does not offer its implementation interface;
// classes and aliases are looked up in the runtime's class table. The packages loaded beforehand
// stay in place until the last check, so what appears and disappears in between belongs to the
// package under test.
bool HasClassId(const char* id) {
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    return impl && impl->GetClassList()->FindObjectClass(id);
}

TEST(QuantModelPackage, ClassIdsClassesAndAliasesComeAndGoWithTheLibrary) {
    const char* ids[] = {"QuantUnitsProp", "QuantCpHighProp", "QuantCpLowProp", "QuantCpType", "StdCrvSam",
                         "StdCurve", "QuantStdCurve", "BaseQuantStd", "StandardCurveDataObject", "StdCurveQuery",
                         "QuantQueryTool"};
    const char* aliases[] = {"StdCurveCalc", "StdCurveCpCalc", "StdCurveCountCalc", "NoStdCurveCalc",
                             "StdCurveAlgorithm", "KORAL_StdCurve_ImpExp"};
    const char* classes[] = {"TStdCurve", "TStdCurveSample", "TQuantSampleTypeProperty", "TEMQuantStdCurve",
                             "TStdCurveConverter"};
    // The starting point: if an id or alias were already known here, finding it after the load
    // would prove nothing.
    for (const char* id : ids) ASSERT_FALSE(HasClassId(id)) << id;
    for (const char* a : aliases) ASSERT_EQ(Rtl::GetClass(a), nullptr) << a;
    // The packages below are loaded first and stay, as the launchers load them.
    Rtl::HMODULE store = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libBaseStore.so");
    ASSERT_NE(store, nullptr);
    Rtl::HMODULE model = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libBaseModel.so");
    ASSERT_NE(model, nullptr);
    Rtl::HMODULE analysis = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libAnalysisModel.so");
    ASSERT_NE(analysis, nullptr);
    // The path is kept because the dlopen check below must ask about the very same file.
    const std::string file = Rtl::ProgramFolder() + "/libQuantModel.so";
    Rtl::HMODULE module = Rtl::LoadPackage(file);
    ASSERT_NE(module, nullptr);
    // EXPECT rather than ASSERT, so one run lists all the missing names.
    for (const char* c : classes) EXPECT_NE(Rtl::GetClass(c), nullptr) << c;
    for (const char* a : aliases) EXPECT_NE(Rtl::GetClass(a), nullptr) << a;
    for (const char* id : ids) EXPECT_TRUE(HasClassId(id)) << id;
    Intf<IObjectClass> curve = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry())->GetClassList()->FindObjectClass("StdCurve");
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->GetDescription(), "Standard Curve Object");
    EXPECT_EQ(curve->GetCategory(), "Standard Curve");

    Rtl::UnloadPackage(module);
    // With RTLD_NOLOAD dlopen loads nothing and returns a handle only if the library is still
    // resident, so null shows that the unload really removed it from the process.
    EXPECT_EQ(dlopen(file.c_str(), RTLD_NOLOAD | RTLD_LAZY), nullptr) << "the library stayed loaded";
    for (const char* c : classes) EXPECT_EQ(Rtl::GetClass(c), nullptr) << c;
    for (const char* a : aliases) EXPECT_EQ(Rtl::GetClass(a), nullptr) << a;
    for (const char* id : ids) EXPECT_FALSE(HasClassId(id)) << id;
    // Unloaded in reverse of the load order, after the checks.
    Rtl::UnloadPackage(analysis);
    Rtl::UnloadPackage(model);
    Rtl::UnloadPackage(store);
}

} // namespace QuantModelPackageTests
