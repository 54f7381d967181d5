#include "foundation/testsupport/ServiceHarness.h"
#include "foundation/framework/security/impQAAS.h"

#include "platform/rtl/Variant.h"
#include "platform/testsupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

std::vector<std::string>* TheLog = nullptr;
void Note(const std::string& s) {
    if (TheLog) TheLog->push_back(s);
}

// An authenticator that answers as told: Login and Commit each true, false or raising.
class TProbeAuthenticator : public TNelkoIntfRoot, public IQAAuthenticator {
    TN_CLASS(TProbeAuthenticator, TNelkoIntfRoot, IQAAuthenticator)
    TN_FORWARD_INELKOINTFROOT(TNelkoIntfRoot)
public:
    enum TAnswer { aTrue, aFalse, aRaise };
    explicit TProbeAuthenticator(std::string tag = "auth") : Tag(std::move(tag)) {}

    void Abort() override {
        Note(Tag + ".Abort");
        if (AbortRaises) throw EQAAS(Tag + " abort failed");
    }
    bool Commit(IQALoginContext* context) override {
        Note(Tag + ".Commit" + (context->GetSubject() ? "" : " without subject"));
        if (CommitAnswer == aRaise) throw EQALoginFailure(Tag + " commit failed");
        if (CommitAnswer == aTrue && !UserName.empty()) context->GetSubject()->AddPrincipal("user", UserName, "");
        return CommitAnswer == aTrue;
    }
    Intf<IQALoginHandler> GetLoginHandler() override { return FHandler; }
    bool Login() override {
        Note(Tag + ".Login" + (FHandler ? " with handler" : ""));
        if (FHandler && AskUser) {
            Intf<IQAAS> qaas = Nelko()->GetQAAS();
            Intf<IQANameCallback> name = qaas->CreateNameCallback();
            Intf<IQAPasswordCallback> password = qaas->CreatePasswordCallback();
            name->SetPrompt("Name:");
            FHandler->HandleCallbacks({Rtl::Supports<IQALoginCallback>(name), Rtl::Supports<IQALoginCallback>(password)});
            UserName = name->GetName();
            if (password->GetPassword() != "pw") throw ENotAuthenticatedBadPassword("wrong password");
        }
        if (LoginAnswer == aRaise) throw EQALogin(Tag + " login failed");
        return LoginAnswer == aTrue;
    }
    bool Logout() override {
        Note(Tag + ".Logout");
        if (LogoutRaises) throw EQAAS(Tag + " logout failed");
        return true;
    }
    void SetLoginHandler(IQALoginHandler* handler) override {
        FHandler = handler;
        Note(Tag + (handler ? ".Handler=set" : ".Handler=nil"));
    }

    std::string Tag;
    TAnswer LoginAnswer = aTrue;
    TAnswer CommitAnswer = aTrue;
    bool AbortRaises = false;
    bool LogoutRaises = false;
    bool AskUser = false;
    std::string UserName;

private:
    Intf<IQALoginHandler> FHandler;
};

class TProbeAuthorizer : public Rtl::TInterfacedObject, public IQAAuthorizer {
    TN_CLASS(TProbeAuthorizer, Rtl::TInterfacedObject, IQAAuthorizer)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TProbeAuthorizer(std::string tag = "authz", int answer = 0) : Tag(std::move(tag)), Answer(answer) {}
    bool CanLogin(IQALoginContext*) override {
        Note(Tag + ".CanLogin");
        if (Answer == 2) throw EQALogin(Tag + " refused loudly");
        return Answer == 0;
    }
    std::string Tag;
    int Answer; // 0 allow, 1 refuse, 2 raise
};

class TProbeHandler : public Rtl::TInterfacedObject, public IQALoginHandler {
    TN_CLASS(TProbeHandler, Rtl::TInterfacedObject, IQALoginHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void HandleCallbacks(const TQALoginCallbacks& callbacks) override {
        for (const auto& cb : callbacks) {
            if (auto name = Rtl::Supports<IQANameCallback>(cb)) {
                Note("ask " + name->GetPrompt());
                name->SetName("anna");
            }
            if (auto password = Rtl::Supports<IQAPasswordCallback>(cb)) password->SetPassword(Password);
        }
    }
    std::string Password = "pw";
};

// Records the articles of the service and reacts to some.
struct TArticles : Rtl::TObject {
    bool RefuseLogout = false;
    bool HandleFailure = false;
    bool ClearFailure = false;
    std::string FailureMessage = "-";
    void Handle(IPubArticle* a) {
        Note(a->GetName());
        if (auto vote = Rtl::Supports<IQAASLogoutOkayArticle>(a); vote && RefuseLogout) vote->SetLogoutNotOkay();
        if (auto failure = Rtl::Supports<IQAASLoginFailureArticle>(a)) {
            FailureMessage = failure->GetException() ? Rtl::TApplication::ExceptionMessage(failure->GetException()) : "";
            if (HandleFailure) failure->SetHandled(true);
            if (ClearFailure) failure->SetException(nullptr);
        }
    }
    TArticleHandler Handler() { return TArticleHandler::Bind<&TArticles::Handle>(this); }
};

std::string Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const Rtl::Exception& e) {
        return e.Message();
    }
    return "";
}

class QAASTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheLog = &Log;
        Framework.N.GetPublisher()->Subscribe("QAAS", "*", Articles.Handler());
    }
    void TearDown() override {
        Framework.N.GetPublisher()->Unsubscribe("QAAS", "*", Articles.Handler());
        TheLog = nullptr;
    }
    TProbeAuthenticator* AddAuthenticator(const std::string& tag, const std::string& context = "Main") {
        auto* a = Rtl::New<TProbeAuthenticator>(tag);
        Keep.emplace_back(static_cast<IQAAuthenticator*>(a));
        Service->RegisterAuthenticator(Keep.back().get(), context);
        return a;
    }
    std::vector<std::string> Take() { return std::exchange(Log, {}); }

    TnTest::TServiceHarness Framework;
    Intf<IQAAS> Service = Rtl::Supports<IQAAS>(Framework.Load("QAAS"));
    std::vector<std::string> Log;
    TArticles Articles;
    std::vector<Intf<Rtl::IInterface>> Keep;
};

using V = std::vector<std::string>;

TEST_F(QAASTest, TheServiceStartsWithVersionDataAndEmptyLists) {
    ASSERT_TRUE(Service);
    EXPECT_EQ(Framework.N.GetQAAS(), Service);
    Intf<IService> svc = Rtl::Supports<IService>(Service);
    EXPECT_EQ(svc->GetVersionDescription(), "Nelko Authentication and Authorization Service");
    EXPECT_EQ(svc->GetVersionNumber(), "1.0.0.0");
    EXPECT_EQ(svc->GetVersionPackageName(), "svcQAAS10");
    EXPECT_EQ(svc->GetVersionDate(), Rtl::EncodeDate(2001, 5, 10));
    EXPECT_EQ(Service->GetLoginContextCount(), 0);
    EXPECT_FALSE(Service->GetActiveLoginContext());
    EXPECT_TRUE(Service->CreateNameCallback());
    EXPECT_TRUE(Service->CreateServerCallback());
    EXPECT_TRUE(Service->CreateTextOutputCallback());
    EXPECT_EQ(Service->CreateConfirmationCallback()->GetConfirmation(), 0);
}

TEST_F(QAASTest, ALoginWithoutAuthenticatorsSucceedsWithAnEmptySubject) {
    auto ctx = Service->CreateLoginContext("Main");
    ctx->Login();
    ASSERT_TRUE(ctx->GetLoggedIn());
    EXPECT_EQ(ctx->GetSubject()->GetPrincipalCount(), 0);
    EXPECT_EQ(ctx->GetSubject()->GetPermissionCount(), 0);
    EXPECT_EQ(Take(), V({"ART_QAAS_LOGIN", "ART_QAAS_AFTER_LOGIN"}));
    ctx->Login(); // logged in already: nothing
    EXPECT_TRUE(Take().empty());
}

TEST_F(QAASTest, AuthenticatorsThatAllDeclineAreNotAskedToCommit) {
    AddAuthenticator("a")->LoginAnswer = TProbeAuthenticator::aFalse;
    AddAuthenticator("b", "Other");
    auto ctx = Service->CreateLoginContext("main"); // names without regard to case
    ctx->Login();
    EXPECT_TRUE(ctx->GetLoggedIn());
    EXPECT_EQ(Take(), V({"a.Handler=nil", "a.Login", "a.Handler=nil", "ART_QAAS_LOGIN", "ART_QAAS_AFTER_LOGIN"}));
}

TEST_F(QAASTest, AnAuthenticatorWhoseLoginRaisedIsAskedToCommitButTheLoginFails) {
    auto* a = AddAuthenticator("a");
    a->LoginAnswer = TProbeAuthenticator::aRaise;
    a->UserName = "anna"; // a Commit that would add its principal anyway
    auto ctx = Service->CreateLoginContext("Main");
    EXPECT_EQ(Raised([&] { ctx->Login(); }), "a login failed");
    EXPECT_FALSE(ctx->GetLoggedIn());
    EXPECT_EQ(Take(), V({"a.Handler=nil", "a.Login", "a.Handler=nil", "a.Commit", "a.Abort", "ART_QAAS_LOGIN_FAILURE"}));
}

TEST_F(QAASTest, RegisteringUnderANameReplacesTheEarlierAuthenticator) {
    AddAuthenticator("a", "Main");
    AddAuthenticator("b", "MAIN");
    Intf<IQblInterfaceList> found = Service->GetAuthenticators("main");
    ASSERT_EQ(found->GetCount(), 1);
    EXPECT_EQ(Rtl::Supports<IQAAuthenticator>(found->GetInterfaces(0)).get(), Keep[1].get());
    Service->UnregisterAuthenticator(Keep[0].get()); // not registered any more: nothing
    EXPECT_EQ(Service->GetAuthenticators("Main")->GetCount(), 1);
    // Found by identity, whatever interface it is handed in as.
    Service->UnregisterAuthenticator(Rtl::Supports<Rtl::IInterface>(Keep[1]).get());
    EXPECT_EQ(Service->GetAuthenticators("Main")->GetCount(), 0);
}

TEST_F(QAASTest, TheFailureArticleCarriesTheFirstExceptionAndLoginRaisesIt) {
    auto* a = AddAuthenticator("a");
    a->LoginAnswer = TProbeAuthenticator::aRaise;
    a->CommitAnswer = TProbeAuthenticator::aRaise; // a second exception, dropped
    auto ctx = Service->CreateLoginContext("Main");
    EXPECT_EQ(Raised([&] { ctx->Login(); }), "a login failed");
    EXPECT_FALSE(ctx->GetLoggedIn());
    EXPECT_EQ(Articles.FailureMessage, "a login failed");
    EXPECT_EQ(Take(), V({"a.Handler=nil", "a.Login", "a.Handler=nil", "a.Commit", "a.Abort", "ART_QAAS_LOGIN_FAILURE"}));
}

TEST_F(QAASTest, AHandledOrClearedFailureLetsLoginReturn) {
    AddAuthenticator("a")->CommitAnswer = TProbeAuthenticator::aRaise;
    auto ctx = Service->CreateLoginContext("Main");
    Articles.HandleFailure = true;
    EXPECT_NO_THROW(ctx->Login());
    EXPECT_FALSE(ctx->GetLoggedIn());
    Articles.HandleFailure = false;
    Articles.ClearFailure = true;
    EXPECT_NO_THROW(ctx->Login());
    EXPECT_FALSE(ctx->GetLoggedIn());
}

TEST_F(QAASTest, ALoginRefusedWithoutAnExceptionReturnsLoggedOut) {
    AddAuthenticator("a")->CommitAnswer = TProbeAuthenticator::aFalse;
    auto ctx = Service->CreateLoginContext("Main");
    EXPECT_NO_THROW(ctx->Login());
    EXPECT_FALSE(ctx->GetLoggedIn());
    EXPECT_EQ(Articles.FailureMessage, "");
    EXPECT_EQ(Take(), V({"a.Handler=nil", "a.Login", "a.Handler=nil", "a.Commit", "a.Abort", "ART_QAAS_LOGIN_FAILURE"}));
}

TEST_F(QAASTest, AuthorizersMayVetoAndTheFirstRefusalEndsThePass) {
    AddAuthenticator("a");
    Intf<IQAAuthorizer> loud(Rtl::New<TProbeAuthorizer>("loud", 2));
    Intf<IQAAuthorizer> later(Rtl::New<TProbeAuthorizer>("later", 0));
    Service->RegisterAuthorizer(loud.get(), "Main");
    auto ctx = Service->CreateLoginContext("Main");
    EXPECT_EQ(Raised([&] { ctx->Login(); }), "loud refused loudly");
    EXPECT_FALSE(ctx->GetLoggedIn());
    EXPECT_EQ(Take(), V({"a.Handler=nil", "a.Login", "a.Handler=nil", "a.Commit", "loud.CanLogin", "a.Abort",
                         "ART_QAAS_LOGIN_FAILURE"}));
    Service->RegisterAuthorizer(later.get(), "main"); // replaces the loud one
    ctx->Login();
    EXPECT_TRUE(ctx->GetLoggedIn());
    EXPECT_EQ(Service->GetAuthorizers("MAIN")->GetCount(), 1);
    Service->UnregisterAuthorizer(later.get());
    Service->UnregisterAuthorizer(nullptr);
    EXPECT_EQ(Service->GetAuthorizers("Main")->GetCount(), 0);
}

TEST_F(QAASTest, AnAbortThatRaisesStillLeavesTheContextLoggedOut) {
    auto* a = AddAuthenticator("a");
    a->CommitAnswer = TProbeAuthenticator::aFalse;
    a->AbortRaises = true;
    auto ctx = Service->CreateLoginContext("Main");
    EXPECT_EQ(Raised([&] { ctx->Login(); }), "a abort failed");
    EXPECT_FALSE(ctx->GetLoggedIn());
}

TEST_F(QAASTest, TheAuthenticatorAsksTheLoginHandlerThroughCallbacks) {
    auto* a = AddAuthenticator("a");
    a->AskUser = true;
    auto ctx = Service->CreateLoginContext("Main");
    Intf<IQALoginHandler> handler(Rtl::New<TProbeHandler>());
    ctx->SetLoginHandler(handler.get());
    ctx->GetSecurityPolicy()->Grant("user", "anna", "file", "report", "read");
    ctx->Login();
    ASSERT_TRUE(ctx->GetLoggedIn());
    EXPECT_EQ(a->GetLoginHandler(), nullptr); // taken back after Login
    EXPECT_EQ(Take(), V({"a.Handler=set", "a.Login with handler", "ask Name:", "a.Handler=nil", "a.Commit",
                         "ART_QAAS_LOGIN", "ART_QAAS_AFTER_LOGIN"}));
    // The policy's permissions of the subject's principals.
    EXPECT_TRUE(ctx->HasPermission(Intf<IQAPermission>(Rtl::New<TQAPermission>("file", "report", "read")).get()));
    ctx->Logout();
    static_cast<TProbeHandler*>(handler.get())->Password = "wrong";
    EXPECT_THROW(ctx->Login(), ENotAuthenticatedBadPassword);
    EXPECT_FALSE(ctx->GetLoggedIn());
}

TEST_F(QAASTest, LogoutVotesThenTellsEveryAuthenticator) {
    AddAuthenticator("a");
    auto ctx = Service->CreateLoginContext("Main");
    EXPECT_TRUE(ctx->Logout()); // logged out already
    EXPECT_TRUE(Take().empty());
    ctx->Login();
    Take();
    Articles.RefuseLogout = true;
    EXPECT_FALSE(ctx->Logout());
    EXPECT_TRUE(ctx->GetLoggedIn());
    EXPECT_EQ(Take(), V({"ART_QAAS_LOGOUT_OKAY"}));
    Articles.RefuseLogout = false;
    EXPECT_TRUE(ctx->Logout());
    EXPECT_FALSE(ctx->GetLoggedIn());
    EXPECT_EQ(Take(), V({"ART_QAAS_LOGOUT_OKAY", "ART_QAAS_BEFORE_LOGOUT", "ART_QAAS_LOGOUT", "a.Logout"}));
}

TEST_F(QAASTest, AnAuthenticatorFailingToLogOutIsReportedAfterTheSubjectWent) {
    AddAuthenticator("a")->LogoutRaises = true;
    auto ctx = Service->CreateLoginContext("Main");
    ctx->Login();
    EXPECT_EQ(Raised([&] { ctx->Logout(); }), "a logout failed");
    EXPECT_FALSE(ctx->GetLoggedIn());
}

TEST_F(QAASTest, LoginContextsAndTheActiveOne) {
    auto first = Service->CreateLoginContext("First");
    auto second = Service->CreateLoginContext("Second");
    EXPECT_EQ(Service->GetActiveLoginContext(), first);
    EXPECT_EQ(Service->GetLoginContextCount(), 2);
    Service->SetActiveLoginContext(second.get());
    EXPECT_EQ(Service->GetActiveLoginContext(), second);
    Intf<IQALoginContext> stranger(Rtl::New<TQALoginContext>("Stranger"));
    Service->SetActiveLoginContext(stranger.get());
    EXPECT_FALSE(Service->GetActiveLoginContext());
    Service->SetActiveLoginContext(first.get());
    Service->FreeLoginContext(second.get());
    EXPECT_EQ(Service->GetActiveLoginContext(), first);
    EXPECT_EQ(Service->GetLoginContextCount(), 1);
    first->Login();
    EXPECT_EQ(Raised([&] { Service->FreeLoginContext(first.get()); }),
              "Can't free the login context until the subject is logged out!");
    try {
        Service->FreeLoginContext(first.get());
    } catch (const EQAAS& e) {
        EXPECT_EQ(e.ErrorNo(), 1244);
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
    }
    first->Logout();
    Service->FreeLoginContext(first.get());
    EXPECT_FALSE(Service->GetActiveLoginContext());
    EXPECT_EQ(Service->GetLoginContextCount(), 0);
    Service->FreeLoginContext(nullptr);
}

TEST_F(QAASTest, AContextReplacedByNameIsNotConfusedWithItsSuccessor) {
    auto old = Service->CreateLoginContext("Main");
    auto replacement = Service->CreateLoginContext("MAIN");
    EXPECT_EQ(Service->GetLoginContextCount(), 1);
    EXPECT_EQ(Service->GetActiveLoginContext(), replacement); // it took over being active
    Service->FreeLoginContext(old.get());
    EXPECT_EQ(Service->GetLoginContextCount(), 1);
    EXPECT_EQ(Service->GetLoginContexts(0), replacement);
}

TEST_F(QAASTest, PermissionChecksOfAContext) {
    auto* a = AddAuthenticator("a");
    a->UserName = "anna";
    auto ctx = Service->CreateLoginContext("Main");
    Intf<IQASecurityPolicy> policy = ctx->GetSecurityPolicy();
    policy->Grant("user", "anna", "file", "report", "read");
    EXPECT_FALSE(ctx->CheckPermission("file", "report", "read")); // logged out
    ctx->Login();
    EXPECT_TRUE(ctx->CheckPermission("file", "report", "read"));  // no handler: the subject decides
    EXPECT_FALSE(ctx->CheckPermission("file", "report", "write"));
    EXPECT_FALSE(ctx->CheckObjectPermission("file", nullptr, "read")); // no object handler: refused
    struct TJudge : Rtl::TObject {
        bool Answer = false;
        int Calls = 0;
        bool Check(const std::string&, const std::string&, const std::string&) {
            ++Calls;
            return Answer;
        }
        bool CheckObject(const std::string&, Rtl::IInterface*, const std::string&) { return true; }
    } judge;
    policy->RegisterPermissionHandler("file", TOnCheckPermission::Bind<&TJudge::Check>(&judge));
    policy->RegisterObjectPermissionHandler("file", TOnCheckObjectPermission::Bind<&TJudge::CheckObject>(&judge));
    EXPECT_FALSE(ctx->CheckPermission("file", "report", "read"));
    EXPECT_FALSE(ctx->CheckPermission("file", "other", "read")); // not held: the handler is not asked
    EXPECT_EQ(judge.Calls, 1);
    EXPECT_TRUE(ctx->CheckObjectPermission("file", nullptr, "anything"));
    policy->UnregisterPermissionHandler("file", TOnCheckPermission::Bind<&TJudge::Check>(&judge));
    policy->UnregisterObjectPermissionHandler("file", TOnCheckObjectPermission::Bind<&TJudge::CheckObject>(&judge));
}

TEST_F(QAASTest, TheSubjectFollowsGrantsAndRevokesOfThePolicyWhileLoggedIn) {
    AddAuthenticator("a")->UserName = "anna";
    auto ctx = Service->CreateLoginContext("Main");
    ctx->Login();
    Intf<IQASecurityPolicy> policy = ctx->GetSecurityPolicy();
    policy->Grant("group", "anna", "file", "t", "read"); // the name alone counts
    EXPECT_TRUE(ctx->GetSubject()->HasPermission("file", "t", "read"));
    policy->Grant("user", "bert", "file", "t", "write");
    EXPECT_FALSE(ctx->GetSubject()->HasPermission("file", "t", "write"));
    policy->Revoke("group", "anna", "file", "t", "read");
    EXPECT_FALSE(ctx->GetSubject()->HasPermission("file", "t", "read"));
    // Another policy takes over the events; the old one no longer reaches the context.
    Intf<IQASecurityPolicy> next(Rtl::New<TQASecurityPolicy>());
    ctx->SetSecurityPolicy(next.get());
    EXPECT_FALSE(static_cast<TQASecurityPolicy*>(policy->AsObject())->GetOnGrant());
    policy->Grant("user", "anna", "file", "x", "read");
    EXPECT_FALSE(ctx->GetSubject()->HasPermission("file", "x", "read"));
    next->Grant("user", "anna", "file", "y", "read");
    EXPECT_TRUE(ctx->GetSubject()->HasPermission("file", "y", "read"));
    ctx->SetSecurityPolicy(nullptr);
    EXPECT_FALSE(static_cast<TQASecurityPolicy*>(next->AsObject())->GetOnGrant());
    EXPECT_FALSE(ctx->CheckObjectPermission("file", nullptr, "read"));
}

TEST_F(QAASTest, ShutDownLogsOutAndRemovesEveryContext) {
    AddAuthenticator("a");
    auto ctx = Service->CreateLoginContext("Main");
    ctx->Login();
    Take();
    Intf<IService> svc = Rtl::Supports<IService>(Service);
    svc->Shutdown();
    EXPECT_FALSE(ctx->GetLoggedIn());
    EXPECT_EQ(Service->GetLoginContextCount(), 0);
    EXPECT_FALSE(Service->GetLoginContexts(0));
    EXPECT_FALSE(Service->GetActiveLoginContext());
    EXPECT_EQ(Service->GetAuthenticators("Main")->GetCount(), 0);
    EXPECT_EQ(Take(), V({"ART_QAAS_LOGOUT_OKAY", "ART_QAAS_BEFORE_LOGOUT", "ART_QAAS_LOGOUT", "a.Logout"}));
    // Registering with a service that is not started is refused instead of lost.
    EXPECT_THROW(Service->RegisterAuthenticator(Keep[0].get(), "Main"), EQAAS);
    EXPECT_THROW(Service->CreateLoginContext("Main"), EQAAS);
    svc->StartUp(); // so that unloading finds it in the state the manager expects
}

TEST_F(QAASTest, DestroyingALoggedInContextLogsItOut) {
    AddAuthenticator("a");
    {
        Intf<IQALoginContext> ctx(Rtl::New<TQALoginContext>("Main"));
        ctx->Login();
        Take();
    }
    EXPECT_EQ(Take(), V({"ART_QAAS_LOGOUT_OKAY", "ART_QAAS_BEFORE_LOGOUT", "ART_QAAS_LOGOUT", "a.Logout"}));
}

TEST(QAASExceptionTest, ClassesAndTheCancelledTrace) {
    {
        TnTest::TTraceCapture trace;
        try {
            throw EQALoginCancelled("cancelled");
        } catch (const EQALogin& e) {
            EXPECT_STREQ(e.ClassName(), "EQALoginCancelled");
            EXPECT_EQ(static_cast<const ENelkoException&>(e).ErrorNo(), 100);
        }
        EXPECT_EQ(trace.Get(), std::vector<std::string>({"EQALoginCancelled.Destroy"}));
    }
    EXPECT_THROW(throw ENotAuthenticatedBadUser("x"), ENotAuthenticated);
}

} // namespace
