/*
 * Builds the transport's error records from its own code table. Lookup and message assembly are
 * borrowed from haldError, so these records carry the same organisation and follow the same text
 * rule as the daemon's. CopirnError::CreateInstance makes the record, and LogError and ErrorToText
 * build on it.
 */
#include "objectserver/shared/pirnError.h"

#include "foundation/util/errors/tcLog.h"
#include "objectserver/shared/haldError.h"

#include <iterator>

using namespace BaseRuntime;

namespace Vantor4 {
// The error table lives in the module's namespace: the other error modules have tables of the same names.
namespace pirnError {
namespace {

constexpr TerrSeverity S = esSuccess, I = esInformational, W = esWarning, E = esError, F = esFatal;

// Identifiers repeat across severities: SHMREAD stands for an error, a warning and a success.
// Whoever inspects a record must therefore look at its severity as well as its identifier.
const TerrTableRow Rows[] = {
    {F_PIRN_ConnectionLost, "PIRN", "CONNECTIONLIST", F, "lost connection"},
    {F_PIRN_MalformedIFFHeader, "PIRN", "BADIFFHEADER", F, "malformed or unexpected IFF header"},
    {F_PIRN_NoConnection, "PIRN", "NOCONNECTION", F, "no connection"},
    {F_PIRN_UnexpectedException, "PIRN", "UNKEXCEPTION", F, "unexpected exception"},
    {E_PIRN_SharedMemoryAttach, "PIRN", "SHMATTACH", E, "problem attaching to shared memory"},
    {E_PIRN_SharedMemoryCreate, "PIRN", "SHMCREATE", E, "problem creating shared memory"},
    {E_PIRN_SharedMemoryRead, "PIRN", "SHMREAD", E, "problem reading from shared memory"},
    {E_PIRN_SharedMemoryWrite, "PIRN", "SHMWRITE", E, "problem writing from shared memory"},
    {E_PIRN_TCPIP_ReadTimeout, "PIRN", "TCPIPREADTIMEOUT", E, "TCP/IP read timeout"},
    {W_PIRN_SharedMemoryRead, "PIRN", "SHMREAD", W, "problem reading from shared memory"},
    {I_PIRN_Timer, "PIRN", "TIMER", I, "wall clock timer"},
    {S_PIRN_InternalGenericSuccess, "PIRN", "INTERNALOK", S, "success"},
    {S_PIRN_SharedMemoryRead, "PIRN", "SHMREAD", S, "read from shared memory"},
    {S_PIRN_SharedMemoryWrite, "PIRN", "SHMWRITE", S, "wrote to shared memory"},
    {S_PIRN_Success, "PIRN", "OK", S, "success"},
};
// Returned for exPirnUnknown, which has no row, and for any value beyond it.
const TerrTableRow UnknownRow = {exPirnUnknown, "???", "INTERNALERROR", W, "unknown error value"};

} // namespace
} // namespace pirnError

// This table must be named explicitly, because haldError::Row searches the daemon's codes and the
// numbers overlap: E_PIRN_TCPIP_ReadTimeout is 8, and so is F_HALD_UnsupportedThreadClass.
Rtl::Intf<ItcError> CopirnError::CreateInstance(TerrPirn code, const std::string& text, const std::string& detail)
{
    const auto& row = haldError::FindRow(pirnError::Rows, static_cast<int>(std::size(pirnError::Rows)), code,
                                         pirnError::UnknownRow);
    return haldError::MakeError(row, text, detail);
}

namespace pirnError {

// Writes to the same global log as haldError::LogError and returns the logged record for use as a
// status.
Rtl::Intf<ItcError> LogError(TerrPirn code, const std::string& text, const std::string& detail)
{
    auto error = CopirnError::CreateInstance(code, text, detail);
    tcLog::Log()->LogError(error.get());
    return error;
}

// Renders the record as text only; nothing reaches the log.
std::string ErrorToText(TerrPirn code, const std::string& text, const std::string& detail)
{
    return CopirnError::CreateInstance(code, text, detail)->GetFormat()->AsText();
}

} // namespace pirnError
} // namespace Vantor4
