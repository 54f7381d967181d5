#include "service/framework/mediators/MetaMediators.h"

#include "platform/core/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/Memo.h"
#include "platform/ui/uikit/TreeView.h"

#include <algorithm>

namespace MediatorKit {

namespace {

bool Blank(const std::string& text) { return Rtl::Trim(text).empty(); }

Rtl::TStrings* ChildOf(Rtl::TStrings* list, int index) { return dynamic_cast<Rtl::TStrings*>(list->Objects(index)); }

bool TreeKind(Rtl::TTypeKind kind) {
    switch (kind) {
    case Rtl::tkInteger:
    case Rtl::tkString:
    case Rtl::tkClass:
    case Rtl::tkMethod:
    case Rtl::tkLString:
    case Rtl::tkWString:
    case Rtl::tkVariant: return true;
    default: return false;
    }
}

// A value found at this level, or the last one found below.
bool Search(const std::string& id, const std::string& name, Rtl::Variant& value, Rtl::TStrings* tree) {
    if (!tree) return false;
    if (id.empty() || !Blank(tree->Values("BOId"))) {
        const int at = tree->IndexOfName(name);
        if (at >= 0 && !Blank(tree->ValueFromIndex(at))) {
            value = Rtl::Variant(tree->ValueFromIndex(at));
            return true;
        }
    }
    bool found = false;
    for (int i = 0; i < tree->Count(); ++i)
        if (Search(id, name, value, ChildOf(tree, i))) found = true;
    return found;
}

} // namespace

Rtl::TStringList* NewPropertyList() { return new Rtl::TStringList(true); }

// ---- TCustomMediator

class TCustomMediator::TWindow : public Core::TMessageTarget {
public:
    explicit TWindow(TCustomMediator& owner) : FOwner(owner) {}
    void HandleMessage(const Core::TMessage& message) override { FOwner.WndMethod(message); }

private:
    TCustomMediator& FOwner;
};

TCustomMediator::TCustomMediator(Rtl::TComponent* owner)
    : Rtl::TComponent(owner), FWindow(std::make_unique<TWindow>(*this)) {}

TCustomMediator::~TCustomMediator() = default;

Core::TMessageHandle TCustomMediator::Handle() const { return FWindow->Handle(); }

void TCustomMediator::SetPending(Rtl::TObject* bo, const std::string& id, const std::string& dataName,
                                 const Rtl::Variant& value, Rtl::TStrings* tree) {
    std::lock_guard lock(FLock);
    FPending = TPendingUpdate{bo, id, dataName, value, tree};
}

TPendingUpdate TCustomMediator::Pending() const {
    std::lock_guard lock(FLock);
    return FPending;
}

// ---- Items

std::string TMetaItem::DisplayName() const { return Core::Format("Control [%d]", {Index}); }

void TMetaItem::Forward() {
    if (OnData) OnData(BO, Id, DataName, Value, Tree);
}

void TMetaItem::Post() const {
    if (Window) Core::PostMessage(Window, WM_META_UPDATE, 0, 0);
}

void TMetaItem::Update(const Rtl::Variant& value) {
    Value = value;
    Forward();
}

void TMetaItem::Update(Rtl::TObject* bo) {
    BO = bo;
    Forward();
}

void TMetaItem::Update(Rtl::TStrings* tree, const std::string& id) {
    Tree = tree;
    Id = id;
    Forward();
}

void TMetaItem::Update(const std::string& id, const std::string& dataName, const std::string& value) {
    Id = id;
    DataName = dataName;
    Value = Rtl::Variant(value);
    Forward();
}

void TGUICtrlCollectionItem::Update(const Rtl::Variant& value) {
    BO = nullptr;
    Tree = nullptr;
    TMetaItem::Update(value);
}

void TGUICtrlCollectionItem::Update(Rtl::TObject* bo) {
    Tree = nullptr;
    TMetaItem::Update(bo);
}

void TGUICtrlCollectionItem::Update(const std::string& id, const std::string& dataName, const std::string& value) {
    BO = nullptr;
    Tree = nullptr;
    TMetaItem::Update(id, dataName, value);
}

void TGUICtrlCollectionItem::Assign(Rtl::TPersistent* source) {
    if (auto* other = dynamic_cast<TGUICtrlCollectionItem*>(source)) {
        DataName = other->DataName;
        return;
    }
    TMetaItem::Assign(source);
}

void TEventCtrlCollectionItem::Assign(Rtl::TPersistent* source) {
    if (auto* other = dynamic_cast<TEventCtrlCollectionItem*>(source)) {
        DataName = other->DataName;
        OnBoChangeValue = other->OnBoChangeValue;
        OnBOChangeValues = other->OnBOChangeValues;
        OnBOChanged = other->OnBOChanged;
        return;
    }
    TMetaItem::Assign(source);
}

// ---- Collections

void TGUICtrlCollection::FillGUIControlList() {
    if (FBuilt) return;
    FBuilt = true;
    for (const auto& item : FItems) FTable.emplace(item->DataName, item->GUIControl);
}

void TGUICtrlCollection::SetInitGUI() {
    for (const auto& item : FItems) item->Window = Window;
}

UiKit::TControl* TGUICtrlCollection::ControlOf(const std::string& dataName) const {
    auto it = FTable.find(dataName);
    if (it == FTable.end()) it = FTable.find("");
    return it == FTable.end() ? nullptr : it->second;
}

void TEventCtrlCollection::FillEventsList() {
    if (FBuilt) return;
    FBuilt = true;
    for (const auto& item : FItems)
        FTable.emplace(item->DataName, TEventHandlers{item->OnBoChangeValue, item->OnBOChangeValues, item->OnBOChanged});
}

void TEventCtrlCollection::SetInitEvents() {
    for (const auto& item : FItems) item->Window = Window;
}

const TEventHandlers* TEventCtrlCollection::EventsOf(const std::string& dataName) const {
    const auto it = FTable.find(dataName);
    return it == FTable.end() ? nullptr : &it->second;
}

// ---- TMetaSubject

TMetaSubject::TMetaSubject(Rtl::TComponent* owner) : Rtl::TComponent(owner), FTree(NewPropertyList()) {}

TMetaSubject::~TMetaSubject() = default;

void TMetaSubject::Attach(Rtl::TObject* obj) {
    std::lock_guard lock(FLock);
    auto add = [this](TMetaItem* item) {
        if (std::find(FItems.begin(), FItems.end(), item) == FItems.end()) FItems.push_back(item);
    };
    if (auto* gui = dynamic_cast<TGUICtrlCollection*>(obj)) {
        gui->Subject = this;
        gui->FillGUIControlList();
        gui->SetInitGUI();
        for (int i = 0; i < gui->Count(); ++i) add(gui->Items(i));
    } else if (auto* events = dynamic_cast<TEventCtrlCollection*>(obj)) {
        events->Subject = this;
        events->FillEventsList();
        events->SetInitEvents();
        for (int i = 0; i < events->Count(); ++i) add(events->Items(i));
    } else if (auto* item = dynamic_cast<TMetaItem*>(obj)) {
        add(item);
    }
}

void TMetaSubject::Detach(Rtl::TObject* obj) {
    std::lock_guard lock(FLock);
    auto remove = [this](TMetaItem* item) { std::erase(FItems, item); };
    if (auto* gui = dynamic_cast<TGUICtrlCollection*>(obj)) {
        for (int i = 0; i < gui->Count(); ++i) {
            gui->Items(i)->Window = 0;
            remove(gui->Items(i));
        }
    } else if (auto* events = dynamic_cast<TEventCtrlCollection*>(obj)) {
        for (int i = 0; i < events->Count(); ++i) {
            events->Items(i)->Window = 0;
            remove(events->Items(i));
        }
    } else if (auto* item = dynamic_cast<TMetaItem*>(obj)) {
        remove(item);
    }
}

void TMetaSubject::RekursiveGetBOProperties(Rtl::TObject* obj, Rtl::TStrings* tree, bool recursive) {
    if (!obj) return;
    Rtl::TStringList* node = NewPropertyList();
    tree->AddObject(std::string(obj->ClassName()), node);
    const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(obj->ClassType());
    if (!table) return;
    std::vector<const Rtl::TPropInfo*> props;
    for (const Rtl::TPropInfo* info : table->Items())
        if (info->PropType && TreeKind(info->PropType->Kind)) props.push_back(info);
    std::stable_sort(props.begin(), props.end(), [](const Rtl::TPropInfo* a, const Rtl::TPropInfo* b) {
        return Rtl::CompareText(a->Name, b->Name) < 0;
    });
    for (const Rtl::TPropInfo* info : props) {
        switch (info->PropType->Kind) {
        case Rtl::tkMethod:
            if (auto* events = dynamic_cast<TMetaBOEvents*>(obj)) {
                if (Rtl::SameText(info->Name, "OnBOValueChanged"))
                    events->OnBOValueChanged = TBONotifyEvent::Bind<&TMetaSubject::OnBOValuesChangedHandler>(this);
                else if (Rtl::SameText(info->Name, "OnBOChanged"))
                    events->OnBOChanged = TBOChangedEvent::Bind<&TMetaSubject::OnBOChangedHandler>(this);
            }
            break;
        case Rtl::tkClass:
            if (recursive) AddObjectProperty(obj, info->Name, node);
            break;
        case Rtl::tkInteger:
            if (info->Getter) node->AddObject(info->Name + "=" + std::to_string(Rtl::GetOrdProp(obj, info)), NewPropertyList());
            break;
        case Rtl::tkVariant:
            if (info->Getter)
                node->AddObject(info->Name + "=" + Rtl::VarToStr(Rtl::GetVariantProp(obj, info)), NewPropertyList());
            break;
        default:
            if (info->Getter) node->AddObject(info->Name + "=" + Rtl::GetStrProp(obj, info), NewPropertyList());
        }
    }
}

void TMetaSubject::AddObjectProperty(Rtl::TObject* obj, const std::string& propName, Rtl::TStrings* tree) {
    const Rtl::TPropInfo* info = Rtl::GetPropInfo(obj, propName);
    if (!info || !info->Getter) return;
    Rtl::TObject* referenced = Rtl::GetObjectProp(obj, info);
    Rtl::TStringList* child = NewPropertyList();
    tree->AddObject(propName, child);
    if (auto* list = dynamic_cast<Rtl::TList*>(referenced)) {
        for (int i = 0; i < list->Count(); ++i) {
            Rtl::TStringList* element = NewPropertyList();
            child->AddObject(Core::Format("%s[%d]", {propName, i}), element);
            RekursiveGetBOProperties(static_cast<Rtl::TObject*>(list->Items(i)), element, true);
        }
    } else {
        RekursiveGetBOProperties(referenced, child, true);
    }
}

void TMetaSubject::GetValue(const std::string& id, const std::string& name, Rtl::Variant& value, Rtl::TStrings* tree) {
    Search(id, name, value, tree);
}

void TMetaSubject::SetBO(Rtl::TObject* bo) {
    std::lock_guard lock(FLock);
    FBO = bo;
    RekursiveGetBOProperties(bo, FTree.get(), true);
    for (TMetaItem* item : FItems) {
        item->Update(FTree.get(), "");
        item->Post();
        if (dynamic_cast<TGUICtrlCollectionItem*>(item) && !Blank(item->DataName)) {
            Rtl::Variant value;
            GetValue("", item->DataName, value, FTree.get());
            if (!Rtl::VarToStr(value).empty()) {
                item->Update(value);
                item->Post();
            }
        }
    }
}

void TMetaSubject::HandOver(TMetaItem* item, const std::string& id, bool objectFirst) {
    if (!Blank(item->DataName)) {
        Rtl::Variant value;
        GetValue("", item->DataName, value, FTree.get());
        if (!Rtl::VarToStr(value).empty()) {
            item->Update(value);
            item->Post();
        }
    }
    if (objectFirst) {
        item->Update(FBO);
        item->Post();
    }
    item->Update(FTree.get(), id);
    item->Post();
    if (!objectFirst) {
        item->Update(FBO);
        item->Post();
    }
}

void TMetaSubject::Notify(Rtl::TObject* sender) {
    std::lock_guard lock(FLock);
    // The tree a mediator may still be reading stays until the next rebuild.
    FOldTree = std::move(FTree);
    FTree = std::unique_ptr<Rtl::TStringList>(NewPropertyList());
    FBO = sender;
    RekursiveGetBOProperties(sender, FTree.get(), true);
    std::string id;
    if (const Rtl::TPropInfo* info = sender ? Rtl::GetPropInfo(sender, "BOId") : nullptr; info && info->Getter)
        id = info->PropType->Kind == Rtl::tkInteger ? std::to_string(Rtl::GetOrdProp(sender, info))
                                                    : Rtl::GetStrProp(sender, info);
    for (TMetaItem* item : FItems) HandOver(item, id, dynamic_cast<TEventCtrlCollectionItem*>(item) != nullptr);
}

void TMetaSubject::Notify(Rtl::TObject*, int boId, const std::string& name, const Rtl::Variant& value) {
    std::lock_guard lock(FLock);
    for (TMetaItem* item : FItems) {
        item->Update(std::to_string(boId), name, Rtl::VarToStr(value));
        item->Post();
    }
}

void TMetaSubject::OnBOValuesChangedHandler(Rtl::TObject* sender, int boId, const std::string& name,
                                            Rtl::Variant& value) {
    Notify(sender, boId, name, value);
}

void TMetaSubject::OnBOChangedHandler(Rtl::TObject* sender) { Notify(sender); }

// ---- The GUI mediator

TMetaModelGUIMediator::TMetaModelGUIMediator(Rtl::TComponent* owner)
    : TCustomMetaModelGUIMediator(owner), FControls(std::make_unique<TGUICtrlCollection>()) {
    FControls->Window = Handle();
    FControls->OnData = [this](Rtl::TObject* obj, const std::string& id, const std::string& name, Rtl::Variant& value,
                               Rtl::TStrings* list) { HandleBODataChanged(obj, id, name, value, list); };
}

TMetaModelGUIMediator::~TMetaModelGUIMediator() {
    if (FControls->Subject) FControls->Subject->Detach(FControls.get());
}

void TMetaModelGUIMediator::SetGUIControls(TGUICtrlCollection* value) {
    for (int i = 0; i < value->Count(); ++i) {
        TGUICtrlCollectionItem* item = FControls->Add();
        item->Assign(value->Items(i));
        item->GUIControl = value->Items(i)->GUIControl;
    }
}

void TMetaModelGUIMediator::HandleBODataChanged(Rtl::TObject* obj, const std::string& id, const std::string& dataName,
                                                Rtl::Variant& value, Rtl::TStrings* list) {
    SetPending(obj, id, dataName, value, list);
}

void TMetaModelGUIMediator::WndMethod(const Core::TMessage& message) {
    if (message.Msg != WM_META_UPDATE) return;
    const TPendingUpdate update = Pending();
    UiKit::TControl* control = FControls->ControlOf(update.DataName);
    if (CurrentControl && CurrentControl != control) CurrentControl->Tag = 0;
    CurrentControl = control;
    if (!control) return;
    control->Tag = reinterpret_cast<std::intptr_t>(this);
    UpdateControl(control, update);
}

void TMetaModelGUIMediator::UpdateControl(UiKit::TControl* control, const TPendingUpdate& update) {
    if (auto* view = dynamic_cast<UiKit::TTreeView*>(control)) {
        int id = 0;
        const bool hasId = Rtl::TryStrToInt(update.Id, id);
        if (update.Tree && hasId) {
            UpdateNodeValues(view, nullptr, id, update.Tree);
        } else if (update.Tree && update.Id.empty()) {
            view->Clear();
            DataToTreeView(view, nullptr, update.Tree);
        } else if (!update.Tree && hasId) {
            bool found = false;
            UpdateNodeValue(view, nullptr, found, Rtl::VarToStr(update.Value), update.DataName, id);
        }
        // Neither a tree nor an id: the view is left as it is.
        return;
    }
    if (auto* memo = dynamic_cast<UiKit::TCustomMemo*>(control)) {
        if (update.Tree) {
            memo->Lines()->Clear();
            for (int i = 0; i < update.Tree->Count(); ++i) memo->Lines()->Add(update.Tree->Strings(i));
        }
        return;
    }
    const std::string text = Rtl::VarToStr(update.Value);
    for (const char* name : {"Checked", "ItemIndex", "Text", "Caption", "Lines", "Items"}) {
        const Rtl::TPropInfo* info = Rtl::GetPropInfo(control, name);
        if (!info || (!info->Setter && info->PropType->Kind != Rtl::tkClass)) continue;
        const std::string n = name;
        if (n == "Checked" || n == "ItemIndex") {
            Rtl::SetOrdProp(control, info, Rtl::StrToIntDef(text, 0));
        } else if (n == "Text" || n == "Caption") {
            Rtl::SetStrProp(control, info, text);
        } else if (auto* lines = dynamic_cast<Rtl::TStrings*>(Rtl::GetObjectProp(control, info))) {
            if (n == "Lines")
                lines->SetText(text);
            else
                lines->Add(text);
        }
        return;
    }
}

void TMetaModelGUIMediator::DataToTreeView(UiKit::TTreeView* view, UiKit::TTreeNode* parent, Rtl::TStrings* list) {
    for (int i = 0; i < list->Count(); ++i) {
        const std::string line = list->Strings(i);
        UiKit::TTreeNode* node;
        if (!ValueAsNode) {
            std::string text;
            for (char c : line) text += c == '=' ? std::string(" = ") : std::string(1, c);
            node = view->AddChild(parent, text, list);
        } else {
            const std::size_t eq = line.find('=');
            node = view->AddChild(parent, eq == std::string::npos ? line : line.substr(0, eq), list);
            if (eq != std::string::npos) view->AddChild(node, line.substr(eq + 1), list);
        }
        if (Rtl::TStrings* child = ChildOf(list, i)) DataToTreeView(view, node, child);
    }
}

void TMetaModelGUIMediator::UpdateNodeValue(UiKit::TTreeView* view, UiKit::TTreeNode* node, bool& found,
                                            const std::string& value, const std::string& dataName, int id) {
    std::vector<UiKit::TTreeNode*> children;
    if (node) {
        for (int i = 0; i < node->Count(); ++i) children.push_back(node->Item(i));
    } else {
        for (UiKit::TTreeNode* n : view->Nodes())
            if (!n->Parent()) children.push_back(n);
    }
    const std::string key = Core::Format("BOId = %d", {id});
    for (UiKit::TTreeNode* child : children) {
        if (Rtl::SameText(child->Text(), key)) {
            found = true;
            for (UiKit::TTreeNode* sibling : children)
                if (sibling->Text().find(dataName) != std::string::npos)
                    sibling->SetText(Core::Format("%s = %s", {dataName, value}));
        }
        UpdateNodeValue(view, child, found, value, dataName, id);
    }
}

void TMetaModelGUIMediator::UpdateNodeValues(UiKit::TTreeView* view, UiKit::TTreeNode* node, int id,
                                             Rtl::TStrings* list) {
    for (int i = 0; i < list->Count(); ++i) {
        const std::string name = list->Names(i);
        const std::string value = list->ValueFromIndex(i);
        if (!Blank(name) && !Blank(value)) {
            bool found = false;
            UpdateNodeValue(view, node, found, value, name, id);
        }
        if (Rtl::TStrings* child = ChildOf(list, i)) UpdateNodeValues(view, node, id, child);
    }
}

// ---- The event mediator

TMetaModelEventMediator::TMetaModelEventMediator(Rtl::TComponent* owner)
    : TCustomMediator(owner), FEvents(std::make_unique<TEventCtrlCollection>()) {
    FEvents->Window = Handle();
    FEvents->OnData = [this](Rtl::TObject* obj, const std::string& id, const std::string& name, Rtl::Variant& value,
                             Rtl::TStrings* list) { HandleBODataChanged(obj, id, name, value, list); };
}

TMetaModelEventMediator::~TMetaModelEventMediator() {
    if (FEvents->Subject) FEvents->Subject->Detach(FEvents.get());
}

void TMetaModelEventMediator::HandleBODataChanged(Rtl::TObject* obj, const std::string& id,
                                                  const std::string& dataName, Rtl::Variant& value,
                                                  Rtl::TStrings* list) {
    SetPending(obj, id, dataName, value, list);
}

void TMetaModelEventMediator::WndMethod(const Core::TMessage& message) {
    if (message.Msg != WM_META_UPDATE) return;
    FireEvents(Pending().DataName);
}

void TMetaModelEventMediator::FireEvents(const std::string& dataName) {
    const TEventHandlers* handlers = FEvents->EventsOf(dataName);
    if (!handlers) return;
    TPendingUpdate update = Pending();
    if (handlers->OnBoChangeValue) handlers->OnBoChangeValue(this, update.Value, update.Id);
    if (handlers->OnBOChanged && update.BO) handlers->OnBOChanged(update.BO);
    if (handlers->OnBOChangeValues && update.Tree && !update.Id.empty())
        handlers->OnBOChangeValues(this, update.Tree, update.Id);
}

} // namespace MediatorKit
