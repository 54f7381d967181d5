/*
 * Declares the pane that ties one analysis to its tables, charts and plates, with the row sources
 * and the table broker that feed them. Row sources turn model objects into column values through
 * callbacks, brokers carry these to the tree lists, and selections come back as row or position
 * events. In the pairing editor such events change WorkingPairList, and the shared Updating flag
 * keeps selections set by code from counting as user edits. Applying checks the list and writes it
 * to SelectedPairing, while cancelling reloads it from there. Pending edits must be settled before
 * another pairing is loaded, since loading overwrites them.
 */
#pragma once
// The pane of one relative quantification analysis ("RelQuantPane"): the ratio results of the pairings in a
// table, the amplification curves of the samples behind the selected results, a bar chart of the ratios, the
// target names with their subordinate quantifications, and, while manual pairing is on, the pairing editor: a
// list of pairings and, per side (target and reference channel), a plate of the experiment's samples and a
// table of the pairable samples. Edits of the selected pairing collect in a working list until they are applied.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "analysis/relquant/views/RelQuantComps.h"
#include "analysis/ui/panes/fSubsetAnalysisPane.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/shell/samples/uEMTableBroker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UiKit {
class TSplitter;
class TTreeList;
} // namespace UiKit

namespace ViewKit {
class TCUIPageControl;
}

namespace BaseViews {
class TSampleContainer;
class TSelectionList;
class TShellMessageTarget;
class TDefaultColorsSampleColor;
} // namespace BaseViews

namespace BasePanes {
class TListButtonFrame;
class TSingleChannelSelectionToolbar;
} // namespace BasePanes

namespace RelQuantViews {
class TRelQuantAmpCurveChartDesigner;
class TRQResultsErrorComparisonDesigner;
} // namespace RelQuantViews

namespace RelQuantPanes {

inline constexpr const char* AnalysisPaneKey = "RelQuantPane";

using TShowAbsQuantEvent = std::function<void(Rtl::TObject* sender, QuantModel::IBaseQuantAnalysis* analysis)>;

// Gives callers the pane's edit state, its event for showing a quantification and the selection of
// a subordinate one without tying them to the pane class. The interface id is what a query for
// this interface goes by, so it must stay unique.
struct IRelQuantPane : Rtl::IInterface {
    TN_INTERFACE(IRelQuantPane, "{89449C12-18DA-40E7-B107-5385B33245E3}");
    virtual bool GetEditAnalysis() = 0;
    // The handler may be empty, and calling an empty std::function throws std::bad_function_call,
    // so a caller tests it first.
    virtual TShowAbsQuantEvent GetOnShowAbsQuant() = 0;
    virtual void SetOnShowAbsQuant(TShowAbsQuantEvent value) = 0;
    virtual void SelectSubordinate(QuantModel::IBaseQuantAnalysis* analysis) = 0;
};

// The model's row classes publish none of what the pane's tables show: each row source computes its columns.
using TRowValue = std::function<Rtl::Variant(BaseStore::IEMRoot* item, int index)>;
using TRowWrite = std::function<void(BaseStore::IEMRoot* item, int index, const Rtl::Variant& value)>;

// Serves different tables through one class, with the column names and callbacks given to Setup
// taking the place of a subclass per table. The callbacks know a column by its index in the names
// list, so reordering the names without changing the callbacks would show or write the wrong
// value.
class TRelQuantRowSource : public BaseViews::TEMListObjectSourceExt {
    TN_CLASS(TRelQuantRowSource, BaseViews::TEMListObjectSourceExt)
public:
    using BaseViews::TEMListObjectSourceExt::TEMListObjectSourceExt;
    // The columns, then the metaclass (which counts them).
    void Setup(const std::string& metaClass, std::vector<std::string> names, TRowValue value, TRowWrite write = nullptr);

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(BaseStore::IEMRoot* item, int index) override;
    void DoSetPropertyValue(int row, int index, const Rtl::Variant& value) override;
    using BaseViews::TEMListObjectSourceExt::DoGetPropertyValue;

private:
    std::vector<std::string> FNames;
    TRowValue FValue;
    // Empty unless Setup was given a writer, as its default argument shows.
    TRowWrite FWrite;
};

// The sample information rows (pairable tables and the samples table).
TRelQuantRowSource* NewSampleInfoSource(Rtl::TComponent* owner, const char* name);

// The results: the views' source with the result's own values (chart, names, Cps) after its display columns.
class TRelQuantPaneResultsSource : public RelQuantViews::TRelQuantResultsObjectSource {
    TN_CLASS(TRelQuantPaneResultsSource, RelQuantViews::TRelQuantResultsObjectSource)
public:
    using RelQuantViews::TRelQuantResultsObjectSource::TRelQuantResultsObjectSource;
    static const std::vector<std::string>& OwnColumns();

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(BaseStore::IEMRoot* item, int index) override;
    void DoSetPropertyValue(int row, int index, const Rtl::Variant& value) override;
    using RelQuantViews::TRelQuantResultsObjectSource::DoGetPropertyValue;
};

// The pane's charts: no select and zoom buttons of their own.
class TRelQuantPaneChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TRelQuantPaneChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    // The empty body replaces the inherited creation of the buttons, so code that works on these
    // charts cannot count on them being there.
    void CreateSelectZoomButtons() override {}
};

// A table broker that writes chosen columns' numbers in a float format, blank when zero unless told otherwise,
// and may highlight one column.
class TRelQuantTableBroker : public BaseViews::TColumnHighlightTableBroker {
    TN_CLASS(TRelQuantTableBroker, BaseViews::TColumnHighlightTableBroker)
public:
    using BaseViews::TColumnHighlightTableBroker::TColumnHighlightTableBroker;
    struct TFormat {
        BaseModel::TZdFormatType Kind;
        bool ZeroShown;
    };
    void SetColumnFormat(const std::string& columnName, BaseModel::TZdFormatType kind, bool zeroShown = false);
    std::function<void(int row, bool selected)> OnRowSelected;

protected:
    void doCustomDrawCell(int row, int column, UiKit::TCellStyle& style) override;
    void DoSelectionChanged(int row, bool selected) override;

private:
    // Formats are kept by column name and not by index, so they do not depend on the order of the
    // columns.
    std::vector<std::pair<std::string, TFormat>> FFormats;
};

// Interface references keep the model objects alive, while plain pointers name the controls. The
// controls of the pairing tab are created with the pane as their owner, so nothing here deletes
// them one by one.
class TRelQuantAnalysisPane : public AnalysisPanes::TSubsetAnalysisPane, public IRelQuantPane {
    TN_CLASS(TRelQuantAnalysisPane, AnalysisPanes::TSubsetAnalysisPane, IRelQuantPane)
    TN_FORWARD_IINTERFACE(AnalysisPanes::TSubsetAnalysisPane)
public:
    // These messages are posted, so the work they ask for starts after the current event handler
    // has returned. Their numbers must differ from each other and from those of other messages
    // that reach the same target.
    static constexpr std::uint32_t WM_UPDATE_SELECTION = 0x52C;
    static constexpr std::uint32_t WM_SELECT_FROM_WORKING_LIST = 0x52D;
    static constexpr std::uint32_t WM_AUTO_CALC = 0x52E;
    static constexpr std::uint32_t WM_RESET_SIZE = 0x52F;
    static constexpr int ResultsPage = 0, PairingPage = 1, TargetNamePage = 2;
    static constexpr int SampleViewPage = 0, BarChartPage = 1;
    static constexpr int BarWidth = 25;
    static constexpr int InChartLimit = 20;
    // ContainerColor gives this to unknown samples and CalibratorColor to positive calibrators;
    // other sample types keep the color the plate offered.
    static constexpr std::uint32_t UnknownColor = 0xFF0000;     // blue, 0x00BBGGRR
    static constexpr std::uint32_t CalibratorColor = 0x0000FF;  // red
    static constexpr const char* ClearQuestion = "Delete all pairs?";
    // Asked when edits are pending and a pairing is selected to take them; any answer but yes
    // drops the edits.
    static constexpr const char* SaveQuestion = "Pair has been edited.||Save changes?";
    // Heads the message of a refused apply, and the reasons reported by the pairing follow on the
    // next line.
    static constexpr const char* InvalidSamples = "Invalid Samples:  ";
    static constexpr const char* NotValidText = " is not a valid ";
    static constexpr const char* MultiplicationTitle = "Multiplication Factor";
    static constexpr const char* CorrectionTitle = "Correction Factor";

    explicit TRelQuantAnalysisPane(Rtl::TComponent* owner = nullptr);
    // The message target's class is forward declared in this header, and destroying a unique_ptr
    // needs the complete type, so the destructor is defined out of line.
    ~TRelQuantAnalysisPane() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // IRelQuantPane
    bool GetEditAnalysis() override { return AnalysisPanes::TSubsetAnalysisPane::GetEditAnalysis(); }
    TShowAbsQuantEvent GetOnShowAbsQuant() override { return OnShowAbsQuant; }
    // Replaces the previous handler, so there is one subscriber at a time; passing nullptr removes
    // it.
    void SetOnShowAbsQuant(TShowAbsQuantEvent value) override { OnShowAbsQuant = std::move(value); }
    void SelectSubordinate(QuantModel::IBaseQuantAnalysis* analysis) override;

    Rtl::Intf<RelQuantModel::IRelQuantAnalysis> GetRelQuantAnalysis() const { return FAnalysis; }
    bool CanEnableColorComp() override;

    // Overrides of the base panes.
    void Initialize() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;
    void EvaluateAccessRights() override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) override;
    void AfterCalculation() override;
    void TemplateApplied() override;
    std::string getAncestorAppPropertyPath() override;

    // What the pane shows.
    void UpdateColumnsAndChart();
    void UpdateFactorButtons();
    void UpdateAutoPairCaption();
    void UpdateSampleView();
    void UpdateShowAbsQuant();
    void SizeBarChart();
    void SizeSampleHost();
    void ShowManualPairingTab();
    // The actions' enabling (the action list's update, after the base's).
    void UpdateActions();

    // The commands.
    void actAutoPairExecute(Rtl::TObject* sender);
    void actClearPairsExecute(Rtl::TObject* sender);
    void actMultFactorExecute(Rtl::TObject* sender);
    void actCorrFactorExecute(Rtl::TObject* sender);
    void actSettingsExecute(Rtl::TObject* sender);
    void actShowAbsQuantExecute(Rtl::TObject* sender);
    void actCalculateExecute(Rtl::TObject* sender);
    void actApplyPairingExecute(Rtl::TObject* sender);
    void actCancelPairingExecute(Rtl::TObject* sender);
    // The factor entry: true and the value when the user typed a finite number above 0.
    bool EnterFactor(const std::string& title, double current, double& value);
    // The settings dialog; descendants and tests may answer it otherwise.
    virtual bool RunSettings();

    // The pairing editor.
    void SelectedPairChanged(RelQuantModel::IRelQuantPairing* pairing);
    // Has to run before the selected pairing changes, because SelectedPairChanged refills the
    // working list and clears its mark without asking.
    void SettlePendingEdits();
    void ShowCalibrators();
    // Expects the side's new channel to be stored already; SetChannel does both steps in that
    // order.
    void ChannelChanged(RelQuantModel::TRelQuantDataType side);
    void RefreshContainerList(RelQuantModel::TRelQuantDataType side, RelQuantModel::IRelQuantPairing* pairing);
    // There are two ways to mark the same rows. This one asks whether the working list holds a
    // sample, whatever its role, while MarkTablesFromPairing looks just in the pairing's list that
    // fits the sample's role.
    void MarkTablesFromWorkingList();
    void MarkTablesFromPairing(RelQuantModel::IRelQuantPairing* pairing);
    // The position is one well of the plate; it is turned into a base position and a data index
    // before it reaches the working list.
    void ContainerSampleSelected(RelQuantModel::TRelQuantDataType side, int position, bool selected);
    void PairableRowSelected(RelQuantModel::TRelQuantDataType side, int row, bool selected);
    std::uint32_t ContainerColor(RelQuantModel::TRelQuantDataType side, int position, std::uint32_t color);
    void HandleAddPairing(BasePanes::TListButtonFrame* sender);
    // This handler and the two below check the row against the pairing count, so a row of -1
    // copies, deletes or selects no pairing.
    void HandleCopyPairing(BasePanes::TListButtonFrame* sender, int row);
    void HandleDeletePairing(BasePanes::TListButtonFrame* sender, int row);
    void HandlePairingRowChanged(BasePanes::TListButtonFrame* sender, int row);
    int TargetChannel() const { return FTargetChannel; }
    int ReferenceChannel() const { return FReferenceChannel; }
    void SetChannel(RelQuantModel::TRelQuantDataType side, int channel);

    void HandlePersistentState(BaseStore::IEMPersistent* sender, BaseStore::TPersistentState* oldState);
    // Window messages.
    void HandleMessage(const Core::TMessage& message);
    // Posts to the pane's target while it has one.
    void Post(std::uint32_t message);
    // Dereferences the target without a test, so it may be called only while the target exists;
    // Post allows for its absence.
    BaseViews::TShellMessageTarget& MessageTarget() { return *FTarget; }

    // The form.
    ViewKit::TCUIPageControl* MainPageControl = nullptr;
    UiKit::TPanel* ResultsTabSheet = nullptr;
    UiKit::TPanel* PairingTabSheet = nullptr;
    UiKit::TPanel* TargetNameTabSheet = nullptr;
    UiKit::TPanel* pnlResults = nullptr;
    UiKit::TTreeList* ResultsTreeList = nullptr;
    UiKit::TSplitter* splResults = nullptr;
    UiKit::TPanel* pnlLowerResults = nullptr;
    ViewKit::TCUIPageControl* pcBottom = nullptr;
    UiKit::TPanel* pnlSampleHost = nullptr;
    UiKit::TTreeList* SampleTreeList = nullptr;
    TRelQuantPaneChart* SampleChart = nullptr;
    UiKit::TPanel* BarChartScroll = nullptr;
    TRelQuantPaneChart* ErrorChart = nullptr;
    UiKit::TTreeList* AbsQuantTreeList = nullptr;
    UiKit::TButton* btnSettings = nullptr;
    UiKit::TButton* btnShowAbsQuant = nullptr;
    UiKit::TButton* btnAutoPair = nullptr;
    UiKit::TButton* btnClearPairs = nullptr;
    UiKit::TButton* btnMultFactor = nullptr;
    UiKit::TButton* btnCorrFactor = nullptr;
    UiKit::TButton* btnApplyPairing = nullptr;
    UiKit::TButton* btnCancelPairing = nullptr;
    UiKit::TAction* actSettings = nullptr;
    UiKit::TAction* actShowAbsQuant = nullptr;
    UiKit::TAction* actAutoPair = nullptr;
    UiKit::TAction* actClearPairs = nullptr;
    UiKit::TAction* actMultFactor = nullptr;
    UiKit::TAction* actCorrFactor = nullptr;
    UiKit::TAction* actApplyPairing = nullptr;
    UiKit::TAction* actCancelPairing = nullptr;
    TRelQuantPaneResultsSource* ResultsObjectSource = nullptr;
    TRelQuantTableBroker* ResultsTableBroker = nullptr;
    TRelQuantRowSource* SamplesObjectSource = nullptr;
    BaseViews::TDxSelectionAwareTblBroker* SamplesTableBroker = nullptr;
    BaseViews::TSelectionList* SampleSelectionList = nullptr;
    TRelQuantRowSource* AbsQuantObjectSource = nullptr;
    TRelQuantTableBroker* AbsQuantTableBroker = nullptr;
    RelQuantViews::TRelQuantAmpCurveChartDesigner* SampleChartDesigner = nullptr;
    RelQuantViews::TRQResultsErrorComparisonDesigner* ResultErrorDesigner = nullptr;
    // The pairing tab.
    UiKit::TPanel* pnlPairingTools = nullptr;
    UiKit::TPanel* pnlSelectors = nullptr;
    UiKit::TPanel* pnlTargetSide = nullptr;
    UiKit::TSplitter* splSelectors = nullptr;
    // The panels of the two pairable tables (target, reference).
    std::vector<UiKit::TPanel*> SidesTables;
    BasePanes::TListButtonFrame* PairFrame = nullptr;
    TRelQuantRowSource* PairingObjectSource = nullptr;
    BasePanes::TSingleChannelSelectionToolbar* cstTargets = nullptr;
    BasePanes::TSingleChannelSelectionToolbar* cstReferences = nullptr;
    UiKit::TPanel* pnlTargetContainerHost = nullptr;
    UiKit::TPanel* pnlReferenceContainerHost = nullptr;
    UiKit::TTreeList* tlPairTargetSamples = nullptr;
    UiKit::TTreeList* tlPairReferenceSamples = nullptr;
    TRelQuantRowSource* PairTargetSamplesObjectSource = nullptr;
    TRelQuantRowSource* PairReferenceSamplesObjectSource = nullptr;
    TRelQuantTableBroker* PairTargetSamplesTableBroker = nullptr;
    TRelQuantTableBroker* PairReferenceSamplesTableBroker = nullptr;

    // The pane's state.
    Rtl::Intf<RelQuantModel::IRelQuantSampleInfoList> SampleInfos;
    // The samples of the pairing in the side's channel, replicates included. RefreshContainerList
    // empties and refills these lists for the plates.
    Rtl::Intf<BaseModel::ISampleList> TargetContainerSamples, ReferenceContainerSamples;
    // The samples that could be paired in the side's channel. A plate is handed the list object
    // itself as its active samples, so ChannelChanged refills the object and does not replace it.
    Rtl::Intf<BaseModel::ISampleList> TargetPairable, ReferencePairable;
    // Holds one entry per replicate group and data set, made of base position, data index and
    // channel. If positions 3, 4 and 5 are replicates with base position 3, the list holds 3 once.
    Rtl::Intf<RelQuantModel::IPairingSampleInfoList> WorkingPairList;
    // Keeps its own reference, so the pairing that the edits belong to stays alive and known for
    // apply and cancel even after the list's current row has moved on.
    Rtl::Intf<RelQuantModel::IRelQuantPairing> SelectedPairing;
    // True while code sets selections or refills the working list; the plate and table handlers
    // then return at once. Without it, marking a row from code could feed back into the working
    // list and set its modified mark.
    bool Updating = false;
    bool FirstInsert = false;
    // Column indexes in the pairing list, -1 while unknown. They decide which cells are drawn in
    // the ratio format and which columns ShowCalibrators hides.
    int MultFactorColumn = -1, CorrFactorColumn = -1;
    // Both plates are null until CreateContainer makes them, and the code that updates them tests
    // for that, so a side's samples can be collected before its plate exists.
    BaseViews::TSampleContainer* TargetContainer = nullptr;
    BaseViews::TSampleContainer* ReferenceContainer = nullptr;
    Rtl::Intf<BaseModel::ISampleColorAware> SampleColors;
    TShowAbsQuantEvent OnShowAbsQuant;

    // The working list's modified mark.
    bool WorkingListModified() const { return FWorkingModified; }
    // Changes just the mark; neither the working list nor the pairing is touched.
    void SetWorkingListModified(bool value) { FWorkingModified = value; }

private:
    void BuildForm();
    Rtl::Intf<BaseModel::IDetectionFormat> ExpDetectionFormat();
    Rtl::Intf<BaseModel::IChannelList> ExpChannels();
    void BuildPairingTab();
    void BindSources();
    void UnbindSources();
    void ChooseInitialChannels();
    void NotifyFocusedPairingModified();
    void SelectContainerReplicates(BaseViews::TSampleContainer* container, int basePosition, int dataIndex,
                                   bool selected);
    BaseViews::TSampleContainer* CreateContainer(RelQuantModel::TRelQuantDataType side);
    BaseViews::TSampleContainer* Container(RelQuantModel::TRelQuantDataType side);
    UiKit::TTreeList* PairableTable(RelQuantModel::TRelQuantDataType side);
    TRelQuantRowSource* PairableSource(RelQuantModel::TRelQuantDataType side);
    void CollectSamples(RelQuantModel::IPairingSampleInfoList* list, int channel, BaseModel::ISampleList* into);
    bool IsDataIndex(int index);
    int PairingCount();
    void ReselectPairing();
    void SleepingChanged() override;
    void Resized() override;

    // Null while no analysis is attached; the pairing methods then return early or see a pairing
    // count of 0.
    Rtl::Intf<RelQuantModel::IRelQuantAnalysis> FAnalysis;
    std::unique_ptr<BaseViews::TShellMessageTarget> FTarget;
    // -1 stands for no channel chosen yet.
    int FTargetChannel = -1, FReferenceChannel = -1;
    // Set when an entry is really added or removed, not when a sample already held is selected
    // again. Loading, applying, deleting a pairing and declining to save all clear it.
    bool FWorkingModified = false;
    Rtl::Intf<BaseStore::IEMPersistent> FStateData;
};

} // namespace RelQuantPanes
