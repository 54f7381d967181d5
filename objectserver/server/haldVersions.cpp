/*
 * Turns the table filled by GetVersions into two views: nested IFF chunks for a client and list
 * rows for display. Each call fetches the table anew, and the two views share no state.
 */
#include "objectserver/server/haldVersions.h"

#include "objectserver/shared/haldUtil.h"
#include "objectserver/shared/pirnUtil.h"

namespace Vantor4 {

namespace haldVersions {
Rtl::Intf<BaseRuntime::ItcIFF> VersionReply()
{
    ThaldVersions versions;
    GetVersions(versions);
    auto reply = BaseRuntime::CotcIFF::CreateInstance(pirnHeaders::IFF_CATVER);
    for (const auto& row : versions) {
        auto chunk = BaseRuntime::CotcIFF::CreateInstance("VER ");
        // The strings are appended without field names, so a reader depends on this order.
        chunk->SetNextLPString(row.Organisation);
        chunk->SetNextLPString(row.Facility);
        chunk->SetNextLPString(row.UnitName);
        chunk->SetNextLPString(row.Version);
        reply->SetNextChunk(chunk.get());
    }
    return reply;
}
} // namespace haldVersions

const std::vector<std::string>& ThaldVersionList::Columns()
{
    static const std::vector<std::string> columns = {"Facility", "Identifier", "Version"};
    return columns;
}

void ThaldVersionList::FormShow()
{
    ThaldVersions versions;
    GetVersions(versions);
    FItems.clear();
    // Caption and sub-items follow the order of Columns(), and the two must change together.
    for (const auto& row : versions) FItems.push_back({row.Facility, {row.UnitName, row.Version}});
}

} // namespace Vantor4
