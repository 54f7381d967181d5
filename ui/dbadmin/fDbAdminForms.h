#pragma once
// The forms of the database administration commands: the users logged into the current database, and the query
// engine's status with its update for users who may administer the database. Made through the hooks of the
// administration tool service, which this package assigns while it is loaded.

#include "ui/shell/fDbToolBase.h"

#include "model/support/intToolService.h"

namespace UiKit {
class TButton;
class TLabel;
} // namespace UiKit

namespace DbAdminGUI {

class TfrmDbLoggedInUsers : public BaseViews::TfrmDbToolBase {
    TN_CLASS(TfrmDbLoggedInUsers, BaseViews::TfrmDbToolBase)
public:
    TfrmDbLoggedInUsers(Rtl::TComponent* owner, BaseStore::IVantor2Utilities* utilities, BaseStore::IPersistenceMgr* mgr);
};

class TfrmDbQueryUpdate : public BaseViews::TfrmDbToolBase {
    TN_CLASS(TfrmDbQueryUpdate, BaseViews::TfrmDbToolBase)
public:
    TfrmDbQueryUpdate(Rtl::TComponent* owner, BaseStore::IVantor2Utilities* utilities, BaseStore::IPersistenceMgr* mgr);
    // Reads the query engine's state again.
    void RefreshStatus();
    // Brings the query engine's index up to date (only with the administration right).
    void UpdateQueryEngine();
    bool MayUpdate() const { return FMayUpdate; }
    UiKit::TLabel* StatusLabel() const { return FStatus; }
    UiKit::TButton* UpdateButton() const { return FUpdate; }

private:
    Rtl::Intf<BaseStore::IVantor2Utilities> FUtilities;
    bool FMayUpdate = false;
    UiKit::TLabel* FStatus = nullptr;
    UiKit::TButton* FUpdate = nullptr;
};

namespace fDbAdminForms {
// The hooks' targets: the new form (its widget as the form host's control), owned by the control's form when the
// owner is one of ours.
BaseModelSupport::TUiControl* CreateLoggedInUsersForm(BaseModelSupport::TUiControl* owner,
                                                      BaseStore::IVantor2Utilities* utilities,
                                                      BaseStore::IPersistenceMgr* mgr);
BaseModelSupport::TUiControl* CreateQueryUpdateForm(BaseModelSupport::TUiControl* owner,
                                                    BaseStore::IVantor2Utilities* utilities,
                                                    BaseStore::IPersistenceMgr* mgr);
} // namespace fDbAdminForms

} // namespace DbAdminGUI
