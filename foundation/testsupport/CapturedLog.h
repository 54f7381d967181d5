#pragma once
// The program's global log captured in memory while a test runs, to look for the records the code under test
// wrote: line by line (Lines) or as one text with a line feed after each line (Text). Installing it puts the
// previous log aside; the guard puts it back when it goes.

#include "foundation/util/errors/tcError.h"
#include "foundation/util/errors/tcLog.h"
#include "platform/rtl/Classes.h"

#include <mutex>
#include <string>
#include <vector>

namespace TnTest {

// Collects the lines written to the global log while it is installed; safe to write from several threads.
class TMemoryLog : public Rtl::TInterfacedObject, public BaseRuntime::ItcLog {
    TN_CLASS(TMemoryLog, Rtl::TInterfacedObject, BaseRuntime::ItcLog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // An error record is kept as its text form (an empty line for anything that is not an error record).
    void LogError(Rtl::IInterface* error) override
    {
        auto record = Rtl::Supports<BaseRuntime::ItcError>(error);
        LogMessage(record ? record->GetFormat()->AsText() : std::string());
    }
    void LogMessage(const std::string& text) override
    {
        std::lock_guard lock(FLock);
        FLines.push_back(text);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(FLock);
        return FLines;
    }

private:
    std::mutex FLock;
    std::vector<std::string> FLines;
};

class TCapturedLog {
public:
    TCapturedLog() : FPrevious(BaseRuntime::tcLog::Log()), FLog(Rtl::New<TMemoryLog>())
    {
        BaseRuntime::tcLog::Log(FLog.get());
    }
    ~TCapturedLog() { BaseRuntime::tcLog::Log(FPrevious.get()); }
    TCapturedLog(const TCapturedLog&) = delete;
    TCapturedLog& operator=(const TCapturedLog&) = delete;

    std::vector<std::string> Lines() const { return FLog->Lines(); }
    std::string Text() const
    {
        std::string text;
        for (const auto& line : FLog->Lines())
            text += line + "\n";
        return text;
    }

private:
    Rtl::Intf<BaseRuntime::ItcLog> FPrevious;
    Rtl::Intf<TMemoryLog> FLog;
};

} // namespace TnTest
