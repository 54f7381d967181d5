/*
 * Turns the command tables into XML specification files. Document writes the frame, AddRows adds a
 * Command element for each row with a Parameter for each argument, and Describe and
 * CommandDescription supply the readable texts. A component's file holds only its own rows and
 * names its base file, if it has one; the shared commands and the generic one stand once, in the
 * common file. WriteSpecificationFiles writes them all into one folder.
 */
#include "service/workbench/commands/SpecificationFiles.h"

#include "service/workbench/commands/CmdFactory.h"
#include "service/workbench/commands/CompIdXML.h"
#include "service/workbench/commands/CtrlCommonCmd.h"
#include "service/workbench/commands/GenericCmd.h"

#include "platform/rtl/Exceptions.h"

#include <fstream>

namespace CommandWorkbench {

namespace {

// Works character by character, so the ampersand of an entity it has just added is not escaped
// again. The apostrophe may stay as it is because the attributes are written in double quotes.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

// Takes the ordinal, not the wire value, and gives an empty text for an ordinal outside the
// members.
std::string MemberName(const TWireEnum& type, std::int32_t ordinal) {
    return ordinal >= 0 && static_cast<std::size_t>(ordinal) < type.Members.size() ? type.Members[ordinal] : "";
}

// What an argument takes, and its default, as the page shows them.
void Describe(const TArgDef& arg, std::string& defaultValue, std::string& description) {
    switch (arg.Kind) {
    case TValueKind::Enumeration: {
        std::vector<std::string> members;
        if (arg.Enum)
            for (const char* m : arg.Enum->Members) members.emplace_back(m);
        // Default is an ordinal here, so an enumeration shows a member name: LEDColor with default
        // 0 is shown as TNDark.
        defaultValue = arg.Enum ? MemberName(*arg.Enum, arg.Default) : std::to_string(arg.Default);
        description = "One of " + Joined(members) + ".";
        break;
    }
    case TValueKind::Boolean:
        defaultValue = arg.Default ? "True" : "False";
        description = "True or False (sent as 1 or 0).";
        break;
    case TValueKind::String:
        defaultValue = "";
        description = "A text.";
        break;
    case TValueKind::Integer:
    default:
        defaultValue = std::to_string(arg.Default);
        // Equal bounds stand for an argument without a range to show.
        description = arg.Min == arg.Max ? "An integer." :
                      "An integer from " + std::to_string(arg.Min) + " to " + std::to_string(arg.Max) + ".";
        break;
    }
}

// For SetLEDPort, 4196, the text is "SetLEDPort (command 4196). The reply carries no values."
std::string CommandDescription(const TCmdDef& row) {
    std::vector<std::string> values;
    for (const TValueDef& v : row.Values) values.push_back(v.Name);
    std::string text = row.Name + " (command " + std::to_string(row.Nr) + ").";
    text += values.empty() ? " The reply carries no values." : " The reply carries " + Joined(values) + ".";
    return text;
}

void AddRows(std::string& xml, const std::vector<TCmdDef>& rows) {
    for (const TCmdDef& row : rows) {
        xml += "  <Command id=\"" + std::to_string(row.Nr) + "\" name=\"" + Escaped(row.Name) + "\" description=\"" +
               Escaped(CommandDescription(row)) + "\">\n    <CommandParameterList>\n";
        for (const TArgDef& arg : row.Args) {
            std::string defaultValue, description;
            Describe(arg, defaultValue, description);
            xml += "      <Parameter name=\"" + Escaped(arg.Name) + "\" unit=\"\" default=\"" + Escaped(defaultValue) +
                   "\" description=\"" + Escaped(description) + "\"/>\n";
        }
        xml += "    </CommandParameterList>\n  </Command>\n";
    }
}

// extra goes in unescaped after the rows, so it has to be finished XML. An empty base leaves the
// attribute out, which ends a reader's search at this file.
std::string Document(const std::vector<TCmdDef>& rows, const std::string& base, const std::string& extra = {}) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Specification";
    if (!base.empty()) xml += " baseClassSpecification=\"" + Escaped(base) + "\"";
    xml += ">\n";
    AddRows(xml, rows);
    xml += extra;
    xml += "</Specification>\n";
    return xml;
}

} // namespace

std::string SpecificationDocument(std::int32_t compId) {
    const TComponentEntry* component = ComponentById(compId);
    if (!component) return {};
    return Document(component->Table().Rows(), GetBaseSpecFileName(compId));
}

std::string CommonSpecificationDocument() {
    // The generic command goes to every component by hand: its parameters are its published fields.
    const std::string generic =
        "  <Command id=\"0\" name=\"" + std::string(GenericCmd::kGenericCmdName) +
        "\" description=\"A command sent by hand: its four-character code, the queue number and the parameter "
        "lines.\">\n    <CommandParameterList>\n"
        "      <Parameter name=\"CmdId\" unit=\"\" default=\"\" description=\"The command code (four characters).\"/>\n"
        "      <Parameter name=\"QueueNr\" unit=\"\" default=\"0\" description=\"The queue number (sent in "
        "hexadecimal).\"/>\n"
        "      <Parameter name=\"Parameters\" unit=\"\" default=\"\" description=\"The parameter lines, sent as they "
        "are.\"/>\n    </CommandParameterList>\n  </Command>\n";
    return Document(CtrlCommonCmd::Commands().Rows(), "", generic);
}

std::vector<std::string> WriteSpecificationFiles(const std::string& folder) {
    std::vector<std::string> written;
    const auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        // Binary mode keeps the line feeds as written on every platform, and truncation replaces
        // an older file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        // A failed open leaves the stream failed and the write does nothing, so this check also
        // catches a missing folder. Files written before the failure stay.
        if (!out) throw Rtl::Exception("Writing " + path + " failed!");
        written.push_back(name);
    };
    // Twelve table rows give twelve files; the common file belongs to no component id and is added
    // after them.
    for (const TCompIdXMLRec& row : CompIdToXMLMap) write(row.SpecFile, SpecificationDocument(row.CompId));
    write("CtrlCommonSpecification.xml", CommonSpecificationDocument());
    return written;
}

} // namespace CommandWorkbench
