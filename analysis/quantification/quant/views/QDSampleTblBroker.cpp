// The one-line-per-sample table.

#include "analysis/quantification/quant/views/QDSampleTblBroker.h"

#include "analysis/framework/intZDAnalysis.h"

namespace QuantViews {

using Rtl::Intf;
using Rtl::Variant;

// Fills a table in which a sample spread over neighbouring rows shows its values once. SampleOfRow
// turns a row into its analysis sample, findSamplePosition takes the position from that sample or
// else from the base class, and GetCalculatedValue compares the positions of a row and the row
// above it to decide what to blank.
Intf<AnalysisModel::IAnalysisSample> TDxQualDetectSampleTblBroker::SampleOfRow(int row) {
    BaseViews::IEMListObjectSource* list = GetObjectList();
    ViewKit::TQblObjectSource* source = ObjectSource();
    if (!list || !source || row < 0 || row >= source->GetRowCount()) return nullptr;
    Intf<Rtl::IInterface> item = list->GetWorkObject(row);
    return item ? Rtl::Supports<AnalysisModel::IAnalysisSample>(item) : nullptr;
}

int TDxQualDetectSampleTblBroker::findSamplePosition(int row) {
    if (Intf<AnalysisModel::IAnalysisSample> sample = SampleOfRow(row)) return sample->GetPosition();
    return TDxSampleAwareTblBroker::findSamplePosition(row);
}

void TDxQualDetectSampleTblBroker::GetCalculatedValue(int row, int column, Variant& value, bool& handled) {
    CheckIsReady("TDxQualDetectSampleTblBroker.GetCalculatedValue");
    handled = true;
    if (!TreeList()) {
        value = Variant::Null();
        return;
    }
    // With positions 3, 3, 5 only the second row continues. Just adjacent rows are compared, so a
    // position that returns further down shows its name again.
    const bool continues = row > 0 && findSamplePosition(row - 1) == findSamplePosition(row);
    if (column == SampleColumn) {
        Intf<AnalysisModel::IAnalysisSample> sample = SampleOfRow(row);
        value = !sample ? Variant(std::string(UnknownSampleText)) : continues ? Variant(std::string()) : Variant(sample->GetName());
        return;
    }
    handled = false;
    TDxSampleAwareTblBroker::GetCalculatedValue(row, column, value, handled);
    // Blanking comes after the base call, which would otherwise overwrite it.
    if (continues) value = Variant(std::string());
}

namespace {
const Rtl::TClassRegistrar RegisterQualDetectBroker(TDxQualDetectSampleTblBroker::StaticClass());
} // namespace

} // namespace QuantViews
