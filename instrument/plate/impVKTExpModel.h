#pragma once
// The plate family's layer of the experiment model: experiment, sample (sample ID and test ID), channel
// (integration times and factors), detection format (measuring mode, total integration time), selector
// information (the block type), acquisition-log item, the two plate sample properties with their sample-editor
// columns, and the article with which a run asks before it starts.

#include "foundation/framework/services/intQblPublisher.h"
#include "instrument/plate/intVKTExpModel.h"
#include "model/samples/impATCExpModel.h"
#include "model/samples/impChannel.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impSampleEditorImpExp.h"
#include "model/samples/impZDSampleProperty.h"

#include <cstdint>
#include <string>

namespace VKTModel::impVKTExpModel {

using namespace intVKTExpModel;

class TVKTExperiment : public BaseModel::TEMExperiment, public IVKTExperiment {
    TN_CLASS(TVKTExperiment, BaseModel::TEMExperiment, IVKTExperiment, BaseModel::IATExperiment)
public:
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return TEMExperiment::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return TEMExperiment::_AddRef(); }
    std::int32_t _Release() override { return TEMExperiment::_Release(); }

    // A plate acquisition-log item.
    Rtl::Intf<BaseModel::IEMAcquisitionLogItem> CreateAcquisitionLogItem() override;
    // A new selector information whose block type is the run program list's.
    Rtl::Intf<Rtl::IInterface> GetSelectorInfo() override;
    // The instrument is kept for the family's part of the initialisation.
    void InitializeNew(Rtl::IInterface* instrument) override;

protected:
    // The schema class "VKTRun" owned by the experiment; until the plate run is registered, the model's run
    // ("EMRun").
    Rtl::Intf<BaseModel::IBaseRun> InstantiateRunObject() override;
    // A plate instrument that checks bar codes gives the program list its plate ID (the bar code it read).
    void DoInitializeNew() override;

private:
    Rtl::Intf<Rtl::IInterface> FInitializingInstrument;
};

class TVKTSample : public BaseModel::TATSample, public IVKTSample {
    TN_CLASS(TVKTSample, BaseModel::TATSample, IVKTSample)
    TN_FORWARD_IINTERFACE(BaseModel::TATSample)
public:
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void ApplyDefault() override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void AssignSimplePropsTo(BaseModel::IEMSample* target) override;
    std::string GetMatchingValue() override { return FSampleID; }
    // Column then row: A1 0, B1 1, A2 26; row then column: the position number.
    std::int32_t Order(BaseModel::TSampleListSortOrder sortOrder) override;

    std::string GetSampleID() override { return FSampleID; }
    std::string GetTestID() override { return FTestID; }
    void SetSampleID(const std::string& value) override;
    void SetTestID(const std::string& value) override;

private:
    std::string FSampleID;
    std::string FTestID;
};

class TVKTChannel : public BaseModel::TChannel, public IVKTChannel {
    TN_CLASS(TVKTChannel, BaseModel::TChannel, IVKTChannel)
    TN_FORWARD_IINTERFACE(BaseModel::TChannel)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    // IntegrationTime, MaxIntegrationTime (ms), MeltFactor, QuantFactor: what the channel grids bind by name.
    static const Rtl::TPropertyTable& PublishedProperties();
    void AssignTo(Rtl::TPersistent* dest) override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void ApplyDefault() override;
    std::string GetDescription() override;

    std::int32_t GetIntegrationTime() override { return FIntegrationTime; }
    void SetIntegrationTime(std::int32_t value) override;
    std::int32_t GetMaxIntegrationTime() override { return FMaxIntegrationTime; }
    void SetMaxIntegrationTime(std::int32_t value) override;
    double GetMeltFactor() override { return FMeltFactor; }
    void SetMeltFactor(double value) override;
    double GetQuantFactor() override { return FQuantFactor; }
    void SetQuantFactor(double value) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    std::int32_t FIntegrationTime = 0;
    std::int32_t FMaxIntegrationTime = 0;
    double FMeltFactor = 1.0;
    double FQuantFactor = 1.0;
};

class TVKTDetectionFormat : public BaseModel::TDetectionFormat, public IVKTDetectionFormat {
    TN_CLASS(TVKTDetectionFormat, BaseModel::TDetectionFormat, IVKTDetectionFormat)
    TN_FORWARD_IINTERFACE(BaseModel::TDetectionFormat)
public:
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    Rtl::TClass GetChannelClass() override;

    Rtl::Intf<IVKTChannel> GetVKTChannelItems(std::int32_t aIndex) override;
    intVKTDevice::TMeasuringMode GetMeasuringMode() override { return FMeasuringMode; }
    // Active channels' integration times plus, per active channel, the filter change time in ms (rounded half
    // to even); Rtl::ERangeError beyond the 32-bit range.
    std::int32_t GetTotalIntegrationTime() override;
    void SetVKTChannelItems(std::int32_t aIndex, IVKTChannel* aItem) override;
    void SetMeasuringMode(intVKTDevice::TMeasuringMode value) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    intVKTDevice::TMeasuringMode FMeasuringMode = intVKTDevice::hmmManual;
};

class TVKTSelectorInfo : public BaseModel::TEMRoot, public IVKTSelectorInfo {
    TN_CLASS(TVKTSelectorInfo, BaseModel::TEMRoot, IVKTSelectorInfo)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    Rtl::Intf<IVKTBlockType> GetBlockType() override { return FBlockType; }
    void SetBlockType(IVKTBlockType* value) { FBlockType = value; }

private:
    Rtl::Intf<IVKTBlockType> FBlockType;
};

class TVKTAcquisitionLogItem : public BaseModel::TATAcquisitionLogItem, public IVKTAcquisitionLogItem {
    TN_CLASS(TVKTAcquisitionLogItem, BaseModel::TATAcquisitionLogItem, IVKTAcquisitionLogItem)
    TN_FORWARD_IINTERFACE(BaseModel::TATAcquisitionLogItem)
public:
    double GetTemperature() override { return TEMAcquisitionLogItem::GetTemperature(); }
    void SetTemperature(double value) override { TEMAcquisitionLogItem::SetTemperature(value); }
    double GetTimeStamp() override { return TEMAcquisitionLogItem::GetTimeStamp(); }
    void SetTimeStamp(double value) override { TEMAcquisitionLogItem::SetTimeStamp(value); }
};

class TVKTSampleIDProperty : public BaseModel::TTextProperty {
    TN_CLASS(TVKTSampleIDProperty, BaseModel::TTextProperty)
public:
    std::string GetPropertyName() override { return "VKTSampleID"; }
};

class TVKTSamplePrepNotesProperty : public BaseModel::TTextProperty {
    TN_CLASS(TVKTSamplePrepNotesProperty, BaseModel::TTextProperty)
public:
    std::string GetPropertyName() override { return "PrepNotes"; }
};

class TGeneralSampleIdImporter : public BaseModel::TGeneralIgnoreFilterDups {
    TN_CLASS(TGeneralSampleIdImporter, BaseModel::TGeneralIgnoreFilterDups)
public:
    std::string GetColumnName() override { return "General:Sample ID"; }
    BaseModel::TColumnImportScore DataValidityScore(const BaseModel::TColumnTexts&) override { return BaseModel::cisGood; }
    std::string GetPropertyName() override { return "Sample ID"; }
    std::string GetFieldDescription() override { return "sample id"; }
};

class TGeneralSampleIdExporter : public BaseModel::TPropertyBaseExporter {
    TN_CLASS(TGeneralSampleIdExporter, BaseModel::TPropertyBaseExporter)
public:
    std::string GetColumnName() override { return "General:Sample ID"; }
    std::string GetPropertyName() override { return "Sample ID"; }
};

class TGeneralSamplePrepNotesImporter : public BaseModel::TCRLFConverterImporter {
    TN_CLASS(TGeneralSamplePrepNotesImporter, BaseModel::TCRLFConverterImporter)
public:
    std::string GetColumnName() override { return "General:Sample Prep Notes"; }
    BaseModel::TColumnImportScore DataValidityScore(const BaseModel::TColumnTexts&) override { return BaseModel::cisGood; }
    std::string GetPropertyName() override { return "Sample Prep Notes"; }
    std::string GetFieldDescription() override { return "PrepNotes"; }
};

class TGeneralSamplePrepNotesExporter : public BaseModel::TCRLFConverterExporter {
    TN_CLASS(TGeneralSamplePrepNotesExporter, BaseModel::TCRLFConverterExporter)
public:
    std::string GetColumnName() override { return "General:Sample Prep Notes"; }
    std::string GetPropertyName() override { return "Sample Prep Notes"; }
};

class TVKTInstrumentPreRunWarning : public BaseRuntime::TPubArticle, public IVKTInstrumentPreRunWarning {
    TN_CLASS(TVKTInstrumentPreRunWarning, BaseRuntime::TPubArticle, IVKTInstrumentPreRunWarning)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TVKTInstrumentPreRunWarning() = default;
    TVKTInstrumentPreRunWarning(const std::string& author, const std::string& articleName, const std::string& message,
                                std::uint32_t articleType)
        : TPubArticle(author, articleName, articleType), FWarningMessage(message) {}
    bool GetOkayToContinue() override { return FOkayToContinue; }
    std::string GetWarningMessage() override { return FWarningMessage; }
    Rtl::Intf<Rtl::IInterface> GetCurrentRun() override { return FCurrentRun; }
    void SetOkayToContinue(bool value) override { FOkayToContinue = value; }
    void SetCurrentRun(Rtl::IInterface* value) override { FCurrentRun = value; }

private:
    std::string FWarningMessage;
    Rtl::Intf<Rtl::IInterface> FCurrentRun;
    bool FOkayToContinue = true;
};

// Registers the sample-ID and prep-notes columns with the sample editor's registries where they are missing (the
// library does it when it loads; the model extension again when it starts, as the model's registries may have been
// emptied meanwhile).
void EnsurePlateColumns();

} // namespace VKTModel::impVKTExpModel
