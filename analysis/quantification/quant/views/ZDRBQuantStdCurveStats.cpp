// The quantification analysis's statistics memo and its place in the report designer's palette.

#include "analysis/quantification/quant/views/ZDRBQuantStdCurveStats.h"

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "platform/ui/reportkit/Registry.h"

namespace QuantViews {

// The object may be null or something other than an analysis. Each failed step leaves the next
// pointer null, so such objects reach the Clear at the end and no earlier lines remain in the
// list.
void TQuantStdCurveStats::GetStats(Rtl::IInterface* object, Rtl::TStrings* lines) {
    if (!lines) return;
    Rtl::Intf<QuantModel::IBaseQuantAnalysis> analysis =
        object ? Rtl::Supports<QuantModel::IBaseQuantAnalysis>(Rtl::Intf<Rtl::IInterface>(object)) : nullptr;
    Rtl::Intf<QuantModel::IStdCurve> curve = analysis ? analysis->GetStandardCurve() : nullptr;
    if (curve && curve->GetState() == QuantModel::scsValid)
        curve->ShowStats(lines);
    else
        lines->Clear();
}

void RegisterStats() {
    // A repeated call finds the entry by its palette name and leaves, so the memo is not listed
    // twice. The name must stay the same as the one registered below and the one EntryName
    // answers.
    if (ReportKit::FindComponentEntry("Quant Curve Stats")) return;
    ReportKit::ppRegisterComponent(ReportKit::RbComponentClass<TQuantStdCurveStats>(), "Standard Components", 10, 0,
                                   "Quant Curve Stats", nullptr);
}

namespace {
struct TStatsRegistration {
    TStatsRegistration() { RegisterStats(); }
    ~TStatsRegistration() { ReportKit::ppUnregisterComponent(ReportKit::RbComponentClass<TQuantStdCurveStats>()); }
};
const Rtl::TClassRegistrar StatsClasses[] = {Rtl::TClassRegistrar(TSdtCurveStats::StaticClass()),
                                             Rtl::TClassRegistrar(TQuantStdCurveStats::StaticClass())};
// Statics of one source file are built in the order they stand and destroyed in reverse, so both
// classes are registered before the palette entry is made and outlive it.
const TStatsRegistration StatsRegistration;
} // namespace

} // namespace QuantViews
