#pragma once
// Unit CheckBlockThermoCyclerFrm: the form of the block's test profile: the control sensor's temperature and
// six temperatures of the block cycler drawn in a chart, one line per temperature against the sample number the
// check's timer last published; the profile's result as "Done" or "Failed".

#include "service/checks/panes/CheckObjectFrm.h"

#include <array>
#include <string>

namespace ChartKit {
class TCustomChart;
class TLineSeries;
} // namespace ChartKit

namespace CheckPanes {

class TfrmCheckBlockThermoCycler : public TCheckObjectForm {
    TN_CLASS(TfrmCheckBlockThermoCycler, TCheckObjectForm)
public:
    // The temperatures drawn, in the order of the chart's series.
    enum TBlockTemperature { Control, Monitor1, Monitor2, HeatSink1, HeatSink2, Rack };
    static constexpr int kTemperatureCount = 6;
    static const char* TemperatureName(TBlockTemperature t);

    TfrmCheckBlockThermoCycler(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckBlockThermoCycler() override { FreeCheck(); }

    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
    void CheckDone(bool checkPassed) override;
    void BOAlarmHandler(Rtl::TObject* bo, int status) override;
    // The point (sample, value) added to the series of the temperature of that name; other names draw nothing.
    void UpdateTemperatureGraph(int sample, double value, const std::string& temperatureId);

    int Sample() const { return FSample; }
    ChartKit::TLineSeries* Series(TBlockTemperature t) const { return FLineSeries[t]; }

    CUIControls::TTntCUIPanel* pnlTempChart;
    ChartKit::TCustomChart* crtTemperatureGraph;

private:
    std::array<ChartKit::TLineSeries*, kTemperatureCount> FLineSeries{};
    int FSample = 0;
};

} // namespace CheckPanes
