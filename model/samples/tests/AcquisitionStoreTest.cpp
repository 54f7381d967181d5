// The acquisition stores: cycles and counts, the cube cache, enumeration, the summary, the backup file and its
// recovery, the floating-point and older-layout stores with their cubes and series, legacy data and the stream
// form of a run's store.

#include "model/impDUDuvModelSvc.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impFloFileAcquisitionStore.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/impZDSample.h"
#include "persistence/uZDXML.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "foundation/testsupport/StreamFakes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace AcquisitionStoreTests {

using namespace BaseModel;
using Rtl::Intf;

// ---- Aids

class TPosItem : public Rtl::TInterfacedObject, public IEMSamplePosition {
    // Stands for one sample position. The stored number counts from zero and the displayed one
    // from one: position 0 is named "S0" but reads "1".
    TN_CLASS(TPosItem, Rtl::TInterfacedObject, IEMSamplePosition)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TPosItem(std::int32_t p) : P(p) {}
    std::string GetName() override { return "S" + std::to_string(P); }
    std::string GetPosAsStr() override { return std::to_string(P + 1); }
    std::int32_t GetPosition() override { return P; }
    std::int32_t P;
};

// A list of sample positions in the order given (duplicates allowed).
class TPosList : public Rtl::TInterfacedObject, public ISamplePosList {
    TN_CLASS(TPosList, Rtl::TInterfacedObject, ISamplePosList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TPosList(std::vector<std::int32_t> p) : Positions(std::move(p)) {}
    Intf<IEMSamplePosition> GetPosItem(std::int32_t i) override {
        // Makes a new item on each call, so two calls for one index give different objects. An
        // index outside the list throws std::out_of_range; a negative one becomes a huge unsigned
        // number and throws as well.
        return Intf<IEMSamplePosition>(Rtl::New<TPosItem>(Positions.at(static_cast<std::size_t>(i))));
    }
    // With duplicates the first match wins: in {3, 0, 3} position 3 is found at index 0. A
    // position that is not listed gives -1.
    std::int32_t IndexOfPosition(std::int32_t position) override {
        for (std::size_t i = 0; i < Positions.size(); ++i)
            if (Positions[i] == position) return static_cast<std::int32_t>(i);
        return -1;
    }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Positions.size()); }
    std::vector<std::int32_t> Positions;
};

Intf<ISamplePosList> Positions(std::vector<std::int32_t> p) {
    return Intf<ISamplePosList>(Rtl::New<TPosList>(std::move(p)));
}

// A floating-point store of an instrument family: it restores backup records and enumerates its readings.
class TFamilyStore : public TFloatAcquisitionStore {
    TN_CLASS(TFamilyStore, TFloatAcquisitionStore)
protected:
    // Recovery calls this for an acquisition record. The reading is added blank, and the recovery
    // tests then find the record's temperature and time in it. The other fields have no place in a
    // backup record.
    std::int32_t AddRecoverAcquisition(TCycle* cycle) override {
        return cycle->AddAcquisition(Rtl::New<TFloatFloAcquisition>()) + 1;
    }
    void processEnumCallback(const TAcquisitionCallback& callback, TCycle* cycle, std::int32_t index,
                             TFloAcquisition* acq) override {
        // The unchecked cast relies on this store holding TFloatFloAcquisition objects alone,
        // which is what Reading and AddRecoverAcquisition put into it. A reading of another class
        // added to a TFamilyStore would be misread here.
        auto* f = static_cast<TFloatFloAcquisition*>(acq);
        callback(cycle->ProgramNo, cycle->SegmentNo, cycle->CycleNo, static_cast<std::int32_t>(f->SampleNo), index,
                 f->Channel, f->Time, f->Temperature, f->Fluor);
    }
};

// Returns a raw pointer that nothing owns yet; the tests hand it to a store with AddCycle or
// SetCycles. Note the order program, segment, cycle number, which differs from the order inside a
// backup header.
TCycle* NewCycle(std::uint32_t program, std::uint32_t segment, std::uint32_t cycleNo) {
    TCycle* c = Rtl::New<TCycle>();
    c->ProgramNo = program;
    c->SegmentNo = segment;
    c->CycleNo = cycleNo;
    return c;
}

// Adds one single-channel reading to the cycle. The cycle may already belong to a store, which is
// how tests bring in late readings behind the store's back. The arguments run sample, channel,
// value, temperature, time.
TFloatFloAcquisition* Reading(TCycle* cycle, std::uint32_t sample, std::uint32_t channel, double fluor,
                              double temp = 0, std::uint32_t time = 0) {
    auto* a = Rtl::New<TFloatFloAcquisition>();
    a->SampleNo = sample;
    a->Channel = channel;
    a->Fluor = fluor;
    a->Temperature = temp;
    a->Time = time;
    cycle->AddAcquisition(a);
    return a;
}

// Adds one reading that carries all channels of a sample, with a raw value and a gain side by side
// for each. The gains list must be at least as long as the raw list, because it is indexed without
// a check.
TFloFileAcquisition* FloReading(TCycle* cycle, std::uint32_t sample, std::vector<double> raw,
                                std::vector<double> gains, double temp = 0, std::uint32_t time = 0) {
    auto* a = Rtl::New<TFloFileAcquisition>();
    a->SetSampleNo(sample);
    // The channel count is set before the loop because the setters below address channels by
    // index.
    a->SetChannelCount(static_cast<std::int32_t>(raw.size()));
    for (std::size_t c = 0; c < raw.size(); ++c) {
        a->SetRawFluoresence(static_cast<std::int32_t>(c), raw[c]);
        a->SetGains(static_cast<std::int32_t>(c), gains[c]);
    }
    a->Temperature = temp;
    a->Time = time;
    cycle->AddAcquisition(a);
    return a;
}

std::string FileBytes(const std::string& name) {
    // Binary mode keeps the bytes exactly as stored, which the comparisons with hand-built records
    // need. A file that cannot be opened reads as an empty string.
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Appends the value's bytes as they lie in memory, so the type T fixes the width in the record:
// std::int32_t takes 4 bytes and double takes 8. That is why the marker calls name their type
// explicitly.
template <class T>
void PutLE(std::string& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// Builds the 16 bytes expected for a cycle: marker 0, then program, cycle and segment as 4-byte
// integers. The cycle number stands before the segment, so HeaderRecord(4, 7, 2) matches
// NewCycle(4, 2, 7).
std::string HeaderRecord(std::int32_t program, std::int32_t cycle, std::int32_t segment) {
    std::string s;
    PutLE<std::int32_t>(s, 0);
    PutLE(s, program);
    PutLE(s, cycle);
    PutLE(s, segment);
    return s;
}

// Builds the 16 bytes expected for a reading: marker 1 in 4 bytes, the temperature in 8 and the
// time in 4. Sample, channel and fluorescence are not part of it. With headers also 16 bytes long,
// offsets in a file are multiples of 16.
std::string AcqRecord(double temp, std::uint32_t time) {
    std::string s;
    PutLE<std::int32_t>(s, 1);
    PutLE(s, temp);
    PutLE(s, time);
    return s;
}

void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The error number of what f raises (0 when it raises nothing of the framework's).
std::int32_t ErrorOf(const std::function<void()>& f, std::string* message = nullptr) {
    // An exception outside the ENelkoException family passes through and fails the test. When
    // nothing is raised, the message keeps its former text, so a test that reuses one string must
    // check the number as well.
    try {
        f();
    } catch (const BaseRuntime::ENelkoException& e) {
        if (message) *message = e.what();
        return e.ErrorNo();
    }
    return 0;
}

// Legacy records given directly.
struct TLegacyRow {
    // One row stands for one sample in one cycle, with a raw value and a gain per channel; the two
    // vectors must have equal length.
    std::int32_t Program, Segment, Cycle, Sample;
    double Time, Temp;
    std::vector<double> Raw, Gains;
};
class TLegacyRows : public Rtl::TInterfacedObject, public ILegacyData {
    TN_CLASS(TLegacyRows, Rtl::TInterfacedObject, ILegacyData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::vector<TLegacyRow> Rows;
    // Set by the test and not derived from Rows, so both must be filled in before the rows are
    // loaded into a store.
    std::int32_t Samples = 0, Channels = 0;
    std::int32_t GetChannelCount(std::int32_t r) override { return static_cast<std::int32_t>(Rows[r].Raw.size()); }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Rows.size()); }
    std::int32_t GetSampleCount() override { return Samples; }
    std::int32_t GetCycleNo(std::int32_t r) override { return Rows[r].Cycle; }
    std::int32_t GetErrorCode(std::int32_t) override { return 0; }
    double GetGains(std::int32_t r, std::int32_t c) override { return Rows[r].Gains[c]; }
    std::int32_t GetProgramNo(std::int32_t r) override { return Rows[r].Program; }
    double GetRawFluor(std::int32_t r, std::int32_t c) override { return Rows[r].Raw[c]; }
    std::int32_t GetSampleNo(std::int32_t r) override { return Rows[r].Sample; }
    std::int32_t GetSegmentNo(std::int32_t r) override { return Rows[r].Segment; }
    TLegacySource GetSource() override { return lsTable; }
    double GetTemp(std::int32_t r) override { return Rows[r].Temp; }
    double GetTime(std::int32_t r) override { return Rows[r].Time; }
    std::int32_t GetTotalChannelCount() override { return Channels; }
};

// The floating-point readers as a walk per listed sample and channel over every cycle, scanning each cycle.
struct TRefSeries {
    // Other holds the cycle numbers or the temperatures that go with Fluor, depending on the flag
    // passed to WalkPerSample. Both cubes are indexed by list entry, acquisition and channel.
    TFloatCube Fluor, Other;
    TSampleNoArray SampleNos;
};
// Computes slowly and plainly what the store's series readers should return, as the yardstick for
// them. The size of the acquisition dimension comes from the store's own CalcAcqsPerChannel; the
// cells are then filled by searching each cycle again for every listed position and channel.
TRefSeries WalkPerSample(TFloatAcquisitionStore* store, std::int32_t program, const std::vector<std::int32_t>& pos,
                         std::int32_t start, bool cycles) {
    TRefSeries r;
    const std::int32_t channels = store->GetChannelCount();
    std::int32_t maxCount = 0;
    store->CalcAcqsPerChannel(program, maxCount, start);
    // Cells start at zero and stay so where a channel has fewer readings than the fullest one, or
    // where a listed position has no readings.
    r.Fluor.assign(pos.size(), TFloatMatrix(maxCount, TFloatArray(channels, 0.0)));
    r.Other = r.Fluor;
    r.SampleNos.assign(pos.size(), 0);
    for (std::size_t i = 0; i < pos.size(); ++i)
        for (std::int32_t j = 0; j < channels; ++j) {
            // Numbers the readings of one position and channel across cycles, so it restarts here
            // and not inside the cycle loop. Two readings in the first cycle take rows 0 and 1,
            // and the next cycle continues at row 2.
            std::int32_t k = -1;
            for (std::int32_t c = start < 0 ? 0 : start; c < store->GetCycleCount(); ++c) {
                TCycle* cycle = store->GetCycles(c);
                // Program -1 selects the cycles of all programs.
                if (program != -1 && cycle->ProgramNo != static_cast<std::uint32_t>(program)) continue;
                // A negative position turns into a very large unsigned sample number, which
                // matches no reading, so its rows stay zero.
                for (std::int32_t idx : store->GetSampleIndices(cycle, static_cast<std::uint32_t>(pos[i]), j)) {
                    ++k;
                    auto* a = static_cast<TFloatFloAcquisition*>(cycle->Acquisitions(idx));
                    // Set only when a reading is met, so a listed position without data keeps
                    // sample number 0 in the result.
                    r.SampleNos[i] = static_cast<std::uint32_t>(pos[i]);
                    r.Fluor[i][k][j] = a->Fluor;
                    r.Other[i][k][j] = cycles ? static_cast<double>(cycle->CycleNo) : a->Temperature;
                }
            }
        }
    return r;
}

class AcquisitionStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The schema is loaded before the experiment model, and AfterLoad runs once both are in.
        // The assertion between them stops the test early if the model does not offer its service.
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    // Lets go of the service while the harness that loaded it still exists.
    void TearDown() override { Service = nullptr; }

    Intf<IAcquisitionStore> Create(const std::string& classId) {
        return Rtl::As<IAcquisitionStore>(Service->CreateObject(classId, nullptr, ""));
    }
    template <class T>
    static T* Impl(const Intf<IAcquisitionStore>& s) {
        // Reaches the object behind the interface for members that the interface lacks, such as
        // CubeBuildCount. A store of another class gives nullptr. The result owns nothing, so the
        // interface reference passed in must outlive it.
        return dynamic_cast<T*>(Rtl::As<BaseRuntime::IVodRoot>(s)->GetObject());
    }
    // Two samples, two channels, three cycles with one reading each (sample-major arrival).
    Intf<IAcquisitionStore> SmallFloatStore() {
        Intf<IAcquisitionStore> s = Create("FloatingPointAcquisitionStore");
        s->Initialize(2, 2);
        for (std::uint32_t c = 0; c < 3; ++c) {
            TCycle* cycle = NewCycle(1, 2, c + 1);
            // The values tell where a reading came from. Sample 1, channel 1 in the third cycle (c
            // = 2) has fluorescence 100 + 10 + 2 = 112, temperature 52 and time 3001. Many
            // expectations below rest on these numbers, so changing a formula means changing them
            // too.
            for (std::uint32_t smp = 0; smp < 2; ++smp)
                for (std::uint32_t ch = 0; ch < 2; ++ch)
                    Reading(cycle, smp, ch, 100.0 * smp + 10.0 * ch + c, 50.0 + c, 1000 * (c + 1) + smp);
            s->AddCycle(cycle, false);
        }
        return s;
    }
    // A store of random readings: programs 0..2, samples 0..4, channels 0..2, in shuffled order.
    Intf<IAcquisitionStore> RandomFloatStore(unsigned seed) {
        Intf<IAcquisitionStore> s = Create("FloatingPointAcquisitionStore");
        s->Initialize(5, 3);
        // Tests that use this store compare it with a reference computed from the same store, so
        // they depend on no particular drawn value. The seed serves to vary the shape of the data
        // and to repeat a failing case.
        std::mt19937 rng(seed);
        for (std::uint32_t c = 0; c < 9; ++c) {
            TCycle* cycle = NewCycle(rng() % 3, 1, c);
            // Between 0 and 19 readings, so a cycle may be empty, and a sample and channel may
            // occur several times in one cycle or not at all.
            const int n = static_cast<int>(rng() % 20);
            for (int a = 0; a < n; ++a)
                Reading(cycle, rng() % 5, rng() % 3, static_cast<double>(rng() % 1000) / 7.0, 40.0 + a, 10 * c + a);
            s->AddCycle(cycle, false);
        }
        return s;
    }

    // Declared before Service, so it is destroyed after it; the reference must not outlive the
    // loaded framework.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

// ---- Counts, programs, last time

TEST_F(AcquisitionStoreTest, AStoreWithoutCyclesAnswersItsEmptyValues) {
    Intf<IAcquisitionStore> s = Create("FloatingPointAcquisitionStore");
    // -1 is the answer for a store without any cycle. It is distinct from 0, which the next test
    // gets from a store whose last cycles are empty.
    EXPECT_EQ(s->CalcMaxAcquisitionCount(), -1);
    EXPECT_EQ(s->GetLastAcqTime(), 0u);
    EXPECT_TRUE(s->CalcAcqPrograms().empty());
    EXPECT_TRUE(s->GetCubeCacheEnabled());
    EXPECT_EQ(s->GetCycleCount(), 0);
}

// Builds cycles with 3, 2 and 1 readings and then two without any, to separate what depends on
// cycles from what depends on readings.
TEST_F(AcquisitionStoreTest, CountsProgramsAndTheLastTime) {
    Intf<IAcquisitionStore> s = Create("FloatingPointAcquisitionStore");
    s->Initialize(4, 2);
    EXPECT_EQ(s->GetSampleCount(), 4);
    EXPECT_EQ(s->GetChannelCount(), 2);
    const std::uint32_t programs[] = {3, 25, 3};
    for (int i = 0; i < 3; ++i) {
        TCycle* c = NewCycle(programs[i], 0, i);
        // The times are 0, 1, 2, then 100, 101, then 200, so the last time of the store is the 200
        // of the third cycle. AddCycle answers the index of the new cycle.
        for (int a = 0; a < 3 - i; ++a) Reading(c, 0, 0, 1.0, 20.0, 100 * i + a);
        EXPECT_EQ(s->AddCycle(c, false), i);
    }
    // Trailing cycles without acquisitions do not count for the last time.
    s->AddCycle(NewCycle(3, 0, 3), false);
    s->AddCycle(NewCycle(60, 0, 4), false);
    // The cycles carry programs 3, 25, 3, 3 and 60; repeats are dropped, and program 60 counts
    // although its cycle has no readings.
    EXPECT_EQ(s->CalcAcqPrograms(), (std::vector<std::int32_t>{3, 25, 60}));
    EXPECT_EQ(s->GetLastAcqTime(), 200u);
    EXPECT_EQ(s->CalcMaxAcquisitionCount(), 0);
    EXPECT_EQ(s->GetCycleCount(), 5);
    // Replacing a cycle frees the one that was there; Initialize empties the list.
    s->SetCycles(4, NewCycle(7, 0, 9));
    EXPECT_EQ(s->GetCycles(4)->ProgramNo, 7u);
    s->Initialize(8, 6);
    EXPECT_EQ(s->GetCycleCount(), 0);
    EXPECT_EQ(s->GetSampleCount(), 8);
}

// The second argument of AddCycle decides whether the modified flag is raised. The flag is cleared
// first, so that nothing done while creating the store can be mistaken for the effect of AddCycle.
TEST_F(AcquisitionStoreTest, AddingACycleWithNotificationMarksTheStoreModified) {
    Intf<IAcquisitionStore> s = Create("FloatingPointAcquisitionStore");
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(s);
    root->ClearModified();
    s->AddCycle(NewCycle(0, 0, 0), false);
    EXPECT_FALSE(root->GetIsModified());
    s->AddCycle(NewCycle(0, 0, 1), true);
    EXPECT_TRUE(root->GetIsModified());
}

TEST_F(AcquisitionStoreTest, AssignCopiesCountsAndCyclesDeeply) {
    Intf<IAcquisitionStore> a = SmallFloatStore();
    Intf<IAcquisitionStore> b = Create("FloatingPointAcquisitionStore");
    Rtl::As<BaseRuntime::IIntfPersistent>(b)->Assign(Impl<TFloatAcquisitionStore>(a));
    ASSERT_EQ(b->GetCycleCount(), 3);
    EXPECT_EQ(b->GetSampleCount(), 2);
    // Different cycle objects show that the copy shares nothing at this level with its source, so
    // a later change of one store's cycle leaves the other's alone.
    EXPECT_NE(b->GetCycles(0), a->GetCycles(0));
    // Reading 3 of a cycle is sample 1, channel 1, and in the third cycle its value is 112. The
    // dynamic_cast also proves that the copy kept the concrete class.
    auto* copy = dynamic_cast<TFloatFloAcquisition*>(b->GetCycles(2)->Acquisitions(3));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Fluor, 112.0);
    EXPECT_EQ(b->GetCycles(2)->CycleNo, 3u);
}

// The second item is of a class the list cannot copy. Error 1030 names that class, and the item
// copied before it stays in the target: Assign does not roll back, so a caller that catches the
// error holds a partial list.
TEST_F(AcquisitionStoreTest, CopyingAListItemOfAnUnknownKindRaises1030) {
    TAcqStoreList source("Acquisitions");
    source.Add(Rtl::New<TFloAcquisition>());
    source.Add(Rtl::New<Rtl::TPersistent>());
    TAcqStoreList target("Acquisitions");
    std::string message;
    EXPECT_EQ(ErrorOf([&] { target.Assign(source); }, &message), 1030);
    EXPECT_NE(message.find("TPersistent"), std::string::npos);
    EXPECT_EQ(target.Count(), 1);
}

// ---- Cube cache

TEST_F(AcquisitionStoreTest, TheCubeCacheBuildsOncePerProgramUntilSwitchedOff) {
    Intf<IAcquisitionStore> s = SmallFloatStore();
    auto* impl = Impl<TFloatAcquisitionStore>(s);
    TFloatCube fluor, temp;
    TAcqTimeCube time;
    // Asks for one type only, yet the build fills the cache for the other types too: the next
    // request, for temperature and time, is answered while the build count stays at 1. Types that
    // were not asked for come back as empty cubes.
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, fluor, temp, time);
    EXPECT_EQ(fluor.size(), 2u);
    EXPECT_TRUE(temp.empty());
    EXPECT_TRUE(time.empty());
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtTemp, aqtTime}, fluor, temp, time);
    EXPECT_TRUE(fluor.empty());
    EXPECT_EQ(temp.size(), 2u);
    EXPECT_EQ(impl->CubeBuildCount(), 1);
    // Added data do not empty the cache.
    Reading(s->GetCycles(0), 0, 0, 999.0);
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, fluor, temp, time);
    EXPECT_EQ(fluor[0].size(), 3u);
    // Cached cubes are kept per program value. Program 1 covers the same cycles as -1 in this
    // store but still costs a second build.
    s->CreateAcquisitionCubes(1, TAcqCubeSet{aqtFluor}, fluor, temp, time);
    EXPECT_EQ(impl->CubeBuildCount(), 2);
    // Switching off empties the cache, so off and on again is the way to make new readings visible
    // while keeping the cache in use.
    s->SetCubeCacheEnabled(false);
    s->SetCubeCacheEnabled(true);
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, fluor, temp, time);
    EXPECT_EQ(impl->CubeBuildCount(), 3);
    EXPECT_EQ(fluor[0].size(), 4u);
    // Without the cache every request builds, and only the types asked for... are handed out by the builder.
    s->SetCubeCacheEnabled(false);
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, fluor, temp, time);
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, fluor, temp, time);
    // Three builds so far and two more, one for each of the last two requests, although they were
    // identical.
    EXPECT_EQ(impl->CubeBuildCount(), 5);
}

// Four threads make 20 requests each and alternate between program 1 and program -1. With the
// cache filled under proper locking that costs two builds, one per program value, however the
// threads interleave.
TEST_F(AcquisitionStoreTest, ThreadsAskingForCubesAtOnceShareOneBuild) {
    Intf<IAcquisitionStore> s = RandomFloatStore(7);
    std::vector<std::thread> threads;
    std::atomic<int> sizes{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                TFloatCube fluor, temp;
                TAcqTimeCube time;
                s->CreateAcquisitionCubes(i % 2 ? -1 : 1, TAcqCubeSet{aqtFluor, aqtTemp}, fluor, temp, time);
                // The threads only count good answers in an atomic. The expectation on the total
                // of 80 is made after the join, on the main thread.
                if (fluor.size() == 5u && temp.size() == 5u) ++sizes;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(sizes.load(), 80);
    EXPECT_EQ(Impl<TFloatAcquisitionStore>(s)->CubeBuildCount(), 2);
}

// ---- Enumeration and summary

TEST_F(AcquisitionStoreTest, EnumerationVisitsEveryReadingInCycleOrder) {
    // A TFamilyStore is needed here, because it overrides processEnumCallback and so turns
    // readings into calls.
    Intf<TFamilyStore> family(Rtl::New<TFamilyStore>());
    Intf<IAcquisitionStore> s = Rtl::As<IAcquisitionStore>(family);
    s->Initialize(2, 2);
    TCycle* c0 = NewCycle(1, 2, 3);
    Reading(c0, 1, 0, 5.5, 60.0, 10);
    Reading(c0, 0, 1, 6.5, 61.0, 11);
    s->AddCycle(c0, false);
    TCycle* c1 = NewCycle(1, 2, 4);
    Reading(c1, 1, 1, 7.5, 62.0, 12);
    s->AddCycle(c1, false);
    std::vector<std::string> seen;
    // Each call is flattened to one line of text, so a single comparison checks the values, their
    // argument order and the order of the calls.
    s->EnumAcquisitions([&](std::uint32_t p, std::uint32_t sg, std::uint32_t c, std::int32_t smp, std::int32_t acq,
                            std::uint32_t ch, std::uint32_t time, double temp, double fluor) {
        seen.push_back(std::to_string(p) + "/" + std::to_string(sg) + "/" + std::to_string(c) + " s" +
                       std::to_string(smp) + " a" + std::to_string(acq) + " c" + std::to_string(ch) + " t" +
                       std::to_string(time) + " " + std::to_string(temp) + " " + std::to_string(fluor));
    });
    // The acquisition index after "a" restarts with each cycle: 0 and 1 in cycle 3, then 0 again
    // in cycle 4. Readings come in the order in which they were added, so sample 1 precedes sample
    // 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"1/2/3 s1 a0 c0 t10 60.000000 5.500000",
                                              "1/2/3 s0 a1 c1 t11 61.000000 6.500000",
                                              "1/2/4 s1 a0 c1 t12 62.000000 7.500000"}));
    s->EnumAcquisitions(nullptr); // nothing to call: returns at once
    // The floating-point store itself turns no acquisition into calls.
    int calls = 0;
    // The plain store walks the same kind of cycles but adds no call of its own, so the count
    // stays 0 without an error.
    SmallFloatStore()->EnumAcquisitions([&](auto...) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// Records groups and numbers as a flat list of entries, so that nesting shows as order. Numbers
// are turned into text with std::to_string, which is why the expectations carry six decimals.
class TSummaryWriter : public StreamFakes::TRecordingWriter {
    TN_CLASS(TSummaryWriter, StreamFakes::TRecordingWriter)
public:
    void OpenGroup(const std::string& name, const std::vector<std::string>& names,
                   const std::vector<std::string>& values) override {
        // Keeps the first attribute only, enough for the "Number=..." of the groups checked here;
        // a group without attributes is recorded with an empty value.
        Entries.push_back({"group", name, names.empty() ? "" : names[0] + "=" + values[0]});
    }
    void WriteExtended(BaseRuntime::Extended value, const std::string& name, bool) override {
        Entries.push_back({"ext", name, std::to_string(static_cast<double>(value))});
    }
};

TEST_F(AcquisitionStoreTest, TheSummaryNumbersSamplesAndAcquisitionsFromOneAndChannelsFromZero) {
    Intf<IAcquisitionStore> s = SmallFloatStore();
    Intf<TSummaryWriter> writer(Rtl::New<TSummaryWriter>());
    Intf<ISummarySource> summary = Rtl::As<ISummarySource>(s);
    EXPECT_EQ(summary->GetSummaryRoot(), "Acquisitions");
    summary->SaveSummary(svHigh, writer.get());
    const StreamFakes::Recording& e = writer->Entries;
    // Stops here if the list is short, because the next lines index it directly.
    ASSERT_GE(e.size(), 6u);
    EXPECT_EQ(e[0], (StreamFakes::Entry{"group", "Sample", "Number=1"}));
    EXPECT_EQ(e[1], (StreamFakes::Entry{"group", "Acq", "Number=1"}));
    EXPECT_EQ(e[2], (StreamFakes::Entry{"group", "Chan", "Number=0"}));
    EXPECT_EQ(e[3], (StreamFakes::Entry{"ext", "Fluor", "0.000000"}));
    EXPECT_EQ(e[4], (StreamFakes::Entry{"ext", "Temp", "50.000000"}));
    EXPECT_EQ(e[5], (StreamFakes::Entry{"ext", "Time", "1000.000000"}));
    // The groups nest as sample, acquisition, channel: 2 samples, 2 x 3 = 6 acquisitions and 6 x 2
    // = 12 channels.
    int samples = 0, acqs = 0, chans = 0;
    for (const auto& x : e) {
        samples += x.Name == "Sample";
        acqs += x.Name == "Acq";
        chans += x.Name == "Chan";
    }
    EXPECT_EQ(samples, 2);
    EXPECT_EQ(acqs, 6);
    EXPECT_EQ(chans, 12);
    const auto last = std::find(e.begin(), e.end(), StreamFakes::Entry{"group", "Sample", "Number=2"});
    EXPECT_NE(last, e.end());
}

// ---- Backup file and recovery

TEST_F(AcquisitionStoreTest, TheBackupAppendsOnlyWhatIsNew) {
    TnTest::TempFolder folder;
    const std::string file = folder.File("AutoBackup1.acq");
    // One store is saved to the same file again and again. Two marks per cycle steer what is
    // appended: IsBackedUp for its header and SavedIndex for the number of its readings already
    // written.
    Intf<IAcquisitionStore> s = Create("FloatingPointAcquisitionStore");
    s->Initialize(2, 1);
    TCycle* c0 = NewCycle(4, 2, 7);
    Reading(c0, 0, 0, 1.0, 60.5, 100);
    s->AddCycle(c0, false);
    s->SaveAcquisitionData(file);
    std::string expected = HeaderRecord(4, 7, 2) + AcqRecord(60.5, 100);
    EXPECT_EQ(FileBytes(file), expected);
    EXPECT_TRUE(c0->IsBackedUp);
    EXPECT_EQ(c0->SavedIndex, 1);
    // Again with nothing new: nothing appended.
    s->SaveAcquisitionData(file);
    EXPECT_EQ(FileBytes(file), expected);
    // A later cycle, then two late acquisitions of the earlier one: they follow the later cycle's records.
    TCycle* c1 = NewCycle(4, 2, 8);
    Reading(c1, 1, 0, 2.0, 61.5, 200);
    s->AddCycle(c1, false);
    s->SaveAcquisitionData(file);
    // Cycle 7 has its header in the file already, so its two late readings are appended as bare
    // records without a second header. SavedIndex goes from 1 to 3.
    Reading(c0, 1, 0, 3.0, 62.5, 300);
    Reading(c0, 0, 0, 4.0, 63.5, 400);
    s->SaveAcquisitionData(file);
    expected += HeaderRecord(4, 8, 2) + AcqRecord(61.5, 200) + AcqRecord(62.5, 300) + AcqRecord(63.5, 400);
    EXPECT_EQ(FileBytes(file), expected);
    EXPECT_EQ(c0->SavedIndex, 3);
}

// A save that cannot open or write the backup file leaves every record to the next save that can.
TEST_F(AcquisitionStoreTest, RecordsOfAFailedBackupReachTheFileAtTheNextSave) {
    struct Case {
        const char* Name;
        std::string Target; // where the failing save writes
    };
    TnTest::TempFolder folder;
    std::vector<Case> cases{{"the backup path is a folder", folder.File("Blocked.acq")}};
    // A folder under the target's name makes opening it as a file fail.
    std::filesystem::create_directory(cases[0].Target);
    // On Linux this device opens normally and then refuses writes for lack of space, so it reaches
    // the failure after opening. The case is added only where the device exists.
    if (std::filesystem::exists("/dev/full"))
        cases.push_back({"the device has no room for the records", "/dev/full"});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = folder.File("AutoBackupFailed" + std::to_string(++n) + ".acq");
        Intf<IAcquisitionStore> s = Create("FloatingPointAcquisitionStore");
        s->Initialize(2, 1);
        TCycle* c0 = NewCycle(4, 2, 7);
        Reading(c0, 0, 0, 1.0, 60.5, 100);
        s->AddCycle(c0, false);
        // The very first save fails: nothing counts as saved.
        EXPECT_ANY_THROW(s->SaveAcquisitionData(c.Target));
        // Neither mark may move before the records have reached the file. If they moved first, the
        // next save would take the header and the reading for written and leave them out.
        EXPECT_FALSE(c0->IsBackedUp);
        EXPECT_EQ(c0->SavedIndex, 0);
        s->SaveAcquisitionData(file);
        std::string expected = HeaderRecord(4, 7, 2) + AcqRecord(60.5, 100);
        EXPECT_EQ(FileBytes(file), expected);
        // A late reading of the saved cycle and a new cycle: the failing save keeps both for the next one.
        Reading(c0, 1, 0, 2.0, 61.5, 200);
        TCycle* c1 = NewCycle(4, 2, 8);
        Reading(c1, 0, 0, 3.0, 62.5, 300);
        s->AddCycle(c1, false);
        EXPECT_ANY_THROW(s->SaveAcquisitionData(c.Target));
        // The marks keep the state of the last successful save: one reading of cycle 7 is stored,
        // and nothing of cycle 8.
        EXPECT_EQ(c0->SavedIndex, 1);
        EXPECT_FALSE(c1->IsBackedUp);
        EXPECT_EQ(c1->SavedIndex, 0);
        s->SaveAcquisitionData(file);
        // Cycles are written in store order, so the late reading of cycle 7 comes before the
        // header of cycle 8. In the preceding test it came after, because cycle 8 had already been
        // saved by then.
        expected += AcqRecord(61.5, 200) + HeaderRecord(4, 8, 2) + AcqRecord(62.5, 300);
        EXPECT_EQ(FileBytes(file), expected);
        EXPECT_TRUE(c1->IsBackedUp);
        EXPECT_EQ(c0->SavedIndex, 2);
        EXPECT_EQ(c1->SavedIndex, 1);
        // Everything is in: saving again appends nothing.
        s->SaveAcquisitionData(file);
        EXPECT_EQ(FileBytes(file), expected);
    }
}

TEST_F(AcquisitionStoreTest, RecoveryRebuildsEveryWholeRecord) {
    TnTest::TempFolder folder;
    const std::string file = folder.File("AutoBackup2.acq");
    // Six records of 16 bytes make 96 bytes: a cycle with two readings, a cycle with one and a
    // cycle with none.
    const std::string bytes = HeaderRecord(1, 5, 2) + AcqRecord(60.0, 10) + AcqRecord(61.0, 11) +
                              HeaderRecord(1, 6, 2) + AcqRecord(62.0, 12) + HeaderRecord(2, 1, 0);
    // Length is how much of the 96 bytes the file keeps. 91 cuts the last header, 41 stops 9 bytes
    // into the second reading's record and 34 stops 2 bytes into its marker. An incomplete record
    // at the end is dropped without an error, and the whole ones before it remain.
    struct Case {
        const char* Name;
        std::size_t Length;
        std::vector<std::int32_t> AcqsPerCycle;
    };
    const Case cases[] = {
        {"whole file, the last cycle has only its header", bytes.size(), {2, 1, 0}},
        {"cut inside the last header", bytes.size() - 5, {2, 1}},
        {"cut inside an acquisition record", 16 + 16 + 9, {1}},
        {"cut inside a marker", 16 + 16 + 2, {1}},
        {"ends right after a header", 16, {0}},
    };
    for (const Case& c : cases) {
        WriteFile(file, bytes.substr(0, c.Length));
        Intf<TFamilyStore> family(Rtl::New<TFamilyStore>());
        Intf<IAcquisitionStore> s = Rtl::As<IAcquisitionStore>(family);
        // A cycle from before the recovery. It must be gone afterwards, because recovery replaces
        // the contents of the store and does not add to them.
        s->AddCycle(NewCycle(9, 9, 9), false);
        s->RecoverAcquisitionData(file);
        ASSERT_EQ(s->GetCycleCount(), static_cast<std::int32_t>(c.AcqsPerCycle.size())) << c.Name;
        for (std::size_t i = 0; i < c.AcqsPerCycle.size(); ++i) {
            EXPECT_EQ(s->GetCycles(i)->AcquisitionCount(), c.AcqsPerCycle[i]) << c.Name;
            // Recovered cycles count as not yet saved, so a following save has their headers and
            // readings still to write.
            EXPECT_FALSE(s->GetCycles(i)->IsBackedUp);
            EXPECT_EQ(s->GetCycles(i)->SavedIndex, 0);
        }
        EXPECT_EQ(s->GetCycles(0)->ProgramNo, 1u) << c.Name;
        EXPECT_EQ(s->GetCycles(0)->CycleNo, 5u) << c.Name;
        EXPECT_EQ(s->GetCycles(0)->SegmentNo, 2u) << c.Name;
        // In the case that ends right after a header the first cycle has no reading to look at.
        if (c.AcqsPerCycle[0] > 0) {
            EXPECT_EQ(s->GetCycles(0)->Acquisitions(0)->Temperature, 60.0);
            EXPECT_EQ(s->GetCycles(0)->Acquisitions(0)->Time, 10u);
        }
    }
}

TEST_F(AcquisitionStoreTest, ASavedBackupRecoversToTheSameCycles) {
    TnTest::TempFolder folder;
    const std::string file = folder.File("AutoBackup3.acq");
    Intf<TFamilyStore> a(Rtl::New<TFamilyStore>());
    Intf<IAcquisitionStore> src = Rtl::As<IAcquisitionStore>(a);
    src->Initialize(3, 1);
    // Saves after each cycle, so the file is the result of four appends and not of one write. The
    // four cycles have programs 0, 0, 1, 1 and segments 0, 1, 0, 1, which would expose swapped
    // header fields.
    for (std::uint32_t c = 0; c < 4; ++c) {
        TCycle* cycle = NewCycle(c / 2, c % 2, c);
        for (std::uint32_t smp = 0; smp < 3; ++smp) Reading(cycle, smp, 0, 0.0, 50.0 + c + smp / 10.0, 100 * c + smp);
        src->AddCycle(cycle, false);
        src->SaveAcquisitionData(file);
    }
    Intf<TFamilyStore> b(Rtl::New<TFamilyStore>());
    Intf<IAcquisitionStore> dst = Rtl::As<IAcquisitionStore>(b);
    dst->RecoverAcquisitionData(file);
    ASSERT_EQ(dst->GetCycleCount(), 4);
    for (std::int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(dst->GetCycles(c)->ProgramNo, src->GetCycles(c)->ProgramNo);
        EXPECT_EQ(dst->GetCycles(c)->SegmentNo, src->GetCycles(c)->SegmentNo);
        EXPECT_EQ(dst->GetCycles(c)->CycleNo, src->GetCycles(c)->CycleNo);
        ASSERT_EQ(dst->GetCycles(c)->AcquisitionCount(), 3);
        for (std::int32_t i = 0; i < 3; ++i) {
            // Temperatures are compared exactly: the record holds the full 8 bytes of the double,
            // so nothing is rounded on the way.
            EXPECT_EQ(dst->GetCycles(c)->Acquisitions(i)->Temperature, src->GetCycles(c)->Acquisitions(i)->Temperature);
            EXPECT_EQ(dst->GetCycles(c)->Acquisitions(i)->Time, src->GetCycles(c)->Acquisitions(i)->Time);
        }
    }
}

TEST_F(AcquisitionStoreTest, RecoveryRefusesEmptyDamagedAndUnrestorableFiles) {
    TnTest::TempFolder folder;
    const std::string file = folder.File("AutoBackup4.acq");
    // Empty: 1385, the store unchanged.
    WriteFile(file, "");
    // The store starts with three cycles, so that the count after the refusal shows whether they
    // were dropped before the file was found to be empty.
    Intf<IAcquisitionStore> s = SmallFloatStore();
    std::string message;
    EXPECT_EQ(ErrorOf([&] { s->RecoverAcquisitionData(file); }, &message), 1385);
    EXPECT_EQ(message, "Tried to recover acquisition data from an empty file.");
    EXPECT_EQ(s->GetCycleCount(), 3);
    // An unknown marker: the file and the offset are named, what was read is kept.
    WriteFile(file, HeaderRecord(1, 1, 0) + AcqRecord(60.0, 1) + HeaderRecord(1, 2, 0) + std::string("\x07\0\0\0", 4) +
                        std::string(12, '\0'));
    Intf<TFamilyStore> family(Rtl::New<TFamilyStore>());
    Intf<IAcquisitionStore> f = Rtl::As<IAcquisitionStore>(family);
    EXPECT_NE(ErrorOf([&] { f->RecoverAcquisitionData(file); }, &message), 0);
    EXPECT_NE(message.find(file), std::string::npos) << message;
    // The marker 7 follows two headers and one reading, 3 x 16 = 48 bytes, so the offset names the
    // start of the bad record.
    EXPECT_NE(message.find("offset 48"), std::string::npos) << message;
    // What was read before the bad marker stays in the store: both cycles, the second one without
    // readings.
    ASSERT_EQ(f->GetCycleCount(), 2);
    EXPECT_EQ(f->GetCycles(0)->AcquisitionCount(), 1);
    EXPECT_EQ(f->GetCycles(1)->CycleNo, 2u);
    // Acquisition records met by a store that cannot restore them.
    WriteFile(file, HeaderRecord(1, 1, 0) + HeaderRecord(1, 2, 0) + AcqRecord(60.0, 1));
    // The plain store accepts headers but cannot restore readings, so it fails at the first
    // reading record, behind two headers of 16 bytes, at offset 32. Both cycles are kept.
    Intf<IAcquisitionStore> plain = Create("FloatingPointAcquisitionStore");
    EXPECT_NE(ErrorOf([&] { plain->RecoverAcquisitionData(file); }, &message), 0);
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_NE(message.find("offset 32"), std::string::npos) << message;
    ASSERT_EQ(plain->GetCycleCount(), 2);
    EXPECT_EQ(plain->GetCycles(1)->AcquisitionCount(), 0);
}

// ---- Floating-point cubes and series

TEST_F(AcquisitionStoreTest, FloatCubesHaveRowsPerSampleNumber) {
    // The cubes are indexed by sample number, acquisition and channel. Cell [1][2][1] is sample 1,
    // third acquisition, channel 1: 112, with temperature 52 and time 3001.
    Intf<IAcquisitionStore> s = SmallFloatStore();
    TFloatCube fluor, temp;
    TAcqTimeCube time;
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor, aqtTemp, aqtTime}, fluor, temp, time);
    ASSERT_EQ(fluor.size(), 2u);
    ASSERT_EQ(fluor[0].size(), 3u);
    ASSERT_EQ(fluor[0][0].size(), 2u);
    EXPECT_EQ(fluor[1][2][1], 112.0);
    EXPECT_EQ(temp[1][2][1], 52.0);
    EXPECT_EQ(time[1][2][1], 3001u);
    // Starts at a value the count cannot have, which shows that the call sets it and does not
    // merely raise it.
    std::int32_t maxCount = -5;
    EXPECT_EQ(s->CalcAcqsPerChannel(-1, maxCount, -1), (std::vector<std::int32_t>{3, 3}));
    EXPECT_EQ(maxCount, 3);
    // A program without cycles: cubes with no acquisitions.
    s->CreateAcquisitionCubes(5, TAcqCubeSet{aqtFluor}, fluor, temp, time);
    // The samples keep their rows even when the program has no cycles; only the acquisition
    // dimension is empty. Code that reads row 0 must still check its length.
    ASSERT_EQ(fluor.size(), 2u);
    EXPECT_TRUE(fluor[0].empty());
}

TEST_F(AcquisitionStoreTest, AShorterChannelLeavesItsExtraCellsZero) {
    Intf<IAcquisitionStore> s = Create("FloatingPointAcquisitionStore");
    s->Initialize(1, 2);
    TCycle* c = NewCycle(0, 0, 1);
    // Channel 0 gets two readings and channel 1 one, all in the same cycle. The cube is sized by
    // the larger count, 2, so channel 1 has a free second cell that stays 0 in the values and in
    // the cycle numbers.
    Reading(c, 0, 0, 1.0);
    Reading(c, 0, 1, 2.0);
    Reading(c, 0, 0, 3.0);
    s->AddCycle(c, false);
    std::int32_t maxCount = 0;
    EXPECT_EQ(s->CalcAcqsPerChannel(-1, maxCount, -1), (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(maxCount, 2);
    TFloatCube fluor, cycles;
    TSampleNoArray nos;
    s->GetFluorCycles(-1, Positions({0}).get(), fluor, cycles, nos);
    EXPECT_EQ(fluor, (TFloatCube{{{1.0, 2.0}, {3.0, 0.0}}}));
    EXPECT_EQ(cycles, (TFloatCube{{{1.0, 1.0}, {1.0, 0.0}}}));
}

TEST_F(AcquisitionStoreTest, FluorAgainstTemperatureFromACycleOn) {
    Intf<IAcquisitionStore> s = SmallFloatStore();
    TFloatCube fluor, temp;
    TSampleNoArray nos;
    // The last argument is an index into the cycles and not a cycle number. Index 3 lies just past
    // the three cycles, and then all outputs are empty, without rows for the listed samples.
    s->GetFluorTemp(-1, Positions({1, 0}).get(), fluor, temp, nos, 3);
    EXPECT_TRUE(fluor.empty());
    EXPECT_TRUE(temp.empty());
    EXPECT_TRUE(nos.empty());
    s->GetFluorTemp(-1, Positions({1, 0}).get(), fluor, temp, nos, 2);
    // Index 2 leaves the third cycle alone. The rows follow the position list, so sample 1 comes
    // first with 102 and 112, and sample 0 second.
    ASSERT_EQ(fluor.size(), 2u);
    ASSERT_EQ(fluor[0].size(), 1u);
    EXPECT_EQ(fluor[0][0], (TFloatArray{102.0, 112.0}));
    EXPECT_EQ(temp[1][0], (TFloatArray{52.0, 52.0}));
    EXPECT_EQ(nos, (TSampleNoArray{1, 0}));
}

// Compares the store's readers with WalkPerSample on six random stores, over several programs and
// starting cycles.
TEST_F(AcquisitionStoreTest, IndexedFloatReadersEqualTheWalkPerSample) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        Intf<IAcquisitionStore> s = RandomFloatStore(seed);
        auto* impl = Impl<TFloatAcquisitionStore>(s);
        // Chosen for the edges: 3 is listed twice, 9 lies beyond the five samples and -2 is
        // negative. Such entries keep a row of zeros and do not shorten the result.
        const std::vector<std::int32_t> pos{3, 0, 3, 9, 1, -2};
        // -1 takes all cycles, while 7 is a program the random stores never contain.
        for (std::int32_t program : {-1, 0, 1, 2, 7}) {
            TFloatCube fluor, other;
            TSampleNoArray nos;
            s->GetFluorCycles(program, Positions(pos).get(), fluor, other, nos);
            TRefSeries ref = WalkPerSample(impl, program, pos, -1, true);
            EXPECT_EQ(fluor, ref.Fluor) << seed << " " << program;
            EXPECT_EQ(other, ref.Other) << seed << " " << program;
            EXPECT_EQ(nos, ref.SampleNos) << seed << " " << program;
            // The stores have nine cycles, so these starts mean no limit, the first cycle, a
            // middle one and the last one.
            for (std::int32_t from : {-1, 0, 4, 8}) {
                s->GetFluorTemp(program, Positions(pos).get(), fluor, other, nos, from);
                ref = WalkPerSample(impl, program, pos, from, false);
                EXPECT_EQ(fluor, ref.Fluor) << seed << " " << program << " " << from;
                EXPECT_EQ(other, ref.Other) << seed << " " << program << " " << from;
                EXPECT_EQ(nos, ref.SampleNos) << seed << " " << program << " " << from;
            }
            TFloatCube cf, ct;
            TAcqTimeCube tt;
            // Switched off so that the cubes are built from the cycles for each request, which is
            // the code under comparison here.
            s->SetCubeCacheEnabled(false);
            s->CreateAcquisitionCubes(program, TAcqCubeSet{aqtFluor, aqtTemp}, cf, ct, tt);
            // The cubes have one row per sample number, so the matching reference lists the
            // samples 0 to 4 in order.
            ref = WalkPerSample(impl, program, {0, 1, 2, 3, 4}, 0, false);
            EXPECT_EQ(cf, ref.Fluor) << seed << " " << program;
            EXPECT_EQ(ct, ref.Other) << seed << " " << program;
        }
    }
}

// The readers also accept a sample list in place of the hand-made position list. It holds one
// sample at position 1, so the result has one row, for sample number 1.
TEST_F(AcquisitionStoreTest, TheSampleListFormsNeedAPositionList) {
    Intf<IAcquisitionStore> s = SmallFloatStore();
    Intf<ISampleList> samples = Rtl::As<ISampleList>(Service->CreateObject("SampleList", nullptr, ""));
    Intf<IEMRoot> sample = Service->CreateObject("EMSample", nullptr, "A");
    Rtl::As<IEMSample>(sample)->SetPosition(1);
    Rtl::As<IEMList>(samples)->Add(sample.get(), false);
    TFloatCube fluor, cycles;
    TSampleNoArray nos;
    s->GetFluorCycles(-1, samples.get(), fluor, cycles, nos);
    ASSERT_EQ(fluor.size(), 1u);
    EXPECT_EQ(nos, (TSampleNoArray{1}));
    s->GetFluorTemp(-1, samples.get(), fluor, cycles, nos, -1);
    // The cube named cycles holds temperatures after GetFluorTemp; 52 is that of the third cycle.
    EXPECT_EQ(cycles[0][2][0], 52.0);
    Rtl::As<IEMList>(samples)->Clear(false, false); // samples hold their list
}

TEST_F(AcquisitionStoreTest, ReadersRefuseReadingsOutsideTheCountsOrOfAnotherClass) {
    Intf<IAcquisitionStore> s = SmallFloatStore();
    // Samples are numbered 0 and 1 in this store, so sample 2 is outside the counts. The reader
    // raises a range error and does not skip the reading.
    Reading(s->GetCycles(0), 2, 0, 1.0);
    std::int32_t maxCount = 0;
    EXPECT_THROW(s->CalcAcqsPerChannel(-1, maxCount, -1), Rtl::ERangeError);
    // The cycle had four readings, so the one added above has index 4. It must go before the next
    // check, or the range error could come up again in place of the cast error.
    s->GetCycles(0)->DeleteAcquisition(4);
    s->GetCycles(0)->AddAcquisition(Rtl::New<TFloAcquisition>());
    EXPECT_THROW(s->CalcAcqsPerChannel(-1, maxCount, -1), Rtl::EInvalidCast);
    // The read lock was given back: a writer gets in.
    s->StartWriting();
    s->StopWriting();
}

// ---- Legacy data and snapshot

TEST_F(AcquisitionStoreTest, LegacyDataLoadIntoCyclesWithGainCorrectedFluor) {
    // The rows describe two cycles: the first two rows share program 1, segment 0 and cycle 1, and
    // the third row belongs to cycle 2.
    Intf<TLegacyRows> rows(Rtl::New<TLegacyRows>());
    rows->Samples = 2;
    rows->Channels = 2;
    rows->Rows = {{1, 0, 1, 0, 10.9, 60.0, {4.0, 3.0}, {2.0, 0.0}},
                  {1, 0, 1, 1, 11.0, 60.5, {8.0, 6.0}, {4.0, 3.0}},
                  {1, 0, 2, 0, 20.0, 61.0, {1.0, 1.0}, {1.0, 1.0}}};
    Intf<IAcquisitionStore> s = Create("FloatingPointAcquisitionStore");
    s->LoadLegacyData(rows.get());
    EXPECT_EQ(s->GetSampleCount(), 2);
    ASSERT_EQ(s->GetCycleCount(), 2);
    // The floating-point store makes one reading per channel, so two rows of two channels give
    // four. Reading 1 is sample 0, channel 1.
    ASSERT_EQ(s->GetCycles(0)->AcquisitionCount(), 4);
    auto* a = dynamic_cast<TFloatFloAcquisition*>(s->GetCycles(0)->Acquisitions(1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Fluor, 3.0); // gain 0 keeps the raw value
    EXPECT_EQ(a->Channel, 1u);
    // The legacy time 10.9 loses its fraction and is not rounded up.
    EXPECT_EQ(a->Time, 10u);
    // Raw 4 divided by gain 2.
    EXPECT_EQ(dynamic_cast<TFloatFloAcquisition*>(s->GetCycles(0)->Acquisitions(0))->Fluor, 2.0);
    // The older-layout store keeps raw values and gains side by side.
    Intf<IAcquisitionStore> flo = Create("FloFileAcquisitionStore");
    flo->LoadLegacyData(rows.get());
    ASSERT_EQ(flo->GetCycleCount(), 2);
    // This store keeps one reading per row, so reading 1 is the second row, sample 1. Division
    // happens only on request: GetFluoresence(0) gives 8 / 4 = 2.
    auto* r = dynamic_cast<TFloFileAcquisition*>(flo->GetCycles(0)->Acquisitions(1));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->RawFluor, (TFluorescenceArray{8.0, 6.0}));
    EXPECT_EQ(r->Gains, (TFluorescenceArray{4.0, 3.0}));
    EXPECT_EQ(r->GetFluoresence(0), 2.0);
}

TEST_F(AcquisitionStoreTest, TheSnapshotGroupsASamplesChannelsIntoOneRecord) {
    Intf<IAcquisitionStore> s = Create("FloatingPointAcquisitionStore");
    s->Initialize(2, 3);
    for (std::uint32_t c = 0; c < 2; ++c) {
        TCycle* cycle = NewCycle(1, 0, c);
        for (std::uint32_t smp = 0; smp < 2; ++smp)
            for (std::uint32_t ch = 0; ch < 3; ++ch) Reading(cycle, smp, ch, 10.0 * smp + ch + c, 55.0, 7 * c);
        s->AddCycle(cycle, false);
    }
    Intf<TFloatFloAsLegacyData> snap(Rtl::New<TFloatFloAsLegacyData>(s.get()));
    // Twelve single-channel readings become 2 cycles x 2 samples = 4 records. Record 1 is sample 1
    // of the first cycle and record 3 is sample 1 of the second.
    ASSERT_EQ(snap->GetCount(), 4);
    EXPECT_EQ(snap->GetSampleNo(1), 1);
    EXPECT_EQ(snap->GetRawFluor(1, 2), 12.0);
    // The store's values are taken as they are, so the gain is 1 and loading the snapshot again
    // does not change them.
    EXPECT_EQ(snap->GetGains(1, 2), 1.0);
    EXPECT_EQ(snap->GetCycleNo(3), 1);
    EXPECT_EQ(snap->GetTime(3), 7.0);
    EXPECT_EQ(snap->GetChannelCount(0), 3);
    EXPECT_EQ(snap->GetSource(), lsFlo);
    // Read back, the snapshot gives the same cubes.
    Intf<IAcquisitionStore> again = Create("FloatingPointAcquisitionStore");
    again->LoadLegacyData(snap.get());
    TFloatCube f1, t1, f2, t2;
    TAcqTimeCube x1, x2;
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor, aqtTemp, aqtTime}, f1, t1, x1);
    again->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor, aqtTemp, aqtTime}, f2, t2, x2);
    EXPECT_EQ(f1, f2);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(x1, x2);
    // Only a floating-point store can be seen so.
    std::string message;
    EXPECT_EQ(ErrorOf([&] { Intf<IAcquisitionStore> flo = Create("FloFileAcquisitionStore");
        Intf<ILegacyData> snapshot(Rtl::New<TFloatFloAsLegacyData>(flo.get())); },
                      &message),
              1100);
}

// Rebuilds the snapshot's records with a linear search for each reading and expects the same
// records in the same order.
TEST_F(AcquisitionStoreTest, TheSnapshotByKeyEqualsTheSearchFromTheFront) {
    for (unsigned seed = 11; seed <= 14; ++seed) {
        Intf<IAcquisitionStore> s = RandomFloatStore(seed);
        Intf<TFloatFloAsLegacyData> snap(Rtl::New<TFloatFloAsLegacyData>(s.get()));
        std::vector<TFloData> ref;
        for (std::int32_t c = 0; c < s->GetCycleCount(); ++c) {
            TCycle* cycle = s->GetCycles(c);
            for (std::int32_t l = 0; l < cycle->AcquisitionCount(); ++l) {
                auto* a = static_cast<TFloatFloAcquisition*>(cycle->Acquisitions(l));
                TFloData* found = nullptr;
                // A record is identified by program, segment, cycle, sample and group. The group
                // is the reading's index in its cycle divided by the three channels: readings 0 to
                // 2 form group 0 and readings 3 to 5 group 1. Without it, repeated readings of a
                // sample in one cycle would fall into one record.
                for (TFloData& r : ref)
                    if (r.ProgramNo == static_cast<std::int32_t>(cycle->ProgramNo) &&
                        r.SegmentNo == static_cast<std::int32_t>(cycle->SegmentNo) &&
                        r.CycleNo == static_cast<std::int32_t>(cycle->CycleNo) &&
                        r.SampleNo == static_cast<std::int32_t>(a->SampleNo) && r.Group == l / 3) {
                        found = &r;
                        break;
                    }
                if (!found) {
                    // Time and temperature come from the reading that opens the record; later
                    // readings of the same key add only their channel's value.
                    ref.push_back({static_cast<std::int32_t>(cycle->ProgramNo), static_cast<std::int32_t>(cycle->SegmentNo),
                                   static_cast<std::int32_t>(cycle->CycleNo), l / 3, static_cast<std::int32_t>(a->SampleNo),
                                   static_cast<std::int32_t>(a->Time), a->Temperature, std::vector<double>(3, 0.0)});
                    // This pointer is valid until the next push_back may move the vector. It is
                    // used below and searched for anew with the next reading.
                    found = &ref.back();
                }
                // If a channel occurs twice under one key, the later reading replaces the earlier
                // value.
                found->Fluor[a->Channel] = a->Fluor;
            }
        }
        ASSERT_EQ(snap->Records().size(), ref.size()) << seed;
        for (std::size_t i = 0; i < ref.size(); ++i) {
            const TFloData& x = snap->Records()[i];
            EXPECT_EQ(std::tie(x.ProgramNo, x.SegmentNo, x.CycleNo, x.Group, x.SampleNo, x.Time, x.Temperature, x.Fluor),
                      std::tie(ref[i].ProgramNo, ref[i].SegmentNo, ref[i].CycleNo, ref[i].Group, ref[i].SampleNo,
                               ref[i].Time, ref[i].Temperature, ref[i].Fluor))
                << seed << " " << i;
        }
    }
}

// Three sample rows followed by two give five. Rows are appended as they are, so their inner sizes
// may differ: the last row here has two channels and the others one.
TEST_F(AcquisitionStoreTest, MergeCubesJoinsRowsInListOrder) {
    EXPECT_TRUE(uCubeUtils::MergeCubes({}).empty());
    const TFloatCube a{{{1.0}}, {{2.0}}, {{3.0}}}, b{{{4.0}}, {{5.0, 6.0}}};
    EXPECT_EQ(uCubeUtils::MergeCubes({a}), a);
    EXPECT_EQ(uCubeUtils::MergeCubes({a, b}), (TFloatCube{{{1.0}}, {{2.0}}, {{3.0}}, {{4.0}}, {{5.0, 6.0}}}));
}

// ---- The older-layout store

class FloFileStoreTest : public AcquisitionStoreTest {
protected:
    // Three samples, two channels; cycle 1 one pass, cycle 2 one pass.
    Intf<IAcquisitionStore> PassStore() {
        // Builds readings whose values can be worked out by hand. Channel 0 has raw 10 x sample +
        // c at gain 1; channel 1 has raw 100 + c at gain 2, except for sample 1, whose gain 0
        // tests the case that cannot be divided.
        Intf<IAcquisitionStore> s = Create("FloFileAcquisitionStore");
        s->Initialize(3, 2);
        for (std::uint32_t c = 0; c < 2; ++c) {
            TCycle* cycle = NewCycle(0, 0, c + 1);
            for (std::uint32_t smp = 0; smp < 3; ++smp)
                FloReading(cycle, smp, {10.0 * smp + c, 100.0 + c}, {1.0, smp == 1 ? 0.0 : 2.0}, 60.0 + c, c);
            s->AddCycle(cycle, false);
        }
        return s;
    }
};

TEST_F(FloFileStoreTest, PassesNumberTheReadingsAcrossCycles) {
    Intf<IAcquisitionStore> s = PassStore();
    std::int32_t maxCount = 0;
    // Each cycle holds every sample once, which is one pass, and each pass adds one acquisition
    // for all channels together. Two cycles therefore give 2 for both channels.
    EXPECT_EQ(s->CalcAcqsPerChannel(-1, maxCount, -1), (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(maxCount, 2);
    TFloatCube fluor, temp;
    TAcqTimeCube time;
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor, aqtTemp, aqtTime}, fluor, temp, time);
    ASSERT_EQ(fluor.size(), 3u);
    // Sample 2: raw 20 and 100 over gains 1 and 2 give 20 and 50 in the first cycle, then 21 and
    // 50.5 in the second.
    EXPECT_EQ(fluor[2], (TFloatMatrix{{20.0, 50.0}, {21.0, 50.5}}));
    EXPECT_EQ(fluor[1], (TFloatMatrix{{10.0, 100.0}, {11.0, 101.0}})); // gain 0: raw value
    EXPECT_EQ(temp[0][1][1], 61.0);
    EXPECT_EQ(time[0][1][0], 1u);
    // Only the types asked for are built.
    s->SetCubeCacheEnabled(false);
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtTime}, fluor, temp, time);
    EXPECT_TRUE(fluor.empty());
    EXPECT_TRUE(temp.empty());
    EXPECT_EQ(time.size(), 3u);
}

TEST_F(FloFileStoreTest, AcquisitionTableHoldsOneGainCorrectedRowPerReading) {
    Intf<IAcquisitionStore> s = PassStore();
    Intf<IAcquisitionTable> table = s->CreateAcquisitionTable();
    ASSERT_TRUE(table);
    // The table is made for rows that can be written to, which OverrideCalculatedFluor further
    // down needs.
    EXPECT_EQ(table->GetItemClass(), &TFloRWAcquisition::StaticClass());
    // Two cycles of three samples make six rows in cycle order, so row 5 is 1 x 3 + 2: second
    // cycle, sample 2.
    ASSERT_EQ(table->GetCount(), 6);
    EXPECT_EQ(table->GetChannelCount(), 2);
    TAcquisition* row = table->GetItems(5); // cycle 2, sample 2
    EXPECT_EQ(row->CycleNo, 2);
    EXPECT_EQ(row->SampleNo, 2);
    EXPECT_EQ(row->Temperature, 61.0);
    EXPECT_EQ(row->Time, 1.0);
    EXPECT_EQ(row->GetRawFluor(0), 21.0);
    EXPECT_EQ(row->GetRawFluor(1), 50.5); // raw 101 over gain 2
    EXPECT_EQ(table->GetItems(4)->GetRawFluor(1), 101.0); // gain 0: the raw value
    row->OverrideCalculatedFluor(0, 7.5);
    // After an override GetRawFluor answers the new value in place of the one computed from raw
    // value and gain.
    EXPECT_EQ(row->GetRawFluor(0), 7.5);
    EXPECT_EQ(table->CalcMaxSampleNo(), 2);

    // A table without the read/write interface is refused before anything changes.
    Intf<IAcquisitionTable> filtered(static_cast<IFilteredAcquisitionTable*>(Rtl::New<TFilteredAcquisitionTable>()));
    // The table passed in is of the filtered kind, and the call refuses it by raising an error,
    // whatever its type.
    EXPECT_ANY_THROW(s->CreateAcquisitionTable(filtered.get()));
    // The base store makes none.
    Intf<IAcquisitionStore> flt = Create("FloatingPointAcquisitionStore");
    EXPECT_FALSE(flt->CreateAcquisitionTable());
}

TEST_F(FloFileStoreTest, ACycleWithTwoPassesGivesTwoReadingsPerSample) {
    Intf<IAcquisitionStore> s = Create("FloFileAcquisitionStore");
    s->Initialize(3, 1);
    // The sample numbers run 0, 1, 2, 0, 1, 2. The fall back to 0 starts the second pass, so a
    // sample's second reading lands in acquisition row 1 of the cube.
    TCycle* cycle = NewCycle(0, 0, 1);
    for (std::uint32_t pass = 0; pass < 2; ++pass)
        for (std::uint32_t smp = 0; smp < 3; ++smp) FloReading(cycle, smp, {10.0 * pass + smp}, {1.0});
    s->AddCycle(cycle, false);
    TFloatCube fluor, temp;
    TAcqTimeCube time;
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, fluor, temp, time);
    EXPECT_EQ(fluor, (TFloatCube{{{0.0}, {10.0}}, {{1.0}, {11.0}}, {{2.0}, {12.0}}}));
    // More passes than counted (three passes in a cycle of four readings): the range error.
    TCycle* odd = NewCycle(0, 0, 2);
    FloReading(odd, 0, {1.0}, {1.0});
    FloReading(odd, 2, {1.0}, {1.0});
    FloReading(odd, 1, {1.0}, {1.0});
    FloReading(odd, 0, {1.0}, {1.0});
    s->AddCycle(odd, false);
    // Needed because the cubes for program -1 were cached before the second cycle was added; a
    // cached answer would never reach the faulty numbering.
    s->SetCubeCacheEnabled(false);
    EXPECT_THROW(s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, fluor, temp, time), Rtl::ERangeError);
}

TEST_F(FloFileStoreTest, SeriesRowsFollowTheListAndAreCutToTheSamplesMet) {
    Intf<IAcquisitionStore> s = Create("FloFileAcquisitionStore");
    s->Initialize(4, 1);
    TCycle* cycle = NewCycle(0, 0, 5);
    FloReading(cycle, 0, {1.0}, {1.0}, 70.0);
    FloReading(cycle, 2, {3.0}, {1.0}, 71.0);
    s->AddCycle(cycle, false);
    TFloatCube fluor, temp;
    TSampleNoArray nos;
    // The start of 99 lies beyond the only cycle, yet this store still returns the data, whereas
    // the floating-point store answers such a start with empty cubes.
    s->GetFluorTemp(-1, Positions({2, 0}).get(), fluor, temp, nos, 99);
    EXPECT_EQ(fluor, (TFloatCube{{{3.0}}, {{1.0}}}));
    EXPECT_EQ(temp, (TFloatCube{{{71.0}}, {{70.0}}}));
    // The sample numbers come out ascending, while the rows above follow the list {2, 0}. In this
    // store an index into one is therefore not an index into the other.
    EXPECT_EQ(nos, (TSampleNoArray{0, 2}));
    // A listed sample without data: the rows are cut to the number of samples met, from the front.
    s->GetFluorCycles(-1, Positions({3, 2, 0}).get(), fluor, temp, nos);
    // The list {3, 2, 0} makes three rows, but only samples 0 and 2 were met, so two rows remain:
    // the zero row of sample 3 and the row of sample 2.
    EXPECT_EQ(fluor, (TFloatCube{{{0.0}}, {{3.0}}}));
    EXPECT_EQ(nos, (TSampleNoArray{0, 2}));
    EXPECT_EQ(temp, (TFloatCube{{{0.0}}, {{5.0}}}));
}

// ---- Stream form

struct TStreamCase {
    // Pairs a registered class name with the file, kept beside this test, that holds its expected
    // XML.
    const char* ClassId;
    const char* Golden;
};

TEST_F(AcquisitionStoreTest, EachStoreClassStreamsAsItsGoldenFileAndReadsBackEqual) {
    const TStreamCase cases[] = {{"FloatingPointAcquisitionStore", "float_store.golden.xml"},
                                 {"FloFileAcquisitionStore", "flo_file_store.golden.xml"}};
    for (const TStreamCase& c : cases) {
        Intf<IAcquisitionStore> s = Create(c.ClassId);
        s->Initialize(2, 2);
        // The values are sums of halves, quarters and eighths, which a double holds exactly, so no
        // rounding noise gets into the XML that is compared as text.
        for (std::uint32_t k = 0; k < 2; ++k) {
            TCycle* cycle = NewCycle(1, k, k + 1);
            for (std::uint32_t smp = 0; smp < 2; ++smp) {
                // The two stores need different reading classes: one reading with both channels
                // here, two single-channel readings in the other branch.
                if (std::string(c.ClassId) == "FloFileAcquisitionStore")
                    FloReading(cycle, smp, {1.5 + smp, 2.25 * k}, {1.0, 0.5}, 60.125 + k, 1000 * k + smp);
                else
                    for (std::uint32_t ch = 0; ch < 2; ++ch) Reading(cycle, smp, ch, 1.5 + smp + ch / 4.0, 60.125 + k, 1000 * k + smp);
            }
            s->AddCycle(cycle, false);
        }
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(s.get(), false, true, false, 0);
        EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, c.Golden))) << c.ClassId;
        Intf<IAcquisitionStore> back = Create(c.ClassId);
        BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
        EXPECT_EQ(back->GetCycleCount(), 2) << c.ClassId;
        EXPECT_EQ(back->GetSampleCount(), 2) << c.ClassId;
        // Writing the loaded store again must give the same text, which covers fields that the
        // counts and cubes do not touch.
        EXPECT_EQ(BaseStore::uZDXML::ObjectToXMLString(back.get(), false, true, false, 0), xml) << c.ClassId;
        TFloatCube f1, t1, f2, t2;
        TAcqTimeCube x1, x2;
        s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor, aqtTemp, aqtTime}, f1, t1, x1);
        back->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor, aqtTemp, aqtTime}, f2, t2, x2);
        EXPECT_EQ(f1, f2) << c.ClassId;
        EXPECT_EQ(t1, t2) << c.ClassId;
        EXPECT_EQ(x1, x2) << c.ClassId;
    }
}

// Spoils one class name in good XML. A strict load must fail as a whole, while a load with error
// logging drops that item and keeps the rest.
TEST_F(AcquisitionStoreTest, AStreamItemOfTheWrongKindIsRefusedOrLoggedAndSkipped) {
    Intf<IAcquisitionStore> s = SmallFloatStore();
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(s.get(), false, true, false, 0);
    struct Case {
        const char* From;
        const char* To;
        std::int32_t Cycles, FirstCycleAcqs;
        const char* Message;
    };
    // The first case spoils the first cycle, which is lost with its readings: two cycles remain,
    // and the new first one has four readings. The second spoils the first reading, so all three
    // cycles remain and the first has three readings left.
    const Case cases[] = {
        {"class=\"TCycle\"", "class=\"TFloFileAcquisition\"", 2, 4, "holds an item of class TFloFileAcquisition where TCycle belongs"},
        {"class=\"TFloatFloAcquisition\"", "class=\"TCycle\"", 3, 3, ""},
    };
    for (const Case& c : cases) {
        std::string bad = xml;
        // Replaces the first occurrence only. If the name were missing from the XML, replace would
        // throw std::out_of_range, so a change of the XML form cannot go unnoticed.
        bad.replace(bad.find(c.From), std::string(c.From).size(), c.To);
        Intf<IAcquisitionStore> strict = Create("FloatingPointAcquisitionStore");
        EXPECT_ANY_THROW(BaseStore::uZDXML::XMLStringToObject(bad, strict.get(), nullptr, true, false, true)) << c.To;
        // The store's lock was given back.
        strict->StartWriting();
        strict->StopWriting();
        // Under the option that logs item errors the item is skipped.
        Intf<IAcquisitionStore> tolerant = Create("FloatingPointAcquisitionStore");
        Intf<BaseRuntime::IQblObjectFiler> filer = BaseStore::uZDXML::CreateXMLFiler(false, true, false, true, 32);
        ASSERT_TRUE(filer->LoadFromString(bad, Rtl::As<BaseRuntime::IQblStreamable>(tolerant).get(), nullptr));
        ASSERT_EQ(tolerant->GetCycleCount(), c.Cycles) << c.To;
        EXPECT_EQ(tolerant->GetCycles(0)->AcquisitionCount(), c.FirstCycleAcqs) << c.To;
        ASSERT_TRUE(filer->GetErrorLog());
        // One spoiled item gives one log entry; the readings of a dropped cycle add none of their
        // own.
        ASSERT_EQ(filer->GetErrorLog()->GetErrorCount(), 1) << c.To;
        EXPECT_NE(filer->GetErrorLog()->GetErrorMessages(0).find(c.Message), std::string::npos)
            << filer->GetErrorLog()->GetErrorMessages(0);
    }
}

TEST_F(AcquisitionStoreTest, TheRunsCompressedFormIsOneZlibStreamAtTheDefaultLevel) {
    Intf<IAcquisitionStore> s = RandomFloatStore(3);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(s.get(), false, true, false, 0);
    Rtl::TStringStream source(xml);
    Rtl::TStringStream packed;
    impAcquisitionStore::CompressStream(&source, &packed);
    // The same bytes as zlib's one-shot compression at its default level.
    std::vector<unsigned char> expected(compressBound(xml.size()));
    // Goes into compress2 as the room available and comes back as the number of bytes written.
    uLongf length = expected.size();
    ASSERT_EQ(compress2(expected.data(), &length, reinterpret_cast<const Bytef*>(xml.data()), xml.size(),
                        Z_DEFAULT_COMPRESSION),
              Z_OK);
    EXPECT_EQ(packed.DataString(), std::string(reinterpret_cast<const char*>(expected.data()), length));
    // Compressing starts at the source's position.
    Rtl::TStringStream tail;
    // Leaves the last 10 bytes ahead of the position, so only these are compressed.
    source.SetPosition(static_cast<std::int64_t>(xml.size()) - 10);
    impAcquisitionStore::CompressStream(&source, &tail);
    // Puts the stream at its end on purpose. Decompressing still yields the whole text, so it
    // reads its source from the beginning and ignores the position, unlike compressing.
    packed.SetPosition(packed.Size());
    Rtl::TStringStream unpacked, tailUnpacked;
    impAcquisitionStore::DecompressStream(&packed, &unpacked);
    EXPECT_EQ(unpacked.DataString(), xml);
    impAcquisitionStore::DecompressStream(&tail, &tailUnpacked);
    EXPECT_EQ(tailUnpacked.DataString(), xml.substr(xml.size() - 10));
    // Read back into a fresh store.
    unpacked.SetPosition(0);
    Intf<IAcquisitionStore> back = Create("FloatingPointAcquisitionStore");
    BaseStore::uZDXML::XMLStreamToObject(&unpacked, back.get(), nullptr, true, false, true);
    EXPECT_EQ(BaseStore::uZDXML::ObjectToXMLString(back.get(), false, true, false, 0), xml);
    // Damaged and cut streams are refused.
    std::string bad = packed.DataString();
    // XOR with a value other than zero is certain to change the byte, so these two neighbouring
    // bytes differ from the original whatever they were.
    bad[bad.size() / 2] ^= 0x5A;
    bad[bad.size() / 2 + 1] ^= 0x33;
    // The second stream is intact but ends after 20 bytes, so it has no proper end; that must be
    // an error and not a short result.
    Rtl::TStringStream damaged(bad), cut(packed.DataString().substr(0, 20)), out1, out2;
    EXPECT_THROW(impAcquisitionStore::DecompressStream(&damaged, &out1), EEMException);
    EXPECT_THROW(impAcquisitionStore::DecompressStream(&cut, &out2), EEMException);
    // A bound on what inflating may write: the exact size passes, one byte less fails before writing past it.
    Rtl::TStringStream bounded, refused;
    impAcquisitionStore::DecompressStream(&packed, &bounded, static_cast<std::int64_t>(xml.size()));
    EXPECT_EQ(bounded.DataString(), xml);
    std::string message;
    try {
        impAcquisitionStore::DecompressStream(&packed, &refused, static_cast<std::int64_t>(xml.size()) - 1);
    } catch (const EEMException& e) {
        // Stays empty if nothing is raised, and then the comparison below fails, so a missing
        // error does not go unnoticed.
        message = e.what();
    }
    EXPECT_EQ(message, "The compressed data inflate to more than " + std::to_string(xml.size() - 1) + " bytes.");
    // Holds after the failure: the output never grew beyond the limit, so the check comes before
    // the write that would pass it.
    EXPECT_LE(refused.Size(), static_cast<std::int64_t>(xml.size()) - 1);
}

// ---- the acquisition provider

// A compensation whose compensated cube a test sets, counting the requests.
class TCubeCC : public TColorCompensation {
    TN_CLASS(TCubeCC, TColorCompensation)
public:
    TFloatCube GetCompensated(std::int32_t program) override {
        // Noting each request lets a test prove that the compensation was not asked, or was asked
        // exactly once.
        Requests.push_back(program);
        return Cube;
    }
    TFloatCube Cube;
    std::vector<std::int32_t> Requests;
};

// Builds a provider over the store. The compensation is passed as a raw pointer, and its callers
// hold a reference of their own beside it; without one, none is set and the provider passes on the
// store's data.
Intf<IAcquisitionProvider> Provider(const Intf<IAcquisitionStore>& store, TCubeCC* cc = nullptr) {
    Intf<IAcquisitionProvider> p(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
    p->SetAcquisitionStore(store.get());
    if (cc) p->SetCC(cc);
    return p;
}

// [sample][acquisition][channel] with values of their own, so that substituted rows show.
TFloatCube Compensated(std::size_t samples, std::size_t acqs, std::size_t channels) {
    // The values are negative or zero: sample 1, acquisition 2, channel 1 gives -(1000 + 20 + 1) =
    // -1021. SmallFloatStore has no negative value, so a row taken from the wrong source is seen
    // at once.
    TFloatCube c(samples, TFloatMatrix(acqs, TFloatArray(channels)));
    for (std::size_t s = 0; s < samples; ++s)
        for (std::size_t a = 0; a < acqs; ++a)
            for (std::size_t k = 0; k < channels; ++k) c[s][a][k] = -(1000.0 * s + 10.0 * a + k);
    return c;
}

TEST_F(AcquisitionStoreTest, AProviderWithoutCompensationReturnsWhatTheStoreReturns) {
    Intf<IAcquisitionStore> s = SmallFloatStore();
    Intf<IAcquisitionProvider> p = Provider(s);
    EXPECT_EQ(p->CalcAcqPrograms(), s->CalcAcqPrograms());
    EXPECT_EQ(p->GetLastAcqTime(), s->GetLastAcqTime());
    // The provider refers to the very store it was given and not to a copy.
    EXPECT_EQ(Rtl::As<IAcquisitionProviderTestAccess>(p)->GetStore().get(), s.get());
    TFloatCube f1, t1, f2, t2;
    TAcqTimeCube m1, m2;
    p->CreateAcquisitionCubes(1, {aqtFluor, aqtTemp, aqtTime}, f1, t1, m1);
    s->CreateAcquisitionCubes(1, {aqtFluor, aqtTemp, aqtTime}, f2, t2, m2);
    EXPECT_EQ(f1, f2);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(m1, m2);
    TSampleNoArray n1, n2;
    p->GetFluorCycles(1, Positions({1, 0}).get(), f1, t1, n1);
    s->GetFluorCycles(1, Positions({1, 0}).get(), f2, t2, n2);
    EXPECT_EQ(f1, f2);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(n1, n2);
    // The provider's form has no starting cycle; it corresponds to -1 on the store, which means
    // from the first cycle on.
    p->GetFluorTemp(1, Positions({1}).get(), f1, t1, n1);
    s->GetFluorTemp(1, Positions({1}).get(), f2, t2, n2, -1);
    EXPECT_EQ(f1, f2);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(n1, n2);
    p->StartReading(); // the store's read lock, nested
    p->StopReading();
}

TEST_F(AcquisitionStoreTest, AProviderHandsOutCompensatedRowsAndTheStoresOtherData) {
    Intf<IAcquisitionStore> s = SmallFloatStore();
    auto* cc = Rtl::New<TCubeCC>();
    // Holds the compensation for the whole test, since cc itself is a plain pointer that is still
    // used after the provider has it.
    Intf<IColorCompensation> keep(static_cast<IColorCompensation*>(cc));
    cc->Cube = Compensated(2, 3, 2);
    Intf<IAcquisitionProvider> p = Provider(s, cc);
    EXPECT_EQ(p->GetCC().get(), keep.get());

    // Temperatures only: the compensation is not asked.
    TFloatCube fluor, temp, storeFluor, storeTemp;
    TAcqTimeCube time, storeTime;
    p->CreateAcquisitionCubes(1, {aqtTemp}, fluor, temp, time);
    EXPECT_TRUE(cc->Requests.empty());
    EXPECT_TRUE(fluor.empty());
    s->CreateAcquisitionCubes(1, {aqtTemp}, storeFluor, storeTemp, storeTime);
    EXPECT_EQ(temp, storeTemp);
    p->CreateAcquisitionCubes(1, {aqtFluor, aqtTemp}, fluor, temp, time);
    // One request, for the program asked for, although fluorescence and temperature were wanted
    // together; the temperatures come from the store.
    EXPECT_EQ(cc->Requests, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(fluor, cc->Cube);
    EXPECT_EQ(temp, storeTemp);

    // Rows by the store's sample numbers; cycles, temperatures and numbers as the store made them.
    TSampleNoArray nos, storeNos;
    p->GetFluorTemp(1, Positions({1, 0}).get(), fluor, temp, nos);
    s->GetFluorTemp(1, Positions({1, 0}).get(), storeFluor, storeTemp, storeNos, -1);
    EXPECT_EQ(nos, storeNos);
    EXPECT_EQ(temp, storeTemp);
    ASSERT_EQ(fluor.size(), nos.size());
    // Compensated rows are picked by sample number and not by place in the list. For {1, 0} the
    // first result row is row 1 of the cube.
    for (std::size_t k = 0; k < nos.size(); ++k) EXPECT_EQ(fluor[k], cc->Cube[nos[k]]);
    p->GetFluorCycles(1, Positions({0}).get(), fluor, temp, nos);
    ASSERT_EQ(fluor.size(), 1u);
    EXPECT_EQ(fluor[0], cc->Cube[0]);
}

TEST_F(AcquisitionStoreTest, AProviderReportsMissingStoresAndMissingCompensatedData) {
    Intf<IAcquisitionProvider> none(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
    // Filled beforehand, as is nos, so that the later check for emptiness proves the calls cleared
    // them.
    TFloatCube fluor{{{1.0}}}, temp;
    TAcqTimeCube time;
    TSampleNoArray nos{7};
    const std::vector<std::pair<std::string, std::function<void()>>> missing = {
        {"CalcAcqPrograms", [&] { none->CalcAcqPrograms(); }},
        {"CreateAcqusitionCubes", [&] { none->CreateAcquisitionCubes(1, {aqtFluor}, fluor, temp, time); }},
        {"GetFluorCycles", [&] { none->GetFluorCycles(1, Positions({0}).get(), fluor, temp, nos); }},
        {"GetFluorTemp", [&] { none->GetFluorTemp(1, Positions({0}).get(), fluor, temp, nos); }},
        {"GetLastAcqTime", [&] { none->GetLastAcqTime(); }},
    };
    // Each name is compared as part of the message text, so the table must spell it exactly as the
    // message does.
    for (const auto& [name, call] : missing) {
        std::string message;
        EXPECT_EQ(ErrorOf(call, &message), 1087) << name;
        EXPECT_EQ(message, "Called TAcquisitionProvider." + name + " with no acquistion store");
    }
    EXPECT_TRUE(fluor.empty()); // cleared before the check
    EXPECT_TRUE(nos.empty());
    // Bracketing works without a store too, so callers need not ask first whether one is set.
    none->StartReading(); // nothing to bracket
    none->StopReading();
    EXPECT_FALSE(Rtl::As<IAcquisitionProviderTestAccess>(none)->GetStore());

    Intf<IAcquisitionStore> s = SmallFloatStore();
    auto* cc = Rtl::New<TCubeCC>();
    Intf<IColorCompensation> keep(static_cast<IColorCompensation*>(cc));
    // The compensation's cube is still empty here, while the store has three acquisitions for
    // sample 0.
    Intf<IAcquisitionProvider> p = Provider(s, cc);
    std::string message;
    // No compensated data while the store has rows: 1088; an empty position list with it: nothing.
    EXPECT_EQ(ErrorOf([&] { p->GetFluorTemp(1, Positions({0}).get(), fluor, temp, nos); }, &message), 1088);
    EXPECT_EQ(message, "Color compensation object has no fluoresence information when the acquisition store does.");
    p->GetFluorTemp(1, Positions({}).get(), fluor, temp, nos);
    EXPECT_TRUE(fluor.empty());
    EXPECT_TRUE(temp.empty());
    EXPECT_TRUE(nos.empty());
    // A compensation of one sample asked for the second: 1089 with the position.
    cc->Cube = Compensated(1, 3, 2);
    // The cube has row 0 only, so position 1 has nothing to be replaced with. The error is raised
    // for the position, and the store's uncompensated row is not used in its place.
    EXPECT_EQ(ErrorOf([&] { p->GetFluorCycles(1, Positions({1}).get(), fluor, temp, nos); }, &message), 1089);
    EXPECT_EQ(message, "Compensated data missing for position 1");
    // Fewer acquisitions than the first row says are there: 1089 as well.
    cc->Cube = Compensated(2, 3, 2);
    // Sample 1 keeps two acquisitions while the first row has three. The first row sets the
    // expected shape, so a shorter row counts as missing data.
    cc->Cube[1].pop_back();
    EXPECT_EQ(ErrorOf([&] { p->GetFluorCycles(1, Positions({1}).get(), fluor, temp, nos); }), 1089);
    // The selection itself: every row takes the shape of the first compensated row.
    const TFloatCube picked = TAcquisitionProvider::GetSampleNosFluor(Compensated(3, 2, 1), {2, 2, 0});
    // A sample number listed twice gives two rows: {2, 2, 0} makes three rows, taken from rows 2,
    // 2 and 0 of the cube.
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0], Compensated(3, 2, 1)[2]);
    EXPECT_EQ(picked[2], Compensated(3, 2, 1)[0]);
}

} // namespace AcquisitionStoreTests
