/*
 * Builds the chunk protocol's error records and replies, and runs the commands of the chunk table.
 * AddCommands turns rows into commands; Execute then either hands the request untouched to the
 * row's plain function, or checks its name and the session before calling the session function.
 * The helpers differ in who logs: OneOfCheck, UnexpectedChunk, MalformedData and ItemException log
 * their record themselves, while ProtocolError and HeaderCheck leave that to the caller. Pairing
 * the first group with Reply and the second with LoggedReply gets each record logged once.
 */
#include "objectserver/server/haldCPI.h"

#include "foundation/util/errors/tcLog.h"
#include "platform/rtl/Exceptions.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>

using namespace BaseRuntime;

namespace Vantor4::cpi {

namespace {
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A nil or empty chunk gives an empty name, so the checks report it as a mismatch with "" instead
// of dereferencing nil.
std::string NameOf(ItcIFF* chunk) { return chunk && !chunk->GetIsEmpty() ? chunk->GetHeader() : std::string(); }
} // namespace

Rtl::Intf<ItcIFF> Reply(ItcError* error) { return error->GetFormat()->AsIFF(); }

// Log lets nil pass but Reply dereferences the record, so error must not be nil.
Rtl::Intf<ItcIFF> LoggedReply(ItcError* error) { return Reply(Log(error)); }

Rtl::Intf<ItcError> ProtocolError(const std::string& detail, const std::string& id)
{
    return CohaldError::CreateInstance(E_CPI_ProtocolError, detail, id);
}

bool HeaderCheck(ItcIFF* chunk, const std::string& expected, Rtl::Intf<ItcError>& failure)
{
    const std::string found = NameOf(chunk);
    if (found == expected)
        return true;
    failure = ProtocolError("Expected " + Quoted(expected) + " header but found " + Quoted(found));
    return false;
}

bool OneOfCheck(ItcIFF* chunk, const std::vector<std::string>& allowed, Rtl::Intf<ItcError>& failure)
{
    // The list of names grows while the search runs and is used only when nothing matches: for
    // NTID and LNID it ends as "NTID", "LNID", each in quotes.
    const std::string found = NameOf(chunk);
    std::string names;
    for (const auto& name : allowed) {
        if (name == found)
            return true;
        if (!names.empty())
            names += ", ";
        names += Quoted(name);
    }
    failure = ProtocolError("Expected one of the following headers (but found " + Quoted(found) + " instead): " + names);
    Log(failure.get());
    return false;
}

Rtl::Intf<ItcError> UnexpectedChunk(ItcIFF* chunk)
{
    Rtl::Intf<ItcError> error = ProtocolError("Unexpected " + Quoted(NameOf(chunk)) + " chunk.");
    Log(error.get());
    return error;
}

Rtl::Intf<ItcError> MalformedData()
{
    Rtl::Intf<ItcError> error = ProtocolError("Malformed data chunk encountered.");
    Log(error.get());
    return error;
}

std::string ExceptionClassName(const std::exception& e)
{
    // Rtl exceptions name their own class, so they are asked first; other types fall back to the
    // run-time type name.
    if (const auto* rtl = dynamic_cast<const Rtl::Exception*>(&e))
        return rtl->ClassName();
    // The type's own name ("std::bad_alloc"), not the compiler's encoding of it.
    const char* mangled = typeid(e).name();
    int status = 0;
    // The demangler allocates the text with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

Rtl::Intf<ItcError> ItemException(const std::exception& e, const std::string& id)
{
    const auto* rtl = dynamic_cast<const Rtl::Exception*>(&e);
    const std::string message = rtl ? rtl->Message() : std::string(e.what());
    Rtl::Intf<ItcError> error =
        CohaldError::CreateInstance(E_CPI_UnexpectedException, ExceptionClassName(e) + ": " + message, id);
    Log(error.get());
    return error;
}

// Nil is no success here, and counts as both a failure and an error in the next two tests. A
// warning is a failure but not an error.
bool IsSuccess(ItcError* error) { return error && error->GetSeverity() <= esInformational; }

bool IsFailure(ItcError* error) { return !error || error->GetSeverity() >= esWarning; }

bool IsError(ItcError* error) { return !error || error->GetSeverity() >= esError; }

ItcError* Log(ItcError* error)
{
    if (error)
        tcLog::Log()->LogError(error);
    return error;
}

} // namespace Vantor4::cpi

namespace Vantor4 {

// ---- The command table

TcpiCommandRow PlainCommand(std::string name, std::string className, bool loginNeeded, bool logged, TcpiRun run)
{
    TcpiCommandRow row;
    row.Name = std::move(name);
    row.ClassName = std::move(className);
    row.LoginNeeded = loginNeeded;
    row.Logged = logged;
    row.Run = run;
    return row;
}

TcpiCommandRow SessionCommand(std::string name, std::string className, TcpiSessionRun run,
                              std::vector<std::string> names)
{
    // Run stays null, which is what sends Execute down the session path.
    TcpiCommandRow row;
    row.Name = std::move(name);
    row.ClassName = std::move(className);
    row.SessionRun = run;
    row.Names = std::move(names);
    return row;
}

void AddCommands(TcpiCommandTable& table, ItcGLOS* manager, std::vector<TcpiCommandRow> rows)
{
    for (TcpiCommandRow& row : rows) {
        // Copied first, because the row is moved into the command and its name can't be relied on
        // as the key afterwards. A later row of the same name replaces the earlier command.
        std::string name = row.Name;
        table[name] = std::make_unique<TCustomIFFCPICommand>(manager, std::move(row));
    }
}

void TCustomIFFCPICommand::Execute(IhlvConnectionThread& thread, ItcIFF* request, Rtl::Intf<ItcIFF>& reply)
{
    reply = nullptr;
    if (FRow.Run) {
        FRow.Run(*this, thread, request, reply);
        return;
    }
    const std::vector<std::string> names = FRow.Names.empty() ? std::vector<std::string>{FRow.Name} : FRow.Names;
    Rtl::Intf<ItcError> failure;
    const bool named = names.size() == 1 ? cpi::HeaderCheck(request, names.front(), failure)
                                         : cpi::OneOfCheck(request, names, failure);
    if (!named) {
        // The check of several names has logged its record already.
        reply = names.size() == 1 ? cpi::LoggedReply(failure.get()) : cpi::Reply(failure.get());
        return;
    }
    // Checked after the name, so a misnamed request gets the protocol error even without a login.
    Rtl::Intf<IglosSession> session = thread.GetSession();
    if (!session || !session->IsValid()) {
        reply = cpi::LoggedReply(
            CohaldError::CreateInstance(E_HALD_NoConnection, "Must be logged in first. Command rejected.").get());
        return;
    }
    request->Rewind();
    reply = FRow.SessionRun(*this, thread, session.get(), request);
}

} // namespace Vantor4
