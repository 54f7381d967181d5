#pragma once
// Subjects of business objects and the mediators of their views. A business object, often on a thread of its
// own, notifies its subject; the subject queues the data in every attached observer item and posts a message
// to the item's mediator; the mediator takes one entry of each queue per message on the main thread and calls
// the item's handlers. So every handler of a view runs on the main thread, in the order of the notifications.

#include "platform/core/MessageTarget.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace MediatorKit {

class TSubject;
class TObserverItems;
class TModelGUIMediator;

// The message a subject posts to a mediator: the first parameter is the observer item.
inline constexpr std::uint32_t WM_USER = 0x0400;
inline constexpr std::uint32_t WM_MEDIATOR_UPDATE = WM_USER + 10;

using TMgmUpdateEvent = Rtl::TMethod<void(Rtl::TObject* gui, Rtl::TObject* bo)>;
using TUpdateValueEvent = Rtl::TMethod<void(const std::string& name, Rtl::Variant& value)>;
using TUpdateWithStatusEvent = Rtl::TMethod<void(Rtl::TObject* bo, int status)>;

struct TNameValueObj {
    std::string Name;
    Rtl::Variant Value;
};

struct TObjectWithState {
    int State = 0;
    Rtl::TObject* Obj = nullptr;
};

// One kind of update of a view. Its three queues are filled by notifying threads and emptied on the main
// thread; one lock guards them.
class TObserverItem : public Rtl::TPersistent {
    TN_CLASS(TObserverItem, Rtl::TPersistent)
public:
    explicit TObserverItem(TObserverItems* collection = nullptr);
    ~TObserverItem() override;

    // From another item: GUI and OnBOObjectUpdate.
    void Assign(Rtl::TPersistent* source) override;
    // "<GUI's name> [<index>]", or "Item [<index>]" without a named GUI.
    std::string GetDisplayName() const;

    TObserverItems* Collection() const { return FCollection; }
    int Index() const;

    // The control the item serves (not owned).
    Rtl::TComponent* GUI = nullptr;
    TMgmUpdateEvent OnBOObjectUpdate;
    TUpdateValueEvent OnBOValueUpdate;
    TUpdateWithStatusEvent OnObjectWithStatusUpdate;

    // The subject that notified last.
    TSubject* Subject() const;
    // The mediator window that receives the item's messages (0: none).
    Core::TMessageHandle WindowHandle() const;
    void SetWindowHandle(Core::TMessageHandle handle);

    // The queues, filled by TSubject.
    void QueueValue(const std::string& name, const Rtl::Variant& value);
    void QueueObject(Rtl::TObject* obj);
    void QueueStatus(Rtl::TObject* obj, int state);
    void SetSubject(TSubject* subject);

    std::size_t ValueCount() const;
    std::size_t ObjectCount() const;
    std::size_t StatusCount() const;

private:
    friend class TModelGUIMediator;
    friend class TSubject;
    friend class TObserverItems;
    mutable std::mutex FLock;
    std::deque<TNameValueObj> FValues;
    std::deque<Rtl::TObject*> FObjects;
    std::deque<TObjectWithState> FStates;
    TObserverItems* FCollection = nullptr;
    TSubject* FSubject = nullptr;
    Core::TMessageHandle FWindow = 0;
};

// The items of a mediator (owned).
class TObserverItems : public Rtl::TPersistent {
    TN_CLASS(TObserverItems, Rtl::TPersistent)
public:
    explicit TObserverItems(Rtl::TComponent* owner = nullptr);
    ~TObserverItems() override;

    TObserverItem* Add();
    TObserverItem* Insert(int index);
    int Count() const { return static_cast<int>(FItems.size()); }
    TObserverItem* Items(int index) const;
    int IndexOf(const TObserverItem* item) const;
    // Frees the item.
    void Delete(int index);
    void Clear();
    // Copies the items of another collection (Assign of each item).
    void Assign(Rtl::TPersistent* source) override;

    Rtl::TComponent* Owner() const { return FOwner; }
    // Also makes the handle the process-wide current mediator window.
    void SetHandle(Core::TMessageHandle handle);
    Core::TMessageHandle Handle() const { return FHandle; }
    TSubject* Subject() const { return FSubject; }

private:
    friend class TSubject;
    std::vector<std::unique_ptr<TObserverItem>> FItems;
    Rtl::TComponent* FOwner = nullptr;
    Core::TMessageHandle FHandle = 0;
    TSubject* FSubject = nullptr;
};

// The window of the mediator created last (0 before the first).
Core::TMessageHandle CurrentMediatorWindow();

// The subject of a business object. Notify may be called on any thread.
class TSubject : public Rtl::TObject {
    TN_CLASS(TSubject, Rtl::TObject)
public:
    TSubject();
    ~TSubject() override;

    // A TObserverItems (its items) or a TObserverItem; other objects are ignored.
    void Attach(Rtl::TObject* obj);
    void Detach(Rtl::TObject* obj);
    void SetBO(Rtl::TObject* bo) { FBO = bo; }
    Rtl::TObject* BO() const { return FBO; }
    int ObserverCount() const;

    virtual void Notify();
    virtual void Notify(Rtl::TObject* obj, int state);
    // Nothing for nil.
    virtual void Notify(Rtl::TObject* obj);
    virtual void Notify(const std::string& name, const Rtl::Variant& value);
    // The list goes into the object queue, nil too.
    virtual void Notify(Rtl::TStrings* list);

private:
    template <class Fill>
    void NotifyAll(Fill fill);
    mutable std::recursive_mutex FLock;
    Rtl::TObject* FBO = nullptr;
    std::vector<TObserverItem*> FObservers;
};

// The mediator of a view: a message target on the main thread that hands the queued notifications of its items
// to their handlers.
class TModelGUIMediator : public Rtl::TComponent {
    TN_CLASS(TModelGUIMediator, Rtl::TComponent)
public:
    explicit TModelGUIMediator(Rtl::TComponent* owner = nullptr);
    ~TModelGUIMediator() override;

    TObserverItems* Observers() const { return FObservers.get(); }
    // Copies the items of the given collection; the mediator keeps its own.
    void SetObservers(TObserverItems* value);
    TSubject* GetSubject() const { return FObservers->Subject(); }
    Core::TMessageHandle Handle() const;
    // Takes at most one entry of each queue of the item whose handler is assigned and calls the handler.
    void FireEvent(TObserverItem* item);

private:
    class TWindow;
    std::unique_ptr<TObserverItems> FObservers;
    std::unique_ptr<TWindow> FWindow;
};

} // namespace MediatorKit
