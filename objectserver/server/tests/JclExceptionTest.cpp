/*
 * Throws exceptions and checks the call stack that the tracker records for them. The record
 * belongs to the thread that threw, so most checks run on a fresh thread with no earlier
 * exceptions, while the test thread clears its own record first. An instance of the tracker has to
 * exist before the throw, since creating one switches the tracking on.
 */
#include "objectserver/server/tcJCLDebug.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace Vantor4;

namespace {

// Kept out of line so that the throw happens in a frame of its own within the test module.
[[gnu::noinline]] void ThrowConvertError()
{
    throw Rtl::EConvertError("not a number");
}

// Returns the stack lines a new thread sees, with or without a caught exception on it. They are
// fetched inside the worker because the record could not be read from the calling thread; the join
// makes the copy in lines complete before it is returned.
BaseRuntime::TtcStringArray LinesOnFreshThread(bool raise)
{
    BaseRuntime::TtcStringArray lines;
    std::thread worker([&] {
        auto tracker = CojclException::CreateInstance();
        if (raise) {
            try {
                ThrowConvertError();
            } catch (const Rtl::Exception&) {
            }
        }
        lines = tracker->GetStackLines();
    });
    worker.join();
    return lines;
}

} // namespace

TEST(JclException, TrackingIsSwitchedOnByTheFirstInstance)
{
    auto tracker = CojclException::CreateInstance();
    EXPECT_TRUE(tracker->IsTrackingActive());
    EXPECT_TRUE(CojclException::CreateInstance()->IsTrackingActive());
}

TEST(JclException, ThreadWithoutExceptionHasNoStack)
{
    EXPECT_TRUE(LinesOnFreshThread(false).Empty());
}

TEST(JclException, RecordsTheStackOfTheLastThrowWithModuleNamesOnly)
{
    const auto lines = LinesOnFreshThread(true);
    ASSERT_GT(lines.Length(), 1);
    bool sawTestModule = false;
    for (std::int32_t i = 0; i < lines.Length(); ++i) {
        const std::string& line = lines[i];
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find("0x"), std::string::npos) << line;
        EXPECT_EQ(line.find("+0x"), std::string::npos) << line;
        EXPECT_EQ(line.find('['), std::string::npos) << line;
        // The hook's own frame is left out.
        EXPECT_EQ(line.find("__cxa_throw"), std::string::npos) << line;
        // The check is for a line that begins with the module name, so it depends on the test
        // binary being called sub6_tests.
        if (line.rfind("sub6_tests", 0) == 0) sawTestModule = true;
    }
    EXPECT_TRUE(sawTestModule);
}

TEST(JclException, EachThreadReadsItsOwnRecord)
{
    auto tracker = CojclException::CreateInstance();
    // Tests run earlier on this thread may have left a record, which would spoil the check for
    // emptiness below.
    tcJCLDebug::ClearThreadStack();
    EXPECT_FALSE(LinesOnFreshThread(true).Empty());
    // Another thread's exception leaves this thread's record untouched.
    EXPECT_TRUE(tracker->GetStackLines().Empty());
    try {
        ThrowConvertError();
    } catch (const Rtl::EConvertError&) {
    }
    // The record outlives the handler: it can still be read after the exception was caught, until
    // it is cleared.
    EXPECT_FALSE(tracker->GetStackLines().Empty());
    tcJCLDebug::ClearThreadStack();
    EXPECT_TRUE(tracker->GetStackLines().Empty());
}
