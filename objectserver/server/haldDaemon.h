#pragma once
// The daemon: the object server's TCP front end. Configured from the "HalvernDaemon" element of the server's
// configuration, it owns from then on the store facade, the session manager over it and both command
// processors, and a TCP server whose connection threads speak the wire protocol. The server window configures,
// starts and stops it and asks it for its session manager (ItcGLOS).
//
// It listens on 127.0.0.1 unless the configuration names addresses ("HalvernDaemon"/"command"/"tcpip"/
// "address", one element per IPv4 or IPv6 literal); port 0 lets the system choose a free port.
//
// "HalvernDaemon"/"limits" bounds what peers that have not logged in may hold (each a child element, whole
// numbers from 1): "preLoginChunkBytes" (16384), "loginTimeoutMs" (30000), "maxUnauthenticated" (64) and
// "maxConnections" (1024, logged in or not).

#include "objectserver/server/haldLog.h"
#include "objectserver/server/haldTCPServer.h"
#include "objectserver/shared/haldUtil.h"
#include "objectserver/store/tcXDM.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Vantor4 {

// Why the last start failed, for the program that shows it.
struct IhaldStartFailure : Rtl::IInterface {
    TN_INTERFACE(IhaldStartFailure, "{9E4B2D71-5C38-4A06-B8F1-2D7E6A9C4B35}");
    // Empty after a successful start (and before any).
    virtual std::string GetStartError() = 0;
};

class TtcHalvernDaemon : public Rtl::TInterfacedObject, public ItcHalvernDaemon, public IhaldStartFailure {
    TN_CLASS(TtcHalvernDaemon, Rtl::TInterfacedObject, ItcHalvernDaemon, IhaldStartFailure)
public:
    static constexpr const char* VersionText = "5.3.11";

    TtcHalvernDaemon();
    ~TtcHalvernDaemon() override;

    // Besides its own interfaces, the daemon hands out the session manager it holds for ItcGLOS.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return Rtl::TInterfacedObject::_AddRef(); }
    std::int32_t _Release() override { return Rtl::TInterfacedObject::_Release(); }

    bool GetAllowNewConnections() override { return FAcceptNew; }
    void SetAllowNewConnections(bool allow) override { FAcceptNew = allow; }
    std::string GetConfiguration() override { return FConfiguration; }
    std::int32_t GetUserCount() override;
    bool IsConfigured() override { return FConfigured; }
    bool IsRunning() override { return FRunning; }
    void Configure(const std::string& text, Rtl::Intf<BaseRuntime::ItcError>& status) override;
    void Start() override;
    void Stop() override;
    std::string GetStartError() override { return FStartError; }

    // The port configured (-1 before); the port listened on while running (0 otherwise).
    std::int32_t ConfiguredPort() const { return FPort; }
    std::uint16_t BoundPort() const;
    // The addresses listened on (127.0.0.1 when the configuration names none).
    std::vector<std::string> Addresses() const { return FAddresses; }
    std::vector<std::string> AllowedProtocols() const { return FAllowedProtocols; }
    // Connections whose threads run, and those of them not logged in.
    std::size_t ConnectionCount() const;
    std::size_t UnauthenticatedCount() const;
    // Waits until ConnectionCount() is count, at most bound; whether it came to be.
    bool WaitForConnectionCount(std::size_t count, std::chrono::milliseconds bound) const;
    // Connections refused for the bounds since the start.
    std::size_t RefusedCount() const;
    // The command log that Start opens (the process's one by default).
    void SetCommandLog(const Rtl::Intf<IhaldCommandLog>& log) { FCommandLog = log; }
    // Waits of the connections, for tests: applied at the next Start.
    void SetConnectionTimes(std::int32_t readTimeoutMs, std::int32_t disconnectDelayMs);

private:
    void Clear();
    void ConfigureSteps(const std::string& text, Rtl::Intf<BaseRuntime::ItcError>& status);
    std::shared_ptr<ThlvConnectionOptions> ConnectionOptions();

    std::atomic<bool> FAcceptNew{true};
    std::unique_ptr<ThaldTCPServer> FServer;
    Rtl::Intf<IcpiCommandLineInterface> FCommandLineProcessor;
    Rtl::Intf<IcpiInterchangeFileFormat> FChunkProcessor;
    std::string FConfiguration;
    Rtl::Intf<ItcGLOS> FSessionManager;
    bool FConfigured = false;
    bool FRunning = false;
    std::string FStartError;
    std::vector<std::string> FAllowedProtocols;
    Rtl::Intf<BaseRuntime::ItcVersion> FVersion;
    Rtl::Intf<ItcXDMService> FStore;
    std::int32_t FPort = -1;
    std::vector<std::string> FAddresses;
    Rtl::Intf<IhaldCommandLog> FCommandLog;
    std::int32_t FReadTimeoutMs = hlvWire::ReadTimeoutMs;
    std::int32_t FDisconnectDelayMs = hlvWire::DisconnectDelayMs;
    std::uint64_t FPreLoginChunkLimit = hlvWire::PreLoginChunkLimit;
    std::int32_t FLoginTimeoutMs = hlvWire::LoginTimeoutMs;
    std::size_t FMaxUnauthenticated = hlvWire::MaxUnauthenticatedConnections;
    std::size_t FMaxConnections = hlvWire::MaxConnections;
};

struct CoHalvernDaemon {
    static Rtl::Intf<ItcHalvernDaemon> CreateInstance();
};

namespace haldDaemon {
// The protocols a client may choose: "iff" (chunks) always by default, "cl" (command line) only when the
// configuration's "protocols" text names it.
inline constexpr const char* DefaultProtocols = "iff";
// The names of a comma-separated list, each once; empty when it names anything but "iff" and "cl".
std::vector<std::string> ProtocolsOf(const std::string& text);
// The local block key of the configured command-log folder.
extern const std::vector<std::string> LogFileKey;
// The configuration's port text as a port: a decimal number, else a TCP service name; -1 when neither.
std::int32_t PortOf(const std::string& text);
} // namespace haldDaemon

} // namespace Vantor4
