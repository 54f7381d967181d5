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
// A display needs the run's acquisitions: an assertion failure names the designer and its owner.
void AssertStoreAssigned(Rtl::TComponent* designer, bool assigned);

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

#include "ui/charts/uZDChartDesigners.h"
#include "model/intRun.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impZDSample.h"
#include "foundation/framework/services/intQblPublisher.h"

namespace DeviceViews {

// At one acquisition of the run, a bar per sample in a row per channel, the rows behind each other.
class TZDCurFluorDesigner : public BaseViews::TChartBaseBarDesigner, public BaseViews::ISampleChartDesigner {
    TN_CLASS(TZDCurFluorDesigner, BaseViews::TChartBaseBarDesigner, BaseViews::ISampleChartDesigner)
    TN_FORWARD_IINTERFACE(BaseViews::TChartBaseBarDesigner)
public:
    explicit TZDCurFluorDesigner(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    Rtl::Intf<BaseModel::IBaseAcquisitionStore> GetAcquisitionStore() const { return FStore; }
    void SetAcquisitionStore(BaseModel::IBaseAcquisitionStore* store);
    Rtl::Intf<BaseModel::IBaseRunProgramList> GetPrograms() const { return FPrograms; }
    void SetPrograms(BaseModel::IBaseRunProgramList* list);
    Rtl::Intf<BaseModel::ISampleList> GetSamples() const { return FSamples; }
    void SetSamples(BaseModel::ISampleList* list);

    void ChartSettingsChanged(BaseViews::IZDDesignedChart* chart, BaseViews::IChartSettings* settings,
                              BaseModel::IEMRoot* changed, const std::string& propertyName,
                              BaseModel::TModificationType type) override;
    Rtl::TClass GetChartEditorClass() override;
    Rtl::TClass GetChartSettingsClass() override { return &TChartCurFluorSettings::StaticClass(); }
    void SetActive(bool value) override;
    void SetupDesign(BaseViews::IDesignerLink* link) override;

    bool GetAllowEditing() override { return true; }
    std::int32_t GetSampleCount() override;
    std::string GetSampleTitle(std::int32_t index) override;
    std::int32_t PartToIndex(const ChartKit::TChartClickedPart& part) override {
        return TChartBaseBarDesigner::PartToIndex(part);
    }

    // Sample r's bar of the channel at acquisition a: replaced when the series has it, else added after the others.
    void DisplayFluorescence(ChartKit::TCustomChart* chart, ChartKit::TChartSeries* series, std::int32_t r,
                             std::int32_t c, std::int32_t a, const BaseStore::TFloatCube& cube);
    void ArticleHandler(BaseRuntime::IPubArticle* article);
    void handleProgramChanges(Rtl::TObject* sender, BaseModel::IEMRoot* target, const std::string& propertyName,
                              BaseModel::TModificationType type);

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    void DoSelectedChanged(BaseViews::IDesignerLink* link, BaseViews::TZDSelDimension dimension, std::int32_t index,
                           bool selected) override;

private:
    std::int32_t MaxAcquisitionCount();
    Rtl::Intf<BaseModel::IBaseAcquisitionStore> FStore;
    Rtl::Intf<BaseModel::IBaseRunProgramList> FPrograms;
    Rtl::Intf<BaseModel::ISampleList> FSamples;
};

} // namespace DeviceViews
