/*
 * Lets the user choose type, subset, program and name for a new analysis and creates it in the
 * experiment. The choices flow from the boxes through UpdateSetup into one setup object, which is
 * replaced whenever another type is picked. OK on the first page either creates the analysis at
 * once or, when a pane is registered for the setup's class, moves on to a second page where that
 * pane completes the setup. Both ways end in CreateAnalysis, whose result Execute hands back. The
 * combo entries carry indexes into the model's lists, not their own positions.
 */
#include "analysis/ui/panes/fCreateAnalysisDlg.h"

#include "analysis/ui/panes/AnalysisControls.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/impDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"
#include "ui/shell/intViApplication.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <QWidget>

namespace AnalysisPanes {

using namespace BaseModel;
using AnalysisModel::IBaseAnalysis;
using AnalysisModel::IProgramSetupInfo;
using AnalysisModel::ISubsetSetupInfo;
using Rtl::Intf;

namespace {

const Rtl::TClassRegistrar RegisterDialog(TfrmCreateAnalysisDlg::StaticClass());

constexpr int PageCreate = 0;
constexpr int PageSetup = 1;

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // The separator depends on the text so far, so "A" and "B" give two lines without a break
        // at the end, and an empty list gives an empty text.
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

std::string NameOf(Rtl::IInterface* object) {
    Intf<IEMNamedObject> named = object ? Rtl::Supports<IEMNamedObject>(object) : nullptr;
    return named ? named->GetName() : std::string();
}

// Compares by content, since the type handed to the dialog and the one in the create list may be
// different objects. A null on either side matches nothing, so without a remembered type no entry
// gets selected.
bool Equivalent(IAnalysisType* a, IAnalysisType* b) {
    if (!a || !b) return false;
    Intf<BaseRuntime::IIntfPersistent> pa = Rtl::Supports<BaseRuntime::IIntfPersistent>(a);
    Intf<BaseRuntime::IIntfPersistent> pb = Rtl::Supports<BaseRuntime::IIntfPersistent>(b);
    return pa && pb && pa->EquivalentTo(pb.get());
}

UiKit::TLabel* NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::string& caption, int top) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetBounds(12, top, 96, 16);
    return label;
}

TCUIComboBox* NewCombo(Rtl::TComponent* owner, UiKit::TWinControl* parent, int top) {
    auto* box = Rtl::New<TCUIComboBox>(owner);
    box->SetParent(parent);
    box->SetBounds(112, top, 309, 22);
    box->Mandatory = true;
    return box;
}

// Makes a gap of 4: as height for a top spacer, as width for any other alignment, which suits the
// left and right ones used here.
UiKit::TPanel* NewSpacer(Rtl::TComponent* owner, UiKit::TWinControl* parent, UiKit::TAlign align) {
    auto* spacer = Rtl::New<UiKit::TPanel>(owner);
    spacer->SetParent(parent);
    spacer->SetAlign(align);
    if (align == UiKit::alTop)
        spacer->SetHeight(4);
    else
        spacer->SetWidth(4);
    return spacer;
}

} // namespace

TfrmCreateAnalysisDlg::TfrmCreateAnalysisDlg(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) { BuildForm(); }

TfrmCreateAnalysisDlg::~TfrmCreateAnalysisDlg() = default;

void TfrmCreateAnalysisDlg::BuildForm() {
    SetCaption("Create new analysis");
    SetBounds(Left(), Top(), 439, 466);
    nbkMain = Rtl::New<ViewKit::TCUIPageControl>(this);
    nbkMain->SetParent(this);
    nbkMain->SetAlign(UiKit::alClient);
    nbkMain->SetTabHeight(0);
    pCreate = nbkMain->AddPage("pCreate");
    pSetup = nbkMain->AddPage("pSetup");

    pnlAnalysisInfo = Rtl::New<UiKit::TPanel>(this);
    pnlAnalysisInfo->SetParent(pCreate);
    pnlAnalysisInfo->SetAlign(UiKit::alTop);
    pnlAnalysisInfo->SetHeight(116);
    // The rows are 28 apart, with each label 4 below the top of its field. The last field starts
    // at 92 and is 22 high, so it ends at 114 within the panel's 116; another row needs a higher
    // panel.
    lblAnalysisType = NewLabel(this, pnlAnalysisInfo, "Analysis Type", 12);
    cbAnalysisType = NewCombo(this, pnlAnalysisInfo, 8);
    lblSubset = NewLabel(this, pnlAnalysisInfo, "Subset", 40);
    cbSubset = NewCombo(this, pnlAnalysisInfo, 36);
    lblProgram = NewLabel(this, pnlAnalysisInfo, "Program", 68);
    cbProgram = NewCombo(this, pnlAnalysisInfo, 64);
    lblName = NewLabel(this, pnlAnalysisInfo, "Name", 96);
    editName = Rtl::New<UiKit::TEdit>(this);
    editName->SetParent(pnlAnalysisInfo);
    editName->SetBounds(112, 92, 309, 22);
    editName->Widget()->setProperty("mandatory", true);

    NewSpacer(this, pCreate, UiKit::alTop);
    NewSpacer(this, pCreate, UiKit::alLeft);
    NewSpacer(this, pCreate, UiKit::alRight);
    pnlSelectorHost = Rtl::New<UiKit::TPanel>(this);
    pnlSelectorHost->SetParent(pCreate);
    pnlSelectorHost->SetAlign(UiKit::alClient);

    pnlSetupHost = Rtl::New<UiKit::TPanel>(this);
    pnlSetupHost->SetParent(pSetup);
    pnlSetupHost->SetAlign(UiKit::alClient);

    // The handlers are attached after all controls exist, so nothing done while building the form
    // can run them against fields that are still unset.
    cbAnalysisType->OnChange = [this](Rtl::TObject* s) { cbAnalysisTypeChange(s); };
    cbSubset->OnChange = [this](Rtl::TObject* s) { cbSubsetChange(s); };
    cbProgram->OnChange = [this](Rtl::TObject* s) { cbProgramChange(s); };
    editName->OnKeyUp = [this](Rtl::TObject* s, std::uint16_t& key) { editNameKeyUp(s, key); };
    OnShow = [this](Rtl::TObject* s) { FormShow(s); };
}

void TfrmCreateAnalysisDlg::AfterConstruction() {
    BasePanes::TBaseModalDlg::AfterConstruction();
    FPaneManagerObject = Rtl::New<BaseViews::TViPaneManager>(this);
    FPaneManager = Intf<BaseViews::IViPaneManager>(static_cast<BaseViews::IViPaneManager*>(FPaneManagerObject));
    // The manager is held both as a component and through an interface. The notification lets both
    // references be cleared together if the component is freed early.
    FreeNotification(FPaneManagerObject);
    FPaneManager->SetFrameControl(pnlSetupHost);
}

void TfrmCreateAnalysisDlg::BeforeDestruction() {
    // References to the setup, the pane and the manager are dropped before the inherited teardown,
    // and the notifications are cancelled first, so nothing here points to a component that is
    // being freed.
    SetSetupInfo(nullptr);
    if (FSetupPaneComponent) RemoveFreeNotification(FSetupPaneComponent);
    FSetupPaneComponent = nullptr;
    FSetupPane = nullptr;
    if (FPaneManagerObject) RemoveFreeNotification(FPaneManagerObject);
    FPaneManagerObject = nullptr;
    FPaneManager = nullptr;
    BasePanes::TBaseModalDlg::BeforeDestruction();
}

// Runs the dialog and returns the new analysis, or null unless the dialog closes with result 1.
// The setup is set after the experiment because it decides which boxes stay enabled; with a null
// setup, subset, program and name are disabled until a type is picked. The returned reference is
// taken before the owned dialog goes away.
Intf<IBaseAnalysis> TfrmCreateAnalysisDlg::Execute(IAnalysisType* analysisType, IEMExperiment* experiment,
                                                   ICoreAnlsSetupInfo* setupInfo) {
    Intf<IBaseAnalysis> result;
    Rtl::TOwned<TfrmCreateAnalysisDlg> dialog(Rtl::New<TfrmCreateAnalysisDlg>(nullptr));
    dialog->SetAnalysisType(analysisType);
    dialog->SetExperiment(experiment);
    dialog->SetSetupInfo(setupInfo);
    // A setup handed in is shown as the user would have made it: the chosen subset and program go into it and
    // the name edit shows its name.
    if (setupInfo) {
        dialog->UpdateSetup();
        dialog->RefreshName();
    }
    const int frameWidth = dialog->Width() - dialog->ClientWidth();
    const int frameHeight = dialog->Height() - dialog->ClientHeight();
    if (BaseViews::TfrmSampleSelector* selector = dialog->GetSelector()) {
        // The selector's wishes concern the client area, so the frame is added on top. With a
        // frame of 30, a selector of 300, the info panel's 116 and a bottom panel of 40, the
        // minimum height is 486.
        const int minWidth = frameWidth + selector->GetDesiredMinWidth();
        const int minHeight = frameHeight + selector->GetDesiredMinHeight() + dialog->pnlAnalysisInfo->Height() +
                              dialog->pnlDlgBottom->Height();
        dialog->Widget()->setMinimumSize(minWidth, minHeight);
    } else {
        // Without a selector its host would be an empty area, so it is hidden and the dialog gets
        // shorter by exactly the host's height.
        const int height = dialog->pnlSelectorHost->Height();
        dialog->pnlSelectorHost->SetVisible(false);
        dialog->SetClientHeight(dialog->ClientHeight() - height);
    }
    dialog->nbkMain->SetPageIndex(PageCreate);
    if (dialog->ShowModal() == 1) result = dialog->FAnalysis;
    return result;
}

// The application is looked up through the service manager on each call. A missing service is
// raised as an assertion, so callers can use the result without a null check.
Intf<BaseViews::IEMApplication> TfrmCreateAnalysisDlg::Application() {
    Intf<BaseViews::IEMApplication> app;
    if (BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager())
            app = Rtl::Supports<BaseViews::IEMApplication>(manager->GetService(BaseViews::IEMApplication::IID));
    if (!app) throw Rtl::EAssertionFailed(ApplicationMissing);
    return app;
}

void TfrmCreateAnalysisDlg::SetAnalysisType(IAnalysisType* value) {
    if (value == FAnalysisType.get()) return;
    FAnalysisType = value;
    SyncAnalysisTypeList();
}

void TfrmCreateAnalysisDlg::SetExperiment(IEMExperiment* value) {
    if (value == FExperiment.get()) return;
    FExperiment = value;
    SyncAnalysisTypeList();
    // Both lists belong to the previous experiment and are emptied even when the new one is null;
    // in that case they stay empty.
    cbSubset->Clear();
    cbProgram->Clear();
    if (!FExperiment) return;
    Intf<IEMList> subsets = Rtl::As<IExperimentDataSource>(FExperiment)->GetSubsets();
    for (std::int32_t i = 0; subsets && i < subsets->GetCount(); ++i) {
        Intf<IEMRoot> item = subsets->GetItems(i);
        Intf<ISampleSubset> subset = item ? Rtl::Supports<ISampleSubset>(item) : nullptr;
        // Subsets not meant for analysis are skipped, and the entry keeps the index in the full
        // list. If only subset 1 of 0 to 2 qualifies, it is entry 0 in the box but carries the 1
        // that later finds it in the model.
        if (subset && subset->GetForAnalysis()) cbSubset->AddItem(NameOf(item.get()), i);
    }
    initComboBox(cbSubset);
    SyncProgramList();
}

// Rebuilds the type box from what the logged-in user may create and selects the entry equivalent
// to the current type. The first match wins; without a match the selection stays at -1 and
// CanClickOK asks for a type.
void TfrmCreateAnalysisDlg::SyncAnalysisTypeList() {
    Intf<BaseViews::IEMApplication> app = Application();
    Intf<IAnalysisType> remembered = FAnalysisType;
    cbAnalysisType->SetItemIndex(-1);
    cbAnalysisType->Clear();
    if (FExperiment) {
        FTypeList = FExperiment->GetAnalysisTypes()->GetCreateList(app->GetLoginContext().get());
        Intf<IEMList> list = Rtl::As<IEMList>(FTypeList);
        int selected = -1;
        for (std::int32_t i = 0; i < list->GetCount(); ++i) {
            Intf<IAnalysisType> type = FTypeList->GetItemsImpl(i);
            cbAnalysisType->AddItem(type->GetDescription(), i);
            if (selected < 0 && Equivalent(type.get(), remembered.get())) selected = cbAnalysisType->ItemCount() - 1;
        }
        cbAnalysisType->SetItemIndex(selected);
    }
    // The list drops down to its full length, so every type shows without scrolling.
    cbAnalysisType->SetDropDownCount(cbAnalysisType->ItemCount());
}

void TfrmCreateAnalysisDlg::initComboBox(TCUIComboBox* comboBox) {
    if (comboBox->ItemCount() == 0) return;
    comboBox->SetItemIndex(0);
    // The handler is called by hand so that the preselected first entry reaches the setup just as
    // a user's choice would. An empty box is left alone and its handler is not called.
    if (comboBox->OnChange) comboBox->OnChange(comboBox);
}

// Translates the box position into the stored model index, or -1 when nothing is selected. Using
// ItemIndex directly would go wrong as soon as an entry has been filtered out.
int TfrmCreateAnalysisDlg::selectedListIndex(TCUIComboBox* comboBox) {
    const int index = comboBox->ItemIndex();
    return index >= 0 ? comboBox->Objects(index) : -1;
}

void TfrmCreateAnalysisDlg::cbAnalysisTypeChange(Rtl::TObject*) {
    const int index = selectedListIndex(cbAnalysisType);
    if (index >= 0 && FTypeList) {
        FAnalysisType = FTypeList->GetItemsImpl(index);
        Intf<BaseRuntime::IObjectClass> setupClass = FAnalysisType->GetSetupInfoClass();
        // A type without a setup class has nothing to be set up from: the dialog then cannot create it.
        Intf<ICoreAnlsSetupInfo> setup =
            setupClass ? Rtl::As<ICoreAnlsSetupInfo>(BaseRuntime::Schema()->CreateObject(setupClass.get(), nullptr, ""))
                       : nullptr;
        // The new setup is put in place first, which also enables the boxes UpdateSetup depends
        // on. Then it is initialized with experiment and type, and after that the user's choices
        // are written over its initial state.
        SetSetupInfo(setup.get());
        if (setup) setup->Initialize(static_cast<Rtl::IInterface*>(FExperiment.get()), FAnalysisType.get());
        UpdateSetup();
    }
    // The program list depends on the setup, since that may reject programs, so it is rebuilt
    // after the setup has changed. The name is read back last, when subset and program are in.
    SyncProgramList();
    RefreshName();
}

void TfrmCreateAnalysisDlg::SetSetupInfo(ICoreAnlsSetupInfo* value) {
    FSetupInfo = value;
    // A setup that takes no subset or no program leaves the matching reference null, and that box
    // is then disabled. A setup that creates itself automatically locks both boxes and the name.
    FSubsetSetup = value ? Rtl::Supports<ISubsetSetupInfo>(value) : nullptr;
    FProgramSetup = value ? Rtl::Supports<IProgramSetupInfo>(value) : nullptr;
    if (value) {
        const bool editable = !value->GetAutoCreate();
        cbSubset->SetEnabled(editable && FSubsetSetup);
        cbProgram->SetEnabled(editable && FProgramSetup);
        editName->SetEnabled(editable);
    } else {
        cbSubset->SetEnabled(false);
        cbProgram->SetEnabled(false);
        editName->SetEnabled(false);
    }
}

void TfrmCreateAnalysisDlg::cbSubsetChange(Rtl::TObject*) {
    const int index = selectedListIndex(cbSubset);
    // The selector has to switch first, because UpdateSetup reads the active subset from it and
    // not from the box. In the other order the setup would get the previous subset.
    if (index >= 0 && FSelector) FSelector->SetActiveSubsetIndex(index);
    UpdateSetup();
    RefreshName();
}

void TfrmCreateAnalysisDlg::cbProgramChange(Rtl::TObject*) { UpdateSetup(); }

// Carries the typed name into the setup; RefreshName goes the opposite way.
void TfrmCreateAnalysisDlg::editNameKeyUp(Rtl::TObject*, std::uint16_t&) {
    if (FSetupInfo) FSetupInfo->SetAnalysisName(editName->Text());
}

void TfrmCreateAnalysisDlg::RefreshName() {
    if (FSetupInfo) editName->SetText(FSetupInfo->GetAnalysisName());
}

// Writes the chosen subset and program into the setup. A disabled box is skipped, so a setup that
// does not allow the choice keeps its own values, and a missing subset is not written as null.
void TfrmCreateAnalysisDlg::UpdateSetup() {
    if (FSubsetSetup && cbSubset->Enabled()) {
        Intf<ISampleSubset> subset;
        if (FSelector) {
            subset = FSelector->GetActiveSubset();
        } else if (const int index = selectedListIndex(cbSubset); index >= 0 && FExperiment) {
            // Without a selector the chosen entry of the subset list is the subset.
            Intf<IEMRoot> item = Rtl::As<IExperimentDataSource>(FExperiment)->GetSubsets()->GetItems(index);
            subset = item ? Rtl::Supports<ISampleSubset>(item) : nullptr;
        }
        if (subset) FSubsetSetup->SetSubset(subset.get());
    }
    if (FProgramSetup && cbProgram->Enabled() && cbProgram->ItemIndex() >= 0 && cbProgram->ItemCount() > 0)
        FProgramSetup->SetProgramNo(selectedListIndex(cbProgram));
}

void TfrmCreateAnalysisDlg::SyncProgramList() {
    // Without an experiment or a selected type the entries stay as they are, and just the enabled
    // state below is worked out again.
    if (FExperiment && cbAnalysisType->ItemIndex() >= 0) {
        cbProgram->Clear();
        Intf<IBaseRun> run = Rtl::As<IExperimentDataSource>(FExperiment)->GetRun();
        Intf<IBaseRunProgramList> programs = run ? run->GetProtocol()->GetPrograms() : nullptr;
        const std::int32_t completed = run ? run->GetCompletedProgramNo() : -1;
        for (std::int32_t i = 0; programs && i < programs->GetCount(); ++i) {
            // Programs past the last completed one are left out. With a completed number of 1,
            // programs 0 and 1 qualify; without a run there is no program list and nothing is
            // added.
            if (i > completed) continue;
            Intf<IEMRunProgram> program = programs->GetPrograms(i);
            if (FProgramSetup && !FProgramSetup->ValidProgram(program.get())) continue;
            cbProgram->AddItem(NameOf(program.get()), i);
        }
        // Selecting the first entry runs cbProgramChange, which writes the program number while
        // the box still has the enabled state that SetSetupInfo gave it.
        initComboBox(cbProgram);
    }
    cbProgram->SetEnabled(cbProgram->ItemCount() > 0);
    // Having entries is not enough once a setup exists: it must also take a program and not be an
    // automatic one.
    if (cbProgram->Enabled() && FSetupInfo) cbProgram->SetEnabled(FProgramSetup && !FSetupInfo->GetAutoCreate());
}

// Creates the sample selector on first use and returns the same one afterwards. The model
// extension of the experiment names the selector class, which must also be registered as a
// component class. Null means that there is no experiment or no usable selector, and Execute then
// lays out the dialog without it.
BaseViews::TfrmSampleSelector* TfrmCreateAnalysisDlg::GetSelector() {
    if (FSelector || !FExperiment) return FSelector;
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(FExperiment);
    Intf<IExpModelExtension> extension = root->GetModelExtension();
    // A class registered without its owning service is still its family's: the model service finds the extension.
    if (!extension && intDUDuvModelSvc::ExpModelIsLoaded())
        extension = intDUDuvModelSvc::ExpModel()->FindExtension(root->GetObjectClass().get());
    Rtl::TClass selectorClass = extension ? extension->GetSampleSelectorClass() : nullptr;
    if (!selectorClass) return nullptr;
    UiKit::TComponentClass cls = UiKit::FindComponentClass(selectorClass->ClassName());
    if (!cls) return nullptr;
    UiKit::TUiComponent* component = cls->Create(this);
    FSelector = dynamic_cast<BaseViews::TfrmSampleSelector*>(component);
    if (!FSelector) {
        // The created component is not a sample selector, so it is freed here and does not linger
        // as a child of the dialog.
        component->Free();
        return nullptr;
    }
    FreeNotification(FSelector);
    FSelector->SetParent(pnlSelectorHost);
    FSelector->SetAlign(UiKit::alClient);
    FSelector->SetAllowSubsetChanges(false);
    FSelector->SetShowSubsetTitle(false);
    FSelector->SetShowOptions(false);
    FSelector->SetReadOnly(true);
    Intf<IExperimentDataSource> data = Rtl::As<IExperimentDataSource>(FExperiment);
    FSelector->Initialize(data->GetSubsets().get(), data->GetSamples().get(), data->GetSelectorInfo().get());
    // The subset was chosen in the box before the selector existed, so that choice is applied now
    // to make both agree.
    if (const int index = selectedListIndex(cbSubset); index >= 0) FSelector->SetActiveSubsetIndex(index);
    return FSelector;
}

bool TfrmCreateAnalysisDlg::CanClickOK(std::string& reason) {
    switch (nbkMain->PageIndex()) {
    case PageCreate: {
        // All missing entries are collected, so the user sees them together: with neither subset
        // nor name, the reason has two lines.
        std::vector<std::string> reasons;
        if (cbAnalysisType->ItemIndex() < 0) reasons.emplace_back("Analysis type needs to be selected.");
        if (cbSubset->ItemIndex() < 0) reasons.emplace_back("Subset needs to be selected.");
        if (cbProgram->ItemCount() == 0) reasons.emplace_back("No Programs available.");
        if (cbProgram->ItemIndex() < 0) reasons.emplace_back("Program needs to be selected.");
        if (editName->Text().empty()) reasons.emplace_back("Name needs to be given.");
        reason = Join(reasons);
        return reasons.empty();
    }
    case PageSetup:
        return FSetupPane && FSetupPane->CanClose(reason);
    default:
        return false;
    }
}

// Answers true once the analysis has been created. False also covers the move from the first page
// to the setup page, where nothing has failed but the work is not finished.
bool TfrmCreateAnalysisDlg::DoApplyChanges() {
    switch (nbkMain->PageIndex()) {
    case PageCreate:
        return ApplyCreatePage();
    case PageSetup: {
        Intf<BaseViews::IViPane> pane = FSetupPane ? Rtl::Supports<BaseViews::IViPane>(FSetupPane) : nullptr;
        if (!pane || !pane->OkToClose()) return false;
        // The pane's values must be in the setup object before CreateAnalysis, which passes that
        // object to the experiment.
        FSetupPane->TransferToObject();
        CreateAnalysis();
        return true;
    }
    default:
        return false;
    }
}

bool TfrmCreateAnalysisDlg::ApplyCreatePage() {
    const std::string name = editName->Text();
    Intf<ICoreAnalysisList> analyses = FExperiment ? FExperiment->GetAnalyses() : nullptr;
    Intf<IEMList> list = analyses ? Rtl::Supports<IEMList>(analyses) : nullptr;
    // The name is checked against the experiment's analyses before any other work, so a duplicate
    // leaves the page and the setup as they were.
    if (list && list->ByObjectName(name)) {
        ViewKit::CUIShowMessage("An analysis with the name \"" + name + "\" already exists.", true);
        return false;
    }
    try {
        // The busy cursor lives inside the try block, so it is already gone when a message is
        // shown from the handler below.
        UiKit::TBusyCursor busy;
        Repaint();
        UpdateSetup();
        if (!FSetupInfo)
            throw AnalysisModel::EAnalysisCreate(
                "Unable to create analysis, setup information is not complete - \"The analysis type has no setup.\"",
                SetupIncomplete, BaseRuntime::NelkoES_Warning);
        // The model answers whether the setup serves only as a subordinate setup (true); a primary setup, also
        // one used both ways, answers false.
        const bool subordinateOnly = FSetupInfo->GetWhenUsed();
        const std::string setupClass = Rtl::As<IEMRoot>(FSetupInfo)->GetObjectClass()->GetName();
        if (!subordinateOnly && BaseViews::PaneFactory().HasPaneForObjectType(setupClass)) {
            nbkMain->SetPageIndex(PageSetup);
            CreateNewSetupPane(setupClass);
            // The setup is not checked with IsValid on this way, as it is still to be completed.
            // On the next OK the pane's own checks decide.
            return false;
        }
        std::string reason;
        if (!FSetupInfo->IsValid(reason))
            throw AnalysisModel::EAnalysisCreate(
                "Unable to create analysis, setup information is not complete - \"" + reason + "\"", SetupIncomplete,
                BaseRuntime::NelkoES_Warning);
    } catch (const AnalysisModel::EAnalysisCreate& e) {
        ViewKit::CUIShowMessage(e.Message(), true);
        return false;
    }
    CreateAnalysis();
    return true;
}

// Needs an experiment, a type and a completed setup, none of which is checked here. The result is
// kept in FAnalysis for Execute to return.
void TfrmCreateAnalysisDlg::CreateAnalysis() {
    UiKit::TBusyCursor busy;
    Intf<ICoreAnalysis> analysis =
        FExperiment->AddAnalysis(FAnalysisType->GetAnalysisClass().get(), static_cast<Rtl::IInterface*>(FSetupInfo.get()));
    FAnalysis = Rtl::As<IBaseAnalysis>(analysis);
}

// Builds the pane for the setup's class and places it on the setup page. The pane gets its model
// object and application before Initialize, and it sleeps until the manager has taken it in, so it
// wakes up fully connected.
void TfrmCreateAnalysisDlg::CreateNewSetupPane(const std::string& objectType) {
    BaseViews::IViPane* pane = BaseViews::PaneFactory().CreatePane(this, objectType, "");
    FSetupPane = Rtl::As<IAnlsSetupPane>(Intf<BaseViews::IViPane>(pane));
    FSetupPaneComponent = dynamic_cast<UiKit::TUiComponent*>(pane);
    if (FSetupPaneComponent) FreeNotification(FSetupPaneComponent);
    FSetupPane->SetModelObject(Rtl::As<IEMRoot>(FSetupInfo).get());
    pane->SetSleeping(true);
    pane->SetViApplication(Rtl::Supports<BaseViews::IViApplication>(Application()).get());
    pane->Initialize();
    FPaneManager->AddPane(pane);
    pane->SetSleeping(false);
    if (Intf<BaseViews::ISizePane> sizing = Rtl::Supports<BaseViews::ISizePane>(Intf<BaseViews::IViPane>(pane))) {
        // The pane starts from the present client size and may change it. Its answer is a client
        // size too, so the frame is added back: a requested width of 600 with a frame of 16 makes
        // the dialog 616 wide.
        int height = ClientHeight(), width = ClientWidth();
        sizing->RequestedSize(height, width);
        SetBounds(Left(), Top(), width + (Width() - ClientWidth()), height + (Height() - ClientHeight()));
    }
}

void TfrmCreateAnalysisDlg::FormShow(Rtl::TObject*) {
    // One more layout pass once the dialog is on screen.
    SetHeight(Height() + 1);
    SetHeight(Height() - 1);
}

// Clears the references to a pane, manager or selector that is being freed, the interface together
// with its component pointer. For the selector this also means that GetSelector would build a new
// one on its next call.
void TfrmCreateAnalysisDlg::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    BasePanes::TBaseModalDlg::Notification(component, operation);
    if (operation != UiKit::opRemove) return;
    if (component == FSetupPaneComponent) {
        FSetupPane = nullptr;
        FSetupPaneComponent = nullptr;
    } else if (component == FPaneManagerObject) {
        FPaneManager = nullptr;
        FPaneManagerObject = nullptr;
    } else if (component == FSelector) {
        FSelector = nullptr;
    }
}

} // namespace AnalysisPanes
