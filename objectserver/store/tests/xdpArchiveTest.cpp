/*
 * Checks the archive records kept for each revision of an entity or link, both through the archive
 * objects and by reading the tables directly. A record points to up to three data rows: the change
 * note, the object's metadata and the object's own data. The tests follow how these rows are
 * written, shared and deleted with the record, and what happens when a row is missing, sticky,
 * damaged or refused by the database.
 */
#include "objectserver/store/xdpArchive.h"
#include "objectserver/testsupport/ObjectTestSupport.h"
#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/xdmArchive.h"

#include "platform/rtl/DateTimeFormat.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vantor4;
using BaseRuntime::ItcError;
using Rtl::Intf;
using StoreTest::Message;
using StoreTest::Text;

namespace {

// Fixture with a factory for archive records and helpers that write a data row or a complete
// record. FArchives is made from the data parameters of the base class, so the base set-up has to
// run first.
class xdpArchiveTest : public StoreTest::StoreObjectsTest {
protected:
    void SetUp() override {
        StoreObjectsTest::SetUp();
        FArchives = CoxdpArchiveFactory::CreateInstance(DataParams());
    }
    // A data object holding a text, as an object's own data.
    Intf<IxdpData> OwnData(const std::string& text) {
        // Writing the unbound data gives the object a row of its own, whose id Identifier returns.
        // Tests can pass the same object to several records to make them share that row.
        Intf<IxdpData> data = CoxdpData::CreateInstance(DataParams());
        bool changed = false;
        Intf<ItcError> error;
        data->WriteUnboundData(Text(text).get(), changed, error);
        EXPECT_TRUE(Succeeded(error)) << Message(error);
        return data;
    }
    // Both note and data may be null. The metadata is built from the id, so each record made here
    // also writes a metadata row, which matters where tests count the rows in data.
    Intf<IxdpArchiveInformation> Archive(const std::string& id, std::int32_t revision,
                                         TxdmLArchiveAction action, bool sticky, IxdmUnboundData* note,
                                         IxdpData* data, TxdmObjectType type = otEntity) {
        Intf<IxdpArchiveInformation> record = FArchives->NewArchiveInformation();
        Intf<ItcError> error;
        record->CreateArchive(type, id, revision, action, sticky, note,
                              "<entity><uuid>" + id + "</uuid></entity>", data, error);
        EXPECT_EQ("NEWARCHIVE", error->GetIdentifier()) << Message(error);
        return record;
    }
    Intf<IxdpArchiveFactory> FArchives;
};

} // namespace

TEST_F(xdpArchiveTest, ARecordKeepsItsChangeNoteOnlyWhenSticky) {
    Intf<IxdpData> data = OwnData("content");
    // Archive times are kept to the second, so the starting time is rounded down as well. If the
    // test starts at 10.7 seconds and the record is stored as 10, an unrounded start would seem
    // later than the record. A date value counts days, hence the factor 86400.
    const Rtl::TDateTime before = std::floor(Rtl::Now() * 86400.0) / 86400.0;
    Archive("E1", 0, aaCreate, false, Text("note").get(), data.get());
    Archive("E1", 1, aaUpdate, true, Text("sticky note").get(), data.get());
    Intf<ItcQuery> q = Db()->Query("select * from archive where uuid=:id order by revision", {"id"}, {"E1"});
    ASSERT_FALSE(q->GetEof());
    // The note "note" was passed in but is dropped because the record is not sticky; the sticky
    // record at revision 1 keeps its own.
    EXPECT_TRUE(q->FieldByName("change_note_id")->IsNull());
    EXPECT_EQ("E", q->FieldByName("object_type")->AsString());
    EXPECT_EQ("C", q->FieldByName("archive_action")->AsString());
    EXPECT_FALSE(q->FieldAsBoolean("is_sticky"));
    EXPECT_EQ(data->Identifier(), q->FieldByName("data_id")->AsString());
    const Rtl::TDateTime when = q->FieldByName("when_archived")->AsDateTime();
    // The tolerance of 1e-9 days is about 0.09 milliseconds, enough for rounding in the date value
    // but far less than the one second being tested.
    EXPECT_GE(when, before - 1e-9);
    EXPECT_LE(when, Rtl::Now() + 1e-9);
    EXPECT_NEAR(0.0, when * 86400.0 - std::round(when * 86400.0), 1e-3) << "kept to the second";
    q->Next();
    EXPECT_FALSE(q->FieldByName("change_note_id")->IsNull());
    EXPECT_EQ("U", q->FieldByName("archive_action")->AsString());
    EXPECT_TRUE(q->FieldAsBoolean("is_sticky"));

    // Read back by key: the values of the row, each data object bound to its row.
    Intf<IxdpArchiveInformation> record = FArchives->NewArchiveInformation();
    Intf<ItcError> error;
    record->Fetch(otEntity, "E1", error, 1);
    EXPECT_EQ("ARCHIVELOADED", error->GetIdentifier());
    EXPECT_EQ(aaUpdate, record->ArchiveAction());
    EXPECT_TRUE(record->IsSticky());
    EXPECT_EQ(arsRowExists, record->RecordState());
    EXPECT_EQ("sticky note", TxdmImmutableData(record->ChangeNote().get()).Text());
    EXPECT_EQ("content", TxdmImmutableData(record->Data().get()).Text());
    EXPECT_EQ("<entity><uuid>E1</uuid></entity>", TxdmImmutableData(record->ObjectMetadata().get()).Text());
    EXPECT_TRUE(record->ObjectMetadata()->LData()->IsXML());
    EXPECT_TRUE(record->WhenArchived()->HasValue());
    // The latest revision is looked up by object type and id together: E1 exists as an entity
    // only, so asking for a link E1 gives -1, just like an unknown id.
    EXPECT_EQ(1, FArchives->LatestRevision(otEntity, "E1"));
    EXPECT_EQ(-1, FArchives->LatestRevision(otEntity, "nothing"));
    EXPECT_EQ(-1, FArchives->LatestRevision(otLink, "E1"));
}

TEST_F(xdpArchiveTest, StickyRecordsAreRefusedUntilUnstuck) {
    Intf<IxdpArchiveInformation> record = Archive("E2", 0, aaCreate, true, Text("why").get(), nullptr);
    // Counted after the record was made, so it includes the change note and the metadata. No own
    // data was passed, which is why exactly two rows fewer are expected at the end.
    const int rows = Rows("select id from data");
    Intf<ItcError> error;
    record->Remove(error);
    // The refusal is only informational, not an error, so code that tests for errors alone will
    // not notice that the record is still there.
    EXPECT_EQ("STICKYARCHIVE", error->GetIdentifier());
    EXPECT_EQ(BaseRuntime::esInformational, error->GetSeverity());
    EXPECT_EQ(1, Rows("select * from archive where uuid='E2'"));

    // Unstuck in the row too: a fresh object reads it so.
    record->SetSticky(false);
    Intf<IxdpArchiveInformation> other = FArchives->NewArchiveInformation();
    // Setting the key on a fresh object makes it read the row, which proves that SetSticky changed
    // the database and not just the first object.
    other->SetKey(otEntity, "E2", nullptr, 0);
    EXPECT_FALSE(other->IsSticky());
    other->Remove(error);
    EXPECT_EQ("ARCHIVEDELETED", error->GetIdentifier()) << Message(error);
    EXPECT_EQ(0, Rows("select * from archive where uuid='E2'"));
    // The change note and the metadata went with it.
    EXPECT_EQ(rows - 2, Rows("select id from data"));
    EXPECT_TRUE(StoreTest::Orphans(Db()).empty());
}

// SetKey is the lenient way and Fetch the strict one. Without a row, SetKey makes up a record
// whose action follows from the revision: 0 and -1 give a create, 3 gives an update.
TEST_F(xdpArchiveTest, MissingRowsAreMadeUpWhenLenientAndAnErrorWhenStrict) {
    struct Case {
        std::int32_t revision;
        TxdmLArchiveAction action;
    };
    for (const Case c : {Case{0, aaCreate}, Case{-1, aaCreate}, Case{3, aaUpdate}}) {
        Intf<IxdpArchiveInformation> record = FArchives->NewArchiveInformation();
        record->SetKey(otLink, "none", nullptr, c.revision);
        EXPECT_EQ(c.action, record->ArchiveAction()) << c.revision;
        EXPECT_EQ(arsNoRow, record->RecordState());
        EXPECT_FALSE(record->IsSticky());
        EXPECT_FALSE(record->ChangeNote());
        EXPECT_FALSE(record->WhenArchived()->HasValue());
        Intf<ItcError> error;
        record->Remove(error);
        EXPECT_EQ("NOARCHIVE", error->GetIdentifier());
        EXPECT_EQ(BaseRuntime::esWarning, error->GetSeverity());
        record->SetSticky(true); // a made-up record changes only in memory
        EXPECT_TRUE(record->IsSticky());
        record->Fetch(otLink, "none", error, c.revision);
        EXPECT_EQ("BADARCHIVEINDEX", error->GetIdentifier());
    }
    // Neither the made-up records nor SetSticky on them may write a row.
    EXPECT_EQ(0, Rows("select * from archive"));
}

// Revisions are written as 5, 0, 2 and must be listed as 0, 2, 5. The link with the same id and
// revision 1 must not appear among the entity's records.
TEST_F(xdpArchiveTest, TheChangeLogListsRecordsByRevision) {
    for (std::int32_t revision : {5, 0, 2})
        Archive("E3", revision, aaUpdate, false, nullptr, nullptr);
    Archive("E3", 1, aaCreate, false, nullptr, nullptr, otLink); // another object type
    TxdpArchiveList list;
    Intf<ItcError> error;
    FArchives->ChangeLog(otEntity, "E3", error, list);
    EXPECT_EQ("object found in database: Found 3 change log item(s)", error->GetMessage());
    EXPECT_EQ("E3", error->GetID());
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(0, list[0]->Revision());
    EXPECT_EQ(2, list[1]->Revision());
    EXPECT_EQ(5, list[2]->Revision());
    EXPECT_EQ(arsRowExists, list[2]->RecordState());
    // The list still holds three records when it is passed in again, so an empty list afterwards
    // shows that old content is cleared. Finding nothing is not an error here.
    FArchives->ChangeLog(otEntity, "nobody", error, list);
    EXPECT_EQ("object found in database: Found 0 change log item(s)", error->GetMessage());
    EXPECT_TRUE(list.empty());
}

// The row is inserted by SQL because the archive objects write only known action letters. Reading
// the action after SetKey raises the exception, while Fetch turns the same exception into an error
// record.
TEST_F(xdpArchiveTest, ABadActionLetterRaises) {
    Db()->ExecuteScript(
        {"insert into archive (object_type, uuid, revision, archive_action, is_sticky) values "
         "('E', 'bad', 0, 'Q', 0)"});
    Intf<IxdpArchiveInformation> record = FArchives->NewArchiveInformation();
    record->SetKey(otEntity, "bad", nullptr, 0);
    try {
        record->ArchiveAction();
        FAIL() << "no range error";
    } catch (const Rtl::ERangeError& e) {
        EXPECT_EQ("TxdpArchiveInformation.DBToArchiveAction: Bad information in ARCHIVE.ARCHIVE_ACTION. "
                  "Value=\"Q\".",
                  e.Message());
    }
    Intf<ItcError> error;
    record->Fetch(otEntity, "bad", error, 0);
    EXPECT_EQ(BaseRuntime::esError, error->GetSeverity());
    EXPECT_NE(std::string::npos, error->GetMessage().find("ERangeError")) << Message(error);
}

// Two archive records and an entity row share one data row. Removing the first record must leave
// it alone; once the entity row is gone too, removing the last record must take it along.
TEST_F(xdpArchiveTest, TheDataRowGoesWithTheLastReference) {
    Intf<IxdpData> data = OwnData("shared");
    const std::string did = data->Identifier();
    Intf<IxdpArchiveInformation> first = Archive("E4", 0, aaCreate, false, nullptr, data.get());
    Intf<IxdpArchiveInformation> second = Archive("E4", 1, aaUpdate, false, nullptr, data.get());
    Db()->ExecuteScript(
        {"insert into entity (uuid, entity_type, data_id, revision) values ('E4', 'I', " + did + ", 1)"});
    Intf<ItcError> error;
    first->Remove(error);
    EXPECT_EQ(1, Rows("select * from data where id=" + did)) << "another record refers to it";
    // Plain SQL removes the entity without any clean-up of its data, so the data row now hangs on
    // the record of revision 1 alone.
    Db()->ExecuteScript({"delete from entity where uuid='E4'"});
    Intf<IxdpArchiveInformation> again = FArchives->NewArchiveInformation();
    again->SetKey(otEntity, "E4", nullptr, 1);
    again->Remove(error);
    EXPECT_EQ("ARCHIVEDELETED", error->GetIdentifier()) << Message(error);
    EXPECT_EQ(0, Rows("select * from data where id=" + did)) << "nothing refers to it any more";
    EXPECT_TRUE(StoreTest::Orphans(Db()).empty());
}

TEST_F(xdpArchiveTest, AFailedRecordLeavesNoRows) {
    // The trigger refuses the archive row itself, so the note and metadata rows belonging to it
    // must be undone. "Create or alter" lets the test run again although the exception stays in
    // the database; only the trigger is dropped at the end.
    Db()->ExecuteScript({"create or alter exception e_refused 'refused'"});
    Db()->ExecuteScript({"create or alter trigger t_refuse_archive for archive before insert as begin "
                         "if (new.uuid = 'refused') then exception e_refused; end"});
    const int rows = Rows("select id from data");
    Intf<IxdpArchiveInformation> record = FArchives->NewArchiveInformation();
    Intf<ItcError> error;
    record->CreateArchive(otEntity, "refused", 0, aaCreate, true, Text("note").get(), "<entity/>", nullptr,
                          error);
    EXPECT_EQ("SQLFAIL", error->GetIdentifier()) << Message(error);
    EXPECT_EQ(rows, Rows("select id from data")) << "no change note, no metadata";
    EXPECT_EQ(0, Rows("select * from archive"));
    // A failed create leaves the object without a key, so its revision reads -1 and not the 0 that
    // was asked for.
    EXPECT_EQ(-1, record->Revision());
    // Inside a caller's unit of work as well.
    {
        // With an outer transaction open, the failed record must undo its own rows at once,
        // without waiting for the caller to roll back. The count is therefore checked before the
        // commit, and again after it to show that nothing was kept.
        TtcTransaction transaction(Db());
        record->CreateArchive(otEntity, "refused", 0, aaCreate, true, Text("note").get(), "<entity/>",
                              nullptr, error);
        EXPECT_EQ("SQLFAIL", error->GetIdentifier());
        EXPECT_EQ(rows, Rows("select id from data"));
        transaction.Commit();
    }
    EXPECT_EQ(rows, Rows("select id from data"));
    Db()->ExecuteScript({"drop trigger t_refuse_archive"});
}
