/*
 * Guides a lamp exchange: InitCheck reads the counters and shows state, operation time and
 * intensities, then ExecuteCheck waits for a yes or no and, on yes, sends LampExchange and shows
 * the new values. GetLampCounters has to run first, because the intensity limit or the values
 * themselves come from FCounters, depending on the software version.
 */
#include "service/checks/objects/ExchangeLamp.h"

#include "service/checks/objects/CheckLamp.h"

#include "platform/rtl/Exceptions.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/access/plate/VktDeviceAccessIntf.h"
#include "service/workbench/commands/CommandTable.h"

namespace CheckObjects {

using namespace CheckCore;

TExchangeLamp::TExchangeLamp(int checkNumber) : TObjectCheck(checkNumber) {}

TExchangeLamp::~TExchangeLamp() { EndWorker(); }

std::uint8_t TExchangeLamp::GetState() {
    return static_cast<std::uint8_t>(Command(Module().ResourceServer(), "GetAllInstrumentStates", {}).Value("LampState"));
}

std::string TExchangeLamp::GetStateAsString(int state) { return TCheckLamp::GetStateAsString(state); }

void TExchangeLamp::GetLampCounters() {
    std::string reply;
    // Gives a terminated worker its chance to stop before the message goes out. FCounters is
    // replaced only after the transmission returns, so an exception there leaves the earlier
    // counters in place.
    CheckPoint();
    DeviceAccessFactory::TInstrAccessFactory().GetVktDeviceAccess()->TransmitResourceMessage(
        kCountersMessage, "", reply, CommandTimeout(TimeoutForCmds));
    FCounters = std::make_unique<ServiceDefinitions::TCounters>(reply);
}

TExchangeLamp::TLampCounters TExchangeLamp::LampCounters() {
    // This branch asks the instrument on each call; the other returns values as old as the last
    // GetLampCounters and raises if there was none.
    if (HasVKTIISoftwareVersion()) {
        const CommandWorkbench::TTableResp& counters = Command(Module().ResourceServer(), "GetCounters", {});
        return {counters.Value("TotalLampOperationTime"), counters.Value("OriginLampIntensity"),
                counters.Value("CurrentLampIntensity")};
    }
    if (!FCounters) throw Rtl::Exception("The lamp's counters were not read");
    return {FCounters->LampOperationTime, FCounters->LampOriginIntensity, FCounters->LampCurrentIntensity};
}

// Integer division drops the started hour: 150 gives 2.
int TExchangeLamp::GetOperationTime() { return LampCounters().OperationTime / 60; }

void TExchangeLamp::UpdateAndCheckLampIntensity() {
    const TLampCounters lamp = LampCounters();
    const Rtl::Variant current(std::to_string(lamp.Current)), original(std::to_string(lamp.Original));
    // The limit itself fails: with a limit of 4500, a current intensity of 4500 is shown as failed
    // and 4501 as good.
    Notify(lamp.Current > FMinLampIntensity.load() ? OutputValueName(3) : FailedValueName(3), current);
    // With an original of 5000, a current of 5500 marks the original as wrong and 5499 does not.
    // An original of 0 is wrong whatever the current value.
    const bool originalWrong = lamp.Current - kIntensityRise >= lamp.Original || lamp.Original == 0;
    Notify(originalWrong ? FailedValueName(2) : OutputValueName(2), original);
}

void TExchangeLamp::InitCheck() {
    inherited::InitCheck();
    GetLampCounters();
    // The limit is known once the counters are read, so the values shown before Start are judged against it.
    FMinLampIntensity = HasVKTIISoftwareVersion() ? FCounters->LampMinimalIntensity : kDefaultMinLampIntensity;
    Notify(NOTIFY_MODULE_STATE, Rtl::Variant(GetStateAsString(GetState())));
    Notify(OutputValueName(1), Rtl::Variant(std::to_string(GetOperationTime())));
    UpdateAndCheckLampIntensity();
}

void TExchangeLamp::ExecuteCheck() {
    inherited::ExecuteCheck();
    FMinLampIntensity = HasVKTIISoftwareVersion() ? FCounters->LampMinimalIntensity : kDefaultMinLampIntensity;
    InitModules(false, false, false, false, false, true);
    NotifyId(1, false);
    const int answer = WaitForYesNoDecision();
    // An answer other than yes or no leaves the body without a verdict.
    if (answer == LBT_YES) {
        NotifyId(2, false);
        Command(Module().ResourceServer(), "LampExchange", {}, LampStableTimeout);
        // The counter text read at the start belongs to the old lamp.
        GetLampCounters();
        Notify(OutputValueName(1), Rtl::Variant(std::to_string(GetOperationTime())));
        UpdateAndCheckLampIntensity();
        CheckDone(true);
    } else if (answer == LBT_NO) {
        CheckDone(false);
    }
}

} // namespace CheckObjects
