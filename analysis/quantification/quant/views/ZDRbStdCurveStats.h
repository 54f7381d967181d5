#pragma once
// The report's memo of a standard curve's statistics: filled, when printed, from the current object of its
// object-source pipeline.

#include "platform/rtl/Lists.h"
#include "platform/ui/reportkit/Report.h"

namespace QuantViews {

class TSdtCurveStats : public ReportKit::TRbMemo {
    TN_CLASS(TSdtCurveStats, ReportKit::TRbMemo)
public:
    using ReportKit::TRbMemo::TRbMemo;
    double Print(std::vector<ReportKit::TDrawCommand>& out, double x, double y, double bandHeight) override;
    // Clears the lines, then asks GetStats for those of the pipeline's current object.
    void LoadMemo();
    // The statistics' lines of the object; none here.
    virtual void GetStats(Rtl::IInterface* object, Rtl::TStrings* lines);
};

} // namespace QuantViews
