#pragma once
// The report tool: builds a pack report from the base template and one sub-report per selected subsection,
// each over a pipeline of its subsection's object source, previews it in a viewer on a caller's control,
// pages, zooms and prints it.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "platform/ui/reportkit/Report.h"
#include "platform/ui/reportkit/Viewer.h"
#include "ui/reports/intZDReport.h"

#include <string>
#include <vector>

namespace BaseViews {

class TObjectSourcePipeline;
class TZTPipeline;

// Access to the pack's report object (the export service prints it).
struct IReportBuilderToolIntf : Rtl::IInterface {
    TN_INTERFACE(IReportBuilderToolIntf, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B10}");
    virtual ReportKit::TRbReport* GetReport() = 0;
};

// The pack's viewer with a notification at the start of its destruction.
class TZDViewer : public ReportKit::TRbViewer {
    TN_CLASS(TZDViewer, ReportKit::TRbViewer)
public:
    using ReportKit::TRbViewer::TRbViewer;
    void BeforeDestruction() override;
    UiKit::TNotifyEvent OnDestroy;
};

class TReportBuilderIntf : public BaseRuntime::TIntfPersistent, public IEMReportToolIntf, public IReportBuilderToolIntf {
    TN_CLASS(TReportBuilderIntf, BaseRuntime::TIntfPersistent, IEMReportToolIntf, IReportBuilderToolIntf)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TReportBuilderIntf() = default;
    void BeforeDestruction() override;

    int GetCurrentPage() override;
    int GetPageCount() override;
    std::string GetObjectName() override { return FObjectName; }
    void CancelReport() override;
    void DisablePreview() override;
    void EnablePreview() override;
    void FirstPage() override;
    void FreePreview() override;
    void GenerateReport() override;
    void LastPage() override;
    void NextPage() override;
    void PreviousPage() override;
    void GotoPage(int pageNo) override;
    void Print() override;
    void SetObjectName(const std::string& value) override { FObjectName = value; }
    void SetReport(IEMReport* report) override { FEMReport = report; }
    void SetupPreview(UiKit::TWinControl* parent, std::function<void(Rtl::TObject*)> onPageChange) override;
    void UpdateReport() override;
    void Zoom(TZoomType zoomType) override;
    void Zoom(int percent) override;

    ReportKit::TRbReport* GetReport() override { return FReport; }
    TZDViewer* Viewer() const { return FViewer; }
    // The viewer's key handling.
    void HandleKeyDown(int key);

    // The template folder (from the report service on first use), and the fallback folder setting.
    static std::string ReportDirectory();
    static void ClearReportDirectory();
    static std::string FallbackTemplateFolder();
    static void SetFallbackTemplateFolder(const std::string& folder);

private:
    bool FindTemplate(IEMSubSection* subSection, std::string& fileName);
    ReportKit::TRbSubReport* CreateSubReport(ReportKit::TRbCustomReport* parent, IEMSubSection* subSection,
                                             ReportKit::TRbReport* owner, TZTPipeline* parentPipeline);
    void SetupData(ReportKit::TRbSubReport* subReport, IEMSubSection* subSection, ReportKit::TRbReport* owner,
                   const std::string& templateFile, TZTPipeline* parentPipeline);
    void PageSync();
    void ScrollTopLeft();
    void CheckPrinter(ReportKit::TRbReport* report);

    ReportKit::TRbReport* FReport = nullptr;
    TZDViewer* FViewer = nullptr;
    std::string FObjectName;
    std::function<void(Rtl::TObject*)> FOnPageChange;
    IEMReport* FEMReport = nullptr; // the report owns the tool: no reference is taken
    std::vector<TObjectSourcePipeline*> FRunPipelines;
    std::string FMissing;
};

} // namespace BaseViews
