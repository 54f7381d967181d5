/*
 * Holds the version table of the server's modules and copies it into the caller's list on request.
 * The table is constant and its texts are turned into strings only when GetVersions runs, so each
 * caller owns what it receives.
 */
#include "objectserver/shared/haldUtil.h"

namespace Vantor4 {

namespace {

// Plain pointers to literals let the table be a compile-time constant; the organisation is left
// out because it is the same for every row.
struct TVersionRow {
    const char* Facility;
    const char* UnitName;
    const char* Version;
};

// A separate constant from haldError::Organisation with the same text; a change to one does not
// reach the other.
constexpr const char* Organisation = "OQTS";

// The facilities "XDM " and "XDP " are four characters, ending in a blank, as they travel.
constexpr TVersionRow VersionTable[] = {
    {"PIRN", "pirnUtil", "5.3.11"},
    {"PIRN", "pirnError", "5.0.2"},
    {"PIRN", "pirnNotification", "5.1.1"},
    {"HALD", "haldUtil", "5.1.2"},
    {"HALD", "tcHalvernDaemon", "5.3.3-10"},
    {"HALD", "haldCPI", "5.2.0"},
    {"HALD", "haldCPI_CLI", "5.0.0"},
    {"HALD", "haldCPI_IFF", "5.0.4"},
    {"HALD", "haldError", "5.0.4"},
    {"HALD", "haldThread", "5.0.5"},
    {"HALD", "haldVersions", "5.0.3"},
    {"GLOS", "glosUtil", "5.1.7"},
    {"GLOS", "tcGLOS", "5.1.9"},
    {"XDM ", "xdmUtil", "5.3.3"},
    {"XDM ", "tcXDM", "5.2.3-1"},
    {"XDM ", "xdmConfiguration", "5.2.1-5"},
    {"XDM ", "xdmExternal", "5.0.1-1"},
    {"XDM ", "xdmProxies", "5.2.0-5"},
    {"XDM ", "xdmXMC", "5.2.2-9"},
    {"XDM ", "xdmXMCEntry", "5.0.1"},
    {"XDM ", "xdmXMCUpdateThread", "5.1.2-5"},
    {"XDP ", "xdpUtil", "5.3.1"},
    {"XDP ", "xdpData", "5.1.1"},
    {"XDP ", "xdpL", "5.0.1-2"},
    {"XDP ", "xdpOP", "5.0.0-2"},
    {"Gearcrate", "tcCache", "1.0.0"},
    {"Gearcrate", "tcDatabase", "1.2.2"},
    {"Gearcrate", "tcDatabaseImplementation", "1.2.2-2"},
    {"Gearcrate", "tcDatabaseIB", "1.2.1-3"},
    {"Gearcrate", "tcError", "1.0.3-1"},
    {"Gearcrate", "tcIFF", "6.1.10"},
    {"Gearcrate", "tcUtil", "12.36.19-1"},
    {"Gearcrate", "tcVersion", "1.2.0"},
    {"Gearcrate", "tcXML", "1.3.5-1"},
};

} // namespace

// Whatever the list held before is dropped. The table's first row must stay first, since its
// version is the one announced in the greeting.
void GetVersions(ThaldVersions& versions)
{
    versions.clear();
    // Room for more rows than the table has, so the loop appends without reallocating.
    versions.reserve(128);
    for (const auto& row : VersionTable) versions.push_back({Organisation, row.Facility, row.UnitName, row.Version});
}

} // namespace Vantor4
