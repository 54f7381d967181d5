#include "objectserver/server/haldDaemon.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/errors/tcLog.h"
#include "foundation/util/time/tcVersion.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/tcLocalBlock.h"
#include "objectserver/shared/pirnUtil.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <charconv>

#include <netdb.h>
#include <netinet/in.h>

using namespace BaseRuntime;

namespace Vantor4 {

namespace haldDaemon {
const std::vector<std::string> LogFileKey{"/etc/hald/config", "logfile"};

std::int32_t PortOf(const std::string& text)
{
    const std::string trimmed = Rtl::Trim(text);
    std::int64_t number = 0;
    const char* end = trimmed.data() + trimmed.size();
    auto [at, error] = std::from_chars(trimmed.data(), end, number);
    if (!trimmed.empty() && error == std::errc() && at == end)
        return number >= 0 && number <= 65535 ? static_cast<std::int32_t>(number) : -1;
    if (trimmed.empty())
        return -1;
    servent entry{};
    servent* found = nullptr;
    char buffer[4096];
    if (::getservbyname_r(trimmed.c_str(), "tcp", &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return -1;
    return ntohs(static_cast<std::uint16_t>(found->s_port));
}
std::vector<std::string> ProtocolsOf(const std::string& text)
{
    std::vector<std::string> protocols;
    const TtcStringArray names = tcUtil::Split(",", text, 0);
    for (std::int32_t i = 0; i < names.Length(); ++i) {
        const std::string name = Rtl::Trim(names[i]);
        if (name != "iff" && name != "cl")
            return {};
        if (std::find(protocols.begin(), protocols.end(), name) == protocols.end())
            protocols.push_back(name);
    }
    return protocols;
}

} // namespace haldDaemon

namespace {
const std::string DaemonPath[] = {"HalvernDaemon"};
const std::string PortPath[] = {"HalvernDaemon", "command", "tcpip", "port"};
const std::string TcpipPath[] = {"HalvernDaemon", "command", "tcpip"};
const std::string XdmInitPath[] = {"HalvernDaemon", "xdmInit"};
const std::string LogFilePath[] = {"HalvernDaemon", "command", "logfile"};
const std::string ProtocolsPath[] = {"HalvernDaemon", "command", "protocols"};
const std::string LimitsPath[] = {"HalvernDaemon", "limits"};

// A limit's text: a whole number from 1 to Most; absent means Default, anything else -1.
std::int64_t LimitOf(IxmlReader* limits, const std::string& name, std::int64_t fallback, std::int64_t most)
{
    if (!limits)
        return fallback;
    std::string text;
    const std::string path[] = {name};
    limits->GetRipper()->RipAsString(path, text, "");
    text = Rtl::Trim(text);
    if (text.empty())
        return fallback;
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && value >= 1 && value <= most ? value : -1;
}

bool FailedStatus(ItcError* status) { return !status || status->GetSeverity() >= esWarning; }
} // namespace

TtcHalvernDaemon::TtcHalvernDaemon()
    : FVersion(CotcVersion::CreateInstance(VersionText)),
      FCommandLog(GetCommandLog())
{
    FAllowedProtocols = haldDaemon::ProtocolsOf(haldDaemon::DefaultProtocols);
    haldError::LogError(S_HALD_DaemonCreated);
}

TtcHalvernDaemon::~TtcHalvernDaemon()
{
    try {
        Stop();
    } catch (...) {
    }
    Clear();
}

Rtl::HRESULT TtcHalvernDaemon::QueryInterface(const Rtl::TGUID& iid, void** obj)
{
    if (iid == ItcGLOS::IID) {
        if (FSessionManager)
            return FSessionManager->QueryInterface(iid, obj);
        *obj = nullptr;
        return Rtl::E_NOINTERFACE;
    }
    return Rtl::TInterfacedObject::QueryInterface(iid, obj);
}

std::int32_t TtcHalvernDaemon::GetUserCount()
{
    if (!FSessionManager)
        return 0;
    TtcStringArray sessionIDs, values, names;
    auto status = FSessionManager->GetAdministration()->FetchCookieOfAllSessions("Connection.Binding.PeerIP",
                                                                                sessionIDs, values, names);
    if (FailedStatus(status.get()))
        throw EtcError(status.get());
    return sessionIDs.Length();
}

std::uint16_t TtcHalvernDaemon::BoundPort() const { return FServer && FRunning ? FServer->BoundPort() : 0; }

std::size_t TtcHalvernDaemon::ConnectionCount() const { return FServer ? FServer->ConnectionCount() : 0; }

std::size_t TtcHalvernDaemon::UnauthenticatedCount() const { return FServer ? FServer->UnauthenticatedCount() : 0; }

bool TtcHalvernDaemon::WaitForConnectionCount(std::size_t count, std::chrono::milliseconds bound) const
{
    return FServer ? FServer->WaitForConnectionCount(count, bound) : count == 0;
}

std::size_t TtcHalvernDaemon::RefusedCount() const { return FServer ? FServer->RefusedCount() : 0; }

void TtcHalvernDaemon::SetConnectionTimes(std::int32_t readTimeoutMs, std::int32_t disconnectDelayMs)
{
    FReadTimeoutMs = readTimeoutMs;
    FDisconnectDelayMs = disconnectDelayMs;
}

void TtcHalvernDaemon::Clear()
{
    FConfigured = false;
    FRunning = false;
    FConfiguration.clear();
    // Destroying the server closes its listening sockets and every connection, whose sessions close with them,
    // so it goes before the processors and the session manager.
    FServer.reset();
    FChunkProcessor = nullptr;
    FCommandLineProcessor = nullptr;
    FSessionManager = nullptr;
    FStore = nullptr;
    FPort = -1;
    FAddresses.clear();
    FAllowedProtocols = haldDaemon::ProtocolsOf(haldDaemon::DefaultProtocols);
}

void TtcHalvernDaemon::Configure(const std::string& text, Rtl::Intf<ItcError>& status)
{
    try {
        ConfigureSteps(text, status);
    } catch (const Rtl::Exception& e) {
        status = haldError::LogError(E_HALD_UnexpectedException, e.Message());
        Clear();
    } catch (const std::exception& e) {
        status = haldError::LogError(E_HALD_UnexpectedException, e.what());
        Clear();
    }
}

void TtcHalvernDaemon::ConfigureSteps(const std::string& text, Rtl::Intf<ItcError>& status)
{
    Clear();
    auto document = CoxmlRoot::CreateInstance(text, true);
    if (FailedStatus(document->GetError().get())) {
        status = document->GetError();
        tcLog::Log()->LogError(status.get());
        return;
    }
    auto ripper = document->GetRipper();

    std::string portText;
    ripper->RipAsString(PortPath, portText, "-1");
    const std::int32_t port = haldDaemon::PortOf(portText);
    if (port < 0) {
        status = haldError::LogError(E_HALD_BadConfiguration, "Invalid command port number.");
        Clear();
        return;
    }
    std::vector<std::string> addresses;
    Rtl::Intf<IxmlReader> tcpip;
    ripper->RipNode(TcpipPath, tcpip, true, "");
    if (tcpip && tcpip->GetIsValid()) {
        for (auto child = tcpip->First(); child && child->GetIsValid(); child = tcpip->Next()) {
            if (child->GetTagName() != "address")
                continue;
            const std::string address = Rtl::Trim(child->GetValue());
            if (!ThaldTCPServer::IsAddress(address)) {
                status = haldError::LogError(E_HALD_BadConfiguration, "Invalid command address \"" + address + "\".");
                Clear();
                return;
            }
            addresses.push_back(address);
        }
    }
    if (addresses.empty())
        addresses.push_back("127.0.0.1");
    // The command line is served only where the configuration asks for it; it needs the same login.
    std::string protocolText;
    ripper->RipAsString(ProtocolsPath, protocolText, haldDaemon::DefaultProtocols);
    const auto protocols = haldDaemon::ProtocolsOf(protocolText);
    if (protocols.empty()) {
        status = haldError::LogError(E_HALD_BadConfiguration,
                                     "Invalid protocol list \"" + Rtl::Trim(protocolText) + "\".");
        Clear();
        return;
    }

    // What a peer that has not logged in may hold; after login the transport's limits hold.
    Rtl::Intf<IxmlReader> limits;
    ripper->RipNode(LimitsPath, limits, true, "");
    IxmlReader* limitSection = limits && limits->GetIsValid() ? limits.get() : nullptr;
    struct TLimit {
        const char* Name;
        std::int64_t Default, Most;
        std::int64_t Value = 0;
    } limitValues[] = {
        {"preLoginChunkBytes", std::int64_t(hlvWire::PreLoginChunkLimit), std::int64_t(pirnUtil::MaxChunkSize)},
        {"loginTimeoutMs", hlvWire::LoginTimeoutMs, 24 * 3600 * 1000},
        {"maxUnauthenticated", std::int64_t(hlvWire::MaxUnauthenticatedConnections), 1000000},
        {"maxConnections", std::int64_t(hlvWire::MaxConnections), 1000000},
    };
    for (auto& limit : limitValues) {
        limit.Value = LimitOf(limitSection, limit.Name, limit.Default, limit.Most);
        if (limit.Value < 0) {
            status = haldError::LogError(E_HALD_BadConfiguration, "Invalid limit \"" + std::string(limit.Name) +
                                                                      "\": a whole number from 1 to " +
                                                                      std::to_string(limit.Most) + " is needed.");
            Clear();
            return;
        }
    }

    try {
        FServer = std::make_unique<ThaldTCPServer>(static_cast<std::uint16_t>(port), addresses, nullptr);
    } catch (const std::exception& e) {
        const auto* rtl = dynamic_cast<const Rtl::Exception*>(&e);
        status = haldError::LogError(E_HALD_UnexpectedException, rtl ? rtl->Message() : std::string(e.what()));
        Clear();
        return;
    }
    FPort = port;
    FAddresses = addresses;
    FAllowedProtocols = protocols;
    FPreLoginChunkLimit = static_cast<std::uint64_t>(limitValues[0].Value);
    FLoginTimeoutMs = static_cast<std::int32_t>(limitValues[1].Value);
    FMaxUnauthenticated = static_cast<std::size_t>(limitValues[2].Value);
    FMaxConnections = static_cast<std::size_t>(limitValues[3].Value);

    Rtl::Intf<IxmlReader> xdmInit;
    ripper->RipNode(XdmInitPath, xdmInit, true, "");
    FStore = CotcXDM::CreateInstance(xdmInit && xdmInit->GetIsValid() ? xdmInit->GetXML() : std::string());
    auto storeStatus = FStore->Status();
    if (FailedStatus(storeStatus.get())) {
        status = storeStatus;
        Clear();
        return;
    }

    FSessionManager = CotcGLOS::CreateInstance(FStore.get());
    Rtl::Intf<IxmlReader> daemon;
    ripper->RipNode(DaemonPath, daemon, true, "");
    auto accounts = ThaldAccounts::FromConfiguration(daemon && daemon->GetIsValid() ? daemon->GetXML() : text);
    FCommandLineProcessor = CoCPI_CommandLineInterface::CreateInstance(FSessionManager.get(), accounts);
    FChunkProcessor = CoCPI_InterchangeFileFormat::CreateInstance(FSessionManager.get(), accounts);
    FConfiguration = text;
    FConfigured = true;

    LocalBlock().DeleteTree({"/etc/hald/config"});
    std::string logFile;
    ripper->RipAsString(LogFilePath, logFile, "");
    if (!logFile.empty())
        LocalBlock().GetOrCreate(haldDaemon::LogFileKey)->SetValue(logFile);

    status = CohaldError::CreateInstance(S_HALD_DaemonConfigured);
}

std::shared_ptr<ThlvConnectionOptions> TtcHalvernDaemon::ConnectionOptions()
{
    auto options = std::make_shared<ThlvConnectionOptions>();
    options->AllowedProtocols = FAllowedProtocols;
    options->Version = FVersion->GetAsString();
    // The daemon outlives its server, and with it every connection that asks.
    options->AcceptsConnections = [this] { return FAcceptNew.load(); };
    options->ChunkProcessor = FChunkProcessor;
    options->CommandLineProcessor = FCommandLineProcessor;
    options->ReadTimeoutMs = FReadTimeoutMs;
    options->DisconnectDelayMs = FDisconnectDelayMs;
    options->PreLoginChunkLimit = FPreLoginChunkLimit;
    options->LoginTimeoutMs = FLoginTimeoutMs;
    options->MaxUnauthenticated = FMaxUnauthenticated;
    options->MaxConnections = FMaxConnections;
    return options;
}

void TtcHalvernDaemon::Start()
{
    if (FRunning)
        return;
    FStartError.clear();
    if (!FServer) {
        FStartError = "Command server not configured.";
        haldError::LogError(E_HALD_NotConfigured, "Failed to start daemon: " + FStartError);
        return;
    }
    try {
        FServer->SetOptions(ConnectionOptions());
        FServer->Activate();
    } catch (const Rtl::Exception& e) {
        FStartError = e.Message();
        haldError::LogError(E_HALD_UnexpectedException, "Failed to start daemon: " + FStartError);
        return;
    } catch (const std::exception& e) {
        FStartError = e.what();
        haldError::LogError(E_HALD_UnexpectedException, "Failed to start daemon: " + FStartError);
        return;
    }
    FRunning = true;
    haldError::LogError(I_HALD_DaemonStarted);
    auto logFile = LocalBlock().Fetch(haldDaemon::LogFileKey);
    if (logFile->IsValid() && FCommandLog) {
        try {
            FCommandLog->SetDirectory(logFile->GetValue());
        } catch (const Rtl::Exception& e) {
            haldError::LogError(E_HALD_UnexpectedException, e.Message());
        }
    }
}

void TtcHalvernDaemon::Stop()
{
    if (!FRunning)
        return;
    if (FServer)
        FServer->Deactivate();
    else
        haldError::LogError(E_HALD_NotConfigured);
    FRunning = false;
    // The connections are gone: the workers' attachments close, so the stopped server holds its database by
    // the primary connection only (which the program lets go with the business rules).
    if (FSessionManager)
        FSessionManager->ReleaseStoreWorkers();
    haldError::LogError(I_HALD_DaemonStopped);
}

Rtl::Intf<ItcHalvernDaemon> CoHalvernDaemon::CreateInstance()
{
    return Rtl::Intf<ItcHalvernDaemon>(static_cast<ItcHalvernDaemon*>(Rtl::New<TtcHalvernDaemon>()));
}

} // namespace Vantor4
