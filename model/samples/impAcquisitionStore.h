#pragma once
// The acquisition store: every fluorescence acquisition of one run, grouped by thermal cycle, with the
// temperature and time of each. The abstract reading side answers empty; the cycle-based store adds the cycles,
// the multi-reader lock, the cube cache, enumeration, the append-only backup file and its recovery. Stores of
// the instrument families and of the older layouts derive from it and say how their acquisitions make cubes.

#include "model/impAcquisitionTable.h"
#include "model/intDUDuvModel.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace BaseRuntime {
class TRTL_MREWSync;
}
namespace Rtl {
class TStream;
}

namespace BaseModel {

struct ISamplePosList;
struct ISampleList;
class TCycle;
class TFloAcquisition;

enum TLegacySource : std::uint8_t { lsFlo = 0, lsTable = 1 };

// Acquisition data in the older record layout: one record per acquisition of one sample with all its channels.
struct ILegacyData : Rtl::IInterface {
    TN_INTERFACE(ILegacyData, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA0}");
    virtual std::int32_t GetChannelCount(std::int32_t record) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual std::int32_t GetCycleNo(std::int32_t record) = 0;
    virtual std::int32_t GetErrorCode(std::int32_t record) = 0;
    virtual double GetGains(std::int32_t record, std::int32_t channel) = 0;
    virtual std::int32_t GetProgramNo(std::int32_t record) = 0;
    virtual double GetRawFluor(std::int32_t record, std::int32_t channel) = 0;
    virtual std::int32_t GetSampleNo(std::int32_t record) = 0;
    virtual std::int32_t GetSegmentNo(std::int32_t record) = 0;
    virtual TLegacySource GetSource() = 0;
    virtual double GetTemp(std::int32_t record) = 0;
    virtual double GetTime(std::int32_t record) = 0;
    virtual std::int32_t GetTotalChannelCount() = 0;
};

// The reading side every run's store offers.
struct IBaseAcquisitionStore : Rtl::IInterface {
    TN_INTERFACE(IBaseAcquisitionStore, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA1}");
    virtual std::vector<std::int32_t> CalcAcqPrograms() = 0;
    virtual void CreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp,
                                        TAcqTimeCube& time) = 0;
    // An acquisition table of the store's contents; nil where the store cannot make one.
    virtual Rtl::Intf<IAcquisitionTable> CreateAcquisitionTable() = 0;
    // Fills the given table, which must offer IRWAcquisitionTable.
    virtual void CreateAcquisitionTable(IAcquisitionTable* table) = 0;
    virtual void LoadFromAcqTable(IAcquisitionTable* table, std::int32_t value) = 0;
    virtual void SaveAcquisitionData(const std::string& fileName) = 0;
    virtual void RecoverAcquisitionData(const std::string& fileName) = 0;
    virtual void StartReading() = 0;
    virtual void StopReading() = 0;
    virtual std::int32_t GetChannelCount() = 0;
    virtual bool GetCubeCacheEnabled() = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual void SetCubeCacheEnabled(bool value) = 0;
};

// One reading per call: program, segment, cycle, sample, acquisition number, channel, time, temperature, fluor.
using TAcquisitionCallback =
    std::function<void(std::uint32_t programNo, std::uint32_t segmentNo, std::uint32_t cycleNo, std::int32_t sampleNo,
                       std::int32_t acqNo, std::uint32_t channelNo, std::uint32_t time, double temp, double fluor)>;

// The writable, cycle-based store.
struct IAcquisitionStore : IBaseAcquisitionStore {
    TN_INTERFACE(IAcquisitionStore, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA2}");
    virtual TFloAcquisition* AcquisitionByLogicalAcqNo(std::uint32_t program, std::int32_t a, std::int32_t b,
                                                       std::int32_t c) = 0;
    // The store takes the cycle over; returns its index.
    virtual std::int32_t AddCycle(TCycle* cycle, bool notify) = 0;
    virtual std::vector<std::int32_t> CalcAcqsPerChannel(std::int32_t program, std::int32_t& maxCount,
                                                         std::int32_t fromCycle) = 0;
    virtual std::int32_t CalcMaxAcquisitionCount() = 0;
    virtual void ClearCycles() = 0;
    virtual void EnumAcquisitions(const TAcquisitionCallback& callback) = 0;
    virtual void GetFluorCycles(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& cycles,
                                TSampleNoArray& sampleNos) = 0;
    virtual void GetFluorCycles(std::int32_t program, ISampleList* samples, TFloatCube& fluor, TFloatCube& cycles,
                                TSampleNoArray& sampleNos) = 0;
    virtual void GetFluorTemp(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& temp,
                              TSampleNoArray& sampleNos, std::int32_t fromCycle) = 0;
    virtual void GetFluorTemp(std::int32_t program, ISampleList* samples, TFloatCube& fluor, TFloatCube& temp,
                              TSampleNoArray& sampleNos, std::int32_t fromCycle) = 0;
    virtual void Initialize(std::int32_t sampleCount, std::int32_t channelCount) = 0;
    virtual void LoadLegacyData(ILegacyData* data) = 0;
    virtual void StartWriting() = 0;
    virtual void StopWriting() = 0;
    virtual std::int32_t GetCycleCount() = 0;
    virtual TCycle* GetCycles(std::int32_t index) = 0;
    // Frees the cycle that was there.
    virtual void SetCycles(std::int32_t index, TCycle* cycle) = 0;
    virtual std::uint32_t GetLastAcqTime() = 0;
    virtual std::int32_t GetLogicalAcquisitionCount() = 0;
};

// An owning list of cycles or acquisitions, streamed under its name. Items read from a stream must be of the
// list's item class (when it has one): anything else, and nil, is an item error, since no reader could use it.
class TAcqStoreList : public Rtl::TObject {
    TN_CLASS(TAcqStoreList, Rtl::TObject)
public:
    explicit TAcqStoreList(std::string name = {}, const Rtl::TClassInfo* itemClass = nullptr)
        : FName(std::move(name)), FItemClass(itemClass) {}
    ~TAcqStoreList() override { Clear(); }

    const std::string& Name() const { return FName; }
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::TObject* Items(std::int32_t index) const { return FItems.at(static_cast<std::size_t>(index)); }
    // Frees the item that was there.
    void SetItems(std::int32_t index, Rtl::TObject* item);
    std::int32_t Add(Rtl::TObject* item);
    void Delete(std::int32_t index);
    void Clear();
    void Reserve(std::int32_t n) { FItems.reserve(static_cast<std::size_t>(n)); }
    // The list decides the lifetime of what it holds: the item's reference counting goes off.
    static void TakeOver(Rtl::TObject* item);

    // Clones of the source's items, each of its exact class; error 1030 for an item of another kind.
    virtual void Assign(const TAcqStoreList& source);
    TAcqStoreList* Clone() const;
    virtual void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner);
    virtual void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner);

private:
    std::string FName;
    const Rtl::TClassInfo* FItemClass = nullptr;
    std::vector<Rtl::TObject*> FItems;
};

// The smallest acquisition record: temperature and time. Not counted once a list holds it: the list decides
// its lifetime (one made and never added is freed with Free, or by its last reference).
class TFloAcquisition : public BaseRuntime::TVodRoot {
    TN_CLASS(TFloAcquisition, BaseRuntime::TVodRoot)
public:
    // Temperature, Time.
    static const Rtl::TPropertyTable& PublishedProperties();

    double Temperature = 0;
    std::uint32_t Time = 0;

    // Appends its backup record at the end of the stream: marker 1, temperature (8 bytes), time (4 bytes).
    virtual void SaveAcquisition(Rtl::TStream* stream);
    // Reads the record after the marker.
    virtual void RecoverAcquisition(Rtl::TStream* stream);
    virtual void Clear() {}

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    TFloAcquisition* CloneAcquisition() const;
};

// One thermal cycle: its numbers and its acquisitions in arrival order. Not counted once a list holds it.
class TCycle : public BaseRuntime::TVodRoot {
    TN_CLASS(TCycle, BaseRuntime::TVodRoot)
public:
    // AcquisitionCount, CycleNo, ProgramNo, SegmentNo.
    static const Rtl::TPropertyTable& PublishedProperties();
    TCycle();

    std::uint32_t CycleNo = 0;
    std::uint32_t ProgramNo = 0;
    std::uint32_t SegmentNo = 0;
    // The header is in the backup file; how many acquisitions are.
    bool IsBackedUp = false;
    std::int32_t SavedIndex = 0;

    std::int32_t AcquisitionCount() const { return FAcquisitions.Count(); }
    TFloAcquisition* Acquisitions(std::int32_t index) const {
        return static_cast<TFloAcquisition*>(FAcquisitions.Items(index));
    }
    void SetAcquisitions(std::int32_t index, TFloAcquisition* acq) { FAcquisitions.SetItems(index, acq); }
    // The list takes the acquisition over.
    std::int32_t AddAcquisition(TFloAcquisition* acq) { return FAcquisitions.Add(acq); }
    void ClearAcquisitions() { FAcquisitions.Clear(); }
    void DeleteAcquisition(std::int32_t index) { FAcquisitions.Delete(index); }
    void ReserveAcquisitions(std::int32_t n) { FAcquisitions.Reserve(n); }
    TCycle* CloneCycle() const;

    // Appends the header record (marker 0, program, cycle, segment) and marks the cycle backed up.
    void SaveCycleData(Rtl::TStream* stream);
    // Reads program, cycle and segment after the marker.
    void RecoverCycleData(Rtl::TStream* stream);

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    TAcqStoreList FAcquisitions;
};

// Cubes already built for one program (-1: all programs).
struct TCubeCache {
    std::int32_t Program = -1;
    TFloatCube Fluor;
    TFloatCube Temp;
    TAcqTimeCube Time;
};

class TBaseAcquisitionStore : public TEMRoot, public IBaseAcquisitionStore {
    TN_CLASS(TBaseAcquisitionStore, TEMRoot, IBaseAcquisitionStore)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // ChannelCount, SampleCount (read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    ~TBaseAcquisitionStore() override;
    void Constructed() override;

    // IBaseAcquisitionStore
    std::vector<std::int32_t> CalcAcqPrograms() override { return {}; }
    void CreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp,
                                TAcqTimeCube& time) override;
    Rtl::Intf<IAcquisitionTable> CreateAcquisitionTable() override { return nullptr; }
    void CreateAcquisitionTable(IAcquisitionTable*) override {}
    void LoadFromAcqTable(IAcquisitionTable*, std::int32_t) override {}
    void SaveAcquisitionData(const std::string& fileName) override {}
    void RecoverAcquisitionData(const std::string& fileName) override {}
    void StartReading() override;
    void StopReading() override;
    std::int32_t GetChannelCount() override { return FChannelCount; }
    bool GetCubeCacheEnabled() override;
    std::int32_t GetSampleCount() override { return FSampleCount; }
    void SetCubeCacheEnabled(bool value) override;

    virtual void GetFluorCycles(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& cycles,
                                TSampleNoArray& sampleNos);
    virtual void GetFluorTemp(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& temp,
                              TSampleNoArray& sampleNos, std::int32_t fromCycle);
    virtual void Initialize(std::int32_t sampleCount, std::int32_t channelCount);

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    std::string GetSummaryRoot() override { return "Acquisitions"; }
    void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

    // How many cube sets were built (cache misses and uncached requests); for callers that watch the cache.
    std::int32_t CubeBuildCount() const { return FCubeBuilds.load(); }

protected:
    virtual void doCreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor,
                                          TFloatCube& temp, TAcqTimeCube& time);
    void StartWritingPrim();
    void StopWritingPrim();

    std::int32_t FChannelCount = 0;
    std::int32_t FSampleCount = 0;

private:
    std::vector<TCubeCache> FCubeCache;
    // The cache lies outside the store's lock: calculation threads and the main thread ask for cubes at once.
    std::mutex FCubeLock;
    bool FCubeCacheEnabled = false;
    std::atomic<std::int32_t> FCubeBuilds{0};
    BaseRuntime::TRTL_MREWSync* FSync = nullptr;
};

// Holds the store's read side for a scope.
class TAcqReadLock {
public:
    explicit TAcqReadLock(TBaseAcquisitionStore* store) : FStore(store) { FStore->StartReading(); }
    ~TAcqReadLock() { FStore->StopReading(); }
    TAcqReadLock(const TAcqReadLock&) = delete;
    TAcqReadLock& operator=(const TAcqReadLock&) = delete;

private:
    TBaseAcquisitionStore* FStore;
};

class TAcquisitionStore : public TBaseAcquisitionStore, public IAcquisitionStore {
    TN_CLASS(TAcquisitionStore, TBaseAcquisitionStore, IAcquisitionStore)
    TN_FORWARD_IINTERFACE(TBaseAcquisitionStore)
public:
    // CycleCount.
    static const Rtl::TPropertyTable& PublishedProperties();
    TAcquisitionStore() : FCycles("Cycles", &TCycle::StaticClass()) {}
    void Constructed() override;

    // IBaseAcquisitionStore (both copies)
    std::vector<std::int32_t> CalcAcqPrograms() override;
    void CreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp,
                                TAcqTimeCube& time) override {
        TBaseAcquisitionStore::CreateAcquisitionCubes(program, types, fluor, temp, time);
    }
    Rtl::Intf<IAcquisitionTable> CreateAcquisitionTable() override { return TBaseAcquisitionStore::CreateAcquisitionTable(); }
    void CreateAcquisitionTable(IAcquisitionTable* table) override { TBaseAcquisitionStore::CreateAcquisitionTable(table); }
    void LoadFromAcqTable(IAcquisitionTable* table, std::int32_t value) override {
        TBaseAcquisitionStore::LoadFromAcqTable(table, value);
    }
    void SaveAcquisitionData(const std::string& fileName) override;
    void RecoverAcquisitionData(const std::string& fileName) override;
    void StartReading() override { TBaseAcquisitionStore::StartReading(); }
    void StopReading() override { TBaseAcquisitionStore::StopReading(); }
    std::int32_t GetChannelCount() override { return FChannelCount; }
    bool GetCubeCacheEnabled() override { return TBaseAcquisitionStore::GetCubeCacheEnabled(); }
    std::int32_t GetSampleCount() override { return FSampleCount; }
    void SetCubeCacheEnabled(bool value) override { TBaseAcquisitionStore::SetCubeCacheEnabled(value); }

    // IAcquisitionStore
    TFloAcquisition* AcquisitionByLogicalAcqNo(std::uint32_t program, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override {
        return nullptr;
    }
    std::int32_t AddCycle(TCycle* cycle, bool notify) override;
    std::vector<std::int32_t> CalcAcqsPerChannel(std::int32_t program, std::int32_t& maxCount,
                                                 std::int32_t fromCycle) override;
    std::int32_t CalcMaxAcquisitionCount() override;
    void ClearCycles() override { FCycles.Clear(); }
    void EnumAcquisitions(const TAcquisitionCallback& callback) override;
    void GetFluorCycles(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& cycles,
                        TSampleNoArray& sampleNos) override {
        TBaseAcquisitionStore::GetFluorCycles(program, positions, fluor, cycles, sampleNos);
    }
    void GetFluorCycles(std::int32_t program, ISampleList* samples, TFloatCube& fluor, TFloatCube& cycles,
                        TSampleNoArray& sampleNos) override;
    void GetFluorTemp(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& temp,
                      TSampleNoArray& sampleNos, std::int32_t fromCycle) override {
        TBaseAcquisitionStore::GetFluorTemp(program, positions, fluor, temp, sampleNos, fromCycle);
    }
    void GetFluorTemp(std::int32_t program, ISampleList* samples, TFloatCube& fluor, TFloatCube& temp,
                      TSampleNoArray& sampleNos, std::int32_t fromCycle) override;
    void Initialize(std::int32_t sampleCount, std::int32_t channelCount) override;
    void LoadLegacyData(ILegacyData* data) override {}
    void StartWriting() override { StartWritingPrim(); }
    void StopWriting() override { StopWritingPrim(); }
    std::int32_t GetCycleCount() override { return FCycles.Count(); }
    TCycle* GetCycles(std::int32_t index) override { return static_cast<TCycle*>(FCycles.Items(index)); }
    void SetCycles(std::int32_t index, TCycle* cycle) override { FCycles.SetItems(index, cycle); }
    std::uint32_t GetLastAcqTime() override;
    std::int32_t GetLogicalAcquisitionCount() override { return 0; }

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    // Turns one acquisition into callback calls; nothing here.
    virtual void processEnumCallback(const TAcquisitionCallback& callback, TCycle* cycle, std::int32_t index,
                                     TFloAcquisition* acq) {}
    // Appends a new empty acquisition of the store's class to the cycle and returns the cycle's new count. A
    // store that answers without adding one cannot restore acquisition records.
    virtual std::int32_t AddRecoverAcquisition(TCycle* cycle) { return cycle->AcquisitionCount(); }
    // The cycles of a program (-1: all) from a cycle on, in order.
    bool CycleMatches(const TCycle* cycle, std::int32_t program) const {
        return program == -1 || cycle->ProgramNo == static_cast<std::uint32_t>(program);
    }

    TAcqStoreList FCycles;
};

namespace impAcquisitionStore {
// Compresses the source from its position to its end into dest as one zlib stream at zlib's default level.
void CompressStream(Rtl::TStream* source, Rtl::TStream* dest);
// Rewinds the source and inflates it into dest; a damaged stream raises EEMException. With a bound of 0 or more,
// inflating more than that many bytes raises EEMException before they are written (stored blocks are outside
// input, and a small block can inflate to any size).
void DecompressStream(Rtl::TStream* source, Rtl::TStream* dest, std::int64_t maxBytes = -1);
} // namespace impAcquisitionStore

} // namespace BaseModel
