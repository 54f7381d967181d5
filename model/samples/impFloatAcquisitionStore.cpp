/*
 * Stores fluorescence readings as one acquisition per sample and channel, with the gain already
 * divided out. Legacy records are split into such acquisitions and grouped into cycles, and
 * TFloatFloAsLegacyData goes the other way, gathering a store's acquisitions into records again.
 * For cubes, CalcAcqsPerChannel counts the readings and gives the depth, and Walk then numbers
 * them by the same rule, so a number stays below the depth as long as both cover the same program
 * and cycles. The cube methods therefore hold the read lock over both steps. MergeCubes stands
 * apart and joins finished cubes.
 */
#include "model/samples/impFloatAcquisitionStore.h"

#include "model/samples/impZDSample.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <typeinfo>

namespace BaseModel {

using BaseRuntime::IQblStreamReader;
using BaseRuntime::IQblStreamWriter;
using BaseRuntime::NelkoES_Warning;
using Rtl::Intf;

// ---- TFloatFloAcquisition

const Rtl::TPropertyTable& TFloatFloAcquisition::PublishedProperties() {
    // Built once, on the first call; the reference returned stays valid until the program's
    // statics are destroyed.
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TFloatFloAcquisition>()
                                                 .Property("SampleNo", &TFloatFloAcquisition::SampleNo)
                                                 .Property("Fluor", &TFloatFloAcquisition::Fluor)
                                                 .Property("Channel", &TFloatFloAcquisition::Channel)
                                                 .Build();
    return table;
}

void TFloatFloAcquisition::Assign(Rtl::TPersistent* source) {
    TFloAcquisition::Assign(source);
    if (auto* src = dynamic_cast<TFloatFloAcquisition*>(source)) {
        SampleNo = src->SampleNo;
        Fluor = src->Fluor;
        Channel = src->Channel;
    }
}

void TFloatFloAcquisition::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // The base class part goes first, as in LoadFromStream, and the entry names have to be the
    // ones read there.
    TFloAcquisition::SaveToStream(writer, owner);
    writer->WriteCardinal(SampleNo, "SampleNo");
    writer->WriteDouble(Fluor, "Fluor");
    writer->WriteCardinal(Channel, "Channel");
}

void TFloatFloAcquisition::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TFloAcquisition::LoadFromStream(reader, owner, version);
    SampleNo = reader->ReadCardinal("SampleNo", SampleNo);
    Fluor = reader->ReadDouble("Fluor", Fluor);
    Channel = reader->ReadCardinal("Channel", Channel);
}

// ---- TFloatAcquisitionStore

TFloatFloAcquisition* TFloatAcquisitionStore::Checked(TFloAcquisition* acq) const {
    // Every reading of a plate passes here on each read of the store: the exact class, which is what the store
    // holds, is told by its type alone, and only another class needs the cast's search of the hierarchy.
    auto* f = acq && typeid(*acq) == typeid(TFloatFloAcquisition) ? static_cast<TFloatFloAcquisition*>(acq)
                                                                   : dynamic_cast<TFloatFloAcquisition*>(acq);
    // A null acquisition ends here too: the test of acq keeps typeid from dereferencing it, and
    // dynamic_cast gives null for null.
    if (!f) throw Rtl::EInvalidCast("Invalid class typecast");
    // CalcAcqsPerChannel, Walk and the cube callbacks index with these two numbers without testing
    // them again.
    if (f->SampleNo >= static_cast<std::uint32_t>(FSampleCount) ||
        f->Channel >= static_cast<std::uint32_t>(FChannelCount))
        throw Rtl::ERangeError("Range check error");
    return f;
}

std::vector<std::int32_t> TFloatAcquisitionStore::CalcAcqsPerChannel(std::int32_t program, std::int32_t& maxCount,
                                                                      std::int32_t fromCycle) {
    // This return leaves maxCount unwritten, so callers start it at 0. On a store without cycles a
    // fromCycle of 0 returns an empty vector here, while -1 goes on and returns a zero for each
    // channel.
    if (FChannelCount == 0 || FSampleCount == 0 || (fromCycle != -1 && fromCycle >= GetCycleCount())) return {};
    const std::int32_t start = fromCycle < 0 ? 0 : fromCycle;
    TAcqReadLock lock(this);
    // A flat table with the channels of a sample side by side: with 6 channels, sample 2 and
    // channel 3 share entry 2 * 6 + 3 = 15. The cast comes first so that the product is formed in
    // size_t and not in 32 bits.
    std::vector<std::int32_t> counts(static_cast<std::size_t>(FSampleCount) * FChannelCount, 0);
    for (std::int32_t i = start; i < GetCycleCount(); ++i) {
        TCycle* cycle = GetCycles(i);
        if (!CycleMatches(cycle, program)) continue;
        for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
            TFloatFloAcquisition* f = Checked(cycle->Acquisitions(a));
            ++counts[static_cast<std::size_t>(f->SampleNo) * FChannelCount + f->Channel];
        }
    }
    std::vector<std::int32_t> result(static_cast<std::size_t>(FChannelCount), 0);
    // A channel's result is the highest count any one sample has in it. With counts 3 and 1 for
    // the two channels of sample 0, and 2 and 4 for sample 1, the result is 3 and 4, and maxCount
    // becomes 4.
    for (std::int32_t s = 0; s < FSampleCount; ++s)
        for (std::int32_t c = 0; c < FChannelCount; ++c)
            result[c] = std::max(result[c], counts[static_cast<std::size_t>(s) * FChannelCount + c]);
    maxCount = result.empty() ? 0 : *std::max_element(result.begin(), result.end());
    return result;
}

std::vector<std::int32_t> TFloatAcquisitionStore::GetSampleIndices(TCycle* cycle, std::uint32_t sampleNo,
                                                                    std::uint32_t channel) {
    std::vector<std::int32_t> result;
    for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
        auto* f = dynamic_cast<TFloatFloAcquisition*>(cycle->Acquisitions(a));
        if (!f) throw Rtl::EInvalidCast("Invalid class typecast");
        // The channel value 0xFFFFFFFF matches all channels. The indexes returned are places in
        // this cycle's acquisition list, in ascending order, and a sample number that does not
        // occur gives an empty list.
        if (f->SampleNo == sampleNo && (channel == 0xFFFFFFFFu || f->Channel == channel)) result.push_back(a);
    }
    return result;
}

// Visits every acquisition of the cycles of the program from start on, in order, with the running number of
// its sample's readings in its channel: the numbering a walk per sample and channel over the same cycles gives.
template <class Put>
void TFloatAcquisitionStore::Walk(std::int32_t program, std::int32_t start, Put&& put) {
    // Starts at -1 so that the increment below gives a first reading the number 0. Readings of
    // sample 0 in channels 0, 1, 0 are numbered 0, 0, 1. The numbers run on over cycle boundaries.
    // No lock is taken here; the callers hold it.
    std::vector<std::int32_t> k(static_cast<std::size_t>(FSampleCount) * FChannelCount, -1);
    for (std::int32_t i = start; i < GetCycleCount(); ++i) {
        TCycle* cycle = GetCycles(i);
        if (!CycleMatches(cycle, program)) continue;
        for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
            TFloatFloAcquisition* f = Checked(cycle->Acquisitions(a));
            const std::int32_t kk = ++k[static_cast<std::size_t>(f->SampleNo) * FChannelCount + f->Channel];
            put(cycle, f, kk);
        }
    }
}

// Turns the position list round, from sample number to the list rows that show it. A position may
// be listed more than once: positions 4, 1, 4 give rows[4] = {0, 2} and rows[1] = {1}. Positions
// outside the store are left out of the result but still included in count, so their cube rows
// exist and stay 0.
std::vector<std::vector<std::int32_t>> TFloatAcquisitionStore::RowsBySample(ISamplePosList* positions,
                                                                             std::int32_t& count) {
    count = positions->GetCount();
    std::vector<std::vector<std::int32_t>> rows(static_cast<std::size_t>(FSampleCount));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t p = positions->GetPosItem(i)->GetPosition();
        if (p >= 0 && p < FSampleCount) rows[p].push_back(i);
    }
    return rows;
}

void TFloatAcquisitionStore::GetFluorCycles(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor,
                                            TFloatCube& cycles, TSampleNoArray& sampleNos) {
    fluor.clear();
    cycles.clear();
    sampleNos.clear();
    if (FChannelCount == 0 || FSampleCount == 0) return;
    TAcqReadLock lock(this);
    std::int32_t maxCount = 0;
    CalcAcqsPerChannel(program, maxCount, -1);
    std::int32_t n = 0;
    const auto rows = RowsBySample(positions, n);
    fluor = BaseStore::ZeroCube<double>(n, maxCount, FChannelCount);
    cycles = BaseStore::ZeroCube<double>(n, maxCount, FChannelCount);
    // All listed rows are kept. One without readings ends with sample number 0 and zeros in both
    // cubes.
    sampleNos.assign(static_cast<std::size_t>(n), 0);
    Walk(program, 0, [&](TCycle* cycle, TFloatFloAcquisition* f, std::int32_t k) {
        for (std::int32_t i : rows[f->SampleNo]) {
            sampleNos[i] = f->SampleNo;
            fluor[i][k][f->Channel] = f->Fluor;
            cycles[i][k][f->Channel] = static_cast<double>(cycle->CycleNo);
        }
    });
}

void TFloatAcquisitionStore::GetFluorTemp(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor,
                                          TFloatCube& temp, TSampleNoArray& sampleNos, std::int32_t fromCycle) {
    fluor.clear();
    temp.clear();
    sampleNos.clear();
    if (FChannelCount == 0 || FSampleCount == 0) return;
    if (fromCycle != -1 && fromCycle >= GetCycleCount()) return;
    const std::int32_t start = fromCycle < 0 ? 0 : fromCycle;
    TAcqReadLock lock(this);
    std::int32_t maxCount = 0;
    // The count has to begin at the same cycle as the walk below, because reading numbers are
    // relative to start. With five cycles of one reading each and start 2, the walk gives 0 to 2
    // and maxCount is 3.
    CalcAcqsPerChannel(program, maxCount, start);
    std::int32_t n = 0;
    const auto rows = RowsBySample(positions, n);
    fluor = BaseStore::ZeroCube<double>(n, maxCount, FChannelCount);
    temp = BaseStore::ZeroCube<double>(n, maxCount, FChannelCount);
    sampleNos.assign(static_cast<std::size_t>(n), 0);
    Walk(program, start, [&](TCycle*, TFloatFloAcquisition* f, std::int32_t k) {
        for (std::int32_t i : rows[f->SampleNo]) {
            sampleNos[i] = f->SampleNo;
            fluor[i][k][f->Channel] = f->Fluor;
            temp[i][k][f->Channel] = f->Temperature;
        }
    });
}

// The set of wanted cubes is not looked at: all three are built and filled. Rows are indexed by
// sample number directly, without a position list.
void TFloatAcquisitionStore::doCreateAcquisitionCubes(std::int32_t program, TAcqCubeSet, TFloatCube& fluor,
                                                      TFloatCube& temp, TAcqTimeCube& time) {
    fluor.clear();
    temp.clear();
    time.clear();
    if (FChannelCount == 0 || FSampleCount == 0) return;
    TAcqReadLock lock(this);
    std::int32_t maxCount = 0;
    CalcAcqsPerChannel(program, maxCount, 0);
    fluor = BaseStore::ZeroCube<double>(FSampleCount, maxCount, FChannelCount);
    temp = BaseStore::ZeroCube<double>(FSampleCount, maxCount, FChannelCount);
    time.assign(static_cast<std::size_t>(FSampleCount),
                TAcqTimeMatrix(static_cast<std::size_t>(maxCount),
                               TAcqTimeArray(static_cast<std::size_t>(FChannelCount), 0)));
    Walk(program, 0, [&](TCycle*, TFloatFloAcquisition* f, std::int32_t k) {
        fluor[f->SampleNo][k][f->Channel] = f->Fluor;
        temp[f->SampleNo][k][f->Channel] = f->Temperature;
        time[f->SampleNo][k][f->Channel] = f->Time;
    });
}

namespace {
// A legacy time as the acquisition's unsigned 32-bit time; the platform's range error when it does not fit.
std::uint32_t LegacyTime(double t) {
    // A time of 12.9 becomes 12, and -0.4 becomes 0. The range is tested in negated form so that
    // NaN fails as well, before a cast that would be undefined for it.
    const double whole = std::trunc(t);
    if (!(whole >= 0.0 && whole <= 4294967295.0)) throw Rtl::ERangeError("Range check error");
    return static_cast<std::uint32_t>(whole);
}
std::uint32_t LegacyIndex(std::int32_t value, std::int32_t limit) {
    if (value < 0 || value >= limit) throw Rtl::ERangeError("Range check error");
    return static_cast<std::uint32_t>(value);
}
} // namespace

void TFloatAcquisitionStore::LoadLegacyData(ILegacyData* data) {
    // Has to run before the records are appended, because their sample and channel numbers are
    // tested against the store's counts.
    Initialize(data->GetSampleCount(), data->GetTotalChannelCount());
    AppendLegacyRecords(data, 0);
}

// The argument from is the index of the first record not yet taken over; a caller that appends in
// parts passes the number of records already loaded. With from at or beyond the count nothing is
// added.
void TFloatAcquisitionStore::AppendLegacyRecords(ILegacyData* data, std::int32_t from) {
    // A record continues the last cycle when it has its numbers, so records appended in parts make the cycles
    // one load of all of them makes.
    TCycle* current = GetCycleCount() > 0 ? GetCycles(GetCycleCount() - 1) : nullptr;
    const std::int32_t count = data->GetCount();
    for (std::int32_t r = from; r < count; ++r) {
        const auto program = static_cast<std::uint32_t>(data->GetProgramNo(r));
        const auto segment = static_cast<std::uint32_t>(data->GetSegmentNo(r));
        const auto cycleNo = static_cast<std::uint32_t>(data->GetCycleNo(r));
        if (!current || current->ProgramNo != program || current->SegmentNo != segment ||
            current->CycleNo != cycleNo) {
            current = Rtl::New<TCycle>();
            current->ProgramNo = program;
            current->SegmentNo = segment;
            current->CycleNo = cycleNo;
            AddCycle(current, true);
        }
        // Time and sample number are converted once, before any acquisition of the record is made,
        // so a bad value raises the error without leaving some of the record's channels in the
        // cycle.
        const std::uint32_t time = LegacyTime(data->GetTime(r));
        const double temp = data->GetTemp(r);
        const std::uint32_t sample = LegacyIndex(data->GetSampleNo(r), FSampleCount);
        // One acquisition is made for each channel, one after another in the cycle; the grouping
        // in TFloatFloAsLegacyData builds on that order.
        for (std::int32_t j = 0; j < data->GetChannelCount(r); ++j) {
            auto* acq = Rtl::New<TFloatFloAcquisition>();
            current->AddAcquisition(acq);
            acq->Channel = LegacyIndex(j, FChannelCount);
            acq->Time = time;
            acq->Temperature = temp;
            acq->SampleNo = sample;
            const double raw = data->GetRawFluor(r, j);
            const double gain = data->GetGains(r, j);
            // The gain is used up here and not stored, so the raw value cannot be recovered from
            // the acquisition. Raw 500 with gain 2 is kept as 250, and with gain 0 as 500.
            acq->Fluor = gain != 0.0 ? raw / gain : raw;
        }
    }
}

// ---- TFloatFloAsLegacyData

TFloatFloAsLegacyData::TFloatFloAsLegacyData(IBaseAcquisitionStore* store) {
    // The interface is followed back to the object behind it, since the cycles are read through
    // TAcquisitionStore. A null store, or one that fails any of these steps, leaves acqStore null
    // and ends in the exception below.
    FStore = store ? Rtl::Supports<IFloatFloAcquisitionStore>(store) : nullptr;
    Intf<BaseRuntime::IVodRoot> root = FStore ? Rtl::Supports<BaseRuntime::IVodRoot>(FStore) : nullptr;
    auto* acqStore = root ? dynamic_cast<TAcquisitionStore*>(root->GetObject()) : nullptr;
    if (!acqStore)
        throw EEMException("Cannot create a TFloatFloAsLegacyData using anything but a IFloatFloAcquisitionStore "
                           "store in the constructor.",
                           1100, NelkoES_Warning);
    FChannelCount = acqStore->GetChannelCount();
    FSampleCount = acqStore->GetSampleCount();
    TAcqReadLock lock(acqStore);
    std::size_t total = 0;
    for (std::int32_t i = 0; i < acqStore->GetCycleCount(); ++i)
        total += static_cast<std::size_t>(acqStore->GetCycles(i)->AcquisitionCount());
    // An acquisition makes at most one record, so total is an upper bound and the vector does not
    // reallocate while it fills. With several channels most of that room stays unused, and
    // shrink_to_fit asks for it back at the end.
    FRecords.reserve(total);
    // The records by their key: the first record made with a key is the one a search from the front finds.
    using TKey = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::uint32_t, std::int32_t>;
    std::map<TKey, std::size_t> index;
    for (std::int32_t i = 0; i < acqStore->GetCycleCount(); ++i) {
        TCycle* cycle = acqStore->GetCycles(i);
        for (std::int32_t l = 0; l < cycle->AcquisitionCount(); ++l) {
            auto* f = dynamic_cast<TFloatFloAcquisition*>(cycle->Acquisitions(l));
            if (!f) throw Rtl::EInvalidCast("Invalid class typecast");
            // The test for a count of 0 or less also protects the division below.
            if (FChannelCount <= 0 || f->Channel >= static_cast<std::uint32_t>(FChannelCount))
                throw Rtl::ERangeError("Range check error");
            // Tells repeated readings of a sample within one cycle apart. It counts on each
            // reading taking FChannelCount consecutive acquisitions: with 2 channels, acquisitions
            // 0 to 5 fall into groups 0, 0, 1, 1, 2, 2, so a sample read three times gives three
            // records.
            const std::int32_t group = l / FChannelCount;
            const TKey key{static_cast<std::int32_t>(cycle->ProgramNo), static_cast<std::int32_t>(cycle->SegmentNo),
                           static_cast<std::int32_t>(cycle->CycleNo), f->SampleNo, group};
            // The size is the index the new record gets from push_back below, so nothing may be
            // added to FRecords in between. For a known key the map is left alone and the stored
            // index is used. Records stay in order of first appearance, not in key order.
            auto [it, made] = index.try_emplace(key, FRecords.size());
            if (made) {
                TFloData record;
                record.ProgramNo = std::get<0>(key);
                record.SegmentNo = std::get<1>(key);
                record.CycleNo = std::get<2>(key);
                record.Group = group;
                record.SampleNo = static_cast<std::int32_t>(f->SampleNo);
                // Time and temperature come from the acquisition that opens the record; later ones
                // with the same key add only their channel's value.
                record.Time = static_cast<std::int32_t>(f->Time);
                record.Temperature = f->Temperature;
                record.Fluor.assign(static_cast<std::size_t>(FChannelCount), 0.0);
                FRecords.push_back(std::move(record));
            }
            FRecords[it->second].Fluor[f->Channel] = f->Fluor;
        }
    }
    FRecords.shrink_to_fit();
}

// ---- Cubes

TFloatCube uCubeUtils::MergeCubes(const std::vector<TFloatCube>& cubes) {
    // The rows are counted first so that the result is allocated once. Cubes are joined along the
    // first dimension in the order given, so 3 and 2 rows make 5. The inner sizes are not
    // compared, and rows keep the depth they had. No cubes give an empty result.
    std::size_t rows = 0;
    for (const TFloatCube& c : cubes) rows += c.size();
    TFloatCube result;
    result.reserve(rows);
    for (const TFloatCube& c : cubes) result.insert(result.end(), c.begin(), c.end());
    return result;
}

namespace {
const Rtl::TClassRegistrar RegisterFloatFloAcquisitionClass(TFloatFloAcquisition::StaticClass());
const Rtl::TClassRegistrar RegisterFloatStoreClass(TFloatAcquisitionStore::StaticClass());
const TModelClassIdsRegistrar FloatStoreClassIds({
    {"FloatingPointAcquisitionStore", "Float Acquisition Store", "Other", &TFloatAcquisitionStore::StaticClass()},
});
} // namespace

} // namespace BaseModel
