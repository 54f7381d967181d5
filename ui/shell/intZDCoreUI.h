#pragma once
// The interfaces through which user-interface packages that do not link against each other reach one another's
// dialogs and panes, and the registries that create those dialogs: the sample preferences editor, the firmware
// loader, the progress dialog and the GUI resources (the main window's open and save dialogs).

#include "persistence/intZDSecurityMgr.h"
#include "persistence/uZDSystem.h"
#include "platform/rtl/Interface.h"
#include "ui/shell/intZDApplication.h"

#include <string>
#include <vector>

namespace Rtl {
class TComponent;
}

namespace BaseViews {

struct IEMObjectEditor : Rtl::IInterface {
    TN_INTERFACE(IEMObjectEditor, "{B18F8731-6F5A-4448-9C9A-8CD51E803651}");
    // Saves the edited object as the editor's own save command does: true when it was saved. An editor without
    // a save of its own saves nothing.
    virtual bool SaveEditedObject() { return false; }
};
struct ISamplePrefEditor : IEMObjectEditor {
    TN_INTERFACE(ISamplePrefEditor, "{C9E44C96-A2CE-4137-AD4C-7B6E9C1AD7EA}");
};
struct IEMCategoryImages : Rtl::IInterface {
    TN_INTERFACE(IEMCategoryImages, "{F958FC2C-D83D-4285-B37B-B8B79A758CF2}");
};
struct IObjectDialogPlugin : Rtl::IInterface {
    TN_INTERFACE(IObjectDialogPlugin, "{577CD41B-DDFA-4F0E-B9B4-4A505C47C64E}");
};

// The open and save dialogs of the GUI resources.
struct IEMObjectDialog : Rtl::IInterface {
    TN_INTERFACE(IEMObjectDialog, "{812E548E-F6D0-4625-9490-6299B351D153}");
    // Runs the dialog: whether the user confirmed.
    virtual bool Execute() = 0;
    virtual std::string GetObjectName() = 0;
    virtual std::string GetObjectClassName() = 0;
    virtual Rtl::Intf<IEMTreeNode> GetSelectedNode() = 0;
    virtual void SetObjectName(const std::string& value) = 0;
    virtual void SetTitle(const std::string& value) = 0;
    virtual void SetStartNode(IEMTreeNode* value) = 0;
};
struct IOpenObjectDialog : IEMObjectDialog {
    TN_INTERFACE(IOpenObjectDialog, "{35FFA166-44FA-4D33-8780-65F46D2E15DB}");
};
struct ISaveObjectDialog : IEMObjectDialog {
    TN_INTERFACE(ISaveObjectDialog, "{60BB846C-A21B-4309-98B9-489FE6E03426}");
};

struct ISelectDlg : Rtl::IInterface {
    TN_INTERFACE(ISelectDlg, "{C7273C60-B607-42A4-9F55-F39AABE7B402}");
};
struct ISelectOneOfManyDlg : ISelectDlg {
    TN_INTERFACE(ISelectOneOfManyDlg, "{F20DF430-DF2B-4EEF-A85A-0DFC1D914389}");
    // Asks for one of the items under the caption and prompt: the index chosen, -1 when cancelled.
    virtual std::int32_t SelectOne(const std::string& caption, const std::string& prompt,
                                   const std::vector<std::string>& items) = 0;
};
struct ISelectManyOfManyDlg : ISelectDlg {
    TN_INTERFACE(ISelectManyOfManyDlg, "{DF6DC017-74E1-4F15-8865-73D29A2A07A5}");
};
struct IShortcutUpdateForm : Rtl::IInterface {
    TN_INTERFACE(IShortcutUpdateForm, "{C51C8633-11D2-4F4B-818E-7A239C312EEB}");
};

struct IEMGUIResources : Rtl::IInterface {
    TN_INTERFACE(IEMGUIResources, "{9B8A03BB-399F-46C0-A9C4-0D7B64063D82}");
    virtual Rtl::Intf<IEMCategoryImages> GetCategoryImages() = 0;
    virtual Rtl::Intf<IOpenObjectDialog> GetOpenDialog() = 0;
    virtual Rtl::Intf<ISelectOneOfManyDlg> GetSelectOneOfManyDlg() = 0;
    virtual Rtl::Intf<ISelectManyOfManyDlg> GetSelectManyOfManyDlg() = 0;
    virtual Rtl::Intf<ISaveObjectDialog> GetSaveDialog() = 0;
    virtual Rtl::Intf<IShortcutUpdateForm> GetShortcutUpdateForm() = 0;
    virtual Rtl::Intf<IObjectDialogPlugin> GetObjectDialogPlugin() = 0;
};

struct IFirmwareLoaderDlg : Rtl::IInterface {
    TN_INTERFACE(IFirmwareLoaderDlg, "{C9A7B3E1-38C6-4191-ADBF-1000C591D66D}");
    virtual void Display() = 0;
    virtual std::string GetCaption() = 0;
    virtual std::string GetFWName() = 0;
    virtual void SetFWName(const std::string& value) = 0;
    virtual std::string GetMsg() = 0;
    virtual void SetMsg(const std::string& value) = 0;
    virtual std::string GetSource() = 0;
    virtual void SetSource(const std::string& value) = 0;
    virtual std::int32_t GetStep() = 0;
    virtual void SetStep(std::int32_t value) = 0;
    virtual std::int32_t GetStepCount() = 0;
    virtual void SetStepCount(std::int32_t value) = 0;
    virtual std::string GetVersion() = 0;
    virtual void SetCaption(const std::string& value) = 0;
    virtual void SetVersion(const std::string& value) = 0;
};

struct IZTProgressDlg : Rtl::IInterface {
    TN_INTERFACE(IZTProgressDlg, "{11C746B1-5ED0-49AE-92D9-D8FD0337ABEF}");
    // Shows the dialog with the text and the caption, at position 0 of the maximum.
    virtual void Start(const std::string& text, const std::string& caption, std::int32_t maximum) = 0;
    virtual void StepIt() = 0;
    virtual void StepBy(std::int32_t count) = 0;
    virtual void Close() = 0;
};

struct ISelfAwareUI : Rtl::IInterface {
    TN_INTERFACE(ISelfAwareUI, "{47C014D7-E349-4D9C-AE12-D2D82A0B3B09}");
    // The implementing object.
    virtual Rtl::TObject* GetSelf() = 0;
};

// Operations of a pane bound to a model object, as far as the experiment pane manager calls them.
struct IBaseExpModelPane : IAppWindowPane {
    TN_INTERFACE(IBaseExpModelPane, "{F6103656-2F9C-42A9-A0E5-17D7CFD8ED53}");
    virtual void EvaluateAccessRights() = 0;
    virtual void RefreshPane() = 0;
    virtual void TransferFromObject() = 0;
    virtual void TransferToObject() = 0;
    virtual bool PaneCloseQuery() = 0;
    virtual void PaneRemoteControllerChanged(Rtl::IInterface* oldController, Rtl::IInterface* newController) = 0;
    // Called when the pane is about to be shown by an activation that asks for it.
    virtual void PaneActivating() = 0;
};

struct IExpChildPane : IBaseExpModelPane {
    TN_INTERFACE(IExpChildPane, "{A6F71BEA-AB9D-439A-8AD8-7BCC701F552D}");
    virtual Rtl::TObject* GetPaneObject() = 0;
    virtual Rtl::Intf<BaseStore::IEMRoot> GetModelObject() = 0;
    virtual void SetModelObject(BaseStore::IEMRoot* object) = 0;
};
struct ISizePane : IExpChildPane {
    TN_INTERFACE(ISizePane, "{6AB86387-9E68-4FCB-83C1-A8C029BB39B3}");
    // The size the pane asks for: called with the current client size, which the pane may change.
    virtual void RequestedSize(int& height, int& width) = 0;
};
struct IExpChildListPane : IExpChildPane {
    TN_INTERFACE(IExpChildListPane, "{49822379-5880-4930-BE2B-4A5537D7241B}");
};

enum TCreateTemplateMode { ctmChoose, ctmMacro, ctmTemplate };
enum TAnalysisModuleWarningType { awCellCopy, awTargetList, awModule };

namespace intZDCoreUI {

// A class made with an owner: its parameterless constructor, then the owner takes it when it is a component.
using TComponentClass = Rtl::TClass;

// Set by the package that holds the firmware loader form while it is loaded.
extern TComponentClass FirmwareLoaderClass;
// Set by the package that holds the progress dialog while it is loaded.
extern TComponentClass ZTProgressDlgClass;

// Nil, or a class that lists ISamplePrefEditor (else 8001); replaces any earlier one.
void RegisterSamplePrefEditorClass(TComponentClass cls);
void UnregisterSamplePrefEditorClass();
TComponentClass SamplePrefEditorClass();
// 8002 without a class, 8003 when the instance does not answer the interface.
Rtl::Intf<ISamplePrefEditor> CreateSamplePreferencesEditor(Rtl::TComponent* owner);
// 8004 without a class or when the instance does not answer the interface; else displayed and returned.
Rtl::Intf<IFirmwareLoaderDlg> CreateAndDisplayFirmwareLoader(Rtl::TComponent* owner);
// 8005 without a class, 8006 when the instance does not answer the interface.
Rtl::Intf<IZTProgressDlg> CreateZTProgressDialog(Rtl::TComponent* owner);

void RegisterGUIResources(IEMGUIResources* resources);
void UnregisterGUIResources();
Rtl::Intf<IEMGUIResources> GUIResources();

// "unknown" for 0; else the short date and the long time (the time left out at midnight).
std::string DateToEMstr(double value);
// Frees the object behind a self-aware reference and clears the reference; Rtl::EAssertionFailed otherwise.
void FreeInterface(Rtl::Intf<ISelfAwareUI>& ref);
void FreeInterface(Rtl::Intf<Rtl::IInterface>& ref);

} // namespace intZDCoreUI

} // namespace BaseViews
