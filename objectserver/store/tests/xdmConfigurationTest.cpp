/*
 * Feeds xdmInit texts to CoxdmConfiguration and checks the connection, data store, status and
 * switches that come out. The outcome depends on the XML together with rows of the test database,
 * so a test sets its rows with Enable and SetVersion before it calls Configure. Refusals take two
 * forms: a configuration that exists but is not valid and tells why in Status, and an ExdmError
 * raised out of the creation itself. Rows are shared by the steps of one test, so longer tests
 * call TearDown between steps to stop one step's items from reaching the next.
 */
#include "objectserver/store/xdmConfiguration.h"
#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmExternal.h"

#include "foundation/util/errors/tcLog.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Vantor4;
using BaseRuntime::ItcError;
using Rtl::Intf;

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again and the loop ends. The searched text must not be empty, because an empty
// string is found at every position.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + with.size()))
        text.replace(p, what.size(), with);
    return text;
}

// The configuration under test gets only XML text and reaches the database through the file name
// in it. Rows changed here through Db() therefore have to be in place before Configure runs.
class xdmConfigurationTest : public StoreTest::StoreDatabaseTest {
protected:
    // Safe to repeat within a test, since the statements give the same result however often they
    // run. It only updates rows of the two information tables; a row that a test deletes there has
    // to be inserted again by that test.
    void TearDown() override {
        // Each test leaves the database's rows as the schema made them.
        Db()->ExecuteScript({"update configuration_information set item_enabled=0, config_value=null",
                             "update version_information set version='42' where object='RARADE'",
                             "update version_information set version='5.2' where object='XDM'",
                             "delete from data_text", "delete from data"});
    }
    // An xdmInit element on the test's database, with the given inner elements after dbType.
    std::string Init(const std::string& more = "", const std::string& dbTypeExtra = "",
                     const std::string& attributes = " version=\"2\"") {
        // Arguments are pasted in without escaping, and attributes needs its own leading blank.
        // Init("<debug/>", "<version>1</version>") puts version inside dbType behind ibx, and
        // debug behind dbType; an empty attributes argument gives an xdmInit without a version.
        return "<xdmInit" + attributes + "><dbType><ibx>" + Store()->FileName() + "</ibx>" + dbTypeExtra +
               "</dbType>" + more + "</xdmInit>";
    }
    // Takes the XML itself, not the name of a file that holds it.
    Intf<IxdmConfiguration> Configure(const std::string& text) {
        return CoxdmConfiguration::CreateInstance(text);
    }
    // An empty value is stored as null, which suits items that are plain switches. Items already
    // enabled stay so, and an item without a row is passed over silently because this is an
    // update.
    void Enable(const std::string& item, const std::string& value = "") {
        Intf<ItcQuerySetup> setup;
        Db()->Execute(
            "update configuration_information set item_enabled=1, config_value=:v where config_item=:item",
            {"v", "item"}, {value.empty() ? TtcValue(nullptr) : TtcValue(value), item}, setup);
    }
    // Changes an existing row only; for an object without a row nothing happens.
    void SetVersion(const std::string& object, const std::string& version) {
        Intf<ItcQuerySetup> setup;
        Db()->Execute("update version_information set version=:v where object=:o", {"v", "o"},
                      {version, object}, setup);
    }
    // Counts what is stored under the id -2, the id under which validation inserts its trial rows.
    // Zero means that validation has left nothing behind, whether it passed or failed.
    int ValidationRows() {
        int rows = 0;
        for (const char* sql :
             {"select * from data where id=-2", "select * from xml_metadata_cache where id=-2",
              "select * from xmc_text where xmc_id=-2", "select * from xmc_numeric where xmc_id=-2",
              "select * from xmc_datetime where xmc_id=-2"})
            rows += StoreTest::Count(Db(), sql);
        return rows;
    }
};

// A refused configuration still hands out a data store object, external and not enabled, so that
// DataStore() can be used without a null check. Both switches must read false, whatever the text
// asked for.
void ExpectRefused(IxdmConfiguration* c, const std::string& identifier, const std::string& message) {
    EXPECT_FALSE(c->IsValid());
    EXPECT_EQ(identifier, c->Status()->GetIdentifier());
    EXPECT_EQ(message, c->Status()->GetMessage());
    EXPECT_FALSE(c->Database()) << "a refused configuration holds no connection";
    EXPECT_EQ(dsmExternal, c->DataStore()->DataStoreMethod());
    EXPECT_FALSE(c->DataStore()->IsEnabled());
    EXPECT_FALSE(c->IsDataCachingEnabled());
    EXPECT_FALSE(c->IsDBDestructionEnabled());
}

// For problems that leave no configuration object to ask. Any exception other than ExdmError
// passes through and fails the test by itself.
void ExpectRaised(std::function<void()> make, unsigned code, const std::string& message) {
    try {
        make();
        ADD_FAILURE() << "nothing raised";
    } catch (const ExdmError& e) {
        // The error is compared by the identifier in the code's table row, so the caller names the
        // code and not its text.
        EXPECT_EQ(XDMErrorRow(code).Identifier, e.Error->GetIdentifier());
        EXPECT_EQ(message, e.Error->GetMessage());
    }
}

} // namespace

TEST_F(xdmConfigurationTest, TheServersConfigurationFileGivesAValidStore) {
    // Must exist before Configure, since the lines looked for below are written during the
    // configuration.
    StoreTest::CapturedLog log;
    // The file in the test data holds the mark @STORE@ where the database name belongs; here it
    // becomes the name of this test's database.
    const std::string conf =
        Replace(TnTest::ReadFile(TnTest::DataPath(__FILE__, "Vantor4.conf")), "@STORE@", Store()->FileName());
    Intf<IxdmConfiguration> c = Configure(conf);
    ASSERT_TRUE(c->IsValid()) << c->Status()->GetMessage();
    EXPECT_EQ("CONFIGOK", c->Status()->GetIdentifier());
    ASSERT_TRUE(c->Database());
    EXPECT_TRUE(c->Database()->GetConnected());
    EXPECT_EQ(Store()->FileName(), c->Database()->GetDatabaseName());
    EXPECT_TRUE(c->Database()->GetQueryPoolActive());
    // No item is enabled in the database, which makes text rows the default method.
    EXPECT_EQ(dsmTextRows, c->DataStoreMethod());
    EXPECT_EQ(dsmTextRows, c->DataStore()->DataStoreMethod());
    EXPECT_TRUE(c->DataStore()->IsEnabled());
    EXPECT_FALSE(c->IsDataCachingEnabled());
    EXPECT_FALSE(c->IsDBDestructionEnabled());
    EXPECT_EQ("42", c->SchemaVersion()->GetAsString());
    EXPECT_EQ("5.2", c->StoreVersion()->GetAsString());
    // Both temporary values live until the comparison is over, so a freed and reused address
    // cannot make two objects look like one.
    EXPECT_NE(c->StoreVersion().get(), c->StoreVersion().get()) << "a new value on each call";
    EXPECT_EQ(0, ValidationRows());
    const std::string text = log.Text();
    // Only the presence of the lines is checked, not their order.
    for (const char* line : {"Querying database for \"RARADE\" version.", "\"XDM\" version extracted (5.2)",
                             "Versions are compatible.", "Database is validated.; ID=\"ValidateDatabase\""})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
}

TEST_F(xdmConfigurationTest, BadConfigurationsAreRefusedWithTheReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::string bad = "bad configuration data: ";
    // The version is compared as text: "2.0" is refused although it is the same number as "2".
    // Exactly one xdmInit must be found, so two are reported just like none, and a name of blanks
    // counts as no name.
    const Case cases[] = {
        {"no xdmInit", "<HalvernDaemon/>", "Could not locate xdmInit node."},
        {"two xdmInit", "<a>" + Init() + Init() + "</a>", "Could not locate xdmInit node."},
        {"version 2.0", Init("", "", " version=\"2.0\""), "Only version 2 suported."},
        {"no version", Init("", "", ""), "Only version 2 suported."},
        {"dbx only", "<xdmInit version=\"2\"><dbType><dbx>x</dbx></dbType></xdmInit>",
         "Could not locate a valid database configuration in XML."},
        {"no name", "<xdmInit version=\"2\"><dbType><ibx>  </ibx></dbType></xdmInit>",
         "No database name provided."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Intf<IxdmConfiguration> configuration = Configure(c.text);
        ExpectRefused(configuration.get(), "BADCONFIG", bad + c.message);
    }
    // Text that is no XML: the parser's message.
    Intf<IxdmConfiguration> c = Configure("<xdmInit version=\"2\"><dbType>");
    // A failed parse also ends in a status and not in an exception. What follows the prefix is the
    // parser's own text, so only the start of the message is compared.
    EXPECT_FALSE(c->IsValid());
    EXPECT_EQ(0u, c->Status()->GetMessage().find(bad + "XML failed to parse: ")) << c->Status()->GetMessage();
    // A database that cannot be opened.
    StoreTest::TempFolder folder;
    // The temporary folder is new, so the file cannot exist and the connection has to fail.
    c = Configure("<xdmInit version=\"2\"><dbType><ibx>" + folder.File("missing.fdb") +
                  "</ibx></dbType></xdmInit>");
    EXPECT_FALSE(c->IsValid());
    // The exception's class name stands in the message; only its first letters are fixed here, and
    // the engine's own wording is left open.
    EXPECT_EQ(0u, c->Status()->GetMessage().find(bad + "Cannot connect to database. Caught an EIB"))
        << c->Status()->GetMessage();
    EXPECT_NE(std::string::npos, c->Status()->GetMessage().find(" exception with the message "));
}

TEST_F(xdmConfigurationTest, QueryPoolingFollowsTheBooleanTextRule) {
    // "t" and "TRUE" switch pooling on, while "yes" does not, which is easy to get wrong in a
    // configuration file: it is read as false without any complaint.
    const std::pair<const char*, bool> cases[] = {
        {"yes", false}, {"TRUE", true}, {"0", false}, {"t", true}, {"off", false}};
    for (const auto& [text, expected] : cases) {
        Intf<IxdmConfiguration> c =
            Configure(Init("", std::string("<IsQueryPoolActive>") + text + "</IsQueryPoolActive>"));
        ASSERT_TRUE(c->IsValid()) << c->Status()->GetMessage();
        EXPECT_EQ(expected, c->Database()->GetQueryPoolActive()) << text;
    }
}

TEST_F(xdmConfigurationTest, TheServerVersionMustBeTheConfiguredOne) {
    // Asking the running engine for its version keeps the test independent of the engine
    // installed.
    const std::string actual = Rtl::Supports<ItcDatabaseVersion>(Db())->GetServerVersion();
    ASSERT_FALSE(actual.empty());
    Intf<IxdmConfiguration> c = Configure(Init("", "<version>" + actual + "</version>"));
    EXPECT_TRUE(c->IsValid()) << c->Status()->GetMessage();
    c = Configure(Init("", "<version>WI-V6.5.0.1</version>"));
    // The identifier is BADCONFIG as for other refusals, but the message opens with the text for
    // connection problems instead of "bad configuration data: ".
    ExpectRefused(
        c.get(), "BADCONFIG",
        "problem connecting to database: Database is wrong version. Expected \"WI-V6.5.0.1\" but the "
        "database is \"" +
            actual + "\".");
    EXPECT_EQ(E_XDM_DBConnect, 9);
}

TEST_F(xdmConfigurationTest, ADatabaseOfAnotherVersionIsRefused) {
    struct Case {
        const char* rarade;
        const char* xdm;
        const char* message; // empty: accepted
    };
    // The database may carry more parts than the unit asks for: 5.2.1 fits 5.2, and 42.7 fits 42.
    // The parts that the unit does name must be equal, so 5.1 is refused as too old and 6.2 is
    // refused as well, although it is newer.
    const Case cases[] = {
        {"42.7", "5.2.1", ""},
        {"42", "5.2", ""},
        {"42", "5.1", "Incompatible version numbers database=5.1 and unit=5.2 for XDM"},
        {"42", "6.2", "Incompatible version numbers database=6.2 and unit=5.2 for XDM"},
        {"41", "5.2", "Incompatible version numbers database=41 and unit=42 for RARADE"},
        {"42", "five", "TtcVersion.SetAsString: "},
    };
    for (const Case& v : cases) {
        SCOPED_TRACE(std::string(v.rarade) + " " + v.xdm);
        // Both versions are set in each round, so a case does not inherit the value of the one
        // before.
        SetVersion("RARADE", v.rarade);
        SetVersion("XDM", v.xdm);
        Intf<IxdmConfiguration> c = Configure(Init());
        if (!*v.message) {
            EXPECT_TRUE(c->IsValid()) << c->Status()->GetMessage();
            continue;
        }
        EXPECT_FALSE(c->IsValid());
        EXPECT_EQ("BADCONFIG", c->Status()->GetIdentifier());
        // Only the start is compared, because for "five" the version parser adds its own words
        // after the prefix.
        EXPECT_EQ(0u, c->Status()->GetMessage().find(std::string("bad configuration data: ") + v.message))
            << c->Status()->GetMessage();
        EXPECT_FALSE(c->Database());
    }
    SetVersion("XDM", "5.2");
    Db()->ExecuteScript({"delete from version_information where object='XDM'"});
    // The last case left RARADE at 42, which is accepted, so the missing XDM row is the one reason
    // for this refusal.
    Intf<IxdmConfiguration> c = Configure(Init());
    ExpectRefused(c.get(), "BADCONFIG", "bad configuration data: No \"XDM\" information in database.");
    // TearDown updates this row but cannot bring it back, so it is inserted here.
    Db()->ExecuteScript({"insert into version_information (object, version) values ('XDM', '5.2')"});
}

// A trigger plays the damaged database: it raises an exception on validation's trial row, and the
// exception's text is what the engine would report. The configuration has to choose its
// explanation from that text.
TEST_F(xdmConfigurationTest, ValidationFindsAStructureThatIsNotOurs) {
    // The exception comes first, since the trigger refers to it by name.
    Db()->ExecuteScript({"create or alter exception e_structure 'x'"});
    Db()->ExecuteScript({"create or alter trigger t_structure for xmc_numeric before insert as begin "
                         "if (new.xmc_id = -2) then exception e_structure; end"});
    struct Case {
        const char* engineText;
        const char* detail;
        bool withIdentifier;
    };
    // Corruption and an unknown table keep the engine's text in the status ID for diagnosis. A
    // validation error for CACHED_VALUE is taken as certain proof of an old structure, so its
    // message is complete and the ID stays empty.
    const Case cases[] = {
        {"database file appears corrupt", "The database may be corrupt. Full error text follows... ", true},
        {"validation error for column CACHED_VALUE",
         "The database structure is an old development version. This must be corrected before ZAVI will run.",
         false},
        {"Table unknown",
         "The database structure may be an old development version. This must be corrected "
         "before ZAVI will run. The error text is as follows... ",
         true},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.engineText);
        Intf<ItcQuerySetup> setup;
        // Only the exception's text changes from case to case; the trigger keeps pointing to it by
        // name.
        Db()->ExecuteScript({std::string("create or alter exception e_structure '") + x.engineText + "'"});
        Intf<IxdmConfiguration> c = Configure(Init());
        EXPECT_FALSE(c->IsValid());
        EXPECT_EQ("UNITTESTFAILED", c->Status()->GetIdentifier());
        EXPECT_EQ(std::string("unit test failed: ") + x.detail, c->Status()->GetMessage());
        if (x.withIdentifier)
            EXPECT_NE(std::string::npos, c->Status()->GetID().find(x.engineText)) << c->Status()->GetID();
        else
            EXPECT_EQ("", c->Status()->GetID());
        // The trial rows written before the exception must be gone too.
        EXPECT_EQ(0, ValidationRows());
    }
    // Dropped in reverse order, because the engine refuses to drop an exception that a trigger
    // still uses.
    Db()->ExecuteScript({"drop trigger t_structure"});
    Db()->ExecuteScript({"drop exception e_structure"});
    // With the trigger gone the same database is valid again, so nothing else caused the failures
    // above.
    EXPECT_TRUE(Configure(Init())->IsValid());
}

// One enabled item selects the method: BLOBData binary rows, TextStraddle the straddling store,
// ExternalData files. Conflicts raise instead of giving a refused configuration.
TEST_F(xdmConfigurationTest, TheDatabaseChoosesTheDataStore) {
    Enable("BLOBData");
    Intf<IxdmConfiguration> c = Configure(Init());
    EXPECT_EQ(dsmBinaryRows, c->DataStoreMethod());
    EXPECT_EQ(dsmBinaryRows, c->DataStore()->DataStoreMethod());
    // Clears BLOBData before the next item is enabled, so that just one store is asked for.
    TearDown();
    Enable("TextStraddle");
    c = Configure(Init());
    EXPECT_EQ(dsmStraddle, c->DataStore()->DataStoreMethod());
    EXPECT_TRUE(c->IsValid());
    TearDown();

    // Files: the item's value configures the external store.
    StoreTest::TempFolder folder;
    // A root prepared for a new tree: the folder with an empty index file.
    std::filesystem::create_directories(folder.File("files"));
    // The index file has to be there beforehand, even for an empty tree; the case with the folder
    // "other" below shows the refusal without it.
    std::ofstream(folder.File("files/index.iff")).close();
    const std::string files = "<ExternalData version=\"2\"><path>" + folder.File("files") +
                              "</path><width>4</width><depth>2</depth></ExternalData>";
    // The item's value is itself an XML text, which describes the external store.
    Enable("ExternalData", files);
    c = Configure(Init());
    ASSERT_TRUE(c->IsValid()) << c->Status()->GetMessage();
    EXPECT_EQ(dsmExternal, c->DataStoreMethod());
    EXPECT_TRUE(c->DataStore()->IsEnabled());
    EXPECT_TRUE(std::filesystem::exists(folder.File("files/index.iff")));
    TearDown();
    // This folder has not been created, so there is no index file in it, and the refusal names the
    // path where it was looked for.
    Enable("ExternalData", "<ExternalData><path>" + folder.File("other") +
                               "</path><width>3</width><depth>9</depth>"
                               "</ExternalData>");
    c = Configure(Init());
    EXPECT_FALSE(c->IsValid());
    EXPECT_EQ("BADCONFIG", c->Status()->GetIdentifier()) << c->Status()->GetMessage();
    EXPECT_EQ("bad configuration data: Could not find index file " + folder.File("other") + "/index.iff",
              c->Status()->GetMessage());
    TearDown();

    // Two at once, or binary rows over text rows, cannot be completed.
    Enable("ExternalData", files);
    Enable("BLOBData");
    // Choosing one of the two stores could hide contents kept in the other, so no configuration
    // object comes out at all.
    ExpectRaised(
        [&] { Configure(Init()); }, E_XDM_BadConfig,
        "bad configuration data: Mutually exclusive data store configurations have been enabled. Database "
        "configuration must be corrected before configuration can be completed.");
    TearDown();
    Enable("BLOBData");
    // One text row is enough. A binary rows store does not read data_text, so existing texts would
    // seem to be empty if this were accepted.
    Db()->ExecuteScript({"insert into data (id, data_type) values (1, 'T')",
                         "insert into data_text (id, seq, data) values (1, 1, 'text')"});
    ExpectRaised(
        [&] { Configure(Init()); }, F_XDM_Insane,
        "sanity check failed; can't recover: Blob storage was enabled (BLOBData true), but the DATA_TEXT "
        "table is NOT empty!");
}

TEST_F(xdmConfigurationTest, CachingAndDestructionSwitches) {
    EXPECT_FALSE(Configure(Init())->IsDataCachingEnabled());
    Enable("xdmDataCaching");
    EXPECT_TRUE(Configure(Init())->IsDataCachingEnabled());
    // The configuration file may allow destruction whatever the database says.
    EXPECT_TRUE(Configure(Init("<NuclearFailsafe disabled=\"true\"/>"))->IsDBDestructionEnabled());
    // "no" does not allow destruction, and neither does an element without the attribute.
    EXPECT_FALSE(Configure(Init("<NuclearFailsafe disabled=\"no\"/>"))->IsDBDestructionEnabled());
    EXPECT_FALSE(Configure(Init("<NuclearFailsafe/>"))->IsDBDestructionEnabled());
    // From here the database alone allows destruction; the element without its attribute does not
    // take that back.
    Enable("xdmDestroyDatabaseEnabled");
    // Captured only now, so the announcement found below belongs to the configuration that
    // follows.
    StoreTest::CapturedLog log;
    EXPECT_TRUE(Configure(Init("<NuclearFailsafe/>"))->IsDBDestructionEnabled());
    EXPECT_NE(std::string::npos, log.Text().find("ZAVI Configuraton: !!!!!!!!!!!!!!!!!!!!!ENABLING DATABASE "
                                                 "DESTRUCTION!!!!!!!!!!!!!!!!!!!!!"));
}

TEST_F(xdmConfigurationTest, DebugSetsTheProcessWideLog) {
    // The log belongs to the whole process, so the present one is kept and put back for the tests
    // that follow.
    Intf<BaseRuntime::ItcLog> previous = BaseRuntime::tcLog::Log();
    StoreTest::TempFolder folder;
    const std::string file = folder.File("store.log");
    // Both syslog and file are given, to see which of them takes effect.
    Intf<IxdmConfiguration> c = Configure(Init("<debug format=\"yyyy\" syslog=\"\" file=\"" + file + "\"/>"));
    ASSERT_TRUE(c->IsValid()) << c->Status()->GetMessage();
    BaseRuntime::tcLog::Log()->LogMessage("after the configuration");
    // Read while the file log is still in place; the former log returns on the next line.
    const std::string text = StoreTest::ReadAll(file);
    BaseRuntime::tcLog::Log(previous.get());
    EXPECT_NE(std::string::npos, text.find("\tafter the configuration")) << "the file log wins";
    // The format "yyyy" reduces the time stamp to the year, so the file has to begin with four
    // digits and a tab.
    EXPECT_EQ(0u, text.find(Rtl::FormatDateTime("yyyy", Rtl::Now()) + "\t"))
        << "with the format's time stamp";
}
