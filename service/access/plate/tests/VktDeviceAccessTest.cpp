// The plate-instrument access: error reports routed to the framework's alarms and errors by their mark, traces
// to its instrument trace, both interfaces on one object, the raw transmissions against the plate simulator,
// and the destroy callback after the whole object has gone.

#include "instrument/controller/IaSocket.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/testsupport/TempFolder.h"
#include "service/access/plate/VktDeviceAccess.h"
#include "service/access/testsupport/ServiceAccessTestKit.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <gtest/gtest.h>

#include <mutex>

namespace VktDeviceAccessTests {

using namespace VktDeviceAccess;
using BasicDeviceAccess::TAggObjOrNot;
using ServiceDefinitions::TAlarmAction;

// The record lives at file scope because the tests only register the facade's class and never hold
// the instance that receives the calls.
std::mutex gLock;
std::vector<std::string> gCalls;

// Returns a copy, so a test can compare or index it without the lock while later calls are still
// being recorded.
std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> g(gLock);
    return gCalls;
}

// The framework's facade as its package registers it, keeping what reaches it.
class TApplicationFrameworkService : public ServiceDefinitions::TApplicationFrameworkServiceInterface {
    TN_CLASS(TApplicationFrameworkService, ServiceDefinitions::TApplicationFrameworkServiceInterface)
public:
    TApplicationFrameworkService() = default;
    // Left empty on purpose: an application trace would not show up in the recorded calls, only
    // instrument traces, alarms and errors do.
    void AddApplicationTraceEntry(Rtl::TDateTime, const std::string&, const std::string&, int) override {}
    void AddInstrumentTraceEntry(Rtl::TDateTime, const std::string& text, const std::string& source, int level) override {
        Add("trace|" + text + "|" + source + "|" + std::to_string(level));
    }
    void RaiseAlarm(int no, TAlarmAction actions, const std::string& source, const std::vector<std::string>& params,
                    const std::string& text) override {
        Add("alarm|" + Report(no, actions, source, params, text));
    }
    void RaiseError(int no, TAlarmAction actions, const std::string& source, const std::vector<std::string>& params,
                    const std::string& text) override {
        Add("error|" + Report(no, actions, source, params, text));
    }
    void SetConfigurationSettings(const std::string&, Rtl::TStrings*) override {}
    Rtl::TStringList* GetConfigurationSettings(const std::string&) override { return nullptr; }
    std::string TranslateString(const std::string&) override { return {}; }
    void FindTab(const std::string&, Rtl::TObject*) override {}

private:
    // Flattens a report to number, action, source, parameter count and text, so one string
    // comparison checks them all. A null sender leaves the source empty, as in "7|text||0|7  Lamp
    // X".
    static std::string Report(int no, TAlarmAction actions, const std::string& source,
                              const std::vector<std::string>& params, const std::string& text) {
        // Reads "text" only when the additional text is requested and the message box is not, so
        // adding the box to the routing would fail the tests.
        const bool onlyText = actions.Contains(ServiceDefinitions::actShowAdditionalText) &&
                              !actions.Contains(ServiceDefinitions::actShowMsgBox);
        return std::to_string(no) + "|" + (onlyText ? "text" : "other") + "|" + source + "|" +
               std::to_string(params.size()) + "|" + text;
    }
    // Takes gLock itself, and std::mutex is not recursive, so it must not be called with the lock
    // already held.
    static void Add(const std::string& s) {
        std::lock_guard<std::mutex> g(gLock);
        gCalls.push_back(s);
    }
};

class VktDeviceAccessTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp runs, so this also clears whatever was recorded
    // while Access was being created.
    void SetUp() override {
        std::lock_guard<std::mutex> g(gLock);
        gCalls.clear();
    }
    // Declared before Access, so it is constructed first and destroyed last, and the registrar
    // outlives the access object.
    const Rtl::TClassRegistrar Facade{TApplicationFrameworkService::StaticClass()};
    Rtl::Intf<TVktDeviceAccess> Access = TAggObjOrNot::Create<TVktDeviceAccess>();
};

TEST_F(VktDeviceAccessTest, ErrorReportsBecomeAlarmsOrErrorsByTheirMark) {
    struct Case {
        int Id;
        std::string Msg, Debug, Expected;
    };
    // The expected texts pin the spacing. Case 13 has an empty message: two spaces for the missing
    // mark plus the one before the debug text make three. In case 14 "3" is no mark, so it stays
    // in the text and the report is an error.
    const std::vector<Case> cases{
        {7, "2 Lamp", "X", "alarm|7|text||0|7  Lamp X"},
        {8, "1Drawer", "D", "error|8|text||0|8 Drawer D"},
        {12, "Instrument connection failure", "dbg", "error|12|text||0|12  Instrument connection failure dbg"},
        {13, "", "dbg", "error|13|text||0|13   dbg"},
        {14, "3 other", "", "error|14|text||0|14  3 other "},
    };
    for (const Case& c : cases) Access->AddErrorMessage(nullptr, c.Id, c.Msg, c.Debug);
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.Expected);
    // Compares the whole record, so an extra, missing or reordered call fails as well as a wrong
    // text.
    EXPECT_EQ(expected, Calls());
    // The source is the class of what reported.
    Access->AddErrorMessage(static_cast<BasicDeviceAccess::TBasicIA*>(Access.get()), 611000001, "Get", "");
    // The sender travels as void*, so the exact address passed matters; that is why the call above
    // casts to TBasicIA first, as a base can lie at another address than the whole object.
    Access->AddErrorMessage(&Access->Handler(), 4, "2x", "");
    const auto calls = Calls();
    // The handler's report came after this one, so this is the last entry but one.
    EXPECT_EQ("error|611000001|text|TVktDeviceAccess|0|611000001  Get ", calls[calls.size() - 2]);
    EXPECT_EQ("alarm|4|text|TIaConnectionHandler|0|4 x ", calls.back());
    // The time stamp is not recorded by the facade; only text, source and level are checked.
    Access->AddTraceEntry(1.5, "sent", "IOSystem", 50);
    EXPECT_EQ("trace|sent|IOSystem|50", Calls().back());
}

TEST_F(VktDeviceAccessTest, WithoutTheFrameworkReportsAndTracesAreDropped) {
    // The framework's package unloaded: its facade's class is gone.
    Rtl::UnRegisterClass(TApplicationFrameworkService::StaticClass());
    Access->AddErrorMessage(nullptr, 7, "2 Lamp", "X");
    Access->AddTraceEntry(0, "sent", "IOSystem", 50);
    // Puts the class back before the fixture's registrar is destroyed. Checking the record only
    // afterwards also shows that the dropped reports were not kept for later delivery.
    Rtl::RegisterClass(TApplicationFrameworkService::StaticClass());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(VktDeviceAccessTest, BothInterfacesReachOneHandlerAndTheRawChannelsPassThrough) {
    // Starts from the plate interface, asks for the basic one and then goes back, so the lookup is
    // exercised in both directions.
    Rtl::Intf<BasicDeviceAccess::IBasicIA> basic = Rtl::Supports<BasicDeviceAccess::IBasicIA>(
        Rtl::Intf<IVktDeviceAccess>(static_cast<IVktDeviceAccess*>(Access.get())));
    Rtl::Intf<IVktDeviceAccess> vkt = Rtl::Supports<IVktDeviceAccess>(basic);
    ASSERT_TRUE(basic);
    ASSERT_TRUE(vkt);
    TnTest::TempFolder dir;
    const std::string ip = ControllerTestKit::LoopbackAddress();
    // Declared after dir, so the simulator is destroyed before the folder that holds its spool.
    ControllerTestKit::ChannelSim sim(ip, dir.File("spool"));
    basic->SetInstrIPAddress(ip);
    basic->SetActive(true);
    // The connection may come up only after SetActive returns, hence the wait. ASSERT ends the
    // test here, since the transmissions below need a live connection.
    ASSERT_TRUE(ServiceAccessTestKit::TEventAccess::WaitUntil([&] { return basic->IsOnline(); }));
    std::string reply;
    vkt->TransmitResourceMessage(47, "", reply, 5);
    EXPECT_EQ("6 standby", reply);
    vkt->TransmitExeRunMessage(1000, "", reply, 5);
    EXPECT_EQ("0\n1\n?", reply);
    // The transmission above already used number 1, as the second line of its reply shows, so the
    // next two sends get 2 and 3 whichever interface they go through.
    EXPECT_EQ(2, vkt->SendExeRunMessage(1000, "a"));
    EXPECT_EQ(3, basic->SendExeRunMessage(1000, "b")); // one counter behind both
    // Asks for the reply to number 3 by its number, although the reply to number 2 was never
    // fetched, and gets the one carrying "b".
    basic->RecvExeRunMessage(1000, 3, reply, 5);
    EXPECT_EQ("0\n3\nb", reply);
    vkt->TransmitControlMessage(104, "1", reply, 5);
    EXPECT_EQ("0", reply);
    basic->SetActive(false);
    // Checked without a wait: the access must be offline as soon as SetActive(false) returns.
    EXPECT_FALSE(basic->IsOnline());
}

TEST(VktDeviceAccessLife, TheDestroyCallbackRunsOnceAfterTheWholeObjectHasGone) {
    const int objects = BasicDeviceAccess::gTotalObjects;
    // Both are declared outside the block because the callback writes to them by reference while
    // the object is being destroyed. The -1 tells a callback that never ran from one that saw a
    // count of zero.
    int calls = 0, objectsThen = -1;
    {
        Rtl::Intf<TVktDeviceAccess> access = TAggObjOrNot::Create<TVktDeviceAccess>();
        access->SetOnDestroyed([&] {
            ++calls;
            objectsThen = BasicDeviceAccess::gTotalObjects;
        });
        EXPECT_GT(BasicDeviceAccess::gTotalObjects, objects);
        // A second reference through another interface. It is released first, at the end of the
        // block, so the object goes only when access releases the last one.
        Rtl::Intf<BasicDeviceAccess::IBasicIA> second(access.get());
        EXPECT_EQ(0, calls);
    }
    EXPECT_EQ(1, calls);
    // The count was taken inside the callback, so being back at the starting value proves that the
    // callback ran after the counted objects were destroyed, not before.
    EXPECT_EQ(objects, objectsThen); // the subject, the observer and the object itself were gone
}

} // namespace VktDeviceAccessTests
