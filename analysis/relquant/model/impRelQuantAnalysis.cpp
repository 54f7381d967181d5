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

#include <cmath>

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

std::string NameOf(Rtl::IInterface* x) {
    Intf<IEMNamedObject> named = x ? Rtl::Supports<IEMNamedObject>(x) : nullptr;
    return named ? named->GetName() : std::string();
}

std::int32_t CountOf(Rtl::IInterface* list) {
    Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return items ? items->GetCount() : 0;
}

Intf<IEMRoot> RootOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IEMRoot>(x) : nullptr; }
} // namespace

// ---- TRelQuantSample

void TRelQuantSample::BeforeDestruction() {
    FTargetProp = nullptr;
    FQuantSample = nullptr;
    TEMRoot::BeforeDestruction();
}

std::int32_t TRelQuantSample::GetBasePosition() { return FQuantSample ? FQuantSample->GetBasePosition() : -1; }

Intf<IRelQuantTargetTypeProperty> TRelQuantSample::GetTargetProp() {
    if (!FTargetProp && FQuantSample)
        if (Intf<IProperty> property = FQuantSample->GetSampleChannelProperty("Target Type"))
            FTargetProp = Rtl::Supports<IRelQuantTargetTypeProperty>(property);
    return FTargetProp;
}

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

bool TRelQuantSample::IsInvalidNegative() {
    return FQuantSample && FQuantSample->GetIsIncluded() && GetIsNegativeControl() &&
           FQuantSample->GetCall() != pdcNegative;
}

// ---- TRelQuantData

void TRelQuantData::Constructed() {
    TEMRoot::Constructed();
    FSamples = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("EMList", AsEMRoot(), ""));
}

std::int32_t TRelQuantData::GetChannelIndex() {
    Intf<IChannelRatio> ratio = FQuant ? FQuant->GetChannelRatio() : nullptr;
    return ratio ? ratio->GetNumeratorIndex() : 0;
}

std::string TRelQuantData::GetChannelRatio() {
    Intf<IChannelRatio> ratio = FQuant ? FQuant->GetChannelRatio() : nullptr;
    return ratio ? ratio->AsString() : std::string();
}

Intf<IStdCurve> TRelQuantData::Curve() { return FQuant ? FQuant->GetStandardCurve() : nullptr; }

double TRelQuantData::GetEfficiency() {
    Intf<IStdCurve> curve = Curve();
    return curve && curve->GetCurveType() == ctEfficiency ? curve->GetEfficiency() : 0;
}

Intf<IRelQuantSample> TRelQuantData::GetSample(std::int32_t index) {
    return Rtl::Supports<IRelQuantSample>(FSamples->GetItems(index));
}

std::int32_t TRelQuantData::GetSampleCount() { return FSamples->GetCount(); }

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

Intf<Rtl::IInterface> TRelQuantData::CpCalculation(double cp) {
    Intf<IExperimentDataSource> data = FQuant ? FQuant->GetExpData() : nullptr;
    Intf<IExperimentDataSourceInfo> info = data ? Rtl::Supports<IExperimentDataSourceInfo>(data) : nullptr;
    Intf<ICalculator> calculator = info ? info->GetCalculator("StdCurveCpCalc") : nullptr;
    if (!calculator)
        throw EBaseAnalysis("The experiment offers no standard-curve calculation.", 0, NelkoES_Warning);
    Intf<IStdCurveCpInput> input = Rtl::As<IStdCurveCpInput>(calculator->CreateInput());
    input->SetStdCurve(Curve().get());
    input->SetCps({cp});
    return calculator->Calculate(input.get());
}

double TRelQuantData::CalcConcentration(double cp) {
    Intf<IStdCurveConcOutput> output = Rtl::As<IStdCurveConcOutput>(CpCalculation(cp));
    const std::vector<double> concentrations = output->GetConcentration();
    return concentrations.empty() ? std::nan("") : concentrations.front();
}

double TRelQuantData::CalcEfficiency(double cp) {
    return Rtl::As<IStdCurveConcOutput>(CpCalculation(cp))->GetEfficiency();
}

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

Intf<IIntegerList> TRelQuantData::GetReplicatePositions(std::int32_t basePosition, bool includedOnly) {
    Intf<IIntegerList> positions(static_cast<IIntegerList*>(Rtl::New<TIntegerList>()));
    Intf<IAnalysisSampleList> list = FQuant ? FQuant->GetSampleList() : nullptr;
    const std::int32_t count = CountOf(list.get());
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IRelQuantSample> sample = GetSample(i);
        if (!sample || sample->GetBasePosition() != basePosition) continue;
        Intf<IQuantAnalysisSample> quant = FQuant->GetQuantSample(i);
        if (!includedOnly || quant->GetIsIncluded()) positions->AddInteger(quant->GetPosition());
    }
    return positions;
}

TRQSampleTypeSet TRelQuantData::GetSampleTypes() {
    TRQSampleTypeSet types;
    for (std::int32_t i = 0; i < GetSampleCount(); ++i)
        if (Intf<IRelQuantSample> sample = GetSample(i)) types.Include(sample->GetSampleType());
    return types;
}

bool TRelQuantData::HasMultiTargetInternalStandard() {
    std::string name;
    bool remembered = false;
    for (std::int32_t i = 0; i < GetSampleCount(); ++i) {
        Intf<IRelQuantSample> sample = GetSample(i);
        Intf<IQuantAnalysisSample> quant = sample ? sample->GetQuantSample() : nullptr;
        if (!quant || quant->GetSampleType() != qsStandard) continue;
        const std::string target = quant->GetTargetName();
        if (!remembered) {
            name = target;
            remembered = true;
        } else if (target != name) {
            return true;
        }
    }
    return false;
}

void TRelQuantData::Initialize(IGeneInfo* geneInfo, IRelQuantSetup* setup) {
    FGeneInfo = geneInfo;
    Rtl::Assert(!FQuant, "Cannot call " + std::string(ClassName()) + ".Initialize when the QuantAnalysis property is set",
                "impRelQuantAnalysis");
    FDataSource = Rtl::As<IExperimentDataSource>(Schema()->CreateObject("RQAnlsData", static_cast<IEMRoot*>(this), ""));
    std::int32_t programNo;
    std::string subsetName;
    Intf<IRelQuantExpDataSource> source = Rtl::As<IRelQuantExpDataSource>(FDataSource);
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
    FQuant->SetExtStdReqAnchor(false);
}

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
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t position = master->GetSampleItems(i)->GetPosition();
        std::int32_t base = position;
        Intf<ISampleInfo> info = infos ? infos->GetSampleInfo(position) : nullptr;
        Intf<IProperty> property = info ? info->PropertyByType("Replicate of", -1) : nullptr;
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
    quantSetup->SetAnalysisName("Subordinate for " + path);
    quantSetup->SetSubset(subset.get());
    quantSetup->SetProgramNo(programNo);

    Intf<IBaseQuantAnalysis> quant = Rtl::As<IBaseQuantAnalysis>(Schema()->CreateObject(
        analysisType->GetAnalysisClass().get(), static_cast<IEMRoot*>(this), quantSetup->GetAnalysisName()));
    quant->Initialize(quantSetup.get(), FGeneInfo->GetChannelRatio().get());
    SetupChildModification(RootOf(quant.get()).get());
    Intf<IBaseRun> run = FDataSource->GetRun();
    Intf<IColorCompensation> cc;
    try {
        cc = run ? run->GetColorCompObj() : nullptr;
    } catch (const EEMException&) {
        // A run that keeps no colour compensation has none active.
    }
    if (cc) quant->SelectCC(cc.get());
    return quant;
}

void TRelQuantData::SetQuant(IBaseQuantAnalysis* value) {
    if (value == FQuant.get()) return;
    FQuant = value;
    UpdateSampleList();
    Modified(AsEMRoot(), "Quant", mtUpdate);
}

void TRelQuantData::AddSample(IQuantAnalysisSample* sample) {
    Intf<IEMRoot> item = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantSampleA", FSamples.get(), "");
    Rtl::As<IRelQuantSample>(item)->Initialize(sample);
    FSamples->Add(item.get(), true);
}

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

void TRelQuantData::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMRoot::DoModified(target, propertyName, type);
    if (!FQuant || !target) return;
    if ((type == mtInsert || type == mtDeleted) && Rtl::Supports<IQuantAnalysisSample>(target))
        UpdateSampleList();
    else if (type == mtRefresh && Rtl::Supports<IAnalysisSampleList>(target))
        UpdateSampleList();
}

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

void TRelQuantData::BeforeApplyTemplate(IEMTemplate* aTemplate) {
    TEMRoot::BeforeApplyTemplate(aTemplate);
    FSavedSubset = FQuant ? FQuant->GetSubset() : nullptr;
}

void TRelQuantData::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TEMRoot::AfterApplyTemplate(aTemplate);
    if (FQuant && FSavedSubset) FQuant->SetSubset(FSavedSubset.get());
    FSavedSubset = nullptr;
}

void TRelQuantData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    const bool hasGeneInfo = static_cast<bool>(FGeneInfo);
    writer->WriteBoolean(hasGeneInfo, "HasGeneInfo");
    if (hasGeneInfo) {
        const bool external = FGeneInfo->GetExternalData();
        writer->WriteBoolean(external, "IsExternal");
        writer->WriteObject(StreamableOf(FGeneInfo.get()), this, "GeneInfo");
        if (FDataSource && external) {
            Intf<IExperimentDataSourceInfo> info = Rtl::Supports<IExperimentDataSourceInfo>(FDataSource);
            writer->WriteString(info ? info->GetUID() : std::string(), "SourceID");
            writer->WriteDateTime(info ? info->GetLastModified() : 0.0, "LastModified");
        }
        if (FDataSource) writer->WriteObject(StreamableOf(FDataSource.get()), this, "SampleData");
    }
    writer->WriteObject(StreamableOf(FQuant.get()), this, "Quant");
}

void TRelQuantData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // The analysis read over keeps a plain reference to its data source: the source it replaces must outlive
    // the analysis it replaces (locals go in reverse order).
    Intf<IExperimentDataSource> previousSource = FDataSource;
    Intf<IBaseQuantAnalysis> previousQuant = FQuant;
    const bool hasGeneInfo = reader->ReadBoolean("HasGeneInfo", false);
    bool external = false;
    if (hasGeneInfo && version >= 2) external = reader->ReadBoolean("IsExternal", false);
    if (hasGeneInfo && version < 2) {
        // The first version kept the flag only in the gene info read next.
        Intf<IQblStreamable> info = reader->ReadObject(this, "GeneInfo", StreamableOf(FGeneInfo.get()));
        if (info) FGeneInfo = Rtl::Supports<IGeneInfo>(info);
        external = FGeneInfo && FGeneInfo->GetExternalData();
    }
    if (reader->OptionsAreSet(SettingsOption)) {
        if (FQuant) FDataSource = FQuant->GetExpData();
    } else if (hasGeneInfo && external) {
        Intf<IExperimentDataSource> data = owner ? owner->GetInterface<IExperimentDataSource>() : nullptr;
        if (!data)
            throw EBaseAnalysis(NelkoFmt,
                                "aData parameter to %s.LoadFromStream does not implement the IExperimentDataSource "
                                "interface.",
                                {std::string(ClassName())}, 7166, NelkoES_Warning);
        const double lastModified = reader->ReadDateTime("LastModified", 0);
        const std::string sourceId = reader->ReadString("SourceID", "");
        Intf<IExperimentDataSource> source = data->FindExtData(sourceId, lastModified);
        Intf<IQblStreamable> read =
            reader->ReadObject(source ? RootOf(source.get())->GetObject() : nullptr, "SampleData", StreamableOf(FDataSource.get()));
        if (read) FDataSource = Rtl::Supports<IExperimentDataSource>(read);
    } else {
        Intf<IQblStreamable> read = reader->ReadObject(owner, "SampleData", StreamableOf(FDataSource.get()));
        if (read) FDataSource = Rtl::Supports<IExperimentDataSource>(read);
    }
    Rtl::TObject* context = FDataSource ? RootOf(FDataSource.get())->GetObject() : nullptr;
    if (hasGeneInfo && version >= 2) {
        Intf<IQblStreamable> info = reader->ReadObject(context, "GeneInfo", StreamableOf(FGeneInfo.get()));
        if (info) FGeneInfo = Rtl::Supports<IGeneInfo>(info);
    }
    if (reader->OptionsAreSet(SettingsOption) && FQuant) {
        reader->ReadObject(StreamableOf(FQuant.get()), context, "Quant");
    } else {
        Intf<IQblStreamable> quant = reader->ReadObject(context, "Quant", StreamableOf(FQuant.get()));
        if (quant) FQuant = Rtl::Supports<IBaseQuantAnalysis>(quant);
    }
    if (hasGeneInfo && FGeneInfo && FQuant)
        if (Intf<IChannelRatio> ratio = FQuant->GetChannelRatio()) {
            FGeneInfo->GetChannelRatio()->SetNumeratorIndex(ratio->GetNumeratorIndex());
            FGeneInfo->GetChannelRatio()->SetDenominatorIndex(ratio->GetDenominatorIndex());
        }
}

void TRelQuantData::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    UpdateSampleList();
    if (FQuant) {
        SetupChildModification(RootOf(FQuant.get()).get());
        FQuant->SetExtStdReqAnchor(false);
    }
}

namespace {
const Rtl::TClassRegistrar RegisterRelQuantData(TRelQuantData::StaticClass());
const Rtl::TClassRegistrar RegisterRelQuantSample(TRelQuantSample::StaticClass());
const TModelClassIdsRegistrar RelQuantDataClassIds({
    {"RelQuantData", "RelQuantData", "Other", &TRelQuantData::StaticClass()},
    {"RelQuantSampleA", "RelQuantSample", "Other", &TRelQuantSample::StaticClass()},
}, {{"RQAnlsData", "RelQuantExpDataSource"}});
} // namespace

} // namespace RelQuantModel
