#include "persistence/client/qdCPIFF.h"

#include "objectserver/shared/qdError.h"
#include "persistence/client/qdArchive.h"
#include "persistence/client/qdCookie.h"
#include "persistence/client/qdData.h"
#include "persistence/client/qdObjects.h"
#include "platform/rtl/Exceptions.h"

#include <optional>

using namespace BaseRuntime;
using namespace Vantor4;

namespace BaseStore {
namespace {

using namespace qdCPIFF;
using qdCommunication::IFFToError;
using qdUtil::HardFailure;

std::vector<Intf<ItcIFF>> Children(ItcIFF* chunk)
{
    std::vector<Intf<ItcIFF>> parts;
    chunk->Rewind();
    while (!chunk->GetEOT())
        parts.push_back(chunk->GetNextChunk());
    return parts;
}

std::string TextOf(ItcIFF* chunk)
{
    chunk->Rewind();
    return chunk->GetNextUPString();
}

std::int64_t QuadOf(ItcIFF* chunk)
{
    chunk->Rewind();
    return chunk->GetNextQuad();
}

Intf<ItcIFF> TextChunk(const std::string& header, const std::string& text)
{
    auto chunk = CotcIFF::CreateInstance(header);
    chunk->SetNextString(text);
    return chunk;
}

Intf<ItcIFF> RevisionChunk(std::int64_t revision)
{
    auto chunk = CotcIFF::CreateInstance("xREV");
    chunk->SetNextQuad(revision);
    return chunk;
}

Intf<ItcIFF> IdForm(const char* header, const char* idHeader, const TqdStrings& ids)
{
    auto form = CotcIFF::CreateInstance(header);
    for (const auto& id : ids)
        form->SetNextChunk(TextChunk(idHeader, id).get());
    return form;
}

Intf<ItcError> Uninitialized() { return CoqdError::CreateInstance(E_DVR_Uninitialized); }
Intf<ItcError> Make(TerrDovra code, const std::string& text = "", const std::string& detail = "")
{
    return CoqdError::CreateInstance(code, text, detail);
}

bool IsEMSG(ItcIFF* chunk) { return chunk && !chunk->GetIsEmpty() && chunk->GetHeader() == "EMSG"; }
bool IsCAT(ItcIFF* chunk) { return chunk && !chunk->GetIsEmpty() && chunk->GetIsCAT(); }
std::string HeaderOf(ItcIFF* chunk) { return chunk ? chunk->GetHeader() : std::string(); }

template <class T>
void InitArray(std::vector<T>& results, std::int64_t n, const std::function<T()>& init)
{
    results.clear();
    for (std::int64_t i = 0; i < n; ++i)
        results.push_back(init());
}

TqdCreateResult InitCreate() { return {Uninitialized(), -1, {}}; }
TqdReadEntityResult InitReadEntity() { return {nullptr, Uninitialized()}; }
TqdReadLinkResult InitReadLink() { return {Uninitialized(), nullptr, {}}; }
TqdReadCookieResult InitCookie() { return {Uninitialized(), nullptr}; }
TqdUpdateResult InitUpdate() { return {-1, Uninitialized()}; }
TqdArchiveResult InitArchive() { return {CoqdChangeLogEntry::CreateInstance(), Uninitialized()}; }
TqdArchivePurgeResult InitPurge() { return {{}, Uninitialized(), {}}; }

// ---- Counted replies: one decoder with the codes and texts of each.
struct TCountedSpec {
    const char* Name;
    TerrDovra Protocol;
    const char* NotBatch;
    const char* WrongChild;
    TerrDovra Success;
    TerrDovra Warning;
};

class TqdCPIFF : public Rtl::TInterfacedObject, public IqdCPIFF {
    TN_CLASS(TqdCPIFF, Rtl::TInterfacedObject, IqdCPIFF)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TqdCPIFF(IqdTCPClient* transport) : FTransport(transport) {}

    void Connect(Intf<ItcError>& error) override { FTransport->Connect(error); }
    void Disconnect(Intf<ItcError>& error) override { FTransport->Disconnect(error); }

    void CreateEntities(const TqdEntities& entities, TqdCreateResults& results, Intf<ItcError>& error) override
    {
        InitArray<TqdCreateResult>(results, std::ssize(entities), InitCreate);
        if (!Begin(error))
            return;
        const bool archive = FTransport->GetServerFeatures().Contains(sfArchive);
        auto request = CotcIFF::CreateInstance(archive ? "FORMENE1" : "FORMENEW");
        for (const auto& entity : entities)
            request->SetNextChunk(EntityToIFF(entity.get()).get());
        if (Exchange(request, error))
            DecodeCreateResults(request.get(), results, error, std::ssize(entities), true, archive);
    }
    void CreateLinks(const TqdLinks& links, TqdCreateResults& results, Intf<ItcError>& error) override
    {
        InitArray<TqdCreateResult>(results, std::ssize(links), InitCreate);
        if (!Begin(error))
            return;
        const bool archive = FTransport->GetServerFeatures().Contains(sfArchive);
        auto request = CotcIFF::CreateInstance(archive ? "FORMLNE1" : "FORMLNEW");
        for (const auto& link : links)
            request->SetNextChunk(LinkToIFF(link.get()).get());
        if (Exchange(request, error))
            DecodeCreateResults(request.get(), results, error, std::ssize(links), false, archive);
    }
    void DeleteEntities(const TqdStrings& ids, TqdErrors& results, Intf<ItcError>& error) override
    {
        DeleteThings(0, ids, results, error);
    }
    void DeleteLinks(const TqdStrings& ids, TqdErrors& results, Intf<ItcError>& error) override
    {
        DeleteThings(1, ids, results, error);
    }
    void DeleteCookies(const TqdStrings& keys, TqdErrors& results, Intf<ItcError>& error) override
    {
        DeleteThings(2, keys, results, error);
    }
    void DeleteTags(const TqdStrings& ids, TqdErrors& results, Intf<ItcError>& error) override
    {
        DeleteThings(3, ids, results, error);
    }
    void EntitiesExist(const TqdStrings& ids, std::vector<bool>& results, Intf<ItcError>& error) override
    {
        results.assign(ids.size(), false);
        TqdErrors items;
        Intf<ItcError> decoded;
        if (!SimpleErrorsCommand(IdForm("FORMNTT?", "NTID", ids), std::ssize(ids), items, decoded, false,
                                 std::nullopt, &error))
            return;
        // The decoder's status counts only when it is not a success; else the exchange's outcome stands.
        if (decoded->GetSeverity() >= esWarning)
            error = decoded;
        if (error->GetSeverity() >= esError)
            return;
        results.assign(items.size(), false);
        for (std::size_t i = 0; i < items.size(); ++i)
            results[i] = qdUtil::Succeeded(items[i].get());
    }
    void LockEntities(const TqdStrings& ids, const TqdLockStateList& modes, TqdErrors& results, Intf<ItcError>& error) override
    {
        LockCommand("FORMOLCK", "E", ids, modes, results, error);
    }
    void UnlockEntities(const TqdStrings& ids, const TqdLockStateList& modes, TqdErrors& results, Intf<ItcError>& error) override
    {
        LockCommand("FORMOULK", "E", ids, modes, results, error);
    }
    void LockLinks(const TqdStrings& ids, const TqdLockStateList& modes, TqdErrors& results, Intf<ItcError>& error) override
    {
        LockCommand("FORMOLCK", "L", ids, modes, results, error);
    }
    void UnlockLinks(const TqdStrings& ids, const TqdLockStateList& modes, TqdErrors& results, Intf<ItcError>& error) override
    {
        LockCommand("FORMOULK", "L", ids, modes, results, error);
    }
    void ReadEntities(const TqdStrings& ids, TqdEntityParts parts, TqdReadEntityResults& results, Intf<ItcError>& error) override
    {
        InitArray<TqdReadEntityResult>(results, std::ssize(ids), InitReadEntity);
        if (!Begin(error))
            return;
        auto form = IdForm("FORMERD?", "NTID", ids);
        Intf<ItcIFF> request = form;
        if (!(parts == AllEntityParts)) {
            auto prop = CotcIFF::CreateInstance("PROPERD?");
            static const char* const Markers[] = {"NTID", "xREV", "ETYP", "DATA"};
            for (int p = epID; p <= epData; ++p)
                if (parts.Contains(static_cast<TqdEntityPart>(p)))
                    prop->SetNextChunk(CotcIFF::CreateInstance(Markers[p]).get());
            request = CotcIFF::CreateInstance("LISTERD?");
            request->SetNextChunk(prop.get());
            request->SetNextChunk(form.get());
        }
        if (!Exchange(request, error))
            return;
        static const TCountedSpec Spec{
            "DecodeEntityResults", F_DVR_ProtocolBreakdown,
            "expected a CAT header from the server during DecodeEntityResults, but encountered something unexpected; header=",
            "an unexpected header came from the server during DecodeEntityResults; expected error or entity but header=",
            S_DVR_DecodeOK, W_DVR_ReadError};
        DecodeCounted<TqdReadEntityResult>(
            Spec, request.get(), results, error, std::ssize(ids), InitReadEntity,
            [](ItcIFF* child, TqdReadEntityResult& item, bool& warn) {
                if (IsEMSG(child)) {
                    item.Entity = nullptr;
                    item.Error = IFFToError(child);
                    warn = true;
                    return true;
                }
                if (child->GetHeader() == "FORMNTT ") {
                    item.Entity = IFFToEntity(child);
                    item.Error = Make(S_DVR_EntityRead);
                    return true;
                }
                return false;
            });
    }
    void UpdateEntities(const TqdEntities& entities, TqdUpdateResults& results, Intf<ItcError>& error) override
    {
        auto request = CotcIFF::CreateInstance("FORMEUPD");
        for (const auto& entity : entities)
            request->SetNextChunk(EntityToIFF(entity.get()).get());
        UpdateCommand(request, std::ssize(entities), results, error);
    }
    void UpdateLinks(const TqdLinks& links, TqdUpdateResults& results, Intf<ItcError>& error) override
    {
        auto request = CotcIFF::CreateInstance("FORMLUPD");
        for (const auto& link : links)
            request->SetNextChunk(LinkToIFF(link.get()).get());
        UpdateCommand(request, std::ssize(links), results, error);
    }
    void ReadEntityLinks(const std::string& id, TqdEntityLinkTypes kinds, TqdReadLinkResults& results, Intf<ItcError>& error) override
    {
        results.clear();
        if (!Begin(error))
            return;
        auto request = CotcIFF::CreateInstance("FORMELNK");
        request->SetNextChunk(TextChunk("NTID", id).get());
        if (auto filter = LinkKindsToIFF(kinds))
            request->SetNextChunk(filter.get());
        if (Exchange(request, error))
            DecodeLinkResults(request.get(), results, error, -1, true);
    }
    void CountEntityLinks(const std::string& id, TqdEntityLinkTypes kinds, std::int32_t& count, Intf<ItcError>& error) override
    {
        count = -1;
        if (!Begin(error, sfCountEntityLinks))
            return;
        auto request = CotcIFF::CreateInstance("FORMELCN");
        request->SetNextChunk(TextChunk("NTID", id).get());
        if (auto filter = LinkKindsToIFF(kinds))
            request->SetNextChunk(filter.get());
        if (!Exchange(request, error))
            return;
        if (IsEMSG(request.get()))
            error = IFFToError(request.get());
        else if (HeaderOf(request.get()) == "CNT ") {
            request->Rewind();
            count = request->GetNextLong();
            error = Make(S_DVR_DecodeOK);
        } else
            error = Make(E_DVR_ProtocolBreakdown,
                         "expected a CNT header from the server during DecodeXMLResult, but encountered something "
                         "unexpected; header=" + HeaderOf(request.get()));
    }
    void ReadLinks(const TqdStrings& ids, TqdReadLinkResults& results, Intf<ItcError>& error) override
    {
        InitArray<TqdReadLinkResult>(results, std::ssize(ids), InitReadLink);
        if (!Begin(error))
            return;
        auto request = IdForm("FORMLRD?", "LNID", ids);
        if (Exchange(request, error))
            DecodeLinkResults(request.get(), results, error, std::ssize(ids), false);
    }
    void CreateCookies(const TqdStrings& keys, const TqdStrings& values, TqdErrors& results, Intf<ItcError>& error) override
    {
        CookieWrite("FORMKNEW", keys, values, results, error);
    }
    void UpdateCookies(const TqdStrings& keys, const TqdStrings& values, TqdErrors& results, Intf<ItcError>& error) override
    {
        CookieWrite("FORMKUPD", keys, values, results, error);
    }
    void ClearAllCookies(Intf<ItcError>& error) override { StatusCommand(std::string("KK\x7FS"), "", error); }
    void FetchAllCookies(TqdReadCookieResults& results, Intf<ItcError>& error) override
    {
        CookieRead(CotcIFF::CreateInstance("KRD*"), -1, results, error);
    }
    void FetchAllCookiesByID(const TqdStrings& keys, TqdReadCookieResults& results, Intf<ItcError>& error) override
    {
        CookieRead(IdForm("FORMKKR%", "KKID", keys), -1, results, error);
    }
    void FetchSessionCookies(TqdReadCookieResults& results, Intf<ItcError>& error) override
    {
        CookieRead(CotcIFF::CreateInstance("KRDS"), -1, results, error);
    }
    void FetchCookies(const TqdStrings& keys, TqdReadCookieResults& results, Intf<ItcError>& error) override
    {
        CookieRead(IdForm("FORMKKRD", "KKID", keys), std::ssize(keys), results, error);
    }
    void BroadcastClientNotification(const std::string& text, Intf<ItcError>& error) override
    {
        StatusCommand("XMIT", text, error);
    }
    void NotificationListenStart(Intf<ItcError>& error) override { StatusCommand("LSTN", "", error); }
    void NotificationListenStop(Intf<ItcError>& error) override { StatusCommand("IGNR", "", error); }
    void NotificationFlush(TqdNotifications& results, Intf<ItcError>& error) override
    {
        results.clear();
        if (!Begin(error))
            return;
        auto request = CotcIFF::CreateInstance("!LST");
        if (!Exchange(request, error))
            return;
        DecodeList(request.get(), error, "DecodeNotificationResults", S_DVR_DecodeOK, "", [&](ItcIFF* child) {
            results.push_back(CopirnNotification::CreateInstance(child));
            return true;
        }, [&] { results.clear(); });
    }
    void CreateTag(const TqdStrings& tags, TqdErrors& results, Intf<ItcError>& error) override
    {
        auto request = CotcIFF::CreateInstance("FORMXNE1");
        for (const auto& tag : tags)
            request->SetNextChunk(TagXMLToIFF(tag).get());
        SimpleErrorsCommand(request, std::ssize(tags), results, error);
    }
    void CreateTagOld(const TqdTagList& tags, TqdErrors& results, Intf<ItcError>& error) override
    {
        auto request = CotcIFF::CreateInstance("FORMXNE1");
        for (const auto& tag : tags)
            request->SetNextChunk(TagEntryToIFF(tag).get());
        SimpleErrorsCommand(request, std::ssize(tags), results, error);
    }
    void ListLocks(TqdLockList& results, Intf<ItcError>& error) override
    {
        results.clear();
        if (!Begin(error))
            return;
        auto request = CotcIFF::CreateInstance("LLST");
        if (!Exchange(request, error))
            return;
        DecodeList(
            request.get(), error, "DecodeLockResults", S_DVR_DecodeOK,
            "an unexpected header came from the server during DecodeLockResults; expected lock but header=",
            [&](ItcIFF* child) {
                if (child->GetHeader() != "LOCK")
                    return false;
                auto lock = IFFToLock(child);
                if (lock.LockType == rltInvalid)
                    throw TListFault{E_DVR_ProtocolBreakdown, "failed to decode lock chunk from server"};
                results.push_back(lock);
                return true;
            },
            [&] { results.clear(); });
    }
    void QueryCache(const std::string& query, bool wait, TqdQueryResultList& results, Intf<ItcError>& error) override
    {
        results.clear();
        if (!Begin(error))
            return;
        Intf<ItcIFF> request;
        if (FTransport->GetServerFeatures().Contains(sfAsyncXMCUpdates)) {
            request = CotcIFF::CreateInstance("LISTX?OB");
            if (wait)
                request->SetNextChunk(CotcIFF::CreateInstance("WIB ").get());
            request->SetNextChunk(TextChunk("TEXT", query).get());
        } else
            request = TextChunk("X?NT", query);
        if (!Exchange(request, error))
            return;
        DecodeList(
            request.get(), error, "DecodeQueryResults", S_DVR_DecodeOK,
            "an unexpected header came from the server during DecodeQueryResults; expected entity or link ID but header=",
            [&](ItcIFF* child) {
                if (child->GetHeader() == "NTID")
                    results.push_back({rqrEntity, TextOf(child)});
                else if (child->GetHeader() == "LNID")
                    results.push_back({rqrLink, TextOf(child)});
                else
                    return false;
                return true;
            },
            [&] { results.clear(); });
    }
    void RebuildXMLCache(Intf<ItcError>& error) override { StatusCommand("XCRB", "", error); }
    void ListTagsOld(TqdTagList& results, Intf<ItcError>& error) override
    {
        results.clear();
        ListTagsCommand(error, "DecodeTagResults", [&](ItcIFF* child) {
            if (child->GetHeader() == "FORMXDM1")
                results.push_back(IFFToTagEntry(child));
            else if (child->GetHeader() == "FORMXDMC")
                results.push_back(IFFToTagEntryOld(child));
            else
                return false;
            return true;
        }, [&] { results.clear(); });
    }
    void ListTags(TqdStrings& results, Intf<ItcError>& error) override
    {
        results.clear();
        ListTagsCommand(error, "DecodeTagTextResults", [&](ItcIFF* child) {
            if (child->GetHeader() != "FORMXDM1" && child->GetHeader() != "FORMXDMC")
                return false;
            results.push_back(IFFToTagText(child));
            return true;
        }, [&] { results.clear(); });
    }
    void VersionInformation(TqdVersions& results, Intf<ItcError>& error) override
    {
        results.clear();
        if (!Begin(error))
            return;
        auto request = CotcIFF::CreateInstance("VER?");
        if (!Exchange(request, error))
            return;
        DecodeList(
            request.get(), error, "DecodeVersionResults", S_DVR_ReadOK,
            "an unexpected header came from the server during DecodeVersionResults; expected version but header=",
            [&](ItcIFF* child) {
                if (child->GetHeader() != "VER ")
                    return false;
                results.push_back(IFFToVersion(child));
                return true;
            },
            [&] { results.clear(); });
    }
    void EnableSharedMemoryTransfers(Intf<ItcError>& error) override { FTransport->EnableSharedMemoryTransfers(error); }
    void DisableSharedMemoryTransfers(Intf<ItcError>& error) override { FTransport->DisableSharedMemoryTransfers(error); }

    void Archive_CreateEntities(const TqdEntities& entities, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        ArchiveObjects("FORMaNEW", entities.size(), notes, results, error,
                       [&](std::size_t i) { return EntityToIFF(entities[i].get()); });
    }
    void Archive_CreateLinks(const TqdLinks& links, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        ArchiveObjects("FORMaNEW", links.size(), notes, results, error, [&](std::size_t i) { return LinkToIFF(links[i].get()); });
    }
    void Archive_DeleteEntities(const TqdStrings& ids, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        ArchiveObjects("FORMaDEL", ids.size(), notes, results, error, [&](std::size_t i) { return TextChunk("NTID", ids[i]); });
    }
    void Archive_DeleteLinks(const TqdStrings& ids, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        ArchiveObjects("FORMaDEL", ids.size(), notes, results, error, [&](std::size_t i) { return TextChunk("LNID", ids[i]); });
    }
    void Archive_UpdateEntities(const TqdEntities& entities, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        ArchiveObjects("FORMaUPD", entities.size(), notes, results, error,
                       [&](std::size_t i) { return EntityToIFF(entities[i].get()); });
    }
    void Archive_UpdateLinks(const TqdLinks& links, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        ArchiveObjects("FORMaUPD", links.size(), notes, results, error, [&](std::size_t i) { return LinkToIFF(links[i].get()); });
    }
    void Archive_PurgeEntityArchives(const TqdStrings& ids, TqdArchivePurgeResults& results, Intf<ItcError>& error) override
    {
        Archive_PurgeObjectArchives("NTID", ids, results, error);
    }
    void Archive_PurgeLinkArchives(const TqdStrings& ids, TqdArchivePurgeResults& results, Intf<ItcError>& error) override
    {
        Archive_PurgeObjectArchives("LNID", ids, results, error);
    }
    void Archive_ReadEntity(const std::string& id, std::int64_t revision, Intf<IqdEntity>& entity, Intf<ItcError>& error) override
    {
        entity = nullptr;
        auto reply = ArchiveRead("NTID", id, revision, error);
        if (!reply)
            return;
        if (IsEMSG(reply.get()))
            error = IFFToError(reply.get());
        else if (reply->GetHeader() == "FORMNTT ") {
            entity = IFFToArchivedEntity(reply.get());
            error = Make(S_DVR_EntityRead);
        } else
            error = Make(F_DVR_ProtocolBreakdown, "an unexpected header came from the server during "
                                                  "DecodeArchivedEntityResult; expected error or entity but header=" +
                                                      reply->GetHeader());
    }
    void Archive_ReadLink(const std::string& id, std::int64_t revision, Intf<IqdLink>& link, Intf<ItcError>& error) override
    {
        link = nullptr;
        auto reply = ArchiveRead("LNID", id, revision, error);
        if (!reply)
            return;
        if (IsEMSG(reply.get()))
            error = IFFToError(reply.get());
        else if (reply->GetHeader() == "FORMLINK") {
            link = IFFToArchivedLink(reply.get());
            error = Make(S_DVR_LinkRead);
        } else
            error = Make(F_DVR_ProtocolBreakdown, "an unexpected header came from the server during "
                                                  "DecodeArchivedLinkResult; expected error or entity but header=" +
                                                      reply->GetHeader());
    }
    void Archive_ReadEntityChangeLog(const std::string& id, Intf<IqdObjectChangeLog>& log, Intf<ItcError>& error) override
    {
        Archive_ReadObjectChangeLog("NTID", id, log, error);
    }
    void Archive_ReadLinkChangeLog(const std::string& id, Intf<IqdObjectChangeLog>& log, Intf<ItcError>& error) override
    {
        Archive_ReadObjectChangeLog("LNID", id, log, error);
    }
    void Archive_RemoveEntityArchives(const TqdStrings& ids, const TqdRevisions& revisions, TqdErrors& results, Intf<ItcError>& error) override
    {
        Archive_RemoveObjectArchives("NTID", ids, revisions, results, error);
    }
    void Archive_RemoveLinkArchives(const TqdStrings& ids, const TqdRevisions& revisions, TqdErrors& results, Intf<ItcError>& error) override
    {
        Archive_RemoveObjectArchives("LNID", ids, revisions, results, error);
    }
    void SessionHeartbeatStop(Intf<ItcError>& error) override
    {
        HeartbeatCommand(CotcIFF::CreateInstance("HB- "), "Heartbeat disabled.", nullptr, error);
    }
    void SessionHeartbeatStart(std::int64_t interval, Intf<ItcError>& error) override
    {
        auto request = CotcIFF::CreateInstance("FORMHB+ ");
        auto hbi = CotcIFF::CreateInstance("HBI ");
        hbi->SetNextQuad(interval);
        request->SetNextChunk(hbi.get());
        HeartbeatCommand(request, "Heartbeat enabled.", nullptr, error);
    }
    void SessionHeartbeatStatus(Intf<ItcThreadedInteger>& status, Intf<ItcError>& error) override
    {
        status = CotcThreadedInteger::CreateInstance();
        HeartbeatCommand(CotcIFF::CreateInstance("HB? "), "Heartbeat retrieved.", status.get(), error);
    }

    void Ask_Debug(const std::string& query, std::string& text, Intf<ItcError>& error) override
    {
        TextCommand(TextChunk("X???", query), std::nullopt, "DecodeQuery", F_DVR_ProtocolBreakdown, text, error);
    }
    void DestroyDatabase(Intf<ItcError>& error) override { StatusCommand(std::string(4, '\x7F'), "", error); }
    void Echo(const std::string& text, Intf<ItcError>& error) override
    {
        if (!Begin(error))
            return;
        auto request = TextChunk("ECHO", text);
        FTransport->SendReceive(request, -2, error);
        if (qdUtil::Succeeded(error.get()) && IsEMSG(request.get()))
            error = IFFToError(request.get());
    }
    void FetchStatistics(std::string& xml, Intf<ItcError>& error) override
    {
        TextCommand(CotcIFF::CreateInstance("MONI"), sfStatistics, "DecodeXMLResult", E_DVR_ProtocolBreakdown, xml, error);
    }
    void FetchStatus(std::string& xml, Intf<ItcError>& error) override
    {
        TextCommand(CotcIFF::CreateInstance("STAT"), sfStatus, "DecodeXMLResult", E_DVR_ProtocolBreakdown, xml, error);
    }
    void FlushDatabase(Intf<ItcError>& error) override { StatusCommand(std::string("\x7F\x7F\x7F") + "F", "", error); }
    std::string GetHost() override { return FTransport->GetHost(); }
    std::int32_t GetPort() override { return FTransport->GetPort(); }

private:
    struct TListFault {
        TerrDovra Code;
        std::string Text;
    };

    // Steps 2 to 4 of every command: connected, parallel arrays of equal length, the feature present.
    bool Begin(Intf<ItcError>& error, std::optional<TqdServerFeature> feature = std::nullopt, bool mismatch = false)
    {
        error = nullptr;
        if (!FTransport->GetConnected())
            error = Make(E_DVR_NotConnected);
        if (mismatch)
            error = Make(F_DVR_ParameterCountMismatch);
        if (error)
            return false;
        if (feature && !FTransport->GetServerFeatures().Contains(*feature)) {
            error = Make(E_DVR_FeatureNotAvailable, "This command requires support for " + FeatureText(*feature));
            return false;
        }
        return true;
    }

    // Step 5 and the check of step 6: false when the exchange failed hard.
    bool Exchange(Intf<ItcIFF>& chunk, Intf<ItcError>& error)
    {
        FTransport->SendReceive(chunk, -2, error);
        return !HardFailure(error.get()) && chunk;
    }

    void StatusCommand(const std::string& header, const std::string& text, Intf<ItcError>& error)
    {
        if (!Begin(error))
            return;
        auto request = text.empty() ? CotcIFF::CreateInstance(header) : TextChunk(header, text);
        if (!Exchange(request, error))
            return;
        if (IsEMSG(request.get()))
            error = IFFToError(request.get());
        else
            error = Make(E_DVR_ProtocolBreakdown,
                         "expected an error header from the server during DecodeErrorResult, but encountered "
                         "something unexpected; header=" + HeaderOf(request.get()));
    }

    void TextCommand(Intf<ItcIFF> request, std::optional<TqdServerFeature> feature, const char* decoder,
                     TerrDovra protocol, std::string& text, Intf<ItcError>& error)
    {
        text.clear();
        if (!Begin(error, feature) || !Exchange(request, error))
            return;
        if (IsEMSG(request.get()))
            error = IFFToError(request.get());
        else if (HeaderOf(request.get()) == "TEXT") {
            text = TextOf(request.get());
            error = Make(S_DVR_DecodeOK);
        } else
            error = Make(protocol, std::string("expected a TEXT header from the server during ") + decoder +
                                       ", but encountered something unexpected; header=" + HeaderOf(request.get()));
    }

    void HeartbeatCommand(Intf<ItcIFF> request, const char* okText, ItcThreadedInteger* status, Intf<ItcError>& error)
    {
        if (!Begin(error) || !Exchange(request, error))
            return;
        if (IsEMSG(request.get())) {
            error = IFFToError(request.get());
            return;
        }
        if (HeaderOf(request.get()) != "HBST") {
            error = Make(E_DVR_ConversionFailed, "HBST returned unknown header", HeaderOf(request.get()));
            return;
        }
        error = Make(S_DVR_DataSent, okText);
        if (!status)
            return;
        request->Rewind();
        const std::int64_t interval = request->GetNextQuad();
        status->SetValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(interval & 0xFFFFFFFF)), true);
        const char state = request->GetNextChar();
        if (state == 'D')
            status->Clear(true);
        else if (state != 'E')
            error = Make(E_DVR_ConversionFailed, "HBST returned unknown status ", std::string(1, state));
    }

    void DeleteThings(int kind, const TqdStrings& ids, TqdErrors& results, Intf<ItcError>& error)
    {
        static const char* const Forms[] = {"FORMEDEL", "FORMLDEL", "FORMKDEL", "FORMXDEL"};
        static const char* const Ids[] = {"NTID", "LNID", "KKID", "XCID"};
        if (kind < 0 || kind > 3)
            throw Rtl::ERangeError("Unknown ordinal value encountered in TqdCPIFF.DeleteThings. Ord(aType)=" +
                                   std::to_string(kind) + ". Internal ID={73A1989E-4D81-456A-9BB0-618E2A8F3DB9}");
        SimpleErrorsCommand(IdForm(Forms[kind], Ids[kind], ids), std::ssize(ids), results, error);
    }

    // A command answered by DecodeErrorResults; false when nothing was decoded.
    // Exchanged: where the exchange's own outcome goes when the caller wants it apart from the decoder's.
    bool SimpleErrorsCommand(Intf<ItcIFF> request, std::int64_t count, TqdErrors& results, Intf<ItcError>& error,
                             bool mismatch = false, std::optional<TqdServerFeature> feature = std::nullopt,
                             Intf<ItcError>* exchanged = nullptr)
    {
        InitArray<Intf<ItcError>>(results, count, Uninitialized);
        if (!Begin(error, feature, mismatch) || !Exchange(request, error)) {
            if (exchanged)
                *exchanged = error;
            return false;
        }
        if (exchanged)
            *exchanged = error;
        static const TCountedSpec Spec{
            "DecodeErrorResults", E_DVR_ProtocolBreakdown,
            "expected an error header from the server during DecodeErrorResults, but encountered something unexpected; header=",
            "an unexpected header came from the server during DecodeErrorResults; expected error but header=",
            S_DVR_DecodeOK, S_DVR_DecodeOK};
        DecodeCounted<Intf<ItcError>>(Spec, request.get(), results, error, count, Uninitialized,
                                      [](ItcIFF* child, Intf<ItcError>& item, bool&) {
                                          if (!IsEMSG(child))
                                              return false;
                                          item = IFFToError(child);
                                          return true;
                                      });
        return true;
    }

    void LockCommand(const char* header, const char* kind, const TqdStrings& ids, const TqdLockStateList& modes,
                     TqdErrors& results, Intf<ItcError>& error)
    {
        if (ids.size() != modes.size())
            throw Rtl::EConvertError("ObjectLocksToIFF: INTERNAL ERROR: Length(aObjectIDs) <> Length(aLockTypes)");
        auto request = CotcIFF::CreateInstance(header);
        static const char* const Modes[] = {"A", "M", "E"};
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto lock = CotcIFF::CreateInstance("LOCK");
            lock->SetNextLPString(kind);
            lock->SetNextLPString(ids[i]);
            lock->SetNextLPString("");
            lock->SetNextLPString(Modes[std::min<int>(modes[i], 2)]);
            request->SetNextChunk(lock.get());
        }
        SimpleErrorsCommand(request, std::ssize(ids), results, error);
    }

    void CookieWrite(const char* header, const TqdStrings& keys, const TqdStrings& values, TqdErrors& results,
                     Intf<ItcError>& error)
    {
        auto request = CotcIFF::CreateInstance(header);
        if (keys.size() == values.size())
            for (std::size_t i = 0; i < keys.size(); ++i) {
                auto cookie = CotcIFF::CreateInstance("FORMKK  ");
                cookie->SetNextChunk(TextChunk("KKID", keys[i]).get());
                cookie->SetNextChunk(TextChunk("KKVL", values[i]).get());
                request->SetNextChunk(cookie.get());
            }
        SimpleErrorsCommand(request, std::ssize(keys), results, error, keys.size() != values.size());
    }

    void CookieRead(Intf<ItcIFF> request, std::int64_t count, TqdReadCookieResults& results, Intf<ItcError>& error)
    {
        InitArray<TqdReadCookieResult>(results, std::max<std::int64_t>(count, 0), InitCookie);
        if (!Begin(error) || !Exchange(request, error))
            return;
        static const TCountedSpec Spec{
            "DecodeCookieResults", F_DVR_ProtocolBreakdown,
            "expected a CAT header from the server during DecodeCookieResults, but encountered something unexpected; header=",
            "an unexpected header came from the server during DecodeCookieResults; expected error or cookie but header=",
            S_DVR_DecodeOK, W_DVR_ReadError};
        DecodeCounted<TqdReadCookieResult>(Spec, request.get(), results, error, count, InitCookie,
                                           [](ItcIFF* child, TqdReadCookieResult& item, bool& warn) {
                                               if (IsEMSG(child)) {
                                                   item.Cookie = nullptr;
                                                   item.Error = IFFToError(child);
                                                   warn = true;
                                                   return true;
                                               }
                                               if (child->GetHeader() != "FORMKK  ")
                                                   return false;
                                               item.Cookie = IFFToCookie(child);
                                               item.Error = Make(S_DVR_CookieRead);
                                               return true;
                                           });
    }

    void UpdateCommand(Intf<ItcIFF> request, std::int64_t count, TqdUpdateResults& results, Intf<ItcError>& error)
    {
        InitArray<TqdUpdateResult>(results, count, InitUpdate);
        if (!Begin(error) || !Exchange(request, error))
            return;
        static const TCountedSpec Spec{
            "DecodeUpdateResults", E_DVR_ProtocolBreakdown,
            "expected a CAT header from the server during DecodeUpdateResults, but encountered something unexpected; header=",
            "an unexpected header came from the server during DecodeUpdateResults; expected error or revision number but header=",
            S_DVR_UpdateOK, W_DVR_UpdateError};
        DecodeCounted<TqdUpdateResult>(Spec, request.get(), results, error, count, InitUpdate,
                                       [](ItcIFF* child, TqdUpdateResult& item, bool& warn) {
                                           if (IsEMSG(child)) {
                                               item.NewRevision = -1;
                                               item.Error = IFFToError(child);
                                               warn = true;
                                               return true;
                                           }
                                           if (child->GetHeader() != "xREV")
                                               return false;
                                           item.NewRevision = QuadOf(child);
                                           item.Error = Make(S_DVR_UpdateOK);
                                           return true;
                                       });
    }

    void ListTagsCommand(Intf<ItcError>& error, const char* decoder, const std::function<bool(ItcIFF*)>& add,
                         const std::function<void()>& reset)
    {
        if (!Begin(error))
            return;
        auto request = CotcIFF::CreateInstance("XCR1");
        if (!Exchange(request, error))
            return;
        DecodeList(request.get(), error, decoder, S_DVR_DecodeOK,
                   "an unexpected header came from the server during DecodeTagResults; expected XMC tag but header=",
                   add, reset);
    }

    void ArchiveObjects(const char* itemHeader, std::size_t count, const TqdDatas& notes, TqdArchiveResults& results,
                        Intf<ItcError>& error, const std::function<Intf<ItcIFF>(std::size_t)>& object)
    {
        InitArray<TqdArchiveResult>(results, static_cast<std::int64_t>(count), InitArchive);
        if (!Begin(error, sfArchive, count != notes.size()))
            return;
        auto request = CotcIFF::CreateInstance("CAT HALD");
        for (std::size_t i = 0; i < count; ++i) {
            auto item = CotcIFF::CreateInstance(itemHeader);
            item->SetNextChunk(object(i).get());
            item->SetNextChunk(DataToIFF(notes[i].get()).get());
            request->SetNextChunk(item.get());
        }
        if (Exchange(request, error))
            DecodeArchiveResults(request.get(), results, error, static_cast<std::int64_t>(count));
    }

    Intf<ItcIFF> ArchiveRead(const char* idHeader, const std::string& id, std::int64_t revision, Intf<ItcError>& error)
    {
        if (!Begin(error, sfArchive))
            return nullptr;
        Intf<ItcIFF> request = CotcIFF::CreateInstance("FORMaRD?");
        request->SetNextChunk(TextChunk(idHeader, id).get());
        request->SetNextChunk(RevisionChunk(revision).get());
        return Exchange(request, error) ? request : nullptr;
    }

    void Archive_ReadObjectChangeLog(const char* idHeader, const std::string& id, Intf<IqdObjectChangeLog>& log,
                                     Intf<ItcError>& error)
    {
        log = CoqdObjectChangeLog::CreateInstance();
        if (!Begin(error, sfArchive))
            return;
        Intf<ItcIFF> request = CotcIFF::CreateInstance("FORMaARC");
        request->SetNextChunk(TextChunk(idHeader, id).get());
        if (!Exchange(request, error))
            return;
        Intf<ItcIFF> current = request;
        current->Rewind();
        while (IsCAT(current.get()) && !current->GetEOT()) {
            auto child = current->GetNextChunk();
            const std::string h = child->GetHeader();
            if (h == "EMSG" || h == "FORMNTT " || h == "FORMLINK") {
                current = child;
                current->Rewind();
            }
        }
        if (IsEMSG(current.get()))
            error = IFFToError(current.get());
        else if (HeaderOf(current.get()) == "FORMNTT " || HeaderOf(current.get()) == "FORMLINK") {
            for (const auto& part : Children(current.get()))
                if (part->GetHeader() == "FORMARCH") {
                    auto entry = CoqdChangeLogEntry::CreateInstance();
                    IFFToChangeLogEntry(part.get(), entry.get());
                    log->Add(entry.get());
                }
        } else
            error = Make(F_DVR_ProtocolBreakdown, "an unexpected header came from the server during "
                                                  "DecodeArchivedObjectHistory; expected error or entity but header=" +
                                                      HeaderOf(current.get()));
    }

    void Archive_RemoveObjectArchives(const char* idHeader, const TqdStrings& ids, const TqdRevisions& revisions,
                                      TqdErrors& results, Intf<ItcError>& error)
    {
        auto request = CotcIFF::CreateInstance("CAT HALD");
        if (ids.size() == revisions.size())
            for (std::size_t i = 0; i < ids.size(); ++i) {
                auto item = CotcIFF::CreateInstance("FORMaRM ");
                item->SetNextChunk(TextChunk(idHeader, ids[i]).get());
                item->SetNextChunk(RevisionChunk(revisions[i]).get());
                request->SetNextChunk(item.get());
            }
        SimpleErrorsCommand(request, std::ssize(ids), results, error, ids.size() != revisions.size(), sfArchiveRemoval);
    }

    void Archive_PurgeObjectArchives(const char* idHeader, const TqdStrings& ids, TqdArchivePurgeResults& results,
                                     Intf<ItcError>& error)
    {
        const auto count = std::ssize(ids);
        InitArray<TqdArchivePurgeResult>(results, count, InitPurge);
        if (!Begin(error, sfArchiveRemoval))
            return;
        auto request = IdForm("FORMaPRG", idHeader, ids);
        if (!Exchange(request, error))
            return;
        auto reset = [&] { InitArray<TqdArchivePurgeResult>(results, count, InitPurge); };
        auto fault = [&](const std::string& text) {
            error = Make(E_DVR_ProtocolBreakdown, text);
            reset();
        };
        if (IsEMSG(request.get())) {
            error = IFFToError(request.get());
            reset();
            return;
        }
        if (!IsCAT(request.get()))
            return fault("expected an error header from the server during DecodeErrorResults, but encountered "
                         "something unexpected; header=" + HeaderOf(request.get()));
        std::int64_t index = 0;
        for (const auto& child : Children(request.get())) {
            if (index >= count)
                return fault("too many chunks came back from the server during DecodeErrorResults; expected=" +
                             std::to_string(count) + "; header=" + request->GetHeader());
            auto& item = results[static_cast<std::size_t>(index)];
            if (IsEMSG(child.get()))
                item.Error = IFFToError(child.get());
            else if (child->GetIsLIST()) {
                Intf<ItcError> status = Make(S_DVR_PurgeOK);
                std::int64_t revision = -1;
                for (const auto& part : Children(child.get())) {
                    if (part->GetIsPROP()) {
                        for (const auto& p : Children(part.get())) {
                            if (p->GetHeader() == "NTID" || p->GetHeader() == "LNID")
                                item.ObjectID = TextOf(p.get());
                            else if (p->GetHeader() == "xREV") {
                                revision = QuadOf(p.get());
                                if (revision == INT64_MIN)
                                    revision = -1;
                            }
                        }
                    } else if (IsEMSG(part.get())) {
                        auto e = IFFToError(part.get());
                        item.Records.push_back({revision, e});
                        if (e->GetSeverity() > status->GetSeverity())
                            status = e;
                    }
                }
                item.Error = status;
            } else
                return fault("an unexpected header came from the server during DecodeErrorResults; expected error "
                             "but header=" + child->GetHeader());
            ++index;
        }
        if (index != count)
            return fault("an unexpected number of items came from the server during DecodeErrorResults; number "
                         "received=" + std::to_string(index) + "; number expected=" + std::to_string(count));
        error = Make(S_DVR_PurgeOK);
    }

    // ---- Decoders

    template <class T>
    void DecodeCounted(const TCountedSpec& spec, ItcIFF* reply, std::vector<T>& results, Intf<ItcError>& error,
                       std::int64_t expected, const std::function<T()>& init,
                       const std::function<bool(ItcIFF*, T&, bool&)>& decode)
    {
        const bool unknown = expected < 0;
        auto reset = [&] { InitArray<T>(results, std::max<std::int64_t>(expected, 0), init); };
        if (IsEMSG(reply)) {
            error = IFFToError(reply);
            reset();
            return;
        }
        if (!IsCAT(reply)) {
            error = Make(spec.Protocol, spec.NotBatch + HeaderOf(reply));
            reset();
            return;
        }
        InitArray<T>(results, unknown ? 256 : expected, init);
        std::int64_t index = 0;
        bool warn = false;
        reply->Rewind();
        while (!reply->GetEOT()) {
            auto child = reply->GetNextChunk();
            if (!unknown && index >= expected) {
                error = Make(spec.Protocol, std::string("too many chunks came back from the server during ") +
                                                spec.Name + "; expected=" + std::to_string(expected) +
                                                "; header=" + reply->GetHeader());
                reset();
                return;
            }
            if (unknown && index >= std::ssize(results)) {
                const auto grown = std::ssize(results) * 16;
                while (std::ssize(results) < grown)
                    results.push_back(init());
            }
            if (!decode(child.get(), results[static_cast<std::size_t>(index)], warn)) {
                error = Make(spec.Protocol, spec.WrongChild + child->GetHeader());
                reset();
                return;
            }
            ++index;
        }
        if (unknown)
            results.resize(static_cast<std::size_t>(index));
        else if (index != expected) {
            error = Make(spec.Protocol, std::string("an unexpected number of items came from the server during ") +
                                            spec.Name + "; number received=" + std::to_string(index) +
                                            "; number expected=" + std::to_string(expected));
            reset();
            return;
        }
        error = Make(warn ? spec.Warning : spec.Success);
    }

    void DecodeCreateResults(ItcIFF* reply, TqdCreateResults& results, Intf<ItcError>& error, std::int64_t expected,
                             bool entities, bool archive)
    {
        const std::string objectHeader = entities ? "FORMNTT " : "FORMLINK";
        const std::string idHeader = entities ? "NTID" : "LNID";
        const TerrDovra created = entities ? S_DVR_EntityCreated : S_DVR_LinkCreated;
        const std::string expectedHeader = archive ? objectHeader : idHeader;
        const std::string wrongChild =
            "an unexpected header came from the server during DecodeCreateResults; expected error or " +
            expectedHeader + " but header=";
        const TCountedSpec spec{
            "DecodeCreateResults", F_DVR_ProtocolBreakdown,
            "expected a CAT header from the server during DecodeCreateResults, but encountered something unexpected; header=",
            wrongChild.c_str(), S_DVR_CreateOK, W_DVR_ReadError};
        DecodeCounted<TqdCreateResult>(
            spec, reply, results, error, expected, InitCreate, [&](ItcIFF* child, TqdCreateResult& item, bool& warn) {
                if (IsEMSG(child)) {
                    item = {IFFToError(child), -1, {}};
                    warn = true;
                    return true;
                }
                if (child->GetHeader() != expectedHeader)
                    return false;
                if (!archive) {
                    item = {Make(created), -1, TextOf(child)};
                    return true;
                }
                auto parts = Children(child);
                if (parts.empty() || parts[0]->GetHeader() != idHeader) {
                    item.Error = Make(F_DVR_ProtocolBreakdown,
                                      "an unexpected header came from the server during DecodeCreateResults; expected " +
                                          idHeader + " but header=" + (parts.empty() ? "" : parts[0]->GetHeader()));
                    warn = true;
                    return true;
                }
                item.NewID = TextOf(parts[0].get());
                if (parts.size() < 2 || parts[1]->GetHeader() != "xREV") {
                    item.Error = Make(F_DVR_ProtocolBreakdown,
                                      "an unexpected header came from the server during DecodeCreateResults; expected "
                                      "xREV but header=" + (parts.size() < 2 ? "" : parts[1]->GetHeader()));
                    warn = true;
                    return true;
                }
                item.NewRevision = QuadOf(parts[1].get());
                item.Error = Make(created);
                return true;
            });
    }

    static void DecodeArchiveItem(ItcIFF* child, TqdArchiveResult& item)
    {
        item = {nullptr, nullptr};
        if (IsEMSG(child)) {
            item.Error = IFFToError(child);
            return;
        }
        if (child->GetHeader() == "LISTARCH") {
            for (const auto& part : Children(child)) {
                if (IsEMSG(part.get()))
                    item.Error = IFFToError(part.get());
                else if (part->GetHeader() == "FORMARCH") {
                    item.ChangeLogEntry = CoqdChangeLogEntry::CreateInstance();
                    IFFToChangeLogEntry(part.get(), item.ChangeLogEntry.get());
                }
            }
            if (!item.Error && !item.ChangeLogEntry)
                item.Error = Make(E_DVR_ProtocolBreakdown,
                                  "not all of the expected headers came from the server during DecodeArchiveResults: "
                                  "Error data was not found. Archive data was not found.");
            return;
        }
        item.Error = Make(E_DVR_ProtocolBreakdown, "an unexpected header came from the server during "
                                                   "DecodeArchiveResults; expected error or revision number but header=" +
                                                       child->GetHeader());
    }

    void DecodeArchiveResults(ItcIFF* reply, TqdArchiveResults& results, Intf<ItcError>& error, std::int64_t expected)
    {
        if (!IsEMSG(reply) && !IsCAT(reply) && expected == 1) {
            results.resize(1);
            DecodeArchiveItem(reply, results[0]);
            return;
        }
        static const TCountedSpec Spec{
            "DecodeArchiveResults", E_DVR_ProtocolBreakdown,
            "expected a CAT header from the server during DecodArchiveResults, but encountered something unexpected; header=",
            "", S_DVR_UpdateOK, S_DVR_UpdateOK};
        DecodeCounted<TqdArchiveResult>(Spec, reply, results, error, expected, InitArchive,
                                        [](ItcIFF* child, TqdArchiveResult& item, bool&) {
                                            DecodeArchiveItem(child, item);
                                            return true;
                                        });
    }

    void DecodeLinkResults(ItcIFF* reply, TqdReadLinkResults& results, Intf<ItcError>& error, std::int64_t expected,
                           bool entityIDs)
    {
        auto reset = [&] { InitArray<TqdReadLinkResult>(results, std::max<std::int64_t>(expected, 0), InitReadLink); };
        auto fault = [&](const std::string& text) {
            error = Make(E_DVR_ProtocolBreakdown, text);
            reset();
        };
        if (IsEMSG(reply)) {
            error = IFFToError(reply);
            reset();
            return;
        }
        if (!IsCAT(reply) && !(reply && !reply->GetIsEmpty() && reply->GetIsLIST()))
            return fault("expected a CAT or LIST header from the server during DecodeLinkResults, but encountered "
                         "something unexpected; header=" + HeaderOf(reply));
        InitArray<TqdReadLinkResult>(results, std::max<std::int64_t>(expected, 0), InitReadLink);
        std::int64_t index = 0;
        bool warn = false;
        bool haveEntity = false;
        std::string entity;
        for (const auto& child : Children(reply)) {
            if (expected >= 0 && index >= expected)
                return fault("too many chunks came back from the server during DecodeLinkResults; expected=" +
                             std::to_string(expected) + "; header=" + reply->GetHeader());
            const std::string h = child->GetHeader();
            auto grow = [&] {
                if (index >= std::ssize(results))
                    while (std::ssize(results) < std::max<std::int64_t>(index * 2, 1))
                        results.push_back(InitReadLink());
            };
            if (IsEMSG(child.get())) {
                grow();
                results[static_cast<std::size_t>(index++)] = {IFFToError(child.get()), nullptr, entity};
                warn = true;
            } else if (h == "FORMLINK") {
                if (entityIDs && !haveEntity)
                    return fault("expected to find an entity ID before a link chunk during DecodeLinkResults, but "
                                 "found a link chunk first.");
                grow();
                results[static_cast<std::size_t>(index++)] = {Make(S_DVR_LinkRead), IFFToLink(child.get()), entity};
            } else if (h == "NTID") {
                if (!entityIDs)
                    return fault("No entity ID property expected, but one found during DecodeLinkResults.");
                entity = TextOf(child.get());
                haveEntity = true;
            } else
                return fault("an unexpected header came from the server during DecodeLinkResults; header=" + h);
        }
        results.resize(static_cast<std::size_t>(index));
        if (expected >= 0 && index != expected)
            return fault("an unexpected number of items came from the server during DecodeLinkResults; number "
                         "received=" + std::to_string(index) + "; number expected=" + std::to_string(expected));
        error = Make(warn ? W_DVR_ReadError : S_DVR_DecodeOK);
    }

    // List replies: EMSG, or a batch whose children Add accepts.
    void DecodeList(ItcIFF* reply, Intf<ItcError>& error, const std::string& decoder, TerrDovra success,
                    const std::string& wrongChild, const std::function<bool(ItcIFF*)>& add,
                    const std::function<void()>& reset)
    {
        if (IsEMSG(reply)) {
            error = IFFToError(reply);
            return;
        }
        if (!IsCAT(reply)) {
            error = Make(E_DVR_ProtocolBreakdown, "expected a CAT header from the server during " + decoder +
                                                      ", but encountered something unexpected; header=" +
                                                      HeaderOf(reply));
            return;
        }
        reply->Rewind();
        while (!reply->GetEOT()) {
            auto child = reply->GetNextChunk();
            try {
                if (!add(child.get())) {
                    error = Make(E_DVR_ProtocolBreakdown, wrongChild + child->GetHeader());
                    reset();
                    return;
                }
            } catch (const TListFault& fault) {
                error = Make(fault.Code, fault.Text);
                reset();
                return;
            }
        }
        error = Make(success);
    }

    Intf<IqdTCPClient> FTransport;
};

} // namespace

Intf<IqdCPIFF> CoqdCPIFF::CreateInstance(IqdTCPClient* transport)
{
    return Intf<IqdCPIFF>(static_cast<IqdCPIFF*>(Rtl::New<TqdCPIFF>(transport)));
}

} // namespace BaseStore
