#pragma once
// The program's log captured in memory while a test runs, to look for the records the code under test wrote.

#include "foundation/util/errors/tcLog.h"

#include <string>

namespace ObjectServerTest {

class TMemoryLog;

// Installs a log that keeps every line in memory for as long as it lives, then puts the previous log back.
// Lines may come from any thread.
class TCapturedLog {
public:
    TCapturedLog();
    ~TCapturedLog();
    TCapturedLog(const TCapturedLog&) = delete;
    TCapturedLog& operator=(const TCapturedLog&) = delete;

    // Every line so far, each ended by LF.
    std::string Text() const;

private:
    Rtl::Intf<BaseRuntime::ItcLog> FPrevious;
    TMemoryLog* FLog;
    Rtl::Intf<BaseRuntime::ItcLog> FHold;
};

} // namespace ObjectServerTest

namespace ServerTest {
using ObjectServerTest::TCapturedLog;
}
