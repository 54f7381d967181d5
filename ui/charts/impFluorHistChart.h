#pragma once
// The fluorescence history chart: for each sample drawn, the raw fluorescence of every acquisition of the selected
// run programs in one continuous line, against the running acquisition number, the acquisition time or the
// sample temperature, optionally corrected by a baseline. Registry name "FluorHxChart".

#include "ui/charts/intZDHistCharts.h"
#include "ui/charts/uZDChartDesigners.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace BaseViews {

inline constexpr const char* FluorHxChartName = "FluorHxChart";

class TChartFluorHxSettings : public TSampleDataChartSettings, public IFluorHistSettings {
    TN_CLASS(TChartFluorHxSettings, TSampleDataChartSettings, IFluorHistSettings)
    TN_FORWARD_IINTERFACE(TSampleDataChartSettings)
public:
    // AxisType.
    static const Rtl::TPropertyTable& PublishedProperties();
    void Constructed() override;
    void Assign(Rtl::TPersistent* source) override;
    void ApplyDefaults(IAppProperty* appProperty) override;
    // The item is selected only when it was meant to be and it suits the current axis type.
    void AddProgram(bool cycling, bool temperature, std::int32_t programIndex, const std::string& name,
                    bool selected) override;

    bool GetCyclingValid() override { return TSampleDataChartSettings::GetCyclingValid(); }
    TProgramCollection* GetPrograms() override { return TSampleDataChartSettings::GetPrograms(); }
    bool GetTemperatureValid() override { return TSampleDataChartSettings::GetTemperatureValid(); }
    void SetCyclingValid(bool value) override { TSampleDataChartSettings::SetCyclingValid(value); }
    void SetTemperatureValid(bool value) override { TSampleDataChartSettings::SetTemperatureValid(value); }
    void UpdateProgramList(const TRunProgramList* list) override { TSampleDataChartSettings::UpdateProgramList(list); }

    TFluorHxAxis GetAxisType() override { return FAxisType; }
    TFluorHxAxis GetDefaultAxisType() override { return FDefaultAxisType; }
    // Redraws the link when its chart shows it and tells the chart's bar.
    void SetAxisType(TFluorHxAxis value) override;
    // An axis type the user has not changed follows the default.
    void SetDefaultAxisType(TFluorHxAxis value) override;

private:
    TFluorHxAxis FAxisType = fhxTime;
    TFluorHxAxis FDefaultAxisType = fhxTime;
};

class TFluorHistDesigner : public TSampleDataDesigner, public IFluorHistDesigner {
    TN_CLASS(TFluorHistDesigner, TSampleDataDesigner, IFluorHistDesigner)
    TN_FORWARD_IINTERFACE(TSampleDataDesigner)
public:
    using TSampleDataDesigner::TSampleDataDesigner;
    void BeforeDestruction() override;

    bool DisableBaseline() override { return false; }
    virtual bool PreserveAxisTypeInSetup() { return false; }

    Rtl::TClass GetChartEditorClass() override;
    Rtl::TClass GetChartSettingsClass() override { return &TChartFluorHxSettings::StaticClass(); }
    void ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings, IEMRoot* changed,
                              const std::string& propertyName, TModificationType type) override;
    void SetupDesign(IDesignerLink* link) override;
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) override;
    std::int32_t GetAxisType(IDesignerLink* link) override;
    // The mean per channel of acquisitions 2 to 6 (fewer when there are fewer; one acquisition is its own).
    void GetExternalBaseline(std::int32_t position, const BaseStore::TFloatMatrix& matrix,
                             BaseStore::TFloatArray& baseline) override;
    // For selected program k of the pass: the settings' switch, then the run program's analysis mode
    // "Quantification", or without a program list the program item's cycling flag.
    bool UseBaseline(IDesignerLink* link, std::int32_t k) override;

    Rtl::Intf<BaseModel::IAcquisitionProvider> GetAcquisitionProvider() const { return FProvider; }
    void SetAcquisitionProvider(BaseModel::IAcquisitionProvider* provider);
    double GetEstimatedTime() const { return FEstimatedTime; }
    void SetEstimatedTime(double milliseconds);
    bool GetUseEstimatedTime() const { return FUseEstimatedTime; }
    void SetUseEstimatedTime(bool value);
    // The largest time of the cubes of the current pass, milliseconds.
    std::uint32_t LargestTime() const { return FLargestTime; }

protected:
    void DoBeforeDisplayDesign(IDesignerLink* link) override;
    void DoAfterDisplayDesign(IDesignerLink* link) override;
    void DoDisplayDesign(IDesignerLink* link) override;
    // x and y of one acquisition in the channel of the link's ratio numerator.
    virtual void CreateXYPoint(const TStoredAcquisition& acquisition, IDesignerLink* link, double& x, double& y);

private:
    Rtl::Intf<BaseModel::IAcquisitionProvider> FProvider;
    double FEstimatedTime = 0;
    bool FUseEstimatedTime = false;
    std::vector<BaseStore::TFloatCube> FFluor, FTemp;
    std::vector<BaseStore::TAcqTimeCube> FTime;
    std::vector<std::int32_t> FProgramIndex;
    std::uint32_t FLargestTime = 0;
    // Per drawing pass: the ratio's numerator channel (-1 until asked) and the time labels already formatted
    // (every sample of a run shares its reading times).
    std::int32_t FNumerator = -1;
    std::unordered_map<std::uint32_t, std::string> FTimeLabels;
};

} // namespace BaseViews
