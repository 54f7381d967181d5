// The flat-field measurement's parameter and result lists: entries, built-in values, loading from the check
// parameter file (in a folder of the test's own) with a missing entry and values out of range.

#include "service/checks/flatfield/MeasureFlatFieldParameters.h"

#include "service/checks/core/CheckFiles.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/testsupport/FacadeProbe.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <map>

using namespace FieldFlatCheck;
using namespace CheckCore;

namespace {

// WriteFile has the same number as text in its Check element; the two must change together.
constexpr int kCheckId = 2207;

// One expected entry. The limits are doubles so that one table serves integer and float entries;
// for text entries they are not compared. Default and InFile differ in each row, so a test can
// tell built-in values from loaded ones.
struct TEntry {
    const char* Name;
    TTPType Type;
    double Min, Max;
    const char* Unit;
    const char* Default; // as the file writes it
    const char* InFile;  // another value in range, for the file
};

// In list order.
const TEntry kEntries[] = {
    {"MWPBarcodeRight", tptText, 0, 0, "", "01005754", "R-0042"},
    {"MWPBarcodeLeft", tptText, 0, 0, "", "01005754", "L-0043"},
    {"HoldTime", tptNumber, 0, 100, "s", "10", "12"},
    {"Volume", tptNumber, 1, 20, "ul", "3", "4"},
    {"BlockTemperature", tptNumber, 30, 100, "°C", "55", "60"},
    {"WarmingTime", tptNumber, 0, 200, "min", "25", "30"},
    {"NoOfMeasurements", tptNumber, 1, 100, "", "20", "5"},
    {"ExposureTime", tptNumber, 1, 10000, "ms", "500", "400"},
    {"MaxTolerance", tptFloat, 0, 100, "%", "8", "7.5"},
    {"MinRawValue", tptNumber, 0, 65535, "", "5000", "4000"},
    {"MaxRawValue", tptNumber, 0, 65535, "", "15000", "16000"},
    {"MaxSymFaktor", tptFloat, 0, 100, "%", "10", "12.5"},
    {"CoverTemperature", tptNumber, 20, 120, "°C", "100", "110"},
};

// Spelled out here because LoadOrder is private. Unlike in kEntries, Volume and HoldTime come
// after MaxRawValue, which decides what is still unassigned when loading stops early.
const char* const kLoadOrder[] = {"MWPBarcodeRight", "MWPBarcodeLeft", "BlockTemperature", "WarmingTime",
                                  "NoOfMeasurements", "ExposureTime", "MaxTolerance", "MinRawValue",
                                  "MaxRawValue", "Volume", "HoldTime", "MaxSymFaktor", "CoverTemperature"};

// Brings a value into the form the table uses. Floats do not go through std::to_string, which
// would turn 7.5 into 7.500000 and match no row.
std::string ValueText(const TParameter& p) {
    switch (p.ParameterType()) {
    case tptNumber: return std::to_string(p.Value());
    case tptFloat: return Rtl::FloatToStr(p.FloatValue());
    default: return p.TextValue();
    }
}

// Gives each test its own folder for the parameter file and a facade whose recorded error lines
// can be compared.
class FlatFieldLists : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes the C library's decimal sign a point, as in 7.5 and 12.5 of the table.
        std::setlocale(LC_ALL, "C");
        SetCheckFilesFolder(Folder.Path().string());
    }
    // The folder setting lies outside the fixture and would outlast the test, while Folder ends
    // with it.
    void TearDown() override { SetCheckFilesFolder(""); }
    // The check's element with the entries' file values, some replaced or left out.
    void WriteFile(const std::map<std::string, std::string>& replaced, const std::string& missing = "") {
        // Only the value can be replaced; limits and unit still come from the table. Replacing
        // BlockTemperature by 25 writes value 25 with the limits 30 and 100, a value out of its
        // range. Texts go in unescaped, so a replacement must not contain a quote or an ampersand.
        std::string settings;
        for (const TEntry& e : kEntries) {
            if (e.Name == missing) continue;
            const auto r = replaced.find(e.Name);
            settings += std::string("<P name=\"") + e.Name + "\" value=\"" + (r == replaced.end() ? e.InFile : r->second) +
                        "\" lowerLimit=\"" + std::to_string(int(e.Min)) + "\" upperLimit=\"" +
                        std::to_string(int(e.Max)) + "\" unit=\"" + e.Unit + "\"/>";
        }
        // An existing folder is no error here, so a test can call this again and overwrite the
        // file.
        std::filesystem::create_directories(Folder.Path() / "checkData");
        // The stream is a temporary that is closed at the end of the statement, so the file is
        // complete before a list reads it.
        std::ofstream(Folder.File("checkData/DiagnosticChecksParameter.xml"), std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Checks><Check id=\"2207\"><G>" << settings
            << "</G></Check></Checks>";
    }
    // Looks an entry up by name, so that tests can walk the load order without knowing slots. The
    // reference is valid only as long as the list; an unknown name throws and fails the test.
    const TParameter& Entry(const TMeasureFlatFieldParameters& list, const std::string& name) {
        for (int slot = 1; slot <= list.NumberOfEntries(); ++slot)
            if (list.Parameter(slot)->Name() == name) return *list.Parameter(slot);
        throw std::runtime_error("no entry " + name);
    }
    TnTest::TempFolder Folder;
    ServiceTestKit::TFacadeScope Facade;
};

} // namespace

TEST_F(FlatFieldLists, ParametersInTheirOrderWithTypesRangesAndUnits) {
    TMeasureFlatFieldParameters list(kCheckId);
    // Stops the test if the count is wrong, as the loop below relies on thirteen slots.
    ASSERT_EQ(list.NumberOfEntries(), 13);
    for (int slot = 1; slot <= 13; ++slot) {
        // Slots count from 1 and the table from 0: slot 3, HoldTime, is row 2.
        const TEntry& e = kEntries[slot - 1];
        const TParameter& p = *list.Parameter(slot);
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(p.Name(), e.Name);
        EXPECT_EQ(p.ParameterType(), e.Type);
        EXPECT_EQ(p.Kind(), tpkParameter);
        EXPECT_EQ(p.State(), tpsNotAssigned);
        EXPECT_EQ(p.ParameterUnit(), e.Unit);
        if (e.Type == tptNumber) {
            EXPECT_EQ(p.MinValue(), int(e.Min));
            EXPECT_EQ(p.MaxValue(), int(e.Max));
        } else if (e.Type == tptFloat) {
            EXPECT_EQ(p.MinFloatValue(), e.Min);
            EXPECT_EQ(p.MaxFloatValue(), e.Max);
        } else {
            EXPECT_TRUE(p.ValidTexts().empty());
        }
    }
    // Compares addresses, not values: accessor and slot must give the very same entry.
    EXPECT_EQ(&list.CoverTemperature(), list.Parameter(13));
    EXPECT_EQ(&list.HoldTime(), list.Parameter(3));
    // The expected coefficients are the first generation's table.
    const TFlatFieldParameter table(FlatFieldVKTI);
    // Filters and parameters both count from 1, which makes 36 values to compare with a separately
    // built table.
    for (int filter = 1; filter <= 6; ++filter)
        for (int param = 1; param <= 6; ++param)
            EXPECT_EQ(list.FlatFieldParameter().ExFlatfieldParam(filter, param), table.ExFlatfieldParam(filter, param));
}

// State and value are both checked. MaxTolerance is a float entry given the integer 8 and must
// read as "8".
TEST_F(FlatFieldLists, BuiltInValuesAllAssigned) {
    TMeasureFlatFieldParameters list(kCheckId);
    EXPECT_TRUE(list.ReadFromDB());
    for (const TEntry& e : kEntries) {
        const TParameter& p = Entry(list, e.Name);
        EXPECT_EQ(p.State(), tpsAssigned) << e.Name;
        EXPECT_EQ(ValueText(p), e.Default) << e.Name;
    }
    // A refused value would have been reported, so no error line may have been recorded.
    EXPECT_TRUE(Facade.Lines("error|").empty());
}

TEST_F(FlatFieldLists, FileValuesAndAMissingCoverTemperature) {
    WriteFile({});
    {
        TMeasureFlatFieldParameters list(kCheckId);
        EXPECT_TRUE(list.ReadFromXML());
        for (const TEntry& e : kEntries) EXPECT_EQ(ValueText(Entry(list, e.Name)), e.InFile) << e.Name;
    }
    // CoverTemperature is the last to be loaded, so leaving it out still lets the other twelve
    // load. Any earlier entry missing would leave those after it unassigned too.
    WriteFile({}, "CoverTemperature");
    // A new list is needed: the first one already held the file's values, which would hide an
    // entry that was not loaded.
    TMeasureFlatFieldParameters list(kCheckId);
    EXPECT_FALSE(list.ReadFromXML());
    int loaded = 0;
    for (const TEntry& e : kEntries) {
        const TParameter& p = Entry(list, e.Name);
        if (std::string(e.Name) == "CoverTemperature") {
            EXPECT_EQ(p.State(), tpsNotAssigned);
            continue;
        }
        EXPECT_EQ(ValueText(p), e.InFile) << e.Name;
        // Adds 1 for an assigned entry and 0 otherwise.
        loaded += p.State() == tpsAssigned;
    }
    EXPECT_EQ(loaded, 12);
}

// Three cases put a value just or well outside its limits: 25 under 30, 0 under 1 and 121 over
// 120. Each expects two error lines, first from the entry, then from the handler. The fourth
// leaves Volume out, which makes loading fail without an error line. The lines are compared
// character by character.
TEST_F(FlatFieldLists, LoadingStopsAtTheFirstEntryThatFails) {
    struct TCase {
        std::map<std::string, std::string> Replaced;
        std::string Missing, FailsAt;
        std::vector<std::string> Errors;
    } cases[] = {
        {{{"BlockTemperature", "25"}},
         "",
         "BlockTemperature",
         {"error|640000006|2|TParameter|0|640000006 The integer parameter with the value = 25is not in range.",
          "error|640000009|2|TParameterHandler|0|640000009 The integer parameter Name BlockTemperaturecould not be set."}},
        {{{"ExposureTime", "0"}},
         "",
         "ExposureTime",
         {"error|640000006|2|TParameter|0|640000006 The integer parameter with the value = 0is not in range.",
          "error|640000009|2|TParameterHandler|0|640000009 The integer parameter Name ExposureTimecould not be set."}},
        {{{"CoverTemperature", "121"}},
         "",
         "CoverTemperature",
         {"error|640000006|2|TParameter|0|640000006 The integer parameter with the value = 121is not in range.",
          "error|640000009|2|TParameterHandler|0|640000009 The integer parameter Name CoverTemperaturecould not be set."}},
        {{}, "Volume", "Volume", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FailsAt);
        // Drops the lines recorded by the case before, which would otherwise be counted for this
        // one.
        Facade.Clear();
        WriteFile(c.Replaced, c.Missing);
        TMeasureFlatFieldParameters list(kCheckId);
        EXPECT_FALSE(list.ReadFromXML());
        // True until the failing name is met. For ExposureTime, sixth in the load order, the five
        // names before it must be assigned and the seven after it not.
        bool before = true;
        for (const char* name : kLoadOrder) {
            const TParameter& p = Entry(list, name);
            // FailsAt is a std::string, so this compares the text and not the pointers. The
            // failing entry itself skips the state check below.
            if (name == c.FailsAt) {
                before = false;
                // A refused file value stays stored, its limits and unit do not replace the entry's.
                if (!c.Replaced.empty()) {
                    EXPECT_EQ(ValueText(p), c.Replaced.at(name));
                }
                continue;
            }
            EXPECT_EQ(p.State(), before ? tpsAssigned : tpsNotAssigned) << name;
        }
        EXPECT_EQ(Facade.Lines("error|"), c.Errors);
    }
    // The limits stay the list's own after a refused value.
    WriteFile({{"BlockTemperature", "25"}});
    // The list is built after the loop with a new file, as those of the cases are gone by then.
    TMeasureFlatFieldParameters list(kCheckId);
    list.ReadFromXML();
    EXPECT_EQ(list.BlockTemperature().MinValue(), 30);
}

TEST_F(FlatFieldLists, ResultsForBothPlateSizes) {
    // The expected counts are 23 fixed entries plus two means per well: 23 + 2 x 96 = 215 and 23 +
    // 2 x 384 = 791.
    for (const auto& [wells, entries] : std::vector<std::pair<int, int>>{{96, 215}, {384, 791}}) {
        SCOPED_TRACE(wells);
        TMeasureFlatFieldResults results(wells);
        ASSERT_EQ(results.NumberOfEntries(), entries);
        EXPECT_EQ(results.Parameter(1)->Name(), "Run 1 finished");
        EXPECT_EQ(results.Parameter(4)->Name(), "Run 2 Values in Range");
        EXPECT_EQ(results.Parameter(4)->TrueText(), "Yes");
        EXPECT_EQ(results.Parameter(4)->FalseText(), "No");
        EXPECT_EQ(results.Parameter(5)->Name(), "Coefficient A");
        EXPECT_EQ(results.Parameter(10)->Name(), "Coefficient F");
        EXPECT_EQ(results.Parameter(11)->Name(), "Max Abw. der Kontrolle");
        EXPECT_EQ(results.Parameter(14)->Name(), "Symmetrie Factor");
        EXPECT_EQ(results.Parameter(14)->ParameterUnit(), "%");
        EXPECT_EQ(results.Parameter(23)->Name(), "Min Mittel Fit");
        EXPECT_EQ(results.Parameter(24)->Name(), "Mittelwert Run1 #1");
        // The last mean of run 1 is slot 119 for 96 wells and 407 for 384; run 2 starts in the
        // slot after it.
        EXPECT_EQ(results.Parameter(23 + wells)->Name(), "Mittelwert Run1 #" + std::to_string(wells));
        EXPECT_EQ(results.Parameter(24 + wells)->Name(), "Mittelwert Run2 #1");
        EXPECT_EQ(results.Parameter(entries)->Name(), "Mittelwert Run2 #" + std::to_string(wells));
        EXPECT_EQ(&results.Mean(2, wells), results.Parameter(entries));
        EXPECT_EQ(&results.Mean(1, 1), results.Parameter(24));
        // With 96 wells, well 97 has a place in the array but no entry; with 384, well 385 has no
        // place at all. Both must throw.
        EXPECT_THROW(results.Mean(1, wells + 1), std::out_of_range);
        for (int slot = 1; slot <= entries; ++slot) {
            EXPECT_EQ(results.Parameter(slot)->Kind(), tpkResult) << slot;
            EXPECT_EQ(results.Parameter(slot)->State(), tpsNotAssigned) << slot;
        }
    }
    // The first number above the limit of 384 wells.
    EXPECT_THROW(TMeasureFlatFieldResults(385), Rtl::ERangeError);
}

TEST_F(FlatFieldLists, CoefficientsSpanTheIntegersButTheSmallest) {
    TMeasureFlatFieldResults results(96);
    for (int i = 0; i < kFlatFieldCoefficients; ++i) {
        TParameter& c = results.Coefficient(i);
        EXPECT_EQ(c.Name(), std::string("Coefficient ") + char('A' + i));
        EXPECT_EQ(c.MinValue(), -2147483646);
        EXPECT_EQ(c.MaxValue(), 2147483647);
        // Unassigned it reads as one below its minimum, still an integer.
        EXPECT_EQ(c.GetValue(), -2147483647);
    }
    EXPECT_TRUE(results.Coefficient(0).SetValue(std::int32_t(-2147483646)));
    // Written as a difference because 2147483648 does not fit a 32-bit int, so the plain negative
    // literal would have a wider type.
    EXPECT_FALSE(results.Coefficient(0).SetValue(std::int32_t(-2147483647 - 1)));
    EXPECT_TRUE(results.Coefficient(5).SetValue(std::int32_t(2147483647)));
    // The upper limit itself is accepted and the next number refused.
    EXPECT_TRUE(results.MinMittelFit().SetValue(std::int32_t(65535)));
    EXPECT_FALSE(results.MinMittelFit().SetValue(std::int32_t(65536)));
}
