/*
 * Keeps a working subset, the selected samples of the active subset, in step with the list of
 * subsets, the filter panel and a selection list. Choosing a subset rebuilds the working subset in
 * updateSampleList, while a changed filter value selects or deselects single samples. Notices of
 * the working subset reach handleWorkingSamplesChanged, which repeats the change in
 * FWorkingSamples, a mirror made of entries of the full sample list. Rebuilds asked for during an
 * update are noted in flags and done at the outermost EndUpdate. The filter frame further down
 * tells registered handlers about changed filter values.
 */
#include "ui/shell/samples/fSampleSelector.h"

#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "ui/shell/samples/fPropertyEditor.h"
#include "ui/shell/samples/uEMTableBroker.h"

#include <algorithm>
#include <set>

namespace BaseViews {

using BaseModel::IEMSamplePosition;
using BaseModel::ISampleList;
using BaseModel::ISamplePosList;
using BaseModel::ISampleSubset;
using BaseStore::IEMList;
using BaseStore::IEMRoot;
using BaseStore::TModificationEvent;
using Rtl::Intf;

namespace {

// Compares object identity, because one object can be reached through several interface pointers;
// null matches just null.
bool SelectorSame(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    Intf<BaseRuntime::IVodRoot> ra = Rtl::Supports<BaseRuntime::IVodRoot>(a), rb = Rtl::Supports<BaseRuntime::IVodRoot>(b);
    return ra && rb && ra->GetObject() == rb->GetObject();
}

int SelectorPositionOf(Rtl::IInterface* item) {
    Intf<IEMSamplePosition> p = item ? Rtl::Supports<IEMSamplePosition>(item) : nullptr;
    return p ? p->GetPosition() : -1;
}

Intf<IEMRoot> SelectorRootOf(Rtl::IInterface* i) { return i ? Rtl::Supports<IEMRoot>(i) : nullptr; }

void ReportSilent(std::uint32_t number, const std::string& text) {
    BaseModel::ReportSilentException(
        number, BaseRuntime::NelkoES_Warning,
        std::make_exception_ptr(BaseModel::EEMException(text, number, BaseRuntime::NelkoES_Warning)));
}

} // namespace

TfrmSampleSelector::TfrmSampleSelector(Rtl::TComponent* owner)
    : UiKit::TFrame(owner),
      FTarget(std::make_unique<TShellMessageTarget>([this](const Core::TMessage& m) {
          // Both messages are posted by the change handlers below, so the rebuild runs after the
          // notifying object has finished its change.
          if (m.Msg == WM_SHELL_MSG1) ActiveSubsetChange();
          else if (m.Msg == WM_SHELL_MSG2) SubsetsChanged();
      })),
      FWatcher(std::make_unique<TFreeWatcher>([this](UiKit::TUiComponent* c) {
          // Clears the plain pointers when the controls behind them are freed. FSelectionList
          // points to an interface of another type, hence the cast before the comparison.
          if (FFilter && c == FFilter) FFilter = nullptr;
          if (FSelectionList && dynamic_cast<UiKit::TUiComponent*>(FSelectionList) == c) FSelectionList = nullptr;
      })) {
    Intf<BaseModel::IEMExpModelService> model = BaseModel::intDUDuvModelSvc::ExpModel();
    // A subset object of the selector's own, so selecting samples leaves the active subset's
    // sample list alone.
    FWorking = Rtl::Supports<ISampleSubset>(model->CreateObject("SampleSubset", nullptr, ""));
    FWorkingSamples = Rtl::Supports<IEMList>(model->CreateObject("EMList", nullptr, ""));
    // The entries come from FSampleList; an owning list would free them on Clear.
    FWorkingSamples->SetOwnsItems(false);
}

TfrmSampleSelector::~TfrmSampleSelector() = default;

void TfrmSampleSelector::BeforeDestruction() {
    // First, because it walks FWorkingSamples to take the handlers off the samples, and the list
    // is dropped further down.
    ClearWorkingSamples();
    if (FWorking)
        if (Intf<IEMRoot> list = SelectorRootOf(FWorking->GetSampleList().get()))
            list->RemoveModifiedHandler(TModificationEvent::Bind<&TfrmSampleSelector::handleWorkingSamplesChanged>(this));
    SetSelectionFilter(nullptr);
    SetSubsets(nullptr);
    SetSelectionList(nullptr);
    FTarget.reset();
    FWorking = nullptr;
    FWorkingSamples = nullptr;
    UiKit::TFrame::BeforeDestruction();
}

void TfrmSampleSelector::Initialize(IEMList* subsets, IEMList* samples, Rtl::IInterface*) {
    SetSubsets(subsets);
    SetSampleList(samples);
}

Intf<IEMList> TfrmSampleSelector::WorkingList() {
    return FWorking ? Rtl::Supports<IEMList>(FWorking->GetSampleList()) : nullptr;
}

void TfrmSampleSelector::Listen(IEMRoot* sample, bool on) {
    if (!sample) return;
    const auto h = TModificationEvent::Bind<&TfrmSampleSelector::HandleSampleChange>(this);
    if (on)
        sample->AddModifiedHandler(h);
    else
        sample->RemoveModifiedHandler(h);
}

// Detaches from each entry before the list is emptied; afterwards there would be no way to reach
// the samples and they would keep calling this object.
void TfrmSampleSelector::ClearWorkingSamples() {
    if (!FWorkingSamples) return;
    for (int i = 0; i < FWorkingSamples->GetCount(); ++i) Listen(FWorkingSamples->GetItems(i).get(), false);
    FWorkingSamples->Clear(false, false);
}

// Does nothing for the same object. Otherwise the mirror is refilled with every entry of the new
// list and each is listened to; null leaves it empty.
void TfrmSampleSelector::SetSampleList(IEMList* list) {
    if (SelectorSame(list, FSampleList.get()) && (list != nullptr) == bool(FSampleList)) return;
    ClearWorkingSamples();
    FSampleList = list;
    if (!list) return;
    Rtl::Assert(bool(Rtl::Supports<ISamplePosList>(list)),
                std::string(ClassName()) + ".SampleList must support the ISamplePosList interface", "fSampleSelector");
    for (int i = 0; i < list->GetCount(); ++i) {
        Intf<IEMRoot> s = list->GetItems(i);
        FWorkingSamples->Add(s.get(), false);
        Listen(s.get(), true);
    }
}

// Exchanges the list and tries to keep the active row. With row 3 remembered and a new list of two
// subsets the index becomes 1; an empty list gives -1, no active subset.
void TfrmSampleSelector::SetSubsets(IEMList* list) {
    if (SelectorSame(list, FSubsets.get()) && (list != nullptr) == bool(FSubsets)) return;
    const int remembered = ActiveSubsetIndex();
    // Run while FSubsets is still the old list, so the handler comes off the old active subset.
    SetActiveSubsetIndex(-1);
    const auto h = TModificationEvent::Bind<&TfrmSampleSelector::handleSubsetsChange>(this);
    if (Intf<IEMRoot> old = SelectorRootOf(FSubsets.get())) old->RemoveModifiedHandler(h);
    FSubsets = list;
    if (list) {
        if (Intf<IEMRoot> now = SelectorRootOf(list)) now->AddModifiedHandler(h);
        int index = remembered;
        if (index >= list->GetCount()) index = list->GetCount() - 1;
        SetActiveSubsetIndex(index);
    }
    SubsetsChanged();
    if (list && ActiveSubsetIndex() < 0 && remembered >= 0) SetActiveSubsetIndex(remembered);
}

// The row is looked up and not stored, so it follows insertions and deletions in the list.
int TfrmSampleSelector::ActiveSubsetIndex() {
    if (!FSubsets || !FActive) return -1;
    return FSubsets->IndexOf(SelectorRootOf(FActive.get()).get());
}

// An index outside the list means no active subset. The handler moves from the old subset to the
// new before ActiveSubsetChange and the callback run, so both meet the final state.
void TfrmSampleSelector::SetActiveSubsetIndex(int index) {
    if (index == ActiveSubsetIndex()) return;
    const auto h = TModificationEvent::Bind<&TfrmSampleSelector::handleActiveSubsetChange>(this);
    if (Intf<IEMRoot> old = SelectorRootOf(FActive.get())) old->RemoveModifiedHandler(h);
    if (FSubsets && index >= 0 && index < FSubsets->GetCount())
        FActive = Rtl::Supports<ISampleSubset>(FSubsets->GetItems(index));
    else
        FActive = nullptr;
    if (Intf<IEMRoot> now = SelectorRootOf(FActive.get())) now->AddModifiedHandler(h);
    ActiveSubsetChange();
    if (OnActiveChanged) OnActiveChanged(this);
}

void TfrmSampleSelector::handleActiveSubsetChange(Rtl::TObject*, IEMRoot*, const std::string&,
                                                  BaseStore::TModificationType) {
    if (FTarget) FTarget->PostSingle(WM_SHELL_MSG1);
}

void TfrmSampleSelector::ActiveSubsetChange() {
    if (!FActive) return;
    if (FUpdateCount > 0) {
        // EndUpdate picks this flag up and calls the method again.
        FPendingActive = true;
        return;
    }
    const auto h = TModificationEvent::Bind<&TfrmSampleSelector::handleWorkingSamplesChanged>(this);
    Intf<IEMRoot> workingList = SelectorRootOf(FWorking->GetSampleList().get());
    // The handler is off while the working subset is emptied and given the new master list, so
    // handleWorkingSamplesChanged does not answer the half-built state. The sample list is fetched
    // again after SetMasterList because it may be another object then.
    if (workingList) workingList->RemoveModifiedHandler(h);
    SelectorRootOf(FWorking.get())->Clear(false, false);
    FWorking->SetMasterList(FActive->GetMasterList().get());
    workingList = SelectorRootOf(FWorking->GetSampleList().get());
    if (workingList) workingList->AddModifiedHandler(h);
    updateSampleList(false);
    DoActiveSubsetChanged();
}

void TfrmSampleSelector::handleSubsetsChange(Rtl::TObject*, IEMRoot* object, const std::string&,
                                             BaseStore::TModificationType type) {
    // mtDelete comes while the subset is still in the list, so the selector must let go of it
    // before it is gone.
    if (type == BaseStore::mtDelete && FActive && SelectorSame(object, SelectorRootOf(FActive.get()).get())) {
        const bool wasFirst =
            FSubsets && FSubsets->GetCount() > 0 && SelectorSame(FSubsets->GetItems(0).get(), object);
        // Row 0 is itself the one being deleted, and SetActiveSubsetIndex(0) would return at once
        // because 0 is already active; the subset is let go by hand instead. With an active row 2,
        // row 0 takes over.
        if (wasFirst) {
            const auto h = TModificationEvent::Bind<&TfrmSampleSelector::handleActiveSubsetChange>(this);
            if (Intf<IEMRoot> old = SelectorRootOf(FActive.get())) old->RemoveModifiedHandler(h);
            FActive = nullptr;
            ActiveSubsetChange();
            if (OnActiveChanged) OnActiveChanged(this);
        } else {
            SetActiveSubsetIndex(0);
        }
    }
    if (FTarget) FTarget->PostSingle(WM_SHELL_MSG2);
}

void TfrmSampleSelector::AssignSubsetToStrings(Rtl::TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    const int n = FSubsets ? FSubsets->GetCount() : 0;
    for (int i = 0; i < n; ++i) {
        Intf<ISampleSubset> s = Rtl::Supports<ISampleSubset>(FSubsets->GetItems(i));
        if (!s) continue;
        if ((FShowAnalysis && s->GetForAnalysis()) || (FShowReport && s->GetForReport())) {
            Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(s);
            // The object slot carries the list index as a number, not a real pointer, because
            // hidden subsets shift the rows: if subset 0 is hidden, row 0 carries 1. Do not
            // dereference or free it.
            strings->AddObject(named ? named->GetName() : std::string(), reinterpret_cast<Rtl::TObject*>(static_cast<std::intptr_t>(i)));
        }
    }
    strings->EndUpdate();
}

// A negative position means the whole working subset.
void TfrmSampleSelector::DeselectSample(int position) {
    if (position >= 0) {
        SetSampleSelected(position, false);
        return;
    }
    Intf<IEMList> list = WorkingList();
    if (!list) return;
    Intf<IEMRoot> root = SelectorRootOf(list.get());
    if (root) root->BeginUpdate();
    // Backwards, so an entry that leaves the list on deselection does not shift those still to
    // come.
    for (int i = list->GetCount() - 1; i >= 0; --i)
        SetSampleSelected(SelectorPositionOf(list->GetItems(i).get()), false);
    if (root) root->EndUpdate();
}

void TfrmSampleSelector::CheckFilterSync() {
    if (FFilter && FActive) FFilter->CheckSelectedFilters(Rtl::Supports<IEMList>(FActive->GetSampleList()).get(),
                                                          FWorkingSamples.get());
}

std::uint32_t TfrmSampleSelector::GetSampleColor(int position) {
    return FFilter ? FFilter->GetSampleColor(position) : clNone;
}

void TfrmSampleSelector::SetSelectionList(ISelectionList* list) {
    if (list == FSelectionList) return;
    if (FSelectionList) FWatcher->Unwatch(FSelectionList);
    FSelectionList = list;
    if (FSelectionList) FWatcher->Watch(FSelectionList);
}

void TfrmSampleSelector::SetSelectionFilter(TfrmSampleSelectorFilter* filter) {
    if (filter == FFilter) return;
    if (FFilter) {
        FFilter->RemoveFilterChangeHandler(this);
        FWatcher->RemoveFreeNotification(FFilter);
    }
    FFilter = filter;
    if (FFilter) {
        FWatcher->FreeNotification(FFilter);
        FFilter->AddFilterChangeHandler(this, [this](TBaseFilterValue* v) { doFilterChanges(v); });
    }
}

void TfrmSampleSelector::SetContainer(BaseModel::IEMContainer* container) {
    if (SelectorSame(container, FContainer.get()) && (container != nullptr) == bool(FContainer)) return;
    FContainer = container;
    ActiveSubsetChange();
}

void TfrmSampleSelector::SetAllowSubsetChanges(bool v) {
    if (v == FAllowSubsetChanges) return;
    FAllowSubsetChanges = v;
    doAllowSubsetChangesModified();
}
void TfrmSampleSelector::SetShowAnalysisSubsets(bool v) {
    if (v == FShowAnalysis) return;
    FShowAnalysis = v;
    SubsetsChanged();
}
void TfrmSampleSelector::SetShowReportSubsets(bool v) {
    if (v == FShowReport) return;
    FShowReport = v;
    SubsetsChanged();
}
void TfrmSampleSelector::SetShowOptions(bool v) {
    if (v == FShowOptions) return;
    FShowOptions = v;
    doShowOptionsModified();
}
void TfrmSampleSelector::SetShowSubsetTitle(bool v) {
    if (v == FShowSubsetTitle) return;
    FShowSubsetTitle = v;
    doShowSubsetTitleModified();
}
void TfrmSampleSelector::SetReadOnly(bool v) {
    if (v == FReadOnly) return;
    FReadOnly = v;
    doReadOnlyModified();
}

// An unmatched call cannot leave the counter below zero, as it is set back to 0.
void TfrmSampleSelector::EndUpdate(bool keepSelection) {
    if (--FUpdateCount > 0) return;
    FUpdateCount = 0;
    SubsetsChanged();
    const bool active = FPendingActive, rebuild = FPendingRebuild;
    // Copied and cleared first, so requests made during the work below are not wiped out
    // afterwards.
    FPendingActive = FPendingRebuild = false;
    if (active) ActiveSubsetChange();
    if (rebuild) updateSampleList(keepSelection);
}

// Rebuilds the working subset from the master list in master order. A sample must be in the active
// subset; beyond that keepSelection asks SampleSelected, otherwise the filter decides, and without
// a filter the sample is taken.
void TfrmSampleSelector::updateSampleList(bool keepSelection) {
    if (!FWorking) return;
    if (FUpdateCount > 0) {
        FPendingRebuild = true;
        return;
    }
    Rtl::Assert(bool(FWorking->GetMasterList()), "Uh, Oh! MasterList not assigned when it should be.", "fSampleSelector");
    Rtl::Assert(bool(FWorking->GetSampleList()), "Uh, Oh! SampleList not assigned when it should be.", "fSampleSelector");
    Intf<IEMList> working = WorkingList();
    std::set<int> deselected;
    if (keepSelection && FSelectionList) {
        // The two lists may be out of step, so just the rows they share are read. Positions are
        // remembered, not rows, as the rebuild can renumber the rows.
        const int n = std::min(working->GetCount(), FSelectionList->GetXItemCount());
        for (int i = 0; i < n; ++i)
            if (!FSelectionList->GetXItemSelected(i))
                deselected.insert(SelectorPositionOf(working->GetItems(i).get()));
    }
    Intf<IEMList> master = Rtl::Supports<IEMList>(FWorking->GetMasterList());
    Intf<IEMRoot> root = SelectorRootOf(working.get());
    root->BeginUpdate();
    try {
        working->Clear(true, false);
        const int n = master ? master->GetCount() : 0;
        for (int i = 0; i < n; ++i) {
            Intf<IEMRoot> sample = master->GetItems(i);
            const int pos = SelectorPositionOf(sample.get());
            if (!FActive || !FActive->HasPosition(pos)) continue;
            const bool take = keepSelection ? SampleSelected(pos) : (!FFilter || FFilter->IsSampleSelected(sample.get()));
            if (take) FWorking->AddSample(pos, true);
        }
    } catch (...) {
        root->EndUpdate();
        throw;
    }
    root->EndUpdate();
    if (keepSelection && FSelectionList) {
        FSelectionList->BeginUpdate();
        for (int i = 0; i < working->GetCount() && i < FSelectionList->GetXItemCount(); ++i)
            FSelectionList->SetXItemSelected(
                i, !deselected.count(SelectorPositionOf(working->GetItems(i).get())));
        FSelectionList->EndUpdate();
    }
}

// Translates a position into the entry of the full sample list, so the mirror holds those entries
// and not whatever the working subset returns. Null when there is no list or the position is
// unknown.
Intf<IEMRoot> TfrmSampleSelector::SampleAt(int position) {
    Intf<ISamplePosList> pos = FSampleList ? Rtl::Supports<ISamplePosList>(FSampleList) : nullptr;
    if (!pos) return nullptr;
    const int index = pos->IndexOfPosition(position);
    return index >= 0 ? FSampleList->GetItems(index) : nullptr;
}

// Carries a change of the working subset over to the mirror and the selection list. A single
// insertion or deletion is applied in place; a clear, refresh or non-persistent update without a
// sample rebuilds both.
void TfrmSampleSelector::handleWorkingSamplesChanged(Rtl::TObject*, IEMRoot* object, const std::string&,
                                                     BaseStore::TModificationType type) {
    if (!FSampleList) return;
    Intf<IEMList> working = WorkingList();
    Intf<IEMSamplePosition> sample = object ? Rtl::Supports<IEMSamplePosition>(object) : nullptr;
    Intf<IEMRoot> samplesRoot = SelectorRootOf(FWorkingSamples.get());
    // Notices of single samples are about their entry into or out of the working subset; other notices of a
    // sample (its deletion done, its own changes) are not about the working subset's order.
    if (sample && (type == BaseStore::mtInsert || type == BaseStore::mtDelete || type == BaseStore::mtClear)) {
        Intf<ISampleList> list = Rtl::Supports<ISampleList>(working);
        int k = list ? list->IndexOfPosition(sample->GetPosition()) : -1;
        // The list's position index may not yet know an entry it announces: the entry itself is found then.
        if (k < 0 && working) k = working->IndexOf(object);
        if (k < 0) {
            ReportSilent(1321, sample->GetPosAsStr() + " is not found in the working subset");
            return;
        }
        samplesRoot->BeginUpdate();
        if (type == BaseStore::mtInsert) {
            if (Intf<IEMRoot> s = SampleAt(sample->GetPosition())) {
                // The mirror can be shorter than the working list when SampleAt found no entry for
                // some position, hence the limit on the index.
                FWorkingSamples->Insert(std::min(k, FWorkingSamples->GetCount()), s.get());
                Listen(s.get(), true);
            }
        } else if (type == BaseStore::mtDelete) {
            if (k < FWorkingSamples->GetCount()) {
                // Before Delete, while the entry can still be reached by its index.
                Listen(FWorkingSamples->GetItems(k).get(), false);
                FWorkingSamples->Delete(k, true);
            }
        } else if (type == BaseStore::mtClear) {
            ClearWorkingSamples();
        }
        if (ISelectionList* sel = FSelectionList) {
            sel->BeginUpdate();
            const int n = sel->GetXItemCount();
            if (type == BaseStore::mtInsert) {
                sel->UpdateDimensions(n + 1, sel->GetZItemCount());
                const int at = std::min(k, n);
                // Shifts from the end so no flag is overwritten before it is copied: flags 1, 0, 1
                // with an insertion at 1 become 1, 1, 0, 1.
                for (int i = n; i > at; --i) sel->SetXItemSelected(i, sel->GetXItemSelected(i - 1));
                sel->SetXItemSelected(at, true);
            } else if (type == BaseStore::mtDelete && k < n) {
                // Closes the gap before the list shrinks: flags 1, 0, 1, 1 with row 1 deleted
                // become 1, 1, 1.
                for (int i = k; i + 1 < n; ++i) sel->SetXItemSelected(i, sel->GetXItemSelected(i + 1));
                sel->UpdateDimensions(n - 1, sel->GetZItemCount());
            } else if (type == BaseStore::mtClear) {
                sel->UpdateDimensions(0, sel->GetZItemCount());
            }
            sel->EndUpdate();
        }
        samplesRoot->EndUpdate();
        CheckFilterSync();
        return;
    }
    if (sample) return;
    if (type != BaseStore::mtClear && type != BaseStore::mtNonPersistentUpdate && type != BaseStore::mtRefresh) return;
    std::set<int> deselected;
    // Flags can be matched to samples just while both lists have the same length; otherwise none
    // are remembered and the rebuild selects everything.
    if (FSelectionList && FSelectionList->GetXItemCount() == FWorkingSamples->GetCount())
        for (int i = 0; i < FWorkingSamples->GetCount(); ++i)
            if (!FSelectionList->GetXItemSelected(i))
                deselected.insert(SelectorPositionOf(FWorkingSamples->GetItems(i).get()));
    samplesRoot->BeginUpdate();
    ClearWorkingSamples();
    const int n = working ? working->GetCount() : 0;
    for (int i = 0; i < n; ++i)
        if (Intf<IEMRoot> s = SampleAt(SelectorPositionOf(working->GetItems(i).get()))) {
            FWorkingSamples->Insert(std::min(i, FWorkingSamples->GetCount()), s.get());
            Listen(s.get(), true);
        }
    samplesRoot->EndUpdate();
    if (ISelectionList* sel = FSelectionList) {
        sel->BeginUpdate();
        sel->UpdateDimensions(FWorkingSamples->GetCount(), sel->GetZItemCount());
        // Everything is selected first, so samples new to the list start selected; those
        // remembered by position are then switched off.
        sel->SelectAll(sdX);
        for (int i = 0; i < FWorkingSamples->GetCount(); ++i)
            if (deselected.count(SelectorPositionOf(FWorkingSamples->GetItems(i).get())))
                sel->SetXItemSelected(i, false);
        sel->EndUpdate();
    }
    CheckFilterSync();
}

// Passes a sample's own change on as a change of the mirror, so whoever listens to the mirror need
// not listen to the samples. Changes during an update are not passed on.
void TfrmSampleSelector::HandleSampleChange(Rtl::TObject*, IEMRoot* object, const std::string& propertyName,
                                            BaseStore::TModificationType type) {
    if (FUpdateCount == 0 && type == BaseStore::mtUpdate)
        if (Intf<IEMRoot> root = SelectorRootOf(FWorkingSamples.get()))
            root->Modified(object, propertyName, type);
}

// Applies a changed filter value to the samples of the active subset: those it covers take its
// checked state, the others keep theirs. Null stands for no particular value; covered samples are
// then selected.
void TfrmSampleSelector::doFilterChanges(TBaseFilterValue* value) {
    if (!FActive || !FFilter) return;
    BeginUpdate();
    try {
        Intf<IEMList> active = Rtl::Supports<IEMList>(FActive->GetSampleList());
        Intf<IEMRoot> workingRoot = SelectorRootOf(WorkingList().get());
        if (workingRoot) workingRoot->BeginUpdate();
        const int n = active ? active->GetCount() : 0;
        for (int i = 0; i < n; ++i) {
            Intf<IEMRoot> s = active->GetItems(i);
            const int pos = SelectorPositionOf(s.get());
            SetSampleEnabled(pos, FFilter->IsSampleEnabled(s.get()));
            if (FFilter->FilterIncludesSample(value, pos)) SetSampleSelected(pos, value ? value->GetChecked() : true);
        }
        if (workingRoot) workingRoot->EndUpdate();
        // The open update turns this call into a pending flag; the rebuild runs in EndUpdate(true)
        // below, or in the outermost one.
        if (!value) updateSampleList(true);
    } catch (...) {
        // Needed on failure too: a counter left above zero would postpone later rebuilds for good.
        EndUpdate(true);
        throw;
    }
    EndUpdate(true);
}

// ---- TfrmSampleSelectorFilter

TfrmSampleSelectorFilter::TfrmSampleSelectorFilter(Rtl::TComponent* owner)
    : UiKit::TFrame(owner), FTarget(std::make_unique<TShellMessageTarget>([this](const Core::TMessage& m) {
          if (m.Msg == WM_SHELL_MSG1) SubsetModified();
      })) {}

TfrmSampleSelectorFilter::~TfrmSampleSelectorFilter() {
    if (Intf<IEMRoot> old = SelectorRootOf(FSubset.get()))
        old->RemoveModifiedHandler(TModificationEvent::Bind<&TfrmSampleSelectorFilter::handleSubsetModified>(this));
}

// One handler per key: a second call with the same key keeps the first handler and returns its
// index. Indexes shift when an earlier entry is removed, so remove by key.
int TfrmSampleSelectorFilter::AddFilterChangeHandler(const void* key, THandler handler) {
    if (!handler) return -1;
    FHasHandlers = true;
    for (std::size_t i = 0; i < FHandlers.size(); ++i)
        if (FHandlers[i].first == key) return static_cast<int>(i);
    FHandlers.emplace_back(key, std::move(handler));
    return static_cast<int>(FHandlers.size()) - 1;
}

int TfrmSampleSelectorFilter::RemoveFilterChangeHandler(const void* key) {
    if (!key || !FHasHandlers) return -1;
    for (std::size_t i = 0; i < FHandlers.size(); ++i)
        if (FHandlers[i].first == key) {
            FHandlers.erase(FHandlers.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<int>(i);
        }
    return -1;
}

void TfrmSampleSelectorFilter::NotifyFilterChange(TBaseFilterValue* value) {
    // Iterates over a copy because a handler may register or remove handlers; one removed
    // meanwhile is still called in this round.
    auto handlers = FHandlers;
    for (auto& h : handlers) h.second(value);
}

void TfrmSampleSelectorFilter::SetSubset(ISampleSubset* subset) {
    if (SelectorSame(subset, FSubset.get()) && (subset != nullptr) == bool(FSubset)) return;
    // Runs with the old subset still in FSubset, so its handler can be taken off; SubsetChanged
    // then works on the new one.
    SubsetChanging();
    FSubset = subset;
    SubsetChanged();
}

void TfrmSampleSelectorFilter::SubsetChanging() {
    if (Intf<IEMRoot> old = SelectorRootOf(FSubset.get()))
        old->RemoveModifiedHandler(TModificationEvent::Bind<&TfrmSampleSelectorFilter::handleSubsetModified>(this));
}

void TfrmSampleSelectorFilter::SubsetChanged() {
    if (Intf<IEMRoot> now = SelectorRootOf(FSubset.get()))
        now->AddModifiedHandler(TModificationEvent::Bind<&TfrmSampleSelectorFilter::handleSubsetModified>(this));
}

void TfrmSampleSelectorFilter::handleSubsetModified(Rtl::TObject* sender, IEMRoot*, const std::string&,
                                                    BaseStore::TModificationType) {
    Intf<IEMRoot> subset = SelectorRootOf(FSubset.get());
    // Answers notices sent by the subset object itself and ignores those of other senders;
    // SubsetModified then runs from the posted message.
    if (subset && sender == subset->GetObject()) FTarget->PostSingle(WM_SHELL_MSG1);
}

void TfrmSampleSelectorFilter::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    ReadOnlyChanged();
}

int TfrmSampleSelectorFilter::GetDesiredHeight() {
    int h = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        UiKit::TRect r = Controls(i)->BoundsRect();
        // Lowest bottom edge plus a margin of 8: a control at top 40 with height 20 gives 68. A
        // frame without controls gives 0.
        h = std::max(h, r.Top + r.Height + 8);
    }
    return h;
}

int TfrmSampleSelectorFilter::GetDesiredWidth() {
    int w = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        UiKit::TRect r = Controls(i)->BoundsRect();
        w = std::max(w, r.Left + r.Width + 8);
    }
    return w;
}

std::uint32_t TfrmSampleSelectorFilter::GetSampleColor(int) { return clNone; }

// ---- TBaseFilterValue

namespace {
[[noreturn]] void SelectorMustOverride(const Rtl::TObject* self, const char* what) {
    Rtl::Assert(false, std::string(self->ClassName()) + " must override " + what, "fBasePropertyFilterValue");
    // Keeps the noreturn promise even if Assert should come back; the value methods below rely on
    // it, having no return statement.
    throw Rtl::EAssertionFailed("unreachable");
}
} // namespace

// These accessors have no default; calling one that a subclass did not override fails with the
// class name in the message.
std::string TBaseFilterValue::GetCaption() { SelectorMustOverride(this, "GetCaption"); }
bool TBaseFilterValue::GetChecked() { SelectorMustOverride(this, "GetChecked"); }
int TBaseFilterValue::GetDesiredHeight() { SelectorMustOverride(this, "GetDesiredHeight"); }
int TBaseFilterValue::GetDesiredWidth() { SelectorMustOverride(this, "GetDesiredWidth"); }
void TBaseFilterValue::SetCaption(const std::string&) { SelectorMustOverride(this, "SetCaption"); }
void TBaseFilterValue::SetChecked(bool) { SelectorMustOverride(this, "SetChecked"); }

} // namespace BaseViews
