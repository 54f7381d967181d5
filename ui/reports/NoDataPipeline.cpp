/*
 * Fills a record-less pipeline with the field names the report service gives for a class.
 */
#include "ui/reports/NoDataPipeline.h"

#include "ui/reports/intZDReport.h"

namespace BaseViews {

TNoDataPipeline::TNoDataPipeline(Rtl::TComponent* owner, const std::string& className) : TZTPipeline(owner) {
    ClearFields();
    if (Rtl::Intf<IEMReportService> service = intZDReport::FindReportService()) {
        // The names take indexes from 0 and "RecordNumber" follows them, so three names put it at
        // index 3.
        std::vector<std::string> names = service->GetClassFields(className);
        for (std::size_t i = 0; i < names.size(); ++i) CreateField(names[i], static_cast<int>(i));
        CreateField("RecordNumber", static_cast<int>(names.size()));
    }
    UserName = className + "Pipeline";
    if (UserName.empty()) UserName = "NoDataPipeline";
}

} // namespace BaseViews
