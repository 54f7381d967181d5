/*
 * Defines the display texts, with the enumerator's number as the index into its array. The header
 * must stay included here: its extern declarations give these const arrays external linkage, which
 * they would not have by themselves.
 */
#include "instrument/controller/VktControlTypes.h"

namespace VKTModel {

// The size is written out, so a missing text would not stop the build but leave a null pointer at
// the end; add texts and enumerators together.
const char* const kVKTGeneralStatusStr[12] = {"Error (Not defined)", "Diagnostic", "Halted", "Initialize",
                                              "Wait for mnt", "Clean up", "Stand by", "Running", "Stopped",
                                              "Service", "Preparing run", "Lost connection"};
const char* const kVktPlateTypeStr[3] = {"Unknown", "White", "Clear"};
const char* const kVktLampStateStr[5] = {"Undefined", "Failure", "Off", "Warmup", "On"};
const char* const kVktBlockStateStr[6] = {"Undefined", "Failure", "Idle", "In Use", "Segment Wait", "Segment Execute"};
const char* const kVktScannerStateStr[4] = {"Undefined", "Failure", "Ready", "Continuous"};
const char* const kVktDetectionStateStr[8] = {"Undefined", "Failure", "Idle", "Segment Data Load", "In Use",
                                              "Run Sequencer Request Get", "AcqPrepare", "AcqPerform"};
const char* const kLoadingStateStrArr[8] = {"Invalid", "PositionUndefined", "Failure", "Closed",
                                            "Loaded", "Opened", "Pressed", "Released"};

} // namespace VKTModel
