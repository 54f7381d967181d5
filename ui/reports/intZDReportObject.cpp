// The base of the model classes' report interfaces, and the routines through which packages reach the report
// service.

#include "ui/reports/intZDReportObject.h"

#include "ui/shell/impZDGUIBroker.h"

namespace BaseViews {

using namespace BaseModel;
using Rtl::Intf;
using ViewKit::IQblMasterSource;
using ViewKit::IQblObjectSource;

namespace {
// Keeps the object a report is about and makes the data sources that its subsections read. The
// sources are created under FControlOwner and live as long as that component, while callers
// receive interface references to them. FindMasterSource walks the subsection tree through FindIn
// and, where a matching subsection has no source yet, has one made by the caller's callback or by
// a Create method. Teardown unhooks the detail sources before their owner is released. The free
// functions at the end hand the report service to a procedure when one is found.
Intf<IQblObjectSource> AsSource(ViewKit::TQblObjectSource* s) {
    return Intf<IQblObjectSource>(static_cast<IQblObjectSource*>(s));
}

// Prefers the name of the schema class; an object without one gives the name of its implementing
// class, and something that is no model object gives an empty string.
std::string SchemaClassNameOf(Rtl::IInterface* object) {
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(object);
    if (!root) return {};
    if (Intf<BaseRuntime::IObjectClass> cls = root->GetObjectClass()) return cls->GetName();
    return std::string(root->GetObject()->ClassName());
}
} // namespace

TEMReportObjectIntf::TEMReportObjectIntf() : FControlOwner(Rtl::New<Rtl::TComponent>(nullptr)) {}

TEMReportObjectIntf::~TEMReportObjectIntf() = default;

void TEMReportObjectIntf::BeforeDestruction() {
    // Detail sources must not point at masters that go first.
    if (FControlOwner)
        for (int i = 0; i < FControlOwner->ComponentCount(); ++i)
            if (auto* pa = dynamic_cast<ViewKit::TQblBasePAObjectSource*>(FControlOwner->Components(i)))
                pa->SetMasterSource(nullptr);
    // The sources go while FReportObject is still held. From here on FControlOwner is null, the
    // case AddSections tests for.
    FControlOwner.reset();
    FChildObjects.clear();
    FReportObject = nullptr;
    FReportService = nullptr;
    BaseRuntime::TNelkoIntfRoot::BeforeDestruction();
}

// Adds no section itself. It blanks the names of the components made so far, so an override that
// names its sources must call this before it makes new ones under the same names.
void TEMReportObjectIntf::AddSections(IEMReport*, IEMSectionListExt*) {
    if (!FControlOwner) return;
    for (int i = 0; i < FControlOwner->ComponentCount(); ++i) FControlOwner->Components(i)->SetName(std::string());
}

// Kept for the getters and derived classes; the Create and Find methods take their object as a
// parameter and do not read FReportObject.
void TEMReportObjectIntf::Initialize(Rtl::IInterface* reportObject, IEMReportService* service) {
    FReportObject = reportObject;
    FReportService = service;
}

void TEMReportObjectIntf::AddControl(Rtl::TComponent* control) {
    if (!control) return;
    // Leaving the former owner first ensures that a single owner frees the component.
    if (control->Owner()) control->Owner()->RemoveComponent(control);
    FControlOwner->InsertComponent(control);
}

void TEMReportObjectIntf::AddChildObject(IEMReportObjectIntf* child) {
    if (child) FChildObjects.emplace_back(child);
}

Intf<IQblObjectSource> TEMReportObjectIntf::CreateRootObjectSource(IEMRoot* object, const std::string& name) {
    if (!object) return nullptr;
    auto* s = Rtl::New<TEMRootObjectSource>(FControlOwner.get());
    s->SetEMRoot(object);
    s->SetMetaClassName(SchemaClassNameOf(object));
    s->SetName(name);
    return AsSource(s);
}

// An empty list gives null rather than a source without rows, because the class name has to come
// from an item.
Intf<IQblObjectSource> TEMReportObjectIntf::CreateListObjectSource(IEMList* list, const std::string& name) {
    if (!list || list->GetCount() == 0) return nullptr;
    auto* s = Rtl::New<TEMListObjectSource>(FControlOwner.get());
    s->SetEMList(list);
    // Item 0 stands for the whole list, so a list of mixed classes is described by its first item.
    s->SetMetaClassName(SchemaClassNameOf(list->GetItems(0).get()));
    s->SetName(name);
    return AsSource(s);
}

// There is no object to ask for its class here, so the caller passes the class name. The object
// comes from the named property of the master's row at the named cursor.
Intf<IQblObjectSource> TEMReportObjectIntf::CreateChildRootObjectSource(IQblMasterSource* master,
                                                                       const std::string& metaClassName,
                                                                       const std::string& masterPropertyName,
                                                                       const std::string& masterCursorName,
                                                                       const std::string& name) {
    if (!master) return nullptr;
    auto* s = Rtl::New<TEMRootObjectSource>(FControlOwner.get());
    s->SetMetaClassName(metaClassName);
    s->SetMasterSource(master);
    s->SetMasterPropertyName(masterPropertyName);
    s->SetMasterCursorName(masterCursorName);
    s->SetName(name);
    return AsSource(s);
}

Intf<IQblObjectSource> TEMReportObjectIntf::CreateChildListObjectSource(IQblMasterSource* master,
                                                                       const std::string& metaClassName,
                                                                       const std::string& masterPropertyName,
                                                                       const std::string& masterCursorName,
                                                                       const std::string& name) {
    if (!master) return nullptr;
    auto* s = Rtl::New<TEMListObjectSource>(FControlOwner.get());
    s->SetMetaClassName(metaClassName);
    s->SetMasterSource(master);
    s->SetMasterPropertyName(masterPropertyName);
    s->SetMasterCursorName(masterCursorName);
    s->SetName(name);
    return AsSource(s);
}

Intf<IQblMasterSource> TEMReportObjectIntf::FindMasterSource(IEMSection* section, Rtl::IInterface* reportObject,
                                                             const std::string& subSectionClassName,
                                                             const TOnSetupMasterSection& onSetup) {
    if (!section) return nullptr;
    return FindIn(section, section->GetSubSectionList().get(), reportObject, subSectionClassName, onSetup);
}

// Depth first: a subsection of another class is searched below, a matching one is not. A null list
// simply ends that branch.
Intf<IQblMasterSource> TEMReportObjectIntf::FindIn(IEMSection* section, IEMSubSectionList* list,
                                                   Rtl::IInterface* reportObject, const std::string& className,
                                                   const TOnSetupMasterSection& onSetup) {
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        Intf<IEMSubSection> sub = list->GetSubSection(i);
        if (sub->GetSubSectionClassName() != className) {
            if (Intf<IQblMasterSource> found =
                    FindIn(section, sub->GetSubSectionList().get(), reportObject, className, onSetup))
                return found;
            continue;
        }
        if (!sub->GetObjectSource()) {
            // The callback takes precedence, and may leave the source unset. Without it, an object
            // that supports both interfaces becomes a list source, and an empty list leaves the
            // subsection without one.
            if (onSetup) {
                onSetup(section, sub.get(), reportObject);
            } else if (Intf<IEMList> asList = Rtl::Supports<IEMList>(reportObject)) {
                sub->SetObjectSource(CreateListObjectSource(asList.get(), std::string()).get());
            } else if (Intf<IEMRoot> asRoot = Rtl::Supports<IEMRoot>(reportObject)) {
                sub->SetObjectSource(CreateRootObjectSource(asRoot.get(), std::string()).get());
            }
        }
        // Read again, since the step above may have set nothing. A source that is no master stays
        // in place and the search goes on with the next sibling.
        if (Intf<IQblObjectSource> source = sub->GetObjectSource())
            if (Intf<IQblMasterSource> master = Rtl::Supports<IQblMasterSource>(source)) return master;
    }
    return nullptr;
}

// Without a service the procedure is not called and no error is raised.
void RegisterReport(const std::function<void(IEMReportService*)>& proc) {
    if (Intf<IEMReportService> service = intZDReport::FindReportService()) proc(service.get());
}

// Makes the same call as RegisterReport; what is removed depends wholly on the procedure.
void UnregisterReport(const std::function<void(IEMReportService*)>& proc) {
    if (Intf<IEMReportService> service = intZDReport::FindReportService()) proc(service.get());
}

} // namespace BaseViews
