/*
 * Holds one relative quantification run's data: per-gene subordinate analyses, the pairings of
 * target and reference samples built on them, and the results computed for those pairings. A data
 * object builds its analysis from the setup and mirrors its samples one for one; pairings refer to
 * those samples by base position and data index, and results find their data through the same
 * index. A result collects replicate Cps for both sides, turns them into a concentration ratio
 * through the genes' standard curves, and then derives a status from the calls. Calibrator results
 * must be calculated before the unknown results that normalise against them. Pairings must be
 * loaded before results, because a saved result knows its pairing by name alone. The registrations
 * at the end make the classes creatable by the ids that the code above passes to CreateObject.
 */
#include "analysis/relquant/model/impRelQuantAnalysis.h"

#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "foundation/base/objects/QblDataList.h"
#include "model/impZDSchema.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intPropertyTypes.h"
#include "model/intRun.h"
#include "model/samples/impExternalData.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/uModelClassIds.h"

#include "analysis/relquant/model/impRelQuantRatioInfo.h"
#include "model/uZDutils.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace QuantModel;
using Rtl::Intf;

namespace RelQuantModel {

namespace {
IQblStreamable* StreamableOf(Rtl::IInterface* x) {
    Intf<IQblStreamable> s = x ? Rtl::Supports<IQblStreamable>(x) : nullptr;
    return s.get(); // held by the caller's reference to x
}

// Gives an empty string both for null and for an object that has no name interface, so message and
// description code can call it untested.
std::string NameOf(Rtl::IInterface* x) {
    Intf<IEMNamedObject> named = x ? Rtl::Supports<IEMNamedObject>(x) : nullptr;
    return named ? named->GetName() : std::string();
}

// A null pointer or an object that is no list counts as 0, so loops written against this count
// simply do not run for a missing list.
std::int32_t CountOf(Rtl::IInterface* list) {
    Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return items ? items->GetCount() : 0;
}

Intf<IEMRoot> RootOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IEMRoot>(x) : nullptr; }
} // namespace

// ---- TRelQuantSample

void TRelQuantData::BeforeDestruction() {
    // The analysis holds its source by a plain reference and listens to the experiment's samples through it:
    // it must stop listening before the source goes, or a later sample edit calls a freed analysis.
    if (Intf<IExpDataAware> aware = FQuant ? Rtl::Supports<IExpDataAware>(FQuant) : nullptr) aware->SetExpData(nullptr);
    // Released while FDataSource is still held, so this object's reference to the analysis goes
    // before its reference to the source that the analysis points to.
    FQuant = nullptr;
    TEMRoot::BeforeDestruction();
}

void TRelQuantSample::BeforeDestruction() {
    FTargetProp = nullptr;
    FQuantSample = nullptr;
    TEMRoot::BeforeDestruction();
}

// Gives -1 while no quantification sample is bound, a value that GetReplicatePositions will not
// match for a real base position.
std::int32_t TRelQuantSample::GetBasePosition() { return FQuantSample ? FQuantSample->GetBasePosition() : -1; }

// The property is looked up on first use and then kept. Only a successful lookup is cached: while
// the sample has no target type property, each call asks again, so a property added later is still
// picked up.
Intf<IRelQuantTargetTypeProperty> TRelQuantSample::GetTargetProp() {
    if (!FTargetProp && FQuantSample)
        if (Intf<IProperty> property = FQuantSample->GetSampleChannelProperty("Target Type"))
            FTargetProp = Rtl::Supports<IRelQuantTargetTypeProperty>(property);
    return FTargetProp;
}

// Merges two independent settings, the quantification sample type and the target type of the
// channel, into one value such as rtTargetUnknown or rtReferenceCalibrator. Without a target type
// property there is no side to assign, and the result is rtInvalid. A property can only have been
// fetched through FQuantSample, which is why that pointer is used without a further test.
TRQSampleType TRelQuantSample::GetSampleType() {
    Intf<IRelQuantTargetTypeProperty> property = GetTargetProp();
    if (!property) return rtInvalid;
    return RQSampleTypeOf(FQuantSample->GetSampleType(), property->GetTargetType());
}

TRelQuantDataType TRelQuantSample::GetTargetType() {
    Intf<IRelQuantTargetTypeProperty> property = GetTargetProp();
    return property ? property->GetTargetType() : dtNone;
}

bool TRelQuantSample::GetIsCalibrator() {
    const TRQSampleType type = GetSampleType();
    return type == rtTargetCalibrator || type == rtReferenceCalibrator;
}

bool TRelQuantSample::GetIsNegativeControl() {
    const TRQSampleType type = GetSampleType();
    return type == rtTargetNegative || type == rtReferenceNegative;
}

// True for an included negative control whose call is anything but pdcNegative, so an uncertain
// call counts as a failed control as well as a positive one. An excluded control never counts.
bool TRelQuantSample::IsInvalidNegative() {
    return FQuantSample && FQuantSample->GetIsIncluded() && GetIsNegativeControl() &&
           FQuantSample->GetCall() != pdcNegative;
}

// ---- TRelQuantData

void TRelQuantData::Constructed() {
    // FSamples is created here, with this object as its owner, and the sample getters and
    // UpdateSampleList then use it without a null test. It must therefore exist before an analysis
    // is set.
    TEMRoot::Constructed();
    FSamples = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("EMList", AsEMRoot(), ""));
}

// The numerator of the channel ratio is taken as the gene's channel, and pairing entries and
// property lookups use this index. Without an analysis or a ratio it falls back to 0.
std::int32_t TRelQuantData::GetChannelIndex() {
    Intf<IChannelRatio> ratio = FQuant ? FQuant->GetChannelRatio() : nullptr;
    return ratio ? ratio->GetNumeratorIndex() : 0;
}

std::string TRelQuantData::GetChannelRatio() {
    Intf<IChannelRatio> ratio = FQuant ? FQuant->GetChannelRatio() : nullptr;
    return ratio ? ratio->AsString() : std::string();
}

Intf<IStdCurve> TRelQuantData::Curve() { return FQuant ? FQuant->GetStandardCurve() : nullptr; }

// Reports the efficiency entered on an efficiency curve and 0 for the other curve types. The
// efficiency that a fitted curve has at a given Cp comes from CalcEfficiency instead.
double TRelQuantData::GetEfficiency() {
    Intf<IStdCurve> curve = Curve();
    return curve && curve->GetCurveType() == ctEfficiency ? curve->GetEfficiency() : 0;
}

// Index i here is the same sample as index i in the analysis' sample list, because
// UpdateSampleList adds one wrapper for each quantification sample in order. GetReplicatePositions
// and the pairing checks depend on this when they use one index for both lists.
Intf<IRelQuantSample> TRelQuantData::GetSample(std::int32_t index) {
    return Rtl::Supports<IRelQuantSample>(FSamples->GetItems(index));
}

std::int32_t TRelQuantData::GetSampleCount() { return FSamples->GetCount(); }

// An external curve is described by its own name, the other two kinds by a fixed word. No curve
// gives an empty text.
std::string TRelQuantData::GetStandardDesc() {
    Intf<IStdCurve> curve = Curve();
    if (!curve) return {};
    switch (curve->GetCurveType()) {
    case ctInternal: return "In-Run";
    case ctExternal: return NameOf(curve.get());
    case ctEfficiency: return "Efficiency";
    }
    return {};
}

std::string TRelQuantData::GetTargetID() { return FGeneInfo ? FGeneInfo->GetTargetName() : std::string(); }

// A missing curve makes this a silent no-op, while an internal or external curve raises a warning,
// since its efficiency comes from the curve and cannot be typed in.
void TRelQuantData::SetEfficiency(double value) {
    Intf<IStdCurve> curve = Curve();
    if (!curve) return;
    if (curve->GetCurveType() != ctEfficiency)
        throw EBaseAnalysis(NelkoFmt,
                            "%s is using a %s standard curve; cannot set efficiency. Please go to the analysis to "
                            "change to an efficiency standard curve.",
                            {NameOf(FQuant.get()), std::string(curve->GetCurveType() == ctInternal ? "Internal" : "External")},
                            7167, NelkoES_Warning);
    curve->SetEfficiency(value);
}

// Runs the experiment's standard-curve calculator for a single Cp and returns its output object,
// from which CalcConcentration and CalcEfficiency each read their own part. Each call creates a
// new input, so nothing is kept between calls.
Intf<Rtl::IInterface> TRelQuantData::CpCalculation(double cp) {
    Intf<IExperimentDataSource> data = FQuant ? FQuant->GetExpData() : nullptr;
    Intf<IExperimentDataSourceInfo> info = data ? Rtl::Supports<IExperimentDataSourceInfo>(data) : nullptr;
    Intf<ICalculator> calculator = info ? info->GetCalculator("StdCurveCpCalc") : nullptr;
    // A missing analysis, data source, source info or calculator all end up here as a null
    // calculator, so they share one exception.
    if (!calculator)
        throw EBaseAnalysis("The experiment offers no standard-curve calculation.", 0, NelkoES_Warning);
    Intf<IStdCurveCpInput> input = Rtl::As<IStdCurveCpInput>(calculator->CreateInput());
    input->SetStdCurve(Curve().get());
    input->SetCps({cp});
    return calculator->Calculate(input.get());
}

// When the calculator returns no concentration the result is not-a-number, which cannot be
// mistaken for a concentration of zero.
double TRelQuantData::CalcConcentration(double cp) {
    Intf<IStdCurveConcOutput> output = Rtl::As<IStdCurveConcOutput>(CpCalculation(cp));
    const std::vector<double> concentrations = output->GetConcentration();
    return concentrations.empty() ? std::nan("") : concentrations.front();
}

double TRelQuantData::CalcEfficiency(double cp) {
    return Rtl::As<IStdCurveConcOutput>(CpCalculation(cp))->GetEfficiency();
}

// Turns a Cp into the number that goes into a ratio and tells through valueType which kind it is.
// An efficiency curve without anchor Cps can only give efficiency to the power of Cp: efficiency 2
// and Cp 20 give 1,048,576. Other curves give a concentration, unless useEfficiency asks for the
// power form, in which case the efficiency is calculated at this Cp. CalcConcRatio needs the type,
// because the two kinds are divided in opposite directions.
double TRelQuantData::GetValueForConcRatio(double cp, TRatioValueType& valueType, bool useEfficiency) {
    Intf<IStdCurve> curve = Curve();
    if (curve && curve->GetCurveType() == ctEfficiency && curve->GetAnchorCps().empty()) {
        valueType = rvEfficiency;
        return std::pow(curve->GetEfficiency(), cp);
    }
    if (useEfficiency) {
        valueType = rvEfficiency;
        return std::pow(CalcEfficiency(cp), cp);
    }
    valueType = rvConcentration;
    return CalcConcentration(cp);
}

namespace {
// Source of pass numbers for the whole process. It is atomic because passes may begin on several
// threads at once, and its unique numbers let a data object tell one thread's pass from another's.
std::atomic<std::uint64_t> LastReplicatePass{0};
// The pass the current thread is in, with 0 meaning none. Together with the depth below it is kept
// per thread, so a pass opened on one thread has no effect on lookups made by another.
thread_local std::uint64_t ReplicatePass = 0;
thread_local std::int32_t ReplicatePassDepth = 0;
} // namespace

// Only the outermost holder on a thread draws a new number; nested holders raise the depth and go
// on with the same pass. The counter is raised before it is read, so the first pass is 1 and 0
// stays free for no pass.
TReplicateGroupsHeld::TReplicateGroupsHeld() {
    if (ReplicatePassDepth++ == 0) ReplicatePass = ++LastReplicatePass;
}

// The pass ends when the outermost holder goes. The groups stay stored in the data objects, but
// their pass number is not drawn again, so a later pass rebuilds them.
TReplicateGroupsHeld::~TReplicateGroupsHeld() {
    if (--ReplicatePassDepth == 0) ReplicatePass = 0;
}

std::uint64_t TReplicateGroupsHeld::Current() { return ReplicatePass; }

// Lists the positions of the samples that share a base position, in sample-list order. With
// samples 3, 4 and 5 all based on 3 and sample 4 excluded, the answer is 3, 5 when includedOnly is
// set and 3, 4, 5 when it is not. Outside a held pass the samples are scanned on each call. Inside
// one they are grouped once and looked up afterwards, so a change of replicates or inclusion made
// during the pass is not seen until the next one.
Intf<IIntegerList> TRelQuantData::GetReplicatePositions(std::int32_t basePosition, bool includedOnly) {
    Intf<IIntegerList> positions(static_cast<IIntegerList*>(Rtl::New<TIntegerList>()));
    Intf<IAnalysisSampleList> list = FQuant ? FQuant->GetSampleList() : nullptr;
    const std::int32_t count = CountOf(list.get());
    const std::uint64_t pass = TReplicateGroupsHeld::Current();
    // No pass is held, so the groups cannot be reused and the current sample state is read
    // directly.
    if (pass == 0) {
        for (std::int32_t i = 0; i < count; ++i) {
            Intf<IRelQuantSample> sample = GetSample(i);
            if (!sample || sample->GetBasePosition() != basePosition) continue;
            Intf<IQuantAnalysisSample> quant = FQuant->GetQuantSample(i);
            if (!includedOnly || quant->GetIsIncluded()) positions->AddInteger(quant->GetPosition());
        }
        return positions;
    }
    // The groups belong to the data object while passes belong to threads. The lock covers both
    // the rebuild and the lookup, so a thread with another pass number cannot replace the map
    // while this one reads it.
    std::lock_guard<std::mutex> lock(FHeldLock);
    if (FHeldPass != pass) {
        FHeldGroups.clear();
        for (std::int32_t i = 0; i < count; ++i) {
            Intf<IRelQuantSample> sample = GetSample(i);
            if (!sample) continue;
            Intf<IQuantAnalysisSample> quant = FQuant->GetQuantSample(i);
            // The inclusion flag is stored with the position, so one grouping serves callers that
            // want included replicates and callers that want them all.
            FHeldGroups[sample->GetBasePosition()].push_back({quant->GetPosition(), quant->GetIsIncluded()});
        }
        // Set only after the map is complete: if an exception leaves the loop, the stored number
        // still differs from this pass and its next call starts the grouping again.
        FHeldPass = pass;
    }
    const auto group = FHeldGroups.find(basePosition);
    if (group != FHeldGroups.end())
        for (const TReplicate& member : group->second)
            if (!includedOnly || member.Included) positions->AddInteger(member.Position);
    return positions;
}

// A sample without a target type property adds rtInvalid to the set, so callers that compare sets
// exactly will notice it.
TRQSampleTypeSet TRelQuantData::GetSampleTypes() {
    TRQSampleTypeSet types;
    for (std::int32_t i = 0; i < GetSampleCount(); ++i)
        if (Intf<IRelQuantSample> sample = GetSample(i)) types.Include(sample->GetSampleType());
    return types;
}

// Compares the target name of each standard with the first one found and stops at the first
// difference: A, A, B gives true at the third standard. Other sample types are passed over, and
// with fewer than two standards the answer is false.
bool TRelQuantData::HasMultiTargetInternalStandard() {
    std::string name;
    bool remembered = false;
    for (std::int32_t i = 0; i < GetSampleCount(); ++i) {
        Intf<IRelQuantSample> sample = GetSample(i);
        Intf<IQuantAnalysisSample> quant = sample ? sample->GetQuantSample() : nullptr;
        if (!quant || quant->GetSampleType() != qsStandard) continue;
        const std::string target = quant->GetTargetName();
        // A separate flag marks the first standard, because an empty target name is a value to be
        // compared like the others and cannot serve as the mark.
        if (!remembered) {
            name = target;
            remembered = true;
        } else if (target != name) {
            return true;
        }
    }
    return false;
}

// Builds the data source first and then the subordinate analysis on top of it, and may run only
// once, while no analysis is set. geneInfo must not be null, since CreateSubordinateAnalysis reads
// the target name, channel ratio and sample positions from it.
void TRelQuantData::Initialize(IGeneInfo* geneInfo, IRelQuantSetup* setup) {
    FGeneInfo = geneInfo;
    Rtl::Assert(!FQuant, "Cannot call " + std::string(ClassName()) + ".Initialize when the QuantAnalysis property is set",
                "impRelQuantAnalysis");
    FDataSource = Rtl::As<IExperimentDataSource>(Schema()->CreateObject("RQAnlsData", static_cast<IEMRoot*>(this), ""));
    std::int32_t programNo;
    std::string subsetName;
    Intf<IRelQuantExpDataSource> source = Rtl::As<IRelQuantExpDataSource>(FDataSource);
    // A gene measured in external data takes its program, subset and experiment from the reference
    // part of the setup; the other genes take them from the main part. The three must come from
    // the same part, because program and subset have a meaning only within their own experiment.
    if (FGeneInfo && FGeneInfo->GetExternalData()) {
        programNo = setup->GetReferenceProgramNo();
        Intf<ISampleSubset> subset = setup->GetReferenceSubset();
        subsetName = subset ? Rtl::As<IEMNamedObject>(subset)->GetName() : std::string();
        source->Initialize(setup->GetReferenceData().get(), subset.get());
    } else {
        programNo = setup->GetProgramNo();
        Intf<ISampleSubset> subset = setup->GetSubset();
        subsetName = subset ? Rtl::As<IEMNamedObject>(subset)->GetName() : std::string();
        source->Initialize(setup->GetExpData().get(), subset.get());
    }
    Intf<IBaseQuantAnalysis> quant = CreateSubordinateAnalysis(setup->GetAnalysisType().get(), programNo, subsetName, setup);
    SetQuant(quant.get());
    // AfterLoad makes the same call, so a new analysis and a loaded one end up with the same
    // setting.
    FQuant->SetExtStdReqAnchor(false);
}

// Creates the per-gene analysis in three steps: a subset holding the gene's samples and their
// replicates, a setup object that copies the user's settings, and the analysis created from that
// setup. The subset path is built from folder, channel ratio and subset name, so gene G with ratio
// text R and subset S gives G\R\S. A gene without a name goes under Targets or References
// according to its data type, or has no folder at all if it is neither.
Intf<IBaseQuantAnalysis> TRelQuantData::CreateSubordinateAnalysis(IAnalysisType* analysisType, std::int32_t programNo,
                                                                  const std::string& subsetName, IRelQuantSetup* setup) {
    std::string folder = FGeneInfo->GetTargetName();
    if (folder.empty()) {
        if (FGeneInfo->GetDataType() == dtTarget) folder = "Targets";
        else if (FGeneInfo->GetDataType() == dtReference) folder = "References";
    }
    if (!folder.empty()) folder += "\\";
    const std::string path = folder + FGeneInfo->GetChannelRatio()->AsString() + "\\" + subsetName;

    Intf<ISampleSubset> subset =
        Rtl::As<ISampleSubsetList>(FDataSource->GetSubsets())->AddNewItem(path, true, false, true);
    Intf<ISampleList> master = subset->GetMasterList();
    Intf<IAnlsAndSampleInfo> infos = FDataSource->GetAnlsAndSampleInfo();
    Intf<IIntegerList> wanted = FGeneInfo->GetSamplePositions();
    const std::int32_t count = master ? Rtl::As<IEMList>(master)->GetCount() : 0;
    // The gene lists base positions only, so each sample of the master list is reduced to its base
    // before the test. If position 12 is a replicate of 10 and the gene lists 10, both 10 and 12
    // enter the subset.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t position = master->GetSampleItems(i)->GetPosition();
        std::int32_t base = position;
        Intf<ISampleInfo> info = infos ? infos->GetSampleInfo(position) : nullptr;
        Intf<IProperty> property = info ? info->PropertyByType("Replicate of", -1) : nullptr;
        // A negative replicate number means that the sample is not a replicate, so it keeps its
        // own position as its base.
        if (Intf<IGeneralReplicateProperty> replicate = property ? Rtl::Supports<IGeneralReplicateProperty>(property) : nullptr)
            if (replicate->GetReplOf() >= 0) base = replicate->GetReplOf();
        if (wanted->IndexOfInteger(base) >= 0) subset->AddSample(position, false);
    }

    Intf<IProgramSetupInfo> quantSetup =
        Rtl::As<IProgramSetupInfo>(Schema()->CreateObject(analysisType->GetSetupInfoClass().get(), nullptr, ""));
    quantSetup->Initialize(FDataSource.get(), analysisType, nullptr);
    if (Intf<IProgramSetupInfo> given = setup->GetAnalysisSetup())
        if (auto* target = dynamic_cast<Rtl::TPersistent*>(quantSetup.get()))
            target->Assign(dynamic_cast<Rtl::TPersistent*>(given.get()));
    // Name, subset and program number are set after Assign, because Assign may carry over the
    // values of the given setup and these three must be the ones made for this gene.
    quantSetup->SetAnalysisName("Subordinate for " + path);
    quantSetup->SetSubset(subset.get());
    quantSetup->SetProgramNo(programNo);

    Intf<IBaseQuantAnalysis> quant = Rtl::As<IBaseQuantAnalysis>(Schema()->CreateObject(
        analysisType->GetAnalysisClass().get(), static_cast<IEMRoot*>(this), quantSetup->GetAnalysisName()));
    quant->Initialize(quantSetup.get(), FGeneInfo->GetChannelRatio().get());
    SetupChildModification(RootOf(quant.get()).get());
    Intf<IBaseRun> run = FDataSource->GetRun();
    Intf<IColorCompensation> cc;
    // Only EEMException is read as no colour compensation; any other exception leaves the method
    // and the analysis is not returned.
    try {
        cc = run ? run->GetColorCompObj() : nullptr;
    } catch (const EEMException&) {
        // A run that keeps no colour compensation has none active.
    }
    if (cc) quant->SelectCC(cc.get());
    return quant;
}

// Setting the same object again does nothing. Otherwise the sample wrappers are rebuilt before the
// notification goes out, so a listener that reads the samples finds those of the new analysis. A
// null value leaves the sample list empty.
void TRelQuantData::SetQuant(IBaseQuantAnalysis* value) {
    if (value == FQuant.get()) return;
    FQuant = value;
    UpdateSampleList();
    Modified(AsEMRoot(), "Quant", mtUpdate);
}

// The class is created through the id RelQuantSampleA, which is registered at the end of this
// document, and the wrapper is bound to its quantification sample before it enters the list.
void TRelQuantData::AddSample(IQuantAnalysisSample* sample) {
    Intf<IEMRoot> item = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantSampleA", FSamples.get(), "");
    Rtl::As<IRelQuantSample>(item)->Initialize(sample);
    FSamples->Add(item.get(), true);
}

// Throws the wrappers away and creates one for each quantification sample, in order, which keeps
// the two lists index for index the same. Sample objects fetched before the call are no longer in
// the list afterwards, so they should not be held across changes.
void TRelQuantData::UpdateSampleList() {
    FSamples->BeginUpdate();
    try {
        FSamples->Clear(true, true);
        Intf<IAnalysisSampleList> list = FQuant ? FQuant->GetSampleList() : nullptr;
        const std::int32_t count = CountOf(list.get());
        for (std::int32_t i = 0; i < count; ++i) AddSample(FQuant->GetQuantSample(i).get());
    } catch (...) {
        FSamples->EndUpdate();
        throw;
    }
    FSamples->EndUpdate();
}

// Rebuilds the wrappers when a quantification sample is inserted or deleted, or when the whole
// sample list is refreshed. A changed property of an existing sample needs no rebuild, because the
// wrappers read their values through that sample.
void TRelQuantData::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMRoot::DoModified(target, propertyName, type);
    if (!FQuant || !target) return;
    if ((type == mtInsert || type == mtDeleted) && Rtl::Supports<IQuantAnalysisSample>(target))
        UpdateSampleList();
    else if (type == mtRefresh && Rtl::Supports<IAnalysisSampleList>(target))
        UpdateSampleList();
}

// Two data objects are equivalent when their analyses and their gene infos are. A part missing on
// both sides counts as equal, and a part missing on one side as different. The samples are not
// compared on their own, since they only mirror the analysis.
bool TRelQuantData::EquivalentTo(IIntfPersistent* other) {
    Intf<IRelQuantData> data = other ? Rtl::Supports<IRelQuantData>(other) : nullptr;
    if (!data) return false;
    Intf<IBaseQuantAnalysis> quant = data->GetQuant();
    Intf<IIntfPersistent> mine = FQuant ? Rtl::Supports<IIntfPersistent>(FQuant) : nullptr;
    Intf<IIntfPersistent> theirs = quant ? Rtl::Supports<IIntfPersistent>(quant) : nullptr;
    if (mine ? !mine->EquivalentTo(theirs.get()) : static_cast<bool>(theirs)) return false;
    Intf<IGeneInfo> info = data->GetGeneInfo();
    Intf<IIntfPersistent> myInfo = FGeneInfo ? Rtl::Supports<IIntfPersistent>(FGeneInfo) : nullptr;
    Intf<IIntfPersistent> theirInfo = info ? Rtl::Supports<IIntfPersistent>(info) : nullptr;
    return myInfo ? myInfo->EquivalentTo(theirInfo.get()) : !theirInfo;
}

void TRelQuantData::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMRoot::SaveSummary(verbosity, writer);
    if (FQuant) SaveChildSummary(RootOf(FQuant.get()).get(), verbosity, writer);
}

// Keeps the current subset over the application of the template. AfterApplyTemplate puts it back,
// so a template may change the settings of the analysis but not the samples it works on.
void TRelQuantData::BeforeApplyTemplate(IEMTemplate* aTemplate) {
    TEMRoot::BeforeApplyTemplate(aTemplate);
    FSavedSubset = FQuant ? FQuant->GetSubset() : nullptr;
}

void TRelQuantData::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TEMRoot::AfterApplyTemplate(aTemplate);
    if (FQuant && FSavedSubset) FQuant->SetSubset(FSavedSubset.get());
    // Dropped so that this object does not keep the subset alive once the template is applied.
    FSavedSubset = nullptr;
}

// Writes each part under a name, and LoadFromStream asks for the parts by those names in a
// different order. A renamed entry therefore has to be changed in both methods.
void TRelQuantData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    const bool hasGeneInfo = static_cast<bool>(FGeneInfo);
    writer->WriteBoolean(hasGeneInfo, "HasGeneInfo");
    if (hasGeneInfo) {
        const bool external = FGeneInfo->GetExternalData();
        writer->WriteBoolean(external, "IsExternal");
        writer->WriteObject(StreamableOf(FGeneInfo.get()), this, "GeneInfo");
        // For an external source the identifier and the time of its last change are written as
        // well, because the loader uses the pair to look for an already loaded copy before it
        // reads the data.
        if (FDataSource && external) {
            Intf<IExperimentDataSourceInfo> info = Rtl::Supports<IExperimentDataSourceInfo>(FDataSource);
            writer->WriteString(info ? info->GetUID() : std::string(), "SourceID");
            writer->WriteDateTime(info ? info->GetLastModified() : 0.0, "LastModified");
        }
        if (FDataSource) writer->WriteObject(StreamableOf(FDataSource.get()), this, "SampleData");
    }
    writer->WriteObject(StreamableOf(FQuant.get()), this, "Quant");
}

// Restores the data source before the parts that depend on it: gene info and analysis are read
// with the source as their owner. The source itself comes from one of three places. When only
// settings are read, it is the one the present analysis already uses; for an external gene, a
// matching loaded source is offered first; otherwise it is read in the context of the owner. An
// object that cannot be read leaves the present one in place.
void TRelQuantData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // The analysis read over keeps a plain reference to its data source: the source it replaces must outlive
    // the analysis it replaces (locals go in reverse order).
    Intf<IExperimentDataSource> previousSource = FDataSource;
    // This local and previousSource hold the old objects until the method ends, also when it ends
    // with an exception.
    Intf<IBaseQuantAnalysis> previousQuant = FQuant;
    const bool hasGeneInfo = reader->ReadBoolean("HasGeneInfo", false);
    bool external = false;
    // The flag is read ahead of the gene info because it decides how the source is read, and from
    // version 2 on the gene info can only be read once that source exists.
    if (hasGeneInfo && version >= 2) external = reader->ReadBoolean("IsExternal", false);
    if (hasGeneInfo && version < 2) {
        // The first version kept the flag only in the gene info read next.
        Intf<IQblStreamable> info = reader->ReadObject(this, "GeneInfo", StreamableOf(FGeneInfo.get()));
        if (info) FGeneInfo = Rtl::Supports<IGeneInfo>(info);
        external = FGeneInfo && FGeneInfo->GetExternalData();
    }
    if (reader->OptionsAreSet(SettingsOption)) {
        // In a settings-only stream the sample data stays as it is, so the source is taken from
        // the analysis and not read.
        if (FQuant) FDataSource = FQuant->GetExpData();
    } else if (hasGeneInfo && external) {
        // The owner has to be an experiment data source here, since it is the one asked for
        // external data that is already loaded.
        Intf<IExperimentDataSource> data = owner ? owner->GetInterface<IExperimentDataSource>() : nullptr;
        if (!data)
            throw EBaseAnalysis(NelkoFmt,
                                "aData parameter to %s.LoadFromStream does not implement the IExperimentDataSource "
                                "interface.",
                                {std::string(ClassName())}, 7166, NelkoES_Warning);
        const double lastModified = reader->ReadDateTime("LastModified", 0);
        const std::string sourceId = reader->ReadString("SourceID", "");
        // If the owner knows a source with this identifier and time, that object becomes the owner
        // for the read; otherwise null is passed and the source is read without one.
        Intf<IExperimentDataSource> source = data->FindExtData(sourceId, lastModified);
        Intf<IQblStreamable> read =
            reader->ReadObject(source ? RootOf(source.get())->GetObject() : nullptr, "SampleData", StreamableOf(FDataSource.get()));
        if (read) FDataSource = Rtl::Supports<IExperimentDataSource>(read);
    } else {
        Intf<IQblStreamable> read = reader->ReadObject(owner, "SampleData", StreamableOf(FDataSource.get()));
        if (read) FDataSource = Rtl::Supports<IExperimentDataSource>(read);
    }
    // Null if no source could be set up, in which case gene info and analysis are read without an
    // owner.
    Rtl::TObject* context = FDataSource ? RootOf(FDataSource.get())->GetObject() : nullptr;
    if (hasGeneInfo && version >= 2) {
        Intf<IQblStreamable> info = reader->ReadObject(context, "GeneInfo", StreamableOf(FGeneInfo.get()));
        if (info) FGeneInfo = Rtl::Supports<IGeneInfo>(info);
    }
    if (reader->OptionsAreSet(SettingsOption) && FQuant) {
        // Settings are read into the existing analysis object, so references held elsewhere to it
        // stay good. The other branch may replace the object.
        reader->ReadObject(StreamableOf(FQuant.get()), context, "Quant");
    } else {
        Intf<IQblStreamable> quant = reader->ReadObject(context, "Quant", StreamableOf(FQuant.get()));
        if (quant) FQuant = Rtl::Supports<IBaseQuantAnalysis>(quant);
    }
    // The channel indices of the analysis win over those read with the gene info, so the two
    // cannot disagree after loading.
    if (hasGeneInfo && FGeneInfo && FQuant)
        if (Intf<IChannelRatio> ratio = FQuant->GetChannelRatio()) {
            FGeneInfo->GetChannelRatio()->SetNumeratorIndex(ratio->GetNumeratorIndex());
            FGeneInfo->GetChannelRatio()->SetDenominatorIndex(ratio->GetDenominatorIndex());
        }
}

// The sample wrappers are not written by SaveToStream and are rebuilt here, once the analysis has
// been read. The connection for modifications and the anchor setting are renewed too, because
// loading may have put a new analysis object in place.
void TRelQuantData::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    UpdateSampleList();
    if (FQuant) {
        SetupChildModification(RootOf(FQuant.get()).get());
        FQuant->SetExtStdReqAnchor(false);
    }
}

// ---- TRelQuantResult

namespace {
// Names for streaming the grouped calls. Their order has to follow the ordinals of
// TGroupedSampleCall, because the loader casts the number it reads straight back to that type.
const Rtl::TTypeInfo& GroupedCallInfo() {
    static const Rtl::TTypeInfo info =
        Rtl::MakeEnumTypeInfo("TGroupedSampleCall", {"gcNegative", "gcUncertain", "gcPositive", "gcInvalid", "gcNone"});
    return info;
}

// The two calls for which a side has no usable Cp. The Cp getters then give 0, and the mean rules
// set the ratio to 0.
bool NegativeOrInvalid(TGroupedSampleCall call) { return call == gcNegative || call == gcInvalid; }

// Ends each of the base-class methods below that a derived result has to supply. As it is marked
// as not returning, those methods need no return value.
[[noreturn]] void MustOverride(std::string_view className, const char* operation) {
    Rtl::Assert(false, std::string(className) + " must override " + operation, "impRelQuantAnalysis");
    std::abort(); // not reached: the assertion raises
}

// The list must not be empty, or the division is 0 by 0. Statistic, its caller for Cps, handles
// empty and single lists before it gets here.
double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

// Takes its argument by value because it sorts it. An odd count gives the middle value and an even
// one the mean of the middle two: 20, 22, 21, 25 sorts to 20, 21, 22, 25 and gives 21.5. An empty
// list is not allowed.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The sample standard deviation (divisor n - 1).
double SampleSD(const std::vector<double>& values) {
    // At least two values are needed, since one value would divide 0 by 0. For 20, 21 and 22 the
    // mean is 21, the squares add up to 2, and the square root of 2 / 2 is 1.
    const double m = Mean(values);
    double sum = 0;
    for (double v : values) sum += (v - m) * (v - m);
    return std::sqrt(sum / static_cast<double>(values.size() - 1));
}

// Orders names without regard to case. In a set this merges spellings that differ only in case and
// keeps the one inserted first.
struct TCaseless {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // The cast to unsigned char is needed because tolower has no defined result for
            // negative values, which a plain char may hold for non-ASCII text.
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

// Follows the set's order and not the order of insertion, so the names b and A come out as A;b.
std::string Joined(const std::set<std::string, TCaseless>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ";") + name;
    return text;
}

// Two names are the same when neither sorts before the other, which keeps this test in step with
// the ordering used by the sets.
bool SameTextAscii(const std::string& a, const std::string& b) { return !TCaseless()(a, b) && !TCaseless()(b, a); }

std::int32_t ListCount(IPairingSampleInfoList* list) { return list ? CountOf(list) : 0; }

std::int32_t ResultCount(IResultsInfoList* list) {
    return list ? Rtl::As<IQblInterfaceList>(Intf<IResultsInfoList>(list))->GetCount() : 0;
}
} // namespace

Intf<IRelQuantAnalysis> TRelQuantResult::GetAnalysis() { MustOverride(ClassName(), "GetAnalysis"); }
double TRelQuantResult::GetCorrectionFactor() { MustOverride(ClassName(), "GetCorrectionFactor"); }
double TRelQuantResult::GetMultiplicationFactor() { MustOverride(ClassName(), "GetMultiplicationFactor"); }
Intf<IPairingSampleInfoList> TRelQuantResult::GetReferences() { MustOverride(ClassName(), "GetReferences"); }
Intf<IPairingSampleInfoList> TRelQuantResult::GetTargets() { MustOverride(ClassName(), "GetTargets"); }
bool TRelQuantResult::IsValid() { MustOverride(ClassName(), "IsValid"); }

// The Cp getters hide the stored value as 0 when the side is negative or invalid. They go through
// the call getters, so a calibrator result that reports an out-of-range side as invalid gives 0
// here too. The fields keep the real values, and those are what is written to streams and
// summaries.
double TRelQuantResult::GetReferenceCp() { return NegativeOrInvalid(GetReferenceCall()) ? 0 : FReferenceCp; }
double TRelQuantResult::GetReferenceCpSTD() { return NegativeOrInvalid(GetReferenceCall()) ? 0 : FReferenceCpSTD; }
double TRelQuantResult::GetTargetCp() { return NegativeOrInvalid(GetTargetCall()) ? 0 : FTargetCp; }
double TRelQuantResult::GetTargetCpSTD() { return NegativeOrInvalid(GetTargetCall()) ? 0 : FTargetCpSTD; }

void TRelQuantResult::SetInChart(bool value) {
    if (value == FInChart) return;
    FInChart = value;
    Modified(AsEMRoot(), "InChart", mtUpdate);
}

// Resets what a calculation produces. FInChart is the user's choice and not a calculated value, so
// it is left alone here; DoClear is what sets it back to true. A settings-only load also comes
// here, because values calculated under other settings no longer apply.
void TRelQuantResult::ClearCalculations() {
    FConcentrationRatio = FConcentrationRatioSTD = FNormalizedRatio = FNormalizedRatioSTD = 0;
    FReferenceCp = FReferenceCpSTD = FTargetCp = FTargetCpSTD = 0;
    FReferenceCall = FTargetCall = gcNone;
    FControlStatus = {rsNone, rsNone};
    FHasError = {false, false};
    FExtrapolatedCurve = false;
}

void TRelQuantResult::DoClear(bool notify, bool deep) {
    TResult::DoClear(notify, deep);
    ClearCalculations();
    FInChart = true;
}

// The status decides the text, and the number is shown only for valid and uncertain ratios. The
// value 0.5 with rsInvalid gives Invalid, and with rsNone an empty text. Without formatting the
// number is converted directly, as the summary wants it.
std::string TRelQuantResult::RatioToString(TRatioStatus status, bool formatted, double value) {
    switch (status) {
    case rsValid:
    case rsUncertain: return formatted ? uZDutils::ztFormatFloat(value, zdfRqRatio, "") : Rtl::FloatToStr(value);
    case rsInvalid:
    case rsInvalidStandard: return "Invalid";
    case rsZero:
    case rsUncertainZero: return "0";
    case rsNone: break;
    }
    return {};
}

std::string TRelQuantResult::ConcentrationRatioAsString(bool formatted) {
    return RatioToString(FControlStatus[rstConcentration], formatted, FConcentrationRatio);
}
std::string TRelQuantResult::NormalizedRatioAsString(bool formatted) {
    return RatioToString(FControlStatus[rstNormalized], formatted, FNormalizedRatio);
}
// A missing error gives an empty text and not 0, so that no replicates to compare cannot be read
// as no spread. With an error present, the ratio's own status still applies.
std::string TRelQuantResult::ConcentrationRatioSTDAsString(bool formatted) {
    return FHasError[rstConcentration] ? RatioToString(FControlStatus[rstConcentration], formatted, FConcentrationRatioSTD)
                                       : std::string();
}
std::string TRelQuantResult::NormalizedRatioSTDAsString(bool formatted) {
    return FHasError[rstNormalized] ? RatioToString(FControlStatus[rstNormalized], formatted, FNormalizedRatioSTD)
                                    : std::string();
}

// Lets the class decide the ratio statuses first and then adds a letter for each remark, as the
// first two letters depend on those statuses. The calls are read through their getters, so changes
// made by a derived class count.
void TRelQuantResult::CalculateStatus() {
    DoCalculateStatus();
    auto uncertain = [](TRatioStatus s) { return s == rsUncertain || s == rsUncertainZero; };
    if (uncertain(FControlStatus[rstConcentration])) AddStatus("C", "Target/Reference ratio uncertain");
    if (uncertain(FControlStatus[rstNormalized])) AddStatus("N", "Normalized ratio uncertain");
    if (GetTargetCall() == gcUncertain) AddStatus("T", "Uncertain target Cp");
    if (GetReferenceCall() == gcUncertain) AddStatus("R", "Uncertain reference Cp");
    if (FExtrapolatedCurve) AddStatus("E", "Extrapolated Standard Curve");
}

// Settles only whether the standard curves are usable. It leaves both statuses at rsNone if they
// are and at rsInvalidStandard if not. The derived classes call this first and go on to judge the
// calls only if they find rsNone.
void TRelQuantResult::DoCalculateStatus() {
    Intf<IRelQuantAnalysis> analysis = GetAnalysis();
    Intf<IRelQuantDataList> data = analysis ? analysis->GetData() : nullptr;
    auto curvesValid = [&](IPairingSampleInfoList* list) {
        std::set<std::int32_t> seen;
        for (std::int32_t i = 0; i < ListCount(list); ++i) {
            const std::int32_t index = list->GetPairingSampleInfo(i)->GetDataIndex();
            // Several samples often share one data object, so each index is looked at once.
            if (!seen.insert(index).second) continue;
            Intf<IRelQuantData> gene = data && index >= 0 ? data->GetData(index) : nullptr;
            Intf<IBaseQuantAnalysis> quant = gene ? gene->GetQuant() : nullptr;
            Intf<IStdCurve> curve = quant ? quant->GetStandardCurve() : nullptr;
            // A gene without a curve is passed over; only a curve that exists and says it is
            // invalid spoils the result.
            if (curve && !curve->GetIsValid()) return false;
        }
        return true;
    };
    const bool valid = curvesValid(GetTargets().get()) && curvesValid(GetReferences().get());
    FControlStatus[rstConcentration] = FControlStatus[rstNormalized] = valid ? rsNone : rsInvalidStandard;
}

// Derives the error flags for streams that were written without them. A ratio that is valid or
// uncertain, not zero and a real number is taken to have an error value. The statuses must be set
// before the call.
void TRelQuantResult::ConvertErrors() {
    auto hasError = [&](TRatioStatusType type, double ratio) {
        return (FControlStatus[type] == rsValid || FControlStatus[type] == rsUncertain) && ratio != 0 && !std::isnan(ratio);
    };
    FHasError[rstConcentration] = hasError(rstConcentration, FConcentrationRatio);
    FHasError[rstNormalized] = hasError(rstNormalized, FNormalizedRatio);
}

// Compares the numbers exactly, without tolerance, so a stored not-a-number makes two results
// different even if both hold it. Calls and statuses are not compared.
bool TRelQuantResult::EquivalentTo(IIntfPersistent* other) {
    Intf<IRelQuantResult> r = other ? Rtl::Supports<IRelQuantResult>(other) : nullptr;
    auto* o = r ? dynamic_cast<TRelQuantResult*>(Rtl::As<IEMRoot>(r)->GetObject()) : nullptr;
    if (!r) return false;
    // The stored values: the getters of the other result where it is not of this class.
    auto stored = [&](double mine, double theirs, double (TRelQuantResult::*field)) {
        // The fields of the other result are read directly where possible, since its Cp getters
        // would turn the value of a negative or invalid side into 0 and hide a difference.
        return mine == (o ? o->*field : theirs);
    };
    return stored(FConcentrationRatio, r->GetConcentrationRatio(), &TRelQuantResult::FConcentrationRatio) &&
           stored(FConcentrationRatioSTD, r->GetConcentrationRatioSTD(), &TRelQuantResult::FConcentrationRatioSTD) &&
           stored(FNormalizedRatio, r->GetNormalizedRatio(), &TRelQuantResult::FNormalizedRatio) &&
           stored(FNormalizedRatioSTD, r->GetNormalizedRatioSTD(), &TRelQuantResult::FNormalizedRatioSTD) &&
           stored(FReferenceCp, r->GetReferenceCp(), &TRelQuantResult::FReferenceCp) &&
           stored(FReferenceCpSTD, r->GetReferenceCpSTD(), &TRelQuantResult::FReferenceCpSTD) &&
           stored(FTargetCp, r->GetTargetCp(), &TRelQuantResult::FTargetCp) &&
           stored(FTargetCpSTD, r->GetTargetCpSTD(), &TRelQuantResult::FTargetCpSTD) &&
           r->GetExtrapolatedCurve() == FExtrapolatedCurve;
}

// Gives null without an analysis or when the name is unknown. Saved results use this to find their
// pairings again.
Intf<IRelQuantPairing> TRelQuantResult::FindPairing(IRelQuantAnalysis* owner, const std::string& name) {
    Intf<IRelQuantPairingList> pairings = owner ? owner->GetPairings() : nullptr;
    const std::int32_t index = pairings ? pairings->IndexOfName(name) : -1;
    return index >= 0 ? pairings->GetPairing(index) : nullptr;
}

// The position alone does not identify a sample, because an external gene has an experiment of its
// own. An entry with a data index is looked up in the source of that gene's analysis, one with a
// negative index in the experiment of the analysis itself.
Intf<ISampleInfo> TRelQuantResult::FindSampleInfo(IPairingSampleInfo* info) {
    if (!info) return nullptr;
    Intf<IExperimentDataSource> data;
    Intf<IRelQuantAnalysis> analysis = GetAnalysis();
    if (info->GetDataIndex() >= 0) {
        Intf<IRelQuantData> gene = DataAt(info->GetDataIndex());
        Intf<IBaseQuantAnalysis> quant = gene ? gene->GetQuant() : nullptr;
        data = quant ? quant->GetExpData() : nullptr;
    } else if (analysis) {
        data = analysis->GetExpData();
    }
    Intf<IAnlsAndSampleInfo> infos = data ? data->GetAnlsAndSampleInfo() : nullptr;
    return infos ? infos->GetSampleInfo(info->GetBasePosition()) : nullptr;
}

// Collects the distinct sample names of both lists into one text, so a sample that serves as
// target and as reference is named once.
std::string TRelQuantResult::FindSampleName(IPairingSampleInfoList* first, IPairingSampleInfoList* second) {
    std::set<std::string, TCaseless> names;
    for (IPairingSampleInfoList* list : {first, second})
        for (std::int32_t i = 0; i < ListCount(list); ++i)
            if (Intf<ISampleInfo> info = FindSampleInfo(list->GetPairingSampleInfo(i).get()))
                if (Intf<IProperty> name = info->PropertyByType("Sample Name", -1)) names.insert(name->GetAsString());
    return Joined(names);
}

// The target name belongs to a channel of the sample, so the entry's channel is passed, whereas
// the sample name above is asked for with -1.
std::string TRelQuantResult::FindTargets(IPairingSampleInfoList* list) {
    std::set<std::string, TCaseless> names;
    for (std::int32_t i = 0; i < ListCount(list); ++i) {
        Intf<IPairingSampleInfo> sample = list->GetPairingSampleInfo(i);
        if (Intf<ISampleInfo> info = FindSampleInfo(sample.get()))
            if (Intf<IProperty> name = info->PropertyByType("Target Name", sample->GetChannelIndex()))
                names.insert(name->GetAsString());
    }
    return Joined(names);
}

// A settings-only stream gets just the base part, and LoadFromStream stops at the same point. The
// raw fields are written, not the getter values. The entry names say Median, though Statistic may
// have produced a mean.
void TRelQuantResult::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TResult::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(SettingsOption)) return;
    writer->WriteDouble(FConcentrationRatio, "ConcRatio");
    writer->WriteDouble(FConcentrationRatioSTD, "ConcRatioSTD");
    writer->WriteDouble(FNormalizedRatio, "NormRatio");
    writer->WriteDouble(FNormalizedRatioSTD, "NormRatioSTD");
    writer->WriteDouble(FReferenceCp, "RefCpMedian");
    writer->WriteDouble(FReferenceCpSTD, "RefCpMedianSTD");
    writer->WriteDouble(FTargetCp, "TargetCpMedian");
    writer->WriteDouble(FTargetCpSTD, "TargetCpMedianSTD");
    writer->WriteEnum(&GroupedCallInfo(), FReferenceCall, "RefCall");
    writer->WriteEnum(&GroupedCallInfo(), FTargetCall, "TargetCall");
    writer->WriteBoolean(FExtrapolatedCurve, "ExtCurve");
    writer->WriteBoolean(FInChart, "InChart");
    writer->WriteEnum(Rtl::TypeInfo<TRatioStatus>(), FControlStatus[rstConcentration], "ConcRatioStat");
    writer->WriteEnum(Rtl::TypeInfo<TRatioStatus>(), FControlStatus[rstNormalized], "NormRatioStat");
    writer->WriteBoolean(FHasError[rstConcentration], "HasConcError");
    writer->WriteBoolean(FHasError[rstNormalized], "HasNormError");
}

// Reads the names written by SaveToStream and adapts older streams by version. A value that is
// missing in the stream keeps its present one, since the field itself is passed as the default.
void TRelQuantResult::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TResult::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(SettingsOption)) {
        // A settings-only stream has no results, and the values still in memory belong to the
        // earlier settings.
        ClearCalculations();
        return;
    }
    FConcentrationRatio = reader->ReadDouble("ConcRatio", FConcentrationRatio);
    FConcentrationRatioSTD = reader->ReadDouble("ConcRatioSTD", FConcentrationRatioSTD);
    FNormalizedRatio = reader->ReadDouble("NormRatio", FNormalizedRatio);
    FNormalizedRatioSTD = reader->ReadDouble("NormRatioSTD", FNormalizedRatioSTD);
    FReferenceCp = reader->ReadDouble("RefCpMedian", FReferenceCp);
    FReferenceCpSTD = reader->ReadDouble("RefCpMedianSTD", FReferenceCpSTD);
    FTargetCp = reader->ReadDouble("TargetCpMedian", FTargetCp);
    FTargetCpSTD = reader->ReadDouble("TargetCpMedianSTD", FTargetCpSTD);
    // Before version 3 the calls were stored as amplification calls, whose first four ordinals they keep.
    const Rtl::TTypeInfo* calls = version < 3 ? Rtl::TypeInfo<TPCRDetectorCall>() : &GroupedCallInfo();
    FReferenceCall = static_cast<TGroupedSampleCall>(reader->ReadEnum(calls, "RefCall", FReferenceCall));
    FTargetCall = static_cast<TGroupedSampleCall>(reader->ReadEnum(calls, "TargetCall", FTargetCall));
    if (version < 2)
        FExtrapolatedCurve = reader->ReadBoolean("CpInRange", false);
    else if (version <= 6)
        FExtrapolatedCurve = reader->ReadBoolean("RefCpInRange", false) || reader->ReadBoolean("TargetCpInRange", false);
    else
        FExtrapolatedCurve = reader->ReadBoolean("ExtCurve", FExtrapolatedCurve);
    FInChart = reader->ReadBoolean("InChart", FInChart);
    if (version >= 4) {
        FControlStatus[rstConcentration] = static_cast<TRatioStatus>(
            reader->ReadEnum(Rtl::TypeInfo<TRatioStatus>(), "ConcRatioStat", FControlStatus[rstConcentration]));
        FControlStatus[rstNormalized] = static_cast<TRatioStatus>(
            reader->ReadEnum(Rtl::TypeInfo<TRatioStatus>(), "NormRatioStat", FControlStatus[rstNormalized]));
    } else {
        // Streams before version 4 have no statuses. With rsNone the ratio texts stay empty until
        // the result is calculated again.
        FControlStatus = {rsNone, rsNone};
    }
    if (version >= 5) {
        FHasError[rstConcentration] = reader->ReadBoolean("HasConcError", FHasError[rstConcentration]);
        FHasError[rstNormalized] = reader->ReadBoolean("HasNormError", FHasError[rstNormalized]);
    } else {
        // Works from the statuses assigned just above, so it has to come after them. For a stream
        // before version 4 they are rsNone, and both flags become false.
        ConvertErrors();
    }
}

// Ratios are written as unformatted text so that Invalid or an empty entry can take the place of a
// number. The Cps come from the fields, so the summary shows them even where the getters would
// give 0.
void TRelQuantResult::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    writer->WriteString(GetPairingName(), "PairingName");
    writer->WriteString(GetSampleName(), "SampleName");
    writer->WriteString(GetTargetName(), "TargetTargetName");
    writer->WriteString(GetReferenceName(), "ReferenceReferenceName");
    writer->WriteDouble(FTargetCp, "TargetCpMedian", true);
    writer->WriteDouble(FTargetCpSTD, "TargetCpMedianSTD", true);
    writer->WriteDouble(FReferenceCp, "RefCpMedian", true);
    writer->WriteDouble(FReferenceCpSTD, "RefCpMedianSTD", true);
    writer->WriteString(ConcentrationRatioAsString(false), "ConcRatio");
    writer->WriteString(ConcentrationRatioSTDAsString(false), "ConcRatioSTD");
    writer->WriteString(NormalizedRatioAsString(false), "NormRatio");
    writer->WriteString(NormalizedRatioSTDAsString(false), "NormRatioSTD");
    writer->WriteDouble(GetCorrectionFactor(), "CorrectionFactor");
    writer->WriteDouble(GetMultiplicationFactor(), "MultiplicationFactor");
    TResult::SaveSummary(verbosity, writer);
}

// ---- The ratio calculation

Intf<IRelQuantData> TRelQuantResult::DataAt(std::int32_t index) {
    // A negative index stands for a sample without a gene analysis and gives null, as does a
    // result that has no analysis yet.
    Intf<IRelQuantAnalysis> analysis = GetAnalysis();
    Intf<IRelQuantDataList> data = analysis ? analysis->GetData() : nullptr;
    return data && index >= 0 ? data->GetData(index) : nullptr;
}

// Reduces replicate values to one by the analysis' method, median or mean. An empty list gives 0
// and a single value is returned as it is, so Median and Mean see at least two values. Without an
// analysis the mean is used.
double TRelQuantResult::Statistic(std::vector<double> values) {
    if (values.empty()) return 0;
    if (values.size() == 1) return values.front();
    Intf<IRelQuantAnalysis> analysis = GetAnalysis();
    return analysis && analysis->GetStatMethod() == qsMedian ? Median(std::move(values)) : Mean(values);
}

// Concentrations are divided target by reference, but efficiency powers the other way round, since
// a higher Cp means less material. With efficiency 2, target Cp 22 and reference Cp 20, the result
// is 2^20 / 2^22 = 0.25, the same as concentrations 5 and 20 give. Mixing the two kinds has no
// meaning and raises a warning.
double TRelQuantResult::CalcConcRatio(double targetValue, double referenceValue, TRatioValueType targetType,
                                      TRatioValueType referenceType) {
    if (targetType != referenceType)
        throw EBaseAnalysis("Unable to calculation concentration ratio when only one of the target and reference "
                            "analyses are using an efficiency with no internal standards.",
                            7168, NelkoES_Warning);
    // A zero divisor gives IEEE infinity or not-a-number, as the plain division does.
    return targetType == rvEfficiency ? referenceValue / targetValue : targetValue / referenceValue;
}

// The version for one target gene against one reference gene. Both data objects must have an
// analysis with a curve. A Cp of 0 is what the getters give for a negative or invalid side; it
// leads to a ratio of 0, as do a not-a-number Cp and an invalid curve.
double TRelQuantResult::CalcConcRatio(double targetCp, double referenceCp, IRelQuantData* targetData,
                                      IRelQuantData* referenceData) {
    if (targetCp == 0 || referenceCp == 0 || std::isnan(targetCp) || std::isnan(referenceCp)) return 0;
    Intf<IStdCurve> targetCurve = targetData->GetQuant()->GetStandardCurve();
    Intf<IStdCurve> referenceCurve = referenceData->GetQuant()->GetStandardCurve();
    if (!targetCurve->GetIsValid() || !referenceCurve->GetIsValid()) return 0;
    // An efficiency curve on one side makes both sides use efficiency powers. Otherwise one side
    // could give a power and the other a concentration, and the division below would raise.
    const bool useEfficiency =
        targetCurve->GetCurveType() == ctEfficiency || referenceCurve->GetCurveType() == ctEfficiency;
    TRatioValueType targetType = rvConcentration, referenceType = rvConcentration;
    const double target = targetData->GetValueForConcRatio(targetCp, targetType, useEfficiency);
    const double reference = referenceData->GetValueForConcRatio(referenceCp, referenceType, useEfficiency);
    return CalcConcRatio(target, reference, targetType, referenceType);
}

// Converts one Cp through the gene of each entry in the list and reduces the results with
// Statistic. It is meant for a side whose samples lie in several genes, where no single curve
// applies. Each entry counts, so a gene with two samples weighs twice. An empty list gives 0.
void TRelQuantResult::GetConcRatioValue(double cp, IPairingSampleInfoList* list, bool useEfficiency, double& value,
                                        TRatioValueType& valueType) {
    std::vector<double> values;
    for (std::int32_t i = 0; i < ListCount(list); ++i) {
        Intf<IRelQuantData> gene = DataAt(list->GetPairingSampleInfo(i)->GetDataIndex());
        values.push_back(gene->GetValueForConcRatio(cp, valueType, useEfficiency));
    }
    value = Statistic(std::move(values));
}

// The version for sides that do not each lie in one gene: both Cps are averaged over the genes of
// their lists before the division.
double TRelQuantResult::CalcConcRatio(double targetCp, double referenceCp, bool useEfficiency) {
    double target = 0, reference = 0;
    TRatioValueType targetType = rvConcentration, referenceType = rvConcentration;
    GetConcRatioValue(targetCp, GetTargets().get(), useEfficiency, target, targetType);
    GetConcRatioValue(referenceCp, GetReferences().get(), useEfficiency, reference, referenceType);
    return CalcConcRatio(target, reference, targetType, referenceType);
}

// The target Cp goes through one given gene, while the reference Cp is averaged over the genes of
// the reference list. CalcConcRatioRefData is the mirror image. The mean rules use the two when
// the ungrouped side has no common gene.
double TRelQuantResult::CalcConcRatioTargetData(double targetCp, double referenceCp, IRelQuantData* targetData,
                                                bool useEfficiency) {
    double reference = 0;
    TRatioValueType targetType = rvConcentration, referenceType = rvConcentration;
    GetConcRatioValue(referenceCp, GetReferences().get(), useEfficiency, reference, referenceType);
    const double target = targetData->GetValueForConcRatio(targetCp, targetType, useEfficiency);
    return CalcConcRatio(target, reference, targetType, referenceType);
}

double TRelQuantResult::CalcConcRatioRefData(double targetCp, double referenceCp, IRelQuantData* referenceData,
                                             bool useEfficiency) {
    double target = 0;
    TRatioValueType targetType = rvConcentration, referenceType = rvConcentration;
    GetConcRatioValue(targetCp, GetTargets().get(), useEfficiency, target, targetType);
    const double reference = referenceData->GetValueForConcRatio(referenceCp, referenceType, useEfficiency);
    return CalcConcRatio(target, reference, targetType, referenceType);
}

// Called for each replicate that is not negative while a side is being collected. Position and
// data type are not used here, but the calibrator class overrides this method and needs them for
// its Cp range check.
void TRelQuantResult::CheckCp(double cp, TConcentrationState state, std::int32_t, std::int32_t dataIndex,
                              TRelQuantDataType) {
    if (state == csUncertain) {
        FExtrapolatedCurve = true;
        return;
    }
    Intf<IRelQuantData> gene = DataAt(dataIndex);
    Intf<IStdCurve> curve = gene && gene->GetQuant() ? gene->GetQuant()->GetStandardCurve() : nullptr;
    FExtrapolatedCurve = FExtrapolatedCurve && curve && curve->CpInRange(cp);
}

// Visits the analysis for the samples in the list and boils their replicate results down to a
// call, a Cp and a standard deviation. Negative replicates count towards the call but not towards
// the Cp: 20, 22 and a negative give Cp 21 and a deviation of about 1.41. The complete results
// stay in side.Results, because the mean rules group them by target.
TRelQuantResult::TSide TRelQuantResult::CollectReplicateCps(IPairingSampleInfoList* list, TRelQuantDataType dataType) {
    TSide side;
    Intf<TResultVisitor> visitor(Rtl::New<TResultVisitor>());
    GetAnalysis()->VisitData(visitor.get(), list);
    side.Results = visitor->GetResults();
    TPCRCallSet calls;
    std::vector<double> cps;
    const std::int32_t count = ResultCount(side.Results.get());
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IResultsInfo> result = side.Results->GetItems(i);
        calls.Include(result->GetCall());
        // Skipped after the call is recorded, so a negative still has its effect on the grouped
        // call.
        if (result->GetCall() == pdcNegative) continue;
        // The gene index is kept with the Cp, since each replicate ratio must use the curve of the
        // gene that its Cp was measured for.
        side.Cps.push_back({result->GetCp(), result->GetDataIndex()});
        cps.push_back(result->GetCp());
        CheckCp(result->GetCp(), result->GetConcentrationState(), result->GetPosition(), result->GetDataIndex(), dataType);
    }
    side.Call = GroupedCallFromCallSet(calls);
    // One replicate has no spread, so only the Cp is set and the deviation keeps its initial
    // value.
    if (cps.size() == 1) side.Cp = cps.front();
    if (cps.size() > 1) {
        side.Cp = Statistic(cps);
        side.CpSTD = SampleSD(cps);
    }
    return side;
}

namespace {
// Entries 2, 2, 2 give 2, while 2, 3 gives -1, as does an empty list. A result of -1 tells the
// callers to average over genes instead of using one curve.
std::int32_t CommonDataIndex(IPairingSampleInfoList* list) {
    const std::int32_t count = ListCount(list);
    if (count == 0) return -1;
    const std::int32_t first = list->GetPairingSampleInfo(0)->GetDataIndex();
    for (std::int32_t i = 1; i < count; ++i)
        if (list->GetPairingSampleInfo(i)->GetDataIndex() != first) return -1;
    return first;
}
} // namespace

// Collects both sides, stores their calls and Cps, and then forms the ratio by the analysis'
// pairing rule. The one-to-one and all-to-all rules are worked out here, the mean rules in
// CalculateMeanRule. The derived classes call this first and add normalisation and status.
void TRelQuantResult::Calculate() {
    Intf<IPairingSampleInfoList> targetList = GetTargets(), referenceList = GetReferences();
    const TSide targets = CollectReplicateCps(targetList.get(), dtTarget);
    FTargetCps.clear();
    for (const TReplicateCp& c : targets.Cps) FTargetCps.push_back(c.Cp);
    SetTargetCall(targets.Call);
    SetTargetCP(targets.Cp);
    SetTargetCPSTD(targets.CpSTD);
    const TSide references = CollectReplicateCps(referenceList.get(), dtReference);
    FReferenceCps.clear();
    for (const TReplicateCp& c : references.Cps) FReferenceCps.push_back(c.Cp);
    SetReferenceCall(references.Call);
    SetReferenceCP(references.Cp);
    SetReferenceCPSTD(references.CpSTD);
    // Checked only after both sides are stored, so an invalid pairing still shows its Cps and
    // calls and merely gets no ratio.
    if (!IsValid()) return;

    // A gene with such a curve can only give an efficiency power, so one of them on either side
    // means that the others must give powers too.
    auto unanchoredEfficiency = [&](IPairingSampleInfoList* list) {
        for (std::int32_t i = 0; i < ListCount(list); ++i) {
            Intf<IRelQuantData> gene = DataAt(list->GetPairingSampleInfo(i)->GetDataIndex());
            Intf<IStdCurve> curve = gene ? gene->GetQuant()->GetStandardCurve() : nullptr;
            if (curve && curve->GetCurveType() == ctEfficiency && curve->GetAnchorCps().empty()) return true;
        }
        return false;
    };
    switch (GetAnalysis()->GetPairingRule()) {
    case prOneToOne:
    case prAllToAll: {
        Intf<TConcRatioInfo> info(Rtl::New<TConcRatioInfo>());
        FConcRatioInfo = Intf<IBaseConcRatioInfo>(static_cast<IBaseConcRatioInfo*>(info.get()));
        const std::int32_t t = CommonDataIndex(targetList.get()), r = CommonDataIndex(referenceList.get());
        // With one gene on each side the ratio uses those two curves directly. If either side
        // spans several genes, its Cp is converted through each of them and averaged.
        if (t >= 0 && r >= 0)
            FConcentrationRatio = CalcConcRatio(GetTargetCp(), GetReferenceCp(), DataAt(t).get(), DataAt(r).get());
        else
            FConcentrationRatio = CalcConcRatio(GetTargetCp(), GetReferenceCp(),
                                                unanchoredEfficiency(targetList.get()) ||
                                                    unanchoredEfficiency(referenceList.get()));
        // The spread comes from pairing each target replicate with each reference replicate: three
        // targets and two references give six ratios. With fewer than two on a side nothing is
        // added. The ratio itself is already fixed above and does not depend on this.
        if (references.Cps.size() >= 2 && targets.Cps.size() >= 2) {
            for (const TReplicateCp& target : targets.Cps) {
                if (std::isnan(target.Cp)) {
                    info->Clear();
                    break;
                }
                for (const TReplicateCp& reference : references.Cps) {
                    // Leaving only the inner loop is enough. The next target meets the same
                    // not-a-number reference and clears again, so no ratios are left at the end.
                    if (std::isnan(reference.Cp)) {
                        info->Clear();
                        break;
                    }
                    info->AddTargetRatio(CalcConcRatio(target.Cp, reference.Cp, DataAt(target.DataIndex).get(),
                                                       DataAt(reference.DataIndex).get()));
                }
            }
        }
        break;
    }
    case prAllToMean: CalculateMeanRule(true, targets, references); break;
    case prMeanToAll: CalculateMeanRule(false, targets, references); break;
    case prNone:
    case prNotSet: break;
    }
    // Read after the switch, so that one place serves the direct rules and the mean rules.
    if (FConcRatioInfo) {
        FConcentrationRatioSTD = FConcRatioInfo->GetError();
        FHasError[rstConcentration] = FConcRatioInfo->GetHasError();
    }
}

// All to mean: each target against the mean of every reference target; mean to all mirrors it.
void TRelQuantResult::CalculateMeanRule(bool toMean, const TSide& targets, const TSide& references) {
    // When the averaged side is negative or invalid there is no mean to compare with, so the ratio
    // is 0 and no grouping is done.
    if (NegativeOrInvalid(toMean ? GetReferenceCall() : GetTargetCall())) {
        FConcentrationRatio = 0;
        return;
    }
    Intf<TMeanConcRatioInfo> info(Rtl::New<TMeanConcRatioInfo>());
    FConcRatioInfo = Intf<IBaseConcRatioInfo>(static_cast<IBaseConcRatioInfo*>(info.get()));
    // The grouped side: its replicate results by target name, negatives included.
    struct TGroup {
        // One target on the averaged side. The index is that of the first result with this name
        // and supplies the curve for the whole group.
        std::string Name;
        std::int32_t DataIndex;
        std::vector<double> Cps;
    };
    std::vector<TGroup> groups;
    // The rules differ only in which side is grouped: references for all to mean, targets for mean
    // to all. The code below works on the grouped and the ungrouped side and refers to toMean
    // where the order matters.
    const TSide& grouped = toMean ? references : targets;
    const std::int32_t count = ResultCount(grouped.Results.get());
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IResultsInfo> result = grouped.Results->GetItems(i);
        // Names are matched without regard to case, and a new group goes to the end, so the groups
        // keep the order in which their targets first appear.
        auto at = std::find_if(groups.begin(), groups.end(),
                               [&](const TGroup& g) { return SameTextAscii(g.Name, result->GetTarget()); });
        if (at == groups.end()) at = groups.insert(groups.end(), TGroup{result->GetTarget(), result->GetDataIndex(), {}});
        at->Cps.push_back(result->GetCp());
    }
    Intf<IPairingSampleInfoList> other = toMean ? GetTargets() : GetReferences();
    // The gene of the ungrouped side if it has just one. At -1 the ratio below averages that side
    // over its genes.
    const std::int32_t common = CommonDataIndex(other.get());
    bool useEfficiency = false;
    if (common < 0) {
        // Asked of the target samples under both rules.
        Intf<IPairingSampleInfoList> targetList = GetTargets();
        for (std::int32_t i = 0; i < ListCount(targetList.get()); ++i) {
            const std::int32_t index = targetList->GetPairingSampleInfo(i)->GetDataIndex();
            Intf<IRelQuantData> gene = index >= 0 ? DataAt(index) : nullptr;
            if (gene && gene->GetQuant()->GetStandardCurve()->GetCurveType() == ctEfficiency) useEfficiency = true;
        }
    }
    // The ratio of a Cp of the ungrouped side and a Cp of group g.
    auto ratio = [&](double cp, double groupCp, const TGroup& g) {
        Intf<IRelQuantData> groupData = DataAt(g.DataIndex);
        // The result must be target over reference under both rules, so the arguments change
        // places: cp is the target under all to mean and the reference under mean to all.
        if (toMean)
            return common >= 0 ? CalcConcRatio(cp, groupCp, DataAt(common).get(), groupData.get())
                               : CalcConcRatioRefData(cp, groupCp, groupData.get(), useEfficiency);
        return common >= 0 ? CalcConcRatio(groupCp, cp, groupData.get(), DataAt(common).get())
                           : CalcConcRatioTargetData(groupCp, cp, groupData.get(), useEfficiency);
    };
    const std::vector<TReplicateCp>& ungroupedCps = toMean ? targets.Cps : references.Cps;
    const double ungroupedCp = toMean ? GetTargetCp() : GetReferenceCp();
    for (const TGroup& g : groups) {
        const double m = Statistic(g.Cps);
        info->AddTargetMeanRatio(g.Name, ratio(ungroupedCp, m, g));
        // The replicate ratios, which supply the spread, need more than two Cps on both sides;
        // three by three gives nine ratios. A smaller group still counts through the mean ratio
        // added just before.
        if (ungroupedCps.size() <= 2 || g.Cps.size() <= 2) continue;
        for (const TReplicateCp& k : ungroupedCps) {
            if (std::isnan(k.Cp)) {
                info->Clear();
                break;
            }
            for (double c : g.Cps) {
                if (std::isnan(c)) {
                    info->Clear();
                    break;
                }
                info->AddTargetRatio(g.Name, ratio(k.Cp, c, g));
            }
        }
    }
    // The combined ratio is read only after this step, when the groups have been added.
    info->Calculate();
    FConcentrationRatio = info->GetGeoMeanRatio();
}

// ---- TRelQuantPairing

namespace {
// The owner may be null for lists that serve only as temporary copies, as in UpdateSamples.
Intf<IPairingSampleInfoList> NewPairingSampleInfoList(IEMRoot* owner) {
    return Rtl::As<IPairingSampleInfoList>(intDUDuvModelSvc::ExpModel()->CreateObject("PairSampleInfoList", owner, ""));
}

// Two missing objects count as equivalent, and so do two that cannot be compared; one missing and
// one present do not.
bool Equivalent(Rtl::IInterface* a, Rtl::IInterface* b) {
    Intf<IIntfPersistent> x = a ? Rtl::Supports<IIntfPersistent>(a) : nullptr;
    Intf<IIntfPersistent> y = b ? Rtl::Supports<IIntfPersistent>(b) : nullptr;
    return x && y ? x->EquivalentTo(y.get()) : !x && !y;
}

// Copies the contents, so the target stays the same object and keeps its owner. Both pointers must
// be non-null.
void AssignList(IPairingSampleInfoList* target, IPairingSampleInfoList* source) {
    auto* to = dynamic_cast<Rtl::TPersistent*>(RootOf(target)->GetObject());
    auto* from = dynamic_cast<Rtl::TPersistent*>(RootOf(source)->GetObject());
    if (to && from) to->Assign(from);
}

// Puts a line break only between two lines, so the first line of a message has none before it.
std::string JoinLine(const std::string& message, const std::string& line) {
    return message.empty() ? line : message + "\r\n" + line;
}

std::string PropertyText(ISampleInfo* info, const std::string& name, std::int32_t channel) {
    Intf<IProperty> property = info ? info->PropertyByType(name, channel) : nullptr;
    return property ? property->GetAsString() : std::string();
}
} // namespace

// The four lists are made before the base class' Constructed runs and are then used without a test
// in most of this class.
void TRelQuantPairing::Constructed() {
    FCalibratorReferences = NewPairingSampleInfoList(AsEMRoot());
    FCalibratorTargets = NewPairingSampleInfoList(AsEMRoot());
    FReferences = NewPairingSampleInfoList(AsEMRoot());
    FTargets = NewPairingSampleInfoList(AsEMRoot());
    TEMNamedObject::Constructed();
}

// Copies name, lists and factors, but not the analysis the pairing belongs to. The lists are
// copied by content, so later changes to one pairing do not show in the other. A source of another
// class only gets the base part copied.
void TRelQuantPairing::Assign(Rtl::TPersistent* source) {
    TEMNamedObject::Assign(source);
    auto* other = dynamic_cast<TRelQuantPairing*>(source);
    if (!other) return;
    AssignList(FCalibratorReferences.get(), other->FCalibratorReferences.get());
    AssignList(FCalibratorTargets.get(), other->FCalibratorTargets.get());
    AssignList(FReferences.get(), other->FReferences.get());
    AssignList(FTargets.get(), other->FTargets.get());
    FCorrectionFactor = other->FCorrectionFactor;
    FMultiplicationFactor = other->FMultiplicationFactor;
}

bool TRelQuantPairing::EquivalentTo(IIntfPersistent* other) {
    if (!TEMNamedObject::EquivalentTo(other)) return false;
    Intf<IRelQuantPairing> p = other ? Rtl::Supports<IRelQuantPairing>(other) : nullptr;
    return p && Equivalent(FCalibratorTargets.get(), p->GetCalibratorTargets().get()) &&
           Equivalent(FCalibratorReferences.get(), p->GetCalibratorReferences().get()) &&
           Equivalent(FTargets.get(), p->GetTargets().get()) && Equivalent(FReferences.get(), p->GetReferences().get()) &&
           p->GetCorrectionFactor() == FCorrectionFactor && p->GetMultiplicationFactor() == FMultiplicationFactor;
}

Intf<IRelQuantSampleInfoList> TRelQuantPairing::GetPairingSamples() {
    return FAnalysis ? FAnalysis->GetSamplesInPairing(this) : nullptr;
}

// Only a real change is stored and reported, so setting the same value again does not trigger work
// in listeners.
void TRelQuantPairing::SetCorrectionFactor(double value) {
    if (value == FCorrectionFactor) return;
    FCorrectionFactor = value;
    Modified(AsEMRoot(), "CorrectionFactor", mtUpdate);
}

void TRelQuantPairing::SetMultiplicationFactor(double value) {
    if (value == FMultiplicationFactor) return;
    FMultiplicationFactor = value;
    Modified(AsEMRoot(), "MultiplicationFactor", mtUpdate);
}

Intf<IRelQuantData> TRelQuantPairing::DataAt(std::int32_t index) {
    Intf<IRelQuantDataList> data = FAnalysis ? FAnalysis->GetData() : nullptr;
    return data && index >= 0 ? data->GetData(index) : nullptr;
}

// The sample type picks one of the four lists; negative controls and samples without a valid type
// are ignored. What is stored is the base position, so replicates 3, 4 and 5 of base 3 lead to one
// entry and not three.
void TRelQuantPairing::AddSample(IRelQuantSample* sample, std::int32_t dataIndex) {
    if (!sample) return;
    Intf<IPairingSampleInfoList> list;
    const TRQSampleType type = sample->GetSampleType();
    switch (type) {
    case rtTargetUnknown: list = FTargets; break;
    case rtTargetCalibrator: list = FCalibratorTargets; break;
    case rtReferenceUnknown: list = FReferences; break;
    case rtReferenceCalibrator: list = FCalibratorReferences; break;
    default: return;
    }
    const std::int32_t base = sample->GetBasePosition();
    // The entry is identified by base position and gene index together, since one position can
    // belong to several genes through its channels.
    if (list->IndexOfSampleInfo(base, dataIndex) < 0) {
        Intf<IRelQuantData> data = DataAt(dataIndex);
        list->AddSampleInfo(base, dataIndex, data ? data->GetChannelIndex() : 0);
    }
    // The name needs both unknown sides, so it is made when the later of the two gets its first
    // sample. Samples added once the list has grown beyond one entry leave it alone.
    if (CountOf(list.get()) == 1 && (type == rtTargetUnknown || type == rtReferenceUnknown) &&
        CountOf(FTargets.get()) > 0 && CountOf(FReferences.get()) > 0)
        UpdateName();
}

// Numbering starts at 2: if A1/B1 is taken, A1/B1 (2) is tried, then (3), until one is free. Names
// have to be unique because saved results find their pairing by name.
std::string TRelQuantPairing::GetUniqueName(const std::string& base) {
    Intf<IRelQuantPairingList> pairings = FAnalysis ? FAnalysis->GetPairings() : nullptr;
    if (!pairings || pairings->IndexOfName(base) < 0) return base;
    for (std::int32_t n = 2;; ++n) {
        const std::string name = base + " (" + std::to_string(n) + ")";
        if (pairings->IndexOfName(name) < 0) return name;
    }
}

// Gives the position text for one side of the name, taken from its first sample. The choice does
// not depend on the order in which samples were added, so the same samples lead to the same name.
// If the gene or the position cannot be found, the part is empty.
std::string TRelQuantPairing::NamePart(IPairingSampleInfoList* list) {
    const std::int32_t count = CountOf(list);
    if (count == 0) return {};
    // The smallest base position, ties by data index.
    Intf<IPairingSampleInfo> first = list->GetPairingSampleInfo(0);
    for (std::int32_t i = 1; i < count; ++i) {
        Intf<IPairingSampleInfo> info = list->GetPairingSampleInfo(i);
        if (info->GetBasePosition() < first->GetBasePosition() ||
            (info->GetBasePosition() == first->GetBasePosition() && info->GetDataIndex() < first->GetDataIndex()))
            first = info;
    }
    Intf<IRelQuantData> data = DataAt(first->GetDataIndex());
    if (!data) return {};
    // Excluded replicates are asked for too, so the name does not change when a replicate is
    // excluded. After sorting, item 0 is the lowest position.
    Intf<IIntegerList> replicates = data->GetReplicatePositions(first->GetBasePosition(), false);
    replicates->Sort();
    if (replicates->GetCount() == 0) return {};
    Intf<IAnalysisSampleList> samples = data->GetQuant()->GetSampleList();
    const std::int32_t at = samples->IndexOfPosition(replicates->GetItems(0));
    return at >= 0 ? samples->GetSample(at)->GetPosAsStr() : std::string();
}

void TRelQuantPairing::UpdateName() {
    if (CountOf(FTargets.get()) == 0 || CountOf(FReferences.get()) == 0) return;
    // Target text, a slash, reference text: first samples at A1 and B1 give A1/B1.
    SetName(GetUniqueName(NamePart(FTargets.get()) + "/" + NamePart(FReferences.get())));
}

// Checks the entries of one list, from last to first, against the sample type and the side they
// should have. It appends one line to the message and stops at the first problem. An empty list
// passes; IsValid tests for that itself where samples are required.
bool TRelQuantPairing::CheckList(IPairingSampleInfoList* list, bool calibrators, TRelQuantDataType side,
                                 const std::string& label, std::string& message) {
    Intf<IRelQuantDataList> genes = FAnalysis ? FAnalysis->GetData() : nullptr;
    const std::int32_t geneCount = genes ? CountOf(genes.get()) : 0;
    const char* wrongType = "Sample in position %s with a sample type of %s is in the %s samples for pairing %s.";
    for (std::int32_t i = CountOf(list) - 1; i >= 0; --i) {
        Intf<IPairingSampleInfo> info = list->GetPairingSampleInfo(i);
        const std::int32_t index = info->GetDataIndex();
        if (index >= 0 && index < geneCount) {
            Intf<IRelQuantData> data = genes->GetData(index);
            // Only included replicates are asked for, so a sample whose replicates are all
            // excluded makes the pairing invalid.
            Intf<IIntegerList> replicates = data->GetReplicatePositions(info->GetBasePosition(), true);
            if (replicates->GetCount() == 0) {
                message = JoinLine(message, Rtl::Format("There are no %s samples.", label));
                return false;
            }
            Intf<IBaseQuantAnalysis> quant = data->GetQuant();
            const std::int32_t at = quant->GetSampleList()->IndexOfPosition(replicates->GetItems(0));
            // A first replicate outside the analysis' samples is passed over.
            if (at < 0) continue;
            Intf<IQuantAnalysisSample> sample = quant->GetQuantSample(at);
            // The list fixes the type: calibrator lists hold positive calibrators, the others
            // unknowns. A sample whose type was edited after pairing is caught here.
            const TQuantSampleType expected = calibrators ? qsPosCalibrator : qsUnknown;
            if (sample->GetSampleType() != expected) {
                message = JoinLine(message, Core::Format(wrongType, {sample->GetPosAsStr(), sample->GetSampleTypeDesc(),
                                                                     label, GetName()}));
                return false;
            }
            // The same index is used in the gene's own sample list, which runs parallel to that of
            // the analysis.
            if (data->GetSample(at)->GetTargetType() != side) {
                // The position text comes from the experiment's samples, found by the number of
                // the first replicate. If none matches, the message shows an empty position.
                Intf<IEMList> experimentSamples = quant->GetExpData()->GetSamples();
                std::string position;
                for (std::int32_t k = 0; k < experimentSamples->GetCount(); ++k) {
                    Intf<IEMSamplePosition> located = Rtl::Supports<IEMSamplePosition>(experimentSamples->GetItems(k));
                    if (located && located->GetPosition() == replicates->GetItems(0)) position = located->GetPosAsStr();
                }
                Intf<IProperty> targetType = sample->GetSampleChannelProperty("Target Type");
                message = JoinLine(message, Core::Format(wrongType, {position, targetType ? targetType->GetAsString() : "",
                                                                     label, GetName()}));
                return false;
            }
        } else {
            // The entry has no gene data, so there is no analysis to ask. The experiment's target
            // type for the entry's channel is used instead, and only an unassigned type is
            // rejected; a sample without that property passes.
            Intf<IExperimentDataSource> data = FAnalysis ? FAnalysis->GetExpData() : nullptr;
            Intf<IAnlsAndSampleInfo> infos = data ? data->GetAnlsAndSampleInfo() : nullptr;
            Intf<ISampleInfo> sampleInfo = infos ? infos->GetSampleInfo(info->GetBasePosition()) : nullptr;
            Intf<IProperty> targetType = sampleInfo ? sampleInfo->PropertyByType("Target Type", info->GetChannelIndex()) : nullptr;
            Intf<IRelQuantTargetTypeProperty> type = targetType ? Rtl::Supports<IRelQuantTargetTypeProperty>(targetType) : nullptr;
            if (type && type->GetTargetType() == dtNone) {
                message = JoinLine(message, Rtl::Format("Sample in position %s has a target type of unassigned",
                                                        PropertyText(sampleInfo.get(), "Position", -1)));
                return false;
            }
        }
    }
    return true;
}

bool TRelQuantPairing::IsValid() {
    std::string message;
    return IsValid(message);
}

// Runs the cheap count checks before it looks at samples, and stops at the first failure, so the
// message describes one problem. Calibrators are optional, but unknowns are needed on both sides.
bool TRelQuantPairing::IsValid(std::string& message) {
    message.clear();
    const std::int32_t calibratorReferences = CountOf(FCalibratorReferences.get());
    const std::int32_t calibratorTargets = CountOf(FCalibratorTargets.get());
    // The counts may differ as long as neither is zero: two reference calibrators and one target
    // calibrator pass, while one and none fail.
    if (calibratorReferences != calibratorTargets) {
        const char* format = "Cannot have %s Calibrators without %s Calibrators\r\n";
        if (calibratorReferences == 0) {
            message = Rtl::Format(format, "Target", "Reference");
            return false;
        }
        if (calibratorTargets == 0) {
            message = Rtl::Format(format, "Reference", "Target");
            return false;
        }
    }
    if (CountOf(FReferences.get()) == 0) {
        message = JoinLine(message, "Pairing has no reference unknown samples.");
        return false;
    }
    if (!CheckList(FReferences.get(), false, dtReference, "Reference unknowns", message)) return false;
    if (CountOf(FTargets.get()) == 0) {
        message = JoinLine(message, "Pairing has no target unknown samples.");
        return false;
    }
    if (!CheckList(FTargets.get(), false, dtTarget, "Target unknowns", message)) return false;
    if (calibratorReferences > 0 &&
        !CheckList(FCalibratorReferences.get(), true, dtReference, "Reference calibrators", message))
        return false;
    if (calibratorTargets > 0 && !CheckList(FCalibratorTargets.get(), true, dtTarget, "Target calibrators", message))
        return false;
    return true;
}

// Reduces the samples to the set of their types and accepts exactly two sets: unknowns on both
// sides, or unknowns and calibrators on both sides. How many samples there are of each type does
// not matter. A sample that cannot be found in its gene is left out.
bool TRelQuantPairing::SamplesMakeValidPair(IPairingSampleInfoList* samples, std::string& message) {
    message.clear();
    TRQSampleTypeSet types;
    for (std::int32_t i = 0; i < CountOf(samples); ++i) {
        Intf<IPairingSampleInfo> info = samples->GetPairingSampleInfo(i);
        Intf<IRelQuantData> data = DataAt(info->GetDataIndex());
        const std::int32_t at = data ? data->GetQuant()->GetSampleList()->IndexOfPosition(info->GetBasePosition()) : -1;
        if (at >= 0) types.Include(data->GetSample(at)->GetSampleType());
    }
    const TRQSampleTypeSet unknowns{rtTargetUnknown, rtReferenceUnknown};
    const TRQSampleTypeSet calibrated{rtTargetUnknown, rtTargetCalibrator, rtReferenceUnknown, rtReferenceCalibrator};
    // The comparison is exact, so a further type in the selection, such as a negative control,
    // also makes it fail.
    if (types == unknowns || types == calibrated) return true;
    if (!types.Contains(rtReferenceUnknown)) message = JoinLine(message, "No Reference Unknowns");
    if (!types.Contains(rtTargetUnknown)) message = JoinLine(message, "No Target Unknowns");
    if (types.Contains(rtTargetCalibrator) && !types.Contains(rtReferenceCalibrator))
        message = JoinLine(message, "Target Calibrator(s) without Reference Calibrator(s)");
    if (types.Contains(rtReferenceCalibrator) && !types.Contains(rtTargetCalibrator))
        message = JoinLine(message, "Reference Calibrator(s) without Target Calibrator(s)");
    return false;
}

// Finds each entry in its gene's analysis and passes the sample on to AddSample, which picks the
// list and drops duplicates. Entries without a gene or position there are skipped.
void TRelQuantPairing::AddSamples(IPairingSampleInfoList* samples) {
    for (std::int32_t i = 0; i < CountOf(samples); ++i) {
        Intf<IPairingSampleInfo> info = samples->GetPairingSampleInfo(i);
        Intf<IRelQuantData> data = DataAt(info->GetDataIndex());
        const std::int32_t at = data ? data->GetQuant()->GetSampleList()->IndexOfPosition(info->GetBasePosition()) : -1;
        if (at >= 0) AddSample(data->GetSample(at).get(), info->GetDataIndex());
    }
}

// Brings the pairing in line with a new selection. The selection is checked first, so an invalid
// one raises before anything has changed. An empty pairing is filled and added to the results.
// Otherwise entries missing from the selection are removed and new ones added, and the analysis is
// told only if the calibrators changed.
void TRelQuantPairing::UpdateSamples(IPairingSampleInfoList* samples) {
    std::string message;
    if (!SamplesMakeValidPair(samples, message))
        throw ENelkoException(NelkoFmt, "Invalid Samples:  %s.", {message}, 7175, NelkoES_Warning);
    if (CountOf(FCalibratorReferences.get()) + CountOf(FCalibratorTargets.get()) + CountOf(FReferences.get()) +
            CountOf(FTargets.get()) ==
        0) {
        AddSamples(samples);
        if (FAnalysis) FAnalysis->AddPairToResults(this);
        return;
    }
    // Copies are needed, because the lists themselves are changed below and could not be compared
    // with their former state. They belong to nobody and go when the method ends.
    Intf<IPairingSampleInfoList> oldReferences = NewPairingSampleInfoList(nullptr);
    Intf<IPairingSampleInfoList> oldTargets = NewPairingSampleInfoList(nullptr);
    AssignList(oldReferences.get(), FCalibratorReferences.get());
    AssignList(oldTargets.get(), FCalibratorTargets.get());
    // Each list is walked backwards, so a deletion does not shift the entries that are still to be
    // looked at.
    for (IPairingSampleInfoList* list : {FCalibratorReferences.get(), FCalibratorTargets.get(), FReferences.get(), FTargets.get()})
        for (std::int32_t i = CountOf(list) - 1; i >= 0; --i) {
            Intf<IPairingSampleInfo> info = list->GetPairingSampleInfo(i);
            if (samples->IndexOfSampleInfo(info->GetBasePosition(), info->GetDataIndex()) < 0)
                Rtl::As<IEMList>(Intf<IPairingSampleInfoList>(list))->Delete(i);
        }
    // Entries that were kept are found by AddSample and not added twice.
    AddSamples(samples);
    // Either side's change moves the result to the group of its new calibrator.
    if (FAnalysis && (!Equivalent(FCalibratorReferences.get(), oldReferences.get()) ||
                      !Equivalent(FCalibratorTargets.get(), oldTargets.get())))
        FAnalysis->PairingCalibratorChanged(this);
}

// Follows a gene that got a new place in the data list. The target lists are renumbered if the
// target unknowns use the old index, otherwise the reference lists; calibrators alone are tried
// only when neither unknown list holds it. The search stops at the first side that matches, so one
// call changes one side.
void TRelQuantPairing::UpdateDataIndex(std::int32_t oldIndex, std::int32_t newIndex) {
    auto renumber = [&](IPairingSampleInfoList* list) {
        bool changed = false;
        for (std::int32_t i = 0; i < CountOf(list); ++i) {
            Intf<IPairingSampleInfo> info = list->GetPairingSampleInfo(i);
            if (info->GetDataIndex() != oldIndex) continue;
            info->SetDataIndex(newIndex);
            changed = true;
        }
        return changed;
    };
    if (renumber(FTargets.get())) {
        renumber(FCalibratorTargets.get());
    } else if (renumber(FReferences.get())) {
        renumber(FCalibratorReferences.get());
    } else if (!renumber(FCalibratorTargets.get())) {
        renumber(FCalibratorReferences.get());
    }
}

// Points the entries at this position and channel to another gene index. Entries that already have
// the index are skipped, and the search ends after the first list in which something changed.
// Initialize takes position, data index and channel in that order, unlike this method's own
// parameters.
void TRelQuantPairing::UpdateLocation(std::int32_t position, std::int32_t channel, std::int32_t dataIndex) {
    for (IPairingSampleInfoList* list : {FTargets.get(), FReferences.get(), FCalibratorTargets.get(), FCalibratorReferences.get()}) {
        bool changed = false;
        for (std::int32_t i = 0; i < CountOf(list); ++i) {
            Intf<IPairingSampleInfo> info = list->GetPairingSampleInfo(i);
            if (info->GetBasePosition() != position || info->GetChannelIndex() != channel || info->GetDataIndex() == dataIndex)
                continue;
            info->Initialize(position, dataIndex, channel);
            changed = true;
        }
        if (changed) return;
    }
}

void TRelQuantPairing::DoClear(bool notify, bool deep) {
    TEMNamedObject::DoClear(notify, deep);
    // With both factors at 1 the normalised ratio is left unscaled.
    FCorrectionFactor = FMultiplicationFactor = 1.0;
    if (deep)
        for (IPairingSampleInfoList* list : {FCalibratorReferences.get(), FCalibratorTargets.get(), FReferences.get(), FTargets.get()})
            if (list) Rtl::As<IEMRoot>(Intf<IPairingSampleInfoList>(list))->Clear(notify, deep);
}

void TRelQuantPairing::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    writer->WriteObject(StreamableOf(FCalibratorTargets.get()), this, "CalibTarget");
    writer->WriteObject(StreamableOf(FCalibratorReferences.get()), this, "CalibRef");
    writer->WriteObject(StreamableOf(FTargets.get()), this, "PairTarget");
    writer->WriteObject(StreamableOf(FReferences.get()), this, "PairRef");
    writer->WriteDouble(FMultiplicationFactor, "MultiplicationFactor");
    writer->WriteDouble(FCorrectionFactor, "CorrectionFactor");
}

// The lists are read into the existing objects and not replaced, so references to them stay good.
// Factors missing in the stream keep their present values.
void TRelQuantPairing::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    FMultiplicationFactor = reader->ReadDouble("MultiplicationFactor", FMultiplicationFactor);
    FCorrectionFactor = reader->ReadDouble("CorrectionFactor", FCorrectionFactor);
    reader->ReadObject(StreamableOf(FCalibratorTargets.get()), this, "CalibTarget");
    reader->ReadObject(StreamableOf(FCalibratorReferences.get()), this, "CalibRef");
    reader->ReadObject(StreamableOf(FTargets.get()), this, "PairTarget");
    reader->ReadObject(StreamableOf(FReferences.get()), this, "PairRef");
}

// The analysis is not part of the stream and is taken from the owner. An owner that is no analysis
// leaves the present one in place.
void TRelQuantPairing::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::AfterLoad(reader, owner, version);
    if (Intf<IRelQuantAnalysis> analysis = owner ? owner->GetInterface<IRelQuantAnalysis>() : nullptr)
        FAnalysis = analysis.get();
}

// ---- TRelQuantUnknownResult and TRelQuantCalibratorResult

namespace {
bool Positive(double value) { return value > 0; } // not a number is not greater

const char* const TargetNotCalculated = "A target unknown has not been calculated.";
const char* const ReferenceNotCalculated = "A reference unknown has not been calculated.";

// A loading problem that is recorded without a dialog; loading goes on.
void RecordSilently(std::uint32_t errorNo, const std::string& text) {
    // The framework may be absent, and the problem is then dropped; loading must not depend on it.
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, NelkoES_Warning, text, 0);
            return;
        }
    (void)text; // no error handler (a tool or test without the framework): nothing to record it in
}
} // namespace

// The analysis is reached through the pairing, so a result whose pairing was not found has none.
// The lookups in the base class allow for null there.
Intf<IRelQuantAnalysis> TRelQuantUnknownResult::GetAnalysis() { return FPairing ? FPairing->GetAnalysis() : nullptr; }

std::string TRelQuantUnknownResult::GetPairingName() {
    Intf<IEMNamedObject> named = FPairing ? Rtl::Supports<IEMNamedObject>(FPairing) : nullptr;
    return named ? named->GetName() : std::string();
}

std::string TRelQuantUnknownResult::GetSampleName() {
    return FPairing ? FindSampleName(FPairing->GetTargets().get(), FPairing->GetReferences().get()) : std::string();
}

// Forms the ratio, sets the status, and then divides by the calibrator's ratio and applies the
// factors: ratio 0.5, calibrator 0.25, multiplication 1.2 and correction 1.0 give 2.4. The
// calibrator must have been calculated already, as its ratio and replicate ratios are only read
// here.
void TRelQuantUnknownResult::Calculate() {
    TRelQuantResult::Calculate();
    CalculateStatus();
    // Without a calibrator, or with a ratio of zero or not-a-number on either side, there is
    // nothing to normalise and the method ends.
    if (!FCalibrator || !Positive(FConcentrationRatio) || !Positive(FCalibrator->GetConcentrationRatio())) return;
    const double factor = FPairing->GetMultiplicationFactor() / FPairing->GetCorrectionFactor();
    Intf<IRelQuantResultImpl> calibrator = Rtl::Supports<IRelQuantResultImpl>(FCalibrator);
    Intf<IBaseConcRatioInfo> theirs = calibrator ? calibrator->GetConcRatioInfo() : nullptr;
    switch (GetAnalysis()->GetPairingRule()) {
    case prOneToOne:
    case prAllToAll: {
        FNormalizedRatio = FConcentrationRatio / FCalibrator->GetConcentrationRatio() * factor;
        Intf<IConcRatioInfo> own = FConcRatioInfo ? Rtl::Supports<IConcRatioInfo>(FConcRatioInfo) : nullptr;
        Intf<IConcRatioInfo> other = theirs ? Rtl::Supports<IConcRatioInfo>(theirs) : nullptr;
        // The spread is taken over each replicate ratio of this result divided by each one of the
        // calibrator, so four and four give 16 values. At least three are needed, otherwise the
        // result is marked as having no error.
        std::vector<double> combined;
        if (own && other)
            for (double u : own->GetRatios()->GetAsArray())
                for (double c : other->GetRatios()->GetAsArray()) combined.push_back(u / c * factor);
        if (combined.size() > 2) {
            FNormalizedRatioSTD = SampleSD(combined);
            SetHasError(rstNormalized, true);
        } else {
            SetHasError(rstNormalized, false);
        }
        break;
    }
    case prAllToMean:
    case prMeanToAll: {
        Intf<IMeanConcRatioInfo> own = FConcRatioInfo ? Rtl::Supports<IMeanConcRatioInfo>(FConcRatioInfo) : nullptr;
        Intf<IMeanConcRatioInfo> other = theirs ? Rtl::Supports<IMeanConcRatioInfo>(theirs) : nullptr;
        Intf<TMeanConcRatioInfo> mean(Rtl::New<TMeanConcRatioInfo>());
        // Under the mean rules the targets are matched by name, and each is normalised against the
        // same target of the calibrator. A target the calibrator does not have is left out of the
        // combined ratio.
        for (std::int32_t k = 0; own && other && k < own->GetTargetCount(); ++k) {
            Intf<ITargetConcRatioInfo> t = own->GetTargetInfo(k);
            const std::int32_t at = other->IndexOfTarget(t->GetTarget());
            if (at < 0) continue;
            Intf<ITargetConcRatioInfo> c = other->GetTargetInfo(at);
            mean->AddTargetMeanRatio(t->GetTarget(), t->GetMeanRatio() / c->GetMeanRatio() * factor);
            for (double r : t->GetRatios()->GetAsArray())
                for (double q : c->GetRatios()->GetAsArray()) mean->AddTargetRatio(t->GetTarget(), r / q * factor);
        }
        // The ratio, its error and the error flag are read only after this step, which combines
        // the matched targets.
        mean->Calculate();
        FNormalizedRatio = mean->GetGeoMeanRatio();
        FNormalizedRatioSTD = mean->GetError();
        SetHasError(rstNormalized, mean->GetHasError());
        break;
    }
    case prNone:
    case prNotSet: break;
    }
}

// Turns the calls of both sides into the two statuses. The concentration status depends on this
// result alone, the normalised one also on the calibrator's calls. With both sides positive the
// ratio is valid; with a positive reference and a negative target it is zero, and the normalised
// ratio then becomes invalid if the calibrator is uncertain.
void TRelQuantUnknownResult::DoCalculateStatus() {
    TRelQuantResult::DoCalculateStatus();
    // The base class has already set both statuses when a curve is invalid, and that verdict
    // stands.
    if (FControlStatus[rstConcentration] != rsNone && FControlStatus[rstNormalized] != rsNone) return;
    std::vector<TGroupedSampleCall> calibratorCalls;
    if (FCalibrator) {
        calibratorCalls = {FCalibrator->GetTargetCall(), FCalibrator->GetReferenceCall()};
    } else {
        FControlStatus[rstNormalized] = rsNone;
    }
    auto holds = [&](TGroupedSampleCall call) {
        return std::find(calibratorCalls.begin(), calibratorCalls.end(), call) != calibratorCalls.end();
    };
    // Without a calibrator the list of calls is empty and this is true, but the helper below then
    // leaves the normalised status untouched.
    const bool clean = !holds(gcNegative) && !holds(gcUncertain);
    const bool calibrated = static_cast<bool>(FCalibrator);
    auto set = [&](TRatioStatus concentration, TRatioStatus normalised) {
        FControlStatus[rstConcentration] = concentration;
        if (calibrated) FControlStatus[rstNormalized] = normalised;
    };
    const TGroupedSampleCall reference = GetReferenceCall(), target = GetTargetCall();
    // An invalid side makes both ratios invalid, whatever the other side is. Handled here, it need
    // not appear in the cases below.
    if (reference == gcInvalid || target == gcInvalid) {
        set(rsInvalid, rsInvalid);
        return;
    }
    switch (reference) {
    case gcNegative: set(rsInvalid, rsInvalid); break;
    case gcUncertain:
        if (target == gcNegative) set(rsUncertainZero, holds(gcPositive) ? rsUncertainZero : rsInvalid);
        else if (target == gcNone) throw ENelkoException(TargetNotCalculated, 7169, NelkoES_Warning);
        else set(rsUncertain, clean ? rsUncertain : rsInvalid);
        break;
    case gcPositive:
        if (target == gcNegative) set(rsZero, clean ? rsZero : rsInvalid);
        else if (target == gcUncertain) set(rsUncertain, clean ? rsUncertain : rsInvalid);
        else if (target == gcPositive) {
            // A Cp outside the standard curve gives a number that cannot be fully relied on, so
            // two positive calls then yield uncertain and not valid.
            const TRatioStatus status = FExtrapolatedCurve ? rsUncertain : rsValid;
            set(status, clean ? status : rsInvalid);
        } else throw ENelkoException(TargetNotCalculated, 7170, NelkoES_Warning);
        break;
    // Reached when the reference call is still gcNone, which means that the status was asked for
    // before the sides were collected.
    default: throw ENelkoException(ReferenceNotCalculated, 7171, NelkoES_Warning);
    }
    // Comes last so that it overrides the cases above, whose test looks only for negative and
    // uncertain calibrator calls.
    if (calibrated && holds(gcInvalid)) FControlStatus[rstNormalized] = rsInvalid;
}

// Compares the stored numbers first, then the pairings and calibrators by content, so results from
// two separately loaded analyses can be equivalent.
bool TRelQuantUnknownResult::EquivalentTo(IIntfPersistent* other) {
    if (!TRelQuantResult::EquivalentTo(other)) return false;
    Intf<IRelQuantUnknownResult> o = Rtl::Supports<IRelQuantUnknownResult>(other);
    if (!o || !Equivalent(FPairing.get(), o->GetPairing().get())) return false;
    return Equivalent(FCalibrator.get(), o->GetCalibrator().get());
}

void TRelQuantUnknownResult::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TRelQuantResult::SaveToStream(writer, owner);
    // Only the name is written, not the pairing itself, which belongs to the analysis.
    if (FPairing) writer->WriteString(GetPairingName(), "PairName");
}

// Finds the pairing by its name in the owning analysis, whose pairings must therefore be loaded by
// now. If the name is not found the problem is recorded, the result stays without a pairing, and
// loading goes on.
void TRelQuantUnknownResult::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRelQuantResult::LoadFromStream(reader, owner, version);
    const std::string name = reader->ReadString("PairName", GetPairingName());
    Intf<IRelQuantAnalysis> analysis = owner ? owner->GetInterface<IRelQuantAnalysis>() : nullptr;
    FPairing = FindPairing(analysis.get(), name);
    if (!FPairing)
        RecordSilently(7240, "Error loading result " + name);
}

void TRelQuantCalibratorResult::Constructed() {
    FPairings = Rtl::As<IRelQuantPairingList>(intDUDuvModelSvc::ExpModel()->CreateObject("PairingList", AsEMRoot(), ""));
    FCalibratorReferences = NewPairingSampleInfoList(AsEMRoot());
    FCalibratorTargets = NewPairingSampleInfoList(AsEMRoot());
    TRelQuantResult::Constructed();
}

// A calibrator result serves several pairings that use the same calibrator. The calibrator lists
// are therefore copied from a pairing only while one of them is still empty, and later pairings
// merely join the list. The analysis is taken over from the pairing.
void TRelQuantCalibratorResult::AddPairing(IRelQuantPairing* pairing) {
    if (!pairing) return;
    FPairings->GetEMList()->Add(Rtl::As<IEMRoot>(Intf<IRelQuantPairing>(pairing)).get(), false);
    if (CountOf(FCalibratorReferences.get()) == 0 || CountOf(FCalibratorTargets.get()) == 0) {
        AssignList(FCalibratorReferences.get(), pairing->GetCalibratorReferences().get());
        AssignList(FCalibratorTargets.get(), pairing->GetCalibratorTargets().get());
    }
    FAnalysis = pairing->GetAnalysis().get();
}

// Looks for the very same object and not an equivalent one, so a pairing with equal contents is
// not removed by mistake. The calibrator lists stay as they are.
void TRelQuantCalibratorResult::DeletePairing(IRelQuantPairing* pairing) {
    Intf<IEMList> list = FPairings->GetEMList();
    Intf<IEMRoot> root = pairing ? Rtl::As<IEMRoot>(Intf<IRelQuantPairing>(pairing)) : nullptr;
    for (std::int32_t i = 0; root && i < list->GetCount(); ++i)
        if (list->GetItems(i).get() == root.get()) {
            list->Delete(i, true);
            return;
        }
}

// Puts one name on each line and leaves out empty names.
std::string TRelQuantCalibratorResult::GetPairingName() {
    std::string names;
    for (std::int32_t i = 0; i < FPairings->GetCount(); ++i) {
        const std::string name = Rtl::As<IEMNamedObject>(FPairings->GetEMList()->GetItems(i))->GetName();
        if (!name.empty()) names = JoinLine(names, name);
    }
    return names;
}

// One replicate outside the allowed Cp range makes the whole side invalid, whatever call was
// stored. The Cp getters and the status follow, because they use this getter. The stored call is
// not changed.
TGroupedSampleCall TRelQuantCalibratorResult::GetReferenceCall() {
    return FReferenceCpOutOfRange ? gcInvalid : TRelQuantResult::GetReferenceCall();
}

TGroupedSampleCall TRelQuantCalibratorResult::GetTargetCall() {
    return FTargetCpOutOfRange ? gcInvalid : TRelQuantResult::GetTargetCall();
}

// One invalid pairing stops the calibrator's calculation for the others as well. A result without
// pairings counts as valid.
bool TRelQuantCalibratorResult::IsValid() {
    for (std::int32_t i = 0; i < FPairings->GetCount(); ++i)
        if (!FPairings->GetPairing(i)->IsValid()) return false;
    return true;
}

void TRelQuantCalibratorResult::Calculate() {
    TRelQuantResult::Calculate();
    // A calibrator measured against itself is 1 by definition. Whether that number is shown
    // depends on the status set next.
    FNormalizedRatio = 1.0;
    CalculateStatus();
}

// The range flags go with the other values; if they stayed, a side once found out of range would
// be reported as invalid ever after.
void TRelQuantCalibratorResult::ClearCalculations() {
    TRelQuantResult::ClearCalculations();
    FReferenceCpOutOfRange = FTargetCpOutOfRange = false;
}

// Adds the range check to the base class' handling. The flags are only set here and never taken
// back, so one bad replicate is enough and the order of replicates does not matter.
void TRelQuantCalibratorResult::CheckCp(double cp, TConcentrationState state, std::int32_t position,
                                        std::int32_t dataIndex, TRelQuantDataType dataType) {
    TRelQuantResult::CheckCp(cp, state, position, dataIndex, dataType);
    if (IsCpInRange(cp, position, dataIndex)) return;
    if (dataType == dtTarget) FTargetCpOutOfRange = true;
    if (dataType == dtReference) FReferenceCpOutOfRange = true;
}

// Tests the Cp against the limits stored for the sample's position and channel, both ends
// included. A missing limit counts as 0, and a high limit of 0 means no upper bound: with 15 and
// 30 a Cp of 30.5 fails, with 15 and 0 it passes. The limits are held as whole numbers.
bool TRelQuantCalibratorResult::IsCpInRange(double cp, std::int32_t position, std::int32_t dataIndex) {
    Intf<IRelQuantData> data = DataAt(dataIndex);
    const std::int32_t channel = data ? data->GetChannelIndex() : 0;
    Intf<IRelQuantAnalysis> analysis = GetAnalysis();
    Intf<IExperimentDataSource> expData = analysis ? analysis->GetExpData() : nullptr;
    Intf<IAnlsAndSampleInfo> infos = expData ? expData->GetAnlsAndSampleInfo() : nullptr;
    Intf<ISampleInfo> info = infos ? infos->GetSampleInfo(position) : nullptr;
    auto value = [&](const char* name) {
        Intf<IProperty> property = info ? info->PropertyByType(name, channel) : nullptr;
        Intf<IQuantCpRangeProperty> range = property ? Rtl::Supports<IQuantCpRangeProperty>(property) : nullptr;
        return range ? range->GetCp() : 0;
    };
    const std::int32_t low = value("Cp Low"), high = value("Cp High");
    return high > 0 ? low <= cp && cp <= high : low <= cp;
}

// Judges the calls as the unknown result does, but without a further calibrator, so both ratios
// share one status. The extrapolation flag plays no part in it; CalculateStatus still reports it
// with its own letter.
void TRelQuantCalibratorResult::DoCalculateStatus() {
    TRelQuantResult::DoCalculateStatus();
    if (FControlStatus[rstConcentration] != rsNone && FControlStatus[rstNormalized] != rsNone) return;
    const TGroupedSampleCall reference = GetReferenceCall(), target = GetTargetCall();
    TRatioStatus status = rsInvalid;
    // Either side invalid, for instance through the range check, skips the cases and leaves the
    // status at rsInvalid.
    if (reference != gcInvalid && target != gcInvalid) {
        switch (reference) {
        case gcNegative: status = rsInvalid; break;
        case gcUncertain:
            if (target == gcNegative) status = rsUncertainZero;
            else if (target == gcNone) throw ENelkoException(TargetNotCalculated, 7172, NelkoES_Warning);
            else status = rsUncertain;
            break;
        case gcPositive:
            if (target == gcNegative) status = rsZero;
            else if (target == gcUncertain) status = rsUncertain;
            else if (target == gcPositive) status = rsValid;
            else throw ENelkoException(TargetNotCalculated, 7173, NelkoES_Warning);
            break;
        default: throw ENelkoException(ReferenceNotCalculated, 7174, NelkoES_Warning);
        }
    }
    FControlStatus[rstConcentration] = FControlStatus[rstNormalized] = status;
}

bool TRelQuantCalibratorResult::EquivalentTo(IIntfPersistent* other) {
    if (!TRelQuantResult::EquivalentTo(other)) return false;
    Intf<IRelQuantCalibratorResultImpl> o = Rtl::Supports<IRelQuantCalibratorResultImpl>(other);
    return o && Equivalent(FPairings.get(), o->GetPairings().get());
}

// Only the names of the pairings are written, as with unknown results. The calibrator lists need
// no entry here, since AddPairing fills them again from the pairings.
void TRelQuantCalibratorResult::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TRelQuantResult::SaveToStream(writer, owner);
    writer->WriteStartList(FPairings->GetCount(), "PairingList");
    for (std::int32_t i = 0; i < FPairings->GetCount(); ++i)
        writer->WriteListItem(Rtl::As<IEMNamedObject>(FPairings->GetEMList()->GetItems(i))->GetName(), "");
    writer->WriteEndList();
}

// Replaces the pairings by those named in the stream, looked up in the owning analysis. A name
// that is not found is recorded and skipped, and the remaining names are still read.
void TRelQuantCalibratorResult::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRelQuantResult::LoadFromStream(reader, owner, version);
    FPairings->GetEMList()->Clear(false, false);
    Intf<IRelQuantAnalysis> analysis = owner ? owner->GetInterface<IRelQuantAnalysis>() : nullptr;
    const std::int32_t count = reader->ReadStartList("PairingList");
    try {
        for (std::int32_t i = 0; i < count; ++i) {
            const std::string name = reader->ReadListItem();
            if (Intf<IRelQuantPairing> pairing = FindPairing(analysis.get(), name))
                AddPairing(pairing.get());
            else
                RecordSilently(7241, "Error loading calibrator result.");
        }
    } catch (...) {
        // The list is closed before the exception goes on, so each started list is also ended.
        reader->ReadEndList();
        throw;
    }
    reader->ReadEndList();
}

void TRelQuantCalibratorResult::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRelQuantResult::AfterLoad(reader, owner, version);
    // Streams before version 6 get the fixed ratio of 1 and the concentration status here. A
    // status of rsNone means that nothing was calculated, and the result is left as it is.
    if (version < 6 && FControlStatus[rstConcentration] != rsNone) {
        FNormalizedRatio = 1.0;
        FControlStatus[rstNormalized] = FControlStatus[rstConcentration];
    }
}

// ---- Lists

Intf<IRelQuantPairing> TRelQuantPairingList::GetPairing(std::int32_t index) {
    return Rtl::Supports<IRelQuantPairing>(GetItems(index));
}

// FNextNbr is the last number given out. If it is 2 and Pairing 3 already exists, Pairing 4 is
// returned and the counter ends at 4.
std::string TRelQuantPairingList::GetNewPairingName() {
    // Passes are repeated until the name is free: results find their pairing by name when they are loaded.
    std::string name = "Pairing " + std::to_string(FNextNbr + 1);
    for (bool taken = true; taken;) {
        taken = false;
        for (std::int32_t i = 0; i < GetCount(); ++i) {
            Intf<IEMNamedObject> pairing = Rtl::Supports<IEMNamedObject>(GetItems(i));
            if (pairing && pairing->GetName() == name) {
                ++FNextNbr;
                name = "Pairing " + std::to_string(FNextNbr + 1);
                // Asks for another full pass, because a pairing earlier in the list may already
                // bear the new name.
                taken = true;
            }
        }
    }
    ++FNextNbr;
    return name;
}

void TRelQuantPairingList::DoClear(bool notify, bool deep) {
    TRelQuantList::DoClear(notify, deep);
    // Numbering starts again only when the contents are cleared as well; after a shallow clear the
    // old numbers may still be in use.
    if (deep) FNextNbr = 0;
}

void TRelQuantPairingList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TRelQuantList::SaveToStream(writer, owner);
    writer->WriteInteger(FNextNbr, "NextNbr");
}

void TRelQuantPairingList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRelQuantList::LoadFromStream(reader, owner, version);
    FNextNbr = reader->ReadInteger("NextNbr", FNextNbr);
}

Intf<IRelQuantResult> TRelQuantResultList::GetResults(std::int32_t index) {
    return Rtl::Supports<IRelQuantResult>(GetItems(index));
}

std::int32_t TRelQuantResultList::InChartCount() {
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IRelQuantResult> result = GetResults(i); result && result->GetInChart()) ++count;
    return count;
}

// Returns one page of the results that are shown in the chart. Hidden results do not count, so
// with index 1 and size 4 the page holds the fifth to eighth shown result. An index beyond the end
// gives an empty list.
Intf<IRelQuantResultList> TRelQuantResultList::GetGroup(std::int32_t groupIndex, std::int32_t groupSize) {
    Intf<IRelQuantResultList> group =
        Rtl::As<IRelQuantResultList>(Schema()->CreateObject(GetObjectClass().get(), nullptr, ""));
    Intf<IEMList> items = group->GetEMList();
    // The results still belong to this list, so the page must not own them; otherwise releasing
    // the page could take them away from here.
    items->SetOwnsItems(false);
    const std::int32_t first = groupIndex * groupSize, last = first + groupSize - 1;
    std::int32_t counted = 0;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRelQuantResult> result = GetResults(i);
        if (!result || !result->GetInChart()) continue;
        if (counted > last) break;
        if (counted >= first) items->Add(GetItems(i).get(), true);
        ++counted;
    }
    return group;
}

// Compares by content, so a copy of a pairing finds the result of the original. Calibrator results
// are passed over, as they have no single pairing.
std::int32_t TRelQuantResultList::IndexOfPairing(IRelQuantPairing* pairing) {
    Intf<IIntfPersistent> wanted = pairing ? Rtl::Supports<IIntfPersistent>(pairing) : nullptr;
    for (std::int32_t i = 0; wanted && i < GetCount(); ++i) {
        Intf<IRelQuantUnknownResult> unknown = Rtl::Supports<IRelQuantUnknownResult>(GetItems(i));
        Intf<IRelQuantPairing> own = unknown ? unknown->GetPairing() : nullptr;
        if (own && Rtl::As<IIntfPersistent>(own)->EquivalentTo(wanted.get())) return i;
    }
    return -1;
}

Intf<IRelQuantData> TRelQuantDataList::GetData(std::int32_t index) { return Rtl::Supports<IRelQuantData>(GetItems(index)); }

// The data object is initialised before it is added, so a failure in Initialize leaves the list
// unchanged. The returned index is what pairings store as their data index.
std::int32_t TRelQuantDataList::AddData(IRelQuantSetup* setup, IGeneInfo* geneInfo) {
    Intf<IEMRoot> item = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantData", nullptr, "");
    Rtl::As<IRelQuantData>(item)->Initialize(geneInfo, setup);
    return Add(item.get(), true);
}

// A position alone may occur in several genes, so the channel has to match as well. The first gene
// with both wins, and -1 means that there is none.
std::int32_t TRelQuantDataList::IndexOfPosition(std::int32_t position, std::int32_t channel) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRelQuantData> data = GetData(i);
        Intf<IBaseQuantAnalysis> quant = data ? data->GetQuant() : nullptr;
        Intf<IChannelRatio> ratio = quant ? quant->GetChannelRatio() : nullptr;
        if (ratio && ratio->GetNumeratorIndex() == channel && quant->GetSampleList()->IndexOfPosition(position) >= 0)
            return i;
    }
    return -1;
}

// Identity is tested on the base interface, because pointers to different interfaces of one object
// need not be equal. A null argument gives -1.
std::int32_t TRelQuantDataList::IndexOfQuant(IBaseQuantAnalysis* quant) {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
        Intf<IRelQuantData> data = GetData(i);
        Intf<IBaseQuantAnalysis> own = data ? data->GetQuant() : nullptr;
        if (own && quant && Rtl::Supports<IInterface>(own).get() == Rtl::Supports<IInterface>(Intf<IBaseQuantAnalysis>(quant)).get())
            return i;
    }
    return -1;
}

// The external flag is part of the key, since the same position text and channel can occur in the
// main experiment and in the external one.
bool TRelQuantCalibratorList::HasPositionChannel(const std::string& position, std::int32_t channel, bool isExternal) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRelQuantCalibratorInfo> info = Rtl::Supports<IRelQuantCalibratorInfo>(GetItems(i));
        if (info && info->GetSamplePosition() == position && info->GetChannel() == channel &&
            info->GetIsExternal() == isExternal)
            return true;
    }
    return false;
}

// ---- TRelQuantMessageHandler

void TRelQuantMessageHandler::HandleMessage(const Core::TMessage& message) {
    // Reacts to this one message only and ignores it when no analysis is attached. The update thus
    // runs when the message is handled and not at the moment it was sent.
    if (message.Msg == WM_DELAYED_SUBORDINATE_UPDATE && FAnalysis) FAnalysis->UpdateSubordinateAnalyses();
}

namespace {
// These objects register their classes while static data is initialised, before any stream or
// factory call can ask for them.
const Rtl::TClassRegistrar RegisterRelQuantData(TRelQuantData::StaticClass());
const Rtl::TClassRegistrar RegisterRelQuantSample(TRelQuantSample::StaticClass());
const Rtl::TClassRegistrar RegisterRelQuantResult(TRelQuantResult::StaticClass());
const Rtl::TClassRegistrar RegisterRelQuantPairing(TRelQuantPairing::StaticClass());
const Rtl::TClassRegistrar RegisterUnknownResult(TRelQuantUnknownResult::StaticClass());
const Rtl::TClassRegistrar RegisterCalibratorResult(TRelQuantCalibratorResult::StaticClass());
const Rtl::TClassRegistrar RegisterRelQuantPairingList(TRelQuantPairingList::StaticClass());
const Rtl::TClassRegistrar RegisterRelQuantResultList(TRelQuantResultList::StaticClass());
const Rtl::TClassRegistrar RegisterRelQuantDataList(TRelQuantDataList::StaticClass());
const Rtl::TClassRegistrar RegisterRelQuantCalibratorList(TRelQuantCalibratorList::StaticClass());
// Links the ids used by CreateObject, such as RelQuantData, RelQuantSampleA and PairingList, to
// their classes. An id changed here must also be changed where it is passed as a string.
const TModelClassIdsRegistrar RelQuantDataClassIds({
    {"RelQuantData", "RelQuantData", "Other", &TRelQuantData::StaticClass()},
    {"RelQuantSampleA", "RelQuantSample", "Other", &TRelQuantSample::StaticClass()},
    {"RQResult", "BaseRQResult", "Other", &TRelQuantResult::StaticClass()},
    {"Pairing", "RelQuant Pairing", "Other", &TRelQuantPairing::StaticClass()},
    {"UnkResult", "UnknownResult", "Other", &TRelQuantUnknownResult::StaticClass()},
    {"CalibResult", "CalibratorResult", "Other", &TRelQuantCalibratorResult::StaticClass()},
    {"PairingList", "RelQuant Pairing List", "Other", &TRelQuantPairingList::StaticClass()},
    {"ResultList", "RelQuant Results", "Other", &TRelQuantResultList::StaticClass()},
    {"RelQuantDataList", "RelQuantDataList", "Other", &TRelQuantDataList::StaticClass()},
});
} // namespace

} // namespace RelQuantModel
