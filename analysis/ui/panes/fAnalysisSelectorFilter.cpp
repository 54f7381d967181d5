/*
 * Keeps a sample filter frame in step with one analysis at a time. SetAnalysis first unhooks the
 * old analysis and its controllers, then builds a new controller list from those the analysis
 * supplies, followed by the sample preference and replicate controllers. The caption chosen in the
 * selector picks the active controller, which then answers for sample colour, selection and
 * inclusion; without one, the base class answers. A controller's own change callback updates the
 * shown values at once, while modifications of the analysis ask for a delayed update.
 */
#include "analysis/ui/panes/fAnalysisSelectorFilter.h"

#include "model/samples/impZDSample.h"
#include "platform/core/Format.h"

#include <algorithm>

using namespace BaseModel;
using namespace AnalysisModel;
using Rtl::Intf;

namespace AnalysisPanes {

namespace {
const Rtl::TClassRegistrar RegisterSelectorFilter(TAnalysisSelectorFilter::StaticClass());

Intf<IEMRoot> RootOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IEMRoot>(x) : nullptr; }

// The result is -1 for a null sample and for one that has no IEMSamplePosition, so callers must
// treat a negative position as "not placed" and not as an index.
std::int32_t PositionOf(IEMRoot* sample) {
    Intf<IEMSamplePosition> p = sample ? Rtl::Supports<IEMSamplePosition>(Intf<IEMRoot>(sample)) : nullptr;
    return p ? p->GetPosition() : -1;
}
} // namespace

TAnalysisSelectorFilter::TAnalysisSelectorFilter(Rtl::TComponent* owner) : BasePanes::TCUISampleSelectorFilter(owner) {}

void TAnalysisSelectorFilter::AfterConstruction() {
    BasePanes::TCUISampleSelectorFilter::AfterConstruction();
    FControllers = Intf<IAnalysisFilterControllerList>(Rtl::New<TAnalysisFilterControllerList>());
}

void TAnalysisSelectorFilter::BeforeDestruction() {
    BasePanes::TCUISampleSelectorFilter::BeforeDestruction();
    // Every controller is detached from the analysis before the frame goes.
    SetActiveController(nullptr);
    SetAnalysis(nullptr);
}

// Adding and removing the handler must name the same method and object, so both take the binding
// from here.
BaseStore::TModificationEvent TAnalysisSelectorFilter::ModificationHandler() {
    return BaseStore::TModificationEvent::Bind<&TAnalysisSelectorFilter::handleModificationNotification>(this);
}

// AnalysisChanging has to run while FAnalysis still holds the old analysis, because it removes the
// handler from that object. Setting the analysis already held does nothing, so its controllers are
// not rebuilt.
void TAnalysisSelectorFilter::SetAnalysis(IDataAwareAnalysis* analysis) {
    if (analysis == FAnalysis.get()) return;
    AnalysisChanging();
    FAnalysis = analysis;
    AnalysisChanged();
}

// The callback is taken off the old controller before it is replaced; otherwise a controller that
// is no longer shown could still trigger updates of this frame.
void TAnalysisSelectorFilter::SetActiveController(IAnalysisFilterController* controller) {
    if (controller == FActiveController.get()) return;
    ActiveControllerChanging();
    FActiveController = controller;
    ActiveControllerChanged();
}

void TAnalysisSelectorFilter::AnalysisChanging() {
    if (Intf<IEMRoot> root = RootOf(FAnalysis.get())) root->RemoveModifiedHandler(ModificationHandler());
    // The active controller is one of the list: it is detached with the others.
    SetActiveController(nullptr);
    // These two are also entries of FControllers, so dropping the members alone would leave them
    // referenced until the list is cleared below.
    for (Intf<IAnalysisFilterController>* own : {&FReplicateController, &FSamplePrefController}) {
        if (*own) (*own)->SetAnalysis(nullptr);
        *own = nullptr;
    }
    if (FControllers) {
        // The list may hold null entries, which AnalysisChanged adds, so each item is tested
        // before use.
        for (std::int32_t i = 0; i < FControllers->GetCount(); ++i)
            if (Intf<IAnalysisFilterController> c = FControllers->GetItems(i)) c->SetAnalysis(nullptr);
        FControllers->Clear();
    }
}

void TAnalysisSelectorFilter::AnalysisChanged() {
    Intf<ISampleAnalysis> sampleAnalysis = FAnalysis ? Rtl::Supports<ISampleAnalysis>(FAnalysis) : nullptr;
    FSampleList = sampleAnalysis ? sampleAnalysis->GetSampleList() : nullptr;
    if (FAnalysis) {
        if (Intf<IEMRoot> root = RootOf(FAnalysis.get())) root->AddModifiedHandler(ModificationHandler());
        if (Intf<IAnalysisFilterControllerSource> source = Rtl::Supports<IAnalysisFilterControllerSource>(FAnalysis)) {
            // A null item from the source is added too and takes its place in the list;
            // doUpdateFilterSelector gives it the OldResultsCaption text.
            for (std::int32_t i = 0; i < source->GetCount(); ++i) {
                Intf<IAnalysisFilterController> c = source->GetItems(i);
                if (c) c->SetAnalysis(FAnalysis.get());
                FControllers->Add(c.get());
            }
        } else {
            // An analysis that supplies no controllers gets one null entry in their place. Its
            // list then has three entries (null, sample preferences, replicates), while a source
            // with two controllers gives four.
            FControllers->Add(nullptr);
        }
        FSamplePrefController = Intf<IAnalysisFilterController>(Rtl::New<TSamplePrefFilterController>());
        FSamplePrefController->SetAnalysis(FAnalysis.get());
        FControllers->Add(FSamplePrefController.get());
        FReplicateController = Intf<IAnalysisFilterController>(Rtl::New<TReplicateFilterController>());
        FReplicateController->SetAnalysis(FAnalysis.get());
        FControllers->Add(FReplicateController.get());
    }
    NotifyFilterChange(nullptr);
    UpdateFilterSelector();
    // The filter still chosen in the selector is the new analysis's controller of that description.
    if (FAnalysis) {
        // AnalysisChanging has already cleared the active controller, so with an empty caption
        // none becomes active here.
        const std::string chosen = SelectedFilterCaption();
        if (!chosen.empty()) SetActiveController(FControllers->FindByDescription(chosen).get());
    }
    // The entry still chosen now stands for another analysis' controller (or for none).
    SelectedFilterChanged();
}

void TAnalysisSelectorFilter::doUpdateFilterSelector() {
    BasePanes::TCUISampleSelectorFilter::doUpdateFilterSelector();
    // The list is created in AfterConstruction; a call before that offers only what the base class
    // adds.
    if (!FControllers) return;
    for (std::int32_t i = 0; i < FControllers->GetCount(); ++i) {
        Intf<IAnalysisFilterController> c = FControllers->GetItems(i);
        AddFilterSelection(c ? c->GetDescription() : std::string(OldResultsCaption));
    }
}

void TAnalysisSelectorFilter::doSelectedFilterChanged(const std::string& caption, Rtl::IInterface* object) {
    // A caption without a matching controller gives null. That clears the active controller, and
    // updateFilterValues then shows the reason in place of values.
    Intf<IAnalysisFilterController> chosen = FControllers ? FControllers->FindByDescription(caption) : nullptr;
    // Choosing the filter shown again shows its state again.
    if (chosen.get() == FActiveController.get())
        updateFilterValues();
    else
        SetActiveController(chosen.get());
    BasePanes::TCUISampleSelectorFilter::doSelectedFilterChanged(caption, object);
}

void TAnalysisSelectorFilter::ActiveControllerChanging() {
    if (FActiveController) FActiveController->SetOnFilterChange(nullptr);
}

void TAnalysisSelectorFilter::ActiveControllerChanged() {
    // The values are shown before the callback is installed, so a change the controller reports
    // during this first reading does not run updateFilterValues a second time.
    updateFilterValues();
    if (FActiveController)
        FActiveController->SetOnFilterChange([this](Rtl::TObject* sender) { handleControllerChange(sender); });
}

void TAnalysisSelectorFilter::handleControllerChange(Rtl::TObject*) {
    updateFilterValues();
}

// A true result also promises that FActiveController is set, and callers use it without a further
// test. The limit itself is allowed: with MaxColors at 12, twelve values pass and thirteen are
// refused.
bool TAnalysisSelectorFilter::validControllerState(std::string& message) {
    if (!FActiveController) {
        message = "No filter controller has been set.";
        return false;
    }
    if (FActiveController->GetCount() > MaxColors) {
        message = Core::Format("Cannot have more than %d colors.", {MaxColors});
        return false;
    }
    message.clear();
    return true;
}

void TAnalysisSelectorFilter::updateFilterValues() {
    BasePanes::TCUISampleSelectorFilter::updateFilterValues();
    std::string message;
    if (validControllerState(message)) {
        // Counts only the passes that really set values; a pass that ends in a message leaves the
        // number alone.
        ++FValueUpdates;
        ClearFilterMessage();
        Rtl::TStrings* captions = FActiveController->GetCaptions();
        std::vector<std::string> texts;
        // A controller may return no caption list at all, in which case the values get an empty
        // set of texts.
        for (int i = 0; captions && i < captions->Count(); ++i) texts.push_back(captions->Strings(i));
        SetFilterValueCount(FActiveController->GetCount());
        SetFilterValueCaptions(texts);
        std::vector<std::uint32_t> colors;
        // The controller's colours are signed; the cast keeps their bits, so a negative number
        // becomes the matching large unsigned one.
        for (std::int32_t c : FActiveController->GetColors()) colors.push_back(static_cast<std::uint32_t>(c));
        SetFilterValueColors(colors);
        SetFilterValueChecked(FActiveController->GetCheckedValues());
    } else {
        ShowFilterMessage(message);
    }
    // The sockets are told of the controller even when its values could not be shown, so they also
    // learn of a null one.
    if (Intf<IAnlsSocketInfoList> sockets = FAnalysis ? Rtl::Supports<IAnlsSocketInfoList>(FAnalysis) : nullptr)
        sockets->SetController(FActiveController.get());
    autoLayout();
}

void TAnalysisSelectorFilter::handleModificationNotification(Rtl::TObject* sender, IEMRoot* root,
                                                             const std::string& propertyName,
                                                             BaseStore::TModificationType type) {
    Intf<IEMRoot> held = RootOf(FAnalysis.get());
    // Two interface pointers to one object can differ, so the objects behind them are compared.
    // Events from other objects are ignored.
    if (!held || !root || root->GetObject() != held->GetObject()) return;
    // The controller decides whether the change matters to its values. The update is delayed so
    // that a run of modifications does not redraw the frame for each one.
    if (FActiveController && FActiveController->RefreshWhenModified(sender, root, propertyName, type))
        delayedUpdateFilterValues();
}

bool TAnalysisSelectorFilter::FilterIncludesSample(BaseViews::TBaseFilterValue* value, int position) {
    // The value's Index is taken as the controller's own numbering, so the shown values must stay
    // in the controller's order.
    if (FActiveController && value) return FActiveController->FilterIncludesSample(value->Index, position);
    return BasePanes::TCUISampleSelectorFilter::FilterIncludesSample(value, position);
}

std::uint32_t TAnalysisSelectorFilter::GetSampleColor(int position) {
    if (FActiveController) return static_cast<std::uint32_t>(FActiveController->GetSampleColorByPosition(position));
    return BasePanes::TCUISampleSelectorFilter::GetSampleColor(position);
}

bool TAnalysisSelectorFilter::IsSampleSelected(IEMRoot* sample) {
    if (FActiveController) {
        // A sample that is not an IEMSample reaches the controller as null, just like a missing
        // one.
        Intf<IEMSample> s = sample ? Rtl::Supports<IEMSample>(Intf<IEMRoot>(sample)) : nullptr;
        return FActiveController->IsSampleSelected(s.get());
    }
    return BasePanes::TCUISampleSelectorFilter::IsSampleSelected(sample);
}

// Derives the check boxes from the two sample lists: a value is enabled when it covers at least
// one active sample, and checked when every active sample it covers is also a working one. With
// active positions 1, 2, 3 and working positions 1, 3, a value covering 1 and 2 is enabled but
// unchecked, and a value covering only 3 is enabled and checked.
void TAnalysisSelectorFilter::CheckSelectedFilters(BaseStore::IEMList* activeSamples, BaseStore::IEMList* workingSamples) {
    BasePanes::TCUISampleSelectorFilter::CheckSelectedFilters(activeSamples, workingSamples);
    std::string message;
    if (!validControllerState(message)) {
        ShowFilterMessage(message);
        return;
    }
    ClearFilterMessage();
    const std::int32_t count = FActiveController->GetCount();
    SetFilterValueCount(count);
    // Values start checked and disabled, so one that covers no active sample ends up ticked but
    // cannot be changed.
    std::vector<bool> checked(static_cast<std::size_t>(count), true);
    std::vector<bool> enabled(static_cast<std::size_t>(count), false);
    std::vector<std::int32_t> working;
    for (std::int32_t i = 0; workingSamples && i < workingSamples->GetCount(); ++i)
        working.push_back(PositionOf(workingSamples->GetItems(i).get()));
    for (std::int32_t i = 0; activeSamples && i < activeSamples->GetCount(); ++i) {
        const std::int32_t position = PositionOf(activeSamples->GetItems(i).get());
        // Skipping negative positions also keeps an unplaced active sample from matching a -1 that
        // an unplaced working sample left in the list.
        if (position < 0) continue;
        const bool inWorking = std::find(working.begin(), working.end(), position) != working.end();
        for (std::int32_t k = 0; k < count; ++k) {
            if (!FActiveController->FilterIncludesSample(k, position)) continue;
            enabled[static_cast<std::size_t>(k)] = true;
            // One missing sample is enough to clear the tick, and nothing later in the loop sets
            // it again, so the order of the samples does not matter.
            if (!inWorking) checked[static_cast<std::size_t>(k)] = false;
        }
    }
    SetFilterValueChecked(checked);
    SetFilterValueEnabled(enabled);
}

} // namespace AnalysisPanes
