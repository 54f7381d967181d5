#pragma once
// What every analysis prints: the registration of the common subsections (header, analysed subset, notes),
// the report interface of analyses and the one-row source of the analysed subset's name.

#include "analysis/framework/intZDAnalysis.h"
#include "ui/reports/impZDRptChartDsgnr.h"
#include "ui/reports/intZDReportObject.h"
#include "ui/viewkit/QblObjectSource.h"

#include <string>

namespace AnalysisViews {

// Registers the common subsections for the analysis class, and "SubsetName" as the field of "Subset" once.
void RegisterAnalysisCommon(BaseViews::IEMReportService* service, const std::string& analysisClassName,
                            bool withSubset);

class TAnalysisReportIntf : public BaseViews::TEMReportObjectIntf {
    TN_CLASS(TAnalysisReportIntf, BaseViews::TEMReportObjectIntf)
public:
    void AddSections(BaseViews::IEMReport* report, BaseViews::IEMSectionListExt* sections) override;
    // Sources of the common subsections; descendants handle their own and call this for the rest.
    virtual void InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                                      AnalysisModel::IBaseAnalysis* analysis);
};

// One row, one column "SubsetName": the name of the analysis's subset.
class TAnalysisSubsetSource : public ViewKit::TQblObjectSource {
    TN_CLASS(TAnalysisSubsetSource, ViewKit::TQblObjectSource)
public:
    explicit TAnalysisSubsetSource(Rtl::TComponent* owner = nullptr);
    void SetAnalysis(AnalysisModel::ISampleAnalysis* analysis);
    Rtl::Intf<AnalysisModel::ISampleAnalysis> GetAnalysis() const { return FAnalysis; }
    int GetRowCount() override { return 1; }
    bool EvaluateReady() override { return FAnalysis != nullptr; }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;

private:
    Rtl::Intf<AnalysisModel::ISampleAnalysis> FAnalysis;
};

// The base of the analysis report charts: a legend for at most 60 report samples, chart indexes turned into the
// report samples' positions, and the detection format of the analysed data.
class TAnalysisDesignerIntf : public BaseViews::TEMReportChartDesignerIntf {
    TN_CLASS(TAnalysisDesignerIntf, BaseViews::TEMReportChartDesignerIntf)
public:
    bool GetShowLegend() override { return FReportSampleCount < 61; }
    void DoSetupChart(BaseModel::IEMRoot* object) override;
    bool FindDetectionFormat(Rtl::IInterface* object, Rtl::Intf<BaseModel::IDetectionFormat>& format) override;
    // Called by descendants once their designer is set up.
    virtual void DoSetupAnalysisChart(AnalysisModel::IBaseAnalysis* analysis);
    std::int32_t ReportSampleCount() const { return FReportSampleCount; }
    // The link conversion: an index below the report sample count becomes that report sample's position.
    void ConvertIdxToPos(Rtl::TObject* sender, std::int32_t& value);

private:
    std::int32_t FReportSampleCount = 0;
    Rtl::Intf<AnalysisModel::ISampleAnalysis> FSampleAnalysis;
};

} // namespace AnalysisViews
