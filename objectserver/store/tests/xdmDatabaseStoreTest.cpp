/*
 * Puts three ways of keeping contents in database rows through one set of tests, then checks
 * segmenting and how the stores treat each other's rows. A test first makes a row in data with
 * NewRow, writes under its id through a store, and then reads back or counts the rows in data_text
 * and data_binary. Results are reported through the ItcError argument and not by exceptions, so it
 * is looked at after the calls. Reading many rows at once, by ReadRows or by a collector over a
 * joined statement, is measured against ReadText on single rows.
 */
#include "objectserver/store/xdmDatabaseStore.h"
#include "objectserver/store/xdmError.h"
#include "objectserver/testsupport/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

using namespace Vantor4;
using BaseRuntime::ImemReadOnly;
using BaseRuntime::ItcError;
using Rtl::Intf;
using StoreTest::Count;

namespace {

Intf<ImemReadOnly> Block(const std::string& bytes) { return BaseRuntime::ComemReadOnly::CreateInstance(bytes); }

// A data row to hang contents on; the identifiers of a test group never repeat.
std::string NewRow(ItcDatabase* db, const char* type = "T") {
    // The generator hands out a new number with each call, and rdb$database is Firebird's table of
    // one row, so exactly one id comes back. Ids travel as text from here on.
    Intf<ItcQuery> q = db->Query("select gen_id(g_data_id, 1) as id from rdb$database");
    const std::string id = q->GetFieldValue("ID").AsString();
    Intf<ItcQuerySetup> setup;
    db->Execute("insert into data (id, data_type) values (:id, :t)", {"id", "t"}, {id, type}, setup);
    return id;
}

// A text with every byte value and multi-byte sequences, long enough for several segments.
std::string LongText(std::size_t size) {
    std::string s;
    const std::string pattern = "Gr\xC3\xBC\xC3\x9F" "e\t\r\n<x a=\"1\"/>";
    while (s.size() < size) s += pattern;
    // The cut may fall inside a character: LongText(5) ends with the first byte of a two-byte
    // sequence. A store has to keep bytes, not characters, to give this back.
    s.resize(size);
    return s;
}

std::string Binary() {
    std::string s;
    // Since 7 and 256 share no factor, each run of 256 bytes holds every byte value once, zero
    // included: 0, 7, 14 and so on, with 3 at i = 37 (259 % 256). A store that stopped at a zero
    // byte would lose nearly everything.
    for (int i = 0; i < 70000; ++i) s += static_cast<char>(i * 7 % 256);
    return s;
}

// One way of storing, as the parameter of the tests: how to make the store, and what it must say
// about itself.
struct StoreKind {
    const char* Name;
    Intf<IxdmDataStore> (*Create)(ItcDatabase*);
    std::uint8_t Method;
    const char* MethodName;
    const char* TextDetail; // what reading and writing texts report
};

// BinaryRows and Straddle both put texts into data_binary and so report them as binary. For
// Straddle this holds for texts it wrote itself; text rows written by another store are still
// reported as "[text, db]".
const StoreKind Kinds[] = {
    {"TextRows", &CoxdmDatabase::CreateInstance, dsmTextRows, "Text/Binary", "[text, db]"},
    {"BinaryRows", &CoxdmDatabaseBLOB::CreateInstance, dsmBinaryRows, "Binary", "[binary, db]"},
    {"Straddle", &CoxdmDatabaseStraddle::CreateInstance, dsmStraddle, "Straddle", "[binary, db]"},
};
// Test names and messages show the store by name.
void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.Name; }

class xdmDatabaseStoreTest : public StoreTest::StoreDatabaseTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    // Hides the fixture's own Store(), which stands for the database file. Each call makes a new
    // store on the same connection.
    Intf<IxdmDataStore> Store() { return GetParam().Create(Db()); }
};

} // namespace

TEST_P(xdmDatabaseStoreTest, TextsAndBinaryContentsComeBackByteForByte) {
    Intf<IxdmDataStore> store = Store();
    EXPECT_EQ(GetParam().Method, store->DataStoreMethod());
    EXPECT_EQ(GetParam().MethodName, DataStoreMethodName(store->DataStoreMethod()));
    EXPECT_TRUE(store->IsEnabled());
    EXPECT_FALSE(store->IsReadOnly());

    const std::string id = NewRow(Db());
    Intf<ItcError> error;
    // The three texts go to the same row one after the other, so each write has to replace the
    // former content completely. In text rows 70000 bytes make three segments (32765 + 32765 +
    // 4470), and a segment left over would show up in the empty text at the end.
    for (const std::string& text : {std::string("short"), LongText(70000), std::string()}) {
        store->WriteText(id, text, error);
        EXPECT_EQ("WRITEOK", error->GetIdentifier());
        EXPECT_EQ(std::string("data write: ") + GetParam().TextDetail, error->GetMessage());
        EXPECT_EQ(id, error->GetID());
        // Filled beforehand to prove that reading nothing also clears the argument.
        std::string back = "junk";
        store->ReadText(id, back, error);
        EXPECT_EQ(text, back);
        EXPECT_EQ("DATAREAD", error->GetIdentifier());
        EXPECT_TRUE(Succeeded(error));
    }

    const std::string bin = NewRow(Db(), "B");
    store->WriteBinary(bin, Block(Binary()).get(), error);
    // Binary contents go to data_binary with each of the stores, so the report is the same even
    // for TextRows.
    EXPECT_EQ("data write: [binary, db]", error->GetMessage());
    Intf<ImemReadOnly> back;
    store->ReadBinary(bin, back, error);
    EXPECT_EQ(Binary(), back->GetAsString());
    EXPECT_EQ("data read: [binary, db]", error->GetMessage());
    EXPECT_EQ(bin, error->GetID());

    // Deleting leaves nothing to read.
    store->DeleteData(bin, error);
    EXPECT_EQ("DATADELETED", error->GetIdentifier());
    store->ReadBinary(bin, back, error);
    // Nothing found gives an empty block and not a null one.
    EXPECT_TRUE(back->GetIsEmpty());
    EXPECT_EQ(0, Count(Db(), "select id from data_binary where id=:id", {"id"}, {bin}));
}

// Many rows read at once give what each row read alone gives: texts of every segment count and of lengths around
// the narrow column's width, a binary content, an empty row; on Firebird and on a database of another kind.
TEST_P(xdmDatabaseStoreTest, ManyRowsReadAtOnceMatchRowsReadAlone) {
    const std::size_t narrow = xdmDatabaseStore::NarrowTextLength;
    // 32765 bytes just fill one segment and 32766 spill a single byte into a second. 32765 +
    // narrow + 1 gives a second segment one byte too long for the narrow column, and 0 leaves a
    // data row without any content row.
    const std::size_t lengths[] = {5, narrow - 1, narrow, narrow + 1, 32765, 32766, 32765 + narrow + 1, 70000, 0};
    // Under dkUnknown the text segments are 255 bytes long, so 70000 bytes become 275 rows and
    // their order and completeness matter far more.
    for (std::uint8_t kind : {std::uint8_t(dkInterbase), std::uint8_t(dkUnknown)}) {
        // The second round uses the same database, only presented as another kind, so NewRow can
        // go on using Db() directly.
        Intf<ItcDatabase> db = kind == dkInterbase ? Intf<ItcDatabase>(Db()) : StoreTest::WithKind(Db(), kind);
        Intf<IxdmDataStore> store = GetParam().Create(db.get());
        // ReadRows and TextOf are not part of IxdmDataStore. The plain pointer is valid as long as
        // store holds the object.
        auto* rowsStore = dynamic_cast<TxdmCustomDatabaseStore*>(store.get());
        ASSERT_NE(nullptr, rowsStore);
        Intf<ItcError> error;
        std::vector<std::string> ids;
        std::map<std::string, std::string> written;
        for (std::size_t length : lengths) {
            const std::string id = NewRow(Db());
            std::string text = LongText(length);
            // Gives texts with the same pattern different ends, so that rows mixed up with each
            // other are noticed. The test of the length also keeps back() away from the empty
            // text, where it would be undefined.
            if (length > 2) text.back() = static_cast<char>('A' + ids.size()); // each row's own last byte
            store->WriteText(id, text, error);
            ASSERT_TRUE(Succeeded(error)) << error->GetMessage();
            ids.push_back(id);
            written[id] = text;
        }
        const std::string bin = NewRow(Db(), "B");
        store->WriteBinary(bin, Block(Binary()).get(), error);
        ids.push_back(bin);
        ids.push_back("999999999"); // no such row
        std::map<std::string, TxdmCustomDatabaseStore::TRowContents> rows;
        rowsStore->ReadRows(ids, rows);
        // Only the id without a data row is missing. The empty text has no content row but still
        // comes back, because its row in data exists.
        EXPECT_EQ(ids.size() - 1, rows.size()) << int(kind);
        EXPECT_EQ(0u, rows.count("999999999"));
        for (const auto& [id, text] : written) {
            ASSERT_EQ(1u, rows.count(id));
            EXPECT_EQ("T", rows[id].TypeCode);
            std::string alone;
            store->ReadText(id, alone, error);
            EXPECT_EQ(text, alone);
            // Sizes are compared first, and the contents only as true or false, so a failure does
            // not print tens of thousands of bytes.
            EXPECT_EQ(alone.size(), rowsStore->TextOf(rows[id]).size()) << int(kind) << " " << text.size();
            EXPECT_TRUE(alone == rowsStore->TextOf(rows[id])) << int(kind) << " " << text.size();
        }
        ASSERT_EQ(1u, rows.count(bin));
        EXPECT_EQ("B", rows[bin].TypeCode);
        EXPECT_TRUE(rows[bin].HasBinaryRow);
        EXPECT_TRUE(Binary() == rows[bin].Binary);

        // The same rows joined to the rows of an outer table in one statement: every row named twice (each
        // segment must be taken once), one outer row naming none; every outer row comes, each once per segment.
        std::vector<std::pair<std::string, std::string>> outerRows;
        // The keys become a0 to a10 and b11 to b21: unique for each outer row, while each id
        // appears under two of them.
        for (const char* round : {"a", "b"})
            for (const std::string& id : ids) outerRows.emplace_back(round + std::to_string(outerRows.size()), id);
        outerRows.emplace_back("none", "");
        TtcNames names;
        TtcValues values;
        std::string outer;
        // Builds an outer table out of one-row selects. A parameter standing alone in a select
        // list has no type of its own, hence the casts; the row "none" gets a literal null and no
        // second parameter.
        for (std::size_t i = 0; i < outerRows.size(); ++i) {
            const std::string k = "k" + std::to_string(i), d = "d" + std::to_string(i);
            names.push_back(k);
            values.emplace_back(outerRows[i].first);
            std::string did = "null";
            if (!outerRows[i].second.empty()) {
                names.push_back(d);
                values.emplace_back(outerRows[i].second);
                did = ":" + d;
            }
            outer += std::string(i ? " union all " : "") + "select cast(:" + k + " as varchar(20)) as k, cast(" + did +
                     " as varchar(20)) as did from rdb$database";
        }
        // The collector supplies its columns and its joins, and the caller supplies the outer
        // table and the expression that holds the id. The statement has to be made of both parts
        // so that Take finds the columns it expects.
        TxdmCustomDatabaseStore::TRowCollector collector(*rowsStore);
        Intf<ItcQuery> q = db->Query("select o.k, " + collector.Columns() + " from " +
                                         collector.From("(" + outer + ") o", "o.did"),
                                     names, values);
        std::set<std::string> outerSeen;
        for (q->First(); !q->GetEof(); q->Next()) {
            const std::string k = q->FieldByName("k")->AsString();
            outerSeen.insert(k);
            // Take is told the outer row as well as the record, because the segments of one id
            // arrive a second time under its other key.
            collector.Take(q.get(), k);
        }
        q = nullptr;
        // Outer rows with a null id or an id without a data row must come through too, so the join
        // may not drop them.
        EXPECT_EQ(outerRows.size(), outerSeen.size());
        std::map<std::string, TxdmCustomDatabaseStore::TRowContents> joined;
        collector.Finish(joined);
        // Neither the null id nor the unknown one may leave an entry, and naming an id twice gives
        // just one.
        EXPECT_EQ(rows.size(), joined.size()) << int(kind);
        for (auto& [id, row] : rows) {
            SCOPED_TRACE(id);
            ASSERT_EQ(1u, joined.count(id));
            EXPECT_EQ(row.TypeCode, joined[id].TypeCode);
            EXPECT_EQ(row.HasBinaryRow, joined[id].HasBinaryRow);
            EXPECT_TRUE(row.Binary == joined[id].Binary);
            EXPECT_EQ(rowsStore->TextOf(row).size(), rowsStore->TextOf(joined[id]).size()) << int(kind);
            EXPECT_TRUE(rowsStore->TextOf(row) == rowsStore->TextOf(joined[id])) << int(kind);
        }
    }
}

// An empty content is kept as the absence of rows, not as an empty row, so writing one amounts to
// removing what was there.
TEST_P(xdmDatabaseStoreTest, EmptyContentsLeaveNoRows) {
    Intf<IxdmDataStore> store = Store();
    const std::string id = NewRow(Db());
    Intf<ItcError> error;
    store->WriteText(id, "something", error);
    store->WriteText(id, "", error);
    EXPECT_TRUE(Succeeded(error));
    EXPECT_EQ(0, Count(Db(), "select id from data_text where id=:id", {"id"}, {id}));
    // Both tables are looked at, since it depends on the store which of them held "something".
    EXPECT_EQ(0, Count(Db(), "select id from data_binary where id=:id", {"id"}, {id}));
    store->WriteBinary(id, Block("xyz").get(), error);
    store->WriteBinary(id, Block("").get(), error);
    EXPECT_EQ(0, Count(Db(), "select id from data_binary where id=:id", {"id"}, {id}));
    // A null block is taken as an empty one and is no error.
    store->WriteBinary(id, nullptr, error);
    EXPECT_TRUE(Succeeded(error));
    Intf<ImemReadOnly> back;
    store->ReadBinary(id, back, error);
    EXPECT_TRUE(back->GetIsEmpty());
    std::string text;
    store->ReadText(id, text, error);
    EXPECT_EQ("", text);
}

TEST_P(xdmDatabaseStoreTest, ReadOnlyClonesReadButRefuseChanges) {
    Intf<IxdmDataStore> store = Store();
    const std::string id = NewRow(Db());
    Intf<ItcError> error;
    store->WriteText(id, "kept", error);
    // A clone reads the same rows but is read-only, although the store it came from can write.
    Intf<IxdmDataStore> clone = store->Clone();
    EXPECT_TRUE(clone->IsReadOnly());
    EXPECT_TRUE(clone->IsEnabled());
    EXPECT_EQ(store->DataStoreMethod(), clone->DataStoreMethod());
    std::string text;
    clone->ReadText(id, text, error);
    EXPECT_EQ("kept", text);
    clone->WriteText(id, "changed", error);
    EXPECT_EQ("R/O DATASTORE", error->GetIdentifier());
    EXPECT_EQ(id, error->GetID());
    clone->WriteBinary(id, Block("changed").get(), error);
    EXPECT_EQ("R/O DATASTORE", error->GetIdentifier());
    clone->DeleteData(id, error);
    EXPECT_EQ("R/O DATASTORE", error->GetIdentifier());
    // Read through the original store, to show that the three refused calls have left the row as
    // it was.
    store->ReadText(id, text, error);
    EXPECT_EQ("kept", text);
}

TEST_P(xdmDatabaseStoreTest, WithoutAConnectionNothingIsDone) {
    // A store may be made without a database. It then reports each call as not enabled and still
    // clears what the caller passed in.
    Intf<IxdmDataStore> store = GetParam().Create(nullptr);
    EXPECT_FALSE(store->IsEnabled());
    Intf<ItcError> error;
    std::string text = "junk";
    store->ReadText("1", text, error);
    EXPECT_EQ("", text);
    EXPECT_EQ("OBJECTNOTENABLED", error->GetIdentifier());
    EXPECT_EQ("object not enabled: Object not enabled", error->GetMessage());
    Intf<ImemReadOnly> back;
    store->ReadBinary("1", back, error);
    EXPECT_TRUE(back->GetIsEmpty());
    store->WriteText("1", "x", error);
    EXPECT_EQ("OBJECTNOTENABLED", error->GetIdentifier());
    store->DeleteData("1", error);
    EXPECT_EQ("OBJECTNOTENABLED", error->GetIdentifier());
    EXPECT_FALSE(store->Clone()->IsEnabled());
    // A closed connection is no better.
    Intf<ItcDatabase> closed = Db()->Clone();
    closed->SetConnected(false);
    Intf<IxdmDataStore> onClosed = GetParam().Create(closed.get());
    EXPECT_FALSE(onClosed->IsEnabled());
}

// Replacing a content takes more than one statement, so a failure halfway must bring the former
// content back.
TEST_P(xdmDatabaseStoreTest, AFailedWriteKeepsTheOldContent) {
    Intf<IxdmDataStore> store = Store();
    const std::string id = NewRow(Db());
    Intf<ItcError> error;
    store->WriteText(id, "old content", error);
    ASSERT_TRUE(Succeeded(error));
    // The engine refuses the second segment of a text row and any binary row of this data row.
    Db()->ExecuteScript({"create or alter exception e_refused 'refused'"});
    // The first segment is let through and the second is refused: 40000 bytes need two (32765 +
    // 7235). The failure thus comes when part of the new text is already in.
    Db()->ExecuteScript({"create or alter trigger t_refuse_text for data_text before insert as begin "
                         "if (new.seq > 1 and new.id = " + id + ") then exception e_refused; end"});
    // This one stops the stores that write texts as binary rows, and WriteBinary for all three.
    // The id is pasted in because such a statement takes no parameters, and it limits the refusal
    // to this data row.
    Db()->ExecuteScript({"create or alter trigger t_refuse_binary for data_binary before insert as begin "
                         "if (new.id = " + id + ") then exception e_refused; end"});
    store->WriteText(id, LongText(40000), error);
    EXPECT_EQ("SQLFAIL", error->GetIdentifier());
    EXPECT_NE(std::string::npos, error->GetMessage().find("refused")) << error->GetMessage();
    EXPECT_EQ(id, error->GetID());
    std::string text;
    store->ReadText(id, text, error);
    EXPECT_EQ("old content", text);
    // With TextRows this also crosses tables: the old text in data_text must outlive a failed
    // insert into data_binary.
    store->WriteBinary(id, Block("new").get(), error);
    EXPECT_EQ("SQLFAIL", error->GetIdentifier());
    store->ReadText(id, text, error);
    EXPECT_EQ("old content", text);
}

TEST_P(xdmDatabaseStoreTest, IdentifiersThatAreNoNumbersFailCleanly) {
    Intf<IxdmDataStore> store = Store();
    Intf<ItcError> error;
    // The id has to reach the engine as a value and fail there as no number, not run as part of
    // the statement.
    store->WriteText("1; drop table data", "x", error);
    EXPECT_EQ("SQLFAIL", error->GetIdentifier());
    std::string text;
    store->ReadText("abc", text, error);
    EXPECT_FALSE(Succeeded(error));
    // Firebird's catalogue keeps unquoted names in upper case, hence 'DATA' for the table data.
    EXPECT_EQ(1, Count(Db(), "select rdb$relation_name from rdb$relations where rdb$relation_name = 'DATA'"));
}

// The last argument turns the store's name into the end of the test name, so the names in Kinds
// must differ and consist of characters that gtest allows.
INSTANTIATE_TEST_SUITE_P(Stores, xdmDatabaseStoreTest, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return info.param.Name; });

// For tests tied to particular stores, which therefore take no parameter.
class xdmTextRowsTest : public StoreTest::StoreDatabaseTest {};

TEST_F(xdmTextRowsTest, TextsAreSegmentedBy32765Bytes) {
    Intf<IxdmDataStore> store = CoxdmDatabase::CreateInstance(Db());
    const std::string id = NewRow(Db());
    Intf<ItcError> error;
    // Exactly the segment length still fits into one row; the next write, one byte longer, needs a
    // second.
    store->WriteText(id, std::string(32765, 'a'), error);
    EXPECT_EQ(1, Count(Db(), "select seq from data_text where id=:id", {"id"}, {id}));
    store->WriteText(id, std::string(32765, 'a') + "b", error);
    Intf<ItcQuery> q = Db()->Query("select seq, data from data_text where id=:id order by seq", {"id"}, {id});
    ASSERT_EQ(2, q->GetRecordCount());
    // A fresh query stands on its first record, so one step leads to the second segment.
    q->Next();
    EXPECT_EQ(2, q->GetFieldValue("SEQ").AsInteger());
    EXPECT_EQ("b", q->GetFieldValue("DATA").AsString());
    std::string text;
    store->ReadText(id, text, error);
    EXPECT_EQ(std::string(32765, 'a') + "b", text);
    // Binary contents go to data_binary, texts to data_text; deleting clears both.
    store->WriteBinary(id, Block("bin").get(), error);
    // Changing the kind of content clears the other table, so an id does not hold a text and a
    // binary content at once.
    EXPECT_EQ(0, Count(Db(), "select seq from data_text where id=:id", {"id"}, {id}));
    EXPECT_EQ(1, Count(Db(), "select id from data_binary where id=:id", {"id"}, {id}));
    store->WriteText(id, "t", error);
    store->DeleteData(id, error);
    EXPECT_EQ(0, Count(Db(), "select seq from data_text where id=:id", {"id"}, {id}));
}

// A length of 0 means that texts are not divided at all. A kind that is not known, such as 9, gets
// the same short segments as dkUnknown.
TEST_F(xdmTextRowsTest, SegmentLengthFollowsTheDatabaseKind) {
    EXPECT_EQ(32765u, xdmDatabaseStore::TextSegmentLength(dkInterbase));
    EXPECT_EQ(0u, xdmDatabaseStore::TextSegmentLength(dkMySQL));
    EXPECT_EQ(0u, xdmDatabaseStore::TextSegmentLength(dkNexusDB));
    EXPECT_EQ(255u, xdmDatabaseStore::TextSegmentLength(dkUnknown));
    EXPECT_EQ(255u, xdmDatabaseStore::TextSegmentLength(9));
    const std::string text = LongText(600);
    Intf<ItcError> error;
    {
        Intf<ItcDatabase> other = StoreTest::WithKind(Db(), dkUnknown);
        Intf<IxdmDataStore> store = CoxdmDatabase::CreateInstance(other.get());
        const std::string id = NewRow(Db());
        store->WriteText(id, text, error);
        // 600 bytes at 255 each make rows of 255, 255 and 90.
        EXPECT_EQ(3, Count(Db(), "select seq from data_text where id=:id", {"id"}, {id}));
        std::string back;
        store->ReadText(id, back, error);
        EXPECT_EQ(text, back);
    }
    {
        Intf<ItcDatabase> other = StoreTest::WithKind(Db(), dkMySQL);
        Intf<IxdmDataStore> store = CoxdmDatabase::CreateInstance(other.get());
        const std::string id = NewRow(Db());
        store->WriteText(id, text, error);
        EXPECT_TRUE(Succeeded(error)) << error->GetMessage();
        // The same 600 bytes stay in one row, since the length for this kind is 0.
        EXPECT_EQ(1, Count(Db(), "select seq from data_text where id=:id", {"id"}, {id}));
        std::string back;
        store->ReadText(id, back, error);
        EXPECT_EQ(text, back);
    }
}

// The straddling store lets a database move over row by row: old texts stay readable where they
// are, and each moves to data_binary when it is next written.
TEST_F(xdmTextRowsTest, TheStraddlingStoreReadsOldTextRowsAndWritesBinaryRows) {
    const std::string id = NewRow(Db());
    Intf<ItcError> error;
    CoxdmDatabase::CreateInstance(Db())->WriteText(id, "written as text rows", error);
    Intf<IxdmDataStore> straddle = CoxdmDatabaseStraddle::CreateInstance(Db());
    std::string text;
    straddle->ReadText(id, text, error);
    EXPECT_EQ("written as text rows", text);
    EXPECT_EQ("data read: [text, db]", error->GetMessage());
    straddle->WriteText(id, "written again", error);
    // The old text row has to go with the write, or the id would have two contents.
    EXPECT_EQ(0, Count(Db(), "select seq from data_text where id=:id", {"id"}, {id}));
    EXPECT_EQ(1, Count(Db(), "select id from data_binary where id=:id", {"id"}, {id}));
    straddle->ReadText(id, text, error);
    EXPECT_EQ("written again", text);
    EXPECT_EQ("data read: [binary, db]", error->GetMessage());
}

// The binary rows store neither reads nor removes text rows, which is why the configuration
// refuses it while data_text has any.
TEST_F(xdmTextRowsTest, TheBinaryRowsStoreLeavesTextRowsAlone) {
    const std::string id = NewRow(Db());
    Intf<ItcError> error;
    CoxdmDatabase::CreateInstance(Db())->WriteText(id, "text rows", error);
    Intf<IxdmDataStore> blob = CoxdmDatabaseBLOB::CreateInstance(Db());
    std::string text = "junk";
    blob->ReadText(id, text, error);
    EXPECT_EQ("", text);
    blob->WriteText(id, "blob", error);
    blob->DeleteData(id, error);
    // The row has outlived both a write and a delete under its own id.
    EXPECT_EQ(1, Count(Db(), "select seq from data_text where id=:id", {"id"}, {id}));
}
