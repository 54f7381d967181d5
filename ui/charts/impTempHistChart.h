#pragma once
// The temperature history chart: a run's logged temperature as a line and its fluorescence acquisitions as
// points at their temperatures, both against the run time. Registry name "TempHxChart".

#include "ui/charts/intZDHistCharts.h"
#include "ui/charts/uZDChartDesigners.h"

#include "model/impTemperatureLog.h"
#include "model/samples/impAcquisitionStore.h"

#include <cstdint>
#include <string>

namespace BaseViews {

inline constexpr const char* TempHxChartName = "TempHxChart";

// Sizes the link's selection list from the user's temperature-history preferences.
class TChartTempHxSettings : public TChartSettings {
    TN_CLASS(TChartTempHxSettings, TChartSettings)
public:
    void ApplyDefaults(IAppProperty* appProperty) override;
};

// One temperature line and one series of acquisition points per link; simulation draws fixed shapes.
class TZDBaseTempHistDesigner : public TLineAndPointsDesigner {
    TN_CLASS(TZDBaseTempHistDesigner, TLineAndPointsDesigner)
public:
    explicit TZDBaseTempHistDesigner(Rtl::TComponent* owner = nullptr);

    virtual std::string TimeAxisLabel() { return "Time (h:mm:ss)"; }

    Rtl::TClass GetChartEditorClass() override;
    Rtl::TClass GetChartSettingsClass() override { return &TChartTempHxSettings::StaticClass(); }
    std::string GetLineName(IDesignerLink*, std::int32_t) override { return "Temperature"; }
    std::string GetPointsName(std::int32_t) override { return "Acquisitions"; }
    void GetLineSettings(IDesignerLink* link, std::int32_t index, Rtl::Intf<IChartLineProperty>& property,
                         IAppProperty* appProperty) override;
    void GetPointSettings(std::int32_t index, IAppProperty* appProperty,
                          Rtl::Intf<IChartPointProperty>& property) override;
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) override;
    void BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) override;
    void updateLineSettings(std::int32_t position, ChartKit::TChartSeries* series, IChartLineProperty* property) override;
    void updatePointSettings(ChartKit::TChartSeries* series, IChartPointProperty* property) override;
    void SetupDesign(IDesignerLink* link) override;

protected:
    void DoDisplayDesign(IDesignerLink* link) override;
    // The point marks grow with the temperature line's width.
    static void AdjustPointSize(ChartKit::TCustomChart* chart);
    // The time label of a point of the line (for-line true) or of the acquisitions: formatted only when the
    // line-labelled flag equals the for-line flag; equal consecutive times are formatted once.
    std::string GetTempLabel(bool lineLabelled, bool forLine, double scale, double time);
    // Whether Z item 0 of the link's selection list is selected (true without a list).
    static bool LineLabelled(IDesignerLink* link);

private:
    double FLastLabelTime = -1;
    double FLastLabelScale = -1;
    std::string FLastLabel;
};

class TTempHistDesigner : public TZDBaseTempHistDesigner {
    TN_CLASS(TTempHistDesigner, TZDBaseTempHistDesigner)
public:
    static constexpr std::uint32_t WholeRunEnd = 2147483647u;
    using TZDBaseTempHistDesigner::TZDBaseTempHistDesigner;
    // TemperatureLog.
    static const Rtl::TPropertyTable& PublishedProperties();
    void BeforeDestruction() override;

    Rtl::Intf<BaseModel::ISampleList> GetSamples() const { return FSamples; }
    void SetSamples(BaseModel::ISampleList* samples);
    Rtl::Intf<BaseModel::IBaseAcquisitionStore> GetAcquisitionStore() const { return FStore; }
    void SetAcquisitionStore(BaseModel::IBaseAcquisitionStore* store);
    double GetEstimatedTime() const { return FEstimatedTime; }
    void SetEstimatedTime(double milliseconds);
    std::int32_t GetSelectedProgram() const { return FSelectedProgram; }
    void SetSelectedProgram(std::int32_t programNo);
    Rtl::Intf<BaseModel::IEMTemperatureLog> GetTemperatureLog() const { return FLog; }
    void SetTemperatureLog(BaseModel::IEMTemperatureLog* log);
    std::uint32_t WindowStart() const { return FWindowStart; }
    std::uint32_t WindowEnd() const { return FWindowEnd; }

    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) override;
    void BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) override;

protected:
    void DoDisplayDesign(IDesignerLink* link) override;

private:
    void UpdateWindow();
    Rtl::Intf<BaseModel::ISampleList> FSamples;
    Rtl::Intf<BaseModel::IBaseAcquisitionStore> FStore;
    Rtl::Intf<BaseModel::IEMTemperatureLog> FLog;
    double FEstimatedTime = 0;
    std::int32_t FSelectedProgram = -1;
    std::uint32_t FWindowStart = 0;
    std::uint32_t FWindowEnd = WholeRunEnd;
};

} // namespace BaseViews
