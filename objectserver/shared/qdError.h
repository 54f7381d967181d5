/*
 * Declares the codes, the factory that makes a record from a code, a logging shortcut and an
 * exception around a record. Code that reports by return value uses the factory or the shortcut;
 * code that throws uses the exception, which carries the same kind of record. A new code takes two
 * steps: an enumerator here and a row in the table of the source file.
 */
#pragma once
// The object-server client's result codes (facility "DVR ") and its exception, which carries one record.

#include "foundation/util/errors/tcError.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <string>

namespace Vantor4 {

// Values are implicit and start at 0: fatal codes are 0 to 9, errors 10 to 23, warnings 24 to 44,
// information 45 to 65 and success 66 to 80. Inserting a code shifts all that follow it. One byte
// leaves room up to 255.
enum TerrDovra : std::uint8_t {
    // Zero is a fatal code, so a zero-initialized variable of this type does not mean success.
    F_DVR_BoundaryViolation, F_DVR_CannotHandshake, F_DVR_ConnectionLost, F_DVR_HandshakingFailed,
    F_DVR_NewConnectionsProhibited, F_DVR_ParameterCountMismatch, F_DVR_ProtocolBreakdown, F_DVR_ServerNeParle,
    F_DVR_UnexpectedException, F_DVR_UnsupportedThreadClass, E_DVR_BadConfiguration, E_DVR_BadProtocolRequest,
    E_DVR_BadQuery, E_DVR_CannotConnect, E_DVR_ConversionFailed, E_DVR_EmptyChangeLog,
    E_DVR_FeatureNotAvailable, E_DVR_InternalError, E_DVR_NotConnected, E_DVR_ProtocolBreakdown, E_DVR_ReadOnly,
    E_DVR_UnexpectedException, E_DVR_UnexpectedReturn, E_DVR_Uninitialized, W_DVR_AlreadyConnected,
    W_DVR_CreateEntitiesUnsuccessful, W_DVR_CreateLinksUnsuccessful, W_DVR_CreateTagUnsuccessful,
    W_DVR_DeleteEntitiesUnsuccessful, W_DVR_DeleteLinksUnsuccessful, W_DVR_DeleteTagsUnsuccessful,
    W_DVR_EntitiesExistUnsuccessful, W_DVR_LockEntitiesUnsuccessful, W_DVR_LockListUnsuccessful,
    W_DVR_QueryCacheUnsuccessful, W_DVR_ReadEntitiesUnsuccessful, W_DVR_ReadEntityLinksUnsuccessful,
    W_DVR_ReadLinksUnsuccessful, W_DVR_TagListUnsuccessful, W_DVR_UnlockEntitiesUnsuccessful,
    W_DVR_UpdateEntitiesUnsuccessful, W_DVR_UpdateLinksUnsuccessful, W_DVR_VersionInfoUnsuccessful,
    W_DVR_ReadError, W_DVR_UpdateError, I_DVR_CreateEntitiesSuccessful, I_DVR_CreateLinksSuccessful,
    I_DVR_CreateTagSuccessful, I_DVR_DeleteEntitiesSuccessful, I_DVR_DeleteLinksSuccessful,
    I_DVR_DeleteTagsSuccessful, I_DVR_EntitiesExistSuccessful, I_DVR_LockEntitiesSuccessful,
    I_DVR_LockListSuccessful, I_DVR_QueryCacheSuccessful, I_DVR_ReadEntitiesSuccessful,
    I_DVR_ReadEntityLinksSuccessful, I_DVR_ReadLinksSuccessful, I_DVR_RebuildXMLCacheSuccessful, I_DVR_Stub,
    I_DVR_TagListSuccessful, I_DVR_Timer, I_DVR_UnlockEntitiesSuccessful, I_DVR_UpdateEntitiesSuccessful,
    I_DVR_UpdateLinksSuccessful, I_DVR_VersionInfoSuccessful, S_DVR_Configured, S_DVR_Connected,
    S_DVR_CookieRead, S_DVR_CreateOK, S_DVR_DataSent, S_DVR_DecodeOK, S_DVR_Disconnected, S_DVR_EntityCreated,
    S_DVR_EntityRead, S_DVR_LinkCreated, S_DVR_LinkRead, S_DVR_NotConnected, S_DVR_PurgeOK, S_DVR_ReadOK,
    // exDovraUnknown (81) has no table row of its own and so yields the unknown row. It stays
    // last, behind the real codes.
    S_DVR_UpdateOK, exDovraUnknown
};

// Has no data and no instances in use: it is only a scope for the static factory.
struct CoqdError {
    // The row's message, ": " and Text when Text is not empty; Detail is the record's ID. A value outside the
    // table gives the unknown row ("???", "INTERNALERROR", W).
    static Rtl::Intf<BaseRuntime::ItcError> CreateInstance(TerrDovra code, const std::string& text = "",
                                                           const std::string& detail = "");
};

namespace qdError {
// Takes the same arguments as CoqdError::CreateInstance and returns the record after logging it.
Rtl::Intf<BaseRuntime::ItcError> LogError(TerrDovra code, const std::string& text = "", const std::string& detail = "");
} // namespace qdError

// The client's exception: one error record, whose text form is the message.
class EqdException : public Rtl::Exception {
public:
    // Unlike the factory, text and detail have no defaults here, so a thrower must give both, if
    // only as empty strings.
    EqdException(TerrDovra code, const std::string& text, const std::string& detail);
    // Explicit, so that a raw record pointer is not silently turned into an exception. Null is
    // allowed and gives an empty message.
    explicit EqdException(BaseRuntime::ItcError* error);
    const char* ClassName() const override { return "EqdException"; }
    // Public so that a handler can pass on or log the record with its severity and identifier,
    // which the message text alone would lose. Null when the exception was built from a null
    // record.
    Rtl::Intf<BaseRuntime::ItcError> Error;
};

} // namespace Vantor4
