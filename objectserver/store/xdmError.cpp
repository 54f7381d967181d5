/*
 * Turns numeric status codes into error records, log entries and exceptions. One static table
 * gives each code its facility, identifier, severity and text, and the code is simply the row's
 * position in it. CoxdmError::CreateInstance is the path from a code to a record: the LogError and
 * ExdmError overloads that take a code both go through it, while those that take a finished record
 * pass it on without touching the table. Codes past the table never fail; they end at its last
 * row, the unknown error. Successes and notices are records too, so callers judge an outcome by
 * its severity, not by whether a record exists.
 */
#include "objectserver/store/xdmError.h"

#include "foundation/util/errors/tcLog.h"

namespace Vantor4 {

using BaseRuntime::esError;
using BaseRuntime::esFatal;
using BaseRuntime::esInformational;
using BaseRuntime::esSuccess;
using BaseRuntime::esWarning;

namespace {

// The order is the contract: a row's index is its code, counted from 0, so OBJECTNOTENABLED is 12
// and R/O DATASTORE is 35. Inserting, removing or moving a row renumbers those after it and
// changes what existing callers report. Identifiers are not unique: DATAREAD stands at 22 as an
// error, at 40 as a warning and at 67 as a success, so look rows up by code. The last row must
// stay last, since it catches the codes out of range.
const TxdmErrorRow Rows[] = {
    {"XDM ", "INSANE", esFatal, "sanity check failed; can't recover"},
    {"XDM ", "FATALEXCEPTION", esFatal, "unexpected exception; can't recover"},
    {"XDM ", "UNITTESTFAILED", esFatal, "unit test failed"},
    {"XDP ", "BADRANGE", esFatal, "range violation"},
    {"XDM ", "NOTINITIALIZED", esFatal, "object instance used before being initialized"},
    {"XDM ", "BADCONFIG", esError, "bad configuration data"},
    {"XDM ", "BADITERATOR", esError, "bad iterator"},
    {"XDM ", "BADQUERY", esError, "bad query"},
    {"XDM ", "CREATEDIRFAILED", esError, "directory creation failed."},
    {"XDM ", "BADCONFIG", esError, "problem connecting to database"},
    {"XDM ", "DBNUKEDDISABLED", esError, "database destruction disabled"},
    {"XDM ", "OBJECTINUSE", esError, "object already in use"},
    {"XDM ", "OBJECTNOTENABLED", esError, "object not enabled"},
    {"XDM ", "QUERYBUSY", esError, "queries not available; try later"},
    {"XDM ", "UNKEXCEPTION", esError, "unexpected exception"},
    {"XDM ", "XDMNOINIT", esError, "ZAVI not initialized"},
    {"XDM ", "ALREADYBOUND", esError, "data object already bound to database"},
    {"XDP ", "BADLDATACODE", esError, "bad LData code"},
    {"XDP ", "BADLENTITYCODE", esError, "bad LEntity code"},
    {"XDP ", "BADLLINKCODE", esError, "bad LLink code"},
    {"XDP ", "BADLMETADATACODE", esError, "bad LMetadata code"},
    {"XDP ", "BADRANGE", esError, "range violation"},
    {"XDP ", "DATAREAD", esError, "data read"},
    {"XDP ", "WRITEFAIL", esError, "failed to write data"},
    {"XDP ", "INTBADPOINTER", esError, "internal error; null or bad pointer"},
    {"XDP ", "BADXDMMETADATA", esError, "bad metadata"},
    {"XDP ", "NOCONFIGURATION", esError, "no valid configuration information"},
    {"XDP ", "ENTITYEXISTS", esError, "can't create entity; UUID already exists"},
    {"XDP ", "LINKEXISTS", esError, "can't create link; UUID already exists"},
    {"XDP ", "BADTAGEXISTS", esError, "can't create metadata entry; tag already exists"},
    {"XDP ", "NODATABASE", esError, "no valid database connection"},
    {"XDP ", "NODATASTORE", esError, "no valid data storage object"},
    {"XDP ", "BADENTITYID", esError, "no entity with that ID"},
    {"XDP ", "BADLINKID", esError, "no link with that ID"},
    {"XDP ", "BADARCHIVEINDEX", esError, "no archive with those criteria"},
    {"XDP ", "R/O DATASTORE", esError, "datastore is read only"},
    {"XDP ", "SQLFAIL", esError, "SQL failure"},
    {"XDP ", "UNKEXCEPTION", esError, "unexpected exception"},
    {"XDP ", "UNITTESTFAILED", esError, "unit test failed"},
    {"XDM ", "XDMNOINIT", esWarning, "ZAVI not initialized"},
    {"XDP ", "DATAREAD", esWarning, "data read warning"},
    {"XDP ", "ENTITYSURVIVED", esWarning, "entity marked for deletion but not deleted"},
    {"XDP ", "NOARCHIVE", esWarning, "no archive record to operate on"},
    {"XDP ", "NOLDATAFOUND", esWarning, "LData not found"},
    {"XDP ", "NOLENTITYFOUND", esWarning, "LEntity not found"},
    {"XDP ", "NOLLINKFOUND", esWarning, "LLink not found"},
    {"XDP ", "NOLMETADATAFOUND", esWarning, "LMetadata not found"},
    {"XDP ", "XMCFOUNDBADXML", esWarning, "XMC encounted bad XML data; cache entry skipped"},
    {"XDM ", "CONFIGMESSAGE", esInformational, "configuration message"},
    {"XDM ", "DBCONNECT", esInformational, "connected to database"},
    {"XDP ", "DATANOTBOUND", esInformational, "data not bound to physical storage"},
    {"XDP ", "DELAYLOADED", esInformational, "delay loaded"},
    {"XDP ", "ENTITYUNCHANGED", esInformational, "entity remained unchanged"},
    {"XDP ", "CACHEUPDATE", esInformational, "XML cache updated"},
    {"XDP ", "NOARCHIVE", esInformational, "no archive record to operate on"},
    {"XDP ", "STICKYARCHIVE", esInformational, "archive is sticky"},
    {"XDP ", "TIMER", esInformational, "wall clock timer"},
    {"XDP ", "UNITTEST", esInformational, "unit test"},
    {"XDM ", "NEWARCHIVE", esSuccess, "new archive created"},
    {"XDM ", "ARCHIVEDELETED", esSuccess, "archive deleted"},
    {"XDM ", "ARCHIVELOADED", esSuccess, "archive loaded"},
    {"XDM ", "CONFIGOK", esSuccess, "configuration successful"},
    {"XDP ", "DBDESTROYED", esSuccess, "database destroyed"},
    {"XDP ", "DBFLUSHED", esSuccess, "database flushed"},
    {"XDM ", "QUERYOK", esSuccess, "query executed successfully"},
    {"XDP ", "DECODED", esSuccess, "code deciphered"},
    {"XDP ", "DATADELETED", esSuccess, "data deleted"},
    {"XDP ", "DATAREAD", esSuccess, "data read"},
    {"XDP ", "WRITEOK", esSuccess, "data write"},
    {"XDP ", "NEWENTITY", esSuccess, "new entity created"},
    {"XDP ", "ENTITYDELETED", esSuccess, "entity deleted"},
    {"XDP ", "ENTITYLOADED", esSuccess, "entity loaded"},
    {"XDP ", "ENTITYUPDATED", esSuccess, "entity updated"},
    {"XDP ", "DEINITIALIZED", esSuccess, "instance deinitialized"},
    {"XDP ", "INITIALIZED", esSuccess, "instance initialized"},
    {"XDP ", "NEWLINK", esSuccess, "new link created"},
    {"XDP ", "LINKDELETED", esSuccess, "link deleted"},
    {"XDP ", "LINKLOADED", esSuccess, "link loaded"},
    {"XDP ", "LINKSLISTED", esSuccess, "links listed"},
    {"XDP ", "LINKCNTREAD", esSuccess, "link count read"},
    {"XDP ", "LINKUPDATED", esSuccess, "link updated"},
    {"XDP ", "XMCREBUILT", esSuccess, "XML metadata cache rebuilt"},
    {"XDP ", "NEWMETADATA", esSuccess, "new XML metadata entry created"},
    {"XDP ", "METADATADELETED", esSuccess, "XML metadata entry deleted"},
    {"XDP ", "OBJECTFOUND", esSuccess, "object found in database"},
    {"XDP ", "UNIQUEIDFOUND", esSuccess, "unique object ID found"},
    {"XDP ", "UNITTESTOK", esSuccess, "unit test passed"},
    {"???", "INTERNALERROR", esError, "unknown error value"},
};
// Stops the build when rows and codes differ in number. It can't notice two rows that have changed
// places, because the count stays the same.
static_assert(sizeof Rows / sizeof Rows[0] == xdmUnknownError + 1, "one row per code");

} // namespace

// The parameter is unsigned, so a negative number passed in becomes a huge one and also lands on
// the last row. The reference points into the static table; callers don't own it.
const TxdmErrorRow& XDMErrorRow(unsigned code) { return Rows[code > xdmUnknownError ? static_cast<unsigned>(xdmUnknownError) : code]; }

// Relies on the severity constants rising from success towards fatal. A null record gives false,
// so "no record" does not count as success.
bool Succeeded(BaseRuntime::ItcError* error) {
    return error && error->GetSeverity() <= BaseRuntime::esInformational;
}

// Null gives false here as well, so this is not the opposite of Succeeded: for a null record both
// are false.
bool IsSevere(BaseRuntime::ItcError* error) { return error && error->GetSeverity() >= BaseRuntime::esError; }

// Builds a new record on each call from the code's row; the table itself is not changed.
Rtl::Intf<BaseRuntime::ItcError> CoxdmError::CreateInstance(unsigned code, const std::string& detail,
                                                            const std::string& identifier) {
    // The unknown code itself takes this branch too. Detail and identifier are both dropped here,
    // so the record carries the bare table text and an empty identifier.
    if (code >= xdmUnknownError)
        return BaseRuntime::CotcError::CreateInstance(XDMOrganisation, Rows[xdmUnknownError].Facility,
                                                      Rows[xdmUnknownError].Identifier,
                                                      Rows[xdmUnknownError].Severity, Rows[xdmUnknownError].Text, "");
    // Within the table from here on, since the branch above has returned for every code from the
    // last row upwards.
    const TxdmErrorRow& row = Rows[code];
    std::string message = row.Text;
    // Code 35 with the detail "abc" gives "datastore is read only: abc"; with no detail the text
    // stands alone, without a trailing colon.
    if (!detail.empty()) message += ": " + detail;
    // The identifier travels as an argument of its own and is not part of the message. Severity
    // comes from the row, so a caller can't raise or lower it.
    return BaseRuntime::CotcError::CreateInstance(XDMOrganisation, row.Facility, row.Identifier, row.Severity, message,
                                                  identifier);
}

namespace xdmError {

// Any code can be logged, successes included; nothing is filtered by severity here.
void LogError(unsigned code, const std::string& detail, const std::string& identifier) {
    // The local reference keeps the record alive during the log call, which gets only a raw
    // pointer.
    Rtl::Intf<BaseRuntime::ItcError> error = CoxdmError::CreateInstance(code, detail, identifier);
    BaseRuntime::tcLog::Log()->LogError(error.get());
}

// A null record is skipped silently, so callers can hand over a result without testing it first.
void LogError(BaseRuntime::ItcError* error) {
    if (error) BaseRuntime::tcLog::Log()->LogError(error);
}

} // namespace xdmError

// The new record is held by a temporary that lasts only until the EtcError constructor returns.
ExdmError::ExdmError(unsigned code, const std::string& detail, const std::string& identifier)
    : EtcError(CoxdmError::CreateInstance(code, detail, identifier).get()) {}

// Hands on the caller's record as it is, keeping its code, severity and message; there is no null
// test at this point.
ExdmError::ExdmError(BaseRuntime::ItcError* error) : EtcError(error) {}

} // namespace Vantor4
