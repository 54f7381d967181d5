#include "instrument/plate/intVKTExpModel.h"

#include "platform/rtl/Streams.h"

#include <cstring>

namespace VKTModel::intVKTExpModel {

void TVKTAcquisition::Assign(BaseRuntime::TEmbeddedObject* aSource) {
    BaseModel::T8ByteFluorAcquisition::Assign(aSource);
    if (const auto* other = dynamic_cast<const TVKTAcquisition*>(aSource)) {
        FIntgrTime = other->FIntgrTime;
        FRefValue = other->FRefValue;
    }
}

void TVKTAcquisition::SaveOwnPart(std::vector<std::uint8_t>& aOut) const {
    const auto time = static_cast<std::uint16_t>(FIntgrTime);
    aOut.push_back(static_cast<std::uint8_t>(time & 0xFF));
    aOut.push_back(static_cast<std::uint8_t>(time >> 8));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &FRefValue, sizeof bits);
    for (int i = 0; i < 8; ++i) aOut.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void TVKTAcquisition::LoadOwnPart(const std::vector<std::uint8_t>& aIn, std::size_t& aOffset) {
    if (aOffset + 10 > aIn.size()) throw Rtl::EReadError("Stream read error");
    FIntgrTime = static_cast<std::int16_t>(aIn[aOffset] | (aIn[aOffset + 1] << 8));
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(aIn[aOffset + 2 + static_cast<std::size_t>(i)]) << (8 * i);
    std::memcpy(&FRefValue, &bits, sizeof bits);
    aOffset += 10;
}

BaseModel::TAcqColInfoDynArray TVKTAcquisition::GetColumnInfoArray() const {
    BaseModel::TAcqColInfoDynArray info = BaseModel::T8ByteFluorAcquisition::GetColumnInfoArray();
    for (const auto& [name, width] : OwnColumns()) info.push_back({name, width});
    return info;
}

void TVKTAcquisition::GetFieldRefs(BaseModel::TAcqFieldRefs& refs, std::int32_t& count) {
    BaseModel::T8ByteFluorAcquisition::GetFieldRefs(refs, count);
    if (refs.size() < static_cast<std::size_t>(count) + 2) refs.resize(static_cast<std::size_t>(count) + 2);
    refs[static_cast<std::size_t>(count)] = &FIntgrTime;
    refs[static_cast<std::size_t>(count) + 1] = &FRefValue;
    count += 2;
}

void TVKTAcquisition::LoadFromStream(Rtl::TStream* stream) {
    BaseModel::T8ByteFluorAcquisition::LoadFromStream(stream);
    std::vector<std::uint8_t> own(10);
    stream->ReadBuffer(own.data(), 10);
    std::size_t offset = 0;
    LoadOwnPart(own, offset);
}

void TVKTAcquisition::SaveToStream(Rtl::TStream* stream) {
    BaseModel::T8ByteFluorAcquisition::SaveToStream(stream);
    std::vector<std::uint8_t> own;
    SaveOwnPart(own);
    stream->WriteBuffer(own.data(), static_cast<std::int64_t>(own.size()));
}

// ---- TVKTCommItem2

namespace {
std::int32_t ReadInt32(Rtl::TStream* aStream) {
    std::uint8_t b[4];
    aStream->ReadBuffer(b, 4);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                     (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}
void WriteInt32(Rtl::TStream* aStream, std::int32_t aValue) {
    const auto v = static_cast<std::uint32_t>(aValue);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    aStream->WriteBuffer(b, 4);
}
} // namespace

void TVKTCommItem2::Init(DeviceModel::intZDInstrument::TEMCommLogData* aLogData, double aDateTime,
                         DeviceModel::intZDInstrument::TCommSender aSender, intVKTDevice::IVKTDataPacket* aPacket) {
    TCommItem2::Init(aLogData, aDateTime, aSender);
    if (!aPacket) return;
    SetMsgId(aPacket->GetMsgId());
    SetParams(aPacket->GetParams());
}

void TVKTCommItem2::Assign(BaseRuntime::TEmbeddedObject* aSource) {
    TCommItem2::Assign(aSource);
    if (const auto* other = dynamic_cast<const TVKTCommItem2*>(aSource)) {
        FMsgId = other->FMsgId;
        FChannelId = other->FChannelId;
        FParams = other->FParams;
    }
}

void TVKTCommItem2::LoadFromStream(DeviceModel::intZDInstrument::TEMCommLogData* aLogData, Rtl::TStream* aStream) {
    TCommItem2::LoadFromStream(aLogData, aStream);
    SetMsgId(ReadInt32(aStream));
    SetChannelId(ReadInt32(aStream));
    const std::int32_t length = ReadInt32(aStream);
    if (length <= 0) return;
    std::string text(static_cast<std::size_t>(length), '\0');
    aStream->ReadBuffer(text.data(), length);
    SetParams(text);
}

void TVKTCommItem2::SaveToStream(DeviceModel::intZDInstrument::TEMCommLogData* aLogData, Rtl::TStream* aStream) {
    TCommItem2::SaveToStream(aLogData, aStream);
    WriteInt32(aStream, FMsgId);
    WriteInt32(aStream, FChannelId);
    WriteInt32(aStream, static_cast<std::int32_t>(FParams.size()));
    if (!FParams.empty()) aStream->WriteBuffer(FParams.data(), static_cast<std::int64_t>(FParams.size()));
}

} // namespace VKTModel::intVKTExpModel
