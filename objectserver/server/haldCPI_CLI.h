#pragma once
// The object server's text command line, for people at a terminal: one command word per line, further input
// asked for by prompts, output lines written by the command and one status record per command (sent by the
// connection's loop). A connection reaches it only when the daemon allows the "cl" protocol, and it asks for the
// same user name and password as the chunk protocol before it opens a session.

#include "objectserver/server/haldCPI.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vantor4 {

class ThaldAccounts;

class TCustomCommandLineCPICommand;

// What a command word does; the record is the command's status.
using TclcRun = void (*)(TCustomCommandLineCPICommand& command, IhlvConnectionThread& thread,
                         Rtl::Intf<BaseRuntime::ItcError>& record);

// One row of the command-line table: the word, the command's class name (in its texts), whether it works on the
// connection's session (without one it answers "invalid or missing session number" and asks nothing), and what it
// does.
struct TclcCommandRow {
    std::string Word;
    std::string ClassName;
    bool OnSession = false;
    TclcRun Run = nullptr;
};

// One command word. Commands hold no per-connection state: one object serves every connection.
class TCustomCommandLineCPICommand {
public:
    TCustomCommandLineCPICommand(ItcGLOS* manager, TclcCommandRow row, std::shared_ptr<ThaldAccounts> accounts,
                                 std::string text);
    TCustomCommandLineCPICommand(const TCustomCommandLineCPICommand&) = delete;
    TCustomCommandLineCPICommand& operator=(const TCustomCommandLineCPICommand&) = delete;

    void Execute(IhlvConnectionThread& thread, const std::string& line, Rtl::Intf<BaseRuntime::ItcError>& record);
    std::string ClassName() const { return FRow.ClassName; }

    ItcGLOS* Manager() const { return FManager; }
    // The accounts a login is checked against; none: nobody logs in.
    ThaldAccounts* Accounts() const { return FAccounts.get(); }
    // The fixed text the command writes (the help text); empty for the others.
    const std::string& Text() const { return FText; }

private:
    ItcGLOS* FManager;
    TclcCommandRow FRow;
    std::shared_ptr<ThaldAccounts> FAccounts;
    std::string FText;
};

// The command-line processor: the command table, filled once when made.
class TcpiCLI_Command : public Rtl::TInterfacedObject, public IcpiCommandLineInterface {
    TN_CLASS(TcpiCLI_Command, Rtl::TInterfacedObject, IcpiCommandLineInterface)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TcpiCLI_Command(ItcGLOS* manager, std::shared_ptr<ThaldAccounts> accounts);

    // Looks the whole line up (exactly, case-sensitive); an unknown line is E_CPI_BadCommand with the line as
    // detail.
    void ProcessCommand(IhlvConnectionThread& thread, const std::string& line,
                        Rtl::Intf<BaseRuntime::ItcError>& record) override;

    // Every command word, sorted ascending byte by byte.
    std::vector<std::string> Words() const;

private:
    Rtl::Intf<ItcGLOS> FManager;
    std::map<std::string, std::unique_ptr<TCustomCommandLineCPICommand>> FCommands;
};

// The texts the commands write, exposed so that their forms can be checked on their own.
namespace haldCPI_CLI {
// Bytes in the size form of the descriptions: divided by 1024 while at least 1024 (at most six times), no
// decimals, thousands separators, then "", "k", "M", "G", "T", "P" or "E" ("2k" for 2048).
std::string SizeText(std::int64_t bytes);
// The header and one line per row of the server's version table.
std::vector<std::string> VersionLines();
// The lines of the lock table, the count line included.
std::vector<std::string> LockTableLines(const TglosLockList& locks);
// The lines of the tag table, the count line included.
std::vector<std::string> TagTableLines(const TxdmXMLMetadataList& tags);
// The display path of a metadata entry's path text: its steps ("tag" elements, else "node" elements) joined by
// "/", each its TagName and ",AttrName=AttrValue" when it names either (attributes or child elements of the step);
// the parser's error text when the path text is no XML.
std::string TagDisplayPath(const std::string& pathText);
// Descriptions as one text whose parts end with LF. HasLinks: the entity's link line.
std::string EntityToStr(const std::string& className, IxdmEntity* entity, bool hasLinks, bool full);
std::string LinkToStr(const std::string& className, IxdmLink* link, bool full);
// The query text of the "ask" command; empty for an operation that is not one of eq, ne, lt, le, gt, ge.
std::string QueryXML(const std::string& uid, const std::string& operation, const std::string& value);
} // namespace haldCPI_CLI

} // namespace Vantor4
