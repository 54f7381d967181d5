#pragma once
// The plate family's GUI service ("VKT1_GUI"): while the services load it names the application, registers the
// family's creatable classes, report, about dialog, overview pane, sample container and selector and sample
// editors, and hands the auto-programming progress window to the plate model. At run time it answers the
// instrument manager when the active instrument holds run data of an earlier run: data of a stored experiment
// are put back into it and its run pane restarts in recovery mode; otherwise the user decides what becomes of
// the data on the instrument.

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "instrument/intZDInstrument.h"
#include "ui/instrument/plate/intVKT_GUI.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VKTPanes {

class TVKT_GUIService : public BaseRuntime::TService, public IVKT_GUIService {
    TN_CLASS(TVKT_GUIService, BaseRuntime::TService, IVKT_GUIService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    void AfterConstruction() override;

    // The instrument manager's callbacks.
    void HandleActiveInstChange(DeviceModel::intZDInstrument::IEMInstrument* instrument);
    void HandleWarnExpRunning(DeviceModel::intZDInstrument::IEMInstrument* instrument, bool& handled);
    void HandleRecoverData(Rtl::IInterface* experiment, DeviceModel::intZDInstrument::IEMKnownInstrument* known);

    // The wait between two looks at an aborting instrument's state and the number of looks (on the family clock).
    static constexpr std::int32_t AbortPollMs = 100;
    static constexpr int AbortPolls = 100;
    // The program file whose version data name the application's version (the running program's by default).
    static inline std::function<std::string()> ProgramFile;

protected:
    void DoLoaded() override;
    void DoAllServicesLoaded() override;
    // Removes the active-instrument handler; the model's progress class and the main window's about dialog class
    // are given back when they are still this package's.
    void DoUnloading() override;

private:
    DeviceModel::intZDInstrument::TInstStateChangeMethod ActiveInstChangeMethod();
    // The model's progress class before this service set its own: given back when the service unloads, so that
    // the model never makes a window of a package that has gone.
    Rtl::TClass FPreviousProgressClass = nullptr;
};

// The texts of the service's questions and messages.
extern const char* const RecoveryFailedAbortQuestion;
extern const char* const DeleteOldDataQuestion;
extern const char* const CouldNotAbortText;

} // namespace VKTPanes
