#include "service/checks/objects/AdjustZLightBarrier.h"

#include <cstdint>
#include <cstdlib>

namespace CheckObjects {

using namespace CheckCore;

TAdjustZLightBarrier::TAdjustZLightBarrier(int checkNumber) : TLightBarrierCheck(checkNumber) {}

TAdjustZLightBarrier::~TAdjustZLightBarrier() { EndWorker(); }

void TAdjustZLightBarrier::ExecuteCheck() {
    inherited::ExecuteCheck();
    for (;;) {
        for (int n = 1; n <= 3; ++n) Notify(OutputValueName(n), Rtl::Variant(std::string()));
        Sleep(300);
        std::int64_t sum = 0;
        for (int pass = 1; pass <= Passes; ++pass) {
            NotifyUser(InstructionText().GetInstruction(2, false) + " " + std::to_string(pass) + " of 3 ");
            sum += GetLBPositionZ();
        }
        // Integer division truncates toward zero, also for the negative positions of the Z axis.
        const int average = static_cast<int>(sum / Passes);
        const int deviation = GetMaxLBPositionZ() - average;
        AddTraceEntry(EC_INFORMATION, "Deviation of the light barrier: " + std::to_string(std::abs(deviation)) + " Increments");
        if (GetMaxAbweichungLBZ() >= std::abs(deviation)) {
            Notify(OutputValueName(2), Rtl::Variant(std::to_string(average)));
            Notify(OutputValueName(3), Rtl::Variant(std::to_string(deviation)));
            break;
        }
        Notify(FailedValueName(2), Rtl::Variant(std::to_string(average)));
        Notify(FailedValueName(3), Rtl::Variant(std::to_string(deviation)));
        InitBumper();
        MoveTo(AxisZ, GetMaxLBPositionZ());
        FollowBarrier({BarrierBitZ, FailedValueName(1), OutputValueName(1), 3, true});
    }
    InitAxis();
    CheckDone(true);
}

int TAdjustZLightBarrier::GetLBPositionZ() {
    InitBumper();
    const int limit = Position(AxisZ);
    if (GetLBStateZ()) {
        WaitTillNext();
        InitBumper();
    }
    int p = RoughSearch();
    while (GetLBStateZ()) {
        p += CoarseStep;
        MoveTo(AxisZ, p);
        if (p > limit) {
            WaitTillNext();
            InitBumper();
            p = RoughSearch();
        }
    }
    // Each finer approach starts two of the coarser steps back, from within the set state.
    p -= 2 * CoarseStep;
    RoughSearch();
    while (GetLBStateZ()) {
        p += MediumStep;
        MoveTo(AxisZ, p);
    }
    p -= 2 * MediumStep;
    RoughSearch();
    while (GetLBStateZ()) {
        p += FineStep;
        MoveTo(AxisZ, p);
        Sleep(10);
    }
    // The motor stands where it came to rest, which is what the barrier measured.
    const int switched = Position(AxisZ);
    AddTraceEntry(EC_INFORMATION, "Switch of position of the light barrier of the Z-axis: " + std::to_string(switched));
    return switched;
}

int TAdjustZLightBarrier::RoughSearch() {
    int counter = 0;
    while (!GetLBStateZ()) {
        counter += RoughStep;
        MoveBy(-RoughStep);
        if (counter > RoughLimit) {
            WaitTillNext();
            InitBumper();
            counter = 0;
            if (GetLBStateZ()) {
                WaitTillNext();
                InitBumper();
            }
        }
    }
    MoveBy(-RoughOvershoot);
    const int rough = Position(AxisZ);
    AddTraceEntry(EC_INFORMATION, "Rough switch on postion of the light barrier of the Z-axis: " + std::to_string(rough));
    return rough;
}

void TAdjustZLightBarrier::WaitTillNext() {
    NotifyId(4, false);
    Notify(NOTIFY_ENABLE_NEXT_STEP, Rtl::Variant(true));
    while (LastAction() != LBT_OK) Sleep(500);
    NotifyId(2, false);
    Notify(NOTIFY_ENABLE_NEXT_STEP, Rtl::Variant(false));
    SetLastAction(LBT_UNDEFINED);
}

void TAdjustZLightBarrier::InitBumper() { Motors("InitMotorBumper", {AxisZ}); }

void TAdjustZLightBarrier::MoveBy(int increments) { Motors("MovePosRelNoVA", {AxisZ, increments, MoveOption}); }

} // namespace CheckObjects
