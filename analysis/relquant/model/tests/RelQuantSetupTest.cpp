// The set-ups of a new relative quantification on an experiment of the analysis tests, with the quantification
// types of the real second-derivative service registered (or not): the valid types and the subordinate set-up,
// validation lines in order, reference switches, the easy set-up's type and program, 7177, and clearing.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/relquant/model/impRelQuantSetup.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impZDSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

namespace RelQuantTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace RelQuantModel;
using Rtl::Intf;
using TnTest::ErrorNoOf;

// Every test gets its own framework with the packages loaded. Experiments keeps a counted
// reference to the experiments a test makes, so the raw pointers NewExperiment returns stay usable
// until TearDown. A test usually calls NewExperiment, then SetupOf, and reads the outcome of
// validation through Reasons.
class RelQuantSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        // The service's package is this executable's own: its class is named so that the link keeps it.
        ASSERT_NE(&AbsQuantModel::TTN3AbsQuantService::StaticClass(), nullptr);
        // GoogleTest calls SetUp after construction, so this virtual call reaches the override of
        // a derived fixture. That is how a fixture leaves the service out without repeating the
        // rest of SetUp.
        if (WithQuantTypes()) {
            ASSERT_TRUE(Framework.Load("KORAL_TN3AbsQuantService"));
        }
        // Comes after the optional package, so that all packages of this test are loaded when the
        // manager finishes loading.
        Framework.Manager->AfterLoad();
        // A type of another kind, which the set-up leaves out.
        RegisterKitAnalysisType();
    }
    void TearDown() override {
        // The experiments are released first, while the kit's type is still registered and the
        // framework member still lives.
        Experiments.clear();
        UnregisterKitAnalysisType();
    }
    virtual bool WithQuantTypes() { return true; }
    // Sets the program modes by index and stops at the shorter of the two lists: surplus modes are
    // ignored, and programs beyond the list keep the mode they were created with. The returned
    // pointer does not own the experiment.
    TKitExperiment* NewExperiment(std::vector<std::string> modes = {"Quantification", "Quantification"}) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run");
        auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
        for (std::size_t p = 0; p < modes.size() && p < e->Run()->Programs.size(); ++p)
            e->Run()->Programs[p]->Mode = modes[p];
        Experiments.push_back(root);
        return e;
    }
    // The set-up of the class id on the experiment, initialised for the second-derivative type (whose class
    // takes quantification programs), with the default subset and program 0.
    Intf<IRelQuantSetup> SetupOf(TKitExperiment* e, const std::string& classId = "RelQuantSetup") {
        Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(Schema()->CreateObject(classId, nullptr, ""));
        // The inner cast names the base through which the experiment becomes an IInterface; the
        // same object is also handed out as IExperimentDataSource in the reference tests.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)), QuantType().get());
        // The easy set-up picks its program and subset itself during Initialize. Setting them here
        // for it as well would overwrite the very choice its test checks.
        if (classId == "RelQuantSetup") {
            setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
            setup->SetProgramNo(0);
        }
        return setup;
    }
    // Finds the type by name among the registered ones, so it depends on SetUp having loaded the
    // service package.
    static Intf<IAnalysisType> QuantType() {
        return intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
            AbsQuantModel::TTN3AbsQuantService::AnalysisName);
    }
    // Drops the boolean result and returns the collected text. An empty string means that no
    // reason was given; several reasons are joined by a carriage return and line feed without one
    // at the end.
    static std::string Reasons(IRelQuantSetup* setup) {
        std::string reasons;
        setup->IsValid(reasons);
        return reasons;
    }
    TnTest::TServiceHarness Framework;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(RelQuantSetupTest, OnlyQuantificationTypesAreOfferedAndTheFirstIsTaken) {
    Intf<IRelQuantSetup> setup = SetupOf(NewExperiment());
    Intf<IEMList> valid = Rtl::As<IEMList>(setup->GetValidAnalysisTypes());
    // The kit's type is registered as well, so a count of 1 shows that the filter works and not
    // merely that one type exists.
    ASSERT_EQ(valid->GetCount(), 1);
    EXPECT_FALSE(valid->GetOwnsItems());
    Intf<IAnalysisType> type = setup->GetAnalysisType();
    ASSERT_TRUE(type);
    EXPECT_EQ(type->GetAnalysisClass()->GetName(), AbsQuantModel::TTN3AbsQuantService::AnalysisName);
    // The type's own set-up, made on this set-up's experiment.
    Intf<IProgramSetupInfo> own = setup->GetAnalysisSetup();
    ASSERT_TRUE(own);
    EXPECT_EQ(Rtl::As<IEMRoot>(own)->GetObjectClass()->GetName(), "2ndDerivSetup");
    EXPECT_TRUE(own->GetExpData());
    EXPECT_EQ(setup->GetPairingRule(), prAllToMean);
    EXPECT_TRUE(setup->GetMultiTarget());
    EXPECT_TRUE(setup->GetManualPairing());
    EXPECT_FALSE(setup->GetSkipAutoPair());
    EXPECT_FALSE(setup->GetUseExternalStdCurve());
    EXPECT_EQ(setup->GetReferenceType(), rtNotSet);
    EXPECT_EQ(setup->GetReferenceProgramNo(), -1);
    // SetupOf has already given the type, subset and program, so the reference type is the last
    // choice open. The reference program may stay at -1 for an internal reference.
    setup->SetReferenceType(rtInternal);
    EXPECT_EQ(Reasons(setup.get()), "");
    EXPECT_TRUE(setup->IsValid());
    // A type without a set-up class leaves none.
    setup->SetAnalysisType(nullptr);
    EXPECT_FALSE(setup->GetAnalysisSetup());
}

TEST_F(RelQuantSetupTest, ValidationLinesComeInTheirOrder) {
    Intf<IRelQuantSetup> setup = SetupOf(NewExperiment());
    // The reference type is still rtNotSet from creation, so clearing the pairing rule gives two
    // lines, the reference line first.
    setup->SetPairingRule(prNotSet);
    EXPECT_EQ(Reasons(setup.get()),
              "Reference analysis type (internal/external) has not been set.\r\nPairing Rule has not been set.");
    setup->SetPairingRule(prOneToOne);
    // An external reference needs an experiment, a program number and a subset. None is set yet,
    // so three lines appear, in that order.
    setup->SetReferenceType(rtExternal);
    EXPECT_EQ(Reasons(setup.get()), "Reference experiment has not been set.\r\nReference program number has not been "
                                    "set.\r\nReference subset has not been set.");
    // Going back to internal removes the three external lines, which leaves the clash between the
    // external curve and MultiTarget being off as the single reason.
    setup->SetReferenceType(rtInternal);
    setup->SetMultiTarget(false);
    setup->SetUseExternalStdCurve(true);
    EXPECT_EQ(Reasons(setup.get()),
              "Cannot use an external std curve at setup when subordinate analyses are created by filter combination.");
    // The external curve stays switched on; with MultiTarget on again it is no longer reported, so
    // the next check sees program number reasons alone.
    setup->SetMultiTarget(true);
    // The subordinate set-up is asked with this set-up's program and adds its own reason last.
    setup->SetProgramNo(7);
    EXPECT_EQ(Reasons(setup.get()), "Program Number is not valid.\r\nProgram Number is not valid.");
    EXPECT_EQ(setup->GetAnalysisSetup()->GetProgramNo(), 7);
}

TEST_F(RelQuantSetupTest, AnInternalReferenceForgetsTheExternalChoice) {
    TKitExperiment* e = NewExperiment();
    TKitExperiment* reference = NewExperiment();
    Intf<IRelQuantSetup> setup = SetupOf(e);
    setup->SetReferenceType(rtExternal);
    setup->SetReferenceData(static_cast<IExperimentDataSource*>(reference));
    setup->SetReferenceSubset(reference->SampleSubsets()->GetDefaultSubset().get());
    setup->SetReferenceProgramNo(1);
    // The external choice is complete and valid at this point, so what is missing later was lost
    // through the switch of the reference type.
    EXPECT_EQ(Reasons(setup.get()), "");
    setup->SetReferenceType(rtInternal);
    EXPECT_FALSE(setup->GetReferenceData());
    EXPECT_FALSE(setup->GetReferenceSubset());
    EXPECT_EQ(setup->GetReferenceProgramNo(), -1);
    // Returning to external does not bring the old choice back: the switch to internal dropped the
    // values instead of hiding them.
    setup->SetReferenceType(rtExternal);
    EXPECT_FALSE(setup->GetReferenceData());
    EXPECT_EQ(setup->GetReferenceProgramNo(), -1);
    EXPECT_NE(Reasons(setup.get()).find("Reference experiment has not been set."), std::string::npos);
    // Switching to "not set" keeps what there is.
    setup->SetReferenceData(static_cast<IExperimentDataSource*>(reference));
    setup->SetReferenceType(rtNotSet);
    EXPECT_TRUE(setup->GetReferenceData());
}

TEST_F(RelQuantSetupTest, TheEasySetupTakesTheFirstQuantificationProgramAndAnInternalReference) {
    // Program 0 is a melting program, so the expected number 1 can only come from a search by
    // mode, not from taking the first program.
    TKitExperiment* e = NewExperiment({"Melting Curves", "Quantification"});
    Intf<IRelQuantSetup> setup = SetupOf(e, "EasyRelQuantSetup");
    EXPECT_EQ(setup->GetProgramNo(), 1);
    EXPECT_EQ(setup->GetReferenceType(), rtInternal);
    EXPECT_TRUE(setup->GetMultiTarget());
    EXPECT_FALSE(setup->GetUseExternalStdCurve());
    // The two pairing switches are the reverse of the plain set-up, which starts with SkipAutoPair
    // off and ManualPairing on.
    EXPECT_TRUE(setup->GetSkipAutoPair());
    EXPECT_FALSE(setup->GetManualPairing());
    EXPECT_TRUE(setup->GetAutoCreate());
    EXPECT_TRUE(setup->GetSubset());
    // No fit-points type is registered: the type stays empty and validation says so.
    EXPECT_FALSE(setup->GetAnalysisType());
    EXPECT_FALSE(setup->GetAnalysisSetup());
    // A single line also shows that program, subset and reference type were filled by Initialize,
    // since SetupOf sets none of them for this class.
    EXPECT_EQ(Reasons(setup.get()), "Quant analysis type has not been set.");
}

TEST_F(RelQuantSetupTest, AnEasySetupWithoutAnAmplificationProgramRaises7177) {
    TKitExperiment* e = NewExperiment({"Melting Curves", "Melting Curves"});
    Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(Schema()->CreateObject("EasyRelQuantSetup", nullptr, ""));
    try {
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)), QuantType().get());
        // Reached when Initialize returns normally. FAIL ends the test function, so a missing
        // exception cannot pass unnoticed.
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& ex) {
        EXPECT_EQ(ex.ErrorNo(), 7177);
        EXPECT_EQ(ex.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(ex.Message()), "No Amplification program available, cannot initialize RelQuantSetup.");
    }
}

TEST_F(RelQuantSetupTest, ClearForgetsTheChoices) {
    TKitExperiment* e = NewExperiment();
    Intf<IRelQuantSetup> setup = SetupOf(e);
    setup->SetReferenceType(rtExternal);
    // The experiment serves as its own reference, which is enough here because the test looks only
    // at whether the choice is forgotten.
    setup->SetReferenceData(static_cast<IExperimentDataSource*>(e));
    setup->SetReferenceProgramNo(0);
    // The values set before Clear differ from the starting ones, for example program 0 against -1
    // and true against false, so each reset can be seen.
    setup->SetUseExternalStdCurve(true);
    Rtl::As<IEMRoot>(setup)->Clear(false, true);
    EXPECT_FALSE(setup->GetAnalysisType());
    EXPECT_FALSE(setup->GetReferenceData());
    EXPECT_EQ(setup->GetReferenceProgramNo(), -1);
    EXPECT_EQ(setup->GetReferenceType(), rtNotSet);
    EXPECT_FALSE(setup->GetUseExternalStdCurve());
}

// Runs the same SetUp without the service package. Deriving takes over the fixture and its
// helpers; the tests defined on the base fixture are not repeated for this one.
class RelQuantSetupWithoutQuantTypesTest : public RelQuantSetupTest {
protected:
    bool WithQuantTypes() override { return false; }
};

TEST_F(RelQuantSetupWithoutQuantTypesTest, NoQuantificationTypeLeavesTheTypeEmpty) {
    Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(Schema()->CreateObject("RelQuantSetup", nullptr, ""));
    TKitExperiment* e = NewExperiment();
    // Follows the steps of SetupOf but passes no type, because QuantType has no registered
    // quantification type to find here.
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)), nullptr);
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    setup->SetReferenceType(rtInternal);
    // The kit's type is still registered, yet the list is empty: a type of another kind is not
    // taken as a substitute.
    EXPECT_EQ(Rtl::As<IEMList>(setup->GetValidAnalysisTypes())->GetCount(), 0);
    EXPECT_FALSE(setup->GetAnalysisType());
    EXPECT_EQ(Reasons(setup.get()), "Quant analysis type has not been set.");
}

} // namespace RelQuantTests
