/*
 * Turns the result codes of the daemon and the command processors into error records. A code is
 * looked up in a constant table by Row, the row is joined with the caller's text and detail by
 * MakeError, and the finished record is handed back, written to the global log or rendered as
 * text. FindRow and MakeError take their table or row as a parameter, so the transport codes in
 * pirnError.cpp go through the same two steps. The tables are read-only and nothing else is kept
 * between calls.
 */
#include "objectserver/shared/haldError.h"

#include "foundation/util/errors/tcLog.h"

#include <iterator>

using namespace BaseRuntime;

namespace Vantor4 {
namespace {

// Short forms for the severity column below. They sit in the unnamed namespace because
// pirnError.cpp defines the same five names for its own table.
constexpr TerrSeverity S = esSuccess, I = esInformational, W = esWarning, E = esError, F = esFatal;
// One text for both NotImplemented rows, so the two facilities report an unfinished command in the
// same words.
constexpr const char* Unfinished = ">>>>>>>>>>>>>>> UNIMPLMENETED: Contact programming staff. <<<<<<<<<<<<<<<";

// Rows are found by their Code and not by position, so their order is free, but a code without a
// row is reported as the unknown row. Identifier does not single out a code: HALD's NOCONNECTION
// stands in a fatal and an error row, and CPI's NOCHANGE in two informational rows that differ
// only in their message. The facility "CPI " keeps its trailing blank to fill four characters.
const TerrTableRow Rows[] = {
    {F_CPI_UnsupportedThreadClass, "CPI ", "BADTHREADCLASS", F, "unsupported thread class"},
    {F_HALD_BoundaryViolation, "HALD", "BADRANGE", F, "INTERNAL ERROR: boundary violation"},
    {F_HALD_MalformedIFFHeader, "HALD", "BADIFFHEADER", F, "malformed or unexpected IFF header"},
    {F_HALD_NoConnection, "HALD", "NOCONNECTION", F, "no connection"},
    {F_HALD_ConnectionLost, "HALD", "CONNECTIONLIST", F, "lost connection"},
    {F_HALD_NotConfigured, "HALD", "NOTCONFIGURED", F, "daemon not configured"},
    {F_HALD_UnexpectedException, "HALD", "UNKEXCEPTION", F, "unexpected exception"},
    {F_HALD_UnkownProtocol, "HALD", "UNKPROTOCOL", F, "unknown protocol"},
    {F_HALD_UnsupportedThreadClass, "HALD", "BADTHREADCLASS", F, "unsupported thread class"},
    {E_CPI_BadCommand, "CPI ", "BADCOMMAND", E, "bad command"},
    {E_CPI_BadRange, "CPI ", "BADRANGE", E, "range violation"},
    {E_CPI_BadQuery, "CPI ", "BADQUERY", E, "bad query"},
    {E_CPI_EntityRevisionMismatch, "CPI ", "BADNTTREVISION", E, "entity revision numbers do not match"},
    {E_CPI_InternalBadRange, "CPI ", "INTERNALRANGE", E, "internal error; unexpected range violation"},
    {E_CPI_LinkRevisionMismatch, "CPI ", "BADLINKREVISION", E, "link revision numbers do not match"},
    {E_CPI_MalformedIFFHeader, "CPI ", "BADIFFHEADER", E, "malformed or unexpected IFF header"},
    {E_CPI_NoSuchEntity, "CPI ", "BADENTITYID", E, "invalid or missing entity ID"},
    {E_CPI_NoSuchSession, "CPI ", "BADSESSION", E, "invalid or missing session number"},
    {E_CPI_NotImplemented, "CPI ", "!!!UNFINISHED!!!", E, Unfinished},
    {E_CPI_ProtocolError, "CPI ", "BADPROTOCOL", E, "protocol-level error; parser confused"},
    {E_CPI_UnexpectedException, "CPI ", "UNKEXCEPTION", E, "unexpected exception"},
    {E_CPI_UnexpectedInterface, "CPI ", "UNKINTERFACE", E, "unexpected interface"},
    {E_HALD_BadConfiguration, "HALD", "BADCONFIG", E, "bad configuration string"},
    {E_HALD_BadProtocolRequest, "HALD", "BADPROTOREQ", E, "unknown protocol requested"},
    {E_HALD_ClientsConnected, "HALD", "CLIENTSCONNECTED", E, "client connections exist"},
    {E_HALD_NoConnectionsAllowed, "HALD", "CONNPROHIBITED", E,
     "no new connections are allowed; please try again later."},
    {E_HALD_NoConnection, "HALD", "NOCONNECTION", E, "no connection"},
    {E_HALD_NoSharedMemory, "HALD", "NOSHMCOMM", E, "no shared memory communication"},
    {E_HALD_NotConfigured, "HALD", "NOTCONFIGURED", E, "daemon not configured"},
    {E_HALD_NotImplemented, "HALD", "!!!UNFINISHED!!!", E, Unfinished},
    {E_HALD_UnexpectedException, "HALD", "UNKEXCEPTION", E, "unexpected exception"},
    {W_CPI_CommandCanceled, "CPI ", "CANCELED", W, "command canceled"},
    {W_HALD_DefaultPort, "HALD", "USEDEFPORT", W, "using default port"},
    {W_HALD_DefaultProtocol, "HALD", "USEDEFPROTOCOL", W, "using default protocol"},
    {I_CPI_EntityUnchanged, "CPI ", "NOCHANGE", I, "entity unchanged"},
    {I_CPI_LinkUnchanged, "CPI ", "NOCHANGE", I, "link unchanged"},
    {I_HALD_CommandLogout, "HALD", "LOGOUT", I, "logout request"},
    {I_HALD_CommandReceived, "HALD", "CMDRECEIVED", I, "command received"},
    {I_HALD_ConfiguringDaemon, "HALD", "CONFIGDAEMON", I, "configuring daemon"},
    {I_HALD_ConnectionLost, "HALD", "CONNLOST", I, "client connection lost"},
    {I_HALD_ConnectionReceived, "HALD", "CONNRECEIVED", I, "client connection received"},
    {I_HALD_DaemonStarted, "HALD", "STARTDAEMON", I, "daemon running"},
    {I_HALD_DaemonStopped, "HALD", "STOPDAEMON", I, "daemon stopped"},
    {I_HALD_PortChanged, "HALD", "PORTCHANGED", I, "daemon TCP/IP port changed"},
    {I_HALD_ProtocolChanged, "HALD", "PROTOCHANGED", I, "daemon TCP/IP protocol changed"},
    {I_HALD_TerminatingDaemon, "HALD", "GOODBYE", I, "terminating daemon"},
    {I_HALD_Timer, "HALD", "TIMER", I, "wall clock timer"},
    {I_HALD_VirtualMemory, "HALD", "VIRTUALMEMORY", I, "virtual memory"},
    {S_CPI_EntityDoesNotExist, "CPI ", "NOENTITY", S, "entity does not exist"},
    {S_CPI_EntityExists, "CPI ", "ENTITYEXISTS", S, "entity exists"},
    {S_CPI_EntityUpdated, "CPI ", "ENTITYUPDATED", S, "entity updated"},
    {S_CPI_InternalGenericSuccess, "CPI ", "INTERNALOK", S, "success"},
    {S_CPI_LinkDoesNotExist, "CPI ", "NOLINK", S, "link does not exist"},
    {S_CPI_LinkExists, "CPI ", "LINKEXISTS", S, "link exists"},
    {S_CPI_LinkUpdated, "CPI ", "LINKUPDATED", S, "link updated"},
    {S_CPI_Login, "CPI ", "LOGINOK", S, "login succeeded"},
    {S_CPI_Logout, "CPI ", "LOGOUTOK", S, "logout succeeded"},
    {S_CPI_MetadataAdded, "CPI ", "XDMCADDOK", S, "metadata added successfully"},
    {S_CPI_ObjectHasNoArchives, "CPI ", "NOARCHIVES", S, "object has no archives"},
    {S_HALD_DaemonConfigured, "HALD", "DAEMONCONFIGED", S, "daemon configured"},
    {S_HALD_DaemonCreated, "HALD", "CREATEDAEMON", S, "daemon created"},
    {S_HALD_DaemonDestroyed, "HALD", "DESTROYDAEMON", S, "daemon destroyed"},
    {S_HALD_Success, "HALD", "OK", S, "success"},
};
// The fallback for Row. exHaldUnknown has no row of its own above, so asking for it ends here just
// as an undefined value does. The severity is only a warning, whatever the caller meant to report.
const TerrTableRow UnknownRow = {exHaldUnknown, "???", "INTERNALERROR", W, "unknown error value"};

} // namespace

namespace haldError {

// Returns a reference into rows or to unknown itself, so both must outlive the result; a temporary
// passed as unknown would leave it dangling. The code is a plain int because each table has its
// own enumeration, and the caller must pair a code with the right table.
const TerrTableRow& FindRow(const TerrTableRow* rows, int count, int code, const TerrTableRow& unknown)
{
    // A linear scan from the front: with duplicate codes the earlier row wins, and a count of 0
    // goes straight to the unknown row.
    for (int i = 0; i < count; ++i)
        if (rows[i].Code == code)
            return rows[i];
    return unknown;
}

// The row supplies facility, identifier, severity and the base message, while the organisation is
// the same for every record made here. Severity cannot be overridden by the caller; another
// severity needs another code.
Rtl::Intf<ItcError> MakeError(const TerrTableRow& row, const std::string& text, const std::string& detail)
{
    std::string message = row.Message;
    // With the row "bad configuration string" and the text "port" the message becomes "bad
    // configuration string: port"; without a text no colon is left hanging.
    if (!text.empty())
        message += ": " + text;
    return CotcError::CreateInstance(Organisation, row.Facility, row.Identifier, row.Severity, message, detail);
}

// The size comes from the array itself, so a row added to the table is searched without further
// changes.
const TerrTableRow& Row(int code)
{
    return FindRow(Rows, static_cast<int>(std::size(Rows)), code, UnknownRow);
}

// The caller gets the very record that was logged, so it can go on to return it as a status
// without building a second one.
Rtl::Intf<ItcError> LogError(TerrHalvern code, const std::string& text, const std::string& detail)
{
    auto error = CohaldError::CreateInstance(code, text, detail);
    tcLog::Log()->LogError(error.get());
    return error;
}

// Formats the record without logging it. The temporary record lives until the end of the full
// expression, long enough for AsText to finish.
std::string ErrorToText(TerrHalvern code, const std::string& text, const std::string& detail)
{
    return CohaldError::CreateInstance(code, text, detail)->GetFormat()->AsText();
}

} // namespace haldError

// The entry point that LogError and ErrorToText share, so a logged record and a rendered one come
// from the same lookup and message rule.
Rtl::Intf<ItcError> CohaldError::CreateInstance(TerrHalvern code, const std::string& text, const std::string& detail)
{
    return haldError::MakeError(haldError::Row(code), text, detail);
}

} // namespace Vantor4
