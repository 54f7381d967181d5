#include "foundation/util/errors/tcUnitTestUtil.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/errors/tcLog.h"
#include "platform/rtl/Classes.h"

namespace BaseRuntime {

namespace {

class TutLog final : public Rtl::TInterfacedObject, public IutLog {
    TN_CLASS(TutLog, Rtl::TInterfacedObject, IutLog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TutLog() : FSeparator(tcUtil::Fill(80, "=")) {}

    std::string GetSeparator() override { return FSeparator; }
    bool GetEnabled() override { return FEnabled; }
    void SetEnabled(bool value) override { FEnabled = value; }
    TutLogMessageEvent GetOnMessage() override { return FOnMessage; }
    void SetOnMessage(TutLogMessageEvent value) override { FOnMessage = value; }
    void WriteSeparator() override { Write(FSeparator, true); }
    void Write(const std::string& message, bool newLine) override {
        if (FEnabled) {
            auto log = tcLog::Log();
            if (newLine) log->LogMessage("");
            log->LogMessage(message);
        }
        if (FOnMessage) FOnMessage(this, message, newLine);
    }

private:
    std::string FSeparator;
    TutLogMessageEvent FOnMessage;
    bool FEnabled = true;
};

} // namespace

Rtl::Intf<IutLog> CoutLog::CreateInstance() { return Rtl::Intf<IutLog>(Rtl::New<TutLog>()); }

} // namespace BaseRuntime
