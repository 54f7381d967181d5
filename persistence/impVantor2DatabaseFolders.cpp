// Folders and folder entries through the object-server database adapter: a folder is an entity, an entry a
// link from its folder (entity A) to its target (entity B), both with checksummed object data.

#include "persistence/impVantor2Database.h"

#include "persistence/client/qdData.h"
#include "persistence/client/qdObjects.h"
#include "persistence/uZDXML.h"

#include "foundation/util/xml/tcXML.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Format.h"
#include "platform/rtl/Exceptions.h"

using namespace BaseRuntime;

namespace BaseStore {

namespace {

const TerrSeveritySet SuccessSet{esSuccess, esInformational};

Rtl::Intf<IBasePersistenceCapable> PCOf(Rtl::IInterface* obj) {
    return intZDPersistence::AsBasePersistenceCapable(obj);
}

} // namespace

void TVantorDatabase::SaveFolder(IFolder* folder) {
    AssertConnected("SaveFolder");
    if (!folder) throw EDatabase("Passed unassigned folder to SaveFolder method!", 101819, NelkoES_Warning);
    Rtl::Intf<IBasePersistenceCapable> pc = PCOf(folder);
    Rtl::Intf<IVantor2PersistenceInfo> info = PersistenceInfoOf(pc.get(), true);
    const std::string xml = uZDXML::ObjectToXMLString(folder, true, true, false, 0);
    if (xml.empty())
        throw EDatabase(NelkoFmt, "Cannot save blank folder: Name: %s, ObjectID: %s",
                        {pc->GetName(), pc->GetObjectId()}, 101820, NelkoES_Warning);
    const TqdEntityType type = folder->GetParentFolder() ? etDependent : etIndependent;
    Rtl::Intf<IqdData> data = CoqdData::CreateInstance(dtXML, xml + uZDSystem::HashString(xml));
    Rtl::Intf<IqdEntity> entity = CoqdEntity::CreateInstance(pc->GetObjectId(), type, data.get(), info->GetRevision());
    if (pc->GetIsPersistent()) {
        TqdUpdateResult updated;
        FClient->UpdateEntity(entity.get(), updated);
        info->SetRevision(updated.NewRevision);
        Check(updated.Error.get(), SuccessSet, Core::Format("Unable to update entity for folder %s", {pc->GetName()}));
    } else {
        std::string id;
        std::int64_t revision = -1;
        Rtl::Intf<ItcError> result;
        FClient->CreateEntity(entity.get(), id, revision, result);
        info->SetRevision(revision);
        Check(result.get(), SuccessSet, Core::Format("Unable to create entity for folder %s", {pc->GetName()}));
    }
}

void TVantorDatabase::SaveFolderEntry(IFolderEntry* entry) {
    AssertConnected("SaveFolderEntry");
    if (!entry)
        throw EDatabase("Passed unassigned folder entry to SaveFolderEntry method!", 101821, NelkoES_Warning);
    Rtl::Intf<IBasePersistenceCapable> pc = PCOf(entry);
    Rtl::Intf<IFolderEntryImpl> impl = Rtl::Supports<IFolderEntryImpl>(entry);
    Rtl::Intf<IVantor2PersistenceInfo> info = PersistenceInfoOf(pc.get(), true);
    const std::string xml = uZDXML::ObjectToXMLString(entry, true, true, false, 0);
    if (xml.empty())
        throw EDatabase(NelkoFmt, "Cannot save blank folder entry: Name: %s, ObjectID: %s, Type: %s",
                        {pc->GetName(), pc->GetObjectId(),
                         std::string(Rtl::Supports<ISubFolderEntry>(entry) ? "Sub-folder" : "Object")},
                        101822, NelkoES_Warning);
    Rtl::Intf<IqdLink> link = CoqdLink::CreateInstance(
        pc->GetObjectId(), impl ? impl->GetParentId() : std::string(), impl ? impl->GetTargetId() : std::string(),
        ltGeneric, dtXML, xml + uZDSystem::HashString(xml), info->GetRevision());
    if (pc->GetIsPersistent()) {
        TqdUpdateResult updated;
        FClient->UpdateLink(link.get(), updated);
        info->SetRevision(updated.NewRevision);
        Check(updated.Error.get(), SuccessSet, Core::Format("Unable to update link for folder entry %s", {pc->GetName()}));
    } else {
        std::string id;
        std::int64_t revision = -1;
        Rtl::Intf<ItcError> result;
        FClient->CreateLink(link.get(), id, revision, result);
        info->SetRevision(revision);
        Check(result.get(), SuccessSet, Core::Format("Unable to create link for folder entry %s", {pc->GetName()}));
    }
}

Rtl::Intf<IFolder> TVantorDatabase::LoadFolder(const std::string& id) {
    AssertConnected("LoadFolder");
    TSimpleClassCreator creator;
    if (FFolderFactory) creator = FFolderFactory->GetOnCreateObject();
    return Rtl::Supports<IFolder>(LoadItemPrim("Folder", creator, nullptr, id, -1));
}

Rtl::Intf<IFolder> TVantorDatabase::ReloadFolder(IFolder* folder) {
    AssertConnected("ReloadFolder");
    TSimpleClassCreator creator;
    if (FFolderFactory) creator = FFolderFactory->GetOnCreateObject();
    return Rtl::Supports<IFolder>(LoadItemPrim("Folder", creator, PCOf(folder).get(), "", -1));
}

void TVantorDatabase::LoadFolderEntries(IFolder* folder) {
    AssertConnected("LoadFolderEntries");
    Rtl::Intf<IBasePersistenceCapable> pc = PCOf(folder);
    TqdReadLinkResults links;
    Rtl::Intf<ItcError> result;
    FClient->ReadEntityLinks(pc->GetObjectId(), TqdEntityLinkTypes{elEntityA}, links, result);
    Check(result.get(), SuccessSet, Core::Format("Unable to read entity links for folder %s", {pc->GetName()}));
    Rtl::Intf<IFolderImpl> impl = Rtl::Supports<IFolderImpl>(folder);
    for (const auto& link : links) {
        Check(link.Error.get(), SuccessSet, Core::Format("Unable to read entity links for folder %s", {pc->GetName()}));
        try {
            Rtl::Intf<IFolderEntry> entry = UpdateEntryFromLink(link.Link.get(), nullptr);
            if (impl) impl->LoadEntry(entry.get());
        } catch (const Rtl::Exception& e) {
            // One damaged entry must not hide the others.
            impVantor2Database::ReportSilentError(
                101836, NelkoES_Warning, Core::Format("In %s: %s", {folder->GetPath("/"), std::string(e.Message())}));
        }
    }
}

Rtl::Intf<IFolderEntry> TVantorDatabase::LoadFolderEntry(const std::string& id) {
    AssertConnected("LoadFolderEntry");
    Rtl::Intf<IqdLink> link;
    Rtl::Intf<ItcError> result;
    FClient->ReadLink(id, link, result);
    Check(result.get(), SuccessSet, "Unable to load folder entry");
    return UpdateEntryFromLink(link.get(), nullptr);
}

Rtl::Intf<IFolderEntry> TVantorDatabase::LoadFolderEntryForObject(const std::string& objectId) {
    AssertConnected("LoadFolderEntryForObject");
    if (!FolderEntryExists(objectId))
        throw EDatabase(NelkoFmt, "Unable to get the folder entry link for object with Id \"%s\".", {objectId}, 101814,
                        NelkoES_Warning);
    return UpdateEntryFromLink(GetFolderEntryLink(objectId).get(), nullptr);
}

Rtl::Intf<IFolderEntry> TVantorDatabase::ReloadFolderEntry(IFolderEntry* entry) {
    AssertConnected("ReloadFolderEntry");
    if (!entry)
        throw EDatabase(NelkoFmt, "Passed a nil FolderEntry to %s.ReloadFolderEntry", {std::string(ClassName())},
                        101818, NelkoES_Warning);
    Rtl::Intf<IBasePersistenceCapable> pc = PCOf(entry);
    Rtl::Intf<IqdLink> link;
    Rtl::Intf<ItcError> result;
    FClient->ReadLink(pc->GetObjectId(), link, result);
    Check(result.get(), SuccessSet, Core::Format("Unable to read link for folder entry %s", {pc->GetName()}));
    return UpdateEntryFromLink(link.get(), entry);
}

void TVantorDatabase::DeleteFolder(IFolder* folder) {
    AssertConnected("DeleteFolder");
    if (folder) DeleteObjectEx(PCOf(folder).get());
}

void TVantorDatabase::DeleteFolderEntry(IFolderEntry* entry) {
    AssertConnected("DeleteFolderEntry");
    if (Rtl::Intf<IBasePersistenceCapable> pc = Rtl::Supports<IBasePersistenceCapable>(entry))
        DeleteObjectEx(pc.get());
}

std::string TVantorDatabase::FindParentFolderId(IBasePersistenceCapable* obj) {
    AssertConnected("FindParentFolderId");
    Rtl::Intf<IqdLink> link;
    if (Rtl::Supports<IFolderEntry>(obj)) {
        Rtl::Intf<ItcError> result;
        FClient->ReadLink(obj->GetObjectId(), link, result);
        Check(result.get(), SuccessSet, "Unable to load folder entry");
    } else {
        if (!FolderEntryExists(obj->GetObjectId()))
            throw EDatabase(NelkoFmt, "Unable to get the folder entry link for object \"%s\" of type \"%s\"",
                            {obj->GetName(), obj->GetObjClass()}, 101809, NelkoES_Warning);
        link = GetFolderEntryLink(obj->GetObjectId());
    }
    return link->GetEntityA();
}

bool TVantorDatabase::FindNameOfObject(const std::string& id, std::string& name) {
    AssertConnected("FindNameOfObject");
    TqdReadLinkResults links;
    Rtl::Intf<ItcError> result;
    FClient->ReadEntityLinks(id, TqdEntityLinkTypes{elEntityB}, links, result);
    CheckConnection(result.get());
    if (!qdUtil::Succeeded(result.get()) || links.size() != 1 || !links[0].Link) return false;
    Rtl::Intf<IFolderEntry> entry;
    if (FOnGetCachedObject) entry = Rtl::Supports<IFolderEntry>(FOnGetCachedObject(links[0].Link->GetID()));
    if (!entry) entry = UpdateEntryFromLink(links[0].Link.get(), nullptr);
    name = entry->GetName();
    return true;
}

void TVantorDatabase::LockFolder(IFolder* folder, TLockMode mode) {
    AssertConnected("LockFolder");
    LockObjectEx(folder ? PCOf(folder).get() : nullptr, mode, true);
}

void TVantorDatabase::LockFolderEntry(IFolderEntry* entry, TLockMode mode) {
    AssertConnected("LockFolderEntry");
    LockObjectEx(entry ? PCOf(entry).get() : nullptr, mode, false);
}

void TVantorDatabase::UnlockFolder(IFolder* folder) {
    AssertConnected("UnlockFolder");
    UnlockObjectEx(folder ? PCOf(folder).get() : nullptr, true);
}

void TVantorDatabase::UnlockFolderEntry(IFolderEntry* entry) {
    AssertConnected("UnlockFolderEntry");
    UnlockObjectEx(entry ? PCOf(entry).get() : nullptr, false);
}

std::string TVantorDatabase::GetLinkData(IFolderEntry* entry) {
    Rtl::Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(entry);
    Rtl::Intf<IBasePersistenceCapable> pc = Rtl::Supports<IBasePersistenceCapable>(entry);
    const std::string vfsNames[] = {"type", "name"};
    const std::string vfsValues[] = {sub ? "directory" : "file", entry->GetName()};
    const std::string dataNames[] = {"issystemfolder", "objectclass"};
    const std::string dataValues[] = {sub && sub->GetIsSystemFolder() ? "1" : "0", pc ? pc->GetObjClass() : ""};
    const std::string ownerNames[] = {"uid"};
    const std::string ownerValues[] = {pc ? pc->GetOwnerId() : ""};
    return tcXML::EmptyTag("vfs", vfsNames, vfsValues) + tcXML::EmptyTag("objectdata", dataNames, dataValues) +
           tcXML::EmptyTag("ownerinfo", ownerNames, ownerValues);
}

} // namespace BaseStore
