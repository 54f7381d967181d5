// The security model on a running model service: policy objects and their older streams, switchable rights,
// users, credentials with the salted password form, groups, roles, relationships, log-in records, the database
// policy and policy rules, the security services' answers and the model's query tools.

#include "model/impBaseSecuritySvc.h"
#include "model/impCredentials.h"
#include "model/impDUDuvModelSvc.h"
#include "model/impExpModelQuery.h"
#include "model/impPersistencePolicy.h"
#include "model/impPolicy.h"
#include "model/impVeltraSecurity.h"
#include "model/impZDSecurity.h"
#include "model/impZDUser.h"
#include "persistence/impSecurityMgrArticles.h"
#include "persistence/impVantor2Database.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/security/impQAAS.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <functional>

namespace SecurityTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// Runs f and turns a thrown ENelkoException into its number, so a test can compare refusals as
// plain integers. The result 0 means that f returned without throwing. An exception of an
// unrelated type is not caught here and leaves the helper, which fails the calling test.
std::int32_t ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ENelkoException& e) {
        return e.ErrorNo();
    }
    return 0;
}

// The object behind a model interface.
template <class T, class I>
T* Obj(const Intf<I>& i) {
    // Two steps can each end in nullptr: the interface may not lead to an IEMRoot, or the object
    // behind it may be of another class than T. The raw pointer returned holds no reference of its
    // own, so the caller must keep its interface alive while using it.
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(i);
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}

// The flags are fixed here so that texts from different calls can be compared as strings. Writing
// is not free of side effects: later tests show that saving turns a credential's digest into the
// salted form and clears a user's upgraded flag, so where a test calls this matters.
std::string Xml(IInterface* obj) { return BaseStore::uZDXML::ObjectToXMLString(obj, false, true, false, 0); }

// No target object is passed, so the reader creates the object from the class named in the stream
// and the caller casts the result to the interface it expects. The policy rule test calls the
// reader directly instead, because it has an existing object to fill.
Intf<IInterface> FromXml(const std::string& text) {
    return BaseStore::uZDXML::XMLStringToObject(text, nullptr, nullptr, true, false, true);
}

// An object stream of one root object of that class and stored version, with the given inner elements.
std::string Stream(const std::string& classId, int version, const std::string& inner) {
    // The inner text is pasted in as it is, so it must already be well-formed elements with their
    // values escaped. The version number is what sends a loader down its upgrade path:
    // Stream("LoginSettings", 1, ...) is read as login settings stored at version 1, whatever
    // version the class has now.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objectstream signature=\"KXOS\" version=\"1\">"
           "<obj name=\"root\" class=\"" +
           classId + "\" version=\"" + std::to_string(version) + "\">" + inner + "</obj></objectstream>";
}

// Collects the names of changed properties in the order they are reported, so a test can check
// both what was reported and what stayed silent. The object and the kind of change are ignored.
struct TChangeLog {
    std::vector<std::string> Names;
    void On(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names.push_back(name); }
    // The handler is bound to this log's address, so the log has to be alive whenever the watched
    // object reports a change.
    TModificationEvent Handler() { return TModificationEvent::Bind<&TChangeLog::On>(this); }
};

// Gives each test its own harness with the Schema and experiment model services loaded, and a
// short way to create model objects. googletest builds a new fixture object per test, so services,
// settings folders and reported errors are not carried over through these members.
class SecurityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The iteration count becomes part of the stored text, and several tests look for the
        // prefix "pbkdf2-sha256$1000$". Changing the number here means changing those expectations
        // as well.
        intCredentials::SetPasswordHashIterations(1000);
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests can
        // use Service without checking it again.
        ASSERT_TRUE(Service);
        // Runs once, after both services have been loaded, so whatever the manager does at this
        // stage sees the two of them.
        Framework.Manager->AfterLoad();
    }
    // The locals of the test body are already destroyed when this runs, so the model objects go
    // first, then the service reference, and the harness last with the fixture itself.
    void TearDown() override { Service = nullptr; }
    template <class I>
    Intf<I> Make(const std::string& classId, const std::string& name = "") {
        return Rtl::As<I>(Service->CreateObject(classId, nullptr, name));
    }

    // Declared before Service because members are destroyed in reverse order; the service
    // reference must be gone before the harness is.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

// ---- Policy objects

TEST_F(SecurityTest, ANewPolicyHasDefaultsAndEntriesStartWithSelf) {
    // A fresh policy has no entries and no access groups, but its three settings objects exist at
    // once with usable values: logoff after 15 minutes, 3 log-in attempts, 30 days for a password.
    auto policy = Make<IEMSecurityPolicy>("Security Policy");
    EXPECT_EQ(policy->GetEntryCount(), 0);
    EXPECT_EQ(policy->GetAccessGroupCount(), 0);
    EXPECT_EQ(policy->GetInactivitySettings()->GetLogoutMinutes(), 15);
    EXPECT_TRUE(policy->GetInactivitySettings()->GetLogoutOnInactivity());
    EXPECT_EQ(policy->GetLoginSettings()->GetMaxLoginAttempts(), 3);
    EXPECT_TRUE(policy->GetLoginSettings()->GetEnabled());
    EXPECT_EQ(policy->GetPasswordDaysSettings()->GetDaysBeforeChange(), 30);
    // The flags tell values chosen by an administrator from mere defaults. They start false, and
    // the loading of older streams relies on the same distinction when it decides whether a stored
    // value was somebody's choice.
    EXPECT_FALSE(policy->GetInactivitySettings()->GetAdminSet());
    EXPECT_FALSE(policy->GetLoginSettings()->GetAdminSet());
    EXPECT_FALSE(policy->GetPasswordDaysSettings()->GetAdminSet());

    auto entry = policy->CreateEntry("Expert User");
    EXPECT_EQ(Rtl::Supports<IEMNamedObject>(entry)->GetName(), "Expert User");
    EXPECT_EQ(policy->FindEntry("Expert User"), entry);
    // Role names are compared exactly, so a different case finds nothing and the look-up answers
    // null instead of throwing.
    EXPECT_FALSE(policy->FindEntry("expert user"));
    // CreateEntry has already put an item for the owner role "Self" into the object rights,
    // without any action groups. That is why asking for "Self" again is refused with 1210 although
    // the test never created it.
    auto self = entry->GetObjectRights()->GetOwnedRights();
    ASSERT_TRUE(self);
    EXPECT_EQ(self->GetOwnerRoleName(), "Self");
    EXPECT_EQ(Rtl::As<IEMList>(self->GetActionGroups())->GetCount(), 0);
    EXPECT_EQ(ErrorOf([&] { entry->GetObjectRights()->CreateEntryItem("Self"); }), 1210);
    EXPECT_EQ(TnTest::MessageOf<ESecurityMgr>([&] { entry->GetObjectRights()->CreateEntryItem("Self"); }),
              "An Entry for OwnerRole \"Self\" already exists");

    auto rights = entry->GetRights();
    rights->AddActionGroup({atRead}, "All Objects", "Object Rights");
    // Target and permission class together identify an action group; the actions are not part of
    // the key. Adding atModify for the same pair is therefore refused with 1209 and not merged,
    // and the count stays 1. The same target under "Folder Rights" is a new pair, so FindTargets
    // then returns 2 groups.
    EXPECT_EQ(ErrorOf([&] { rights->AddActionGroup({atModify}, "All Objects", "Object Rights"); }), 1209);
    EXPECT_EQ(Rtl::As<IEMList>(rights)->GetCount(), 1);
    rights->AddActionGroup({atRead}, "All Objects", "Folder Rights");
    EXPECT_EQ(Rtl::As<IEMList>(rights->FindTargets("All Objects"))->GetCount(), 2);
    EXPECT_EQ(rights->FindTarget("All Objects", "Folder Rights")->GetPermissionClass(), "Folder Rights");

    entry->AddCreateRestriction("User");
    EXPECT_FALSE(entry->CanCreateTarget("User"));
    // Create restrictions are a list of forbidden class names matched with their case. A name that
    // is not listed may be created, so "user" passes while "User" is blocked.
    EXPECT_TRUE(entry->CanCreateTarget("user"));
    entry->RemoveCreateRestriction("User");
    EXPECT_TRUE(entry->CanCreateTarget("User"));
}

// The two kinds of list resolve duplicates in opposite directions. Such duplicates can arise
// because adding through IEMList does not make the checks that CreateEntryItem and AddActionGroup
// make. Code that relies on either order breaks if a look-up is changed to search from the other
// end.
TEST_F(SecurityTest, LookUpsFindTheLastItemAndTheFirstGroup) {
    auto items = Rtl::As<IEMEntryItemList>(Service->CreateObject(&TEMEntryItemList::StaticClass(), nullptr, ""));
    auto list = Rtl::As<IEMList>(items);
    for (const char* owner : {"A", "B", "A"}) {
        auto item = Make<IEMEntryItem>("Security Entry Item");
        item->SetOwnerRoleName(owner);
        list->Add(Rtl::As<IEMRoot>(item).get(), true);
    }
    // The owners are A, B, A at positions 0, 1 and 2, so the answer 2 shows that the last match
    // wins. A missing owner gives -1 from the index look-up and null from FindItem.
    EXPECT_EQ(items->IndexOfItem("A"), 2);
    EXPECT_EQ(items->IndexOfItem("C"), -1);
    EXPECT_FALSE(items->FindItem("C"));

    auto groups = Make<IEMActionGroupList>("ActionGroupList");
    auto groupList = Rtl::As<IEMList>(groups);
    for (TAccessTypeSet actions : {TAccessTypeSet{atRead}, TAccessTypeSet{atDelete}}) {
        auto group = Make<IEMActionGroup>("Security Policy Action Group");
        group->SetActions(actions);
        group->SetTarget("T");
        group->SetPermissionClass("P");
        groupList->Add(Rtl::As<IEMRoot>(group).get(), true);
    }
    // Both groups have the key T and P. The one added first holds atRead, and that is the one
    // returned; the group with atDelete is hidden behind it.
    EXPECT_EQ(groups->FindTarget("T", "P")->GetActions(), TAccessTypeSet{atRead});

    // Published properties of the security objects.
    Rtl::TObject* group = Rtl::As<IEMRoot>(groups->FindTarget("T", "P"))->GetObject();
    EXPECT_EQ(Rtl::GetSetProp(group, Rtl::GetPropInfo(group, "Actions"), true), "[atRead]");
    // A set property is written by name as its bit mask. The next check reads the value through
    // the interface, which proves that the published property and the interface getter share one
    // value.
    Rtl::SetOrdProp(group, Rtl::GetPropInfo(group, "Actions"), TAccessTypeSet{atRead, atDelete}.Bits());
    EXPECT_EQ(groups->FindTarget("T", "P")->GetActions(), (TAccessTypeSet{atRead, atDelete}));
    EXPECT_EQ(Rtl::GetStrProp(group, Rtl::GetPropInfo(group, "Target")), "T");
    auto entry = Make<IEMPolicyEntry>("Security Policy Entry");
    entry->SetRoleName("Expert User");
    Rtl::TObject* entryObject = Rtl::As<IEMRoot>(entry)->GetObject();
    // The interface calls this value the role name, but it is published as "UserRoleName". Access
    // by property name has to use the published one.
    EXPECT_EQ(Rtl::GetStrProp(entryObject, Rtl::GetPropInfo(entryObject, "UserRoleName")), "Expert User");
    auto item = Make<IEMAccessItem>("Access Item");
    Rtl::TObject* itemObject = Rtl::As<IEMRoot>(item)->GetObject();
    // A new access item is switched on from the start; the boolean is read as the ordinal 1.
    EXPECT_EQ(Rtl::GetOrdProp(itemObject, Rtl::GetPropInfo(itemObject, "Enabled")), 1);
    auto user = Make<IEMUser>("User", "Ann");
    user->SetLoginName("ann");
    Rtl::TObject* userObject = Rtl::As<IEMRoot>(user)->GetObject();
    EXPECT_EQ(Rtl::GetStrProp(userObject, Rtl::GetPropInfo(userObject, "LoginName")), "ann");
}

// Switching an access item off takes exactly its actions out of the role's entry, and on puts them back.
TEST_F(SecurityTest, SwitchingAnAccessItemUpdatesTheRolesEntry) {
    // The two cases cover the two places where an item's rights can live. With ObjectSpecific
    // false the role's general rights change; with it true the rights on objects owned by the
    // named role change. The expected sets are the same in both.
    struct TCase {
        bool ObjectSpecific;
        const char* Owner;
    } cases[] = {{false, ""}, {true, "Standard User"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ObjectSpecific);
        auto policy = Make<IEMSecurityPolicy>("Security Policy");
        auto entry = policy->CreateEntry("Veltra");
        Intf<IEMActionGroupList> destination = entry->GetRights();
        // An object-specific item works on the action groups of the entry item for its owner role,
        // so the test creates that item under the same owner name that the access item gets below.
        if (c.ObjectSpecific) destination = entry->GetObjectRights()->CreateEntryItem(c.Owner)->GetActionGroups();
        destination->AddActionGroup({atRead, atModify, atDelete}, "All Objects", "Object Rights");
        destination->AddActionGroup({atAdd}, "Other", "Folder Rights");
        // The access group carries the same role name, "Veltra", as the policy entry whose rights
        // the switch changes.
        auto group = policy->CreateAccessGroup("Veltra", "Veltra can:");
        auto item = group->CreateItem("access objects", c.Owner, true, c.ObjectSpecific);
        item->GetActionGroups()->AddActionGroup({atModify, atDelete}, "All Objects", "Object Rights");
        // This target has no counterpart in the destination. It checks that switching off copes
        // with a missing group and does not create one there.
        item->GetActionGroups()->AddActionGroup({atExecute}, "Missing", "Object Rights");
        EXPECT_TRUE(group->HasItem(item.get()));
        EXPECT_EQ(group->FindItem(c.Owner, c.ObjectSpecific), item);

        // Worked through: the destination holds read, modify and delete, and the item holds modify
        // and delete, so read is left. The group "Other" is not named by the item and keeps atAdd.
        item->SetEnabled(false);
        EXPECT_EQ(destination->FindTarget("All Objects", "Object Rights")->GetActions(), TAccessTypeSet{atRead});
        EXPECT_EQ(destination->FindTarget("Other", "Folder Rights")->GetActions(), TAccessTypeSet{atAdd});
        EXPECT_FALSE(destination->FindTarget("Missing", "Object Rights"));
        // Switching on adds the item's actions back to what is there: read joined with modify and
        // delete gives the original three.
        item->SetEnabled(true);
        EXPECT_EQ(destination->FindTarget("All Objects", "Object Rights")->GetActions(),
                  (TAccessTypeSet{atRead, atModify, atDelete}));
    }
}

TEST_F(SecurityTest, AdminSetGoesOneWay) {
    auto settings = Make<IPasswordDaysSettings>("PasswordDaySettings");
    TChangeLog log;
    Rtl::As<IEMRoot>(settings)->AddModifiedHandler(log.Handler());
    // Setting the value it already has is not a change, so nothing is reported. Without that the
    // log would hold two entries after the next call.
    settings->SetAdminSet(false);
    EXPECT_TRUE(log.Names.empty());
    settings->SetAdminSet(true);
    EXPECT_EQ(log.Names, std::vector<std::string>{"AdminSet"});
    // Once true, the flag cannot be taken back: the setter refuses with 1211 and the value stays
    // true.
    EXPECT_EQ(ErrorOf([&] { settings->SetAdminSet(false); }), 1211);
    EXPECT_TRUE(settings->GetAdminSet());
}

TEST_F(SecurityTest, APolicyStreamsAndOlderVersionsLoad) {
    auto policy = Make<IEMSecurityPolicy>("Security Policy");
    auto entry = policy->CreateEntry("Expert User");
    entry->AddCreateRestriction("Role");
    entry->GetRights()->AddActionGroup({atExecute}, "Instrument", "GuiRights");
    auto item = entry->GetObjectRights()->CreateEntryItem("Standard User");
    item->SetGroupMemberRequired(true);
    item->GetActionGroups()->AddActionGroup({atRead, atExecute}, "All Objects", "Object Rights");
    policy->CreateAccessGroup("Expert User", "Expert User can:")->CreateItem("delete", "", true, true);
    policy->GetLoginSettings()->SetMaxLoginAttempts(5);
    // This text is the reference for the round trip. Equal text after loading and saving again
    // shows that what was written is also read, but it would miss a value that is never written,
    // which is why single values are checked through the getters too.
    const std::string xml = Xml(policy.get());
    auto loaded = Rtl::As<IEMSecurityPolicy>(FromXml(xml));
    EXPECT_EQ(Xml(loaded.get()), xml);
    auto back = loaded->FindEntry("Expert User");
    ASSERT_TRUE(back);
    // The restriction added above has to survive as a restriction: after loading, the role still
    // may not create "Role" objects.
    EXPECT_FALSE(back->CanCreateTarget("Role"));
    auto backItem = back->GetObjectRights()->GetEntryItemList()->FindItem("Standard User");
    ASSERT_TRUE(backItem);
    EXPECT_TRUE(backItem->GetGroupMemberRequired());
    EXPECT_EQ(backItem->GetActionGroups()->FindTarget("All Objects", "Object Rights")->GetActions(),
              (TAccessTypeSet{atRead, atExecute}));
    EXPECT_EQ(loaded->GetLoginSettings()->GetMaxLoginAttempts(), 5);

    // Version 4: the whole policy is dropped. Version 7: the integer days are the administrator's.
    std::string xml4 = xml;
    // This literal holds the current stored version of the policy class. When that version is
    // raised, the search fails at the assertion below and the literal has to be raised along with
    // it.
    const std::string current = "class=\"Security Policy\" version=\"9\"";
    ASSERT_NE(xml4.find(current), std::string::npos);
    xml4.replace(xml4.find(current), current.size(), "class=\"Security Policy\" version=\"4\"");
    auto old4 = Rtl::As<IEMSecurityPolicy>(FromXml(xml4));
    // The text still contains the entry, the access group and the 5 log-in attempts; only the
    // root's version was lowered to 4. The loaded policy is empty and answers the default of 3, so
    // none of the stored content was taken over.
    EXPECT_EQ(old4->GetEntryCount(), 0);
    EXPECT_EQ(old4->GetAccessGroupCount(), 0);
    EXPECT_EQ(old4->GetLoginSettings()->GetMaxLoginAttempts(), 3);
    auto old7 = Rtl::As<IEMSecurityPolicy>(FromXml(Stream("Security Policy", 7, "<prop name=\"PasswordDays\">45</prop>")));
    EXPECT_EQ(old7->GetPasswordDaysSettings()->GetDaysBeforeChange(), 45);
    // 45 days differ from the default of 30, so the value counts as an administrator's choice. The
    // same stream with 30 days, read next, leaves the flag false because it cannot be told from a
    // default.
    EXPECT_TRUE(old7->GetPasswordDaysSettings()->GetAdminSet());
    auto old7Default = Rtl::As<IEMSecurityPolicy>(FromXml(Stream("Security Policy", 7, "<prop name=\"PasswordDays\">30</prop>")));
    EXPECT_FALSE(old7Default->GetPasswordDaysSettings()->GetAdminSet());
    // Login settings stored before version 2 that differ from the defaults were the administrator's.
    auto login1 = Rtl::As<IEMLoginSettings>(FromXml(Stream("LoginSettings", 1, "<prop name=\"MaxLoginAttempts\">4</prop>")));
    // The stored 4 attempts differ from the default 3, which is enough for the loader to set the
    // flag.
    EXPECT_TRUE(login1->GetAdminSet());
}

TEST_F(SecurityTest, OlderAccessItemsLoad) {
    auto item4 = Rtl::As<IEMAccessItem>(FromXml(Stream(
        "Access Item", 4,
        "<prop name=\"OwnerRole\">Expert User</prop><prop name=\"Actions\">16</prop><prop name=\"Enabled\">0</prop>"
        "<prop name=\"Target\">All Objects</prop><prop name=\"PermClass\">Object Rights</prop>"
        "<prop name=\"IsObjectSpecific\">1</prop>")));
    // A version 4 item stores target, permission class and actions as flat properties. Loading
    // gathers them into a single action group, while owner, switch state and object-specific flag
    // carry over unchanged.
    EXPECT_EQ(item4->GetOwnerRoleName(), "Expert User");
    EXPECT_FALSE(item4->GetEnabled());
    EXPECT_TRUE(item4->GetIsObjectSpecific());
    auto groups = Rtl::As<IEMList>(item4->GetActionGroups());
    ASSERT_EQ(groups->GetCount(), 1);
    auto group = item4->GetActionGroups()->GetActionGroup(0);
    EXPECT_EQ(group->GetTarget(), "All Objects");
    EXPECT_EQ(group->GetPermissionClass(), "Object Rights");
    // The actions are stored as a bit mask: 16 has just bit 4 set, and the loaded set has the one
    // member atDelete. Reordering the access types would give old streams another meaning.
    EXPECT_EQ(group->GetActions(), TAccessTypeSet{atDelete});

    auto item2 = Rtl::As<IEMAccessItem>(FromXml(Stream(
        "Access Item", 2, "<prop name=\"OwnerRole\">X</prop><prop name=\"Actions\">16</prop><prop name=\"Enabled\">0</prop>")));
    // At version 2 neither the switch nor the actions are taken over: the stored Enabled of 0
    // still gives an enabled item, and the stored mask 16 gives no action group.
    EXPECT_TRUE(item2->GetEnabled());
    EXPECT_EQ(Rtl::As<IEMList>(item2->GetActionGroups())->GetCount(), 0);
}

// ---- Users

TEST_F(SecurityTest, LoginNameRules) {
    auto user = Make<IEMUser>("User", "Ann");
    // An empty reason marks a name that must be accepted. The name with 16 bytes of \xC3 is 48
    // bytes long and so passes the length rule; it is refused by the character rule because those
    // bytes form no characters. Letters outside ASCII are allowed when they are properly encoded.
    struct TCase {
        std::string Name;
        const char* Reason;
    } cases[] = {
        {"", "Login name cannot be blank."},
        {std::string(64, 'a'), ""},
        {std::string(65, 'a'), "Login name must be 64 or fewer characters."},
        {std::string(32, 'a') + std::string(16, '\xC3') , "Login name must only have alpha-numeric or underscore characters, or blanks."},
        {"Ab9_ x", ""},
        {"a.b", "Login name must only have alpha-numeric or underscore characters, or blanks."},
        {"J\xC3\xBCrgen M\xC3\xBCller", ""},
        {std::string(60, 'a') + "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", ""}, // 64 characters, 68 bytes
    };
    for (const TCase& c : cases) {
        // Preset so that the test notices if an accepted name leaves an old reason in place: the
        // check must overwrite it with an empty text.
        std::string reason = "old";
        EXPECT_EQ(user->IsValidLoginName(c.Name, reason), std::string(c.Reason).empty()) << c.Name;
        EXPECT_EQ(reason, c.Reason) << c.Name;
    }
    // Blanks at both ends are cut off and the one inside stays, in line with the rule that a login
    // name may contain blanks.
    EXPECT_EQ(user->CalcLoginName("  ann b  "), "ann b");
    // The setter applies the same rules as IsValidLoginName but answers with an exception, number
    // 1216, instead of a reason text.
    EXPECT_EQ(ErrorOf([&] { user->SetLoginName("a.b"); }), 1216);
    user->SetLoginName("ann");
    EXPECT_EQ(user->GetLoginName(), "ann");
}

TEST_F(SecurityTest, ADisabledUserKeepsItsGuardedValues) {
    auto user = Make<IEMUser>("User", "Ann");
    user->Disable();
    // Login name, hidden flag and system administrator flag are the values guarded on a disabled
    // user; an attempt to change one raises 1212. The object's name is not guarded, as the
    // renaming to "Anne" further down shows.
    EXPECT_EQ(ErrorOf([&] { user->SetLoginName("ann"); }), 1212);
    EXPECT_EQ(ErrorOf([&] { user->SetHidden(true); }), 1212);
    EXPECT_EQ(ErrorOf([&] { user->SetIsSystemAdmin(true); }), 1212);
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { user->SetIsSystemAdmin(true); }),
              "User Ann is disabled, cannot change IsSystemAdmin");
    EXPECT_EQ(ErrorOf([&] { user->SetIsSystemAdmin(false); }), 0); // unchanged: nothing to refuse
    Rtl::As<IEMNamedObject>(user)->SetName("Anne");
    EXPECT_EQ(Rtl::As<IEMNamedObject>(user)->GetName(), "Anne");
    auto internal = Rtl::As<IEMInternalUser>(user);
    // Read while the user is still disabled, to have the opposite value on record before Enable
    // changes it.
    EXPECT_FALSE(internal->GetFolderCheckNeeded());
    user->Enable();
    EXPECT_TRUE(internal->GetFolderCheckNeeded()); // re-enabled since its last save
}

TEST_F(SecurityTest, DeletionReasonsAndTheLoginLifeCycle) {
    // The table shows the order of the checks. A user who is both hidden and administrator gets
    // the hidden user's reason, so that check comes first, then the administrator check, then the
    // need for a persistence manager. The last reason is what an ordinary user gets when it
    // belongs to no manager.
    struct TCase {
        bool Hidden, Admin;
        const char* Reason;
    } cases[] = {{true, true, "Ann cannot be deleted."},
                 {false, true, "The system administrator cannot be deleted."},
                 {false, false, "Ann has no persistence manager"}};
    for (const TCase& c : cases) {
        auto user = Make<IEMUser>("User", "Ann");
        user->SetHidden(c.Hidden);
        user->SetIsSystemAdmin(c.Admin);
        std::string reason;
        EXPECT_FALSE(user->CanDelete(reason));
        EXPECT_EQ(reason, c.Reason);
        // The overload without a reason must reach the same verdict.
        EXPECT_FALSE(user->CanDelete());
    }

    auto user = Make<IEMUser>("User", "Ann");
    TChangeLog log;
    Rtl::As<IEMRoot>(user)->AddModifiedHandler(log.Handler());
    // Two failures bring the count to 2. The successful Activate below starts it again at 0, so
    // failures add up only between successful log-ins.
    user->LoginFailed();
    user->LoginFailed();
    EXPECT_EQ(user->GetLoginAttempts(), 2);
    Intf<IQASubject> subject(static_cast<IQASubject*>(Rtl::New<TQASubject>()));
    // Activate does three things the test then checks one by one: it marks the user active, puts a
    // principal with the user's name into the subject, and keeps that subject until Deactivate
    // lets it go.
    user->Activate(subject.get());
    EXPECT_TRUE(user->GetActive());
    EXPECT_EQ(user->GetLoginAttempts(), 0);
    ASSERT_EQ(subject->GetPrincipalCount(), 1);
    EXPECT_EQ(subject->GetPrincipals(0)->GetName(), "Ann");
    EXPECT_EQ(user->GetSubject(), subject);
    // Two entries come from the failures and the third from Activate setting the count back.
    // Becoming active is not reported as a change.
    EXPECT_EQ(log.Names, (std::vector<std::string>{"LoginTries", "LoginTries", "LoginTries"}));
    user->Deactivate();
    EXPECT_FALSE(user->GetActive());
    EXPECT_FALSE(user->GetSubject());

    auto hidden = Make<IEMUser>("User", "Veltra");
    // Failed log-ins of a hidden user are not counted, so its count is still 0 after one failure.
    hidden->SetHidden(true);
    hidden->LoginFailed();
    EXPECT_EQ(hidden->GetLoginAttempts(), 0);

    user->Disable();
    // The count was 0 after Activate. A failure that arrives while the user is disabled, followed
    // by Enable, still leaves 0.
    user->LoginFailed();
    user->Enable();
    EXPECT_EQ(user->GetLoginAttempts(), 0);
}

TEST_F(SecurityTest, AUserStoredBeforeVersionEightIsUpgraded) {
    auto user = Rtl::As<IEMUser>(FromXml(Stream("User", 7,
                                                "<prop name=\"name\">Ann</prop><prop name=\"Username\">ann</prop>"
                                                "<prop name=\"Enabled\">1</prop><prop name=\"Password\">Secret1</prop>"
                                                "<prop name=\"LoginTries\">2</prop>")));
    // Must be checked before the user is written out below, because saving clears the flag. Until
    // then it marks a user whose stored form was of an older version.
    EXPECT_TRUE(Rtl::As<IEMInternalUser>(user)->GetUpgraded());
    EXPECT_EQ(user->GetLoginName(), "ann");
    EXPECT_EQ(user->GetLoginAttempts(), 2);
    // A version 7 stream has no credential list. The loader builds a password credential from the
    // stored password, and from then on the password is reached through the list by interface id.
    auto password = Rtl::As<IPasswordCredential>(user->GetCredientialList()->GetCredential(IPasswordCredential::IID));
    EXPECT_TRUE(password->IsUserPassword("Secret1"));
    // The comparison respects case; only the exact password matches.
    EXPECT_FALSE(password->IsUserPassword("secret1"));
    // The old stream carries no password date, so the full 30 days remain.
    EXPECT_EQ(password->GetDaysToExpiredPassword(), 30); // dated now
    // Saved, the credential holds the salted form only: the plain password is nowhere in the stream.
    const std::string xml = Xml(user.get());
    EXPECT_EQ(xml.find("Secret1"), std::string::npos);
    EXPECT_NE(xml.find("pbkdf2-sha256$1000$"), std::string::npos);
    // Writing the user in the current form completes the upgrade, so the flag is off again.
    EXPECT_FALSE(Rtl::As<IEMInternalUser>(user)->GetUpgraded());

    // Versions 8 and 9 hold the digest, which is still read, and a disabled flag of versions 3 to 6 is "Deleted".
    const std::string digest = intCredentials::DigestPassword("Other2");
    auto user9 = Rtl::As<IEMUser>(FromXml(Stream("User", 9,
                                                 "<prop name=\"Username\">bob</prop><prop name=\"HiddenUser\">1</prop>"
                                                 "<prop name=\"PasswordHash\">" + digest + "</prop>"
                                                 "<prop name=\"PasswordDate\">2020-01-02T03:04:05.000</prop>"
                                                 "<prop name=\"PasswordExpired\">1</prop>")));
    auto password9 = Rtl::As<IPasswordCredential>(user9->GetCredientialList()->GetCredential(IPasswordCredential::IID));
    EXPECT_TRUE(password9->IsUserPassword("Other2"));
    EXPECT_TRUE(Rtl::As<IPasswordCredentialImpl>(password9)->GetPasswordNonExpiring()); // hidden users' never expire
    // The stream says that the password has expired and carries a date long past. Both are
    // overruled because the user is hidden and its password therefore never expires.
    EXPECT_FALSE(password9->GetPasswordExpired());
    auto user5 = Rtl::As<IEMUser>(FromXml(Stream("User", 5, "<prop name=\"Deleted\">1</prop>")));
    // The version 5 stream has no enabled flag, only "Deleted" with the value 1, which loads as a
    // disabled user.
    EXPECT_FALSE(user5->GetEnabled());
}

TEST_F(SecurityTest, AHiddenUsersExpiringPasswordBecomesNonExpiring) {
    auto user = Make<IEMUser>("User", "Veltra");
    auto password = Make<IPasswordCredential>("PasswordCred");
    // The two flags are expired and non-expiring, in that order. Both are false, so this
    // credential would normally run out after the allowed days.
    password->SetupCredential(std::string("Pass12"), false, false);
    Rtl::As<IEMList>(user->GetCredientialList())->Add(Rtl::As<IEMRoot>(password).get(), true);
    // The user is hidden only after the expiring credential has been added, so the state to be
    // corrected really exists. The copy that is read back has a non-expiring password, and the
    // password itself still matches.
    user->SetHidden(true);
    const std::string xml = Xml(user.get());
    auto loaded = Rtl::As<IEMUser>(FromXml(xml));
    auto back = Rtl::As<IPasswordCredentialImpl>(loaded->GetCredientialList()->GetCredential(IPasswordCredential::IID));
    EXPECT_TRUE(back->GetPasswordNonExpiring());
    EXPECT_TRUE(Rtl::As<IPasswordCredential>(back)->IsUserPassword("Pass12"));
    // The days handler answers 30 without a persistence manager.
    auto expiring = Make<IPasswordCredential>("PasswordCred");
    // This overload takes a date, which lets the test place a password in the past. At 29.5 of 30
    // days half a day is left, and it is reported as 1, not 0.
    expiring->SetupCredential(std::string("x"), Rtl::Now() - 29.5, false, false);
    Rtl::As<IEMList>(user->GetCredientialList())->Add(Rtl::As<IEMRoot>(expiring).get(), true);
    // Adding the credential to a user's list connects its handler for the number of allowed days.
    // The test adds nothing by hand, so the handler must come from the user or its list.
    EXPECT_TRUE(expiring->GetNeedPasswordDays());
    EXPECT_EQ(expiring->GetDaysToExpiredPassword(), 1);
}

// ---- Credentials

TEST_F(SecurityTest, PasswordExpiryByDays) {
    auto password = Make<IPasswordCredential>("PasswordCred");
    // Age is in days, and 1.0 / 1440 of a day is one minute. With 30 days allowed, 31 days have
    // expired, one minute short of 30 days has not, and 400 days do not matter for a non-expiring
    // password.
    struct TCase {
        double Age;
        bool NonExpiring;
        bool Expired;
    } cases[] = {{31, false, true}, {30 - 1.0 / 1440, false, false}, {400, true, false}};
    for (const TCase& c : cases) {
        password->SetupCredential(intCredentials::HashPassword("p"), Rtl::Now() - c.Age, false, c.NonExpiring);
        EXPECT_EQ(password->GetPasswordExpired(), c.Expired) << c.Age;
    }
    // The last case of the loop left the credential non-expiring, and such a password answers the
    // largest 32-bit integer as its remaining days. The check depends on the order of the cases.
    EXPECT_EQ(password->GetDaysToExpiredPassword(), 2147483647);
    password->SetupCredential(std::string("x"), Rtl::Now() - 10, false, false);
    EXPECT_EQ(password->GetDaysToExpiredPassword(), 20);
    struct TDays {
        // Answers 5 allowed days in place of the default 30, through the reference parameter.
        void Answer(std::int32_t& days) { days = 5; }
    } days;
    password->SetNeedPasswordDays(TNeedPasswordDaysEvent::Bind<&TDays::Answer>(&days));
    // The password is 10 days old and now 5 days are allowed, so the answer is 5 - 10 = -5. A
    // negative count means that it has expired, and GetPasswordExpired agrees at once without the
    // credential being set up again.
    EXPECT_EQ(password->GetDaysToExpiredPassword(), -5);
    EXPECT_TRUE(password->GetPasswordExpired());

    // Both flags set: not expired. Reset with expired: expired even when non-expiring.
    password->SetupCredential(std::string("x"), true, true);
    EXPECT_FALSE(password->GetPasswordExpired());
    password->ResetPassword("y", true);
    EXPECT_TRUE(password->GetPasswordExpired());
}

TEST_F(SecurityTest, ChangeResetAndTheTwoHashForms) {
    auto password = Make<IPasswordCredential>("PasswordCred");
    TChangeLog log;
    Rtl::As<IEMRoot>(password)->AddModifiedHandler(log.Handler());
    // The credential starts out expired, so the test can see which calls clear that state. The log
    // is already connected here, yet setting up is not reported as a change.
    password->SetupCredential(std::string("Old1"), true, false);
    auto impl = Obj<TPasswordCredential>(password);
    const std::string before = impl->GetPasswordHash();
    // rfind with start position 0 tests for a prefix. This overload takes the password itself and
    // stores its salted form right away.
    EXPECT_EQ(before.rfind("pbkdf2-sha256$1000$", 0), 0U);
    // With a wrong old password nothing may change: the call answers false, the stored hash stays
    // as it was and the password stays expired.
    EXPECT_FALSE(password->ChangePassword("wrong", "New1"));
    EXPECT_EQ(impl->GetPasswordHash(), before);
    EXPECT_TRUE(password->GetPasswordExpired());
    // With the right old password the new one takes its place and the expired state is cleared.
    EXPECT_TRUE(password->ChangePassword("Old1", "New1"));
    EXPECT_TRUE(password->IsUserPassword("New1"));
    EXPECT_FALSE(password->GetPasswordExpired());
    password->ResetPassword("Reset1", false);
    EXPECT_TRUE(password->IsUserPassword("Reset1"));
    // One entry comes from the successful change and one from the reset. Neither the refused
    // change nor the set-up adds one.
    EXPECT_EQ(log.Names, (std::vector<std::string>{"Password", "Password"}));
    // An empty password is hashed like any other text.
    password->ResetPassword("", false);
    EXPECT_TRUE(password->IsUserPassword(""));
    EXPECT_FALSE(password->IsUserPassword("x"));

    // The digest handed in by a security service and the stored salted text both compare.
    const std::string digest = intCredentials::DigestPassword("abc");
    // Pins the digest format to a literal. User streams of versions 8 and 9 hold digests in this
    // form, so an altered DigestPassword would leave their passwords without a match. Unlike the
    // salted hash, it gives the same text on each call.
    EXPECT_EQ(digest, "2555380112295802118021013193821920983336");
    password->SetupCredential(digest, Rtl::Now(), false, true);
    // The first argument says whether the password expires, and it has to agree with the
    // credential. This one was set up as non-expiring, so false with the right digest matches and
    // true with the same digest does not.
    EXPECT_TRUE(password->CompareToCredential(false, digest));
    EXPECT_FALSE(password->CompareToCredential(true, digest));
    EXPECT_TRUE(password->IsUserPassword("abc"));
    // Saved: the digest becomes the salted form, which still answers to the digest and the password.
    Xml(password.get());
    // Read after the credential was written out above; before that the stored text was still the
    // digest.
    const std::string salted = impl->GetPasswordHash();
    EXPECT_TRUE(intCredentials::IsSaltedHash(salted));
    EXPECT_TRUE(password->CompareToCredential(false, digest));
    // A salted text handed in is compared with the stored one as it stands. A second hash of the
    // same password has another salt and is a different text, so it does not match even though the
    // password is the same.
    EXPECT_TRUE(password->IsUserPasswordHash(salted));
    EXPECT_FALSE(password->IsUserPasswordHash(intCredentials::HashPassword("abc"))); // another salt
    EXPECT_TRUE(password->IsUserPassword("abc"));
    auto expiring = Make<IPasswordCredential>("PasswordCred");
    // The same digest on an expiring credential turns the two answers round: now true matches and
    // false does not.
    expiring->SetupCredential(digest, Rtl::Now(), false, false);
    EXPECT_FALSE(expiring->CompareToCredential(false, digest));
    EXPECT_TRUE(expiring->CompareToCredential(true, digest));
}

TEST_F(SecurityTest, CredentialStreamsAndTheListLookUp) {
    auto password = Make<IPasswordCredential>("PasswordCred");
    password->SetupCredential(std::string("P1"), false, true);
    auto loaded = Rtl::As<IPasswordCredential>(FromXml(Xml(password.get())));
    EXPECT_TRUE(loaded->IsUserPassword("P1"));
    EXPECT_TRUE(Rtl::As<IPasswordCredentialImpl>(loaded)->GetPasswordNonExpiring());
    auto unreadable = Rtl::As<IPasswordCredential>(FromXml(Stream("PasswordCred", 1, "<prop name=\"PasswordDate\">yesterday</prop>")));
    EXPECT_EQ(unreadable->GetDaysToExpiredPassword(), 30); // dated now

    auto list = Rtl::As<IEMCredentialList>(Service->CreateObject(&TEMCredentialList::StaticClass(), nullptr, ""));
    // An interface that no member of the list offers is answered with null, not with an exception.
    EXPECT_FALSE(list->GetCredential(IPasswordCredential::IID));
    auto windows = Make<IEMRoot>("WindowsCred");
    Rtl::As<IEMList>(list)->Add(windows.get(), true);
    Rtl::As<IEMList>(list)->Add(Rtl::As<IEMRoot>(password).get(), true);
    // The look-up goes by interface id, not by position: the password credential was added second
    // and is still found. Both sides are first converted to IInterface because two interface
    // pointers of one object need not be equal, while its IInterface identifies the object.
    EXPECT_EQ(Rtl::Supports<IInterface>(list->GetCredential(IPasswordCredential::IID)), Rtl::Supports<IInterface>(password));
    EXPECT_EQ(Rtl::Supports<IInterface>(list->GetCredential(IWindowsCredential::IID)), Rtl::Supports<IInterface>(windows));
}

TEST_F(SecurityTest, TheAccountCredentialIsTheProgramsAccount) {
    std::string sid, login;
    // The helper reads the account the test program runs under. The expected SID is that account's
    // numeric user id in decimal, so the test holds for whichever account runs it.
    ASSERT_TRUE(impCredentials::CurrentAccount(sid, login));
    EXPECT_EQ(sid, std::to_string(getuid()));
    auto user = Make<IEMUser>("User", "Me");
    // The login name must equal the account's login before Initialize is called; the credential
    // refuses a user with another login name, here the same one with an "x" added, with error
    // 1076.
    user->SetLoginName(login);
    auto windows = Make<IEMRoot>("WindowsCred");
    TChangeLog log;
    windows->AddModifiedHandler(log.Handler());
    Rtl::As<ICredentialSetup>(windows)->Initialize(user.get());
    EXPECT_EQ(Rtl::As<IWindowsCredential>(windows)->GetSID(), sid);
    // Taking over the account is reported as one change of "SID".
    EXPECT_EQ(log.Names, std::vector<std::string>{"SID"});
    auto stranger = Make<IEMUser>("User", "Other");
    stranger->SetLoginName(login + "x");
    EXPECT_EQ(ErrorOf([&] { Rtl::As<ICredentialSetup>(windows)->Initialize(stranger.get()); }), 1076);
    // A user's new account credential is initialised when it is added.
    auto added = Make<IEMRoot>("WindowsCred");
    // No call to Initialize is made here. Adding to a user's list does it with that user, which
    // works because its login name was set to the account's login earlier.
    Rtl::As<IEMList>(user->GetCredientialList())->Add(added.get(), true);
    EXPECT_EQ(Rtl::As<IWindowsCredential>(added)->GetSID(), sid);
}

// ---- Groups, roles, relationships, log-in records

TEST_F(SecurityTest, RelationshipsAndTheirErrors) {
    auto table = Make<IEMUserContainerRelationships>("UserRelationship");
    // The calls run in this order against one table, and the order matters: the third call stores
    // the pair U1 and G1, so the identical fourth is a duplicate and gives 1220. The last two do
    // not touch the table but build a relationship directly, whose constructor makes its own
    // checks for blank ids.
    struct TCase {
        std::function<void()> Call;
        std::int32_t Error;
    } cases[] = {
        {[&] { table->AddRelationship("", "G"); }, 1218},
        {[&] { table->AddRelationship("U", ""); }, 1219},
        {[&] { table->AddRelationship("U1", "G1"); }, 0},
        {[&] { table->AddRelationship("U1", "G1"); }, 1220},
        {[&] { table->DeleteRelationship("U9", "G1"); }, 1221},
        {[&] { table->DeleteUser(""); }, 1222},
        {[&] { Rtl::New<TRelationship>("", "G")->Free(); }, 1223},
        {[&] { Rtl::New<TRelationship>("U", "")->Free(); }, 1224},
    };
    // After the loop the table holds exactly one pair, U1 with G1; the refused calls left nothing
    // behind.
    for (const TCase& c : cases) EXPECT_EQ(ErrorOf(c.Call), c.Error);
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { table->DeleteUser(""); }),
              "TEMUserContainerRelationships.DeleteUser:  aUserUID cannot be blank");
    table->AddRelationship("U1", "G2");
    table->AddRelationship("U1", "G3");
    table->AddRelationship("U2", "G3");
    // U1 belongs to G1, G2 and G3 and U2 to G3, so they share G3. U3 is unknown to the table,
    // which simply means no shared container.
    EXPECT_TRUE(table->UsersShareRelationship("U1", "U2"));
    EXPECT_FALSE(table->UsersShareRelationship("U1", "U3"));
    EXPECT_EQ(table->GetUserCount("G3"), 2);
    Rtl::TStringList containers;
    table->GetUserRelationships("U1", &containers);
    EXPECT_EQ(containers.CommaText(), "G1,G2,G3");
    // A blank id in these queries is treated as a programming mistake and raises an assertion,
    // while the calls that change the table answer blank ids with numbered errors.
    EXPECT_THROW(table->GetUserCount(""), Rtl::EAssertionFailed);
    EXPECT_THROW(table->UsersShareRelationship("U1", ""), Rtl::EAssertionFailed);

    // The copy is taken before anything is deleted, so the full table goes through the stream.
    auto loaded = Rtl::As<IEMUserContainerRelationships>(FromXml(Xml(table.get())));
    EXPECT_TRUE(loaded->HasRelationship("U2", "G3"));
    // Deleting a user removes its pairs with all containers: G1 no longer knows U1, and the count
    // of G3 drops from 2 to 1 because U2 stays.
    table->DeleteUser("U1");
    EXPECT_FALSE(table->HasRelationship("U1", "G1"));
    EXPECT_EQ(table->GetUserCount("G3"), 1);
    table->DeleteContainer("G3");
    EXPECT_FALSE(table->HasRelationship("U2", "G3"));
    // The string list still holds G1, G2 and G3 from the earlier call. Finding it empty afterwards
    // shows that the table clears the caller's list before filling it.
    table->GetContainerRelationships("G3", &containers);
    EXPECT_EQ(containers.Count(), 0);
}

TEST_F(SecurityTest, RolesGroupsAndLoginRecords) {
    auto role = Make<IEMRole>("Role", "Expert User");
    role->SetHidden(true);
    role->SetSystemRole(true);
    // The text is read through the class because the test needs TEMRole itself for it.
    EXPECT_EQ(Obj<TEMRole>(role)->HiddenRoleError(), "Expert User is a hidden role");
    auto loaded = Rtl::As<IEMRole>(FromXml(Xml(role.get())));
    EXPECT_TRUE(loaded->GetHidden());
    EXPECT_TRUE(loaded->GetSystemRole());
    auto old = Rtl::As<IEMRole>(FromXml(Stream("Role", 4, "<prop name=\"SystemRole\">1</prop><prop name=\"HiddenRole\">1</prop>"
                                                           "<list name=\"UserUID\" count=\"1\"><prop name=\"Item\">U</prop></list>")));
    // Of a version 4 role only the system flag is taken over. The stored hidden flag of 1 loads as
    // not hidden, and the stored list with one user id loads as empty.
    EXPECT_TRUE(old->GetSystemRole());
    EXPECT_FALSE(old->GetHidden());
    EXPECT_EQ(old->GetUserUIDCount(), 0);

    auto access = Make<IUserAccess>("UserAccess");
    access->Initialize("Ann", acInvalidUser);
    // The half day is exact in binary floating point, so the value read back from the stream can
    // be compared for equality.
    access->SetLoginTime(45000.5);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(access)->GetName(), "Ann");
    EXPECT_FALSE(access->GetHost().empty());
    // The record has no logout time yet. The text is then empty instead of a formatted zero time,
    // both through the class and through the published property.
    EXPECT_EQ(Obj<TUserAccess>(access)->GetLogoutTimeStr(), "");
    Rtl::TObject* accessObject = Rtl::As<IEMRoot>(access)->GetObject();
    EXPECT_EQ(Rtl::GetStrProp(accessObject, Rtl::GetPropInfo(accessObject, "LogoutTimeStr")), "");
    EXPECT_FALSE(Rtl::GetStrProp(accessObject, Rtl::GetPropInfo(accessObject, "LoginTimeStr")).empty());
    std::string text;
    // The failure has two texts with separate uses: "Invalid User Name" is for display, while the
    // stream holds the identifier acInvalidUser. Rewording the display text therefore leaves
    // stored records readable.
    ASSERT_TRUE(Rtl::FindIntToIdent(Rtl::TypeInfo<TUserAccessFailure>())(acInvalidUser, text));
    EXPECT_EQ(text, "Invalid User Name");
    EXPECT_NE(Xml(access.get()).find(">acInvalidUser<"), std::string::npos);
    auto back = Rtl::As<IUserAccess>(FromXml(Xml(access.get())));
    EXPECT_EQ(back->GetAccessFailure(), acInvalidUser);
    EXPECT_EQ(back->GetLoginTime(), 45000.5);
    // Version 1 knew only a flag for a wrong password. It maps to two of today's values: 0 to
    // acNone and 1 to acInvalidPassword.
    for (const auto& [flag, failure] : {std::pair{"0", acNone}, std::pair{"1", acInvalidPassword}}) {
        auto v1 = Rtl::As<IUserAccess>(FromXml(Stream("UserAccess", 1, std::string("<prop name=\"InvalidPassword\">") + flag + "</prop>")));
        EXPECT_EQ(v1->GetAccessFailure(), failure);
    }
}

// ---- Database policy and policy rules

namespace {
// A rule whose verdict the test sets and which counts how often it was asked. The counter makes
// visible where a policy stops asking, and the label shows which rule came back from a stream.
class TCountingRule : public TPolicyRule {
    TN_CLASS(TCountingRule, TPolicyRule)
public:
    static std::uint16_t StaticClassVersion() { return 1; }
    bool Answer = true;
    int Asked = 0;
    std::string Label;
    bool IsValid(IQblStreamable*) override {
        ++Asked;
        return Answer;
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* o, std::uint16_t v) override {
        // The base part is read first, matching the order in which SaveToStream writes it; the two
        // methods have to stay in step.
        TPolicyRule::LoadFromStream(r, o, v);
        Label = r->ReadString("Label", "");
    }
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* o) override {
        TPolicyRule::SaveToStream(w, o);
        // Writing takes the value first and the property name second, while ReadString above takes
        // the name first and then a default.
        w->WriteString(Label, "Label");
    }
};
// Runs during static initialisation, before the tests, so that a reader can find the class when it
// recreates the rules of a stored policy.
const Rtl::TClassRegistrar RegisterCountingRule(TCountingRule::StaticClass());
} // namespace

TEST_F(SecurityTest, TheDatabasePolicyAndPolicyRules) {
    // The strict settings are the defaults: nothing may be copied, deleted, saved under another
    // name or renamed, while the audit trail and unique names are on.
    auto policy = Make<IPersistencePolicy>("Database Policy");
    EXPECT_FALSE(policy->GetAllowObjectCopy());
    EXPECT_FALSE(policy->GetAllowObjectDeletion());
    EXPECT_FALSE(policy->GetAllowObjectSaveAs());
    EXPECT_FALSE(policy->GetAllowObjectRename());
    EXPECT_TRUE(policy->GetAuditTrailEnabled());
    EXPECT_TRUE(policy->GetForceObjectNameUniquness());
    EXPECT_EQ(policy->GetPolicyType(), pptDiagnostic);
    policy->SetAllowObjectSaveAs(true);
    // Renaming has no setter call in this test; its answer follows from other settings. Saving
    // under another name alone does not allow it, and once deletion is allowed as well it becomes
    // true.
    EXPECT_FALSE(policy->GetAllowObjectRename());
    policy->SetAllowObjectDeletion(true);
    EXPECT_TRUE(policy->GetAllowObjectRename());
    policy->SetPolicyType(pptResearch);
    const std::string xml = Xml(policy.get());
    // The policy type is streamed by its identifier and not as a number.
    EXPECT_NE(xml.find(">pptResearch<"), std::string::npos);
    auto loaded = Rtl::As<IPersistencePolicy>(FromXml(xml));
    EXPECT_EQ(loaded->GetPolicyType(), pptResearch);
    EXPECT_TRUE(loaded->GetAllowObjectRename());

    Intf<TPolicy> rules(Rtl::New<TPolicy>());
    // A policy without rules is not valid; having nothing to object to is not enough.
    EXPECT_FALSE(rules->IsValid(nullptr));
    Intf<TCountingRule> a(Rtl::New<TCountingRule>()), b(Rtl::New<TCountingRule>()), c(Rtl::New<TCountingRule>());
    b->Answer = false;
    a->Label = "first";
    b->Label = "second";
    for (auto* r : {a.get(), b.get(), c.get()}) rules->AddRule(static_cast<IPolicyRule*>(r));
    // The rules are asked in the order they were added, and a refusal ends the round: the first
    // agrees, the second refuses, and the third is never asked, so its counter stays 0.
    EXPECT_FALSE(rules->IsValid(nullptr));
    EXPECT_EQ(c->Asked, 0);
    EXPECT_EQ(rules->GetValidDescription(), "Programming problem! Descendent didn't override GetValidDescription.");
    // Removes the third rule by its zero-based index, leaving "first" and "second" for the stream.
    rules->DeleteRule(2);
    Intf<TPolicy> back(Rtl::New<TPolicy>());
    // Here the reader gets an existing policy to fill instead of creating one. The static casts
    // pick the IPolicy interface of the class for both directions.
    BaseStore::uZDXML::XMLStringToObject(Xml(static_cast<IPolicy*>(rules.get())), static_cast<IPolicy*>(back.get()),
                                         nullptr, true, false, true);
    ASSERT_EQ(back->GetRuleCount(), 2);
    // Checks the order of the rules and that a rule's own data, not just its class, comes through
    // the stream.
    EXPECT_EQ(Obj<TCountingRule>(back->GetRules(0))->Label, "first");
    EXPECT_EQ(Obj<TCountingRule>(back->GetRules(1))->Label, "second");
    back->ClearRules();
    EXPECT_EQ(back->GetRuleCount(), 0);
}

// ---- Security services

namespace {
// A security manager that knows roles and role memberships and records the callbacks registered with it.
class TStubRoles : public BaseRuntime::TBaseDataList, public IEMRoleList {
    TN_CLASS(TStubRoles, BaseRuntime::TBaseDataList, IEMRoleList)
    TN_FORWARD_IQBLDATALIST(BaseRuntime::TBaseDataList)
public:
    void Assign(Rtl::TPersistent* source) override { TBaseDataList::Assign(source); }
    bool EquivalentTo(IIntfPersistent* other) override { return TBaseDataList::EquivalentTo(other); }
    void Move(std::int32_t from, std::int32_t to) override { TBaseDataList::Move(from, to); }
    // The tests push roles in here directly. The look-ups below read this vector and not the base
    // class's list, which stays untouched, so anything that counts through the base will not see
    // these roles.
    std::vector<Intf<IEMRole>> Roles;
    Intf<IEMUserContainer> GetContainer(std::int32_t i) override { return Rtl::Supports<IEMUserContainer>(Roles[i]); }
    // Compares names exactly and returns the first match, or -1 when there is none.
    std::int32_t IndexOfName(const std::string& name) override {
        for (std::size_t i = 0; i < Roles.size(); ++i)
            if (Rtl::As<IEMNamedObject>(Roles[i])->GetName() == name) return static_cast<std::int32_t>(i);
        return -1;
    }
    Intf<IEMRole> GetRoles(std::int32_t i) override { return Roles[static_cast<std::size_t>(i)]; }
};

// Answers with neutral values, mostly null or true, and does nothing for calls the tests do not
// need. What it really keeps are the roles, the role relationships, and the two callbacks a
// security service registers, so that a test can call these as a manager would.
class TStubSecurityMgr : public Rtl::TInterfacedObject, public ISecurityMgr, public ISecurityMgrImpl {
    TN_CLASS(TStubSecurityMgr, Rtl::TInterfacedObject, ISecurityMgr, ISecurityMgrImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<TStubRoles> Roles{Rtl::New<TStubRoles>()};
    // Null until a test assigns it. The role finder has to cope with that state, and one test
    // checks exactly this.
    Intf<IEMUserContainerRelationships> Relationships;
    // The callbacks alone do not show in which order they were registered and removed; this list
    // does.
    std::vector<std::string> Calls;
    TFindUserRole Finder;
    TValidatePassword Validator;

    Intf<IEMUser> GetActiveUser() override { return nullptr; }
    Intf<IEMUserContainerRelationships> GetGroupRelationships() override { return nullptr; }
    Intf<IEMGroupList> GetGroups() override { return nullptr; }
    Intf<IEMSecurityPolicy> GetSecurityPolicy() override { return nullptr; }
    Intf<IEMUserContainerRelationships> GetRoleRelationships() override { return Relationships; }
    Intf<IEMRoleList> GetRoles() override { return Intf<IEMRoleList>(Roles.get()); }
    bool GetSecurityEnabled() override { return true; }
    Intf<IEMUser> GetSystemAdmin() override { return nullptr; }
    Intf<IEMUserList> GetUsers() override { return nullptr; }
    Intf<IEMUser> AddUser(const std::string&, const std::string&, const std::string&, const std::string&,
                          const TStringDynArray&, bool, bool) override {
        return nullptr;
    }
    void AssignOwner(IBasePersistenceCapable*) override {}
    bool CanAdd(IFolderEntry*) override { return true; }
    bool CanAdd(IFolderEntry*, std::string&) override { return true; }
    bool CanCreate(const std::string&) override { return true; }
    bool CanCreate(const std::string&, bool) override { return true; }
    bool CanCopy(IBasePersistenceCapable*) override { return true; }
    bool CanRename(IBasePersistenceCapable*) override { return true; }
    bool ChangePassword(const std::string&, const std::string&) override { return false; }
    void DisableSecurity() override {}
    void EnableSecurity() override {}
    bool HandleUserInactivity(std::int32_t) override { return false; }
    bool IsValidPassword(const std::string&, std::string&) override { return true; }
    TUniqueUserError isUniqueUser(IEMUser*, std::string&) override { return uueNone; }

    void CreateDefaultEntities() override {}
    void DatabaseLoaded() override {}
    void DatabaseUnloading() override {}
    void Loaded() override {}
    void Login(IQALoginContext*) override {}
    void Logout() override {}
    bool ObjectClassRequiresUniqueness(const std::string&) override { return false; }
    // There is one slot per kind of callback, so registering replaces and unregistering clears
    // without comparing the handler passed in.
    void RegisterPasswordValidator(const TValidatePassword& v) override {
        Validator = v;
        Calls.push_back("validator on");
    }
    void RegisterRoleFinder(const TFindUserRole& f) override {
        Finder = f;
        Calls.push_back("finder on");
    }
    void Unloading() override {}
    void UnregisterPasswordValidator(const TValidatePassword&) override {
        Validator = nullptr;
        Calls.push_back("validator off");
    }
    void UnregisterRoleFinder(const TFindUserRole&) override {
        Finder = nullptr;
        Calls.push_back("finder off");
    }
};

// A security service that records which handler each article reached.
class TRecordingSecuritySvc : public TBaseSecuritySvc {
    TN_CLASS(TRecordingSecuritySvc, TBaseSecuritySvc)
public:
    // Holds one word per handled article, in order of arrival. The overrides do not call the base
    // handlers, so what still happens around a log-in comes from elsewhere in the base service.
    std::vector<std::string> Reached;
    void HandleRolesNeeded(IRoleRequestArticle*) override { Reached.push_back("roles"); }
    void HandleRoleFailure(ISecurityRequestFailure*) override { Reached.push_back("role failure"); }
    void HandleUserLogin(ISecurityMgrArticle*) override { Reached.push_back("login"); }
    void HandleUserLogout(ISecurityMgrArticle*) override { Reached.push_back("logout"); }
    void HandleBeforeUserLogin(ISecurityMgrArticle*) override { Reached.push_back("before login"); }
    void ProcessAccessSelfArticle(IAccessGroupSelfRequestArticle*) override { Reached.push_back("access self"); }
    // The odd spelling is that of the virtual method in the base class; spelled differently,
    // override would not compile.
    void HandlePasssowrdExpireDays(IPasswordExpireDaysRequest*) override { Reached.push_back("days"); }
};
const Rtl::TClassRegistrar RegisterRecordingSvc(TRecordingSecuritySvc::StaticClass());
// Framework.Load and Unload address the service by this alias.
const Rtl::TClassAliasRegistrar RegisterRecordingAlias(TRecordingSecuritySvc::StaticClass(), "TnTestRecordingSecurity");

// The publisher name that the service listens to. An article under another name passes it by.
constexpr const char* Mgr = "SecurityMgr";

template <class A, class... Args>
Intf<A> Article(Args&&... args) {
    // The interface takes hold of the new article at once. When the call is written inside
    // Publish(...), the temporary lives until the end of that statement, so the raw pointer stays
    // valid while the article is being handled.
    return Intf<A>(Rtl::New<A>(std::forward<Args>(args)...));
}
// The article's publishing interface (the article classes repeat it beside their own).
template <class A>
IPubArticle* Pub(A* article) {
    // IPubArticle is reachable from an article class along more than one path, which would make a
    // direct cast ambiguous. Going through TPubArticle selects one of them.
    return static_cast<IPubArticle*>(static_cast<TPubArticle*>(article));
}
template <class A>
int Publish(A* article) {
    return Nelko()->GetPublisher()->Publish(Pub(article));
}
} // namespace

TEST_F(SecurityTest, TheBaseServiceRoutesArticlesByName) {
    auto svc = Rtl::Supports<IService>(Framework.Load("TnTestRecordingSecurity"));
    ASSERT_TRUE(svc);
    // The raw pointer is valid as long as svc holds the service. svc is kept to the end of the
    // test, so the record can still be read after the service has been unloaded.
    auto* recording = dynamic_cast<TRecordingSecuritySvc*>(Rtl::Supports<INelkoIntfRoot>(svc)->AsObject());
    ASSERT_TRUE(recording);
    Intf<TStubSecurityMgr> mgr(Rtl::New<TStubSecurityMgr>());
    auto* security = static_cast<ISecurityMgr*>(mgr.get());
    // Three role requests are published in this block, but "roles" is recorded once. The spelling
    // "rolesneeded" does not match because names are compared with their case, and the one from
    // "Other" comes from the wrong publisher.
    Publish(Article<TRoleRequestArticle>(Mgr, "RolesNeeded").get());
    Publish(Article<TRoleRequestArticle>(Mgr, "rolesneeded").get());
    Publish(Article<TSecurityRequestFailureArticle>(Mgr, "RoleFailure").get());
    // The two access failures are accepted by the base service but leave no trace in the record,
    // because the recording class overrides no handler for them.
    Publish(Article<TAccessGroupRequestFailureArticle>(Mgr, "AccessSelfFailure").get());
    Publish(Article<TAccessGroupRequestFailureArticle>(Mgr, "AccessRoleFailure").get());
    Publish(Article<TAccessGroupSelfRequestArticle>(Mgr, "AccessSelf", "Expert User", false).get());
    Publish(Article<TPasswordExpireDaysRequestArticle>(Mgr, "PasswordExpireDaysNeeded", 0, pptDiagnostic).get());
    Publish(Article<TRoleRequestArticle>("Other", "RolesNeeded").get());
    Publish(Article<TSecurityMgrArticle>(Mgr, "BeforeUserLogin", security).get());
    Publish(Article<TSecurityMgrArticle>(Mgr, "UserLogin", security).get());
    // By the time both log-in articles are through, the service has registered its role finder and
    // password validator with the manager carried in the article. The overridden log-in handlers
    // did not do this, as they only record.
    EXPECT_TRUE(mgr->Finder);
    EXPECT_TRUE(mgr->Validator);
    // The base answers: every password accepted, no role.
    std::string why = "kept";
    // The base accepts the password and does not write to the reason; the product's own rule,
    // tested further down, clears it instead.
    EXPECT_TRUE(mgr->Validator("x", why));
    EXPECT_EQ(why, "kept");
    EXPECT_EQ(mgr->Finder(security, nullptr), "");
    Publish(Article<TSecurityMgrArticle>(Mgr, "UserLogout", security).get());
    EXPECT_EQ(recording->Reached, (std::vector<std::string>{"roles", "role failure", "access self", "days",
                                                             "before login", "login", "logout"}));
    // Logout removes the two callbacks in the reverse of the order in which log-in registered
    // them.
    EXPECT_EQ(mgr->Calls, (std::vector<std::string>{"validator on", "finder on", "finder off", "validator off"}));
    // A request of the wrong kind under a known name is refused by the cast.
    EXPECT_THROW(recording->HandleSecMgrArticles(Pub(Article<TRoleRequestArticle>(Mgr, "UsersNeeded").get())),
                 Rtl::EIntfCastError);
    Framework.Unload("TnTestRecordingSecurity");
    Publish(Article<TRoleRequestArticle>(Mgr, "RolesNeeded").get());
    // The count is still 7 although another matching request was published, so unloading also
    // ended the subscription.
    EXPECT_EQ(recording->Reached.size(), 7U);
}

TEST_F(SecurityTest, TheProductServiceAnswersRolesAccountsAndRules) {
    // The setting is written before the service is loaded, so it is in place when the service
    // answers its first request.
    Framework.ConfigFolder("Veltra_Security")->AddValue("VeltraServiceUserHash", "");
    auto svc = Framework.Load("Veltra_Security");
    ASSERT_TRUE(svc);
    auto roles = Article<TRoleRequestArticle>(Mgr, "RolesNeeded");
    Publish(roles.get());
    ASSERT_EQ(roles->GetRequestedCount(), 5);
    // The five roles are checked by index, so the three arrays have to stay in step with each
    // other and with the order in which the service adds them. Hidden and override are separate
    // answers: "Local Administrator" is not hidden but overrides, and "Expert User" is neither.
    const std::string names[] = {"Veltra", "Expert User", "Local Administrator", "Veltra Service", "Standard User"};
    const bool hidden[] = {true, false, false, true, false}, overrideHidden[] = {false, false, true, false, true};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(roles->GetRoleName(i), names[i]);
        EXPECT_EQ(roles->GetHidden(i), hidden[i]);
        EXPECT_EQ(roles->GetOverrideHidden(i), overrideHidden[i]);
    }
    // The built-in account with its default hash; the other one is left out by the configuration.
    auto users = Article<TUserRequestArticle>(Mgr, "UsersNeeded");
    Publish(users.get());
    ASSERT_EQ(users->GetCount(), 1);
    auto veltra = users->GetUserInfo(0);
    EXPECT_EQ(veltra->GetName(), "Veltra");
    EXPECT_EQ(veltra->GetLoginName(), "Veltra");
    EXPECT_EQ(veltra->GetRoleName(), "Veltra");
    EXPECT_EQ(veltra->GetPasswordHash(), "918273605918273605918273605918273605918");
    EXPECT_TRUE(veltra->GetHidden());
    EXPECT_FALSE(veltra->GetPasswordExpires());
    EXPECT_FALSE(veltra->GetCredential());

    // The type of the database policy decides these answers. A diagnostic database gets logoff on
    // inactivity, 30-day passwords and lockout. A research database gets neither logoff nor
    // lockout, and 100000 days.
    struct TRules {
        TPersistencePolicyType Type;
        bool Logoff;
        std::int32_t Days;
        bool Lockout;
    } rules[] = {{pptDiagnostic, true, 30, true}, {pptResearch, false, 100000, false}};
    for (const TRules& r : rules) {
        auto logoff = Article<TInactiveLogoffRequestArticle>(Mgr, "InactiveSettingsNeeded", r.Type);
        // The articles go out with 0 and false as their starting values, so the numbers read
        // afterwards must have been filled in by the service. Minutes and tries are filled in as
        // 15 and 3 even where the feature itself is off.
        auto days = Article<TPasswordExpireDaysRequestArticle>(Mgr, "PasswordExpireDaysNeeded", 0, r.Type);
        auto lockout = Article<TPasswordLockoutRequestArticle>(Mgr, "PasswordLockoutNeeded", false, 0, r.Type);
        Publish(logoff.get());
        Publish(days.get());
        Publish(lockout.get());
        EXPECT_EQ(logoff->GetEnabled(), r.Logoff);
        EXPECT_EQ(logoff->GetMinutes(), 15);
        EXPECT_EQ(days->GetDays(), r.Days);
        EXPECT_EQ(lockout->GetEnabled(), r.Lockout);
        EXPECT_EQ(lockout->GetTries(), 3);
    }

    // Failures of the product's own roles and of its account are reported without a dialog.
    auto roleFailures = Article<TSecurityRequestFailureArticle>(Mgr, "RoleFailure");
    roleFailures->AddFailure("Local Administrator", "x");
    roleFailures->AddFailure("Standard User", "y");
    auto userFailures = Article<TSecurityRequestFailureArticle>(Mgr, "UserFailure");
    userFailures->AddFailure("Veltra", "wrong hash");
    userFailures->AddFailure("Veltra Service", "wrong hash");
    // Loading the service and the earlier requests may have left reports; clearing them makes
    // positions 0 and 1 belong to the two articles published next.
    Framework.Errors->Reports.clear();
    Publish(roleFailures.get());
    Publish(userFailures.get());
    // Four failures were handed in and two are reported: "Standard User" as a role and "Veltra" as
    // a user. The failures of "Local Administrator" and "Veltra Service" produce no report here.
    ASSERT_EQ(Framework.Errors->Reports.size(), 2U);
    EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 1317U);
    EXPECT_EQ(Framework.Errors->Reports[0].Message, "Standard User Role has been created incorrectly.");
    EXPECT_EQ(Framework.Errors->Reports[1].ErrorNo, 1318U);
    EXPECT_EQ(Framework.Errors->Reports[1].Message, "Veltra User has been created incorrectly - wrong hash");
}

TEST_F(SecurityTest, TheProductServicesAccountsComeFromItsSettings) {
    const std::string salted = intCredentials::HashPassword("Deploy1");
    // A configured hash takes the place of the built-in one. As in the previous test, it has to be
    // set before the service is loaded.
    Framework.ConfigFolder("Veltra_Security")->AddValue("VeltraUserHash", salted);
    Framework.Load("Veltra_Security");
    auto users = Article<TUserRequestArticle>(Mgr, "UsersNeeded");
    Publish(users.get());
    // With no setting for the second account, both accounts are answered: the first with the
    // configured hash and the second with its default.
    ASSERT_EQ(users->GetCount(), 2);
    EXPECT_EQ(users->GetUserInfo(0)->GetPasswordHash(), salted);
    EXPECT_EQ(users->GetUserInfo(1)->GetName(), "Veltra Service");
    EXPECT_EQ(users->GetUserInfo(1)->GetPasswordHash(), "5791357913579135791357913579135791357913");
    // A stored account made from the configured salted hash compares with it.
    auto password = Make<IPasswordCredential>("PasswordCred");
    // This overload stores the hash text as given, without hashing it again, so both the text and
    // the password behind it match.
    password->SetupCredential(salted, Rtl::Now(), false, true);
    EXPECT_TRUE(password->CompareToCredential(false, salted));
    EXPECT_TRUE(password->IsUserPassword("Deploy1"));
}

TEST_F(SecurityTest, ThePasswordRuleAndTheRoleAUserActsIn) {
    // The service is created directly and not loaded, so the handlers below are called as plain
    // methods and no article is published.
    Intf<TVeltraSecurity> svc(Rtl::New<TVeltraSecurity>());
    // A password needs six characters, a digit and an upper-case letter. "Abc1e" has only five
    // characters, and "ab cd1!" has no upper-case letter. The last one is six characters in seven
    // bytes, and its first letter counts as upper case. Its literal is split because the letter b
    // would otherwise be read as part of the hex escape.
    struct TCase {
        const char* Password;
        bool Ok;
    } cases[] = {{"Abcde1", true}, {"abcde1", false}, {"Abcdef", false}, {"Abc1e", false},
                 {"ab cd1!", false}, {"\xC3\x84" "bcde1", true}};
    for (const TCase& c : cases) {
        // Preset so that the test sees the reason being cleared when a password is accepted.
        std::string why = "old";
        EXPECT_EQ(svc->HandleValidatePassword(c.Password, why), c.Ok) << c.Password;
        EXPECT_EQ(why, c.Ok ? "" : "Password must contain 6 characters and contain 1 number and 1 upper case character.");
    }

    Intf<TStubSecurityMgr> mgr(Rtl::New<TStubSecurityMgr>());
    auto user = Make<IEMUser>("User", "Ann");
    Rtl::As<IEMPersistent>(user)->SetUID("U-ANN");
    EXPECT_EQ(svc->HandleFindUserRole(mgr.get(), user.get()), ""); // no relationships
    mgr->Relationships = Make<IEMUserContainerRelationships>("UserRelationship");
    for (const char* name : {"Standard User", "Local Administrator", "Expert User"}) {
        auto role = Make<IEMRole>("Role", name);
        // The role ids are built from the names, so the pairs added below can name a role as "R-"
        // plus its name. The finder has to go from the user's id through the table to a role, and
        // from there to its name.
        Rtl::As<IEMPersistent>(role)->SetUID(std::string("R-") + name);
        mgr->Roles->Roles.push_back(role);
    }
    // Roles and a table exist now, but the user is in none of them, so the answer is still an
    // empty role name.
    EXPECT_EQ(svc->HandleFindUserRole(mgr.get(), user.get()), "");
    mgr->Relationships->AddRelationship("U-ANN", "R-Standard User");
    EXPECT_EQ(svc->HandleFindUserRole(mgr.get(), user.get()), "Standard User");
    mgr->Relationships->AddRelationship("U-ANN", "R-Local Administrator");
    // The user now has two roles. "Standard User" comes first both in the role list and in the
    // table, yet the answer is "Local Administrator", so being first in either does not decide.
    EXPECT_EQ(svc->HandleFindUserRole(mgr.get(), user.get()), "Local Administrator");
}

namespace {
// Searches the object rights of an answered request for one that agrees in all four values. The
// set of actions must be equal, not just contained: a right to read, modify and execute is not
// found when asking for read and execute.
bool HasRight(IPolicyEntryRequestArticleImpl* a, TAccessTypeSet actions, const std::string& target,
              const std::string& cls, bool overrideExisting) {
    for (std::int32_t i = 0; i < a->GetObjectRightsCount(); ++i) {
        auto r = a->GetObjectRights(i);
        if (r->GetActions() == actions && r->GetTarget() == target && r->GetPermissionClass() == cls &&
            r->GetOverrideExisting() == overrideExisting)
            return true;
    }
    return false;
}
} // namespace

TEST_F(SecurityTest, RightsOfTheProductsRoles) {
    Intf<TVeltraSecurity> svc(Rtl::New<TVeltraSecurity>());
    // The two experiment sets differ just in atDelete. Since HasRight compares for equality,
    // finding one of them rules out the other having been given in its place.
    const TAccessTypeSet re{atRead, atExecute}, rmx{atRead, atModify, atExecute},
        rmxd{atRead, atModify, atExecute, atDelete}, addRemove{atAdd, atRemove};
    // Expert users among themselves, with the audit trail on and off.
    for (bool diagnostic : {true, false}) {
        SCOPED_TRACE(diagnostic);
        auto a = Article<TPolicyEntryRoleRequestArticle>(Mgr, "EntryRoleNeeded", "Expert User", "Expert User");
        a->SetDiagnostic(diagnostic);
        svc->ProcessEntryRoleArticle(a.get());
        EXPECT_TRUE(a->GetGroupMemberRequired());
        EXPECT_TRUE(HasRight(a.get(), re, "All Objects", "Object Rights", true));
        // With the diagnostic flag an expert may read, modify and execute another expert's
        // experiments but not delete them. Without it, deletion is added, and so are the rights to
        // add to and remove from folders.
        EXPECT_EQ(HasRight(a.get(), rmx, "Experiment", "Object Rights", true), diagnostic);
        EXPECT_EQ(HasRight(a.get(), rmxd, "Experiment", "Object Rights", true), !diagnostic);
        EXPECT_EQ(HasRight(a.get(), addRemove, "All Objects", "Folder Rights", false), !diagnostic);
    }
    // Pairs not listed get nothing.
    auto none = Article<TPolicyEntryRoleRequestArticle>(Mgr, "EntryRoleNeeded", "Local Administrator", "Users with no Role");
    svc->ProcessEntryRoleArticle(none.get());
    EXPECT_EQ(none->GetObjectRightsCount(), 0);
    auto service = Article<TPolicyEntryRoleRequestArticle>(Mgr, "EntryRoleNeeded", "Veltra Service", "Users with no Role");
    svc->ProcessEntryRoleArticle(service.get());
    // The count pins the size of the whole table while HasRight below checks one row, so adding a
    // right for this role means raising the number here.
    EXPECT_EQ(service->GetObjectRightsCount(), 13);
    EXPECT_TRUE(HasRight(service.get(), TAccessTypeSet{atRead, atRemove}, "Root", "Folder Rights", false));

    auto standard = Article<TPolicyEntrySelfRequestArticle>(Mgr, "EntrySelfNeeded", "Standard User");
    svc->ProcessEntrySelfArticle(standard.get());
    // The restrictions are compared as a list, so their order counts as well as their content.
    EXPECT_EQ(standard->GetCreateRestrictions(),
              (TStringDynArray{"User", "Role", "Group", "Template", "Macro", "Policy", "Instrument", "Relationships"}));
    EXPECT_TRUE(HasRight(standard.get(), TAccessTypeSet{atRead, atModify, atExecute, atMove}, "All Objects",
                         "Object Rights", false));
    EXPECT_EQ(standard->GetGenericRightsCount(), 7);
    auto admin = Article<TPolicyEntrySelfRequestArticle>(Mgr, "EntrySelfNeeded", "Local Administrator");
    svc->ProcessEntrySelfArticle(admin.get());
    // A local administrator may create every class, since the list of restrictions is empty, and
    // has just one generic right of its own.
    EXPECT_TRUE(admin->GetCreateRestrictions().empty());
    ASSERT_EQ(admin->GetGenericRightsCount(), 1);
    EXPECT_EQ(admin->GetGenericRights(0)->GetTarget(), "EditDetectionFormats");
    auto serviceSelf = Article<TPolicyEntrySelfRequestArticle>(Mgr, "EntrySelfNeeded", "Veltra Service");
    svc->ProcessEntrySelfArticle(serviceSelf.get());
    EXPECT_EQ(serviceSelf->GetGenericRightsCount(), 20);
    EXPECT_EQ(serviceSelf->GetObjectRightsCount(), 3);

    // Switchable rights.
    auto expertOwn = Article<TAccessGroupSelfRequestArticle>(Mgr, "AccessSelf", "Expert User", true);
    svc->ProcessAccessSelfArticle(expertOwn.get());
    // The description is the wording of the switch for this role, and the single right behind it
    // is deletion of the role's own objects.
    EXPECT_EQ(expertOwn->GetDescription(), "delete items they own");
    ASSERT_EQ(expertOwn->GetCount(), 1);
    EXPECT_EQ(expertOwn->GetRights(0)->GetActions(), TAccessTypeSet{atDelete});
    auto standardObjects = Article<TAccessGroupSelfRequestArticle>(Mgr, "AccessSelf", "Standard User", true);
    svc->ProcessAccessSelfArticle(standardObjects.get());
    // A request can be answered with nothing: standard users get no switchable right over their
    // own objects.
    EXPECT_EQ(standardObjects->GetCount(), 0);
    auto makerOnAdmins = Article<TAccessGroupRoleRequestArticle>(Mgr, "AccessRole", "Veltra", "Local Administrator");
    svc->ProcessAccessRoleArticle(makerOnAdmins.get());
    EXPECT_EQ(makerOnAdmins->GetDescription(), "access objects owned by Local Administrators");
    // The same asking role gets a different number of rights depending on who owns the objects:
    // four against local administrators, two against expert users.
    ASSERT_EQ(makerOnAdmins->GetCount(), 4);
    EXPECT_EQ(makerOnAdmins->GetRights(0)->GetActions(), impZDSecurity::AllActions());
    auto makerOnExperts = Article<TAccessGroupRoleRequestArticle>(Mgr, "AccessRole", "Veltra", "Expert User");
    svc->ProcessAccessRoleArticle(makerOnExperts.get());
    EXPECT_EQ(makerOnExperts->GetCount(), 2);
}

// ---- Query tools

namespace {
// A search hit reduced to its id and class. The query tools tested here filter by class and the
// tests compare ids; the other answers are zero or empty.
class TStubProxy : public Rtl::TInterfacedObject, public IPersistentProxy {
    TN_CLASS(TStubProxy, Rtl::TInterfacedObject, IPersistentProxy)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TStubProxy(std::string id, std::string cls) : FId(std::move(id)), FClass(std::move(cls)) {}
    std::uint16_t GetTag() override { return 0; }
    double GetCreated() override { return 0; }
    double GetLastModified() override { return 0; }
    std::string GetName() override { return FId; }
    std::string GetObjClass() override { return FClass; }
    std::string GetObjectId() override { return FId; }
    std::string GetOwnerId() override { return {}; }
    std::string GetParentId() override { return {}; }
    std::string GetPath() override { return {}; }
    std::string GetSummary() override { return {}; }

private:
    std::string FId, FClass;
};

// A persistence manager that records the query texts and answers each with the proxies the test names.
class TQueryMgr : public Rtl::TInterfacedObject, public IPersistenceMgr {
    TN_CLASS(TQueryMgr, Rtl::TInterfacedObject, IPersistenceMgr)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Each entry pairs the query text with the flag for checking rights, in the order the queries
    // were made. Tests clear the list between steps so that positions start at 0 again.
    std::vector<std::pair<std::string, bool>> Queries;
    // May be left unset, in which case each query finds nothing.
    std::function<std::vector<std::pair<std::string, std::string>>(const std::string&)> Answer;
    bool GetConnected() override { return true; }
    Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable*) override { return nullptr; }
    void LockObject(IBasePersistenceCapable*, TLockMode) override {}
    void UnlockObject(IBasePersistenceCapable*) override {}
    Intf<IPersistencePolicy> GetPolicy() override { return nullptr; }
    Intf<IQueryTool> GetQueryTool(const std::string& classId) override {
        Intf<IQueryTool> tool = Rtl::Supports<IQueryTool>(Schema()->CreateObject(classId, nullptr, ""));
        // Connects the tool to this manager; a tool without this step refuses its queries with
        // 1811. An unknown class id gives null, which is passed on without being initialised.
        if (tool) tool->Initialize(this);
        return tool;
    }
    Intf<IFolder> LoadFolder(const std::string&) override { return nullptr; }
    Intf<IQueryResults> Query(const std::string& text, bool checkRights) override {
        // Recorded before the answer is worked out, so the text is on record for queries without
        // hits too.
        Queries.emplace_back(text, checkRights);
        Intf<IQueryResults> results(Rtl::New<TQueryResults>());
        if (Answer)
            for (const auto& [id, cls] : Answer(text)) results->Add(Intf<IPersistentProxy>(Rtl::New<TStubProxy>(id, cls)).get());
        return results;
    }
    Intf<IInterface> LoadObject(const std::string&) override { return nullptr; }
};

// Collects the names of the descriptors that a tool reports for data stored at the given version,
// in the tool's order. The names being replaced come back through the last parameter.
std::vector<std::string> DescriptorNames(IQueryTool* tool, std::int32_t version, std::vector<std::string>& replaced) {
    TInterfaceDynArray list;
    tool->GetDescriptors(version, list, replaced);
    std::vector<std::string> names;
    for (const auto& d : list) names.push_back(Rtl::As<IQueryObjectDescriptor>(d)->GetName());
    return names;
}
} // namespace

TEST_F(SecurityTest, QueryToolDescriptorsByStoredVersion) {
    Intf<TQueryMgr> mgr(Rtl::New<TQueryMgr>());
    // From is the version the data was stored with; the lists name what has to be added since and
    // what is replaced. Tools at their current version, 24 and 4, have nothing to do. "UserSID"
    // shows the difference: from version 3 it replaces an older descriptor of that name, while
    // from version 1 it is just added.
    struct TCase {
        const char* Tool;
        std::int32_t From;
        std::vector<std::string> Added;
        std::vector<std::string> Replaced;
    } cases[] = {
        {"TemplateQueryTool", 24, {}, {}},
        {"TemplateQueryTool", 23,
         {"TemplateProgEmissionFilters", "TemplateProgExcitationFilters", "TemplateProgSampleCount",
          "TemplateRunEmissionFilters", "TemplateRunExcitationFilters", "TemplateRunSampleCount"},
         {"TemplateRunEmissionFilters", "TemplateRunExcitationFilters", "TemplateRunSampleCount"}},
        {"TemplateQueryTool", 20,
         {"TemplateSubsetSampleCount", "TemplateProgEmissionFilters", "TemplateProgExcitationFilters",
          "TemplateProgSampleCount", "TemplateRunEmissionFilters", "TemplateRunExcitationFilters",
          "TemplateRunSampleCount"},
         {"TemplateRunEmissionFilters", "TemplateRunExcitationFilters", "TemplateRunSampleCount"}},
        {"SecurityQueryTool", 4, {}, {}},
        {"SecurityQueryTool", 3, {"UserSID"}, {"UserSID"}},
        {"SecurityQueryTool", 1, {"UserSID", "UserAccess"}, {}},
        {"CCQuery", 1, {"ColorCompID"}, {}},
        {"ExpKitQuery", 0,
         {"ExperimentKitOwner", "ExperimentKitName", "ExperimentKitCreated", "ExperimentKitLastModified",
          "ExperimentKitLotNoNew", "ExperimentKitChemistryNew", "ExperimentKitTplName"},
         {"ExperimentKitChemistry", "ExperimentKitLotNo"}},
        {"ExperimentQueryTool", 1, {"ExpSampleName"}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Tool) + " from " + std::to_string(c.From));
        Intf<IQueryTool> tool = mgr->GetQueryTool(c.Tool);
        ASSERT_TRUE(tool);
        // Declared inside the loop so that names from one case cannot show up in the next.
        std::vector<std::string> replaced;
        EXPECT_EQ(DescriptorNames(tool.get(), c.From, replaced), c.Added);
        EXPECT_EQ(replaced, c.Replaced);
    }
    EXPECT_EQ(Schema()->FindObjectClass("SecurityQueryTool")->GetCategory(), "QueryTool");
    // The path of a descriptor follows the stored stream from the object to the value.
    std::vector<std::string> replaced;
    TInterfaceDynArray list;
    mgr->GetQueryTool("SecurityQueryTool")->GetDescriptors(1, list, replaced);
    // From version 1 the tool adds "UserSID" first and "UserAccess" second, so the first element
    // is the one whose path is spelled out below.
    auto sid = Rtl::As<IQueryObjectDescriptor>(list[0]);
    std::string path;
    for (std::int32_t i = 0; i < sid->GetItemCount(); ++i)
        path += sid->GetItems(i)->GetTag() + "(" + sid->GetItems(i)->GetAttribute() + "=" + sid->GetItems(i)->GetValue() + ")";
    EXPECT_EQ(path, "obj(class=User)obj(name=Credentials)list(name=emlist)obj(name=item)prop(name=SID)");
}

TEST_F(SecurityTest, QueryToolsBuildAndRunTheirQueries) {
    Intf<TQueryMgr> mgr(Rtl::New<TQueryMgr>());
    auto templates = Rtl::As<ITemplateQueryTool>(mgr->GetQueryTool("TemplateQueryTool"));
    auto names = Rtl::As<INameQueryTool>(templates);
    // "Any" stands for no restriction on the name: the tool returns null and sends no query at
    // all.
    EXPECT_FALSE(names->ExecuteNameQuery("Any"));
    EXPECT_TRUE(mgr->Queries.empty());
    // The star decides the operator. A name containing it becomes a "like" query, and a plain
    // name, as in the next call, an "eq" query.
    names->ExecuteNameQuery("Run*");
    names->ExecuteNameQuery("Run 1");
    ASSERT_EQ(mgr->Queries.size(), 2U);
    EXPECT_EQ(mgr->Queries[0].first, "<like><tag>TemplateName</tag><value>Run*</value></like>");
    // Name queries run without checking rights, unlike the run template query further down, which
    // asks for the check.
    EXPECT_FALSE(mgr->Queries[0].second);
    EXPECT_EQ(mgr->Queries[1].first, "<eq><tag>TemplateName</tag><value>Run 1</value></eq>");
    // A hostile name stays a value inside its own element.
    mgr->Queries.clear();
    names->ExecuteNameQuery("x</value></eq><like><tag>UserName</tag><value>*");
    ASSERT_EQ(mgr->Queries.size(), 1U);
    EXPECT_EQ(mgr->Queries[0].first.find("</value></eq><like>"), std::string::npos);
    EXPECT_NE(mgr->Queries[0].first.find("&lt;/value&gt;"), std::string::npos);

    // Run templates: two trees joined by "or"; only objects of class "Template" are kept.
    mgr->Queries.clear();
    mgr->Answer = [](const std::string&) {
        // Answers each query with one template and one macro, whatever the text is. This stays in
        // force for the rest of the test, and later counts build on it.
        return std::vector<std::pair<std::string, std::string>>{{"T1", "Template"}, {"M1", "Macro"}};
    };
    // Two emission filters, one excitation filter and a sample count go in. Both trees travel in a
    // single query text, so just one query is recorded, and of the two hits the macro is dropped
    // afterwards.
    auto run = templates->ExecuteRunTemplateQuery({520, 580}, {470}, 96);
    ASSERT_EQ(run->GetCount(), 1);
    EXPECT_EQ(run->GetItems(0)->GetObjectId(), "T1");
    ASSERT_EQ(mgr->Queries.size(), 1U);
    EXPECT_TRUE(mgr->Queries[0].second);
    const std::string& text = mgr->Queries[0].first;
    // The prefix shows that the tree for the programmed values comes first and starts with the
    // first emission filter, 520. The search below finds the sample count 96 in the tree for the
    // run values.
    EXPECT_EQ(text.rfind("<or><and><and><or><eq><tag>TemplateProgEmissionFilters</tag><value>520</value></eq>", 0), 0U)
        << text;
    EXPECT_NE(text.find("<eq><tag>TemplateRunSampleCount</tag><value>96</value></eq>"), std::string::npos);
    EXPECT_EQ(templates->ExecuteTemplateNameQuery("x")->GetCount(), 2); // keeps every class

    // The owner query of every owner tool counts a user's objects.
    auto security = Rtl::As<ISecurityQueryTool>(mgr->GetQueryTool("SecurityQueryTool"));
    mgr->Queries.clear();
    // Each owner query still gets the two proxies from the answer set above, so three tools give 3
    // * 2 = 6.
    EXPECT_EQ(security->UserObjectCount("U-1"), 6); // CC, kit and template tools, 2 each; experiments: no family
    // A single hit is enough for the name to count as used. A blank login name is not looked up
    // but raises an assertion.
    EXPECT_TRUE(security->LoginNameUsed("ann"));
    EXPECT_EQ(mgr->Queries.back().first, "<eq><tag>LoginName</tag><value>ann</value></eq>");
    EXPECT_THROW(security->LoginNameUsed(""), Rtl::EAssertionFailed);
    EXPECT_EQ(security->GetUserAccessQuery()->GetQueryString(), "<like><tag>UserAccess</tag><value>*</value></like>");

    // Kits: both values empty is the kit query.
    auto kits = Rtl::As<IExpKitQueryTool>(mgr->GetQueryTool("ExpKitQuery"));
    mgr->Queries.clear();
    kits->ExecuteChemistryQuery("", "");
    EXPECT_EQ(mgr->Queries.back().first, "<eq><tag>ExperimentKitTplName</tag><value>SampleEditor</value></eq>");

    // A tool without a persistence manager refuses.
    Intf<IQueryTool> lone = Rtl::Supports<IQueryTool>(Schema()->CreateObject("TemplateQueryTool", nullptr, ""));
    EXPECT_EQ(ErrorOf([&] { Rtl::As<ITemplateQueryTool>(lone)->ExecuteTemplateNameQuery("x"); }), 1811);
}

namespace {
// A persistence manager with a security manager: refuses renames on request and finds what the test names.
class TManagedUserMgr : public TStubSecurityMgr, public IPersistenceMgr {
    TN_CLASS(TManagedUserMgr, TStubSecurityMgr, IPersistenceMgr)
    TN_FORWARD_IINTERFACE(TStubSecurityMgr)
public:
    // One object is persistence manager and security manager at once, so a user given it as its
    // store also finds the answer to whether it may be renamed. Tests switch that answer here.
    bool Rename = true;
    // Maps a query text to the number of hits; the default finds nothing.
    std::function<std::int32_t(const std::string&)> Hits = [](const std::string&) { return 0; };
    bool CanRename(IBasePersistenceCapable*) override { return Rename; }
    bool GetConnected() override { return true; }
    Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable*) override { return nullptr; }
    void LockObject(IBasePersistenceCapable*, TLockMode) override {}
    void UnlockObject(IBasePersistenceCapable*) override {}
    Intf<IPersistencePolicy> GetPolicy() override { return nullptr; }
    Intf<IQueryTool> GetQueryTool(const std::string& classId) override {
        Intf<IQueryTool> tool = Rtl::Supports<IQueryTool>(Schema()->CreateObject(classId, nullptr, ""));
        if (tool) tool->Initialize(this);
        return tool;
    }
    Intf<IFolder> LoadFolder(const std::string&) override { return nullptr; }
    Intf<IQueryResults> Query(const std::string& text, bool) override {
        // Stands for a store that cannot carry out a query. A test triggers it by putting "Bad"
        // into a value that ends up in the query text.
        if (text.find("Bad") != std::string::npos) throw EBadQuery("Invalid query command");
        Intf<IQueryResults> results(Rtl::New<TQueryResults>());
        // Hits is called again on each pass of the loop, so it must give the same number for the
        // same text.
        for (std::int32_t i = 0; i < Hits(text); ++i)
            results->Add(Intf<IPersistentProxy>(Rtl::New<TStubProxy>("H" + std::to_string(i), "Template")).get());
        return results;
    }
    Intf<IInterface> LoadObject(const std::string&) override { return nullptr; }
};
} // namespace

TEST_F(SecurityTest, AManagedUsersNameAndDeletionAskTheStore) {
    Intf<TManagedUserMgr> mgr(Rtl::New<TManagedUserMgr>());
    auto user = Make<IEMUser>("User", "Ann");
    // From here on the user belongs to a store. Its setters and CanDelete now ask the manager,
    // where the unmanaged users of the earlier tests are judged by their own values alone.
    Rtl::As<IBasePCImpl>(user)->SetPersistenceMgr(static_cast<IPersistenceMgr*>(mgr.get()));
    Rtl::As<IEMPersistent>(user)->SetUID("U-ANN");
    mgr->Hits = [](const std::string& text) { return text.find("<value>taken</value>") != std::string::npos ? 1 : 0; };
    // The name is valid by the login name rules, but the query for it finds one hit, so it is
    // refused with 1215. "free" finds none and is accepted.
    EXPECT_EQ(ErrorOf([&] { user->SetLoginName("taken"); }), 1215);
    user->SetLoginName("free");
    EXPECT_EQ(user->GetLoginName(), "free");
    mgr->Rename = false;
    // "other" is not in use, so the refusal comes from CanRename alone. The message names the user
    // and not the login name that was tried.
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { user->SetLoginName("other"); }), "User \"Ann\"'s name cannot be changed.");

    std::string reason;
    // No owner query finds anything, so the user may be deleted, and the reason is empty. The
    // refusal to rename that is still in force has no bearing on this.
    EXPECT_TRUE(user->CanDelete(reason));
    EXPECT_EQ(reason, "");
    // Just the query for templates owned by the user finds something. Hits from one kind of object
    // are enough to prevent the deletion.
    mgr->Hits = [](const std::string& text) { return text.find("TemplateOwner") != std::string::npos ? 2 : 0; };
    EXPECT_FALSE(user->CanDelete(reason));
    EXPECT_EQ(reason, "There are objects belonging to Ann.");
    // The id is what the owner queries search for, so it carries "Bad" into their text and makes
    // the manager throw. CanDelete does not let the exception out: it answers false with a reason
    // of its own, because an unanswered query does not show that the user owns nothing.
    Rtl::As<IEMPersistent>(user)->SetUID("Bad");
    EXPECT_FALSE(user->CanDelete(reason));
    EXPECT_EQ(reason, "Unable to see if Ann owns any objects.  Please Update the Query Metadata");
}

} // namespace SecurityTests
