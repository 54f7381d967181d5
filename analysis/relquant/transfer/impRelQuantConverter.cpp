/*
 * Carries an older target and reference analysis over to the gene-based model in a fixed order.
 * ConvertRelQuant first rewrites the sample properties so that the names "Target" and "Reference"
 * mark the two genes, then fills a set-up and initializes the new analysis with it. After that it
 * finds the genes by those names, has Configure move each side's samples and standard over, and
 * recreates the pairings from sample positions. The small lookups answer null for a missing
 * property, so a channel without one is passed over instead of stopping the conversion.
 */
#include "analysis/relquant/transfer/impRelQuantConverter.h"

#include "analysis/quantification/absquant/intZDQuantAnalysis.h"
#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/quantification/quant/intQuantAnalysisSample.h"
#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "analysis/relquant/model/impRelQuantAnalysis.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "foundation/base/objects/VodRoot30.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intPropertyTypes.h"
#include "model/samples/impEMExperiment.h"

namespace RelQuantTransfer {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace QuantModel;
using namespace RelQuantModel;
using Rtl::Intf;

// The side is dropped here, so rtTargetStandard and rtReferenceStandard both give qsStandard;
// DataTypeOf keeps the side. Unknown and invalid types fall through to qsUnknown.
QuantModel::TQuantSampleType impRelQuantConverter::QuantTypeOf(TRQSampleType type) {
    switch (type) {
    case rtTargetCalibrator:
    case rtReferenceCalibrator: return qsPosCalibrator;
    case rtTargetStandard:
    case rtReferenceStandard: return qsStandard;
    case rtTargetNegative:
    case rtReferenceNegative: return qsNegative;
    default: return qsUnknown;
    }
}

// Relies on the four reference types having consecutive ordinals, from rtReferenceUnknown to
// rtReferenceNegative. An invalid type lies outside that range and counts as target.
RelQuantModel::TRelQuantDataType impRelQuantConverter::DataTypeOf(TRQSampleType type) {
    return type >= rtReferenceUnknown && type <= rtReferenceNegative ? dtReference : dtTarget;
}

// Maps the stored integer rather than casting it, so a number beyond the three known calls, such
// as -1 or 3, becomes gcNone.
QuantModel::TGroupedSampleCall impRelQuantConverter::CallOf(std::int32_t call) {
    switch (call) {
    case 0: return gcNegative;
    case 1: return gcUncertain;
    case 2: return gcPositive;
    default: return gcNone;
    }
}

namespace {

using namespace impRelQuantConverter;

// Null while the system is not installed, which is why callers test the handler before they log.
Intf<IErrorHandler> Errors() { return NelkoInstalled() ? Nelko()->GetErrorHandler() : nullptr; }

Intf<IProperty> Property(ISampleInfo* info, const char* type, std::int32_t channel) {
    return info ? info->PropertyByType(type, channel) : nullptr;
}

// Answers null both when the property is missing and when it does not support T, so one test at
// the caller covers both cases.
template <class T>
Intf<T> PropertyAs(ISampleInfo* info, const char* type, std::int32_t channel) {
    Intf<IProperty> p = Property(info, type, channel);
    return p ? Rtl::Supports<T>(p) : nullptr;
}

std::string TargetNameOf(ISampleInfo* info, std::int32_t channel) {
    Intf<IProperty> p = Property(info, "Target Name", channel);
    return p ? p->GetAsString() : std::string();
}

// A channel without a "Target Name" property is left alone.
void SetTargetName(ISampleInfo* info, std::int32_t channel, const std::string& value) {
    if (Intf<IProperty> p = Property(info, "Target Name", channel)) p->SetAsString(value);
}

// Calculator output items are plain objects, not model roots.
Rtl::TPersistent* PersistentOf(Rtl::IInterface* x) {
    // Null unless x is backed by an object that is a TPersistent; Configure then skips that
    // sample.
    Intf<IVodRoot> root = x ? Rtl::Supports<IVodRoot>(x) : nullptr;
    return root ? dynamic_cast<Rtl::TPersistent*>(root->GetObject()) : nullptr;
}

// These two names tie the steps together: NameSide writes them, the gene lookup after Initialize
// searches for them, and channels of other names lose their side at the end.
bool IsGeneName(const std::string& name) { return name == "Target" || name == "Reference"; }

Intf<IRQGroupData> SideData(const Intf<IRQSCGroupData>& data) { return data ? Rtl::Supports<IRQGroupData>(data) : nullptr; }

std::string SubsetName(const Intf<ISampleSubset>& subset) {
    return subset ? Rtl::As<IEMNamedObject>(subset)->GetName() : std::string();
}

// Null when the data, its subset list or the name is missing; the set-up is then given a null
// subset.
Intf<ISampleSubset> SubsetNamed(IExperimentDataSource* data, const std::string& name) {
    Intf<IEMList> subsets = data ? data->GetSubsets() : nullptr;
    const std::int32_t at = subsets ? subsets->IndexOfName(name) : -1;
    return at >= 0 ? Rtl::Supports<ISampleSubset>(subsets->GetItems(at)) : nullptr;
}

// Names the side's gene on its numerator channel of the infos at the side's sample positions.
void NameSide(IAnlsAndSampleInfo* infos, IRQSCGroupData* side, const char* name) {
    // The gene is named on the numerator channel of the side's ratio; the denominator's channel is
    // not touched.
    const std::int32_t channel = side->GetChannelRatio()->GetNumeratorIndex();
    Intf<IRQSampleList> list = Rtl::As<IRQSampleList>(side->GetSamples());
    for (std::int32_t i = 0; infos && i < list->GetSampleCount(); ++i)
        SetTargetName(infos->GetSampleInfo(list->GetSample(i)->GetPosition()).get(), channel, name);
}

// One gene's quantification from an older side.
void Configure(IBaseQuantAnalysis* quant, IRQSCGroupData* side, AnalysisModel::TCyclingCalcMode mode) {
    // The order below matters: the samples get their stored calls and Cp values before the curve
    // is fitted over them, the calculation state follows, and the deviation comes last because it
    // depends on that state.
    Intf<IRQGroupData> data = SideData(Intf<IRQSCGroupData>(side));
    quant->SetStatMethod(qsMedian);
    // A quantification without a cycling mode keeps what it has.
    if (Intf<AbsQuantModel::IEMQuantAnalysis> cycling = Rtl::Supports<AbsQuantModel::IEMQuantAnalysis>(Intf<IBaseQuantAnalysis>(quant)))
        cycling->SetMode(mode);
    Intf<IStdCurve> curve = quant->GetStandardCurve();
    curve->SetExtStdReqAnchor(false);
    if (data->GetCCEnabled()) Rtl::As<AnalysisModel::ICCAwareAnalysis>(Intf<IBaseQuantAnalysis>(quant))->SelectCC(data->GetCC().get());
    // Stored sample values are taken over and the curve is refitted only for a side that was fully
    // calculated; another state leaves the new samples as they were created.
    const bool calculated = data->GetCalculationState() == csCalculated;
    Intf<AnalysisModel::IAnalysisSampleList> samples = Rtl::As<AnalysisModel::ISampleAnalysis>(Intf<IBaseQuantAnalysis>(quant))->GetSampleList();
    Intf<IRQSCSampleList> older = side->GetSamples();
    const std::int32_t count = Rtl::As<IEMList>(samples)->GetCount();
    // Samples are matched by index, and the shorter list ends the loop: with 96 new and 94 older
    // samples the last two keep their own values.
    if (calculated)
        for (std::int32_t i = 0; i < count && i < Rtl::As<IRQSampleList>(older)->GetSampleCount(); ++i) {
            Intf<IRQSCSample> from = older->GetSCSample(i);
            Intf<AnalysisModel::IAnalysisSample> to = samples->GetSample(i);
            to->SetIsIncluded(Rtl::As<IRQSample>(from)->GetIsIncluded());
            Intf<IQuantAnalysisSampleConvert> convert = Rtl::As<IQuantAnalysisSampleConvert>(to);
            convert->SetCall(from->GetCall());
            convert->SetCp(from->GetCP());
            convert->SetCpState(from->GetCpState());
        }
    Intf<IRQScStandard> standard = side->GetStandard();
    // An efficiency standard becomes a curve with the fixed efficiency 2.0, a doubling per cycle;
    // a stored curve is copied whole. Other types leave the curve alone, and the validity test
    // below then decides about the fit.
    switch (Rtl::As<IRQStandard>(standard)->GetStandardType()) {
    case rstEfficiency:
        curve->SetEfficiency(2.0);
        curve->SetAnchorStandards(Rtl::As<IEMList>(samples).get());
        break;
    case rstCurve:
        Rtl::As<IIntfPersistent>(curve)->AssignIntf(Rtl::As<IIntfPersistent>(standard->GetStdCurve()).get());
        // An external curve was not made from these samples, so they are added as its anchors.
        if (Rtl::As<IRQStandard>(standard)->GetIsExternalCurve()) curve->SetAnchorStandards(Rtl::As<IEMList>(samples).get());
        break;
    default: break;
    }
    // The fit runs over the Cp values copied above and writes its statistics back into the curve;
    // an invalid curve has nothing to fit.
    if (calculated && curve->GetIsValid()) {
        Intf<IExperimentDataSource> expData = Rtl::As<AnalysisModel::IDataAwareAnalysis>(Intf<IBaseQuantAnalysis>(quant))->GetExpData();
        Intf<ICalculatorMgrAware> aware = Rtl::Supports<ICalculatorMgrAware>(expData);
        Intf<ICalculator> fit = aware->GetCalculatorMgr()->GetCalculator("StdCurveCalc");
        Intf<ICalcInput> input = fit->CreateInput();
        Intf<IStdCurveSampleInput> sampleInput = Rtl::As<IStdCurveSampleInput>(input);
        sampleInput->SetSampleList(Rtl::As<IEMList>(samples).get());
        sampleInput->SetStdCurve(curve.get());
        Intf<IStdCurveSampleOutput> output = Rtl::As<IStdCurveSampleOutput>(fit->Calculate(input.get()));
        curve->SetStats(output->GetEfficiency(), output->GetFitError(), output->GetLinkConc(), output->GetSlope(),
                        output->GetYIntercept());
        // Output item k is taken as the result of sample k; both counts bound the loop, and a pair
        // that lacks a persistent object is skipped.
        for (std::int32_t k = 0; k < output->GetCount() && k < count; ++k) {
            Rtl::TPersistent* target = PersistentOf(samples->GetSample(k).get());
            Rtl::TPersistent* source = PersistentOf(output->GetData(k).get());
            if (target && source) target->Assign(source);
        }
    }
    const TEMCalculationState state = data->GetCalculationState();
    // The not-calculated state is entered by invalidating, the others through the conversion
    // setter.
    if (state == csNotCalculated)
        Rtl::As<AnalysisModel::IBaseAnalysis>(Intf<IBaseQuantAnalysis>(quant))->InvalidateCalculation();
    else
        Rtl::As<AnalysisModel::IBaseAnalysisConversion>(Intf<IBaseQuantAnalysis>(quant))->SetCalculationState(state);
    if (Rtl::As<AnalysisModel::IBaseAnalysis>(Intf<IBaseQuantAnalysis>(quant))->GetCalculated()) {
        // A failure here is logged and swallowed: the deviation is an addition, and the samples
        // and curve already taken over should not be lost for it.
        try {
            Rtl::As<IBaseQuantAnalysisConvert>(Intf<IBaseQuantAnalysis>(quant))->CalcStdDeviation();
        } catch (...) {
            if (Intf<IErrorHandler> handler = Errors()) handler->SilentException(0, NelkoES_Warning, std::current_exception(), 0);
        }
    }
}

} // namespace

void ConvertRelQuant(IEMRelQuantSCAnalysis* oldAnalysis, IRelQuantAnalysis* newAnalysis, IEMExperiment* experiment) {
    // Both data checks come before the first change, so a refused or empty conversion leaves the
    // sample properties as they were.
    Intf<IExperimentDataSource> expData = Rtl::As<AnalysisModel::IDataAwareAnalysis>(Intf<IRelQuantAnalysis>(newAnalysis))->GetExpData();
    if (!expData) throw EEMException(" Relative Quantification Analysis has no Edit Info, cannot convert.", 7127, NelkoES_Warning);
    Intf<IAnlsAndSampleInfo> infos = expData->GetAnlsAndSampleInfo();
    // Without sample information there is nothing to convert: the method returns without an error
    // and the new analysis stays unconfigured.
    if (!infos || infos->GetSampleInfoCount() <= 0) return;
    // hasQuant gates typesChanged: a rewritten sample type matters to the user only if the
    // experiment holds a quantification that shares the property.
    bool hasQuant = false, typesChanged = false;
    if (Intf<ICoreAnalysisList> analyses = experiment ? experiment->GetAnalyses() : nullptr) {
        Intf<IEMList> list = Rtl::As<IEMList>(analyses);
        for (std::int32_t i = 0; i < list->GetCount() && !hasQuant; ++i)
            hasQuant = static_cast<bool>(Rtl::Supports<IBaseQuantAnalysis>(list->GetItems(i)));
    }
    Intf<IEMRelQuantAnalysis> older = Rtl::As<IEMRelQuantAnalysis>(Intf<IEMRelQuantSCAnalysis>(oldAnalysis));
    // The conversion covers the first group of the older analysis.
    Intf<IRQSCGroup> group = Rtl::As<IRQSCGroup>(older->GetGroup(0));
    Intf<IRQGroup> plainGroup = Rtl::As<IRQGroup>(group);
    Intf<IRQSCGroupData> target = group->GetTargetData(), reference = group->GetReferenceData();
    // The first experiment copy carries the types, concentrations and Cp ranges per sample and
    // channel, so it is required.
    Intf<IRQExp> first = Rtl::Supports<IRQExp>(Rtl::As<IEMRelQuantAnalysisImpl>(older)->GetExperimentList()->GetRQExp(0));
    if (!first) throw ERelQuantException("The older analysis holds no experiment copy.", 7000, NelkoES_Warning);

    // True when the two sides were measured in different experiments; the reference side then
    // needs experiment data of its own.
    const bool external = group->SampleExperimentsDifferent();
    Intf<IEMRoot> samples = Rtl::As<IEMRoot>(expData->GetSamples());
    // Holds back notifications while many properties change. The catch block below ends the update
    // before rethrowing, so that the begin and end calls stay balanced.
    samples->BeginUpdate();
    try {
        // Record i belongs to sample information i; the two lists are matched by index.
        for (std::int32_t i = 0; i < first->GetSampleDataCount(); ++i) {
            Intf<IRQSampleData> data = first->GetSampleData(i);
            Intf<ISampleInfo> info = infos->GetSampleInfo(i);
            for (std::int32_t j = 0; j < data->GetChannelCount(); ++j) {
                // Names other than the two gene names are cleared first, so that NameSide below
                // decides which further channels carry a gene.
                if (!IsGeneName(TargetNameOf(info.get(), j))) SetTargetName(info.get(), j, "");
                if (Intf<IQuantCpRangeProperty> low = PropertyAs<IQuantCpRangeProperty>(info.get(), "Cp Low", j)) low->SetCp(data->GetCPRangeLow(j));
                if (Intf<IQuantCpRangeProperty> high = PropertyAs<IQuantCpRangeProperty>(info.get(), "Cp High", j)) high->SetCp(data->GetCPRangeHigh(j));
                const TRQSampleType type = data->GetSampleType(j);
                if (Intf<IRelQuantTargetTypeProperty> side = PropertyAs<IRelQuantTargetTypeProperty>(info.get(), "Target Type", j))
                    side->SetTargetType(DataTypeOf(type));
                const TQuantSampleType quantType = QuantTypeOf(type);
                // Written only on a real difference, so that typesChanged does not report samples
                // that already had the right type.
                if (Intf<IQuantSampleTypeProperty> p = PropertyAs<IQuantSampleTypeProperty>(info.get(), "Quantification Sample Type", j))
                    if (p->GetSampleType() != quantType) {
                        typesChanged = hasQuant;
                        p->SetSampleType(quantType);
                    }
                // A concentration has a meaning for standards only; other samples keep the one
                // they hold.
                if (quantType == qsStandard)
                    if (Intf<IBaseQuantConcProperty> c = PropertyAs<IBaseQuantConcProperty>(info.get(), "Concentration", j)) {
                        if (c->GetConcentration() != data->GetConcentration(j)) typesChanged = hasQuant;
                        c->SetConcentration(data->GetConcentration(j));
                    }
            }
        }
        // Has to follow the loop, which would otherwise clear the names again where they are not
        // yet in place.
        NameSide(infos.get(), target.get(), "Target");
        // A reference measured in another run is named in that run's data (below), not in this experiment's wells.
        if (!external) NameSide(infos.get(), reference.get(), "Reference");
    } catch (...) {
        samples->EndUpdate();
        throw;
    }
    samples->EndUpdate();

    // The set-up.
    Intf<IAnalysisTypeList> types = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes();
    // The set-up class is found through the schema entry of the new analysis' own class; without
    // that entry no set-up can be made.
    Intf<IAnalysisType> ownType = types->FindAnalysisType(Rtl::As<IEMRoot>(Intf<IRelQuantAnalysis>(newAnalysis))->GetObjectClass()->GetName());
    if (!ownType || !ownType->GetSetupInfoClass())
        throw ERelQuantException("The current relative quantification analysis type is not registered, cannot convert.", 7000,
                                 NelkoES_Warning);
    Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(
        intDUDuvModelSvc::ExpModel()->CreateObject(ownType->GetSetupInfoClass().get(), nullptr, ""));
    setup->Initialize(expData.get(), ownType.get(), nullptr);
    setup->SetMultiTarget(true);
    // Automatic pairing is skipped because the stored pairings are recreated one by one further
    // down.
    setup->SetPairingRule(prOneToOne);
    setup->SetSkipAutoPair(true);
    setup->SetAnalysisType(types->FindAnalysisType("Legacy Absolute Quantification Analysis").get());
    // The cycling mode goes into the nested set-up only where that set-up supports a mode.
    if (Intf<AbsQuantModel::I2ndDerivativeSetup> derivative = Rtl::Supports<AbsQuantModel::I2ndDerivativeSetup>(setup->GetAnalysisSetup()))
        derivative->SetMode(plainGroup->GetMode());
    Intf<IRQGroupData> targetData = SideData(target), referenceData = SideData(reference);
    // The older reference copy is exported as experiment data with a run of the same class as this
    // experiment's run, and the reference program and subset are then looked up there.
    if (external) {
        setup->SetReferenceType(rtExternal);
        Intf<IBaseRun> run = expData->GetRun();
        Intf<IObjectClass> runClass = run ? Rtl::As<IEMRoot>(run)->GetObjectClass() : nullptr;
        setup->SetReferenceData(Rtl::As<IRQExpImpl>(referenceData->GetSampleExperiment())
                                    ->ExportExpData(runClass ? runClass->GetName() : std::string()).get());
        // The exported data has to be in the set-up already, because the gene is named on its
        // samples.
        NameSide(setup->GetReferenceData()->GetAnlsAndSampleInfo().get(), reference.get(), "Reference");
        setup->SetReferenceProgramNo(referenceData->GetSelectedProgramNumber());
        setup->SetReferenceSubset(SubsetNamed(setup->GetReferenceData().get(), SubsetName(referenceData->GetSubset())).get());
    } else {
        setup->SetReferenceType(rtInternal);
    }
    // The older subset object belongs to the experiment copy, so the matching subset of the
    // current data is looked up by name.
    setup->SetSubset(SubsetNamed(setup->GetExpData().get(), SubsetName(targetData->GetSubset())).get());
    setup->SetProgramNo(targetData->GetSelectedProgramNumber());
    const std::string oldName = Rtl::As<IEMNamedObject>(older)->GetName();
    setup->SetAnalysisName(oldName);
    setup->SetSkipAutoPair(true);

    newAnalysis->SetManualPairing(true);
    Rtl::As<AnalysisModel::IBaseAnalysis>(Intf<IRelQuantAnalysis>(newAnalysis))
        ->SetNotes(Rtl::As<AnalysisModel::IBaseAnalysis>(older)->GetNotes());
    newAnalysis->SetCorrectionFactor(plainGroup->GetCorrectionFactor());
    newAnalysis->SetMultiplicationFactor(plainGroup->GetMultiplicationFactor());
    // The genes read below come from the initialized analysis, so the sample names and the set-up
    // must be complete by now.
    Rtl::As<AnalysisModel::IBaseAnalysis>(Intf<IRelQuantAnalysis>(newAnalysis))->Initialize(setup.get());

    // The genes. Without a gene of that name a side's index stays -1 and adds no samples (logged below).
    std::int32_t targetIndex = -1, referenceIndex = -1;
    Intf<IRelQuantDataList> genes = newAnalysis->GetData();
    for (std::int32_t i = 0; i < ItemCountOf(genes.get()); ++i) {
        Intf<IRelQuantData> gene = genes->GetData(i);
        const std::string name = gene->GetGeneInfo()->GetTargetName();
        // Genes are told apart by name and not by index, as their order in the list is not relied
        // on.
        if (name == "Target") {
            targetIndex = i;
            Configure(gene->GetQuant().get(), target.get(), plainGroup->GetMode());
        } else if (name == "Reference") {
            referenceIndex = i;
            Configure(gene->GetQuant().get(), reference.get(), plainGroup->GetMode());
        }
    }

    // The pairings. Each sample added and each check reads its gene's replicate groups, and no sample of a gene
    // changes from here on: the groups are worked out once per gene.
    TReplicateGroupsHeld replicateGroups;
    // Starts from an empty set, so that afterwards the pairings are those of the older group.
    newAnalysis->ClearPairs();
    // This is the state of the whole older analysis; it decides whether stored ratios are copied,
    // while the pairings themselves are recreated either way.
    const bool calculated = Rtl::As<AnalysisModel::IBaseAnalysis>(older)->GetCalculated();
    Intf<IEMList> oldPairings = Rtl::As<IEMList>(plainGroup->GetPairings());
    for (std::int32_t p = 0; p < oldPairings->GetCount(); ++p) {
        Intf<IRQSCPairing> old = Rtl::As<IRQSCPairing>(oldPairings->GetItems(p));
        Intf<IRQPairing> oldPlain = Rtl::As<IRQPairing>(old);
        const std::string name = Rtl::As<IEMNamedObject>(old)->GetName();
        Intf<IRelQuantPairing> pairing = newAnalysis->CreatePairing(name);
        // Translates stored positions into samples of one gene. A side without a gene has index -1
        // and adds nothing, and a position the gene's list does not hold is skipped.
        auto add = [&](const Intf<IIntegerList>& positions, std::int32_t index) {
            if (index < 0) return;
            Intf<IRelQuantData> gene = genes->GetData(index);
            Intf<AnalysisModel::IAnalysisSampleList> list = Rtl::As<AnalysisModel::ISampleAnalysis>(gene->GetQuant())->GetSampleList();
            for (std::int32_t i = 0; positions && i < positions->GetCount(); ++i) {
                const std::int32_t at = list->IndexOfPosition(positions->GetItems(i));
                if (at >= 0) pairing->AddSample(gene->GetSample(at).get(), index);
            }
        };
        // Calibrators and samples go into the same pairing; the index passed along tells only the
        // gene.
        add(old->GetCalibratorReferences(), referenceIndex);
        add(old->GetCalibratorTargets(), targetIndex);
        add(old->GetReferences(), referenceIndex);
        add(old->GetTargets(), targetIndex);
        Rtl::As<IEMNamedObject>(pairing)->SetName(name);
        Intf<IRelQuantResultList> results;
        // The result list comes from TRelQuantAnalysis alone; with another implementation results
        // stays null.
        if (auto* current = dynamic_cast<TRelQuantAnalysis*>(Rtl::As<IEMRoot>(Intf<IRelQuantAnalysis>(newAnalysis))->GetObject()))
            results = current->AddPairingResults(pairing.get(), false, false);
        else
            newAnalysis->AddPairing(pairing.get(), false, false);
        std::string reason;
        // An invalid pairing is logged by name and kept, so the user still finds it after the
        // conversion.
        if (!pairing->IsValid(reason))
            if (Intf<IErrorHandler> handler = Errors())
                handler->SilentError(7228, NelkoES_Warning, "Pairing " + name + " is invalid - \"" + reason + "\".", 0);
        // Set per pairing, since its factors may differ from the group's set above.
        pairing->SetCorrectionFactor(oldPlain->GetCorrectionFactor());
        pairing->SetMultiplicationFactor(oldPlain->GetMultiplicationFactor());
        const std::int32_t count = ItemCountOf(results.get());
        if (!calculated || count == 0) continue;
        Intf<IRQSCSampleList> targetSamples = target->GetSamples(), referenceSamples = reference->GetSamples();
        // Copies stored values instead of calculating them; the status and errors are converted
        // after the ratios, Cp values and calls they go with.
        auto fill = [&](const Intf<IRelQuantResult>& result, bool calibrator) {
            Intf<IRelQuantResultConvert> convert = Rtl::As<IRelQuantResultConvert>(result);
            if (calibrator) {
                const double ratio = oldPlain->GetCalibratorConcentrationRatio();
                convert->SetConcentrationRatio(ratio);
                convert->SetConcentrationRatioSTD(oldPlain->GetCalibratorConcentrationRatioError());
                // A calibrator divided by itself gives 1; without a positive ratio the normalized
                // value is left unset.
                if (ratio > 0.0) convert->SetNormalizedRatio(1.0);
                // The medians are taken from the older sample lists, over the positions stored in
                // the pairing.
                convert->SetReferenceCP(referenceSamples->GetMedianCrossingPoint(old->GetCalibratorReferences().get()));
                convert->SetTargetCP(targetSamples->GetMedianCrossingPoint(old->GetCalibratorTargets().get()));
            } else {
                convert->SetConcentrationRatio(oldPlain->GetConcentrationRatio());
                convert->SetConcentrationRatioSTD(oldPlain->GetConcentrationRatioError());
                convert->SetNormalizedRatio(oldPlain->GetNormalizedRatio());
                convert->SetNormalizedRatioSTD(oldPlain->GetNormalizedRatioError());
                convert->SetReferenceCP(referenceSamples->GetMedianCrossingPoint(old->GetReferences().get()));
                convert->SetTargetCP(targetSamples->GetMedianCrossingPoint(old->GetTargets().get()));
            }
            convert->SetReferenceCall(CallOf(oldPlain->GetReferenceCall()));
            convert->SetTargetCall(CallOf(oldPlain->GetTargetCall()));
            convert->ConvertStatus();
            convert->ConvertErrors();
        };
        // Two results are the calibrator at index 0 and the sample at index 1; a single result at
        // index 0 is the sample's.
        if (count == 2) fill(results->GetResults(0), true);
        fill(results->GetResults(count - 1), false);
    }

    // Channels of no gene lose their side.
    for (std::int32_t i = 0; i < infos->GetSampleInfoCount(); ++i) {
        Intf<ISampleInfo> info = infos->GetSampleInfo(i);
        for (std::int32_t j = 0; j < infos->GetActiveChannelCount(); ++j)
            if (!IsGeneName(TargetNameOf(info.get(), j)))
                if (Intf<IRelQuantTargetTypeProperty> side = PropertyAs<IRelQuantTargetTypeProperty>(info.get(), "Target Type", j))
                    side->SetTargetType(dtNone);
    }
    // One message for the whole conversion, however many samples were changed.
    if (typesChanged)
        if (Intf<IErrorHandler> handler = Errors())
            handler->ErrorOccured(7126, NelkoES_Warning, "Abs Quant sample types were changed to support conversion of RelQuant Analysis.", 0);
}

} // namespace RelQuantTransfer
