#pragma once
// The main window's dialogs behind the application object's hooks: messages and questions, the choice of a
// navigator node (to open, or a folder and a name to save under), the choice among query results, the login. The
// choices are modal dialogs of the package (OK while the choice is complete, the reason shown otherwise); messages
// have buttons of their own. Each runs a real modal loop; code that drives a dialog (tests, automation) finds the
// one in its loop through fMainDialogs::ActiveDialog().

#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "app/basepanes/fBaseModalDlg.h"
#include "foundation/framework/security/intQAAS.h"
#include "ui/shell/intZDApplication.h"
#include "ui/shell/uZDTreeView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ViewKit {
class TCUIMemo;
}

namespace BasePanes {

// A form shown modally: ShowModal returns the modal result it was closed with (0 when closed otherwise).
class TModalForm : public UiKit::TForm {
    TN_CLASS(TModalForm, UiKit::TForm)
public:
    explicit TModalForm(Rtl::TComponent* owner = nullptr);
    ~TModalForm() override;
    int ShowModal();
    // Ends the modal loop with that result.
    void CloseModal(int result);
    int ModalResult = 0;
    bool InModalLoop() const { return FInLoop; }
    // The innermost modal form that runs its loop now, or null; the one it was opened from.
    static TModalForm* Active();
    TModalForm* Outer() const { return FOuter; }

protected:
    // Adds a button to the bottom strip that closes the form with the result.
    UiKit::TButton* AddButton(const std::string& caption, int result);
    UiKit::TPanel* ButtonBar();

private:
    UiKit::TPanel* FButtonBar = nullptr;
    bool FInLoop = false;
    TModalForm* FOuter = nullptr;
};

// A message with a set of buttons (QblForms' mbYes, mbNo, mbOK, mbCancel).
class TfrmMessage : public TModalForm {
    TN_CLASS(TfrmMessage, TModalForm)
public:
    // The box's client size: at least the first two, at most MaxWidth wide; the row of buttons under the text.
    static constexpr int MinWidth = 420;
    static constexpr int MinHeight = 150;
    static constexpr int MaxWidth = 640;
    static constexpr int ButtonRowHeight = 44;

    explicit TfrmMessage(Rtl::TComponent* owner = nullptr);
    void Setup(const std::string& caption, const std::string& text, unsigned buttons);
    UiKit::TLabel* TextLabel() const { return FLabel; }
    std::string Text() const { return FText; }
    // The captions of the buttons, in order.
    std::vector<std::string> ButtonCaptions() const;
    // Presses the button of that caption; false when there is none.
    bool Press(const std::string& caption);

private:
    UiKit::TLabel* FLabel = nullptr;
    std::vector<UiKit::TButton*> FButtons;
    std::string FText;
};


// A summary line over messages to read whole (an import's findings): the lines in a scrollable read-only text,
// in a window the person can resize; OK closes it.
class TfrmMessageList : public TModalForm {
    TN_CLASS(TfrmMessageList, TModalForm)
public:
    explicit TfrmMessageList(Rtl::TComponent* owner = nullptr);
    void Setup(const std::string& caption, const std::string& summary, const std::vector<std::string>& lines);
    std::string Summary() const;
    // The lines as the text shows them.
    std::vector<std::string> Lines();
    ViewKit::TCUIMemo* Memo() const { return FMemo; }
    UiKit::TLabel* SummaryLabel() const { return FSummary; }
    bool Press(const std::string& caption);

private:
    UiKit::TLabel* FSummary = nullptr;
    ViewKit::TCUIMemo* FMemo = nullptr;
    UiKit::TButton* FOK = nullptr;
};

// The navigator's folders (and, when classes are given, the objects of those classes) in a tree; for a save, a
// name as well. OK is enabled while a node that fits is chosen (and, for a save, a name is typed).
class TfrmSelectNode : public TBaseModalDlg {
    TN_CLASS(TfrmSelectNode, TBaseModalDlg)
public:
    explicit TfrmSelectNode(Rtl::TComponent* owner = nullptr);
    ~TfrmSelectNode() override;
    // objectClasses: class names whose objects may be chosen; "Folder" (or none at all) lets folders be chosen.
    void Setup(BaseViews::IEMApplication* application, const std::vector<std::string>& objectClasses,
               const std::string& title, const std::string& initialPath, bool forSave, const std::string& objectName);
    // Chooses the node of the path of names below the root ("Data/Work"); false when there is none.
    bool SelectPath(const std::string& path);
    Rtl::Intf<BaseViews::IEMTreeNode> Selected();
    bool CanChoose();
    bool CanClickOK(std::string& reason) override;
    std::string ObjectName();
    void SetObjectName(const std::string& value);
    BaseViews::TZDTreeView* Tree() const { return FTree; }
    UiKit::TButton* OkButton() const { return btnOK; }

private:
    void Fill(UiKit::TTreeNode* parent, BaseViews::IViTreeNode* node, int depth);
    bool Fits(BaseViews::IEMTreeNode* node);
    void UpdateOk();
    BaseViews::TZDTreeView* FTree = nullptr;
    UiKit::TEdit* FName = nullptr;
    std::vector<std::string> FClasses;
    bool FForSave = false;
    std::vector<Rtl::Intf<BaseViews::IEMTreeNode>> FHeld; // the nodes behind the view's items
};

// The results of a query (name, path and summary per line); OK takes the chosen one.
class TfrmQueryResults : public TBaseModalDlg {
    TN_CLASS(TfrmQueryResults, TBaseModalDlg)
public:
    explicit TfrmQueryResults(Rtl::TComponent* owner = nullptr);
    void Setup(BaseStore::IQueryResults* results, const std::string& title, const std::string& description);
    UiKit::TListBox* List() const { return FList; }
    std::string Description() const { return FDescription; }
    // The proxy of the chosen line, or none.
    Rtl::Intf<BaseStore::IPersistentProxy> Chosen();
    bool CanClickOK(std::string& reason) override;

private:
    UiKit::TListBox* FList = nullptr;
    UiKit::TLabel* FLabel = nullptr;
    std::string FDescription;
    Rtl::Intf<BaseStore::IQueryResults> FResults;
};

// The login: user name, password (never shown) and the server to log on to, each field under its label (the
// label's key takes the focus to it).
class TfrmLogin : public TBaseModalDlg {
    TN_CLASS(TfrmLogin, TBaseModalDlg)
public:
    explicit TfrmLogin(Rtl::TComponent* owner = nullptr);
    void Setup(const std::string& userName, const std::string& server);
    // The labels' texts as the authenticator's callbacks prompt them (an empty prompt keeps the label's own).
    void SetPrompts(const std::string& userName, const std::string& password, const std::string& server);
    std::string UserName();
    std::string Password();
    std::string Server();
    UiKit::TEdit* UserEdit() const { return FUser; }
    UiKit::TEdit* PasswordEdit() const { return FPassword; }
    UiKit::TEdit* ServerEdit() const { return FServer; }
    bool CanClickOK(std::string& reason) override;

private:
    UiKit::TEdit* FUser = nullptr;
    UiKit::TEdit* FPassword = nullptr;
    UiKit::TEdit* FServer = nullptr;
    UiKit::TLabel* FUserLabel = nullptr;
    UiKit::TLabel* FPasswordLabel = nullptr;
    UiKit::TLabel* FServerLabel = nullptr;
};

// The login handler of the window: the authenticator's callbacks answered through the login dialog; cancelled,
// nothing is confirmed (the authenticator refuses the login).
class TLoginDialogHandler : public Rtl::TInterfacedObject, public BaseRuntime::IQALoginHandler {
    TN_CLASS(TLoginDialogHandler, Rtl::TInterfacedObject, BaseRuntime::IQALoginHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TLoginDialogHandler(Rtl::TComponent* owner) : FOwner(owner) {}
    void HandleCallbacks(const BaseRuntime::TQALoginCallbacks& callbacks) override;

private:
    Rtl::TComponent* FOwner;
};

namespace fMainDialogs {
// The caption of a message dialog of that kind (QblForms' TMsgDlgType as a number).
std::string CaptionOfType(std::int32_t dlgType);
// Runs a dialog of the package modally, known as the active dialog meanwhile; its modal result.
int Execute(TBaseModalDlg* dialog);
// The innermost dialog that runs its modal loop now (a message or a dialog run by Execute), or null.
UiKit::TForm* ActiveDialog();
// Ends the active dialog as its Cancel button does.
void CancelDialog(UiKit::TForm* dialog);
// Ends every dialog that runs its loop (the program ends): each loop returns cancelled once it runs again.
void CancelAllDialogs();
} // namespace fMainDialogs

} // namespace BasePanes
