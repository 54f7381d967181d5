#pragma once
// The genes of a relative quantification: per gene its subordinate quantification analysis over a subset of its
// own, the data source its samples come from, the gene info, and the samples classified by their role (target or
// reference; unknown, calibrator, standard or negative control). A gene also turns a Cp into the value a ratio is
// formed from: a concentration read off its standard curve, or the efficiency raised to the Cp.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "model/impDUDuvModel.h"

#include <string>

namespace RelQuantModel {

// What the tests reach of a gene beyond its interface.
struct IRelQuantDataTestAccess : Rtl::IInterface {
    TN_INTERFACE(IRelQuantDataTestAccess, "{5E0B7C1D-2A8F-4F6B-9D3E-71C4A2B8E905}");
    virtual Rtl::Intf<IGeneInfo> GetGeneInfo() = 0;
};

class TRelQuantSample : public BaseModel::TEMRoot, public IRelQuantSample {
    TN_CLASS(TRelQuantSample, BaseModel::TEMRoot, IRelQuantSample)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    void BeforeDestruction() override;

    std::int32_t GetBasePosition() override;
    bool GetIsCalibrator() override;
    bool GetIsNegativeControl() override;
    Rtl::Intf<QuantModel::IQuantAnalysisSample> GetQuantSample() override { return FQuantSample; }
    TRQSampleType GetSampleType() override;
    TRelQuantDataType GetTargetType() override;
    void Initialize(QuantModel::IQuantAnalysisSample* sample) override { FQuantSample = sample; }
    bool IsInvalidNegative() override;

    // The sample's "Target Type" property, fetched on first use; nil when it has none.
    Rtl::Intf<IRelQuantTargetTypeProperty> GetTargetProp();

private:
    Rtl::Intf<QuantModel::IQuantAnalysisSample> FQuantSample;
    Rtl::Intf<IRelQuantTargetTypeProperty> FTargetProp;
};

class TRelQuantData : public BaseModel::TEMRoot, public IRelQuantData, public IRelQuantDataTestAccess {
    TN_CLASS(TRelQuantData, BaseModel::TEMRoot, IRelQuantData, IRelQuantDataTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    std::uint16_t GetClassVersion() override { return 2; }
    void Constructed() override;

    // IRelQuantData
    std::int32_t GetChannelIndex() override;
    std::string GetChannelRatio() override;
    // The efficiency of an efficiency curve; 0 for an internal or external curve.
    double GetEfficiency() override;
    Rtl::Intf<IGeneInfo> GetGeneInfo() override { return FGeneInfo; }
    Rtl::Intf<QuantModel::IBaseQuantAnalysis> GetQuant() override { return FQuant; }
    Rtl::Intf<IRelQuantSample> GetSample(std::int32_t index) override;
    std::int32_t GetSampleCount() override;
    std::string GetStandardDesc() override;
    std::string GetTargetID() override;
    // EBaseAnalysis 7167 (Warning) unless the curve is an efficiency curve; nothing changes then.
    void SetEfficiency(double value) override;
    double GetValueForConcRatio(double cp, TRatioValueType& valueType, bool useEfficiency) override;
    Rtl::Intf<BaseRuntime::IIntegerList> GetReplicatePositions(std::int32_t basePosition, bool includedOnly) override;
    TRQSampleTypeSet GetSampleTypes() override;
    bool HasMultiTargetInternalStandard() override;
    void Initialize(IGeneInfo* geneInfo, IRelQuantSetup* setup) override;

    void SetQuant(QuantModel::IBaseQuantAnalysis* value);
    void AddSample(QuantModel::IQuantAnalysisSample* sample);
    void UpdateSampleList();
    // Through the experiment's "StdCurveCpCalc" over the gene's standard curve.
    double CalcConcentration(double cp);
    double CalcEfficiency(double cp);
    Rtl::Intf<BaseModel::IExperimentDataSource> GetDataSource() { return FDataSource; }

    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    std::string GetSummaryRoot() override { return "SubordinateAnalysis"; }
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void BeforeApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;

    // Only an object's settings are streamed under this reader option.
    static constexpr std::uint32_t SettingsOption = 16;

protected:
    void DoModified(BaseModel::IEMRoot* target, const std::string& propertyName, BaseModel::TModificationType type) override;

private:
    Rtl::Intf<QuantModel::IBaseQuantAnalysis> CreateSubordinateAnalysis(BaseModel::IAnalysisType* analysisType,
                                                                        std::int32_t programNo,
                                                                        const std::string& subsetName,
                                                                        IRelQuantSetup* setup);
    Rtl::Intf<QuantModel::IStdCurve> Curve();
    Rtl::Intf<Rtl::IInterface> CpCalculation(double cp);

    Rtl::Intf<QuantModel::IBaseQuantAnalysis> FQuant;
    Rtl::Intf<BaseStore::IEMList> FSamples;
    Rtl::Intf<BaseModel::IExperimentDataSource> FDataSource;
    Rtl::Intf<IGeneInfo> FGeneInfo;
    Rtl::Intf<BaseModel::ISampleSubset> FSavedSubset;
};

} // namespace RelQuantModel
