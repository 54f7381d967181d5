/*
 * Pairs the list of revisions with a row of slots for the archived objects, both under the same
 * index. AddRevision appends an entry and widens the row; GetObjects fills a slot on first
 * request, taking the number from the entry and the object from the parent's persistence manager.
 * SetParent must therefore come before GetObjects. Revisions added straight to the list get no
 * slot.
 */
#include "model/impHistoricalInfo.h"

#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace BaseModel {

using Rtl::Intf;

// ---- TRevisionList

std::int32_t TRevisionList::Add(IEMRoot* item, bool notify) {
    const std::int32_t result = TEMList::Add(item, notify);
    if (FHandlers) {
        // An item that isn't an IRevision gives a null pointer here, and the handlers are still
        // called with it.
        Intf<IRevision> revision = Rtl::Supports<IRevision>(item);
        const std::vector<TRevisionAddedEvent> handlers = *FHandlers; // a handler may remove itself
        for (const TRevisionAddedEvent& handler : handlers) handler(this, revision.get());
    }
    return result;
}

Intf<IRevision> TRevisionList::GetRevisionItems(std::int32_t index) { return Rtl::Supports<IRevision>(GetItems(index)); }

void TRevisionList::AddRevisionAddedHandler(const TRevisionAddedEvent& handler) {
    if (!FHandlers) FHandlers = std::make_unique<std::vector<TRevisionAddedEvent>>();
    FHandlers->push_back(handler);
}

void TRevisionList::RemoveRevisionAddedHandler(const TRevisionAddedEvent& handler) {
    if (!FHandlers) return;
    // Takes out the first match only: a handler registered twice needs two removals.
    auto it = std::find(FHandlers->begin(), FHandlers->end(), handler);
    if (it != FHandlers->end()) FHandlers->erase(it);
}

// ---- THistoricalInfo

void THistoricalInfo::Constructed() {
    TEMRoot::Constructed();
    if (intDUDuvModelSvc::ExpModelIsLoaded())
        FRevisions = Rtl::Supports<IRevisionList>(
            intDUDuvModelSvc::ExpModel()->CreateObject(&TRevisionList::StaticClass(), nullptr, ""));
    // Reached when no model is loaded or when the model's object is no revision list, so that
    // FRevisions is set in either case.
    if (!FRevisions) FRevisions = Intf<IRevisionList>(static_cast<IRevisionList*>(Rtl::New<TRevisionList>()));
}

void THistoricalInfo::AddRevision(double timeStamp, const std::string& userId, const std::string& reason,
                                  std::int64_t revisionNumber) {
    Intf<IEMRoot> revision(static_cast<IEMRoot*>(Rtl::New<TRevision>(reason, revisionNumber, timeStamp, userId)));
    Intf<BaseStore::IEMList> list = Rtl::As<BaseStore::IEMList>(FRevisions);
    list->Add(revision.get(), true);
    // New slots start out null and loaded ones stay in place: after a third revision, index 2
    // exists but is empty.
    FObjects.resize(static_cast<std::size_t>(list->GetCount()));
}

Intf<IEMRoot> THistoricalInfo::GetObjects(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(FObjects.size())) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    Intf<IEMRoot>& slot = FObjects[static_cast<std::size_t>(index)];
    if (!slot) {
        // Without a parent nothing can be loaded, and the caller gets the same error as for a bad
        // index.
        if (!FParent) throw Rtl::ERangeError(Rtl::Messages::RangeError);
        const std::int64_t revision = FRevisions->GetRevisionItems(index)->GetRevisionNumber();
        Intf<BaseStore::IPersistenceMgr> mgr = FParent->GetPersistenceMgr();
        Intf<Rtl::IInterface> loaded = mgr->LoadObject(FParent->GetObjectId(), revision);
        Intf<IEMRoot> object = Rtl::Supports<IEMRoot>(loaded);
        // Stamps the loaded object with the archived number it was requested under.
        if (Intf<BaseStore::IBasePCImpl> impl = Rtl::Supports<BaseStore::IBasePCImpl>(loaded)) impl->SetRevision(revision);
        slot = object;
    }
    return slot;
}

Intf<BaseStore::IPersistenceCapable> THistoricalInfo::GetParent() { return Intf<BaseStore::IPersistenceCapable>(FParent); }

std::string THistoricalInfo::GetHistoryName() {
    const std::string text = "Revision history";
    if (Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(FParent))
        return text + ": " + named->GetName();
    return text;
}

const Rtl::TClassRegistrar RegisterRevisionClass(TRevision::StaticClass());
const Rtl::TClassRegistrar RegisterRevisionListClass(TRevisionList::StaticClass());
const Rtl::TClassRegistrar RegisterHistoricalInfoClass(THistoricalInfo::StaticClass());

} // namespace BaseModel
