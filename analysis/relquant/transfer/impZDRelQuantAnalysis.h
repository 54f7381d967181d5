#pragma once
// The older relative-quantification model's classes: the experiment copy, sample data and samples, the standard
// and the pairing list, the group data. They read analyses stored by earlier versions and write themselves in the
// same keyed format; the single-colour classes of impZDRelQuantScAnalysis derive from them.

#include "analysis/relquant/transfer/intZDRelQuantAnalysis.h"

#include <string>
#include <vector>

namespace RelQuantTransfer {

enum TRQListType : std::uint8_t { rlSample, rlCalibrator, rlStandard };
TN_ENUM_TYPEINFO(TRQListType, "TRQListType", {"rlSample", "rlCalibrator", "rlStandard"})

using TSampleTypeArray = std::vector<TRQSampleType>;

namespace impZDRelQuantAnalysis {
// The name of the experiment's run program at the index; empty without an experiment, "Invalid program number"
// outside its programs.
std::string GetRQExpProgramName(IRQExp* exp, std::int32_t index);
} // namespace impZDRelQuantAnalysis

} // namespace RelQuantTransfer
