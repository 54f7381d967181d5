/*
 * Builds the lid exceptions, reads a monotonic clock, streams communication log entries and maps
 * run states to display texts. An entry gets its fields from Init, from a stream or from a version
 * 1 item, and each of these also hands it the log data that GetSender later looks its text up in.
 * The run-state texts are registered during static initialisation, keyed by the type info that
 * TEMRunStateTypeInfo returns.
 */
#include "instrument/intZDInstrument.h"

#include "foundation/base/streams/QblXMLWriter.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"

#include <cstring>
#include <ctime>

namespace DeviceModel::intZDInstrument {

ELidError::ELidError(const std::string& format, BaseRuntime::TNelkoFormatArgs args, std::int32_t errorNo)
    : ERun(BaseRuntime::NelkoFmt, format, args, errorNo, BaseRuntime::NelkoES_Info) {}

// The text is passed twice because the format has two placeholders.
ELidOpened::ELidOpened(const std::string& aText)
    : ELidError("The instrument lid was opened during the %s.\r\nThe %s will be aborted!", {aText, aText}, 9154) {}

ELidIsOpen::ELidIsOpen(const std::string& aText)
    : ELidError("Please close the instrument lid before starting the %s.", {aText}, 9155) {}

} // namespace DeviceModel::intZDInstrument


namespace DeviceModel::intZDInstrument {

namespace {

// Stores the low byte first whatever the host's byte order; size must be 0 to 8, the length of the
// buffer.
void WriteLE(Rtl::TStream* stream, std::uint64_t value, int size) {
    std::uint8_t bytes[8];
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    stream->WriteBuffer(bytes, size);
}

std::uint64_t ReadLE(Rtl::TStream* stream, int size) {
    std::uint8_t bytes[8] = {};
    stream->ReadBuffer(bytes, size);
    std::uint64_t value = 0;
    // Starts at the highest byte: 34 12 (hex) gives 0x12, then 0x1234.
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

} // namespace

// ---- The performance counter and the communication log's entry record

std::int64_t PerformanceCounter() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t PerformanceFrequency() {
    timespec res{};
    // The counter is already scaled to nanoseconds, so the reported resolution does not matter; 0
    // means the clock could not be queried.
    return clock_getres(CLOCK_MONOTONIC, &res) == 0 ? 1000000000 : 0;
}

void TCommItem2::Assign(BaseRuntime::TEmbeddedObject* source) {
    // A source of another class, or null, leaves the entry unchanged.
    if (auto* s = dynamic_cast<TCommItem2*>(source)) {
        LogData = s->LogData;
        Sender = s->Sender;
        DateTime = s->DateTime;
    }
}

void TCommItem2::LoadFromStream(TEMCommLogData* logData, Rtl::TStream* stream) {
    // The pointer is not part of the record, so the caller supplies it.
    LogData = logData;
    const std::uint64_t bits = ReadLE(stream, 8);
    std::memcpy(&DateTime, &bits, sizeof DateTime);
    Sender = static_cast<TCommSender>(ReadLE(stream, 1));
}

// Field order and widths must match LoadFromStream: eight bytes of date-time bits, then one sender
// byte.
void TCommItem2::SaveToStream(TEMCommLogData*, Rtl::TStream* stream) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &DateTime, sizeof DateTime);
    WriteLE(stream, bits, 8);
    WriteLE(stream, static_cast<std::uint8_t>(Sender), 1);
}

void TCommItem2::UpgradeFromVersion1(TEMCommLogData* logData, IEMCommItem* oldItem) {
    LogData = logData;
    Rtl::Intf<BaseRuntime::ItcDateTime> dateTime = oldItem ? oldItem->GetDateTime() : nullptr;
    DateTime = dateTime ? dateTime->AsDateTime() : 0;
    // Anything but exactly "PC", a null item included, counts as the instrument.
    Sender = oldItem && oldItem->GetSender() == "PC" ? csComputer : csInstrument;
}

void TCommItem2::Init(TEMCommLogData* logData, double dateTime, TCommSender sender) {
    LogData = logData;
    DateTime = dateTime;
    Sender = sender;
}

std::string TCommItem2::GetSender() const {
    // A loaded sender byte may exceed the two-entry array, hence the range check.
    if (!LogData || Sender > csInstrument) return std::string();
    return LogData->SenderStrings[Sender];
}

// ---- TNelkoInstrEvent

void TNelkoInstrEvent::DoWriteToXML(BaseRuntime::TQblXMLWriter* writer) {
    TNelkoAppEvent::DoWriteToXML(writer);
    // Written also when empty: readers of the event log expect the element.
    WriteField(writer, "TechnicalMsg", FTechnicalMsg, false);
}

// ---- The run-state texts

const char* const RunStateTexts[5] = {"Not started yet", "Started and is not completed yet", "Started but aborted",
                                      "Completed", "Error"};

Rtl::PTypeInfo TEMRunStateTypeInfo() {
    // A function-local static is ready even when another static initialiser calls this first.
    static const Rtl::TTypeInfo info = [] {
        Rtl::TTypeInfo t;
        t.Kind = Rtl::tkInteger;
        t.Name = "TEMRunState";
        t.Data.MinValue = rsNotStarted;
        t.Data.MaxValue = rsError;
        return t;
    }();
    return &info;
}

namespace {
// The texts convert both ways while the library is loaded.
const Rtl::TIntegerConstsRegistrar RunStateConsts(
    TEMRunStateTypeInfo(),
    [](std::string_view ident, std::int64_t& value) {
        // The match is exact and case-sensitive: "Completed" is found at index 3, so value becomes
        // 3.
        for (std::int64_t i = rsNotStarted; i <= rsError; ++i)
            if (ident == RunStateTexts[i]) {
                value = i;
                return true;
            }
        return false;
    },
    [](std::int64_t value, std::string& ident) {
        if (value < rsNotStarted || value > rsError) return false;
        ident = RunStateTexts[value];
        return true;
    });
} // namespace

} // namespace DeviceModel::intZDInstrument
