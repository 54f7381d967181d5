// The relative quantification model package loaded and unloaded by file name, as the service manager does: its
// class ids and classes come with the library and go with it. This executable does not link it.

#include "foundation/framework/system/intSchema.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Packages.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace RelQuantModelPackageTests {

using namespace BaseRuntime;
using Rtl::Intf;

// Queries the live schema registry on each call, so one helper can show an id absent, then
// present, then absent again. It also returns false when the registry does not offer its
// implementation interface; the checks made while the package is loaded rule that case out.
bool HasClassId(const char* id) {
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    return impl && impl->GetClassList()->FindObjectClass(id);
}

// Aliases sit in a name list of their own, apart from the classes. Index 0 is already a hit, hence
// the comparison with >= 0.
bool HasAlias(const char* alias) {
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    return impl && impl->GetAliasList()->IndexOfName(alias) >= 0;
}

TEST(RelQuantModelPackage, ClassIdsAndClassesComeAndGoWithTheLibrary) {
    const char* ids[] = {"PairSampleInfo", "PairSampleInfoList", "SampleInfo", "RQSampleInfoList", "SampleGrouping",
                         "SampleGroupingList", "TargetGrouping", "TargetGroupingList", "GeneInfo", "GeneInfoList",
                         "RelQuantCalibratorInfo", "RelQuantExpDataSource", "RelQuantSetup", "EasyRelQuantSetup",
                         "RelQuantTargetTypeProperty", "RelQuantTargetTypePropertyType", "RelQuantEfficiencyProperty",
                         "RelQuantSampleTargetTypeProperty", "RelQuantSampleTargetPropertyType",
                         "RelQuantExtRefProperty",
                         "RelQuantData", "RelQuantSampleA", "RQResult", "Pairing", "UnkResult", "CalibResult",
                         "PairingList", "ResultList", "RelQuantDataList", "ResultContainer", "ResultGroup", "RQQueryTool"};
    const char* aliases[] = {"RQAnlsData", "RQCalibratorInfo", "RQTargetPropertyType", "RQTargetProperty",
                             "RQSampleTargetProperty", "RQSampleTargetPropertyType", "RQExtRefProp", "RQEffProp"};
    const char* classes[] = {"TGeneInfo", "TRelQuantSetup", "TEasyRelQuantSetup", "TPairingSampleInfo",
                             "TRelQuantExtRefProperty", "TRelQuantSampleTargetTypeProperty",
                             "TRelQuantData", "TRelQuantSample", "TRelQuantPairing", "TRelQuantUnknownResult",
                             "TRelQuantCalibratorResult", "TRelQuantResultContainer", "TRelQuantResultGroup",
                             "TRelQuantService", "TRelQuantTargetTypeImporter", "TRelQuantCombinedTypeExporter",
                             "TRelQuantQueryTool"};
    // The baseline: a name that was registered before the load would make the later presence
    // checks pass without the package having done anything, so the test ends here.
    for (const char* id : ids) ASSERT_FALSE(HasClassId(id)) << id;
    for (const char* c : classes) ASSERT_EQ(Rtl::GetClass(c), nullptr) << c;
    // The packages below are loaded first and stay, as the launchers load them.
    std::vector<Rtl::HMODULE> below;
    // Loaded in the order listed, each handle kept for the unloading at the end.
    for (const char* name : {"libBaseStore.so", "libBaseModel.so", "libAnalysisModel.so", "libQuantModel.so",
                             "libAbsQuantModel.so"}) {
        below.push_back(Rtl::LoadPackage(Rtl::ProgramFolder() + "/" + name));
        ASSERT_NE(below.back(), nullptr) << name;
    }
    // The path is kept because the check after unloading has to ask for the same file.
    const std::string file = Rtl::ProgramFolder() + "/libRelQuantModel.so";
    Rtl::HMODULE module = Rtl::LoadPackage(file);
    ASSERT_NE(module, nullptr);
    for (const char* c : classes) EXPECT_NE(Rtl::GetClass(c), nullptr) << c;
    for (const char* id : ids) EXPECT_TRUE(HasClassId(id)) << id;
    for (const char* alias : aliases) EXPECT_TRUE(HasAlias(alias)) << alias;

    Rtl::UnloadPackage(module);
    // With RTLD_NOLOAD dlopen loads nothing and returns a handle only if the library is still
    // resident. Null therefore shows that the unload dropped the last reference, and that the
    // lookups below do not succeed merely because a mapped library has cleared its entries.
    EXPECT_EQ(dlopen(file.c_str(), RTLD_NOLOAD | RTLD_LAZY), nullptr) << "the library stayed loaded";
    for (const char* c : classes) EXPECT_EQ(Rtl::GetClass(c), nullptr) << c;
    for (const char* id : ids) EXPECT_FALSE(HasClassId(id)) << id;
    for (const char* alias : aliases) EXPECT_FALSE(HasAlias(alias)) << alias;
    // Unloaded in reverse, so that a package goes before those loaded ahead of it.
    for (auto it = below.rbegin(); it != below.rend(); ++it) Rtl::UnloadPackage(*it);
}

} // namespace RelQuantModelPackageTests
