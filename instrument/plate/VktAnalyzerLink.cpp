/*
 * Looks up display texts in the controller access's tables: a status outside 0 to 11 becomes
 * "Unknown", and channel and message ids are cut to 16 bits before the lookup.
 */
#include "instrument/plate/VktAnalyzerLink.h"

#include "instrument/controller/VktControlIds.h"

namespace VKTModel::VktAnalyzerLink {

std::string GeneralStatusText(TVktGeneralStatus aStatus) {
    const auto i = static_cast<std::size_t>(aStatus);
    return i < 12 ? VKTModel::kVKTGeneralStatusStr[i] : "Unknown";
}

std::string MsgId2String(std::int32_t aChannelId, std::int32_t aMsgId) {
    return VKTModel::VktControlIds::MsgId2String(static_cast<std::uint16_t>(aChannelId),
                                                 static_cast<std::uint16_t>(aMsgId));
}

} // namespace VKTModel::VktAnalyzerLink
