#include "objectserver/server/haldCPI_Connection.h"

#include "foundation/util/system/tcSystem.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldCPI_IFF.h"
#include "objectserver/server/haldVersions.h"
#include "objectserver/shared/pirnUtil.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <sys/sysinfo.h>

using namespace BaseRuntime;

namespace Vantor4 {

namespace {

Rtl::Intf<ItcIFF> TextReply(const std::string& text) {
    auto reply = CotcIFF::CreateInstance(pirnHeaders::IFF_TEXT);
    reply->SetNextString(text);
    return reply;
}

Rtl::Intf<ItcIFF> StatusReply(TerrHalvern code, const std::string& detail = "", const std::string& id = "") {
    return cpi::LoggedReply(CohaldError::CreateInstance(code, detail, id).get());
}

// (1 - available / total) x 100, to the nearest integer, halves to the even neighbour.
std::int64_t Load(std::int64_t available, std::int64_t total) {
    if (total <= 0) return 0;
    return static_cast<std::int64_t>(std::nearbyint((1.0 - double(available) / double(total)) * 100.0));
}

struct TSystemMemory {
    std::int64_t TotalPhysical = 0;
    std::int64_t AvailablePhysical = 0;
    std::int64_t TotalSwap = 0;
    std::int64_t AvailableSwap = 0;
};

TSystemMemory ReadSystemMemory() {
    TSystemMemory m;
    // The kernel's own estimate of what can be had without swapping is the honest "available" figure.
    std::ifstream in("/proc/meminfo");
    std::string line;
    bool haveAvailable = false;
    std::int64_t memFree = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        std::int64_t kib = 0;
        if (!(fields >> key >> kib)) continue;
        const std::int64_t bytes = kib * 1024;
        if (key == "MemTotal:")
            m.TotalPhysical = bytes;
        else if (key == "MemAvailable:")
            m.AvailablePhysical = bytes, haveAvailable = true;
        else if (key == "MemFree:")
            memFree = bytes;
        else if (key == "SwapTotal:")
            m.TotalSwap = bytes;
        else if (key == "SwapFree:")
            m.AvailableSwap = bytes;
    }
    if (!haveAvailable) m.AvailablePhysical = memFree;
    if (m.TotalPhysical == 0) {
        struct sysinfo info {};
        if (::sysinfo(&info) == 0) {
            const std::int64_t unit = info.mem_unit ? info.mem_unit : 1;
            m.TotalPhysical = std::int64_t(info.totalram) * unit;
            m.AvailablePhysical = std::int64_t(info.freeram + info.bufferram) * unit;
            m.TotalSwap = std::int64_t(info.totalswap) * unit;
            m.AvailableSwap = std::int64_t(info.freeswap) * unit;
        }
    }
    return m;
}

} // namespace

// ---- Status, echo, statistics, versions

namespace haldCPI {

std::string MemoryXML() {
    const TSystemMemory m = ReadSystemMemory();
    TtcVirtualMemoryStatus virt;
    tcSystem::GetVirtualMemoryStatus(virt);
    const std::int64_t totalPage = m.TotalPhysical + m.TotalSwap;
    const std::int64_t availablePage = m.AvailablePhysical + m.AvailableSwap;
    const std::string xml = tcXML::BuildXMLInt("LoadPhysical", Load(m.AvailablePhysical, m.TotalPhysical)) +
                            tcXML::BuildXMLInt("TotalPhysical", m.TotalPhysical) +
                            tcXML::BuildXMLInt("AvailablePhysical", m.AvailablePhysical) +
                            tcXML::BuildXMLInt("LoadPageFile", Load(availablePage, totalPage)) +
                            tcXML::BuildXMLInt("TotalPageFile", totalPage) +
                            tcXML::BuildXMLInt("AvailablePageFile", availablePage) +
                            tcXML::BuildXMLInt("LoadVirtual", Load(virt.Available, virt.Total)) +
                            tcXML::BuildXMLInt("TotalVirtual", virt.Total) +
                            tcXML::BuildXMLInt("AvailableVirtual", virt.Available);
    // Clients read the element by this type name, whatever the system.
    const std::string names[] = {"type"};
    const std::string values[] = {"Win32"};
    return tcXML::BuildXMLNode("Memory", names, values, xml);
}

std::string StatusXML(IhlvConnectionThread& thread, ItcGLOS* manager) {
#if defined(__linux__)
    constexpr bool linuxBuild = true;
#else
    constexpr bool linuxBuild = false;
#endif
#if defined(_WIN32)
    constexpr bool windowsBuild = true;
#else
    constexpr bool windowsBuild = false;
#endif
    std::string xml = tcXML::BuildXMLStr("ExecutableVersion", tcSystem::ReadVersionInfo("").FileVersion);
    xml += thread.Status();
    xml += tcXML::BuildXMLNode("CompilerDefines", tcXML::BuildXMLBoolean("DebuggingInformation", false) +
                                                      tcXML::BuildXMLBoolean("DUnit", false) +
                                                      tcXML::BuildXMLBoolean("Linux", linuxBuild) +
                                                      tcXML::BuildXMLBoolean("MSWindows", windowsBuild) +
                                                      tcXML::BuildXMLBoolean("ShowTimings", false));
    xml += MemoryXML();
    xml += manager->GetAdministration()->GetStatusXML();
    const std::string names[] = {"version"};
    const std::string values[] = {"1"};
    return tcXML::BuildXMLNode("halvern", names, values, xml);
}

} // namespace haldCPI

// ---- The commands

namespace {

using TCommand = TCustomIFFCPICommand;
using Reply = Rtl::Intf<ItcIFF>;

void FetchStatus(TCommand& self, IhlvConnectionThread& thread, ItcIFF*, Reply& reply) {
    reply = TextReply(haldCPI::StatusXML(thread, self.Manager()));
}

void Echo(TCommand&, IhlvConnectionThread&, ItcIFF* request, Reply& reply) { reply = request->Clone(); }

void FetchStatistics(TCommand& self, IhlvConnectionThread&, ItcIFF*, Reply& reply) {
    reply = TextReply(self.Statistics() ? self.Statistics()->MonitorXML() : std::string());
}

void VersionInformation(TCommand&, IhlvConnectionThread&, ItcIFF*, Reply& reply) {
    reply = haldVersions::VersionReply();
}

// ---- Login and logout

// "LI  ": user name and password as two LP strings, checked against the configured accounts. A refused login
// is held back by the address's failure delay and answered "NOCONNECTION" with "Login refused.", whatever was
// wrong; a locked account has its own text.
void Login(TCommand& self, IhlvConnectionThread& thread, ItcIFF* request, Reply& reply) {
    // Without accounts nobody can log in.
    const std::shared_ptr<ThaldAccounts> accounts =
        self.Accounts() ? self.Accounts() : std::make_shared<ThaldAccounts>();
    std::string user, password;
    try {
        request->Rewind();
        user = request->GetNextLPString();
        password = request->GetNextLPString();
    } catch (const EiffException&) {
        // Missing credentials are refused like wrong ones.
        user.clear();
        password.clear();
    }
    const std::string peer = thread.PeerAddress();
    const auto outcome = accounts->Attempt(user, password, peer);
    std::fill(password.begin(), password.end(), '\0');
    if (outcome != ThaldAccounts::TOutcome::Accepted) {
        const char* text =
            outcome == ThaldAccounts::TOutcome::Locked ? ThaldAccounts::LockedText : ThaldAccounts::RefusedText;
        haldError::LogError(E_HALD_NoConnection, text, peer);
        reply = cpi::Reply(CohaldError::CreateInstance(E_HALD_NoConnection, text).get());
        return;
    }
    auto session = self.Manager()->NewSession();
    thread.SetSession(session);
    const std::string id = session->GetID();
    haldError::LogError(S_CPI_Login, "", id);
    auto snid = CotcIFF::CreateInstance(pirnHeaders::IFF_SNID);
    snid->SetNextString(id);
    reply = snid;
}

void Logout(TCommand&, IhlvConnectionThread& thread, ItcIFF*, Reply& reply) {
    reply = StatusReply(I_HALD_CommandLogout, "", thread.HandleText());
    // The reply still goes out; then the connection closes and with it the session.
    thread.Stop();
}

// ---- Shared memory

// "PX1+" (wrapped) and "PXY+" (destructive): the client proves that it shares the machine's memory by a key it
// placed in a mapping.
template <hlvWire::TshmStatus Wanted>
void ProxySharedMemoryStart(TCommand&, IhlvConnectionThread& thread, ItcIFF* request, Reply& reply) {
    thread.SetSharedMemoryStatus(hlvWire::shmDisabled);
    std::string mapping, key;
    std::int32_t size = 0;
    try {
        request->Rewind();
        mapping = request->GetNextLPString();
        size = request->GetNextLong();
        key = request->GetNextLPString();
    } catch (const EiffException& e) {
        reply = cpi::LoggedReply(cpi::ProtocolError(e.Message()).get());
        return;
    }
    Rtl::Intf<ItcIFF> found;
    auto read = pirnUtil::ShmReadIFF(mapping, static_cast<std::uint32_t>(size), found);
    const auto severity = read->GetSeverity();
    if (severity >= esError) {
        reply = StatusReply(E_HALD_NoSharedMemory, "Could not access shared memory",
                            Rtl::UpperCase(tcError::SeverityName(severity)) + ": " + read->GetMessage());
        return;
    }
    // A warning counts as nothing found: the client's mapping could not be marked as read.
    if (severity >= esWarning || !found || found->GetIsEmpty()) {
        reply = StatusReply(E_HALD_NoSharedMemory, "No valid IFF chunk was transferred via shared memory");
        return;
    }
    if (found->GetHeader() != pirnHeaders::IFF_TEXT) {
        reply =
            StatusReply(E_HALD_NoSharedMemory, "Encountered \"" + found->GetHeader() + "\" header when \"" +
                                                   pirnHeaders::IFF_TEXT + "\" was expected.");
        return;
    }
    found->Rewind();
    if (found->GetNextUPString() != key) {
        reply = StatusReply(
            E_HALD_NoSharedMemory,
            "A valid IFF chunk was transferred via shared memory, but it contained the wrong key value.");
        return;
    }
    thread.SetSharedMemoryStatus(Wanted);
    reply = StatusReply(S_HALD_Success, "Shared memory transfers initialized.");
}

void ProxySharedMemoryStop(TCommand&, IhlvConnectionThread& thread, ItcIFF*, Reply& reply) {
    thread.SetSharedMemoryStatus(hlvWire::shmDisabled);
    reply = StatusReply(S_HALD_Success, "Shared memory transfers disabled.");
}

// ---- Flush and destroy

void FlushDatabase(TCommand& self, IhlvConnectionThread&, ItcIFF*, Reply& reply) {
    reply = cpi::LoggedReply(self.Manager()->GetAdministration()->FlushDatabase().get());
}

void DestroyDatabase(TCommand& self, IhlvConnectionThread&, ItcIFF*, Reply& reply) {
    reply = cpi::LoggedReply(self.Manager()->GetAdministration()->DestroyDatabase().get());
}

// ---- Notifications

void NotificationFlush(TCommand&, IhlvConnectionThread& thread, ItcIFF*, Reply& reply) {
    auto session = thread.GetSession();
    reply = session ? session->GetNotifications()->FetchNotifications()
                    : CotcIFF::CreateInstance(pirnHeaders::IFF_CATNOTIFY);
}

template <bool Start>
void NotificationListen(TCommand&, IhlvConnectionThread& thread, ItcIFF*, Reply& reply) {
    auto notifications = thread.GetSession()->GetNotifications();
    if (Start)
        notifications->StartListening();
    else
        notifications->StopListening();
    reply = StatusReply(S_CPI_InternalGenericSuccess);
}

void BroadcastClientNotification(TCommand& self, IhlvConnectionThread& thread, ItcIFF* request, Reply& reply) {
    request->Rewind();
    const std::string text = request->GetEOT() ? std::string() : request->GetNextUPString();
    auto notification = thread.GetSession()->GetNotifications()->NewNotificationCommands()->Client(text);
    self.Manager()->BroadcastNotification(notification.get());
    reply = StatusReply(S_HALD_Success);
}

// ---- Heartbeats: each changes the heartbeat its way, then all answer "HBST" with the time-out (0 when not
// running) and "E" or "D".

// Nil to go on to the "HBST" reply; else the reply.
using THeartbeatChange = Reply (*)(IhlvConnectionThread& thread, IglosSessionHeartbeat* heartbeat, ItcIFF* request);

Reply StartHeartbeat(IhlvConnectionThread& thread, IglosSessionHeartbeat* heartbeat, ItcIFF* request) {
    request->Rewind();
    if (request->GetEOT()) {
        heartbeat->StartWithTimeout(&thread, TglosSessionHeartbeat::DefaultTimeoutMs);
        return nullptr;
    }
    std::int64_t timeout = 0;
    try {
        auto first = request->GetNextChunk();
        Rtl::Intf<ItcError> failure;
        if (!cpi::HeaderCheck(first.get(), haldCPI::IFF_HBI, failure)) return cpi::Reply(failure.get());
        first->Rewind();
        timeout = first->GetNextQuad();
    } catch (const EiffException& e) {
        return cpi::LoggedReply(cpi::ProtocolError(e.Message()).get());
    }
    // A time-out of nothing would end the connection at the next housekeeping tick.
    if (timeout <= 0)
        return cpi::LoggedReply(
            cpi::ProtocolError("The heartbeat time-out must be a positive number of milliseconds.").get());
    heartbeat->StartWithTimeout(&thread, timeout);
    return nullptr;
}

Reply StopHeartbeat(IhlvConnectionThread&, IglosSessionHeartbeat* heartbeat, ItcIFF*) {
    heartbeat->Stop();
    return nullptr;
}

Reply KeepHeartbeat(IhlvConnectionThread&, IglosSessionHeartbeat*, ItcIFF*) { return nullptr; }

template <THeartbeatChange Change>
void SessionHeartbeat(TCommand&, IhlvConnectionThread& thread, ItcIFF* request, Reply& reply) {
    auto heartbeat = thread.GetSession()->GetHeartbeat();
    if (auto refused = Change(thread, heartbeat.get(), request)) {
        reply = refused;
        return;
    }
    const bool running = heartbeat->IsEnabled();
    auto status = CotcIFF::CreateInstance(haldCPI::IFF_HBST);
    status->SetNextQuad(running ? heartbeat->GetTimeout() : 0);
    status->SetNextChar(running ? 'E' : 'D');
    reply = status;
}

} // namespace

// ---- The table's rows of this family (name, class, login needed, logged, what it does)

void RegisterConnectionCommands(TcpiCommandTable& table, ItcGLOS* manager) {
    using namespace pirnHeaders;
    using haldCPI::IFF_DESTROY, haldCPI::IFF_ECHO, haldCPI::IFF_FLUSH, haldCPI::IFF_HBSTART, haldCPI::IFF_HBSTATUS,
        haldCPI::IFF_HBSTOP, haldCPI::IFF_MONI, haldCPI::IFF_STAT, haldCPI::IFF_VERSION;
    AddCommands(table, manager, {
        PlainCommand(IFF_STAT, "TiccFetchStatus", true, false, FetchStatus),
        PlainCommand(IFF_ECHO, "TiccEcho", true, false, Echo),
        PlainCommand(IFF_MONI, "TiccFetchStatistics", true, false, FetchStatistics),
        PlainCommand(IFF_LOGIN, "TiccLogin", false, true, Login),
        PlainCommand(IFF_LOGOUT, "TiccLogout", true, true, Logout),
        PlainCommand(IFF_PX1PLUS, "TiccProxySharedMemoryStart", true, true, ProxySharedMemoryStart<hlvWire::shmWrapped>),
        PlainCommand(IFF_PXYPLUS, "TiccProxySharedMemoryStartOld", true, true,
                     ProxySharedMemoryStart<hlvWire::shmDestructive>),
        PlainCommand(IFF_PXYMINUS, "TiccProxySharedMemoryStop", true, true, ProxySharedMemoryStop),
        PlainCommand(IFF_VERSION, "TiccVersionInformation", true, false, VersionInformation),
        PlainCommand(IFF_FLUSH, "TiccFlushDatabase", true, true, FlushDatabase),
        PlainCommand(IFF_DESTROY, "TiccDestroyDatabase", true, true, DestroyDatabase),
        PlainCommand(IFF_NOTIFYFETCH, "TiccNotificationFlush", true, false, NotificationFlush),
        PlainCommand(IFF_LISTEN, "TiccNotificationListenStart", true, false, NotificationListen<true>),
        PlainCommand(IFF_IGNORE, "TiccNotificationListenStop", true, false, NotificationListen<false>),
        PlainCommand(IFF_XMIT, "TiccBroadcastClientNotification", true, true, BroadcastClientNotification),
        PlainCommand(IFF_HBSTART, "TiccSessionHeartbeatStart", true, true, SessionHeartbeat<StartHeartbeat>),
        PlainCommand(IFF_HBSTOP, "TiccSessionHeartbeatStop", true, true, SessionHeartbeat<StopHeartbeat>),
        PlainCommand(IFF_HBSTATUS, "TiccSessionHeartbeatStatus", true, true, SessionHeartbeat<KeepHeartbeat>),
    });
}

} // namespace Vantor4
