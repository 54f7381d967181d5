/*
 * Runs a relative quantification: it finds genes in the sample properties, gives each a
 * subordinate quantification, pairs target with reference samples and turns the pairs into ratio
 * results. Initialize builds genes and data from a set-up, while LoadFromStream and AfterLoad
 * rebuild them from a file. DoCalculate then settles the pairings, calculates the subordinates and
 * last the results. Pairings and samples refer to a gene by its index in FData, so that order is
 * shared state. Changes to settings, pairings or subordinates lead back to InvalidateCalculation.
 */
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"

#include "analysis/framework/intCycling.h"
#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/relquant/model/impRelQuantArticles.h"
#include "analysis/relquant/model/impRelQuantSetup.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/system/intSchema.h"
#include "model/impZDSchema.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intPropertyTypes.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/uModelClassIds.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <set>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace QuantModel;
using Rtl::Intf;

namespace RelQuantModel {

namespace {
Intf<IEMRoot> AnlsRootOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IEMRoot>(x) : nullptr; }

// The raw pointer outlives the local reference, so pass only objects that something else keeps
// alive during the call, such as the list fields of the analysis.
IQblStreamable* AnlsStreamableOf(Rtl::IInterface* x) {
    Intf<IQblStreamable> s = x ? Rtl::Supports<IQblStreamable>(x) : nullptr;
    return s.get(); // held by the caller's reference to x
}


Intf<IEMList> ListOf(Rtl::IInterface* list) { return list ? Rtl::Supports<IEMList>(list) : nullptr; }

bool AnlsEquivalent(Rtl::IInterface* a, Rtl::IInterface* b) {
    Intf<IIntfPersistent> x = a ? Rtl::Supports<IIntfPersistent>(a) : nullptr;
    Intf<IIntfPersistent> y = b ? Rtl::Supports<IIntfPersistent>(b) : nullptr;
    // Two missing objects count as equal, one missing object as a difference.
    if (!x || !y) return !x && !y;
    return x->EquivalentTo(y.get());
}


// Nil when the framework is not installed; the callers then skip publishing or subscribing.
Intf<IPublisher> Publisher() { return NelkoInstalled() ? Nelko()->GetPublisher() : nullptr; }

// Subscribers of the calculation's articles show dialogs: off the main thread the article is handed to it and
// the calling thread waits; what the subscribers answered is read after the call returns.
void PublishOnMain(IPubArticle* article) {
    Intf<IPublisher> publisher = Publisher();
    if (!publisher) return;
    // The lambda captures by reference, which relies on send returning only after it has run.
    if (Core::isMainThread())
        publisher->Publish(article);
    else
        Core::send([&] { publisher->Publish(article); });
}

// Channel -1 asks for a property of the whole sample, such as "Position" or "Replicate of"; other
// values ask for the one of that channel. Missing sample information gives nil.
Intf<IProperty> PropertyOf(IAnlsAndSampleInfo* infos, std::int32_t position, const std::string& name,
                           std::int32_t channel) {
    Intf<ISampleInfo> info = infos ? infos->GetSampleInfo(position) : nullptr;
    return info ? info->PropertyByType(name, channel) : nullptr;
}

std::string AnlsTextOf(IAnlsAndSampleInfo* infos, std::int32_t position, const std::string& name, std::int32_t channel) {
    Intf<IProperty> p = PropertyOf(infos, position, name, channel);
    return p ? p->GetAsString() : std::string();
}

// A sample without the property, or with one of another kind, counts as dtNone and is thereby left
// out of gene discovery.
TRelQuantDataType TargetTypeOf(IAnlsAndSampleInfo* infos, std::int32_t position, std::int32_t channel) {
    Intf<IProperty> p = PropertyOf(infos, position, "Target Type", channel);
    Intf<IRelQuantTargetTypeProperty> t = p ? Rtl::Supports<IRelQuantTargetTypeProperty>(p) : nullptr;
    return t ? t->GetTargetType() : dtNone;
}

// The base of the sample's replicate group, or -1 when the sample is a replicate of another one.
bool IsBaseSample(IAnlsAndSampleInfo* infos, std::int32_t position) {
    Intf<IProperty> p = PropertyOf(infos, position, "Replicate of", -1);
    Intf<IGeneralReplicateProperty> r = p ? Rtl::Supports<IGeneralReplicateProperty>(p) : nullptr;
    const std::int32_t of = r ? r->GetReplOf() : -1;
    // A sample that names no group, or names itself, is a base. At position 5, the values -1 and 5
    // make it a base, while 3 makes it a replicate of position 3.
    return of < 0 || of == position;
}

Intf<IDetectionFormat> AnlsFormatOf(IExperimentDataSource* data) {
    Intf<IBaseRunProgramList> programs = RunProgramsOf(data);
    return programs ? programs->GetDetectionFormat() : nullptr;
}

std::int32_t ActiveChannelsOf(IExperimentDataSource* data) {
    Intf<IAnlsAndSampleInfo> infos = data ? data->GetAnlsAndSampleInfo() : nullptr;
    return infos ? infos->GetActiveChannelCount() : 0;
}

Intf<ISampleList> SamplesOf(ISampleSubset* subset) { return subset ? subset->GetSampleList() : nullptr; }
} // namespace

// Zero for nil and for objects that are not lists, which lets loops over optional lists run
// without a test of their own.
std::int32_t ItemCountOf(Rtl::IInterface* list) {
    Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return items ? items->GetCount() : 0;
}

void ReportSilently(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::string& text) {
    if (!NelkoInstalled()) return; // a tool or test without the framework: nothing to record it in
    if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) handler->SilentError(errorNo, severity, text, 0);
}

// The positions a subset names, ascending; also for a subset read from a template, which has no samples.
std::vector<std::int32_t> SubsetPositionsOf(ISampleSubset* subset) {
    std::vector<std::int32_t> positions;
    if (!subset) return positions;
    auto* set = Rtl::New<TIntegerSet>();
    // This reference holds the new set until the function returns, while the typed pointer is used
    // to fill and read it.
    Intf<IIntegerList> keep(static_cast<IIntegerList*>(set));
    subset->GetSamplePositions(set);
    for (std::int32_t i = 0; i < set->GetCount(); ++i) positions.push_back(set->GetItems(i));
    std::sort(positions.begin(), positions.end());
    return positions;
}

namespace {

// With an in-run reference one experiment supplies both kinds. With an external one they are
// split: targets come from the own experiment and references from the other.
TRelQuantDataTypeSet AcceptedTypes(bool extRef, bool external) {
    if (!extRef) return {dtTarget, dtReference};
    return external ? TRelQuantDataTypeSet{dtReference} : TRelQuantDataTypeSet{dtTarget};
}

// The text later shown as the quantification type; empty when there is no object or no class row.
std::string ClassDescriptionOf(Rtl::IInterface* analysis) {
    Intf<IEMRoot> root = AnlsRootOf(analysis);
    Intf<IObjectClass> cls = root ? root->GetObjectClass() : nullptr;
    return cls ? cls->GetDescription() : std::string();
}

Intf<ISubsetAnalysis> SubsetAnalysisOf(IRelQuantData* data) {
    Intf<IBaseQuantAnalysis> quant = data ? data->GetQuant() : nullptr;
    return quant ? Rtl::Supports<ISubsetAnalysis>(quant) : nullptr;
}

// Stream option of experiment templates: derived data is not stored.
constexpr std::uint32_t AnalysisTemplateOption = 16;

// The class row gives neither a short name nor the template flag; a schema loaded again registers the row
// afresh, so every new analysis marks its class once more.
void MarkAnalysisClass() {
    Intf<ISchema> schema;
    try {
        schema = Schema();
    } catch (const ESchema&) {
        return; // no schema yet while the package loads: the first analysis marks the class
    }
    Intf<IObjectClass> cls = schema ? schema->FindObjectClass("Rel. Quant. Analysis") : nullptr;
    // The short name doubles as the sign that the row is already marked, so repeated construction
    // costs no more than a lookup.
    if (!cls || cls->GetShortName() == "Rel Quant") return;
    cls->SetShortName("Rel Quant");
    cls->SetTemplateable(true);
}

constexpr const char* InvalidAnalysisType = "Passed an IRelQuantSetup with the analysis type not set to %s.Initialize";
constexpr const char* NoSetupInterface = "Passed an object that does not support the IRelQuantSetup interface to %s.Initialize";
} // namespace

// Drops the difference between target and reference and keeps the role. Both unknown kinds, and
// types not listed here, end as qsUnknown.
QuantModel::TQuantSampleType SampleTypeToSampleType(TRQSampleType type) {
    switch (type) {
    case rtTargetStandard:
    case rtReferenceStandard: return qsStandard;
    case rtTargetCalibrator:
    case rtReferenceCalibrator: return qsPosCalibrator;
    case rtTargetNegative:
    case rtReferenceNegative: return qsNegative;
    default: return qsUnknown;
    }
}

// ---- Construction and destruction

TRelQuantAnalysis::~TRelQuantAnalysis() = default;

void TRelQuantAnalysis::Constructed() {
    // Comes before the base construction so that the class row is complete when the base class
    // does its part.
    MarkAnalysisClass();
    TProgramAnalysis::Constructed();
    FDisplayOptions = {doConcRatio, doNormRatio, doMedianCP};
    FManualPairing = false;
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    // The containers are made with this analysis as owner, unlike the report lists, which are made
    // later without one.
    FPairings = Rtl::As<IRelQuantPairingList>(model->CreateObject("PairingList", AsEMRoot(), ""));
    FResultContainer = Rtl::As<IRelQuantResultContainer>(model->CreateObject("ResultContainer", AsEMRoot(), ""));
    FGeneInfo = Rtl::As<IGeneInfoList>(model->CreateObject("GeneInfoList", AsEMRoot(), ""));
    FData = Rtl::As<IRelQuantDataList>(model->CreateObject("RelQuantDataList", AsEMRoot(), ""));
    FPairableReferenceSamples = Rtl::As<IRelQuantSampleInfoList>(model->CreateObject("RQSampleInfoList", AsEMRoot(), ""));
    FPairableTargetSamples = Rtl::As<IRelQuantSampleInfoList>(model->CreateObject("RQSampleInfoList", AsEMRoot(), ""));
    FPendingUpdates = Intf<TIntegerPairList>(Rtl::New<TIntegerPairList>());
    FMessageWindow = Intf<TRelQuantMessageHandler>(Rtl::New<TRelQuantMessageHandler>());
    // The handler holds a plain link back to the analysis; BeforeDestruction has to cut it.
    FMessageWindow->SetAnalysis(this);
    if (Intf<IPublisher> publisher = Publisher())
        publisher->Subscribe(AUT_EXPMODEL, ART_BATCH_ACTION, TArticleHandler::Bind<&TRelQuantAnalysis::HandleBatchAction>(this));
}

void TRelQuantAnalysis::BeforeDestruction() {
    // Publisher and handler are detached before the base class tears down, since either could
    // otherwise call into an analysis that is going away. The binding must be the same as in
    // Constructed for the publisher to find it.
    if (Intf<IPublisher> publisher = Publisher())
        publisher->Unsubscribe(AUT_EXPMODEL, ART_BATCH_ACTION, TArticleHandler::Bind<&TRelQuantAnalysis::HandleBatchAction>(this));
    // A deferred update still queued must find no analysis.
    if (FMessageWindow) FMessageWindow->SetAnalysis(nullptr);
    FMessageWindow = nullptr;
    FReportPairings = nullptr;
    FReportResults = nullptr;
    TProgramAnalysis::BeforeDestruction();
}

// ---- Settings

Intf<IObjectClass> TRelQuantAnalysis::GetQuantType() {
    // The first gene stands for the rest: Initialize gives them the same set-up. Without genes
    // there is no type to report.
    if (GeneCount() == 0) return nullptr;
    Intf<IEMRoot> root = AnlsRootOf(FData->GetData(0)->GetQuant().get());
    return root ? root->GetObjectClass() : nullptr;
}

Intf<IRelQuantResultList> TRelQuantAnalysis::GetResults() { return FResultContainer->GetList(); }

std::int32_t TRelQuantAnalysis::GeneCount() { return ItemCountOf(FData.get()); }

void TRelQuantAnalysis::SetDisplayOptions(TRQDisplayOptionsSet value) {
    // An unchanged value returns early, so no change is announced for it.
    if (value == FDisplayOptions) return;
    FDisplayOptions = value;
    Announce("DisplayOptions");
}

void TRelQuantAnalysis::SetResultChartType(TRQResultChartType value) {
    if (value == FResultChartType) return;
    FResultChartType = value;
    Announce("ResultChartType");
}

void TRelQuantAnalysis::SetStatMethod(TQuantStatMethod value) {
    if (value == FStatMethod) return;
    FStatMethod = value;
    // The results are invalidated before the method is passed to the subordinate analyses, which
    // calculate with their own copy of the setting.
    InvalidateCalculation();
    Announce("StatMethod");
    for (std::int32_t i = 0; i < GeneCount(); ++i)
        if (Intf<IBaseQuantAnalysis> quant = FData->GetData(i)->GetQuant()) quant->SetStatMethod(value);
}

void TRelQuantAnalysis::SetCorrectionFactor(double value) {
    // The pairings are set even when the analysis already has this value, because a pairing can
    // carry a factor of its own. With the analysis at 1.0 and one pairing at 1.2, setting 1.0
    // brings that pairing back and then returns at the next line.
    for (std::int32_t i = 0; i < FPairings->GetCount(); ++i) FPairings->GetPairing(i)->SetCorrectionFactor(value);
    if (value == FCorrectionFactor) return;
    FCorrectionFactor = value;
    Announce("CorrectionFactor");
    InvalidateCalculation();
}

void TRelQuantAnalysis::SetMultiplicationFactor(double value) {
    // Works like the correction factor: pairings with a different factor are brought into line
    // before the early return.
    for (std::int32_t i = 0; i < FPairings->GetCount(); ++i) FPairings->GetPairing(i)->SetMultiplicationFactor(value);
    if (value == FMultiplicationFactor) return;
    FMultiplicationFactor = value;
    Announce("MultiplicationFactor");
    InvalidateCalculation();
}

void TRelQuantAnalysis::SetManualPairing(bool value) {
    if (value == FManualPairing) return;
    // Only a change from manual to automatic with pairs present is reported. The pairs stay until
    // DoCalculate clears them and pairs anew.
    if (FManualPairing && FPairings->GetCount() > 0)
        ReportSilently(7236, NelkoES_Info,
                       "Existing pairs will be deleted and auto-pairing run the next time the analysis is calculated.");
    FManualPairing = value;
    Announce("ManualPairing");
}

void TRelQuantAnalysis::SetPairingRule(TPairingRule value) {
    if (value == FPairingRule) return;
    FPairingRule = value;
    Announce("PairingRule");
}

// ---- Framework overrides

bool TRelQuantAnalysis::EquivalentTo(IIntfPersistent* other) {
    if (!TProgramAnalysis::EquivalentTo(other)) return false;
    Intf<IRelQuantAnalysis> o = other ? Rtl::Supports<IRelQuantAnalysis>(other) : nullptr;
    // The cheap flag is compared first; the lists, which have to be walked, come after it.
    if (!o || o->GetManualPairing() != FManualPairing) return false;
    return AnlsEquivalent(FPairings.get(), o->GetPairings().get()) && AnlsEquivalent(GetResults().get(), o->GetResults().get()) &&
           AnlsEquivalent(FData.get(), o->GetData().get()) && AnlsEquivalent(FGeneInfo.get(), o->GetGeneInfo().get());
}

void TRelQuantAnalysis::DoClear(bool notify, bool deep) {
    TProgramAnalysis::DoClear(notify, deep);
    FStatMethod = qsMean;
    // The same three options as in Constructed; change both places together.
    FDisplayOptions = {doConcRatio, doNormRatio, doMedianCP};
    FCorrectionFactor = 1.0;
    FMultiplicationFactor = 1.0;
    FMultiTarget = true;
    FAutoCalc = false;
    FResultChartType = ctLog;
    FExtRefName.clear();
}

void TRelQuantAnalysis::DoInvalidateCalculation() {
    TProgramAnalysis::DoInvalidateCalculation();
    // The container is tested because an invalidation can arrive while none exists.
    if (FResultContainer) FResultContainer->ClearCalculations();
}

void TRelQuantAnalysis::DoCCChanged() {
    // The subordinates calculate with the new colour compensation themselves, so it is passed to
    // each one that works on a subset.
    for (std::int32_t i = 0; i < GeneCount(); ++i)
        if (Intf<ISubsetAnalysis> quant = SubsetAnalysisOf(FData->GetData(i).get())) quant->ApplyNewCC(GetCC().get());
}

void TRelQuantAnalysis::DoReportSubsetChanged() {
    TProgramAnalysis::DoReportSubsetChanged();
    for (std::int32_t i = 0; i < GeneCount(); ++i) {
        Intf<IRelQuantData> data = FData->GetData(i);
        Intf<ISubsetAnalysis> quant = SubsetAnalysisOf(data.get());
        if (!quant) continue;
        // The report subset names positions of this experiment, which mean nothing in another one.
        // A gene with an external reference therefore reports the default subset of its own
        // experiment.
        if (data->GetGeneInfo()->GetExternalData()) {
            Intf<IExperimentDataSource> own = quant->GetExpData();
            Intf<ISampleSubsetList> subsets = own ? Rtl::Supports<ISampleSubsetList>(own->GetSubsets()) : nullptr;
            quant->SetReportSubset(subsets ? subsets->GetDefaultSubset().get() : nullptr);
        } else {
            quant->SetReportSubset(GetReportSubset().get());
        }
    }
    // The filtered report lists depend on the subset and are rebuilt at once.
    CreateReportPairingsResults();
}

std::string TRelQuantAnalysis::GetInformation() {
    std::string text;
    // The parts join into one line, for example "Subset: Plate A, " then the base text,
    // "References: In-Run" and ", Abs Quant Type: " with the type's description.
    if (Intf<ISampleSubset> subset = GetSubset()) text = "Subset: " + Rtl::As<IEMNamedObject>(subset)->GetName() + ", ";
    text += TProgramAnalysis::GetInformation();
    text += "References: " + (FExtRef ? FExtRefName : std::string("In-Run"));
    return text + ", Abs Quant Type: " + FQuantTypeDesc;
}

void TRelQuantAnalysis::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TProgramAnalysis::SaveSummary(verbosity, writer);
    // Results and gene data are written only above svLow; below that the base summary is enough.
    if (verbosity <= svLow) return;
    SaveChildSummary(AnlsRootOf(GetResults().get()).get(), verbosity, writer);
    SaveChildSummary(AnlsRootOf(FData.get()).get(), verbosity, writer);
}

bool TRelQuantAnalysis::ValidProgram(IEMRunProgram* program) { return ValidQuantProgram(program); }

void TRelQuantAnalysis::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    // Changes of child objects arrive here. Those that touch the input of the ratios invalidate
    // the calculation; others pass through the base class alone.
    TProgramAnalysis::DoModified(target, propertyName, type);
    Rtl::IInterface* sender = target;
    if (propertyName == "Quant") {
        InvalidateCalculation();
    } else if (propertyName == "CalcState") {
        for (std::int32_t i = 0; i < GeneCount(); ++i) {
            Intf<IRelQuantData> data = FData->GetData(i);
            Intf<IEMRoot> quant = AnlsRootOf(data->GetQuant().get());
            // Compares the objects behind the interfaces, because two interface pointers to one
            // object need not be equal. The first gene whose quantification sent the change ends
            // the search.
            if (!quant || !target || quant->GetObject() != target->GetObject()) continue;
            switch (data->GetQuant()->GetCalculationState()) {
            case csNotCalculated:
            case csAborted:
            case csError:
                // Only a finished result can become stale. While this analysis is still
                // calculating, a subordinate that changes state must not throw the run away.
                if (GetCalculationState() == csCalculated) InvalidateCalculation();
                break;
            case csCalculating:
                // Warns when a subordinate is calculated by itself; during a full run DoCalculate
                // issues the same warning once.
                if (GetCalculationState() != csCalculating && !FMultiTarget && data->HasMultiTargetInternalStandard())
                    PublishStdWarning();
                break;
            default: break;
            }
            break;
        }
    } else if (propertyName == "CorrectionFactor" || propertyName == "MultiplicationFactor") {
        // The analysis announces the same two names when its own factor changes and invalidates in
        // the setter, so only pairings are acted on here.
        if (sender && Rtl::Supports<IRelQuantPairing>(sender)) InvalidateCalculation();
    } else if (sender && (Rtl::Supports<IRelQuantPairing>(sender) || Rtl::Supports<IPairingSampleInfo>(sender)) &&
               (type == mtInsert || type == mtUpdate || type == mtDelete)) {
        InvalidateCalculation();
    }
}

// ---- The keyed stream

void TRelQuantAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TProgramAnalysis::SaveToStream(writer, owner);
    // The keys and their types form the file format and must match the reads in LoadFromStream.
    // The external name is written only with an external reference, and the reader asks for it
    // under the same condition.
    writer->WriteBoolean(FExtRef, "ExtRef");
    if (FExtRef) writer->WriteString(FExtRefName, "ExtRefName");
    writer->WriteObject(AnlsStreamableOf(FData.get()), owner, "DataList");
    writer->WriteBoolean(FManualPairing, "ManualPairing");
    // The options are stored as a single byte, so the set may not grow beyond eight members
    // without a new stream version.
    const std::uint8_t options = static_cast<std::uint8_t>(FDisplayOptions.Bits());
    writer->Write(&options, 1, "DisplayOptions");
    // Automatic pairings and their results are made again by the calculation: a template does not keep them.
    if (FManualPairing || !writer->OptionsAreSet(AnalysisTemplateOption)) {
        writer->WriteObject(AnlsStreamableOf(FPairings.get()), this, "PairingList");
        writer->WriteObject(AnlsStreamableOf(FResultContainer.get()), this, "ResultList");
    }
    writer->WriteEnum(Rtl::TypeInfo<TQuantStatMethod>(), FStatMethod, "StatMethod");
    writer->WriteDouble(FMultiplicationFactor, "MultiplicationFactor");
    writer->WriteDouble(FCorrectionFactor, "CorrectionFactor");
    writer->WriteBoolean(FMultiTarget, "MultiTarget");
    writer->WriteEnum(Rtl::TypeInfo<TPairingRule>(), FPairingRule, "PairingRule");
    writer->WriteString(FQuantTypeDesc, "QuantType");
    writer->WriteEnum(Rtl::TypeInfo<TRQResultChartType>(), FResultChartType, "ResultChartType");
    writer->WriteBoolean(FUseExternalStdCurve, "ExtNoStds");
}

// Marks this analysis and the relative quantifications already in the experiment, so that all of
// them know a conversion is running. Without an experiment as context only this one is marked.
void TRelQuantAnalysis::SetInConversionAll(Rtl::TObject* context, bool value) {
    SetInConversion(value);
    Intf<IEMExperiment> experiment = context ? context->GetInterface<IEMExperiment>() : nullptr;
    Intf<ICoreAnalysisList> analyses = experiment ? experiment->GetAnalyses() : nullptr;
    for (std::int32_t i = 0; i < ItemCountOf(analyses.get()); ++i)
        if (Intf<IRelQuantAnalysis> other = Rtl::Supports<IRelQuantAnalysis>(analyses->GetAnalyses(i)))
            other->SetInConversion(value);
}

void TRelQuantAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TProgramAnalysis::LoadFromStream(reader, owner, version);
    const bool isTemplate = reader->OptionsAreSet(AnalysisTemplateOption);
    // From version 8 on the fields are read by key, each with its present value as the default.
    // Older streams have another layout and go to the converter below.
    if (version >= 8) {
        FExtRef = reader->ReadBoolean("ExtRef", FExtRef);
        // A template leaves the name as it is, since it does not decide which external experiment
        // will be used.
        if (!isTemplate) FExtRefName = FExtRef ? reader->ReadString("ExtRefName", FExtRefName) : std::string();
        // A template applied to an analysis that already has genes keeps them; its gene list is
        // read only into an empty analysis.
        if (!isTemplate || GeneCount() == 0) reader->ReadObject(AnlsStreamableOf(FData.get()), owner, "DataList");
        FManualPairing = reader->ReadBoolean("ManualPairing", FManualPairing);
        std::uint8_t options = static_cast<std::uint8_t>(FDisplayOptions.Bits());
        // A separate copy serves as the default, because the read overwrites options.
        const std::uint8_t current = options;
        reader->Read(&options, 1, "DisplayOptions", &current);
        FDisplayOptions = TRQDisplayOptionsSet::FromBits(options);
        reader->ReadObject(AnlsStreamableOf(FPairings.get()), this, "PairingList");
        reader->ReadObject(AnlsStreamableOf(FResultContainer.get()), this, "ResultList");
        FStatMethod = static_cast<TQuantStatMethod>(reader->ReadEnum(Rtl::TypeInfo<TQuantStatMethod>(), "StatMethod", FStatMethod));
        FMultiplicationFactor = reader->ReadDouble("MultiplicationFactor", FMultiplicationFactor);
        FCorrectionFactor = reader->ReadDouble("CorrectionFactor", FCorrectionFactor);
        FMultiTarget = reader->ReadBoolean("MultiTarget", FMultiTarget);
        FPairingRule = static_cast<TPairingRule>(reader->ReadEnum(Rtl::TypeInfo<TPairingRule>(), "PairingRule", FPairingRule));
        FQuantTypeDesc = reader->ReadString("QuantType", FQuantTypeDesc);
        FResultChartType = static_cast<TRQResultChartType>(
            reader->ReadEnum(Rtl::TypeInfo<TRQResultChartType>(), "ResultChartType", FResultChartType));
        FUseExternalStdCurve = reader->ReadBoolean("ExtNoStds", FUseExternalStdCurve);
        return;
    }
    // The old layout can be converted only within its experiment, so a template or a stream
    // without an owner is refused.
    if (isTemplate || !owner) throw EBaseAnalysis("Template version is too old to read.", 7164, NelkoES_Warning);
    SetInConversionAll(owner, true);
    try {
        Intf<IServiceManager> manager = NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
        Intf<IRelQuantConverter> converter =
            manager ? Rtl::Supports<IRelQuantConverter>(manager->GetService(IRelQuantConverter::IID)) : nullptr;
        if (converter) {
            converter->ConvertOldRelQuant(this, reader, owner, version);
            // Old streams carry no type text; it is derived from the first converted gene.
            FQuantTypeDesc = GeneCount() > 0 ? ClassDescriptionOf(FData->GetData(0)->GetQuant().get()) : std::string();
        } else {
            // Without the service the load goes on with an analysis that lacks its converted
            // content; the user learns of it through the error log.
            ReportSilently(7165, NelkoES_Warning, "Could  not convert old RelQuant analysis. Conversion service not found.");
        }
    } catch (...) {
        // The flag must be reset on failure too, or the other analyses would stay in conversion.
        SetInConversionAll(owner, false);
        throw;
    }
    SetInConversionAll(owner, false);
}

void TRelQuantAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TProgramAnalysis::AfterLoad(reader, owner, version);
    const bool isTemplate = reader->OptionsAreSet(AnalysisTemplateOption);
    // The gene list is not streamed by itself. It is emptied and refilled from the gene data,
    // which keeps both in the same order.
    ListOf(FGeneInfo.get())->Clear(false, false);
    for (std::int32_t i = 0; i < GeneCount(); ++i) {
        Intf<IRelQuantData> data = FData->GetData(i);
        ListOf(FGeneInfo.get())->Add(AnlsRootOf(data->GetGeneInfo().get()).get(), false);
        // Quantifications from before version 11 are set not to require the anchor.
        if (version < 11)
            if (Intf<IBaseQuantAnalysis> quant = data->GetQuant()) quant->SetExtStdReqAnchor(false);
    }
    Intf<IRelQuantResultList> results = GetResults();
    // Sample lists, type text and warnings about old results make sense only for a real analysis
    // with samples, not for a template.
    if (!isTemplate) {
        CreatePairableSamples();
        if (FQuantTypeDesc.empty() && GeneCount() > 0) FQuantTypeDesc = ClassDescriptionOf(FData->GetData(0)->GetQuant().get());
        if (results->GetCount() > 0 && GetCalculated()) {
            const std::string name = "\"" + GetName() + "\".";
            // Versions 8 and 9 get the general message. For 10 to 12 it depends on calibrator
            // results, and the break after the first one found keeps it to a single report per
            // analysis. Versions from 13 on get neither.
            if (version == 8 || version == 9) {
                ReportSilently(7234, NelkoES_Warning, "Results were saved without status information. Please recalculate " + name);
            } else if (version >= 10 && version <= 12) {
                for (std::int32_t i = 0; i < results->GetCount(); ++i)
                    if (Rtl::Supports<IRelQuantCalibratorResult>(results->GetResults(i))) {
                        ReportSilently(7235, NelkoES_Warning,
                                       "Pairings with calibrators may have incorrect status/ratios.  Please recalculate " + name);
                        break;
                    }
            }
        }
    }
    // Version 8 entries get their channel index here from the gene data they point to. Entries
    // whose data index lies outside the gene list are left alone.
    if (version == 8)
        for (std::int32_t i = 0; i < FPairings->GetCount(); ++i) {
            Intf<IRelQuantPairing> pairing = FPairings->GetPairing(i);
            for (const Intf<IPairingSampleInfoList>& list : {pairing->GetCalibratorReferences(), pairing->GetCalibratorTargets(),
                                                             pairing->GetReferences(), pairing->GetTargets()})
                for (std::int32_t k = 0; k < ItemCountOf(list.get()); ++k) {
                    Intf<IPairingSampleInfo> info = list->GetPairingSampleInfo(k);
                    const std::int32_t index = info->GetDataIndex();
                    if (index >= 0 && index < GeneCount()) info->SetChannelIndex(FData->GetData(index)->GetChannelIndex());
                }
        }
    Intf<IEMList> resultList = results->GetEMList();
    // Runs backwards because Delete shifts the later items down. Results for unknowns whose
    // pairing did not come back are of no use and are removed.
    for (std::int32_t i = resultList->GetCount() - 1; i >= 0; --i) {
        Intf<IRelQuantUnknownResult> unknown = Rtl::Supports<IRelQuantUnknownResult>(resultList->GetItems(i));
        if (unknown && !unknown->GetPairing()) resultList->Delete(i, true);
    }
    // Calibrator results need a link to their analysis. It is set through the concrete class,
    // after the removal above has settled the list.
    for (std::int32_t i = 0; i < resultList->GetCount(); ++i)
        if (Intf<IEMRoot> item = resultList->GetItems(i))
            if (auto* calibrator = dynamic_cast<TRelQuantCalibratorResult*>(item->GetObject())) calibrator->SetAnalysis(this);
    // Fills in a missing external name from the experiment of an external gene. The search starts
    // at the end, where Initialize puts the external genes.
    if (FExtRef && FExtRefName.empty() && !isTemplate)
        for (std::int32_t i = GeneCount() - 1; i >= 0; --i) {
            Intf<IRelQuantData> data = FData->GetData(i);
            Intf<ISubsetAnalysis> quant = SubsetAnalysisOf(data.get());
            Intf<IExperimentDataSource> source = quant ? quant->GetExpData() : nullptr;
            if (!data->GetGeneInfo()->GetExternalData() || !source) continue;
            Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(source);
            FExtRefName = named ? named->GetName() : std::string();
            break;
        }
}

// ---- Set-up and genes

void TRelQuantAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    // The order matters: the flags FExtRef and FMultiTarget steer DiscoverGenes, the genes must
    // exist before their data, and the data before AutoPair. The two checks throw before any gene
    // is created.
    TProgramAnalysis::Initialize(setupInfo);
    Intf<IRelQuantSetup> setup = setupInfo ? Rtl::Supports<IRelQuantSetup>(setupInfo) : nullptr;
    if (!setup) throw EBaseAnalysis(Rtl::Format(NoSetupInterface, std::string(ClassName())), 7162, NelkoES_Warning);
    SetManualPairing(setup->GetManualPairing());
    // An analysis that pairs automatically is also marked to calculate by itself; DoCalculate
    // clears the mark.
    FAutoCalc = !FManualPairing;
    FMultiTarget = setup->GetMultiTarget();
    FUseExternalStdCurve = setup->GetUseExternalStdCurve();
    Intf<IAnalysisType> type = setup->GetAnalysisType();
    if (!type) throw EBaseAnalysis(Rtl::Format(InvalidAnalysisType, std::string(ClassName())), 7161, NelkoES_Warning);
    FExtRef = setup->GetReferenceType() == rtExternal;
    Intf<IObjectClass> cls = type->GetAnalysisClass();
    FQuantTypeDesc = cls ? cls->GetDescription() : std::string();
    // The own experiment comes first, so its genes precede the external ones in the list.
    DiscoverGenes(GetExpData().get(), setup->GetSubset().get(), false);
    if (FExtRef) {
        Intf<IExperimentDataSource> reference = setup->GetReferenceData();
        Intf<IExperimentDataSource> own = GetExpData();
        Intf<IEMPersistent> info = reference ? Rtl::Supports<IEMPersistent>(reference) : nullptr;
        // The experiment may already hold this external data. Identity and time of last change
        // must both match, so a reference edited since then is added as new.
        Intf<IExperimentDataSource> copy =
            own && info ? own->FindExtData(info->GetUID(), info->GetLastModified()) : nullptr;
        if (!copy) {
            if (own && reference) own->AddExtData(reference.get());
            copy = reference;
        } else if (Intf<ISampleSubset> wanted = setup->GetReferenceSubset()) {
            Intf<IEMList> subsets = copy->GetSubsets();
            // The chosen subset belongs to the experiment that was passed in. Its counterpart in
            // the stored copy is looked up by name; if there is none, the set-up keeps the
            // original subset.
            const std::int32_t at = subsets ? subsets->IndexOfName(Rtl::As<IEMNamedObject>(wanted)->GetName()) : -1;
            if (at >= 0) setup->SetReferenceSubset(Rtl::As<ISampleSubset>(subsets->GetItems(at)).get());
        }
        Intf<IEMNamedObject> named = copy ? Rtl::Supports<IEMNamedObject>(copy) : nullptr;
        FExtRefName = named ? named->GetName() : std::string();
        // The set-up must name the copy before AddData runs, since AddData reads the set-up for
        // the external genes.
        setup->SetReferenceData(copy.get());
        DiscoverGenes(copy.get(), setup->GetReferenceSubset().get(), true);
    }
    Intf<IEMList> dataList = ListOf(FData.get());
    // The updates are bundled while data is added; the catch block ends the bundle too, or the
    // list would stay locked in an update.
    dataList->BeginUpdate();
    try {
        for (std::int32_t i = 0; i < ItemCountOf(FGeneInfo.get()); ++i) {
            const std::int32_t at = FData->AddData(setup.get(), FGeneInfo->GetGeneInfo(i).get());
            // The curve is set up right after the data is made, through the index that AddData
            // returned.
            SetupStdCurve(FData->GetData(at).get());
        }
    } catch (...) {
        dataList->EndUpdate();
        throw;
    }
    dataList->EndUpdate();
    FPairingRule = setup->GetPairingRule();
    // A pairing error does not prevent the creation. It is recorded as 7163 with the severity of
    // the cause, and the analysis is left for the user to pair.
    if (!setup->GetSkipAutoPair()) try {
            AutoPair();
        } catch (const EBaseAnalysis& e) {
            EBaseAnalysis reported("Auto-Pair error prevented auto-pair from completing.", 7163, e.Severity());
            if (NelkoInstalled())
                if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler())
                    handler->SilentException(7163, e.Severity(), std::make_exception_ptr(reported), 0);
        }
    // Frees the lists of candidates; the getters fill them again on demand.
    ClearPairableSamples();
}

void TRelQuantAnalysis::DiscoverGenes(IExperimentDataSource* data, ISampleSubset* subset, bool external) {
    // Creates or extends genes from the samples of a subset. Without sample information or a
    // sample list nothing is added, and Initialize goes on with the genes it has.
    Intf<IAnlsAndSampleInfo> infos = data ? data->GetAnlsAndSampleInfo() : nullptr;
    Intf<ISampleList> samples = SamplesOf(subset);
    if (!infos || !samples) return;
    const TRelQuantDataTypeSet accepted = AcceptedTypes(FExtRef, external);
    Intf<IDetectionFormat> format = AnlsFormatOf(data);
    const std::int32_t channels = ActiveChannelsOf(data);
    const std::int32_t count = ItemCountOf(samples.get());
    // Only the base of a replicate group is recorded for a gene; GetSamplesInPairing later expands
    // it to the group through GetReplicatePositions.
    std::vector<std::int32_t> bases;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t p = samples->GetSampleItems(i)->GetPosition();
        if (IsBaseSample(infos.get(), p)) bases.push_back(p);
    }
    // With separate targets a gene is the combination of target name, channel, type and origin. If
    // positions 1 and 2 carry target "A" as dtTarget on channel 0 and position 2 also carries "B"
    // as dtReference on channel 1, two genes result: A with 1 and 2, B with 2.
    if (FMultiTarget) {
        for (std::int32_t p : bases)
            for (std::int32_t c = 0; c < channels; ++c) {
                const TRelQuantDataType type = TargetTypeOf(infos.get(), p, c);
                if (type == dtNone || !accepted.Contains(type)) continue;
                const std::string target = AnlsTextOf(infos.get(), p, "Target Name", c);
                Intf<IGeneInfo> gene = FGeneInfo->FindGeneInfo(target, c, type, external);
                if (!gene) gene = FGeneInfo->GetGeneInfo(FGeneInfo->AddGeneInfo(target, format.get(), c, type, external));
                gene->GetSamplePositions()->AddInteger(p);
            }
        return;
    }
    for (std::int32_t c = 0; c < channels; ++c) {
        // Here a channel makes one gene, with an empty name and type dtNone, that gathers targets
        // and references together. It is created at the first accepted sample, so an unused
        // channel yields no gene.
        Intf<IGeneInfo> gene;
        for (std::int32_t p : bases) {
            const TRelQuantDataType type = TargetTypeOf(infos.get(), p, c);
            if (type == dtNone || !accepted.Contains(type)) continue;
            if (!gene) gene = FGeneInfo->GetGeneInfo(FGeneInfo->AddGeneInfo("", format.get(), c, dtNone, external));
            gene->GetSamplePositions()->AddInteger(p);
        }
    }
}

Intf<IGeneInfoList> TRelQuantAnalysis::CreateGeneInfo(IExperimentDataSource* data, ISampleSubset* subset,
                                                     TRelQuantDataTypeSet types, bool external) {
    Intf<IGeneInfoList> list = Rtl::As<IGeneInfoList>(intDUDuvModelSvc::ExpModel()->CreateObject("GeneInfoList", nullptr, ""));
    // Detection format and channel count come from the analysis's own experiment, while the sample
    // properties come from the data passed in. The two are expected to use matching channels.
    Intf<IDetectionFormat> format = AnlsFormatOf(GetExpData().get());
    const std::int32_t channels = ActiveChannelsOf(GetExpData().get());
    Intf<IAnlsAndSampleInfo> infos = data ? data->GetAnlsAndSampleInfo() : nullptr;
    if (!infos) return list;
    // Takes positions instead of samples, so it works for a template's subset as well. Replicates
    // are not filtered out, but FindGeneInfo keeps a gene from being listed twice.
    for (std::int32_t p : SubsetPositionsOf(subset))
        for (std::int32_t c = 0; c < channels; ++c) {
            const TRelQuantDataType type = TargetTypeOf(infos.get(), p, c);
            if (!types.Contains(type)) continue;
            const std::string target = AnlsTextOf(infos.get(), p, "Target Name", c);
            if (!list->FindGeneInfo(target, c, type, external)) list->AddGeneInfo(target, format.get(), c, type, external);
        }
    return list;
}

// Checks in one direction: whether the wanted genes of a are present in b. With A and B in the
// first list and A, B and C in the second the answer is true; swapped, it is false and C is added
// to errors.
bool TRelQuantAnalysis::TargetsSame(IGeneInfoList* a, IGeneInfoList* b, Rtl::TStrings* errors,
                                    TRelQuantDataTypeSet types, bool external) {
    bool same = true;
    for (std::int32_t i = 0; i < ItemCountOf(a); ++i) {
        Intf<IGeneInfo> gene = a->GetGeneInfo(i);
        if (gene->GetExternalData() != external || !types.Contains(gene->GetDataType())) continue;
        Intf<IChannelRatio> ratio = gene->GetChannelRatio();
        Intf<IChannel> numerator = ratio ? ratio->GetNumerator() : nullptr;
        // Channels are compared by their wavelengths and not by index, since another experiment
        // may number them differently.
        const std::string wavelengths = numerator ? numerator->GetWaveLengthsDescription() : std::string();
        if (b && b->IndexOfGeneInfo(gene->GetTargetName(), wavelengths, gene->GetDataType(), external) >= 0) continue;
        if (errors) errors->Add(gene->GetTargetName());
        same = false;
    }
    return same;
}

// ---- Pairable samples

void TRelQuantAnalysis::FillPairable(IRelQuantSampleInfoList* list, TRelQuantDataType type) {
    // Collects the unknowns and positive calibrators of one type; standards and negatives cannot
    // be paired. AddSample gets the gene index i, by which a pairing later finds its data.
    Intf<IEMList> items = ListOf(list);
    items->BeginUpdate();
    try {
        if (items->GetCount() > 0) items->Clear(false, true);
        // Sorting is switched off while filling, so the list is ordered once at the end instead of
        // at each insertion.
        items->SetSorted(false);
        for (std::int32_t i = 0; i < GeneCount(); ++i) {
            Intf<IRelQuantData> data = FData->GetData(i);
            items->SetCapacity(items->GetCount() + data->GetSampleCount());
            for (std::int32_t k = 0; k < data->GetSampleCount(); ++k) {
                Intf<IRelQuantSample> sample = data->GetSample(k);
                const TQuantSampleType kind = sample->GetQuantSample()->GetSampleType();
                if ((kind == qsUnknown || kind == qsPosCalibrator) && sample->GetTargetType() == type)
                    list->AddSample(sample.get(), data.get(), i);
            }
        }
        // Trims the capacity, which was raised for all samples of a gene although some were
        // skipped.
        items->SetCapacity(items->GetCount());
        items->SetSorted(true);
    } catch (...) {
        items->EndUpdate();
        // The update bundle is closed before the exception goes on.
        throw;
    }
    items->EndUpdate();
}

std::int32_t TRelQuantAnalysis::AnlsPairableCount() {
    return ItemCountOf(FPairableReferenceSamples.get()) + ItemCountOf(FPairableTargetSamples.get());
}

// Both lists are filled together, so that their gene indices refer to the same state of FData.
void TRelQuantAnalysis::CreatePairableSamples() {
    FillPairable(FPairableReferenceSamples.get(), dtReference);
    FillPairable(FPairableTargetSamples.get(), dtTarget);
}

void TRelQuantAnalysis::ClearPairableSamples() {
    ListOf(FPairableReferenceSamples.get())->Clear(false, true);
    ListOf(FPairableTargetSamples.get())->Clear(false, true);
}

Intf<IEMList> TRelQuantAnalysis::GetPairableReferenceSamples() {
    // An empty list is taken as not yet filled. If there really are no such samples, each call
    // looks through the genes again.
    if (ItemCountOf(FPairableReferenceSamples.get()) == 0) CreatePairableSamples();
    return ListOf(FPairableReferenceSamples.get());
}

Intf<IEMList> TRelQuantAnalysis::GetPairableTargetSamples() {
    if (ItemCountOf(FPairableTargetSamples.get()) == 0) CreatePairableSamples();
    return ListOf(FPairableTargetSamples.get());
}

void TRelQuantAnalysis::GetPairableSamples(TRelQuantDataType dataType, std::int32_t index, ISampleList* list) {
    Intf<IEMList> items = ListOf(list);
    // The caller's list receives samples that belong to a subset. A list that owned its items
    // would destroy them when cleared.
    if (items->GetOwnsItems())
        throw Rtl::EAssertionFailed("SampleList passed to TRelQuantAnalysis.GetSamples must have OwnsItems set to false.");
    items->Clear(false, false);
    // The sort state is remembered and restored on both ways out, as the list belongs to the
    // caller.
    const bool sorted = items->GetSorted();
    items->SetSorted(false);
    items->BeginUpdate();
    try {
        for (std::int32_t i = 0; i < GeneCount(); ++i) {
            Intf<IRelQuantData> data = FData->GetData(i);
            // Without separate targets a gene has type dtNone, so the type is tested per sample
            // below instead of here.
            if (FMultiTarget && data->GetGeneInfo()->GetDataType() != dataType) continue;
            if (data->GetGeneInfo()->GetChannelRatio()->GetNumeratorIndex() != index) continue;
            Intf<ISubsetAnalysis> quant = SubsetAnalysisOf(data.get());
            Intf<ISampleList> own = quant ? SamplesOf(quant->GetSubset().get()) : nullptr;
            // The index k is used for the subset's samples and for the gene's data alike, so both
            // must list the samples in the same order.
            for (std::int32_t k = 0; own && k < data->GetSampleCount(); ++k) {
                const TRQSampleType type = data->GetSample(k)->GetSampleType();
                const bool wanted = dataType == dtTarget ? (type == rtTargetUnknown || type == rtTargetCalibrator)
                                    : dataType == dtReference && (type == rtReferenceUnknown || type == rtReferenceCalibrator);
                if (wanted) items->Add(AnlsRootOf(own->GetSampleItems(k).get()).get(), false);
            }
        }
    } catch (...) {
        items->EndUpdate();
        items->SetSorted(sorted);
        throw;
    }
    items->EndUpdate();
    items->SetSorted(sorted);
}

Intf<IRelQuantSampleInfoList> TRelQuantAnalysis::GetSamplesInPairing(IRelQuantPairing* pairing) {
    Intf<IRelQuantSampleInfoList> list =
        Rtl::As<IRelQuantSampleInfoList>(intDUDuvModelSvc::ExpModel()->CreateObject("RQSampleInfoList", nullptr, ""));
    // The samples belong to the gene data; the returned list only refers to them and may be
    // dropped at will.
    ListOf(list.get())->SetOwnsItems(false);
    if (!pairing) return list;
    for (const Intf<IPairingSampleInfoList>& entries : {pairing->GetTargets(), pairing->GetReferences(),
                                                        pairing->GetCalibratorTargets(), pairing->GetCalibratorReferences()})
        for (std::int32_t i = 0; i < ItemCountOf(entries.get()); ++i) {
            Intf<IPairingSampleInfo> entry = entries->GetPairingSampleInfo(i);
            const std::int32_t index = entry->GetDataIndex();
            // An entry may point to a gene that is not there, for instance before it is assigned;
            // it is skipped.
            if (index < 0 || index >= GeneCount()) continue;
            Intf<IRelQuantData> data = FData->GetData(index);
            Intf<IAnalysisSampleList> samples = data->GetQuant()->GetSampleList();
            // An entry stores just the base position. It is expanded to the replicates, and
            // positions that the quantification does not list are passed over.
            Intf<IIntegerList> positions = data->GetReplicatePositions(entry->GetBasePosition(), true);
            for (std::int32_t k = 0; positions && k < positions->GetCount(); ++k) {
                const std::int32_t at = samples->IndexOfPosition(positions->GetItems(k));
                if (at >= 0) list->AddSample(data->GetSample(at).get(), data.get(), index);
            }
        }
    return list;
}

// ---- Pairings

Intf<IRelQuantPairing> TRelQuantAnalysis::CreatePairing(const std::string& name) {
    // The pairing is named and initialised but belongs to no list yet; AddPairing or the caller
    // has to file it.
    const std::string given = name.empty() ? FPairings->GetNewPairingName() : name;
    Intf<IRelQuantPairing> pairing = Rtl::As<IRelQuantPairing>(intDUDuvModelSvc::ExpModel()->CreateObject("Pairing", nullptr, given));
    pairing->Initialize(this);
    return pairing;
}

Intf<IRelQuantResultList> TRelQuantAnalysis::AddPairingResults(IRelQuantPairing* pairing, bool validate, bool calculate) {
    std::string message;
    // Validation comes before any change, so a refused pairing leaves pairings, results and report
    // lists as they were.
    if (validate && !pairing->IsValid(message)) throw EBaseAnalysis(message, 7151, NelkoES_Warning);
    // The report lists hold filtered copies of the references and no longer fit once a pairing is
    // added.
    ClearReportPairingsResults();
    // A pairing takes over the factors of the analysis on entry, whatever it carried before.
    pairing->SetCorrectionFactor(FCorrectionFactor);
    pairing->SetMultiplicationFactor(FMultiplicationFactor);
    FPairings->GetEMList()->Add(AnlsRootOf(pairing).get(), true);
    Intf<IRelQuantResultList> results = FResultContainer->AddPairing(pairing, calculate);
    InvalidateCalculation();
    return results;
}

void TRelQuantAnalysis::AddPairing(IRelQuantPairing* pairing, bool validate, bool calculate) {
    AddPairingResults(pairing, validate, calculate);
}

Intf<IRelQuantPairing> TRelQuantAnalysis::CopyPairing(IRelQuantPairing* pairing) {
    // The copy is created with a fresh name, then receives the content of the source.
    Intf<IRelQuantPairing> copy = CreatePairing("");
    Intf<IEMRoot> source = AnlsRootOf(pairing);
    if (auto* target = dynamic_cast<TRelQuantPairing*>(AnlsRootOf(copy.get())->GetObject()))
        target->Assign(source ? dynamic_cast<Rtl::TPersistent*>(source->GetObject()) : nullptr);
    Intf<IEMNamedObject> named = Rtl::As<IEMNamedObject>(copy);
    // Made unique after Assign, so that a name taken over from the source is covered too.
    named->SetName(copy->GetUniqueName(named->GetName()));
    // Validated like a new pairing: copying an invalid one throws 7151, and the copy is not added.
    AddPairing(copy.get(), true, true);
    return copy;
}

Intf<IRelQuantPairing> TRelQuantAnalysis::NewBlankPairing() {
    // A blank pairing is filed without validation, since it has no samples yet, and without
    // results. DoCalculate checks manual pairings before it uses them.
    Intf<IRelQuantPairing> pairing = CreatePairing("");
    pairing->SetCorrectionFactor(FCorrectionFactor);
    pairing->SetMultiplicationFactor(FMultiplicationFactor);
    FPairings->GetEMList()->Add(AnlsRootOf(pairing.get()).get(), true);
    InvalidateCalculation();
    return pairing;
}

void TRelQuantAnalysis::DeletePairing(IRelQuantPairing* pairing) {
    // Done before the deletion, because the report lists refer to pairings and results without
    // owning them.
    ClearReportPairingsResults();
    Intf<IEMList> list = FPairings->GetEMList();
    Intf<IEMRoot> root = AnlsRootOf(pairing);
    const std::int32_t at = root ? list->IndexOf(root.get()) : -1;
    // A pairing that is not in the list is ignored; its results are not touched and the
    // calculation stays valid.
    if (at < 0) return;
    Intf<IRelQuantPairing> keep(pairing); // the list releases it
    list->Delete(at, true);
    FResultContainer->DeletePairing(keep.get());
    InvalidateCalculation();
}

void TRelQuantAnalysis::DeleteInvalidPairings() {
    // Runs backwards because DeletePairing takes the item out of the same list.
    for (std::int32_t i = FPairings->GetCount() - 1; i >= 0; --i) {
        Intf<IRelQuantPairing> pairing = FPairings->GetPairing(i);
        if (!pairing->IsValid()) DeletePairing(pairing.get());
    }
}

void TRelQuantAnalysis::ClearPairs() {
    // The report lists go first, since they refer to the objects that are destroyed next.
    ClearReportPairingsResults();
    FPairings->GetEMList()->Clear(true, true);
    AnlsRootOf(FResultContainer.get())->Clear(true, true);
    InvalidateCalculation();
}

void TRelQuantAnalysis::PairingCalibratorChanged(IRelQuantPairing* pairing) {
    FResultContainer->PairingCalibratorChanged(pairing);
}

void TRelQuantAnalysis::PublishPairWarning(const std::string& message) {
    // The interface holds the article until the subscribers have seen it.
    Intf<IPubArticle> article(static_cast<IPubArticle*>(Rtl::New<TRelQuantAutoPairWarning>(Author, "PairWarnings", message, 0)));
    PublishOnMain(article.get());
}

std::string TRelQuantAnalysis::CommaText(Rtl::TStrings* list) {
    std::string text;
    for (std::int32_t i = 0; list && i < list->Count(); ++i) {
        // Empty items appear as a pair of quotation marks so that they remain visible: "A", "" and
        // "C" give A, "", C.
        if (i > 0) text += ", ";
        const std::string item = list->Strings(i);
        text += item.empty() ? std::string("\"\"") : item;
    }
    return text;
}

// ---- The calculation

void TRelQuantAnalysis::DoCalculate() {
    // The stages build on one another: valid pairings, then calculated subordinates, then ratios,
    // with warnings in between. An abort or error leaves early, with the state already set.
    TProgramAnalysis::DoCalculate();
    FAutoCalc = false;
    if (FManualPairing) {
        bool allValid = true;
        // The loop stops at the first invalid pairing, as one is enough to ask the user.
        for (std::int32_t i = 0; allValid && i < FPairings->GetCount(); ++i) allValid = FPairings->GetPairing(i)->IsValid();
        if (!allValid) {
            auto* made = Rtl::New<TRelQuantInvalidPairingsArticle>(Author, "InvalidPairings", 0);
            Intf<IPubArticle> article(static_cast<IPubArticle*>(made));
            made->SetAnalysis(this);
            PublishOnMain(article.get());
            // Deleting needs both answers: somebody handled the question and agreed. Without a
            // subscriber the article stays unhandled, and the calculation is aborted instead of
            // dropping pairings silently.
            if (!made->GetHandled() || !made->GetOkayToDelete()) {
                SetCalculationState(csAborted);
                return;
            }
            DeleteInvalidPairings();
        }
    } else {
        // Automatic pairs are rebuilt on each run, so they follow changes in samples and pairing
        // rule.
        ClearPairs();
        AutoPair();
    }
    // Concerns genes that share a channel; the break keeps it to one warning however many are
    // affected.
    if (!FMultiTarget)
        for (std::int32_t i = 0; i < GeneCount(); ++i)
            if (FData->GetData(i)->HasMultiTargetInternalStandard()) {
                PublishStdWarning();
                break;
            }
    for (std::int32_t i = 0; i < GeneCount(); ++i) {
        Intf<IBaseQuantAnalysis> quant = FData->GetData(i)->GetQuant();
        if (quant->GetCalculated()) {
            Intf<IAnalysisSampleList> samples = quant->GetSampleList();
            // A quantification can count as calculated and still hold a sample without a call.
            // Invalidating it first makes the following Calculate work through the samples again.
            for (std::int32_t k = 0; k < ItemCountOf(samples.get()); ++k)
                if (quant->GetQuantSample(k)->GetCall() == pdcNotCalculated) {
                    quant->InvalidateCalculation();
                    break;
                }
        }
        quant->Calculate(true);
        if (quant->GetCalculationState() == csError) {
            SetCalculationState(csError);
            // The subordinate's messages are copied up, as the user looks at this analysis. The
            // remaining genes are not calculated.
            AddError("Error occurred calculating subordinate analysis");
            Rtl::TStrings* errors = quant->GetErrorList();
            for (std::int32_t k = 0; errors && k < errors->Count(); ++k) AddError(errors->Strings(k));
            break;
        }
    }
    // Without complete subordinates there is no basis for ratios, so neither results nor later
    // warnings are produced.
    if (GetCalculationState() == csError) return;

    auto* negatives = Rtl::New<TRelQuantNegativeFailureArticle>(Author, "InvalidNegatives", 0);
    // Holds the article while the typed pointer fills it; it is published only if samples were
    // added.
    Intf<IPubArticle> negativeArticle(static_cast<IPubArticle*>(negatives));
    negatives->SetAnalysis(this);
    for (std::int32_t g = 0; g < GeneCount(); ++g) {
        Intf<IRelQuantData> data = FData->GetData(g);
        for (std::int32_t k = 0; k < data->GetSampleCount(); ++k) {
            Intf<IRelQuantSample> sample = data->GetSample(k);
            // The entry names gene and position, since a position can be a valid negative for one
            // gene and fail for another.
            if (sample->IsInvalidNegative()) negatives->GetSampleInfo()->AddSample(g, sample->GetQuantSample()->GetPosition());
        }
    }
    if (negatives->GetSampleInfo()->GetCount() > 0) PublishOnMain(negativeArticle.get());

    // Needs the concentrations and crossing points of the genes, which is why it follows their
    // loop. Failed negatives are reported before it but do not prevent it.
    FResultContainer->Calculate();

    auto* warning = Rtl::New<TRelQuantStdCurveWarning>(Author, "Warnings", 0);
    Intf<IPubArticle> warningArticle(static_cast<IPubArticle*>(warning));
    for (std::int32_t g = 0; g < GeneCount(); ++g) {
        Intf<IBaseQuantAnalysis> quant = FData->GetData(g)->GetQuant();
        Intf<IStdCurve> curve = quant->GetStandardCurve();
        // Quantifications without a curve are left out; those with a curve in any state but
        // scsValid are named in one common warning.
        if (curve && curve->GetState() != scsValid)
            warning->GetQuantNames()->Add(Rtl::As<IEMNamedObject>(quant)->GetName());
    }
    if (warning->GetQuantNames()->Count() > 0) PublishOnMain(warningArticle.get());
}

// ---- Results, report sets and calibrators

void TRelQuantAnalysis::AddPairToResults(IRelQuantPairing* pairing) { FResultContainer->AddPairing(pairing, true); }

void TRelQuantAnalysis::ClearReportPairingsResults() {
    // Empties the lists without releasing them. As they do not own their items, the pairings and
    // results themselves live on.
    if (FReportPairings) FReportPairings->GetEMList()->Clear(true, true);
    if (FReportResults) FReportResults->GetEMList()->Clear(true, true);
}

void TRelQuantAnalysis::CreateReportPairingsResults() {
    if (!FReportPairings) {
        Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
        FReportPairings = Rtl::As<IRelQuantPairingList>(model->CreateObject("PairingList", nullptr, ""));
        FReportResults = Rtl::As<IRelQuantResultList>(model->CreateObject("ResultList", nullptr, ""));
        // The items belong to FPairings and to the result container, so these lists may only refer
        // to them.
        FReportPairings->GetEMList()->SetOwnsItems(false);
        FReportResults->GetEMList()->SetOwnsItems(false);
    } else {
        ClearReportPairingsResults();
    }
    Intf<ISampleSubset> subset = GetReportSubset();
    // A set makes the many membership tests quick. Without a report subset it is empty, and the
    // tests below let everything through by checking subset first.
    std::set<std::int32_t> positions;
    for (std::int32_t p : SubsetPositionsOf(subset.get())) positions.insert(p);
    // One entry with its base position in the subset is enough for the whole list.
    auto inSubset = [&](IPairingSampleInfoList* list) {
        for (std::int32_t i = 0; i < ItemCountOf(list); ++i)
            if (positions.count(list->GetPairingSampleInfo(i)->GetBasePosition())) return true;
        return false;
    };
    // References count only when they come from the same run. With an external reference position
    // 3 there is a different sample from position 3 here, so only the target side decides.
    auto pairingIn = [&](IRelQuantPairing* p) {
        return !subset || inSubset(p->GetCalibratorTargets().get()) || inSubset(p->GetTargets().get()) ||
               (!FExtRef && (inSubset(p->GetCalibratorReferences().get()) || inSubset(p->GetReferences().get())));
    };
    Intf<IEMList> pairings = FReportPairings->GetEMList();
    pairings->BeginUpdate();
    for (std::int32_t i = 0; i < FPairings->GetCount(); ++i) {
        Intf<IRelQuantPairing> p = FPairings->GetPairing(i);
        if (pairingIn(p.get())) pairings->Add(AnlsRootOf(p.get()).get(), false);
    }
    pairings->EndUpdate();
    Intf<IEMList> reported = FReportResults->GetEMList();
    Intf<IRelQuantResultList> results = GetResults();
    reported->BeginUpdate();
    for (std::int32_t i = 0; i < results->GetCount(); ++i) {
        Intf<IRelQuantResult> r = results->GetResults(i);
        bool add = false;
        // A result for unknowns follows its pairing, so pairing and result appear in the report
        // together. A calibrator result has no such pairing to ask and is judged by its own
        // samples.
        if (Intf<IRelQuantUnknownResult> u = Rtl::Supports<IRelQuantUnknownResult>(r)) {
            Intf<IRelQuantPairing> p = u->GetPairing();
            add = !subset || (p && pairingIn(p.get()));
        } else if (Intf<IRelQuantCalibratorResult> c = Rtl::Supports<IRelQuantCalibratorResult>(r)) {
            add = !subset || inSubset(c->GetCalibratorTargets().get()) ||
                  (!FExtRef && inSubset(c->GetCalibratorReferences().get()));
        }
        if (add) reported->Add(AnlsRootOf(r.get()).get(), false);
    }
    reported->EndUpdate();
}

Intf<IRelQuantPairingList> TRelQuantAnalysis::GetReportPairings() {
    // Both lists are made in one step, so whichever getter is called first also prepares the
    // other.
    if (!FReportPairings) CreateReportPairingsResults();
    return FReportPairings;
}

Intf<IRelQuantResultList> TRelQuantAnalysis::GetReportResults() {
    if (!FReportResults) CreateReportPairingsResults();
    return FReportResults;
}

void TRelQuantAnalysis::GetCalibratorCount(std::int32_t& targetCount, std::int32_t& referenceCount) {
    targetCount = referenceCount = 0;
    std::set<std::string> seen;
    for (std::int32_t i = 0; i < GeneCount(); ++i) {
        Intf<IRelQuantData> data = FData->GetData(i);
        for (std::int32_t k = 0; k < data->GetSampleCount(); ++k) {
            Intf<IRelQuantSample> sample = data->GetSample(k);
            Intf<IQuantAnalysisSample> quant = sample->GetQuantSample();
            if (quant->GetSampleType() != qsPosCalibrator) continue;
            // A calibrator is counted once per channel ratio and position, even when several genes
            // contain it.
            if (!seen.insert(data->GetChannelRatio() + std::to_string(quant->GetPosition())).second) continue;
            if (sample->GetTargetType() == dtTarget) ++targetCount;
            else if (sample->GetTargetType() == dtReference) ++referenceCount;
        }
    }
}

void TRelQuantAnalysis::FillCalibratorInfo(IEMList* list, IExperimentDataSource* data, ISampleSubset* subset,
                                           TRelQuantDataTypeSet types, bool external) {
    Intf<IAnlsAndSampleInfo> infos = data ? data->GetAnlsAndSampleInfo() : nullptr;
    Intf<ISampleList> samples = SamplesOf(subset);
    // The list must support IRelQuantCalibratorList, because the duplicate test below is asked of
    // it.
    Intf<IRelQuantCalibratorList> calibrators = Rtl::Supports<IRelQuantCalibratorList>(list);
    if (!infos || !samples) return;
    const std::int32_t channels = ActiveChannelsOf(data);
    for (std::int32_t c = 0; c < channels; ++c)
        for (std::int32_t i = 0; i < ItemCountOf(samples.get()); ++i) {
            const std::int32_t p = samples->GetSampleItems(i)->GetPosition();
            Intf<IProperty> kind = PropertyOf(infos.get(), p, "Quantification Sample Type", c);
            Intf<IQuantSampleTypeProperty> type = kind ? Rtl::Supports<IQuantSampleTypeProperty>(kind) : nullptr;
            if (!type || type->GetSampleType() != qsPosCalibrator) continue;
            if (!types.Contains(TargetTypeOf(infos.get(), p, c))) continue;
            const std::string position = AnlsTextOf(infos.get(), p, "Position", -1);
            // Only external entries are tested. GetCalibratorInfo comes here once per external
            // gene, and genes over the same samples would list a calibrator repeatedly; the own
            // experiment is walked once.
            if (external && calibrators->HasPositionChannel(position, c, true)) continue;
            Intf<IRelQuantCalibratorInfo> info =
                Rtl::As<IRelQuantCalibratorInfo>(intDUDuvModelSvc::ExpModel()->CreateObject("RQCalibratorInfo", nullptr, ""));
            // The crossing points are read as whole numbers: "35.7" becomes 35, and a missing
            // property gives 0.
            info->Initialize(position, AnlsTextOf(infos.get(), p, "Sample Name", -1), AnlsTextOf(infos.get(), p, "Target Name", c),
                             std::atoi(AnlsTextOf(infos.get(), p, "Cp High", c).c_str()),
                             std::atoi(AnlsTextOf(infos.get(), p, "Cp Low", c).c_str()), c, external);
            list->Add(AnlsRootOf(info.get()).get(), true);
        }
}

Intf<IEMList> TRelQuantAnalysis::GetCalibratorInfo() {
    Intf<IEMList> list = Rtl::As<IEMList>(Schema()->CreateObject(&TRelQuantCalibratorList::StaticClass(), nullptr, ""));
    // With an external reference the own experiment contributes targets only; the reference
    // calibrators follow from the external genes below.
    FillCalibratorInfo(list.get(), GetExpData().get(), GetSubset().get(),
                       FExtRef ? TRelQuantDataTypeSet{dtTarget} : TRelQuantDataTypeSet{dtTarget, dtReference}, false);
    if (!FExtRef) return list;
    for (std::int32_t i = 0; i < GeneCount(); ++i) {
        Intf<IRelQuantData> data = FData->GetData(i);
        if (!data->GetGeneInfo()->GetExternalData()) continue;
        Intf<ISubsetAnalysis> quant = SubsetAnalysisOf(data.get());
        if (quant) FillCalibratorInfo(list.get(), quant->GetExpData().get(), quant->GetSubset().get(), {dtReference}, true);
    }
    return list;
}

void TRelQuantAnalysis::PublishStdWarning() {
    Intf<IPublisher> publisher = Publisher();
    if (!publisher) return;
    // Off the main thread the call waits for the main thread, like PublishOnMain; this message has
    // no article object and so needs its own path.
    if (Core::isMainThread())
        publisher->PublishSimple(Author, "MultiTargetStd");
    else
        Core::send([&] { publisher->PublishSimple(Author, "MultiTargetStd"); });
}

void TRelQuantAnalysis::VisitData(IRelQuantDataVisitor* visitor, IPairingSampleInfoList* samples) {
    // BeforeVisit and AfterVisit frame the walk, and AfterVisit also runs when a gene throws, so
    // the visitor can release what it set up. The genes come in index order.
    visitor->BeforeVisit(this);
    try {
        for (std::int32_t i = 0; i < GeneCount(); ++i) visitor->VisitData(FData->GetData(i).get(), i, samples);
    } catch (...) {
        visitor->AfterVisit(this);
        throw;
    }
    visitor->AfterVisit(this);
}

namespace {
// The registrars file the class and its id at load time. The second table lets "EasyRelQuant"
// stand for the same analysis class.
const Rtl::TClassRegistrar RegisterRelQuantAnalysis(TRelQuantAnalysis::StaticClass());
const TModelClassIdsRegistrar RelQuantAnalysisClassIds(
    {{"Rel. Quant. Analysis", "Relative Quantification", "Analysis", &TRelQuantAnalysis::StaticClass()}},
    {{"EasyRelQuant", "Rel. Quant. Analysis"}});
} // namespace

} // namespace RelQuantModel
