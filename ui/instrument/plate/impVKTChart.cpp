// The plate family's run preview, exposure history and tray designers.

#include "ui/instrument/plate/impVKTChart.h"

#include "instrument/intATInstrument.h"
#include "instrument/plate/impVKTAcquisitionStore.h"
#include "instrument/plate/intVKTExpModel.h"
#include "model/intChannel.h"
#include "ui/instrument/views/impCurFluor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VKTPanes {

using Rtl::Intf;
using BaseViews::IDesignerLink;
using BaseViews::TBaseDesignedChart;
using BaseModel::IChannel;
using BaseModel::IChannelList;
using BaseModel::IChannelRatio;
using VKTModel::impVKTAcquisitionStore::IVKTAcquisitionStore;

// ---- Run preview

void TVKTRunPreviewDesigner::GetPreviewInfo(BaseModel::TXYDynArray& line, BaseModel::TXYDynArray& points,
                                            double& totalTime) {
    // The inherited preview fills both arrays first. A plate list then gets the same two arrays to
    // fill, and totalTime is worked out again at the end from whatever they hold, so the inherited
    // total is not the one returned.
    DeviceViews::TZDRunPreviewDesigner::GetPreviewInfo(line, points, totalTime);
    if (Intf<BaseModel::IBaseRunProgramList> programs = GetPrograms()) {
        // The plate interface serves only as a test, and the call itself goes through
        // IATRunProgramList. A list that lacks either interface keeps the inherited preview.
        Intf<Rtl::IInterface> any(programs);
        // Without sample positions the preview counts one sample per acquisition.
        if (Rtl::Supports<VKTModel::intVKTExpModel::IVKTRunProgramList>(any))
            if (Intf<DeviceModel::intATInstrument::IATRunProgramList> list =
                    Rtl::Supports<DeviceModel::intATInstrument::IATRunProgramList>(any))
                list->GetRunPreview({}, points, line);
    }
    const double lastLine = line.size() >= 2 ? line.back().x : 0;
    const double lastPoint = points.size() >= 2 ? points.back().x : 0;
    // The last entry of each array is taken as its latest, so both must be in ascending time. A
    // line ending at 90.5 and points ending at 88 give 90500.
    totalTime = 1000 * std::max(lastLine, lastPoint);
}

// ---- Exposure history

bool TExposureHxSettings::GetChannelSelected(std::int32_t index) {
    // The bounds test must stay ahead of the subscript, because the vector's operator[] does not
    // check its index. Before any flags are assigned, each index answers false.
    return index >= 0 && index < FlagCount() && FSelected[static_cast<std::size_t>(index)];
}

void TExposureHxSettings::SetChannelSelected(std::int32_t index, bool value) {
    if (index >= 0 && index < FlagCount()) FSelected[static_cast<std::size_t>(index)] = value;
}

void TExposureHxSettings::ChannelRatioChanged() {
    BaseViews::TChartSettings::ChannelRatioChanged();
    Intf<IChannelRatio> ratio = GetChannelRatio();
    // With no ratio, or a detection format that is not a channel list, the flags stay as they
    // were.
    Intf<IChannelList> channels = ratio ? Rtl::Supports<IChannelList>(ratio->GetDetectionFormat()) : nullptr;
    // Assigning replaces size and values together, so channels switched off earlier come back on.
    // The max keeps a negative count from turning into a huge unsigned size.
    if (channels) FSelected.assign(static_cast<std::size_t>(std::max(0, channels->GetActiveCount())), true);
}

void TExposureHxDesigner::AfterConstruction() {
    TLineChartDesigner::AfterConstruction();
    SetChartBarClass("TExposureHxChartBar");
    SetDisplayName("Exposure History");
}

void TExposureHxDesigner::BeforeDestruction() {
    // Setting the reference to null releases the store here, ahead of the inherited teardown, and
    // not only when the members are destroyed.
    FStore = nullptr;
    FMatrix.clear();
    TLineChartDesigner::BeforeDestruction();
}

void TExposureHxDesigner::SetAcquisitionStore(BaseModel::IBaseAcquisitionStore* store) {
    if (store == FStore.get()) return;
    // The new store must be in place before the redraw, since DoBeforeDisplayDesign reads its
    // matrix from FStore.
    FStore = store;
    DisplayAllDesigns();
}

void TExposureHxDesigner::SetupDesign(IDesignerLink* link) {
    TLineChartDesigner::SetupDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    chart->Title.Text = GetDisplayName();
    chart->LeftAxis().Title.Text = "Integration time (ms)";
    chart->BottomAxis().Title.Text = "Acquisition number";
}

void TExposureHxDesigner::DoBeforeDisplayDesign(IDesignerLink* link) {
    TLineChartDesigner::DoBeforeDisplayDesign(link);
    Intf<IVKTAcquisitionStore> store = FStore ? Rtl::Supports<IVKTAcquisitionStore>(FStore) : nullptr;
    // One matrix serves all links and is replaced whole. It is emptied without a plate store,
    // otherwise GetLineCount would go on counting the rows of the previous one.
    if (store)
        FMatrix = store->CreateIntegrationTimeMatrix();
    else
        FMatrix.clear();
}

void TExposureHxDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TLineChartDesigner::BuildLine(index, series, link);
    // GetLineCount is the row count of FMatrix, so this test also guards the subscript below.
    if (!series || index < 0 || index >= GetLineCount(link) || !link) return;
    Intf<IExposureHxSettings> settings = Rtl::Supports<IExposureHxSettings>(link->GetSettings());
    // A switched-off channel gets no points here but keeps its line, so line numbers still match
    // channel numbers. A row beyond the flags counts as switched off.
    if (!settings || !settings->GetChannelSelected(index)) return;
    const BaseModel::TFloatArray& row = FMatrix[static_cast<std::size_t>(index)];
    // Acquisitions are plotted from 1: a row of 100 and 200 becomes the points (1, 100) and (2,
    // 200).
    for (std::size_t j = 0; j < row.size(); ++j) series->Add(static_cast<double>(j + 1), row[j]);
}

std::string TExposureHxDesigner::GetLineName(IDesignerLink*, std::int32_t index) {
    Intf<IChannelList> channels = Rtl::Supports<IChannelList>(GetDetectionFormat());
    if (!channels || index < 0 || index >= channels->GetActiveCount()) return {};
    Intf<IChannel> channel = channels->GetActiveItems(index);
    return channel ? channel->GetDescription() : std::string();
}

void TExposureHxDesigner::GetLineSettings(IDesignerLink*, std::int32_t, Intf<BaseModel::IChartLineProperty>& property,
                                          BaseModel::IAppProperty*) {
    property = nullptr;
}

// ---- Tray

std::string TVKTTrayCurFluorDesigner::ExposureHint(const std::string& inherited,
                                                   const DeviceViews::TChannelSet& channels, std::int32_t acqNumber) {
    Intf<BaseModel::IBaseAcquisitionStore> held = GetAcquisitionStore();
    Intf<IVKTAcquisitionStore> store = held ? Rtl::Supports<IVKTAcquisitionStore>(held) : nullptr;
    if (!store) return inherited;
    const BaseModel::TFloatMatrix times = store->CreateIntegrationTimeMatrix();
    const BaseModel::TFloatMatrix references = store->CreateReferenceValueMatrix();
    std::size_t lowest = 0;
    while (lowest < channels.size() && !channels.test(lowest)) ++lowest;
    // Bit n of the set stands for matrix row n - 1: with bits 3 and 5 set, the lowest is 3 and the
    // row is 2. An empty set falls back to row 0, and bit 0 gives row -1, which the lookup below
    // answers with 0.
    const std::int32_t row = lowest < channels.size() ? static_cast<std::int32_t>(lowest) - 1 : 0;
    auto at = [&](const BaseModel::TFloatMatrix& m) {
        // Positions outside the matrix read as 0, so the hint shows "0 ms" for them and not "n/a".
        // acqNumber counts from 0 here, unlike the plotted axis.
        if (row < 0 || row >= static_cast<std::int32_t>(m.size()) || acqNumber < 0) return 0.0;
        const BaseModel::TFloatArray& values = m[static_cast<std::size_t>(row)];
        return acqNumber < static_cast<std::int32_t>(values.size()) ? static_cast<double>(values[static_cast<std::size_t>(acqNumber)])
                                                                    : 0.0;
    };
    auto text = [](double value, const char* unit) {
        // The sign is tested before truncating, so -0.5 gives "n/a" and not 0, while 125.9 ms is
        // shown as "125 ms".
        if (value < 0) return std::string("n/a");
        return std::to_string(static_cast<long long>(std::trunc(value))) + unit;
    };
    return inherited + "\r\nIntegration time: " + text(at(times), " ms") + "\r\nReference value: " + text(at(references), "");
}

std::string TVKTTrayCurFluorDesigner::GetSeriesHint(const ChartKit::TChartClickedPart& part) {
    const std::string inherited = DeviceViews::TZDTrayCurFluorDesigner::GetSeriesHint(part);
    // Each step from the clicked series to the link's settings may yield null, and the chain then
    // ends in the inherited hint unchanged.
    auto* designed = part.ASeries ? dynamic_cast<TBaseDesignedChart*>(part.ASeries->ParentChart()) : nullptr;
    Intf<IDesignerLink> link = designed ? designed->GetActiveLink() : nullptr;
    Intf<DeviceViews::IChartCurFluorSettings> cur =
        link ? Rtl::Supports<DeviceViews::IChartCurFluorSettings>(link->GetSettings()) : nullptr;
    if (!cur) return inherited;
    return ExposureHint(inherited, cur->GetSelectedChannels(), cur->GetAcqNumber());
}

} // namespace VKTPanes
