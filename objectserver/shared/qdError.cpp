/*
 * Turns client result codes into error records, from a static table that pairs each code with its
 * facility, identifier, severity and message. A code goes through CreateInstance, where the row is
 * looked up and a record is made from it; LogError takes the same path and also writes the record
 * to the log. The exception's constructors meet in the one that takes a finished record, so a code
 * given to the exception is looked up in the same table. Nothing here changes the table, so these
 * functions share no mutable state of their own.
 */
#include "objectserver/shared/qdError.h"

#include "foundation/util/errors/tcLog.h"
#include "objectserver/shared/haldError.h"

#include <iterator>

using namespace BaseRuntime;

namespace Vantor4 {
// The error table lives in the module's namespace: the other error modules have tables of the same names.
namespace qdError {
namespace {

// One-letter aliases keep each table row on one line. They sit in the unnamed namespace, so these
// short names cannot clash with those of another source file.
constexpr TerrSeverity S = esSuccess, I = esInformational, W = esWarning, E = esError, F = esFatal;

// One row for each code except exDovraUnknown, in the order of the enum: code, facility,
// identifier, severity, message. The identifier alone does not name a code: "BADPROTOCOL" and
// "BADEXCEPTION" each stand in a fatal and an error row, and "NOCONNECTION" is both the error
// E_DVR_NotConnected and the success S_DVR_NotConnected. Whoever tests a record by identifier must
// look at its severity too. A new code needs a row here, or its records come out as the unknown
// one.
const TerrTableRow Rows[] = {
    {F_DVR_BoundaryViolation, "DVR ", "BADRANGE", F, "INTERNAL ERROR: boundary violation"},
    {F_DVR_CannotHandshake, "DVR ", "NOHANDSHAKE", F, "handshaking failed"},
    {F_DVR_ConnectionLost, "DVR ", "CONNECTIONLOST", F, "connection to server lost"},
    {F_DVR_HandshakingFailed, "DVR ", "HANDSHAKEFAILED", F, "handshaking failed"},
    {F_DVR_NewConnectionsProhibited, "DVR ", "CONNPROHIBITED", F, "server is not accepting new connections"},
    {F_DVR_ParameterCountMismatch, "DVR ", "BADPARAMETERS", F, "parameter count mismatch; dovra confused"},
    {F_DVR_ProtocolBreakdown, "DVR ", "BADPROTOCOL", F, "protocol breakdown"},
    {F_DVR_ServerNeParle, "DVR ", "SERVERNEPARLE", F, "server does not speak requested protocol"},
    {F_DVR_UnexpectedException, "DVR ", "BADEXCEPTION", F, "unexpected exception value from server"},
    {F_DVR_UnsupportedThreadClass, "DVR ", "BADTHREADCLASS", F, "unsupported thread class"},
    {E_DVR_BadConfiguration, "DVR ", "BADCONFIGURATION", E, "bad configuration data"},
    {E_DVR_BadProtocolRequest, "DVR ", "BADPROTOREQ", E, "unknown protocol requested"},
    {E_DVR_BadQuery, "DVR ", "BADQUERY", E, "bad or malformed query"},
    {E_DVR_CannotConnect, "DVR ", "CANNOTCONNECT", E, "unable to connect to server"},
    {E_DVR_ConversionFailed, "DVR ", "CONVERTFAILED", E, "conversion failed"},
    {E_DVR_EmptyChangeLog, "DVR ", "EMPTYCHANGELOG", E, "empty change log not allowed"},
    {E_DVR_FeatureNotAvailable, "DVR ", "NOFEATURE", E, "required server feature not available"},
    {E_DVR_InternalError, "DVR ", ">>>INTERNALBUG<<<", E, "internal error -- contact programming staff"},
    {E_DVR_NotConnected, "DVR ", "NOCONNECTION", E, "not connected to server; connect first"},
    {E_DVR_ProtocolBreakdown, "DVR ", "BADPROTOCOL", E, "protocol breakdown"},
    {E_DVR_ReadOnly, "DVR ", "READONLY", E, "cannot change this value at this time"},
    {E_DVR_UnexpectedException, "DVR ", "BADEXCEPTION", E, "unexpected exception value from server"},
    {E_DVR_UnexpectedReturn, "DVR ", "BADRETURN", E, "unexpected return value from server"},
    {E_DVR_Uninitialized, "DVR ", "NOTINITIALIZED", E, "not initialized"},
    {W_DVR_AlreadyConnected, "DVR ", "ALREADYCONNECTED", W, "already connected to server"},
    {W_DVR_CreateEntitiesUnsuccessful, "DVR ", "NEWNTTFAIL", W, "CreateEntities failed"},
    {W_DVR_CreateLinksUnsuccessful, "DVR ", "NEWLINKFAIL", W, "CreateLinks failed"},
    {W_DVR_CreateTagUnsuccessful, "DVR ", "NEWTAGFAIL", W, "CreateTag failed"},
    {W_DVR_DeleteEntitiesUnsuccessful, "DVR ", "DELNTTFAIL", W, "DeleteEntities failed"},
    {W_DVR_DeleteLinksUnsuccessful, "DVR ", "DELLINKFAIL", W, "DeleteLinks failed"},
    {W_DVR_DeleteTagsUnsuccessful, "DVR ", "DELTAGFAIL", W, "DeleteTags failed"},
    {W_DVR_EntitiesExistUnsuccessful, "DVR ", "NTT?FAIL", W, "EntitiesExist failed"},
    {W_DVR_LockEntitiesUnsuccessful, "DVR ", "LOCKFAIL", W, "LockEntities failed"},
    {W_DVR_LockListUnsuccessful, "DVR ", "LOCKLISTFAIL", W, "LockList failed"},
    {W_DVR_QueryCacheUnsuccessful, "DVR ", "QUERYFAIL", W, "QueryCache failed"},
    {W_DVR_ReadEntitiesUnsuccessful, "DVR ", "READNTTFAIL", W, "ReadEntities failed"},
    {W_DVR_ReadEntityLinksUnsuccessful, "DVR ", "READNTTLINKFAIL", W, "ReadEntityLinks failed"},
    {W_DVR_ReadLinksUnsuccessful, "DVR ", "READLINKFAIL", W, "ReadLinks failed"},
    {W_DVR_TagListUnsuccessful, "DVR ", "TAGLISTFAIL", W, "TagList failed"},
    {W_DVR_UnlockEntitiesUnsuccessful, "DVR ", "UNLOCKFAIL", W, "UnlockEntities failed"},
    {W_DVR_UpdateEntitiesUnsuccessful, "DVR ", "UPDNTTFAIL", W, "UpdateEntities failed"},
    {W_DVR_UpdateLinksUnsuccessful, "DVR ", "UPDLINKFAIL", W, "UpdateLinks failed"},
    {W_DVR_VersionInfoUnsuccessful, "DVR ", "VERSIONFAIL", W, "VersionInformation failed"},
    {W_DVR_ReadError, "DVR ", "READERROR", W, "read successful, but server reported one or more errors"},
    {W_DVR_UpdateError, "DVR ", "UPDATEERROR", W, "update successful, but server reported one or more errors"},
    {I_DVR_CreateEntitiesSuccessful, "DVR ", "NEWNTTOK", I, "CreateEntities succeeded"},
    {I_DVR_CreateLinksSuccessful, "DVR ", "NEWLINKOK", I, "CreateLinks succeeded"},
    {I_DVR_CreateTagSuccessful, "DVR ", "NEWTAGOK", I, "CreateTag succeeded"},
    {I_DVR_DeleteEntitiesSuccessful, "DVR ", "DELNTTOK", I, "DeleteEntities succeeded"},
    {I_DVR_DeleteLinksSuccessful, "DVR ", "DELLINKOK", I, "DeleteLinks succeeded"},
    {I_DVR_DeleteTagsSuccessful, "DVR ", "DELTAGOK", I, "DeleteTags succeeded"},
    {I_DVR_EntitiesExistSuccessful, "DVR ", "NTT?OK", I, "EntitiesExist succeeded"},
    {I_DVR_LockEntitiesSuccessful, "DVR ", "LOCKOK", I, "LockEntities succeeded"},
    {I_DVR_LockListSuccessful, "DVR ", "LOCKLISTOK", I, "LockList succeeded"},
    {I_DVR_QueryCacheSuccessful, "DVR ", "QUERYOK", I, "QueryCache succeeded"},
    {I_DVR_ReadEntitiesSuccessful, "DVR ", "READNTTOK", I, "ReadEntities succeeded"},
    {I_DVR_ReadEntityLinksSuccessful, "DVR ", "READNTTLINKOK", I, "ReadEntityLinks succeeded"},
    {I_DVR_ReadLinksSuccessful, "DVR ", "READLINKOK", I, "ReadLinks succeeded"},
    {I_DVR_RebuildXMLCacheSuccessful, "DVR ", "REBUILDOK", I, "RebuildXMLCache succeeded"},
    {I_DVR_Stub, "DVR ", "STUB", I, "!!! STUB !!!"},
    {I_DVR_TagListSuccessful, "DVR ", "TAGLISTOK", I, "TagList succeeded"},
    {I_DVR_Timer, "DVR ", "TIMER", I, "wall clock timer"},
    {I_DVR_UnlockEntitiesSuccessful, "DVR ", "UNLOCKOK", I, "UnlockEntities succeeded"},
    {I_DVR_UpdateEntitiesSuccessful, "DVR ", "UPDNTTOK", I, "UpdateEntities succeeded"},
    {I_DVR_UpdateLinksSuccessful, "DVR ", "UPDLINKOK", I, "UpdateLinks succeeded"},
    {I_DVR_VersionInfoSuccessful, "DVR ", "VERSIONOK", I, "VersionInformation succeeded"},
    {S_DVR_Configured, "DVR ", "CONFIGURED", S, "dovra configured"},
    {S_DVR_Connected, "DVR ", "CONNECT", S, "connected to server"},
    {S_DVR_CookieRead, "DVR ", "READCOOKIE", S, "cookie read"},
    {S_DVR_CreateOK, "DVR ", "CREATEOK", S, "create successful"},
    {S_DVR_DataSent, "DVR ", "SENDOK", S, "data sent to server"},
    {S_DVR_DecodeOK, "DVR ", "DECODEOK", S, "server response decoded successfully"},
    {S_DVR_Disconnected, "DVR ", "DISCONNECTED", S, "disconnected from server"},
    {S_DVR_EntityCreated, "DVR ", "NEWNTT", S, "entity created"},
    {S_DVR_EntityRead, "DVR ", "READNTT", S, "entity read"},
    {S_DVR_LinkCreated, "DVR ", "XDMCADDOK", S, "link created"},
    {S_DVR_LinkRead, "DVR ", "NEWLINK", S, "link read"},
    {S_DVR_NotConnected, "DVR ", "NOCONNECTION", S, "not connected to server"},
    {S_DVR_PurgeOK, "DVR ", "PURGEOK", S, "object arichives successfully purged"},
    {S_DVR_ReadOK, "DVR ", "READOK", S, "read successful"},
    {S_DVR_UpdateOK, "DVR ", "UPDATEOK", S, "update successful"},
};
const TerrTableRow UnknownRow = {exDovraUnknown, "???", "INTERNALERROR", W, "unknown error value"};

} // namespace
} // namespace qdError

// Does no work of its own beyond choosing the table: lookup and record building are shared helpers
// of haldError, so the records of both modules are put together in the same way. For
// E_DVR_NotConnected with the text "ping" the message is "not connected to server; connect first:
// ping".
Rtl::Intf<ItcError> CoqdError::CreateInstance(TerrDovra code, const std::string& text, const std::string& detail)
{
    // The row count is taken from the array itself, so a row can be added without changing a
    // number here. The reference stays valid after the call because the rows have static storage.
    const auto& row = haldError::FindRow(qdError::Rows, static_cast<int>(std::size(qdError::Rows)), code,
                                         qdError::UnknownRow);
    // Text and detail are passed on untouched; an empty text adds nothing to the row's message.
    return haldError::MakeError(row, text, detail);
}

namespace qdError {
// Gives back the very record it logged, so a caller can log and return the failure in one
// statement, and the log and the caller see the same text.
Rtl::Intf<ItcError> LogError(TerrDovra code, const std::string& text, const std::string& detail)
{
    // The smart pointer holds the record during the logging call, which only gets a raw pointer.
    auto error = CoqdError::CreateInstance(code, text, detail);
    // No severity is filtered here: success and information codes go to the log in the same way as
    // errors.
    tcLog::Log()->LogError(error.get());
    return error;
}
} // namespace qdError

// Delegates to the constructor below. The temporary interface that owns the new record lives until
// the delegated constructor has finished, so the raw pointer is valid while the Error member is
// set from it. The record is not logged on this path.
EqdException::EqdException(TerrDovra code, const std::string& text, const std::string& detail)
    : EqdException(CoqdError::CreateInstance(code, text, detail).get())
{
}

// The base class is built first and needs its message at once, so the text is taken from the
// record here. A null record is accepted: the message is then empty and Error is null, so a
// handler has to test Error before using it. The message is a snapshot and would not follow later
// changes to the record.
EqdException::EqdException(ItcError* error) : Rtl::Exception(error ? error->GetFormat()->AsText() : std::string()), Error(error)
{
}

} // namespace Vantor4
