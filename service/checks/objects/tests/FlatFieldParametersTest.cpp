// The read-back of the flat-field parameters against the plate simulator's detection controller, whose filter
// records the test writes first: the standards everywhere passing with the basic filter's one warning, one
// emission value off failing with its one trace, the EEPROM type of the older and the newer controller, and the
// table of standards chosen by the software version and the filter set.

#include "service/checks/objects/ReadFlatFieldParameter.h"

#include "service/checks/core/CheckFiles.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace FlatFieldParametersTests {

using namespace CheckCore;
using namespace CheckObjects;

// Check 2208 has no instruction texts, so the tests judge it by its verdict, its output value and
// its traces.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2208"/>
</DiagnosticChecks>)";

constexpr int kReadCheck = 2208;

// Positions 0 to 5 give 450 to 650 here and 500 to 700 for emission. Both the written records and
// the filter set file take their wavelengths from these two functions, which keeps them in
// agreement.
int ExWaveLength(int p) { return 450 + 40 * p; }
int EmWaveLength(int p) { return 500 + 40 * p; }

// Sends the detection controller's write commands from the main thread, as a form's timer would.
class TRecordWriter : public TObjectCheck {
public:
    TRecordWriter() : TObjectCheck(kReadCheck) {}
    // The worker is ended while this object is still whole; in the base class's destructor the
    // derived part would already be gone.
    ~TRecordWriter() override { EndWorker(); }
    bool Write(bool excitation, int position, const std::array<int, 6>& flat) {
        // A record is eleven numbers: five describing the filter, then the six flat-field values.
        // Excitation position 2 starts with 2, 530, 22, 3, 20240103.
        std::vector<std::int32_t> args{position, excitation ? ExWaveLength(position) : EmWaveLength(position), 20 + position,
                                       position + 1, 20240101 + position};
        args.insert(args.end(), flat.begin(), flat.end());
        const auto& reply = Command(Ctrl().CtrlDetectionControl(), excitation ? "SetEXFilterParameter" : "SetEMFilterParameter", args);
        // Only a command reported as done counts as written; any other result makes WriteRecords
        // stop with a failure.
        return reply.CommonResp()->Result == CommandWorkbench::TCommonExeRunResp::cerDone;
    }
};

// The table counts filters and parameters from 1, the records from 0. Emission position 2 with
// index 3 is therefore EmFlatfieldParam(3, 4).
std::array<int, 6> Standards(const TFlatFieldParameter& table, bool excitation, int position) {
    std::array<int, 6> r{};
    for (int k = 0; k < 6; ++k)
        r[std::size_t(k)] = excitation ? table.ExFlatfieldParam(position + 1, k + 1) : table.EmFlatfieldParam(position + 1, k + 1);
    return r;
}

class ReadFlatField : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    ReadFlatField() {
        MediatorKit::TObserverItem* item = Mediator.Observers()->Add();
        item->OnBOValueUpdate = MediatorKit::TUpdateValueEvent::Bind<&ReadFlatField::ValueUpdate>(this);
        item->OnBOObjectUpdate = MediatorKit::TMgmUpdateEvent::Bind<&ReadFlatField::ObjectUpdate>(this);
    }
    // Also called in the middle of a test, to detach one check before the next is made. The null
    // test makes the repeated call harmless. Values is kept, so a test that compares published
    // lists can run only one check.
    void TearDown() override {
        if (Check) Check->Detach(Mediator.Observers());
        Check.reset();
    }
    void Connect(std::vector<std::string> args = {}) { ASSERT_TRUE(Rig.Connect(std::move(args))); }
    // Every filter at the standards of the table type, then the changes (excitation, position, parameter, value).
    void WriteRecords(TEFlatFieldType type, const std::vector<std::tuple<bool, int, int, int>>& changes = {}) {
        // The positions and parameters in the changes count from 0, as in the records. If two
        // changes name the same value, the later one stays.
        const TFlatFieldParameter table(type);
        // The writer lives only for this call, so its worker has ended before the check under test
        // is started.
        TRecordWriter writer;
        for (const bool ex : {true, false})
            for (int p = 0; p < 6; ++p) {
                std::array<int, 6> flat = Standards(table, ex, p);
                for (const auto& [cex, cp, ck, value] : changes)
                    if (cex == ex && cp == p) flat[std::size_t(ck)] = value;
                ASSERT_TRUE(writer.Write(ex, p, flat));
            }
    }
    static void WriteTN7IIFilterSet() {
        std::string set = "<FilterTypes><Set name=\"TN7 II\">";
        for (int p = 0; p < 6; ++p) set += "<ExFilter pos=\"" + std::to_string(p) + "\" value=\"" + std::to_string(ExWaveLength(p)) + "\"/>";
        for (int p = 0; p < 6; ++p) set += "<EmFilter pos=\"" + std::to_string(p) + "\" value=\"" + std::to_string(EmWaveLength(p)) + "\"/>";
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete when a check reads it. An existing file is replaced.
        std::ofstream(CheckFilePath("VKTFilterTypes.xml")) << set << "</Set></FilterTypes>";
    }
    // The software version and the filter set file must be in place before this call, because the
    // tests ask for the chosen table directly after it.
    TReadFlatFieldParameter& Make() {
        Check = std::make_unique<TReadFlatFieldParameter>(kReadCheck);
        Check->SetName("Probe");
        Check->Attach(Mediator.Observers());
        return *Check;
    }
    // Started as the form's Start does it, until its verdict.
    bool Run() {
        // A start that is not offered in time gives false without setting the action, and the
        // test's own assertion then stops it.
        Check->Resume();
        if (!Until([&] { return Count("EnableStart=True") > 0; })) return false;
        Check->SetLastAction(LBT_START);
        return Until([&] { return !Published("CheckDone").empty(); });
    }
    void ValueUpdate(const std::string& name, Rtl::Variant& value) { Values.push_back(name + "=" + value.AsString()); }
    void ObjectUpdate(Rtl::TObject*, Rtl::TObject* bo) {
        // Index 5 counts from 0 and is the sixth parameter of the basic filter, the excitation
        // filter at position 0. Objects of other types are ignored.
        if (const auto* filters = dynamic_cast<const TVktFilters*>(bo)) BasicFilterParam5 = filters->GetExFilter(0).GetFlatFieldParam(5);
    }
    static bool Until(const std::function<bool()>& done) { return Core::pumpUntil(done, 30000); }
    std::size_t Count(const std::string& entry) const { return std::size_t(std::count(Values.begin(), Values.end(), entry)); }
    std::vector<std::string> Published(const std::string& name) const {
        std::vector<std::string> r;
        for (const std::string& v : Values)
            if (v.rfind(name + "=", 0) == 0) r.push_back(v.substr(name.size() + 1));
        return r;
    }
    // The check's trace entries at a level, without the check's name.
    std::vector<std::string> Traces(int level) const {
        std::vector<std::string> r;
        // The level is matched at the end of the line, together with its separators, so a number
        // inside the message cannot be taken for it.
        const std::string tail = "|CheckInfo|" + std::to_string(level);
        // The 11 cut from the front is the length of "app|Probe: ", so the name given in Make and
        // this number belong together. The test of the size comes before the subtraction, which
        // would wrap around for a line shorter than the tail.
        for (const std::string& l : Facade.Lines("app|Probe: "))
            if (l.size() > tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
                r.push_back(l.substr(11, l.size() - 11 - tail.size()));
        return r;
    }

    // The check is declared last and so is destroyed first, while the mediator, the rig and the
    // facade still exist.
    ServiceTestKit::TFacadeScope Facade;
    CheckTestKit::TCheckRig Rig{kInstructions, &ReadFlatField::Until};
    MediatorKit::TModelGUIMediator Mediator;
    std::vector<std::string> Values;
    int BasicFilterParam5 = 0;
    std::unique_ptr<TReadFlatFieldParameter> Check;
};

TEST_F(ReadFlatField, StandardsEverywherePassWithTheBasicFiltersOneWarningAndEveryFilterTraced) {
    Connect();
    WriteRecords(FlatFieldVKTI);
    auto& check = Make();
    EXPECT_EQ(FlatFieldVKTI, check.FlatFieldType());
    ASSERT_TRUE(Run());
    EXPECT_EQ((std::vector<std::string>{"True"}), Published("CheckDone"));
    // The newer EEPROM of the simulator's controller; no filter types file, so no set name.
    EXPECT_EQ((std::vector<std::string>{"Type 1 ()"}), Published("OutputValue1"));
    // The basic filter holds six default values here, yet a single warning is expected for the
    // filter, not one for each value.
    EXPECT_EQ((std::vector<std::string>{"One ore more of the basic flat field parameter have a default value."}), Traces(EC_WARNING));
    EXPECT_TRUE(Traces(EC_ERROR).empty());
    const std::vector<std::string> infos = Traces(EC_INFORMATION);
    const TFlatFieldParameter table(FlatFieldVKTI);
    for (const bool ex : {true, false})
        for (int p = 0; p < 6; ++p) {
            // The information lines number the filters from 0, while the error lines count filter
            // and parameter from 1. The line ends in a space and each value brings its own, so two
            // spaces stand before the first value.
            std::string line = std::string(ex ? "ExFlatfieldParam" : "EmFlatfieldParam") + std::to_string(p) + " : ";
            for (int v : Standards(table, ex, p)) line += " " + std::to_string(v);
            EXPECT_NE(infos.end(), std::find(infos.begin(), infos.end(), line)) << line;
        }
    // Waited for separately, since the verdict alone does not show that the filter object has
    // reached the observer.
    EXPECT_TRUE(Until([&] { return BasicFilterParam5 == table.ExFlatfieldParam(1, 6); }));
}

TEST_F(ReadFlatField, OneDifferingEmissionValueFailsWithOneTraceAndAMeasuredBasicFilterDrawsNoWarning) {
    Connect();
    const TFlatFieldParameter table(FlatFieldVKTI);
    // Filter 3 and parameter 4 of the table are position 2 and index 3 in the change below, and
    // they appear as "34" in the expected error.
    const int standard = table.EmFlatfieldParam(3, 4);
    // Every basic value one off its standard: measured, not a default.
    std::vector<std::tuple<bool, int, int, int>> changes{{false, 2, 3, standard + 1}};
    for (int k = 0; k < 6; ++k) changes.emplace_back(true, 0, k, table.ExFlatfieldParam(1, k + 1) + 1);
    WriteRecords(FlatFieldVKTI, changes);
    Make();
    ASSERT_TRUE(Run());
    // The basic filter is off its standard in six values too, but the one error names only the
    // emission filter: deviations of the basic filter are not judged.
    EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone"));
    EXPECT_EQ((std::vector<std::string>{"EmFlatfieldParam34 failed, measured " + std::to_string(standard + 1) +
                                        " but should be " + std::to_string(standard)}),
              Traces(EC_ERROR));
    EXPECT_TRUE(Traces(EC_WARNING).empty());
}

TEST_F(ReadFlatField, OneBasicValueAtItsStandardIsAWarningAndAnExcitationValueOffFails) {
    Connect();
    const TFlatFieldParameter table(FlatFieldVKTI);
    // The 7 at position 5, index 0 is reported as "61". The loop below stops before the sixth
    // basic parameter, which keeps its standard and is enough to draw the warning.
    std::vector<std::tuple<bool, int, int, int>> changes{{true, 5, 0, 7}};
    for (int k = 0; k < 5; ++k) changes.emplace_back(true, 0, k, 0);
    WriteRecords(FlatFieldVKTI, changes);
    Make();
    ASSERT_TRUE(Run());
    EXPECT_EQ((std::vector<std::string>{"False"}), Published("CheckDone"));
    EXPECT_EQ(1u, Traces(EC_WARNING).size());
    EXPECT_EQ((std::vector<std::string>{"ExFlatfieldParam61 failed, measured 7 but should be " +
                                        std::to_string(table.ExFlatfieldParam(6, 1))}),
              Traces(EC_ERROR));
}

TEST_F(ReadFlatField, WithoutTheNewerEepromTheTypeIsZeroAndTheSetIsNamed) {
    WriteTN7IIFilterSet();
    // Structure 0 makes the simulated controller report the older EEPROM, shown as "Type 0"; the
    // name in brackets comes from the filter set file written before.
    Connect({"--component", "structure=0"});
    WriteRecords(FlatFieldVKTI);
    Make();
    ASSERT_TRUE(Run());
    EXPECT_EQ((std::vector<std::string>{"Type 0 (TN7 II)"}), Published("OutputValue1"));
    EXPECT_EQ((std::vector<std::string>{"True"}), Published("CheckDone"));
}

TEST_F(ReadFlatField, TheNewerSoftwareTakesTheNewerTableOnlyWithTheTN7IISetWhichItsStandardsThenPass) {
    Connect({"--app-version", "1.5.0.0"});
    for (const bool tn7II : {false, true}) {
        // Each round starts without the file. Where none exists the call merely fails, and its
        // result is not needed.
        std::remove(CheckFilePath("VKTFilterTypes.xml").c_str());
        if (tn7II) WriteTN7IIFilterSet();
        const TEFlatFieldType type = tn7II ? FlatFieldVKTII : FlatFieldVKTI;
        EXPECT_EQ(type, Make().FlatFieldType()) << tn7II;
        // The emission filter at position 5 serves as a sample, showing that the check holds the
        // values of the expected table and not just its type.
        EXPECT_EQ(Standards(TFlatFieldParameter(type), false, 5), Standards(Check->FlatFieldParameter(), false, 5));
        TearDown();
    }
    // The last round of the loop left the filter set file in place, so the check made next again
    // takes the newer table and has to find the newer standards in the records.
    WriteRecords(FlatFieldVKTII);
    Make();
    ASSERT_TRUE(Run());
    EXPECT_EQ((std::vector<std::string>{"True"}), Published("CheckDone"));
    EXPECT_EQ((std::vector<std::string>{"Type 1 (TN7 II)"}), Published("OutputValue1"));
}

TEST_F(ReadFlatField, TheOlderSoftwareTakesTheOlderTableAlsoWithTheTN7IISet) {
    WriteTN7IIFilterSet();
    Connect({"--app-version", "1.4.9"});
    // No run is needed, as the table is already chosen once the check has been made.
    EXPECT_EQ(FlatFieldVKTI, Make().FlatFieldType());
}

TEST(FlatFieldTraceMessage, SixParametersEachAfterOneSpace) {
    TVktFilters filters;
    // Filters that have not been updated hold -1 in each of the six parameters.
    EXPECT_EQ(" -1 -1 -1 -1 -1 -1", TReadFlatFieldParameter::GetTraceMessage(filters.GetEmFilter(0)));
    // Only the last six arguments are traced; the 100 before them is not. The values cover a
    // negative, a zero and a nine-digit number, which must appear without padding or digit
    // grouping.
    filters.GetExFilter(2).Update(2, 483, 20, 1, 20240101, 100, 1, -2, 30, 0, 5, 100000000);
    EXPECT_EQ(" 1 -2 30 0 5 100000000", TReadFlatFieldParameter::GetTraceMessage(filters.GetExFilter(2)));
}

} // namespace FlatFieldParametersTests
