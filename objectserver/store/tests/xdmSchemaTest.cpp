#include "objectserver/store/xdmSchema.h"
#include "objectserver/testsupport/StoreTestSupport.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Vantor4;
using Rtl::Intf;
using StoreTest::Count;

TEST(xdmSchemaScript, StatementsAreSplitAtTheTerminator) {
    const std::string script = "-- a comment; with a terminator\n"
                               "create table a (x varchar(5) default ';');\n"
                               "/* block; comment */ insert into a values ('it''s;');\n"
                               "set term ^ ;\n"
                               "create procedure p as begin insert into a values ('x'); end^\n"
                               "set term ; ^\n"
                               "insert into \"A;B\" values (1);\n"
                               "  \n";
    const std::vector<std::string> statements = xdmSchema::SplitScript(script);
    ASSERT_EQ(4u, statements.size());
    EXPECT_EQ("create table a (x varchar(5) default ';')", statements[0]);
    EXPECT_EQ("insert into a values ('it''s;')", statements[1]);
    EXPECT_EQ("create procedure p as begin insert into a values ('x'); end", statements[2]);
    EXPECT_EQ("insert into \"A;B\" values (1)", statements[3]);
    EXPECT_TRUE(xdmSchema::SplitScript("").empty());
    EXPECT_EQ(1u, xdmSchema::SplitScript("select 1 from rdb$database").size());
}

TEST(xdmSchemaScript, TheSchemaIsBuiltIntoTheLibrary) {
    const std::string text = xdmSchema::SchemaText();
    // The same text as the repository's file.
    const auto file = std::filesystem::path(__FILE__).parent_path().parent_path() / "sql" / "Vantor4Schema.sql";
    EXPECT_EQ(StoreTest::ReadAll(file.string()), text);
    EXPECT_GT(xdmSchema::SchemaStatements().size(), 20u);
}

class xdmSchemaTest : public StoreTest::StoreDatabaseTest {};

TEST_F(xdmSchemaTest, TheTablesAndColumnsTheStoreUses) {
    struct Table {
        const char* name;
        std::vector<const char*> columns;
    };
    const Table tables[] = {
        {"VERSION_INFORMATION", {"OBJECT", "VERSION"}},
        {"CONFIGURATION_INFORMATION", {"CONFIG_ITEM", "ITEM_ENABLED", "CONFIG_VALUE"}},
        {"DATA", {"ID", "DATA_TYPE"}},
        {"DATA_TEXT", {"ID", "SEQ", "DATA"}},
        {"DATA_BINARY", {"ID", "DATA"}},
        {"ENTITY", {"UUID", "ENTITY_TYPE", "DATA_ID", "REVISION"}},
        {"LINK", {"UUID", "A", "B", "LINK_TYPE", "REVISION", "DATA_ID"}},
        {"ARCHIVE",
         {"OBJECT_TYPE", "UUID", "REVISION", "ARCHIVE_ACTION", "IS_STICKY", "CHANGE_NOTE_ID", "WHEN_ARCHIVED",
          "OBJECT_METADATA_ID", "DATA_ID"}},
        {"XML_METADATA_CACHE", {"ID", "UID", "TAG", "CACHE_TYPE"}},
        {"XMC_TEXT", {"XMC_ID", "CACHED_VALUE", "DATA_ID"}},
        {"XMC_NUMERIC", {"XMC_ID", "CACHED_VALUE", "DATA_ID"}},
        {"XMC_DATETIME", {"XMC_ID", "CACHED_VALUE", "DATA_ID"}},
        {"XMC_QUEUE", {"ID"}},
        {"L_DATA_TYPE", {"CODE", "IS_SPECIAL_XML"}},
    };
    for (const Table& t : tables)
        for (const char* c : t.columns)
            EXPECT_EQ(1, Count(Db(),
                               "select rdb$field_name from rdb$relation_fields where rdb$relation_name = :t and "
                               "rdb$field_name = :c",
                               {"t", "c"}, {t.name, c}))
                << t.name << "." << c;
    for (const char* g : {"G_DATA_ID", "G_XMC_ID"})
        EXPECT_EQ(1, Count(Db(), "select rdb$generator_name from rdb$generators where rdb$generator_name = :g", {"g"},
                           {g}))
            << g;
    EXPECT_EQ(1, Count(Db(), "select rdb$index_name from rdb$indices where rdb$index_name = 'XMC_QUEUE_ID_X'"));
    // The queue's column is of the identifier domain and not null.
    Intf<ItcQuery> q = Db()->Query("select rdb$field_source, rdb$null_flag from rdb$relation_fields "
                                   "where rdb$relation_name = 'XMC_QUEUE' and rdb$field_name = 'ID'");
    EXPECT_EQ("T_ID", Rtl::Trim(q->GetFieldValue("RDB$FIELD_SOURCE").AsString()));
    EXPECT_EQ(1, q->GetFieldValue("RDB$NULL_FLAG").AsInteger());
}

TEST_F(xdmSchemaTest, VersionsTypesAndSwitchesOfANewDatabase) {
    EXPECT_EQ("42", Db()->Query("select version from version_information where object='RARADE'")
                        ->GetFieldValue("VERSION")
                        .AsString());
    EXPECT_EQ("5.2",
              Db()->Query("select version from version_information where object='XDM'")->GetFieldValue("VERSION").AsString());
    for (const char* code : {"N", "B", "T", "X"})
        EXPECT_EQ(1, Count(Db(), "select code from l_data_type where code=:c", {"c"}, {code})) << code;
    // Only XML is marked for the metadata cache; the flag is set as a boolean parameter.
    Intf<ItcQuery> special = Db()->Query("select code from l_data_type where is_special_xml=:true", {"^true"}, {true});
    ASSERT_EQ(1, special->GetRecordCount());
    EXPECT_EQ("X", special->GetFieldValue("CODE").AsString());
    for (const char* item : {"ExternalData", "BLOBData", "TextStraddle", "xdmDataCaching", "xdmDestroyDatabaseEnabled"}) {
        Intf<ItcQuery> q = Db()->Query("select * from configuration_information where config_item=:item", {"item"}, {item});
        ASSERT_FALSE(q->GetEof()) << item;
        EXPECT_FALSE(q->FieldAsBoolean("item_enabled")) << item;
    }
}

TEST_F(xdmSchemaTest, TheRelationsTheStoreValidates) {
    // A data row and a metadata entry with the same identifier, and a value row of each kind on both with a
    // null value, as the store's validation inserts them.
    const TtcNames id = {"id"};
    const long long v = -2;
    Intf<ItcQuerySetup> setup;
    Db()->Execute("insert into data(id, data_type) values (:id, 'N')", id, {v}, setup);
    Db()->Execute("insert into xml_metadata_cache(id, uid, cache_type, tag) values (:id, :uid, :cache_type, :tag)",
                  {"id", "uid", "cache_type", "tag"}, {v, "<xmc:ValidationID/>", "T", "<foo/>"}, setup);
    for (const char* table : {"xmc_datetime", "xmc_numeric", "xmc_text"})
        Db()->Execute(std::string("insert into ") + table + " (xmc_id, cached_value, data_id) values (:id, null, :id)",
                      id, {v}, setup);
    // A value row must refer to an existing data row.
    EXPECT_THROW(Db()->Execute("insert into xmc_text (xmc_id, cached_value, data_id) values (:id, 'x', -99)", id, {v},
                               setup),
                 EIBError);
    // Deleting the data row takes its values with it.
    Db()->Execute("delete from data where id=:id", id, {v}, setup);
    for (const char* table : {"xmc_datetime", "xmc_numeric", "xmc_text"})
        EXPECT_EQ(0, Count(Db(), std::string("select xmc_id from ") + table + " where data_id=:id", id, {v})) << table;
    Db()->Execute("delete from xml_metadata_cache where id=:id", id, {v}, setup);
    // A letter that is no data type is refused.
    EXPECT_THROW(Db()->Execute("insert into data(id, data_type) values (-3, 'Z')"), EIBError);
}

TEST(xdmSchemaCreation, ANewInstallationGetsItsDatabase) {
    StoreTest::TempFolder folder;
    Intf<ItcDatabase> db = StoreTest::NewConnection(folder.File("new.fdb"));
    EXPECT_TRUE(xdmSchema::EnsureStoreDatabase(db.get()));
    EXPECT_TRUE(db->GetConnected());
    EXPECT_EQ(1, Count(db.get(), "select version from version_information where object='XDM'"));
    // A store database runs with forced writes.
    EXPECT_EQ(1, db->Query("select mon$forced_writes from mon$database")->GetFieldValue("MON$FORCED_WRITES").AsInteger());
    db->SetConnected(false);
    Intf<ItcDatabase> again = StoreTest::NewConnection(folder.File("new.fdb"));
    EXPECT_FALSE(xdmSchema::EnsureStoreDatabase(again.get()));
    EXPECT_FALSE(again->GetConnected());
    // A server's database is never made from here.
    Intf<ItcDatabase> remote = StoreTest::NewConnection("dbhost:/srv/store.fdb");
    EXPECT_FALSE(xdmSchema::EnsureStoreDatabase(remote.get()));
    EXPECT_FALSE(xdmSchema::EnsureStoreDatabase(nullptr));
    // A folder that does not exist: the engine's error, and no file.
    Intf<ItcDatabase> nowhere = StoreTest::NewConnection(folder.File("no/such/folder/store.fdb"));
    EXPECT_THROW(xdmSchema::EnsureStoreDatabase(nowhere.get()), EIBError);
}
