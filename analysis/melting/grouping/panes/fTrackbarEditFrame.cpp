/*
 * Couples a slider and an edit so that both show one value. The slider's step is the only stored
 * position: reading scales it into the range, writing rounds to a step, and a moved slider
 * rewrites the edit through its change event and then notifies the owner. Typed text takes the
 * same path when the edit is left or Enter is pressed, so it ends up rounded and clamped too.
 */
#include "analysis/melting/grouping/panes/fTrackbarEditFrame.h"

#include "analysis/melting/grouping/panes/fGroupFrame.h"
#include "analysis/melting/melt/MeltArrays.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace GroupingPanes {

namespace {
// A text that is no number goes to the application's error handler, as any failure of a control's event.
void ReportToApplication(std::exception_ptr failure) {
    if (!BaseRuntime::NelkoInstalled()) return;
    // The report needs both the installed framework and its error handler; without either the
    // failure is dropped silently.
    if (Rtl::Intf<BaseRuntime::IErrorHandler> errors = BaseRuntime::Nelko()->GetErrorHandler())
        errors->ExceptionOccured(0, BaseRuntime::NelkoES_Error, failure, 0);
}
} // namespace

TTrackbarEditFrame::TTrackbarEditFrame(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    SetBounds(0, 0, 204, 47);
    lblName = Rtl::New<UiKit::TLabel>(this);
    lblName->SetName("lblName");
    lblName->SetParent(this);
    lblName->SetBounds(4, 2, 196, 14);
    lblName->SetCaption("Name");
    tbValue = Rtl::New<UiKit::TTrackBar>(this);
    tbValue->SetName("tbValue");
    tbValue->SetParent(this);
    tbValue->SetBounds(0, 18, 150, 26);
    tbValue->SetRange(0, 100);
    tbValue->SetPosition(50);
    tbValue->OnChange = [this](Rtl::TObject* s) { tbValueChange(s); };
    edValue = Rtl::New<UiKit::TEdit>(this);
    edValue->SetName("edValue");
    edValue->SetParent(this);
    edValue->SetBounds(152, 20, 48, 21);
    edValue->OnExit = [this](Rtl::TObject* s) { edValueExit(s); };
    edValue->OnKeyUp = [this](Rtl::TObject* s, std::uint16_t& key) { edValueKeyUp(s, key); };
}

const Rtl::TPropertyTable& TTrackbarEditFrame::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TTrackbarEditFrame>()
            .Property(
                "Position", [](TTrackbarEditFrame& f) { return static_cast<std::int32_t>(std::lround(f.GetPosition())); },
                [](TTrackbarEditFrame& f, std::int32_t v) { f.SetPosition(v); })
            .Declared("OnChange", Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent"))
            .Build();
    return table;
}

UiKit::TEventSlot TTrackbarEditFrame::EventSlot(std::string_view name) {
    if (Rtl::SameText(name, "OnChange")) return {&OnChange, nullptr};
    return UiKit::TFrame::EventSlot(name);
}

void TTrackbarEditFrame::SetScale(std::int32_t value) {
    FScale = value;
    tbValue->SetRange(0, value);
}

double TTrackbarEditFrame::GetPosition() {
    // With 45 to 85 in 40 steps, step 15 reads as 45 + 40 * 15 / 40 = 60.
    const double value = FMinValue + (FMaxValue - FMinValue) * tbValue->Position() / FScale;
    return FIntegerOnly ? MeltModel::NearestEven(value) : value;
}

void TTrackbarEditFrame::SetPosition(double value) {
    const double x = std::clamp(value, FMinValue, FMaxValue);
    // Ties go to the even step: for 0 to 1 in 100 steps, 0.125 gives 12.5 and lands on 12, while
    // 0.135 lands on 14.
    const auto step = static_cast<std::int32_t>(MeltModel::NearestEven((x - FMinValue) * FScale / (FMaxValue - FMinValue)));
    // An unchanged step raises no change event, so the edit is rewritten here; otherwise typed
    // text that rounds to the current step would stay as typed.
    if (step == tbValue->Position()) ShowValue();
    else tbValue->SetPosition(step);
}

std::string TTrackbarEditFrame::ValueText() {
    const double position = GetPosition();
    if (FIntegerOnly) return std::to_string(static_cast<std::int64_t>(MeltModel::NearestEven(position)));
    return BaseModel::uZDutils::ztFormatFloat(position, FFormatType);
}

void TTrackbarEditFrame::ShowValue() { edValue->SetText(ValueText()); }

void TTrackbarEditFrame::tbValueChange(Rtl::TObject*) {
    ShowValue();
    if (OnChange) OnChange(this);
}

void TTrackbarEditFrame::edValueExit(Rtl::TObject*) {
    try {
        const std::string text = edValue->Text();
        SetPosition(FIntegerOnly ? static_cast<double>(Rtl::StrToInt(text)) : Rtl::StrToFloat(text));
    } catch (...) {
        // Parsing fails before SetPosition runs, so the slider keeps its step and the edit keeps
        // the bad text.
        ReportToApplication(std::current_exception());
    }
}

void TTrackbarEditFrame::edValueKeyUp(Rtl::TObject* sender, std::uint16_t& key) {
    if (key == VK_RETURN) edValueExit(sender);
}

} // namespace GroupingPanes
