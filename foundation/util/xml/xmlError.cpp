/*
 * Turns the outcome of an XML parse into an error record. The code's numeric value picks a row of
 * a constant table, and the row supplies the identifier, severity and base text.
 */
#include "foundation/util/xml/xmlError.h"

namespace BaseRuntime {

namespace {
struct TXmlErrorRow {
    const char* Identifier;
    TerrSeverity Severity;
    const char* Message;
};
// Rows follow the order of TerrXML because the code is the index; INTERNALERROR stays last, at
// exUnknown (4).
constexpr TXmlErrorRow Rows[] = {
    {"MALFORMEDPATH", esError, "failed to parse path; malformed path"},
    {"BADXML", esError, "XML failed to parse"},
    {"UNINITIALIZED", esWarning, "uninitialized"},
    {"XMLOK", esSuccess, "XML parsed successfully"},
    {"INTERNALERROR", esWarning, "unknown error value"},
};
} // namespace

Rtl::Intf<ItcError> CoxmlError::CreateInstance(TerrXML code, const std::string& source, const std::string& id) {
    // A value cast in from outside the enum, such as 9, lands on row 4 instead of past the array.
    const TXmlErrorRow& row = code < exUnknown ? Rows[code] : Rows[exUnknown];
    std::string message = row.Message;
    if (!source.empty()) message += ": " + source;
    return CotcError::CreateInstance("OQTS", "XML", row.Identifier, row.Severity, message, id);
}

} // namespace BaseRuntime
