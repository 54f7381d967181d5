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

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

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

Intf<ItcError> Record(TerrHalvern code, const std::string& detail = "", const std::string& id = "")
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
    return Record(E_CPI_UnexpectedException, className + where, id)->GetFormat()->AsText() + LF + Separator + LF;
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
    text += "Link Entity " + Quoted("A") + "=" + link->EndA() + LF;
    text += "Link Entity " + Quoted("B") + "=" + link->EndB() + LF;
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

TCustomCommandLineCPICommand::TCustomCommandLineCPICommand(ItcGLOS* manager) : FManager(manager) {}

void TclccText::Execute(IhlvConnectionThread& thread, const std::string&, Intf<ItcError>& record)
{
    thread.SendText(FText);
    record = Record(S_CPI_InternalGenericSuccess);
}

namespace {

// Commands that work on the connection's session: without one they answer "invalid or missing session number"
// and ask nothing.
class TclccSessionCommand : public TCustomCommandLineCPICommand {
public:
    using TCustomCommandLineCPICommand::TCustomCommandLineCPICommand;
    void Execute(IhlvConnectionThread& thread, const std::string&, Intf<ItcError>& record) final
    {
        Intf<IglosSession> session = thread.GetSession();
        if (!session) {
            record = Record(E_CPI_NoSuchSession);
            return;
        }
        Run(thread, session.get(), record);
    }

protected:
    virtual void Run(IhlvConnectionThread& thread, IglosSession* session, Intf<ItcError>& record) = 0;

    // The descriptions ask a session of their own whether the entity has links, and let it end at once.
    std::string Describe(IxdmEntity* entity, bool full)
    {
        bool hasLinks = false;
        {
            Intf<IglosSession> probe = Manager()->NewSession();
            hasLinks = probe->EntityHasLinks(entity->UUID());
        }
        return haldCPI_CLI::EntityToStr(ClassName(), entity, hasLinks, full);
    }
    std::string Describe(IxdmLink* link, bool full) { return haldCPI_CLI::LinkToStr(ClassName(), link, full); }
};

// ---- Connection and server

class TclccLogin : public TCustomCommandLineCPICommand {
public:
    TclccLogin(ItcGLOS* manager, std::shared_ptr<ThaldAccounts> accounts)
        : TCustomCommandLineCPICommand(manager), FAccounts(std::move(accounts))
    {
    }
    std::string ClassName() const override { return "TclccLogin"; }
    void Execute(IhlvConnectionThread& thread, const std::string&, Intf<ItcError>& record) override
    {
        const std::string user = thread.Prompt("Enter user name: ");
        const std::string password = thread.Prompt("Enter password: ");
        const std::string peer = thread.PeerAddress();
        if (!FAccounts || !FAccounts->Verify(user, password)) {
            // Refusals are slowed down per client address, and say nothing of what was wrong.
            if (FAccounts) {
                std::this_thread::sleep_for(FAccounts->FailureDelay(peer));
                FAccounts->RecordFailure(peer);
            }
            record = Record(E_HALD_NoConnection, "Login refused.");
            cpi::Log(record.get());
            return;
        }
        FAccounts->RecordSuccess(peer);
        Intf<IglosSession> session = Manager()->NewSession();
        thread.SetSession(session);
        record = Record(S_CPI_Login, "", session->GetID());
        cpi::Log(record.get());
    }

private:
    std::shared_ptr<ThaldAccounts> FAccounts;
};

class TclccLogout : public TCustomCommandLineCPICommand {
public:
    using TCustomCommandLineCPICommand::TCustomCommandLineCPICommand;
    std::string ClassName() const override { return "TclccLogout"; }
    void Execute(IhlvConnectionThread& thread, const std::string&, Intf<ItcError>& record) override
    {
        record = Record(I_HALD_CommandLogout, "", thread.HandleText());
        cpi::Log(record.get());
        thread.Stop();
    }
};

class TclccVersion : public TCustomCommandLineCPICommand {
public:
    using TCustomCommandLineCPICommand::TCustomCommandLineCPICommand;
    std::string ClassName() const override { return "TclccVersion"; }
    void Execute(IhlvConnectionThread& thread, const std::string&, Intf<ItcError>& record) override
    {
        SendLines(thread, haldCPI_CLI::VersionLines());
        record = Record(S_HALD_Success, "version");
    }
};

class TclccSession : public TclccSessionCommand {
public:
    using TclccSessionCommand::TclccSessionCommand;
    std::string ClassName() const override { return "TclccSession"; }

protected:
    void Run(IhlvConnectionThread& thread, IglosSession* session, Intf<ItcError>& record) override
    {
        const std::string id = session->GetID();
        thread.SendText(session->IsValid() ? "Session ID is " + id : "Session " + id + " has been terminated.");
        record = Record(S_CPI_InternalGenericSuccess);
    }
};

class TclccListen : public TCustomCommandLineCPICommand {
public:
    TclccListen(ItcGLOS* manager, bool start) : TCustomCommandLineCPICommand(manager), FStart(start) {}
    std::string ClassName() const override { return FStart ? "TclccStartListening" : "TclccStopListening"; }
    void Execute(IhlvConnectionThread& thread, const std::string&, Intf<ItcError>& record) override
    {
        if (Intf<IglosSession> session = thread.GetSession()) {
            Intf<IglosSessionNotifications> queue = session->GetNotifications();
            if (FStart)
                queue->StartListening();
            else
                queue->StopListening();
        }
        record = Record(S_CPI_InternalGenericSuccess);
    }

private:
    bool FStart;
};

class TclccListLocks : public TclccSessionCommand {
public:
    using TclccSessionCommand::TclccSessionCommand;
    std::string ClassName() const override { return "TclccListLocks"; }

protected:
    void Run(IhlvConnectionThread& thread, IglosSession*, Intf<ItcError>& record) override
    {
        SendLines(thread, haldCPI_CLI::LockTableLines(Manager()->GetAdministration()->ListLocks()));
        record = Record(S_CPI_InternalGenericSuccess);
    }
};

// ---- Entities and links

class TclccReadObject : public TclccSessionCommand {
public:
    TclccReadObject(ItcGLOS* manager, bool link) : TclccSessionCommand(manager), FLink(link) {}
    std::string ClassName() const override { return FLink ? "TclccReadLink" : "TclccReadEntity"; }

protected:
    void Run(IhlvConnectionThread& thread, IglosSession* session, Intf<ItcError>& record) override
    {
        if (FLink) {
            const std::string id = thread.Prompt("Enter link ID: ");
            Intf<IxdmLink> link;
            session->ReadLink(link, id, record);
            cpi::Log(record.get());
            if (cpi::IsSuccess(record.get()) && link)
                thread.SendText(Describe(link.get(), true));
        } else {
            const std::string id = thread.Prompt("Enter entity ID: ");
            Intf<IxdmEntity> entity;
            session->ReadEntity(entity, id, record);
            cpi::Log(record.get());
            if (cpi::IsSuccess(record.get()) && entity)
                thread.SendText(Describe(entity.get(), true));
        }
    }

private:
    bool FLink;
};

class TclccCreateObject : public TclccSessionCommand {
public:
    TclccCreateObject(ItcGLOS* manager, bool link) : TclccSessionCommand(manager), FLink(link) {}
    std::string ClassName() const override { return FLink ? "TclccCreateLink" : "TclccCreateEntity"; }

protected:
    void Run(IhlvConnectionThread& thread, IglosSession* session, Intf<ItcError>& record) override
    {
        if (FLink) {
            const std::string id = thread.Prompt("Enter new link ID: ");
            const std::string endA = thread.Prompt("Enter entity " + Quoted("A") + " ID: ");
            const std::string endB = thread.Prompt("Enter entity " + Quoted("B") + " ID: ");
            Intf<IxdmLink> link;
            session->CreateLink(link, id, record, nullptr, false, nullptr, false, endB, endA);
            cpi::Log(record.get());
            if (cpi::IsSuccess(record.get()) && link)
                thread.SendText(Describe(link.get(), true));
        } else {
            const std::string id = thread.Prompt("Enter new entity ID: ");
            Intf<IxdmEntity> entity;
            session->CreateEntity(entity, id, record, nullptr, false, nullptr, false);
            cpi::Log(record.get());
            if (cpi::IsSuccess(record.get()) && entity)
                thread.SendText(Describe(entity.get(), true));
        }
    }

private:
    bool FLink;
};

// The commands that first find the object and show it briefly, then change it.
class TclccChangeObject : public TclccSessionCommand {
public:
    TclccChangeObject(ItcGLOS* manager, bool link)
        : TclccSessionCommand(manager), FLink(link), FWords(link ? LinkWords : EntityWords)
    {
    }

protected:
    void Run(IhlvConnectionThread& thread, IglosSession* session, Intf<ItcError>& record) override
    {
        const std::string id = thread.Prompt(FWords.IDPrompt);
        thread.SendText(FWords.Locating);
        if (FLink) {
            Intf<IxdmLink> link;
            session->ReadLink(link, id, record);
            cpi::Log(record.get());
            if (!cpi::IsSuccess(record.get()) || !link)
                return;
            thread.SendText(Describe(link.get(), false));
            Change(thread, id, link.get(), nullptr, link.get(), record);
        } else {
            Intf<IxdmEntity> entity;
            session->ReadEntity(entity, id, record);
            cpi::Log(record.get());
            if (!cpi::IsSuccess(record.get()) || !entity)
                return;
            thread.SendText(Describe(entity.get(), false));
            Change(thread, id, entity.get(), entity.get(), nullptr, record);
        }
        cpi::Log(record.get());
    }

    // Object is the entity or the link found; Entity or Link is the same object in its own type, the other nil.
    virtual void Change(IhlvConnectionThread& thread, const std::string& id, IxdmMutableObject* object,
                        IxdmEntity* entity, IxdmLink* link, Intf<ItcError>& record) = 0;

    bool FLink;
    const TObjectWords& FWords;
};

class TclccObjectType : public TclccChangeObject {
public:
    using TclccChangeObject::TclccChangeObject;
    std::string ClassName() const override { return FLink ? "TclccLinkType" : "TclccEntityType"; }

protected:
    void Change(IhlvConnectionThread& thread, const std::string&, IxdmMutableObject*, IxdmEntity* entity,
                IxdmLink* link, Intf<ItcError>& record) override
    {
        const std::string answer =
            thread.Prompt(FLink ? "Enter new link type (G,O): " : "Enter new entity type (D,I): ");
        const char letter = answer.empty() ? '\0' : answer[0];
        thread.SendText(FWords.Updating);
        try {
            if (FLink) {
                Intf<IxdmLLink> type;
                if (letter == 'G' || letter == 'O')
                    type = Manager()->GetLLinkFactory()->LLink(letter == 'O' ? 1 : 0);
                // The link's own ends keep them as they are (the store takes an empty end for a missing entity)
                // and need no more than the mutex lock. The update without data keeps the link's data.
                link->Relink(link->EndA(), link->EndB(), record, nullptr, false, type.get());
            } else {
                Intf<IxdmLEntity> type;
                if (letter == 'D' || letter == 'I')
                    type = Manager()->GetLEntityFactory()->LEntity(letter == 'I' ? 1 : 0);
                // The type update alone: the type-and-data update without data would erase the entity's data.
                entity->SetEntityType(type.get(), false, record, nullptr);
            }
        } catch (const std::exception&) {
            record = Record(E_CPI_BadRange, std::string(FLink ? "Unknown link type " : "Unknown entity type ") +
                                                Quoted(answer));
        }
    }
};

class TclccObjectData : public TclccChangeObject {
public:
    using TclccChangeObject::TclccChangeObject;
    std::string ClassName() const override { return FLink ? "TclccLinkData" : "TclccEntityData"; }

protected:
    void Change(IhlvConnectionThread& thread, const std::string&, IxdmMutableObject* object, IxdmEntity*, IxdmLink*,
                Intf<ItcError>& record) override
    {
        const std::string answer = thread.Prompt("Enter new data type (text,xml,null): ");
        Intf<IxdmUnboundData> data = CoxdmUnboundData::CreateInstance();
        if (answer == "null") {
            object->SetData(data.get(), false, record, nullptr);
            return;
        }
        if (answer != "text" && answer != "xml") {
            record = Record(E_CPI_BadRange, "Unknown data type " + Quoted(answer));
            return;
        }
        thread.SendText("Enter new data (^D to terminate):");
        const std::string text = thread.ReadUntil('\x04');
        thread.SendText(FWords.Updating);
        data->SetDataType(answer == "xml" ? dtXML : dtText);
        data->SetText(text);
        object->SetData(data.get(), false, record, nullptr);
    }
};

class TclccDeleteObject : public TclccChangeObject {
public:
    using TclccChangeObject::TclccChangeObject;
    std::string ClassName() const override { return FLink ? "TclccDeleteLink" : "TclccDeleteEntity"; }

protected:
    void Change(IhlvConnectionThread& thread, const std::string& id, IxdmMutableObject* object, IxdmEntity*,
                IxdmLink*, Intf<ItcError>& record) override
    {
        const std::string kind = FWords.Kind;
        if (thread.Prompt("Really delete " + kind + " " + Quoted(id) + "? (y/n)") != "y") {
            record = Record(W_CPI_CommandCanceled, "delete " + kind + " " + Quoted(id));
            return;
        }
        object->Delete(false, nullptr, record);
    }
};

class TclccObjectExists : public TclccSessionCommand {
public:
    TclccObjectExists(ItcGLOS* manager, bool link) : TclccSessionCommand(manager), FLink(link) {}
    std::string ClassName() const override { return FLink ? "TclccLinkExists" : "TclccEntityExists"; }

protected:
    void Run(IhlvConnectionThread& thread, IglosSession* session, Intf<ItcError>& record) override
    {
        if (FLink) {
            const std::string id = thread.Prompt("Enter link ID: ");
            record = Record(session->IsLinkPresent(id) ? S_CPI_LinkExists : S_CPI_LinkDoesNotExist, "", id);
        } else {
            const std::string id = thread.Prompt("Enter entity ID: ");
            record = Record(session->IsEntityPresent(id) ? S_CPI_EntityExists : S_CPI_EntityDoesNotExist, "", id);
        }
    }

private:
    bool FLink;
};

class TclccLockEntity : public TclccSessionCommand {
public:
    TclccLockEntity(ItcGLOS* manager, bool lock) : TclccSessionCommand(manager), FLock(lock) {}
    std::string ClassName() const override { return FLock ? "TclccLockEntity" : "TclccUnlockEntity"; }

protected:
    void Run(IhlvConnectionThread& thread, IglosSession* session, Intf<ItcError>& record) override
    {
        const std::string id = thread.Prompt("Enter entity ID: ");
        record = FLock ? session->LockEntity(id, ltExclusive) : session->UnlockEntity(id, ltExclusive);
        cpi::Log(record.get());
    }

private:
    bool FLock;
};

class TclccEntityLinks : public TclccSessionCommand {
public:
    using TclccSessionCommand::TclccSessionCommand;
    std::string ClassName() const override { return "TclccEntityLinks"; }

protected:
    void Run(IhlvConnectionThread& thread, IglosSession* session, Intf<ItcError>& record) override
    {
        const std::string id = thread.Prompt("Enter entity ID: ");
        std::vector<std::string> ids;
        session->ReadEntityLinkIDs(ids, id, record, 0);
        cpi::Log(record.get());
        if (cpi::IsSuccess(record.get()))
            thread.SendText(Join(ids, "\n"));
    }
};

// ---- Metadata tags and queries

class TclccAsk : public TCustomCommandLineCPICommand {
public:
    using TCustomCommandLineCPICommand::TCustomCommandLineCPICommand;
    std::string ClassName() const override { return "TclccAsk"; }
    void Execute(IhlvConnectionThread& thread, const std::string&, Intf<ItcError>& record) override
    {
        const std::string uid = thread.Prompt("Enter metadata UID: ");
        const std::string operation = thread.Prompt("Enter operation (eq,ne,lt,le,gt,ge): ");
        const std::string value = thread.Prompt("Enter value: ");
        const std::string query = haldCPI_CLI::QueryXML(uid, operation, value);
        if (query.empty()) {
            record = Record(E_CPI_BadQuery, "Cannot construct query.");
            return;
        }
        std::vector<std::string> ids;
        bool isEntity = false;
        record = Manager()->Query(query, ids, false, isEntity);
        cpi::Log(record.get());
        if (cpi::IsFailure(record.get()))
            return;
        if (!ids.empty()) {
            thread.SendText(std::string(isEntity ? "Entity" : "Link") + " UID");
            thread.SendText(std::string(32, '-'));
            SendLines(thread, ids);
        }
        const std::string noun = ids.size() == 1 ? (isEntity ? "entity" : "link") : (isEntity ? "entities" : "links");
        const std::string count = ids.empty()      ? "The query found no "
                                  : ids.size() == 1 ? "The query found one "
                                                    : "The query found " + std::to_string(ids.size()) + " ";
        thread.SendText(count + noun + ".");
    }
};

class TclccListTags : public TCustomCommandLineCPICommand {
public:
    using TCustomCommandLineCPICommand::TCustomCommandLineCPICommand;
    std::string ClassName() const override { return "TclccListTags"; }
    void Execute(IhlvConnectionThread& thread, const std::string&, Intf<ItcError>& record) override
    {
        SendLines(thread, haldCPI_CLI::TagTableLines(Manager()->GetAdministration()->ListTags()));
        record = Record(S_CPI_InternalGenericSuccess);
    }
};

class TclccCreateTag : public TCustomCommandLineCPICommand {
public:
    using TCustomCommandLineCPICommand::TCustomCommandLineCPICommand;
    std::string ClassName() const override { return "TclccCreateTag"; }
    void Execute(IhlvConnectionThread& thread, const std::string&, Intf<ItcError>& record) override
    {
        const std::string uid = thread.Prompt("Enter new metadata UID: ");
        const std::string type = thread.Prompt("Enter data type (T/N/D): ");
        const std::string path = thread.Prompt("Enter new metadata (XML path): ");
        static const std::string Letters = "TND";
        const std::size_t index = type.size() == 1 ? Letters.find(type[0]) : std::string::npos;
        if (index == std::string::npos) {
            record = Record(E_CPI_BadRange, "Unknown data type " + Quoted(type));
            return;
        }
        record = Manager()->GetAdministration()->CreateTag(uid, path, static_cast<std::uint8_t>(index));
        cpi::Log(record.get());
    }
};

class TclccDeleteTag : public TCustomCommandLineCPICommand {
public:
    using TCustomCommandLineCPICommand::TCustomCommandLineCPICommand;
    std::string ClassName() const override { return "TclccDeleteTag"; }
    void Execute(IhlvConnectionThread& thread, const std::string&, Intf<ItcError>& record) override
    {
        const std::string uid = thread.Prompt("Enter UID of the XML metadata to delete: ");
        record = Manager()->GetAdministration()->DeleteTag(uid);
        cpi::Log(record.get());
    }
};

class TclccRebuildCache : public TCustomCommandLineCPICommand {
public:
    using TCustomCommandLineCPICommand::TCustomCommandLineCPICommand;
    std::string ClassName() const override { return "TclccRebuildCache"; }
    void Execute(IhlvConnectionThread&, const std::string&, Intf<ItcError>& record) override
    {
        record = Manager()->GetAdministration()->RebuildXMLCache();
        cpi::Log(record.get());
    }
};

} // namespace

// ---- The processor

template <class T, class... Args>
void TcpiCLI_Command::Add(const std::string& word, Args&&... args)
{
    FCommands[word] = std::make_unique<T>(FManager.get(), std::forward<Args>(args)...);
}

TcpiCLI_Command::TcpiCLI_Command(ItcGLOS* manager, std::shared_ptr<ThaldAccounts> accounts) : FManager(manager)
{
    Add<TclccLogin>("login", std::move(accounts));
    for (const char* word : {"logout", "exit", "quit", "bye"})
        Add<TclccLogout>(word);
    Add<TclccVersion>("version");
    Add<TclccReadObject>("entity", false);
    Add<TclccCreateObject>("new entity", false);
    Add<TclccObjectType>("entity type", false);
    Add<TclccObjectData>("entity data", false);
    Add<TclccDeleteObject>("delete entity", false);
    Add<TclccObjectExists>("entity exists", false);
    Add<TclccLockEntity>("lock", true);
    Add<TclccLockEntity>("unlock", false);
    Add<TclccReadObject>("link", true);
    Add<TclccCreateObject>("new link", true);
    Add<TclccObjectType>("link type", true);
    Add<TclccObjectData>("link data", true);
    Add<TclccDeleteObject>("delete link", true);
    Add<TclccObjectExists>("link exists", true);
    Add<TclccEntityLinks>("entity links");
    Add<TclccListLocks>("list locks");
    Add<TclccSession>("session");
    Add<TclccListen>("start", true);
    Add<TclccListen>("stop", false);
    Add<TclccAsk>("ask");
    Add<TclccListTags>("list tags");
    Add<TclccCreateTag>("new tag");
    Add<TclccDeleteTag>("delete tag");
    Add<TclccRebuildCache>("rebuild cache");
    std::vector<std::string> words = Words();
    words.push_back("help");
    words.push_back("?");
    std::sort(words.begin(), words.end());
    const std::string help = Join(words, "\n");
    Add<TclccText>("help", help);
    Add<TclccText>("?", help);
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
        record = Record(E_CPI_BadCommand, line);
        return;
    }
    // The command line reaches the same store as the chunk protocol, so it asks for the same login: only the
    // words that log in, log out or explain need none.
    static const std::set<std::string> open{"login", "logout", "exit", "quit", "bye", "help", "?"};
    if (!open.count(line)) {
        Intf<IglosSession> session = thread.GetSession();
        // "session" may still say that the bound session has ended.
        if (!session || (!session->IsValid() && line != "session")) {
            record = Record(E_HALD_NoConnection, "Must be logged in first. Command rejected.");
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
