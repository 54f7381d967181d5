#include "foundation/util/errors/tcError.h"

#include "foundation/util/errors/tcLog.h"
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
        if (!FMessage.empty()) content += tcXML::BuildXMLStr("message", FMessage) + tcError::IDSuffix(FID);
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

} // namespace tcError
} // namespace BaseRuntime
