// The chunk commands of session cookies, of the XML metadata cache's tags and of queries over the cache.
//
// Cookies go through the session's cookie store, or for all sessions through the session manager's
// administration; tags and the rebuild of the cache go through the administration, queries through the session
// manager, which serialises every store call. Commands that take several items answer item by item in a
// container: a bad item gets its record in its place and the next item is read.

#include "objectserver/server/haldCPI.h"

#include "foundation/util/xml/tcXML.h"
#include "objectserver/server/glosSession.h"
#include "objectserver/store/xdmXMCEntry.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace Vantor4 {

namespace {

// ---- Chunks and records

std::string QuotedHeader(const std::string& text) { return "\"" + text + "\""; }

std::string NameOf(ItcIFF* chunk) { return chunk && !chunk->GetIsEmpty() ? chunk->GetHeader() : std::string(); }

bool IsNamed(ItcIFF* chunk, const std::string& name) { return NameOf(chunk) == name; }

std::string HeaderDetail(const std::string& expected, ItcIFF* found)
{
    return "Expected " + QuotedHeader(expected) + " header but found " + QuotedHeader(NameOf(found));
}

Intf<ItcIFF> Chunk(const std::string& header) { return CotcIFF::CreateInstance(header); }

Intf<ItcIFF> TextChunk(const std::string& header, const std::string& text)
{
    Intf<ItcIFF> chunk = Chunk(header);
    chunk->SetNextString(text);
    return chunk;
}

// The record is logged, then its "EMSG" is appended to the container.
void AppendStatus(ItcIFF* container, ItcError* status) { container->SetNextChunk(cpi::LoggedReply(status).get()); }

// A record already logged where it was made.
void AppendLogged(ItcIFF* container, ItcError* status) { container->SetNextChunk(cpi::Reply(status).get()); }

// Every sub-chunk of Request from its start, in order. An exception raised for one item is that item's record
// (logged, with the identifier the handler had read into ID in its tail) and the next item is read.
void ForEachItem(ItcIFF* request, ItcIFF* container,
                 const std::function<void(ItcIFF* item, std::string& id)>& handle)
{
    request->Rewind();
    while (!request->GetEOT()) {
        Intf<ItcIFF> item = request->GetNextChunk();
        std::string id;
        try {
            handle(item.get(), id);
        } catch (const std::exception& e) {
            AppendLogged(container, cpi::ItemException(e, id).get());
        }
    }
}

// "CAT EMSG" with the status that Handle gives for each sub-chunk of Request, each logged; an exception raised
// for an item is that item's record.
Intf<ItcIFF> StatusPerItem(ItcIFF* request, const std::function<Intf<ItcError>(ItcIFF* item, std::string& id)>& handle)
{
    Intf<ItcIFF> list = Chunk("CAT EMSG");
    ForEachItem(request, list.get(),
                [&](ItcIFF* item, std::string& id) { AppendStatus(list.get(), handle(item, id).get()); });
    return list;
}

// A store or session call that reported no status is answered as a fault of its own, never as nothing.
Intf<ItcError> Reported(Intf<ItcError> status, const std::string& id = "")
{
    return status ? status : CohaldError::CreateInstance(E_CPI_UnexpectedException, "No status was reported.", id);
}

// The session of the connection; without one the reply is the login check's record.
Intf<IglosSession> SessionOf(IhlvConnectionThread& thread, Intf<ItcIFF>& reply)
{
    Intf<IglosSession> session = thread.GetSession();
    if (!session)
        reply = cpi::LoggedReply(
            CohaldError::CreateInstance(E_HALD_NoConnection, "Must be logged in first. Command rejected.").get());
    return session;
}

// ---- Cookies

Intf<ItcIFF> CookieRecord(const std::string& sessionID, const std::string& name, const std::string& value)
{
    Intf<ItcIFF> record = Chunk("FORMKK  ");
    record->SetNextChunk(TextChunk("SNID", sessionID).get());
    record->SetNextChunk(TextChunk("KKID", name).get());
    record->SetNextChunk(TextChunk("KKVL", value).get());
    return record;
}

Intf<ItcError> BadCookieRecord(const std::string& detail)
{
    return CohaldError::CreateInstance(E_CPI_MalformedIFFHeader, detail);
}

// A cookie request: "FORMKK  " holding "KKID" and "KKVL", in this order.
bool DecodeCookie(ItcIFF* record, std::string& name, std::string& value, Intf<ItcError>& failure)
{
    if (!IsNamed(record, "FORMKK  ")) {
        failure = BadCookieRecord(HeaderDetail("FORMKK  ", record));
        return false;
    }
    record->Rewind();
    if (record->GetEOT()) {
        failure = BadCookieRecord("KKID expected.");
        return false;
    }
    Intf<ItcIFF> id = record->GetNextChunk();
    if (!IsNamed(id.get(), "KKID")) {
        failure = BadCookieRecord(HeaderDetail("KKID", id.get()));
        return false;
    }
    name = id->GetNextUPString();
    if (record->GetEOT()) {
        failure = BadCookieRecord("KKVL expected.");
        return false;
    }
    Intf<ItcIFF> data = record->GetNextChunk();
    if (!IsNamed(data.get(), "KKVL")) {
        failure = BadCookieRecord(HeaderDetail("KKVL", data.get()));
        return false;
    }
    value = data->GetNextUPString();
    return true;
}

// "CAT KK  " with one record per aligned triple.
Intf<ItcIFF> CookieList(const TtcStringArray& sessionIDs, const TtcStringArray& names, const TtcStringArray& values)
{
    Intf<ItcIFF> list = Chunk("CAT KK  ");
    for (std::int32_t i = 0; i < names.Length(); ++i)
        list->SetNextChunk(CookieRecord(sessionIDs[i], names[i], values[i]).get());
    return list;
}

// ---- Tags

// "T" text, "N" numeric, "Z" date/time; false for anything else.
bool TypeOfLetter(const std::string& letter, std::uint8_t& type)
{
    if (letter == "T")
        type = ctText;
    else if (letter == "N")
        type = ctNumeric;
    else if (letter == "Z")
        type = ctDateTime;
    else
        return false;
    return true;
}

std::string LetterOfType(TxdmLMetadataType type)
{
    switch (type) {
    case ctNumeric:
        return "N";
    case ctDateTime:
        return "Z";
    default:
        return "T";
    }
}

// The checks of "XCID" and "TTYP" at the start of a tag record; false with Failure when either is missing or
// misnamed.
bool ReadTagHead(ItcIFF* record, std::string& uid, std::string& letter, Intf<ItcError>& failure)
{
    record->Rewind();
    Intf<ItcIFF> id = record->GetEOT() ? nullptr : record->GetNextChunk();
    if (!cpi::HeaderCheck(id.get(), "XCID", failure))
        return false;
    uid = id->GetNextUPString();
    Intf<ItcIFF> type = record->GetEOT() ? nullptr : record->GetNextChunk();
    if (!cpi::HeaderCheck(type.get(), "TTYP", failure))
        return false;
    letter = type->GetNextUPString();
    return true;
}

// ---- Queries

// "CAT NTID" of entity identifiers or "CAT LNID" of link identifiers; on failure the status.
Intf<ItcIFF> RunQuery(ItcGLOS* manager, const std::string& query, bool waitWhileBusy)
{
    std::vector<std::string> ids;
    bool isEntity = false;
    Intf<ItcError> status = manager->Query(query, ids, waitWhileBusy, isEntity);
    if (!cpi::IsSuccess(status.get()))
        return cpi::LoggedReply(Reported(status).get());
    const std::string item = isEntity ? "NTID" : "LNID";
    Intf<ItcIFF> list = Chunk("CAT " + item);
    for (const auto& id : ids)
        list->SetNextChunk(TextChunk(item, id).get());
    return list;
}

// ---- The commands

using TCommand = TCustomIFFCPICommand;

void ClearAllCookies(TCommand& self, IhlvConnectionThread& thread, ItcIFF*, Intf<ItcIFF>& reply)
{
    if (Intf<IglosSession> session = SessionOf(thread, reply))
        reply = cpi::LoggedReply(Reported(session->GetCookies()->ClearAllCookies()).get());
}

// Create and update share everything but the cookie operation.
template <bool Create>
void SetCookies(TCommand&, IhlvConnectionThread& thread, ItcIFF* request, Intf<ItcIFF>& reply)
{
    Intf<IglosSession> session = SessionOf(thread, reply);
    if (!session)
        return;
    Intf<IglosSessionCookies> cookies = session->GetCookies();
    reply = StatusPerItem(request, [&](ItcIFF* item, std::string& name) {
        std::string value;
        Intf<ItcError> status;
        if (DecodeCookie(item, name, value, status))
            status = Reported(Create ? cookies->CreateCookie(name, value) : cookies->UpdateCookie(name, value), name);
        return status;
    });
}

void DeleteCookie(TCommand&, IhlvConnectionThread& thread, ItcIFF* request, Intf<ItcIFF>& reply)
{
    Intf<IglosSession> session = SessionOf(thread, reply);
    if (!session)
        return;
    Intf<IglosSessionCookies> cookies = session->GetCookies();
    reply = StatusPerItem(request, [&](ItcIFF* item, std::string& name) {
        Intf<ItcError> status;
        if (cpi::HeaderCheck(item, "KKID", status)) {
            name = item->GetNextUPString();
            status = Reported(cookies->DeleteCookie(name), name);
        }
        return status;
    });
}

void FetchCookie(TCommand& self, IhlvConnectionThread& thread, ItcIFF* request, Intf<ItcIFF>& reply)
{
    Intf<IglosSession> session = SessionOf(thread, reply);
    if (!session)
        return;
    Intf<IglosSessionCookies> cookies = session->GetCookies();
    const std::string sessionID = session->GetID();
    Intf<ItcIFF> list = Chunk("CAT KK  ");
    ForEachItem(request, list.get(), [&](ItcIFF* item, std::string& name) {
        Intf<ItcError> status;
        if (!cpi::HeaderCheck(item, "KKID", status)) {
            AppendStatus(list.get(), status.get());
            return;
        }
        name = item->GetNextUPString();
        std::string value;
        status = Reported(cookies->ReadCookie(name, value), name);
        cpi::Log(status.get());
        if (cpi::IsSuccess(status.get()))
            list->SetNextChunk(CookieRecord(sessionID, name, value).get());
        else
            AppendLogged(list.get(), status.get());
    });
    reply = list;
}

void FetchSessionCookies(TCommand& self, IhlvConnectionThread& thread, ItcIFF*, Intf<ItcIFF>& reply)
{
    Intf<IglosSession> session = SessionOf(thread, reply);
    if (!session)
        return;
    TtcStringArray names, values;
    Intf<ItcError> status = Reported(session->GetCookies()->ReadAllCookies(names, values));
    cpi::Log(status.get());
    if (cpi::IsError(status.get())) {
        reply = cpi::Reply(status.get());
        return;
    }
    TtcStringArray sessionIDs;
    for (std::int32_t i = 0; i < names.Length(); ++i)
        tcUtil::Append(sessionIDs, session->GetID());
    reply = CookieList(sessionIDs, names, values);
}

void FetchAllCookies(TCommand& self, IhlvConnectionThread&, ItcIFF*, Intf<ItcIFF>& reply)
{
    TtcStringArray sessionIDs, names, values;
    Intf<ItcError> status = Reported(self.Manager()->GetAdministration()->FetchAllCookies(sessionIDs, names, values));
    cpi::Log(status.get());
    reply = cpi::IsError(status.get()) ? cpi::Reply(status.get()) : CookieList(sessionIDs, names, values);
}

void FetchAllCookiesByID(TCommand& self, IhlvConnectionThread&, ItcIFF* request, Intf<ItcIFF>& reply)
{
    Intf<IglosAdministration> administration = self.Manager()->GetAdministration();
    Intf<ItcIFF> list = Chunk("CAT KK  ");
    Intf<ItcError> fatal;
    // A failing fetch ends the command, so the walk stops at it.
    request->Rewind();
    while (!fatal && !request->GetEOT()) {
        Intf<ItcIFF> item = request->GetNextChunk();
        std::string name;
        try {
            Intf<ItcError> status;
            if (!cpi::HeaderCheck(item.get(), "KKID", status)) {
                AppendStatus(list.get(), status.get());
                continue;
            }
            name = item->GetNextUPString();
            TtcStringArray sessionIDs, values, names;
            status = Reported(administration->FetchCookieOfAllSessions(name, sessionIDs, values, names), name);
            cpi::Log(status.get());
            if (cpi::IsError(status.get())) {
                fatal = status;
                break;
            }
            for (std::int32_t i = 0; i < names.Length(); ++i)
                list->SetNextChunk(CookieRecord(sessionIDs[i], names[i], values[i]).get());
        } catch (const std::exception& e) {
            AppendLogged(list.get(), cpi::ItemException(e, name).get());
        }
    }
    reply = fatal ? cpi::Reply(fatal.get()) : list;
}

void CreateTag(TCommand& self, IhlvConnectionThread&, ItcIFF* request, Intf<ItcIFF>& reply)
{
    Intf<IglosAdministration> administration = self.Manager()->GetAdministration();
    reply = StatusPerItem(request, [&](ItcIFF* item, std::string& uid) {
        Intf<ItcError> status;
        std::string letter;
        if (!cpi::HeaderCheck(item, "FORMXDM1", status) || !ReadTagHead(item, uid, letter, status))
            return status;
        // The third sub-chunk is the path whatever its name ("PATH" in replies).
        Intf<ItcIFF> path = item->GetEOT() ? nullptr : item->GetNextChunk();
        if (!path) {
            cpi::HeaderCheck(nullptr, "PATH", status);
            return status;
        }
        const std::string pathText = path->GetNextUPString();
        std::uint8_t type = ctText;
        if (!TypeOfLetter(letter, type))
            return cpi::ProtocolError("Bad XDMC metatadata type " + QuotedHeader(letter));
        return Reported(administration->CreateTag(uid, pathText, type), uid);
    });
}

// "FORMXDMC": the path as "TAG " steps, each a valid path descriptor step of its own.
void CreateTagVersion1(TCommand& self, IhlvConnectionThread&, ItcIFF* request, Intf<ItcIFF>& reply)
{
    Intf<IglosAdministration> administration = self.Manager()->GetAdministration();
    reply = StatusPerItem(request, [&](ItcIFF* item, std::string& uid) {
        Intf<ItcError> status;
        std::string letter;
        if (!cpi::HeaderCheck(item, "FORMXDMC", status) || !ReadTagHead(item, uid, letter, status))
            return status;
        std::string joined;
        bool any = false;
        while (!item->GetEOT()) {
            Intf<ItcIFF> tag = item->GetNextChunk();
            if (!cpi::HeaderCheck(tag.get(), "TAG ", status))
                return status;
            const std::string text = tag->GetNextUPString();
            // The store validates the joined path again.
            Intf<IxmlPath> path = CoxmlPath::CreateInstance(text);
            if (!path->GetIsValid())
                return path->GetError();
            joined += text;
            any = true;
        }
        if (!any)
            return cpi::ProtocolError("No tags found.");
        std::uint8_t type = ctText;
        if (!TypeOfLetter(letter, type))
            return cpi::ProtocolError("Bad XDMC metatadata type.");
        return Reported(administration->CreateTag(uid, joined, type), uid);
    });
}

void DeleteTag(TCommand& self, IhlvConnectionThread&, ItcIFF* request, Intf<ItcIFF>& reply)
{
    Intf<IglosAdministration> administration = self.Manager()->GetAdministration();
    reply = StatusPerItem(request, [&](ItcIFF* item, std::string& uid) {
        Intf<ItcError> status;
        if (!cpi::HeaderCheck(item, "XCID", status))
            return status;
        uid = item->GetNextUPString();
        // An exception of the store is answered with the entry's identifier by the item walk.
        return Reported(administration->DeleteTag(uid), uid);
    });
}

void ListTags(TCommand& self, IhlvConnectionThread&, ItcIFF*, Intf<ItcIFF>& reply)
{
    Intf<ItcIFF> list = Chunk("CAT XDM1");
    for (const auto& entry : self.Manager()->GetAdministration()->ListTags()) {
        Intf<ItcIFF> record = Chunk("FORMXDM1");
        record->SetNextChunk(TextChunk("XCID", entry->UID()).get());
        record->SetNextChunk(TextChunk("TTYP", LetterOfType(entry->CacheType())).get());
        record->SetNextChunk(TextChunk("PATH", entry->Tag()).get());
        list->SetNextChunk(record.get());
    }
    reply = list;
}

void ListTagsVersion1(TCommand& self, IhlvConnectionThread&, ItcIFF*, Intf<ItcIFF>& reply)
{
    Intf<ItcIFF> list = Chunk("CAT XDMC");
    for (const auto& entry : self.Manager()->GetAdministration()->ListTags()) {
        Intf<IxmlRoot> document = CoxmlRoot::CreateInstance(entry->Tag(), true);
        Intf<ItcError> status = document->GetError();
        if (cpi::IsError(status.get())) {
            AppendStatus(list.get(), status.get());
            continue;
        }
        Intf<ItcIFF> record = Chunk("FORMXDMC");
        record->SetNextChunk(TextChunk("XCID", entry->UID()).get());
        record->SetNextChunk(TextChunk("TTYP", LetterOfType(entry->CacheType())).get());
        // Each "tag" element whole, so that a listed entry can be sent back as it was created.
        Intf<IxmlVecReader> tags = document->FindByTag("tag");
        for (std::int32_t i = 0; tags && i < tags->GetSize(); ++i)
            record->SetNextChunk(TextChunk("TAG ", tags->GetReaders(i)->GetXML()).get());
        list->SetNextChunk(record.get());
    }
    reply = list;
}

void RebuildXMLCache(TCommand& self, IhlvConnectionThread&, ItcIFF*, Intf<ItcIFF>& reply)
{
    reply = cpi::LoggedReply(Reported(self.Manager()->GetAdministration()->RebuildXMLCache()).get());
}

void Ask(TCommand& self, IhlvConnectionThread&, ItcIFF* request, Intf<ItcIFF>& reply)
{
    bool waitWhileBusy = false;
    std::string query;
    request->Rewind();
    while (!request->GetEOT()) {
        Intf<ItcIFF> item = request->GetNextChunk();
        const std::string name = NameOf(item.get());
        if (name == "WIB ")
            waitWhileBusy = true;
        else if (name == "TEXT")
            query = item->GetNextUPString();
    }
    reply = RunQuery(self.Manager(), query, waitWhileBusy);
}

void Ask_Simple(TCommand& self, IhlvConnectionThread&, ItcIFF* request, Intf<ItcIFF>& reply)
{
    request->Rewind();
    reply = RunQuery(self.Manager(), request->GetNextUPString(), true);
}

void Ask_Debug(TCommand& self, IhlvConnectionThread&, ItcIFF* request, Intf<ItcIFF>& reply)
{
    request->Rewind();
    std::string text;
    Intf<ItcError> status =
        Reported(self.Manager()->GetAdministration()->TranslateQuery(request->GetNextUPString(), text, true));
    reply = cpi::IsSuccess(status.get()) ? TextChunk("TEXT", text) : cpi::LoggedReply(status.get());
}

} // namespace

void RegisterCookieTagQueryCommands(TcpiCommandTable& table, ItcGLOS* manager)
{
    const std::string clearAllCookies = std::string("KK") + '\x7F' + "S";
    AddCommands(table, manager, {
        PlainCommand("FORMXNE1", "TiccCreateTag", true, true, CreateTag),
        PlainCommand("FORMXDEL", "TiccDeleteTag", true, true, DeleteTag),
        PlainCommand("XCR1", "TiccListTags", true, true, ListTags),
        PlainCommand("LISTX?OB", "TiccAsk", true, true, Ask),
        PlainCommand("X?NT", "TiccAsk_Simple", true, true, Ask_Simple),
        PlainCommand("XCRB", "TiccRebuildXMLCache", true, true, RebuildXMLCache),
        PlainCommand(clearAllCookies, "TiccClearAllCookies", true, true, ClearAllCookies),
        PlainCommand("FORMKDEL", "TiccDeleteCookie", true, true, DeleteCookie),
        PlainCommand("FORMKNEW", "TiccCreateCookie", true, true, SetCookies<true>),
        PlainCommand("FORMKKRD", "TiccFetchCookie", true, true, FetchCookie),
        PlainCommand("KRD*", "TiccFetchAllCookies", true, true, FetchAllCookies),
        PlainCommand("FORMKKR%", "TiccFetchAllCookiesByID", true, true, FetchAllCookiesByID),
        PlainCommand("KRDS", "TiccFetchSessionCookies", true, true, FetchSessionCookies),
        PlainCommand("FORMKUPD", "TiccUpdateCookie", true, true, SetCookies<false>),
        PlainCommand("X???", "TiccAsk_Debug", true, false, Ask_Debug),
        PlainCommand("FORMXNEW", "TiccCreateTagVersion1", true, true, CreateTagVersion1),
        PlainCommand("XCRD", "TiccListTagsVersion1", true, true, ListTagsVersion1),
    });
}

} // namespace Vantor4
