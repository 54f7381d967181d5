// The colour compensation pane's chart: one line per sample of the calibration run.

#include "analysis/colorcomp/views/impCCAnalysisChart.h"

#include <algorithm>

namespace ColorCompViews {

using namespace BaseViews;
using Rtl::Intf;

// Draws one line per sample of a list, with fluorescence over temperature in one channel.
// SetSamples takes the list and sets the designs up, and BuildLine then fills each series from the
// public cubes. CubeRow links the two by comparing a sample's position with SampleNumbers, so the
// cube rows may come in another order than the lines. The cubes are plain fields: whoever changes
// them has to ask for a redraw.
TColorCompFluorTimeChartDesigner::TColorCompFluorTimeChartDesigner(Rtl::TComponent* owner)
    : TSampleObjListAwareDesigner(owner) {}

void TColorCompFluorTimeChartDesigner::BeforeDestruction() {
    FSamples = nullptr;
    TSampleObjListAwareDesigner::BeforeDestruction();
}

void TColorCompFluorTimeChartDesigner::SetSamples(BaseModel::ISampleList* list) {
    // Setting the same list again does nothing, even if its count has changed since.
    if (list == FSamples.get()) return;
    FSamples = Intf<BaseModel::ISampleList>(list);
    SetupDesigns();
}

std::int32_t TColorCompFluorTimeChartDesigner::GetLineCount(IDesignerLink*) {
    Intf<BaseStore::IEMList> list = FSamples ? Rtl::Supports<BaseStore::IEMList>(FSamples) : nullptr;
    return list ? list->GetCount() : 0;
}

void TColorCompFluorTimeChartDesigner::SetupDesign(IDesignerLink* link) {
    TSampleObjListAwareDesigner::SetupDesign(link);
    if (Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr)
        settings->SetXSelectionListSize(GetLineCount(link));
}

std::int32_t TColorCompFluorTimeChartDesigner::CubeRow(std::int32_t index, const BaseStore::TFloatCube& cube) {
    Intf<BaseModel::IEMSamplePosition> sample = SamplePositionInfo(index);
    // A negative position is refused before the cast below, which would turn it into a large
    // unsigned number.
    if (!sample || sample->GetPosition() < 0) return -1;
    const auto position = static_cast<std::uint32_t>(sample->GetPosition());
    // The cube and the numbers are filled from outside and may differ in length, so the shorter
    // one limits the search. If a number occurs twice, the first row wins.
    const std::size_t rows = std::min(cube.size(), SampleNumbers.size());
    for (std::size_t r = 0; r < rows; ++r)
        if (SampleNumbers[r] == position) return static_cast<std::int32_t>(r);
    return -1;
}

const TColorCompFluorTimeChartDesigner::TMatrix& TColorCompFluorTimeChartDesigner::GetFluor(std::int32_t index) {
    // The function returns a reference, so the empty matrix has to outlive the call.
    static const TMatrix none;
    const std::int32_t row = CubeRow(index, Fluorescence);
    return row < 0 ? none : Fluorescence[static_cast<std::size_t>(row)];
}

const TColorCompFluorTimeChartDesigner::TMatrix& TColorCompFluorTimeChartDesigner::GetTemp(std::int32_t index) {
    static const TMatrix none;
    const std::int32_t row = CubeRow(index, Temperatures);
    return row < 0 ? none : Temperatures[static_cast<std::size_t>(row)];
}

void TColorCompFluorTimeChartDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series,
                                                 IDesignerLink* link) {
    TSampleObjListAwareDesigner::BuildLine(index, series, link);
    if (!series || index < 0 || index >= GetLineCount(link)) return;
    // Cleared before the checks that follow, so that a missing format or channel leaves an empty
    // line and not the points of the last drawing.
    series->Clear();
    if (!GetDetectionFormat()) return;
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    Intf<IChannelRatio> ratio = settings ? settings->GetChannelRatio() : nullptr;
    const std::int32_t channel = ratio ? ratio->GetNumeratorIndex() : -1;
    if (channel < 0) return;
    const auto c = static_cast<std::size_t>(channel);
    const TMatrix& fluor = GetFluor(index);
    const TMatrix& temp = GetTemp(index);
    // Points need both values: 12 readings with 11 temperatures give 11 points.
    const std::size_t count = std::min(fluor.size(), temp.size());
    series->Reserve(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        // A row without the channel (a shorter reading) adds no point rather than reading past it.
        if (c >= fluor[i].size() || c >= temp[i].size()) continue;
        series->Add(temp[i][c], fluor[i][c]);
    }
}

void TColorCompFluorTimeChartDesigner::DoDisplayDesign(IDesignerLink* link) {
    if (Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr)
        settings->SetZSelectionListSize(GetChannelCount());
    TSampleObjListAwareDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    chart->Title.Text = FTitle;
    chart->LeftAxis().Title.Text = MakeFluorCaption(link, false, -1);
    chart->BottomAxis().Title.Text = "Temperature";
    Intf<ISelectionList> selections = link->GetSelections();
    const std::int32_t lines = std::min(GetLineCount(link), chart->SeriesCount());
    // Without a selection list every line shows. With one, a line beyond its item count is hidden,
    // just like a deselected one.
    for (std::int32_t i = 0; i < lines; ++i)
        chart->Series(i)->Visible = !selections || (i < selections->GetXItemCount() && selections->GetXItemSelected(i));
}

namespace {
const Rtl::TClassRegistrar RegisterCCAnalysisChart(TColorCompFluorTimeChartDesigner::StaticClass());
} // namespace

} // namespace ColorCompViews
