/*
 * Exercises both publishers through their interfaces. Listeners bound as handlers write into a
 * log, and the tests compare that log with the number of calls that publishing returns, which
 * shows who was called, in which order and with which article. The fixture gets its publisher from
 * CreatePublisher for each test, while the tests of the older publisher make one themselves.
 * Failures are provoked by flags in the listeners, set before the publishing call.
 */
#include "foundation/framework/services/intPublisher.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "platform/rtl/Forms.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// A subscriber that writes "<tag>:<author>/<name>" for every article it gets.
struct TListener : Rtl::TObject {
    TListener(std::vector<std::string>& log, std::string tag) : Log(log), Tag(std::move(tag)) {}
    void Handle(IPubArticle* a) {
        Log.push_back(Tag + ":" + a->GetAuthor() + "/" + a->GetName());
        // The article is logged before anything is thrown, so a failing listener still shows up as
        // called.
        if (Throw == 1) throw Rtl::Exception(Tag + " failed");
        if (Throw == 2) throw std::runtime_error(Tag + " broke");
        if (OnCall) OnCall();
    }
    TArticleHandler Handler() { return TArticleHandler::Bind<&TListener::Handle>(this); }
    // A reference, so that several listeners write into one vector and their relative order can be
    // compared.
    std::vector<std::string>& Log;
    std::string Tag;
    // 0 returns normally, 1 raises an Rtl exception, after which delivery goes on, and 2 raises a
    // standard one, which ends delivery.
    int Throw = 0;
    // Runs in the middle of a delivery, which lets a test change the subscriptions while the
    // publisher is going through them.
    std::function<void()> OnCall;
};

struct TReportProbe : Rtl::TObject {
    std::vector<std::string> Messages;
    void Report(const std::exception_ptr& e) { Messages.push_back(Rtl::TApplication::ExceptionMessage(e)); }
};

class PublisherTest : public ::testing::Test {
protected:
    Intf<IPublisher> Pub = CreatePublisher();
    // Gets from the interface to the object behind it, for the counts the tests ask of the class
    // itself. The pointer is borrowed: Pub keeps the object alive.
    TPublisher* Impl() { return dynamic_cast<TPublisher*>(Rtl::Supports<IVodRoot>(Pub)->GetObject()); }
    std::vector<std::string> Log;
    // The default type 0 cannot clash with a registered type, because their ids start at 1.
    Intf<IPubArticle> Article(const std::string& author, const std::string& name, std::uint32_t type = 0) {
        return Intf<IPubArticle>(static_cast<IPubArticle*>(Rtl::New<TPubArticle>(author, name, type)));
    }
};

} // namespace

TEST_F(PublisherTest, TypeIdsStartAtOneAndTheWildcardHasNone) {
    EXPECT_EQ(Pub->RegisterArticleType("Svc", "A"), 1);
    // The wildcard gets -1 and uses up no number, so the next new name still gets 2.
    EXPECT_EQ(Pub->RegisterArticleType("Svc", "*"), -1);
    EXPECT_EQ(Pub->RegisterArticleType("Svc", "B"), 2);
    EXPECT_EQ(Pub->RegisterArticleType("Svc", "A"), 1);
    EXPECT_EQ(Pub->RegisterArticleType("SVC", "A"), 3); // author and name of a type are exact
    TListener l(Log, "l");
    EXPECT_EQ(Pub->Subscribe("Svc", "*", l.Handler()), -1);
    // Subscribing registers a type that is not known yet: after 1, 2 and 3 this one gets 4.
    EXPECT_EQ(Pub->Subscribe("Svc", "C", l.Handler()), 4);
    EXPECT_EQ(Impl()->SubscriberCount(4), 1);
    // An id that was never given out answers -1, while a known id that has lost its subscribers
    // answers 0.
    EXPECT_EQ(Impl()->SubscriberCount(99), -1);
}

TEST_F(PublisherTest, SubscribersOfTheAuthorAndNameAndTheWildcardAreCalledInOrder) {
    TListener a(Log, "a"), b(Log, "b"), w(Log, "w"), other(Log, "other");
    Pub->Subscribe("Svc", "Start", a.Handler());
    Pub->Subscribe("Svc", "*", w.Handler());
    Pub->Subscribe("Svc", "Stop", b.Handler());
    Pub->Subscribe("Else", "Start", other.Handler());
    // The listeners a and w match; b has another article name and other another author.
    EXPECT_EQ(Pub->Publish(Article("Svc", "Start").get()), 2);
    EXPECT_EQ(Pub->Publish(Article("svc", "Stop").get()), 2); // authors without regard to case
    EXPECT_EQ(Pub->Publish(Article("Svc", "stop").get()), 1); // article names exactly: only the wildcard
    EXPECT_EQ(Pub->Publish(Article("Nobody", "Start").get()), 0);
    // For svc/Stop the wildcard listener comes before b because it subscribed earlier: exact and
    // wildcard subscriptions share one order.
    EXPECT_EQ(Log, (std::vector<std::string>{"a:Svc/Start", "w:Svc/Start", "w:svc/Stop", "b:svc/Stop",
                                             "w:Svc/stop"}));
}

// Whether anyone listens answers as a delivery would reach handlers, also after the listeners leave.
TEST_F(PublisherTest, HasSubscribersAnswersAsADeliveryWould) {
    TListener a(Log, "a"), w(Log, "w");
    Pub->Subscribe("Svc", "Start", a.Handler());
    Pub->Subscribe("Other", "*", w.Handler());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Svc", "Start"}, {"SVC", "Start"}, {"Svc", "start"}, {"Svc", "Stop"}, {"Other", "Anything"}, {"Nobody", "Start"}};
    // Compares the answer with a real delivery for each pair, so the same check holds before and
    // after unsubscribing. The deliveries also write to Log, which this test does not look at.
    auto check = [&](const char* when) {
        for (const auto& [author, name] : cases)
            EXPECT_EQ(Pub->HasSubscribers(author, name), Pub->Publish(Article(author, name).get()) > 0)
                << when << ": " << author << "/" << name;
    };
    check("subscribed");
    EXPECT_TRUE(Pub->HasSubscribers("svc", "Start"));
    EXPECT_FALSE(Pub->HasSubscribers("Svc", "Stop"));
    EXPECT_TRUE(Pub->HasSubscribers("Other", "Stop"));
    Pub->Unsubscribe("Svc", "Start", a.Handler());
    Pub->Unsubscribe("Other", "*", w.Handler());
    check("unsubscribed");
    // After unsubscribing, both sides of the check are expected to be negative for the pairs
    // above, so these two lines state the expected answer outright.
    EXPECT_FALSE(Pub->HasSubscribers("Svc", "Start"));
    EXPECT_FALSE(Pub->HasSubscribers("Other", "Stop"));
}

TEST_F(PublisherTest, ATypedArticleReachesAllItsSubscribersWhateverComesFirst) {
    TListener x(Log, "x"), y(Log, "y"), z(Log, "z"), w(Log, "w");
    // Registering Y first gives it the lower id although X is subscribed first, so the order of
    // ids and the order of subscriptions differ.
    int id = Pub->RegisterArticleType("Svc", "Y");
    Pub->Subscribe("Svc", "X", x.Handler());
    Pub->Subscribe("Svc", "Y", y.Handler());
    Pub->Subscribe("Svc", "X", x.Handler());
    Pub->Subscribe("SVC", "Y", z.Handler()); // another letter case of the author: a type of its own
    // The id belongs to Svc/Y, yet z under SVC/Y is reached too, since delivery compares authors
    // without regard to case. The X subscriptions before and between them are passed over, which
    // leaves 2.
    EXPECT_EQ(Pub->Publish(Article("Svc", "Y", static_cast<std::uint32_t>(id)).get()), 2);
    EXPECT_EQ(Log, (std::vector<std::string>{"y:Svc/Y", "z:Svc/Y"}));
    // A wildcard subscription of the author gets typed articles too.
    Log.clear();
    Pub->Subscribe("Svc", "*", w.Handler());
    EXPECT_EQ(Pub->Publish(Article("Svc", "Y", static_cast<std::uint32_t>(id)).get()), 3);
    EXPECT_EQ(Log.back(), "w:Svc/Y");
    // A type id nobody registered sets no limit.
    Log.clear();
    // Author and name alone decide here: x is subscribed twice and w listens to everything of Svc,
    // which makes 3.
    EXPECT_EQ(Pub->Publish(Article("Svc", "X", 1234).get()), 3);
}

TEST_F(PublisherTest, UnsubscribingWhatWasNeverSubscribedLosesNoSubscriber) {
    TListener a(Log, "a"), stranger(Log, "s");
    int id = Pub->Subscribe("Svc", "A", a.Handler());
    Pub->Unsubscribe("Svc", "A", stranger.Handler());
    // The wildcard in an unsubscription stands for the wildcard subscription only. If it matched
    // each article name, the subscription of a would be at risk here.
    Pub->Unsubscribe("Svc", "*", stranger.Handler());
    EXPECT_EQ(Impl()->SubscriberCount(id), 1);
    EXPECT_EQ(Pub->Publish(Article("Svc", "A", static_cast<std::uint32_t>(id)).get()), 1);
}

TEST_F(PublisherTest, AHandlerSubscribedTwiceRunsTwiceAndUnsubscribeRemovesOneByObject) {
    TListener a(Log, "a");
    Pub->Subscribe("Svc", "A", a.Handler());
    Pub->Subscribe("Svc", "A", a.Handler());
    EXPECT_EQ(Pub->PublishSimple("Svc", "A"), 2);
    // Any operation of the same object identifies the subscription.
    Pub->Unsubscribe("Svc", "A", TArticleHandler::Bind<&TListener::Handle>(&a));
    // Two subscriptions less one leaves one: an unsubscription takes away a single entry, not all
    // entries of the object.
    EXPECT_EQ(Pub->PublishSimple("Svc", "A"), 1);
    EXPECT_EQ(Impl()->AuthorCount(), 1);
    Pub->Unsubscribe("svc", "A", a.Handler());
    EXPECT_EQ(Impl()->AuthorCount(), 0); // the author goes with its last subscription
    EXPECT_EQ(Pub->PublishSimple("Svc", "A"), 0);
    Pub->Unsubscribe("Gone", "A", a.Handler()); // nothing
}

TEST_F(PublisherTest, UnsubscribeTypeFindsAuthorAndNameByTheId) {
    TListener a(Log, "a");
    int id = Pub->Subscribe("Svc", "A", a.Handler());
    // This id was never given out, so the call changes nothing and raises nothing.
    Pub->UnsubscribeType(id + 10, a.Handler());
    EXPECT_EQ(Pub->PublishSimple("Svc", "A"), 1);
    Pub->UnsubscribeType(id, a.Handler());
    EXPECT_EQ(Pub->PublishSimple("Svc", "A"), 0);
    // The type outlives its last subscriber, hence 0 and not -1.
    EXPECT_EQ(Impl()->SubscriberCount(id), 0);
}

TEST_F(PublisherTest, NilArticlesAndArticlesWithoutNames) {
    // A null article counts as nothing to deliver, whereas an article with a blank author or name
    // is an error.
    EXPECT_EQ(Pub->Publish(nullptr), 0);
    try {
        Pub->Publish(Article("Svc", "").get());
        // Reached only if Publish returns normally; it records the failure and leaves the test.
        FAIL();
    } catch (const EViPublisher& e) {
        EXPECT_EQ(e.Message(), "Published article must have both non-blank author and article names!");
    }
    EXPECT_THROW(Pub->PublishSimple("", "A"), EViPublisher);
}

TEST_F(PublisherTest, ASubscriberThatRaisesDoesNotStopTheOthers) {
    TListener a(Log, "a"), b(Log, "b"), c(Log, "c");
    a.Throw = 1;
    c.Throw = 1;
    Pub->Subscribe("Svc", "A", a.Handler());
    Pub->Subscribe("Svc", "A", b.Handler());
    Pub->Subscribe("Svc", "A", c.Handler());
    TReportProbe reports;
    Pub->SetOnReportedException(TReportedExceptionEvent::Bind<&TReportProbe::Report>(&reports));
    // Subscribers that raise are counted as called, so all three count.
    EXPECT_EQ(Pub->PublishSimple("Svc", "A"), 3);
    EXPECT_EQ(reports.Messages, (std::vector<std::string>{"a failed", "c failed"}));
    // With re-raising on, the first exception comes out after the last subscriber ran.
    Log.clear();
    reports.Messages.clear();
    // Re-raising comes on top of reporting and does not replace it: both messages are reported
    // again, and the caller gets only the first exception, "a failed".
    Pub->SetReraiseExceptions(true);
    EXPECT_TRUE(Pub->GetReraiseExceptions());
    try {
        Pub->PublishSimple("Svc", "A");
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "a failed");
    }
    EXPECT_EQ(Log.size(), 3u);
    EXPECT_EQ(reports.Messages.size(), 2u);
}

TEST_F(PublisherTest, AForeignExceptionEndsDeliveryAtOnce) {
    TListener a(Log, "a"), b(Log, "b");
    a.Throw = 2;
    Pub->Subscribe("Svc", "A", a.Handler());
    Pub->Subscribe("Svc", "A", b.Handler());
    // A standard exception that is no Rtl exception is not held back: it leaves the publishing
    // call at once, and b is never called.
    EXPECT_THROW(Pub->PublishSimple("Svc", "A"), std::runtime_error);
    EXPECT_EQ(Log, (std::vector<std::string>{"a:Svc/A"}));
}

TEST_F(PublisherTest, SubscriptionsChangedDuringDeliveryTakeEffectSafely) {
    TListener a(Log, "a"), b(Log, "b"), late(Log, "late");
    a.OnCall = [&] {
        Pub->Unsubscribe("Svc", "A", b.Handler());
        Pub->Subscribe("Svc", "A", late.Handler());
    };
    Pub->Subscribe("Svc", "A", a.Handler());
    Pub->Subscribe("Svc", "A", b.Handler());
    // Only a is counted: b was unsubscribed before its turn, and late joined too late for the
    // delivery under way.
    EXPECT_EQ(Pub->PublishSimple("Svc", "A"), 1);
    // Replaces the first callback, which would subscribe late once more. Now a removes itself
    // while it is being called, and late, next in the list, must still get its turn: 2 calls.
    a.OnCall = [&] { Pub->Unsubscribe("Svc", "A", a.Handler()); };
    EXPECT_EQ(Pub->PublishSimple("Svc", "A"), 2);
    EXPECT_EQ(Log, (std::vector<std::string>{"a:Svc/A", "a:Svc/A", "late:Svc/A"}));
}

TEST(PubArticle, ArticlesAreMadeThroughTheirClass) {
    Intf<IPubArticle> a = TPubArticle::CreateArticle(&TPubArticle::StaticClass(), "Au", "Nm", 7);
    EXPECT_EQ(a->GetAuthor(), "Au");
    EXPECT_EQ(a->GetName(), "Nm");
    EXPECT_EQ(a->GetArticleType(), 7u);
    a->ChangeArticleType(9);
    EXPECT_EQ(a->GetArticleType(), 9u);
    // The class passed in is checked when the article is made: one that is no article class raises
    // EInvalidCast.
    EXPECT_THROW(TPubArticle::CreateArticle(&TVodRoot::StaticClass(), "Au", "Nm"), Rtl::EInvalidCast);
}

// ---- The older publisher

namespace {

// Shared by the whole program, so a test that checks it sets it to zero first.
int g_articlesFreed = 0;

class TCountedArticle : public TArticle {
    TN_CLASS(TCountedArticle, TArticle)
public:
    ~TCountedArticle() override { ++g_articlesFreed; }
};

struct TDeliveryProbe : Rtl::TObject {
    std::vector<std::string> Log;
    bool Throw = false;
    void Deliver(TArticle* a) {
        Log.push_back(a->EventName() + ":" + std::string(a->ClassName()));
        if (Throw) throw Rtl::Exception("delivery failed");
    }
    // A second operation of the same object, to show that the older publisher matches object and
    // operation, where the newer one needs only the object.
    void Other(TArticle* a) { Log.push_back("other"); }
};

} // namespace

TEST(Publisher1, SubmitDeliversInOrderAndAlwaysFreesTheArticle) {
    g_articlesFreed = 0;
    Intf<IPublisher1> pub(static_cast<IPublisher1*>(Rtl::New<TPublisher1>()));
    // Submit takes over the article and frees it even when nobody listens; the caller must not
    // touch it afterwards.
    pub->Submit("Nobody", Rtl::New<TCountedArticle>());
    EXPECT_EQ(g_articlesFreed, 1);

    TDeliveryProbe first, second;
    first.Throw = true;
    pub->Subscribe("Event", TArticleDeliveryEvent::Bind<&TDeliveryProbe::Deliver>(&first));
    // Event names are compared without regard to case, and the article carries the name as
    // submitted, "event".
    pub->Subscribe("EVENT", TArticleDeliveryEvent::Bind<&TDeliveryProbe::Deliver>(&second));
    std::vector<std::string> shown;
    // The older publisher has no report event here: what a subscriber raises arrives at the
    // application's exception display, which this replaces.
    Rtl::Application()->ShowExceptionProc = [&](const std::string& m) { shown.push_back(m); };
    pub->Submit("event", Rtl::New<TCountedArticle>());
    // The callback refers to the local vector and must not stay behind in the application when the
    // test ends.
    Rtl::Application()->ShowExceptionProc = nullptr;
    EXPECT_EQ(first.Log, (std::vector<std::string>{"event:TCountedArticle"}));
    EXPECT_EQ(second.Log, (std::vector<std::string>{"event:TCountedArticle"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"delivery failed"}));
    EXPECT_EQ(g_articlesFreed, 2);
}

TEST(Publisher1, UnsubscribeNeedsTheSameObjectAndOperation) {
    Intf<IPublisher1> pub(static_cast<IPublisher1*>(Rtl::New<TPublisher1>()));
    TDeliveryProbe p;
    auto deliver = TArticleDeliveryEvent::Bind<&TDeliveryProbe::Deliver>(&p);
    auto other = TArticleDeliveryEvent::Bind<&TDeliveryProbe::Other>(&p);
    EXPECT_EQ(pub->Unsubscribe("Event", deliver), -1);
    pub->Subscribe("Event", other);
    pub->Subscribe("Event", deliver);
    // The result is the index of the removed subscription: other is at 0 and deliver at 1. The
    // event is bound anew here, so equality rests on object and operation.
    EXPECT_EQ(pub->Unsubscribe("Event", TArticleDeliveryEvent::Bind<&TDeliveryProbe::Deliver>(&p)), 1);
    EXPECT_EQ(pub->Unsubscribe("Event", deliver), -1);
    // Only the class is passed, and the publisher makes the article; the one subscription left
    // answers.
    pub->SimpleEvent("Event", &TCountedArticle::StaticClass());
    EXPECT_EQ(p.Log, (std::vector<std::string>{"other"}));
}

TEST(Publisher1, RequestAbstractMakesAnArticleOfTheClass) {
    Intf<IPublisher1> pub(static_cast<IPublisher1*>(Rtl::New<TPublisher1>()));
    TArticle* a = pub->RequestAbstract(&TCountedArticle::StaticClass());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ClassName(), "TCountedArticle");
    // The article belongs to the caller, who has to free it, unlike one handed to Submit.
    a->Free();
    EXPECT_EQ(pub->RequestAbstract(nullptr), nullptr);
    EXPECT_THROW(pub->RequestAbstract(&TNelkoRoot::StaticClass()), Rtl::EInvalidCast);
}
