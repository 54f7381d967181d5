#pragma once
// Error records: small immutable values that name one outcome of an operation (success included) with the
// organisation that defines it, the reporting facility, an identifier, a severity, a message and an optional
// extra ID; rendered as a text line, a user text, an XML element and an IFF chunk "EMSG". The exception
// EtcError carries a record and writes it to the global log (tcLog.h) when it is made.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

struct ItcIFF;
struct IxmlReader;

enum TerrSeverity : std::uint8_t { esSuccess, esInformational, esWarning, esError, esFatal };
TN_ENUM_TYPEINFO(TerrSeverity, "TerrSeverity", {"esSuccess", "esInformational", "esWarning", "esError", "esFatal"})
using TerrSeveritySet = Rtl::TSet<TerrSeverity>;

// The letter of each severity, indexed by it.
inline constexpr char E_SEVERITY_CHARS[5] = {'S', 'I', 'W', 'E', 'F'};

struct ItcCustomError : Rtl::IInterface {
    TN_INTERFACE(ItcCustomError, "{E22C195B-85FC-D511-9D28-00105A260E60}");
    virtual std::string GetOrg() = 0;
    virtual std::string GetFacility() = 0;
    virtual std::string GetIdentifier() = 0;
    virtual TerrSeverity GetSeverity() = 0;
};

struct ItcTextError : ItcCustomError {
    TN_INTERFACE(ItcTextError, "{7604DCE5-85FC-D511-9D28-00105A260E60}");
    virtual std::string GetMessage() = 0;
};

struct IerrFormat;

struct ItcError : ItcTextError {
    TN_INTERFACE(ItcError, "{97C55BF5-1FA4-4EB7-A5EA-CABACE2F3B35}");
    virtual Rtl::Intf<IerrFormat> GetFormat() = 0;
    virtual std::string GetID() = 0;
};

struct IerrFormat : Rtl::IInterface {
    TN_INTERFACE(IerrFormat, "{E06BA670-8CFC-D511-9D28-00105A260E60}");
    // A new chunk "EMSG": organisation, facility and identifier as length-prefixed strings, the severity
    // letter, then the message followed by the ID suffix as a length-prefixed string. A string longer than a
    // length prefix allows raises the chunk's conversion error.
    virtual Rtl::Intf<ItcIFF> AsIFF() = 0;
    // "OQTS- XML-E-BADXML, XML failed to parse": organisation, facility and severity letter each padded on the
    // left or cut to 4, 4 and 1 characters, then the identifier, ", " and the message when there is one, and
    // the ID suffix ("; ID=\"<id>\"" when there is an ID).
    virtual std::string AsText() = 0;
    // "ERROR: <message>" and the ID suffix.
    virtual std::string AsUserText() = 0;
    // <error severity="error"><org>..</org><facility>..</facility><identifier>..</identifier><message>..</message>
    // followed by the ID suffix, when there is a message (no message: neither message element nor ID). Values
    // are escaped and trimmed; in the ID suffix "<", ">" and "&" are escaped, so that no ID can break the XML.
    virtual std::string AsXML() = 0;
};

class CotcError {
public:
    // A record holding exactly these values (no trimming, no checks).
    static Rtl::Intf<ItcError> CreateInstance(const std::string& org, const std::string& facility,
                                              const std::string& identifier, TerrSeverity severity,
                                              const std::string& message, const std::string& id);

    // The receiving side of the three forms. What a form carries comes back exactly: the IFF form everything;
    // the text form everything when organisation and facility have 1 to 4 characters without leading blanks;
    // the XML form values without leading or trailing white space, and the ID only with a message. The message
    // and the ID are told apart by the ID suffix at the end ("; ID=\"...\""). A text, chunk or element that is
    // not such a form raises Rtl::EConvertError "CotcError.<operation>: <reason>" (a damaged chunk the chunk's
    // own errors).
    static Rtl::Intf<ItcError> CreateFromText(const std::string& text);
    static Rtl::Intf<ItcError> CreateFromXML(const std::string& xml);
    // The element itself must be an "error" element.
    static Rtl::Intf<ItcError> CreateFromXML(IxmlReader* element);
    // Reads the chunk from its beginning (the cursor is moved).
    static Rtl::Intf<ItcError> CreateFromIFF(ItcIFF* chunk);
};

// An exception that carries an error record. Making one writes the record's text form to the global log.
class EtcError : public Rtl::Exception {
public:
    explicit EtcError(ItcError* error);
    const char* ClassName() const override { return "EtcError"; }
    Rtl::Intf<ItcError> Error;
    std::string ID;
};

namespace tcError {
// "success", "informational", "warning", "error", "fatal"; "[invalid TerrSeverity enumerated value; ord=<n>]"
// beyond the last.
std::string SeverityName(TerrSeverity severity);
// "; ID=\"<id>\"", or empty for an empty ID.
std::string IDSuffix(const std::string& id);
// The severity of a letter of E_SEVERITY_CHARS; false for any other character.
bool SeverityOfLetter(char letter, TerrSeverity& severity);
} // namespace tcError

} // namespace BaseRuntime
