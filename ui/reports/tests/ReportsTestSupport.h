/*
 * Gives report code an in-memory model to read from, filled by setting public fields. A report
 * hands out its header and sections, sections hand out subsections, and a subsection may lead to a
 * row source whose values are fetched by row and property name. The service takes its answers from
 * static members, because it is loaded by name and tests do not hold the instance. Those members
 * keep their contents from one test to the next, so a test has to set what it relies on.
 */
#pragma once
// What the report tests share: object sources of the tests' own (rows of named values, standing in for the
// experiment's sources), sections and subsections, a report model object that owns a report tool, and a report
// service that names the template folder, class fields and chart designers.

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/TestData.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intZDReport.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ReportsTestSupport {

// Rows of values by property name; a value "!fail" raises when read.
class TRowSource : public ViewKit::TQblObjectSource {
    TN_CLASS(TRowSource, ViewKit::TQblObjectSource)
public:
    explicit TRowSource(Rtl::TComponent* owner = nullptr) : ViewKit::TQblObjectSource(owner) {}
    // Each row lists its values in the order of the property names. Changing this directly sends
    // no notification, so a pipeline keeps its old count until it is told.
    std::vector<std::vector<std::string>> Rows;
    int GetRowCount() override { return static_cast<int>(Rows.size()); }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override {
        int column = IndexOfPropertyName(property);
        // Both lookups use at(), so a row past the end, a row with too few values or a negative
        // index turned into a huge one throws std::out_of_range instead of reading stray memory.
        const std::string& v = Rows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
        if (v == "!fail") throw std::runtime_error("value cannot be read");
        return Rtl::Variant(v);
    }
};

inline TRowSource* MakeSource(Rtl::TComponent* owner, const std::vector<std::string>& properties,
                              const std::vector<std::vector<std::string>>& rows) {
    auto* s = Rtl::New<TRowSource>(owner);
    s->SetPropertyNames(properties);
    s->Rows = rows;
    // Activation comes last, so the source already has its names and rows when it becomes active.
    s->SetActive(true);
    return s;
}

class TSubSection : public Rtl::TInterfacedObject, public BaseViews::IEMSubSection {
    TN_CLASS(TSubSection, Rtl::TInterfacedObject, BaseViews::IEMSubSection)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string Name, ReportName, ClassName_;
    bool Selected = true;
    // Not owned: the source normally belongs to a component and must live as long as this
    // subsection can be asked for it.
    ViewKit::TQblObjectSource* Source = nullptr;
    std::vector<Rtl::Intf<BaseViews::IEMSubSection>> Children;
    Rtl::Intf<ViewKit::IQblObjectSource> GetObjectSource() override {
        // The source is wrapped anew for each call, and a subsection without one returns a null
        // interface, which callers have to expect.
        return Source ? Rtl::Intf<ViewKit::IQblObjectSource>(static_cast<ViewKit::IQblObjectSource*>(Source)) : nullptr;
    }
    std::string GetName() override { return Name; }
    std::string GetReportName() override { return ReportName; }
    bool GetSelected() override { return Selected; }
    std::string GetSubSectionClassName() override { return ClassName_; }
    // The list is copied but its elements are shared, so a caller can change its own list without
    // affecting this one, while changes to a child are seen by both.
    std::vector<Rtl::Intf<BaseViews::IEMSubSection>> GetSubSections() override { return Children; }
};

// Builds a subsection in one call so that trees can be written as nested expressions. The optional
// raw pointer lets a test alter the object afterwards; it holds no reference and is valid only
// while some interface still does.
inline Rtl::Intf<BaseViews::IEMSubSection> SubSection(const std::string& name, const std::string& reportName,
                                                     const std::string& className,
                                                     ViewKit::TQblObjectSource* source = nullptr,
                                                     bool selected = true, TSubSection** raw = nullptr) {
    auto* s = Rtl::New<TSubSection>();
    s->Name = name;
    s->ReportName = reportName;
    s->ClassName_ = className;
    s->Source = source;
    s->Selected = selected;
    if (raw) *raw = s;
    return Rtl::Intf<BaseViews::IEMSubSection>(static_cast<BaseViews::IEMSubSection*>(s));
}

class TSection : public Rtl::TInterfacedObject, public BaseViews::IEMSection {
    TN_CLASS(TSection, Rtl::TInterfacedObject, BaseViews::IEMSection)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string Name;
    bool Selected = true;
    std::vector<Rtl::Intf<BaseViews::IEMSubSection>> Subs;
    std::string GetName() override { return Name; }
    bool GetSelected() override { return Selected; }
    std::vector<Rtl::Intf<BaseViews::IEMSubSection>> GetSubSections() override { return Subs; }
};

// The subsections are taken by value and moved in, so a temporary list costs no extra copy of its
// references.
inline Rtl::Intf<BaseViews::IEMSection> Section(const std::string& name,
                                               std::vector<Rtl::Intf<BaseViews::IEMSubSection>> subs,
                                               bool selected = true) {
    auto* s = Rtl::New<TSection>();
    s->Name = name;
    s->Subs = std::move(subs);
    s->Selected = selected;
    return Rtl::Intf<BaseViews::IEMSection>(static_cast<BaseViews::IEMSection*>(s));
}

// A report model object that owns its tool and serialises requests with a busy flag.
class TReport : public Rtl::TInterfacedObject, public BaseViews::IEMReport, public BaseViews::IEMReportImpl {
    TN_CLASS(TReport, Rtl::TInterfacedObject, BaseViews::IEMReport, BaseViews::IEMReportImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TReport() {
        auto* tool = Rtl::New<BaseViews::TReportBuilderIntf>();
        // The same tool is kept twice: Tool holds the reference that keeps it alive, and
        // ToolObject gives tests access to members the interface lacks.
        Tool = Rtl::Intf<BaseViews::IEMReportToolIntf>(static_cast<BaseViews::IEMReportToolIntf*>(tool));
        ToolObject = tool;
        Tool->SetReport(this);
    }
    // The tool is released while the report's sections and header still exist. ToolObject must not
    // be used after this unless something else holds the tool.
    ~TReport() override { Tool = nullptr; }
    std::vector<Rtl::Intf<BaseViews::IEMSection>> Sections;
    Rtl::Intf<BaseViews::IEMSubSection> Header;
    bool ShowLogo = true;
    bool Busy = false;
    Rtl::Intf<BaseViews::IEMReportToolIntf> Tool;
    BaseViews::TReportBuilderIntf* ToolObject = nullptr;
    std::vector<Rtl::Intf<BaseViews::IEMSection>> GetSections() override { return Sections; }
    Rtl::Intf<BaseViews::IEMSubSection> GetHeader() override { return Header; }
    bool GetShowLogo() override { return ShowLogo; }
    Rtl::Intf<BaseViews::IEMReportToolIntf> GetToolIntf() override { return Tool; }
    // The first caller gets the reservation and later ones get false until it is released.
    // Reservations are not counted, so a single release frees the report.
    bool ReserveReport() override {
        if (Busy) return false;
        Busy = true;
        return true;
    }
    void ReleaseReservation() override { Busy = false; }
};

class TReportService : public BaseRuntime::TService, public BaseViews::IEMReportService {
    TN_CLASS(TReportService, BaseRuntime::TService, BaseViews::IEMReportService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    static inline std::string Directory;
    // Field names by class name, in the order in which a pipeline should show them. Entries stay
    // after a test ends.
    static inline std::map<std::string, std::vector<std::string>> ClassFields;
    static inline std::map<std::string, Rtl::Intf<BaseViews::IEMReportChartDesignerIntf>> Designers;
    std::string GetReportFilesDirectory() override { return Directory; }
    std::vector<std::string> GetClassFields(const std::string& className) override {
        auto it = ClassFields.find(className);
        // An unknown class gives an empty list and not an error.
        return it == ClassFields.end() ? std::vector<std::string>{} : it->second;
    }
    Rtl::Intf<BaseViews::IEMReportChartDesignerIntf> GetChartDesignIntf(const std::string& name) override {
        auto it = Designers.find(name);
        // An unknown name gives a null interface, so the caller has to check before using it.
        return it == Designers.end() ? nullptr : it->second;
    }
    void GetChartDesignIntfList(std::vector<std::string>& names) override {
        // Names are appended in the map's sorted order, and whatever the caller already had in the
        // list is kept.
        for (auto& [name, designer] : Designers) names.push_back(name);
    }
};

// The framework with the report service loaded on the templates' folder.
struct TReportFramework {
    explicit TReportFramework(const std::string& directory) {
        // The folder is set and the tool's static directory cleared before the service loads, so
        // that nothing can pick up the folder of an earlier test.
        TReportService::Directory = directory;
        BaseViews::TReportBuilderIntf::ClearReportDirectory();
        Harness.Load("TestReportService");
    }
    // The destructor's body runs before the Harness member is destroyed, so the directory is
    // cleared while the service is still loaded.
    ~TReportFramework() { BaseViews::TReportBuilderIntf::ClearReportDirectory(); }
    TnTest::TServiceHarness Harness;
};

// The templates the program ships.
inline std::string TemplateFolder() {
    std::string here = TnTest::DataPath(__FILE__, "");
    // Cuts the path at its last "/tests/" and goes to the neighbouring folder, so
    // "x/ui/reports/tests/" becomes "x/ui/reports/templates/". If that part is absent, rfind gives
    // npos and the whole path is kept in front of "/templates/".
    return here.substr(0, here.rfind("/tests/")) + "/templates/";
}

} // namespace ReportsTestSupport
