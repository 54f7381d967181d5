#pragma once
// The report export service ("KORAL_RptExport"): prints a report's pages onto the PDF device.

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "ui/reports/intReportExport.h"

namespace BaseViews {

class TReportExportSvc : public BaseRuntime::TService, public IReportExportSvc {
    TN_CLASS(TReportExportSvc, BaseRuntime::TService, IReportExportSvc)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    TReportExportSvc() = default;
    void ExportReport(IEMReport* report, const std::string& fileName, const std::string& exportType) override;
    void GetExportTypes(std::vector<std::string>& list) override;
};

} // namespace BaseViews
