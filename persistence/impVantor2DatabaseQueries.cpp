// The database adapter's utilities: metadata-cache tags, query-tool versions, the server's status and users.

#include "persistence/impVantor2Database.h"

#include "persistence/client/qdData.h"
#include "persistence/client/qdObjects.h"
#include "persistence/client/qdTag.h"

#include <climits>

#include "foundation/base/streams/intSerializer.h"
#include "foundation/framework/system/intSchema.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Format.h"
#include "persistence/uZDXML.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

using namespace BaseRuntime;

namespace BaseStore {

namespace {

const TerrSeveritySet QueriesSuccessSet{esSuccess, esInformational};
// The independent entity that keeps the query tools' versions, one "name=version" line per tool.
const char* const QueryToolVersionsId = "E9688D48F95B49F08A28F7D1E2170E5C";

Rtl::Variant TextOrAny(const std::string& text) { return text.empty() ? Rtl::Variant() : Rtl::Variant(text); }

} // namespace

void TVantorDatabase::CreateXMCTags(const TqdStrings& tags) {
    AssertConnected("CreateXMCTags");
    std::vector<Rtl::Intf<IqdTag>> list;
    for (const auto& text : tags) list.push_back(CoqdTag::CreateInstance(text));
    TqdErrors errors;
    Rtl::Intf<ItcError> result;
    FClient->CreateTags(list, errors, result);
    Check(result.get(), QueriesSuccessSet, "Unable to add tags to Vantor's XML metadata cache!");
    for (std::size_t i = 0; i < errors.size(); ++i) {
        ItcError* e = errors[i].get();
        if (e && e->GetSeverity() == esError && e->GetIdentifier() == "BADTAGEXISTS") continue;
        Check(e, QueriesSuccessSet,
              "Unable to add \"" + (i < tags.size() ? tags[i] : std::string()) +
                  "\" tag to Vantor's XML metadata cache (other tags may have been successfully added)!");
    }
}

void TVantorDatabase::DeleteXMCTags(const TqdStrings& tagIds) {
    AssertConnected("DeleteXMCTags");
    TqdErrors errors;
    Rtl::Intf<ItcError> result;
    FClient->DeleteTags(tagIds, errors, result);
    Check(result.get(), QueriesSuccessSet, "Unable to delete tags from Vantor's XML metdata cache!");
    for (std::size_t i = 0; i < errors.size(); ++i) {
        ItcError* e = errors[i].get();
        if (e && e->GetSeverity() == esWarning && e->GetIdentifier() == "NOLMETADATAFOUND") continue;
        Check(e, QueriesSuccessSet,
              "Unable to delete \"" + (i < tagIds.size() ? tagIds[i] : std::string()) +
                  "\" tag from Vantor's XML metadata cache (other tags may have been successfully deleted)!");
    }
}

TqdStrings TVantorDatabase::ReadXMLMetaDataCache() {
    AssertConnected("ReadXMLMetaDataCache");
    TqdStrings tags;
    Rtl::Intf<ItcError> result;
    FClient->TagList(tags, result);
    Check(result.get(), QueriesSuccessSet, "Unable to read the Vantor XML metadata cache!");
    return tags;
}

void TVantorDatabase::RebuildXMLCache() {
    AssertConnected("RebuildXMLCache");
    Rtl::Intf<ItcError> result;
    FClient->RebuildXMLCache(result);
    Check(result.get(), QueriesSuccessSet, "Unable to rebuild the Vantor query cache!");
}

void TVantorDatabase::GetQueryToolVersions(Rtl::TStrings* versions) {
    AssertConnected("GetQueryToolVersions");
    versions->Clear();
    Rtl::Intf<IqdEntity> entity;
    Rtl::Intf<ItcError> result;
    FClient->ReadEntity(QueryToolVersionsId, entity, result);
    CheckConnection(result.get());
    if (result && result->GetSeverity() < esWarning && entity && entity->GetData())
        versions->SetText(entity->GetData()->GetAsText());
}

void TVantorDatabase::SetQueryToolVersions(Rtl::TStrings* versions) {
    AssertConnected("SetQueryToolVersions");
    Rtl::Intf<IqdData> data = CoqdData::CreateInstance(dtText, versions->Text());
    Rtl::Intf<ItcError> result;
    FClient->LockEntity(QueryToolVersionsId, lsMutex, result);
    CheckConnection(result.get());
    if (qdUtil::Succeeded(result.get())) {
        auto unlock = [&] {
            Rtl::Intf<ItcError> unlocked;
            FClient->UnlockEntity(QueryToolVersionsId, lsMutex, unlocked);
            Check(unlocked.get(), QueriesSuccessSet, "Could not release write lock on Query Tag Version entity.");
        };
        try {
            Rtl::Intf<IqdEntity> entity;
            result = nullptr;
            FClient->ReadEntity(QueryToolVersionsId, TqdEntityParts{epID, epRevision, epType}, entity, result);
            Check(result.get(), QueriesSuccessSet, "Could not retrieve Query Tag Version entity, even after successful lock.");
            entity->SetData(data.get());
            TqdUpdateResult updated;
            FClient->UpdateEntity(entity.get(), updated);
            Check(updated.Error.get(), QueriesSuccessSet, "Could not update Query Tag Version entity.");
        } catch (...) {
            try {
                unlock();
            } catch (const std::exception&) {
                // The first failure is the one to report.
            }
            throw;
        }
        unlock();
        return;
    }
    Rtl::Intf<IqdEntity> entity = CoqdEntity::CreateInstance(QueryToolVersionsId, etIndependent, data.get(), -1);
    std::string id;
    std::int64_t revision = -1;
    result = nullptr;
    FClient->CreateEntity(entity.get(), id, revision, result);
    Check(result.get(), QueriesSuccessSet, "Could not create Query Tag Version entity.");
}

Rtl::Intf<IQueryVersionMgr> TVantorDatabase::GetQueryVersionMgr() {
    return Rtl::Intf<IQueryVersionMgr>(
        Rtl::New<TVantorQueryVersionMgr>(static_cast<IVantor2Utilities*>(this), FQueryTools));
}

void TVantorDatabase::InitializeNewDatabase() { GetQueryVersionMgr()->Update(); }

void TVantorDatabase::GetDbUserNames(Rtl::TStrings* names) {
    AssertConnected("GetDbUserNames");
    names->Clear();
    TqdReadCookieResults cookies;
    Rtl::Intf<ItcError> result;
    FClient->ReadAllCookiesByID({"UserName"}, cookies, result);
    if (result && result->GetSeverity() >= esWarning) return;
    for (const auto& c : cookies)
        if (c.Cookie) names->Add(c.Cookie->GetValue());
}

void TVantorDatabase::FetchNotifications() {
    AssertConnected("FetchNotifications");
    FClient->FetchNotifications();
}

std::string TVantorDatabase::FetchStatus() {
    AssertConnected("FetchStatus");
    Rtl::Intf<IqdDevelopment> development = Rtl::Supports<IqdDevelopment>(FClient);
    if (!development) return {};
    std::string text;
    Rtl::Intf<ItcError> result;
    development->FetchStatus(text, result);
    Check(result.get(), QueriesSuccessSet, "Unable to Fetch Status");
    return text;
}

void TVantorDatabase::FlushDatabase() {
    AssertConnected("FlushDatabase");
    if (Rtl::Intf<IqdDevelopment> development = Rtl::Supports<IqdDevelopment>(FClient)) {
        Rtl::Intf<ItcError> result;
        development->FlushDatabase(result);
        Check(result.get(), QueriesSuccessSet, "Unable to Flush Database");
    }
}

std::int32_t TVantorDatabase::GetQueryBusyCount() { return impVantor2Database::QueueSizeOfStatus(FetchStatus()); }

std::int32_t impVantor2Database::QueueSizeOfStatus(const std::string& status) {
    Rtl::Intf<IxmlRoot> root = CoxmlRoot::CreateInstance(status, true);
    Rtl::Intf<IxmlReader> node = root->GetReader();
    for (const char* step : {"halvern", "GLOS", "ZAVI", "XMC", "UpdateEngine", "QueueSize"}) {
        Rtl::Intf<IxmlReader> next;
        const std::int32_t count = node ? node->GetChildCount() : 0;
        for (std::int32_t i = 0; i < count && !next; ++i) {
            Rtl::Intf<IxmlReader> child = node->GetChild(i);
            if (child && child->GetTagName() == step) next = child;
        }
        if (!next) return -1;
        node = next;
    }
    std::int64_t value = 0;
    if (!Rtl::TryStrToInt64(Rtl::Trim(node->GetValue()), value) || value < INT32_MIN || value > INT32_MAX) return -1;
    return static_cast<std::int32_t>(value);
}

bool TVantorDatabase::GetIsQueryBusy() { return GetQueryBusyCount() > 0; }

// ---- Queries and the folder entries of objects

Rtl::Intf<IPersistentProxy> TQueryResults::GetItems(std::int32_t index) {
    if (index < 0 || index >= GetCount())
        throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<std::size_t>(index)];
}

void TQueryResults::Delete(std::int32_t index) {
    GetItems(index);
    FItems.erase(FItems.begin() + index);
}

bool TQueryResults::Contains(const std::string& objectId) {
    for (const auto& p : FItems)
        if (p->GetObjectId() == objectId) return true;
    return false;
}

TEMPersistentProxy::TEMPersistentProxy(const std::string& objectId, const std::string& parentId,
                                       Rtl::IInterface* entry)
    : FObjectId(objectId), FParentId(parentId) {
    if (!entry) return;
    if (Rtl::Intf<IFolderEntry> e = Rtl::Supports<IFolderEntry>(entry)) FName = e->GetName();
    if (Rtl::Intf<IBasePersistenceCapable> pc = Rtl::Supports<IBasePersistenceCapable>(entry)) {
        FObjClass = pc->GetObjClass();
        FOwnerId = pc->GetOwnerId();
    }
    // A hit's dates are its folder entry's: the entry carries the filed object's creation and modification times,
    // and the object itself is not loaded for a query.
    if (Rtl::Intf<IFSCapable> fs = Rtl::Supports<IFSCapable>(entry)) {
        FCreated = fs->GetCreated();
        FLastModified = fs->GetLastModified();
    } else if (Rtl::Intf<IFolderEntry> e = Rtl::Supports<IFolderEntry>(entry)) {
        FCreated = e->GetCreated();
        FLastModified = e->GetLastModified();
    }
    if (Rtl::Intf<IObjectEntry> oe = Rtl::Supports<IObjectEntry>(entry)) FSummary = oe->GetSummary();
}

std::string TEMPersistentProxy::GetPath() {
    if (FPath.empty() && FPersistenceMgr) {
        // The manager is asked once: a folder that is gone now is not looked for again.
        const Rtl::Intf<IPersistenceMgr> mgr = std::move(FPersistenceMgr);
        FPersistenceMgr = nullptr;
        if (Rtl::Intf<IFolder> folder = mgr->LoadFolder(FParentId)) FPath = folder->GetPath("/");
    }
    return FPath;
}

Rtl::Intf<IqdLink> TVantorDatabase::GetFolderEntryLink(const std::string& id) {
    TqdReadLinkResults links;
    Rtl::Intf<ItcError> result;
    FClient->ReadEntityLinks(id, TqdEntityLinkTypes{elEntityB}, links, result);
    Check(result.get(), QueriesSuccessSet, "Unable to read folder entry link");
    if (links.size() != 1)
        throw EDatabase(NelkoFmt, "Received invalid number of entity links (%d) for id %s from a call to ReadEntityLinks!",
                        {std::int32_t(links.size()), id}, 101810, NelkoES_Warning);
    Check(links[0].Error.get(), QueriesSuccessSet, "Unable to read folder entry link");
    return links[0].Link;
}

Rtl::Intf<IFolderEntry> TVantorDatabase::UpdateEntryFromLink(IqdLink* link, IFolderEntry* entry) {
    Rtl::Intf<IqdData> data = link->GetData();
    if (!data || data->GetDataType() != dtXML)
        throw EDatabase("Loaded link with unsupported data type!", 101829, NelkoES_Warning);
    const std::string bytes = data->GetAsXML();
    const auto last = bytes.rfind('>');
    if (last == std::string::npos || uZDSystem::HashString(bytes.substr(0, last + 1)) != bytes.substr(last + 1))
        throw EDatabase("Checksum failure!", 101817, NelkoES_Warning,
                        "The object's data does not match its checksum. It has been corrupted and cannot be opened.");
    TSimpleClassCreator creator;
    if (FFolderFactory) creator = FFolderFactory->GetOnCreateObject();
    Rtl::Intf<IQblStreamErrorLog> log;
    Rtl::Intf<Rtl::IInterface> read =
        uZDXML::XMLStringToObject(bytes.substr(0, last + 1), log, entry, nullptr, true, false, true, creator);
    Rtl::Intf<IFolderEntry> result = Rtl::Supports<IFolderEntry>(read);
    if (!result) throw EDatabase("Loaded link with unsupported data type!", 101829, NelkoES_Warning);
    Rtl::Intf<IBasePersistenceCapable> pc = Rtl::Supports<IBasePersistenceCapable>(result);
    EvaluateXMLConvErrors(pc.get(), log.get());
    if (Rtl::Intf<IBasePCImpl> impl = Rtl::Supports<IBasePCImpl>(result)) impl->SetObjectId(link->GetID());
    if (Rtl::Intf<IFolderEntryImpl> impl = Rtl::Supports<IFolderEntryImpl>(result)) {
        impl->SetParentId(link->GetEntityA());
        impl->SetTargetId(link->GetEntityB());
        impl->SetIsPersistent(true);
    }
    if (pc)
        if (Rtl::Intf<IVantor2PersistenceInfo> info = PersistenceInfoOf(pc.get(), true))
            info->SetRevision(link->GetRevision());
    return result;
}

Rtl::Intf<IQueryResults> TVantorDatabase::Query(const std::string& query, bool continueOnErrors, bool proxiesOnly) {
    AssertConnected("Query");
    Rtl::Intf<IQueryResults> results(Rtl::New<TQueryResults>());
    TqdQueryResultList hits;
    Rtl::Intf<ItcError> result;
    FClient->QueryCache(query, hits, true, result);
    CheckConnection(result.get());
    if (result && result->GetIdentifier() == "BADQUERY")
        Check<EBadQuery>(result.get(), TerrSeveritySet{esSuccess}, "Invalid query command");
    else
        Check<EQuery>(result.get(), QueriesSuccessSet, "Unable to Query");
    for (const auto& hit : hits) {
        try {
            if (proxiesOnly) {
                results->Add(Rtl::Intf<IPersistentProxy>(Rtl::New<TEMPersistentProxy>(hit.ID, "", nullptr)).get());
                continue;
            }
            Rtl::Intf<IqdLink> link = GetFolderEntryLink(hit.ID);
            Rtl::Intf<IFolderEntry> entry;
            if (FOnGetCachedObject) entry = Rtl::Supports<IFolderEntry>(FOnGetCachedObject(link->GetID()));
            if (!entry) entry = UpdateEntryFromLink(link.get(), nullptr);
            results->Add(Rtl::Intf<IPersistentProxy>(
                             Rtl::New<TEMPersistentProxy>(hit.ID, link->GetEntityA(), entry.get()))
                             .get());
        } catch (const Rtl::Exception& e) {
            if (!continueOnErrors) throw;
            impVantor2Database::ReportSilentError(100, NelkoES_Warning, e.Message());
        }
    }
    return results;
}

bool TVantorDatabase::ObjectExists(const std::string& id) {
    AssertConnected("ObjectExists");
    bool exists = false;
    Rtl::Intf<ItcError> result;
    FClient->EntityExists(id, exists, result);
    Check(result.get(), QueriesSuccessSet, "Unable to call EntityExists");
    return exists;
}

bool TVantorDatabase::ObjectHasLinks(const std::string& id) {
    AssertConnected("ObjectHasLinks");
    TqdReadLinkResults links;
    Rtl::Intf<ItcError> result;
    FClient->ReadEntityLinks(id, TqdEntityLinkTypes{elEntityA}, links, result);
    Check(result.get(), QueriesSuccessSet, "Unable to call ReadEntityLinks");
    return !links.empty();
}

bool TVantorDatabase::FolderEntryExists(const std::string& id) {
    AssertConnected("FolderEntryExists");
    TqdReadLinkResults links;
    Rtl::Intf<ItcError> result;
    FClient->ReadEntityLinks(id, TqdEntityLinkTypes{elEntityB}, links, result);
    CheckConnection(result.get());
    return qdUtil::Succeeded(result.get()) && links.size() == 1;
}

std::int32_t TVantorDatabase::GetFolderEntryCount(const std::string& folderId) {
    AssertConnected("GetFolderEntryCount");
    std::int32_t count = 0;
    Rtl::Intf<ItcError> result;
    FClient->ReadEntityLinkCount(folderId, TqdEntityLinkTypes{elEntityA}, count, result);
    Check(result.get(), QueriesSuccessSet, "Unable to get folder entry count!");
    return count;
}

// ---- Query version manager

TVantorQueryVersionMgr::TVantorQueryVersionMgr(IVantor2Utilities* utilities, TToolSource tools)
    : FUtilities(utilities), FTools(std::move(tools)) {}

std::vector<Rtl::Intf<IQueryTool>> TVantorQueryVersionMgr::Tools() {
    if (FTools) return FTools();
    std::vector<Rtl::Intf<IQueryTool>> tools;
    Rtl::Intf<ISchema> schema;
    try {
        schema = Schema();
    } catch (const Rtl::Exception&) {
        return tools; // no schema service: no query tools registered
    }
    Rtl::Intf<IObjectClassList> classes = schema->GetObjectClassList(intQuery::QueryToolCategory);
    for (std::int32_t i = 0; classes && i < classes->GetCount(); ++i)
        if (Rtl::Intf<IQueryTool> tool =
                Rtl::Supports<IQueryTool>(schema->CreateObject(classes->GetObjectClassItems(i).get(), nullptr, "")))
            tools.push_back(tool);
    return tools;
}

bool TVantorQueryVersionMgr::IsUpToDate() {
    Rtl::TStringList versions;
    FUtilities->GetQueryToolVersions(&versions);
    for (const auto& tool : Tools()) {
        const int i = versions.IndexOfName(tool->GetName());
        std::int64_t stored = 0;
        if (i < 0 || !Rtl::TryStrToInt64(versions.ValueFromIndex(i), stored) || stored < tool->GetVersion())
            return false;
    }
    return true;
}

void TVantorQueryVersionMgr::RebuildCache() { FUtilities->RebuildXMLCache(); }

void TVantorQueryVersionMgr::GetVersions(Rtl::TStrings* versions) { FUtilities->GetQueryToolVersions(versions); }

void TVantorQueryVersionMgr::RemoveVersion(const std::string& queryToolName) {
    Rtl::TStringList versions;
    FUtilities->GetQueryToolVersions(&versions);
    const int i = versions.IndexOfName(queryToolName);
    if (i < 0) return;
    versions.Delete(i);
    FUtilities->SetQueryToolVersions(&versions);
}

std::string TVantorQueryVersionMgr::DescriptorToTag(IQueryObjectDescriptor* descriptor) {
    Rtl::Intf<IqdTag> tag = CoqdTag::CreateInstance();
    tag->SetID(descriptor->GetName());
    switch (descriptor->GetValueType()) {
    case qtString: tag->SetTagType(ttString); break;
    case qtNumber: tag->SetTagType(ttNumeric); break;
    case qtDateTime: tag->SetTagType(ttDateTime); break;
    }
    if (!descriptor->GetValueAttributeName().empty()) {
        tag->SetAlignment(taAny);
        tag->SetSource(tsAttribute);
        tag->SetAttribute(descriptor->GetValueAttributeName());
    } else {
        tag->SetAlignment(descriptor->GetRootDescriptor() ? taRoot : taLeaf);
        tag->SetSource(tsNode);
    }
    for (std::int32_t i = 0; i < descriptor->GetItemCount(); ++i) {
        Rtl::Intf<IQueryDescriptorItem> step = descriptor->GetItems(i);
        tag->Add()->Assign(TextOrAny(step->GetTag()), TextOrAny(step->GetAttribute()), TextOrAny(step->GetValue()));
    }
    return tag->GetAsXML();
}

void TVantorQueryVersionMgr::Update() {
    Rtl::TStringList versions;
    FUtilities->GetQueryToolVersions(&versions);
    TqdStrings collected;
    for (const auto& tool : Tools()) {
        const std::string name = tool->GetName();
        int i = versions.IndexOfName(name);
        std::int64_t stored = 0;
        if (i < 0) {
            versions.Add(name + "=0");
            i = versions.IndexOfName(name);
        } else if (!Rtl::TryStrToInt64(versions.ValueFromIndex(i), stored)) {
            stored = 0;
        }
        if (stored < tool->GetVersion()) {
            TInterfaceDynArray descriptors;
            std::vector<std::string> removed;
            tool->GetDescriptors(static_cast<std::int32_t>(stored), descriptors, removed);
            if (!removed.empty()) FUtilities->DeleteXMCTags(removed);
            for (const auto& d : descriptors)
                if (Rtl::Intf<IQueryObjectDescriptor> descriptor = Rtl::Supports<IQueryObjectDescriptor>(d))
                    collected.push_back(DescriptorToTag(descriptor.get()));
            if (!collected.empty()) FUtilities->CreateXMCTags(collected);
            versions.SetValueFromIndex(i, std::to_string(tool->GetVersion()));
        }
    }
    FUtilities->SetQueryToolVersions(&versions);
    FUtilities->RebuildXMLCache();
}

} // namespace BaseStore
