#pragma once
// The run pane the user sees: the run pane's protocol editing, start and abort laid out on the tabs "Run
// Protocol", "Data" and "Run Notes", with the run's status display (four phase lamps, the stage caption, the
// program and cycle line, the stage's progress bar and a transient progress message) driven by the run's
// events and states, and the Start/Abort button that follows the tool-bar run state.

#include "ui/instrument/fRunPane.h"
#include "platform/ui/uikit/Graphics.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace UiKit {
class TLabel;
class TProgressBar;
class TTimer;
class TMemo;
} // namespace UiKit
namespace ViewKit {
class TCUIPageControl;
class TCUIPanel;
class TCUIActionButton;
} // namespace ViewKit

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

class TTabbedRunPane : public TRunPane {
    TN_CLASS(TTabbedRunPane, TRunPane)
public:
    explicit TTabbedRunPane(Rtl::TComponent* owner = nullptr);
    ~TTabbedRunPane() override;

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
    void AddMessage(const std::string& text) {}
    template <class... TArgs>
    void AddMessageFmt(const char* format, TArgs... args) {
        char text[512];
        std::snprintf(text, sizeof text, format, args...);
        AddMessage(text);
    }
    void DisplayProgressMsg(const std::string& text, int milliseconds);
    // The stage's progress bar, once per refresh while the run is active.
    void UpdateStageProgress();
    // Rebuilds the live charts (the Data tab's); the stage change asks for it.
    virtual void RecreateCharts(bool force, bool onlyIfShown) {}
    void ActivatePage(UiKit::TPanel* sheet);

    // The lamps' colours as painted (psInactive shows the status panel's colour).
    UiKit::TColor PhaseColor(TPhaseIndex phase) const { return FPhaseColors.at(static_cast<std::size_t>(phase)); }
    TRunStageManager* StageManager() const { return FStageManager.get(); }
    TCyclingInfo& CyclingInfo() { return FCyclingInfo; }

    void ArticleHandler(BaseRuntime::IPubArticle* article) override;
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

protected:
    void HandleRunArticle(Instr::IEMRunArticle* article);
    TTBRunState TBRunState = trNotStarted;

private:
    void PaintPhase(TPhaseIndex phase);
    // Sets the bar's range and position unless they contradict each other.
    void SetStageBar(int min, int max, int position);
    std::string CyclingText(std::int32_t programNo, const std::string& name, std::int32_t cycle,
                            std::int32_t cycles);
    std::unique_ptr<TRunStageManager> FStageManager;
    TCyclingInfo FCyclingInfo;
    std::array<UiKit::TColor, PhaseLast + 1> FPhaseColors{};
};

} // namespace DevicePanes
