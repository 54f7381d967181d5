#pragma once
// The main window's GUI service as other packages reach it through the service manager: whether a stored object
// or an object category can be exported from the navigator, and the export itself (a file chosen by the user,
// written by the import/export registry). The service also answers the GUI resources (IEMGUIResources) when
// asked for them. It keeps the about dialog's class and the class name of the overview pane, which the instrument
// family's packages hand it when they load. The main window's package implements it.

#include "foundation/framework/services/intService.h"
#include "persistence/intZDPersistence.h"
#include "ui/shell/intZDCoreUI.h"

#include <string>

namespace BaseViews {

// The about dialog: the instrument-family packages derive from it and hand their class to the GUI service, whose
// window makes one (by the class's parameterless constructor) when the user asks for it.
class TAboutDialog : public Rtl::TObject {
    TN_CLASS(TAboutDialog, Rtl::TObject)
public:
    // Shows the dialog.
    virtual void Execute() = 0;
};

struct IZD_GUIService : BaseRuntime::IService {
    TN_INTERFACE(IZD_GUIService, "{0B7F3E52-9A41-4C6D-8E25-6D1A3C9F7B40}");
    // Whether the object may be exported (an object of a category the window exports, with an exporter).
    virtual bool CanExportObject(BaseStore::IEMPersistent* object) = 0;
    // Whether objects of the category may be exported ("Folder" never).
    virtual bool CanExportCategory(const std::string& category) = 0;
    // Asks the user for a file and exports the object to it; false when the user cancelled.
    virtual bool ExportObject(BaseStore::IEMPersistent* object) = 0;
    // The about dialog's class (a TAboutDialog); none: the window shows its own. A service that keeps no class
    // answers none.
    virtual Rtl::TClass GetAboutDialogClass() { return nullptr; }
    virtual void SetAboutDialogClass(Rtl::TClass value) { (void)value; }
    // The pane factory's key of the family's overview pane; empty when no family named one.
    virtual std::string GetOverviewPaneClassName() { return {}; }
    virtual void SetOverviewPaneClassName(const std::string& value) { (void)value; }
};

} // namespace BaseViews
