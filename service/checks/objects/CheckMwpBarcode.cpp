#include "service/checks/objects/CheckMwpBarcode.h"

#include "service/workbench/commands/CommandTable.h"

namespace CheckObjects {

using namespace CheckCore;

TCheckMwpBarcode::~TCheckMwpBarcode() {
    EndWorker();
    // On the main thread, after the worker: the states asked through the main thread's own response holder.
    try {
        if (IsSystemHalted()) return;
        CommandWorkbench::TTableResp& states = Command(Module().ResourceServer(), "GetAllInstrumentStates", {});
        if (CheckResponse(*states.CommonResp(), "GetAllInstrumentStates") &&
            states.Value("LoadingState") == LOClosedNoMWPState)
            return;
        Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisX});
    } catch (const std::exception&) {
        // A check that goes leaves the loading as it is when the instrument does not answer.
    }
}

int TCheckMwpBarcode::ResultInstruction(const std::string& code) {
    return code.empty() ? 4 : code == BackgroundBarcode ? 5 : 6;
}

std::string TCheckMwpBarcode::LastRead() {
    std::string code = Command(Module().Scanner(), "GetLastRead", {}).Text("Barcode");
    Notify(OutputValueName(1), Rtl::Variant(code));
    return code;
}

void TCheckMwpBarcode::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(true, true, false, false, false, false);
    if (CheckState() != idsRunning) return; // a halted instrument ended the check
    NotifyId(10, false);
    Sleep(2000);
    const std::string version = Command(Module().Scanner(), "SoftwareRelease", {kReleaseTimeout}).Text("SoftwareRelease");
    Notify(OutputValueName(2), Rtl::Variant(version));
    if (version.empty()) {
        NotifyId(9, false);
        WaitForNextStep();
        CheckDone(false);
        return;
    }
    std::string code;
    int answer = LBT_UNDEFINED;
    do {
        NotifyId(1, false);
        Command(Module().Loading(), "Unload", {});
        NotifyId(2, false);
        WaitForNextStep();
        NotifyId(3, false);
        Command(Module().Loading(), "Load", {});
        code = LastRead();
        NotifyUser(InstructionText().GetInstruction(ResultInstruction(code), false) + " " +
                   InstructionText().GetInstruction(7, false));
        answer = WaitForYesNoDecision();
    } while (answer != LBT_NO);
    if (code != BackgroundBarcode) {
        // The loading may hold a plate: it goes out to be taken and comes in empty.
        NotifyId(1, false);
        Command(Module().Loading(), "Unload", {});
        LastRead();
        NotifyId(8, false);
        WaitForNextStep();
        NotifyId(3, false);
        Command(Module().Loading(), "Load", {});
    }
    CheckDone(true);
}

} // namespace CheckObjects
