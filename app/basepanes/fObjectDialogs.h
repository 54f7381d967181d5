#pragma once
// Dialogs the panes of the instrument family share, on the modal dialog base: the object dialog, which saves its
// object into a folder of the navigator tree the user picks; the choice of the macro a new experiment is made
// from; and the about box with the about dialog that shows it.

#include "app/basepanes/fBaseModalDlg.h"
#include "persistence/intZDPersistence.h"
#include "ui/shell/intZDApplication.h"
#include "ui/shell/intZDGUIService.h"

#include <functional>
#include <string>
#include <vector>

namespace UiKit {
class TEdit;
class TListBox;
} // namespace UiKit

namespace BasePanes {

// How the package's dialogs that others start (the about box) run their modal loop: the main window has them run
// as its own dialogs (known as the active one, cancelled when the program ends); unset, by ShowModal.
std::function<int(TBaseModalDlg* dialog)>& ModalDialogRunner();

// Files a new object under the chosen name in the folder the user picks over the navigator tree (the GUI
// resources' save dialog, starting at the default folder of the class); false when the user cancelled. Raises
// EEMException 8059 without GUI resources and 1140 when the chosen node is in no folder.
bool SaveObjectOverTree(BaseViews::IEMApplication* app, Rtl::IInterface* object, const std::string& className,
                        const std::string& title, std::string& name);

class TEMObjectDialog : public TBaseModalDlg {
    TN_CLASS(TEMObjectDialog, TBaseModalDlg)
public:
    explicit TEMObjectDialog(Rtl::TComponent* owner = nullptr);

    // The object to save and the class name its default folder belongs to (its schema class by default).
    void SetObject(BaseStore::IEMPersistent* object, const std::string& className);
    Rtl::Intf<BaseStore::IEMPersistent> Object() const { return FObject; }
    // The application that files the object (the service's when none is set).
    void SetApplication(BaseViews::IEMApplication* app) { FApp = app; }

    // A name, and an object that is ready to be saved.
    bool CanClickOK(std::string& reason) override;
    // Saves the object over the tree; the dialog stays open when the user cancelled the choice of the folder.
    bool DoApplyChanges() override;

    UiKit::TLabel* lblName = nullptr;
    UiKit::TEdit* edtName = nullptr;

private:
    Rtl::Intf<BaseStore::IEMPersistent> FObject;
    Rtl::Intf<BaseViews::IEMApplication> FApp;
    std::string FClassName;
};

class TCreateExpFromMacro : public TBaseModalDlg {
    TN_CLASS(TCreateExpFromMacro, TBaseModalDlg)
public:
    explicit TCreateExpFromMacro(Rtl::TComponent* owner = nullptr);
    // The macros offered, in this order; the first is chosen.
    void SetAvailableMacros(const std::vector<std::string>& macros);
    std::vector<std::string> AvailableMacros() const { return FMacros; }
    // The macro chosen when the dialog closed with OK; empty otherwise.
    std::string SelectedMacro() const { return ModalResult() == mrOk ? FSelected : std::string(); }

    bool CanClickOK(std::string& reason) override;
    bool DoApplyChanges() override;

    UiKit::TLabel* lblMacros = nullptr;
    UiKit::TListBox* lbMacros = nullptr;

private:
    std::vector<std::string> FMacros;
    std::string FSelected;
};

// The box: the program's name, its version and a notice (none in the base); OK alone closes it. The texts stand
// on the box's page (the area above the buttons), from the top unless a family moves them down.
class TKORALAboutBox : public TBaseModalDlg {
    TN_CLASS(TKORALAboutBox, TBaseModalDlg)
public:
    explicit TKORALAboutBox(Rtl::TComponent* owner = nullptr);
    // The texts of the program: the application's title and version when there is one, else the build's.
    void SetProgram(const std::string& name, const std::string& version);
    std::string ProgramName() const;
    std::string VersionText() const;
    // The height of the page the texts stand on.
    int PageHeight();
    // Places the texts from TextTop down; run again whenever the box's size changes.
    virtual void SetControlOffset();
    int TextTop = 20;

    UiKit::TLabel* lblProgram = nullptr;
    UiKit::TLabel* lblVersion = nullptr;
    UiKit::TLabel* lblNotice = nullptr;
};

// The about dialog the window shows when no family registered its own: the box over the application's texts.
class TKORALAboutDialog : public BaseViews::TAboutDialog {
    TN_CLASS(TKORALAboutDialog, BaseViews::TAboutDialog)
public:
    void Execute() override;
    // The modal result of the last Execute.
    int LastResult() const { return FResult; }
    // The box Execute shows, until it closes (tests answer it).
    static TKORALAboutBox* ShownBox();

protected:
    // The box, filled with the application's texts.
    virtual TKORALAboutBox* CreateBox();
    // The box before it is filled; a family's dialog makes a box of its own (without owner).
    virtual TKORALAboutBox* NewBox();

private:
    int FResult = mrNone;
};

} // namespace BasePanes
