// The report service and the report settings.

#include "app/impZDReportService.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "model/uModelClassIds.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Packages.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>

namespace BaseAppViews {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseViews;
using Rtl::Intf;

// ---- Report settings

void TReportSettings::Constructed() {
    // The logo is shown until a setter call or loaded data says otherwise.
    FShowLogoOnReport = true;
    TEMPersistent::Constructed();
}

void TReportSettings::SetShowLogoOnReport(bool value) {
    // Setting the present value returns early, so the settings are not marked as modified without
    // a change.
    if (value == FShowLogoOnReport) return;
    FShowLogoOnReport = value;
    Modified(AsEMRoot(), std::string(), mtUpdate);
}

// Reads in the order in which SaveToStream writes: the base's data first, then the flag under
// "ShowLogo". Both methods have to change together.
void TReportSettings::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    FShowLogoOnReport = reader->ReadBoolean("ShowLogo", FShowLogoOnReport);
}

void TReportSettings::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteBoolean(FShowLogoOnReport, "ShowLogo");
}

// ---- Folder

namespace impZDReportService {
// Turns the configured folder into a path that ends in a slash. With program folder /opt/app, an
// empty value and "..\Rpt" both lead to /opt/Rpt/ if that folder exists. A value that does not
// start with a dot, such as /data/rpt, is taken as it stands and becomes /data/rpt/.
std::string ResolveReportFolder(const std::string& configured, const std::string& programFolder) {
    std::string value = configured;
    // Done first, so that a value written with backslashes can be joined, resolved and tested for
    // its last slash like any other.
    std::replace(value.begin(), value.end(), '\\', '/');
    std::string path;
    auto absolute = [](const std::string& text) {
        char resolved[PATH_MAX];
        // realpath fails for a path that does not exist; the unresolved text is then used, dots
        // included.
        return ::realpath(text.c_str(), resolved) ? std::string(resolved) : text;
    };
    if (value.empty())
        path = absolute(programFolder + "/../Rpt/");
    else if (value[0] == '.')
        path = absolute(programFolder + "/" + value);
    else
        path = value;
    // realpath returns no trailing slash, so it is put back here; a file name can then be appended
    // directly.
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}
} // namespace impZDReportService

// ---- Service

namespace {
// These constants do their work in their constructors while static objects are initialized, so the
// classes are known before the service is asked for; nothing here reads them afterwards.
const Rtl::TClassAliasRegistrar RegisterReportServiceAlias(TEMReportService::StaticClass(), "KORAL_Report_Service");
const Rtl::TClassRegistrar RegisterReportSettingsClass(TReportSettings::StaticClass());
const TModelClassIdsRegistrar ReportSettingsClassIds({{"RptSettings", "Report Settings", "Other",
                                                       &TReportSettings::StaticClass()}});

Intf<IEMRoot> RootOf(Rtl::IInterface* object) { return Rtl::Supports<IEMRoot>(object); }

// Prefers the schema's class name and falls back to the C++ object's own. The result is the key
// into the object interface, report class and header registries, so registrations must use the
// same name.
std::string ClassNameOf(IEMRoot* object) {
    if (Intf<IObjectClass> cls = object->GetObjectClass()) return cls->GetName();
    return std::string(object->GetObject()->ClassName());
}

// Depth first, a record before its children.
TSubSectionData* FindParent(TEMReportService::TSubSectionEntries& entries, const std::string& parent) {
    // Compares the subsection's class name, not its display name, and respects case. The pointer
    // returned stays owned by the entry; since records are held by unique_ptr, it survives growth
    // of the list around it but not removal of the record.
    for (auto& [name, data] : entries) {
        if (data->SubSectionClassName == parent) return data.get();
        if (TSubSectionData* found = FindParent(data->Children, parent)) return found;
    }
    return nullptr;
}
} // namespace

TEMReportService::TEMReportService() { FVersionDescription = "KORAL report service"; }

TEMReportService::~TEMReportService() = default;

void TEMReportService::BeforeDestruction() {
    FSections.clear();
    FObjectIntfs.clear();
    FClassFields.clear();
    FChartDesignIntfs.clear();
    FReportClasses.clear();
    FHeaderNames.clear();
    FReportSettings = nullptr;
    TService::BeforeDestruction();
}

// Ignores case and returns the first match, or -1. Callers must test for a negative result before
// casting it to an unsigned index.
int TEMReportService::IndexOfName(const TNameValues& lines, const std::string& name) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (Rtl::SameText(lines[i].first, name)) return static_cast<int>(i);
    return -1;
}

// The pointer leads into FSections and is good only until a section is added or removed.
TEMReportService::TSectionEntry* TEMReportService::FindSection(const std::string& name) {
    for (TSectionEntry& s : FSections)
        if (Rtl::SameText(s.Name, name)) return &s;
    return nullptr;
}

void TEMReportService::DoLoaded() {
    TService::DoLoaded();
    Intf<IVodConfigFolder> config = GetConfiguration();
    const std::string configured = config ? config->DefaultValueByName("ReportFilesDirectory", "") : std::string();
    // Without a configuration the value is empty, which makes the folder Rpt next to the program
    // folder the default.
    FReportFilesDirectory = impZDReportService::ResolveReportFolder(configured, Rtl::ProgramFolder());
    // Both lists must be read before subsections are registered: RegisterSubSection consults them
    // at the time of the call and does not look again later.
    ReadSubSectionList("DefaultSubSections", FDefaultSubSections);
    ReadSubSectionList("ExcludedSubSections", FExcludedSubSections);
}

void TEMReportService::ReadSubSectionList(const std::string& folderName, std::vector<TCfgSubSectionInfo>& list) {
    // Cleared before the folder is looked up, so a missing configuration or folder leaves an empty
    // list rather than the former one.
    list.clear();
    Intf<IVodConfigFolder> config = GetConfiguration();
    Intf<IVodConfigFolder> folder = config ? config->GetFolderByName(folderName) : nullptr;
    if (!folder) return;
    for (int i = 0; i < folder->GetFolderCount(); ++i) {
        Intf<IVodConfigFolder> child = folder->GetFolders(i);
        if (!child || child->GetName() != "SubSection") continue;
        TCfgSubSectionInfo info{child->DefaultValueByName("FileName", ""),
                                child->DefaultValueByName("SubSectionClassName", "")};
        // An entry without a file name is dropped; one without a class name is kept, since only
        // the file name is required.
        if (info.FileName.empty()) continue;
        list.push_back(std::move(info));
    }
}

// File name and class name must both match, and case counts, unlike in section and subsection
// names.
bool TEMReportService::IsExcluded(const std::string& className, const std::string& fileName) const {
    for (const TCfgSubSectionInfo& i : FExcludedSubSections)
        if (i.FileName == fileName && i.SubSectionClassName == className) return true;
    return false;
}

bool TEMReportService::IsDefault(const std::string& className, const std::string& fileName) const {
    for (const TCfgSubSectionInfo& i : FDefaultSubSections)
        if (i.FileName == fileName && i.SubSectionClassName == className) return true;
    return false;
}

// ---- Subsections

void TEMReportService::RegisterSubSection(const std::string& section, const std::string& subSection,
                                          const std::string& subSectionClassName, const std::string& fileName,
                                          bool userSelectable) {
    // An excluded subsection is skipped without an error and before its section would be created,
    // so exclusions alone never leave an empty section behind.
    if (IsExcluded(subSectionClassName, fileName)) return;
    // A subsection the user cannot choose is always selected, as nobody could switch it on later.
    // One the user can choose starts selected only if the configuration lists it as a default.
    const bool selected = IsDefault(subSectionClassName, fileName) || !userSelectable;
    TSectionEntry* entry = FindSection(section);
    if (!entry) {
        FSections.push_back(TSectionEntry{section, {}});
        entry = &FSections.back();
    }
    // Registering a name again, in whatever case, updates the existing record, which keeps its
    // position and its children.
    for (auto& [name, data] : entry->SubSections)
        if (Rtl::SameText(name, subSection)) {
            data->SubSectionClassName = subSectionClassName;
            data->FileName = fileName;
            data->Selected = selected;
            return;
        }
    entry->SubSections.emplace_back(
        subSection, std::make_unique<TSubSectionData>(subSectionClassName, fileName, selected, userSelectable));
}

void TEMReportService::RegisterSubSection(const std::string& section, const std::string& subSection,
                                          const std::string& subSectionClassName, const std::string& fileName,
                                          const std::string& parent, bool userSelectable) {
    // Without a parent this is an ordinary top-level registration, which the other overload
    // handles.
    if (parent.empty()) {
        RegisterSubSection(section, subSection, subSectionClassName, fileName, userSelectable);
        return;
    }
    if (IsExcluded(subSectionClassName, fileName)) return;
    const bool selected = IsDefault(subSectionClassName, fileName) || !userSelectable;
    TSubSectionData* found = nullptr;
    // The parent may be the name of a section. That section must then hold a subsection whose
    // class name equals it, otherwise error 1273 is raised.
    if (TSectionEntry* named = FindSection(parent)) {
        found = FindParent(named->SubSections, parent);
        if (!found)
            throw EReportException("Unable to register sub-section \"" + subSection + "\", data for parent \"" +
                                       parent + "\" was not found.",
                                   1273, NelkoES_Info);
    } else {
        // For any other parent the given section is searched first and then all sections in order,
        // so the given one wins when a class name occurs in several. If no section knows the
        // parent, the registration is dropped without an error.
        if (TSectionEntry* given = FindSection(section)) found = FindParent(given->SubSections, parent);
        for (std::size_t i = 0; !found && i < FSections.size(); ++i) found = FindParent(FSections[i].SubSections, parent);
        if (!found) return;
    }
    found->Children.emplace_back(
        subSection, std::make_unique<TSubSectionData>(subSectionClassName, fileName, selected, userSelectable));
}

// Only the subsection's name decides, and only the top level of the section is searched. The
// record's children go with it, as it owns them.
void TEMReportService::UnregisterSubSection(const std::string& section, const std::string& subSection,
                                            const std::string&, const std::string&) {
    TSectionEntry* entry = FindSection(section);
    if (!entry) return;
    auto& subs = entry->SubSections;
    for (auto it = subs.begin(); it != subs.end(); ++it)
        if (Rtl::SameText(it->first, subSection)) {
            subs.erase(it);
            // The erase has invalidated the iterator, so the loop must end here.
            break;
        }
    // A section is removed with its last subsection. This destroys what entry and subs refer to,
    // so neither may be used after this call.
    if (subs.empty()) UnregisterSection(section);
}

void TEMReportService::UnregisterSection(const std::string& section) {
    for (auto it = FSections.begin(); it != FSections.end(); ++it)
        if (Rtl::SameText(it->Name, section)) {
            FSections.erase(it);
            return;
        }
}

// A name counts as printable if a section carries it or if an object interface is registered for
// it.
bool TEMReportService::IsPrintable(const std::string& name) {
    return FindSection(name) != nullptr || IndexOfName(FObjectIntfs, name) >= 0;
}

// ---- Name registries

// The class registry holds one entry per class: the service adds the classes it is given that are not there yet
// and takes away only those it added, once no line of either registry names them any more (one report interface
// class serves many model classes, and a package's own registration of a class must stay).
void TEMReportService::AddClass(Rtl::TClass cls) {
    // A class that is already registered is not recorded in FAddedClasses, which is why
    // ReleaseClass will later leave it alone.
    if (!cls || Rtl::GetClass(cls->ClassName())) return;
    Rtl::RegisterClass(*cls);
    FAddedClasses.emplace_back(cls->ClassName());
}

// The caller must erase its own line first, since a remaining line that names the class keeps it
// registered. If two model classes share one interface class, the first unregistration leaves it
// in place and the second removes it.
void TEMReportService::ReleaseClass(const std::string& className) {
    for (const auto& line : FObjectIntfs)
        if (Rtl::SameText(line.second, className)) return;
    for (const auto& line : FChartDesignIntfs)
        if (Rtl::SameText(line.second, className)) return;
    auto added = std::find(FAddedClasses.begin(), FAddedClasses.end(), className);
    if (added == FAddedClasses.end()) return;
    FAddedClasses.erase(added);
    if (Rtl::TClass cls = Rtl::GetClass(className)) Rtl::UnRegisterClass(*cls);
}

void TEMReportService::RegisterObjectIntf(const std::string& className, Rtl::TClass cls) {
    // Checked before AddClass, so a refused duplicate leaves the class registry unchanged.
    if (IndexOfName(FObjectIntfs, className) >= 0) throw Rtl::EAssertionFailed(className + " is already registered");
    AddClass(cls);
    FObjectIntfs.emplace_back(className, cls ? std::string(cls->ClassName()) : std::string());
}

void TEMReportService::UnregisterObjectIntf(const std::string& className) {
    const int index = IndexOfName(FObjectIntfs, className);
    if (index < 0) return;
    // Copied because the line it comes from is erased before ReleaseClass needs the name.
    const std::string classOf = FObjectIntfs[static_cast<std::size_t>(index)].second;
    // Placed before the erase, so that if this raises, the line stays in the registry.
    Rtl::FindClass(classOf); // the class library's error for a class that is not registered
    FObjectIntfs.erase(FObjectIntfs.begin() + index);
    ReleaseClass(classOf);
}

// Designers have a list of their own, but their classes are counted together with the object
// interfaces: ReleaseClass looks through both lists before it lets a class go.
void TEMReportService::RegisterChartDesignerIntf(const std::string& name, Rtl::TClass cls) {
    if (IndexOfName(FChartDesignIntfs, name) >= 0) throw Rtl::EAssertionFailed(name + " is already registered");
    AddClass(cls);
    FChartDesignIntfs.emplace_back(name, cls ? std::string(cls->ClassName()) : std::string());
}

void TEMReportService::UnregisterChartDesignerIntf(const std::string& name) {
    const int index = IndexOfName(FChartDesignIntfs, name);
    if (index < 0) return;
    const std::string classOf = FChartDesignIntfs[static_cast<std::size_t>(index)].second;
    FChartDesignIntfs.erase(FChartDesignIntfs.begin() + index);
    ReleaseClass(classOf);
}

// Sets the model class id from which GetReport creates the report for this class; classes without
// a line here get "Report".
void TEMReportService::RegisterReportClass(const std::string& className, const std::string& reportClassId) {
    if (IndexOfName(FReportClasses, className) >= 0) throw Rtl::EAssertionFailed(className + " is already registered");
    FReportClasses.emplace_back(className, reportClassId);
}

void TEMReportService::UnregisterReportClass(const std::string& className) {
    const int index = IndexOfName(FReportClasses, className);
    if (index >= 0) FReportClasses.erase(FReportClasses.begin() + index);
}

// One header per class: GetReport passes it to the report's initialization, and a second
// registration is refused rather than replacing the first.
void TEMReportService::RegisterHeaderName(const std::string& className, const std::string& headerName) {
    if (IndexOfName(FHeaderNames, className) >= 0)
        throw Rtl::EAssertionFailed("A header is already registered for " + className);
    FHeaderNames.emplace_back(className, headerName);
}

void TEMReportService::RegisterClassFields(const std::string& className, const std::vector<std::string>& fields) {
    for (auto& [name, list] : FClassFields)
        if (Rtl::SameText(name, className)) {
            // A later registration adds only names not yet listed, comparing with case: {A, B}
            // followed by {B, C} gives {A, B, C}.
            for (const std::string& f : fields)
                if (std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
            return;
        }
    std::vector<std::string> list;
    for (const std::string& f : fields)
        if (!f.empty()) list.push_back(f);
    FClassFields.emplace_back(className, std::move(list));
}

void TEMReportService::UnregisterClassFields(const std::string& className) {
    for (auto it = FClassFields.begin(); it != FClassFields.end(); ++it)
        if (Rtl::SameText(it->first, className)) {
            FClassFields.erase(it);
            return;
        }
}

// Lists the schema's properties first and the registered extra fields after them.
std::vector<std::string> TEMReportService::GetClassFields(const std::string& className) {
    std::vector<std::string> result;
    Intf<IObjectClass> cls;
    try {
        cls = Schema()->FindObjectClass(className);
    } catch (const Rtl::Exception&) {
        cls = nullptr;
    }
    if (cls)
        for (int i = 0; i < cls->GetPropertyCount(); ++i) result.push_back(cls->GetPropertyNames(i));
    for (auto& [name, list] : FClassFields)
        if (Rtl::SameText(name, className)) result.insert(result.end(), list.begin(), list.end());
    return result;
}

// Appends to the list without clearing it, so a caller who wants only these names passes an empty
// one.
void TEMReportService::GetChartDesignIntfList(std::vector<std::string>& names) {
    for (auto& [name, cls] : FChartDesignIntfs) names.push_back(name);
}

Intf<IEMReportChartDesignerIntf> TEMReportService::GetChartDesignIntf(const std::string& name) {
    const int index = IndexOfName(FChartDesignIntfs, name);
    if (index < 0) return nullptr;
    // An unknown name has already returned null, whereas a name whose class is no longer
    // registered raises the class library's error here.
    Rtl::TClass cls = Rtl::FindClass(FChartDesignIntfs[static_cast<std::size_t>(index)].second);
    Rtl::TObject* made = cls->Create();
    Intf<IEMReportChartDesignerIntf> result = made->GetInterface<IEMReportChartDesignerIntf>();
    // Without the interface no reference holds the new object, so it has to be freed by hand;
    // otherwise the returned reference keeps it.
    if (!result) made->Free();
    return result;
}

// ---- Object interfaces, reports, sections, tools

namespace {
// Creates the interface object by class name and binds it to what is reported before handing it
// out. An unregistered class, or one without the interface, gives null instead of an error, which
// GetReport turns into its own message.
Intf<IEMReportObjectIntf> MakeObjectIntf(const std::string& className, Rtl::IInterface* reported,
                                         IEMReportService* service) {
    Rtl::TClass cls = Rtl::GetClass(className);
    if (!cls) return nullptr;
    Rtl::TObject* made = cls->Create();
    Intf<IEMReportObjectIntf> result = made->GetInterface<IEMReportObjectIntf>();
    if (!result) {
        made->Free();
        return nullptr;
    }
    result->Initialize(reported, service);
    return result;
}
} // namespace

Intf<IEMReportObjectIntf> TEMReportService::GetObjectIntf(IEMRoot* object) {
    if (!object) return nullptr;
    const int index = IndexOfName(FObjectIntfs, ClassNameOf(object));
    if (index < 0) return nullptr;
    return MakeObjectIntf(FObjectIntfs[static_cast<std::size_t>(index)].second, object, this);
}

// For a class without an instance: the object class itself is passed on as the thing reported.
Intf<IEMReportObjectIntf> TEMReportService::GetObjectIntf(IObjectClass* objectClass) {
    if (!objectClass) return nullptr;
    const int index = IndexOfName(FObjectIntfs, objectClass->GetName());
    if (index < 0) return nullptr;
    return MakeObjectIntf(FObjectIntfs[static_cast<std::size_t>(index)].second, objectClass, this);
}

Intf<IEMReportToolIntf> TEMReportService::GetToolInterface(const std::string& objectName) {
    // The tool is found by this fixed registered name, so the service needs no direct tie to a
    // particular tool. A missing tool raises 1272 and one without the interface 1271, so callers
    // never receive null.
    Rtl::TClass cls = Rtl::GetClass("ReportToolIntf");
    if (!cls)
        throw EReportException("No reporting tool is registered, unable to view/print reports.", 1272, NelkoES_Info);
    Rtl::TObject* made = cls->Create();
    Intf<IEMReportToolIntf> tool = made->GetInterface<IEMReportToolIntf>();
    if (!tool) {
        const std::string name(cls->ClassName());
        made->Free();
        throw EReportException("Class \"" + name + "\" does not support \"IEMReportToolIntf\".", 1271, NelkoES_Info);
    }
    tool->SetObjectName(objectName);
    return tool;
}

// Fills a report for the object. A report passed in is reused, a null one is created, and a
// successful run ends with the report attached to an object that can hold one.
void TEMReportService::GetReport(IEMRoot* object, Intf<IEMReport>& report) {
    if (!object)
        throw EReportException("Passed a nil object to " + std::string(ClassName()) + ".GetReport.", 1270, NelkoES_Info);
    Intf<IReportAware> aware = Rtl::Supports<IReportAware>(object);
    Intf<IEMReport> oldReport = aware ? Rtl::Supports<IEMReport>(aware->GetReport()) : nullptr;
    // Read before the report is initialized, because the old report may be the very one passed in
    // and its state is needed again at the end.
    const bool wasModified = oldReport && RootOf(oldReport.get()) && RootOf(oldReport.get())->GetIsModified();
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(object);
    const std::string objectName = named ? named->GetName() : std::string();
    Intf<IVodConfigFolder> config = GetConfiguration();
    // Any setting other than "No", in whatever case, makes the report work on a clone. An object
    // that cannot be cloned through IIntfPersistent is reported directly.
    const std::string copy = config ? config->DefaultValueByName("CopyObjectForReport", "No") : std::string("No");
    Intf<IEMRoot> reported(object);
    if (!Rtl::SameText(copy, "No"))
        if (Intf<IIntfPersistent> persistent = Rtl::Supports<IIntfPersistent>(object))
            reported = Rtl::Supports<IEMRoot>(persistent->Clone(true));
    // Built on the clone if there is one, while class name, header and attachment further down use
    // the original object.
    Intf<IEMReportObjectIntf> objectIntf = GetObjectIntf(reported.get());
    if (!objectIntf) {
        // Without a registered interface the caller gets a null report and only a silent error, so
        // the result has to be tested.
        report = nullptr;
        intZDReport::SilentError(1334, NelkoES_Info, "No registered ReportInterface for " + ClassNameOf(object));
        return;
    }
    const std::string className = ClassNameOf(object);
    if (!report) {
        const int index = IndexOfName(FReportClasses, className);
        // Classes without a registered report class fall back to the general "Report" id.
        const std::string classId = index >= 0 ? FReportClasses[static_cast<std::size_t>(index)].second : "Report";
        report = Rtl::Supports<IEMReport>(intDUDuvModelSvc::ExpModel()->CreateObject(classId, nullptr, ""));
    }
    const int headerIndex = IndexOfName(FHeaderNames, className);
    const std::string header = headerIndex >= 0 ? FHeaderNames[static_cast<std::size_t>(headerIndex)].second : "";
    Intf<IEMReportExt> ext = Rtl::Supports<IEMReportExt>(report);
    // Such a report stays with the caller, but it is neither initialized nor attached to the
    // object.
    if (!ext) {
        intZDReport::SilentError(1333, NelkoES_Info,
                                 std::string(RootOf(report.get()) ? RootOf(report.get())->GetObject()->ClassName()
                                                                  : std::string_view("Report")) +
                                     "does not implement IEMReportExt, report will not print correctly.");
        return;
    }
    // GetToolInterface raises if no tool is registered, so in that case neither the modified state
    // nor the object's attached report is changed here.
    ext->Initialize(objectIntf.get(), object, GetToolInterface(objectName).get(), header, oldReport.get());
    if (FReportSettings)
        ext->SetShowLogoOnReport(FReportSettings->GetShowLogoOnReport());
    else
        intZDReport::SilentError(1332, NelkoES_Info, "Report will show logo, the report service's has no ReportSettings.");
    // Runs before the modified state is settled, so that changes made to the report while it runs
    // are covered by the step below.
    Core::processSent();
    if (Intf<IEMRoot> root = RootOf(report.get())) {
        // Filling the report may mark it as changed, so the state is set afresh: modified only if
        // the object's old report was modified, otherwise cleared.
        if (wasModified)
            root->Modified(nullptr, std::string(), mtUpdate);
        else
            root->ClearModified();
    }
    if (aware) aware->SetReport(RootOf(report.get()).get());
}

// Builds the registered records into report objects, level by level; an empty child list ends the
// recursion.
void TEMReportService::AddSubSections(IEMSubSectionList* list, const TSubSectionEntries& entries, bool parentSelected,
                                      IEMRoot* owner) {
    for (const auto& [name, data] : entries) {
        Intf<IEMSubSection> sub =
            Rtl::Supports<IEMSubSection>(impZDReport::CreateReportObject("Report SubSection", owner, name));
        // If the object cannot be created, its whole branch is left out, children included.
        if (!sub) continue;
        if (Intf<IEMSubSectionExt> ext = Rtl::Supports<IEMSubSectionExt>(sub)) {
            ext->SetSubSectionClassName(data->SubSectionClassName);
            ext->SetReportName(data->FileName);
            ext->SetUserSelectable(data->UserSelectable);
        }
        // A subsection is selected only if its parent is. Below an unselected parent a record
        // marked as selected becomes unselected, and the value passed down does the same to
        // everything beneath it.
        sub->SetSelected(data->Selected && parentSelected);
        list->AddSubSection(sub.get());
        Intf<IEMSubSectionList> children = sub->GetSubSectionList();
        AddSubSections(children.get(), data->Children, sub->GetSelected(), RootOf(children.get()).get());
    }
}

// A name without a registered section still gives a section object, only without subsections added
// from the registry. Null means that the object could not be created.
Intf<IEMSection> TEMReportService::GetReportSection(IEMReport* report, const std::string& sectionName) {
    Intf<IEMSection> section = Rtl::Supports<IEMSection>(
        impZDReport::CreateReportObject("Report Section", RootOf(report).get(), sectionName));
    if (!section) return nullptr;
    if (Intf<IEMSectionExt> ext = Rtl::Supports<IEMSectionExt>(section)) ext->SetSectionClassName(sectionName);
    if (TSectionEntry* entry = FindSection(sectionName)) {
        Intf<IEMSubSectionList> list = section->GetSubSectionList();
        // The section's own selection is the starting value for the whole branch below it.
        AddSubSections(list.get(), entry->SubSections, section->GetSelected(), RootOf(list.get()).get());
    }
    return section;
}

// The three lists run in parallel: one index gives the name, file and class of the same
// subsection, so they must always grow together.
void TEMReportService::GetReportSubSectionList(Rtl::TStrings* names, Rtl::TStrings* files, Rtl::TStrings* classes) {
    names->Clear();
    files->Clear();
    classes->Clear();
    // Held in a std::function because the lambda calls itself for the children.
    std::function<void(const TSubSectionEntries&)> walk = [&](const TSubSectionEntries& entries) {
        for (const auto& [name, data] : entries) {
            const int at = names->IndexOf(name);
            // The same name with the same file only updates the class; a file already listed under
            // another name is skipped. After (A, f1, X), the record (A, f1, Y) changes the class
            // to Y, (B, f1, Z) adds nothing, and (A, f2, W) adds a second line.
            if (at >= 0 && files->Strings(at) == data->FileName)
                classes->SetStrings(at, data->SubSectionClassName);
            else if (files->IndexOf(data->FileName) < 0) {
                names->Add(name);
                files->Add(data->FileName);
                classes->Add(data->SubSectionClassName);
            }
            walk(data->Children);
        }
    };
    for (const TSectionEntry& s : FSections) walk(s.SubSections);
    // Headers follow after the subsections, with the class name serving as both name and class and
    // the header in the file column.
    for (const auto& [className, header] : FHeaderNames) {
        names->Add(className);
        files->Add(header);
        classes->Add(className);
    }
}

} // namespace BaseAppViews
