/*
 * Offers the colour compensation of a subset analysis on one multi-item button: switch it off,
 * take one in use, or take one from the database. The pane keeps the root as FSubsetAnalysis while
 * it supports that interface, and the caption and the commands work from this reference. Item 0
 * has two roles, showing the state while the list is closed and serving as the "Off" command while
 * it is open. Choices go to the analysis, and UpdateCCaption then restores the state text and the
 * first item.
 */
#include "analysis/ui/panes/fSubsetAnalysisPane.h"

#include "analysis/ui/panes/uCUIMultiButton.h"
#include "app/basepanes/fCCDialogs.h"
#include "model/intRun.h"
#include "model/samples/impZDSample.h"

using namespace BaseModel;
using namespace AnalysisModel;
using Rtl::Intf;

namespace AnalysisPanes {

namespace {
const Rtl::TClassRegistrar RegisterSubsetPane(TSubsetAnalysisPane::StaticClass());
} // namespace

TSubsetAnalysisPane::TSubsetAnalysisPane(Rtl::TComponent* owner) : TEMBaseAnalysisPane(owner) {
    actColorCompOff = Rtl::New<UiKit::TAction>(this);
    actColorCompOff->SetName("actColorCompOff");
    actColorCompOff->Caption = "Off";
    actColorCompOff->SetActionList(aclAnalysis);
    actColorCompOff->OnExecute = [this](Rtl::TObject* sender) { actColorCompOffExecute(sender); };
    actColorCompOff->OnUpdate = [this](Rtl::TObject* sender) { actColorCompOffUpdate(sender); };
    btnMultiColorComp = Rtl::New<TZtCUIMultiButton>(this);
    btnMultiColorComp->SetName("btnMultiColorComp");
    btnMultiColorComp->SetParent(tbarRight);
    btnMultiColorComp->SetBounds(135, 4, 120, 36);
    btnMultiColorComp->WordWrap = true;
    // The order of these calls fixes the indexes that btnMultiColorCompClick switches on: 0 off, 1
    // in use, 2 in database. Only item 0 carries an action, which BeforeSelectionOpen checks for.
    btnMultiColorComp->AddItem("CCToggle", "Off", actColorCompOff);
    btnMultiColorComp->AddItem("InUse", "In Use");
    btnMultiColorComp->AddItem("InDataBase", "In Database");
    btnMultiColorComp->SetItemIndex(0);
    btnMultiColorComp->OnClick = [this](Rtl::TObject* sender) { btnMultiColorCompClick(sender); };
}

void TSubsetAnalysisPane::AfterConstruction() {
    TEMBaseAnalysisPane::AfterConstruction();
    btnMultiColorComp->OnBeforeSelectionOpen = [this](Rtl::TObject* sender) { BeforeSelectionOpen(sender); };
    btnMultiColorComp->OnAfterSelectionClose = [this](Rtl::TObject* sender) { AfterSelectionClose(sender); };
}

void TSubsetAnalysisPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    TEMBaseAnalysisPane::AfterInsertIntoFrame(manager);
    UpdateCCaption();
}

void TSubsetAnalysisPane::EMRootChanged(BaseStore::IEMRoot* object) {
    TEMBaseAnalysisPane::EMRootChanged(object);
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    // Null when there is no root or it is not a subset analysis; the other methods test for this
    // before they use it.
    FSubsetAnalysis = root ? Rtl::Supports<ISubsetAnalysis>(root) : nullptr;
}

void TSubsetAnalysisPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    TEMBaseAnalysisPane::EMRootChanging(newObject);
    // Drops the reference before the root is exchanged, so nothing called between the two
    // notifications reaches the old analysis through this pane.
    FSubsetAnalysis = nullptr;
}

void TSubsetAnalysisPane::TemplateApplied() {
    TEMBaseAnalysisPane::TemplateApplied();
    UpdateCCaption();
}

void TSubsetAnalysisPane::HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                                const std::string& propertyName, BaseStore::TModificationType kind) {
    TEMBaseAnalysisPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    // Only an update of this one property concerns the button; other changes have been dealt with
    // by the inherited handler.
    if (kind == BaseStore::mtUpdate && propertyName == "ColorCompensation") DoColourCompensationChanged();
}

std::string TSubsetAnalysisPane::getAncestorAppPropertyPath() {
    return ParentAppPropertyPath();
}

void TSubsetAnalysisPane::DoColourCompensationChanged() {
    UpdateTitle();
    UpdateCCaption();
}

// Builds the state text from the analysis each time, so it can be called at any moment and
// repeatedly. A compensated analysis gives "Color Comp|(On)"; one without compensation, or no
// analysis, gives "Color Comp|(Off)". Index 0 is selected again because a choice of item 1 or 2
// would otherwise stay displayed in place of the state.
void TSubsetAnalysisPane::UpdateCCaption() {
    const bool on = FSubsetAnalysis && FSubsetAnalysis->GetCC();
    btnMultiColorComp->SetItemCaption(0, std::string(CCCaptionPrefix) + (on ? "(On)" : "(Off)"));
    btnMultiColorComp->SetItemIndex(0);
}

void TSubsetAnalysisPane::actColorCompOffUpdate(Rtl::TObject*) {
    // The update of the "Off" action governs the whole button, so the other two choices are
    // disabled along with it when the analysis may not be edited or a descendant refuses
    // compensation.
    btnMultiColorComp->SetEnabled(GetEditAnalysis() && CanEnableColorComp());
}

void TSubsetAnalysisPane::BeforeSelectionOpen(Rtl::TObject*) {
    if (btnMultiColorComp->ItemCount() > 0 && btnMultiColorComp->Items(0).Action)
        btnMultiColorComp->SetItemCaption(0, "Off");
}

void TSubsetAnalysisPane::AfterSelectionClose(Rtl::TObject*) {
    UpdateCCaption();
}

bool TSubsetAnalysisPane::ChooseCCInUse(BaseStore::IEMList* compensations, IDetectionFormat* format,
                                        Intf<IColorCompensation>& colorComp) {
    return BasePanes::CCSelected(compensations, format, colorComp);
}

bool TSubsetAnalysisPane::ChooseCCInDatabase(BaseStore::IEMList* compensations, IBaseRun* run, ISampleSubset* subset,
                                             Intf<IColorCompensation>& colorComp) {
    return BasePanes::CCAvailable(compensations, run, subset, colorComp);
}

void TSubsetAnalysisPane::btnMultiColorCompClick(Rtl::TObject*) {
    // The caption is rebuilt whatever the choice did, also when it raised.
    struct TCaptionGuard {
        TSubsetAnalysisPane* Pane;
        // Runs on each way out of the click handler, including the early return without an
        // analysis. It also sets the item index back to 0, so the handler must read the index
        // before it ends.
        ~TCaptionGuard() { Pane->UpdateCCaption(); }
    } guard{this};
    if (!FSubsetAnalysis) return;
    // Starts as the current compensation and is passed by reference, so the dialog call receives
    // it and can replace it with the chosen one.
    Intf<IColorCompensation> colorComp = FSubsetAnalysis->GetCC();
    Intf<IExperimentDataSource> data = FSubsetAnalysis->GetExpData();
    switch (btnMultiColorComp->ItemIndex()) {
    case 1: {
        Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
        Intf<IDetectionFormat> format = run ? run->GetProtocol()->GetPrograms()->GetDetectionFormat() : nullptr;
        // The temporary reference to the compensation list lives until the call returns, which
        // keeps the raw pointer valid during the dialog. The analysis is left alone unless the
        // choice returns true.
        if (ChooseCCInUse(data ? data->GetColorCompensations().get() : nullptr, format.get(), colorComp))
            FSubsetAnalysis->SelectCC(colorComp.get());
        break;
    }
    case 2: {
        Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
        Intf<ISampleSubsetList> subsets = data ? Rtl::Supports<ISampleSubsetList>(data->GetSubsets()) : nullptr;
        Intf<ISampleSubset> subset = subsets ? subsets->GetDefaultSubset() : nullptr;
        // Without experiment data the list, run and subset are all passed as null. A confirmed
        // choice goes through ApplyNewCC here, whereas one already in use goes through SelectCC.
        if (ChooseCCInDatabase(data ? data->GetColorCompensations().get() : nullptr, run.get(), subset.get(), colorComp))
            FSubsetAnalysis->ApplyNewCC(colorComp.get());
        break;
    }
    case 0:
        actColorCompOff->Execute();
        break;
    default:
        break;
    }
}

void TSubsetAnalysisPane::actColorCompOffExecute(Rtl::TObject*) {
    // An analysis that has no compensation is not called at all, so choosing "Off" twice changes
    // it only once.
    if (FSubsetAnalysis && FSubsetAnalysis->GetCC()) FSubsetAnalysis->SelectCC(nullptr);
    UpdateCCaption();
}

} // namespace AnalysisPanes
