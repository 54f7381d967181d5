/*
 * Runs the window's dialogs modally and hands back what the person chose. Message forms run their
 * own event loop and are chained from the innermost outwards through GActive and each form's outer
 * link. Dialogs derived from TBaseModalDlg go through fMainDialogs::Execute, which keeps them on
 * the GDialogs stack while they run. ActiveDialog and CancelAllDialogs read both chains, so a form
 * has to leave its chain on every way out of its loop, exceptions included. A choice dialog is
 * filled by Setup first, and its CanClickOK then decides from the current contents whether OK may
 * be taken.
 */
#include "app/mainwindow/fMainDialogs.h"

#include "app/mainwindow/fNavigatorPane.h"
#include "app/basepanes/bpControls.h"

#include "foundation/base/objects/QblForms.h"
#include "persistence/intZDDatabase.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstdint>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

namespace BasePanes {

using Rtl::Intf;
namespace QF = BaseRuntime::QblForms;

namespace {
// Head of a chain linked through FOuter: the innermost message form, or null when none runs.
TModalForm* GActive = nullptr;
// The dialogs of the package in their loops, innermost last (messages keep their own chain).
std::vector<UiKit::TForm*> GDialogs;

// The names of a path, "/" or "\" between them.
std::vector<std::string> PathNames(const std::string& path) {
    // Empty names are dropped, so leading, trailing and doubled separators do not matter:
    // "/Data//Work/" gives "Data" and "Work", and "/" gives no names at all.
    std::vector<std::string> names;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) names.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) names.push_back(part);
    return names;
}
} // namespace

// ---- TModalForm

TModalForm::TModalForm(Rtl::TComponent* owner) : UiKit::TForm(owner) {}

// A form destroyed while it heads the chain hands the head back to the form it was opened from, so
// that Active() does not go on returning a destroyed one.
TModalForm::~TModalForm() {
    if (GActive == this) GActive = FOuter;
}

TModalForm* TModalForm::Active() { return GActive; }

// The strip is made on the first call, so a form that adds no button has none; later calls return
// the same panel.
UiKit::TPanel* TModalForm::ButtonBar() {
    if (!FButtonBar) {
        FButtonBar = Rtl::New<UiKit::TPanel>(this);
        FButtonBar->SetParent(this);
        FButtonBar->SetHeight(40);
        FButtonBar->SetAlign(UiKit::alBottom);
    }
    return FButtonBar;
}

// The button is owned by the form but sits in the strip. Its click handler keeps its own copy of
// the result and goes through CloseModal, so a click and a call from code end the loop in the same
// way.
UiKit::TButton* TModalForm::AddButton(const std::string& caption, int result) {
    UiKit::TPanel* bar = ButtonBar();
    auto* button = Rtl::New<UiKit::TButton>(this);
    button->SetParent(bar);
    button->SetCaption(caption);
    button->SetWidth(QF::ButtonWidth);
    button->SetAlign(UiKit::alRight);
    button->OnClick = [this, result](Rtl::TObject*) { CloseModal(result); };
    // Enter in the box is OK.
    if (result == QF::mrOk) static_cast<QPushButton*>(button->Widget())->setDefault(true);
    return button;
}

int TModalForm::ShowModal() {
    // A result left from an earlier run is cleared, so that closing the form without CloseModal
    // returns 0.
    ModalResult = 0;
    QWidget* w = Widget();
    // Modality has to be set before Show(): Qt does not apply a change to a window that is already
    // visible.
    w->setWindowModality(Qt::ApplicationModal);
    // The previous head is saved before it is replaced. With message B opened from message A, B's
    // FOuter is A, and A becomes active again when B's loop ends.
    FOuter = GActive;
    GActive = this;
    FInLoop = true;
    Show();
    // Each turn sleeps until an event arrives, handles what is pending and then looks at the form
    // again. The loop ends when the form is closed or its widget is hidden by other means.
    // Handlers run inside it, so a nested ShowModal has to return before this one can go on.
    try {
        while (!Closed() && w->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } catch (...) {
        // An exception from a handler leaves through here: the chain is restored and the window
        // hidden before it travels on, otherwise this form would stay the active one with no loop
        // running.
        FInLoop = false;
        GActive = FOuter;
        w->hide();
        throw;
    }
    FInLoop = false;
    GActive = FOuter;
    w->setWindowModality(Qt::NonModal);
    w->hide();
    return ModalResult;
}

// Stores the result and closes the form, but does not itself return from ShowModal; the loop sees
// the closed state at its next check and only then hands the result to its caller.
void TModalForm::CloseModal(int result) {
    ModalResult = result;
    Close();
}

// ---- TfrmMessage

TfrmMessage::TfrmMessage(Rtl::TComponent* owner) : TModalForm(owner) {
    SetName("frmMessage");
    SetClientSize(MinWidth, MinHeight);
    FLabel = Rtl::New<UiKit::TLabel>(this);
    FLabel->SetParent(this);
    FLabel->SetAlign(UiKit::alClient);
}

void TfrmMessage::Setup(const std::string& caption, const std::string& text, unsigned buttons) {
    SetCaption(caption);
    FText = text;
    FLabel->SetCaption(text);
    // A message is read whole: the box widens with its longest line up to a limit, wraps beyond it and grows
    // downwards until every line shows.
    auto* label = static_cast<QLabel*>(FLabel->Widget());
    // Wrapping is switched on and the margins are set before measuring, because the height asked
    // for below depends on both.
    label->setWordWrap(true);
    label->setContentsMargins(12, 12, 12, 4);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Each line is measured by itself, since the text's own line breaks stay and only the widest
    // line decides the width.
    int longest = 0;
    for (const QString& line : QString::fromStdString(text).split('\n'))
        longest = std::max(longest, label->fontMetrics().horizontalAdvance(line));
    // The 24 covers the left and right margins of 12, and 8 is spare room. A longest line of 300
    // gives 332, raised to 420; 500 gives 532; 700 gives 732, cut to 640, where the text wraps.
    const int width = std::clamp(longest + 24 + 8, MinWidth, MaxWidth);
    // The height is that of the text wrapped at the final width plus the button row: a text 180
    // high gives 224, while one 60 high gives 104 and is raised to 150.
    SetClientSize(width, std::max(MinHeight, label->heightForWidth(width) + ButtonRowHeight));
    // With no buttons asked for, the box still gets an OK, so that it can be answered.
    if (buttons == 0) buttons = QF::mbOK;
    // Right-aligned buttons stack from the right: the last added stands leftmost.
    const std::pair<unsigned, std::pair<const char*, int>> all[] = {
        {QF::mbCancel, {"Cancel", QF::mrCancel}}, {QF::mbOK, {"OK", QF::mrOk}},
        {QF::mbNo, {"No", QF::mrNo}},             {QF::mbYes, {"Yes", QF::mrYes}}};
    // Each new button goes to the front of FButtons, which keeps the list in reading order from
    // the left. For Yes, No and Cancel the buttons are added as Cancel, No, Yes, and the list ends
    // as Yes, No, Cancel.
    for (const auto& [bit, b] : all)
        if (buttons & bit) FButtons.insert(FButtons.begin(), AddButton(b.first, b.second));
}

std::vector<std::string> TfrmMessage::ButtonCaptions() const {
    std::vector<std::string> captions;
    for (UiKit::TButton* b : FButtons) captions.push_back(b->Caption());
    return captions;
}

// Clicks the real button, so the form closes by the same path as for a person. The caption has to
// match exactly.
bool TfrmMessage::Press(const std::string& caption) {
    for (UiKit::TButton* b : FButtons)
        if (b->Caption() == caption) {
            b->Click();
            return true;
        }
    return false;
}

// ---- TfrmMessageList

TfrmMessageList::TfrmMessageList(Rtl::TComponent* owner) : TModalForm(owner) {
    SetName("frmMessageList");
    SetClientSize(560, 360);
    FOK = AddButton("OK", QF::mrOk);
    FSummary = Rtl::New<UiKit::TLabel>(this);
    FSummary->SetParent(this);
    FSummary->SetHeight(40);
    FSummary->SetAlign(UiKit::alTop);
    static_cast<QLabel*>(FSummary->Widget())->setWordWrap(true);
    FMemo = Rtl::New<TCUIMemo>(this);
    FMemo->SetParent(this);
    FMemo->SetAlign(UiKit::alClient);
    FMemo->SetReadOnly(true);
    // Long lines stay whole (the text scrolls sideways), so that each message reads as one line.
    static_cast<QPlainTextEdit*>(FMemo->Widget())->setLineWrapMode(QPlainTextEdit::NoWrap);
    Widget()->setMinimumSize(320, 200);
}

void TfrmMessageList::Setup(const std::string& caption, const std::string& summary,
                            const std::vector<std::string>& lines) {
    SetCaption(caption);
    FSummary->SetCaption(summary);
    std::string text;
    // The break goes before every line but the first, so the text does not end in an empty line.
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    FMemo->SetText(text);
}

std::string TfrmMessageList::Summary() const { return FSummary->Caption(); }

// Splits the shown text again instead of keeping the list given to Setup, so a message that holds
// a line break itself comes back as several lines. An empty text gives no lines, not one empty
// line.
std::vector<std::string> TfrmMessageList::Lines() {
    std::vector<std::string> lines;
    const std::string text = FMemo->Text();
    if (text.empty()) return lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find('\n', from);
        // For "a\nb" the first turn finds the break at 1 and takes "a"; the second starts at 2,
        // finds none, takes the rest, "b", and ends the loop.
        lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return lines;
}

bool TfrmMessageList::Press(const std::string& caption) {
    if (caption != FOK->Caption()) return false;
    FOK->Click();
    return true;
}

// ---- TfrmSelectNode

TfrmSelectNode::TfrmSelectNode(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetName("frmSelectNode");
    SetClientSize(360, 420);
    FTree = Rtl::New<BaseViews::TZDTreeView>(this);
    FTree->SetParent(this);
    FTree->SetAlign(UiKit::alClient);
    auto* tree = static_cast<QTreeWidget*>(FTree->Widget());
    // Qt reports a change of current item here, and the view's own selection is brought into step
    // before OK is judged, because CanClickOK reads FTree->Selected(). The comparison avoids
    // setting a node that is already selected. When no item is current, only the OK state is
    // refreshed.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        auto* node = item ? static_cast<UiKit::TTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
        if (node && FTree->Selected() != node) FTree->SetSelected(node);
        UpdateOk();
    });
}

TfrmSelectNode::~TfrmSelectNode() = default;

void TfrmSelectNode::Setup(BaseViews::IEMApplication* application, const std::vector<std::string>& objectClasses,
                           const std::string& title, const std::string& initialPath, bool forSave,
                           const std::string& objectName) {
    SetCaption(title);
    // The classes and the save mode have to be stored before the tree is filled, since Fill and
    // Fits read them to decide which nodes appear.
    FClasses = objectClasses;
    FForSave = forSave;
    // The name field exists only for a save; elsewhere a null FName means there is no name to ask
    // for. Typing in it refreshes the OK state, because an empty name blocks OK.
    if (forSave) {
        FName = Rtl::New<UiKit::TEdit>(this);
        FName->SetParent(this);
        FName->SetAlign(UiKit::alBottom);
        FName->SetText(objectName);
        if (auto* line = qobject_cast<QLineEdit*>(FName->Widget()))
            QObject::connect(line, &QLineEdit::textChanged, line, [this](const QString&) { UpdateOk(); });
    }
    // The items and FHeld are emptied together: each item carries a position in FHeld, which would
    // point at the wrong node if only one of them were renewed.
    FTree->Clear();
    FHeld.clear();
    // The root itself gets no item; its children become the top level, which is why paths start
    // below the root.
    if (application)
        if (Intf<BaseViews::IViTreeNode> root = application->GetRoot()) Fill(nullptr, root.get(), 0);
    // The result is not looked at: when the path is not found, the dialog simply opens without
    // that choice made.
    if (!initialPath.empty()) SelectPath(initialPath);
    UpdateOk();
}

// Decides whether a node may be chosen, not whether it is listed. Folders fit for a save, or when
// the classes are empty or name "Folder"; another object fits when its class name or its category
// matches one of the classes, so with no classes given only folders fit.
bool TfrmSelectNode::Fits(BaseViews::IEMTreeNode* node) {
    if (!node) return false;
    const bool folders = FClasses.empty() || std::find(FClasses.begin(), FClasses.end(), "Folder") != FClasses.end();
    if (node->GetIsFolder()) return folders || FForSave;
    for (const auto& c : FClasses)
        if (Rtl::SameText(c, node->GetObjClassName()) || Rtl::SameText(c, node->GetObjCategory())) return true;
    return false;
}

// Adds the children of a node below the parent item and goes down into each folder. Folders are
// listed even when they cannot be chosen, as the way to the objects inside them; other objects
// appear only when they fit, and not at all for a save.
void TfrmSelectNode::Fill(UiKit::TTreeNode* parent, BaseViews::IViTreeNode* node, int depth) {
    // Folders are opened on the way (the navigator loads them from the store); deep trees stop at 12 levels.
    if (depth > 12) return;
    // Has to come before the count is read, so that the loop sees the loaded children.
    node->LoadChildren();
    for (std::int32_t i = 0; i < node->GetChildCount(); ++i) {
        Intf<BaseViews::IEMTreeNode> child = Rtl::Supports<BaseViews::IEMTreeNode>(node->GetChildren(i));
        if (!child || TNavigatorPane::NodeHidden(child.get())) continue;
        if (!child->GetIsFolder() && (FForSave || !Fits(child.get()))) continue;
        // The node is stored first, so the size of FHeld is its position counted from 1. The first
        // node gets 1 and lies at FHeld[0]; an item's data of 0 is thus left to mean no node.
        FHeld.push_back(child);
        UiKit::TTreeNode* item =
            FTree->AddChild(parent, child->GetName(), reinterpret_cast<void*>(static_cast<std::intptr_t>(FHeld.size())));
        if (child->GetIsFolder()) Fill(item, child.get(), depth + 1);
    }
}

// Walks one level per name, comparing with SameText. For "Data/Work" it looks for "Data" among the
// items without a parent, then for "Work" among the children of that item. If siblings share a
// name, the last one is taken. A missing name, or a path without names, returns false and leaves
// the selection as it was.
bool TfrmSelectNode::SelectPath(const std::string& path) {
    UiKit::TTreeNode* found = nullptr;
    std::vector<UiKit::TTreeNode*> level;
    for (UiKit::TTreeNode* n : FTree->Nodes())
        if (!n->Parent()) level.push_back(n);
    for (const std::string& name : PathNames(path)) {
        found = nullptr;
        for (UiKit::TTreeNode* n : level)
            if (Rtl::SameText(n->Text(), name)) found = n;
        if (!found) return false;
        level.clear();
        for (int i = 0; i < found->Count(); ++i) level.push_back(found->Item(i));
    }
    if (!found) return false;
    FTree->SetSelected(found);
    UpdateOk();
    return true;
}

// Turns the item's data back into a node: 3 leads to FHeld[2]. Anything outside 1 to the size of
// FHeld gives null.
Intf<BaseViews::IEMTreeNode> TfrmSelectNode::Selected() {
    UiKit::TTreeNode* n = FTree->Selected();
    if (!n) return nullptr;
    const auto index = static_cast<std::size_t>(reinterpret_cast<std::intptr_t>(n->Data()));
    return index >= 1 && index <= FHeld.size() ? FHeld[index - 1] : nullptr;
}

std::string TfrmSelectNode::ObjectName() { return FName ? Rtl::Trim(FName->Text()) : std::string(); }

void TfrmSelectNode::SetObjectName(const std::string& value) {
    if (FName) FName->SetText(value);
    UpdateOk();
}

bool TfrmSelectNode::CanChoose() {
    std::string reason;
    return CanClickOK(reason);
}

// An empty reason is what means yes, so it is cleared first. A save needs a folder and a name that
// is not blank; otherwise the chosen node has to pass Fits, since the tree may also show folders
// that cannot be chosen.
bool TfrmSelectNode::CanClickOK(std::string& reason) {
    reason.clear();
    Intf<BaseViews::IEMTreeNode> node = Selected();
    if (FForSave) {
        if (!node || !node->GetIsFolder()) reason = "Choose the folder to save in.";
        else if (ObjectName().empty()) reason = "Type a name.";
    } else if (!node || !Fits(node.get())) {
        reason = "Choose one of the items that can be opened here.";
    }
    return reason.empty();
}

void TfrmSelectNode::UpdateOk() { UpdateOKState(); }

// ---- TfrmQueryResults

TfrmQueryResults::TfrmQueryResults(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetName("frmQueryResults");
    SetClientSize(480, 320);
    FLabel = Rtl::New<UiKit::TLabel>(this);
    FLabel->SetParent(this);
    FLabel->SetHeight(24);
    FLabel->SetAlign(UiKit::alTop);
    FList = Rtl::New<UiKit::TListBox>(this);
    FList->SetParent(this);
    FList->SetAlign(UiKit::alClient);
}

void TfrmQueryResults::Setup(BaseStore::IQueryResults* results, const std::string& title,
                             const std::string& description) {
    SetCaption(title.empty() ? std::string("Query Results") : title);
    FDescription = description;
    FLabel->SetCaption(description);
    FResults = results;
    std::vector<std::string> lines;
    // Every result gets a line, an empty one if its proxy is null, because Chosen uses the line's
    // index as the index into the results. A result with a path reads "Name  (Path)".
    if (results)
        for (std::int32_t i = 0; i < results->GetCount(); ++i) {
            Intf<BaseStore::IPersistentProxy> p = results->GetItems(i);
            std::string line = p ? p->GetName() : std::string();
            if (p && !p->GetPath().empty()) line += "  (" + p->GetPath() + ")";
            lines.push_back(line);
        }
    FList->SetItems(lines);
    // The first line is chosen from the start, so a single result can be accepted at once.
    if (!lines.empty()) FList->SetItemIndex(0);
}

bool TfrmQueryResults::CanClickOK(std::string& reason) {
    reason = Chosen() ? std::string() : std::string("Choose one of the results.");
    return reason.empty();
}

// Asks the results again by the list's index; no results, no chosen line or an index past the
// current count all give null, which CanClickOK reports as nothing chosen.
Intf<BaseStore::IPersistentProxy> TfrmQueryResults::Chosen() {
    const int index = FList->ItemIndex();
    if (!FResults || index < 0 || index >= FResults->GetCount()) return nullptr;
    return FResults->GetItems(index);
}

// ---- TfrmLogin

TfrmLogin::TfrmLogin(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetName("frmLogin");
    SetCaption("Log On");
    SetClientSize(320, 220);
    // Each field under its own label, in the order the authenticator asks: user name, password, server.
    const char* captions[] = {"&User name:", "&Password:", "Lo&g on to:"};
    UiKit::TLabel** labels[] = {&FUserLabel, &FPasswordLabel, &FServerLabel};
    UiKit::TEdit** edits[] = {&FUser, &FPassword, &FServer};
    for (int i = 0; i < 3; ++i) {
        auto* label = Rtl::New<UiKit::TLabel>(this);
        label->SetParent(this);
        label->SetCaption(captions[i]);
        label->SetHeight(18);
        label->SetAlign(UiKit::alTop);
        auto* edit = Rtl::New<UiKit::TEdit>(this);
        edit->SetParent(this);
        edit->SetHeight(24);
        edit->SetAlign(UiKit::alTop);
        // Ties the label to its field, so the key marked by "&" in the caption moves the focus
        // there.
        label->SetFocusControl(edit);
        *labels[i] = label;
        *edits[i] = edit;
    }
    // The password is never shown.
    if (auto* line = qobject_cast<QLineEdit*>(FPassword->Widget())) line->setEchoMode(QLineEdit::Password);
}

void TfrmLogin::Setup(const std::string& userName, const std::string& server) {
    FUser->SetText(userName);
    FServer->SetText(server);
    FPassword->SetText("");
    // Typing starts where the first thing is missing: the name, or the password of a name already known.
    SetActiveControl(Rtl::Trim(userName).empty() ? FUser : FPassword);
}

void TfrmLogin::SetPrompts(const std::string& userName, const std::string& password, const std::string& server) {
    const std::pair<UiKit::TLabel*, const std::string*> prompts[] = {
        {FUserLabel, &userName}, {FPasswordLabel, &password}, {FServerLabel, &server}};
    for (const auto& [label, prompt] : prompts)
        if (!prompt->empty()) label->SetCaption(*prompt);
}

// Only the user name is required; an empty password or server does not block OK.
bool TfrmLogin::CanClickOK(std::string& reason) {
    reason = UserName().empty() ? std::string("Type the user name.") : std::string();
    return reason.empty();
}

std::string TfrmLogin::UserName() { return Rtl::Trim(FUser->Text()); }
// Unlike the name and the server, the password is not trimmed, since blanks may belong to it.
std::string TfrmLogin::Password() { return FPassword->Text(); }
std::string TfrmLogin::Server() { return Rtl::Trim(FServer->Text()); }

// Collects the callbacks, shows the dialog with their prompts and present values, and writes the
// answers back into them. Each kind may be absent: its prompt and value are then empty and its
// answer is dropped.
void TLoginDialogHandler::HandleCallbacks(const BaseRuntime::TQALoginCallbacks& callbacks) {
    Intf<BaseRuntime::IQANameCallback> name;
    Intf<BaseRuntime::IQAPasswordCallback> password;
    Intf<BaseRuntime::IQAServerCallback> server;
    Intf<BaseRuntime::IQAConfirmationCallback> confirm;
    // The first callback of each kind is kept and later ones of the same kind are passed over. All
    // four are tried on each entry, so one object may serve several kinds.
    for (const auto& c : callbacks) {
        if (!name) name = Rtl::Supports<BaseRuntime::IQANameCallback>(c);
        if (!password) password = Rtl::Supports<BaseRuntime::IQAPasswordCallback>(c);
        if (!server) server = Rtl::Supports<BaseRuntime::IQAServerCallback>(c);
        if (!confirm) confirm = Rtl::Supports<BaseRuntime::IQAConfirmationCallback>(c);
    }
    Rtl::TOwned<TfrmLogin> dialog(Rtl::New<TfrmLogin>(FOwner));
    dialog->SetPrompts(name ? name->GetPrompt() : std::string(), password ? password->GetPrompt() : std::string(),
                       server ? server->GetPrompt() : std::string());
    dialog->Setup(name ? name->GetName() : std::string(), server ? server->GetServer() : std::string());
    // On any result but OK the name, password and server callbacks stay untouched, and only the
    // confirmation, if there is one, is set to 0.
    if (fMainDialogs::Execute(dialog.get()) != mrOk) {
        if (confirm) confirm->SetConfirmation(0);
        return;
    }
    if (name) name->SetName(dialog->UserName());
    if (password) {
        std::string secret = dialog->Password();
        password->SetPassword(secret);
        secret.assign(secret.size(), '\0');
        dialog->PasswordEdit()->SetText("");
    }
    // A server field left blank keeps the value the callback already had.
    if (server && !dialog->Server().empty()) server->SetServer(dialog->Server());
    if (confirm) confirm->SetConfirmation(1);
}

namespace fMainDialogs {
// Puts the dialog on the stack for exactly as long as its loop runs. Nested calls return in
// reverse order, so removing the last entry removes this dialog, also when an exception passes
// through.
int Execute(TBaseModalDlg* dialog) {
    GDialogs.push_back(dialog);
    try {
        const int result = dialog->ShowModal();
        GDialogs.pop_back();
        return result;
    } catch (...) {
        GDialogs.pop_back();
        throw;
    }
}

UiKit::TForm* ActiveDialog() {
    // The later of the two chains is the inner one: a message opened from a dialog, or the reverse.
    UiKit::TForm* dialog = GDialogs.empty() ? nullptr : GDialogs.back();
    TModalForm* message = TModalForm::Active();
    // With both chains occupied, the message counts as the inner one if the dialog owns it or the
    // dialog is not visible. A dialog opened over a message that it does not own is returned by
    // the next test instead.
    if (message && message->InModalLoop() && (!dialog || message->Owner() == dialog || !dialog->Widget()->isVisible()))
        return message;
    if (auto* modal = dynamic_cast<TBaseModalDlg*>(dialog); modal && modal->IsModal()) return dialog;
    return message && message->InModalLoop() ? message : nullptr;
}

// Goes from the innermost outwards in each chain. The stack does not shrink while it is walked,
// because Execute removes a dialog only after its ShowModal has returned.
void CancelAllDialogs() {
    for (auto it = GDialogs.rbegin(); it != GDialogs.rend(); ++it) CancelDialog(*it);
    for (TModalForm* form = GActive; form; form = form->Outer())
        if (form->InModalLoop()) form->CloseModal(QF::mrCancel);
}

// The two kinds of form end differently: a package dialog through its Cancel click, a message form
// by closing with mrCancel. Null or any other form is left alone.
void CancelDialog(UiKit::TForm* dialog) {
    if (auto* modal = dynamic_cast<TBaseModalDlg*>(dialog)) modal->ClickCancel();
    else if (auto* form = dynamic_cast<TModalForm*>(dialog)) form->CloseModal(QF::mrCancel);
}

// The number is cast to the enum unchecked; values without a case of their own, unknown numbers
// included, get the default caption.
std::string CaptionOfType(std::int32_t dlgType) {
    switch (static_cast<QF::TMsgDlgType>(dlgType)) {
    case QF::TMsgDlgType::Warning: return "Warning";
    case QF::TMsgDlgType::Error: return "Error";
    case QF::TMsgDlgType::Information: return "Information";
    case QF::TMsgDlgType::Confirmation: return "Confirm";
    default: return "Thermion 7";
    }
}
} // namespace fMainDialogs

} // namespace BasePanes
