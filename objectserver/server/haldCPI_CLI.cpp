#include "objectserver/server/haldCPI_CLI.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/server/haldAccounts.h"
#include "objectserver/shared/haldUtil.h"
#include "objectserver/store/xdmUnboundData.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <exception>
#include <set>
#include <thread>

using namespace BaseRuntime;
using Rtl::Intf;

namespace Vantor4 {

namespace {

std::string QuotedWord(const std::string& text) { return "\"" + text + "\""; }

// "%-*s": at least Width characters, blanks on the right.
std::string PadRight(std::string text, std::size_t width, char pad = ' ')
{
    if (text.size() < width)
        text.append(width - text.size(), pad);
    return text;
}

// "%-*.*s": exactly Width characters.
std::string Column(const std::string& text, std::size_t width) { return PadRight(text.substr(0, width), width); }

std::string Join(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += parts[i];
    }
    return joined;
}

Intf<ItcError> ErrorRecord(TerrHalvern code, const std::string& detail = "", const std::string& id = "")
{
    return CohaldError::CreateInstance(code, detail, id);
}

void SendLines(IhlvConnectionThread& thread, const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        thread.SendText(line);
}

// The texts in which an entity command and its link twin differ.
struct TObjectWords {
    const char* Kind;         // "entity" / "link"
    const char* Capitalised;  // "Entity" / "Link"
    const char* IDPrompt;     // "Enter entity ID: "
    const char* Locating;     // "Attempting to locate entity..."
    const char* Updating;     // "Attempting to update entity..."
};
const TObjectWords EntityWords{"entity", "Entity", "Enter entity ID: ", "Attempting to locate entity...",
                               "Attempting to update entity..."};
const TObjectWords LinkWords{"link", "Link", "Enter link ID: ", "Attempting to locate link...",
                             "Attempting to update link..."};

// The data part of a description, or false for a data kind it does not know.
bool DataPart(const char* kind, IxdmImmutableData* object, bool full, const std::string& lineEnd, std::string& text)
{
    Intf<IxdmLData> type = object->LData();
    const TxdmLDataType dataType = type ? type->DataType() : dtNone;
    switch (dataType) {
    case dtBinary: {
        Intf<ImemReadOnly> data = object->Data();
        if (full)
            text += std::string(kind) + " Data (as byte-64 encoded binary) are as follows:" + lineEnd +
                    (data ? data->GetAsByte64() : std::string()) + lineEnd;
        else
            text += std::string(kind) + " contains " + haldCPI_CLI::SizeText(data ? data->GetSize() : 0) +
                    "B of binary data." + lineEnd;
        return true;
    }
    case dtText:
    case dtXML:
        if (full)
            text += std::string(kind) + " Data (as raw text) are as follows:" + lineEnd + object->Text() + lineEnd;
        else {
            Intf<ImemReadOnly> data = object->Data();
            text += std::string(kind) + " contains " + haldCPI_CLI::SizeText(data ? data->GetSize() : 0) +
                    "B of textual data." + lineEnd;
        }
        return true;
    case dtNone:
        text += std::string(kind) + " Data is NULL" + lineEnd;
        return true;
    }
    return false;
}

} // namespace

// ---- Texts

namespace haldCPI_CLI {

namespace {
const std::string LF = "\n";
const std::string Separator(40, '-');

std::string UnrecognizedData(const std::string& className, const std::string& where, const std::string& id)
{
    return ErrorRecord(E_CPI_UnexpectedException, className + where, id)->GetFormat()->AsText() + LF + Separator + LF;
}
} // namespace

std::string SizeText(std::int64_t bytes) { return tcUtil::PrettyKMG(static_cast<double>(bytes), 0); }

std::vector<std::string> VersionLines()
{
    ThaldVersions versions;
    GetVersions(versions);
    auto line = [](const std::string& org, const std::string& fac, const std::string& id, const std::string& ver) {
        return PadRight(org, 4) + " " + PadRight(fac, 10) + " " + Column(id, 30) + ver;
    };
    std::vector<std::string> lines{line("Org", "Fac", "ID", "Version")};
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const ThaldVersion& row = versions[i];
        // Every third row is led into its version by dots, so the eye can follow the long table.
        const std::string id = i % 3 == 0 ? PadRight(row.UnitName, 80, '.') : row.UnitName;
        lines.push_back(line(row.Organisation, row.Facility, id, row.Version));
    }
    return lines;
}

std::vector<std::string> LockTableLines(const TglosLockList& locks)
{
    std::vector<std::string> lines;
    std::size_t w = 0;
    for (const auto& lock : locks)
        w = std::max(w, lock.ObjectID.size());
    if (!locks.empty()) {
        lines.push_back("Type " + Column("Object UUID", w) + " Session ID");
        lines.push_back("---- " + Column(std::string(w, '-'), w) + " ----------");
        for (const auto& lock : locks)
            lines.push_back(std::string(lock.ObjectKind == glosEntityKind ? "Ent." : "Link") + " " +
                            Column(lock.ObjectID, w) + " " + lock.HolderText);
    }
    if (locks.empty())
        lines.push_back("There are no locks.");
    else if (locks.size() == 1)
        lines.push_back("There is 1 lock.");
    else
        lines.push_back("There are " + std::to_string(locks.size()) + " locks.");
    return lines;
}

std::string TagDisplayPath(const std::string& pathText)
{
    Intf<IxmlRoot> root = CoxmlRoot::CreateInstance(pathText, true);
    Intf<ItcError> status = root->GetError();
    if (cpi::IsFailure(status.get()))
        return status ? status->GetFormat()->AsText() : std::string();
    // A step names its parts in attributes or in child elements; paths written in the current form call their
    // steps "node" instead of "tag".
    auto part = [](IxmlReader* step, const std::string& name) {
        Intf<IxmlAttributes> attributes = step->GetAttributes();
        if (attributes->HasName(name))
            return attributes->GetValue(name);
        Intf<IxmlVecReader> child = step->FindByTag(name);
        return child->GetSize() > 0 ? child->GetReaders(0)->GetValue() : std::string();
    };
    Intf<IxmlVecReader> steps = root->FindByTag("tag");
    if (steps->GetSize() == 0)
        steps = root->FindByTag("node");
    std::string path;
    for (std::int32_t i = 0; i < steps->GetSize(); ++i) {
        Intf<IxmlReader> step = steps->GetReaders(i);
        if (!path.empty())
            path += "/";
        path += part(step.get(), "TagName");
        const std::string condition =
            Rtl::Trim(part(step.get(), "AttrName")) + "=" + Rtl::Trim(part(step.get(), "AttrValue"));
        if (condition.size() > 1)
            path += "," + condition;
    }
    return path;
}

std::vector<std::string> TagTableLines(const TxdmXMLMetadataList& tags)
{
    static const char* const TypeNames[] = {"Text", "Numeric", "Date/Time"};
    std::vector<std::string> lines;
    std::vector<std::string> paths;
    std::size_t u = 0, p = 0;
    for (const auto& tag : tags) {
        paths.push_back(TagDisplayPath(tag->Tag()));
        u = std::max(u, tag->UID().size());
        p = std::max(p, paths.back().size());
    }
    if (!tags.empty()) {
        lines.push_back(Column("UID", u) + " " + Column("Path", p) + " Type");
        lines.push_back(Column(std::string(u, '-'), u) + " " + Column(std::string(p, '-'), p) + " ---------");
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const unsigned type = tags[i]->CacheType();
            lines.push_back(Column(tags[i]->UID(), u) + " " + Column(paths[i], p) + " " +
                            (type < 3 ? TypeNames[type] : "Text"));
        }
    }
    if (tags.empty())
        lines.push_back("There are no entries.");
    else if (tags.size() == 1)
        lines.push_back("There is one entry.");
    else
        lines.push_back("There are " + std::to_string(tags.size()) + " entries.");
    return lines;
}

std::string EntityToStr(const std::string& className, IxdmEntity* entity, bool hasLinks, bool full)
{
    std::string text = Separator + LF;
    text += "Entity ID=" + entity->UUID() + LF;
    text += "Entity Revision=" + std::to_string(entity->Revision()) + LF;
    Intf<IxdmLEntity> type = entity->EntityType();
    text += std::string("Entity Type=") + (!type ? "undefined" : type->IsIndependent() ? "independent" : "dependent") +
            LF;
    text += std::string(hasLinks ? "Entity has links" : "Entity has no links") + LF;
    if (!DataPart("Entity", entity, full, LF, text))
        return UnrecognizedData(className, ".EntityToStr: aEntity.DataType has unrecognized value.", entity->UUID());
    return text + Separator + LF;
}

std::string LinkToStr(const std::string& className, IxdmLink* link, bool full)
{
    std::string text = Separator + LF;
    text += "Link ID=" + link->UUID() + LF;
    text += "Link Revision=" + std::to_string(link->Revision()) + LF;
    Intf<IxdmLLink> type = link->LinkType();
    text += std::string("Link Type=") + (!type ? "undefined" : type->IsDirectional() ? "ownership" : "generic") + LF;
    text += "Link Entity " + QuotedWord("A") + "=" + link->EndA() + LF;
    text += "Link Entity " + QuotedWord("B") + "=" + link->EndB() + LF;
    if (!DataPart("Link", link, full, LF, text))
        return UnrecognizedData(className, ".LinkToStr: aLink.DataType has unrecognized value.", link->UUID());
    return text + Separator + LF;
}

std::string QueryXML(const std::string& uid, const std::string& operation, const std::string& value)
{
    static const char* const Operations[] = {"eq", "ne", "gt", "ge", "lt", "le"};
    if (std::find(std::begin(Operations), std::end(Operations), operation) == std::end(Operations))
        return "";
    return tcXML::BuildXMLNode(operation, tcXML::BuildXMLStr("tag", uid) + tcXML::BuildXMLStr("value", value));
}

} // namespace haldCPI_CLI

// ---- Command base

TCustomCommandLineCPICommand::TCustomCommandLineCPICommand(ItcGLOS* manager, TclcCommandRow row,
                                                           std::shared_ptr<ThaldAccounts> accounts, std::string text)
    : FManager(manager), FRow(std::move(row)), FAccounts(std::move(accounts)), FText(std::move(text))
{
}

void TCustomCommandLineCPICommand::Execute(IhlvConnectionThread& thread, const std::string&, Intf<ItcError>& record)
{
    if (FRow.OnSession && !thread.GetSession()) {
        record = ErrorRecord(E_CPI_NoSuchSession);
        return;
    }
    FRow.Run(*this, thread, record);
}

// The command words' handlers, in a namespace of their own: the chunk commands have handlers of the same names.
namespace cliCommands {
namespace {

using TCommand = TCustomCommandLineCPICommand;

// The descriptions ask a session of their own whether the entity has links, and let it end at once.
std::string Describe(TCommand& self, IxdmEntity* entity, bool full)
{
    bool hasLinks = false;
    {
        Intf<IglosSession> probe = self.Manager()->NewSession();
        hasLinks = probe->EntityHasLinks(entity->UUID());
    }
    return haldCPI_CLI::EntityToStr(self.ClassName(), entity, hasLinks, full);
}
std::string Describe(TCommand& self, IxdmLink* link, bool full)
{
    return haldCPI_CLI::LinkToStr(self.ClassName(), link, full);
}

// ---- Connection and server

void Text(TCommand& self, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    thread.SendText(self.Text());
    record = ErrorRecord(S_CPI_InternalGenericSuccess);
}

void Login(TCommand& self, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    const std::string user = thread.Prompt("Enter user name: ");
    const std::string password = thread.Prompt("Enter password: ");
    const std::string peer = thread.PeerAddress();
    ThaldAccounts* accounts = self.Accounts();
    // Refusals are slowed down per client address, and say nothing of what was wrong.
    const auto outcome = accounts ? accounts->Attempt(user, password, peer) : ThaldAccounts::TOutcome::Refused;
    if (outcome != ThaldAccounts::TOutcome::Accepted) {
        record = ErrorRecord(E_HALD_NoConnection, outcome == ThaldAccounts::TOutcome::Locked
                                                      ? ThaldAccounts::LockedText
                                                      : ThaldAccounts::RefusedText);
        cpi::Log(record.get());
        return;
    }
    Intf<IglosSession> session = self.Manager()->NewSession();
    thread.SetSession(session);
    record = ErrorRecord(S_CPI_Login, "", session->GetID());
    cpi::Log(record.get());
}

void Logout(TCommand&, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    record = ErrorRecord(I_HALD_CommandLogout, "", thread.HandleText());
    cpi::Log(record.get());
    thread.Stop();
}

void Version(TCommand&, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    SendLines(thread, haldCPI_CLI::VersionLines());
    record = ErrorRecord(S_HALD_Success, "version");
}

void Session(TCommand&, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    Intf<IglosSession> session = thread.GetSession();
    const std::string id = session->GetID();
    thread.SendText(session->IsValid() ? "Session ID is " + id : "Session " + id + " has been terminated.");
    record = ErrorRecord(S_CPI_InternalGenericSuccess);
}

template <bool Start>
void Listen(TCommand&, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    if (Intf<IglosSession> session = thread.GetSession()) {
        Intf<IglosSessionNotifications> queue = session->GetNotifications();
        if (Start)
            queue->StartListening();
        else
            queue->StopListening();
    }
    record = ErrorRecord(S_CPI_InternalGenericSuccess);
}

void ListLocks(TCommand& self, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    SendLines(thread, haldCPI_CLI::LockTableLines(self.Manager()->GetAdministration()->ListLocks()));
    record = ErrorRecord(S_CPI_InternalGenericSuccess);
}

// ---- Entities and links (Link chooses which)

template <bool Link>
void ReadObject(TCommand& self, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    const std::string id = thread.Prompt(Link ? "Enter link ID: " : "Enter entity ID: ");
    Intf<IglosSession> session = thread.GetSession();
    if constexpr (Link) {
        Intf<IxdmLink> link;
        session->ReadLink(link, id, record);
        cpi::Log(record.get());
        if (cpi::IsSuccess(record.get()) && link)
            thread.SendText(Describe(self, link.get(), true));
    } else {
        Intf<IxdmEntity> entity;
        session->ReadEntity(entity, id, record);
        cpi::Log(record.get());
        if (cpi::IsSuccess(record.get()) && entity)
            thread.SendText(Describe(self, entity.get(), true));
    }
}

template <bool Link>
void CreateObject(TCommand& self, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    Intf<IglosSession> session = thread.GetSession();
    if constexpr (Link) {
        const std::string id = thread.Prompt("Enter new link ID: ");
        const std::string endA = thread.Prompt("Enter entity " + QuotedWord("A") + " ID: ");
        const std::string endB = thread.Prompt("Enter entity " + QuotedWord("B") + " ID: ");
        Intf<IxdmLink> link;
        session->CreateLink(link, id, record, nullptr, false, nullptr, false, endB, endA);
        cpi::Log(record.get());
        if (cpi::IsSuccess(record.get()) && link)
            thread.SendText(Describe(self, link.get(), true));
    } else {
        const std::string id = thread.Prompt("Enter new entity ID: ");
        Intf<IxdmEntity> entity;
        session->CreateEntity(entity, id, record, nullptr, false, nullptr, false);
        cpi::Log(record.get());
        if (cpi::IsSuccess(record.get()) && entity)
            thread.SendText(Describe(self, entity.get(), true));
    }
}

// A change of an object found and shown briefly: Object is the entity or the link, Entity or Link the same object
// in its own type, the other nil.
using TChange = void (*)(TCommand& self, IhlvConnectionThread& thread, const TObjectWords& words,
                         const std::string& id, IxdmMutableObject* object, IxdmEntity* entity, IxdmLink* link,
                         Intf<ItcError>& record);

template <bool Link, TChange Change>
void ChangeObject(TCommand& self, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    const TObjectWords& words = Link ? LinkWords : EntityWords;
    Intf<IglosSession> session = thread.GetSession();
    const std::string id = thread.Prompt(words.IDPrompt);
    thread.SendText(words.Locating);
    if constexpr (Link) {
        Intf<IxdmLink> link;
        session->ReadLink(link, id, record);
        cpi::Log(record.get());
        if (!cpi::IsSuccess(record.get()) || !link)
            return;
        thread.SendText(Describe(self, link.get(), false));
        Change(self, thread, words, id, link.get(), nullptr, link.get(), record);
    } else {
        Intf<IxdmEntity> entity;
        session->ReadEntity(entity, id, record);
        cpi::Log(record.get());
        if (!cpi::IsSuccess(record.get()) || !entity)
            return;
        thread.SendText(Describe(self, entity.get(), false));
        Change(self, thread, words, id, entity.get(), entity.get(), nullptr, record);
    }
    cpi::Log(record.get());
}

void ChangeType(TCommand& self, IhlvConnectionThread& thread, const TObjectWords& words, const std::string&,
                IxdmMutableObject*, IxdmEntity* entity, IxdmLink* link, Intf<ItcError>& record)
{
    const std::string answer = thread.Prompt(link ? "Enter new link type (G,O): " : "Enter new entity type (D,I): ");
    const char letter = answer.empty() ? '\0' : answer[0];
    thread.SendText(words.Updating);
    try {
        if (link) {
            Intf<IxdmLLink> type;
            if (letter == 'G' || letter == 'O')
                type = self.Manager()->GetLLinkFactory()->LLink(letter == 'O' ? 1 : 0);
            // The link's own ends keep them as they are (the store takes an empty end for a missing entity)
            // and need no more than the mutex lock. The update without data keeps the link's data.
            link->Relink(link->EndA(), link->EndB(), record, nullptr, false, type.get());
        } else {
            Intf<IxdmLEntity> type;
            if (letter == 'D' || letter == 'I')
                type = self.Manager()->GetLEntityFactory()->LEntity(letter == 'I' ? 1 : 0);
            // The type update alone: the type-and-data update without data would erase the entity's data.
            entity->SetEntityType(type.get(), false, record, nullptr);
        }
    } catch (const std::exception&) {
        record = ErrorRecord(E_CPI_BadRange,
                        std::string(link ? "Unknown link type " : "Unknown entity type ") + QuotedWord(answer));
    }
}

void ChangeData(TCommand&, IhlvConnectionThread& thread, const TObjectWords& words, const std::string&,
                IxdmMutableObject* object, IxdmEntity*, IxdmLink*, Intf<ItcError>& record)
{
    const std::string answer = thread.Prompt("Enter new data type (text,xml,null): ");
    Intf<IxdmUnboundData> data = CoxdmUnboundData::CreateInstance();
    if (answer == "null") {
        object->SetData(data.get(), false, record, nullptr);
        return;
    }
    if (answer != "text" && answer != "xml") {
        record = ErrorRecord(E_CPI_BadRange, "Unknown data type " + QuotedWord(answer));
        return;
    }
    thread.SendText("Enter new data (^D to terminate):");
    const std::string text = thread.ReadUntil('\x04');
    thread.SendText(words.Updating);
    data->SetDataType(answer == "xml" ? dtXML : dtText);
    data->SetText(text);
    object->SetData(data.get(), false, record, nullptr);
}

void Delete(TCommand&, IhlvConnectionThread& thread, const TObjectWords& words, const std::string& id,
            IxdmMutableObject* object, IxdmEntity*, IxdmLink*, Intf<ItcError>& record)
{
    const std::string kind = words.Kind;
    if (thread.Prompt("Really delete " + kind + " " + QuotedWord(id) + "? (y/n)") != "y") {
        record = ErrorRecord(W_CPI_CommandCanceled, "delete " + kind + " " + QuotedWord(id));
        return;
    }
    object->Delete(false, nullptr, record);
}

template <bool Link>
void ObjectExists(TCommand&, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    const std::string id = thread.Prompt(Link ? "Enter link ID: " : "Enter entity ID: ");
    Intf<IglosSession> session = thread.GetSession();
    if (Link)
        record = ErrorRecord(session->IsLinkPresent(id) ? S_CPI_LinkExists : S_CPI_LinkDoesNotExist, "", id);
    else
        record = ErrorRecord(session->IsEntityPresent(id) ? S_CPI_EntityExists : S_CPI_EntityDoesNotExist, "", id);
}

template <bool Lock>
void LockEntity(TCommand&, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    const std::string id = thread.Prompt("Enter entity ID: ");
    Intf<IglosSession> session = thread.GetSession();
    record = Lock ? session->LockEntity(id, ltExclusive) : session->UnlockEntity(id, ltExclusive);
    cpi::Log(record.get());
}

void EntityLinks(TCommand&, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    const std::string id = thread.Prompt("Enter entity ID: ");
    std::vector<std::string> ids;
    thread.GetSession()->ReadEntityLinkIDs(ids, id, record, 0);
    cpi::Log(record.get());
    if (cpi::IsSuccess(record.get()))
        thread.SendText(Join(ids, "\n"));
}

// ---- Metadata tags and queries

void Ask(TCommand& self, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    const std::string uid = thread.Prompt("Enter metadata UID: ");
    const std::string operation = thread.Prompt("Enter operation (eq,ne,lt,le,gt,ge): ");
    const std::string value = thread.Prompt("Enter value: ");
    const std::string query = haldCPI_CLI::QueryXML(uid, operation, value);
    if (query.empty()) {
        record = ErrorRecord(E_CPI_BadQuery, "Cannot construct query.");
        return;
    }
    std::vector<std::string> ids;
    bool isEntity = false;
    record = self.Manager()->Query(query, ids, false, isEntity);
    cpi::Log(record.get());
    if (cpi::IsFailure(record.get()))
        return;
    if (!ids.empty()) {
        thread.SendText(std::string(isEntity ? "Entity" : "Link") + " UID");
        thread.SendText(std::string(32, '-'));
        SendLines(thread, ids);
    }
    const std::string noun = ids.size() == 1 ? (isEntity ? "entity" : "link") : (isEntity ? "entities" : "links");
    const std::string count = ids.empty()       ? "The query found no "
                              : ids.size() == 1 ? "The query found one "
                                                : "The query found " + std::to_string(ids.size()) + " ";
    thread.SendText(count + noun + ".");
}

void ListTags(TCommand& self, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    SendLines(thread, haldCPI_CLI::TagTableLines(self.Manager()->GetAdministration()->ListTags()));
    record = ErrorRecord(S_CPI_InternalGenericSuccess);
}

void CreateTag(TCommand& self, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    const std::string uid = thread.Prompt("Enter new metadata UID: ");
    const std::string type = thread.Prompt("Enter data type (T/N/D): ");
    const std::string path = thread.Prompt("Enter new metadata (XML path): ");
    static const std::string Letters = "TND";
    const std::size_t index = type.size() == 1 ? Letters.find(type[0]) : std::string::npos;
    if (index == std::string::npos) {
        record = ErrorRecord(E_CPI_BadRange, "Unknown data type " + QuotedWord(type));
        return;
    }
    record = self.Manager()->GetAdministration()->CreateTag(uid, path, static_cast<std::uint8_t>(index));
    cpi::Log(record.get());
}

void DeleteTag(TCommand& self, IhlvConnectionThread& thread, Intf<ItcError>& record)
{
    const std::string uid = thread.Prompt("Enter UID of the XML metadata to delete: ");
    record = self.Manager()->GetAdministration()->DeleteTag(uid);
    cpi::Log(record.get());
}

void RebuildCache(TCommand& self, IhlvConnectionThread&, Intf<ItcError>& record)
{
    record = self.Manager()->GetAdministration()->RebuildXMLCache();
    cpi::Log(record.get());
}

// The table: one row per word (word, class name, on the session, what it does).
std::vector<TclcCommandRow> CommandRows()
{
    std::vector<TclcCommandRow> rows = {
        {"login", "TclccLogin", false, Login},
        {"version", "TclccVersion", false, Version},
        {"entity", "TclccReadEntity", true, ReadObject<false>},
        {"new entity", "TclccCreateEntity", true, CreateObject<false>},
        {"entity type", "TclccEntityType", true, ChangeObject<false, ChangeType>},
        {"entity data", "TclccEntityData", true, ChangeObject<false, ChangeData>},
        {"delete entity", "TclccDeleteEntity", true, ChangeObject<false, Delete>},
        {"entity exists", "TclccEntityExists", true, ObjectExists<false>},
        {"lock", "TclccLockEntity", true, LockEntity<true>},
        {"unlock", "TclccUnlockEntity", true, LockEntity<false>},
        {"link", "TclccReadLink", true, ReadObject<true>},
        {"new link", "TclccCreateLink", true, CreateObject<true>},
        {"link type", "TclccLinkType", true, ChangeObject<true, ChangeType>},
        {"link data", "TclccLinkData", true, ChangeObject<true, ChangeData>},
        {"delete link", "TclccDeleteLink", true, ChangeObject<true, Delete>},
        {"link exists", "TclccLinkExists", true, ObjectExists<true>},
        {"entity links", "TclccEntityLinks", true, EntityLinks},
        {"list locks", "TclccListLocks", true, ListLocks},
        {"session", "TclccSession", true, Session},
        {"start", "TclccStartListening", false, Listen<true>},
        {"stop", "TclccStopListening", false, Listen<false>},
        {"ask", "TclccAsk", false, Ask},
        {"list tags", "TclccListTags", false, ListTags},
        {"new tag", "TclccCreateTag", false, CreateTag},
        {"delete tag", "TclccDeleteTag", false, DeleteTag},
        {"rebuild cache", "TclccRebuildCache", false, RebuildCache},
        {"help", "TclccText", false, Text},
        {"?", "TclccText", false, Text},
    };
    for (const char* word : {"logout", "exit", "quit", "bye"})
        rows.push_back({word, "TclccLogout", false, Logout});
    return rows;
}

} // namespace
} // namespace cliCommands

// ---- The processor

TcpiCLI_Command::TcpiCLI_Command(ItcGLOS* manager, std::shared_ptr<ThaldAccounts> accounts) : FManager(manager)
{
    const std::vector<TclcCommandRow> rows = cliCommands::CommandRows();
    std::vector<std::string> words;
    for (const TclcCommandRow& row : rows)
        words.push_back(row.Word);
    std::sort(words.begin(), words.end());
    const std::string help = Join(words, "\n");
    for (const TclcCommandRow& row : rows)
        FCommands[row.Word] = std::make_unique<TCustomCommandLineCPICommand>(
            manager, row, row.Run == cliCommands::Login ? accounts : nullptr,
            row.Run == cliCommands::Text ? help : std::string());
}

std::vector<std::string> TcpiCLI_Command::Words() const
{
    std::vector<std::string> words;
    for (const auto& [word, command] : FCommands)
        words.push_back(word);
    std::sort(words.begin(), words.end());
    return words;
}

void TcpiCLI_Command::ProcessCommand(IhlvConnectionThread& thread, const std::string& line, Intf<ItcError>& record)
{
    record = nullptr;
    const auto found = FCommands.find(line);
    if (found == FCommands.end()) {
        record = ErrorRecord(E_CPI_BadCommand, line);
        return;
    }
    // The command line reaches the same store as the chunk protocol, so it asks for the same login: only the
    // words that log in, log out or explain need none.
    static const std::set<std::string> open{"login", "logout", "exit", "quit", "bye", "help", "?"};
    if (!open.count(line)) {
        Intf<IglosSession> session = thread.GetSession();
        // "session" may still say that the bound session has ended.
        if (!session || (!session->IsValid() && line != "session")) {
            record = ErrorRecord(E_HALD_NoConnection, "Must be logged in first. Command rejected.");
            return;
        }
    }
    found->second->Execute(thread, line, record);
}

Intf<IcpiCommandLineInterface> CoCPI_CommandLineInterface::CreateInstance(ItcGLOS* manager,
                                                                         std::shared_ptr<ThaldAccounts> accounts)
{
    return Intf<IcpiCommandLineInterface>(
        static_cast<IcpiCommandLineInterface*>(Rtl::New<TcpiCLI_Command>(manager, std::move(accounts))));
}

} // namespace Vantor4
