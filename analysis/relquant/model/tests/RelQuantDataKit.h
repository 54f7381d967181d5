/*
 * Builds, for each test, a loaded framework and the chain of model objects that relative
 * quantification works on. A test first makes an experiment, then a gene info over some of its
 * sample positions, and passes both to NewData, which adds a setup of its own and initializes the
 * data. The experiment, gene info and data roots are collected in Keep, so the raw pointers handed
 * out stay usable until TearDown. SetUp must have run first, since the objects are created by name
 * through the loaded model and schema.
 */
#pragma once
// What the tests of gene data, results and visitors share: the framework with the real second-derivative
// quantification service, the relative-quantification properties, experiments of the analysis tests, gene infos
// and gene data made through the schema over them.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/relquant/model/impRelQuantAnalysis.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "analysis/relquant/model/impRelQuantSetup.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impZDSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSampleInfo.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace RelQuantTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace QuantModel;
using namespace RelQuantModel;
using Rtl::Intf;
using TnTest::ErrorNoOf;

class RelQuantDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        // A failed ASSERT leaves SetUp at once, and gtest then skips the test body but still calls
        // TearDown.
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_NE(&AbsQuantModel::TTN3AbsQuantService::StaticClass(), nullptr);
        ASSERT_TRUE(Framework.Load("KORAL_TN3AbsQuantService"));
        // Called once the three loads are done and before the properties are registered.
        Framework.Manager->AfterLoad();
        RegisterRelQuantProperties();
    }
    void TearDown() override {
        // The model objects are let go while the properties are still registered and the framework
        // is still alive.
        Keep.clear();
        UnregisterRelQuantProperties();
    }
    // An experiment of samples samples (sample infos and samples at positions 0 ..).
    TKitExperiment* NewExperiment(std::int32_t samples = 8) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run");
        auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
        // The signal is 100 * s + a, so it tells the samples apart: at a = 5, sample 0 reads 5 and
        // sample 2 reads 205.
        WriteKitAmplification(e, samples, 40, 0, [](std::int32_t s, std::int32_t a) { return 100.0 * s + a; });
        e->Run()->Programs[0]->Mode = "Quantification";
        // Keeps the root alive after this method returns, as the caller gets only a raw pointer.
        Keep.push_back(root);
        return e;
    }
    // The setup does not go into Keep; the returned Intf is the fixture's only hold on it.
    Intf<IRelQuantSetup> SetupOf(TKitExperiment* e) {
        Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(Schema()->CreateObject("RelQuantSetup", nullptr, ""));
        // The inner cast fixes which base the IInterface pointer is reached through, namely
        // IEMExperiment.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
                              AbsQuantModel::TTN3AbsQuantService::AnalysisName).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        // Program 0 is the one NewExperiment puts into Quantification mode.
        setup->SetProgramNo(0);
        return setup;
    }
    // Positions are added in the order given, without a check for duplicates or against the
    // experiment's sample count; an empty list adds none.
    Intf<IGeneInfo> GeneOf(TKitExperiment* e, const std::string& target, TRelQuantDataType type,
                           std::initializer_list<std::int32_t> positions, std::int32_t channel = 0) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("GeneInfo", nullptr, "");
        Keep.push_back(root);
        Intf<IGeneInfo> info = Rtl::As<IGeneInfo>(root);
        // The ratio gets the experiment's detection format first, and the numerator channel is
        // chosen after that.
        info->GetChannelRatio()->Initialize(e->GetRun()->GetProtocol()->GetPrograms()->GetDetectionFormat().get(), true, false);
        info->GetChannelRatio()->SetNumeratorIndex(channel);
        info->SetTargetName(target);
        info->SetDataType(type);
        for (std::int32_t p : positions) info->GetSamplePositions()->AddInteger(p);
        return info;
    }
    TRelQuantData* NewData(TKitExperiment* e, IGeneInfo* info) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantData", nullptr, "");
        Keep.push_back(root);
        auto* data = dynamic_cast<TRelQuantData*>(root->GetObject());
        // Each call makes a new setup, so two data objects of one experiment do not share one. The
        // temporary Intf lives until Initialize returns.
        data->Initialize(info, SetupOf(e).get());
        return data;
    }
    static Intf<IProperty> Property(TKitExperiment* e, std::int32_t position, const std::string& type, std::int32_t channel) {
        return e->GetAnlsAndSampleInfo()->GetSampleInfo(position)->PropertyByType(type, channel);
    }
    static Intf<ISampleSubset> SubsetOf(TRelQuantData* data) { return Rtl::As<ISubsetAnalysis>(data->GetQuant())->GetSubset(); }
    static std::string NameOf(Rtl::IInterface* x) { return Rtl::As<IEMNamedObject>(Intf<Rtl::IInterface>(x))->GetName(); }
    // Declared before Keep, so it is destroyed after it: members go in reverse order, and roots
    // still held never outlive the framework.
    TnTest::TServiceHarness Framework;
    std::vector<Intf<IEMRoot>> Keep;
};

} // namespace RelQuantTests
