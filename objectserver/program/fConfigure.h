#pragma once
// The configuration dialog's content without its widgets: its fields with their defaults, filling them from a
// configuration text and building the daemon's configuration from them.

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor4 {

struct TConfigureFields {
    static constexpr std::int32_t DefaultPort = 20281;
    static constexpr std::int32_t MinPort = 1025;
    static constexpr std::int32_t MaxPort = 32767;

    std::int32_t CommandPort = DefaultPort;
    std::string DatabaseLocation;
    bool UseIBX = false;
    std::string LogLocation;
    // What the dialog does not show but a configuration built from it must keep: the listening addresses, the
    // protocols, the login accounts (an "accounts" element's XML) and the limits before login (a "limits"
    // element's XML), so that editing the port or the database neither opens the server to other hosts, nor
    // locks every client out, nor loosens the bounds the operator chose.
    std::vector<std::string> Addresses;
    std::string Protocols;
    std::string AccountsXML;
    std::string LimitsXML;
};

namespace fConfigure {
inline constexpr const char* Caption = "Configuration";
inline constexpr const char* ParseErrorText = "Error parsing configuration";
inline constexpr const char* DatabaseDialogTitle = "Choose Database";
inline constexpr const char* DatabaseFilter = "Interbase Database|*.gdb";
inline constexpr const char* DatabaseDefaultExtension = "gdb";

// The port an up-down from 1025 to 32767 shows for a text: numbers are held inside the range, anything else gives
// the default.
std::int32_t PortOfText(const std::string& text);
// Fields filled from a configuration text: the defaults, then (for a text that is not blank) the port, the
// database location ("dbx", else "ibx") and the log location. A text that does not parse leaves the defaults and
// sets ParseFailed. "Use IBX" always stays unticked.
TConfigureFields FieldsOfConfiguration(const std::string& configurationText, bool& parseFailed);
// The "HalvernDaemon" element the fields describe.
std::string BuildConfiguration(const TConfigureFields& fields);
// The dialog's OK: the built configuration when the database location names an existing file, else empty.
std::string ConfigurationResult(const TConfigureFields& fields);
} // namespace fConfigure

} // namespace Vantor4
