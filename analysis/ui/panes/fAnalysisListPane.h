#pragma once
// The analysis list pane (key "AnalysisList", caption "Analyses"): an experiment's analyses in the list pane of the
// base panes. Analyses are added from an analysis type (at once when its setup needs nobody, else through the
// create-analysis dialog), removed through the experiment, renamed under the rules of the list, and added or
// removed on the application object's articles for the pane's own experiment.

#include "analysis/framework/intZDAnalysis.h"
#include "app/basepanes/fExpChildListPane.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "model/samples/impEMExperiment.h"

#include <string>

namespace AnalysisPanes {

inline constexpr const char* AnalysisListKey = "AnalysisList";
inline constexpr const char* AnalysisListCaption = "Analyses";
inline constexpr const char* DisableAnalysisListEditing = "DisableAnalysisListEditing";

class TAnalysisListPane : public BasePanes::TExpChildListPane {
    TN_CLASS(TAnalysisListPane, BasePanes::TExpChildListPane)
public:
    static constexpr const char* NotAcquiredReason = "Can't create analysis objects until the run has started acquiring data.";
    static constexpr const char* RunActiveReason = "Please wait for %s to complete the run before adding an analysis.";
    static constexpr const char* EditingDisabledReason = "A controller has disabled the creation and removal of analyses.";
    static constexpr int InvalidAnalysisType = 8055;

    explicit TAnalysisListPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Creates an analysis from an analysis type (or the class of one); nil when the dialog was cancelled.
    Rtl::Intf<AnalysisModel::IBaseAnalysis> AddAnalysis(Rtl::IInterface* object);

    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    bool CanAddItem(std::string& reason) override;
    bool CanRenameItem() override;
    bool CanRename(const std::string& newName, BaseStore::IEMNamedObject* object, std::string& reason) override;
    void DoAddItem(Rtl::IInterface* object, Rtl::Intf<BaseStore::IEMRoot>& result) override;
    void DoRemoveItem(BaseStore::IEMRoot* object) override;
    UiKit::TComponentClass GetListOverviewClass() override;
    bool GetReadyToInitializePane() override { return bool(FExperiment); }
    void InitializePane(BaseViews::IExpChildPane* pane) override;
    // The parent's path: the pane keeps its preferences under its parent's.
    std::string MakeAppPropertyPath() override { return ParentAppPropertyPath(); }

    Rtl::Intf<BaseModel::IEMExperiment> GetExperiment() const { return FExperiment; }
    void SetExperiment(BaseModel::IEMExperiment* value);
    // The pane's model object as the analysis list (EIntfCastError when it is none).
    Rtl::Intf<BaseModel::ICoreAnalysisList> GetAnalysisList();
    bool GetAnalysisListEditingDisabled() const { return FEditingDisabled; }

    void AddAnalysisHandler(BaseRuntime::IPubArticle* article);
    void RemoveAnalysisHandler(BaseRuntime::IPubArticle* article);

protected:
    void RemoteControllerChanged(BaseViews::IPaneRemoteController* controller) override;

private:
    void InitOverview();
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
    bool FEditingDisabled = false;
};

} // namespace AnalysisPanes
