/*
 * Runs edits and queries over the selected samples of an analysis and keeps the panel in step with
 * them. VisitSelectedSamples is the centre: it brackets a pass over the source's rows with batch
 * articles and update locks, and the value searches and replicate actions go through it. Notices
 * from the info object and the selector's working subset do not refresh directly but post
 * WM_SHELL_MSG1, which ends in refreshDataValues. The setters attach and detach the handlers, and
 * BeforeDestruction calls them with null before the message target goes.
 */
#include "ui/shell/samples/fSampleEditorWorkflow.h"

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/impDUDuvModel.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/samples/uEMTableBroker.h"

#include <algorithm>

namespace BaseViews {

using BaseModel::IProperty;
using BaseModel::IPropertyTypeList;
using BaseModel::ISamplePropertyType;
using BaseStore::IEMRoot;
using BaseStore::TModificationEvent;
using Rtl::Intf;

namespace {
Intf<IEMRoot> RootOf(Rtl::IInterface* i) { return i ? Rtl::Supports<IEMRoot>(i) : nullptr; }
// Two interface pointers may differ and still belong to one object, so the objects behind their
// roots are compared; null equals only null.
bool Same(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (a == b) return true;
    Intf<IEMRoot> ra = RootOf(a), rb = RootOf(b);
    return ra && rb && ra->GetObject() == rb->GetObject();
}
} // namespace

void TUniqueSelectedValueVisitor::Visit(IProperty* property) {
    if (!property || !Target) return;
    const std::string text = property->GetAsString();
    if (CheckDuplicates) {
        if (Target->IndexOf(text) < 0) Target->Add(text);
    } else {
        Target->Add(text);
    }
}

TSampleEditorWorkflow::TSampleEditorWorkflow(Rtl::TComponent* owner)
    : UiKit::TFrame(owner), FTarget(std::make_unique<TShellMessageTarget>([this](const Core::TMessage& m) {
          if (m.Msg == WM_SHELL_MSG1) refreshDataValues();
      })) {
    actlReplicates = Rtl::New<UiKit::TActionList>(this);
    actlReplicates->SetName("actlReplicates");
    // Takes a factory, not a visitor, since VisitReplicates consumes its visitor and an action can
    // be executed many times.
    auto make = [&](UiKit::TAction*& action, const char* name, const char* caption,
                    std::function<std::unique_ptr<BaseModel::TReplicateVisitor>()> visitor) {
        action = Rtl::New<UiKit::TAction>(this);
        action->SetName(name);
        action->Caption = caption;
        action->SetActionList(actlReplicates);
        action->OnExecute = [this, visitor](Rtl::TObject*) { VisitReplicates(visitor()); };
        action->OnUpdate = [this](Rtl::TObject*) { UpdateReplicateActions(); };
    };
    make(actMakeReplicates, "actMakeReplicates", "Make Replicates",
         [] { return std::make_unique<BaseModel::TMakeReplicatesVisitor>(); });
    make(actAutoReplicate, "actAutoReplicate", "Auto Replicate",
         [] { return std::make_unique<BaseModel::TAutoReplicatesVisitor>(); });
    make(actClearReplicates, "actClearReplicates", "Clear Replicates",
         [] { return std::make_unique<BaseModel::TClearReplicatesVisitor>(); });
}

TSampleEditorWorkflow::~TSampleEditorWorkflow() = default;

void TSampleEditorWorkflow::AfterConstruction() {
    UiKit::TFrame::AfterConstruction();
    // Called here and not in the constructor, where a virtual call would not reach the subclass's
    // override.
    InitWorkflowPropertyTypes(FNames);
    // handleInfoChanges looks names up with binary_search, which needs this order.
    std::sort(FNames.begin(), FNames.end());
}

void TSampleEditorWorkflow::BeforeDestruction() {
    // The setters take the handlers off while the objects still exist; FTarget goes after them,
    // and the notice handlers test it for null.
    SetAnalysisInfoObjectSource(nullptr);
    SetAnalysisAndSampleInfo(nullptr);
    SetSelector(nullptr);
    FTarget.reset();
    UiKit::TFrame::BeforeDestruction();
}

void TSampleEditorWorkflow::Loaded() {
    FDesiredHeight = Height();
    RightsChanged();
}

void TSampleEditorWorkflow::SetAnalysisAndSampleInfo(BaseModel::IAnlsAndSampleInfo* info) {
    if (Same(info, FInfo.get()) && (info != nullptr) == bool(FInfo)) return;
    const auto h = TModificationEvent::Bind<&TSampleEditorWorkflow::OnInfoChanges>(this);
    if (Intf<IEMRoot> old = RootOf(FInfo.get())) old->RemoveModifiedHandler(h);
    FInfo = info;
    // Runs before the handler is attached, so changes a subclass makes to the new info here do not
    // come back through handleInfoChanges.
    AnalysisAndSampleInfoChanged();
    if (Intf<IEMRoot> now = RootOf(FInfo.get())) now->AddModifiedHandler(h);
}

void TSampleEditorWorkflow::SetSelector(TfrmSampleSelector* selector) {
    if (selector == FSelector) return;
    const auto h = TModificationEvent::Bind<&TSampleEditorWorkflow::OnWorkingSubsetChanged>(this);
    // The old selector is dereferenced to take the handler off, so it must still be alive when it
    // is replaced.
    if (FSelector && FSelector->WorkingSubset())
        if (Intf<IEMRoot> old = RootOf(FSelector->WorkingSubset())) old->RemoveModifiedHandler(h);
    FSelector = selector;
    if (FSelector && FSelector->WorkingSubset())
        if (Intf<IEMRoot> now = RootOf(FSelector->WorkingSubset())) now->AddModifiedHandler(h);
}

void TSampleEditorWorkflow::SetAnalysisInfoObjectSource(TAnlsInfoObjectSource* source) {
    if (source == FSource) return;
    if (FSource) FSource->RemoveNotifiee(this);
    FSource = source;
    if (FSource) FSource->AddNotifiee(this);
}

void TSampleEditorWorkflow::SourceFreed(ViewKit::TQblObjectSource* sender) {
    // The source is a plain pointer; without this reset later visits would use a freed object.
    if (sender == FSource) FSource = nullptr;
}

void TSampleEditorWorkflow::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    RightsChanged();
}

void TSampleEditorWorkflow::SetEditAll(bool value) {
    if (value == FEditAll) return;
    FEditAll = value;
    RightsChanged();
}

Intf<IPropertyTypeList> TSampleEditorWorkflow::NewTypeList() {
    Intf<IPropertyTypeList> list =
        Rtl::Supports<IPropertyTypeList>(BaseRuntime::Schema()->CreateObject("PropertyTypeList", nullptr, ""));
    // The list merely refers to types kept elsewhere, so freeing it must not free them.
    if (list) list->SetOwnsItems(false);
    return list;
}

Intf<IPropertyTypeList> TSampleEditorWorkflow::GetDesiredFilterPropertyTypes() { return NewTypeList(); }
Intf<IPropertyTypeList> TSampleEditorWorkflow::GetDesiredSelectorPropertyTypes() { return NewTypeList(); }
Intf<IPropertyTypeList> TSampleEditorWorkflow::GetDesiredTablePropertyTypes() { return NewTypeList(); }

Intf<BaseModel::IPropertyType> TSampleEditorWorkflow::GetFilterPropertyType() {
    throw BaseModel::EEMException("Class " + std::string(ClassName()) +
                                      " needs to implement GetFilterPropertyType and not call inherited.",
                                  1000, BaseRuntime::NelkoES_Warning);
}

// Does nothing without a source. Otherwise it opens the batch, hands the named property of each
// source row to the callback and closes the batch whether the pass ends normally or with an
// exception. Rows that lack the property are skipped.
void TSampleEditorWorkflow::VisitSelectedSamples(const std::string& propertyName,
                                                 const std::function<void(IProperty*)>& visit) {
    if (!FSource) return;
    UiKit::TBusyCursor busy;
    Intf<IEMRoot> target = RootOf(FSource->GetDataObject().get());
    auto publish = [&](BaseModel::TBatchActionType action) {
        Intf<BaseRuntime::IPubArticle> article(static_cast<BaseRuntime::IPubArticle*>(Rtl::New<BaseModel::TBatchActionArticle>(
            BaseModel::AUT_EXPMODEL, BaseModel::ART_BATCH_ACTION, action, target.get(), 0)));
        // Without an installed Nelko or a publisher the article is dropped and the edit still goes
        // on.
        if (BaseRuntime::NelkoInstalled())
            if (Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher())
                publisher->Publish(article.get());
    };
    publish(BaseModel::baBegin);
    FSource->BeginUpdate();
    if (FInfo) FInfo->BeginUpdate();
    // Makes handleInfoChanges ignore the notices that this pass itself causes.
    FBusy = true;
    // Undoes the steps in reverse order. FBusy falls first, so notices released by the EndUpdate
    // calls are handled again, and the end article goes out after both of them.
    auto cleanUp = [&] {
        FBusy = false;
        if (FInfo) FInfo->EndUpdate();
        FSource->EndUpdate();
        publish(BaseModel::baEnd);
    };
    try {
        const int rows = FSource->GetRowCount();
        for (int r = 0; r < rows; ++r)
            if (Intf<IProperty> p = FSource->PropertyFromRow(r, propertyName)) visit(p.get());
    } catch (const std::exception& e) {
        // Asked while the batch is still open; true swallows the error, and the rows after the
        // failing one stay unvisited.
        const bool handled = handleWorkflowException(e);
        cleanUp();
        if (!handled) throw;
        return;
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

void TSampleEditorWorkflow::FindUniqueSelectedValues(Rtl::TStrings* strings, const std::string& propertyName) {
    strings->Clear();
    bool check = true;
    // A TStringList can reject duplicates itself when sorted, so the visitor's search is switched
    // off. The caller's list stays sorted afterwards.
    if (auto* list = dynamic_cast<Rtl::TStringList*>(strings)) {
        list->SetSorted(true);
        list->SetDuplicates(Rtl::dupIgnore);
        check = false;
    }
    TUniqueSelectedValueVisitor visitor(strings, check);
    VisitSelectedSamples(propertyName, [&](IProperty* p) { visitor.Visit(p); });
}

std::string TSampleEditorWorkflow::FindSingleUniqueSelectedValue(const std::string& propertyName) {
    Rtl::TOwned<Rtl::TStringList> values(Rtl::NewOwned<Rtl::TStringList>());
    FindUniqueSelectedValues(values.get(), propertyName);
    // Values "A", "A" give "A"; "A", "B" give an empty text, the same as no rows or one shared
    // empty value.
    return values->Count() == 1 ? values->Strings(0) : std::string();
}

// Writes the workflow's wishes into the show flags of the sample property types. With clearFirst
// the flags of the available types are reset before; without it the desired types are added to
// those already shown.
void TSampleEditorWorkflow::SyncUItoWorkflow(bool clearFirst) {
    if (!FInfo) return;
    Intf<IPropertyTypeList> available = FInfo->GetAvailableSamplePropertyTypes();
    if (!available) return;
    available->BeginUpdate();
    try {
        if (clearFirst)
            for (int i = 0; i < available->GetCount(); ++i)
                if (Intf<ISamplePropertyType> t = Rtl::Supports<ISamplePropertyType>(available->GetItems(i))) {
                    t->SetShowInTable(false);
                    t->SetShowInSelector(false);
                }
        auto apply = [](IPropertyTypeList* list, bool selector) {
            if (!list) return;
            list->BeginUpdate();
            for (int i = 0; i < list->GetCount(); ++i)
                if (Intf<ISamplePropertyType> t = Rtl::Supports<ISamplePropertyType>(list->GetItems(i))) {
                    if (selector)
                        t->SetShowInSelector(true);
                    else
                        t->SetShowInTable(true);
                }
            list->EndUpdate();
        };
        apply(GetDesiredSelectorPropertyTypes().get(), true);
        apply(GetDesiredTablePropertyTypes().get(), false);
    } catch (...) {
        available->EndUpdate();
        throw;
    }
    available->EndUpdate();
}

// Refreshes for a change of the selected channels or of a property whose type name is among the
// workflow's names; other changes are ignored, as is anything during a batch.
void TSampleEditorWorkflow::handleInfoChanges(Rtl::TObject*, IEMRoot* object, const std::string&,
                                              BaseStore::TModificationType) {
    if (FBusy || !object || !FInfo) return;
    bool refresh = false;
    if (Intf<BaseModel::IEMIntegerSet> channels = FInfo->GetSelectedChannels())
        refresh = Same(object, channels.get());
    if (!refresh)
        if (Intf<IProperty> p = Rtl::Supports<IProperty>(object))
            if (Intf<BaseModel::IPropertyType> t = p->GetPropertyType())
                refresh = std::binary_search(FNames.begin(), FNames.end(), t->GetName());
    if (refresh && FTarget) FTarget->PostSingle(WM_SHELL_MSG1);
}

void TSampleEditorWorkflow::handleWorkingSubsetChanged(Rtl::TObject*, IEMRoot*, const std::string&,
                                                       BaseStore::TModificationType type) {
    // Reacts when a deletion is done (mtDeleted), not when it is announced (mtDelete), so the
    // refresh does not count a sample about to go.
    if (type == BaseStore::mtInsert || type == BaseStore::mtDeleted || type == BaseStore::mtClear ||
        type == BaseStore::mtRefresh)
        if (FTarget) FTarget->PostSingle(WM_SHELL_MSG1);
}

void TSampleEditorWorkflow::UpdateReplicateActions() {
    const bool on = FSource && FSource->IndexOfPropertyName("Replicate of") >= 0 && FEditAll;
    actMakeReplicates->Enabled = on;
    actAutoReplicate->Enabled = on;
    actClearReplicates->Enabled = on;
}

void TSampleEditorWorkflow::VisitReplicates(std::unique_ptr<BaseModel::TReplicateVisitor> visitor) {
    UiKit::TBusyCursor busy;
    visitor->AnlsAndSampleInfo = FInfo;
    // Visits the rows inside the batch; ApplyChanges follows after the batch is closed, when the
    // visitor has seen the rows.
    VisitSelectedSamples("Replicate of", [&](IProperty* p) { visitor->Visitor(p); });
    visitor->ApplyChanges();
}

} // namespace BaseViews
