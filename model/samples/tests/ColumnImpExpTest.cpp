// Columnar files: the line splitter, delimiter detection, the header and association passes, mapping changes,
// the checks before an import and its errors, and the export with header quoting, over column objects of the
// test's own registered under a type key of the test.

#include "model/impDUDuvModelSvc.h"
#include "model/samples/impColumnExporter.h"
#include "model/samples/impColumnImporter.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace ColumnImpExpTests {

using namespace BaseModel;
using Rtl::Intf;

// The test importer and exporter return these keys and the registrations use them, so both sides
// must stay the same text. Two separate keys let the teardown clear the import and export
// registrations independently.
const std::string ImportKey = "{0C1A2B3C-1111-4A4A-9999-00000000C0L1}";
const std::string ExportKey = "{0C1A2B3C-2222-4A4A-9999-00000000C0L2}";

// A column importer whose fit is a rule over the column's texts; it remembers what it imported.
class TTestColumn : public Rtl::TInterfacedObject, public IColumnImporter {
    TN_CLASS(TTestColumn, Rtl::TInterfacedObject, IColumnImporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // An idField of -1 claims no identifier slot; 0 or more is the slot the column fills. A lower
    // order is imported earlier.
    TTestColumn(std::string name, std::int32_t idField, std::int32_t order,
                std::function<TColumnImportScore(const TColumnTexts&)> score)
        : Name(std::move(name)), IdField(idField), Order(order), Score(std::move(score)) {}
    std::string GetColumnName() override { return Name; }
    std::int32_t GetIDfield() override { return IdField; }
    std::vector<std::string> GetImportErrors() override { return Errors; }
    std::int32_t GetImportOrder() override { return Order; }
    // Hands the whole column to the rule given at construction, so the rule must not be an empty
    // function.
    TColumnImportScore DataValidityScore(const TColumnTexts& column) override { return Score(column); }
    bool Import(Rtl::IInterface*, const TStringsDynArray& ids, const TColumnTexts& column) override {
        // Thrown before anything is recorded, so Imported, Ids, Column and Errors keep what the
        // previous run left in them.
        if (Fails) throw EEMException("broken column", 1000, BaseRuntime::NelkoES_Warning);
        Imported.push_back(Name);
        Ids = ids;
        Column = column;
        // Cleared on each run so that a second import does not repeat the errors of the first.
        Errors.clear();
        for (std::size_t i = 0; i < column.size(); ++i)
            if (column[i] == "bad") Errors.push_back("Line " + std::to_string(i + 1) + ": " + Name + " is bad");
        return Errors.empty();
    }
    std::string Name;
    std::int32_t IdField;
    std::int32_t Order;
    std::function<TColumnImportScore(const TColumnTexts&)> Score;
    bool Fails = false;
    std::vector<std::string> Errors;
    TStringsDynArray Ids;
    TColumnTexts Column;
    // Shared by all instances, since only a common list can show the order in which different
    // columns ran. It grows over repeated imports, and SetUp empties it for each test.
    static inline std::vector<std::string> Imported;
};

// Adds just the registry key to the real importer, so scanning, mapping and importing run the
// production code.
class TTestImporter : public TColumnarImporter {
    TN_CLASS(TTestImporter, TColumnarImporter)
protected:
    std::string GetImporterType() override { return ImportKey; }
};

// One empty or non-digit text makes the whole column bad, which is how a header left in the data
// spoils it. A column with no texts passes the loop and scores perfect.
TColumnImportScore AllDigits(const TColumnTexts& column) {
    for (const auto& text : column)
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return cisBad;
    return cisPerfect;
}
// Good but never perfect, so a digits column prefers the target that uses AllDigits.
TColumnImportScore AnyText(const TColumnTexts&) { return cisGood; }

// A column exporter writing "<name><row>" per cell, the name in upper case when Loud.
class TTestCell : public Rtl::TInterfacedObject, public IColumnExporter {
    TN_CLASS(TTestCell, Rtl::TInterfacedObject, IColumnExporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TTestCell(std::string name) : Name(std::move(name)) {}
    std::string GetColumnName() override { return Name; }
    // Writes "c" and the row number whatever the column is called: row 0 gives "c0". The columns
    // of an exported file therefore differ only in their headers. A failed ASSERT leaves just this
    // method, and the export goes on.
    void Export(Rtl::TStream* stream, Rtl::IInterface* object, std::int32_t row) override {
        auto* text = dynamic_cast<Rtl::TStringStream*>(stream);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(object, nullptr);
        text->WriteString("c" + std::to_string(row));
    }
    std::string Name;
};

class TTestExporter : public TColumnarExporter {
    TN_CLASS(TTestExporter, TColumnarExporter)
public:
    // Counts data rows without the header, so 2 rows make a file of three lines.
    std::int32_t Rows = 2;
    bool WriteColumns = true;
    std::int32_t GetRowCount() override { return Rows; }

protected:
    std::string GetExporterType() override { return ExportKey; }
    // The answer is the same for every column, so false drops all of them at once.
    bool ExportColumn(IColumnExporter*) override { return WriteColumns; }
};

// Binary mode keeps "\r\n" as written, so the tests can compare line ends exactly. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The temporary stream closes at the end of the statement, so the text is on disk before a
// following Scan opens the file. Existing content is replaced.
void WriteAll(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

class ColumnImpExpTest : public ::testing::Test {
protected:
    // Registers three importers and builds an importer with a target object. A failed ASSERT here
    // skips the test body, but TearDown still runs.
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Object = Service->CreateObject("EMList", nullptr, "");
        // Registration order gives the target indices used in all the expected vectors: 0 is Pos,
        // 1 is Sample Name, 2 is Early. Import order is separate: Early has 1, Sample Name 5, and
        // Pos the largest 32-bit value, so it runs last.
        Pos = Intf<TTestColumn>(Rtl::New<TTestColumn>("Pos", 0, 2147483647, AllDigits));
        Name = Intf<TTestColumn>(Rtl::New<TTestColumn>("Sample Name", -1, 5, AnyText));
        Early = Intf<TTestColumn>(Rtl::New<TTestColumn>("Early", -1, 1, AnyText));
        for (auto* c : {Pos.get(), Name.get(), Early.get()})
            ColumnImporterRegistry()->RegisterImporter(ImportKey, static_cast<IColumnImporter*>(c));
        // The list is static and would otherwise still hold the names from the test before.
        TTestColumn::Imported.clear();
        Importer = Intf<TTestImporter>(Rtl::New<TTestImporter>());
        Importer->SetEMObject(Object.get());
    }
    // The registries are reached through global functions and not owned by the fixture, so entries
    // left under these keys could show up in the next test.
    void TearDown() override {
        ColumnImporterRegistry()->UnregisterImporters(ImportKey);
        ColumnExporterRegistry()->UnregisterExporters(ExportKey);
        Importer = nullptr;
        Object = nullptr;
        Service = nullptr;
    }
    // Delimiter and validation settings have to be made before this call, because the scan already
    // uses them. Exceptions from Scan pass through to the caller.
    void ScanText(const std::string& text) {
        WriteAll(Temp.File("in.txt"), text);
        Importer->SetFilename(Temp.File("in.txt"));
        Importer->Scan();
    }
    // Reads one entry per data column, so association entries padded beyond the last data column
    // do not appear here.
    std::vector<std::int32_t> Associations() {
        std::vector<std::int32_t> result;
        for (int i = 0; i < Importer->GetDataColumnCount(); ++i) result.push_back(Importer->GetColumnAssociation(i));
        return result;
    }

    // Declared first and so destroyed last, after the members that hold interfaces obtained from
    // it.
    TnTest::TServiceHarness Framework;
    TnTest::TempFolder Temp;
    Intf<IEMExpModelService> Service;
    Intf<IEMRoot> Object;
    Intf<TTestColumn> Pos, Name, Early;
    Intf<TTestImporter> Importer;
};

struct TSplitCase {
    std::string line;
    char delimiter;
    std::vector<std::string> fields;
};

TEST(ColumnLineSplitTest, FieldsFollowTheQuotingAndTrimmingRules) {
    // A trailing delimiter yields a last empty field, but an empty line yields no fields at all.
    // Text after a closing quote becomes a field of its own, and an unclosed quote runs to the end
    // of the line. Trimming removes blanks and control characters, yet not a tab that is the
    // delimiter: "\t\ta" keeps two empty fields. Bytes of UTF-8 letters survive. The literal is
    // split before "e" because the hex escape would otherwise swallow that letter.
    const std::vector<TSplitCase> cases = {
        {"a, b ,c", ',', {"a", "b", "c"}},
        {"a,,c", ',', {"a", "", "c"}},
        {"a,b,", ',', {"a", "b", ""}},
        {"\"x, y\",z", ',', {"x, y", "z"}},
        {"\"say \"\"hi\"\"\",2", ',', {"say \"hi\"", "2"}},
        {"\"open, to the end", ',', {"open, to the end"}},
        {"\"q\"tail,next", ',', {"q", "tail", "next"}},
        {"\x01\x02 a\tb", '\t', {"a", "b"}},
        {"a\t\tb", '\t', {"a", "", "b"}},
        {"\t\ta", '\t', {"", "", "a"}},
        {"  spaced  \t x ", '\t', {"spaced", "x"}},
        {"", ',', {}},
        {"Gr\xC3\xBC\xC3\x9F" "e,\xE2\x82\xAC", ',', {"Gr\xC3\xBC\xC3\x9F" "e", "\xE2\x82\xAC"}},
    };
    for (const auto& c : cases) EXPECT_EQ(impColumnImporter::SplitLine(c.line, c.delimiter), c.fields) << c.line;
}

struct TDetectCase {
    std::string text;
    TDelimiterType expected; // cidAutoDetect: detection fails
    // Compared only where detection fails; the successful cases leave it 0.
    std::int32_t failLine;
};

TEST_F(ColumnImpExpTest, DelimiterIsDetectedFromConsistentCounts) {
    const std::vector<TDetectCase> cases = {
        {"1\ta\tx\r\n2\tb\ty\r\n", cidTab, 0},
        {"1\ta,b\tx\r\n2\tb\ty\r\n3\t\"c,d,e\"\tz\r\n", cidTab, 0},
        {"# note, with, commas\r\n1, a\r\n\r\n2, b\r\n", cidComma, 0},
        {"1,a\t\r\n2\tb,c,\t\r\n3\r\n4\r\n5\r\n6\r\n", cidAutoDetect, 4},
        {"1\r\n2\r\n3\r\n", cidAutoDetect, 3},
        {"#\r\n1,a\r\n2,b,c\r\n3\r\n4,a\r\n5\r\n6\r\n", cidAutoDetect, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh importer for each case, so that a delimiter found earlier cannot influence the
        // next detection. ScanText works on the member, hence the member is replaced.
        Importer = Intf<TTestImporter>(Rtl::New<TTestImporter>());
        Importer->SetEMObject(Object.get());
        if (c.expected == cidAutoDetect) {
            try {
                ScanText(c.text);
                // Reached only if Scan did not throw. It records the failure without throwing, so
                // the remaining cases still run.
                ADD_FAILURE() << "detected";
            } catch (const EColumnImporterReadDelimiterDetect& e) {
                EXPECT_EQ(e.ErrorNo(), 1249);
                EXPECT_STREQ(e.what(), "Could not auto-detect the type of column delimiter.");
                EXPECT_EQ(e.Line, c.failLine);
            }
            // A failed detection must not leave the importer looking scanned.
            EXPECT_FALSE(Importer->GetScanned());
        } else {
            ScanText(c.text);
            EXPECT_EQ(Importer->GetDelimiter(), c.expected);
            EXPECT_TRUE(Importer->GetScanned());
        }
    }
}

TEST_F(ColumnImpExpTest, OneColumnNeedsAGivenDelimiterAndRaggedLinesArePadded) {
    // A single column has no delimiter to count, so auto-detection would fail on this text, as it
    // does for "1\r\n2\r\n3\r\n" in the detection test.
    Importer->SetDelimiter(cidComma);
    ScanText("1\n2\n");
    ASSERT_EQ(Importer->GetDataColumnCount(), 1);
    EXPECT_EQ(Importer->GetDataColumns(0), (TColumnTexts{"1", "2"}));

    // A new file name drops the earlier scan at once. The file does not exist yet, so setting the
    // name must not depend on reading it.
    Importer->SetFilename(Temp.File("b.txt"));
    EXPECT_EQ(Importer->GetDataColumnCount(), 0);
    EXPECT_FALSE(Importer->GetScanned());
    // The widest line sets the column count, here 3. Shorter lines are filled with empty texts at
    // the end, so index n means the same line in every column.
    WriteAll(Temp.File("b.txt"), "1,x\r\n2\r\n3,y,z\r\n");
    Importer->Scan();
    ASSERT_EQ(Importer->GetDataColumnCount(), 3);
    EXPECT_EQ(Importer->GetDataColumns(0), (TColumnTexts{"1", "2", "3"}));
    EXPECT_EQ(Importer->GetDataColumns(1), (TColumnTexts{"x", "", "y"}));
    EXPECT_EQ(Importer->GetDataColumns(2), (TColumnTexts{"", "", "z"}));
    // An index past the last column gives an empty column instead of an exception.
    EXPECT_TRUE(Importer->GetDataColumns(3).empty());
}

TEST_F(ColumnImpExpTest, HeaderLineMapsColumnsByNameAndScoresFillTheRest) {
    std::vector<std::vector<std::int32_t>> events;
    int scans = 0;
    // Both handlers refer to locals of this test, so they must not be called after its body has
    // ended.
    Importer->SetOnAssociationChanged([&](IColumnarImporter*, const std::vector<std::int32_t>& i) { events.push_back(i); });
    Importer->SetOnScanDone([&](IColumnarImporter* sender) {
        EXPECT_EQ(sender, static_cast<IColumnarImporter*>(Importer.get()));
        ++scans;
    });
    // The header texts differ from the target names in case, and the first two are still matched.
    ScanText("pos\tsample name\tother\r\n1\tA\tq\r\n2\tB\tr\r\n");
    EXPECT_EQ(scans, 1);
    EXPECT_TRUE(Importer->GetHasHeader());
    EXPECT_EQ(Importer->GetTargetColumns(), (std::vector<std::string>{"Pos", "Sample Name", "Early"}));
    // The header stays in the data unless it is assumed; its text spoils the position column's digits, so that
    // column's best fit is the name, which the second column already holds: it ends unmapped.
    EXPECT_EQ(Importer->GetDataColumns(0).front(), "pos");
    EXPECT_EQ(Associations(), (std::vector<std::int32_t>{-1, 1, -1}));
    ASSERT_EQ(events.size(), 2u);
    // The header pass reports all three columns. The scoring pass then reports 0 and 2 and leaves
    // out 1, whose mapping held.
    EXPECT_EQ(events[0], (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(events[1], (std::vector<std::int32_t>{0, 2}));
    // Targets that score bad are not offered: the text "pos" fails the digits rule, so Pos is
    // missing here.
    EXPECT_EQ(Importer->GetValidTargetColumns(0), (std::vector<std::string>{"Sample Name", "Early"}));

    // Assumed, the header leaves the data: the position column scores perfect and keeps its header mapping.
    events.clear();
    // Changing this option on a scanned file scans again by itself, which is why the count reaches
    // 2 without a call to Scan.
    Importer->SetAssumeHeaderExists(true);
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(Importer->GetHeaders(0), "pos");
    EXPECT_EQ(Importer->GetHeaders(2), "other");
    EXPECT_EQ(Importer->GetDataColumns(0), (TColumnTexts{"1", "2"}));
    // Column 2 stays unmapped: its first good target, Sample Name, belongs to column 1, and the
    // pass does not fall back to Early.
    EXPECT_EQ(Associations(), (std::vector<std::int32_t>{0, 1, -1}));
    EXPECT_EQ(Importer->GetValidTargetColumns(0), (std::vector<std::string>{"Pos", "Sample Name", "Early"}));
}

TEST_F(ColumnImpExpTest, WithoutHeaderTheBestScoresMapAndTheLastPerfectWins) {
    ScanText("1, x\r\n2, y\r\n");
    // Neither "1" nor "x" is a target name, so the first line counts as data.
    EXPECT_FALSE(Importer->GetHasHeader());
    // Column 0: Pos perfect; column 1: good for both names, the first good wins.
    EXPECT_EQ(Associations(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(Importer->GetDelimiter(), cidComma);
    EXPECT_EQ(Importer->GetDataColumns(1), (TColumnTexts{"x", "y"}));
}

TEST_F(ColumnImpExpTest, WithoutValidationADoubleHeaderMapsOnlyItsFirstColumn) {
    // With validation off no scores are applied, and the mapping comes from the header names
    // alone.
    Importer->SetValidateTargetColumns(false);
    ScanText("Early,early,Pos\r\n1,2,3\r\n");
    // Both "Early" and "early" match target 2, but a target goes to one column only. Column 0
    // takes it and column 1 stays at -1.
    EXPECT_EQ(Associations(), (std::vector<std::int32_t>{2, -1, 0}));
    EXPECT_EQ(Importer->GetValidTargetColumns(1), Importer->GetTargetColumns());
}

TEST_F(ColumnImpExpTest, MappingChangesReportEveryTouchedColumn) {
    std::vector<std::vector<std::int32_t>> events;
    Importer->SetValidateTargetColumns(false);
    // Scanned before the handler is set, so events holds only the changes made by hand below.
    ScanText("Pos\tx\ty\r\n1\ta\tb\r\n");
    ASSERT_EQ(Associations(), (std::vector<std::int32_t>{0, -1, -1}));
    Importer->SetOnAssociationChanged([&](IColumnarImporter*, const std::vector<std::int32_t>& i) { events.push_back(i); });
    // Target 0 moves from column 0 to column 2. The old holder is cleared, and a single event
    // names both columns.
    Importer->SetColumnAssociation(2, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(Associations(), (std::vector<std::int32_t>{-1, -1, 0}));
    // Setting the value a column already has raises no event, and neither does -3.
    Importer->SetColumnAssociation(2, 0);
    Importer->SetColumnAssociation(1, -3);
    EXPECT_EQ(events.size(), 1u);
    // -2 is accepted and kept apart from the unmapped -1; the CanImport test shows that such a
    // column no longer counts as not mapped.
    Importer->SetColumnAssociation(1, -2);
    EXPECT_EQ(Importer->GetColumnAssociation(1), -2);
    // Reading a column that does not exist answers -1.
    EXPECT_EQ(Importer->GetColumnAssociation(7), -1);
}

TEST_F(ColumnImpExpTest, PaddingTheAssociationListReportsTheNewEntries) {
    std::vector<std::vector<std::int32_t>> events;
    Importer->SetValidateTargetColumns(false);
    // The text has one column, so the delimiter has to be given.
    Importer->SetDelimiter(cidTab);
    ScanText("Pos\r\n1\r\n");
    ASSERT_EQ(Associations(), (std::vector<std::int32_t>{0}));
    Importer->SetOnAssociationChanged([&](IColumnarImporter*, const std::vector<std::int32_t>& i) { events.push_back(i); });
    // The list has one entry and must grow to three to reach column 2. Entries 1 and 2 are
    // reported as new, then 2 again for its mapping, which gives {1, 2, 2}.
    Importer->SetColumnAssociation(2, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (std::vector<std::int32_t>{1, 2, 2}));
    // No padding is needed now, so only the column losing target 0 and the one gaining it are
    // reported.
    Importer->SetColumnAssociation(2, 0);
    EXPECT_EQ(events.back(), (std::vector<std::int32_t>{0, 2}));
}

TEST_F(ColumnImpExpTest, CanImportExplainsWhatIsMissing) {
    std::string message = "before";
    Intf<TTestImporter> empty(Rtl::New<TTestImporter>());
    EXPECT_FALSE(empty->CanImport(message));
    // Reasons are appended to the text passed in, one per line, and the check goes on after the
    // first. Callers who want only the reasons must clear the string beforehand.
    EXPECT_EQ(message, "before\r\nThere are no data columns.\r\nThere is no object to import to.");

    Importer->SetValidateTargetColumns(false);
    ScanText("x\ty\tz\r\n1\t2\t3\r\n");
    message.clear();
    EXPECT_FALSE(Importer->CanImport(message));
    // All three columns are unmapped, but only the first is named, counted from 1.
    EXPECT_EQ(message, "Column 1 is not mapped.");
    Importer->SetColumnAssociation(0, 1);
    // Marking the column with -2 settles the "not mapped" complaint, so the missing Pos is what
    // remains to be reported.
    Importer->SetColumnAssociation(1, -2);
    Importer->SetColumnAssociation(2, 2);
    message.clear();
    EXPECT_FALSE(Importer->CanImport(message));
    EXPECT_EQ(message, "There must be a column mapped to \"Pos\".");
    // Import makes the same check itself and puts the reason into its exception, so calling
    // CanImport first is optional.
    EXPECT_EQ(TnTest::MessageOf<EColumnImporterImport>([&] { Importer->Import(); }),
              "Cannot Import: There must be a column mapped to \"Pos\".");
    Importer->SetColumnAssociation(1, 0);
    message.clear();
    EXPECT_TRUE(Importer->CanImport(message));
    EXPECT_EQ(message, "");
}

TEST_F(ColumnImpExpTest, ImportRunsColumnsByOrderWithIdentifiersAndGathersSortedErrors) {
    ScanText("Sample Name\tPos\tEarly\r\nbad\t1\tq\r\nB\t2\tbad\r\n");
    // Mapped by hand because the header text makes column 1 score bad for Pos. An explicit mapping
    // is accepted all the same.
    Importer->SetColumnAssociation(0, 1);
    Importer->SetColumnAssociation(1, 0);
    Importer->SetColumnAssociation(2, 2);
    Importer->Import();
    // Follows the import orders 1, 5 and 2147483647, not the order of the columns in the file.
    EXPECT_EQ(TTestColumn::Imported, (std::vector<std::string>{"Early", "Sample Name", "Pos"}));
    ASSERT_EQ(Name->Ids.size(), 1u);
    // Pos fills identifier slot 0, and its whole column reaches Sample Name although Pos itself is
    // imported later.
    EXPECT_EQ(Name->Ids[0], (TColumnTexts{"Pos", "1", "2"}));
    EXPECT_EQ(Importer->GetImportErrors(), (std::vector<std::string>{"Line 2: Sample Name is bad", "Line 3: Early is bad"}));

    Early->Fails = true;
    // An exception in one column becomes an error entry carrying the data column's number from 1,
    // and the other columns are still imported. The message Early kept from the first run is not
    // gathered again.
    Importer->Import();
    EXPECT_EQ(Importer->GetImportErrors(),
              (std::vector<std::string>{"Column 3: Programming error: broken column", "Line 2: Sample Name is bad"}));
}

TEST_F(ColumnImpExpTest, ImportRefusesMissingImportersAndIdentifierGaps) {
    Importer->SetValidateTargetColumns(false);
    ScanText("Pos\tEarly\r\n1\tq\r\n");
    ASSERT_EQ(Associations(), (std::vector<std::int32_t>{0, 2}));
    // Identifier slot 1 filled while slot 0 stays empty.
    Pos->IdField = 1;
    // Slots must be filled from 0 without a gap; here slot 1 is taken and slot 0 is not.
    EXPECT_EQ(TnTest::MessageOf<EColumnImporterImport>([&] { Importer->Import(); }), "Not enough ID fields for importing.");
    Pos->IdField = 0;
    Importer->Import();
    // Holds the names of one run only, which also proves that the refused import did not reach any
    // column.
    EXPECT_EQ(TTestColumn::Imported, (std::vector<std::string>{"Early", "Pos"}));
    // A target whose importer went after the scan.
    ColumnImporterRegistry()->UnregisterImporter(ImportKey, "Early");
    // Importers are looked up at import time, so the mapping made by the scan does not protect
    // against a later unregistering.
    EXPECT_EQ(TnTest::MessageOf<EColumnImporterImport>([&] { Importer->Import(); }),
              "No importer found for column \"Early\".");
}

TEST_F(ColumnImpExpTest, RegistriesKeepOrderIgnoreKeyCaseAndDropEmptyKeys) {
    Intf<IColumnImporterRegistry> registry = ColumnImporterRegistry();
    // Each call returns the same registry object, so registrations made through one reference are
    // seen through the others.
    EXPECT_EQ(registry.get(), ColumnImporterRegistry().get());
    Intf<IColumnImporters> list = registry->GetImporters(ImportKey);
    ASSERT_TRUE(list);
    EXPECT_EQ(registry->GetImporters("{0c1a2b3c-1111-4a4a-9999-00000000c0l1}").get(), list.get());
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->FindImporter("Early").get(), static_cast<IColumnImporter*>(Early.get()));
    // Names are compared with case here, unlike the type keys and unlike the header matching.
    EXPECT_FALSE(list->FindImporter("early"));
    // The second argument is a target index whose good score is raised to perfect: Sample Name
    // scores good by its rule and comes back perfect. A bad score is not raised, as the next check
    // shows for Pos.
    EXPECT_EQ(list->GetScores({"1", "2"}, 1), (TColumnImportScores{cisPerfect, cisPerfect, cisGood}));
    EXPECT_EQ(list->GetScores({"x"}, 0), (TColumnImportScores{cisBad, cisGood, cisGood}));
    // The name differs in case, so nothing is removed.
    registry->UnregisterImporter(ImportKey, "early");
    EXPECT_EQ(list->GetCount(), 3);
    // Removing the last importer drops the key as well, and the lookup then answers null just as
    // for a key that was never registered.
    for (const char* name : {"Pos", "Sample Name", "Early"}) registry->UnregisterImporter(ImportKey, name);
    EXPECT_FALSE(registry->GetImporters(ImportKey));
    EXPECT_FALSE(registry->GetImporters("never"));

    Intf<TTestColumn> plain(Rtl::New<TTestColumn>("x", -1, 0, AnyText));
    // Registration accepts an object that is no column exporter. The cast fails only when the item
    // is fetched.
    ColumnExporterRegistry()->RegisterExporter(ExportKey, static_cast<IColumnImporter*>(plain.get()));
    EXPECT_THROW(ColumnExporterRegistry()->GetExporters(ExportKey)->GetItems(0), Rtl::EIntfCastError);
}

TEST_F(ColumnImpExpTest, ExportWritesQuotedHeadersAndCellsWithTheSeparator) {
    Intf<TTestExporter> exporter(Rtl::New<TTestExporter>());
    EXPECT_EQ(exporter->GetDelimiter(), cidComma);
    EXPECT_TRUE(exporter->GetIncludeHeader());
    EXPECT_FALSE(exporter->GetCanExport());
    EXPECT_EQ(TnTest::MessageOf<EColumnExporter>([&] { exporter->Export(); }), "Cannot export with an empty Filename.");
    const std::string file = Temp.File("out.txt");
    exporter->SetFilename(file);
    exporter->SetEMObject(Object.get());
    // This failed attempt must not create the file, or the export below would be refused because
    // the file exists.
    EXPECT_EQ(TnTest::MessageOf<EColumnExporter>([&] { exporter->Export(); }),
              "No exporters registered for type \"" + ExportKey + "\".");
    // The four names cover the header quoting: a bare name, one with a space, one with quotes that
    // have to be doubled, and an empty one. The test keeps no references, so the cells live
    // through the registry.
    for (const char* name : {"Plain", "Sample Name", "say \"x\"", ""})
        ColumnExporterRegistry()->RegisterExporter(ExportKey, static_cast<IColumnExporter*>(Rtl::New<TTestCell>(name)));
    exporter->Export();
    // A comma delimiter is written with a space after it; the tab variant further down has none.
    EXPECT_EQ(ReadAll(file), "Plain, \"Sample Name\", \"say \"\"x\"\"\", \"\"\r\nc0, c0, c0, c0\r\nc1, c1, c1, c1\r\n");
    // The file now exists and overwriting is off, so the same settings no longer allow an export.
    EXPECT_FALSE(exporter->GetCanExport());
    EXPECT_EQ(TnTest::MessageOf<EColumnExporter>([&] { exporter->Export(); }),
              "File \"" + file + "\" exists but AllowOverwrite not set to true.");

    exporter->SetAllowOverwrite(true);
    exporter->SetDelimiter(cidTab);
    exporter->Rows = 1;
    exporter->Export();
    EXPECT_EQ(ReadAll(file), "Plain\t\"Sample Name\"\t\"say \"\"x\"\"\"\t\"\"\r\nc0\tc0\tc0\tc0\r\n");

    exporter->WriteColumns = false;
    exporter->Rows = 2;
    // With every column refused, the header line and the two rows still write their line ends,
    // which makes three.
    exporter->Export();
    EXPECT_EQ(ReadAll(file), "\r\n\r\n\r\n");

    // Read back: comma plus space is detected as comma and the spaces go.
    exporter->WriteColumns = true;
    exporter->SetDelimiter(cidComma);
    exporter->Export();
    Importer->SetFilename(file);
    Importer->Scan();
    EXPECT_EQ(Importer->GetDelimiter(), cidComma);
    ASSERT_EQ(Importer->GetDataColumnCount(), 4);
    // Quoting survives the round trip: the doubled quotes become single again. The header is the
    // first entry because it is not assumed.
    EXPECT_EQ(Importer->GetDataColumns(2), (TColumnTexts{"say \"x\"", "c0", "c1"}));
}

TEST_F(ColumnImpExpTest, BaseClassesNameWhatDescendantsMustAnswer) {
    Intf<TColumnarExporter> exporter(Rtl::New<TColumnarExporter>());
    // The file name is needed to get past the empty-name check, so that the missing type is what
    // gets reported.
    exporter->SetFilename(Temp.File("base.txt"));
    EXPECT_EQ(TnTest::MessageOf<EColumnExporter>([&] { exporter->Export(); }),
              "Descendants need to override GetExporterType and not call inherited");
    EXPECT_EQ(TnTest::MessageOf<EColumnExporter>([&] { exporter->GetRowCount(); }),
              "Descendants need to override GetRowCount and not call inherited");
    Intf<TColumnarImporter> importer(Rtl::New<TColumnarImporter>());
    // The importer base reports this with an assertion exception, whereas the exporter base uses
    // EColumnExporter.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { importer->GetTargetColumns(); }),
              "Descendants must implement this.");
}

} // namespace ColumnImpExpTests
