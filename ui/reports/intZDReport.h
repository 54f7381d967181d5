#pragma once
// The report interfaces that the report tool, its pipelines, the export service and the formatted report
// fields use: reports, sections, subsections, the report service, report chart designers and the tool.
// Declared here with the operations those parts call; the report model and the report service add theirs
// when they are built.

#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModel.h"
#include "platform/rtl/Interface.h"
#include "ui/viewkit/QblObjectSource.h"

#include <cstdint>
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

struct IEMSubSectionList;
struct IEMSection;

// The operations after GetSubSections are the report model's; their defaults serve read-only stand-ins.
struct IEMSubSection : Rtl::IInterface {
    TN_INTERFACE(IEMSubSection, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B01}");
    virtual Rtl::Intf<ViewKit::IQblObjectSource> GetObjectSource() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetReportName() = 0;
    virtual bool GetSelected() = 0;
    virtual std::string GetSubSectionClassName() = 0;
    virtual std::vector<Rtl::Intf<IEMSubSection>> GetSubSections() = 0;
    // The description, or the name when the description is empty.
    virtual std::string GetDescription() { return GetName(); }
    // The list that holds the subsection (not counted), nil when none.
    virtual IEMSubSectionList* GetParent() { return nullptr; }
    virtual bool GetUserSelectable() { return false; }
    virtual std::int32_t GetTag() { return 0; }
    virtual void SetDescription(const std::string& value) {}
    virtual void SetObjectSource(ViewKit::IQblObjectSource* value) {}
    virtual void SetSelected(bool value) {}
    virtual void SetTag(std::int32_t value) {}
    // The model list of the child subsections.
    virtual Rtl::Intf<IEMSubSectionList> GetSubSectionList() { return nullptr; }
};

struct IEMSection : Rtl::IInterface {
    TN_INTERFACE(IEMSection, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B02}");
    virtual std::string GetName() = 0;
    virtual bool GetSelected() = 0;
    virtual std::vector<Rtl::Intf<IEMSubSection>> GetSubSections() = 0;
    virtual std::string GetDescription() { return {}; }
    virtual std::string GetSectionClassName() { return {}; }
    virtual void SetDescription(const std::string& value) {}
    virtual void SetSelected(bool value) {}
    // Hands the object sources of the old section's subsections to the matching subsections of this one.
    virtual void MergeAfterTemplate(IEMSection* oldSection) {}
    virtual Rtl::Intf<IEMSubSectionList> GetSubSectionList() { return nullptr; }
};

struct IEMSectionListExt;
struct ISummarySectionList;

// The operations after GetShowLogo are the report model's (requests forwarded to its tool, one at a time); their
// defaults serve stand-ins that only lay out.
struct IEMReport : Rtl::IInterface {
    TN_INTERFACE(IEMReport, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B03}");
    virtual std::vector<Rtl::Intf<IEMSection>> GetSections() = 0;
    virtual Rtl::Intf<IEMSubSection> GetHeader() = 0;
    virtual bool GetShowLogo() = 0;
    virtual bool GetCanSave() { return false; }
    virtual std::int32_t GetCurrentPage() { return 0; }
    virtual bool GetIsBusy() { return false; }
    virtual std::int32_t GetPageCount() { return 0; }
    virtual bool GetOutOfDate() { return false; }
    virtual Rtl::Intf<ISummarySectionList> GetSummary() { return nullptr; }
    virtual void SetCanSave(bool value) {}
    virtual void SetOutOfDate(bool value) {}
    virtual void DisablePreview() {}
    virtual void EnablePreview() {}
    virtual void FirstPage() {}
    virtual void FreePreview() {}
    virtual void GenerateReport() {}
    virtual void LastPage() {}
    virtual void NextPage() {}
    virtual void PreviousPage() {}
    virtual void GoToPage(std::int32_t pageNo) {}
    virtual void Print() {}
    virtual void SetupPreview(UiKit::TWinControl* parent, std::function<void(Rtl::TObject*)> onPageChange) {}
    virtual void UpdateReport() {}
    virtual void UpdateSections() {}
    virtual void Zoom(TZoomType zoomType) {}
    virtual void Zoom(std::int32_t percent) {}
    // The model list of the sections.
    virtual Rtl::Intf<IEMSectionListExt> GetSectionList() { return nullptr; }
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

struct IEMReportObjectIntf;
struct IReportSettings;

struct IEMReportService : BaseRuntime::IService {
    TN_INTERFACE(IEMReportService, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B07}");
    virtual std::string GetReportFilesDirectory() = 0;
    // The field names registered for a subsection class.
    virtual std::vector<std::string> GetClassFields(const std::string& className) = 0;
    // The chart designer registered under the name, or nil.
    virtual Rtl::Intf<IEMReportChartDesignerIntf> GetChartDesignIntf(const std::string& name) = 0;
    // Appends the names of the registered chart designers.
    virtual void GetChartDesignIntfList(std::vector<std::string>& names) = 0;

    // The registry of the report service; the defaults serve stand-ins that only name folders and fields.
    virtual Rtl::Intf<IReportSettings> GetReportSetings() { return nullptr; }
    virtual void SetReportSettings(IReportSettings* value) {}
    virtual Rtl::Intf<IEMReportObjectIntf> GetObjectIntf(BaseModel::IEMRoot* object) { return nullptr; }
    virtual Rtl::Intf<IEMReportObjectIntf> GetObjectIntf(BaseRuntime::IObjectClass* objectClass) { return nullptr; }
    // Builds or renews the report of the object; nil when its class has no report object interface.
    virtual void GetReport(BaseModel::IEMRoot* object, Rtl::Intf<IEMReport>& report) {}
    virtual Rtl::Intf<IEMSection> GetReportSection(IEMReport* report, const std::string& sectionName) { return nullptr; }
    virtual void GetReportSubSectionList(Rtl::TStrings* names, Rtl::TStrings* files, Rtl::TStrings* classes) {}
    virtual Rtl::Intf<IEMReportToolIntf> GetToolInterface(const std::string& objectName) { return nullptr; }
    virtual bool IsPrintable(const std::string& name) { return false; }
    virtual void RegisterClassFields(const std::string& className, const std::vector<std::string>& fields) {}
    virtual void RegisterChartDesignerIntf(const std::string& name, Rtl::TClass cls) {}
    virtual void RegisterHeaderName(const std::string& className, const std::string& headerName) {}
    virtual void RegisterObjectIntf(const std::string& className, Rtl::TClass cls) {}
    virtual void RegisterReportClass(const std::string& className, const std::string& reportClassId) {}
    virtual void RegisterSubSection(const std::string& section, const std::string& subSection,
                                    const std::string& subSectionClassName, const std::string& fileName,
                                    bool userSelectable) {}
    virtual void RegisterSubSection(const std::string& section, const std::string& subSection,
                                    const std::string& subSectionClassName, const std::string& fileName,
                                    const std::string& parent, bool userSelectable) {}
    virtual void UnregisterChartDesignerIntf(const std::string& name) {}
    virtual void UnregisterClassFields(const std::string& className) {}
    virtual void UnregisterObjectIntf(const std::string& className) {}
    virtual void UnregisterReportClass(const std::string& className) {}
    virtual void UnregisterSection(const std::string& section) {}
    virtual void UnregisterSubSection(const std::string& section, const std::string& subSection,
                                      const std::string& className, const std::string& fileName) {}
};

// The report interface of a model class: which sections it adds to a report and which source feeds each.
struct IEMReportObjectIntf : Rtl::IInterface {
    TN_INTERFACE(IEMReportObjectIntf, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B20}");
    virtual void AddSections(IEMReport* report, IEMSectionListExt* sections) = 0;
    virtual void Initialize(Rtl::IInterface* reportObject, IEMReportService* service) = 0;
};

struct IEMReportExt : Rtl::IInterface {
    TN_INTERFACE(IEMReportExt, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B21}");
    virtual bool GetIsInitialized() = 0;
    virtual void Initialize(IEMReportObjectIntf* objectIntf, BaseModel::IEMRoot* reportedObject,
                            IEMReportToolIntf* tool, const std::string& name, IEMReport* templateReport) = 0;
    virtual void SetShowLogoOnReport(bool value) = 0;
};

// The persistent report settings.
struct IReportSettings : Rtl::IInterface {
    TN_INTERFACE(IReportSettings, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B22}");
    virtual bool GetShowLogoOnReport() = 0;
    virtual void SetShowLogoOnReport(bool value) = 0;
};

// ---- The report model's lists, summaries and extensions

struct IEMSubSectionExt : Rtl::IInterface {
    TN_INTERFACE(IEMSubSectionExt, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B10}");
    virtual void SetParent(IEMSubSectionList* value) = 0;
    virtual void SetReportName(const std::string& value) = 0;
    virtual void SetSubSectionClassName(const std::string& value) = 0;
    virtual void SetUserSelectable(bool value) = 0;
};

struct IEMSectionExt : Rtl::IInterface {
    TN_INTERFACE(IEMSectionExt, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B11}");
    virtual void SetSectionClassName(const std::string& value) = 0;
};

// Subsections: the first GetFixedCount items are fixed, the rest user-selectable.
struct IEMSubSectionList : Rtl::IInterface {
    TN_INTERFACE(IEMSubSectionList, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B12}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IEMSubSection> GetSubSection(std::int32_t index) = 0;
    virtual Rtl::Intf<IEMSubSection> GetUserSelectable(std::int32_t index) = 0;
    virtual std::int32_t GetUserSelectableCount() = 0;
    // Appends a user-selectable subsection, inserts a fixed one after the fixed ones; the index used.
    virtual std::int32_t AddSubSection(IEMSubSection* subSection) = 0;
    virtual void Move(std::int32_t from, std::int32_t to) = 0;
    virtual void MoveUserSelectable(std::int32_t from, std::int32_t to) = 0;
    virtual std::int32_t GetFixedCount() = 0;
};

struct IEMSubSectionListExt : Rtl::IInterface {
    TN_INTERFACE(IEMSubSectionListExt, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B13}");
    virtual void DeleteSubSection(std::int32_t index) = 0;
};

struct IEMSectionList : Rtl::IInterface {
    TN_INTERFACE(IEMSectionList, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B14}");
    virtual Rtl::Intf<IEMSection> GetSection(std::int32_t index) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual void Move(std::int32_t from, std::int32_t to) = 0;
    virtual std::int32_t AddSection(IEMSection* section) = 0;
    virtual void DeleteSection(std::int32_t index) = 0;
};

struct IEMSectionListExt : IEMSectionList {
    TN_INTERFACE(IEMSectionListExt, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B15}");
    // Whether the list frees its sections.
    virtual void SetOwnsSections(bool value) = 0;
};

struct ISummarySubSectionList;

struct ISummarySection : Rtl::IInterface {
    TN_INTERFACE(ISummarySection, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B16}");
    virtual Rtl::Intf<IEMSectionList> GetSections() = 0;
    virtual bool GetSelected() = 0;
    virtual Rtl::Intf<ISummarySubSectionList> GetSubSummaries() = 0;
    virtual void SetSelected(bool value) = 0;
    virtual void BuildSummary(const std::string& sectionClassName, IEMSectionList* sections) = 0;
};

struct ISummarySubSection : Rtl::IInterface {
    TN_INTERFACE(ISummarySubSection, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B17}");
    virtual Rtl::Intf<IEMSubSectionList> GetSubSections() = 0;
    virtual bool GetSelected() = 0;
    virtual std::string GetSummaryClassName() = 0;
    virtual Rtl::Intf<ISummarySubSectionList> GetSubSummaries() = 0;
    virtual void SetSelected(bool value) = 0;
    // Fills the summary from the subsection: class, selection, name and its user-selectable children.
    virtual void BuildSummary(IEMSubSection* subSection) = 0;
    virtual void SetSelectedQuietly(bool value) = 0;
};

struct ISummarySectionList : Rtl::IInterface {
    TN_INTERFACE(ISummarySectionList, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B18}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ISummarySection> GetSummary(std::int32_t index) = 0;
    virtual void BuildFromSections(IEMSectionList* sections) = 0;
};

struct ISummarySubSectionList : Rtl::IInterface {
    TN_INTERFACE(ISummarySubSectionList, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B19}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ISummarySubSection> GetSummary(std::int32_t index) = 0;
    virtual void MergeSubSection(IEMSubSection* subSection) = 0;
};

struct IReportSettingsProperty : Rtl::IInterface {
    TN_INTERFACE(IReportSettingsProperty, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B1A}");
    virtual std::string GetReportSettings() = 0;
    virtual void SetReportSettings(const std::string& value) = 0;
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
