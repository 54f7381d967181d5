#pragma once
// The report export service's interface: a report written to a file of an export type ("PDF").

#include "foundation/framework/services/intService.h"
#include "ui/reports/intZDReport.h"

#include <string>
#include <vector>

namespace BaseViews {

struct IReportExportSvc : BaseRuntime::IService {
    TN_INTERFACE(IReportExportSvc, "{C6E5D937-876B-4E92-A41F-8491DE0E7576}");
    virtual void ExportReport(IEMReport* report, const std::string& fileName, const std::string& exportType) = 0;
    virtual void GetExportTypes(std::vector<std::string>& list) = 0;
};

} // namespace BaseViews
