#pragma once
// The contracts of the history charts: the fluorescence history's axis types, the acquisition record a line is
// built from, and the designer, settings, chart-bar and preference interfaces other packages reach them by.

#include "ui/charts/impZDChartSettings.h"

#include "model/intAppPropertyContracts.h"

#include <cstdint>
#include <vector>

namespace BaseViews {

// What the fluorescence history plots against.
enum TFluorHxAxis : std::uint8_t { fhxCycles = 0, fhxTime = 1, fhxTemperature = 2 };
TN_ENUM_TYPEINFO(TFluorHxAxis, "TFluorHxAxis", {"fhxCycles", "fhxTime", "fhxTemperature"})

// The bottom-axis caption of each axis type.
inline constexpr const char* FluorHxAxisCaptions[3] = {"Cycles", "Time (h:mm:ss)", "Temperature (\xC2\xB0""C)"};

// One acquisition of one sample while its line is built.
struct TStoredAcquisition {
    std::int32_t index = 0;
    std::vector<double> fluorescence;
    std::vector<std::uint32_t> times;
    std::vector<double> temperatures;
};

// Asked of a designer beside its IChartDesigner (the same object answers both).
struct IFluorHistDesigner : Rtl::IInterface {
    TN_INTERFACE(IFluorHistDesigner, "{01C6E361-CE9A-4040-A3FD-B5F90EED97AE}");
    virtual bool DisableBaseline() = 0;
};

struct IFluorHistSettings : ISampleDataChartSettings {
    TN_INTERFACE(IFluorHistSettings, "{3BF90CD0-E790-44D9-AEC7-A90195E00FEC}");
    virtual TFluorHxAxis GetAxisType() = 0;
    virtual TFluorHxAxis GetDefaultAxisType() = 0;
    virtual void SetAxisType(TFluorHxAxis value) = 0;
    virtual void SetDefaultAxisType(TFluorHxAxis value) = 0;
};

// Asked of a chart bar beside its IZDChartBar (the same object answers both).
struct IFluorHistChartBar : Rtl::IInterface {
    TN_INTERFACE(IFluorHistChartBar, "{33CA7A6F-6953-4CA7-B33B-1E176824815F}");
    virtual void AxisTypeChanged(TFluorHxAxis oldValue, TFluorHxAxis newValue) = 0;
};

// The user's preferred X axis of fluorescence histories (its class belongs to the instrument's charts).
struct IChartFluorHxProperty : BaseModel::IChartBaseProperty {
    TN_INTERFACE(IChartFluorHxProperty, "{4B5852FD-23A5-4328-8F4A-1C33B8394C24}");
    virtual TFluorHxAxis GetXaxis() = 0;
    virtual void SetXaxis(TFluorHxAxis value) = 0;
};

// The user's styles of the temperature line and the acquisition points (its class belongs to the instrument's
// charts).
struct IChartTempHxProperty : BaseModel::IChartBaseProperty {
    TN_INTERFACE(IChartTempHxProperty, "{E303D3CF-F4E3-4111-830C-1C28FA4BE791}");
    virtual Rtl::Intf<BaseModel::IChartPointProperty> GetAcquisitionSettings() = 0;
    virtual Rtl::Intf<BaseModel::IChartLineProperty> GetTemperatureSettings() = 0;
    virtual void SetAcquisitionSettings(BaseModel::IChartPointProperty* value) = 0;
    virtual void SetTemperatureSettings(BaseModel::IChartLineProperty* value) = 0;
};

} // namespace BaseViews
