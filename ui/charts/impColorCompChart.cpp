// The colour-compensation chart: the calibration samples' display data, one line each.

#include "ui/charts/impColorCompChart.h"

namespace BaseViews {

using Rtl::Intf;

void TCCFluorTempDesigner::BeforeDestruction() {
    FDisplay = nullptr;
    TLineChartDesigner::BeforeDestruction();
}

void TCCFluorTempDesigner::SetCC(BaseModel::IExternalCCDisplay* display) {
    if (display == FDisplay.get()) return;
    FDisplay = Intf<BaseModel::IExternalCCDisplay>(display);
    SetupDesigns();
    DisplayAllDesigns();
}

std::int32_t TCCFluorTempDesigner::GetLineCount(IDesignerLink*) { return FDisplay ? FDisplay->GetSampleCount() : 0; }

std::string TCCFluorTempDesigner::GetLineName(IDesignerLink*, std::int32_t index) {
    return FDisplay ? FDisplay->GetSampleName(index) : std::string();
}

void TCCFluorTempDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TLineChartDesigner::BuildLine(index, series, link);
    if (!FDisplay || !series || index < 0) return;
    const BaseStore::TFloatCube flo = FDisplay->GetDisplayFlo();
    const BaseStore::TFloatCube temp = FDisplay->GetDisplayTemp();
    const auto at = static_cast<std::size_t>(index);
    // A sample without a temperature row for every fluorescence row draws an empty line.
    if (at >= flo.size() || at >= temp.size() || flo[at].size() != temp[at].size()) return;
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    Intf<IChannelRatio> ratio = settings ? settings->GetChannelRatio() : nullptr;
    Intf<BaseModel::IChannel> numerator = ratio ? ratio->GetNumerator() : nullptr;
    Intf<BaseModel::IExternalCC> external = Rtl::Supports<BaseModel::IExternalCC>(FDisplay);
    Intf<BaseModel::IChannelList> channels = external ? external->GetChannels() : nullptr;
    if (!numerator || !channels) return;
    const std::int32_t channel = channels->ActiveIndexOfFilter(numerator->GetEmissionWL(), numerator->GetExcitationWL());
    if (channel < 0) return;
    const auto c = static_cast<std::size_t>(channel);
    const auto& fluorRows = flo[at];
    const auto& tempRows = temp[at];
    series->Reserve(static_cast<int>(fluorRows.size()));
    for (std::size_t j = 0; j < fluorRows.size(); ++j) {
        if (c >= fluorRows[j].size()) continue;
        // A display may keep one temperature per acquisition or one per channel.
        const double t = c < tempRows[j].size() ? tempRows[j][c] : (tempRows[j].empty() ? 0.0 : tempRows[j][0]);
        series->Add(t, fluorRows[j][c]);
    }
}

void TCCFluorTempDesigner::DoDisplayDesign(IDesignerLink* link) {
    TLineChartDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    chart->Title.Text.clear();
    chart->LeftAxis().Title.Text = MakeFluorCaption(link, false);
    chart->BottomAxis().Title.Text = "Temperature";
}

void TCCFluorTempDesigner::SetupDesign(IDesignerLink* link) {
    TLineChartDesigner::SetupDesign(link);
    if (ChartKit::TCustomChart* chart = ChartOf(link)) chart->LeftAxis().ValueFormat = "0.000";
}

namespace {
const Rtl::TClassRegistrar RegisterCCChart(TCCFluorTempDesigner::StaticClass());
} // namespace

} // namespace BaseViews
