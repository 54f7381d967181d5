#include "objectserver/testsupport/ObjectTestSupport.h"

namespace StoreTest {

std::vector<std::string> Orphans(Vantor4::ItcDatabase* db) {
    std::vector<std::string> found;
    auto collect = [&](const std::string& what, const std::string& sql) {
        Rtl::Intf<Vantor4::ItcQuery> q = db->Query(sql);
        for (q->First(); !q->GetEof(); q->Next())
            found.push_back(what + " " + q->GetFields()->Fields(0)->AsString());
    };
    collect("data row nothing refers to:",
            "select d.id from data d where not exists (select 1 from entity e where e.data_id=d.id) and not "
            "exists "
            "(select 1 from link l where l.data_id=d.id) and not exists (select 1 from archive r where "
            "r.data_id=d.id or r.change_note_id=d.id or r.object_metadata_id=d.id)");
    collect(
        "entity without its data row:",
        "select e.uuid from entity e where e.data_id is not null and not exists (select 1 from data d where "
        "d.id=e.data_id)");
    collect(
        "link without its data row:",
        "select l.uuid from link l where l.data_id is not null and not exists (select 1 from data d where "
        "d.id=l.data_id)");
    collect("link without end A:",
            "select l.uuid from link l where not exists (select 1 from entity e where e.uuid=l.a)");
    collect("link without end B:",
            "select l.uuid from link l where not exists (select 1 from entity e where e.uuid=l.b)");
    collect(
        "archive record without its rows:",
        "select r.uuid || ' rev ' || r.revision from archive r where (r.data_id is not null and not exists "
        "(select 1 from data d where d.id=r.data_id)) or (r.change_note_id is not null and not exists "
        "(select 1 "
        "from data d where d.id=r.change_note_id)) or r.object_metadata_id is null or not exists (select 1 "
        "from "
        "data d where d.id=r.object_metadata_id)");
    return found;
}

} // namespace StoreTest
