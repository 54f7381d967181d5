/*
 * Base code for frames that edit a set of properties, centred on working out whether the editor is
 * locked. Properties added to the editor get a modification handler, which is removed again when
 * the list is cleared. Adding, clearing and ending an update all lead to RefreshControl, but the
 * first two skip it while FUpdateCount is above zero. A change of "ReadOnly" takes another path:
 * it is posted to FTarget, and the lock is recomputed when the message arrives. TSampleContainer
 * redisplays itself when its list or container is really replaced.
 */
#include "ui/shell/samples/fPropertyEditor.h"

#include "model/samples/impZDSampleProperty.h"

namespace BaseViews {

using BaseStore::IEMRoot;
using Rtl::Intf;

namespace {
// Two different interface pointers can belong to one object, so the underlying objects are
// compared. Two nulls are the same, one null is not, and neither are distinct pointers where
// either side lacks IVodRoot.
bool SameRef(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    Intf<BaseRuntime::IVodRoot> ra = Rtl::Supports<BaseRuntime::IVodRoot>(a), rb = Rtl::Supports<BaseRuntime::IVodRoot>(b);
    return ra && rb && ra->GetObject() == rb->GetObject();
}
} // namespace

void TPropertyBaseFrame::SetPropertyType(BaseModel::IPropertyType* type) {
    if (SameRef(type, FPropertyType.get())) return;
    // Keeps the old type referenced until ChangedPropertyType has seen it; by then FPropertyType
    // already holds the new one.
    Intf<BaseModel::IPropertyType> previous = FPropertyType;
    FPropertyType = type;
    ChangedPropertyType(previous.get());
}

TPropertyEditor::TPropertyEditor(Rtl::TComponent* owner)
    : TPropertyBaseFrame(owner), FTarget(std::make_unique<TShellMessageTarget>([this](const Core::TMessage& m) {
          if (m.Msg == WM_SHELL_MSG1) updateEditorReadOnlyStatus();
      })) {
    SetHeight(0);
}

TPropertyEditor::~TPropertyEditor() { ClearProperties(); }

// A frame is loaded once every constructor has laid it out.
void TPropertyEditor::AfterConstruction() {
    TPropertyBaseFrame::AfterConstruction();
    Loaded();
}

// Called from AfterConstruction, so the height is read after derived constructors have done their
// layout, not as the 0 set above.
void TPropertyEditor::Loaded() { FDesiredHeight = ClientHeight(); }

void TPropertyEditor::BeforeDestruction() {
    // A count above zero keeps ClearProperties from refreshing a control that is going away, both
    // here and in the destructor.
    FUpdateCount = 1;
    ClearProperties();
    FTarget.reset();
    TPropertyBaseFrame::BeforeDestruction();
}

void TPropertyEditor::AddProperty(BaseModel::IProperty* property) {
    if (property) {
        // Duplicates are not filtered: a property added twice is stored twice and hooked twice,
        // and ClearProperties unhooks once per entry.
        FProperties.emplace_back(property);
        if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(property))
            root->AddModifiedHandler(BaseStore::TModificationEvent::Bind<&TPropertyEditor::OnPropertyModified>(this));
    }
    // Runs for a null property too, which adds nothing but still refreshes.
    if (FUpdateCount <= 0) RefreshControl();
}

void TPropertyEditor::ClearProperties() {
    for (auto& p : FProperties)
        if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(p))
            root->RemoveModifiedHandler(BaseStore::TModificationEvent::Bind<&TPropertyEditor::OnPropertyModified>(this));
    FProperties.clear();
    if (FUpdateCount <= 0) RefreshControl();
}

void TPropertyEditor::EndPropertyUpdate() {
    --FUpdateCount;
    // With a count of 2 the first call leaves 1 and does nothing, and the second reaches 0 and
    // refreshes. A surplus call gives -1, which is reset to 0 and refreshes as well.
    if (FUpdateCount <= 0) {
        FUpdateCount = 0;
        RefreshControl();
    }
}

void TPropertyEditor::VisitProperties(const std::function<void(void*, BaseModel::IProperty*)>& visit, void* data) {
    // The copy lets the callback add or clear properties without disturbing the loop, and keeps
    // each one referenced meanwhile.
    std::vector<Intf<BaseModel::IProperty>> copy = FProperties;
    for (auto& p : copy) visit(data, p.get());
}

void TPropertyEditor::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    updateEditorReadOnlyStatus();
}

void TPropertyEditor::handlePropertyChgs(Rtl::TObject*, IEMRoot*, const std::string& propertyName,
                                         BaseStore::TModificationType) {
    // FTarget is empty once BeforeDestruction has run, so late notifications are dropped.
    if (propertyName == "ReadOnly" && FTarget) FTarget->PostSingle(WM_SHELL_MSG1);
}

std::string TPropertyEditor::GetCaption() {
    throw BaseModel::EEMException("Class " + std::string(ClassName()) +
                                      " needs to override GetCaption and not call inherited.",
                                  1000, BaseRuntime::NelkoES_Warning);
}

void TPropertyEditor::SetCaption(const std::string&) {
    throw BaseModel::EEMException("Class " + std::string(ClassName()) +
                                      " needs to override SetCaption and not call inherited.",
                                  1000, BaseRuntime::NelkoES_Warning);
}

void TPropertyEditor::RefreshControl() { updateEditorReadOnlyStatus(); }

// The editor is locked by its own flag, or by the first sample property that is read-only itself
// or through its type. Properties without ISampleProperty do not count, so an empty list leaves
// just the flag.
void TPropertyEditor::updateEditorReadOnlyStatus() {
    bool locked = FReadOnly;
    if (!locked) {
        for (auto& p : FProperties) {
            Intf<BaseModel::ISampleProperty> sp = Rtl::Supports<BaseModel::ISampleProperty>(p);
            if (!sp) continue;
            bool l = p->GetReadOnly();
            if (!l)
                if (Intf<BaseModel::IPropertyType> t = p->GetPropertyType()) l = t->GetReadOnly();
            if (l) {
                locked = true;
                break;
            }
        }
    }
    // Stored before the hook runs, and the hook is called even when the state has not changed.
    FEffectiveReadOnly = locked;
    doUpdateEditorReadOnlyStatus(locked);
}

void TSampleContainer::SetSampleList(BaseModel::ISampleList* list) {
    if (SameRef(list, FSampleList.get())) return;
    FSampleList = list;
    DisplaySampleContainer();
}

void TSampleContainer::SetContainer(BaseModel::IEMContainer* container) {
    if (SameRef(container, FContainer.get())) return;
    FContainer = container;
    DisplaySampleContainer();
}

} // namespace BaseViews
