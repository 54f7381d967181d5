// The fluorescence history: cubes loaded per drawing pass, one line per sample across the selected programs.

#include "ui/charts/impFluorHistChart.h"

#include "model/uZDutils.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace BaseViews {

using Rtl::Intf;

namespace {

// Draws one line per sample through the acquisitions of the selected run programs, against running
// number, time or temperature. DoBeforeDisplayDesign loads the cubes of the selected programs into
// parallel vectors, BuildLine turns them into points sample by sample, and DoAfterDisplayDesign
// empties them, so a line has data only between those two steps. The settings object holds the
// axis type and its default; a changed axis redraws the link that the chart shows, and the
// designer reads the type back from the settings while drawing.
bool Suits(const TProgramItem& item, TFluorHxAxis axis) {
    switch (axis) {
    case fhxCycles: return item.Cycling;
    case fhxTemperature: return item.Temperature;
    // Time suits any program; the item's flags restrict only the other two axes.
    default: return true;
    }
}

} // namespace

// ---- Settings

const Rtl::TPropertyTable& TChartFluorHxSettings::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TChartFluorHxSettings>()
                                                 .Property("AxisType", &TChartFluorHxSettings::GetAxisType,
                                                           &TChartFluorHxSettings::SetAxisType)
                                                 .Build();
    return table;
}

void TChartFluorHxSettings::Constructed() {
    TSampleDataChartSettings::Constructed();
    // Both fields start equal, which SetDefaultAxisType reads as an axis the user has not touched.
    FAxisType = fhxTime;
    FDefaultAxisType = fhxTime;
}

void TChartFluorHxSettings::SetAxisType(TFluorHxAxis value) {
    if (value == FAxisType) return;
    const TFluorHxAxis old = FAxisType;
    // Stored before the redraw below, because the designer asks the settings for the axis type
    // while it draws.
    FAxisType = value;
    Intf<IDesignerLink> link = GetDesignerLink();
    Intf<IZDDesignedChart> chart = link ? link->GetChart() : nullptr;
    // A link the chart is not showing keeps the new type without a redraw and without a notice to
    // the bar.
    if (!chart || chart->GetLinkIndex() != link->GetIndex()) return;
    if (Intf<IChartDesigner> designer = link->GetDesigner()) designer->DisplayDesign(link.get(), true);
    if (Intf<IZDChartBar> bar = chart->GetActiveChartBar())
        if (Intf<IFluorHistChartBar> fluorBar = Rtl::Supports<IFluorHistChartBar>(bar)) fluorBar->AxisTypeChanged(old, value);
}

void TChartFluorHxSettings::SetDefaultAxisType(TFluorHxAxis value) {
    if (value == FDefaultAxisType) return;
    // Compared before the default is overwritten. With axis and default both at time, a new
    // default of cycles moves both; with the axis at temperature and the default at time, only the
    // default moves.
    if (FAxisType == FDefaultAxisType) SetAxisType(value);
    FDefaultAxisType = value;
}

void TChartFluorHxSettings::ApplyDefaults(IAppProperty* appProperty) {
    TSampleDataChartSettings::ApplyDefaults(appProperty);
    if (!appProperty) return;
    Intf<IChartFluorHxProperty> property =
        Rtl::Supports<IChartFluorHxProperty>(FindChartProperty(appProperty, IChartFluorHxProperty::IID));
    if (!property) return;
    // The property's axis replaces even one the user picked. The default follows it, so the two
    // are equal again and later default changes carry the axis along.
    SetAxisType(property->GetXaxis());
    SetDefaultAxisType(FAxisType);
}

void TChartFluorHxSettings::Assign(Rtl::TPersistent* source) {
    TSampleDataChartSettings::Assign(source);
    if (auto* src = dynamic_cast<TChartFluorHxSettings*>(source)) {
        // Copied straight into the fields, so assigning neither redraws a link nor notifies a bar.
        FAxisType = src->FAxisType;
        FDefaultAxisType = src->FDefaultAxisType;
    }
}

void TChartFluorHxSettings::AddProgram(bool cycling, bool temperature, std::int32_t programIndex,
                                       const std::string& name, bool selected) {
    TSampleDataChartSettings::AddProgram(cycling, temperature, programIndex, name, selected);
    // The base class adds the item first, then it is found again by program index and its
    // selection narrowed. On the temperature axis an item without the temperature flag ends
    // unselected even if InitiallySelected is set.
    if (TProgramItem* item = GetPrograms()->Find(programIndex)) item->SetSelected(item->InitiallySelected && Suits(*item, FAxisType));
}

// ---- Designer

void TFluorHistDesigner::BeforeDestruction() {
    FProvider = nullptr;
    TSampleDataDesigner::BeforeDestruction();
}

Rtl::TClass TFluorHistDesigner::GetChartEditorClass() { return ChartRegistry()->GetChartEditorClass(FluorHxChartName); }

void TFluorHistDesigner::SetAcquisitionProvider(BaseModel::IAcquisitionProvider* provider) {
    if (provider == FProvider.get()) return;
    FProvider = Intf<BaseModel::IAcquisitionProvider>(provider);
    DisplayAllDesigns();
}

void TFluorHistDesigner::SetEstimatedTime(double milliseconds) {
    if (milliseconds == FEstimatedTime) return;
    FEstimatedTime = milliseconds;
    DisplayAllDesigns();
}

void TFluorHistDesigner::SetUseEstimatedTime(bool value) {
    if (value == FUseEstimatedTime) return;
    FUseEstimatedTime = value;
    DisplayAllDesigns();
}

std::int32_t TFluorHistDesigner::GetAxisType(IDesignerLink* link) {
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    // Settings of another class are refused (EIntfCastError); a link without settings plots against time.
    return static_cast<std::int32_t>(settings ? Rtl::As<IFluorHistSettings>(settings)->GetAxisType() : fhxTime);
}

void TFluorHistDesigner::DoBeforeDisplayDesign(IDesignerLink* link) {
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    if (Intf<ISampleDataChartSettings> data = settings ? Rtl::Supports<ISampleDataChartSettings>(settings) : nullptr) {
        TProgramCollection* programs = data->GetPrograms();
        // Counted in a first round so that the four vectors get their final size before any cube
        // is loaded into them.
        std::size_t selected = 0;
        for (std::int32_t i = 0; i < programs->Count(); ++i)
            if (programs->Items(i).Selected()) ++selected;
        // Index k means the k-th selected program in all four vectors. With items 0 and 2 of three
        // selected, k = 0 holds item 0 and k = 1 holds item 2. Assigning also drops whatever an
        // earlier pass left behind.
        FFluor.assign(selected, {});
        FTemp.assign(selected, {});
        FTime.assign(selected, {});
        FProgramIndex.assign(selected, -1);
        std::size_t k = 0;
        for (std::int32_t i = 0; i < programs->Count(); ++i) {
            const TProgramItem& item = programs->Items(i);
            if (!item.Selected()) continue;
            // Without a provider nothing is loaded, so nothing is drawn.
            if (FProvider)
                FProvider->CreateAcquisitionCubes(item.ProgramIndex,
                                                  BaseStore::TAcqCubeSet{BaseStore::aqtFluor, BaseStore::aqtTemp,
                                                                         BaseStore::aqtTime},
                                                  FFluor[k], FTemp[k], FTime[k]);
            FProgramIndex[k] = item.ProgramIndex;
            ++k;
        }
        // The pass starts afresh: -1 makes CreateXYPoint look up the ratio again, and the cached
        // labels must go because their format depends on the largest time.
        FLargestTime = 0;
        FNumerator = -1;
        FTimeLabels.clear();
        // The maximum runs over all loaded programs and samples, so the time labels of a pass
        // share one scale.
        for (const BaseStore::TAcqTimeCube& cube : FTime)
            for (const auto& matrix : cube)
                for (const auto& row : matrix)
                    for (std::uint32_t t : row) FLargestTime = std::max(FLargestTime, t);
    }
    TSampleDataDesigner::DoBeforeDisplayDesign(link);
}

void TFluorHistDesigner::DoAfterDisplayDesign(IDesignerLink* link) {
    // The base class finishes first, while the cubes are still there.
    TSampleDataDesigner::DoAfterDisplayDesign(link);
    FFluor.clear();
    FTemp.clear();
    FTime.clear();
    FProgramIndex.clear();
    // FLargestTime is not reset here, so LargestTime() still answers for the last pass.
    FTimeLabels.clear();
    FNumerator = -1;
}

void TFluorHistDesigner::GetExternalBaseline(std::int32_t, const BaseStore::TFloatMatrix& matrix,
                                             BaseStore::TFloatArray& baseline) {
    // An empty baseline makes the subtraction in BuildLine do nothing.
    if (matrix.empty()) {
        baseline.clear();
        return;
    }
    // A lone acquisition is its own baseline, so its corrected fluorescence is zero.
    if (matrix.size() == 1) {
        baseline = matrix[0];
        return;
    }
    baseline = BaseModel::uZDutils::ComputeAllBaselineAdjs(matrix, 2, 6);
}

bool TFluorHistDesigner::UseBaseline(IDesignerLink* link, std::int32_t k) {
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    if (!settings || !settings->GetUseBaseLine()) return false;
    // Between passes FProgramIndex is empty, so any k is refused then.
    if (k < 0 || k >= static_cast<std::int32_t>(FProgramIndex.size())) return false;
    const std::int32_t programIndex = FProgramIndex[static_cast<std::size_t>(k)];
    // With a program list the analysis mode alone decides and the item's cycling flag is not
    // asked. A program that cannot be found gets no correction.
    if (GetProgramList()) {
        Intf<BaseModel::IEMRunProgram> program = RunProgram(programIndex);
        return program && program->GetAnalysisMode() == "Quantification";
    }
    Intf<ISampleDataChartSettings> data = Rtl::Supports<ISampleDataChartSettings>(settings);
    TProgramItem* item = data ? data->GetPrograms()->Find(programIndex) : nullptr;
    return item && item->Cycling;
}

void TFluorHistDesigner::CreateXYPoint(const TStoredAcquisition& acquisition, IDesignerLink* link, double& x,
                                       double& y) {
    if (FNumerator < 0) {
        // The ratio does not change while a pass draws.
        Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
        Intf<IChannelRatio> ratio = settings ? settings->GetChannelRatio() : nullptr;
        // No ratio or a negative index falls back to channel 0. The result is never negative, so
        // the lookup runs once per pass.
        FNumerator = std::max(0, ratio ? ratio->GetNumeratorIndex() : 0);
    }
    const auto channel = static_cast<std::size_t>(FNumerator);
    switch (GetAxisType(link)) {
    case fhxCycles: x = acquisition.index + 1; break;
    // Times are in milliseconds and plotted in seconds: 61500 becomes 61.5. A channel without a
    // reading gives 0 on either coordinate, which BuildLine relies on to drop empty points.
    case fhxTime: x = channel < acquisition.times.size() ? acquisition.times[channel] / 1000.0 : 0.0; break;
    default: x = channel < acquisition.temperatures.size() ? acquisition.temperatures[channel] : 0.0; break;
    }
    y = channel < acquisition.fluorescence.size() ? acquisition.fluorescence[channel] : 0.0;
}

void TFluorHistDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TSampleDataDesigner::BuildLine(index, series, link);
    const std::int32_t axis = GetAxisType(link);
    // Without this check an unknown type would fall into the default branches below and be drawn
    // as temperature.
    if (axis < fhxCycles || axis > fhxTemperature) throw EZDChart("Unsupported axis type!");
    Intf<IEMSamplePosition> sample = SamplePositionInfo(index);
    if (!sample || FFluor.empty()) return;
    const std::int32_t position = sample->GetPosition();
    if (position < 0) return;
    // The cubes are addressed by the sample's position, not by the index of the line.
    const auto at = static_cast<std::size_t>(position);
    // Counts on across programs to give one continuous line: after a program with 40 acquisitions
    // the next one starts at index 40, plotted as 41.
    std::int32_t running = 0;
    TStoredAcquisition acquisition;
    BaseStore::TFloatArray baseline;
    for (std::size_t k = 0; k < FFluor.size(); ++k) {
        // A program whose cube does not reach this position is skipped, and the running number
        // does not advance for it.
        if (at >= FFluor[k].size()) continue;
        const auto& fluor = FFluor[k][at];
        // Computed for each program separately and from the uncorrected matrix; the correction
        // below works on a copy of the row.
        GetExternalBaseline(position, fluor, baseline);
        // Shared empty matrices let the references below bind without copying when a cube has no
        // entry for this position.
        static const BaseStore::TFloatCube::value_type noTemps;
        static const BaseStore::TAcqTimeCube::value_type noTimes;
        const auto& temps = at < FTemp[k].size() ? FTemp[k][at] : noTemps;
        const auto& times = at < FTime[k].size() ? FTime[k][at] : noTimes;
        const bool correct = UseBaseline(link, static_cast<std::int32_t>(k));
        series->Reserve(static_cast<int>(fluor.size()));
        for (std::size_t j = 0; j < fluor.size(); ++j) {
            acquisition.index = running++;
            acquisition.fluorescence = fluor[j];
            // The acquisition object is reused in each round, so absent times have to be cleared
            // or those of the previous acquisition would show up again. The same holds for the
            // temperatures.
            if (j < times.size()) acquisition.times = times[j];
            else acquisition.times.clear();
            if (j < temps.size()) acquisition.temperatures = temps[j];
            else acquisition.temperatures.clear();
            std::string label;
            switch (axis) {
            case fhxCycles: label = std::to_string(acquisition.index + 1); break;
            case fhxTime:
                if (!acquisition.times.empty()) {
                    // Formatted once per distinct time and reused by the other samples. The time
                    // alone is a sufficient key because FLargestTime is fixed during the pass. The
                    // label takes the first channel's time, while x takes that of the numerator
                    // channel.
                    auto [cached, made] = FTimeLabels.try_emplace(acquisition.times[0]);
                    if (made) cached->second = BaseModel::uZDutils::EMTimeToStr(acquisition.times[0], FLargestTime);
                    label = cached->second;
                }
                break;
            default:
                if (!acquisition.temperatures.empty()) label = Rtl::FloatToStr(acquisition.temperatures[0]);
                break;
            }
            // Runs over the shorter of the two arrays; channels beyond the baseline stay
            // uncorrected.
            if (correct)
                for (std::size_t c = 0; c < acquisition.fluorescence.size() && c < baseline.size(); ++c)
                    acquisition.fluorescence[c] -= baseline[c];
            double x = 0, y = 0;
            CreateXYPoint(acquisition, link, x, y);
            // Exactly 0/0 is what CreateXYPoint returns when it has no readings. The running
            // number has already moved on, so later points keep their numbers. On the cycle axis x
            // is at least 1 and this never applies.
            if (x == 0 && y == 0) continue;
            series->Add(x, y, label);
        }
    }
}

void TFluorHistDesigner::DoDisplayDesign(IDesignerLink* link) {
    TSampleDataDesigner::DoDisplayDesign(link);
    Intf<IZDDesignedChart> designed = link->GetChart();
    ChartKit::TCustomChart* chart = designed ? designed->GetChartObject() : nullptr;
    if (!chart) return;
    Intf<BaseModel::IChartAxisScaleProperty> scales = Rtl::Supports<BaseModel::IChartAxisScaleProperty>(
        FindChartProperty(designed.get(), BaseModel::IChartAxisScaleProperty::IID));
    chart->Title.Text = DesignerChartTitle(this, chart->Name(), "Fluorescence History");
    chart->LeftAxis().Title.Text = MakeFluorCaption(link, false);
    Intf<IFluorHistSettings> settings = Rtl::Supports<IFluorHistSettings>(link->GetSettings());
    if (settings) chart->BottomAxis().Title.Text = FluorHxAxisCaptions[settings->GetAxisType()];
    chart->BottomAxis().IntegerLabels = settings && settings->GetAxisType() == fhxCycles;
    Intf<BaseModel::IChartAxisScale> x = scales ? scales->GetX() : nullptr;
    // Without a scale property the axis counts as automatic; with a property but no x scale it
    // does not.
    const bool autoScale = !scales || (x && x->GetAutoScale());
    if (autoScale && settings && settings->GetAxisType() == fhxTime && FUseEstimatedTime && chart->SeriesCount() > 0) {
        const std::vector<double>& xs = chart->Series(0)->XValues();
        const double largest = xs.empty() ? 0.0 : *std::max_element(xs.begin(), xs.end());
        // The estimate is in milliseconds, the series in seconds. With an estimate of 3600000 and
        // a last point at 1200, the axis is fixed to end at 3600. The return keeps the assignment
        // further down from switching automatic scaling back on.
        if (largest < FEstimatedTime / 1000) {
            chart->BottomAxis().Automatic = false;
            chart->BottomAxis().Maximum = FEstimatedTime / 1000;
            chart->Invalidate();
            return;
        }
    }
    // Also ends the fixed range of an earlier drawing once the data has reached the estimate.
    chart->BottomAxis().Automatic = scales ? (x && x->GetAutoScale()) : true;
    chart->Invalidate();
}

void TFluorHistDesigner::SetupDesign(IDesignerLink* link) {
    TSampleDataDesigner::SetupDesign(link);
    Intf<IZDDesignedChart> designed = link ? link->GetChart() : nullptr;
    ChartKit::TCustomChart* chart = designed ? designed->GetChartObject() : nullptr;
    if (!chart) return;
    chart->BottomAxis().LabelsSeparation = 100;
    chart->LeftAxis().ValueFormat = "#0.0##";
    // Only the link the chart currently shows takes over the axis type from the chart's property.
    if (designed->GetLinkIndex() != link->GetIndex()) return;
    Intf<IChartFluorHxProperty> property =
        Rtl::Supports<IChartFluorHxProperty>(FindChartProperty(designed.get(), IChartFluorHxProperty::IID));
    if (!property || PreserveAxisTypeInSetup()) return;
    Intf<IDesignerLink> active = designed->GetActiveLink();
    Intf<IFluorHistSettings> settings = active ? Rtl::Supports<IFluorHistSettings>(active->GetSettings()) : nullptr;
    // Passed as the default and not as the axis itself, so an axis the user picked survives the
    // setup.
    if (settings) settings->SetDefaultAxisType(property->GetXaxis());
}

void TFluorHistDesigner::ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings, IEMRoot* changed,
                                              const std::string& propertyName, TModificationType type) {
    TSampleDataDesigner::ChartSettingsChanged(chart, settings, changed, propertyName, type);
    Intf<IChartFluorHxProperty> property = changed ? Rtl::Supports<IChartFluorHxProperty>(changed) : nullptr;
    if (!chart || !property) return;
    // The change goes to the settings of the active link, not to the settings passed in.
    Intf<IDesignerLink> active = chart->GetActiveLink();
    Intf<IFluorHistSettings> own = active ? Rtl::Supports<IFluorHistSettings>(active->GetSettings()) : nullptr;
    if (own) own->SetDefaultAxisType(property->GetXaxis());
}

namespace {
const Rtl::TClassRegistrar RegisterFluorHist[] = {
    Rtl::TClassRegistrar(TChartFluorHxSettings::StaticClass()),
    Rtl::TClassRegistrar(TFluorHistDesigner::StaticClass()),
};
} // namespace

} // namespace BaseViews
