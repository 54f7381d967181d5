// The block thermo-cycler and cover heater checks against the plate simulator's temperatures: the block's
// built-in parameters, its plausibility test failing on one sensor (not the cover) with its traces, the ramps
// chosen by the block-type counter, cooling first above 42 °C, the five measuring windows and a failing ramp
// command; the cover's whole degrees, its target by cover type, its switching states, the heater left on when
// the check closes and the state alarm after a failed temperature query.

#include "service/checks/objects/CheckBlockThermoCycler.h"
#include "service/checks/objects/CheckCoverHeater.h"

#include "CheckObjectTest.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CheckTemperaturesTests {

using namespace CheckCore;
using namespace CheckObjects;

// Check 4002 has no instruction while 4001 has one, whose text the cover test expects exactly once
// as UserInfo. A change of that text has to be made in both places.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="4001"><Instruction id="1" text="Switch the cover heater."/></Check>
  <Check id="4002"/>
</DiagnosticChecks>)";

class TemperatureCheck : public CheckTestKit::TCheckObjectTest {
protected:
    TemperatureCheck() : TCheckObjectTest(kInstructions, 30000) {}
    // Runs before the fixture's members are destroyed, so Drop still finds the facade and the rig
    // in place.
    void TearDown() override { Drop(); }
    // A new check, what an earlier one published gone.
    template <class T>
    T& Make(int number) {
        // Published values have to be gone before the next check starts. In the tests that loop, a
        // left-over EnableStart=True would satisfy the wait in RunBlock at once, and the answer
        // would come before the new check asked for it. The commands sent so far survive a Drop,
        // which is why those tests remember a mark and compare only what follows it.
        Drop();
        // The qualified name is needed: this template hides the one of the base class, and an
        // unqualified call would recurse.
        return TCheckObjectTest::Make<T>(number);
    }
    // The cover heater switched on (101 8) and off (101 7).
    std::vector<std::string> Switches() const {
        // Commands selects by prefix, so "101 " also brings the initialisation "101 1". Only the
        // two switching commands are kept, in the order they were sent.
        std::vector<std::string> r;
        for (const std::string& c : Commands("101 "))
            if (c == "101 7" || c == "101 8") r.push_back(c);
        return r;
    }
    // The trace entries at the error level.
    std::vector<std::string> Errors() const {
        // A line counts as an error when its last field is 100, so "...|CheckInfo|50" is left out.
        // The length is tested first because size() is unsigned: with a shorter line, size() - 4
        // would wrap round and compare would throw.
        std::vector<std::string> r;
        for (const std::string& l : Facade.Lines("app|Probe: "))
            if (l.size() > 4 && l.compare(l.size() - 4, 4, "|100") == 0) r.push_back(l);
        return r;
    }
    // The block check started and run to its end.
    TCheckBlockThermoCycler& RunBlock() {
        // Start may be answered only once the check has offered it, hence the wait between Resume
        // and SetLastAction. The expectations are EXPECT and not ASSERT because a fatal assertion
        // cannot be used in a function that returns a value. The reference holds until the next
        // Make or Drop.
        TCheckBlockThermoCycler& check = Make<TCheckBlockThermoCycler>(4002);
        check.Resume();
        EXPECT_TRUE(Until([&] { return Count("EnableStart=True") > 0; }));
        EXPECT_FALSE(check.TemperatureTimer().Enabled());
        check.SetLastAction(LBT_START);
        EXPECT_TRUE(Settled(check));
        return check;
    }
};

// ---- the block thermo-cycler

TEST(BlockCyclerParameters, TheBuiltInProfileAndLimitsAndTheirDump) {
    // A fresh object has no limits yet and its dump says so; Init has to come before any of the
    // values is read.
    TCyclerCoverTTParameters p;
    EXPECT_EQ("Parameters not loaded", p.Dump());
    ASSERT_TRUE(p.Init());
    // Temperatures are in hundredths of a degree, so 4200 is 42 °C and 9500 is 95 °C.
    EXPECT_EQ(4200, p.FLowBlockTemp);
    EXPECT_EQ(9500, p.FHighBlockTemp);
    EXPECT_EQ(10, p.FBlockTime);
    EXPECT_EQ(11000, p.FMaxTemperatures->FCoverTemp);
    EXPECT_EQ(10000, p.FMaxTemperatures->FHeatsinkTempFet);
    EXPECT_EQ(1000, p.FMinTemperatures->FCoverTemp);
    const std::string dump = p.Dump();
    // Position 0 pins the start of the dump, including its leading line break, and the limits in
    // it are the raw hundredths.
    EXPECT_EQ(0u, dump.find("\r\n Blocktemp:Min=1000,Max=10000\r\n Überwachungstemp1:Min=1000,Max=10000\r\n"));
    EXPECT_NE(std::string::npos, dump.find("\r\n Deckeltemp:Min=1000,Max=11000\r\n"));
    EXPECT_NE(std::string::npos, dump.find("\r\n Block Rampe 384: 4800\r\n Block Rampe 96: 4400\r\n"));
    // The tolerance must be the very end of the dump: the last place where it is found equals the
    // dump's length minus its own, so not even a line break may follow.
    EXPECT_EQ(dump.size() - std::string(" Block TempTol.:  300").size(), dump.rfind(" Block TempTol.:  300"));
    EXPECT_EQ("CouldConnect=0", TCyclerCoverTTResults().Dump());
}

TEST(BlockCyclerTexts, TemperaturesWithOneDecimalRoundedHalfAwayFromZero) {
    // The hundredths are rounded to tenths: 4205 gives 42.1 and 4204 gives 42.0. Below zero, -5
    // goes away from zero to -0.1, while -4 becomes 0.0 without a minus sign. 999 shows as 10.0,
    // so the text alone cannot tell a value just below the limit of 1000 from one on it.
    const std::pair<int, const char*> rows[] = {{4200, "42.0"}, {4205, "42.1"}, {4204, "42.0"}, {10550, "105.5"},
                                                {999, "10.0"},  {0, "0.0"},     {-4, "0.0"},    {-5, "-0.1"},
                                                {-1250, "-12.5"}};
    for (const auto& [hundredths, text] : rows) EXPECT_EQ(text, TCheckBlockThermoCycler::TemperatureText(hundredths)) << hundredths;
}

TEST_F(TemperatureCheck, OneMonitorOutOfRangeFailsThePlausibilityWithItsTraceAndNoProfileRuns) {
    // One hundredth below the lower limit of 1000; the other six temperatures keep the simulator's
    // own values.
    Connect({"--component", "temp.monitor2=999"});
    TCheckBlockThermoCycler& check = RunBlock();
    EXPECT_FALSE(check.CheckPassed());
    // A single temperature query and nothing after it: the failed test ends the check before the
    // block-type counter is asked or a ramp is sent.
    EXPECT_EQ((std::vector<std::string>{"1 1292"}), Commands("1 "));
    // The second monitor is published in raw hundredths, unlike the control temperature, which
    // goes out as degrees with one decimal.
    EXPECT_EQ((std::vector<std::string>{"999"}), Published("FailedValue3"));
    for (int n : {1, 2, 5, 6, 7}) EXPECT_TRUE(Published(FailedValueName(n)).empty()) << n;
    // The control temperature is in range: published by the reading and again by the test.
    EXPECT_EQ((std::vector<std::string>{"25.0", "25.0"}), Published("OutputValue1"));
    EXPECT_EQ((std::vector<std::string>{
                  "app|Probe: Control temperature 2 not in range. Measured:999, Range from:1000 to 10000. (in 1/100 °C)|CheckInfo|100",
                  "app|Probe: Check aborted, not all temperatures are in range.|CheckInfo|100"}),
              Errors());
    EXPECT_EQ((std::vector<std::string>{"app|Probe: Current Temperatures:\r\n BlockTemp=2500\r\n MonitorTemp1=2510\r\n "
                                        "MonitorTemp2=999\r\n CoverTemp=2500\r\n HeatsinkTemp1=2800\r\n "
                                        "HeatsinkTemp2=2810\r\n HeatsinkPCBTemp=2900|CheckInfo|50"}),
              Facade.Lines("app|Probe: Current"));
}

TEST_F(TemperatureCheck, AControlTemperatureBelowItsLimitIsPublishedAsFailed) {
    Connect({"--component", "temp.block=999"});
    TCheckBlockThermoCycler& check = RunBlock();
    EXPECT_FALSE(check.CheckPassed());
    // 999 is rounded to 10.0 for display, which looks like a value on the limit. The test judges
    // the unrounded number, and the trace checked below shows it.
    EXPECT_EQ((std::vector<std::string>{"10.0"}), Published("FailedValue1"));
    EXPECT_EQ((std::vector<std::string>{"10.0"}), Published("OutputValue1")); // the reading only
    EXPECT_EQ(1u, Facade.Lines("app|Probe: Blocktemperatur not in range. Measured:999, Range from:1000 to 10000.").size());
}

TEST_F(TemperatureCheck, TemperaturesOnTheLimitsPassAndTheCoverIsNotTested) {
    // The limits belong to the range: 10000 is the heatsink's maximum and 1000 the minimum of the
    // other two. The cover's 12000 lies above its own maximum of 11000 and would fail the check if
    // it were tested.
    Connect({"--component", "temp.cover=12000", "--component", "temp.heatsink1=10000", "--component", "temp.rack=1000",
             "--component", "temp.monitor1=1000"});
    TCheckBlockThermoCycler& check = RunBlock();
    EXPECT_TRUE(check.CheckPassed());
    const std::vector<std::string> sent = Commands("1 ");
    // Fatal on purpose, since the next lines take the first five entries and index the sixth.
    ASSERT_LE(6u, sent.size());
    // Five readings in a row, then the block-type counter (CNCurrentBTC on the wire: 255).
    EXPECT_EQ((std::vector<std::string>(5, "1 1292")), std::vector<std::string>(sent.begin(), sent.begin() + 5));
    EXPECT_EQ("1 1291 255", sent[5]);
    EXPECT_TRUE(Facade.Lines("app|Probe: Check aborted").empty());
    // The cover is left out of the judgement only; its reading is still kept with the others.
    EXPECT_EQ(12000, check.CurrentTemperatures().FCoverTemp);
}

TEST_F(TemperatureCheck, TheBlockTypeCounterChoosesTheRampsAndOnlyCodesOneToFiveAreSent) {
    Connect();
    // Code, heating and cooling ramp, block type sent.
    const struct {
        // Codes 1, 2 and 4 take the ramps 4800 and 2000, the others 4400 and 1500. A code outside
        // 1 to 5 also runs the full profile, but the type in its commands is 0.
        int Code, Heat, Cool, Type;
    } rows[] = {{1, 4800, 2000, 1}, {2, 4800, 2000, 2}, {3, 4400, 1500, 3}, {4, 4800, 2000, 4},
                {5, 4400, 1500, 5}, {0, 4400, 1500, 0}, {6, 4400, 1500, 0}, {255, 4400, 1500, 0}};
    for (const auto& row : rows) {
        Say("btc=" + std::to_string(row.Code));
        // The previous round's profile has moved the block's temperature. Back at 25 °C the first
        // ramp is a heating one; above 42 °C it would be a cooling one and the expected list would
        // not fit.
        Say("temp.block=2500");
        const std::size_t mark = Commands("1 125").size();
        TCheckBlockThermoCycler& check = RunBlock();
        EXPECT_TRUE(check.CheckPassed()) << row.Code;
        EXPECT_EQ(row.Type, check.BlockType());
        const std::string type = " 10 " + std::to_string(row.Type) + " 0";
        // Heat to 42 °C, heat to 95 °C, cool to 42 °C, switch off. For code 3 the first command is
        // "1 1259 4400 4200 10 3 0" and the third "1 1259 1500 4200 10 3 0".
        EXPECT_EQ((std::vector<std::string>{"1 1259 " + std::to_string(row.Heat) + " 4200" + type,
                                            "1 1259 " + std::to_string(row.Heat) + " 9500" + type,
                                            "1 1259 " + std::to_string(row.Cool) + " 4200" + type, "1 1257"}),
                  Since(mark, "1 125"))
            << row.Code;
        // Closing switches the block off once more.
        check.ResetCheck();
        EXPECT_EQ("1 1257", Commands("1 125").back());
        EXPECT_EQ(idsCompleted, check.CheckState());
    }
}

TEST_F(TemperatureCheck, ABlockAbove42DegreesCoolsFirstAndAtExactly42ItHeats) {
    Connect({"--component", "btc=3"});
    const struct {
        int Block;
        const char* First;
        const char* Shown;
    } rows[] = {{4201, "1 1259 1500 4200 10 3 0", "UserInfo=Cooling down to 42°C..."},
                {4200, "1 1259 4400 4200 10 3 0", "UserInfo=Heating up to initial 42°C ..."},
                {9000, "1 1259 1500 4200 10 3 0", "UserInfo=Cooling down to 42°C..."}};
    for (const auto& row : rows) {
        Say("temp.block=" + std::to_string(row.Block));
        const std::size_t mark = Commands("1 1259").size();
        RunBlock();
        // Without a new ramp command, front() below would be called on an empty list.
        ASSERT_LT(mark, Commands("1 1259").size());
        EXPECT_EQ(row.First, Since(mark, "1 1259").front()) << row.Block;
        // The opening "Cooling down to 42°C..." has no blank before the dots, the later cooling
        // step has one. That blank keeps the two counts apart when the block cools twice.
        EXPECT_EQ(1u, Count(row.Shown)) << row.Block;
        EXPECT_EQ(1u, Count("UserInfo=Heating up to 95°C ..."));
        EXPECT_EQ(1u, Count("UserInfo=Cooling down to 42°C ..."));
        EXPECT_EQ(1u, Count("UserInfo=Block switched off..."));
    }
}

TEST_F(TemperatureCheck, FiveMeasuringWindowsSampleAtMostFortyReadingsNumberedFromZero) {
    Connect({"--component", "temp-rate=100"});
    TCheckBlockThermoCycler& check = RunBlock();
    EXPECT_TRUE(check.CheckPassed());
    EXPECT_EQ(2100, check.TemperatureTimer().Interval());
    EXPECT_FALSE(check.TemperatureTimer().Enabled());
    EXPECT_EQ(5u, Count("UserInfo=Measuring..."));
    const std::vector<std::string> samples = Published("OutputValue4");
    ASSERT_FALSE(samples.empty());
    EXPECT_GE(40u, samples.size());
    // The numbers run on through all five windows and do not start again at 0 with each one.
    for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(std::to_string(i), samples[i]);
    // Every timer reading published its temperatures before its number; the worker's seven readings come beside.
    EXPECT_EQ(samples.size() + 6, Published("OutputValue2").size());
    EXPECT_EQ(samples.size() + 6, Published("OutputValue7").size());
    // The profile went through 95 °C and back.
    const std::vector<std::string> control = Published("OutputValue1");
    // 60 °C is well above the 42 °C steps, so such a reading must come from the 95 °C part. 95
    // itself is not demanded because the readings are samples and may miss the peak.
    EXPECT_TRUE(std::any_of(control.begin(), control.end(), [](const std::string& t) { return std::stod(t) > 60.0; }));
    // No reading after the last window.
    const std::size_t shown = Values.size();
    // The condition is never true, so the loop runs for its whole time and a reading still on its
    // way would be delivered and counted.
    Core::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(shown, Values.size());
}

TEST_F(TemperatureCheck, AFailingRampCommandShowsItsErrorIsTracedAndTheProfileGoesOn) {
    Connect();
    Rig.Sim().Say("RND 1 1259 3 0");
    // The simulator must have taken the setting before the check starts, or the first ramp could
    // still be accepted and only two errors would appear.
    ASSERT_TRUE(Rig.Sim().WaitFor("RND 1 1259"));
    TCheckBlockThermoCycler& check = RunBlock();
    EXPECT_TRUE(check.CheckPassed());
    const std::vector<std::string> errors = Published("ShowErrorDialog");
    // One error for each of the three ramps: a refusal neither ends the profile nor changes the
    // verdict, and "started" and "finished" are traced around it as usual.
    ASSERT_EQ(3u, errors.size());
    for (const std::string& e : errors) EXPECT_EQ(0u, e.find(std::string(TCheckBlockThermoCycler::kRampFailed) + "Command failed:\n")) << e;
    EXPECT_EQ(3u, Facade.Lines("app|Probe: Error while performing block heating|CheckInfo|100").size());
    EXPECT_EQ(3u, Facade.Lines("app|Probe: Rampe of block started.|CheckInfo|50").size());
    EXPECT_EQ(3u, Facade.Lines("app|Probe: Rampe of block finished.|CheckInfo|50").size());
    // The refused ramps do not appear among the commands, which leaves only the switching off.
    EXPECT_EQ((std::vector<std::string>{"1 1257"}), Commands("1 125"));
}

// ---- the cover heater

TEST_F(TemperatureCheck, TheCoverShowsWholeDegreesUnknownThenOnAndEverySelectionSwitches) {
    // Both values tell cutting from rounding: 10550 and 10599 must each show as 105, where
    // rounding would give 106.
    Connect({"--component", "temp.cover=10550", "--component", "sysdata.5=10599", "--component", "block=1"});
    TCheckCoverHeater& check = Make<TCheckCoverHeater>(4001);
    EXPECT_FALSE(check.CoverTempTimer().Enabled());
    EXPECT_EQ(1000, check.CoverTempTimer().Interval());
    check.Resume();
    ASSERT_TRUE(Until([&] { return Count("EnableSelection=True") >= 1; }));
    EXPECT_TRUE(check.CoverTempTimer().Enabled());
    EXPECT_EQ(idsRunning, check.CheckState()); // started without Start
    EXPECT_EQ((std::vector<std::string>{"101 1"}), Commands("101 1")); // the undefined block initialised
    EXPECT_EQ((std::vector<std::string>{"Unknown", "On"}), Published("OutputValue3"));
    EXPECT_EQ((std::vector<std::string>{"105"}), Published("OutputValue2"));
    // The temperature comes with the timer's poll, which may be later than the first offer of a
    // selection, so it gets its own wait.
    ASSERT_TRUE(Until([&] { return !Published("OutputValue1").empty(); }));
    EXPECT_EQ("105", Published("OutputValue1").front());
    EXPECT_EQ(1u, Count("UserInfo=Switch the cover heater."));
    // The heater is switched without waiting for the reply: the command reaches the instrument on its own time.
    ASSERT_TRUE(Until([&] { return !Switches().empty(); }));
    EXPECT_EQ((std::vector<std::string>{"101 8"}), Switches());
    const struct {
        int Answer;
        const char* Sent;
        const char* Shown;
    } rows[] = {{LBT_SEL_1, "101 8", "On"}, {LBT_SEL_2, "101 7", "Off"}, {LBT_SEL_2, "101 7", "Off"}, {LBT_SEL_1, "101 8", "On"}};
    std::size_t waits = 1;
    for (const auto& row : rows) {
        const std::size_t before = Switches().size();
        check.SetLastAction(row.Answer);
        // Both conditions are needed. The check offers the next selection without waiting for the
        // heater's reply, so the offer alone does not show that the command has arrived.
        ASSERT_TRUE(Until([&] { return Count("EnableSelection=True") > waits && Switches().size() > before; }));
        ++waits;
        EXPECT_EQ(row.Sent, Switches().back());
        EXPECT_EQ(row.Shown, Published("OutputValue3").back());
    }
    check.SetLastAction(LBT_SEL_3); // nothing
    ASSERT_TRUE(Until([&] { return Count("EnableSelection=True") > waits; }));
    // Gives a wrongly sent switching command time to arrive before the counts are compared.
    Core::pumpUntil([] { return false; }, 30);
    // One switch at the start and four by selection; the state was shown once more than that
    // because of the initial "Unknown".
    EXPECT_EQ(5u, Switches().size());
    EXPECT_EQ(6u, Published("OutputValue3").size());
}

TEST_F(TemperatureCheck, TheCoverTargetIsThe96FixOnlyForA96CoverAndOtherwiseThe384Fix) {
    // The two entries differ so that the shown text proves which one was used; 11099 also shows
    // the cut to whole degrees, 110 and not 111.
    Connect({"--component", "sysdata.5=10500", "--component", "sysdata.6=11099"});
    const struct {
        int Cover;
        const char* Asked;
        const char* Shown;
    } rows[] = {{2, "201 1200 5", "105"}, {1, "201 1200 6", "110"}, {0, "201 1200 6", "110"}};
    for (const auto& row : rows) {
        Say("cover-type=" + std::to_string(row.Cover));
        TCheckCoverHeater& check = Make<TCheckCoverHeater>(4001);
        check.Resume();
        ASSERT_TRUE(Until([&] { return Count("EnableSelection=True") >= 1; }));
        // Commands of earlier rounds are still in the list, so only the last one belongs to this
        // check.
        EXPECT_EQ(row.Asked, Commands("201 1200").back()) << row.Cover;
        EXPECT_EQ((std::vector<std::string>{row.Shown}), Published("OutputValue2")) << row.Cover;
    }
}

TEST_F(TemperatureCheck, ClosingTheCoverCheckLeavesTheHeaterOnWhateverWasSelected) {
    Connect();
    TCheckCoverHeater& check = Make<TCheckCoverHeater>(4001);
    check.Resume();
    ASSERT_TRUE(Until([&] { return Count("EnableSelection=True") >= 1; }));
    check.SetLastAction(LBT_SEL_2);
    // The off command must have arrived before closing; otherwise the order off, then on, would
    // not be certain.
    ASSERT_TRUE(Rig.Sim().WaitFor("CMD 101 7"));
    check.AbortCheck();
    check.ResetCheck();
    // Waits for the second "101 8"; the first was sent when the check started.
    ASSERT_TRUE(Rig.Sim().WaitFor("CMD 101 8", 2));
    EXPECT_EQ((std::vector<std::string>{"101 8", "101 7", "101 8"}), Switches());
    EXPECT_EQ(idsCompleted, check.CheckState());
    EXPECT_TRUE(Facade.Lines("error|").empty());
}

TEST_F(TemperatureCheck, AFailedCoverQueryAbortsTheCheckAndClosingRaisesTheStateAlarmThenSwitchesTheHeaterOn) {
    Connect();
    TCheckCoverHeater& check = Make<TCheckCoverHeater>(4001);
    check.Resume();
    ASSERT_TRUE(Until([&] { return Count("EnableSelection=True") >= 1; }));
    // Set only after the first selection is offered, so that the start succeeds and a later poll
    // is the one that fails.
    Rig.Sim().Say("RND 1 1274 3 0");
    ASSERT_TRUE(Until([&] { return Count(std::string("ShowErrorDialog=") + TCheckCoverHeater::kCoverTempFailed) > 0; }));
    EXPECT_FALSE(check.CoverTempTimer().Enabled());
    EXPECT_EQ(idsAborted, check.CheckState());
    const std::size_t shown = Values.size();
    Core::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(shown, Values.size()); // the poll stopped for good
    // Closed as the form does it: an aborted check is not aborted again.
    ASSERT_TRUE(Facade.Lines("error|").empty());
    // The abort came from the check itself, and closing it raises the alarm and leaves the state
    // at aborted. After an AbortCheck by the caller, as in the test above, closing ends in
    // completed without an error.
    check.ResetCheck();
    const std::vector<std::string> errors = Facade.Lines("error|640000005|");
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("Not in state \"Finished\" to Close the Check."));
    ASSERT_TRUE(Rig.Sim().WaitFor("CMD 101 8", 2));
    EXPECT_EQ(idsAborted, check.CheckState());
}

} // namespace CheckTemperaturesTests
