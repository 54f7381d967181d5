#pragma once
// The plate family's experiment report: the standard experiment report of the family's experiments with the
// plate ID among the run's fields, and the routines that register it with the report service and take it back.

#include "analysis/ui/ExperimentReport.h"
#include "analysis/ui/ExperimentReportObjectSources.h"

#include <string>

namespace VKTPanes {

// The index of the plate ID among the run source's fields: the first after the base source's sixteen.
inline constexpr int PlateIDFieldIndex = 16;
// The template of the family's run data: the standard run fields and the plate ID.
inline constexpr const char* VKTRunTemplate = "VKTExperimentData.rtm";

class TVKTReport : public AnalysisViews::TEMExperimentReport {
    TN_CLASS(TVKTReport, AnalysisViews::TEMExperimentReport)
public:
    std::string GetObjectClassConstant() override { return "VKTExperiment"; }
};

class TVKTExperimentObjectSource : public AnalysisViews::TExperimentObjectSource {
    TN_CLASS(TVKTExperimentObjectSource, AnalysisViews::TExperimentObjectSource)
public:
    using AnalysisViews::TExperimentObjectSource::TExperimentObjectSource;
    // Field 16: the plate ID of the experiment's family program list; the base answers the rest.
    Rtl::Variant GetExpPropertyValue(BaseModel::IEMExperiment* experiment, int index) override;

protected:
    // The inherited fields, then "PlateID".
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
};

class TVKTExpReportIntf : public AnalysisViews::TExperimentReportIntf {
    TN_CLASS(TVKTExpReportIntf, AnalysisViews::TExperimentReportIntf)
public:
    ViewKit::TQblObjectSource* CreateRunObjectSource(const std::string& ownerName) override;
};

// The object interface, the standard sections (the family's run template for the run data), the report class
// and the fields "SampleID" of "EMSample" and "PlateID" of "Run" (each added once).
void RegisterVKTReports(BaseViews::IEMReportService* service);
// Nil does nothing.
void UnregisterVKTReports(BaseViews::IEMReportService* service);

} // namespace VKTPanes
