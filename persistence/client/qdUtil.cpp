/*
 * Gives enumeration values readable names, builds the XML a client is configured with and sorts
 * errors by severity. The name functions share one template, which takes a function's table and
 * type name and covers ordinals beyond the table.
 */
#include "persistence/client/qdUtil.h"

#include "foundation/util/xml/tcXML.h"

#include <stdexcept>

using namespace BaseRuntime;

namespace BaseStore::qdUtil {
namespace {
template <std::size_t N>
std::string Name(const char* const (&names)[N], unsigned ord, const char* type)
{
    // The tables follow the order of the enumerations: aaDelete is 2 and gives "aaDelete", while 7
    // gives "[invalid TqdArchiveAction enumerated value; ord=7]".
    if (ord < N)
        return names[ord];
    return std::string("[invalid ") + type + " enumerated value; ord=" + std::to_string(ord) + "]";
}
} // namespace

std::string ArchiveActionToStr(TqdArchiveAction value)
{
    static const char* const Names[] = {"aaCreate", "aaUpdate", "aaDelete", "aaInvalid"};
    return Name(Names, value, "TqdArchiveAction");
}

std::string DataTypeToStr(TqdDataType value)
{
    static const char* const Names[] = {"dtNone", "dtText", "dtBinary", "dtXML", "dtInvalid"};
    return Name(Names, value, "TqdDataType");
}

std::string EntityTypeToStr(TqdEntityType value)
{
    static const char* const Names[] = {"etDependent", "etIndependent", "etInvalid"};
    return Name(Names, value, "TqdEntityType");
}

std::string LinkTypeToStr(TqdLinkType value)
{
    static const char* const Names[] = {"ltGeneric", "ltOwnership", "ltInvalid"};
    return Name(Names, value, "TqdLinkType");
}

std::string BuildConfigurationXML(const std::string& host, std::int32_t commandPort, std::int32_t notifyPort)
{
    std::string content = tcXML::BuildXMLStr("protocol", "iff") + tcXML::BuildXMLStr("hostname", host) +
                          tcXML::BuildXMLInt("command", commandPort);
    if (notifyPort != -1)
        content += tcXML::BuildXMLInt("notify", notifyPort);
    return tcXML::BuildXMLNode("dovra", content);
}

void UnrecoverableProtocolFailure(const std::string& location)
{
    throw Rtl::Exception("UNRECOVERABLE PROTOCOL ERROR. Notify developers. Location=" + location);
}

// The two tests are not opposites. A null error is a hard failure, and a severity between
// esInformational and esError is neither a success nor a hard failure.
bool Succeeded(ItcError* error) { return error && error->GetSeverity() <= esInformational; }
bool HardFailure(ItcError* error) { return !error || error->GetSeverity() >= esError; }

} // namespace BaseStore::qdUtil
