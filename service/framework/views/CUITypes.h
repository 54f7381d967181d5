#pragma once
// Types the views of the service software share: the kinds of a new message, the global buttons of the main
// window and the event of a new message.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/TypInfo.h"

#include <string>

namespace AppFrameBaseViews {

enum TMsgType { msgTrace, msgError, msgWarning };
TN_ENUM_TYPEINFO(TMsgType, "TMsgType", {"msgTrace", "msgError", "msgWarning"})

enum TGlobalButtonId { gbStart, gbStop, gbExit, gbLogon, gbPrint, gbMemo, gbBack, gbAlarm, gbHelp };
TN_ENUM_TYPEINFO(TGlobalButtonId, "TGlobalButtonId",
                 {"gbStart", "gbStop", "gbExit", "gbLogon", "gbPrint", "gbMemo", "gbBack", "gbAlarm", "gbHelp"})
using TGlobalButtonIdSet = Rtl::TSet<TGlobalButtonId>;

using TOnNewMessageEvent = Rtl::TMethod<void(Rtl::TObject* sender, int msgId, const std::string& msg, TMsgType msgType)>;

} // namespace AppFrameBaseViews
