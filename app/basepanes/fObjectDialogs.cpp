// The object dialog, the macro choice and the about box.

#include "app/basepanes/fObjectDialogs.h"

#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModel.h"
#include "platform/rtl/Owned.h"
#include "platform/sys/BuildInfo.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/intZDCoreUI.h"

#include <QLabel>

#include <algorithm>

namespace BasePanes {

using Rtl::Intf;

namespace {

// Yields null, not an exception, when no runtime is installed, when the runtime has no service
// manager, or when the registered service does not support I. Callers therefore test the result
// and pick their own fallback.
template <class I>
Intf<I> ServiceOf() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    return manager ? Rtl::Supports<I>(manager->GetService(I::IID)) : nullptr;
}

UiKit::TLabel* NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::string& name, int top,
                        const std::string& caption) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetName(name);
    label->SetParent(parent);
    label->SetBounds(12, top, 370, 20);
    label->SetCaption(caption);
    return label;
}

// The box the running Execute shows, null when none is up. It does not own the box: Execute holds
// that in a TOwned and puts the former value back before the box goes.
TKORALAboutBox* GShownBox = nullptr;

} // namespace

// The function-local static is built on the first call, so code that runs during static
// initialization can already install a runner. The result is a reference: assigning to it installs
// the runner, and assigning an empty function brings ShowModal back.
std::function<int(TBaseModalDlg*)>& ModalDialogRunner() {
    static std::function<int(TBaseModalDlg*)> runner;
    return runner;
}

bool SaveObjectOverTree(BaseViews::IEMApplication* app, Rtl::IInterface* object, const std::string& className,
                        const std::string& title, std::string& name) {
    Intf<BaseViews::IEMGUIResources> resources = ServiceOf<BaseViews::IEMGUIResources>();
    // The registered service comes first; the shell's own resources are the fallback, and only
    // when both are null is 8059 raised.
    if (!resources) resources = BaseViews::intZDCoreUI::GUIResources();
    if (!resources)
        throw BaseModel::EEMException("GUI Service was not available!", 8059, BaseRuntime::NelkoES_Warning);
    Intf<BaseViews::ISaveObjectDialog> dialog = resources->GetSaveDialog();
    dialog->SetObjectName(name);
    dialog->SetTitle(title);
    // The node the call returns is a temporary that lives to the end of this statement, so its raw
    // pointer is valid during SetStartNode. Without an application the dialog gets no start node.
    if (app) dialog->SetStartNode(app->FindDefaultFolderNode(className).get());
    // Cancelling leaves here, before the caller's name or the object has been changed.
    if (!dialog->Execute()) return false;
    Intf<BaseViews::IViTreeNode> node(dialog->GetSelectedNode().get());
    Intf<BaseViews::IEMTreeNode> folderNode;
    // Climbs from the selected node through its parents to the nearest folder. If the user selects
    // an object inside folder B, which lies in folder A, the first parent tested is B, and the
    // object is filed there and not in A.
    for (; node && !folderNode; node = node->GetParent())
        if (auto n = Rtl::Supports<BaseViews::IEMTreeNode>(node); n && n->GetIsFolder()) folderNode = n;
    auto folder = folderNode ? Rtl::Supports<BaseStore::IFolder>(folderNode->GetTargetObj()) : nullptr;
    if (!folder)
        throw BaseModel::EEMException("No folder was chosen for the object.", 1140, BaseRuntime::NelkoES_Warning);
    // From here on a folder is certain, so the caller's name and the object are changed only once
    // both the cancel and the missing folder are ruled out.
    name = dialog->GetObjectName();
    if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(Intf<Rtl::IInterface>(object)))
        named->SetName(name);
    // The object gets its name and is initialized by the application before the folder receives it
    // as an entry. Keep this order, so that the entry is made for an object that is already set
    // up.
    if (app) app->InitNewPersistentObject(object);
    folder->AddEntry(object, "");
    return true;
}

// ---- TEMObjectDialog

TEMObjectDialog::TEMObjectDialog(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetName("EMObjectDialog");
    SetCaption("Save As");
    SetClientSize(400, 150);
    lblName = NewLabel(this, this, "lblName", 16, "Name:");
    edtName = Rtl::New<UiKit::TEdit>(this);
    edtName->SetName("edtName");
    edtName->SetParent(this);
    edtName->SetBounds(12, 40, 370, 24);
}

void TEMObjectDialog::SetObject(BaseStore::IEMPersistent* object, const std::string& className) {
    FObject = object;
    FClassName = className;
    auto named = Rtl::Supports<BaseStore::IEMNamedObject>(FObject);
    // An object without the named interface, or no object at all, leaves the edit empty, and
    // CanClickOK then asks for a name.
    edtName->SetText(named ? named->GetName() : std::string());
}

bool TEMObjectDialog::CanClickOK(std::string& reason) {
    TBaseModalDlg::CanClickOK(reason);
    // Returns at once, because the readiness check below calls through FObject. The two later
    // checks do not return early, so the user sees a missing name and an unready object together.
    if (!FObject) {
        AddReasonLine(reason, "There is no object to save.");
        return false;
    }
    bool can = true;
    if (edtName->Text().empty()) {
        AddReasonLine(reason, "Enter a name.");
        can = false;
    }
    std::string notReady;
    if (!FObject->IsReadyToSave(notReady)) {
        // An object may refuse without giving a reason; the general sentence takes its place so
        // that a disabled OK is still explained. A refusal of several lines is added line by line.
        for (const std::string& line : SplitReasonLines(notReady.empty() ? "The object cannot be saved yet." : notReady))
            AddReasonLine(reason, line);
        can = false;
    }
    return can;
}

bool TEMObjectDialog::DoApplyChanges() {
    if (!TBaseModalDlg::DoApplyChanges()) return false;
    // An application set by SetApplication wins over the service. Both may be missing;
    // SaveObjectOverTree then skips the start node and the initialization.
    Intf<BaseViews::IEMApplication> app = FApp ? FApp : ServiceOf<BaseViews::IEMApplication>();
    std::string name = edtName->Text();
    // The dialog's own caption becomes the title of the folder dialog. A false result here means
    // the user cancelled there; a missing folder arrives as an exception instead.
    if (!SaveObjectOverTree(app.get(), FObject.get(), FClassName, Caption(), name)) return false;
    // The user can alter the name in the folder dialog, so the edit takes over the name that was
    // really given.
    edtName->SetText(name);
    return true;
}

// ---- TCreateExpFromMacro

TCreateExpFromMacro::TCreateExpFromMacro(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetName("CreateExpFromMacro");
    SetCaption("New Experiment from Macro");
    SetClientSize(400, 300);
    lblMacros = NewLabel(this, this, "lblMacros", 12, "Macro:");
    lbMacros = Rtl::New<UiKit::TListBox>(this);
    lbMacros->SetName("lbMacros");
    lbMacros->SetParent(this);
    lbMacros->SetBounds(12, 36, 376, 200);
}

void TCreateExpFromMacro::SetAvailableMacros(const std::vector<std::string>& macros) {
    // FMacros and the list box hold the same texts in the same order, since the list's index is
    // later used to look up FMacros. The former choice is dropped with the former list.
    FMacros = macros;
    FSelected.clear();
    lbMacros->SetItems(macros);
    lbMacros->SetItemIndex(macros.empty() ? -1 : 0);
}

bool TCreateExpFromMacro::CanClickOK(std::string& reason) {
    TBaseModalDlg::CanClickOK(reason);
    if (FMacros.empty()) {
        AddReasonLine(reason, "No macro is available.");
        return false;
    }
    const int index = lbMacros->ItemIndex();
    if (index < 0 || index >= static_cast<int>(FMacros.size())) {
        AddReasonLine(reason, "Choose a macro.");
        return false;
    }
    return true;
}

bool TCreateExpFromMacro::DoApplyChanges() {
    if (!TBaseModalDlg::DoApplyChanges()) return false;
    const int index = lbMacros->ItemIndex();
    // The index is checked again right before it is used on the vector, so this step does not
    // depend on CanClickOK having run. -1, which stands for no selection, is refused here too.
    if (index < 0 || index >= static_cast<int>(FMacros.size())) return false;
    FSelected = FMacros[static_cast<std::size_t>(index)];
    return true;
}

// ---- The about box

TKORALAboutBox::TKORALAboutBox(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetName("KORALAboutBox");
    SetCaption("About");
    SetClientSize(400, 140);
    lblProgram = NewLabel(this, this, "lblProgram", 20, "");
    lblVersion = NewLabel(this, this, "lblVersion", 50, "");
    lblNotice = NewLabel(this, this, "lblNotice", 76, "");
    static_cast<QLabel*>(lblNotice->Widget())->setWordWrap(true);
    // Nothing to cancel: OK alone closes the box.
    btnCancel->SetVisible(false);
    SetProgram(Sys::ProductName(), Sys::BuildVersion());
    // Set last, when the three labels exist: SetControlOffset uses them, and SetClientSize above
    // would otherwise find them null. The call is virtual at the time of the resize, so a derived
    // box places its texts its own way.
    OnResize = [this](Rtl::TObject*) { SetControlOffset(); };
}

int TKORALAboutBox::PageHeight() { return std::max(0, ClientHeight() - pnlDlgBottom->Height()); }

void TKORALAboutBox::SetControlOffset() {
    // The left margin is repeated on the right: 400 wide with labels at 12 gives 400 - 24 = 376.
    const int width = std::max(0, ClientWidth() - 2 * lblProgram->Left());
    lblProgram->SetBounds(lblProgram->Left(), TextTop, width, lblProgram->Height());
    lblVersion->SetBounds(lblProgram->Left(), TextTop + 30, width, lblVersion->Height());
    // The notice takes the rest of the page and ends 4 above its bottom: it starts at TextTop + 56
    // and is PageHeight - TextTop - 60 high. On a page too low for it the height stays at 0 and
    // does not turn negative.
    lblNotice->SetBounds(lblProgram->Left(), TextTop + 56, width, std::max(0, PageHeight() - TextTop - 60));
}

void TKORALAboutBox::SetProgram(const std::string& name, const std::string& version) {
    lblProgram->SetCaption(name);
    // An empty version leaves the line blank, without a lone "Version"; "2.1" becomes "Version
    // 2.1".
    lblVersion->SetCaption(version.empty() ? std::string() : "Version " + version);
    SetCaption("About " + name);
}

std::string TKORALAboutBox::ProgramName() const { return lblProgram->Caption(); }
std::string TKORALAboutBox::VersionText() const { return lblVersion->Caption(); }

TKORALAboutBox* TKORALAboutDialog::NewBox() { return Rtl::New<TKORALAboutBox>(nullptr); }

TKORALAboutBox* TKORALAboutDialog::CreateBox() {
    TKORALAboutBox* box = NewBox();
    // The constructor has already filled in the build's name and version. They stay when there is
    // no application or its title is empty, so name and version come from the same source.
    if (Intf<BaseViews::IEMApplication> app = ServiceOf<BaseViews::IEMApplication>())
        if (!app->GetTitle().empty()) box->SetProgram(app->GetTitle(), app->GetVersion());
    return box;
}

void TKORALAboutDialog::Execute() {
    Rtl::TOwned<TKORALAboutBox> box(CreateBox());
    // Remembered so that an about box opened while another is shown hands ShownBox back to the
    // outer one when it closes.
    TKORALAboutBox* previous = GShownBox;
    GShownBox = box.get();
    try {
        FResult = ModalDialogRunner() ? ModalDialogRunner()(box.get()) : box->ShowModal();
    } catch (...) {
        // Without this, ShownBox would keep pointing at a box that is destroyed as the exception
        // leaves Execute.
        GShownBox = previous;
        throw;
    }
    GShownBox = previous;
}

TKORALAboutBox* TKORALAboutDialog::ShownBox() { return GShownBox; }

} // namespace BasePanes
