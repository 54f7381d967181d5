#include "model/impTemperatureLog.h"
#include "model/tcStream.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace BaseModel {

using BaseRuntime::NelkoES_Warning;
using BaseRuntime::NelkoFmt;

namespace {

const Rtl::TClassRegistrar RegisterTemperatureLogClass(TEMTemperatureLog::StaticClass());

EEMException LogError(const std::string& text, std::int32_t number) {
    return EEMException(text, number, NelkoES_Warning);
}

} // namespace

std::int32_t TEMTemperatureLog::Add(std::uint32_t time, double temperature) {
    std::lock_guard lock(FLock);
    if (FCount >= GetCapacity()) Grow(FCount + 1);
    FTimes[static_cast<std::size_t>(FCount)] = time;
    FTemps[static_cast<std::size_t>(FCount)] = temperature;
    return FCount++;
}

void TEMTemperatureLog::Grow(std::int32_t n) {
    std::lock_guard lock(FLock);
    const std::int32_t m = std::max(n, GetCapacity());
    std::int32_t delta = 16;
    if (m > 64)
        delta = m / FGrowthFactor;
    else if (m < 9)
        delta = 4;
    SetCapacityPrim(m + delta);
}

void TEMTemperatureLog::Compact() {
    std::lock_guard lock(FLock);
    SetCapacityPrim(FCount);
}

void TEMTemperatureLog::SetCapacityPrim(std::int32_t value) {
    FTimes.resize(static_cast<std::size_t>(value), 0);
    FTemps.resize(static_cast<std::size_t>(value), 0.0);
}

void TEMTemperatureLog::SetCapacity(std::int32_t value) {
    if (value == GetCapacity()) return;
    std::lock_guard lock(FLock);
    if (value < FCount) throw LogError("Can't set the temperature log's capacity lower than the count!", 1042);
    SetCapacityPrim(value);
}

void TEMTemperatureLog::SetCount(std::int32_t value) {
    if (value == FCount) return;
    std::lock_guard lock(FLock);
    if (value < 0) throw LogError("The temperature log's count cannot be negative!", 1042);
    if (value > GetCapacity()) Grow(value);
    FCount = value;
}

void TEMTemperatureLog::SetGrowthFactor(std::int32_t value) {
    if (value == FGrowthFactor) return;
    std::lock_guard lock(FLock);
    if (value < 1) throw LogError("The array's growth factor must be at least 1!", 1043);
    FGrowthFactor = value;
}

double TEMTemperatureLog::GetTemperatures(std::int32_t index) {
    std::lock_guard lock(FLock);
    if (index < 0 || index >= FCount) return -1.0;
    return FTemps[static_cast<std::size_t>(index)];
}

std::uint32_t TEMTemperatureLog::GetTimes(std::int32_t index) {
    std::lock_guard lock(FLock);
    if (index < 0 || index >= FCount) return 0;
    return FTimes[static_cast<std::size_t>(index)];
}

double TEMTemperatureLog::GetMaxTemperature() {
    std::lock_guard lock(FLock);
    double result = 0.0;
    for (std::int32_t i = 0; i < FCount; ++i) result = std::max(result, FTemps[static_cast<std::size_t>(i)]);
    return result;
}

std::uint32_t TEMTemperatureLog::GetMaxTime() {
    std::lock_guard lock(FLock);
    return FCount > 0 ? FTimes[static_cast<std::size_t>(FCount - 1)] : 0;
}

void TEMTemperatureLog::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    auto* src = dynamic_cast<TEMTemperatureLog*>(source);
    if (!src || src == this) return;
    std::scoped_lock lock(FLock, src->FLock);
    FGrowthFactor = src->FGrowthFactor;
    FTimes.assign(src->FTimes.begin(), src->FTimes.begin() + src->FCount);
    FTemps.assign(src->FTemps.begin(), src->FTemps.begin() + src->FCount);
    FCount = src->FCount;
}

void TEMTemperatureLog::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    std::lock_guard lock(FLock);
    FCount = 0;
}

void TEMTemperatureLog::SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) {
    std::lock_guard lock(FLock);
    TEMRoot::SaveSummary(verbosity, writer);
    for (std::int32_t i = 0; i < FCount; ++i) {
        writer->OpenGroup("Measurement");
        writer->WriteDouble(FTemps[static_cast<std::size_t>(i)], "Temp");
        writer->WriteCardinal(FTimes[static_cast<std::size_t>(i)], "Time");
        writer->CloseGroup();
    }
}

void TEMTemperatureLog::SaveToFile(const std::string& fileName) {
    static_assert(std::endian::native == std::endian::little, "the file is written in the machine's byte order");
    Rtl::TOwned<Rtl::TMemoryStream> stream = Rtl::NewOwned<Rtl::TMemoryStream>();
    {
        std::lock_guard lock(FLock);
        std::uint8_t header[HeaderSize] = {};
        const std::size_t sigLength = std::strlen(Signature);
        header[0] = static_cast<std::uint8_t>(sigLength);
        std::memcpy(header + 1, Signature, sigLength);
        const std::int32_t version = FileVersion;
        std::memcpy(header + 26, &version, 4);
        stream->WriteBuffer(header, HeaderSize);
        stream->WriteBuffer(&FCount, 4);
        if (FCount > 0) {
            stream->WriteBuffer(FTemps.data(), static_cast<std::int64_t>(FCount) * 8);
            stream->WriteBuffer(FTimes.data(), static_cast<std::int64_t>(FCount) * 4);
        }
    }
    stream->SaveToFile(fileName);
}

void TEMTemperatureLog::LoadFromFile(const std::string& fileName) {
    Rtl::TOwned<Rtl::TMemoryStream> stream = Rtl::NewOwned<Rtl::TMemoryStream>();
    stream->LoadFromFile(fileName);
    stream->SetPosition(0);
    std::lock_guard lock(FLock);
    std::uint8_t header[HeaderSize];
    stream->ReadBuffer(header, HeaderSize);
    const std::size_t sigLength = std::strlen(Signature);
    if (header[0] != sigLength || std::memcmp(header + 1, Signature, sigLength) != 0)
        throw EEMException(NelkoFmt, "%s does not contain a valid temperature log (signature mismatch)!", {fileName},
                           1044, NelkoES_Warning);
    std::int32_t version = 0;
    std::memcpy(&version, header + 26, 4);
    if (version != FileVersion)
        throw EEMException(NelkoFmt, "%s does not contain a valid temperature log (version mismatch)!", {fileName},
                           1045, NelkoES_Warning);
    std::int32_t count = 0;
    stream->ReadBuffer(&count, 4);
    // The entries must be in the file before any is made: a damaged count must not allocate gigabytes.
    const std::int64_t available = stream->Size() - stream->Position();
    if (count < 0 || static_cast<std::int64_t>(count) * 12 > available)
        throw EEMException(NelkoFmt, "%s does not contain a valid temperature log (%d entries in %d bytes)!",
                           {fileName, count, available}, 1045, NelkoES_Warning);
    SetCount(count);
    if (count > 0) {
        stream->ReadBuffer(FTemps.data(), static_cast<std::int64_t>(count) * 8);
        stream->ReadBuffer(FTimes.data(), static_cast<std::int64_t>(count) * 4);
    }
}

void TEMTemperatureLog::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    std::lock_guard lock(FLock);
    SetCapacityPrim(FCount);
    tcStream::WriteArray("Times", FTimes, writer);
    tcStream::WriteArray("Temps", FTemps, writer);
}

void TEMTemperatureLog::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                       std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    TCardinalDynArray times;
    std::vector<double> temps;
    tcStream::ReadArray("Times", times, reader);
    tcStream::ReadArray("Temps", temps, reader);
    if (times.size() != temps.size())
        throw LogError("Internal error: attempted to load temperature log from a corrupted stream (number of time "
                       "stamps different from number of temperatures)!",
                       1041);
    if (version == 1)
        while (!times.empty() && times.back() == 0 && temps.back() == 0.0) {
            times.pop_back();
            temps.pop_back();
        }
    std::lock_guard lock(FLock);
    FTimes = std::move(times);
    FTemps = std::move(temps);
    FCount = static_cast<std::int32_t>(FTimes.size());
}

} // namespace BaseModel
