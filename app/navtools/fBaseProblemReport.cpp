/*
 * Drives a modal dialog that shows what a report holds, lets the user edit rich-text notes in an
 * embedded pane and asks for a file name. Construction builds only the frame: the item list, the
 * notes document and the pane come from Loaded, which has to run after the constructor because it
 * calls the virtual GetNotesHost. The setters then fill the form, and ShowModal waits until
 * CloseWith stores a result or the window goes away. The pane and the text accessors work on the
 * same notes document.
 */
#include "app/navtools/fBaseProblemReport.h"

#include "app/ZDFormAdapters.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/impAppProperty.h"
#include "model/impDUDuvModel.h"
#include "model/intDUDuvModel.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/intZDApplication.h"
#include "ui/shell/intZDCoreUI.h"

#include <QEventLoop>
#include <QWidget>

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseAppViews {

namespace {

// Reaches the concrete document through IVodRoot and a dynamic_cast; null, an object without that
// interface and an object of another class all give nullptr. The result is a plain pointer, so the
// caller must hold its own reference to the object.
BaseModel::TRTFdocument* AsRTFdocument(Rtl::IInterface* object) {
    Intf<IVodRoot> root = object ? Rtl::Supports<IVodRoot>(Intf<Rtl::IInterface>(object)) : nullptr;
    return root ? dynamic_cast<BaseModel::TRTFdocument*>(root->GetObject()) : nullptr;
}

} // namespace

TfrmBaseProblemReport::TfrmBaseProblemReport(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetName("frmBaseProblemReport");
    SetCaption("Problem Report");
    SetBounds(0, 0, 486, 395);
    OnShow = [this](Rtl::TObject*) { FormShow(); };
}

void TfrmBaseProblemReport::BeforeDestruction() {
    try {
        TUiKitForm adapter(this);
        BaseModel::intFormProperties::FormPropertyMgr()->SaveForm(&adapter);
    } catch (const Rtl::Exception&) {
        // The geometry is a convenience: a window that cannot keep it still closes.
    }
    // Both fields refer to the same pane: FEditor holds the reference, FEditorPane is a plain
    // pointer that must not outlive it.
    FEditor = nullptr;
    FEditorPane = nullptr;
    UiKit::TForm::BeforeDestruction();
}

TfrmBaseProblemReport::~TfrmBaseProblemReport() {
    // The form owns this list through a plain pointer, which is null when Loaded never ran.
    if (FInformation) FInformation->Free();
    FInformation = nullptr;
}

void TfrmBaseProblemReport::Loaded() {
    FInformation = Rtl::New<Rtl::TStringList>();
    // Connected before any item is added, so the first SetInformation already reaches the
    // descendant's handler.
    FInformation->OnChange = [this](Rtl::TObject* sender) { handleInformationChanged(sender); };

    FNotes = AsNotesDocument(Schema()->CreateObject("RTFdocument", nullptr, "User notes").get());

    BaseViews::IViPane* pane = BaseViews::PaneFactory().CreatePane(this, "RTFdocument", "");
    Intf<BaseViews::IEMObjectEditor> editor =
        pane ? Rtl::Supports<BaseViews::IEMObjectEditor>(Intf<Rtl::IInterface>(pane)) : nullptr;
    if (!editor)
        throw BaseModel::EEMException("The pane registered to edit RTFdocument objects does not support the "
                                      "IEMObjectEditor interface!",
                                      1097, NelkoES_Warning);
    FEditorPane = pane;
    FEditor = Intf<Rtl::IInterface>(pane);

    // Each missing step leaves app empty, so the single check below covers them all.
    Intf<BaseViews::IEMApplication> app;
    if (NelkoInstalled())
        if (Intf<IServiceManager> manager = Nelko()->GetServiceManager())
            if (Intf<IService> service = manager->GetService(BaseViews::IEMApplication::IID))
                app = Rtl::Supports<BaseViews::IEMApplication>(service);
    if (!app) throw BaseModel::EEMException("No IEMApplication service available!", 1098, NelkoES_Warning);

    pane->SetViApplication(app.get());
    pane->Initialize();
    pane->ChangeParent(GetNotesHost());
    if (UiKit::TControl* control = pane->GetPaneControl()) control->SetAlign(UiKit::alClient);
    pane->SetVisible(true);
    // A pane without the edit actions gets the notes as its model object instead.
    if (auto actions = Rtl::Supports<IEMObjectEditorActions>(FEditor)) actions->EditObject(FNotes.get());
    else if (auto child = Rtl::Supports<BaseViews::IExpChildPane>(FEditor)) child->SetModelObject(FNotes.get());
}

Intf<BaseStore::IEMRoot> TfrmBaseProblemReport::AsNotesDocument(Rtl::IInterface* made) {
    if (!AsRTFdocument(made))
        throw BaseModel::EEMException(
            "The object type RTFdocument does not support the IRTFdocument interface!", 1096, NelkoES_Warning);
    return Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(made));
}

// Loaded calls this to place the pane, so a descendant without its own override fails there, with
// its runtime class name in the message.
UiKit::TWinControl* TfrmBaseProblemReport::GetNotesHost() {
    throw BaseModel::EEMException("Class " + std::string(ClassName()) + " needs to override GetNotesHost and not call inherited.",
                                  1099, NelkoES_Warning);
}

void TfrmBaseProblemReport::FormShow() {
    if (auto actions = Rtl::Supports<IEMObjectEditorActions>(FEditor)) actions->PrepareDisplay();
}

// Copies the strings, so the caller keeps its list; null just empties ours. Does nothing before
// Loaded. The list from Information() must not be passed in, as it is cleared before the copy
// starts.
void TfrmBaseProblemReport::SetInformation(const Rtl::TStrings* value) {
    if (!FInformation) return;
    FInformation->BeginUpdate();
    FInformation->Clear();
    if (value)
        for (int i = 0; i < value->Count(); ++i) FInformation->Add(value->Strings(i));
    FInformation->EndUpdate();
}

std::string TfrmBaseProblemReport::NotesText() {
    BaseModel::TRTFdocument* doc = AsRTFdocument(FNotes.get());
    return doc ? doc->GetText() : std::string();
}

void TfrmBaseProblemReport::SetNotesText(const std::string& text) {
    if (BaseModel::TRTFdocument* doc = AsRTFdocument(FNotes.get())) doc->SetText(text);
}

void TfrmBaseProblemReport::CloseWith(TModalResult result) {
    FModalResult = result;
    if (QWidget* w = Widget()) w->hide();
}

TfrmBaseProblemReport::TModalResult TfrmBaseProblemReport::ShowModal() {
    // Cleared on each run because the same form is shown again after a failed save; an old mrOk
    // would end the loop at once.
    FModalResult = mrNone;
    QWidget* w = Widget();
    // Qt applies a change of modality only when the window is next shown, so this comes before
    // show().
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    QEventLoop loop;
    while (FModalResult == mrNone && w->isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    w->hide();
    // Hidden with no result stored means the window itself was closed.
    if (FModalResult == mrNone) FModalResult = mrCancel;
    return FModalResult;
}

// ---- The package's form

TfrmProblemReport::TfrmProblemReport(Rtl::TComponent* owner) : TfrmBaseProblemReport(owner) {
    SetName("frmProblemReport");
    auto* top = new UiKit::TLabel(this);
    top->SetParent(this);
    top->SetBounds(0, 0, 486, 20);
    top->SetAlign(UiKit::alTop);
    top->SetCaption("The report holds:");
    lbInformation = new UiKit::TListBox(this);
    lbInformation->SetName("lbInformation");
    lbInformation->SetParent(this);
    lbInformation->SetBounds(0, 20, 486, 110);
    lbInformation->SetAlign(UiKit::alTop);

    auto* bottom = new UiKit::TPanel(this);
    bottom->SetParent(this);
    bottom->SetAlign(UiKit::alBottom);
    bottom->SetHeight(64);
    auto* fileLabel = new UiKit::TLabel(this);
    fileLabel->SetParent(bottom);
    fileLabel->SetBounds(8, 8, 60, 20);
    fileLabel->SetCaption("File:");
    edFilename = new UiKit::TEdit(this);
    edFilename->SetName("edFilename");
    edFilename->SetParent(bottom);
    edFilename->SetBounds(70, 6, 400, 22);
    btnOK = new UiKit::TButton(this);
    btnOK->SetName("btnOK");
    btnOK->SetParent(bottom);
    // The buttons end at 470 (395 + 75), in line with the file name edit (70 + 400), and stand 10
    // apart (310 + 75 = 385).
    btnOK->SetBounds(310, 34, 75, 25);
    btnOK->SetCaption("OK");
    btnOK->OnClick = [this](Rtl::TObject*) { CloseWith(mrOk); };
    btnCancel = new UiKit::TButton(this);
    btnCancel->SetName("btnCancel");
    btnCancel->SetParent(bottom);
    btnCancel->SetBounds(395, 34, 75, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->OnClick = [this](Rtl::TObject*) { CloseWith(mrCancel); };

    auto* notesLabel = new UiKit::TLabel(this);
    notesLabel->SetParent(this);
    notesLabel->SetBounds(0, 130, 486, 20);
    notesLabel->SetAlign(UiKit::alTop);
    notesLabel->SetCaption("Notes:");
    pnlNotes = new UiKit::TPanel(this);
    pnlNotes->SetName("pnlNotes");
    pnlNotes->SetParent(this);
    pnlNotes->SetAlign(UiKit::alClient);
}

void TfrmProblemReport::handleInformationChanged(Rtl::TObject*) {
    std::vector<std::string> items;
    if (Rtl::TStringList* list = Information())
        for (int i = 0; i < list->Count(); ++i) items.push_back(list->Strings(i));
    lbInformation->SetItems(items);
}

std::string TfrmProblemReport::GetFilename() {
    return edFilename->Text();
}

// Typing changes only the edit, which is why GetFilename reads it there; the base's copy keeps the
// last value set by code.
void TfrmProblemReport::SetFilename(const std::string& value) {
    TfrmBaseProblemReport::SetFilename(value);
    edFilename->SetText(value);
}

namespace {
const Rtl::TClassRegistrar RegisterBaseForm(TfrmBaseProblemReport::StaticClass());
const Rtl::TClassRegistrar RegisterForm(TfrmProblemReport::StaticClass());
} // namespace

} // namespace BaseAppViews
