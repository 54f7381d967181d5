#pragma once
// A sample table of one line per sample: where a sample has several rows (one per channel or target), only its
// first row shows the sample and the other computed columns. Its rows are a list of analysis samples, so it
// builds on the sample-aware broker rather than on the sample-information one, which takes no such list.

#include "ui/shell/samples/uEMTableBroker.h"

namespace QuantViews {

inline constexpr const char* UnknownSampleText = "Unknown";

class TDxQualDetectSampleTblBroker : public BaseViews::TDxSampleAwareTblBroker {
    TN_CLASS(TDxQualDetectSampleTblBroker, BaseViews::TDxSampleAwareTblBroker)
public:
    using TDxSampleAwareTblBroker::TDxSampleAwareTblBroker;
    // The grid column that shows the sample's name.
    int SampleColumn = 0;
    int findSamplePosition(int row) override;
    void GetCalculatedValue(int row, int column, Rtl::Variant& value, bool& handled) override;

private:
    Rtl::Intf<AnalysisModel::IAnalysisSample> SampleOfRow(int row);
};

} // namespace QuantViews
