#pragma once
// Stand-ins for the gene data and relative-quantification samples, whose classes come with the analysis: a sample
// over a quantification sample with a fixed role, and gene data that knows its channel text only. For the tests
// and benchmarks of the relative quantification model.

#include "analysis/relquant/model/intRelQuantAnalysis.h"

#include <string>

namespace RelQuantModel::TestSupport {

// A relative-quantification sample over a quantification sample, of a fixed role.
class TStandInSample : public Rtl::TInterfacedObject, public IRelQuantSample {
    TN_CLASS(TStandInSample, Rtl::TInterfacedObject, IRelQuantSample)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TStandInSample(QuantModel::IQuantAnalysisSample* quant, TRQSampleType role) : Quant(quant), Role(role) {}
    std::int32_t GetBasePosition() override { return Quant ? Quant->GetBasePosition() : -1; }
    bool GetIsCalibrator() override { return Role == rtTargetCalibrator || Role == rtReferenceCalibrator; }
    bool GetIsNegativeControl() override { return Role == rtTargetNegative || Role == rtReferenceNegative; }
    Rtl::Intf<QuantModel::IQuantAnalysisSample> GetQuantSample() override { return Quant; }
    TRQSampleType GetSampleType() override { return Role; }
    TRelQuantDataType GetTargetType() override { return DataTypeOfRole(Role); }
    void Initialize(QuantModel::IQuantAnalysisSample* sample) override { Quant = sample; }
    bool IsInvalidNegative() override { return false; }
    Rtl::Intf<QuantModel::IQuantAnalysisSample> Quant;
    TRQSampleType Role;
};

// Gene data that knows its channel text only.
class TStandInData : public Rtl::TInterfacedObject, public IRelQuantData {
    TN_CLASS(TStandInData, Rtl::TInterfacedObject, IRelQuantData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TStandInData(std::string channel) : Channel(std::move(channel)) {}
    std::int32_t GetChannelIndex() override { return 0; }
    std::string GetChannelRatio() override { return Channel; }
    double GetEfficiency() override { return 2; }
    Rtl::Intf<IGeneInfo> GetGeneInfo() override { return nullptr; }
    Rtl::Intf<QuantModel::IBaseQuantAnalysis> GetQuant() override { return nullptr; }
    Rtl::Intf<IRelQuantSample> GetSample(std::int32_t) override { return nullptr; }
    std::int32_t GetSampleCount() override { return 0; }
    std::string GetStandardDesc() override { return {}; }
    std::string GetTargetID() override { return {}; }
    void SetEfficiency(double) override {}
    double GetValueForConcRatio(double value, TRatioValueType&, bool) override { return value; }
    Rtl::Intf<BaseRuntime::IIntegerList> GetReplicatePositions(std::int32_t, bool) override { return nullptr; }
    TRQSampleTypeSet GetSampleTypes() override { return {}; }
    bool HasMultiTargetInternalStandard() override { return false; }
    void Initialize(IGeneInfo*, IRelQuantSetup*) override {}
    std::string Channel;
};

} // namespace RelQuantModel::TestSupport
