/*
 * Lets tests see what the report model asks of its tool, and build sections through the program's
 * own factory. While a TToolAlias lives, code that creates the tool by its alias gets a recorder,
 * and each recorder appends to one shared list. The guard empties that list when it is built, so a
 * test creates the guard first, then acts, then reads the calls.
 */
#pragma once
// What the report-model tests share: the framework with the schema and the experiment-model service, a report
// tool that records what it is asked (registered as "ReportToolIntf" while a guard lives, the real tool put
// aside), and helpers that make sections and subsections.

#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "ui/reports/impZDReport.h"
#include "ui/reports/intZDReport.h"

#include <string>
#include <vector>

namespace ReportsTestSupport {

// Every request of every recording tool, in order ("GenerateReport", "SetReport", ...).
inline std::vector<std::string>& ToolCalls() {
    // Created at first use and shared by every file that includes this header. Its contents
    // outlast the guard, so calls can still be checked after it is gone.
    static std::vector<std::string> calls;
    return calls;
}

class TRecordingTool : public Rtl::TInterfacedObject, public BaseViews::IEMReportToolIntf {
    TN_CLASS(TRecordingTool, Rtl::TInterfacedObject, BaseViews::IEMReportToolIntf)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Static, so that a test can choose the count for tools that the program creates out of its
    // reach. A changed value stays for later tests.
    static inline int PageCount = 3;
    std::string ObjectName;
    // The comma notes the call first and then yields the fixed answer.
    int GetCurrentPage() override { return Note("GetCurrentPage"), 1; }
    int GetPageCount() override { return Note("GetPageCount"), PageCount; }
    // Reading and setting the object name leave no trace in the list; a test checks ObjectName
    // instead.
    std::string GetObjectName() override { return ObjectName; }
    void CancelReport() override { Note("CancelReport"); }
    void DisablePreview() override { Note("DisablePreview"); }
    void EnablePreview() override { Note("EnablePreview"); }
    void FirstPage() override { Note("FirstPage"); }
    void FreePreview() override { Note("FreePreview"); }
    void GenerateReport() override { Note("GenerateReport"); }
    void LastPage() override { Note("LastPage"); }
    void NextPage() override { Note("NextPage"); }
    void PreviousPage() override { Note("PreviousPage"); }
    // The argument becomes part of the entry: GotoPage(4) is noted as "GotoPage 4".
    void GotoPage(int pageNo) override { Note("GotoPage " + std::to_string(pageNo)); }
    void Print() override { Note("Print"); }
    void SetObjectName(const std::string& value) override { ObjectName = value; }
    void SetReport(BaseViews::IEMReport*) override { Note("SetReport"); }
    void SetupPreview(UiKit::TWinControl*, std::function<void(Rtl::TObject*)>) override { Note("SetupPreview"); }
    void UpdateReport() override { Note("UpdateReport"); }
    // The two overloads can be told apart: a zoom type is noted as plain "Zoom", while a
    // percentage of 150 gives "Zoom 150".
    void Zoom(BaseViews::TZoomType) override { Note("Zoom"); }
    void Zoom(int percent) override { Note("Zoom " + std::to_string(percent)); }

private:
    static void Note(const std::string& call) { ToolCalls().push_back(call); }
};

// While it lives, "ReportToolIntf" names the recording tool (or another class); the real tool comes back after.
class TToolAlias {
public:
    // The previous class has to leave the alias before the new one takes it. A null class leaves
    // the alias without any class, for testing a missing tool. A nested guard finds the outer
    // one's class as the previous one and gives it back at its end.
    explicit TToolAlias(Rtl::TClass cls = &TRecordingTool::StaticClass()) : FClass(cls) {
        FPrevious = Rtl::GetClass("ReportToolIntf");
        if (FPrevious) Rtl::UnRegisterClassAlias(*FPrevious, "ReportToolIntf");
        if (FClass) Rtl::RegisterClassAlias(*FClass, "ReportToolIntf");
        ToolCalls().clear();
    }
    ~TToolAlias() {
        if (FClass) Rtl::UnRegisterClassAlias(*FClass, "ReportToolIntf");
        if (FPrevious) Rtl::RegisterClassAlias(*FPrevious, "ReportToolIntf");
    }
    // A copy would unregister and restore the alias a second time.
    TToolAlias(const TToolAlias&) = delete;
    TToolAlias& operator=(const TToolAlias&) = delete;

private:
    Rtl::TClass FClass;
    Rtl::TClass FPrevious = nullptr;
};

inline Rtl::Intf<BaseViews::IEMReportToolIntf> NewRecordingTool() {
    auto* t = Rtl::New<TRecordingTool>();
    return Rtl::Intf<BaseViews::IEMReportToolIntf>(static_cast<BaseViews::IEMReportToolIntf*>(t));
}

// The schema and the experiment-model service on the fake framework.
struct TModelFramework {
    TModelFramework() {
        // The schema is loaded ahead of the model service, and AfterLoad comes once both are in.
        Harness.Load("Schema");
        Harness.Load("KORAL_Experiment_Model");
        Harness.Manager->AfterLoad();
    }
    TnTest::TServiceHarness Harness;
};

inline Rtl::Intf<BaseViews::IEMSubSection> NewSubSection(const std::string& name, const std::string& className,
                                                        const std::string& reportName, bool userSelectable,
                                                        int tag = 0, const std::string& description = {}) {
    Rtl::Intf<BaseViews::IEMSubSection> s =
        Rtl::Supports<BaseViews::IEMSubSection>(BaseViews::impZDReport::CreateReportObject("Report SubSection", nullptr, name));
    // The settings are spread over two interfaces of one object: class name, report name and
    // selectability go through the extended one, tag and description through the plain one.
    auto ext = Rtl::Supports<BaseViews::IEMSubSectionExt>(s);
    ext->SetSubSectionClassName(className);
    ext->SetReportName(reportName);
    ext->SetUserSelectable(userSelectable);
    s->SetTag(tag);
    s->SetDescription(description);
    return s;
}

inline Rtl::Intf<BaseViews::IEMSection> NewSection(const std::string& name, const std::string& className,
                                                  const std::string& description = {}) {
    Rtl::Intf<BaseViews::IEMSection> s =
        Rtl::Supports<BaseViews::IEMSection>(BaseViews::impZDReport::CreateReportObject("Report Section", nullptr, name));
    // The extended interface is needed for this one call only, so it is not kept.
    Rtl::Supports<BaseViews::IEMSectionExt>(s)->SetSectionClassName(className);
    s->SetDescription(description);
    return s;
}

} // namespace ReportsTestSupport
