/*
 * Tests how a data object moves content between memory and storage: writing, reading, changing
 * type, deleting, binding at once or on first need, caching, announcing changes and undoing failed
 * writes. The parameters object made in SetUp carries the database, the store, the caching switch
 * and the change callback. Data objects keep consulting it, so a test can alter the behaviour of
 * an object that already exists. What was really stored is checked through a second object on the
 * same identifier or by SQL. Content tests run once for each kind of store, the trigger test only
 * for the kinds that keep content in the database.
 */
#include "objectserver/store/xdmDatabaseStore.h"
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmExternal.h"
#include "objectserver/store/xdmUnboundData.h"
#include "objectserver/store/xdpData.h"
#include "objectserver/store/xdpL.h"
#include "objectserver/testsupport/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Vantor4;
using BaseRuntime::ImemReadOnly;
using BaseRuntime::ItcError;
using Rtl::Intf;
using StoreTest::Count;

namespace {


// Runs through all byte values, zero included, so a store that stops at a zero byte or converts
// characters is caught. 5000 bytes are 19 full rounds of 256 and 136 more, so the last byte is
// 135.
std::string Binary() {
    std::string s;
    for (int i = 0; i < 5000; ++i) s += static_cast<char>(i % 256);
    return s;
}

// Records what the data-changed callback was told, and answers with a record of its choice.
struct TListener {
    int Calls = 0;
    bool PreviousXML = false;
    std::string Identifier;
    // Sent back as the outcome of the announcement. The default lets the write stand; an error
    // code makes the data object undo it.
    unsigned Answer = I_XDP_CacheUpdate;
    void Changed(IxdpData* data, bool previousXML, Intf<ItcError>& error) {
        ++Calls;
        PreviousXML = previousXML;
        // RawIdentifier is used because it does not make a delayed object read its row, as
        // Identifier would.
        Identifier = data ? data->RawIdentifier() : "";
        error = CoxdmError::CreateInstance(Answer);
    }
};

class xdpDataTest : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override {
        // Only the database is set here. A test that needs a particular store, caching or a
        // callback sets it afterwards.
        FParameters = CoxdpOP::CreateInstance();
        FParameters->SetDatabase(Db());
    }
    // The pointer carries no reference of its own, so do not keep it beyond FParameters.
    IxdpDataOperationalParameters* Params() { return FParameters->XMCParameters()->DataParameters().get(); }
    Intf<IxdpData> NewData() { return CoxdpData::CreateInstance(Params()); }
    // A second object on the same row, to read what the database holds.
    Intf<IxdmUnboundData> ReadBack(const std::string& id, Intf<ItcError>* errorOut = nullptr) {
        Intf<IxdpData> other = NewData();
        Intf<ItcError> error;
        other->Bind(id, false, error);
        Intf<IxdmUnboundData> value;
        // This replaces the result of Bind, so errorOut receives the outcome of the read alone.
        other->GetUnboundData(value, error);
        if (errorOut) *errorOut = error;
        return value;
    }
    std::string RowType(const std::string& id) {
        Intf<ItcQuery> q = Db()->Query("select data_type from data where id=:id", {"id"}, {id});
        return q->GetEof() ? std::string("<none>") : q->GetFieldValue("DATA_TYPE").AsString();
    }
    // Made afresh by SetUp and shared by the data objects of one test, so a change to it reaches
    // them all.
    Intf<IxdpBusinessRulesOperationalParameters> FParameters;
};

// An external store in a new tree below the test group's folder.
Intf<IxdmDataStore> NewExternalStore(const StoreTest::TempFolder& folder) {
    // Counts over the whole process, so each call gets a tree of its own (external1, external2 and
    // so on) even when tests share a folder.
    static int n = 0;
    const std::string root = folder.File("external" + std::to_string(++n));
    std::filesystem::create_directories(root);
    std::ofstream(root + "/index.iff").close();
    return CoxdmExternal::CreateInstance("<ExternalData version=\"2\"><path>" + root +
                                         "</path><width>16</width><depth>2</depth></ExternalData>");
}

// Create is a plain function pointer, so the lambdas below must capture nothing. All take both
// arguments, although the database kinds ignore the folder and the external kind ignores the
// database.
struct StoreKind {
    const char* Name;
    Intf<IxdmDataStore> (*Create)(ItcDatabase*, const StoreTest::TempFolder&);
};
// The order matters: the database suite takes the first three by position, so External has to stay
// last. The names become parts of test names and must be unique and made of letters, digits or
// underscores.
const StoreKind Kinds[] = {
    {"TextRows", [](ItcDatabase* db, const StoreTest::TempFolder&) { return CoxdmDatabase::CreateInstance(db); }},
    {"BinaryRows", [](ItcDatabase* db, const StoreTest::TempFolder&) { return CoxdmDatabaseBLOB::CreateInstance(db); }},
    {"Straddle", [](ItcDatabase* db, const StoreTest::TempFolder&) { return CoxdmDatabaseStraddle::CreateInstance(db); }},
    {"External", [](ItcDatabase*, const StoreTest::TempFolder& folder) { return NewExternalStore(folder); }},
};
// Test names and messages show the store by name.
void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.Name; }

class xdpDataStoresTest : public xdpDataTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    void SetUp() override {
        // Must come first, because it makes the FParameters used on the next line.
        xdpDataTest::SetUp();
        FParameters->SetDataStore(GetParam().Create(Db(), Store()->Folder()).get());
    }
};

// The database stores, whose failures the engine can be made to produce.
class xdpDataDatabaseStoresTest : public xdpDataStoresTest {};

} // namespace

// Three kinds are written and read back; the fourth, none, is covered by the deletion at the end
// of each round.
TEST_P(xdpDataStoresTest, TheFourKindsOfDataGoInAndComeBack) {
    struct Case {
        TxdmLDataType type;
        std::string content;
        const char* letter;
    };
    // The contents are chosen to break careless stores: binary with zero bytes, text of 40002
    // bytes that ends in a two-byte UTF-8 character, and XML with an entity that must come back
    // unexpanded.
    const Case cases[] = {{dtBinary, Binary(), "B"},
                          {dtText, std::string(40000, 'x') + "\xC3\xA4", "T"},
                          {dtXML, "<root><v a=\"1\">&amp;</v></root>", "X"}};
    for (const Case& c : cases) {
        Intf<IxdpData> data = NewData();
        // An unbound object answers with the word null as its identifier, not with an empty
        // string.
        EXPECT_EQ("null", data->Identifier());
        // Tells whether the identifier changed, not the content: true when a row is made or
        // deleted, false when a bound object is rewritten or a write fails.
        bool changed = false;
        Intf<ItcError> error;
        data->WriteUnboundData(CoxdmUnboundData::CreateInstance(c.type, c.content).get(), changed, error);
        ASSERT_TRUE(Succeeded(error)) << error->GetMessage();
        EXPECT_TRUE(changed);
        EXPECT_TRUE(data->IsBound());
        const std::string id = data->Identifier();
        EXPECT_NE("null", id);
        EXPECT_EQ(c.letter, RowType(id));
        Intf<IxdmUnboundData> back = ReadBack(id, &error);
        // The message ends at the colon; the identifier itself travels in GetID.
        EXPECT_EQ("data read: data ID:", error->GetMessage());
        EXPECT_EQ(id, error->GetID());
        EXPECT_EQ(c.type, back->DataType());
        EXPECT_EQ(c.content, back->Text());
        // Rewriting the same type keeps the row.
        data->WriteUnboundData(CoxdmUnboundData::CreateInstance(c.type, "again").get(), changed, error);
        EXPECT_FALSE(changed);
        EXPECT_EQ(id, data->Identifier());
        EXPECT_EQ("again", ReadBack(id)->Text());
        // Type none deletes row and content.
        data->WriteUnboundData(nullptr, changed, error);
        EXPECT_TRUE(Succeeded(error));
        EXPECT_TRUE(changed);
        EXPECT_FALSE(data->IsBound());
        EXPECT_EQ("<none>", RowType(id));
        // Both content tables are searched whatever the store, so leftovers in the table it does
        // not normally use show up too.
        EXPECT_EQ(0, Count(Db(), "select id from data_text where id=:id", {"id"}, {id}));
        EXPECT_EQ(0, Count(Db(), "select id from data_binary where id=:id", {"id"}, {id}));
    }
    // None written to an unbound object changes nothing.
    Intf<IxdpData> data = NewData();
    // Starts as true so that the write has to clear it.
    bool changed = true;
    Intf<ItcError> error;
    const int rows = Count(Db(), "select id from data");
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance().get(), changed, error);
    EXPECT_EQ("data write: No state change.", error->GetMessage());
    EXPECT_FALSE(changed);
    EXPECT_EQ(rows, Count(Db(), "select id from data"));
}

TEST_P(xdpDataStoresTest, ChangingTheTypeKeepsTheIdentifier) {
    Intf<IxdpData> data = NewData();
    bool changed = false;
    Intf<ItcError> error;
    // The content looks like markup but is written as text: the type comes from the caller and is
    // not worked out from the content.
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtText, "<a/>").get(), changed, error);
    const std::string id = data->Identifier();
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtXML, "<b/>").get(), changed, error);
    EXPECT_TRUE(Succeeded(error));
    EXPECT_FALSE(changed);
    EXPECT_EQ(id, data->Identifier());
    EXPECT_EQ("X", RowType(id));
    // The type is held twice, in the object and in the row, and both have to follow the change.
    EXPECT_TRUE(data->LData()->IsXML());
    EXPECT_EQ("<b/>", ReadBack(id)->Text());
    // Going from characters to binary may move the content to another table, yet the identifier
    // has to stay, since others may refer to it.
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtBinary, Binary()).get(), changed, error);
    EXPECT_EQ("B", RowType(id));
    EXPECT_EQ(Binary(), ReadBack(id)->Text());
}

TEST_P(xdpDataDatabaseStoresTest, AFailedWriteLeavesNoHalfWrittenRows) {
    // The exception comes first because both triggers name it. It is not dropped at the end, and
    // create or alter accepts one that is already there.
    Db()->ExecuteScript({"create or alter exception e_refused 'refused'"});
    // Refuses segments with seq above 1, so a long text fails when its first part is already in
    // the table.
    Db()->ExecuteScript({"create or alter trigger t_refuse_segment for data_text before insert as begin "
                         "if (new.seq > 1) then exception e_refused; end"});
    // Binary content arrives as a single large value, so this trigger goes by length: 40000 bytes
    // are refused, while the short old content passes.
    Db()->ExecuteScript({"create or alter trigger t_refuse_binary for data_binary before insert as begin "
                         "if (octet_length(new.data) > 32765) then exception e_refused; end"});
    // Long enough to need a second text segment and to exceed 32765 bytes, so it trips one of the
    // triggers in each of the three stores.
    const std::string big(40000, 'y');
    // Rows are compared with a count taken beforehand, so the test does not depend on an empty
    // table.
    const int rows = Count(Db(), "select id from data");
    // A new object: no data row stays behind, and the object stays unbound.
    Intf<IxdpData> data = NewData();
    bool changed = true;
    Intf<ItcError> error;
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtText, big).get(), changed, error);
    EXPECT_EQ("SQLFAIL", error->GetIdentifier());
    EXPECT_FALSE(changed);
    EXPECT_FALSE(data->IsBound());
    EXPECT_EQ("null", data->Identifier());
    EXPECT_EQ(rows, Count(Db(), "select id from data"));
    // A bound object: the old type and content stay.
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtXML, "<old/>").get(), changed, error);
    ASSERT_TRUE(Succeeded(error));
    const std::string id = data->Identifier();
    // Type and content change together here, from XML to text, so undoing only the content would
    // leave a row with the wrong letter.
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtText, big).get(), changed, error);
    EXPECT_EQ("SQLFAIL", error->GetIdentifier());
    EXPECT_FALSE(changed);
    EXPECT_EQ(id, data->Identifier());
    // The object in memory must go back to its old type as well; otherwise it would disagree with
    // its own row.
    EXPECT_TRUE(data->LData()->IsXML());
    EXPECT_EQ("X", RowType(id));
    EXPECT_EQ("<old/>", ReadBack(id)->Text());
    Db()->ExecuteScript({"drop trigger t_refuse_segment"});
    Db()->ExecuteScript({"drop trigger t_refuse_binary"});
}

INSTANTIATE_TEST_SUITE_P(Stores, xdpDataStoresTest, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return info.param.Name; });
// Kinds + 3 is the end of the range and leaves out External, which writes no content rows for the
// triggers to refuse. Its failures are tested on their own below.
INSTANTIATE_TEST_SUITE_P(Stores, xdpDataDatabaseStoresTest, ::testing::ValuesIn(Kinds, Kinds + 3),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return info.param.Name; });

TEST_F(xdpDataTest, AFailedFileWriteLeavesNoRowsAndTheOldFile) {
    Intf<IxdmDataStore> store = NewExternalStore(Store()->Folder());
    FParameters->SetDataStore(store.get());
    // FileName belongs to the external store's own interface, so the general store reference is
    // not enough here.
    Intf<IxdmExternal> external = Rtl::Supports<IxdmExternal>(store);
    const int rows = Count(Db(), "select id from data");
    // The file of the next data row cannot be written.
    const std::string next =
        std::to_string(Db()->Query("select gen_id(g_data_id, 0) as id from rdb$database")->GetFieldValue("ID").AsInt64() + 1);
    // A generator step of 0 reads the counter without moving it, so with the counter at 41 the
    // next row gets 42. A directory with something in it now stands where that row's .new file has
    // to go, and the write cannot succeed.
    std::filesystem::create_directories(external->FileName(next) + ".new/blocked");
    Intf<IxdpData> data = NewData();
    bool changed = true;
    Intf<ItcError> error;
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtText, "new").get(), changed, error);
    EXPECT_EQ("WRITEFAIL", error->GetIdentifier());
    EXPECT_FALSE(changed);
    EXPECT_FALSE(data->IsBound());
    EXPECT_EQ(rows, Count(Db(), "select id from data"));
    // A bound object: type and content stay when the new content cannot be written.
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtXML, "<old/>").get(), changed, error);
    // This write is not blocked because the failed one used up its identifier: generators are not
    // rolled back with a transaction, so this row gets the next number and another file name.
    ASSERT_TRUE(Succeeded(error)) << error->GetMessage();
    const std::string id = data->Identifier();
    // Only the .new name is blocked and not the file itself. New content goes there first, which
    // is why the old file survives a failure.
    std::filesystem::create_directories(external->FileName(id) + ".new/blocked");
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtBinary, "new").get(), changed, error);
    EXPECT_EQ("WRITEFAIL", error->GetIdentifier());
    EXPECT_TRUE(data->LData()->IsXML());
    EXPECT_EQ("X", RowType(id));
    EXPECT_EQ("<old/>", ReadBack(id)->Text());
}

TEST_F(xdpDataTest, CreationNeedsParametersADatabaseAndAStore) {
    // Turns the exception into its identifier, or none if nothing was thrown. Exceptions of other
    // types pass through and fail the test.
    auto code = [](auto make) -> std::string {
        try {
            make();
        } catch (const ExdmError& e) {
            return e.Error->GetIdentifier();
        }
        return "none";
    };
    EXPECT_EQ("NOCONFIGURATION", code([] { CoxdpData::CreateInstance(nullptr); }));
    Intf<IxdpBusinessRulesOperationalParameters> op = CoxdpOP::CreateInstance();
    // From here each step supplies one thing more, which shows the order of the checks:
    // parameters, then database, then store.
    EXPECT_EQ("NODATABASE", code([&] { CoxdpData::CreateInstance(op->XMCParameters()->DataParameters().get()); }));
    // A clone is closed, so that the fixture's own connection stays open for the rest of the test.
    Intf<ItcDatabase> closed = Db()->Clone();
    closed->SetConnected(false);
    op->SetDatabase(closed.get());
    // A database that is set but not connected counts as no database.
    EXPECT_EQ("NODATABASE", code([&] { CoxdpData::CreateInstance(op->XMCParameters()->DataParameters().get()); }));
    op->SetDatabase(Db());
    EXPECT_EQ("NODATASTORE", code([&] { CoxdpData::CreateInstance(op->XMCParameters()->DataParameters().get()); }));
    op->SetDataStore(CoxdmDatabase::CreateInstance(Db()).get());
    EXPECT_EQ("none", code([&] { CoxdpData::CreateInstance(op->XMCParameters()->DataParameters().get()); }));
}

TEST_F(xdpDataTest, BindingToRows) {
    Intf<IxdpData> data = NewData();
    bool changed;
    Intf<ItcError> error;
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtText, "bound").get(), changed, error);
    const std::string id = data->Identifier();
    // Even the identifier the object already has is refused; a bound object cannot be bound again.
    data->Bind(id, false, error);
    EXPECT_EQ("ALREADYBOUND", error->GetIdentifier());

    Intf<IxdpData> other = NewData();
    // Blanks around the identifier are dropped, and the object afterwards reports the trimmed
    // form.
    other->Bind("  " + id + " ", false, error);
    EXPECT_EQ("DECODED", error->GetIdentifier());
    EXPECT_EQ(id, other->Identifier());
    EXPECT_TRUE(other->LData()->IsTextual());

    Intf<IxdpData> empty = NewData();
    // An identifier of blanks alone means that there is nothing to bind. That is no error, and the
    // object stays unbound.
    empty->Bind("   ", false, error);
    EXPECT_EQ("data read", error->GetMessage());
    EXPECT_FALSE(empty->IsBound());

    Intf<IxdpData> missing = NewData();
    missing->Bind("987654321", false, error);
    EXPECT_EQ("data read: No such ID", error->GetMessage());
    // The identifier that was asked for comes back in the error, so the caller can tell which row
    // was missing.
    EXPECT_EQ("987654321", error->GetID());
    EXPECT_EQ(BaseRuntime::esError, error->GetSeverity());
    EXPECT_FALSE(missing->IsBound());

    // A row whose letter is no data type.
    Db()->ExecuteScript({"insert into l_data_type (code, description, is_special_xml) values ('Q', 'odd', 0)"});
    // A step of 1 really takes the number, so no later data row can collide with the one inserted
    // by hand.
    Intf<ItcQuery> q = Db()->Query("select gen_id(g_data_id, 1) as id from rdb$database");
    const std::string odd = q->GetFieldValue("ID").AsString();
    Intf<ItcQuerySetup> setup;
    Db()->Execute("insert into data (id, data_type) values (:id, 'Q')", {"id"}, {odd}, setup);
    Intf<IxdpData> strange = NewData();
    strange->Bind(odd, false, error);
    // The row exists and is found; binding fails only when its letter is turned into a data type.
    EXPECT_EQ("bad LData code: Q", error->GetMessage());
    EXPECT_FALSE(strange->IsBound());
}

TEST_F(xdpDataTest, DelayedBindingReadsOnFirstNeed) {
    Intf<IxdpData> data = NewData();
    bool changed;
    Intf<ItcError> error;
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtXML, "<x/>").get(), changed, error);
    const std::string id = data->Identifier();

    Intf<IxdpData> later = NewData();
    // With true, Bind only notes the identifier and reports the delay, without looking for the
    // row.
    later->Bind(id, true, error);
    EXPECT_EQ("DELAYLOADED", error->GetIdentifier());
    EXPECT_EQ("delay loaded: TxdpData", error->GetMessage());
    EXPECT_EQ(id, later->RawIdentifier());
    // RawIdentifier has just been called and the object is still delayed, so that call does not
    // read. The cast is needed because IsDelayed is not part of the interface.
    EXPECT_TRUE(static_cast<TxdpData*>(later.get())->IsDelayed());
    EXPECT_TRUE(later->IsBound());
    EXPECT_TRUE(later->LData()->IsXML());
    // By the time IsBound and LData have answered, the row has been read.
    EXPECT_FALSE(static_cast<TxdpData*>(later.get())->IsDelayed());

    Intf<IxdpData> broken = NewData();
    // The missing row goes unnoticed here, so a delayed Bind says nothing about whether the
    // identifier exists.
    broken->Bind("123456789", true, error);
    EXPECT_EQ("DELAYLOADED", error->GetIdentifier());
    try {
        // Identifier has no error argument, so the failed read can only come out as an exception.
        broken->Identifier();
        ADD_FAILURE();
    } catch (const BaseRuntime::EtcError& e) {
        EXPECT_EQ("DATAREAD", e.Error->GetIdentifier());
    }
    Intf<IxdmUnboundData> value;
    // A fresh object is used, because the failed read above may have changed the state of the
    // first.
    Intf<IxdpData> broken2 = NewData();
    broken2->Bind("123456789", true, error);
    // The same failure is reported through the error argument here, without an exception.
    broken2->GetUnboundData(value, error);
    EXPECT_EQ("data read: No such ID", error->GetMessage());
    // The value is not null even after a failure; it is an empty one of type none, so callers have
    // to look at the error.
    ASSERT_TRUE(value);
    EXPECT_EQ(dtNone, value->DataType());
}

TEST_F(xdpDataTest, DeletingAndTheStepsOnTheirOwn) {
    Intf<IxdpData> data = NewData();
    Intf<ItcError> error;
    // Deleting an unbound object counts as success, so callers need not ask first.
    data->Delete(error);
    EXPECT_EQ("data deleted", error->GetMessage());
    // The single step is stricter than Delete and reports an error when there is no row.
    data->DeletePhysicalStorageBinding(error);
    EXPECT_EQ("DATANOTBOUND", error->GetIdentifier());
    EXPECT_EQ("data not bound to physical storage: Object is not bound to physical storage. There is no physical "
              "storage to delete",
              error->GetMessage());
    EXPECT_EQ("TxdpData.DeletePhysicalStorageBinding", error->GetID());
    data->CreateNewPhysicalStorageBinding(nullptr, error);
    EXPECT_EQ("internal error; null or bad pointer: TxdpData.CreateNewPhysicalStorageBinding: No data type.",
              error->GetMessage());
    bool changed;
    data->WriteData(nullptr, nullptr, changed, error);
    EXPECT_EQ("internal error; null or bad pointer: TxdpData.WriteData(IxdmLData, ...): No IxdmLData.",
              error->GetMessage());
    // Makes the row and binds the object but writes no content.
    data->CreateNewPhysicalStorageBinding(xdpL::LData(dtText).get(), error);
    EXPECT_EQ("instance initialized: TxdpData", error->GetMessage());
    const std::string id = data->Identifier();
    EXPECT_EQ("T", RowType(id));
    data->CreateNewPhysicalStorageBinding(xdpL::LData(dtText).get(), error);
    EXPECT_EQ("ALREADYBOUND", error->GetIdentifier());
    // A row without content reads successfully, so success does not mean that there is any
    // content.
    data->Read(error);
    EXPECT_EQ("data read: data ID:", error->GetMessage());
    data->Delete(error);
    EXPECT_TRUE(Succeeded(error));
    EXPECT_EQ("<none>", RowType(id));
    EXPECT_EQ("null", data->Identifier());
    data->Read(error);
    EXPECT_EQ("data read: unbound object", error->GetMessage());

    // A row of type none has nothing to read.
    Intf<IxdpData> none = NewData();
    // This step can make a row of type none, whereas WriteUnboundData takes none as an order to
    // delete.
    none->CreateNewPhysicalStorageBinding(xdpL::LData(dtNone).get(), error);
    none->Read(error);
    EXPECT_EQ("data read: Returning nothing. Object type is NULL.", error->GetMessage());
}

TEST_F(xdpDataTest, OnlyInterBaseMakesIdentifiersHere) {
    Intf<ItcDatabase> unknown = StoreTest::WithKind(Db(), dkUnknown);
    Intf<IxdpBusinessRulesOperationalParameters> op = CoxdpOP::CreateInstance();
    op->SetDatabase(unknown.get());
    // Creation accepts the unknown kind. The refusal comes only when an identifier is needed,
    // because how one is made depends on the kind of database.
    Intf<IxdpData> data = CoxdpData::CreateInstance(op->XMCParameters()->DataParameters().get());
    Intf<ItcError> error;
    data->CreateNewPhysicalStorageBinding(xdpL::LData(dtText).get(), error);
    EXPECT_EQ("BADRANGE", error->GetIdentifier());
    EXPECT_EQ("range violation: TxdpData.CreateNewPhysicalStorageBinding: INTERNAL ERRROR: Unknown database type.",
              error->GetMessage());
    EXPECT_FALSE(data->IsBound());
}

TEST_F(xdpDataTest, CachingServesReadsFromMemory) {
    // Switched on before the write, so that the write itself fills the cache and no read is
    // needed.
    FParameters->SetDataCaching(true);
    Intf<IxdpData> data = NewData();
    bool changed;
    Intf<ItcError> error;
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtText, "cached").get(), changed, error);
    const std::string id = data->Identifier();
    EXPECT_TRUE(static_cast<TxdpData*>(data.get())->HasCachedContent());
    // Change the row behind the object's back: the cache answers.
    Intf<ItcQuerySetup> setup;
    Db()->Execute("update data_text set data = 'changed' where id=:id", {"id"}, {id}, setup);
    Intf<IxdmUnboundData> value;
    data->GetUnboundData(value, error);
    // The message tells the source: this short form means memory, while the form with the data ID
    // means the store.
    EXPECT_EQ("data read", error->GetMessage());
    EXPECT_EQ("cached", value->Text());
    // Without caching every read goes to the store and nothing stays in memory.
    FParameters->SetDataCaching(false);
    data->GetUnboundData(value, error);
    EXPECT_EQ("data read: data ID:", error->GetMessage());
    EXPECT_EQ("changed", value->Text());
    // Switching caching off does more than bypass the copy: the next read also drops it, so it
    // cannot come back stale later.
    EXPECT_FALSE(static_cast<TxdpData*>(data.get())->HasCachedContent());
}

TEST_F(xdpDataTest, PrefetchedDataIsBoundWithoutReadingWhenCaching) {
    Intf<IxdpData> data = NewData();
    bool changed;
    Intf<ItcError> error;
    // The row and the prefetched value differ on purpose, so the text returned shows which of them
    // answered.
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtText, "in the database").get(), changed, error);
    const std::string id = data->Identifier();
    Intf<IxdmUnboundData> prefetched = CoxdmUnboundData::CreateInstance(dtText, "prefetched");

    FParameters->SetDataCaching(true);
    Intf<IxdpData> fast = CoxdpData::CreateInstance(Params(), id, prefetched.get());
    // The prefetched value supplies both type and content, so nothing is left to read.
    EXPECT_FALSE(static_cast<TxdpData*>(fast.get())->IsDelayed());
    Intf<IxdmUnboundData> value;
    fast->GetUnboundData(value, error);
    EXPECT_EQ("prefetched", value->Text());

    // Without caching the object reads its row when first asked.
    FParameters->SetDataCaching(false);
    Intf<IxdpData> slow = CoxdpData::CreateInstance(Params(), id, prefetched.get());
    // The prefetched value is put aside and the object waits, as after a delayed Bind.
    EXPECT_TRUE(static_cast<TxdpData*>(slow.get())->IsDelayed());
    slow->GetUnboundData(value, error);
    EXPECT_EQ("in the database", value->Text());
    Intf<IxdpData> none = CoxdpData::CreateInstance(Params(), "", prefetched.get());
    EXPECT_FALSE(none->IsBound());
}

TEST_F(xdpDataTest, WritesAreAnnouncedAndARefusedAnnouncementUndoesTheWrite) {
    TListener listener;
    // The event holds a plain pointer to the local listener, so it must be cleared before the
    // listener goes out of scope.
    FParameters->SetOnDataChanged(TxdpDataChangedEvent::Bind<&TListener::Changed>(&listener));
    Intf<IxdpData> data = NewData();
    bool changed;
    Intf<ItcError> error;
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtXML, "<first/>").get(), changed, error);
    EXPECT_EQ(1, listener.Calls);
    // A new object had no content before, so there was no XML to replace.
    EXPECT_FALSE(listener.PreviousXML);
    const std::string id = data->Identifier();
    EXPECT_EQ(id, listener.Identifier);
    // When the listener agrees, the caller sees the result of the write and not the listener's own
    // code.
    EXPECT_EQ("WRITEOK", error->GetIdentifier());
    EXPECT_EQ(id, error->GetID());
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtText, "second").get(), changed, error);
    EXPECT_EQ(2, listener.Calls);
    // The new content is text, but the flag describes what was there before. Without it a listener
    // could not know that XML has gone.
    EXPECT_TRUE(listener.PreviousXML);

    listener.Answer = E_XDP_SQLFail;
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtText, "third").get(), changed, error);
    EXPECT_EQ("SQLFAIL", error->GetIdentifier());
    // The announcement comes after the content was written, so a refusal has to bring back the
    // earlier text and not just report an error.
    EXPECT_EQ("second", ReadBack(id)->Text());
    // FParameters outlives this function and the listener does not, so the callback is removed
    // here.
    FParameters->SetOnDataChanged(nullptr);
}

TEST_F(xdpDataTest, AReadOnlyStoreRefusesAndNothingChanges) {
    Intf<IxdpData> data = NewData();
    bool changed;
    Intf<ItcError> error;
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtText, "original").get(), changed, error);
    const std::string id = data->Identifier();
    // The clone of a store refuses changes. It is put into the parameters the object already uses,
    // so the object meets it on its next write.
    FParameters->SetDataStore(FParameters->XMCParameters()->DataParameters()->DataStore()->Clone().get());
    data->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtText, "changed").get(), changed, error);
    EXPECT_EQ("R/O DATASTORE", error->GetIdentifier());
    data->Delete(error);
    EXPECT_EQ("R/O DATASTORE", error->GetIdentifier());
    // The refused delete must leave the object bound, or it would lose track of a row that still
    // exists.
    EXPECT_TRUE(data->IsBound());
    EXPECT_EQ("T", RowType(id));
    EXPECT_EQ("original", ReadBack(id)->Text());
}
