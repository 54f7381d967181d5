#pragma once
// The store's outcome codes. Every operation of the object store reports its outcome (success included) as an
// error record of organisation "OQTS" and facility "XDM " or "XDP "; callers decide by its severity: 0 and 1
// succeeded, 2 to 4 failed. ExdmError is raised only where an operation cannot hand a record back.

#include "foundation/util/errors/tcError.h"

#include <cstdint>
#include <string>

namespace Vantor4 {

// The codes, consecutive from 0, named by their severity letter, facility and meaning.
enum TerrXDM : std::uint8_t {
    F_XDM_Insane,                 // 0
    F_XDM_FatalException,         // 1
    F_XDM_UnitTestFailed,         // 2
    F_XDP_BadRange,               // 3
    F_XDM_NotInitialized,         // 4
    E_XDM_BadConfig,              // 5
    E_XDM_BadIterator,            // 6
    E_XDM_BadQuery,               // 7
    E_XDM_CreateDirFailed,        // 8
    E_XDM_DBConnect,              // 9 "problem connecting to database"
    E_XDM_DBNukeDisabled,         // 10
    E_XDM_ObjectInUse,            // 11
    E_XDM_ObjectNotEnabled,       // 12
    E_XDM_QueryBusy,              // 13
    E_XDM_UnknownException,       // 14
    E_XDM_NoInit,                 // 15
    E_XDM_AlreadyBound,           // 16
    E_XDP_BadLDataCode,           // 17
    E_XDP_BadLEntityCode,         // 18
    E_XDP_BadLLinkCode,           // 19
    E_XDP_BadLMetadataCode,       // 20
    E_XDP_BadRange,               // 21
    E_XDP_DataRead,               // 22
    E_XDP_WriteFail,              // 23
    E_XDP_BadPointer,             // 24
    E_XDP_BadMetadata,            // 25
    E_XDP_NoConfiguration,        // 26
    E_XDP_EntityExists,           // 27
    E_XDP_LinkExists,             // 28
    E_XDP_TagExists,              // 29
    E_XDP_NoDatabase,             // 30
    E_XDP_NoDataStore,            // 31
    E_XDP_BadEntityID,            // 32
    E_XDP_BadLinkID,              // 33
    E_XDP_BadArchiveIndex,        // 34
    E_XDP_ReadOnlyDataStore,      // 35
    E_XDP_SQLFail,                // 36
    E_XDP_UnknownException,       // 37
    E_XDP_UnitTestFailed,         // 38
    W_XDM_NoInit,                 // 39
    W_XDP_DataRead,               // 40
    W_XDP_EntitySurvived,         // 41
    W_XDP_NoArchive,              // 42
    W_XDP_NoLDataFound,           // 43
    W_XDP_NoLEntityFound,         // 44
    W_XDP_NoLLinkFound,           // 45
    W_XDP_NoLMetadataFound,       // 46
    W_XDP_XMCFoundBadXML,         // 47
    I_XDM_ConfigMessage,          // 48
    I_XDM_DBConnect,              // 49
    I_XDP_DataNotBound,           // 50
    I_XDP_DelayLoaded,            // 51
    I_XDP_EntityUnchanged,        // 52
    I_XDP_CacheUpdate,            // 53
    I_XDP_NoArchive,              // 54
    I_XDP_StickyArchive,          // 55
    I_XDP_Timer,                  // 56
    I_XDP_UnitTest,               // 57
    S_XDM_NewArchive,             // 58
    S_XDM_ArchiveDeleted,         // 59
    S_XDM_ArchiveLoaded,          // 60
    S_XDM_ConfigOK,               // 61
    S_XDP_DBDestroyed,            // 62
    S_XDP_DBFlushed,              // 63
    S_XDM_QueryOK,                // 64
    S_XDP_Decoded,                // 65
    S_XDP_DataDeleted,            // 66
    S_XDP_DataRead,               // 67
    S_XDP_WriteOK,                // 68
    S_XDP_NewEntity,              // 69
    S_XDP_EntityDeleted,          // 70
    S_XDP_EntityLoaded,           // 71
    S_XDP_EntityUpdated,          // 72
    S_XDP_Deinitialized,          // 73
    S_XDP_Initialized,            // 74
    S_XDP_NewLink,                // 75
    S_XDP_LinkDeleted,            // 76
    S_XDP_LinkLoaded,             // 77
    S_XDP_LinksListed,            // 78
    S_XDP_LinkCountRead,          // 79
    S_XDP_LinkUpdated,            // 80
    S_XDP_XMCRebuilt,             // 81
    S_XDP_NewMetadata,            // 82
    S_XDP_MetadataDeleted,        // 83
    S_XDP_ObjectFound,            // 84
    S_XDP_UniqueIDFound,          // 85
    S_XDP_UnitTestOK,             // 86
    xdmUnknownError               // 87: stands for any code outside the table
};

inline constexpr const char* XDMOrganisation = "OQTS";

// One row of the code table.
struct TxdmErrorRow {
    const char* Facility;
    const char* Identifier;
    BaseRuntime::TerrSeverity Severity;
    const char* Text;
};
// The row of a code; codes of 87 and above give row 87.
const TxdmErrorRow& XDMErrorRow(unsigned code);

// True when the record says the step succeeded (severity success or informational).
bool Succeeded(BaseRuntime::ItcError* error);
inline bool Succeeded(const Rtl::Intf<BaseRuntime::ItcError>& error) { return Succeeded(error.get()); }
// True for a record of severity error or fatal (the callers that stop only on those).
bool IsSevere(BaseRuntime::ItcError* error);

class CoxdmError {
public:
    // The record of a code: the row's facility, identifier and severity; the message is the row's text, then
    // ": " and the detail when one is given; the object identifier is the identifier passed. A code of 88 or
    // more gives code 87 with no detail and no identifier.
    static Rtl::Intf<BaseRuntime::ItcError> CreateInstance(unsigned code, const std::string& detail = "",
                                                           const std::string& identifier = "");
};

namespace xdmError {
// Makes the record and hands it to the process-wide log.
void LogError(unsigned code, const std::string& detail = "", const std::string& identifier = "");
// Hands a record in hand to the process-wide log (none: nothing).
void LogError(BaseRuntime::ItcError* error);
} // namespace xdmError

// The store's exception: it carries the record it was made from; its message is the record's one-line form,
// and the record is written to the process-wide log when the exception is made.
class ExdmError : public BaseRuntime::EtcError {
public:
    ExdmError(unsigned code, const std::string& detail = "", const std::string& identifier = "");
    // From a record already in hand: the identifier is the record's object identifier.
    explicit ExdmError(BaseRuntime::ItcError* error);
    const char* ClassName() const override { return "ExdmError"; }
};

} // namespace Vantor4
