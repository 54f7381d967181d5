#include "service/checks/objects/CheckMwpLoading.h"

#include "service/workbench/commands/CommandTable.h"

namespace CheckObjects {

using namespace CheckCore;

TCheckMwpLoading::TCheckMwpLoading(int checkNumber)
    : TObjectCheck(checkNumber),
      FLightBarrierTimer(std::make_unique<TCheckTimer>(kLightBarrierInterval, [this] { DoLightBarrierTimer(); })),
      FLBTimer(std::make_unique<TCheckTimer>(kLBInterval, [this] { DoLBTimer(); })) {
    FLoadingParameters.Init();
}

TCheckMwpLoading::~TCheckMwpLoading() {
    FLightBarrierTimer->SetEnabled(false);
    FLBTimer->SetEnabled(false);
    EndWorker();
}

void TCheckMwpLoading::InitCheck() {
    inherited::InitCheck();
    AutoExecute();
}

std::string TCheckMwpLoading::DetectionText(int code) {
    switch (code) {
    case 0:
    case 3:
    case 15: return "Activ";
    case 2:
    case 14: return "Inactiv";
    default: return "";
    }
}

void TCheckMwpLoading::InitAxis() {
    FAxisInitializing = true;
    try {
        Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisZ});
        Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisX});
    } catch (...) {
        FAxisInitializing = false;
        throw;
    }
    FAxisInitializing = false;
}

template <class F>
void TCheckMwpLoading::Moving(F move) {
    FLightBarrierTimer->SetEnabled(false);
    move();
    FLightBarrierTimer->SetEnabled(true);
}

void TCheckMwpLoading::Load() {
    Moving([&] { Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisX}); });
}

void TCheckMwpLoading::Unload() {
    Moving([&] {
        Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisZ});
        Command(Ctrl().CtrlDcMotors(), "MovePosAbsNoVA", {kAxisX, FLoadingParameters.UnloadedPositionX(), kCrashFlag});
    });
}

void TCheckMwpLoading::Lock() {
    Command(Ctrl().CtrlDcMotors(), "SetMagnet", {kDoorMagnet, kMagnetOn});
    Notify(OutputValueName(4), Rtl::Variant(true));
}

void TCheckMwpLoading::Unlock() {
    Command(Ctrl().CtrlDcMotors(), "SetMagnet", {kDoorMagnet, kMagnetOff});
    Notify(OutputValueName(4), Rtl::Variant(false));
}

void TCheckMwpLoading::Press() {
    Moving([&] {
        Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisX});
        Command(Ctrl().CtrlDcMotors(), "MovePosAbsNoVA", {kAxisZ, FLoadingParameters.MeasuringPositionZ(), kCrashFlag});
    });
}

void TCheckMwpLoading::Release() {
    Moving([&] { Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisZ}); });
}

void TCheckMwpLoading::EnableMWPCheck() {
    Command(Module().ResourceServer(), "SetInstrumentDevelopmentFlag", {kDetectionFlag, 1});
}

void TCheckMwpLoading::DisableMWPCheck() {
    Command(Module().ResourceServer(), "SetInstrumentDevelopmentFlag", {kDetectionFlag, 0});
}

void TCheckMwpLoading::ExecuteCheck() {
    inherited::ExecuteCheck();
    if (GetLoadingState() != LOFailure) {
        NotifyId(1, false);
        InitAxis();
    }
    Lock();
    Command(Ctrl().CtrlDcMotors(), "ActivateDetectionMWP", {});
    FLightBarrierTimer->SetEnabled(true);
    FLBTimer->SetEnabled(true);
    NotifyId(2, false);
    while (!Terminated()) {
        switch (WaitForSelection()) {
        case LBT_SEL_1: Load(); break;
        case LBT_SEL_2: Unload(); break;
        case LBT_SEL_3: Lock(); break;
        case LBT_SEL_4: Unlock(); break;
        case LBT_SEL_5: Press(); break;
        case LBT_SEL_6: Release(); break;
        case LBT_SEL_7: EnableMWPCheck(); break;
        case LBT_SEL_8: DisableMWPCheck(); break;
        default: break;
        }
    }
}

void TCheckMwpLoading::ResetCheck() {
    FLightBarrierTimer->SetEnabled(false);
    FLBTimer->SetEnabled(false);
    Command(Ctrl().CtrlDcMotors(), "ActivateDetectionMWP", {});
}

void TCheckMwpLoading::DoLightBarrierTimer() {
    try {
        {
            CommandWorkbench::TTableResp& flag =
                Command(Module().ResourceServer(), "GetInstrumentDevelopmentFlag", {kDetectionFlag});
            if (!CheckResponse(*flag.CommonResp(), "GetInstrumentDevelopmentFlag")) return;
            if (flag.Value("Value") == 0) {
                Notify(OutputValueName(1), Rtl::Variant("Off"));
                return;
            }
        }
        if (FAxisInitializing) return;
        CommandWorkbench::TTableResp& status = Command(Ctrl().CtrlDcMotors(), "StatusDetectionMWP", {});
        if (!CheckResponse(*status.CommonResp(), "StatusDetectionMWP")) return;
        const std::string text = DetectionText(status.Value("MWPDetection"));
        if (!text.empty()) Notify(OutputValueName(1), Rtl::Variant(text));
        Command(Ctrl().CtrlDcMotors(), "ActivateDetectionMWP", {});
    } catch (const std::exception&) {
        FLightBarrierTimer->SetEnabled(false);
        SetCheckState(idsAborted);
    }
}

void TCheckMwpLoading::DoLBTimer() {
    try {
        const std::int32_t port = Command(Ctrl().CtrlDcMotors(), "GetLBPort", {}).Value("LB_k2");
        Notify(OutputValueName(2), Rtl::Variant((port & 1) == 0));
        Notify(OutputValueName(3), Rtl::Variant((port & 2) == 0));
    } catch (const std::exception&) {
        FLBTimer->SetEnabled(false);
        SetCheckState(idsAborted);
    }
}

} // namespace CheckObjects
