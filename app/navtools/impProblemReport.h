#pragma once
// Problem reports (class alias "ProblemReporting"): a navigator tool that gathers, for the selected object, the
// stored objects and the logs needed to examine a problem with it, lets the user check the list, type notes and
// choose the file in the problem-report form, and writes everything into one ZIP archive ("ProbRpt_" + time
// stamp + ".ipr"). Nothing is sent anywhere; credentials never enter an archive.

#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "platform/rtl/DateTimeFormat.h"
#include "ui/shell/intZDApplication.h"
#include "ui/shell/intZDNavigator.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace BaseAppViews {

struct IProblemReportService : BaseRuntime::IService {
    TN_INTERFACE(IProblemReportService, "{0E6A3C51-7D24-4B8E-9F15-2A6C8D0B3E71}");
    // The registered problem-report form class (a TfrmBaseProblemReport descendant); none at start.
    virtual Rtl::TClass GetFormClass() = 0;
    virtual void SetFormClass(Rtl::TClass value) = 0;
};

// What an experiment used, as the report gathers it: its colour compensations (source identifier, display
// name), the names of the templates applied to it, its run's instrument and its own identifier.
struct TExperimentUse {
    std::vector<std::pair<std::string, std::string>> ColorCompensations;
    std::vector<std::string> Templates;
    std::string InstrumentId;
    std::string UID;
};

// What a problem report holds before it is written.
struct TProblemReportContent {
    std::vector<Rtl::Intf<Rtl::IInterface>> Objects;
    std::vector<std::string> Files;
    std::string Notes;
    // Appends a line (CR LF between lines), keeping the text within 65,535 characters.
    void AddNote(const std::string& line);
};

class TProblemReportService : public BaseRuntime::TService,
                              public BaseViews::IZDNavTool,
                              public BaseViews::IZDNavToolList,
                              public BaseViews::IZDNavToolService,
                              public IProblemReportService {
    TN_CLASS(TProblemReportService, BaseRuntime::TService, BaseViews::IZDNavTool, BaseViews::IZDNavToolList,
             BaseViews::IZDNavToolService, IProblemReportService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    TProblemReportService() = default;

    // IZDNavTool (AppliesTo is IsEnabled for the node, GetEnabled IsVisible)
    std::string GetCaption() override { return "Problem Reporting"; }
    // EEMException 1179 without a registered form class.
    void Execute(BaseViews::IEMTreeNode* node) override;
    bool ShowsDialog() override { return true; }
    bool AppliesTo(BaseViews::IEMTreeNode* node) override { return IsEnabled(node); }
    bool GetEnabled() override { return IsVisible(nullptr); }
    bool IsEnabled(BaseViews::IEMTreeNode* node);
    bool IsVisible(BaseViews::IEMTreeNode* node);
    // IZDNavToolList: the service itself is the one tool.
    std::int32_t GetCount() override { return 1; }
    Rtl::Intf<BaseViews::IZDNavTool> GetItem(std::int32_t index) override;
    // IZDNavToolService
    Rtl::Intf<BaseViews::IZDNavToolList> GetTools() override;
    // IProblemReportService
    Rtl::TClass GetFormClass() override { return FFormClass; }
    void SetFormClass(Rtl::TClass value) override { FFormClass = value; }

    // The steps of Execute, for hosts and tests.
    void NeedServices();
    Rtl::Intf<BaseViews::IEMApplication> GetApplication() { return FApplication; }
    // The node's object and, for an experiment, what it used; the event log and its style sheets.
    void Gather(BaseViews::IEMTreeNode* node, TProblemReportContent& content);
    // Adds a gathered object; one that holds credentials (a user) is named in the notes instead.
    void AddObject(Rtl::IInterface* object, TProblemReportContent& content);
    // What the experiment used; the stored objects, logs and notes for it.
    static TExperimentUse UseOf(Rtl::IInterface* experiment);
    void GatherUse(const TExperimentUse& use, TProblemReportContent& content);
    // "Logs" beside the program file unless set (tests).
    std::string LogsFolder() const;
    void SetLogsFolder(const std::string& value) { FLogsFolder = value; }

    // "ProbRpt_" + the time formatted "dd-MMM-yyyy_hhnnss".
    static std::string ReportStamp(Rtl::TDateTime when);
    // The user's desktop folder (XDG's) + the stamp + ".ipr"; without a desktop folder the home folder, without
    // that the temporary folder.
    static std::string ProposedFileName(Rtl::TDateTime when);
    static std::string DesktopFolder();
    // The system temporary folder (TMPDIR, else /tmp), without a trailing separator.
    static std::string TempFolder();
    // A new folder of that name in the temporary folder, mode 0700; a name taken already gets "-1", "-2", ...
    // (an existing folder is never used). Raises EEMException on failure.
    static std::string MakeCollectionFolder(const std::string& stamp);
    // Files below the folder (with subfolders) named "Instr_" + id + "*.log" or "*.errorlog" whose content holds
    // the text, in name order.
    static std::vector<std::string> FindInstrumentLogs(const std::string& folder, const std::string& instrumentId,
                                                       const std::string& text);
    // Files below the folder (with subfolders) ending in ".xsl" (any case), in name order.
    static std::vector<std::string> FindStyleSheets(const std::string& folder);
    // Writes the collection folder's files into the ZIP file (entries: the full path without the leading
    // separator); replaces the file only when replace is set, else fails when it exists. Its errors name the
    // chosen file (the name the archive takes afterwards) when one is given.
    static void WriteArchive(const std::string& zipFile, const std::string& folder, bool replace,
                             const std::string& chosen = {});
    // The chosen name's ".zip" file renamed to the chosen name; a file of that name is kept (false).
    static bool RenameKeeping(const std::string& from, const std::string& to);
    // Writes the gathered objects and copies the gathered files into the folder.
    void WriteCollection(const TProblemReportContent& content, const std::string& folder);
    // The file written; empty for an object that is not persistence-capable.
    std::string WriteObject(Rtl::IInterface* object, const std::string& folder);

    // Told of the form before it is shown modally (tests, automation answer it from there).
    static inline std::function<void(Rtl::TObject* form)> FormShowing;

protected:
    void DoUnloading() override;

private:
    // Adds a stored object by identifier when the store has it (newest revision); otherwise a note line.
    void AddStored(const std::string& id, const std::string& kind, const std::string& name,
                   TProblemReportContent& content);

    Rtl::Intf<BaseViews::IEMApplication> FApplication;
    Rtl::Intf<BaseRuntime::IImpExpRegistry> FRegistry;
    Rtl::TClass FFormClass = nullptr;
    std::string FLogsFolder;
};

} // namespace BaseAppViews
