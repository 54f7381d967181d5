#pragma once
// The transport of the object-server client: one TCP connection (POSIX socket, poll time-outs), the text
// handshake, the server's features derived from its version, the login that yields the session id, chunks
// framed on the wire, and large requests and replies moved through shared-memory regions.

#include "foundation/util/time/tcVersion.h"
#include "persistence/client/qdUtil.h"

#include <atomic>
#include <mutex>

namespace BaseStore {

struct IqdTCPClient : Rtl::IInterface {
    TN_INTERFACE(IqdTCPClient, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F20}");
    virtual void Connect(Intf<ItcError>& error) = 0;
    virtual void Disconnect(Intf<ItcError>& error) = 0;
    virtual bool GetConnected() = 0;
    // TimeoutMs: -2 no limit, -1 the connection's read time-out.
    virtual void SendReceive(Intf<ItcIFF>& chunk, std::int32_t timeoutMs, Intf<ItcError>& error) = 0;
    virtual std::string GetHost() = 0;
    virtual void SetHost(const std::string& host) = 0;
    virtual bool GetSharedMemoryEnabled() = 0;
    virtual std::int32_t GetPort() = 0;
    virtual void SetPort(std::int32_t port) = 0;
    virtual TqdServerFeatures GetServerFeatures() = 0;
    virtual std::string GetSessionID() = 0;
    virtual void SetSessionID(const std::string& id) = 0;
    virtual void EnableSharedMemoryTransfers(Intf<ItcError>& error) = 0;
    virtual void DisableSharedMemoryTransfers(Intf<ItcError>& error) = 0;
    // The account that the login sends (user name and password); kept only in memory, cleared on Disconnect.
    virtual void SetAccount(const std::string& user, const std::string& password) = 0;
    // Requests that went through a shared-memory region since creation.
    virtual std::int64_t GetSharedMemoryRequests() = 0;
};

struct CoqdTCPClient {
    static Intf<IqdTCPClient> CreateInstance(const std::string& host, std::int32_t port, TqdConnectionProtocol protocol);
};

namespace qdCommunication {
// The feature set of a server announcing Version (the encoded value of the version text).
TqdServerFeatures FeaturesOfVersion(BaseRuntime::ItcVersion* version);
// The error record a chunk "EMSG" carries; E_DVR_ConversionFailed for anything else.
Intf<ItcError> IFFToError(ItcIFF* chunk);
// Requests larger than this go through a region while transfers are enabled.
inline constexpr std::int32_t ShmRequestLimit = 0x7FFF;
} // namespace qdCommunication

} // namespace BaseStore
