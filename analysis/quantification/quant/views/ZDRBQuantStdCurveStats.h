#pragma once
// The statistics memo of a quantification analysis: its valid curve's statistics.

#include "analysis/quantification/quant/views/ZDRbStdCurveStats.h"

namespace QuantViews {

class TQuantStdCurveStats : public TSdtCurveStats {
    TN_CLASS(TQuantStdCurveStats, TSdtCurveStats)
public:
    using TSdtCurveStats::TSdtCurveStats;
    // The palette's entry, which templates name it by.
    std::string EntryName() const override { return "Quant Curve Stats"; }
    // The lines of ShowStats of an analysis's curve in the state scsValid; none otherwise.
    void GetStats(Rtl::IInterface* object, Rtl::TStrings* lines) override;
};

// Puts the memo into the palette again when it is not there (the package puts it there when it loads).
void RegisterStats();

} // namespace QuantViews
