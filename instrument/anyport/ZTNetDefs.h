#pragma once
// The record through which packets of the older serial instrument network pass the network library interface,
// the errors of that library, and the table of payload handles that the record's 32-bit payload field carries.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Method.h"

#include <cstdint>

namespace DeviceModel::ZTNetDefs {

#pragma pack(push, 1)
// 14 bytes: destination, source, command code (2), sequence (2), four bytes this packet does not use, and the
// handle of a zero-terminated copy of the payload (little-endian; 0 for none).
struct TZT_PACKET {
    char Dest;
    char Source;
    char CmdCode[2];
    char Sequence[2];
    std::uint8_t Reserved[4];
    std::uint8_t Data[4];
};
#pragma pack(pop)
static_assert(sizeof(TZT_PACKET) == 14, "the network record is 14 bytes");

using TZTPacketMethod = Rtl::TMethod<void(const TZT_PACKET& aPacket)>;

TN_DECLARE_EXCEPTION(EZTNetAPIError, Rtl::Exception);
TN_DECLARE_EXCEPTION(EZTNetAbort, EZTNetAPIError);
TN_DECLARE_EXCEPTION(EZTNetBadCommand, EZTNetAPIError);
TN_DECLARE_EXCEPTION(EZTNetBadData, EZTNetAPIError);
TN_DECLARE_EXCEPTION(EZTNetBadHandle, EZTNetAPIError);
TN_DECLARE_EXCEPTION(EZTNetBadParam, EZTNetAPIError);
TN_DECLARE_EXCEPTION(EZTNetBusy, EZTNetAPIError);
TN_DECLARE_EXCEPTION(EZTNetCancelled, EZTNetAPIError);
TN_DECLARE_EXCEPTION(EZTNetComError, EZTNetAPIError);
TN_DECLARE_EXCEPTION(EZTNetNotFound, EZTNetAPIError);
TN_DECLARE_EXCEPTION(EZTNetNotOk, EZTNetAPIError);
TN_DECLARE_EXCEPTION(EZTNetOutofMemory, EZTNetAPIError);

class ESimulatorNotAssigned : public Rtl::Exception {
public:
    ESimulatorNotAssigned() : Rtl::Exception("Internal error: the Simulator property was not assigned!") {}
    const char* ClassName() const override { return "ESimulatorNotAssigned"; }
};
class ESimulatorRequired : public Rtl::Exception {
public:
    ESimulatorRequired()
        : Rtl::Exception("Internal error: this application is compiled to require an ZTNET DLL simulator!") {}
    const char* ClassName() const override { return "ESimulatorRequired"; }
};

// A process address does not fit the record, and must never leave the process: the record carries a handle of
// this table instead. A handle stays valid until it is released; 0 is never a handle.
std::uint32_t RegisterPayload(const char* aText);
// The text behind a handle; null for a handle that is not (or no longer) registered.
const char* ResolvePayload(std::uint32_t aHandle);
void ReleasePayload(std::uint32_t aHandle);
std::uint32_t GetPayloadHandle(const TZT_PACKET& aRecord);
void SetPayloadHandle(TZT_PACKET& aRecord, std::uint32_t aHandle);

// Holds a handle for a scope.
class TPayloadHandle {
public:
    explicit TPayloadHandle(const char* aText) : FHandle(RegisterPayload(aText)) {}
    ~TPayloadHandle() { ReleasePayload(FHandle); }
    TPayloadHandle(const TPayloadHandle&) = delete;
    TPayloadHandle& operator=(const TPayloadHandle&) = delete;
    std::uint32_t Handle() const { return FHandle; }

private:
    std::uint32_t FHandle;
};

} // namespace DeviceModel::ZTNetDefs
