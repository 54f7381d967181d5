#include "ui/dbadmin/fDbAdminForms.h"

#include "model/support/impToolService.h"
#include "persistence/intZDDatabase.h"
#include "platform/ui/uikit/EditControls.h"

#include <string>

namespace DbAdminGUI {

using Rtl::Intf;

TfrmDbLoggedInUsers::TfrmDbLoggedInUsers(Rtl::TComponent* owner, BaseStore::IVantor2Utilities* utilities,
                                         BaseStore::IPersistenceMgr* mgr)
    : TfrmDbToolBase(owner, utilities, mgr) {
    SetCaption("View Logged In Users");
}

TfrmDbQueryUpdate::TfrmDbQueryUpdate(Rtl::TComponent* owner, BaseStore::IVantor2Utilities* utilities,
                                     BaseStore::IPersistenceMgr* mgr)
    : TfrmDbToolBase(owner, utilities, mgr), FUtilities(utilities) {
    Intf<BaseRuntime::IQALoginContext> context = mgr ? mgr->GetLoginContext() : nullptr;
    FMayUpdate = context && context->CheckPermission("Administration", "DatabaseAdministration", "Execute");
    SetCaption(FMayUpdate ? "Update Query Engine" : "Query Engine Status");
    FStatus = Rtl::New<UiKit::TLabel>(this);
    FStatus->SetParent(this);
    FStatus->SetHeight(24);
    FStatus->SetAlign(UiKit::alBottom);
    FUpdate = Rtl::New<UiKit::TButton>(this);
    FUpdate->SetParent(this);
    FUpdate->SetHeight(28);
    FUpdate->SetAlign(UiKit::alBottom);
    FUpdate->SetCaption("Update");
    FUpdate->SetVisible(FMayUpdate);
    FUpdate->OnClick = [this](Rtl::TObject*) { UpdateQueryEngine(); };
    RefreshStatus();
}

void TfrmDbQueryUpdate::RefreshStatus() {
    Intf<BaseStore::IQueryVersionMgr> versions = FUtilities ? FUtilities->GetQueryVersionMgr() : nullptr;
    const bool upToDate = versions && versions->IsUpToDate();
    const std::int32_t waiting = FUtilities ? FUtilities->GetQueryBusyCount() : -1;
    std::string text = upToDate ? "The query engine is up to date." : "The query engine is out of date.";
    if (waiting > 0) text += " " + std::to_string(waiting) + " objects wait to be indexed.";
    FStatus->SetCaption(text);
    FUpdate->SetEnabled(FMayUpdate && !upToDate);
}

void TfrmDbQueryUpdate::UpdateQueryEngine() {
    if (!FMayUpdate || !FUtilities) return;
    if (Intf<BaseStore::IQueryVersionMgr> versions = FUtilities->GetQueryVersionMgr()) versions->Update();
    RefreshStatus();
}

namespace fDbAdminForms {

namespace {
Rtl::TComponent* OwnerOf(BaseModelSupport::TUiControl* owner) {
    return owner ? UiKit::TControl::FromWidget(reinterpret_cast<QWidget*>(owner)) : nullptr;
}
BaseModelSupport::TUiControl* ControlOf(UiKit::TControl* form) {
    return reinterpret_cast<BaseModelSupport::TUiControl*>(form->Widget());
}
} // namespace

BaseModelSupport::TUiControl* CreateLoggedInUsersForm(BaseModelSupport::TUiControl* owner,
                                                      BaseStore::IVantor2Utilities* utilities,
                                                      BaseStore::IPersistenceMgr* mgr) {
    return ControlOf(Rtl::New<TfrmDbLoggedInUsers>(OwnerOf(owner), utilities, mgr));
}

BaseModelSupport::TUiControl* CreateQueryUpdateForm(BaseModelSupport::TUiControl* owner,
                                                    BaseStore::IVantor2Utilities* utilities,
                                                    BaseStore::IPersistenceMgr* mgr) {
    return ControlOf(Rtl::New<TfrmDbQueryUpdate>(OwnerOf(owner), utilities, mgr));
}

} // namespace fDbAdminForms

namespace {
// The hooks are ours while this package is loaded.
struct THookAssignment {
    THookAssignment() {
        using namespace BaseModelSupport;
        impVantorToolService::OnCreateDBLoginForm() = TCreateDBStatusFormMethod::Bind<&fDbAdminForms::CreateLoggedInUsersForm>();
        impVantorToolService::OnCreateDBQueryUpdateForm() = TCreateDBStatusFormMethod::Bind<&fDbAdminForms::CreateQueryUpdateForm>();
    }
    ~THookAssignment() {
        using namespace BaseModelSupport;
        impVantorToolService::OnCreateDBLoginForm() = {};
        impVantorToolService::OnCreateDBQueryUpdateForm() = {};
    }
} const AssignHooks;
} // namespace

} // namespace DbAdminGUI
