#pragma once
// The self-tests' log: progress messages and separator lines go to the global log (tcLog.h) while the log is
// enabled, and always to an optional message event.

#include "platform/rtl/Interface.h"
#include "platform/rtl/Method.h"

#include <string>

namespace Rtl {
class TObject;
}

namespace BaseRuntime {

// (Sender, message, whether an empty line goes before it).
using TutLogMessageEvent = Rtl::TMethod<void(Rtl::TObject* sender, const std::string& message, bool newLine)>;

struct IutLog : Rtl::IInterface {
    TN_INTERFACE(IutLog, "{228B4736-8DE8-D511-9133-00105A260E60}");
    // 80 "=" characters.
    virtual std::string GetSeparator() = 0;
    virtual bool GetEnabled() = 0;
    virtual void SetEnabled(bool value) = 0;
    virtual TutLogMessageEvent GetOnMessage() = 0;
    virtual void SetOnMessage(TutLogMessageEvent value) = 0;
    // Write(separator, true).
    virtual void WriteSeparator() = 0;
    // When enabled: an empty line first when NewLine, then the message, to the global log. Then, enabled or
    // not, the message event.
    virtual void Write(const std::string& message, bool newLine) = 0;
};

class CoutLog {
public:
    // Enabled, no event.
    static Rtl::Intf<IutLog> CreateInstance();
};

} // namespace BaseRuntime
