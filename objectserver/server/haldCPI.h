#pragma once
// What the object server's command processors share: the connection thread as the commands see it, the base of
// every chunk command, the command table, and the reply conventions (header checks, status replies) that all
// chunk commands follow. The processors themselves are in haldCPI_IFF (chunks) and haldCPI_CLI (command line).

#include "foundation/util/errors/tcError.h"
#include "foundation/util/iff/tcIFF.h"
#include "objectserver/server/glosSession.h"
#include "objectserver/server/hlvWireProtocol.h"
#include "objectserver/shared/haldError.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vantor4 {

// The connection a command runs on. Implemented by the daemon's connection thread and by test doubles.
class IhlvConnectionThread : public IglosBoundThread {
public:
    // The session bound by a login; nil before.
    virtual Rtl::Intf<IglosSession> GetSession() = 0;
    // Binds a session (the previous one is let go) and stores the connection cookies in it.
    virtual void SetSession(const Rtl::Intf<IglosSession>& session) = 0;
    // The connection handle text of the records' identifier tails.
    virtual std::string HandleText() = 0;
    // The client's address (dotted text); logins are throttled by it.
    virtual std::string PeerAddress() = 0;
    virtual hlvWire::TshmStatus GetSharedMemoryStatus() = 0;
    virtual void SetSharedMemoryStatus(hlvWire::TshmStatus status) = 0;
    virtual bool IsSharedMemoryEnabled() { return GetSharedMemoryStatus() != hlvWire::shmDisabled; }
    virtual void PurgeSharedMemory() = 0;
    // The "Communication" element of the status reply.
    virtual std::string Status() = 0;
    // Ends the connection once the reply being built has been sent ("LO  ", "logout").
    virtual void Stop() = 0;
    // The text and CR LF.
    virtual void SendText(const std::string& line) = 0;
    // The record's text form in the handshake and on the command line, its "EMSG" in the chunk protocol.
    virtual void SendError(BaseRuntime::ItcError* error) = 0;
    virtual void SendIFF(BaseRuntime::ItcIFF* chunk) = 0;
    // Command line: writes Prompt without a line end, reads one line up to LF and trims it.
    virtual std::string Prompt(const std::string& prompt) = 0;
    // Command line: everything up to Terminator (not included, not trimmed).
    virtual std::string ReadUntil(char terminator) = 0;
};

class ThaldAccounts;

// The chunk processor: answers every chunk a logged-in (or logging-in) client sends.
struct IcpiInterchangeFileFormat : Rtl::IInterface {
    TN_INTERFACE(IcpiInterchangeFileFormat, "{6B0D7E61-2C4E-4E0B-9F57-3C1A7E2B9D14}");
    virtual void ProcessCommand(IhlvConnectionThread& thread, BaseRuntime::ItcIFF* request,
                                Rtl::Intf<BaseRuntime::ItcIFF>& reply) = 0;
};

// The command-line processor: one command word per line.
struct IcpiCommandLineInterface : Rtl::IInterface {
    TN_INTERFACE(IcpiCommandLineInterface, "{0E5B3B8A-7F4D-4C1F-8A2E-5D6C9B1F3A27}");
    virtual void ProcessCommand(IhlvConnectionThread& thread, const std::string& line,
                                Rtl::Intf<BaseRuntime::ItcError>& record) = 0;
};

// Both processors check logins against the daemon's configured accounts (haldAccounts.h).
struct CoCPI_InterchangeFileFormat {
    static Rtl::Intf<IcpiInterchangeFileFormat> CreateInstance(ItcGLOS* manager,
                                                               std::shared_ptr<ThaldAccounts> accounts);
};
struct CoCPI_CommandLineInterface {
    static Rtl::Intf<IcpiCommandLineInterface> CreateInstance(ItcGLOS* manager,
                                                              std::shared_ptr<ThaldAccounts> accounts);
};

class TCustomIFFCPICommand;
class TcpiIFFStatistics;

// What a command does with a request as it came: it sets the reply.
using TcpiRun = void (*)(TCustomIFFCPICommand& command, IhlvConnectionThread& thread, BaseRuntime::ItcIFF* request,
                         Rtl::Intf<BaseRuntime::ItcIFF>& reply);
// What a command on the connection's session does: it gets the session and the rewound request, and answers.
using TcpiSessionRun = Rtl::Intf<BaseRuntime::ItcIFF> (*)(TCustomIFFCPICommand& command,
                                                         IhlvConnectionThread& thread, IglosSession* session,
                                                         BaseRuntime::ItcIFF* request);

// One row of the chunk command table: the chunk name (the name statistics count), the command's class name (for
// exception texts), whether it needs a login and goes to the command log, and what it does. A command on the
// session first checks the request's name against Names (Name alone when empty) and answers "NOCONNECTION"
// without a valid session.
struct TcpiCommandRow {
    std::string Name;
    std::string ClassName;
    bool LoginNeeded = true;
    bool Logged = true;
    TcpiRun Run = nullptr;
    TcpiSessionRun SessionRun = nullptr;
    std::vector<std::string> Names;
};

// A row of a command that takes the request as it came.
TcpiCommandRow PlainCommand(std::string name, std::string className, bool loginNeeded, bool logged, TcpiRun run);
// A row of a command on the session (login needed, logged).
TcpiCommandRow SessionCommand(std::string name, std::string className, TcpiSessionRun run,
                              std::vector<std::string> names = {});

// One entry of the chunk command table: a row, and what the processor lends its commands.
class TCustomIFFCPICommand {
public:
    TCustomIFFCPICommand(ItcGLOS* manager, TcpiCommandRow row) : FManager(manager), FRow(std::move(row)) {}
    TCustomIFFCPICommand(const TCustomIFFCPICommand&) = delete;
    TCustomIFFCPICommand& operator=(const TCustomIFFCPICommand&) = delete;

    void Execute(IhlvConnectionThread& thread, BaseRuntime::ItcIFF* request, Rtl::Intf<BaseRuntime::ItcIFF>& reply);
    // The command's class name, for exception texts.
    std::string ClassName() const { return FRow.ClassName; }

    bool LoginNeeded() const { return FRow.LoginNeeded; }
    bool Logged() const { return FRow.Logged; }
    ItcGLOS* Manager() const { return FManager; }

    // The accounts logins are checked against (none: nobody logs in) and the processor's statistics (none: an
    // empty report), lent by the processor once its table stands.
    void Lend(std::shared_ptr<ThaldAccounts> accounts, TcpiIFFStatistics* statistics)
    {
        FAccounts = std::move(accounts);
        FStatistics = statistics;
    }
    const std::shared_ptr<ThaldAccounts>& Accounts() const { return FAccounts; }
    TcpiIFFStatistics* Statistics() const { return FStatistics; }

private:
    ItcGLOS* FManager;
    TcpiCommandRow FRow;
    std::shared_ptr<ThaldAccounts> FAccounts;
    TcpiIFFStatistics* FStatistics = nullptr;
};

// Chunk name to command; the table owns its commands and is only read once built.
using TcpiCommandTable = std::map<std::string, std::unique_ptr<TCustomIFFCPICommand>>;

// Adds one command per row, under the row's name.
void AddCommands(TcpiCommandTable& table, ItcGLOS* manager, std::vector<TcpiCommandRow> rows);

// Each family of commands fills its rows of the table (flags as in the table of chunk commands).
void RegisterConnectionCommands(TcpiCommandTable& table, ItcGLOS* manager);
void RegisterEntityCommands(TcpiCommandTable& table, ItcGLOS* manager);
void RegisterArchiveCommands(TcpiCommandTable& table, ItcGLOS* manager);
void RegisterCookieTagQueryCommands(TcpiCommandTable& table, ItcGLOS* manager);

// The reply conventions of the chunk commands.
namespace cpi {
// A record's "EMSG" chunk.
Rtl::Intf<BaseRuntime::ItcIFF> Reply(BaseRuntime::ItcError* error);
// A record written to the program's log, then its "EMSG".
Rtl::Intf<BaseRuntime::ItcIFF> LoggedReply(BaseRuntime::ItcError* error);
// An E_CPI_ProtocolError record with Detail as its text.
Rtl::Intf<BaseRuntime::ItcError> ProtocolError(const std::string& detail, const std::string& id = "");

// True when Chunk is present and named Expected; otherwise Failure is the "Expected ... header but found ..."
// record.
bool HeaderCheck(BaseRuntime::ItcIFF* chunk, const std::string& expected, Rtl::Intf<BaseRuntime::ItcError>& failure);
// True when Chunk is named one of Allowed; otherwise Failure is the "Expected one of the following headers" record,
// already logged.
bool OneOfCheck(BaseRuntime::ItcIFF* chunk, const std::vector<std::string>& allowed,
                Rtl::Intf<BaseRuntime::ItcError>& failure);
// "Unexpected "NAME" chunk." (logged).
Rtl::Intf<BaseRuntime::ItcError> UnexpectedChunk(BaseRuntime::ItcIFF* chunk);
// "Malformed data chunk encountered." (logged).
Rtl::Intf<BaseRuntime::ItcError> MalformedData();
// E_CPI_UnexpectedException for an exception raised for one item: class name, ": ", message; ID in the tail.
Rtl::Intf<BaseRuntime::ItcError> ItemException(const std::exception& e, const std::string& id);
// The class name of an exception as the records show it.
std::string ExceptionClassName(const std::exception& e);
// S or I.
bool IsSuccess(BaseRuntime::ItcError* error);
// W, E or F.
bool IsFailure(BaseRuntime::ItcError* error);
// E or F.
bool IsError(BaseRuntime::ItcError* error);
// Writes Error to the program's log and returns it.
BaseRuntime::ItcError* Log(BaseRuntime::ItcError* error);
} // namespace cpi

} // namespace Vantor4
