// Melt-curve genotyping: the binding of the melt-genotyping library on a probe library of the test's own (what
// the entry is given, its answers read back, its error text, a missing library) and on the real library.

#include "analysis/melting/meltgeno/DLLMeltTyperAlgorithm.h"
#include "analysis/melting/meltgeno/intMeltGeno.h"
#include "analysis/melting/meltgeno/intMeltTyperAlgorithm.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/intMatLabService.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace MeltGenoTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace MeltGenoModel;
using namespace MeltModel;
using TVec = std::vector<double>;

TtcDoubleArray ArrayOf(const TVec& v) { return TtcDoubleArray::FromSpan(v); }
TtcFloatMatrix MatrixOf(const std::vector<TVec>& rows) {
    TtcFloatMatrix m;
    m.SetLength(static_cast<std::ptrdiff_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) m[static_cast<std::ptrdiff_t>(i)] = ArrayOf(rows[i]);
    return m;
}
TVec VectorOf(const TtcDoubleArray& a) { return {a.begin(), a.end()}; }
std::vector<int> IntsOf(const TtcIntegerArray& a) { return {a.begin(), a.end()}; }

// ---- the probe library

const std::string Probe = "TnMeltTyperProbe";

void* ProbeHandle() {
    static void* h = [] {
        const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + Probe + ".so");
        return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }();
    return h;
}
template <class F> F ProbeFn(const char* name) {
    void* h = ProbeHandle();
    return h ? reinterpret_cast<F>(dlsym(h, name)) : nullptr;
}

// Output k of the next answer: rows x cols values in column order, or a text.
void Script(int k, const TVec& values, int rows, int cols) {
    ProbeFn<void (*)(int, const double*, int, int, const char*)>("TnMeltTyperProbeScript")(k, values.data(), rows, cols,
                                                                                           nullptr);
}
void ScriptText(int k, const std::string& text) {
    ProbeFn<void (*)(int, const double*, int, int, const char*)>("TnMeltTyperProbeScript")(k, nullptr, 0, 0,
                                                                                           text.c_str());
}
struct TInputSeen {
    bool Present = false, IsText = false;
    double Rows = -1, Cols = -1;
    std::string Text;
    TVec Values;
    int Calls = 0;
};
TInputSeen InputSeen(int i) {
    double head[5] = {};
    char text[512] = {};
    TVec values(4096);
    const int n = ProbeFn<int (*)(int, double*, char*, int, double*, int)>("TnMeltTyperProbeInput")(i, head, text, 512,
                                                                                                   values.data(), 4096);
    TInputSeen s;
    s.Calls = static_cast<int>(head[4]);
    if (n < 0) return s;
    s.Present = head[0] != 0;
    s.Rows = head[1];
    s.Cols = head[2];
    s.IsText = head[3] != 0;
    s.Text = text;
    values.resize(static_cast<std::size_t>(std::min(n, 4096)));
    s.Values = values;
    return s;
}

void UseLibrary(const std::string& name) {
    TMeltTyperDLL::ResetForTests();
    TMeltTyperDLL::SetFileNameForTests(name);
}

// The answer for three samples (one row each, as the library gives it): groups 1.0, 2.5, 3.5, scores 10, 11,
// 12, resolutions 0.1, 0.2, 0.3; two groups; standards rows 1 and 3; the window 61 to 89; no error.
void ScriptAnswer() {
    Script(0, {1.0, 2.5, 3.5, 10, 11, 12, 0.1, 0.2, 0.3}, 3, 3);
    Script(1, {2.0}, 1, 1);
    Script(2, {1, 3}, 1, 2);
    Script(3, {61, 89}, 1, 2);
    ScriptText(4, "");
}

Rtl::Intf<IMeltTyperAlgorithm> NewMeltTyper() {
    return Rtl::As<IMeltTyperAlgorithm>(CreateAlgorithm("MeltTyperAlgorithm"));
}

// Four samples on a three-point axis, without standards unless given.
void SetInputs(IMeltTyperAlgorithm* a, const TtcFloatMatrix& stdTemps = {}, const TtcFloatMatrix& stdFlors = {}) {
    a->SetSmoothTemps(ArrayOf({60, 61, 62}));
    a->SetSmoothFlors(MatrixOf({{10, 9, 8}, {20, 19, 18}, {30, 29, 28}, {40, 39, 38}}));
    a->SetMeltNoise(ArrayOf({0.25, 0.5, 0.75, 1.0}));
    a->SetCall({mdcPositive, mdcNegative, mdcWeaklyPositive, mdcNone});
    a->SetTm(MatrixOf({{70, 0}, {71, 80}, {72, 0}, {73, 0}}));
    a->SetHeight(MatrixOf({{1, 0}, {2, 3}, {4, 0}, {5, 0}}));
    a->SetStdTemps(stdTemps);
    a->SetStdFlors(stdFlors);
    a->SetMinTemp(60);
    a->SetMaxTemp(90);
    a->SetThreshold(0.7);
    a->SetResolution(0.1);
    a->SetSensitivity(1.0);
    a->SetMaxPossibleSamples(384);
}

class MeltTyperBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        ASSERT_TRUE(ProbeHandle());
        UseLibrary(Probe);
        Live = mclLiveArrayCount();
    }
    void TearDown() override {
        EXPECT_EQ(mclLiveArrayCount(), Live) << "arrays left alive";
        UseLibrary("MeltGenotyper2");
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    static bool LockIsFree(IMatLabService* bridge) {
        bool free = false;
        std::thread t([&] {
            Core::TCriticalSection* lock = bridge->GetMatLabController();
            free = lock->TryEnter();
            if (free) lock->Leave();
        });
        t.join();
        return free;
    }
    TnTest::TServiceHarness Framework;
    Rtl::Intf<IMatLabService> Bridge;
    long Live = 0;
};

TEST(MeltGenoVocabulary, SensitivitiesAreOneByteOrdinals) {
    EXPECT_EQ(sizeof(TgtSensitivity), 1u);
    EXPECT_EQ(static_cast<int>(gsNormal), 0);
    EXPECT_EQ(static_cast<int>(gsHigh), 1);
}

TEST_F(MeltTyperBindingTest, TheEntryIsGivenItsFourteenInputsInOrderWithSamplesAsColumns) {
    ScriptAnswer();
    Rtl::Intf<IMeltTyperAlgorithm> a = NewMeltTyper();
    SetInputs(a.get());
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    struct TCase {
        int Input;
        double Rows, Cols;
        TVec Values;
    };
    const TCase cases[] = {
        {0, 3, 1, {60, 61, 62}},
        {1, 3, 4, {10, 9, 8, 20, 19, 18, 30, 29, 28, 40, 39, 38}},
        {2, 4, 1, {0.25, 0.5, 0.75, 1.0}},
        // Positive, negative, weakly positive, no call.
        {3, 1, 4, {1.0, -1.0, 0.0, 0.0}},
        {4, 2, 4, {70, 0, 71, 80, 72, 0, 73, 0}},
        {5, 2, 4, {1, 0, 2, 3, 4, 0, 5, 0}},
        // No standards: empty matrices, never missing arguments.
        {6, 0, 0, {}},
        {7, 0, 0, {}},
        {8, 1, 2, {60.0, 90.0}},
        {9, 1, 1, {0.7}},
        {10, 1, 1, {0.1}},
        {11, 1, 1, {1.0}},
        {12, 1, 1, {384.0}},
    };
    for (const TCase& c : cases) {
        const TInputSeen s = InputSeen(c.Input);
        EXPECT_TRUE(s.Present) << c.Input;
        EXPECT_EQ(s.Rows, c.Rows) << c.Input;
        EXPECT_EQ(s.Cols, c.Cols) << c.Input;
        EXPECT_EQ(s.Values, c.Values) << c.Input;
    }
    const TInputSeen debug = InputSeen(13);
    // No debug folder configured: the input is there, and empty.
    EXPECT_TRUE(debug.Present);
    EXPECT_EQ(debug.Rows * debug.Cols, 0);
    EXPECT_EQ(debug.Text, "");
    EXPECT_EQ(InputSeen(14).Present, false);
    // Standards: one row of temperatures and one curve per standard, one column each.
    SetInputs(a.get(), MatrixOf({{60, 61, 62}}), MatrixOf({{5, 4, 3}, {6, 5, 4}}));
    a->SetSensitivity(3.0);
    ASSERT_TRUE(a->Calculate());
    EXPECT_EQ(InputSeen(6).Rows, 3);
    EXPECT_EQ(InputSeen(6).Cols, 1);
    EXPECT_EQ(InputSeen(7).Values, (TVec{5, 4, 3, 6, 5, 4}));
    EXPECT_EQ(InputSeen(11).Values, TVec{3.0});
}

TEST_F(MeltTyperBindingTest, TheAnswerGivesGroupsByTheNearestEvenNumberScoresResolutionsStandardsAndWindow) {
    Rtl::Intf<IMeltTyperAlgorithm> a = NewMeltTyper();
    // Nothing calculated yet: the rows and the window are out of range.
    EXPECT_THROW(a->GetGroup(), Rtl::ERangeError);
    EXPECT_THROW(a->GetOutMinTemp(), Rtl::ERangeError);
    ScriptAnswer();
    SetInputs(a.get());
    ASSERT_TRUE(a->Calculate());
    EXPECT_EQ(IntsOf(a->GetGroup()), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(VectorOf(a->GetScore()), (TVec{10, 11, 12}));
    EXPECT_EQ(VectorOf(a->GetResolution()), (TVec{0.1, 0.2, 0.3}));
    EXPECT_EQ(a->GetNumGroups(), 2);
    EXPECT_EQ(IntsOf(a->GetStdSet()), (std::vector<int>{1, 3}));
    EXPECT_EQ(a->GetOutMinTemp(), 61);
    EXPECT_EQ(a->GetOutMaxTemp(), 89);
    EXPECT_EQ(a->GetSampleInfo().Length(), 3);
    // Two rows only: the resolution row is out of range, the others are there.
    Script(0, {1.0, 2.0, 10, 11}, 2, 2);
    Script(3, {61}, 1, 1);
    ASSERT_TRUE(a->Calculate());
    EXPECT_EQ(IntsOf(a->GetGroup()), (std::vector<int>{1, 2}));
    EXPECT_THROW(a->GetResolution(), Rtl::ERangeError);
    EXPECT_EQ(a->GetOutMinTemp(), 61);
    EXPECT_THROW(a->GetOutMaxTemp(), Rtl::ERangeError);
}

TEST_F(MeltTyperBindingTest, AnErrorTextIsTheMessageAndKeepsTheLastResults) {
    Rtl::Intf<IMeltTyperAlgorithm> a = NewMeltTyper();
    ScriptAnswer();
    SetInputs(a.get());
    ASSERT_TRUE(a->Calculate());
    Script(0, {9, 9, 9}, 3, 1);
    Script(1, {7}, 1, 1);
    Script(2, {2}, 1, 1);
    Script(3, {50, 51}, 1, 2);
    ScriptText(4, "Error 3: Too few curves");
    EXPECT_FALSE(a->Calculate());
    EXPECT_EQ(a->GetErrorMessage(), "Error 3: Too few curves");
    EXPECT_EQ(IntsOf(a->GetGroup()), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(a->GetNumGroups(), 2);
    EXPECT_EQ(IntsOf(a->GetStdSet()), (std::vector<int>{1, 3}));
    EXPECT_EQ(a->GetOutMaxTemp(), 89);
    EXPECT_TRUE(LockIsFree(Bridge.get()));
}

TEST_F(MeltTyperBindingTest, AMissingLibraryRaises6000LeavesTheLockAndNoArraysAndIsTriedAgain) {
    ScriptAnswer();
    UseLibrary("TnMeltTyperProbeMissing");
    Rtl::Intf<IMeltTyperAlgorithm> a = NewMeltTyper();
    SetInputs(a.get());
    const long live = mclLiveArrayCount();
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::int32_t code = 0;
        try {
            a->Calculate();
        } catch (const EMatLabExpModel& e) {
            code = e.ErrorNo();
        }
        EXPECT_EQ(code, 6000);
        EXPECT_EQ(mclLiveArrayCount(), live);
        EXPECT_TRUE(LockIsFree(Bridge.get()));
    }
    UseLibrary(Probe);
    EXPECT_TRUE(a->Calculate());
    EXPECT_EQ(a->GetVersion(), "2.0.7-probe");
}

TEST_F(MeltTyperBindingTest, TheRealLibraryPutsTwoGenotypesInTwoGroupsAndReplicatesTogether) {
    UseLibrary("MeltGenotyper2");
    TMeltTyperDLL::Binding();
    Live = mclLiveArrayCount();
    TVec T;
    for (int j = 0; j < 128; ++j) T.push_back(60.0 + 30.0 * j / 127.0);
    std::vector<TVec> curves;
    for (int rep = 0; rep < 4; ++rep) {
        curves.push_back(TnTest::MeltModel::Curve({{78, 1.0, 1.0}}, T, static_cast<unsigned>(rep), 0));
        curves.push_back(TnTest::MeltModel::Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, static_cast<unsigned>(10 + rep), 0));
    }
    Rtl::Intf<IMeltTyperAlgorithm> a = NewMeltTyper();
    a->SetSmoothTemps(ArrayOf(T));
    a->SetSmoothFlors(MatrixOf(curves));
    a->SetMeltNoise(ArrayOf(TVec(8, 0.0005)));
    a->SetCall(TMeltDetectorCallArray(8, mdcPositive));
    a->SetTm({});
    a->SetHeight({});
    a->SetMinTemp(0);
    a->SetMaxTemp(0);
    a->SetThreshold(0.7);
    a->SetResolution(0.1);
    a->SetSensitivity(1.0);
    a->SetMaxPossibleSamples(384);
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    // The library keeps arrays of its own from its first call; every later call leaves none behind.
    Live = mclLiveArrayCount();
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    EXPECT_EQ(a->GetNumGroups(), 2);
    const std::vector<int> groups = IntsOf(a->GetGroup());
    ASSERT_EQ(groups.size(), 8u);
    for (std::size_t s = 2; s < 8; ++s) EXPECT_EQ(groups[s], groups[s % 2]) << s;
    EXPECT_NE(groups[0], groups[1]);
    EXPECT_FALSE(a->GetVersion().empty());
}

} // namespace MeltGenoTests
