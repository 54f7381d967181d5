/*
 * Links subjects and observers in both directions: a subject holds counted references to its
 * observers in per-number lists, and an observer holds one to its subject. Attach sets both sides
 * and takes the observer away from its former subject, while the two Detach forms cut them again.
 * DetachAll empties the lists alone, so the observers' back references have to be reset separately
 * through SubjectSet. Notify leads from the list of one event number through Update to the
 * callback stored in the observer.
 */
#include "service/access/basic/BasicIAObserver.h"

#include <algorithm>

namespace BasicDeviceAccess {

// ---- subject

TBasicIASubject::~TBasicIASubject() = default;

bool TBasicIASubject::GetOwnInterface(const Rtl::TGUID& iid, void** obj) {
    if (iid == IBasicIASubject::IID) {
        *obj = static_cast<IBasicIASubject*>(this);
        return true;
    }
    return TAggObjOrNot::GetOwnInterface(iid, obj);
}

// The caller must hold FLock. The pointer is good only until FLists changes, as adding or erasing
// an entry may move the lists.
TBasicIASubject::TObserverList* TBasicIASubject::Find(std::int32_t eventNr) {
    const std::string key = std::to_string(eventNr);
    for (auto& [k, list] : FLists)
        if (k == key) return &list;
    return nullptr;
}

void TBasicIASubject::DropEmpty() {
    FLists.erase(std::remove_if(FLists.begin(), FLists.end(), [](const auto& e) { return e.second.empty(); }),
                 FLists.end());
}

void TBasicIASubject::Attach(std::int32_t eventNr, const Rtl::Intf<IBasicIAObserver>& observer) {
    Rtl::Assert(bool(observer), "Can't attach a nil Observer", "BasicIAObserver");
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (TObserverList* list = Find(eventNr)) {
        // A repeated Attach under the same number adds nothing, so the observer is called once per
        // notification.
        if (std::find(list->begin(), list->end(), observer) == list->end()) list->push_back(observer);
    } else {
        FLists.emplace_back(std::to_string(eventNr), TObserverList{observer});
    }
    // The subject as its users see it: through its controller.
    const Rtl::Intf<IBasicIASubject> self = Rtl::Supports<IBasicIASubject>(Controller_Get());
    const Rtl::Intf<IBasicIASubject> former = observer->SubjectGet();
    if (former != self) {
        // Detach on the former subject removes the observer from all its numbers there and sets
        // its subject to null, so the new subject can only be set afterwards.
        if (former) former->Detach(observer);
        observer->SubjectSet(self);
    }
}

// Clears the observer's subject even when it stays listed under other numbers: attached under 11
// and 12 and detached from 11, it is still notified for 12 while SubjectGet returns null.
void TBasicIASubject::Detach(std::int32_t eventNr, const Rtl::Intf<IBasicIAObserver>& observer) {
    if (!observer) return;
    observer->SubjectSet(nullptr);
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (TObserverList* list = Find(eventNr)) {
        list->erase(std::remove(list->begin(), list->end(), observer), list->end());
        // This may erase the entry that list points into, so list must not be used after it.
        DropEmpty();
    }
}

void TBasicIASubject::Detach(const Rtl::Intf<IBasicIAObserver>& observer) {
    if (!observer) return;
    observer->SubjectSet(nullptr);
    std::lock_guard<std::recursive_mutex> guard(FLock);
    for (auto& entry : FLists) entry.second.erase(std::remove(entry.second.begin(), entry.second.end(), observer), entry.second.end());
    DropEmpty();
}

void TBasicIASubject::DetachAll() {
    TObserverList dropped; // released after the lock, as releasing may free an observer that detaches itself
    {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        for (auto& entry : FLists)
            for (auto& o : entry.second) dropped.push_back(std::move(o));
        FLists.clear();
    }
}

void TBasicIASubject::Notify(std::int32_t eventNr, const std::string& senderData) {
    // The mutex is recursive because Update may come back into Attach or Detach on this thread.
    std::lock_guard<std::recursive_mutex> guard(FLock);
    TObserverList* list = Find(eventNr);
    if (!list) return;
    const TObserverList snapshot = *list;
    for (const Rtl::Intf<IBasicIAObserver>& entry : snapshot)
        if (Rtl::Intf<IBasicIAObserver> observer = Rtl::Supports<IBasicIAObserver>(entry))
            observer->Update(eventNr, senderData);
}

std::vector<std::int32_t> TBasicIASubject::EventNumbers() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    std::vector<std::int32_t> out;
    for (auto& entry : FLists) out.push_back(std::stoi(entry.first));
    return out;
}

int TBasicIASubject::ObserverCount(std::int32_t eventNr) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    const TObserverList* list = Find(eventNr);
    return list ? static_cast<int>(list->size()) : 0;
}

// ---- observer

TBasicIAObserver::~TBasicIAObserver() {
    Rtl::Intf<IBasicIASubject> subject;
    {
        // The subject is moved out and the lock released first, because Detach calls back into
        // SubjectSet, which takes this non-recursive mutex.
        std::lock_guard<std::mutex> guard(FLock);
        subject = std::move(FSubject);
    }
    if (!subject) return;
    // Handing itself out by interface while being destroyed: counting stops first.
    StopCounting();
    subject->Detach(Rtl::Intf<IBasicIAObserver>(static_cast<IBasicIAObserver*>(this)));
}

bool TBasicIAObserver::GetOwnInterface(const Rtl::TGUID& iid, void** obj) {
    if (iid == IBasicIAObserver::IID) {
        *obj = static_cast<IBasicIAObserver*>(this);
        return true;
    }
    return TAggObjOrNot::GetOwnInterface(iid, obj);
}

void TBasicIAObserver::OnUpdateSet(TUpdateEvent callback) {
    std::lock_guard<std::mutex> guard(FLock);
    FOnUpdate = std::move(callback);
}

Rtl::Intf<IBasicIASubject> TBasicIAObserver::SubjectGet() {
    std::lock_guard<std::mutex> guard(FLock);
    return FSubject;
}

void TBasicIAObserver::SubjectSet(const Rtl::Intf<IBasicIASubject>& subject) {
    // Declared before the guard and so destroyed after it: the old subject is released with the
    // mutex already unlocked.
    Rtl::Intf<IBasicIASubject> former;
    std::lock_guard<std::mutex> guard(FLock);
    former = std::exchange(FSubject, subject);
}

void TBasicIAObserver::Update(std::int32_t eventNr, const std::string& senderData) {
    // The callback runs from a copy outside the lock, so it may itself reach SubjectSet or
    // OnUpdateSet on this observer without a deadlock.
    TUpdateEvent callback;
    {
        std::lock_guard<std::mutex> guard(FLock);
        callback = FOnUpdate;
    }
    if (callback) callback(Controller_Get(), eventNr, senderData);
}

} // namespace BasicDeviceAccess
