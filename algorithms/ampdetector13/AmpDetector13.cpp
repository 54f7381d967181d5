// libAmpDetector13.so: the amplification call of every curve of a run. PCRDetector_Interface picks a row of score
// weights by instrument type and bias and hands the curves to the current detector (all at once) or to the
// first-generation detector (one by one); the detectors and the entry's work are the detection routines',
// compiled once with them. This library's entry texts are unnumbered.

#include "algorithms/scancore1/detection/AmpDetection.h"
#include "platform/mx/mclVersion.h"

#include <vector>

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace ScanCore {

const char LibraryName[] = "AmpDetector13";

namespace Detection {
extern const TPcrTexts PcrTexts = {"Unknown instrument type specified.", "Matlab error in PCR_Detector", " "};
} // namespace Detection

} // namespace ScanCore

namespace AmpDetector13 {

void StartNothing() {}
void StopNothing() {}

// The detectors' routines with the entry, as the entry reaches them by name.
const std::vector<mlfFunctionTableEntry>& Table() {
    static const std::vector<mlfFunctionTableEntry> table(ScanCore::Detection::AmpRoutines,
                                                          ScanCore::Detection::AmpRoutines +
                                                              ScanCore::Detection::AmpRoutineCount);
    return table;
}

const std::vector<mclInitTermFunction>& StartStop() {
    static const std::vector<mclInitTermFunction> pairs = [] {
        std::vector<mclInitTermFunction> p(Table().size() + 1, mclInitTermFunction{StartNothing, StopNothing});
        p[0] = {libmmfileInitialize, libmmfileTerminate};
        return p;
    }();
    return pairs;
}

} // namespace AmpDetector13

TN_CALIB_EXPORT void AmpDetector13Initialize(void) {
    mclLibInit(ScanCore::LibraryName, AmpDetector13::Table().data(), static_cast<int>(AmpDetector13::Table().size()),
               AmpDetector13::StartStop().data(), static_cast<int>(AmpDetector13::StartStop().size()));
}
TN_CALIB_EXPORT void AmpDetector13Terminate(void) {
    mclLibTerm(ScanCore::LibraryName);
}
