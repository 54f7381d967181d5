// Colour compensation through the real libraries: the cube swap, a synthetic calibration run (water and one dye
// per channel, a known crosstalk matrix over a melt ramp) checked and made into a data set, an experiment
// compensated with it recovering the known dye amounts, coefficients and gains made into a data set, and the
// in-band errors of the makers.

#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/intMatLabService.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "platform/mx/mx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ColorCompTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

// ---- the swap

TFloatCube StoreCube(std::size_t S, std::size_t A, std::size_t C) {
    TFloatCube c(S, TFloatMatrix(A, TFloatArray(C)));
    for (std::size_t s = 0; s < S; ++s)
        for (std::size_t a = 0; a < A; ++a)
            for (std::size_t k = 0; k < C; ++k) c[s][a][k] = 100.0 * s + 10.0 * a + k;
    return c;
}

TEST(CubeSwap, SwapsTheFirstTwoIndicesAndKeepsTheThird) {
    struct TCase {
        std::size_t S, A, C;
    };
    for (const TCase& t : {TCase{0, 0, 0}, TCase{1, 4, 3}, TCase{5, 1, 2}, TCase{3, 7, 1}, TCase{4, 0, 0}}) {
        const TFloatCube store = StoreCube(t.S, t.A, t.C);
        const TtcFloatCube lib = SwapCube(store);
        ASSERT_EQ(lib.Length(), static_cast<std::int32_t>(t.S ? t.A : 0));
        for (std::int32_t a = 0; a < lib.Length(); ++a) {
            ASSERT_EQ(lib[a].Length(), static_cast<std::int32_t>(t.S));
            for (std::int32_t s = 0; s < lib[a].Length(); ++s) {
                ASSERT_EQ(lib[a][s].Length(), static_cast<std::int32_t>(t.C));
                for (std::int32_t k = 0; k < lib[a][s].Length(); ++k) EXPECT_EQ(lib[a][s][k], store[s][a][k]);
            }
        }
        // And back: the store's orientation again (an empty or sample-less cube comes back empty).
        const TFloatCube back = SwapToStoreCube(lib);
        if (t.S && t.A) EXPECT_EQ(back, store);
        else EXPECT_TRUE(back.empty());
        EXPECT_EQ(SwapCube(lib).Length(), lib.Length() ? lib[0].Length() : 0);
    }
}

// ---- a synthetic calibration and experiment

constexpr std::int32_t Channels = 3;
const double Base[Channels][Channels] = {{50, 8, 1}, {6, 40, 5}, {0.5, 4, 30}}; // [channel][dye] at 40 degrees
const char* const DyeNames[Channels] = {"470-530", "530-580", "580-640"};

double Crosstalk(std::int32_t c, std::int32_t d, double t) { return Base[c][d] * (1.0 - 0.004 * (t - 40)); }
double Water(std::int32_t c, double t) { return 100 + 10 * c + 0.5 * (t - 40); }
double Temp(std::int32_t a) { return 40 + 5 * a; }

// Fluorescence of a sample holding the amounts, at acquisition a, in the libraries' orientation.
void Fill(TtcFloatCube& flor, TtcFloatCube& temp, std::int32_t A, const std::vector<std::vector<double>>& amounts) {
    const auto S = static_cast<std::int32_t>(amounts.size());
    flor.SetLength(A);
    temp.SetLength(A);
    for (std::int32_t a = 0; a < A; ++a) {
        flor[a].SetLength(S);
        temp[a].SetLength(S);
        for (std::int32_t s = 0; s < S; ++s) {
            flor[a][s].SetLength(Channels);
            temp[a][s].SetLength(Channels);
            for (std::int32_t c = 0; c < Channels; ++c) {
                double v = Water(c, Temp(a));
                for (std::int32_t d = 0; d < Channels; ++d) v += amounts[s][d] * Crosstalk(c, d, Temp(a));
                flor[a][s][c] = v;
                temp[a][s][c] = Temp(a);
            }
        }
    }
}

TtcStringArray Names() {
    TtcStringArray n;
    n.SetLength(Channels);
    for (std::int32_t c = 0; c < Channels; ++c) n[c] = DyeNames[c];
    return n;
}

class ColorCompAlgorithmTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
    }
    void TearDown() override {
        EXPECT_EQ(mclContextDepth(), 0);
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // Two water samples, then two samples of each dye at unit amount; ten steps of a melt ramp.
    void Calibration(TtcFloatCube& flor, TtcFloatCube& temp, TtcIntegerArray& dominant) {
        std::vector<std::vector<double>> amounts;
        std::vector<std::int32_t> dom;
        for (int i = 0; i < 2; ++i) {
            amounts.push_back({0, 0, 0});
            dom.push_back(0);
        }
        for (std::int32_t d = 0; d < Channels; ++d)
            for (int i = 0; i < 2; ++i) {
                std::vector<double> a(Channels, 0.0);
                a[d] = 1;
                amounts.push_back(a);
                dom.push_back(d + 1);
            }
        Fill(flor, temp, 10, amounts);
        dominant = TtcIntegerArray::FromSpan(dom);
    }
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
};

TEST_F(ColorCompAlgorithmTest, ACalibrationRunCompensatesAnExperimentBackToItsDyeAmounts) {
    TtcFloatCube flor, temp;
    TtcIntegerArray dominant;
    Calibration(flor, temp, dominant);

    Intf<IMakeCCValidate> check = Rtl::As<IMakeCCValidate>(CreateAlgorithm("MakeCCValidateAlgorithm"));
    check->SetTemps(temp);
    check->SetFluors(flor);
    check->SetDominantDye(dominant);
    check->SetDyeName(Names());
    ASSERT_TRUE(check->Calculate()) << check->GetErrorMessage();
    for (std::int32_t i = 0; i < check->GetErrCodes().Length(); ++i)
        EXPECT_GE(check->GetErrCodes()[i], 0) << check->GetErrMsgs()[i];
    EXPECT_EQ(check->GetVersion(), "");

    Intf<IMakeColorCompObject> make =
        Rtl::As<IMakeColorCompObject>(CreateAlgorithm("MakeColorCompObjectAlgorithm"));
    make->SetTemps(temp);
    make->SetFluors(flor);
    make->SetDominantDye(dominant);
    make->SetDyeName(Names());
    make->SetMaxPossibleSamples(96);
    ASSERT_TRUE(make->Calculate()) << make->GetErrorMessage();
    EXPECT_FALSE(make->GetVersion().empty());
    const TtcFloatCube data = make->GetCCFluors();
    const TtcFloatCube nodes = make->GetCCTemps();
    ASSERT_EQ(data.Length(), 10);          // one node per ramp step
    ASSERT_EQ(data[0].Length(), 1 + Channels); // blank first
    ASSERT_EQ(data[0][0].Length(), Channels);
    ASSERT_EQ(nodes.Length(), 10);         // U x 1 x 1
    ASSERT_EQ(nodes[0].Length(), 1);
    ASSERT_EQ(nodes[0][0].Length(), 1);
    EXPECT_EQ(nodes[3][0][0], Temp(3));
    EXPECT_DOUBLE_EQ(data[2][0][1], Water(1, Temp(2)));
    EXPECT_DOUBLE_EQ(data[2][1 + 2][0], Water(0, Temp(2)) + Crosstalk(0, 2, Temp(2)));
    ASSERT_EQ(make->GetCanCompensate().Length(), Channels);
    for (std::int32_t d = 0; d < Channels; ++d) EXPECT_TRUE(make->GetCanCompensate()[d]);
    ASSERT_EQ(make->GetCCDyeName().Length(), Channels);
    for (std::int32_t d = 0; d < Channels; ++d) EXPECT_EQ(make->GetCCDyeName()[d], DyeNames[d]);

    // An experiment of five samples with known amounts over the same steps.
    const std::vector<std::vector<double>> amounts = {
        {1, 0, 0}, {0, 2, 0}, {0.5, 0.5, 3}, {0, 0, 0}, {2.5, 1, 0.25}};
    TtcFloatCube expFlor, expTemp;
    Fill(expFlor, expTemp, 10, amounts);
    TtcBooleanArray all;
    all.SetLength(Channels);
    for (std::int32_t c = 0; c < Channels; ++c) all[c] = true;

    Intf<IApplyCCValidate> applyCheck = Rtl::As<IApplyCCValidate>(CreateAlgorithm("ApplyCCValidateAlgorithm"));
    applyCheck->SetExpTemps(expTemp);
    applyCheck->SetExpFluors(expFlor);
    applyCheck->SetExpDyeName(Names());
    applyCheck->SetCCTemps(nodes);
    applyCheck->SetCCFluors(data);
    applyCheck->SetCCDyeName(make->GetCCDyeName());
    applyCheck->SetDoCompensate(all);
    ASSERT_TRUE(applyCheck->Calculate()) << applyCheck->GetErrorMessage();
    for (std::int32_t i = 0; i < applyCheck->GetErrCodes().Length(); ++i)
        EXPECT_GE(applyCheck->GetErrCodes()[i], 0) << applyCheck->GetErrMsgs()[i];
    EXPECT_FALSE(applyCheck->GetVersion().empty());

    Intf<IApplyColorCompObject> apply =
        Rtl::As<IApplyColorCompObject>(CreateAlgorithm("ApplyColorCompObjectAlgorithm"));
    apply->SetExpTemps(expTemp);
    apply->SetExpFluors(expFlor);
    apply->SetExpDyeName(Names());
    apply->SetCCTemps(nodes);
    apply->SetCCFluors(data);
    apply->SetCCDyeName(make->GetCCDyeName());
    apply->SetDoCompensate(all);
    apply->SetMaxPossibleSamples(96);
    ASSERT_TRUE(apply->Calculate()) << apply->GetErrorMessage();
    // The libraries stay loaded (their module constants live with them); a second run leaves no array behind.
    const long before = mclLiveArrayCount();
    ASSERT_TRUE(apply->Calculate());
    EXPECT_EQ(mclLiveArrayCount(), before);
    const TtcFloatCube out = apply->GetCCExpFluors();
    ASSERT_EQ(out.Length(), 10);
    // A dye's compensated value is its amount times its whole signal at unit amount (the library normalises
    // each dye's crosstalk column).
    for (std::int32_t a = 0; a < 10; ++a)
        for (std::int32_t s = 0; s < 5; ++s)
            for (std::int32_t d = 0; d < Channels; ++d) {
                double whole = 0;
                for (std::int32_t c = 0; c < Channels; ++c) whole += Crosstalk(c, d, Temp(a));
                const double expected = amounts[s][d] * whole;
                EXPECT_NEAR(out[a][s][d], expected, 1e-6 * std::max(1.0, std::fabs(expected)))
                    << "step " << a << " sample " << s << " dye " << d;
            }
}

TEST_F(ColorCompAlgorithmTest, AMakerErrorBecomesTheErrorMessageAndKeepsThePreviousOutputs) {
    TtcFloatCube flor, temp;
    TtcIntegerArray dominant;
    Calibration(flor, temp, dominant);
    Intf<IMakeColorCompObject> make =
        Rtl::As<IMakeColorCompObject>(CreateAlgorithm("MakeColorCompObjectAlgorithm"));
    make->SetTemps(temp);
    make->SetFluors(flor);
    make->SetDominantDye(dominant);
    make->SetDyeName(Names());
    ASSERT_TRUE(make->Calculate());
    for (std::int32_t i = 0; i < dominant.Length(); ++i)
        if (dominant[i] == 0) dominant[i] = 1;
    make->SetDominantDye(dominant);
    EXPECT_FALSE(make->Calculate());
    EXPECT_EQ(make->GetErrorMessage(), "CCMakeObject1: the calibration has no water sample.");
    EXPECT_EQ(make->GetUserMessage(), "");
    EXPECT_EQ(make->GetCCFluors().Length(), 10);
}

TEST_F(ColorCompAlgorithmTest, CoefficientsAndGainsBecomeADataSetOrAnError) {
    Intf<ICoefToCCData> convert = Rtl::As<ICoefToCCData>(CreateAlgorithm("ColorCompCoefToFluor"));
    TtcFloatMatrix coeffs;
    coeffs.SetLength(2);
    coeffs[0] = TtcDoubleArray{0.9, 0.2};
    coeffs[1] = TtcDoubleArray{0.1, 0.8};
    convert->SetCoeffs(coeffs);
    convert->SetGains(TtcDoubleArray{2, 3});
    ASSERT_TRUE(convert->Calculate()) << convert->GetErrorMessage();
    const TtcFloatCube fluor = convert->GetCCFluor();
    ASSERT_EQ(fluor.Length(), 2);
    ASSERT_EQ(fluor[0].Length(), 3);
    EXPECT_EQ(fluor[0][0][1], 0);                 // water
    EXPECT_DOUBLE_EQ(fluor[1][1][0], 2 * 0.9);    // dye 1 in channel 1
    EXPECT_DOUBLE_EQ(fluor[0][2][1], 3 * 0.8);    // dye 2 in channel 2
    EXPECT_DOUBLE_EQ(fluor[0][1][1], 3 * 0.1);    // dye 1 seen in channel 2
    ASSERT_EQ(convert->GetCCTemp().Length(), 2);
    EXPECT_EQ(convert->GetCCTemp()[1][0], 100);
    EXPECT_EQ(convert->GetVersion(), "");

    convert->SetGains(TtcDoubleArray{2});
    EXPECT_FALSE(convert->Calculate());
    EXPECT_EQ(convert->GetErrorMessage(), "ColorCorrect13: one gain per channel is needed.");
    EXPECT_EQ(convert->GetCCFluor().Length(), 0);
    EXPECT_EQ(convert->GetCCTemp().Length(), 0);
}

} // namespace ColorCompTests
