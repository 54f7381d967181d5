// Melt calculation in the analysis package: the cycling result types and the quantification program test, and the
// threaded channel analysis's dirty flag, on the experiment of the tests' own family.

#include "analysis/framework/intCycling.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impCalculator.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

namespace MeltCalculationTests {

using namespace AnalysisKit;
using namespace AnalysisModel;

// ---- Cycling result types

// Counts how often it is asked for acquisitions.
class TCountingProgram : public TKitProgram {
    TN_CLASS(TCountingProgram, TKitProgram)
public:
    int Asked = 0;
    bool GetHasAcquisitions() override {
        ++Asked;
        return TKitProgram::GetHasAcquisitions();
    }
};

TEST(MeltCalculationCycling, ValidQuantProgramWantsTheExactModeAndAcquisitions) {
    struct TCase {
        const char* Mode;
        bool Acquires;
        bool Valid;
        int Asked;
    };
    const TCase cases[] = {
        {"Quantification", true, true, 1},   {"Quantification", false, false, 1},
        {"quantification", true, false, 0},  {"Melting Curves", true, false, 0},
        {"Quantification ", true, false, 0}, {"", true, false, 0},
    };
    for (const TCase& c : cases) {
        Intf<TCountingProgram> p(Rtl::New<TCountingProgram>());
        p->Mode = c.Mode;
        p->Acquires = c.Acquires;
        EXPECT_EQ(ValidQuantProgram(p.get()), c.Valid) << "'" << c.Mode << "' " << c.Acquires;
        EXPECT_EQ(p->Asked, c.Asked) << "'" << c.Mode << "'";
    }
    EXPECT_FALSE(ValidQuantProgram(nullptr));
}

TEST(MeltCalculationCycling, ValuesAreOneByteWithTheirOrdinalsAndNewElementsHoldZero) {
    EXPECT_EQ(sizeof(TCyclingCalcMode), 1u);
    EXPECT_EQ(sizeof(TPCRDetectorCall), 1u);
    EXPECT_EQ(sizeof(TCpState), 1u);
    EXPECT_EQ(sizeof(TCrossingPointStatus), 1u);
    EXPECT_EQ(static_cast<int>(cmConfidence), 2);
    EXPECT_EQ(static_cast<int>(pdcNotCalculated), 3);
    EXPECT_EQ(static_cast<int>(cpsLarge), 3);
    EXPECT_EQ(static_cast<int>(cpsHigh), 3);
    TCpStateArray states(3);
    TPCRCallArray calls(3);
    TCPStatusArray statuses(3);
    states.resize(5);
    calls.resize(5);
    statuses.resize(5);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(states[i], cpsNone);
        EXPECT_EQ(calls[i], pdcNegative);
        EXPECT_EQ(statuses[i], cpsUnassigned);
    }
}

// ---- Threaded channel analysis

class TThreadedKitAnalysis : public TEMThreadedAnalysis {
    TN_CLASS(TThreadedKitAnalysis, TEMThreadedAnalysis)
public:
    int Calculations = 0;
    bool DirtyWhenCalculated = false;
    std::string GetSampleClass() override { return "AnlsKitChannelSample"; }

protected:
    void DoCalculate() override {
        TEMThreadedAnalysis::DoCalculate();
        ++Calculations;
        DirtyWhenCalculated = GetIsDirty();
        SetIsDirty(false);
        Intf<ICalculator> calculator = Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(ExpData()))
                                           ->GetCalculatorMgr()
                                           ->GetCalculator("AnlsKitChannelCalculator");
        Intf<ICalcInput> input = calculator->CreateInput();
        SetCalcInputs(input.get());
        UseOutput(calculator->Calculate(input.get()).get());
    }
};

inline const Rtl::TClassRegistrar RegisterThreadedKitAnalysis(TThreadedKitAnalysis::StaticClass());
inline const TModelClassIdsRegistrar ThreadedKitClassIds({
    {"MeltCalcThreadedAnalysis", "Kit Threaded", "Other", &TThreadedKitAnalysis::StaticClass()},
});

class MeltCalculationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        TKitRun::ProgramCount = 2;
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(
            Schema()->FindObjectClass("MeltCalcThreadedAnalysis").get(), "Kit Threaded", "AnlsKitExperiment", {});
    }
    void TearDown() override {
        Experiments.clear();
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("MeltCalcThreadedAnalysis", "Kit Threaded");
        Service = nullptr;
    }
    TKitExperiment* NewExperiment(std::int32_t samples) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Experiments.push_back(root);
        Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
        Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
        acquisitions->Initialize(samples, 3);
        TCycle* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = 1;
        for (std::int32_t p = 0; p < samples; ++p) {
            auto* reading = Rtl::New<TFloatFloAcquisition>();
            reading->SampleNo = static_cast<std::uint32_t>(p);
            cycle->AddAcquisition(reading);
        }
        acquisitions->AddCycle(cycle, false);
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        e->Run()->CompletedProgramNo = 1;
        return e;
    }
    TThreadedKitAnalysis* AddThreaded(TKitExperiment* e) {
        Intf<IProgramSetupInfo> setup =
            Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("MeltCalcThreadedAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a =
            e->AddAnalysis(Schema()->FindObjectClass("MeltCalcThreadedAnalysis").get(), setup.get());
        return ObjectOf<TThreadedKitAnalysis>(a);
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(MeltCalculationTest, DirtyFlagIsRaisedByClearingAndInvalidationAndLoweredOnlyBySetIsDirty) {
    TKitExperiment* e = NewExperiment(4);
    TThreadedKitAnalysis* a = AddThreaded(e);
    ASSERT_NE(a, nullptr);
    Intf<IEMThreadedAnalysis> threaded = Rtl::Supports<IEMThreadedAnalysis>(Intf<ICoreAnalysis>(a));
    ASSERT_TRUE(threaded);
    EXPECT_TRUE(Rtl::Supports<IChannelAnalysis>(threaded));
    threaded->SetIsDirty(false);
    EXPECT_FALSE(threaded->GetIsDirty());
    // Invalidating an analysis that is not calculated does not reach the flag.
    ASSERT_NE(a->GetCalculationState(), csCalculated);
    a->InvalidateCalculation();
    EXPECT_FALSE(threaded->GetIsDirty());
    // The calculation reads it and lowers it; invalidation of the calculated analysis raises it again.
    threaded->SetIsDirty(true);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated)
        << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : std::string("no error"));
    EXPECT_EQ(a->Calculations, 1);
    EXPECT_TRUE(a->DirtyWhenCalculated);
    EXPECT_FALSE(threaded->GetIsDirty());
    a->InvalidateCalculation();
    EXPECT_TRUE(threaded->GetIsDirty());
    // Clearing raises it.
    threaded->SetIsDirty(false);
    EXPECT_FALSE(threaded->GetIsDirty());
    a->Clear(false, false);
    EXPECT_TRUE(threaded->GetIsDirty());
    EXPECT_FALSE(a->ConvertRatios(2));
}

} // namespace MeltCalculationTests
