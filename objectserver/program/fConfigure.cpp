/*
 * Converts between the daemon's configuration XML and the plain fields an editing dialog needs.
 * FieldsOfConfiguration reads a text into fields, and BuildConfiguration writes fields back as one
 * HalvernDaemon element. Accounts and limits travel through as raw XML, so editing the other
 * fields leaves them as they were. ConfigurationResult adds the check that the database file
 * exists.
 */
#include "objectserver/program/fConfigure.h"

#include "foundation/util/system/tcFiles.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <vector>

namespace Vantor4::fConfigure {

using BaseRuntime::IxmlRoot;
namespace tcXML = BaseRuntime::tcXML;

// Works digit by digit, then clamps: "80" gives 1025, "99999" gives 32767, "+2000" gives 2000, and
// "80a" or a lone "-" gives the default 20281.
std::int32_t PortOfText(const std::string& text) {
    const std::string trimmed = Rtl::Trim(text);
    std::int64_t value = 0;
    // At most 18 characters keeps the value below 10^18, so the multiplication in the loop cannot
    // overflow 64 bits.
    if (trimmed.empty() || trimmed.size() > 18) return TConfigureFields::DefaultPort;
    std::size_t i = 0;
    const bool negative = trimmed[0] == '-';
    if (negative || trimmed[0] == '+') ++i;
    if (i == trimmed.size()) return TConfigureFields::DefaultPort;
    for (; i < trimmed.size(); ++i) {
        if (trimmed[i] < '0' || trimmed[i] > '9') return TConfigureFields::DefaultPort;
        value = value * 10 + (trimmed[i] - '0');
    }
    if (negative) value = -value;
    // Clamping in 64 bits comes before the cast, so a huge number ends at the upper limit instead
    // of wrapping around.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, TConfigureFields::MinPort, TConfigureFields::MaxPort));
}

TConfigureFields FieldsOfConfiguration(const std::string& configurationText, bool& parseFailed) {
    parseFailed = false;
    TConfigureFields fields;
    if (Rtl::Trim(configurationText).empty()) return fields;
    Rtl::Intf<IxmlRoot> root = BaseRuntime::CoxmlRoot::CreateInstance(configurationText, true);
    // A root without a status is treated as a parse failure, as is anything worse than
    // informational.
    if (!root->GetError() || root->GetError()->GetSeverity() > BaseRuntime::esInformational) {
        parseFailed = true;
        return TConfigureFields();
    }
    auto ripper = root->GetRipper();
    auto rip = [&](std::initializer_list<const char*> path) {
        std::vector<std::string> names(path.begin(), path.end());
        std::string value;
        ripper->RipAsString(names, value, "");
        return value;
    };
    fields.CommandPort = PortOfText(rip({"HalvernDaemon", "command", "tcpip", "port"}));
    fields.DatabaseLocation = rip({"HalvernDaemon", "xdmInit", "dbType", "dbx"});
    // The location may come from either element, but UseIBX keeps its default, so building from
    // these fields writes "dbx" unless the caller sets the flag.
    if (fields.DatabaseLocation.empty()) fields.DatabaseLocation = rip({"HalvernDaemon", "xdmInit", "dbType", "ibx"});
    fields.LogLocation = rip({"HalvernDaemon", "command", "logfile"});
    fields.Protocols = Rtl::Trim(rip({"HalvernDaemon", "command", "protocols"}));
    // Gives nil for a missing or invalid element, so each use below simply leaves its field empty.
    auto node = [&](std::initializer_list<const char*> path) {
        std::vector<std::string> names(path.begin(), path.end());
        Rtl::Intf<BaseRuntime::IxmlReader> reader;
        ripper->RipNode(names, reader, true, "");
        return reader && reader->GetIsValid() ? reader : nullptr;
    };
    if (auto tcpip = node({"HalvernDaemon", "command", "tcpip"}))
        for (auto child = tcpip->First(); child && child->GetIsValid(); child = tcpip->Next())
            if (child->GetTagName() == "address") fields.Addresses.push_back(Rtl::Trim(child->GetValue()));
    if (auto accounts = node({"HalvernDaemon", "accounts"})) fields.AccountsXML = accounts->GetXML();
    if (auto limits = node({"HalvernDaemon", "limits"})) fields.LimitsXML = limits->GetXML();
    return fields;
}

std::string BuildConfiguration(const TConfigureFields& fields) {
    std::string command;
    if (!Rtl::Trim(fields.LogLocation).empty()) command += tcXML::BuildXMLStr("logfile", fields.LogLocation);
    std::string tcpip = tcXML::BuildXMLInt("port", fields.CommandPort);
    // One "address" element is written per entry, in the order in which they were read.
    for (const auto& address : fields.Addresses) tcpip += tcXML::BuildXMLStr("address", address);
    command += tcXML::BuildXMLNode("tcpip", tcpip);
    if (!fields.Protocols.empty()) command += tcXML::BuildXMLStr("protocols", fields.Protocols);
    const std::string database =
        fields.UseIBX ? tcXML::BuildXMLStr("ibx", fields.DatabaseLocation)
                      : tcXML::BuildXMLStr("dbx", std::vector<std::string>{"type"}, std::vector<std::string>{"ib"},
                                           fields.DatabaseLocation);
    const std::string init = tcXML::BuildXMLNode("xdmInit", std::vector<std::string>{"version"},
                                                 std::vector<std::string>{"2"}, tcXML::BuildXMLNode("dbType", database));
    // AccountsXML and LimitsXML already hold complete elements with their own tags, so they are
    // joined in without wrapping; empty ones add nothing.
    return tcXML::BuildXMLNode("HalvernDaemon", tcXML::BuildXMLNode("command", command) + fields.AccountsXML + fields.LimitsXML +
                                                    init);
}

std::string ConfigurationResult(const TConfigureFields& fields) {
    // An empty text means there is no configuration to use; the location is tested exactly as it
    // stands in the field.
    if (!BaseRuntime::tcFiles::GetFileExists(fields.DatabaseLocation)) return "";
    return BuildConfiguration(fields);
}

} // namespace Vantor4::fConfigure
