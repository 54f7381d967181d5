// The fit-points calculator: registration and save state, the input's guards, the NumFitPoints range (7094,
// 7095), the readiness texts in their order, the data check (7258, 7257 at 10 cycles, 11 calculating), the
// analysed window of cycle values, the background subtracted, the calls (after LastCycle, exactly NumFitPoints
// kept points), a sample without data, positions not calculated, and the automatic threshold with an external
// curve (7184).

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/fitpoints/impFitPointsCalculator.h"
#include "analysis/quantification/fitpoints/tests/FitPointsTestKit.h"
#include "analysis/quantification/quant/impStdCurve.h"
#include "analysis/quantification/quant/impStdCurveSampleSource.h"
#include "model/impDUDuvModel.h"
#include "model/impDUDuvModelSvc.h"
#include "model/samples/impAcqProvider.h"
#include "platform/testsupport/Raises.h"

#include <cmath>
#include <functional>

namespace FitPointsTests {

using namespace AnalysisKit;
using QuantModel::TStdCurve;

// One input sample: position, background, standard flag and concentration.
class TInputSample : public Rtl::TInterfacedObject, public IFitPointsInputData {
    TN_CLASS(TInputSample, Rtl::TInterfacedObject, IFitPointsInputData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // A sample has no separate flag for being a standard: a concentration above 0 makes it one,
    // and 0 makes it an ordinary sample. The position is free, so a test can name one the
    // experiment doesn't have.
    TInputSample(std::int32_t position, double background, double concentration)
        : FPosition(position), FBackground(background), FConcentration(concentration) {}
    double GetBaselineAdjustment() override { return FBackground; }
    bool GetIsStandard() override { return FConcentration > 0; }
    std::int32_t GetPosition() override { return FPosition; }
    double GetStandard() override { return FConcentration; }

private:
    std::int32_t FPosition;
    double FBackground, FConcentration;
};

// Fixture that builds a real experiment and a filled input for each test. The helpers hand out raw
// experiment pointers, which stay valid because Keep holds a reference to every created root until
// TearDown.
class FitPointsCalculatorTest : public FitLibraryTest {
protected:
    void SetUp() override {
        FitLibraryTest::SetUp();
        // The schema is loaded before the experiment model, and AfterLoad runs once both are in.
        // If the service is absent, the fatal assertion leaves SetUp early and the test body is
        // skipped.
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    void TearDown() override {
        // The experiments and the service are released before the base class tears down, so no
        // reference from this fixture outlives that step.
        Keep.clear();
        Service = nullptr;
        FitLibraryTest::TearDown();
    }
    // An experiment of samples curves over cycles acquisitions in channel 1 of three.
    TKitExperiment* NewExperiment(std::int32_t samples, std::int32_t cycles,
                                  const std::function<double(std::int32_t, std::int32_t)>& fluor) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Fit points run");
        // The reference must go into Keep before the plain pointer is returned, since the local
        // one ends with this function.
        Keep.push_back(root);
        auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
        WriteKitAmplification(e, samples, cycles, 1, fluor);
        return e;
    }
    // A rising curve per sample, later by 3 cycles for each sample, over a background of 5.
    static double Curve(std::int32_t s, std::int32_t a) {
        // Index a counts from 0 and the cycle value is a + 1. The middle of the rise lies at cycle
        // value 15 + 3 * s: for s = 1 that is a = 17, where the curve gives 5 + 10 / 2 = 10. The
        // sine adds a ripple of at most 0.001, far below the noisebands used here.
        return 5 + 10 / (1 + std::exp(-(a + 1 - 15.0 - 3 * s) / 1.5)) + 0.001 * std::sin(a * 1.7 + s);
    }
    // Fills everything the calculator asks for except the samples, so a test must still call
    // AddSamples or AddSample before Calculate. Tests then override single values. The input comes
    // from the calculator passed in, and each run here gets its own pair.
    Intf<IFitPointsInput> InputOf(ICalculator* calculator, TKitExperiment* e, std::int32_t firstCycle = 1,
                                  std::int32_t lastCycle = 40) {
        Intf<IAcquisitionProvider> provider(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
        provider->SetAcquisitionStore(e->Run()->Store.get());
        Intf<IFitPointsInput> input = Rtl::As<IFitPointsInput>(calculator->CreateInput());
        input->Initialize(provider.get(), e->SampleSubsets()->GetDefaultSubset().get());
        input->SetProgramNo(0);
        input->SetMaxPossibleSamples(96);
        Intf<IDetectionFormat> format = e->Run()->Format;
        input->SetDetectionFormat(format.get());
        // Channel item 1 matches the channel that NewExperiment writes its curves to; the two must
        // change together.
        input->SetNumerator(Rtl::As<IChannelList>(format)->GetChannelItems(1).get());
        input->SetBackgroundOffsetStart(1);
        input->SetBackgroundOffsetStop(5);
        input->SetFirstCycle(firstCycle);
        input->SetLastCycle(lastCycle);
        // The cycle count must not be below the last cycle, so it starts out equal to it. A test
        // with more acquisitions than its window sets it again.
        input->SetCycleCount(lastCycle);
        input->SetNoiseband(0.05);
        input->SetNumFitPoints(4);
        input->SetThreshold(1.0);
        return input;
    }
    // Positions run from 0 to count - 1. Samples past the end of conc get concentration 0 and so
    // are not standards; without conc, none is.
    static void AddSamples(const Intf<IFitPointsInput>& input, std::int32_t count, double background = 5,
                           const std::vector<double>& conc = {}) {
        for (std::int32_t s = 0; s < count; ++s)
            input->AddSample(Rtl::New<TInputSample>(
                s, background, static_cast<std::size_t>(s) < conc.size() ? conc[static_cast<std::size_t>(s)] : 0));
    }
    static Intf<ICalculator> Calculator() { return CreateCalculator("FitPointsCalculator"); }
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Keep;
};

TEST_F(FitPointsCalculatorTest, IsRegisteredByNameAndKeepsNoResults) {
    Intf<ICalculator> c = Calculator();
    ASSERT_TRUE(c);
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(c)->GetSaveState(), cssNone);
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(c)->CalculatorName(), "FitPointsCalculator");
}

TEST_F(FitPointsCalculatorTest, NumFitPointsOutsideTwoToTenRaises7094And7095) {
    Intf<IFitPointsInput> input = Rtl::As<IFitPointsInput>(Calculator()->CreateInput());
    // Each setter is called twice, once for the text and once for the number, because each helper
    // reads one of them from its own exception.
    EXPECT_EQ(TnTest::MessageOf<ECalcException>([&] { input->SetNumFitPoints(1); }),
              "1 is not a valid value for TFitPointsInput.NumFitPoints. It should be no less than 2.");
    EXPECT_EQ(ErrorNoOf([&] { input->SetNumFitPoints(1); }), 7094);
    EXPECT_EQ(TnTest::MessageOf<ECalcException>([&] { input->SetNumFitPoints(11); }),
              "11 is not a valid value for TFitPointsInput.NumFitPoints. It should be no more than 10.");
    EXPECT_EQ(ErrorNoOf([&] { input->SetNumFitPoints(11); }), 7095);
    // Both limits are themselves allowed: 2 and 10 must pass without an exception.
    input->SetNumFitPoints(2);
    input->SetNumFitPoints(10);
    EXPECT_EQ(input->GetNumFitPoints(), 10);
}

TEST_F(FitPointsCalculatorTest, TheReadinessTextsComeInTheirOrder) {
    TKitExperiment* e = NewExperiment(2, 40, Curve);
    Intf<ICalculator> c = Calculator();
    Intf<IFitPointsInput> input = InputOf(c.get(), e);
    std::string message;
    // The steps build on each other, as all of them change the same input. The first breaks the
    // background range while samples are missing too, which shows the range is checked first. The
    // last sets the threshold to 0 while the cycle count is still 39 against a last cycle of 40,
    // and the cycle text still wins. Reordering the rows changes what they prove.
    const struct {
        std::function<void(IFitPointsInput*)> Change;
        const char* Message;
    } steps[] = {
        {[](IFitPointsInput* i) { i->SetBackgroundOffsetStop(1); }, "BackgroundOffsetStop <= BackgroundOffsetStart"},
        {[](IFitPointsInput* i) { i->SetBackgroundOffsetStop(5); }, "No Input Samples"},
        {[](IFitPointsInput* i) { AddSamples(Intf<IFitPointsInput>(i), 2); i->SetNoiseband(0); }, "No Noiseband"},
        {[](IFitPointsInput* i) { i->SetNoiseband(0.05); i->SetThreshold(0); }, "No Threshold"},
        {[](IFitPointsInput* i) { i->SetThreshold(1); }, ""},
        {[](IFitPointsInput* i) { i->SetCycleCount(39); }, "CycleCount must be >= LastCycle"},
        {[](IFitPointsInput* i) { i->SetThreshold(0); }, "CycleCount must be >= LastCycle"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Message);
        step.Change(input.get());
        // The last two steps expect the same text, so a message left from the step before could
        // otherwise pass as the new one.
        message.clear();
        EXPECT_EQ(dynamic_cast<TFitPointsInput*>(input.get())->ReadyToCalculate(message), std::string(step.Message).empty());
        EXPECT_EQ(message, step.Message);
    }
}

TEST_F(FitPointsCalculatorTest, TheRunNeedsElevenCyclesOfData) {
    for (std::int32_t cycles : {10, 11}) {
        SCOPED_TRACE(cycles);
        TKitExperiment* e = NewExperiment(1, cycles, Curve);
        Intf<ICalculator> c = Calculator();
        Intf<IFitPointsInput> input = InputOf(c.get(), e, 1, cycles);
        AddSamples(input, 1);
        if (cycles == 10) {
            EXPECT_EQ(TnTest::MessageOf<ECalcException>([&] { c->Calculate(input.get()); }),
                      "Acquisition data does not contain at least 11 cycles.");
            // The same input is calculated a second time and must fail with the same number, so
            // the first failure may not alter the outcome.
            EXPECT_EQ(ErrorNoOf([&] { c->Calculate(input.get()); }), 7257);
        } else {
            EXPECT_TRUE(Rtl::Supports<IFitPointsOutput>(c->Calculate(input.get())));
        }
    }
    // A program without acquisitions has no fluorescence at all.
    TKitExperiment* e = NewExperiment(1, 0, Curve);
    Intf<ICalculator> c = Calculator();
    // The window of 1 to 20 is valid in itself, so the input passes as ready and the missing data
    // is what fails. Zero cycles are also fewer than 11, yet the error expected is 7258 and not
    // 7257.
    Intf<IFitPointsInput> input = InputOf(c.get(), e, 1, 20);
    AddSamples(input, 1);
    EXPECT_EQ(TnTest::MessageOf<ECalcException>([&] { c->Calculate(input.get()); }),
              "No fluoresence data, unable to calculate.");
    EXPECT_EQ(ErrorNoOf([&] { c->Calculate(input.get()); }), 7258);
}

TEST_F(FitPointsCalculatorTest, TheWindowOfCycleValuesAndTheBackgroundGoIntoThePipeline) {
    TKitExperiment* e = NewExperiment(2, 45, Curve);
    Intf<ICalculator> c = Calculator();
    // The window 3 to 40 becomes the cycle values 2 to 39, both ends included: 39 - 2 + 1 = 38
    // points out of 45 acquisitions.
    Intf<IFitPointsInput> input = InputOf(c.get(), e, 3, 40);
    input->SetCycleCount(45);
    AddSamples(input, 2, 5);
    c->Calculate(input.get());
    // The data set is reached through the concrete class and read after Calculate, which has
    // filled it by then.
    auto* calc = dynamic_cast<TFitPointsCalculator*>(c.get());
    ASSERT_TRUE(calc);
    Intf<ItcVecFloatPair> pair;
    calc->DataSet()->GetItem(1, pair);
    EXPECT_EQ(pair->GetSize(), 38);
    EXPECT_DOUBLE_EQ(pair->MinX(), 2);
    EXPECT_DOUBLE_EQ(pair->MaxX(), 39);
    Intf<ItcFloatPair> first;
    pair->GetItem(0, first);
    // Cycle value 2 is acquisition index 1.
    EXPECT_DOUBLE_EQ(first->GetY(), Curve(1, 1) - 5);
}

TEST_F(FitPointsCalculatorTest, CallsFollowTheCrossingPointTheLastCycleAndTheKeptPoints) {
    TKitExperiment* e = NewExperiment(4, 40, [](std::int32_t s, std::int32_t a) {
        // Four kept points in the window (acquisitions 35 to 38, cycle values 36 to 39), crossing 1.0 before them.
        if (s == 2) return a >= 35 ? 10.0 * (a - 34) : 0.001;
        // The value starts at 0.11, just above the noiseband of 0.1, so there are points to fit.
        // Growing by 1% a cycle, it needs about 222 more cycles to reach 1.0.
        if (s == 3) return a >= 30 ? 0.11 * std::pow(1.01, a - 30) : 0.001; // reaches 1.0 long after cycle 40
        // The background is already taken off the curve here, so the samples are added with
        // background 0.
        return Curve(s, a) - 5;
    });
    Intf<ICalculator> c = Calculator();
    Intf<IFitPointsInput> input = InputOf(c.get(), e);
    AddSamples(input, 4, 0);
    input->SetNoiseband(0.1);
    Intf<IFitPointsOutput> out = Rtl::As<IFitPointsOutput>(c->Calculate(input.get()));
    ASSERT_EQ(out->GetCount(), 4);
    EXPECT_EQ(out->GetThreshold(), 1.0);
    EXPECT_EQ(out->GetData(0)->GetCall(), pdcPositive);
    EXPECT_EQ(out->GetFitPointsData(0)->GetFitPoints().Length(), 4);
    EXPECT_EQ(out->GetData(0)->GetCpState(), cpsNormal);
    EXPECT_EQ(out->GetData(2)->GetCall(), pdcPositive);
    EXPECT_EQ(out->GetFitPointsData(2)->GetFitPoints().Length(), 4);
    // A crossing point past the last cycle is still reported; only the call turns negative.
    EXPECT_GT(out->GetData(3)->GetCp(), 40);
    EXPECT_EQ(out->GetData(3)->GetCall(), pdcNegative);
    // With five fit points the sample that kept four is negative despite its crossing point.
    Intf<ICalculator> c5 = Calculator();
    // A second calculator and input are needed because the first input has been used and no longer
    // takes changes.
    Intf<IFitPointsInput> five = InputOf(c5.get(), e);
    AddSamples(five, 4, 0);
    five->SetNoiseband(0.1);
    five->SetNumFitPoints(5);
    Intf<IFitPointsOutput> out5 = Rtl::As<IFitPointsOutput>(c5->Calculate(five.get()));
    EXPECT_EQ(out5->GetData(2)->GetCall(), pdcNegative);
    // Too few kept points leave no crossing point at all, unlike the late sample of the first run,
    // which keeps its value.
    EXPECT_EQ(out5->GetData(2)->GetCp(), 0);
    // Used once, the input refuses changes.
    EXPECT_EQ(ErrorNoOf([&] { five->SetThreshold(2); }), 1129);
}

TEST_F(FitPointsCalculatorTest, PositionsWithoutResultsGetAnEmptyNegativeItem) {
    TKitExperiment* e = NewExperiment(3, 40, Curve);
    Intf<ICalculator> c = Calculator();
    Intf<IFitPointsInput> input = InputOf(c.get(), e);
    // Sample 1 is not an input sample; an input sample of position 7 has no data at all.
    input->AddSample(Rtl::New<TInputSample>(0, 5, 0));
    input->AddSample(Rtl::New<TInputSample>(2, 5, 0));
    input->AddSample(Rtl::New<TInputSample>(7, 5, 0));
    Intf<IFitPointsOutput> out = Rtl::As<IFitPointsOutput>(c->Calculate(input.get()));
    // Three samples in the experiment and three input samples give the same count, so the count
    // alone doesn't tell which one the output follows. Item 1 does: it has position 1, which was
    // never added as input.
    ASSERT_EQ(out->GetCount(), 3);
    EXPECT_TRUE(out->GetData(0)->GetHasData());
    EXPECT_FALSE(out->GetData(1)->GetHasData());
    EXPECT_EQ(out->GetData(1)->GetCall(), pdcNegative);
    EXPECT_EQ(out->GetData(1)->GetCp(), 0);
    EXPECT_EQ(out->GetFitPointsData(1)->GetFitPoints().Length(), 0);
    EXPECT_EQ(out->GetData(1)->GetPosition(), 1);
    EXPECT_EQ(out->GetData(2)->GetCall(), pdcPositive);
    auto* calc = dynamic_cast<TFitPointsCalculator*>(c.get());
    Intf<ItcVecFloatPair> pair;
    // The data set follows the order in which samples were added, not their positions. Item 2 is
    // the sample of position 7; by position it would be sample 2, which has data.
    calc->DataSet()->GetItem(2, pair);
    EXPECT_TRUE(pair->IsEmpty());
}

TEST_F(FitPointsCalculatorTest, TheAutomaticThresholdWithAnExternalCurveFailsWith7184) {
    TKitExperiment* e = NewExperiment(3, 40, Curve);
    Intf<ICalculator> c = Calculator();
    Intf<IFitPointsInput> input = InputOf(c.get(), e);
    // All three samples are standards, so the run has what the automatic threshold needs apart
    // from the curve.
    AddSamples(input, 3, 5, {1000, 100, 10});
    input->SetAutoFitThreshold(true);
    Keep.push_back(Service->CreateObject("StdCurve", nullptr, ""));
    auto* curve = dynamic_cast<TStdCurve*>(Keep.back()->GetObject());
    ASSERT_TRUE(curve);
    Intf<IEMList> list = Rtl::As<IEMList>(Service->CreateObject("EMList", nullptr, ""));
    Keep.push_back(Rtl::As<IEMRoot>(list));
    for (std::int32_t i = 0; i < 3; ++i) {
        // The concentrations are 1000, 100 and 10, as in the input samples, paired with 20, 23 and
        // 26, the same step of 3 cycles that Curve uses.
        auto* item = Rtl::New<QuantModel::TStdCurveSampleSource>(pdcPositive, std::pow(10.0, 3 - i), 20.0 + 3 * i, "",
                                                                 "S", "A1", i, true, true);
        list->Add(item->AsEMRoot(), false);
    }
    curve->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(list)->GetObject()));
    curve->SetCurveType(QuantModel::ctExternal);
    input->SetStdCurve(curve);
    // A plain try block is used because the position is checked along with the number and text of
    // one exception. Another exception type is not caught and also fails the test.
    try {
        c->Calculate(input.get());
        FAIL() << "no exception";
    } catch (const EThresholdCalcException& ex) {
        EXPECT_EQ(ex.ErrorNo(), 7184);
        // Input positions start at 0, so -1 ties the failure to no single sample.
        EXPECT_EQ(ex.Position, -1);
        EXPECT_EQ(std::string(ex.Message()), "Cannot Call FindMinError with an external curve.");
    }
}

TEST_F(FitPointsCalculatorTest, TheAutomaticThresholdOfThreeStandardsComesBackInTheOutput) {
    TKitExperiment* e = NewExperiment(4, 40, Curve);
    Intf<ICalculator> c = Calculator();
    Intf<IFitPointsInput> input = InputOf(c.get(), e);
    // Each tenfold drop in concentration comes 3 cycles later, which gives the standards a
    // consistent line. The fourth sample has concentration 0 and is called with the threshold
    // found from the others.
    AddSamples(input, 4, 5, {1000, 100, 10, 0});
    input->SetAutoFitThreshold(true);
    Intf<IFitPointsOutput> out = Rtl::As<IFitPointsOutput>(c->Calculate(input.get()));
    // InputOf set the threshold to 1.0, so a different value shows that it was replaced. It must
    // also lie above the noiseband of 0.05.
    EXPECT_NE(out->GetThreshold(), 1.0);
    EXPECT_GT(out->GetThreshold(), 0.05);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(out->GetData(i)->GetCall(), pdcPositive);
}

} // namespace FitPointsTests
