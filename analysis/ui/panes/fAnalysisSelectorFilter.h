#pragma once
// The filter frame beside an analysis pane's sample selector: it offers the analysis's own filter controllers, the
// sample preferences and the replicates as filters, shows the chosen controller's values as coloured check boxes,
// colours and selects the samples through it, and follows the analysis' modifications with one deferred update
// however many arrive in a row.

#include "analysis/ui/panes/uAnalysisFilterControllers.h"
#include "app/basepanes/fCUISampleSelectorFilter.h"

#include <string>

namespace AnalysisPanes {

class TAnalysisSelectorFilter : public BasePanes::TCUISampleSelectorFilter {
    TN_CLASS(TAnalysisSelectorFilter, BasePanes::TCUISampleSelectorFilter)
public:
    static constexpr int MaxColors = 12;
    static constexpr const char* OldResultsCaption = "Old analysis filter results";

    explicit TAnalysisSelectorFilter(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void BeforeDestruction() override;

    Rtl::Intf<AnalysisModel::IDataAwareAnalysis> GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(AnalysisModel::IDataAwareAnalysis* analysis);
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> GetActiveController() const { return FActiveController; }
    void SetActiveController(AnalysisModel::IAnalysisFilterController* controller);
    Rtl::Intf<IAnalysisFilterControllerList> GetControllerList() const { return FControllers; }
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> GetReplicateController() const { return FReplicateController; }
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> GetSamplePrefController() const { return FSamplePrefController; }

    // Whether the active controller's values can be shown; the reason otherwise.
    bool validControllerState(std::string& message);
    // How many times the values were set from the controller (for tests and diagnostics).
    int ValueUpdateCount() const { return FValueUpdates; }

    // TCUISampleSelectorFilter
    void doUpdateFilterSelector() override;
    void doSelectedFilterChanged(const std::string& caption, Rtl::IInterface* object) override;
    void updateFilterValues() override;
    // TfrmSampleSelectorFilter
    bool FilterIncludesSample(BaseViews::TBaseFilterValue* value, int position) override;
    std::uint32_t GetSampleColor(int position) override;
    bool IsSampleSelected(BaseStore::IEMRoot* sample) override;
    void CheckSelectedFilters(BaseStore::IEMList* activeSamples, BaseStore::IEMList* workingSamples) override;

protected:
    virtual void AnalysisChanging();
    virtual void AnalysisChanged();
    virtual void ActiveControllerChanging();
    virtual void ActiveControllerChanged();

private:
    void handleModificationNotification(Rtl::TObject* sender, BaseStore::IEMRoot* root, const std::string& propertyName,
                                        BaseStore::TModificationType type);
    void handleControllerChange(Rtl::TObject* sender);
    BaseStore::TModificationEvent ModificationHandler();

    Rtl::Intf<AnalysisModel::IAnalysisFilterController> FReplicateController;
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> FSamplePrefController;
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> FActiveController;
    Rtl::Intf<AnalysisModel::IDataAwareAnalysis> FAnalysis;
    Rtl::Intf<IAnalysisFilterControllerList> FControllers;
    Rtl::Intf<AnalysisModel::IAnalysisSampleList> FSampleList;
    int FValueUpdates = 0;
};

} // namespace AnalysisPanes
