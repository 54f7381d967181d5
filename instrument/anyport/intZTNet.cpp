/*
 * Turns an instrument packet into a flat byte array or a TZT_PACKET record, reads it back from a
 * record, and maps numeric result codes to exceptions. A record carries its payload as a handle,
 * not inline. Both record writers share FillRecordHead and differ in who ends the handle:
 * SaveToZT_PACKET leaves that to the caller, while WriteToPort holds the handle just for the
 * write. LoadFromZT_PACKET copies the text out, so the packet no longer depends on the handle
 * afterwards.
 */
#include "instrument/anyport/intZTNet.h"

#include "foundation/base/objects/QblExceptions.h"
#include "platform/core/Format.h"

#include <cstring>

namespace DeviceModel::intZTNet {

using namespace ZTNetDefs;

void TZTNetPacket::AfterConstruction() {
    impIOPortClasses::TDataPacket::AfterConstruction();
    FSource = 'H';
}

void TZTNetPacket::Assign(Rtl::TPersistent* source) {
    impIOPortClasses::TDataPacket::Assign(source);
    // A source of another class, or null, fails the cast and leaves these five fields as they
    // were.
    if (auto* other = dynamic_cast<TZTNetPacket*>(source)) {
        FCmdCode = other->FCmdCode;
        FData = other->FData;
        FDest = other->FDest;
        FSource = other->FSource;
        FSequence = other->FSequence;
    }
}

TByteDynArray TZTNetPacket::GetAsByteArray() {
    TByteDynArray bytes(6 + FData.size(), 0);
    bytes[0] = static_cast<std::uint8_t>(FDest);
    bytes[1] = static_cast<std::uint8_t>(FSource);
    // Characters past the second are dropped, so a long code can't run into the sequence.
    for (std::size_t i = 0; i < 2 && i < FCmdCode.size(); ++i) bytes[2 + i] = static_cast<std::uint8_t>(FCmdCode[i]);
    for (std::size_t i = 0; i < 2 && i < FSequence.size(); ++i) bytes[4 + i] = static_cast<std::uint8_t>(FSequence[i]);
    // Zero bytes inside the payload survive here, unlike in the record form.
    std::copy(FData.begin(), FData.end(), bytes.begin() + 6);
    return bytes;
}

namespace {
// At most two characters from `offset`, then the zero that ends them (which may land in the next field).
void CopyShort(TZT_PACKET& aRecord, std::size_t offset, const std::string& text) {
    auto* bytes = reinterpret_cast<char*>(&aRecord);
    const std::size_t n = std::min<std::size_t>(2, text.size());
    for (std::size_t i = 0; i < n; ++i) bytes[offset + i] = text[i];
    bytes[offset + n] = '\0';
}

std::string ReadShort(const char* bytes) {
    std::string text;
    // The limit of two matters: a full field such as "RS" may have no zero of its own, because the
    // sequence follows it directly.
    for (std::size_t i = 0; i < 2 && bytes[i] != '\0'; ++i) text += bytes[i];
    return text;
}

// The payload as the record carries it: up to its first zero byte.
std::string PayloadText(const TByteDynArray& data) {
    std::string text(data.begin(), data.end());
    const auto zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}
} // namespace

void TZTNetPacket::FillRecordHead(TZT_PACKET& aRecord) {
    aRecord.Dest = FDest;
    aRecord.Source = 'H';
    // The code must go in before the sequence. The zero that ends "RS" lands on byte 4, where the
    // sequence's first character then replaces it; in the other order it would wipe that
    // character.
    CopyShort(aRecord, 2, FCmdCode);
    CopyShort(aRecord, 4, FSequence);
}

void TZTNetPacket::SaveToZT_PACKET(TZT_PACKET& aRecord, char* aBuffer) {
    FillRecordHead(aRecord);
    if (FData.empty()) {
        // Handle 0 stands for an empty payload, so aBuffer may be null in this case.
        SetPayloadHandle(aRecord, 0);
        return;
    }
    if (!aBuffer)
        throw BaseRuntime::EInternalError(Core::Format(
            "Internal error: aData argument was unassigned in a call to %s.SaveToZT_PACKET method!", {ClassName()}));
    std::memcpy(aBuffer, FData.data(), FData.size());
    // LoadFromZT_PACKET finds the end with strlen, so the text needs this zero: "xyz" takes 4
    // bytes of aBuffer.
    aBuffer[FData.size()] = '\0';
    SetPayloadHandle(aRecord, RegisterPayload(aBuffer));
}

void TZTNetPacket::LoadFromZT_PACKET(const TZT_PACKET& aRecord) {
    // The handle is resolved before a field is assigned, so an unknown handle throws and leaves
    // the packet unchanged.
    const std::uint32_t handle = GetPayloadHandle(aRecord);
    const char* text = nullptr;
    if (handle != 0) {
        text = ResolvePayload(handle);
        if (!text)
            throw EZTNetBadHandle(Core::Format(
                "ZTNET Error %d: The handle is corrupted. The record's payload handle %u is not known.", {4, handle}));
    }
    FDest = aRecord.Dest;
    FSource = aRecord.Source;
    FCmdCode = ReadShort(aRecord.CmdCode);
    FSequence = ReadShort(aRecord.Sequence);
    if (text) FData.assign(text, text + std::strlen(text));
    else FData.clear();
}

void TZTNetPacket::WriteToPort(Rtl::IInterface* aPort) {
    auto port = Rtl::Supports<intAnyPort::IStreamingPort>(aPort);
    Rtl::Assert(static_cast<bool>(port), "The aPort argument did not implement IIOPort!", "intZTNet");
    TZT_PACKET record;
    // FillRecordHead doesn't set every byte: with the sequence "1" its zero lands on byte 5 and
    // byte 6 stays unwritten.
    std::memset(&record, 0, sizeof(record));
    FillRecordHead(record);
    // Declared before the handle so that the text is destroyed after it.
    const std::string payload = PayloadText(FData);
    // The handle lives until the write returns: a receiver copies the payload during the write.
    TPayloadHandle handle(payload.c_str());
    SetPayloadHandle(record, handle.Handle());
    // The base step stamps the packet with the current time before the record goes out.
    impIOPortClasses::TDataPacket::WriteToPort(aPort);
    port->Write(&record, static_cast<std::int32_t>(sizeof(record)));
}

// Codes 1 to 11 have their own exception types; others, negative ones included, end in the default
// branch, so -1 gives "ZTNET Error -1: Unknown error."
std::int32_t ZTCheck(std::int32_t aCode, const std::string&) {
    switch (aCode) {
        case 0: return 0;
        case 1: throw EZTNetAbort(Core::Format("ZTNET Error %d: Unable to abort PCR.", {aCode}));
        case 2: throw EZTNetBadCommand(Core::Format("ZTNET Error %d: Command not supported at this time.", {aCode}));
        case 3:
            throw EZTNetBadData(Core::Format("ZTNET Error %d: The instrument responded with invalid data.", {aCode}));
        case 4: throw EZTNetBadHandle(Core::Format("ZTNET Error %d: The handle is corrupted.", {aCode}));
        case 5: throw EZTNetBadParam(Core::Format("ZTNET Error %d: The input parameters are invalid.", {aCode}));
        case 6:
            throw EZTNetBusy(Core::Format("ZTNET Error %d: The serial port is in use by another program.", {aCode}));
        case 7: throw EZTNetCancelled(Core::Format("ZTNET Error %d: The function was cancelled.", {aCode}));
        case 8:
            throw EZTNetComError(Core::Format("ZTNET Error %d: The instrument did not respond to the packet.", {aCode}));
        case 9: throw EZTNetNotFound(Core::Format("ZTNET Error %d: The object was not found.", {aCode}));
        case 10: throw EZTNetNotOk(Core::Format("ZTNET Error %d: The status was not OK.", {aCode}));
        case 11: throw EZTNetOutofMemory(Core::Format("ZTNET Error %d: Unable to allocate memory.", {aCode}));
        default: throw EZTNetAPIError(Core::Format("ZTNET Error %d: Unknown error.", {aCode}));
    }
}

} // namespace DeviceModel::intZTNet
