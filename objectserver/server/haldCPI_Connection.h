#pragma once
// The chunk commands that concern the connection, the session and the server as a whole: status, echo,
// statistics, versions, login and logout, shared-memory negotiation, notifications, heartbeats, and flushing or
// destroying the database. RegisterConnectionCommands (haldCPI.h) puts them in the command table.

#include "objectserver/server/haldCPI.h"

#include <memory>
#include <string>

namespace Vantor4 {

class TcpiIFFStatistics;

#define TN_CPI_COMMAND(Cls)                                                                                           \
    class Cls : public TCustomIFFCPICommand {                                                                         \
    public:                                                                                                           \
        using TCustomIFFCPICommand::TCustomIFFCPICommand;                                                             \
        void Execute(IhlvConnectionThread& thread, BaseRuntime::ItcIFF* request,                                      \
                     Rtl::Intf<BaseRuntime::ItcIFF>& reply) override;                                                 \
        std::string ClassName() const override { return #Cls; }                                                      \
    };

TN_CPI_COMMAND(TiccFetchStatus)
TN_CPI_COMMAND(TiccEcho)
TN_CPI_COMMAND(TiccLogout)
TN_CPI_COMMAND(TiccProxySharedMemoryStop)
TN_CPI_COMMAND(TiccVersionInformation)
TN_CPI_COMMAND(TiccFlushDatabase)
TN_CPI_COMMAND(TiccDestroyDatabase)
TN_CPI_COMMAND(TiccNotificationFlush)
TN_CPI_COMMAND(TiccNotificationListenStart)
TN_CPI_COMMAND(TiccNotificationListenStop)
TN_CPI_COMMAND(TiccBroadcastClientNotification)

#undef TN_CPI_COMMAND

// "MONI": the processor's statistics, which the processor hands over once the table is built.
class TiccFetchStatistics : public TCustomIFFCPICommand {
public:
    using TCustomIFFCPICommand::TCustomIFFCPICommand;
    void Execute(IhlvConnectionThread& thread, BaseRuntime::ItcIFF* request,
                 Rtl::Intf<BaseRuntime::ItcIFF>& reply) override;
    std::string ClassName() const override { return "TiccFetchStatistics"; }
    void SetStatistics(TcpiIFFStatistics* statistics) { FStatistics = statistics; }

private:
    TcpiIFFStatistics* FStatistics = nullptr;
};

// "LI  ": user name and password as two LP strings, checked against the configured accounts. A refused login
// is held back by the peer's failure delay and answered "NOCONNECTION" with "Login refused.", whatever was wrong.
class TiccLogin : public TCustomIFFCPICommand {
public:
    static constexpr const char* Refused = "Login refused.";

    using TCustomIFFCPICommand::TCustomIFFCPICommand;
    void Execute(IhlvConnectionThread& thread, BaseRuntime::ItcIFF* request,
                 Rtl::Intf<BaseRuntime::ItcIFF>& reply) override;
    std::string ClassName() const override { return "TiccLogin"; }
    void SetAccounts(std::shared_ptr<ThaldAccounts> accounts) { FAccounts = std::move(accounts); }

private:
    std::shared_ptr<ThaldAccounts> FAccounts;
};

// "PX1+" (wrapped) and "PXY+" (destructive): the client proves that it shares the machine's memory by a key it
// placed in a mapping.
class TiccCustomProxySharedMemoryStart : public TCustomIFFCPICommand {
public:
    using TCustomIFFCPICommand::TCustomIFFCPICommand;
    void Execute(IhlvConnectionThread& thread, BaseRuntime::ItcIFF* request,
                 Rtl::Intf<BaseRuntime::ItcIFF>& reply) override;

protected:
    virtual hlvWire::TshmStatus Wanted() const = 0;
};
class TiccProxySharedMemoryStart : public TiccCustomProxySharedMemoryStart {
public:
    using TiccCustomProxySharedMemoryStart::TiccCustomProxySharedMemoryStart;
    std::string ClassName() const override { return "TiccProxySharedMemoryStart"; }

protected:
    hlvWire::TshmStatus Wanted() const override { return hlvWire::shmWrapped; }
};
class TiccProxySharedMemoryStartOld : public TiccCustomProxySharedMemoryStart {
public:
    using TiccCustomProxySharedMemoryStart::TiccCustomProxySharedMemoryStart;
    std::string ClassName() const override { return "TiccProxySharedMemoryStartOld"; }

protected:
    hlvWire::TshmStatus Wanted() const override { return hlvWire::shmDestructive; }
};

// The heartbeat commands: each changes the heartbeat its way, then all answer "HBST" with the time-out
// (0 when not running) and "E" or "D".
class TiccCustomSessionHeartbeat : public TCustomIFFCPICommand {
public:
    using TCustomIFFCPICommand::TCustomIFFCPICommand;
    void Execute(IhlvConnectionThread& thread, BaseRuntime::ItcIFF* request,
                 Rtl::Intf<BaseRuntime::ItcIFF>& reply) override;

protected:
    // Nil to go on to the "HBST" reply; else the reply.
    virtual Rtl::Intf<BaseRuntime::ItcIFF> Change(IhlvConnectionThread& thread, IglosSessionHeartbeat* heartbeat,
                                                  BaseRuntime::ItcIFF* request) = 0;
};
class TiccSessionHeartbeatStart : public TiccCustomSessionHeartbeat {
public:
    using TiccCustomSessionHeartbeat::TiccCustomSessionHeartbeat;
    std::string ClassName() const override { return "TiccSessionHeartbeatStart"; }

protected:
    Rtl::Intf<BaseRuntime::ItcIFF> Change(IhlvConnectionThread& thread, IglosSessionHeartbeat* heartbeat,
                                          BaseRuntime::ItcIFF* request) override;
};
class TiccSessionHeartbeatStop : public TiccCustomSessionHeartbeat {
public:
    using TiccCustomSessionHeartbeat::TiccCustomSessionHeartbeat;
    std::string ClassName() const override { return "TiccSessionHeartbeatStop"; }

protected:
    Rtl::Intf<BaseRuntime::ItcIFF> Change(IhlvConnectionThread& thread, IglosSessionHeartbeat* heartbeat,
                                          BaseRuntime::ItcIFF* request) override;
};
class TiccSessionHeartbeatStatus : public TiccCustomSessionHeartbeat {
public:
    using TiccCustomSessionHeartbeat::TiccCustomSessionHeartbeat;
    std::string ClassName() const override { return "TiccSessionHeartbeatStatus"; }

protected:
    Rtl::Intf<BaseRuntime::ItcIFF> Change(IhlvConnectionThread&, IglosSessionHeartbeat*, BaseRuntime::ItcIFF*) override
    {
        return nullptr;
    }
};

namespace haldCPI {
inline constexpr const char* IFF_STAT = "STAT";
inline constexpr const char* IFF_ECHO = "ECHO";
inline constexpr const char* IFF_MONI = "MONI";
inline constexpr const char* IFF_VERSION = "VER?";
inline constexpr const char* IFF_FLUSH = "\x7F\x7F\x7F"
                                         "F";
inline constexpr const char* IFF_DESTROY = "\x7F\x7F\x7F\x7F";
inline constexpr const char* IFF_HBSTART = "FORMHB+ ";
inline constexpr const char* IFF_HBSTOP = "HB- ";
inline constexpr const char* IFF_HBSTATUS = "HB? ";
inline constexpr const char* IFF_HBI = "HBI ";
inline constexpr const char* IFF_HBST = "HBST";

// The "halvern" element of the status reply: executable version, the connection's "Communication" element, the
// build's defines, the system's memory figures and the session manager's "GLOS" element.
std::string StatusXML(IhlvConnectionThread& thread, ItcGLOS* manager);
// "Memory" type="Win32": physical memory, page file (physical memory and swap together, as the commit limit
// counts them) and the process's virtual address space, from the system's figures.
std::string MemoryXML();
} // namespace haldCPI

} // namespace Vantor4
