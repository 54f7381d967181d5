/*
 * Keeps the shared state of sample selection and leaves drawing and clicking to virtual methods
 * that a subclass overrides. The selector frame holds the sample list, the subsets and the active
 * subset, with the working subset and working list beside them. Its modification handlers and
 * message target bring changes in, and hooks such as SubsetsChanged pass them on to the subclass.
 * The filter frame has a subset of its own and keyed handlers that receive a TBaseFilterValue.
 * Each BeginUpdate on the selector needs a matching EndUpdate.
 */
#pragma once
// The sample selector: the frame in which the user chooses the working samples of an experiment from its active
// sample subset. It keeps the choice in a working subset and in a list of working samples that charts, the
// selector editor and the sample table follow, and moves the flags of a shared selection list along with
// inserted and deleted working samples. The filter panel selects and enables samples by property values.
// Both are bases: the plate or grid drawing belongs to the instrument family's subclass.

#include "model/intDUDuvModel.h"
#include "model/intRun.h"
#include "model/samples/impZDSample.h"
#include "ui/charts/intZDChart.h"
#include "ui/shell/samples/uShellMessages.h"
#include "platform/ui/uikit/Controls.h"

#include <memory>
#include <string>
#include <vector>

namespace Rtl {
class TStrings;
}

namespace BaseViews {

class TBaseFilterValue;
class TfrmSampleSelectorFilter;
class TFreeWatcher;

class TfrmSampleSelector : public UiKit::TFrame {
    TN_CLASS(TfrmSampleSelector, UiKit::TFrame)
public:
    explicit TfrmSampleSelector(Rtl::TComponent* owner = nullptr);
    // FWatcher is a unique_ptr to a type that is only forward declared here, so the destructor
    // needs its body where TFreeWatcher is complete. Defaulting it inline in this header would not
    // compile for users of the frame.
    ~TfrmSampleSelector() override;
    void BeforeDestruction() override;

    virtual void Initialize(BaseStore::IEMList* subsets, BaseStore::IEMList* samples, Rtl::IInterface* selectorInfo);
    void SetSampleList(BaseStore::IEMList* list);
    Rtl::Intf<BaseStore::IEMList> SampleList() const { return FSampleList; }
    void SetSubsets(BaseStore::IEMList* list);
    Rtl::Intf<BaseStore::IEMList> GetSubsets() const { return FSubsets; }
    int ActiveSubsetIndex();
    void SetActiveSubsetIndex(int index);
    Rtl::Intf<BaseModel::ISampleSubset> GetActiveSubset() const { return FActive; }
    // Hands out the plain pointer held by FWorking, unlike GetActiveSubset, which returns an Intf.
    // Wrap it in an Intf if it must be kept beyond the call, since the frame may replace its
    // subset.
    BaseModel::ISampleSubset* WorkingSubset() const { return FWorking.get(); }
    BaseStore::IEMList* WorkingSamples() const { return FWorkingSamples.get(); }
    void AssignSubsetToStrings(Rtl::TStrings* strings);
    // Goes through the virtual SetSampleSelected, so a subclass that overrides that one method
    // also gets this call. With the empty base version nothing is selected.
    void SelectSample(int position) { SetSampleSelected(position, true); }
    void DeselectSample(int position);
    // Passes false for keepSelection, so this rebuild does not ask for the flags of the selection
    // list to be kept. Call updateSampleList(true) where they must survive.
    void RefreshSampleList() { updateSampleList(false); }
    void CheckFilterSync();
    std::uint32_t GetSampleColor(int position);

    ISelectionList* SelectionList() const { return FSelectionList; }
    void SetSelectionList(ISelectionList* list);
    TfrmSampleSelectorFilter* SelectionFilter() const { return FFilter; }
    void SetSelectionFilter(TfrmSampleSelectorFilter* filter);
    Rtl::Intf<BaseModel::IEMContainer> Container() const { return FContainer; }
    void SetContainer(BaseModel::IEMContainer* container);

    bool AllowSubsetChanges() const { return FAllowSubsetChanges; }
    void SetAllowSubsetChanges(bool v);
    bool ShowAnalysisSubsets() const { return FShowAnalysis; }
    void SetShowAnalysisSubsets(bool v);
    bool ShowReportSubsets() const { return FShowReport; }
    void SetShowReportSubsets(bool v);
    bool ShowOptions() const { return FShowOptions; }
    void SetShowOptions(bool v);
    bool ShowSubsetTitle() const { return FShowSubsetTitle; }
    void SetShowSubsetTitle(bool v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    // The socket information of an analysis (an instrument family's selector captions its sockets from it); nil
    // when there is none.
    Rtl::Intf<Rtl::IInterface> SocketInfoList() const { return FSocketInfoList; }
    // Stores the list before calling the hook, so an override of SocketInfoChanged can already
    // read the new value through SocketInfoList. There is no test for an equal value: setting the
    // same list again, or nil, runs the hook too.
    void SetSocketInfoList(Rtl::IInterface* list) {
        FSocketInfoList = list;
        SocketInfoChanged();
    }
    virtual void SocketInfoChanged() {}
    // Sockets are captioned "label: text" when set.
    bool SocketCaptions = false;
    UiKit::TNotifyEvent OnActiveChanged;

    virtual void DoActiveSubsetChanged() {}
    virtual void doAllowSubsetChangesModified() {}
    virtual void doFilterChanges(TBaseFilterValue* value);
    virtual void doReadOnlyModified() {}
    virtual void doShowOptionsModified() {}
    virtual void doShowSubsetTitleModified() {}
    // Fixed minimum of 310 high by 400 wide, used unless a subclass overrides the two methods to
    // suit its own drawing.
    virtual int GetDesiredMinHeight() { return 310; }
    virtual int GetDesiredMinWidth() { return 400; }
    virtual bool GetFitToScreen() { return false; }
    // The base has no drawing to ask, so it reports every position as not selected. A subclass
    // should override this together with SetSampleSelected, or a selection it makes cannot be read
    // back here.
    virtual bool SampleSelected(int position) { return false; }
    virtual void SetFitToScreen(bool) {}
    virtual void SetSampleEnabled(int position, bool enabled) {}
    virtual void SetSampleSelected(int position, bool selected) {}
    virtual void SubsetsChanged() {}
    // Counts instead of setting a flag, so updates can nest: two calls raise FUpdateCount from 0
    // to 2. An override must still call this version, or the count no longer matches the EndUpdate
    // calls.
    virtual void BeginUpdate() { ++FUpdateCount; }
    virtual void EndUpdate(bool keepSelection);

    // The deferred work, for tests and diagnostics: messages waiting.
    TShellMessageTarget& MessageTarget() { return *FTarget; }
    // Rebuilds the working samples from the active subset (keeping the selection list's flags when asked).
    void updateSampleList(bool keepSelection);
    void handleWorkingSamplesChanged(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                                     BaseStore::TModificationType type);

private:
    void ActiveSubsetChange();
    void ClearWorkingSamples();
    void Listen(BaseStore::IEMRoot* sample, bool on);
    void HandleSampleChange(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                            BaseStore::TModificationType type);
    void handleSubsetsChange(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                             BaseStore::TModificationType type);
    void handleActiveSubsetChange(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                                  BaseStore::TModificationType type);
    Rtl::Intf<BaseStore::IEMRoot> SampleAt(int position);
    Rtl::Intf<BaseStore::IEMList> WorkingList();

    Rtl::Intf<BaseStore::IEMList> FSampleList;
    Rtl::Intf<BaseStore::IEMList> FSubsets;
    Rtl::Intf<BaseModel::ISampleSubset> FActive;
    Rtl::Intf<BaseModel::ISampleSubset> FWorking;
    Rtl::Intf<BaseStore::IEMList> FWorkingSamples;
    // The selection list and the filter are held as plain pointers, so these fields neither own
    // the objects nor keep them alive.
    ISelectionList* FSelectionList = nullptr;
    TfrmSampleSelectorFilter* FFilter = nullptr;
    Rtl::Intf<BaseModel::IEMContainer> FContainer;
    Rtl::Intf<Rtl::IInterface> FSocketInfoList;
    bool FAllowSubsetChanges = true, FShowAnalysis = true, FShowOptions = true, FShowReport = true,
         FShowSubsetTitle = true, FReadOnly = false;
    int FUpdateCount = 0;
    bool FPendingActive = false, FPendingRebuild = false;
    std::unique_ptr<TShellMessageTarget> FTarget;
    std::unique_ptr<TFreeWatcher> FWatcher;
};

// Base for a panel that judges samples by their properties. As it stands it filters nothing: the
// include, enabled and selected tests all answer true and CheckSelectedFilters is empty, so a
// subclass overrides just the tests it needs.
class TfrmSampleSelectorFilter : public UiKit::TFrame {
    TN_CLASS(TfrmSampleSelectorFilter, UiKit::TFrame)
public:
    explicit TfrmSampleSelectorFilter(Rtl::TComponent* owner = nullptr);
    ~TfrmSampleSelectorFilter() override;
    using THandler = std::function<void(TBaseFilterValue* value)>;
    // Handlers are told apart by the key given with them.
    int AddFilterChangeHandler(const void* key, THandler handler);
    // Takes the key alone because two std::function objects cannot be compared with each other.
    // Pass the same pointer that was given to AddFilterChangeHandler.
    int RemoveFilterChangeHandler(const void* key);
    void NotifyFilterChange(TBaseFilterValue* value);
    Rtl::Intf<BaseModel::ISampleSubset> Subset() const { return FSubset; }
    void SetSubset(BaseModel::ISampleSubset* subset);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);

    virtual int GetDesiredHeight();
    virtual int GetDesiredWidth();
    virtual std::uint32_t GetSampleColor(int position);
    virtual void ReadOnlyChanged() {}
    virtual void SubsetChanged();
    virtual void SubsetChanging();
    virtual void SubsetModified() {}
    // Receives the active and the working samples as two separate lists, so an override can
    // compare them to decide which filter values to show as checked.
    virtual void CheckSelectedFilters(BaseStore::IEMList* activeSamples, BaseStore::IEMList* workingSamples) {}
    virtual bool FilterIncludesSample(TBaseFilterValue* value, int position) { return true; }
    virtual bool IsSampleEnabled(BaseStore::IEMRoot* sample) { return true; }
    virtual bool IsSampleSelected(BaseStore::IEMRoot* sample) { return true; }
    TShellMessageTarget& MessageTarget() { return *FTarget; }

private:
    void handleSubsetModified(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                              BaseStore::TModificationType type);
    Rtl::Intf<BaseModel::ISampleSubset> FSubset;
    bool FReadOnly = false;
    bool FHasHandlers = false;
    // Pairs in a vector keep the handlers in sequence, and finding one by its key means a linear
    // search. The vector itself does not prevent duplicate keys.
    std::vector<std::pair<const void*, THandler>> FHandlers;
    std::unique_ptr<TShellMessageTarget> FTarget;
};

// One filter value as a control, passed to the change handlers to tell them which value is
// concerned. Caption and checked state are virtual so that a subclass can map them to its own
// controls.
class TBaseFilterValue : public UiKit::TFrame {
    TN_CLASS(TBaseFilterValue, UiKit::TFrame)
public:
    using UiKit::TFrame::TFrame;
    virtual std::string GetCaption();
    virtual bool GetChecked();
    virtual int GetDesiredHeight();
    virtual int GetDesiredWidth();
    virtual void SetCaption(const std::string& value);
    virtual void SetChecked(bool value);
    int Index = 0;
    std::string Value;
};

} // namespace BaseViews
