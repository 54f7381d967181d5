/*
 * Edits the start and stop offsets of an analysis's background range in a modal dialog. Execute
 * builds the dialog, SetAnalysis loads both offsets into the spins, and DoApplyChanges writes them
 * back together. In between, each spin's change handler moves the other spin's limit and redraws
 * the positions, so the analysis stays untouched until the changes are applied. FSetting marks the
 * dialog's own writes to the spins, during which both change handlers do nothing.
 */
#include "analysis/quantification/fitpoints/panes/fBackgroundSettings.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"

#include <algorithm>
#include <string>

namespace FitPointsPanes {

using Rtl::Intf;

namespace {
UiKit::TLabel* NewLabel(TBackgroundSettings* owner, const char* name, const char* caption, int left, int top) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetName(name);
    label->SetParent(owner);
    label->SetCaption(caption);
    label->SetBounds(left, top, 90, 17);
    return label;
}
UiKit::TSpinEdit* NewSpin(TBackgroundSettings* owner, const char* name, int left, int top, int low, int high) {
    auto* spin = Rtl::New<UiKit::TSpinEdit>(owner);
    spin->SetName(name);
    spin->SetParent(owner);
    spin->SetBounds(left, top, 70, 24);
    spin->SetRange(low, high);
    return spin;
}
UiKit::TEdit* NewReadOnly(TBackgroundSettings* owner, const char* name, int left, int top) {
    auto* edit = Rtl::New<UiKit::TEdit>(owner);
    edit->SetName(name);
    edit->SetParent(owner);
    edit->SetBounds(left, top, 70, 24);
    edit->SetReadOnly(true);
    return edit;
}
} // namespace

TBackgroundSettings::TBackgroundSettings(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetName("BackgroundSettings");
    SetCaption(Title);
    SetClientSize(250, 130);
    lblMinOffset = NewLabel(this, "lblMinOffset", "Min Offset", 12, 14);
    seMinOffset = NewSpin(this, "seMinOffset", 100, 10, 0, 45);
    lblMaxOffset = NewLabel(this, "lblMaxOffset", "Max Offset", 12, 44);
    seMaxOffset = NewSpin(this, "seMaxOffset", 100, 40, 1, 45);
    lblMinPos = NewLabel(this, "lblMinPos", "Min Position", 12, 74);
    edMinPos = NewReadOnly(this, "edMinPos", 100, 70);
    lblMaxPos = NewLabel(this, "lblMaxPos", "Max Position", 12, 104);
    edMaxPos = NewReadOnly(this, "edMaxPos", 100, 100);
    // Hooked up only after NewSpin has set the first ranges, so building the controls cannot reach
    // the handlers.
    seMinOffset->OnChange = [this](Rtl::TObject* s) { seMinOffsetChange(s); };
    seMaxOffset->OnChange = [this](Rtl::TObject* s) { seMaxOffsetChange(s); };
    // Enter takes the typed value at once.
    for (UiKit::TSpinEdit* spin : {seMinOffset, seMaxOffset})
        spin->OnKeyUp = [this, spin](Rtl::TObject* s, std::uint16_t& key) {
            if (key != 13) return;
            spin->SetValue(spin->Value());
            // The direct call refreshes the other spin's limit and the positions even if SetValue
            // reports no change.
            spin == seMinOffset ? seMinOffsetChange(s) : seMaxOffsetChange(s);
        };
}

void TBackgroundSettings::BeforeDestruction() {
    FAnalysis = nullptr;
    TBaseModalDlg::BeforeDestruction();
}

bool TBackgroundSettings::Execute(FitPointsModel::IFitPointsAnalysis* analysis) {
    // Created without an owner component, so TOwned holds the dialog until it returns.
    Rtl::TOwned<TBackgroundSettings> dialog(Rtl::New<TBackgroundSettings>(nullptr));
    dialog->SetAnalysis(analysis);
    return dialog->ShowModal() == BasePanes::mrOk;
}

void TBackgroundSettings::SetSpinRange(UiKit::TSpinEdit* spin, std::int32_t lower, std::int32_t upper,
                                       std::int32_t value, std::int32_t largest) {
    // With lower 20 and upper 15, lower becomes 14 and the range 14 to 15; a value of 30 then
    // turns into (14 + 15) / 2 = 14. With lower 0 and upper -1, lower stays 0, still above upper,
    // so upper becomes largest.
    if (upper < lower) {
        lower = std::max(0, upper - 1);
        if (upper < lower) upper = largest;
    }
    if (value < lower || value > upper) value = (lower + upper) / 2;
    spin->SetRange(lower, upper);
    spin->SetValue(value);
}

void TBackgroundSettings::SetAnalysis(FitPointsModel::IFitPointsAnalysis* analysis) {
    // Setting the same analysis again keeps what the user has entered; null only drops the
    // reference and leaves the spins as they are.
    if (analysis == FAnalysis.get()) return;
    FAnalysis = Intf<FitPointsModel::IFitPointsAnalysis>(analysis);
    if (!FAnalysis) return;
    const std::int32_t start = FAnalysis->GetBackgroundOffsetStart();
    const std::int32_t stop = FAnalysis->GetBackgroundOffsetStop();
    const std::int32_t largest = FAnalysis->MaxBackgroundOffset();
    FSetting = true;
    // Start 5 and stop 12 give the minimum spin 0 to 11 and the maximum spin 6 to largest.
    SetSpinRange(seMinOffset, 0, stop - 1, start, largest);
    SetSpinRange(seMaxOffset, start + 1, largest, stop, largest);
    FSetting = false;
    ShowPositions();
}

void TBackgroundSettings::ShowPositions() {
    // First cycle 1 and offset 4 show position 5; without an analysis the bare offsets are shown.
    const std::int32_t first = FAnalysis ? FAnalysis->GetFirstCycle() : 0;
    edMinPos->SetText(std::to_string(first + seMinOffset->Value()));
    edMaxPos->SetText(std::to_string(first + seMaxOffset->Value()));
}

void TBackgroundSettings::seMinOffsetChange(Rtl::TObject*) {
    if (FSetting) return;
    FSetting = true;
    // A minimum of 7 keeps the maximum spin at 8 or above; its upper limit is unchanged.
    seMaxOffset->SetRange(seMinOffset->Value() + 1, seMaxOffset->MaxValue());
    FSetting = false;
    ShowPositions();
}

void TBackgroundSettings::seMaxOffsetChange(Rtl::TObject*) {
    if (FSetting) return;
    FSetting = true;
    seMinOffset->SetRange(seMinOffset->MinValue(), seMaxOffset->Value() - 1);
    FSetting = false;
    ShowPositions();
}

bool TBackgroundSettings::DoApplyChanges() {
    // The base class can refuse first, and then nothing is written. Exceptions other than
    // ENelkoException pass through to the caller.
    if (!TBaseModalDlg::DoApplyChanges()) return false;
    if (!FAnalysis) return true;
    try {
        FAnalysis->SetBackgroundOffset(seMinOffset->Value(), seMaxOffset->Value());
    } catch (const BaseRuntime::ENelkoException& e) {
        // The dialog stays open with the user's entries; the error handler tells why.
        if (BaseRuntime::NelkoInstalled())
            if (Intf<BaseRuntime::IErrorHandler> errors = BaseRuntime::Nelko()->GetErrorHandler())
                errors->ExceptionOccured(static_cast<std::uint32_t>(e.ErrorNo()), e.Severity(), std::current_exception(), 0);
        return false;
    }
    return true;
}

namespace {
const Rtl::TClassRegistrar RegisterBackgroundSettings(TBackgroundSettings::StaticClass());
} // namespace

} // namespace FitPointsPanes
