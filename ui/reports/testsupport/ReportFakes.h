/*
 * Builds a whole report out of in-memory string tables, so that tests can drive the report tool
 * with known content. Row sources feed subsections, subsections are grouped into sections, and the
 * report model hands these to the tool it owns. Subsections keep bare pointers to their sources,
 * so the sources must outlive the model. The service answers from static members, which tests fill
 * directly and which keep their contents from one test to the next. The remaining helpers load a
 * report service, find the templates and read a finished PDF back as text.
 */
#pragma once
// What the report tests and benchmarks share: object sources of the tests' own (rows of named values, standing in for the
// experiment's sources), sections and subsections, a report model object that owns a report tool, and a report
// service that names the template folder, class fields and chart designers.

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/Owned.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intZDReport.h"

#include <cstdio>
#include <filesystem>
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
    std::vector<std::vector<std::string>> Rows;
    int GetRowCount() override { return static_cast<int>(Rows.size()); }

protected:
    // The property name picks the column and the row number picks the inner vector. Both go
    // through at(), and a negative index becomes a huge unsigned one, so a bad row or column
    // raises std::out_of_range instead of reading outside the table. A row shorter than the
    // property list fails the same way, but only when one of its absent cells is read.
    Rtl::Variant DoGetValue(int row, const std::string& property) override {
        int column = IndexOfPropertyName(property);
        const std::string& v = Rows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
        // Only the cell that holds the marker raises, so one row can mix readable values with a
        // failing one.
        if (v == "!fail") throw std::runtime_error("value cannot be read");
        return Rtl::Variant(v);
    }
};

// Names and cells pair up by position: with properties {"Name", "Cycles"} and the row {"Amplify",
// "45"}, "Cycles" stands for the second cell, "45". Row widths are not checked here.
inline TRowSource* MakeSource(Rtl::TComponent* owner, const std::vector<std::string>& properties,
                              const std::vector<std::vector<std::string>>& rows) {
    auto* s = Rtl::New<TRowSource>(owner);
    s->SetPropertyNames(properties);
    s->Rows = rows;
    // Switched on last, so that whatever activation sets off finds the names and rows already in
    // place.
    s->SetActive(true);
    return s;
}

class TSubSection : public Rtl::TInterfacedObject, public BaseViews::IEMSubSection {
    TN_CLASS(TSubSection, Rtl::TInterfacedObject, BaseViews::IEMSubSection)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string Name, ReportName, ClassName_;
    bool Selected = true;
    // A bare pointer that keeps nothing alive: the creator of the source must hold it for as long
    // as this subsection may be asked for it.
    ViewKit::TQblObjectSource* Source = nullptr;
    std::vector<Rtl::Intf<BaseViews::IEMSubSection>> Children;
    Rtl::Intf<ViewKit::IQblObjectSource> GetObjectSource() override {
        // Without a source the answer is a null interface, which describes a subsection that has
        // no data of its own.
        return Source ? Rtl::Intf<ViewKit::IQblObjectSource>(static_cast<ViewKit::IQblObjectSource*>(Source)) : nullptr;
    }
    std::string GetName() override { return Name; }
    std::string GetReportName() override { return ReportName; }
    bool GetSelected() override { return Selected; }
    std::string GetSubSectionClassName() override { return ClassName_; }
    // Returned by value, so a caller walks its own list; children added later do not show up in a
    // list already handed out.
    std::vector<Rtl::Intf<BaseViews::IEMSubSection>> GetSubSections() override { return Children; }
};

// The optional raw pointer gives the concrete object back, so that a test can go on changing it,
// for instance by adding Children. It holds no reference and is good only while some interface to
// the subsection lives.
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

inline Rtl::Intf<BaseViews::IEMSection> Section(const std::string& name,
                                               std::vector<Rtl::Intf<BaseViews::IEMSubSection>> subs,
                                               bool selected = true) {
    // The subsections were taken by value and are moved in, so the section shares the subsection
    // objects with the caller but has a list of its own.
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
    // The tool is made and told about its report right here, so a report never exists without one.
    // Tool holds the reference, while ToolObject is the same object seen as its class, for tests
    // that need more than the interface offers.
    TReport() {
        auto* tool = Rtl::New<BaseViews::TReportBuilderIntf>();
        Tool = Rtl::Intf<BaseViews::IEMReportToolIntf>(static_cast<BaseViews::IEMReportToolIntf*>(tool));
        ToolObject = tool;
        Tool->SetReport(this);
    }
    // Released in the body, before any member is destroyed, so a tool that still looks at its
    // report while going away finds Sections and Header intact.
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
    // Does not wait: the first call sets Busy and answers true, and a second call before the
    // release answers false. Whoever got false must not call ReleaseReservation, because that
    // clears the flag unconditionally and would end the other caller's reservation.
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
    // The static members are shared by every instance, so a test can set them before the service
    // object exists. Nothing in this class resets them, so a test that needs other values has to
    // assign them itself.
    static inline std::string Directory;
    static inline std::map<std::string, std::vector<std::string>> ClassFields;
    // These are counted references in static storage, so a designer stays alive until its entry is
    // removed or the program ends.
    static inline std::map<std::string, Rtl::Intf<BaseViews::IEMReportChartDesignerIntf>> Designers;
    std::string GetReportFilesDirectory() override { return Directory; }
    std::vector<std::string> GetClassFields(const std::string& className) override {
        // Looked up with find, because operator[] would add an empty entry for each unknown class.
        // An unknown class simply has no fields.
        auto it = ClassFields.find(className);
        return it == ClassFields.end() ? std::vector<std::string>{} : it->second;
    }
    Rtl::Intf<BaseViews::IEMReportChartDesignerIntf> GetChartDesignIntf(const std::string& name) override {
        auto it = Designers.find(name);
        return it == Designers.end() ? nullptr : it->second;
    }
    // Names are appended to what the caller's list already holds, and they arrive sorted because
    // the map is ordered by name.
    void GetChartDesignIntfList(std::vector<std::string>& names) override {
        for (auto& [name, designer] : Designers) names.push_back(name);
    }
};

// Runs during static initialisation, so the alias is known before a harness asks for the service
// by that name. Being inline, it registers once for the program, however many files include this
// header.
inline const Rtl::TClassAliasRegistrar RegisterTestReportService(TReportService::StaticClass(), "TestReportService");

// The framework with the report service loaded on the templates' folder.
struct TReportFramework {
    // The directory is set before the load, so the service can answer for it from its first
    // moment. The builder's directory state belongs to the class and not to an object, so it is
    // cleared here against leftovers from an earlier test.
    explicit TReportFramework(const std::string& directory) {
        TReportService::Directory = directory;
        BaseViews::TReportBuilderIntf::ClearReportDirectory();
        Harness.Load("TestReportService");
    }
    // The body runs before Harness is destroyed, so the clearing happens while the service is
    // still loaded, and the next test starts without this folder.
    ~TReportFramework() { BaseViews::TReportBuilderIntf::ClearReportDirectory(); }
    TnTest::TServiceHarness Harness;
};

// The text of a PDF as pdftotext lays it out; the fonts' "ff" ligature is given back as two letters.
inline std::string PdfText(const std::string& file) {
    std::string out;
    FILE* p = popen(("pdftotext -layout '" + file + "' -").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    // Each turn replaces three bytes by two letters that cannot form the sequence again, so the
    // loop ends once none is left.
    for (std::size_t at; (at = out.find("\xEF\xAC\x80")) != std::string::npos;) out.replace(at, 3, "ff");
    return out;
}

// The templates the program ships (beside this folder).
inline std::string TemplateFolder() {
    // Goes up from this header's own path: /src/ui/reports/testsupport/ReportFakes.h gives
    // /src/ui/reports/templates/. A relative __FILE__ is resolved against the current directory,
    // so such a build must run from where the path holds. The closing slash lets a file name be
    // appended directly.
    return (std::filesystem::absolute(std::filesystem::path(__FILE__)).parent_path().parent_path() / "templates")
               .lexically_normal()
               .string() +
           "/";
}

// The application's report service loaded into the harness over the shipped templates, the report directory
// emptied first (the start of the analysis report tests).
inline Rtl::Intf<BaseViews::IEMReportService> LoadReportService(TnTest::TServiceHarness& harness) {
    // The setting has to be written before the load, so that it is there when the service starts.
    harness.ConfigFolder("KORAL_Report_Service")->SetValueByName("ReportFilesDirectory", TemplateFolder());
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
    return Rtl::Supports<BaseViews::IEMReportService>(harness.Load("KORAL_Report_Service"));
}

// The registered sub-sections by name with their templates, children after their parent.
inline std::vector<std::pair<std::string, std::string>> RegisteredSubSections(BaseViews::IEMReportService* reports) {
    Rtl::TStringList names, files, classes;
    reports->GetReportSubSectionList(&names, &files, &classes);
    std::vector<std::pair<std::string, std::string>> found;
    // The lists run in parallel, so one index joins a name to its template; the class names are
    // fetched because the call fills them, and are then dropped.
    for (int i = 0; i < names.Count(); ++i) found.emplace_back(names.Strings(i), files.Strings(i));
    return found;
}

// An experiment's report: header, run, protocol with programs and their segments, samples, instrument,
// history and any number of analyses (header, subset and notes each), over sources of the tests' own that stand
// in for the experiment's.
struct TExperimentReport {
    // Builds the sources first, then the model over them. With the default of no analyses the
    // report ends at the revision history.
    explicit TExperimentReport(int samples = 96, const std::string& experimentName = "Exp 2026-12-17", int analyses = 0) {
        // Created without an owner, so the destructor has to free it, and every source made below
        // goes with it.
        holder = Rtl::New<ReportKit::TRbReport>(nullptr);
        auto* header = MakeSource(holder, {"Name"}, {{experimentName}});
        auto* run = MakeSource(holder, {"Name", "ExpOwner", "StartTime", "EndTime"},
                               {{"Run 1", "lab", "2026-12-17 08:00", "2026-12-17 09:10"}});
        auto* protocol = MakeSource(holder, {"Name", "Programs"}, {{"Standard", "2"}});
        auto* programs = MakeSource(holder, {"Name", "Cycles", "AnalysisMode"},
                                    {{"Denature", "1", "None"}, {"Amplify", "45", "Quantification"}});
        std::vector<std::vector<std::string>> rows;
        // Positions run along rows of twelve: i = 0 gives A1, 11 gives A12, 12 gives B1 and 95
        // gives H12, so the default of 96 samples fills A1 to H12.
        for (int i = 0; i < samples; ++i)
            rows.push_back({std::to_string(i + 1), "Sample " + std::to_string(i + 1),
                            std::string(1, char('A' + i / 12)) + std::to_string(i % 12 + 1), "", "All Samples"});
        auto* sampleSource = MakeSource(holder, {"SampleID", "Name", "PosAsStr", "RepOf", "SubsetName"}, rows);
        auto* instrument = MakeSource(holder, {"InstrumentType", "InstrumentId"}, {{"Plate 96", "SN 1"}});
        auto* history = MakeSource(holder, {"DateTime", "User", "Change"}, {{"2026-12-17", "lab", "Created"}});
        auto* report = Rtl::New<TReport>();
        // The counted reference is taken as soon as the report exists; raw only gives access to
        // its class.
        model = Rtl::Intf<BaseViews::IEMReport>(static_cast<BaseViews::IEMReport*>(report));
        raw = report;
        report->Header = SubSection("Experiment Header", "ExperimentHeader.rtm", "Experiment", header);
        auto* segments = MakeSource(holder, {"Target", "Hold", "Slope", "AcquisitionMode"},
                                    {{"95", "00:10", "4.4", "None"}, {"60", "00:30", "2.2", "Single"}});
        // The raw pointers are needed because children are added after creation. The result is
        // three levels deep: Protocol holds Programs, and Programs holds Segments.
        TSubSection* programRaw = nullptr;
        Rtl::Intf<BaseViews::IEMSubSection> programSub =
            SubSection("Programs", "Program.rtm", "Run Program", programs, true, &programRaw);
        programRaw->Children.push_back(SubSection("Segments", "Segment.rtm", "RunSegment", segments));
        TSubSection* protocolRaw = nullptr;
        Rtl::Intf<BaseViews::IEMSubSection> protocolSub = SubSection("Protocol", "Protocol.rtm", "Protocol", protocol, true, &protocolRaw);
        protocolRaw->Children.push_back(programSub);
        report->Sections = {
            Section("Run", {SubSection("Run", "ExperimentData.rtm", "Run", run)}),
            Section("Protocol", {protocolSub}),
            Section("Samples", {SubSection("Samples", "SampleList.rtm", "EMSample", sampleSource)}),
            Section("Instrument", {SubSection("Instrument", "Instrument.rtm", "Instrument", instrument)}),
            Section("Revision History", {SubSection("Revision History", "Change.rtm", "History", history)}),
        };
        // Counts from 1, so two analyses are called "Analysis 1" and "Analysis 2". The name also
        // starts each subsection's name, which keeps the headers, subsets and notes of different
        // analyses apart.
        for (int a = 1; a <= analyses; ++a) {
            const std::string name = "Analysis " + std::to_string(a);
            auto* head = MakeSource(holder, {"AnalysisName", "AnalysisType", "Created"}, {{name, "Abs Quant", "2026-12-17"}});
            auto* subset = MakeSource(holder, {"SubsetName", "SampleCount"}, {{"All Samples", std::to_string(samples)}});
            auto* notes = MakeSource(holder, {"Notes"}, {{"Notes of " + name}});
            report->Sections.push_back(Section(name, {SubSection(name + " Header", "AnalysisHeader.rtm", "Analysis", head),
                                                      SubSection(name + " Subset", "AnalysisSubset.rtm", "Subset", subset),
                                                      SubSection(name + " Notes", "AnalysisNotes.rtm", "Analysis", notes)}));
        }
        report->Tool->SetObjectName(experimentName);
    }
    // The order matters: the model goes first because its subsections point at the sources without
    // owning them, and only then is the holder freed together with those sources.
    ~TExperimentReport() {
        raw = nullptr;
        model = nullptr;
        holder->Free();
    }
    ReportKit::TRbReport* holder; // owns the sources
    Rtl::Intf<BaseViews::IEMReport> model;
    // The same object as model, valid only while model holds it.
    TReport* raw;
    // Lent without a reference: the pointer is good for as long as the report keeps its tool.
    BaseViews::IEMReportToolIntf* tool() { return raw->Tool.get(); }
    BaseViews::TReportBuilderIntf* builder() { return raw->ToolObject; }
};

} // namespace ReportsTestSupport
