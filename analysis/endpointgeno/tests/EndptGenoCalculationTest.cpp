// The endpoint genotyping calculation: the binding of the library (on a probe library of the tests, whose answers
// are chosen by its input, and on the real one), the one loader of the process made once also when threads race
// to it, the algorithm object's inputs, call coding, error texts and debug file, a matrix service that leaves an
// input missing, and the calculator on an experiment of the analysis tests' family: readiness, equal inputs,
// output over the subset, error 7075, and made runs whose samples get the calls of their generating clusters.

#include "analysis/endpointgeno/DLLEndPointGenotypingAlgorithm.h"
#include "analysis/endpointgeno/impEndPointGenotypingAlgorithm.h"
#include "analysis/endpointgeno/impEndptGenoCalc.h"
#include "analysis/endpointgeno/intEndPointGenotypingAlgorithm.h"
#include "analysis/endpointgeno/intEndptGenoCalc.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impKORALDynamicDLL.h"
#include "model/samples/testsupport/InputDroppingBridge.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "platform/testsupport/GenotypeRuns.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace EndptGenoCalculationTests {

using namespace AnalysisKit;
using namespace EndpointGenoModel;
using TnTest::TInputDroppingBridge;
using AnalysisModel::IProgramSetupInfo;

// ---- what the probe library saw

struct TProbeSeen {
    // The inputs of the latest call in the order the tests compare: rows and columns of the
    // fluorescences (0, 1) and of the baselines (2, 3), chemistry (4), maximum samples (5), a
    // sample count (6), X and Y of the first sample (7, 8), its two baselines (9, 10), the first
    // and last class (11, 12) and another sample count (13).
    double V[15] = {};
    char Names[512] = {};
    char Debug[512] = {};
    // Calls counts up over calculations, so tests compare it with a value read beforehand rather
    // than with a fixed number.
    int Calls = 0, Overlaps = 0;
    double Rows() const { return V[0]; }
};
// Takes a snapshot of what the probe recorded. As long as the probe is not loaded, the result is
// all zeros and empty strings, so a count taken before the first calculation is 0 and "before + 1"
// still holds after it.
TProbeSeen ProbeSeen() {
    TProbeSeen s;
    // The probe is looked up beside the running test executable, whatever the working directory
    // is.
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libTnEndptGenoProbe.so";
    // RTLD_NOLOAD hands out the copy the process already has, with its recorded values, and never
    // loads one. Without it, merely asking would bring the library in.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!h) return s;
    using TSeenFn = void (*)(double*, char*, char*, int*, int*);
    if (auto f = reinterpret_cast<TSeenFn>(dlsym(h, "TnEndptGenoProbeSeen")))
        f(s.V, s.Names, s.Debug, &s.Calls, &s.Overlaps);
    // Gives back the reference that the successful dlopen added, so that looking at the probe does
    // not keep it loaded.
    dlclose(h);
    return s;
}

// Builds one matrix row per inner vector, here one row per sample. No rows give a matrix of length
// 0.
TtcFloatMatrix MatrixOf(const std::vector<std::vector<double>>& rows) {
    TtcFloatMatrix m;
    m.SetLength(static_cast<std::ptrdiff_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        m[static_cast<std::ptrdiff_t>(i)] = TtcDoubleArray::FromSpan(std::span<const double>(rows[i]));
    return m;
}
// Wraps values as the list interface the algorithm takes, keeping order and repeats, because the
// position in the list ties a class to its sample.
Intf<IIntegerList> IntegersOf(const std::vector<std::int32_t>& values) {
    auto* list = Rtl::New<TIntegerList>();
    // The interface reference takes hold of the new list before it is filled; the raw pointer
    // serves only to configure it.
    Intf<IIntegerList> result(static_cast<IIntegerList*>(list));
    // Classes such as 0, 1, 4 or 0, 0 belong to samples by index. Sorting would hand them to other
    // samples, and refusing duplicates would shorten the list.
    list->SetSorted(false);
    list->SetDuplicates(Rtl::dupAccept);
    for (std::int32_t v : values) list->AddInteger(v);
    return result;
}
// Copies the scores into a standard vector so that a whole result can be compared with == and
// printed on failure.
std::vector<double> VectorOf(const TtcDoubleArray& a) {
    return std::vector<double>(a.begin(), a.end());
}

// The calls and scores of samples whose X is the call value the probe answers and whose Y is the score.
struct TAlgorithmCase {
    // One {X, Y} pair per sample. The three vectors run in parallel: index k is the same sample in
    // each.
    std::vector<std::vector<double>> Flors;
    std::vector<std::int32_t> Classes;
    std::vector<std::string> Names;
};

// Runs each test with the real matrix service and the probe library in place of the genotyping
// library. The library name, the loader and the bridge are state of the process, so SetUp puts
// them in a known condition and TearDown restores them.
class EndptGenoBindingTest : public ::testing::Test {
protected:
    // The order matters: the old bridge is dropped first, the service is registered while packages
    // are on, and MathBridge() is asked before they are switched off again, so the bridge comes
    // from the package.
    void SetUp() override {
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        // A fatal check: without the bridge the algorithm has no matrices to pass, and the tests
        // would fail further on with less telling errors.
        ASSERT_TRUE(Bridge);
        UseLibrary("TnEndptGenoProbe");
    }
    // Puts the usual library name back, since the name outlives the fixture and the next test
    // would otherwise bind the probe. The fixture's own bridge reference goes before the bridge is
    // reset.
    void TearDown() override {
        UseLibrary("EndpointGeno1");
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // Switches the library for the next use. The release comes first because an existing loader
    // stays bound to the library it was made with; the new name takes effect when the next loader
    // is made.
    static void UseLibrary(const std::string& name) {
        TEndPointGenotypingDLL::Release();
        TEndPointGenotypingDLL::SetFileNameForTests(name);
    }
    // An algorithm with the case's inputs; its names list is kept by the test.
    Intf<IEndPointGenotypingAlgorithm> NewAlgorithm(const TAlgorithmCase& c, TReagent reagent = rVeltra,
                                                    std::int32_t maxSamples = 384) {
        Intf<IEndPointGenotypingAlgorithm> a =
            Rtl::As<IEndPointGenotypingAlgorithm>(CreateAlgorithm("EndPointGenotypingAlgorithm"));
        std::vector<std::vector<double>> base;
        // Baselines that tell the samples apart: sample 0 gets {5, 6}, sample 1 {6, 6}, sample 2
        // {7, 6}. A mixed-up row or column therefore shows in the recorded values.
        for (std::size_t k = 0; k < c.Flors.size(); ++k) base.push_back({5.0 + static_cast<double>(k), 6});
        a->SetEPFlors(MatrixOf(c.Flors));
        a->SetBaseline(MatrixOf(base));
        a->SetReagent(reagent);
        a->SetStdClass(IntegersOf(c.Classes).get());
        // There is one list at a time: a further call replaces the list handed to the earlier
        // algorithm, so finish with one algorithm before making the next.
        Names = Rtl::NewOwned<Rtl::TStringList>();
        for (const std::string& n : c.Names) Names->Add(n);
        a->SetSampleNames(Names.get());
        // With the probe this number also chooses the outcome: 91 and 92 make it answer an error,
        // while 96 and 384 let it calculate.
        a->SetMaxSamples(maxSamples);
        return a;
    }
    // Declared first and so destroyed last, after the bridge reference and the names list that
    // were made under it.
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
    Rtl::TOwned<Rtl::TStringList> Names;
};

TEST_F(EndptGenoBindingTest, TheCallGetsItsInputsInOrderAndShapeForBothReagents) {
    // The X values 1, 2, 3 are the calls the probe will answer and the Y values the scores, so
    // results can be told from the inputs alone.
    const TAlgorithmCase c{{{1, 0.9}, {2, 0.8}, {3, 0.7}}, {0, 1, 4}, {"A1", "B2", "C12"}};
    struct TCase {
        TReagent Reagent;
        double Chemistry;
    };
    // The reagent reaches the library as a number in the fifth recorded value: 0 for rHydrolix and
    // 1 for rVeltra.
    for (const TCase& r : {TCase{rHydrolix, 0}, TCase{rVeltra, 1}}) {
        Intf<IEndPointGenotypingAlgorithm> a = NewAlgorithm(c, r.Reagent, 96);
        ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
        const TProbeSeen seen = ProbeSeen();
        // Two rows (X, Y) by one column per sample, the baselines alike; the classes as doubles, the names as
        // rows, no debug folder configured: an empty debug name.
        EXPECT_EQ(std::vector<double>(seen.V, seen.V + 14),
                  (std::vector<double>{2, 3, 2, 3, r.Chemistry, 96, 3, 1, 0.9, 5, 6, 0, 4, 3}));
        EXPECT_STREQ(seen.Names, "A1|B2|C12");
        EXPECT_STREQ(seen.Debug, "");
        // The calls come back in sample order: X = 1 is the wild type, 2 the heterozygote, 3 the
        // variant.
        EXPECT_EQ(a->GetCall(), (TEndptGenoCallDynArray{epgcWT, epgcHet, epgcVar}));
        EXPECT_EQ(VectorOf(a->GetScore()), (std::vector<double>{0.9, 0.8, 0.7}));
    }
    // The version comes from the library too, and a fresh algorithm with no inputs set can be
    // asked for it.
    EXPECT_EQ(CreateAlgorithm("EndPointGenotypingAlgorithm")->GetVersion(), "3.1.4-probe");
}

// Halves go to the even neighbour: 2.5 becomes 2 (epgcHet) and 3.5 becomes 4 (epgcNeg), where
// rounding halves up would make 2.5 a 3. The mapping follows the rounding, so -0.4 becomes 0
// (epgcUnknown), while 4.51 becomes 5, which lies outside 0 to 4 and gives epgcNone.
TEST_F(EndptGenoBindingTest, LibraryValuesAreRoundedHalfToEvenAndMappedToCalls) {
    struct TCase {
        double Value;
        TEndptGenoCall Call;
    };
    const TCase cases[] = {
        {0, epgcUnknown}, {1, epgcWT},   {2, epgcHet},   {3, epgcVar},    {4, epgcNeg},     {2.4, epgcHet},
        {2.6, epgcVar},   {7, epgcNone}, {-1, epgcNone}, {2.5, epgcHet},  {3.5, epgcNeg},   {1.5, epgcHet},
        {0.5, epgcUnknown}, {4.5, epgcNeg}, {-0.4, epgcUnknown}, {5, epgcNone}, {0.49, epgcUnknown}, {4.51, epgcNone},
    };
    // One sample per case, all in a single calculation, so the index in the result is the index in
    // the table.
    TAlgorithmCase c;
    for (const TCase& k : cases) {
        c.Flors.push_back({k.Value, 0.5});
        c.Classes.push_back(0);
        c.Names.push_back("S");
    }
    Intf<IEndPointGenotypingAlgorithm> a = NewAlgorithm(c);
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    const TEndptGenoCallDynArray calls = a->GetCall();
    // Fatal, because the loop below indexes the table by the length of the result.
    ASSERT_EQ(calls.size(), std::size(cases));
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], cases[i].Call) << cases[i].Value;
    EXPECT_EQ(a->GetScore().Length(), static_cast<std::int32_t>(std::size(cases)));
}

// When the library reports a failure, Calculate answers false instead of raising, stores the texts
// and keeps the results of the calculation before. Level 91 yields the whole text as the error
// message and no user message; level 92 yields a user message with the number and an error message
// without it.
TEST_F(EndptGenoBindingTest, ErrorTextsSplitIntoUserAndErrorMessageAndLeaveTheResults) {
    struct TCase {
        std::int32_t Level;
        const char* Error;
        const char* User;
    };
    const TCase cases[] = {
        {91, "6275: the clusters could not be found", ""},
        {92, "the clusters could not be found", "6275:  Matlab error in PCR End Point Genotyping"},
    };
    const TAlgorithmCase c{{{1, 0.9}, {4, 0.8}}, {0, 0}, {"A1", "A2"}};
    for (const TCase& k : cases) {
        Intf<IEndPointGenotypingAlgorithm> a = NewAlgorithm(c);
        // A first calculation succeeds so that there are results which the failing one could
        // overwrite.
        ASSERT_TRUE(a->Calculate());
        // Only the maximum of samples changes on the same object, which is what makes the probe
        // answer the chosen error.
        a->SetMaxSamples(k.Level);
        EXPECT_FALSE(a->Calculate()) << k.Level;
        EXPECT_EQ(a->GetErrorMessage(), k.Error) << k.Level;
        EXPECT_EQ(a->GetUserMessage(), k.User) << k.Level;
        // Still the calls of the first calculation: X = 1 gave epgcWT and X = 4 gave epgcNeg.
        EXPECT_EQ(a->GetCall(), (TEndptGenoCallDynArray{epgcWT, epgcNeg})) << k.Level;
        EXPECT_EQ(VectorOf(a->GetScore()), (std::vector<double>{0.9, 0.8})) << k.Level;
        // A calculation that succeeds again clears the message.
        a->SetMaxSamples(384);
        EXPECT_TRUE(a->Calculate());
        EXPECT_EQ(a->GetErrorMessage(), "");
        EXPECT_EQ(a->GetUserMessage(), "");
    }
}

TEST_F(EndptGenoBindingTest, EmptyMatricesAndNoNamesAreEmptyInputsThatReachTheLibrary) {
    // Read before the calculation; it is 0 if the probe has not been loaded yet.
    const int before = ProbeSeen().Calls;
    Intf<IEndPointGenotypingAlgorithm> a =
        Rtl::As<IEndPointGenotypingAlgorithm>(CreateAlgorithm("EndPointGenotypingAlgorithm"));
    // The only input set. Matrices, classes, names and reagent keep what a new algorithm has.
    a->SetMaxSamples(96);
    EXPECT_TRUE(a->Calculate()) << a->GetErrorMessage();
    // An empty input is a valid array with no elements, unlike an input for which the bridge
    // returns none; only the latter gives this text.
    EXPECT_NE(a->GetErrorMessage(), "Algorithm input not set.");
    const TProbeSeen seen = ProbeSeen();
    EXPECT_EQ(seen.Calls, before + 1);
    // Both matrices arrive as 0 by 0 and the sample count as 0. The unset reagent arrives as
    // chemistry 0, and 96 shows that the one value set got through.
    EXPECT_EQ(std::vector<double>(seen.V, seen.V + 7), (std::vector<double>{0, 0, 0, 0, 0, 96, 0}));
    EXPECT_TRUE(a->GetCall().empty());
}

TEST_F(EndptGenoBindingTest, DebugFileIsNamedUnderTheAlgorithmClassFolderOnlyWhenSwitchedOn) {
    Framework.Load("Schema");
    TnTest::TempFolder folder;
    // The configuration is written before the model is loaded. The debug switch is added last,
    // because the loop below changes it through Values.back(); a value added after it would be
    // changed in its place.
    Framework.ConfigFolder("KORAL_Experiment_Model")->AddValue("DebugPath", folder.Path().string());
    Framework.ConfigFolder("KORAL_Experiment_Model")->AddValue("DebugAlgorithm", "false");
    Framework.Load("KORAL_Experiment_Model");
    const TAlgorithmCase c{{{1, 0.9}}, {0}, {"A1"}};
    struct TCase {
        const char* Switch;
        bool Named;
    };
    // Shows which spellings count: "false" in either case is off, "true" and "1" are on.
    for (const TCase& k : {TCase{"false", false}, TCase{"FALSE", false}, TCase{"true", true}, TCase{"1", true}}) {
        Framework.ConfigFolder("KORAL_Experiment_Model")->Values.back().second = k.Switch;
        // The debug settings are kept between algorithms, so they are reset after each change of
        // the switch; otherwise a later case would run with the setting of an earlier one.
        BaseModel::TEMAlgorithm::ResetDebugForTests();
        Intf<IEndPointGenotypingAlgorithm> a = NewAlgorithm(c);
        ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
        const std::filesystem::path debug = ProbeSeen().Debug;
        if (!k.Named) {
            EXPECT_EQ(debug.string(), "") << k.Switch;
            continue;
        }
        // Files are grouped by the class name of the algorithm below the configured path. Only
        // folder and extension are compared, the file name itself is left open.
        EXPECT_EQ(debug.parent_path(), folder.Path() / "TEndPointGenotypingAlgorithm") << k.Switch;
        EXPECT_EQ(debug.extension(), ".mat") << k.Switch;
        // The temporary folder starts without this subfolder, so its presence shows that it was
        // made on the way to the library call.
        EXPECT_TRUE(std::filesystem::is_directory(debug.parent_path()));
    }
    // Drops the settings that point into the temporary folder, which is removed at the end of this
    // test.
    BaseModel::TEMAlgorithm::ResetDebugForTests();
}

// Covers both ways a binding can fail: a library that cannot be loaded and one that loads but
// lacks the entry point. Both raise error 6000 with a text that names the library.
TEST_F(EndptGenoBindingTest, MissingLibraryOrEntryRaises6000LeavesTheLockAndIsTriedAgain) {
    struct TCase {
        const char* Library;
        const char* Starts;
    };
    const TCase cases[] = {
        {"TnEndptGenoProbeMissing", "Unable to load DLL TnEndptGenoProbeMissing!\r\n"},
        {"TnEndptGenoProbeNoEntry",
         "Unable to get address of procedure mlfEndPointGenotyping_Interface in TnEndptGenoProbeNoEntry!"}};
    const TAlgorithmCase c{{{3, 0.9}}, {0}, {"A1"}};
    for (const TCase& k : cases) {
        UseLibrary(k.Library);
        Intf<IEndPointGenotypingAlgorithm> a = NewAlgorithm(c);
        // The second attempt must raise the same error, which shows that a failed binding is not
        // kept as if it had succeeded.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Code 0 stands for "nothing raised", so a calculation that passes without an
            // exception fails the check for 6000.
            std::int32_t code = 0;
            std::string message;
            try {
                a->Calculate();
            } catch (const EMatLabExpModel& e) {
                code = e.ErrorNo();
                message = e.Message();
            }
            EXPECT_EQ(code, 6000) << k.Library;
            // rfind with position 0 returns 0 exactly when the message starts with the expected
            // text; what follows it may differ from system to system and is not compared.
            EXPECT_EQ(message.rfind(k.Starts, 0), 0u) << message;
            // The version question goes through the same binding and so fails with the same text.
            EXPECT_EQ(TnTest::MessageOf<EMatLabExpModel>([&] { a->GetVersion(); }).rfind(k.Starts, 0), 0u);
        }
        // The lock is tried from another thread because a critical section lets its owner in
        // again: on this thread TryEnter would succeed even if the failed calculation had left it
        // taken.
        std::thread t([&] {
            Core::TCriticalSection* lock = Bridge->GetMatLabController();
            const bool free = lock->TryEnter();
            if (free) lock->Leave();
            EXPECT_TRUE(free);
        });
        t.join();
        // The same algorithm object works once a usable library is named; its inputs outlast the
        // failures, and X = 3 gives epgcVar.
        UseLibrary("TnEndptGenoProbe");
        EXPECT_TRUE(a->Calculate());
        EXPECT_EQ(a->GetCall(), TEndptGenoCallDynArray{epgcVar});
    }
}

// Two algorithms calculate at the same time, and the probe must not see one call enter while
// another is inside.
TEST_F(EndptGenoBindingTest, TwoThreadsTakeTurnsInTheLibrary) {
    const int before = ProbeSeen().Calls;
    // Each thread makes its own algorithm here instead of using NewAlgorithm, which would write
    // the fixture's Names from both threads at once.
    auto work = [this] {
        const TAlgorithmCase c{{{1, 0.9}, {2, 0.8}}, {0, 0}, {"A1", "A2"}};
        Intf<IEndPointGenotypingAlgorithm> a =
            Rtl::As<IEndPointGenotypingAlgorithm>(CreateAlgorithm("EndPointGenotypingAlgorithm"));
        a->SetEPFlors(MatrixOf(c.Flors));
        a->SetBaseline(MatrixOf(c.Flors));
        a->SetStdClass(IntegersOf(c.Classes).get());
        a->SetMaxSamples(96);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(a->Calculate());
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    const TProbeSeen seen = ProbeSeen();
    // Two threads with five calculations each make ten calls, so none was lost or left out.
    EXPECT_EQ(seen.Calls - before, 10);
    EXPECT_EQ(seen.Overlaps, 0);
}

// Calculations and version questions racing to the first use of the library make one loader between them.
TEST_F(EndptGenoBindingTest, ThreadsRacingToTheFirstUseMakeOneLoader) {
    // Each round releases the loader and so has a first use of its own. Even rounds take the real
    // library, odd ones the probe. Several rounds give the race more chances to show.
    for (int round = 0; round < 5; ++round) {
        UseLibrary(round % 2 ? "TnEndptGenoProbe" : "EndpointGeno1");
        // Read after the release and before the threads start, so the difference at the end counts
        // the loaders of this round alone.
        const int made = TEndPointGenotypingDLL::BindingsMadeForTests();
        // A starting gate: each thread reports itself ready and spins until go is set, so that
        // they all reach the library at nearly the same moment instead of one after the other as
        // they are created.
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        // The vector has its full size before the threads start and each thread writes only its
        // own element, so no lock is needed; the main thread reads it after the joins.
        std::vector<const TEndPointGenotypingDLL*> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (!go.load()) std::this_thread::yield();
                // Odd threads ask for the version first while even ones go straight to the
                // binding, so two different ways in compete to make the loader.
                if (i % 2) {
                    // The main thread's question for the version.
                    EXPECT_FALSE(CreateAlgorithm("EndPointGenotypingAlgorithm")->GetVersion().empty());
                }
                seen[i] = &TEndPointGenotypingDLL::Binding();
            });
        while (ready.load() < static_cast<int>(seen.size())) std::this_thread::yield();
        go = true;
        for (std::thread& t : threads) t.join();
        // Exactly one loader was made, and below, the eight recorded addresses fall together into
        // one: nobody was handed another object.
        EXPECT_EQ(TEndPointGenotypingDLL::BindingsMadeForTests() - made, 1) << "round " << round;
        EXPECT_EQ(std::set<const TEndPointGenotypingDLL*>(seen.begin(), seen.end()).size(), 1u) << "round " << round;
    }
}

// The real library through the binding: a made run's clusters come back as their calls.
TEST_F(EndptGenoBindingTest, TheEndpointGenotypingLibraryCallsAMadeRun) {
    // Replaces the probe chosen by SetUp; TearDown selects this name again in any case.
    UseLibrary("EndpointGeno1");
    // Three clusters at 12, 45 and 77 degrees, followed by the number of negatives, 6.
    const TnTest::TGenotypeRun run = TnTest::MakeGenotypeRun({{12, 20, 0.9}, {45, 15, 0.7}, {77, 20, 0.85}}, 6);
    TAlgorithmCase c;
    for (std::size_t k = 0; k < run.X.size(); ++k) {
        c.Flors.push_back({run.X[k], run.Y[k]});
        // Class 0 for all samples: no standards are given, so the library has to find the clusters
        // from the fluorescences alone.
        c.Classes.push_back(0);
        c.Names.push_back("S" + std::to_string(k));
    }
    Intf<IEndPointGenotypingAlgorithm> a = NewAlgorithm(c, rHydrolix);
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    // Indexed by the run's truth: 1, 2 and 3 are the clusters in the order given above and 4 is a
    // negative. Entry 0 only fills the place before them.
    const TEndptGenoCall byTruth[] = {epgcNone, epgcWT, epgcHet, epgcVar, epgcNeg};
    ASSERT_EQ(a->GetCall().size(), run.X.size());
    for (std::size_t k = 0; k < run.X.size(); ++k) EXPECT_EQ(a->GetCall()[k], byTruth[run.Truth[k]]) << k;
    EXPECT_FALSE(a->GetVersion().empty());
}

// Takes away one converted input at a time. Calculate must then answer false with its text and
// without raising, and it must stop before it turns to the library.
TEST(EndptGenoMissingInput, AnInputWithoutArrayGivesTheTextAndTheLibraryIsNotCalled) {
    struct TCase {
        const char* Conversion;
        // Which use of the conversion is dropped, counted from 1: the second FloatMatrixToMxMatrix
        // is the baselines, the second DoubleToPMxArray the maximum samples.
        int At;
    };
    // The two matrices (end-point fluorescences, baselines), the chemistry and the maximum samples, the standard
    // classes, the names and the debug file name.
    const TCase cases[] = {{"FloatMatrixToMxMatrix", 1}, {"FloatMatrixToMxMatrix", 2}, {"DoubleToPMxArray", 1},
                           {"DoubleToPMxArray", 2},      {"FloatArrayToMxMatrix", 1},   {"StringArrayToMxArray", 1},
                           {"StringToMxArray", 1}};
    TnTest::TServiceHarness framework;
    ResetMathBridgeForTests();
    // This bridge takes the place of the usual matrix service, so this test does its own setting
    // up and clearing away instead of using the fixture.
    framework.Load("TnInputDroppingBridge");
    TEndPointGenotypingDLL::Release();
    TEndPointGenotypingDLL::SetFileNameForTests("TnEndptGenoProbeMissing"); // a call would raise
    for (const TCase& c : cases) {
        // Drop, DropAt and Seen are static and carry over from case to case, so all three are set
        // anew before each calculation.
        TInputDroppingBridge::Drop = c.Conversion;
        TInputDroppingBridge::DropAt = c.At;
        TInputDroppingBridge::Seen.clear();
        Intf<IEndPointGenotypingAlgorithm> a =
            Rtl::As<IEndPointGenotypingAlgorithm>(CreateAlgorithm("EndPointGenotypingAlgorithm"));
        // Classes and names stay unset on purpose. They are converted all the same, as the cases
        // that drop those conversions show.
        a->SetEPFlors(MatrixOf({{1, 2}}));
        a->SetBaseline(MatrixOf({{0, 0}}));
        // Starts as true, so that a Calculate that raises fails the check for false as well as the
        // one for no exception.
        bool calculated = true;
        EXPECT_NO_THROW(calculated = a->Calculate()) << c.Conversion << " " << c.At;
        EXPECT_FALSE(calculated) << c.Conversion << " " << c.At;
        EXPECT_EQ(a->GetErrorMessage(), "Algorithm input not set.") << c.Conversion << " " << c.At;
        EXPECT_TRUE(a->GetCall().empty());
    }
    // Nothing dropped: the library is called (and here cannot be loaded).
    TInputDroppingBridge::Drop.clear();
    Intf<IEndPointGenotypingAlgorithm> a =
        Rtl::As<IEndPointGenotypingAlgorithm>(CreateAlgorithm("EndPointGenotypingAlgorithm"));
    // The counter-check: with every input in place the missing library does raise. The cases above
    // therefore stopped before the binding and did not merely pass unnoticed.
    EXPECT_THROW(a->Calculate(), EMatLabExpModel);
    // The name is state of the process and no fixture restores it here, so it is put back by hand
    // for the tests that follow.
    TEndPointGenotypingDLL::SetFileNameForTests("EndpointGeno1");
    ResetMathBridgeForTests();
}

// ---- the calculator, on an experiment of the analysis tests' family

// The samples of a calculation, by location: X and Y (with the probe library X is the call value answered and Y
// the score), the standard class and the name; the included locations in the order added.
struct TSamples {
    // The first three vectors are indexed by location and must be equally long; Included holds
    // locations that point into them.
    std::vector<std::vector<double>> Flors;
    std::vector<std::int32_t> Groups;
    std::vector<std::string> Names;
    // The order counts: it is the order in which the samples reach the library.
    std::vector<std::int32_t> Included;
    TReagent Reagent = rVeltra;
};
// Makes samples whose results can be worked out from the location: X and class are l % 5 and the
// score is 0.1 * (l + 1). Location 6 has X = 1, score 0.7, class 1 and the name "S6".
TSamples SamplesOf(std::int32_t count, std::vector<std::int32_t> included) {
    TSamples s;
    for (std::int32_t l = 0; l < count; ++l) {
        s.Flors.push_back({static_cast<double>(l % 5), 0.1 * (l + 1)});
        s.Groups.push_back(l % 5);
        s.Names.push_back("S" + std::to_string(l));
    }
    s.Included = std::move(included);
    return s;
}

// Adds an experiment model to the binding fixture, so that the calculator runs on inputs filled by
// a real analysis while the probe still answers the calls.
class EndptGenoCalcTest : public EndptGenoBindingTest {
protected:
    // The schema is loaded before the model that uses it, and the kit's types are registered once
    // both are there. The bridge and the probe come last, from the base fixture.
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        RegisterKitSampleAnalysisTypes();
        // Both values are static and may hold what an earlier test left, so they are set for every
        // test.
        TKitChannelAnalysis::Excluded.clear();
        TKitRun::ProgramCount = 2;
        EndptGenoBindingTest::SetUp();
    }
    // Goes backwards: the experiments are released while their types are still registered and the
    // service is alive, and only then does the base fixture take down the bridge.
    void TearDown() override {
        Experiments.clear();
        UnregisterKitSampleAnalysisTypes();
        Service = nullptr;
        EndptGenoBindingTest::TearDown();
    }
    // An experiment of that many samples with a channel analysis over its default subset.
    TKitChannelAnalysis* NewAnalysis(std::int32_t samples) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        // Keeps the experiment alive until TearDown, since both Experiment and the returned
        // analysis are plain pointers into it.
        Experiments.push_back(root);
        WriteKitAcquisitions(e, samples);
        Experiment = e;
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The two casts choose one path to IInterface, starting from the experiment's own
        // interface.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
        return ObjectOf<TKitChannelAnalysis>(a);
    }
    // The index counts among the active channels of the experiment made last, so after a second
    // NewAnalysis the channels are those of the new one.
    Intf<IChannel> Channel(std::int32_t index) {
        return Rtl::As<IChannelList>(Experiment->Run()->Format)->GetActiveItems(index);
    }
    static Intf<ICalculator> NewCalculator() { return CreateCalculator("TEndptGenoCalc"); }
    // An input of the analysis (wild-type channel 0), mutant channel 1, with the samples; positions are the
    // locations (the default subset's sample list holds every position in order).
    Intf<ICalcInput> NewInput(ICalculator* calculator, TKitChannelAnalysis* a, const TSamples& s) {
        Intf<ICalcInput> input = calculator->CreateInput();
        a->SetCalcInputs(input.get());
        Fill(input.get(), s);
        return input;
    }
    // Writes the samples into an input. Apart from the mutant channel and reagent it only adds, so
    // call it once for each input.
    void Fill(ICalcInput* input, const TSamples& s) {
        Intf<IEndptGenoInput> g = Rtl::As<IEndptGenoInput>(Intf<ICalcInput>(input));
        g->SetMutNumerator(Channel(1).get());
        std::vector<std::vector<double>> base;
        // Baselines that reveal the location: location 6 has {16, 20}, location 2 has {12, 20}.
        for (std::size_t l = 0; l < s.Flors.size(); ++l) base.push_back({10.0 + static_cast<double>(l), 20});
        // With no fluorescences neither matrix is set, which the readiness test uses to make an
        // input lacking both.
        if (!s.Flors.empty()) {
            g->SetEpFluors(MatrixOf(s.Flors));
            g->SetSampleBaselines(MatrixOf(base));
        }
        for (std::size_t l = 0; l < s.Groups.size(); ++l) {
            g->GetSampleGroups()->AddInteger(s.Groups[l]);
            g->GetSampleNames()->Add(s.Names[l]);
            // Position and location are the same number here, so results by position can be
            // checked against samples by location.
            g->GetSamplePositionList()->AddInteger(static_cast<std::int32_t>(l));
        }
        for (std::int32_t l : s.Included) g->GetIncludedLocations()->AddInteger(l);
        g->SetReagent(s.Reagent);
    }
    static Intf<IEndptGenoDataOutput> Calculate(ICalculator* calculator, ICalcInput* input) {
        return Rtl::As<IEndptGenoDataOutput>(calculator->Calculate(input));
    }
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
    // The experiment made last, owned by Experiments; it is valid only until TearDown clears that
    // list.
    TKitExperiment* Experiment = nullptr;
};

TEST_F(EndptGenoCalcTest, EveryPositionOfTheSubsetGetsADatumAndTheIncludedOnesTheirCalls) {
    TKitChannelAnalysis* a = NewAnalysis(8);
    Intf<ICalculator> calculator = NewCalculator();
    // Neither sorted nor complete, so that order and gaps both show: positions 1, 4 and 7 are left
    // out.
    const std::vector<std::int32_t> included = {6, 0, 3, 5, 2};
    Intf<IEndptGenoDataOutput> out = Calculate(calculator.get(), NewInput(calculator.get(), a, SamplesOf(8, included)).get());
    ASSERT_TRUE(out);
    ASSERT_EQ(out->GetCount(), 8);
    EXPECT_FALSE(out->GetHasCalculationError());
    EXPECT_EQ(out->GetCalculationError(), "");
    // Indexed by X, which is p % 5: position 6 has X = 1 and so the call epgcWT.
    const TEndptGenoCall callOfValue[] = {epgcUnknown, epgcWT, epgcHet, epgcVar, epgcNeg};
    for (std::int32_t p = 0; p < 8; ++p) {
        Intf<IEndptGenoData> d = out->GetData(p);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->GetPosition(), p);
        EXPECT_EQ(d->GetError(), "");
        const bool in = std::find(included.begin(), included.end(), p) != included.end();
        // Left-out positions still have a datum, but with no data, the call epgcNone and score 0.
        EXPECT_EQ(d->GetHasData(), in) << p;
        EXPECT_EQ(d->GetCall(), in ? callOfValue[p % 5] : epgcNone) << p;
        EXPECT_DOUBLE_EQ(d->GetScore(), in ? 0.1 * (p + 1) : 0.0) << p;
        // Only epgcNeg counts as not positive, so a position without a call is positive too. Here
        // position 4, the one with X = 4, is left out, and the answer is true for all eight.
        EXPECT_EQ(d->GetIsPositive(), d->GetCall() != epgcNeg) << p;
    }
    // The library got the included samples in list order: X, Y by columns, their baselines, classes and names.
    const TProbeSeen seen = ProbeSeen();
    // The first included sample is location 6: X = 1, Y = 0.1 * 7, baselines 16 and 20, class 1.
    // The last is location 2 with class 2. The product is written out because exact equality needs
    // the same arithmetic as in SamplesOf.
    EXPECT_EQ(std::vector<double>(seen.V, seen.V + 14),
              (std::vector<double>{2, 5, 2, 5, 1, 96, 5, 1, 0.1 * 7, 16, 20, 1, 2, 5}));
    EXPECT_STREQ(seen.Names, "S6|S0|S3|S5|S2");
    // Goes from the interface to the object behind it, since the reduced lists are not offered by
    // ICalculator.
    auto* calc = dynamic_cast<TEndptGenoCalc*>(Rtl::As<IVodRoot>(calculator)->GetObject());
    ASSERT_NE(calc, nullptr);
    // The classes of locations 6, 0, 3, 5, 2 in that order: l % 5 gives 1, 0, 3, 0, 2.
    EXPECT_EQ(calc->GetSampleGroups()->GetAsString(), "1, 0, 3, 0, 2");
    ASSERT_EQ(calc->GetSampleBaselines().Length(), 5);
    // The last included sample is location 2, whose baseline is 10 + 2.
    EXPECT_EQ(calc->GetSampleBaselines()[4][0], 12);
}

TEST_F(EndptGenoCalcTest, MutantChannelIndexesAmongTheActiveChannels) {
    TKitChannelAnalysis* a = NewAnalysis(4);
    struct TCase {
        std::int32_t Numerator;
        std::int32_t Denominator; // -1: none
    };
    for (const TCase& c : {TCase{1, -1}, TCase{2, -1}, TCase{1, 2}, TCase{2, 1}}) {
        // A new calculator for each case, so that the indexes come from a calculation of this
        // input and not from results kept earlier.
        Intf<ICalculator> calculator = NewCalculator();
        Intf<ICalcInput> input = NewInput(calculator.get(), a, SamplesOf(4, {0, 1, 2, 3}));
        Intf<IEndptGenoInput> g = Rtl::As<IEndptGenoInput>(input);
        g->SetMutNumerator(Channel(c.Numerator).get());
        // Without a denominator the input keeps none, and the calculator reports the index -1.
        if (c.Denominator >= 0) g->SetMutDenominator(Channel(c.Denominator).get());
        ASSERT_TRUE(Calculate(calculator.get(), input.get()));
        auto* calc = dynamic_cast<TEndptGenoCalc*>(Rtl::As<IVodRoot>(calculator)->GetObject());
        EXPECT_EQ(calc->GetMutNumeratorIndex(), c.Numerator);
        EXPECT_EQ(calc->GetMutDenominatorIndex(), c.Denominator);
        EXPECT_EQ(calc->NumeratorIndex(), 0);
    }
}

// The check does not stop at the first fault: it lists the missing parts in a fixed order
// (included samples, mutant channel, baselines, fluorescences), joined by a line break and a
// space.
TEST_F(EndptGenoCalcTest, ReadinessCollectsEveryMissingPartInOrder) {
    TKitChannelAnalysis* a = NewAnalysis(4);
    // The channel belongs to another detection format, so it is a valid object that is not among
    // the experiment's active channels. It has to be reported like a missing mutant channel.
    Intf<IDetectionFormat> other =
        Rtl::As<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, "Other format"));
    Intf<IChannel> foreign = Rtl::As<IChannelList>(other)->AddNewChannel("Foreign dye");
    foreign->SetEmissionWL(900);
    foreign->SetExcitationWL(850);
    enum TChange { cNone, cNoIncluded, cNoMutant, cForeignMutant, cForeignDenominator, cNoMatrices, cNoFlors,
                   cNoBaselines, cNothing, cNoMutantNoBaselines, cNoProgram };
    struct TCase {
        TChange Change;
        bool Ready;
        const char* Message;
    };
    const TCase cases[] = {
        {cNone, true, ""},
        {cNoIncluded, false, "No included samples"},
        {cNoMutant, false, "Mutant channel not set correctly"},
        {cForeignMutant, false, "Mutant channel not set correctly"},
        {cForeignDenominator, false, "Mutant channel not set correctly"},
        {cNoBaselines, false, "No baseline values"},
        {cNoFlors, false, "No end point fluorescences"},
        {cNoMatrices, false, "No baseline values\r\n No end point fluorescences"},
        {cNoMutantNoBaselines, false, "Mutant channel not set correctly\r\n No baseline values"},
        {cNothing, false,
         "No included samples\r\n Mutant channel not set correctly\r\n No baseline values\r\n No end point "
         "fluorescences"},
        // Its own parts in place, the input answers what its base finds missing.
        {cNoProgram, false, "No Valid Program No"},
    };
    for (const TCase& c : cases) {
        Intf<ICalculator> calculator = NewCalculator();
        // The steps of NewInput are done one by one here, because some cases change the samples
        // before Fill and others change the input after it.
        Intf<ICalcInput> input = calculator->CreateInput();
        a->SetCalcInputs(input.get());
        TSamples s = SamplesOf(4, {0, 2});
        if (c.Change == cNoIncluded || c.Change == cNothing) s.Included.clear();
        // Without fluorescences Fill sets neither matrix, so both are reported, the baselines
        // first.
        if (c.Change == cNoMatrices || c.Change == cNothing) s.Flors.clear();
        Fill(input.get(), s);
        Intf<IEndptGenoInput> g = Rtl::As<IEndptGenoInput>(input);
        if (c.Change == cNoMutant || c.Change == cNothing || c.Change == cNoMutantNoBaselines) g->SetMutNumerator(nullptr);
        if (c.Change == cForeignMutant) g->SetMutNumerator(foreign.get());
        if (c.Change == cForeignDenominator) g->SetMutDenominator(foreign.get());
        if (c.Change == cNoFlors) g->SetEpFluors(TtcFloatMatrix());
        if (c.Change == cNoBaselines || c.Change == cNoMutantNoBaselines) g->SetSampleBaselines(TtcFloatMatrix());
        // Set after the analysis filled in its program, so only the part checked by the base input
        // is wrong.
        if (c.Change == cNoProgram) Rtl::As<IProgramCalcInput>(input)->SetProgramNo(-1);
        // A text from before must not survive: the ready case has to end with an empty message.
        std::string message = "stale";
        EXPECT_EQ(Rtl::As<ICalcInputImpl>(input)->ReadyToCalculate(message), c.Ready) << c.Change;
        EXPECT_EQ(message, c.Message) << c.Change;
    }
}

// Each case calculates a base input and then a changed copy with the same calculator. An unchanged
// call count of the probe means the kept results were used.
TEST_F(EndptGenoCalcTest, EqualInputsReuseTheResultsWithinTheTolerance) {
    TKitChannelAnalysis* a = NewAnalysis(4);
    struct TCase {
        const char* What;
        std::function<void(TSamples&)> Change;
        bool Same;
    };
    // The limit is relative, with a divisor of at least 1. 1000 against 1000.5 differs by 0.0005
    // and passes, 1002 by 0.002 and does not. For 0.2 the plain difference counts: 0.0009 passes
    // and 0.0011 does not, though divided by 0.2 even 0.0009 would be 0.0045.
    const TCase cases[] = {
        {"nothing changed", [](TSamples&) {}, true},
        {"1000 and 1000.5", [](TSamples& s) { s.Flors[1][0] = 1000.5; }, true},
        {"1000 and 1002", [](TSamples& s) { s.Flors[1][0] = 1002; }, false},
        {"0.2 and 0.2009 (the divisor at least 1)", [](TSamples& s) { s.Flors[2][1] = 0.2009; }, true},
        {"0.2 and 0.2011", [](TSamples& s) { s.Flors[2][1] = 0.2011; }, false},
        {"names differing in case", [](TSamples& s) { s.Names[0] = "s0"; }, false},
        {"another class", [](TSamples& s) { s.Groups[3] = 4; }, false},
        {"another reagent", [](TSamples& s) { s.Reagent = rHydrolix; }, false},
        {"included in another order", [](TSamples& s) { s.Included = {1, 0, 2, 3}; }, false},
        {"one sample fewer", [](TSamples& s) { s.Included = {0, 1, 2}; }, false},
        {"one more row", [](TSamples& s) {
             // The new location 4 is not included, so the library would get the same samples; the
             // inputs still count as different.
             s.Flors.push_back({1, 1});
             s.Groups.push_back(0);
             s.Names.push_back("S4");
         }, false},
    };
    TSamples base = SamplesOf(4, {0, 1, 2, 3});
    // Sets the two values the tolerance cases vary: a large X at location 1 and a small Y at
    // location 2.
    base.Flors[1][0] = 1000;
    base.Flors[2][1] = 0.2;
    for (const TCase& c : cases) {
        // A new calculator starts without kept results, so only the base calculated next can match
        // the changed input.
        Intf<ICalculator> calculator = NewCalculator();
        ASSERT_TRUE(Calculate(calculator.get(), NewInput(calculator.get(), a, base).get()));
        TSamples changed = base;
        c.Change(changed);
        const int before = ProbeSeen().Calls;
        Intf<IEndptGenoDataOutput> out = Calculate(calculator.get(), NewInput(calculator.get(), a, changed).get());
        ASSERT_TRUE(out) << c.What;
        EXPECT_EQ(ProbeSeen().Calls == before, c.Same) << c.What;
    }
    // The mutant channels count by their filters: both empty or both set alike.
    struct TChannelCase {
        std::int32_t Numerator, Denominator;
        bool Same;
    };
    // The base has mutant channel 1 and no denominator. The first case repeats that, the second
    // has another numerator, the third a denominator on one side only.
    for (const TChannelCase& c : {TChannelCase{1, -1, true}, TChannelCase{2, -1, false}, TChannelCase{1, 2, false}}) {
        Intf<ICalculator> calculator = NewCalculator();
        ASSERT_TRUE(Calculate(calculator.get(), NewInput(calculator.get(), a, base).get()));
        Intf<ICalcInput> input = NewInput(calculator.get(), a, base);
        Intf<IEndptGenoInput> g = Rtl::As<IEndptGenoInput>(input);
        g->SetMutNumerator(Channel(c.Numerator).get());
        if (c.Denominator >= 0) g->SetMutDenominator(Channel(c.Denominator).get());
        const int before = ProbeSeen().Calls;
        ASSERT_TRUE(Calculate(calculator.get(), input.get()));
        EXPECT_EQ(ProbeSeen().Calls == before, c.Same) << c.Numerator << " " << c.Denominator;
    }
}

// Results are kept for the included samples only and are put in their positions anew for each
// request, including a request that does not repeat the latest calculation.
TEST_F(EndptGenoCalcTest, ReusedResultsAreSpreadOverTheRequestingInputsPositions) {
    TKitChannelAnalysis* a = NewAnalysis(6);
    Intf<ICalculator> calculator = NewCalculator();
    // The second input lies between the first and its repetition, so the answer cannot come from
    // the latest results alone.
    const TSamples first = SamplesOf(6, {1, 2}), second = SamplesOf(6, {3, 4, 5});
    ASSERT_TRUE(Calculate(calculator.get(), NewInput(calculator.get(), a, first).get()));
    ASSERT_TRUE(Calculate(calculator.get(), NewInput(calculator.get(), a, second).get()));
    const int before = ProbeSeen().Calls;
    // A new input object with equal contents: the match is made by value, not by object.
    Intf<IEndptGenoDataOutput> again = Calculate(calculator.get(), NewInput(calculator.get(), a, first).get());
    // Fatal, because the checks below are about kept results and would say nothing if the library
    // had been called again.
    ASSERT_EQ(ProbeSeen().Calls, before); // answered from the kept results
    ASSERT_EQ(again->GetCount(), 6);
    for (std::int32_t p = 0; p < 6; ++p) {
        const bool in = p == 1 || p == 2;
        EXPECT_EQ(again->GetData(p)->GetHasData(), in) << p;
        EXPECT_EQ(again->GetData(p)->GetCall(), in ? static_cast<TEndptGenoCall>(p == 1 ? epgcWT : epgcHet) : epgcNone)
            << p;
    }
}

// A failure that the algorithm reports by returning false leaves the calculator as an exception
// with code 7075 and the severity of a warning.
TEST_F(EndptGenoCalcTest, LibraryFailuresRaise7075WarningsWithTheErrorPart) {
    TKitChannelAnalysis* a = NewAnalysis(4);
    struct TCase {
        std::int32_t Level;
        const char* Message;
    };
    for (const TCase& c : {TCase{91, "6275: the clusters could not be found"},
                           TCase{92, "the clusters could not be found"}}) {
        Intf<ICalculator> calculator = NewCalculator();
        Intf<ICalcInput> input = NewInput(calculator.get(), a, SamplesOf(4, {0, 1}));
        // The analysis input's sample maximum goes through to the library, where 91 and 92 choose
        // the probe's error.
        Rtl::As<ISubsetCalcInput>(input)->SetMaxPossibleSamples(c.Level);
        // Starting values that no expected outcome matches, so a calculation that raises nothing
        // fails all three checks.
        std::int32_t code = 0;
        TNelkoExceptionSeverity severity = NelkoES_Unknown;
        std::string message;
        try {
            calculator->Calculate(input.get());
        } catch (const ECalcException& e) {
            code = e.ErrorNo();
            severity = e.Severity();
            message = e.Message();
        }
        EXPECT_EQ(code, 7075) << c.Level;
        EXPECT_EQ(severity, NelkoES_Warning) << c.Level;
        // Only the error message is passed on: at level 92 the user message with its number does
        // not appear in the exception.
        EXPECT_EQ(message, c.Message) << c.Level;
    }
}

// Opens the calculator's output step to results of any kind.
class TOpenEndptGenoCalc : public TEndptGenoCalc {
    TN_CLASS(TOpenEndptGenoCalc, TEndptGenoCalc)
public:
    using TEndptGenoCalc::CreateOutput;
};

TEST_F(EndptGenoCalcTest, ForeignInputsAndResultsAreRefusedByName) {
    TKitChannelAnalysis* a = NewAnalysis(4);
    Intf<ICalculator> calculator = NewCalculator();
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calculator)->CalculatorName(), "TEndptGenoCalc");
    // A calculation input of a more general kind, without the genotyping interface.
    Intf<ICalcInput> plain(static_cast<ICalcInput*>(Rtl::New<TChannelCalcInput>()));
    // Filled by the analysis like any other, so that its kind is what the calculator objects to.
    a->SetCalcInputs(plain.get());
    std::int32_t code = 0;
    try {
        calculator->Calculate(plain.get());
    } catch (const ECalcException& e) {
        code = e.ErrorNo();
        EXPECT_EQ(e.Message(), "Input to TEndptGenoCalc.Calculate does not support the IEndptGenoInput interface");
    }
    // Checked after the try block, so the test also fails when nothing is raised.
    EXPECT_EQ(code, 1122);
    // CreateOutput is called directly, which allows results of a foreign kind to be passed in
    // without a calculation.
    Intf<TOpenEndptGenoCalc> open(Rtl::New<TOpenEndptGenoCalc>());
    Intf<ICalcResults> foreign(static_cast<ICalcResults*>(Rtl::New<TSampleResults>()));
    // The message carries the name of the actual class, here the derived one, while the calculator
    // above named itself TEndptGenoCalc.
    EXPECT_EQ(TnTest::MessageOf<ECalcException>([&] { open->CreateOutput(foreign.get()); }),
              "Internal storage used by TOpenEndptGenoCalc.Calculate does not support the IEndptGenoResults interface");
}

// Made runs through the real library: each sample gets the call of its generating cluster (below 30 degrees
// the X allele, above 60 the Y allele, between both), the negatives negative; one position left out has none.
TEST_F(EndptGenoCalcTest, MadeRunsGetTheCallsOfTheirGeneratingClusters) {
    UseLibrary("EndpointGeno1");
    struct TCase {
        std::vector<TnTest::TGenotypeCluster> Clusters;
        int Negatives;
        TReagent Reagent;
    };
    // The same three clusters are run with both reagents; the last case has no middle cluster, so
    // the library must not invent a heterozygous group.
    const TCase cases[] = {
        {{{12, 30, 0.9}, {45, 20, 0.7}, {77, 25, 0.85}}, 10, rHydrolix},
        {{{12, 30, 0.9}, {45, 20, 0.7}, {77, 25, 0.85}}, 10, rVeltra},
        {{{15, 25, 0.8}, {75, 25, 0.8}}, 8, rHydrolix},
    };
    for (const TCase& c : cases) {
        const TnTest::TGenotypeRun run = TnTest::MakeGenotypeRun(c.Clusters, c.Negatives);
        const auto n = static_cast<std::int32_t>(run.X.size());
        // One position more than there are samples; the last one, n, is never included.
        TKitChannelAnalysis* a = NewAnalysis(n + 1);
        // The call follows from the cluster's angle and not from its number: in the two-cluster
        // case cluster 2 lies at 75 degrees and is epgcVar, where counting would give epgcHet.
        const auto callOf = [&](int truth) {
            if (truth == 4) return epgcNeg;
            const double deg = c.Clusters[static_cast<std::size_t>(truth) - 1].AngleDeg;
            return deg < 30 ? epgcWT : (deg > 60 ? epgcVar : epgcHet);
        };
        TSamples s;
        s.Reagent = c.Reagent;
        for (std::int32_t k = 0; k <= n; ++k) {
            const bool made = k < n;
            // The extra location gets zeros to keep the lists equally long; it is not added to
            // Included.
            s.Flors.push_back({made ? run.X[k] : 0, made ? run.Y[k] : 0});
            // The first sample of every cluster a standard of its call's class, the last negative a control.
            std::int32_t group = 0;
            // A sample is the first of its cluster when its truth differs from that of the sample
            // before, which relies on the run listing each cluster in one piece. Its class is the
            // value of its call plus one.
            if (made && run.Truth[k] < 4 && (k == 0 || run.Truth[k - 1] != run.Truth[k]))
                group = static_cast<std::int32_t>(callOf(run.Truth[k])) + 1;
            // The last made sample is one of the negatives, which follow the clusters; as a
            // control it gets class 4.
            if (k == n - 1) group = 4;
            s.Groups.push_back(group);
            s.Names.push_back("S" + std::to_string(k));
            if (made) s.Included.push_back(k);
        }
        Intf<ICalculator> calculator = NewCalculator();
        Intf<IEndptGenoDataOutput> out;
        try {
            // A failure of the library comes as an exception here. It is turned into a test
            // failure with the message, which ends the test before the empty output is used.
            out = Calculate(calculator.get(), NewInput(calculator.get(), a, s).get());
        } catch (const ECalcException& e) {
            FAIL() << e.Message();
        }
        ASSERT_EQ(out->GetCount(), n + 1);
        for (std::int32_t k = 0; k < n; ++k) {
            EXPECT_EQ(out->GetData(k)->GetCall(), callOf(run.Truth[k])) << "sample " << k;
            EXPECT_TRUE(out->GetData(k)->GetHasData());
            if (run.Truth[k] < 4) {
                // The score has a lower bound for samples of a cluster only, 0.54 with rVeltra and
                // 0.6 with rHydrolix; negatives are checked by call alone.
                EXPECT_GE(out->GetData(k)->GetScore(), c.Reagent == rVeltra ? 0.54 : 0.6) << k;
            }
        }
        // Position n was not included, so it has a datum without data and no call.
        EXPECT_FALSE(out->GetData(n)->GetHasData());
        EXPECT_EQ(out->GetData(n)->GetCall(), epgcNone);
    }
}

} // namespace EndptGenoCalculationTests
