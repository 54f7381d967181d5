/*
 * Carries notifications from notifying threads to view handlers through queues held in the
 * observer items. A notify call locks the subject, then one item at a time, appends a record and
 * posts the item's address to the window stored in the item. The mediator's window looks that
 * address up among its own items before FireEvent takes records out and calls the handlers. Where
 * both locks are held, the subject's is taken first and the item's second; new code must keep that
 * order or two threads can block each other. Attaching decides which window an item posts to.
 */
#include "service/framework/mediators/Subject.h"

#include <algorithm>
#include <atomic>

namespace MediatorKit {

namespace {
// SetHandle writes this and Attach reads it, possibly on different threads, hence the atomic.
std::atomic<Core::TMessageHandle> CurrentWindow{0};
} // namespace

Core::TMessageHandle CurrentMediatorWindow() { return CurrentWindow.load(); }

// ---- TObserverItem

TObserverItem::TObserverItem(TObserverItems* collection) : FCollection(collection) {}

TObserverItem::~TObserverItem() {
    // An item that goes while still attached would be notified after its end.
    if (FSubject) FSubject->Detach(this);
}

// The queues, the window, the subject and the other two handlers stay this item's own. A source
// that is null or of another type fails the cast and goes to the inherited method.
void TObserverItem::Assign(Rtl::TPersistent* source) {
    if (auto* other = dynamic_cast<TObserverItem*>(source)) {
        GUI = other->GUI;
        OnBOObjectUpdate = other->OnBOObjectUpdate;
        return;
    }
    inherited::Assign(source);
}

int TObserverItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

std::string TObserverItem::GetDisplayName() const {
    const std::string index = std::to_string(Index());
    if (GUI) {
        const std::string& name = GUI->Name();
        // A GUI named "pnlStatus" at index 1 gives "pnlStatus [1]"; a name that is empty or only
        // spaces falls through to "Item [1]". An item without a collection has index -1 and shows
        // as "Item [-1]".
        if (name.find_first_not_of(' ') != std::string::npos) return name + " [" + index + "]";
    }
    return "Item [" + index + "]";
}

TSubject* TObserverItem::Subject() const {
    std::lock_guard lock(FLock);
    return FSubject;
}

void TObserverItem::SetSubject(TSubject* subject) {
    std::lock_guard lock(FLock);
    FSubject = subject;
}

Core::TMessageHandle TObserverItem::WindowHandle() const {
    std::lock_guard lock(FLock);
    return FWindow;
}

void TObserverItem::SetWindowHandle(Core::TMessageHandle handle) {
    std::lock_guard lock(FLock);
    FWindow = handle;
}

// The three Queue methods only append: they post no message, so the record waits until a later
// message or a direct FireEvent takes it.
void TObserverItem::QueueValue(const std::string& name, const Rtl::Variant& value) {
    std::lock_guard lock(FLock);
    FValues.push_back(TNameValueObj{name, value});
}

void TObserverItem::QueueObject(Rtl::TObject* obj) {
    std::lock_guard lock(FLock);
    FObjects.push_back(obj);
}

void TObserverItem::QueueStatus(Rtl::TObject* obj, int state) {
    std::lock_guard lock(FLock);
    FStates.push_back(TObjectWithState{state, obj});
}

std::size_t TObserverItem::ValueCount() const {
    std::lock_guard lock(FLock);
    return FValues.size();
}

std::size_t TObserverItem::ObjectCount() const {
    std::lock_guard lock(FLock);
    return FObjects.size();
}

std::size_t TObserverItem::StatusCount() const {
    std::lock_guard lock(FLock);
    return FStates.size();
}

// ---- TObserverItems

TObserverItems::TObserverItems(Rtl::TComponent* owner) : FOwner(owner) {}

TObserverItems::~TObserverItems() {
    // Detach walks the items of this collection to take them off the subject's list, so it has to
    // run before Clear frees them.
    if (FSubject) FSubject->Detach(this);
    Clear();
}

TObserverItem* TObserverItems::Add() { return Insert(Count()); }

TObserverItem* TObserverItems::Insert(int index) {
    // An index out of range is moved to the nearest end: with three items, -1 inserts at the front
    // and 9 appends.
    index = std::clamp(index, 0, Count());
    auto item = std::make_unique<TObserverItem>(this);
    // The window is copied once, at insertion, and is 0 if the collection has no handle yet. The
    // new item is not attached, even when the collection already has a subject; attaching the
    // collection again picks it up and skips the items already known.
    item->FWindow = FHandle;
    TObserverItem* result = item.get();
    FItems.insert(FItems.begin() + index, std::move(item));
    return result;
}

TObserverItem* TObserverItems::Items(int index) const {
    if (index < 0 || index >= Count()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<std::size_t>(index)].get();
}

int TObserverItems::IndexOf(const TObserverItem* item) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item) return static_cast<int>(i);
    return -1;
}

void TObserverItems::Delete(int index) {
    // Called for its range check alone: a bad index throws EListError here, before erase could get
    // an invalid iterator.
    Items(index);
    FItems.erase(FItems.begin() + index);
}

void TObserverItems::Clear() {
    while (!FItems.empty()) FItems.pop_back();
}

void TObserverItems::Assign(Rtl::TPersistent* source) {
    if (auto* other = dynamic_cast<TObserverItems*>(source)) {
        // Without this test, Clear would empty the source before anything was copied from it.
        if (other == this) return;
        Clear();
        for (int i = 0; i < other->Count(); ++i) Add()->Assign(other->Items(i));
        return;
    }
    inherited::Assign(source);
}

// Items already in the collection keep the window they had; only later insertions copy the new
// handle.
void TObserverItems::SetHandle(Core::TMessageHandle handle) {
    FHandle = handle;
    CurrentWindow.store(handle);
}

// ---- TSubject

TSubject::TSubject() = default;
TSubject::~TSubject() {
    std::lock_guard lock(FLock);
    for (TObserverItem* item : FObservers) item->SetSubject(nullptr);
}

int TSubject::ObserverCount() const {
    std::lock_guard lock(FLock);
    return static_cast<int>(FObservers.size());
}

void TSubject::Attach(Rtl::TObject* obj) {
    if (!obj) return;
    // The lock is recursive because attaching a collection calls Attach again for each item while
    // holding it. Detach relies on the same.
    std::lock_guard lock(FLock);
    if (auto* items = dynamic_cast<TObserverItems*>(obj)) {
        items->FSubject = this;
        for (auto& item : items->FItems) Attach(item.get());
        return;
    }
    if (auto* item = dynamic_cast<TObserverItem*>(obj)) {
        // One entry per item means one record and one message per notification. A repeated attach
        // returns before the window is set, so the item's window stays as it was.
        if (std::find(FObservers.begin(), FObservers.end(), item) != FObservers.end()) return;
        // The item's messages go to its own mediator; an item outside a mediator's collection takes the window of
        // the mediator created last.
        const TObserverItems* items = item->Collection();
        item->SetWindowHandle(items && items->Handle() ? items->Handle() : CurrentWindow.load());
        FObservers.push_back(item);
    }
}

void TSubject::Detach(Rtl::TObject* obj) {
    if (!obj) return;
    std::lock_guard lock(FLock);
    if (auto* items = dynamic_cast<TObserverItems*>(obj)) {
        items->FSubject = nullptr;
        for (auto& item : items->FItems) {
            // Only detaching through the collection clears the window; an item detached by itself
            // keeps its handle.
            item->SetWindowHandle(0);
            Detach(item.get());
        }
        return;
    }
    if (auto* item = dynamic_cast<TObserverItem*>(obj)) {
        auto it = std::find(FObservers.begin(), FObservers.end(), item);
        if (it != FObservers.end()) FObservers.erase(it);
        std::lock_guard itemLock(item->FLock);
        // An item can be attached to several subjects, and FSubject names the one that notified
        // last, so the pointer is cleared only if it is this one.
        if (item->FSubject == this) item->FSubject = nullptr;
    }
}

// Each item gets one record and one message, the record first, so that the message finds it in the
// queue. fill runs with the item's lock held and must push into the queues directly: that lock is
// not recursive, and calling QueueValue, QueueObject or QueueStatus from it would lock the mutex a
// second time on the same thread.
template <class Fill>
void TSubject::NotifyAll(Fill fill) {
    std::lock_guard lock(FLock);
    for (TObserverItem* item : FObservers) {
        Core::TMessageHandle window;
        {
            std::lock_guard itemLock(item->FLock);
            item->FSubject = this;
            fill(*item);
            // Copied under the lock so that the post can happen after the item is unlocked.
            window = item->FWindow;
        }
        // A window that is gone takes nothing: the notification is lost, the queued entry stays with the item.
        Core::PostMessage(window, WM_MEDIATOR_UPDATE, reinterpret_cast<std::uintptr_t>(item), 0);
    }
}

// Queues and posts nothing; only a descendant that overrides it can give this form an effect.
void TSubject::Notify() {}

// Unlike the overload with an object alone, this one queues a null obj too, and the handler
// receives it with the state.
void TSubject::Notify(Rtl::TObject* obj, int state) {
    NotifyAll([&](TObserverItem& item) { item.FStates.push_back(TObjectWithState{state, obj}); });
}

void TSubject::Notify(Rtl::TObject* obj) {
    if (!obj) return;
    NotifyAll([&](TObserverItem& item) { item.FObjects.push_back(obj); });
}

void TSubject::Notify(const std::string& name, const Rtl::Variant& value) {
    NotifyAll([&](TObserverItem& item) { item.FValues.push_back(TNameValueObj{name, value}); });
}

// A null list is queued as a null entry. FireEvent removes it without calling the object handler,
// but its message still moves one waiting value and one waiting state.
void TSubject::Notify(Rtl::TStrings* list) {
    NotifyAll([&](TObserverItem& item) { item.FObjects.push_back(list); });
}

// ---- TModelGUIMediator

class TModelGUIMediator::TWindow : public Core::TMessageTarget {
public:
    explicit TWindow(TModelGUIMediator& owner) : FOwner(owner) {}
    void HandleMessage(const Core::TMessage& message) override {
        if (message.Msg != WM_MEDIATOR_UPDATE) return;
        // The address is only compared until IndexOf has found it among the owner's items; before
        // that it may point to freed memory.
        auto* item = reinterpret_cast<TObserverItem*>(message.WParam);
        // An item freed while its message waited is not one of ours any more.
        if (FOwner.FObservers->IndexOf(item) < 0) return;
        FOwner.FireEvent(item);
    }

private:
    TModelGUIMediator& FOwner;
};

TModelGUIMediator::TModelGUIMediator(Rtl::TComponent* owner)
    : Rtl::TComponent(owner), FObservers(std::make_unique<TObserverItems>(this)),
      FWindow(std::make_unique<TWindow>(*this)) {
    // Must happen before the first Add, because Insert copies the collection's handle into the new
    // item.
    FObservers->SetHandle(FWindow->Handle());
}

TModelGUIMediator::~TModelGUIMediator() {
    // The window goes first, so no message can reach FireEvent while the items are being freed.
    FWindow.reset();
    FObservers.reset();
}

Core::TMessageHandle TModelGUIMediator::Handle() const { return FWindow->Handle(); }

void TModelGUIMediator::SetObservers(TObserverItems* value) {
    // Unless value is the mediator's own collection, the copies are new items, and they take
    // notifications only after a subject attaches them.
    FObservers->Assign(value);
    for (int i = 0; i < FObservers->Count(); ++i) FObservers->Items(i)->SetWindowHandle(FWindow->Handle());
}

// One message can serve several kinds at once, in the order object, value, state, whatever order
// they were notified in. If a value and then an object are queued before the first message is
// handled, that message delivers the object and then the value, and the second message finds both
// queues empty and calls nothing.
void TModelGUIMediator::FireEvent(TObserverItem* item) {
    if (!item) return;
    // Each record is taken out under the item's lock and handed to its handler outside it, so that a handler
    // may notify again; the record is gone once the handler ran.
    if (item->OnBOObjectUpdate) {
        Rtl::TObject* entry = nullptr;
        bool taken = false;
        {
            std::lock_guard lock(item->FLock);
            if (!item->FObjects.empty()) {
                entry = item->FObjects.front();
                item->FObjects.pop_front();
                taken = true;
            }
        }
        if (taken && entry) item->OnBOObjectUpdate(item->GUI, entry);
    }
    if (item->OnBOValueUpdate) {
        // The optional tells an empty queue apart from a record whose name or value is empty.
        std::optional<TNameValueObj> record;
        {
            std::lock_guard lock(item->FLock);
            if (!item->FValues.empty()) {
                record = std::move(item->FValues.front());
                item->FValues.pop_front();
            }
        }
        // The handler may change the value it gets by reference; that alters this local record
        // only, not the queues or other items.
        if (record) item->OnBOValueUpdate(record->Name, record->Value);
    }
    if (item->OnObjectWithStatusUpdate) {
        std::optional<TObjectWithState> record;
        {
            std::lock_guard lock(item->FLock);
            if (!item->FStates.empty()) {
                record = item->FStates.front();
                item->FStates.pop_front();
            }
        }
        if (record) item->OnObjectWithStatusUpdate(record->Obj, record->State);
    }
}

} // namespace MediatorKit
