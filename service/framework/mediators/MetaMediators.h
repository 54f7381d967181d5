#pragma once
// Views bound to a business object by property name: the meta subject reads the object's published properties
// into a property tree and listens to its change events; the GUI mediator shows values of the tree in the
// controls bound to data names (check boxes, list selections, edits, captions, memos, list items, tree views);
// the event mediator calls the handlers bound to data names. Notifications may come from any thread; each
// mediator keeps the newest pending update under a lock and applies it on the main thread.

#include "service/framework/mediators/Subject.h"

#include "platform/core/MessageTarget.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Variant.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace UiKit {
class TControl;
class TTreeView;
class TTreeNode;
}

namespace MediatorKit {

inline constexpr std::uint32_t WM_META_UPDATE = WM_USER + 12;

using TBONotifyEvent = Rtl::TMethod<void(Rtl::TObject* sender, int boId, const std::string& name, Rtl::Variant& value)>;
using TBOChangedEvent = Rtl::TMethod<void(Rtl::TObject* sender)>;
using TBOChangeValueEvent = Rtl::TMethod<void(Rtl::TObject* sender, Rtl::Variant& value, const std::string& id)>;
using TBOChangeValuesEvent = Rtl::TMethod<void(Rtl::TObject* sender, Rtl::TStrings* values, const std::string& id)>;

// The change events of a business object. An object that publishes "OnBOValueChanged" or "OnBOChanged" as
// event properties keeps their handlers here, where the meta subject hooks itself in (the platform's property
// tables carry no method values).
class TMetaBOEvents {
public:
    virtual ~TMetaBOEvents() = default;
    TBONotifyEvent OnBOValueChanged;
    TBOChangedEvent OnBOChanged;
};

// A property tree: lines whose objects are their child lists (owned).
Rtl::TStringList* NewPropertyList();

struct TPendingUpdate {
    Rtl::TObject* BO = nullptr;
    std::string Id;
    std::string DataName;
    Rtl::Variant Value;
    Rtl::TStrings* Tree = nullptr;
};

class TCustomMediator : public Rtl::TComponent {
    TN_CLASS(TCustomMediator, Rtl::TComponent)
public:
    explicit TCustomMediator(Rtl::TComponent* owner = nullptr);
    ~TCustomMediator() override;
    Core::TMessageHandle Handle() const;
    // Written by the notifying thread; the newest wins.
    void SetPending(Rtl::TObject* bo, const std::string& id, const std::string& dataName, const Rtl::Variant& value,
                    Rtl::TStrings* tree);
    TPendingUpdate Pending() const;
    virtual void WndMethod(const Core::TMessage& message) {}
    UiKit::TControl* CurrentControl = nullptr;

private:
    class TWindow;
    mutable std::mutex FLock;
    TPendingUpdate FPending;
    std::unique_ptr<TWindow> FWindow;
};

class TMetaSubject;

// What a binding item hands its collection: business object, id, data name, value and tree.
using TBODatasEvent = std::function<void(Rtl::TObject* obj, const std::string& id, const std::string& dataName,
                                         Rtl::Variant& value, Rtl::TStrings* list)>;

// The data a binding item was handed last, and the window of its mediator.
class TMetaItem : public Rtl::TPersistent {
    TN_CLASS(TMetaItem, Rtl::TPersistent)
public:
    std::string DataName;
    Rtl::TObject* BO = nullptr;
    std::string Id;
    Rtl::Variant Value;
    Rtl::TStrings* Tree = nullptr;
    Core::TMessageHandle Window = 0;
    TBODatasEvent OnData;
    int Index = 0;
    // "Control [<index>]".
    std::string DisplayName() const;
    virtual void Update(const Rtl::Variant& value);
    virtual void Update(Rtl::TObject* bo);
    void Update(Rtl::TStrings* tree, const std::string& id);
    virtual void Update(const std::string& id, const std::string& dataName, const std::string& value);
    void Post() const;

protected:
    void Forward();
};

class TGUICtrlCollectionItem : public TMetaItem {
    TN_CLASS(TGUICtrlCollectionItem, TMetaItem)
public:
    UiKit::TControl* GUIControl = nullptr;
    // A value (also one named with its id) clears the object and the tree; an object clears the tree.
    void Update(const Rtl::Variant& value) override;
    void Update(Rtl::TObject* bo) override;
    void Update(const std::string& id, const std::string& dataName, const std::string& value) override;
    using TMetaItem::Update;
    void Assign(Rtl::TPersistent* source) override;
};

class TEventCtrlCollectionItem : public TMetaItem {
    TN_CLASS(TEventCtrlCollectionItem, TMetaItem)
public:
    TBOChangeValueEvent OnBoChangeValue;
    TBOChangeValuesEvent OnBOChangeValues;
    TBOChangedEvent OnBOChanged;
    void Assign(Rtl::TPersistent* source) override;
};

template <class Item>
class TMetaCollection : public Rtl::TPersistent {
public:
    Item* Add() { return Insert(Count()); }
    Item* Insert(int index) {
        auto item = std::make_unique<Item>();
        Item* raw = item.get();
        raw->OnData = [this](Rtl::TObject* obj, const std::string& id, const std::string& name, Rtl::Variant& value,
                             Rtl::TStrings* list) {
            if (OnData) OnData(obj, id, name, value, list);
        };
        FItems.insert(FItems.begin() + index, std::move(item));
        for (int i = 0; i < Count(); ++i) FItems[static_cast<std::size_t>(i)]->Index = i;
        return raw;
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    Item* Items(int index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }
    TMetaSubject* Subject = nullptr;
    Core::TMessageHandle Window = 0;
    // The mediator's pending update.
    TBODatasEvent OnData;

protected:
    std::vector<std::unique_ptr<Item>> FItems;
};

class TGUICtrlCollection : public TMetaCollection<TGUICtrlCollectionItem> {
    TN_CLASS(TGUICtrlCollection, Rtl::TPersistent)
public:
    // Data name to control, the first item of each name winning; built once.
    void FillGUIControlList();
    void SetInitGUI();
    UiKit::TControl* ControlOf(const std::string& dataName) const;
    bool TableBuilt() const { return FBuilt; }

private:
    std::map<std::string, UiKit::TControl*> FTable;
    bool FBuilt = false;
};

struct TEventHandlers {
    TBOChangeValueEvent OnBoChangeValue;
    TBOChangeValuesEvent OnBOChangeValues;
    TBOChangedEvent OnBOChanged;
};

class TEventCtrlCollection : public TMetaCollection<TEventCtrlCollectionItem> {
    TN_CLASS(TEventCtrlCollection, Rtl::TPersistent)
public:
    void FillEventsList();
    void SetInitEvents();
    const TEventHandlers* EventsOf(const std::string& dataName) const;

private:
    std::map<std::string, TEventHandlers> FTable;
    bool FBuilt = false;
};

class TMetaSubject : public Rtl::TComponent {
    TN_CLASS(TMetaSubject, Rtl::TComponent)
public:
    explicit TMetaSubject(Rtl::TComponent* owner = nullptr);
    ~TMetaSubject() override;

    // A binding collection (its items) or a binding item.
    void Attach(Rtl::TObject* obj);
    void Detach(Rtl::TObject* obj);
    void SetBO(Rtl::TObject* bo);
    Rtl::TObject* BO() const { return FBO; }
    // The object changed as a whole: the tree is read again.
    void Notify(Rtl::TObject* sender);
    // One value changed.
    void Notify(Rtl::TObject* sender, int boId, const std::string& name, const Rtl::Variant& value);
    void Notify(const Rtl::Variant& value, const std::string& name) {}
    // The value of a name in the tree (see the tree's search order); Value is left alone when none is found.
    static void GetValue(const std::string& id, const std::string& name, Rtl::Variant& value, Rtl::TStrings* tree);
    void OnBOValuesChangedHandler(Rtl::TObject* sender, int boId, const std::string& name, Rtl::Variant& value);
    void OnBOChangedHandler(Rtl::TObject* sender);
    void RekursiveGetBOProperties(Rtl::TObject* obj, Rtl::TStrings* tree, bool recursive);
    void AddObjectProperty(Rtl::TObject* obj, const std::string& propName, Rtl::TStrings* tree);
    Rtl::TStrings* PropertyTree() const { return FTree.get(); }
    const std::vector<TMetaItem*>& Items() const { return FItems; }

private:
    void HandOver(TMetaItem* item, const std::string& id, bool objectFirst);
    std::recursive_mutex FLock;
    Rtl::TObject* FBO = nullptr;
    std::unique_ptr<Rtl::TStringList> FTree;
    std::unique_ptr<Rtl::TStringList> FOldTree;
    std::vector<TMetaItem*> FItems;
};

class TCustomMetaModelGUIMediator : public TCustomMediator {
    TN_CLASS(TCustomMetaModelGUIMediator, TCustomMediator)
public:
    using TCustomMediator::TCustomMediator;
};

class TMetaModelGUIMediator : public TCustomMetaModelGUIMediator {
    TN_CLASS(TMetaModelGUIMediator, TCustomMetaModelGUIMediator)
public:
    explicit TMetaModelGUIMediator(Rtl::TComponent* owner = nullptr);
    ~TMetaModelGUIMediator() override;
    TGUICtrlCollection* GUIControls() const { return FControls.get(); }
    // Copies the items.
    void SetGUIControls(TGUICtrlCollection* value);
    TMetaSubject* GetSubject() const { return FControls->Subject; }
    std::string IDName;
    bool ValueAsNode = false;

    void WndMethod(const Core::TMessage& message) override;
    void HandleBODataChanged(Rtl::TObject* obj, const std::string& id, const std::string& dataName,
                             Rtl::Variant& value, Rtl::TStrings* list);
    void DataToTreeView(UiKit::TTreeView* view, UiKit::TTreeNode* parent, Rtl::TStrings* list);
    void UpdateNodeValues(UiKit::TTreeView* view, UiKit::TTreeNode* node, int id, Rtl::TStrings* list);
    void UpdateNodeValue(UiKit::TTreeView* view, UiKit::TTreeNode* node, bool& found, const std::string& value,
                         const std::string& dataName, int id);
    void UpdateControl(UiKit::TControl* control, const TPendingUpdate& update);

private:
    std::unique_ptr<TGUICtrlCollection> FControls;
};

class TMetaModelEventMediator : public TCustomMediator {
    TN_CLASS(TMetaModelEventMediator, TCustomMediator)
public:
    explicit TMetaModelEventMediator(Rtl::TComponent* owner = nullptr);
    ~TMetaModelEventMediator() override;
    TEventCtrlCollection* Events() const { return FEvents.get(); }
    TMetaSubject* GetSubject() const { return FEvents->Subject; }
    void WndMethod(const Core::TMessage& message) override;
    void HandleBODataChanged(Rtl::TObject* obj, const std::string& id, const std::string& dataName,
                             Rtl::Variant& value, Rtl::TStrings* list);
    void FireEvents(const std::string& dataName);

private:
    std::unique_ptr<TEventCtrlCollection> FEvents;
};

} // namespace MediatorKit
