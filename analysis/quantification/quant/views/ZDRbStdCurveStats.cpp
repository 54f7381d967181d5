// The statistics memo's filling from the pipeline's current object.

#include "analysis/quantification/quant/views/ZDRbStdCurveStats.h"

#include "ui/reports/ObjectSourcePipeline.h"

namespace QuantViews {

// The lines are fetched again at each printing, before the base prints, so the memo follows the
// pipeline from record to record.
double TSdtCurveStats::Print(std::vector<ReportKit::TDrawCommand>& out, double x, double y, double bandHeight) {
    LoadMemo();
    return TRbMemo::Print(out, x, y, bandHeight);
}

void TSdtCurveStats::LoadMemo() {
    // Cleared before the pipeline is looked up, so a memo without an object source prints empty
    // instead of repeating the former record's lines.
    Lines.clear();
    auto* pipeline = dynamic_cast<BaseViews::TObjectSourcePipeline*>(DataPipeline());
    ViewKit::TQblObjectSource* source = pipeline ? pipeline->GetObjectSource() : nullptr;
    if (!source) return;
    Rtl::Intf<Rtl::IInterface> object = source->GetRowObject(pipeline->CurrentRecord());
    Rtl::TStringList lines;
    GetStats(object.get(), &lines);
    std::string text;
    // The break goes before each line but the first: "A" and "B" give "A\nB", with none at the
    // end.
    for (int i = 0; i < lines.Count(); ++i) text += (i ? "\n" : "") + lines.Get(i);
    Lines = text;
}

void TSdtCurveStats::GetStats(Rtl::IInterface*, Rtl::TStrings* lines) {
    if (lines) lines->Clear();
}

} // namespace QuantViews
