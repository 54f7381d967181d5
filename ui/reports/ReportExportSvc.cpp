/*
 * Prints a report to a PDF file through the report object its tool holds. ExportReport first turns
 * away a null report, another export type or an existing file, then goes from the report to its
 * tool and builder, reserves the report and switches the report object to the PDF device for one
 * Print call. The reservation and the device settings outlast the call on shared objects, so both
 * are put back whether printing succeeds or throws.
 */
#include "ui/reports/ReportExportSvc.h"

#include "ui/reports/ReportBuilderIntf.h"

#include <filesystem>

namespace BaseViews {

using namespace ReportKit;
using BaseRuntime::NelkoES_Info;

namespace {
const Rtl::TClassAliasRegistrar RegisterExportAlias(TReportExportSvc::StaticClass(), "KORAL_RptExport");
}

void TReportExportSvc::ExportReport(IEMReport* report, const std::string& fileName, const std::string& exportType) {
    const std::string cls(ClassName());
    if (!report) throw EReportException("Passed a nil report to " + cls + ".ExportReport.", 1265, NelkoES_Info);
    if (exportType != "PDF") throw EReportException("Unable to export to " + exportType + ".", 1266, NelkoES_Info);
    // With an error code exists() does not throw: a path that cannot be checked counts as absent,
    // and the export goes on.
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec))
        throw EReportException("File \"" + fileName + "\" already exists, cannot export report.", 1267, NelkoES_Info);
    Rtl::Intf<IEMReportImpl> impl = Rtl::Supports<IEMReportImpl>(report);
    Rtl::Intf<IEMReportToolIntf> tool = impl ? impl->GetToolIntf() : nullptr;
    Rtl::Intf<IReportBuilderToolIntf> builder = tool ? Rtl::Supports<IReportBuilderToolIntf>(tool) : nullptr;
    if (!builder)
        throw EReportException("Report passed to " + cls + ".ExportReport uses an reporting tool not supported by " +
                                   cls + ".",
                               1268, NelkoES_Info);
    if (!impl->ReserveReport())
        throw EReportException("Report is used elsewhere; cannot export report.", 1269, NelkoES_Info);
    // From here on each way out must release the reservation, or the report stays reserved after a
    // failed export.
    try {
        // A report that was never generated is generated first: there are no pages to write otherwise.
        if (!builder->GetReport()) tool->GenerateReport();
        TRbReport* pack = builder->GetReport();
        pack->DeviceType = dtPDF;
        pack->ShowPrintDialog = false;
        pack->TextFileName = fileName;
        try {
            pack->Print();
        } catch (...) {
            pack->ShowPrintDialog = true;
            pack->DeviceType = dtScreen;
            pack->ResetGenerated();
            throw;
        }
        pack->ShowPrintDialog = true;
        pack->DeviceType = dtScreen;
        pack->ResetGenerated();
    } catch (...) {
        impl->ReleaseReservation();
        throw;
    }
    impl->ReleaseReservation();
}

// Replaces what the caller's list held. The names must match the test in ExportReport, which
// compares case-sensitively.
void TReportExportSvc::GetExportTypes(std::vector<std::string>& list) {
    list.clear();
    list.push_back("PDF");
}

} // namespace BaseViews
