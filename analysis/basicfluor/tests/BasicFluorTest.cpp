// The basic fluorescence package on the analysis tests' family: the service's registrations, the calculator's
// figures and data checks through the acquisition provider of a floating-point store, its results kept for an
// equal input and streamed, the analysis's program flags and the transfer to its samples, and the public curves.

#include "analysis/basicfluor/impBasicFluorAnalysis.h"
#include "analysis/basicfluor/impBasicFluorCalculator.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/PlateCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace BasicFluorTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace BasicFluorModel;

// A program of the tests whose cycle count the test sets.
class TCyclesProgram : public TKitProgram {
    TN_CLASS(TCyclesProgram, TKitProgram)
public:
    // The program reads this field at the moment of the call, so a test may set it after creating
    // the object and before the analysis asks for the cycles.
    std::int32_t Cycles = 40;
    std::int32_t GetCycles() override { return Cycles; }
};
const Rtl::TClassRegistrar RegisterCyclesProgram(TCyclesProgram::StaticClass());

// Readings of one sample: fluorescence and temperature per acquisition (channel 0 unless told).
struct TCurve {
    // The two vectors are parallel: T needs at least as many entries as F, because NewExperiment
    // reads T[a] for every index a below F.size(). Two empty vectors describe a sample without
    // readings.
    std::vector<double> F, T;
};

// The fixture for the whole package. NewExperiment builds a run with chosen readings, AddAnalysis
// puts the analysis on it, and Calculate drives a calculator directly, so that a test can look at
// the output before any analysis sample has taken it over.
class BasicFluorTest : public ::testing::Test {
protected:
    // The schema comes first, then the experiment model, then the package under test, and
    // AfterLoad runs once all three are present. A failed assertion here keeps the test body from
    // running, while TearDown still runs.
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        ASSERT_TRUE(Framework.Load("KORAL_BasicFluorService"));
        Framework.Manager->AfterLoad();
        // Runs made after this line have programs 0 and 1, so a program that a test appends itself
        // starts at index 2.
        TKitRun::ProgramCount = 2;
    }
    void TearDown() override {
        // Experiments are released before the service that created them, and both while Framework
        // still holds the loaded packages.
        Experiments.clear();
        Service = nullptr;
    }
    // An experiment of the curves' samples whose program 0 holds the readings (a sample without readings gives
    // none; channel: the channel that carries them, of channels channels in all).
    TKitExperiment* NewExperiment(const std::vector<TCurve>& curves, std::int32_t channels = 3, std::uint32_t channel = 0) {
        // The function returns a plain pointer that owns nothing. The reference pushed into
        // Experiments at the end keeps the experiment alive, so the pointer is good until that
        // vector is cleared.
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Fluor run");
        auto* e = ObjectOf<TKitExperiment>(root);
        const auto samples = static_cast<std::int32_t>(curves.size());
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Intf<IAcquisitionStore> store =
            Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
        store->Initialize(samples, channels);
        std::size_t longest = 0;
        for (const TCurve& c : curves) longest = std::max(longest, c.F.size());
        // There is one cycle per reading of the longest curve. Curves of 10, 0 and 3 readings give
        // ten cycles: the first three hold samples 0 and 2, the other seven sample 0 alone.
        for (std::size_t a = 0; a < longest; ++a) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            // Cycle numbers count from 1, while the acquisition's Time below takes the index from
            // 0.
            cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
            for (std::size_t s = 0; s < curves.size(); ++s) {
                // A curve that has ended adds no acquisition at all. Writing 0.0 instead would
                // make a sample without readings look like one with data.
                if (a >= curves[s].F.size()) continue;
                for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(channels); ++c) {
                    auto* r = Rtl::New<TFloatFloAcquisition>();
                    r->SampleNo = static_cast<std::uint32_t>(s);
                    r->Channel = c;
                    r->Temperature = curves[s].T[a];
                    r->Time = static_cast<std::uint32_t>(a);
                    // The other channels get a real reading of 0.0, so each channel below the
                    // given count exists in the store. Only an index at or above the count finds
                    // nothing.
                    r->Fluor = c == channel ? curves[s].F[a] : 0.0;
                    cycle->AddAcquisition(r);
                }
            }
            store->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        e->Run()->CompletedProgramNo = 1;
        // Without this reference the experiment would lose the one held by root when the function
        // returns.
        Experiments.push_back(root);
        return e;
    }
    TBasicFluorAnalysis* AddAnalysis(TKitExperiment* e, std::int32_t program = 0) {
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The cast goes through IEMExperiment first, which settles which IInterface base the setup
        // receives.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(AnalysisName).get());
        // The default subset is taken from the experiment as it stands now, so the samples must
        // have been set up by NewExperiment before.
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(program);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass(AnalysisName).get(), setup.get());
        // As with the experiment, the caller gets a pointer without ownership; it stays usable
        // after the local reference ends because the experiment holds the added analysis.
        return ObjectOf<TBasicFluorAnalysis>(a);
    }
    // The calculator's output for channel index channel of program 0 over the experiment's default subset.
    Intf<IBasicFluorOutput> Calculate(TKitExperiment* e, ICalculator* calculator, std::int32_t channel,
                                      IAcquisitionProvider* provider) {
        // The calculator makes its own input, so the input has the kind that it accepts. The
        // provider is passed in by the caller, usually the one of an analysis on the same
        // experiment.
        Intf<IChannelCalcInput> input = Rtl::As<IChannelCalcInput>(calculator->CreateInput());
        input->Initialize(provider, e->SampleSubsets()->GetDefaultSubset().get());
        input->SetProgramNo(0);
        input->SetMaxPossibleSamples(96);
        Intf<IDetectionFormat> format = e->Run()->Format;
        input->SetDetectionFormat(format.get());
        // The channel is picked from the run's detection format and not from the store. A format
        // may therefore offer index 2 although the store was filled with one channel only, which a
        // test below relies on.
        input->SetNumerator(Rtl::As<IChannelList>(format)->GetChannelItems(channel).get());
        return Rtl::As<IBasicFluorOutput>(calculator->Calculate(input.get()));
    }
    // Each value is computed from its index instead of by repeated adding, so rounding does not
    // pile up. Range(60, 0.5, 10) runs from 60 to 64.5, and n = 0 gives an empty vector.
    static std::vector<double> Range(double from, double step, std::size_t n) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = from + step * static_cast<double>(i);
        return v;
    }
    // Declared first and so destroyed last, after the references below that point into the
    // packages it loaded.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
};

// ---- The service

TEST_F(BasicFluorTest, TheServiceRegistersTheAnalysisAndItsSampleAndTakesThemBack) {
    Intf<IService> service = Framework.Manager->GetServiceByName("KORAL_BasicFluorService");
    ASSERT_TRUE(service);
    EXPECT_TRUE(Rtl::Supports<IEMBasicFluorService>(service));
    // GetAnalysisNames is asked on the concrete class, so the test needs the object behind the
    // interface.
    auto* object = dynamic_cast<TEMBasicFluorService*>(service.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetAnalysisNames(), std::vector<std::string>{"Basic Fluorescence"});
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Basic Fluorescence Analysis Module");
    Intf<IObjectClass> analysis = Schema()->FindObjectClass("Basic Fluorescence");
    ASSERT_TRUE(analysis);
    EXPECT_EQ(analysis->GetDescription(), "Basic Fluorescence");
    EXPECT_EQ(analysis->GetShortName(), "BasicFluor");
    EXPECT_EQ(analysis->GetCategory(), "Analysis");
    Intf<IObjectClass> sample = Schema()->FindObjectClass("BasicFluorSample");
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->GetDescription(), "Basic Fluorescence Sample");
    EXPECT_EQ(sample->GetCategory(), "Other");
    EXPECT_TRUE(Rtl::GetClass("BasicFluorCalculator"));
    // The experiment is made after the service has registered its class, and its list of analysis
    // types must already contain the new one.
    TKitExperiment* e = NewExperiment({{{1, 2}, {50, 51}}});
    Intf<IAnalysisType> type = e->GetAnalysisTypes()->FindAnalysisType("Basic Fluorescence");
    ASSERT_TRUE(type);
    // The pointers are compared: the experiment's type must refer to the very class object of the
    // schema, not to one with an equal name.
    EXPECT_EQ(type->GetAnalysisClass().get(), analysis.get());
    // The experiment goes before the package is unloaded, because its analysis types refer to the
    // class that the unloading takes back.
    Experiments.clear();

    ASSERT_TRUE(Framework.Unload("KORAL_BasicFluorService"));
    EXPECT_FALSE(Schema()->FindObjectClass("Basic Fluorescence"));
    EXPECT_FALSE(Schema()->FindObjectClass("BasicFluorSample"));
}

// ---- The figures of one curve

TEST_F(BasicFluorTest, TheFiguresOfACurve) {
    struct TCase {
        const char* Name;
        std::vector<double> F, T;
        double Initial, Terminal, Max, Min, Range, Noise;
        std::vector<double> Derivative;
    };
    // For 1..10 the first five readings give 15 / 5 = 3 and the last five 40 / 5 = 8. An inner
    // slope spans both neighbours, (3 - 1) / (61 - 60) = 2, and an end slope its one neighbour, 1
    // / 0.5 = 2. In the zero step case the inner slopes are (4 - 1) / 1 = 3 and (8 - 2) / 1 = 6,
    // while both ends meet a step of 0. Three readings of 3 give 9 / 5 = 1.8.
    const std::vector<TCase> cases = {
        {"1..10", Range(1, 1, 10), Range(60, 0.5, 10), 3, 8, 10, 1, 9, 0.05, std::vector<double>(10, 2.0)},
        // The windows are divided by 5 however short the curve is.
        {"3, 3, 3", {3, 3, 3}, {60, 61, 62}, 1.8, 1.8, 3, 3, 0, 0.05, {0, 0, 0}},
        {"negative", {-4, -1, -9, -2}, {60, 61, 62, 63}, -3.2, -3.2, -1, -9, 8, 0.05, {3, -2.5, -0.5, 7}},
        // A temperature step of exactly 0 gives a slope of 0 where it is used, never a division by zero.
        {"zero step", {1, 2, 4, 8}, {60, 60, 61, 61}, 3, 3, 8, 1, 7, 0.05, {0, 3, 6, 0}},
        // One reading has no difference to take.
        {"one reading", {7}, {60}, 1.4, 1.4, 7, 7, 0, 0.05, {0}},
        {"none", {}, {}, 0, 0, 0, 0, 0, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Figures needs neither store nor input, so the arithmetic is tested here apart from the
        // reading of acquisitions.
        const TBasicFluorCalculator::TFigures f = TBasicFluorCalculator::Figures(c.F, c.T);
        EXPECT_DOUBLE_EQ(f.Initial, c.Initial);
        EXPECT_DOUBLE_EQ(f.Terminal, c.Terminal);
        EXPECT_DOUBLE_EQ(f.Max, c.Max);
        EXPECT_DOUBLE_EQ(f.Min, c.Min);
        EXPECT_DOUBLE_EQ(f.Range, c.Range);
        EXPECT_DOUBLE_EQ(f.Noise, c.Noise);
        // The sizes must agree before the loop, which indexes both vectors with the same j.
        ASSERT_EQ(f.Derivative.size(), c.Derivative.size());
        for (std::size_t j = 0; j < c.Derivative.size(); ++j) {
            EXPECT_DOUBLE_EQ(f.Derivative[j], c.Derivative[j]) << j;
            EXPECT_TRUE(std::isfinite(f.Derivative[j])) << j;
        }
    }
}

// ---- The calculator on a store

TEST_F(BasicFluorTest, EveryPositionGetsAnEntryAndSamplesWithoutReadingsHaveNoData) {
    // Sample 1 has no readings, sample 2 every reading negative.
    const std::vector<double> negatives = {-4, -1, -9, -2, -6, -3, -5, -7, -8, -2.5};
    // Position 1 lies between two samples with data, so an output that merely left out the empty
    // one would shift the third sample and fail the position check below.
    TKitExperiment* e = NewExperiment(
        {{Range(1, 1, 10), Range(60, 0.5, 10)}, {{}, {}}, {negatives, Range(60, 0.5, 10)}});
    TBasicFluorAnalysis* a = AddAnalysis(e);
    Intf<ICalculator> calculator = CreateCalculator("BasicFluorCalculator");
    Intf<IBasicFluorOutput> out = Calculate(e, calculator.get(), 0, a->GetAcquisitionProvider().get());
    ASSERT_EQ(out->GetCount(), 3);
    std::vector<std::int32_t> positions;
    for (std::int32_t i = 0; i < 3; ++i) positions.push_back(out->GetBasicFluorData(i)->GetPosition());
    EXPECT_EQ(positions, (std::vector<std::int32_t>{0, 1, 2}));

    Intf<IBasicFluorData> full = out->GetBasicFluorData(0);
    EXPECT_TRUE(full->GetHasData());
    EXPECT_EQ(full->GetError(), "");
    EXPECT_DOUBLE_EQ(full->GetInitialFluor(), 3);
    EXPECT_DOUBLE_EQ(full->GetTerminalFluor(), 8);
    EXPECT_DOUBLE_EQ(full->GetMaxFluor(), 10);
    EXPECT_DOUBLE_EQ(full->GetMinFluor(), 1);
    EXPECT_DOUBLE_EQ(full->GetFluorRange(), 9);
    EXPECT_DOUBLE_EQ(full->GetNoise(), 0.05);
    EXPECT_EQ(full->GetDerivativeTemps(), Range(60, 0.5, 10));
    ASSERT_EQ(full->GetDerivativeCurve().size(), 10u);
    EXPECT_DOUBLE_EQ(full->GetDerivativeCurve()[4], 2.0);

    // The entry for a sample without readings exists, but it has no data, empty arrays and zero
    // figures. HasData is what tells it from a curve that really lies at 0.
    Intf<IBasicFluorData> none = out->GetBasicFluorData(1);
    EXPECT_FALSE(none->GetHasData());
    EXPECT_TRUE(none->GetDerivativeCurve().empty());
    EXPECT_TRUE(none->GetDerivativeTemps().empty());
    for (double v : {none->GetInitialFluor(), none->GetTerminalFluor(), none->GetMaxFluor(), none->GetMinFluor(),
                     none->GetFluorRange(), none->GetNoise()})
        EXPECT_EQ(v, 0.0);

    // With readings from -9 to -1 the maximum must be -1. A search that started from 0 instead of
    // from a reading would report 0 here, and a range of 9 instead of 8.
    Intf<IBasicFluorData> negative = out->GetBasicFluorData(2);
    EXPECT_DOUBLE_EQ(negative->GetMaxFluor(), -1);
    EXPECT_DOUBLE_EQ(negative->GetMinFluor(), -9);
    EXPECT_DOUBLE_EQ(negative->GetFluorRange(), 8);

    // A run of one acquisition: every sample has data, its slope 0.
    TKitExperiment* single = NewExperiment({{{5}, {60}}, {{7}, {61}}});
    // A calculator keeps the results of earlier inputs, so this part takes a new one to stay apart
    // from the first run.
    Intf<ICalculator> once = CreateCalculator("BasicFluorCalculator");
    Intf<IBasicFluorOutput> one = Calculate(single, once.get(), 0, AddAnalysis(single)->GetAcquisitionProvider().get());
    ASSERT_EQ(one->GetCount(), 2);
    EXPECT_TRUE(one->GetBasicFluorData(0)->GetHasData());
    EXPECT_EQ(one->GetBasicFluorData(0)->GetDerivativeCurve(), std::vector<double>{0.0});
    EXPECT_EQ(one->GetBasicFluorData(1)->GetDerivativeTemps(), std::vector<double>{61.0});
    // The window sum is divided by five even for a single reading: 5 / 5 = 1.
    EXPECT_DOUBLE_EQ(one->GetBasicFluorData(0)->GetInitialFluor(), 1.0);
    EXPECT_DOUBLE_EQ(one->GetBasicFluorData(1)->GetMaxFluor(), 7.0);

    // A channel beyond the acquisitions' channels gives no data for any sample.
    TKitExperiment* narrow = NewExperiment({{Range(1, 1, 10), Range(60, 0.5, 10)}, {{5, 6}, {60, 61}}}, 1);
    // The store of this experiment has one channel, so the index 2 asked for next is in the format
    // but not in the acquisitions.
    TBasicFluorAnalysis* b = AddAnalysis(narrow);
    Intf<ICalculator> other = CreateCalculator("BasicFluorCalculator");
    Intf<IBasicFluorOutput> beyond = Calculate(narrow, other.get(), 2, b->GetAcquisitionProvider().get());
    ASSERT_EQ(beyond->GetCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(beyond->GetBasicFluorData(i)->GetHasData()) << i;
        EXPECT_TRUE(beyond->GetBasicFluorData(i)->GetDerivativeCurve().empty()) << i;
    }
    // Reading channel 0 of the same store gives both samples.
    Intf<IBasicFluorOutput> first = Calculate(narrow, other.get(), 0, b->GetAcquisitionProvider().get());
    // The same calculator is used with another numerator. That makes a different input, so the
    // kept empty results of channel 2 must not answer for channel 0.
    EXPECT_TRUE(first->GetBasicFluorData(0)->GetHasData());
    EXPECT_TRUE(first->GetBasicFluorData(1)->GetHasData());
}

// First the calculator's memory is tested by changing the store behind its back, then the kept
// results are sent through the stream and compared array by array.
TEST_F(BasicFluorTest, ResultsAreReusedForAnEqualInputAndStreamed) {
    TKitExperiment* e = NewExperiment({{Range(1, 1, 10), Range(60, 0.5, 10)}, {{}, {}}, {{2, 4, 8}, {60, 61, 62}}});
    TBasicFluorAnalysis* a = AddAnalysis(e);
    Intf<ICalculator> calculator = CreateCalculator("BasicFluorCalculator");
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calculator)->GetSaveState(), cssCacheStore);
    Intf<IBasicFluorOutput> first = Calculate(e, calculator.get(), 0, a->GetAcquisitionProvider().get());
    // The store's readings change under the same input: the kept results answer, not a new calculation.
    Intf<IAcquisitionStore> store = Rtl::As<IAcquisitionStore>(e->Run()->Store);
    // NewExperiment adds acquisitions sample by sample and channel by channel, so the first one of
    // the first cycle is sample 0 on channel 0, the channel calculated here.
    auto* reading = dynamic_cast<TFloatFloAcquisition*>(store->GetCycles(0)->Acquisitions(0));
    ASSERT_NE(reading, nullptr);
    ASSERT_EQ(reading->SampleNo, 0u);
    // 1000 lies far above the old maximum of 10, so the maximum reported afterwards shows whether
    // the store was read again.
    reading->Fluor = 1000;
    Intf<IBasicFluorOutput> again = Calculate(e, calculator.get(), 0, a->GetAcquisitionProvider().get());
    // One data set after two calls: the second call found the first one's results and added none.
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calculator)->GetData()->GetDataCount(), 1);
    ASSERT_EQ(again->GetCount(), 3);
    EXPECT_DOUBLE_EQ(again->GetBasicFluorData(0)->GetMaxFluor(), 10);
    // The kept results know their samples: the sample without readings stays without data.
    EXPECT_FALSE(again->GetBasicFluorData(1)->GetHasData());
    EXPECT_TRUE(again->GetBasicFluorData(2)->GetHasData());
    // Three readings, 2 + 4 + 8 = 14, divided by the fixed window of five.
    EXPECT_DOUBLE_EQ(again->GetBasicFluorData(2)->GetInitialFluor(), 14.0 / 5);
    // A fresh calculator reads the changed store.
    Intf<ICalculator> fresh = CreateCalculator("BasicFluorCalculator");
    EXPECT_DOUBLE_EQ(Calculate(e, fresh.get(), 0, a->GetAcquisitionProvider().get())->GetBasicFluorData(0)->GetMaxFluor(),
                     1000);

    // The results through the object stream and back, every array under its key.
    Intf<ICalcResults> results = Rtl::As<ICalculatorImpl>(calculator)->GetData()->GetCalculated(0);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(results.get(), false, true, false, 0);
    // The names are searched with their quotes, so that a key contained in a longer word does not
    // count as found.
    for (const char* key : {"DerivativeCurves", "DerivativeTemps", "FluorRange", "InitialFluor", "MaxFluor", "MinFluor",
                            "Noise", "TerminalFluor"})
        EXPECT_NE(xml.find(std::string("\"") + key + "\""), std::string::npos) << key;
    // The stream is read into a new, empty object, so whatever the comparisons find in it must
    // have come from the text.
    Intf<IBasicFluorResults> made(static_cast<IBasicFluorResults*>(Rtl::New<TBasicFluorResults>()));
    BaseStore::uZDXML::XMLStringToObject(xml, made.get(), nullptr, true, false, true);
    Intf<IBasicFluorResults> back = Rtl::As<IBasicFluorResults>(made);
    Intf<IBasicFluorResults> mine = Rtl::As<IBasicFluorResults>(results);
    // The arrays are compared for exact equality: the numbers must survive the way through text
    // without any rounding.
    EXPECT_EQ(back->GetDerivativeCurves(), mine->GetDerivativeCurves());
    EXPECT_EQ(back->GetDerivativeTemps(), mine->GetDerivativeTemps());
    EXPECT_EQ(back->GetInitialFluors(), mine->GetInitialFluors());
    EXPECT_EQ(back->GetTerminalFluors(), mine->GetTerminalFluors());
    EXPECT_EQ(back->GetMaxFluors(), mine->GetMaxFluors());
    EXPECT_EQ(back->GetMinFluors(), mine->GetMinFluors());
    EXPECT_EQ(back->GetFluorRanges(), mine->GetFluorRanges());
    EXPECT_EQ(back->GetNoises(), mine->GetNoises());
    // The results hold positions 0 and 2 only. The output's entry for position 1 is therefore
    // built from its absence in this list.
    EXPECT_EQ(Rtl::As<ISampleResults>(made)->GetPositions(), (TPositions{0, 2}));
}

// ---- The analysis

TEST_F(BasicFluorTest, TheProgramFlagsFollowTheSelectedProgramsCycles) {
    TKitExperiment* e = NewExperiment({{Range(1, 1, 10), Range(60, 0.5, 10)}});
    std::vector<Intf<TKitProgram>>& programs = e->Run()->Programs;
    // The two programs are appended behind the run's own two, so the one with 1 cycle gets index 2
    // and the one with 40 cycles index 3.
    for (std::int32_t cycles : {1, 40}) {
        Intf<TCyclesProgram> p(Rtl::New<TCyclesProgram>());
        p->Cycles = cycles;
        p->SetName(std::to_string(cycles) + " cycles");
        programs.push_back(Intf<TKitProgram>(p.get()));
    }
    // A single cycle makes the program count as a temperature program, and 40 cycles make it a
    // cycling one. The flags must follow a mere change of the selection, without a calculation.
    TBasicFluorAnalysis* a = AddAnalysis(e, 2);
    EXPECT_TRUE(a->GetTemperatureValid());
    EXPECT_FALSE(a->GetCyclingValid());
    a->GetProgramInfo()->SetSelectedProgram(3);
    EXPECT_FALSE(a->GetTemperatureValid());
    EXPECT_TRUE(a->GetCyclingValid());
    // Streamed and read back; an older stream without the keys keeps the current values.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    EXPECT_NE(xml.find("CyclingValid"), std::string::npos);
    a->GetProgramInfo()->SetSelectedProgram(2);
    EXPECT_TRUE(a->GetTemperatureValid());
    // With -1 no program is selected, and then neither flag may keep its value from program 2.
    a->GetProgramInfo()->SetSelectedProgram(-1);
    EXPECT_FALSE(a->GetTemperatureValid());
    EXPECT_FALSE(a->GetCyclingValid());
    // Calculating without a program must leave the samples at zero and with empty curves, although
    // the store holds readings for program 0.
    a->Calculate(true);
    EXPECT_EQ(a->GetBasicFluorSample(0)->GetInitialFluor(), 0.0);
    EXPECT_TRUE(a->GetBasicFluorSample(0)->GetDerivativeCurve().empty());
}

// This follows the whole way from Calculate on the analysis to the values of its samples, then
// tests the sample's own check and its clearing.
TEST_F(BasicFluorTest, TheAnalysisCopiesTheOutputIntoItsSamplesAndClearsThem) {
    TKitExperiment* e = NewExperiment({{{1, 2, 3}, {60, 61, 62}}, {{3, 3, 3}, {60, 61, 62}}});
    TBasicFluorAnalysis* a = AddAnalysis(e);
    a->Calculate(true);
    ASSERT_TRUE(a->GetCalculated()) << (a->GetErrorList() ? a->GetErrorList()->Text() : "");
    Intf<IBasicFluorSample> s0 = a->GetBasicFluorSample(0), s1 = a->GetBasicFluorSample(1);
    // (1 + 2 + 3) / 5 = 1.2. With three readings both windows cover the whole curve, so the
    // terminal value is the same.
    EXPECT_DOUBLE_EQ(s0->GetInitialFluor(), 1.2);
    EXPECT_DOUBLE_EQ(s0->GetTerminalFluor(), 1.2);
    EXPECT_DOUBLE_EQ(s0->GetFluorRange(), 2);
    EXPECT_DOUBLE_EQ(s0->GetNoise(), 0.05);
    EXPECT_EQ(s0->GetDerivativeTemps(), (std::vector<double>{60, 61, 62}));
    EXPECT_EQ(s0->GetDerivativeCurve(), (std::vector<double>{1, 1, 1}));
    EXPECT_DOUBLE_EQ(s1->GetInitialFluor(), 1.8);
    EXPECT_DOUBLE_EQ(s1->GetTerminalFluor(), 1.8);

    // Output of another position is refused by the sample.
    auto* sample = ObjectOf<TBasicFluorSample>(Rtl::As<IEMRoot>(s1));
    // The last number, 0, is the position, while the sample under test sits at position 1. The
    // figures are all 1, so a copy made in spite of the mismatch would show.
    Intf<TBasicFluorData> wrong(Rtl::New<TBasicFluorData>(std::vector<double>{1}, std::vector<double>{60}, 1, 1, 1, 1,
                                                          1, 1, 0, true, std::string()));
    try {
        sample->Assign(static_cast<Rtl::TPersistent*>(static_cast<BaseModel::TBaseOutputData*>(wrong.get())));
        ADD_FAILURE() << "no assertion";
    } catch (const Rtl::EAssertionFailed& x) {
        EXPECT_EQ(x.Message(), "TBasicFluorSample.Assign was passed an IBasicFluorData with a different position");
    }
    // Still 1.8 and not 1: the position is checked before any value is taken over.
    EXPECT_DOUBLE_EQ(s1->GetInitialFluor(), 1.8);

    // The call goes to the object and the checks to the interface s1; both are the same sample.
    sample->ClearCalculations();
    for (double v : {s1->GetInitialFluor(), s1->GetTerminalFluor(), s1->GetMaxFluor(), s1->GetMinFluor(),
                     s1->GetFluorRange(), s1->GetNoise()})
        EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(s1->GetDerivativeCurve().empty());
    EXPECT_TRUE(s1->GetDerivativeTemps().empty());
}

// ---- Public curves

// The public file; a checkout without it fails the test that needs it.
std::string PublicFile(const char* name) {
    // The data file is located from the path of this source file, so the test does not depend on
    // the directory it is started in.
    return TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
}

TEST_F(BasicFluorTest, PublicAmplificationCurvesEndAboveTheirStart) {
    for (const char* name : {"C316.amp.tsv", "C317.amp.tsv"}) {
        SCOPED_TRACE(name);
        const std::string file = PublicFile(name);
        const TnTest::TPlateCurves plate = TnTest::ReadPlateCurves(file);
        ASSERT_EQ(plate.Curves.size(), 96u);
        std::vector<TCurve> curves;
        // Amplification data come without temperatures. The cycle numbers 1, 2, 3 and so on fill
        // that column, which has no influence on the window means checked below.
        for (const auto& c : plate.Curves) curves.push_back({c, Range(1, 1, c.size())});
        TKitExperiment* e = NewExperiment(curves);
        TBasicFluorAnalysis* a = AddAnalysis(e);
        a->Calculate(true);
        ASSERT_TRUE(a->GetCalculated());
        for (std::int32_t i = 0; i < 96; ++i) {
            Intf<IBasicFluorSample> s = a->GetBasicFluorSample(i);
            // The mean of the last five readings must exceed that of the first five in each well;
            // a failure names the well.
            EXPECT_GT(s->GetTerminalFluor(), s->GetInitialFluor()) << plate.Wells[static_cast<std::size_t>(i)];
        }
    }
}

TEST_F(BasicFluorTest, PublicMeltCurvesFallSteepestWhereTheirReplicatesDo) {
    const std::string file = PublicFile("C316.melt.hr.tsv");
    const TnTest::TMeltColumns melt = TnTest::ReadMeltColumns(file);
    ASSERT_EQ(melt.Wells.size(), 96u);
    std::vector<TCurve> curves;
    // All wells were measured on one temperature axis, so each curve gets the same column.
    for (const auto& w : melt.Wells) curves.push_back({w, melt.Temps});
    TKitExperiment* e = NewExperiment(curves);
    TBasicFluorAnalysis* a = AddAnalysis(e);
    a->Calculate(true);
    ASSERT_TRUE(a->GetCalculated());
    // The melting region: at the start of the ramp every curve falls steeply as its background fades, so the
    // steepest fall of the melt is looked for from 60 degrees on.
    std::vector<double> steepest;
    for (std::int32_t i = 0; i < 96; ++i) {
        Intf<IBasicFluorSample> s = a->GetBasicFluorSample(i);
        const std::vector<double> d = s->GetDerivativeCurve(), t = s->GetDerivativeTemps();
        ASSERT_EQ(d.size(), melt.Temps.size());
        // The size serves as the mark for nothing found yet. The first reading from 60 degrees on
        // replaces it, and later ones only if they are strictly lower, so the first of equal
        // minima stays.
        std::size_t lowest = d.size();
        for (std::size_t j = 0; j < d.size(); ++j)
            if (t[j] >= 60 && (lowest == d.size() || d[j] < d[lowest])) lowest = j;
        // Fails if the axis never reaches 60 degrees, before lowest is used as an index.
        ASSERT_LT(lowest, d.size());
        steepest.push_back(t[lowest]);
    }
    // The copy is sorted so that steepest keeps its well order for the messages below.
    std::vector<double> sorted = steepest;
    std::sort(sorted.begin(), sorted.end());
    // With 96 values the median is the mean of the 48th and the 49th, at indexes 47 and 48. A few
    // stray wells hardly move it, so they are measured against the group and not against
    // themselves.
    const double median = (sorted[47] + sorted[48]) / 2;
    for (std::size_t i = 0; i < steepest.size(); ++i) EXPECT_NEAR(steepest[i], median, 0.5) << "well " << i;
}

} // namespace BasicFluorTests
