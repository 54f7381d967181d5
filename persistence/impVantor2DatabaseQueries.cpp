// The database adapter's utilities: metadata-cache tags, query-tool versions, the server's status and users.

#include "persistence/impVantor2Database.h"

#include "persistence/client/qdData.h"
#include "persistence/client/qdObjects.h"
#include "persistence/client/qdTag.h"

#include <climits>

#include "foundation/framework/system/intSchema.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

using namespace BaseRuntime;

namespace BaseStore {

namespace {

const TerrSeveritySet SuccessSet{esSuccess, esInformational};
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
    Check(result.get(), SuccessSet, "Unable to add tags to Vantor's XML metadata cache!");
    for (std::size_t i = 0; i < errors.size(); ++i) {
        ItcError* e = errors[i].get();
        if (e && e->GetSeverity() == esError && e->GetIdentifier() == "BADTAGEXISTS") continue;
        Check(e, SuccessSet,
              "Unable to add \"" + (i < tags.size() ? tags[i] : std::string()) +
                  "\" tag to Vantor's XML metadata cache (other tags may have been successfully added)!");
    }
}

void TVantorDatabase::DeleteXMCTags(const TqdStrings& tagIds) {
    AssertConnected("DeleteXMCTags");
    TqdErrors errors;
    Rtl::Intf<ItcError> result;
    FClient->DeleteTags(tagIds, errors, result);
    Check(result.get(), SuccessSet, "Unable to delete tags from Vantor's XML metdata cache!");
    for (std::size_t i = 0; i < errors.size(); ++i) {
        ItcError* e = errors[i].get();
        if (e && e->GetSeverity() == esWarning && e->GetIdentifier() == "NOLMETADATAFOUND") continue;
        Check(e, SuccessSet,
              "Unable to delete \"" + (i < tagIds.size() ? tagIds[i] : std::string()) +
                  "\" tag from Vantor's XML metadata cache (other tags may have been successfully deleted)!");
    }
}

TqdStrings TVantorDatabase::ReadXMLMetaDataCache() {
    AssertConnected("ReadXMLMetaDataCache");
    TqdStrings tags;
    Rtl::Intf<ItcError> result;
    FClient->TagList(tags, result);
    Check(result.get(), SuccessSet, "Unable to read the Vantor XML metadata cache!");
    return tags;
}

void TVantorDatabase::RebuildXMLCache() {
    AssertConnected("RebuildXMLCache");
    Rtl::Intf<ItcError> result;
    FClient->RebuildXMLCache(result);
    Check(result.get(), SuccessSet, "Unable to rebuild the Vantor query cache!");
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
            Check(unlocked.get(), SuccessSet, "Could not release write lock on Query Tag Version entity.");
        };
        try {
            Rtl::Intf<IqdEntity> entity;
            result = nullptr;
            FClient->ReadEntity(QueryToolVersionsId, TqdEntityParts{epID, epRevision, epType}, entity, result);
            Check(result.get(), SuccessSet, "Could not retrieve Query Tag Version entity, even after successful lock.");
            entity->SetData(data.get());
            TqdUpdateResult updated;
            FClient->UpdateEntity(entity.get(), updated);
            Check(updated.Error.get(), SuccessSet, "Could not update Query Tag Version entity.");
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
    Check(result.get(), SuccessSet, "Could not create Query Tag Version entity.");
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
    Check(result.get(), SuccessSet, "Unable to Fetch Status");
    return text;
}

void TVantorDatabase::FlushDatabase() {
    AssertConnected("FlushDatabase");
    if (Rtl::Intf<IqdDevelopment> development = Rtl::Supports<IqdDevelopment>(FClient)) {
        Rtl::Intf<ItcError> result;
        development->FlushDatabase(result);
        Check(result.get(), SuccessSet, "Unable to Flush Database");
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
