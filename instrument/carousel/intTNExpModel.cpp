/*
 * Moves the family's communication-log items to and from a binary stream, upgrades older items,
 * and fills the small value classes of the family header. A log item is stored as the base item's
 * part followed by command byte, data length, data and processor type, and loading and saving must
 * keep that order in step. An item holds just the number of its processor and finds the display
 * name through the log data it belongs to. The SAM file information is streamed by key instead, so
 * the order of its values is not what identifies them.
 */
#include "instrument/carousel/intTNExpModel.h"

#include "foundation/base/streams/intSerializer.h"
#include "platform/rtl/Streams.h"

namespace TNModel {

// Standard, negative and positive samples get the codes 1 to 3; a sample type without a case of
// its own falls to 0.
std::int32_t SAMToTN4SampleType(BaseModelSupport::TAbtSampleType aSampleType) {
    switch (aSampleType) {
    case BaseModelSupport::abtstStandard:
        return 1;
    case BaseModelSupport::abtstNegative:
        return 2;
    case BaseModelSupport::abtstPositive:
        return 3;
    default:
        return 0;
    }
}

// ---- TTNGarbageArticle

TTNGarbageArticle::TTNGarbageArticle(const std::string& aAuthor, const std::string& aName, ITNInstrument* aInstrument,
                                     std::uint8_t aData, std::string aMessage)
    : TPubArticle(aAuthor, aName, 0), FInstrument(aInstrument), FData(aData), FMessage(std::move(aMessage)) {}

// ---- TTNCommItem2

namespace {
// Builds the value from 1 to 8 bytes, lowest first, whatever the host's byte order: 2C 01 00 00 is
// folded from the last byte down to 0x12C, that is 300. A size above 8 would overrun the buffer.
std::uint64_t ReadLE(Rtl::TStream* stream, int size) {
    std::uint8_t bytes[8] = {};
    stream->ReadBuffer(bytes, size);
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}
void WriteLE(Rtl::TStream* stream, std::uint64_t value, int size) {
    std::uint8_t bytes[8];
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    stream->WriteBuffer(bytes, size);
}
} // namespace

// The base copies its part from the source first; a source that is no family item then leaves
// command, data and processor type as they were.
void TTNCommItem2::Assign(BaseRuntime::TEmbeddedObject* source) {
    TCommItem2::Assign(source);
    if (auto* s = dynamic_cast<TTNCommItem2*>(source)) {
        Command = s->Command;
        Data = s->Data;
        ProcType = s->ProcType;
    }
}

// Reads into locals and assigns the three family fields at the end, so a failure part-way leaves
// them unchanged, although the base part is loaded by then.
void TTNCommItem2::LoadFromStream(DeviceModel::intZDInstrument::TEMCommLogData* logData, Rtl::TStream* stream) {
    TCommItem2::LoadFromStream(logData, stream);
    const auto command = std::uint8_t(ReadLE(stream, 1));
    const auto length = std::int32_t(std::uint32_t(ReadLE(stream, 4)));
    std::vector<std::uint8_t> data;
    if (length > 0) {
        // A length beyond what the stream still holds is damaged data, refused before anything is allocated.
        const std::int64_t left = stream->Size() - stream->Position();
        if (std::int64_t(length) > left)
            throw Rtl::EReadError("Communication item data length " + std::to_string(length) + " exceeds the " +
                                  std::to_string(left < 0 ? 0 : left) + " bytes left in the stream");
        data.resize(std::size_t(length));
        stream->ReadBuffer(data.data(), length);
    }
    const auto procType = std::uint8_t(ReadLE(stream, 1));
    Command = command;
    Data = std::move(data);
    // The value later indexes the four processor names, so a stored number above 3 becomes the
    // PIC.
    ProcType = procType <= ptPHOTOMETER ? TProcType(procType) : ptPIC;
}

// Counterpart of LoadFromStream: with three data bytes the family part takes 1 + 4 + 3 + 1 = 9
// bytes.
void TTNCommItem2::SaveToStream(DeviceModel::intZDInstrument::TEMCommLogData* logData, Rtl::TStream* stream) {
    TCommItem2::SaveToStream(logData, stream);
    WriteLE(stream, Command, 1);
    WriteLE(stream, std::uint32_t(Data.size()), 4);
    if (!Data.empty()) stream->WriteBuffer(Data.data(), std::int64_t(Data.size()));
    WriteLE(stream, std::uint8_t(ProcType), 1);
}

void TTNCommItem2::UpgradeFromVersion1(DeviceModel::intZDInstrument::TEMCommLogData* logData,
                                       DeviceModel::intZDInstrument::IEMCommItem* oldItem) {
    TCommItem2::UpgradeFromVersion1(logData, oldItem);
    // The family interface shares the generic item's identifier: only a real family item may be read as one.
    auto* item = dynamic_cast<ITNCommItem*>(oldItem);
    if (!item) Rtl::RaiseIntfCastError();
    ProcType = item->GetProcType();
    Command = item->GetCmd();
    // A null data pointer stands for no data bytes and becomes an empty vector.
    TIOCommandData data = item->GetData();
    Data = data ? *data : std::vector<std::uint8_t>();
}

void TTNCommItem2::Init(TTNCommLogData* logData, double time, DeviceModel::intZDInstrument::TCommSender sender,
                        TProcType procType, std::uint8_t command, const TIOCommandData& data) {
    TCommItem2::Init(logData, time, sender);
    ProcType = procType;
    Command = command;
    Data = data ? *data : std::vector<std::uint8_t>();
}

// Decimal values with a space after each, the last included: the bytes 1 and 255 give "1 255 ".
std::string TTNCommItem2::DataAsLogString() const {
    std::string text;
    for (auto b : Data) text += std::to_string(int(b)) + " ";
    return text;
}

std::string TTNCommItem2::GetProcessor() const {
    // A missing log or one of another class makes the cast null, and the name is then empty.
    auto* data = dynamic_cast<TTNCommLogData*>(LogData);
    return data ? data->ProcNames[ProcType] : std::string();
}

// ---- TSAMFileInfo

void TSAMFileInfo::Assign(const TSAMFileInfo* aSource) {
    if (!aSource) return;
    QVTBBatchId = aSource->QVTBBatchId;
    CarouselId = aSource->CarouselId;
}

void TSAMFileInfo::Clear() {
    CarouselId.clear();
    QVTBBatchId.clear();
    Exists = false;
}

void TSAMFileInfo::LoadFromStream(BaseRuntime::IQblStreamReader* aReader) {
    CarouselId = aReader->ReadString("CarouselId", CarouselId);
    Exists = aReader->ReadBoolean("Exists", Exists);
}

void TSAMFileInfo::SaveToStream(BaseRuntime::IQblStreamWriter* aWriter) {
    aWriter->WriteString(CarouselId, "CarouselId");
    aWriter->WriteBoolean(Exists, "Exists");
}

} // namespace TNModel
