#include "service/overview/ManualProgrammingHandler.h"

#include "service/overview/ProgrammingProgressFrm.h"

namespace DeviceOverview {

using namespace ControllerAccess;

void TManualProgrammingHandler::ProgramAnalyzer(TProgramSelection selection, const TIaProgramCtrlSettingsList* list) {
    FSelection = selection;
    FList = list;
    FError = nullptr;
    FProgrammer = std::make_unique<TIaProgramInstrument>(static_cast<TSupportedRQCPUType>(CPUType));
    FProgrammer->DatFileName = DatFileName;
    FProgrammer->IPAddress = IPAddress;
    FProgrammer->Clock = Clock;
    FProgrammer->ControlCommands->Port = ControlPort;
    FProgrammer->ControlCommands->Clock = Clock;
    FProgrammer->OnProgrammingMessage = [this](void*, const std::string& text) { ProgramMessage(text); };
    FProgrammer->OnProgrammingProgress = [this](void*, int value) { ProgramProgress(value); };

    auto form = std::make_unique<TFrmProgrammingProgress>();
    form->SetCaption(ProgressFormCaption);
    form->btnCancel->SetEnabled(false);
    form->FreeOnClose = false;
    form->Busy = true;
    FForm = form.get();
    FFormHandle = form->Handle();
    // The worker starts once the form is up (its after-show step), so that nothing it posts comes too early.
    std::thread worker;
    form->OnAfterShow = [this, &worker] {
        if (!worker.joinable()) worker = std::thread([this] { DoProgram(); });
    };
    if (OnFormCreated) OnFormCreated(*form);
    form->ShowModal();
    if (worker.joinable()) worker.join();
    FForm = nullptr;
    form.reset();
    FProgrammer.reset();
    if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
}

void TManualProgrammingHandler::DoProgram() {
    std::this_thread::yield();
    try {
        switch (FSelection) {
        case prsBootSystem: FProgrammer->ProgramBootSystem(); break;
        case prsRTApp: FProgrammer->ProgramApplication(); break;
        case prsCtrls: FProgrammer->ProgramControllers(); break;
        case prsRTAppAndCtrls: FProgrammer->ProgramAppAndCtrls(); break;
        case prsAllCtrlsForced: FProgrammer->ProgramAllControllers(); break;
        case prsSpecifiedCtrlsForced: FProgrammer->ProgramSpecifiedControllers(FList); break;
        default: Clock->Sleep(2000); break;
        }
    } catch (...) {
        FError = std::current_exception();
    }
    // The flag is read by the main thread only when the close message below arrives, which orders the two.
    FForm->Busy = false;
    Core::PostMessage(FFormHandle, WM_PROGRESS_CLOSE, 0, 0);
}

void TManualProgrammingHandler::ProgramMessage(const std::string& text) {
    auto* copy = new std::string(text);
    if (!Core::PostMessage(FFormHandle, WM_PROGRESS_TEXT, 0, reinterpret_cast<std::intptr_t>(copy))) delete copy;
}

void TManualProgrammingHandler::ProgramProgress(int value) {
    Core::PostMessage(FFormHandle, WM_PROGRESS_POSITION, 0, value);
}

} // namespace DeviceOverview
