#pragma once
// The plate acquisition store: every fluorescence measurement of a plate run, one acquisition per channel of a
// measurement with one raw point per well, kept in the generic cycle-based store. The views group the channel
// acquisitions of one instant into logical acquisitions; the tables and the older record layouts go both ways.

#include "model/impAcquisitionTable.h"
#include "model/samples/impAcquisitionStore.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace VKTModel::impVKTAcquisitionStore {

using BaseModel::IAcquisitionTable;
using BaseModel::ILegacyData;
using BaseModel::TAcqCubeSet;
using BaseModel::TAcqTimeCube;
using BaseModel::TCycle;
using BaseModel::TFloatCube;
using BaseModel::TFloatMatrix;
using BaseModel::TFloAcquisition;
using BaseModel::TSampleNoArray;

// One measurement of one channel: a raw point for every well, and what turns a point into fluorescence.
class TVKTFloAcquisition : public TFloAcquisition {
    TN_CLASS(TVKTFloAcquisition, TFloAcquisition)
public:
    static constexpr std::int32_t DefaultScalingFactor = 10000;
    // Temperature, Time, ChannelNo, FloPointCount, IntegrationTime, IsValid, ScalingFactor, ReferenceValue.
    static const Rtl::TPropertyTable& PublishedProperties();

    std::uint32_t ChannelNo = 0;
    std::vector<float> FloPoints;
    std::uint16_t IntegrationTime = 0;
    bool IsValid = false;
    std::int32_t ScalingFactor = DefaultScalingFactor;
    double ReferenceValue = 0;

    std::int32_t GetFloPointCount() const { return static_cast<std::int32_t>(FloPoints.size()); }
    // Growing adds zero points; shrinking drops the last ones. A negative count is a range error.
    void SetFloPointCount(std::int32_t value);
    // ScalingFactor x point / ReferenceValue / IntegrationTime; 0 where a divisor or the point is (nearly) 0.
    // A sample outside the points is a range error.
    double GetFluor(std::int32_t sample) const;

    // The factor that turns a point into fluorescence (0 where a divisor or the scaling factor is 0).
    static long double FluorFactor(std::uint32_t integrationTime, double referenceValue, std::int32_t scalingFactor);
    static double CalcFluor(float point, std::uint32_t integrationTime, double referenceValue,
                            std::int32_t scalingFactor);
    static float CalcRawFluor(double fluor, std::uint32_t integrationTime, double referenceValue,
                              std::int32_t scalingFactor);
    static constexpr std::int32_t FloPointSize() { return 4; }

    void Assign(Rtl::TPersistent* source) override;
    void Constructed() override;
    std::uint16_t GetClassVersion() override { return 3; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveAcquisition(Rtl::TStream* stream) override;
    void RecoverAcquisition(Rtl::TStream* stream) override;
    void Clear() override { FloPoints.clear(); }
};

// The plate store's interface: the generic store's, and the per-channel matrices of the acquisitions' settings.
struct IVKTAcquisitionStore : BaseModel::IAcquisitionStore {
    TN_INTERFACE(IVKTAcquisitionStore, "{5B2D8E61-3C4A-4F7B-9D1E-7A6C0B8F2E41}");
    // Row c: the integration time of each acquisition of channel c, in store order.
    virtual TFloatMatrix CreateIntegrationTimeMatrix() = 0;
    // Row c: the reference value of each acquisition of channel c, in store order.
    virtual TFloatMatrix CreateReferenceValueMatrix() = 0;
};

// Walks the acquisitions of one program by logical acquisition (see TVKTAcquisitionStore::CycleAcqVisit).
class TCycleAcqVisitor {
public:
    virtual ~TCycleAcqVisitor() = default;
    virtual void BeforeProcess(std::int32_t sampleCount, std::int32_t logicalCount, std::int32_t channelCount) {}
    virtual void Process(std::int32_t sample, std::int32_t logical, TCycle* cycle, TVKTFloAcquisition* acq) {}
    // Every point of one acquisition: Process for each point in sample order. Visitors that fill cubes check the
    // cell range once and write the whole acquisition.
    virtual void ProcessAcquisition(std::int32_t logical, TCycle* cycle, TVKTFloAcquisition* acq);
};

// The fluorescence, temperature and time cubes, each only when asked for.
class TCubeVisitor : public TCycleAcqVisitor {
public:
    TCubeVisitor(TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp, TAcqTimeCube& time)
        : FTypes(types), FFluor(fluor), FTemp(temp), FTime(time) {}
    void BeforeProcess(std::int32_t sampleCount, std::int32_t logicalCount, std::int32_t channelCount) override;
    void Process(std::int32_t sample, std::int32_t logical, TCycle* cycle, TVKTFloAcquisition* acq) override;
    void ProcessAcquisition(std::int32_t logical, TCycle* cycle, TVKTFloAcquisition* acq) override;

private:
    TAcqCubeSet FTypes;
    TFloatCube& FFluor;
    TFloatCube& FTemp;
    TAcqTimeCube& FTime;
};

// The fluorescence cube by row: rows follow a position list, or are the samples themselves without one.
class TFloVisitor : public TCycleAcqVisitor {
public:
    // positions: the sample number of each row, or nullptr for every sample in order.
    TFloVisitor(const std::vector<std::int32_t>* positions, TFloatCube& fluor);
    void BeforeProcess(std::int32_t sampleCount, std::int32_t logicalCount, std::int32_t channelCount) override;
    void Process(std::int32_t sample, std::int32_t logical, TCycle* cycle, TVKTFloAcquisition* acq) override;
    virtual void ProcessValue(std::int32_t sample, std::int32_t row, std::int32_t logical, TCycle* cycle,
                              TVKTFloAcquisition* acq);
    void ProcessAcquisition(std::int32_t logical, TCycle* cycle, TVKTFloAcquisition* acq) override;

protected:
    std::int32_t RowCount(std::int32_t sampleCount) const;
    // The second cube of a descendant and its value for an acquisition (the same for all its points).
    virtual TFloatCube* SecondCube() { return nullptr; }
    virtual double SecondValue(TCycle* cycle, TVKTFloAcquisition* acq) { return 0; }
    const std::vector<std::int32_t>* FPositions;
    std::vector<std::int32_t> FRowOf;
    TFloatCube& FFluor;
};

// Adds the cycle number of each value.
class TCyclesVisitor : public TFloVisitor {
public:
    TCyclesVisitor(const std::vector<std::int32_t>* positions, TFloatCube& fluor, TFloatCube& cycles)
        : TFloVisitor(positions, fluor), FCycles(cycles) {}
    void BeforeProcess(std::int32_t sampleCount, std::int32_t logicalCount, std::int32_t channelCount) override;
    void ProcessValue(std::int32_t sample, std::int32_t row, std::int32_t logical, TCycle* cycle,
                      TVKTFloAcquisition* acq) override;

protected:
    TFloatCube* SecondCube() override { return &FCycles; }
    double SecondValue(TCycle* cycle, TVKTFloAcquisition*) override { return static_cast<double>(cycle->CycleNo); }

private:
    TFloatCube& FCycles;
};

// Adds the temperature of each value.
class TTempVisitor : public TFloVisitor {
public:
    TTempVisitor(const std::vector<std::int32_t>* positions, TFloatCube& fluor, TFloatCube& temp)
        : TFloVisitor(positions, fluor), FTemp(temp) {}
    void BeforeProcess(std::int32_t sampleCount, std::int32_t logicalCount, std::int32_t channelCount) override;
    void ProcessValue(std::int32_t sample, std::int32_t row, std::int32_t logical, TCycle* cycle,
                      TVKTFloAcquisition* acq) override;

protected:
    TFloatCube* SecondCube() override { return &FTemp; }
    double SecondValue(TCycle*, TVKTFloAcquisition* acq) override { return acq->Temperature; }

private:
    TFloatCube& FTemp;
};

class TVKTAcquisitionStore : public BaseModel::TAcquisitionStore, public IVKTAcquisitionStore {
    TN_CLASS(TVKTAcquisitionStore, BaseModel::TAcquisitionStore, IVKTAcquisitionStore)
    TN_FORWARD_IINTERFACE(BaseModel::TAcquisitionStore)
public:
    // ---- IBaseAcquisitionStore / IAcquisitionStore as the generic store has them, with the plate's views.
    std::vector<std::int32_t> CalcAcqPrograms() override { return TAcquisitionStore::CalcAcqPrograms(); }
    // With the cube cache off (a run adds to the store) the cubes grow: only the acquisitions added since the
    // program's last request are walked (see TGrownCubes); the result equals a whole walk.
    void CreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp,
                                TAcqTimeCube& time) override;
    // A new read/write table of TVKTRWAcquisition rows filled from the store.
    Rtl::Intf<IAcquisitionTable> CreateAcquisitionTable() override;
    // Clears the table (which must offer IRWAcquisitionTable) and fills it from the store.
    void CreateAcquisitionTable(IAcquisitionTable* table) override;
    // Replaces the store's content by the table's.
    void LoadFromAcqTable(IAcquisitionTable* table, std::int32_t channelCount) override;
    void SaveAcquisitionData(const std::string& fileName) override { TAcquisitionStore::SaveAcquisitionData(fileName); }
    void RecoverAcquisitionData(const std::string& fileName) override {
        TAcquisitionStore::RecoverAcquisitionData(fileName);
    }
    void StartReading() override { TAcquisitionStore::StartReading(); }
    void StopReading() override { TAcquisitionStore::StopReading(); }
    std::int32_t GetChannelCount() override { return FChannelCount; }
    bool GetCubeCacheEnabled() override { return TAcquisitionStore::GetCubeCacheEnabled(); }
    std::int32_t GetSampleCount() override { return FSampleCount; }
    void SetCubeCacheEnabled(bool value) override;

    // The acquisition of that channel in that logical acquisition of the program; nil when there is none. The
    // second argument is not used.
    TFloAcquisition* AcquisitionByLogicalAcqNo(std::uint32_t program, std::int32_t unused, std::int32_t logical,
                                               std::int32_t channel) override;
    std::int32_t AddCycle(TCycle* cycle, bool notify) override { return TAcquisitionStore::AddCycle(cycle, notify); }
    // Acquisitions per channel over the program's cycles from fromCycle (-1: the first) on; maxCount their largest.
    std::vector<std::int32_t> CalcAcqsPerChannel(std::int32_t program, std::int32_t& maxCount,
                                                 std::int32_t fromCycle) override;
    std::int32_t CalcMaxAcquisitionCount() override { return TAcquisitionStore::CalcMaxAcquisitionCount(); }
    void ClearCycles() override {
        ++FContentGeneration;
        TAcquisitionStore::ClearCycles();
    }
    void EnumAcquisitions(const BaseModel::TAcquisitionCallback& callback) override {
        TAcquisitionStore::EnumAcquisitions(callback);
    }
    // positions nil: every sample is its own row.
    void GetFluorCycles(std::int32_t program, BaseModel::ISamplePosList* positions, TFloatCube& fluor,
                        TFloatCube& cycles, TSampleNoArray& sampleNos) override;
    void GetFluorCycles(std::int32_t program, BaseModel::ISampleList* samples, TFloatCube& fluor, TFloatCube& cycles,
                        TSampleNoArray& sampleNos) override {
        TAcquisitionStore::GetFluorCycles(program, samples, fluor, cycles, sampleNos);
    }
    // The last argument is not used.
    void GetFluorTemp(std::int32_t program, BaseModel::ISamplePosList* positions, TFloatCube& fluor, TFloatCube& temp,
                      TSampleNoArray& sampleNos, std::int32_t unused) override;
    void GetFluorTemp(std::int32_t program, BaseModel::ISampleList* samples, TFloatCube& fluor, TFloatCube& temp,
                      TSampleNoArray& sampleNos, std::int32_t fromCycle) override {
        TAcquisitionStore::GetFluorTemp(program, samples, fluor, temp, sampleNos, fromCycle);
    }
    void Initialize(std::int32_t sampleCount, std::int32_t channelCount) override {
        TAcquisitionStore::Initialize(sampleCount, channelCount);
    }
    // Replaces the store's content by the data; plate tables keep their points, older floating data is rescaled.
    void LoadLegacyData(ILegacyData* data) override;
    void StartWriting() override { StartWritingPrim(); }
    void StopWriting() override { StopWritingPrim(); }
    std::int32_t GetCycleCount() override { return FCycles.Count(); }
    TCycle* GetCycles(std::int32_t index) override { return TAcquisitionStore::GetCycles(index); }
    void SetCycles(std::int32_t index, TCycle* cycle) override {
        ++FContentGeneration;
        TAcquisitionStore::SetCycles(index, cycle);
    }
    std::uint32_t GetLastAcqTime() override { return TAcquisitionStore::GetLastAcqTime(); }
    // Complete measurements over all cycles; 0 without channels.
    std::int32_t GetLogicalAcquisitionCount() override;

    // IVKTAcquisitionStore
    TFloatMatrix CreateIntegrationTimeMatrix() override { return CreateInfoMatrix(true); }
    TFloatMatrix CreateReferenceValueMatrix() override { return CreateInfoMatrix(false); }

    // Visits the program's acquisitions point by point with their logical index (see the visitors).
    void CycleAcqVisit(std::int32_t program, TCycleAcqVisitor& visitor);

    void Assign(Rtl::TPersistent* source) override {
        ++FContentGeneration;
        TAcquisitionStore::Assign(source);
    }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {
        ++FContentGeneration;
        TAcquisitionStore::LoadFromStream(reader, owner, version);
    }

protected:
    void doCreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp,
                                  TAcqTimeCube& time) override;
    void processEnumCallback(const BaseModel::TAcquisitionCallback& callback, TCycle* cycle, std::int32_t index,
                             TFloAcquisition* acq) override;
    std::int32_t AddRecoverAcquisition(TCycle* cycle) override;

private:
    // The cubes of one program as CycleAcqVisit's walk has made them so far, kept while the store only grows (a
    // run appends acquisitions to its newest cycle and adds cycles after it): where the walk stopped, and every
    // cell it wrote, in chunks of ChunkDepth logical acquisitions laid as the cube's own (sample, acquisition,
    // channel). Growing adds chunks and moves nothing; a request copies each sample's cells a chunk at a time
    // without walking the acquisitions again. A store changed otherwise (cycles cleared, replaced or loaded, an
    // earlier cycle grown, other counts) is walked whole again.
    struct TGrownCubes {
        static constexpr std::size_t ChunkDepth = 16;
        struct TChunk {
            std::vector<double> Fluor;
            std::vector<double> Temp;
            std::vector<std::uint32_t> Time;
        };
        std::int32_t Program = -1;
        std::uint64_t Generation = 0;
        std::int32_t Samples = 0;
        std::int32_t Channels = 0;
        std::vector<std::pair<TCycle*, std::int32_t>> Cycles; // each cycle walked and how many of its acquisitions
        std::int32_t Logical = -1;                            // the walk's current logical acquisition
        std::int32_t LastWithPoints = -1;                     // the last logical acquisition that wrote cells
        bool TooManyPoints = false;                           // an acquisition had more points than samples
        std::vector<bool> Seen;
        std::vector<std::int32_t> Counts; // acquisitions per channel: the cubes' depth is the largest
        std::vector<TChunk> Chunks;
    };
    void Grow(TGrownCubes& grown);
    void Write(TGrownCubes& grown, TVKTFloAcquisition* acq);
    static void CopyOut(const TGrownCubes& grown, TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp,
                        TAcqTimeCube& time);

    TFloatMatrix CreateInfoMatrix(bool integrationTimes);
    // The acquisition as a plate acquisition whose channel lies below the channel count; range error otherwise.
    TVKTFloAcquisition* Checked(TFloAcquisition* acq) const;
    // Rows of a position list: the position of each item (a negative one is a range error).
    static std::vector<std::int32_t> PositionsOf(BaseModel::ISamplePosList* positions);

    std::atomic<std::uint64_t> FContentGeneration{1};
    std::mutex FGrownLock; // taken inside the store's read lock
    std::vector<TGrownCubes> FGrown;
};

// The older record layout's interface with the plate table's own columns.
struct IVKTLegacyData : ILegacyData {
    TN_INTERFACE(IVKTLegacyData, "{5B2D8E61-3C4A-4F7B-9D1E-7A6C0B8F2E42}");
    virtual std::int32_t GetIntegrationTime(std::int32_t record) = 0;
    virtual double GetReferenceValue(std::int32_t record) = 0;
};

// An acquisition table seen as older records: record r is row r.
class TVKTLegacyData : public Rtl::TInterfacedObject, public IVKTLegacyData {
    TN_CLASS(TVKTLegacyData, Rtl::TInterfacedObject, IVKTLegacyData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TVKTLegacyData(IAcquisitionTable* table, std::int32_t totalChannelCount);

    std::int32_t GetChannelCount(std::int32_t r) override { return Row(r)->GetChannelCount(); }
    std::int32_t GetCount() override { return FTable->GetCount(); }
    std::int32_t GetSampleCount() override { return FSampleCount; }
    std::int32_t GetCycleNo(std::int32_t r) override { return Row(r)->CycleNo; }
    std::int32_t GetErrorCode(std::int32_t r) override { return Row(r)->Error; }
    double GetGains(std::int32_t, std::int32_t) override { return 1.0; }
    std::int32_t GetProgramNo(std::int32_t r) override { return Row(r)->ProgramNo; }
    double GetRawFluor(std::int32_t r, std::int32_t c) override { return Row(r)->GetRawFluor(c); }
    std::int32_t GetSampleNo(std::int32_t r) override { return Row(r)->SampleNo; }
    std::int32_t GetSegmentNo(std::int32_t r) override { return Row(r)->SegmentNo; }
    BaseModel::TLegacySource GetSource() override { return BaseModel::lsTable; }
    double GetTemp(std::int32_t r) override { return Row(r)->Temperature; }
    double GetTime(std::int32_t r) override { return Row(r)->Time; }
    std::int32_t GetTotalChannelCount() override { return FTotalChannelCount; }
    // The row must be a plate row (invalid-cast error otherwise).
    std::int32_t GetIntegrationTime(std::int32_t r) override;
    double GetReferenceValue(std::int32_t r) override;

private:
    BaseModel::TAcquisition* Row(std::int32_t r) { return FTable->GetItems(r); }
    Rtl::Intf<IAcquisitionTable> FTable;
    std::int32_t FTotalChannelCount;
    std::int32_t FSampleCount;
};

} // namespace VKTModel::impVKTAcquisitionStore
