/*
 * Tests the object layer over the database: factories that hand out entities and links, with one
 * live object per row, and the objects' own changes, deletes and archives. FEntities and FLinks
 * create or fetch objects, and calls report through an error record whose identifier tells the
 * outcome. Open counts show when objects enter and leave the factories' caches, while direct SQL
 * changes rows behind the objects to show what was read when. The later tests cover FetchLinks,
 * which lists the links of an entity, loads them in bulk and brings their data along. Those depend
 * on links being released between steps, because an open link is handed out as it is and would
 * hide what the fetch loads.
 */
#include "objectserver/store/xdmObjects.h"
#include "objectserver/testsupport/ObjectTestSupport.h"
#include "objectserver/store/xdmArchive.h"
#include "objectserver/store/xdmDatabaseStore.h"
#include "objectserver/store/xdpL.h"

#include "foundation/util/containers/tcContainer.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace Vantor4;
using BaseRuntime::ItcError;
using Rtl::Intf;
using StoreTest::Message;
using StoreTest::Orphans;
using StoreTest::Text;

namespace {

// Reaches the counters of the concrete factories through the interfaces the base fixture holds.
// The casts rely on those factories being wired up, so none of these helpers may be called after
// UnwireFactories without a new SetUp.
class xdmObjectsTest : public StoreTest::StoreObjectsTest {
protected:
    std::int32_t OpenEntities() {
        return dynamic_cast<TxdmCustomObjectFactory*>(FEntities.get())->OpenCount();
    }
    std::int32_t OpenLinks() { return dynamic_cast<TxdmCustomObjectFactory*>(FLinks.get())->OpenCount(); }
    TxdmLinkFactory* LinkFactory() { return dynamic_cast<TxdmLinkFactory*>(FLinks.get()); }
};

// Works on its own copy, so the caller's order survives. Used where a test compares sets of
// identifiers and not their order.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST_F(xdmObjectsTest, OneIdentifierHasOneLiveObject) {
    {
        // The inner block keeps three references to one object. Leaving it releases them together,
        // which the count after it depends on.
        Intf<IxdmEntity> made = NewEntity("E", true, Text("data").get());
        EXPECT_EQ(1, OpenEntities());
        Intf<IxdmEntity> first, second;
        Intf<ItcError> error;
        FEntities->Fetch(first, "E", error);
        EXPECT_EQ("ENTITYLOADED", error->GetIdentifier());
        EXPECT_EQ("", error->GetID()) << "an open entity is handed out without loading";
        FEntities->Fetch(second, "E", error);
        EXPECT_EQ(made.get(), first.get());
        EXPECT_EQ(made.get(), second.get());
        EXPECT_EQ(1, OpenEntities());
    }
    EXPECT_EQ(0, OpenEntities()) << "the last release detaches";
    Intf<IxdmEntity> loaded;
    Intf<ItcError> error;
    FEntities->Fetch(loaded, "E", error);
    EXPECT_EQ("E", error->GetID()) << "loaded anew";
    ASSERT_TRUE(loaded);
    EXPECT_EQ("data", loaded->Text());
    EXPECT_TRUE(loaded->LData()->IsTextual());
    EXPECT_EQ("E", loaded->UUID());
    // The true passed to NewEntity above came back from the row as an independent entity type.
    EXPECT_TRUE(loaded->EntityType()->IsIndependent());
    EXPECT_EQ(otEntity, loaded->ArchiveInformation()->ObjectType());
    EXPECT_EQ(aaCreate, loaded->ArchiveInformation()->ArchiveAction());
    EXPECT_TRUE(FEntities->Exists("E"));
    EXPECT_FALSE(FEntities->Exists("F"));
    // With the object released, the next answer can only come from the row.
    loaded = nullptr;
    EXPECT_TRUE(FEntities->Exists("E")) << "from the row";
    // Asking whether an entity exists opens no object for it.
    EXPECT_EQ(0, OpenEntities());
}

// The database ignores blanks after an identifier, so entities and links alike keep one live object per row
// whichever spelling a caller fetches it under.
TEST_F(xdmObjectsTest, EverySpellingOfAnIdentifierReachesTheOneLiveObject) {
    Intf<IxdmEntity> endA = NewEntity("SA");
    Intf<IxdmEntity> endB = NewEntity("SB");
    ASSERT_TRUE(NewLink("SL", "SA", "SB"));
    // A is closed and B stays open, so the cases below cover both a spelling that loads the row
    // and one that meets a live object.
    endA = nullptr;
    EXPECT_EQ(1, OpenEntities());
    EXPECT_EQ(0, OpenLinks());

    struct Case {
        // Kind labels the failures, and Stored is the identifier as it stands in the row, without
        // blanks.
        const char* Kind;
        std::string Stored;
        std::vector<std::string> Spellings; // the first opens the row, the others find it open
        std::function<Intf<Rtl::IInterface>(const std::string&, Intf<ItcError>&)> Fetch;
        std::function<std::int32_t()> Open;
    };
    // Both wrappers return the common base interface, so one loop can compare entity and link
    // pointers.
    auto fetchEntity = [&](const std::string& id, Intf<ItcError>& error) {
        Intf<IxdmEntity> entity;
        FEntities->Fetch(entity, id, error);
        return Intf<Rtl::IInterface>(entity.get());
    };
    auto fetchLink = [&](const std::string& id, Intf<ItcError>& error) {
        Intf<IxdmLink> link;
        FLinks->Fetch(link, id, error);
        return Intf<Rtl::IInterface>(link.get());
    };
    auto openEntities = [&] { return OpenEntities(); };
    auto openLinks = [&] { return OpenLinks(); };
    const Case cases[] = {
        {"entity", "SA", {"SA  ", "SA", "SA "}, fetchEntity, openEntities},
        {"entity open before", "SB", {"SB ", "SB   "}, fetchEntity, openEntities},
        {"link", "SL", {"SL  ", "SL", "SL "}, fetchLink, openLinks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        // The count starts at 1 for entities, because B is open, and at 0 for links.
        const std::int32_t openBefore = c.Open();
        // Earlier results stay referenced while the other spellings are fetched. Otherwise the
        // object could be freed in between, and equal addresses would prove nothing.
        std::vector<Intf<Rtl::IInterface>> held;
        for (const std::string& spelling : c.Spellings) {
            Intf<ItcError> error;
            held.push_back(c.Fetch(spelling, error));
            ASSERT_TRUE(held.back()) << "\"" << spelling << "\" " << Message(error);
            EXPECT_EQ(held.front().get(), held.back().get()) << "\"" << spelling << "\"";
        }
        const bool wasOpen = c.Stored == "SB";
        if (wasOpen) {
            EXPECT_EQ(Intf<Rtl::IInterface>(endB.get()).get(), held.front().get()) << "the object opened before";
        }
        // For SA the count goes from 1 to 2 and for the link from 0 to 1, while for SB it stays at
        // 1 because nothing new is opened.
        EXPECT_EQ(openBefore + (wasOpen ? 0 : 1), c.Open()) << "one live object for the row";
        Intf<IxdmImmutableObject> object = Rtl::Supports<IxdmImmutableObject>(held.front().get());
        ASSERT_TRUE(object);
        // The object carries the identifier of the row, even though the first fetch for SA asked
        // with two blanks behind it.
        EXPECT_EQ(c.Stored, object->UUID());
        held.clear();
        // This second reference to the same object also has to go before the count can fall.
        object = nullptr;
        EXPECT_EQ(openBefore, c.Open()) << "the last release lets the row's object go";
    }
}

TEST_F(xdmObjectsTest, FetchingWhatDoesNotExist) {
    Intf<IxdmEntity> entity;
    Intf<ItcError> error;
    FEntities->Fetch(entity, "nobody", error);
    EXPECT_FALSE(entity);
    EXPECT_EQ("BADENTITYID", error->GetIdentifier());
    Intf<IxdmLink> link;
    FLinks->Fetch(link, "nothing", error);
    EXPECT_FALSE(link);
    EXPECT_EQ("BADLINKID", error->GetIdentifier());
    EXPECT_EQ(0, OpenEntities());
    EXPECT_EQ(0, OpenLinks());
    // A failed creation hands out nothing either.
    FEntities->Create(entity, "twice", error, nullptr, false, nullptr, true);
    // The first object is still held while its identifier is used again. The second creation is
    // refused and hands out null, not the existing entity.
    Intf<IxdmEntity> again;
    FEntities->Create(again, "twice", error, nullptr, false, nullptr, true);
    EXPECT_FALSE(again);
    EXPECT_EQ("ENTITYEXISTS", error->GetIdentifier());
    // Create takes end B before end A, the other way round from NewLink. One end exists here and
    // the other doesn't, and the message names the missing one.
    FLinks->Create(link, "", error, nullptr, false, nullptr, true, "twice", "nobody");
    EXPECT_FALSE(link);
    EXPECT_EQ("no entity with that ID: nobody", error->GetMessage());
    // Only the entity created successfully is open. The failed attempts left no object behind in
    // the cache.
    EXPECT_EQ(1, OpenEntities());
}

TEST_F(xdmObjectsTest, ChangesReachTheDatabaseAndTheArchive) {
    Intf<IxdmEntity> e = NewEntity("C", true);
    Intf<ItcError> error;
    // Revision 1. The true makes it sticky, meaning its archive record survives later changes, and
    // the last argument is the change note.
    e->SetData(Text("<a/>", dtXML).get(), true, error, Text("data now").get());
    EXPECT_EQ("ENTITYUPDATED", error->GetIdentifier()) << Message(error);
    // Revision 2 is not sticky and has no note, so its record is dropped when revision 3 arrives.
    e->SetEntityType(CoxdmLEntityFactory::CreateInstance()->LEntity(0).get(), false, error, nullptr);
    // Type and data change together as one revision, the third. The sticky flag comes last in this
    // call.
    e->SetEntityTypeAndData(CoxdmLEntityFactory::CreateInstance()->LEntity(1).get(), Text("last").get(),
                            error, Text("both").get(), true);
    EXPECT_EQ(3, e->Revision());
    EXPECT_EQ("last", e->Text());
    // The archive information of the live object describes the latest change, including its note.
    EXPECT_EQ("both", e->ArchiveInformation()->ChangeNote()->Text());
    EXPECT_EQ(aaUpdate, e->ArchiveInformation()->ArchiveAction());
    EXPECT_TRUE(e->ArchiveInformation()->WhenArchived()->HasValue());

    // The change log: snapshots of every record, in revision order.
    Intf<BaseRuntime::ItcInterfaceContainer> log;
    FEntities->ChangeLog("C", log, error);
    EXPECT_EQ("object found in database: Found 2 change log item(s)", error->GetMessage())
        << "1 and 3 are sticky";
    ASSERT_EQ(2, log->GetSize());
    // The items are asked for two interfaces in turn: one gives the archive facts and the other
    // the object as it was. The first item is revision 1 and the second is revision 3, as 2 has no
    // record.
    Intf<IxdmArchiveInformation> item = Rtl::Supports<IxdmArchiveInformation>(log->GetItems(0));
    ASSERT_TRUE(item);
    EXPECT_EQ(1, item->Revision());
    EXPECT_EQ("data now", item->ChangeNote()->Text());
    Intf<IxdmImmutableObject> object = Rtl::Supports<IxdmImmutableObject>(log->GetItems(1));
    ASSERT_TRUE(object);
    EXPECT_EQ("C", object->UUID());
    EXPECT_EQ(3, object->Revision());
    EXPECT_EQ("", object->Text()) << "change log items carry no object data";

    // An old revision as a snapshot, with the data of its time.
    Intf<IxdmArchiveEntity> old;
    // The live entity is at revision 3 and stays so. The snapshot is a separate object with the
    // text, data type and entity type of revision 1.
    FEntities->FetchRevision(old, "C", error, 1);
    EXPECT_EQ("ENTITYLOADED", error->GetIdentifier()) << Message(error);
    ASSERT_TRUE(old);
    EXPECT_EQ("<a/>", old->Text());
    EXPECT_TRUE(old->LData()->IsXML());
    EXPECT_TRUE(old->EntityType()->IsIndependent());
    EXPECT_EQ("data now", old->ArchiveInformation()->ChangeNote()->Text());
    // The variable still holds revision 1 from before. The failed call replaces it with an empty
    // snapshot, so callers have to test the error and not the pointer.
    FEntities->FetchRevision(old, "C", error, 2);
    EXPECT_EQ("BADARCHIVEINDEX", error->GetIdentifier()) << "revision 2 was not sticky and went with 3";
    ASSERT_TRUE(old) << "a snapshot is made even when the load fails";
    EXPECT_FALSE(old->EntityType());
    EXPECT_EQ("", old->UUID());
}

TEST_F(xdmObjectsTest, ArchivesAreRemovedButNeverTheCurrentRecordOfAnOpenObject) {
    Intf<IxdmEntity> e = NewEntity("R", true);
    Intf<ItcError> error;
    // Three sticky changes leave three records, revisions 1 to 3, with the last one describing the
    // open object.
    for (int i = 1; i <= 3; ++i)
        e->SetData(Text("v" + std::to_string(i)).get(), true, error, Text("n").get());
    ASSERT_EQ(3, e->Revision());
    // The record of the current revision belongs to the live object and is refused as long as that
    // is open. The ID gives identifier and revision together.
    FEntities->RemoveArchive("R", 3, error);
    EXPECT_EQ("object already in use: Cannot remove archive on an object already in use.",
              error->GetMessage());
    EXPECT_EQ("[R; rev=3]", error->GetID());
    // An older revision can go although the entity is open.
    FEntities->RemoveArchive("R", 1, error);
    EXPECT_EQ("ARCHIVEDELETED", error->GetIdentifier()) << "sticky records can be removed by callers";
    // Removing it a second time is an error, unlike deleting a file twice in the external store.
    FEntities->RemoveArchive("R", 1, error);
    EXPECT_EQ("BADARCHIVEINDEX", error->GetIdentifier());
    // All of them: refused as one, since the current one is open.
    FEntities->RemoveAllArchives("R", error);
    EXPECT_EQ("OBJECTINUSE", error->GetIdentifier());
    // Revisions 2 and 3 are both still there: the refusal covers the whole call, and revision 2
    // isn't removed on the way although it could have been alone.
    EXPECT_EQ(2, Rows("select * from archive where uuid='R'"));
    // Releasing the entity lifts the block, and the same call then succeeds.
    e = nullptr;
    FEntities->RemoveAllArchives("R", error);
    EXPECT_TRUE(Succeeded(error)) << Message(error);
    EXPECT_EQ(0, Rows("select * from archive where uuid='R'"));
    // Besides the archive rows themselves, nothing that belonged to them may be left over.
    EXPECT_TRUE(Orphans(Db()).empty());
}

TEST_F(xdmObjectsTest, DeletesAndTheCache) {
    Intf<IxdmEntity> a = NewEntity("A", true);
    Intf<IxdmEntity> b = NewEntity("B", true);
    Intf<IxdmLink> link = NewLink("AB", "A", "B");
    Intf<ItcError> error;
    // The link still uses A, so the delete turns A into a dependent entity instead of removing it.
    // It now lives as long as something links to it.
    a->Delete(false, nullptr, error);
    EXPECT_EQ("ENTITYSURVIVED", error->GetIdentifier());
    EXPECT_EQ(2, OpenEntities()) << "turned dependent, it stays open";
    EXPECT_EQ("A", a->UUID());
    // A link leaves the cache on every delete, also one that fails.
    Db()->ExecuteScript({"create or alter exception e_refused 'refused'"});
    // The trigger makes the database refuse the delete. It names the exception made just before,
    // so that has to come first, and it is dropped again before the delete that should succeed.
    Db()->ExecuteScript(
        {"create or alter trigger t_refuse_link for link before delete as begin exception e_refused; "
         "end"});
    link->Delete(false, nullptr, error);
    EXPECT_EQ("SQLFAIL", error->GetIdentifier()) << Message(error);
    EXPECT_EQ(0, OpenLinks());
    // The row survived the refusal although the object has left the cache. Row and cache differ
    // here on purpose, and the next fetch brings them together.
    EXPECT_EQ(1, Rows("select * from link"));
    Db()->ExecuteScript({"drop trigger t_refuse_link"});
    Intf<IxdmLink> fetched;
    // The old object is still referenced, so a new address proves that the link was read again
    // instead of being taken from the cache.
    FLinks->Fetch(fetched, "AB", error);
    ASSERT_TRUE(fetched);
    EXPECT_NE(link.get(), fetched.get());
    fetched->Delete(false, nullptr, error);
    EXPECT_EQ("LINKDELETED", error->GetIdentifier()) << Message(error);
    // Its dependent end A went with it (and left the cache); B is independent and stays.
    EXPECT_EQ(1, OpenEntities());
    // The variable still points to a valid object, but that object has been emptied by the cascade
    // and no longer has an identifier.
    EXPECT_EQ("", a->UUID());
    b->Delete(false, nullptr, error);
    EXPECT_EQ("ENTITYDELETED", error->GetIdentifier());
    EXPECT_EQ(0, OpenEntities());
    EXPECT_EQ(0, Rows("select * from entity"));
    EXPECT_TRUE(Orphans(Db()).empty());
}

TEST_F(xdmObjectsTest, ObjectsOutliveTheirFactory) {
    Intf<IxdmEntity> e = NewEntity("O", true, Text("still here").get());
    // The factories go away while the entity is still referenced. Reading and changing it must not
    // need them.
    UnwireFactories();
    EXPECT_EQ("still here", e->Text());
    Intf<ItcError> error;
    e->SetData(Text("changed").get(), false, error, nullptr);
    EXPECT_EQ("ENTITYUPDATED", error->GetIdentifier()) << Message(error);
    // The last release now finds no factory to detach from and has to cope with that.
    e = nullptr;
}

namespace {

// A small graph around X: X->P (directional, X is A), Q->X (directional, X is B), X-G1 and G2-X (generic),
// and two links that do not touch X.
struct CriteriaCase {
    const char* name;
    TxdmFetchEntityLinkCriteria criteria;
    // Listed in sorted order, because results are sorted before they are compared.
    std::vector<std::string> expected;
};

} // namespace

TEST_F(xdmObjectsTest, LinksOfAnEntityByCriteria) {
    for (const char* id : {"X", "P", "Q", "G1", "G2", "Y"})
        NewEntity(id);
    // NewLink takes the link's identifier, then end A, then end B. The last argument makes the
    // link directional or, when false, generic.
    NewLink("XP", "X", "P", true);
    NewLink("QX", "Q", "X", true);
    NewLink("XG1", "X", "G1", false);
    NewLink("G2X", "G2", "X", false);
    NewLink("PY", "P", "Y", true);
    NewLink("YG1", "Y", "G1", false);
    const std::vector<std::string> all{"G2X", "QX", "XG1", "XP"};
    // Criteria add up, so a link is listed if any one of them fits. A and B look at the end alone,
    // child and parent at directional links leaving or reaching the entity, and generic at either
    // end. For example, B brings G2X and QX, child adds XP, and XG1 stays out. An empty set means
    // no restriction.
    const CriteriaCase cases[] = {
        {"empty", {}, all},
        {"A and B", {elcIncludeA, elcIncludeB}, all},
        {"child generic parent", {elcIncludeChild, elcIncludeGeneric, elcIncludeParent}, all},
        {"A", {elcIncludeA}, {"XG1", "XP"}},
        {"B", {elcIncludeB}, {"G2X", "QX"}},
        {"child and parent", {elcIncludeChild, elcIncludeParent}, {"QX", "XP"}},
        {"child, parent and A", {elcIncludeChild, elcIncludeParent, elcIncludeA}, {"QX", "XG1", "XP"}},
        {"child, parent and B", {elcIncludeChild, elcIncludeParent, elcIncludeB}, {"G2X", "QX", "XP"}},
        {"generic", {elcIncludeGeneric}, {"G2X", "XG1"}},
        {"child", {elcIncludeChild}, {"XP"}},
        {"parent", {elcIncludeParent}, {"QX"}},
        {"child and generic", {elcIncludeChild, elcIncludeGeneric}, {"G2X", "XG1", "XP"}},
        {"B and child", {elcIncludeB, elcIncludeChild}, {"G2X", "QX", "XP"}},
    };
    for (const CriteriaCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ids;
        Intf<ItcError> error;
        FLinks->ListLinks(ids, "X", error, c.criteria);
        EXPECT_EQ(c.expected, Sorted(ids));
        EXPECT_EQ("LINKSLISTED", error->GetIdentifier());
        EXPECT_EQ("X", error->GetID());
        // Starts at -1 so that a count which is not written can't pass for a result.
        std::int32_t count = -1;
        FLinks->CountLinks(count, "X", error, c.criteria);
        EXPECT_EQ(static_cast<std::int32_t>(c.expected.size()), count);
        EXPECT_EQ("link count read: " + std::to_string(c.expected.size()) + " entity links",
                  error->GetMessage());
        // Listing, counting and fetching take the same criteria and have to agree, hence the three
        // calls for one expectation.
        TxdmLinkArray links;
        FLinks->FetchLinks(links, "X", error, c.criteria);
        EXPECT_EQ("LINKSLISTED", error->GetIdentifier());
        std::vector<std::string> fetched;
        for (const Intf<IxdmLink>& l : links)
            fetched.push_back(l->UUID());
        EXPECT_EQ(c.expected, Sorted(fetched));
    }
    // The words of the listing's detail.
    std::vector<std::string> ids;
    Intf<ItcError> error;
    // The noun follows the number: singular for one and plural for none.
    FLinks->ListLinks(ids, "Y", error, {elcIncludeB});
    EXPECT_EQ("links listed: 1 entity link", error->GetMessage());
    FLinks->ListLinks(ids, "G2", error, {elcIncludeB});
    EXPECT_EQ("links listed: 0 entity links", error->GetMessage());
    // An entity without links gives an empty listing, but an entity that doesn't exist is an
    // error.
    FLinks->ListLinks(ids, "ghost", error, {});
    EXPECT_EQ("BADENTITYID", error->GetIdentifier());
    EXPECT_EQ("ghost", error->GetID());
    std::int32_t count = -1;
    FLinks->CountLinks(count, "ghost", error, {});
    EXPECT_EQ("BADENTITYID", error->GetIdentifier());
    // On failure the count is set to 0 instead of keeping the caller's -1.
    EXPECT_EQ(0, count);
    EXPECT_TRUE(FLinks->HasLinks("Y"));
    EXPECT_FALSE(FLinks->HasLinks("ghost"));
}

TEST_F(xdmObjectsTest, ManyLinksAreFetchedInBatches) {
    NewEntity("hub");
    NewEntity("rim");
    // 801 links in one statement, as a data load would bring them.
    Db()->ExecuteScript(
        {"execute block as declare i integer = 0; begin while (i < 801) do begin "
         "insert into link (uuid, a, b, link_type, revision) values ('L' || :i, 'hub', 'rim', "
         "iif(mod(:i, 2) = 0, 'O', 'G'), 0); i = i + 1; end end"});
    Intf<IxdmLink> open;
    Intf<ItcError> error;
    // This link is open before the bulk fetch, to see that it's reused and not loaded as a second
    // object.
    FLinks->Fetch(open, "L7", error);
    // The counters keep running, so only the difference across the call means anything.
    const std::int32_t before = LinkFactory()->BatchStatements();
    TxdmLinkArray links;
    FLinks->FetchLinks(links, "hub", error, {});
    EXPECT_EQ("links listed: 801 entity links", error->GetMessage());
    // Division rounded up: a batch size of 100, for example, would need (801 + 99) / 100 = 9
    // statements, the last for a single link.
    EXPECT_EQ(static_cast<std::int32_t>((801 + TxdmLinkFactory::FetchBatchSize - 1) / TxdmLinkFactory::FetchBatchSize),
              LinkFactory()->BatchStatements() - before);
    ASSERT_EQ(801u, links.size());
    // 801 and not 802: the link opened beforehand is counted once.
    EXPECT_EQ(801, OpenLinks());
    bool found = false;
    for (const Intf<IxdmLink>& l : links)
        found = found || l.get() == open.get();
    EXPECT_TRUE(found) << "an open link is handed out as it is";
    std::int32_t directional = 0;
    for (const Intf<IxdmLink>& l : links)
        directional += l->LinkType()->IsDirectional() ? 1 : 0;
    // Even numbers from 0 to 800 were stored as O, which makes 401 directional links.
    EXPECT_EQ(401, directional);
    links.clear();
    open = nullptr;
    EXPECT_EQ(0, OpenLinks());
}

TEST_F(xdmObjectsTest, LinkDataIsPrefetchedFromBinaryRowsWhenCaching) {
    // Store and caching are set before anything is created, so the contents land in the binary
    // rows that are deleted later.
    FParameters->SetDataStore(CoxdmDatabaseBLOB::CreateInstance(Db()).get());
    FParameters->SetDataCaching(true);
    NewEntity("S");
    NewEntity("T");
    Intf<ItcError> error;
    // The length is given because the first byte is zero and would otherwise end the string at
    // once.
    const std::string binary("\0\1\2\3\xFF", 5);
    struct Item {
        const char* id;
        Intf<IxdmUnboundData> data;
    };
    const Item items[] = {{"with text", Text("text content")},
                          {"with xml", Text("<x/>", dtXML)},
                          {"with bytes", Text(binary, dtBinary)},
                          {"without", nullptr}};
    for (const Item& i : items) {
        // Declared inside the loop, so that the link is closed again and the listing has to load
        // it from its row.
        Intf<IxdmLink> link;
        // S is end A because the ends are passed B first. That is why the fetch from S below asks
        // for A.
        FLinks->Create(link, i.id, error, nullptr, false, i.data.get(), true, "T", "S");
        ASSERT_TRUE(link) << Message(error);
    }
    TxdmLinkArray links;
    FLinks->FetchLinks(links, "S", error, {elcIncludeA});
    ASSERT_EQ(4u, links.size());
    // The data came with the listing: reading it needs no statement (the rows are gone meanwhile).
    Db()->ExecuteScript({"delete from data_binary"});
    for (const Intf<IxdmLink>& l : links) {
        SCOPED_TRACE(l->UUID());
        for (const Item& i : items) {
            if (l->UUID() != i.id) continue;
            // A link created without data still has an LData object, with type dtNone and empty
            // text.
            EXPECT_EQ(i.data ? i.data->DataType() : dtNone, l->LData()->DataType());
            EXPECT_EQ(i.data ? i.data->Text() : std::string(), l->Text());
        }
    }
}

namespace xdmObjectsPrefetchTests {

// The factory function also identifies the store: the test compares make with the straddling one
// to add a case that only applies there.
struct StoreCase {
    const char* name;
    Intf<IxdmDataStore> (*make)(ItcDatabase*);
    bool caching;
};

struct Seen {
    TxdmLDataType type;
    std::string content;
};

// One Look counts as one read: the type first, then the bytes. Missing bytes come back as an empty
// string, so absent and empty contents differ by type alone.
Seen Look(IxdmLink* link) {
    const TxdmLDataType type = link->LData()->DataType();
    Intf<BaseRuntime::ImemReadOnly> bytes = link->Data();
    return {type, bytes ? bytes->GetAsString() : std::string()};
}

} // namespace xdmObjectsPrefetchTests

// A folder's links come with their data for every store and caching choice: the same types and contents the
// links give read one by one, in a bounded number of statements. Without caching the prefetched content answers
// one read only; later reads see the store as it is then.
TEST_F(xdmObjectsTest, FetchedLinksCarryTheirDataAsLoneReadsDo) {
    using namespace xdmObjectsPrefetchTests;
    // Three stores, each without and with caching. What a first read gives must not depend on the
    // choice.
    const StoreCase stores[] = {
        {"text rows", &CoxdmDatabase::CreateInstance, false},
        {"text rows, caching", &CoxdmDatabase::CreateInstance, true},
        {"binary rows", &CoxdmDatabaseBLOB::CreateInstance, false},
        {"binary rows, caching", &CoxdmDatabaseBLOB::CreateInstance, true},
        {"straddling", &CoxdmDatabaseStraddle::CreateInstance, false},
        {"straddling, caching", &CoxdmDatabaseStraddle::CreateInstance, true},
    };
    const std::string binary("\0\1\2\3\xFF", 5);
    const std::string longText(70000, 'q'); // three text-row segments
    struct Item {
        const char* id;
        Intf<IxdmUnboundData> data;
    };
    for (const StoreCase& s : stores) {
        SCOPED_TRACE(s.name);
        // Sets the fixture up anew for each store, as S, T and the links are created under the
        // same identifiers on every turn.
        UnwireFactories();
        SetUp();
        FParameters->SetDataStore(s.make(Db()).get());
        FParameters->SetDataCaching(s.caching);
        NewEntity("S");
        NewEntity("T");
        // Empty text, empty bytes and no data have the same contents and can be told apart only by
        // their types, which the prefetch has to preserve.
        const Item items[] = {{"text", Text("text content")},       {"xml", Text("<x a=\"1\"/>", dtXML)},
                              {"bytes", Text(binary, dtBinary)},     {"empty text", Text("")},
                              {"empty bytes", Text("", dtBinary)},   {"long", Text(longText)},
                              {"none", nullptr}};
        Intf<ItcError> error;
        for (const Item& i : items) {
            Intf<IxdmLink> link;
            FLinks->Create(link, i.id, error, nullptr, false, i.data.get(), true, "T", "S");
            ASSERT_TRUE(link) << Message(error);
        }
        if (s.make == &CoxdmDatabaseStraddle::CreateInstance) {
            // A text written before the store straddled, still in text rows.
            Intf<IxdmLink> link;
            // Creating the link normally gives it a data row and an identifier for the contents.
            // The statements below then move those contents by hand from a binary row to two text
            // rows.
            FLinks->Create(link, "older", error, nullptr, false, Text("placeholder").get(), true, "T", "S");
            ASSERT_TRUE(link) << Message(error);
            Db()->ExecuteScript({"delete from data_binary where id = (select data_id from link where uuid = 'older')",
                                 "insert into data_text (id, seq, data) select data_id, 1, 'older-' from link "
                                 "where uuid = 'older'",
                                 "insert into data_text (id, seq, data) select data_id, 2, 'text' from link "
                                 "where uuid = 'older'"});
        }
        ASSERT_EQ(0, OpenLinks());
        // Each link alone, as a link opened by identifier reads its data.
        std::map<std::string, Seen> alone;
        for (const Item& i : items) {
            Intf<IxdmLink> link;
            FLinks->Fetch(link, i.id, error);
            ASSERT_TRUE(link) << Message(error);
            alone[i.id] = Look(link.get());
        }
        if (s.make == &CoxdmDatabaseStraddle::CreateInstance) {
            Intf<IxdmLink> link;
            FLinks->Fetch(link, "older", error);
            ASSERT_TRUE(link) << Message(error);
            alone["older"] = Look(link.get());
            // The two rows are joined by their sequence number, and the straddling store still
            // finds them though new contents go elsewhere.
            EXPECT_EQ("older-text", alone["older"].content);
        }
        EXPECT_EQ(longText, alone["long"].content);
        EXPECT_EQ(binary, alone["bytes"].content);
        EXPECT_EQ(dtNone, alone["none"].type);
        // These links must be closed before the fetch. An open one would be handed out as it is,
        // and its data would not show what the prefetch brings.
        ASSERT_EQ(0, OpenLinks());

        const std::int32_t prefetches = LinkFactory()->DataPrefetches();
        TxdmLinkArray links;
        FLinks->FetchLinks(links, "S", error, {elcIncludeA});
        EXPECT_EQ("LINKSLISTED", error->GetIdentifier());
        // One prefetch serves the whole listing, however many links have data.
        EXPECT_EQ(1, LinkFactory()->DataPrefetches() - prefetches);
        // Seven links, or eight when the straddling store adds the older one.
        ASSERT_EQ(alone.size(), links.size());
        // The links come in the order of the link rows alone, each once, though their data come with them.
        {
            std::vector<std::string> listed;
            Intf<ItcError> listing;
            FLinks->ListLinks(listed, "S", listing, {elcIncludeA});
            TtcNames names;
            TtcValues values;
            std::string list;
            for (std::size_t i = 0; i < listed.size(); ++i) {
                // The names u0, u1 and so on are bound one by one, and the list holds the matching
                // placeholders separated by commas.
                names.push_back("u" + std::to_string(i));
                values.emplace_back(listed[i]);
                list += (i ? ", :u" : ":u") + std::to_string(i);
            }
            std::vector<std::string> plain, fetched;
            // The statement has no order clause on purpose: it yields the order in which the
            // database itself returns the link rows.
            Intf<ItcQuery> q = Db()->Query("select uuid from link where uuid in (" + list + ")", names, values);
            // The column can come back padded with blanks, while the objects report identifiers
            // without them.
            for (q->First(); !q->GetEof(); q->Next()) plain.push_back(Rtl::Trim(q->FieldByName("uuid")->AsString()));
            for (const Intf<IxdmLink>& l : links) fetched.push_back(l->UUID());
            // Compared unsorted. A join that followed the data rows would change the order, and a
            // text of several segments could repeat its link.
            EXPECT_EQ(plain, fetched);
        }
        // Nothing is read per link any more: contents taken away now do not change the first reads.
        Db()->ExecuteScript({"delete from data_text", "delete from data_binary"});
        for (const Intf<IxdmLink>& l : links) {
            SCOPED_TRACE(l->UUID());
            ASSERT_EQ(1u, alone.count(l->UUID()));
            const Seen& expected = alone[l->UUID()];
            const Seen first = Look(l.get());
            EXPECT_EQ(expected.type, first.type);
            EXPECT_EQ(expected.content, first.content);
            // Reads again with the rows gone. Caching keeps the contents; without it they were
            // used up by the first read and the store has nothing left. The type stays the same
            // either way.
            const Seen second = Look(l.get());
            EXPECT_EQ(expected.type, second.type);
            EXPECT_EQ(s.caching ? expected.content : std::string(), second.content)
                << "without caching a later read goes to the store";
        }
        links.clear();
        EXPECT_EQ(0, OpenLinks());
    }
}

// Rows the lone read refuses are not prefetched: the link reports them when its data is read, as before.
TEST_F(xdmObjectsTest, FetchedLinkWithAMissingDataRowReportsItWhenRead) {
    NewEntity("S");
    NewEntity("T");
    Intf<ItcError> error;
    Intf<IxdmLink> link;
    FLinks->Create(link, "L", error, nullptr, false, Text("content").get(), true, "T", "S");
    ASSERT_TRUE(link) << Message(error);
    // Closes the link so that the fetch has to load it and meets the missing row.
    link = nullptr;
    Db()->ExecuteScript({"delete from data_text", "delete from data"});
    TxdmLinkArray links;
    FLinks->FetchLinks(links, "S", error, {elcIncludeA});
    // The listing itself succeeds. One link with lost data doesn't keep the others in a folder
    // from being fetched.
    EXPECT_EQ("LINKSLISTED", error->GetIdentifier());
    ASSERT_EQ(1u, links.size());
    EXPECT_THROW(links[0]->LData(), BaseRuntime::EtcError) << "the delayed row is resolved when asked for";
}

namespace xdmObjectsOneEndTests {

// The order FetchLinks gave when it fetched the listing in batches: the listing (by identifier) cut into
// batches, each in the order of the rows of its batch statement.
std::vector<std::string> BatchOrder(ItcDatabase* db, const std::vector<std::string>& listed) {
    std::vector<std::string> order;
    for (std::size_t start = 0; start < listed.size(); start += TxdmLinkFactory::FetchBatchSize) {
        TtcNames names;
        TtcValues values;
        std::string list;
        for (std::size_t i = start; i < std::min(listed.size(), start + TxdmLinkFactory::FetchBatchSize); ++i) {
            // Numbering restarts at u0 for each batch, so the placeholders match the values bound
            // to that statement.
            names.push_back("u" + std::to_string(i - start));
            values.emplace_back(listed[i]);
            list += (i > start ? ", :u" : ":u") + std::to_string(i - start);
        }
        Intf<ItcQuery> q = db->Query("select uuid from link where uuid in (" + list + ")", names, values);
        // Rows are appended as the statement returns them, so the order is sorted between batches
        // but not within one.
        for (q->First(); !q->GetEof(); q->Next()) order.push_back(Rtl::Trim(q->FieldByName("uuid")->AsString()));
    }
    return order;
}

} // namespace xdmObjectsOneEndTests

// The links of one end of an entity (a folder's entries) come in one statement with their data, in the order
// the batches of the listing gave them, with the contents their lone reads give.
TEST_F(xdmObjectsTest, LinksOfOneEndComeInOneStatementInTheBatchesOrder) {
    using namespace xdmObjectsOneEndTests;
    NewEntity("hub");
    NewEntity("rim");
    // Rows stored in an order other than their identifiers' (17 * i mod 45 runs through 0..44).
    Db()->ExecuteScript(
        {"execute block as declare i integer = 0; begin while (i < 45) do begin "
         "insert into link (uuid, a, b, link_type, revision) values ('K' || mod(:i * 17, 45), 'hub', 'rim', "
         "iif(mod(:i, 2) = 0, 'O', 'G'), :i); i = i + 1; end end",
         "insert into link (uuid, a, b, link_type, revision) values ('back', 'rim', 'hub', 'O', 0)"});
    // Longer than one segment, so a single statement that joins the data rows returns several rows
    // for this link and has to put them together.
    const std::string longText(40000, 'w'); // two text-row segments
    Intf<ItcError> error;
    for (const auto& [id, data] : std::vector<std::pair<std::string, Intf<IxdmUnboundData>>>{
             {"D short", Text("short content")}, {"D long", Text(longText)}, {"A xml", Text("<x/>", dtXML)}}) {
        Intf<IxdmLink> link;
        // The hub is passed last and so becomes end A, like the K links stored above.
        FLinks->Create(link, id, error, nullptr, false, data.get(), true, "rim", "hub");
        ASSERT_TRUE(link) << Message(error);
    }
    Intf<IxdmLink> open;
    FLinks->Fetch(open, "K30", error);
    ASSERT_TRUE(open) << Message(error);

    std::vector<std::string> listed;
    FLinks->ListLinks(listed, "hub", error, {elcIncludeA});
    // The 45 K links and the three with data. The link called back has the hub as its end B and is
    // left out.
    ASSERT_EQ(48u, listed.size());
    const std::vector<std::string> expected = BatchOrder(Db(), listed);
    // Guards the comparison below: if the stored order happened to be the sorted one, it couldn't
    // tell the two apart.
    ASSERT_NE(Sorted(expected), expected) << "the rows are stored in another order than their identifiers'";
    const std::int32_t statements = LinkFactory()->BatchStatements();
    const std::int32_t prefetches = LinkFactory()->DataPrefetches();
    TxdmLinkArray links;
    FLinks->FetchLinks(links, "hub", error, {elcIncludeA});
    EXPECT_EQ("links listed: 48 entity links", error->GetMessage());
    // Asking for one end alone takes a single statement, with no listing fetched in batches
    // beforehand.
    EXPECT_EQ(1, LinkFactory()->BatchStatements() - statements);
    EXPECT_EQ(1, LinkFactory()->DataPrefetches() - prefetches);
    std::vector<std::string> fetched;
    for (const Intf<IxdmLink>& l : links) fetched.push_back(l->UUID());
    EXPECT_EQ(expected, fetched);
    bool found = false;
    for (const Intf<IxdmLink>& l : links) {
        found = found || l.get() == open.get();
        if (l->UUID() == "K7") {
            // The fields come from the joined statement too, so a mixed-up column would show here.
            // Row 11 is odd and was therefore stored as G, a generic link.
            EXPECT_EQ("hub", l->EndA());
            EXPECT_EQ("rim", l->EndB());
            EXPECT_EQ(11, l->Revision()) << "K7 is row 11 (17 * 11 mod 45 = 7)";
            EXPECT_FALSE(l->LinkType()->IsDirectional());
        }
        if (l->UUID() == "D short") {
            EXPECT_EQ("short content", l->Text());
        }
        if (l->UUID() == "D long") {
            EXPECT_EQ(longText, l->Text());
        }
        if (l->UUID() == "A xml") {
            EXPECT_EQ(dtXML, l->LData()->DataType());
        }
        if (l->UUID() == "K3") {
            // The K rows were inserted without data, and the join must keep such links instead of
            // dropping them.
            EXPECT_EQ(dtNone, l->LData()->DataType());
        }
    }
    EXPECT_TRUE(found) << "an open link is handed out as it is";
    links.clear();

    // The other end, and an entity without links.
    FLinks->FetchLinks(links, "hub", error, {elcIncludeB});
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ("back", links[0]->UUID());
    EXPECT_EQ("links listed: 1 entity link", error->GetMessage());
    links.clear();
    NewEntity("alone");
    // Existing without links isn't an error at either end: the result is empty and the message
    // counts 0.
    for (TxdmFetchEntityLinkCriterion end : {elcIncludeA, elcIncludeB}) {
        FLinks->FetchLinks(links, "alone", error, {end});
        EXPECT_TRUE(links.empty());
        EXPECT_EQ("links listed: 0 entity links", error->GetMessage());
    }
    FLinks->FetchLinks(links, "ghost", error, {elcIncludeA});
    EXPECT_TRUE(links.empty());
    EXPECT_EQ("BADENTITYID", error->GetIdentifier());

    // A missing entity is recorded and logged as the entity check of a count records and logs it; an entity
    // asked for with blanks after its identifier is found.
    std::vector<std::string> fetchLines, countLines;
    Intf<ItcError> counted;
    {
        // Separate captures keep the lines of the two calls apart so that they can be compared.
        StoreTest::CapturedLog log;
        FLinks->FetchLinks(links, "ghost", error, {elcIncludeB});
        fetchLines = log.Lines();
    }
    {
        StoreTest::CapturedLog log;
        std::int32_t count = -1;
        // Uses its own error record, because the one from the fetch is still needed for the
        // comparison.
        FLinks->CountLinks(count, "ghost", counted, {elcIncludeB});
        countLines = log.Lines();
    }
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(counted->GetFormat()->AsText(), error->GetFormat()->AsText());
    // Without this, two empty logs would also count as equal.
    EXPECT_FALSE(fetchLines.empty());
    EXPECT_EQ(countLines, fetchLines);
    // The blanks must not make the hub look missing when the statement finds no exact match for
    // the text as given.
    FLinks->FetchLinks(links, "hub  ", error, {elcIncludeB});
    ASSERT_EQ(1u, links.size()) << Message(error);
    EXPECT_EQ("back", links[0]->UUID());
}
