/*
 * Common ground of the analysis panes: it shows an analysis's title and information text, runs its
 * calculation, edits its notes and exports its summary. EMRootChanged takes the pane's root object
 * as FAnalysis and hooks its events, and EMRootChanging undoes this before the object is replaced,
 * so methods must expect FAnalysis to be null in between. Modification events refresh the title,
 * report an invalidated calculation or announce a template. EvaluateAccessRights turns the lock
 * and the rights into edit flags, after which the actions and their buttons are brought up to
 * date.
 */
#include "analysis/ui/panes/fBaseAnalysisPane.h"

#include "analysis/ui/panes/AnalysisControls.h"
#include "analysis/ui/panes/fNotesDlg.h"
#include "app/application/impZDApplication.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "model/uZDutils.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/uZDDialogs.h"
#include "ui/viewkit/ViewKitControls.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <QWidget>

#include <cinttypes>
#include <cstdio>

namespace AnalysisPanes {

using AnalysisModel::IBaseAnalysis;
using BaseModel::TEMCalculationState;
using BaseStore::IEMRoot;
using BaseStore::TModificationType;
using Rtl::Intf;

namespace {

const Rtl::TClassRegistrar RegisterBaseAnalysisPane(TEMBaseAnalysisPane::StaticClass());

// The button copies the action's caption once and does not follow its enabled state, which is why
// SyncButtons exists. The click handler keeps a bare pointer, so the action must live as long as
// the button; here both belong to the pane.
UiKit::TButton* NewBigButton(Rtl::TComponent* owner, UiKit::TWinControl* parent, UiKit::TAction* action, int left,
                             int tabOrder) {
    auto* button = Rtl::New<UiKit::TButton>(owner);
    button->SetParent(parent);
    button->SetCaption(action->Caption);
    button->SetBounds(left, 4, 108, 36);
    button->SetTabOrder(tabOrder);
    button->OnClick = [action](Rtl::TObject*) { action->Execute(); };
    return button;
}

// Compares the objects behind the interfaces, since two interface pointers to one object need not
// be equal. Null matches nothing, not even another null.
bool BasePaneSameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (!a || !b) return false;
    Intf<BaseRuntime::IVodRoot> ra = Rtl::Supports<BaseRuntime::IVodRoot>(a);
    Intf<BaseRuntime::IVodRoot> rb = Rtl::Supports<BaseRuntime::IVodRoot>(b);
    return ra && rb && ra->GetObject() == rb->GetObject();
}

} // namespace

TEMBaseAnalysisPane::TEMBaseAnalysisPane(Rtl::TComponent* owner) : BasePanes::TTemplateAwarePane(owner) { BuildForm(); }

TEMBaseAnalysisPane::~TEMBaseAnalysisPane() = default;

// Runs from the constructor and builds everything except the information memo, which
// AfterConstruction adds. Methods that can be reached earlier therefore test editInformation for
// null.
void TEMBaseAnalysisPane::BuildForm() {
    SetWidth(620);
    StatusBar = Rtl::New<TCUIStatusBar>(this);
    StatusBar->SetParent(pnlBody);
    StatusBar->SetAlign(UiKit::alBottom);
    StatusBar->SetHeight(19);
    // AfterInsertIntoFrame writes the "Calculating..." text into this first panel by its index 0,
    // so the order in which the panels are added matters.
    StatusBar->AddPanel(100);
    StatusBar->AddPanel(150, " ", true);
    StatusBar->AddPanel(50);

    pnlInformation = Rtl::New<UiKit::TPanel>(this);
    pnlInformation->SetParent(pnlBody);
    pnlInformation->SetAlign(UiKit::alTop);
    pnlInformation->SetHeight(32);
    pnlInformation->SetCaption(" ");
    auto* informationColors = Rtl::New<ViewKit::TCUIFormColorController>(pnlInformation);
    informationColors->SetColorScheme(csAreaTabSelected);
    pnlInfoLabelHost = Rtl::New<UiKit::TPanel>(this);
    pnlInfoLabelHost->SetParent(pnlInformation);
    pnlInfoLabelHost->SetAlign(UiKit::alLeft);
    pnlInfoLabelHost->SetWidth(80);
    lblInformation = Rtl::New<UiKit::TLabel>(this);
    lblInformation->SetParent(pnlInfoLabelHost);
    lblInformation->SetCaption("Information");
    lblInformation->SetBounds(4, 8, 72, 16);
    pnlInfoEditHost = Rtl::New<UiKit::TPanel>(this);
    pnlInfoEditHost->SetParent(pnlInformation);
    pnlInfoEditHost->SetAlign(UiKit::alClient);
    pnlInfoEditHost->Widget()->setContentsMargins(4, 4, 4, 4);

    lblCalcAnimation = Rtl::New<UiKit::TLabel>(this);
    lblCalcAnimation->SetParent(pnlTitle);
    lblCalcAnimation->SetAlign(UiKit::alRight);
    lblCalcAnimation->SetCaption("calc");
    lblCalcAnimation->SetWidth(32);
    lblCalcAnimation->Widget()->setToolTip("calc");
    lblCalcAnimation->SetVisible(false);

    timCalcAnimation = Rtl::New<UiKit::TTimer>(this);
    // The timer stays off until SetCalcAnimationEnabled starts it; the label is hidden for the
    // same reason.
    timCalcAnimation->SetEnabled(false);
    timCalcAnimation->OnTimer = [this](Rtl::TObject* s) { timCalcAnimationTimer(s); };

    aclAnalysis = Rtl::New<UiKit::TActionList>(this);
    actCalculate = Rtl::New<UiKit::TAction>(this);
    actCalculate->Caption = "Calculate";
    actCalculate->SetActionList(aclAnalysis);
    actCalculate->OnExecute = [this](Rtl::TObject* s) { actCalculateExecute(s); };
    // Each update of the action works out again whether calculating is possible, so the button
    // follows the analysis's state without a separate notification.
    actCalculate->OnUpdate = [this](Rtl::TObject*) { aclAnalysisUpdate(); };
    actNotes = Rtl::New<UiKit::TAction>(this);
    actNotes->Caption = "Notes";
    actNotes->SetActionList(aclAnalysis);
    actNotes->OnExecute = [this](Rtl::TObject* s) { actNotesExecute(s); };

    // The buttons are 108 wide, so this one ends at 128 + 108 = 236 and Calculate, at 240, leaves
    // a gap of 4. The tab order runs the other way: Calculate comes first. Both actions must exist
    // by now, as their captions are read here.
    btnNotes = NewBigButton(this, tbarTemplates, actNotes, 128, 2);
    btnNotes->SetOpenIndicator(true);
    btnCalculate = NewBigButton(this, tbarTemplates, actCalculate, 240, 1);
}

void TEMBaseAnalysisPane::AfterConstruction() {
    BasePanes::TTemplateAwarePane::AfterConstruction();
    SetCalcAnimationEnabled(false);
    editInformation = Rtl::New<TCUIMemo>(this);
    editInformation->SetName("editInformation");
    editInformation->SetParent(pnlInfoEditHost);
    editInformation->SetAlign(UiKit::alClient);
    editInformation->SetTabOrder(0);
    editInformation->SetTabStop(false);
    editInformation->SetEnabled(false);
    editInformation->SetReadOnly(true);
    editInformation->SetVisible(true);
    // Measured once, with a capital and a descending letter, and used for every later height of
    // the panel. A later change of the memo's font would need a new measurement.
    FInfoLineHeight = editInformation->TextHeight("Ay");
    aclAnalysisUpdate();
}

// ---- Frame

void TEMBaseAnalysisPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    BasePanes::TTemplateAwarePane::AfterInsertIntoFrame(manager);
    if (FAnalysis)
        StatusBar->SetPanelText(0, FAnalysis->GetCalculationState() == BaseModel::csCalculating ? "Calculating..." : "");
}

void TEMBaseAnalysisPane::BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) {
    BasePanes::TTemplateAwarePane::BeforeRemoveFromFrame(manager);
}

void TEMBaseAnalysisPane::Initialize() {
    BasePanes::TTemplateAwarePane::Initialize();
    RefreshTitle();
}

void TEMBaseAnalysisPane::Resized() {
    BasePanes::TTemplateAwarePane::Resized();
    FrameResize(this);
}

void TEMBaseAnalysisPane::FrameResize(Rtl::TObject*) { adjustInformationSize(); }

// ---- Information line

std::string TEMBaseAnalysisPane::GetInformation() { return editInformation ? editInformation->Text() : std::string(); }

// Needs the memo, so it may be called only after AfterConstruction has created it.
void TEMBaseAnalysisPane::SetInformation(const std::string& text) {
    editInformation->SetText(text);
    editInformation->SetFontColor(0x000000);
    adjustInformationSize();
    // repaint draws at once instead of waiting for the event loop. The height is then worked out
    // again, so a line count that changed along with the panel's layout is still taken up.
    pnlInformation->Widget()->repaint();
    adjustInformationSize();
}

void TEMBaseAnalysisPane::adjustInformationSize() {
    if (!editInformation) return;
    // The height follows the number of lines the memo reports: three lines of 15 give 3 * 15 + 16
    // = 61. FrameResize comes here as well, because a new width can wrap the text differently.
    pnlInformation->SetHeight(editInformation->LineCount() * FInfoLineHeight + 16);
}

void TEMBaseAnalysisPane::UpdateInformation() {
    // Without an analysis the text shown last stays in place.
    if (FAnalysis) SetInformation(FAnalysis->GetInformation());
}

void TEMBaseAnalysisPane::HandleInformationChanged(Rtl::TObject*) { UpdateInformation(); }

void TEMBaseAnalysisPane::DoTransferFromObject() {
    BasePanes::TTemplateAwarePane::DoTransferFromObject();
    UpdateInformation();
}

// ---- Following the analysis

void TEMBaseAnalysisPane::EMRootChanging(IEMRoot* newObject) {
    BasePanes::TTemplateAwarePane::EMRootChanging(newObject);
    if (!FAnalysis) return;
    // FAnalysis must still be the old analysis here. The binding has to equal the one
    // EMRootChanged added, or the handler would stay attached to an object the pane no longer
    // shows.
    Rtl::As<IEMRoot>(FAnalysis)->RemoveModifiedHandler(
        BaseStore::TModificationEvent::Bind<&TEMBaseAnalysisPane::HandleAnalysisChanged>(this));
    // The callback holds a pointer to this pane, so it must not outlive the link between the two.
    FAnalysis->SetOnInformationChanged(nullptr);
    FAnalysis = nullptr;
    // Only a subject the pane chose itself is taken back; one set by whoever opened the pane stays
    // for the next object.
    if (FOwnRightsSubject) {
        SetObjectRightsSubject(nullptr);
        FOwnRightsSubject = false;
    }
}

void TEMBaseAnalysisPane::EMRootChanged(IEMRoot* object) {
    BasePanes::TTemplateAwarePane::EMRootChanged(object);
    // The root is read back from the pane and not taken from the parameter, so what is hooked is
    // what GetEMRoot will return later. A null root leaves FAnalysis null.
    Intf<IEMRoot> root = GetEMRoot();
    if (!root) return;
    root->AddModifiedHandler(BaseStore::TModificationEvent::Bind<&TEMBaseAnalysisPane::HandleAnalysisChanged>(this));
    FAnalysis = Rtl::As<IBaseAnalysis>(root);
    FAnalysis->SetOnInformationChanged([this](Rtl::TObject* sender) { HandleInformationChanged(sender); });
    // The analysis is stored with its experiment: the experiment's lock and rights are the analysis' own, unless
    // whoever opened the pane named another subject.
    if (!GetObjectRightsSubject())
        if (Intf<AnalysisModel::IDataAwareAnalysis> data = Rtl::Supports<AnalysisModel::IDataAwareAnalysis>(FAnalysis))
            if (Intf<BaseModel::IExperimentDataSource> experiment = data->GetExpData())
                if (Intf<BaseStore::IEMPersistent> stored = Rtl::Supports<BaseStore::IEMPersistent>(experiment)) {
                    SetObjectRightsSubject(stored.get());
                    // Remembered so that EMRootChanging clears this subject and the next analysis
                    // can bring its own experiment. If the analysis has no experiment data or the
                    // experiment is not persistent, no subject is set.
                    FOwnRightsSubject = true;
                }
}

void TEMBaseAnalysisPane::HandleAnalysisChanged(Rtl::TObject*, IEMRoot* changed, const std::string& propertyName,
                                                TModificationType kind) {
    switch (kind) {
    case BaseStore::mtUpdate:
        // Property names are compared with their letter case.
        if (propertyName == "CalcState") {
            // Only a change to "not calculated" on the pane's own analysis counts as an
            // invalidation; the start or end of a calculation also changes CalcState but is passed
            // over here.
            if (FAnalysis && BasePaneSameObject(changed, FAnalysis.get()) &&
                FAnalysis->GetCalculationState() == BaseModel::csNotCalculated)
                DoCalcInvalidated();
        } else if (propertyName == "name") {
            Intf<IEMRoot> root = GetEMRoot();
            // The event may concern another object with a "name" property, and that must not touch
            // this title.
            if (root && BasePaneSameObject(changed, root.get())) RefreshTitle();
        }
        break;
    case BaseStore::mtBeforeTemplate:
        BeforeApplyTemplate();
        break;
    default:
        break;
    }
}

// ---- Title

void TEMBaseAnalysisPane::RefreshTitle() {
    if (FAnalysis) SetAnalysisTitle(Rtl::As<BaseStore::IEMNamedObject>(FAnalysis)->GetName());
}

void TEMBaseAnalysisPane::SetAnalysisTitle(const std::string& title) {
    // RefreshTitle is called from several places, such as Initialize, rename events and
    // TemplateApplied, so an unchanged title is dropped here before it reaches UpdateTitle.
    if (title == FAnalysisTitle) return;
    FAnalysisTitle = title;
    UpdateTitle();
}

void TEMBaseAnalysisPane::UpdateTitle() { SetTitle(FAnalysisTitle); }

void TEMBaseAnalysisPane::TemplateApplied() {
    BasePanes::TTemplateAwarePane::TemplateApplied();
    RefreshTitle();
}

// ---- Calculation

bool TEMBaseAnalysisPane::CanCalculate() { return FAnalysis && !FAnalysis->GetCalculated() && !GetAnalysisIsReadOnly(); }

// Runs the calculation between BeforeCalculation and AfterCalculation and shows the analysis's
// errors if it did not end up calculated. An exception passes on to the caller and shows no
// message here.
void TEMBaseAnalysisPane::Calculate() {
    if (!FAnalysis) return;
    // The local reference keeps the analysis alive and reachable even if the pane's object is
    // replaced while the calculation runs; the checks after it use this reference and not
    // FAnalysis.
    Intf<IBaseAnalysis> analysis = FAnalysis;
    Intf<BaseModel::ISaveCursor> cursor = BaseModel::uZDutils::ChangeCursor(BaseRuntime::tcGUI::crHourGlass);
    BeforeCalculation();
    try {
        analysis->Calculate(true);
    } catch (...) {
        // AfterCalculation must follow BeforeCalculation on the failing path too, so that whatever
        // the first one set up is ended before the exception goes on.
        AfterCalculation();
        throw;
    }
    AfterCalculation();
    if (analysis->GetCalculated()) return;
    Rtl::TStrings* errors = analysis->GetErrorList();
    // A calculation that failed without leaving an error text ends silently.
    if (!errors || errors->Count() == 0) return;
    std::string text;
    for (int i = 0; i < errors->Count(); ++i) {
        // The line break goes between entries only, so two errors give two lines with no empty one
        // at the end.
        if (i > 0) text += "\n";
        text += errors->Strings(i);
    }
    ViewKit::CUIShowMessage(text, true);
}

void TEMBaseAnalysisPane::aclAnalysisUpdate() {
    actCalculate->Enabled = CanCalculate();
    SyncButtons();
}

void TEMBaseAnalysisPane::SyncButtons() {
    // The buttons are tested because an update can arrive before BuildForm has reached them. The
    // actions are created earlier and are not tested.
    if (btnCalculate) btnCalculate->SetEnabled(actCalculate->Enabled);
    if (btnNotes) btnNotes->SetEnabled(actNotes->Enabled);
}

void TEMBaseAnalysisPane::actCalculateExecute(Rtl::TObject*) { Calculate(); }

// ---- Calculation animation

bool TEMBaseAnalysisPane::GetCalcAnimationEnabled() { return timCalcAnimation->Enabled(); }

void TEMBaseAnalysisPane::SetCalcAnimationEnabled(bool value) {
    // Switching to the state already held must not restart the animation from its first position.
    if (timCalcAnimation->Enabled() == value) return;
    if (value) {
        SetCalcAnimationPos(cap1);
        // Visibility is set at once, so the label does not wait for the first tick. It shows only
        // for a calculation that runs in the background.
        lblCalcAnimation->SetVisible(FAnalysis && FAnalysis->GetCalculationState() == BaseModel::csCalculating &&
                                     FAnalysis->GetUseBackgroundCalculation());
        timCalcAnimation->SetEnabled(true);
    } else {
        timCalcAnimation->SetEnabled(false);
        lblCalcAnimation->SetVisible(false);
    }
}

// The timer goes on ticking while nothing is being calculated and just hides the label, so a
// background calculation that starts later is picked up by the next tick.
void TEMBaseAnalysisPane::timCalcAnimationTimer(Rtl::TObject*) {
    const bool visible = FAnalysis && FAnalysis->GetCalculationState() == BaseModel::csCalculating &&
                         FAnalysis->GetUseBackgroundCalculation();
    lblCalcAnimation->SetVisible(visible);
    // Swapping the two positions makes the label blink: a tick at cap1 moves to cap2 and shows
    // "calc", and the next one moves back and blanks it.
    if (visible) SetCalcAnimationPos(FCalcAnimationPos == cap2 ? cap1 : cap2);
}

void TEMBaseAnalysisPane::SetCalcAnimationPos(TCalcAnimationPos value) {
    if (value == FCalcAnimationPos) return;
    FCalcAnimationPos = value;
    lblCalcAnimation->SetCaption(value == cap1 ? std::string() : std::string("calc"));
}

// ---- Rights

void TEMBaseAnalysisPane::EvaluateAccessRights() {
    BasePanes::TTemplateAwarePane::EvaluateAccessRights();
    // Without the active write lock nothing may be edited, whatever the rights say.
    if (!GetLockState().Contains(BaseStore::lsActiveWrite)) {
        FEditAnalysis = false;
        FCanIncludeExclude = false;
        FEditCharts = false;
    } else {
        const bool modify = GetObjectRights().Contains(BaseStore::atModify);
        FEditAnalysis = modify && HasGUIRight(BaseStore::atModify, "Analysis");
        // The "Analysis" right includes the two narrower ones. A user who has only "Analysis
        // Notes", with modify rights on the object, gets FEditCharts alone: the Notes button
        // works, but FEditAnalysis stays false.
        if (FEditAnalysis) {
            FCanIncludeExclude = true;
            FEditCharts = true;
        } else {
            FCanIncludeExclude = modify && HasGUIRight(BaseStore::atModify, "Analysis.Include/ExcludeSample");
            FEditCharts = modify && HasGUIRight(BaseStore::atModify, "Analysis Notes");
        }
    }
    actNotes->Enabled = FEditCharts;
    // Has to come after actNotes is set, because this call is what copies the actions' states to
    // the buttons.
    aclAnalysisUpdate();
}

// ---- Notes

void TEMBaseAnalysisPane::actNotesExecute(Rtl::TObject*) {
    if (!FAnalysis) return;
    // The dialog works on a local copy; the analysis is written to only when EditNotes returns
    // true, so a dismissed dialog causes no modification.
    std::string notes = FAnalysis->GetNotes();
    if (fNotesDlg::EditNotes(notes)) FAnalysis->SetNotes(notes);
}

// ---- Templates

bool TEMBaseAnalysisPane::SwitchToTemplateMode(std::string& templateName) {
    // The name is filled in although the answer is false, so a caller must go by the result and
    // not by whether a name is there.
    templateName = "EmptyTemplate";
    return false;
}

bool TEMBaseAnalysisPane::AllowApplyTemplate() {
    // Applying a template changes the analysis, so the right to edit it is required on top of the
    // base class's conditions.
    return BasePanes::TTemplateAwarePane::AllowApplyTemplate() && GetEditAnalysis();
}

bool TEMBaseAnalysisPane::AllowSaveTemplate() { return BasePanes::TTemplateAwarePane::AllowSaveTemplate(); }

// ---- Application properties

std::string TEMBaseAnalysisPane::MakeAppPropertyPath() { return getAppPropertyPath(); }

std::string TEMBaseAnalysisPane::getAppPropertyPath() {
    char identity[17];
    // Writes the pane's address as 16 upper-case hexadecimal digits, and the buffer's 17th byte
    // takes the terminator. With the short name "Kin" and the address 0x7F10A0 the last path part
    // is "Kin00000000007F10A0". This keeps panes that exist at the same time apart, but the
    // address can differ from one run to the next.
    std::snprintf(identity, sizeof identity, "%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(this));
    const std::string shortName = FAnalysis ? FAnalysis->GetShortName() : std::string();
    return getAncestorAppPropertyPath() + "/" + shortName + identity;
}

// The report is silent and is made only if an error handler can be reached. With the empty result,
// the path from getAppPropertyPath starts with "/".
std::string TEMBaseAnalysisPane::getAncestorAppPropertyPath() {
    // A pane class that reaches this has not said where its properties live; the path part stays empty.
    if (BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IErrorHandler> errors = BaseRuntime::Nelko()->GetErrorHandler())
            errors->SilentError(0, BaseRuntime::NelkoES_Error, AncestorPathMissing, 0);
    return {};
}

// ---- Summary export

void TEMBaseAnalysisPane::ExportSummary() {
    // The dialog has no owner component, so this holder frees it on each way out, including a
    // cancelled dialog and the exception below.
    Rtl::TOwned<BaseViews::TZDSaveDialog> dialog(Rtl::New<BaseViews::TZDSaveDialog>(nullptr));
    dialog->DefaultExt = "xml";
    dialog->Filter = SummaryFilter;
    if (!dialog->Execute()) return;
    Intf<BaseViews::IEMApplication> app = GetExpApp();
    // ExportFile is called on the concrete application class, so the service must really be a
    // TEMApplication. A missing service and one of another class both end in the exception.
    auto* application = app ? dynamic_cast<BaseAppViews::TEMApplication*>(app.get()) : nullptr;
    if (!application) throw BaseViews::EEMApplication("Experiment Application Service was not available!");
    application->ExportFile(dialog->FileName, Rtl::As<IEMRoot>(FAnalysis).get(), SummaryFormat);
}

} // namespace AnalysisPanes
