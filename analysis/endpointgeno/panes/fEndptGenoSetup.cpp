/*
 * Runs the choice of the two allele channels, the optional second step for an external experiment,
 * and two modal dialogs. A channel list, found through the model root or handed to SetChannels,
 * fills both list boxes with the same rows. OkToCloseDetails turns the selected rows into the
 * numerator fields, and DoTransferToObject later writes those fields to the setup object, so the
 * check has to succeed before the transfer. The active page of pcOptions is the state that tells
 * OkToClose which step it is ending. The filter dialog embeds the same frame but uses its first
 * step alone and writes straight to the channel ratios.
 */
#include "analysis/endpointgeno/panes/fEndptGenoSetup.h"

#include "app/basepanes/fCCDialogs.h"
#include "instrument/impZDRun.h"
#include "model/intRun.h"
#include "platform/core/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"

namespace EndpointGenoPanes {

using Rtl::Intf;

namespace {
// These indexes follow the order of the AddPage calls in the constructor; reordering the pages
// means changing both.
constexpr int AllelePage = 0;
constexpr int ExternalPage = 1;

// Compares both wavelengths exactly, with no tolerance; a null channel matches nothing.
bool Filters(BaseModel::IChannel* channel, std::uint32_t excitation, std::uint32_t emission) {
    return channel && channel->GetExcitationWL() == excitation && channel->GetEmissionWL() == emission;
}
} // namespace

// ---- TEndptGenoSetup

TEndptGenoSetup::TEndptGenoSetup(Rtl::TComponent* owner) : BasePanes::TExpChildPane(owner) {
    SetName("EndptGenoSetup");
    pnlTitle->SetVisible(false);
    pcOptions = Rtl::New<ViewKit::TCUIPageControl>(this);
    pcOptions->SetName("pcOptions");
    pcOptions->SetParent(pnlBody);
    pcOptions->SetAlign(UiKit::alClient);
    tsAlleles = pcOptions->AddPage("Alleles");
    tsAlleles->SetName("tsAlleles");
    tsExternal = pcOptions->AddPage("External");
    tsExternal->SetName("tsExternal");

    pnlAlleleBottom = Rtl::New<UiKit::TPanel>(this);
    pnlAlleleBottom->SetName("pnlAlleleBottom");
    pnlAlleleBottom->SetParent(tsAlleles);
    pnlAlleleBottom->SetAlign(UiKit::alBottom);
    pnlAlleleBottom->SetHeight(28);
    cbUseExternal = Rtl::New<UiKit::TCheckBox>(this);
    cbUseExternal->SetName("cbUseExternal");
    cbUseExternal->SetParent(pnlAlleleBottom);
    cbUseExternal->SetBounds(8, 4, 360, 20);
    cbUseExternal->SetCaption("Use external experiment for background correction");
    cbUseExternal->SetChecked(false);

    pnlAlleleX = Rtl::New<UiKit::TPanel>(this);
    pnlAlleleX->SetName("pnlAlleleX");
    pnlAlleleX->SetParent(tsAlleles);
    pnlAlleleX->SetAlign(UiKit::alLeft);
    pnlAlleleY = Rtl::New<UiKit::TPanel>(this);
    pnlAlleleY->SetName("pnlAlleleY");
    pnlAlleleY->SetParent(tsAlleles);
    pnlAlleleY->SetAlign(UiKit::alClient);
    // Label and list are passed as references to pointers, so the new controls land in the members
    // named by the caller. Each panel gets its label on top and the list in the remaining space.
    auto column = [this](UiKit::TPanel* panel, const char* labelName, const char* caption, const char* listName,
                         UiKit::TLabel*& label, UiKit::TListBox*& list) {
        label = Rtl::New<UiKit::TLabel>(this);
        label->SetName(labelName);
        label->SetParent(panel);
        label->SetAlign(UiKit::alTop);
        label->SetCaption(caption);
        list = Rtl::New<UiKit::TListBox>(this);
        list->SetName(listName);
        list->SetParent(panel);
        list->SetAlign(UiKit::alClient);
    };
    column(pnlAlleleX, "WTLabel", "Allele X", "lbWTChannels", WTLabel, lbWTChannels);
    column(pnlAlleleY, "VarLabel", "Allele Y", "lbVarChannels", VarLabel, lbVarChannels);

    pnlExtExpPane = Rtl::New<TEndptGenoExtExpSetup>(this);
    pnlExtExpPane->SetName("pnlExtExpPane");
    pnlExtExpPane->SetParent(tsExternal);
    pnlExtExpPane->UiKit::TControl::SetAlign(UiKit::alClient);
}

// With a tab height of 0 there are no tabs to click, so the user reaches the external page through
// OkToClose, after the channel pair has been accepted.
void TEndptGenoSetup::AfterConstruction() {
    BasePanes::TExpChildPane::AfterConstruction();
    pcOptions->SetActivePageIndex(AllelePage);
    pcOptions->SetTabHeight(0);
}

// Allele X takes half the page and allele Y, aligned to the client area, takes the rest: a width
// of 401 gives 200 and 201. The null checks cover a resize that arrives before the page and panel
// exist.
void TEndptGenoSetup::Resized() {
    BasePanes::TExpChildPane::Resized();
    if (pnlAlleleX && tsAlleles) pnlAlleleX->SetWidth(tsAlleles->ClientWidth() / 2);
}

// Null both without a root and when the root is not an endpoint genotyping setup; callers have to
// test for it.
Intf<EndpointGenoModel::IEndptGenoSetup> TEndptGenoSetup::GetSetupInfo() {
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    return root ? Rtl::Supports<EndpointGenoModel::IEndptGenoSetup>(root) : nullptr;
}

void TEndptGenoSetup::EMRootChanged(BaseStore::IEMRoot* object) {
    BasePanes::TExpChildPane::EMRootChanged(object);
    if (object) InitializeData();
}

// Follows the chain from the setup to the run's detection format, where each missing link makes
// all later ones null. The resulting null list is ignored as long as no list is held yet.
void TEndptGenoSetup::InitializeData() {
    Intf<EndpointGenoModel::IEndptGenoSetup> setup = GetSetupInfo();
    Intf<BaseModel::IExperimentDataSource> data = setup ? setup->GetExpData() : nullptr;
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    Intf<BaseModel::IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    // The temporary interface lives until the end of this statement, long enough for SetChannels
    // to take its own reference.
    SetChannels(format ? Rtl::Supports<BaseModel::IChannelList>(format).get() : nullptr);
}

// Compares list identity, so setting the same list again keeps the user's current selection. The
// field is assigned first because SetupListBox reads it.
void TEndptGenoSetup::SetChannels(BaseModel::IChannelList* value) {
    if (value == FChannels.get()) return;
    FChannels = value;
    SetupListBox();
}

// Matches by filter wavelengths instead of by object, so a numerator that came from another
// channel list is still found. The numerator must not be null.
std::int32_t TEndptGenoSetup::ActiveIndexOfNumerator(BaseModel::IChannel* numerator) {
    for (std::int32_t i = 0; FChannels && i < FChannels->GetActiveCount(); ++i)
        if (Filters(FChannels->GetActiveItems(i).get(), numerator->GetExcitationWL(), numerator->GetEmissionWL()))
            return i;
    return -1;
}

void TEndptGenoSetup::SetupListBox() {
    const std::int32_t count = FChannels ? FChannels->GetActiveCount() : 0;
    // The alleles need two different channels, so a shorter list is refused before either list box
    // is touched.
    if (count < 2) throw AnalysisModel::EBaseAnalysis(TooFewChannelsMessage, 7020, BaseRuntime::NelkoES_Warning);
    // Both boxes show the active channels in list order, so a row number is also the index for
    // GetActiveItems. OkToCloseDetails depends on that; sorting or filtering the names would
    // select wrong channels.
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < count; ++i) names.push_back(FChannels->GetActiveItems(i)->GetDescription());
    lbWTChannels->SetItems(names);
    lbVarChannels->SetItems(names);
    auto find = [&](std::uint32_t excitation, std::uint32_t emission) {
        for (std::int32_t i = 0; i < count; ++i)
            if (Filters(FChannels->GetActiveItems(i).get(), excitation, emission)) return i;
        return -1;
    };
    // The preferred pairs, else the first two channels.
    std::int32_t wt = find(483, 533), var = find(523, 568);
    // A pair counts only as a whole. If 483/533 is present but 523/568 is not, both indexes are
    // searched again as 465/510 and 533/580, so the two pairs never mix.
    if (wt < 0 || var < 0) {
        wt = find(465, 510);
        var = find(533, 580);
    }
    // Rows 0 and 1 exist here because fewer than two channels has already thrown.
    if (wt < 0 || var < 0) {
        wt = 0;
        var = 1;
    }
    // A numerator that is already set wins over the default. If its filters are not among the
    // active channels the index is -1, nothing is selected, and OkToCloseDetails asks for a
    // choice.
    lbWTChannels->SetItemIndex(FWtNumerator ? ActiveIndexOfNumerator(FWtNumerator.get()) : wt);
    lbVarChannels->SetItemIndex(FVarNumerator ? ActiveIndexOfNumerator(FVarNumerator.get()) : var);
}

// Stores the numerators only after both checks pass; a refusal sets the reason and leaves the
// earlier channels in place.
bool TEndptGenoSetup::OkToCloseDetails(std::string& reason) {
    const int wt = lbWTChannels->ItemIndex(), var = lbVarChannels->ItemIndex();
    if (wt < 0 || var < 0 || !FChannels) {
        reason = ChooseBothReason;
        return false;
    }
    // Comparing rows is enough, since both boxes list the same channels in the same order.
    if (wt == var) {
        reason = SameFilterReason;
        return false;
    }
    FWtNumerator = FChannels->GetActiveItems(wt);
    FVarNumerator = FChannels->GetActiveItems(var);
    return true;
}

// With the external option ticked, closing takes two calls. The first accepts the channels, turns
// to the external page and returns false with an empty reason, so no message appears; the second
// checks the experiment and can return true.
bool TEndptGenoSetup::OkToClose() {
    std::string reason;
    bool ok = false;
    if (pcOptions->ActivePageIndex() != ExternalPage) {
        ok = OkToCloseDetails(reason);
        // The external experiment is chosen on a second step before the page may go.
        if (ok && cbUseExternal->Checked()) {
            pcOptions->SetActivePageIndex(ExternalPage);
            pnlExtExpPane->InitializeChannels(FChannels.get());
            pnlExtExpPane->Initialize();
            ok = false;
        }
    } else {
        ok = pnlExtExpPane->OkToCloseDetails(reason);
        if (ok) {
            FExperiment = pnlExtExpPane->GetSelectedExp();
            // The outcome of the compensation step is not looked at, so cancelling it does not
            // keep the pane open.
            if (pnlExtExpPane->cbUseColorComp->Checked()) ChooseColorCompensation();
        }
    }
    if (!reason.empty()) ViewKit::CUIShowMessage(reason, true);
    return ok;
}

// Lets the user pick a color compensation of the external experiment, calculates it and attaches
// it to that experiment's run. Without an experiment or run it returns before hiding the pane.
void TEndptGenoSetup::ChooseColorCompensation() {
    Intf<BaseModel::IExperimentDataSource> data =
        FExperiment ? Rtl::Supports<BaseModel::IExperimentDataSource>(FExperiment) : nullptr;
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    if (!run) return;
    SetVisible(false);
    Intf<BaseStore::IEMList> list = data->GetColorCompensations();
    Intf<BaseModel::ISampleSubsetList> subsets = data->GetSubsets() ? Rtl::Supports<BaseModel::ISampleSubsetList>(data->GetSubsets()) : nullptr;
    Intf<BaseModel::ISampleSubset> subset = subsets ? subsets->GetDefaultSubset() : nullptr;
    Intf<BaseModel::IColorCompensation> chosen;
    const bool picked = BasePanes::CCAvailable(list.get(), run.get(), subset.get(), chosen);
    // The pane was hidden while the picker was up; showing it before the result is tested means
    // the early returns below leave it visible.
    SetVisible(true);
    if (!picked || !chosen) return;
    FColorComp = chosen;
    Intf<BaseModel::IRunAcquisitions> acquisitions = Rtl::Supports<BaseModel::IRunAcquisitions>(run);
    chosen->SetUncompensated(acquisitions ? acquisitions->GetAcquisitionStore().get() : nullptr);
    // A failed calculation ends here, so neither the experiment's list nor its run receives the
    // compensation.
    if (!chosen->Calculate(false)) return;
    Intf<BaseStore::IEMRoot> root = Rtl::As<BaseStore::IEMRoot>(chosen);
    // The index test avoids a second entry when a listed compensation was picked. Adding has to
    // come before SetColorCompObj, which needs the entry in the list.
    if (list && list->IndexOf(root.get()) < 0) list->Add(root.get(), false);
    // The run takes the compensation by its id from the experiment's list.
    if (auto* instrumentRun = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(run.get()))
        instrumentRun->SetColorCompObj(chosen.get());
    // Choosing the external experiment's compensation is no change the user has to save.
    if (Intf<BaseStore::IPersistenceCapable> persistent = Rtl::Supports<BaseStore::IPersistenceCapable>(FExperiment))
        persistent->ClearModified();
}

// No control here edits the denominators, so they pass through as the setters left them. The
// experiment is null if the external step never completed.
void TEndptGenoSetup::DoTransferToObject() {
    Intf<EndpointGenoModel::IEndptGenoSetup> setup = GetSetupInfo();
    if (!setup) return;
    setup->GetWtChannelRatio()->SetNumerator(FWtNumerator.get());
    setup->GetWtChannelRatio()->SetDenominator(FWtDenominator.get());
    setup->GetMutChannelRatio()->SetNumerator(FVarNumerator.get());
    setup->GetMutChannelRatio()->SetDenominator(FVarDenominator.get());
    setup->SetUseExtExperiment(cbUseExternal->Checked());
    setup->SetExtExperiment(FExperiment.get());
}

// ---- TEndptGenoFilterDlg

TEndptGenoFilterDlg::TEndptGenoFilterDlg(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetName("EndptGenoFilterDlg");
    SetCaption("Filter Combination");
    SetClientSize(420, 300);
    pnlFilterSelection = Rtl::New<TEndptGenoSetup>(this);
    pnlFilterSelection->SetName("pnlFilterSelection");
    pnlFilterSelection->SetParent(this);
    pnlFilterSelection->UiKit::TControl::SetAlign(UiKit::alClient);
    // The frame stays hidden until SelectFilterCombo has loaded the current channels.
    pnlFilterSelection->SetVisible(false);
    // Hides the external experiment option, which has no second step here: the dialog calls
    // OkToCloseDetails, not OkToClose.
    pnlFilterSelection->pnlAlleleBottom->SetVisible(false);
}

// If the base refuses, the frame's check does not run and its numerators stay as they were.
bool TEndptGenoFilterDlg::CanClickOK(std::string& reason) {
    return BasePanes::TBaseModalDlg::CanClickOK(reason) && pnlFilterSelection->OkToCloseDetails(reason);
}

bool TEndptGenoFilterDlg::SelectFilterCombo(BaseModel::IChannelList* channels, BaseModel::IChannelRatio* wtRatio,
                                           BaseModel::IChannelRatio* varRatio) {
    auto* dialog = Rtl::New<TEndptGenoFilterDlg>();
    bool changed = false;
    try {
        TEndptGenoSetup* frame = dialog->pnlFilterSelection;
        // The numerators must be set before SetChannels, because filling the list boxes uses them
        // to preselect the current pair.
        frame->SetWtNumerator(wtRatio->GetNumerator().get());
        frame->SetWtDenominator(wtRatio->GetDenominator().get());
        frame->SetVarNumerator(varRatio->GetNumerator().get());
        frame->SetVarDenominator(varRatio->GetDenominator().get());
        frame->SetChannels(channels);
        frame->SetVisible(true);
        // Channels are compared by object, not by wavelength. Cancel, or OK with the same four
        // objects, leaves both ratios untouched and returns false.
        if (dialog->ShowModal() == BasePanes::mrOk &&
            (frame->GetWTNumerator().get() != wtRatio->GetNumerator().get() ||
             frame->GetWTDenominator().get() != wtRatio->GetDenominator().get() ||
             frame->GetVarNumerator().get() != varRatio->GetNumerator().get() ||
             frame->GetVarDenominator().get() != varRatio->GetDenominator().get())) {
            wtRatio->SetNumerator(frame->GetWTNumerator().get());
            wtRatio->SetDenominator(frame->GetWTDenominator().get());
            varRatio->SetNumerator(frame->GetVarNumerator().get());
            varRatio->SetDenominator(frame->GetVarDenominator().get());
            changed = true;
        }
    } catch (...) {
        // The dialog has no owner, so it is freed here as well as on the normal path; SetChannels,
        // for one, throws when there are fewer than two active channels.
        dialog->Free();
        throw;
    }
    dialog->Free();
    return changed;
}

// ---- TThresholdDlg

TThresholdDlg::TThresholdDlg(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetName("ThresholdDlg");
    SetCaption("Set Threshold");
    SetClientSize(240, 90);
    lblThreshold = Rtl::New<UiKit::TLabel>(this);
    lblThreshold->SetName("lblThreshold");
    lblThreshold->SetParent(this);
    lblThreshold->SetBounds(8, 12, 80, 20);
    lblThreshold->SetCaption("Threshold");
    edThreshold = Rtl::New<UiKit::TEdit>(this);
    edThreshold->SetName("edThreshold");
    edThreshold->SetParent(this);
    edThreshold->SetBounds(96, 8, 120, 24);
}

// Runs the number check even after the base has refused, and adds its reason on a new line so the
// user sees both. Surrounding blanks are allowed: " 12 " passes, "abc" does not.
bool TThresholdDlg::CanClickOK(std::string& reason) {
    bool ok = BasePanes::TBaseModalDlg::CanClickOK(reason);
    double value = 0;
    if (!Rtl::TryStrToFloat(Rtl::Trim(edThreshold->Text()), value)) {
        if (!reason.empty()) reason += "\r\n";
        reason += NotANumberReason;
        ok = false;
    }
    return ok;
}

bool TThresholdDlg::Execute(double& threshold) {
    auto* dialog = Rtl::New<TThresholdDlg>();
    bool ok = false;
    try {
        // The text carries two decimals, and OK reads the text back: 0.256 opens as 0.26 and comes
        // back as 0.26 even if nothing was typed. Cancel leaves the caller's value alone.
        dialog->edThreshold->SetText(Core::Format("%.2f", {threshold}));
        if (dialog->ShowModal() == BasePanes::mrOk) {
            threshold = Rtl::StrToFloat(Rtl::Trim(dialog->edThreshold->Text()));
            ok = true;
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return ok;
}

namespace {
// These objects do their work in their constructors during static initialization; nothing here
// refers to them afterwards.
const Rtl::TClassRegistrar RegisterSetupClasses[] = {
    Rtl::TClassRegistrar(TEndptGenoSetup::StaticClass()),
    Rtl::TClassRegistrar(TEndptGenoFilterDlg::StaticClass()),
    Rtl::TClassRegistrar(TThresholdDlg::StaticClass()),
};
const BaseViews::TPaneClassRegistrar RegisterSetupPane(UiKit::ComponentClass<TEndptGenoSetup>(), "EndptGenoSetup",
                                                       "Endpt Geno");
} // namespace

} // namespace EndpointGenoPanes
