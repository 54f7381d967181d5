// The security manager's articles: what subscribers add, the contradictions each request article refuses
// (1867 to 1877) leaving the article unchanged, the failure records, the self-entry's emptiness, and the
// access-type texts; one article goes through a real publisher to two subscribers.

#include "persistence/impSecurityMgrArticles.h"

#include "foundation/framework/services/intQblPublisher.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <functional>

namespace SecurityArticlesTests {
using namespace BaseStore;
using BaseRuntime::NelkoES_Warning;

// Exercises the request and failure articles directly, mostly without a publisher. A test makes
// requests through the interface a subscriber uses, then reads the outcome through the matching
// Impl interface obtained with Supports, both being views of one object. Refusal turns an expected
// ESecurityMgr into a single string, and later reads show that the refused call changed nothing.
// The remaining tests cover the access-type texts, the access exception, two subscribers answering
// in turn, and the distinctness of the interface identities.
const char* const Author = impSecurityMgrArticles::SecurityMgrAuthor;

// The number, severity and message of the ESecurityMgr a call raises.
std::string Refusal(const std::function<void()>& f) {
    // Only ESecurityMgr and its descendants are caught; any other exception leaves the helper and
    // fails the test.
    try {
        f();
    } catch (const ESecurityMgr& e) {
        // Severity is reduced to W for a warning and ? for anything else, so one string comparison
        // checks number, severity and message together.
        return std::to_string(e.ErrorNo()) + (e.Severity() == NelkoES_Warning ? " W " : " ? ") + e.Message();
    }
    // Expected texts begin with a number, so a call that is accepted when it should be refused
    // can't match by chance.
    return "(no exception)";
}

TEST(SecurityArticles, RoleRequestsFamilyRule) {
    auto* a = Rtl::New<TRoleRequestArticle>(Author, "RolesNeeded");
    Rtl::Intf<IRoleRequestArticle> pub(a);
    EXPECT_EQ(pub->GetAuthor(), "SecurityMgr");
    EXPECT_EQ(pub->GetName(), "RolesNeeded");
    pub->AddRequestedRole("Operator", false, false);
    pub->AddRequestedRole("Admin", true, false);
    pub->AddRequestedRole("Operator", false, false); // the same again: nothing changes
    pub->AddRequestedRole("operator", true, true);   // names compare exactly
    // The message describes what is stored, not what is now asked: Operator was stored as not
    // hidden, so a request for hidden is told that it isn't hidden.
    EXPECT_EQ(Refusal([&] { pub->AddRequestedRole("Operator", true, false); }),
              "1867 W A Role with the name \"Operator\" has already been requested but isn't hidden.");
    EXPECT_EQ(Refusal([&] { pub->AddRequestedRole("Admin", false, false); }),
              "1867 W A Role with the name \"Admin\" has already been requested but is hidden.");
    // When hidden agrees but the override flag does not, the refusal has its own number, 1868, and
    // again names the stored state.
    EXPECT_EQ(Refusal([&] { pub->AddRequestedRole("Operator", false, true); }),
              "1868 W A Role with the name \"Operator\" has already been requested but OverrideHidden wasn't requested.");
    EXPECT_EQ(Refusal([&] { pub->AddRequestedRole("operator", true, false); }),
              "1868 W A Role with the name \"operator\" has already been requested but OverrideHidden was requested.");
    Rtl::Intf<IRoleRequestArticleImpl> impl = Rtl::Supports<IRoleRequestArticleImpl>(pub);
    ASSERT_TRUE(impl);
    // Eight requests were made but three entries exist: the exact repeat and the four refusals
    // added none. Indexes follow the order of first request, so Operator is 0, Admin is 1 and
    // operator is 2.
    ASSERT_EQ(impl->GetRequestedCount(), 3);
    EXPECT_EQ(impl->GetRoleName(0), "Operator");
    EXPECT_EQ(impl->GetRoleName(2), "operator");
    EXPECT_TRUE(impl->GetHidden(1));
    EXPECT_FALSE(impl->GetOverrideHidden(0));
    EXPECT_TRUE(impl->GetOverrideHidden(2));
    // Every interface of the article reaches the same object and the same article data.
    EXPECT_EQ(Rtl::Supports<ISecurityRequestArticle>(pub)->GetName(), "RolesNeeded");
    EXPECT_EQ(Rtl::Supports<BaseRuntime::IPubArticle>(impl)->GetAuthor(), "SecurityMgr");
}

TEST(SecurityArticles, GroupsAndUsers) {
    Rtl::Intf<IGroupRequestArticle> groups(Rtl::New<TGroupRequestArticle>(Author, "GroupsNeeded"));
    groups->AddGroupInfo("Lab");
    groups->AddGroupInfo("QA");
    groups->AddGroupInfo("Lab");
    groups->AddGroupInfo("lab");
    // The second Lab is dropped without an exception, lab counts as another name because case
    // matters, and the order of first request is kept.
    EXPECT_EQ(Rtl::Supports<IGroupRequestArticleImpl>(groups)->GetGroupNames(),
              (TStringDynArray{"Lab", "QA", "lab"}));

    Rtl::Intf<IUserRequestArticle> users(Rtl::New<TUserRequestArticle>(Author, "UsersNeeded"));
    TStringDynArray groupNames{"Lab"};
    users->AddUserInfo("Ann Lee", "ann", "hash1", "Operator", groupNames, false, true, false, nullptr);
    groupNames.push_back("changed later"); // the article keeps its own copy
    users->AddUserInfo("Ann Lee", "ann", "hash2", "Admin", {}, true, false, true, nullptr); // no check of repeats
    // No schema service runs here: no credential class, so no credential.
    EXPECT_FALSE(users->RequestCredential(IPasswordCredential::IID));
    Rtl::Intf<IUserRequestArticleImpl> impl = Rtl::Supports<IUserRequestArticleImpl>(users);
    // Both requests are kept although they share name and login name. Entry 0 must still carry
    // hash1, which shows that the second request did not overwrite the first.
    ASSERT_EQ(impl->GetCount(), 2);
    Rtl::Intf<IRequestedUserInfo> u = impl->GetUserInfo(0);
    EXPECT_EQ(u->GetName(), "Ann Lee");
    EXPECT_EQ(u->GetLoginName(), "ann");
    EXPECT_EQ(u->GetPasswordHash(), "hash1");
    EXPECT_EQ(u->GetRoleName(), "Operator");
    EXPECT_EQ(u->GetGroupNames(), (TStringDynArray{"Lab"}));
    EXPECT_FALSE(u->GetHidden());
    EXPECT_TRUE(u->GetPasswordExpires());
    EXPECT_FALSE(u->GetOverrideHidden());
    EXPECT_TRUE(impl->GetUserInfo(1)->GetOverrideHidden());
    // An index equal to the count is the first invalid one. It raises EListError, not
    // ESecurityMgr, which is why MessageOf is used here and not Refusal.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EListError>([&] { impl->GetUserInfo(2); }), "List index out of bounds (2)");
}

TEST(SecurityArticles, PolicyEntrySelfRestrictionsAndEmptiness) {
    auto make = [] {
        return Rtl::Intf<IPolicyEntrySelfRequestArticle>(
            Rtl::New<TPolicyEntrySelfRequestArticle>(Author, "EntrySelfNeeded", "Operator"));
    };
    auto a = make();
    // Two more views of the same article: base gives emptiness, the diagnostic flag and the object
    // rights, self gives the create restrictions and the generic rights.
    Rtl::Intf<IPolicyEntryRequestArticleImpl> base = Rtl::Supports<IPolicyEntryRequestArticleImpl>(a);
    Rtl::Intf<IPolicyEntrySelfRequestArticleImpl> self = Rtl::Supports<IPolicyEntrySelfRequestArticleImpl>(a);
    EXPECT_TRUE(base->GetEmpty());
    EXPECT_EQ(a->GetRoleName(), "Operator");
    EXPECT_FALSE(a->GetDiagnostic());
    // The flag is set through the Impl view and read through the subscriber's view, so both must
    // reach the same field.
    base->SetDiagnostic(true);
    EXPECT_TRUE(a->GetDiagnostic());
    a->AddCreateRestriction("Experiment");
    a->RemoveCreateRestriction("Template");
    // Adding and removing a restriction on one target contradict each other in either order.
    // Template was first asked to be removed, so adding it gives 1869; Experiment was first added,
    // so removing it gives 1870.
    EXPECT_EQ(Refusal([&] { a->AddCreateRestriction("Template"); }),
              "1869 W A request to remove the create restrictions on target \"Template\" for role Operator has "
              "already been received.");
    EXPECT_EQ(Refusal([&] { a->RemoveCreateRestriction("Experiment"); }),
              "1870 W A request for a restriction on creating target \"Experiment\" for role Operator has already "
              "been received.");
    // One name in each list: the refused calls reached neither of them, and a removal is recorded
    // in its own list.
    EXPECT_EQ(self->GetCreateRestrictions(), (TStringDynArray{"Experiment"}));
    EXPECT_EQ(self->GetRemoveCreateRestrictions(), (TStringDynArray{"Template"}));
    a->AddGenericRight(TAccessTypeSet{atRead, atModify}, "Experiment", "Object Rights", true);
    a->AddObjectRight(TAccessTypeSet{atDelete}, "Folder", "Folder Rights", false);
    // Generic and object rights are kept apart: the Experiment request counts here and the Folder
    // request counts in GetObjectRightsCount, one each.
    ASSERT_EQ(self->GetGenericRightsCount(), 1);
    Rtl::Intf<IRightsRequest> r = self->GetGenericRights(0);
    EXPECT_EQ(r->GetActions(), (TAccessTypeSet{atRead, atModify}));
    EXPECT_EQ(r->GetTarget(), "Experiment");
    EXPECT_EQ(r->GetPermissionClass(), "Object Rights");
    EXPECT_TRUE(r->GetOverrideExisting());
    ASSERT_EQ(base->GetObjectRightsCount(), 1);
    EXPECT_EQ(base->GetObjectRights(0)->GetTarget(), "Folder");
    EXPECT_FALSE(base->GetObjectRights(0)->GetOverrideExisting());

    // Each kind of answer alone makes the article non-empty; removals of restrictions count too.
    const std::function<void(IPolicyEntrySelfRequestArticle*)> answers[] = {
        [](IPolicyEntrySelfRequestArticle* x) { x->AddObjectRight(TAccessTypeSet{atRead}, "T", "P", false); },
        [](IPolicyEntrySelfRequestArticle* x) { x->AddGenericRight(TAccessTypeSet{atRead}, "T", "P", false); },
        [](IPolicyEntrySelfRequestArticle* x) { x->AddCreateRestriction("T"); },
        [](IPolicyEntrySelfRequestArticle* x) { x->RemoveCreateRestriction("T"); },
    };
    // Each answer needs a new article, because one that already holds an answer would hide a kind
    // that GetEmpty fails to count.
    for (const auto& answer : answers) {
        auto b = make();
        EXPECT_TRUE(Rtl::Supports<IPolicyEntryRequestArticleImpl>(b)->GetEmpty());
        answer(b.get());
        EXPECT_FALSE(Rtl::Supports<IPolicyEntryRequestArticleImpl>(b)->GetEmpty());
    }
    // The plain policy-entry article is empty without object rights.
    Rtl::Intf<IPolicyEntryRequestArticle> plain(Rtl::New<TPolicyEntryRequestArticle>(Author, "x", "R"));
    EXPECT_TRUE(Rtl::Supports<IPolicyEntryRequestArticleImpl>(plain)->GetEmpty());
}

TEST(SecurityArticles, PolicyEntryRoleMembership) {
    Rtl::Intf<IPolicyEntryRoleRequestArticle> a(
        Rtl::New<TPolicyEntryRoleRequestArticle>(Author, "EntryRoleNeeded", "Operator", "Admin"));
    Rtl::Intf<IPolicyEntryRoleRequestArticleImpl> impl = Rtl::Supports<IPolicyEntryRoleRequestArticleImpl>(a);
    EXPECT_EQ(a->GetOwnerRole(), "Admin");
    EXPECT_EQ(impl->GetOwnerRole(), "Admin");
    EXPECT_EQ(a->GetRoleName(), "Operator");
    a->RequestGroupMembershipStatus(false); // equal to the current value
    // This change is accepted although false was requested just before, so a request equal to the
    // starting value does not bind the article. Once true has been stored, a repeat of true passes
    // and a return to false raises 1871.
    a->RequestGroupMembershipStatus(true);
    a->RequestGroupMembershipStatus(true);
    EXPECT_EQ(Refusal([&] { a->RequestGroupMembershipStatus(false); }),
              "1871 W GroupMembershipStatus of \"Required\" has already been requested.");
    EXPECT_TRUE(impl->GetGroupMemberRequired());
}

TEST(SecurityArticles, AccessGroupRequests) {
    Rtl::Intf<IAccessGroupSelfRequestArticle> a(
        Rtl::New<TAccessGroupSelfRequestArticle>(Author, "AccessSelf", "Operator", true));
    Rtl::Intf<IAccessGroupRequestArticleImpl> impl = Rtl::Supports<IAccessGroupRequestArticleImpl>(a);
    EXPECT_TRUE(a->GetObjectSpecific());
    EXPECT_EQ(a->GetRole(), "Operator");
    // These are the values before any request: enabled, with an empty description. An article that
    // nobody answers keeps them.
    EXPECT_TRUE(impl->GetEnabled());
    EXPECT_EQ(impl->GetDescription(), "");
    a->RequestDescription("Lab access");
    // A description may be given once. Even the identical text is refused with 1872, unlike the
    // enabled request below, where an equal repeat passes.
    EXPECT_EQ(Refusal([&] { a->RequestDescription("Lab access"); }), "1872 W A description has already been requested.");
    EXPECT_EQ(impl->GetDescription(), "Lab access");
    // The first request may turn the starting value true into false, and the equal repeat is
    // accepted. A request for true then contradicts the stored answer and raises 1873.
    a->RequestEnabled(false);
    a->RequestEnabled(false);
    EXPECT_EQ(Refusal([&] { a->RequestEnabled(true); }), "1873 W Enabled has already been requested and isn't enabled.");
    EXPECT_FALSE(impl->GetEnabled());
    a->AddItem(TAccessTypeSet{atRead}, "Experiment", "Object Rights", false);
    ASSERT_EQ(impl->GetCount(), 1);
    EXPECT_EQ(impl->GetRights(0)->GetActions(), TAccessTypeSet{atRead});

    Rtl::Intf<IAccessGroupRoleRequestArticle> b(
        Rtl::New<TAccessGroupRoleRequestArticle>(Author, "AccessRole", "Operator", "Admin"));
    EXPECT_EQ(b->GetOwnerRole(), "Admin");
    // True equals the starting value, yet it counts as an answer: the false that follows is
    // refused. This differs from RequestGroupMembershipStatus, where asking for the current value
    // leaves the choice open.
    b->RequestEnabled(true);
    EXPECT_EQ(Refusal([&] { b->RequestEnabled(false); }), "1873 W Enabled has already been requested and is enabled.");
}

TEST(SecurityArticles, PolicySettingsRequests) {
    Rtl::Intf<IInactiveLogoffRequestArticle> logoff(
        Rtl::New<TInactiveLogoffRequestArticle>(Author, "InactiveSettingsNeeded", pptResearch));
    Rtl::Intf<IInactiveLogoffRequestArticleImpl> l = Rtl::Supports<IInactiveLogoffRequestArticleImpl>(logoff);
    EXPECT_EQ(logoff->GetPolicyType(), pptResearch);
    EXPECT_EQ(l->GetMinutes(), 0);
    EXPECT_FALSE(l->GetRequestReceived());
    EXPECT_FALSE(l->GetEnabled());
    logoff->RequestStatus(false, 45); // a disable first, then an enable: accepted
    // Among requests to enable, the shortest time wins: 30, then 10, then 20 leaves 10. The
    // starting 0 is not taken as a minimum, or the result would stay 0.
    logoff->RequestStatus(true, 30);
    logoff->RequestStatus(true, 10);
    logoff->RequestStatus(true, 20);
    EXPECT_EQ(Refusal([&] { logoff->RequestStatus(false, 5); }),
              "1874 W Someone has already requested logoff be enabled, unable to disable logoff.");
    // The refused call carried 5 minutes, which is less than 10. That the value is still 10 shows
    // that the refusal comes before the minutes are taken over.
    EXPECT_EQ(l->GetMinutes(), 10);
    EXPECT_TRUE(l->GetEnabled());
    EXPECT_TRUE(l->GetRequestReceived());

    Rtl::Intf<IPasswordExpireDaysRequest> days(
        Rtl::New<TPasswordExpireDaysRequestArticle>(Author, "PasswordExpireDaysNeeded", 90, pptDiagnostic));
    // Asking for the 90 days already present leaves the article open to one real change. The 30 is
    // that change, its repeat is accepted, and 60 is refused with 1875.
    days->RequestDays(90);
    days->RequestDays(30);
    days->RequestDays(30);
    EXPECT_EQ(Refusal([&] { days->RequestDays(60); }), "1875 W A request to change days has already been received.");
    EXPECT_EQ(Rtl::Supports<IPasswordExpireDaysRequestImpl>(days)->GetDays(), 30);

    Rtl::Intf<IPassswordLockoutRequest> lockout(
        Rtl::New<TPasswordLockoutRequestArticle>(Author, "PasswordLockoutNeeded", true, 3, pptDiagnostic));
    for (int i = 0; i < 3; ++i) lockout->RequestLockout(true, 3); // the values present: never raises
    // Raising the tries from 3 to 5 is the one change allowed. Enabled and tries are guarded as a
    // pair, so the next call is refused although it differs in enabled alone.
    lockout->RequestLockout(true, 5);
    EXPECT_EQ(Refusal([&] { lockout->RequestLockout(false, 5); }),
              "1876 W A request to change enabled and/or tries has already been received.");
    Rtl::Intf<IPassswordLockoutRequestImpl> li = Rtl::Supports<IPassswordLockoutRequestImpl>(lockout);
    EXPECT_TRUE(li->GetEnabled());
    EXPECT_EQ(li->GetTries(), 5);

    Rtl::Intf<IAdminPasswordArticle> admin(Rtl::New<TAdminPasswordArticle>(Author, "AdminPasswordNeeded"));
    EXPECT_EQ(admin->GetPassword(), "");
    admin->RequestPassword("s3cret");
    // Repeating the stored password is no contradiction. A different one raises 1877, and the
    // first stays in place.
    admin->RequestPassword("s3cret");
    EXPECT_EQ(Refusal([&] { admin->RequestPassword("other"); }),
              "1877 W A request to change the admin password has already been received.");
    EXPECT_EQ(admin->GetPassword(), "s3cret");
}

TEST(SecurityArticles, FailureArticlesAndEvents) {
    Rtl::Intf<ISecurityRequestFailure> f(Rtl::New<TSecurityRequestFailureArticle>(Author, "UserFailure"));
    // Failures are added through the Impl interface and read through the one held by f, so both
    // must reach the same list.
    Rtl::Supports<ISecurityRequestFailureImpl>(f)->AddFailure("ann", "duplicate login");
    ASSERT_EQ(f->GetCount(), 1);
    EXPECT_EQ(f->GetObjectName(0), "ann");
    EXPECT_EQ(f->GetError(0), "duplicate login");

    Rtl::Intf<IPolicyEntryRoleFailureArticle> rf(Rtl::New<TPolicyEntryRoleFailureArticle>(Author, "RoleEntryFailure"));
    // The arguments are role, owner role, permission class, target and error. All five are texts,
    // so a swapped pair would still compile; the different values here make such a swap show up in
    // the reads below.
    Rtl::Supports<IPolicyEntryRoleFailureArticleImpl>(rf)->AddFailure("Op", "Admin", "Object Rights", "Exp", "bad");
    Rtl::Intf<IPermissionOwnerRoleFailure> pf = rf->GetFailure(0);
    EXPECT_EQ(pf->GetRole(), "Op");
    EXPECT_EQ(pf->GetOwnerRole(), "Admin");
    EXPECT_EQ(pf->GetPermissionClass(), "Object Rights");
    EXPECT_EQ(pf->GetTarget(), "Exp");
    EXPECT_EQ(pf->GetError(), "bad");
    // Read through the failure's parent interfaces.
    EXPECT_EQ(Rtl::Supports<IRoleFailure>(pf)->GetRole(), "Op");
    EXPECT_EQ(Rtl::Supports<IRequestFailure>(pf)->GetError(), "bad");

    Rtl::Intf<IPolicyEntrySelfFailureArticle> sf(Rtl::New<TPolicyEntrySelfFailureArticle>(Author, "RoleSelfFailure"));
    Rtl::Supports<IPolicyEntrySelfFailureArticleImpl>(sf)->AddFailure("Op", "no owner", pefOwnedObject);
    EXPECT_EQ(sf->GetCount(), 1);
    // The kind of failure is kept beside its text, so a reader can branch on the value without
    // parsing the message.
    EXPECT_EQ(sf->GetFailure(0)->GetFailureType(), pefOwnedObject);
    EXPECT_EQ(sf->GetFailure(0)->GetError(), "no owner");

    Rtl::Intf<IAccessGroupRequestFailureArticle> af(
        Rtl::New<TAccessGroupRequestFailureArticle>(Author, "AccessRoleFailure"));
    Rtl::Supports<IAccessGroupRequestFailureArticleImpl>(af)->AddError("Op", "Admin", "C", "T", "e1");
    // An empty owner role is accepted. Records are appended in order, so this one is read at index
    // 1.
    Rtl::Supports<IAccessGroupRequestFailureArticleImpl>(af)->AddError("Op2", "", "C", "T", "e2");
    ASSERT_EQ(af->GetCount(), 2);
    EXPECT_EQ(af->GetFailure(1)->GetRole(), "Op2");

    Rtl::Intf<IAutoLogoutArticle> auto_(Rtl::New<TAutoLogoutArticle>(Author, "BeforeAutoLogout"));
    // Auto logout is allowed until someone objects, so an article that nobody answers lets it go
    // ahead. One call to SetAutoLogoutNotAllowed is enough to withdraw the permission.
    EXPECT_TRUE(auto_->IsAutoLogoutAllowed());
    auto_->SetAutoLogoutNotAllowed();
    EXPECT_FALSE(auto_->IsAutoLogoutAllowed());

    // Built with a null last argument, the article must still keep its handled flag, which starts
    // false, and GetPassword answers null without raising.
    Rtl::Intf<IPasswordExpiredArticle> expired(Rtl::New<TPasswordExpiredArticle>(Author, "PasswordExpired", nullptr));
    EXPECT_FALSE(expired->GetHandled());
    expired->SetHandled(true);
    EXPECT_TRUE(expired->GetHandled());
    EXPECT_FALSE(expired->GetPassword());
    EXPECT_EQ(Rtl::Supports<IPasswordArticle>(expired)->GetName(), "PasswordExpired");

    // A null manager is accepted and handed back as null, while the article's name stays readable
    // through IPubArticle.
    Rtl::Intf<ISecurityMgrArticle> login(Rtl::New<TSecurityMgrArticle>(Author, "UserLogin", nullptr));
    EXPECT_FALSE(login->GetSecurityMgr());
    EXPECT_EQ(Rtl::Supports<BaseRuntime::IPubArticle>(login)->GetName(), "UserLogin");
}

TEST(SecurityArticles, AccessTypeTexts) {
    // Each pair is checked in both directions, so no text or type may appear twice. The text of
    // atModify is Write, not Modify, and atUnknown pairs with the empty text.
    const std::pair<TAccessType, const char*> table[] = {
        {atCreate, "Create"}, {atRead, "Read"},     {atModify, "Write"}, {atExecute, "Execute"}, {atDelete, "Delete"},
        {atArchive, "Archive"}, {atMove, "Move"}, {atAdd, "Add"},      {atRemove, "Remove"},   {atUnknown, ""}};
    for (const auto& [type, text] : table) {
        EXPECT_EQ(intZDSecurity::AccessTypeToQAASString(type), text);
        EXPECT_EQ(intZDSecurity::QAASStringToAccessType(text), type);
    }
    // A text that isn't in the table gives atUnknown and no exception. Case matters, so write is
    // not Write, and Modify is no text of any type.
    EXPECT_EQ(intZDSecurity::QAASStringToAccessType("write"), atUnknown);
    EXPECT_EQ(intZDSecurity::QAASStringToAccessType("Modify"), atUnknown);
}

TEST(SecurityArticles, AccessExceptionCarriesTheMissingRight) {
    try {
        // The argument list fills the placeholder, so the message reads: You may not delete "Run
        // 1".
        throw EAccessException("You may not delete \"%s\".", {std::string("Run 1")}, 1930, atDelete,
                               BaseRuntime::NelkoES_Info);
    } catch (const ESecurityMgr& e) {
        // The exception is caught as ESecurityMgr on purpose: a handler written for the general
        // type can still reach the missing right through this cast.
        auto* access = dynamic_cast<const EAccessException*>(&e);
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->AccessType(), atDelete);
        EXPECT_EQ(e.Message(), "You may not delete \"Run 1\".");
        EXPECT_EQ(e.ErrorNo(), 1930);
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Info);
    }
    // A number of 0 stands for none given and is replaced by 1700, while a number such as the 1930
    // above is kept.
    EXPECT_EQ(EAccessException("m", 0, atModify, NelkoES_Warning).ErrorNo(), 1700);
    EXPECT_EQ(EDuplicateUser("m").ErrorNo(), 1900);
}

// Two subscribers answer one published article; the second contradicts the first and its call raises, leaving
// the first answer in place.
struct TRoleSubscribers {
    // Numbers of the refusals that Second caught, in order, read by the test after Publish has
    // returned.
    std::vector<std::string> Raised;
    void First(BaseRuntime::IPubArticle* a) {
        Rtl::Supports<IRoleRequestArticle>(a)->AddRequestedRole("Reviewer", true, false);
    }
    void Second(BaseRuntime::IPubArticle* a) {
        // The refusal is caught inside the handler, so it does not travel on into Publish, and
        // only its number is recorded.
        try {
            Rtl::Supports<IRoleRequestArticle>(a)->AddRequestedRole("Reviewer", false, false);
        } catch (const ESecurityMgr& e) {
            Raised.push_back(std::to_string(e.ErrorNo()));
        }
    }
};

TEST(SecurityArticles, PublishedToSubscribersInTurn) {
    Rtl::Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::CreatePublisher();
    // The handlers are bound to the address of this object, so it must stay alive for as long as
    // Publish may call them.
    TRoleSubscribers subscribers;
    publisher->Subscribe(Author, "RolesNeeded",
                         BaseRuntime::TArticleHandler::Bind<&TRoleSubscribers::First>(&subscribers));
    // The order of subscription decides who is refused. Were Second to answer first, First would
    // raise 1867 instead, and First has no catch.
    publisher->Subscribe(Author, "RolesNeeded",
                         BaseRuntime::TArticleHandler::Bind<&TRoleSubscribers::Second>(&subscribers));
    Rtl::Intf<IRoleRequestArticle> article(Rtl::New<TRoleRequestArticle>(Author, "RolesNeeded"));
    // The count is of handlers called, not of requests accepted: Second is included although its
    // request was refused.
    EXPECT_EQ(publisher->Publish(article.get()), 2);
    EXPECT_EQ(subscribers.Raised, (std::vector<std::string>{"1867"}));
    Rtl::Intf<IRoleRequestArticleImpl> impl = Rtl::Supports<IRoleRequestArticleImpl>(article);
    // One entry, still hidden: the first answer stands and the contradicting one left no trace.
    ASSERT_EQ(impl->GetRequestedCount(), 1);
    EXPECT_TRUE(impl->GetHidden(0));
}

// Every identity names exactly one interface (the group and user lists in particular are told apart).
TEST(SecurityArticles, InterfaceIdentitiesAreDistinct) {
    // Supports tells interfaces apart by these values, so two that shared one would be confused.
    // The list is kept by hand: an interface that isn't entered here is not compared.
    const Rtl::TGUID ids[] = {
        IEMSecurityObject::IID, IEMAccessItem::IID, IEMAccessGroup::IID, IEMActionGroup::IID, IEMActionGroupList::IID,
        IEMEntryItem::IID, IEMEntryItemList::IID, IEMObjectRightsGroup::IID, IEMPolicyEntry::IID,
        IEMPolicyEntryImpl::IID, IAdminSetSettings::IID, IEMInactivitySettings::IID, IEMLoginSettings::IID,
        IPasswordDaysSettings::IID, IEMSecurityPolicy::IID, ISecurityRequestArticle::IID, IGroupRequestArticle::IID,
        IRoleRequestArticle::IID, IRequestFailure::IID, IRoleFailure::IID, ISecurityRequestFailure::IID,
        IUserRequestArticle::IID, IPolicyEntryRequestArticle::IID, IPolicyEntrySelfRequestArticle::IID,
        IPolicyEntrySelfFailure::IID, IPolicyEntrySelfFailureArticle::IID, IPolicyEntryRoleRequestArticle::IID,
        IPermissionFailure::IID, IPermissionOwnerRoleFailure::IID, IPolicyEntryRoleFailureArticle::IID,
        IAccessGroupRequestArticle::IID, IAccessGroupRequestFailureArticle::IID, IAccessGroupSelfRequestArticle::IID,
        IAccessGroupRoleRequestArticle::IID, IPolicyTypeRequestArticle::IID, IInactiveLogoffRequestArticle::IID,
        IPasswordExpireDaysRequest::IID, IPassswordLockoutRequest::IID, IEMCredential::IID, IPasswordCredential::IID,
        IPasswordCredentialImpl::IID, IWindowsCredential::IID, IEMCredentialList::IID,
        IEMUserContainerRelationships::IID, IEMUserContainer::IID, IEMRole::IID, IEMGroup::IID, IEMInternalUser::IID,
        IEMUser::IID, IUserAccess::IID, IEMUserContainerList::IID, IEMGroupList::IID, IEMRoleList::IID,
        IEMUserList::IID, ISecurityMgrImpl::IID, ISecurityMgrArticle::IID, IPasswordArticle::IID,
        IPasswordExpiredArticle::IID, IAdminPasswordArticle::IID, IAutoLogoutArticle::IID, IRightsRequest::IID,
        IRequestedUserInfo::IID, ISecurityMgr::IID};
    const std::size_t n = std::size(ids);
    // Starting j after i compares each pair once and never an identity with itself. On failure the
    // two numbers printed are positions in the list above, counted from 0.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            EXPECT_FALSE(ids[i] == ids[j]) << i << " and " << j;
    // The loop already covers this pair, but a failure here names both lists without any counting
    // of positions.
    EXPECT_FALSE(IEMGroupList::IID == IEMUserList::IID);
    // No schema runs here: no credential class of any kind, and no exception either.
    EXPECT_FALSE(intCredentials::CreateCredential(IWindowsCredential::IID));
}

} // namespace SecurityArticlesTests
