/*
 * Runs entities and links through creation, update, deletion and reloading against a test
 * database. An operation reports its outcome as an identifier in an ItcError; the tests then
 * compare the object in memory with the rows, read directly by Column and Rows. Three things have
 * to agree after an operation: the entity or link row, the archive records of its revisions, and
 * the data rows that hold contents, change notes and metadata. Many tests therefore end with
 * Orphans, which must come back empty. A refused or failed operation has to leave the rows as they
 * were.
 */
#include "objectserver/store/xdpObject.h"
#include "objectserver/testsupport/ObjectTestSupport.h"
#include "objectserver/store/xdmArchive.h"
#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/xdpL.h"
#include "platform/rtl/Owned.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace Vantor4;
using BaseRuntime::ItcError;
using Rtl::Intf;
using StoreTest::Message;
using StoreTest::Orphans;
using StoreTest::Text;

namespace {

// Frees a persistence object at the end of a scope.
template <class T>
using Owned = Rtl::TOwned<T>;

class xdpObjectTest : public StoreTest::StoreObjectsTest {
protected:
    // A new object on the shared parameters. Tests make several for one identifier, so that a
    // second object has to get its state from the database and not from the first.
    Owned<TxdpEntity> Entity() {
        return Owned<TxdpEntity>(Rtl::New<TxdpEntity>(FParameters->EntityParameters().get()));
    }
    Owned<TxdpLink> Link() {
        return Owned<TxdpLink>(Rtl::New<TxdpLink>(FParameters->LinkParameters().get()));
    }
    std::string Column(const std::string& table, const std::string& column, const std::string& id) {
        Intf<ItcQuery> q =
            Db()->Query("select " + column + " from " + table + " where uuid=:id", {"id"}, {id});
        return q->GetEof() ? std::string("<none>") : q->GetFields()->Fields(0)->AsString();
    }
    // A missing note or content reads as an empty string, which lets the history test below use ""
    // for a revision without a note.
    std::string DataText(IxdpData* data) { return TxdmImmutableData(data).Text(); }
};

// Lower case is refused: a generated identifier has 32 characters, digits or capital A to F.
bool IsHex32(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Only ExdmError is caught here. An exception of another type leaves the function and fails the
// test in the framework.
void RaiseCode(std::function<void()> make, const std::string& identifier, const std::string& message) {
    try {
        make();
        ADD_FAILURE() << "nothing raised";
    } catch (const ExdmError& e) {
        EXPECT_EQ(identifier, e.Error->GetIdentifier());
        EXPECT_EQ(message, e.Error->GetMessage());
    }
}

} // namespace

TEST_F(xdpObjectTest, CreationNeedsParameters) {
    // The constructor is expected to throw, so Free isn't reached; it is there to release the
    // object if construction should succeed. The two classes refuse a null with different
    // identifiers, BADRANGE for entities and NOTINITIALIZED for links.
    RaiseCode(
        [] { Rtl::New<TxdpEntity>(nullptr)->Free(); }, "BADRANGE",
        "range violation: TxdpEntity.Create: INTERNAL ERROR! No valid operational parameters provided.");
    RaiseCode(
        [] { Rtl::New<TxdpLink>(nullptr)->Free(); }, "NOTINITIALIZED",
        "object instance used before being initialized: TxdpLink.Create: INTERNAL ERROR! No operational "
        "parameters provided.");
}

TEST_F(xdpObjectTest, IdentifiersAreGivenOrGenerated) {
    Owned<TxdpEntity> e = Entity();
    Intf<ItcError> error;
    // The arguments are the identifier, whether the entity is independent, the change note,
    // whether the record is sticky, and the data. An empty identifier asks for a generated one.
    e->CreateEntity("", true, nullptr, false, nullptr, error);
    EXPECT_EQ("NEWENTITY", error->GetIdentifier());
    EXPECT_TRUE(IsHex32(e->Identifier())) << e->Identifier();
    EXPECT_EQ(e->Identifier(), error->GetID());
    EXPECT_EQ("I", Column("entity", "entity_type", e->Identifier()));

    Owned<TxdpEntity> given = Entity();
    given->CreateEntity("  spaced id ", false, nullptr, false, Text("x").get(), error);
    EXPECT_EQ("  spaced id ", given->Identifier()) << "taken exactly as given";
    EXPECT_EQ("D", Column("entity", "entity_type", "  spaced id "));

    // An identifier in use: nothing is written.
    const int rows = Rows("select id from data");
    Owned<TxdpEntity> again = Entity();
    // With a sticky note and data this call would add data rows and an archive record, so the
    // unchanged counts below show that the clash left none of them behind. The object stays
    // without an identifier too.
    again->CreateEntity("  spaced id ", true, Text("note").get(), true, Text("y").get(), error);
    EXPECT_EQ("ENTITYEXISTS", error->GetIdentifier());
    EXPECT_EQ("  spaced id ", error->GetID());
    EXPECT_EQ(rows, Rows("select id from data"));
    EXPECT_EQ(0, Rows("select * from archive"));
    EXPECT_EQ("", again->Identifier());

    Owned<TxdpLink> l = Link();
    l->CreateLink("L1", e->Identifier(), "  spaced id ", true, nullptr, false, nullptr, error);
    EXPECT_EQ("NEWLINK", error->GetIdentifier()) << Message(error);
    Owned<TxdpLink> l2 = Link();
    l2->CreateLink("L1", e->Identifier(), "  spaced id ", true, nullptr, false, nullptr, error);
    EXPECT_EQ("LINKEXISTS", error->GetIdentifier());
    // l2 can be used again after its failed creation. Both ends must exist as entities; the
    // missing one is named in the message, while GetID stays empty because no link came into
    // being.
    l2->CreateLink("L2", "nobody", "  spaced id ", true, nullptr, false, nullptr, error);
    EXPECT_EQ("no entity with that ID: nobody", error->GetMessage());
    EXPECT_EQ("", error->GetID());
    EXPECT_EQ(1, Rows("select * from link"));
}

TEST_F(xdpObjectTest, RevisionsContinueTheArchiveAndCreationArchivesOnlyWhenAsked) {
    Owned<TxdpEntity> fresh = Entity();
    Intf<ItcError> error;
    fresh->CreateEntity("R0", true, nullptr, false, nullptr, error);
    EXPECT_EQ(0, fresh->Revision());
    // Unlike creation, an update writes a record even with no note and no sticky flag.
    EXPECT_EQ(0, Rows("select * from archive")) << "no note, not sticky: no record";
    // The first update writes one for revision 1.
    fresh->UpdateEntity(false, true, nullptr, Text("v1").get(), nullptr, false, error);
    EXPECT_EQ("ENTITYUPDATED", error->GetIdentifier()) << Message(error);
    EXPECT_EQ(1, fresh->Revision());
    EXPECT_EQ("1", Column("entity", "revision", "R0"));
    EXPECT_EQ(1, Rows("select * from archive where uuid='R0' and revision=1 and archive_action='U'"));

    // An identifier with archive history up to revision 5 continues at 6.
    Intf<IxdpArchiveInformation> record =
        CoxdpArchiveFactory::CreateInstance(DataParams())->NewArchiveInformation();
    // R5 has no entity row, only this delete record, as after an entity that was removed. Creation
    // goes on from the archive: 5 + 1 = 6, where R0 without a history began at 0. Starting at 0
    // again would mix the revisions of the old and the new R5.
    record->CreateArchive(otEntity, "R5", 5, aaDelete, true, nullptr, "<entity/>", nullptr, error);
    Owned<TxdpEntity> continued = Entity();
    continued->CreateEntity("R5", false, nullptr, false, nullptr, error);
    EXPECT_EQ(6, continued->Revision());

    // A change note alone makes a record (without the note: it is kept only when sticky).
    Owned<TxdpEntity> noted = Entity();
    noted->CreateEntity("N0", true, Text("created").get(), false, nullptr, error);
    EXPECT_EQ(
        1, Rows("select * from archive where uuid='N0' and archive_action='C' and change_note_id is null"));
    Owned<TxdpEntity> none = Entity();
    // A data object of type none is not a null pointer, so creation has to look at its type to see
    // that there is no note.
    none->CreateEntity("N1", true, CoxdmUnboundData::CreateInstance().get(), false, nullptr, error);
    EXPECT_EQ(0, Rows("select * from archive where uuid='N1'")) << "a note of type none is no note";
    EXPECT_TRUE(Orphans(Db()).empty());
}

TEST_F(xdpObjectTest, ARevisionHistoryIsReadBackInOrder) {
    Owned<TxdpEntity> e = Entity();
    Intf<ItcError> error;
    // Sticky records are what make old contents readable later. Revisions 0 to 2 are written
    // sticky and the last one is not.
    e->CreateEntity("H", true, Text("created it").get(), true, Text("first", dtXML).get(), error);
    ASSERT_EQ("NEWENTITY", error->GetIdentifier()) << Message(error);
    const std::string firstData = e->Data()->Identifier();
    e->UpdateEntity(false, true, nullptr, Text("second").get(), Text("made second").get(), true, error);
    ASSERT_EQ("ENTITYUPDATED", error->GetIdentifier()) << Message(error);
    EXPECT_NE(firstData, e->Data()->Identifier()) << "a sticky record keeps its data row";
    // Changes the type only. Revision 2 goes on with the data of revision 1, which is why "second"
    // stands twice in the table below.
    e->UpdateEntity(true, false, CoxdmLEntityFactory::CreateInstance()->LEntity(0).get(), nullptr,
                    Text("made dependent").get(), true, error);
    ASSERT_EQ("ENTITYUPDATED", error->GetIdentifier()) << Message(error);
    e->UpdateEntity(false, true, nullptr, Text("third").get(), nullptr, false, error);
    ASSERT_EQ(3, e->Revision());

    struct Expect {
        std::int32_t revision;
        TxdmLArchiveAction action;
        const char* note;
        const char* data;
        bool independent;
    };
    const Expect history[] = {{0, aaCreate, "created it", "first", true},
                              {1, aaUpdate, "made second", "second", true},
                              {2, aaUpdate, "made dependent", "second", false},
                              {3, aaUpdate, "", "third", false}};
    TxdpArchiveList list;
    CoxdpArchiveFactory::CreateInstance(DataParams())->ChangeLog(otEntity, "H", error, list);
    ASSERT_EQ(4u, list.size());
    // A fresh object loads each revision, so nothing can be carried over from the one before.
    // Revision 3 has no sticky record, but it is the current one and its data is still in place.
    for (std::size_t i = 0; i < 4; ++i) {
        const Expect& x = history[i];
        EXPECT_EQ(x.revision, list[i]->Revision());
        EXPECT_EQ(x.action, list[i]->ArchiveAction());
        EXPECT_EQ(x.note, DataText(list[i]->ChangeNote().get()));
        // The old revision, loaded: its data and its type as they were.
        Owned<TxdpEntity> old = Entity();
        old->LoadEntityRevision("H", x.revision, error);
        EXPECT_EQ("ENTITYLOADED", error->GetIdentifier()) << Message(error);
        EXPECT_EQ(x.revision, old->Revision());
        EXPECT_EQ(x.data, DataText(old->Data()));
        EXPECT_EQ(x.independent, old->EntityType()->IsIndependent()) << x.revision;
    }
    Owned<TxdpEntity> old = Entity();
    // The history ends at 3, so 7 is refused and the object stays empty.
    old->LoadEntityRevision("H", 7, error);
    EXPECT_EQ("BADARCHIVEINDEX", error->GetIdentifier());
    EXPECT_EQ("", old->Identifier());
    EXPECT_TRUE(Orphans(Db()).empty());
}

TEST_F(xdpObjectTest, UpdatesAndTheirRefusals) {
    Owned<TxdpEntity> e = Entity();
    Intf<ItcError> error;
    e->CreateEntity("U", true, nullptr, false, Text("v0").get(), error);
    // The first flag asks for a new type and the second for new data; the pointers after them
    // matter only when their flag is set. With both flags off there is nothing to do.
    e->UpdateEntity(false, false, nullptr, nullptr, nullptr, false, error);
    EXPECT_EQ("entity remained unchanged: Neither entity type nor data were marked for change. Cowardly "
              "doing nothing.",
              error->GetMessage());
    // A null type is an error once its flag is set, because an entity can't be without a type.
    // Null data is a valid request, as the third update shows. Neither refusal uses up a revision
    // or writes a record.
    e->UpdateEntity(true, false, nullptr, nullptr, nullptr, false, error);
    EXPECT_EQ("internal error; null or bad pointer: LEntity is null", error->GetMessage());
    EXPECT_EQ(0, e->Revision());
    EXPECT_EQ(0, Rows("select * from archive"));
    // Data to none: the data row goes, the entity refers to none.
    e->UpdateEntity(false, true, nullptr, nullptr, nullptr, false, error);
    EXPECT_EQ("ENTITYUPDATED", error->GetIdentifier()) << Message(error);
    EXPECT_EQ("", Column("entity", "data_id", "U"));
    // Data() still returns an object when there is no data. Its identifier is the word "null", so
    // callers can ask it without a pointer check.
    EXPECT_EQ("null", e->Data()->Identifier());
}

TEST_F(xdpObjectTest, DataThatAnArchiveRecordKeepsIsNeverOverwritten) {
    Owned<TxdpEntity> e = Entity();
    Intf<ItcError> error;
    e->CreateEntity("S", true, Text("keep").get(), true, Text("kept").get(), error);
    const std::string kept = e->Data()->Identifier();
    // The type changes (the data does not): the sticky record of revision 0 still refers to the data row.
    e->UpdateEntity(true, false, CoxdmLEntityFactory::CreateInstance()->LEntity(0).get(), nullptr, nullptr,
                    false, error);
    // Revisions 0 and 1 now share one data row: 0 through its sticky record, 1 as the current
    // state.
    EXPECT_EQ(kept, e->Data()->Identifier());
    // Now a data change: the current record is not sticky, but an older one refers to the row.
    e->UpdateEntity(false, true, nullptr, Text("changed").get(), nullptr, false, error);
    EXPECT_EQ("ENTITYUPDATED", error->GetIdentifier()) << Message(error);
    // A check of the current record alone would find it not sticky and overwrite the shared row.
    // Revision 0 would then read "changed" instead of "kept". The update has to look for older
    // records that refer to the row and write a new one.
    EXPECT_NE(kept, e->Data()->Identifier());
    Owned<TxdpEntity> old = Entity();
    old->LoadEntityRevision("S", 0, error);
    EXPECT_EQ("kept", DataText(old->Data()));
    EXPECT_EQ("changed", DataText(e->Data()));
    EXPECT_TRUE(Orphans(Db()).empty());
}

TEST_F(xdpObjectTest, LinkedEntitiesSurviveAndDependentOnesGoWithTheirLastLink) {
    Intf<IxdmEntity> a = NewEntity("A", true);
    Intf<IxdmEntity> b = NewEntity("B", false, Text("b's data").get());
    Intf<IxdmEntity> c = NewEntity("C", false);
    Intf<IxdmLink> ab = NewLink("AB", "A", "B");
    Intf<IxdmLink> cb = NewLink("CB", "C", "B", false);
    // Still linked: the independent entity turns dependent with a new revision.
    Intf<ItcError> error;
    // A link still needs A, so Delete can only take away its independence. That is a real change
    // of type, hence revision 1 and the note in the archive.
    a->Delete(true, Text("why").get(), error);
    EXPECT_EQ("ENTITYSURVIVED", error->GetIdentifier()) << Message(error);
    EXPECT_EQ("A", error->GetID());
    EXPECT_FALSE(a->EntityType()->IsIndependent());
    EXPECT_EQ(1, a->Revision());
    EXPECT_EQ("D", Column("entity", "entity_type", "A"));
    // A dependent one at once, unchanged.
    b->Delete(false, nullptr, error);
    EXPECT_EQ("ENTITYSURVIVED", error->GetIdentifier());
    // B was dependent already, so there is nothing to change and no new revision.
    EXPECT_EQ(0, b->Revision());
    // The last link of A goes, and A with it; B still has CB.
    ab->Delete(false, nullptr, error);
    EXPECT_EQ("LINKDELETED", error->GetIdentifier()) << Message(error);
    // AB was the only link of A, which has been dependent since the delete above. Had A stayed
    // independent, it would have outlived the link.
    EXPECT_EQ("<none>", Column("entity", "uuid", "A"));
    EXPECT_EQ("B", Column("entity", "uuid", "B"));
    // The last link of B and C: both go, and their data rows.
    cb->Delete(false, nullptr, error);
    EXPECT_EQ("LINKDELETED", error->GetIdentifier()) << Message(error);
    EXPECT_EQ(0, Rows("select * from entity"));
    EXPECT_EQ(0, Rows("select * from link"));
    EXPECT_EQ(0, Rows("select * from data_text where data=:d", {"d"}, {"b's data"}));
    // What stays is the sticky record of A's turn to dependent, with its note and metadata.
    EXPECT_EQ(1, Rows("select * from archive where uuid='A' and is_sticky=1"));
    EXPECT_EQ(2, Rows("select * from data_text"));
    // The streamed text is evaluated only when the expectation fails, so front() isn't called on
    // an empty list.
    EXPECT_TRUE(Orphans(Db()).empty()) << Orphans(Db()).front();
}

TEST_F(xdpObjectTest, ADeleteMeetingTheQueryEngineWritingItsIndexRowsWaitsForItAndTakesThemWithIt) {
    // The engine's connection writes a new index row of B's data (the delete is refused for its reference) or
    // rewrites one already there (the delete meets it as a conflicting update), and commits only after the delete
    // has come.
    for (const bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "rewritten index row" : "new index row");
        // Both passes use the same names and the same cache id 9001, so the second needs empty
        // tables. Rows that refer to others go first: index rows before the cache, links before
        // entities, entities and archive before data.
        Db()->ExecuteScript({"delete from xmc_text", "delete from xml_metadata_cache", "delete from link",
                             "delete from entity", "delete from archive", "delete from data"});
        Intf<IxdmEntity> a = NewEntity("A", true);
        // B is dependent and AB is its only link, so deleting the link also deletes B and its data
        // row, the row that the engine's index refers to.
        Intf<IxdmEntity> b = NewEntity("B", false, Text("<x><name>indexed</name></x>").get());
        Intf<IxdmLink> ab = NewLink("AB", "A", "B");
        const std::string dataId = Column("entity", "data_id", "B");
        Intf<ItcQuerySetup> setup;
        // A second connection, because the conflict needs two transactions open at the same time.
        Intf<ItcDatabase> engine = Db()->Clone();
        if (rewrite) {
            // The row has to be committed before the race starts, so that the delete can see it
            // and then run into the uncommitted update. The block ends this transaction before the
            // next one begins on the same connection.
            TtcTransaction indexed(engine.get());
            engine->Execute("insert into xml_metadata_cache (id, uid, tag, cache_type) values (9001, 'engine-race', 'x', 'T')",
                            {}, {}, setup);
            engine->Execute("insert into xmc_text (xmc_id, cached_value, data_id) values (9001, 'indexed', :id)", {"id"},
                            {dataId}, setup);
            indexed.Commit();
        }
        // Held by pointer so that the transaction can be ended at a chosen point, after the join,
        // and before the checks read the tables.
        auto indexing = std::make_unique<TtcTransaction>(engine.get());
        if (rewrite) {
            engine->Execute("update xmc_text set cached_value='indexed again' where data_id=:id", {"id"}, {dataId}, setup);
        } else {
            engine->Execute("insert into xml_metadata_cache (id, uid, tag, cache_type) values (9001, 'engine-race', 'x', 'T')",
                            {}, {}, setup);
            engine->Execute("insert into xmc_text (xmc_id, cached_value, data_id) values (9001, 'indexed', :id)", {"id"},
                            {dataId}, setup);
        }
        // The delete below blocks this thread, so the commit must come from another one. The 200
        // ms give the delete time to reach the uncommitted row. Until the join, the connection of
        // the engine belongs to the new thread.
        std::thread commit([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            indexing->Commit();
        });
        Intf<ItcError> error;
        ab->Delete(false, nullptr, error);
        // Join before reset: the thread uses indexing by reference, and freeing it earlier would
        // leave the thread with a dead pointer.
        commit.join();
        indexing.reset();
        EXPECT_EQ("LINKDELETED", error->GetIdentifier()) << Message(error);
        EXPECT_EQ("<none>", Column("entity", "uuid", "B"));
        // The index row was committed while the delete was under way, so the delete has to take it
        // along as well; otherwise it would refer to a data row that is gone.
        EXPECT_EQ(0, Rows("select * from xmc_text where data_id=:id", {"id"}, {dataId}));
        EXPECT_TRUE(Orphans(Db()).empty()) << Orphans(Db()).front();
    }
}

TEST_F(xdpObjectTest, DeletesLeaveNoOrphans) {
    struct Case {
        const char* name;
        bool sticky;
        bool archive;
        bool note;
    };
    // Sticky and archived records keep data rows beyond the delete, plain ones don't. The cases
    // mix the flags because each mix leaves a different set of rows to account for.
    const Case cases[] = {{"plain", false, false, false},
                          {"noted", false, false, true},
                          {"sticky", true, false, true},
                          {"archived", false, true, true},
                          {"sticky archived", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Db()->ExecuteScript(
            {"delete from link", "delete from entity", "delete from archive", "delete from data"});
        Intf<IxdmEntity> e = NewEntity(c.name, true, Text("data 0").get());
        Intf<ItcError> error;
        // The temporary made by Text lives until the whole call is finished, so the raw pointer
        // stays good during SetData.
        e->SetData(Text("data 1").get(), c.sticky, error, c.note ? Text("note 1").get() : nullptr);
        e->SetData(Text("data 2", dtBinary).get(), c.sticky, error, c.note ? Text("note 2").get() : nullptr);
        ASSERT_EQ("ENTITYUPDATED", error->GetIdentifier()) << Message(error);
        e->Delete(c.archive, c.note ? Text("gone").get() : nullptr, error);
        ASSERT_EQ("ENTITYDELETED", error->GetIdentifier()) << Message(error);
        // A successful delete also empties the object, which no longer stands for a row.
        EXPECT_EQ("", e->UUID());
        EXPECT_EQ(0, Rows("select * from entity"));
        const std::vector<std::string> orphans = Orphans(Db());
        EXPECT_TRUE(orphans.empty()) << orphans.front();
        // Every record that stays can be removed, and then nothing of the entity is left.
        FEntities->RemoveAllArchives(c.name, error);
        EXPECT_TRUE(Succeeded(error)) << Message(error);
        EXPECT_EQ(0, Rows("select * from archive"));
        EXPECT_EQ(0, Rows("select * from data"));
    }
}

TEST_F(xdpObjectTest, AFailedOperationLeavesNothingHalfWritten) {
    // The exception comes first because the trigger names it. "Create or alter" lets the test run
    // again on a database where an earlier run left them.
    Db()->ExecuteScript({"create or alter exception e_refused 'refused'"});
    Db()->ExecuteScript(
        {"create or alter trigger t_refuse_entity for entity before insert or update or delete as "
         "begin if ((inserting and new.uuid = 'F') or (not inserting and old.uuid = 'G')) then "
         "exception e_refused; end"});
    // Counts the data rows at the moment of each call, for comparison before and after a failure.
    const auto refuse = [&] { return Rows("select id from data"); };
    const int rows = refuse();
    // Creation: data, change note and metadata were written before the row was refused.
    Owned<TxdpEntity> f = Entity();
    Intf<ItcError> error;
    // The trigger refuses the insert of F, but of G only updates and deletes, so G can be created
    // below. An insert has no old row, hence the test of new.uuid there and old.uuid for the rest.
    f->CreateEntity("F", true, Text("note").get(), true, Text("data").get(), error);
    EXPECT_EQ("SQLFAIL", error->GetIdentifier()) << Message(error);
    EXPECT_EQ(rows, refuse());
    EXPECT_EQ(0, Rows("select * from archive"));
    EXPECT_EQ("", f->Identifier());
    EXPECT_EQ("null", f->Data()->Identifier());

    // Update and delete of an entity whose row refuses changes.
    Owned<TxdpEntity> g = Entity();
    g->CreateEntity("G", true, Text("note").get(), false, Text("old").get(), error);
    ASSERT_EQ("NEWENTITY", error->GetIdentifier()) << Message(error);
    const std::string did = g->Data()->Identifier();
    const int archived = Rows("select * from archive");
    const int dataRows = refuse();
    // Type, data and a sticky note all change, so that as many rows as possible are involved when
    // the entity row is refused. The checks below cover both sides: the rows are back, and g in
    // memory still has revision 0, its old type and its old data row.
    g->UpdateEntity(true, true, CoxdmLEntityFactory::CreateInstance()->LEntity(0).get(), Text("new").get(),
                    Text("n").get(), true, error);
    EXPECT_EQ("SQLFAIL", error->GetIdentifier()) << Message(error);
    EXPECT_EQ(0, g->Revision());
    EXPECT_TRUE(g->EntityType()->IsIndependent());
    EXPECT_EQ(did, g->Data()->Identifier());
    EXPECT_EQ("old", DataText(g->Data()));
    EXPECT_EQ(archived, Rows("select * from archive"));
    EXPECT_EQ(dataRows, refuse());
    EXPECT_EQ(aaCreate, g->ArchiveInformation()->ArchiveAction())
        << "the record of revision 0 is still there";

    // Archiving with a note makes the delete write rows of its own, which must be gone again after
    // the refusal.
    g->DeleteEntity(true, Text("bye").get(), error);
    EXPECT_EQ("SQLFAIL", error->GetIdentifier()) << Message(error);
    EXPECT_EQ("G", g->Identifier());
    EXPECT_EQ(0, g->Revision());
    EXPECT_EQ(archived, Rows("select * from archive"));
    EXPECT_EQ(dataRows, refuse());
    // The trigger has to go before the last delete, which it would refuse as well.
    Db()->ExecuteScript({"drop trigger t_refuse_entity"});
    // Still whole: it can be deleted now.
    g->DeleteEntity(false, nullptr, error);
    EXPECT_EQ("ENTITYDELETED", error->GetIdentifier()) << Message(error);
    EXPECT_TRUE(Orphans(Db()).empty());
}

TEST_F(xdpObjectTest, LinksLoadChangeAndRefuseMissingEnds) {
    Intf<IxdmEntity> a = NewEntity("a1");
    Intf<IxdmEntity> b = NewEntity("b1");
    Intf<IxdmEntity> d = NewEntity("d1", false);
    Intf<IxdmLink> link = NewLink("ln", "a1", "d1");
    Owned<TxdpLink> l = Link();
    Intf<ItcError> error;
    l->LoadLink("ln", error);
    EXPECT_EQ("LINKLOADED", error->GetIdentifier());
    EXPECT_EQ("a1", l->EndA());
    EXPECT_EQ("d1", l->EndB());
    EXPECT_TRUE(l->LinkType()->IsDirectional());
    // l held "ln" until now. A failed load empties it, so that a caller can't mistake the earlier
    // link for the one asked for.
    l->LoadLink("nothing", error);
    EXPECT_EQ("BADLINKID", error->GetIdentifier());
    EXPECT_EQ("", l->Identifier());

    // Moving end A to an entity that does not exist changes nothing.
    link->Relink("ghost", "d1", error, nullptr, false, link->LinkType().get());
    EXPECT_EQ("no entity with that ID: ghost", error->GetMessage());
    EXPECT_EQ("a1", link->EndA());
    EXPECT_EQ("a1", Column("link", "a", "ln"));
    // The ends stay the same here, yet the null type is refused: Relink takes the complete new
    // state, not only what differs.
    link->Relink("a1", "d1", error, nullptr, false, nullptr);
    EXPECT_EQ("internal error; null or bad pointer: aLinkType is null", error->GetMessage());
    // Moving end B away from the dependent d1 deletes it; the type changes too.
    link->Relink("a1", "b1", error, Text("moved").get(), false,
                 CoxdmLLinkFactory::CreateInstance()->LLink(0).get());
    EXPECT_EQ("LINKUPDATED", error->GetIdentifier()) << Message(error);
    EXPECT_EQ("b1", Column("link", "b", "ln"));
    EXPECT_EQ("G", Column("link", "link_type", "ln"));
    EXPECT_EQ("<none>", Column("entity", "uuid", "d1"));
    // The two refused calls used no revision, so the first successful change is number 1.
    EXPECT_EQ(1, link->Revision());
    // The old revision remembers the ends and the type.
    Owned<TxdpLink> old = Link();
    // Revision 1 is the one Relink has just written, so a fresh object must read b1 as end B and
    // the type that isn't directional.
    old->LoadLinkRevision("ln", 1, error);
    EXPECT_EQ("LINKLOADED", error->GetIdentifier()) << Message(error);
    EXPECT_EQ("b1", old->EndB());
    EXPECT_FALSE(old->LinkType()->IsDirectional());
    EXPECT_TRUE(Orphans(Db()).empty());
}
