/*
 * Exercises counted root objects and the uncounted list that owns them, using TSample as the
 * streamable member class. Members are created through Sample(), handed to a TVodRootList, and
 * written to a recording writer or read back from a playback reader whose entries are spelled out
 * in the tests. The tests that watch object lifetimes reset the shared counter g_alive first and
 * expect it to be zero once the list is freed or the last interface is gone. A root dies with its
 * last interface reference, whereas a list has to be released with Free().
 */
#include "foundation/base/objects/VodRoot30.h"

#include "foundation/testsupport/StreamFakes.h"
#include "foundation/base/objects/QblClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VodRootTests {

using namespace BaseRuntime;
using Rtl::Intf;
using Rtl::TObject;
using StreamFakes::Entry;
using StreamFakes::Recording;
using StreamFakes::TPlaybackReader;
using StreamFakes::TRecordingWriter;

namespace {

// Number of TSample objects in existence, changed by the constructor and destructor. It is shared
// by the whole test program, so a test must zero it before relying on it.
int g_alive = 0;

class TSample : public TVodRoot {
    TN_CLASS(TSample, TVodRoot)
public:
    TSample() { ++g_alive; }
    ~TSample() override { --g_alive; }
    // Differs from the version 1 that a plain TVodRoot reports, so the tests can tell that the
    // class's own version reaches GetClassVersion() and the stream, where a member appears as
    // "TSample:3".
    static std::uint16_t StaticClassVersion() { return 3; }
    void SaveToStream(IQblStreamWriter* writer, TObject* owner) override { writer->WriteInteger(Value, "Value", false); }
    void LoadFromStream(IQblStreamReader* reader, TObject* owner, std::uint16_t version) override {
        // The -1 is what a member ends up with when its stream entries hold no "Value"; the sorted
        // list test depends on it.
        Value = reader->ReadInteger("Value", -1);
        LoadedVersion = version;
    }
    int Value = 0;
    int LoadedVersion = 0;
};
// Runs during static initialisation, so the class is registered under its name before a test loads
// a stream that names it.
const Rtl::TClassRegistrar RegisterSample(TSample::StaticClass());

// An object that may sit in a list of roots but cannot stream itself.
class TMute : public Rtl::TObject {
    TN_CLASS(TMute, Rtl::TObject)
};

// Streams itself but is no root.
class TNotARoot : public TStreamablePersistent {
    TN_CLASS(TNotARoot, TStreamablePersistent)
};
// Registered as TSample is, so that loading one fails at the cast to a root interface, which is
// the case under test.
const Rtl::TClassRegistrar RegisterNotARoot(TNotARoot::StaticClass());

class TCountingList : public TVodRootList {
    TN_CLASS(TCountingList, TVodRootList)
public:
    // Writes the count directly, because _AddRef on a list leaves it at zero and could not produce
    // the state the destruction test needs.
    void SetCount(int n) { FRefCount = n; }
};

// Makes a member ready for a list. With counting off, interface references taken and dropped
// during streaming do not destroy it; the list frees it.
TSample* Sample(int value) {
    TSample* s = Rtl::New<TSample>();
    s->Value = value;
    s->SetEnableRefCount(false); // held by a list from now on
    return s;
}

// Reads the values in list order. The cast is unchecked, so each member must be a TSample.
std::vector<int> Values(TVodRootList* l) {
    std::vector<int> v;
    for (int i = 0; i < l->Count(); ++i) v.push_back(static_cast<TSample*>(l->Get(i))->Value);
    return v;
}

// Negative when a sorts before b, zero when equal. The plain difference needs values close enough
// together not to overflow, which holds for the small numbers used here.
std::int32_t CompareSamples(TObject* a, TObject* b) {
    return static_cast<TSample*>(a)->Value - static_cast<TSample*>(b)->Value;
}

} // namespace

TEST(VodRoot, IsACountedStreamableRoot) {
    g_alive = 0;
    TSample* s = Rtl::New<TSample>();
    // A new object starts without a count; the first interface taken below raises it to one, and
    // dropping the last one destroys the object.
    EXPECT_EQ(s->GetRefCount(), 0);
    {
        Intf<IVodRoot> root(s);
        EXPECT_EQ(root->GetObject(), s);
        Intf<IQblStreamable> st = Rtl::Supports<IQblStreamable>(root);
        ASSERT_TRUE(st);
        EXPECT_EQ(st->GetClassId(), "TSample");
        EXPECT_EQ(st->GetClassVersion(), 3);
        EXPECT_EQ(st->GetAsObject(), s);
        Intf<IIntfPersistent> p = Rtl::Supports<IIntfPersistent>(root);
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->SameInstance(static_cast<TObject*>(s)));
        EXPECT_TRUE(root->Equals(p.get()));
        EXPECT_FALSE(root->EquivalentTo(nullptr));
        // The three are root, st and p; the raw pointer s adds nothing.
        EXPECT_EQ(s->GetRefCount(), 3); // one count behind every interface
    }
    EXPECT_EQ(g_alive, 0);

    Intf<IVodRoot> plain(Rtl::New<TVodRoot>());
    EXPECT_EQ(Rtl::Supports<IQblStreamable>(plain)->GetClassVersion(), 1);
    EXPECT_EQ(Rtl::Supports<IQblStreamable>(plain)->GetClassId(), "TVodRoot");
}

TEST(VodRoot, CloneThroughTheRootInterface) {
    g_alive = 0;
    Intf<IVodRoot> root(Rtl::New<TSample>());
    Intf<IIntfPersistent> clone = root->Clone(false);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetAsObject()->ClassName(), "TSample");
    // SameInstance tells the copy from its source although both are of the same class; the live
    // count of two confirms a second object.
    EXPECT_FALSE(clone->SameInstance(root.get()));
    EXPECT_EQ(g_alive, 2);
    clone = nullptr;
    root = nullptr;
    EXPECT_EQ(g_alive, 0);
}

TEST(VodRootList, InterfacesAreNotCounted) {
    TVodRootList* l = Rtl::New<TVodRootList>();
    // Both calls report zero, so interfaces to a list neither keep it alive nor destroy it, and
    // the test must end with Free().
    EXPECT_EQ(l->_AddRef(), 0);
    EXPECT_EQ(l->_Release(), 0);
    void* p = nullptr;
    EXPECT_EQ(l->QueryInterface(IVodRoot::IID, &p), Rtl::S_OK);
    EXPECT_EQ(p, static_cast<IVodRoot*>(l));
    EXPECT_EQ(l->QueryInterface(IIntfPersistent::IID, &p), Rtl::S_OK);
    EXPECT_EQ(l->QueryInterface(IQblStreamable::IID, &p), Rtl::S_OK);
    // p still holds the pointer from the query before, so the null check that follows shows that a
    // failed query clears its output.
    EXPECT_EQ(l->QueryInterface(ISelfAware::IID, &p), Rtl::E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    {
        Intf<IVodRoot> a(l), b(l);
        // Two interfaces to one list are the same instance and yet not Equals.
        // EquivalentTo(nullptr) is true here, while for the single root in the first test it is
        // false.
        EXPECT_FALSE(a->Equals(b.get()));
        EXPECT_TRUE(a->EquivalentTo(nullptr));
        EXPECT_TRUE(a->SameInstance(b.get()));
        EXPECT_EQ(a->GetObject(), l);
        Intf<IQblStreamable> s = Rtl::Supports<IQblStreamable>(a);
        EXPECT_EQ(s->GetClassId(), "TVodRootList");
        EXPECT_EQ(s->GetClassVersion(), 1);
    }
    // Still alive after every reference went.
    EXPECT_EQ(l->Count(), 0);
    EXPECT_EQ(Rtl::GetClass("TVodRootList"), &TVodRootList::StaticClass());
    l->Free();
}

TEST(VodRootList, CloneIsEmptyAndCopyingFailsWithoutLeavingOneBehind) {
    g_alive = 0;
    TVodRootList* l = Rtl::New<TVodRootList>();
    l->Add(Sample(1));
    Intf<IIntfPersistent> clone = l->Clone(false);
    ASSERT_TRUE(clone);
    auto* copy = dynamic_cast<TVodRootList*>(clone->GetAsObject());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, l);
    EXPECT_EQ(copy->Count(), 0);
    // Dropping the interface does not destroy the copied list, since lists are not counted, so it
    // is freed through the object pointer taken earlier.
    clone = nullptr;
    copy->Free();
    try {
        // Asking for the contents as well makes the clone attempt an assignment, which lists do
        // not support; the message names the source and target class.
        l->Clone(true);
        FAIL();
    } catch (const Rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TVodRootList to a TVodRootList");
    }
    l->Free();
    EXPECT_EQ(g_alive, 0);
}

TEST(VodRootList, RefusesDestructionWhileItsCountIsSet) {
    TCountingList* l = Rtl::New<TCountingList>();
    l->SetCount(3);
    try {
        l->Free();
        FAIL();
    } catch (const Rtl::EInvalidPointer& e) {
        EXPECT_EQ(e.Message(), "RefCount should be zero but is 3!");
    }
    // The refused Free() left the list intact. Its count has to return to zero before the second
    // Free() can succeed.
    l->SetCount(0);
    l->Free();
}

TEST(VodRootList, SavesAndLoadsItsMembers) {
    g_alive = 0;
    TVodRootList* l = Rtl::New<TVodRootList>();
    l->Add(Sample(7));
    l->Add(Sample(-2));
    Intf<TRecordingWriter> w(Rtl::New<TRecordingWriter>());
    TObject* owner = l;
    l->SaveToStream(w.get(), owner);
    // The member count comes first, then three entries for each member: class with version, value
    // and end marker. Two members therefore give 1 + 2 * 3 = 7 entries.
    const Recording expected{{"int", "", "2"},        {"object", "", "TSample:3"}, {"int", "Value", "7"},
                             {"end", "", ""},         {"object", "", "TSample:3"}, {"int", "Value", "-2"},
                             {"end", "", ""}};
    EXPECT_EQ(w->Entries, expected);
    EXPECT_EQ(g_alive, 2);

    // Loading appends to what the list holds.
    Intf<TPlaybackReader> r(Rtl::New<TPlaybackReader>(w->Entries));
    // The 1 is the version of the list itself; each member receives the version from its own
    // entry, hence the LoadedVersion of 3 checked below.
    l->LoadFromStream(r.get(), owner, 1);
    EXPECT_EQ(r->Next, expected.size());
    // The owner given to the list is passed on once for each of the two members.
    EXPECT_EQ(r->Owners, (std::vector<TObject*>{owner, owner}));
    // The reader goes before the members are inspected, so that whatever references it held cannot
    // be what keeps them alive.
    r = nullptr;
    EXPECT_EQ(Values(l), (std::vector<int>{7, -2, 7, -2}));
    EXPECT_EQ(static_cast<TSample*>(l->Get(2))->LoadedVersion, 3);
    EXPECT_EQ(g_alive, 4);
    // Loaded members outlive the reader's references and belong to the list.
    EXPECT_FALSE(static_cast<TSample*>(l->Get(2))->GetEnableRefCount());
    l->Free();
    EXPECT_EQ(g_alive, 0);
}

TEST(VodRootList, SortedListInsertsLoadedMembersInOrder) {
    g_alive = 0;
    TVodRootList* l = Rtl::New<TVodRootList>();
    // The comparison is set before sorting is switched on, so it is in place for the first Add.
    l->CompareFunc = TCompareObject::Bind<&CompareSamples>();
    l->SetSorted(true);
    l->Add(Sample(5));
    // The stream delivers 9, 1 and a member without a value, which becomes -1. Together with the 5
    // already present the order must be -1, 1, 5, 9, not the order of arrival.
    Intf<TPlaybackReader> r(Rtl::New<TPlaybackReader>(Recording{{"int", "", "3"},
                                                                {"object", "", "TSample:1"},
                                                                {"int", "Value", "9"},
                                                                {"end", "", ""},
                                                                {"object", "", "TSample:1"},
                                                                {"int", "Value", "1"},
                                                                {"end", "", ""},
                                                                {"object", "", "TSample:1"},
                                                                {"end", "", ""}}));
    l->LoadFromStream(r.get(), nullptr, 1);
    EXPECT_EQ(Values(l), (std::vector<int>{-1, 1, 5, 9})); // the member without a value got the default
    l->Free();
    EXPECT_EQ(g_alive, 0);
}

TEST(VodRootList, MemberThatCannotStreamStopsTheSave) {
    g_alive = 0;
    TVodRootList* l = Rtl::New<TVodRootList>();
    l->Add(Sample(1));
    // Placed second, so the save has already written a complete member when it meets the one that
    // cannot stream.
    l->Add(Rtl::New<TMute>());
    Intf<TRecordingWriter> w(Rtl::New<TRecordingWriter>());
    try {
        l->SaveToStream(w.get(), nullptr);
        FAIL();
    } catch (const EVodRoot& e) {
        EXPECT_EQ(e.Message(), "A TVodRootList member (class TMute) does not implement the IQblStreamable interface");
    }
    // One count entry plus three for the sample; nothing was written for the TMute member before
    // the exception.
    EXPECT_EQ(w->Entries.size(), 4u); // the count and the first member
    l->Free();
    EXPECT_EQ(g_alive, 0);
}

TEST(VodRootList, ReadErrorsKeepTheMembersReadSoFar) {
    g_alive = 0;
    TVodRootList* l = Rtl::New<TVodRootList>();
    // The count promises three members, but only one is complete before the damaged entry.
    Intf<TPlaybackReader> damaged(Rtl::New<TPlaybackReader>(Recording{
        {"int", "", "3"}, {"object", "", "TSample:1"}, {"int", "Value", "4"}, {"end", "", ""}, {"damaged", "", ""}}));
    EXPECT_THROW(l->LoadFromStream(damaged.get(), nullptr, 1), Rtl::EReadError);
    // The finished member stays in the list after the exception, and the later failing loads must
    // leave the count at this one.
    EXPECT_EQ(Values(l), (std::vector<int>{4}));

    // A member that is no root: the interface cast error, and the member is not kept.
    Intf<TPlaybackReader> stranger(Rtl::New<TPlaybackReader>(
        Recording{{"int", "", "1"}, {"object", "", "TNotARoot:1"}, {"end", "", ""}}));
    EXPECT_THROW(l->LoadFromStream(stranger.get(), nullptr, 1), Rtl::EIntfCastError);
    EXPECT_EQ(l->Count(), 1);

    // A nil member in the stream is not a root either.
    Intf<TPlaybackReader> nil(Rtl::New<TPlaybackReader>(Recording{{"int", "", "1"}, {"nil", "", ""}}));
    EXPECT_THROW(l->LoadFromStream(nil.get(), nullptr, 1), Rtl::EIntfCastError);
    EXPECT_EQ(l->Count(), 1);
    l->Free();
    EXPECT_EQ(g_alive, 0);
}

} // namespace VodRootTests
