#include "service/checks/panes/CheckBlockThermoCyclerFrm.h"

#include "service/checks/objects/CheckBlockThermoCycler.h"

#include "platform/ui/chartkit/Chart.h"
#include "service/framework/views/alarms/HTMLHelpView.h"

#include <cstdlib>

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::FailedValueName;
using CheckCore::OutputValueName;

namespace {
const TCheckFormRegistration BlockThermoCyclerForm("TfrmCheckBlockThermoCycler", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckBlockThermoCycler(nullptr, number);
});

// The series' colours (0x00BBGGRR): blue, red, green, yellow, orange, light cyan.
constexpr ChartKit::TColor kTemperatureColours[] = {0xFF0000, 0x0000FF, 0x008000, 0x00E6E6, 0x0080FF, 0xFFFF80};
} // namespace

const char* TfrmCheckBlockThermoCycler::TemperatureName(TBlockTemperature t) {
    static const char* const kNames[] = {"Control", "Monitor1", "Monitor2", "HeatSink1", "HeatSink2", "Rack"};
    return kNames[t];
}

TfrmCheckBlockThermoCycler::TfrmCheckBlockThermoCycler(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckBlockThermoCycler");
    SetCaption("4.2 Run Block Cycler Test Profile");
    SetCheck(std::make_unique<CheckObjects::TCheckBlockThermoCycler>(checkNumber));
    pnlOutputValue1->SetVisible(true);
    lblCheckOutput->SetVisible(true);
    lblOutput1->SetCaption("Control Sensor");
    lblCheckOutput->SetCaption("Run Block Cycler Test");

    // The chart is what the technician watches while the profile runs: it takes the help page's place.
    pnlTempChart = Rtl::New<TTntCUIPanel>(this);
    pnlTempChart->SetName("pnlTempChart");
    pnlTempChart->SetParent(vwrDescription->Parent());
    pnlTempChart->SetBounds(vwrDescription->Left(), vwrDescription->Top(), vwrDescription->Width(),
                            vwrDescription->Height());
    pnlTempChart->SetCaption("");
    vwrDescription->SetVisible(false);
    crtTemperatureGraph = Rtl::New<ChartKit::TCustomChart>(this);
    crtTemperatureGraph->SetName("crtTemperatureGraph");
    crtTemperatureGraph->SetParent(pnlTempChart);
    crtTemperatureGraph->SetBounds(2, 2, pnlTempChart->Width() - 4, pnlTempChart->Height() - 4);
    ChartKit::TCustomChart& chart = *crtTemperatureGraph;
    chart.Title.Text = "Temperature Data";
    chart.Title.Alignment = ChartKit::taLeftJustify;
    chart.Title.Font.Name = "Arial";
    chart.Title.Font.Bold = true;
    ChartKit::TChartAxis& left = chart.LeftAxis();
    left.SetMinMax(20, 110);
    left.Title.Text = "Temperature [°C]";
    left.MinorTicksPen.Visible = true;
    left.GridPen = {ChartKit::clSilver, 1, ChartKit::psDot, true};
    left.AxisPen.Visible = false;
    ChartKit::TChartAxis& bottom = chart.BottomAxis();
    bottom.SetMinMax(0, 40);
    bottom.Title.Text = "Samples";
    chart.Legend.Visible = true;
    chart.Legend.LegendStyle = ChartKit::lgsSeries;
    chart.View3D = false;
    chart.AllowPanning = ChartKit::pmNone;
    for (int t = 0; t < kTemperatureCount; ++t) {
        auto* series = new ChartKit::TLineSeries;
        series->Title = TemperatureName(TBlockTemperature(t));
        series->Color = kTemperatureColours[t];
        series->Pen.Color = kTemperatureColours[t];
        series->Pen.Width = 2;
        series->PointerVisible = true;
        series->PointerStyle = ChartKit::ptSmallDot;
        chart.AddSeries(series);
        FLineSeries[std::size_t(t)] = series;
    }
}

void TfrmCheckBlockThermoCycler::UpdateTemperatureGraph(int sample, double value, const std::string& temperatureId) {
    for (int t = 0; t < kTemperatureCount; ++t) {
        if (temperatureId != TemperatureName(TBlockTemperature(t))) continue;
        FLineSeries[std::size_t(t)]->Add(sample, value);
        crtTemperatureGraph->Invalidate();
        return;
    }
}

void TfrmCheckBlockThermoCycler::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // The temperatures come as the check formats them, with the locale's decimal point.
    const auto number = [&] { return std::strtod(value.AsString().c_str(), nullptr); };
    if (name == OutputValueName(1)) {
        ShowValue(pnlOutputValue1, value.AsString() + " °C", csCondNormal);
        UpdateTemperatureGraph(FSample, number(), TemperatureName(Control));
    } else if (name == FailedValueName(1)) {
        ShowValue(pnlOutputValue1, value.AsString() + " °C", csCondAlarm);
    } else if (name == OutputValueName(4)) {
        FSample = value.AsInteger();
    } else {
        static const std::pair<int, TBlockTemperature> kDrawn[] = {
            {2, Monitor1}, {3, Monitor2}, {5, HeatSink1}, {6, HeatSink2}, {7, Rack}};
        for (const auto& [n, t] : kDrawn)
            if (name == OutputValueName(n)) UpdateTemperatureGraph(FSample, number(), TemperatureName(t));
    }
}

void TfrmCheckBlockThermoCycler::CheckDone(bool checkPassed) {
    inherited::CheckDone(checkPassed);
    ShowValue(pnlTestResult, checkPassed ? "Done" : "Failed", checkPassed ? csCondNormal : csCondAlarm);
}

void TfrmCheckBlockThermoCycler::BOAlarmHandler(Rtl::TObject* bo, int status) {
    inherited::BOAlarmHandler(bo, status);
    ShowValue(pnlTestResult, "Failed", csCondAlarm);
}

} // namespace CheckPanes
