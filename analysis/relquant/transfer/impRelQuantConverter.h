#pragma once
// The conversion of an older single-colour analysis, just read from an older stream, into the current analysis
// being loaded from that stream.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"

namespace RelQuantTransfer {

// Rewrites the experiment's sample properties, sets the current analysis up, configures its two genes from the
// older sides and recreates the pairings (with their stored results when the older analysis was calculated).
// EEMException 7127 without experiment data; the experiment is asked only whether it holds a quantification.
void ConvertRelQuant(IEMRelQuantSCAnalysis* oldAnalysis, RelQuantModel::IRelQuantAnalysis* newAnalysis,
                     BaseModel::IEMExperiment* experiment);

namespace impRelQuantConverter {
// The quantification sample type and the gene side of an older channel type.
QuantModel::TQuantSampleType QuantTypeOf(TRQSampleType type);
RelQuantModel::TRelQuantDataType DataTypeOf(TRQSampleType type);
QuantModel::TGroupedSampleCall CallOf(std::int32_t call);
} // namespace impRelQuantConverter

} // namespace RelQuantTransfer
