// Melt calculation in the analysis package: the cycling result types and the quantification program test, and the
// threaded channel analysis's dirty flag, on the experiment of the tests' own family.

#include "analysis/framework/DLLMeltSmootherAlgorithm.h"
#include "analysis/framework/impAnlsCalculator.h"
#include "analysis/framework/intCycling.h"
#include "analysis/framework/intMeltSmootherAlgorithm.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impCalculator.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/impKORALDynamicDLL.h"
#include "model/samples/intMatLabService.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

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
        WriteKitAcquisitions(e, samples, {0u});
        return e;
    }
    // Melt readings of program 0: reading j of sample p in channel c at temperature Temps[j] with the value
    // 1000 c + 10 p + j; sample Missing has no readings.
    inline static const std::vector<double> Temps = {60, 62, 61, 63};
    TKitExperiment* NewMeltExperiment(std::int32_t samples, bool withReadings, std::int32_t missing) {
        TKitExperiment* e = NewExperiment(samples);
        Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
        Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
        acquisitions->Initialize(samples, 3);
        for (std::size_t j = 0; withReadings && j < Temps.size(); ++j) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            cycle->CycleNo = static_cast<std::uint32_t>(j + 1);
            for (std::int32_t p = 0; p < samples; ++p)
                for (std::uint32_t c = 0; c < 3; ++c) {
                    if (p == missing) continue;
                    auto* reading = Rtl::New<TFloatFloAcquisition>();
                    reading->SampleNo = static_cast<std::uint32_t>(p);
                    reading->Channel = c;
                    reading->Temperature = Temps[j];
                    reading->Fluor = 1000.0 * c + 10.0 * p + static_cast<double>(j);
                    cycle->AddAcquisition(reading);
                }
            acquisitions->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        e->Run()->CompletedProgramNo = 1;
        return e;
    }
    static Intf<ICalculator> CalculatorOf(TKitExperiment* e, const char* name) {
        return Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(static_cast<IEMExperiment*>(e)))
            ->GetCalculatorMgr()
            ->GetCalculator(name);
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

// ---- Melt data sorting

std::vector<double> Values(const BaseRuntime::TtcDoubleArray& a) {
    std::vector<double> r;
    for (std::int32_t j = 0; j < a.Length(); ++j) r.push_back(a[j]);
    return r;
}

TEST_F(MeltCalculationTest, SortingOrdersReadingsByTemperatureAndListsPositionsByTheFlag) {
    TKitExperiment* e = NewMeltExperiment(4, true, 3);
    TThreadedKitAnalysis* a = AddThreaded(e);
    ASSERT_NE(a, nullptr);
    const std::int32_t c = a->GetChannelRatio()->GetNumeratorIndex();
    ASSERT_GE(c, 0);
    Intf<ICalculator> calculator = CalculatorOf(e, "SortMeltCalculator");
    ASSERT_TRUE(calculator);
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calculator)->GetSaveState(), cssCache);
    auto request = [&](bool all) {
        Intf<ICalcInput> input = calculator->CreateInput();
        a->SetCalcInputs(input.get());
        Rtl::As<ISortMeltInput>(input)->SetOutputAllSamples(all);
        Intf<ISortMeltDataOutput> out = Rtl::Supports<ISortMeltDataOutput>(calculator->Calculate(input.get()));
        EXPECT_TRUE(out);
        return std::make_pair(input, out);
    };
    // The subset's positions, the last without readings.
    auto [input, out] = request(false);
    ASSERT_EQ(out->Count(), 4);
    for (std::int32_t p = 0; p < 3; ++p) {
        Intf<ISortMeltData> item = out->GetData(p);
        EXPECT_EQ(item->GetPosition(), p);
        EXPECT_TRUE(item->GetHasData());
        EXPECT_EQ(Values(item->GetTemperatures()), (std::vector<double>{60, 61, 62, 63}));
        const double base = 1000.0 * c + 10.0 * p;
        // Each value stays with its temperature: reading 2 was taken at 61 degrees, reading 1 at 62.
        EXPECT_EQ(Values(item->GetMeltingCurve()), (std::vector<double>{base, base + 2, base + 1, base + 3}));
    }
    EXPECT_EQ(out->GetData(3)->GetPosition(), 3);
    EXPECT_FALSE(out->GetData(3)->GetHasData());
    EXPECT_EQ(out->GetData(3)->GetMeltingCurve().Length(), 0);
    EXPECT_EQ(out->GetMinTemp(), 60);
    EXPECT_EQ(out->GetMaxTemp(), 63);
    // Only the samples with data, from the same stored results.
    auto [allInput, all] = request(true);
    ASSERT_EQ(all->Count(), 3);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_TRUE(all->GetData(i)->DataSame(out->GetData(i).get())) << i;
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calculator)->GetData()->GetDataCount(), 1);
    // The flag is refused once the input was used.
    std::string refused;
    try {
        Rtl::As<ISortMeltInput>(allInput)->SetOutputAllSamples(false);
    } catch (const std::exception& ex) {
        refused = ex.what();
    }
    EXPECT_NE(refused.find("OutputAllSamples"), std::string::npos) << refused;
    EXPECT_TRUE(Rtl::As<ISortMeltInput>(allInput)->GetOutputAllSamples());
}

TEST_F(MeltCalculationTest, SortingWithoutAcquisitionsListsNoData) {
    TKitExperiment* e = NewMeltExperiment(3, false, -1);
    TThreadedKitAnalysis* a = AddThreaded(e);
    ASSERT_NE(a, nullptr);
    Intf<ICalculator> calculator = CalculatorOf(e, "SortMeltCalculator");
    for (const bool all : {false, true}) {
        Intf<ICalcInput> input = calculator->CreateInput();
        a->SetCalcInputs(input.get());
        Rtl::As<ISortMeltInput>(input)->SetOutputAllSamples(all);
        Intf<ISortMeltDataOutput> out = Rtl::Supports<ISortMeltDataOutput>(calculator->Calculate(input.get()));
        ASSERT_TRUE(out);
        ASSERT_EQ(out->Count(), all ? 0 : 3);
        for (std::int32_t i = 0; i < out->Count(); ++i) EXPECT_FALSE(out->GetData(i)->GetHasData());
        EXPECT_EQ(out->GetMinTemp(), 1.7e308);
        EXPECT_EQ(out->GetMaxTemp(), -1.7e308);
    }
}

TEST(MeltCalculationSorting, DataSameAllowsATenthOfAPerCentOfTheLargerValue) {
    auto item = [](std::vector<double> curve, std::vector<double> temps, std::int32_t position, bool hasData) {
        BaseRuntime::TtcDoubleArray c, t;
        c.SetLength(static_cast<std::int32_t>(curve.size()));
        t.SetLength(static_cast<std::int32_t>(temps.size()));
        for (std::size_t i = 0; i < curve.size(); ++i) c[static_cast<std::int32_t>(i)] = curve[i];
        for (std::size_t i = 0; i < temps.size(); ++i) t[static_cast<std::int32_t>(i)] = temps[i];
        return Intf<ISortMeltData>(static_cast<ISortMeltData*>(Rtl::New<TSortMeltData>(c, t, position, hasData)));
    };
    const Intf<ISortMeltData> base = item({1000, 0.5}, {60, 61}, 2, true);
    struct TCase {
        const char* Name;
        Intf<ISortMeltData> Other;
        bool Same;
    };
    const TCase cases[] = {
        {"identical", item({1000, 0.5}, {60, 61}, 2, true), true},
        {"0.09 per cent", item({1000.9, 0.5}, {60.05, 61}, 2, true), true},
        {"0.11 per cent", item({1001.1, 0.5}, {60, 61}, 2, true), false},
        {"small values against 1", item({1000, 0.5009}, {60, 61}, 2, true), true},
        {"small values beyond", item({1000, 0.5011}, {60, 61}, 2, true), false},
        {"other position", item({1000, 0.5}, {60, 61}, 3, true), false},
        {"other flag", item({1000, 0.5}, {60, 61}, 2, false), false},
        {"shorter", item({1000}, {60}, 2, true), false},
    };
    for (const TCase& c : cases) EXPECT_EQ(base->DataSame(c.Other.get()), c.Same) << c.Name;
    EXPECT_TRUE(item({}, {}, 4, false)->DataSame(item({}, {}, 4, false).get()));
}

// ---- The melt smoother binding and algorithm

using BaseRuntime::TtcDoubleArray;
using BaseRuntime::TtcFloatMatrix;

TtcFloatMatrix MatrixOf(const std::vector<std::vector<double>>& rows) {
    TtcFloatMatrix m;
    m.SetLength(static_cast<std::int32_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m[static_cast<std::int32_t>(i)].SetLength(static_cast<std::int32_t>(rows[i].size()));
        for (std::size_t j = 0; j < rows[i].size(); ++j)
            m[static_cast<std::int32_t>(i)][static_cast<std::int32_t>(j)] = rows[i][j];
    }
    return m;
}
std::vector<double> RowOf(const TtcFloatMatrix& m, std::int32_t i) {
    std::vector<double> r;
    for (std::int32_t j = 0; j < m[i].Length(); ++j) r.push_back(m[i][j]);
    return r;
}
std::vector<double> VectorOf(const TtcDoubleArray& a) {
    std::vector<double> r;
    for (std::int32_t j = 0; j < a.Length(); ++j) r.push_back(a[j]);
    return r;
}

// What the probe library recorded of its last call.
struct TProbeSeen {
    double V[9] = {};
    char Debug[512] = {};
    int Calls = 0, Overlaps = 0;
};
TProbeSeen ProbeSeen() {
    TProbeSeen s;
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libTnMeltProbe.so";
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!h) return s;
    using TSeenFn = void (*)(double*, char*, int*, int*);
    if (auto f = reinterpret_cast<TSeenFn>(dlsym(h, "TnMeltProbeSeen"))) f(s.V, s.Debug, &s.Calls, &s.Overlaps);
    dlclose(h);
    return s;
}

class MeltSmootherBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        UseLibrary("TnMeltProbe");
    }
    void TearDown() override {
        UseLibrary("MeltDenoiseVer2");
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    static void UseLibrary(const std::string& name) {
        TMeltSmootherDLL::ResetForTests();
        TMeltSmootherDLL::SetFileNameForTests(name);
    }
    static Intf<IMeltSmootherAlgorithm> NewSmoother(std::int32_t numPoints, std::int32_t sensitivity) {
        Intf<IMeltSmootherAlgorithm> a = Rtl::As<IMeltSmootherAlgorithm>(CreateAlgorithm("MeltSmootherAlgorithm"));
        a->SetTemps(MatrixOf({{60, 61, 62}, {60.5, 61.5, 62.5}}));
        a->SetFluors(MatrixOf({{10, 9, 8}, {20, 19, 18}}));
        a->SetNumPoints(numPoints);
        a->SetSensitivity(sensitivity);
        return a;
    }
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
};

TEST_F(MeltSmootherBindingTest, TheCallGetsItsArgumentsAndTheResultsComeBackWithRowsAsSamples) {
    Intf<IMeltSmootherAlgorithm> a = NewSmoother(4, 2);
    EXPECT_TRUE(a->GetSmoothTemps().Length() == 0 && a->GetSmoothFluors().Length() == 0);
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    const TProbeSeen seen = ProbeSeen();
    // Points by samples, the scalars as doubles, no debug folder configured: an empty debug name.
    EXPECT_EQ(std::vector<double>(seen.V, seen.V + 9), (std::vector<double>{3, 2, 3, 2, 4, 2, 60, 61, 10}));
    EXPECT_STREQ(seen.Debug, "");
    EXPECT_EQ(VectorOf(a->GetSmoothTemps()), (std::vector<double>{1, 2, 3, 4}));
    ASSERT_EQ(a->GetSmoothFluors().Length(), 2);
    EXPECT_EQ(RowOf(a->GetSmoothFluors(), 1), (std::vector<double>{100, 101, 102, 103}));
    EXPECT_EQ(RowOf(a->GetSmoothDFluors(), 0), (std::vector<double>{0, -1, -2, -3}));
    EXPECT_EQ(VectorOf(a->GetMeltNoise()), (std::vector<double>{0, 1}));
    EXPECT_EQ(a->GetVersion(), "7.0.1-probe");
    EXPECT_FALSE(Bridge->GetMatLabController() == nullptr);
}

TEST_F(MeltSmootherBindingTest, ErrorTextsSplitIntoUserAndErrorMessageAndLeaveTheResults) {
    struct TCase {
        std::int32_t Level;
        const char* Error;
        const char* User;
    };
    const TCase cases[] = {{91, "the curves are flat", ""},
                           {92, "the curves are flat", ""},
                           {93, "the curves are flat", "Smoothing failed"}};
    for (const TCase& c : cases) {
        Intf<IMeltSmootherAlgorithm> a = NewSmoother(4, 2);
        ASSERT_TRUE(a->Calculate());
        a->SetSensitivity(c.Level);
        EXPECT_FALSE(a->Calculate()) << c.Level;
        EXPECT_EQ(a->GetErrorMessage(), c.Error) << c.Level;
        EXPECT_EQ(a->GetUserMessage(), c.User) << c.Level;
        EXPECT_EQ(VectorOf(a->GetSmoothTemps()), (std::vector<double>{1, 2, 3, 4})) << c.Level;
        EXPECT_EQ(a->GetSmoothFluors().Length(), 2) << c.Level;
        // A calculation that succeeds again clears the message.
        a->SetSensitivity(2);
        EXPECT_TRUE(a->Calculate());
        EXPECT_EQ(a->GetErrorMessage(), "");
    }
}

TEST_F(MeltSmootherBindingTest, MissingLibraryOrEntryRaises6000AndIsTriedAgain) {
    struct TCase {
        const char* Library;
        const char* Starts;
    };
    const TCase cases[] = {{"TnMeltProbeMissing", "Unable to load DLL TnMeltProbeMissing!\r\n"},
                           {"TnMeltProbeNoEntry",
                            "Unable to get address of procedure mlfMeltSmoother2 in TnMeltProbeNoEntry!"}};
    for (const TCase& c : cases) {
        UseLibrary(c.Library);
        Intf<IMeltSmootherAlgorithm> a = NewSmoother(4, 2);
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::int32_t code = 0;
            std::string message;
            try {
                a->Calculate();
            } catch (const EMatLabExpModel& e) {
                code = e.ErrorNo();
                message = e.Message();
            }
            EXPECT_EQ(code, 6000) << c.Library;
            EXPECT_EQ(message.rfind(c.Starts, 0), 0u) << message;
            EXPECT_EQ(TnTest::MessageOf<EMatLabExpModel>([&] { a->GetVersion(); }).rfind(c.Starts, 0), 0u);
        }
        // The bridge's lock was left on the way out.
        std::thread t([&] {
            Core::TCriticalSection* lock = Bridge->GetMatLabController();
            const bool free = lock->TryEnter();
            if (free) lock->Leave();
            EXPECT_TRUE(free);
        });
        t.join();
        // The library back in place: the next use binds it.
        UseLibrary("TnMeltProbe");
        EXPECT_TRUE(a->Calculate());
        EXPECT_EQ(a->GetVersion(), "7.0.1-probe");
    }
}

TEST_F(MeltSmootherBindingTest, TwoThreadsTakeTurnsInTheLibrary) {
    const int before = ProbeSeen().Calls;
    auto work = [] {
        Intf<IMeltSmootherAlgorithm> a = NewSmoother(8, 2);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(a->Calculate());
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    const TProbeSeen seen = ProbeSeen();
    EXPECT_EQ(seen.Calls - before, 10);
    EXPECT_EQ(seen.Overlaps, 0);
}

TEST_F(MeltSmootherBindingTest, TheMeltSmootherLibrarySmoothsAndReportsBadInput) {
    UseLibrary("MeltDenoiseVer2");
    std::vector<double> t, f1, f2;
    for (int i = 0; i < 60; ++i) {
        const double T = 60 + 0.5 * i;
        t.push_back(T);
        f1.push_back(1000 / (1 + std::exp((T - 75) / 1.2)) + 50);
        f2.push_back(800 / (1 + std::exp((T - 78) / 1.2)) + 40);
    }
    Intf<IMeltSmootherAlgorithm> a = Rtl::As<IMeltSmootherAlgorithm>(CreateAlgorithm("MeltSmootherAlgorithm"));
    a->SetTemps(MatrixOf({t, t}));
    a->SetFluors(MatrixOf({f1, f2}));
    a->SetNumPoints(128);
    a->SetSensitivity(2);
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    ASSERT_EQ(a->GetSmoothTemps().Length(), 128);
    ASSERT_EQ(a->GetSmoothDFluors().Length(), 2);
    EXPECT_EQ(a->GetSmoothDFluors()[1].Length(), 128);
    EXPECT_EQ(a->GetMeltNoise().Length(), 2);
    // The melting peak (-dF/dT) of the second sample lies at its melting temperature.
    const TtcDoubleArray grid = a->GetSmoothTemps();
    const std::vector<double> d = RowOf(a->GetSmoothDFluors(), 1);
    const auto lowest = std::min_element(d.begin(), d.end()) - d.begin();
    EXPECT_NEAR(grid[static_cast<std::int32_t>(lowest)], 78, 0.3);
    EXPECT_FALSE(a->GetVersion().empty());
    // A NaN reading is left out of its sample's curve and changes nothing of the other sample's.
    const std::vector<double> second = RowOf(a->GetSmoothFluors(), 1);
    f1[3] = std::nan("");
    a->SetFluors(MatrixOf({f1, f2}));
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    EXPECT_EQ(RowOf(a->GetSmoothFluors(), 1), second);
    for (double v : RowOf(a->GetSmoothFluors(), 0)) EXPECT_TRUE(std::isfinite(v));
    // No sample with readings enough: the library's text, and the last results kept.
    a->SetFluors(MatrixOf({std::vector<double>(60, std::nan("")), std::vector<double>(60, std::nan(""))}));
    EXPECT_FALSE(a->Calculate());
    EXPECT_NE(a->GetErrorMessage().find("No sample has 4 readings"), std::string::npos) << a->GetErrorMessage();
    EXPECT_EQ(a->GetSmoothTemps().Length(), 128); // kept
}

// ---- The melt smooth calculator (on the probe library, whose results are known)

class MeltSmoothCalculatorTest : public MeltCalculationTest {
protected:
    void SetUp() override {
        MeltCalculationTest::SetUp();
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        TMeltSmootherDLL::ResetForTests();
        TMeltSmootherDLL::SetFileNameForTests("TnMeltProbe");
    }
    void TearDown() override {
        TMeltSmootherDLL::ResetForTests();
        TMeltSmootherDLL::SetFileNameForTests("MeltDenoiseVer2");
        Bridge = nullptr;
        ResetMathBridgeForTests();
        MeltCalculationTest::TearDown();
    }
    Intf<ICalcInput> Request(Intf<ICalculator>& calculator, TThreadedKitAnalysis* a, std::int32_t points,
                             std::int32_t level) {
        Intf<ICalcInput> input = calculator->CreateInput();
        a->SetCalcInputs(input.get());
        Rtl::As<ISmoothInput>(input)->SetNumPoints(points);
        Rtl::As<ISmoothInput>(input)->SetSensitivity(level);
        return input;
    }
    static Intf<ISmoothOutput> Smooth(Intf<ICalculator>& calculator, ICalcInput* input) {
        return Rtl::Supports<ISmoothOutput>(calculator->Calculate(input));
    }
    Intf<IMatLabService> Bridge;
};

TEST_F(MeltSmoothCalculatorTest, AGapGetsAnItemWithoutDataAndZeroRowsAndStoredResultsServeAgain) {
    TKitExperiment* e = NewMeltExperiment(4, true, 2);
    TThreadedKitAnalysis* a = AddThreaded(e);
    ASSERT_NE(a, nullptr);
    Intf<ICalculator> calculator = CalculatorOf(e, "MeltSmoothCalculator");
    ASSERT_TRUE(calculator);
    const int before = ProbeSeen().Calls;
    Intf<ISmoothOutput> out = Smooth(calculator, Request(calculator, a, 4, 2).get());
    ASSERT_TRUE(out);
    EXPECT_EQ(ProbeSeen().Calls - before, 1);
    // The smoother got the three samples with data, their readings sorted.
    const TProbeSeen seen = ProbeSeen();
    EXPECT_EQ(seen.V[0], 4);  // readings
    EXPECT_EQ(seen.V[1], 3);  // samples
    EXPECT_EQ(seen.V[6], 60); // first temperature
    EXPECT_EQ(seen.V[7], 61); // the reading taken at 61 degrees second
    ASSERT_EQ(out->Count(), 4);
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(out->GetData(i)->GetHasData(), i != 2) << i;
    EXPECT_TRUE(out->GetData(2)->GetSmoothedCurve().empty());
    // Rows follow the subset: the probe's row k (values 100 k + i) at the k-th position with data.
    const TMeltMatrix curves = out->GetMeltingCurves();
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_EQ(curves[1], (std::vector<double>{100, 101, 102, 103}));
    EXPECT_EQ(curves[2], (std::vector<double>(4, 0.0)));
    EXPECT_EQ(curves[3], (std::vector<double>{200, 201, 202, 203}));
    EXPECT_EQ(out->GetMeltNoise(), (std::vector<double>{0, 1, 0, 2}));
    EXPECT_EQ(out->GetMeltingTemps(), (std::vector<double>{1, 2, 3, 4}));
    // The output's derivative as the smoother gave it; each item's its negation.
    EXPECT_EQ(out->GetDiffMeltingCurves()[3], (std::vector<double>{-200, -201, -202, -203}));
    EXPECT_EQ(out->GetData(3)->GetDiffMeltingCurve(), (std::vector<double>{200, 201, 202, 203}));
    EXPECT_EQ(out->GetData(3)->GetDiffMeltingTemps(), (std::vector<double>{1, 2, 3, 4}));
    // The same request again: the stored results, no smoothing.
    Intf<ISmoothOutput> again = Smooth(calculator, Request(calculator, a, 4, 2).get());
    EXPECT_EQ(ProbeSeen().Calls - before, 1);
    EXPECT_EQ(again->GetMeltingCurves(), curves);
    // Another grid size or level smooths anew.
    Smooth(calculator, Request(calculator, a, 5, 2).get());
    EXPECT_EQ(ProbeSeen().Calls - before, 2);
    Smooth(calculator, Request(calculator, a, 4, 3).get());
    EXPECT_EQ(ProbeSeen().Calls - before, 3);
}

TEST_F(MeltSmoothCalculatorTest, SameCountOfPositionsGetsTheStoredMatricesUnchanged) {
    TKitExperiment* e = NewMeltExperiment(3, true, -1);
    TThreadedKitAnalysis* a = AddThreaded(e);
    Intf<ICalculator> calculator = CalculatorOf(e, "MeltSmoothCalculator");
    Intf<ISmoothOutput> out = Smooth(calculator, Request(calculator, a, 4, 2).get());
    ASSERT_EQ(out->Count(), 3);
    EXPECT_EQ(out->GetMeltingCurves()[2], (std::vector<double>{200, 201, 202, 203}));
    EXPECT_EQ(out->GetData(2)->GetSmoothedCurve(), (std::vector<double>{200, 201, 202, 203}));
}

TEST_F(MeltSmoothCalculatorTest, FailuresRaiseTheirNumberedWarnings) {
    struct TCase {
        std::int32_t Level;
        bool Readings;
        std::int32_t Number;
        const char* Text;
    };
    const TCase cases[] = {
        {91, true, 7060, "the curves are flat"},
        {97, true, 7061, "Melt Smoother algorithm returned smoothed fluoresence for less samples than was requested"},
        {2, false, 7062, "No Fluoresence and Temperature data"},
    };
    for (const TCase& c : cases) {
        TKitExperiment* e = NewMeltExperiment(3, c.Readings, -1);
        TThreadedKitAnalysis* a = AddThreaded(e);
        Intf<ICalculator> calculator = CalculatorOf(e, "MeltSmoothCalculator");
        std::int32_t number = 0;
        std::string text;
        BaseRuntime::TNelkoExceptionSeverity severity = BaseRuntime::NelkoES_Unknown;
        try {
            Smooth(calculator, Request(calculator, a, 4, c.Level).get());
        } catch (const ECalcException& ex) {
            number = ex.ErrorNo();
            text = ex.Message();
            severity = ex.Severity();
        }
        EXPECT_EQ(number, c.Number);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(severity, BaseRuntime::NelkoES_Warning);
        EXPECT_EQ(Rtl::As<ICalculatorImpl>(calculator)->GetData()->GetDataCount(), 0);
    }
}

TEST_F(MeltSmoothCalculatorTest, ReadinessStoredDataChecksAndNames) {
    TKitExperiment* e = NewMeltExperiment(3, true, -1);
    TThreadedKitAnalysis* a = AddThreaded(e);
    Intf<ICalculator> calculator = CalculatorOf(e, "MeltSmoothCalculator");
    Intf<ICalculatorImpl> impl = Rtl::As<ICalculatorImpl>(calculator);
    EXPECT_EQ(impl->GetSaveState(), cssCacheStoreOld);
    // Readiness.
    for (const auto& [points, level, reason] :
         {std::tuple{0, 2, "NumPoints must be set"}, std::tuple{4, 0, "Sensitivity must be set"}, std::tuple{4, 2, ""}}) {
        Intf<ICalcInput> input = Request(calculator, a, points, level);
        std::string message;
        EXPECT_EQ(Rtl::As<ICalcInputImpl>(input)->ReadyToCalculate(message), std::string(reason).empty());
        EXPECT_EQ(message, reason);
    }
    // Names whose data it takes.
    EXPECT_TRUE(impl->UseDataFrom("TMeltSmooth13Calculator"));
    EXPECT_TRUE(impl->UseDataFrom("MeltSmoothCalculator"));
    EXPECT_FALSE(impl->UseDataFrom("TMELTSMOOTH13CALCULATOR"));
    EXPECT_FALSE(impl->UseDataFrom("tMeltSmooth13Calculator"));
    EXPECT_FALSE(impl->Obsolete());
    // Stored pairs: by the length of their curves.
    struct TCase {
        std::size_t Length;
        bool Keep;
        std::int32_t Points, Level;
    };
    for (const TCase& c : {TCase{128, true, 128, 2}, TCase{512, true, 512, 1}, TCase{200, false, 0, 0}}) {
        Intf<ICalcInput> input = Request(calculator, a, 64, 7);
        Rtl::As<ICalcInputImpl>(input)->CalculatorUpdated("TMeltSmooth13Calculator");
        auto* results = Rtl::New<TMeltSmoothResults>();
        Intf<ICalcResults> held(static_cast<ICalcResults*>(static_cast<TSampleResults*>(results)));
        results->SetPositions({0, 1, 2});
        results->SetMeltingCurves(TMeltMatrix(3, std::vector<double>(c.Length, 1.0)));
        results->SetDiffMeltingCurves(TMeltMatrix(3, std::vector<double>(c.Length, 0.0)));
        bool keep = true;
        impl->VerifyStreamedData(input.get(), held.get(), keep);
        EXPECT_EQ(keep, c.Keep) << c.Length;
        if (!c.Keep) continue;
        EXPECT_EQ(Rtl::As<ISmoothInput>(input)->GetNumPoints(), c.Points);
        EXPECT_EQ(Rtl::As<ISmoothInput>(input)->GetSensitivity(), c.Level);
        EXPECT_EQ(Rtl::As<ICalcInputImpl>(input)->GetCalculatorName(), "MeltSmoothCalculator");
    }
    // Positions that do not match the rows: dropped.
    Intf<ICalcInput> input = Request(calculator, a, 64, 7);
    auto* results = Rtl::New<TMeltSmoothResults>();
    Intf<ICalcResults> held(static_cast<ICalcResults*>(static_cast<TSampleResults*>(results)));
    results->SetPositions({0, 1});
    results->SetMeltingCurves(TMeltMatrix(3, std::vector<double>(128, 1.0)));
    bool keep = true;
    impl->VerifyStreamedData(input.get(), held.get(), keep);
    EXPECT_FALSE(keep);
    // The older calculator is obsolete and takes nobody's data.
    Intf<ICalculator> old = CalculatorOf(e, "TMeltSmooth13Calculator");
    ASSERT_TRUE(old);
    EXPECT_TRUE(Rtl::As<ICalculatorImpl>(old)->Obsolete());
    EXPECT_FALSE(Rtl::As<ICalculatorImpl>(old)->UseDataFrom("MeltSmoothCalculator"));
}

TEST_F(MeltSmoothCalculatorTest, UsedInputsRefuseNewSettings) {
    TKitExperiment* e = NewMeltExperiment(3, true, -1);
    TThreadedKitAnalysis* a = AddThreaded(e);
    Intf<ICalculator> calculator = CalculatorOf(e, "MeltSmoothCalculator");
    Intf<ICalcInput> input = Request(calculator, a, 4, 2);
    Smooth(calculator, input.get());
    for (const char* name : {"NumPoints", "Sensitivity"}) {
        std::string refused;
        try {
            if (std::string(name) == "NumPoints") Rtl::As<ISmoothInput>(input)->SetNumPoints(8);
            else Rtl::As<ISmoothInput>(input)->SetSensitivity(1);
        } catch (const std::exception& ex) {
            refused = ex.what();
        }
        EXPECT_NE(refused.find(name), std::string::npos) << refused;
    }
    EXPECT_EQ(Rtl::As<ISmoothInput>(input)->GetNumPoints(), 4);
}

// A calculator of a melting analysis that needs smoothed data, opened up for the test.
class TNeedingCalculator : public TNeedMeltSmoothCalculator {
    TN_CLASS(TNeedingCalculator, TNeedMeltSmoothCalculator)
public:
    std::string RegistrationName() override { return "MeltCalcNeedingCalculator"; }
    std::string GetDataVersion() override { return "1"; }
    void Take(ICalcInput* input) { CopySources(input); }
    void SetProgram(std::int32_t program) { FProgram = program; }

protected:
    Intf<ICalcOutput> CreateOutput(ICalcResults*) override { return nullptr; }
    void DoCalculate(Intf<ICalcResults>&) override {}
};

TEST_F(MeltSmoothCalculatorTest, SmoothedDataForACalculatorThatNeedsItAndNegativeProgramsAsRangeErrors) {
    TKitExperiment* e = NewMeltExperiment(3, true, -1);
    TThreadedKitAnalysis* a = AddThreaded(e);
    Intf<TNeedingCalculator> needing(Rtl::New<TNeedingCalculator>());
    Intf<ICalcInput> input(static_cast<ICalcInput*>(Rtl::New<TMeltInput>()));
    a->SetCalcInputs(input.get());
    needing->Take(input.get());
    EXPECT_EQ(needing->GetCalcMgr(), nullptr);
    // Without a manager it makes its own smoothing calculator.
    Intf<ISmoothOutput> out = needing->GetSmoothedData(4, 2);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->Count(), 3);
    EXPECT_EQ(out->GetData(1)->GetSmoothedCurve(), (std::vector<double>{100, 101, 102, 103}));
    // A negative program number is refused as a range error, never read as a huge one.
    needing->SetProgram(-1);
    for (int k = 0; k < 2; ++k) {
        const std::string message = TnTest::MessageOf<Rtl::ERangeError>([&] {
            if (k == 0) needing->GetSmoothedData(4, 2);
            else needing->GetSortOutput();
        });
        EXPECT_NE(message.find("-1"), std::string::npos) << message;
    }
}

TEST_F(MeltSmoothCalculatorTest, ResultsAndSettingsGoThroughTheObjectStream) {
    Intf<TMeltSmoothResults> results(Rtl::New<TMeltSmoothResults>());
    results->SetPositions({0, 2});
    results->SetMeltingCurves({{1.5, 2.25, 3}, {4, 5, 6.125}});
    results->SetDiffMeltingCurves({{-0.5, 0.75, 1e-9}, {0, 1, 2}});
    results->SetMeltingTemps({60.1, 60.2, 60.3});
    results->SetMeltNoise({0.03, 0.004});
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IMeltSmoothResults*>(results.get()),
                                                                 false, true, false, 0);
    EXPECT_NE(xml.find("DiffMeltCurve"), std::string::npos);
    EXPECT_NE(xml.find("MeltNoise"), std::string::npos);
    Intf<TMeltSmoothResults> back(Rtl::New<TMeltSmoothResults>());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IMeltSmoothResults*>(back.get()), nullptr, true, false, true);
    EXPECT_EQ(back->GetPositions(), (TPositions{0, 2}));
    EXPECT_EQ(back->GetMeltingCurves(), results->GetMeltingCurves());
    EXPECT_EQ(back->GetDiffMeltingCurves(), results->GetDiffMeltingCurves());
    EXPECT_EQ(back->GetMeltingTemps(), results->GetMeltingTemps());
    EXPECT_EQ(back->GetMeltNoise(), results->GetMeltNoise());
    Intf<TSmoothInput> input(Rtl::New<TSmoothInput>());
    input->SetNumPoints(512);
    input->SetSensitivity(1);
    const std::string text =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<ISmoothInput*>(input.get()), false, true, false, 0);
    Intf<TSmoothInput> read(Rtl::New<TSmoothInput>());
    BaseStore::uZDXML::XMLStringToObject(text, static_cast<ISmoothInput*>(read.get()), nullptr, true, false, true);
    EXPECT_EQ(read->GetNumPoints(), 512);
    EXPECT_EQ(read->GetSensitivity(), 1);
}

TEST_F(MeltSmoothCalculatorTest, TheOlderCalculatorsDataIsTakenOverAndServesARequest) {
    TKitExperiment* e = NewMeltExperiment(3, true, -1);
    TThreadedKitAnalysis* a = AddThreaded(e);
    Intf<ICalculator> old = CalculatorOf(e, "TMeltSmooth13Calculator");
    ASSERT_TRUE(old);
    Intf<ICalcInput> input = Request(old, a, 64, 7);
    // As a stored input comes back from the stream: whole master list, its comparison data taken.
    Rtl::As<ISubsetCalcInputImpl>(input)->SetSubsetOnly(false);
    Rtl::As<ICalcInputImpl>(input)->SetCalculated("TMeltSmooth13Calculator");
    Rtl::As<ICalcInputImpl>(input)->GetCompareData();
    auto* results = Rtl::New<TMeltSmoothResults>();
    Intf<ICalcResults> held(static_cast<ICalcResults*>(static_cast<TSampleResults*>(results)));
    results->SetPositions({0, 1, 2});
    TMeltMatrix curves(3, std::vector<double>(128, 0.0));
    for (std::size_t k = 0; k < 3; ++k) curves[k][5] = 10.0 + static_cast<double>(k);
    results->SetMeltingCurves(curves);
    results->SetDiffMeltingCurves(TMeltMatrix(3, std::vector<double>(128, 0.5)));
    results->SetMeltingTemps(std::vector<double>(128, 70.0));
    results->SetMeltNoise({0.1, 0.2, 0.3});
    dynamic_cast<TCalculator*>(old.get())->Store().Append(input.get(), held.get());
    // The new calculator takes the pair, renamed and with the settings of its curves.
    Intf<ICalculator> calculator = CalculatorOf(e, "MeltSmoothCalculator");
    Intf<ICalculationStoreDataAccess> data = Rtl::As<ICalculatorImpl>(calculator)->GetData();
    ASSERT_EQ(data->GetDataCount(), 1);
    EXPECT_EQ(Rtl::As<ICalcInputImpl>(data->GetInput(0))->GetCalculatorName(), "MeltSmoothCalculator");
    EXPECT_EQ(Rtl::As<ISmoothInput>(data->GetInput(0))->GetNumPoints(), 128);
    EXPECT_EQ(Rtl::As<ISmoothInput>(data->GetInput(0))->GetSensitivity(), 2);
    EXPECT_FALSE(Rtl::As<ICalculatorImpl>(calculator)->Obsolete());
    // A request for 128 points at level 2 is served from it without smoothing.
    const int before = ProbeSeen().Calls;
    Intf<ISmoothOutput> out = Smooth(calculator, Request(calculator, a, 128, 2).get());
    EXPECT_EQ(ProbeSeen().Calls, before);
    ASSERT_EQ(out->Count(), 3);
    EXPECT_EQ(out->GetMeltingCurves(), curves);
    EXPECT_EQ(out->GetMeltNoise(), (std::vector<double>{0.1, 0.2, 0.3}));
}

// ---- Public melt curves through the calculator and the melt smoother library

// The raw melting peak above 70 degrees: -dF/dT by central differences of the 1-degree moving mean; 0 when the
// curve shows no clear peak there (under twice the median slope size).
double RawMeltPeak(const std::vector<double>& T, const std::vector<double>& F) {
    const std::size_t M = T.size();
    const auto half = static_cast<std::size_t>(std::lround(0.5 / (T[1] - T[0])));
    std::vector<double> mean(M);
    for (std::size_t i = 0; i < M; ++i) {
        const std::size_t lo = i >= half ? i - half : 0, hi = std::min(M - 1, i + half);
        double sum = 0;
        for (std::size_t j = lo; j <= hi; ++j) sum += F[j];
        mean[i] = sum / static_cast<double>(hi - lo + 1);
    }
    double best = -1e300, at = 0;
    std::vector<double> sizes;
    for (std::size_t i = 1; i + 1 < M; ++i) {
        const double d = -(mean[i + 1] - mean[i - 1]) / (T[i + 1] - T[i - 1]);
        sizes.push_back(std::fabs(d));
        if (T[i] > 70 && d > best) {
            best = d;
            at = T[i];
        }
    }
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
    return best > 2 * sizes[sizes.size() / 2] ? at : 0;
}

TEST_F(MeltSmoothCalculatorTest, PublicMeltPeaksThroughTheCalculatorLieWhereTheRawCurvesPutThem) {
    TMeltSmootherDLL::ResetForTests();
    TMeltSmootherDLL::SetFileNameForTests("MeltDenoiseVer2");
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        const TnTest::TPlateCurves wells = TnTest::ReadPlateCurves(file);
        std::vector<double> T;
        {
            std::istringstream in(TnTest::ReadFile(file));
            std::string line;
            std::getline(in, line);
            while (std::getline(in, line))
                if (!line.empty()) T.push_back(std::strtod(line.c_str(), nullptr));
        }
        const auto K = static_cast<std::int32_t>(wells.Curves.size());
        TKitExperiment* e = NewExperiment(K);
        Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
        Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
        acquisitions->Initialize(K, 3);
        for (std::size_t j = 0; j < T.size(); ++j) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            cycle->CycleNo = static_cast<std::uint32_t>(j + 1);
            for (std::int32_t p = 0; p < K; ++p)
                for (std::uint32_t c = 0; c < 3; ++c) {
                    auto* reading = Rtl::New<TFloatFloAcquisition>();
                    reading->SampleNo = static_cast<std::uint32_t>(p);
                    reading->Channel = c;
                    reading->Temperature = T[j];
                    reading->Fluor = wells.Curves[static_cast<std::size_t>(p)][j];
                    cycle->AddAcquisition(reading);
                }
            acquisitions->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        e->Run()->CompletedProgramNo = 1;
        TThreadedKitAnalysis* a = AddThreaded(e);
        ASSERT_NE(a, nullptr);
        Intf<ICalculator> calculator = CalculatorOf(e, "MeltSmoothCalculator");
        Intf<ISmoothOutput> out = Smooth(calculator, Request(calculator, a, 128, 2).get());
        ASSERT_TRUE(out) << name;
        ASSERT_EQ(out->Count(), K) << name;
        std::int32_t checked = 0;
        std::vector<double> peaks; // the smoothed peak temperatures of the replicate wells
        for (std::int32_t p = 0; p < K; ++p) {
            const double raw = RawMeltPeak(T, wells.Curves[static_cast<std::size_t>(p)]);
            if (raw == 0) continue;
            Intf<ISmoothedData> item = out->GetData(p);
            const std::vector<double> peak = item->GetDiffMeltingCurve(), grid = item->GetDiffMeltingTemps();
            ASSERT_EQ(peak.size(), 128u);
            ASSERT_EQ(grid.size(), 128u);
            std::size_t top = 0;
            for (std::size_t i = 0; i < grid.size(); ++i)
                if (grid[i] > 70 && (top == 0 || peak[i] > peak[top])) top = i;
            ASSERT_GT(top, 0u);
            ASSERT_LT(top + 1, grid.size());
            // The top between grid points (the vertex of the parabola through the largest value and its two
            // neighbours): replicates whose peaks share a grid point still differ there, so their spread can
            // show.
            const double bend = peak[top - 1] - 2 * peak[top] + peak[top + 1];
            ASSERT_LT(bend, 0) << name;
            const double at =
                grid[top] + 0.5 * (peak[top - 1] - peak[top + 1]) / bend * (grid[top + 1] - grid[top]);
            EXPECT_NEAR(at, raw, 0.5) << name << " " << wells.Wells[static_cast<std::size_t>(p)];
            peaks.push_back(at);
            ++checked;
        }
        EXPECT_GT(checked, K / 4) << name;
        // Every well of these plates holds the same sample, so the smoothed peaks agree from well to well.
        ASSERT_GE(peaks.size(), 2u) << name;
        double mean = 0;
        for (double t : peaks) mean += t;
        mean /= static_cast<double>(peaks.size());
        double squares = 0;
        for (double t : peaks) squares += (t - mean) * (t - mean);
        const double sd = std::sqrt(squares / static_cast<double>(peaks.size() - 1));
        RecordProperty(std::string("PeakSD_") + name, std::to_string(sd));
        std::printf("%s: %zu replicate peaks, mean %.3f, SD %.4f\n", name, peaks.size(), mean, sd);
        EXPECT_LE(sd, 0.2) << name;
    }
}

} // namespace MeltCalculationTests
