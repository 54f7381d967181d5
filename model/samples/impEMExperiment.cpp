/*
 * Implements the experiment object that ties a run to its samples, subsets, color compensations,
 * analyses, calculators and history. Constructed builds these parts through the model service in
 * an order that follows their dependencies, and BeforeDestruction unhooks those that may live on.
 * The detection format flows from the run's programs into the shared sample information and is
 * refreshed whenever the programs change or are loaded. Templates are checked by CanApplyTemplate
 * and passed by ApplyTemplateTo to the part they fit. Saving and loading use named stream entries,
 * with extra steps for earlier stream versions.
 */
#include "model/samples/impEMExperiment.h"

#include "foundation/base/streams/QblXMLFiler.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/impHistoricalInfo.h"
#include "model/impTemperatureLog.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"

#include <cmath>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

TN_ENUM_TYPEINFO(TMacroOriginal, "TMacroOriginal", {"moNoMacro", "moOriginalMacro", "moChangedMacro"});
Rtl::PTypeInfo MacroOriginalTypeInfo() { return Rtl::TypeInfo<TMacroOriginal>(); }

namespace {
// With this option on the stream, SaveToStream stops after isInitialized, and LoadFromStream
// leaves out the color compensations, the calculators and all that follows the analyses.
constexpr TQblStreamOptions TemplateOption = 16;
constexpr TQblStreamOptions WithoutColorCompensations = 4;

// The texts are both the choices offered and the keys GetTemplateObject compares with. It
// addresses them by position, so a change of order here must be repeated there.
const char* const Alternatives[5] = {"Entire Experiment", "Entire Run Protocol (incl. programs and sample list)",
                                     "Run Programs", "Sample List", "Analysis List"};

Intf<IEMExpModelService> Model() { return intDUDuvModelSvc::ExpModel(); }

// One object can show a different address for each of its interfaces, so both sides are first
// reduced to IInterface, which identifies the object. Null equals nothing, not even another null.
bool SameObject(IInterface* a, IInterface* b) {
    if (!a || !b) return false;
    return Rtl::Supports<IInterface>(a) == Rtl::Supports<IInterface>(b);
}

// Accepts null and answers null for an object without the interface, so loops over parts can pass
// optional ones straight in.
Intf<IEMRoot> RootOf(IInterface* i) { return i ? Rtl::Supports<IEMRoot>(i) : nullptr; }

Intf<IQblStreamable> StreamableOf(IInterface* i) { return i ? Rtl::Supports<IQblStreamable>(i) : nullptr; }

std::string JoinReasons(Rtl::TStrings* lines) {
    std::string text;
    for (int i = 0; i < lines->Count(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines->Get(i);
    }
    return text;
}

// Option 32 of the reader stays on while a block runs and is switched off afterwards only if it was off before.
class TTolerantReading {
public:
    explicit TTolerantReading(IQblStreamReader* reader)
        : FReader(reader), FWasOn(reader->OptionsAreSet(qsoTolerantCollections)) {
        // FWasOn was read in the initialiser list, before the option goes on; the other way round
        // it would be true every time. The reader is a plain pointer and must outlive this object.
        FReader->IncludeOptions(qsoTolerantCollections);
    }
    // Runs on the exception path as well, so a failed load does not leave the option switched on.
    ~TTolerantReading() {
        if (!FWasOn) FReader->ExcludeOptions(qsoTolerantCollections);
    }

private:
    IQblStreamReader* FReader;
    bool FWasOn;
};
} // namespace

const Rtl::TPropertyTable& TEMExperiment::PublishedProperties() {
    using P = TEMExperiment;
    // Built on the first call and shared by all experiments; the getters receive the object on
    // each read. Policy reads FPolicy directly, so listing the properties does not create a policy
    // the way GetPolicy would.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .ReadOnly("Analyses", [](P& o) { return o.FAnalyses; })
            .ReadOnly("Subsets", [](P& o) { return o.FSubsets; })
            .ReadOnly("AnalysisTypes", [](P& o) { return o.FAnalysisTypes; })
            .ReadOnly("AppProperty", [](P& o) { return o.GetAppProperty(); })
            .ReadOnly("MacroName", [](P& o) { return o.GetMacroName(); })
            .ReadOnly("MacroOriginal", [](P& o) { return Rtl::GetEnumName(MacroOriginalTypeInfo(), o.GetMacroOriginal()); })
            .ReadOnly("MacroOwner", [](P& o) { return o.GetMacroOwner(); })
            .ReadOnly("MacroStatus", [](P& o) { return o.GetMacroStatus(); })
            .ReadOnly("Policy", [](P& o) { return o.FPolicy; })
            .ReadOnly("Run", [](P& o) { return RootOf(o.FRun.get()); })
            .ReadOnly("Samples", [](P& o) { return o.FSamples; })
            .Build();
    return table;
}

Rtl::HRESULT TEMExperiment::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    // The history is a separate object that answers for the experiment. The reference is therefore
    // taken on the history itself, and a caller can go on holding it after the experiment is gone.
    if (iid == IHistoricalInfo::IID && FHistoricalInfo) {
        IHistoricalInfo* history = FHistoricalInfo.get();
        history->_AddRef();
        *obj = history;
        return Rtl::S_OK;
    }
    return TEMPersistentProperty::QueryInterface(iid, obj);
}

// ---- Construction and destruction

Intf<IBaseRun> TEMExperiment::InstantiateRunObject() {
    // Constructed calls this first, so a class without its own version fails as soon as it is
    // created.
    throw Rtl::EAssertionFailed("The InstantiateRunObject method must be overridden by descendants!");
}

// The order matters. The run comes first because the detection format is taken from its programs,
// the sample information must exist before the format is stored in it, and the sample list is a
// facade that is given that same information.
void TEMExperiment::Constructed() {
    FRun = InstantiateRunObject();
    // A descendant may answer with no run; the later steps that need one test for it.
    if (FRun) {
        FRun->SetExperiment(static_cast<IEMExperiment*>(this));
        if (Intf<IEMRoot> run = RootOf(FRun.get())) SetupChildModification(run.get());
    }
    FAnlsAndSampleInfo = Rtl::As<IAnlsAndSampleInfo>(Model()->CreateObject("AnlsAndSampleInfo", AsEMRoot(), ""));
    UpdateDetectionFormat();
    intDUDuvModel::UpdateExpData(FAnlsAndSampleInfo.get(), this);
    FSamples = Rtl::As<IEMList>(Model()->CreateObject("SampleListFacade", AsEMRoot(), ""));
    Rtl::As<ISampleListFacade>(FSamples)->SetAnlsAndSampleInfo(FAnlsAndSampleInfo.get());
    FAnalysisTypes = intDUDuvModelSvc::ExpModelSchema()->CreateAnalysisTypeList(&ClassType());
    FAnalyses = Rtl::As<IEMList>(Model()->CreateObject("AnalysisList", AsEMRoot(), ""));
    FAcquisitionLog = Rtl::As<IEMList>(Model()->CreateObject(&TEMAcquisitionLog::StaticClass(), AsEMRoot(), ""));
    FColorCompensations = Rtl::As<IEMList>(Model()->CreateObject("TColorCompList", AsEMRoot(), ""));
    MakeSubsets();
    FCalculators = Rtl::As<ICalculatorMgr>(Model()->CreateObject("Calculators", AsEMRoot(), ""));
    FHistoricalInfo = Rtl::As<IHistoricalInfo>(Model()->CreateObject(&THistoricalInfo::StaticClass(), nullptr, ""));
    // The history gets a pointer back to the experiment, which BeforeDestruction clears again.
    FHistoricalInfo->SetParent(AsPC());
    FIsInitialized = false;
    // The external data's class comes with its own unit; without it the experiment keeps none.
    if (Schema()->FindObjectClass("ExternalData"))
        FExternalData = Rtl::Supports<IExternalData>(Model()->CreateObject("ExternalData", AsEMRoot(), ""));
    // The inherited step comes last, when the parts it might reach through this object exist.
    TEMPersistentProperty::Constructed();
}

// Gives a new list with its default subset already in it, since the code that loads compensations
// and applies templates asks for that subset. LoadFromStream uses this too when the stream holds
// no subsets.
void TEMExperiment::MakeSubsets() {
    FSubsets = Rtl::As<IEMList>(Model()->CreateObject("SampleSubsetList", AsEMRoot(), ""));
    Rtl::As<ISampleSubsetList>(FSubsets)->CreateDefaultSubset(GetMasterList().get(), "");
}

void TEMExperiment::BeforeDestruction() {
    TEMPersistentProperty::BeforeDestruction();
    FAnalysisTypes = nullptr;
    // An analysis can still be held elsewhere, so each one is told to forget the experiment before
    // the list is released.
    if (Intf<ICoreAnalysisList> analyses = GetAnalyses())
        for (std::int32_t i = 0; i < FAnalyses->GetCount(); ++i) ClearAnalysisInfo(analyses->GetAnalyses(i).get());
    FAnalyses = nullptr;
    FSamples = nullptr;
    if (Intf<IEMRoot> run = RootOf(FRun.get())) {
        run->Finalize();
        // A run can outlive its experiment (an instrument's activity still holds it while it ends): its later
        // changes must not reach the experiment that is gone.
        run->FinalizeParent(this);
    }
    FRun = nullptr;
    FAcquisitionLog = nullptr;
    FSubsets = nullptr;
    // QueryInterface hands the history out under its own reference count, so it may outlive the
    // experiment and must lose its parent here.
    if (FHistoricalInfo) FHistoricalInfo->SetParent(nullptr);
}

// ---- Parts

Intf<IBaseRunProgramList> TEMExperiment::Programs() {
    // Null at either step gives null, and the callers are written to accept that.
    Intf<IBaseRunProtocol> protocol = FRun ? FRun->GetProtocol() : nullptr;
    return protocol ? protocol->GetPrograms() : nullptr;
}

// Copies the programs' detection format into the sample information, or clears it when there are
// no programs. Constructed, LoadFromStream and DoModified call it so that the two stay in step.
void TEMExperiment::UpdateDetectionFormat() {
    if (!FAnlsAndSampleInfo) return;
    Intf<IBaseRunProgramList> programs = Programs();
    FAnlsAndSampleInfo->SetDetectionFormat(programs ? programs->GetDetectionFormat().get() : nullptr);
}

Intf<ICalculator> TEMExperiment::GetCalculator(const std::string& name) {
    return FCalculators ? FCalculators->GetCalculator(name) : nullptr;
}

void TEMExperiment::AddExtData(IExperimentDataSource* data) {
    // Listed as its own external data, the experiment would own itself and every change notice would run round
    // that cycle until the stack is gone.
    if (data && data == static_cast<IExperimentDataSource*>(this))
        throw EEMException(NelkoFmt, "Experiment \"%s\" cannot be added to its own external data.", {GetName()}, 1208,
                           NelkoES_Warning);
    if (FExternalData) FExternalData->AddData(data);
}

Intf<IExperimentDataSource> TEMExperiment::FindExtData(const std::string& name, double time) {
    return FExternalData ? FExternalData->FindData(name, time) : nullptr;
}

void TEMExperiment::SetMacroName(const std::string& value) {
    // Setting the same value again must not mark the experiment as modified. The two setters below
    // follow the same rule, while LoadFromStream writes the fields directly and sends no notice.
    if (value == FMacroName) return;
    FMacroName = value;
    Modified(AsEMRoot(), "MacroName", mtUpdate);
}

void TEMExperiment::SetMacroOwner(const std::string& value) {
    if (value == FMacroOwner) return;
    FMacroOwner = value;
    Modified(AsEMRoot(), "MacroOwner", mtUpdate);
}

void TEMExperiment::SetMacroOriginal(TMacroOriginal value) {
    if (value == FMacroOriginal) return;
    FMacroOriginal = value;
    Modified(AsEMRoot(), "MacroOriginal", mtUpdate);
}

std::string TEMExperiment::GetMacroStatus() {
    switch (FMacroOriginal) {
    case moOriginalMacro: return "This version of the experiment was saved by the macro and has not been edited.";
    case moChangedMacro:
        return "This version of the experiment has been edited by the user following the macro run.";
    default: return {};
    }
}

// ---- Run

void TEMExperiment::InitializeNew(IInterface* instrument) {
    // The run is prepared before DoInitializeNew, so that hook finds a ready run. There must be a
    // run at this point. FIsInitialized is set last and stays false if either step throws.
    FRun->InitializeNew(instrument);
    DoInitializeNew();
    FIsInitialized = true;
}

void TEMExperiment::SetInitialRunState(TEMRunState state) {
    // A run without the internal interface ignores the request silently.
    if (Intf<IEMRunInternal> internal = Rtl::Supports<IEMRunInternal>(FRun)) internal->SetInitialRunState(state);
}

void TEMExperiment::RunFinished() {
    // Results are calculated ahead only for a completed run; an aborted or failed one is left
    // alone.
    if (FRun && FRun->GetState() == rsCompleted && FCalculators) FCalculators->PreCalculate(this);
}

bool TEMExperiment::GetInUse() { return TEMPersistentProperty::GetInUse() && FRun && FRun->GetState() == rsActive; }

Intf<IInterface> TEMExperiment::CallFunction(const std::string& name, const std::vector<Rtl::Variant>& params) {
    // "Run" is the one function handled here. It takes no parameters, which is checked before the
    // run starts, and returns nothing; other names go to the base class.
    if (name == "Run") {
        uZDSystem::CheckParameterCount(0, static_cast<int>(params.size()), "Run");
        FRun->Execute("", "", "", nullptr);
        return nullptr;
    }
    return TEMPersistentProperty::CallFunction(name, params);
}

// ---- Analyses

bool TEMExperiment::CanAddAnalysis(std::string& reason) {
    // The run state decides, and an experiment without a run counts as not started. For aborted
    // and failed runs an extension found for the experiment's class has the say; without one the
    // answer is no, with a reason.
    reason.clear();
    const TEMRunState state = FRun ? FRun->GetState() : rsNotStarted;
    Intf<IExpModelExtension> extension;
    auto findExtension = [&] {
        Intf<IObjectClass> cls = GetObjectClass();
        return cls ? Model()->FindExtension(cls.get()) : nullptr;
    };
    switch (state) {
    case rsNotStarted:
    case rsActive: reason = "Can't add an analysis to an experiment that has not completed."; return false;
    case rsAborted:
        extension = findExtension();
        if (extension) return extension->GetAllowAnalysisOnAbort();
        reason = "Can't add an analysis to an experiment that was aborted.";
        return false;
    case rsCompleted: return true;
    case rsError:
        extension = findExtension();
        if (extension) return extension->GetAllowAnalysisOnError();
        reason = "Can't add an analysis to an experiment with an error.";
        return false;
    }
    return false;
}

Intf<ICoreAnalysis> TEMExperiment::CreateAnalysis(IObjectClass* analysisClass) {
    std::string reason;
    if (!CanAddAnalysis(reason)) throw EEMException(reason, 1034, NelkoES_Warning);
    // The analysis is created without an owner and is not in the list yet. AddAnalysis and
    // CreateAnalysisFromTemplate add it once it is set up, so a failure before that leaves the
    // list untouched.
    Intf<ICoreAnalysis> analysis = Rtl::As<ICoreAnalysis>(Model()->CreateObject(analysisClass, nullptr, ""));
    if (FPersistenceMgr)
        if (Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(analysis))
            FPersistenceMgr->ManageObject(pc.get());
    return analysis;
}

// Creates, initialises and checks the analysis before it joins the list, so those who look at the
// list meet a finished object.
Intf<ICoreAnalysis> TEMExperiment::AddAnalysis(IObjectClass* analysisClass, IInterface* setupInfo) {
    Intf<ICoreAnalysis> analysis = CreateAnalysis(analysisClass);
    Intf<IInterface> setup(setupInfo);
    // Without setup information from the caller, a default is made from this experiment and the
    // analysis type registered for the class; the type may be null.
    if (!setup) {
        setup = Schema()->CreateObject("SetupInfo", nullptr, "");
        Intf<IAnalysisType> type = FAnalysisTypes ? FAnalysisTypes->FindAnalysisType(analysisClass->GetName()) : nullptr;
        Rtl::As<ICoreAnlsSetupInfo>(setup)->Initialize(static_cast<IEMExperiment*>(this), type.get());
    }
    analysis->Initialize(setup.get());
    // ValidateConsistency needs somewhere to put its messages. They are discarded, and its result
    // does not stop the analysis from being added.
    Rtl::TOwned<Rtl::TStringList> scratch = Rtl::NewOwned<Rtl::TStringList>();
    RootOf(analysis.get())->ValidateConsistency(scratch.get());
    FAnalyses->Add(RootOf(analysis.get()).get(), true);
    // Analyses depend on the sample list, so sample templates are blocked from here on;
    // RemoveAnalysis lifts the block when the last analysis goes.
    FSamples->SetTemplateDisabler("Cannot apply a sample list template with existing analyses");
    return analysis;
}

// Takes the class from the object in the template. With add false the caller receives the analysis
// outside the list and decides what becomes of it.
Intf<ICoreAnalysis> TEMExperiment::CreateAnalysisFromTemplate(IEMTemplate* aTemplate, bool add, bool ignoreTemplateCC) {
    Intf<IEMRoot> tpl = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<IObjectClass> cls = tpl ? tpl->GetObjectClass() : nullptr;
    if (!cls) throw ETemplate("The template holds no analysis of a known class.", 1254, NelkoES_Warning);
    Intf<ICoreAnalysis> analysis = CreateAnalysis(cls.get());
    // The setting is meant for the template step alone, so it is reset both after success and in
    // the catch block.
    analysis->SetIgnoreTemplateCC(ignoreTemplateCC);
    try {
        // The analysis gets its data source before the template is applied, so that the template's
        // settings meet an analysis that knows its experiment.
        if (Intf<IExpDataAware> aware = Rtl::Supports<IExpDataAware>(analysis)) aware->SetExpData(this);
        ApplyTemplateToAnalysis(analysis.get(), aTemplate);
        if (add) FAnalyses->Add(RootOf(analysis.get()).get(), true);
    } catch (...) {
        analysis->SetIgnoreTemplateCC(false);
        throw;
    }
    analysis->SetIgnoreTemplateCC(false);
    return analysis;
}

void TEMExperiment::ApplyTemplateToAnalysis(ICoreAnalysis* analysis, IEMTemplate* aTemplate) {
    RootOf(analysis)->ApplyTemplate(aTemplate);
    TemplateApplied(Rtl::Supports<IEMPersistent>(Intf<IEMTemplate>(aTemplate)).get());
    // Comes after the template, so that a name brought in by it is checked against the other
    // analyses as well.
    GetAnalyses()->GuaranteeUniqueName(analysis);
}

void TEMExperiment::RemoveAnalysis(ICoreAnalysis* analysis, bool abort) {
    if (!analysis) return;
    // The list may hold the last reference.
    Intf<ICoreAnalysis> keep(analysis);
    if (abort && analysis->GetCalculating()) analysis->AbortCalculation(true);
    // An analysis that is not in the list ends here and keeps its data source. A requested abort
    // has already taken place by then.
    if (FAnalyses->Remove(RootOf(analysis).get()) < 0) return;
    if (FAnalyses->GetCount() == 0) FSamples->SetTemplateDisabler("");
    ClearAnalysisInfo(analysis);
}

// An analysis that does not take experiment data has nothing to forget and is skipped.
void TEMExperiment::ClearAnalysisInfo(ICoreAnalysis* analysis) {
    if (Intf<IExpDataAware> aware = Rtl::Supports<IExpDataAware>(analysis)) aware->SetExpData(nullptr);
}

bool TEMExperiment::CanCreate(IObjectClass* objectClass) {
    return objectClass && FAnalysisTypes && FAnalysisTypes->FindAnalysisType(objectClass->GetName());
}

bool TEMExperiment::CanCreateObjects() {
    return TEMPersistentProperty::CanCreateObjects() ||
           (FAnalysisTypes && Rtl::Supports<IEMList>(FAnalysisTypes) &&
            Rtl::Supports<IEMList>(FAnalysisTypes)->GetCount() > 0);
}

void TEMExperiment::DoGetObjectClassesToCreate(IObjectClassList* list) {
    Intf<IEMList> types = FAnalysisTypes ? Rtl::Supports<IEMList>(FAnalysisTypes) : nullptr;
    if (!types || !list) return;
    for (std::int32_t i = 0; i < types->GetCount(); ++i)
        if (Intf<IAnalysisType> type = FAnalysisTypes->GetItemsImpl(i))
            if (Intf<IObjectClass> cls = type->GetAnalysisClass()) list->Add(cls.get());
}

bool TEMExperiment::IsReadyToSave(std::string& reason) {
    Intf<ICoreAnalysisList> analyses = GetAnalyses();
    // The analyses are asked before the base class, and the first one still calculating refuses
    // the save, since its results would be incomplete.
    for (std::int32_t i = 0; i < FAnalyses->GetCount(); ++i)
        if (Intf<ICoreAnalysis> a = analyses->GetAnalyses(i); a && a->GetCalculating()) {
            reason = "Can't save experiment. One or more analysis modules are in the process of calculating their "
                     "results.";
            return false;
        }
    return TEMPersistentProperty::IsReadyToSave(reason);
}

void TEMExperiment::DB_BeforeSave(IPersistenceMgr* mgr) {
    TEMPersistentProperty::DB_BeforeSave(mgr);
    // The list passes nothing on by itself here; each analysis that listens for persistence events
    // is told in turn.
    for (std::int32_t i = 0; i < FAnalyses->GetCount(); ++i)
        if (Intf<IPersistenceNotifiee> n = Rtl::Supports<IPersistenceNotifiee>(FAnalyses->GetItems(i)))
            n->DB_BeforeSave(mgr);
}

void TEMExperiment::PersistenceMgrChanged() {
    TEMPersistentProperty::PersistenceMgrChanged();
    if (FPersistenceMgr && FAnlsAndSampleInfo) FAnlsAndSampleInfo->UpdatePropertyTypeReadOnly(true);
}

// ---- Subsets, policy, export

bool TEMExperiment::CanModifySubset(ISampleSubset* subset, std::string& reason) {
    bool ok = true;
    auto note = [&](const std::string& what) {
        ok = false;
        if (!reason.empty()) reason += "\r\n";
        reason += "Subset used in " + what;
        if (reason.size() > 65535) reason.resize(65535);
    };
    Intf<ICoreAnalysisList> analyses = GetAnalyses();
    for (std::int32_t i = 0; i < FAnalyses->GetCount(); ++i) {
        Intf<IEMRoot> item = FAnalyses->GetItems(i);
        Intf<IUseSubset> use = item ? Rtl::Supports<IUseSubset>(item) : nullptr;
        if (use && use->IsSubsetUsed(subset)) {
            Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(item);
            note("analysis \"" + (named ? named->GetName() : std::string()) + "\".");
        }
    }
    if (Intf<IUseSubset> use = FReport ? Rtl::Supports<IUseSubset>(FReport) : nullptr)
        if (use->IsSubsetUsed(subset)) note("report.");
    return ok;
}

Intf<IPolicy> TEMExperiment::GetPolicy() {
    // Created on first request. From then on SaveToStream writes PolicyExists as true, so code
    // that only wants to know whether there is a policy reads FPolicy instead.
    if (!FPolicy) FPolicy = Rtl::As<IPolicy>(Model()->CreateObject("TExperimentTemplatePolicy", nullptr, ""));
    return FPolicy;
}

bool TEMExperiment::IsValidPolicy() {
    if (!FPolicy) return false;
    try {
        return FPolicy->IsValid(Rtl::Supports<IQblStreamable>(AsEMRoot()).get());
    } catch (...) {
        // A check that fails with an exception is reported as a warning and counts as an invalid
        // policy, so callers need no handler of their own.
        ReportSilentException(0, NelkoES_Warning, std::current_exception());
        return false;
    }
}

Intf<IExperimentDataSource> TEMExperiment::ExportData() {
    Intf<IExperimentDataSource> data = Rtl::As<IExperimentDataSource>(Schema()->CreateObject("ExpData", nullptr, ""));
    // The copy is made by the new object's Assign, so that class decides what it takes over from
    // an experiment.
    if (auto* target = dynamic_cast<Rtl::TPersistent*>(Rtl::As<IVodRoot>(data)->GetObject())) target->Assign(this);
    return data;
}

Intf<IEMAcquisitionLogItem> TEMExperiment::CreateAcquisitionLogItem() {
    return Rtl::As<IEMAcquisitionLogItem>(Model()->CreateObject(&TEMAcquisitionLogItem::StaticClass(), nullptr, ""));
}

Intf<IEMCompressable> TEMExperiment::CreateCompressableItem() {
    // LoadFromStream passes this method as the factory for the rows of the compressed temperature
    // history.
    return Rtl::As<IEMCompressable>(CreateAcquisitionLogItem());
}

bool TEMExperiment::IsOwnerOf(IEMRoot* obj) {
    if (!obj) throw Rtl::EAssertionFailed("Passed a nil object to " + std::string(ClassName()) + ".IsOwnerOf");
    // The experiment counts as its own owner, and so do its run and the analyses in its list;
    // subsets, samples and other parts answer false. A null argument is a programming error and
    // throws.
    if (SameObject(obj, AsEMRoot()) || SameObject(obj, FRun.get())) return true;
    return FAnalyses->IndexOf(obj) >= 0;
}

// Stops at the first part that fails, so messages from the parts after it are missing. A missing
// run is passed over, while the analyses and color compensations must exist.
bool TEMExperiment::ValidateConsistency(Rtl::TStrings* messages) {
    if (!TEMRoot::ValidateConsistency(messages)) return false;
    if (!FAnalyses->ValidateConsistency(messages)) return false;
    if (Intf<IEMRoot> run = RootOf(FRun.get()); run && !run->ValidateConsistency(messages)) return false;
    return FColorCompensations->ValidateConsistency(messages);
}

// ---- Clearing, defaults, changes, assignment, clones

void TEMExperiment::DoClear(bool notify, bool deep) {
    TEMPersistentProperty::DoClear(notify, deep);
    // A shallow clear leaves the parts alone and resets only the macro names here. In a deep
    // clear, parts that are null drop out through RootOf.
    if (deep) {
        for (IInterface* part : {static_cast<IInterface*>(FAcquisitionLog.get()), static_cast<IInterface*>(FAnalyses.get()),
                                 static_cast<IInterface*>(FRun.get()), static_cast<IInterface*>(FColorCompensations.get()),
                                 static_cast<IInterface*>(FSubsets.get()), static_cast<IInterface*>(FSamples.get())})
            if (Intf<IEMRoot> root = RootOf(part)) root->Clear(notify, deep);
    }
    FMacroName.clear();
    FMacroOwner.clear();
}

void TEMExperiment::ClearModified() {
    TEMPersistentProperty::ClearModified();
    // Each part keeps a modified state of its own, so clearing that of the experiment alone would
    // leave the parts marked.
    for (IInterface* part : {static_cast<IInterface*>(FAcquisitionLog.get()), static_cast<IInterface*>(FAnalyses.get()),
                             static_cast<IInterface*>(FRun.get()), static_cast<IInterface*>(FSamples.get()),
                             static_cast<IInterface*>(FColorCompensations.get()), static_cast<IInterface*>(FSubsets.get()),
                             static_cast<IInterface*>(FReport.get())})
        if (Intf<IEMRoot> root = RootOf(part)) root->ClearModified();
}

bool TEMExperiment::GetIsModified() {
    return FReport ? FReport->GetIsModified() : TEMPersistentProperty::GetIsModified();
}

void TEMExperiment::ApplyDefault() {
    TEMRoot::ApplyDefault();
    for (IInterface* part : {static_cast<IInterface*>(FAnalysisTypes.get()), static_cast<IInterface*>(FAcquisitionLog.get()),
                             static_cast<IInterface*>(FAnalyses.get()), static_cast<IInterface*>(FRun.get()),
                             static_cast<IInterface*>(FSamples.get()), static_cast<IInterface*>(FAnlsAndSampleInfo.get()),
                             static_cast<IInterface*>(FColorCompensations.get()), static_cast<IInterface*>(FSubsets.get())})
        if (Intf<IEMRoot> root = RootOf(part)) root->ApplyDefault();
}

void TEMExperiment::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMPersistentProperty::DoModified(target, propertyName, type);
    Intf<IBaseRunProgramList> programs = Programs();
    // FSamples is null while Constructed is still building and again during destruction. Notices
    // from those phases are dropped; Constructed sets the format itself.
    if (!programs || !FSamples) return;
    if (type == mtUpdate || type == mtRefresh) {
        // The format depends on the channel count and on the detection format lists. Other updates
        // leave it valid, so the copy is not repeated for them.
        const bool channelCount = SameObject(target, programs.get()) && propertyName == "ChannelCount";
        if (channelCount || Rtl::Supports<IDetectionFormatList>(target)) UpdateDetectionFormat();
    } else if (type == mtTemplateApplied) {
        // A template can replace the programs as a whole without an update for each property,
        // hence the separate case.
        if (SameObject(target, programs.get()) || SameObject(target, AsEMRoot())) UpdateDetectionFormat();
    }
}

// Copies part by part into the objects this experiment already has, so references to its parts
// stay valid. Run and samples go first, then the subsets are rebuilt on them, and compensations
// and analyses follow. A part missing on either side is skipped.
void TEMExperiment::Assign(Rtl::TPersistent* source) {
    TEMPersistentProperty::Assign(source);
    auto* other = dynamic_cast<TEMExperiment*>(source);
    if (!other) return;
    auto assignPart = [](IInterface* to, IInterface* from) {
        Intf<IIntfPersistent> t = to ? Rtl::Supports<IIntfPersistent>(to) : nullptr;
        Intf<IIntfPersistent> f = from ? Rtl::Supports<IIntfPersistent>(from) : nullptr;
        if (t && f) t->AssignIntf(f.get());
    };
    assignPart(FAcquisitionLog.get(), other->FAcquisitionLog.get());
    assignPart(FRun.get(), other->FRun.get());
    assignPart(FSamples.get(), other->FSamples.get());
    FSubsets->Clear(false, true);
    Intf<ISampleSubsetList> subsets = SampleSubsets();
    // Subsets are rebuilt rather than assigned, because they must refer to this experiment's
    // master list and not to that of the source.
    subsets->CreateDefaultSubset(GetMasterList().get(), "");
    Intf<ISampleSubsetList> theirs = other->SampleSubsets();
    Intf<ISampleSubset> theirDefault = theirs->GetDefaultSubset();
    for (std::int32_t i = 0; i < other->FSubsets->GetCount(); ++i) {
        Intf<ISampleSubset> s = theirs->GetSubsets(i);
        // The default subset was made just above; copying the other one would give two. A source
        // with the default, A and B leads to two new items.
        if (!s || SameObject(s.get(), theirDefault.get())) continue;
        Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(s);
        Intf<ISampleSubset> made = subsets->AddNewItem(named ? named->GetName() : "", s->GetForAnalysis(),
                                                        s->GetForReport(), false);
        Rtl::TOwned<TIntegerSet> positions = Rtl::NewOwned<TIntegerSet>();
        // Only the positions are carried over, as a set of numbers, and the new subset resolves
        // them against its own master list.
        s->GetSamplePositions(positions.get());
        made->AssignSamplePositionSet(positions.get(), false);
        made->SetMasterList(GetMasterList().get());
    }
    assignPart(FColorCompensations.get(), other->FColorCompensations.get());
    assignPart(FAnalyses.get(), other->FAnalyses.get());
    // The assigned analyses are pointed at this experiment, so that they do not work with data of
    // the source.
    GetAnalyses()->SetExperiment(static_cast<IEMExperiment*>(this));
    FMacroName = other->FMacroName;
    FMacroOwner = other->FMacroOwner;
}

// A shallow clone is a new object of the same class and name with nothing copied. A deep clone
// sends the content through XML and then adds what is handled separately: the revision, the
// revision history and the calculators.
Intf<IIntfPersistent> TEMExperiment::Clone(bool deep) {
    Intf<IObjectClass> cls = GetObjectClass();
    if (!cls)
        throw EEMException(NelkoFmt, "Experiment \"%s\" has no object class, unable to clone it", {GetName()}, 1032,
                           NelkoES_Warning);
    Intf<IEMRoot> made = Model()->CreateObject(cls.get(), nullptr, GetName());
    auto* clone = dynamic_cast<TEMExperiment*>(made->GetObject());
    if (deep && clone) {
        const std::string xml = uZDXML::ObjectToXMLString(AsEMRoot(), true, true, false, 0);
        uZDXML::XMLStringToObject(xml, made.get(), nullptr, true, false, true);
        clone->SetRevision(GetRevision());
        Intf<IRevisionList> mine = FHistoricalInfo->GetRevisions();
        Intf<IRevisionList> theirs = clone->FHistoricalInfo->GetRevisions();
        Intf<IEMList> mineList = mine ? Rtl::Supports<IEMList>(mine) : nullptr;
        Intf<IEMList> theirList = theirs ? Rtl::Supports<IEMList>(theirs) : nullptr;
        // The history is copied only when the XML step left the clone without revisions, or they
        // would be listed twice.
        if (mineList && mineList->GetCount() > 0 && (!theirList || theirList->GetCount() == 0))
            for (std::int32_t i = 0; i < mineList->GetCount(); ++i) {
                Intf<IRevision> r = mine->GetRevisionItems(i);
                clone->FHistoricalInfo->AddRevision(r->GetTimeStamp(), r->GetUserID(), r->GetReason(),
                                                    r->GetRevisionNumber());
            }
        if (auto* to = dynamic_cast<Rtl::TPersistent*>(Rtl::As<IVodRoot>(clone->FCalculators)->GetObject()))
            if (auto* from = dynamic_cast<Rtl::TPersistent*>(Rtl::As<IVodRoot>(FCalculators)->GetObject()))
                to->Assign(from);
    }
    return Rtl::Supports<IIntfPersistent>(made);
}

// ---- Templates

void TEMExperiment::GetTemplateAlternatives(Rtl::TStrings* list) {
    if (!list) return;
    for (const char* a : Alternatives) list->Add(a);
}

// A known name whose part does not exist answers null, whereas an unknown name throws. Callers
// must therefore be ready for null even with a text from GetTemplateAlternatives.
Intf<IEMRoot> TEMExperiment::GetTemplateObject(const std::string& name) {
    Intf<IBaseRunProtocol> protocol = FRun ? FRun->GetProtocol() : nullptr;
    if (name == Alternatives[0]) return AsEMRoot();
    if (name == Alternatives[1]) return RootOf(protocol.get());
    if (name == Alternatives[2]) return RootOf(Programs().get());
    if (name == Alternatives[3]) return FSamples;
    if (name == Alternatives[4]) return FAnalyses;
    throw EEMException(NelkoFmt, "Invalid alternative (%s) passed to TEMExperiment.GetTemplateObject!", {name}, 1033,
                       NelkoES_Warning);
}

bool TEMExperiment::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    bool ok = TEMPersistentProperty::CanApplyTemplate(aTemplate, reasons);
    Intf<IEMRoot> tpl = aTemplate ? aTemplate->GetTplObject() : nullptr;
    if (!tpl) return ok;
    Intf<IBaseRunProtocol> protocol = FRun ? FRun->GetProtocol() : nullptr;
    IInterface* runPart = nullptr;
    if (Rtl::Supports<IBaseRun>(tpl)) runPart = FRun.get();
    else if (Rtl::Supports<IBaseRunProtocol>(tpl)) runPart = protocol.get();
    else if (Rtl::Supports<IBaseRunProgramList>(tpl)) runPart = Programs().get();
    const bool runTemplate = Rtl::Supports<IBaseRun>(tpl) || Rtl::Supports<IBaseRunProtocol>(tpl) ||
                             Rtl::Supports<IBaseRunProgramList>(tpl);
    if (runTemplate) {
        // A run template changes what is about to be executed, so it is accepted only while the
        // run has not started. The assignment replaces the answer of the base class.
        ok = FRun && FRun->GetState() == rsNotStarted;
        if (!ok && reasons) {
            reasons->Add("Can't apply Run templates to experiments whose Run has been started.");
            reasons->Add("");
        }
        // The part is asked first and the earlier answer combined afterwards, so its reasons are
        // added even when the run state has already refused.
        if (Intf<IEMRoot> part = RootOf(runPart)) ok = part->CanApplyTemplate(aTemplate, reasons) && ok;
    }
    if (ok && Rtl::Supports<ISampleSubsetList>(tpl)) {
        Intf<ISampleSubsetList> subsets = SampleSubsets();
        Intf<ISampleSubset> def = subsets->GetDefaultSubset();
        for (std::int32_t i = 0; i < FSubsets->GetCount(); ++i) {
            Intf<ISampleSubset> s = subsets->GetSubsets(i);
            // The default subset is no obstacle while there are no analyses, even if the report
            // uses it. Any other subset, or the default once analyses exist, must pass
            // CanModifySubset.
            if (!s || (SameObject(s.get(), def.get()) && FAnalyses->GetCount() == 0)) continue;
            std::string reason;
            if (!CanModifySubset(s.get(), reason)) {
                ok = false;
                Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(s);
                if (reasons) reasons->Add("Subset \"" + (named ? named->GetName() : std::string()) + "\": " + reason);
            }
        }
    }
    // Analyses rely on the samples as they were set up, so a sample editor template is refused as
    // soon as there is one.
    if (ok && Rtl::Supports<ISampleEditor>(tpl) && FAnalyses->GetCount() > 0) {
        ok = false;
        if (reasons) reasons->Add("Cannot apply a sample editor template to an experiment with analyses.");
    }
    return ok;
}

void TEMExperiment::ApplyTemplate(IEMTemplate* aTemplate) { ApplyTemplateTo(aTemplate); }

// Completes a compensation from this experiment, calculates it and adds it to the list. Null means
// that the list already has one with the same id, and callers use this to tell whether anything
// was applied.
Intf<IEMRoot> TEMExperiment::AddColorCompensation(IColorCompensation* cc) {
    // A compensation that brings its own detection format keeps it; the programs only fill a gap.
    if (!cc->GetDetectionFormat())
        if (Intf<IBaseRunProgramList> programs = Programs()) cc->SetDetectionFormat(programs->GetDetectionFormat().get());
    if (Rtl::As<IColorCompensationList>(FColorCompensations)->IndexOfId(cc->GetId()) >= 0) return nullptr;
    if (Intf<IRunAcquisitions> acquisitions = Rtl::Supports<IRunAcquisitions>(FRun))
        cc->SetUncompensated(acquisitions->GetAcquisitionStore().get());
    Intf<ISampleSubset> def = SampleSubsets()->GetDefaultSubset();
    Intf<ICCSmoothedData> smoothed = cc->GetSmoothedData();
    // Initialize needs the uncompensated data set above and comes before Calculate, and the
    // compensation joins the list only after both. Missing smoothed data is replaced by an empty
    // record.
    cc->Initialize(smoothed ? smoothed->GetData() : TCCSmoothedDataRec{}, def.get(), static_cast<std::uint32_t>(-1), this);
    cc->Calculate(false);
    Intf<IEMRoot> root = RootOf(cc);
    FColorCompensations->Add(root.get(), true);
    return root;
}

// Chooses the receiving part by the interface the template object supports. The result is the
// changed object, or null when nothing was applied; in that case TemplateApplied is not called
// either.
Intf<IEMRoot> TEMExperiment::ApplyTemplateTo(IEMTemplate* aTemplate) {
    Intf<IEMRoot> tpl = aTemplate ? aTemplate->GetTplObject() : nullptr;
    if (!tpl) return nullptr;
    Intf<IEMRoot> result;
    auto askAndApply = [&](IInterface* part) {
        Intf<IEMRoot> target = RootOf(part);
        if (!target) return;
        Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
        // The part has its say before anything changes, and its refusal becomes an exception
        // carrying the reasons, one to a line.
        if (!target->CanApplyTemplate(aTemplate, reasons.get()))
            throw ETemplate(JoinReasons(reasons.get()), 1286, NelkoES_Warning);
        result = aTemplate->ApplyTo(target.get());
    };
    if (Rtl::Supports<IEMExperiment>(tpl)) {
        result = aTemplate->ApplyTo(AsEMRoot());
    } else if (Rtl::Supports<IBaseRun>(tpl) || Rtl::Supports<IBaseRunProtocol>(tpl) ||
               Rtl::Supports<IBaseRunProgramList>(tpl)) {
        IInterface* part = Rtl::Supports<IBaseRun>(tpl)            ? static_cast<IInterface*>(FRun.get())
                           : Rtl::Supports<IBaseRunProtocol>(tpl) ? static_cast<IInterface*>(FRun->GetProtocol().get())
                                                                   : static_cast<IInterface*>(Programs().get());
        Intf<IInterface> keep(part);
        Intf<IEMRoot> target = RootOf(part);
        Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
        // The target's own reasons take precedence with error 1286. The run state is tested after
        // that, so a started run is refused with 1287 even if the target agreed.
        if (target && !target->CanApplyTemplate(aTemplate, reasons.get()))
            throw ETemplate(JoinReasons(reasons.get()), 1286, NelkoES_Warning);
        if (FRun->GetState() != rsNotStarted)
            throw ETemplate("Can't apply templates to runs that have been started.", 1287, NelkoES_Warning);
        if (target) result = aTemplate->ApplyTo(target.get());
    } else if (Rtl::Supports<ICoreAnalysisList>(tpl)) {
        askAndApply(FAnalyses.get());
    } else if (Intf<IColorCompensation> cc = Rtl::Supports<IColorCompensation>(tpl)) {
        // A new object is filled from the template, because the experiment's list must not share
        // an object with the template.
        Intf<IEMRoot> made = Model()->CreateObject(tpl->GetObjectClass().get(), nullptr, "");
        if (auto* to = dynamic_cast<Rtl::TPersistent*>(made->GetObject()))
            if (auto* from = dynamic_cast<Rtl::TPersistent*>(tpl->GetObject())) to->Assign(from);
        result = AddColorCompensation(Rtl::As<IColorCompensation>(made).get());
    } else if (Intf<IColorCompensationList> list = Rtl::Supports<IColorCompensationList>(tpl)) {
        Intf<IEMList> items = Rtl::As<IEMList>(tpl);
        for (std::int32_t i = 0; i < items->GetCount(); ++i) {
            Intf<IEMRoot> item = items->GetItems(i);
            Intf<IEMRoot> made = Model()->CreateObject(item->GetObjectClass().get(), nullptr, "");
            if (auto* to = dynamic_cast<Rtl::TPersistent*>(made->GetObject()))
                if (auto* from = dynamic_cast<Rtl::TPersistent*>(item->GetObject())) to->Assign(from);
            // Compensations already present give null and are skipped, so the result is the last
            // one really added, or null if there was none.
            if (Intf<IEMRoot> added = AddColorCompensation(Rtl::As<IColorCompensation>(made).get())) result = added;
        }
    } else if (Rtl::Supports<ISampleSubsetList>(tpl)) {
        askAndApply(FSubsets.get());
    } else if (Rtl::Supports<IAnlsAndSampleInfo>(tpl)) {
        askAndApply(FAnlsAndSampleInfo.get());
    }
    if (result) TemplateApplied(Rtl::Supports<IEMPersistent>(Intf<IEMTemplate>(aTemplate)).get());
    return result;
}

// ---- Summary

void TEMExperiment::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMPersistentProperty::SaveSummary(verbosity, writer);
    writer->WriteString(FMacroName, "MacroName");
    writer->WriteString(FMacroOwner, "MacroOwner");
    writer->WriteBoolean(FHistoricalInfo->GetRevisionsComplete(), "RevsComplete");
    if (Intf<IEMRoot> run = RootOf(FRun.get())) SaveChildSummary(run.get(), verbosity, writer);
    SaveChildSummary(FAnalyses.get(), verbosity, writer);
    SaveChildSummary(FSubsets.get(), verbosity, writer);
    // The samples are the one part left out at the lowest level of detail.
    if (verbosity != svLow) SaveChildSummary(FSamples.get(), verbosity, writer);
}

// ---- Streams

void TEMExperiment::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistentProperty::SaveToStream(writer, owner);
    const bool templateMode = writer->OptionsAreSet(TemplateOption);
    writer->WriteObject(StreamableOf(FRun.get()).get(), this, "run");
    writer->WriteObject(StreamableOf(FAnlsAndSampleInfo.get()).get(), this, "AnlsAndSampleInfo");
    writer->WriteObject(StreamableOf(FSubsets.get()).get(), this, "Subsets");
    writer->WriteObject(StreamableOf(FAnalyses.get()).get(), this, "analyses");
    writer->WriteBoolean(FIsInitialized, "isInitialized");
    if (templateMode) return;
    if (!writer->OptionsAreSet(WithoutColorCompensations))
        writer->WriteObject(StreamableOf(FColorCompensations.get()).get(), this, "ColorCompensations");
    // The flag tells the loader whether PolicyData follows; a stream without it counts as having
    // no policy. RptAvail plays the same part for the report.
    writer->WriteBoolean(static_cast<bool>(FPolicy), "PolicyExists");
    if (FPolicy) writer->WriteString(uZDXML::ObjectToXMLString(FPolicy.get(), true, true, false, 0), "PolicyData");
    writer->WriteString(FMacroName, "MacroName");
    writer->WriteEnum(MacroOriginalTypeInfo(), FMacroOriginal, "MacroOriginal");
    writer->WriteString(FMacroOwner, "MacroOwner");
    writer->WriteBoolean(FHistoricalInfo->GetRevisionsComplete(), "RevsComplete");
    writer->WriteObject(StreamableOf(FCalculators.get()).get(), this, "CalcSrc");
    writer->WriteObject(StreamableOf(FExternalData.get()).get(), this, "ExternalData");
    writer->WriteBoolean(static_cast<bool>(FReport), "RptAvail");
    if (FReport) writer->WriteObject(StreamableOf(FReport.get()).get(), this, "Report");
}

// Carries the history of stream versions below 3 over to the temperature log of the run. If the
// run has no writable log, nothing is moved and the acquisition log keeps its entries.
void TEMExperiment::MoveHistoryToRunLog() {
    Intf<IEMTemperatureLog> log = FRun ? FRun->GetTemperatureLog() : nullptr;
    Intf<IRWTemperatureLog> rw = log ? Rtl::Supports<IRWTemperatureLog>(log) : nullptr;
    if (!rw) return;
    auto* items = dynamic_cast<TEMAcquisitionLog*>(FAcquisitionLog->GetObject());
    const std::int32_t count = FAcquisitionLog->GetCount();
    rw->LockProperties();
    try {
        // Sizes the arrays before the references to them are taken, since the loop writes by index
        // up to count.
        rw->SetCount(count);
        TCardinalDynArray& times = rw->GetTimesArray();
        std::vector<double>& temperatures = rw->GetTemperaturesArray();
        for (std::int32_t i = 0; i < count; ++i) {
            Intf<IEMAcquisitionLogItem> item = items ? items->GetAcquisitionLogItems(i) : nullptr;
            if (!item) continue;
            // The fraction is cut off and negative times become 0, because the array holds
            // unsigned numbers: 12.9 gives 12 and -3.5 gives 0.
            const double stamp = std::trunc(item->GetTimeStamp());
            times[static_cast<std::size_t>(i)] = stamp > 0 ? static_cast<std::uint32_t>(stamp) : 0u;
            temperatures[static_cast<std::size_t>(i)] = item->GetTemperature();
        }
    } catch (...) {
        // The lock must be released on failure too, before the exception travels on.
        rw->UnlockProperties();
        throw;
    }
    rw->UnlockProperties();
    // The entries now live in the run's log; clearing them here keeps a single copy.
    FAcquisitionLog->Clear(false, true);
}

// Reads the run first among the parts that depend on it, then subsets, compensations, calculators
// and analyses, since later parts refer to earlier ones. Most optional entries come with a
// default, so a stream lacking them still loads.
void TEMExperiment::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistentProperty::LoadFromStream(reader, owner, version);
    const bool templateMode = reader->OptionsAreSet(TemplateOption);
    if (!templateMode) reader->ReadObject(StreamableOf(FColorCompensations.get()).get(), this, "ColorCompensations");
    reader->ReadObject(StreamableOf(FRun.get()).get(), this, "run");
    // The programs have just been replaced by those in the stream, so the format is copied again
    // before the sample information is read.
    UpdateDetectionFormat();
    if (version > 3) reader->ReadObject(StreamableOf(FAnlsAndSampleInfo.get()).get(), this, "AnlsAndSampleInfo");
    // The two version tests overlap: version 3 goes through the converters alone, version 4 is
    // read and then converted, and version 5 is only read.
    if (version <= 4 && NelkoInstalled())
        if (Intf<IServiceManager> services = Nelko()->GetServiceManager())
            if (Intf<IQblInterfaceList> converters = services->GetServicesList(ISampleEditorConversionSvc::IID))
                for (std::int32_t i = 0; i < converters->GetCount(); ++i)
                    if (Intf<ISampleEditorConversionSvc> c =
                            Rtl::Supports<ISampleEditorConversionSvc>(converters->GetInterfaces(i)))
                        c->ConvertFromSream(FAnlsAndSampleInfo.get(), reader, this, version);
    FIsInitialized = reader->ReadBoolean("isInitialized", false);

    {
        TTolerantReading tolerant(reader);
        Intf<IQblStreamErrorLog> log = reader->GetErrorLog();
        // The log may already hold errors from earlier reading; those are not judged here, only
        // the ones added from this position on.
        const int errorsBefore = log ? log->GetErrorCount() : 0;

        if (Intf<IQblStreamable> subsets = reader->ReadObject(this, "Subsets", nullptr)) {
            // The old list may still be held elsewhere. Its notification is cut off so that its
            // changes no longer reach the experiment, and the new list is connected instead.
            if (Intf<IEMRoot> old = FSubsets) old->SetupParentNotification(TModificationEvent());
            FSubsets = Rtl::As<IEMList>(subsets);
            SetupChildModification(FSubsets.get());
        } else {
            MakeSubsets();
        }

        Intf<IColorCompensationList> ccs = Rtl::As<IColorCompensationList>(FColorCompensations);
        // Runs after the subsets are in place because LoadCompleted is given the default subset.
        // Counting down lets invalid compensations be deleted without skipping a neighbour.
        for (std::int32_t i = FColorCompensations->GetCount() - 1; i >= 0; --i) {
            Intf<IColorCompensation> cc = ccs->GetColorCompensation(i);
            if (cc && cc->GetIsValid())
                cc->LoadCompleted(FRun.get(), SampleSubsets()->GetDefaultSubset().get());
            else
                FColorCompensations->Delete(i, true);
        }
        // The run looks up its compensation only after the invalid ones are gone, so it cannot
        // pick one that is about to be deleted.
        if (FColorCompensations->GetCount() > 0 && FRun) FRun->LookupColorCompObj();

        if (!templateMode) reader->ReadObject(StreamableOf(FCalculators.get()).get(), this, "CalcSrc");
        if (FExternalData) reader->ReadObject(StreamableOf(FExternalData.get()).get(), this, "ExternalData");
        reader->ReadObject(StreamableOf(FAnalyses.get()).get(), this, "analyses");
        // Waits until the analyses have been read, so the calculators finish their loading with
        // the whole experiment present.
        if (FCalculators) FCalculators->LoadCompleted();

        // Objects of classes that are not installed are dropped quietly; every other reading error fails the load.
        if (log)
            for (int i = errorsBefore; i < log->GetErrorCount(); ++i) {
                if (!log->GetIsException(i)) continue;
                std::exception_ptr e = log->GetExceptions(i);
                // The stored exception is thrown again inside the try because its type can be
                // examined only by catching it.
                try {
                    std::rethrow_exception(e);
                } catch (const Rtl::EClassNotFound&) {
                } catch (...) {
                    throw;
                }
            }
    }
    GetAnalyses()->SetExperiment(static_cast<IEMExperiment*>(this));

    // Dropped before the template branch returns, so an experiment loaded from a template does not
    // keep an earlier policy.
    FPolicy = nullptr;
    if (templateMode) return;
    // Version 1 and below hold the temperature history as an object, version 2 as a compressed
    // table of column names and texts. Both end up in FAcquisitionLog and move to the run's log
    // from there.
    if (version < 3) {
        if (version < 2) {
            reader->ReadObject(StreamableOf(FAcquisitionLog.get()).get(), this, "acquisitionlog");
        } else {
            TStringArray names, texts;
            const std::int32_t count = reader->ReadStartList("TempHist_Columns");
            for (std::int32_t i = 0; i < count; ++i) {
                std::string name, text;
                reader->ReadListItem(name, text);
                names.push_back(name);
                texts.push_back(text);
            }
            // A negative count runs no loop and must not close a list, while an empty list of
            // count 0 is still closed.
            if (count >= 0) reader->ReadEndList();
            Rtl::As<IEMCompressableList>(FAcquisitionLog)
                ->ApplyCompressedTable([this] { return CreateCompressableItem(); }, names, texts, false, version);
        }
        MoveHistoryToRunLog();
    }
    if (reader->ReadBoolean("PolicyExists", false)) {
        const std::string data = reader->ReadString("PolicyData", "");
        if (!data.empty()) FPolicy = Rtl::Supports<IPolicy>(uZDXML::XMLStringToObject(data, nullptr, nullptr, true, false, true));
    }
    if (FRun) {
        const std::string id = reader->ReadString("InstrumentID", "");
        const std::string instrumentVersion = reader->ReadString("InstrumentVersion", "");
        const double calibrated = reader->ReadDateTime("InstrCalibrationDate", 0);
        // Empty or missing entries leave the values that the run has read for itself.
        if (!id.empty()) FRun->SetInstrumentID(id);
        if (!instrumentVersion.empty()) FRun->SetInstrumentVersion(instrumentVersion);
        if (calibrated > 0) FRun->SetInstrumentCalibrationDate(calibrated);
    }
    // The current value serves as the default, so a stream without the entry leaves the field as
    // it was.
    FMacroName = reader->ReadString("MacroName", FMacroName);
    FMacroOriginal = static_cast<TMacroOriginal>(reader->ReadEnum(MacroOriginalTypeInfo(), "MacroOriginal", FMacroOriginal));
    FMacroOwner = reader->ReadString("MacroOwner", FMacroOwner);
    FHistoricalInfo->SetRevisionsComplete(reader->ReadBoolean("RevsComplete", FHistoricalInfo->GetRevisionsComplete()));
    if (reader->ReadBoolean("RptAvail", false)) {
        // A report that exists is filled in place, so references to it stay valid; otherwise the
        // stream creates one. Without the flag the present report is dropped.
        if (FReport)
            reader->ReadObject(StreamableOf(FReport.get()).get(), this, "Report");
        else
            FReport = Rtl::Supports<IEMRoot>(reader->ReadObject(this, "Report", nullptr));
    } else {
        FReport = nullptr;
    }
}

namespace {
// Registers the class while static objects are being set up, before any code asks for it by its
// class.
const Rtl::TClassRegistrar RegisterExperimentClass(TEMExperiment::StaticClass());
} // namespace

} // namespace BaseModel
