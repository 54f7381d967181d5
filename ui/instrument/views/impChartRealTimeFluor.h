#pragma once
// The real-time fluorescence chart: one line per channel and the block temperature on the right axis, against the
// seconds of the run, in a window of 200 seconds that follows the newest record when a zoom is undone. Registry
// name "RealTimeFluorChart".

#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/charts/uZDChartDesigners.h"

#include "foundation/base/objects/zvFIFO.h"

#include <string>
#include <vector>

namespace BaseViews {
class TBaseDesignedChart;
}

namespace DeviceViews {

inline constexpr const char* RealTimeFluorChartName = "RealTimeFluorChart";
inline constexpr double RealTimeWindowSeconds = 200;

// Asked beside the designer's IChartDesigner (see IRunPreviewDesigner).
struct IZDRealTimeFluorDesigner : Rtl::IInterface {
    TN_INTERFACE(IZDRealTimeFluorDesigner, "{5D0E7B21-93C4-4A8F-B6E2-71F4C9A2D358}");
    virtual bool GetAllowUserLineSelection() = 0;
    virtual void SetAllowUserLineSelection(bool value) = 0;
};

struct IChartRealTimeFluorProperty : BaseModel::IChartBaseProperty {
    TN_INTERFACE(IChartRealTimeFluorProperty, "{0C6A4E93-2F1B-4D57-A8C0-3E9B71D5F264}");
};

// One record of the buffer: the time in seconds, the temperature and the fluorescence per channel.
class TRealTimeSample : public Rtl::TObject {
    TN_CLASS(TRealTimeSample, Rtl::TObject)
public:
    double Time = 0;
    double Temperature = 0;
    std::vector<double> Values;
};

class TZDRealTimeFluorDesigner : public BaseViews::TLineChartDesigner, public IZDRealTimeFluorDesigner {
    TN_CLASS(TZDRealTimeFluorDesigner, BaseViews::TLineChartDesigner, IZDRealTimeFluorDesigner)
    TN_FORWARD_IINTERFACE(BaseViews::TLineChartDesigner)
public:
    using BaseViews::TLineChartDesigner::TLineChartDesigner;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    bool GetAllowUserLineSelection() override { return FAllowUserLineSelection; }
    void SetAllowUserLineSelection(bool value) override;
    // Empties the buffer.
    void ClearData();
    // Appends a record and redisplays.
    void AddSample(double time, double temperature, const std::vector<double>& values);
    std::int32_t SampleCount() const { return FSamples ? FSamples->GetCount() : 0; }

    Rtl::TClass GetChartEditorClass() override;
    bool GetSeriesSettings(BaseViews::IDesignerLink* link, std::int32_t position, BaseViews::TSeriesInfo& info) override;
    void SetupDesign(BaseViews::IDesignerLink* link) override;
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, BaseViews::IDesignerLink* link) override;
    std::int32_t GetLineCount(BaseViews::IDesignerLink* link) override;
    std::string GetLineName(BaseViews::IDesignerLink* link, std::int32_t index) override;
    void GetLineSettings(BaseViews::IDesignerLink* link, std::int32_t index, Rtl::Intf<BaseModel::IChartLineProperty>& property,
                         BaseModel::IAppProperty* appProperty) override;
    // The sliding window: the last 200 seconds up to the newest record, then the chart's own handler.
    void handleUndoZoom(BaseViews::TBaseDesignedChart* chart);

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    void DoLinkAdded(BaseViews::IDesignerLink* link) override;
    void DoLinkRemoved(BaseViews::IDesignerLink* link) override;

private:
    static std::int32_t ChannelCountOf(BaseViews::IDesignerLink* link);
    bool FAllowUserLineSelection = true;
    BaseRuntime::ZVTFirstInFirstOut* FSamples = nullptr;
};

// The look of the seven lines: items "F1" to "F6" style the channels, "F7" the temperature line.
class TChartRealTimeFluorProperty : public BaseViews::TChartBaseProperty, public IChartRealTimeFluorProperty {
    TN_CLASS(TChartRealTimeFluorProperty, BaseViews::TChartBaseProperty, IChartRealTimeFluorProperty)
    TN_FORWARD_IINTERFACE(BaseViews::TChartBaseProperty)
public:
    static constexpr std::int32_t LineCount = 7;
    void Constructed() override;
    // Defaults of the list, then of every line item.
    void ApplyDefaults(bool notify) override;
    static void ApplyDefaultProperty(BaseModel::IZDSampleProperty* item, std::int32_t k);

    Rtl::Intf<BaseStore::IAppProperties> GetProperties() override { return TChartBaseProperty::GetProperties(); }
    void SetProperties(BaseStore::IAppProperties* v) override { TChartBaseProperty::SetProperties(v); }
    void AddRefreshNotification(const BaseStore::TAppRefreshObserver& o) override {
        TChartBaseProperty::AddRefreshNotification(o);
    }
    void AssignProperty(BaseStore::IAppProperty* s) override { TChartBaseProperty::AssignProperty(s); }
    Rtl::Intf<BaseStore::IAppProperty> FindProperty(const std::string& n, const Rtl::TGUID& iid) override {
        return TChartBaseProperty::FindProperty(n, iid);
    }
    void Refresh() override { TChartBaseProperty::Refresh(); }
    void RemoveRefreshNotification(const BaseStore::TAppRefreshObserver& o) override {
        TChartBaseProperty::RemoveRefreshNotification(o);
    }
    std::string GetPropertyName() override { return TChartBaseProperty::GetPropertyName(); }
};

} // namespace DeviceViews
