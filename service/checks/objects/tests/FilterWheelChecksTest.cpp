// The filter wheel checks against the plate simulator's components with the real instrument status service: the
// motor connection's sweeps by selection, the response time's runs judged against 3.0 s, the filter
// initialisation skipped by the loading states above "failure", and the filter exchange's service moves, its
// filter reply and the wheels initialised again on reset.

#include "service/checks/objects/CheckFilterWheels.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace FilterWheelChecksTests {

using namespace CheckCore;
using namespace CheckObjects;

// The ids are the numbers the tests hand to Make, and the texts come back as "UserInfo" values.
// The tests compare them word for word, so a text changed here has to be changed in the
// expectations too.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2203"><Instruction id="1" text="Filter wheels initialising."/></Check>
  <Check id="2205"><Instruction id="1" text="Filter wheels initialising."/><Instruction id="2" text="Pick a wheel."/></Check>
  <Check id="2206"><Instruction id="1" text="Service initialising."/><Instruction id="2" text="Pick a filter."/><Instruction id="3" text="Wheels initialising."/></Check>
</DiagnosticChecks>)";

// A check over the rig; its notifications as "name=value" and its objects' filter wavelengths, taken on the main
// loop as its form takes them.
class FilterWheelCheck : public ::testing::Test {
protected:
    // The status package is loaded once for the whole suite and unloaded after its last test,
    // while each test builds its own rig, mediator and observer.
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    // The observer is registered before a check exists, so whatever a check publishes from its
    // Attach on is recorded.
    FilterWheelCheck() {
        MediatorKit::TObserverItem* item = Mediator.Observers()->Add();
        item->OnBOValueUpdate = MediatorKit::TUpdateValueEvent::Bind<&FilterWheelCheck::ValueUpdate>(this);
        item->OnBOObjectUpdate = MediatorKit::TMgmUpdateEvent::Bind<&FilterWheelCheck::ObjectUpdate>(this);
    }
    void TearDown() override { Drop(); }
    // The check is detached while it and the observer list are both still alive, and only then
    // destroyed. Clearing Values lets the counts for the next check start at zero; the rig's
    // command list is not cleared, which is why tests take its size before a step.
    void Drop() {
        if (Check) Check->Detach(Mediator.Observers());
        Check.reset();
        Values.clear();
    }
    void Connect(std::vector<std::string> args = {}) { ASSERT_TRUE(Rig.Connect(std::move(args))); }
    template <class T>
    T& Make(int number) {
        // The previous check goes first, so at most one is attached and Values holds the
        // notifications of the new one alone.
        Drop();
        auto made = std::make_unique<T>(number);
        // The reference is taken before ownership moves to the fixture. Moving the pointer leaves
        // the object where it is, so the reference holds until the next Make or Drop.
        T& check = *made;
        check.SetName("Probe");
        check.Attach(Mediator.Observers());
        Check = std::move(made);
        return check;
    }
    // Resumed and started as the form's Start does it.
    void Start(TVktCheckBase& check) {
        check.Resume();
        // The start is given only once the check has announced that it accepts one.
        ASSERT_TRUE(Until([&] { return Count("EnableStart=True") > 0; }));
        check.SetLastAction(LBT_START);
    }
    void ValueUpdate(const std::string& name, Rtl::Variant& value) { Values.push_back(name + "=" + value.AsString()); }
    void ObjectUpdate(Rtl::TObject*, Rtl::TObject* bo) {
        // A published object of another type fails the test here instead of being passed over.
        const auto* reply = dynamic_cast<const CommandWorkbench::TTableResp*>(bo);
        ASSERT_NE(nullptr, reply);
        // One reply adds twelve entries, first the Ex values and then the Em values. The names
        // count from 1 and the wheel positions from 0, so "ExFilterWaveLength4" becomes entry 3,
        // the filter at position 3.
        for (const char* side : {"Ex", "Em"})
            for (int p = 1; p <= 6; ++p)
                WaveLengths.push_back(reply->Value(std::string(side) + "FilterWaveLength" + std::to_string(p)));
    }
    // Static, so that the rig can take it as its own wait function as well. It yields false if the
    // condition has not come true in time, hence the assertions around it.
    static bool Until(const std::function<bool()>& done) { return Core::pumpUntil(done, 8000); }
    std::size_t Count(const std::string& entry) const { return std::size_t(std::count(Values.begin(), Values.end(), entry)); }
    // n is the total since Make, not a number of further waits. An earlier "EnableSelection=True"
    // stays in Values, so a test must raise n by one after each selection or it would go on before
    // the check has finished.
    bool Selecting(std::size_t n) { return Until([&] { return Count("EnableSelection=True") >= n; }); }
    std::vector<std::string> Commands(const std::string& prefix = "") const { return Rig.Commands(prefix); }
    // The commands sent since the given count of them.
    std::vector<std::string> Since(std::size_t before, const std::string& prefix) const {
        // The minimum keeps the start inside the list: a count beyond its end gives an empty
        // result. With 2 commands before and 13 now, the last 11 are returned.
        const std::vector<std::string> all = Commands(prefix);
        return std::vector<std::string>(all.begin() + std::ptrdiff_t(std::min(before, all.size())), all.end());
    }
    void Say(const std::string& setting) { ASSERT_TRUE(Rig.Say(setting)); }
    std::vector<std::string> Published(const std::string& name) const {
        // The values come in the order of publication, so back() is the latest. The "=" belongs to
        // the comparison, which keeps "OutputValue1" from matching a longer name such as
        // "OutputValue10".
        std::vector<std::string> r;
        for (const std::string& v : Values)
            if (v.rfind(name + "=", 0) == 0) r.push_back(v.substr(name.size() + 1));
        return r;
    }
    // The excitation position comes first: {5, 0} becomes "3 1258 5 0".
    static std::vector<std::string> Moves(const std::vector<std::pair<int, int>>& positions) {
        std::vector<std::string> r;
        for (const auto& [ex, em] : positions) r.push_back("3 1258 " + std::to_string(ex) + " " + std::to_string(em));
        return r;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // check goes before the mediator, the rig and the facade it works with.
    ServiceTestKit::TFacadeScope Facade;
    CheckTestKit::TCheckRig Rig{kInstructions, &FilterWheelCheck::Until};
    MediatorKit::TModelGUIMediator Mediator;
    std::vector<std::string> Values;
    std::vector<int> WaveLengths;
    std::unique_ptr<TVktCheckBase> Check;
};

// ---- the motor connection

TEST_F(FilterWheelCheck, TheMotorConnectionRunsTheChosenWheelUpAndBackAndAnyOtherAnswerHoldsBothAtZero) {
    Connect({"--component", "loading=2"}); // failed
    auto& check = Make<TCheckFilterMotorConnection>(2205);
    Start(check);
    ASSERT_TRUE(Until([&] { return Count("EnableFilterFunction=True") > 0; }));
    ASSERT_TRUE(Selecting(1));
    // The failed loading brings the wheels' initialisation with its instruction first.
    EXPECT_EQ((std::vector<std::string>{"3 1257"}), Commands("3 1257"));
    // The initialisation's text may stand anywhere in the list, but the prompt must be the last
    // one, since the check is now waiting for a choice.
    const std::vector<std::string> users = Published("UserInfo");
    EXPECT_NE(users.end(), std::find(users.begin(), users.end(), "Filter wheels initialising."));
    EXPECT_EQ("Pick a wheel.", users.back());
    // A sweep is eleven moves: 0 to 5 going up, then 5 to 1 coming back. Position 5 is therefore
    // sent twice, and 0 is not sent again at the end. The third row stands for any other answer
    // and expects the same number of moves, with both wheels at 0.
    const std::pair<int, std::vector<std::pair<int, int>>> rows[] = {
        {LBT_SEL_1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {LBT_SEL_2, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}}},
        {LBT_SEL_3, std::vector<std::pair<int, int>>(11, {0, 0})}};
    // The wait for the first selection is already counted. Each later one appears when the sweep
    // has ended, so the moves are complete when they are compared.
    std::size_t waits = 1;
    for (const auto& [selection, positions] : rows) {
        const std::size_t before = Commands("3 1258").size();
        check.SetLastAction(selection);
        ASSERT_TRUE(Selecting(++waits));
        EXPECT_EQ(Moves(positions), Since(before, "3 1258")) << selection;
    }
    EXPECT_EQ(idsRunning, check.CheckState()); // no verdict
    EXPECT_TRUE(Published("CheckDone").empty());
}

// ---- the response time

TEST(FilterWheelResponseTime, ARunOfExactlyThreeSecondsPassesAndTheTimeIsShownWithOneDecimal) {
    // The limit itself passes. nextafter gives the smallest double above 3.0, so the second line
    // fails a run that is over by the least possible amount, although its text would still read
    // "3.0 s".
    EXPECT_TRUE(TCheckFilterWheelResponseTime::TimeOkay(3.0));
    EXPECT_FALSE(TCheckFilterWheelResponseTime::TimeOkay(std::nextafter(3.0, 4.0)));
    EXPECT_TRUE(TCheckFilterWheelResponseTime::TimeOkay(0.0));
    const std::pair<double, const char*> rows[] = {{3.0, "3.0 s"}, {2.96, "3.0 s"}, {0.04, "0.0 s"}, {12.26, "12.3 s"}};
    for (const auto& [seconds, text] : rows) EXPECT_EQ(text, TCheckFilterWheelResponseTime::TimeText(seconds)) << seconds;
}

TEST_F(FilterWheelCheck, TheLoadingStatesAboveFailureSkipTheFilterInitialisationAndQuickWheelsPass) {
    Connect();
    // The states on the wire are one above their ordinals: 1 undefined, 2 failure, 3 closed without a plate, ...
    for (int loading = LOUndefined; loading <= LOPressed; ++loading) {
        Say("loading=" + std::to_string(loading + 1));
        // The simulator stays connected through the loop and its commands add up, so each round is
        // measured against the counts at its beginning.
        const std::size_t inits = Commands("3 1257").size(), moves = Commands("3 1258").size();
        auto& check = Make<TCheckFilterWheelResponseTime>(2203);
        Start(check);
        ASSERT_TRUE(Until([&] { return !Published("CheckDone").empty(); })) << loading;
        // Only the undefined and the failed state bring the initialisation. The same number is
        // expected of the command and of its instruction, so neither may come without the other.
        const std::size_t initialised = loading == LOUndefined || loading == LOFailure ? 1 : 0;
        EXPECT_EQ(initialised, Commands("3 1257").size() - inits) << loading;
        EXPECT_EQ(initialised, Count("UserInfo=Filter wheels initialising.")) << loading;
        EXPECT_EQ((std::vector<std::string>{"True"}), Published("CheckDone")) << loading;
        if (loading == LOUndefined) {
            // Both wheels to 5, then each wheel through its six positions with the other held at 5.
            EXPECT_EQ(Moves({{5, 5}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {5, 0}, {5, 1}, {5, 2}, {5, 3},
                             {5, 4}, {5, 5}}),
                      Since(moves, "3 1258"));
            // The sizes are asserted first because the next lines index entry 0. The measured time
            // differs from run to run, so only its unit is compared.
            ASSERT_EQ(1u, Published("OutputValue1").size());
            ASSERT_EQ(1u, Published("OutputValue2").size());
            EXPECT_EQ(" s", Published("OutputValue1")[0].substr(Published("OutputValue1")[0].size() - 2));
            EXPECT_TRUE(Published("FailedValue1").empty());
        }
    }
}

TEST_F(FilterWheelCheck, ASlowExcitationWheelFailsItsRunAndTheCheckWhileTheEmissionRunPasses) {
    // Six turns of the excitation wheel in its run, each settling 520 ms: 3.12 s and more; a single move stays
    // within the one second a command time-out gives on the check clock.
    Connect({"--component", "filter-ex-settle-ms=520", "--component", "loading=3"});
    // Loading 3 on the wire lies above "failure", so the check goes to its timed runs without
    // initialising the wheels.
    auto& check = Make<TCheckFilterWheelResponseTime>(2203);
    Start(check);
    ASSERT_TRUE(Until([&] { return !Published("CheckDone").empty(); }));
    EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone"));
    // A run over the limit publishes its time as a failed value in place of the output value, and
    // one such run is enough to fail the check.
    ASSERT_EQ(1u, Published("FailedValue1").size());
    EXPECT_TRUE(Published("OutputValue1").empty());
    const std::string ex = Published("FailedValue1")[0];
    // stod reads the number and stops at the space before the unit. The text is rounded to one
    // decimal, so 6 x 0.52 = 3.12 s may read "3.1 s"; a bound of 3.12 would reject it.
    EXPECT_GE(std::stod(ex), 3.1) << ex;
    EXPECT_EQ(1u, Published("OutputValue2").size());
    EXPECT_TRUE(Published("FailedValue2").empty());
}

// ---- the filter exchange

TEST_F(FilterWheelCheck, TheExchangeGivesTheFiltersMovesThePickedOneToServiceAndResetInitialisesTheWheels) {
    // 615 falls outside the even steps of its neighbours and must come back as the fourth
    // excitation entry, which ties list entries to wheel positions.
    Connect({"--app-version", "1.5.0.0", "--component", "ex.3=615"});
    auto& check = Make<TExchangeFilter>(2206);
    EXPECT_FALSE(check.ServiceMode());
    Start(check);
    ASSERT_TRUE(Selecting(1));
    EXPECT_TRUE(check.ServiceMode());
    EXPECT_EQ((std::vector<std::string>{"False", "True"}), Published("OutputValue1"));
    // The prefix covers 1273, 1274 and 1275, so this also shows that no filter has been moved
    // before the first pick.
    EXPECT_EQ((std::vector<std::string>{"3 1273"}), Commands("3 127"));
    // The filter reply reached the observers: entry i of each list is the filter at position i.
    ASSERT_TRUE(Until([&] { return WaveLengths.size() == 12; }));
    EXPECT_EQ((std::vector<int>{450, 490, 530, 615, 610, 650, 500, 540, 580, 620, 660, 700}), WaveLengths);
    EXPECT_EQ("Pick a filter.", Published("UserInfo").back());
    // Selections 1 to 6 give 1274 with the position 0 to 5, and 7 to 12 give 1275 in the same way:
    // selection 10 is position 10 - 7 = 3. The rows take both ends and one middle value of each
    // group.
    const std::pair<int, const char*> rows[] = {{LBT_SEL_1, "3 1274 0"}, {LBT_SEL_6, "3 1274 5"},
                                                {LBT_SEL_7, "3 1275 0"}, {LBT_SEL_12, "3 1275 5"},
                                                {LBT_SEL_3, "3 1274 2"}, {LBT_SEL_10, "3 1275 3"}};
    std::size_t waits = 1;
    for (const auto& [selection, sent] : rows) {
        const std::size_t before = Commands("3 127").size();
        check.SetLastAction(selection);
        ASSERT_TRUE(Selecting(++waits));
        EXPECT_EQ((std::vector<std::string>{sent}), Since(before, "3 127")) << selection;
    }
    // Nothing has initialised the wheels up to here, so the single command found after the reset
    // must come from the reset.
    EXPECT_TRUE(Commands("3 1257").empty());
    // Closing: instruction 3, the mode shown off and the wheels initialised again.
    check.AbortCheck();
    // The command is expected as soon as this call returns, while the notifications are waited for
    // on the main loop.
    check.ResetCheck();
    EXPECT_EQ((std::vector<std::string>{"3 1257"}), Commands("3 1257"));
    ASSERT_TRUE(Until([&] { return Published("OutputValue1").size() == 3; }));
    EXPECT_EQ("False", Published("OutputValue1").back());
    EXPECT_EQ("Wheels initialising.", Published("UserInfo").back());
    EXPECT_EQ(idsCompleted, check.CheckState());
}

TEST_F(FilterWheelCheck, AnOlderInstrumentSoftwareInitialisesTheServiceOnlyShowsTheMessageAndResetStillInitialises) {
    Connect({"--app-version", "1.4.9"});
    auto& check = Make<TExchangeFilter>(2206);
    Start(check);
    ASSERT_TRUE(Until([&] { return Count(std::string("UserInfo=") + TExchangeFilter::kVersionTooOld) > 0; }));
    // The service initialisation has already gone out when the version is found too old, so the
    // mode is shown on. That is also why the reset below still has to initialise the wheels.
    EXPECT_EQ((std::vector<std::string>{"3 1273"}), Commands("3 127"));
    EXPECT_TRUE(Commands("202 70").empty());
    EXPECT_EQ((std::vector<std::string>{"False", "True"}), Published("OutputValue1"));
    EXPECT_EQ(0u, Count("EnableSelection=True"));
    EXPECT_EQ(idsRunning, check.CheckState()); // waits for Cancel
    check.AbortCheck();
    check.ResetCheck();
    EXPECT_EQ((std::vector<std::string>{"3 1257"}), Commands("3 1257"));
}

TEST_F(FilterWheelCheck, AnExchangeNeverStartedLeavesTheWheelsAloneOnReset) {
    Connect();
    auto& check = Make<TExchangeFilter>(2206);
    // The check was neither resumed nor started, so no service initialisation has to be undone.
    // The reset sends nothing to the wheels and still ends in the completed state.
    check.AbortCheck();
    check.ResetCheck();
    EXPECT_TRUE(Commands("3 1257").empty());
    EXPECT_EQ(idsCompleted, check.CheckState());
}

} // namespace FilterWheelChecksTests
