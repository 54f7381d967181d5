#pragma once
// Packets of the older serial instrument network: addressed by a destination and a source character, with a
// two-character command code and sequence and a payload; their byte form, their 14-byte record form, and the
// check that turns a result code of the network library into an exception.

#include "instrument/anyport/ZTNetDefs.h"
#include "instrument/anyport/impIOPortClasses.h"
#include "instrument/anyport/intAnyPort.h"

#include <cstdint>
#include <string>

namespace DeviceModel::intZTNet {

using intDataPacket::TByteDynArray;
using ZTNetDefs::TZT_PACKET;

struct IZTNetPacket : virtual intDataPacket::IStringMappablePacket {
    TN_INTERFACE(IZTNetPacket, "{6AF95BD1-5548-4549-B062-2DCA3ACD2B87}");
    virtual std::string GetCmdCode() = 0;
    virtual TByteDynArray GetData() = 0;
    virtual char GetDest() = 0;
    virtual std::string GetSequence() = 0;
    virtual char GetSource() = 0;
    virtual void SetCmdCode(const std::string& value) = 0;
    virtual void SetData(const TByteDynArray& value) = 0;
    virtual void SetDest(char value) = 0;
    virtual void SetSequence(const std::string& value) = 0;
    virtual void SetSource(char value) = 0;
    virtual std::string GetDataAsString() = 0;
    // EZTNetBadHandle for a payload handle that is not registered.
    virtual void LoadFromZT_PACKET(const TZT_PACKET& aRecord) = 0;
    // The payload goes, zero-terminated, into aBuffer (payload length + 1 bytes), whose handle the record then
    // carries; the caller releases it (ZTNetDefs::ReleasePayload) when the record is no longer used.
    virtual void SaveToZT_PACKET(TZT_PACKET& aRecord, char* aBuffer) = 0;
    virtual void SetDataAsString(const std::string& value) = 0;
};

// Declared for the network's port service, direct port access and a simulated network library; nothing here
// implements or calls them.
struct IZTNETPortService : virtual intAnyPort::IPortService {
    TN_INTERFACE(IZTNETPortService, "{0B5E7C21-4A9D-4F63-8E2B-1C7D9A3F5E42}");
};
struct IZTNetPort_DAccess : virtual intAnyPort::IIOPort {
    TN_INTERFACE(IZTNetPort_DAccess, "{5D2A9E47-8B13-4C6F-9A71-2E4B6C8D0F13}");
};
struct IZTNETVirtualDLL : Rtl::IInterface {
    TN_INTERFACE(IZTNETVirtualDLL, "{8F4C1A36-2D7B-4E95-B0C3-6A1E9D2F7B84}");
};
struct IVirtualDLLAware : Rtl::IInterface {
    TN_INTERFACE(IVirtualDLLAware, "{3C9E5B72-6F1A-4D28-A4E6-7B0D2C8F1A95}");
};

class TZTNetPacket : public impIOPortClasses::TDataPacket, public virtual IZTNetPacket {
    TN_CLASS(TZTNetPacket, impIOPortClasses::TDataPacket, IZTNetPacket, intDataPacket::IStringMappablePacket)
    TN_FORWARD_IINTERFACE(impIOPortClasses::TDataPacket)
public:
    TZTNetPacket() = default;
    void AfterConstruction() override;
    void Assign(Rtl::TPersistent* source) override;

    // Destination, source, command code and sequence (two bytes each, zero where shorter), then the payload.
    TByteDynArray GetAsByteArray() override;
    std::string GetTypeAsString() override { return FCmdCode; }
    std::string GetTypeAsStringMapped() override { return FCmdCode; }
    // The 14-byte record with a payload handle valid until the write returns.
    void WriteToPort(Rtl::IInterface* aPort) override;

    std::string GetCmdCode() override { return FCmdCode; }
    TByteDynArray GetData() override { return FData; }
    char GetDest() override { return FDest; }
    std::string GetSequence() override { return FSequence; }
    char GetSource() override { return FSource; }
    void SetCmdCode(const std::string& value) override { FCmdCode = value; }
    void SetData(const TByteDynArray& value) override { FData = value; }
    void SetDest(char value) override { FDest = value; }
    void SetSequence(const std::string& value) override { FSequence = value; }
    void SetSource(char value) override { FSource = value; }
    std::string GetDataAsString() override { return std::string(FData.begin(), FData.end()); }
    void SetDataAsString(const std::string& value) override { FData.assign(value.begin(), value.end()); }
    void LoadFromZT_PACKET(const TZT_PACKET& aRecord) override;
    void SaveToZT_PACKET(TZT_PACKET& aRecord, char* aBuffer) override;

private:
    // Bytes 0 to 5 of the record (source always "H").
    void FillRecordHead(TZT_PACKET& aRecord);

    std::string FCmdCode;
    TByteDynArray FData;
    char FDest = '\0';
    std::string FSequence;
    char FSource = 'H';
};

// 0 for 0; any other code raises its exception ("ZTNET Error <code>: ...").
std::int32_t ZTCheck(std::int32_t aCode, const std::string& aContext);

} // namespace DeviceModel::intZTNet
