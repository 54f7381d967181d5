/*
 * Keeps the fluorescence acquisitions of plate runs and turns them into cubes indexed by sample,
 * logical acquisition and channel. An acquisition holds one channel's raw points and converts them
 * to fluorescence when they are read. The store walks its cycles under a read lock, numbers the
 * logical acquisitions and hands each acquisition to a visitor that fills the cubes; with the cube
 * cache off it can instead keep cubes per program that grow as acquisitions come in. Other parts
 * write and read acquisitions as streams and convert the store to and from acquisition tables and
 * legacy data.
 */
#include "instrument/plate/impVKTAcquisitionStore.h"

#include "instrument/plate/intVKTExpModel.h"
#include "instrument/uInstError.h"
#include "model/samples/impZDSample.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace VKTModel::impVKTAcquisitionStore {

using BaseModel::TAcqReadLock;
using BaseRuntime::IQblStreamReader;
using BaseRuntime::IQblStreamWriter;
using Rtl::Intf;

namespace {

template <class T>
void WriteRaw(Rtl::TStream* stream, const T& value) {
    stream->WriteBuffer(&value, sizeof(T));
}

template <class T>
T ReadRaw(Rtl::TStream* stream) {
    T value{};
    stream->ReadBuffer(&value, sizeof(T));
    return value;
}

[[noreturn]] void RangeError() { throw Rtl::ERangeError("Range check error"); }

// A cube of zeros of the given shape, made in the cube's own storage: matrices it holds already keep their blocks,
// so that a caller that reads the same store again (a chart on every run event) allocates nothing. The result is
// the same as a new cube's.
template <typename Cube>
void ShapeCube(Cube& cube, std::int32_t rows, std::int32_t acqs, std::int32_t channels) {
    BaseStore::ShapeCube(cube, static_cast<std::size_t>(std::max(rows, 0)), static_cast<std::size_t>(std::max(acqs, 0)),
                         static_cast<std::size_t>(std::max(channels, 0)));
}

// Checked access for the per-sample path: at() finds an index past the end, and its
// std::out_of_range leaves as ERangeError. The bulk paths check once per acquisition and then
// index directly.
double& Cell(TFloatCube& cube, std::int32_t r, std::int32_t a, std::uint32_t c) {
    if (r < 0 || a < 0) RangeError();
    try {
        return cube.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(a)).at(c);
    } catch (const std::out_of_range&) {
        RangeError();
    }
}

// The three layouts the points had over the class's versions.
struct TPointLayout {
    std::int32_t Size;
    std::int32_t ErrorNo;
};

// Versions 0 and 1 hold signed 16-bit points, version 2 unsigned 16-bit points, and anything later
// 4-byte floats. The conversion is in LoadFromStream, whose branches must agree with the sizes
// given here.
TPointLayout LayoutOf(std::uint16_t version) {
    if (version <= 1) return {2, 9135};
    if (version == 2) return {2, 9136};
    return {4, 9137};
}

} // namespace

// ---- TVKTFloAcquisition

const Rtl::TPropertyTable& TVKTFloAcquisition::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TVKTFloAcquisition>()
            .Property("ChannelNo", &TVKTFloAcquisition::ChannelNo)
            .Property(
                "FloPointCount", [](TVKTFloAcquisition& a) { return a.GetFloPointCount(); },
                [](TVKTFloAcquisition& a, std::int32_t v) { a.SetFloPointCount(v); })
            .Property("IntegrationTime", &TVKTFloAcquisition::IntegrationTime)
            .Property("IsValid", &TVKTFloAcquisition::IsValid)
            .Property("ScalingFactor", &TVKTFloAcquisition::ScalingFactor)
            .Property("ReferenceValue", &TVKTFloAcquisition::ReferenceValue)
            .Build();
    return table;
}

void TVKTFloAcquisition::Constructed() {
    TFloAcquisition::Constructed();
    ScalingFactor = DefaultScalingFactor;
}

// Growing keeps the present points and adds zeros; shrinking drops the ones at the end. A negative
// count throws before the cast could turn it into a huge size.
void TVKTFloAcquisition::SetFloPointCount(std::int32_t value) {
    if (value < 0) RangeError();
    FloPoints.resize(static_cast<std::size_t>(value), 0.0F);
}

// The part of the conversion that is the same for every point of an acquisition: scaling /
// reference / integration time. With 10000, 2.0 and 100 it is 50, so a raw point of 3 reads as
// 150. A zero time, a zero scaling or a reference within 1e-12 of 0 gives 0 instead of a division
// by zero, and the whole acquisition then reads as 0.
long double TVKTFloAcquisition::FluorFactor(std::uint32_t integrationTime, double referenceValue,
                                            std::int32_t scalingFactor) {
    if (std::fabs(referenceValue) <= 1e-12 || integrationTime == 0 || scalingFactor == 0) return 0.0L;
    return static_cast<long double>(scalingFactor) / static_cast<long double>(referenceValue) /
           static_cast<long double>(integrationTime);
}

namespace {
// The point times the factor, in extended precision; a point that is 0 in single precision gives 0.
inline double FluorOf(float point, long double factor) {
    // The limit is absolute and holds for both signs: a point of 0.00005 or -0.00005 reads as
    // exactly 0, while larger negative points keep their sign.
    if (std::fabs(point) <= 1e-4F || factor == 0.0L) return 0.0;
    return static_cast<double>(static_cast<long double>(point) * factor);
}
} // namespace

double TVKTFloAcquisition::CalcFluor(float point, std::uint32_t integrationTime, double referenceValue,
                                     std::int32_t scalingFactor) {
    return FluorOf(point, FluorFactor(integrationTime, referenceValue, scalingFactor));
}

// The inverse of CalcFluor: 150 at time 100, reference 2.0 and scaling 10000 gives 100 * 150 * 2 /
// 10000 = 3 again. scalingFactor must not be 0, as it is the divisor here. A time or reference of
// 0 gives a raw value of 0.
float TVKTFloAcquisition::CalcRawFluor(double fluor, std::uint32_t integrationTime, double referenceValue,
                                       std::int32_t scalingFactor) {
    const long double v = static_cast<long double>(integrationTime) * static_cast<long double>(fluor) *
                          static_cast<long double>(referenceValue) / static_cast<long double>(scalingFactor);
    return static_cast<float>(v);
}

double TVKTFloAcquisition::GetFluor(std::int32_t sample) const {
    if (sample < 0 || sample >= GetFloPointCount()) RangeError();
    return CalcFluor(FloPoints[static_cast<std::size_t>(sample)], IntegrationTime, ReferenceValue, ScalingFactor);
}

void TVKTFloAcquisition::Assign(Rtl::TPersistent* source) {
    TFloAcquisition::Assign(source);
    if (auto* src = dynamic_cast<TVKTFloAcquisition*>(source)) {
        ChannelNo = src->ChannelNo;
        IntegrationTime = src->IntegrationTime;
        ReferenceValue = src->ReferenceValue;
        IsValid = src->IsValid;
        ScalingFactor = src->ScalingFactor;
        FloPoints = src->FloPoints;
    }
}

void TVKTFloAcquisition::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TFloAcquisition::SaveToStream(writer, owner);
    writer->Write(&ChannelNo, 4, "Channel");
    writer->Write(&IntegrationTime, 2, "IntgrTime");
    const std::uint8_t valid = IsValid ? 1 : 0;
    writer->Write(&valid, 1, "Valid");
    writer->Write(&ReferenceValue, 8, "RefValue");
    writer->WriteInteger(ScalingFactor, "ScalingFactor", false);
    Rtl::TMemoryStream block;
    static_assert(sizeof(float) == 4);
    if (!FloPoints.empty())
        block.WriteBuffer(FloPoints.data(), static_cast<std::int64_t>(FloPoints.size()) * FloPointSize());
    block.Seek(0, Rtl::soFromBeginning);
    writer->WriteStream(&block, "FloPoints");
}

void TVKTFloAcquisition::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TFloAcquisition::LoadFromStream(reader, owner, version);
    // Copies of the present values serve as defaults of the reads below, because each read's
    // target is the member itself.
    const std::uint32_t channel = ChannelNo;
    const std::uint16_t intgr = IntegrationTime;
    const std::uint8_t validIn = IsValid ? 1 : 0;
    const double ref = ReferenceValue;
    reader->Read(&ChannelNo, 4, "Channel", &channel);
    reader->Read(&IntegrationTime, 2, "IntgrTime", &intgr);
    std::uint8_t valid = validIn;
    reader->Read(&valid, 1, "Valid", &validIn);
    IsValid = valid == 1;
    reader->Read(&ReferenceValue, 8, "RefValue", &ref);
    // ScalingFactor is read with defaults switched on, so that a stream without the field can give
    // DefaultScalingFactor. The reader belongs to the caller, so its former setting is put back on
    // the exception path too.
    const bool useDefaults = reader->GetUseDefaults();
    reader->SetUseDefaults(true);
    try {
        ScalingFactor = reader->ReadInteger("ScalingFactor", DefaultScalingFactor);
    } catch (...) {
        reader->SetUseDefaults(useDefaults);
        throw;
    }
    reader->SetUseDefaults(useDefaults);

    Rtl::TMemoryStream block;
    reader->ReadStream(&block, "FloPoints");
    // Cleared before the length is checked: an empty block, or one that is refused, leaves the
    // acquisition without points.
    FloPoints.clear();
    const std::int64_t size = block.Size();
    if (size == 0) return;
    const TPointLayout layout = LayoutOf(version);
    // A remainder means the bytes do not fit this version's layout: 10 bytes are five points in
    // version 1 but no whole number of 4-byte points in version 3, which throws with 9137.
    if (size % layout.Size != 0)
        throw DeviceModel::EInstException("Internal error: the FloPoint stream is incompatible with this program!",
                                          layout.ErrorNo, BaseRuntime::NelkoES_Warning);
    const auto count = static_cast<std::size_t>(size / layout.Size);
    const auto* bytes = static_cast<const std::uint8_t*>(block.Memory());
    FloPoints.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = bytes + i * static_cast<std::size_t>(layout.Size);
        if (version <= 1) {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            FloPoints[i] = static_cast<float>(v);
        } else if (version == 2) {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            // Version 2 points are unsigned with an offset of 2000: a stored 0 is -2000, 2000 is 0
            // and 65535 is 63535.
            FloPoints[i] = static_cast<float>(static_cast<std::int32_t>(v) - 2000);
        } else {
            std::memcpy(&FloPoints[i], p, 4);
        }
    }
}

// After the base part it appends validity (1 byte), channel (4), point count (4), the points,
// integration time (2) and reference (8). RecoverAcquisition reads in exactly this order, so a
// change here has to be made there as well. The scaling factor is not among these fields. With a
// null stream nothing is written.
void TVKTFloAcquisition::SaveAcquisition(Rtl::TStream* stream) {
    if (!stream) return;
    TFloAcquisition::SaveAcquisition(stream);
    stream->Seek(0, Rtl::soFromEnd);
    WriteRaw<std::uint8_t>(stream, IsValid ? 1 : 0);
    WriteRaw(stream, ChannelNo);
    WriteRaw(stream, static_cast<std::int32_t>(FloPoints.size()));
    if (!FloPoints.empty())
        stream->WriteBuffer(FloPoints.data(), static_cast<std::int64_t>(FloPoints.size()) * FloPointSize());
    WriteRaw(stream, IntegrationTime);
    WriteRaw(stream, ReferenceValue);
}

void TVKTFloAcquisition::RecoverAcquisition(Rtl::TStream* stream) {
    TFloAcquisition::RecoverAcquisition(stream);
    IsValid = ReadRaw<std::uint8_t>(stream) != 0;
    ChannelNo = ReadRaw<std::uint32_t>(stream);
    // The test below multiplies in 64 bits so that a large count cannot overflow: 96 points need
    // 384 bytes, and with 300 left in the stream the record is refused before memory is taken for
    // it.
    const auto count = ReadRaw<std::int32_t>(stream);
    // A count that the rest of the file cannot hold is a cut-off record, not a request for memory.
    if (count < 0 || static_cast<std::int64_t>(count) * FloPointSize() > stream->Size() - stream->Position())
        throw Rtl::EReadError("Stream read error");
    FloPoints.assign(static_cast<std::size_t>(count), 0.0F);
    if (count > 0) stream->ReadBuffer(FloPoints.data(), static_cast<std::int64_t>(count) * FloPointSize());
    IntegrationTime = ReadRaw<std::uint16_t>(stream);
    ReferenceValue = ReadRaw<double>(stream);
}

// ---- Visitors

void TCycleAcqVisitor::ProcessAcquisition(std::int32_t logical, TCycle* cycle, TVKTFloAcquisition* acq) {
    // Default for visitors without a bulk path: one Process call per point. TCubeVisitor and
    // TFloVisitor replace it with loops that check the bounds once per acquisition.
    for (std::int32_t s = 0; s < acq->GetFloPointCount(); ++s) Process(s, logical, cycle, acq);
}

namespace {
// The matrix row of every cube cell an acquisition writes must exist: checked once per acquisition.
void CheckCell(const TFloatCube& cube, std::int32_t rows, std::int32_t a, std::uint32_t c) {
    // Looks at the first row only, which is enough because ShapeCube gives the rows one common
    // shape. The callers index without checks afterwards, so this has to come before their loops.
    if (rows <= 0) return;
    if (a < 0 || cube.size() < static_cast<std::size_t>(rows)) RangeError();
    const auto& first = cube[0];
    if (static_cast<std::size_t>(a) >= first.size() || c >= first[static_cast<std::size_t>(a)].size()) RangeError();
}
} // namespace

void TCubeVisitor::ProcessAcquisition(std::int32_t a, TCycle*, TVKTFloAcquisition* acq) {
    const std::int32_t n = acq->GetFloPointCount();
    if (n == 0) return;
    const std::uint32_t c = acq->ChannelNo;
    const bool fluor = FTypes.Contains(BaseModel::aqtFluor);
    const bool temp = FTypes.Contains(BaseModel::aqtTemp);
    const bool time = FTypes.Contains(BaseModel::aqtTime);
    if (fluor) CheckCell(FFluor, n, a, c);
    if (temp) CheckCell(FTemp, n, a, c);
    // The same test as CheckCell, written out because that function takes a TFloatCube and the
    // time cube has another type.
    if (time) {
        if (a < 0 || FTime.size() < static_cast<std::size_t>(n) || static_cast<std::size_t>(a) >= FTime[0].size() ||
            c >= FTime[0][static_cast<std::size_t>(a)].size())
            RangeError();
    }
    const long double factor = TVKTFloAcquisition::FluorFactor(acq->IntegrationTime, acq->ReferenceValue, acq->ScalingFactor);
    const float* points = acq->FloPoints.data();
    for (std::int32_t s = 0; s < n; ++s) {
        const auto r = static_cast<std::size_t>(s);
        if (fluor) FFluor[r][static_cast<std::size_t>(a)][c] = FluorOf(points[s], factor);
        if (temp) FTemp[r][static_cast<std::size_t>(a)][c] = acq->Temperature;
        if (time) FTime[r][static_cast<std::size_t>(a)][c] = static_cast<std::int32_t>(acq->Time);
    }
}

// Fills the fluorescence cube and, where SecondCube gives one, a second cube of the same shape
// with one value per acquisition, fetched once from SecondValue. With a position list the target
// row comes from FRowOf; without one the row is the sample itself.
void TFloVisitor::ProcessAcquisition(std::int32_t a, TCycle* cycle, TVKTFloAcquisition* acq) {
    const std::int32_t n = acq->GetFloPointCount();
    if (n == 0) return;
    const std::uint32_t c = acq->ChannelNo;
    TFloatCube* second = SecondCube();
    const auto rows = static_cast<std::int32_t>(FFluor.size());
    if (!FPositions) {
        // Without a list the row is the sample: every point needs its row.
        CheckCell(FFluor, n, a, c);
        if (second) CheckCell(*second, n, a, c);
    } else if (rows > 0) {
        CheckCell(FFluor, rows, a, c);
        if (second) CheckCell(*second, rows, a, c);
    }
    const long double factor = TVKTFloAcquisition::FluorFactor(acq->IntegrationTime, acq->ReferenceValue, acq->ScalingFactor);
    const double other = second ? SecondValue(cycle, acq) : 0.0;
    const float* points = acq->FloPoints.data();
    const auto ai = static_cast<std::size_t>(a);
    for (std::int32_t s = 0; s < n; ++s) {
        std::int32_t row = s;
        if (FPositions) {
            // FRowOf ends at the largest listed sample, so no later sample can be in the list and
            // the loop may stop. A sample inside it that is not listed is merely skipped.
            if (static_cast<std::size_t>(s) >= FRowOf.size()) break;
            row = FRowOf[static_cast<std::size_t>(s)];
            if (row < 0) continue;
        }
        const auto r = static_cast<std::size_t>(row);
        FFluor[r][ai][c] = FluorOf(points[s], factor);
        if (second) (*second)[r][ai][c] = other;
    }
}

void TCubeVisitor::BeforeProcess(std::int32_t s, std::int32_t m, std::int32_t c) {
    if (FTypes.Contains(BaseModel::aqtFluor))
        ShapeCube(FFluor, s, m, c);
    else
        FFluor.clear();
    if (FTypes.Contains(BaseModel::aqtTemp))
        ShapeCube(FTemp, s, m, c);
    else
        FTemp.clear();
    if (FTypes.Contains(BaseModel::aqtTime))
        ShapeCube(FTime, s, m, c);
    else
        FTime.clear();
}

void TCubeVisitor::Process(std::int32_t s, std::int32_t a, TCycle*, TVKTFloAcquisition* acq) {
    const std::uint32_t c = acq->ChannelNo;
    if (FTypes.Contains(BaseModel::aqtFluor)) Cell(FFluor, s, a, c) = acq->GetFluor(s);
    if (FTypes.Contains(BaseModel::aqtTemp)) Cell(FTemp, s, a, c) = acq->Temperature;
    if (FTypes.Contains(BaseModel::aqtTime)) {
        try {
            FTime.at(static_cast<std::size_t>(s)).at(static_cast<std::size_t>(a)).at(c) =
                static_cast<std::int32_t>(acq->Time);
        } catch (const std::out_of_range&) {
            RangeError();
        }
    }
}

// Builds the reverse of the list, from sample to row. Positions {5, 2} give FRowOf = {-1, -1, 1,
// -1, -1, 0}: sample 5 goes to row 0, sample 2 to row 1, the others nowhere. A sample listed twice
// is filled in its last row. Positions must not be negative, which PositionsOf ensures, and the
// list must outlive the visitor, which keeps only the pointer.
TFloVisitor::TFloVisitor(const std::vector<std::int32_t>* positions, TFloatCube& fluor)
    : FPositions(positions), FFluor(fluor) {
    if (FPositions && !FPositions->empty()) {
        const std::int32_t largest = *std::max_element(FPositions->begin(), FPositions->end());
        FRowOf.assign(static_cast<std::size_t>(largest) + 1, -1);
        for (std::size_t r = 0; r < FPositions->size(); ++r)
            FRowOf[static_cast<std::size_t>((*FPositions)[r])] = static_cast<std::int32_t>(r);
    }
}

std::int32_t TFloVisitor::RowCount(std::int32_t sampleCount) const {
    return FPositions ? static_cast<std::int32_t>(FPositions->size()) : sampleCount;
}

void TFloVisitor::BeforeProcess(std::int32_t s, std::int32_t m, std::int32_t c) { ShapeCube(FFluor, RowCount(s), m, c); }

void TFloVisitor::Process(std::int32_t s, std::int32_t a, TCycle* cycle, TVKTFloAcquisition* acq) {
    std::int32_t row = s;
    if (FPositions) {
        // A sample the list does not name is in no row.
        if (s < 0 || static_cast<std::size_t>(s) >= FRowOf.size()) return;
        row = FRowOf[static_cast<std::size_t>(s)];
        if (row < 0) return;
    }
    ProcessValue(s, row, a, cycle, acq);
}

// s picks the point and row picks the cube's row; with a position list the two can differ. The
// derived visitors call this first and then set their own cube at the same place.
void TFloVisitor::ProcessValue(std::int32_t s, std::int32_t row, std::int32_t a, TCycle*, TVKTFloAcquisition* acq) {
    Cell(FFluor, row, a, acq->ChannelNo) = acq->GetFluor(s);
}

void TCyclesVisitor::BeforeProcess(std::int32_t s, std::int32_t m, std::int32_t c) {
    TFloVisitor::BeforeProcess(s, m, c);
    ShapeCube(FCycles, RowCount(s), m, c);
}

void TCyclesVisitor::ProcessValue(std::int32_t s, std::int32_t row, std::int32_t a, TCycle* cycle,
                                  TVKTFloAcquisition* acq) {
    TFloVisitor::ProcessValue(s, row, a, cycle, acq);
    Cell(FCycles, row, a, acq->ChannelNo) = static_cast<double>(cycle->CycleNo);
}

void TTempVisitor::BeforeProcess(std::int32_t s, std::int32_t m, std::int32_t c) {
    TFloVisitor::BeforeProcess(s, m, c);
    ShapeCube(FTemp, RowCount(s), m, c);
}

void TTempVisitor::ProcessValue(std::int32_t s, std::int32_t row, std::int32_t a, TCycle* cycle,
                                TVKTFloAcquisition* acq) {
    TFloVisitor::ProcessValue(s, row, a, cycle, acq);
    Cell(FTemp, row, a, acq->ChannelNo) = acq->Temperature;
}

// ---- TVKTAcquisitionStore

TVKTFloAcquisition* TVKTAcquisitionStore::Checked(TFloAcquisition* acq) const {
    // The gate for the walks below: an object of another class, or null, throws EInvalidCast, and
    // a channel outside 0 to FChannelCount - 1 throws ERangeError. Callers rely on this when they
    // index their arrays by ChannelNo without a check. FChannelCount is tested first because a
    // negative count would become a large unsigned limit.
    auto* a = dynamic_cast<TVKTFloAcquisition*>(acq);
    if (!a) throw Rtl::EInvalidCast("Invalid class typecast");
    if (FChannelCount <= 0 || a->ChannelNo >= static_cast<std::uint32_t>(FChannelCount)) RangeError();
    return a;
}

// Counts, per channel, the acquisitions of the matching cycles from fromCycle on; -1 means from
// the start and lower values throw. maxCount, the largest count, becomes the depth of the cubes. A
// start past the last cycle gives an empty list, not a list of zeros.
std::vector<std::int32_t> TVKTAcquisitionStore::CalcAcqsPerChannel(std::int32_t program, std::int32_t& maxCount,
                                                                    std::int32_t fromCycle) {
    maxCount = 0;
    const std::int32_t start = fromCycle == -1 ? 0 : fromCycle;
    if (start < 0) RangeError();
    if (start >= GetCycleCount()) return {};
    TAcqReadLock lock(this);
    std::vector<std::int32_t> counts(static_cast<std::size_t>(std::max(FChannelCount, 0)), 0);
    for (std::int32_t i = start; i < GetCycleCount(); ++i) {
        TCycle* cycle = GetCycles(i);
        if (!CycleMatches(cycle, program)) continue;
        for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) ++counts[Checked(cycle->Acquisitions(a))->ChannelNo];
    }
    maxCount = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    return counts;
}

// Numbers the logical acquisitions while walking: a new one begins with the first acquisition of a
// matching cycle and whenever a channel comes that the current one already has. With two channels,
// a cycle of channels 0, 1, 0, 1 gives 0, 0, 1, 1, and the next cycle starts at 2. BeforeProcess
// is called even with nothing to visit, so the visitor can still shape its cubes.
// CalcAcqsPerChannel takes the read lock again, so the lock has to allow nesting.
void TVKTAcquisitionStore::CycleAcqVisit(std::int32_t program, TCycleAcqVisitor& visitor) {
    TAcqReadLock lock(this);
    std::int32_t maxCount = 0;
    CalcAcqsPerChannel(program, maxCount, -1);
    visitor.BeforeProcess(FSampleCount, maxCount, FChannelCount);
    if (GetCycleCount() == 0 || FChannelCount <= 0 || maxCount <= 0) return;
    std::vector<bool> seen(static_cast<std::size_t>(FChannelCount), false);
    std::int32_t logical = -1;
    for (std::int32_t i = 0; i < GetCycleCount(); ++i) {
        TCycle* cycle = GetCycles(i);
        if (!CycleMatches(cycle, program)) continue;
        // All true makes the cycle's first acquisition open a new logical one whatever its
        // channel, so that none spans two cycles. Because of that the number can reach maxCount:
        // one cycle with only channel 0 and a next with only channel 1 give the numbers 0 and 1
        // but a maxCount of 1, and a visitor that checks its cells then throws.
        std::fill(seen.begin(), seen.end(), true);
        for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
            TVKTFloAcquisition* acq = Checked(cycle->Acquisitions(a));
            if (seen[acq->ChannelNo]) {
                ++logical;
                std::fill(seen.begin(), seen.end(), false);
            }
            visitor.ProcessAcquisition(logical, cycle, acq);
            seen[acq->ChannelNo] = true;
        }
    }
}

// Counts complete channel sets cycle by cycle, over all programs together. The division drops what
// is left over in a cycle: two cycles of 3 acquisitions with 2 channels give 1 + 1 = 2, not 3.
std::int32_t TVKTAcquisitionStore::GetLogicalAcquisitionCount() {
    if (FChannelCount <= 0) return 0;
    TAcqReadLock lock(this);
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < GetCycleCount(); ++i) total += GetCycles(i)->AcquisitionCount() / FChannelCount;
    return total;
}

// Finds a channel's acquisition in a logical acquisition of the program, or returns null. If the
// channels have equal counts it computes the place directly, which presumes complete sets stored
// in rising channel order; otherwise it numbers the acquisitions by the rule of CycleAcqVisit. The
// unnamed parameter has no effect.
TFloAcquisition* TVKTAcquisitionStore::AcquisitionByLogicalAcqNo(std::uint32_t program, std::int32_t,
                                                                  std::int32_t logical, std::int32_t channel) {
    const auto prog = static_cast<std::int32_t>(program);
    TAcqReadLock lock(this);
    std::int32_t maxCount = 0;
    const std::vector<std::int32_t> counts = CalcAcqsPerChannel(prog, maxCount, -1);
    const bool equal = std::adjacent_find(counts.begin(), counts.end(), std::not_equal_to<>()) == counts.end();
    if (equal) {
        // With 2 channels, logical 3 and channel 1 the target is 7. If the first matching cycle
        // holds 6 acquisitions, the target lies in the next one at index 7 - 6 = 1.
        const std::int64_t target = static_cast<std::int64_t>(FChannelCount) * logical + channel;
        std::int64_t offset = 0;
        for (std::int32_t i = 0; i < GetCycleCount(); ++i) {
            TCycle* cycle = GetCycles(i);
            if (!CycleMatches(cycle, prog)) continue;
            if (offset <= target && target < offset + cycle->AcquisitionCount())
                return cycle->Acquisitions(static_cast<std::int32_t>(target - offset));
            offset += cycle->AcquisitionCount();
        }
        return nullptr;
    }
    if (GetCycleCount() == 0 || FChannelCount <= 0 || maxCount <= 0) return nullptr;
    std::vector<bool> seen(static_cast<std::size_t>(FChannelCount), false);
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < GetCycleCount(); ++i) {
        TCycle* cycle = GetCycles(i);
        if (!CycleMatches(cycle, prog)) continue;
        std::fill(seen.begin(), seen.end(), true);
        for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
            TVKTFloAcquisition* acq = Checked(cycle->Acquisitions(a));
            if (seen[acq->ChannelNo]) {
                ++index;
                std::fill(seen.begin(), seen.end(), false);
            }
            if (index == logical && acq->ChannelNo == static_cast<std::uint32_t>(channel)) return acq;
            seen[acq->ChannelNo] = true;
        }
    }
    return nullptr;
}

void TVKTAcquisitionStore::doCreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor,
                                                    TFloatCube& temp, TAcqTimeCube& time) {
    // The results are made in the callers' storage, which is taken over first: a failure leaves them empty.
    TFloatCube f = std::move(fluor), t = std::move(temp);
    TAcqTimeCube x = std::move(time);
    fluor.clear();
    temp.clear();
    time.clear();
    TCubeVisitor visitor(types, f, t, x);
    CycleAcqVisit(program, visitor);
    fluor = std::move(f);
    temp = std::move(t);
    time = std::move(x);
}

void TVKTAcquisitionStore::SetCubeCacheEnabled(bool value) {
    TAcquisitionStore::SetCubeCacheEnabled(value);
    // Cubes grown for the cache's time off are no use once it holds whole ones; the next time off starts anew.
    std::lock_guard<std::mutex> lock(FGrownLock);
    FGrown.clear();
}

// With the cache on, the base class answers. With it off, the cubes kept for the program are
// extended by what came since the last request and then copied out, so a request during a run need
// not walk the whole store.
void TVKTAcquisitionStore::CreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor,
                                                  TFloatCube& temp, TAcqTimeCube& time) {
    if (GetCubeCacheEnabled()) {
        TAcquisitionStore::CreateAcquisitionCubes(program, types, fluor, temp, time);
        return;
    }
    fluor.clear();
    temp.clear();
    time.clear();
    TAcqReadLock read(this);
    // Taken after the read lock and held until the copy is made, since another reader could
    // otherwise change the same entry meanwhile. Code that needs both locks has to take them in
    // this order.
    std::lock_guard<std::mutex> lock(FGrownLock);
    auto it = std::find_if(FGrown.begin(), FGrown.end(), [&](const TGrownCubes& g) { return g.Program == program; });
    if (it == FGrown.end()) {
        FGrown.push_back(TGrownCubes{});
        it = FGrown.end() - 1;
        it->Program = program;
        it->Generation = 0;
    }
    try {
        Grow(*it);
        CopyOut(*it, types, fluor, temp, time);
    } catch (...) {
        // What the walk made before the failure is not kept: the next request walks whole and fails the same way.
        FGrown.erase(it);
        fluor.clear();
        temp.clear();
        time.clear();
        throw;
    }
}

// Brings the kept cubes up to date with the store. They are extended only if generation, sample
// count and channel count are unchanged and the walked cycles are still the same objects with
// fitting counts; otherwise they are dropped and walked from the start. The numbering has to stay
// that of CycleAcqVisit, or the cubes would differ from those of a whole walk. The caller holds
// the read lock and FGrownLock.
void TVKTAcquisitionStore::Grow(TGrownCubes& grown) {
    const std::uint64_t generation = FContentGeneration.load();
    const std::int32_t count = GetCycleCount();
    bool same = grown.Generation == generation && grown.Samples == FSampleCount && grown.Channels == FChannelCount &&
                grown.Cycles.size() <= static_cast<std::size_t>(count);
    // Only the last cycle walked may have grown since; the ones before it are as they were.
    for (std::size_t i = 0; same && i < grown.Cycles.size(); ++i) {
        // With 4, 4 and 2 acquisitions walked, a store that now has 4, 4, 3 and 1 passes, and the
        // walk goes on at index 2 of the third cycle. If the second cycle had 5, the test would
        // fail and the cubes would be built anew.
        TCycle* cycle = GetCycles(static_cast<std::int32_t>(i));
        const std::int32_t n = cycle->AcquisitionCount();
        same = cycle == grown.Cycles[i].first &&
               (i + 1 < grown.Cycles.size() ? n == grown.Cycles[i].second : n >= grown.Cycles[i].second);
    }
    if (!same) {
        const std::int32_t program = grown.Program;
        grown = TGrownCubes{};
        grown.Program = program;
        grown.Generation = generation;
        grown.Samples = FSampleCount;
        grown.Channels = FChannelCount;
        grown.Seen.assign(static_cast<std::size_t>(std::max(FChannelCount, 0)), false);
        grown.Counts.assign(grown.Seen.size(), 0);
    }
    // Starts at the last cycle walked, not after it, since that one may have got more
    // acquisitions.
    const std::size_t first = grown.Cycles.empty() ? 0 : grown.Cycles.size() - 1;
    for (std::size_t i = first; i < static_cast<std::size_t>(count); ++i) {
        TCycle* cycle = GetCycles(static_cast<std::int32_t>(i));
        const bool matches = CycleMatches(cycle, grown.Program);
        if (i == grown.Cycles.size()) {
            grown.Cycles.emplace_back(cycle, 0);
            // Done only when a cycle is first met. In a cycle that is continued, Seen keeps its
            // state, so that channel 1 arriving after channel 0 was walked still joins channel 0's
            // logical acquisition.
            if (matches) std::fill(grown.Seen.begin(), grown.Seen.end(), true);
        }
        std::int32_t& walked = grown.Cycles[i].second;
        const std::int32_t n = cycle->AcquisitionCount();
        if (!matches) {
            // Cycles of other programs are noted as walked too, because the comparison above goes
            // through the store's cycles by index.
            walked = n;
            continue;
        }
        for (; walked < n; ++walked) {
            TVKTFloAcquisition* acq = Checked(cycle->Acquisitions(walked));
            if (grown.Seen[acq->ChannelNo]) {
                ++grown.Logical;
                std::fill(grown.Seen.begin(), grown.Seen.end(), false);
            }
            grown.Seen[acq->ChannelNo] = true;
            ++grown.Counts[acq->ChannelNo];
            Write(grown, acq);
        }
    }
}

// Puts the acquisition into chunks, each a flat block for ChunkDepth logical acquisitions of all
// samples, ordered by sample, then logical acquisition, then channel. Growth adds chunks and keeps
// the order of the cells already written. If the depth were 8, with 2 channels, logical 9 and
// channel 1 would go to chunk 1, at (9 % 8) * 2 + 1 = 3 for sample 0 and 3 + 16 = 19 for sample 1.
void TVKTAcquisitionStore::Write(TGrownCubes& grown, TVKTFloAcquisition* acq) {
    std::int32_t n = acq->GetFloPointCount();
    if (n == 0) return;
    // A whole walk refuses such an acquisition when cubes are asked for; the cells of the samples are kept.
    if (n > grown.Samples) {
        grown.TooManyPoints = true;
        n = grown.Samples;
    }
    grown.LastWithPoints = grown.Logical;
    constexpr std::size_t depth = TGrownCubes::ChunkDepth;
    const auto channels = static_cast<std::size_t>(grown.Channels);
    const auto samples = static_cast<std::size_t>(std::max(grown.Samples, 0));
    const auto logical = static_cast<std::size_t>(grown.Logical);
    // A loop, because acquisitions without points advance the logical number without making
    // chunks, so more than one may be lacking.
    while (grown.Chunks.size() <= logical / depth) {
        TGrownCubes::TChunk& chunk = grown.Chunks.emplace_back();
        chunk.Fluor.assign(samples * depth * channels, 0.0);
        chunk.Temp.assign(samples * depth * channels, 0.0);
        chunk.Time.assign(samples * depth * channels, 0);
    }
    TGrownCubes::TChunk& chunk = grown.Chunks[logical / depth];
    const long double factor = TVKTFloAcquisition::FluorFactor(acq->IntegrationTime, acq->ReferenceValue, acq->ScalingFactor);
    // The same conversion through a signed 32-bit number as in TCubeVisitor, so that both ways
    // give equal times.
    const auto time = static_cast<std::uint32_t>(static_cast<std::int32_t>(acq->Time));
    std::size_t at = (logical % depth) * channels + acq->ChannelNo;
    for (std::int32_t s = 0; s < n; ++s, at += depth * channels) {
        chunk.Fluor[at] = FluorOf(acq->FloPoints[static_cast<std::size_t>(s)], factor);
        chunk.Temp[at] = acq->Temperature;
        chunk.Time[at] = time;
    }
}

// Builds the requested cubes from the chunks. The depth is the largest channel count, as maxCount
// is in CycleAcqVisit.
void TVKTAcquisitionStore::CopyOut(const TGrownCubes& grown, TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp,
                                   TAcqTimeCube& time) {
    const std::int32_t depth = grown.Counts.empty() ? 0 : *std::max_element(grown.Counts.begin(), grown.Counts.end());
    // A whole walk that fills no cube has no cell to fail on, so the test below applies only if
    // one is asked for. Channel 0 alone in one cycle and channel 1 alone in the next, both with
    // points, give a depth of 1 but a last logical number of 1, which throws.
    const bool any = types.Contains(BaseModel::aqtFluor) || types.Contains(BaseModel::aqtTemp) ||
                     types.Contains(BaseModel::aqtTime);
    // The cells a whole walk would find outside its cubes.
    if (any && (grown.TooManyPoints || grown.LastWithPoints >= depth)) RangeError();
    const auto channels = static_cast<std::size_t>(grown.Channels);
    constexpr std::size_t chunkDepth = TGrownCubes::ChunkDepth;
    // Logical acquisitions past the last one with points hold no cells: they stay 0.
    const std::size_t written = std::min(static_cast<std::size_t>(depth), grown.Chunks.size() * chunkDepth);
    auto fill = [&](auto& cube, auto cellsOf) {
        ShapeCube(cube, grown.Samples, depth, grown.Channels);
        // Has to come before matrix[written - 1], which would be out of range with nothing
        // written.
        if (channels == 0 || written == 0) return;
        for (std::size_t s = 0; s < cube.size(); ++s) {
            auto& matrix = cube[s];
            // A shaped cube keeps a sample's rows one after the other: a chunk's rows are copied at once.
            const bool together = matrix[written - 1].data() == matrix[0].data() + (written - 1) * channels;
            for (std::size_t a = 0; a < written; a += chunkDepth) {
                const auto* from = cellsOf(grown.Chunks[a / chunkDepth]).data() + s * chunkDepth * channels;
                // The last chunk may be used in part: with 10 written and a chunk depth of 8 the
                // copies are 8 and 2 rows.
                const std::size_t rows = std::min(chunkDepth, written - a);
                if (together)
                    std::copy_n(from, rows * channels, matrix[a].data());
                else
                    for (std::size_t r = 0; r < rows; ++r) std::copy_n(from + r * channels, channels, matrix[a + r].data());
            }
        }
    };
    using TChunk = TGrownCubes::TChunk;
    if (types.Contains(BaseModel::aqtFluor)) fill(fluor, [](const TChunk& c) -> const auto& { return c.Fluor; });
    if (types.Contains(BaseModel::aqtTemp)) fill(temp, [](const TChunk& c) -> const auto& { return c.Temp; });
    if (types.Contains(BaseModel::aqtTime)) fill(time, [](const TChunk& c) -> const auto& { return c.Time; });
}

// Keeps order and repeats, since the index in the result becomes the cube's row. Negative
// positions are refused because TFloVisitor uses them as indexes.
std::vector<std::int32_t> TVKTAcquisitionStore::PositionsOf(BaseModel::ISamplePosList* positions) {
    std::vector<std::int32_t> result;
    const std::int32_t n = positions->GetCount();
    result.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t p = positions->GetPosItem(i)->GetPosition();
        if (p < 0) RangeError();
        result.push_back(p);
    }
    return result;
}

namespace {
// The sample numbers of a cube: the rows asked for, else every sample of the store.
TSampleNoArray SampleNosOf(const std::vector<std::int32_t>* rows, std::int32_t sampleCount) {
    if (rows) return TSampleNoArray(rows->begin(), rows->end());
    TSampleNoArray nos(static_cast<std::size_t>(std::max(sampleCount, 0)));
    for (std::size_t i = 0; i < nos.size(); ++i) nos[i] = static_cast<std::int32_t>(i);
    return nos;
}
} // namespace

// Gives a fluorescence and a cycle number cube of equal shape, with sampleNos[r] naming the sample
// of row r. Null positions mean all samples, an empty list none. The results are built aside and
// handed over at the end, so a failure on the way leaves the three outputs empty.
void TVKTAcquisitionStore::GetFluorCycles(std::int32_t program, BaseModel::ISamplePosList* positions,
                                          TFloatCube& fluor, TFloatCube& cycles, TSampleNoArray& sampleNos) {
    TFloatCube f = std::move(fluor), c = std::move(cycles);
    fluor.clear();
    cycles.clear();
    sampleNos.clear();
    std::vector<std::int32_t> rows;
    if (positions) rows = PositionsOf(positions);
    TCyclesVisitor visitor(positions ? &rows : nullptr, f, c);
    CycleAcqVisit(program, visitor);
    TSampleNoArray nos = SampleNosOf(positions ? &rows : nullptr, FSampleCount);
    fluor = std::move(f);
    cycles = std::move(c);
    sampleNos = std::move(nos);
}

// Works like GetFluorCycles, with the temperature in the second cube; the last parameter has no
// effect.
void TVKTAcquisitionStore::GetFluorTemp(std::int32_t program, BaseModel::ISamplePosList* positions,
                                        TFloatCube& fluor, TFloatCube& temp, TSampleNoArray& sampleNos,
                                        std::int32_t) {
    TFloatCube f = std::move(fluor), t = std::move(temp);
    fluor.clear();
    temp.clear();
    sampleNos.clear();
    std::vector<std::int32_t> rows;
    if (positions) rows = PositionsOf(positions);
    TTempVisitor visitor(positions ? &rows : nullptr, f, t);
    CycleAcqVisit(program, visitor);
    TSampleNoArray nos = SampleNosOf(positions ? &rows : nullptr, FSampleCount);
    fluor = std::move(f);
    temp = std::move(t);
    sampleNos = std::move(nos);
}

void TVKTAcquisitionStore::processEnumCallback(const BaseModel::TAcquisitionCallback& callback, TCycle* cycle,
                                               std::int32_t index, TFloAcquisition* acquisition) {
    auto* acq = dynamic_cast<TVKTFloAcquisition*>(acquisition);
    if (!acq) throw Rtl::EInvalidCast("Invalid class typecast");
    for (std::int32_t s = 0; s < acq->GetFloPointCount(); ++s)
        callback(cycle->ProgramNo, cycle->SegmentNo, cycle->CycleNo, s, index, acq->ChannelNo, acq->Time,
                 acq->Temperature, acq->GetFluor(s));
}

// Adds a new acquisition to the cycle. The result is the count after adding, so the new one is at
// the result minus 1.
std::int32_t TVKTAcquisitionStore::AddRecoverAcquisition(TCycle* cycle) {
    cycle->AddAcquisition(Rtl::New<TVKTFloAcquisition>());
    return cycle->AcquisitionCount();
}

// Makes one row per channel with its integration times or reference values in store order, over
// all programs. Each row first has room for every acquisition and is cut at the end: channels 0,
// 1, 0 give rows of 2 and 1 values.
TFloatMatrix TVKTAcquisitionStore::CreateInfoMatrix(bool integrationTimes) {
    TAcqReadLock lock(this);
    std::size_t total = 0;
    for (std::int32_t i = 0; i < GetCycleCount(); ++i) total += static_cast<std::size_t>(GetCycles(i)->AcquisitionCount());
    TFloatMatrix result(static_cast<std::size_t>(std::max(FChannelCount, 0)), BaseModel::TFloatArray(total, 0.0));
    if (result.empty() || total == 0) return result;
    std::vector<std::size_t> filled(result.size(), 0);
    for (std::int32_t i = 0; i < GetCycleCount(); ++i) {
        TCycle* cycle = GetCycles(i);
        for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
            TVKTFloAcquisition* acq = Checked(cycle->Acquisitions(a));
            result[acq->ChannelNo][filled[acq->ChannelNo]++] =
                integrationTimes ? static_cast<double>(acq->IntegrationTime) : acq->ReferenceValue;
        }
    }
    for (std::size_t c = 0; c < result.size(); ++c) result[c].resize(filled[c]);
    return result;
}

// ---- Acquisition tables

Intf<IAcquisitionTable> TVKTAcquisitionStore::CreateAcquisitionTable() {
    Intf<BaseModel::IRWAcquisitionTable> table(Rtl::New<BaseModel::TRWAcquisitionTable>());
    table->SetItemClass(&intVKTExpModel::TVKTRWAcquisition::StaticClass());
    CreateAcquisitionTable(table.get());
    return table;
}

// Writes one row per sample and measurement. The numbering differs from CycleAcqVisit: a channel
// lower than the one before it opens a new measurement even if the current one lacks it, so
// channels 0, 2, 1 make two here and one there. The table is sized for the largest channel count
// first; a point that would fall beyond that throws ERangeError.
void TVKTAcquisitionStore::CreateAcquisitionTable(IAcquisitionTable* source) {
    Intf<BaseModel::IRWAcquisitionTable> table =
        Rtl::As<BaseModel::IRWAcquisitionTable>(Intf<IAcquisitionTable>(source));
    TAcqReadLock lock(this);
    table->Clear();
    table->SetChannelCount(FChannelCount);
    std::int32_t maxCount = 0;
    CalcAcqsPerChannel(-1, maxCount, -1);
    table->SetCount(FSampleCount * maxCount);
    std::int32_t logical = -1;
    for (std::int32_t i = 0; i < GetCycleCount(); ++i) {
        TCycle* cycle = GetCycles(i);
        std::int64_t previous = -1;
        for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
            TVKTFloAcquisition* acq = Checked(cycle->Acquisitions(a));
            // A channel that does not go up starts the next measurement.
            if (previous < 0 || static_cast<std::int64_t>(acq->ChannelNo) <= previous) ++logical;
            for (std::int32_t s = 0; s < acq->GetFloPointCount(); ++s) {
                // With 96 samples, sample 5 of measurement 2 is row 96 * 2 + 5 = 197.
                const std::int32_t index = FSampleCount * logical + s;
                if (index >= table->GetCount()) RangeError();
                BaseModel::TAcquisition* row = table->GetItems(index);
                // The columns common to the channels come from channel 0 alone; the others add
                // only their fluorescence.
                if (acq->ChannelNo == 0) {
                    row->ProgramNo = static_cast<std::int32_t>(cycle->ProgramNo);
                    row->SegmentNo = static_cast<std::int32_t>(cycle->SegmentNo);
                    row->CycleNo = static_cast<std::int32_t>(cycle->CycleNo);
                    row->SampleNo = s;
                    row->Error = acq->IsValid ? 0 : 1;
                    if (auto* plate = dynamic_cast<intVKTExpModel::TVKTAcquisition*>(row)) {
                        // The cast to a signed number stores 40000 as -25536; GetIntegrationTime
                        // turns the same two bytes back into 40000.
                        plate->SetIntgrTime(static_cast<std::int16_t>(acq->IntegrationTime));
                        plate->SetRefValue(acq->ReferenceValue);
                    }
                    row->Temperature = acq->Temperature;
                    row->Time = static_cast<double>(acq->Time);
                }
                row->SetRawFluor(static_cast<std::int32_t>(acq->ChannelNo), acq->GetFluor(s));
            }
            previous = acq->ChannelNo;
        }
    }
    // Drops the rows beyond the last measurement; with no acquisitions the count becomes 0.
    table->SetCount(FSampleCount * (logical + 1));
}

void TVKTAcquisitionStore::LoadFromAcqTable(IAcquisitionTable* table, std::int32_t channelCount) {
    Intf<IVKTLegacyData> data(Rtl::New<TVKTLegacyData>(table, channelCount));
    LoadLegacyData(data.get());
}

namespace {
std::uint32_t LegacyNumber(std::int32_t value) {
    if (value < 0) RangeError();
    return static_cast<std::uint32_t>(value);
}
std::uint32_t LegacyTime(double t) {
    // Fractions are cut off: 12.9 becomes 12. The test is written as a negation so that NaN, for
    // which both comparisons are false, is refused too.
    const double whole = std::trunc(t);
    if (!(whole >= 0.0 && whole <= 4294967295.0)) RangeError();
    return static_cast<std::uint32_t>(whole);
}
std::uint16_t LegacyIntegrationTime(std::int32_t t) {
    if (t < 0 || t > 65535) RangeError();
    return static_cast<std::uint16_t>(t);
}
} // namespace

// Rebuilds the store from flat records, each with one sample's channels. A table's values are
// taken as they are, with its reference values and integration times; values of other sources are
// first spread over a fixed range and get a fixed reference and time. CalcRawFluor turns each
// value into the raw point from which GetFluor gives it back, to single precision. On failure
// writing is ended and the exception goes on, but cycles already added are not taken back.
void TVKTAcquisitionStore::LoadLegacyData(ILegacyData* data) {
    double minimum = 1.7e308;
    double maximum = 5e-324;
    double scale = 0.0;
    StartWriting();
    try {
        const BaseModel::TLegacySource source = data->GetSource();
        Intf<IVKTLegacyData> plate;
        if (source == BaseModel::lsTable) {
            plate = Rtl::Supports<IVKTLegacyData>(data);
            if (!plate)
                throw Rtl::EAssertionFailed(std::string("Called ") + std::string(ClassName()) +
                                            ".LoadLegacyData with an invalid ILegacyData");
        } else {
            const std::int32_t records = data->GetCount();
            for (std::int32_t r = 0; r < records; ++r)
                for (std::int32_t c = 0; c < data->GetChannelCount(r); ++c) {
                    const double v = data->GetRawFluor(r, c);
                    minimum = std::min(minimum, v);
                    maximum = std::max(maximum, v);
                }
            // With values from 10 to 20 the scale is 6543.5: 10 becomes 100, 15 becomes 32817.5
            // and 20 becomes 65535.
            scale = 65435.0 / (maximum - minimum);
            // Constant data has no range to spread: every value becomes the bottom of the plate's range.
            if (!std::isfinite(scale)) scale = 0.0;
        }
        Initialize(data->GetSampleCount(), data->GetTotalChannelCount());
        auto valueOf = [&](std::int32_t r, std::int32_t c) {
            const double raw = data->GetRawFluor(r, c);
            return source == BaseModel::lsTable ? raw : (raw - minimum) * scale + 100.0;
        };
        TCycle* current = nullptr;
        std::int32_t groupStart = 0;
        std::int32_t opening = 0;
        const std::int32_t records = data->GetCount();
        for (std::int32_t r = 0; r < records; ++r) {
            const std::int32_t s = data->GetSampleNo(r);
            if (s < 0 || s >= FSampleCount) RangeError();
            const std::int32_t n = data->GetChannelCount(r);
            const std::uint32_t program = LegacyNumber(data->GetProgramNo(r));
            const std::uint32_t segment = LegacyNumber(data->GetSegmentNo(r));
            const std::uint32_t cycleNo = LegacyNumber(data->GetCycleNo(r));
            // Compared with the current cycle only, not with earlier ones: numbers that come back
            // after a change make another cycle, so the order of the records matters.
            if (!current || current->ProgramNo != program || current->SegmentNo != segment ||
                current->CycleNo != cycleNo) {
                auto* cycle = Rtl::New<TCycle>();
                cycle->ProgramNo = program;
                cycle->SegmentNo = segment;
                cycle->CycleNo = cycleNo;
                AddCycle(cycle, true);
                current = cycle;
                // Makes the next test true for any sample, so that a new cycle begins with new
                // acquisitions.
                opening = INT_MAX;
            }
            // opening is the sample that began the current group, and a sample not above it begins
            // the next. In 0, 1, 2, 0, 1, 2 the second 0 does so, while 1 and 2 join the group and
            // fill their points.
            if (opening >= s) {
                groupStart = current->AcquisitionCount();
                for (std::int32_t c = 0; c < n; ++c) {
                    auto* acq = Rtl::New<TVKTFloAcquisition>();
                    current->AddAcquisition(acq);
                    acq->ChannelNo = static_cast<std::uint32_t>(c);
                    // Makes room for all samples at once; points whose records do not come stay 0.
                    acq->SetFloPointCount(FSampleCount);
                    if (source == BaseModel::lsTable) {
                        acq->ReferenceValue = plate->GetReferenceValue(r);
                        acq->IntegrationTime = LegacyIntegrationTime(plate->GetIntegrationTime(r));
                    } else {
                        acq->ReferenceValue = 1.0;
                        acq->IntegrationTime = 10000;
                    }
                    // Time, temperature and validity are taken from the opening record; the
                    // records that join the group add only points.
                    acq->Time = LegacyTime(data->GetTime(r));
                    acq->Temperature = data->GetTemp(r);
                    acq->FloPoints[static_cast<std::size_t>(s)] = TVKTFloAcquisition::CalcRawFluor(
                        valueOf(r, c), acq->IntegrationTime, acq->ReferenceValue, TVKTFloAcquisition::DefaultScalingFactor);
                    acq->IsValid = data->GetErrorCode(r) == 0;
                }
                opening = s;
            } else {
                for (std::int32_t c = 0; c < n; ++c) {
                    // The group is the last one in its cycle, so a record with more channels than
                    // the opening record runs past the end and throws.
                    const std::int32_t index = groupStart + c;
                    if (index >= current->AcquisitionCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
                    auto* acq = dynamic_cast<TVKTFloAcquisition*>(current->Acquisitions(index));
                    if (!acq) throw Rtl::EInvalidCast("Invalid class typecast");
                    acq->FloPoints.at(static_cast<std::size_t>(s)) = TVKTFloAcquisition::CalcRawFluor(
                        valueOf(r, c), acq->IntegrationTime, acq->ReferenceValue, acq->ScalingFactor);
                }
            }
        }
    } catch (...) {
        StopWriting();
        throw;
    }
    StopWriting();
}

// ---- TVKTLegacyData

TVKTLegacyData::TVKTLegacyData(IAcquisitionTable* table, std::int32_t totalChannelCount)
    : FTable(table), FTotalChannelCount(totalChannelCount), FSampleCount(table->CalcMaxSampleNo() + 1) {}

std::int32_t TVKTLegacyData::GetIntegrationTime(std::int32_t r) {
    auto* row = dynamic_cast<intVKTExpModel::TVKTAcquisition*>(Row(r));
    if (!row) throw Rtl::EInvalidCast("Invalid class typecast");
    // The column holds the two bytes of the unsigned integration time.
    return static_cast<std::uint16_t>(row->GetIntgrTime());
}

double TVKTLegacyData::GetReferenceValue(std::int32_t r) {
    auto* row = dynamic_cast<intVKTExpModel::TVKTAcquisition*>(Row(r));
    if (!row) throw Rtl::EInvalidCast("Invalid class typecast");
    return row->GetRefValue();
}

namespace {
const Rtl::TClassRegistrar RegisterFloAcquisition(TVKTFloAcquisition::StaticClass());
const Rtl::TClassRegistrar RegisterStore(TVKTAcquisitionStore::StaticClass());
const BaseModel::TModelClassIdsRegistrar StoreClassIds({
    {"VKTAcquisitionStore", "VKT Acquisition Store", "Other", &TVKTAcquisitionStore::StaticClass()},
});
} // namespace

} // namespace VKTModel::impVKTAcquisitionStore
