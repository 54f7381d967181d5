// The object sources of the experiment report.

#include "analysis/ui/ExperimentReportObjectSources.h"

#include "model/intPolicy.h"
#include "foundation/framework/services/intService.h"
#include "model/intPropertyTypes.h"
#include "model/intRun.h"
#include "model/intRunFacts.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"
#include "platform/rtl/SysUtils.h"
#include "ui/shell/intZDCoreUI.h"

namespace AnalysisViews {

using namespace BaseModel;
using BaseRuntime::NelkoES_Warning;
using Rtl::Intf;
using Rtl::Variant;

// Supplies the experiment report with values, turning experiment, run, sample and revision data
// into Variants looked up by row and by property index or name. Missing data mostly comes back as
// Null, an empty string or a fixed text instead of an error, so a report can still print when a
// run or service lacks something. Several sources receive their experiment or sample info after
// construction, and their setters store it first and then evaluate readiness again. The history
// source works differently: it caches the revision list and version numbers, and refreshes them
// whenever its row count is asked for.
const std::vector<std::string> EXPERIMENT_FIELD_NAMES = {
    "ExpCreated",   "ExpModified",       "ExpOwner",   "ExpAppliedTemplates", "ExpMacroName",
    "ExpMacroOwner", "ExpCreatedBy",     "ExpLastModifiedBy", "ExpSoftwareVersion", "ExpMacroStatus",
    "StartTime",    "EndTime",           "Carousel",   "Chemistry",           "Lot",
    "ColorCompId"};
// DoGetValue of the history source compares these names as text, so renaming one here without
// changing it there makes that field Null.
const std::vector<std::string> HISTORY_FIELDS = {"Version", "Incomplete", "Reason", "TimeStamp", "UserID", "Revision"};
const char* const CarouselPlaceholder = "N/A";

namespace {
// A published property of the run, Null when the run has none.
Variant RunProperty(Rtl::IInterface* run, const std::string& name) {
    // Any standard exception from the read counts as "no such property", so callers only need to
    // test for Null.
    try {
        return ViewKit::PropertyAccessor::Read(run, name);
    } catch (const std::exception&) {
        return Variant::Null();
    }
}

// The separator goes before every item except the first, so two items give "A, B". A null or empty
// list gives an empty string.
std::string Joined(Rtl::TStrings* list) {
    std::string text;
    for (int i = 0; list && i < list->Count(); ++i) text += (i ? ", " : "") + list->Strings(i);
    return text;
}

std::string DateText(double value) { return BaseViews::intZDCoreUI::DateToEMstr(value); }

// Whether the experiment-provider service is loaded and its persistence manager keeps the diagnostic policy:
// only then may an experiment's valid policy describe the experiment.
bool DiagnosticStore() {
    // Each step runs only if the one before it gave an object, so a missing link anywhere ends in
    // a null policy and the answer false. Only the service lookup is guarded against an exception.
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    Intf<BaseRuntime::IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
    Intf<BaseRuntime::IService> service;
    try {
        if (manager) service = manager->FindService(BaseStore::IEMExpProvider::IID);
    } catch (const BaseRuntime::ENelkoException&) {
        return false; // not loaded
    }
    Intf<BaseStore::IEMExpProvider> provider = service ? Rtl::Supports<BaseStore::IEMExpProvider>(service) : nullptr;
    Intf<IPersistenceMgr> store = provider ? provider->GetPersistenceMgr() : nullptr;
    Intf<IPersistencePolicy> policy = store ? store->GetPolicy() : nullptr;
    return policy && policy->GetPolicyType() == BaseStore::pptDiagnostic;
}
} // namespace

// ---- TExperimentObjectSource

TExperimentObjectSource::TExperimentObjectSource(Rtl::TComponent* owner, std::string ownerName)
    : TEMRootObjectSourceExt(owner), FOwnerName(std::move(ownerName)) {}

// Experiment values take precedence, and the base class is asked only when they are Null. An empty
// string is not Null, so an empty owner name is returned as it is. Rows that hold no run go
// straight to the base class.
Variant TExperimentObjectSource::DoGetPropertyValue(int row, int index) {
    Intf<IBaseRun> run = Rtl::Supports<IBaseRun>(GetWorkObject(row));
    if (run && FExperiment) {
        Variant v = GetExpPropertyValue(FExperiment.get(), index);
        if (!v.IsNull()) return v;
    }
    return TEMRootObjectSourceExt::DoGetPropertyValue(row, index);
}

Variant TExperimentObjectSource::GetExpPropertyValue(IEMExperiment* experiment, int index) {
    Intf<IEMPersistent> persistent = Rtl::Supports<IEMPersistent>(experiment);
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(experiment);
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IRunFacts> facts = Rtl::Supports<IRunFacts>(run);
    // The case numbers follow the positions in EXPERIMENT_FIELD_NAMES, for example 10 is StartTime
    // and 13 is Chemistry. Inserting or moving a name there means renumbering the cases here.
    switch (index) {
    case 0: return persistent ? Variant(DateText(persistent->GetCreated())) : Variant::Null();
    case 1: return persistent ? Variant(DateText(persistent->GetLastModified())) : Variant::Null();
    case 2: return Variant(FOwnerName);
    case 3: return persistent ? Variant(Joined(persistent->GetAppliedTemplates())) : Variant::Null();
    case 4: return Variant(experiment->GetMacroName());
    case 5: return Variant(experiment->GetMacroOwner());
    case 6: return persistent ? Variant(persistent->GetCreatedByName()) : Variant::Null();
    case 7: return persistent ? Variant(persistent->GetLastModifiedByName()) : Variant::Null();
    case 8: return persistent ? Variant(persistent->GetSWVersion()) : Variant::Null();
    case 9: return Variant(experiment->GetMacroStatus());
    case 10: {
        // The instrument model's runs tell their start (0 before it); others may publish it.
        if (facts) return Variant(DateText(facts->GetStartTime()));
        // Both Null and Empty have to be ruled out before the value is converted to a number and
        // formatted as a date.
        Variant start = RunProperty(run.get(), "StartTime");
        return start.IsNull() || start.IsEmpty() ? Variant::Null() : Variant(DateText(start.AsDouble()));
    }
    // A run that raises EEMException for its end time yields Null, which makes DoGetPropertyValue
    // fall back to the base class.
    case 11:
        try {
            return run ? Variant(DateText(run->GetEndTime())) : Variant::Null();
        } catch (const EEMException&) {
            return Variant::Null();
        }
    // This value is never Null, so for a run row with an experiment the base class is not asked
    // about the carousel.
    case 12: return Variant(std::string(CarouselPlaceholder));
    case 13: return facts ? Variant(facts->GetTestID()) : RunProperty(run.get(), "TestID");
    case 14: return facts ? Variant(facts->GetLotNo()) : RunProperty(run.get(), "LotNumber");
    case 15:
        try {
            return run ? Variant(run->GetUserColorCompID()) : Variant::Null();
        } catch (const EEMException&) {
            return Variant::Null();
        }
    default: return Variant::Null();
    }
}

// ---- TInstrumentObjectSource

Variant TInstrumentObjectSource::DoGetPropertyValue(int row, int index) {
    // Index 0 is the channel count and index 1 the instrument id. Other indexes, and rows that are
    // not runs, are left to the base class.
    Intf<IBaseRun> run = Rtl::Supports<IBaseRun>(GetWorkObject(row));
    if (!run || index < 0 || index > 1) return TEMRootObjectSourceExt::DoGetPropertyValue(row, index);
    if (index == 1) {
        try {
            return Variant(run->GetInstrumentId());
        } catch (const EEMException&) {
            return Variant(std::string()); // a run of older code keeps none
        }
    }
    // The channels are counted by following protocol, programs and detection format to a list. If
    // any of these is missing the count stays 0 and the text reads "0 Ch."; with six channels it
    // reads "6 Ch.".
    Intf<IBaseRunProtocol> protocol = run->GetProtocol();
    Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    Intf<IEMList> channels = Rtl::Supports<IEMList>(format);
    const int count = channels ? channels->GetCount() : 0;
    return Variant(std::to_string(count) + " Ch.");
}

// ---- TSampleListObjectSource

TSampleListObjectSource::TSampleListObjectSource(Rtl::TComponent* owner, ISampleList* samples, std::string subsetName)
    : TEMListObjectSourceExt(owner), FSamples(samples), FSubsetName(std::move(subsetName)) {
    // The source starts as not ready, and SetExperiment is what evaluates readiness later.
    SetIsReady(false);
}

void TSampleListObjectSource::SetExperiment(IEMExperiment* experiment) {
    FExperiment = experiment;
    SetIsReady(EvaluateReady());
}

// Indexes 0 and 1 describe the whole list and so repeat the same value on every row; only 2 and 3
// depend on the item.
Variant TSampleListObjectSource::DoGetPropertyValue(IEMRoot* item, int index) {
    switch (index) {
    case 0: return Variant(static_cast<std::int32_t>(GetRowCount()));
    case 1: return Variant(FSubsetName);
    case 2:
    case 3: {
        Intf<IEMSample> sample = Rtl::Supports<IEMSample>(item);
        Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(FExperiment);
        // The sample's details are found through the experiment's sample info, using the sample's
        // position text as the key. If the experiment, the info or the property is missing, the
        // result is an empty string, not Null.
        Intf<IAnlsAndSampleInfo> info = data ? data->GetAnlsAndSampleInfo() : nullptr;
        Intf<ISampleInfo> sampleInfo = sample && info ? info->FindSampleInfo(sample->GetPosAsStr()) : nullptr;
        Intf<IProperty> property =
            sampleInfo ? sampleInfo->PropertyByType(index == 2 ? "Sample ID" : "Replicate of", -1) : nullptr;
        return Variant(property ? property->GetAsString() : std::string());
    }
    default: return Variant::Null();
    }
}

// ---- TAnalysisAndSamplesInfoObjectSource

TAnalysisAndSamplesInfoObjectSource::TAnalysisAndSamplesInfoObjectSource(Rtl::TComponent* owner,
                                                                         IEMExperiment* experiment,
                                                                         const std::string& name)
    : TEMListObjectSourceExt(owner), FExperiment(experiment) {
    SetName(name);
    SetIsReady(EvaluateReady());
}

// Readiness is evaluated again here because the info can arrive after the constructor has already
// done it once.
void TAnalysisAndSamplesInfoObjectSource::SetAnalysisAndSampleInfo(IAnlsAndSampleInfo* info) {
    FInfo = info;
    SetIsReady(EvaluateReady());
}

// ---- TExperimentHeaderSource

TExperimentHeaderSource::TExperimentHeaderSource(Rtl::TComponent* owner) : ViewKit::TQblObjectSource(owner) {
    SetPropertyNames({"DiagnosticStatus"});
    SetIsReady(false);
}

void TExperimentHeaderSource::SetExperiment(IEMExperiment* experiment) {
    FExperiment = experiment;
    SetIsReady(EvaluateReady());
}

std::string TExperimentHeaderSource::GetPropertyName(int index) {
    // The source has a single property, so any index other than 0 raises an exception instead of
    // returning an empty name.
    if (index != 0)
        throw EEMException(std::to_string(index) + " is not a valid property index for " + std::string(ClassName()),
                           1183, NelkoES_Warning);
    return "DiagnosticStatus";
}

// The row is ignored because the value belongs to the experiment as a whole.
Variant TExperimentHeaderSource::DoGetValue(int, const std::string& property) {
    if (!FExperiment || !Rtl::SameText(property, "DiagnosticStatus")) return Variant::Null();
    // The policy's own description is used only if the store is diagnostic, the experiment's
    // policy is valid and a policy object exists. If any of the three fails, control drops to the
    // fixed sentence below.
    if (DiagnosticStore() && FExperiment->IsValidPolicy())
        if (Intf<IPolicy> policy = FExperiment->GetPolicy()) return Variant(policy->GetValidDescription());
    return Variant(std::string("User Developed or Modified Test Method"));
}

// ---- TChangeHistorySource

TChangeHistorySource::TChangeHistorySource(Rtl::TComponent* owner, IEMExperiment* experiment)
    : ViewKit::TQblObjectSource(owner), FExperiment(experiment) {
    SetPropertyNames(HISTORY_FIELDS);
    RefreshHistory();
}

// Reads the revisions again and derives the numbers behind "Version x of y". DoGetValue uses these
// cached fields without refreshing them.
void TChangeHistorySource::RefreshHistory() {
    Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(FExperiment);
    Intf<BaseStore::IHistoricalInfo> history = Rtl::Supports<BaseStore::IHistoricalInfo>(FExperiment);
    Intf<BaseStore::IRevisionList> revisions = history ? history->GetRevisions() : nullptr;
    FRevisions = revisions;
    Intf<IEMList> list = Rtl::Supports<IEMList>(revisions);
    const std::int32_t count = list ? list->GetCount() : 0;
    // -1 stands for "no stored revision" when the experiment offers no persistence interface.
    const std::int64_t stored = pc ? pc->GetRevision() : -1;
    const std::int64_t last = count > 0 ? revisions->GetRevisionItems(count - 1)->GetRevisionNumber() : -1;
    // Revision numbers are shown one higher than stored. With a last revision of 2 and a stored
    // revision of 1, this gives current 2 and latest 3, printed as "Version 2 of 3". A negative
    // stored revision with history present counts as the latest, giving "Version 3 of 3".
    FCurrent = stored < 0 && count > 0 ? last + 1 : stored + 1;
    FLatest = count > 0 ? last + 1 : 0;
    // An experiment without historical info counts as complete, so no audit trail remark appears
    // for it.
    FComplete = history ? history->GetRevisionsComplete() : true;
}

int TChangeHistorySource::GetRowCount() {
    // Refreshing here brings the cached list and version numbers up to date before the rows are
    // counted.
    RefreshHistory();
    Intf<IEMList> list = Rtl::Supports<IEMList>(FRevisions);
    return list ? list->GetCount() : 0;
}

Variant TChangeHistorySource::DoGetValue(int row, const std::string& property) {
    Intf<BaseStore::IRevisionList> revisions = Rtl::Supports<BaseStore::IRevisionList>(FRevisions);
    Intf<IEMList> list = Rtl::Supports<IEMList>(FRevisions);
    // The row is checked against the cached list, so a row outside it gives Null instead of
    // reaching GetRevisionItems.
    if (!revisions || !list || row < 0 || row >= list->GetCount()) return Variant::Null();
    Intf<BaseStore::IRevision> r = revisions->GetRevisionItems(row);
    if (Rtl::SameText(property, "Version"))
        return Variant("Version " + std::to_string(FCurrent) + " of " + std::to_string(FLatest));
    // Null for a complete history leaves the field without text; the remark appears only when
    // revisions are missing.
    if (Rtl::SameText(property, "Incomplete"))
        return FComplete ? Variant::Null() : Variant(std::string("Audit trail not complete"));
    if (Rtl::SameText(property, "Reason")) return Variant(r->GetReason());
    if (Rtl::SameText(property, "TimeStamp")) return Variant(r->GetTimeStamp());
    if (Rtl::SameText(property, "UserID")) return Variant(r->GetUserID());
    // Raised by one to match the numbering in the "Version" text, so stored revision 0 shows as 1.
    if (Rtl::SameText(property, "Revision")) return Variant(static_cast<std::int64_t>(r->GetRevisionNumber() + 1));
    return Variant::Null();
}

} // namespace AnalysisViews
