// The lamp's exchange and stability checks against the plate simulator's components with the real instrument
// status service, and the simulator's reference channel and lamp counters they read.

#include "service/checks/objects/CheckLampStability.h"
#include "service/checks/objects/ExchangeLamp.h"

#include "CheckObjectTest.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace LampChecksTests {

using namespace CheckCore;
using namespace CheckObjects;

constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"><Instruction id="20" text="Init lamp"/></Check>
  <Check id="2101"><Instruction id="1" text="Was the lamp exchanged?"/><Instruction id="2" text="Telling the instrument."/></Check>
  <Check id="2103"><Instruction id="5" text="Measuring the lamp."/></Check>
</DiagnosticChecks>)";

// A check that only sends what a test asks, from the main thread.
class TProbeCheck : public TObjectCheck {
public:
    using TObjectCheck::Command;
    using TObjectCheck::TObjectCheck;
};

// The rig and a check over it; the check's notifications as "name=value" taken on the main loop, as its form
// takes them. Numbers in the C locale.
class LampRig : public CheckTestKit::TCheckObjectTest {
protected:
    LampRig() : TCheckObjectTest(kInstructions) {}
    // Until the check has finished (see Finished).
    bool Done(const TVktCheckBase& check) { return Finished(check); }
    // The notifications among names, in order.
    std::vector<std::string> Among(const std::vector<std::string>& names) const {
        std::vector<std::string> r;
        for (const std::string& v : Values)
            if (std::find(names.begin(), names.end(), v.substr(0, v.find('='))) != names.end()) r.push_back(v);
        return r;
    }
};

// ---- the simulator's reference channel and counters

TEST_F(LampRig, ReferenceReadingsFollowThePositionTheLampAndTheirRiseAndFailAfterTheirCount) {
    Connect({"--component", "refch-lit.2=1000", "--component", "refch-rise.2=3", "--component", "refch-dark=40",
             "--component", "counter.2=119", "--component", "new-lamp-intensity=7000"});
    TProbeCheck probe(2103);
    auto& detection = *probe.Ctrl().CtrlDetectionControl();
    auto reading = [&] { return probe.Command(detection, "GetRefChannelValue", {}).Value("ADCRefCh"); };
    probe.Command(detection, "MoveEXEMToPosition", {2, 0});
    probe.Command(detection, "SetIntTime", {10});
    EXPECT_EQ(1000, reading());
    EXPECT_EQ(1003, reading());
    EXPECT_EQ(1006, reading());
    probe.Command(detection, "MoveEXEMToPosition", {1, 0});
    EXPECT_EQ(20000, reading()); // the default of a position without a setting
    Say("lamp=3");
    EXPECT_EQ(40, reading());
    probe.Command(detection, "MoveEXEMToPosition", {2, 0});
    EXPECT_EQ(49, reading()); // the dark value grows by the position's rise too
    Say("lamp=5");
    Say("refch-lit.2=500");
    EXPECT_EQ(500, reading()); // a setting starts its position's rise again
    Say("refch-fail-after=2");
    EXPECT_EQ(503, reading());
    EXPECT_EQ(506, reading());
    EXPECT_THROW(reading(), std::exception);
    EXPECT_THROW(reading(), std::exception);
    const std::vector<std::string> sent = Commands("3 1");
    ASSERT_LE(2u, sent.size());
    EXPECT_EQ((std::vector<std::string>{"3 1258 2 0", "3 1769 10"}), std::vector<std::string>(sent.begin(), sent.begin() + 2));
    // The refusals of bad settings.
    Rig.Sim().Say("COMPONENT refch-lit.6=1");
    EXPECT_TRUE(Rig.Sim().WaitFor("COMPONENT REFUSED needs refch-lit[.0-5]=NUMBER: refch-lit.6=1"));
    Rig.Sim().Say("COMPONENT counter.25=1");
    EXPECT_TRUE(Rig.Sim().WaitFor("COMPONENT REFUSED needs counter.0-24=NUMBER: counter.25=1"));

    // The counters: the setting, then the lamp exchange starting them again for a new lamp.
    auto& resources = *probe.Module().ResourceServer();
    EXPECT_EQ(119, probe.Command(resources, "GetCounters", {}).Value("TotalLampOperationTime"));
    Say("counter.17=5000");
    Say("counter.18=5600");
    Say("counter.13=44");
    CommandWorkbench::TTableResp& before = probe.Command(resources, "GetCounters", {});
    EXPECT_EQ(5000, before.Value("OriginLampIntensity"));
    EXPECT_EQ(5600, before.Value("CurrentLampIntensity"));
    probe.Command(resources, "LampExchange", {});
    CommandWorkbench::TTableResp& after = probe.Command(resources, "GetCounters", {});
    EXPECT_EQ(0, after.Value("TotalLampOperationTime"));
    EXPECT_EQ(0, after.Value("NumberOfLampSwitchings"));
    EXPECT_EQ(7000, after.Value("OriginLampIntensity"));
    EXPECT_EQ(7000, after.Value("CurrentLampIntensity"));
    EXPECT_EQ(60 * 19, after.Value("MinimalLampIntensity")); // untouched
}

// ---- the lamp exchange

TEST(ExchangeLampTexts, EveryLampStateHasItsTextAndAnyOtherIsNone) {
    const std::pair<int, const char*> rows[] = {{LAUndefined, "Undefined"}, {LAFailure, "Failure"}, {LAOff, "Off"},
                                                {LAWarmup, "Warmup"},       {LAOn, "On"},            {5, "None"}};
    for (const auto& [state, text] : rows) EXPECT_EQ(text, TExchangeLamp::GetStateAsString(state)) << state;
}

TEST_F(LampRig, TheCountersShownBeforeStartAndAConfirmedExchangeShowsTheNewLamp) {
    // The older generation: the counter text of the resource channel and the fixed limit of 4500.
    Connect({"--component", "counter.2=119", "--component", "counter.17=4000", "--component", "counter.18=4500",
             "--component", "counter.19=9999", "--component", "new-lamp-intensity=6500", "--component", "lamp=3",
             // The exchange answers after 1.5 s: beyond a 30 s time-out on the check clock (one second), within
             // the 130 s of the exchange (two seconds).
             "--component", "lamp-exchange-ms=1500"});
    TExchangeLamp& check = Make<TExchangeLamp>(2101);
    check.Resume();
    ASSERT_TRUE(Seen("EnableStart=True"));
    EXPECT_EQ(TExchangeLamp::kDefaultMinLampIntensity, check.MinLampIntensity());
    EXPECT_TRUE(Commands("202 51").empty()); // the counter text, not GetCounters
    ASSERT_TRUE(Seen("FailedValue2=4000"));
    // 119 minutes are one hour; a current intensity equal to the limit fails, and so does an original one 500
    // below the current one.
    EXPECT_EQ((std::vector<std::string>{"ModuleState=Off", "OutputValue1=1", "FailedValue3=4500", "FailedValue2=4000"}),
              Among({"ModuleState", "OutputValue1", "OutputValue2", "OutputValue3", "FailedValue2", "FailedValue3"}));
    EXPECT_TRUE(Commands("104").empty()); // nothing switched before Start
    check.SetLastAction(LBT_START);
    ASSERT_TRUE(Seen("EnableYesNoDecision=True"));
    EXPECT_EQ(1u, Count("UserInfo=Was the lamp exchanged?"));
    EXPECT_FALSE(Commands("104 3").empty()); // the lamp switched on and waited for
    EXPECT_TRUE(Commands("202 71").empty());
    check.SetLastAction(LBT_YES);
    ASSERT_TRUE(Done(check));
    EXPECT_TRUE(check.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"202 71"}), Commands("202 71"));
    EXPECT_EQ(1u, Count("UserInfo=Telling the instrument."));
    // The new lamp's counters read again: no hours, its intensity as original and current one.
    EXPECT_EQ("0", Published("OutputValue1").back());
    EXPECT_EQ((std::vector<std::string>{"6500"}), Published("OutputValue2"));
    EXPECT_EQ((std::vector<std::string>{"6500"}), Published("OutputValue3"));
    ASSERT_NE(nullptr, check.Counters());
    EXPECT_EQ(0, check.Counters()->LampOperationTime);
    EXPECT_TRUE(Facade.Lines("error|").empty());
}

TEST_F(LampRig, ADeniedExchangeFailsAndTellsTheInstrumentNothing) {
    Connect();
    TExchangeLamp& check = Make<TExchangeLamp>(2101);
    check.Resume();
    ASSERT_TRUE(Seen("EnableStart=True"));
    check.SetLastAction(LBT_START);
    ASSERT_TRUE(Seen("EnableYesNoDecision=True"));
    check.SetLastAction(LBT_NO);
    ASSERT_TRUE(Done(check));
    EXPECT_FALSE(check.CheckPassed());
    EXPECT_TRUE(Commands("202 71").empty());
    EXPECT_EQ(0u, Count("UserInfo=Telling the instrument."));
}

TEST_F(LampRig, TheNewerGenerationJudgesTheIntensitiesAgainstItsOwnLimitFromGetCounters) {
    Connect({"--app-version", "1.5.0.0", "--component", "counter.19=5000", "--component", "counter.17=4600",
             "--component", "counter.18=5000", "--component", "counter.2=7200"});
    TExchangeLamp& check = Make<TExchangeLamp>(2101);
    check.Resume();
    ASSERT_TRUE(Seen("EnableStart=True"));
    EXPECT_EQ(5000, check.MinLampIntensity());
    EXPECT_FALSE(Commands("202 51").empty());
    EXPECT_EQ((std::vector<std::string>{"120"}), Published("OutputValue1"));
    // (original, current): a current intensity passes only above the limit; the original one fails when it is 0
    // or when the current one lies 500 or more above it.
    struct TRow {
        int Original, Current;
        const char* Shown2;
        const char* Shown3;
    };
    const TRow rows[] = {{4600, 5000, "OutputValue2=4600", "FailedValue3=5000"},
                         {4600, 5001, "OutputValue2=4600", "OutputValue3=5001"},
                         {4500, 5000, "FailedValue2=4500", "FailedValue3=5000"},
                         {4501, 5000, "OutputValue2=4501", "FailedValue3=5000"},
                         {4501, 5001, "FailedValue2=4501", "OutputValue3=5001"},
                         {0, 6000, "FailedValue2=0", "OutputValue3=6000"},
                         {0, 0, "FailedValue2=0", "FailedValue3=0"}};
    int marker = 0;
    for (const TRow& row : rows) {
        Say("counter.17=" + std::to_string(row.Original));
        Say("counter.18=" + std::to_string(row.Current));
        Say("counter.24=" + std::to_string(++marker)); // a line not seen before: the two above are taken
        Values.clear();
        check.UpdateAndCheckLampIntensity();
        ASSERT_TRUE(Until([&] { return Values.size() >= 2; }));
        EXPECT_EQ((std::vector<std::string>{row.Shown3, row.Shown2}), Values) << row.Original << " " << row.Current;
    }
}

// ---- the lamp's stability

TEST(LampStabilityFormat, TwoDecimalsWithTheLocalesSeparatorsAndNoSignOnZero) {
    const TLampStabilityFormat english{'.', ","}, german{',', "."}, plain{'.', ""};
    struct TRow {
        const TLampStabilityFormat& Format;
        double Value;
        bool Grouped;
        const char* Text;
    };
    const TRow rows[] = {{english, 1234.567, true, "1,234.57"},   {english, 1234.567, false, "1234.57"},
                         {german, 1234567.891, true, "1.234.567,89"}, {german, 5.828, false, "5,83"},
                         {plain, 1029.5, true, "1029.50"},       {english, 999.994, true, "999.99"},
                         {english, 999.996, true, "1,000.00"},   {english, -1.5, true, "-1.50"},
                         {english, -0.001, true, "0.00"},        {english, 0, false, "0.00"},
                         {english, -1234.5, true, "-1,234.50"}};
    for (const TRow& row : rows) EXPECT_EQ(row.Text, row.Format.Fixed2(row.Value, row.Grouped)) << row.Value;
    // The C locale of the tests: a point and no grouping.
    const TLampStabilityFormat c = TLampStabilityFormat::Current();
    EXPECT_EQ('.', c.DecimalSeparator);
    EXPECT_EQ("", c.ThousandSeparator);
}

TEST_F(LampRig, TheStatisticsAtTheirLimits) {
    TCheckLampStability& check = Make<TCheckLampStability>(2103);
    EXPECT_EQ(2, check.ExFilterPosition());
    EXPECT_EQ(1000, check.GetDataTimer().Interval());
    EXPECT_FALSE(check.GetDataTimer().Enabled());
    struct TRow {
        std::vector<double> Values;
        bool Passed;
        std::vector<std::string> Shown; // deviation, drift, average
    };
    const TRow rows[] = {
        // A relative standard deviation of exactly 1 % fails (the drift of 2 over a mean of 100 too).
        {{99, 100, 101}, false, {"FailedValue2=1.00%", "FailedValue3=3.00 %", "OutputValue1=100.00"}},
        // A drift of exactly +1 % and -1 % fails; just inside passes.
        {{199.5, 200.5}, false, {"OutputValue2=0.35%", "FailedValue3=1.00 %", "OutputValue1=200.00"}},
        {{200.5, 199.5}, false, {"OutputValue2=0.35%", "FailedValue3=-1.00 %", "OutputValue1=200.00"}},
        {{199.6, 200.4}, true, {"OutputValue2=0.28%", "OutputValue3=0.80 %", "OutputValue1=200.00"}},
        {std::vector<double>(60, 1000), true, {"OutputValue2=0.00%", "OutputValue3=0.00 %", "OutputValue1=1000.00"}},
        // Below two values or without a positive mean: the average and "--".
        {{1000}, false, {"OutputValue1=1000.00", "FailedValue2=--", "FailedValue3=--"}},
        {{0, 0}, false, {"OutputValue1=0.00", "FailedValue2=--", "FailedValue3=--"}},
        {{-5, 3}, false, {"OutputValue1=-1.00", "FailedValue2=--", "FailedValue3=--"}},
    };
    for (const TRow& row : rows) {
        Values.clear();
        EXPECT_EQ(row.Passed, check.doCalcMain(row.Values, int(row.Values.size()) - 1, false)) << row.Values.front();
        ASSERT_TRUE(Until([&] { return Values.size() >= 3; }));
        EXPECT_EQ(row.Shown, Values) << row.Values.front();
    }
    EXPECT_TRUE(Facade.Lines("app|Probe").empty()); // no trace without the flag
}

// Runs the stability check to its end with the simulator's settings.
class LampStability : public LampRig {
protected:
    TCheckLampStability& Run(std::vector<std::string> args) {
        Connect(std::move(args));
        TCheckLampStability& check = Make<TCheckLampStability>(2103);
        check.Resume();
        EXPECT_TRUE(Seen("EnableStart=True"));
        EXPECT_TRUE(Commands("3 1771").empty());
        check.SetLastAction(LBT_START);
        EXPECT_TRUE(Done(check));
        EXPECT_FALSE(check.GetDataTimer().Enabled());
        return check;
    }
    void FailsAfter(int good, const char* deviation, const char* drift);
};

TEST_F(LampStability, SixtyEqualValuesPassWithNoDeviationAndNoDrift) {
    TCheckLampStability& check =
        Run({"--component", "refch-lit.2=1000", "--component", "detection=1", "--component", "sequencer=1"});
    EXPECT_TRUE(check.CheckPassed());
    EXPECT_EQ(60u, check.Measurements().size());
    EXPECT_EQ(60u, Commands("3 1771").size());
    const std::vector<std::string> detection = Commands("3 1");
    ASSERT_LE(2u, detection.size());
    EXPECT_EQ((std::vector<std::string>{"3 1258 2 0", "3 1769 10"}), std::vector<std::string>(detection.begin(), detection.begin() + 2));
    EXPECT_TRUE(Commands("3 1801").empty()); // the older generation measures at position 2
    const std::vector<std::string> modules = Commands("10");
    EXPECT_EQ(1, std::count(modules.begin(), modules.end(), "100 1")); // the undefined run sequencer initialised
    EXPECT_EQ(1, std::count(modules.begin(), modules.end(), "102 1")); // and the detection
    EXPECT_EQ(1u, Count("UserInfo=Measuring the lamp."));
    EXPECT_EQ(1u, Count("UserInfo=Measuring value 1 of 60"));
    EXPECT_EQ(1u, Count("UserInfo=Measuring value 60 of 60"));
    // After the first value only the average, deviation and drift "--"; then provisional values every second.
    const std::vector<std::string> shown = Among({"OutputValue1", "OutputValue2", "OutputValue3", "FailedValue2", "FailedValue3"});
    ASSERT_LE(6u, shown.size());
    EXPECT_EQ((std::vector<std::string>{"OutputValue1=1000.00", "FailedValue2=--", "FailedValue3=--", "OutputValue2=0.00%",
                                        "OutputValue3=0.00 %", "OutputValue1=1000.00"}),
              std::vector<std::string>(shown.begin(), shown.begin() + 6));
    EXPECT_EQ(61u, Published("OutputValue1").size()); // 60 readings and the final evaluation
    EXPECT_EQ("0.00%", Published("OutputValue2").back());
    EXPECT_EQ("0.00 %", Published("OutputValue3").back());
    EXPECT_EQ((std::vector<std::string>{"app|Probe: Standard Deviation in tolerance: 0.00% (0.00)|CheckInfo|50",
                                        "app|Probe: Drift in tolerance: 0.00 %|CheckInfo|50",
                                        "app|Probe: Average: 1000.00|CheckInfo|75"}),
              Facade.Lines("app|Probe: "));
}

TEST_F(LampStability, ALinearRiseFailsOnItsDriftAndDeviationAtTheLampIntensityFiltersPosition) {
    // The newer generation measures where the lamp-intensity filter is: 1000, 1001, ... 1059.
    TCheckLampStability& check = Run({"--app-version", "1.5.0.0", "--component", "lamp-filter=4", "--component",
                                      "refch-lit.4=1000", "--component", "refch-rise.4=1"});
    EXPECT_FALSE(check.CheckPassed());
    EXPECT_EQ(4, check.ExFilterPosition());
    EXPECT_EQ((std::vector<std::string>{"3 1801"}), Commands("3 1801"));
    EXPECT_EQ((std::vector<std::string>{"3 1258 4 0"}), Commands("3 1258"));
    ASSERT_EQ(60u, check.Measurements().size());
    EXPECT_EQ(1059, check.Measurements().back());
    EXPECT_EQ("1029.50", Published("OutputValue1").back());
    EXPECT_EQ("1.70%", Published("FailedValue2").back());
    EXPECT_EQ("5.83 %", Published("FailedValue3").back());
    EXPECT_EQ((std::vector<std::string>{"app|Probe: Standard Deviation over tolerance: 1.70% (17.46)|CheckInfo|75",
                                        "app|Probe: Drift over tolerance: 5.83 %|CheckInfo|75",
                                        "app|Probe: Average: 1029.50|CheckInfo|75"}),
              Facade.Lines("app|Probe: "));
}

TEST_F(LampStability, ACheckThatGoesStopsTheReadingsWithoutAFailure) {
    Connect({"--component", "refch-lit=900"});
    TCheckLampStability& check = Make<TCheckLampStability>(2103);
    check.Resume();
    ASSERT_TRUE(Seen("EnableStart=True"));
    check.SetLastAction(LBT_START);
    ASSERT_TRUE(Seen("UserInfo=Measuring value 3 of 60"));
    check.Terminate();
    ASSERT_TRUE(Until([&] { return !check.GetDataTimer().Enabled(); }));
    const std::size_t taken = Commands("3 1771").size();
    EXPECT_GT(60u, taken);
    Core::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(taken, Commands("3 1771").size());
    EXPECT_EQ(0u, Count("CheckDone=True") + Count("CheckDone=False"));
    EXPECT_TRUE(Facade.Lines("app|Probe: Reading the reference channel failed").empty());
}

// A reading failing after the good ones ends the minute early: no further reading, the values taken so far
// evaluated and shown, the check failed and the failure traced.
void LampStability::FailsAfter(int good, const char* deviation, const char* drift) {
    TCheckLampStability& check = Run({"--component", "refch-lit=800", "--component", "refch-fail-after=" + std::to_string(good)});
    EXPECT_FALSE(check.CheckPassed());
    EXPECT_EQ(std::size_t(good), check.Measurements().size());
    EXPECT_EQ(std::size_t(good + 1), Commands("3 1771").size());
    const std::vector<std::string> last = Among({"OutputValue2", "OutputValue3", "FailedValue2", "FailedValue3"});
    ASSERT_LE(2u, last.size());
    EXPECT_EQ((std::vector<std::string>{deviation, drift}), std::vector<std::string>(last.end() - 2, last.end()));
    EXPECT_EQ("800.00", Published("OutputValue1").back());
    EXPECT_EQ(1u, Facade.Lines("app|Probe: Reading the reference channel failed after " + std::to_string(good) + " values: ").size());
    Core::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(std::size_t(good + 1), Commands("3 1771").size());
}

TEST_F(LampStability, AFailingSecondReadingLeavesOneValueAndShowsNoDeviationOrDrift) {
    FailsAfter(1, "FailedValue2=--", "FailedValue3=--");
}

TEST_F(LampStability, AFailingReadingAfterHalfAMinuteFailsThoughItsValuesLookSteady) {
    FailsAfter(30, "OutputValue2=0.00%", "OutputValue3=0.00 %");
}

} // namespace LampChecksTests
