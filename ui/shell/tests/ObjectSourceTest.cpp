// Object sources over real model lists and objects, with the model service and the publisher of a running
// framework: the catalogue, sorting (toggling, pending, refused, as text, by date), following model changes,
// row commands, edits and the master object of a dependent source.

#include "ui/shell/impZDGUIBroker.h"

#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSample.h"
#include "persistence/intZDDatabase.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/TypInfo.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

namespace ObjectSourceTests {

using namespace BaseViews;
using namespace BaseModel;
using Rtl::Intf;

// An item of the tests: a date text, a count, a partner object and an optional lock refusal.
class TSrcItem : public TEMNamedObject {
    TN_CLASS(TSrcItem, TEMNamedObject)
public:
    // Built once, at the first call, and shared by all items. The sources reach these members by
    // the names given here, so the column names in the tests must match them.
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table =
            Rtl::TPropertyTableBuilder<TSrcItem>()
                .Property("Stamp", &TSrcItem::Stamp)
                .Property("Count", &TSrcItem::Count)
                .Property("Partner", &TSrcItem::Partner)
                .Build();
        return table;
    }
    std::string Stamp;
    std::int32_t Count = 0;
    Intf<Rtl::IInterface> Partner;
    bool RefuseLock = false;
    // Announces a change without making one, so a test can provoke a notification for a chosen
    // property, even for a name that does not exist.
    void Touch(const std::string& property) { Modified(AsEMRoot(), property, mtUpdate); }

protected:
    // Throwing here stops an edit before the value is written, which is how the last test of the
    // fixture keeps Count at 5.
    void DoModifying(const std::string& property) override {
        if (RefuseLock) throw BaseStore::ELockError("Object is locked by another user", 101812);
    }
};

// Differs from its base only in the comparer it hands out, so a sort through it shows whether the
// source asks its own virtual method for one.
class TDateListSource : public TEMListObjectSource {
    TN_CLASS(TDateListSource, TEMListObjectSource)
public:
    using TEMListObjectSource::TEMListObjectSource;
    // The property name is passed on but not examined: whichever column is sorted, its texts are
    // compared as dates.
    Intf<BaseStore::IEMComparable> CreateDefaultComparable(const std::string& property) override {
        auto* c = Rtl::New<TDateComparable>(property, this);
        Intf<BaseStore::IEMComparable> r(static_cast<BaseStore::IEMComparable*>(c));
            return r;
    }
};

// Every change a source announces.
struct TChangeLog : ViewKit::IQblSourceNotifiee {
    struct TEntry {
        int Kind, Row, Column;
    };
    // Entries pile up in the order of arrival until a test clears them, so a test that checks
    // Entries[0] has to clear the log first.
    std::vector<TEntry> Entries;
    void SourceChanged(ViewKit::TQblObjectSource*, int kind, int row, int column, const Rtl::Variant&) override {
        Entries.push_back({kind, row, column});
    }
    int Count(int kind) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (auto& e : Entries) n += e.Kind == kind;
        return n;
    }
};

// Runs each test against a loaded framework. Sources belong to Owner and die in TearDown, items
// are held by Keep as well as by their lists, and the helpers build lists and sources in the state
// most tests start from.
class ObjectSource : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        // The test class is registered by hand after the modules are loaded; NewItem and the
        // sources then find it under the name "SrcItem".
        BaseRuntime::SchemaRegistry()->RegisterObjectClass("SrcItem", "Item of the tests", &TSrcItem::StaticClass(),
                                                           "Other", false, "");
        Owner = Rtl::New<Rtl::TComponent>(nullptr);
    }
    void TearDown() override {
        // The sources go first, while the model service and the registered class still exist. The
        // class is then taken out of the registry so that the next SetUp can register it again.
        Owner->Free();
        BaseRuntime::SchemaRegistry()->UnregisterObjectClass("SrcItem");
        Service = nullptr;
    }
    Intf<IEMList> NewSampleList(const std::vector<std::string>& notes) {
        Intf<IEMList> list = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        for (std::size_t i = 0; i < notes.size(); ++i) {
            // The samples are named S0, S1, ... by position, so the Name column still tells the
            // original order after a sort by another column.
            Intf<IEMSample> s = Rtl::Supports<IEMSample>(Service->CreateObject("EMSample", nullptr, "S" + std::to_string(i)));
            s->SetNotes(notes[i]);
            list->Add(Rtl::Supports<IEMRoot>(s).get(), true);
        }
        return list;
    }
    // Pass false for a list that only refers to items which another list owns.
    Intf<IEMList> NewItemList(bool owns = true) {
        Intf<IEMList> list = Rtl::Supports<IEMList>(Service->CreateObject(&TEMList::StaticClass(), nullptr, ""));
        list->SetOwnsItems(owns);
        return list;
    }
    // Returns a plain pointer for direct access to the fields. It stays valid for the whole test
    // because Keep holds a reference, whatever happens to the list. With a null list the item is
    // only kept.
    TSrcItem* NewItem(IEMList* list, const std::string& name, const std::string& stamp) {
        Intf<IEMRoot> item = Service->CreateObject("SrcItem", nullptr, name);
        auto* o = dynamic_cast<TSrcItem*>(item->GetObject());
        // Set before the item is added, so a source that follows the list meets the item with its
        // date text in place.
        o->Stamp = stamp;
        if (list) list->Add(item.get(), true);
        Keep.push_back(item);
        return o;
    }
    // The source is switched on before it gets its list, so SetEMList meets a running source, with
    // its columns and meta class already known. Owner frees the source; a test must not.
    template <class T = TEMListObjectSource>
    T* NewSource(IEMList* list, const std::vector<std::string>& properties, const std::string& metaClass) {
        auto* s = Rtl::New<T>(Owner);
        s->SetPropertyNames(properties);
        s->MetaClassName = metaClass;
        s->SetActive(true);
        s->SetEMList(list);
        return s;
    }
    // Reads the rows through the source, not through the model list, so the result shows the order
    // a grid would display.
    static std::vector<std::string> Column(TEMListObjectSource* s, const std::string& property) {
        std::vector<std::string> r;
        for (int i = 0; i < s->GetRowCount(); ++i) r.push_back(Rtl::VarToStr(s->GetValueByName(i, property)));
        return r;
    }
    // Members are destroyed in reverse order of declaration. Being first, the framework goes last,
    // after the kept items and the service reference that depend on it.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Rtl::TComponent* Owner = nullptr;
    std::vector<Intf<IEMRoot>> Keep;
};

TEST_F(ObjectSource, TheCatalogueListsSchemaClassesThenAliasesAndCreatesObjects) {
    auto* source = NewSource(nullptr, {"Name"}, "EMSample");
    ViewKit::TQblMetaDataSource* meta = source->MetaData();
    ASSERT_NE(meta, nullptr);
    Intf<BaseRuntime::ISchema> schema = BaseRuntime::Schema();
    // Aliases are counted as classes of their own: a schema with 5 classes and 2 aliases gives 7
    // entries, and the first alias has index 5.
    ASSERT_EQ(meta->GetClassCount(), schema->GetClassCount() + schema->GetAliasCount());
    for (int i = 0; i < schema->GetClassCount(); ++i)
        EXPECT_EQ(meta->GetClasses(i)->GetName(), schema->GetObjectClasses(i)->GetName());
    if (schema->GetAliasCount() > 0) {
        EXPECT_EQ(meta->GetClasses(schema->GetClassCount())->GetName(), schema->GetAliasRecords(0).Alias);
    }
    // No class is passed here; the source makes an object of the meta class it was given,
    // "EMSample".
    Intf<Rtl::IInterface> made = source->CreateObject();
    EXPECT_TRUE(Rtl::Supports<IEMSample>(made));
    Intf<ViewKit::IQblMetaClassSource> item = meta->FindClass("SrcItem");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetPropertyCount(), static_cast<int>(item->GetPropertyNames().size()));
    // The catalogue lives as long as its owner, so creating one without an owner is refused by an
    // assertion.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([] { CreateMetaDataSource(nullptr); }),
              "An owner MUST be passed to MetaDataSource or a memory leak WILL occur! (impZDGUIBroker)");
}

TEST(ObjectSourceWithoutModel, CreatingARowObjectRaises8007AndNoCatalogueIsBuilt) {
    // This test does without the fixture, so no model should be loaded. If one were, the calls
    // below would succeed and prove nothing, hence the test ends here in that case.
    ASSERT_FALSE(intDUDuvModelSvc::ExpModelIsLoaded());
    Intf<TEMObjectClassAdapter> adapter(Rtl::New<TEMObjectClassAdapter>("EMSample", nullptr));
    try {
        adapter->CreateObject();
        // Reached only if CreateObject did not throw.
        FAIL();
    } catch (const EZDGUIBroker& e) {
        EXPECT_EQ(e.ErrorNo(), 8007);
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
        EXPECT_EQ(e.Message(), "ExpModel was unavailable when attempting to create an object!");
    }
    auto* owner = Rtl::New<Rtl::TComponent>(nullptr);
    auto* source = Rtl::New<TEMListObjectSource>(owner);
    // Without a model the list source gives no catalogue at all, whereas a catalogue object made
    // directly exists but is empty.
    EXPECT_EQ(source->MetaData(), nullptr);
    EXPECT_EQ(Rtl::New<TZDMetaDataSource>(owner)->GetClassCount(), 0);
    // Frees the source and the catalogue with it, as both were created with this owner.
    owner->Free();
}

// Sort order 0 is ascending and 1 is descending. Repeating a property flips the order; a change of
// property returns to 0, whatever the last order was. The third sort shows this: it follows a
// descending one and still gives S0, S1, S2.
TEST_F(ObjectSource, SortingTogglesOnTheSamePropertyAndStartsAscendingOnANewOne) {
    Intf<IEMList> list = NewSampleList({"b", "a", "c"});
    auto* source = NewSource(list.get(), {"Name", "Notes"}, "EMSample");
    int before = 0, after = 0;
    source->OnBeforeSort = [&](Rtl::TObject*) { ++before; };
    source->OnAfterSort = [&](Rtl::TObject*) { ++after; };
    EXPECT_TRUE(source->ChangeSortOrder("Notes"));
    EXPECT_EQ(Column(source, "Notes"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(source->GetSortOrder(), 0);
    EXPECT_TRUE(source->ChangeSortOrder("Notes"));
    EXPECT_EQ(Column(source, "Notes"), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(source->GetSortOrder(), 1);
    EXPECT_TRUE(source->ChangeSortOrder("Name"));
    EXPECT_EQ(Column(source, "Name"), (std::vector<std::string>{"S0", "S1", "S2"}));
    EXPECT_EQ(source->GetSortOrder(), 0);
    // Each of the three sorts fired both events exactly once.
    EXPECT_EQ(before, 3);
    EXPECT_EQ(after, 3);
    // The model list itself keeps its order; the view does not own the samples.
    EXPECT_EQ(Rtl::Supports<IEMSample>(list->GetItems(0))->GetNotes(), "b");
    // Once sorted, GetEMList returns the view, a list separate from the one passed in. Only the
    // model list may own the samples, since both hold the same ones.
    EXPECT_FALSE(source->GetEMList()->GetOwnsItems());
    EXPECT_TRUE(list->GetOwnsItems());
    // A model change sorts again in the same order.
    Rtl::Supports<IEMSample>(list->GetItems(0))->SetNotes("z");
    EXPECT_EQ(Column(source, "Name"), (std::vector<std::string>{"S0", "S1", "S2"}));
    // Notes was sorted descending before, but Name came in between, so Notes counts as new and
    // starts ascending. With "b" now "z" the result is a, c, z.
    source->ChangeSortOrder("Notes");
    EXPECT_EQ(Column(source, "Notes"), (std::vector<std::string>{"a", "c", "z"}));
}

TEST_F(ObjectSource, ASortAskedForWhileUpdatingRunsAtEndUpdate) {
    Intf<IEMList> list = NewSampleList({"b", "a"});
    auto* source = NewSource(list.get(), {"Notes"}, "EMSample");
    source->BeginUpdate();
    // False means here that nothing has been sorted yet, not that the request is lost: it is kept
    // as pending, and no view is built until the update ends.
    EXPECT_FALSE(source->ChangeSortOrder("Notes"));
    EXPECT_TRUE(source->SortPending());
    EXPECT_FALSE(source->HasSortedView());
    source->EndUpdate();
    EXPECT_FALSE(source->SortPending());
    EXPECT_EQ(Column(source, "Notes"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ObjectSource, AnEmptyListFiresOnNoSortAndStaysUnsorted) {
    Intf<IEMList> list = NewSampleList({});
    auto* source = NewSource(list.get(), {"Notes"}, "EMSample");
    std::vector<bool> calls;
    source->OnNoSort = [&](Rtl::TObject* sender, bool orderChange) {
        EXPECT_EQ(sender, source);
        calls.push_back(orderChange);
    };
    EXPECT_FALSE(source->ChangeSortOrder("Notes"));
    // Exactly one call, and its flag is true because the request came from ChangeSortOrder.
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_FALSE(source->HasSortedView());
    // The refused property is not remembered, unlike a sort that is only pending.
    EXPECT_EQ(source->SortProperty(), "");
}

TEST_F(ObjectSource, NumbersSortAsTextAndDatesByTime) {
    Intf<IEMList> samples = NewSampleList({"9", "10", "100"});
    auto* text = NewSource(samples.get(), {"Notes"}, "EMSample");
    text->ChangeSortOrder("Notes");
    // Compared character by character, "10" comes before "100" as its beginning, and both come
    // before "9" because '1' is less than '9'.
    EXPECT_EQ(Column(text, "Notes"), (std::vector<std::string>{"10", "100", "9"}));
    // Items that do not compare themselves get the source's default comparer: here one of dates.
    Intf<IEMList> items = NewItemList();
    // Added out of date order, and one stamp carries a time, so the comparer has to cope with both
    // forms. The names tell where each item ends up.
    NewItem(items.get(), "late", "2026-10-01");
    NewItem(items.get(), "early", "2025-12-31 23:00:00");
    NewItem(items.get(), "middle", "2026-02-01");
    auto* dates = NewSource<TDateListSource>(items.get(), {"Name", "Stamp"}, "SrcItem");
    EXPECT_TRUE(dates->ChangeSortOrder("Stamp"));
    EXPECT_EQ(Column(dates, "Name"), (std::vector<std::string>{"early", "middle", "late"}));
    EXPECT_TRUE(dates->ChangeSortOrder("Stamp"));
    EXPECT_EQ(Column(dates, "Name"), (std::vector<std::string>{"late", "middle", "early"}));
    // The default comparer compares texts as they are.
    auto* plain = NewSource(items.get(), {"Name", "Stamp"}, "SrcItem");
    // The same items through a source without the date comparer: "late" now comes before "middle",
    // by letters.
    plain->ChangeSortOrder("Name");
    EXPECT_EQ(Column(plain, "Name"), (std::vector<std::string>{"early", "late", "middle"}));
}

TEST_F(ObjectSource, ItsOwnInsertIsAnnouncedOnceAndAnotherInsertAlsoOnce) {
    Intf<IEMList> list = NewItemList();
    NewItem(list.get(), "first", "");
    auto* source = NewSource(list.get(), {"Name", "Count"}, "SrcItem");
    // The announcements below depend on this subscription, so the test stops if it is lacking.
    ASSERT_TRUE(source->Subscribed());
    TChangeLog log;
    source->AddNotifiee(&log);
    // The source adds the item itself and also hears the model list report the insertion. Both
    // lead to the same row, and listeners must be told of it once only, or they would count a row
    // too many.
    EXPECT_EQ(source->AddRow(), 1);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(log.Count(ViewKit::sckRowInserted), 1);
    log.Entries.clear();
    NewItem(list.get(), "third", "");
    ASSERT_EQ(log.Count(ViewKit::sckRowInserted), 1);
    // Two items were there before, so the one added from outside is row 2.
    EXPECT_EQ(log.Entries[0].Row, 2);
    // An item's change is a value change of its row and column.
    log.Entries.clear();
    dynamic_cast<TSrcItem*>(list->GetItems(0)->GetObject())->Touch("Count");
    ASSERT_EQ(log.Count(ViewKit::sckValue), 1);
    EXPECT_EQ(log.Entries[0].Row, 0);
    // The column is the position of "Count" in the property names given to the source: Name is 0,
    // Count is 1.
    EXPECT_EQ(log.Entries[0].Column, 1);
    // The log is a local variable while the source lives until TearDown, so it must be removed
    // before the test ends, or the source would keep a dangling pointer.
    source->RemoveNotifiee(&log);
    // Not running: no subscription.
    source->SetActive(false);
    EXPECT_FALSE(source->Subscribed());
}

TEST_F(ObjectSource, RowCommandsOnASortedSourceReachTheModelList) {
    Intf<IEMList> list = NewSampleList({"b", "a"});
    auto* source = NewSource(list.get(), {"Name", "Notes"}, "EMSample");
    source->ChangeSortOrder("Notes");
    // AddRow returns the row in the sorted view, not the index in the model list. The new sample
    // is last in the model but has empty notes, which puts it at row 0 of the view.
    const int row = source->AddRow();
    EXPECT_EQ(list->GetCount(), 3); // the new sample is in the model list
    EXPECT_EQ(source->GetRowCount(), 3);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Rtl::VarToStr(source->GetValueByName(row, "Notes")), "");
    EXPECT_EQ(row, 0); // an empty text sorts first
    // Rows are those of the view: "", "a", "b". Row 2 is therefore "b", which is item 0 of the
    // model list; taken as a model index, 2 would have removed the new sample instead.
    source->DeleteRow(2); // "b"
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Column(source, "Notes"), (std::vector<std::string>{"", "a"}));
}

TEST_F(ObjectSource, AnotherListDropsTheOldViewAndIsSortedTheSameWay) {
    Intf<IEMList> first = NewSampleList({"b", "a"});
    Intf<IEMList> second = NewSampleList({"y", "x", "z"});
    auto* source = NewSource(first.get(), {"Notes"}, "EMSample");
    source->ChangeSortOrder("Notes");
    // The sort property belongs to the source and outlives the list, so the second list shows x,
    // y, z without another request.
    source->SetEMList(second.get());
    EXPECT_EQ(source->GetRowCount(), 3);
    EXPECT_EQ(Column(source, "Notes"), (std::vector<std::string>{"x", "y", "z"}));
    // A null list is allowed and leaves an empty source that follows nothing.
    source->SetEMList(nullptr);
    EXPECT_EQ(source->GetRowCount(), 0);
    EXPECT_FALSE(source->Subscribed());
}

TEST_F(ObjectSource, ANonOwningListFollowsItsMetaClass) {
    Intf<IEMList> owner = NewItemList();
    TSrcItem* a = NewItem(owner.get(), "a", "");
    TSrcItem* b = NewItem(owner.get(), "b", "");
    Intf<IEMList> view = NewItemList(false);
    // Added in reverse, so that b is row 0 and a is row 1. A row number taken from the owning list
    // would fail the check below.
    view->Add(b->AsEMRoot(), false);
    view->Add(a->AsEMRoot(), false);
    auto* source = NewSource(view.get(), {"Name", "Count"}, "SrcItem");
    // The items' changes are reported by way of the list that owns them, so a source over this one
    // has to pick out changes by meta class and look up the row in its own list.
    source->SetIsOwnerOfItems(false);
    TChangeLog log;
    source->AddNotifiee(&log);
    a->Touch("Count");
    ASSERT_EQ(log.Count(ViewKit::sckValue), 1);
    EXPECT_EQ(log.Entries.back().Row, 1);
    log.Entries.clear();
    a->Touch("Unknown"); // not a column: the whole row
    EXPECT_EQ(log.Count(ViewKit::sckRow), 1);
    // Another meta class is not followed.
    log.Entries.clear();
    source->MetaClassName = "EMSample";
    a->Touch("Count");
    EXPECT_TRUE(log.Entries.empty());
    source->RemoveNotifiee(&log);
}

TEST_F(ObjectSource, ADependentSourceGetsTheMasterObjectOfTheCurrentRow) {
    Intf<IEMList> list = NewItemList();
    TSrcItem* a = NewItem(list.get(), "a", "");
    TSrcItem* b = NewItem(list.get(), "b", "");
    Intf<IEMRoot> partner = Service->CreateObject("SrcItem", nullptr, "partner");
    // Only b has a partner; a keeps an empty reference, which is why row 0 gives no master object
    // at the end.
    b->Partner = Intf<Rtl::IInterface>(partner.get());
    auto* source = NewSource(list.get(), {"Name"}, "SrcItem");
    // An empty cursor name yields no master object.
    EXPECT_FALSE(source->RequestMasterObject("", "Partner"));
    EXPECT_FALSE(source->RequestMasterObject("Current", "Partner")); // no current row yet
    // The cursor is found by name and holds the current row; RequestMasterObject then reads the
    // named property of the object in that row.
    source->CursorByName("Current")->SetCurrentRow(1);
    Intf<Rtl::IInterface> master = source->RequestMasterObject("Current", "Partner");
    ASSERT_TRUE(master);
    // Compares the objects behind the references, since pointers to different interfaces of one
    // object need not be equal.
    EXPECT_EQ(Rtl::Supports<IEMRoot>(master)->GetObject(), partner->GetObject());
    source->CursorByName("Current")->SetCurrentRow(0);
    EXPECT_FALSE(source->RequestMasterObject("Current", "Partner"));
    (void)a;
}

TEST_F(ObjectSource, EditsPutTheObjectIntoItsModifyingStateAndALockRefusalCarriesTheHint) {
    Intf<IEMList> list = NewItemList();
    TSrcItem* a = NewItem(list.get(), "a", "");
    auto* source = NewSource(list.get(), {"Name", "Count"}, "SrcItem");
    // Starts from an unmodified object, so the state checked below can only come from the call to
    // Modifying.
    a->ClearModified();
    source->Modifying(nullptr, 0, "Count");
    EXPECT_TRUE(a->GetIsModifying());
    source->CancelModifying(nullptr, 0, "Count");
    EXPECT_FALSE(a->GetIsModifying());
    // Writes through the published property, so the field of the object itself changes.
    source->UpdateValue(nullptr, 0, "Count", Rtl::Variant(std::int32_t(5)));
    EXPECT_EQ(a->Count, 5);
    // The root source of one object.
    auto* root = Rtl::New<TEMRootObjectSource>(Owner);
    root->SetPropertyNames({"Name", "Count"});
    root->SetActive(true);
    // Takes a single object in place of a list and shows it as its only row, row 0.
    root->SetEMRoot(a->AsEMRoot());
    EXPECT_TRUE(root->Subscribed());
    EXPECT_EQ(root->GetRowCount(), 1);
    TChangeLog log;
    root->AddNotifiee(&log);
    a->Touch("Count");
    EXPECT_EQ(log.Count(ViewKit::sckValue), 1);
    root->RemoveNotifiee(&log);
    // The earlier edits are cleared, so the refused update has to ask the object for its modifying
    // state afresh.
    a->ClearModified();
    a->RefuseLock = true;
    try {
        root->UpdateValue(nullptr, 0, "Count", Rtl::Variant(std::int32_t(6)));
        FAIL();
    } catch (const BaseStore::ELockError& e) {
        // The error keeps its type and its own text; the source adds a line break and the hint
        // after it.
        EXPECT_EQ(e.Message(), std::string("Object is locked by another user\n") + LockErrorHint);
    }
    // The refusal comes before the value is written, so the earlier 5 remains and not 6.
    EXPECT_EQ(a->Count, 5);
}

} // namespace ObjectSourceTests
