#pragma once
// The object server's tests capture the program's log with the one capture every test suite shares.

#include "foundation/testsupport/CapturedLog.h"

namespace ObjectServerTest {
using TnTest::TCapturedLog;
}

namespace ServerTest {
using TnTest::TCapturedLog;
}
