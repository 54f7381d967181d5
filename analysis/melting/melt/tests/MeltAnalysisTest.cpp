// The melt analysis base: the melt vocabulary, the analysis's settings, invalidation rules, sorting and
// calculation through a Tm calculator of the test's own, and the melt samples with their stream format.

#include "analysis/framework/impAnlsCalculator.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/framework/intMeltSmootherAlgorithm.h"
#include "analysis/melting/melt/impMeltCalculator.h"
#include "analysis/melting/melt/impZDMeltAnalysis.h"
#include "analysis/melting/melt/intMeltCurveValidate.h"
#include "analysis/melting/melt/intMeltDetectorAlgorithm.h"
#include "analysis/melting/melt/intTmCallingAlgorithm.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/intMatLabService.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/TestData.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "foundation/testsupport/StreamFakes.h"
#include "model/samples/impCalculator.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"

#include <chrono>
#include <filesystem>
#include <cmath>
#include <atomic>
#include <memory>
#include <thread>
#include <span>

#include <gtest/gtest.h>

namespace MeltAnalysisTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace MeltModel;

// ---- The melt vocabulary

TEST(MeltVocabulary, ChemistryDescriptionsCallTextsAndOneByteValues) {
    // The one-byte size is relied on elsewhere: the sample summary writes the call as a single
    // byte, so a wider enumeration would change what is stored.
    EXPECT_EQ(sizeof(TMeltChemistryType), 1u);
    EXPECT_EQ(sizeof(TMeltDetectorCall), 1u);
    const std::pair<TMeltChemistryType, const char*> chemistries[] = {
        {mcNormal, "Twinmark"}, {mcSyberGreen, "SYBR Green"}, {mcSolomark, "Solomark"}};
    for (const auto& [c, text] : chemistries) EXPECT_EQ(ChemistryDescription(c), text);
    // The value 3 lies just past mcSolomark, which is 2. An unknown chemistry gives an empty text
    // instead of raising.
    EXPECT_EQ(ChemistryDescription(static_cast<TMeltChemistryType>(3)), "");
    const std::pair<TMeltDetectorCall, const char*> calls[] = {
        {mdcPositive, "Positive"}, {mdcNegative, "Negative"}, {mdcWeaklyPositive, "Weakly Positive"}, {mdcNone, "No Call"}};
    // Each call text must also be found as an identifier of the enumeration and lead back to the
    // same value. The result starts at -1 so that a lookup that leaves it alone cannot pass for
    // mdcPositive, which is 0.
    for (const auto& [c, text] : calls) {
        EXPECT_EQ(MeltCallText(c), text);
        std::int64_t back = -1;
        ASSERT_TRUE(Rtl::FindIdentToInt(Rtl::TypeInfo<TMeltDetectorCall>())(text, back)) << text;
        EXPECT_EQ(back, static_cast<std::int64_t>(c));
    }
    TMeltDetectorCallArray grown(2);
    grown.resize(4);
    // New elements are zero, and zero is mdcPositive, not mdcNone. Code that grows such an array
    // and wants "No Call" for the new samples has to write it there itself.
    for (TMeltDetectorCall c : grown) EXPECT_EQ(c, mdcPositive);
}

// Two conditions must hold together: the mode is one of the two names and the program acquires.
// The mode is compared exactly, so lower case, a trailing blank and an empty mode are all refused,
// even for a program that acquires.
TEST(MeltVocabulary, ValidMeltProgramWantsAMeltOrCompensationModeAndAcquisitions) {
    struct TCase {
        const char* Mode;
        bool Acquires;
        bool Valid;
    };
    const TCase cases[] = {{"Melting Curves", true, true},     {"Color Compensation", true, true},
                           {"Melting Curves", false, false},   {"Color Compensation", false, false},
                           {"melting curves", true, false},    {"Quantification", true, false},
                           {"Melting Curves ", true, false},   {"", true, false}};
    for (const TCase& c : cases) {
        Intf<TKitProgram> p(Rtl::New<TKitProgram>());
        p->Mode = c.Mode;
        p->Acquires = c.Acquires;
        EXPECT_EQ(ValidMeltProgram(p.get()), c.Valid) << "'" << c.Mode << "' " << c.Acquires;
    }
    // A missing program is answered with false, so callers may pass the result of a lookup without
    // checking it first.
    EXPECT_FALSE(ValidMeltProgram(nullptr));
}

// ---- A Tm calculator of the test: per position of the subset, what the test set for it

class TTestTMInput : public TMeltInput, public ITMInput {
    TN_CLASS(TTestTMInput, TMeltInput, ITMInput)
    TN_FORWARD_IINTERFACE(TMeltInput)
public:
    // The settings are plain fields without the checks of TTMInput, which takes only 2 or 6 peaks
    // and refuses changes after use. Tests with this input can therefore look at what the analysis
    // hands over, apart from those rules.
    TMeltChemistryType GetChemistry() override { return Chemistry; }
    std::int32_t GetMaxPeaks() override { return MaxPeaks; }
    std::int32_t GetNumPoints() override { return NumPoints; }
    std::int32_t GetSensitivity() override { return Sensitivity; }
    void SetChemistry(TMeltChemistryType v) override { Chemistry = v; }
    void SetMaxPeaks(std::int32_t v) override { MaxPeaks = v; }
    void SetNumPoints(std::int32_t v) override { NumPoints = v; }
    void SetSensitivity(std::int32_t v) override { Sensitivity = v; }
    TMeltChemistryType Chemistry = mcNormal;
    std::int32_t MaxPeaks = 0, NumPoints = 0, Sensitivity = 0;
};

// The output for one position, carrying just what the test gave it. Areas, heights and widths stay
// empty, so tests that need them use the package's own calculator instead.
class TTestTMData : public BaseModel::TBaseOutputData, public ITMData {
    TN_CLASS(TTestTMData, BaseModel::TBaseOutputData, ITMData, IBaseTMData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TTestTMData() = default;
    // Every item is made with data and without an error text. The count is passed apart from the
    // Tms, so a test can claim more or fewer peaks than there are temperatures.
    TTestTMData(std::int32_t position, std::vector<double> tms, std::vector<bool> shoulders, std::int32_t count,
                TMeltDetectorCall call)
        : TBaseOutputData(position, true, std::string()), Tms(std::move(tms)), Shoulders(std::move(shoulders)),
          Count(count), Call(call) {}
    // These three methods come both from the base class and from the interface; the overrides lead
    // both to the one implementation of the base class.
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    std::vector<double> GetAreas() override { return {}; }
    std::vector<double> GetHeights() override { return {}; }
    std::vector<bool> GetShoulders() override { return Shoulders; }
    std::int32_t GetTMCount() override { return Count; }
    std::vector<double> GetWidths() override { return {}; }
    TMeltDetectorCall GetCall() override { return Call; }
    // The same three points for every position, so that a test recognises the curve on a sample
    // after the output was applied, whichever sample it looks at.
    std::vector<double> GetDiffMeltingCurve() override { return {3, 5, 4}; }
    std::vector<double> GetDiffMeltingTemps() override { return {70, 71, 72}; }
    std::vector<double> GetTMs() override { return Tms; }
    std::vector<double> Tms;
    std::vector<bool> Shoulders;
    std::int32_t Count = 0;
    TMeltDetectorCall Call = mdcNone;
};

// An output whose error text and items are independent of each other. That is what lets a test
// show that the items are still applied when the calculation as a whole reports an error.
class TTestTMOutput : public BaseModel::TListOutput, public ITMOutput {
    TN_CLASS(TTestTMOutput, BaseModel::TListOutput, ITMOutput)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    std::string GetCalculationError() override { return Error; }
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    Intf<ITMData> GetData(std::int32_t index) override { return Rtl::As<ITMData>(GetItems(index)); }
    bool GetHasCalculationError() override { return !Error.empty(); }
    std::string Error;
};

// Takes the place of the Tm calculator while the fixture's alias swap lasts. The calculation
// creates the calculator by its name, so the tests steer and observe it through static members.
// SetUp resets only Count and Error; a test that uses Hold or Watched has to put them back itself,
// or the next calculation waits or reads an analysis that is gone.
class TTestTmCalculator : public TChannelCalculator {
    TN_CLASS(TTestTmCalculator, TChannelCalculator)
public:
    // Tm count of every position (its Tms: 60 + 10 i, shoulder flags alternating from the second).
    inline static std::int32_t Count = 1;
    // When this is not empty the output reports it as its calculation error, next to the usual
    // items.
    inline static std::string Error;
    // The number only grows over the whole test program and is never reset, so tests note it first
    // and compare afterwards.
    inline static std::atomic<int> Runs{0};
    // While set, a calculation waits in the calculator.
    inline static std::atomic<bool> Hold{false};
    // Becomes true once a calculation waits in the hold loop. The calculator never sets it back,
    // so a test clears it before starting the calculation.
    inline static std::atomic<bool> Holding{false};
    // An analysis whose settings the calculation reads again after the hold, as a calculation thread does.
    inline static std::atomic<IEMBaseMeltAnalysis*> Watched{nullptr};
    // The Seen values are read from the watched analysis after the hold, the Last values from the
    // input before it. A setting changed in between shows up in the first pair only.
    inline static std::atomic<std::int32_t> SeenMaxPeaks{0};
    inline static std::atomic<TMeltChemistryType> SeenChemistry{mcNormal};
    // Written on the calculation thread.
    inline static std::atomic<std::int32_t> LastMaxPeaks{0}, LastNumPoints{0}, LastSensitivity{0};
    inline static std::atomic<TMeltChemistryType> LastChemistry{mcNormal};
    std::string RegistrationName() override { return "TmCalculator"; }
    std::string GetDataVersion() override { return "1"; }
    Intf<ICalcInput> CreateInput() override {
        return Intf<ICalcInput>(static_cast<ICalcInput*>(Rtl::New<TTestTMInput>()));
    }

protected:
    // Notes the settings as they stand in the input when the calculation starts. The interface is
    // used without a check because CreateInput of this class made the input.
    void BeforeCalculate(ICalcInput* input) override {
        TChannelCalculator::BeforeCalculate(input);
        Intf<ITMInput> tm = Rtl::Supports<ITMInput>(input);
        LastMaxPeaks = tm->GetMaxPeaks();
        LastChemistry = tm->GetChemistry();
        LastNumPoints = tm->GetNumPoints();
        LastSensitivity = tm->GetSensitivity();
    }
    void DoCalculate(Intf<ICalcResults>& results) override {
        // The flags are relaxed on purpose: a stronger order would itself line up the two threads'
        // accesses and so hide a setting that is not atomic from the thread sanitizer.
        while (Hold.load(std::memory_order_relaxed)) {
            Holding.store(true, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (IEMBaseMeltAnalysis* watched = Watched.load(std::memory_order_relaxed)) {
            SeenMaxPeaks.store(watched->GetMaxPeaks(), std::memory_order_relaxed);
            SeenChemistry.store(watched->GetChemistryType(), std::memory_order_relaxed);
        }
        // Counted after the hold, so a calculation that still waits is not in the number yet. The
        // results are empty; the values come from Count and Error when the output is made.
        ++Runs;
        results = Intf<ICalcResults>(static_cast<ICalcResults*>(Rtl::New<TSampleResults>()));
    }
    Intf<ICalcOutput> CreateOutput(ICalcResults*) override {
        auto* out = Rtl::New<TTestTMOutput>();
        Intf<ICalcOutput> result(static_cast<ICalcOutput*>(static_cast<TCalcOutput*>(out)));
        out->Error = Error;
        std::vector<double> tms;
        std::vector<bool> shoulders;
        // A count of 3 gives the Tms 60, 70 and 80 with the shoulder flags false, true, false; a
        // count of 0 gives items without peaks.
        for (std::int32_t i = 0; i < Count; ++i) {
            tms.push_back(60 + 10.0 * i);
            shoulders.push_back(i % 2 == 1);
        }
        // One item for each position of the subset. Odd positions are called negative and even
        // ones positive, so sample 1 shows whether each sample got the item of its own position.
        for (std::int32_t p : SubsetPositions())
            out->Add(static_cast<TBaseOutputData*>(
                Rtl::New<TTestTMData>(p, tms, shoulders, Count, p % 2 ? mdcNegative : mdcPositive)));
        return result;
    }
};

// A concrete melt analysis that opens the protected steps the tests need: the calculation itself,
// the colour compensation and the change of a sample property.
class TKitMeltAnalysis : public TEMBaseMeltAnalysis {
    TN_CLASS(TKitMeltAnalysis, TEMBaseMeltAnalysis)
public:
    // The schema name of the samples the analysis creates. It must be the name registered for
    // TKitMeltSample below.
    std::string GetSampleClass() override { return "MeltKitSample"; }
    std::uint16_t GetClassVersion() override { return ClassVersion; }
    // Written to the stream as the class version. The stream tests look for version 2 in the text
    // to replace it, so another value here would make that search fail.
    inline static std::uint16_t ClassVersion = 2;
    // Runs DoCalculate directly, so an exception reaches the test; after Calculate the tests read
    // the error list and the state instead.
    void Calc() { DoCalculate(); }
    void UseCC(IColorCompensation* cc) { SetCCPrim(cc); }
    void PropertyChanged(BaseModel::ISampleProperty* property, const std::string& names) {
        DoSamplePropertyChanged(property, names, mtUpdate);
    }
};

class TKitMeltSample : public TMeltAnalysisSample {
    TN_CLASS(TKitMeltSample, TMeltAnalysisSample)
public:
    std::string GetSampleTypeDesc() override { return "Kit melt"; }
};

inline const Rtl::TClassRegistrar RegisterTestTmCalculator(TTestTmCalculator::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitMeltAnalysis(TKitMeltAnalysis::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitMeltSample(TKitMeltSample::StaticClass());
// These names are what the tests pass to CreateObject and FindObjectClass. The registrars are
// built before main, so the classes are known before the first SetUp loads the schema.
inline const TModelClassIdsRegistrar KitMeltClassIds({
    {"MeltKitAnalysis", "Kit Melt", "Other", &TKitMeltAnalysis::StaticClass()},
    {"MeltKitSample", "Melt sample of the tests", "Other", &TKitMeltSample::StaticClass()},
});

// Melt readings of program 0 (in melting-curve mode): reading j of sample p at 60 + j degrees.
class MeltAnalysisTest : public ::testing::Test {
protected:
    // The services come first because the analysis type is registered with the schema they bring.
    // The settings of the kit and of the calculator are static, so they are set anew here and do
    // not depend on the test that ran before.
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        // Set before a run is made: the tests change the mode of Programs[1], so every run needs
        // its second program.
        TKitRun::ProgramCount = 2;
        // While this object lives, the name "TmCalculator" leads to the test's class. Derived
        // fixtures reset it to work with the package's calculator.
        TmCalculatorOfTheTest = std::make_unique<TAliasSwap>(TTestTmCalculator::StaticClass(), "TmCalculator");
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("MeltKitAnalysis").get(),
                                                                "Kit Melt", "AnlsKitExperiment", {});
        TTestTmCalculator::Count = 1;
        TTestTmCalculator::Error.clear();
        TKitMeltAnalysis::ClassVersion = 2;
    }
    // The reverse of SetUp: the experiments and their analyses go while their type is still
    // registered and the service is alive, then the type, the alias and the service. The type must
    // go, since the next SetUp registers it again.
    void TearDown() override {
        Experiments.clear();
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("MeltKitAnalysis", "Kit Melt");
        TmCalculatorOfTheTest.reset();
        Service = nullptr;
    }
    // Builds a run whose readings all belong to program 0, on three channels, while the mode is
    // given to every program. With no readings the store is still there but empty, which leads to
    // another error than a run without a store. The experiment stays alive through Experiments, so
    // the plain pointer is good until TearDown.
    TKitExperiment* NewMeltExperiment(std::int32_t samples, const char* mode = "Melting Curves",
                                      std::uint32_t readings = 5) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Experiments.push_back(root);
        for (auto& p : e->Run()->Programs) p->Mode = mode;
        Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
        Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
        acquisitions->Initialize(samples, 3);
        for (std::uint32_t j = 0; j < readings; ++j) {
            // One cycle holds one reading for each sample and channel, all at the same
            // temperature; cycles are numbered from 1.
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            cycle->CycleNo = j + 1;
            for (std::int32_t p = 0; p < samples; ++p)
                for (std::uint32_t c = 0; c < 3; ++c) {
                    auto* reading = Rtl::New<TFloatFloAcquisition>();
                    reading->SampleNo = static_cast<std::uint32_t>(p);
                    reading->Channel = c;
                    // Five readings run from 64 down to 60 degrees, four from 64 down to 61. Tests
                    // that compare temperatures rely on this start at the top.
                    reading->Temperature = 64.0 - j; // taken while heating backwards: sorting turns it round
                    // As j is 64 - T, the value is also 100 p + 64 - T: sample 2 reads 202 at 62
                    // degrees. The channel plays no part, so the choice of channel cannot change
                    // an expected curve.
                    reading->Fluor = 100.0 * p + j;
                    cycle->AddAcquisition(reading);
                }
            acquisitions->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        e->Run()->CompletedProgramNo = 1;
        return e;
    }
    // Adds the analysis the way the program does, through a setup object naming the experiment,
    // the analysis type, the subset and the program. The pointer returned is not counted; the
    // experiment keeps the analysis alive. Tests check it for null before they use it.
    TKitMeltAnalysis* AddMelt(TKitExperiment* e, std::int32_t program = 0) {
        Intf<IProgramSetupInfo> setup =
            Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("MeltKitAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(program);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("MeltKitAnalysis").get(), setup.get());
        return ObjectOf<TKitMeltAnalysis>(a);
    }
    // The first error text of the analysis, or "no error", for the message of a failed check.
    static std::string ErrorOf(TKitMeltAnalysis* a) {
        return a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : std::string("no error");
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    // Holds every experiment a test made until TearDown, because the tests work with plain
    // pointers into them.
    std::vector<Intf<IEMRoot>> Experiments;
    std::unique_ptr<TAliasSwap> TmCalculatorOfTheTest;
};

TEST_F(MeltAnalysisTest, ANewAnalysisHasItsDefaultsAndSortsTheRawCurvesWithoutCalculating) {
    TKitExperiment* e = NewMeltExperiment(3);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetMaxPeaks(), 2);
    EXPECT_EQ(a->GetCalcPeaks(), 0);
    EXPECT_EQ(a->GetChemistryType(), mcNormal);
    EXPECT_EQ(a->GetChemistryDesc(), "Twinmark");
    a->Prepare();
    // The count is taken after Prepare, so the check below says that reading the sample's curves
    // starts no calculation.
    const int runs = TTestTmCalculator::Runs;
    Intf<IMeltAnalysisSample> s = a->GetMeltSample(2);
    ASSERT_TRUE(s);
    // Sample 2 was read as 200, 201, ... 204 while the temperature fell from 64 to 60. Sorting
    // puts the temperatures in rising order and carries each reading along, so the curve comes out
    // as 204 down to 200.
    EXPECT_EQ(s->GetTemperatures(), (std::vector<double>{60, 61, 62, 63, 64}));
    EXPECT_EQ(s->GetMeltingCurve(), (std::vector<double>{204, 203, 202, 201, 200}));
    EXPECT_EQ(TTestTmCalculator::Runs, runs);
    EXPECT_TRUE(a->ValidProgram(e->Run()->Programs[0].get()));
    e->Run()->Programs[1]->Mode = "Quantification";
    EXPECT_FALSE(a->ValidProgram(e->Run()->Programs[1].get()));
}

TEST_F(MeltAnalysisTest, WithoutASelectedProgramNothingIsSortedOrCalculatedAndNoErrorRaised) {
    TKitExperiment* e = NewMeltExperiment(3);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    // A program of -1 means that none is selected.
    a->GetProgramInfo()->SetSelectedProgram(-1);
    // Adding the analysis may already have sorted curves into the sample. They are cleared here,
    // so that the empty temperatures at the end show that nothing was sorted afterwards.
    Rtl::As<IEMRoot>(a->GetMeltSample(0))->Clear(false, false);
    const int runs = TTestTmCalculator::Runs;
    // A dirty analysis has a reason to calculate, so the unchanged run count below comes from the
    // missing program alone.
    a->SetIsDirty(true);
    EXPECT_NO_THROW(a->Calc());
    EXPECT_FALSE(a->SortData());
    EXPECT_EQ(TTestTmCalculator::Runs, runs);
    EXPECT_TRUE(a->GetMeltSample(0)->GetTemperatures().empty());
}

TEST_F(MeltAnalysisTest, CalculationAppliesTheTmOutputAndCountsPeaksUpToMaxPeaks) {
    struct TCase {
        std::int32_t Count, MaxPeaks, Expected;
    };
    // The found count and the allowed count are kept apart: four peaks found with two allowed give
    // 4 for GetCalcPeaks and 2 for GetCalcPeakCount, while one peak found with six allowed gives 1
    // for both.
    const TCase cases[] = {{4, 2, 2}, {1, 6, 1}, {3, 6, 3}, {0, 2, 0}};
    for (const TCase& c : cases) {
        TKitExperiment* e = NewMeltExperiment(3);
        TKitMeltAnalysis* a = AddMelt(e);
        ASSERT_NE(a, nullptr);
        a->SetMaxPeaks(c.MaxPeaks);
        // A chemistry other than the default, so the check on the input cannot pass with a value
        // nobody set.
        a->SetChemistryType(mcSolomark);
        TTestTmCalculator::Count = c.Count;
        a->Calculate(false);
        ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
        EXPECT_EQ(a->GetCalcPeaks(), c.Count);
        EXPECT_EQ(a->GetCalcPeakCount(), c.Expected) << c.Count << " " << c.MaxPeaks;
        // The input got the analysis's settings.
        EXPECT_EQ(TTestTmCalculator::LastMaxPeaks, c.MaxPeaks);
        EXPECT_EQ(TTestTmCalculator::LastChemistry, mcSolomark);
        // The test sets neither of these two; 128 points and a sensitivity of 2 are what the
        // analysis hands to every Tm input.
        EXPECT_EQ(TTestTmCalculator::LastNumPoints, 128);
        EXPECT_EQ(TTestTmCalculator::LastSensitivity, 2);
        Intf<IMeltAnalysisSample> s = a->GetMeltSample(1);
        EXPECT_EQ(s->GetTms().size(), static_cast<std::size_t>(c.Count));
        // Position 1 is odd, so the calculator called it negative. A positive call here would mean
        // that the sample got the item of another position.
        EXPECT_EQ(ObjectOf<TMeltAnalysisSample>(Intf<IEMRoot>(Rtl::As<IEMRoot>(s)))->GetCall(), mdcNegative);
        EXPECT_EQ(s->GetDiffMeltingCurves(), (std::vector<double>{3, 5, 4}));
        // Invalidation starts the count again.
        a->InvalidateCalculation();
        EXPECT_EQ(a->GetCalcPeaks(), 0);
    }
}

TEST_F(MeltAnalysisTest, ACalculationErrorRaises7024AfterTheOutputWasApplied) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    a->Prepare();
    // Count and Error are set after Prepare, so they concern only the calculation started by Calc
    // below.
    TTestTmCalculator::Count = 2;
    TTestTmCalculator::Error = "the detector failed";
    a->SetIsDirty(true);
    // The code starts at 0, so the check on 7024 also fails when no exception comes at all.
    std::int32_t code = 0;
    std::string message;
    try {
        a->Calc();
    } catch (const ECalcException& x) {
        code = x.ErrorNo();
        message = x.Message();
    }
    EXPECT_EQ(code, 7024);
    EXPECT_EQ(message, "the detector failed");
    // The peaks are on the sample although the calculation raised: the output is applied first and
    // its error raised afterwards. Turning the two round would lose the results of the samples
    // that did work.
    EXPECT_EQ(a->GetMeltSample(0)->GetTms(), (std::vector<double>{60, 70}));
    EXPECT_EQ(a->GetCalcPeaks(), 2);
}

TEST_F(MeltAnalysisTest, TheBackgroundCalculationAppliesItsOutputOnlyWhenNoReaderHoldsTheData) {
    TKitExperiment* e = NewMeltExperiment(3);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    a->Prepare();
    TTestTmCalculator::Count = 2;
    a->SetUseBackgroundCalculation(true);
    BaseRuntime::TRTL_MREWSync* guard = a->GetDataGuard();
    const int before = TTestTmCalculator::Runs;
    // This thread now reads the analysis's data. The calculation may run beside it but may not
    // write its output into the samples until StopReading.
    guard->StartReading();
    a->Calculate(false);
    // The higher run count proves that the calculator got through while the reader was still
    // inside, so the reader delays only the applying and not the calculating.
    ASSERT_TRUE(Core::pumpUntil([&] { return TTestTmCalculator::Runs > before; }, 10000));
    // The calculator ran beside this reader; its output waits for the reader to finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Taken before StopReading, because the output may arrive at any moment after it. The check
    // then works on the copy.
    const std::size_t seenWhileReading = a->GetMeltSample(2)->GetTms().size();
    guard->StopReading();
    EXPECT_EQ(seenWhileReading, 0u);
    // Waits for the thread to be gone as well as for the state, since the state alone could be
    // reached while the thread is still finishing. The pumping lets the work queued for this main
    // thread run.
    ASSERT_TRUE(Core::pumpUntil([&] { return a->GetCalculationState() == csCalculated && !a->GetCalcThread(); }, 10000))
        << ErrorOf(a);
    EXPECT_EQ(a->GetMeltSample(2)->GetTms(), (std::vector<double>{60, 70}));
    EXPECT_EQ(a->GetCalcPeakCount(), 2);
}

TEST_F(MeltAnalysisTest, SettingsAreSetAndReadWhileTheCalculationThreadUsesThem) {
    TKitExperiment* e = NewMeltExperiment(3);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    a->Prepare();
    a->SetUseBackgroundCalculation(true);
    // Four peaks lie between the old limit of 2 and the new one of 6, so the final count shows
    // which limit was applied.
    TTestTmCalculator::Count = 4;
    // The calculation stops inside the calculator, after it read the settings and reset the peak count; this
    // thread learns it through a relaxed flag only, so nothing orders its accesses after the calculation
    // thread's (the thread sanitizer build sees any of them that is not atomic).
    TTestTmCalculator::Hold.store(true, std::memory_order_relaxed);
    TTestTmCalculator::Holding.store(false, std::memory_order_relaxed);
    TTestTmCalculator::Watched.store(a, std::memory_order_relaxed);
    a->Calculate(false);
    // Once Holding is seen, the input has its settings already, because BeforeCalculate ran before
    // the hold. Changes from here on come too late for this input.
    ASSERT_TRUE(Core::pumpUntil([] { return TTestTmCalculator::Holding.load(std::memory_order_relaxed); }, 10000));
    const std::int32_t during = a->GetCalcPeakCount();
    a->SetMaxPeaks(6);
    a->SetChemistryType(mcSyberGreen);
    TTestTmCalculator::Hold.store(false, std::memory_order_relaxed);
    // Waits until no thread runs and no further run is asked for, since changing settings during a
    // calculation may request one.
    ASSERT_TRUE(Core::pumpUntil([&] { return !a->GetCalcThread() && !a->GetRerunRequested(); }, 10000));
    // The pointer is cleared because the static member outlives the analysis of this test.
    TTestTmCalculator::Watched.store(nullptr, std::memory_order_relaxed);
    EXPECT_EQ(during, 0);
    // Still 2: the input was filled before the change, and no later calculation put a 6 in its
    // place. The analysis itself shows 6 to the calculation thread as soon as it is set.
    EXPECT_EQ(TTestTmCalculator::LastMaxPeaks, 2);
    EXPECT_EQ(TTestTmCalculator::SeenMaxPeaks.load(), 6);
    EXPECT_EQ(TTestTmCalculator::SeenChemistry.load(), mcSyberGreen);
    EXPECT_EQ(a->GetMaxPeaks(), 6);
    // Four peaks were found and six are now allowed, so all four count; with the old limit it
    // would be 2.
    EXPECT_EQ(a->GetCalcPeakCount(), 4);
}

TEST_F(MeltAnalysisTest, EqualSettingsSendNothingAndNewOnesAreAnnouncedAndInvalidate) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
    struct TCase {
        const char* Name;
        std::function<void()> Set;
        bool Invalidates;
    };
    // The cases build on each other. The first two set the default values again and must do
    // nothing; the 5 at the end differs from the 6 set before it.
    const TCase cases[] = {
        {"MaxPeaks", [&] { a->SetMaxPeaks(2); }, false},
        {"Chemistry", [&] { a->SetChemistryType(mcNormal); }, false},
        {"MaxPeaks", [&] { a->SetMaxPeaks(6); }, true},
        {"Chemistry", [&] { a->SetChemistryType(mcSyberGreen); }, true},
        // No range check here: the calculator's input refuses such values.
        {"MaxPeaks", [&] { a->SetMaxPeaks(5); }, true},
    };
    for (const TCase& c : cases) {
        // Each case starts from a calculated analysis, and the counter is made after that, so it
        // sees only what the setter announces.
        a->SetCalculatedForTest();
        TChangeCounter changes(a->AsEMRoot());
        c.Set();
        // A new value is announced exactly once, an equal one not at all. Setters that announced
        // equal values would throw away results each time a pane wrote its values back.
        EXPECT_EQ(changes.Count(c.Name), c.Invalidates ? 1 : 0) << c.Name;
        EXPECT_EQ(a->GetCalculated(), !c.Invalidates) << c.Name;
    }
    EXPECT_EQ(a->GetMaxPeaks(), 5);
    EXPECT_EQ(a->GetChemistryDesc(), "SYBR Green");
    // Clearing brings MaxPeaks back to 2.
    a->Clear(false, false);
    EXPECT_EQ(a->GetMaxPeaks(), 2);
}

TEST_F(MeltAnalysisTest, ColourCompensationAndReplicateChangesInvalidateByTheirRules) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    struct TCase {
        const char* Name;
        bool CCOn;
        bool Invalidates;
    };
    // Switching the compensation invalidates in either state, but another compensation experiment
    // matters only while the compensation is on. The names are compared with their case, so
    // "iscccenabled" and "CCCExperimentUid" count as unrelated properties.
    const TCase cases[] = {
        {"IsCCCEnabled", false, true},      {"IsCCCEnabled", true, true},
        {"CCCExperimentUID", true, true},   {"CCCExperimentUID", false, false},
        {"iscccenabled", false, false},     {"CCCExperimentUid", true, false},
        {"Name of something", true, false},
    };
    // The kit's compensation has no readings to correct: no program, so invalidation sorts nothing.
    a->GetProgramInfo()->SetSelectedProgram(-1);
    for (const TCase& c : cases) {
        // The compensation made here is held only until the end of this statement, so the analysis
        // has to keep its own reference for the check that follows.
        a->UseCC(c.CCOn ? NewCC("CC-1").get() : nullptr);
        ASSERT_EQ(a->GetIsCCCEnabled(), c.CCOn);
        a->SetCalculatedForTest();
        a->Modified(a->AsEMRoot(), c.Name, mtUpdate);
        EXPECT_EQ(a->GetCalculated(), !c.Invalidates) << c.Name << " " << c.CCOn;
        // Other kinds of change are not taken.
        a->SetCalculatedForTest();
        // The same names sent as a refresh must leave the analysis calculated; only updates count.
        a->Modified(a->AsEMRoot(), c.Name, mtRefresh);
        EXPECT_TRUE(a->GetCalculated()) << c.Name;
    }
    // A change of "ReplicateOf" invalidates only a calculated analysis.
    Intf<ISampleProperty> property = Rtl::Supports<ISampleProperty>(
        Service->CreateObject("GroupingSample", nullptr, ""));
    struct TNames {
        const char* Names;
        bool Calculated;
        bool Invalidated;
    };
    // The names come as a list separated by commas, and a whole entry has to match:
    // "Name,ReplicateOf" counts, "ReplicateOfX" does not.
    const TNames names[] = {{"ReplicateOf", true, true},       {"Name,ReplicateOf", true, true},
                            {"ReplicateOf", false, false},     {"ReplicateOfX", true, false},
                            {"Name", true, false}};
    for (const TNames& n : names) {
        a->SetCalculatedForTest();
        if (!n.Calculated) a->InvalidateCalculation();
        // Invalidating may itself set the dirty flag. It is cleared here so that only the property
        // change below can set it again.
        a->SetIsDirty(false);
        a->PropertyChanged(property.get(), n.Names);
        EXPECT_EQ(a->GetIsDirty(), n.Invalidated) << n.Names << " " << n.Calculated;
    }
}

// ---- Melt samples

Intf<TKitMeltSample> NewSample() {
    Intf<TKitMeltSample> s(Rtl::New<TKitMeltSample>());
    return s;
}

// A sample counts the peaks covered by both its Tm count and its list of Tms, and leaves out the
// shoulders unless they are shown.
TEST_F(MeltAnalysisTest, PeakCountsLeaveOutShouldersUnlessShownAndNeverPassTheTms) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    auto* s = ObjectOf<TKitMeltSample>(Intf<IEMRoot>(Rtl::As<IEMRoot>(a->GetMeltSample(1))));
    ASSERT_NE(s, nullptr);
    struct TCase {
        std::vector<double> Tms;
        std::vector<bool> Shoulders;
        std::int32_t Count;
        bool Show;
        std::int32_t Peaks;
    };
    // Two Tms with a count of 3 give 2 peaks, since the list ends first; an empty list with a
    // count of 2 gives 0. Of three Tms whose first and last are shoulders, one peak is left.
    const TCase cases[] = {
        {{60, 70}, {false, true}, 2, false, 1}, {{60, 70}, {false, true}, 2, true, 2},
        {{60, 70}, {false, false}, 3, false, 2}, {{60, 70}, {true, true}, 1, false, 0},
        {{60, 70, 80}, {true, false, true}, 3, false, 1}, {{}, {}, 2, false, 0},
    };
    for (const TCase& c : cases) {
        // Made for position 1, the position of the sample; data of another position would fail the
        // assertion in Assign.
        Intf<TTestTMData> data(Rtl::New<TTestTMData>(1, c.Tms, c.Shoulders, c.Count, mdcWeaklyPositive));
        s->Assign(data.get());
        s->SetShowShoulders(c.Show);
        EXPECT_EQ(s->GetPeakCount(), c.Peaks) << c.Count << " " << c.Show;
        EXPECT_EQ(s->GetTms(), c.Tms);
        EXPECT_EQ(s->GetCall(), mdcWeaklyPositive);
    }
    // Clearing the calculations drops everything but the Tm count; the call shows as "No Call".
    s->ClearCalculations();
    EXPECT_EQ(s->GetCall(), mdcNone);
    EXPECT_EQ(MeltCallText(s->GetCall()), "No Call");
    EXPECT_TRUE(s->GetTms().empty() && s->GetDiffMeltingCurves().empty() && s->GetPeakIsShoulder().empty());
    // The count is still the 2 of the last case although the Tms are gone, so code that reads it
    // after clearing must not take it for the length of the Tms.
    EXPECT_EQ(s->GetTmCount(), 2);
}

TEST(MeltSampleStream, Version1RestoresDerivativeCurvesAndVersion2NeverReadsThem) {
    // Builds the stream by hand so that both versions carry the derivative curves. Version 2 must
    // then pass over lists that are present, which a stream written by the current code could not
    // show.
    auto xml = [](int version) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objectstream signature=\"KXOS\" "
                           "version=\"1\">\n<obj name=\"root\" class=\"TKitMeltSample\" version=\"") +
               std::to_string(version) +
               "\">\n<prop name=\"IsIncluded\">1</prop>\n<prop name=\"Pos\">-1</prop>\n"
               "<list name=\"Shoulder\" count=\"2\">\n<item>0</item>\n<item>1</item>\n</list>\n"
               "<list name=\"Tms\" count=\"2\">\n<item>71.5</item>\n<item>80.25</item>\n</list>\n"
               "<list name=\"DiffCurves\" count=\"2\">\n<item>1.5</item>\n<item>2.5</item>\n</list>\n"
               "<list name=\"DiffTemps\" count=\"2\">\n<item>70</item>\n<item>71</item>\n</list>\n"
               "<prop name=\"Call\">2</prop>\n<prop name=\"TmCount\">2</prop>\n"
               "<prop name=\"ShowShoulder\">1</prop>\n</obj>\n</objectstream>\n";
    };
    struct TCase {
        int Version;
        std::vector<double> Diff, DiffTemps;
    };
    const TCase cases[] = {{1, {1.5, 2.5}, {70, 71}}, {2, {}, {}}};
    for (const TCase& c : cases) {
        Intf<TKitMeltSample> s(Rtl::New<TKitMeltSample>());
        BaseStore::uZDXML::XMLStringToObject(xml(c.Version), static_cast<IMeltAnalysisSample*>(s.get()), nullptr,
                                             true, false, true);
        EXPECT_EQ(s->GetTms(), (std::vector<double>{71.5, 80.25})) << c.Version;
        EXPECT_EQ(s->GetPeakIsShoulder(), (std::vector<bool>{false, true})) << c.Version;
        // The stored 2 is the numeric value of the call, so the order of the enumeration is part
        // of the stored format.
        EXPECT_EQ(s->GetCall(), mdcWeaklyPositive) << c.Version;
        EXPECT_EQ(s->GetTmCount(), 2) << c.Version;
        EXPECT_TRUE(s->GetShowShoulders()) << c.Version;
        // One of the two peaks is a shoulder; both count because the stream also switched the
        // shoulders on.
        EXPECT_EQ(s->GetPeakCount(), 2) << c.Version;
        EXPECT_EQ(s->GetDiffMeltingCurves(), c.Diff) << c.Version;
        EXPECT_EQ(s->GetDiffMeltingTemps(), c.DiffTemps) << c.Version;
        // Written back as version 2, without the derivative curves.
        const std::string back = BaseStore::uZDXML::ObjectToXMLString(static_cast<IMeltAnalysisSample*>(s.get()),
                                                                      false, true, false, 0);
        // The class version written is the current one, whichever version was read, so a version 1
        // sample loses its derivative curves when it is saved again.
        EXPECT_NE(back.find("version=\"2\""), std::string::npos);
        EXPECT_EQ(back.find("DiffCurves"), std::string::npos);
        EXPECT_NE(back.find("<prop name=\"Call\">2</prop>"), std::string::npos) << back;
    }
}

TEST(MeltSampleStream, ATemplateStreamCarriesNoResultsAndTheSummaryEndsWithTheCallByte) {
    Intf<TKitMeltSample> s(Rtl::New<TKitMeltSample>());
    // A sample outside an analysis has position -1, and the data must carry the same position to
    // be accepted.
    Intf<TTestTMData> data(Rtl::New<TTestTMData>(-1, std::vector<double>{65}, std::vector<bool>{false}, 1,
                                                 mdcNegative));
    s->Assign(data.get());
    // Written as a template, the sample must name none of its results, not even with empty values.
    const std::string templ =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<IMeltAnalysisSample*>(s.get()), false, true, true, 0);
    for (const char* key : {"Shoulder", "Tms", "Call", "TmCount", "ShowShoulder"})
        EXPECT_EQ(templ.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    Intf<TKitMeltSample> back(Rtl::New<TKitMeltSample>());
    const std::string full =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<IMeltAnalysisSample*>(s.get()), false, true, false, 0);
    // The other direction: a full stream read as a template. The results are in the text but must
    // not reach the sample, which keeps its empty Tms and "No Call".
    BaseStore::uZDXML::XMLStringToObject(full, static_cast<IMeltAnalysisSample*>(back.get()), nullptr, true, true, true);
    EXPECT_TRUE(back->GetTms().empty());
    EXPECT_EQ(back->GetCall(), mdcNone);
    Intf<StreamFakes::TRecordingWriter> writer(Rtl::New<StreamFakes::TRecordingWriter>());
    s->SaveSummary(svHigh, writer.get());
    ASSERT_FALSE(writer->Entries.empty());
    // The call is the last entry and a single byte, here 1 for mdcNegative. Readers that take the
    // summary in order depend on both.
    EXPECT_EQ(writer->Entries.back(), (StreamFakes::Entry{"bytes", "Call", std::string(1, '\x01')}));
}

TEST(MeltSampleAssign, DataOfAnotherPositionFailsAnAssertionNamingItsKind) {
    Intf<TKitMeltSample> s(Rtl::New<TKitMeltSample>());
    // All three data objects below carry position 4, so each must be refused by this sample.
    ASSERT_EQ(s->GetPosition(), -1);
    BaseRuntime::TtcDoubleArray curve, temps;
    curve.SetLength(1);
    temps.SetLength(1);
    Intf<TTestTMData> tm(Rtl::New<TTestTMData>(4, std::vector<double>{60}, std::vector<bool>{false}, 1, mdcPositive));
    Intf<TSortMeltData> sorted(Rtl::New<TSortMeltData>(curve, temps, 4, true));
    Intf<TSmoothedData> smoothed(Rtl::New<TSmoothedData>(std::vector<double>{1}, std::vector<double>{2},
                                                         std::vector<double>{3}, 4, true));
    // The sample tells the kinds apart by the interface the data supports, and each kind makes its
    // own check. The message names that interface, so a maintainer sees which assignment went
    // wrong.
    const std::pair<Rtl::TPersistent*, const char*> cases[] = {
        {tm.get(), "IBaseTMData"}, {sorted.get(), "ISortMeltData"}, {smoothed.get(), "ISmoothData"}};
    for (const auto& [data, kind] : cases) {
        const std::string message = TnTest::MessageOf<Rtl::EAssertionFailed>([&] { s->Assign(data); });
        EXPECT_EQ(message, std::string("TKitMeltSample.Assign was passed an ") + kind +
                               " with a different position (impZDMeltAnalysis)");
    }
    // The check comes before anything is copied: the refused Tm data have left no trace on the
    // sample.
    EXPECT_TRUE(s->GetTms().empty());
}

// ---- Smoothing in advance

class TRecordedCalculations : public Rtl::TInterfacedObject, public IRequestedCalculations {
    TN_CLASS(TRecordedCalculations, Rtl::TInterfacedObject, IRequestedCalculations)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Keeps the request instead of running it. The references held here let the test look at
    // calculator and input after CreateInput has returned.
    void RequestCalculation(ICalculator* calculator, ICalcInput* input) override {
        Calculators.emplace_back(calculator);
        Inputs.emplace_back(input);
    }
    std::vector<Intf<ICalculator>> Calculators;
    std::vector<Intf<ICalcInput>> Inputs;
};

TEST_F(MeltAnalysisTest, TheRequestorAsksForSmoothingOfMeltProgramsOnTheirChannels) {
    Intf<IObjectClass> cls = Schema()->FindObjectClass("MeltSmoothRequester");
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetCategory(), "Pre-Calc Requestor");
    EXPECT_EQ(cls->GetDescription(), "MeltSmoothRequester");
    EXPECT_EQ(cls->GetNativeClass(), &TMeltSmoothRequestor::StaticClass());
    TKitExperiment* e = NewMeltExperiment(3);
    // Program 0 stays in melting-curve mode; the second one is made a quantification so that
    // ValidProgram has something to refuse.
    e->Run()->Programs[1]->Mode = "Quantification";
    Intf<IPreCalculateRequestor> requestor =
        Rtl::As<IPreCalculateRequestor>(Schema()->CreateObject("MeltSmoothRequester", nullptr, ""));
    Intf<IBaseRunProgramList> programs = e->Run()->GetPrograms();
    EXPECT_TRUE(requestor->ValidProgram(programs.get(), 0));
    EXPECT_FALSE(requestor->ValidProgram(programs.get(), 1));
    Intf<TRecordedCalculations> requests(Rtl::New<TRecordedCalculations>());
    // Channel 1 is left out on purpose. The emission wavelengths checked below, 520 and 600, then
    // show that the second request went to channel 2 and not simply to the next one.
    for (std::int32_t channel : {0, 2})
        requestor->CreateInput(static_cast<IExperimentDataSource*>(e), 0, channel, requests.get());
    ASSERT_EQ(requests->Inputs.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(Rtl::As<ICalculatorImpl>(requests->Calculators[k])->CalculatorName(), "MeltSmoothCalculator");
        Intf<ISmoothInput> smooth = Rtl::As<ISmoothInput>(requests->Inputs[k]);
        // The 128 points and the sensitivity of 2 are the same values the analysis gives to its Tm
        // input, so the smoothing asked for in advance is the one the analysis uses later.
        EXPECT_EQ(smooth->GetNumPoints(), 128);
        EXPECT_EQ(smooth->GetSensitivity(), 2);
        Intf<IChannelCalcInput> input = Rtl::As<IChannelCalcInput>(requests->Inputs[k]);
        EXPECT_EQ(input->GetProgramNo(), 0);
        // The number of places, 96, not the three samples of this run.
        EXPECT_EQ(input->GetMaxPossibleSamples(), 96);
        EXPECT_EQ(input->GetDetectionFormat().get(), e->Run()->Format.get());
        ASSERT_TRUE(input->GetNumerator());
        EXPECT_EQ(input->GetNumerator()->GetEmissionWL(), k == 0 ? 520u : 600u);
        EXPECT_EQ(input->GetSampleSubset().get(), e->SampleSubsets()->GetDefaultSubset().get());
        ASSERT_TRUE(input->GetAcquisitionProvider());
    }
    // The melt data a request smooths are this run's readings.
    std::string reason;
    EXPECT_TRUE(Rtl::As<ICalcInputImpl>(requests->Inputs[0])->ReadyToCalculate(reason)) << reason;
    // The package's registration functions take the class away and give it back.
    UnregisterMeltClasses();
    EXPECT_FALSE(Schema()->FindObjectClass("MeltSmoothRequester"));
    // The classes are registered again in the same test, because the registration is shared by the
    // process and later tests need the requestor.
    RegisterMeltClasses();
    EXPECT_TRUE(Schema()->FindObjectClass("MeltSmoothRequester"));
}

// ---- Streams and restoring after load

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_F(MeltAnalysisTest, TheAnalysisStreamKeepsItsSettingsAndVersion1LeavesThePeakCounts) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    // Both settings differ from their defaults, so a value that was not read from the stream shows
    // up as 2 or "Twinmark".
    a->SetMaxPeaks(6);
    a->SetChemistryType(mcSolomark);
    TTestTmCalculator::Count = 3;
    a->Calculate(false);
    ASSERT_EQ(a->GetCalcPeaks(), 3);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    struct TCase {
        int Version;
        std::int32_t MaxPeaks, CalcPeaks;
    };
    // Version 1 leaves both peak numbers at the values of a new analysis, 2 and 0, even though the
    // text contains them. The chemistry and the samples' results are read from either version.
    for (const TCase& c : {TCase{2, 6, 3}, TCase{1, 2, 0}}) {
        // Only the version attribute is changed and the content stays as written, so any
        // difference after loading comes from how the reader treats the version.
        const std::string text = Replaced(xml, "class=\"MeltKitAnalysis\" version=\"2\"",
                                          "class=\"MeltKitAnalysis\" version=\"" + std::to_string(c.Version) + "\"");
        Intf<IEMRoot> root = Service->CreateObject("MeltKitAnalysis", nullptr, "");
        auto* b = ObjectOf<TKitMeltAnalysis>(root);
        BaseStore::uZDXML::XMLStringToObject(text, b->AsEMRoot(), e, true, false, true);
        EXPECT_EQ(b->GetMaxPeaks(), c.MaxPeaks) << c.Version;
        EXPECT_EQ(b->GetCalcPeaks(), c.CalcPeaks) << c.Version;
        EXPECT_EQ(b->GetChemistryType(), mcSolomark) << c.Version;
        EXPECT_EQ(b->GetMeltSample(1)->GetTms(), (std::vector<double>{60, 70, 80})) << c.Version;
    }
}

TEST_F(MeltAnalysisTest, LoadingSortsAgainAndRestoresStoredSmoothingWithoutCalculating) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    const std::string templ = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, true, 0);
    // What a smoothing before the save left in the smoothing calculator's store.
    Intf<ICalculator> smoother = Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(static_cast<IEMExperiment*>(e)))
                                     ->GetCalculatorMgr()
                                     ->GetCalculator("MeltSmoothCalculator");
    // Puts smoothed curves into the calculator's store as an earlier calculation would have. The
    // input is filled by the analysis itself, because loading finds stored results through an
    // input with equal settings.
    auto storeSmoothing = [&] {
        Intf<ICalcInput> input = smoother->CreateInput();
        a->SetCalcInputs(input.get());
        Rtl::As<ICalcInputImpl>(input)->SetCalculated("MeltSmoothCalculator");
        Rtl::As<ICalcInputImpl>(input)->GetCompareData();
        auto* results = Rtl::New<TMeltSmoothResults>();
        Intf<ICalcResults> held(static_cast<ICalcResults*>(static_cast<TSampleResults*>(results)));
        results->SetPositions({0, 1});
        results->SetMeltingCurves({{1, 2, 3}, {4, 5, 6}});
        // One row for each position, stored with falling curves as negative values. Sample 1 gets
        // the second row with its sign turned, 4, 5, 6, which the cases below expect.
        results->SetDiffMeltingCurves({{-1, -2, -3}, {-4, -5, -6}});
        results->SetMeltingTemps({70, 71, 72});
        results->SetMeltNoise({0.1, 0.2});
        dynamic_cast<TCalculator*>(smoother.get())->Store().Append(input.get(), held.get());
    };
    struct TCase {
        const char* Name;
        bool Stored;
        bool NoChannel;
        bool Uncalculated;
        bool Template;
        std::uint32_t Error;
        std::vector<double> Diff;
    };
    // The case without stored smoothing has to come first: the store keeps its entry from the
    // second case on. Missing smoothing is reported only when the analysis was calculated and has
    // a channel; an uncalculated analysis and a template load without a report.
    const TCase cases[] = {
        {"no stored smoothing", false, false, false, false, 7217, {}},
        {"stored smoothing", true, false, false, false, 0, {4, 5, 6}},
        {"no channel", true, true, false, false, 7255, {}},
        {"not calculated", true, false, true, false, 0, {}},
        {"template", true, false, false, true, 0, {}},
    };
    const int runs = TTestTmCalculator::Runs;
    for (const TCase& c : cases) {
        // Stores once, at the first case that needs it; later cases find the same entry again.
        if (c.Stored && dynamic_cast<TCalculator*>(smoother.get())->Store().GetDataCount() == 0) storeSmoothing();
        std::string text = c.Template ? templ : xml;
        // No channel of the detection format has the wavelength 999, so the loaded analysis ends
        // up without a channel.
        if (c.NoChannel) text = Replaced(text, "<prop name=\"NumeratorEWL\">520<", "<prop name=\"NumeratorEWL\">999<");
        // Turns the state the calculated analysis wrote into 0. The analysis then has no results
        // to complete, so even the smoothing in the store is not attached.
        if (c.Uncalculated) text = Replaced(text, "<prop name=\"CalcState\">4<", "<prop name=\"CalcState\">0<");
        Framework.Errors->Reports.clear();
        Intf<IEMRoot> root = Service->CreateObject("MeltKitAnalysis", nullptr, "");
        auto* b = ObjectOf<TKitMeltAnalysis>(root);
        b->SetName("Melt A");
        BaseStore::uZDXML::XMLStringToObject(text, b->AsEMRoot(), e, true, c.Template, true);
        std::vector<std::uint32_t> errors;
        std::string message;
        // Other reports may arrive during loading, so only the two numbers under test are
        // collected. Both are warnings, because the analysis itself is loaded.
        for (const auto& r : Framework.Errors->Reports)
            if (r.ErrorNo == 7217 || r.ErrorNo == 7255) {
                errors.push_back(r.ErrorNo);
                message = r.Message;
                EXPECT_EQ(r.Severity, NelkoES_Warning) << c.Name;
            }
        EXPECT_EQ(errors, c.Error ? std::vector<std::uint32_t>{c.Error} : std::vector<std::uint32_t>{}) << c.Name;
        // The name is read after loading and not assumed to be "Melt A", since the stream may
        // bring its own.
        const std::string name = b->GetName();
        if (c.Error == 7217) {
            EXPECT_EQ(message, "Unable to stream melt smooth data for " + name);
        }
        if (c.Error == 7255) {
            EXPECT_EQ(message, "Analysis " + name + " of type Kit Melt does not have a selected channel, unable to "
                               "stream melt smooth data");
        }
        Intf<IMeltAnalysisSample> s = b->GetMeltSample(1);
        ASSERT_TRUE(s) << c.Name;
        EXPECT_EQ(s->GetDiffMeltingCurves(), c.Diff) << c.Name;
        // The raw curves are sorted again, unless there is no channel or the stream is a template.
        const bool sorted = !c.NoChannel && !c.Template;
        // Five is the number of raw readings. They are sorted from the run again even for an
        // uncalculated analysis, and an analysis without stored smoothing still has its raw
        // curves.
        EXPECT_EQ(s->GetTemperatures().size(), sorted ? 5u : 0u) << c.Name;
    }
    // None of the five loads may start the Tm calculation; loading restores results and does not
    // make them.
    EXPECT_EQ(TTestTmCalculator::Runs, runs);
    // A run whose readings cannot be read: the failed sort is reported and the analysis loads all the same.
    e->Run()->Store = nullptr;
    Framework.Errors->Reports.clear();
    Intf<IEMRoot> root = Service->CreateObject("MeltKitAnalysis", nullptr, "");
    auto* b = ObjectOf<TKitMeltAnalysis>(root);
    EXPECT_NO_THROW(BaseStore::uZDXML::XMLStringToObject(xml, b->AsEMRoot(), e, true, false, true));
    ASSERT_FALSE(Framework.Errors->Reports.empty());
    EXPECT_NE(Framework.Errors->Reports[0].Message.find("no acquistion store"), std::string::npos)
        << Framework.Errors->Reports[0].Message;
    // The failed sort stopped neither the reading of the settings nor the creation of the samples;
    // only the raw curves are missing.
    EXPECT_EQ(b->GetMaxPeaks(), a->GetMaxPeaks());
    EXPECT_TRUE(b->GetMeltSample(1)->GetTemperatures().empty());
}

// ---- The Tm calculator, on algorithm objects of the test

using BaseRuntime::TtcBooleanMatrix;
using BaseRuntime::TtcDoubleArray;
using BaseRuntime::TtcFloatCube;
using BaseRuntime::TtcFloatMatrix;
using BaseRuntime::TtcIntegerArray;
using BaseRuntime::TtcStringArray;

// Smoothed curves on a grid of four points: sample i has the level i, the derivative -(i + 1) (1, 2, 1, 0) and the
// noise i / 10.
class TFakeSmoother : public TEMAlgorithm, public AnalysisModel::IMeltSmootherAlgorithm {
    TN_CLASS(TFakeSmoother, TEMAlgorithm, AnalysisModel::IMeltSmootherAlgorithm)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    TtcDoubleArray GetMeltNoise() override { return Noise; }
    TtcFloatMatrix GetSmoothDFluors() override { return D; }
    TtcFloatMatrix GetSmoothFluors() override { return F; }
    TtcDoubleArray GetSmoothTemps() override { return T; }
    // Only the number of curves matters to this smoother. The temperatures, the point count and
    // the sensitivity are ignored, so its output can be foretold from the sample's index alone.
    void SetFluors(const TtcFloatMatrix& v) override { Fluors = v; }
    void SetNumPoints(std::int32_t) override {}
    void SetSensitivity(std::int32_t) override {}
    void SetTemps(const TtcFloatMatrix&) override {}
    TtcFloatMatrix Fluors, D, F;
    TtcDoubleArray T, Noise;
    // The grid of the smoothed curves when a test gives one.
    inline static std::vector<double> Grid;

protected:
    void DoCalculate() override {
        const std::int32_t n = Fluors.Length();
        T = {70, 71, 72, 73};
        // A test's grid replaces the temperatures only; the curves keep their four values.
        if (!Grid.empty()) T = TtcDoubleArray::FromSpan(std::span<const double>(Grid));
        D.SetLength(n);
        F.SetLength(n);
        Noise.SetLength(n);
        for (std::int32_t i = 0; i < n; ++i) {
            const double k = i + 1.0;
            // Sample 1 has k = 2 and so the derivative -2, -4, -2, 0. Melting lowers the
            // fluorescence, which is why the raw derivative is negative here and turned round
            // later.
            D[i] = {-k, -2 * k, -k, 0};
            F[i] = {1.0 * i, 1.0 * i, 1.0 * i, 1.0 * i};
            Noise[i] = i / 10.0;
        }
    }
};

// What the fake algorithms shall do and what they were given, in one place. The first kind of
// field is set by a test before the calculation, the second is read after it.
struct TAlgorithmScript {
    // Validation
    std::vector<std::int32_t> Flagged, Codes;
    // The three validation lists belong together by index: entry i names the flagged curve, its
    // code and its text.
    std::vector<std::string> Texts;
    std::string ValidateError;
    // Detector
    std::string DetectorError;
    // The curves and temperatures the detector received, kept as plain vectors so that they can be
    // compared after the calculation is over.
    std::vector<std::vector<double>> DetectorFluors, DetectorTemps;
    std::string DetectorChemistry;
    std::int32_t DetectorSamples = 0;
    // Tm caller: how many of its first calls fail (with an error text, or by raising)
    int CallerFailures = 0;
    bool CallerRaises = false;
    // The sample number of each call in turn. Its length is also the count of calls by which the
    // caller decides whether to fail.
    std::vector<std::int32_t> CallerSamples;
    std::string CallerChemistry;
    std::int32_t CallerMaxPeaks = 0;
    TMeltDetectorCallArray CallerCalls;
    std::int32_t CallerCurveRows = 0;
};
// Global because the calculator creates the algorithms by name and a test never holds them. It
// must be reset before each calculation that checks the recorded calls, or the calls add up.
TAlgorithmScript Script;

class TFakeValidate : public TEMAlgorithm, public IMeltCurveValidate {
    TN_CLASS(TFakeValidate, TEMAlgorithm, IMeltCurveValidate)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    TtcIntegerArray GetSampleIdx() override { return Idx; }
    TtcIntegerArray GetErrCodes() override { return Codes; }
    TtcStringArray GetErrMsgs() override { return Msgs; }
    void SetTemps(const TtcFloatMatrix&) override {}
    void SetFluors(const TtcFloatMatrix&) override {}
    TtcIntegerArray Idx, Codes;
    TtcStringArray Msgs;

protected:
    void DoCalculate() override {
        // A set text makes the whole validation fail, which is another matter than flagging single
        // curves through the lists below.
        if (!Script.ValidateError.empty()) return SetErrorMessage(Script.ValidateError);
        Idx = TtcIntegerArray::FromSpan(std::span<const std::int32_t>(Script.Flagged));
        Codes = TtcIntegerArray::FromSpan(std::span<const std::int32_t>(Script.Codes));
        Msgs = TtcStringArray::FromSpan(std::span<const std::string>(Script.Texts));
    }
    // The fake algorithms have distinct versions, so the order in which the calculator joins them
    // can be read from its data version.
    std::string DoGetVersion() override { return "V1"; }
};

class TFakeDetector : public TEMAlgorithm, public IMeltDetectorAlgorithm {
    TN_CLASS(TFakeDetector, TEMAlgorithm, IMeltDetectorAlgorithm)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    TMeltDetectorCallArray GetCall() override { return Calls; }
    TtcDoubleArray GetNegDist() override { return {}; }
    TtcDoubleArray GetNegScore() override { return {}; }
    void SetTemps(const TtcFloatMatrix& v) override { Script.DetectorTemps = RowsOf(v); }
    void SetFluors(const TtcFloatMatrix& v) override {
        // The number of curves is kept for DoCalculate, which has to give one call for each of
        // them.
        Rows = v.Length();
        Script.DetectorFluors = RowsOf(v);
    }
    static std::vector<std::vector<double>> RowsOf(const TtcFloatMatrix& v) {
        std::vector<std::vector<double>> r;
        for (std::int32_t i = 0; i < v.Length(); ++i) r.emplace_back(v[i].begin(), v[i].end());
        return r;
    }
    void SetSmoothTemps(const TtcDoubleArray&) override {}
    void SetSmoothFlors(const TtcFloatMatrix&) override {}
    void SetMeltNoise(const TtcDoubleArray&) override {}
    void SetChemistry(const std::string& v) override { Script.DetectorChemistry = v; }
    void SetMaxPossibleSamples(std::int32_t v) override { Script.DetectorSamples = v; }
    TMeltDetectorCallArray Calls;
    std::int32_t Rows = 0;

protected:
    void DoCalculate() override {
        if (!Script.DetectorError.empty()) return SetErrorMessage(Script.DetectorError);
        // Every call is negative while the Tm caller answers weakly positive, so a sample's call
        // tells which of the two algorithms it came from.
        Calls.assign(static_cast<std::size_t>(Rows), mdcNegative);
    }
    std::string DoGetVersion() override { return "D2"; }
};

// Peak k of sample j: Tm 60 + 10 k + j, width 1 + k, area 100 j + k, height 10 j + k; the second peak of every
// sample is a shoulder; sample j has 1 + j % 2 peaks; every new call is weakly positive.
class TFakeTmCaller : public TEMAlgorithm, public ITmCallingAlgorithm {
    TN_CLASS(TFakeTmCaller, TEMAlgorithm, ITmCallingAlgorithm)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    TtcFloatCube GetResults() override { return Results; }
    // The four getters are pages of the one result cube: 0 holds the Tms, 1 the widths, 2 the
    // areas and 3 the heights. Page 4 holds the shoulders as numbers and GetShoulder gives them as
    // flags.
    TtcFloatMatrix GetTm() override { return Page(0); }
    TtcFloatMatrix GetArea() override { return Page(2); }
    TtcFloatMatrix GetWidth() override { return Page(1); }
    TtcFloatMatrix GetHeight() override { return Page(3); }
    TtcBooleanMatrix GetShoulder() override { return Shoulder; }
    TtcIntegerArray GetNumMelts() override { return NumMelts; }
    TMeltDetectorCallArray GetNewCall() override { return NewCall; }
    void SetSmoothTemps(const TtcDoubleArray&) override {}
    void SetSmoothFlors(const TtcFloatMatrix&) override {}
    // The row count of the derivative curves is this algorithm's number of samples.
    // SetMaxPossibleSamples gives the size of the plate instead, with a sign that the retry turns.
    void SetSmoothDFlors(const TtcFloatMatrix& v) override { Script.CallerCurveRows = v.Length(); }
    void SetMeltNoise(const TtcDoubleArray&) override {}
    void SetCall(const TMeltDetectorCallArray& v) override { Script.CallerCalls = v; }
    void SetMaxPeaks(std::int32_t v) override { Script.CallerMaxPeaks = v; }
    void SetChemistry(const std::string& v) override { Script.CallerChemistry = v; }
    void SetMaxPossibleSamples(std::int32_t v) override { Samples = v; }
    TtcFloatCube Results;
    TtcBooleanMatrix Shoulder;
    TtcIntegerArray NumMelts;
    TMeltDetectorCallArray NewCall;
    std::int32_t Samples = 0;

protected:
    // After a failed call the cube is empty; an empty matrix is given then instead of reading past
    // its end.
    TtcFloatMatrix Page(std::int32_t k) { return Results.Length() > k ? Results[k] : TtcFloatMatrix(); }
    void DoCalculate() override {
        // Recorded before the decision to fail, so a failed attempt is in the list too. With one
        // failure ordered the first call finds a length of 1 and fails, and the second finds 2 and
        // succeeds.
        Script.CallerSamples.push_back(Samples);
        if (static_cast<int>(Script.CallerSamples.size()) <= Script.CallerFailures) {
            if (Script.CallerRaises) throw std::runtime_error("the library stopped");
            return SetErrorMessage("7102 the peaks could not be fitted");
        }
        const std::int32_t n = Script.CallerCurveRows;
        Results.SetLength(5);
        for (std::int32_t page = 0; page < 5; ++page) {
            Results[page].SetLength(2);
            for (std::int32_t k = 0; k < 2; ++k) {
                Results[page][k].SetLength(n);
                for (std::int32_t j = 0; j < n; ++j) {
                    // The order of indexes is page, peak, sample. The second peak (k = 1) of
                    // sample 2 has Tm 72, width 2, area 201, height 21 and the shoulder mark.
                    const double values[5] = {60.0 + 10 * k + j, 1.0 + k, 100.0 * j + k, 10.0 * j + k, k == 1 ? 1.0 : 0.0};
                    Results[page][k][j] = values[page];
                }
            }
        }
        Shoulder.SetLength(2);
        for (std::int32_t k = 0; k < 2; ++k) {
            Shoulder[k].SetLength(n);
            for (std::int32_t j = 0; j < n; ++j) Shoulder[k][j] = k == 1;
        }
        NumMelts.SetLength(n);
        // Samples 0, 1 and 2 get 1, 2 and 1 peaks although every sample has two entries in the
        // pages. The difference shows that count and lists are carried separately.
        for (std::int32_t j = 0; j < n; ++j) NumMelts[j] = 1 + j % 2;
        NewCall.assign(static_cast<std::size_t>(n), mdcWeaklyPositive);
    }
    std::string DoGetVersion() override { return "T3"; }
};

inline const Rtl::TClassRegistrar RegisterFakeSmoother(TFakeSmoother::StaticClass());
inline const Rtl::TClassRegistrar RegisterFakeValidate(TFakeValidate::StaticClass());
inline const Rtl::TClassRegistrar RegisterFakeDetector(TFakeDetector::StaticClass());
inline const Rtl::TClassRegistrar RegisterFakeTmCaller(TFakeTmCaller::StaticClass());

// Runs the package's own Tm calculator on the fake algorithms, so the tests check what it passes
// from smoothing and validation to the detector and the Tm caller, and how it treats their
// failures.
class TmCalculatorTest : public MeltAnalysisTest {
protected:
    void SetUp() override {
        MeltAnalysisTest::SetUp();
        TmCalculatorOfTheTest.reset(); // the package's calculator
        // The script and the smoother's grid are static and may still hold the orders of the test
        // before.
        Script = TAlgorithmScript();
        TFakeSmoother::Grid.clear();
        Swaps.push_back(std::make_unique<TAliasSwap>(TFakeSmoother::StaticClass(), "MeltSmootherAlgorithm"));
        Swaps.push_back(std::make_unique<TAliasSwap>(TFakeValidate::StaticClass(), "MeltCurveValidateAlgorithm"));
        Swaps.push_back(std::make_unique<TAliasSwap>(TFakeDetector::StaticClass(), "MeltDetectorAlgorithm"));
        Swaps.push_back(std::make_unique<TAliasSwap>(TFakeTmCaller::StaticClass(), "TmCallingAlgorithm"));
    }
    void TearDown() override {
        // The algorithm names are given back before the base class takes the rest down, the
        // reverse of SetUp.
        Swaps.clear();
        MeltAnalysisTest::TearDown();
    }
    TKitMeltAnalysis* Calculated(std::int32_t samples) {
        TKitExperiment* e = NewMeltExperiment(samples);
        TKitMeltAnalysis* a = AddMelt(e);
        // An EXPECT because the ASSERT macros return without a value, which a function with a
        // result cannot do. Callers check the calculation state themselves, since the analysis is
        // returned after a failed calculation as well.
        EXPECT_NE(a, nullptr);
        a->Calculate(false);
        return a;
    }
    std::vector<std::unique_ptr<TAliasSwap>> Swaps;
};

TEST_F(TmCalculatorTest, TheCalculationGivesEverySampleItsPeaksCallsAndDerivative) {
    TKitMeltAnalysis* a = Calculated(3);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
    // A single call: the second attempt with the turned sign is made only after a failure.
    EXPECT_EQ(Script.CallerSamples, (std::vector<std::int32_t>{96}));
    EXPECT_EQ(Script.DetectorSamples, 96);
    EXPECT_EQ(Script.CallerMaxPeaks, 2);
    EXPECT_EQ(Script.CallerChemistry, "Normal");
    // The detector's calls go into the Tm caller, whose new calls replace them on the samples
    // below.
    EXPECT_EQ(Script.CallerCalls, TMeltDetectorCallArray(3, mdcNegative));
    for (std::int32_t j = 0; j < 3; ++j) {
        Intf<IMeltAnalysisSample> s = a->GetMeltSample(j);
        auto* sample = ObjectOf<TMeltAnalysisSample>(Intf<IEMRoot>(Rtl::As<IEMRoot>(s)));
        // The matrices of the algorithm are peak by sample; each sample must get its column. For
        // sample 2 that is 62 and 72.
        EXPECT_EQ(s->GetTms(), (std::vector<double>{60.0 + j, 70.0 + j})) << j;
        EXPECT_EQ(s->GetPeakIsShoulder(), (std::vector<bool>{false, true})) << j;
        EXPECT_EQ(sample->GetTmCount(), 1 + j % 2) << j;
        EXPECT_EQ(s->GetPeakCount(), 1) << j; // the shoulder is not shown
        EXPECT_EQ(sample->GetCall(), mdcWeaklyPositive) << j;
        // The derivative negated: melting peaks are positive.
        const double k = j + 1.0;
        EXPECT_EQ(s->GetDiffMeltingCurves(), (std::vector<double>{k, 2 * k, k, 0})) << j;
        EXPECT_EQ(s->GetDiffMeltingTemps(), (std::vector<double>{70, 71, 72, 73})) << j;
        // The sample keeps its five raw readings beside the four points of the smoothed
        // derivative, so the two pairs of lists must not be indexed together.
        EXPECT_EQ(s->GetTemperatures().size(), 5u);
    }
    // The samples have 1, 2 and 1 peaks; the analysis reports 2, the largest.
    EXPECT_EQ(a->GetCalcPeaks(), 2);
    EXPECT_EQ(a->GetCalcPeakCount(), 2);
}

// The keys the algorithms understand differ from the descriptions shown to the user: Solomark is
// passed as "Simple" and Twinmark as "Normal". Changing a description must therefore not change a
// key.
TEST_F(TmCalculatorTest, ChemistriesReachTheLibrariesByTheirKeys) {
    const std::pair<TMeltChemistryType, const char*> cases[] = {
        {mcNormal, "Normal"}, {mcSyberGreen, "SYBR"}, {mcSolomark, "Simple"}};
    for (const auto& [chemistry, key] : cases) {
        TKitExperiment* e = NewMeltExperiment(2);
        TKitMeltAnalysis* a = AddMelt(e);
        a->SetChemistryType(chemistry);
        a->SetMaxPeaks(6);
        a->Calculate(false);
        ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
        EXPECT_EQ(Script.CallerChemistry, key);
        EXPECT_EQ(Script.DetectorChemistry, key);
        EXPECT_EQ(Script.CallerMaxPeaks, 6);
    }
}

TEST_F(TmCalculatorTest, FailuresOfTheAlgorithmsEndAsTheirErrorsOrAsResultsWithTheirTexts) {
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        std::int32_t Raised;   // error number of the calculation, 0: none
        std::string Message;   // its text
        TMeltDetectorCall Call; // of sample 1 afterwards
        std::size_t Tms;
        std::vector<std::int32_t> Attempts;
    };
    // Validation errors and a failed detector end the calculation before the Tm caller is tried. A
    // failed caller gets one more attempt with the sample number negated, 96 and then -96. When
    // that fails too, an error text ends as 7024 with the detector's calls kept, while a raised
    // exception passes through as it is and nothing is applied.
    const TCase cases[] = {
        {"validation fails", [] { Script.ValidateError = "the curves are unreadable"; }, 7063,
         "the curves are unreadable", mdcNone, 0, {}},
        {"a curve is an error", [] {
             // Curve 0 has a positive code and is only a warning; the negative code of curve 2
             // stops the calculation, and the message is that of curve 2.
             Script.Flagged = {0, 2};
             Script.Codes = {3, -1};
             Script.Texts = {"few points", "no melt"};
         }, 7064, "no melt", mdcNone, 0, {}},
        {"the detector fails", [] { Script.DetectorError = "no signal"; }, 7024, "no signal", mdcNone, 0, {}},
        {"the caller fails twice", [] { Script.CallerFailures = 2; }, 7024, "the peaks could not be fitted",
         mdcNegative, 0, {96, -96}},
        {"the caller fails once", [] { Script.CallerFailures = 1; }, 0, "", mdcWeaklyPositive, 2, {96, -96}},
        {"the caller raises once", [] {
             Script.CallerFailures = 1;
             Script.CallerRaises = true;
         }, 0, "", mdcWeaklyPositive, 2, {96, -96}},
        {"the caller raises twice", [] {
             Script.CallerFailures = 2;
             Script.CallerRaises = true;
         }, -1, "the library stopped", mdcNone, 0, {96, -96}},
    };
    for (const TCase& c : cases) {
        // Reset for each case, because the recorded attempts of the case before would count as
        // calls and change which attempt fails.
        Script = TAlgorithmScript();
        c.Arrange();
        TKitExperiment* e = NewMeltExperiment(3);
        TKitMeltAnalysis* a = AddMelt(e);
        a->Prepare();
        a->SetIsDirty(true);
        std::int32_t raised = 0;
        std::string message;
        try {
            a->Calc();
        } catch (const ECalcException& x) {
            raised = x.ErrorNo();
            message = x.Message();
        } catch (const std::exception& x) {
            // Marks any exception that is not a calculation error, so the table can tell the
            // library's own exception from a numbered error.
            raised = -1;
            message = x.what();
        }
        EXPECT_EQ(raised, c.Raised) << c.Name;
        // Only part of the message has to match, so texts added round it do no harm. For the cases
        // without an error the expected text is empty and is found in any message.
        EXPECT_NE(message.find(c.Message), std::string::npos) << c.Name << ": " << message;
        auto* s = ObjectOf<TMeltAnalysisSample>(Intf<IEMRoot>(Rtl::As<IEMRoot>(a->GetMeltSample(1))));
        EXPECT_EQ(s->GetCall(), c.Call) << c.Name;
        EXPECT_EQ(s->GetTms().size(), c.Tms) << c.Name;
        EXPECT_EQ(Script.CallerSamples, c.Attempts) << c.Name;
        if (c.Raised == 7024) {
            // The outputs were applied: derivative curves, no peaks.
            EXPECT_EQ(s->GetDiffMeltingCurves(), (std::vector<double>{2, 4, 2, 0})) << c.Name;
        }
    }
}

// The detector needs measured and smoothed curves of one length. When they differ the measured
// curves are read off at the smoothed temperatures; when they agree they are passed on untouched.
TEST_F(TmCalculatorTest, TheDetectorGetsTheMeasuredCurvesAtTheSmoothedTemperaturesWhenTheirLengthsDiffer) {
    // Readings at 60 .. 64 degrees, sample p reading 100 p + 64 - T; the smoother's grid inside them, or as many
    // points as the readings.
    struct TCase {
        std::uint32_t Readings;
        std::vector<double> Grid, Temps, Sample1;
    };
    // In the first case 60.5 degrees lies midway between 104 and 103, which gives 103.5, and 63.75
    // gives 100.25. In the second the grid reaches beyond the readings and takes the end values
    // 104 and 100. The third has four points on both sides, so the measured temperatures 61 to 64
    // stay although the grid says 70 to 73.
    const TCase cases[] = {
        {5, {60.5, 61.5, 62.5, 63.75}, {60.5, 61.5, 62.5, 63.75}, {103.5, 102.5, 101.5, 100.25}},
        {5, {59, 70}, {59, 70}, {104, 100}},
        {4, {70, 71, 72, 73}, {61, 62, 63, 64}, {103, 102, 101, 100}},
    };
    for (const TCase& c : cases) {
        TFakeSmoother::Grid = c.Grid;
        TKitMeltAnalysis* a = AddMelt(NewMeltExperiment(2, "Melting Curves", c.Readings));
        a->Calculate(false);
        ASSERT_EQ(Script.DetectorFluors.size(), 2u) << c.Readings;
        EXPECT_EQ(Script.DetectorFluors[1], c.Sample1) << c.Readings;
        // The temperatures come as one row for each sample, like the curves.
        ASSERT_EQ(Script.DetectorTemps.size(), 2u) << c.Readings;
        EXPECT_EQ(Script.DetectorTemps[0], c.Temps) << c.Readings;
    }
}

TEST_F(TmCalculatorTest, NoReadingsRaise7065AndAUsedInputRefusesNewSettings) {
    // The store exists but holds no readings, so the calculation itself has to notice the missing
    // data.
    TKitExperiment* e = NewMeltExperiment(3, "Melting Curves", 0);
    TKitMeltAnalysis* a = AddMelt(e);
    a->SetIsDirty(true);
    std::int32_t code = 0;
    std::string message;
    try {
        a->Calc();
    } catch (const ECalcException& x) {
        code = x.ErrorNo();
        message = x.Message();
    }
    EXPECT_EQ(code, 7065);
    EXPECT_EQ(message, "No Fluoresence and Temperature data");
    // The check for data comes before the algorithms, so the Tm caller was never asked.
    EXPECT_TRUE(Script.CallerSamples.empty());
    // An input used in a calculation keeps its settings.
    TKitMeltAnalysis* b = Calculated(2);
    ASSERT_EQ(b->GetCalculationState(), csCalculated) << ErrorOf(b);
    Intf<ICalculator> calculator = Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(b->GetExpData()))
                                       ->GetCalculatorMgr()
                                       ->GetCalculator("TmCalculator");
    // The steps of a calculation by hand, as the analysis makes them: an input from the
    // calculator, filled by the analysis, then calculated. This way the test still holds the input
    // afterwards.
    Intf<ICalcInput> input = calculator->CreateInput();
    b->SetCalcInputs(input.get());
    calculator->Calculate(input.get());
    Intf<ITMInput> used = Rtl::As<ITMInput>(input);
    // Every setting of the input is tried, since each setter has to refuse on its own. Results are
    // found again by comparing inputs, so a used input that changed would answer for results it
    // did not produce.
    const std::function<void()> setters[] = {[&] { used->SetMaxPeaks(6); }, [&] { used->SetChemistry(mcSolomark); },
                                             [&] { used->SetNumPoints(512); }, [&] { used->SetSensitivity(1); }};
    for (const auto& set : setters) {
        std::int32_t refused = 0;
        try {
            set();
        } catch (const ECalcException& x) {
            refused = x.ErrorNo();
        }
        EXPECT_EQ(refused, 1129);
    }
    // The refusal comes before the assignment, so the values are still those the calculation used.
    EXPECT_EQ(used->GetMaxPeaks(), 2);
    EXPECT_EQ(used->GetChemistry(), mcNormal);
    EXPECT_EQ(used->GetNumPoints(), 128);
}

// A flagged curve with a positive code is a warning: the text goes to that sample alone, the
// calculation succeeds, and the sample still gets its two peaks.
TEST_F(TmCalculatorTest, ValidationWarningsBecomeTheErrorsOfTheirSamples) {
    Script.Flagged = {1};
    Script.Codes = {4};
    Script.Texts = {"the curve is noisy"};
    TKitMeltAnalysis* a = Calculated(3);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
    EXPECT_EQ(a->GetMeltSample(1)->GetErrorMsg(), "the curve is noisy");
    EXPECT_EQ(a->GetMeltSample(0)->GetErrorMsg(), "");
    EXPECT_EQ(a->GetMeltSample(2)->GetErrorMsg(), "");
    EXPECT_EQ(a->GetMeltSample(1)->GetTms().size(), 2u);
}

TEST_F(TmCalculatorTest, TheInputAcceptsOnlyTwoOrSixPeaksAndComparesWithoutTheSmoothingSettings) {
    Intf<TTMInput> input(Rtl::New<TTMInput>());
    std::string reason;
    // A new input has neither data nor settings and must say so; SetCalcInputs of an analysis
    // makes it ready below.
    EXPECT_FALSE(input->ReadyToCalculate(reason));
    struct TCase {
        std::int32_t Value;
        bool Accepted;
    };
    for (const TCase& c : {TCase{2, true}, TCase{6, true}, TCase{0, false}, TCase{4, false}, TCase{-2, false}}) {
        // An allowed value is set first, so a refused one can be seen to leave the 6 in place.
        input->SetMaxPeaks(6);
        std::int32_t code = 0;
        std::string message;
        try {
            input->SetMaxPeaks(c.Value);
        } catch (const ECalcException& x) {
            code = x.ErrorNo();
            message = x.Message();
        }
        EXPECT_EQ(code, c.Accepted ? 0 : 7067) << c.Value;
        EXPECT_EQ(input->GetMaxPeaks(), c.Accepted ? c.Value : 6) << c.Value;
        if (!c.Accepted) {
            EXPECT_EQ(message, std::to_string(c.Value) + " is not a valid value for TTMInput.MaxPeaks");
        }
    }
    // "No Valid MaxPeaks" when it is asked whether it is ready with another value.
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    Intf<TTMInput> fresh(Rtl::New<TTMInput>());
    a->SetCalcInputs(static_cast<ICalcInput*>(static_cast<TCalcInput*>(fresh.get())));
    EXPECT_TRUE(fresh->ReadyToCalculate(reason)) << reason;
    Intf<TTMInput> unset(Rtl::New<TTMInput>());
    a->SetCalcInputs(static_cast<ICalcInput*>(static_cast<TCalcInput*>(unset.get())));
    // The 2 comes from the analysis, whose default it is, through SetCalcInputs.
    EXPECT_EQ(unset->GetMaxPeaks(), 2);
    // Equal settings; other smoothing settings do not count, other peaks or chemistry do.
    auto inputWith = [&](std::int32_t peaks, TMeltChemistryType chemistry, std::int32_t points) {
        Intf<TTMInput> x(Rtl::New<TTMInput>());
        // SetCalcInputs comes first because it writes the analysis's own settings; the values
        // under test have to follow it to last.
        a->SetCalcInputs(static_cast<ICalcInput*>(static_cast<TCalcInput*>(x.get())));
        x->SetMaxPeaks(peaks);
        x->SetChemistry(chemistry);
        x->SetNumPoints(points);
        return x;
    };
    Intf<TTMInput> base = inputWith(2, mcNormal, 128);
    struct TSame {
        Intf<TTMInput> Other;
        bool Same;
    };
    // Another number of smoothing points still counts as the same computation, so existing results
    // are used again; another peak limit or chemistry makes a new one.
    const TSame same[] = {{inputWith(2, mcNormal, 512), true},
                          {inputWith(6, mcNormal, 128), false},
                          {inputWith(2, mcSyberGreen, 128), false}};
    for (const TSame& c : same) {
        EXPECT_EQ(base->InputSame(static_cast<ICalcInput*>(static_cast<TCalcInput*>(c.Other.get()))), c.Same);
        EXPECT_EQ(base->SameComputation(*c.Other), c.Same);
    }
    Intf<AnalysisModel::TSmoothInput> smooth(Rtl::New<AnalysisModel::TSmoothInput>());
    a->SetCalcInputs(static_cast<ICalcInput*>(static_cast<TCalcInput*>(smooth.get())));
    // An input of another class is never the same, even when the same analysis filled it. Without
    // this a smoothing input could be answered with Tm results.
    EXPECT_FALSE(base->InputSame(static_cast<ICalcInput*>(static_cast<TCalcInput*>(smooth.get()))));
    // The input streams its peaks and chemistry.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<ITMInput*>(inputWith(6, mcSolomark, 128).get()),
                                                                 false, true, false, 0);
    Intf<TTMInput> back(Rtl::New<TTMInput>());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<ITMInput*>(back.get()), nullptr, true, false, true);
    EXPECT_EQ(back->GetMaxPeaks(), 6);
    EXPECT_EQ(back->GetChemistry(), mcSolomark);
}

TEST(TmCalculatorData, DataObjectsNegateTheDerivativeAndRefuseCurvesOfAnotherLength) {
    Intf<TTMData> data(Rtl::New<TTMData>(std::vector<double>{5}, std::vector<double>{6}, std::vector<double>{71},
                                         std::vector<double>{1}, std::vector<bool>{true}, 1, mdcNegative,
                                         std::vector<double>{1, -2}, std::vector<double>{70, 71}, 7, true, "x"));
    // The constructor takes the derivative as the smoother gives it, and the getter returns it
    // with the sign turned, 1 and -2 as -1 and 2. Callers must not turn it a second time.
    EXPECT_EQ(data->GetDiffMeltingCurve(), (std::vector<double>{-1, 2}));
    EXPECT_EQ(data->GetTMs(), (std::vector<double>{71}));
    EXPECT_EQ(data->GetPosition(), 7);
    EXPECT_EQ(data->GetError(), "x");
    std::int32_t code = 0;
    std::string message;
    try {
        // Three curve values against one temperature: the constructor itself raises, so no object
        // with uneven lists can exist. The message names the position because one calculation
        // makes many of these objects.
        Rtl::New<TTMData>(std::vector<double>{}, std::vector<double>{}, std::vector<double>{}, std::vector<double>{},
                          std::vector<bool>{}, 0, mdcNone, std::vector<double>{1, 2, 3}, std::vector<double>{70}, 4,
                          true, "");
    } catch (const ECalcException& x) {
        code = x.ErrorNo();
        message = x.Message();
    }
    EXPECT_EQ(code, 7066);
    EXPECT_EQ(message, "Tried to create a TTMData with for position 4 - DiffMeltCurve has 3 values - DiffMeltTemp has "
                       "1 values - lengths must be equal");
    // Transposing: rows become columns.
    EXPECT_EQ(TTMCalculator::TransposeMatrix(TTmMatrix{{1, 2, 3}, {4, 5, 6}}), (TTmMatrix{{1, 4}, {2, 5}, {3, 6}}));
    // An empty matrix has no first row to take the width from and must come back empty.
    EXPECT_TRUE(TTMCalculator::TransposeMatrix(TTmMatrix{}).empty());
    EXPECT_EQ(TTMCalculator::TransposeMatrix(TTmBoolMatrix{{true, false}}), (TTmBoolMatrix{{true}, {false}}));
}

TEST(TmCalculatorResults, ResultsGoThroughTheStreamAndOlderVersionsAreRefused) {
    Intf<TTmResults> results(Rtl::New<TTmResults>());
    results->SetPositions({0, 3});
    // The rows are of different lengths on purpose, two peaks for position 0 and one for position
    // 3, so the stream has to keep the length of each row.
    results->SetTMs({{71.25, 80.5}, {72.125}});
    results->SetAreas({{1, 2}, {3}});
    results->SetHeights({{4, 5}, {6}});
    results->SetWidths({{0.5, 0.75}, {1}});
    results->SetShoulders({{false, true}, {false}});
    results->SetNumMelts({2, 1});
    // The calls are written with their own length. The second is mdcNone, which must come back as
    // such and not as a missing entry.
    results->SetCalls({mdcWeaklyPositive, mdcNone});
    results->SetDiffMeltingTemps({70, 71});
    results->SetDiffMeltingCurves({{1, 2}, {3, 4}});
    results->SetCalculationError("partly");
    const std::string xml =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<ITmResults*>(results.get()), false, true, false, 0);
    // These names are the stored format; renaming one would make results already saved unreadable.
    for (const char* key : {"Tms", "Amounts", "Heights", "Widths", "NumMelts", "Shoulders", "CallLength", "MeltCall",
                            "DiffTemps", "DiffCurves", "CalcError"})
        EXPECT_NE(xml.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    Intf<TTmResults> back(Rtl::New<TTmResults>());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<ITmResults*>(back.get()), nullptr, true, false, true);
    EXPECT_EQ(back->GetPositions(), (TPositions{0, 3}));
    EXPECT_EQ(back->GetTMs(), results->GetTMs());
    EXPECT_EQ(back->GetAreas(), results->GetAreas());
    EXPECT_EQ(back->GetHeights(), results->GetHeights());
    EXPECT_EQ(back->GetWidths(), results->GetWidths());
    EXPECT_EQ(back->GetShoulders(), results->GetShoulders());
    EXPECT_EQ(back->GetNumMelts(), results->GetNumMelts());
    EXPECT_EQ(back->GetCalls(), results->GetCalls());
    EXPECT_EQ(back->GetDiffMeltingTemps(), results->GetDiffMeltingTemps());
    EXPECT_EQ(back->GetDiffMeltingCurves(), results->GetDiffMeltingCurves());
    EXPECT_EQ(back->GetCalculationError(), "partly");
    // The first version 2 in the text belongs to the results object, as the surrounding stream has
    // version 1. Older results are refused with an assertion rather than read in part.
    std::string older = Replaced(xml, "version=\"2\"", "version=\"1\"");
    Intf<TTmResults> old(Rtl::New<TTmResults>());
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] {
                  BaseStore::uZDXML::XMLStringToObject(older, static_cast<ITmResults*>(old.get()), nullptr, true,
                                                       false, true);
              }),
              "Cannot read old version. (impMeltCalculator)");
}

// The calculator with its output step opened up.
class TOpenTMCalculator : public TTMCalculator {
    TN_CLASS(TOpenTMCalculator, TTMCalculator)
public:
    // Lets a test hand made-up results to the output step without the algorithms that would
    // produce them.
    Intf<ICalcOutput> Output(ICalcResults* results) { return CreateOutput(results); }
};

TEST_F(TmCalculatorTest, APositionWithoutResultsGetsAnEmptyItemAndTheRegistrationsAreThere) {
    TKitExperiment* e = NewMeltExperiment(3);
    TKitMeltAnalysis* a = AddMelt(e);
    Intf<TOpenTMCalculator> calculator(Rtl::New<TOpenTMCalculator>());
    Intf<ICalcInput> input = calculator->CreateInput();
    a->SetCalcInputs(input.get());
    // A full calculation runs first so that the calculator knows its input and the subset of three
    // positions; the output step below builds one item for each of them.
    ASSERT_TRUE(Rtl::Supports<ITMOutput>(calculator->Calculate(input.get())));
    Intf<TTmResults> results(Rtl::New<TTmResults>());
    // Results for positions 0 and 2 only. Row 1 of every list therefore belongs to position 2, and
    // a lookup by position instead of by row would read past the end.
    results->SetPositions({0, 2});
    results->SetTMs({{61}, {62}});
    results->SetNumMelts({1, 1});
    results->SetShoulders({{false}, {true}});
    results->SetCalls({mdcNegative, mdcPositive});
    results->SetDiffMeltingCurves({{1, 2}, {3, 4}});
    results->SetDiffMeltingTemps({70, 71});
    results->SetErrorInfo({2}, {"late"});
    Intf<ITMOutput> out = Rtl::As<ITMOutput>(calculator->Output(static_cast<ICalcResults*>(
        static_cast<TSampleResults*>(results.get()))));
    ASSERT_EQ(out->GetCount(), 3);
    // Position 1 has no results but still gets an item, without data and with "No Call", so the
    // output can be read by index for every sample of the subset.
    EXPECT_FALSE(out->GetData(1)->GetHasData());
    EXPECT_EQ(out->GetData(1)->GetCall(), mdcNone);
    EXPECT_EQ(out->GetData(1)->GetTMCount(), 0);
    EXPECT_EQ(out->GetData(1)->GetPosition(), 1);
    EXPECT_TRUE(out->GetData(2)->GetHasData());
    EXPECT_EQ(out->GetData(2)->GetTMs(), (std::vector<double>{62}));
    // The second row, 3 and 4, with its sign turned.
    EXPECT_EQ(out->GetData(2)->GetDiffMeltingCurve(), (std::vector<double>{-3, -4}));
    // The error of subset index 2.
    EXPECT_EQ(out->GetData(2)->GetError(), "late");
    EXPECT_EQ(out->GetData(0)->GetError(), "");
    // Results of another kind are refused.
    Intf<TSampleResults> other(Rtl::New<TSampleResults>());
    EXPECT_THROW(calculator->Output(static_cast<ICalcResults*>(other.get())), ECalcException);
    // The data version joins the algorithms' versions in their order.
    const std::string version = calculator->GetDataVersion();
    // The validation's version comes first, the detector's and the Tm caller's last. Changing one
    // algorithm's version changes the whole text, so results of older algorithms can be told
    // apart.
    EXPECT_EQ(version.rfind("V1", 0), 0u) << version;
    EXPECT_EQ(version.substr(version.size() - 4), "D2T3") << version;
    EXPECT_EQ(calculator->GetSaveState(), cssCache);
    EXPECT_EQ(calculator->GetClassVersion(), 2);
    // Registrations of the package.
    EXPECT_EQ(Rtl::GetClass("TmCalculator"), &TTMCalculator::StaticClass());
    for (const auto& [id, description] : {std::pair<const char*, const char*>{"MeltResults", "Melt Curve Results"},
                                          {"TMInput", "Input to TM Calculator"}}) {
        Intf<IObjectClass> cls = Schema()->FindObjectClass(id);
        ASSERT_TRUE(cls) << id;
        EXPECT_EQ(cls->GetDescription(), description);
        EXPECT_EQ(cls->GetCategory(), "Other");
    }
}

// ---- The Tm calculator on the melt libraries, over the public melts

class TmCalculatorLibraryTest : public MeltAnalysisTest {
protected:
    // Unlike the tests above, no algorithm is swapped here. Packages are switched on only while
    // the bridge service is registered and first fetched; the rest of the test goes on without
    // them.
    void SetUp() override {
        MeltAnalysisTest::SetUp();
        TmCalculatorOfTheTest.reset(); // the package's calculator on the package's bindings
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
    }
    void TearDown() override {
        // The test's own reference is dropped before the bridge is reset, and the bridge before
        // the services it came from.
        Bridge = nullptr;
        ResetMathBridgeForTests();
        MeltAnalysisTest::TearDown();
    }
    // Like NewMeltExperiment, but with readings from a file: one sample for each well, at the
    // temperatures of the set.
    TKitExperiment* PlateOf(const TnTest::TMeltCurves& set) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        Experiments.push_back(root);
        WriteMeltReadings(e, set.T, set.Wells.Curves);
        return e;
    }
    Intf<IMatLabService> Bridge;
};

// The raw curves have other point counts (151, 451, ...) than the smoothed ones (128): the melt detector still
// gets both of one length, so every well has a call and the Tm caller its inputs.
TEST_F(TmCalculatorLibraryTest, PublicMeltsAreAllPositiveWithTheirTallestPeakWhereTheRawCurvesPutIt) {
    // C317 is read from 50 degrees, where its long flat start makes the presence test take every well for
    // background: its melt is taken from 70 degrees on, as a melt program over the transition reads it.
    for (const auto& [name, from] : {std::pair<const char*, double>{"C316.melt.hr.tsv", 0.0},
                                     {"C317.melt.hr.tsv", 70.0},
                                     {"VIMCFX96_meltcurve.tsv", 0.0}}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        SCOPED_TRACE(name);
        TnTest::TMeltCurves set = TnTest::ReadMeltCurves(file);
        // The index of the first temperature at or above the start. With a start of 0 it is 0 for
        // these melts and nothing is cut off.
        const auto first = static_cast<std::size_t>(
            std::find_if(set.T.begin(), set.T.end(), [&](double t) { return t >= from; }) - set.T.begin());
        set.T.erase(set.T.begin(), set.T.begin() + static_cast<std::ptrdiff_t>(first));
        // The same number of points leaves each curve as left the temperatures, so that reading i
        // still belongs to temperature i.
        for (auto& c : set.Wells.Curves) c.erase(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(first));
        const auto K = static_cast<std::int32_t>(set.Wells.Curves.size());
        TKitExperiment* e = PlateOf(set);
        TKitMeltAnalysis* a = AddMelt(e);
        ASSERT_NE(a, nullptr);
        a->SetChemistryType(mcSyberGreen);
        Intf<ICalculator> calculator = Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(static_cast<IEMExperiment*>(e)))
                                           ->GetCalculatorMgr()
                                           ->GetCalculator("TmCalculator");
        Intf<ICalcInput> input = calculator->CreateInput();
        a->SetCalcInputs(input.get());
        // The calculator is asked directly because its items also give the peak heights, which the
        // test needs to find the tallest peak.
        Intf<ITMOutput> out = Rtl::As<ITMOutput>(calculator->Calculate(input.get()));
        ASSERT_FALSE(out->GetHasCalculationError()) << out->GetCalculationError();
        ASSERT_EQ(out->GetCount(), K);
        for (std::int32_t p = 0; p < K; ++p) {
            Intf<ITMData> item = out->GetData(p);
            const std::string well = set.Wells.Wells[static_cast<std::size_t>(p)];
            EXPECT_EQ(item->GetCall(), mdcPositive) << well;
            const std::vector<double> tms = item->GetTMs(), heights = item->GetHeights();
            ASSERT_GE(item->GetTMCount(), 1) << well;
            ASSERT_GE(tms.size(), static_cast<std::size_t>(item->GetTMCount())) << well;
            ASSERT_EQ(heights.size(), tms.size()) << well;
            // Only the first GetTMCount entries are real peaks; the lists may be longer, so the
            // search stops there.
            const auto end = heights.begin() + item->GetTMCount();
            const auto tallest = std::max_element(heights.begin(), end) - heights.begin();
            // The tallest peak has to lie within half a degree of the melting peak worked out from
            // the raw curve, a way that does not use the smoothing under test.
            EXPECT_NEAR(tms[static_cast<std::size_t>(tallest)],
                        TnTest::MeltModel::RawMeltPeak(set.T, set.Wells.Curves[static_cast<std::size_t>(p)]), 0.5)
                << well;
        }
        // The analysis takes the same output.
        a->Calculate(false);
        ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
        EXPECT_GE(a->GetCalcPeakCount(), 1);
        // The derivative has the 128 points of the smoothing, whatever the number of raw readings
        // in the file.
        EXPECT_EQ(a->GetMeltSample(0)->GetDiffMeltingCurves().size(), 128u);
    }
}

} // namespace MeltAnalysisTests
