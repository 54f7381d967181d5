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

using namespace CalibFrame;

// The detectors' routines with the entry, as the entry reaches them by name: the math library's module first,
// then one module per routine.
const TLibraryDecl Declaration{
    ScanCore::LibraryName,
    SharedRows(ScanCore::Detection::AmpRoutines,
               static_cast<std::size_t>(ScanCore::Detection::AmpRoutineCount)),
    {},
    {},
    Joined({{libmmfileInitialize, libmmfileTerminate}},
           PlainModules(static_cast<std::size_t>(ScanCore::Detection::AmpRoutineCount))),
};

} // namespace AmpDetector13

TN_FRAME_START_STOP(AmpDetector13, AmpDetector13::Declaration)
