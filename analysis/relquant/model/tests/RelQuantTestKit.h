/*
 * Brings up the surroundings of a model test and takes them down again. SetUp loads the packages,
 * registers the common classes and properties and then builds an experiment with its sample table,
 * which needs the service obtained before. Tests create objects through Make, which holds them
 * until TearDown, and QuantSample joins such an object to a sample of the table. TearDown releases
 * the objects before it withdraws the registrations.
 */
#pragma once
// What the relative-quantification model's tests share: the framework with the schema and the experiment-model
// service, the quantification properties registered, a sample table of quantification samples, model objects
// made by class id and kept.

#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/quantification/quant/impQuantAnalysisSample.h"
#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "analysis/relquant/testsupport/RelQuantStandIns.h"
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
using RelQuantModel::TestSupport::TStandInData;
using RelQuantModel::TestSupport::TStandInSample;

template <class T>
T* ObjectOf(const Intf<IEMRoot>& root) {
    // Gives nullptr both for an empty reference and for an object of another class. The pointer
    // does not own the object, so the root must be held elsewhere.
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}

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
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so Experiment may still be
        // empty. The table was made with a pointer to the experiment and is let go before it.
        if (Experiment) Experiment->Table = nullptr;
        Experiment = nullptr;
        Service = nullptr;
        UnregisterCommonProperties();
        UnregisterCommonClasses();
    }
    // Keep holds a reference, so a raw pointer taken with ObjectOf stays valid for the rest of the
    // test.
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
        // The channel is chosen after Initialize has attached the sample info.
        s->SetCurrentChannelPrim(0, true);
        return Rtl::As<IQuantAnalysisSample>(Intf<IEMRoot>(s->AsEMRoot()));
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<SampleTableSupport::TInfoExperiment> Experiment;
    std::vector<Intf<IEMRoot>> Keep;
};

} // namespace RelQuantTests
