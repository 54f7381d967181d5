#include "model/impVeltraSecurity.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/impZDSecurity.h"
#include "persistence/intZDUser.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/Classes.h"
#include "platform/sys/TextCase.h"

#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel {

namespace {

constexpr const char* Veltra = "Veltra";
constexpr const char* Expert = "Expert User";
constexpr const char* LocalAdmin = "Local Administrator";
constexpr const char* Service = "Veltra Service";
constexpr const char* Standard = "Standard User";
constexpr const char* NoRole = "Users with no Role";
constexpr const char* AO = "All Objects";
constexpr const char* OR = "Object Rights";
constexpr const char* FR = "Folder Rights";
constexpr const char* GR = "GuiRights";
constexpr const char* ADM = "Administration";

constexpr const char* DefaultVeltraHash = "918273605918273605918273605918273605918";
constexpr const char* DefaultServiceHash = "5791357913579135791357913579135791357913";

using S = TAccessTypeSet;
const S C{atCreate}, R{atRead}, M{atModify}, X{atExecute}, D{atDelete}, A{atAdd}, Rm{atRemove};
const S RMXDArMv{atRead, atModify, atExecute, atDelete, atArchive, atMove};

struct TRight {
    S Actions;
    const char* Target;
    const char* Class;
    bool Override = false;
};
using TRights = std::vector<TRight>;

// The generic rights that the hidden maker role and expert users share.
const TRights ExpertGeneric = {
    {C + M, "Analysis", GR},        {C + M, "Experiment", GR},       {M, "Experiment", OR},
    {M, "Experiment Notes", GR},    {M, "Experiment.Sample", GR},    {M, "Analysis Notes", GR},
    {M, "Report", GR},              {X, "EditDetectionFormats", GR}, {X, "Instrument", GR},
    {X, "ErrorLog", GR},            {M, "Sample Name", OR},          {M, "Notes", OR}};
const TRights ServiceGeneric = {
    {C + M, "Analysis", GR},          {C + M, "Experiment", GR},  {M, "Experiment", OR},
    {M, "Experiment Notes", GR},      {M, "Experiment.Sample", GR}, {M, "Analysis Notes", GR},
    {R, "Role", GR},                  {X, "DatabaseAdministration", ADM}, {X, "User Management", ADM},
    {M, "Report", GR},                {D, "Group", GR},           {X, "EditDetectionFormats", GR},
    {X, "Group", ADM},                {X, "User", ADM},           {X, "Role", ADM},
    {X, "Policy", ADM},               {X, "ErrorLog", GR},        {X, "Instrument", GR},
    {M, "Sample Name", OR},           {M, "Notes", OR}};
const TRights StandardGeneric = {
    {M, "Analysis.Include/ExcludeSample", GR}, {M, "Experiment.Sample", GR}, {M, "Experiment Notes", GR},
    {M, "Analysis Notes", GR},                 {X, "Macro", GR},             {M, "Sample Name", OR},
    {M, "Notes", OR}};
const TRights FolderAll = {{RMXDArMv, AO, OR}, {A + Rm, AO, FR}};
const TRights NoRoleOwner = {{R, "Root", OR}, {R, "Instruments", OR}, {A, "Instruments", FR}, {R, "Database Policy", OR}};

void AddObjectRights(IPolicyEntryRequestArticle* article, const TRights& rights) {
    for (const TRight& r : rights) article->AddObjectRight(r.Actions, r.Target, r.Class, r.Override);
}

bool Same(const std::string& a, const char* b) { return a == b; }

} // namespace

std::string TVeltraSecurity::AccountHash(const std::string& setting, const std::string& defaultHash) {
    if (Intf<IVodConfigFolder> config = GetConfiguration()) return config->DefaultValueByName(setting, defaultHash);
    return defaultHash;
}

void TVeltraSecurity::ReportSilently(std::uint32_t errorNo, const std::string& text) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, NelkoES_Info, text, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + text);
}

std::string TVeltraSecurity::HandleFindUserRole(ISecurityMgr* securityMgr, IEMUser* user) {
    if (!securityMgr || !user) return {};
    Intf<IEMUserContainerRelationships> relationships = securityMgr->GetRoleRelationships();
    if (!relationships) return {};
    Intf<IEMRoleList> roles = securityMgr->GetRoles();
    Intf<IEMPersistent> persistentUser = Rtl::Supports<IEMPersistent>(user);
    if (!roles || !persistentUser) return {};
    const std::string userUID = persistentUser->GetUID();
    for (const char* name : {Veltra, LocalAdmin, Expert, Service, Standard}) {
        const std::int32_t index = roles->IndexOfName(name);
        if (index < 0) continue;
        Intf<IEMPersistent> role = Rtl::Supports<IEMPersistent>(roles->GetRoles(index));
        if (role && relationships->HasRelationship(userUID, role->GetUID())) return name;
    }
    return {};
}

void TVeltraSecurity::HandleInactiveLogoffSettings(IInactiveLogoffRequestArticle* article) {
    TBaseSecuritySvc::HandleInactiveLogoffSettings(article);
    article->RequestStatus(article->GetPolicyType() == pptDiagnostic, 15);
}

void TVeltraSecurity::HandlePasssowrdExpireDays(IPasswordExpireDaysRequest* article) {
    TBaseSecuritySvc::HandlePasssowrdExpireDays(article);
    article->RequestDays(article->GetPolicyType() == pptDiagnostic ? 30 : 100000);
}

void TVeltraSecurity::HandlePasswordLockoutSettings(IPassswordLockoutRequest* article) {
    TBaseSecuritySvc::HandlePasswordLockoutSettings(article);
    article->RequestLockout(article->GetPolicyType() == pptDiagnostic, 3);
}

void TVeltraSecurity::HandleRolesNeeded(IRoleRequestArticle* article) {
    TBaseSecuritySvc::HandleRolesNeeded(article);
    article->AddRequestedRole(Veltra, true, false);
    article->AddRequestedRole(Expert, false, false);
    article->AddRequestedRole(LocalAdmin, false, true);
    article->AddRequestedRole(Service, true, false);
    article->AddRequestedRole(Standard, false, true);
}

void TVeltraSecurity::HandleRoleFailure(ISecurityRequestFailure* article) {
    TBaseSecuritySvc::HandleRoleFailure(article);
    for (std::int32_t i = 0; i < article->GetCount(); ++i) {
        const std::string name = article->GetObjectName(i);
        if (Same(name, Veltra) || Same(name, Expert) || Same(name, Standard))
            ReportSilently(1317, name + " Role has been created incorrectly.");
    }
}

void TVeltraSecurity::HandleUserFailure(ISecurityRequestFailure* article) {
    TBaseSecuritySvc::HandleUserFailure(article);
    for (std::int32_t i = 0; i < article->GetCount(); ++i)
        if (Same(article->GetObjectName(i), Veltra))
            ReportSilently(1318, "Veltra User has been created incorrectly - " + article->GetError(i));
}

bool TVeltraSecurity::HandleValidatePassword(const std::string& password, std::string& whyNot) {
    std::size_t characters = 0;
    bool digit = false, upper = false;
    for (std::size_t pos = 0; pos < password.size();) {
        const Sys::Utf8Char ch = Sys::DecodeUtf8(password, pos);
        pos += ch.Length ? ch.Length : 1;
        ++characters;
        if (ch.Code >= U'0' && ch.Code <= U'9') digit = true;
        // An upper-case letter is one that has a different lower-case form.
        if (Sys::LowerChar(ch.Code) != ch.Code && Sys::UpperChar(ch.Code) == ch.Code) upper = true;
    }
    if (characters >= 6 && digit && upper) {
        whyNot.clear();
        return true;
    }
    whyNot = "Password must contain 6 characters and contain 1 number and 1 upper case character.";
    return false;
}

void TVeltraSecurity::HandleUsersNeeded(IUserRequestArticle* article) {
    TBaseSecuritySvc::HandleUsersNeeded(article);
    const struct {
        const char* Name;
        const char* Setting;
        const char* Default;
    } accounts[] = {{Veltra, "VeltraUserHash", DefaultVeltraHash}, {Service, "VeltraServiceUserHash", DefaultServiceHash}};
    for (const auto& account : accounts) {
        const std::string hash = AccountHash(account.Setting, account.Default);
        if (hash.empty()) continue; // the deployment lists no such account
        article->AddUserInfo(account.Name, account.Name, hash, account.Name, {}, true, false, false, nullptr);
    }
}

void TVeltraSecurity::ProcessEntrySelfArticle(IPolicyEntrySelfRequestArticle* article) {
    TBaseSecuritySvc::ProcessEntrySelfArticle(article);
    const std::string role = article->GetRoleName();
    std::vector<const char*> restrictions;
    TRights own, generic;
    if (Same(role, LocalAdmin)) {
        generic = {{X, "EditDetectionFormats", GR}};
    } else if (Same(role, Veltra) || Same(role, Expert)) {
        restrictions = {"User", "Role", "Group", "Policy", "Relationships"};
        own = FolderAll;
        generic = ExpertGeneric;
    } else if (Same(role, Service)) {
        restrictions = {"Role", "Relationships"};
        own = FolderAll;
        own.push_back({R + M, "Database version", OR});
        generic = ServiceGeneric;
    } else if (Same(role, Standard)) {
        restrictions = {"User", "Role", "Group", "Template", "Macro", "Policy", "Instrument", "Relationships"};
        own = {{R + M + X + S{atMove}, AO, OR}, {A + Rm, AO, FR}};
        generic = StandardGeneric;
    } else {
        return;
    }
    for (const char* classId : restrictions) article->AddCreateRestriction(classId);
    AddObjectRights(article, own);
    for (const TRight& r : generic) article->AddGenericRight(r.Actions, r.Target, r.Class, r.Override);
}

void TVeltraSecurity::ProcessEntryRoleArticle(IPolicyEntryRoleRequestArticle* article) {
    TBaseSecuritySvc::ProcessEntryRoleArticle(article);
    const std::string role = article->GetRoleName();
    const std::string owner = article->GetOwnerRole();
    const S ReadExecute = R + X;
    auto answer = [&](bool groupMember, const TRights& rights) {
        article->RequestGroupMembershipStatus(groupMember);
        AddObjectRights(article, rights);
    };
    if (Same(role, LocalAdmin)) {
        if (Same(owner, Veltra))
            answer(false, {{R + X + S{atArchive}, AO, OR, true}, {Rm, AO, FR, true}, {R + M, "Instrument", OR}});
        else if (Same(owner, Expert))
            answer(false, {{RMXDArMv, AO, OR, true}, {A + Rm, AO, FR, true}});
        else if (Same(owner, Standard))
            answer(false, FolderAll);
    } else if (Same(role, Veltra)) {
        if (Same(owner, LocalAdmin))
            answer(false, {{RMXDArMv, AO, OR},
                           {A + Rm, AO, FR},
                           {R + M + D, "Instrument", OR},
                           {M + D, "InstrumentLog", OR},
                           {R, "Database version", OR},
                           {R + M, "DTFormatContainer", OR}});
        else if (Same(owner, Expert) || Same(owner, Standard))
            answer(false, FolderAll);
        else if (Same(owner, NoRole))
            answer(false, NoRoleOwner);
    } else if (Same(role, Expert)) {
        if (Same(owner, LocalAdmin))
            answer(false, {{ReadExecute, AO, OR},
                           {R, "Database version", OR},
                           {R + M, "Instrument", OR, true},
                           {M + D, "InstrumentLog", OR},
                           {R + M, "DTFormatContainer", OR},
                           {R + M, "Instrument", GR}});
        else if (Same(owner, Veltra))
            answer(false, {{ReadExecute, AO, OR}, {R + M, "Instrument", OR}});
        else if (Same(owner, Expert)) {
            if (article->GetDiagnostic())
                answer(true, {{ReadExecute, AO, OR, true}, {R + M + X, "Experiment", OR, true}});
            else
                answer(true, {{ReadExecute, AO, OR, true}, {R + M + X + D, "Experiment", OR, true}, {A + Rm, AO, FR}});
        } else if (Same(owner, Standard))
            answer(true, FolderAll);
        else if (Same(owner, NoRole))
            answer(false, NoRoleOwner);
    } else if (Same(role, Standard)) {
        if (Same(owner, LocalAdmin))
            answer(false, {{ReadExecute, AO, OR},
                           {R, "Database version", OR},
                           {R + M, "Instrument", OR, true},
                           {M + D, "InstrumentLog", OR}});
        else if (Same(owner, Veltra))
            answer(false, {{ReadExecute, AO, OR}});
        else if (Same(owner, Expert) || Same(owner, Standard))
            answer(true, {{ReadExecute, AO, OR}});
        else if (Same(owner, NoRole))
            answer(false, NoRoleOwner);
    } else if (Same(role, Service)) {
        if (Same(owner, Veltra))
            answer(false, {{R + X + D + S{atArchive}, AO, OR, true}, {Rm, AO, FR, true}});
        else if (Same(owner, Expert) || Same(owner, Standard))
            answer(false, {{RMXDArMv, AO, OR, true}, {A + Rm, AO, FR, true}});
        else if (Same(owner, LocalAdmin))
            answer(false, {{R + X + D, AO, OR},
                           {Rm, AO, FR},
                           {R + M + D, "Instrument", OR},
                           {R + M + D, "InstrumentLog", OR},
                           {R + M, "Database version", OR},
                           {R + M, "Database Policy", OR},
                           {R + M, "DTFormatContainer", OR}});
        else if (Same(owner, NoRole))
            answer(false, {{R + D, AO, OR},
                           {A + Rm, AO, FR},
                           {A + Rm, "Instruments", FR},
                           {R + M + D, "Group", OR},
                           {R + M + D, "User", OR},
                           {R, "Role", OR},
                           {A + Rm, "Groups", FR},
                           {R + M, "Policy", OR},
                           {A + Rm, "Users", FR},
                           {R, "Administration", OR},
                           {M, "Relationships", OR},
                           {R + Rm, "Root", FR},
                           {R + M, "Database Policy", OR}});
    }
}

void TVeltraSecurity::ProcessAccessSelfArticle(IAccessGroupSelfRequestArticle* article) {
    TBaseSecuritySvc::ProcessAccessSelfArticle(article);
    const std::string role = article->GetRole();
    const bool objectSpecific = article->GetObjectSpecific();
    auto item = [&](const char* description, const TRight& right) {
        article->RequestDescription(description);
        article->RequestEnabled(true);
        article->AddItem(right.Actions, right.Target, right.Class, false);
    };
    if (Same(role, Expert)) {
        if (!objectSpecific)
            item("edit detection formats", {X, "EditDetectionFormats", GR});
        else
            item("delete items they own", {D, AO, OR});
    } else if (Same(role, Standard) && !objectSpecific) {
        item("include/exclude samples from analyses", {M, "Analysis.Include/ExcludeSample", GR});
    }
}

void TVeltraSecurity::ProcessAccessRoleArticle(IAccessGroupRoleRequestArticle* article) {
    TBaseSecuritySvc::ProcessAccessRoleArticle(article);
    if (!Same(article->GetRole(), Veltra)) return;
    const std::string owner = article->GetOwnerRole();
    const bool admin = Same(owner, LocalAdmin);
    if (!admin && !Same(owner, Expert) && !Same(owner, Standard)) return;
    const S all = impZDSecurity::AllActions();
    article->RequestDescription("access objects owned by " + owner + "s");
    article->RequestEnabled(true);
    article->AddItem(all, AO, OR, false);
    article->AddItem(all, AO, FR, false);
    if (admin) {
        article->AddItem(M + D, "Instrument", OR, false);
        article->AddItem(M + D, "InstrumentLog", OR, false);
    }
}

namespace {
const Rtl::TClassRegistrar RegisterVeltraSecurityClass(TVeltraSecurity::StaticClass());
const Rtl::TClassAliasRegistrar RegisterVeltraSecurityAlias(TVeltraSecurity::StaticClass(), "Veltra_Security");
} // namespace

} // namespace BaseModel
