#pragma once
// The run pane the user sees: the run pane's protocol editing, start and abort laid out on the tabs "Run
// Protocol", "Data" and "Run Notes", with the run's status display (four phase lamps, the stage caption, the
// program and cycle line, the stage's progress bar and a transient progress message) driven by the run's
// events and states, and the Start/Abort button that follows the tool-bar run state.

#include "app/intZDGUI.h"
#include "platform/ui/uikit/Graphics.h"
#include "ui/instrument/fRunPane.h"

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UiKit {
class TLabel;
class TProgressBar;
class TTimer;
class TCustomMemo;
class TEdit;
class TGroupBox;
class TSplitter;
class TTreeList;
class TTrackBar;
class TSpeedButton;
} // namespace UiKit
namespace ViewKit {
class TCUIPageControl;
class TCUIPanel;
class TCUIActionButton;
class TZtCUIMultiButton;
class TOSGUIBroker;
class TQblDxTableBroker;
class TQbcDxTreeListColumn;
class TQbcDxTreeListSpinColumn;
class TZDTreeListTimeColumn;
} // namespace ViewKit
namespace BaseViews {
class TBaseDesignedChart;
class TSelectionList;
class TAnlsInfoObjectSource;
class TfrmSampleSelector;
class TShellMessageTarget;
class TChartDesigner;
struct IZDChartBar;
} // namespace BaseViews
namespace DeviceViews {
class TZDTempHistDesigner;
class TZDFluorHistDesigner;
class TZDCurFluorDesigner;
} // namespace DeviceViews
namespace Core {
struct TMessage;
}
namespace BaseModel {
struct IChannel;
struct ISampleDecorationAware;
} // namespace BaseModel

namespace DevicePanes {

// Where the run stands as the pane's tool bar shows it.
enum TTBRunState { trNotStarted, trPreparing, trSettingUp, trCycling, trAborting, trDone };
// The four phases the lamps show: connecting, setting the seek temperature, seeking, cycling.
using TPhaseIndex = int;
inline constexpr TPhaseIndex PhaseFirst = 1;
inline constexpr TPhaseIndex PhaseLast = 4;
enum TPhaseState { psInactive, psActive, psError, psComplete };

struct TCyclingInfo {
    std::int32_t ProgramNo = 0;
    std::int32_t ProgramCount = 0;
    std::string ProgramName;
    std::int32_t Cycle = 0;
    std::int32_t CycleCount = 0;
    std::int32_t SegmentNo = 0;
    std::int32_t SegmentCount = 0;
};

class TTabbedRunPane;
class TRunStageManager;

// A stage of a run: the caption the status line shows and the phase lamp it lights (or, for an error stage,
// turns red in the previous stage's phase).
class TRunStage : public Rtl::TObject {
    TN_CLASS(TRunStage, Rtl::TObject)
public:
    // ERangeError for a phase outside 1..4.
    TRunStage(TPhaseIndex phase, std::string caption, bool isError);
    ~TRunStage() override = default;
    virtual std::string GetCaption() { return Caption; }
    virtual void Activate();
    virtual void DeActivate();

    std::string Caption;
    TRunStageManager* Manager = nullptr;
    TPhaseIndex Phase;
    bool IsError;
};

class TNotStartedStage : public TRunStage {
    TN_CLASS(TNotStartedStage, TRunStage)
public:
    TNotStartedStage(TPhaseIndex phase, std::string caption, bool isError)
        : TRunStage(phase, std::move(caption), isError) {}
    std::string GetCaption() override { return "Not started..."; }
    void Activate() override;
};

class TRunningStage : public TRunStage {
    TN_CLASS(TRunningStage, TRunStage)
public:
    using TRunStage::TRunStage;
    std::string GetCaption() override;
};

class TCompleteStage : public TRunStage {
    TN_CLASS(TCompleteStage, TRunStage)
public:
    using TRunStage::TRunStage;
    std::string GetCaption() override { return "Run complete..."; }
    void Activate() override;
};

// Owns the stages, keeps the current one and the lamps' states, and tells the pane when a stage was activated.
class TRunStageManager : public Rtl::TObject {
    TN_CLASS(TRunStageManager, Rtl::TObject)
public:
    explicit TRunStageManager(TTabbedRunPane* pane) : Pane(pane) { PhaseStates.fill(psInactive); }
    ~TRunStageManager() override = default;
    TRunStage* AddStage(TRunStage* stage);
    int GetStageCount() const { return static_cast<int>(Stages.size()); }
    TRunStage* GetStages(int index) { return Stages.at(static_cast<std::size_t>(index)).get(); }
    // On the main thread only (EAssertionFailed elsewhere); the same stage again changes nothing.
    void SetStage(TRunStage* stage);
    TPhaseState& Phase(TPhaseIndex phase) { return PhaseStates.at(static_cast<std::size_t>(phase)); }

    TRunStage* PrevStage = nullptr;
    std::vector<std::unique_ptr<TRunStage>> Stages;
    TTabbedRunPane* Pane;
    TRunStage* Stage = nullptr;
    // Indexed by phase, 1..4 (entry 0 is unused).
    std::array<TPhaseState, PhaseLast + 1> PhaseStates{};
};

// The experiment window's way to tell the run pane that a run brought it to the front, that the protocol
// overview should be drawn again, or that the protocol changed while a run went. (The run-protocol side,
// IEMRunProgramsPane, is asked of the pane by its own interface.)
struct IStdRunProgramsPane : Rtl::IInterface {
    TN_INTERFACE(IStdRunProgramsPane, "{5C2B8E14-7A93-4D06-B1F5-3E8A9C0D7E62}");
    virtual void ActivatedByRun() = 0;
    virtual void DisplayRunOverviewChart() = 0;
    virtual void ProtocolChangedDuringRun() = 0;
};

// Private messages of the run panes: the known instruments changed; the bottom tool bar is laid out again.
inline constexpr std::uint32_t WM_REBUILD_INSTRUMENT_LIST = 1525;
inline constexpr std::uint32_t WM_RECALC_TOOLBAR = 1526;

class TTabbedRunPane : public TRunPane,
                       public IStdRunProgramsPane,
                       public BaseAppViews::IContainerAware,
                       public BaseAppViews::ISubsetAwarePane {
    TN_CLASS(TTabbedRunPane, TRunPane, IStdRunProgramsPane, BaseAppViews::IContainerAware,
             BaseAppViews::ISubsetAwarePane)
    TN_FORWARD_IINTERFACE(TRunPane)
public:
    explicit TTabbedRunPane(Rtl::TComponent* owner = nullptr);
    ~TTabbedRunPane() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Virtuals introduced here, in the order of their slots.
    void ActivatedByRun() override;
    virtual void ArticleHandlerDispatcherEvents(BaseRuntime::IPubArticle* article) {}
    virtual void DoDisplayRunOverviewChart() {}
    virtual void EvaluateCycleAndProgramCommands(bool& add10Cycles, bool& endProgram);
    // "%s: %s on %s (%s)": name, type ("3 Ch.", "6 Ch."), port, id. EInstException 9004 without an instrument.
    virtual std::string FormatComboItem(Instr::IEMKnownInstrument* known);
    virtual void handleActiveSubsetChange(Rtl::TObject* sender) {}
    void ProtocolChangedDuringRun() override;
    virtual void SegmentsBrokerCurrentRowChanged(int row);
    virtual void UpdateSelector(BaseViews::TfrmSampleSelector* selector);
    virtual void UpdateSegmentInfo(int row);
    virtual void UpdateToolbarStatus(UiKit::TPanel* sheet);
    virtual bool RunStarted() { return true; }
    virtual bool RunStartable() { return true; }
    // The descendants send these commands to the run.
    virtual void actRunAdd10CyclesExecute(Rtl::TObject* sender) {}
    virtual void actRunNextProgramExecute(Rtl::TObject* sender) {}
    // The known instruments changed (posted); the descendants with an instrument choice rebuild it.
    virtual void WMRebuildInstrumentList() {}
    void WMRecalcToolbar();

    void Initialize() override;
    void ArticleHandler(BaseRuntime::IPubArticle* article) override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    bool SwitchToTemplateMode(std::string& templateName) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void DoTransferFromObject() override;
    void TransferFromObject() override;
    Rtl::Intf<Instr::IInstrumentFinder> CreateInstrumentFinder(BaseRuntime::IQblDispatcherThread* dispatcher) override;
    Rtl::Intf<Instr::IEMKnownInstrument> GetSelectedKnown() override { return nullptr; }
    void SetSelectedKnown(Instr::IEMKnownInstrument*) override {}
    void UpdateCCDisplay() override;
    void RunStateChanged(Instr::IEMRun* run) override;
    void aclRunProgramsUpdate(Rtl::TObject* sender) override;
    void aclRunUpdate(Rtl::TObject* sender);
    void PagesChange(Rtl::TObject* sender);

    // IStdRunProgramsPane
    void DisplayRunOverviewChart() override;
    // IContainerAware, ISubsetAwarePane
    Rtl::Intf<BaseModel::IEMContainer> GetInstrumentContainer() override;
    void SetInstrumentContainer(BaseModel::IEMContainer* value) override;
    Rtl::Intf<BaseModel::ISampleSubsetList> GetSubsets() override;
    void SetSubsets(BaseModel::ISampleSubsetList* value) override;

    // The sample selector the run's experiment family offers (made on first call; null when it offers none).
    BaseViews::TfrmSampleSelector* GetSelector();
    BaseViews::TAnlsInfoObjectSource* GetAnalysisInfoObjectSource();
    void SetSegmentsBroker(ViewKit::TQblDxTableBroker* broker);
    ViewKit::TQblDxTableBroker* GetSegmentsBroker() const { return SegmentsBroker; }
    // The colour-compensation button's face: "Color Comp (On)" or "Color Comp (Off)".
    void UpdateColorCompCaption();
    // The chart refresh interval; 0 or less updates in real time.
    void SetRefreshRate(int milliseconds);
    int GetRefreshRate();
    bool GetRealTimeUpdate() { return GetRefreshRate() <= 0; }
    // The index of a chart's sample data as the sample's position.
    void handleConvertIdxToPos(Rtl::TObject* sender, std::int32_t& index);
    void ProgramsBrokerCurrentRowChanged(int row);
    // The grids' limits from the run's family (the model extension of its experiment).
    void SetColumnLimits();
    std::int32_t CurrentMinTargetTemp();
    // One tick of the refresh timer; the rate grows to 1.5 times a rebuild that took longer than two thirds of it.
    void timRefreshRateTimer(Rtl::TObject* sender);
    void AdaptRefreshRate(double rebuildMilliseconds);
    void tkbRefreshRateChange(Rtl::TObject* sender);
    void btnRefreshChartsClick(Rtl::TObject* sender) { RecreateCharts(false, true); }
    // The segment grid's checks: they correct the edited value and always accept it.
    std::int32_t dlcTargetTempValidate(int tag, std::int32_t value);
    std::int32_t dlcSecTargetChange(std::int32_t value);
    std::string dlcSlopeValidate(const std::string& text);
    bool SegmentsSourceValidateUpdate(int row, int propertyIndex, const Rtl::Variant& value);
    void SegmentsSourceTranslateValue(int row, int propertyIndex, Rtl::Variant& value, int direction);
    // "hh:mm:ss" as seconds of that time of day and back (-1 for a text that is no time).
    static std::int32_t HoldTextToSeconds(const std::string& text);
    static std::string SecondsToHoldText(std::int32_t seconds);
    void RunOverviewChartChartBarCreated(BaseViews::IZDChartBar* bar);
    // Layout: the charts' and the grids' proportions survive a resize.
    void ChartSplitterMoved(Rtl::TObject* sender);
    void pnlChartsBodyResize(Rtl::TObject* sender);
    void splitProgramsTempsMoved(Rtl::TObject* sender);
    void pnlProgramsTempsResize(Rtl::TObject* sender);
    void fixBug1921();
    void pnlCommonSetupResize(Rtl::TObject* sender);
    void MemoSplitterMaximize(Rtl::TObject* sender);
    float GetTopChartRatio() const { return TopChartRatio; }
    float GetLeftChartRatio() const { return LeftChartRatio; }
    double GetProgramsTempsRatio() const { return ProgramsTempsRatio; }
    // The colour-compensation list opens: its first entry switches compensation off; it closes: the face again.
    void BeforeSelectionOpen(Rtl::TObject* sender);
    void AfterSelectionClose(Rtl::TObject* sender);
    // The colour compensation the run's fluorescence is shown with: none, one of the experiment's, or one taken
    // from the database and calculated on the run's data. One that does not calculate is neither applied nor kept.
    void btnMultiColorCompClick(Rtl::TObject* sender);
    void actColorCompOffExecute(Rtl::TObject* sender);
    void HandleCCSelected(BaseModel::IColorCompensation* compensation);
    void HandleNewCC(BaseModel::IColorCompensation* compensation);
    // The two choices (the base panes' dialogs; tests may put others in).
    std::function<bool(BaseStore::IEMList*, BaseModel::IDetectionFormat*, Rtl::Intf<BaseModel::IColorCompensation>&)>
        ChooseCCInUse;
    std::function<bool(BaseStore::IEMList*, BaseModel::IBaseRun*, BaseModel::ISampleSubset*,
                       Rtl::Intf<BaseModel::IColorCompensation>&)>
        ChooseCCInDatabase;
    void actEditInstrumentExecute(Rtl::TObject* sender);
    void mnuSearchClick(Rtl::TObject* sender);
    void mnuSelfTestClick(Rtl::TObject* sender);
    BaseViews::TShellMessageTarget& MessageTarget() { return *FTarget; }

    bool UseCurFluorDesigner = true;
    bool UseFluorHistDesigner = true;
    bool UseTempHistDesigner = true;
    bool GetDisableInstrChanges() const { return DisableInstrChanges; }
    bool GetDisableAdd10Cycles() const { return DisableAdd10Cycles; }
    bool GetDisableEndProgram() const { return DisableEndProgram; }
    bool GetDisableAbortRun() const { return DisableAbortRun; }
    bool GetDisableRunNotes() const { return DisableRunNotes; }
    bool GetProtocolChanged() const { return ProtocolChanged; }

    // The tool-bar run state and what follows it.
    TTBRunState GetTBRunState() const { return TBRunState; }
    void SetTBRunState(TTBRunState value);
    virtual void UpdateTBRunState();
    virtual TTBRunState GetInitialTBRunState();
    virtual bool RunStartEnabled() { return TBRunState == trNotStarted; }
    virtual bool RunAbortEnabled() {
        return TBRunState == trPreparing || TBRunState == trSettingUp || TBRunState == trCycling;
    }
    void SetStageFromRunState();
    // The manager activated the stage: lamps, caption, stage line and bar.
    void StageActivated(TRunStage* stage);
    std::string BuildCyclingInfoString();
    void UpdateCycleCountDisplay();
    // The run's message log keeps and shows nothing here.
    virtual void AddMessage(const std::string&) {}
    template <class... TArgs>
    void AddMessageFmt(const char* format, TArgs... args) {
        char text[512];
        std::snprintf(text, sizeof text, format, args...);
        AddMessage(text);
    }
    void DisplayProgressMsg(const std::string& text, int milliseconds);
    // The stage's progress bar, once per refresh while the run is active.
    void UpdateStageProgress();
    // Rebuilds the live charts (the Data tab's): with onlyIfShown only while they are shown; with force the
    // channel ratios follow a changed detection format.
    virtual void RecreateCharts(bool force, bool onlyIfShown);
    void ActivatePage(UiKit::TPanel* sheet);

    // The lamps' colours as painted (psInactive shows the status panel's colour).
    UiKit::TColor PhaseColor(TPhaseIndex phase) const { return FPhaseColors.at(static_cast<std::size_t>(phase)); }
    TRunStageManager* StageManager() const { return FStageManager.get(); }
    TCyclingInfo& CyclingInfo() { return FCyclingInfo; }

    void BeforeStartRun() override;
    void AfterStartRun(bool failed) override;
    void DoBeforeAbortRun() override;
    void CloseQuery(Rtl::TObject* sender, bool& canClose) override;

    TRunStage* NotStartedStage = nullptr;
    TRunStage* AbortedWithErrorStage = nullptr;
    TRunStage* AbortedStage = nullptr;
    TRunStage* CompleteStage = nullptr;
    TRunStage* RunningStage = nullptr;

    ViewKit::TCUIPageControl* Pages = nullptr;
    UiKit::TPanel* tshProtocol = nullptr;
    UiKit::TPanel* tshRun = nullptr;
    UiKit::TPanel* tshNotes = nullptr;
    ViewKit::TCUIPanel* pnlStatusNew = nullptr;
    std::array<ViewKit::TCUIPanel*, PhaseLast + 1> pnlPhase{};
    std::array<std::string, PhaseLast + 1> PhaseHints;
    UiKit::TLabel* lblStages = nullptr;
    UiKit::TLabel* lblThisStage = nullptr;
    UiKit::TLabel* lblProgressMsg = nullptr;
    UiKit::TProgressBar* pbThisStage = nullptr;
    UiKit::TTimer* ProgressMsgTimer = nullptr;
    ViewKit::TCUIActionButton* btnRun = nullptr;
    ViewKit::TCUIActionButton* btnNextPgm = nullptr;
    ViewKit::TCUIActionButton* btnAdd10Cycles = nullptr;
    ViewKit::TZtCUIMultiButton* btnMultiColorComp = nullptr;
    UiKit::TAction* actEditInstrument = nullptr;
    UiKit::TAction* actRunAdd10Cycles = nullptr;
    UiKit::TAction* actRunNextProgram = nullptr;
    UiKit::TAction* actColorCompOff = nullptr;

    // Run Protocol
    UiKit::TGroupBox* GroupBox1 = nullptr;
    ViewKit::TCUIPanel* pnlCommonSetup = nullptr;
    UiKit::TPanel* pnlCCID = nullptr;
    UiKit::TPanel* pnlTestID = nullptr;
    UiKit::TPanel* pnlLotNo = nullptr;
    UiKit::TEdit* editCCID = nullptr;
    UiKit::TEdit* editTestID = nullptr;
    UiKit::TEdit* editLotNo = nullptr;
    UiKit::TPanel* pnlProgramsTemps = nullptr;
    UiKit::TPanel* pnlPrograms = nullptr;
    UiKit::TSplitter* splitProgramsTemps = nullptr;
    UiKit::TPanel* pnlTemps = nullptr;
    UiKit::TTreeList* dxtlPrograms = nullptr;
    UiKit::TTreeList* dxtlTemps = nullptr;
    std::array<ViewKit::TCUIActionButton*, 4> ProgramButtons{}; // add, delete, up, down
    std::array<ViewKit::TCUIActionButton*, 4> SegmentButtons{};
    BaseViews::TBaseDesignedChart* RunOverviewChart = nullptr;
    // Data
    UiKit::TPanel* pnlSamples = nullptr;
    UiKit::TPanel* pnlSampleSelectorHost = nullptr;
    UiKit::TSplitter* splitSampleSelector = nullptr;
    UiKit::TTreeList* dtlSamples = nullptr;
    UiKit::TSplitter* MemoSplitter = nullptr;
    UiKit::TCustomMemo* LogMemo = nullptr;
    UiKit::TPanel* pnlChartsBody = nullptr;
    UiKit::TPanel* pnlTopChartContainer = nullptr;
    UiKit::TPanel* pnlBotLeftChartContainer = nullptr;
    UiKit::TPanel* pnlBotRightChartContainer = nullptr;
    UiKit::TSplitter* TopSplitter = nullptr;
    UiKit::TSplitter* BotCenterSplitter = nullptr;
    BaseViews::TBaseDesignedChart* TopChart = nullptr;
    BaseViews::TBaseDesignedChart* LeftChart = nullptr;
    BaseViews::TBaseDesignedChart* RightChart = nullptr;
    // Run Notes
    UiKit::TLabel* lblNotes = nullptr;
    UiKit::TCustomMemo* memNotes = nullptr;

    DeviceViews::TZDTempHistDesigner* TempHistDesigner = nullptr;
    DeviceViews::TZDFluorHistDesigner* FluorHistDesigner = nullptr;
    DeviceViews::TZDCurFluorDesigner* CurFluorDesigner = nullptr;
    BaseViews::TSelectionList* SampleSelection = nullptr;
    BaseViews::TSelectionList* TempHistSelection = nullptr;
    BaseViews::TSelectionList* LeftTempHistSel = nullptr;
    BaseViews::TSelectionList* RightTempHistSel = nullptr;
    UiKit::TTimer* timRefreshRate = nullptr;
    UiKit::TTrackBar* tkbRefreshRate = nullptr;
    UiKit::TSpeedButton* btnRefreshCharts = nullptr;
    std::string RefreshHint;
    ViewKit::TQbcDxTreeListColumn* dlcProgramName = nullptr;
    ViewKit::TQbcDxTreeListSpinColumn* dlcCycles = nullptr;
    ViewKit::TQbcDxTreeListColumn* dlcAnalysisMode = nullptr;
    ViewKit::TQbcDxTreeListSpinColumn* dlcTargetTemp = nullptr;
    ViewKit::TZDTreeListTimeColumn* dlcHold = nullptr;
    ViewKit::TQbcDxTreeListSpinColumn* dlcSlope = nullptr;
    ViewKit::TQbcDxTreeListSpinColumn* dlcSecTarget = nullptr;
    ViewKit::TQbcDxTreeListSpinColumn* dlcStepSize = nullptr;
    ViewKit::TQbcDxTreeListSpinColumn* dlcStepDelay = nullptr;
    // The ramp rate's and step size's limits (the grid's spin columns count whole numbers).
    double SlopeMin = 0, SlopeMax = 20, StepSizeMin = 0, StepSizeMax = 100;
    BaseViews::TEMRootObjectSource* RunObjectSource = nullptr;
    ViewKit::TOSGUIBroker* RunGUIBroker = nullptr;

    // Set by the descendants before Initialize.
    ViewKit::TQblDxTableBroker* ProgramListBroker = nullptr;
    ViewKit::TQblDxTableBroker* ProgramsBroker = nullptr;
    ViewKit::TQblDxTableBroker* SampleBroker = nullptr;

protected:
    void HandleRunArticle(Instr::IEMRunArticle* article);
    void RemoteControllerChanged(BaseViews::IPaneRemoteController* controller) override;
    virtual void HandleMessage(const Core::TMessage& message);
    void ArticleHandlerModified(BaseRuntime::IPubArticle* article);
    // Every designed chart among the pane's controls, through all nested containers.
    std::vector<BaseViews::TBaseDesignedChart*> DesignedCharts();
    TTBRunState TBRunState = trNotStarted;
    bool DisableInstrChanges = false;
    bool DisableAdd10Cycles = false;
    bool DisableEndProgram = false;
    bool DisableAbortRun = false;
    bool DisableRunNotes = false;
    ViewKit::TQblDxTableBroker* SegmentsBroker = nullptr;
    std::function<void(ViewKit::TQblDxTableBroker*, int)> SavedSegmentsRowChanged;
    bool ProtocolChanged = false;
    Rtl::Intf<BaseModel::ISampleSubsetList> OwnSubsets;
    Rtl::Intf<BaseModel::ISampleDecorationAware> SampleDecorators;
    float TopChartRatio = 0;
    float LeftChartRatio = 0;
    bool ChartRatiosValid = false;
    double ProgramsTempsRatio = 0;
    bool EstimatedTimeSet = false;
    Rtl::Intf<BaseModel::IChannel> LastDefaultChannel;
    Rtl::Intf<BaseModel::IChannel> LastDenominator;

private:
    void PaintPhase(TPhaseIndex phase);
    // Sets the bar's range and position unless they contradict each other.
    void SetStageBar(int min, int max, int position);
    std::string CyclingText(std::int32_t programNo, const std::string& name, std::int32_t cycle,
                            std::int32_t cycles);
    void SetupColumn(UiKit::TTreeList* grid, ViewKit::TQbcDxTreeListColumn* column);
    Rtl::Intf<Rtl::IInterface> ModelExtension();
    void HookSegmentEditors();
    void handleProgramsChanges(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                               BaseStore::TModificationType type);
    Rtl::Intf<BaseStore::IEMRoot> ProgramListRoot();
    Rtl::Intf<Rtl::IInterface> Experiment();
    std::unique_ptr<TRunStageManager> FStageManager;
    std::unique_ptr<BaseViews::TShellMessageTarget> FTarget;
    BaseViews::TAnlsInfoObjectSource* AnalysisInfoSource = nullptr;
    BaseViews::TfrmSampleSelector* Selector = nullptr;
    bool SelectorAsked = false;
    Rtl::Intf<BaseStore::IEMRoot> FWatchedPrograms;
    TCyclingInfo FCyclingInfo;
    std::array<UiKit::TColor, PhaseLast + 1> FPhaseColors{};
};

} // namespace DevicePanes
