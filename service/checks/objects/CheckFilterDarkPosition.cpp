/*
 * Searches the excitation wheel for a filter of wavelength 0, moves the wheel there and compares
 * the reference channel with a limit that the constructor loads once. ExecuteCheck runs these
 * steps in order, and each of its own exits reports a verdict through CheckDone. A bad value is
 * published under FailedValueName with the number the good one has under OutputValueName: 1 for
 * the position, 2 for the reading.
 */
#include "service/checks/objects/CheckFilterDarkPosition.h"

#include "service/checks/core/ParameterHandler.h"
#include "service/workbench/commands/CommandTable.h"

#include <string>

namespace CheckObjects {

using namespace CheckCore;

namespace {
constexpr int kDarkWaveLength = 0;
constexpr int kStartExPosition = 2;
constexpr int kEmPosition = 0;
} // namespace

TCheckFilterDarkPositionParameter::TCheckFilterDarkPositionParameter(int checkNumber)
    : TTestParameters(nullptr), FParameterHandler(new TParameterHandler(nullptr, checkNumber)),
      FMaxDarkFilterRefValue(TParameter::CreateParameter("MaxDarkFilterRefValue", 0, kDefaultMaxRefValue, "")) {
    Add(FMaxDarkFilterRefValue);
}

TCheckFilterDarkPositionParameter::~TCheckFilterDarkPositionParameter() {
    // The handler was created with a null owner, so both objects are freed by hand here.
    FMaxDarkFilterRefValue->Free();
    FParameterHandler->Free();
}

bool TCheckFilterDarkPositionParameter::ReadFromXml() { return FParameterHandler->LoadParameter(FMaxDarkFilterRefValue); }

TCheckFilterDarkPosition::TCheckFilterDarkPosition(int checkNumber)
    : TObjectCheck(checkNumber), FParameter(Rtl::New<TCheckFilterDarkPositionParameter>(checkNumber)) {
    FParameter->ReadFromXml();
}

// The worker is ended in the body because FParameter, which ExecuteCheck reads, is destroyed right
// after it.
TCheckFilterDarkPosition::~TCheckFilterDarkPosition() { EndWorker(); }

int TCheckFilterDarkPosition::GetDarkFilterPosition() {
    try {
        return GetFiltersFromController().SearchExPosition(kDarkWaveLength);
    } catch (const TCheckAborted&) {
        throw; // a cancelled check ends here, it does not go on as if no filter were found
    } catch (const std::exception&) {
        // A failed query looks like a missing filter to ExecuteCheck, which fails the check on any
        // negative position.
        return -1;
    }
}

void TCheckFilterDarkPosition::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(true, true, true, true, true, true);
    auto& detection = *Ctrl().CtrlDetectionControl();
    Command(detection, "MoveEXEMToPosition", {kStartExPosition, kEmPosition});
    Command(detection, "SetIntTime", {kIntegrationTime});
    NotifyId(2, false);
    const int pos = GetDarkFilterPosition();
    if (pos < 0) {
        AddTraceEntry(EC_ERROR, kNotFound);
        Notify(FailedValueName(1), Rtl::Variant(std::to_string(pos)));
        CheckDone(false);
        return;
    }
    NotifyId(3, false);
    Notify(OutputValueName(1), Rtl::Variant(std::to_string(pos)));
    Command(detection, "MoveEXEMToPosition", {pos, kEmPosition});
    FRefValue = Command(detection, "GetRefChannelValue", {}).Value("ADCRefCh");
    AddTraceEntry(EC_INFORMATION,
                  "Reference value of dark filter at pos " + std::to_string(pos) + " is " + std::to_string(FRefValue));
    // The limit itself still passes: with the default of 5, a reading of 5 is good and 6 fails.
    if (FRefValue <= FParameter->MaxDarkFilterRefValue().MaxValue()) {
        Notify(OutputValueName(2), Rtl::Variant(std::to_string(FRefValue)));
        CheckDone(true);
        return;
    }
    AddTraceEntry(EC_ERROR, kNotInRange);
    Notify(FailedValueName(2), Rtl::Variant(std::to_string(FRefValue)));
    CheckDone(false);
}

} // namespace CheckObjects
