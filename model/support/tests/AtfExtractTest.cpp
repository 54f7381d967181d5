// What the legacy importer takes from an ATF file set: sample and program records and their lists, the name
// tables and texts, the program list, the data extractor's samples, data sets, searches and merging, the legacy
// colour compensation and the summary text. Data sets are compared with values computed here.

#include "model/support/impTNS3ATFUtil.h"
#include "model/support/uAbtCC.h"
#include "model/support/uatfData.h"
#include "model/support/uatfDataExtractor.h"

#include "foundation/util/numerics/tcData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/testsupport/FuzzSeeds.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace AtfExtractTests {

using namespace BaseModelSupport;
using BaseRuntime::ItcDataSet;
using BaseRuntime::ItcVecFloatPair;

// Lines, FloText and MakeCC end each line with this, and WriteText opens its file in binary mode,
// so the two characters reach the disk unchanged on every platform.
const std::string CRLF = "\r\n";

// An existing file of that name is replaced. The stream closes when the function returns, so the
// whole text is written out before the caller starts an import.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The last entry gets a line end too, so sections can be joined with a plain +, as in
// SamplesSection + ProgramsSection. An empty entry gives a blank line, which is how
// ProgramsSection parts its programs.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines) text += l + CRLF;
    return text;
}

// Seventeen significant digits let a double survive the way through text and back without change.
// The decimal separator follows the current C locale, so a test that runs under another locale
// must keep to whole numbers, as ThePartsExampleInEveryLocale does.
std::string Num(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// Sets the C locale for one block and puts the old one back on leaving, also when an assertion
// returns early. The old name is copied into a string because a later setlocale call may overwrite
// the buffer it came from. If the named locale is not installed, setlocale changes nothing and the
// block runs in the old one.
class LocaleScope {
public:
    explicit LocaleScope(const char* name) : FOld(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, name); }
    ~LocaleScope() { std::setlocale(LC_ALL, FOld.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    std::string FOld;
};

// One FLO row of the twelve-column form.
struct Row {
    // Tests fill rows by position, so the order of the fields here is part of every row literal:
    // sample, program, segment, cycle, time, temperature, then the three channels and their gains.
    int Sample, Program, Segment, Cycle;
    double Time, Temperature;
    double F[3];
    // Rows that leave the gains out get 1, so dividing by them does not change the fluorescence
    // values.
    double G[3] = {1, 1, 1};
};

// Writes the rows in the order given and without a heading line. That order becomes the
// acquisition index which the search tests compare, so rows must be listed by ascending time
// unless disorder is the point of the test.
std::string FloText(const std::vector<Row>& rows) {
    std::string text;
    for (const Row& r : rows)
        text += std::to_string(r.Sample) + "\t" + std::to_string(r.Program) + "\t" + std::to_string(r.Segment) + "\t" +
                std::to_string(r.Cycle) + "\t" + Num(r.Time) + "\t" + Num(r.Temperature) + "\t" + Num(r.F[0]) + "\t" +
                Num(r.F[1]) + "\t" + Num(r.F[2]) + "\t" + Num(r.G[0]) + "\t" + Num(r.G[1]) + "\t" + Num(r.G[2]) + CRLF;
    return text;
}

// Fields are name, rotor position, type letter, number of the copied sample, concentration and
// notes. Four samples mean four curves in every data set from CreateDataSet, although BasicRows
// has rows for samples 1 and 2 only.
const std::string SamplesSection =
    Lines({"^Sample Data:", "S1\t3\tS\t0\t1000\t", "NTC\t0\tN\t0\t0\t", "Pos\t5\tP\t2\t0.5\tnote", "Unk\t0\tU\t0\t0\t"});

// The last two numbers of a program's first line pick the numerator and denominator fluor: 1 and 0
// give frF1, 2 and 1 give frF2F1, and 3 and 3 give frUnknown, as the program list test checks. The
// third program has no acquiring segment until that test changes its mode.
const std::string ProgramsSection = Lines({"^Programs2:", "[0,0,0]", "40\t0\t2\t1\t0", "95\t15\t20\t0\t0\t0\t0",
                                           "60\t30\t20\t0\t0\t0\t1", "", "[1,0,0]", "1\t0\t2\t2\t1",
                                           "95\t15\t20\t0\t0\t0\t2", "", "[2,0,0]", "3\t0\t2\t3\t3",
                                           "95\t15\t20\t0\t0\t0\t0"});

// A set on disk, read through the data set; its extractor.
struct SetFixture {
    // Declared first and therefore destroyed last, after the extractor and the data have been
    // released.
    TnTest::TempFolder Folder;
    Rtl::Intf<IatfData> Data;
    // Created without data, so the fixture is of use only after Make has run. The extractor
    // outlives a failed import and then simply has no set.
    Rtl::Intf<IatfDataExtractor> Extractor = CoatfDataExtractor::CreateInstance();
    // Reaches the methods that the tests call on the class itself, such as the two acquisition
    // searches. The pointer owns nothing and is good only as long as Extractor holds the object.
    TatfDataExtractor* Object() { return dynamic_cast<TatfDataExtractor*>(Extractor.get()); }

    // Writes the three files under one base name, imports them through the FLO name and hands the
    // result to the extractor. A test passes its own temperature text when it checks that curve,
    // and its own name when the name shows in the summary.
    void Make(const std::string& abt, const std::vector<Row>& rows, const std::string& tem = "0\t95\r\n30\t60\r\n",
              const std::string& name = "run") {
        WriteText(Folder.File(name + ".ABT"), abt);
        WriteText(Folder.File(name + ".FLO"), FloText(rows));
        WriteText(Folder.File(name + ".TEM"), tem);
        // Adding the character '\0' puts a real zero byte between the three texts, so one seed
        // holds the whole set and can be split again. Every set a test makes is handed on for all
        // three targets.
        const std::string set = abt + '\0' + FloText(rows) + '\0' + tem;
        for (const char* target : {"atf_data", "atf_extract", "atf_import"}) TnTest::KeepFuzzSeed(target, set);
        Data = CoatfData::CreateInstance();
        // The disk holds the extension in capitals while the import is asked for it in small
        // letters, so on a file system that minds case the lookup has to match names regardless of
        // it.
        Data->ImportFile(Folder.File(name + ".flo"));
        // A failed assertion returns from Make, not from the calling test. SetData is then skipped
        // and the test goes on with an extractor that has no set, so later failures can follow
        // from this one.
        ASSERT_TRUE(Data->GetIsValid()) << Data->GetErrorMessage();
        Extractor->SetData(Data.get());
    }
};

// Two samples over three cycles, times 0, 10, ... 50, with one cycle-0 row in the middle.
std::vector<Row> BasicRows() {
    std::vector<Row> rows;
    for (int cycle = 1; cycle <= 3; ++cycle)
        for (int sample = 1; sample <= 2; ++sample) {
            // Samples take turns within a cycle: cycle 2 of sample 1 falls at (1 * 2 + 0) * 10 =
            // 20 and cycle 2 of sample 2 at 30.
            const double time = ((cycle - 1) * 2 + sample - 1) * 10.0;
            // F1 names its own row: 203 can only be sample 2 in cycle 3. The gains differ from 1
            // and from each other, so a division that was not asked for would show.
            rows.push_back({sample, 0, 2, cycle, time, 60.0 + cycle, {100.0 * sample + cycle, 50.0 + cycle, 25.0 * sample}, {2, 4, 5}});
        }
    // Index 3 lies between the rows at 20 and 30, which keeps the times ascending for the
    // searches. The row counts as an acquisition there, but is left out of the curves by
    // CreateDataSet.
    rows.insert(rows.begin() + 3, Row{1, 0, 2, 0, 25, 61, {7, 7, 7}});
    return rows;
}

// Copies one curve out as pairs of X and Y so that whole curves can be compared in one
// expectation. The length is taken from X, so Y must have at least as many values.
std::vector<std::pair<double, double>> Points(ItcDataSet* set, int curve) {
    Rtl::Intf<ItcVecFloatPair> pair;
    set->GetItem(curve, pair);
    Rtl::Intf<BaseRuntime::ItcVecFloat> x, y;
    pair->GetX(x);
    pair->GetY(y);
    BaseRuntime::TtcDoubleArray xs, ys;
    x->GetData(xs);
    y->GetData(ys);
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < xs.Length(); ++i) points.emplace_back(xs[i], ys[i]);
    return points;
}

// The tolerance grows with the expected value: 200 allows a difference of 2e-10. The tiny constant
// keeps it above zero when 0 is expected.
void ExpectRelative(double actual, double expected) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-12 + 1e-300) << "expected " << expected;
}

// ---- Records

TEST(LegacyRecords, SampleAssignCloneAndListErrors) {
    // The raw pointer gives access to the setters of the class, while the interface pointer beside
    // it keeps the object alive to the end of the test.
    TtnSample* sample = Rtl::New<TtnSample>();
    Rtl::Intf<Itn3Sample> keep(static_cast<Itn3Sample*>(sample));
    sample->SetConcentration(1.5L);
    sample->SetCopyOf(2);
    sample->SetHasRotorPosition(true);
    sample->SetIndex(3);
    sample->SetName("A");
    sample->SetNotes("n");
    sample->SetNumber(4);
    sample->SetRotorPosition(5);
    sample->SetSampleType(stPositive);
    Rtl::Intf<Itn3Samples> list = Cotn3Samples::CreateInstance();
    auto copy = list->Add();
    copy->Assign(sample);
    EXPECT_EQ(copy->GetConcentration(), 1.5L);
    EXPECT_EQ(copy->GetCopyOf(), 2);
    EXPECT_TRUE(copy->GetHasRotorPosition());
    EXPECT_EQ(copy->GetIndex(), 3);
    EXPECT_EQ(copy->GetName(), "A");
    EXPECT_EQ(copy->GetNotes(), "n");
    EXPECT_EQ(copy->GetNumber(), 4);
    EXPECT_EQ(copy->GetRotorPosition(), 5);
    EXPECT_EQ(copy->GetSampleType(), stPositive);
    // Assigning from none clears.
    copy->Assign(nullptr);
    EXPECT_EQ(copy->GetName(), "");
    EXPECT_EQ(copy->GetNumber(), 0);
    EXPECT_FALSE(copy->GetHasRotorPosition());
    EXPECT_EQ(copy->GetSampleType(), stUnknown);

    list->Add()->Assign(sample);
    auto clone = list->Clone();
    ASSERT_EQ(clone->Count(), 2);
    // The clone must hold records of its own. Different addresses show that, and renaming the
    // clone's record below must leave the source list at "A".
    EXPECT_NE(clone->GetItem(1).get(), list->GetItem(1).get());
    clone->GetItem(1)->SetName("changed");
    EXPECT_EQ(list->GetItem(1)->GetName(), "A");
    EXPECT_EQ(Cotn3Samples::CreateInstance()->Clone()->Count(), 0);
    list->SetItem(0, clone->GetItem(1).get());
    EXPECT_EQ(list->GetItem(0)->GetName(), "changed");

    // Index 2 equals the count, the first value out of range, and the message has to carry the
    // index that was asked for.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EListError>([&] { list->GetItem(2); }), "List index out of bounds (2)");
    EXPECT_THROW(list->SetItem(-1, sample), Rtl::EListError);
    // Put takes a record of another kind without complaint, and the mismatch comes out only when
    // GetItem asks for a sample.
    Rtl::Intf<Itn3Protocol> foreign(static_cast<Itn3Protocol*>(Rtl::New<TtnProtocol>()));
    list->Put(0, foreign.get());
    EXPECT_THROW(list->GetItem(0), Rtl::EIntfCastError);
}

TEST(LegacyRecords, ProgramDefaultsNameTablesAndTexts) {
    TtnProtocol* record = Rtl::New<TtnProtocol>();
    Rtl::Intf<Itn3Protocol> keep(static_cast<Itn3Protocol*>(record));
    // Both indexes count from 0, so -1 is what tells a record that has not been filled from one
    // that points at the first program or segment.
    EXPECT_EQ(keep->GetProgramIndex(), -1);
    EXPECT_EQ(keep->GetSegmentIndex(), -1);
    EXPECT_EQ(keep->GetSegmentValue(), 0);
    EXPECT_EQ(keep->GetYAxis(), frUnknown);
    EXPECT_EQ(keep->GetProgramType(), abtptUnknown);
    EXPECT_FALSE(keep->GetIsCycling());
    EXPECT_EQ(keep->GetStartTime(), 0);

    EXPECT_EQ(TN3_Y_AXIS_NAMES.size(), 13u);
    EXPECT_EQ(TN3_Y_AXIS_NAMES_NOSLASH.size(), 13u);
    EXPECT_EQ(TN3_Y_AXIS_NAMES[frNone], "None");
    EXPECT_EQ(TN3_Y_AXIS_NAMES_NOSLASH[frNone], "None");
    EXPECT_EQ(TN3_Y_AXIS_NAMES_NOSLASH[frF2bF1], "F2-Back-F1");
    EXPECT_EQ(TN3_X_AXIS_NAMES[xaCycles], "Cycles");
    // The first nine names differ between the tables only in the separator. The loop stops there
    // because the Back names keep a dash in both tables, as in "F3/Back-F1", and replacing every
    // dash would give "F3/Back/F1".
    for (std::size_t i = 0; i < 9; ++i) {
        std::string slashed = TN3_Y_AXIS_NAMES_NOSLASH[i];
        for (char& c : slashed)
            if (c == '-') c = '/';
        EXPECT_EQ(slashed, TN3_Y_AXIS_NAMES[i]);
    }
    EXPECT_EQ(TN3_Y_AXIS_NAMES[frF3bF1], "F3/Back-F1");
    const std::pair<Ttn3YAxis, const char*> axes[] = {{frF1, "F1"},          {frF3F2, "F3/F2"}, {frF2bF1, "F2/F1 back"},
                                                      {frF3bF1, "F3/F1 back"}, {frNone, "None"},  {frUnknown, "Unknown"}};
    for (const auto& [axis, text] : axes) EXPECT_EQ(AsString(axis), text);
    // A value outside the enumeration must come out as a text too, not as a read past a table.
    EXPECT_EQ(AsString(static_cast<Ttn3YAxis>(40)), "Unknown");

    struct Case {
        const char* Header;
        const char* Text;
    };
    // The date field counts days with the time as a fraction, so the .5 in 37623.5 is noon. With
    // 2958465 there the text has no run date. The source loses its folder and last extension only,
    // so src.v2.flo gives src.v2, while the compensation file keeps its extension. Each later part
    // brings its own leading space, hence the space at the start of some texts and the double one
    // after the comma.
    const Case cases[] = {
        {"", "[CCC description not available]"},
        {"?2.01?2958465??C:\\cc\\X1.ccc??", "X1.ccc"},
        {"?2.01?37623.5???", " run on Jan 02, 2003 12:00:00"},
        {"?2.01?37623.5?D:\\cal\\source.flo?C:\\cc\\X1.ccc?", "X1.ccc based on source,  run on Jan 02, 2003 12:00:00"},
        {"?2.01?2958465?/data/src.v2.flo??", " based on src.v2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Header);
        TAbtCCHeaderInfo* info = Rtl::New<TAbtCCHeaderInfo>();
        Rtl::Intf<IAbtCCHeaderInfo> keepInfo(static_cast<IAbtCCHeaderInfo*>(info));
        info->SetAsABTString(c.Header);
        EXPECT_EQ(AsString(keepInfo.get()), c.Text);
    }
}

TEST(LegacyProgramList, AcquiringSegmentsAxesAndSpans) {
    SetFixture s;
    std::vector<Row> rows = BasicRows();
    // Two rows for program 1 give its segment a time span of its own, 100 to 120, apart from the 0
    // to 50 of program 0.
    rows.push_back({1, 1, 1, 1, 100, 60, {1, 1, 1}});
    rows.push_back({1, 1, 1, 1, 120, 60, {1, 1, 1}});
    s.Make(SamplesSection + ProgramsSection, rows);
    Rtl::Intf<Itn3Protocols> list = Cotn3Protocols::CreateInstance();
    list->Build(s.Data.get());
    EXPECT_EQ(list->GetData().get(), s.Data.get());
    // Program 0: segment 2 acquires; program 1: its one continuous segment; program 2: none.
    ASSERT_EQ(list->Count(), 2);
    auto first = list->GetItem(0);
    EXPECT_EQ(first->GetProgramIndex(), 0);
    // The index counts from 0 and the value from 1, as the FLO rows do, so the second segment has
    // index 1 and value 2.
    EXPECT_EQ(first->GetSegmentIndex(), 1);
    EXPECT_EQ(first->GetSegmentValue(), 2);
    EXPECT_EQ(first->GetYAxis(), frF1);
    EXPECT_TRUE(first->GetIsCycling());
    EXPECT_EQ(first->GetStartTime(), 0);
    EXPECT_EQ(first->GetEndTime(), 50);
    auto second = list->GetItem(1);
    EXPECT_EQ(second->GetProgramIndex(), 1);
    EXPECT_EQ(second->GetYAxis(), frF2F1);
    EXPECT_FALSE(second->GetIsCycling());
    EXPECT_EQ(second->GetStartTime(), 100);
    EXPECT_EQ(second->GetEndTime(), 120);
    EXPECT_EQ(second->GetDescription(), s.Data->GetFileABT()->GetPrograms()->GetItem(1)->GetDescription());
    EXPECT_THROW(list->GetItem(2), Rtl::EListError);

    // A segment without rows of its own spans the whole run; without rows at all both times are 0.
    auto program = Rtl::Supports<IAbtProgramImpl>(s.Data->GetFileABT()->GetPrograms()->GetItem(2));
    auto segment = Rtl::Supports<IAbtSegmentImpl>(program->GetSegments()->GetItem(0));
    // Gives the third program an acquiring segment although no row belongs to it. The next Build
    // must replace the earlier entries: the count becomes 3, not 5.
    segment->SetAcquisitionMode(abtsmStep);
    list->Build(s.Data.get());
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetItem(2)->GetYAxis(), frUnknown);
    EXPECT_EQ(list->GetItem(2)->GetStartTime(), 0);
    EXPECT_EQ(list->GetItem(2)->GetEndTime(), 120);
    // Parsing from no node empties the FLO rows while the programs stay, so the list keeps its
    // third entry but has no times left to take a span from.
    Rtl::Supports<IatfFileFLOImpl>(s.Data->GetFileFLO())->ParseXML(nullptr);
    list->Build(s.Data.get());
    EXPECT_EQ(list->GetItem(2)->GetStartTime(), 0);
    EXPECT_EQ(list->GetItem(2)->GetEndTime(), 0);
}

TEST(LegacyProgramList, NumeratorDenominatorTable) {
    // A channel over One is the plain channel and two different channels give their ratio. A
    // channel over itself, One as numerator, and Unknown on either side all give frUnknown.
    const Ttn3YAxis expected[5][5] = {
        // denominator: One, F1, F2, F3, Unknown
        {frUnknown, frUnknown, frUnknown, frUnknown, frUnknown}, // numerator One
        {frF1, frUnknown, frF1F2, frF1F3, frUnknown},            // F1
        {frF2, frF2F1, frUnknown, frF2F3, frUnknown},            // F2
        {frF3, frF3F1, frF3F2, frUnknown, frUnknown},            // F3
        {frUnknown, frUnknown, frUnknown, frUnknown, frUnknown}, // Unknown
    };
    for (int n = 0; n < 5; ++n)
        for (int d = 0; d < 5; ++d)
            EXPECT_EQ(TtnProtocols::YAxisOf(static_cast<TAbtProgramFluor>(n), static_cast<TAbtProgramFluor>(d)),
                      expected[n][d])
                << n << "/" << d;
    // 200 lies outside the enumeration, so the lookup must check its range before it uses the
    // value as an index.
    EXPECT_EQ(TtnProtocols::YAxisOf(static_cast<TAbtProgramFluor>(200), abtpfOne), frUnknown);
}

// ---- The extractor

TEST(AtfExtractor, ValidityAnswersWithoutASet) {
    auto extractor = CoatfDataExtractor::CreateInstance();
    auto* object = dynamic_cast<TatfDataExtractor*>(extractor.get());
    EXPECT_FALSE(extractor->GetIsValid());
    EXPECT_FALSE(extractor->GetGotF());
    // Without a valid set the count is -1, which keeps it apart from a set that has no samples.
    // Lists and data sets are still returned, but empty, so callers can use them without a null
    // check.
    EXPECT_EQ(extractor->GetSampleCount(), -1);
    EXPECT_EQ(extractor->GetSamples()->Count(), 0);
    EXPECT_EQ(extractor->GetDescription(), "");
    EXPECT_EQ(extractor->CreateTemperatureDataSet()->GetSize(), 0);
    EXPECT_EQ(extractor->CreateDataSet(cdsCycle, nullptr, 0, 100, frF1, false, false)->GetSize(), 0);
    EXPECT_EQ(object->FirstAcquisitionAtOrAfter(0), -1);
    EXPECT_EQ(object->LastAcquisitionAtOrBefore(0), -1);
    // An invalid set counts as none, but its GotF flag is still answered.
    auto data = CoatfData::CreateInstance();
    extractor->SetData(data.get());
    EXPECT_FALSE(extractor->GetIsValid());
    EXPECT_EQ(extractor->GetData().get(), data.get());
    EXPECT_EQ(extractor->GetSampleCount(), -1);
}

TEST(AtfExtractor, SamplesAndTemperatureDataSet) {
    SetFixture s;
    s.Make(SamplesSection, BasicRows(), "0\t95\r\n30\t60\r\n60\t72\r\n");
    EXPECT_EQ(s.Extractor->GetSampleCount(), 4);
    auto samples = s.Extractor->GetSamples();
    ASSERT_EQ(samples->Count(), 4);
    const Ttn3SampleType types[] = {stStandard, stNegative, stPositive, stUnknown};
    for (int i = 0; i < 4; ++i) {
        // The index counts from 0 and the number from 1. The number is what the FLO rows refer to.
        EXPECT_EQ(samples->GetItem(i)->GetIndex(), i);
        EXPECT_EQ(samples->GetItem(i)->GetNumber(), i + 1);
        EXPECT_EQ(samples->GetItem(i)->GetSampleType(), types[i]);
    }
    EXPECT_EQ(samples->GetItem(0)->GetConcentration(), 1000);
    EXPECT_EQ(samples->GetItem(0)->GetRotorPosition(), 3);
    EXPECT_TRUE(samples->GetItem(0)->GetHasRotorPosition());
    // Rotor position 0 in the file stands for no position, as the second sample shows.
    EXPECT_FALSE(samples->GetItem(1)->GetHasRotorPosition());
    EXPECT_EQ(samples->GetItem(2)->GetCopyOf(), 2);
    EXPECT_EQ(samples->GetItem(2)->GetNotes(), "note");
    EXPECT_EQ(samples->GetItem(2)->GetName(), "Pos");

    // Curve 0 comes from the TEM file and curve 1 from the temperatures of the FLO rows. The
    // second one keeps the cycle-0 row, so all seven rows must be there, unlike in the curves of
    // CreateDataSet.
    auto set = s.Extractor->CreateTemperatureDataSet();
    ASSERT_EQ(set->GetSize(), 2);
    EXPECT_EQ(Points(set.get(), 0), (std::vector<std::pair<double, double>>{{0, 95}, {30, 60}, {60, 72}}));
    const auto flo = Points(set.get(), 1);
    const std::vector<Row> rows = BasicRows();
    ASSERT_EQ(flo.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(flo[i], std::make_pair(rows[i].Time, rows[i].Temperature));
}

TEST(AtfExtractor, WindowsSearchesAndCycleZero) {
    SetFixture s;
    s.Make(SamplesSection, BasicRows());
    auto* x = s.Object();
    // Times 0, 10, 20, 25, 30, 40, 50.
    EXPECT_EQ(x->FirstAcquisitionAtOrAfter(-5), 0);
    // Outside the run both searches settle on the nearest end: -5 gives index 0 even for "at or
    // before", and 500 gives 6, the last of seven rows. With rows present the answer is therefore
    // a usable index, and -1 is left for no rows.
    EXPECT_EQ(x->LastAcquisitionAtOrBefore(-5), 0);
    EXPECT_EQ(x->FirstAcquisitionAtOrAfter(500), 6);
    EXPECT_EQ(x->LastAcquisitionAtOrBefore(500), 6);
    // Between two rows each search moves in its own direction: from 21 forward to the row at 25,
    // index 3, and from 24 back to the row at 20, index 2. A time that is hit exactly, such as 30,
    // gives the same row from both.
    EXPECT_EQ(x->FirstAcquisitionAtOrAfter(21), 3);
    EXPECT_EQ(x->LastAcquisitionAtOrBefore(24), 2);
    EXPECT_EQ(x->FirstAcquisitionAtOrAfter(30), 4);
    EXPECT_EQ(x->LastAcquisitionAtOrBefore(30), 4);

    // The limits may come in either order and both belong to the window, so the rows at 10 and at
    // 40 are included.
    auto forward = s.Extractor->CreateDataSet(cdsTime, nullptr, 10, 40, frF1, false, false);
    auto backward = s.Extractor->CreateDataSet(cdsTime, nullptr, 40, 10, frF1, false, false);
    EXPECT_TRUE(forward->IsEqual(backward.get()));
    ASSERT_EQ(forward->GetSize(), 4);
    // The cycle-0 row at 25 is left out.
    EXPECT_EQ(Points(forward.get(), 0), (std::vector<std::pair<double, double>>{{20, 102}, {40, 103}}));
    EXPECT_EQ(Points(forward.get(), 1), (std::vector<std::pair<double, double>>{{10, 201}, {30, 202}}));
    // Sample 3 has no rows but keeps an empty curve, so that curve numbers stay equal to sample
    // indexes.
    EXPECT_TRUE(Points(forward.get(), 2).empty());

    // Before the run: the first acquisition only; after it: the last only.
    auto before = s.Extractor->CreateDataSet(cdsTime, nullptr, -20, -10, frF1, false, false);
    EXPECT_EQ(Points(before.get(), 0), (std::vector<std::pair<double, double>>{{0, 101}}));
    EXPECT_TRUE(Points(before.get(), 1).empty());
    auto after = s.Extractor->CreateDataSet(cdsTime, nullptr, 100, 200, frF1, false, false);
    EXPECT_TRUE(Points(after.get(), 0).empty());
    EXPECT_EQ(Points(after.get(), 1), (std::vector<std::pair<double, double>>{{50, 203}}));
    // Between two acquisitions: one empty curve per sample.
    auto between = s.Extractor->CreateDataSet(cdsTime, nullptr, 11, 19, frF1, false, false);
    // By the searches above, 11 leads forward to index 2 and 19 back to index 1. The ends have
    // crossed, so no row lies in the window, and the curves must be there but empty.
    ASSERT_EQ(between->GetSize(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Points(between.get(), i).empty());
}

TEST(AtfExtractor, OneRowNoRowsAndTimesOutOfOrder) {
    SetFixture one;
    one.Make(SamplesSection, {{1, 0, 1, 1, 5, 60, {1, 2, 3}}});
    EXPECT_EQ(one.Object()->FirstAcquisitionAtOrAfter(100), 0);
    EXPECT_EQ(one.Object()->LastAcquisitionAtOrBefore(-100), 0);
    EXPECT_EQ(Points(one.Extractor->CreateDataSet(cdsCycle, nullptr, 0, 1, frF2, false, false).get(), 0),
              (std::vector<std::pair<double, double>>{{1, 2}}));
    // A valid set whose FLO rows are gone: no acquisition, a data set without curves.
    Rtl::Supports<IatfFileFLOImpl>(one.Data->GetFileFLO())->ParseXML(nullptr);
    // Here the set is still valid, so -1 comes from the missing rows and not from a missing set.
    EXPECT_EQ(one.Object()->FirstAcquisitionAtOrAfter(0), -1);

    SetFixture shuffled;
    std::vector<Row> rows;
    const double times[] = {50, 10, 40, 0, 30, 20, 5, 45};
    for (double t : times) rows.push_back({1, 0, 1, 1, t, 60, {t, 1, 1}});
    shuffled.Make(SamplesSection, rows);
    // The searches count on ascending times. With disorder the test does not say which row is
    // found, only that the index stays within 0 to 7 for times before, on, between and after the
    // rows.
    for (double from : {-1.0, 0.0, 12.0, 33.0, 60.0}) {
        const std::int32_t first = shuffled.Object()->FirstAcquisitionAtOrAfter(from);
        const std::int32_t last = shuffled.Object()->LastAcquisitionAtOrBefore(from);
        EXPECT_GE(first, 0);
        EXPECT_LE(first, 7);
        EXPECT_GE(last, 0);
        EXPECT_LE(last, 7);
    }
    EXPECT_EQ(shuffled.Extractor->CreateDataSet(cdsTime, nullptr, 0, 60, frF1, false, false)->GetSize(), 4);
}

TEST(AtfExtractor, MergingEqualXAndEveryYAxis) {
    SetFixture s;
    std::vector<Row> rows = {{1, 0, 1, 1, 0, 60, {10, 20, 40}, {2, 4, 8}},
                             {1, 0, 1, 1, 5, 62, {30, 60, 80}, {2, 4, 8}},
                             {2, 0, 1, 1, 5, 61, {3, 4, 5}, {1, 2, 4}},
                             {1, 0, 1, 2, 10, 60, {50, 5, 2}, {2, 4, 8}}};
    s.Make(SamplesSection, rows);
    // By cycle, the two rows of sample 1 in cycle 1 merge into one point with the mean Y.
    auto byCycle = s.Extractor->CreateDataSet(cdsCycle, nullptr, 0, 100, frF1, false, false);
    // For cycle 1 the two F1 values 10 and 30 give (10 + 30) / 2 = 20, and cycle 2 has the single
    // value 50.
    EXPECT_EQ(Points(byCycle.get(), 0), (std::vector<std::pair<double, double>>{{1, 20}, {2, 50}}));
    // By time, rows of equal time of one sample merge; the points come sorted by X.
    auto byTemp = s.Extractor->CreateDataSet(cdsTemp, nullptr, 0, 100, frF1F2, false, false);
    // The ratio is taken for each row before the mean: 10/20 = 0.5 and 50/5 = 10 give 5.25,
    // whereas the ratio of the sums would be 60/25 = 2.4. The two rows at 60 degrees are not
    // neighbours, so merging has to look beyond adjacent rows.
    EXPECT_EQ(Points(byTemp.get(), 0), (std::vector<std::pair<double, double>>{{60, 0.5 * (10.0 / 20 + 50.0 / 5)}, {62, 0.5}}));

    using V = std::array<double, 3>;
    // The expected Y for each axis, worked out apart from the extractor. The two back axes give
    // the plain second and third channel without a division, and None and Unknown give 0.
    const std::pair<Ttn3YAxis, std::function<double(const V&)>> axes[] = {
        {frF1, [](const V& v) { return v[0]; }},         {frF2, [](const V& v) { return v[1]; }},
        {frF3, [](const V& v) { return v[2]; }},         {frF1F2, [](const V& v) { return v[0] / v[1]; }},
        {frF1F3, [](const V& v) { return v[0] / v[2]; }}, {frF2F1, [](const V& v) { return v[1] / v[0]; }},
        {frF2F3, [](const V& v) { return v[1] / v[2]; }}, {frF3F1, [](const V& v) { return v[2] / v[0]; }},
        {frF3F2, [](const V& v) { return v[2] / v[1]; }}, {frF2bF1, [](const V& v) { return v[1]; }},
        {frF3bF1, [](const V& v) { return v[2]; }},      {frNone, [](const V&) { return 0.0; }},
        {frUnknown, [](const V&) { return 0.0; }}};
    for (bool applyGains : {false, true}) {
        for (const auto& [axis, y] : axes) {
            SCOPED_TRACE(AsString(axis) + (applyGains ? " with gains" : ""));
            auto set = s.Extractor->CreateDataSet(cdsTime, nullptr, 0, 100, axis, false, applyGains);
            // This is the one row of sample 2, so no merging blurs the value. Its gains 1, 2 and 4
            // turn 3, 4 and 5 into 3, 2 and 1.25, and a gain applied to the wrong channel would
            // show.
            const Row& r = rows[2];
            const V v = applyGains ? V{r.F[0] / r.G[0], r.F[1] / r.G[1], r.F[2] / r.G[2]} : V{r.F[0], r.F[1], r.F[2]};
            const auto points = Points(set.get(), 1);
            ASSERT_EQ(points.size(), 1u);
            EXPECT_EQ(points[0].first, 5);
            ExpectRelative(points[0].second, y(v));
        }
    }
}

TEST(AtfExtractor, GotFDividesAndDamagedRowsRaise) {
    SetFixture s;
    // With GoF the FLO import divides by the gains already; the extractor divides once more by the gains now 1.
    s.Make("^GoF: Enabled\r\n" + SamplesSection, {{1, 0, 1, 1, 0, 60, {10, 20, 40}, {2, 4, 8}}});
    EXPECT_TRUE(s.Extractor->GetGotF());
    // The value read back is 40 / 8 = 5 although gains were not asked for. A second division by 8
    // would give 0.625.
    EXPECT_EQ(Points(s.Extractor->CreateDataSet(cdsCycle, nullptr, 0, 1, frF3, false, false).get(), 0),
              (std::vector<std::pair<double, double>>{{1, 5}}));
    // A gain of 0 would be guarded; gains read from a file are never 0.

    SetFixture damaged;
    // Sample 5 is beyond the four in the list, and sample 0 below is under the first number, 1.
    // Both must raise, because the sample number decides which curve a row goes to.
    damaged.Make(SamplesSection, {{5, 0, 1, 1, 0, 60, {1, 1, 1}}});
    EXPECT_THROW(damaged.Extractor->CreateDataSet(cdsCycle, nullptr, 0, 1, frF1, false, false), BaseRuntime::EdsRangeError);
    SetFixture zero;
    zero.Make(SamplesSection, {{0, 0, 1, 1, 0, 60, {1, 1, 1}}});
    EXPECT_THROW(zero.Extractor->CreateDataSet(cdsCycle, nullptr, 0, 1, frF1, false, false), BaseRuntime::EdsRangeError);
    SetFixture ratio;
    ratio.Make(SamplesSection, {{1, 0, 1, 1, 0, 60, {1, 0, 1}}});
    // F2 is 0 in this row, so F1/F2 raises. The reverse ratio below is 0/1 and gives an ordinary
    // point with Y 0.
    EXPECT_THROW(ratio.Extractor->CreateDataSet(cdsCycle, nullptr, 0, 1, frF1F2, false, false), Rtl::EZeroDivide);
    EXPECT_EQ(Points(ratio.Extractor->CreateDataSet(cdsCycle, nullptr, 0, 1, frF2F1, false, false).get(), 0),
              (std::vector<std::pair<double, double>>{{1, 0}}));
}

// ---- Colour compensation

// A record whose sets are these polynomials (channel by channel: A, F, J, C), gains 1.
Rtl::Intf<IAbtCC> MakeCC(const std::array<std::array<std::array<double, 4>, 3>, 4>& sets, const std::string& gains = "1\t1\t1") {
    // The text is a header line, a line of gains and twelve lines of four coefficients each.
    std::string text = "?2.01?37623.5?src.flo?dst.abt?test?" + CRLF + gains + CRLF;
    // All three channels of one set are written before the next set starts, so the first index of
    // the array is the set and the second the channel.
    for (const auto& set : sets)
        for (const auto& poly : set) text += Num(poly[0]) + "\t" + Num(poly[1]) + "\t" + Num(poly[2]) + "\t" + Num(poly[3]) + CRLF;
    return CoAbtCCC::CreateInstance(text);
}

using Sets = std::array<std::array<std::array<double, 4>, 3>, 4>;

TEST(LegacyColourCompensation, PolynomialOrderAndFallbacks) {
    const TatfDataExtractor::TCoefficients cube = {1, 0, 0, 0};
    const TatfDataExtractor::TCoefficients constant = {0, 0, 0, 5};
    EXPECT_EQ(TatfDataExtractor::PolynomialValue(cube, 3), 27);
    EXPECT_EQ(TatfDataExtractor::PolynomialValue(constant, 3), 5);
    // Coefficients run from the cube down to the constant, so at 2 the terms are 16, -4, 1 and 4,
    // together 17. Unequal values make a swapped order show.
    EXPECT_EQ(TatfDataExtractor::PolynomialValue({2, -1, 0.5, 4}, 2), 2 * 8 - 4 + 1 + 4);

    // Four equal sets: every column is 1e20, the inversion fails, the raw values come back.
    Sets equal{};
    for (auto& set : equal)
        for (int c = 0; c < 3; ++c) set[c] = {0, 0, 0.5, 1.0 + c};
    const auto calibration = TatfDataExtractor::CalibrationOf(MakeCC(equal).get());
    const std::array<double, 3> raw = {10, 20, 30};
    EXPECT_EQ(TatfDataExtractor::Compensate(calibration, raw, nullptr, 60), raw);

    // Background 0 and unit responses of the three channels: the raw values unchanged.
    Sets unit{};
    // Set 0 stays zero as the background, and set dye + 1 answers with 1 in its own channel and 0
    // in the others. The matrix is then the identity at every temperature.
    for (int dye = 0; dye < 3; ++dye) unit[dye + 1][dye] = {0, 0, 0, 1};
    const double ones[3] = {1, 1, 1};
    EXPECT_EQ(TatfDataExtractor::Compensate(TatfDataExtractor::CalibrationOf(MakeCC(unit).get()), raw, ones, 55), raw);
}

TEST(LegacyColourCompensation, RecoversKnownChannelValues) {
    // Columns of the mixing matrix sum to 1, so the dye responses above the background are the matrix itself.
    const double m[3][3] = {{0.8, 0.1, 0.05}, {0.15, 0.85, 0.15}, {0.05, 0.05, 0.8}};
    Sets sets{};
    for (int c = 0; c < 3; ++c) {
        // The background differs by channel and changes with temperature, so using the wrong
        // channel or a fixed temperature would spoil the recovered values.
        sets[0][c] = {0, 0.0001 * (c + 1), 0.01, 2.0 + c};
        for (int dye = 0; dye < 3; ++dye) {
            sets[dye + 1][c] = sets[0][c];
            // Only the constant term is raised, so a dye's set minus the background is exactly
            // m[c][dye] at every temperature.
            sets[dye + 1][c][3] += m[c][dye];
        }
    }
    // Leaves out the cubic term because it is 0 in every set here. A cubic coefficient added above
    // must be added here as well.
    auto background = [&](int c, double t) { return sets[0][c][1] * t * t + sets[0][c][2] * t + sets[0][c][3]; };
    const double truth[4][3] = {{100, 200, 300}, {1000, 500, 700}, {300, 400, 250}, {620, 610, 600}};
    const double temperatures[4] = {55, 60, 72.5, 95};
    std::vector<Row> rows;
    for (int k = 0; k < 4; ++k) {
        // Each row gets a cycle of its own, so nothing merges and point k of the curve belongs to
        // truth[k].
        Row r{1, 0, 1, k + 1, 10.0 * k, temperatures[k], {0, 0, 0}};
        for (int c = 0; c < 3; ++c) {
            double v = background(c, temperatures[k]);
            // Builds the reading the instrument would give. For the first row at 55 degrees
            // channel 0 has background 2.8525 and signal 0.8 * 100 + 0.1 * 200 + 0.05 * 300 = 115,
            // so F1 is 117.8525, from which compensation must get back 100.
            for (int dye = 0; dye < 3; ++dye) v += m[c][dye] * truth[k][dye];
            r.F[c] = v;
        }
        rows.push_back(r);
    }
    SetFixture s;
    s.Make(SamplesSection, rows);
    auto cc = MakeCC(sets);
    ASSERT_TRUE(cc->GetIsValid());
    const Ttn3YAxis axes[3] = {frF1, frF2, frF3};
    // The gains of the record and of the rows are all 1, so both settings must recover the same
    // values.
    for (bool applyGains : {false, true}) {
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(std::to_string(c) + (applyGains ? " scaled" : ""));
            const auto points = Points(s.Extractor->CreateDataSet(cdsCycle, cc.get(), 0, 100, axes[c], true, applyGains).get(), 0);
            ASSERT_EQ(points.size(), 4u);
            for (int k = 0; k < 4; ++k) ExpectRelative(points[k].second, truth[k][c]);
        }
    }
    // Without the switch, or with no record, the raw values.
    const auto raw = Points(s.Extractor->CreateDataSet(cdsCycle, cc.get(), 0, 100, frF1, false, false).get(), 0);
    EXPECT_EQ(raw[0].second, rows[0].F[0]);
    const auto none = Points(s.Extractor->CreateDataSet(cdsCycle, nullptr, 0, 100, frF1, true, false).get(), 0);
    EXPECT_EQ(none[0].second, rows[0].F[0]);
}

TEST(LegacyColourCompensation, GainScalingWithGainsOfOne) {
    Sets sets{};
    for (int c = 0; c < 3; ++c) {
        sets[0][c] = {0, 0, 0.01, 1};
        // Above the background each dye gives 0.9 in its own channel and 0.05 in the other two,
        // which adds up to 1.
        for (int dye = 0; dye < 3; ++dye) sets[dye + 1][c] = {0, 0, 0.01, 1.0 + (c == dye ? 0.9 : 0.05)};
    }
    SetFixture s;
    s.Make(SamplesSection, {{1, 0, 1, 1, 0, 60, {10, 20, 30}}, {1, 0, 1, 2, 5, 70, {15, 25, 35}}});
    auto cc = MakeCC(sets, "1\t1\t1");
    for (Ttn3YAxis axis : {frF1, frF2, frF3}) {
        auto plain = s.Extractor->CreateDataSet(cdsCycle, cc.get(), 0, 100, axis, true, false);
        auto scaled = s.Extractor->CreateDataSet(cdsCycle, cc.get(), 0, 100, axis, true, true);
        EXPECT_TRUE(plain->IsEqual(scaled.get()));
        // Equality alone would also hold if neither call compensated anything, so the value must
        // differ from the raw one too.
        EXPECT_NE(Points(plain.get(), 0)[0].second, s.Data->GetFileFLO()->GetItem(axis)[0]);
    }
}

// ---- Summary text

std::string SummaryOf(SetFixture& s) { return s.Extractor->GetDescription(); }

TEST(AtfSummary, ThePartsExampleInEveryLocale) {
    // Both locales are compared with the same golden text, so the summary must not pick up a
    // decimal comma or other number format from the C locale.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        // Set before the fixture is made, so that writing, importing and summarising all run under
        // this locale.
        LocaleScope scope(locale);
        SetFixture s;
        std::vector<Row> rows;
        // Twelve rows shared by two samples over six cycles: k = 5 is sample 2 in cycle 3 at time
        // 50.
        for (int k = 0; k < 12; ++k) rows.push_back({k % 2 + 1, 0, 1, k / 2 + 1, k * 10.0, 60, {1, 2, 3}});
        s.Make(Lines({"^Units: copies", "^Sample Data:", "S1\t3\tS\t0\t1000\t", "NTC\t0\tN\t0\t0\t"}), rows, "0\t95\r\n",
               "Run7");
        // The program the FLO rows added, without description.
        Rtl::Supports<IAbtProgramImpl>(s.Data->GetFileABT()->GetPrograms()->GetItem(0))->SetDescription(" \t ");
        EXPECT_TRUE(TnTest::MatchesGolden(SummaryOf(s), TnTest::DataPath(__FILE__, "summary.golden.txt")));
    }
}

TEST(AtfSummary, SingularPluralAndEdgeCases) {
    SetFixture s;
    // Units of blanks count as none, so nothing follows the space after the concentration. The
    // value 12345.678 appears as 12,350, rounded to four significant digits with a comma for the
    // thousands.
    s.Make(Lines({"^Units:   ", "^Sample Data:", "Std\t0\tS\t0\t12345.678\t"}) + ProgramsSection,
           {{1, 0, 1, 1, 0, 60, {1, 2, 3}}});
    auto programs = s.Data->GetFileABT()->GetPrograms();
    Rtl::Supports<IAbtProgramImpl>(programs->GetItem(1))->SetDescription("  Melting curve  ");
    Rtl::Supports<IAbtProgramImpl>(programs->GetItem(2))->SetDescription("");
    // The description of the first program comes from the import, so it is read back and not
    // written out here. It is trimmed because the summary trims too, as the second program shows.
    const std::string description0 = Rtl::Trim(programs->GetItem(0)->GetDescription());
    // One acquisition and one sample take the singular, and a lone sample is written as "one". An
    // empty description is replaced by a line with the program's number counted from 1.
    EXPECT_EQ(SummaryOf(s), "Experiment: run\r\n"
                            "There is a total of 1 fluorescence acquisition among 1 sample\r\n"
                            "There are 3 programs.\r\n\t" +
                                description0 +
                                "\r\n\tMelting curve\r\n"
                                "\tNo description available for program number 3.\r\n"
                                "There is one sample.\r\n"
                                "\tSample \"Std\" is a standard. Concentration = 12,350 \r\n");

    SetFixture types;
    // Covers the four type letters, a rotor position of 0 beside others, and a concentration below
    // 1, so that each form of sample line appears in the golden text.
    types.Make(Lines({"^Units: u", "^Sample Data:", "A\t2\tU\t0\t0\t", "B\t0\tU\t0\t0\t", "C\t7\tP\t0\t0\t", "D\t1\tS\t0\t0.5\t", "E\t4\tN\t0\t0\t"}),
               {{1, 0, 1, 1, 0, 60, {1, 2, 3}}, {2, 0, 1, 1, 1, 60, {1, 2, 3}}});
    Rtl::Supports<IAbtProgramImpl>(types.Data->GetFileABT()->GetPrograms()->GetItem(0))->SetDescription("PCR");
    EXPECT_TRUE(TnTest::MatchesGolden(SummaryOf(types), TnTest::DataPath(__FILE__, "summary-types.golden.txt")));

    // No programs and no samples.
    SetFixture empty;
    empty.Make("^User: x\r\n", {{1, 0, 1, 1, 0, 60, {1, 2, 3}}});
    // The ABT text lists no programs, but the import adds one for the FLO rows, so the list has to
    // be emptied to get the count of 0.
    empty.Data->GetFileABT()->GetPrograms()->Clear();
    // Zero takes the plural for both programs and samples. The row still names sample 1, which
    // must not disturb the summary although the sample list is empty.
    EXPECT_EQ(SummaryOf(empty), "Experiment: run\r\n"
                                "There is a total of 1 fluorescence acquisition among 0 samples\r\n"
                                "There are 0 programs.\r\n"
                                "There are 0 samples.\r\n");
}

} // namespace AtfExtractTests
