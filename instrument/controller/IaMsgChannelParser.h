#pragma once
// The instrument's messages on the message channel: each frame's type says its kind, its body holds a sequence
// number (the number acknowledged), a date-time and, by kind, a message id, a module id, a text and details.

#include "instrument/controller/IaBuildPolicy.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TN_IA_NAMESPACE {

enum class TIaMCMsgType {
    mcmUnknown, mcmException, mcmSWError, mcmSWErrorByHW, mcmSWErrorByRange, mcmHWError, mcmHWDisposableError,
    mcmHWModuleError, mcmOpAdvice, mcmEvent, mcmTrace
};
enum class TIaMCParseResp { mprOK, mprInvalidDateTime };
enum class TIaMessageOrigin { amoInstrument, amoConnectionHandler, amoAnalyzer };

class TIaMCMessage {
public:
    void Initialize();
    TIaMCMsgType MsgType = TIaMCMsgType::mcmUnknown;
    int SequenceNr = 0;
    Rtl::TDateTime DateTime = 0;
    int MsgID = 0;
    int ModuleID = 0;
    std::string Text, Details;
};

class TIaMsgChannelParser {
public:
    static TIaMCMsgType MsgTypeToEnum(std::uint32_t msgType);
    // Raises EConvertError for a sequence number or message id that is not a number.
    TIaMCParseResp Parse(std::uint32_t msgType, const std::string& body, TIaMCMessage& message);
    static std::string StringListToString(const std::vector<std::string>& lines);
    static constexpr int kNoDateYear = 1996;
};

} // namespace TN_IA_NAMESPACE
