/*
 * Checks that the unit test log passes its messages to the global log and to an optional event,
 * and that switching it off silences only the former. The fixture installs a log that collects
 * lines in memory and restores the previous one afterwards; a small event sink records what the
 * event delivers.
 */
#include "foundation/util/errors/tcLog.h"
#include "foundation/util/errors/tcUnitTestUtil.h"
#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TcUnitTestUtilTests {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// Keeps messages in order of arrival. An error record leaves only a fixed marker, so its content
// cannot be checked here.
class TMemoryLog : public Rtl::TInterfacedObject, public ItcLog {
    TN_CLASS(TMemoryLog, Rtl::TInterfacedObject, ItcLog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void LogError(Rtl::IInterface*) override { Lines.push_back("<error>"); }
    void LogMessage(const std::string& text) override { Lines.push_back(text); }
    std::vector<std::string> Lines;
};

// Notes the newLine flag as a prefix, "+" for true and "-" for false, so one string comparison
// covers both arguments.
struct TEvents {
    void OnMessage(Rtl::TObject* sender, const std::string& message, bool newLine) {
        Seen.push_back((newLine ? "+" : "-") + message);
        Sender = sender;
    }
    std::vector<std::string> Seen;
    Rtl::TObject* Sender = nullptr;
};

class UnitTestLog : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous log has to be fetched before the new one is installed, or TearDown would
        // restore the memory log.
        FPrevious = tcLog::Log();
        Memory = Rtl::New<TMemoryLog>();
        tcLog::Log(Memory.get());
    }
    void TearDown() override { tcLog::Log(FPrevious.get()); }
    Intf<TMemoryLog> Memory;

private:
    Intf<ItcLog> FPrevious;
};


TEST_F(UnitTestLog, EnabledWritesToTheGlobalLogAndTheEvent) {
    auto log = CoutLog::CreateInstance();
    EXPECT_TRUE(log->GetEnabled());
    EXPECT_EQ(log->GetSeparator(), std::string(80, '='));
    EXPECT_FALSE(log->GetOnMessage());
    TEvents events;
    log->SetOnMessage(TutLogMessageEvent::Bind<&TEvents::OnMessage>(&events));
    EXPECT_TRUE(log->GetOnMessage() == TutLogMessageEvent::Bind<&TEvents::OnMessage>(&events));

    log->Write("step", false);
    log->WriteSeparator();
    // A write with newLine set puts an empty line before its text in the log; the event gets the
    // flag instead and no extra call.
    EXPECT_EQ(Memory->Lines, (std::vector<std::string>{"step", "", std::string(80, '=')}));
    EXPECT_EQ(events.Seen, (std::vector<std::string>{"-step", "+" + std::string(80, '=')}));
    EXPECT_NE(events.Sender, nullptr);
}

TEST_F(UnitTestLog, DisabledStillCallsTheEvent) {
    auto log = CoutLog::CreateInstance();
    TEvents events;
    log->SetOnMessage(TutLogMessageEvent::Bind<&TEvents::OnMessage>(&events));
    log->SetEnabled(false);
    log->Write("quiet", true);
    EXPECT_TRUE(Memory->Lines.empty());
    EXPECT_EQ(events.Seen, (std::vector<std::string>{"+quiet"}));
    log->SetOnMessage(nullptr);
    log->SetEnabled(true);
    log->Write("loud", true);
    // "quiet" does not turn up after enabling: messages written while disabled are not kept for
    // later.
    EXPECT_EQ(Memory->Lines, (std::vector<std::string>{"", "loud"}));
}

} // namespace

} // namespace TcUnitTestUtilTests
