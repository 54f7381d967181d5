/*
 * Keeps the gene records of a relative quantification analysis, narrows an experiment to chosen
 * samples, collects sample data through visitors and groups the results of pairings.
 * TPairingVisitor sorts samples into target and reference lists, for unknowns and calibrators, and
 * its BeforeVisit must run before VisitData because it creates those lists.
 * TRelQuantResultContainer puts each pairing into the first TRelQuantResultGroup whose calibrator
 * samples fit, or into a new one. The groups hold the results; the container's flat list only
 * refers to them and is rebuilt by UpdateList when pairings change. For that reason only the
 * groups are streamed, and the list is filled again after loading.
 */
#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/relquant/model/impRelQuantAnalysis.h"

#include "analysis/relquant/model/impRelQuantSetup.h"
#include "analysis/quantification/quant/intQuantAnalysisSample.h"
#include "model/intPropertyTypes.h"
#include "model/samples/impZDSampleInfo.h"

#include "foundation/base/objects/QblDataList.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"
#include "model/uModelClassIds.h"

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::Intf;

namespace RelQuantModel {

namespace {
Intf<IIntegerList> NewIntegerList() { return Intf<IIntegerList>(static_cast<IIntegerList*>(Rtl::New<TIntegerList>())); }

IQblStreamable* Streamable(Rtl::IInterface* x) {
    Intf<IQblStreamable> s = x ? Rtl::Supports<IQblStreamable>(x) : nullptr;
    return s.get(); // held by the caller's reference to x
}

// While loading, the owner handed in serves as the context. An owner that is no data source gives
// null, and the callers then skip the step that needs it.
Intf<IExperimentDataSource> DataSourceOf(Rtl::TObject* context) {
    return context ? context->GetInterface<IExperimentDataSource>() : nullptr;
}

Intf<IDetectionFormat> FormatOf(IExperimentDataSource* data) {
    Intf<IBaseRunProgramList> programs = RunProgramsOf(data);
    return programs ? programs->GetDetectionFormat() : nullptr;
}
} // namespace

// ---- TGeneInfo

void TGeneInfo::Constructed() {
    TEMRoot::Constructed();
    // The ratio and the position list are created here because loading reads into existing objects
    // and EquivalentTo uses the positions without a null test.
    FChannelRatio = Rtl::As<IChannelRatio>(intDUDuvModelSvc::ExpModel()->CreateObject("ChannelRatio", AsEMRoot(), ""));
    FSamplePositions = NewIntegerList();
}

bool TGeneInfo::EquivalentTo(IIntfPersistent* other) {
    if (!TEMRoot::EquivalentTo(other)) return false;
    Intf<IGeneInfo> info = other ? Rtl::Supports<IGeneInfo>(other) : nullptr;
    // Data type, target name and sample positions decide here; the channel ratio and the external
    // data flag are not compared.
    if (!info || info->GetDataType() != FDataType || info->GetTargetName() != FTargetName) return false;
    Intf<IIntegerList> positions = info->GetSamplePositions();
    return positions && FSamplePositions->EquivalentTo(positions.get());
}

void TGeneInfo::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // The channel ratio's channels resolve against the experiment's detection format.
    if (Intf<IExperimentDataSource> data = DataSourceOf(owner))
        if (Intf<IDetectionFormat> format = FormatOf(data.get())) FChannelRatio->Initialize(format.get(), true, false);
    // Names and order of the reads mirror SaveToStream, so a field added there needs its read at
    // the same place here. The plain fields hand in their current value as the default.
    reader->ReadObject(Streamable(FChannelRatio.get()), this, "ChannelRatio");
    FDataType = static_cast<TRelQuantDataType>(reader->ReadEnum(Rtl::TypeInfo<TRelQuantDataType>(), "RQDataType", FDataType));
    reader->ReadObject(Streamable(FSamplePositions.get()), this, "RQSamplePositions");
    FTargetName = reader->ReadString("RQTargetName", FTargetName);
    FExternalData = reader->ReadBoolean("ExternalData", FExternalData);
}

void TGeneInfo::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteObject(Streamable(FChannelRatio.get()), this, "ChannelRatio");
    writer->WriteEnum(Rtl::TypeInfo<TRelQuantDataType>(), FDataType, "RQDataType");
    writer->WriteObject(Streamable(FSamplePositions.get()), this, "RQSamplePositions");
    writer->WriteString(FTargetName, "RQTargetName");
    writer->WriteBoolean(FExternalData, "ExternalData");
}

// ---- TGeneInfoList

Intf<IGeneInfo> TGeneInfoList::GetGeneInfo(std::int32_t index) { return Rtl::Supports<IGeneInfo>(GetItems(index)); }

// All four values together form the key. The search runs from the end, so among equal entries the
// one with the highest index is found; -1 means none.
std::int32_t TGeneInfoList::IndexOfGeneInfo(const std::string& targetName, std::int32_t numeratorIndex,
                                            TRelQuantDataType dataType, bool externalData) {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
        Intf<IGeneInfo> info = GetGeneInfo(i);
        Intf<IChannelRatio> ratio = info ? info->GetChannelRatio() : nullptr;
        // An entry without a channel ratio cannot match, as its numerator is unknown.
        if (ratio && info->GetTargetName() == targetName && ratio->GetNumeratorIndex() == numeratorIndex &&
            info->GetDataType() == dataType && info->GetExternalData() == externalData)
            return i;
    }
    return -1;
}

// Works like the search by index, but identifies the channel by its wavelength description. An
// entry whose ratio has no numerator channel is passed over.
std::int32_t TGeneInfoList::IndexOfGeneInfo(const std::string& targetName, const std::string& numeratorName,
                                            TRelQuantDataType dataType, bool externalData) {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
        Intf<IGeneInfo> info = GetGeneInfo(i);
        Intf<IChannelRatio> ratio = info ? info->GetChannelRatio() : nullptr;
        Intf<IChannel> numerator = ratio ? ratio->GetNumerator() : nullptr;
        if (numerator && info->GetTargetName() == targetName && numerator->GetWaveLengthsDescription() == numeratorName &&
            info->GetDataType() == dataType && info->GetExternalData() == externalData)
            return i;
    }
    return -1;
}

Intf<IGeneInfo> TGeneInfoList::FindGeneInfo(const std::string& targetName, std::int32_t numeratorIndex,
                                            TRelQuantDataType dataType, bool externalData) {
    const std::int32_t index = IndexOfGeneInfo(targetName, numeratorIndex, dataType, externalData);
    return index >= 0 ? GetGeneInfo(index) : nullptr;
}

std::int32_t TGeneInfoList::AddGeneInfo(const std::string& targetName, IDetectionFormat* format,
                                        std::int32_t numeratorIndex, TRelQuantDataType dataType, bool externalData) {
    // The test precedes any creation, so a refused duplicate leaves the list as it was. Only the
    // whole key counts: "GeneA" with numerator 0 and "GeneA" with numerator 1 may stand side by
    // side.
    if (FindGeneInfo(targetName, numeratorIndex, dataType, externalData))
        throw EBaseAnalysis(NelkoFmt, "A Gene Info with Target Name %s, NumeratorIndex %d and DataType %s already exists",
                            {targetName, numeratorIndex, DataTypeMessageText(dataType)}, 7179, NelkoES_Warning,
                            "Cannot add a duplicate GeneInfo.");
    Intf<IEMRoot> item = intDUDuvModelSvc::ExpModel()->CreateObject("GeneInfo", nullptr, "");
    Intf<IGeneInfo> info = Rtl::As<IGeneInfo>(item);
    // The ratio gets the detection format before the numerator index, because its channels resolve
    // against that format.
    info->GetChannelRatio()->Initialize(format, true, false);
    info->GetChannelRatio()->SetNumeratorIndex(numeratorIndex);
    info->SetDataType(dataType);
    info->SetTargetName(targetName);
    info->SetExternalData(externalData);
    // The info joins the list only with its key fields filled, so the index searches can match it
    // from the start.
    return Add(item.get(), true);
}

// ---- TUpdateGroupInfo and TRelQuantCalibratorInfo

TUpdateGroupInfo::TUpdateGroupInfo(TRelQuantDataType dataType, std::string targetName, std::int32_t channel)
    : FDataType(dataType), FTargetName(std::move(targetName)), FChannel(channel), FSamplePositions(NewIntegerList()) {}

void TRelQuantCalibratorInfo::Initialize(const std::string& samplePosition, const std::string& sampleName,
                                         const std::string& targetName, std::int32_t cpHigh, std::int32_t cpLow,
                                         std::int32_t channel, bool isExternal) {
    FSamplePosition = samplePosition;
    FSampleName = sampleName;
    FTargetName = targetName;
    FCpHigh = cpHigh;
    FCpLow = cpLow;
    FChannel = channel;
    FIsExternal = isExternal;
}

// ---- TRelQuantExpDataSource

void TRelQuantExpDataSource::Wrap(IExperimentDataSource* source) {
    // Wrapping the same source again must change nothing; otherwise it would be released and taken
    // into use once more.
    if (source == FSource.get()) return;
    // Use and release are paired for sources that support them. Wrapping A, then B, then null
    // gives use A, release A, use B, release B.
    if (Intf<IExperimentDataSourceImpl> old = FSource ? Rtl::Supports<IExperimentDataSourceImpl>(FSource) : nullptr)
        old->ReleaseDataSource();
    FSource = source;
    if (Intf<IExperimentDataSourceImpl> impl = source ? Rtl::Supports<IExperimentDataSourceImpl>(source) : nullptr)
        impl->UseDataSource();
}

void TRelQuantExpDataSource::BeforeDestruction() {
    // Wrapping null releases the last source, which would otherwise stay marked as in use after
    // this object is gone.
    Wrap(nullptr);
    TEMRoot::BeforeDestruction();
}

void TRelQuantExpDataSource::Initialize(IExperimentDataSource* source, ISampleSubset* subset) {
    Wrap(source);
    // A subset list of the same class as the source's.
    Intf<IEMList> theirs = source ? source->GetSubsets() : nullptr;
    Intf<IObjectClass> listClass = theirs ? theirs->GetObjectClass() : nullptr;
    // Without a source, or with one that has no subset list, the standard subset list class is
    // used.
    Intf<IEMRoot> made = listClass ? intDUDuvModelSvc::ExpModel()->CreateObject(listClass.get(), AsEMRoot(), "")
                                   : intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubsetList", AsEMRoot(), "");
    FSubsets = Rtl::As<IEMList>(made);
    // The default subset over the chosen samples: all of its master list, which is the given subset's samples.
    Intf<ISampleList> master = subset ? subset->GetSampleList() : nullptr;
    // Without a given subset, or with one that has no sample list, all samples of the source are
    // taken. If there is no source either, the subset list is left without a default subset.
    if (!master && source) master = Rtl::Supports<ISampleList>(source->GetSamples());
    if (master) Rtl::As<ISampleSubsetList>(FSubsets)->CreateDefaultSubset(master.get(), SubsetName);
}

// This and the following getters pass the question on to the wrapped source and give null when
// there is none.
Intf<IAnlsAndSampleInfo> TRelQuantExpDataSource::GetAnlsAndSampleInfo() {
    return FSource ? FSource->GetAnlsAndSampleInfo() : nullptr;
}
Intf<IBaseRun> TRelQuantExpDataSource::GetRun() { return FSource ? FSource->GetRun() : nullptr; }
// These are all samples of the source. The restriction to the chosen samples exists only in
// FSubsets, so code that needs it must go through the subsets.
Intf<IEMList> TRelQuantExpDataSource::GetSamples() { return FSource ? FSource->GetSamples() : nullptr; }
Intf<IEMList> TRelQuantExpDataSource::GetColorCompensations() {
    return FSource ? FSource->GetColorCompensations() : nullptr;
}
Intf<Rtl::IInterface> TRelQuantExpDataSource::GetSelectorInfo() { return FSource ? FSource->GetSelectorInfo() : nullptr; }
void TRelQuantExpDataSource::AddExtData(IExperimentDataSource* data) {
    if (FSource) FSource->AddExtData(data);
}
Intf<IExperimentDataSource> TRelQuantExpDataSource::FindExtData(const std::string& name, double time) {
    return FSource ? FSource->FindExtData(name, time) : nullptr;
}

// Persistence, modification time, name and UID are those of the wrapped source, so the wrapper has
// no identity of its own here.
bool TRelQuantExpDataSource::GetIsPersistent() { return intExternalData::SourceIsPersistent(FSource.get()); }
double TRelQuantExpDataSource::GetLastModified() { return intExternalData::SourceLastModified(FSource.get()); }
std::string TRelQuantExpDataSource::GetName() { return intExternalData::SourceName(FSource.get()); }
std::string TRelQuantExpDataSource::GetUID() { return intExternalData::SourceUID(FSource.get()); }

Intf<ICalculator> TRelQuantExpDataSource::GetCalculator(const std::string& name) {
    Intf<IExperimentDataSourceInfo> info = FSource ? Rtl::Supports<IExperimentDataSourceInfo>(FSource) : nullptr;
    // A source that offers the info interface has the final say, even if it answers null. The
    // calculator manager is asked only for sources without that interface.
    if (info) return info->GetCalculator(name);
    Intf<ICalculatorMgrAware> aware = FSource ? Rtl::Supports<ICalculatorMgrAware>(FSource) : nullptr;
    Intf<ICalculatorMgr> manager = aware ? aware->GetCalculatorMgr() : nullptr;
    return manager ? manager->GetCalculator(name) : nullptr;
}

Intf<ICalculatorMgr> TRelQuantExpDataSource::GetCalculatorMgr() {
    Intf<ICalculatorMgrAware> aware = FSource ? Rtl::Supports<ICalculatorMgrAware>(FSource) : nullptr;
    return aware ? aware->GetCalculatorMgr() : nullptr;
}

Intf<IExpModelExtension> TRelQuantExpDataSource::GetModelExtension() {
    Intf<IEMRoot> root = FSource ? Rtl::Supports<IEMRoot>(FSource) : nullptr;
    // The wrapped source's extension takes precedence and is returned even when null; the
    // inherited one serves only if there is no source or it is no model root.
    return root ? root->GetModelExtension() : TEMRoot::GetModelExtension();
}

Intf<ISampleList> TRelQuantExpDataSource::GetMasterList() {
    Intf<IMasterListSource> source = FSource ? Rtl::Supports<IMasterListSource>(FSource) : nullptr;
    // A source that knows its master list decides alone; the plain sample list is used only for
    // sources without that interface.
    if (source) return source->GetMasterList();
    return FSource ? Rtl::Supports<ISampleList>(FSource->GetSamples()) : nullptr;
}

void TRelQuantExpDataSource::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // The source has to be wrapped before the subsets are read, because they are read with this
    // object as their owner and its getters answer from the source.
    if (Intf<IExperimentDataSource> data = DataSourceOf(owner)) Wrap(data.get());
    // An object being loaded need not have gone through Initialize, so the list to read into may
    // still have to be created.
    if (!FSubsets) FSubsets = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubsetList", AsEMRoot(), ""));
    // Streams before version 2 hold the same list under the name "Samples".
    reader->ReadObject(Streamable(FSubsets.get()), this, version < 2 ? "Samples" : "SubsetList");
}

void TRelQuantExpDataSource::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    // Only the subsets are written. The source itself is not stored and is taken from the owner
    // again on loading.
    writer->WriteObject(Streamable(FSubsets.get()), this, "SubsetList");
}

// ---- Visitors

namespace {
template <class T>
Intf<T> NewModelObject(const std::string& classId) {
    return Rtl::As<T>(intDUDuvModelSvc::ExpModel()->CreateObject(classId, nullptr, ""));
}

std::int32_t EMCount(Rtl::IInterface* list) {
    Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return items ? items->GetCount() : 0;
}

Intf<IProperty> SampleProperty(QuantModel::IQuantAnalysisSample* sample, const std::string& name) {
    return sample ? sample->GetSampleChannelProperty(name) : nullptr;
}
} // namespace

void TPairingVisitor::BeforeVisit(IRelQuantAnalysis*) {
    // Each visit starts with four new lists, so nothing is left over from an earlier one.
    FTarget = NewModelObject<ITargetGroupingList>("TargetGroupingList");
    FTargetCalib = NewModelObject<ITargetGroupingList>("TargetGroupingList");
    FRef = NewModelObject<ITargetGroupingList>("TargetGroupingList");
    FRefCalib = NewModelObject<ITargetGroupingList>("TargetGroupingList");
}

// Sorts each usable sample by role and files it under its target, then under its sample name, then
// as a location. An unknown sample "S1" at position 3 with the target gene "GeneA" ends up in
// FTarget under "GeneA", "S1", as position 3 with this data index.
void TPairingVisitor::VisitData(IRelQuantData* data, std::int32_t dataIndex, IPairingSampleInfoList*) {
    Intf<QuantModel::IBaseQuantAnalysis> quant = data ? data->GetQuant() : nullptr;
    Intf<ISampleSubset> subset = quant ? Rtl::As<ISubsetAnalysis>(quant)->GetSubset() : nullptr;
    Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    Intf<IExperimentDataSource> expData = quant->GetExpData();
    Intf<IAnlsAndSampleInfo> infos = expData ? expData->GetAnlsAndSampleInfo() : nullptr;
    const std::int32_t channel = quant->GetChannelRatio() ? quant->GetChannelRatio()->GetNumeratorIndex() : 0;
    const std::int32_t count = EMCount(samples.get());
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<QuantModel::IQuantAnalysisSample> sample = quant->GetQuantSample(i);
        const std::string target = sample->GetTargetName();
        Intf<IProperty> typeProperty = SampleProperty(sample.get(), "Target Type");
        Intf<IRelQuantTargetTypeProperty> targetType =
            typeProperty ? Rtl::Supports<IRelQuantTargetTypeProperty>(typeProperty) : nullptr;
        Intf<IProperty> kindProperty = SampleProperty(sample.get(), "Quantification Sample Type");
        Intf<QuantModel::IQuantSampleTypeProperty> kind =
            kindProperty ? Rtl::Supports<QuantModel::IQuantSampleTypeProperty>(kindProperty) : nullptr;
        // The type set for the channel takes precedence; the sample's own type is used only when
        // that property is missing.
        const QuantModel::TQuantSampleType sampleType = kind ? kind->GetSampleType() : sample->GetSampleType();
        // Negative samples and standards are left out before the conflict check, so their target
        // names cannot cause a conflict.
        if (sampleType == QuantModel::qsNegative || sampleType == QuantModel::qsStandard) continue;
        std::int32_t position = samples->GetSampleItems(i)->GetPosition();
        Intf<ISampleInfo> info = infos ? infos->GetSampleInfo(position) : nullptr;
        // A replicate is filed under the position of its base sample: sample 7 marked as a
        // replicate of 3 counts as position 3. A negative value means no base sample, and the own
        // position stays.
        Intf<IProperty> replicate = info ? info->PropertyByType("Replicate of", -1) : nullptr;
        if (Intf<IGeneralReplicateProperty> of = replicate ? Rtl::Supports<IGeneralReplicateProperty>(replicate) : nullptr)
            if (of->GetReplOf() >= 0) position = of->GetReplOf();
        const TRelQuantDataType type = targetType ? targetType->GetTargetType() : dtNone;
        if (!target.empty()) {
            // A target name may serve in one role only, so each role looks into both lists of the
            // other one. The lists keep growing from one VisitData call to the next, which also
            // finds clashes between different data. Samples without a target name are not checked.
            const bool conflict = type == dtTarget ? FRef->FindTargetGrouping(target) || FRefCalib->FindTargetGrouping(target)
                                  : type == dtReference
                                      ? FTarget->FindTargetGrouping(target) || FTargetCalib->FindTargetGrouping(target)
                                      : false;
            if (conflict)
                throw EBaseAnalysis("Target \"" + target + "\" is used in both target and reference samples.", 7178,
                                    NelkoES_Warning);
        }
        // Samples with neither role are not paired.
        if (type == dtNone) continue;
        Intf<ITargetGroupingList> list;
        std::string group;
        if (sampleType == QuantModel::qsUnknown) {
            list = type == dtTarget ? FTarget : FRef;
            // The position already points to the base sample here, so replicates take its name and
            // land in its group even if they are named differently themselves.
            Intf<ISampleInfo> base = infos ? infos->GetSampleInfo(position) : nullptr;
            Intf<IProperty> name = base ? base->PropertyByType("Sample Name", -1) : nullptr;
            group = name ? name->GetAsString() : std::string();
        } else {
            // All remaining sample types count as calibrators and share one group per target,
            // whatever their sample names are.
            list = type == dtTarget ? FTargetCalib : FRefCalib;
            group = "Calibrator";
        }
        Intf<ITargetGrouping> targetGrouping = list->FindTargetGrouping(target);
        // Groupings are created on first use and joined to the list at once, so the next sample
        // with the same target finds this one instead of making a second.
        if (!targetGrouping) {
            targetGrouping = NewModelObject<ITargetGrouping>("TargetGrouping");
            targetGrouping->Initialize(target);
            Rtl::As<IEMList>(list)->Add(Rtl::As<IEMRoot>(targetGrouping).get(), true);
        }
        Intf<ISampleGroupingList> groupings = targetGrouping->GetSampleGroupings();
        Intf<ISampleGrouping> sampleGrouping = groupings->FindSampleGrouping(group);
        if (!sampleGrouping) {
            sampleGrouping = NewModelObject<ISampleGrouping>("SampleGrouping");
            sampleGrouping->Initialize(group);
            Rtl::As<IEMList>(groupings)->Add(Rtl::As<IEMRoot>(sampleGrouping).get(), true);
        }
        Intf<IPairingSampleInfoList> locations = sampleGrouping->GetSampleLocations();
        // Replicates arrive with the same base position, so this test keeps a single entry for
        // them. The data index is part of the key: position 3 in data 0 and position 3 in data 1
        // are two locations.
        if (locations->IndexOfSampleInfo(position, dataIndex) < 0) locations->AddSampleInfo(position, dataIndex, channel);
    }
}

void TResultVisitor::BeforeVisit(IRelQuantAnalysis*) {
    // Unlike the lists of the pairing visitor, existing results are kept, so a further visit
    // appends to them.
    if (!FResults) FResults = Intf<IResultsInfoList>(static_cast<IResultsInfoList*>(Rtl::New<TResultsInfoList>()));
}

void TResultVisitor::VisitData(IRelQuantData* data, std::int32_t dataIndex, IPairingSampleInfoList* samples) {
    Intf<QuantModel::IBaseQuantAnalysis> quant = data ? data->GetQuant() : nullptr;
    if (!quant || !samples) return;
    Intf<IAnalysisSampleList> list = quant->GetSampleList();
    Intf<IQblInterfaceList> results = Rtl::As<IQblInterfaceList>(FResults);
    for (std::int32_t i = 0; i < EMCount(samples); ++i) {
        Intf<IPairingSampleInfo> info = samples->GetPairingSampleInfo(i);
        // The list may name samples of several data; those of other data are left to the call with
        // their index.
        if (info->GetDataIndex() != dataIndex) continue;
        // The entries name base positions, and this turns each back into the positions of its
        // replicates, so that every replicate found in the analysis gets its own result.
        Intf<IIntegerList> positions = data->GetReplicatePositions(info->GetBasePosition(), true);
        for (std::int32_t k = 0; k < positions->GetCount(); ++k) {
            const std::int32_t p = positions->GetItems(k);
            // GetQuantSample wants an index in the analysis' list and not a position, hence the
            // lookup. Positions that are not part of this analysis are skipped.
            const std::int32_t at = list->IndexOfPosition(p);
            if (at < 0) continue;
            Intf<QuantModel::IQuantAnalysisSample> sample = quant->GetQuantSample(at);
            Intf<IResultsInfo> made(static_cast<IResultsInfo*>(Rtl::New<TResultsInfo>(
                p, dataIndex, sample->GetCp(), sample->GetCall(), sample->GetConcentrationState(), sample->GetTargetName())));
            results->AddInterface(made.get());
        }
    }
}

void TSampleTypeVisitor::BeforeVisit(IRelQuantAnalysis* analysis) {
    // One entry for every sample of the experiment behind the analysis' subset.
    Intf<ISubsetAnalysis> subsetAnalysis = analysis ? Rtl::Supports<ISubsetAnalysis>(analysis) : nullptr;
    // The master list is used rather than the subset's own samples, so positions outside the
    // subset get an entry too. Without one, the experiment's samples take its place.
    Intf<ISampleSubset> subset = subsetAnalysis ? subsetAnalysis->GetSubset() : nullptr;
    Intf<ISampleList> master = subset ? subset->GetMasterList() : nullptr;
    if (!master && analysis && analysis->GetExpData())
        master = Rtl::Supports<ISampleList>(analysis->GetExpData()->GetSamples());
    // The types are indexed by position, so the highest position sets the size: samples at 0, 5
    // and 9 need 10 entries, not 3.
    std::int32_t size = 0;
    if (master)
        for (std::int32_t p : master->GetSamplePositions()) size = std::max(size, p + 1);
    // Positions that no data covers later keep the type negative.
    FSampleTypes.assign(static_cast<std::size_t>(std::max(size, EMCount(master.get()))), QuantModel::qsNegative);
}

void TSampleTypeVisitor::VisitData(IRelQuantData* data, std::int32_t, IPairingSampleInfoList*) {
    // Only data of the wanted channel count. If several of them hold the same position, the one
    // visited last sets its type.
    if (!data || data->GetChannelIndex() != FChannelIndex) return;
    for (std::int32_t i = 0; i < data->GetSampleCount(); ++i) {
        Intf<QuantModel::IQuantAnalysisSample> sample = data->GetSample(i)->GetQuantSample();
        const std::int32_t position = sample ? sample->GetPosition() : -1;
        if (position < 0) continue;
        // A position beyond the prepared range enlarges the list, and the gap is filled with
        // negative as in BeforeVisit.
        if (static_cast<std::size_t>(position) >= FSampleTypes.size())
            FSampleTypes.resize(static_cast<std::size_t>(position) + 1, QuantModel::qsNegative);
        FSampleTypes[static_cast<std::size_t>(position)] = sample->GetSampleType();
    }
}

// ---- Result groups and container

namespace {
Intf<IRelQuantResultList> NewResultList() { return NewModelObject<IRelQuantResultList>("ResultList"); }

// A missing list on either side counts as different, even when both are missing.
bool SameSamples(IPairingSampleInfoList* a, IPairingSampleInfoList* b) {
    Intf<IIntfPersistent> x = a ? Rtl::Supports<IIntfPersistent>(a) : nullptr;
    Intf<IIntfPersistent> y = b ? Rtl::Supports<IIntfPersistent>(b) : nullptr;
    return x && y && x->EquivalentTo(y.get());
}

// Returns a plain pointer without a reference of its own, so the caller must hold x for as long as
// the pointer is used.
IEMRoot* ResultRoot(Rtl::IInterface* x) { return x ? Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(x)).get() : nullptr; }
} // namespace

void TRelQuantResultGroup::Constructed() {
    FUnknowns = Rtl::As<IRelQuantResultList>(intDUDuvModelSvc::ExpModel()->CreateObject("ResultList", AsEMRoot(), ""));
    TEMRoot::Constructed();
}

// A group with a calibrator takes only pairings with the same calibrator references and the same
// calibrator targets. A group without one takes any pairing while it is empty, and after that only
// pairings that have no calibrator samples at all.
bool TRelQuantResultGroup::PairingBelongs(IRelQuantPairing* pairing) {
    if (!pairing) return false;
    if (FCalibrator)
        return SameSamples(pairing->GetCalibratorReferences().get(), FCalibrator->GetCalibratorReferences().get()) &&
               SameSamples(pairing->GetCalibratorTargets().get(), FCalibrator->GetCalibratorTargets().get());
    if (FUnknowns->GetCount() == 0) return true;
    return EMCount(pairing->GetCalibratorReferences().get()) == 0 && EMCount(pairing->GetCalibratorTargets().get()) == 0;
}

Intf<IRelQuantResultList> TRelQuantResultGroup::AddPairing(IRelQuantPairing* pairing) {
    // Both checks run before anything is created, so a refused pairing leaves the group unchanged.
    if (!PairingBelongs(pairing))
        throw EBaseAnalysis("Pairing does not have the same calibrator's as this group, cannot add pairing to group.",
                            7182, NelkoES_Warning);
    if (!pairing->GetAnalysis())
        throw EBaseAnalysis("Pairing does not have an analysis, cannot add to a group.", 7183, NelkoES_Warning);
    Intf<IRelQuantResultList> made = NewResultList();
    // The returned list only shows the caller what was made; it must not own the results, as they
    // belong to this group.
    made->GetEMList()->SetOwnsItems(false);
    // Only the first pairing of a group can bring in the calibrator result, and only if it has
    // calibrator samples in both roles. Later pairings share that result, so for them the returned
    // list holds just the unknown.
    if (FUnknowns->GetCount() == 0 && EMCount(pairing->GetCalibratorReferences().get()) > 0 &&
        EMCount(pairing->GetCalibratorTargets().get()) > 0) {
        FCalibrator = Rtl::As<IRelQuantCalibratorResult>(
            intDUDuvModelSvc::ExpModel()->CreateObject("CalibResult", AsEMRoot(), ""));
        made->GetEMList()->Add(ResultRoot(FCalibrator.get()), true);
    }
    if (FCalibrator) FCalibrator->AddPairing(pairing);
    Intf<IRelQuantUnknownResult> unknown =
        Rtl::As<IRelQuantUnknownResult>(intDUDuvModelSvc::ExpModel()->CreateObject("UnkResult", nullptr, ""));
    unknown->SetPairing(pairing);
    unknown->SetCalibrator(FCalibrator.get());
    FUnknowns->GetEMList()->Add(ResultRoot(unknown.get()), true);
    made->GetEMList()->Add(ResultRoot(unknown.get()), true);
    return made;
}

void TRelQuantResultGroup::DeletePairing(IRelQuantPairing* pairing) {
    Intf<IEMList> unknowns = FUnknowns->GetEMList();
    for (std::int32_t i = 0; i < unknowns->GetCount(); ++i) {
        Intf<IRelQuantUnknownResult> unknown = Rtl::Supports<IRelQuantUnknownResult>(unknowns->GetItems(i));
        // The pairing is recognized by identity, not by equal content. The loop ends after the
        // deletion, because the indexes behind it have moved.
        if (unknown && unknown->GetPairing().get() == pairing) {
            unknowns->Delete(i, true);
            break;
        }
    }
    // With the last unknown the calibrator goes as well, which makes the group open to any pairing
    // again. Otherwise the calibrator drops just this pairing.
    if (unknowns->GetCount() == 0)
        FCalibrator = nullptr;
    else if (FCalibrator)
        FCalibrator->DeletePairing(pairing);
}

void TRelQuantResultGroup::Calculate() {
    // The unknowns refer to the calibrator's result, so it is calculated before them.
    if (FCalibrator) FCalibrator->Calculate();
    for (std::int32_t i = 0; i < FUnknowns->GetCount(); ++i) FUnknowns->GetResults(i)->Calculate();
}

void TRelQuantResultGroup::ClearCalculations() {
    if (FCalibrator) FCalibrator->ClearCalculations();
    for (std::int32_t i = 0; i < FUnknowns->GetCount(); ++i) FUnknowns->GetResults(i)->ClearCalculations();
}

void TRelQuantResultGroup::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    if (FUnknowns) FUnknowns->GetEMList()->Clear(notify, deep);
}

void TRelQuantResultGroup::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    // The flag tells LoadFromStream whether a calibrator follows, so it has to be written before
    // it.
    writer->WriteBoolean(static_cast<bool>(FCalibrator), "HasCalib");
    if (FCalibrator) writer->WriteObject(Streamable(FCalibrator.get()), owner, "ResultCalib");
    writer->WriteObject(Streamable(FUnknowns.get()), owner, "ResultUnknown");
}

void TRelQuantResultGroup::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // A calibrator from before the load is dropped first, so that a stream without one really
    // leaves the group without one.
    FCalibrator = nullptr;
    if (reader->ReadBoolean("HasCalib", false)) {
        // The reader creates the calibrator itself, as no object is handed in; the unknowns below
        // are read into the existing list.
        Intf<IQblStreamable> read = reader->ReadObject(owner, "ResultCalib", nullptr);
        FCalibrator = read ? Rtl::Supports<IRelQuantCalibratorResult>(read) : nullptr;
    }
    reader->ReadObject(Streamable(FUnknowns.get()), owner, "ResultUnknown");
}

void TRelQuantResultGroup::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    // The calibrator is linked only now, when both parts are loaded, so that the unknowns all
    // share the group's one calibrator object.
    for (std::int32_t i = 0; i < FUnknowns->GetCount(); ++i)
        if (Intf<IRelQuantUnknownResult> unknown = Rtl::Supports<IRelQuantUnknownResult>(FUnknowns->GetResults(i)))
            unknown->SetCalibrator(FCalibrator.get());
}

void TRelQuantResultContainer::Constructed() {
    FList = Rtl::As<IRelQuantResultList>(intDUDuvModelSvc::ExpModel()->CreateObject("ResultList", AsEMRoot(), ""));
    // The results belong to the groups. As the flat list does not own them, UpdateList can empty
    // and refill it without destroying any.
    FList->GetEMList()->SetOwnsItems(false);
    FGroups = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("EMList", AsEMRoot(), ""));
    TEMRoot::Constructed();
}

// The first group that accepts the pairing wins; null means that none fits.
Intf<IRelQuantResultGroup> TRelQuantResultContainer::GroupOf(IRelQuantPairing* pairing) {
    for (std::int32_t i = 0; i < FGroups->GetCount(); ++i) {
        Intf<IRelQuantResultGroup> group = Rtl::Supports<IRelQuantResultGroup>(FGroups->GetItems(i));
        if (group && group->PairingBelongs(pairing)) return group;
    }
    return nullptr;
}

Intf<IRelQuantResultList> TRelQuantResultContainer::AddPairing(IRelQuantPairing* pairing, bool flag) {
    Intf<IRelQuantResultGroup> group = GroupOf(pairing);
    // A new group is empty and therefore accepts any pairing. Two pairings with the same
    // calibrator samples share a group, while a third with other calibrator samples gets its own.
    if (!group) {
        group = NewModelObject<IRelQuantResultGroup>("ResultGroup");
        FGroups->Add(Rtl::As<IEMRoot>(group).get(), true);
    }
    Intf<IRelQuantResultList> made = group->AddPairing(pairing);
    UpdateList(flag);
    return made;
}

void TRelQuantResultContainer::DeletePairing(IRelQuantPairing* pairing) {
    // The group is found by the calibrator samples, so the pairing must still have those it was
    // added with. After a change of calibrators, PairingCalibratorChanged has to be used.
    Intf<IRelQuantResultGroup> group = GroupOf(pairing);
    if (!group) return;
    group->DeletePairing(pairing);
    // An empty group would match any pairing in GroupOf, so it is removed.
    if (group->GetUnknowns()->GetCount() == 0) FGroups->Remove(Rtl::As<IEMRoot>(group).get());
    UpdateList(true);
}

// Moves a pairing to the group that fits its new calibrators. GroupOf cannot find the old group,
// since the calibrator samples have already changed, so all groups are searched for the pairing
// itself.
void TRelQuantResultContainer::PairingCalibratorChanged(IRelQuantPairing* pairing) {
    // Running backwards keeps the indexes of the groups still to come valid when group g is
    // deleted.
    for (std::int32_t g = FGroups->GetCount() - 1; g >= 0; --g) {
        Intf<IRelQuantResultGroup> group = Rtl::Supports<IRelQuantResultGroup>(FGroups->GetItems(g));
        Intf<IRelQuantResultList> unknowns = group->GetUnknowns();
        for (std::int32_t i = 0; i < unknowns->GetCount(); ++i) {
            Intf<IRelQuantUnknownResult> unknown = Rtl::Supports<IRelQuantUnknownResult>(unknowns->GetResults(i));
            if (!unknown || unknown->GetPairing().get() != pairing) continue;
            unknowns->GetEMList()->Delete(i, true);
            if (unknowns->GetCount() == 0) FGroups->Delete(g, true);
            break;
        }
    }
    // Adding the pairing again picks or creates the fitting group and also rebuilds the flat list.
    AddPairing(pairing, true);
}

void TRelQuantResultContainer::Calculate() {
    // Must stay a named local: it lives to the end of the method and so spans the calculation of
    // all groups and the status update.
    TReplicateGroupsHeld held;
    for (std::int32_t i = 0; i < FGroups->GetCount(); ++i) Rtl::As<IRelQuantResultGroup>(FGroups->GetItems(i))->Calculate();
    // The status is brought up to date last, when the groups have their new results.
    Rtl::As<IResultList>(FList)->UpdateStatus();
}

void TRelQuantResultContainer::ClearCalculations() {
    for (std::int32_t i = 0; i < FGroups->GetCount(); ++i)
        Rtl::As<IRelQuantResultGroup>(FGroups->GetItems(i))->ClearCalculations();
}

// Rebuilds the flat list from the groups. A group with a calibrator is appended, calibrator first
// and then its unknowns; the unknowns of a group without one go to the top. The groups C1 with U1,
// then U2 and U3 without calibrator, give U2, U3, C1, U1.
void TRelQuantResultContainer::UpdateList(bool flag) {
    Intf<IEMList> list = FList->GetEMList();
    list->BeginUpdate();
    try {
        list->Clear(true, flag);
        for (std::int32_t g = 0; g < FGroups->GetCount(); ++g) {
            Intf<IRelQuantResultGroup> group = Rtl::As<IRelQuantResultGroup>(FGroups->GetItems(g));
            Intf<IRelQuantResultList> unknowns = group->GetUnknowns();
            if (group->GetCalibrator()) {
                list->Add(ResultRoot(group->GetCalibrator().get()), true);
                for (std::int32_t i = 0; i < unknowns->GetCount(); ++i) list->Add(unknowns->GetEMList()->GetItems(i).get(), true);
            } else {
                // Index i counts from the start of the whole list, which is what puts these
                // results before all calibrated ones.
                for (std::int32_t i = 0; i < unknowns->GetCount(); ++i) list->Insert(i, unknowns->GetEMList()->GetItems(i).get());
            }
        }
    } catch (...) {
        // BeginUpdate needs its EndUpdate on failure too, or the list would stay in its updating
        // state.
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

bool TRelQuantResultContainer::EquivalentTo(IIntfPersistent* other) {
    if (!TEMRoot::EquivalentTo(other)) return false;
    Intf<IRelQuantResultContainer> o = other ? Rtl::Supports<IRelQuantResultContainer>(other) : nullptr;
    Intf<IIntfPersistent> theirs = o ? Rtl::Supports<IIntfPersistent>(o->GetList()) : nullptr;
    // Comparing the flat lists is enough, as they are built from all groups and hold calibrators
    // as well as unknowns.
    return theirs && Rtl::As<IIntfPersistent>(FList)->EquivalentTo(theirs.get());
}

void TRelQuantResultContainer::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    if (FGroups) {
        FGroups->Clear(notify, deep);
        // The flat list still refers to the results of the cleared groups until it is rebuilt
        // here.
        UpdateList(deep);
    }
}

void TRelQuantResultContainer::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    // The flat list is not written, since it can be derived from the groups.
    writer->WriteObject(Streamable(FGroups.get()), owner, "ResultGroups");
}

void TRelQuantResultContainer::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    reader->ReadObject(Streamable(FGroups.get()), owner, "ResultGroups");
}

void TRelQuantResultContainer::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    // The groups are read by now, so the flat list can be built from them.
    UpdateList(true);
}

namespace {
// These objects register their classes during static initialization, from top to bottom, so the
// classes come before the model ids below.
const Rtl::TClassRegistrar RegisterGeneInfo(TGeneInfo::StaticClass());
const Rtl::TClassRegistrar RegisterGeneInfoList(TGeneInfoList::StaticClass());
const Rtl::TClassRegistrar RegisterCalibratorInfo(TRelQuantCalibratorInfo::StaticClass());
const Rtl::TClassRegistrar RegisterExpDataSource(TRelQuantExpDataSource::StaticClass());
const Rtl::TClassRegistrar RegisterResultContainer(TRelQuantResultContainer::StaticClass());
const Rtl::TClassRegistrar RegisterResultGroup(TRelQuantResultGroup::StaticClass());
// The first text of each entry is the id that CreateObject is called with above, for example
// "GeneInfo" or "ResultGroup", so an id must be changed in both places.
const TModelClassIdsRegistrar GeneInfoClassIds({
    {"GeneInfo", "Gene Info", "Other", &TGeneInfo::StaticClass()},
    {"GeneInfoList", "Gene Info List", "Other", &TGeneInfoList::StaticClass()},
    {"RelQuantCalibratorInfo", "Rel Quant Calibrator Info", "Other", &TRelQuantCalibratorInfo::StaticClass()},
    {"RelQuantExpDataSource", "Rel Quant Experiment Data Source", "Other", &TRelQuantExpDataSource::StaticClass()},
    {"ResultContainer", "ResultContainer", "Other", &TRelQuantResultContainer::StaticClass()},
    {"ResultGroup", "ResultGroup", "Other", &TRelQuantResultGroup::StaticClass()},
},
    // The class ids under which stored analyses name these classes.
    {{"RQAnlsData", "RelQuantExpDataSource"}, {"RQCalibratorInfo", "RelQuantCalibratorInfo"}});
} // namespace

} // namespace RelQuantModel
