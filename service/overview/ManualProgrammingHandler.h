#pragma once
// Unit ManualProgrammingHandler: one programming run of the instrument on a worker thread behind the modal
// progress form. The worker touches the form only through posted messages; an error it meets is raised again on
// the main thread once the form has closed.

#include "instrument/controller/IaProgramInstrument.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace DeviceOverview {

class TFrmProgrammingProgress;

enum TProgramSelection {
    prsNotDef = 0,
    prsBootSystem = 1,
    prsRTApp = 2,
    prsCtrls = 3,
    prsRTAppAndCtrls = 4,
    prsAllCtrlsForced = 5,
    prsSpecifiedCtrlsForced = 6
};

class TManualProgrammingHandler {
public:
    int CPUType = 1; // the CPU38 board
    std::string DatFileName;
    std::string IPAddress;
    std::string ProgressFormCaption;
    std::string ProgressFormIcon; // empty: the default icon
    int ControlPort = 5100;
    std::shared_ptr<ControllerAccess::TIaProgramClock> Clock = std::make_shared<ControllerAccess::TIaProgramClock>();
    // Told of the form of a run once it is made (tests look at it from here).
    std::function<void(TFrmProgrammingProgress&)> OnFormCreated;

    // Runs the selection and returns when the form has closed; raises what the worker met.
    void ProgramAnalyzer(TProgramSelection selection, const ControllerAccess::TIaProgramCtrlSettingsList* list);

private:
    void DoProgram();
    void ProgramMessage(const std::string& text);
    void ProgramProgress(int value);

    TProgramSelection FSelection = prsNotDef;
    const ControllerAccess::TIaProgramCtrlSettingsList* FList = nullptr;
    std::unique_ptr<ControllerAccess::TIaProgramInstrument> FProgrammer;
    TFrmProgrammingProgress* FForm = nullptr;
    std::uint32_t FFormHandle = 0;
    std::exception_ptr FError;
};

} // namespace DeviceOverview
