#pragma once
// Unit VktCommon: the module states a check reads from the resource server's GetAllInstrumentStates response
// (the ordinals of the response's enumerations), the block and cover types, and what follows from the block
// type: the number of wells and of values in an acquisition.

#include "service/workbench/scripting/CompositeRoot.h"

#include <cstdint>

namespace CheckCore {

enum TEScannerState : std::uint8_t { SSUndefined, SSReady, SSContinuous };
enum TELoadingState : std::uint8_t { LOUndefined, LOFailure, LOClosedNoMWPState, LOClosed, LOOpen, LOPressed };
enum TELampState : std::uint8_t { LAUndefined, LAFailure, LAOff, LAWarmup, LAOn };
enum TEBlockThermoCyclerState : std::uint8_t {
    BTCUndefined, BTCFailure, BTCIdle, BTCInUse, BTCSegmentWait, BTCSegmentExecute
};
enum TERunSequencerState : std::uint8_t {
    RUUndefined, RUFailure, RUIdle, RUExperimentLoad, RUInUse, RUInitRun, RURunExperiment, RUFinishRun,
    RUExecuteRampDrive, RUExecuteSingleAcq, RURampDriveWithContinuousAcq
};
enum TEDetectionState : std::uint8_t {
    DEUndefined, DEFailure, DEIdle, DESegmentDataLoad, DEInUse, DERunSequencerRequestsGet, DEAcqPrepare, DEAcqPerform
};
enum TEBlockType : std::uint8_t { BTUndefined, BT384TC4, BT384TC5, BT96TC5, BT384S, BT96S };
enum TECoverType : std::uint8_t { CTUndefined, CT384, CT96 };
enum TENumberOfWells : std::uint8_t { e96Wells, e384Wells };

class TVktCommon {
public:
    // From one GetAllInstrumentStates (30 s) whose result is not looked at.
    static TEBlockType GetBlockType(CommandWorkbench::TModule& module);
    static TECoverType GetCoverType(CommandWorkbench::TModule& module);
    static int GetNumberOfWells(CommandWorkbench::TModule& module) { return GetNumberOfAcq(GetBlockType(module)); }
    // 384 for the 384-well blocks, 96 for the 96-well ones, 0 for an undefined or unknown type.
    static int GetNumberOfAcq(TEBlockType blockType);
    // e384Wells for 384, e96Wells for any other number.
    static TENumberOfWells GetBlockTypeEnum(int numberOfWells) { return numberOfWells == 384 ? e384Wells : e96Wells; }
};

} // namespace CheckCore
