#pragma once
// What the relative-quantification model's tests share: the framework with the schema and the experiment-model
// service, the quantification properties registered, a sample table of quantification samples, model objects
// made by class id and kept, and small stand-ins for the gene data and relative-quantification samples (whose
// classes come with the analysis).

#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/quantification/quant/impQuantAnalysisSample.h"
#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModel.h"
#include "model/impDUDuvModelSvc.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/testsupport/SampleTable.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RelQuantTests {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace QuantModel;
using namespace RelQuantModel;
using Rtl::Intf;
using TnTest::ErrorNoOf;

template <class T>
T* ObjectOf(const Intf<IEMRoot>& root) {
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}

// A relative-quantification sample over a quantification sample, of a fixed role.
class TStandInSample : public Rtl::TInterfacedObject, public IRelQuantSample {
    TN_CLASS(TStandInSample, Rtl::TInterfacedObject, IRelQuantSample)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TStandInSample(IQuantAnalysisSample* quant, TRQSampleType role) : Quant(quant), Role(role) {}
    std::int32_t GetBasePosition() override { return Quant ? Quant->GetBasePosition() : -1; }
    bool GetIsCalibrator() override { return Role == rtTargetCalibrator || Role == rtReferenceCalibrator; }
    bool GetIsNegativeControl() override { return Role == rtTargetNegative || Role == rtReferenceNegative; }
    Intf<IQuantAnalysisSample> GetQuantSample() override { return Quant; }
    TRQSampleType GetSampleType() override { return Role; }
    TRelQuantDataType GetTargetType() override { return DataTypeOfRole(Role); }
    void Initialize(IQuantAnalysisSample* sample) override { Quant = sample; }
    bool IsInvalidNegative() override { return false; }
    Intf<IQuantAnalysisSample> Quant;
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
    Intf<IGeneInfo> GetGeneInfo() override { return nullptr; }
    Intf<IBaseQuantAnalysis> GetQuant() override { return nullptr; }
    Intf<IRelQuantSample> GetSample(std::int32_t) override { return nullptr; }
    std::int32_t GetSampleCount() override { return 0; }
    std::string GetStandardDesc() override { return {}; }
    std::string GetTargetID() override { return {}; }
    void SetEfficiency(double) override {}
    double GetValueForConcRatio(double value, TRatioValueType&, bool) override { return value; }
    Intf<IIntegerList> GetReplicatePositions(std::int32_t, bool) override { return nullptr; }
    TRQSampleTypeSet GetSampleTypes() override { return {}; }
    bool HasMultiTargetInternalStandard() override { return false; }
    void Initialize(IGeneInfo*, IRelQuantSetup*) override {}
    std::string Channel;
};

class RelQuantModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        RegisterCommonClasses();
        RegisterCommonProperties();
        Experiment = Intf<SampleTableSupport::TInfoExperiment>(Rtl::New<SampleTableSupport::TInfoExperiment>());
        Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(), 8);
    }
    void TearDown() override {
        Keep.clear();
        if (Experiment) Experiment->Table = nullptr;
        Experiment = nullptr;
        Service = nullptr;
        UnregisterCommonProperties();
        UnregisterCommonClasses();
    }
    Intf<IEMRoot> Make(const std::string& classId, const std::string& name = "") {
        Intf<IEMRoot> root = Service->CreateObject(classId, nullptr, name);
        Keep.push_back(root);
        return root;
    }
    // The quantification sample of the table's sample at the index, channel 0.
    Intf<IQuantAnalysisSample> QuantSample(std::int32_t index) {
        Intf<ISampleInfo> info = Experiment->Table->GetSampleInfo(index);
        auto* s = ObjectOf<TQuantAnalysisSample>(Make("QuantSampleB"));
        s->Initialize(nullptr, info.get());
        s->SetCurrentChannelPrim(0, true);
        return Rtl::As<IQuantAnalysisSample>(Intf<IEMRoot>(s->AsEMRoot()));
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<SampleTableSupport::TInfoExperiment> Experiment;
    std::vector<Intf<IEMRoot>> Keep;
};

} // namespace RelQuantTests
