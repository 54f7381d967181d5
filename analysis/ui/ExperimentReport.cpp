// The experiment report.

#include "analysis/ui/ExperimentReport.h"

#include "analysis/ui/ExperimentReportObjectSources.h"
#include "foundation/base/objects/QblDataList.h"
#include "model/intDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/impDUDuvModel.h"
#include "model/intRun.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/rtl/SysUtils.h"
#include "ui/shell/impZDGUIBroker.h"

#include <iterator>

namespace AnalysisViews {

using namespace BaseModel;
using namespace BaseViews;
using BaseRuntime::NelkoES_Info;
using BaseRuntime::NelkoES_Warning;
using Rtl::Intf;

namespace {
// Builds the printed report of an experiment and keeps the report's own state.
// RegisterExperimentReports declares the subsections by class name;
// TExperimentReportIntf::AddSections fetches them, InitializeSubSection matches those names to
// give each its source, and the sections of the experiment's analyses follow, narrowed to the
// report subset where they support it. TEMExperimentReport holds the experiment, the selected
// subset and the sample maximum; choosing another subset rebuilds the sections. Applying a
// template first brings its subset into the experiment and only then merges the layout. The small
// helpers return null, empty or zero when a link in the model is absent.
Intf<IEMRoot> RootOf(Rtl::IInterface* o) { return Rtl::Supports<IEMRoot>(o); }

// The name returned serves both as the key of the report section and as the meta class of the
// sources, and it is empty for an object without a class.
std::string SchemaClassOf(Rtl::IInterface* o) {
    Intf<IEMRoot> root = RootOf(o);
    Intf<BaseRuntime::IObjectClass> cls = root ? root->GetObjectClass() : nullptr;
    return cls ? cls->GetName() : std::string();
}

std::string NameOf(Rtl::IInterface* o) {
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(o);
    return named ? named->GetName() : std::string();
}

Intf<ViewKit::IQblObjectSource> AsSource(ViewKit::TQblObjectSource* s) {
    return Intf<ViewKit::IQblObjectSource>(static_cast<ViewKit::IQblObjectSource*>(s));
}

// Walks from the experiment through its data, run and protocol to the programs; a missing step
// makes the result null, so callers test only the end.
Intf<IBaseRunProgramList> ProgramsOf(IEMExperiment* experiment) {
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(experiment);
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    return protocol ? protocol->GetPrograms() : nullptr;
}

Intf<ISampleSubsetList> SubsetsOf(IEMExperiment* experiment) {
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(experiment);
    return data ? Rtl::Supports<ISampleSubsetList>(data->GetSubsets()) : nullptr;
}

// The owner's user name through the experiment's persistence manager (empty without one or the user).
std::string OwnerNameOf(IEMExperiment* experiment) {
    Intf<IEMPersistent> persistent = Rtl::Supports<IEMPersistent>(experiment);
    Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(experiment);
    Intf<IPersistenceMgr> mgr = pc ? pc->GetPersistenceMgr() : nullptr;
    Intf<ISecurityMgr> security = mgr ? Rtl::Supports<ISecurityMgr>(mgr) : nullptr;
    Intf<IEMUserList> users = security ? security->GetUsers() : nullptr;
    if (!users || !persistent) return {};
    const std::int32_t index = users->IndexOfUID(persistent->GetOwnerUID());
    return index >= 0 ? NameOf(users->GetUsers(index).get()) : std::string();
}

// A manager that is not connected counts as having no audit trail, and its policy is not even
// asked for. The "History" subsection gets a source only when this returns true.
bool AuditTrailOn(IEMExperiment* experiment) {
    Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(experiment);
    Intf<IPersistenceMgr> mgr = pc ? pc->GetPersistenceMgr() : nullptr;
    if (!mgr || !mgr->GetConnected()) return false;
    Intf<IPersistencePolicy> policy = mgr->GetPolicy();
    return policy && policy->GetAuditTrailEnabled();
}

// The subset must not be null here, unlike in SampleCountOf. List items that are not samples are
// passed over, so the result can be shorter than the list.
std::vector<std::int32_t> PositionsOf(ISampleSubset* subset) {
    std::vector<std::int32_t> positions;
    Intf<IEMList> list = Rtl::Supports<IEMList>(subset->GetSampleList());
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i)
        if (Intf<IEMSample> s = Rtl::Supports<IEMSample>(list->GetItems(i))) positions.push_back(s->GetPosition());
    return positions;
}

std::int32_t SampleCountOf(ISampleSubset* subset) {
    Intf<IEMList> list = subset ? Rtl::Supports<IEMList>(subset->GetSampleList()) : nullptr;
    return list ? list->GetCount() : 0;
}
} // namespace

// The class names given as third argument are the ones InitializeSubSection compares with.
// Renaming one here alone would leave that subsection without a source.
void RegisterExperimentReports(IEMReportService* service, const std::string& sectionClassName,
                               const std::string& runDescription) {
    if (!service) return;
    service->RegisterSubSection(sectionClassName, "Experiment Header", "Experiment", "ExperimentHeader.rtm", false);
    service->RegisterSubSection(sectionClassName, runDescription, "Run", "ExperimentData.rtm", true);
    service->RegisterSubSection(sectionClassName, "Protocol", "Protocol", "Protocol.rtm", true);
    // The extra argument names the parent's class: programs hang below "Protocol" and segments
    // below "Run Program", which is the nesting that InitializeSubSection later walks.
    service->RegisterSubSection(sectionClassName, "Programs", "Run Program", "Program.rtm", "Protocol", false);
    service->RegisterSubSection(sectionClassName, "Segments", "RunSegment", "Segment.rtm", "Run Program", false);
    service->RegisterSubSection(sectionClassName, "Samples", "EMSample", "SampleList.rtm", true);
    service->RegisterSubSection(sectionClassName, "Instrument", "Instrument", "Instrument.rtm", true);
    service->RegisterSubSection(sectionClassName, "Revision History", "History", "Change.rtm", true);
    service->RegisterClassFields("EMSample", {"SampleCount", "SubsetName", "SampleID", "RepOf"});
    service->RegisterClassFields("Instrument", {"InstrumentType", "InstrumentId", "InstrumentName"});
    service->RegisterClassFields("Run", EXPERIMENT_FIELD_NAMES);
    service->RegisterClassFields("History", HISTORY_FIELDS);
}

// Yields a new subset with the samples common to both and leaves the two inputs unchanged. A null
// subset or a missing master list raises 1204.
Intf<ISampleSubset> CreateIntersectionSubset(ISampleSubset* a, ISampleSubset* b) {
    if (!a || !b || !a->GetMasterList() || !b->GetMasterList())
        throw EEMException("Cannot create an intersection subset unless both subsets have a masterlist", 1204,
                           NelkoES_Warning);
    // The master lists are compared by identity, not by content: positions are matched as bare
    // numbers below, which means something only within one list.
    if (a->GetMasterList().get() != b->GetMasterList().get())
        throw EEMException("Subset " + NameOf(a) + " has a different MasterList than Subset " + NameOf(b), 1203,
                           NelkoES_Warning);
    Intf<ISampleSubset> result =
        Rtl::Supports<ISampleSubset>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubset", nullptr, ""));
    // The master list must be in place before positions are added. The two flags are set whatever
    // the inputs have.
    result->SetMasterList(b->GetMasterList().get());
    result->SetForAnalysis(true);
    result->SetForReport(true);
    // When both take all samples the flag is enough and no positions are copied. If only one does,
    // the loop below still compares position by position.
    if (a->GetUseAllSamples() && b->GetUseAllSamples()) {
        result->SetUseAllSamples(true);
        return result;
    }
    result->SetUseAllSamples(false);
    // Positions 1, 2, 5 in the first subset and 2, 5, 7 in the second give 2 and 5, in the order
    // of the first.
    for (std::int32_t position : PositionsOf(a))
        if (b->HasPosition(position)) result->AddSample(position, false);
    return result;
}

// ---- TExperimentReportIntf

void TExperimentReportIntf::AddSections(IEMReport* report, IEMSectionListExt* sections) {
    TEMReportObjectIntf::AddSections(report, sections);
    Intf<IEMExperiment> experiment = Rtl::Supports<IEMExperiment>(FReportObject);
    // Without an experiment the object must be a class of category "Report". The report then gets
    // sections but no sources, because there is no data to read.
    if (!experiment) {
        Intf<BaseRuntime::IObjectClass> cls = Rtl::Supports<BaseRuntime::IObjectClass>(FReportObject);
        if (!cls || cls->GetCategory() != "Report")
            throw EReportException("Must have an Experiment or Experiment ObjectClass to Initialize " +
                                       std::string(ClassName()) + ".",
                                   1264, NelkoES_Info);
        Intf<IEMSection> section = FReportService->GetReportSection(report, cls->GetName());
        Rtl::Supports<IEMNamedObject>(section)->SetName(cls->GetName());
        sections->AddSection(section.get());
        Intf<IAnalysisTypeList> types = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes();
        Intf<IEMList> typeList = Rtl::Supports<IEMList>(types);
        // Adds one section for each analysis type that has a class and at least one registered
        // subsection, titled with the class description instead of its name.
        for (std::int32_t i = 0; typeList && i < typeList->GetCount(); ++i) {
            Intf<IAnalysisType> type = types->GetItemsImpl(i);
            Intf<BaseRuntime::IObjectClass> analysisClass = type ? type->GetAnalysisClass() : nullptr;
            if (!analysisClass) continue;
            Intf<IEMSection> s = FReportService->GetReportSection(report, analysisClass->GetName());
            if (!s || s->GetSubSectionList()->GetCount() == 0) continue;
            Rtl::Supports<IEMNamedObject>(s)->SetName(analysisClass->GetDescription());
            sections->AddSection(s.get());
        }
        return;
    }
    Intf<IEMExperimentReport> experimentReport = Rtl::Supports<IEMExperimentReport>(report);
    if (!experimentReport)
        throw EReportException(std::string(ClassName()) +
                                   ".AddSections requires a report that supports the IEMExperimentReport interface.",
                               1263, NelkoES_Info);
    // This comes before the selected subset is read, because a report that is new to the
    // experiment takes over the experiment's default subset here.
    experimentReport->SetExperiment(experiment.get());
    // A subset already set on this object wins, then the one selected in the report, and last the
    // experiment's default.
    if (!FReportSubset) FReportSubset = experimentReport->GetSelectedSubset();
    if (!FReportSubset)
        if (Intf<ISampleSubsetList> subsets = SubsetsOf(experiment.get())) FReportSubset = subsets->GetDefaultSubset();
    if (Intf<IEMSubSection> header = report->GetHeader())
        if (!header->GetReportName().empty()) header->SetObjectSource(CreateHeaderObjectSource(experiment.get()).get());
    Intf<IEMSection> section = FReportService->GetReportSection(report, SchemaClassOf(experiment.get()));
    // This return also skips the analyses below, so an experiment class without subsections prints
    // no analysis sections either.
    if (!section || section->GetSubSectionList()->GetCount() == 0) return;
    Rtl::Supports<IEMNamedObject>(section)->SetName(NameOf(experiment.get()));
    sections->AddSection(section.get());
    for (const Intf<IEMSubSection>& sub : section->GetSubSections()) {
        // Each top-level subsection has its own try, so one that fails stops neither the next ones
        // nor the analyses. Its children are set up inside the same call, so those not yet reached
        // are skipped with it.
        try {
            InitializeSubSection(section.get(), sub.get(), experiment.get());
        } catch (...) {
            intZDReport::SilentException();
        }
    }
    Intf<ICoreAnalysisList> analyses = experiment->GetAnalyses();
    Intf<IEMList> analysisList = Rtl::Supports<IEMList>(analyses);
    for (std::int32_t i = 0; analysisList && i < analysisList->GetCount(); ++i) {
        Intf<IEMRoot> analysis = analysisList->GetItems(i);
        Intf<IEMReportObjectIntf> objectIntf;
        Intf<AnalysisModel::ISubsetAware> subsetAware = Rtl::Supports<AnalysisModel::ISubsetAware>(analysis);
        Intf<AnalysisModel::IReportSubsetAware> reportAware =
            Rtl::Supports<AnalysisModel::IReportSubsetAware>(analysis);
        // Only an analysis that supports both interfaces can be narrowed to the report subset; the
        // others go into the report as they are.
        if (subsetAware && reportAware && FReportSubset) {
            Intf<ISampleSubset> own = subsetAware->GetSubset();
            Intf<ISampleSubset> listed;
            // The experiment's subset of the same name is preferred, and the analysis's own is
            // used only when the experiment lists none by that name.
            if (Intf<IEMList> subsets = Rtl::Supports<IEMList>(SubsetsOf(experiment.get())))
                listed = Rtl::Supports<ISampleSubset>(subsets->ByObjectName(NameOf(own.get())));
            Intf<ISampleSubset> intersection = CreateIntersectionSubset(FReportSubset.get(), listed ? listed.get() : own.get());
            // The intersection was created with an empty name and takes that of the analysis's
            // subset.
            Rtl::Supports<IEMNamedObject>(intersection)->SetName(NameOf(own.get()));
            // An analysis that shares no sample with the report subset is dropped whole: with
            // report positions 1 and 2 and analysis positions 3 and 4, none of its sections
            // appear.
            if (SampleCountOf(intersection.get()) == 0) continue;
            objectIntf = FReportService->GetObjectIntf(analysis.get());
            // The narrowed subset has to be set before AddSections is called below, so that the
            // analysis builds its sections with it in place.
            if (objectIntf) reportAware->SetReportSubset(intersection.get());
        } else {
            objectIntf = FReportService->GetObjectIntf(analysis.get());
        }
        if (!objectIntf) continue;
        objectIntf->AddSections(report, sections);
        AddChildObject(objectIntf.get());
    }
}

// InitializeSubSection casts the result to TExperimentObjectSource without a check, so whatever is
// returned here must be of that class or derived from it.
ViewKit::TQblObjectSource* TExperimentReportIntf::CreateRunObjectSource(const std::string& ownerName) {
    return Rtl::New<TExperimentObjectSource>(ControlOwner(), ownerName);
}

// The same unchecked cast applies here, to TSampleListObjectSource. The source starts with all
// samples of the experiment; InitializeSubSection then replaces the list with that of the report
// subset.
ViewKit::TQblObjectSource* TExperimentReportIntf::CreateSampleSource(IEMExperiment* experiment,
                                                                     const std::string& subsetName) {
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(experiment);
    auto* s = Rtl::New<TSampleListObjectSource>(ControlOwner(),
                                                data ? Rtl::Supports<ISampleList>(data->GetSamples()).get() : nullptr,
                                                subsetName);
    s->SetExperiment(experiment);
    return s;
}

Intf<ViewKit::IQblObjectSource> TExperimentReportIntf::CreateHeaderObjectSource(IEMExperiment* experiment) {
    auto* s = Rtl::New<TExperimentHeaderSource>(ControlOwner());
    s->SetExperiment(experiment);
    return AsSource(s);
}

// Takes either an experiment or a program list as report object. It is called directly for "Run
// Program" and also as the callback through which segments obtain their master source.
void TExperimentReportIntf::SetupProgramObjectSource(IEMSection*, IEMSubSection* subSection,
                                                     Rtl::IInterface* reportObject) {
    Intf<IBaseRunProgramList> programs;
    if (Intf<IEMExperiment> experiment = Rtl::Supports<IEMExperiment>(reportObject))
        programs = ProgramsOf(experiment.get());
    else
        programs = Rtl::Supports<IBaseRunProgramList>(reportObject);
    Intf<IEMList> list = Rtl::Supports<IEMList>(programs);
    if (!list && programs) {
        // A program list that is no model list: its programs in a list that does not own them.
        list = Rtl::Supports<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TEMList::StaticClass(), nullptr, ""));
        list->SetOwnsItems(false);
        for (std::int32_t i = 0; i < programs->GetCount(); ++i)
            if (Intf<IEMRoot> program = RootOf(programs->GetPrograms(i).get())) list->Add(program.get(), false);
    }
    Intf<ViewKit::IQblObjectSource> source = CreateListObjectSource(list.get(), "Programs");
    // The program classes publish neither their cycles nor their analysis mode: the rows read them through the
    // program.
    if (auto* s = source ? dynamic_cast<TEMListObjectSource*>(source->GetSourceObject()) : nullptr) {
        std::vector<std::string> names = s->PropertyNames();
        // Only names the source lacks are appended, so a program class that does publish one of
        // them does not get the column twice.
        for (const char* name : {"Cycles", "AnalysisMode"})
            if (s->IndexOfPropertyName(name) < 0) names.push_back(name);
        s->SetPropertyNames(names);
        // True means the value was supplied here; false is returned for other fields and for rows
        // that are no run program. The plain pointer to the source is usable because the handler
        // is stored in that same source.
        s->OnCalcValue = [s](Rtl::TObject*, int row, const std::string& field, Rtl::Variant& value) {
            Intf<IEMRunProgram> program = Rtl::Supports<IEMRunProgram>(s->GetWorkObject(row));
            if (!program) return false;
            if (Rtl::SameText(field, "Cycles"))
                value = Rtl::Variant(program->GetCycles());
            else if (Rtl::SameText(field, "AnalysisMode"))
                value = Rtl::Variant(program->GetAnalysisMode());
            else
                return false;
            return true;
        };
    }
    subSection->SetObjectSource(source.get());
}

void TExperimentReportIntf::InitializeSubSection(IEMSection* section, IEMSubSection* subSection,
                                                 IEMExperiment* experiment) {
    // A source that is already set is kept, which makes it harmless to come to a subsection twice.
    // The children are still visited in that case.
    if (!subSection->GetObjectSource()) {
        const std::string cls = subSection->GetSubSectionClassName();
        Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(experiment);
        Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
        if (Rtl::SameText(cls, "Experiment")) {
            subSection->SetObjectSource(CreateRootObjectSource(RootOf(experiment).get(), "Experiment").get());
        } else if (Rtl::SameText(cls, "Run")) {
            if (run) {
                // The run source draws on two objects: the experiment, with its owner's name, and
                // the run as its root. Without a run the subsection gets no source.
                auto* s = static_cast<TExperimentObjectSource*>(CreateRunObjectSource(OwnerNameOf(experiment)));
                s->SetExperiment(experiment);
                s->SetEMRoot(RootOf(run.get()).get());
                s->SetMetaClassName(SchemaClassOf(run.get()));
                s->SetName("Run");
                subSection->SetObjectSource(AsSource(s).get());
            }
        } else if (Rtl::SameText(cls, "Instrument")) {
            if (run) {
                auto* s = Rtl::New<TInstrumentObjectSource>(ControlOwner());
                s->SetEMRoot(RootOf(run.get()).get());
                s->SetMetaClassName(SchemaClassOf(run.get()));
                s->SetName("Instrument");
                subSection->SetObjectSource(AsSource(s).get());
            }
        } else if (Rtl::SameText(cls, "EMSample")) {
            // Besides leaving an empty subset unprinted, this check guarantees the first sample
            // that is read below for the meta class.
            if (FReportSubset && SampleCountOf(FReportSubset.get()) > 0) {
                auto* s = static_cast<TSampleListObjectSource*>(CreateSampleSource(experiment, NameOf(FReportSubset.get())));
                Intf<IEMList> samples = Rtl::Supports<IEMList>(FReportSubset->GetSampleList());
                s->SetEMList(samples.get());
                // The class of the first sample stands for the whole list, so the columns are
                // chosen from that class even if later samples had another.
                s->SetMetaClassName(SchemaClassOf(samples->GetItems(0).get()));
                s->SetName("Samples");
                subSection->SetObjectSource(AsSource(s).get());
            }
        } else if (Rtl::SameText(cls, "Protocol")) {
            if (run)
                subSection->SetObjectSource(CreateRootObjectSource(RootOf(run->GetProtocol().get()).get(), "").get());
        } else if (Rtl::SameText(cls, "Run Program")) {
            SetupProgramObjectSource(section, subSection, experiment);
        } else if (Rtl::SameText(cls, "RunSegment")) {
            // Segments are the detail rows of the programs and need the program source as master.
            // The callback gives the search a way to set that source up.
            Intf<ViewKit::IQblMasterSource> master =
                FindMasterSource(section, experiment, "Run Program",
                                 [this](IEMSection* s, IEMSubSection* sub, Rtl::IInterface* o) {
                                     SetupProgramObjectSource(s, sub, o);
                                 });
            Intf<IBaseRunProgramList> programs = ProgramsOf(experiment);
            std::string segmentClass;
            // The segment class is taken from the first segment of the first program. It stays
            // empty when there is no program or the first has no segments; later programs are not
            // looked at.
            if (programs && programs->GetCount() > 0)
                if (Intf<IEMRunProgram> first = programs->GetPrograms(0))
                    if (Intf<IEMList> segments = Rtl::Supports<IEMList>(first->GetSegments()))
                        if (segments->GetCount() > 0) segmentClass = SchemaClassOf(segments->GetItems(0).get());
            if (master) {
                Intf<ViewKit::IQblObjectSource> segments =
                    CreateChildListObjectSource(master.get(), segmentClass, "Segments", "Run Program", "Segments");
                // A reader of the protocol wants the acquisition mode's name, not its number.
                if (ViewKit::TQblObjectSource* source = segments ? segments->GetSourceObject() : nullptr)
                    source->OnTranslateValue = [](ViewKit::TQblObjectSource* sender, int, int index, Rtl::Variant& value,
                                                  ViewKit::TQblTranslateDirection direction) {
                        // The handler is called for every column and in both directions, so it
                        // leaves all but the displayed "AcquisitionMode" alone. The index is
                        // checked before it is used on the names.
                        const auto& names = sender->PropertyNames();
                        if (direction != ViewKit::tdToDisplay || index < 0 ||
                            index >= static_cast<int>(names.size()) ||
                            !Rtl::SameText(names[static_cast<std::size_t>(index)], "AcquisitionMode"))
                            return;
                        // (a segment type may publish the mode as the number's text)
                        const std::int64_t mode =
                            value.IsNumeric() ? value.AsInt64() : Rtl::StrToIntDef(Rtl::VarToStr(value), -1);
                        // The text "2" is read as 2 and replaced by entry 2 of the name table if
                        // the table reaches that far. Text that is no number gives -1 and is shown
                        // unchanged, as is a number past the end.
                        if (mode >= 0 && mode < static_cast<std::int64_t>(std::size(StepAcqModes)))
                            value = Rtl::Variant(std::string(StepAcqModes[mode]));
                    };
                subSection->SetObjectSource(segments.get());
            }
        } else if (Rtl::SameText(cls, "History")) {
            // With the audit trail off the subsection remains but has no source.
            if (AuditTrailOn(experiment)) {
                auto* s = Rtl::New<TChangeHistorySource>(ControlOwner(), experiment);
                subSection->SetObjectSource(AsSource(s).get());
            }
        }
        // A source gives the report's fields their values only while it runs.
        if (Intf<ViewKit::IQblObjectSource> made = subSection->GetObjectSource())
            if (auto* source = dynamic_cast<ViewKit::TQblObjectSource*>(made.get())) source->SetActive(true);
    }
    // Children follow their parent, so the programs have had their source set up by the time the
    // segments nested below them are reached.
    for (const Intf<IEMSubSection>& child : subSection->GetSubSections()) InitializeSubSection(section, child.get(), experiment);
}

// ---- TEMExperimentReport

std::string TEMExperimentReport::GetObjectClassConstant() {
    return FExperiment ? SchemaClassOf(FExperiment) : std::string();
}

// The experiment is assigned directly and not through SetExperiment, which would replace the
// subset and sample maximum just read from the stream with the experiment's own values.
void TEMExperimentReport::AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // A report read with its experiment belongs to it.
    if (!FExperiment && owner)
        if (Intf<IEMExperiment> experiment = owner->GetInterface<IEMExperiment>()) FExperiment = experiment.get();
    TEMReport::AfterLoad(reader, owner, version);
}

void TEMExperimentReport::SetExperiment(IEMExperiment* experiment) {
    // Setting the same experiment again changes nothing. AddSections does so on each rebuild, and
    // without this return the user's selected subset would fall back to the default every time.
    if (experiment == FExperiment) return;
    FExperiment = experiment;
    if (Intf<ISampleSubsetList> subsets = SubsetsOf(experiment)) FSelectedSubset = subsets->GetDefaultSubset();
    FMaxPossibleSamples = 0;
    if (Intf<IBaseRunProgramList> programs = ProgramsOf(experiment)) {
        try {
            FMaxPossibleSamples = programs->GetMaxPossibleSamples();
        } catch (const EEMException&) {
            FMaxPossibleSamples = 0; // a program list of older code does not know it
        }
    }
    // Zero stands for an unknown maximum, whether the program list returned it or failed; the
    // number of samples is used instead. An experiment with 48 samples and no answer from its
    // programs gets 48.
    if (FMaxPossibleSamples == 0)
        if (Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(experiment))
            if (Intf<IEMList> samples = data->GetSamples()) FMaxPossibleSamples = samples->GetCount();
}

// The report interface is told of the new subset before the sections are rebuilt, because
// AddSections prefers the subset held there to the one selected in the report.
void TEMExperimentReport::SetSelectedSubset(ISampleSubset* subset) {
    if (subset == FSelectedSubset.get()) return;
    FSelectedSubset = subset;
    if (Intf<AnalysisModel::IReportSubsetAware> aware = Rtl::Supports<AnalysisModel::IReportSubsetAware>(GetObjectIntf()))
        aware->SetReportSubset(subset);
    UpdateSections();
}

// Compares by identity, so another subset with the same name and samples does not count as used.
bool TEMExperimentReport::IsSubsetUsed(ISampleSubset* subset) { return FSelectedSubset && FSelectedSubset.get() == subset; }

bool TEMExperimentReport::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    if (!TEMReport::CanApplyTemplate(aTemplate, reasons)) return false;
    Intf<IEMExperimentReportImpl> stored =
        aTemplate ? Rtl::Supports<IEMExperimentReportImpl>(aTemplate->GetTplObject()) : nullptr;
    // A template stored with a maximum of 96 is refused by a report with 72. A template whose
    // stored object lacks the interface is not checked for size.
    if (stored && stored->GetMaxPossibleSamples() != FMaxPossibleSamples) {
        if (reasons) reasons->Add("Template's MaxSampleCount does not match the report's");
        return false;
    }
    return true;
}

void TEMExperimentReport::ApplyReportTemplate() {
    Intf<IEMExperimentReport> templ = Rtl::Supports<IEMExperimentReport>(FTemplateReport);
    Intf<ISampleSubset> subset = templ ? templ->GetSelectedSubset() : nullptr;
    // Without a template report, a subset in it, or an experiment, only the layout is applied and
    // the selected subset stays as it is.
    if (!templ || !subset || !FExperiment) {
        TEMReport::ApplyReportTemplate();
        return;
    }
    Intf<ISampleSubsetList> subsets = SubsetsOf(FExperiment);
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(FExperiment);
    Intf<ISampleList> samples = data ? Rtl::Supports<ISampleList>(data->GetSamples()) : nullptr;
    // The default subset's master list stands in when the experiment's samples cannot be had as a
    // sample list.
    if (!samples && subsets)
        if (Intf<ISampleSubset> all = subsets->GetDefaultSubset()) samples = all->GetMasterList();
    // The template keeps its subset (it may be refused here and applied elsewhere): the experiment is offered a
    // copy over its own samples.
    std::string name = NameOf(subset.get());
    Intf<ISampleSubset> offered =
        Rtl::Supports<ISampleSubset>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubset", nullptr, name));
    offered->SetForAnalysis(subset->GetForAnalysis());
    offered->SetForReport(subset->GetForReport());
    offered->SetMasterList(samples.get());
    offered->SetUseAllSamples(subset->GetUseAllSamples());
    // Positions are copied only for a subset that lists them. One that uses all samples takes its
    // extent from the experiment's master list set above, not from the template's samples.
    if (!subset->GetUseAllSamples()) {
        Rtl::TOwned<BaseRuntime::TIntegerSet> positions = Rtl::NewOwned<BaseRuntime::TIntegerSet>();
        subset->GetSamplePositions(positions.get());
        offered->AssignSamplePositionSet(positions.get(), false);
    }
    Intf<ISampleSubset> held = subsets ? subsets->AddSubset(offered.get(), name) : nullptr;
    // The list decides whether the copy is accepted. A refusal raises the error before the
    // report's selected subset or its sections have been touched.
    if (!held)
        throw EReportException("Subset contained in template cannot be added to the experiment - \"" + name + "\".",
                               1262, NelkoES_Info);
    // The sections print the template's subset: they are made again for it before the template's layout is merged.
    SetSelectedSubset(held.get());
    // The reported object keeps a subset of that name holding the same samples.
    Intf<IExperimentDataSource> reported = Rtl::Supports<IExperimentDataSource>(GetReportedObject());
    Intf<ISampleSubsetList> reportedSubsets = reported ? Rtl::Supports<ISampleSubsetList>(reported->GetSubsets()) : nullptr;
    Intf<IEMList> reportedList = Rtl::Supports<IEMList>(reportedSubsets);
    const std::string heldName = NameOf(held.get());
    // A subset already present under that name is left alone, whatever samples it holds; only a
    // missing one is created and filled position by position.
    if (reportedSubsets && reportedList && !reportedList->ByObjectName(heldName)) {
        Intf<ISampleSubset> made = reportedSubsets->AddNewItem(heldName, held->GetForAnalysis(), held->GetForReport(), true);
        for (std::int32_t position : PositionsOf(held.get())) made->AddSample(position, false);
    }
    TEMReport::ApplyReportTemplate();
}

// Reads in the order in which SaveToStream writes: the inherited part, then the subset, then the
// sample maximum. The two methods have to be changed together.
void TEMExperimentReport::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                         std::uint16_t version) {
    TEMReport::LoadFromStream(reader, owner, version);
    // Remembers whether the caller had this option on, so that it is switched off afterwards only
    // if it was switched on here.
    const bool had = reader->OptionsAreSet(16);
    if (!had) reader->IncludeOptions(16);
    try {
        // When no streamable object comes back, the selected subset keeps the value it had.
        if (Intf<BaseRuntime::IQblStreamable> s = reader->ReadObject(this, "Subset", nullptr))
            FSelectedSubset = Rtl::Supports<ISampleSubset>(s);
        FMaxPossibleSamples = reader->ReadInteger("MaxSamples", FMaxPossibleSamples);
    } catch (...) {
        // The reader is shared with the caller, so its options are put back before the exception
        // is passed on.
        if (!had) reader->ExcludeOptions(16);
        throw;
    }
    if (!had) reader->ExcludeOptions(16);
}

void TEMExperimentReport::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMReport::SaveToStream(writer, owner);
    const bool had = writer->OptionsAreSet(16);
    // The option is switched on only after the inherited part is written, as in loading, so that
    // part is written and read under the caller's own options.
    if (!had) writer->IncludeOptions(16);
    writer->WriteObject(Rtl::Supports<BaseRuntime::IQblStreamable>(FSelectedSubset).get(), this, "Subset");
    writer->WriteInteger(FMaxPossibleSamples, "MaxSamples");
    if (!had) writer->ExcludeOptions(16);
}

namespace {
// The three objects below do their work by being constructed: two register the classes, and the
// third ties the "ExperimentReport" id to the report class.
const Rtl::TClassRegistrar RegisterExperimentReportIntf(TExperimentReportIntf::StaticClass());
const Rtl::TClassRegistrar RegisterExperimentReportClass(TEMExperimentReport::StaticClass());
const TModelClassIdsRegistrar ExperimentReportClassIds({
    {"ExperimentReport", "Experiment Report", "Report", &TEMExperimentReport::StaticClass()},
});
} // namespace

} // namespace AnalysisViews
