#pragma once
// Installs a global log that keeps its lines in memory for as long as the guard lives, then puts the previous
// log back.

#include "foundation/util/errors/tcLog.h"
#include "platform/rtl/Classes.h"

#include <string>
#include <vector>

namespace NumericsTest {

class TLinesLog : public Rtl::TInterfacedObject, public BaseRuntime::ItcLog {
    TN_CLASS(TLinesLog, Rtl::TInterfacedObject, BaseRuntime::ItcLog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void LogError(Rtl::IInterface*) override { Lines.emplace_back(); }
    void LogMessage(const std::string& text) override { Lines.push_back(text); }
    std::vector<std::string> Lines;
};

class TCapturedLog {
public:
    TCapturedLog() : FPrevious(BaseRuntime::tcLog::Log()), FLines(Rtl::New<TLinesLog>()) {
        BaseRuntime::tcLog::Log(FLines.get());
    }
    ~TCapturedLog() { BaseRuntime::tcLog::Log(FPrevious.get()); }
    TCapturedLog(const TCapturedLog&) = delete;
    TCapturedLog& operator=(const TCapturedLog&) = delete;
    const std::vector<std::string>& Lines() const { return FLines->Lines; }

private:
    Rtl::Intf<BaseRuntime::ItcLog> FPrevious;
    Rtl::Intf<TLinesLog> FLines;
};

} // namespace NumericsTest
