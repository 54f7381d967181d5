/*
 * Tests the queued subject and mediator together with the message loop, and the direct interface
 * pair without it. The queued tests attach items to a subject, notify, and then call Drain, since
 * no handler runs before the posted messages are processed. A probe bound to the item's handlers
 * records what arrived, so the assertions compare whole sequences rather than single calls.
 */
#include "service/framework/mediators/Observers.h"
#include "service/framework/mediators/Subject.h"

#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace MediatorKit;

namespace {

// A view's handlers, recording what reached them and on which thread.
struct TViewProbe {
    std::vector<std::string> Values;
    std::vector<Rtl::TObject*> Objects;
    std::vector<std::pair<Rtl::TObject*, int>> States;
    // Counts handler calls made on another thread than the main one; it has to stay 0.
    int OffMain = 0;

    void ValueUpdate(const std::string& name, Rtl::Variant& value) {
        if (!Core::isMainThread()) ++OffMain;
        Values.push_back(name + "=" + value.AsString());
    }
    void ObjectUpdate(Rtl::TObject*, Rtl::TObject* bo) {
        if (!Core::isMainThread()) ++OffMain;
        Objects.push_back(bo);
    }
    void StatusUpdate(Rtl::TObject* bo, int status) {
        if (!Core::isMainThread()) ++OffMain;
        States.emplace_back(bo, status);
    }
    // The handlers keep a pointer to this probe, so the probe has to be alive whenever the item's
    // messages are processed.
    void Wire(TObserverItem* item) {
        item->OnBOValueUpdate = TUpdateValueEvent::Bind<&TViewProbe::ValueUpdate>(this);
        item->OnBOObjectUpdate = TMgmUpdateEvent::Bind<&TViewProbe::ObjectUpdate>(this);
        item->OnObjectWithStatusUpdate = TUpdateWithStatusEvent::Bind<&TViewProbe::StatusUpdate>(this);
    }
};

// Processes posted messages on the calling thread, in a fixed number of passes. A check on handler
// results placed before this call would see nothing.
void Drain() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

} // namespace

TEST(MediatorTest, NotificationsOfAllKindsFromAWorkerArriveInOrderOnTheMainThread) {
    TModelGUIMediator mediator;
    TViewProbe view;
    view.Wire(mediator.Observers()->Add());
    TSubject subject;
    subject.Attach(mediator.Observers());
    EXPECT_EQ(mediator.GetSubject(), &subject);

    Rtl::TObject bo;
    Rtl::TStringList list;
    // The plain Notify posts nothing, so eight messages result: five values, two objects and one
    // state. All are queued before the first is handled, so the first message delivers &bo,
    // "Step=0" and the state, the second &list and "Step=1", and the third to fifth the other
    // values. The last three find empty queues.
    std::thread worker([&] {
        subject.Notify();
        for (int i = 0; i < 5; ++i) subject.Notify("Step", Rtl::Variant(i));
        subject.Notify(&bo);
        subject.Notify(&bo, 7);
        subject.Notify(static_cast<Rtl::TStrings*>(&list));
    });
    // Joining first makes sure that every record is queued and every message posted before the
    // main thread starts to drain.
    worker.join();
    Drain();
    EXPECT_EQ(view.Values, (std::vector<std::string>{"Step=0", "Step=1", "Step=2", "Step=3", "Step=4"}));
    EXPECT_EQ(view.Objects, (std::vector<Rtl::TObject*>{&bo, &list}));
    ASSERT_EQ(view.States.size(), 1u);
    EXPECT_EQ(view.States[0], std::make_pair(&bo, 7));
    EXPECT_EQ(view.OffMain, 0);
    // The item learns its subject from a notification, not from Attach, so this holds only after
    // the worker has notified.
    EXPECT_EQ(mediator.Observers()->Items(0)->Subject(), &subject);
    subject.Detach(mediator.Observers());
    EXPECT_EQ(subject.ObserverCount(), 0);
    EXPECT_EQ(mediator.GetSubject(), nullptr);
}

TEST(MediatorTest, OneEntryPerMessageAndLateHandlers) {
    TModelGUIMediator mediator;
    TObserverItem* item = mediator.Observers()->Add();
    TViewProbe view;
    TSubject subject;
    subject.Attach(mediator.Observers());
    // Without a handler the data stays queued; the messages of that time call nothing.
    subject.Notify("A", Rtl::Variant(1));
    subject.Notify("B", Rtl::Variant(2));
    // Both messages are used up here without taking anything, so from now on the queue is two
    // entries ahead of the messages.
    Drain();
    EXPECT_EQ(item->ValueCount(), 2u);
    view.Wire(item);
    // Each later message takes one entry: the oldest.
    subject.Notify(static_cast<Rtl::TStrings*>(nullptr)); // a message that hands nothing (nil list)
    // The nil entry is removed without a call, and the same message takes "A" from the two waiting
    // values, leaving "B".
    Drain();
    EXPECT_EQ(view.Values, std::vector<std::string>{"A=1"});
    EXPECT_TRUE(view.Objects.empty());
    EXPECT_EQ(item->ObjectCount(), 0u);
    EXPECT_EQ(item->ValueCount(), 1u);
    subject.Notify("C", Rtl::Variant(3));
    // "B" and "C" are waiting but only one message was posted, so "B" is delivered and "C"
    // remains.
    Drain();
    EXPECT_EQ(view.Values, (std::vector<std::string>{"A=1", "B=2"}));
    EXPECT_EQ(item->ValueCount(), 1u);
}

TEST(MediatorTest, NilPostsNothingAndForeignObjectsAreIgnored) {
    TModelGUIMediator mediator;
    TViewProbe view;
    TObserverItem* item = mediator.Observers()->Add();
    view.Wire(item);
    TSubject subject;
    Rtl::TObject stranger;
    subject.Attach(&stranger);
    EXPECT_EQ(subject.ObserverCount(), 0);
    // Attached singly, not through the collection; the second call finds the item in the list and
    // adds nothing.
    subject.Attach(item);
    subject.Attach(item);
    EXPECT_EQ(subject.ObserverCount(), 1);
    // The cast selects the overload, as a bare nullptr would fit more than one. The object form
    // returns on null before it queues or posts.
    subject.Notify(static_cast<Rtl::TObject*>(nullptr));
    EXPECT_FALSE(Core::HasMessage(mediator.Handle(), WM_MEDIATOR_UPDATE));
    EXPECT_EQ(item->ObjectCount(), 0u);
    // The same null as a list is queued and posted, which makes the message visible before Drain.
    subject.Notify(static_cast<Rtl::TStrings*>(nullptr));
    EXPECT_TRUE(Core::HasMessage(mediator.Handle(), WM_MEDIATOR_UPDATE));
    Drain();
    EXPECT_TRUE(view.Objects.empty());
    subject.Detach(item);
    EXPECT_EQ(subject.ObserverCount(), 0);
}

TEST(MediatorTest, ItemsReachTheirOwnMediatorAndGoneItemsLeaveTheSubject) {
    TModelGUIMediator first;
    TViewProbe view;
    view.Wire(first.Observers()->Add());
    TModelGUIMediator second; // the current mediator window is now the second one's
    EXPECT_EQ(CurrentMediatorWindow(), second.Handle());
    TSubject subject;
    // The items post to the first mediator although the second one's window is current, because a
    // collection with a handle of its own takes precedence.
    subject.Attach(first.Observers());
    subject.Notify("X", Rtl::Variant(1));
    Drain();
    EXPECT_EQ(view.Values, std::vector<std::string>{"X=1"});
    {
        TModelGUIMediator shortLived;
        shortLived.Observers()->Add();
        subject.Attach(shortLived.Observers());
        EXPECT_EQ(subject.ObserverCount(), 2);
        // Queued for both items but not drained yet, so the message to the short-lived mediator is
        // still waiting when the block ends.
        subject.Notify("Y", Rtl::Variant(2));
    }
    // The collection's destructor detached its item; the subject itself was not told by the test.
    EXPECT_EQ(subject.ObserverCount(), 1);
    Drain(); // the gone mediator's message is dropped
    EXPECT_EQ(view.Values, (std::vector<std::string>{"X=1", "Y=2"}));
}

TEST(MediatorTest, ItemAssignDisplayNameAndObserverCopies) {
    TModelGUIMediator mediator;
    Rtl::TComponent panel;
    panel.SetName("pnlStatus");
    TViewProbe view;
    TObserverItem* item = mediator.Observers()->Add();
    // Checked before GUI is set, which gives the form without a name.
    EXPECT_EQ(item->GetDisplayName(), "Item [0]");
    view.Wire(item);
    item->GUI = &panel;
    TObserverItem* second = mediator.Observers()->Add();
    second->GUI = &panel;
    EXPECT_EQ(second->GetDisplayName(), "pnlStatus [1]");
    // A collection without owner or window works as a plain holder of settings to copy from.
    TObserverItems other;
    other.Assign(mediator.Observers());
    ASSERT_EQ(other.Count(), 2);
    EXPECT_EQ(other.Items(0)->GUI, &panel);
    EXPECT_TRUE(other.Items(0)->OnBOObjectUpdate);
    EXPECT_FALSE(other.Items(0)->OnBOValueUpdate); // only GUI and the object handler are copied
    TModelGUIMediator copy;
    copy.SetObservers(&other);
    EXPECT_EQ(copy.Observers()->Count(), 2);
    EXPECT_NE(copy.Observers(), &other);
}

namespace {
struct TObsProbe {
    std::vector<MediatorKit::IObserver*> Updates;
    // Keeps the order of the calls, so a test can check who was called and when.
    void Update(IObserver* observer) { Updates.push_back(observer); }
};
} // namespace

TEST(MediatorTest, InterfacePairCountsAndDetachesItsFirstObserver) {
    TObsProbe probe;
    // The reference count never frees the component, so the test deletes it itself, and the
    // observers can live on the stack.
    auto* subject = new TSubjectComponent;
    TObserverComponent first, second;
    first.OnObsUpdate = TObsEvent::Bind<&TObsProbe::Update>(&probe);
    second.OnObsUpdate = TObsEvent::Bind<&TObsProbe::Update>(&probe);
    first.ObsSetSubject(subject);
    second.ObsSetSubject(subject);
    // Attaching calls the observer at once.
    EXPECT_EQ(probe.Updates, (std::vector<IObserver*>{&first, &second}));
    EXPECT_EQ(subject->ObserverCount(), 2);
    // The one reference is held by the subject's list; detaching below gives it back and the count
    // returns to 0.
    EXPECT_EQ(first.RefCount(), 1);
    // Two attachments and the two observers' references.
    EXPECT_EQ(subject->RefCount(), 4);
    first.ObsSetSubject(nullptr); // the first observer goes like any other
    EXPECT_EQ(subject->ObserverCount(), 1);
    EXPECT_EQ(first.RefCount(), 0);
    EXPECT_EQ(first.Subject(), nullptr);
    // Drops the two calls made by attaching, so that only those of ObsNotify are compared.
    probe.Updates.clear();
    subject->ObsNotify();
    EXPECT_EQ(probe.Updates, std::vector<IObserver*>{&second});
    subject->ObsAttach(nullptr);
    EXPECT_EQ(subject->ObserverCount(), 1);
    void* asked = nullptr;
    EXPECT_EQ(subject->QueryInterface(ISubject::IID, &asked), Rtl::S_OK);
    EXPECT_EQ(subject->QueryInterface(IObserver::IID, &asked), Rtl::E_NOINTERFACE);
    delete subject; // free notification: the observer forgets its subject
    EXPECT_EQ(second.Subject(), nullptr);
    // The subject's destructor released the reference of its list entry after the free
    // notification.
    EXPECT_EQ(second.RefCount(), 0);
}
