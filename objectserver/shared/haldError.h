#pragma once
// The daemon's and the command processors' result codes, shared by the object server and its client: one
// table row per code (facility, identifier, severity, message) and the error records made from it.

#include "foundation/util/errors/tcError.h"

#include <cstdint>
#include <string>

namespace Vantor4 {

enum TerrHalvern : std::uint8_t {
    F_CPI_UnsupportedThreadClass, F_HALD_BoundaryViolation, F_HALD_MalformedIFFHeader, F_HALD_NoConnection,
    F_HALD_ConnectionLost, F_HALD_NotConfigured, F_HALD_UnexpectedException, F_HALD_UnkownProtocol,
    F_HALD_UnsupportedThreadClass, E_CPI_BadCommand, E_CPI_BadRange, E_CPI_BadQuery, E_CPI_EntityRevisionMismatch,
    E_CPI_InternalBadRange, E_CPI_LinkRevisionMismatch, E_CPI_MalformedIFFHeader, E_CPI_NoSuchEntity,
    E_CPI_NoSuchSession, E_CPI_NotImplemented, E_CPI_ProtocolError, E_CPI_UnexpectedException,
    E_CPI_UnexpectedInterface, E_HALD_BadConfiguration, E_HALD_BadProtocolRequest, E_HALD_ClientsConnected,
    E_HALD_NoConnectionsAllowed, E_HALD_NoConnection, E_HALD_NoSharedMemory, E_HALD_NotConfigured,
    E_HALD_NotImplemented, E_HALD_UnexpectedException, W_CPI_CommandCanceled, W_HALD_DefaultPort,
    W_HALD_DefaultProtocol, I_CPI_EntityUnchanged, I_CPI_LinkUnchanged, I_HALD_CommandLogout,
    I_HALD_CommandReceived, I_HALD_ConfiguringDaemon, I_HALD_ConnectionLost, I_HALD_ConnectionReceived,
    I_HALD_DaemonStarted, I_HALD_DaemonStopped, I_HALD_PortChanged, I_HALD_ProtocolChanged,
    I_HALD_TerminatingDaemon, I_HALD_Timer, I_HALD_VirtualMemory, S_CPI_EntityDoesNotExist, S_CPI_EntityExists,
    S_CPI_EntityUpdated, S_CPI_InternalGenericSuccess, S_CPI_LinkDoesNotExist, S_CPI_LinkExists,
    S_CPI_LinkUpdated, S_CPI_Login, S_CPI_Logout, S_CPI_MetadataAdded, S_CPI_ObjectHasNoArchives,
    S_HALD_DaemonConfigured, S_HALD_DaemonCreated, S_HALD_DaemonDestroyed, S_HALD_Success, exHaldUnknown
};

// One row of a result-code table.
struct TerrTableRow {
    int Code;
    const char* Facility;
    const char* Identifier;
    BaseRuntime::TerrSeverity Severity;
    const char* Message;
};

namespace haldError {
// The organisation of every record of the object server and its client.
inline constexpr const char* Organisation = "OQTS";

// The first row whose code equals Code, else Unknown. Shared by every code table of the protocol.
const TerrTableRow& FindRow(const TerrTableRow* rows, int count, int code, const TerrTableRow& unknown);
// A record from a row: the row's message, ": " and Text when Text is not empty; Detail becomes the record's ID.
Rtl::Intf<BaseRuntime::ItcError> MakeError(const TerrTableRow& row, const std::string& text, const std::string& detail);

const TerrTableRow& Row(int code);
// Builds the record and writes it to the global log; returns it.
Rtl::Intf<BaseRuntime::ItcError> LogError(TerrHalvern code, const std::string& text = "", const std::string& detail = "");
std::string ErrorToText(TerrHalvern code, const std::string& text = "", const std::string& detail = "");
} // namespace haldError

struct CohaldError {
    // A value outside the table gives the unknown row ("???", "INTERNALERROR", W).
    static Rtl::Intf<BaseRuntime::ItcError> CreateInstance(TerrHalvern code, const std::string& text = "",
                                                           const std::string& detail = "");
};

} // namespace Vantor4
