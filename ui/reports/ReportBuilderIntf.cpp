/*
 * Builds a report from the selected sections of a report object, shows it in a viewer and prints
 * it. GenerateReport makes a new FReport, loads the base template and turns each selected
 * sub-section into a sub-report through CreateSubReport, which calls itself for nested ones;
 * SetupData gives each its pipeline and template. Missing templates and failed reads are collected
 * on the way and raised only after the pages are generated. The viewer displays FReport without
 * owning it, so it is detached before the report is replaced. The template folders are shared by
 * the whole process behind one lock.
 */
#include "ui/reports/ReportBuilderIntf.h"

#include "model/uZDutils.h"
#include "platform/ui/reportkit/Devices.h"
#include "ui/reports/NoDataPipeline.h"
#include "ui/reports/ObjectSourcePipeline.h"
#include "ui/reports/ZDReportFunctions.h"

#include "platform/core/MainLoop.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace BaseViews {

using namespace ReportKit;
using BaseRuntime::NelkoES_Info;

namespace {

// HaveDirectory, not an empty Directory, tells whether the folder is cached, so an empty answer
// from the service counts as cached too. Lock guards the other three members.
struct TToolState {
    std::mutex Lock;
    bool HaveDirectory = false;
    std::string Directory;
    std::string Fallback;
};
// The state is built on first use, so it does not depend on the order in which static objects of
// different files are initialised.
TToolState& ToolState() {
    static TToolState s;
    return s;
}

// An unset or empty XDG_DATA_HOME gives way to ".local/share" under HOME, and an unset HOME to
// "/tmp". The result ends with a slash because callers append the file name directly.
std::string DefaultFallback() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base = data && *data ? data : std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.local/share";
    return base + "/Thermion7/Rpt/";
}

// An empty folder stays empty; adding a slash would turn it into the root folder.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The error-code overload makes a path that cannot be examined count as absent instead of
// throwing. Folders do not count as files.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Keeps ASCII letters, digits and underscores, then drops leading digits so that the result can
// start a component name: "2nd Run (A)" becomes "2ndRunA" and then "ndRunA". A name of digits
// alone ends up empty.
std::string BaseNameOf(const std::string& name) {
    std::string s;
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') s += c;
    std::size_t first = 0;
    while (first < s.size() && !((s[first] >= 'A' && s[first] <= 'Z') || (s[first] >= 'a' && s[first] <= 'z') || s[first] == '_'))
        ++first;
    return s.substr(first);
}

// Binds the detail objects at every depth, since a nested sub-report's own objects are reached
// only by the recursion.
void BindNested(TRbChildReport* report, TDataPipeline* pipeline) {
    if (!report) return;
    if (TRbBand* detail = report->DetailBand())
        for (TRbComponent* c : detail->ObjectList()) {
            c->SetDataPipeline(pipeline);
            if (auto* sub = dynamic_cast<TRbSubReport*>(c)) BindNested(sub->Report(), pipeline);
        }
}

const Rtl::TClassAliasRegistrar RegisterToolAlias(TReportBuilderIntf::StaticClass(), "ReportToolIntf");

} // namespace

// ---- Viewer

void TZDViewer::BeforeDestruction() {
    // The callback runs before the base class tears the viewer down, so its holder can drop the
    // pointer in time.
    if (OnDestroy) OnDestroy(this);
    ReportKit::TRbViewer::BeforeDestruction();
}

// ---- Template folder

std::string TReportBuilderIntf::ReportDirectory() {
    {
        // The lock covers only the look at the cache and is released before the service is asked.
        // The mutex is not recursive, so a service that called back into ClearReportDirectory
        // would otherwise deadlock. Two threads may both ask, and the later answer is kept.
        std::lock_guard g(ToolState().Lock);
        if (ToolState().HaveDirectory) return ToolState().Directory;
    }
    // The report service is required: without one the service manager's error reaches the caller.
    Rtl::Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    Rtl::Intf<IEMReportService> service = Rtl::Supports<IEMReportService>(manager->FindService(IEMReportService::IID));
    // The cache is untouched when this throws, so the next call asks again.
    if (!service) throw EReportException("The report service is not loaded.", 1259, NelkoES_Info);
    std::string folder = WithSlash(service->GetReportFilesDirectory());
    std::lock_guard g(ToolState().Lock);
    ToolState().Directory = folder;
    ToolState().HaveDirectory = true;
    return folder;
}

void TReportBuilderIntf::ClearReportDirectory() {
    std::lock_guard g(ToolState().Lock);
    ToolState().HaveDirectory = false;
    ToolState().Directory.clear();
}

std::string TReportBuilderIntf::FallbackTemplateFolder() {
    std::lock_guard g(ToolState().Lock);
    // An empty Fallback means that none is set, so setting an empty folder brings the default
    // back.
    return ToolState().Fallback.empty() ? DefaultFallback() : ToolState().Fallback;
}

void TReportBuilderIntf::SetFallbackTemplateFolder(const std::string& folder) {
    std::lock_guard g(ToolState().Lock);
    ToolState().Fallback = WithSlash(folder);
}

// ---- Lifecycle

void TReportBuilderIntf::BeforeDestruction() {
    BaseRuntime::TIntfPersistent::BeforeDestruction();
    if (FViewer) {
        TZDViewer* v = FViewer;
        // OnDestroy is cleared first so that freeing the viewer does not call back into this
        // object while it is being destroyed. The viewer goes before the report it displays.
        v->OnDestroy = nullptr;
        FViewer = nullptr;
        v->Free();
    }
    if (FReport) {
        // An exception from the report's teardown is swallowed so that this object's destruction
        // can finish.
        try {
            FReport->Free();
        } catch (...) {
        }
        FReport = nullptr;
    }
}

// ---- Pages

int TReportBuilderIntf::GetCurrentPage() { return FReport ? FReport->CurrentPageNo : 0; }
int TReportBuilderIntf::GetPageCount() { return FReport ? FReport->AbsolutePageCount() : 0; }
void TReportBuilderIntf::CancelReport() {
    if (FReport) FReport->Cancel();
}
void TReportBuilderIntf::DisablePreview() {
    if (FViewer) FViewer->SetEnabled(false);
}
void TReportBuilderIntf::EnablePreview() {
    if (FViewer) FViewer->SetEnabled(true);
}

// The viewer leads and the report follows: the page methods move the viewer first, then call this
// to copy its page number to the report and tell the listener.
void TReportBuilderIntf::PageSync() {
    if (FReport && FViewer) FReport->CurrentPageNo = FViewer->AbsolutePageNo();
    if (FOnPageChange) FOnPageChange(nullptr);
}

void TReportBuilderIntf::ScrollTopLeft() {
    if (!FViewer) return;
    FViewer->SetHorzPosition(0);
    FViewer->SetVertPosition(0);
}

void TReportBuilderIntf::FirstPage() {
    if (!FViewer) return;
    FViewer->FirstPage();
    PageSync();
    ScrollTopLeft();
}
void TReportBuilderIntf::LastPage() {
    if (!FViewer) return;
    FViewer->LastPage();
    PageSync();
    ScrollTopLeft();
}
void TReportBuilderIntf::NextPage() {
    if (!FViewer) return;
    FViewer->NextPage();
    PageSync();
    ScrollTopLeft();
}
void TReportBuilderIntf::PreviousPage() {
    if (!FViewer) return;
    FViewer->PriorPage();
    PageSync();
    ScrollTopLeft();
}
void TReportBuilderIntf::GotoPage(int pageNo) {
    if (!FViewer) return;
    FViewer->GotoPage(pageNo);
    PageSync();
    ScrollTopLeft();
}

void TReportBuilderIntf::FreePreview() {
    // The listener goes first and the field is emptied before the viewer is taken apart, so
    // nothing triggered by the teardown reaches either. FReport stays, and SetupPreview can show
    // it again in a new viewer.
    FOnPageChange = nullptr;
    if (!FViewer) return;
    TZDViewer* v = FViewer;
    FViewer = nullptr;
    v->OnDestroy = nullptr;
    v->SetReport(nullptr);
    v->SetParent(nullptr);
    v->Free();
}

void TReportBuilderIntf::UpdateReport() {
    if (FReport) FReport->ResetGenerated();
    if (FViewer) FViewer->FirstPage();
}

void TReportBuilderIntf::Zoom(TZoomType zoomType) {
    if (!FViewer) return;
    switch (zoomType) {
    case ztFitPage:
        FViewer->SetZoomSetting(zsWholePage);
        break;
    case ztFitWidth:
        FViewer->SetZoomSetting(zsPageWidth);
        break;
    case ztActualSize:
        FViewer->SetZoomSetting(zs100Percent);
        break;
    default:
        break;
    }
}

void TReportBuilderIntf::Zoom(int percent) {
    if (FViewer) FViewer->SetZoomPercentage(percent);
}

// The first call creates the viewer and gives it the report and page-width zoom. Later calls keep
// the same viewer with its zoom and only renew the handlers and move it to the new parent.
void TReportBuilderIntf::SetupPreview(UiKit::TWinControl* parent, std::function<void(Rtl::TObject*)> onPageChange) {
    if (!FViewer) {
        FViewer = Rtl::New<TZDViewer>(parent);
        FViewer->OnKeyDown = [this](Rtl::TObject*, int key) { HandleKeyDown(key); };
        // The viewer can be destroyed from outside, for instance together with its parent;
        // emptying the field turns the later page and zoom calls into no-ops.
        FViewer->OnDestroy = [this](Rtl::TObject*) { FViewer = nullptr; };
        FViewer->OnMouseUp = [this](Rtl::TObject*) {
            if (FViewer) FViewer->SetFocus();
        };
        FViewer->SetParent(parent);
        FViewer->SetAlign(UiKit::alClient);
        FViewer->SetReport(FReport);
        FViewer->SetZoomSetting(zsPageWidth);
        if (FViewer->HasPageDisplay()) FViewer->FirstPage();
    } else {
        FViewer->OnKeyDown = [this](Rtl::TObject*, int key) { HandleKeyDown(key); };
        FViewer->OnMouseUp = [this](Rtl::TObject*) {
            if (FViewer) FViewer->SetFocus();
        };
        FViewer->SetParent(parent);
    }
    FOnPageChange = std::move(onPageChange);
}

void TReportBuilderIntf::HandleKeyDown(int key) {
    if (!FViewer) return;
    switch (key) {
    case vkPageUp:
    case vkUp:
        // Scrolling up turns to the previous page only from the very top, and that page is then
        // shown from its top, not its end.
        if (FViewer->VertPosition() == 0) PreviousPage();
        else FViewer->ScrollUp();
        break;
    case vkPageDown:
    case vkDown:
        // The lowest scroll position is the range less the visible height: with a range of 1000
        // and a height of 400, the key scrolls below position 600 and turns the page from 600 on.
        if (FViewer->VertPosition() >= FViewer->VertRange() - FViewer->PageDisplayHeight()) NextPage();
        else FViewer->ScrollDown();
        break;
    case vkHome:
        FViewer->SetHorzPosition(0);
        FViewer->SetVertPosition(0);
        break;
    case vkEnd:
        FViewer->SetHorzPosition(FViewer->HorzRange());
        FViewer->SetVertPosition(FViewer->VertRange());
        break;
    case vkLeft:
        FViewer->ScrollLeft();
        break;
    case vkRight:
        FViewer->ScrollRight();
        break;
    default:
        break;
    }
}

// ---- Generation

bool TReportBuilderIntf::FindTemplate(IEMSubSection* subSection, std::string& fileName) {
    // The report directory is tried before the fallback folder. A sub-section without a report
    // name fails quietly, while a named template found in neither folder is noted in FMissing for
    // the message at the end of GenerateReport.
    const std::string reportName = subSection->GetReportName();
    fileName = reportName;
    if (reportName.empty()) return false;
    fileName = ReportDirectory() + reportName;
    if (!FileExists(fileName)) fileName = FallbackTemplateFolder() + reportName;
    if (FileExists(fileName)) return true;
    FMissing += reportName + ", ";
    fileName.clear();
    return false;
}

void TReportBuilderIntf::SetupData(TRbSubReport* subReport, IEMSubSection* subSection, TRbReport* owner,
                                   const std::string& templateFile, TZTPipeline* parentPipeline) {
    TZTPipeline* pipeline;
    Rtl::Intf<ViewKit::IQblObjectSource> source = subSection->GetObjectSource();
    // The interface may be present without an object behind it; both are needed for real records,
    // otherwise the pipeline offers field names only.
    const bool hasSource = source && source->GetSourceObject();
    const std::string className = subSection->GetSubSectionClassName();
    if (hasSource) {
        auto* p = Rtl::New<TObjectSourcePipeline>(owner, className, source->GetSourceObject());
        p->UserName = className;
        pipeline = p;
    } else {
        pipeline = Rtl::New<TNoDataPipeline>(owner, className);
    }
    try {
        std::string name = subReport->Name();
        // "SubReport" has 9 characters, and the strict comparison keeps the remaining prefix from
        // being empty. "Run1SubReport" gives "Run1Pipeline", the name CreateSubReport has checked
        // for clashes.
        if (name.size() > 9 && name.compare(name.size() - 9, 9, "SubReport") == 0)
            pipeline->SetName(name.substr(0, name.size() - 9) + "Pipeline");
    } catch (const Rtl::EComponentError&) {
    }
    if (parentPipeline) parentPipeline->AddChildPipeline(pipeline);
    subReport->SetDataPipeline(pipeline);
    TRbChildReport* child = subReport->Report();
    child->TemplateFileName = templateFile;
    child->LoadTemplate();
    // An object source without rows gives a blank sub-report, whereas a field-only pipeline has no
    // records by design and must still print its bands.
    child->NoDataBehaviors = hasSource ? ndBlankReport : ndPrintBands;
    // Binding comes after LoadTemplate because the detail objects to be bound arrive with the
    // template.
    child->SetDataPipeline(pipeline);
    if (TRbBand* detail = child->DetailBand()) {
        detail->PrintForEveryRecord = true;
        for (TRbComponent* c : detail->ObjectList()) c->SetDataPipeline(pipeline);
    }
    // Pending events are handled between templates so that the window stays responsive in a long
    // run. Event handlers can therefore run while the report is half built.
    if (Core::isMainThread()) Core::processPending();
}

TRbSubReport* TReportBuilderIntf::CreateSubReport(TRbCustomReport* parent, IEMSubSection* subSection, TRbReport* owner,
                                                  TZTPipeline* parentPipeline) {
    if (!owner) owner = FReport;
    std::string templateFile;
    // The template is looked up before anything is created, so a missing one leaves nothing to
    // undo.
    if (!FindTemplate(subSection, templateFile)) return nullptr;
    auto* sub = Rtl::New<TRbSubReport>(parent);
    std::string base = BaseNameOf(subSection->GetName());
    // The test is on the pipeline's name, since SetupData derives that from the sub-report's. If
    // "RunPipeline" is taken, "Run1" is tried, then "Run2", until neither the parent nor the owner
    // has the name.
    if (parent->FindComponent(base + "Pipeline") || owner->FindComponent(base + "Pipeline")) {
        for (int n = 1;; ++n) {
            std::string candidate = base + std::to_string(n);
            if (!parent->FindComponent(candidate + "Pipeline") && !owner->FindComponent(candidate + "Pipeline")) {
                base = candidate;
                break;
            }
        }
    }
    try {
        sub->SetName(base + "SubReport");
    } catch (const Rtl::EComponentError&) {
        // A name the class library refuses: the sub-report keeps its default name.
    }
    TRbChildReport* child = sub->CreateReport(owner);
    sub->SetBand(parent->DetailBand());
    child->CreateDefaultBands();
    sub->PrintBehavior = pbChild;
    // This must come before the steps below: it loads the template whose nested sub-reports and
    // detail height they work with.
    SetupData(sub, subSection, owner, templateFile, parentPipeline);

    TRbSubReport* previous = nullptr;
    if (TRbBand* detail = child->DetailBand()) {
        std::vector<TRbComponent*> objects = detail->ObjectList();
        for (TRbComponent* c : objects)
            if (auto* nested = dynamic_cast<TRbSubReport*>(c)) {
                // Sub-reports that came with the template share the child's pipeline. It is taken
                // off the child while they are bound and put back afterwards; the last of them
                // becomes the anchor for the sections created next.
                TDataPipeline* former = child->DataPipeline();
                child->SetDataPipeline(nullptr);
                if (nested->Report()) {
                    nested->Report()->NoDataBehaviors = ndPrintBands;
                    BindNested(nested->Report(), former);
                }
                child->SetDataPipeline(former);
                previous = nested;
            }
    }
    double running = 0;
    bool any = false;
    for (const Rtl::Intf<IEMSubSection>& childSection : subSection->GetSubSections()) {
        // Skipping an unselected section drops everything nested in it, as the recursion is never
        // entered.
        if (!childSection || !childSection->GetSelected()) continue;
        const double noted = child->DetailBand()->Height;
        TRbSubReport* created = CreateSubReport(child, childSection.get(), owner,
                                                dynamic_cast<TZTPipeline*>(child->DataPipeline()));
        if (created) {
            created->Top = noted;
            running = noted + created->Height;
            // Each section is positioned relative to the one before it, so the chain must follow
            // the order of creation. The first links to the template's last nested sub-report, or
            // to nothing.
            created->ShiftRelativeTo = previous;
            previous = created;
            any = true;
        }
    }
    // Without any created section the height from the template stands.
    child->DetailBand()->Height = any ? running : child->DetailBand()->Height;
    return sub;
}

void TReportBuilderIntf::CheckPrinter(TRbReport* report) {
    // A cancelled dialog chose no printer, so there is nothing to check.
    if (!report->PrintDialogOK) return;
    std::string message;
    if (!BaseModel::uZDutils::printerIsOK(report->PrintDialogPrinter, message))
        throw EReportException(message, 1260, NelkoES_Info);
}

void TReportBuilderIntf::GenerateReport() {
    ZDReportFunctions::ResetRbCtrlDisplay();
    // Pages are laid out with the screen's metrics: generating needs no printer (printing checks for one).
    FRunPipelines.clear();
    // The run's lists are emptied before the old report is freed, because FRunPipelines holds bare
    // pointers to pipelines which that report owns.
    FMissing.clear();
    double runningTop = 0;
    TRbSubReport* previous = nullptr;
    if (FReport) {
        // The viewer must let go of the old report before it is freed; it receives the new one
        // below.
        if (FViewer) FViewer->SetReport(nullptr);
        try {
            FReport->Free();
        } catch (...) {
        }
        FReport = nullptr;
    }
    FReport = Rtl::New<TRbReport>(nullptr);
    FReport->ModalPreview = false;
    if (FViewer) FViewer->SetReport(FReport);
    FReport->CreateDefaultBands();
    FReport->DocumentTitle = FObjectName.empty() ? "Report" : FObjectName;

    const std::string baseTemplate = ReportDirectory() + "BaseTemplate.rtm";
    if (FileExists(baseTemplate)) {
        FReport->TemplateFileName = baseTemplate;
        FReport->LoadTemplate();
        // The bands are ensured again after loading, as the template may bring its own set and the
        // steps below use the header, footer and detail bands directly.
        FReport->CreateDefaultBands();
        if (FEMReport && !FEMReport->GetShowLogo())
            if (auto* image = dynamic_cast<TRbImage*>(FReport->HeaderBand()->ObjectByName("Image2")))
                image->Picture.Clear();
        // The label is optional: a base template without "lblName" is used as it is.
        if (auto* label = dynamic_cast<TRbLabel*>(FReport->FooterBand()->ObjectByName("lblName"))) {
            label->Caption = FObjectName;
            ZDReportFunctions::HandleLongText(label, nullptr, 25, label->Band());
        }
    }
    FReport->OnPrintDialogClose = [this](TRbReport* report) { CheckPrinter(report); };

    if (FEMReport) {
        std::vector<Rtl::Intf<IEMSection>> sections = FEMReport->GetSections();
        const auto& headerObjects = FReport->HeaderBand()->ObjectList();
        // The search runs from the end and stops at the first hit, so just the last sub-report in
        // the header band carries the header section. It is hidden when there is no header or no
        // template for it.
        for (auto it = headerObjects.rbegin(); it != headerObjects.rend(); ++it) {
            auto* sub = dynamic_cast<TRbSubReport*>(*it);
            if (!sub) continue;
            Rtl::Intf<IEMSubSection> header = FEMReport->GetHeader();
            std::string file;
            if (header && FindTemplate(header.get(), file)) {
                if (!sub->Report()) sub->CreateReport(FReport);
                SetupData(sub, header.get(), FReport, file, nullptr);
                if (auto* p = dynamic_cast<TObjectSourcePipeline*>(sub->DataPipeline())) FRunPipelines.push_back(p);
            } else {
                sub->Visible = false;
            }
            break;
        }
        for (const Rtl::Intf<IEMSection>& section : sections) {
            if (!section || !section->GetSelected()) continue;
            for (const Rtl::Intf<IEMSubSection>& subSection : section->GetSubSections()) {
                if (!subSection || !subSection->GetSelected()) continue;
                TRbSubReport* sub = CreateSubReport(FReport, subSection.get(), FReport, nullptr);
                if (!sub) continue;
                if (auto* p = dynamic_cast<TObjectSourcePipeline*>(sub->DataPipeline())) FRunPipelines.push_back(p);
                // Sections are stacked from the top: heights 2 and 3 give tops 0 and 2, and the
                // detail band below becomes 5 high.
                sub->Top = runningTop;
                runningTop += sub->Height;
                sub->ShiftRelativeTo = previous;
                previous = sub;
            }
        }
    }
    FReport->DetailBand()->Height = runningTop;
    FReport->ResetGenerated();
    FReport->Generate();
    // Pages count from 1, and 0 stands for a report without pages.
    FReport->CurrentPageNo = FReport->AbsolutePageCount() > 0 ? 1 : 0;
    if (FViewer) GotoPage(1);

    // Errors are raised only now, so that the preview already shows whatever could be built. A
    // failed read is reported ahead of missing templates.
    for (TObjectSourcePipeline* p : FRunPipelines)
        if (p->ErrorFlag) throw EReportException("Error getting data, report is not complete.", 1258, NelkoES_Info);
    if (!FMissing.empty()) {
        // FindTemplate ends each name with a comma and a space, so the last two characters are
        // cut: "A.rtm, B.rtm, " becomes "A.rtm, B.rtm".
        const std::string names = FMissing.substr(0, FMissing.size() - 2);
        const std::string folder = ReportDirectory();
        throw EReportException("Report Incomplete: Report file(s) " + names + " missing from " + folder + ".", 1259,
                               NelkoES_Info, "Report Incomplete:  Report Files Missing From " + folder);
    }
}

void TReportBuilderIntf::Print() {
    if (!FReport) return;
    // Checked before the device is switched, so that a failure leaves the report set up for the
    // screen.
    if (!PrintersInstalled()) throw EReportException("No printers installed; unable to print.", 1261, NelkoES_Info);
    FReport->DeviceType = dtPrinter;
    try {
        FReport->Print();
    } catch (...) {
        // The screen device is restored on failure as on success, and the generated state is reset
        // so that the preview does not go on using what was produced for the printer.
        FReport->DeviceType = dtScreen;
        FReport->ResetGenerated();
        throw;
    }
    FReport->DeviceType = dtScreen;
    FReport->ResetGenerated();
}

} // namespace BaseViews
