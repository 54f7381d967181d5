// The detector calculator ("DetectorCalc") and the crossing-point calculator ("2ndDerivCalc") over a
// floating-point store of the analysis tests' family: the cycling input (guards, readiness, equality, stream), the
// detector's data check, curve check and mode, its results' stream; the crossing-point calculator's failures, its
// output per subset position, error texts reaching their own samples whatever the subset, the shared detector's
// results reused; and both on the real libraries, whose answers the calculator hands on unchanged.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/absquant/impQuantCalculators.h"
#include "analysis/quantification/absquant/intCPFinder.h"
#include "analysis/quantification/absquant/intPCRDetector.h"
#include "analysis/quantification/absquant/intQuantCurveValidate.h"
#include "analysis/quantification/absquant/tests/AbsQuantProbe.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/intMatLabService.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/Raises.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace QuantCalculatorsTests {

using namespace AbsQuantModel;
using namespace AbsQuantProbe;
using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

using TCurve = std::function<double(std::int32_t sample, std::int32_t cycle)>;

// A provider that leaves a sample out of its answers (every answer, or every second one: the detector's, after
// the crossing-point calculator's own).
class TDroppingProvider : public TAcquisitionProvider {
    TN_CLASS(TDroppingProvider, TAcquisitionProvider)
public:
    using TAcquisitionProvider::GetFluorCycles;
    // The base class answers first; then the row of the dropped sample is taken out of all three
    // arrays alike, so that one index still means the same sample in each of them.
    void GetFluorCycles(std::int32_t program, ISampleList* samples, TFloatCube& fluor, TFloatCube& cycles,
                        TSampleNoArray& sampleNos) override {
        TAcquisitionProvider::GetFluorCycles(program, samples, fluor, cycles, sampleNos);
        // Answers is counted only when OnlySecond is set, since the && stops early otherwise. The
        // first answer (1 % 2 is 1) goes out whole, the second (0) goes on to the removal.
        if (OnlySecond && ++Answers % 2 != 0) return;
        // Running backwards keeps the indices still to be visited valid after an erase.
        for (std::size_t i = sampleNos.size(); i-- > 0;)
            if (static_cast<std::int32_t>(sampleNos[i]) == Dropped) {
                fluor.erase(fluor.begin() + static_cast<std::ptrdiff_t>(i));
                cycles.erase(cycles.begin() + static_cast<std::ptrdiff_t>(i));
                sampleNos.erase(sampleNos.begin() + static_cast<std::ptrdiff_t>(i));
            }
    }
    // Number of the sample to leave out; the default -1 matches none of the samples, which are
    // numbered from 0.
    std::int32_t Dropped = -1;
    bool OnlySecond = false;
    int Answers = 0;
};

// The search goes on behind the inserted text, so a replacement that contains the searched text
// does not loop. The searched text must not be empty, because an empty one is found at every
// position.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The error number and text of what the call raises (an ENelkoException); 0 for none.
struct TRaised {
    std::int64_t Number = 0;
    std::string Text;
};
// Only an ENelkoException is turned into a number and text; any other exception passes through and
// fails the test. A number of 0 is therefore read by the tests as a call that raised nothing.
TRaised RaisedBy(const std::function<void()>& f) {
    try {
        f();
    } catch (const ENelkoException& e) {
        return {e.ErrorNo(), e.what()};
    }
    return {};
}

// Gives each test the experiment model service, the math bridge and the three bindings on the
// probe, with answers scripted for three curves. Helpers build an experiment, a subset and a ready
// input; tests with another number of samples have to script the probe again, because its answers
// do not follow the number of curves it is given.
class QuantCalculatorTest : public ::testing::Test {
protected:
    // The schema is loaded before the experiment model, and AfterLoad runs only when the bridge
    // service has been registered too. The probe is scripted last, once it is known to be loaded
    // and the bindings point at it.
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        Framework.Manager->AfterLoad();
        ASSERT_TRUE(Bridge);
        ASSERT_TRUE(ProbeLoaded());
        UseLibraries(Probe, Probe, Probe);
        ScriptProbe(3);
    }
    // The experiments go first, while the services and the bridge they were made with still exist.
    // The lock check then needs the bridge, so that is released only after it.
    void TearDown() override {
        Experiments.clear();
        EXPECT_TRUE(MatLabLockIsFree(Bridge.get()));
        UseRealLibraries();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Service = nullptr;
    }
    // Probe answers for n curves: no finding, calls positive, early 0, certain, Cps 20 + k, states normal.
    static void ScriptProbe(std::size_t n) {
        // Empty rows and an empty text stand for a curve check without findings. This also wipes
        // findings scripted earlier, so a test that wants some must script them after calling
        // this.
        Script(enCurveCheck, 0, {});
        Script(enCurveCheck, 1, {});
        ScriptText(enCurveCheck, 2, "");
        Script(enDetector, 0, TVec(n, 1));
        Script(enDetector, 1, TVec(n, 0.9));
        Script(enDetector, 2, TVec(n, 0));
        Script(enDetector, 3, TVec(n, 1));
        Script(enDetector, 4, TVec(n, 0));
        ScriptText(enDetector, 5, "");
        TVec cps;
        // Every curve gets its own Cp, for n = 3 the values 20, 21 and 22, so mixed-up samples can
        // be told apart.
        for (std::size_t k = 0; k < n; ++k) cps.push_back(20.0 + static_cast<double>(k));
        Script(enCpFinder, 0, cps);
        Script(enCpFinder, 1, TVec(n, 0));
        ScriptText(enCpFinder, 2, "");
    }
    // An experiment of samples samples whose program 0 has cycles cycles numbered from 1; sample s reads curve(s,
    // c) in channel 1 of three.
    TKitExperiment* NewExperiment(std::int32_t samples, std::int32_t cycles, const TCurve& curve) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Quantification run");
        // The raw pointer is only borrowed: the root stored in Experiments below keeps the object
        // alive until TearDown clears the list.
        auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Intf<IAcquisitionStore> store =
            Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
        store->Initialize(samples, 3);
        for (std::int32_t a = 0; a < cycles; ++a) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            // Cycles are numbered from 1 while the loop and the time stamps start at 0, so the
            // curve function is called with a + 1 as well.
            cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
            for (std::int32_t s = 0; s < samples; ++s)
                for (std::uint32_t c = 0; c < 3; ++c) {
                    auto* r = Rtl::New<TFloatFloAcquisition>();
                    r->SampleNo = static_cast<std::uint32_t>(s);
                    r->Channel = c;
                    r->Time = static_cast<std::uint32_t>(a);
                    // Channels 0 and 2 read 0, so values from a wrong channel would not look like
                    // the curve. InputOf picks item 1 as numerator to match.
                    r->Fluor = c == 1 ? curve(s, a + 1) : 0.0;
                    cycle->AddAcquisition(r);
                }
            store->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        e->Run()->CompletedProgramNo = 1;
        // Without this reference the pointer returned next would not outlive the local root.
        Experiments.push_back(root);
        return e;
    }
    // The default readings identify their sample and cycle: sample 2 at cycle 5 reads 205. They
    // stay distinct as long as there are fewer than 100 cycles.
    TKitExperiment* NewExperiment(std::int32_t samples, std::int32_t cycles) {
        return NewExperiment(samples, cycles, [](std::int32_t s, std::int32_t c) { return 100.0 * s + c; });
    }
    Intf<ISampleSubset> SubsetOf(TKitExperiment* e, const std::vector<std::int32_t>& positions) {
        // The counter gives each subset of a test its own name.
        Intf<ISampleSubset> subset =
            e->SampleSubsets()->AddNewItem("Chosen " + std::to_string(++Subsets), true, true, false);
        // The positions are added in the order given, not sorted; the test of the output order
        // depends on that.
        for (std::int32_t p : positions) subset->AddSample(p, false);
        return subset;
    }
    // A cycling input of the calculator over the experiment's channel 1, ready but for the mode.
    Intf<ICyclingInput> InputOf(ICalculator* calculator, TKitExperiment* e, ISampleSubset* subset,
                                TCyclingCalcMode mode = cmSensitivity, IAcquisitionProvider* given = nullptr) {
        Intf<IAcquisitionProvider> provider =
            given ? Intf<IAcquisitionProvider>(given)
                  : Intf<IAcquisitionProvider>(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
        // The store is set on a provider passed in as well, so a dropping provider needs nothing
        // but its own fields from the test.
        provider->SetAcquisitionStore(e->Run()->Store.get());
        Intf<ICyclingInput> input = Rtl::As<ICyclingInput>(calculator->CreateInput());
        // A null subset stands for the experiment's default subset, on which the tests expect
        // results for all samples.
        input->Initialize(provider.get(), subset ? subset : e->SampleSubsets()->GetDefaultSubset().get());
        input->SetProgramNo(0);
        // The probe tests look for this 96 again among the inputs of the detector entry.
        input->SetMaxPossibleSamples(96);
        Intf<IDetectionFormat> format = e->Run()->Format;
        input->SetDetectionFormat(format.get());
        input->SetNumerator(Rtl::As<IChannelList>(format)->GetChannelItems(1).get());
        // The mode comes last and is the one setting a test can leave out: with cmNotSet the input
        // is complete except for it.
        input->SetMode(mode);
        return input;
    }
    static Intf<ICalculator> NewCalculator(TCalculator* c) { return Intf<ICalculator>(static_cast<ICalculator*>(c)); }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IMatLabService> Bridge;
    // Owns the experiments behind the raw pointers that NewExperiment hands out.
    std::vector<Intf<IEMRoot>> Experiments;
    int Subsets = 0;
};

TEST_F(QuantCalculatorTest, TheInputsDefaultsGuardsReadinessAndEquality) {
    TKitExperiment* e = NewExperiment(2, 12);
    Intf<ICalculator> detector = NewCalculator(Rtl::New<TDetectorCalculator>());
    // The mode is left unset on purpose, so that the first readiness check has exactly one thing
    // to complain about.
    Intf<ICyclingInput> input = InputOf(detector.get(), e, nullptr, cmNotSet);
    auto* object = dynamic_cast<TCyclingInput*>(input.get());
    ASSERT_TRUE(object);
    EXPECT_EQ(input->GetBias(), 0);
    EXPECT_EQ(input->GetDefaultSignalToNoise(), 0.0);
    EXPECT_FALSE(object->GetCallsPerAssay());
    EXPECT_EQ(object->GetMachineType(), "VKT");
    EXPECT_TRUE(object->GetControlPositions().empty());
    Intf<ICalcInputImpl> impl = Rtl::As<ICalcInputImpl>(Intf<ICalcInput>(input));
    std::string message;
    EXPECT_FALSE(impl->ReadyToCalculate(message));
    EXPECT_EQ(message, "Mode not set");
    input->SetMode(cmConfidence);
    // Cleared so that a text printed by the next check can only come from that check.
    message.clear();
    EXPECT_TRUE(impl->ReadyToCalculate(message)) << message;
    // The control positions are kept as given, with the duplicate 7 and the order unchanged.
    input->SetInhibitionControls({7, 3, 7});
    EXPECT_EQ(Rtl::As<ICyclingInputTestAccess>(Intf<ICalcInput>(input))->GetControlPositions(), (TPositions{7, 3, 7}));

    // Equality: which differences make another computation.
    const struct {
        const char* What;
        std::function<void(ICyclingInput*)> Change;
        bool Same;
    } cases[] = {
        {"nothing", [](ICyclingInput*) {}, true},
        {"signal-to-noise by 0.0005", [](ICyclingInput* i) { i->SetDefaultSignalToNoise(0.0005); }, true},
        {"signal-to-noise by 0.002", [](ICyclingInput* i) { i->SetDefaultSignalToNoise(0.002); }, false},
        {"calls per assay", [](ICyclingInput* i) { i->SetCallsPerAssay(true); }, true},
        {"instrument type", [](ICyclingInput* i) { dynamic_cast<TCyclingInput*>(i)->SetMachineType("TN 1.3"); }, true},
        {"bias", [](ICyclingInput* i) { i->SetBias(1); }, false},
        {"mode", [](ICyclingInput* i) { i->SetMode(cmSensitivity); }, false},
        {"control order", [](ICyclingInput* i) { i->SetInhibitionControls({3, 7, 7}); }, false},
        {"no controls", [](ICyclingInput* i) { i->ClearInhibitionControls(); }, false},
    };
    // Each case starts from an input equal to the first one, so the single change decides the
    // result. Both comparisons have to agree. The signal-to-noise cases put the tolerance between
    // 0.0005 and 0.002, and the control positions are compared in order, so {3, 7, 7} differs from
    // {7, 3, 7}.
    for (const auto& c : cases) {
        Intf<ICyclingInput> other = InputOf(detector.get(), e, nullptr, cmConfidence);
        other->SetInhibitionControls({7, 3, 7});
        c.Change(other.get());
        EXPECT_EQ(object->InputSame(other.get()), c.Same) << c.What;
        EXPECT_EQ(object->SameComputation(*dynamic_cast<TCyclingInput*>(other.get())), c.Same) << c.What;
    }

    // Once calculated, each guarded setter names its property; the mode may still change.
    impl->SetCalculated("DetectorCalc");
    const struct {
        const char* Name;
        std::function<void()> Set;
    } guarded[] = {
        {"Bias", [&] { input->SetBias(2); }},
        {"CallsPerAssay", [&] { input->SetCallsPerAssay(true); }},
        {"DefaultSignalToNoise", [&] { input->SetDefaultSignalToNoise(1); }},
        {"MachineType", [&] { object->SetMachineType("MIRDA"); }},
        {"InhibitionControls", [&] { input->SetInhibitionControls({1}); }},
        {"InhibitionControls", [&] { input->ClearInhibitionControls(); }},
    };
    // The quotes are part of the search, so the property has to be named exactly. Setting and
    // clearing the controls report the same property name.
    for (const auto& g : guarded) {
        const TRaised r = RaisedBy(g.Set);
        EXPECT_EQ(r.Number, 1129) << g.Name;
        EXPECT_NE(r.Text.find(std::string("\"") + g.Name + "\""), std::string::npos) << r.Text;
    }
    // The refused setters must not have changed anything before raising: the bias is still 0 and
    // the controls are the ones set at the start.
    EXPECT_EQ(input->GetBias(), 0);
    EXPECT_EQ(object->GetControlPositions(), (TPositions{7, 3, 7}));
    // The mode has no such guard, although it counts in the comparison above.
    EXPECT_NO_THROW(input->SetMode(cmSensitivity));
    EXPECT_EQ(input->GetMode(), cmSensitivity);
}

TEST_F(QuantCalculatorTest, TheInputAndTheDetectorResultsThroughTheStream) {
    TKitExperiment* e = NewExperiment(2, 12);
    Intf<ICalculator> detector = NewCalculator(Rtl::New<TDetectorCalculator>());
    Intf<ICyclingInput> input = InputOf(detector.get(), e, nullptr, cmConfidence);
    // Every value set here differs from a new input's default, so a property lost on the way
    // through the stream would be noticed.
    input->SetBias(-3);
    input->SetCallsPerAssay(true);
    input->SetDefaultSignalToNoise(2.5);
    input->SetInhibitionControls({11, 4});
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(input.get(), false, true, false, 0);
    for (const char* key : {"Bias", "PerAssay", "DefSigToNoise", "Mode", "CtrlPos"})
        EXPECT_NE(xml.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    // The order of the properties in the text is checked as well: the bias has to come before the
    // control positions.
    EXPECT_LT(xml.find("name=\"Bias\""), xml.find("name=\"CtrlPos\""));
    Intf<ICyclingInput> back = Rtl::As<ICyclingInput>(detector->CreateInput());
    // The target starts with a control of its own. Loading must replace the list; appending would
    // give 99, 11, 4.
    back->SetInhibitionControls({99});
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    EXPECT_EQ(back->GetBias(), -3);
    EXPECT_TRUE(dynamic_cast<TCyclingInput*>(back.get())->GetCallsPerAssay());
    EXPECT_EQ(back->GetDefaultSignalToNoise(), 2.5);
    EXPECT_EQ(back->GetMode(), cmConfidence);
    EXPECT_EQ(Rtl::As<ICyclingInputImpl>(Intf<ICalcInput>(back))->GetControlPositions(), (TPositions{11, 4}));

    Intf<TDetectorResults> results(Rtl::New<TDetectorResults>());
    // Positions with gaps show that the sample numbers themselves are stored and not just a count.
    results->SetPositions({0, 2, 5});
    results->SetCalls({pdcPositive, pdcNegative, pdcUncertain});
    results->SetEarly({0, 1, -1});
    results->SetCpUncertain({false, true, false});
    results->SetErrorInfo({1}, {"Flat curve"});
    const std::string stored =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<IDetectorResults*>(results.get()), false, true, false, 0);
    for (const char* key : {"CallLength", "Calls", "Early", "CallUncertain"})
        EXPECT_NE(stored.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    // Loading into a new object means that everything compared below has come out of the text.
    Intf<TDetectorResults> loaded(Rtl::New<TDetectorResults>());
    BaseStore::uZDXML::XMLStringToObject(stored, static_cast<IDetectorResults*>(loaded.get()), nullptr, true, false,
                                         true);
    EXPECT_EQ(loaded->GetPositions(), results->GetPositions());
    EXPECT_EQ(loaded->GetCalls(), results->GetCalls());
    EXPECT_EQ(loaded->GetEarly(), results->GetEarly());
    EXPECT_EQ(loaded->GetCpUncertain(), results->GetCpUncertain());
    EXPECT_EQ(loaded->GetErrors(), (std::vector<std::string>{"Flat curve"}));
    // The stored text is reused with its version mark changed from 2 to 1. Reading it has to stop
    // with an assertion instead of filling the object from the older layout.
    Intf<TDetectorResults> old(Rtl::New<TDetectorResults>());
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] {
                  BaseStore::uZDXML::XMLStringToObject(Replaced(stored, "version=\"2\"", "version=\"1\""),
                                                       static_cast<IDetectorResults*>(old.get()), nullptr, true, false,
                                                       true);
              }),
              "Cannot read old version. (impQuantCalculators)");
}

TEST_F(QuantCalculatorTest, TheDetectorNeedsMoreThanTenCyclesAndCallsPerMode) {
    // The limit lies between these two: 10 cycles raise 7133 and 11 are enough.
    for (std::int32_t cycles : {10, 11}) {
        TKitExperiment* e = NewExperiment(3, cycles);
        Intf<ICalculator> detector = NewCalculator(Rtl::New<TDetectorCalculator>());
        // With 11 cycles the calculation runs through on the answers for three curves that SetUp
        // scripted, and RaisedBy returns 0.
        const TRaised r = RaisedBy([&] { detector->Calculate(InputOf(detector.get(), e, nullptr).get()); });
        EXPECT_EQ(r.Number, cycles == 10 ? 7133 : 0) << cycles;
        if (cycles == 10) {
            EXPECT_EQ(r.Text, "Insufficient data for detector.");
        }
    }
    TKitExperiment* e = NewExperiment(3, 12);
    for (TCyclingCalcMode mode : {cmSensitivity, cmConfidence}) {
        // A new calculator for each mode, so no results of the first pass can answer the second.
        Intf<ICalculator> detector = NewCalculator(Rtl::New<TDetectorCalculator>());
        Intf<ICyclingInput> input = InputOf(detector.get(), e, nullptr, mode);
        input->SetBias(2);
        // Library values 1, 0 and -1 become positive, uncertain and negative, and the flags 0, 1
        // and 0.2 become false, true and false.
        Script(enDetector, 0, {1, 0, -1});
        Script(enDetector, 2, {0, 1, 0});
        Script(enDetector, 4, {0, 1, 0.2});
        Intf<IDetectorOutput> output = Rtl::As<IDetectorOutput>(detector->Calculate(input.get()));
        EXPECT_EQ(InputSeen(enDetector, 5).Values, TVec{mode == cmConfidence ? 1.0 : 0.0}) << mode;
        // A new input reports VKT as its machine type, yet the library is given TN 1.3. The type
        // the entry receives is therefore not the input's default, which fits with the type being
        // ignored when inputs are compared.
        EXPECT_EQ(InputSeen(enDetector, 2).Text, "TN 1.3");
        EXPECT_EQ(InputSeen(enDetector, 3).Values, TVec{2});
        EXPECT_EQ(InputSeen(enDetector, 4).Values, TVec{96});
        // The curve check ran on the same three curves before the detector's answers were used.
        EXPECT_EQ(InputSeen(enCurveCheck, 0).Cols, 3);
        EXPECT_EQ(output->GetCalls(), (TPCRCallArray{pdcPositive, pdcUncertain, pdcNegative}));
        EXPECT_EQ(output->GetEarly(), (std::vector<std::int32_t>{0, 1, 0}));
        EXPECT_EQ(output->GetCpUncertain(), (std::vector<bool>{false, true, false}));
        EXPECT_EQ(output->GetSamplesWithData(), (TPositions{0, 1, 2}));
    }
}

TEST_F(QuantCalculatorTest, TheCurveCheckStopsOnANegativeCodeAndOtherwiseMarksItsCurves) {
    TKitExperiment* e = NewExperiment(4, 12);
    // Codes 5, 6 and 8 become the texts of their own curves; -2 stops with its message, wherever it stands.
    Script(enCurveCheck, 0, {4, 2, 1});
    Script(enCurveCheck, 1, {5, 6, 8});
    ScriptText(enCurveCheck, 2, "Flat curve|Missing data|Too short");
    // This call resets the curve check's outputs along with the rest, so the findings have to be
    // scripted after it to take effect.
    ScriptProbe(4);
    Script(enCurveCheck, 0, {4, 2, 1});
    Script(enCurveCheck, 1, {5, 6, 8});
    ScriptText(enCurveCheck, 2, "Flat curve|Missing data|Too short");
    Intf<ICalculator> detector = NewCalculator(Rtl::New<TDetectorCalculator>());
    Intf<IDetectorOutput> output =
        Rtl::As<IDetectorOutput>(detector->Calculate(InputOf(detector.get(), e, nullptr).get()));
    // Curves 4, 2 and 1 of the library are the samples 3, 1 and 0: the output lists them in sample order.
    EXPECT_EQ(output->GetErrorPositions(), (TPositions{0, 1, 3}));
    // The texts move with their curves: the third finding, for curve 1, belongs to sample 0 and so
    // comes first.
    EXPECT_EQ(output->GetErrors(), (std::vector<std::string>{"Too short", "Missing data", "Flat curve"}));

    Script(enCurveCheck, 0, {3, 1});
    // The negative code stands second, behind an ordinary one, so looking at the first code alone
    // would miss it. The message raised is the text in the same place, not the first text.
    Script(enCurveCheck, 1, {5, -2});
    ScriptText(enCurveCheck, 2, "Flat curve|No cycle numbers");
    Intf<ICalculator> stopped = NewCalculator(Rtl::New<TDetectorCalculator>());
    // Counted just before the run, so that the number of library calls shows how far the
    // calculation got.
    const int calls = ProbeCounts().Calls;
    const TRaised r = RaisedBy([&] { stopped->Calculate(InputOf(stopped.get(), e, nullptr).get()); });
    EXPECT_EQ(r.Number, 7135);
    EXPECT_EQ(r.Text, "No cycle numbers");
    // The one call is the curve check itself.
    EXPECT_EQ(ProbeCounts().Calls, calls + 1) << "the detector ran after a negative code";

    // The detector's error text.
    ScriptProbe(4);
    ScriptText(enDetector, 5, "Unknown instrument type specified.");
    // The calculator that stopped before is used again: the earlier failure left nothing behind
    // that would be taken for a result.
    const TRaised d = RaisedBy([&] { stopped->Calculate(InputOf(stopped.get(), e, nullptr).get()); });
    EXPECT_EQ(d.Number, 7137);
    EXPECT_EQ(d.Text, "Unknown instrument type specified.");
}

TEST_F(QuantCalculatorTest, TheCrossingPointCalculatorsFailures) {
    // No readings at all.
    TKitExperiment* empty = NewExperiment(3, 0);
    Intf<ICalculator> calculator = NewCalculator(Rtl::New<T2ndDerivCalculator>());
    TRaised r = RaisedBy([&] { calculator->Calculate(InputOf(calculator.get(), empty, nullptr).get()); });
    EXPECT_EQ(r.Number, 7132);
    EXPECT_EQ(r.Text, "No fluoresence data in program 0 for subset.");

    TKitExperiment* e = NewExperiment(3, 12);
    // The detector saw another set of samples with data.
    Intf<TDroppingProvider> dropping(Rtl::New<TDroppingProvider>());
    // The calculator's own query is answered first and whole, with 3 samples. The detector's query
    // comes second and lacks sample 2, which gives the 2 against 3 in the message below.
    dropping->Dropped = 2;
    dropping->OnlySecond = true;
    r = RaisedBy([&] {
        calculator->Calculate(
            InputOf(calculator.get(), e, nullptr, cmSensitivity, static_cast<IAcquisitionProvider*>(dropping.get()))
                .get());
    });
    EXPECT_EQ(r.Number, 7130);
    EXPECT_EQ(r.Text, "Detector results differ from fluoresence data in T2ndDerivCalculator.DoCalculate (2 samples "
                      "with data in detector results, 3 samples with data in fluoresence).");
    // The finder's error text; Cps of another count.
    ScriptText(enCpFinder, 2, "Finder\r\nMatlab error in CpFinder");
    r = RaisedBy([&] { calculator->Calculate(InputOf(calculator.get(), e, nullptr).get()); });
    EXPECT_EQ(r.Number, 7136);
    EXPECT_EQ(r.Text, "Matlab error in CpFinder");
    // Clears the finder's error text, which would otherwise stop the next calculation before the
    // sizes are compared.
    ScriptProbe(3);
    // Two Cps stand against the detector's results for three samples. The calculation has to be
    // refused, since a shorter list cannot be assigned to samples.
    Script(enCpFinder, 0, {20, 21});
    // The other mode makes this a different computation from the runs above.
    r = RaisedBy([&] { calculator->Calculate(InputOf(calculator.get(), e, nullptr, cmConfidence).get()); });
    EXPECT_EQ(r.Number, 7131);
    EXPECT_EQ(r.Text, "Detector and CrossingPoint results differ in size.");
}

TEST_F(QuantCalculatorTest, TheOutputHoldsEverySubsetPositionAndErrorTextsReachTheirOwnSamples) {
    // Five samples, the third without readings; the subset takes 4, 2 and 1.
    TKitExperiment* e = NewExperiment(5, 12, [](std::int32_t s, std::int32_t c) { return 10.0 * s + c; });
    Intf<TDroppingProvider> provider(Rtl::New<TDroppingProvider>());
    // OnlySecond stays false, so sample 2 is missing from every answer and the detector and the
    // calculator see the same four samples: 0, 1, 3 and 4.
    provider->Dropped = 2;
    // The check's findings for the library's curves 4 and 2 of the four with data: samples 4 and 1.
    ScriptProbe(4);
    Script(enCurveCheck, 0, {4, 2});
    Script(enCurveCheck, 1, {6, 5});
    ScriptText(enCurveCheck, 2, "Missing data|Flat curve");
    // The detector's answers are in the order of the samples with data, 0, 1, 3 and 4. Sample 4
    // thus has call 1 and flag 1, sample 1 has call 0 and flag 1.
    Script(enDetector, 0, {1, 0, -1, 1});
    Script(enDetector, 4, {0, 1, 0, 1});
    // The finder's answers are in subset order instead: 31.5 and flag 1 (large) belong to sample
    // 4, 17.25 and flag -1 (small) to sample 1.
    Script(enCpFinder, 0, {31.5, 17.25});
    Script(enCpFinder, 1, {1, -1});
    Intf<ICalculator> calculator = NewCalculator(Rtl::New<T2ndDerivCalculator>());
    Intf<QuantModel::ICyclingOutput> output = Rtl::As<QuantModel::ICyclingOutput>(calculator->Calculate(
        InputOf(calculator.get(), e, SubsetOf(e, {4, 2, 1}).get(), cmSensitivity,
                static_cast<IAcquisitionProvider*>(provider.get()))
            .get()));
    // The finder was given the subset's curves in subset order (samples 4 and 1) with the detector's calls of
    // the same samples.
    EXPECT_EQ(InputSeen(enCpFinder, 0).Cols, 2);
    // Sample 4 at cycle 1 reads 10 * 4 + 1 = 41, so the first column is sample 4, not the lowest
    // sample number.
    EXPECT_EQ(InputSeen(enCpFinder, 1).Values[0], 41.0);
    // The calls were reordered to match: 1 for sample 4 and 0 for sample 1, out of the detector's
    // 1, 0, -1, 1.
    EXPECT_EQ(InputSeen(enCpFinder, 2).Values, (TVec{1, 0}));
    const struct {
        std::int32_t Position;
        bool HasData;
        TPCRDetectorCall Call;
        double Cp;
        TCpState State;
        bool Uncertain;
        std::string Error;
    } expected[] = {
        {4, true, pdcPositive, 31.5, cpsLarge, true, "Missing data"},
        {2, false, pdcNegative, 0, cpsNone, false, ""},
        {1, true, pdcUncertain, 17.25, cpsSmall, true, "Flat curve"},
    };
    // Position 2 counts too: a sample without readings keeps its place in the output, marked as
    // having no data.
    ASSERT_EQ(output->GetCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(output->GetData(i)->GetPosition(), expected[i].Position) << i;
    // The entries are looked up by position, so a mistake in the order, already reported above,
    // does not also show up as wrong values.
    for (const auto& x : expected) {
        Intf<QuantModel::ICyclingData> d;
        for (std::int32_t i = 0; i < output->GetCount(); ++i)
            if (output->GetData(i)->GetPosition() == x.Position) d = output->GetData(i);
        ASSERT_TRUE(d) << x.Position;
        EXPECT_EQ(d->GetHasData(), x.HasData) << x.Position;
        EXPECT_EQ(d->GetCall(), x.Call) << x.Position;
        EXPECT_EQ(d->GetCp(), x.Cp) << x.Position;
        EXPECT_EQ(d->GetCpState(), x.State) << x.Position;
        EXPECT_EQ(d->GetCpUncertain(), x.Uncertain) << x.Position;
        EXPECT_EQ(d->GetError(), x.Error) << x.Position;
    }
}

TEST_F(QuantCalculatorTest, TheSharedDetectorsResultsServeEverySubsetAndAreReused) {
    TKitExperiment* e = NewExperiment(4, 12);
    // Both calculators come from the experiment's manager, which is what lets the crossing-point
    // calculator find the detector's results. The tests above create their calculators directly.
    Intf<ICalculatorMgr> manager = e->GetCalculatorMgr();
    ScriptProbe(4);
    // Pre-calculated: the detector's own calculation of the full list.
    Intf<ICalculator> detector = manager->GetCalculator("DetectorCalc");
    detector->Calculate(InputOf(detector.get(), e, nullptr).get());
    // Taken after the detector's own run, so its calls to the curve check and the detector entry
    // are not counted below.
    const int calls = ProbeCounts().Calls;
    Intf<ICalculator> calculator = manager->GetCalculator("2ndDerivCalc");
    // The finder has to answer with as many Cps as the subset has samples with data, or the
    // calculation fails on the size comparison. That is why this row is scripted again before each
    // run.
    Script(enCpFinder, 0, {20, 21});
    Intf<QuantModel::ICyclingOutput> first = Rtl::As<QuantModel::ICyclingOutput>(
        calculator->Calculate(InputOf(calculator.get(), e, SubsetOf(e, {3, 0}).get()).get()));
    EXPECT_EQ(ProbeCounts().Calls, calls + 1) << "only the finder ran";
    ASSERT_EQ(first->GetCount(), 2);
    // The first entry is position 3, the first one of the subset, and its call was taken from the
    // detector's results for all four samples.
    EXPECT_EQ(first->GetData(0)->GetCall(), pdcPositive);
    // Another subset of the same list: again only the finder; another mode calls the curves again.
    Script(enCpFinder, 0, {20, 21, 22});
    calculator->Calculate(InputOf(calculator.get(), e, SubsetOf(e, {1, 2, 3}).get()).get());
    EXPECT_EQ(ProbeCounts().Calls, calls + 2);
    Script(enCpFinder, 0, {20, 21, 22, 23});
    calculator->Calculate(InputOf(calculator.get(), e, nullptr, cmConfidence).get());
    // Two finder calls so far and three for the new mode: curve check, detector and finder.
    EXPECT_EQ(ProbeCounts().Calls, calls + 5);
    // The mode that reached the detector entry is the high-confidence one, so the results for
    // sensitivity were not reused.
    EXPECT_EQ(InputSeen(enDetector, 5).Values, TVec{1});
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(detector)->GetSaveState(), cssCacheStore);
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calculator)->GetSaveState(), cssCache);
    // The results of both modes are kept side by side, one set for each.
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(detector)->GetData()->GetDataCount(), 2);
}

// The calculators with their outputs made from results the test gives.
class TOpenDetector : public TDetectorCalculator {
    TN_CLASS(TOpenDetector, TDetectorCalculator)
public:
    using TDetectorCalculator::CreateOutput;
};
class TOpenCrossingPoints : public T2ndDerivCalculator {
    TN_CLASS(TOpenCrossingPoints, T2ndDerivCalculator)
public:
    using T2ndDerivCalculator::CreateOutput;
};

TEST_F(QuantCalculatorTest, TheNamesAndWhatTheCalculatorsRequire) {
    // The ids are the names under which the stored object classes are found in the schema; the
    // lookup is asserted before its description is read.
    for (const auto& [id, description] : std::vector<std::pair<std::string, std::string>>{
             {"CyclingInput", "Cycling Input"}, {"DetectorOutput", "Detector Output"},
             {"DetectorResults", "Detector Results"}}) {
        ASSERT_TRUE(Schema()->FindObjectClass(id)) << id;
        EXPECT_EQ(Schema()->FindObjectClass(id)->GetDescription(), description);
    }
    EXPECT_TRUE(dynamic_cast<TDetectorCalculator*>(CreateCalculator("DetectorCalc").get()));
    EXPECT_TRUE(dynamic_cast<T2ndDerivCalculator*>(CreateCalculator("2ndDerivCalc").get()));
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(CreateCalculator("2ndDerivCalc"))->CalculatorName(), "2ndDerivCalc");
    // The data version is the version text of the detector's library, here the probe's.
    EXPECT_EQ(Intf<TDetectorCalculator>(Rtl::New<TDetectorCalculator>())->GetDataVersion(), "13.2.1-probe");

    // A channel input that is no cycling input; results of the other calculator.
    TKitExperiment* e = NewExperiment(3, 12);
    Intf<TOpenCrossingPoints> calculator(Rtl::New<TOpenCrossingPoints>());
    // This input gets the same provider, subset, program, format and numerator as the cycling
    // input, so its type is the only reason left to refuse it.
    Intf<IChannelCalcInput> plain(static_cast<IChannelCalcInput*>(Rtl::New<TChannelCalcInput>()));
    Intf<ICyclingInput> model = InputOf(calculator.get(), e, nullptr);
    plain->Initialize(model->GetAcquisitionProvider().get(), model->GetSampleSubset().get());
    plain->SetProgramNo(0);
    plain->SetMaxPossibleSamples(96);
    plain->SetDetectionFormat(model->GetDetectionFormat().get());
    plain->SetNumerator(model->GetNumerator().get());
    TRaised r = RaisedBy([&] { calculator->Calculate(plain.get()); });
    EXPECT_EQ(r.Number, 1122);
    EXPECT_NE(r.Text.find("ICyclingInput"), std::string::npos) << r.Text;
    Intf<TDetectorResults> detected(Rtl::New<TDetectorResults>());
    // Each calculator is given the other one's results. Both have to be refused by the interface
    // they lack, with the same error number.
    r = RaisedBy([&] { calculator->CreateOutput(static_cast<TCalcResults*>(detected.get())); });
    EXPECT_EQ(r.Number, 1123);
    EXPECT_NE(r.Text.find("ICyclingResults"), std::string::npos) << r.Text;
    Intf<QuantModel::TCyclingResults> cycling(Rtl::New<QuantModel::TCyclingResults>());
    Intf<TOpenDetector> detector(Rtl::New<TOpenDetector>());
    r = RaisedBy([&] { detector->CreateOutput(static_cast<TCalcResults*>(cycling.get())); });
    EXPECT_EQ(r.Number, 1123);
    EXPECT_NE(r.Text.find("IDetectorResults"), std::string::npos) << r.Text;

    // Results of fewer calls than samples with data: the sample just past the calls has no data and no text,
    // the one after it a text naming its index.
    calculator->Calculate(model.get());
    cycling->SetPositions({0, 1, 2});
    // One call, Cp, state and flag against three positions: only index 0 has a complete result.
    cycling->SetCalls({pdcPositive});
    cycling->SetCps({18});
    cycling->SetCpState({cpsNormal});
    cycling->SetCpUncertain({false});
    Intf<QuantModel::ICyclingOutput> output =
        Rtl::As<QuantModel::ICyclingOutput>(calculator->CreateOutput(static_cast<TCalcResults*>(cycling.get())));
    ASSERT_EQ(output->GetCount(), 3);
    EXPECT_TRUE(output->GetData(0)->GetHasData());
    EXPECT_FALSE(output->GetData(1)->GetHasData());
    EXPECT_EQ(output->GetData(1)->GetError(), "");
    // Index 2 is greater than the call count of 1, so it gets the text. Index 1 only equals the
    // count and stays without one. The call of such an entry is negative.
    EXPECT_FALSE(output->GetData(2)->GetHasData());
    EXPECT_EQ(output->GetData(2)->GetCall(), pdcNegative);
    EXPECT_EQ(output->GetData(2)->GetError(),
              "Sample index (2) for Position 2 is greater than the size of the Call array (1).");
}

// ---- the real libraries

// Rising curves of 45 cycles with their midpoints at 18 + 3 s, and a flat one.
double Amplification(std::int32_t s, std::int32_t c) {
    // Sample 5 has no rise at all, only a ripple of at most 0.01 around 200, so that the curve is
    // not perfectly constant.
    if (s == 5) return 200.0 + 0.01 * std::sin(static_cast<double>(c));
    const double mid = 18.0 + 3.0 * s;
    // A slowly rising baseline plus a logistic step of height 3000. At the midpoint half the step
    // is reached: sample 0 at cycle 18 reads 200 + 9 + 1500 = 1709.
    return 200.0 + 0.5 * c + 3000.0 / (1.0 + std::exp(-(c - mid) / 1.6));
}

TEST_F(QuantCalculatorTest, OnTheRealLibrariesTheOutputIsTheLibrariesAnswerOnTheCalculatorsOwnMatrices) {
    // SetUp has pointed the bindings at the probe, so they are switched before the first
    // calculation here.
    UseRealLibraries();
    TKitExperiment* e = NewExperiment(6, 45, Amplification);
    for (TCyclingCalcMode mode : {cmSensitivity, cmConfidence}) {
        // A new calculator for each mode; it is held by its class type because the matrices it
        // built are read from it below.
        Intf<T2ndDerivCalculator> calculator(Rtl::New<T2ndDerivCalculator>());
        Intf<QuantModel::ICyclingOutput> output = Rtl::As<QuantModel::ICyclingOutput>(
            calculator->Calculate(InputOf(calculator.get(), e, nullptr, mode).get()));
        ASSERT_EQ(output->GetCount(), 6);
        // The three entries once more on the same matrices.
        Intf<IQuantCurveValidate> check =
            Rtl::As<IQuantCurveValidate>(CreateAlgorithm("QuantCurveValidateAlgorithm"));
        // Using the calculator's own matrices leaves no difference in the input, so a deviation in
        // the results can only arise between the libraries and the output.
        check->SetCycles(calculator->Cycles());
        check->SetFluors(calculator->Fluors());
        ASSERT_TRUE(check->Calculate());
        Intf<IPCRDetector> detector = Rtl::As<IPCRDetector>(CreateAlgorithm("PCRDetectorAlgorithm"));
        detector->SetCycles(calculator->Cycles());
        detector->SetFluors(calculator->Fluors());
        // The same type text that the probe saw the calculator pass. The bias is not set, as in
        // the calculator's input, where it is 0.
        detector->SetMachineType("TN 1.3");
        detector->SetMaxPossibleSamples(96);
        detector->SetHighConfidence(mode == cmConfidence);
        ASSERT_TRUE(detector->Calculate()) << detector->GetErrorMessage();
        Intf<ICpFinder> finder = Rtl::As<ICpFinder>(CreateAlgorithm("CrossingPointFinderAlgorithm"));
        finder->SetCycles(calculator->Cycles());
        finder->SetFluors(calculator->Fluors());
        // The finder works on the detector's calls and early values, so the detector has to be
        // calculated before this.
        finder->SetCall(detector->GetCall());
        finder->SetEarly(detector->GetEarly());
        finder->SetMaxPossibleSamples(96);
        ASSERT_TRUE(finder->Calculate()) << finder->GetErrorMessage();
        const TPCRCallArray calls = detector->GetCall();
        const TtcDoubleArray cps = finder->GetCrossingPoints();
        const TCpStateArray states = finder->GetCpState();
        const TtcBooleanArray flags = detector->GetSampleFlag();
        // The sizes are asserted because the loop below indexes these arrays by sample. The
        // default subset holds all six samples, so sample number and output index are the same.
        ASSERT_EQ(calls.size(), 6u);
        ASSERT_EQ(cps.Length(), 6);
        for (std::int32_t s = 0; s < 6; ++s) {
            Intf<QuantModel::ICyclingData> d = output->GetData(s);
            EXPECT_EQ(d->GetCall(), calls[static_cast<std::size_t>(s)]) << s;
            // Bit for bit (a NaN as a NaN).
            const double cp = d->GetCp();
            // A NaN is not equal to itself, so two of them need the separate test. No tolerance is
            // allowed, because the calculator must pass the value on and not compute with it.
            EXPECT_TRUE(cp == cps[s] || (std::isnan(cp) && std::isnan(cps[s]))) << s << " " << cp << " " << cps[s];
            EXPECT_EQ(d->GetCpState(), states[static_cast<std::size_t>(s)]) << s;
            EXPECT_EQ(d->GetCpUncertain(), flags[s]) << s;
        }
        // The rising curves are positive and cross before their midpoints, the flat one is negative.
        for (std::int32_t s = 0; s < 5; ++s) {
            // The Cp has to lie in the five cycles before the midpoint, for sample 0 between 13
            // and 18 and for sample 4 between 25 and 30.
            const double mid = 18.0 + 3.0 * s;
            EXPECT_EQ(output->GetData(s)->GetCall(), pdcPositive) << s;
            EXPECT_GT(output->GetData(s)->GetCp(), mid - 5) << s;
            EXPECT_LT(output->GetData(s)->GetCp(), mid) << s;
        }
        // Only the call is fixed for the flat curve; its Cp is covered by the comparison with the
        // library's answer above.
        EXPECT_EQ(output->GetData(5)->GetCall(), pdcNegative);
    }
    // The version text depends on the installed library, so it is only required not to be empty.
    EXPECT_FALSE(Intf<TDetectorCalculator>(Rtl::New<TDetectorCalculator>())->GetDataVersion().empty());
}

} // namespace QuantCalculatorsTests
