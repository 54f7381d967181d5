#include "foundation/framework/security/impQAAS.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

Intf<IQAPrincipal> Principal(const std::string& cls, const std::string& name) {
    return Intf<IQAPrincipal>(Rtl::New<TQAPrincipal>(cls, name, std::string()));
}
Intf<IQAPermission> Permission(const std::string& cls, const std::string& target, const std::string& action) {
    return Intf<IQAPermission>(Rtl::New<TQAPermission>(cls, target, action));
}

// "A,B:P,Q" for an entry of principals A and B holding permissions P and Q (permission targets as names).
std::string Describe(IQAPolicyEntry* e) {
    std::string s;
    for (int i = 0; i < e->GetPrincipalCount(); ++i) s += (i ? "," : "") + e->GetPrincipals(i)->GetName();
    s += ":";
    for (int i = 0; i < e->GetPermissionCount(); ++i) s += (i ? "," : "") + e->GetPermissions(i)->GetTarget();
    return s;
}
std::vector<std::string> Describe(IQASecurityPolicy* p) {
    std::vector<std::string> r;
    for (int i = 0; i < p->GetEntryCount(); ++i) r.push_back(Describe(p->GetEntries(i).get()));
    return r;
}
std::string Targets(IQAPermissionList* l) {
    std::string s;
    for (int i = 0; i < l->GetCount(); ++i) s += (i ? "," : "") + l->GetPermissions(i)->GetTarget();
    return s;
}

// Records the grant and revoke events and answers check handlers as told.
struct TProbe : Rtl::TObject {
    std::vector<std::string> Log;
    bool Answer = true;
    void Grant(IQAPrincipal* pr, IQAPermission* pe) { Log.push_back("grant " + pr->GetName() + " " + pe->GetTarget()); }
    void Revoke(IQAPrincipal* pr, IQAPermission* pe) {
        Log.push_back("revoke " + pr->GetName() + " " + pe->GetTarget());
    }
    bool Check(const std::string& cls, const std::string& target, const std::string& action) {
        Log.push_back("check " + cls + " " + target + " " + action);
        return Answer;
    }
    bool CheckObject(const std::string& cls, Rtl::IInterface* obj, const std::string& action) {
        Log.push_back(std::string("object ") + cls + (obj ? " obj " : " nil ") + action);
        return Answer;
    }
    TOnGrantRevokeEvent OnGrant() { return TOnGrantRevokeEvent::Bind<&TProbe::Grant>(this); }
    TOnGrantRevokeEvent OnRevoke() { return TOnGrantRevokeEvent::Bind<&TProbe::Revoke>(this); }
    TOnCheckPermission OnCheck() { return TOnCheckPermission::Bind<&TProbe::Check>(this); }
    TOnCheckObjectPermission OnCheckObject() { return TOnCheckObjectPermission::Bind<&TProbe::CheckObject>(this); }
};

class SecurityPolicyTest : public ::testing::Test {
protected:
    Intf<IQASecurityPolicy> Policy{Rtl::New<TQASecurityPolicy>()};
    TQASecurityPolicy* Impl() { return static_cast<TQASecurityPolicy*>(Policy->AsObject()); }
    Intf<IQAPrincipal> A = Principal("user", "A"), B = Principal("user", "B");
    Intf<IQAPermission> P = Permission("file", "P", "read"), Q = Permission("file", "Q", "read");
};

TEST(QAComparisonTest, TextsOrderCaseFoldedFirstThenLowerBeforeUpper) {
    EXPECT_EQ(impQAAS::AnsiCompareStr("abc", "abc"), 0);
    EXPECT_LT(impQAAS::AnsiCompareStr("a", "B"), 0);
    EXPECT_LT(impQAAS::AnsiCompareStr("a", "A"), 0);
    EXPECT_GT(impQAAS::AnsiCompareStr("A", "a"), 0);
    EXPECT_LT(impQAAS::AnsiCompareStr("A", "b"), 0);
    EXPECT_LT(impQAAS::AnsiCompareStr("ab", "abc"), 0);
    EXPECT_NE(impQAAS::AnsiCompareStr("\xc3\xa4", "\xc3\x84"), 0); // a-umlaut in both cases
}

TEST(QAComparisonTest, PermissionsCompareByClassThenActionThenTarget) {
    auto p1 = Permission("c", "zzz", "a"); // target sorts last, action first
    auto p2 = Permission("c", "aaa", "b");
    EXPECT_LT(impQAAS::ComparePermissions(p1.get(), p2.get()), 0);
    EXPECT_EQ(p1->CompareKey("c", "a", "zzz"), 0);
    EXPECT_GT(impQAAS::ComparePermissions(p1.get(), nullptr), 0);
    EXPECT_LT(impQAAS::ComparePermissions(nullptr, p1.get()), 0);
    auto* obj = static_cast<TQAPermission*>(p1->AsObject());
    EXPECT_LT(obj->Compare(p2->AsObject()), 0);
    auto same = Permission("c", "zzz", "a");
    EXPECT_EQ(obj->Compare(same->AsObject()), 0);
}

TEST(QAListTest, PermissionListStaysSortedAcceptsDuplicatesAndSearchesBothWays) {
    Intf<IQAPermissionList> list(Rtl::New<TQAPermissionList>());
    EXPECT_TRUE(list->GetSorted());
    list->AddInterface(Permission("b", "t", "x").get());
    list->AddInterface(Permission("a", "t2", "x").get());
    list->AddInterface(Permission("a", "t1", "x").get());
    list->AddInterface(Permission("a", "t1", "x").get()); // same key again
    ASSERT_EQ(list->GetCount(), 4);
    EXPECT_EQ(Targets(list.get()), "t1,t1,t2,t");
    EXPECT_TRUE(list->HasPermission("a", "t2", "x"));
    EXPECT_FALSE(list->HasPermission("a", "t2", "y"));
    EXPECT_EQ(list->IndexOfPermission("b", "t", "x"), 3);
    list->SetSorted(false);
    list->AddInterface(Permission("0", "first?", "x").get());
    EXPECT_EQ(list->GetPermissions(4)->GetTarget(), "first?");
    EXPECT_EQ(list->IndexOfPermission("0", "first?", "x"), 4); // linear search while unsorted
    list->SetSorted(true);
    EXPECT_EQ(list->GetPermissions(0)->GetTarget(), "first?");
    EXPECT_TRUE(list->FindPermission("b", "t", "x"));
    EXPECT_FALSE(list->FindPermission("B", "t", "x")); // case-sensitive
}

TEST(QAListTest, PrincipalListLookupsByTextIgnoreCaseByObjectDoNot) {
    Intf<IQAPrincipalList> list(Rtl::New<TQAPrincipalList>());
    list->AddInterface(Principal("User", "Mixed").get());
    list->AddInterface(Principal("user", "other").get());
    EXPECT_EQ(list->IndexOfPrincipal("USER", "MIXED"), 0);
    EXPECT_EQ(list->FindPrincipal("user", "mixed")->GetName(), "Mixed");
    EXPECT_EQ(list->IndexOfPrincipal(Principal("user", "mixed").get()), -1);
    EXPECT_EQ(list->IndexOfPrincipal(Principal("User", "Mixed").get()), 0);
    Intf<IQAPrincipalList> more(Rtl::New<TQAPrincipalList>());
    EXPECT_EQ(more->AddList(list.get()), 2);
    EXPECT_EQ(more->AddList(nullptr), 0);
    EXPECT_EQ(more->GetCount(), 2);
    EXPECT_THROW(more->SetPrincipals(5, nullptr), EDataListError);
}

TEST_F(SecurityPolicyTest, GrantingTwiceKeepsOneEntryAndFiresEachTime) {
    TProbe probe;
    Policy->SetOnGrant(probe.OnGrant());
    auto e1 = Policy->Grant(A.get(), P.get());
    auto e2 = Policy->Grant(A.get(), P.get());
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(Describe(Policy.get()), std::vector<std::string>({"A:P"}));
    EXPECT_EQ(probe.Log, std::vector<std::string>({"grant A P", "grant A P"}));
}

TEST_F(SecurityPolicyTest, GrantsMergeIntoCompactEntries) {
    Policy->Grant(A.get(), P.get());
    Policy->Grant(B.get(), P.get()); // the entry of P alone takes B
    EXPECT_EQ(Describe(Policy.get()), std::vector<std::string>({"A,B:P"}));
    Intf<IQASecurityPolicy> other(Rtl::New<TQASecurityPolicy>());
    other->Grant(A.get(), P.get());
    other->Grant(A.get(), Q.get()); // the entry of A alone takes Q
    EXPECT_EQ(Describe(other.get()), std::vector<std::string>({"A:P,Q"}));
}

TEST_F(SecurityPolicyTest, RevokingFromASharedEntrySplitsItSoOthersKeepThePermission) {
    // Grants alone never build {A,B}{P,Q}; the entry is filled directly.
    Intf<IQASecurityPolicy> pol(Rtl::New<TQASecurityPolicy>());
    auto e = pol->Grant(A.get(), P.get());
    e->AddPrincipal(B.get());
    e->AddPermission(Q.get());
    ASSERT_EQ(Describe(pol.get()), std::vector<std::string>({"A,B:P,Q"}));
    TProbe probe;
    pol->SetOnRevoke(probe.OnRevoke());
    pol->Revoke(A.get(), P.get());
    EXPECT_EQ(Describe(pol.get()), std::vector<std::string>({"A,B:Q", "B:P"}));
    EXPECT_FALSE(pol->FindEntry(A.get(), P.get()));
    EXPECT_EQ(Describe(pol->FindEntry(B.get(), P.get()).get()), "B:P");
    EXPECT_EQ(probe.Log, std::vector<std::string>({"revoke A P"}));
}

TEST_F(SecurityPolicyTest, RevokeCasesByEntryShape) {
    // One principal and one permission: the entry goes.
    Policy->Grant(A.get(), P.get());
    Policy->Revoke(A.get(), P.get());
    EXPECT_EQ(Policy->GetEntryCount(), 0);
    // One principal, several permissions: the permission goes.
    Policy->Grant(A.get(), P.get());
    Policy->Grant(A.get(), Q.get());
    Policy->Revoke(A.get(), P.get());
    EXPECT_EQ(Describe(Policy.get()), std::vector<std::string>({"A:Q"}));
    // Several principals, one permission: the principal goes.
    Policy->Clear();
    Policy->Grant(A.get(), P.get());
    Policy->Grant(B.get(), P.get());
    Policy->Revoke(A.get(), P.get());
    EXPECT_EQ(Describe(Policy.get()), std::vector<std::string>({"B:P"}));
}

TEST_F(SecurityPolicyTest, RevokeFromUnknownTextsChangesNothingAndFiresNothing) {
    TProbe probe;
    Policy->SetOnRevoke(probe.OnRevoke());
    Policy->Grant("user", "A", "file", "P", "read");
    Policy->Revoke("user", "nobody", "file", "P", "read");
    Policy->Revoke("user", "A", "file", "P", "write");
    Policy->Revoke(A.get(), "file", "none", "read");
    EXPECT_EQ(Policy->GetEntryCount(), 1);
    EXPECT_TRUE(probe.Log.empty());
    // With objects that no entry pairs, the event fires anyway.
    Policy->Revoke(B.get(), Q.get());
    EXPECT_EQ(probe.Log, std::vector<std::string>({"revoke B Q"}));
    // From texts, the principal is found in the pool without regard to case.
    Policy->Revoke("USER", "a", "file", "P", "read");
    EXPECT_EQ(Policy->GetEntryCount(), 0);
}

TEST_F(SecurityPolicyTest, GrantFromTextsUsesThePoolsAndClearKeepsThePermissionPool) {
    Policy->Grant("user", "Mixed", "file", "P", "read");
    Policy->Grant("USER", "MIXED", "file", "Q", "read"); // the same pooled principal
    EXPECT_EQ(Describe(Policy.get()), std::vector<std::string>({"Mixed:P,Q"}));
    EXPECT_EQ(Impl()->PrincipalPool()->GetCount(), 1);
    EXPECT_EQ(Impl()->PermissionPool()->GetCount(), 2);
    Intf<IQAPermission> pooled = Impl()->PermissionPool()->FindPermission("file", "P", "read");
    Policy->Clear();
    EXPECT_EQ(Policy->GetEntryCount(), 0);
    EXPECT_EQ(Impl()->PrincipalPool()->GetCount(), 0);
    auto e = Policy->Grant(A.get(), "file", "P", "read");
    EXPECT_EQ(e->GetPermissions(0).get(), pooled.get()); // found again, not made anew
    EXPECT_EQ(Impl()->PrincipalPool()->GetCount(), 0);   // the principal object is not pooled
}

TEST_F(SecurityPolicyTest, QueriesListPermissionsAndPrincipals) {
    auto e1 = Policy->Grant(A.get(), P.get());
    auto e2 = Policy->Grant(B.get(), Q.get());
    e2->AddPrincipal(A.get()); // A reaches Q through the second entry
    e2->AddPermission(P.get()); // and P a second time
    EXPECT_EQ(Targets(Policy->GetPrincipalPermissions(A.get()).get()), "P,P,Q");
    EXPECT_TRUE(Policy->GetPrincipalPermissions(A.get())->GetSorted());
    auto forTarget = Policy->GetPrincipalPermissionsForTarget(A.get(), "P");
    EXPECT_EQ(Targets(forTarget.get()), "P,P");
    EXPECT_FALSE(forTarget->GetSorted());
    EXPECT_EQ(Policy->GetPermissionPrincipals(P.get())->GetCount(), 3); // A, B, A
    EXPECT_EQ(Policy->GetEntriesForPermissionClass("file")->GetCount(), 2);
    EXPECT_EQ(Policy->GetEntriesForPermissionClass("File")->GetCount(), 0);
    EXPECT_EQ(Policy->GetEntriesForPrincipal(B.get())->GetCount(), 1);

    Intf<IQASubject> subject(Rtl::New<TQASubject>());
    subject->AddPrincipal(B.get());
    subject->AddPrincipal(A.get());
    EXPECT_EQ(Targets(Policy->GetSubjectPermissions(subject.get()).get()), "P,P,P,Q,Q");
    auto subjectForTarget = Policy->GetSubjectPermissionsForTarget(subject.get(), "Q");
    EXPECT_EQ(Targets(subjectForTarget.get()), "Q,Q");
    EXPECT_EQ(Policy->GetSubjectPermissions(nullptr)->GetCount(), 0);
    EXPECT_EQ(Policy->GetSubjectPermissionsForTarget(nullptr, "Q")->GetCount(), 0);
}

TEST_F(SecurityPolicyTest, EntriesCompareByContentAndSetEntriesKeepsAnEqualOne) {
    auto e = Policy->Grant(A.get(), P.get());
    Intf<IQAPolicyEntry> same(Rtl::New<TQAPolicyEntry>());
    same->AddPrincipal(Principal("user", "A").get());
    same->AddPermission(Permission("file", "P", "read").get());
    EXPECT_EQ(e->Compare(static_cast<INelkoIntfRoot*>(same.get())), 0);
    Intf<IQAPolicyEntryList> entries(Rtl::New<TQAPolicyEntryList>());
    entries->AddInterface(e.get());
    EXPECT_TRUE(entries->Contains(same.get()));
    Policy->SetEntries(0, same.get());
    EXPECT_EQ(Policy->GetEntries(0), e); // equal: not replaced
    same->AddPermission(Q.get());
    EXPECT_NE(e->Compare(static_cast<INelkoIntfRoot*>(same.get())), 0);
    EXPECT_FALSE(entries->Contains(same.get()));
    Policy->SetEntries(0, same.get());
    EXPECT_EQ(Policy->GetEntries(0), same);
}

TEST_F(SecurityPolicyTest, CheckHandlersAnswerInOrderUntilTheFirstRefusal) {
    EXPECT_FALSE(Policy->CheckObjectPermission("file", nullptr, "read")); // no handler: refused
    EXPECT_TRUE(Policy->CheckPermission("file", "t", "read"));            // no handler: allowed
    TProbe first, second;
    first.Answer = false;
    Policy->RegisterPermissionHandler("file", first.OnCheck());
    Policy->RegisterPermissionHandler("FILE", second.OnCheck()); // same class, any case
    Policy->RegisterPermissionHandler("file", first.OnCheck());  // not twice
    EXPECT_EQ(Impl()->PermissionHandlerCount("file"), 2);
    EXPECT_FALSE(Policy->CheckPermission("file", "t", "read"));
    EXPECT_EQ(first.Log, std::vector<std::string>({"check file t read"}));
    EXPECT_TRUE(second.Log.empty());
    first.Answer = true;
    EXPECT_TRUE(Policy->CheckPermission("file", "t", "read"));
    EXPECT_EQ(second.Log.size(), 1u);

    Policy->RegisterObjectPermissionHandler("file", second.OnCheckObject());
    EXPECT_TRUE(Policy->CheckObjectPermission("file", Policy.get(), "open"));
    EXPECT_EQ(second.Log.back(), "object file obj open");

    Policy->UnregisterPermissionHandler("file", first.OnCheck());
    Policy->UnregisterPermissionHandler("file", second.OnCheck());
    EXPECT_EQ(Impl()->PermissionHandlerCount("file"), 0); // the key went with its last handler
    Policy->UnregisterPermissionHandler("none", first.OnCheck());
    Policy->UnregisterObjectPermissionHandler("file", second.OnCheckObject());
    EXPECT_FALSE(Policy->CheckObjectPermission("file", nullptr, "open"));
}

TEST_F(SecurityPolicyTest, AHandlerThatRaisesEndsTheCheck) {
    struct TRaiser : Rtl::TObject {
        bool Check(const std::string&, const std::string&, const std::string&) { throw EQAAS("no"); }
    } raiser;
    Policy->RegisterPermissionHandler("x", TOnCheckPermission::Bind<&TRaiser::Check>(&raiser));
    EXPECT_THROW(Policy->CheckPermission("x", "t", "a"), EQAAS);
}

TEST(QASubjectTest, PrincipalsAndPermissions) {
    Intf<IQASubject> s(Rtl::New<TQASubject>());
    auto a = s->AddPrincipal("user", "Anna", "info");
    EXPECT_EQ(a->GetInfo(), "info");
    s->AddPrincipal(Principal("group", "Anna").get());
    s->RemovePrincipal(Principal("other", "Anna").get()); // by name alone: the first goes
    ASSERT_EQ(s->GetPrincipalCount(), 1);
    EXPECT_EQ(s->GetPrincipals(0)->GetPrincipalClass(), "group");
    s->RemovePrincipal(Principal("x", "anna").get()); // exact name: nothing
    s->RemovePrincipal(nullptr);
    EXPECT_EQ(s->GetPrincipalCount(), 1);

    s->AddPermission(Permission("c", "t", "a").get());
    s->AddPermission(Permission("c", "t", "a").get());
    EXPECT_EQ(s->GetPermissionCount(), 2);
    EXPECT_TRUE(s->HasPermission("c", "t", "a"));
    EXPECT_TRUE(s->HasPermission(Permission("c", "t", "a").get()));
    s->RemovePermission(Permission("c", "t", "a").get());
    EXPECT_EQ(s->GetPermissionCount(), 1);
    Intf<IQAPermissionList> replacement(Rtl::New<TQAPermissionList>());
    s->SetPermissions(replacement.get());
    EXPECT_EQ(static_cast<TQASubject*>(s->AsObject())->PermissionList(), replacement);
    EXPECT_FALSE(s->HasPermission("c", "t", "a"));
}

TEST(QACallbackTest, CallbacksHoldWhatTheyAreGiven) {
    Intf<IQAPasswordCallback> pw(Rtl::New<TQAPasswordCallback>());
    EXPECT_EQ(pw->GetPasswordType(), qaptClearText);
    pw->SetPassword("secret");
    pw->SetPasswordType(qaptMD5hash);
    EXPECT_EQ(pw->GetPassword(), "secret");
    EXPECT_EQ(pw->GetPasswordType(), qaptMD5hash);
    EXPECT_TRUE(Rtl::Supports<IQALoginCallback>(pw));
    Intf<IQAConfirmationCallback> c(Rtl::New<TQAConfirmationCallback>());
    EXPECT_EQ(c->GetConfirmation(), 0);
    c->SetConfirmation(1);
    EXPECT_EQ(c->GetConfirmation(), 1);
    Intf<IQANameCallback> n(Rtl::New<TQANameCallback>());
    n->SetPrompt("Name:");
    n->SetName("anna");
    EXPECT_EQ(n->GetPrompt() + n->GetName(), "Name:anna");
}

} // namespace
