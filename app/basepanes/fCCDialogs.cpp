// The colour-compensation choices and the filter-combination dialog.

#include "app/basepanes/fCCDialogs.h"

#include "app/basepanes/bpControls.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/impZDSample.h"
#include "platform/rtl/Owned.h"
#include "ui/shell/ColorCompGuiUtils.h"

#include <QLabel>

namespace BasePanes {

using Rtl::Intf;

namespace {

// Gives an empty string both for a null format and for one that is no channel list.
// TfrmCCSelected::CanClickOK reads that as nothing to compare with, not as a mismatch.
std::string ActiveChannelsOf(BaseModel::IDetectionFormat* format) {
    auto channels = format ? Rtl::Supports<BaseModel::IChannelList>(Intf<BaseModel::IDetectionFormat>(format)) : nullptr;
    return channels ? channels->GetActiveChannelsAsString() : std::string();
}

UiKit::TLabel* NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::string& caption, int left,
                        int top, int width) {
    auto* l = Rtl::New<UiKit::TLabel>(owner);
    l->SetParent(parent);
    l->SetBounds(left, top, width, 16);
    l->SetCaption(caption);
    return l;
}

// Compares the objects behind the interfaces, because two different interface pointers can lead to
// one channel. Two nulls count as the same and a single null as different. When either side does
// not give an IVodRoot, plain pointer equality decides.
bool SameChannel(BaseModel::IChannel* a, BaseModel::IChannel* b) {
    if (!a || !b) return a == b;
    auto ra = Rtl::Supports<BaseRuntime::IVodRoot>(Intf<BaseModel::IChannel>(a));
    auto rb = Rtl::Supports<BaseRuntime::IVodRoot>(Intf<BaseModel::IChannel>(b));
    return ra && rb ? ra->GetObject() == rb->GetObject() : a == b;
}

} // namespace

// ---- TfrmCCSelected

TfrmCCSelected::TfrmCCSelected(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetCaption("Color Compensation In Use");
    SetClientSize(380, 300);
    NewLabel(this, this, "Choose one of the color compensations of this experiment:", 12, 10, 356);
    lbCompensations = Rtl::New<UiKit::TListBox>(this);
    lbCompensations->SetName("lbCompensations");
    lbCompensations->SetParent(this);
    lbCompensations->SetBounds(12, 32, 356, 210);
}

// FChoices and the list box rows are filled in step, so a row number is also an index into
// FChoices. Entries that are no color compensation are left out of both, and a null list gives an
// empty dialog.
void TfrmCCSelected::Setup(BaseStore::IEMList* ccList, BaseModel::IDetectionFormat* format,
                           BaseModel::IColorCompensation* current) {
    FFormat = format;
    FChoices.clear();
    std::vector<std::string> names;
    int preset = -1;
    const int count = ccList ? ccList->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        auto cc = Rtl::Supports<BaseModel::IColorCompensation>(ccList->GetItems(i));
        if (!cc) continue;
        if (current) {
            auto a = Rtl::Supports<BaseRuntime::IVodRoot>(cc);
            auto b = Rtl::Supports<BaseRuntime::IVodRoot>(Intf<BaseModel::IColorCompensation>(current));
            // The size is taken before the push below, so it is the row this entry is about to
            // get. If item 0 is skipped and item 1 is the current compensation, preset becomes 0,
            // not 1.
            if (a && b && a->GetObject() == b->GetObject()) preset = static_cast<int>(FChoices.size());
        }
        FChoices.push_back(cc);
        names.push_back(cc->GetDisplayName());
    }
    lbCompensations->SetItems(names);
    lbCompensations->SetItemIndex(preset);
    UpdateOKState();
}

// Null when no row is selected; the range check keeps the -1 of an empty selection away from the
// vector.
Intf<BaseModel::IColorCompensation> TfrmCCSelected::Chosen() {
    const int i = lbCompensations->ItemIndex();
    return i >= 0 && i < ChoiceCount() ? FChoices[static_cast<std::size_t>(i)] : nullptr;
}

// The checks run from general to specific: something to choose, something chosen, the choice
// valid, its channels fitting the run. The later ones use cc and rely on the null check before
// them.
bool TfrmCCSelected::CanClickOK(std::string& reason) {
    reason.clear();
    if (FChoices.empty()) {
        reason = "The experiment has no color compensation.";
        return false;
    }
    Intf<BaseModel::IColorCompensation> cc = Chosen();
    if (!cc) {
        reason = "Choose a color compensation.";
        return false;
    }
    if (!cc->GetIsValid()) {
        reason = cc->GetDisplayName() + " is not valid.";
        return false;
    }
    const std::string wanted = ActiveChannelsOf(FFormat.get());
    const std::string own = ActiveChannelsOf(cc->GetDetectionFormat().get());
    // The channel strings must match exactly, but only when both are known. An empty string on
    // either side lets the compensation through.
    if (!wanted.empty() && !own.empty() && wanted != own) {
        reason = cc->GetDisplayName() + " was made for other channels than the run's.";
        return false;
    }
    return true;
}

// On entry cc is the compensation to preselect, on OK it receives the chosen one. Any other result
// leaves the caller's value untouched.
bool CCSelected(BaseStore::IEMList* ccList, BaseModel::IDetectionFormat* format,
                Intf<BaseModel::IColorCompensation>& cc) {
    Rtl::TOwned<TfrmCCSelected> dlg = Rtl::NewOwned<TfrmCCSelected>(nullptr);
    dlg->Setup(ccList, format, cc.get());
    if (dlg->ShowModal() != mrOk) return false;
    cc = dlg->Chosen();
    return true;
}

// ---- TfrmCCAvailable

TfrmCCAvailable::TfrmCCAvailable(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetCaption("Color Compensation In Database");
    SetClientSize(400, 190);
    NewLabel(this, this, "Take a stored color compensation calibration:", 12, 10, 376);
    rbInstrument = Rtl::New<TRadioButton>(this);
    rbInstrument->SetName("rbInstrument");
    rbInstrument->SetParent(this);
    rbInstrument->SetBounds(20, 36, 360, 20);
    rbInstrument->SetCaption("The latest calibration of this run's instrument");
    rbInstrument->SetChecked(true);
    rbBrowse = Rtl::New<TRadioButton>(this);
    rbBrowse->SetName("rbBrowse");
    rbBrowse->SetParent(this);
    rbBrowse->SetBounds(20, 60, 360, 20);
    rbBrowse->SetCaption("A calibration chosen in the database");
    lblError = NewLabel(this, this, "", 12, 88, 376);
    lblError->SetName("lblError");
    // NewLabel makes labels 16 high; error texts can be longer, so this one gets three times that
    // height and wraps its words.
    lblError->SetHeight(48);
    static_cast<QLabel*>(lblError->Widget())->setWordWrap(true);
    // The lambda reads FRun when it is called, not here, so it sees the run that Setup stores
    // later. Without a run it searches with an empty instrument id and the date 0.0.
    Finder = [this](bool browse, Intf<BaseModel::IExternalCC>& found, std::string& error) {
        return BaseViews::ColorCompGuiUtils::OpenColorComp(FRun ? FRun->GetInstrumentId() : std::string(), "",
                                                           FRun ? FRun->GetInstrumentCalibrationDate() : 0.0, browse,
                                                           found, error);
    };
}

void TfrmCCAvailable::Setup(BaseStore::IEMList* ccList, BaseModel::IBaseRun* run, BaseModel::ISampleSubset* subset) {
    FList = ccList;
    FRun = run;
    FSubset = subset;
    UpdateOKState();
}

// DoApplyChanges uses FRun without a null check of its own, so this condition has to keep
// demanding a run.
bool TfrmCCAvailable::CanClickOK(std::string& reason) {
    reason.clear();
    if (!FList || !FRun) {
        reason = "The experiment has no run to compensate.";
        return false;
    }
    return true;
}

// The search and the creation happen here, so their failures appear in lblError instead of as a
// reason from CanClickOK. True is returned only when FCreated holds a compensation.
bool TfrmCCAvailable::DoApplyChanges() {
    Intf<BaseModel::IExternalCC> external;
    std::string error;
    const bool found = Finder && Finder(rbBrowse->Checked(), external, error);
    if (!found || !external) {
        lblError->SetCaption(error);
        return false;
    }
    // A universal calibration fits every instrument and skips the id comparison. Otherwise a
    // calibration with the id "A" is refused for a run with the id "B", even when the user picked
    // it by browsing.
    if (!external->GetUniversal() && external->GetInstrumentID() != FRun->GetInstrumentId()) {
        lblError->SetCaption("Cannot apply a CC with a different instrument ID.");
        return false;
    }
    FCreated = BaseModel::intZDColorComp::CreateCC(FList.get(), FRun.get(), FSubset.get(), external.get(), nullptr);
    return bool(FCreated);
}

// cc is purely a result here: nothing is preselected from it, and it is written only after OK.
bool CCAvailable(BaseStore::IEMList* ccList, BaseModel::IBaseRun* run, BaseModel::ISampleSubset* subset,
                 Intf<BaseModel::IColorCompensation>& cc) {
    Rtl::TOwned<TfrmCCAvailable> dlg = Rtl::NewOwned<TfrmCCAvailable>(nullptr);
    dlg->Setup(ccList, run, subset);
    if (dlg->ShowModal() != mrOk) return false;
    cc = dlg->Created();
    return true;
}

// ---- TfrmSelectFilter

TfrmSelectFilter::TfrmSelectFilter(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetCaption("Filter Combination");
    SetClientSize(340, 140);
    NewLabel(this, this, "Numerator", 12, 16, 90);
    cbNumerator = Rtl::New<TComboBox>(this);
    cbNumerator->SetName("cbNumerator");
    cbNumerator->SetParent(this);
    cbNumerator->SetBounds(108, 12, 220, 24);
    // CanClickOK depends on both boxes, so a change in either one has to refresh the OK state.
    cbNumerator->OnChange = [this](Rtl::TObject*) { UpdateOKState(); };
    NewLabel(this, this, "Denominator", 12, 52, 90);
    cbDenominator = Rtl::New<TComboBox>(this);
    cbDenominator->SetName("cbDenominator");
    cbDenominator->SetParent(this);
    cbDenominator->SetBounds(108, 48, 220, 24);
    cbDenominator->OnChange = [this](Rtl::TObject*) { UpdateOKState(); };
}

// Channels are numbered by their position among the active ones, and FChannels keeps that order.
// Both boxes store this number with each entry.
void TfrmSelectFilter::Setup(BaseModel::IDetectionFormat* format, BaseModel::IChannel* numerator,
                             BaseModel::IChannel* denominator) {
    FChannels.clear();
    cbNumerator->Clear();
    cbDenominator->Clear();
    // This extra first row carries -1 instead of a channel number and shifts the denominator rows
    // by one against FChannels.
    cbDenominator->AddItem("None", -1);
    auto channels = format ? Rtl::Supports<BaseModel::IChannelList>(Intf<BaseModel::IDetectionFormat>(format)) : nullptr;
    const int count = channels ? channels->GetActiveCount() : 0;
    // The defaults differ: -1 leaves the numerator unselected, so the user must pick one, while 0
    // selects the "None" row of the denominator.
    int num = -1, den = 0;
    for (int i = 0; i < count; ++i) {
        Intf<BaseModel::IChannel> c = channels->GetActiveItems(i);
        FChannels.push_back(c);
        const std::string text = c->GetDescription().empty() ? c->GetWaveLengthsDescription() : c->GetDescription();
        cbNumerator->AddItem(text, i);
        cbDenominator->AddItem(text, i);
        if (SameChannel(c.get(), numerator)) num = i;
        // The 1 accounts for the "None" row: channel 2 sits in row 3 of this box, but in row 2 of
        // the numerator box.
        if (denominator && SameChannel(c.get(), denominator)) den = i + 1;
    }
    cbNumerator->SetItemIndex(num);
    cbDenominator->SetItemIndex(den);
    UpdateOKState();
}

Intf<BaseModel::IChannel> TfrmSelectFilter::Numerator() {
    const int i = cbNumerator->ItemIndex();
    return i >= 0 && i < static_cast<int>(FChannels.size()) ? FChannels[static_cast<std::size_t>(i)] : nullptr;
}

// Goes by the number stored with the row, not by the row itself: row 3 holds 2 and gives
// FChannels[2]. "None" holds -1 and gives null, as does an empty selection.
Intf<BaseModel::IChannel> TfrmSelectFilter::Denominator() {
    const int i = cbDenominator->ItemIndex();
    const std::intptr_t at = i < 0 ? -1 : cbDenominator->Objects(i);
    return at >= 0 && at < static_cast<std::intptr_t>(FChannels.size()) ? FChannels[static_cast<std::size_t>(at)] : nullptr;
}

bool TfrmSelectFilter::CanClickOK(std::string& reason) {
    reason.clear();
    if (FChannels.empty()) {
        reason = "The run has no channels to choose from.";
        return false;
    }
    Intf<BaseModel::IChannel> num = Numerator();
    if (!num) {
        reason = "Choose the numerator channel.";
        return false;
    }
    // With "None" the denominator is null while num is not, so SameChannel answers false and a
    // numerator alone is accepted.
    if (SameChannel(num.get(), Denominator().get())) {
        reason = "The numerator and the denominator must be different channels.";
        return false;
    }
    return true;
}

// Both channels are preselected from the caller's values and replaced together on OK; otherwise
// both stay as they were. A null denominator after OK means that "None" was chosen, so callers
// must expect it.
bool SelectFilter(BaseModel::IDetectionFormat* format, Intf<BaseModel::IChannel>& numerator,
                  Intf<BaseModel::IChannel>& denominator) {
    Rtl::TOwned<TfrmSelectFilter> dlg = Rtl::NewOwned<TfrmSelectFilter>(nullptr);
    dlg->Setup(format, numerator.get(), denominator.get());
    if (dlg->ShowModal() != mrOk) return false;
    numerator = dlg->Numerator();
    denominator = dlg->Denominator();
    return true;
}

} // namespace BasePanes
