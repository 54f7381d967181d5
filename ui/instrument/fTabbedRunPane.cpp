// The tabbed run pane: the run's stages and lamps, the tool-bar run state and the run events that move them.

#include "ui/instrument/fTabbedRunPane.h"

#include "instrument/impZDRun.h"
#include "model/impTemperatureLog.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Kernel.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/PageControl.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitPanels.h"

#include <algorithm>
#include <cmath>

namespace DevicePanes {

using Rtl::Intf;
using namespace BaseModel;

namespace {

std::int32_t ItemCount(Rtl::IInterface* list) {
    Intf<BaseStore::IEMList> l = Rtl::Supports<BaseStore::IEMList>(Intf<Rtl::IInterface>(list));
    return l ? l->GetCount() : 0;
}

std::string ObjectName(Rtl::IInterface* object) {
    auto named = Rtl::Supports<BaseStore::IEMNamedObject>(Intf<Rtl::IInterface>(object));
    return named ? named->GetName() : std::string();
}

// A short string of the run's event data: a length byte and the characters after it.
std::string ShortString(const Instr::TEMRunEventData& data, std::size_t offset) {
    const std::size_t n = std::min<std::size_t>(data.Bytes[offset], sizeof data.Bytes - offset - 1);
    return std::string(reinterpret_cast<const char*>(data.Bytes + offset + 1), n);
}

// The status panel's and lamps' colours as the panels take them.
std::uint32_t Argb(UiKit::TColor color) {
    const auto rgb = static_cast<std::uint32_t>(UiKit::ColorToRGB(color));
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

UiKit::TColor FromArgb(std::uint32_t argb) {
    return static_cast<UiKit::TColor>(((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF));
}

UiKit::TLabel* NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, int left, int top,
                        int width) {
    auto* l = Rtl::New<UiKit::TLabel>(owner);
    l->SetName(name);
    l->SetParent(parent);
    l->SetBounds(left, top, width, 18);
    return l;
}

} // namespace

// ---- Stages

TRunStage::TRunStage(TPhaseIndex phase, std::string caption, bool isError)
    : Caption(std::move(caption)), Phase(phase), IsError(isError) {
    if (phase < PhaseFirst || phase > PhaseLast) throw Rtl::ERangeError("Range check error");
}

void TRunStage::Activate() {
    if (!Manager) return;
    if (IsError && Manager->PrevStage)
        Manager->Phase(Manager->PrevStage->Phase) = psError;
    else
        Manager->Phase(Phase) = psActive;
}

void TRunStage::DeActivate() {
    if (Manager) Manager->Phase(Phase) = psInactive;
}

void TNotStartedStage::Activate() {
    if (Manager)
        for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) Manager->Phase(p) = psInactive;
}

std::string TRunningStage::GetCaption() {
    std::int32_t programs = 0;
    if (Manager && Manager->Pane)
        if (Intf<Instr::IEMRunProgramList> list = Manager->Pane->GetPrograms()) programs = list->GetCount();
    char text[64];
    std::snprintf(text, sizeof text, "Running %d program(s)...", programs);
    return text;
}

void TCompleteStage::Activate() {
    if (Manager)
        for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) Manager->Phase(p) = psComplete;
}

TRunStage* TRunStageManager::AddStage(TRunStage* stage) {
    Stages.emplace_back(stage);
    stage->Manager = this;
    return stage;
}

void TRunStageManager::SetStage(TRunStage* stage) {
    if (stage == Stage) return;
    if (!Core::isMainThread()) {
        char text[80];
        std::snprintf(text, sizeof text, "SetRunStage was called by background thread $%x", Core::GetCurrentThreadId());
        Rtl::Assert(false, text, "fTabbedRunPane");
    }
    if (Stage) Stage->DeActivate();
    PrevStage = Stage;
    Stage = stage;
    if (Stage) Stage->Activate();
    if (Pane) Pane->StageActivated(Stage);
}

// ---- The pane

TTabbedRunPane::TTabbedRunPane(Rtl::TComponent* owner) : TRunPane(owner) {
    SetName("TabbedRunPane");
    Pages = Rtl::New<ViewKit::TCUIPageControl>(this);
    Pages->SetName("Pages");
    Pages->SetParent(pnlBody);
    Pages->SetAlign(UiKit::alClient);
    Pages->SetTabHeight(30);
    tshProtocol = Pages->AddPage("Run Protocol");
    tshProtocol->SetName("tshProtocol");
    tshRun = Pages->AddPage("Data");
    tshRun->SetName("tshRun");
    tshNotes = Pages->AddPage("Run Notes");
    tshNotes->SetName("tshNotes");

    pnlStatusNew = Rtl::New<ViewKit::TCUIPanel>(this);
    pnlStatusNew->SetName("pnlStatusNew");
    pnlStatusNew->SetParent(tshRun);
    pnlStatusNew->SetAlign(UiKit::alBottom);
    pnlStatusNew->SetHeight(64);
    static const char* const phaseHints[] = {"", "Connecting to instrument", "Setting seek temperature",
                                             "Seeking samples", "Running cycles"};
    for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) {
        auto* lamp = Rtl::New<ViewKit::TCUIPanel>(this);
        lamp->SetName("pnlPhase" + std::to_string(p));
        lamp->SetParent(pnlStatusNew);
        lamp->SetBounds(8 + (p - 1) * 22, 8, 18, 18);
        lamp->SetCustomColorScheme(true);
        pnlPhase[static_cast<std::size_t>(p)] = lamp;
        PhaseHints[p] = phaseHints[p];
    }
    lblStages = NewLabel(this, pnlStatusNew, "lblStages", 100, 8, 260);
    lblThisStage = NewLabel(this, pnlStatusNew, "lblThisStage", 8, 32, 352);
    pbThisStage = Rtl::New<UiKit::TProgressBar>(this);
    pbThisStage->SetName("pbThisStage");
    pbThisStage->SetParent(pnlStatusNew);
    pbThisStage->SetBounds(368, 32, 200, 16);
    lblProgressMsg = NewLabel(this, pnlStatusNew, "lblProgressMsg", 368, 8, 260);
    lblProgressMsg->SetCaption("");
    ProgressMsgTimer = Rtl::New<UiKit::TTimer>(this);
    ProgressMsgTimer->SetName("ProgressMsgTimer");
    ProgressMsgTimer->SetEnabled(false);
    ProgressMsgTimer->OnTimer = [this](Rtl::TObject*) {
        lblProgressMsg->SetCaption("");
        ProgressMsgTimer->SetEnabled(false);
    };

    btnRun = Rtl::New<ViewKit::TCUIActionButton>(this);
    btnRun->SetName("btnRun");
    btnRun->SetParent(tbarRight);
    btnRun->SetAlign(UiKit::alRight);
    btnRun->SetWidth(100);
    btnRun->SetAction(actRunStart);

    FStageManager = std::make_unique<TRunStageManager>(this);
    NotStartedStage = FStageManager->AddStage(new TNotStartedStage(1, "", false));
    AbortedWithErrorStage = FStageManager->AddStage(new TRunStage(4, "Run was aborted w/error...", true));
    AbortedStage = FStageManager->AddStage(new TRunStage(4, "Run was aborted...", true));
    CompleteStage = FStageManager->AddStage(new TCompleteStage(4, "", false));
    RunningStage = FStageManager->AddStage(new TRunningStage(4, "", false));
    for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) PaintPhase(p);
}

TTabbedRunPane::~TTabbedRunPane() = default;

void TTabbedRunPane::ActivatePage(UiKit::TPanel* sheet) {
    for (int i = 0; i < Pages->PageCount(); ++i)
        if (Pages->Pages(i) == sheet) Pages->SetActivePageIndex(i);
}

// ---- Tool-bar run state

void TTabbedRunPane::SetTBRunState(TTBRunState value) {
    if (value == TBRunState) return;
    TBRunState = value;
    UpdateTBRunState();
}

void TTabbedRunPane::UpdateTBRunState() {
    btnRun->SetAction(TBRunState == trNotStarted || TBRunState == trDone ? actRunStart : actRunAbort);
    aclRun->UpdateActions();
    Repaint();
}

TTBRunState TTabbedRunPane::GetInitialTBRunState() {
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    switch (run ? run->GetState() : rsNotStarted) {
    case rsActive: return trCycling;
    case rsAborted:
    case rsCompleted:
    case rsError: return trDone;
    default: return trNotStarted;
    }
}

void TTabbedRunPane::SetStageFromRunState() {
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    if (!run) return;
    switch (run->GetState()) {
    case rsNotStarted: FStageManager->SetStage(NotStartedStage); break;
    case rsActive: FStageManager->SetStage(RunningStage); break;
    case rsAborted: FStageManager->SetStage(AbortedStage); break;
    case rsCompleted: FStageManager->SetStage(CompleteStage); break;
    case rsError: FStageManager->SetStage(AbortedWithErrorStage); break;
    }
}

// ---- The display

void TTabbedRunPane::PaintPhase(TPhaseIndex phase) {
    UiKit::TColor color = FromArgb(pnlStatusNew->Color());
    switch (FStageManager->Phase(phase)) {
    case psInactive: break;
    case psActive: color = UiKit::clYellow; break;
    case psError: color = UiKit::clRed; break;
    case psComplete: color = UiKit::clGreen; break;
    }
    FPhaseColors[static_cast<std::size_t>(phase)] = color;
    pnlPhase[static_cast<std::size_t>(phase)]->SetColor(Argb(color));
}

void TTabbedRunPane::StageActivated(TRunStage* stage) {
    for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) PaintPhase(p);
    lblStages->SetCaption(stage ? stage->GetCaption() : std::string());
    lblStages->Repaint();
    lblThisStage->SetCaption("");
    lblThisStage->Repaint();
    pbThisStage->SetPosition(0);
    pnlStatusNew->Repaint();
    RecreateCharts(false, false);
}

std::string TTabbedRunPane::CyclingText(std::int32_t programNo, const std::string& name, std::int32_t cycle,
                                        std::int32_t cycles) {
    const std::int32_t count = GetPrograms() ? GetPrograms()->GetCount() : 0;
    char text[320];
    std::snprintf(text, sizeof text, "Program %d of %d (%s), cycle %d of %d.", programNo, count, name.c_str(), cycle,
                  cycles);
    return text;
}

std::string TTabbedRunPane::BuildCyclingInfoString() {
    char text[320];
    std::snprintf(text, sizeof text, "Program %d of %d (%s), cycle %d of %d.", FCyclingInfo.ProgramNo,
                  FCyclingInfo.ProgramCount, FCyclingInfo.ProgramName.c_str(), FCyclingInfo.Cycle,
                  FCyclingInfo.CycleCount);
    return text;
}

void TTabbedRunPane::UpdateCycleCountDisplay() {
    Intf<Instr::IEMRunProgramList> programs = GetPrograms();
    Intf<IEMRunProgram> program = programs && FCyclingInfo.ProgramNo >= 1 && FCyclingInfo.ProgramNo <= programs->GetCount()
                                      ? programs->GetPrograms(FCyclingInfo.ProgramNo - 1)
                                      : nullptr;
    if (program) FCyclingInfo.CycleCount = program->GetCycles();
    lblThisStage->SetCaption(BuildCyclingInfoString());
}

void TTabbedRunPane::DisplayProgressMsg(const std::string& text, int milliseconds) {
    ProgressMsgTimer->SetEnabled(false);
    ProgressMsgTimer->SetInterval(milliseconds);
    lblProgressMsg->SetCaption(text);
    ProgressMsgTimer->SetEnabled(true);
}

void TTabbedRunPane::SetStageBar(int min, int max, int position) {
    if (min > max) {
        Core::OutputDebugString("Min is greater than the Max!");
        return;
    }
    if (position < min || position > max) {
        Core::OutputDebugString("Position not in range of Min/Max!");
        return;
    }
    // Never leave the minimum above the maximum on the way.
    if (min > pbThisStage->Max()) {
        pbThisStage->SetMax(max);
        pbThisStage->SetMin(min);
    } else {
        pbThisStage->SetMin(min);
        pbThisStage->SetMax(max);
    }
    pbThisStage->SetPosition(position);
}

void TTabbedRunPane::UpdateStageProgress() {
    Intf<Instr::IEMRunProgramList> programs = GetPrograms();
    if (!programs || FCyclingInfo.ProgramNo < 1 || FCyclingInfo.ProgramNo > programs->GetCount()) return;
    Intf<IEMRunProgram> program = programs->GetPrograms(FCyclingInfo.ProgramNo - 1);
    if (!program) return;
    const std::string mode = Rtl::LowerCase(program->GetAnalysisMode());
    if (mode == "quantification") {
        SetStageBar(0, FCyclingInfo.CycleCount, FCyclingInfo.Cycle);
        return;
    }
    if (mode != "melting curves" && mode != "color compensation") return;
    Intf<IBaseRun> run = Rtl::Supports<IBaseRun>(GetEMRoot());
    Intf<IEMTemperatureLog> log = run ? run->GetTemperatureLog() : nullptr;
    if (!log || log->GetCount() == 0) return;
    const int t = static_cast<int>(std::lround(log->GetTemperatures(log->GetCount() - 1)));
    int lo = t, hi = t;
    Intf<IEMRunSegmentList> segments = program->GetSegments();
    const std::int32_t n = ItemCount(segments.get());
    for (std::int32_t i = 0; i < n; ++i)
        if (Intf<IEMRunSegment> segment = segments->GetSegments(i)) {
            lo = std::min(lo, static_cast<int>(segment->GetTarget()));
            hi = std::max(hi, static_cast<int>(segment->GetTarget()));
        }
    SetStageBar(lo, hi, t);
}

// ---- The pane's own steps

void TTabbedRunPane::BeforeStartRun() {
    TRunPane::BeforeStartRun();
    SetTBRunState(trPreparing);
    FCyclingInfo.CycleCount = 0;
    FCyclingInfo.ProgramNo = 1;
    FStageManager->SetStage(NotStartedStage);
    ActivatePage(tshRun);
}

void TTabbedRunPane::AfterStartRun(bool failed) {
    TRunPane::AfterStartRun(failed);
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    if (!failed && run && run->GetState() == rsActive) return;
    SetTBRunState(GetInitialTBRunState());
    AddMessage("");
    SetStageFromRunState();
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const Instr::EInvalidRunProtocol&) {
            ActivatePage(tshProtocol);
        } catch (...) {
        }
    }
}

void TTabbedRunPane::DoBeforeAbortRun() {
    TRunPane::DoBeforeAbortRun();
    SetTBRunState(trAborting);
    lblProgressMsg->SetCaption("Aborting run...");
    lblProgressMsg->Repaint();
    pnlStatusNew->Repaint();
}

void TTabbedRunPane::CloseQuery(Rtl::TObject* sender, bool& canClose) {
    if (TBRunState == trPreparing) {
        canClose = false;
        return;
    }
    TRunPane::CloseQuery(sender, canClose);
}

// ---- Run events

void TTabbedRunPane::ArticleHandler(BaseRuntime::IPubArticle* article) {
    if (article->GetAuthor() == "AUT_RUN" && article->GetName() == "ART_RUN") {
        if (auto* runArticle = dynamic_cast<Instr::IEMRunArticle*>(article)) HandleRunArticle(runArticle);
        return;
    }
    // The protocol's acquisitions change nothing on this pane.
    if (article->GetAuthor() == "AUT_RUN" && article->GetName() == "ART_PROT_ACQUISITION") return;
    TRunPane::ArticleHandler(article);
}

void TTabbedRunPane::HandleRunArticle(Instr::IEMRunArticle* article) {
    Intf<Instr::IEMRun> run = article->GetRun();
    Intf<BaseStore::IEMRoot> mine = GetEMRoot();
    Intf<BaseRuntime::IIntfPersistent> a = Rtl::Supports<BaseRuntime::IIntfPersistent>(run);
    Intf<BaseRuntime::IIntfPersistent> b = Rtl::Supports<BaseRuntime::IIntfPersistent>(mine);
    if (!a || !b || !BaseRuntime::SameInstance(a.get(), b.get())) {
        Core::OutputDebugString("Run article intended for a different run");
        return;
    }
    Intf<Instr::IEMRunProgramList> programs = GetPrograms();
    const std::int32_t programCount = programs ? programs->GetCount() : 0;
    auto programAt = [&](std::int32_t number) -> Intf<IEMRunProgram> {
        return programs && number >= 1 && number <= programCount ? programs->GetPrograms(number - 1) : nullptr;
    };
    const Instr::TEMRunEventData data = article->GetEventData();
    switch (article->GetEventType()) {
    case Instr::retStart:
        SetTBRunState(trSettingUp);
        AddMessage("Starting");
        break;
    case Instr::retStartCycling: {
        FStageManager->SetStage(RunningStage);
        SetTBRunState(trCycling);
        Intf<IEMRunProgram> first = programAt(1);
        FCyclingInfo = TCyclingInfo{1, programCount, ObjectName(first.get()), 1, first ? first->GetCycles() : 0, 1,
                                    first ? ItemCount(first->GetSegments().get()) : 0};
        lblThisStage->SetCaption(BuildCyclingInfoString());
        break;
    }
    case Instr::retSegment: {
        FCyclingInfo.ProgramNo = data.Get<std::int32_t>(0);
        FCyclingInfo.ProgramName = ShortString(data, 4);
        FCyclingInfo.SegmentNo = data.Get<std::int32_t>(208);
        FCyclingInfo.SegmentCount = data.Get<std::int32_t>(212);
        FCyclingInfo.Cycle = data.Get<std::int32_t>(216);
        FCyclingInfo.ProgramCount = programCount;
        // The protocol's count, which +10 cycles may have raised since the event was made.
        Intf<IEMRunProgram> program = programAt(FCyclingInfo.ProgramNo);
        FCyclingInfo.CycleCount = program ? program->GetCycles() : 0;
        lblThisStage->SetCaption(BuildCyclingInfoString());
        break;
    }
    case Instr::retAdditionalCycles: {
        const bool notAdded = data.Bytes[0] != 0;
        const std::int32_t programNo = data.Get<std::int32_t>(4);
        if (notAdded) {
            DisplayProgressMsg("10 cycles were NOT added (program already completed).", 5000);
        } else if (programNo == FCyclingInfo.ProgramNo) {
            UpdateCycleCountDisplay();
            char text[64];
            std::snprintf(text, sizeof text, "10 cycles were added to program %d.", programNo);
            DisplayProgressMsg(text, 5000);
        }
        break;
    }
    case Instr::retEndProgram: {
        const std::int32_t ended = data.Get<std::int32_t>(0);
        char text[64];
        std::snprintf(text, sizeof text, "Ended program %d...", ended);
        DisplayProgressMsg(text, 5000);
        if (programCount > ended) {
            Intf<IEMRunProgram> next = programAt(ended + 1);
            lblThisStage->SetCaption(CyclingText(ended + 1, ObjectName(next.get()), 1, next ? next->GetCycles() : 0));
        } else {
            lblThisStage->SetCaption(BuildCyclingInfoString());
        }
        break;
    }
    case Instr::retMessage: AddMessage(ShortString(data, 0)); break;
    case Instr::retAborting: SetTBRunState(trAborting); break;
    case Instr::retAbort:
        FStageManager->SetStage(AbortedStage);
        SetTBRunState(trDone);
        break;
    case Instr::retComplete:
        SetTBRunState(trDone);
        FStageManager->SetStage(CompleteStage);
        break;
    case Instr::retError:
        FStageManager->SetStage(AbortedWithErrorStage);
        SetTBRunState(trDone);
        break;
    default: Core::OutputDebugString("Unhandled Run event type"); break;
    }
}

} // namespace DevicePanes
