#include "foundation/base/objects/QblClassRegistry.h"
#include "foundation/base/objects/QblExceptions.h"
#include "platform/rtl/Classes.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

struct IRegistryProbe : Rtl::IInterface {
    TN_INTERFACE(IRegistryProbe, "{0E5C3A51-6D1B-4F0E-9A7C-2B8D4E6F1A30}");
    virtual int Probe() = 0;
};

class TPluginBase : public Rtl::TInterfacedObject {
    TN_CLASS(TPluginBase, Rtl::TInterfacedObject)
};
class TProbePlugin : public TPluginBase, public IRegistryProbe {
    TN_CLASS(TProbePlugin, TPluginBase, IRegistryProbe)
    TN_FORWARD_IINTERFACE(TPluginBase)
public:
    int Probe() override { return 1; }
};
class TPlainPlugin : public TPluginBase {
    TN_CLASS(TPlainPlugin, TPluginBase)
};
class TStranger : public Rtl::TPersistent {
    TN_CLASS(TStranger, Rtl::TPersistent)
};

using TnTest::MessageOf;

Intf<IClassRegistry> NewRegistry() { return Intf<IClassRegistry>(Rtl::New<TClassRegistry>()); }

} // namespace

TEST(ClassRegistry, StartsEmptyWithoutRestrictions) {
    TClassRegistry* r = Rtl::New<TClassRegistry>();
    Intf<IClassRegistry> keep(r);
    EXPECT_EQ(r->GetName(), "class registry");
    EXPECT_EQ(r->GetCount(), 0);
    EXPECT_EQ(r->RequiredAncestor(), nullptr);
    EXPECT_EQ(r->RequiredIID(), NoRequiredIID());
    EXPECT_FALSE(NoRequiredIID().IsNull());
    EXPECT_NE(NoRequiredIID(), Rtl::IInterface::IID);
    EXPECT_TRUE(Rtl::Supports<IClassRegistry>(Intf<Rtl::IInterface>(keep.get())));
}

TEST(ClassRegistry, KeepsNamesInOrderAndFindsThemInAnyCase) {
    auto r = NewRegistry();
    EXPECT_EQ(r->Register("Probe", &TProbePlugin::StaticClass()), 0);
    EXPECT_EQ(r->Register("Alpha", &TPlainPlugin::StaticClass()), 0);
    EXPECT_EQ(r->Register("middle", &TStranger::StaticClass()), 1);
    ASSERT_EQ(r->GetCount(), 3);
    std::vector<std::string> names;
    for (int i = 0; i < r->GetCount(); ++i) names.push_back(r->GetClassNames(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "middle", "Probe"}));
    EXPECT_EQ(r->GetClasses(2), &TProbePlugin::StaticClass());
    EXPECT_EQ(r->Get("PROBE"), &TProbePlugin::StaticClass());
    EXPECT_EQ(r->Get("Middle"), &TStranger::StaticClass());
    EXPECT_EQ(r->Get("absent"), nullptr);
    EXPECT_EQ(r->Get(""), nullptr);
    EXPECT_EQ(r->Find("alpha"), &TPlainPlugin::StaticClass());
    EXPECT_THROW(r->GetClasses(3), Rtl::Exception);
    EXPECT_THROW(r->GetClassNames(-1), Rtl::Exception);
}

TEST(ClassRegistry, RefusesDuplicatesInAnyCase) {
    auto r = NewRegistry();
    r->Register("Probe", &TProbePlugin::StaticClass());
    for (const char* name : {"Probe", "PROBE", "probe"}) {
        EXPECT_EQ(MessageOf<Rtl::EStringListError>([&] { r->Register(name, &TPlainPlugin::StaticClass()); }),
                  Rtl::Messages::DuplicateString);
    }
    EXPECT_EQ(r->GetCount(), 1);
    EXPECT_EQ(r->Get("probe"), &TProbePlugin::StaticClass());
}

TEST(ClassRegistry, RegisterAndFindCheckTheirArguments) {
    auto r = NewRegistry();
    struct Case {
        std::string name;
        Rtl::TClass cls;
        std::string message;
    };
    for (const Case& c : {Case{"", &TProbePlugin::StaticClass(), "Must provide a name to register the class!"},
                          Case{"", nullptr, "Must provide a name to register the class!"},
                          Case{"Probe", nullptr, "Must provide a classtype to register the class!"}})
        EXPECT_EQ(MessageOf<ENullArgument>([&] { r->Register(c.name, c.cls); }), c.message);
    EXPECT_EQ(r->GetCount(), 0);

    EXPECT_EQ(MessageOf<ENullArgument>([&] { r->Find(""); }),
              "ClassRegistry: attempted to find a class without providing a classname!");
    EXPECT_EQ(MessageOf<ENonFatalUserError>([&] { r->Find("Ghost"); }),
              "ClassRegistry: Unable to find class \"Ghost\" in the class registry!");
    r->SetName("analysis registry");
    EXPECT_EQ(r->GetName(), "analysis registry");
    EXPECT_EQ(MessageOf<EUserError>([&] { r->Find("Ghost"); }),
              "ClassRegistry: Unable to find class \"Ghost\" in the analysis registry!");
    // The null-argument error is an invalid-argument error, caught by its family.
    EXPECT_THROW(r->Register("", nullptr), EInvalidArgument);
}

TEST(ClassRegistry, ARequiredInterfaceIsNamedByItsGivenName) {
    TClassRegistry* r = Rtl::New<TClassRegistry>();
    Intf<IClassRegistry> keep(r);
    r->ClassesMustImplement(IRegistryProbe::IID, "the probe interface");
    EXPECT_EQ(r->RequiredIID(), IRegistryProbe::IID);
    EXPECT_EQ(r->RequiredInterfaceName(), "the probe interface");
    EXPECT_EQ(MessageOf<EInvalidArgument>([&] { r->Register("Plain", &TPlainPlugin::StaticClass()); }),
              "The class provided with \"Plain\" (TPlainPlugin) does not implement the required interface (the probe "
              "interface)!");
    EXPECT_EQ(r->GetCount(), 0);
    EXPECT_EQ(r->Register("Probe", &TProbePlugin::StaticClass()), 0);

    r->ClassesMustImplement<IClassRegistry>();
    EXPECT_EQ(r->RequiredInterfaceName(), "IClassRegistry");
    EXPECT_THROW(r->Register("Other", &TProbePlugin::StaticClass()), EInvalidArgument);
    EXPECT_EQ(r->Register("Registry", &TClassRegistry::StaticClass()), 1);

    // The base interface: any class with an interface at all.
    r->ClassesMustImplement(Rtl::IInterface::IID, "IInterface");
    EXPECT_EQ(r->Register("Probe2", &TProbePlugin::StaticClass()), 1);
    EXPECT_THROW(r->Register("Stranger", &TStranger::StaticClass()), EInvalidArgument);
}

TEST(ClassRegistry, ARequiredAncestorAdmitsItselfAndItsDescendants) {
    auto r = NewRegistry();
    r->ClassesMustDescendFrom(&TPluginBase::StaticClass());
    EXPECT_EQ(MessageOf<EInvalidArgument>([&] { r->Register("Stranger", &TStranger::StaticClass()); }),
              "The class provided with \"Stranger\" (TStranger) does not inherit from the required ancestor "
              "(TPluginBase)!");
    EXPECT_EQ(r->Register("Base", &TPluginBase::StaticClass()), 0);
    EXPECT_EQ(r->Register("Plain", &TPlainPlugin::StaticClass()), 1);
    // The interface is checked before the ancestor.
    r->ClassesMustImplement(IRegistryProbe::IID, "IRegistryProbe");
    EXPECT_EQ(MessageOf<EInvalidArgument>([&] { r->Register("Stranger", &TStranger::StaticClass()); }),
              "The class provided with \"Stranger\" (TStranger) does not implement the required interface "
              "(IRegistryProbe)!");
    r->ClassesMustDescendFrom(nullptr);
    r->ClassesMustImplement(NoRequiredIID(), "");
    EXPECT_EQ(r->Register("Stranger", &TStranger::StaticClass()), 2);
}

TEST(ClassRegistry, UnregisterGivesTheFormerIndexAndClearEmpties) {
    auto r = NewRegistry();
    r->Register("b", &TPlainPlugin::StaticClass());
    r->Register("a", &TProbePlugin::StaticClass());
    r->Register("c", &TStranger::StaticClass());
    EXPECT_EQ(r->Unregister("B"), 1);
    EXPECT_EQ(r->Unregister("b"), -1);
    EXPECT_EQ(r->GetCount(), 2);
    EXPECT_EQ(r->GetClassNames(1), "c");
    EXPECT_EQ(r->Register("b", &TPlainPlugin::StaticClass()), 1);
    r->Clear();
    EXPECT_EQ(r->GetCount(), 0);
    EXPECT_EQ(r->Get("a"), nullptr);
}
