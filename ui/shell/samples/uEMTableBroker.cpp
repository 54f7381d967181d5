/*
 * Feeds sample tables: object sources turn lists, selections and sample properties into rows and
 * cells, and table brokers show them in a tree-list grid and write edits back. Selection lists are
 * shared by sources and brokers, which subscribe to them and copy changes both ways. Where one
 * sample spans several channels, it becomes several rows, so indexes must be converted between
 * sample, row and list index. Row maps are rebuilt lazily after a dirty flag is set. Callbacks
 * that capture a source or broker have to be detached before it goes away or changes its grid or
 * source.
 */
#include "ui/shell/samples/uEMTableBroker.h"

#include "ui/shell/samples/uSampleEditorFactory.h"

#include "model/impCompressable.h"
#include "model/impDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/impZDSampleProperty.h"
#include "platform/rtl/Variant.h"
#include "platform/sys/TextCase.h"

#include <algorithm>
#include <cctype>
#include <locale>

#include <QFontMetrics>
#include <QWidget>
#include <map>

namespace BaseViews {

using BaseModel::IAnlsAndSampleInfo;
using BaseModel::IEMSamplePosition;
using BaseModel::IProperty;
using BaseModel::IPropertyTypeList;
using BaseModel::ISamplePropertyType;
using BaseStore::IEMList;
using BaseStore::IEMRoot;
using Rtl::Intf;

namespace {

// Finds the object behind an interface, first through IVodRoot and otherwise by a cast. The result
// is null both for a null input and for an interface whose implementation is not a TObject.
Rtl::TObject* ObjectOf(Rtl::IInterface* i) {
    if (!i) return nullptr;
    if (Intf<BaseRuntime::IVodRoot> root = Rtl::Supports<BaseRuntime::IVodRoot>(i)) return root->GetObject();
    return dynamic_cast<Rtl::TObject*>(i);
}

// Compares identity by the underlying object, because two different interface pointers can belong
// to one object and a plain pointer comparison would then call them different. Only when no object
// is found for the first one are the pointers themselves compared. Null never equals anything
// here, not even another null, and the setters that call this rely on knowing that.
bool TableBrokerSameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (!a || !b) return false;
    Rtl::TObject* oa = ObjectOf(a);
    Rtl::TObject* ob = ObjectOf(b);
    return oa ? oa == ob : a == b;
}

UiKit::TUiComponent* KitComponentOf(Rtl::IInterface* i) { return dynamic_cast<UiKit::TUiComponent*>(i); }

// Returns -1 both for a null item and for one without a sample position, so callers test for a
// negative value and do not need to tell the two apart.
int TableBrokerPositionOf(Rtl::IInterface* item) {
    Intf<IEMSamplePosition> pos = item ? Rtl::Supports<IEMSamplePosition>(item) : nullptr;
    return pos ? pos->GetPosition() : -1;
}

} // namespace

// ---- TFreeWatcher

void TFreeWatcher::Watch(Rtl::IInterface* object) {
    // Only objects that are UI components can announce their own end. For any other object the
    // call does nothing, and its user must clear the pointer by hand before the object goes.
    if (UiKit::TUiComponent* c = KitComponentOf(object)) FreeNotification(c);
}

void TFreeWatcher::Unwatch(Rtl::IInterface* object) {
    if (UiKit::TUiComponent* c = KitComponentOf(object)) RemoveFreeNotification(c);
}

void TFreeWatcher::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    if (operation == UiKit::opRemove && FOnFreed) FOnFreed(component);
}

// ---- TSelectionAwareObjectSource

TSelectionAwareObjectSource::TSelectionAwareObjectSource(Rtl::TComponent* owner)
    : TEMListObjectSource(owner),
      FTarget(std::make_unique<TShellMessageTarget>([this](const Core::TMessage& m) { HandleMessage(m); })),
      FWatcher(std::make_unique<TFreeWatcher>([this](UiKit::TUiComponent* c) {
          // The list is on its way out, so the pointer is dropped without unsubscribing from it.
          // Readiness is evaluated afterwards, since EvaluateReady needs a selection and must see
          // the null.
          if (FSelection && KitComponentOf(FSelection) == c) {
              FSelection = nullptr;
              SetIsReady(EvaluateReady());
          }
      })) {}

TSelectionAwareObjectSource::~TSelectionAwareObjectSource() {
    FDestroying = true;
    SetSelection(nullptr);
}

// FDestroying is set first so that SetSelection skips the readiness update, which would call
// virtual methods on an object being taken down. Releasing the message target next turns
// DelayedRefresh into a no-op, as it tests the target for null. The destructor repeats the
// selection step for objects that are deleted without passing through here.
void TSelectionAwareObjectSource::BeforeDestruction() {
    FDestroying = true;
    FTarget.reset();
    SetSelection(nullptr);
    TEMListObjectSource::BeforeDestruction();
}

// Moves the subscription and the free watch together from the old list to the new one; a list left
// with only one of them would either call a dead subscriber or leave a dangling pointer. Readiness
// is updated before the new subscription is made, so the source already has its new state when the
// list starts to notify it. The list is not owned.
void TSelectionAwareObjectSource::SetSelection(ISelectionList* list) {
    if (list == FSelection) return;
    if (FSelection) {
        FSelection->RemoveSubscriber(this);
        if (FWatcher) FWatcher->Unwatch(FSelection);
    }
    FSelection = list;
    if (!FDestroying) SetIsReady(EvaluateReady());
    if (FSelection) {
        if (FWatcher) FWatcher->Watch(FSelection);
        FSelection->AddSubscriber(this);
    }
}

bool TSelectionAwareObjectSource::EvaluateReady() { return TEMListObjectSource::EvaluateReady() && FSelection; }

// Posts a message to the source's own target instead of refreshing at once, so the refresh runs
// from HandleMessage after the current notification has unwound.
void TSelectionAwareObjectSource::DelayedRefresh() {
    if (FTarget) FTarget->PostSingle(WM_SHELL_MSG1);
}

void TSelectionAwareObjectSource::HandleMessage(const Core::TMessage& message) {
    if (message.Msg == WM_SHELL_MSG1) Refresh();
}

// ---- TSelectedEMListObjectSource

int TSelectedEMListObjectSource::GetRowCount() {
    ISelectionList* s = Selection();
    if (!s) return 0;
    int n = 0;
    for (bool b : s->GetXItems()) n += b ? 1 : 0;
    return n;
}

// Turns a visible row into an index in the full list. The map holds the indexes of the selected X
// items in ascending order: with flags 1, 0, 1, 1 it becomes 0, 2, 3, so row 1 is list index 2. It
// is rebuilt only when dirty, hence any code that alters the selection or the list must set
// FRowMapDirty. Rows outside the map, or a missing selection, give -1.
int TSelectedEMListObjectSource::ListIdxFromRowIdx(int row) {
    ISelectionList* s = Selection();
    if (!s) return -1;
    if (FRowMapDirty) {
        FRowMap.clear();
        std::vector<bool> x = s->GetXItems();
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i]) FRowMap.push_back(static_cast<int>(i));
        FRowMapDirty = false;
    }
    if (row < 0 || row >= static_cast<int>(FRowMap.size())) return -1;
    return FRowMap[static_cast<std::size_t>(row)];
}

// The inverse of ListIdxFromRowIdx, counted directly from the selection so it does not depend on
// the cached map. With flags 1, 0, 1, 1, list index 2 has one selected item before it and is row
// 1, while index 1 is not selected and gives -1.
int TSelectedEMListObjectSource::RowIdxFromListIdx(int index) {
    ISelectionList* s = Selection();
    if (!s || index < 0 || index >= s->GetXItemCount() || !s->GetXItemSelected(index)) return -1;
    int n = 0;
    for (int i = 0; i < index; ++i) n += s->GetXItemSelected(i) ? 1 : 0;
    return n;
}

// The selection and the list can differ in length for a while, so the index is checked against the
// list as well as the selection before it is used.
Intf<Rtl::IInterface> TSelectedEMListObjectSource::GetWorkObject(int row) {
    const int index = ListIdxFromRowIdx(row);
    if (index < 0) return nullptr;
    Intf<IEMList> list = GetEMList();
    if (!list || index >= list->GetCount()) return nullptr;
    return list->GetItems(index);
}

// The selection grows by one item before the base adds the object, so the new list index already
// has an X item when notifications go out. The result is a visible row, which is -1 if the new
// item is not selected.
int TSelectedEMListObjectSource::DoAddRow() {
    if (ISelectionList* s = Selection()) s->UpdateDimensions(s->GetXItemCount() + 1, s->GetZItemCount());
    FRowMapDirty = true;
    const int index = TEMListObjectSource::DoAddRow();
    return RowIdxFromListIdx(index);
}

// The base class works with list indexes while callers pass visible rows, so this method,
// DoInsertRow and DoMoveRow translate first. The map is marked dirty because list indexes behind
// the changed position shift, and a row that is not mapped leaves the list untouched.
void TSelectedEMListObjectSource::DoDeleteRow(int row) {
    const int index = ListIdxFromRowIdx(row);
    if (index < 0) return;
    TEMListObjectSource::DoDeleteRow(index);
    FRowMapDirty = true;
}

int TSelectedEMListObjectSource::DoInsertRow(int row) {
    const int index = ListIdxFromRowIdx(row);
    if (index < 0) return -1;
    FRowMapDirty = true;
    return TEMListObjectSource::DoInsertRow(index);
}

void TSelectedEMListObjectSource::DoMoveRow(int from, int to) {
    const int a = ListIdxFromRowIdx(from), b = ListIdxFromRowIdx(to);
    if (a < 0 || b < 0) return;
    TEMListObjectSource::DoMoveRow(a, b);
    FRowMapDirty = true;
}

void TSelectedEMListObjectSource::CancelModifying(Rtl::TObject*, int row, const std::string&) {
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(GetWorkObject(row));
    if (root && root->GetIsModifying()) root->ClearModifying();
}

// Takes one X item out of the selection by moving each later flag down one place and then cutting
// the last item. Removing index 1 from 1, 0, 1, 1 gives 1, 1, 1. The count is read before the
// resize, and BeginUpdate and EndUpdate bracket the steps because the half-shifted flags describe
// no real selection.
void TSelectedEMListObjectSource::removeSelection(int index) {
    ISelectionList* s = Selection();
    if (!s || index < 0 || index >= s->GetXItemCount()) return;
    s->BeginUpdate();
    const int n = s->GetXItemCount();
    for (int i = index; i + 1 < n; ++i) s->SetXItemSelected(i, s->GetXItemSelected(i + 1));
    s->UpdateDimensions(n - 1, s->GetZItemCount());
    s->EndUpdate();
    FRowMapDirty = true;
}

void TSelectedEMListObjectSource::SelectedChanged(ISelectionList*, TZDSelDimension, std::int32_t, bool) {
    FRowMapDirty = true;
    Refresh();
}

void TSelectedEMListObjectSource::SourceChanged(Rtl::TObject* sender, int kind, int row, int column,
                                                const Rtl::Variant& data) {
    // The base handles the change first. When all rows are gone the view is refreshed at once,
    // whereas a change to a row only posts a refresh, so the work happens after the notification
    // has returned.
    TEMListObjectSource::SourceChanged(sender, kind, row, column, data);
    if (kind == ViewKit::sckAllRowsDeleted) {
        FRowMapDirty = true;
        Refresh();
    } else if (kind == ViewKit::sckRow) {
        FRowMapDirty = true;
        DelayedRefresh();
    }
}

void TSelectedEMListObjectSource::HandleModifiedArticle(BaseRuntime::IPubArticle* a) {
    Intf<BaseRuntime::IVodRoot> root = a ? Rtl::Supports<BaseRuntime::IVodRoot>(a) : nullptr;
    auto* article = root ? dynamic_cast<BaseModel::TEMObjectModifiedArticle*>(root->GetObject()) : nullptr;
    ISelectionList* s = Selection();
    Intf<IEMList> list = ModelList();
    // Acts only on a refresh notice for this very list, and only when its size no longer matches
    // the selection. The old flags cannot be matched to the new items, so the selection is resized
    // and everything in X is selected. This comes before the base call so that the base works with
    // a selection of the right size.
    if (Active() && list && s && article && article->GetModificationType() == BaseStore::mtRefresh &&
        TableBrokerSameObject(article->GetExpObject().get(), list.get()) &&
        list->GetCount() != s->GetXItemCount()) {
        s->BeginUpdate();
        s->UpdateDimensions(list->GetCount(), s->GetZItemCount());
        s->SelectAll(sdX);
        s->EndUpdate();
        FRowMapDirty = true;
    }
    TEMListObjectSource::HandleModifiedArticle(a);
}

// The selection follows the objects through a sort: the selected objects are remembered before it and
// selected again at their new list indexes after it.
void TSelectedEMListObjectSource::BeforeObjectSourceSort() {
    FSavedSelection.clear();
    if (ISelectionList* s = Selection()) {
        Intf<IEMList> list = GetEMList();
        // The shorter of the two lengths bounds the loop, since either the list or the selection
        // may be ahead of the other. Items are kept as interface references because their indexes
        // lose their meaning once the sort has run.
        const int n = list ? std::min(list->GetCount(), s->GetXItemCount()) : 0;
        for (int i = 0; i < n; ++i)
            if (s->GetXItemSelected(i)) FSavedSelection.push_back(Intf<Rtl::IInterface>(list->GetItems(i)));
    }
    TEMListObjectSource::BeforeObjectSourceSort();
}

void TSelectedEMListObjectSource::AfterObjectSourceSort() {
    ISelectionList* s = Selection();
    // With nothing remembered the current selection is left as it is. Swapping the saved items
    // into a local empties the field, so a second call without a new BeforeObjectSourceSort cannot
    // restore stale items. Objects no longer found in the list are skipped.
    if (s && !FSavedSelection.empty()) {
        std::vector<Intf<Rtl::IInterface>> saved;
        saved.swap(FSavedSelection);
        Intf<IEMList> list = GetEMList();
        s->BeginUpdate();
        s->UnselectAll(sdX);
        for (auto& item : saved) {
            const int index = list ? IndexOfWorkObject(item.get()) : -1;
            if (index >= 0 && index < s->GetXItemCount()) s->SetXItemSelected(index, true);
        }
        s->EndUpdate();
    }
    FRowMapDirty = true;
    TEMListObjectSource::AfterObjectSourceSort();
}

// ---- TAnlsInfoObjectSource

TAnlsInfoObjectSource::TAnlsInfoObjectSource(Rtl::TComponent* owner) : TSelectionAwareObjectSource(owner) {
    // The rows come from the analysis information and remain its property, so this source must not
    // free them. The calculated name registered next has no property type behind it and is
    // answered by GetCalcValue.
    SetIsOwnerOfItems(false);
    CalculatedProperties.push_back("ChannelNameProperty");
}

// Detaches both modification handlers before the memory goes, even if BeforeDestruction has
// already done so: passing null a second time finds nothing to unhook. FSelectedSampleInfo is
// created by this class and is therefore deleted here, unlike the selection lists handed in from
// outside.
TAnlsInfoObjectSource::~TAnlsInfoObjectSource() {
    FDestroying = true;
    SetAnalysisAndSampleInfo(nullptr);
    SetSelectedSamples(nullptr);
    delete FSelectedSampleInfo;
    FSelectedSampleInfo = nullptr;
}

void TAnlsInfoObjectSource::BeforeDestruction() {
    FDestroying = true;
    SetAnalysisAndSampleInfo(nullptr);
    SetSelectedSamples(nullptr);
    // Subscribers and queued changes are dropped only after the information object is detached, so
    // no further change can call a handler or queue a record during the rest of the teardown.
    FTypesHandlers.clear();
    FTypeHandlers.clear();
    FPending.clear();
    TSelectionAwareObjectSource::BeforeDestruction();
}

// Moves the modification handler from the old object to the new one and then rebuilds what depends
// on it. Property names are set before the row list, so that the columns are known when rows
// arrive, and readiness comes last. During destruction only the unhooking and the pointer change
// take place. Setting null over null is not treated as unchanged, because the identity test is
// false for nulls.
void TAnlsInfoObjectSource::SetAnalysisAndSampleInfo(IAnlsAndSampleInfo* info) {
    if (TableBrokerSameObject(info, FInfo.get()) && (info != nullptr) == bool(FInfo)) return;
    const auto handler = BaseStore::TModificationEvent::Bind<&TAnlsInfoObjectSource::handleInfoChanged>(this);
    if (Intf<IEMRoot> old = FInfo ? Rtl::Supports<IEMRoot>(FInfo) : nullptr) old->RemoveModifiedHandler(handler);
    FInfo = info;
    if (Intf<IEMRoot> now = FInfo ? Rtl::Supports<IEMRoot>(FInfo) : nullptr) now->AddModifiedHandler(handler);
    FRowMapDirty = true;
    if (!FDestroying) {
        UpdatePropertyNames();
        Intf<IEMList> rows = FInfo ? Rtl::Supports<IEMList>(FInfo->GetSampleInfoList()) : nullptr;
        SetEMList(rows.get());
        SetIsReady(EvaluateReady());
    }
}

// The selected samples decide which list items appear and in what order, so a new list makes the
// row map dirty. Their modification handler moves along with the pointer, and readiness is
// re-evaluated except during destruction.
void TAnlsInfoObjectSource::SetSelectedSamples(IEMList* list) {
    if (TableBrokerSameObject(list, FSelectedSamples.get()) && (list != nullptr) == bool(FSelectedSamples))
        return;
    const auto handler =
        BaseStore::TModificationEvent::Bind<&TAnlsInfoObjectSource::handleSelectedSamplesChanged>(this);
    if (Intf<IEMRoot> old = FSelectedSamples ? Rtl::Supports<IEMRoot>(FSelectedSamples) : nullptr)
        old->RemoveModifiedHandler(handler);
    FSelectedSamples = list;
    if (Intf<IEMRoot> now = FSelectedSamples ? Rtl::Supports<IEMRoot>(FSelectedSamples) : nullptr)
        now->AddModifiedHandler(handler);
    FRowMapDirty = true;
    if (!FDestroying) SetIsReady(EvaluateReady());
}

void TAnlsInfoObjectSource::handleSelectedSamplesChanged(Rtl::TObject*, IEMRoot*, const std::string&,
                                                         BaseStore::TModificationType) {
    FRowMapDirty = true;
    Refresh();
}

// Changes both the set of columns and the number of rows per sample, since CurrentPropertyTypes
// and RowsPerSample read this flag. Names must therefore be pushed to the base before the refresh.
void TAnlsInfoObjectSource::SetShowVisibleTableSamples(bool value) {
    if (value == FShowVisible) return;
    FShowVisible = value;
    UpdatePropertyNames();
    Refresh();
}

// Creates the row selection on first use and keeps ownership of it. It has one X item per visible
// row, not per sample; until it exists GetRowCount reports no rows.
ISelectionList* TAnlsInfoObjectSource::GetSelectedSampleInfo() {
    if (!FSelectedSampleInfo) FSelectedSampleInfo = Rtl::New<TSelectionList>(nullptr);
    return FSelectedSampleInfo;
}

void TAnlsInfoObjectSource::UpdatePropertyNames() {
    std::vector<std::string> names;
    const int n = GetPropertyCount();
    for (int i = 0; i < n; ++i) names.push_back(GetPropertyNames(i));
    SetPropertyNames(names);
}

// Replaces the base rule instead of adding to it: a selection and an information object are
// enough. The selected samples are not part of the test, so the cell methods check for them on
// their own.
bool TAnlsInfoObjectSource::EvaluateReady() { return Selection() && FInfo; }

// The one place that picks the column set: the types visible in the table, or all available ones.
// Column indexes in the other methods refer to this list and lose their meaning when FShowVisible
// changes.
Intf<IPropertyTypeList> TAnlsInfoObjectSource::CurrentPropertyTypes() {
    if (!FInfo) return nullptr;
    return FShowVisible ? FInfo->VisibleTableSamplePropertyTypes() : FInfo->GetAvailableSamplePropertyTypes();
}

int TAnlsInfoObjectSource::GetPropertyCount() {
    Intf<IPropertyTypeList> types = CurrentPropertyTypes();
    return types ? types->GetCount() : 0;
}

std::string TAnlsInfoObjectSource::GetPropertyNames(int index) {
    Intf<IPropertyTypeList> types = CurrentPropertyTypes();
    if (!types || index < 0 || index >= types->GetCount()) return {};
    return types->GetItems(index)->GetName();
}

// Compares names without regard to case and returns the first match. The -1 for an unknown name
// can be passed on to PropertyFromCellCoords, which answers null for it.
int TAnlsInfoObjectSource::IndexOfPropertyName(const std::string& name) {
    Intf<IPropertyTypeList> types = CurrentPropertyTypes();
    const int n = types ? types->GetCount() : 0;
    for (int i = 0; i < n; ++i)
        if (Sys::AnsiSameText(types->GetItems(i)->GetName(), name)) return i;
    return -1;
}

// Gives the divisor used for all row arithmetic. Outside the visible-table mode a sample is one
// row. Within it, three selected channels give three rows if at least one shown property is a
// channel property, and one row otherwise, since the rows would be identical. No channels or no
// information object gives 0, so callers must test for it before dividing.
int TAnlsInfoObjectSource::RowsPerSample() {
    if (!FShowVisible) return 1;
    if (!FInfo) return 0;
    Intf<BaseModel::IEMIntegerSet> channels = FInfo->GetSelectedChannels();
    const int n = channels ? channels->GetCount() : 0;
    if (n <= 1) return n;
    Intf<IPropertyTypeList> types = CurrentPropertyTypes();
    const int count = types ? types->GetCount() : 0;
    for (int i = 0; i < count; ++i)
        if (Intf<ISamplePropertyType> t = Rtl::Supports<ISamplePropertyType>(types->GetItems(i)))
            if (t->GetIsChannelProperty()) return n;
    return 1;
}

// The count follows the row selection, which SelectedChanged sizes as samples times rows per
// sample. It is therefore only current once the sample selection has been copied.
int TAnlsInfoObjectSource::GetRowCount() {
    return FSelectedSampleInfo ? FSelectedSampleInfo->GetXItemCount() : 0;
}

// Row i shows the i-th selected sample, so that the rows and the X items of the selection (one per selected
// sample, in the selected samples' order) stay on the same samples whatever order the selected samples have.
void TAnlsInfoObjectSource::RebuildRowMap() {
    Intf<IEMList> list = GetEMList();
    // Without both lists, or while the row list is still shorter than the selected samples, no
    // complete match is possible. The map stays dirty, so the next GetWorkObject tries again.
    if (!list || !FSelectedSamples || list->GetCount() < FSelectedSamples->GetCount()) return;
    // Samples are matched by position number because the two lists may be ordered differently.
    // List positions 5, 3, 9 with selected samples 9, 5 give the map 2, 0. Negative positions are
    // left out, and of two items with the same position the first is kept, as emplace does not
    // overwrite.
    std::map<int, int> byPosition;
    const int n = list->GetCount();
    for (int i = 0; i < n; ++i) {
        const int pos = TableBrokerPositionOf(list->GetItems(i).get());
        if (pos >= 0) byPosition.emplace(pos, i);
    }
    FRowMap.clear();
    const int selected = FSelectedSamples->GetCount();
    for (int i = 0; i < selected; ++i) {
        auto it = byPosition.find(TableBrokerPositionOf(FSelectedSamples->GetItems(i).get()));
        if (it == byPosition.end()) break;
        FRowMap.push_back(it->second);
    }
    // Only a complete map is accepted. If one selected sample had no match, the partial map is
    // cleared and the flag stays set; keeping it would show the first few samples as if they were
    // all.
    if (static_cast<int>(FRowMap.size()) == selected)
        FRowMapDirty = false;
    else
        FRowMap.clear();
}

// Integer division maps the rows of one sample to the same object: with three rows per sample, row
// 7 belongs to sample 2. The map then turns the sample number into a list index, which is checked
// once more because the list may have shrunk since the map was built.
Intf<Rtl::IInterface> TAnlsInfoObjectSource::GetWorkObject(int row) {
    if (FRowMapDirty) RebuildRowMap();
    const int perSample = RowsPerSample();
    if (perSample < 1 || row < 0) return nullptr;
    const int sample = row / perSample;
    if (sample >= static_cast<int>(FRowMap.size())) return nullptr;
    Intf<IEMList> list = GetEMList();
    const int index = FRowMap[static_cast<std::size_t>(sample)];
    if (!list || index >= list->GetCount()) return nullptr;
    return list->GetItems(index);
}

// Splits the row into a sample and a channel: with three rows per sample, row 7 is sample 2 and
// the second selected channel. The channel is passed as -1 outside the visible-table mode. The
// column counts within the current property types, so it must come from IndexOfPropertyName or the
// same list. Any missing link on the way gives null, which the value methods treat as an empty
// cell.
Intf<IProperty> TAnlsInfoObjectSource::PropertyFromCellCoords(int row, int column) {
    if (!FInfo || !FSelectedSamples || row < 0) return nullptr;
    const int perSample = RowsPerSample();
    if (perSample < 1) return nullptr;
    const int sample = row / perSample;
    if (sample >= FSelectedSamples->GetCount()) return nullptr;
    if (TableBrokerPositionOf(FSelectedSamples->GetItems(sample).get()) < 0) return nullptr;
    int channel = -1;
    if (FShowVisible) {
        Intf<BaseModel::IEMIntegerSet> channels = FInfo->GetSelectedChannels();
        const int at = row % perSample;
        if (channels && at < channels->GetCount()) channel = channels->GetItems(at);
    }
    Intf<IPropertyTypeList> types = CurrentPropertyTypes();
    if (!types || column < 0 || column >= types->GetCount()) return nullptr;
    Intf<BaseModel::ISampleInfo> info = Rtl::Supports<BaseModel::ISampleInfo>(GetWorkObject(row));
    if (!info) return nullptr;
    return info->PropertyByType(types->GetItems(column)->GetName(), channel);
}

// Splits the row as PropertyFromCellCoords does, but looks the property up by name among all
// available types. It can thus reach a property that has no column in the table at the moment.
Intf<IProperty> TAnlsInfoObjectSource::PropertyFromRow(int row, const std::string& propertyName) {
    if (!FInfo || !FSelectedSamples || row < 0) return nullptr;
    const int perSample = RowsPerSample();
    if (perSample < 1) return nullptr;
    const int sample = row / perSample;
    if (sample >= FSelectedSamples->GetCount()) return nullptr;
    if (TableBrokerPositionOf(FSelectedSamples->GetItems(sample).get()) < 0) return nullptr;
    int channel = -1;
    if (FShowVisible) {
        Intf<BaseModel::IEMIntegerSet> channels = FInfo->GetSelectedChannels();
        const int at = row % perSample;
        if (channels && at < channels->GetCount()) channel = channels->GetItems(at);
    }
    Intf<IPropertyTypeList> types = FInfo->GetAvailableSamplePropertyTypes();
    Intf<BaseModel::IPropertyType> type = types ? types->FindByName(propertyName) : nullptr;
    if (!type) return nullptr;
    Intf<BaseModel::ISampleInfo> info = Rtl::Supports<BaseModel::ISampleInfo>(GetWorkObject(row));
    if (!info) return nullptr;
    return info->PropertyByType(type->GetName(), channel);
}

Rtl::Variant TAnlsInfoObjectSource::DoGetValue(int row, const std::string& property) {
    Intf<IProperty> p = PropertyFromCellCoords(row, IndexOfPropertyName(property));
    return Rtl::Variant(p ? p->GetAsString() : std::string());
}

void TAnlsInfoObjectSource::DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) {
    Intf<IProperty> p = PropertyFromCellCoords(row, IndexOfPropertyName(property));
    if (!p || !FInfo) return;
    // The update bracket groups the notifications caused by the new value. EndUpdate also has to
    // run when the string is rejected with an exception, or the information object would stay
    // locked in its update state.
    FInfo->BeginUpdate();
    try {
        p->SetAsString(Rtl::VarToStr(value));
    } catch (...) {
        FInfo->EndUpdate();
        throw;
    }
    FInfo->EndUpdate();
}

// The base check comes first, then the property itself judges the text. A cell without a property
// cannot be edited and fails. The property's message is not passed on; the caller only gets the
// verdict.
bool TAnlsInfoObjectSource::ValidateUpdate(int row, const std::string& property, const Rtl::Variant& value) {
    if (!TSelectionAwareObjectSource::ValidateUpdate(row, property, value)) return false;
    Intf<IProperty> p = PropertyFromCellCoords(row, IndexOfPropertyName(property));
    if (!p) return false;
    std::string message;
    return p->IsValidString(Rtl::VarToStr(value), message);
}

bool TAnlsInfoObjectSource::GetCalcValue(int row, const std::string& property, Rtl::Variant& value) {
    // The name depends only on the place of the row within its sample: with three rows per sample,
    // row 7 shows the second selected channel. The value counts as handled even when no channel is
    // found, giving an empty cell instead of passing the name to the base.
    if (property == "ChannelNameProperty") {
        const int perSample = RowsPerSample();
        std::string name;
        if (perSample >= 1 && FInfo && row >= 0) {
            Intf<BaseModel::IEMIntegerSet> channels = FInfo->GetSelectedChannels();
            const int at = row % perSample;
            if (channels && at < channels->GetCount()) name = FInfo->GetActiveChannelName(channels->GetItems(at));
        }
        value = Rtl::Variant(name);
        return true;
    }
    return TSelectionAwareObjectSource::GetCalcValue(row, property, value);
}

// Registering the same handler twice returns the index it already has, so a subscriber is called
// once per change and one removal is enough. Indexes move down when an earlier handler is removed
// and should not be kept for long.
int TAnlsInfoObjectSource::AddPropertyTypeHandler(const TPropertyTypeEvent& handler) {
    FHasTypeList = true;
    for (std::size_t i = 0; i < FTypeHandlers.size(); ++i)
        if (FTypeHandlers[i] == handler) return static_cast<int>(i);
    FTypeHandlers.push_back(handler);
    return static_cast<int>(FTypeHandlers.size()) - 1;
}

int TAnlsInfoObjectSource::AddPropertyTypesHandler(const TPropertyTypesEvent& handler) {
    FHasTypesList = true;
    for (std::size_t i = 0; i < FTypesHandlers.size(); ++i)
        if (FTypesHandlers[i] == handler) return static_cast<int>(i);
    FTypesHandlers.push_back(handler);
    return static_cast<int>(FTypesHandlers.size()) - 1;
}

// Returns the index the handler had, or -1 if it was not registered, which makes it harmless to
// call from both a source change and a destructor. The flag is cleared with the last handler and
// lets later calls return without a search.
int TAnlsInfoObjectSource::RemovePropertyTypeHandler(const TPropertyTypeEvent& handler) {
    if (!FHasTypeList) return -1;
    for (std::size_t i = 0; i < FTypeHandlers.size(); ++i)
        if (FTypeHandlers[i] == handler) {
            FTypeHandlers.erase(FTypeHandlers.begin() + static_cast<std::ptrdiff_t>(i));
            if (FTypeHandlers.empty()) FHasTypeList = false;
            return static_cast<int>(i);
        }
    return -1;
}

int TAnlsInfoObjectSource::RemovePropertyTypesHandler(const TPropertyTypesEvent& handler) {
    if (!FHasTypesList) return -1;
    for (std::size_t i = 0; i < FTypesHandlers.size(); ++i)
        if (FTypesHandlers[i] == handler) {
            FTypesHandlers.erase(FTypesHandlers.begin() + static_cast<std::ptrdiff_t>(i));
            if (FTypesHandlers.empty()) FHasTypesList = false;
            return static_cast<int>(i);
        }
    return -1;
}

// Spreads the sample selection over the row selection. With three rows per sample, selecting
// sample 1 sets rows 3, 4 and 5. The size is adjusted on every call, even for a change in another
// dimension, because the number of samples or channels may have changed. A change for all items,
// or an X change with a negative index, copies every sample; otherwise only the named one is
// copied.
void TAnlsInfoObjectSource::SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index,
                                            bool) {
    if (!FInfo || !list) return;
    ISelectionList* rows = GetSelectedSampleInfo();
    const int n = RowsPerSample();
    rows->BeginUpdate();
    try {
        rows->UpdateDimensions(list->GetXItemCount() * n, list->GetZItemCount());
        auto copy = [&](int i) {
            const bool on = list->GetXItemSelected(i);
            for (int r = i * n; r < i * n + n; ++r) rows->SetXItemSelected(r, on);
        };
        if (dimension == sdAll || (dimension == sdX && index < 0)) {
            for (int i = 0; i < list->GetXItemCount(); ++i) copy(i);
        } else if (dimension == sdX && index < list->GetXItemCount()) {
            copy(index);
        }
    } catch (...) {
        rows->EndUpdate();
        throw;
    }
    rows->EndUpdate();
}

void TAnlsInfoObjectSource::CopySelection() {
    if (ISelectionList* s = Selection()) SelectedChanged(s, sdAll, -1, false);
}

// The view is refreshed once when the selection has finished changing, not for each item that
// SelectedChanged copies.
void TAnlsInfoObjectSource::SelectedDoneChanging(Rtl::TObject*) { Refresh(); }

void TAnlsInfoObjectSource::SourceChanged(Rtl::TObject* sender, int kind, int row, int column,
                                          const Rtl::Variant& data) {
    TSelectionAwareObjectSource::SourceChanged(sender, kind, row, column, data);
    // A change in content or row count may alter the number of rows per sample, so the whole
    // sample selection is spread over the rows again.
    if (kind == ViewKit::sckContent || kind == ViewKit::sckRowCount) CopySelection();
}

void TAnlsInfoObjectSource::AfterObjectSourceSort() {
    // The map stores list indexes, and the sort has just given the objects new ones. The selected
    // samples keep their order, so rows stay on the same samples after the rebuild.
    FRowMapDirty = true;
    TSelectionAwareObjectSource::AfterObjectSourceSort();
}

void TAnlsInfoObjectSource::handleInfoChanged(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                              BaseStore::TModificationType type) {
    if (!target || !FInfo) return;
    Intf<IPropertyTypeList> available = FInfo->GetAvailableSamplePropertyTypes();
    // A change to the list of types, or an applied template, affects the whole column set. It is
    // recorded and handled later from HandleMessage, because rebuilding columns here would happen
    // in the middle of the model's own notification. One message is posted for each record.
    if ((available && TableBrokerSameObject(target, available.get())) ||
        type == BaseStore::mtTemplateApplied) {
        TEditControlInfo record;
        record.Sender = sender;
        record.Source = target;
        record.PropertyName = propertyName;
        record.ModificationType = type;
        FPending.push_back(std::move(record));
        MessageTarget().Post(WM_SHELL_MSG2);
        return;
    }
    if (Intf<ISamplePropertyType> t = Rtl::Supports<ISamplePropertyType>(target)) {
        UpdatePropertyNames();
        // The handlers are called from a copy, since a handler may add or remove subscribers and
        // would invalidate a loop over the member. An exception is reported and swallowed so that
        // the remaining handlers and the refresh still run.
        std::vector<TPropertyTypeEvent> handlers = FTypeHandlers;
        for (auto& h : handlers) {
            try {
                h(t.get(), propertyName, type);
            } catch (...) {
                BaseModel::ReportSilentException(997, BaseRuntime::NelkoES_Unknown, std::current_exception());
            }
        }
        Refresh();
        return;
    }
    if (Rtl::Supports<BaseModel::ISampleProperty>(target)) {
        DelayedRefresh();
        return;
    }
    if (Intf<BaseModel::IEMIntegerSet> set = Rtl::Supports<BaseModel::IEMIntegerSet>(target)) {
        auto* named = dynamic_cast<BaseModel::TEMIntegerSet*>(target->GetObject());
        // The number of selected channels determines the rows per sample, so the row selection has
        // to be resized. The set is recognised by its name or by being the very object the
        // information object returns.
        if ((named && named->GetName() == "SelectedChannels") ||
            TableBrokerSameObject(set.get(), FInfo->GetSelectedChannels().get()))
            CopySelection();
    }
}

void TAnlsInfoObjectSource::HandleMessage(const Core::TMessage& message) {
    if (message.Msg == WM_SHELL_MSG2) {
        // Each message takes one record from the front, which keeps changes in the order they
        // came. The queue may already be empty if it was cleared in the meantime. The information
        // object is read afresh and may have been replaced since posting, in which case handlers
        // can receive a null type list.
        if (FPending.empty()) return;
        TEditControlInfo record = std::move(FPending.front());
        FPending.pop_front();
        Intf<IPropertyTypeList> available = FInfo ? FInfo->GetAvailableSamplePropertyTypes() : nullptr;
        UpdatePropertyNames();
        std::vector<TPropertyTypesEvent> handlers = FTypesHandlers;
        for (auto& h : handlers) {
            try {
                h(available.get(), record.PropertyName, record.ModificationType);
            } catch (...) {
                BaseModel::ReportSilentException(998, BaseRuntime::NelkoES_Unknown, std::current_exception());
            }
        }
        // The names are taken again because a handler may have changed which properties are shown
        // or their order. The refresh that follows must use the final set.
        UpdatePropertyNames();
        Refresh();
        return;
    }
    TSelectionAwareObjectSource::HandleMessage(message);
}

} // namespace BaseViews

// ---- Table brokers

namespace BaseViews {

using BaseModel::IAnlsAndSampleInfo;
using BaseStore::IEMList;
using BaseStore::IEMRoot;
using Rtl::Intf;

TEMDxTableBroker::~TEMDxTableBroker() {
    // The grid and the source can outlive the broker, and the callbacks placed in them capture it.
    // The header handler that was there before is put back, and the sort callbacks are cleared.
    if (FHookedList) FHookedList->OnHeaderClick = FSavedHeaderClick;
    if (auto* list = GetObjectList()) {
        list->SetOnAfterSort(nullptr);
        list->SetOnBeforeSort(nullptr);
    }
}

IEMListObjectSource* TEMDxTableBroker::GetObjectList() {
    return dynamic_cast<IEMListObjectSource*>(ObjectSource());
}

void TEMDxTableBroker::SetObjectSource(ViewKit::TQblObjectSource* source) {
    // The old source is released before the base switches over, because GetObjectList would return
    // the new one afterwards. Forgetting this would leave the old source calling into this broker
    // on each sort.
    if (auto* old = GetObjectList()) {
        old->SetOnAfterSort(nullptr);
        old->SetOnBeforeSort(nullptr);
    }
    ViewKit::TQblDxTableBroker::SetObjectSource(source);
    if (auto* list = GetObjectList()) {
        // The virtual hook runs before the outside event, so listeners to OnAfterSort find the
        // selection already restored by derived brokers.
        list->SetOnAfterSort([this](Rtl::TObject*) {
            AfterObjectSourceSort();
            if (OnAfterSort) OnAfterSort(this);
        });
        list->SetOnBeforeSort([this](Rtl::TObject*) { BeforeObjectSourceSort(); });
    }
}

void TEMDxTableBroker::SetExpData(BaseModel::IExperimentDataSource* data) {
    if (data == FExpData) return;
    FExpData = data;
    UpdateHeaderData();
}

void TEMDxTableBroker::SetAllowColumnSorting(bool value) {
    if (value == FAllowColumnSorting) return;
    FAllowColumnSorting = value;
    // TableControlChanged installs or removes the header hook according to the flag, so calling it
    // with the current grid is enough to apply the new setting.
    TableControlChanged(TreeList());
}

void TEMDxTableBroker::TableControlChanged(UiKit::TTreeList* treeList) {
    ViewKit::TQblDxTableBroker::TableControlChanged(treeList);
    // Hands the previous click handler back when the grid changes or sorting is switched off. The
    // FHooked flag then keeps the hook from being installed twice on the same grid; a second time
    // would save this broker's own handler as the previous one, and each click would call itself
    // without end.
    if (FHookedList && (FHookedList != treeList || !FAllowColumnSorting)) {
        FHookedList->OnHeaderClick = FSavedHeaderClick;
        FSavedHeaderClick = nullptr;
        FHookedList = nullptr;
        FHooked = false;
    }
    if (treeList && FAllowColumnSorting && !FHooked) {
        FSavedHeaderClick = treeList->OnHeaderClick;
        treeList->OnHeaderClick = [this](UiKit::TTreeList* sender, int column) { handleColumnClick(sender, column); };
        FHookedList = treeList;
        FHooked = true;
    }
    UpdateHeaderData();
}

// Builds the title line from the experiment name and, if there is a detection format, the selected
// channels. Two channels named A and B add "  Active filters: A, B", one adds the singular form,
// and none adds a sentence saying so. Without a grid or experiment data the title is left alone.
void TEMDxTableBroker::UpdateHeaderData() {
    UiKit::TTreeList* tree = TreeList();
    if (!tree || !FExpData) return;
    std::string text = "Experiment: ";
    if (Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(FExpData))
        text += named->GetName();
    if (Intf<IAnlsAndSampleInfo> info = FExpData->GetAnlsAndSampleInfo()) {
        if (info->GetDetectionFormat()) {
            std::vector<std::string> names;
            if (Intf<BaseModel::IEMIntegerSet> channels = info->GetSelectedChannels())
                for (int i = 0; i < channels->GetCount(); ++i)
                    names.push_back(info->GetActiveChannelName(channels->GetItems(i)));
            if (!names.empty()) {
                std::string joined;
                for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? ", " : "") + names[i];
                text = text + "  Active filter" + (names.size() > 1 ? "s" : "") + ": " + joined;
            } else {
                text += "  No active filters.";
            }
        }
    }
    tree->SetTitleLines({text});
}

// Sorts rows by the text shown in a column, for columns that have no property the source could
// sort by. The result is a new list of the model's own kind, holding the work objects in the
// wanted order, for SetSpecificOrder to take over. Null is returned if there is no model list or
// none can be created.
Intf<IEMList> TEMDxTableBroker::GetSortedRowItems(int column, int order) {
    auto* list = GetObjectList();
    ViewKit::TQblObjectSource* source = ObjectSource();
    if (!list || !source) return nullptr;
    const int rows = source->GetRowCount();
    std::vector<std::pair<std::string, Intf<IEMRoot>>> pairs;
    for (int r = 0; r < rows; ++r)
        pairs.emplace_back(CellText(r, column), Rtl::Supports<IEMRoot>(list->GetWorkObject(r)));
    // Texts are lowered and then compared by the rules of the user's locale, so case does not
    // matter and accented letters fall where the user expects them. Numbers are compared as text
    // too, which puts 10 before 9. The stable sort keeps equal texts in their present order, but
    // the reversal for order 1 turns those around as well.
    std::locale loc("");
    const auto& coll = std::use_facet<std::collate<char>>(loc);
    auto lower = [](std::string s) {
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::stable_sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
        const std::string la = lower(a.first), lb = lower(b.first);
        return coll.compare(la.data(), la.data() + la.size(), lb.data(), lb.data() + lb.size()) < 0;
    });
    if (order == 1) std::reverse(pairs.begin(), pairs.end());
    Intf<IEMList> model = list->GetEMList();
    if (!model) return nullptr;
    Intf<Rtl::IInterface> made;
    if (BaseModel::intDUDuvModelSvc::ExpModelIsLoaded() && model->GetObjectClass())
        made = Intf<Rtl::IInterface>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(model->GetObjectClass().get(), nullptr, "").get());
    else if (model->GetObject()->ClassType().CanCreate())
        made = Intf<Rtl::IInterface>(model->GetObject()->ClassType().Create()->GetInterface<IEMList>().get());
    Intf<IEMList> result = Rtl::Supports<IEMList>(made);
    if (!result) return nullptr;
    // The list only refers to objects that belong to the model. Without this, releasing the
    // temporary list could free them. Rows whose object is not an IEMRoot are left out.
    result->SetOwnsItems(false);
    for (auto& p : pairs)
        if (p.second) result->Add(p.second.get(), false);
    return result;
}

// Clears the marks of all columns before setting one, so only the latest sort column carries a
// mark. The direction is read from the source, hence the call has to follow the sort.
void TEMDxTableBroker::SetSortMark(int column) {
    UiKit::TTreeList* tree = TreeList();
    auto* list = GetObjectList();
    if (!tree || !list || column < 0 || column >= tree->ColumnCount()) return;
    for (int i = 0; i < tree->ColumnCount(); ++i) tree->SetSortMark(i, UiKit::smNone);
    tree->SetSortMark(column, list->GetSortOrder() != 0 ? UiKit::smUp : UiKit::smDown);
}

// Sorts by the clicked column after giving the earlier handler its turn. A column with a property
// is sorted by the source itself. Any other column is sorted by its text here and remembered in
// FSortColumn, so that HandleSourceChanges can repeat the sort when content changes. Resetting
// FSortColumn first ends that repetition for the previous column.
void TEMDxTableBroker::handleColumnClick(UiKit::TTreeList* sender, int column) {
    if (FSavedHeaderClick) FSavedHeaderClick(sender, column);
    UiKit::TBusyCursor busy;
    FSortColumn = -1;
    auto* list = GetObjectList();
    if (!list) return;
    bool sorted = false;
    const std::string property = PropNameFromColIndex(column);
    if (!property.empty()) {
        sorted = list->ChangeSortOrder(property);
    } else {
        FSortColumn = column;
        FColumnSorting = true;
        try {
            // Flips the direction on each click: order 0 becomes 1 and 1 becomes 0. While
            // FColumnSorting is set, the content change caused by the new order does not start
            // another sort in HandleSourceChanges.
            const int order = 1 - (list->GetSortOrder() & 1);
            Intf<IEMList> items = GetSortedRowItems(column, order);
            list->SetSpecificOrder(items.get(), static_cast<std::uint16_t>(order));
            sorted = true;
        } catch (...) {
            FColumnSorting = false;
            throw;
        }
        FColumnSorting = false;
    }
    if (sorted) SetSortMark(column);
}

void TEMDxTableBroker::HandleSourceChanges(ViewKit::TQblObjectSource* sender, int kind, int row, int column,
                                           const Rtl::Variant& data) {
    auto* list = GetObjectList();
    // New content can change the texts a column was sorted by, so the sort is repeated. The
    // current order is read before the specific order is cleared, since clearing passes 0 as the
    // order. The guard flag stops the notices raised by these calls from entering this block
    // again.
    if (kind == ViewKit::sckContent && FSortColumn >= 0 && !FColumnSorting && list) {
        UiKit::TBusyCursor busy;
        FColumnSorting = true;
        try {
            const int order = list->GetSortOrder();
            list->SetSpecificOrder(nullptr, 0);
            Intf<IEMList> items = GetSortedRowItems(FSortColumn, order);
            list->SetSpecificOrder(items.get(), static_cast<std::uint16_t>(order));
            SetSortMark(FSortColumn);
        } catch (...) {
            FColumnSorting = false;
            throw;
        }
        FColumnSorting = false;
    }
    ViewKit::TQblDxTableBroker::HandleSourceChanges(sender, kind, row, column, data);
}

// ---- TDxSelectionAwareTblBroker

TDxSelectionAwareTblBroker::TDxSelectionAwareTblBroker(Rtl::TComponent* owner)
    : TEMDxTableBroker(owner), FWatcher(std::make_unique<TFreeWatcher>([this](UiKit::TUiComponent* c) {
          if (FSelection && dynamic_cast<UiKit::TUiComponent*>(FSelection) == c) FSelection = nullptr;
      })) {}

// Each setter detaches one kind of callback that points at this broker: the selection
// subscription, the refresh notification and the grid's handlers. They run here because the base
// destructor no longer reaches this class's overrides.
TDxSelectionAwareTblBroker::~TDxSelectionAwareTblBroker() {
    SetSelection(nullptr);
    SetAppProperty(nullptr);
    SetTreeList(nullptr);
}

// The current selection is copied to the grid after subscribing, because the list reports later
// changes but not the state it already has.
void TDxSelectionAwareTblBroker::SetSelection(ISelectionList* list) {
    if (list == FSelection) return;
    if (FSelection) {
        FSelection->RemoveSubscriber(this);
        FWatcher->Unwatch(FSelection);
    }
    FSelection = list;
    if (FSelection) {
        FWatcher->Watch(FSelection);
        FSelection->AddSubscriber(this);
        CopySelection();
    }
}

void TDxSelectionAwareTblBroker::SetSampleColors(BaseModel::ISampleColorAware* colors) {
    if (colors == FSampleColors.get()) return;
    FSampleColors = colors;
    Refresh();
}

void TDxSelectionAwareTblBroker::SetAppProperty(BaseStore::IAppProperty* property) {
    if (property == FAppProperty.get()) return;
    const auto observer = BaseStore::TAppRefreshObserver::Of<&TDxSelectionAwareTblBroker::AppPropertyRefreshed>(this);
    if (FAppProperty) FAppProperty->RemoveRefreshNotification(observer);
    FAppProperty = property;
    if (FAppProperty) FAppProperty->AddRefreshNotification(observer);
    // A refresh needs an object source. The test also covers the call from the destructor, where
    // there may be none left.
    if (ObjectSource()) Refresh();
}

void TDxSelectionAwareTblBroker::AppPropertyRefreshed(BaseStore::IAppProperty*) {
    if (ViewKit::TQblObjectSource* source = ObjectSource())
        if (source->Active()) source->Refresh();
}

void TDxSelectionAwareTblBroker::SetTreeList(UiKit::TTreeList* treeList) {
    // The callbacks capture this broker, so the old grid must lose them before it is let go. The
    // new grid gets its own after the base has attached it.
    if (UiKit::TTreeList* old = TreeList(); old && old != treeList) {
        old->OnCustomDrawCell = nullptr;
        old->OnCustomPaintCell = nullptr;
        old->OnIncludeColumn = nullptr;
        old->OnSelectionChanged = nullptr;
    }
    TEMDxTableBroker::SetTreeList(treeList);
    if (treeList) {
        treeList->OnCustomDrawCell = [this](int row, int column, UiKit::TCellStyle& style) {
            doCustomDrawCell(row, column, style);
        };
        treeList->OnCustomPaintCell = [this](QPainter* painter, const UiKit::TRect& rect, int row, int column,
                                             const UiKit::TCellStyle& style) {
            return doCustomPaintCell(painter, rect, row, column, style);
        };
        treeList->OnIncludeColumn = [this](UiKit::TTreeList* sender, int column) {
            return HandleIncludeSelectedColumn(sender, column);
        };
        treeList->OnSelectionChanged = [this](int row, bool selected) { DoSelectionChanged(row, selected); };
    }
}

bool TDxSelectionAwareTblBroker::IsColorColumn(int column) const {
    return std::find(ColorColumns.begin(), ColorColumns.end(), column) != ColorColumns.end();
}

// Colour columns are kept out of the cell selection, so the selection highlight does not cover the
// colour they exist to show.
bool TDxSelectionAwareTblBroker::HandleIncludeSelectedColumn(UiKit::TTreeList*, int column) {
    return !IsColorColumn(column);
}

void TDxSelectionAwareTblBroker::SetupColorColumns() {
    UiKit::TTreeList* tree = TreeList();
    if (!tree) return;
    for (int index : ColorColumns) {
        if (index < 0 || index >= tree->ColumnCount()) continue;
        UiKit::TTreeListColumn& column = tree->Column(index);
        // A column that already paints itself is skipped, which matters because this runs on each
        // column rebuild and on each display of the table.
        if (column.CustomPaint) continue;
        // The grid column keeps its own caption; the rest is the colour column's look.
        std::unique_ptr<TdxColorColumn> look(new TdxColorColumn(nullptr));
        if (!column.Caption.empty()) look->Caption = column.Caption;
        look->Setup(column);
        column.ReadOnly = true;
    }
}

void TDxSelectionAwareTblBroker::DoRebuildColumnMap() {
    TEMDxTableBroker::DoRebuildColumnMap();
    SetupColorColumns();
}

bool TDxSelectionAwareTblBroker::doCustomPaintCell(QPainter* painter, const UiKit::TRect& rect, int row, int column,
                                                   const UiKit::TCellStyle& style) {
    // True tells the grid that the cell is painted. All other columns return false and leave the
    // drawing to the grid.
    if (!IsColorColumn(column) || column < 0 || column >= ColumnCount()) return false;
    TdxColorColumn::PaintCell(painter, rect, CellValue(row, column), style.Color);
    return true;
}

// A colour cell shows the colour of the sample, not of the row, so the row goes through
// findSamplePosition, which derived brokers refine. With no colour provider the value is null but
// still counts as handled.
void TDxSelectionAwareTblBroker::GetCalculatedValue(int row, int column, Rtl::Variant& value, bool& handled) {
    CheckIsReady("TDxSampleTblBroker.GetCalculatedValue");
    if (IsColorColumn(column)) {
        value = FSampleColors ? Rtl::Variant(FSampleColors->GetSampleColor(findSamplePosition(row))) : Rtl::Variant::Null();
        handled = true;
        return;
    }
    TEMDxTableBroker::GetCalculatedValue(row, column, value, handled);
}

void TDxSelectionAwareTblBroker::doCustomDrawCell(int row, int, UiKit::TCellStyle& style) {
    auto* list = GetObjectList();
    if (!list) return;
    Intf<Rtl::IInterface> item = list->GetWorkObject(row);
    if (Intf<IEMSampleErrorView> error = item ? Rtl::Supports<IEMSampleErrorView>(item) : nullptr)
        if (error->GetHasError()) style.FontColor = 0xFFFF0000;
}

void TDxSelectionAwareTblBroker::DisplayRow(int row) {
    TEMDxTableBroker::DisplayRow(row);
    UiKit::TTreeList* tree = TreeList();
    // The row's selected state is set again after the base has written it. Rows beyond the
    // selection or the grid are ignored, as the two can differ in length during a rebuild.
    // Comparing first avoids needless change events from the grid.
    if (tree && FSelection && row >= 0 && row < tree->NodeCount() && row < FSelection->GetXItemCount()) {
        const bool on = FSelection->GetXItemSelected(row);
        if (tree->RowSelected(row) != on) tree->SetRowSelected(row, on);
    }
}

void TDxSelectionAwareTblBroker::DisplayTable() {
    UiKit::TTreeList* tree = TreeList();
    // The grid is kept from repainting while rows and selection are filled in. EndUpdate is called
    // on the exception path as well, otherwise the grid would stay frozen.
    if (tree) tree->BeginUpdate();
    try {
        // Colour columns named after the grid was attached get their look here.
        SetupColorColumns();
        TEMDxTableBroker::DisplayTable();
        CopySelection();
    } catch (...) {
        if (tree) tree->EndUpdate();
        throw;
    }
    if (tree) tree->EndUpdate();
}

void TDxSelectionAwareTblBroker::DoSelectionChanged(int row, bool selected) {
    ViewKit::TQblObjectSource* source = ObjectSource();
    // Carries a click in the grid over to the selection list. It writes only when the value
    // differs, which ends the loop grid to list to grid. While the source is not ready, changes in
    // the grid are not taken as the user's choice.
    if (FSelection && row >= 0 && row < FSelection->GetXItemCount() && source && source->IsReady() &&
        FSelection->GetXItemSelected(row) != selected)
        FSelection->SetXItemSelected(row, selected);
}

// The opposite direction: the list's flags go to the grid, for as many rows as both have. Only
// differing rows are touched.
void TDxSelectionAwareTblBroker::CopySelection() {
    UiKit::TTreeList* tree = TreeList();
    if (!tree || !FSelection) return;
    const int nodes = tree->NodeCount();
    const int n = std::min(nodes, FSelection->GetXItemCount());
    for (int i = 0; i < n; ++i) {
        const bool on = FSelection->GetXItemSelected(i);
        if (tree->RowSelected(i) != on) tree->SetRowSelected(i, on);
    }
}

void TDxSelectionAwareTblBroker::SelectedChanged(ISelectionList*, TZDSelDimension dimension, std::int32_t index,
                                                 bool) {
    UiKit::TTreeList* tree = TreeList();
    if (!tree || !FSelection) return;
    if (dimension == sdAll || (dimension == sdX && index < 0)) {
        tree->BeginUpdate();
        CopySelection();
        tree->EndUpdate();
        // The list can already cover rows that the grid does not have yet; the refresh asks the
        // grid to catch up. Single changes for such rows are skipped in the branch below.
        if (FSelection->GetXItemCount() > tree->NodeCount()) tree->Refresh();
    } else if (dimension == sdX && index < tree->NodeCount() && index < FSelection->GetXItemCount()) {
        const bool on = FSelection->GetXItemSelected(index);
        if (tree->RowSelected(index) != on) tree->SetRowSelected(index, on);
    }
}

void TDxSelectionAwareTblBroker::TableControlChanged(UiKit::TTreeList* treeList) {
    TEMDxTableBroker::TableControlChanged(treeList);
    CopySelection();
}

void TDxSelectionAwareTblBroker::BeforeObjectSourceSort() {
    FSavedSelectedItems.clear();
    FSavedFocusedItem = nullptr;
    FHaveSaved = false;
    auto* list = GetObjectList();
    UiKit::TTreeList* tree = TreeList();
    ViewKit::TQblObjectSource* source = ObjectSource();
    // Rows can be remembered only if they match the X items one to one. If not, FHaveSaved stays
    // false and AfterObjectSourceSort leaves the selection as it is.
    if (!FSelection || !tree || !list || !source || source->GetRowCount() != FSelection->GetXItemCount()) return;
    for (int r = 0; r < FSelection->GetXItemCount(); ++r)
        if (FSelection->GetXItemSelected(r))
            if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(list->GetWorkObject(r)))
                FSavedSelectedItems.push_back(root);
    const int focused = tree->FocusedRow();
    if (focused >= 0) FSavedFocusedItem = Rtl::Supports<IEMRoot>(list->GetWorkObject(focused));
    FHaveSaved = true;
}

void TDxSelectionAwareTblBroker::AfterObjectSourceSort() {
    if (!FHaveSaved) return;
    FHaveSaved = false;
    auto* list = GetObjectList();
    std::vector<Intf<IEMRoot>> saved;
    // The saved state is moved out and the flag cleared before anything is restored, so the
    // references are released even on an early return and cannot be applied twice.
    saved.swap(FSavedSelectedItems);
    Intf<IEMRoot> focused = FSavedFocusedItem;
    FSavedFocusedItem = nullptr;
    if (!FSelection || !list) return;
    FSelection->BeginUpdate();
    try {
        // The selection is emptied and filled again inside one update bracket, so subscribers do
        // not act on the empty state in between. Objects that have left the list give a negative
        // row and are skipped. The focus is restored last, by object as well.
        FSelection->UnselectAll(sdX);
        for (auto& item : saved) {
            const int row = list->IndexOfWorkObject(item.get());
            if (row >= 0 && row < FSelection->GetXItemCount()) FSelection->SetXItemSelected(row, true);
        }
    } catch (...) {
        FSelection->EndUpdate();
        throw;
    }
    FSelection->EndUpdate();
    if (focused)
        if (UiKit::TTreeList* tree = TreeList()) {
            const int row = list->IndexOfWorkObject(focused.get());
            if (row >= 0) tree->SetFocusedRow(row);
        }
}

void TDxSelectionAwareTblBroker::Loaded() {
    UiKit::TTreeList* tree = TreeList();
    if (!AnalysisSizing || !tree) return;
    int nameColumn = -1;
    for (int i = 0; i < tree->ColumnCount() && nameColumn < 0; ++i) {
        std::string caption = tree->Column(i).Caption;
        for (auto& c : caption) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (caption.find("NAME") != std::string::npos) nameColumn = i;
    }
    if (nameColumn < 0) return;
    // Computes the width that just shows the columns up to the first one with NAME in its caption,
    // plus the grid's border and scroll bar. The nearest left-aligned control, starting with the
    // grid itself, is then changed by the difference. A grid 300 wide with 280 inside and columns
    // of 100 and 150 needs 270, so a panel of 320 becomes 290.
    int w = tree->Width() - tree->ClientWidth();
    for (int i = 0; i <= nameColumn; ++i) w += tree->ColumnWidth(i);
    for (UiKit::TControl* c = tree; c; c = c->Parent()) {
        if (c->Align() == UiKit::alLeft) {
            c->SetWidth(c->Width() + w - tree->Width());
            break;
        }
    }
}

// ---- Sample-aware brokers

int TDxSampleAwareTblBroker::findSamplePosition(int row) {
    auto* list = GetObjectList();
    ViewKit::TQblObjectSource* source = ObjectSource();
    if (!list || !source || row < 0 || row >= source->GetRowCount()) return row;
    Intf<Rtl::IInterface> item = list->GetWorkObject(row);
    const int pos = TableBrokerPositionOf(item.get());
    return pos >= 0 ? pos : row;
}

// The inverse search goes through all rows and returns the first with the given position. If none
// has it, the position itself is returned, on the assumption that rows and positions agree.
int TDxSampleAwareTblBroker::findSampleRow(int position) {
    auto* list = GetObjectList();
    ViewKit::TQblObjectSource* source = ObjectSource();
    if (!list || !source) return position;
    for (int r = 0; r < source->GetRowCount(); ++r)
        if (TableBrokerPositionOf(list->GetWorkObject(r).get()) == position) return r;
    return position;
}

void TAnlsSampleInfoTableBroker::SetObjectSource(ViewKit::TQblObjectSource* source) {
    // The type is checked before anything changes, so a rejected source leaves the broker as it
    // was. Null is accepted and detaches the current source.
    if (source && !dynamic_cast<IAnlsInfoObjectSource*>(source))
        throw ViewKit::EQblTableBroker("The object source being assigned to " + std::string(ClassName()) +
                                       " must support the IAnlsInfoObjectSource interface but does not.");
    // This has to come before the base call, as overrides use ObjectSource() to unregister from
    // the old source. ObjectSourceChanged comes last, when both the base and FAnlsInfo refer to
    // the new one.
    ObjectSourceChanging();
    TDxSampleAwareTblBroker::SetObjectSource(source);
    FAnlsInfo = dynamic_cast<IAnlsInfoObjectSource*>(source);
    ObjectSourceChanged();
}

void TAnlsSampleInfoTableBroker::ObjectSourceChanging() { FAnlsInfo = nullptr; }

void TAnlsSampleInfoTableBroker::ObjectSourceChanged() {}

// Asks the cell's "Position" column for the sample it belongs to, which also works when a sample
// covers several rows. If that column or property is missing, the row number is returned.
int TAnlsSampleInfoTableBroker::findSamplePosition(int row) {
    if (!FAnlsInfo) return row;
    auto* source = dynamic_cast<TAnlsInfoObjectSource*>(ObjectSource());
    const int column = source ? source->IndexOfPropertyName("Position") : -1;
    Intf<BaseModel::IProperty> p = FAnlsInfo->PropertyFromCellCoords(row, column);
    if (Intf<BaseModel::ISampleProperty> pos = p ? Rtl::Supports<BaseModel::ISampleProperty>(p) : nullptr)
        return pos->GetPosition();
    return row;
}

void TColumnHighlightTableBroker::doCustomDrawCell(int row, int column, UiKit::TCellStyle& style) {
    // Only cells with text are highlighted. The base runs afterwards, so the font colour it sets
    // for a sample with an error wins over the highlight's.
    if (column == HighlightColumn && !style.Text.empty()) {
        style.Color = HighlightColor;
        style.FontColor = HighlightFontColor;
    }
    TDxSampleAwareTblBroker::doCustomDrawCell(row, column, style);
}

} // namespace BaseViews

// ---- TSampleEditorTableBroker

namespace BaseViews {

using BaseModel::IPropertyTypeList;
using BaseModel::ISamplePropertyType;
using Rtl::Intf;

namespace {
const char* const ChannelColumn = "tlcChannelNameColumn";
const char* const ChannelProperty = "ChannelNameProperty";

// The model's colours are 0x00BBGGRR, the dialog's 0xAARRGGBB.
std::uint32_t ToArgb(std::int32_t c) {
    // Swaps red and blue and adds full opacity: 0x00112233 becomes 0xFF332211. FromArgb drops the
    // opacity and swaps back, so a colour survives the round trip unchanged.
    const auto u = static_cast<std::uint32_t>(c);
    return 0xFF000000u | ((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF);
}
std::int32_t FromArgb(std::uint32_t c) {
    return static_cast<std::int32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}
} // namespace

TSampleEditorTableBroker::~TSampleEditorTableBroker() {
    // Both the source and the grid may live on. The type handlers have to be removed here, while
    // InfoSource still works on a complete object, and the grid callbacks that reach this class
    // are cleared with them.
    if (auto* source = InfoSource()) {
        source->RemovePropertyTypeHandler(TPropertyTypeEvent::Bind<&TSampleEditorTableBroker::handlePropertyTypeEvent>(this));
        source->RemovePropertyTypesHandler(
            TPropertyTypesEvent::Bind<&TSampleEditorTableBroker::handlePropertyTypesEvent>(this));
    }
    if (UiKit::TTreeList* tree = TreeList()) {
        tree->OnClick = nullptr;
        tree->OnColumnWidthChanged = nullptr;
        tree->OnCustomPaintCell = nullptr;
    }
}

TAnlsInfoObjectSource* TSampleEditorTableBroker::InfoSource() {
    return dynamic_cast<TAnlsInfoObjectSource*>(ObjectSource());
}

// Builds the key that links a property to its column: "Sample Name" becomes "tlcSampleName".
// Spaces are dropped, so captions must differ in more than their spaces to get separate columns.
std::string TSampleEditorTableBroker::ColumnNameOf(const std::string& caption) {
    std::string name = "tlc";
    for (char c : caption)
        if (c != ' ') name += c;
    return name;
}

TSampleEditorColumn* TSampleEditorTableBroker::ColumnComponent(const std::string& name) {
    for (auto& c : FColumns)
        if (c.first == name) return c.second;
    return nullptr;
}

void TSampleEditorTableBroker::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    Refresh();
}

void TSampleEditorTableBroker::SetTreeList(UiKit::TTreeList* treeList) {
    if (UiKit::TTreeList* old = TreeList(); old && old != treeList) {
        old->OnClick = nullptr;
        old->OnColumnWidthChanged = nullptr;
    }
    TAnlsSampleInfoTableBroker::SetTreeList(treeList);
    if (treeList) {
        treeList->OnClick = [this](UiKit::TTreeList* sender) { doClick(sender); };
        treeList->OnColumnWidthChanged = [this](UiKit::TTreeList*) { checkHeaderRowCount(); };
    }
}

bool TSampleEditorTableBroker::doCustomPaintCell(QPainter* painter, const UiKit::TRect& rect, int row, int column,
                                                 const UiKit::TCellStyle& style) {
    // Colour columns are recognised by the column component made for the property, in addition to
    // the ColorColumns list the base checks.
    if (column >= 0 && column < ColumnCount() && dynamic_cast<TdxColorColumn*>(ColumnComponent(ColumnName(column)))) {
        TdxColorColumn::PaintCell(painter, rect, CellValue(row, column), style.Color);
        return true;
    }
    return TAnlsSampleInfoTableBroker::doCustomPaintCell(painter, rect, row, column, style);
}

// Decides between one and two header lines by measuring the captions in the grid's font. A caption
// needs the second line once it is as wide as its column less 6 pixels: 74 pixels of text in a
// column of 80 already do. One such column is enough for the whole header.
int TSampleEditorTableBroker::checkHeaderRowCount() {
    FHeaderRows = 1;
    UiKit::TTreeList* tree = TreeList();
    if (!tree) return FHeaderRows;
    const QFontMetrics metrics(tree->Widget()->font());
    for (int i = 0; i < tree->ColumnCount(); ++i) {
        const std::string& caption = tree->Column(i).Caption;
        if (metrics.horizontalAdvance(QString::fromStdString(caption)) >= tree->ColumnWidth(i) - 6) FHeaderRows = 2;
    }
    return FHeaderRows;
}

// A column naming the channel is needed only when one sample covers several rows, as nothing else
// would tell those rows apart.
bool TSampleEditorTableBroker::ChannelNamesIncluded() {
    TAnlsInfoObjectSource* source = InfoSource();
    return source && source->RowsPerSample() > 1;
}

// Makes the column component for a property unless one with the same key exists. True means that a
// new one was added and the column map is out of date; a factory that offers no column gives
// false. The component is kept in FColumns, from which the update methods delete it.
bool TSampleEditorTableBroker::createColumnIfNeeded(const std::string& caption, ISamplePropertyType* type) {
    const std::string name = ColumnNameOf(caption);
    if (ColumnComponent(name)) return false;
    UiKit::TUiComponent* made = SampleEditorFactory()->CreateTableColumn(this, type);
    if (!made) return false;
    auto* column = dynamic_cast<TSampleEditorColumn*>(made);
    if (!column) {
        // The class name is copied before the object is deleted, because the message still needs
        // it.
        const std::string cls(made->ClassName());
        delete made;
        throw BaseModel::EEMException("Column \"" + caption +
                                          "\" does not have a registered column editor of the correct type. Expected "
                                          "TdxTreeListColumn but got " + cls + ".",
                                      1000, BaseRuntime::NelkoES_Warning);
    }
    // A colour column may come with its own caption and keeps it. Every other column is labelled
    // with the property name.
    if (column->Caption.empty() || dynamic_cast<TdxColorColumn*>(column) == nullptr) column->Caption = caption;
    column->FieldName = caption;
    if (Intf<BaseModel::IExpDataAware> aware = Rtl::Supports<BaseModel::IExpDataAware>(static_cast<Rtl::IInterface*>(column)))
        if (InfoSource() && InfoSource()->GetAnalysisAndSampleInfo())
            if (Intf<BaseModel::IExperimentDataSource> data =
                    Rtl::Supports<BaseModel::IExperimentDataSource>(InfoSource()->GetAnalysisAndSampleInfo()))
                aware->SetExpData(data.get());
    FColumns.emplace_back(ColumnNameOf(caption), column);
    return true;
}

// Brings the column components in line with the visible property types: those no longer shown are
// deleted, missing ones are made. The result tells the caller whether the grid's columns need
// attention. A nested call made while this one is working returns false at once.
bool TSampleEditorTableBroker::updateSamplePropertyTypes(IPropertyTypeList*, const std::string& propertyName,
                                                         BaseStore::TModificationType) {
    if (FUpdatingTypes) return false;
    FUpdatingTypes = true;
    bool result = false;
    std::string word;
    // The change notice may list several property names separated by commas, spaces or semicolons,
    // so they are checked one by one. "Name, ShowInTable" yields Name, an empty word and
    // ShowInTable, and the last sets the result. The extra call after the loop covers the final
    // word, which has no separator behind it.
    auto check = [&] {
        if (word == "TableOrder" || word == "ShowInTable") result = true;
        word.clear();
    };
    for (char c : propertyName) {
        if (c == ',' || c == ' ' || c == ';')
            check();
        else
            word += c;
    }
    check();
    TAnlsInfoObjectSource* source = InfoSource();
    if (TreeList() && source && source->GetAnalysisAndSampleInfo()) {
        Intf<IPropertyTypeList> shown = source->GetAnalysisAndSampleInfo()->VisibleTableSamplePropertyTypes();
        std::vector<std::string> names;
        for (int i = 0; shown && i < shown->GetCount(); ++i) names.push_back(ColumnNameOf(shown->GetItems(i)->GetName()));
        // Runs from the end to the start, so that erasing an entry does not shift those still to
        // be checked.
        for (std::size_t i = FColumns.size(); i-- > 0;)
            if (std::find(names.begin(), names.end(), FColumns[i].first) == names.end()) {
                delete FColumns[i].second;
                FColumns.erase(FColumns.begin() + static_cast<std::ptrdiff_t>(i));
                result = true;
            }
        for (int i = 0; shown && i < shown->GetCount(); ++i)
            if (Intf<ISamplePropertyType> t = Rtl::Supports<ISamplePropertyType>(shown->GetItems(i)))
                result = createColumnIfNeeded(t->GetName(), t.get()) || result;
        source->UpdatePropertyNames();
    }
    FUpdatingTypes = false;
    return result;
}

bool TSampleEditorTableBroker::updateSamplePropertyType(ISamplePropertyType* type, const std::string& propertyName) {
    if (!type) return false;
    const std::string name = ColumnNameOf(type->GetName());
    // Showing adds the component and hiding deletes it. Both report true, which makes the caller
    // pass on the names and rebuild the column map.
    if (propertyName == "ShowInTable") {
        if (type->GetShowInTable()) return createColumnIfNeeded(type->GetName(), type) || true;
        for (std::size_t i = 0; i < FColumns.size(); ++i)
            if (FColumns[i].first == name) {
                delete FColumns[i].second;
                FColumns.erase(FColumns.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        return true;
    }
    if (propertyName == "TableOrder") {
        const int at = ColIndexFromPropName(type->GetName());
        if (at == -1) return false;
        // The source takes the new order; its structure notice moves the grid's columns in place.
        if (auto* source = InfoSource()) source->UpdatePropertyNames();
        // The index is compared before and after the update, so true means the column really has
        // moved.
        return ColIndexFromPropName(type->GetName()) != at;
    }
    return false;
}

void TSampleEditorTableBroker::handlePropertyTypeEvent(ISamplePropertyType* type, const std::string& propertyName,
                                                       BaseStore::TModificationType) {
    // A new order needs no rebuild: passing the names to the source already makes it announce the
    // change, and the columns are moved in answer to that.
    if (propertyName == "TableOrder") {
        updateSamplePropertyType(type, propertyName);
        return;
    }
    if (updateSamplePropertyType(type, propertyName)) {
        if (auto* source = InfoSource()) source->UpdatePropertyNames();
        RebuildColumnMap();
    }
}

void TSampleEditorTableBroker::handlePropertyTypesEvent(IPropertyTypeList* types, const std::string& propertyName,
                                                        BaseStore::TModificationType modification) {
    // Moving the existing columns is tried first, since it keeps them as they are. Only when the
    // set of columns has changed is the map rebuilt.
    if (updateSamplePropertyTypes(types, propertyName, modification) && !moveColumnsToSourceOrder()) RebuildColumnMap();
}

// Puts the existing columns into the order of the source and returns false if that is not enough,
// which tells the caller to rebuild. It refuses while a rebuild is running, because Columns is
// then being refilled. True is also returned when the order is right already.
bool TSampleEditorTableBroker::moveColumnsToSourceOrder() {
    UiKit::TTreeList* tree = TreeList();
    TAnlsInfoObjectSource* source = InfoSource();
    if (!tree || !source || FRebuilding) return false;
    std::vector<std::string> wanted;
    for (int i = 0; i < source->GetPropertyCount(); ++i) {
        const std::string name = source->GetPropertyNames(i);
        wanted.push_back(ColumnNameOf(name) + "=" + name);
    }
    // The channel column goes second, after the first property, or first if there are no
    // properties. DoRebuildColumnMap uses the same rule; if the two differed, the columns would be
    // moved after each rebuild.
    if (ChannelNamesIncluded())
        wanted.insert(wanted.begin() + (wanted.empty() ? 0 : 1), std::string(ChannelColumn) + "=" + ChannelProperty);
    // Moving works only if both lists hold the same entries and the grid has a column for each. An
    // added, removed or renamed column fails this test.
    if (wanted.size() != Columns.size() || tree->ColumnCount() != static_cast<int>(Columns.size()) ||
        !std::is_permutation(wanted.begin(), wanted.end(), Columns.begin(), Columns.end()))
        return false;
    tree->BeginUpdate();
    try {
        for (std::size_t to = 0; to < wanted.size(); ++to) {
            // Fills the places from left to right; those before the current one are final, so the
            // search starts there. From A, B, C to C, A, B a single move from 2 to 0 suffices. The
            // search reads Columns again after each step and so depends on MoveColumns keeping it
            // in step with the grid.
            const auto from = std::find(Columns.begin() + static_cast<std::ptrdiff_t>(to), Columns.end(), wanted[to]) -
                              Columns.begin();
            if (static_cast<std::size_t>(from) != to) MoveColumns(static_cast<int>(from), static_cast<int>(to));
        }
    } catch (...) {
        tree->EndUpdate();
        throw;
    }
    tree->EndUpdate();
    placeColumnsInBands();
    return true;
}

// With more than one band, read-only columns go to band 0 and editable ones to band 1; with a
// single band all go to 0. A band left without columns is hidden. It reads the ReadOnly flags, so
// these must be set before the call.
void TSampleEditorTableBroker::placeColumnsInBands() {
    UiKit::TTreeList* tree = TreeList();
    if (!tree) return;
    const bool split = tree->Bands.size() > 1;
    for (int i = 0; i < tree->ColumnCount(); ++i) tree->Column(i).Band = split && !tree->Column(i).ReadOnly ? 1 : 0;
    for (int b = 0; b < static_cast<int>(tree->Bands.size()); ++b) {
        bool holds = false;
        for (int i = 0; i < tree->ColumnCount() && !holds; ++i) holds = tree->Column(i).Band == b;
        tree->SetBandVisible(b, holds);
    }
}

void TSampleEditorTableBroker::ObjectSourceChanged() {
    TAnlsSampleInfoTableBroker::ObjectSourceChanged();
    // Column components are brought up to date before the handlers are registered, and the map is
    // rebuilt last, when the components it sets up exist.
    if (auto* source = InfoSource()) {
        if (source->GetAnalysisAndSampleInfo())
            updateSamplePropertyTypes(source->GetAnalysisAndSampleInfo()->GetAvailableSamplePropertyTypes().get(), "",
                                      BaseStore::mtUpdate);
        source->AddPropertyTypeHandler(TPropertyTypeEvent::Bind<&TSampleEditorTableBroker::handlePropertyTypeEvent>(this));
        source->AddPropertyTypesHandler(TPropertyTypesEvent::Bind<&TSampleEditorTableBroker::handlePropertyTypesEvent>(this));
    }
    RebuildColumnMap();
}

void TSampleEditorTableBroker::ObjectSourceChanging() {
    // InfoSource still returns the old source here, because the base assigns the new one only
    // after this call. Registered later, the removal would miss it.
    if (auto* source = InfoSource()) {
        source->RemovePropertyTypeHandler(TPropertyTypeEvent::Bind<&TSampleEditorTableBroker::handlePropertyTypeEvent>(this));
        source->RemovePropertyTypesHandler(
            TPropertyTypesEvent::Bind<&TSampleEditorTableBroker::handlePropertyTypesEvent>(this));
    }
    TAnlsSampleInfoTableBroker::ObjectSourceChanging();
}

void TSampleEditorTableBroker::updateChannelNameColumn() {
    const bool want = ChannelNamesIncluded();
    const bool has = ColIndexFromPropName(ChannelProperty) >= 0;
    // Rebuilds only if the need for the channel column and its presence differ, so the frequent
    // calls from selection and row-count changes cost little. During a rebuild the column is being
    // decided anyway.
    if (want != has && !FRebuilding) RebuildColumnMap();
}

// Prepares the column list for the base and dresses the grid's columns afterwards. The
// RebuildColumnMap call inside may come back to this method; FRebuilding then sends it straight to
// the base, which does the actual mapping. The flag is cleared on an exception too, as later
// rebuilds would otherwise skip the preparation.
void TSampleEditorTableBroker::DoRebuildColumnMap() {
    if (FRebuilding) {
        TAnlsSampleInfoTableBroker::DoRebuildColumnMap();
        return;
    }
    FRebuilding = true;
    try {
        TAnlsInfoObjectSource* source = InfoSource();
        // A different number of components and properties shows that the types changed unnoticed,
        // so the components are brought up to date before the list is built.
        if (source && source->GetPropertyCount() != static_cast<int>(FColumns.size()) && source->GetAnalysisAndSampleInfo())
            updateSamplePropertyTypes(source->GetAnalysisAndSampleInfo()->GetAvailableSamplePropertyTypes().get(), "",
                                      BaseStore::mtRefresh);
        Columns.clear();
        const int count = source ? source->GetPropertyCount() : 0;
        // Each entry has the form column=property. Properties A and B with several channels give
        // "tlcA=A", "tlcChannelNameColumn=ChannelNameProperty", "tlcB=B".
        for (int i = 0; i < count; ++i) {
            const std::string name = source->GetPropertyNames(i);
            Columns.push_back(ColumnNameOf(name) + "=" + name);
        }
        if (ChannelNamesIncluded())
            Columns.insert(Columns.begin() + (Columns.empty() ? 0 : 1), std::string(ChannelColumn) + "=" + ChannelProperty);
        RebuildColumnMap();
        if (UiKit::TTreeList* tree = TreeList()) {
            for (int i = 0; i < tree->ColumnCount() && i < ColumnCount(); ++i) {
                UiKit::TTreeListColumn& column = tree->Column(i);
                const std::string name = ColumnName(i);
                if (name == ChannelColumn) {
                    column.Caption = "Filter combination";
                    column.ReadOnly = true;
                    continue;
                }
                column.Caption = PropNameFromColIndex(i);
                if (TSampleEditorColumn* c = ColumnComponent(name)) c->Setup(column);
            }
            // These steps depend on the loop above: the bands need the read-only flags, and the
            // header height needs the final captions.
            placeColumnsInBands();
            tree->Refresh();
            checkHeaderRowCount();
        }
    } catch (...) {
        FRebuilding = false;
        throw;
    }
    FRebuilding = false;
}

void TSampleEditorTableBroker::DisplayTable() {
    // Filling the table can trigger another request to display it. The inner one is dropped, since
    // the outer one is still writing the same rows.
    if (FDisplaying) return;
    FDisplaying = true;
    try {
        TAnlsSampleInfoTableBroker::DisplayTable();
    } catch (...) {
        FDisplaying = false;
        throw;
    }
    FDisplaying = false;
}

void TSampleEditorTableBroker::HandleSourceChanges(ViewKit::TQblObjectSource* sender, int kind, int row, int column,
                                                   const Rtl::Variant& data) {
    // The channel column is settled before the base handles the new row count, so the rows are
    // written into the right set of columns.
    if (kind == ViewKit::sckRowCount) updateChannelNameColumn();
    // A new order of the same properties moves the grid's columns instead of rebuilding them.
    if (kind == ViewKit::sckStructure && moveColumnsToSourceOrder()) return;
    TAnlsSampleInfoTableBroker::HandleSourceChanges(sender, kind, row, column, data);
}

void TSampleEditorTableBroker::SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index,
                                               bool value) {
    TAnlsSampleInfoTableBroker::SelectedChanged(list, dimension, index, value);
    // Selecting samples can bring the rows per sample across one, at which point the channel
    // column appears or goes.
    updateChannelNameColumn();
}

// Checks from the widest to the narrowest: the whole table, the grid column, the property in the
// cell and finally its type. A cell without a sample property returns false, so this method does
// not block it and other rules decide.
bool TSampleEditorTableBroker::IsReadOnlyCell(int row, int column) {
    if (FReadOnly) return true;
    UiKit::TTreeList* tree = TreeList();
    if (tree && column >= 0 && column < tree->ColumnCount() && tree->Column(column).ReadOnly) return true;
    TAnlsInfoObjectSource* source = InfoSource();
    if (!source || !AnlsInfo()) return false;
    const int index = source->IndexOfPropertyName(PropNameFromColIndex(column));
    if (index < 0) return false;
    Intf<BaseModel::IProperty> p = source->PropertyFromCellCoords(row, index);
    if (!p || !Rtl::Supports<BaseModel::ISampleProperty>(p)) return false;
    if (p->GetReadOnly()) return true;
    Intf<BaseModel::IPropertyType> t = p->GetPropertyType();
    return t && t->GetReadOnly();
}

void TSampleEditorTableBroker::doCustomDrawCell(int row, int column, UiKit::TCellStyle& style) {
    if (IsReadOnlyCell(row, column)) style.Color = ReadOnlyColor;
    TAnlsSampleInfoTableBroker::doCustomDrawCell(row, column, style);
}

void TSampleEditorTableBroker::doHandleEditing(UiKit::TTreeList* sender, int row, int column, bool& allow) {
    TAnlsSampleInfoTableBroker::doHandleEditing(sender, row, column, allow);
    if (!allow) return;
    if (IsReadOnlyCell(row, column)) {
        allow = false;
        return;
    }
    TAnlsInfoObjectSource* source = InfoSource();
    if (!source || !AnlsInfo()) return;
    Intf<BaseModel::IProperty> p = source->PropertyFromCellCoords(row, source->IndexOfPropertyName(PropNameFromColIndex(column)));
    // A colour is not typed into the cell. Editing in place is refused and the colour dialog opens
    // instead. The range is first set to this row so that doClick starts from it, and FInEditing
    // keeps a further editing request during the dialog from opening a second one.
    if (p && Rtl::Supports<BaseModel::ISampleColorProperty>(p)) {
        allow = false;
        if (FInEditing) return;
        FInEditing = true;
        try {
            sender->StartRange(row);
            sender->EndRange(row);
            doClick(sender);
        } catch (...) {
            FInEditing = false;
            throw;
        }
        FInEditing = false;
    }
}

void TSampleEditorTableBroker::doClick(UiKit::TTreeList* sender) {
    TAnlsInfoObjectSource* source = InfoSource();
    // Without a sample-information source there is no sample colour to edit: the grid's own click rules hold.
    if (!sender || !source || !AnlsInfo()) return;
    const auto range = sender->GetRange();
    // The start of the selected range is used if there is one, otherwise the focused row. The
    // colour column is then looked up by its component, and without either there is nothing to
    // edit.
    const int first = range.first >= 0 ? range.first : sender->FocusedRow();
    std::vector<int> columns = sender->RangeColumns();
    int column = -1;
    for (int i = 0; i < sender->ColumnCount() && column < 0; ++i)
        if (dynamic_cast<TdxColorColumn*>(ColumnComponent(ColumnName(i)))) column = i;
    if (first < 0 || column < 0) return;
    const int index = source->IndexOfPropertyName(PropNameFromColIndex(column));
    Intf<BaseModel::IProperty> p = source->PropertyFromCellCoords(first, index);
    Intf<BaseModel::ISampleColorProperty> colour = p ? Rtl::Supports<BaseModel::ISampleColorProperty>(p) : nullptr;
    if (!colour) return;
    ViewKit::TZTColorDialog dialog(nullptr);
    std::vector<std::uint32_t> custom;
    for (BaseModel::TColor c : BaseModel::DefaultColors) custom.push_back(ToArgb(static_cast<std::int32_t>(c)));
    dialog.SetupColors(custom);
    dialog.Color = ToArgb(colour->GetColor());
    ++FColorDialogs;
    // Listeners receive the dialog before it opens and can still adjust it. Cancelling leaves all
    // colours as they were.
    if (OnColorDialog) OnColorDialog(&dialog);
    if (!dialog.Execute()) return;
    const std::int32_t chosen = FromArgb(dialog.Color);
    // All rows are changed within one update bracket, so the model reports them together. The
    // bracket is closed on an exception as well.
    if (Intf<BaseModel::IAnlsAndSampleInfo> info = source->GetAnalysisAndSampleInfo()) info->BeginUpdate();
    try {
        // The starting row always gets the colour; later rows get it only if selected. The
        // attached selection list decides when there is one, with a length check because it may be
        // shorter than the grid, and the grid's own selection decides otherwise. Rows without a
        // colour property are passed over.
        for (int r = first; r < sender->NodeCount(); ++r)
            if (r == first || (Selection() ? r < Selection()->GetXItemCount() && Selection()->GetXItemSelected(r)
                                           : sender->RowSelected(r)))
                if (Intf<BaseModel::ISampleColorProperty> c =
                        Rtl::Supports<BaseModel::ISampleColorProperty>(source->PropertyFromCellCoords(r, index)))
                    c->SetColor(chosen);
    } catch (...) {
        if (Intf<BaseModel::IAnlsAndSampleInfo> info = source->GetAnalysisAndSampleInfo()) info->EndUpdate();
        throw;
    }
    if (Intf<BaseModel::IAnlsAndSampleInfo> info = source->GetAnalysisAndSampleInfo()) info->EndUpdate();
}

} // namespace BaseViews
