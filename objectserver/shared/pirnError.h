#pragma once
// The transport's result codes (facility "PIRN"): lost connections, malformed chunk headers, read time-outs
// and the shared-memory transfers.

#include "foundation/util/errors/tcError.h"

#include <cstdint>
#include <string>

namespace Vantor4 {

enum TerrPirn : std::uint8_t {
    F_PIRN_ConnectionLost, F_PIRN_MalformedIFFHeader, F_PIRN_NoConnection, F_PIRN_UnexpectedException,
    E_PIRN_SharedMemoryAttach, E_PIRN_SharedMemoryCreate, E_PIRN_SharedMemoryRead, E_PIRN_SharedMemoryWrite,
    E_PIRN_TCPIP_ReadTimeout, W_PIRN_SharedMemoryRead, I_PIRN_Timer, S_PIRN_InternalGenericSuccess,
    S_PIRN_SharedMemoryRead, S_PIRN_SharedMemoryWrite, S_PIRN_Success, exPirnUnknown
};

struct CopirnError {
    // The row's message, ": " and Text when Text is not empty; Detail is the record's ID. A value outside the
    // table gives the unknown row ("???", "INTERNALERROR", W).
    static Rtl::Intf<BaseRuntime::ItcError> CreateInstance(TerrPirn code, const std::string& text = "",
                                                           const std::string& detail = "");
};

namespace pirnError {
Rtl::Intf<BaseRuntime::ItcError> LogError(TerrPirn code, const std::string& text = "", const std::string& detail = "");
std::string ErrorToText(TerrPirn code, const std::string& text = "", const std::string& detail = "");
} // namespace pirnError

} // namespace Vantor4
