#pragma once
// The report of a quantification analysis: the header row (units and channel ratio added to the analysis's
// fields), the sample rows and the statistics below it, the sample settings, the standard-curve and
// amplification-curve charts, and their registration with the report service. The concrete analyses' report
// interfaces name their analysis class.

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/quantification/quant/views/StdCurveReport.h"
#include "analysis/ui/AnalysisReport.h"
#include "platform/rtl/Owned.h"
#include "ui/reports/impZDRootObjectSourceExt.h"

#include <array>
#include <string>
#include <vector>

namespace QuantViews {

inline constexpr const char* QuantStdCurveDesignerName = "Absolute Quantification Standard Curve Designer";
inline constexpr const char* QuantSampleClassName = "QuantSampleB";
inline constexpr const char* QuantStatClassName = "QuantStat";
inline constexpr const char* SampleSettingsClassName = "SampleSettings";
// The header's cursor the sample rows and the statistics follow.
inline constexpr const char* QuantRowsCursorName = "QuantReportRows";
inline const std::array<std::string, 5> S_SAMPLE_SETTINGS_FIELD_NAMES = {"Position", "SampleName", "SampleType",
                                                                         "CpRange", "ConcRange"};
inline const std::array<std::string, 2> S_QUANT_HEADER_FIELD_NAMES = {"Units", "ChannelRatioDesc"};

void RegisterQuantReport(BaseViews::IEMReportService* service);
// The sample rows' fields stay: other quantification reports read them too.
void UnregisterQuantReport(BaseViews::IEMReportService* service);

// The analysis's own fields, then its units and the text of its channel ratio.
class TQuantHeaderSource : public BaseViews::TEMRootObjectSourceExt {
    TN_CLASS(TQuantHeaderSource, BaseViews::TEMRootObjectSourceExt)
public:
    using TEMRootObjectSourceExt::TEMRootObjectSourceExt;

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(int row, int index) override;
};

// Rows of chosen samples of a sample list, by index into the list.
class TQuantSampleSettingsSource : public ViewKit::TQblObjectSource {
    TN_CLASS(TQuantSampleSettingsSource, ViewKit::TQblObjectSource)
public:
    explicit TQuantSampleSettingsSource(Rtl::TComponent* owner = nullptr);
    Rtl::Intf<AnalysisModel::IAnalysisSampleList> GetSampleList() const { return FSamples; }
    // Ready once a list is set; the rows are cleared.
    void SetSampleList(AnalysisModel::IAnalysisSampleList* samples);
    std::vector<std::int32_t>& Indexes() { return FIndexes; }
    int GetRowCount() override { return static_cast<int>(FIndexes.size()); }
    bool EvaluateReady() override { return FSamples != nullptr; }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;
    Rtl::Intf<Rtl::IInterface> RowObject(int row) override;

private:
    Rtl::Intf<AnalysisModel::IAnalysisSample> SampleOf(int row);
    Rtl::Intf<AnalysisModel::IAnalysisSampleList> FSamples;
    std::vector<std::int32_t> FIndexes;
};

class TQuantAnalysisIntf : public AnalysisViews::TAnalysisReportIntf {
    TN_CLASS(TQuantAnalysisIntf, AnalysisViews::TAnalysisReportIntf)
public:
    void InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                              AnalysisModel::IBaseAnalysis* analysis) override;
    // The schema class of the analysis the report is of.
    virtual std::string GetAnalysisClassName() = 0;

protected:
    // The header row's source; an analysis with header fields of its own gives its own.
    virtual TQuantHeaderSource* NewHeaderSource(Rtl::TComponent* owner);

private:
    void SetupHeader(BaseViews::IEMSubSection* subSection, Rtl::IInterface* reportObject);
    Rtl::Intf<ViewKit::IQblMasterSource> HeaderOf(BaseViews::IEMSection* section, Rtl::IInterface* reportObject);
};

// The standard curve of a quantification analysis.
class TQuantStdCurveIntf : public TQuantStdCurveDesignerIntf {
    TN_CLASS(TQuantStdCurveIntf, TQuantStdCurveDesignerIntf)
public:
    Rtl::Intf<QuantModel::IStdCurve> GetCurve(BaseModel::IEMRoot* root) override;
};

// The amplification curves of the analysis's report samples.
class TQuantAmpCurveIntf : public AnalysisViews::TAnalysisDesignerIntf {
    TN_CLASS(TQuantAmpCurveIntf, AnalysisViews::TAnalysisDesignerIntf)
public:
    void BeforeDestruction() override;
    BaseViews::TChartDesigner* CreateDesigner() override;
    void DoSetupAnalysisChart(AnalysisModel::IBaseAnalysis* analysis) override;
    BaseViews::TEMListObjectSource* SampleSource() const { return FSamples.get(); }

private:
    Rtl::TOwned<BaseViews::TEMListObjectSource> FSamples;
};

} // namespace QuantViews
