#pragma once
// The forms of the database administration commands: the users logged into the current database, the query
// engine's status with its update for users who may administer the database, and the clean-up that exports chosen
// objects to files and may then delete what was exported. Made through the hooks of the administration tool
// service, which this package assigns while it is loaded.

#include "ui/shell/fDbToolBase.h"

#include "model/support/intToolService.h"

#include <string>
#include <vector>

namespace UiKit {
class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
class TSpinEdit;
} // namespace UiKit

namespace BaseModel {
struct IObjectBatchExporter;
} // namespace BaseModel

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

// Exports the chosen folders or objects (of the chosen types, optionally only those unchanged for some days) into a
// directory, one file each, and, when asked, deletes from the database exactly the objects whose files were
// written. Input that cannot work is refused before anything runs.
class TfrmDbCleanup : public BaseViews::TfrmDbToolBase {
    TN_CLASS(TfrmDbCleanup, BaseViews::TfrmDbToolBase)
public:
    TfrmDbCleanup(Rtl::TComponent* owner, BaseStore::IVantor2Utilities* utilities, BaseStore::IPersistenceMgr* mgr);
    ~TfrmDbCleanup() override;

    // A type of object a file exporter can write: the class id, what the user reads, and the exporter
    // ("name=extension") used for it.
    struct TExportType {
        std::string ClassId;
        std::string Description;
        std::string Exporter;
        UiKit::TCheckBox* Box = nullptr;
    };
    const std::vector<TExportType>& ExportTypes() const { return FTypes; }
    // The box of that class id, or null.
    UiKit::TCheckBox* TypeBox(const std::string& classId) const;

    // Adds the folder or object at that folder-system path ("/" between names) to what is exported; false, with
    // the reason in the status line, when the database holds no such entry.
    bool AddSource(const std::string& path);
    const std::vector<std::string>& Sources() const { return FSources; }
    // Runs the export with the form's choices; false when it was refused or not every chosen object was exported.
    bool Execute();

    // Deleting is offered only when the database and the user's rights allow it.
    bool DeletionAllowed() const { return FDeletionAllowed; }
    std::int32_t ExportedCount() const { return FExportedCount; }
    std::int32_t FailedCount() const { return FFailedCount; }
    std::int32_t DeletedCount() const { return FDeletedCount; }

    UiKit::TEdit* SourceEdit() const { return FSourceEdit; }
    UiKit::TButton* AddButton() const { return FAdd; }
    UiKit::TListBox* SourceList() const { return FSourceList; }
    UiKit::TEdit* TargetEdit() const { return FTarget; }
    UiKit::TSpinEdit* AgeEdit() const { return FAge; }
    UiKit::TCheckBox* DeleteBox() const { return FDelete; }
    UiKit::TButton* ExportButton() const { return FExport; }
    UiKit::TListBox* ResultList() const { return FResults; }
    UiKit::TLabel* StatusLabel() const { return FStatus; }

private:
    bool Refuse(const std::string& message);
    std::string CheckTarget(const std::string& directory);
    Rtl::Intf<BaseModel::IObjectBatchExporter> FExporter;
    std::vector<TExportType> FTypes;
    std::vector<std::string> FSources;
    bool FDeletionAllowed = false;
    std::int32_t FExportedCount = 0, FFailedCount = 0, FDeletedCount = 0;
    UiKit::TEdit* FSourceEdit = nullptr;
    UiKit::TButton* FAdd = nullptr;
    UiKit::TListBox* FSourceList = nullptr;
    UiKit::TGroupBox* FTypeBox = nullptr;
    UiKit::TEdit* FTarget = nullptr;
    UiKit::TSpinEdit* FAge = nullptr;
    UiKit::TCheckBox* FDelete = nullptr;
    UiKit::TButton* FExport = nullptr;
    UiKit::TListBox* FResults = nullptr;
    UiKit::TLabel* FStatus = nullptr;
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
BaseModelSupport::TUiControl* CreateCleanupForm(BaseModelSupport::TUiControl* owner,
                                                BaseStore::IVantor2Utilities* utilities,
                                                BaseStore::IPersistenceMgr* mgr);
} // namespace fDbAdminForms

} // namespace DbAdminGUI
