/*
 * Follows a run through two paths. Instrument events enter at BOInstrEventHandler, wait in FEvents
 * under FEventLock, and are drained by TakeEvents when the posted message arrives; there the
 * panels and the curve change. The check's own values go through BODataChangedHandler, where value
 * 1 sets the right end of the time axis. The message target has to exist from before the observer
 * is attached until after it is detached.
 */
#include "service/checks/panes/PerformRunFrm.h"

#include "service/checks/objects/PerformRun.h"

#include "instrument/controller/IaStrings.h"
#include "platform/core/MessageTarget.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/chartkit/Chart.h"
#include "service/framework/views/alarms/HTMLHelpView.h"

#include <charconv>
#include <clocale>
#include <cstdio>

namespace CheckPanes {

using namespace CUIControls;

namespace {
const TCheckFormRegistration PerformRunRegistration("TfrmPerformRun", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmPerformRun(nullptr, number);
});

constexpr std::uint32_t WM_PERFORM_RUN_EVENTS = 0x0400 + 1035;
constexpr ChartKit::TColor kBlockTemperatureColor = 0x0000FF; // red

// A whole decimal number, nothing else.
bool RunEventNumber(const std::string& s, int& v) {
    // from_chars accepts neither leading blanks nor a plus sign and reports overflow through ec,
    // so the caller trims first. Comparing p with end refuses trailing text: "3725" passes,
    // "37.25" fails. In the failing case v may already hold 37, so v counts only after a true
    // result.
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return !s.empty() && ec == std::errc() && p == end;
}
} // namespace

// Turns the posted message into a call of TakeEvents. It keeps a plain reference to the form, so
// it must not outlive it; the form owns it.
class TfrmPerformRun::TEventTarget : public Core::TMessageTarget {
public:
    explicit TEventTarget(TfrmPerformRun& form) : FForm(form) {}
    void HandleMessage(const Core::TMessage& message) override {
        if (message.Msg == WM_PERFORM_RUN_EVENTS) FForm.TakeEvents();
    }

private:
    TfrmPerformRun& FForm;
};

TfrmPerformRun::TfrmPerformRun(Rtl::TComponent* owner, int checkNumber)
    : TFraDiagnosticCheckBase(owner, checkNumber), FEventTarget(std::make_unique<TEventTarget>(*this)) {
    SetName("frmPerformRun");
    SetCaption("1.1 Perform Run");
    SetCheck(std::make_unique<CheckObjects::TPerformRun>(checkNumber));
    FSample = 0;
    // FEventTarget is already built in the initializer list, so an event that comes in right after
    // Attach finds a handle to post to. Without a subject or an observer nothing is attached here,
    // and the destructor tests the same pair.
    if (FBasicIASubject && FInstrStateObserver) {
        FBasicIASubject->Attach(kEventTemperature, FInstrStateObserver);
        FBasicIASubject->Attach(kEventCycle, FInstrStateObserver);
    }
    pnlOutputValue1->SetVisible(true);
    pnlOutputValue2->SetVisible(true);
    lblOutput1->SetCaption("Temperature");
    lblOutput2->SetCaption("Current Cycle");
    lblCheckOutput->SetCaption("Perform Run");
    pbaCheck->SetVisible(true);

    // The chart takes the place of the help page while the run goes on.
    TntCUIPanel1 = Rtl::New<TTntCUIPanel>(this);
    TntCUIPanel1->SetName("TntCUIPanel1");
    TntCUIPanel1->SetParent(vwrDescription->Parent());
    TntCUIPanel1->SetBounds(vwrDescription->Left(), vwrDescription->Top(), vwrDescription->Width(),
                            vwrDescription->Height());
    TntCUIPanel1->SetCaption("");
    crtTemperatureGraph = Rtl::New<ChartKit::TCustomChart>(this);
    crtTemperatureGraph->SetName("crtTemperatureGraph");
    crtTemperatureGraph->SetParent(TntCUIPanel1);
    crtTemperatureGraph->SetAlign(UiKit::alClient);
    ChartKit::TCustomChart& c = *crtTemperatureGraph;
    c.Title.Text = "Temperature Data";
    c.Title.Alignment = ChartKit::taLeftJustify;
    c.Zoom.Allow = false;
    c.AllowPanning = ChartKit::pmNone;
    c.View3D = false;
    c.Legend.Visible = false;
    ChartKit::TChartAxis& left = c.LeftAxis();
    // Fixed limits in whole degrees, the unit TakeEvents plots after dividing the hundredths by
    // 100.
    left.SetMinMax(20, 105);
    left.Title.Text = "Temperature [°C]";
    left.MinorTicksPen.Visible = true;
    left.GridPen.Style = ChartKit::psDot;
    left.GridPen.Visible = true;
    left.AxisPen.Visible = false;
    ChartKit::TChartAxis& bottom = c.BottomAxis();
    // A starting range with room for 140 samples of 2 s; BODataChangedHandler replaces the 280
    // once value 1 arrives.
    bottom.SetMinMax(0, 280);
    bottom.Increment = 20;
    bottom.Title.Text = "Time [s]";
    bottom.GridPen.Style = ChartKit::psDot;
    auto* line = new ChartKit::TLineSeries();
    line->Title = "Block-Temperature";
    line->Color = kBlockTemperatureColor;
    line->Pen.Color = kBlockTemperatureColor;
    line->Pen.Width = 2;
    line->PointerVisible = true;
    line->PointerStyle = ChartKit::ptSmallDot;
    c.AddSeries(line);
    FTemperatureLine = line;
}

TfrmPerformRun::~TfrmPerformRun() {
    FreeCheck();
    // No event reaches the form's queue once it goes.
    if (FBasicIASubject && FInstrStateObserver) {
        FBasicIASubject->Detach(kEventTemperature, FInstrStateObserver);
        FBasicIASubject->Detach(kEventCycle, FInstrStateObserver);
    }
    // This comes after the Detach calls because BOInstrEventHandler posts through this pointer; an
    // event delivered after the reset would dereference null.
    FEventTarget.reset();
}

std::string TfrmPerformRun::TemperatureText(int hundredths) {
    // 32 characters are ample: the lowest int gives "-21474836.5", which is 11. A usual value such
    // as 9480 becomes "94.8".
    char text[32];
    // The C library writes the locale's decimal separator.
    std::snprintf(text, sizeof text, "%.1f", hundredths / 100.0);
    return std::string(text) + " °C";
}

void TfrmPerformRun::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    if (name == CheckCore::OutputValueName(1)) {
        ChartKit::TChartAxis& bottom = crtTemperatureGraph->BottomAxis();
        // Only the right end moves and the current minimum stays. A value of 600 gives an axis to
        // 600 s, enough for 300 samples.
        bottom.SetMinMax(bottom.Minimum, value.AsInteger());
        crtTemperatureGraph->Invalidate();
    }
}

void TfrmPerformRun::BOInstrEventHandler(const Rtl::Intf<Rtl::IInterface>&, int eventNr, const std::string& data) {
    if (eventNr != kEventTemperature && eventNr != kEventCycle) return;
    {
        std::lock_guard<std::mutex> g(FEventLock);
        FEvents.emplace_back(eventNr, data);
    }
    // Posted after the lock is released, so TakeEvents need not wait for this thread. Each event
    // posts its own message, though one call of TakeEvents may already empty the queue for
    // several.
    Core::PostMessage(FEventTarget->Handle(), WM_PERFORM_RUN_EVENTS, 0, 0);
}

// Swaps the whole queue out under the lock and works on the local copy, so the event thread is not
// held up while the panels change. Arrival order is kept, and a message that finds the queue empty
// does nothing.
void TfrmPerformRun::TakeEvents() {
    std::deque<std::pair<int, std::string>> events;
    {
        std::lock_guard<std::mutex> g(FEventLock);
        events.swap(FEvents);
    }
    bool drawn = false;
    for (const auto& [eventNr, data] : events) {
        if (eventNr == kEventCycle) {
            pnlOutputValue2->SetCaption(Rtl::Trim(ControllerAccess::IaStrings::GetNthSubString(data, " ", 2)));
            continue;
        }
        int temp = 0;
        // The event's text may end in a line feed; an event without a temperature is not a sample.
        if (!RunEventNumber(Rtl::Trim(ControllerAccess::IaStrings::GetNthSubString(data, " ", 3)), temp)) continue;
        pnlOutputValue1->SetCaption(TemperatureText(temp));
        // Counted before plotting, so the first sample lies at 2 s and the 140th at 280 s. An
        // event skipped above does not advance the count or the time.
        ++FSample;
        FTemperatureLine->Add(FSample * kSecondsPerSample, temp / 100.0);
        drawn = true;
    }
    // One repaint serves the whole batch; cycle events alone need none.
    if (drawn) crtTemperatureGraph->Invalidate();
}

} // namespace CheckPanes
