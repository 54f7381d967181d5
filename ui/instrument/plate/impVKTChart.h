#pragma once
// The plate family's chart designers: the run preview of the plate run-program list, the exposure history (one
// line per active channel of the integration time against the acquisition number, each channel switched on and
// off in the link's settings) and the tray of current fluorescence whose hint adds the pointed acquisition's
// integration time and reference value.

#include "ui/charts/uZDChartDesigners.h"
#include "ui/instrument/views/impChartTempHx.h"
#include "ui/instrument/views/impRunCharts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VKTPanes {

// The estimate axis of the preview; the profile and acquisition points come from the plate list.
class TVKTRunPreviewDesigner : public DeviceViews::TZDRunPreviewDesigner {
    TN_CLASS(TVKTRunPreviewDesigner, DeviceViews::TZDRunPreviewDesigner)
public:
    using DeviceViews::TZDRunPreviewDesigner::TZDRunPreviewDesigner;
    std::string TimeAxisLabel() override { return "Estimated Time (h:mm:ss)"; }
    // The span is the later of the two last times in milliseconds; an array of fewer than two entries counts 0.
    void GetPreviewInfo(BaseModel::TXYDynArray& line, BaseModel::TXYDynArray& points, double& totalTime) override;
};

// Asked of a link's settings beside their IChartSettings.
struct IExposureHxSettings : Rtl::IInterface {
    TN_INTERFACE(IExposureHxSettings, "{2BC008D5-0CEE-49AA-82E8-97152C9CDA48}");
    // False outside the flags.
    virtual bool GetChannelSelected(std::int32_t index) = 0;
    // Ignored outside the flags; raises no modification.
    virtual void SetChannelSelected(std::int32_t index, bool value) = 0;
};

// One flag per active channel; a new channel ratio selects every channel again.
class TExposureHxSettings : public BaseViews::TChartSettings, public IExposureHxSettings {
    TN_CLASS(TExposureHxSettings, BaseViews::TChartSettings, IExposureHxSettings)
    TN_FORWARD_IINTERFACE(BaseViews::TChartSettings)
public:
    bool GetChannelSelected(std::int32_t index) override;
    void SetChannelSelected(std::int32_t index, bool value) override;
    void ChannelRatioChanged() override;
    std::int32_t FlagCount() const { return static_cast<std::int32_t>(FSelected.size()); }

private:
    std::vector<bool> FSelected;
};

class TExposureHxDesigner : public BaseViews::TLineChartDesigner {
    TN_CLASS(TExposureHxDesigner, BaseViews::TLineChartDesigner)
public:
    using BaseViews::TLineChartDesigner::TLineChartDesigner;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // A different store is kept and every link drawn again; the same one changes nothing.
    void SetAcquisitionStore(BaseModel::IBaseAcquisitionStore* store);
    Rtl::Intf<BaseModel::IBaseAcquisitionStore> GetAcquisitionStore() const { return FStore; }
    Rtl::TClass GetChartSettingsClass() override { return &TExposureHxSettings::StaticClass(); }
    void SetupDesign(BaseViews::IDesignerLink* link) override;
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, BaseViews::IDesignerLink* link) override;
    std::int32_t GetLineCount(BaseViews::IDesignerLink*) override { return static_cast<std::int32_t>(FMatrix.size()); }
    std::string GetLineName(BaseViews::IDesignerLink* link, std::int32_t index) override;
    // No line settings: every line keeps the default look.
    void GetLineSettings(BaseViews::IDesignerLink* link, std::int32_t index,
                         Rtl::Intf<BaseModel::IChartLineProperty>& property, BaseModel::IAppProperty* appProperty) override;
    const BaseModel::TFloatMatrix& Matrix() const { return FMatrix; }

protected:
    // The matrix is read afresh before every display: a running acquisition shows its new points.
    void DoBeforeDisplayDesign(BaseViews::IDesignerLink* link) override;

private:
    Rtl::Intf<BaseModel::IBaseAcquisitionStore> FStore;
    BaseModel::TFloatMatrix FMatrix;
};

class TVKTTrayCurFluorDesigner : public DeviceViews::TZDTrayCurFluorDesigner {
    TN_CLASS(TVKTTrayCurFluorDesigner, DeviceViews::TZDTrayCurFluorDesigner)
public:
    using DeviceViews::TZDTrayCurFluorDesigner::TZDTrayCurFluorDesigner;
    // The well's hint, then its acquisition's integration time and reference value ("n/a" below 0).
    std::string GetSeriesHint(const ChartKit::TChartClickedPart& part) override;
    // The lines added to a hint for the acquisition acqNumber of the lowest selected channel.
    std::string ExposureHint(const std::string& inherited, const DeviceViews::TChannelSet& channels,
                             std::int32_t acqNumber);
};

} // namespace VKTPanes
