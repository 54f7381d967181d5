#pragma once
// Data packets: the unit that controllers, transmitters and streaming ports exchange. A packet knows its time
// stamp, how often it was delivered and fetched, its type as text (some also as a byte), its byte form and how to
// write itself to a port.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DeviceModel::intDataPacket {

using TByteDynArray = std::vector<std::uint8_t>;

struct IDataPacket : BaseRuntime::IIntfPersistent {
    TN_INTERFACE(IDataPacket, "{25D1B7A6-99EA-401A-86E9-CBBA1DF364D2}");
    // aPort is a plain interface reference: a packet writes itself only to ports that offer what it needs.
    virtual void WriteToPort(Rtl::IInterface* aPort) = 0;
    virtual TByteDynArray GetAsByteArray() = 0;
    virtual std::int32_t GetDeliveredCount() = 0;
    virtual std::int32_t GetFetchedCount() = 0;
    virtual Rtl::TDateTime GetTimestamp() = 0;
    virtual std::string GetTypeAsString() = 0;
    virtual void SetTimestamp(Rtl::TDateTime value) = 0;
};

struct IByteMappablePacket : virtual IDataPacket {
    TN_INTERFACE(IByteMappablePacket, "{8613B050-B134-4D9A-B5DF-C311CF48AE08}");
    virtual std::uint8_t GetTypeAsByte() = 0;
};

struct IStringMappablePacket : virtual IDataPacket {
    TN_INTERFACE(IStringMappablePacket, "{6593BC1B-227C-4A6E-A7D9-08E9A0AFCD83}");
    // The packet type as text; the same as GetTypeAsString.
    virtual std::string GetTypeAsStringMapped() = 0;
};

using TPacketMethod = Rtl::TMethod<void(IDataPacket* aPacket)>;

} // namespace DeviceModel::intDataPacket
