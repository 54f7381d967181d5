/*
 * Defines the instrument's states as enumerations numbered from 0 and declares the text arrays
 * that these numbers index. A new enumerator therefore needs its text at the same position and a
 * larger array size in both places.
 */
#pragma once
// The state enumerations of the plate instrument and their display texts.

namespace VKTModel {

// These numbers serve as text indexes. Codes from the instrument go through the analyzer's
// conversion functions, which need not map one to one.
enum class TVktGeneralStatus {
    hgsNotDef, hgsDiagnostic, hgsHalted, hgsInit, hgsWaitForMnt, hgsCleanUp, hgsStandby, hgsRun, hgsStop,
    hgsService, hgsPrepareRun, hgsLostConnection
};
enum class TVktPlateType { hptUnknown, hptWhite, hptClear };
enum class TVktLampState { hlsUndefined, hlsFailure, hlsOff, hlsWarmup, hlsOn };
enum class TVktBlockState { hbsUndefined, hbsFailure, hbsIdle, hbsInUse, hbsSegmentWait, hbsSegmentExecute };
enum class TVktScannerState { hssUndefined, hssFailure, hssReady, hssContinuous };
enum class TVktDetectionState {
    hdsUndefined, hdsFailure, hdsIdle, hdsSegmentDataLoad, hdsInUse, hdsRunSequencerRequestGet, hdsAcqPrepare,
    hdsAcqPerform
};
// No text array belongs to this enumeration.
enum class TVktBlockType { hbtUnknown, hbt384TC4, hbt384TC5, hbt96TC5, hbt384S, hbt96S };
enum class TLoadingState { lsInvalid, lsPositionUndefined, lsFailure, lsClosed, lsLoaded, lsOpened, lsPressed, lsReleased };

extern const char* const kVKTGeneralStatusStr[12];
extern const char* const kVktPlateTypeStr[3];
extern const char* const kVktLampStateStr[5];
extern const char* const kVktBlockStateStr[6];
extern const char* const kVktScannerStateStr[4];
extern const char* const kVktDetectionStateStr[8];
extern const char* const kLoadingStateStrArr[8];

} // namespace VKTModel
