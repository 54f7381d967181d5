// The endpoint genotyping analysis on experiments of the analysis tests' family with readings the tests write:
// peaks and baselines (own cycles, external experiment, melting programs, missing and short external data), the
// standards check, standard classes and the mode decided once, notifications, manual calls, sample streams of
// both class versions against golden files, call names from the standards, statistics, filters, plate
// information, setup, template checks with the external-experiment article, the service's registrations and
// columns, and made runs called through the real library.

#include "analysis/endpointgeno/DLLEndPointGenotypingAlgorithm.h"
#include "analysis/endpointgeno/impEndptGenoAnalysis.h"
#include "analysis/endpointgeno/impEndptGenoCalc.h"
#include "analysis/endpointgeno/impEndptGenoService.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/framework/services/uService.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intColumnExporter.h"
#include "model/samples/intColumnImporter.h"
#include "model/samples/intMatLabService.h"
#include "model/uXMLSummaryGenerator.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "platform/testsupport/GenotypeRuns.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>

namespace EndptGenoAnalysisTests {

using namespace AnalysisKit;
using namespace EndpointGenoModel;
using AnalysisModel::IAnalysisFilterController;
using AnalysisModel::TGroupingSampleType;

// The analysis's calculation step itself, called on the test's thread.
struct TOpenAnalysis : TEndptGenoAnalysis {
    using TEndptGenoAnalysis::DoCalculate;
};
// The using-declaration in TOpenAnalysis names the base's member, so the pointer has the type of a
// TEndptGenoAnalysis member and can be applied to an ordinary analysis, not only to a
// TOpenAnalysis. An exception thrown by the step reaches the caller here, which the test of error
// 7019 needs.
void CalculateHere(TEndptGenoAnalysis* a) { (a->*(&TOpenAnalysis::DoCalculate))(); }

// Binary mode keeps line ends as they are in the file. A file that can't be opened gives an empty
// string and no error, so a wrong name shows up only in the comparisons that follow.
std::string ReadData(const char* source, const std::string& name) {
    std::ifstream in(TnTest::DataPath(source, name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

template <class A, class B>
bool SameObject(A* a, B* b) {
    // Two interfaces of one object may have different addresses, so both are asked for the object
    // behind them. Either pointer being null gives false, also when both are: two missing objects
    // don't count as the same.
    return a && b && Rtl::As<IVodRoot>(Intf<A>(a))->GetObject() == Rtl::As<IVodRoot>(Intf<B>(b))->GetObject();
}

// Copies a row into a standard vector so that EXPECT_EQ can compare it with a literal and print
// both sides.
std::vector<double> VectorOfRow(const TtcDoubleArray& row) { return std::vector<double>(row.begin(), row.end()); }

using TReading = std::function<double(std::int32_t sample, std::int32_t cycle, std::int32_t channel)>;

// Readings of one program for every sample and the run's three channels, cycles numbered from 1.
void WriteReadings(TKitExperiment* e, std::int32_t samples, std::int32_t cycles, const TReading& value) {
    // The interface holds the new store from the start; the second one below is another view of
    // the same object, used to fill it before it is handed to the run.
    Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
    Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
    // The 3 has to agree with the channel loop below, which writes channels 0 to 2 for each
    // sample.
    acquisitions->Initialize(samples, 3);
    for (std::int32_t c = 1; c <= cycles; ++c) {
        TCycle* cycle = Rtl::New<TCycle>();
        // The readings belong to program 0, the one NewSetup selects and the one whose Mode the
        // tests change.
        cycle->ProgramNo = 0;
        // Cycles count from 1, samples and channels from 0. The callback gets the numbers in the
        // same way, so a test's "cycle < 2" means the first cycle alone.
        cycle->CycleNo = static_cast<std::uint32_t>(c);
        for (std::int32_t p = 0; p < samples; ++p)
            for (std::uint32_t ch = 0; ch < 3; ++ch) {
                auto* reading = Rtl::New<TFloatFloAcquisition>();
                reading->SampleNo = static_cast<std::uint32_t>(p);
                reading->Channel = ch;
                reading->Fluor = value(p, c, static_cast<std::int32_t>(ch));
                cycle->AddAcquisition(reading);
            }
        // The cycle is added after its readings are complete: samples times 3 of them, ordered by
        // sample and then by channel.
        acquisitions->AddCycle(cycle, false);
    }
    // The run gets the store last, when all cycles are in it, so nothing that reads the run can
    // meet a half-filled one.
    e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
    e->Run()->CompletedProgramNo = 0;
}

class EndptGenoAnalysisTest : public ::testing::Test {
protected:
    // Brings up the services in the order they build on each other: schema, publisher and summary
    // generator, then the experiment model, the math bridge and the genotyping service, and
    // AfterLoad once all are there. A failed ASSERT leaves SetUp and the test's body is skipped,
    // but TearDown still runs, so it has to cope with members that are still empty.
    void SetUp() override {
        Core::setMainThread();
        ResetMathBridgeForTests();
        Framework.Load("Schema");
        Framework.Load("Publisher");
        Framework.Load("SummaryGenerator");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        // Packages are switched on just for the bridge: it is registered by a package name and
        // fetched by MathBridge() while the switch is on. The services loaded before and after are
        // found without packages.
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        ASSERT_TRUE(Framework.Load("KORAL_EndptGenoService"));
        Framework.Manager->AfterLoad();
        // A static setting of the kit's runs, made before a test creates its first experiment. Of
        // the two programs the tests read and change only the first, number 0.
        TKitRun::ProgramCount = 2;
        // The probe library is the default for the tests: it returns the X peaks as calls and the
        // Y peaks as scores, so a test can dictate the outcome through its readings. The test of
        // made runs switches to the real library itself.
        UseLibrary("TnEndptGenoProbe");
    }
    // The experiments go first, while the services that made them are still loaded. Then the
    // library name is set back and the fixture's reference to the bridge is dropped before the
    // bridge itself is reset. The library name and the bridge are shared by the whole process, so
    // leaving them changed would reach the next test.
    void TearDown() override {
        Experiments.clear();
        UseLibrary("EndpointGeno1");
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // The library in use is released before the name changes, so that the next use goes by the new
    // name. Both calls are static and their effect outlasts the test; TearDown puts EndpointGeno1
    // back.
    static void UseLibrary(const std::string& name) {
        TEndPointGenotypingDLL::Release();
        TEndPointGenotypingDLL::SetFileNameForTests(name);
    }
    // A kit experiment of that many samples whose first program has the readings (none: no store).
    TKitExperiment* NewExperiment(std::int32_t samples, std::int32_t cycles = 0, const TReading& value = nullptr,
                                  const std::string& name = "Run 1") {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, name);
        auto* e = ObjectOf<TKitExperiment>(root);
        // The sample count is set before the readings are written and before an analysis is made;
        // WriteReadings gets the same number, so that store and sample information agree.
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        // The fixture keeps the root reference and the test gets a plain pointer. That pointer is
        // good until TearDown clears the list, so tests need not hold experiments themselves.
        Experiments.push_back(root);
        // With the default of 0 cycles the callback is not called, which is why it may be null.
        // Asking for cycles without a callback would throw std::bad_function_call.
        if (cycles > 0) WriteReadings(e, samples, cycles, value);
        return e;
    }
    // Makes a setup for program 0 and the experiment's default subset, with channel wt as the X
    // numerator and channel mut as the Y numerator; by default these are channels 0 and 1.
    static Intf<IEndptGenoSetup> NewSetup(TKitExperiment* e, std::int32_t wt = 0, std::int32_t mut = 1) {
        Intf<IEndptGenoSetup> setup = Rtl::As<IEndptGenoSetup>(Schema()->CreateObject("EndptGenoSetup", nullptr, ""));
        // The experiment is cast by way of IEMExperiment so that the pointer handed over is the
        // IInterface of that interface. Initialize has to come before the numerators are set,
        // since it gives the setup its two channel ratios.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("EndPtGenotyping").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        setup->GetWtChannelRatio()->SetNumeratorIndex(wt);
        setup->GetMutChannelRatio()->SetNumeratorIndex(mut);
        return setup;
    }
    // The local reference ends with the method, so the plain pointer returned relies on the
    // experiment holding the analysis it has added.
    static TEndptGenoAnalysis* AddAnalysis(TKitExperiment* e, IEndptGenoSetup* setup) {
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("EndPtGenotyping").get(), setup);
        return ObjectOf<TEndptGenoAnalysis>(a);
    }
    // The usual analysis of these tests: X from channel 0, Y from channel 1. Types that decide the
    // standard mode should be set on the samples before this call, because the mode is decided
    // once.
    TEndptGenoAnalysis* NewAnalysis(TKitExperiment* e) { return AddAnalysis(e, NewSetup(e).get()); }
    // Marks a sample as a standard of the genotype, a negative control (genotype ignored) or unknown.
    static void SetType(TKitExperiment* e, std::int32_t position, TGroupingSampleType type,
                        const std::string& genotype = "") {
        Intf<ISampleInfo> info = e->GetAnlsAndSampleInfo()->GetSampleInfo(position);
        // Type and genotype are two separate properties of the sample. An empty genotype is not
        // written at all, so SetType with "" leaves the text as it was: on a new sample that gives
        // a standard without a name, but it can't be used to erase one.
        Rtl::As<AnalysisModel::IGroupingSampleTypeProperty>(info->PropertyByType("EndPt Sample Type", -1))->SetSampleType(type);
        if (!genotype.empty())
            Rtl::As<AnalysisModel::IGenotypeSampleProperty>(info->PropertyByType("EndPt Genotype", -1))->SetText(genotype);
    }
    // Has the analysis fill a fresh input of the calculator without running a calculation, so
    // tests can look at what the calculator would be given. Later changes to the analysis need
    // another call.
    static Intf<IEndptGenoInput> InputOf(TEndptGenoAnalysis* a) {
        Intf<ICalcInput> input = CreateCalculator("TEndptGenoCalc")->CreateInput();
        a->SetCalcInputs(input.get());
        return Rtl::As<IEndptGenoInput>(input);
    }
    static std::string Xml(Rtl::IInterface* obj) { return BaseStore::uZDXML::ObjectToXMLString(obj, false, true, false, 0); }

    // Members are destroyed in reverse order, so with the harness declared first, the interfaces
    // below it are released before it goes. Keep it in front.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
};

// ---- Peaks and baselines

TEST_F(EndptGenoAnalysisTest, PeaksAreShiftedSoThatTheSmallestOfAChannelIsZero) {
    struct TCase {
        std::vector<double> X;
        std::vector<double> WantX;
    };
    // An offset is added only if the smallest peak is below zero. For -20, 5, 30 it is 20 and
    // gives 0, 25, 50; for 3, 5, 30 there is none and the values stay, so the smallest isn't
    // pulled down to zero.
    for (const TCase& c : {TCase{{-20, 5, 30}, {0, 25, 50}}, TCase{{3, 5, 30}, {3, 5, 30}}}) {
        // A melting program: no baselines of its own, so the peaks are the last readings.
        TKitExperiment* e = NewExperiment(3, 2, [&](std::int32_t s, std::int32_t cycle, std::int32_t ch) {
            // The first cycle reads 1000 everywhere, far from any expected peak, so taking the
            // wrong cycle or an average would show at once. The Y channel reads 7, 8 and 9 and is
            // not shifted.
            return cycle < 2 ? 1000.0 : (ch == 0 ? c.X[static_cast<std::size_t>(s)] : 7.0 + s);
        });
        // The mode is changed before the analysis is made, so the analysis meets a melting program
        // from its start.
        e->Run()->Programs[0]->Mode = "Melting Curves";
        TEndptGenoAnalysis* a = NewAnalysis(e);
        EXPECT_FALSE(a->BaselineAvailable());
        for (std::int32_t s = 0; s < 3; ++s) {
            EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(s)->GetPeakWtFluor(), c.WantX[static_cast<std::size_t>(s)]) << s;
            EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(s)->GetPeakMutFluor(), 7.0 + s) << s;
        }
        // The X values of both cases ascend, so the first and last expected values are also the
        // smallest and largest. The range is that of the shifted peaks: 0 to 50 in the first case,
        // not -20 to 30.
        EXPECT_DOUBLE_EQ(a->GetWtMinFluor(), c.WantX.front());
        EXPECT_DOUBLE_EQ(a->GetWtMaxFluor(), c.WantX.back());
        EXPECT_DOUBLE_EQ(a->GetMutMaxFluor(), 9.0);
    }
}

TEST_F(EndptGenoAnalysisTest, ANewAnalysisHasInfiniteRangesUntilAsked) {
    // Made straight from the class and not through an experiment, so it has no samples and no
    // setup; what follows are the defaults.
    Intf<IEMRoot> root = Service->CreateObject("EndPtGenotyping", nullptr, "");
    auto* a = ObjectOf<TEndptGenoAnalysis>(root);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetReagent(), rVeltra);
    EXPECT_EQ(a->GetStandardMode(), epNotSet);
    EXPECT_EQ(a->GetStatMethod(), epMean);
    EXPECT_EQ(a->GetCallNames(epgcHet), "Both Alleles");
    EXPECT_EQ(a->GetCallNames(epgcNone), "");
    EXPECT_EQ(a->GetSampleClass(), "EndPtGenoSample");
    // With no samples the range stays open.
    EXPECT_TRUE(std::isinf(a->GetWtMaxFluor()) && a->GetWtMaxFluor() < 0);
    // The open range is minus infinity as the largest and plus infinity as the smallest value, so
    // the first real peak replaces both. Code that scales by the range has to expect this when
    // there are no samples.
    EXPECT_TRUE(std::isinf(a->GetMutMinFluor()) && a->GetMutMinFluor() > 0);
}

TEST_F(EndptGenoAnalysisTest, AQuantificationRunOfMoreThanTenCyclesTakesTheMeanOfCyclesTwoToSix) {
    // Channel ch of sample s reads 100 s + 10 ch + cycle; the mean of cycles 2 to 6 is 100 s + 10 ch + 4.
    // A melting program of as many cycles has no baselines of its own.
    for (auto [cycles, melting] : {std::pair{45, false}, std::pair{10, false}, std::pair{45, true}}) {
        TKitExperiment* e = NewExperiment(2, cycles, [](std::int32_t s, std::int32_t cycle, std::int32_t ch) {
            return 100.0 * s + 10.0 * ch + cycle;
        });
        if (melting) e->Run()->Programs[0]->Mode = "Melting Curves";
        TEndptGenoAnalysis* a = NewAnalysis(e);
        // More than ten cycles are needed: the run of exactly 10 marks the border and gets no
        // baselines, the quantification run of 45 does, the melting run of 45 does not.
        const bool own = cycles > 10 && !melting;
        // The cube is ordered by sample, then cycle, then channel; cube[1] holds all cycles of the
        // second sample, which is what the baseline method takes beside the position.
        const auto& cube = a->FluorescenceCube();
        ASSERT_EQ(cube.size(), 2u);
        ASSERT_EQ(cube[1].size(), static_cast<std::size_t>(cycles));
        const TFloatArray b = a->GetBaselineCorrectionArray(1, cube[1]);
        ASSERT_EQ(b.size(), 3u);
        // For 45 cycles and sample 1 the means are 104, 114 and 124. The method answers for all
        // three channels, also for the third, which neither ratio uses.
        for (std::int32_t ch = 0; ch < 3; ++ch)
            EXPECT_DOUBLE_EQ(b[static_cast<std::size_t>(ch)], own ? 100.0 + 10 * ch + 4 : 0.0) << cycles;
        EXPECT_EQ(a->BaselineAvailable(), own);
        // Peak = last reading - baseline: the same for both samples, so no shift.
        EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(1)->GetPeakWtFluor(), own ? cycles - 4.0 : 100.0 + cycles);
        // With 45 quantification cycles both peaks of sample 1 are 45 - 4 = 41, since the
        // channel's offset falls out with the baseline. Without baselines the raw last readings
        // remain, 100 + cycles and 110 + cycles.
        EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(1)->GetPeakMutFluor(), own ? cycles - 4.0 : 110.0 + cycles);
    }
}

// The external experiment's first readings become the baselines of the channels whose wavelength descriptions
// it has; a channel it lacks stays 0, and so do samples without a row and rows too short for a channel.
TEST_F(EndptGenoAnalysisTest, ExternalBaselinesFillMatchingChannelsAndGiveZeroWhereDataAreMissing) {
    // Ten cycles are too few for baselines of the run's own, so whatever is subtracted below comes
    // from the external experiment.
    TKitExperiment* e = NewExperiment(3, 10, [](std::int32_t s, std::int32_t, std::int32_t ch) { return 500.0 + s + ch; });
    TEndptGenoAnalysis* a = NewAnalysis(e);
    Intf<IChannelList> channels = Rtl::As<IChannelList>(e->Run()->Format);
    const std::string d0 = channels->GetActiveItems(0)->GetWaveLengthsDescription();
    const std::string d1 = channels->GetActiveItems(1)->GetWaveLengthsDescription();
    // If the two descriptions were equal, a match by description could not be told from a match by
    // column order, and the rest of the test would prove nothing.
    ASSERT_NE(d0, d1);
    // External channels in another order, the third channel missing: rows for samples 0 and 1 only, the second
    // shorter than its descriptions.
    Intf<IEndptGenoExtExperiment> external = a->SetupEPGenoExperiment(nullptr);
    Rtl::TOwned<Rtl::TStringList> names = Rtl::NewOwned<Rtl::TStringList>();
    // Columns are matched by description: column 0 belongs to channel 1, column 1 to channel 0 and
    // column 2 to no channel of this run. Row 0 of 11, 10, 19 thus gives 10, 11 and 0 for channels
    // 0 to 2, and the 19 is not used.
    names->Add(d1);
    names->Add(d0);
    names->Add("999-999");
    external->SetWLDescs(names.get());
    external->SetExpAcqs({{11, 10, 19}, {21}});
    external->SetExpName("Baseline plate");
    a->SetEPGenoExtExp(external.get());
    EXPECT_TRUE(a->GetHasExtExp());
    EXPECT_TRUE(a->BaselineAvailable());
    const auto& cube = a->FluorescenceCube();
    EXPECT_EQ(a->GetBaselineCorrectionArray(0, cube[0]), (TFloatArray{10, 11, 0}));
    // Row 1 has only the value of the first description (channel 1); channel 0's column is missing.
    EXPECT_EQ(a->GetBaselineCorrectionArray(1, cube[1]), (TFloatArray{0, 21, 0}));
    // No row for the third sample; a position outside the list gets zeros too.
    EXPECT_EQ(a->GetBaselineCorrectionArray(2, cube[2]), (TFloatArray{0, 0, 0}));
    EXPECT_EQ(a->GetBaselineCorrectionArray(77, cube[2]), (TFloatArray{0, 0, 0}));
    // Empty external data: every baseline 0, and peaks and the calculator's input read them safely.
    external->SetExpAcqs({});
    // The external object is changed in place and the baseline method reads its present data on
    // this call; the analysis isn't given the object again.
    EXPECT_EQ(a->GetBaselineCorrectionArray(0, cube[0]), (TFloatArray{0, 0, 0}));
    // The peaks are worked out again after ChannelRatioChanged, so the test calls it each time it
    // changes the external data and wants to read peaks.
    a->ChannelRatioChanged();
    // Sample 2 reads 500 + 2 + 1 = 503 in channel 1, and a baseline of 0 leaves it as it is.
    EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(2)->GetPeakMutFluor(), 503.0);
    external->SetExpAcqs({{11, 10, 19}, {21}});
    a->ChannelRatioChanged();
    // Sample 1: channel 0 reading 501 minus 0; channel 1 reading 502 minus 21; the smallest Y peak is 481 (not
    // below 0), so no shift.
    EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(1)->GetPeakWtFluor(), 501.0);
    EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(1)->GetPeakMutFluor(), 481.0);
    Intf<IEndptGenoInput> input = InputOf(a);
    // The calculator gets two baselines per sample, that of the X channel and then that of the Y
    // channel, not one per channel of the run. A sample without a row gets zeros, so the rows
    // still line up with the samples.
    EXPECT_EQ(VectorOfRow(input->GetSampleBaselines()[0]), (std::vector<double>{10, 11}));
    EXPECT_EQ(VectorOfRow(input->GetSampleBaselines()[2]), (std::vector<double>{0, 0}));
    EXPECT_EQ(a->GetInformation().find(", External Baseline Experiment: Baseline plate") != std::string::npos, true)
        << a->GetInformation();
}

// ---- Standards, classes and the standard mode

TEST_F(EndptGenoAnalysisTest, TheStandardsCheckGivesItsThreeTexts) {
    struct TCase {
        std::vector<std::string> Genotypes; // one standard per entry, at positions 0, 1, ...
        std::string Message;
    };
    // Each failure text is a heading followed by a line break and three spaces before the detail.
    // The texts are compared whole, so the spacing counts.
    const std::string start = "\r\n   ";
    const TCase cases[] = {
        {{"wt", "het", "MUT"}, ""},
        {{"wt", "het", "WT", "mut"}, ""},
        {{"wt", "het", "mut", "other"}, "Control(s) failed" + start + "Too many standards"},
        {{"", "wt", ""}, "Control(s) failed" + start + "Internal standard(s) with no Genotype name: @0 @2"},
        {{}, "Control(s) failed" + start +
                 "There are no standards defined. Switch to Auto-Group or define standards in the sample editor"},
    };
    for (const TCase& c : cases) {
        // Six samples, more than any case has standards, so unmarked samples take part in each
        // check and must not be complained about. The second case has four standards but three
        // genotypes, as "wt" and "WT" are one; the limit is on genotypes.
        TKitExperiment* e = NewExperiment(6);
        for (std::size_t k = 0; k < c.Genotypes.size(); ++k)
            SetType(e, static_cast<std::int32_t>(k), AnalysisModel::mstMeltStd, c.Genotypes[k]);
        TEndptGenoAnalysis* a = NewAnalysis(e);
        std::string want = c.Message;
        // The expected text holds @0 and @2 where the position names belong, as these are known
        // only once the analysis exists. The two characters are replaced by the sample's own
        // position text.
        for (std::int32_t k : {0, 2})
            if (auto at = want.find("@" + std::to_string(k)); at != std::string::npos)
                want.replace(at, 2, a->GetEndptGenoSample(k)->GetPosAsStr());
        EXPECT_EQ(a->CheckStandards(), want);
    }
    // An excluded standard is not checked.
    TKitExperiment* e = NewExperiment(6);
    // Four different genotypes g0 to g3 would be too many; with sample 3 excluded three are left
    // and the check passes. The exclusion is made on the analysis sample, not on the experiment's
    // sample information.
    for (std::int32_t k = 0; k < 4; ++k) SetType(e, k, AnalysisModel::mstMeltStd, "g" + std::to_string(k));
    TEndptGenoAnalysis* a = NewAnalysis(e);
    a->GetEndptGenoSample(3)->SetIsIncluded(false);
    EXPECT_EQ(a->CheckStandards(), "");
}

TEST_F(EndptGenoAnalysisTest, StandardClassesFollowFirstOccurrenceIgnoringCaseAndNegativeControlsAreFour) {
    // Numbers are given at the first occurrence in sample order: "Mut" is 1, "wt" 2, "MUT" 1 again
    // and "het" 3. The negative control is 4 wherever it stands; unknown samples and the positive
    // control are 0.
    TKitExperiment* e = NewExperiment(8);
    SetType(e, 0, AnalysisModel::mstNegControl);
    SetType(e, 1, AnalysisModel::mstMeltStd, "Mut");
    SetType(e, 2, AnalysisModel::mstMeltStd, "wt");
    SetType(e, 3, AnalysisModel::mstMeltStd, "MUT");
    SetType(e, 5, AnalysisModel::mstMeltStd, "het");
    SetType(e, 6, AnalysisModel::mstPosControl);
    TEndptGenoAnalysis* a = NewAnalysis(e);
    ASSERT_EQ(a->GetStandardMode(), epUseInternal);
    // An excluded standard keeps its place in the numbering.
    a->GetEndptGenoSample(2)->SetIsIncluded(false);
    a->SetReagent(rHydrolix);
    Intf<IEndptGenoInput> input = InputOf(a);
    // Sample 2 is excluded and still has class 2. If it were skipped, "het" would move from 3 to 2
    // and the classes would change with each exclusion. The calculator learns of the exclusion
    // from the included locations alone.
    EXPECT_EQ(input->GetSampleGroups()->GetAsString(), "4, 1, 2, 1, 0, 3, 0, 0");
    EXPECT_EQ(input->GetIncludedLocations()->GetAsString(), "0, 1, 3, 4, 5, 6, 7");
    EXPECT_EQ(input->GetSamplePositionList()->GetAsString(), "0, 1, 2, 3, 4, 5, 6, 7");
    // The names given to the calculator are the position texts, not the names the user gave the
    // samples.
    EXPECT_EQ(input->GetSampleNames()->Get(2), a->GetEndptGenoSample(2)->GetPosAsStr());
    EXPECT_EQ(input->GetEpFluors().Length(), 8);
    EXPECT_EQ(input->GetReagent(), rHydrolix);
    EXPECT_TRUE(SameObject(input->GetMutNumerator().get(), a->GetMutChannelRatio()->GetNumerator().get()));
    // Without standards in use every class is 0.
    a->SetStandardMode(epNoStds);
    // This includes the negative control: with epNoStds its 4 goes too, so the calculator gets no
    // hint of any kind about the groups.
    EXPECT_EQ(InputOf(a)->GetSampleGroups()->GetAsString(), "0, 0, 0, 0, 0, 0, 0, 0");
}

TEST_F(EndptGenoAnalysisTest, TheStandardModeIsDecidedOnceAndSettersNotifyOnlyOnChange) {
    TKitExperiment* plain = NewExperiment(4);
    EXPECT_EQ(NewAnalysis(plain)->GetStandardMode(), epNoStds);
    TKitExperiment* e = NewExperiment(4);
    // The standard is sample 2, which lies outside the subset "First two" chosen below; deciding
    // the mode anew for that subset would give epNoStds.
    SetType(e, 2, AnalysisModel::mstMeltStd, "wt");
    TEndptGenoAnalysis* a = NewAnalysis(e);
    EXPECT_EQ(a->GetStandardMode(), epUseInternal);
    // Another subset without standards: the mode stays.
    Intf<ISampleSubset> other = e->SampleSubsets()->AddNewItem("First two", true, false, false);
    other->AddSample(0, false);
    other->AddSample(1, false);
    a->SetSubset(other.get());
    EXPECT_EQ(a->GetStandardMode(), epUseInternal);

    std::vector<std::string> seen;
    // Other notifications may come along with a change, so only updates of the two properties
    // under test are recorded.
    auto handler = [&](Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType type) {
        if (type == mtUpdate && (name == "Reagent" || name == "StandardMode")) seen.push_back(name);
    };
    // The event binds a member function of an object, which a lambda can't offer directly, so this
    // holder passes the call on. It lives on the stack and must be unsubscribed before the test
    // ends.
    struct THolder {
        std::function<void(Rtl::TObject*, IEMRoot*, const std::string&, TModificationType)> F;
        void Handle(Rtl::TObject* s, IEMRoot* r, const std::string& n, TModificationType t) { F(s, r, n, t); }
    } holder{handler};
    a->AsEMRoot()->AddModifiedHandler(TModificationEvent::Bind<&THolder::Handle>(&holder));
    struct TStep {
        std::function<void()> Set;
        std::vector<std::string> Seen;
        bool Invalidated;
    };
    // The steps run in order and build on each other: the reagent starts as rVeltra and the mode
    // as epUseInternal, so steps one and three set the value already there and must neither notify
    // nor invalidate.
    const TStep steps[] = {
        {[&] { a->SetReagent(rVeltra); }, {}, false},
        {[&] { a->SetReagent(rHydrolix); }, {"Reagent"}, true},
        {[&] { a->SetStandardMode(epUseInternal); }, {}, false},
        {[&] { a->SetStandardMode(epNoStds); }, {"StandardMode"}, true},
    };
    for (const TStep& step : steps) {
        seen.clear();
        // The state is put back to calculated before each step, since a step that changed
        // something has just cleared it. No real calculation is needed for that.
        Rtl::As<AnalysisModel::IBaseAnalysisTestAccess>(Intf<ICoreAnalysis>(static_cast<IEndptGenoAnalysis*>(a)))
            ->SetCalculatedForTest();
        step.Set();
        EXPECT_EQ(seen, step.Seen);
        EXPECT_EQ(a->GetCalculated(), !step.Invalidated);
    }
    a->AsEMRoot()->RemoveModifiedHandler(TModificationEvent::Bind<&THolder::Handle>(&holder));
    // A calculated analysis whose standards change is calculated no more.
    Rtl::As<AnalysisModel::IBaseAnalysisTestAccess>(Intf<ICoreAnalysis>(static_cast<IEndptGenoAnalysis*>(a)))
        ->SetCalculatedForTest();
    // Sample 1 belongs to the subset now in use. The calculation is dropped although the mode is
    // epNoStds at this point, so a change of a standard counts whether or not standards are in
    // use.
    SetType(e, 1, AnalysisModel::mstMeltStd, "mut");
    EXPECT_FALSE(a->GetCalculated());
}

// ---- Samples

TEST_F(EndptGenoAnalysisTest, ManualCallsMarkTheSampleAndAutoCallClearsIt) {
    TKitExperiment* e = NewExperiment(2);
    TEndptGenoAnalysis* a = NewAnalysis(e);
    Intf<IEndptGenoAnalysisSample> s = a->GetEndptGenoSample(0);
    auto* sample = ObjectOf<TEndptGenoAnalysisSample>(s);
    // Nothing has been calculated and no manual call is set, so the effective call is none. From
    // here on a manual call takes precedence over the algorithm's.
    EXPECT_EQ(s->GetCall(), epgcNone);
    s->SetManualCall(epgcVar);
    EXPECT_EQ(s->GetCall(), epgcVar);
    EXPECT_TRUE(s->GetIsManualGroup());
    EXPECT_EQ(s->GetStatusCodes(), "*");
    EXPECT_EQ(s->GetStatusDesc(), "Manually edited");
    // A sample with a status of its own keeps it.
    Intf<IEndptGenoAnalysisSample> other = a->GetEndptGenoSample(1);
    // The status has to be there before the manual call: the "*" is set only on a sample without a
    // status, so it never hides a reason such as saturation. The price is that this sample's
    // status doesn't tell that it was edited.
    ObjectOf<TEndptGenoAnalysisSample>(other)->AddStatus("S", "Saturated");
    other->SetManualCall(epgcWT);
    EXPECT_EQ(other->GetStatusCodes(), "S");
    // "Auto Call": no manual call, statuses cleared.
    s->ClearManualGroup();
    EXPECT_EQ(s->GetManualCall(), epgcNone);
    EXPECT_FALSE(s->GetIsManualGroup());
    EXPECT_EQ(s->GetStatusCodes(), "");
    // Published after the base's, in this order; Call is the effective call and read only.
    const Rtl::TPropertyTable& table = TEndptGenoAnalysisSample::PublishedProperties();
    const Rtl::TPropertyTable& base = AnalysisModel::TAnalysisSample::PublishedProperties();
    // Position and order in the table matter to whoever reads properties by index, so the four own
    // entries are checked relative to the base's count and not by absolute number.
    ASSERT_EQ(table.Count(), base.Count() + 4);
    const char* names[] = {"PeakMutFluor", "PeakWtFluor", "Call", "Score"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table.Item(base.Count() + i).Name, names[i]);
    // The third own entry is Call. It has no setter because it is worked out from the manual and
    // the algorithm's call; to change it, set the manual call.
    EXPECT_FALSE(table.Item(base.Count() + 2).Setter);
    other->SetManualCall(epgcHet);
    // Read through the property table, the value is the manual epgcHet, the same that GetCall
    // would give.
    EXPECT_EQ(Rtl::GetOrdProp(ObjectOf<TEndptGenoAnalysisSample>(other),
                              Rtl::GetPropInfo(ObjectOf<TEndptGenoAnalysisSample>(other), "Call")), epgcHet);
    EXPECT_EQ(sample->GetSampleTypeDesc(), "Unknown");
}

TEST_F(EndptGenoAnalysisTest, AssignTakesCallAndScoreOfIncludedSamplesAtTheirPosition) {
    TKitExperiment* e = NewExperiment(3);
    TEndptGenoAnalysis* a = NewAnalysis(e);
    auto* s = ObjectOf<TEndptGenoAnalysisSample>(a->GetEndptGenoSample(1));
    // The datum carries call, score, position and the included flag. Its position 1 matches the
    // sample's; this is checked in Assign.
    Intf<TEndptGenoData> datum(Rtl::New<TEndptGenoData>(epgcVar, 0.75, 1, true, std::string()));
    s->Assign(datum.get());
    EXPECT_EQ(s->GetAlgoCall(), epgcVar);
    EXPECT_DOUBLE_EQ(s->GetScore(), 0.75);
    // An excluded sample ignores what it is assigned: the call stays epgcVar from the first datum
    // and doesn't become epgcWT.
    s->SetIsIncluded(false);
    Intf<TEndptGenoData> second(Rtl::New<TEndptGenoData>(epgcWT, 0.5, 1, true, std::string()));
    s->Assign(second.get());
    EXPECT_EQ(s->GetAlgoCall(), epgcVar);
    Intf<TEndptGenoData> elsewhere(Rtl::New<TEndptGenoData>(epgcWT, 0.5, 2, true, std::string()));
    // The sample is still excluded here, and a wrong position raises all the same, so the check
    // comes before the question of inclusion. Only the start of the message is compared, as more
    // may follow the text.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { s->Assign(elsewhere.get()); }).find(
                  "TEndptGenoAnalysisSample.Assign was passed an IEndptGenoData with a different position."),
              0u);
    // Clearing works on an excluded sample too, so no old result survives there.
    s->ClearCalculations();
    EXPECT_EQ(s->GetAlgoCall(), epgcNone);
    EXPECT_DOUBLE_EQ(s->GetScore(), 0.0);
}

// The sample written now (class version 2) against its golden file, and read back; a version 1 stream keeps the
// calls as their names and a manual call equal to the algorithm's is none.
TEST_F(EndptGenoAnalysisTest, SampleStreamsOfClassVersionsOneAndTwoMatchTheirGoldenFiles) {
    TKitExperiment* e = NewExperiment(2);
    TEndptGenoAnalysis* a = NewAnalysis(e);
    auto* s = ObjectOf<TEndptGenoAnalysisSample>(a->GetEndptGenoSample(1));
    // Score and peaks are sums of powers of two, such as 0.875 and 1234.5, so they pass through
    // text without rounding and can be compared exactly after reading.
    Intf<TEndptGenoData> datum(Rtl::New<TEndptGenoData>(epgcHet, 0.875, 1, true, std::string()));
    s->Assign(datum.get());
    s->SetPeakWtFluor(1234.5);
    s->SetPeakMutFluor(-2.25);
    // The algorithm's call epgcHet and the manual epgcVar differ on purpose: the stream has to
    // keep both, not just the effective one.
    s->SetManualCall(epgcVar);
    const std::string xml = Xml(s->AsEMRoot());
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "endptgeno_sample_v2.golden.xml")));
    struct TCase {
        const char* File;
        TEndptGenoCall Call, Manual;
    };
    for (const TCase& c : {TCase{"endptgeno_sample_v2.golden.xml", epgcHet, epgcVar},
                           TCase{"endptgeno_sample_v1.xml", epgcVar, epgcNone},
                           TCase{"endptgeno_sample_v1_manual.xml", epgcWT, epgcNeg}}) {
        const std::string text = ReadData(__FILE__, c.File);
        // The three files are read one after the other into the same sample, not the one that was
        // written. Each reading has to replace what the last one left: the manual call goes from
        // epgcVar to none and then to epgcNeg.
        auto* target = ObjectOf<TEndptGenoAnalysisSample>(a->GetEndptGenoSample(0));
        BaseStore::uZDXML::XMLStringToObject(text, target->AsEMRoot(), nullptr, true, false, true);
        EXPECT_EQ(target->GetAlgoCall(), c.Call) << c.File;
        EXPECT_EQ(target->GetManualCall(), c.Manual) << c.File;
        EXPECT_DOUBLE_EQ(target->GetScore(), 0.875) << c.File;
        EXPECT_DOUBLE_EQ(target->GetPeakWtFluor(), 1234.5) << c.File;
        EXPECT_DOUBLE_EQ(target->GetPeakMutFluor(), -2.25) << c.File;
    }
}

TEST_F(EndptGenoAnalysisTest, TheAnalysisStreamKeepsRatiosModeReagentNamesAndExternalExperiment) {
    TKitExperiment* e = NewExperiment(3, 2, [](std::int32_t s, std::int32_t, std::int32_t ch) { return 10.0 * s + ch; });
    // Numerators 2 and 0, the other reagent and the changed name all differ from what a new
    // analysis has, so the values read back below can't be right by default.
    TEndptGenoAnalysis* a = AddAnalysis(e, NewSetup(e, 2, 0).get());
    a->SetReagent(rHydrolix);
    a->SetStandardMode(epNoStds);
    a->SetCallNames(epgcVar, "mut/mut");
    // The experiment serves as its own external one. Its readings don't depend on the cycle, so
    // row 2 is 20, 21, 22 whichever cycle is taken.
    Intf<IEndptGenoExtExperiment> external = a->SetupEPGenoExperiment(e);
    a->SetEPGenoExtExp(external.get());
    ASSERT_EQ(external->GetWLDescs()->Count(), 3);
    ASSERT_EQ(external->GetExpAcqs().size(), 3u);
    EXPECT_EQ(external->GetExpAcqs()[2], (std::vector<double>{20, 21, 22}));
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    for (const char* key : {"\"MutantChannelRatio\"", "\"WildtypeChannelRatio\"", "\"StandardMode\">epNoStds",
                            "\"Reagent\">rHydrolix", "\"CallNamesepgcVar\">mut/mut", "\"CallNamesepgcNeg\">Negative",
                            "\"ExternalExpAvailable\">1", "\"ExternalExperimentObj\"", "\"ExperimentName\">Run 1",
                            "\"WavelengthDescriptions\"", "\"ExperimentData\"", "\"Statistics\""})
        EXPECT_NE(xml.find(key), std::string::npos) << key << "\n" << xml;
    // The target has readings of 1 throughout and the usual numerators 0 and 1, so nothing it has
    // could be mistaken for the stream's data.
    TKitExperiment* f = NewExperiment(3, 2, [](std::int32_t, std::int32_t, std::int32_t) { return 1.0; });
    TEndptGenoAnalysis* b = NewAnalysis(f);
    BaseStore::uZDXML::XMLStringToObject(xml, b->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(b->GetReagent(), rHydrolix);
    EXPECT_EQ(b->GetStandardMode(), epNoStds);
    EXPECT_EQ(b->GetCallNames(epgcVar), "mut/mut");
    EXPECT_EQ(b->GetWtChannelRatio()->GetNumeratorIndex(), 2);
    EXPECT_EQ(b->GetMutChannelRatio()->GetNumeratorIndex(), 0);
    ASSERT_TRUE(b->GetHasExtExp());
    EXPECT_EQ(b->GetEPGenoExtExp()->GetExpName(), "Run 1");
    EXPECT_EQ(b->GetEPGenoExtExp()->GetExpAcqs(), external->GetExpAcqs());
    EXPECT_EQ(b->GetEPGenoExtExp()->GetWLDescs()->Get(1), external->GetWLDescs()->Get(1));
    // A stream without an external experiment keeps the one the analysis has.
    std::string without = xml;
    // The 24 is the length of the text searched for, its last character being the flag. Only that
    // flag changes from 1 to 0; the rest of the stream stays, and so does the external experiment
    // read just before.
    without.replace(without.find("\"ExternalExpAvailable\">1"), 24, "\"ExternalExpAvailable\">0");
    BaseStore::uZDXML::XMLStringToObject(without, b->AsEMRoot(), nullptr, true, false, true);
    EXPECT_TRUE(b->GetHasExtExp());
}

// ---- Calculation

// Through the probe library (calls are the X peaks, scores the Y peaks): standards lend their genotypes to the
// call names, every sample its call's name; statistics follow; the filter's captions show the genotypes.
TEST_F(EndptGenoAnalysisTest, CallNamesAreTakenFromTheStandardsAfterTheCalculation) {
    // These are the X peaks and, through the probe, the calls: 1 is wild type, 2 both alleles, 3
    // variant, 4 negative and 0 unknown. The smallest is 0, so no shift changes them, and the
    // melting mode set below keeps baselines out.
    const std::vector<double> x = {1, 1, 2, 3, 4, 0};
    TKitExperiment* e = NewExperiment(6, 1, [&](std::int32_t s, std::int32_t, std::int32_t ch) {
        return ch == 0 ? x[static_cast<std::size_t>(s)] : 0.5;
    });
    e->Run()->Programs[0]->Mode = "Melting Curves";
    SetType(e, 0, AnalysisModel::mstMeltStd, "wt/wt");
    SetType(e, 2, AnalysisModel::mstMeltStd, "wt/mut");
    SetType(e, 3, AnalysisModel::mstMeltStd, "mut/mut");
    SetType(e, 4, AnalysisModel::mstNegControl);
    TEndptGenoAnalysis* a = NewAnalysis(e);
    ASSERT_EQ(a->GetStandardMode(), epUseInternal);
    // The controller is fetched before the calculation on purpose: the same object has to show the
    // new captions afterwards, as a display holding it would expect.
    Intf<IAnalysisFilterController> filter = a->GetItems(0);
    a->Calculate(true);
    // If the calculation ends in another state, the first entry of the error list is shown as the
    // reason.
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : "");
    const TEndptGenoCall calls[] = {epgcWT, epgcWT, epgcHet, epgcVar, epgcNeg, epgcUnknown};
    for (std::int32_t s = 0; s < 6; ++s) {
        EXPECT_EQ(a->GetEndptGenoSample(s)->GetCall(), calls[s]) << s;
        EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(s)->GetScore(), 0.5) << s;
    }
    // Sample 0 gives its genotype to the call it received, epgcWT, and sample 1, an unknown with
    // the same call, shows it too. The negative control lends nothing, so epgcNeg keeps its
    // default name.
    EXPECT_EQ(a->GetCallNames(epgcWT), "wt/wt");
    EXPECT_EQ(a->GetCallNames(epgcHet), "wt/mut");
    EXPECT_EQ(a->GetCallNames(epgcVar), "mut/mut");
    EXPECT_EQ(a->GetCallNames(epgcNeg), "Negative");
    EXPECT_EQ(ObjectOf<TEndptGenoAnalysisSample>(a->GetEndptGenoSample(1))->GetCallName(), "wt/wt");
    EXPECT_EQ(ObjectOf<TEndptGenoAnalysisSample>(a->GetEndptGenoSample(5))->GetCallName(), "Unknown");
    // The captions follow the order of the calls, with wild type at 0 and the variant at 2.
    ASSERT_EQ(filter->GetCaptions()->Count(), 5);
    EXPECT_EQ(filter->GetCaptions()->Get(0), "wt/wt");
    EXPECT_EQ(filter->GetCaptions()->Get(2), "mut/mut");
    // Invalidation brings the default names back.
    a->InvalidateCalculation();
    EXPECT_EQ(a->GetCallNames(epgcWT), "Allele X");
    EXPECT_EQ(filter->GetCaptions()->Get(0), "Allele X");
}

TEST_F(EndptGenoAnalysisTest, FailedStandardsRaise7019BeforeTheCalculatorIsAsked) {
    TKitExperiment* e = NewExperiment(3, 1, [](std::int32_t, std::int32_t, std::int32_t) { return 1.0; });
    // The one standard has no genotype, which the standards check refuses; the readings themselves
    // are fine.
    SetType(e, 0, AnalysisModel::mstMeltStd, "");
    TEndptGenoAnalysis* a = NewAnalysis(e);
    try {
        // Called directly so that the exception can be caught here with its number and severity.
        // ADD_FAILURE only records a failure and doesn't throw, so the handler below can't mistake
        // it for the expected one.
        CalculateHere(a);
        ADD_FAILURE() << "no exception";
    } catch (const AnalysisModel::EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7019);
        EXPECT_EQ(x.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(x.what()), "Control(s) failed\r\n   Internal standard(s) with no Genotype name: " +
                                             a->GetEndptGenoSample(0)->GetPosAsStr());
    }
}

// ---- Statistics

TEST_F(EndptGenoAnalysisTest, StatisticsGiveMeanOrMedianAndTheSampleDeviation) {
    struct TCase {
        std::vector<double> Values;
        TEndptGenoStatMethod Method;
        double Centre, Deviation;
    };
    const double sd = std::sqrt(700.0); // 10, 20, 60: squares 400, 100, 900 over 2
    // The deviation is taken about the mean even with the median as centre: for 10, 20, 60 it
    // stays the root of 700, where distances from the median 20 would give the root of 850. The
    // values 60, 10, 20, 30 come unsorted and give (20 + 30) / 2 = 25. One value or none gives a
    // deviation of 0 and no division by zero.
    for (const TCase& c : {TCase{{10, 20, 60}, epMean, 30, sd}, TCase{{10, 20, 60}, epMedian, 20, sd},
                           TCase{{60, 10, 20, 30}, epMedian, 25, 0}, TCase{{7}, epMean, 7, 0}, TCase{{7}, epMedian, 7, 0},
                           TCase{{}, epMean, 0, 0}}) {
        // Both start at -1 so that an expected 0 has to be written by the method and can't be left
        // over.
        Extended centre = -1, deviation = -1;
        TEndptGenoStatistic::SeriesFigures(c.Values, c.Method, centre, deviation);
        EXPECT_NEAR(static_cast<double>(centre), c.Centre, 1e-12);
        // The case of four values is there for its median; the 0 in its deviation column is not
        // compared.
        if (c.Values.size() == 4) continue;
        EXPECT_NEAR(static_cast<double>(deviation), c.Deviation, 1e-12);
    }
    EXPECT_NEAR(sd, 26.46, 0.005);
    // A statistic over three samples, through the list's method.
    TKitExperiment* e = NewExperiment(4);
    TEndptGenoAnalysis* a = NewAnalysis(e);
    // Samples 0 to 2 repeat the series 10, 20, 60; sample 3 with its 5 is not added to the
    // statistic and would change the median if it were. The Y peaks are twice the X peaks, so the
    // median and deviation double too.
    const double wt[] = {10, 20, 60, 5};
    for (std::int32_t s = 0; s < 4; ++s) {
        a->GetEndptGenoSample(s)->SetPeakWtFluor(wt[s]);
        a->GetEndptGenoSample(s)->SetPeakMutFluor(2.0 * wt[s]);
    }
    Intf<IEndptGenoStatistics> list = a->GetStatistics();
    // The method is set on the list before the statistic is added: a new entry takes over the
    // list's method, as the check after Add shows.
    list->SetStatMethod(epMedian);
    Intf<IEMRoot> created = Service->CreateObject("EndptGenoStat", nullptr, "");
    Rtl::As<IEMList>(list)->Add(created.get(), true);
    auto* stat = ObjectOf<TEndptGenoStatistic>(created);
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(stat->GetStatMethod(), epMedian);
    for (std::int32_t s = 0; s < 3; ++s) stat->AddSample(a->GetSampleList()->GetSample(s).get());
    // Adding samples doesn't fill in the figures by itself here; Calculate does, from the samples'
    // peaks.
    stat->Calculate();
    EXPECT_DOUBLE_EQ(static_cast<double>(stat->GetWTMean()), 20);
    EXPECT_NEAR(static_cast<double>(stat->GetWTDeviation()), sd, 1e-9);
    EXPECT_DOUBLE_EQ(static_cast<double>(stat->GetVarMean()), 40);
    EXPECT_NEAR(static_cast<double>(stat->GetVarDeviation()), 2 * sd, 1e-9);
    // Equivalent: the same base position, number of samples and sample identifiers.
    auto statOf = [&](std::int32_t count) {
        // The root returned keeps the statistic alive, so the plain pointer is used only inside.
        // These statistics aren't added to the list, so its method does not reach them; the one
        // over the same three samples still counts as equivalent.
        Intf<IEMRoot> made = Service->CreateObject("EndptGenoStat", nullptr, "");
        auto* other = ObjectOf<TEndptGenoStatistic>(made);
        for (std::int32_t s = 0; s < count; ++s) other->AddSample(a->GetSampleList()->GetSample(s).get());
        other->Calculate();
        return made;
    };
    Intf<IEMRoot> same = statOf(3), fewer = statOf(2);
    EXPECT_TRUE(stat->EquivalentTo(Rtl::As<IIntfPersistent>(same).get()));
    EXPECT_FALSE(stat->EquivalentTo(Rtl::As<IIntfPersistent>(fewer).get()));
    // A change of the list's method reaches the entries it has already, not just those added
    // later.
    list->SetStatMethod(epMean);
    EXPECT_EQ(stat->GetStatMethod(), epMean);
    const std::string xml = Xml(stat->AsEMRoot());
    // The stream writes the mutant figures before the wild type ones, while the published
    // properties checked below start with WTMean. The two orders are independent; don't align one
    // with the other.
    const auto mutant = xml.find("\"MutantMean\""), wild = xml.find("\"WildTypeMean\"");
    EXPECT_TRUE(mutant != std::string::npos && wild != std::string::npos && mutant < wild) << xml;
    stat->ClearCalculations();
    EXPECT_EQ(static_cast<double>(stat->GetWTMean()), 0.0);
    const Rtl::TPropertyTable& table = TEndptGenoStatistic::PublishedProperties();
    EXPECT_EQ(table.Item(table.Count() - 4).Name, "WTMean");
    EXPECT_EQ(table.Item(table.Count() - 1).Name, "VarDeviation");
}

// ---- Filters and plate information

TEST_F(EndptGenoAnalysisTest, TheFilterControllersAndThePlateInformation) {
    TKitExperiment* e = NewExperiment(4);
    SetType(e, 1, AnalysisModel::mstNegControl);
    SetType(e, 2, AnalysisModel::mstMeltStd, "g");
    TEndptGenoAnalysis* a = NewAnalysis(e);
    EXPECT_EQ(a->GetCount(), 2);
    Intf<IAnalysisFilterController> calls = a->GetItems(0), types = a->GetItems(1);
    ASSERT_TRUE(calls && types);
    // A controller is made once and handed out again, so a user's ticks on it last. An index past
    // the last gives null and not an error.
    EXPECT_EQ(a->GetItems(1).get(), types.get());
    EXPECT_FALSE(a->GetItems(2));
    EXPECT_EQ(calls->GetDescription(), "Endpoint Genotype results");
    EXPECT_EQ(types->GetDescription(), "Sample types");
    EXPECT_EQ(calls->GetCheckedValues(), std::vector<bool>(5, true));
    std::vector<std::string> captions;
    for (int i = 0; i < types->GetCaptions()->Count(); ++i) captions.push_back(types->GetCaptions()->Get(i));
    // The captions are the names of the type values without their "mst" prefix, in the order of
    // the values, so a caption's index is also the sample type.
    EXPECT_EQ(captions, (std::vector<std::string>{"Unknown", "PosControl", "NegControl", "MeltStd"}));
    // Calls: sample 0 X allele, sample 3 Y allele; the others none.
    for (auto [s, call] : {std::pair{0, epgcWT}, std::pair{3, epgcVar}})
        ObjectOf<TEndptGenoAnalysisSample>(a->GetEndptGenoSample(s))
            ->Assign(Intf<TEndptGenoData>(Rtl::New<TEndptGenoData>(call, 1, s, true, std::string())).get());
    // The calls were assigned by hand, so the analysis is marked as calculated by hand too before
    // the controllers are asked about results.
    Rtl::As<AnalysisModel::IBaseAnalysisTestAccess>(Intf<ICoreAnalysis>(static_cast<IEndptGenoAnalysis*>(a)))
        ->SetCalculatedForTest();
    EXPECT_TRUE(calls->FilterIncludesSample(epgcWT, 0));
    EXPECT_FALSE(calls->FilterIncludesSample(epgcVar, 0));
    EXPECT_TRUE(calls->FilterIncludesSample(epgcVar, 3));
    EXPECT_TRUE(types->FilterIncludesSample(AnalysisModel::mstNegControl, 1));
    EXPECT_FALSE(types->FilterIncludesSample(AnalysisModel::mstUnknown, 1));
    // Colours are indexed by the call or by the sample type itself, so callColors[epgcVar] is the
    // colour of the variant call.
    const std::vector<std::int32_t> callColors = calls->GetColors(), typeColors = types->GetColors();
    EXPECT_EQ(calls->GetSampleColor(3), callColors[epgcVar]);
    // Sample 1 has no call and position 9 doesn't exist; both give clNoColor, so callers need not
    // check the position first.
    EXPECT_EQ(calls->GetSampleColor(1), AnalysisModel::clNoColor);
    EXPECT_EQ(types->GetSampleColor(2), typeColors[AnalysisModel::mstMeltStd]);
    EXPECT_EQ(types->GetSampleColor(9), AnalysisModel::clNoColor);
    // Selection follows the checked state of the sample's call.
    Intf<IEMSample> first = Rtl::As<ISampleList>(e->SampleSubsets()->GetDefaultSubset()->GetSampleList())->GetSampleItems(0);
    // All values are ticked to begin with. Sample 0 is selected by its wild type call, and sample
    // 1, which has no call, is asked of the type controller.
    EXPECT_TRUE(calls->IsSampleSelected(first.get()));
    Intf<IEMSample> second = Rtl::As<ISampleList>(e->SampleSubsets()->GetDefaultSubset()->GetSampleList())->GetSampleItems(1);
    EXPECT_TRUE(types->IsSampleSelected(second.get()));
    // Information: three items per sample.
    Intf<AnalysisModel::IAnlsSocketInfoList> info = a->GetSocketInfoList();
    EXPECT_EQ(a->GetSocketInfoList().get(), info.get());
    // The controller gives its colour to the first item, the sample name; the call item keeps
    // clNoColor even though the controller is the one for calls.
    info->SetController(calls.get());
    Intf<ISocketInfo> entry = info->GetSocketInfoItems(3);
    ASSERT_EQ(entry->GetCount(), 3);
    EXPECT_EQ(entry->GetSocketItems(0)->GetName(), "Sample name");
    EXPECT_EQ(entry->GetSocketItems(0)->GetColor(), callColors[epgcVar]);
    EXPECT_EQ(entry->GetSocketItems(1)->GetName(), "Call");
    // No standards lent their genotype here, so the variant call shows its default name.
    EXPECT_EQ(entry->GetSocketItems(1)->GetValue(), "Allele Y");
    EXPECT_EQ(entry->GetSocketItems(1)->GetColor(), AnalysisModel::clNoColor);
    EXPECT_EQ(entry->GetSocketItems(2)->GetName(), "Sample type");
    EXPECT_EQ(info->GetSocketInfoItems(2)->GetSocketItems(2)->GetValue(), "MeltStd");
    // The standards' sample type is offered as "Standard", without the positive control.
    Intf<IEnumPropertyType> sampleType = Rtl::As<IEnumPropertyType>(Schema()->CreateObject("EndPtSampleTypePropertyType", nullptr, ""));
    std::vector<std::string> offered;
    for (std::int32_t i = 0; i < sampleType->GetCount(); ++i) offered.push_back(sampleType->GetDescriptions(i));
    EXPECT_EQ(offered.back(), "Standard");
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Positive Control"), 0);
    EXPECT_EQ(offered.size(), 3u);
}

// ---- Setup and templates

TEST_F(EndptGenoAnalysisTest, SetupDefaultsAndInitialisationFromIt) {
    TKitExperiment* e = NewExperiment(3, 2, [](std::int32_t s, std::int32_t, std::int32_t ch) { return 100.0 * ch + s; });
    Intf<IEndptGenoSetup> setup = Rtl::As<IEndptGenoSetup>(Schema()->CreateObject("EndptGenoSetup", nullptr, ""));
    // Before Initialize the setup knows no external experiment; the ratios are asked for only
    // after it.
    EXPECT_FALSE(setup->GetUseExtExperiment());
    EXPECT_FALSE(setup->GetExtExperiment());
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("EndPtGenotyping").get());
    ASSERT_TRUE(setup->GetMutChannelRatio() && setup->GetWtChannelRatio());
    EXPECT_TRUE(SameObject(setup->GetWtChannelRatio()->GetDetectionFormat().get(), e->Run()->Format.get()));
    // Which channel is preset is left open; the index only has to name one, so that the ratio can
    // be used without a choice by the user.
    EXPECT_GE(setup->GetWtChannelRatio()->GetNumeratorIndex(), 0);
    // The flag can be set while no external experiment has been chosen; it doesn't supply one.
    setup->SetUseExtExperiment(true);
    EXPECT_TRUE(setup->GetUseExtExperiment());
    // The analysis takes the numerators and the setup's external experiment.
    TKitExperiment* baseline = NewExperiment(3, 1, [](std::int32_t s, std::int32_t, std::int32_t ch) { return 7.0 + s + ch; },
                                             "Baseline run");
    Intf<IEndptGenoSetup> full = NewSetup(e, 2, 1);
    // The flag for external use isn't set on this setup. The experiment alone is enough for the
    // analysis to take it over.
    full->SetExtExperiment(baseline);
    TEndptGenoAnalysis* a = AddAnalysis(e, full.get());
    EXPECT_EQ(a->GetWtChannelRatio()->GetNumeratorIndex(), 2);
    EXPECT_EQ(a->GetMutChannelRatio()->GetNumeratorIndex(), 1);
    ASSERT_TRUE(a->GetHasExtExp());
    EXPECT_EQ(a->GetEPGenoExtExp()->GetExpName(), "Baseline run");
    // Sample 1: X = 201 - (7 + 1 + 2), Y = 101 - (7 + 1 + 1).
    EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(1)->GetPeakWtFluor(), 191);
    EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(1)->GetPeakMutFluor(), 92);
}

TEST_F(EndptGenoAnalysisTest, TemplatesAreCheckedForTheirRatiosAndTheirExternalExperiment) {
    TKitExperiment* source = NewExperiment(3, 1, [](std::int32_t, std::int32_t, std::int32_t) { return 1.0; }, "Source");
    TEndptGenoAnalysis* model = NewAnalysis(source);
    TKitExperiment* e = NewExperiment(3, 1, [](std::int32_t s, std::int32_t, std::int32_t ch) { return 50.0 + s + ch; });
    TEndptGenoAnalysis* a = NewAnalysis(e);
    // Each call makes a new template from the model as it is at that moment, so changes to the
    // model between calls are what gets checked. The last reason in the list is returned, or an
    // empty text if there is none.
    auto check = [&](std::string& reason) {
        Intf<IEMRoot> root = Service->CreateObject("Template", nullptr, "Tpl");
        Intf<IEMTemplate> tpl = Rtl::As<IEMTemplate>(root);
        tpl->ExtractFrom(model->AsEMRoot(), "Endpoint");
        Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
        const bool ok = a->CanApplyTemplate(tpl.get(), reasons.get());
        reason = reasons->Count() ? reasons->Get(reasons->Count() - 1) : std::string();
        return ok;
    };
    std::string reason;
    EXPECT_TRUE(check(reason)) << reason;
    // A mutant ratio on a channel this experiment's format lacks.
    Intf<IChannel> foreign = Rtl::As<IChannelList>(source->Run()->Format)->GetActiveItems(1);
    // The wavelength is kept to be put back below. Each fault is undone before the next is made,
    // so a refusal has one cause and the reason can be compared exactly.
    const std::uint32_t emission = foreign->GetEmissionWL();
    // This changes the channel in the source experiment's format, the one the model's Y ratio
    // uses. The experiment under test keeps its own format and so has no channel to match.
    foreign->SetEmissionWL(901);
    EXPECT_FALSE(check(reason));
    EXPECT_EQ(reason, "The template's Mutant channel ratio is not valid for the analysis.");
    foreign->SetEmissionWL(emission);
    // Turning the flag to the opposite of the analysis's own makes the two ratios differ while
    // their channels still agree, so more than the wavelengths is compared.
    model->GetWtChannelRatio()->SetDenominatorIsBackOne(!a->GetWtChannelRatio()->GetDenominatorIsBackOne());
    EXPECT_FALSE(check(reason));
    EXPECT_EQ(reason, "The template's Wild Type channel ratio is not valid for the analysis.");
    model->GetWtChannelRatio()->SetDenominatorIsBackOne(a->GetWtChannelRatio()->GetDenominatorIsBackOne());
    // A template with an external experiment, nobody answering the article: refused.
    model->SetEPGenoExtExp(model->SetupEPGenoExperiment(source).get());
    EXPECT_FALSE(check(reason));
    EXPECT_EQ(reason, "No experiment selected as an external baseline. This template requires the use of a previously "
                      "defined external experiment.");
    // A refusal leaves nothing pending that a later template could pick up by mistake.
    EXPECT_FALSE(a->GetPendingExperiment());
    // A handler that chooses an experiment: it becomes the pending one, used when the template is applied.
    TKitExperiment* chosen = NewExperiment(3, 1, [](std::int32_t s, std::int32_t, std::int32_t ch) { return 3.0 * s + ch; },
                                           "Chosen baseline");
    // Stands in for the dialog that would ask the user. Choice is the answer to give, Seen counts
    // the questions, and Format keeps the detection format the article carried for the check
    // below.
    struct TChooser {
        IEMExperiment* Choice = nullptr;
        int Seen = 0;
        Intf<IChannelList> Format = nullptr;
        void Handle(IPubArticle* article) {
            ++Seen;
            Intf<IEndptGenoExtExpArticle> ask = Rtl::As<IEndptGenoExtExpArticle>(Intf<IPubArticle>(article));
            EXPECT_EQ(article->GetAuthor(), "EndptGenotyping");
            EXPECT_EQ(article->GetName(), "SelectExternalExperiment");
            Format = ask->GetDetectionFormat();
            ask->SetSelected(Choice);
            // Handled is set only together with a choice. With Choice null the article goes back
            // unanswered, which has to end like having no subscriber at all.
            ask->SetHandled(Choice != nullptr);
        }
    } chooser{chosen};
    Intf<IPublisher> publisher = Nelko()->GetPublisher();
    // Unsubscribing needs the same method and the same object as here. The chooser is on the
    // stack, so the subscription has to end within the test.
    publisher->Subscribe("EndptGenotyping", "SelectExternalExperiment", TArticleHandler::Bind<&TChooser::Handle>(&chooser));
    EXPECT_TRUE(check(reason)) << reason;
    EXPECT_EQ(chooser.Seen, 1);
    // The article carries the format of the experiment the template is meant for, not that of the
    // template's source, so a chooser can offer experiments that fit.
    EXPECT_TRUE(SameObject(chooser.Format.get(), Rtl::As<IChannelList>(e->Run()->Format).get()));
    // The check only remembers the choice; the analysis gets its external experiment when the
    // template is applied.
    ASSERT_TRUE(a->GetPendingExperiment());
    Intf<IEMRoot> root = Service->CreateObject("Template", nullptr, "Tpl");
    Intf<IEMTemplate> tpl = Rtl::As<IEMTemplate>(root);
    tpl->ExtractFrom(model->AsEMRoot(), "Endpoint");
    a->AfterApplyTemplate(tpl.get());
    // Applying uses the pending experiment up, so it can't be applied a second time.
    EXPECT_FALSE(a->GetPendingExperiment());
    ASSERT_TRUE(a->GetHasExtExp());
    EXPECT_EQ(a->GetEPGenoExtExp()->GetExpName(), "Chosen baseline");
    // The readings for sample 2 are 3 * 2 + channel: 6, 7 and 8. The data come from the chosen
    // experiment and not from the one the template was made with, whose readings are all 1.
    EXPECT_EQ(a->GetEPGenoExtExp()->GetExpAcqs()[2], (std::vector<double>{6, 7, 8}));
    // A handler that leaves it unanswered refuses again.
    chooser.Choice = nullptr;
    EXPECT_FALSE(check(reason));
    publisher->Unsubscribe("EndptGenotyping", "SelectExternalExperiment", TArticleHandler::Bind<&TChooser::Handle>(&chooser));
    // A template without an external experiment keeps the analysis's.
    model->SetEPGenoExtExp(nullptr);
    // The chooser is unsubscribed by now, and the check passes because no article needs an answer.
    EXPECT_TRUE(check(reason)) << reason;
    Intf<IEMRoot> plainRoot = Service->CreateObject("Template", nullptr, "Plain");
    Intf<IEMTemplate> plain = Rtl::As<IEMTemplate>(plainRoot);
    plain->ExtractFrom(model->AsEMRoot(), "Endpoint");
    // This time the template is applied through the experiment, so the whole path runs and not
    // only the last step.
    e->ApplyTemplateToAnalysis(a, plain.get());
    ASSERT_TRUE(a->GetHasExtExp());
    EXPECT_EQ(a->GetEPGenoExtExp()->GetExpName(), "Chosen baseline");
    // A template of another sample program analysis.
    RegisterKitSampleAnalysisTypes();
    Intf<AnalysisModel::IProgramSetupInfo> setup =
        Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(source)),
                      source->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
    setup->SetSubset(source->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    // An analysis of another class on the same source and program: the check has to refuse it by
    // its kind, before ratios come into question.
    Intf<ICoreAnalysis> channel = source->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
    Intf<IEMTemplate> other = Rtl::As<IEMTemplate>(Service->CreateObject("Template", nullptr, "Other"));
    other->ExtractFrom(Rtl::As<IEMRoot>(channel).get(), "Channel");
    Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
    EXPECT_FALSE(a->CanApplyTemplate(other.get(), reasons.get()));
    ASSERT_GT(reasons->Count(), 0);
    EXPECT_EQ(reasons->Get(reasons->Count() - 1), "The template is not an End Point Genotyping template.");
    // The kit's extra types were registered for this last part alone and are taken back, as they
    // would otherwise stay in the schema.
    UnregisterKitSampleAnalysisTypes();
}

TEST_F(EndptGenoAnalysisTest, AStoredReferenceWithoutAStoreEndsTheTemplateCheck) {
    TKitExperiment* source = NewExperiment(3, 1, [](std::int32_t, std::int32_t, std::int32_t) { return 1.0; }, "Source");
    TEndptGenoAnalysis* model = NewAnalysis(source);
    // The template has to need an external experiment; without one the stored path below would not
    // matter.
    model->SetEPGenoExtExp(model->SetupEPGenoExperiment(source).get());
    TKitExperiment* e = NewExperiment(3, 1, [](std::int32_t, std::int32_t, std::int32_t) { return 1.0; });
    TEndptGenoAnalysis* a = NewAnalysis(e);
    Intf<IProperty> property =
        e->GetAnlsAndSampleInfo()->GetAnalysisProperties()->GetValues("Endpt External Experiment");
    ASSERT_TRUE(property);
    // A stored path means the experiment is to be fetched and not asked for. With no persistence
    // manager loaded that can't be done.
    Rtl::As<AnalysisModel::IExtExpProperty>(property)->SetExtExpPath("Data/Work/Baselines");
    Intf<IEMRoot> root = Service->CreateObject("Template", nullptr, "Tpl");
    Intf<IEMTemplate> tpl = Rtl::As<IEMTemplate>(root);
    tpl->ExtractFrom(model->AsEMRoot(), "Endpoint");
    Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
    // This ends in an exception, not in a false answer with a reason as an unanswered article
    // does; callers of CanApplyTemplate have to expect both.
    EXPECT_EQ(TnTest::MessageOf<AnalysisModel::EBaseAnalysis>([&] { a->CanApplyTemplate(tpl.get(), reasons.get()); }),
              "No persistence manager found.");
}

// ---- The service

TEST_F(EndptGenoAnalysisTest, TheServiceRegistersTheAnalysisItsPropertiesAndColumnsAndTakesThemBack) {
    Intf<IAnalysisType> type = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("EndPtGenotyping");
    ASSERT_TRUE(type);
    Intf<IEMAnalysisGroupList> groups = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisGroups();
    // The group is looked up by its name and checked before it is used as an index.
    const std::int32_t group = groups->IndexOfGroup("Quantification Analysis");
    ASSERT_GE(group, 0);
    EXPECT_TRUE(groups->GetGroups(group)->GetAnalysisTypes()->FindAnalysisType("EndPtGenotyping"));
    ASSERT_EQ(type->GetSetupInfoClasses()->GetCount(), 1);
    EXPECT_EQ(type->GetSetupInfoClass()->GetName(), "EndptGenoSetup");
    EXPECT_EQ(type->GetExperimentClass()->GetName(), "Experiment");
    Intf<IObjectClass> cls = Schema()->FindObjectClass("EndPtGenotyping");
    EXPECT_EQ(cls->GetShortName(), "Endpoint Genotyping");
    EXPECT_EQ(cls->GetCategory(), "Analysis");
    EXPECT_TRUE(cls->GetTemplateable());
    ASSERT_TRUE(Schema()->FindObjectClass("EndptGenoExtExp"));
    EXPECT_EQ(Schema()->FindObjectClass("EndptGenoExtExp")->GetDescription(), "EndptGeno External Experiment Property");
    for (const char* name : {"EndPtSampleTypePropertyType", "EndPtGenoSample", "EndptGenoStats", "EndptGenoStat",
                             "EndptGenoSetup", "GroupingSample", "Genotype"})
        EXPECT_TRUE(Schema()->FindObjectClass(name)) << name;
    Intf<IPropertyTypeList> samples = intDUDuvModelSvc::ExpModelSchema()->GetSampleProperties();
    EXPECT_TRUE(samples->FindByName("EndPt Sample Type"));
    EXPECT_TRUE(samples->FindByName("EndPt Genotype"));
    EXPECT_TRUE(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisProperties()->FindByName("Endpt External Experiment"));
    // The registry is asked anew on each call, so the same lambda serves before and after the
    // service is unloaded. A missing list gives an empty set.
    auto exporters = [] {
        std::set<std::string> out;
        Intf<IColumnExporters> list =
            ColumnExporterRegistry()->GetExporters(AnalysisModel::TBaseAnalysisService::SampleEditorExporterType);
        for (std::int32_t i = 0; list && i < list->GetCount(); ++i) out.insert(list->GetItems(i)->GetColumnName());
        return out;
    };
    Intf<IColumnImporters> importers =
        ColumnImporterRegistry()->GetImporters(AnalysisModel::TBaseAnalysisService::SampleEditorImporterType);
    // Exporters put the prefix in front, "Endpt:Genotype", importers behind, "Genotype:Endpt". The
    // two lookups are not interchangeable.
    EXPECT_TRUE(exporters().count("Endpt:Sample Type") && exporters().count("Endpt:Genotype"));
    ASSERT_TRUE(importers->FindImporter("Sample Type:Endpt"));
    ASSERT_TRUE(importers->FindImporter("Genotype:Endpt"));
    // A plain pointer into the loaded service: it is used before the unload below and must not be
    // touched after it.
    auto* service = dynamic_cast<TEndptGenoService*>(Framework.Manager->GetServiceByName("KORAL_EndptGenoService").get());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetAnalysisNames(), std::vector<std::string>{"EndPtGenotyping"});

    // Unloading has to undo each kind of registration: the type, the classes, the sample and
    // analysis properties, and the columns. One left behind would refer to a service that is gone.
    ASSERT_TRUE(Framework.Unload("KORAL_EndptGenoService"));
    EXPECT_FALSE(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("EndPtGenotyping"));
    EXPECT_FALSE(Schema()->FindObjectClass("EndptGenoExtExp"));
    EXPECT_FALSE(intDUDuvModelSvc::ExpModelSchema()->GetSampleProperties()->FindByName("EndPt Genotype"));
    EXPECT_FALSE(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisProperties()->FindByName("Endpt External Experiment"));
    EXPECT_FALSE(exporters().count("Endpt:Sample Type"));
    // The importers are asked for again, not read from the list held above, so the answer is the
    // registry's present one.
    EXPECT_FALSE(ColumnImporterRegistry()->GetImporters(AnalysisModel::TBaseAnalysisService::SampleEditorImporterType)
                     ->FindImporter("Genotype:Endpt"));
}

TEST_F(EndptGenoAnalysisTest, ReplicatesImportedWithTheirGenotypeRaiseNoReplicateError) {
    TKitExperiment* e = NewExperiment(2);
    SetType(e, 0, AnalysisModel::mstMeltStd, "wt/wt");
    Intf<IProperty> genotype = e->GetAnlsAndSampleInfo()->GetSampleInfo(0)->PropertyByType("EndPt Genotype", -1);
    Intf<TEndPtGenoGenotypeImporter> importer(Rtl::New<TEndPtGenoGenotypeImporter>());
    importer->SetColumnPrefix("Endpt");
    EXPECT_EQ(importer->GetColumnName(), "Genotype:Endpt");
    // A second row for the same sample is fine if it repeats the stored genotype or leaves it
    // empty; only a different text is a conflict.
    EXPECT_FALSE(importer->ShowReplicateError("wt/wt", genotype.get()));
    EXPECT_TRUE(importer->ShowReplicateError("mut/mut", genotype.get()));
    EXPECT_FALSE(importer->ShowReplicateError("", genotype.get()));
    // A genotype is free text, so any column content, empty cells included, rates as good and the
    // score can't help to recognise such a column.
    EXPECT_EQ(importer->DataValidityScore({"x", "", "anything"}), cisGood);
    Intf<TEndPtGenoSampleTypeImporter> types(Rtl::New<TEndPtGenoSampleTypeImporter>());
    types->SetColumnPrefix("Endpt");
    EXPECT_EQ(types->GetColumnName(), "Sample Type:Endpt");
    EXPECT_EQ(types->GetEnumTypeInfo(), Rtl::TypeInfo<TGroupingSampleType>());
}

// The results export's style sheets over the summary of an analysis, as the batch export hands it over.
TEST_F(EndptGenoAnalysisTest, TheExportStyleSheetsWriteAHeaderAndOneLinePerSample) {
    Intf<ISummaryGenerator> generator = Rtl::Supports<ISummaryGenerator>(Framework.Manager->GetService(ISummaryGenerator::IID));
    ASSERT_TRUE(generator);
    std::string sheet;
    // The element's name decides what comes out: the header element alone gives the column titles,
    // eleven of them parted by tabs and without a line end.
    EXPECT_EQ(generator->FormatSummary("<TEndptGenoAnalysisHeader/>", sheet),
              "\"Analysis Name\"\tIncluded\tPosition\t\"Sample Name\"\tX-Fluor\tY-Fluor\tManualCall\tCall\tScore\tStatus "
              "Codes\tStatus Desc");
    TKitExperiment* e = NewExperiment(2);
    TEndptGenoAnalysis* a = NewAnalysis(e);
    a->SetName("Geno 1");
    auto* s = ObjectOf<TEndptGenoAnalysisSample>(a->GetEndptGenoSample(1));
    s->SetPeakWtFluor(12.5);
    s->SetPeakMutFluor(3);
    s->SetManualCall(epgcHet);
    // The name is set here along with the call, since the line shows the two separately: a 1 in
    // the ManualCall column and this text in the Call column.
    s->SetManualCallName("Both Alleles");
    const std::string summary =
        generator->GenerateSummary(svHigh, Rtl::As<ISummarySource>(Intf<ICoreAnalysis>(static_cast<IEndptGenoAnalysis*>(a))).get());
    // An XML declaration is allowed only at the start of a document. The summary is put inside
    // another element below, so its declaration, if it has one, is cut off first.
    const std::string body = summary.rfind("<?xml", 0) == 0 ? summary.substr(summary.find("?>") + 2) : summary;
    sheet.clear();
    const std::string rows = generator->FormatSummary("<TEndptGenoAnalysis>" + body + "</TEndptGenoAnalysis>", sheet);
    const std::string pos0 = a->GetEndptGenoSample(0)->GetPosAsStr(), pos1 = s->GetPosAsStr();
    const std::string name0 = a->GetEndptGenoSample(0)->GetName(), name1 = s->GetName();
    // Sample 0 shows the defaults: zeros, an empty call and two empty quoted texts. Both lines
    // have the header's eleven columns and end with a line break, the last one too.
    EXPECT_EQ(rows, "\"Geno 1\"\t1\t" + pos0 + "\t\"" + name0 + "\"\t0\t0\t0\t\t0\t\"\"\t\"\"\n\"Geno 1\"\t1\t" + pos1 +
                        "\t\"" + name1 + "\"\t12.5\t3\t1\tBoth Alleles\t0\t\"*\"\t\"Manually edited\"\n")
        << summary;
}

// ---- Made runs through the real library, end to end

TEST_F(EndptGenoAnalysisTest, MadeRunsCalledThroughTheAnalysisGetTheCallsOfTheirClusters) {
    // Replaces the probe chosen in SetUp, whose calls would merely repeat the X peaks. This has to
    // come before the calculation.
    UseLibrary("EndpointGeno1");
    const std::vector<TnTest::TGenotypeCluster> clusters = {{12, 30, 0.9}, {45, 20, 0.7}, {77, 25, 0.85}};
    const TnTest::TGenotypeRun run = TnTest::MakeGenotypeRun(clusters, 10);
    const auto n = static_cast<std::int32_t>(run.X.size());
    // Quantification, 12 cycles: flat backgrounds, the end point reached in the last cycle.
    TKitExperiment* e = NewExperiment(n, 12, [&](std::int32_t s, std::int32_t cycle, std::int32_t ch) {
        const double background = 400.0 + ch;
        if (cycle < 12) return background;
        // The third channel stays at its background of 402; neither ratio uses it.
        return background + (ch == 0 ? run.X[static_cast<std::size_t>(s)] : (ch == 1 ? run.Y[static_cast<std::size_t>(s)] : 0));
    });
    TEndptGenoAnalysis* a = NewAnalysis(e);
    a->Calculate(true);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : "");
    for (std::int32_t k = 0; k < n; ++k) {
        // Truth numbers the clusters from 1, hence the - 1 below; 4 and above stand for samples
        // outside the three clusters, which have to be called negative.
        const int truth = run.Truth[static_cast<std::size_t>(k)];
        TEndptGenoCall want = epgcNeg;
        if (truth < 4) {
            const double deg = clusters[static_cast<std::size_t>(truth) - 1].AngleDeg;
            // The angle is measured from the X axis, so a small one means mostly X signal. The
            // clusters at 12, 45 and 77 degrees become wild type, both alleles and variant.
            want = deg < 30 ? epgcWT : (deg > 60 ? epgcVar : epgcHet);
        }
        EXPECT_EQ(a->GetEndptGenoSample(k)->GetCall(), want) << "sample " << k;
    }
}

} // namespace EndptGenoAnalysisTests
