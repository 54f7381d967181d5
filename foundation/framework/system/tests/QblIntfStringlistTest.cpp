#include "foundation/testsupport/StreamFakes.h"
#include "foundation/base/streams/QblMSXMLFiler.h"
#include "foundation/framework/system/QblIntfStringlist.h"

#include <gtest/gtest.h>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

int g_alive = 0;

struct IItem : Rtl::IInterface {
    TN_INTERFACE(IItem, "{4B1C7E20-2A3D-4F5E-9B8C-7D6E5F4A3B01}");
    virtual std::string Name() = 0;
};

class TItem : public Rtl::TInterfacedObject, public IItem {
    TN_CLASS(TItem, Rtl::TInterfacedObject, IItem)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TItem(std::string name) : FName(std::move(name)) { ++g_alive; }
    ~TItem() override { --g_alive; }
    std::string Name() override { return FName; }

private:
    std::string FName;
};

Intf<IItem> Item(const std::string& name) { return Intf<IItem>(static_cast<IItem*>(Rtl::New<TItem>(name))); }
int Refs(const Intf<IItem>& item) { return static_cast<TItem*>(item.get())->RefCount(); }
std::string NameOf(const Intf<Rtl::IInterface>& i) { return i ? Rtl::Supports<IItem>(i)->Name() : "-"; }

class IntfStringlist : public ::testing::Test {
protected:
    void SetUp() override { g_alive = 0; }
    void TearDown() override { EXPECT_EQ(g_alive, 0); }
};

} // namespace

TEST_F(IntfStringlist, AddingTheSameTextUnderDupIgnoreReplacesTheEntry) {
    TQblIntfStringlist* list = Rtl::New<TQblIntfStringlist>();
    EXPECT_EQ(list->GetDuplicates(), Rtl::dupIgnore);
    Intf<IItem> a = Item("a"), b = Item("b");
    EXPECT_EQ(list->AddInterface("key", a.get()), 0);
    EXPECT_EQ(Refs(a), 2);
    EXPECT_EQ(list->AddInterface("KEY", b.get()), 0);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Get(0), "KEY");
    EXPECT_EQ(NameOf(list->GetInterfaces(0)), "b");
    EXPECT_EQ(Refs(a), 1); // given back
    EXPECT_EQ(Refs(b), 2);
    list->SetDuplicates(Rtl::dupAccept);
    EXPECT_EQ(list->AddInterface("key", a.get()), 1);
    EXPECT_EQ(list->Count(), 2);
    list->Free();
    EXPECT_EQ(Refs(a), 1);
    EXPECT_EQ(Refs(b), 1);
}

TEST_F(IntfStringlist, AFailedAddGivesTheReferenceBack) {
    TQblIntfStringlist* list = Rtl::New<TQblIntfStringlist>();
    list->SetSorted(true);
    list->SetDuplicates(Rtl::dupError);
    Intf<IItem> a = Item("a"), b = Item("b");
    list->AddInterface("x", a.get());
    EXPECT_THROW(list->AddInterface("x", b.get()), Rtl::EStringListError);
    EXPECT_EQ(Refs(b), 1);
    EXPECT_EQ(list->Count(), 1);
    list->Free();
}

TEST_F(IntfStringlist, DeleteClearAndDestructionReleaseEveryInterfaceOnce) {
    TQblIntfStringlist* list = Rtl::New<TQblIntfStringlist>();
    list->SetDuplicates(Rtl::dupAccept);
    for (const char* n : {"one", "two", "three", "four"}) list->AddInterface(n, Item(n).get());
    list->Add("no interface");
    EXPECT_EQ(g_alive, 4);
    list->Delete(1);
    EXPECT_EQ(g_alive, 3);
    list->Remove("THREE");
    list->Remove("absent");
    EXPECT_EQ(g_alive, 2);
    EXPECT_EQ(list->Count(), 3);
    list->Clear();
    EXPECT_EQ(g_alive, 0);
    list->AddInterface("again", Item("again").get());
    list->Free();
    EXPECT_EQ(g_alive, 0);
}

TEST_F(IntfStringlist, SetInterfacesSwapsReferencesAndLookupsFindThem) {
    TQblIntfStringlist* list = Rtl::New<TQblIntfStringlist>();
    Intf<IItem> a = Item("a"), b = Item("b");
    list->AddInterface("first", a.get());
    list->Add("second");
    EXPECT_EQ(list->GetInterfaces(1), nullptr);
    list->SetInterfaces(0, a.get()); // the same: nothing
    EXPECT_EQ(Refs(a), 2);
    list->SetInterfaces(0, b.get());
    EXPECT_EQ(Refs(a), 1);
    EXPECT_EQ(Refs(b), 2);
    list->SetInterfaces(1, a.get());
    EXPECT_EQ(list->IndexOfInterface(a.get()), 1);
    EXPECT_EQ(list->IndexOfInterface(b.get()), 0);
    EXPECT_EQ(list->IndexOfInterface(nullptr), -1);
    EXPECT_EQ(NameOf(list->InterfaceByString("SECOND")), "a");
    EXPECT_EQ(list->InterfaceByString("third"), nullptr);
    list->SetInterfaces(1, nullptr);
    EXPECT_EQ(Refs(a), 1);
    EXPECT_THROW(list->GetInterfaces(2), Rtl::EStringListError);
    list->Free();
}

TEST_F(IntfStringlist, InterfacesTravelWithTheirTextsWhenSortedAssignedOrCopied) {
    TQblIntfStringlist* list = Rtl::New<TQblIntfStringlist>();
    for (const char* n : {"c", "a", "b"}) list->AddInterface(n, Item(n).get());
    list->SetSorted(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(NameOf(list->GetInterfaces(i)), list->Get(i));
    list->SetSorted(false);
    list->Exchange(0, 2);
    EXPECT_EQ(NameOf(list->GetInterfaces(0)), "c");

    TQblIntfStringlist* copy = Rtl::New<TQblIntfStringlist>();
    copy->Assign(list);
    EXPECT_EQ(copy->Count(), 3);
    EXPECT_EQ(NameOf(copy->GetInterfaces(1)), "b");
    EXPECT_EQ(NameOf(copy->GetInterfaces(0)), "c");
    list->Free();
    EXPECT_EQ(g_alive, 3); // the copy holds references of its own
    // A plain string list's objects are no interfaces: only the texts come over.
    Rtl::TStringList* plain = Rtl::New<Rtl::TStringList>(true);
    plain->AddObject("object", Rtl::New<Rtl::TPersistent>());
    copy->AddStrings(plain);
    EXPECT_EQ(copy->Count(), 4);
    EXPECT_EQ(copy->GetInterfaces(3), nullptr);
    copy->PutObject(0, plain->Objects(0));
    EXPECT_EQ(copy->GetInterfaces(0), nullptr);
    EXPECT_EQ(g_alive, 2);
    plain->Free();
    copy->Free();
}

TEST_F(IntfStringlist, TheStreamableListLivesByItsCount) {
    auto* obj = Rtl::New<TQblStreamableStringlist>();
    EXPECT_EQ(obj->RefCount(), 0);
    Intf<IIntfStringlist> list(static_cast<IIntfStringlist*>(obj));
    EXPECT_TRUE(Rtl::Supports<IQblStreamable>(list));
    EXPECT_EQ(Rtl::Supports<IQblStreamable>(list)->GetClassId(), "TQblStreamableStringlist");
    EXPECT_EQ(Rtl::Supports<IQblStreamable>(list)->GetClassVersion(), 1);
    EXPECT_EQ(Rtl::Supports<IQblStreamable>(list)->GetAsObject(), obj);
    list->AddInterface("x", Item("x").get());
    try {
        obj->Free();
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "RefCount should be zero but is 1!");
    }
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->Get(0), "x");
    list->Put(0, "y");
    EXPECT_EQ(list->IndexOf("Y"), 0);
    list->SetSorted(true);
    EXPECT_TRUE(list->GetSorted());
    list = nullptr; // the last reference: the list and its interfaces go
    EXPECT_EQ(g_alive, 0);
    // Never referenced, it is freed directly.
    Rtl::New<TQblStreamableStringlist>()->Free();
}

TEST_F(IntfStringlist, TheStreamFormIsSortedFlagDuplicatesByteAndText) {
    Intf<IIntfStringlist> list(static_cast<IIntfStringlist*>(Rtl::New<TQblStreamableStringlist>()));
    list->SetDuplicates(Rtl::dupError);
    list->AddInterface("beta", Item("beta").get());
    list->AddInterface("alpha", nullptr);
    list->SetSorted(true);
    Intf<StreamFakes::TRecordingWriter> writer(Rtl::New<StreamFakes::TRecordingWriter>());
    Rtl::Supports<IQblStreamable>(list)->SaveToStream(writer.get(), nullptr);
    EXPECT_EQ(writer->Entries, (StreamFakes::Recording{{"bool", "", "1"},
                                                       {"bytes", "", std::string(1, '\x02')},
                                                       {"string", "", "alpha\r\nbeta\r\n"}}));
    // Read back: same lines, flag and setting; no interfaces.
    Intf<IIntfStringlist> back(static_cast<IIntfStringlist*>(Rtl::New<TQblStreamableStringlist>()));
    back->AddInterface("old", Item("old").get());
    Intf<StreamFakes::TPlaybackReader> reader(Rtl::New<StreamFakes::TPlaybackReader>(writer->Entries));
    Rtl::Supports<IQblStreamable>(back)->LoadFromStream(reader.get(), nullptr, 1);
    EXPECT_TRUE(back->GetSorted());
    EXPECT_EQ(back->GetDuplicates(), Rtl::dupError);
    ASSERT_EQ(back->GetCount(), 2);
    EXPECT_EQ(back->Get(0), "alpha");
    EXPECT_EQ(back->Get(1), "beta");
    EXPECT_EQ(back->GetInterfaces(1), nullptr);
    list = nullptr;
    back = nullptr;
}

TEST_F(IntfStringlist, ADamagedDuplicatesSettingIsRefused) {
    Intf<IIntfStringlist> list(static_cast<IIntfStringlist*>(Rtl::New<TQblStreamableStringlist>()));
    list->AddInterface("kept", nullptr);
    StreamFakes::Recording damaged{{"bool", "", "0"}, {"bytes", "", std::string(1, '\x07')}, {"string", "", "x"}};
    Intf<StreamFakes::TPlaybackReader> reader(Rtl::New<StreamFakes::TPlaybackReader>(damaged));
    EXPECT_THROW(Rtl::Supports<IQblStreamable>(list)->LoadFromStream(reader.get(), nullptr, 1), Rtl::EReadError);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->Get(0), "kept");
}

TEST_F(IntfStringlist, AListGoesThroughTheXMLObjectStreamAndBack) {
    auto* obj = Rtl::New<TQblStreamableStringlist>();
    Intf<IQblStreamable> list(static_cast<IQblStreamable*>(obj));
    obj->SetDuplicates(Rtl::dupAccept);
    obj->Add("one=1");
    obj->AddInterface("two=2", Item("two").get());
    obj->Add("one=1");
    for (TQblStreamOptions options : {TQblStreamOptions(0), TQblStreamOptions(qsoNamedProperties)}) {
        auto* filer = Rtl::New<TMSXMLFiler>();
        Intf<TMSXMLFiler> filerRef(filer);
        filer->SetUseDefaults(true);
        filer->SetOptions(options);
        std::string text;
        ASSERT_TRUE(filer->SaveToString(text, list.get()));
        Intf<IQblStreamable> back = filer->LoadFromString(text, nullptr);
        ASSERT_TRUE(back);
        auto* copy = dynamic_cast<TQblStreamableStringlist*>(back->GetAsObject());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Text(), obj->Text());
        EXPECT_FALSE(copy->Sorted());
        EXPECT_EQ(copy->Duplicates(), Rtl::dupAccept);
        EXPECT_EQ(copy->GetInterfaces(1), nullptr);
    }
}
