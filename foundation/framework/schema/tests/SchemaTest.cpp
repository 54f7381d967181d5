/*
 * Checks the schema registry and the "Schema" service together: classes, aliases and categories go
 * in through the registry and are looked up, listed and used to create objects through the
 * service. The registry is one object for the whole process, so the fixture empties it after each
 * test, and the tests rely on starting from that empty state. Small model classes stand for the
 * cases the registry tells apart: persistent, counted only, known to the platform beforehand, and
 * without an interface. The list tests work on separate lists from CreateClassList and check that
 * the look-up indexes follow additions, removals, sorting and clearing.
 */
#include "foundation/framework/schema/impSchema.h"
#include "foundation/testsupport/ServiceHarness.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SchemaTests {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// A persistent model class with published properties.
class TSchemaModelA : public TVodRoot {
    TN_CLASS(TSchemaModelA, TVodRoot)
public:
    // The table is built on the first call and kept for the rest of the run. The order of the
    // Property calls is the index order the entry reports: Title is 0 and Count is 1.
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TSchemaModelA>()
                                                     .Property("Title", &TSchemaModelA::Title)
                                                     .Property("Count", &TSchemaModelA::Count)
                                                     .Build();
        return table;
    }
    std::string Title;
    std::int32_t Count = 0;
};

// Counted but not persistent.
class TSchemaModelB : public Rtl::TInterfacedObject {
    TN_CLASS(TSchemaModelB, Rtl::TInterfacedObject)
};

// Persistent and registered by its own library already.
class TSchemaModelC : public TVodRoot {
    TN_CLASS(TSchemaModelC, TVodRoot)
};
// Runs during static initialization, so the platform knows TSchemaModelC before a test registers
// it with the schema. The registry must therefore leave this class in place when its own entry
// goes.
const Rtl::TClassRegistrar RegisterModelC(TSchemaModelC::StaticClass());

// Neither counted nor an interface.
class TSchemaPlain : public Rtl::TObject {
    TN_CLASS(TSchemaPlain, Rtl::TObject)
};

// A service that owns model classes.
class TSchemaOwner : public TService {
    TN_CLASS(TSchemaOwner, TService)
};
// Gives the service the name under which Framework.Load finds it and under which an entry names
// its owner.
const Rtl::TClassAliasRegistrar RegisterOwner(TSchemaOwner::StaticClass(), "SchemaOwner");

// Returns the number of the ESchema that f raises, or 0 when it raises nothing. An exception of
// another type passes through and fails the test, so a 0 does mean that f returned.
std::int32_t ErrorNo(const std::function<void()>& f) {
    try {
        f();
    } catch (const ESchema& e) {
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        return e.ErrorNo();
    }
    return 0;
}

// Catches the common base class, so it also gives the text of errors that are not ESchema, such as
// the one for a class that is not found. Empty means nothing was raised.
std::string ErrorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const Rtl::Exception& e) {
        return e.Message();
    }
    return {};
}

// Members are made in the order they stand and destroyed in reverse. Framework has to stand before
// Svc: Load needs it, and the service reference must be let go before the harness goes.
class SchemaTest : public ::testing::Test {
protected:
    // Runs while the members still exist. Without it, entries, aliases and platform registrations
    // of one test would be seen by the next, and checks such as the null GetClass result below
    // would depend on test order.
    void TearDown() override { Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry())->Clear(); }

    Intf<ISchemaRegistry> Registry = SchemaRegistry();
    Intf<ISchemaRegistryImpl> Impl = Rtl::Supports<ISchemaRegistryImpl>(Registry);
    TnTest::TServiceHarness Framework;
    Intf<ISchema> Svc = Rtl::Supports<ISchema>(Framework.Load("Schema"));
};

TEST_F(SchemaTest, TheRegistryExistsOnceFromTheStart) {
    ASSERT_TRUE(Registry);
    ASSERT_TRUE(Impl);
    // Installing an implementor is refused as soon as there is one, even when it is the same
    // object.
    EXPECT_EQ(ErrorNo([&] { SetSchemaRegistryImplementor(Registry.get()); }), 1006);
    ASSERT_TRUE(Svc);
    EXPECT_EQ(Schema(), Svc);
}

TEST_F(SchemaTest, RegistrationsCountAndTheLastUnregistrationRemovesTheAliases) {
    auto a = Registry->RegisterObjectClass("ModelA", "first", &TSchemaModelA::StaticClass(), "Cat", true, "");
    // The same name in another case with the same class is no error: the present entry comes back
    // and only its registration count goes up.
    auto again = Registry->RegisterObjectClass("MODELA", "second", &TSchemaModelA::StaticClass(), "Other", false, "");
    EXPECT_EQ(a, again);
    EXPECT_EQ(a->GetDescription(), "first"); // data stays as first registered
    EXPECT_EQ(a->GetCategory(), "Cat");
    EXPECT_EQ(Rtl::Supports<IRegisterable>(a)->GetRegistrationCount(), 2);
    Registry->RegisterObjectClassAlias("Alias1", "ModelA");
    Registry->RegisterObjectClassAlias("alias2", "modela");
    // The count falls from 2 to 1, so the entry and both aliases stay. The second call takes it to
    // 0, which removes the entry.
    Registry->UnregisterObjectClass("ModelA");
    EXPECT_EQ(Registry->GetObjectClassCount(), 1);
    EXPECT_EQ(Impl->GetAliasList()->Count(), 2);
    Registry->UnregisterObjectClass("ModelA");
    EXPECT_EQ(Registry->GetObjectClassCount(), 0);
    // Only the alias naming the class exactly as registered goes; the other pointed at "modela".
    EXPECT_EQ(Impl->GetAliasList()->Count(), 1);
    EXPECT_EQ(Impl->GetAliasList()->Names(0), "alias2");
    Registry->UnregisterObjectClass("Nothing"); // ignored
}

TEST_F(SchemaTest, RegistrationErrors) {
    Registry->RegisterObjectClass("ModelA", "", &TSchemaModelA::StaticClass(), "", false, "");
    EXPECT_EQ(ErrorNo([&] { Registry->RegisterObjectClass("X", "", nullptr, "", false, ""); }), 1007);
    EXPECT_EQ(ErrorNo([&] { Registry->RegisterObjectClass("", "", &TSchemaModelA::StaticClass(), "", false, ""); }),
              1008);
    // A present name may be registered again only for the same class; the names are matched in any
    // case, so "modelA" collides with "ModelA".
    EXPECT_EQ(ErrorNo([&] { Registry->RegisterObjectClass("modelA", "", &TSchemaModelB::StaticClass(), "", false, ""); }),
              1009);
    EXPECT_EQ(ErrorText([&] { Registry->RegisterObjectClass("modelA", "", &TSchemaModelB::StaticClass(), "", false, ""); }),
              "Object class \"modelA\" is already defined as type \"TSchemaModelA\" when attempted to be defined as "
              "\"TSchemaModelB\".");
    EXPECT_EQ(ErrorNo([&] { Registry->RegisterObjectClassAlias("A", ""); }), 1010);
    EXPECT_EQ(ErrorNo([&] { Registry->RegisterObjectClassAlias("", "ModelA"); }), 1011);
    Registry->RegisterObjectClassAlias("OnlyAlias", "ModelA");
    // The target of an alias is looked up among registered classes and not among aliases, so
    // aliases do not chain.
    EXPECT_EQ(ErrorNo([&] { Registry->RegisterObjectClassAlias("Second", "OnlyAlias"); }), 1012);
    EXPECT_EQ(ErrorText([&] { Registry->RegisterObjectClassAlias("Second", "OnlyAlias"); }),
              "Alias class \"OnlyAlias\" not registered");
}

TEST_F(SchemaTest, LookUpsByNameAliasAndClass) {
    Registry->RegisterObjectClass("ModelA", "", &TSchemaModelA::StaticClass(), "Cat", false, "");
    // A miss before the alias exists, so that the look-up after it shows that the miss does not
    // stick.
    EXPECT_EQ(Svc->FindObjectClass("OldName"), nullptr);
    // Returns the entry of the class the alias points to; byAlias is therefore the entry of ModelA
    // itself.
    auto byAlias = Registry->RegisterObjectClassAlias("OldName", "ModelA");
    Registry->RegisterObjectClassAlias("oldname", "ModelA"); // the same alias, pointed again
    EXPECT_EQ(Svc->GetAliasCount(), 1);
    EXPECT_EQ(Svc->FindObjectClass("OLDNAME"), byAlias);
    TAliasRecord record = Svc->GetAliasRecords(0);
    EXPECT_EQ(record.Alias, "OldName");
    EXPECT_EQ(record.ObjectClass, byAlias);
    EXPECT_EQ(Svc->FindObjectClass(&TSchemaModelA::StaticClass()), byAlias);
    // The list remembers this miss in its memo by class. The look-up further down finds the entry
    // only because adding one drops the memo along with the class-name index.
    EXPECT_EQ(Svc->FindObjectClass(&TSchemaModelB::StaticClass()), nullptr);
    // A new entry drops the class-name index, so the look-up by class finds the new one too.
    auto* list = static_cast<TObjectClassList*>(Impl->GetClassList().get());
    EXPECT_TRUE(list->ClassIndexBuilt());
    auto b = Registry->RegisterObjectClass("AAA", "", &TSchemaModelB::StaticClass(), "Cat", false, "");
    EXPECT_FALSE(list->ClassIndexBuilt());
    EXPECT_EQ(Svc->FindObjectClass(&TSchemaModelB::StaticClass()), b);
    EXPECT_EQ(Svc->FindObjectClass(&TSchemaModelA::StaticClass()), byAlias);
    // Name order, and lists by category compared exactly.
    EXPECT_EQ(Svc->GetClassCount(), 2);
    // "AAA" was registered last but sorts before "ModelA", so it is at position 0.
    EXPECT_EQ(Svc->GetObjectClasses(0), b);
    EXPECT_EQ(Svc->GetObjectClassList("Cat")->GetCount(), 2);
    EXPECT_EQ(Svc->GetObjectClassList("cat")->GetCount(), 0);
    EXPECT_EQ(Svc->CreateClassList()->GetCount(), 0);
}

TEST_F(SchemaTest, EntriesKnowTheirPropertiesAndCompare) {
    auto a = Registry->RegisterObjectClass("ModelA", "", &TSchemaModelA::StaticClass(), "Cat", false, "");
    ASSERT_EQ(a->GetPropertyCount(), 2);
    EXPECT_EQ(a->GetPropertyNames(0), "Title");
    EXPECT_EQ(a->GetPropertyNames(1), "Count");
    // Two properties give the valid indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(a->GetPropertyNames(2), Rtl::EListError);
    auto b = Registry->RegisterObjectClass("ModelB", "", &TSchemaModelB::StaticClass(), "Cat", false, "");
    EXPECT_EQ(b->GetPropertyCount(), 0);
    a->SetShortName("A");
    a->SetTemplateable(true);
    EXPECT_EQ(a->GetShortName(), "A");
    EXPECT_TRUE(a->GetTemplateable());

    // Entries made directly, outside the registry. The differing description does not count in the
    // comparison, while "cat" against "Cat" does.
    Intf<IObjectClass> same(Rtl::New<TObjectClass>("ModelA", "other text", &TSchemaModelA::StaticClass(), "Cat",
                                                   false, ""));
    Intf<IObjectClass> otherCategory(
        Rtl::New<TObjectClass>("ModelA", "", &TSchemaModelA::StaticClass(), "cat", false, ""));
    EXPECT_TRUE(a->EquivalentTo(same.get()));
    EXPECT_FALSE(a->EquivalentTo(otherCategory.get()));
    EXPECT_FALSE(a->EquivalentTo(b.get()));
}

TEST_F(SchemaTest, PersistentClassesBecomeKnownByNameWhileRegistered) {
    // Holds only while no earlier test has left its registration behind, which the clearing in
    // TearDown sees to.
    EXPECT_EQ(Rtl::GetClass("TSchemaModelA"), nullptr);
    Registry->RegisterObjectClass("ModelA", "", &TSchemaModelA::StaticClass(), "", false, "");
    Registry->RegisterObjectClass("ModelB", "", &TSchemaModelB::StaticClass(), "", false, "");
    Registry->RegisterObjectClass("ModelC", "", &TSchemaModelC::StaticClass(), "", false, "");
    EXPECT_EQ(Rtl::GetClass("TSchemaModelA"), &TSchemaModelA::StaticClass());
    EXPECT_EQ(Rtl::GetClass("TSchemaModelB"), nullptr); // not persistent
    Registry->UnregisterObjectClass("ModelA");
    Registry->UnregisterObjectClass("ModelC");
    EXPECT_EQ(Rtl::GetClass("TSchemaModelA"), nullptr);
    // The registration its own library made stays.
    EXPECT_EQ(Rtl::GetClass("TSchemaModelC"), &TSchemaModelC::StaticClass());
}

TEST_F(SchemaTest, CreatingObjects) {
    // Notes each event as entry name, object name and a mark for a parent, for example
    // "ModelA/n1/parent". A missing object would add "/nil".
    struct TProbe : Rtl::TObject {
        std::vector<std::string> Seen;
        void Created(Rtl::IInterface* obj, Rtl::IInterface* parent, IObjectClass* oc, const std::string& name) {
            Seen.push_back(oc->GetName() + "/" + name + (parent ? "/parent" : "") + (obj ? "" : "/nil"));
        }
    } probe;
    Svc->SetOnObjectCreation(TObjectCreationEvent::Bind<&TProbe::Created>(&probe));
    Registry->RegisterObjectClass("ModelA", "", &TSchemaModelA::StaticClass(), "", false, "");
    Registry->RegisterObjectClassAlias("Old", "ModelA");

    Intf<Rtl::IInterface> byName = Svc->CreateObject("old", Svc.get(), "n1");
    ASSERT_TRUE(Rtl::Supports<IVodRoot>(byName));
    EXPECT_EQ(Rtl::Supports<IVodRoot>(byName)->GetObject()->ClassType().Name, std::string("TSchemaModelA"));
    // A class never registered is registered on the spot under its class name, category "Unknown".
    Intf<Rtl::IInterface> byClass = Svc->CreateObject(&TSchemaModelB::StaticClass(), nullptr, "n2");
    ASSERT_TRUE(byClass);
    auto b = Svc->FindObjectClass("TSchemaModelB");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetCategory(), "Unknown");
    EXPECT_FALSE(b->GetTemplateable());
    // By a class name the schema does not know but the platform does.
    EXPECT_TRUE(Svc->CreateObject("TSchemaModelC", nullptr, "n3"));
    // The first object was asked for by its alias "old", yet the event carries the registered name
    // ModelA. The order is the order of creation.
    EXPECT_EQ(probe.Seen, std::vector<std::string>({"ModelA/n1/parent", "TSchemaModelB/n2", "TSchemaModelC/n3"}));

    // With neither a class nor a name the result is null without an error. The next two calls show
    // that either one alone is enough.
    EXPECT_EQ(Svc->CreateObject(nullptr, std::string(), Svc.get()), nullptr);
    EXPECT_TRUE(Svc->CreateObject(nullptr, "ModelA", nullptr));
    EXPECT_TRUE(Svc->CreateObject(&TSchemaModelA::StaticClass(), std::string(), nullptr));

    EXPECT_EQ(ErrorText([&] { Svc->CreateObject("Nowhere", nullptr, ""); }),
              "Class \"Nowhere\" not found (TZDExpModelService.CreateObject)");
    EXPECT_THROW(Svc->CreateObject("Nowhere", nullptr, ""), Rtl::EClassNotFound);
    // The casts choose the overload, since a bare nullptr would fit several. Each overload has its
    // own error number: 1013 for a null class, 1014 for a null entry.
    EXPECT_EQ(ErrorNo([&] { Svc->CreateObject(static_cast<Rtl::TClass>(nullptr), nullptr, ""); }), 1013);
    EXPECT_EQ(ErrorNo([&] { Svc->CreateObject(static_cast<IObjectClass*>(nullptr), nullptr, ""); }), 1014);
    // A class whose objects have no interface cannot be handed out; nothing stays behind.
    EXPECT_THROW(Svc->CreateObject(&TSchemaPlain::StaticClass(), nullptr, ""), Rtl::EIntfCastError);
}

TEST_F(SchemaTest, CategoriesAndLists) {
    Registry->RegisterObjectCategory("Runs", "first");
    // Category names match in any case, so this is the first category again. Its description is
    // replaced, unlike that of a class, which stays as first registered.
    Registry->RegisterObjectCategory("RUNS", "second");
    Registry->RegisterObjectCategory("Plates", "");
    auto categories = Svc->GetObjectCategories();
    EXPECT_EQ(categories->GetCount(), 2);
    EXPECT_EQ(categories->IndexOf("runs"), 0);
    // Descriptions belongs to the class and not to the interface, hence the cast.
    EXPECT_EQ(static_cast<TObjectCategoryList*>(categories.get())->Descriptions(0), "second");
    EXPECT_EQ(categories->GetItems(1), "Plates");

    Intf<IObjectClassList> list = Svc->CreateClassList();
    list->AddObjectClass("b", "", &TSchemaModelA::StaticClass(), "", false, "");
    list->AddObjectClass("A", "", &TSchemaModelA::StaticClass(), "", false, "");
    list->AddObjectClass("a", "", &TSchemaModelB::StaticClass(), "", false, "");
    EXPECT_EQ(list->GetObjectClassItems(0)->GetName(), "A");
    EXPECT_EQ(list->GetObjectClassItems(1)->GetName(), "a"); // equal names kept in arrival order
    EXPECT_EQ(list->GetObjectClassItems(2)->GetName(), "b");
    list->SetDuplicates(Rtl::dupIgnore);
    // The list holds A, a, b. "B" equals "b", so nothing is added and the position of the present
    // entry, 2, is returned.
    EXPECT_EQ(list->AddObjectClass("B", "", &TSchemaModelB::StaticClass(), "", false, ""), 2);
    list->SetDuplicates(Rtl::dupError);
    EXPECT_THROW(list->AddObjectClass("B", "", &TSchemaModelB::StaticClass(), "", false, ""), Rtl::EListError);
    EXPECT_EQ(list->RemoveObjectClass("B")->GetName(), "b");
    EXPECT_EQ(list->RemoveObjectClass("B"), nullptr);
    list->SetSorted(false);
    // After the removal the list holds A and a. Unsorted, the new entry goes to the end at
    // position 2, although "0" would sort first.
    list->AddObjectClass("0", "", &TSchemaModelB::StaticClass(), "", false, "");
    EXPECT_EQ(list->GetObjectClassItems(2)->GetName(), "0");
    EXPECT_EQ(list->IndexOfObjectClass("0"), 2);
    list->SetSorted(true);
    EXPECT_EQ(list->GetObjectClassItems(0)->GetName(), "0");
}

TEST_F(SchemaTest, LookUpsByNameFollowEveryChangeOfTheList) {
    Intf<IObjectClassList> list = Svc->CreateClassList();
    // Builds the name index while the list is empty, so the additions below must be entered into
    // an index that already exists.
    EXPECT_EQ(list->FindObjectClass("a"), nullptr); // an empty list looked up first
    auto first = list->GetObjectClassItems(list->AddObjectClass("Ab", "", &TSchemaModelA::StaticClass(), "", false, ""));
    auto second = list->GetObjectClassItems(list->AddObjectClass("aB", "", &TSchemaModelB::StaticClass(), "", false, ""));
    auto other = list->GetObjectClassItems(list->AddObjectClass("c", "", &TSchemaModelB::StaticClass(), "", false, ""));
    // Any case finds the first of equal names, as the position does.
    EXPECT_EQ(list->FindObjectClass("AB"), first);
    EXPECT_EQ(list->FindObjectClass("ab"), list->GetObjectClassItems(list->IndexOfObjectClass("ab")));
    EXPECT_EQ(list->FindObjectClass("C"), other);
    EXPECT_EQ(list->FindObjectClass("d"), nullptr);
    // Added after the first look-up, removed, sorted again, cleared.
    auto added = list->GetObjectClassItems(list->AddObjectClass("D", "", &TSchemaModelA::StaticClass(), "", false, ""));
    EXPECT_EQ(list->FindObjectClass("d"), added);
    // Takes out the first of two equal names. The index has to move on to the second entry instead
    // of losing the name or keeping a pointer to the removed entry.
    EXPECT_EQ(list->RemoveObjectClass("ab"), first);
    EXPECT_EQ(list->FindObjectClass("Ab"), second);
    EXPECT_EQ(list->RemoveObjectClass("ab"), second);
    EXPECT_EQ(list->FindObjectClass("Ab"), nullptr);
    list->SetSorted(false);
    auto late = list->GetObjectClassItems(list->AddObjectClass("0", "", &TSchemaModelB::StaticClass(), "", false, ""));
    // Two entries of the same name in an unsorted list: the look-up has to stay with the earlier
    // one, before and after sorting.
    auto lateToo = list->GetObjectClassItems(list->AddObjectClass("0", "", &TSchemaModelA::StaticClass(), "", false, ""));
    EXPECT_EQ(list->FindObjectClass("0"), late);
    list->SetSorted(true);
    EXPECT_EQ(list->FindObjectClass("0"), late); // equal names keep their order
    EXPECT_EQ(list->FindObjectClass("c"), other);
    EXPECT_NE(lateToo, late);
    list->Clear();
    EXPECT_EQ(list->FindObjectClass("c"), nullptr);
    // The registry's own list, through the schema service.
    Registry->RegisterObjectClass("ModelA", "", &TSchemaModelA::StaticClass(), "", false, "");
    EXPECT_EQ(Svc->FindObjectClass("modela")->GetName(), "ModelA");
    Registry->UnregisterObjectClass("ModelA");
    EXPECT_EQ(Svc->FindObjectClass("modela"), nullptr);
}

TEST_F(SchemaTest, TheOwnerServiceIsFoundKeptAndForgottenWhenItGoes) {
    auto a = Registry->RegisterObjectClass("ModelA", "", &TSchemaModelA::StaticClass(), "", false, "SchemaOwner");
    // Asking too early gives null and must not settle the answer, as the same entry finds the
    // service once it is loaded.
    EXPECT_EQ(a->GetOwnerService(), nullptr); // not loaded yet
    Intf<IService> owner = Framework.Load("SchemaOwner");
    EXPECT_EQ(a->GetOwnerService(), owner);
    EXPECT_TRUE(static_cast<TObjectClass*>(a->GetAsObject())->Subscribed());
    // Drops the test's own reference, so that a reference warning at unloading could come only
    // from the entry.
    owner = nullptr;
    Framework.Unload("SchemaOwner");
    // The entry let go of the service when it was announced as unloaded: no reference warning.
    for (const auto& report : Framework.Errors->Reports) EXPECT_NE(report.ErrorNo, 1361u) << report.Message;
    EXPECT_EQ(a->GetOwnerService(), nullptr);
}

TEST_F(SchemaTest, UnloadingTheSchemaServiceEmptiesTheRegistry) {
    Registry->RegisterObjectClass("ModelA", "", &TSchemaModelA::StaticClass(), "", false, "");
    Registry->RegisterObjectCategory("Runs", "");
    Registry->RegisterObjectClassAlias("Old", "ModelA");
    // Makes sure the global accessor has handed out the service before it is unloaded; afterwards
    // the same call has to raise 1004 and not return the old one.
    EXPECT_EQ(Schema(), Svc);
    // The test lets go of the service before unloading it. Registry and Impl stay valid, since the
    // registry does not go with the service.
    Svc = nullptr;
    Framework.Unload("Schema");
    EXPECT_EQ(Registry->GetObjectClassCount(), 0);
    EXPECT_EQ(Impl->GetObjectCategories()->GetCount(), 0);
    EXPECT_EQ(Impl->GetAliasList()->Count(), 0);
    EXPECT_EQ(Rtl::GetClass("TSchemaModelA"), nullptr);
    EXPECT_EQ(ErrorNo([] { Schema(); }), 1004);
    EXPECT_EQ(ErrorText([] { Schema(); }), "No schema service");
}

} // namespace

} // namespace SchemaTests
