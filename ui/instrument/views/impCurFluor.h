#pragma once
// What the current-fluorescence charts share: the settings (which acquisition, which channels), the user's
// default channels (registry name "CurFluorChart") and the chart bar's notice of a new acquisition.

#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/charts/impZDChartSettings.h"
#include "ui/charts/uZDDesignedChart.h"

#include <bitset>

namespace DeviceViews {

// Channel numbers: n is the n-th active channel (1-based); stored sets hold 0 .. 13 only.
using TChannelSet = std::bitset<256>;
inline constexpr const char* CurFluorChartName = "CurFluorChart";

struct IChartCurFluorSettings : Rtl::IInterface {
    TN_INTERFACE(IChartCurFluorSettings, "{9B4F2C17-5E3A-4D81-A6C9-8F02E7B1D346}");
    virtual std::int32_t GetAcqNumber() = 0;
    virtual std::int32_t GetAcquisitionCount() = 0;
    virtual TChannelSet GetDefaultSelectedChannels() = 0;
    virtual TChannelSet GetSelectedChannels() = 0;
    virtual void SetAcqNumber(std::int32_t value) = 0;
    virtual void SetAcquisitionCount(std::int32_t value) = 0;
    virtual void SetDefaultSelectedChannels(const TChannelSet& value) = 0;
    virtual void SetSelectedChannels(const TChannelSet& value) = 0;
};

struct IChartCurFluorProperty : BaseModel::IChartBaseProperty {
    TN_INTERFACE(IChartCurFluorProperty, "{2E7D9A40-C1B6-4F35-8A27-6D03B9E4F518}");
    virtual TChannelSet GetChannels() = 0;
    virtual void SetChannels(const TChannelSet& value) = 0;
};

// Asked of a chart bar beside its IZDChartBar.
struct ICurFluorChartBar : Rtl::IInterface {
    TN_INTERFACE(ICurFluorChartBar, "{71C3E5B8-0D4A-4E96-B2F7-A58C16D9E203}");
    virtual void AcqNumberChanged(std::int32_t oldNumber, std::int32_t newNumber) = 0;
};

class TChartCurFluorSettings : public BaseViews::TChartSettings, public IChartCurFluorSettings {
    TN_CLASS(TChartCurFluorSettings, BaseViews::TChartSettings, IChartCurFluorSettings)
    TN_FORWARD_IINTERFACE(BaseViews::TChartSettings)
public:
    void Assign(Rtl::TPersistent* source) override;
    void ApplyDefaults(BaseModel::IAppProperty* appProperty) override;

    std::int32_t GetAcqNumber() override { return FAcqNumber; }
    std::int32_t GetAcquisitionCount() override { return FAcquisitionCount; }
    TChannelSet GetDefaultSelectedChannels() override { return FDefaultSelectedChannels; }
    TChannelSet GetSelectedChannels() override { return FSelectedChannels; }
    // Redraws the link its chart shows and tells the chart's bar; no modification notice.
    void SetAcqNumber(std::int32_t value) override;
    void SetAcquisitionCount(std::int32_t value) override { FAcquisitionCount = value; }
    // A selection equal to the old default follows the new one.
    void SetDefaultSelectedChannels(const TChannelSet& value) override;
    void SetSelectedChannels(const TChannelSet& value) override;

private:
    std::int32_t FAcqNumber = 0;
    std::int32_t FAcquisitionCount = 0;
    TChannelSet FDefaultSelectedChannels;
    TChannelSet FSelectedChannels;
};

// Sets the count when the settings are current-fluorescence settings.
void SetAcquisitionCount(BaseViews::IChartSettings* settings, std::int32_t count);

class TChartCurFluorProperty : public BaseViews::TChartBaseProperty, public IChartCurFluorProperty {
    TN_CLASS(TChartCurFluorProperty, BaseViews::TChartBaseProperty, IChartCurFluorProperty)
    TN_APPPROPERTY_FORWARDS(BaseViews::TChartBaseProperty)
public:
    static constexpr std::size_t StoredChannels = 14;
    TChannelSet GetChannels() override { return FChannels; }
    void SetChannels(const TChannelSet& value) override;
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // Channels 1 .. 13 (the base's defaults are not taken).
    void DoApplyDefaults(bool notify) override;

private:
    TChannelSet FChannels;
};

} // namespace DeviceViews
