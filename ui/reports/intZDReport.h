#pragma once
// The report interfaces that the report tool, its pipelines, the export service and the formatted report
// fields use: reports, sections, subsections, the report service, report chart designers and the tool.
// Declared here with the operations those parts call; the report model and the report service add theirs
// when they are built.

#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModel.h"
#include "platform/rtl/Interface.h"
#include "ui/viewkit/QblObjectSource.h"

#include <functional>
#include <string>
#include <vector>

namespace ReportKit {
class TPicture;
}
namespace UiKit {
class TWinControl;
}

namespace BaseViews {

// The exception of the report parts, raised with severity Information.
TN_DECLARE_NELKO_EXCEPTION(EReportException, BaseModel::EEMException, 1000);

enum TZoomType { ztFitPage, ztFitWidth, ztActualSize, ztPercentage };

struct IEMSubSection : Rtl::IInterface {
    TN_INTERFACE(IEMSubSection, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B01}");
    virtual Rtl::Intf<ViewKit::IQblObjectSource> GetObjectSource() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetReportName() = 0;
    virtual bool GetSelected() = 0;
    virtual std::string GetSubSectionClassName() = 0;
    virtual std::vector<Rtl::Intf<IEMSubSection>> GetSubSections() = 0;
};

struct IEMSection : Rtl::IInterface {
    TN_INTERFACE(IEMSection, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B02}");
    virtual std::string GetName() = 0;
    virtual bool GetSelected() = 0;
    virtual std::vector<Rtl::Intf<IEMSubSection>> GetSubSections() = 0;
};

struct IEMReport : Rtl::IInterface {
    TN_INTERFACE(IEMReport, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B03}");
    virtual std::vector<Rtl::Intf<IEMSection>> GetSections() = 0;
    virtual Rtl::Intf<IEMSubSection> GetHeader() = 0;
    virtual bool GetShowLogo() = 0;
};

// The pack-independent report tool.
struct IEMReportToolIntf : Rtl::IInterface {
    TN_INTERFACE(IEMReportToolIntf, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B04}");
    virtual int GetCurrentPage() = 0;
    virtual int GetPageCount() = 0;
    virtual std::string GetObjectName() = 0;
    virtual void CancelReport() = 0;
    virtual void DisablePreview() = 0;
    virtual void EnablePreview() = 0;
    virtual void FirstPage() = 0;
    virtual void FreePreview() = 0;
    virtual void GenerateReport() = 0;
    virtual void LastPage() = 0;
    virtual void NextPage() = 0;
    virtual void PreviousPage() = 0;
    virtual void GotoPage(int pageNo) = 0;
    virtual void Print() = 0;
    virtual void SetObjectName(const std::string& value) = 0;
    virtual void SetReport(IEMReport* report) = 0;
    virtual void SetupPreview(UiKit::TWinControl* parent, std::function<void(Rtl::TObject*)> onPageChange) = 0;
    virtual void UpdateReport() = 0;
    virtual void Zoom(TZoomType zoomType) = 0;
    virtual void Zoom(int percent) = 0;
};

// What the report model offers its tool's users: the tool and the reservation around requests.
struct IEMReportImpl : Rtl::IInterface {
    TN_INTERFACE(IEMReportImpl, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B05}");
    virtual Rtl::Intf<IEMReportToolIntf> GetToolIntf() = 0;
    virtual bool ReserveReport() = 0;
    virtual void ReleaseReservation() = 0;
};

// Draws the chart of a report object as a picture.
struct IEMReportChartDesignerIntf : Rtl::IInterface {
    TN_INTERFACE(IEMReportChartDesignerIntf, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B06}");
    virtual std::string GetName() = 0;
    virtual void SetupChart(Rtl::IInterface* object) = 0;
    virtual void DrawChart(ReportKit::TPicture& bitmap) = 0;
};

struct IEMReportService : BaseRuntime::IService {
    TN_INTERFACE(IEMReportService, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B07}");
    virtual std::string GetReportFilesDirectory() = 0;
    // The field names registered for a subsection class.
    virtual std::vector<std::string> GetClassFields(const std::string& className) = 0;
    // The chart designer registered under the name, or nil.
    virtual Rtl::Intf<IEMReportChartDesignerIntf> GetChartDesignIntf(const std::string& name) = 0;
    // Appends the names of the registered chart designers.
    virtual void GetChartDesignIntfList(std::vector<std::string>& names) = 0;
};

namespace intZDReport {
// The loaded report service, or nil (FindService).
Rtl::Intf<IEMReportService> FindReportService();
// Logs an error through the error handler without showing it.
void SilentError(std::int32_t errorNo, BaseRuntime::TNelkoExceptionSeverity severity, const std::string& message);
// Logs the exception being handled without showing it.
void SilentException(std::int32_t errorNo = 0, BaseRuntime::TNelkoExceptionSeverity severity = BaseRuntime::NelkoES_Unknown);
} // namespace intZDReport

} // namespace BaseViews
