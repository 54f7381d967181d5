#pragma once
// The value types in which the quantification analyses hold their per-sample amplification results and their
// calculation mode, and the test of a run program that decides whether such an analysis can take it. Each value
// is one byte, as the analyses store them.

#include <cstdint>
#include <vector>

namespace BaseModel {
struct IEMRunProgram;
}

namespace AnalysisModel {

enum TCyclingCalcMode : std::uint8_t { cmNotSet = 0, cmSensitivity = 1, cmConfidence = 2 };
enum TPCRDetectorCall : std::uint8_t { pdcNegative = 0, pdcUncertain = 1, pdcPositive = 2, pdcNotCalculated = 3 };
enum TCpState : std::uint8_t { cpsNone = 0, cpsNormal = 1, cpsSmall = 2, cpsLarge = 3 };
enum TCrossingPointStatus : std::uint8_t { cpsUnassigned = 0, cpsValid = 1, cpsLow = 2, cpsHigh = 3 };

// One element per sample; a new element holds ordinal 0.
using TCpStateArray = std::vector<TCpState>;
using TPCRCallArray = std::vector<TPCRDetectorCall>;
using TCPStatusArray = std::vector<TCrossingPointStatus>;

// True exactly for a program whose analysis mode is "Quantification" (case-sensitive) and that has
// acquisitions; the acquisitions are asked about only for such a program. No program is not valid.
bool ValidQuantProgram(BaseModel::IEMRunProgram* program);

} // namespace AnalysisModel
