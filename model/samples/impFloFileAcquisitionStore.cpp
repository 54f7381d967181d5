/*
 * Stores fluorescence readings in which one acquisition carries all channels of one sample, and
 * turns them into cubes and tables. LoadLegacyData groups incoming records into cycles. The cube
 * methods ask CalcAcqsPerChannel for a bound on the number of passes, size their output with it,
 * and then let WalkPasses hand them the acquisitions with a pass number. Both steps have to see
 * the same cycles, so the callers hold the read lock across them. Acquisitions go through Checked
 * before their numbers serve as indexes, and the gain is divided out on reading, not on loading.
 */
#include "model/samples/impFloFileAcquisitionStore.h"

#include "model/samples/impZDSample.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>
#include <set>

namespace BaseModel {

using BaseRuntime::IQblStreamReader;
using BaseRuntime::IQblStreamWriter;

namespace {
[[noreturn]] void RangeError() { throw Rtl::ERangeError("Range check error"); }
} // namespace

// ---- TFloFileAcquisition

void TFloFileAcquisition::SetChannelCount(std::int32_t n) {
    // Tested before the casts below, which would turn a negative count into a huge size. A smaller
    // count drops the channels at the end.
    if (n < 0) RangeError();
    ChCount = n;
    RawFluor.resize(static_cast<std::size_t>(n), 0.0);
    Gains.resize(static_cast<std::size_t>(n), 0.0);
}

double TFloFileAcquisition::GetFluoresence(std::int32_t channel) const {
    const double raw = RawFluor.at(static_cast<std::size_t>(channel));
    const double gain = Gains.at(static_cast<std::size_t>(channel));
    // A raw value of 120 with gain 4 gives 30; with gain 0, which SetChannelCount leaves in new
    // entries, it gives 120.
    return gain != 0.0 ? raw / gain : raw;
}

void TFloFileAcquisition::Assign(Rtl::TPersistent* source) {
    TFloAcquisition::Assign(source);
    if (auto* src = dynamic_cast<TFloFileAcquisition*>(source)) {
        ChCount = src->ChCount;
        RawFluor = src->RawFluor;
        Gains = src->Gains;
        SampleNo = src->SampleNo;
    }
}

void TFloFileAcquisition::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TFloAcquisition::SaveToStream(writer, owner);
    writer->WriteCardinal(SampleNo, "SampleNo");
    writer->WriteInteger(ChCount, "ChCount");
    writer->WriteDoubleArray(RawFluor, "RawFluor");
    writer->WriteDoubleArray(Gains, "Gains");
}

void TFloFileAcquisition::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TFloAcquisition::LoadFromStream(reader, owner, version);
    SampleNo = reader->ReadCardinal("SampleNo", SampleNo);
    // ChCount and the arrays are separate entries and are not compared here; Checked does that
    // when a store reads the acquisition. An array whose name is absent keeps its present
    // contents.
    ChCount = reader->ReadInteger("ChCount", ChCount);
    if (reader->HasName("RawFluor")) RawFluor = reader->ReadDoubleArray("RawFluor", 0.0);
    if (reader->HasName("Gains")) Gains = reader->ReadDoubleArray("Gains", 0.0);
}

// ---- TFloFileAcquisitionStore

TFloFileAcquisition* TFloFileAcquisitionStore::Checked(TFloAcquisition* acq) const {
    auto* f = dynamic_cast<TFloFileAcquisition*>(acq);
    if (!f) throw Rtl::EInvalidCast("Invalid class typecast");
    // The callers index cubes with SampleNo and the channel without further tests, so the limits
    // are enforced here. SampleNo may be at most FSampleCount - 1, and ChCount may exceed neither
    // the store's channels nor the length of either array.
    if (f->SampleNo >= static_cast<std::uint32_t>(FSampleCount) || f->ChCount > FChannelCount ||
        f->ChCount > static_cast<std::int32_t>(f->RawFluor.size()) ||
        f->ChCount > static_cast<std::int32_t>(f->Gains.size()))
        RangeError();
    return f;
}

std::vector<std::int32_t> TFloFileAcquisitionStore::CalcAcqsPerChannel(std::int32_t program, std::int32_t& maxCount,
                                                                        std::int32_t fromCycle) {
    // This return leaves maxCount unwritten, so callers set it to 0 first. A fromCycle of -1 skips
    // the comparison with the cycle count, while 0 on a store without cycles returns here. The
    // sample count test also keeps the division below from dividing by zero.
    if (FChannelCount == 0 || FSampleCount == 0 || (fromCycle != -1 && fromCycle >= GetCycleCount())) return {};
    const std::int32_t start = fromCycle < 0 ? 0 : fromCycle;
    TAcqReadLock lock(this);
    std::int32_t sum = 0;
    for (std::int32_t i = start; i < GetCycleCount(); ++i) {
        TCycle* cycle = GetCycles(i);
        // Rounds up per cycle: with 96 samples, cycles of 96 and 100 acquisitions give 1 + 2 = 3.
        // The sum rests on the number of acquisitions alone; the sample numbers are first looked
        // at in WalkPasses.
        if (CycleMatches(cycle, program)) sum += (cycle->AcquisitionCount() + FSampleCount - 1) / FSampleCount;
    }
    maxCount = sum;
    // One acquisition holds all channels side by side, so the channels share a single count.
    return std::vector<std::int32_t>(static_cast<std::size_t>(FChannelCount), sum);
}

// The pass counter runs on across cycles: a sample number lower than the one before starts a new pass.
template <class Put>
void TFloFileAcquisitionStore::WalkPasses(std::int32_t program, std::int32_t maxCount, Put&& put) {
    std::int32_t k = -1;
    // Higher than any number Checked lets through, so the first acquisition opens pass 0. The
    // 64-bit type keeps the addition from overflowing.
    std::int64_t previous = static_cast<std::int64_t>(FSampleCount) + 1;
    for (std::int32_t i = 0; i < GetCycleCount(); ++i) {
        TCycle* cycle = GetCycles(i);
        if (!CycleMatches(cycle, program)) continue;
        for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
            TFloFileAcquisition* f = Checked(cycle->Acquisitions(a));
            // With three samples, the numbers 0, 1, 2, 0, 1 get passes 0, 0, 0, 1, 1. An equal
            // number stays in its pass. A new cycle does not start a pass by itself: if one cycle
            // ends with sample 3 and the next begins with 4, the pass goes on.
            if (static_cast<std::int64_t>(f->SampleNo) < previous) ++k;
            previous = f->SampleNo;
            // The callbacks use k as the second index of cubes that are maxCount deep, so a larger
            // k must stop here. Sample numbers running 2, 1, 0 in a single cycle of a three-sample
            // store need three passes where one was counted, and raise the error.
            if (k >= maxCount) RangeError();
            put(cycle, f, k);
        }
    }
}

void TFloFileAcquisitionStore::SetCubeNAN(TFloatCube& cube) {
    for (auto& m : cube)
        for (auto& a : m) std::fill(a.begin(), a.end(), 0.0);
}

void TFloFileAcquisitionStore::SetCubeLow(TAcqTimeCube& cube) {
    for (auto& m : cube)
        for (auto& a : m) std::fill(a.begin(), a.end(), 0u);
}

void TFloFileAcquisitionStore::doCreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor,
                                                        TFloatCube& temp, TAcqTimeCube& time) {
    fluor.clear();
    temp.clear();
    time.clear();
    if (FChannelCount == 0 || FSampleCount == 0) return;
    TAcqReadLock lock(this);
    std::int32_t maxCount = 0;
    // Takes the read lock again inside the one held here, so the lock has to allow nesting within
    // a thread.
    CalcAcqsPerChannel(program, maxCount, 0);
    const bool wantFluor = types.Contains(aqtFluor), wantTemp = types.Contains(aqtTemp),
               wantTime = types.Contains(aqtTime);
    if (wantFluor) {
        fluor = BaseStore::ZeroCube<double>(FSampleCount, maxCount, FChannelCount);
        SetCubeNAN(fluor);
    }
    if (wantTemp) {
        temp = BaseStore::ZeroCube<double>(FSampleCount, maxCount, FChannelCount);
        SetCubeNAN(temp);
    }
    if (wantTime) {
        time.assign(static_cast<std::size_t>(FSampleCount),
                    TAcqTimeMatrix(static_cast<std::size_t>(maxCount),
                                   TAcqTimeArray(static_cast<std::size_t>(FChannelCount), 0)));
        SetCubeLow(time);
    }
    WalkPasses(program, maxCount, [&](TCycle*, TFloFileAcquisition* f, std::int32_t k) {
        for (std::int32_t c = 0; c < f->ChCount; ++c) {
            // A cube that was not asked for is still empty, so each write needs its own test.
            // Channels from ChCount up keep their 0.
            if (wantFluor) fluor[f->SampleNo][k][c] = f->GetFluoresence(c);
            if (wantTemp) temp[f->SampleNo][k][c] = f->Temperature;
            if (wantTime) time[f->SampleNo][k][c] = f->Time;
        }
    });
}

namespace {
// The list index of every sample number's position (-1 when the list does not hold it).
std::vector<std::int32_t> ListIndexBySample(ISamplePosList* positions, std::int32_t sampleCount) {
    std::vector<std::int32_t> index(static_cast<std::size_t>(sampleCount));
    for (std::int32_t s = 0; s < sampleCount; ++s) index[s] = positions->IndexOfPosition(s);
    return index;
}
} // namespace

void TFloFileAcquisitionStore::GetFluorCycles(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor,
                                              TFloatCube& cycles, TSampleNoArray& sampleNos) {
    fluor.clear();
    cycles.clear();
    sampleNos.clear();
    if (FChannelCount == 0 || FSampleCount == 0) return;
    TAcqReadLock lock(this);
    std::int32_t maxCount = 0;
    CalcAcqsPerChannel(program, maxCount, 0);
    const std::int32_t n = positions->GetCount();
    fluor = BaseStore::ZeroCube<double>(n, maxCount, FChannelCount);
    cycles = BaseStore::ZeroCube<double>(n, maxCount, FChannelCount);
    sampleNos.assign(static_cast<std::size_t>(n), 0);
    const std::vector<std::int32_t> rowOf = ListIndexBySample(positions, FSampleCount);
    std::set<std::uint32_t> met;
    WalkPasses(program, maxCount, [&](TCycle* cycle, TFloFileAcquisition* f, std::int32_t k) {
        const std::int32_t i = rowOf[f->SampleNo];
        // A sample the list leaves out has already been through the pass numbering, so leaving it
        // out does not shift the pass of the others.
        if (i < 0) return;
        met.insert(f->SampleNo);
        for (std::int32_t c = 0; c < f->ChCount; ++c) {
            sampleNos[i] = f->SampleNo;
            fluor[i][k][c] = f->GetFluoresence(c);
            cycles[i][k][c] = static_cast<double>(cycle->CycleNo);
        }
    });
    const std::size_t rows = std::min(met.size(), fluor.size());
    sampleNos.resize(rows);
    fluor.resize(rows);
    cycles.resize(rows);
}

void TFloFileAcquisitionStore::GetFluorTemp(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor,
                                            TFloatCube& temp, TSampleNoArray& sampleNos, std::int32_t) {
    fluor.clear();
    temp.clear();
    sampleNos.clear();
    if (FChannelCount == 0 || FSampleCount == 0) return;
    TAcqReadLock lock(this);
    std::int32_t maxCount = 0;
    CalcAcqsPerChannel(program, maxCount, 0);
    const std::int32_t n = positions->GetCount();
    fluor = BaseStore::ZeroCube<double>(n, maxCount, FChannelCount);
    temp = BaseStore::ZeroCube<double>(n, maxCount, FChannelCount);
    const std::vector<std::int32_t> rowOf = ListIndexBySample(positions, FSampleCount);
    std::set<std::uint32_t> met;
    WalkPasses(program, maxCount, [&](TCycle*, TFloFileAcquisition* f, std::int32_t k) {
        const std::int32_t i = rowOf[f->SampleNo];
        if (i < 0) return;
        met.insert(f->SampleNo);
        for (std::int32_t c = 0; c < f->ChCount; ++c) {
            fluor[i][k][c] = f->GetFluoresence(c);
            // The acquisition has one temperature, repeated for each of its channels so that temp
            // can be indexed like fluor.
            temp[i][k][c] = f->Temperature;
        }
    });
    const std::size_t rows = std::min(met.size(), fluor.size());
    fluor.resize(rows);
    temp.resize(rows);
    sampleNos.assign(met.begin(), met.end());
}

void TFloFileAcquisitionStore::LoadLegacyData(ILegacyData* data) {
    Initialize(data->GetSampleCount(), data->GetTotalChannelCount());
    TCycle* current = nullptr;
    const std::int32_t count = data->GetCount();
    for (std::int32_t r = 0; r < count; ++r) {
        const auto program = static_cast<std::uint32_t>(data->GetProgramNo(r));
        const auto segment = static_cast<std::uint32_t>(data->GetSegmentNo(r));
        const auto cycleNo = static_cast<std::uint32_t>(data->GetCycleNo(r));
        // Compared with the latest cycle only, so records must be adjacent to share a cycle, and
        // numbers that come back later open a new one. Records numbered (1,1,1), (1,1,1), (1,1,2)
        // make two cycles.
        if (!current || current->ProgramNo != program || current->SegmentNo != segment ||
            current->CycleNo != cycleNo) {
            current = Rtl::New<TCycle>();
            current->ProgramNo = program;
            current->SegmentNo = segment;
            current->CycleNo = cycleNo;
            AddCycle(current, true);
        }
        auto* acq = Rtl::New<TFloFileAcquisition>();
        current->AddAcquisition(acq);
        const std::int32_t sample = data->GetSampleNo(r);
        if (sample < 0) RangeError();
        acq->SetSampleNo(static_cast<std::uint32_t>(sample));
        // Has to come before the loop below, whose setters use at() on the arrays sized here.
        acq->SetChannelCount(data->GetChannelCount(r));
        // Drops the fraction, so 12.9 is stored as 12 and -0.5 as 0. The negated range test also
        // catches NaN, for which both comparisons are false; converting a double outside the range
        // to an unsigned integer would be undefined.
        const double t = std::trunc(data->GetTime(r));
        if (!(t >= 0.0 && t <= 4294967295.0)) RangeError();
        acq->Time = static_cast<std::uint32_t>(t);
        acq->Temperature = data->GetTemp(r);
        for (std::int32_t j = 0; j < acq->ChCount; ++j) {
            acq->SetGains(j, data->GetGains(r, j));
            acq->SetRawFluoresence(j, data->GetRawFluor(r, j));
        }
    }
}

namespace {
// The constructors of these constants do the registering during static initialisation, so the
// classes are known without a call from other code.
const Rtl::TClassRegistrar RegisterFloFileAcquisitionClass(TFloFileAcquisition::StaticClass());
const Rtl::TClassRegistrar RegisterFloFileStoreClass(TFloFileAcquisitionStore::StaticClass());
const TModelClassIdsRegistrar FloFileStoreClassIds({
    {"FloFileAcquisitionStore", "Flo File Acquisition Store", "Other", &TFloFileAcquisitionStore::StaticClass()},
});
} // namespace

// ---- Acquisition tables

Rtl::Intf<IAcquisitionTable> TFloFileAcquisitionStore::CreateAcquisitionTable() {
    Rtl::Intf<IRWAcquisitionTable> table(Rtl::New<TRWAcquisitionTable>());
    // The overload that fills the table does not choose a row class, so it is set here first.
    table->SetItemClass(&TFloRWAcquisition::StaticClass());
    CreateAcquisitionTable(table.get());
    return table;
}

void TFloFileAcquisitionStore::CreateAcquisitionTable(IAcquisitionTable* source) {
    // A failed cast throws before StartReading, so it needs no StopReading. After that call both
    // ways out, normal and by exception, have to release the reading state.
    Rtl::Intf<IRWAcquisitionTable> table = Rtl::As<IRWAcquisitionTable>(Rtl::Intf<IAcquisitionTable>(source));
    StartReading();
    try {
        table->Clear();
        table->SetChannelCount(FChannelCount);
        std::int32_t maxCount = 0;
        CalcAcqsPerChannel(-1, maxCount, -1);
        // Room for full passes, cut back after the loop: with 96 samples, cycles of 96 and 10
        // acquisitions count as 2 passes and 192 rows, of which 106 remain.
        table->SetCount(FSampleCount * maxCount);
        std::int32_t r = -1;
        for (std::int32_t i = 0; i < GetCycleCount(); ++i) {
            TCycle* cycle = GetCycles(i);
            for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
                TFloFileAcquisition* f = Checked(cycle->Acquisitions(a));
                TAcquisition* row = table->GetItems(++r); // a range error beyond the rows counted
                row->ProgramNo = static_cast<std::int32_t>(cycle->ProgramNo);
                row->SegmentNo = static_cast<std::int32_t>(cycle->SegmentNo);
                row->CycleNo = static_cast<std::int32_t>(cycle->CycleNo);
                row->SampleNo = static_cast<std::int32_t>(f->SampleNo);
                row->Error = 0;
                row->Temperature = f->Temperature;
                row->Time = f->Time;
                // Stored as the row's raw value although the gain is already divided out, so users
                // of the table must not apply it again.
                for (std::int32_t c = 0; c < f->ChCount; ++c) row->SetRawFluor(c, f->GetFluoresence(c));
            }
        }
        table->SetCount(r + 1);
    } catch (...) {
        StopReading();
        throw;
    }
    StopReading();
}

} // namespace BaseModel
