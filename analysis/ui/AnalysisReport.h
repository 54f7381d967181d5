#pragma once
// What every analysis prints: the registration of the common subsections (header, analysed subset, notes),
// the report interface of analyses and the one-row source of the analysed subset's name.

#include "analysis/framework/intZDAnalysis.h"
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

} // namespace AnalysisViews
