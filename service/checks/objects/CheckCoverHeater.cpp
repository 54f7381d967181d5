#include "service/checks/objects/CheckCoverHeater.h"

#include "service/workbench/commands/CommandTable.h"

namespace CheckObjects {

using namespace CheckCore;

namespace {
// The system data items of the covers' fix temperatures (ordinals).
constexpr int kCoverHeater96TempFix = 1, kCoverHeater384TempFix = 2;
} // namespace

TCheckCoverHeater::TCheckCoverHeater(int checkNumber)
    : TObjectCheck(checkNumber),
      FCoverTempTimer(std::make_unique<TCheckTimer>(kCoverTempInterval, [this] { DoUpdateCoverTemp(); })) {}

TCheckCoverHeater::~TCheckCoverHeater() {
    FCoverTempTimer->SetEnabled(false);
    EndWorker();
}

void TCheckCoverHeater::InitCheck() {
    inherited::InitCheck();
    FCoverTempTimer->SetEnabled(true);
    AutoExecute();
}

void TCheckCoverHeater::CoverHeaterOn() { Module().BlockThermoCycler()->CallAsync("CoverHeaterOn", {}); }

void TCheckCoverHeater::UpdateTargetTemp() {
    const int cover = Command(Module().ResourceServer(), "GetAllInstrumentStates", {}).Value("CoverType");
    const int item = cover == CT96 ? kCoverHeater96TempFix : kCoverHeater384TempFix;
    const int target = Command(Module().DataServer(), "GetInstrumentSystemData", {item}).Value("SystemDataValue");
    Notify(OutputValueName(2), Rtl::Variant(std::to_string(target / 100)));
}

void TCheckCoverHeater::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(false, false, false, true, false, false);
    Notify(OutputValueName(3), Rtl::Variant("Unknown"));
    UpdateTargetTemp();
    CoverHeaterOn();
    Notify(OutputValueName(3), Rtl::Variant("On"));
    while (!Terminated()) {
        NotifyId(1, false);
        const int answer = WaitForSelection();
        if (answer == LBT_SEL_1) {
            Notify(OutputValueName(3), Rtl::Variant("On"));
            CoverHeaterOn();
        } else if (answer == LBT_SEL_2) {
            Notify(OutputValueName(3), Rtl::Variant("Off"));
            Module().BlockThermoCycler()->CallAsync("CoverHeaterOff", {});
        }
    }
}

void TCheckCoverHeater::DoUpdateCoverTemp() {
    try {
        const int temp = Command(Ctrl().CtrlBlockThermoCycler(), "GetCoverTemp", {}).Value("CoverTemp");
        Notify(OutputValueName(1), Rtl::Variant(std::to_string(temp / 100)));
    } catch (const std::exception&) {
        FCoverTempTimer->SetEnabled(false);
        SetCheckState(idsAborted);
        Notify(NOTIFY_SHOW_ERROR, Rtl::Variant(kCoverTempFailed));
    }
}

void TCheckCoverHeater::ResetCheck() {
    inherited::ResetCheck();
    CoverHeaterOn();
}

} // namespace CheckObjects
