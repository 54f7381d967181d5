#include "foundation/util/errors/tcError.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/core/Format.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace BaseRuntime {

namespace {

class TtcError final : public Rtl::TInterfacedObject, public ItcError, public IerrFormat {
    TN_CLASS(TtcError, Rtl::TInterfacedObject, ItcError, ItcTextError, ItcCustomError, IerrFormat)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcError(std::string org, std::string facility, std::string identifier, TerrSeverity severity,
             std::string message, std::string id)
        : FOrg(std::move(org)), FFacility(std::move(facility)), FIdentifier(std::move(identifier)),
          FSeverity(severity), FMessage(std::move(message)), FID(std::move(id)) {}

    std::string GetOrg() override { return FOrg; }
    std::string GetFacility() override { return FFacility; }
    std::string GetIdentifier() override { return FIdentifier; }
    TerrSeverity GetSeverity() override { return FSeverity; }
    std::string GetMessage() override { return FMessage; }
    Rtl::Intf<IerrFormat> GetFormat() override { return Rtl::Intf<IerrFormat>(static_cast<IerrFormat*>(this)); }
    std::string GetID() override { return FID; }

    Rtl::Intf<ItcIFF> AsIFF() override {
        auto chunk = CotcIFF::CreateInstance();
        chunk->SetHeader("EMSG");
        chunk->SetNextLPString(FOrg);
        chunk->SetNextLPString(FFacility);
        chunk->SetNextLPString(FIdentifier);
        chunk->SetNextChar(SeverityLetter());
        chunk->SetNextLPString(FMessage + tcError::IDSuffix(FID));
        return chunk;
    }
    std::string AsText() override {
        std::string tail = FIdentifier;
        if (!FMessage.empty()) tail += ", " + FMessage;
        tail += tcError::IDSuffix(FID);
        return Core::Format("%*.*s-%*.*s-%*.*s-%s",
                            {4, 4, FOrg, 4, 4, FFacility, 1, 1, std::string(1, SeverityLetter()), tail});
    }
    std::string AsUserText() override {
        return Rtl::UpperCase(tcError::SeverityName(FSeverity)) + ": " + FMessage + tcError::IDSuffix(FID);
    }
    std::string AsXML() override {
        std::string content = tcXML::BuildXMLStr("org", FOrg) + tcXML::BuildXMLStr("facility", FFacility) +
                              tcXML::BuildXMLStr("identifier", FIdentifier);
        // The ID suffix is plain text after the message; its markup characters are escaped (its quotes stay).
        if (!FMessage.empty())
            content += tcXML::BuildXMLStr("message", FMessage) + tcUtil::StrToXML(tcError::IDSuffix(FID), false, false);
        const std::string names[] = {"severity"};
        const std::string values[] = {Rtl::LowerCase(tcError::SeverityName(FSeverity))};
        return tcXML::BuildXMLNode("error", names, values, content);
    }

private:
    char SeverityLetter() const { return FSeverity <= esFatal ? E_SEVERITY_CHARS[FSeverity] : '?'; }

    const std::string FOrg;
    const std::string FFacility;
    const std::string FIdentifier;
    const TerrSeverity FSeverity;
    const std::string FMessage;
    const std::string FID;
};

} // namespace

Rtl::Intf<ItcError> CotcError::CreateInstance(const std::string& org, const std::string& facility,
                                              const std::string& identifier, TerrSeverity severity,
                                              const std::string& message, const std::string& id) {
    return Rtl::Intf<ItcError>(Rtl::New<TtcError>(org, facility, identifier, severity, message, id));
}

namespace {

[[noreturn]] void Refuse(const char* operation, const std::string& reason) {
    throw Rtl::EConvertError(std::string("CotcError.") + operation + ": " + reason);
}

// Splits "message; ID=\"id\"" at the last ID suffix.
void SplitIDSuffix(const std::string& s, std::string& message, std::string& id) {
    const std::size_t at = s.rfind("; ID=\"");
    if (at != std::string::npos && s.size() >= at + 7 && s.back() == '"') {
        message = s.substr(0, at);
        id = s.substr(at + 6, s.size() - at - 7);
        if (!id.empty()) return;
    }
    message = s;
    id.clear();
}

TerrSeverity SeverityOf(const char* operation, char letter) {
    TerrSeverity severity;
    if (!tcError::SeverityOfLetter(letter, severity)) Refuse(operation, "unknown severity letter.");
    return severity;
}

} // namespace

Rtl::Intf<ItcError> CotcError::CreateFromText(const std::string& text) {
    // "%4.4s-%4.4s-%1.1s-" and the tail.
    if (text.size() < 12 || text[4] != '-' || text[9] != '-' || text[11] != '-')
        Refuse("CreateFromText", "not an error record text.");
    const TerrSeverity severity = SeverityOf("CreateFromText", text[10]);
    std::string rest, id;
    SplitIDSuffix(text.substr(12), rest, id);
    std::string identifier = rest, message;
    if (const std::size_t comma = rest.find(", "); comma != std::string::npos) {
        identifier = rest.substr(0, comma);
        message = rest.substr(comma + 2);
    }
    return CreateInstance(Rtl::TrimLeft(text.substr(0, 4)), Rtl::TrimLeft(text.substr(5, 4)), identifier, severity,
                          message, id);
}

Rtl::Intf<ItcError> CotcError::CreateFromXML(const std::string& xml) {
    Rtl::Intf<IxmlRoot> doc;
    try {
        doc = CoxmlRoot::CreateInstance(xml, false);
    } catch (const EtcXML& e) {
        Refuse("CreateFromXML", e.Message());
    }
    return CreateFromXML(doc->GetReader()->First().get());
}

Rtl::Intf<ItcError> CotcError::CreateFromXML(IxmlReader* element) {
    if (!element || !element->GetIsValid() || element->GetTagName() != "error")
        Refuse("CreateFromXML", "no error element.");
    std::string severityName;
    try {
        severityName = element->GetAttributes()->GetValue("severity");
    } catch (const EtcXML& e) {
        Refuse("CreateFromXML", e.Message());
    }
    TerrSeverity severity = esSuccess;
    bool known = false;
    for (int s = esSuccess; s <= esFatal; ++s)
        if (tcError::SeverityName(TerrSeverity(s)) == severityName) {
            severity = TerrSeverity(s);
            known = true;
        }
    if (!known) Refuse("CreateFromXML", "unknown severity \"" + severityName + "\".");
    auto value = [&](const char* name) {
        for (std::int32_t i = 0; i < element->GetChildCount(); ++i)
            if (auto child = element->GetChild(i); child->GetTagName() == name) return child->GetValue();
        return std::string();
    };
    std::string message = value("message"), id;
    if (!message.empty()) {
        // The ID suffix follows the message element as plain text.
        const std::string inner = element->GetInnerXML();
        const std::size_t end = inner.rfind("</message>");
        if (end != std::string::npos) {
            std::string ignored;
            SplitIDSuffix(message + tcUtil::XMLToStr(Rtl::Trim(inner.substr(end + 10))), ignored, id);
        }
    }
    return CreateInstance(value("org"), value("facility"), value("identifier"), severity, message, id);
}

Rtl::Intf<ItcError> CotcError::CreateFromIFF(ItcIFF* chunk) {
    if (!chunk || chunk->GetIsEmpty() || chunk->GetHeader() != "EMSG") Refuse("CreateFromIFF", "not an EMSG chunk.");
    chunk->Rewind();
    const std::string org = chunk->GetNextLPString();
    const std::string facility = chunk->GetNextLPString();
    const std::string identifier = chunk->GetNextLPString();
    const TerrSeverity severity = SeverityOf("CreateFromIFF", chunk->GetNextChar());
    std::string message, id;
    SplitIDSuffix(chunk->GetNextLPString(), message, id);
    return CreateInstance(org, facility, identifier, severity, message, id);
}

namespace {
std::string TextOf(ItcError* error) {
    if (!error) return {};
    Rtl::Intf<IerrFormat> f = error->GetFormat();
    return f ? f->AsText() : std::string();
}
} // namespace

EtcError::EtcError(ItcError* error) : Exception(TextOf(error)), Error(error) {
    tcLog::Log()->LogError(error);
    if (error) ID = error->GetID();
}

namespace tcError {

std::string SeverityName(TerrSeverity severity) {
    switch (severity) {
    case esSuccess: return "success";
    case esInformational: return "informational";
    case esWarning: return "warning";
    case esError: return "error";
    case esFatal: return "fatal";
    }
    return "[invalid TerrSeverity enumerated value; ord=" + Rtl::IntToStr(static_cast<int>(severity)) + "]";
}

std::string IDSuffix(const std::string& id) { return id.empty() ? std::string() : "; ID=\"" + id + "\""; }

bool SeverityOfLetter(char letter, TerrSeverity& severity) {
    for (int s = esSuccess; s <= esFatal; ++s)
        if (E_SEVERITY_CHARS[s] == letter) {
            severity = TerrSeverity(s);
            return true;
        }
    return false;
}

} // namespace tcError
} // namespace BaseRuntime
