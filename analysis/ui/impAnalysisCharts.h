#pragma once
// The chart designers the analysis families and the analysis panes build their charts on: amplification curves
// (fluorescence per cycle of each sample, linear or logarithmic), amplification curves read straight from an
// acquisition provider, analysis curves over temperature, melting curves, and melting peaks (the negative first
// derivative of the melt fluorescence as the melt smoothing calculator gives it). One line series per sample.

#include "analysis/framework/intAnlsCalculator.h"
#include "analysis/framework/intZDAnalysis.h"
#include "ui/charts/intZDHistCharts.h"
#include "ui/charts/uZDChartDesigners.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace AnalysisViews {

using BaseModel::IChannelRatio;

inline constexpr const char* AmpChartName = "ChartAmpChart";
inline constexpr const char* InvalidChannelRatioText = "ChannelRatio is not valid; unable to dsiplay chart.";
inline constexpr std::int32_t InvalidChannelRatioError = 7233;
inline constexpr const char* TemperatureAxisTitle = "Temperature (\xC2\xB0" "C)";

class TAmplificationCurveChartDesigner : public BaseViews::TSampleObjListAwareDesigner {
    TN_CLASS(TAmplificationCurveChartDesigner, BaseViews::TSampleObjListAwareDesigner)
public:
    explicit TAmplificationCurveChartDesigner(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    Rtl::TClass GetChartEditorClass() override;
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, BaseViews::IDesignerLink* link) override;

    // The steps a family gives.
    virtual bool GetAdjustLeftAxis() { return true; }
    virtual Rtl::Intf<IChannelRatio> GetChannelRatio(std::int32_t index);
    virtual BaseStore::TFloatMatrix GetSampleCycles(std::int32_t index);
    virtual BaseStore::TFloatMatrix GetSampleFluor(std::int32_t index);
    virtual std::int32_t GetSelectedProgramNumber() { return -1; }
    // Sees the values of one sample before they are added (X as stored, before the cycle shift).
    virtual void BeforePlotFluor(std::vector<double>&, std::vector<double>&, std::int32_t) {}
    virtual std::string GetFluorCaption(BaseViews::IDesignerLink* link);
    virtual bool IsThisLogarithmic(BaseViews::IDesignerLink* link);
    virtual void BuildChartObject(BaseViews::IDesignerLink* link);

    std::string GetCurveDescription() const { return FCurveDescription; }
    void SetCurveDescription(const std::string& value) { FCurveDescription = value; }
    bool GetSameScaleForAllFluor() const { return FSameScale; }
    void SetSameScaleForAllFluor(bool value);

    // False for infinite values and NaN.
    static bool ValidAxisValue(double value);
    // The value rounded to the power of ten the increment calls for (10^-3 below 0.01 ... 10^2 from 100 on).
    static double RoundByMagnitude(double increment, double value);
    // The step updateLeftAxis and the zoom give the left axis for a range.
    static double DesiredIncrement(double minimum, double maximum, bool logarithmic);

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    void DoLinkAdded(BaseViews::IDesignerLink* link) override;
    void DoLinkRemoved(BaseViews::IDesignerLink* link) override;
    void updateLeftAxis(BaseViews::IDesignerLink* link);

private:
    struct TZoomHandlers {
        std::function<void()> Zoom;
        std::function<void()> UndoZoom;
        std::int32_t Links = 0;
    };
    void HandleZoom(ChartKit::TCustomChart* chart);
    void HandleUndoZoom(ChartKit::TCustomChart* chart);
    void RestoreZoomHandlers(ChartKit::TCustomChart* chart);
    bool FSameScale = false;
    std::string FCurveDescription;
    // The handlers each chart had before this designer joined it.
    std::map<ChartKit::TCustomChart*, TZoomHandlers> FPreviousZoom;
};

class TAcqProviderAmpCurveChartDesigner : public TAmplificationCurveChartDesigner {
    TN_CLASS(TAcqProviderAmpCurveChartDesigner, TAmplificationCurveChartDesigner)
public:
    using TAmplificationCurveChartDesigner::TAmplificationCurveChartDesigner;

    virtual Rtl::Intf<BaseModel::IAcquisitionProvider> GetAcquisitionProvider() { return nullptr; }
    // Reloads the cycle data and redraws every design.
    void DataChanged();
    void SetSampleObjectList(BaseViews::IEMListObjectSource* list) override;
    BaseStore::TFloatMatrix GetSampleCycles(std::int32_t index) override;
    BaseStore::TFloatMatrix GetSampleFluor(std::int32_t index) override;

    const BaseStore::TSampleNoArray& SampleNumbers() const { return FSampleNos; }

protected:
    void GetCycleData();

private:
    std::int32_t SlotOf(std::int32_t index);
    BaseStore::TFloatCube FFluor;
    BaseStore::TFloatCube FCycles;
    BaseStore::TSampleNoArray FSampleNos;
    std::unordered_map<std::int64_t, std::size_t> FSlots;
};

class TAnalysisCurveDesigner : public BaseViews::TSampleObjListAwareDesigner {
    TN_CLASS(TAnalysisCurveDesigner, BaseViews::TSampleObjListAwareDesigner)
public:
    using BaseViews::TSampleObjListAwareDesigner::TSampleObjListAwareDesigner;
    void BeforeDestruction() override;

    void SetupDesign(BaseViews::IDesignerLink* link) override;
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, BaseViews::IDesignerLink* link) override;

    virtual void AnalysisChanged() {}
    virtual BaseRuntime::TtcDoubleArray GetXValues(std::int32_t) { return {}; }
    virtual BaseRuntime::TtcDoubleArray GetYValues(std::int32_t) { return {}; }
    virtual void HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target,
                                        const std::string& propertyName, BaseStore::TModificationType type);

    Rtl::Intf<AnalysisModel::IAcqAwareAnalysis> GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(AnalysisModel::IAcqAwareAnalysis* analysis);
    // The row's index in the analysis's sample list (the row itself without an analysis or position).
    std::int32_t sortedIndex(std::int32_t index);

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    void DisplayCurve(std::int32_t index, ChartKit::TChartSeries* series);
    void updateIncrement(BaseViews::IDesignerLink* link);

private:
    Rtl::Intf<AnalysisModel::IAcqAwareAnalysis> FAnalysis;
    BaseStore::IEMRoot* FWatched = nullptr; // the root the handler is registered with (the analysis holds it)
};

class TAnalysisMeltCurveDesigner : public TAnalysisCurveDesigner {
    TN_CLASS(TAnalysisMeltCurveDesigner, TAnalysisCurveDesigner)
public:
    using TAnalysisCurveDesigner::TAnalysisCurveDesigner;
    void SetupDesign(BaseViews::IDesignerLink* link) override;
};

// Shows only the programs a melt peak can be drawn for.
class TMeltPeakSettings : public BaseViews::TSampleDataChartSettings {
    TN_CLASS(TMeltPeakSettings, BaseViews::TSampleDataChartSettings)
public:
    bool UseProgram(const BaseViews::TRunProgramInfo& program) override;
};

// The program names melt peaks are drawn for.
bool IsMeltPeakProgramName(const std::string& name);

class TMeltPeakDesigner : public BaseViews::TSampleDataDesigner {
    TN_CLASS(TMeltPeakDesigner, BaseViews::TSampleDataDesigner)
public:
    using BaseViews::TSampleDataDesigner::TSampleDataDesigner;
    void BeforeDestruction() override;

    bool CanDisplayDesign(BaseViews::IDesignerLink*) override { return FCanDisplay; }
    // A design that cannot be displayed leaves the chart empty.
    void DisplayDesign(BaseViews::IDesignerLink* link, bool force) override;
    Rtl::TClass GetChartSettingsClass() override { return &TMeltPeakSettings::StaticClass(); }
    std::int32_t GetAxisType(BaseViews::IDesignerLink*) override { return BaseViews::fhxTemperature; }
    void SetupDesign(BaseViews::IDesignerLink* link) override;
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, BaseViews::IDesignerLink* link) override;

    Rtl::Intf<BaseModel::IExperimentDataSource> GetExpData() const { return FExpData; }
    void SetExpData(BaseModel::IExperimentDataSource* data);
    bool GetCanDisplay() const { return FCanDisplay; }
    // The smoothed data of one program and channel (the hourglass while it runs); nil without a calculator.
    Rtl::Intf<AnalysisModel::ISmoothOutput> CalcSmoothData(std::int32_t programNo, BaseModel::IChannel* channel);

protected:
    void DoBeforeDisplayDesign(BaseViews::IDesignerLink* link) override;
    void DoAfterDisplayDesign(BaseViews::IDesignerLink* link) override;
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;

private:
    struct TProgramOutput {
        Rtl::Intf<AnalysisModel::ISmoothOutput> Output;
        std::unordered_map<std::int32_t, std::int32_t> ByPosition;
    };
    Rtl::Intf<BaseModel::IExperimentDataSource> FExpData;
    bool FCanDisplay = false;
    std::vector<TProgramOutput> FOutputs;
};

} // namespace AnalysisViews
