/*
 * Declares a settings object with one logo switch and a service that keeps what is registered with
 * it in vectors searched by name. Callers add entries through the Register methods, take them out
 * through the Unregister methods and ask for reports, sections and tools through the Get methods.
 * Sections own their subsection records, while the remaining registrations are names paired with a
 * string or a list of strings. Subsections named by configuration are kept apart from the
 * registered ones. Some accessors hand out const references to these members, so such a reference
 * must not outlive the service.
 */
#pragma once
// The report service ("KORAL_Report_Service"): the registry that reporting packages fill (report object
// interfaces, sections and subsections with their templates, class fields, chart designers, report classes,
// header templates), the folder of report templates, and the builder of reports, sections and report tools.
// Also the persistent report settings ("RptSettings").

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "model/intDUDuvModel.h"
#include "ui/reports/impZDReport.h"
#include "ui/reports/intZDReport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace BaseAppViews {

class TReportSettings : public BaseModel::TEMPersistent, public BaseViews::IReportSettings {
    TN_CLASS(TReportSettings, BaseModel::TEMPersistent, BaseViews::IReportSettings)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    void Constructed() override;
    // The version is the one the stream was written with, so a change to the stored fields has to
    // keep older versions readable here.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    bool GetShowLogoOnReport() override { return FShowLogoOnReport; }
    void SetShowLogoOnReport(bool value) override;

private:
    // The logo is shown until a stream or SetShowLogoOnReport says otherwise.
    bool FShowLogoOnReport = true;
};

class TEMReportService : public BaseRuntime::TService, public BaseViews::IEMReportService {
    TN_CLASS(TEMReportService, BaseRuntime::TService, BaseViews::IEMReportService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    TEMReportService();
    ~TEMReportService() override;
    void BeforeDestruction() override;

    // Returns a copy, so a caller may keep or change the text without touching the service's
    // folder.
    std::string GetReportFilesDirectory() override { return FReportFilesDirectory; }
    std::vector<std::string> GetClassFields(const std::string& className) override;
    Rtl::Intf<BaseViews::IEMReportChartDesignerIntf> GetChartDesignIntf(const std::string& name) override;
    void GetChartDesignIntfList(std::vector<std::string>& names) override;
    Rtl::Intf<BaseViews::IReportSettings> GetReportSetings() override { return FReportSettings; }
    // Replaces the held settings object as a whole; GetReportSetings hands out this same object,
    // not a copy of its values.
    void SetReportSettings(BaseViews::IReportSettings* value) override { FReportSettings = value; }
    // The two overloads differ only in their pointer type, so a bare nullptr argument is ambiguous
    // and does not compile; pass a typed pointer.
    Rtl::Intf<BaseViews::IEMReportObjectIntf> GetObjectIntf(BaseModel::IEMRoot* object) override;
    Rtl::Intf<BaseViews::IEMReportObjectIntf> GetObjectIntf(BaseRuntime::IObjectClass* objectClass) override;
    void GetReport(BaseModel::IEMRoot* object, Rtl::Intf<BaseViews::IEMReport>& report) override;
    Rtl::Intf<BaseViews::IEMSection> GetReportSection(BaseViews::IEMReport* report, const std::string& sectionName) override;
    void GetReportSubSectionList(Rtl::TStrings* names, Rtl::TStrings* files, Rtl::TStrings* classes) override;
    Rtl::Intf<BaseViews::IEMReportToolIntf> GetToolInterface(const std::string& objectName) override;
    bool IsPrintable(const std::string& name) override;
    void RegisterClassFields(const std::string& className, const std::vector<std::string>& fields) override;
    void RegisterChartDesignerIntf(const std::string& name, Rtl::TClass cls) override;
    void RegisterHeaderName(const std::string& className, const std::string& headerName) override;
    void RegisterObjectIntf(const std::string& className, Rtl::TClass cls) override;
    void RegisterReportClass(const std::string& className, const std::string& reportClassId) override;
    void RegisterSubSection(const std::string& section, const std::string& subSection,
                            const std::string& subSectionClassName, const std::string& fileName,
                            bool userSelectable) override;
    // This overload adds the parent before the final flag. Both arguments are needed: a
    // five-argument call that ends in a string literal picks the overload above, because the
    // literal converts to bool, and the parent text is lost as a true userSelectable.
    void RegisterSubSection(const std::string& section, const std::string& subSection,
                            const std::string& subSectionClassName, const std::string& fileName,
                            const std::string& parent, bool userSelectable) override;
    void UnregisterChartDesignerIntf(const std::string& name) override;
    void UnregisterClassFields(const std::string& className) override;
    void UnregisterObjectIntf(const std::string& className) override;
    void UnregisterReportClass(const std::string& className) override;
    void UnregisterSection(const std::string& section) override;
    void UnregisterSubSection(const std::string& section, const std::string& subSection,
                              const std::string& className, const std::string& fileName) override;

    // A subsection named in the configuration by its template file and class.
    struct TCfgSubSectionInfo {
        std::string FileName;
        std::string SubSectionClassName;
    };
    // Refers to the member itself rather than a snapshot, so copy the list if it has to survive
    // later changes.
    const std::vector<TCfgSubSectionInfo>& DefaultSubSections() const { return FDefaultSubSections; }
    const std::vector<TCfgSubSectionInfo>& ExcludedSubSections() const { return FExcludedSubSections; }

    using TSubSectionEntries = std::vector<std::pair<std::string, std::unique_ptr<BaseViews::TSubSectionData>>>;
    // The subsections are held by unique_ptr, so an entry can be moved but not copied. Growing or
    // reordering the list moves the pointers only, and the address of a TSubSectionData stays
    // valid until its own element is removed.
    struct TSectionEntry {
        std::string Name;
        TSubSectionEntries SubSections;
    };
    // The registered sections, in registration order.
    const std::vector<TSectionEntry>& Sections() const { return FSections; }

protected:
    void DoLoaded() override;

private:
    using TNameValues = std::vector<std::pair<std::string, std::string>>;
    static int IndexOfName(const TNameValues& lines, const std::string& name);
    // The result points into FSections. Adding or removing a section can move the elements, so use
    // the pointer before the next such change and do not store it.
    TSectionEntry* FindSection(const std::string& name);
    void AddClass(Rtl::TClass cls);
    void ReleaseClass(const std::string& className);
    void ReadSubSectionList(const std::string& folderName, std::vector<TCfgSubSectionInfo>& list);
    bool IsExcluded(const std::string& className, const std::string& fileName) const;
    bool IsDefault(const std::string& className, const std::string& fileName) const;
    // Entries are passed by const reference and stay owned by their section; list receives the
    // result. The parentSelected flag carries the parent's selection into the call.
    void AddSubSections(BaseViews::IEMSubSectionList* list, const TSubSectionEntries& entries, bool parentSelected,
                        BaseModel::IEMRoot* owner);

    std::vector<TSectionEntry> FSections;
    // A vector of pairs keeps insertion order and does not reject a repeated name by itself, so
    // uniqueness depends on the code that adds to it.
    TNameValues FObjectIntfs;
    std::vector<std::pair<std::string, std::vector<std::string>>> FClassFields;
    TNameValues FChartDesignIntfs;
    TNameValues FReportClasses;
    TNameValues FHeaderNames;
    std::string FReportFilesDirectory;
    std::vector<TCfgSubSectionInfo> FDefaultSubSections;
    std::vector<TCfgSubSectionInfo> FExcludedSubSections;
    // Held as an interface, so any IReportSettings implementation can stand here, not just
    // TReportSettings.
    Rtl::Intf<BaseViews::IReportSettings> FReportSettings;
    std::vector<std::string> FAddedClasses;
};

namespace impZDReportService {
// The template folder of a configured value: empty gives the program folder's "../Rpt/", a value starting with
// "." is relative to the program folder; made absolute where the folder exists; always ending in "/".
std::string ResolveReportFolder(const std::string& configured, const std::string& programFolder);
} // namespace impZDReportService

} // namespace BaseAppViews
