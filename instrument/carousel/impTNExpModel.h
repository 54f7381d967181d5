#pragma once
// The carousel family's model extension service ("TNS4_Experiment_Model"): when it loads it gives the instrument
// manager the family's detector and the five series' sub-classes, and it answers the family's limits, the
// configured carousel-ID rule and the comments of the processors' commands.

#include "instrument/carousel/intTNExpModel.h"
#include "model/impExpModelExtension.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace TNModel {

class TTNExpModelExtension : public BaseModel::TExpModelExtension, public virtual ITNExpModelExtension {
    TN_CLASS(TTNExpModelExtension, BaseModel::TExpModelExtension, ITNExpModelExtension)
public:
    void AfterConstruction() override;

    // The folder "Run" of the service's configuration, value "CarouselIdRequired" (default "1"): exactly "1".
    bool GetCarouselIdRequired() override;
    std::string LookupCmdComment(std::int32_t aCommand, TProcType aProcType) override;

    Rtl::Intf<BaseRuntime::IObjectClass> GetExperimentObjectClass() override;
    Rtl::Intf<BaseRuntime::IObjectClass> GetInstrumentObjectClass() override;
    Rtl::Intf<BaseRuntime::IObjectClass> GetSampleObjectClass() override;
    std::int32_t GetMaxChannelCount() override { return 6; }
    std::int32_t GetMaxSampleCount() override { return 32; }
    std::int32_t GetMinSampleCount() override { return 1; }

protected:
    void DoLoaded() override;
    void DoUnloading() override;
};

// The "TN 1.3 0S" sub-class the extension made when it loaded; nil before and after.
Rtl::Intf<ITNInstrumentSubClass> TNDefaultSubClass();

// The type information under which the program list's settings convert between value and display name ("20 µl",
// "Blue", ...) while the family's library is loaded.
Rtl::PTypeInfo TNCapillarySizeTypeInfo();
Rtl::PTypeInfo TNLEDMeasureTypeInfo();
Rtl::PTypeInfo TNLEDWarmupTypeInfo();

} // namespace TNModel

// ---- The family's experiment, run and run programs

#include "instrument/impATRun.h"
#include "instrument/intATRunCommands.h"
#include "model/samples/impEMExperiment.h"

namespace TNModel {

// A segment's slope range follows its acquisition mode: 0.05 to the extension's largest user slope without or
// with single acquisition, 0.05 to 0.2 with continuous, 0.3 to 1.0 with step acquisition.
class TTNRunSegment : public DeviceModel::impATRun::TATRunSegment, public virtual ITNRunSegment {
    TN_CLASS(TTNRunSegment, DeviceModel::impATRun::TATRunSegment, ITNRunSegment)
    TN_FORWARD_IINTERFACE(DeviceModel::impATRun::TATRunSegment)
public:
    // A stored slope above the largest user slope is read as one twentieth of it (older runs stored it so).
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void UpdateSlopeRange(bool checkSlope) override;
    // The maximum without acquisition, the minimum otherwise.
    double GetDefaultSlope() override;
};

class TTNRunProgram : public DeviceModel::impATRun::TATRunProgram, public virtual ITNRunProgram {
    TN_CLASS(TTNRunProgram, DeviceModel::impATRun::TATRunProgram, ITNRunProgram)
    TN_FORWARD_IINTERFACE(DeviceModel::impATRun::TATRunProgram)
public:
    Rtl::Intf<BaseModel::IEMRunSegment> CreateSegment() override;
};

// The run programs of a carousel run with the LED and capillary settings of the run.
class TTNRunProgramList : public DeviceModel::impATRun::TATRunProgramList, public virtual ITNRunProgramList {
    TN_CLASS(TTNRunProgramList, DeviceModel::impATRun::TATRunProgramList, ITNRunProgramList)
    TN_FORWARD_IINTERFACE(DeviceModel::impATRun::TATRunProgramList)
public:
    // From another family list the four settings are copied without change reports.
    void Assign(Rtl::TPersistent* source) override;
    // "LEDMeasure" over the older "LedMeasure"; a missing key keeps the current value.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    Rtl::Intf<BaseModel::IEMRunProgram> CreateProgram() override;
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass> GetDefInstrumentSubClass() override;
    std::string GetDetectionFormatClassname() override { return "TNDetectionFormat"; }
    void InstrumentSubClassChanged() override;
    void UpdateChannelCount() override;
    std::int32_t GetMaxPossibleSamples() override { return 32; }

    TTNCapillarySize GetCapillarySize() override { return FCapillarySize; }
    std::int32_t GetLEDMeasure() override { return FLEDMeasure; }
    std::int32_t GetLEDWarmup() override { return FLEDWarmup; }
    bool GetUseSignalReduction() override { return FUseSignalReduction; }
    void SetCapillarySize(TTNCapillarySize value) override;
    void SetLEDMeasure(std::int32_t value) override;
    void SetLEDWarmup(std::int32_t value) override;
    void SetUseSignalReduction(bool value) override;
    void GetCapillarySizeStrings(Rtl::TStrings* strings) override;
    void GetLEDMeasureStrings(Rtl::TStrings* strings) override;
    void GetLEDWarmupStrings(Rtl::TStrings* strings) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    // The list's sub-class as a family sub-class; the interface-cast error for another family's.
    Rtl::Intf<ITNInstrumentSubClass> FamilySubClass();
    TTNCapillarySize FCapillarySize = cs20;
    std::int32_t FLEDMeasure = 1;
    std::int32_t FLEDWarmup = 1;
    bool FUseSignalReduction = false;
};

class TTNRunProtocol : public DeviceModel::impATRun::TATRunProtocol {
    TN_CLASS(TTNRunProtocol, DeviceModel::impATRun::TATRunProtocol)
public:
    Rtl::Intf<DeviceModel::intZDInstrument::IEMRunProgramList> CreateRunProgramList() override;
    // Also reads the older sample list that protocols were once stored with ("Samples"); never written.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // The older sample list of the stored protocol; nil when it held none.
    Rtl::Intf<BaseModel::ISampleEditor> GetSamples() { return FSamples; }

private:
    Rtl::Intf<BaseModel::ISampleEditor> FSamples;
};

class TTNRun : public DeviceModel::impATRun::TATRun, public DeviceModel::intATInstrument::IATRunCommands {
    TN_CLASS(TTNRun, DeviceModel::impATRun::TATRun, DeviceModel::intATInstrument::IATRunCommands)
    TN_FORWARD_IINTERFACE(DeviceModel::impATRun::TATRun)
public:
    // The raw acquisitions keep a gain per channel.
    void Constructed() override;
    // A stored run of class version 2 kept each sample's acquisitions with the sample: they move into the raw
    // acquisition table, ordered by acquisition index first and sample second, and the samples' lists are emptied.
    // The samples are those of the older sample list read with the run's protocol when it holds any (the samples
    // the stored acquisitions belong to; the experiment's own samples are read only after its run), else the
    // experiment's. The raw table must be empty and the run must have an experiment (assertions otherwise).
    void ConvertOldAcquistionList() override;
    Rtl::Intf<BaseModel::IBaseRunProtocol> CreateProtocol() override;
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> CreateNewInstrument() override;
    Rtl::Intf<Rtl::IInterface> CreateInstrumentReport() override;
    // The lid must be closed (ELidIsOpen 9155 naming "Run", "Self Test" or "Other").
    void DoPrepareInstrument(DeviceModel::intZDInstrument::TRunPrepareForType prepareFor) override;
    // More than five channels need a carousel ID where the family's configuration asks for one.
    bool DoValidateProtocol(Rtl::TStrings* messages) override;
    void PrepareExperiment() override;
    std::string GetAcquisitionStoreClass() override { return "TNAcquisitionStore"; }
    // The measurements of the raw table go into the run's acquisition store (the form the run is saved in) when
    // the store holds none yet.
    void DoBeforeFinish() override;
    // Called by the run's thread after each row of the raw table: the store takes the new rows, so that the
    // run's views follow the acquisitions. A row the store cannot take ends this for the run (reported quietly).
    void TakeNewAcquisitions();
    // Passed to the instrument's cycling activity while it cycles and is not being aborted; nothing otherwise.
    void AddAdditionalCycles(std::int32_t aCount) override;
    void EndProgram() override;

private:
    bool FStoreFollowFailed = false;
};

class TTNExperiment : public BaseModel::TEMExperiment, public ITNExperiment {
    TN_CLASS(TTNExperiment, BaseModel::TEMExperiment, ITNExperiment)
    TN_FORWARD_IINTERFACE(BaseModel::TEMExperiment)
public:
    void Constructed() override;
    ~TTNExperiment() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    bool GetAllowRun() override;
    // A family acquisition-log item without owner.
    Rtl::Intf<BaseModel::IEMAcquisitionLogItem> CreateAcquisitionLogItem() override;
    TSAMFileInfo* GetSAMFileInfo() { return FSAMFileInfo; }
    bool SAMFileCarouselIdMatches(const std::string&) { return true; }
    bool SAMFileQVTBBatchIdMatches(const std::string&) { return true; }

protected:
    Rtl::Intf<BaseModel::IBaseRun> InstantiateRunObject() override;
    void DoClear(bool notify, bool deep) override;

private:
    TSAMFileInfo* FSAMFileInfo = nullptr;
    Rtl::Intf<ITNExpModelExtension> FModelExtension;
};

} // namespace TNModel

#include "model/samples/impFloatAcquisitionStore.h"

namespace TNModel {

// A read-only view of an older acquisition table in the older record layout (one record per row).
class TTNLegacyData : public Rtl::TInterfacedObject, public BaseModel::ILegacyData {
    TN_CLASS(TTNLegacyData, Rtl::TInterfacedObject, BaseModel::ILegacyData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TTNLegacyData(BaseModel::IAcquisitionTable* aTable, std::int32_t aTotalChannelCount);
    std::int32_t GetChannelCount(std::int32_t record) override { return Row(record)->GetChannelCount(); }
    std::int32_t GetCount() override { return FTable->GetCount(); }
    // Counted on the first call: a store following a growing table asks for its rows only.
    std::int32_t GetSampleCount() override;
    std::int32_t GetCycleNo(std::int32_t record) override { return Row(record)->CycleNo; }
    std::int32_t GetErrorCode(std::int32_t record) override { return Row(record)->Error; }
    // The row's gain where the row keeps gains (a read/write row); 1.0 otherwise.
    double GetGains(std::int32_t record, std::int32_t channel) override;
    std::int32_t GetProgramNo(std::int32_t record) override { return Row(record)->ProgramNo; }
    double GetRawFluor(std::int32_t record, std::int32_t channel) override { return Row(record)->GetRawFluor(channel); }
    std::int32_t GetSampleNo(std::int32_t record) override { return Row(record)->SampleNo; }
    std::int32_t GetSegmentNo(std::int32_t record) override { return Row(record)->SegmentNo; }
    BaseModel::TLegacySource GetSource() override { return BaseModel::lsTable; }
    double GetTemp(std::int32_t record) override { return Row(record)->Temperature; }
    double GetTime(std::int32_t record) override { return Row(record)->Time; }
    std::int32_t GetTotalChannelCount() override { return FTotalChannelCount; }

private:
    BaseModel::TAcquisition* Row(std::int32_t record);
    Rtl::Intf<BaseModel::IAcquisitionTable> FTable;
    std::int32_t FTotalChannelCount;
    std::int32_t FSampleCount = -1;
};

// The store of a carousel run: it also takes the rows of an older acquisition table.
// While a run measures, the store follows the run's raw table (the run's views read the store), and the run's
// finish loads the table whole again: what is stored is what a load of the table makes.
class TTNAcquisitionStore : public BaseModel::TFloatAcquisitionStore {
    TN_CLASS(TTNAcquisitionStore, BaseModel::TFloatAcquisitionStore)
public:
    // Under the store's writer side: readers see the store before or after the load.
    void LoadFromAcqTable(BaseModel::IAcquisitionTable* table, std::int32_t channelCount) override;
    // Takes, under the store's writer side, the rows of the table it has not taken yet, as a load of the table
    // would make them after its cycles; a sample number beyond the store's samples widens the store. The first
    // call starts following the table, and is refused (false, nothing taken) when the store holds cycles then.
    bool TakeNewRows(BaseModel::IAcquisitionTable* table, std::int32_t channelCount);
    // Whether the store holds only what it took from the table by TakeNewRows.
    bool FollowsTable(BaseModel::IAcquisitionTable* table);
    // The deepest count of readings of one sample in one channel: the acquisitions of the store's cubes.
    std::int32_t GetLogicalAcquisitionCount() override;
    void ClearCycles() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void Assign(Rtl::TPersistent* source) override;

private:
    Rtl::Intf<BaseModel::IAcquisitionTable> FFollowed;
    std::int32_t FTakenRows = 0;
};

} // namespace TNModel

#include "model/samples/impATCExpModel.h"
#include "model/samples/impChannel.h"

namespace TNModel {

class TTNSample : public BaseModel::TATSample, public ITNSample {
    TN_CLASS(TTNSample, BaseModel::TATSample, ITNSample)
    TN_FORWARD_IINTERFACE(BaseModel::TATSample)
};

class TTNAcquisitionLogItem : public BaseModel::TATAcquisitionLogItem, public ITNAcquisitionLogItem {
    TN_CLASS(TTNAcquisitionLogItem, BaseModel::TATAcquisitionLogItem, ITNAcquisitionLogItem)
    TN_FORWARD_IINTERFACE(BaseModel::TATAcquisitionLogItem)
};

class TTNDetectionFormat : public BaseModel::TDetectionFormat {
    TN_CLASS(TTNDetectionFormat, BaseModel::TDetectionFormat)
};

} // namespace TNModel
