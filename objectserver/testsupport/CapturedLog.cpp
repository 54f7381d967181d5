#include "objectserver/testsupport/CapturedLog.h"

#include "foundation/util/errors/tcError.h"
#include "foundation/util/errors/tcLog.h"
#include "platform/rtl/Classes.h"

#include <mutex>

namespace ObjectServerTest {

// Collects the lines written to the global log while it is installed.
class TMemoryLog : public Rtl::TInterfacedObject, public BaseRuntime::ItcLog {
    TN_CLASS(TMemoryLog, Rtl::TInterfacedObject, BaseRuntime::ItcLog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void LogError(Rtl::IInterface* error) override
    {
        auto record = Rtl::Supports<BaseRuntime::ItcError>(error);
        LogMessage(record ? record->GetFormat()->AsText() : std::string());
    }
    void LogMessage(const std::string& text) override
    {
        std::lock_guard lock(FLock);
        FText += text + "\n";
    }
    std::string Text()
    {
        std::lock_guard lock(FLock);
        return FText;
    }

private:
    std::mutex FLock;
    std::string FText;
};

TCapturedLog::TCapturedLog()
    : FPrevious(BaseRuntime::tcLog::Log()), FLog(Rtl::New<TMemoryLog>()),
      FHold(static_cast<BaseRuntime::ItcLog*>(FLog))
{
    BaseRuntime::tcLog::Log(FHold.get());
}

TCapturedLog::~TCapturedLog() { BaseRuntime::tcLog::Log(FPrevious.get()); }

std::string TCapturedLog::Text() const { return FLog->Text(); }

} // namespace ObjectServerTest
