// The flat-field measurement against the plate simulator with its plate run and a flat-field test plate of a
// known surface (the second run turned round): the cover waited for until it is below its limit, the fixed cover
// temperature corrected to 105 °C, the programme's segments, both runs' means, the coefficients fitted by the
// real library and written into the detection controller's records with the standards, the symmetry limit, a
// failed write and raw values on and beyond their limits.

#include "service/checks/flatfield/MeasureFlatField.h"

#include "service/checks/core/CheckFiles.h"
#include "service/checks/objects/testsupport/CheckRig.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace MeasureFlatFieldTests {

using namespace CheckCore;
using namespace FieldFlatCheck;

// The same number stands in the instruction text, in the parameter file that WriteParameters
// builds and in the names of the result files, so a change here has to be made in those literals
// too.
constexpr int kCheck = 2207;
// Each instruction has a text of its own, so an entry such as UserInfo=Failed. tells which step
// was reached.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2207"><Instruction id="1" text="Cooling."/><Instruction id="2" text="Load the plate."/><Instruction id="3" text="Run 1."/><Instruction id="4" text="Turn the plate."/><Instruction id="5" text="Run 2."/><Instruction id="6" text="Failed."/><Instruction id="7" text="Reset."/></Check>
</DiagnosticChecks>)";

// The filter records of the detection controller, read and written from the main thread.
class TRecords : public CheckObjects::TObjectCheck {
public:
    TRecords() : TObjectCheck(kCheck) {}
    // The worker is ended while the derived object is still whole; after this body only the base
    // part is left.
    ~TRecords() override { EndWorker(); }
    // Reads the six coefficients of one filter record. The position counts from 0, and the first
    // value is named differently from the rest: k = 0 reads FieldFlatten1, k = 1 to 5 read
    // Flatfield2 to Flatfield6.
    std::array<int, 6> Flat(bool excitation, int position) {
        const auto& r = Command(Ctrl().CtrlDetectionControl(), excitation ? "GetEXFilterParameter" : "GetEMFilterParameter", {position});
        std::array<int, 6> v{};
        for (int k = 0; k < 6; ++k) v[std::size_t(k)] = r.Value(k == 0 ? "FieldFlatten1" : "Flatfield" + std::to_string(k + 1));
        return v;
    }
};

// What the check publishes comes through the mediator to ValueUpdate and is kept in Values as
// name=value entries. The tests wait with Until for an entry, answer with SetLastAction and then
// compare the entries with the commands the simulator received. Make puts a new check on the same
// rig, so Values covers one check while the commands add up over the whole test.
class MeasureFlatField : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    MeasureFlatField() {
        Mediator.Observers()->Add()->OnBOValueUpdate = MediatorKit::TUpdateValueEvent::Bind<&MeasureFlatField::ValueUpdate>(this);
    }
    void SetUp() override {
        std::setlocale(LC_ALL, "C");
        // The check keeps its files in .\checkData of the working folder.
        Home = std::filesystem::current_path();
        // The tests name their files relative to this folder as well, so it must be current before
        // a check is made; TearDown drops the check first and only then goes back.
        std::filesystem::current_path(CheckFilesFolder());
        std::filesystem::create_directories("checkData");
    }
    void TearDown() override {
        Drop();
        std::filesystem::current_path(Home);
    }
    void Drop() {
        // The observer is detached while the check still exists, and the cleared list lets the
        // next check's counts start at zero.
        if (Check) Check->Detach(Mediator.Observers());
        Check.reset();
        Values.clear();
    }
    // The parameter file: the built-in values with the given ones replaced.
    static void WriteParameters(const std::map<std::string, std::string>& replaced = {}) {
        struct TEntry {
            const char *Name, *Value, *Low, *High;
        };
        // The limits stay as listed when a value is replaced, which is how a test gets a value
        // outside them, such as 101 measurements against an upper limit of 100.
        const TEntry entries[] = {{"MWPBarcodeRight", "01005754", "0", "0"}, {"MWPBarcodeLeft", "01005754", "0", "0"},
                                  {"HoldTime", "10", "0", "100"},         {"Volume", "3", "1", "20"},
                                  {"BlockTemperature", "55", "30", "100"}, {"WarmingTime", "25", "0", "200"},
                                  {"NoOfMeasurements", "20", "1", "100"}, {"ExposureTime", "500", "1", "10000"},
                                  {"MaxTolerance", "8", "0", "100"},      {"MinRawValue", "5000", "0", "65535"},
                                  {"MaxRawValue", "15000", "0", "65535"}, {"MaxSymFaktor", "100", "0", "100"},
                                  {"CoverTemperature", "100", "20", "120"}};
        std::string settings;
        for (const TEntry& e : entries) {
            // A replaced name that is not in the table is passed over silently.
            const auto r = replaced.find(e.Name);
            settings += std::string("<P name=\"") + e.Name + "\" value=\"" + (r == replaced.end() ? e.Value : r->second) +
                        "\" lowerLimit=\"" + e.Low + "\" upperLimit=\"" + e.High + "\" unit=\"\"/>";
        }
        std::ofstream(CheckFilePath("checkData/DiagnosticChecksParameter.xml"), std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Checks><Check id=\"2207\"><G>" << settings << "</G></Check></Checks>";
    }
    // A plate of 384 wells whose cover is already cool, the filters of 483 and 533 nm at position 1.
    void Connect(std::vector<std::string> more = {}) {
        // Temperatures are in hundredths of a degree: 9900 is 99 °C, just below the
        // CoverTemperature of 100 in the parameter file.
        std::vector<std::string> args{"--run", "--wells", "384", "--values-per-packet", "384", "--component", "block-type=1",
                                      "--component", "cover-type=1", "--component", "temp.cover=9900",
                                      "--component", "flat-field=10000",
                                      "--component", "ex.1=483", "--component", "em.1=533"};
        // Appended last, so that a component given again by a test takes the place of the default,
        // as temp.cover=10000 does.
        args.insert(args.end(), more.begin(), more.end());
        ASSERT_TRUE(Rig.Connect(std::move(args)));
    }
    TMeasureFlatField& Make() {
        Drop();
        Check = std::make_unique<TMeasureFlatField>(kCheck);
        Check->SetName("Probe");
        // Attached before Start resumes the check, so that its first entries are not missed.
        Check->Attach(Mediator.Observers());
        return *Check;
    }
    void Start() {
        Check->Resume();
        ASSERT_TRUE(Until([&] { return Count("EnableStart=True") > 0; }));
        Check->SetLastAction(LBT_START);
    }
    // Next for each wait in turn, until the verdict.
    bool Measure() {
        Start();
        // Values keeps the earlier entries, so wait number n is over when n of them are there;
        // comparing with 1 each time would answer the same wait again. The loop ends with either
        // verdict: true means that a verdict came, not that the check passed.
        for (std::size_t waits = 1;; ++waits) {
            if (!Until([&] { return Count("EnableNextStep=True") >= waits || !Published("CheckDone").empty(); })) return false;
            if (!Published("CheckDone").empty()) return true;
            Check->SetLastAction(LBT_OK);
        }
    }
    void ValueUpdate(const std::string& name, Rtl::Variant& value) { Values.push_back(name + "=" + value.AsString()); }
    // Keeps the main loop running while it waits, since the published values arrive there. Static,
    // so that the rig can use the same wait.
    static bool Until(const std::function<bool()>& done) { return Core::pumpUntil(done, 20000); }
    std::size_t Count(const std::string& entry) const { return std::size_t(std::count(Values.begin(), Values.end(), entry)); }
    std::vector<std::string> Published(const std::string& name) const {
        std::vector<std::string> r;
        // Matches at the start only, and the "=" belongs to the match: FailedValue1 does not also
        // find a FailedValue10.
        for (const std::string& v : Values)
            if (v.rfind(name + "=", 0) == 0) r.push_back(v.substr(name.size() + 1));
        return r;
    }
    std::vector<std::string> Commands(const std::string& prefix) const { return Rig.Commands(prefix); }
    bool Traced(const std::string& text) const {
        // The prefix carries the name given by Make, so only this check's trace lines are
        // searched.
        const std::vector<std::string> lines = Facade.Lines("app|Probe: ");
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    static std::vector<std::string> Words(const std::string& line) {
        std::istringstream in(line);
        std::vector<std::string> r;
        for (std::string w; in >> w;) r.push_back(w);
        return r;
    }

    // Members are destroyed from the last to the first, so a check still held goes before the
    // mediator and the rig it works with.
    ServiceTestKit::TFacadeScope Facade;
    CheckTestKit::TCheckRig Rig{kInstructions, &MeasureFlatField::Until};
    MediatorKit::TModelGUIMediator Mediator;
    std::vector<std::string> Values;
    std::unique_ptr<TMeasureFlatField> Check;
    std::filesystem::path Home;
};

TEST_F(MeasureFlatField, AFullMeasurementWritesTheFittedCoefficientsIntoTheBasicFilterAndTheStandardsIntoTheOthers) {
    WriteParameters();
    // The cover exactly at its limit is not cooled.
    Connect({"--component", "temp.cover=10000"});
    auto& check = Make();
    EXPECT_EQ(384, check.NumberOfAcq());
    EXPECT_EQ(CT384, check.CoverType());
    Start();
    // The cooling instruction follows the heater's switching off; the cover's poll reports on its own time.
    ASSERT_TRUE(Until([&] { return !Published("FailedValue1").empty() && Count("UserInfo=Cooling.") > 0; }));
    // A cover at its limit counts as too warm, so the reading goes out as FailedValue1; once below
    // the limit it appears as OutputValue1.
    EXPECT_EQ("100", Published("FailedValue1").back());
    EXPECT_FALSE(check.CoverCooled());
    // The 384 cover's fixed temperature of 110 °C is corrected.
    EXPECT_EQ(105, check.CoverFixTemp());
    EXPECT_EQ((std::vector<std::string>{"Cover temperature is not set to default value, change to default 105 °C"}),
              Published("ShowWarningDialog"));
    // 105 °C in hundredths of a degree, sent once.
    EXPECT_EQ((std::vector<std::string>{"201 1201 6 10500"}), Commands("201 1201"));
    EXPECT_EQ(1u, Commands("101 7").size()); // the cover heater off
    // The command that the test finds once at the end must not go out while the cover is still too
    // warm.
    EXPECT_TRUE(Commands("2 10181").empty());
    ASSERT_TRUE(Rig.Say("temp.cover=9900"));
    ASSERT_TRUE(Until([&] { return Count("OutputValue1=99") > 0; }));
    // Two answers, one before each run, carry the check to its verdict; the count grows because
    // the first entry stays in the list.
    for (std::size_t waits = 1; waits <= 2; ++waits) {
        ASSERT_TRUE(Until([&] { return Count("EnableNextStep=True") >= waits; }));
        check.SetLastAction(LBT_OK);
    }
    ASSERT_TRUE(Until([&] { return !Published("CheckDone").empty(); }));
    EXPECT_EQ((std::vector<std::string>{"True"}), Published("CheckDone"));
    EXPECT_EQ((std::vector<std::string>{"2 10181 1 167000 0"}), Commands("2 10181"));

    // Twice the programme of 22 segments: warming, 20 measurements, cooling.
    const std::vector<std::string> programs = Commands("100 4 ");
    ASSERT_EQ(2u, programs.size());
    // The seventh word holds the number of segments: 1 + 20 + 1.
    EXPECT_EQ("22", Words(programs[0])[6]);
    const std::vector<std::string> segments = Commands("100 7 ");
    ASSERT_EQ(44u, segments.size());
    // BlockTemperature 55 becomes 5500 and WarmingTime 25 becomes 25 x 60 = 1500 seconds. The last
    // word is 0 here and in the cooling segment, and 1 in a measurement segment, whose time is the
    // HoldTime of 10.
    EXPECT_EQ((std::vector<std::string>{"100", "7", "1", "5500", "1500", "2000", "0", "0", "0", "0", "0"}), Words(segments[0]));
    EXPECT_EQ((std::vector<std::string>{"100", "7", "2", "5500", "10", "2000", "0", "0", "0", "0", "1"}), Words(segments[1]));
    EXPECT_EQ((std::vector<std::string>{"100", "7", "22", "4000", "30", "1000", "0", "0", "0", "0", "0"}), Words(segments[21]));

    // Every acquisition of a run reads the same surface: the means are its values, the second run turned round.
    TMeasureFlatFieldResults& results = *check.Results();
    EXPECT_EQ(7900, results.Mean(1, 1).Value()); // corner: 10000 (1 - 0.03 - 0.04 - 0.08 - 0.06)
    // The turned plate puts well 1 where well 384 was, so the two numbers always add up to 385.
    for (int w = 1; w <= 384; ++w) ASSERT_EQ(results.Mean(1, w).Value(), results.Mean(2, 385 - w).Value()) << w;
    // Mean counts wells from 1, Value from 0: well 384 is index 383.
    EXPECT_EQ(results.Mean(1, 384).Value(), check.RunOneMeans().Value[383]);
    for (int run = 1; run <= 2; ++run) {
        EXPECT_TRUE(results.Finished(run).BooleanValue());
        EXPECT_TRUE(results.ValuesInRange(run).BooleanValue());
    }

    // The coefficients as the library fits the two runs' means, times 10^8.
    TFlatFieldAlgorithm algorithm;
    // Filled from the check's own means, so the comparison tests how the check feeds the library
    // and passes on its result, not the quality of the fit. The arrays start at 0, the wells at 1.
    BaseRuntime::TtcDoubleArray normal, invers;
    normal.SetLength(384);
    invers.SetLength(384);
    for (int w = 1; w <= 384; ++w) {
        normal[w - 1] = results.Mean(1, w).Value();
        invers[w - 1] = results.Mean(2, w).Value();
    }
    algorithm.Setintens_normal(normal);
    algorithm.Setintens_invers(invers);
    // Both runs have to be set before this call; the factor and the six coefficients are read
    // after it.
    algorithm.DoCalculate();
    EXPECT_DOUBLE_EQ(algorithm.Getsymmetrie_faktor(), results.SymmetrieFactor().FloatValue());
    // A second check object on the same rig reads back what the controller has stored,
    // independently of the results the first one holds.
    TRecords records;
    const std::array<int, 6> basic = records.Flat(true, 0);
    for (int k = 0; k < 6; ++k) {
        // Rounded, not cut off: a coefficient of 0.000000019 is 1.9 after scaling and is stored as
        // 2.
        const int expected = int(std::nearbyint(algorithm.Getflatfield_parameter()[k] * 1e8));
        EXPECT_EQ(expected, results.Coefficient(k).Value()) << k;
        EXPECT_EQ(expected, basic[std::size_t(k)]) << k;
    }
    // The table counts filters and coefficients from 1, the records from 0. The excitation loop
    // starts at 1 because position 0 holds the fitted coefficients; all six emission records hold
    // standards.
    const TFlatFieldParameter table(FlatFieldVKTI);
    for (int f = 1; f < 6; ++f)
        for (int k = 0; k < 6; ++k) EXPECT_EQ(table.ExFlatfieldParam(f + 1, k + 1), records.Flat(true, f)[std::size_t(k)]);
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 6; ++k) EXPECT_EQ(table.EmFlatfieldParam(f + 1, k + 1), records.Flat(false, f)[std::size_t(k)]);
    // The steps of both runs share one scale, which must not pass 100.
    for (const std::string& step : Published("ProgressStep")) EXPECT_LE(std::stoi(step), 100) << step;
    EXPECT_TRUE(std::filesystem::exists("checkData/ResultParameter2207.dat"));
    EXPECT_TRUE(std::filesystem::exists("checkData/RawData2207.dat_Ex0.FLO"));
}

TEST_F(MeasureFlatField, OneMeasurementIsThreeSegmentsAndRawValuesOnBothLimitsAreInRange) {
    // The shortest programme allowed: NoOfMeasurements has a lower limit of 1.
    WriteParameters({{"NoOfMeasurements", "1"}});
    Connect({"--component", "flat-field-value=5000"});
    Make();
    ASSERT_TRUE(Rig.Say("flat-field-value=5000"));
    ASSERT_TRUE(Measure());
    EXPECT_EQ((std::vector<std::string>{"True"}), Published("CheckDone"));
    const std::vector<std::string> programs = Commands("100 4 ");
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ("3", Words(programs[0])[6]);
    // Three segments for each of the two runs.
    EXPECT_EQ(6u, Commands("100 7 ").size());
    // 5000 is MinRawValue itself, and the True verdict shows that the limit belongs to the range;
    // 15000 does the same for MaxRawValue.
    EXPECT_EQ(5000, Check->Results()->Mean(1, 1).Value());

    ASSERT_TRUE(Rig.Say("flat-field-value=15000"));
    // Only the simulator's value changes between the passes; the connection stays, and Make
    // empties the list so that CheckDone holds one verdict again.
    Make();
    ASSERT_TRUE(Measure());
    EXPECT_EQ((std::vector<std::string>{"True"}), Published("CheckDone"));
    EXPECT_EQ(15000, Check->Results()->Mean(2, 384).Value());

    // One above the window: every value of the first run is out, the failure path.
    ASSERT_TRUE(Rig.Say("flat-field-value=15001"));
    Make();
    ASSERT_TRUE(Measure());
    EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone"));
    EXPECT_TRUE(Traced("384 values (of 384) are out of range."));
    // Run 1 is the only one reported: the check does not go on to the second run's evaluation.
    EXPECT_EQ((std::vector<std::string>{"Values of Run 1 are out of range."}), Published("ShowErrorDialog"));
    EXPECT_FALSE(Check->Results()->ValuesInRange(1).BooleanValue());
    EXPECT_EQ(1u, Count("UserInfo=Failed."));
}

TEST_F(MeasureFlatField, ASymmetryFactorAtTheLimitWritesAboveItNothingAndAFailedWriteStopsTheRest) {
    WriteParameters({{"NoOfMeasurements", "2"}});
    Connect();
    Make();
    ASSERT_TRUE(Measure());
    // The first measurement finds the factor for this surface. The simulator repeats its values,
    // so the later passes reach the same factor and can use it as their limit.
    const double factor = Check->Results()->SymmetrieFactor().FloatValue();
    // The factor is written back as MaxSymFaktor, which has to lie between 0 and 100.
    ASSERT_GT(factor, 0.0);
    ASSERT_LT(factor, 100.0);
    char text[40];
    // At the limit 12 records are written, six for excitation and six for emission. The second
    // limit is the next smaller double, so the same factor lies above it by the least possible
    // amount.
    const std::pair<double, std::size_t> rows[] = {{factor, 12}, {std::nextafter(factor, 0.0), 0}};
    for (const auto& [limit, writes] : rows) {
        // 17 significant digits bring a double back unchanged from text; with fewer, the limit
        // could move to the other side of the factor.
        std::snprintf(text, sizeof text, "%.17g", limit);
        WriteParameters({{"NoOfMeasurements", "2"}, {"MaxSymFaktor", text}});
        // The rig's command list runs on through all passes, so only the difference belongs to
        // this one.
        const std::size_t before = Commands("3 1789").size() + Commands("3 1790").size();
        Make();
        ASSERT_TRUE(Measure());
        // A factor above the limit keeps the records from being written but leaves the verdict
        // True.
        EXPECT_EQ((std::vector<std::string>{"True"}), Published("CheckDone")) << text;
        EXPECT_EQ(writes, Commands("3 1789").size() + Commands("3 1790").size() - before) << text;
        EXPECT_EQ(writes == 0, Traced("Symmetry Factor is out of range.")) << text;
    }
    // The basic filter's record refused: nothing after it is written.
    WriteParameters({{"NoOfMeasurements", "2"}});
    ASSERT_TRUE(Rig.Say("eeprom-fail=1789"));
    const std::size_t before = Commands("3 1789").size(), emission = Commands("3 1790").size();
    Make();
    ASSERT_TRUE(Measure());
    // The refused record was tried once, and neither another excitation record nor an emission
    // record followed.
    EXPECT_EQ(before + 1, Commands("3 1789").size());
    EXPECT_EQ(emission, Commands("3 1790").size());
    EXPECT_TRUE(Traced("The Flat Field Parameter could not be stored to the EEPROM of the Reference Channel."));
}

TEST_F(MeasureFlatField, AStoppedCoverPollEndsTheCoverWaitOnTheFailurePathAndTheDefaultFixTemperatureStays) {
    WriteParameters();
    // The 96 cover at 105 °C; the cover's temperature refused.
    Connect({"--component", "cover-type=2", "--component", "temp.cover=10000", "--rnd", "1 1274 2 0"});
    auto& check = Make();
    // No Next is needed here: the verdict comes from the cover wait itself.
    ASSERT_TRUE(Measure());
    EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone"));
    EXPECT_FALSE(check.CoverTimerEnabled());
    EXPECT_EQ((std::vector<std::string>{"Command \"GetCoverTemp\" of the block-thermo-cycler controller failed."}),
              Published("ShowErrorDialog"));
    // This cover already has the default temperature, so there is neither a warning nor a
    // correcting command.
    EXPECT_EQ(105, check.CoverFixTemp());
    EXPECT_TRUE(Published("ShowWarningDialog").empty());
    EXPECT_TRUE(Commands("201 1201").empty());
    EXPECT_EQ(1u, Count("UserInfo=Failed."));
    EXPECT_TRUE(Commands("100 2 ").empty()); // nothing loaded
}

TEST_F(MeasureFlatField, ARunThatNeverAnswersIsAbortedAtItsBoundAndTheEvaluationStopsAtTheFirstEmptySlot) {
    // 107 s expected: the reply is waited for 321 s of the check clock.
    EXPECT_EQ(321, TMeasureFlatField::RunBound(107));
    EXPECT_EQ(80, TMeasureFlatField::RunBound(20)); // at least a minute more than expected
    EXPECT_EQ(90, TMeasureFlatField::RunBound(30));
    WriteParameters({{"NoOfMeasurements", "1"}, {"WarmingTime", "0"}});
    Connect({"--rnd", "100 8 0 -1"});
    Make();
    ASSERT_TRUE(Measure());
    EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone"));
    EXPECT_TRUE(Traced("The run did not end in time."));
    // One abort only: the second run is not started after the first has failed.
    EXPECT_EQ(1u, Commands("100 9").size());
    // The evaluation names the first slot without data and goes no further, so the run is not
    // taken as in range.
    EXPECT_TRUE(Traced("Acquisition 1 of run 1 is missing."));
    EXPECT_FALSE(Check->Results()->ValuesInRange(1).BooleanValue());
    EXPECT_EQ(1u, Count("UserInfo=Failed."));
}

TEST_F(MeasureFlatField, ACountOfMeasurementsOutOfRangeEndsOnTheFailurePathWithoutReadingBeyondTheSlots) {
    // The loading stops at the refused count: the cover's limit is then the unassigned one (19 °C).
    Connect({"--component", "temp.cover=1000"});
    // One below and one above the allowed 1 to 100.
    for (const char* count : {"0", "101"}) {
        WriteParameters({{"NoOfMeasurements", count}, {"WarmingTime", "0"}});
        // Without this, the trace of the pass with 0 would still be found in the pass with 101.
        Facade.Clear();
        Make();
        ASSERT_TRUE(Measure()) << count;
        EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone")) << count;
        // Each message must appear in its own pass and be absent from the other: 0 reports the
        // first acquisition, 101 the one just past the hundred allowed.
        EXPECT_EQ(std::string(count) == "0", Traced("Acquisition 1 of run 1 is missing.")) << count;
        EXPECT_EQ(std::string(count) == "101", Traced("Acquisition 101 of run 1 is missing.")) << count;
    }
}

} // namespace MeasureFlatFieldTests
