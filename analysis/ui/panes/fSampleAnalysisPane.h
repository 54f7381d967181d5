#pragma once
// The analysis pane of analyses with results per sample: the sample table (include box, colour, position, name and
// the family's target-information columns) with the sample selector and its filter above it, the links between the
// pane's charts and the table, update brackets, and the refresh of everything after calculations, templates and
// filter changes.

#include "analysis/ui/panes/fSubsetAnalysisPane.h"
#include "model/samples/impSampleProperties.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace UiKit {
class TSplitter;
class TTreeList;
} // namespace UiKit

namespace ViewKit {
class TQblObjectSource;
}

namespace BaseViews {
class TBaseDesignedChart;
class TDesignerLink;
class TDxSampleAwareTblBroker;
class TEMListObjectSource;
class TSampleObjListAwareDesigner;
class TSelectionList;
class TfrmSampleSelector;
class TfrmSampleSelectorFilter;
class TShellMessageTarget;
struct IChartDesigner;
} // namespace BaseViews

namespace AnalysisPanes {

// The subset list a pane works with, read and set by other packages.
struct ISubsetAwarePane : Rtl::IInterface {
    TN_INTERFACE(ISubsetAwarePane, "{3C6B1E57-0A2D-4F83-9B14-6D2E8A51C7F0}");
    virtual Rtl::Intf<BaseModel::ISampleSubsetList> GetSubsets() = 0;
    virtual void SetSubsets(BaseModel::ISampleSubsetList* subsets) = 0;
};

// The pane's own layout messages.
inline constexpr std::uint32_t WM_ADJUST_FILTER_HEIGHT = 1035;
inline constexpr std::uint32_t WM_ADJUST_SELECTOR_AREA = 1036;
inline constexpr std::uint32_t WM_FIT_SELECTOR = 1037;

// The sample table's target-information columns carry this tag.
inline constexpr int TargetColumnTag = 100;

class TSampleAnalysisPane : public TSubsetAnalysisPane, public ISubsetAwarePane {
    TN_CLASS(TSampleAnalysisPane, TSubsetAnalysisPane, ISubsetAwarePane)
    TN_FORWARD_IINTERFACE(TSubsetAnalysisPane)
public:
    static constexpr const char* CalculationErrorMessage =
        "There is a calculation error on one or more samples. Please check the message view for details.";
    static constexpr const char* SelectedFilterText = "  Selected Filter: ";
    static constexpr const char* NoFilterText = "  No filter selected.";

    explicit TSampleAnalysisPane(Rtl::TComponent* owner = nullptr);
    ~TSampleAnalysisPane() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    Rtl::Intf<AnalysisModel::ISampleAnalysis> GetAnalysis();

    // Classes of the table's source and broker and of the selector's filter (family panes choose their own).
    virtual Rtl::TClass GetSampleObjectSourceClass();
    virtual Rtl::TClass GetSampleTableBrokerClass();
    virtual Rtl::TClass GetSelectorFilterClass();
    virtual void AddOrShowTargetColumn(const std::string& columnName, const std::string& caption);
    virtual void BeginUpdate();
    virtual void DoSampleModified(const std::string& propertyName);
    virtual void EndUpdate();
    virtual std::vector<Rtl::Intf<BaseModel::IChannel>> GetChannels() { return {}; }
    virtual Rtl::Intf<BaseModel::IProperty> GetSampleProperty(const std::string& propertyTypeName,
                                                              BaseModel::ISampleInfo* sampleInfo);
    virtual void handleActiveSubsetChange(Rtl::TObject* sender) {}
    virtual bool IsSampleDesigner(BaseViews::IChartDesigner* designer);
    virtual void RefreshAfterUpdate();

    BaseViews::TfrmSampleSelector* GetSelector();
    BaseViews::TfrmSampleSelectorFilter* GetSelectorFilter();
    void delayedSelectorFilterHeightAdjustment();
    void delayedSelectorAreaHeightAdjustment();

    // ISubsetAwarePane
    Rtl::Intf<BaseModel::ISampleSubsetList> GetSubsets() override;
    void SetSubsets(BaseModel::ISampleSubsetList* subsets) override;

    bool GetInUpdate() const { return FUpdateCount > 0; }
    int UpdateCount() const { return FUpdateCount; }
    void RefreshUI();
    void UpdateSamplesHeader();
    // The text of the sample list's header.
    std::string SamplesHeader();
    void SampleModified(BaseStore::IEMRoot* changed, const std::string& propertyName);

    // Chart designers and links.
    void InitChartDesigner(BaseViews::TSampleObjListAwareDesigner* designer, const std::string& displayName,
                           const std::string& chartBarClassName);
    BaseViews::TSampleObjListAwareDesigner* InitChartDesigner(Rtl::TClass designerClass, const std::string& displayName,
                                                              const std::string& chartBarClassName);
    BaseViews::TDesignerLink* AttachDesignerToChart(BaseViews::TSampleObjListAwareDesigner* designer,
                                                     BaseViews::TBaseDesignedChart* chart, bool activate);
    void doDesignerLinksConvertIdxToPos(Rtl::TObject* sender, std::int32_t& index);
    void SetupStatusColumn(int column);
    bool HandleSampleObjectSourceCalcValue(Rtl::TObject* sender, int row, const std::string& fieldName,
                                           Rtl::Variant& value);
    // Ctrl+Alt+S (exactly Ctrl and Alt with the S key) exports the summary.
    void SampleTreeListKeyDown(Rtl::TObject* sender, int& key, unsigned shift);
    void HandleTemplateEvent(Rtl::TObject* sender, AnalysisModel::TTemplateEventType type);
    void HandleSelectedFilterChanged(Rtl::TObject* sender);
    void HandleFilterLayoutChange(Rtl::TObject* sender);
    // The pane's main-loop message target (1035, 1036, 1037), for tests and diagnostics.
    BaseViews::TShellMessageTarget& MessageTarget() { return *FTarget; }
    // How often the selector was told to repaint by this pane (for tests and diagnostics).
    int SelectorRepaints() const { return FSelectorRepaints; }
    int SampleTableRefreshes() const { return FTableRefreshes; }

    BaseViews::TEMListObjectSource* SampleObjectSource() const { return FSampleObjectSource; }
    BaseViews::TDxSampleAwareTblBroker* SampleTblBroker() const { return FSampleTblBroker; }

    // The frame's own components.
    UiKit::TPanel* pnlSamples = nullptr;
    UiKit::TPanel* pnlSampleSelectorArea = nullptr;
    UiKit::TPanel* pnlSampleSelectorHost = nullptr;
    UiKit::TPanel* pnlSampleSelectorFilterHost = nullptr;
    UiKit::TSplitter* splitSamples = nullptr;
    UiKit::TPanel* pnlSampleList = nullptr;
    UiKit::TTreeList* SampleTreeList = nullptr;
    BaseViews::TSelectionList* SelectionList = nullptr;
    // Indexes of the designed columns in the tree list.
    static constexpr const char* tlcInclude = "tlcInclude";
    static constexpr const char* tlcColor = "tlcColor";
    static constexpr const char* tlcRotorPos = "tlcRotorPos";
    static constexpr const char* tlcSampleName = "tlcSampleName";

    // Overrides of the chain.
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void EvaluateAccessRights() override;
    void DoTransferFromObject() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void TemplateApplied() override;
    void AfterCalculation() override;
    void DoCalcInvalidated() override;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;
    void DoColourCompensationChanged() override;

protected:
    // The experiment data of the pane, else of its analysis.
    Rtl::Intf<BaseModel::IExperimentDataSource> ExperimentData();
    // Reports a failure of a re-synchronisation step to the framework's error handler and goes on.
    static void ReportFailure(std::exception_ptr failure);
    void RepaintSelector();

private:
    void BuildForm();
    void HandleMessage(std::uint32_t msg);
    void VisitDesignedCharts(const std::function<void(BaseViews::TBaseDesignedChart*)>& visit);
    // Gives the pane's sample designers the decorations of the samples (and of the active filter).
    void DecorateSampleLines();
    int SubsetIndexIn(BaseStore::IEMList* subsets);

    BaseViews::TEMListObjectSource* FSampleObjectSource = nullptr;
    BaseViews::TDxSampleAwareTblBroker* FSampleTblBroker = nullptr;
    BaseViews::TfrmSampleSelector* FSelector = nullptr;
    BaseViews::TfrmSampleSelectorFilter* FSelectorFilter = nullptr;
    Rtl::Intf<BaseModel::ISampleSubsetList> FSubsets;
    // The active filter controller's sample decorations (none without one), and the lines' own over them.
    Rtl::Intf<BaseModel::ISampleDecorationAware> FFilterDecorators;
    Rtl::Intf<BaseModel::ISampleDecorationAware> FLineDecorations;
    int FUpdateCount = 0;
    bool FFilterMade = false;
    int FSelectorRepaints = 0;
    int FTableRefreshes = 0;
    std::unique_ptr<BaseViews::TShellMessageTarget> FTarget;
};

} // namespace AnalysisPanes
