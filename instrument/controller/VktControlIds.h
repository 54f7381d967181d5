#pragma once
// Names of the controller link's channels, message ids, instrument modules, message origins and kinds, for error
// texts and traces.

#include "instrument/controller/IaMsgChannelParser.h"
#include "instrument/controller/VktControlTypes.h"

#include <cstdint>
#include <string>

namespace VKTModel {

namespace VktControlIds {
std::string ChannelId2String(std::uint16_t channelId);
std::string MsgId2String(std::uint16_t channelId, std::uint16_t msgId);
std::string InstrumentModuleId2String(std::uint16_t moduleId);
std::string OriginToString(TIaMessageOrigin origin);
std::string MsgTypeToString(TIaMCMsgType kind);
} // namespace VktControlIds

} // namespace VKTModel
