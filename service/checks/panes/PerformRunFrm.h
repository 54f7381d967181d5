#pragma once
// Unit PerformRunFrm: the form of the perform run check: the run's progress, the block temperature and the
// current cycle as the instrument reports them, and a chart of the block temperature over the run's time (one
// temperature event every 2 s). The events come on the access object's event thread; the form takes them over
// to the main loop, where the panels and the chart change.

#include "service/checks/panes/DiagnosticCheckBaseFra.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace ChartKit {
class TCustomChart;
class TChartSeries;
} // namespace ChartKit

namespace CheckPanes {

class TfrmPerformRun : public TFraDiagnosticCheckBase {
    TN_CLASS(TfrmPerformRun, TFraDiagnosticCheckBase)
public:
    // The instrument's temperature and cycle events.
    static constexpr int kEventTemperature = 202;
    static constexpr int kEventCycle = 103;
    // The seconds between two temperature events, which the time axis assumes.
    static constexpr int kSecondsPerSample = 2;

    TfrmPerformRun(Rtl::TComponent* owner, int checkNumber);
    ~TfrmPerformRun() override;

    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
    // On the event thread: the temperature and cycle events are queued for the main loop; others are ignored.
    void BOInstrEventHandler(const Rtl::Intf<Rtl::IInterface>& sender, int eventNr, const std::string& data) override;

    // A temperature in hundredths of a degree as shown: one decimal with the locale's separator, then " °C".
    static std::string TemperatureText(int hundredths);

    CUIControls::TTntCUIPanel* TntCUIPanel1;
    ChartKit::TCustomChart* crtTemperatureGraph;
    ChartKit::TChartSeries* FTemperatureLine;
    int FSample = 0;

private:
    void TakeEvents();
    class TEventTarget;
    std::unique_ptr<TEventTarget> FEventTarget;
    std::mutex FEventLock;
    std::deque<std::pair<int, std::string>> FEvents;
};

} // namespace CheckPanes
