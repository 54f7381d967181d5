/*
 * Looks up the report service and logs errors quietly, so that callers can carry on when the
 * framework or the service is absent.
 */
#include "ui/reports/intZDReport.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "platform/core/DebugOutput.h"

namespace BaseViews::intZDReport {

using namespace BaseRuntime;

Rtl::Intf<IEMReportService> FindReportService() {
    if (!NelkoInstalled()) return nullptr;
    Rtl::Intf<IServiceManager> manager = Nelko()->GetServiceManager();
    if (!manager) return nullptr;
    // A failed lookup that throws Rtl::Exception becomes null, so callers need only one test.
    try {
        return Rtl::Supports<IEMReportService>(manager->FindService(IEMReportService::IID));
    } catch (const Rtl::Exception&) {
        return nullptr; // not loaded
    }
}

void SilentError(std::int32_t errorNo, TNelkoExceptionSeverity severity, const std::string& message) {
    if (NelkoInstalled())
        if (Rtl::Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(static_cast<std::uint32_t>(errorNo), severity, message, 0);
            return;
        }
    // Without a framework or handler the text still reaches the debug output.
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + message);
}

void SilentException(std::int32_t errorNo, TNelkoExceptionSeverity severity) {
    // std::current_exception is null outside a catch block, so call this from within one.
    BaseModel::ReportSilentException(static_cast<std::uint32_t>(errorNo), severity, std::current_exception());
}

} // namespace BaseViews::intZDReport
