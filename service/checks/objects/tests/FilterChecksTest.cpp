// The filter checks against the plate simulator's components with the real instrument status service: the
// motor connection's sweeps by selection, the response time's runs judged against 3.0 s, the filter
// initialisation skipped by the loading states above "failure", the filter exchange's service moves, its filter
// reply and the wheels initialised again on reset; the filter nm values' parameters and windows of both filter
// sets, readings on the windows' limits, a refused reading, the lamp that never becomes stable and the missing
// filters of the older instruments.

#include "service/checks/objects/CheckFilterNmValues.h"
#include "service/checks/objects/CheckFilterWheels.h"

#include "service/checks/core/CheckFiles.h"

#include "CheckObjectTest.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace FilterChecksTests {

using namespace CheckCore;
using namespace CheckObjects;

// Each text marks one step of its check, and the tests tell from the UserInfo shown which
// instruction was reached. 2203 and 2205 share their first text on purpose: both name the
// initialisation that depends on the loading state.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2203"><Instruction id="1" text="Filter wheels initialising."/></Check>
  <Check id="2205"><Instruction id="1" text="Filter wheels initialising."/><Instruction id="2" text="Pick a wheel."/></Check>
  <Check id="2206"><Instruction id="1" text="Service initialising."/><Instruction id="2" text="Pick a filter."/><Instruction id="3" text="Wheels initialising."/></Check>
  <Check id="2202"><Instruction id="1" text="Lamp off."/><Instruction id="2" text="Reading dark."/><Instruction id="3" text="Reading lit."/></Check>
</DiagnosticChecks>)";

// A check over the rig; its notifications as "name=value" and its objects' filter wavelengths, taken on the main
// loop as its form takes them.
class FilterCheck : public CheckTestKit::TCheckObjectTest {
protected:
    // The binding is made once for the fixture, so the object updates of every check made in a
    // test arrive in ObjectUpdate.
    FilterCheck() : TCheckObjectTest(kInstructions) {
        Observer->OnBOObjectUpdate = MediatorKit::TMgmUpdateEvent::Bind<&FilterCheck::ObjectUpdate>(this);
    }
    void TearDown() override { Drop(); }
    // A new check, what an earlier one published gone.
    template <class T>
    T& Make(int number) {
        // Clears the notifications of the previous check, so that waits on CheckDone or
        // EnableStart cannot be met by old entries. The commands sent and WaveLengths are not
        // cleared; tests with several checks count the commands beforehand.
        Drop();
        return TCheckObjectTest::Make<T>(number);
    }
    // Resumed and started as the form's Start does it.
    void Start(TVktCheckBase& check) {
        check.Resume();
        // The answer must not be given before Start is offered. A failure here leaves only this
        // helper, and the calling test goes on to its next line.
        ASSERT_TRUE(Until([&] { return Count("EnableStart=True") > 0; }));
        check.SetLastAction(LBT_START);
    }
    void ObjectUpdate(Rtl::TObject*, Rtl::TObject* bo) {
        // Any other object, or none, makes the cast null and fails the test instead of being read
        // as a table.
        const auto* reply = dynamic_cast<const CommandWorkbench::TTableResp*>(bo);
        ASSERT_NE(nullptr, reply);
        // Adds twelve values per reply, the six excitation filters first and then the six emission
        // filters. The names count from 1 and the wheel positions from 0, so ExFilterWaveLength4
        // ends up at index 3, the filter at position 3.
        for (const char* side : {"Ex", "Em"})
            for (int p = 1; p <= 6; ++p)
                WaveLengths.push_back(reply->Value(std::string(side) + "FilterWaveLength" + std::to_string(p)));
    }
    // Whether a trace entry of the check holds the text.
    bool Traced(const std::string& text) const {
        // Looks for a part of a line at any trace level, in everything traced since the last
        // Facade.Clear. A test that wants to know which step caused an entry has to clear first.
        const std::vector<std::string> lines = Facade.Lines("app|Probe: ");
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Builds the expected wheel commands, excitation position first: {5, 0} becomes "3 1258 5 0".
    static std::vector<std::string> Moves(const std::vector<std::pair<int, int>>& positions) {
        std::vector<std::string> r;
        for (const auto& [ex, em] : positions) r.push_back("3 1258 " + std::to_string(ex) + " " + std::to_string(em));
        return r;
    }

    // Grows with each reply and is not emptied here, so a wait for exactly 12 entries reckons with
    // a single reply.
    std::vector<int> WaveLengths;
};

// ---- the motor connection

TEST_F(FilterCheck, TheMotorConnectionRunsTheChosenWheelUpAndBackAndAnyOtherAnswerHoldsBothAtZero) {
    Connect({"--component", "loading=2"}); // failed
    auto& check = Make<TCheckFilterMotorConnection>(2205);
    Start(check);
    ASSERT_TRUE(Until([&] { return Count("EnableFilterFunction=True") > 0; }));
    ASSERT_TRUE(Selecting(1));
    // The failed loading brings the wheels' initialisation with its instruction first.
    EXPECT_EQ((std::vector<std::string>{"3 1257"}), Commands("3 1257"));
    const std::vector<std::string> users = Published("UserInfo");
    EXPECT_NE(users.end(), std::find(users.begin(), users.end(), "Filter wheels initialising."));
    EXPECT_EQ("Pick a wheel.", users.back());
    // Eleven moves for each answer: up from 0 to 5, then back from 5 to 1. The turning point 5 is
    // sent twice and the way back stops before 0. The third selection sends the same number of
    // moves, with both wheels at 0.
    const std::pair<int, std::vector<std::pair<int, int>>> rows[] = {
        {LBT_SEL_1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {LBT_SEL_2, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}}},
        {LBT_SEL_3, std::vector<std::pair<int, int>>(11, {0, 0})}};
    std::size_t waits = 1;
    for (const auto& [selection, positions] : rows) {
        // The list of commands keeps growing over the rounds; the count taken before the answer
        // separates this round's moves from the earlier ones.
        const std::size_t before = Commands("3 1258").size();
        check.SetLastAction(selection);
        ASSERT_TRUE(Selecting(++waits));
        EXPECT_EQ(Moves(positions), Since(before, "3 1258")) << selection;
    }
    // The sweep gives no result of its own, so after three of them the check is still open for
    // another selection.
    EXPECT_EQ(idsRunning, check.CheckState()); // no verdict
    EXPECT_TRUE(Published("CheckDone").empty());
}

// ---- the response time

TEST(FilterWheelResponseTime, ARunOfExactlyThreeSecondsPassesAndTheTimeIsShownWithOneDecimal) {
    EXPECT_TRUE(TCheckFilterWheelResponseTime::TimeOkay(3.0));
    // The next double above 3.0 already fails, so the comparison is made on the unrounded seconds.
    // The text is rounded to one decimal: 2.96 is shown as 3.0 s.
    EXPECT_FALSE(TCheckFilterWheelResponseTime::TimeOkay(std::nextafter(3.0, 4.0)));
    EXPECT_TRUE(TCheckFilterWheelResponseTime::TimeOkay(0.0));
    const std::pair<double, const char*> rows[] = {{3.0, "3.0 s"}, {2.96, "3.0 s"}, {0.04, "0.0 s"}, {12.26, "12.3 s"}};
    for (const auto& [seconds, text] : rows) EXPECT_EQ(text, TCheckFilterWheelResponseTime::TimeText(seconds)) << seconds;
}

TEST_F(FilterCheck, TheLoadingStatesAboveFailureSkipTheFilterInitialisationAndQuickWheelsPass) {
    Connect();
    // The states on the wire are one above their ordinals: 1 undefined, 2 failure, 3 closed without a plate, ...
    for (int loading = LOUndefined; loading <= LOPressed; ++loading) {
        Say("loading=" + std::to_string(loading + 1));
        // Taken before the check is made, because commands of the earlier loading states stay in
        // the list.
        const std::size_t inits = Commands("3 1257").size(), moves = Commands("3 1258").size();
        auto& check = Make<TCheckFilterWheelResponseTime>(2203);
        Start(check);
        ASSERT_TRUE(Until([&] { return !Published("CheckDone").empty(); })) << loading;
        // Only the two lowest states bring the initialisation. The instruction that announces it
        // must appear just as often as the command is sent.
        const std::size_t initialised = loading == LOUndefined || loading == LOFailure ? 1 : 0;
        EXPECT_EQ(initialised, Commands("3 1257").size() - inits) << loading;
        EXPECT_EQ(initialised, Count("UserInfo=Filter wheels initialising.")) << loading;
        EXPECT_EQ((std::vector<std::string>{"True"}), Published("CheckDone")) << loading;
        // The order of moves is compared for the first state only; the other rounds look at the
        // initialisation and the verdict.
        if (loading == LOUndefined) {
            // Both wheels to 5, then each wheel through its six positions with the other held at 5.
            EXPECT_EQ(Moves({{5, 5}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {5, 0}, {5, 1}, {5, 2}, {5, 3},
                             {5, 4}, {5, 5}}),
                      Since(moves, "3 1258"));
            ASSERT_EQ(1u, Published("OutputValue1").size());
            ASSERT_EQ(1u, Published("OutputValue2").size());
            // Only the unit is fixed, since the measured time differs from run to run.
            EXPECT_EQ(" s", Published("OutputValue1")[0].substr(Published("OutputValue1")[0].size() - 2));
            EXPECT_TRUE(Published("FailedValue1").empty());
        }
    }
}

TEST_F(FilterCheck, ASlowExcitationWheelFailsItsRunAndTheCheckWhileTheEmissionRunPasses) {
    // Six turns of the excitation wheel in its run, each settling 520 ms: 3.12 s and more; a single move stays
    // within the one second a command time-out gives on the check clock.
    Connect({"--component", "filter-ex-settle-ms=520", "--component", "loading=3"});
    auto& check = Make<TCheckFilterWheelResponseTime>(2203);
    Start(check);
    ASSERT_TRUE(Until([&] { return !Published("CheckDone").empty(); }));
    EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone"));
    ASSERT_EQ(1u, Published("FailedValue1").size());
    EXPECT_TRUE(Published("OutputValue1").empty());
    const std::string ex = Published("FailedValue1")[0];
    // stod reads the number and stops at the unit. The bound is 3.1 and not 3.12 because the text
    // has one decimal: 3.12 s is shown as 3.1 s.
    EXPECT_GE(std::stod(ex), 3.1) << ex;
    EXPECT_EQ(1u, Published("OutputValue2").size());
    EXPECT_TRUE(Published("FailedValue2").empty());
}

TEST_F(FilterCheck, RefusedMovesFailTheResponseTimeHoweverQuickAndLeaveTheSweepGoingOn) {
    // Loading 4 skips the initialisation, so the refused moves come from the runs themselves. The
    // software version is the one with which the exchange in the last part offers its selections.
    Connect({"--component", "loading=4", "--rnd", "3 1258 2 0", "--rnd", "3 1274 2 0", "--app-version", "1.5.0.0"});
    auto& timed = Make<TCheckFilterWheelResponseTime>(2203);
    Start(timed);
    ASSERT_TRUE(Until([&] { return !Published("CheckDone").empty(); }));
    EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone"));
    // Refused moves return quickly, so the time alone would pass. Both runs are published as
    // failed, which shows that an error in a run counts as well as its length.
    EXPECT_EQ(1u, Published("FailedValue1").size());
    EXPECT_EQ(1u, Published("FailedValue2").size());
    EXPECT_TRUE(Published("OutputValue1").empty());
    EXPECT_TRUE(Traced("Command failed"));
    auto& sweep = Make<TCheckFilterMotorConnection>(2205);
    Start(sweep);
    ASSERT_TRUE(Selecting(1));
    sweep.SetLastAction(LBT_SEL_1);
    ASSERT_TRUE(Selecting(2)); // every refused move traced, the sweep done
    EXPECT_EQ(idsRunning, sweep.CheckState());
    // A refused service move: traced, and the exchange waits for the next selection.
    auto& exchange = Make<TExchangeFilter>(2206);
    Start(exchange);
    ASSERT_TRUE(Selecting(1));
    // The earlier parts have already traced "Command failed". Without clearing, the expectation
    // below would hold whatever the service move did.
    Facade.Clear();
    exchange.SetLastAction(LBT_SEL_2);
    ASSERT_TRUE(Selecting(2));
    EXPECT_TRUE(Traced("Command failed"));
    // Selection 8 is the emission filter at position 1 and goes out as 3 1275, which is not
    // refused. It shows that the exchange still works after the failed move.
    exchange.SetLastAction(LBT_SEL_8);
    ASSERT_TRUE(Selecting(3));
    EXPECT_EQ((std::vector<std::string>{"3 1275 1"}), Commands("3 1275"));
}

// ---- the filter exchange

TEST_F(FilterCheck, TheExchangeGivesTheFiltersMovesThePickedOneToServiceAndResetInitialisesTheWheels) {
    // The value for position 3 is set by the test, so that 615 as the fourth wavelength proves the
    // assignment of position to entry.
    Connect({"--app-version", "1.5.0.0", "--component", "ex.3=615"});
    auto& check = Make<TExchangeFilter>(2206);
    EXPECT_FALSE(check.ServiceMode());
    Start(check);
    ASSERT_TRUE(Selecting(1));
    EXPECT_TRUE(check.ServiceMode());
    // The mode is first shown as off and turns to on when the service has been initialised.
    EXPECT_EQ((std::vector<std::string>{"False", "True"}), Published("OutputValue1"));
    // The prefix covers 3 1273, 3 1274 and 3 1275, so this also shows that no filter has been
    // moved to service before a selection.
    EXPECT_EQ((std::vector<std::string>{"3 1273"}), Commands("3 127"));
    // The filter reply reached the observers: entry i of each list is the filter at position i.
    ASSERT_TRUE(Until([&] { return WaveLengths.size() == 12; }));
    EXPECT_EQ((std::vector<int>{450, 490, 530, 615, 610, 650, 500, 540, 580, 620, 660, 700}), WaveLengths);
    EXPECT_EQ("Pick a filter.", Published("UserInfo").back());
    // Selections 1 to 6 are the excitation filters and 7 to 12 the emission filters. The position
    // is the selection minus 1 or minus 7: 6 gives "3 1274 5", 7 gives "3 1275 0" and 10 gives "3
    // 1275 3". The first and last of both groups are covered.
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
    // The service moves alone do not bring the wheels back; their initialisation is left to the
    // closing.
    EXPECT_TRUE(Commands("3 1257").empty());
    // Closing: instruction 3, the mode shown off and the wheels initialised again.
    check.AbortCheck();
    check.ResetCheck();
    EXPECT_EQ((std::vector<std::string>{"3 1257"}), Commands("3 1257"));
    // The notification is taken on the main loop and needs a wait, unlike the command above, which
    // has been sent by the time ResetCheck returns.
    ASSERT_TRUE(Until([&] { return Published("OutputValue1").size() == 3; }));
    EXPECT_EQ("False", Published("OutputValue1").back());
    EXPECT_EQ("Wheels initialising.", Published("UserInfo").back());
    EXPECT_EQ(idsCompleted, check.CheckState());
}

TEST_F(FilterCheck, AnOlderInstrumentSoftwareInitialisesTheServiceOnlyShowsTheMessageAndResetStillInitialises) {
    Connect({"--app-version", "1.4.9"});
    auto& check = Make<TExchangeFilter>(2206);
    Start(check);
    ASSERT_TRUE(Until([&] { return Count(std::string("UserInfo=") + TExchangeFilter::kVersionTooOld) > 0; }));
    // The service has been initialised before the version stops the exchange. That is why the mode
    // is shown as on here too, and why closing has to initialise the wheels.
    EXPECT_EQ((std::vector<std::string>{"3 1273"}), Commands("3 127"));
    EXPECT_TRUE(Commands("202 70").empty());
    EXPECT_EQ((std::vector<std::string>{"False", "True"}), Published("OutputValue1"));
    // No selection is offered, so no filter can be moved to service with this version.
    EXPECT_EQ(0u, Count("EnableSelection=True"));
    EXPECT_EQ(idsRunning, check.CheckState()); // waits for Cancel
    check.AbortCheck();
    check.ResetCheck();
    EXPECT_EQ((std::vector<std::string>{"3 1257"}), Commands("3 1257"));
}

TEST_F(FilterCheck, AnExchangeNeverStartedLeavesTheWheelsAloneOnReset) {
    Connect();
    auto& check = Make<TExchangeFilter>(2206);
    // Without a Start the service was not initialised, so there is nothing to undo. Aborting and
    // resetting still bring the check to completed.
    check.AbortCheck();
    check.ResetCheck();
    EXPECT_TRUE(Commands("3 1257").empty());
    EXPECT_EQ(idsCompleted, check.CheckState());
}

// ---- the filter nm values

TEST(FilterNmParameters, TheParametersInListOrderWithTheWindowsOfTheirFilterSet) {
    ServiceTestKit::TFacadeScope facade;
    // The name must match exactly: "tn7 ii" gets the same windows as an empty name, not those of
    // "TN7 II". Each pair is the lower and upper limit for the positions 0 to 5.
    const std::pair<const char*, std::array<std::pair<int, int>, 6>> sets[] = {
        {"TN7 II", {{{0, 5}, {3000, 35000}, {4000, 40000}, {10000, 50000}, {6000, 45000}, {11000, 60000}}}},
        {"", {{{0, 5}, {2500, 15000}, {9000, 40000}, {4000, 25000}, {10000, 45000}, {12000, 50000}}}},
        {"tn7 ii", {{{0, 5}, {2500, 15000}, {9000, 40000}, {4000, 25000}, {10000, 45000}, {12000, 50000}}}}};
    for (const auto& [set, windows] : sets) {
        TCheckFilterNmParameters parameters(2202, set);
        ASSERT_EQ(20, parameters.NumberOfEntries());
        // Slots count from 1. All twenty exist before the reading, but none has a value until
        // ReadFromDB has run.
        for (int slot = 1; slot <= 20; ++slot) EXPECT_EQ(tpsNotAssigned, parameters.Parameter(slot)->State()) << slot;
        EXPECT_TRUE(parameters.ReadFromDB());
        // name, min, max, unit, value
        std::vector<std::tuple<std::string, int, int, std::string, int>> rows{
            {"Integrationtime 1", 1, 1000, "ms", 100}, {"Number of measurements", 1, 100, "", 21}};
        // Twenty slots in all: two general ones, then the six times together, then lower and upper
        // limit in pairs. The limits of position p are therefore in slots 9 + 2p and 10 + 2p, for
        // example 13 and 14 for position 2.
        for (int p = 0; p < 6; ++p) rows.emplace_back("Min Integrationtime Pos." + std::to_string(p), 1, 10000, "ms", 100);
        for (int p = 0; p < 6; ++p) {
            rows.emplace_back("Min Value Pos " + std::to_string(p), 0, 65535, "", windows[std::size_t(p)].first);
            rows.emplace_back("Max Value Pos " + std::to_string(p), 0, 65535, "", windows[std::size_t(p)].second);
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TParameter& p = *parameters.Parameter(int(i) + 1);
            const auto& [name, low, high, unit, value] = rows[i];
            EXPECT_EQ(name, p.Name()) << set;
            EXPECT_EQ(low, p.MinValue()) << name;
            EXPECT_EQ(high, p.MaxValue()) << name;
            EXPECT_EQ(unit, p.ParameterUnit()) << name;
            EXPECT_EQ(value, p.Value()) << set << " " << name;
            EXPECT_EQ(tpsAssigned, p.State()) << name;
        }
    }
    // An alarm here would mean that one of the built-in values was not accepted by its parameter.
    EXPECT_TRUE(facade.Lines("alarm|").empty());
}

TEST(FilterNmResults, TheResultsInOrderAndAPositionJudgedInclusiveOfItsWindowsLimits) {
    ServiceTestKit::TFacadeScope facade;
    TCheckFilterNmResults results;
    EXPECT_EQ("CheckFilterNmValues", results.TestName());
    // One verdict, two dark values, a series of 100 and six positions. Reading n of the series is
    // in slot 3 + n and position p in slot 104 + p.
    ASSERT_EQ(109, results.NumberOfEntries());
    EXPECT_EQ("Filter Values ok", results.Parameter(1)->Name());
    EXPECT_EQ(tptBoolean, results.Parameter(1)->ParameterType());
    EXPECT_EQ("Yes", results.Parameter(1)->TrueText());
    EXPECT_EQ("No", results.Parameter(1)->FalseText());
    EXPECT_EQ("Reference Channel dark", results.Parameter(2)->Name());
    EXPECT_EQ("Reference Channel dark with lamp", results.Parameter(3)->Name());
    EXPECT_EQ("Reference Channel ExFilter2 #1", results.Parameter(4)->Name());
    EXPECT_EQ("Reference Channel ExFilter2 #100", results.Parameter(103)->Name());
    EXPECT_EQ("Reference Channel Filter Pos 0", results.Parameter(104)->Name());
    EXPECT_EQ("Reference Channel Filter Pos 5", results.Parameter(109)->Name());
    // Starts at 2 because slot 1 is the boolean verdict, which has no number range.
    for (int slot = 2; slot <= 109; ++slot) {
        const TParameter& r = *results.Parameter(slot);
        EXPECT_EQ(tpkResult, r.Kind()) << slot;
        EXPECT_EQ(0, r.MinValue()) << slot;
        EXPECT_EQ(65535, r.MaxValue()) << slot;
        EXPECT_EQ("", r.ParameterUnit()) << slot;
    }
    for (int p = 0; p < 6; ++p) {
        const auto [low, high] = TCheckFilterNmParameters::Window("", p);
        TParameter& r = results.Position(p);
        // The results start with the full range 0 to 65535. A position can judge its reading only
        // after its window has been set; SetValue then returns whether the value lies inside.
        r.SetRange(low, high);
        EXPECT_TRUE(r.SetValue(std::int32_t(low))) << p;
        EXPECT_TRUE(r.SetValue(std::int32_t(high))) << p;
        EXPECT_FALSE(r.SetValue(std::int32_t(low - 1))) << p;
        EXPECT_FALSE(r.SetValue(std::int32_t(high + 1))) << p;
        // The highest upper limit in this set is 50000, so the value that stands for a refused
        // reading fails at every position.
        EXPECT_FALSE(r.SetValue(std::int32_t(65535))) << p; // the bad reading
    }
    EXPECT_TRUE(facade.Lines("alarm|").empty()); // results report nothing
}

TEST_F(FilterCheck, FilterNmValuesOnTheWindowsLimitsPassWithTheOlderInstrumentsFiltersAndTwentyOneReadings) {
    // The lit readings sit on limits of the second windows: 5, 40000 and 45000 on the upper ones
    // of positions 0, 2 and 4; 2500, 4000 and 12000 on the lower ones of positions 1, 3 and 5. The
    // filters 483 and 533 are both put at position 1, where the check has to find them by
    // wavelength.
    Connect({"--component", "ex.1=483", "--component", "em.1=533", "--component", "structure=0",
             "--component", "lamp-flags=4", "--component", "refch-dark=40", "--component", "refch-lit.0=5",
             "--component", "refch-lit.1=2500", "--component", "refch-lit.2=40000", "--component", "refch-lit.3=4000",
             "--component", "refch-lit.4=45000", "--component", "refch-lit.5=12000"});
    auto& check = Make<TCheckFilterNmValues>(2202);
    EXPECT_EQ("", check.Parameters().FilterSet()); // no filter types file: the second windows
    // The windows are already set on the results when the check has been made, before it is
    // started.
    EXPECT_EQ(15000, check.Results().Position(1).MaxValue());
    EXPECT_EQ(9000, check.Results().Position(2).MinValue());
    const auto started = std::chrono::steady_clock::now();
    Start(check);
    ASSERT_TRUE(Until([&] { return !Published("CheckDone").empty(); }));
    // The two waits of 120 s on the check clock at least.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2400));
    EXPECT_EQ((std::vector<std::string>{"True"}), Published("CheckDone"));
    EXPECT_EQ((std::vector<std::string>{"Type 0 (TN7)"}), Published("OutputValue1"));
    EXPECT_EQ((std::vector<std::string>{"[0] 5", "[1] 2500", "[2] 40000", "[3] 4000", "[4] 45000", "[5] 12000"}),
              Published("OutputValue2"));
    EXPECT_TRUE(Published("FailedValue2").empty());
    // The lamp stable at the first query: no polling steps, only those of the positions.
    EXPECT_EQ((std::vector<std::string>{"16", "33", "50", "66", "83", "100"}), Published("ProgressStep"));
    EXPECT_EQ("False", Published("EnableProgress").back());
    // Both wheels at 0 for the dark readings, then the two lamp-intensity filters for the series,
    // then the excitation positions with emission at 0.
    EXPECT_EQ(Moves({{0, 0}, {1, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}), Commands("3 1258"));
    EXPECT_EQ((std::vector<std::string>(8, "3 1769 10")), Commands("3 1769"));
    const std::vector<std::string> sent = Facade.Lines("instr|ExeCmd -> , MsgNr: 1000");
    EXPECT_EQ(8, std::count_if(sent.begin(), sent.end(), [](const std::string& l) {
                  return l.find("CompId: 4, CmdNr: 0x07E9 (2025), Arguments: 10\n|") != std::string::npos;
              }));
    EXPECT_EQ((std::vector<std::string>{"104 2"}), Commands("104 2"));
    EXPECT_EQ((std::vector<std::string>{"104 3"}), Commands("104 3"));
    // The lamp's state is asked once, because the first answer already says stable.
    EXPECT_EQ(1u, Commands("3 1640").size());
    const TCheckFilterNmResults& results = check.Results();
    EXPECT_EQ(40, results.Dark().Value());
    EXPECT_EQ(5, results.DarkWithLamp().Value()); // lit through position 0
    for (int n = 1; n <= 100; ++n) {
        // The number of readings is the parameter's built-in 21. The remaining 79 entries must
        // stay unassigned and not be filled with 0, which would be a possible reading.
        EXPECT_EQ(n <= 21 ? tpsAssigned : tpsNotAssigned, results.Series(n).State()) << n;
        if (n <= 21) {
            EXPECT_EQ(2500, results.Series(n).Value()) << n;
        }
    }
    // The verdict goes out through CheckDone; this entry is left unassigned even when the check
    // passes.
    EXPECT_EQ(tpsNotAssigned, results.FilterValuesOk().State());
    EXPECT_EQ(12000, results.Position(5).Value());
    EXPECT_TRUE(Traced("EX-Filter / EM-Filter 483 / 533"));
    EXPECT_TRUE(Traced("Value of Reference Channel: 2500"));
    EXPECT_FALSE(Traced("Test aborted"));
}

TEST_F(FilterCheck, FilterNmValuesOfTheTN7IISetReportEveryPositionOutsideItsWindowAndARefusedReadingAs65535) {
    std::string set = "<FilterTypes><Set name=\"TN7 II\">";
    // Gives 450 to 650 for excitation and 500 to 700 for emission, in steps of 40.
    for (int p = 0; p < 6; ++p) set += "<ExFilter pos=\"" + std::to_string(p) + "\" value=\"" + std::to_string(450 + 40 * p) + "\"/>";
    for (int p = 0; p < 6; ++p) set += "<EmFilter pos=\"" + std::to_string(p) + "\" value=\"" + std::to_string(500 + 40 * p) + "\"/>";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the check is made. The check takes its filter set, and with it the windows, from this
    // file.
    std::ofstream(CheckFilePath("VKTFilterTypes.xml")) << set << "</Set></FilterTypes>";
    // Readings: dark, lit, 21 of the series, positions 0 to 2; then every reading is refused.
    Connect({"--app-version", "1.5.0.0", "--component", "lamp-filter=2", "--component", "em-marker=1",
             "--component", "lamp-flags=6", "--component", "refch-lit.0=6", "--component", "refch-lit.1=35000",
             "--component", "refch-lit.2=4000", "--component", "refch-fail-after=26"});
    auto& check = Make<TCheckFilterNmValues>(2202);
    EXPECT_EQ("TN7 II", check.Parameters().FilterSet());
    Start(check);
    ASSERT_TRUE(Until([&] { return !Published("CheckDone").empty(); }));
    EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone"));
    EXPECT_EQ((std::vector<std::string>{"Type 1 (TN7 II)"}), Published("OutputValue1"));
    // 35000 and 4000 pass only in the first table's windows.
    EXPECT_EQ((std::vector<std::string>{"[1] 35000", "[2] 4000"}), Published("OutputValue2"));
    // Position 0 fails first and the others are still measured: a position out of its window does
    // not end the run, and each one is reported either here or among the passed ones.
    EXPECT_EQ((std::vector<std::string>{"[0] 6", "[3] 65535", "[4] 65535", "[5] 65535"}), Published("FailedValue2"));
    // The marker's emission filter with the lamp-intensity filter, then each position with emission 0.
    EXPECT_EQ(Moves({{0, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}), Commands("3 1258"));
    // The series is read with excitation position 2, so it holds the reading set for that
    // position.
    EXPECT_EQ(4000, check.Results().Series(21).Value());
    EXPECT_EQ(65535, check.Results().Position(4).Value());
    EXPECT_TRUE(Traced("EX-Filter Pos / EM-Filter Pos2 / 1"));
    EXPECT_TRUE(Traced("Reference channel with filter on position 0 is not in range.\r\nReference Channel Filter Pos 0:\t6"));
    EXPECT_TRUE(Traced("Reference channel with filter on position 5 is not in range."));
    EXPECT_TRUE(Traced("Test aborted"));
    // The 65535 is kept as the position's result but is not traced as a measured value.
    EXPECT_FALSE(Traced("Value of Reference Channel: 65535"));
}

TEST_F(FilterCheck, FilterNmValuesFailWhenTheLampNeverBecomesStable) {
    Connect({"--component", "lamp-flags=2"});
    auto& check = Make<TCheckFilterNmValues>(2202);
    Start(check);
    ASSERT_TRUE(Until([&] { return !Published("CheckDone").empty(); }));
    EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone"));
    // The lamp's failure is told by its own trace; the verdict alone would look the same as a
    // position out of its window.
    EXPECT_TRUE(Traced("After 3 minutes the lamp is still not stable."));
    const std::vector<std::string> steps = Published("ProgressStep");
    // The progress runs from 0 to 99 while the lamp is polled. With the query made before the
    // first step that gives 101 queries for 100 steps.
    ASSERT_EQ(100u, steps.size());
    EXPECT_EQ("0", steps.front());
    EXPECT_EQ("99", steps.back());
    EXPECT_EQ(101u, Commands("3 1640").size());
    EXPECT_EQ(Moves({{0, 0}}), Commands("3 1258")); // no position measured
    // The dark value is taken before the lamp is waited for and so is present; the reading with
    // the lamp comes after the wait and is missing.
    EXPECT_EQ(tpsNotAssigned, check.Results().DarkWithLamp().State());
    EXPECT_EQ(tpsAssigned, check.Results().Dark().State());
}

TEST_F(FilterCheck, FilterNmValuesFailWithoutMovingWhenALampIntensityFilterIsMissing) {
    Connect({"--component", "lamp-flags=4"});
    // The first row lacks both filters and expects both messages, so the search goes on after the
    // first miss. In the second row the excitation filter is present and only the emission filter
    // is reported.
    const std::pair<const char*, std::vector<const char*>> rows[] = {
        {"ex.1=470", {"EX-Filter with wavelength 483 not found.", "EM-Filter with wavelength 533 not found."}},
        {"ex.1=483", {"EM-Filter with wavelength 533 not found."}}};
    for (const auto& [setting, traced] : rows) {
        Say(setting);
        // The first round's message about the excitation filter would otherwise still be found in
        // the second, where it must be absent.
        Facade.Clear();
        const std::size_t moves = Commands("3 1258").size();
        auto& check = Make<TCheckFilterNmValues>(2202);
        Start(check);
        ASSERT_TRUE(Until([&] { return !Published("CheckDone").empty(); })) << setting;
        EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone")) << setting;
        for (const char* text : traced) EXPECT_TRUE(Traced(text)) << text;
        // Two expected messages mean that the excitation filter is among the missing ones; with
        // one it must not be mentioned.
        EXPECT_EQ(traced.size() == 2, Traced("EX-Filter with wavelength")) << setting;
        EXPECT_EQ(Moves({{0, 0}}), Since(moves, "3 1258")) << setting; // the lamp-intensity move is not sent
        // The series needs the lamp-intensity filters, so not even its first reading is taken.
        EXPECT_EQ(tpsNotAssigned, check.Results().Series(1).State());
    }
}

} // namespace FilterChecksTests
