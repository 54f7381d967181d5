// The report model object: sections from the owner's report interface, requests forwarded to the tool one at a
// time, out-of-date tracking, streams and the merge of a stored report used as a template.

#include "ui/reports/impZDReport.h"

#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "persistence/uZDXML.h"
#include "platform/core/Kernel.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Owned.h"

#include <chrono>
#include <thread>

namespace BaseViews {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// The limit is tested only between steps of 500 ms, so a wait runs about six steps (elapsed 0,
// 500, up to 2500) and gives up once 3000 ms have passed.
const std::uint32_t ReservationWaitMs = 3000;
const std::uint32_t ReservationStepMs = 500;

// Without an application object the answer is false, so code running without one does not count as
// terminating.
bool Terminating() {
    Rtl::TApplication* app = Rtl::Application();
    return app && app->Terminated();
}

// Waits on the main thread while serving the calls that workers sent to it.
void WaitServing(std::uint32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        // A worker that holds the reservation may itself be waiting for a call it sent to the main
        // thread. Without this line the main thread would sleep while the worker could not finish.
        // On other threads the loop only sleeps.
        if (Core::isMainThread()) Core::processSent();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Intf<IEMRoot> RootOf(Rtl::IInterface* object) { return Rtl::Supports<IEMRoot>(object); }

// Together with ReadXmlInto this copies the state of one object into another that already exists,
// so the target keeps its identity and its place in its list.
std::string XmlOf(Rtl::IInterface* object) { return BaseStore::uZDXML::ObjectToXMLString(object, false, true, true, 0); }

void ReadXmlInto(const std::string& xml, Rtl::IInterface* object) {
    BaseStore::uZDXML::XMLStringToObject(xml, object, nullptr, true, true, true);
}

// The result is a snapshot: its indexes stay valid while the caller deletes from or adds to the
// list itself. A null list gives an empty vector.
std::vector<Intf<IEMSubSection>> Items(IEMSubSectionList* list) {
    std::vector<Intf<IEMSubSection>> result;
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) result.push_back(list->GetSubSection(i));
    return result;
}

// Whether the subsection has children and every one carries the report name.
bool ChildrenAllCarry(IEMSubSection* o, const std::string& reportName) {
    std::vector<Intf<IEMSubSection>> children = Items(o->GetSubSectionList().get());
    // Without this test a subsection with no children would pass the loop below and match any
    // report name.
    if (children.empty()) return false;
    for (const Intf<IEMSubSection>& c : children)
        if (c->GetReportName() != reportName) return false;
    return true;
}

// Template side: keeps the template subsections that match an own subsection.
void PruneSubSections(IEMSubSectionList* own, IEMSubSectionList* templ) {
    // If either side has no list, the template's subsections stay as they are.
    if (!own || !templ) return;
    std::vector<Intf<IEMSubSection>> t = Items(templ);
    std::vector<bool> marked(t.size(), false);
    for (const Intf<IEMSubSection>& o : Items(own))
        for (std::size_t i = 0; i < t.size(); ++i) {
            // Description and tag must both agree before the report names are looked at. The loop
            // has no break, so one own subsection can keep several template subsections.
            if (t[i]->GetDescription() != o->GetDescription() || t[i]->GetTag() != o->GetTag()) continue;
            if (t[i]->GetReportName() == o->GetReportName()) {
                marked[i] = true;
                PruneSubSections(o->GetSubSectionList().get(), t[i]->GetSubSectionList().get());
            } else if (ChildrenAllCarry(o.get(), t[i]->GetReportName())) {
                // Here the template names the report that the own subsection has only in its
                // children. For example, an own subsection with report "A" whose children all
                // carry "B" keeps a template subsection with report "B". It is kept whole, without
                // pruning its children.
                marked[i] = true;
            }
        }
    Intf<IEMSubSectionListExt> ext = Rtl::Supports<IEMSubSectionListExt>(templ);
    // Deleting from the end keeps the lower indexes of the list in step with the snapshot. With
    // marks true, false, false the entries 2 and 1 go, and 0 stays.
    for (std::size_t i = t.size(); i-- > 0;)
        if (!marked[i] && ext) ext->DeleteSubSection(static_cast<std::int32_t>(i));
}

// Copy side: the own subsections merge into the copy's; the ones without a partner are copied in.
void MergeSubSections(IEMSubSectionList* own, IEMSubSectionList* copy) {
    if (!own || !copy) return;
    std::vector<Intf<IEMSubSection>> o = Items(own);
    std::vector<bool> taken(o.size(), false);
    for (const Intf<IEMSubSection>& c : Items(copy))
        for (std::size_t i = 0; i < o.size(); ++i) {
            if (c->GetDescription() != o[i]->GetDescription() || c->GetTag() != o[i]->GetTag()) continue;
            if (c->GetReportName() == o[i]->GetReportName()) {
                // A full match leaves the copy's own values, which came from the template, as they
                // are; only the level below is merged.
                taken[i] = true;
                MergeSubSections(o[i]->GetSubSectionList().get(), c->GetSubSectionList().get());
            } else if (ChildrenAllCarry(o[i].get(), c->GetReportName())) {
                taken[i] = true;
                // The copy's subsection stands for another level of the tree here, so the whole
                // own subsection is read over it instead of merging child by child.
                ReadXmlInto(XmlOf(o[i].get()), c.get());
            }
        }
    for (std::size_t i = 0; i < o.size(); ++i) {
        if (taken[i]) continue;
        Intf<IEMSubSection> added = Rtl::Supports<IEMSubSection>(
            impZDReport::CreateReportObject("Report SubSection", RootOf(copy).get(), std::string()));
        // The state must be read before the subsection is added, because
        // TSubSectionList::AddSubSection chooses the position by the user-selectable flag, which
        // comes with this state.
        ReadXmlInto(XmlOf(o[i].get()), added.get());
        copy->AddSubSection(added.get());
    }
}

} // namespace

void TEMReport::Constructed() {
    // Header and section list are created with the report as owner, unlike the summary, which
    // RebuildSummary creates without one.
    FHeader = Rtl::Supports<IEMSubSection>(impZDReport::CreateReportObject("Report SubSection", AsEMRoot(), ""));
    FSections = Rtl::Supports<IEMSectionListExt>(impZDReport::CreateReportObject("TSectionList", AsEMRoot(), ""));
    TEMPersistent::Constructed();
    // Making the children is no change of a new report.
    FOutOfDate = false;
}

void TEMReport::BeforeDestruction() {
    FSummary = nullptr;
    FTemplateReport = nullptr;
    // The handler is bound to this object. If it stayed registered, the reported object would call
    // into a destroyed report at its next change.
    DetachReportedObject();
    FHeader = nullptr;
    FSections = nullptr;
    try {
        FTool = nullptr;
    } catch (...) {
        // a tool that fails to go must not keep the report alive
    }
    TEMPersistent::BeforeDestruction();
    FObjectIntf = nullptr;
}

void TEMReport::DetachReportedObject() {
    // The handler has to be removed while the pointer is still set, and bound to the same method
    // and object as in Initialize. With no reported object the call does nothing, so it can be
    // repeated.
    if (FReportedObject)
        FReportedObject->RemoveModifiedHandler(TModificationEvent::Bind<&TEMReport::ReportedObjectModified>(this));
    FReportedObject = nullptr;
}

std::vector<Intf<IEMSection>> TEMReport::GetSections() {
    std::vector<Intf<IEMSection>> result;
    for (std::int32_t i = 0; FSections && i < FSections->GetCount(); ++i) result.push_back(FSections->GetSection(i));
    return result;
}

// The name is worked out on each call from the reported object: one named "Run 7" gives "Report
// [Run 7]". With no object, or one that has no name interface, it is plain "Report".
std::string TEMReport::GetName() {
    if (FReportedObject)
        if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(FReportedObject))
            return "Report [" + named->GetName() + "]";
    return "Report";
}

// A descendant returns the name of the model class it reports on. AfterLoad catches this exception
// and leaves the report without object interface and tool.
std::string TEMReport::GetObjectClassConstant() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override GetObjectClassConstant");
}

void TEMReport::SetOutOfDate(bool value) {
    // Building sections and applying a template during Initialize raise change notices too. They
    // are ignored here, so that the state taken from the template, which Initialize writes
    // straight to the field, survives.
    if (FInitializing) return;
    FOutOfDate = value;
}

// ---- Tool requests

bool TEMReport::ReserveReport() {
    // FBusy does not record who holds the reservation. A request body that starts another request
    // of the same report therefore waits for itself until the timeout, so bodies should call the
    // tool interface directly.
    const std::uint64_t start = Core::GetTickCount64();
    bool timedOut = false;
    while (FBusy && FTool && !Terminating()) {
        if (Core::GetTickCount64() - start >= ReservationWaitMs) {
            timedOut = true;
            break;
        }
        WaitServing(ReservationStepMs);
    }
    if (timedOut) intZDReport::SilentError(1331, NelkoES_Warning, "Timeout trying to reserve report.");
    // During termination no reservation is given, even when the report is free.
    if (timedOut || Terminating()) return false;
    FBusy = true;
    return true;
}

bool TEMReport::ToolRequest(const std::function<void(IEMReportToolIntf*)>& request) {
    // A missing tool is a mistake of the caller and raises an exception, while a reservation that
    // cannot be had is an expected case and only returns false.
    if (!FTool) throw Rtl::EAssertionFailed("Tried to use an uninitialized TEMReport");
    if (!ReserveReport()) return false;
    try {
        request(FTool.get());
    } catch (...) {
        // The reservation must be given back before the exception goes on. Otherwise FBusy would
        // stay set and each later request would run into the timeout.
        ReleaseReservation();
        throw;
    }
    ReleaseReservation();
    return true;
}

// These forwarding methods ignore the result of ToolRequest: when the reservation fails, the
// action is dropped and the caller is not told.
void TEMReport::DisablePreview() { ToolRequest([](IEMReportToolIntf* t) { t->DisablePreview(); }); }
void TEMReport::EnablePreview() { ToolRequest([](IEMReportToolIntf* t) { t->EnablePreview(); }); }
void TEMReport::FirstPage() { ToolRequest([](IEMReportToolIntf* t) { t->FirstPage(); }); }
void TEMReport::FreePreview() { ToolRequest([](IEMReportToolIntf* t) { t->FreePreview(); }); }
void TEMReport::LastPage() { ToolRequest([](IEMReportToolIntf* t) { t->LastPage(); }); }
void TEMReport::NextPage() { ToolRequest([](IEMReportToolIntf* t) { t->NextPage(); }); }
void TEMReport::PreviousPage() { ToolRequest([](IEMReportToolIntf* t) { t->PreviousPage(); }); }
void TEMReport::GoToPage(std::int32_t pageNo) { ToolRequest([pageNo](IEMReportToolIntf* t) { t->GotoPage(pageNo); }); }
void TEMReport::Print() { ToolRequest([](IEMReportToolIntf* t) { t->Print(); }); }
void TEMReport::UpdateReport() { ToolRequest([](IEMReportToolIntf* t) { t->UpdateReport(); }); }
void TEMReport::Zoom(TZoomType zoomType) { ToolRequest([zoomType](IEMReportToolIntf* t) { t->Zoom(zoomType); }); }
void TEMReport::Zoom(std::int32_t percent) { ToolRequest([percent](IEMReportToolIntf* t) { t->Zoom(percent); }); }

void TEMReport::SetupPreview(UiKit::TWinControl* parent, std::function<void(Rtl::TObject*)> onPageChange) {
    ToolRequest([&](IEMReportToolIntf* t) { t->SetupPreview(parent, onPageChange); });
}

void TEMReport::GenerateReport() {
    ToolRequest([this](IEMReportToolIntf* t) {
        t->GenerateReport();
        // The flag is cleared only after the tool has returned. When it throws, or the reservation
        // fails, the report keeps the state it had.
        FOutOfDate = false;
    });
}

std::int32_t TEMReport::GetCurrentPage() {
    // Zero remains the answer when the request could not be made, so callers cannot tell this from
    // a tool that answers zero. GetPageCount works the same way.
    std::int32_t page = 0;
    ToolRequest([&](IEMReportToolIntf* t) { page = t->GetCurrentPage(); });
    return page;
}

std::int32_t TEMReport::GetPageCount() {
    std::int32_t count = 0;
    ToolRequest([&](IEMReportToolIntf* t) { count = t->GetPageCount(); });
    return count;
}

// ---- Initialisation and sections

void TEMReport::Initialize(IEMReportObjectIntf* objectIntf, IEMRoot* reportedObject, IEMReportToolIntf* tool,
                           const std::string& name, IEMReport* templateReport) {
    // Only the first successful call has an effect. After a failure FInitialized is still false,
    // so the call can be repeated.
    if (FInitialized) return;
    FInitializing = true;
    try {
        // A repeated call after a failure may find a reported object already attached. Detaching
        // first keeps the handler from being registered twice.
        DetachReportedObject();
        FTemplateReport = templateReport;
        // The state is taken from the template before anything is built, and decides at the end
        // whether the report is generated at once.
        if (FTemplateReport) FOutOfDate = FTemplateReport->GetOutOfDate();
        FObjectIntf = objectIntf;
        FTool = tool;
        FReportedObject = reportedObject;
        if (FReportedObject)
            FReportedObject->AddModifiedHandler(TModificationEvent::Bind<&TEMReport::ReportedObjectModified>(this));
        // The own sections must exist before the template is applied, because ApplyReportTemplate
        // pairs them with the template's sections.
        InternalInitialize();
        if (FTemplateReport) {
            ApplyReportTemplate();
            FTemplateReport = nullptr;
        }
        // A report that is out of date, for instance because its template was, is left ungenerated
        // until someone asks for it.
        if (!FOutOfDate) GenerateReport();
    } catch (...) {
        FInitializing = false;
        throw;
    }
    FInitializing = false;
    FInitialized = true;
}

void TEMReport::InternalInitialize() {
    // Sections are requested only for an empty list, so those read from a stream keep their
    // selection and order and are not added twice.
    if (FSections->GetCount() == 0 && FObjectIntf) FObjectIntf->AddSections(this, FSections.get());
    if (FTool) FTool->SetReport(this);
    RebuildSummary();
}

void TEMReport::RebuildSummary() {
    // Not a child of the report: rebuilding the summary is no change of the report.
    FSummary = Rtl::Supports<ISummarySectionList>(impZDReport::CreateReportObject("SummarySectionList", nullptr, ""));
    if (FSummary) FSummary->BuildFromSections(FSections.get());
}

void TEMReport::UpdateSections() {
    // The summary's lists refer to the sections without owning them, so it has to go before the
    // sections are deleted.
    FSummary = nullptr;
    if (Intf<IEMList> list = Rtl::Supports<IEMList>(FSections))
        while (list->GetCount() > 0) list->Delete(list->GetCount() - 1);
    // The list is empty by now, so the owner's interface delivers a full new set, unlike
    // InternalInitialize, which keeps sections that are there.
    if (FObjectIntf) FObjectIntf->AddSections(this, FSections.get());
    RebuildSummary();
}

// ---- Changes

void TEMReport::ReportedObjectModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                       TModificationType type) {
    if (type != mtUpdate) return;
    // The reported object can pass on a change of this report under the property "Report". Without
    // this test the report would put itself out of date.
    if (target == AsEMRoot() && propertyName == "Report") return;
    SetOutOfDate(true);
}

void TEMReport::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    if (FCanSave) {
        TEMPersistent::DoModified(target, propertyName, type);
        // For a report that may be saved only an update counts as a reason to generate again. In
        // the other branch each type of change does, and the modified state is cleared at once so
        // that nothing asks to be saved.
        if (type == mtUpdate) SetOutOfDate(true);
    } else {
        ClearModified();
        SetOutOfDate(true);
    }
}

void TEMReport::DoNotifyParent(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    // A report that may not be saved does not make its owner modified either.
    if (FCanSave) TEMPersistent::DoNotifyParent(target, propertyName, type);
}

void TEMReport::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    // This holds until LoadFromStream sets the flag from the version it reads.
    FLoadedFromOldVersion = true;
    // A shallow clear keeps sections and summary. In a deep one the summary goes first, since it
    // refers to the sections deleted next.
    if (deep) {
        FSummary = nullptr;
        if (Intf<IEMList> list = Rtl::Supports<IEMList>(FSections))
            while (list->GetCount() > 0) list->Delete(list->GetCount() - 1);
    }
    SetOutOfDate(true);
}

// ---- Streams

void TEMReport::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // Versions 0 and 1 count as old, 2 and above do not.
    FLoadedFromOldVersion = version < 2;
    if (Intf<IQblStreamable> s = Rtl::Supports<IQblStreamable>(FSections))
        reader->ReadObject(s.get(), this, "ReportSectionList");
}

void TEMReport::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FSections).get(), this, "ReportSectionList");
}

void TEMReport::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::AfterLoad(reader, owner, version);
    // A report already bound to its interface and tool, and with sections loaded, needs nothing
    // more from the service.
    if (FObjectIntf && FTool && FSections->GetCount() > 0) return;
    std::string className;
    try {
        className = GetObjectClassConstant();
    } catch (const Rtl::EAssertionFailed&) {
        return; // a report class that names no model class stays unbound, as one whose class is unknown
    }
    Intf<IObjectClass> cls;
    try {
        cls = Schema()->FindObjectClass(className);
    } catch (const Rtl::Exception&) {
        cls = nullptr;
    }
    if (!cls) return;
    Intf<IEMReportService> service = intZDReport::FindReportService();
    if (!service) return;
    Intf<IEMReportObjectIntf> objectIntf = service->GetObjectIntf(cls.get());
    Intf<IEMReportToolIntf> tool = service->GetToolInterface(cls->GetDescription());
    // Both are looked up into locals first, so the fields are set together or not at all.
    if (!objectIntf || !tool) return;
    FObjectIntf = objectIntf;
    FTool = tool;
    // Loaded sections are kept here, because the owner's interface is asked only when the list is
    // empty. The tool gets its report and the summary is built from what was loaded.
    InternalInitialize();
}

// ---- Templates

void TEMReport::ApplyTemplate(IEMTemplate* aTemplate) {
    Rtl::TOwned<Rtl::TStringList> reasons(Rtl::New<Rtl::TStringList>());
    // The reasons collected by the check become the text of the exception.
    if (!CanApplyTemplate(aTemplate, reasons.get()))
        throw ETemplate(reasons->Text(), 1205, NelkoES_Warning);
    Intf<IEMReport> stored = aTemplate ? Rtl::Supports<IEMReport>(aTemplate->GetTplObject()) : nullptr;
    if (!stored) return;
    // ApplyReportTemplate takes its template from this field. It is set for this call only and
    // cleared on the normal path as well as on an exception.
    FTemplateReport = stored;
    BeforeApplyTemplate(aTemplate);
    try {
        ApplyReportTemplate();
    } catch (...) {
        FTemplateReport = nullptr;
        throw;
    }
    FTemplateReport = nullptr;
    TemplateApplied(Rtl::Supports<IEMPersistent>(Intf<IEMTemplate>(aTemplate)).get());
    AfterApplyTemplate(aTemplate);
}

void TEMReport::ApplyReportTemplate() {
    if (!FTemplateReport) return;
    Intf<IEMSectionListExt> templ = FTemplateReport->GetSectionList();
    if (!templ) return;
    // Pair every own section with the first free template section of its class.
    std::vector<Intf<IEMSection>> own = GetSections();
    // Marking used entries lets sections of the same class pair one by one. With own sections A,
    // A, B and template A, B, A, C the pairs are 0-0, 1-2 and 2-1, and C is deleted below.
    std::vector<bool> templPaired(static_cast<std::size_t>(templ->GetCount()), false);
    for (const Intf<IEMSection>& o : own)
        for (std::int32_t i = 0; i < templ->GetCount(); ++i) {
            Intf<IEMSection> t = templ->GetSection(i);
            if (templPaired[static_cast<std::size_t>(i)] || t->GetSectionClassName() != o->GetSectionClassName())
                continue;
            templPaired[static_cast<std::size_t>(i)] = true;
            PruneSubSections(o->GetSubSectionList().get(), t->GetSubSectionList().get());
            break;
        }
    for (std::int32_t i = templ->GetCount(); i-- > 0;)
        if (!templPaired[static_cast<std::size_t>(i)]) templ->DeleteSection(i);

    // The template's order, each template section filled from its own partner.
    Intf<IEMSectionListExt> fresh =
        Rtl::Supports<IEMSectionListExt>(impZDReport::CreateReportObject("TSectionList", AsEMRoot(), ""));
    // In the example above the template is now A, B, A, so the new list holds the first own A,
    // then B, then the second A.
    std::vector<bool> ownPaired(own.size(), false);
    for (std::int32_t i = 0; i < templ->GetCount(); ++i) {
        Intf<IEMSection> t = templ->GetSection(i);
        for (std::size_t j = 0; j < own.size(); ++j) {
            if (ownPaired[j] || own[j]->GetSectionClassName() != t->GetSectionClassName()) continue;
            ownPaired[j] = true;
            Intf<IEMSection> copy = Rtl::Supports<IEMSection>(
                impZDReport::CreateReportObject("Report Section", RootOf(fresh.get()).get(), ""));
            // A copy goes into the report, so the template's section stays in the template's list.
            ReadXmlInto(XmlOf(t.get()), copy.get());
            Core::processSent();
            MergeSubSections(own[j]->GetSubSectionList().get(), copy->GetSubSectionList().get());
            // Object sources are not part of the stream, so the copy has none yet. They are
            // fetched after the merge, when the subsections that were copied in can be matched as
            // well.
            copy->MergeAfterTemplate(own[j].get());
            // The template supplies the settings, but the name stays that of the report's own
            // section.
            if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(copy)) named->SetName(own[j]->GetName());
            fresh->AddSection(copy.get());
            break;
        }
    }
    // Own sections without a partner move to the new list below. If the old list still owned them,
    // its release on the assignment to FSections could take them along.
    FSections->SetOwnsSections(false);
    for (std::size_t j = 0; j < own.size(); ++j)
        if (!ownPaired[j]) fresh->AddSection(own[j].get());
    FSections = fresh;
    // The old summary still refers to the replaced sections, so a selection made there would no
    // longer reach the report.
    RebuildSummary();
}

namespace {
// Both registrars are static objects that run at program start, which makes the class known by
// name for creation and streaming.
const Rtl::TClassRegistrar RegisterReportClass(TEMReport::StaticClass());
const TModelClassIdsRegistrar ReportClassIds({{"Report", "Report", "Report", &TEMReport::StaticClass()}});
} // namespace

} // namespace BaseViews
