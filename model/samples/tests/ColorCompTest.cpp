// Colour compensation through the real libraries: the cube swap, a synthetic calibration run (water and one dye
// per channel, a known crosstalk matrix over a melt ramp) checked and made into a data set, an experiment
// compensated with it recovering the known dye amounts, coefficients and gains made into a data set, and the
// in-band errors of the makers.

#include "model/impDUDuvModelSvc.h"
#include "model/intChannel.h"
#include "model/intRun.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impCCCalculators.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/intMatLabService.h"
#include "model/samples/tests/ExperimentKit.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/mx/mx.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

namespace ColorCompTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

// ---- the swap

TFloatCube StoreCube(std::size_t S, std::size_t A, std::size_t C) {
    // The value spells out its own indices: c[2][3][1] holds 231. While acquisition and channel
    // indices stay below ten, as they do in the cases below, no two cells of a cube share a value,
    // so an element put in the wrong place shows up as a mismatch.
    TFloatCube c(S, TFloatMatrix(A, TFloatArray(C)));
    for (std::size_t s = 0; s < S; ++s)
        for (std::size_t a = 0; a < A; ++a)
            for (std::size_t k = 0; k < C; ++k) c[s][a][k] = 100.0 * s + 10.0 * a + k;
    return c;
}

// Each case goes from the store's [sample][acquisition][channel] order to the libraries'
// [acquisition][sample][channel] order and back again. Every element is compared on the way out,
// so a mistake that the way back would cancel is still caught.
TEST(CubeSwap, SwapsTheFirstTwoIndicesAndKeepsTheThird) {
    struct TCase {
        std::size_t S, A, C;
    };
    // The cases cover no samples at all, one sample, one acquisition, one channel, and four
    // samples without any acquisition. The first and the last both become a library cube of length
    // zero.
    for (const TCase& t : {TCase{0, 0, 0}, TCase{1, 4, 3}, TCase{5, 1, 2}, TCase{3, 7, 1}, TCase{4, 0, 0}}) {
        const TFloatCube store = StoreCube(t.S, t.A, t.C);
        const TtcFloatCube lib = SwapCube(store);
        // The outer length becomes the acquisition count, which can be read only from a sample.
        // With no samples the expected length is therefore 0, while {3, 7, 1} gives seven outer
        // rows of three samples each.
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
        // Four samples without acquisitions do not survive the round trip: the library cube has
        // outer length 0, so the sample count is lost and the result is an empty cube, not four
        // empty rows. Equality can be asked for only when both counts are above zero.
        if (t.S && t.A) EXPECT_EQ(back, store);
        else EXPECT_TRUE(back.empty());
        // SwapCube takes a library cube too and swaps the same two indices, so its outer length is
        // the sample count again: for {3, 7, 1} the length goes from 7 back to 3. The length check
        // comes first because lib[0] does not exist in an empty cube.
        EXPECT_EQ(SwapCube(lib).Length(), lib.Length() ? lib[0].Length() : 0);
    }
}

// ---- a synthetic calibration and experiment

constexpr std::int32_t Channels = 3;
// The largest entry of each column lies on the diagonal, so dye d shows most strongly in channel
// d. The column sums, 56.5, 52 and 36, are the whole signal of each dye at unit amount and 40
// degrees, which the expected compensated values are built from.
const double Base[Channels][Channels] = {{50, 8, 1}, {6, 40, 5}, {0.5, 4, 30}}; // [channel][dye] at 40 degrees
const char* const DyeNames[Channels] = {"470-530", "530-580", "580-640"};

// All entries share one temperature factor, losing 0.4 % of their 40-degree value per degree. At
// 50 degrees the factor is 0.96, so Crosstalk(0, 0, 50) is 48. The ratios between the channels of
// a dye thus stay the same over the whole ramp.
double Crosstalk(std::int32_t c, std::int32_t d, double t) { return Base[c][d] * (1.0 - 0.004 * (t - 40)); }
// The background rises with temperature while the dye signal falls, and it differs by channel, so
// a blank taken from the wrong node or channel gives a wrong number. Water(1, 44) is 100 + 10 + 2
// = 112.
double Water(std::int32_t c, double t) { return 100 + 10 * c + 0.5 * (t - 40); }
// Ten steps run from 40 to 58 degrees. The expected values call this function as well, so changing
// the ramp here moves the readings and the expectations together.
double Temp(std::int32_t a) { return 40 + 2 * a; } // steps close enough for the calibration check

// Fluorescence of a sample holding the amounts, at acquisition a, in the libraries' orientation.
void Fill(TtcFloatCube& flor, TtcFloatCube& temp, std::int32_t A, const std::vector<std::vector<double>>& amounts) {
    const auto S = static_cast<std::int32_t>(amounts.size());
    // The acquisition is the outer index here and the sample the second, the opposite of the
    // store's cubes. Each level has to be sized before it is indexed, because these arrays start
    // out empty.
    flor.SetLength(A);
    temp.SetLength(A);
    for (std::int32_t a = 0; a < A; ++a) {
        flor[a].SetLength(S);
        temp[a].SetLength(S);
        for (std::int32_t s = 0; s < S; ++s) {
            flor[a][s].SetLength(Channels);
            temp[a][s].SetLength(Channels);
            for (std::int32_t c = 0; c < Channels; ++c) {
                // A reading is the water background plus, for each dye, its amount times its
                // crosstalk into this channel. For amounts {0.5, 0.5, 3} in channel 0 at step 0
                // that is 100 + 25 + 4 + 3 = 132.
                double v = Water(c, Temp(a));
                for (std::int32_t d = 0; d < Channels; ++d) v += amounts[s][d] * Crosstalk(c, d, Temp(a));
                flor[a][s][c] = v;
                // The temperature depends on the step alone and is repeated for every sample and
                // channel, so the temperature cube has the same shape as the fluorescence cube.
                temp[a][s][c] = Temp(a);
            }
        }
    }
}

// The names stand in channel order and are given to both the calibration and the experiment. The
// apply check compares the two sets of names and rejects a data set whose names do not fit.
TtcStringArray Names() {
    TtcStringArray n;
    n.SetLength(Channels);
    for (std::int32_t c = 0; c < Channels; ++c) n[c] = DyeNames[c];
    return n;
}

// Runs the algorithm objects directly on cubes in the libraries' orientation, without stores,
// samples or calculators. The fixture supplies the bridge to the libraries and a ready calibration
// run.
class ColorCompAlgorithmTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the service is registered, so the bridge requested below belongs
        // to this test's own framework. Packages are switched on just for the registration and the
        // first request, then off again.
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use the libraries without checking the bridge again.
        ASSERT_TRUE(Bridge);
    }
    void TearDown() override {
        // Each library context entered during the test must have been left by now. A depth above
        // zero means some path, perhaps an error path, returned without leaving its context.
        EXPECT_EQ(mclContextDepth(), 0);
        // The fixture gives up its own reference before the reset, so the bridge is not reset
        // while the test still holds it.
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // Two water samples, then two samples of each dye at unit amount; ten steps of a melt ramp.
    void Calibration(TtcFloatCube& flor, TtcFloatCube& temp, TtcIntegerArray& dominant) {
        std::vector<std::vector<double>> amounts;
        std::vector<std::int32_t> dom;
        for (int i = 0; i < 2; ++i) {
            // A water sample has all amounts zero and dominant value 0. This blank is what the
            // makers look for: a calibration without any 0 in the dominant list is refused.
            amounts.push_back({0, 0, 0});
            dom.push_back(0);
        }
        for (std::int32_t d = 0; d < Channels; ++d)
            for (int i = 0; i < 2; ++i) {
                std::vector<double> a(Channels, 0.0);
                // One unit of a single dye: the reading of channel c is then water plus
                // Crosstalk(c, d, t), which lets the tests state the expected data set row
                // directly.
                a[d] = 1;
                amounts.push_back(a);
                // Dye values start at one because 0 already means water. The finished list is 0,
                // 0, 1, 1, 2, 2, 3, 3 for the eight samples.
                dom.push_back(d + 1);
            }
        Fill(flor, temp, 10, amounts);
        dominant = TtcIntegerArray::FromSpan(dom);
    }
    TnTest::TServiceHarness Framework;
    // Declared after the framework, so if TearDown has not cleared it the bridge reference is
    // still destroyed before the framework, members being destroyed in reverse order.
    Intf<IMatLabService> Bridge;
};

// Four algorithms run in sequence: the calibration check, the maker, the apply check and the
// compensation. The maker's nodes, data and dye names feed the last two, so an error in an earlier
// stage also shows up in the recovered amounts at the end.
TEST_F(ColorCompAlgorithmTest, ACalibrationRunCompensatesAnExperimentBackToItsDyeAmounts) {
    TtcFloatCube flor, temp;
    TtcIntegerArray dominant;
    Calibration(flor, temp, dominant);

    Intf<IMakeCCValidate> check = Rtl::As<IMakeCCValidate>(CreateAlgorithm("MakeCCValidateAlgorithm"));
    check->SetTemps(temp);
    check->SetFluors(flor);
    check->SetDominantDye(dominant);
    check->SetDyeName(Names());
    // Calculate returning true means that the check ran, not that the calibration is good. What it
    // found is in the codes, so these have to be looked at separately.
    ASSERT_TRUE(check->Calculate()) << check->GetErrorMessage();
    // A negative code is a finding that forbids the result, while zero or above may be a mere
    // warning. The message at the same index is printed for the failing code.
    for (std::int32_t i = 0; i < check->GetErrCodes().Length(); ++i)
        EXPECT_GE(check->GetErrCodes()[i], 0) << check->GetErrMsgs()[i];
    // An empty version is the expected answer here, unlike the maker and the apply check below,
    // which must report one.
    EXPECT_EQ(check->GetVersion(), "");

    Intf<IMakeColorCompObject> make =
        Rtl::As<IMakeColorCompObject>(CreateAlgorithm("MakeColorCompObjectAlgorithm"));
    make->SetTemps(temp);
    make->SetFluors(flor);
    make->SetDominantDye(dominant);
    make->SetDyeName(Names());
    // The capacity is given separately from the number of samples in the cubes: 96 here against
    // eight calibration samples.
    make->SetMaxPossibleSamples(96);
    ASSERT_TRUE(make->Calculate()) << make->GetErrorMessage();
    EXPECT_FALSE(make->GetVersion().empty());
    const TtcFloatCube data = make->GetCCFluors();
    const TtcFloatCube nodes = make->GetCCTemps();
    ASSERT_EQ(data.Length(), 10);          // one node per ramp step
    // Each node holds one row for water and one for each dye, so dye d is found at row 1 + d. The
    // two replicates of a dye have been reduced to one row.
    ASSERT_EQ(data[0].Length(), 1 + Channels); // blank first
    ASSERT_EQ(data[0][0].Length(), Channels);
    ASSERT_EQ(nodes.Length(), 10);         // U x 1 x 1
    ASSERT_EQ(nodes[0].Length(), 1);
    ASSERT_EQ(nodes[0][0].Length(), 1);
    EXPECT_EQ(nodes[3][0][0], Temp(3));
    // Node 2 lies at 44 degrees, so the water row holds 112 in channel 1. Both water replicates
    // are identical in this run, which is why the node can be compared with the plain reading to
    // within rounding.
    EXPECT_DOUBLE_EQ(data[2][0][1], Water(1, Temp(2)));
    // Row 3 is the third dye, read in channel 0: 102 + 0.984 = 102.984. The water background is
    // still part of the dye rows and has not been subtracted.
    EXPECT_DOUBLE_EQ(data[2][1 + 2][0], Water(0, Temp(2)) + Crosstalk(0, 2, Temp(2)));
    ASSERT_EQ(make->GetCanCompensate().Length(), Channels);
    for (std::int32_t d = 0; d < Channels; ++d) EXPECT_TRUE(make->GetCanCompensate()[d]);
    ASSERT_EQ(make->GetCCDyeName().Length(), Channels);
    for (std::int32_t d = 0; d < Channels; ++d) EXPECT_EQ(make->GetCCDyeName()[d], DyeNames[d]);

    // An experiment of five samples with known amounts over the same steps.
    const std::vector<std::vector<double>> amounts = {
        {1, 0, 0}, {0, 2, 0}, {0.5, 0.5, 3}, {0, 0, 0}, {2.5, 1, 0.25}};
    // The experiment uses the same temperatures as the calibration, so no step lies outside the
    // range of its nodes. Mixtures and an all-zero sample are among the five samples.
    TtcFloatCube expFlor, expTemp;
    Fill(expFlor, expTemp, 10, amounts);
    TtcBooleanArray all;
    all.SetLength(Channels);
    for (std::int32_t c = 0; c < Channels; ++c) all[c] = true;

    // The apply check takes the same experiment, calibration and channel choice as the
    // compensation after it. A finding that would forbid the compensation is therefore seen here
    // first.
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
    // The result comes back through getters, and a failure is signalled by false together with an
    // error message. The message is printed so that a failing library run can be told from a wrong
    // number.
    ASSERT_TRUE(apply->Calculate()) << apply->GetErrorMessage();
    // The libraries stay loaded (their module constants live with them); a second run leaves no array behind.
    const long before = mclLiveArrayCount();
    ASSERT_TRUE(apply->Calculate());
    EXPECT_EQ(mclLiveArrayCount(), before);
    // The output keeps the acquisition-first order, but its last index now counts dyes instead of
    // channels.
    const TtcFloatCube out = apply->GetCCExpFluors();
    ASSERT_EQ(out.Length(), 10);
    // A dye's compensated value is its amount times its whole signal at unit amount (the library normalises
    // each dye's crosstalk column).
    for (std::int32_t a = 0; a < 10; ++a)
        for (std::int32_t s = 0; s < 5; ++s)
            for (std::int32_t d = 0; d < Channels; ++d) {
                // The whole signal is the sum of the dye's column at this step's temperature. For
                // the first dye at step 0 it is 50 + 6 + 0.5 = 56.5, so the amount 2.5 of the last
                // sample is expected as 141.25.
                double whole = 0;
                for (std::int32_t c = 0; c < Channels; ++c) whole += Crosstalk(c, d, Temp(a));
                const double expected = amounts[s][d] * whole;
                // The tolerance is relative above 1 and absolute below it. Without the lower limit
                // of 1, an expected value of 0 would demand an exact zero from a matrix solution.
                EXPECT_NEAR(out[a][s][d], expected, 1e-6 * std::max(1.0, std::fabs(expected)))
                    << "step " << a << " sample " << s << " dye " << d;
            }
}

// The maker is first run successfully so that it has outputs to keep, then run again with a
// calibration it must refuse. The failure is reported through the return value and the message,
// not by an exception.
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
    // Turning each 0 into 1 relabels the water samples as the first dye. The readings stay as they
    // are, so the missing blank is the one thing that changed.
    for (std::int32_t i = 0; i < dominant.Length(); ++i)
        if (dominant[i] == 0) dominant[i] = 1;
    // The changed array is handed over again, so the test does not depend on whether the maker
    // shares storage with the caller's array.
    make->SetDominantDye(dominant);
    EXPECT_FALSE(make->Calculate());
    EXPECT_EQ(make->GetErrorMessage(), "CCMakeObject1: the calibration has no water sample.");
    EXPECT_EQ(make->GetUserMessage(), "");
    // Ten nodes are left from the first run. A caller that ignores the return value would thus
    // read the previous result, so the return value has to be checked before the outputs are used.
    EXPECT_EQ(make->GetCCFluors().Length(), 10);
}

// The coefficients are indexed by channel, then dye, and each channel has its gain. The converter
// turns them into the layout of a measured data set: nodes, then water followed by the dyes, then
// channels, each dye value being the channel's gain times its coefficient.
TEST_F(ColorCompAlgorithmTest, CoefficientsAndGainsBecomeADataSetOrAnError) {
    Intf<ICoefToCCData> convert = Rtl::As<ICoefToCCData>(CreateAlgorithm("ColorCompCoefToFluor"));
    TtcFloatMatrix coeffs;
    coeffs.SetLength(2);
    // First channel: 0.9 of dye 1 and 0.2 of dye 2. The matrix is deliberately not symmetric, so
    // exchanging channel and dye would change the results.
    coeffs[0] = TtcDoubleArray{0.9, 0.2};
    coeffs[1] = TtcDoubleArray{0.1, 0.8};
    convert->SetCoeffs(coeffs);
    convert->SetGains(TtcDoubleArray{2, 3});
    ASSERT_TRUE(convert->Calculate()) << convert->GetErrorMessage();
    const TtcFloatCube fluor = convert->GetCCFluor();
    ASSERT_EQ(fluor.Length(), 2);
    ASSERT_EQ(fluor[0].Length(), 3);
    EXPECT_EQ(fluor[0][0][1], 0);                 // water
    // The checks are spread over both nodes. The values are 1.8 here, 2.4 for dye 2 in its own
    // channel and 0.3 for dye 1 in channel 2; the gain follows the channel, not the dye.
    EXPECT_DOUBLE_EQ(fluor[1][1][0], 2 * 0.9);    // dye 1 in channel 1
    EXPECT_DOUBLE_EQ(fluor[0][2][1], 3 * 0.8);    // dye 2 in channel 2
    EXPECT_DOUBLE_EQ(fluor[0][1][1], 3 * 0.1);    // dye 1 seen in channel 2
    ASSERT_EQ(convert->GetCCTemp().Length(), 2);
    // There are two temperature nodes and the second lies at 100. The temperatures form a matrix
    // here, with one index fewer than the maker's node cube.
    EXPECT_EQ(convert->GetCCTemp()[1][0], 100);
    EXPECT_EQ(convert->GetVersion(), "");

    // One gain against two channels. Unlike the maker above, which keeps its previous outputs,
    // this converter comes back with empty ones after an error.
    convert->SetGains(TtcDoubleArray{2});
    EXPECT_FALSE(convert->Calculate());
    EXPECT_EQ(convert->GetErrorMessage(), "ColorCorrect13: one gain per channel is needed.");
    EXPECT_EQ(convert->GetCCFluor().Length(), 0);
    EXPECT_EQ(convert->GetCCTemp().Length(), 0);
}

// ---- the calculators over a run of the tests' own

std::int32_t ErrorOf(const std::function<void()>& f, std::string* message = nullptr) {
    // Turns the error number carried by an ENelkoException into a plain value so that it can be
    // compared. 0 stands for a call that threw nothing; an exception of another type is not caught
    // and fails the test.
    try {
        f();
    } catch (const ENelkoException& e) {
        // The message is written only when something was caught. After a call that succeeds, the
        // string still holds the text of an earlier error.
        if (message) *message = e.what();
        return e.ErrorNo();
    }
    return 0;
}

// A data set held for a test's compensation.
class TDataSet : public Rtl::TInterfacedObject, public ICCSmoothedData {
    // Plain storage for a data set, which spares the tests the real persistent object. The count
    // and the availability of channels both come from CanCompensate, so a test that fills nothing
    // else still has a channel count.
    TN_CLASS(TDataSet, Rtl::TInterfacedObject, ICCSmoothedData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void SetAvailableSamples(std::int32_t, bool) override {}
    TtcBooleanArray GetAvailableChannels() override { return Data.CanCompensate; }
    std::int32_t GetChannelCount() override { return Data.CanCompensate.Length(); }
    TCCSmoothedDataRec GetData() override { return Data; }
    void SetData(const TCCSmoothedDataRec& value) override { Data = value; }
    // The whole name has to match, and -1 tells that there is no such dye.
    std::int32_t IndexOfDye(const std::string& name) override {
        for (std::int32_t i = 0; i < Data.DyeNames.Length(); ++i)
            if (Data.DyeNames[i] == name) return i;
        return -1;
    }
    // Left public on purpose for the tests: they keep the raw pointer and change the names here
    // after the compensation has taken the set, so the next input sees the change.
    TCCSmoothedDataRec Data;
};

// A compensation that hands the compensate input its data set and requested channels.
class TRunCC : public TColorCompensation {
    // The input asks its compensation for the source id, the channel count, the requested channels
    // and the data set. Overriding these lets a test control exactly what the input is built from.
    TN_CLASS(TRunCC, TColorCompensation)
public:
    std::string GetId() override { return SourceID; }
    std::string GetSourceID() override { return SourceID; }
    // Without a data set there are no channels, so an object that has not been given its set yet
    // can still be asked.
    std::int32_t GetChannelCount() override { return Set ? Set->GetChannelCount() : 0; }
    // The checked access throws for an index beyond the list, so Requested must have an entry for
    // each channel of the set.
    bool GetRequestedChannels(std::int32_t i) override { return Requested.at(static_cast<std::size_t>(i)); }
    Intf<ICCSmoothedData> GetSmoothedData() override { return Set; }
    // Used as both the id and the source id. It takes part in the comparison of inputs, so a test
    // gives it a new value when an earlier result must not be served again.
    std::string SourceID = "CC-A";
    std::vector<bool> Requested = {true, true, true};
    Intf<ICCSmoothedData> Set;
};

// Every compensation owns one (it is not registered by name).
Intf<ICalculator> NewCompensateCalculator() {
    // Built directly, while the pre-compensation calculator is obtained by name through
    // CreateCalculator.
    return Intf<ICalculator>(static_cast<ICalculator*>(Rtl::New<TCompensateCalculator>()));
}

// Supplies the experiment model, the bridge and a format with three active channels, plus helpers
// that build samples, stores and inputs. The usual order is Samples, then Store, then an input for
// a calculator: the input takes the current subset, and the subset has to cover the samples of the
// store.
class ColorCompCalculatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        // AfterLoad comes after both packages have been loaded and before the first object is
        // created through the service.
        Framework.Manager->AfterLoad();
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        // The format and the channel list are two interfaces of one object, so activating a
        // channel through the list changes the format as well.
        Format = Rtl::Supports<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
        ChannelList = Rtl::Supports<IChannelList>(Format);
        ChannelList->SetActiveChannelsAsString("[470-530, 530-580, 580-640]");
        // Store writes one reading for each of the three channels, so the format has to agree with
        // that number before any test builds a run.
        ASSERT_EQ(ChannelList->GetActiveCount(), Channels);
    }
    void TearDown() override {
        // Model objects are released first, then the bridge with its reset, and last the service
        // that created the objects.
        ChannelList = nullptr;
        Format = nullptr;
        Subsets = nullptr;
        Master = nullptr;
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Service = nullptr;
    }
    // A run's samples (positions 0..n-1) with their default subset.
    void Samples(int n) {
        // Both lists are replaced, not extended, so a test can call this again for another run.
        // Inputs already built keep the subset they were given.
        Master = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        for (int p = 0; p < n; ++p) {
            Intf<IEMRoot> smp = Service->CreateObject("EMSample", nullptr, "S" + std::to_string(p));
            // Position and name use the same number as SampleNo in Store. This is how the readings
            // of a store find their sample.
            Rtl::Supports<IEMSample>(smp)->SetPosition(p);
            Master->Add(smp.get(), true);
        }
        Subsets = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
        Rtl::Supports<ISampleSubsetList>(Subsets)->CreateDefaultSubset(Rtl::Supports<ISampleList>(Master).get(), "");
    }
    // Read from the current lists at each call, so after a new call of Samples the helpers use the
    // new subset.
    Intf<ISampleSubset> Subset() { return Rtl::Supports<ISampleSubsetList>(Subsets)->GetDefaultSubset(); }
    // One cycle per step of the ramp, one reading per sample and channel, for the program.
    Intf<IAcquisitionStore> Store(const std::vector<std::vector<double>>& amounts, std::uint32_t program,
                                  std::int32_t steps = 10, Intf<IAcquisitionStore> into = nullptr,
                                  double degreesPerStep = 2) {
        // An existing store can be passed in to add a further program to it. Its sample and
        // channel counts were fixed when it was initialized, so the amounts for the second program
        // need the same number of rows.
        Intf<IAcquisitionStore> store = into;
        if (!store) {
            store = Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
            store->Initialize(static_cast<std::int32_t>(amounts.size()), Channels);
        }
        for (std::int32_t a = 0; a < steps; ++a) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = program;
            // Cycle numbers start at one while the step index starts at zero: step 0 becomes cycle
            // 1.
            cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
            for (std::size_t s = 0; s < amounts.size(); ++s)
                for (std::int32_t c = 0; c < Channels; ++c) {
                    auto* r = Rtl::New<TFloatFloAcquisition>();
                    r->SampleNo = static_cast<std::uint32_t>(s);
                    r->Channel = static_cast<std::uint32_t>(c);
                    // With the default of two degrees per step this equals Temp(a), which is what
                    // the expected values are computed from.
                    const double t = 40 + degreesPerStep * a;
                    r->Temperature = t;
                    // The program number sets the thousands, so the times of program 2 come after
                    // those of program 1 while a program has fewer than a thousand steps: step 9
                    // of program 1 gets 1009 and step 0 of program 2 gets 2000.
                    r->Time = static_cast<std::uint32_t>(1000 * program + a);
                    // The same sum as in Fill, so a run held in a store and a run held in cubes
                    // have the same readings for the same amounts.
                    double v = Water(c, t);
                    for (std::int32_t d = 0; d < Channels; ++d) v += amounts[s][static_cast<std::size_t>(d)] * Crosstalk(c, d, t);
                    r->Fluor = v;
                    cycle->AddAcquisition(r);
                }
            store->AddCycle(cycle, false);
        }
        return store;
    }
    // Two water samples, then two of each dye.
    static std::vector<std::vector<double>> CalibrationAmounts() {
        // Eight rows in the same order as the algorithm fixture's calibration. Callers pair them
        // with the dominant values 0, 0, 1, 1, 2, 2, 3, 3.
        std::vector<std::vector<double>> a(2, std::vector<double>(Channels, 0.0));
        for (std::int32_t d = 0; d < Channels; ++d)
            for (int i = 0; i < 2; ++i) {
                std::vector<double> one(Channels, 0.0);
                one[static_cast<std::size_t>(d)] = 1;
                a.push_back(one);
            }
        return a;
    }
    // The two position lists run in parallel: entry i of dominant says what the sample at entry i
    // of included contains, 0 for water or the number of a dye starting at one. The program is
    // fixed at 1, the one the calibration stores are filled with.
    Intf<ICCSmoothInput> SmoothInput(ICalculator* calc, IAcquisitionStore* store, const TPositions& included,
                                     const TPositions& dominant) {
        Intf<ICCSmoothInput> in = Rtl::As<ICCSmoothInput>(calc->CreateInput());
        in->Initialize(store, Subset().get());
        in->SetProgramNo(1);
        in->SetMaxPossibleSamples(96);
        in->SetChannelList(ChannelList.get());
        // The getters return references, so the lists are filled by assigning to them; there is no
        // separate setter call.
        in->GetIncludedSamplePos() = included;
        in->GetDominantChannel() = dominant;
        return in;
    }
    // Runs the calibration through store and calculator and returns the data set. As a side effect
    // it leaves the fixture with eight calibration samples, so a test that goes on to its own
    // experiment must call Samples again afterwards.
    TCCSmoothedDataRec MakeDataSet() {
        Samples(8);
        Intf<IAcquisitionStore> store = Store(CalibrationAmounts(), 1);
        Intf<ICalculator> calc = CreateCalculator("PreCompCalculator");
        Intf<ICalcOutput> out =
            calc->Calculate(SmoothInput(calc.get(), store.get(), {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 1, 1, 2, 2, 3, 3}).get());
        return Rtl::As<ICCSmoothedDataOutput>(out)->GetSmoothedData();
    }
    // The compensation is passed as a raw pointer. The caller keeps an interface reference to it,
    // keepCC in the tests, for as long as the input is used.
    Intf<ICompensateInput> CompensateInput(ICalculator* calc, IAcquisitionStore* store, TRunCC* cc, std::int32_t program) {
        Intf<ICompensateInput> in = Rtl::As<ICompensateInput>(calc->CreateInput());
        in->Initialize(store, Subset().get(), cc);
        in->SetProgramNo(program);
        in->SetMaxPossibleSamples(96);
        in->SetChannelList(ChannelList.get());
        return in;
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IMatLabService> Bridge;
    Intf<IDetectionFormat> Format;
    Intf<IChannelList> ChannelList;
    // Master holds the samples of the current run and Subsets the list with the default subset
    // made from them. Samples sets them together, and they have to stay a pair.
    Intf<IEMList> Master;
    Intf<IEMList> Subsets;
};

// The same calibration as in the algorithm tests, now taken from a store: the calculator has to
// gather the readings, swap them into the libraries' order and name the dyes after the active
// channels.
TEST_F(ColorCompCalculatorTest, ThePreCompensationCalculatorMakesADataSetOfTheCalibrationRun) {
    const TCCSmoothedDataRec data = MakeDataSet();
    ASSERT_EQ(data.Fluorescence.Length(), 10);
    ASSERT_EQ(data.Fluorescence[0].Length(), 1 + Channels);
    ASSERT_EQ(data.Temperature.Length(), 10);
    EXPECT_EQ(data.Temperature[4][0][0], Temp(4));
    ASSERT_EQ(data.CanCompensate.Length(), Channels);
    ASSERT_EQ(data.DyeNames.Length(), Channels);
    for (std::int32_t c = 0; c < Channels; ++c) {
        EXPECT_TRUE(data.CanCompensate[c]);
        EXPECT_EQ(data.DyeNames[c], ChannelList->GetActiveItems(c)->GetWaveLengthsDescription());
    }
    // Row 2 is the second dye, channel 2, at 54 degrees: 127 of water plus 4 * 0.944 = 3.776 gives
    // 130.776.
    EXPECT_DOUBLE_EQ(data.Fluorescence[7][1 + 1][2], Water(2, Temp(7)) + Crosstalk(2, 1, Temp(7)));
}

// An inactive channel: its readings (the store keeps every channel of the format) are left out with it, so that
// the dominant channels and the dye names, which count the active channels, meet the readings of those channels.
TEST_F(ColorCompCalculatorTest, ThePreCompensationCalculatorLeavesAnInactiveChannelOut) {
    for (std::int32_t inactive = 0; inactive < Channels; ++inactive) {
        SCOPED_TRACE("inactive channel " + std::to_string(inactive));
        // All three channels are activated again first, which undoes the channel switched off in
        // the previous pass.
        ChannelList->SetActiveChannelsAsString("[470-530, 530-580, 580-640]");
        ChannelList->GetChannelItems(inactive)->SetActive(false);
        ASSERT_EQ(ChannelList->GetActiveCount(), Channels - 1);
        // Maps the number of an active channel to its place in the format. With channel 1 inactive
        // it holds {0, 2}, so active channel 1 is the format's channel 2.
        std::vector<std::int32_t> active;
        for (std::int32_t c = 0; c < Channels; ++c)
            if (c != inactive) active.push_back(c);
        // Two water samples, then two of the dye of each active channel.
        std::vector<std::vector<double>> amounts(2, std::vector<double>(Channels, 0.0));
        TPositions included = {0, 1}, dominant = {0, 0};
        for (std::size_t j = 0; j < active.size(); ++j)
            for (int i = 0; i < 2; ++i) {
                std::vector<double> one(Channels, 0.0);
                // The amounts count the dyes by the format's channels, while the dominant value
                // below counts the active ones. With channel 1 inactive, samples 4 and 5 hold the
                // dye of column 2 and carry the dominant value 2.
                one[static_cast<std::size_t>(active[j])] = 1;
                amounts.push_back(one);
                // The position is the index of the row just added, which is also the sample number
                // its readings get in the store.
                included.push_back(static_cast<std::int32_t>(amounts.size()) - 1);
                dominant.push_back(static_cast<std::int32_t>(j) + 1);
            }
        Samples(static_cast<int>(amounts.size()));
        // The store still receives readings for all three channels, including the inactive one.
        // The calculator is what has to leave them out.
        Intf<IAcquisitionStore> store = Store(amounts, 1);
        Intf<ICalculator> calc = CreateCalculator("PreCompCalculator");
        TCCSmoothedDataRec data;
        // Going through ErrorOf lets a refusal appear as an error number under the trace of the
        // channel concerned. The output is copied to data inside the call because it is needed
        // afterwards.
        EXPECT_EQ(ErrorOf([&] {
                      Intf<ICalcOutput> out = calc->Calculate(SmoothInput(calc.get(), store.get(), included, dominant).get());
                      data = Rtl::As<ICCSmoothedDataOutput>(out)->GetSmoothedData();
                  }),
                  0);
        ASSERT_EQ(data.DyeNames.Length(), Channels - 1);
        ASSERT_EQ(data.Fluorescence.Length(), 10);
        // Three rows here are water plus two dyes, and each has two channels. The row count
        // happens to equal Channels, so the next check is the one that shows the channel was
        // dropped.
        ASSERT_EQ(data.Fluorescence[7].Length(), Channels);
        ASSERT_EQ(data.Fluorescence[7][0].Length(), Channels - 1);
        // Values are compared for every pair of dye and channel. Taking the first two channels of
        // the store whatever is active would pass with channel 2 inactive and fail in the other
        // two passes.
        for (std::size_t j = 0; j < active.size(); ++j) {
            EXPECT_EQ(data.DyeNames[static_cast<std::int32_t>(j)], DyeNames[active[j]]);
            EXPECT_TRUE(data.CanCompensate[static_cast<std::int32_t>(j)]);
            // Dye j read in active channel k: the readings of that channel.
            for (std::size_t k = 0; k < active.size(); ++k)
                EXPECT_DOUBLE_EQ(data.Fluorescence[7][1 + static_cast<std::int32_t>(j)][static_cast<std::int32_t>(k)],
                                 Water(active[k], Temp(7)) + Crosstalk(active[k], active[j], Temp(7)));
        }
    }
}

// One sample of a run broken at a time (a reading that is not a number, infinite or huge, in the middle of its
// acquisitions; the first, a middle and the last sample): the compensation of every other sample keeps its bits,
// and the broken sample's output item names its fault.
TEST_F(ColorCompCalculatorTest, OneBrokenSampleChangesNoOtherCompensationAndIsNamed) {
    const TCCSmoothedDataRec data = MakeDataSet();
    auto* set = Rtl::New<TDataSet>();
    // This reference keeps the object alive while the raw pointer above is used to fill it. The
    // same pattern follows for the compensation.
    Intf<ICCSmoothedData> keepSet(static_cast<ICCSmoothedData*>(set));
    set->Data = data;
    auto* cc = Rtl::New<TRunCC>();
    Intf<IColorCompensation> keepCC(static_cast<IColorCompensation*>(cc));
    cc->Set = keepSet;
    std::vector<std::vector<double>> amounts;
    // The three factors repeat with different periods, so the samples differ: sample 7 gets {0.75,
    // 0.5, 0.7}. Sample 0 has no dye at all.
    for (int k = 0; k < 12; ++k)
        amounts.push_back({0.25 * (k % 4), 0.5 * (k % 3), 0.1 * k});
    // Has to follow MakeDataSet, which leaves the eight calibration samples in the fixture.
    Samples(static_cast<int>(amounts.size()));
    // A new calculator is made for each run, because a compensate calculator keeps its results and
    // could otherwise serve one from an earlier store. The error texts are collected only when a
    // list is passed.
    const auto compensate = [&](Intf<IAcquisitionStore> store, std::vector<std::string>* errors) {
        Intf<ICalculator> calc = NewCompensateCalculator();
        Intf<ICalcOutput> out = calc->Calculate(CompensateInput(calc.get(), store.get(), cc, 1).get());
        if (errors) {
            Intf<ICCOutput> items = Rtl::As<ICCOutput>(out);
            for (std::int32_t i = 0; i < items->GetCount(); ++i) errors->push_back(items->GetData(i)->GetError());
        }
        return Rtl::As<ICompensateOutput>(out)->GetCompensatedFluor();
    };
    // The result without any broken reading is the reference that all later runs are compared
    // with.
    const TFloatCube clean = compensate(Store(amounts, 1), nullptr);
    ASSERT_EQ(clean.size(), amounts.size());
    struct TBreak {
        const char* Name;
        double Value;
        const char* Error;
    };
    // Not-a-number and infinity are named as errors. 1e9 is finite and brings no error text, but
    // it too must leave the other samples unchanged.
    const TBreak breaks[] = {{"NaN", std::nan(""), "Fluorescence reading is not a number"},
                             {"Inf", INFINITY, "Fluorescence reading is infinite"},
                             {"1e9", 1e9, ""}};
    // The samples broken are 0, 6 and 11 of the twelve, so neither the first nor the last row gets
    // by untested.
    for (const TBreak& b : breaks)
        for (std::size_t smp : {std::size_t{0}, amounts.size() / 2, amounts.size() - 1}) {
            SCOPED_TRACE(std::string(b.Name) + " in sample " + std::to_string(smp));
            Intf<IAcquisitionStore> store = Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
            store->Initialize(static_cast<std::int32_t>(amounts.size()), Channels);
            // The clean readings, then the one reading broken: cycle 5, channel 1 of the sample.
            Store(amounts, 1, 10, store);
            // These cubes come in the store's order, sample first, and are the source the broken
            // store is rebuilt from.
            TFloatCube fluor, temp;
            TSampleNoArray nos;
            store->GetFluorTemp(1, Subset()->GetMasterList().get(), fluor, temp, nos, -1);
            ASSERT_EQ(fluor.size(), amounts.size());
            // A second store is filled reading by reading from the cubes, so that all readings but
            // one are exact copies of the first store's.
            Intf<IAcquisitionStore> broken = Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
            broken->Initialize(static_cast<std::int32_t>(amounts.size()), Channels);
            for (std::int32_t a = 0; a < 10; ++a) {
                TCycle* cycle = Rtl::New<TCycle>();
                cycle->ProgramNo = 1;
                cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
                for (std::size_t s2 = 0; s2 < amounts.size(); ++s2)
                    for (std::int32_t c = 0; c < Channels; ++c) {
                        auto* r = Rtl::New<TFloatFloAcquisition>();
                        r->SampleNo = static_cast<std::uint32_t>(s2);
                        r->Channel = static_cast<std::uint32_t>(c);
                        r->Temperature = temp[s2][static_cast<std::size_t>(a)][static_cast<std::size_t>(c)];
                        r->Time = static_cast<std::uint32_t>(1000 + a);
                        // Exactly one reading is replaced. Index 5 is the sixth acquisition, with
                        // CycleNo 6, since the numbers start at one.
                        r->Fluor = s2 == smp && a == 5 && c == 1 ? b.Value
                                                                 : fluor[s2][static_cast<std::size_t>(a)][static_cast<std::size_t>(c)];
                        cycle->AddAcquisition(r);
                    }
                broken->AddCycle(cycle, false);
            }
            std::vector<std::string> errors;
            TFloatCube got;
            // A broken reading must not stop the calculation: the call has to finish without an
            // error number and still deliver a row for each sample.
            EXPECT_EQ(ErrorOf([&] { got = compensate(broken, &errors); }), 0);
            ASSERT_EQ(got.size(), clean.size());
            // Differences are counted and checked once, so a disturbance that reaches many values
            // gives one failure with a number and not hundreds of lines.
            std::size_t changed = 0;
            for (std::size_t s2 = 0; s2 < clean.size(); ++s2) {
                // The broken sample's own values are left open. The bit comparison for the others
                // is stricter than a tolerance: a change in the last digit counts too.
                if (s2 == smp) continue;
                for (std::size_t a = 0; a < clean[s2].size(); ++a)
                    for (std::size_t d = 0; d < clean[s2][a].size(); ++d)
                        if (!TnTest::SameBits(got[s2][a][d], clean[s2][a][d])) ++changed;
            }
            EXPECT_EQ(changed, 0u);
            ASSERT_EQ(errors.size(), amounts.size());
            // The fault must be reported at the broken sample and nowhere else. For 1e9 the
            // expected text is empty there as well.
            for (std::size_t s2 = 0; s2 < errors.size(); ++s2)
                EXPECT_EQ(errors[s2], s2 == smp ? b.Error : "") << "sample " << s2;
        }
}

// The items follow the order of the included list, not the order of the positions. The list is
// shuffled so that sorted output would fail.
TEST_F(ColorCompCalculatorTest, EveryFoundSampleGetsOneOutputItem) {
    Samples(8);
    Intf<IAcquisitionStore> store = Store(CalibrationAmounts(), 1);
    Intf<ICalculator> calc = CreateCalculator("PreCompCalculator");
    // Water at positions 0 and 1 and one sample of each dye: position 7 holds dye 3, position 2
    // dye 1 and position 4 dye 2. One sample per dye is enough.
    Intf<ICalcOutput> out =
        calc->Calculate(SmoothInput(calc.get(), store.get(), {7, 0, 2, 1, 4}, {3, 0, 1, 0, 2}).get());
    Intf<ICCOutput> items = Rtl::As<ICCOutput>(out);
    ASSERT_EQ(items->GetCount(), 5);
    const std::vector<std::int32_t> order = {7, 0, 2, 1, 4};
    for (std::int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(items->GetData(i)->GetPosition(), order[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(items->GetData(i)->GetHasData());
        EXPECT_EQ(items->GetData(i)->GetError(), "");
    }
    // Not kept: every calculation computes.
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calc)->GetSaveState(), cssNone);
}

// Each unfit calibration has its own error number and text. The store stays the same throughout,
// so the included positions and dominant values alone decide the outcome.
TEST_F(ColorCompCalculatorTest, ThePreCompensationCalculatorRefusesUnfitCalibrations) {
    Samples(8);
    Intf<IAcquisitionStore> store = Store(CalibrationAmounts(), 1);
    Intf<ICalculator> calc = CreateCalculator("PreCompCalculator");
    struct TCase {
        TPositions Included, Dominant;
        std::int32_t Error;
        std::string Message;
    };
    // In the fourth case two samples hold dye, but the same dye, and the calibration is still
    // refused. In the last case the text comes from the library maker, whose in-band error the
    // calculator turns into an exception with number 1150.
    const std::vector<TCase> cases = {
        {{0}, {0}, 1141, "Subset must have at least 2 included samples"},
        {{0, 20, 2}, {0, 1, 2}, 1142, "Sample position 20 not found in Acq data."},
        {{2, 4, 6}, {1, 2, 3}, 1146, "Must have at least one sample that is water."},
        {{0, 2, 3}, {0, 1, 1}, 1147, "Must have at least one sample that is water and 2 samples containing dye"},
        {{0, 2, 4}, {0, 1, 5}, 1150, "CCMakeObject1: a dominant channel is outside the channels."},
    };
    // One calculator serves all the cases, so a refusal must not prevent the next calculation from
    // running.
    for (const TCase& c : cases) {
        std::string message;
        EXPECT_EQ(ErrorOf([&] { calc->Calculate(SmoothInput(calc.get(), store.get(), c.Included, c.Dominant).get()); },
                          &message),
                  c.Error);
        EXPECT_EQ(message, c.Message);
    }
    // Dominant values keep their low 8 bits only: 256 + 1 is dye 1.
    EXPECT_EQ(ErrorOf([&] {
                  // The three values reduce to 0, 1 and 2: water at position 0, dye 1 at position
                  // 2 and dye 2 at position 4. That is also the smallest calibration accepted in
                  // this test, one water sample and two different dyes.
                  calc->Calculate(SmoothInput(calc.get(), store.get(), {0, 2, 4}, {256, 257, 258}).get());
              }),
              0);
    // Readiness: the two lists and the channel list.
    Intf<ICCSmoothInput> bare = Rtl::As<ICCSmoothInput>(calc->CreateInput());
    // Program and capacity are set, but the channel list and both sample lists are left out. The
    // message names all three gaps, joined by line breaks, and does not stop at the first.
    bare->Initialize(store.get(), Subset().get());
    bare->SetProgramNo(1);
    bare->SetMaxPossibleSamples(96);
    std::string message;
    EXPECT_FALSE(Rtl::As<ICalcInputImpl>(bare)->ReadyToCalculate(message));
    EXPECT_EQ(message, "No Channel List\r\n DominantChannel not set correctly.\r\n No included samples.");
}

// Two programs with different amounts and lengths share one store and one calculator. The first
// half checks the recovered amounts, the second which inputs the calculator recognises as already
// computed.
TEST_F(ColorCompCalculatorTest, TheCompensateCalculatorRecoversTheDyeAmountsOfEachProgram) {
    const TCCSmoothedDataRec data = MakeDataSet();
    auto* set = Rtl::New<TDataSet>();
    Intf<ICCSmoothedData> keepSet(static_cast<ICCSmoothedData*>(set));
    set->Data = data;
    auto* cc = Rtl::New<TRunCC>();
    Intf<IColorCompensation> keepCC(static_cast<IColorCompensation*>(cc));
    cc->Set = keepSet;

    const std::vector<std::vector<double>> amounts = {{1, 0, 0}, {0, 2, 0}, {0.5, 0.5, 3}, {0, 0, 0}, {2.5, 1, 0.25}};
    const std::vector<std::vector<double>> second = {{0, 0, 1}, {1, 1, 1}, {3, 0, 0}, {0, 0.5, 0}, {0, 0, 0}};
    Samples(5);
    Intf<IAcquisitionStore> store = Store(amounts, 1);
    // Passing the store adds program 2 to it, with six steps instead of ten, so a mix-up of the
    // programs shows in the row lengths as well as in the values.
    Store(second, 2, 6, store);
    Intf<ICalculator> calc = NewCompensateCalculator();
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calc)->GetSaveState(), cssCache);
    for (const auto& [program, expected, steps] :
         {std::tuple{1, amounts, 10}, std::tuple{2, second, 6}}) {
        Intf<ICalcOutput> out = calc->Calculate(CompensateInput(calc.get(), store.get(), cc, program).get());
        // The compensated cube is back in the store's order, sample first, unlike the library's
        // output in the algorithm test.
        const TFloatCube comp = Rtl::As<ICompensateOutput>(out)->GetCompensatedFluor();
        EXPECT_EQ(Rtl::As<ICompensateOutput>(out)->GetFoundSamples(), (TSampleNoArray{0, 1, 2, 3, 4}));
        ASSERT_EQ(comp.size(), 5u);
        for (std::size_t smp = 0; smp < 5; ++smp) {
            ASSERT_EQ(comp[smp].size(), static_cast<std::size_t>(steps));
            for (std::int32_t a = 0; a < steps; ++a)
                for (std::int32_t d = 0; d < Channels; ++d) {
                    double whole = 0;
                    for (std::int32_t c = 0; c < Channels; ++c) whole += Crosstalk(c, d, Temp(a));
                    const double want = expected[smp][static_cast<std::size_t>(d)] * whole;
                    EXPECT_NEAR(comp[smp][static_cast<std::size_t>(a)][static_cast<std::size_t>(d)], want,
                                1e-6 * std::max(1.0, std::fabs(want)));
                }
        }
        EXPECT_EQ(Rtl::As<ICCOutput>(out)->GetCount(), 5);
    }
    // Held for the calculator's life: an equal input is served, one differing in a requested channel is not.
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calc)->GetData()->GetDataCount(), 2);
    calc->Calculate(CompensateInput(calc.get(), store.get(), cc, 1).get());
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calc)->GetData()->GetDataCount(), 2);
    // The choice is changed before the next input is built, because the input takes the requested
    // channels from its compensation. The result is then stored as a third entry beside the first
    // two.
    cc->Requested = {true, false, true};
    Intf<ICalcOutput> partly = calc->Calculate(CompensateInput(calc.get(), store.get(), cc, 1).get());
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calc)->GetData()->GetDataCount(), 3);
    // An uncompensated channel keeps no compensated value of its own (the library leaves its ones).
    EXPECT_EQ(Rtl::As<ICompensateOutput>(partly)->GetCompensatedFluor()[1][0][1], 1);
}

// Refusals come from three places: the input itself, the calculator when it finds no readings, and
// the library's apply check. A single successful calculation stands between them to show that the
// refused calls did not spoil the input.
TEST_F(ColorCompCalculatorTest, TheCompensateInputAndCalculatorRefuseWhatTheyCannotUse) {
    const TCCSmoothedDataRec data = MakeDataSet();
    auto* set = Rtl::New<TDataSet>();
    Intf<ICCSmoothedData> keepSet(static_cast<ICCSmoothedData*>(set));
    set->Data = data;
    auto* cc = Rtl::New<TRunCC>();
    Intf<IColorCompensation> keepCC(static_cast<IColorCompensation*>(cc));
    cc->Set = keepSet;
    Samples(3);
    Intf<IAcquisitionStore> store = Store({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1);
    Intf<ICalculator> calc = NewCompensateCalculator();

    Intf<ICompensateInput> in = CompensateInput(calc.get(), store.get(), cc, 1);
    std::string message;
    // CompensateInput has initialized this input already, so a second call is the fault being
    // tested. The input stays usable and is calculated further down.
    EXPECT_EQ(ErrorOf([&] { in->Initialize(store.get(), Subset().get(), cc); }, &message), 1153);
    EXPECT_EQ(message, "Class TCompensateInput.Initialize cannot be called twice");
    EXPECT_EQ(Rtl::As<ICompensateInputTestAccess>(in)->GetSourceID(), "CC-A");
    // The store holds program 1 only. The missing program is reported by the calculator, before
    // any library call could fail on an empty cube.
    EXPECT_EQ(ErrorOf([&] { calc->Calculate(CompensateInput(calc.get(), store.get(), cc, 7).get()); }, &message),
              1155);
    EXPECT_EQ(message, "No Fluoresence data for Program 7");
    calc->Calculate(in.get());
    // The cycle count is looked at after the calculation, and matches the ten steps stored.
    EXPECT_EQ(Rtl::As<ICompensateInputTestAccess>(in)->GetCycleCount(), 10);
    // One entry for three channels: the length of the list has to fit the channel count.
    EXPECT_EQ(ErrorOf([&] { in->SetRequestedChannels(TtcBooleanArray{true}); }), 1129);

    // Findings of the apply check with a negative code forbid the result (1151, the check's own text).
    cc->SourceID = "CC-X"; // a new source: not served from the calculator's cache
    cc->Requested = {true, false, false};
    EXPECT_EQ(ErrorOf([&] { calc->Calculate(CompensateInput(calc.get(), store.get(), cc, 1).get()); }, &message),
              1151);
    EXPECT_EQ(message, "Matlab error in ApplyColorCompObject: Must compensate at least 2 channels");
    // Another new source id, for the same reason as above: the data set itself is about to change,
    // and a result held under an earlier id must not be served.
    cc->SourceID = "CC-Y";
    cc->Requested = {true, true, true};
    // The set is changed through the raw pointer while the compensation holds it. None of the
    // names matches a channel of the experiment, which the check reports as incompatible channels.
    set->Data.DyeNames = TtcStringArray{"a", "b", "c"};
    EXPECT_EQ(ErrorOf([&] { calc->Calculate(CompensateInput(calc.get(), store.get(), cc, 1).get()); }, &message),
              1151);
    EXPECT_EQ(message, "Matlab error in ApplyColorCompObject: Channels incompatible");

    auto* results = Rtl::New<TCompensateResults>();
    Intf<ICompensateResults> keep(static_cast<ICompensateResults*>(results));
    // Positions and messages run in parallel, so two positions with one message are refused;
    // otherwise the second position would have no text.
    EXPECT_EQ(ErrorOf([&] { keep->SetWarningInfo({0, 1}, {"a"}); }, &message), 1154);
    EXPECT_EQ(message, "TCompensateResults.SetWarningInfo:  Must have the same number of WarningPositions and "
                       "WarningMessages");
}

// The comparison decides whether the calculator may serve a held result. An input wrongly taken as
// equal would hand out the values of another source or channel choice.
TEST_F(ColorCompCalculatorTest, CompensateInputsCompareChannelsSourceAndRequestedChannels) {
    Samples(2);
    Intf<IAcquisitionStore> store = Store({{0, 0, 0}, {1, 0, 0}}, 1, 2);
    Intf<ICalculator> calc = NewCompensateCalculator();
    auto* cc = Rtl::New<TRunCC>();
    Intf<IColorCompensation> keepCC(static_cast<IColorCompensation*>(cc));
    auto* set = Rtl::New<TDataSet>();
    cc->Set = Intf<ICCSmoothedData>(static_cast<ICCSmoothedData*>(set));
    // The channel count of the compensation comes from this array, so it has to be filled before
    // the inputs are built. The other fields are not needed, because nothing is calculated here.
    set->Data.CanCompensate = TtcBooleanArray{true, true, true};
    Intf<ICompensateInput> a = CompensateInput(calc.get(), store.get(), cc, 1);
    Intf<ICompensateInput> b = CompensateInput(calc.get(), store.get(), cc, 1);
    // The comparison is a method of the class, not of the interface, so the object behind the
    // interface is fetched first.
    EXPECT_TRUE(static_cast<TCompensateInput*>(Rtl::As<BaseRuntime::IVodRoot>(a)->GetObject())->InputSame(b.get()));
    b->SetRequestedChannels(TtcBooleanArray{true, false, true});
    EXPECT_FALSE(static_cast<TCompensateInput*>(Rtl::As<BaseRuntime::IVodRoot>(a)->GetObject())->InputSame(b.get()));
    // Input a was made before this change and c after it. That they differ shows that a kept the
    // source id it was built with.
    cc->SourceID = "CC-B";
    Intf<ICompensateInput> c = CompensateInput(calc.get(), store.get(), cc, 1);
    EXPECT_FALSE(static_cast<TCompensateInput*>(Rtl::As<BaseRuntime::IVodRoot>(a)->GetObject())->InputSame(c.get()));
    // Channel lists: equal active counts, then equal descriptions; a list without channels matches any list
    // without active channels.
    Intf<IChannelList> other = Rtl::Supports<IChannelList>(Service->CreateObject("ChannelList", nullptr, ""));
    other->SetActiveChannelsAsString("[470-530, 530-580, 580-640]");
    EXPECT_TRUE(TCCInput::SameChannels(ChannelList.get(), other.get()));
    // Still three active channels, but the description of the second differs, so the equal count
    // alone must not be enough.
    other->SetActiveChannelsAsString("[470-530, 530-640, 580-640]");
    EXPECT_FALSE(TCCInput::SameChannels(ChannelList.get(), other.get()));
    Intf<IChannelList> empty = Rtl::Supports<IChannelList>(Service->CreateObject("ChannelList", nullptr, ""));
    other->SetActiveChannelsAsString("[]");
    // One list has no channels and the other has channels of which none is active. Both have an
    // active count of 0, and that is what is compared.
    EXPECT_TRUE(TCCInput::SameChannels(empty.get(), other.get()));
    EXPECT_FALSE(TCCInput::SameChannels(empty.get(), ChannelList.get()));
}

// Writes the results to XML and reads them into a new object. Positions and texts have to come
// back as separate lists that still belong together.
TEST_F(ColorCompCalculatorTest, CompensateResultsStreamTheirCubeAndFoundSamples) {
    auto* results = Rtl::New<TCompensateResults>();
    Intf<ICompensateResults> keep(static_cast<ICompensateResults*>(results));
    // 0.1 has no exact binary form and 1e-300 is extremely small. Since the cubes are compared for
    // equality, the text has to carry enough digits to restore the same numbers.
    const TFloatCube cube = {{{1.5, -2.25}, {0.1, 1e-300}}, {{3, 4}, {5, 6}}};
    keep->SetCompensatedFluor(cube);
    keep->SetFoundSamples({4, 9});
    keep->SetWarningInfo({1}, {"a."});
    keep->SetErrorInfo({0}, {"bad"});
    const std::string xml = uZDXML::ObjectToXMLString(keep.get(), false, true, false, 0);
    auto* loaded = Rtl::New<TCompensateResults>();
    Intf<ICompensateResults> back(static_cast<ICompensateResults*>(loaded));
    uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    EXPECT_EQ(back->GetCompensatedFluor(), cube);
    EXPECT_EQ(back->GetFoundSamples(), (TSampleNoArray{4, 9}));
    EXPECT_EQ(back->GetWarnings(), (std::vector<std::string>{"a."}));
    EXPECT_EQ(back->GetWarningPositions(), (TPositions{1}));
    EXPECT_EQ(back->GetErrors(), (std::vector<std::string>{"bad"}));
}

// Follows the real data set object through its lookup functions, its stored form, copying,
// clearing and the refusal of an older stored version. The data is small enough to be read by eye.
TEST_F(ColorCompCalculatorTest, ADataSetStreamsReadsBackAndRefusesVersionsBeforeFour) {
    Intf<ICCSmoothedData> set = Rtl::As<ICCSmoothedData>(Service->CreateObject("CCCalibration", nullptr, ""));
    TCCSmoothedDataRec small;
    // Two nodes, each with a water row and two dye rows over two channels. The values all differ,
    // so a misplaced row or column would be noticed.
    small.Fluorescence = TtcFloatCube{TtcFloatMatrix{TtcDoubleArray{100, 110}, TtcDoubleArray{150, 112}, TtcDoubleArray{101.5, 140.25}},
                                      TtcFloatMatrix{TtcDoubleArray{101, 111}, TtcDoubleArray{151, 113}, TtcDoubleArray{102.5, 141.25}}};
    small.Temperature = TtcFloatCube{TtcFloatMatrix{TtcDoubleArray{40}}, TtcFloatMatrix{TtcDoubleArray{95.5}}};
    small.CanCompensate = TtcBooleanArray{true, false};
    small.DyeNames = TtcStringArray{"470-530", "530-580"};
    set->SetData(small);
    EXPECT_EQ(set->GetChannelCount(), 2);
    EXPECT_EQ(set->IndexOfDye("530-580"), 1);
    // A name that is merely the beginning of a dye name must not be found.
    EXPECT_EQ(set->IndexOfDye("530-58"), -1);
    set->SetAvailableSamples(5, false); // only an empty array is filled
    EXPECT_EQ(set->GetAvailableChannels().Length(), 2);

    const std::string xml = uZDXML::ObjectToXMLString(set.get(), false, true, false, 0);
    // The exact text is compared with a reference file, because stored files depend on this form.
    // A change in the format fails here even if writing and reading still agree with each other.
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "cc_dataset.golden.xml")));
    Intf<ICCSmoothedData> back = Rtl::As<ICCSmoothedData>(Service->CreateObject("CCCalibration", nullptr, ""));
    uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    const TCCSmoothedDataRec r = back->GetData();
    ASSERT_EQ(r.Fluorescence.Length(), 2);
    // Second node, second dye, second channel: the last value of the cube, so the whole cube has
    // been read and not just its start.
    EXPECT_EQ(r.Fluorescence[1][2][1], 141.25);
    EXPECT_EQ(r.Temperature[1][0][0], 95.5);
    EXPECT_FALSE(r.CanCompensate[1]);
    EXPECT_EQ(r.DyeNames[1], "530-580");

    // A copy is deep; clearing keeps the dye names.
    auto* copy = Rtl::New<TCCSmoothedData>();
    Intf<ICCSmoothedData> keep(static_cast<ICCSmoothedData*>(copy));
    copy->Assign(dynamic_cast<TCCSmoothedData*>(Rtl::As<BaseRuntime::IVodRoot>(set)->GetObject()));
    small.Fluorescence[0][0][0] = -1; // shares the original's storage
    EXPECT_EQ(keep->GetData().Fluorescence[0][0][0], 100);
    // After clearing, the channel count is 0 because the list of channels that can be compensated
    // is emptied. Code that takes the count from the names would still see 2.
    Rtl::As<IEMRoot>(back)->Clear(false, true);
    EXPECT_EQ(back->GetData().Fluorescence.Length(), 0);
    EXPECT_EQ(back->GetChannelCount(), 0);
    EXPECT_EQ(back->GetData().DyeNames.Length(), 2);

    std::string old = xml;
    const std::string mark = "class=\"CCCalibration\" version=\"4\"";
    // The check guards the replacement below: if the mark were not there, find would return npos
    // and replace would throw, which would hide the real reason.
    ASSERT_NE(old.find(mark), std::string::npos);
    old.replace(old.find(mark), mark.size(), "class=\"CCCalibration\" version=\"3\"");
    std::string message;
    EXPECT_EQ(ErrorOf([&] { uZDXML::XMLStringToObject(old, back.get(), nullptr, true, false, true); }, &message), 1310);
    EXPECT_EQ(message, "TCCSmoothedData is version 3.  Additional information was added in version 4 - this "
                       "information is required for current cc calculations");
}

// ---- the colour-compensation object on a small run of the tests' own

// A container of 96 positions.
class TPlate96 : public TEMContainer {
    TN_CLASS(TPlate96, TEMContainer)
public:
    // Stands for a full plate, whatever number of samples the run really has. The tests need a
    // capacity, not actual places.
    std::int32_t GetSampleCount() override { return 96; }
};

// The run and the experiment in one: format, capacity and acquisition store.
class TCCRun : public Rtl::TInterfacedObject,
               public IBaseRun,
               public IBaseRunProtocol,
               public IBaseRunProgramList,
               public IRunAcquisitions,
               public IExperimentDataSource {
    // One object plays all these roles, so a test sets the format, the store and the subsets in
    // one place and the compensation finds them whichever interface it asks.
    TN_CLASS(TCCRun, Rtl::TInterfacedObject, IBaseRun, IBaseRunProtocol, IBaseRunProgramList, IRunAcquisitions,
             IExperimentDataSource)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The object returns itself under another interface. Each such reference counts towards its
    // lifetime, so KeepRun and the references handed out keep the same object alive.
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(static_cast<IBaseRunProtocol*>(this)); }
    Intf<IBaseRunProgramList> GetPrograms() override {
        return Intf<IBaseRunProgramList>(static_cast<IBaseRunProgramList*>(this));
    }
    // The number of programs, matching the two that the experiment helper stores.
    std::int32_t GetCount() override { return 2; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return Container; }
    Intf<IBaseAcquisitionStore> GetAcquisitionStore() override { return Store; }
    Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override { return nullptr; }
    Intf<IBaseRun> GetRun() override { return Intf<IBaseRun>(static_cast<IBaseRun*>(this)); }
    Intf<IEMList> GetSubsets() override { return Subsets; }
    Intf<IDetectionFormat> Format;
    // Present from the start, so the capacity is available even to a test that sets up no
    // container.
    Intf<IEMContainer> Container{static_cast<IEMContainer*>(Rtl::New<TPlate96>())};
    Intf<IBaseAcquisitionStore> Store;
    Intf<IEMList> Subsets;
};

// Takes the part of the user who is shown the warnings: it records each article and gives the
// prepared answer. With Answer false the compensation is refused.
struct TWarningLog {
    void OnArticle(BaseRuntime::IPubArticle* article) {
        // The publisher delivers the general article type, so the warning article is asked for by
        // interface before its texts are read.
        Intf<ICCWarningArticle> w = Rtl::Supports<ICCWarningArticle>(Intf<BaseRuntime::IPubArticle>(article));
        ASSERT_TRUE(w);
        std::vector<std::string> lines;
        for (int i = 0; i < w->GetWarnings()->Count(); ++i) lines.push_back(w->GetWarnings()->Get(i));
        Articles.push_back(lines);
        // Both flags carry the same answer, so the tests cover acceptance and refusal but no
        // mixture of the two. They are set on the article itself, where the compensation can read
        // them once the subscribers have been called.
        w->SetHandled(Answer);
        w->SetUseData(Answer);
    }
    std::vector<std::vector<std::string>> Articles;
    bool Answer = true;
};

// Adds a run with an experiment to the calculator fixture. The calibration data set is made once
// in SetUp; a test calls Experiment to fill the store, then NewCC, SetUncompensated and Calculate.
class ColorCompensationTest : public ColorCompCalculatorTest {
protected:
    void SetUp() override {
        ColorCompCalculatorTest::SetUp();
        // The order matters: making the data set leaves eight calibration samples in the fixture,
        // and the experiment's five samples must replace them before the run takes over the
        // subsets.
        Data = MakeDataSet();
        Samples(5);
        Run = Rtl::New<TCCRun>();
        // Run is a plain pointer for direct access to the fields. This reference is what keeps the
        // object alive.
        KeepRun = Intf<IBaseRun>(static_cast<IBaseRun*>(Run));
        Run->Format = Format;
        Run->Subsets = Subsets;
    }
    void TearDown() override {
        // The run holds the format, the subsets and the store, so it is let go before the base
        // class releases its model objects and the service.
        KeepRun = nullptr;
        ColorCompCalculatorTest::TearDown();
    }
    // Programs 1 (ten steps, within the calibration's temperatures) and 2 (six steps), or longer ramps that
    // leave the calibration's temperatures (the check warns).
    void Experiment(std::int32_t steps1 = 10, std::int32_t steps2 = 6) {
        // Ten steps end at 58 degrees, the last temperature of the calibration; fifteen end at 68
        // and go beyond it. The call replaces the run's store, and compensations created earlier
        // are not told about the new one.
        Intf<IAcquisitionStore> store = Store(Amounts1, 1, steps1);
        Store(Amounts2, 2, steps2, store);
        Run->Store = store;
    }
    Intf<ICCAnalysisColorCompensation> NewCC(std::int32_t program) {
        Intf<ICCAnalysisColorCompensation> cc =
            Rtl::As<ICCAnalysisColorCompensation>(Service->CreateObject("ColorCompensation", nullptr, ""));
        // The program number is handed over unsigned, so -1, which stands for all programs,
        // arrives as the largest 32-bit value. The readings are not attached here; a test does
        // that with SetUncompensated.
        cc->Initialize(Data, Subset().get(), static_cast<std::uint32_t>(program), Run);
        return cc;
    }
    // Compares a cube with known amounts. firstStep moves the temperature at which the expectation
    // starts, while offset moves the row in the cube where the comparison starts; the two are
    // independent.
    static void ExpectAmounts(const TFloatCube& comp, const std::vector<std::vector<double>>& amounts,
                              std::size_t firstStep, std::int32_t steps, std::size_t offset = 0) {
        ASSERT_EQ(comp.size(), amounts.size());
        for (std::size_t smp = 0; smp < amounts.size(); ++smp) {
            // Rows may be longer than the steps compared. This is an assertion because the loop
            // below indexes up to that length.
            ASSERT_GE(comp[smp].size(), offset + static_cast<std::size_t>(steps));
            for (std::int32_t a = 0; a < steps; ++a)
                for (std::int32_t d = 0; d < Channels; ++d) {
                    // For the third dye at step 5, 50 degrees, the column sum is 36 * 0.96 =
                    // 34.56, so an amount of 1 is expected as 34.56.
                    double whole = 0;
                    for (std::int32_t c = 0; c < Channels; ++c) whole += Crosstalk(c, d, Temp(a + static_cast<std::int32_t>(firstStep)));
                    const double want = amounts[smp][static_cast<std::size_t>(d)] * whole;
                    EXPECT_NEAR(comp[smp][offset + static_cast<std::size_t>(a)][static_cast<std::size_t>(d)], want,
                                1e-6 * std::max(1.0, std::fabs(want)));
                }
        }
    }
    TCCSmoothedDataRec Data;
    TCCRun* Run = nullptr;
    Intf<IBaseRun> KeepRun;
    // The amounts of program 1; the next field holds those of program 2. Both have five rows
    // because the two programs share the same samples, and the rows differ so that exchanged
    // programs are noticed.
    const std::vector<std::vector<double>> Amounts1 = {{1, 0, 0}, {0, 2, 0}, {0.5, 0.5, 3}, {0, 0, 0}, {2.5, 1, 0.25}};
    const std::vector<std::vector<double>> Amounts2 = {{0, 0, 1}, {1, 1, 1}, {3, 0, 0}, {0, 0.5, 0}, {0, 0, 0}};
};

// One object covers all programs of the store, the other just program 2. Both are then read
// through the object itself, and the second also through the acquisition provider.
TEST_F(ColorCompensationTest, ACompensationRecoversTheDyeAmountsForEveryProgramAndForOne) {
    Experiment();
    Intf<ICCAnalysisColorCompensation> all = NewCC(-1);
    all->SetUncompensated(Run->Store.get());
    // Attaching the readings computes nothing. Data appears only after Calculate.
    EXPECT_TRUE(all->HasCompensatedData(1) == false);
    // The argument says whether warnings are to be ignored. With false they are put to the
    // subscribers, but this experiment stays within the calibration's temperatures and brings
    // none.
    ASSERT_TRUE(all->Calculate(false));
    EXPECT_TRUE(all->GetIsValid());
    ExpectAmounts(all->GetCompensated(1), Amounts1, 0, 10);
    ExpectAmounts(all->GetCompensated(2), Amounts2, 0, 6);
    // A program the store does not contain gives an empty cube, not an error.
    EXPECT_TRUE(all->GetCompensated(3).empty());
    EXPECT_TRUE(all->HasCompensatedData(2));
    // For the getter -1 means all programs, but here it is treated as a program number, and no
    // cube exists under it.
    EXPECT_FALSE(all->HasCompensatedData(-1));
    // Every program: the sample rows of program 1, then those of program 2.
    const TFloatCube merged = all->GetCompensated(-1);
    ASSERT_EQ(merged.size(), 10u);
    ExpectAmounts(TFloatCube(merged.begin(), merged.begin() + 5), Amounts1, 0, 10);
    ExpectAmounts(TFloatCube(merged.begin() + 5, merged.end()), Amounts2, 0, 6);
    EXPECT_EQ(all->GetChannelCount(), Channels);
    for (std::int32_t c = 0; c < Channels; ++c) EXPECT_TRUE(all->GetRequestedChannels(c));
    // The valid channel indices are 0 to 2, and the first index past the end has to be refused
    // with a range error.
    EXPECT_THROW(all->GetRequestedChannels(Channels), Rtl::ERangeError);

    Intf<ICCAnalysisColorCompensation> one = NewCC(2);
    one->SetUncompensated(Run->Store.get());
    ASSERT_TRUE(one->Calculate(false));
    ExpectAmounts(one->GetCompensated(2), Amounts2, 0, 6);
    // The object was bound to program 2, so program 1 was not computed although the store holds
    // it.
    EXPECT_TRUE(one->GetCompensated(1).empty());
    // Through the provider: the compensated rows in place of the store's.
    Intf<IAcquisitionProvider> provider(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
    provider->SetAcquisitionStore(Run->Store.get());
    // The provider has both the store and the compensation. Asking for program 2 must then return
    // the compensated values in the fluorescence cube.
    provider->SetCC(one.get());
    TFloatCube fluor, temp;
    TSampleNoArray nos;
    provider->GetFluorTemp(2, Rtl::Supports<ISampleList>(Master).get(), fluor, temp, nos);
    ExpectAmounts(fluor, Amounts2, 0, 6);
}

// Goes through the object's states in sequence: named but without readings, without a format, and
// finally with readings but with its calculation cleared. Later checks rely on the state set by
// the earlier ones.
TEST_F(ColorCompensationTest, NamesAndErrorsOfTheObject) {
    Experiment();
    Intf<ICCAnalysisColorCompensation> cc = NewCC(-1);
    // SetSource belongs to the class and not to the interface, so the concrete object is needed
    // here.
    auto* object = dynamic_cast<TColorCompensation*>(Rtl::As<BaseRuntime::IVodRoot>(cc)->GetObject());
    object->SetSource("Calibration A", "UID-7", "INST-1", true);
    const std::string selected = cc->GetSelectedChannelString();
    EXPECT_FALSE(selected.empty());
    // The id consists of the source's id and the selected channels, so two compensations from one
    // source that cover different channels have different ids.
    EXPECT_EQ(cc->GetId(), "UID-7" + selected);
    EXPECT_EQ(cc->GetDisplayName(), "Calibration A " + selected);
    // Without a store nothing is computed and nothing is read.
    EXPECT_FALSE(cc->Calculate(false));
    EXPECT_FALSE(cc->GetIsValid());
    EXPECT_TRUE(cc->GetCompensated(-1).empty());
    std::string message;
    // The selected channels are described through the format, which is why asking for the text
    // without one is an error and not an empty string.
    cc->SetDetectionFormat(nullptr);
    EXPECT_EQ(ErrorOf([&] { cc->GetSelectedChannelString(); }, &message), 1157);
    EXPECT_EQ(message, "SelectedChannelString requires a detection format");
    EXPECT_EQ(ErrorOf([&] { Rtl::As<IEMRoot>(cc)->BeforeApplyTemplate(nullptr); }, &message), 1303);
    EXPECT_EQ(message, "Cannot apply a template to a color compensation.");
    // A refused compensation empties its cubes: readers with a store and a subset of samples get 1308 / 1309.
    cc->SetDetectionFormat(Format.get());
    cc->SetUncompensated(Run->Store.get());
    cc->SetSubset(Subset().get());
    // Now the object has readings and a subset but no compensated cubes. In this state reading is
    // an error, whereas before any readings were attached the same call returned an empty cube.
    cc->ClearCalculation();
    EXPECT_EQ(ErrorOf([&] { cc->GetCompensated(1); }, &message), 1309);
    EXPECT_EQ(message, "Compensated data is smaller than uncompensated data.");
    // The request for all programs has its own number, 1308, different from the 1309 given for a
    // single program.
    EXPECT_EQ(ErrorOf([&] { cc->GetCompensated(-1); }), 1308);
}

// A temperature beyond the calibration is a warning, so the compensation can still be made if a
// subscriber agrees. The same experiment is run with agreement, with refusal, and with warnings
// ignored.
TEST_F(ColorCompensationTest, WarningsArePutToTheSubscribersOncePerCalculation) {
    Experiment(15, 15); // both programs leave the calibration's temperatures
    TWarningLog log;
    Intf<IPublisher> publisher = Framework.N.GetPublisher();
    // The handler is bound to a local object, so it has to be unsubscribed with the same binding
    // before that object goes out of scope.
    publisher->Subscribe("ColorComp", "Warning", TArticleHandler::Bind<&TWarningLog::OnArticle>(&log));
    Intf<ICCAnalysisColorCompensation> cc = NewCC(-1);
    cc->SetUncompensated(Run->Store.get());
    ASSERT_TRUE(cc->Calculate(false));
    ASSERT_EQ(log.Articles.size(), 1u); // one article for both programs
    // Both programs cause the same warning, yet the text appears once in the article.
    EXPECT_EQ(log.Articles[0], (std::vector<std::string>{"Experiment temperatures are larger than color compensation temperatures."}));
    EXPECT_FALSE(cc->GetCompensated(1).empty());
    EXPECT_FALSE(cc->GetCompensated(2).empty());

    // Refused: false, invalid, no cubes.
    log.Answer = false;
    Intf<ICCAnalysisColorCompensation> refused = NewCC(-1);
    refused->SetUncompensated(Run->Store.get());
    // With the refusal the readings are still attached, but Calculate reports false and leaves no
    // cubes. The article count rises to 2, so the question was put again for this new object.
    EXPECT_FALSE(refused->Calculate(false));
    EXPECT_EQ(log.Articles.size(), 2u);
    EXPECT_FALSE(refused->GetIsValid());
    EXPECT_FALSE(refused->HasCompensatedData(1));
    // Ignored: no article.
    EXPECT_TRUE(refused->Calculate(true));
    EXPECT_EQ(log.Articles.size(), 2u);
    publisher->Unsubscribe("ColorComp", "Warning", TArticleHandler::Bind<&TWarningLog::OnArticle>(&log));
}

// A compensation is stored after computing program 2 only, read into a new object and bound to the
// run again. The stored cube returns with the object, and binding it fills in the missing program.
TEST_F(ColorCompensationTest, AStoredObjectComesBackAndLoadCompletedComputesWhatIsMissing) {
    Experiment();
    Intf<ICCAnalysisColorCompensation> cc = NewCC(2);
    auto* object = dynamic_cast<TColorCompensation*>(Rtl::As<BaseRuntime::IVodRoot>(cc)->GetObject());
    object->SetSource("Calibration A", "UID-7", "INST-1", true);
    cc->SetUncompensated(Run->Store.get());
    ASSERT_TRUE(cc->Calculate(false));
    const std::string xml = uZDXML::ObjectToXMLString(cc.get(), false, true, false, 0);
    Intf<ICCAnalysisColorCompensation> back =
        Rtl::As<ICCAnalysisColorCompensation>(Service->CreateObject("ColorCompensation", nullptr, ""));
    uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    auto* loaded = dynamic_cast<TColorCompensation*>(Rtl::As<BaseRuntime::IVodRoot>(back)->GetObject());
    // The restriction to program 2 is not restored: the loaded object stands for all programs,
    // which is why program 1 is computed further down.
    EXPECT_EQ(loaded->GetProgramNo(), -1);
    EXPECT_EQ(back->GetSourceName(), "Calibration A");
    EXPECT_EQ(back->GetSourceID(), "UID-7");
    EXPECT_EQ(back->GetSourceInstrumentID(), "INST-1");
    EXPECT_TRUE(back->GetUniversal());
    EXPECT_EQ(back->GetChannelCount(), Channels);
    EXPECT_TRUE(back->HasCompensatedData(2)); // the stored cube came back
    // Re-bound to its run it covers every program of the store, computing the one it lacks.
    back->LoadCompleted(KeepRun.get(), Subset().get());
    // Binding takes the list of programs from the store of the run. Afterwards both programs are
    // available although Calculate was not called here.
    EXPECT_EQ(loaded->GetProgNos(), (std::vector<std::int32_t>{1, 2}));
    ExpectAmounts(back->GetCompensated(1), Amounts1, 0, 10);
    ExpectAmounts(back->GetCompensated(2), Amounts2, 0, 6);

    // A copy carries no cubes; the nil run and subset are refused.
    Intf<ICCAnalysisColorCompensation> copy =
        Rtl::As<ICCAnalysisColorCompensation>(Service->CreateObject("ColorCompensation", nullptr, ""));
    // The copy takes over the source and the channels but not the results, so it has to be bound
    // and computed before it can be read.
    dynamic_cast<TColorCompensation*>(Rtl::As<BaseRuntime::IVodRoot>(copy)->GetObject())->Assign(object);
    EXPECT_FALSE(copy->HasCompensatedData(2));
    EXPECT_EQ(copy->GetSourceID(), "UID-7");
    EXPECT_EQ(copy->GetChannelCount(), Channels);
    EXPECT_THROW(copy->LoadCompleted(nullptr, Subset().get()), Rtl::EAssertionFailed);
    EXPECT_THROW(copy->LoadCompleted(KeepRun.get(), nullptr), Rtl::EAssertionFailed);

    // Version 1 is refused (1304); a data set older than version 4 leaves the object without data and invalid.
    std::string v1 = xml;
    const std::string mark = "class=\"ColorCompensation\" version=\"5\"";
    ASSERT_NE(v1.find(mark), std::string::npos);
    v1.replace(v1.find(mark), mark.size(), "class=\"ColorCompensation\" version=\"1\"");
    std::string message;
    // An outdated version of the compensation itself stops the loading with an error, in contrast
    // to the outdated data set inside it further down.
    EXPECT_EQ(ErrorOf([&] { uZDXML::XMLStringToObject(v1, copy.get(), nullptr, true, false, true); }, &message), 1304);
    EXPECT_EQ(message, "Cannot load a version 1 TColorCompensation.");
    std::string old = xml;
    const std::string data = "class=\"CCCalibration\" version=\"4\"";
    ASSERT_NE(old.find(data), std::string::npos);
    old.replace(old.find(data), data.size(), "class=\"CCCalibration\" version=\"3\"");
    Intf<ICCAnalysisColorCompensation> olds =
        Rtl::As<ICCAnalysisColorCompensation>(Service->CreateObject("ColorCompensation", nullptr, ""));
    // Here loading succeeds without an exception although the data set is too old. Callers have to
    // ask GetIsValid or look for the data set, since nothing else tells them that the object
    // cannot compensate.
    uZDXML::XMLStringToObject(old, olds.get(), nullptr, true, false, true);
    EXPECT_FALSE(olds->GetSmoothedData());
    EXPECT_FALSE(olds->GetIsValid());
    // Stored again, the object records that it has no data set, so the loss is kept in the file as
    // well.
    EXPECT_NE(uZDXML::ObjectToXMLString(olds.get(), false, true, false, 0).find("<prop name=\"CCHasData\">0</prop>"),
              std::string::npos);
}

// ---- the external colour-compensation object

class ExternalCCTest : public ColorCompensationTest {
protected:
    // The calibration made into an external object: facts, samples, channels, data set and display cubes.
    Intf<IExternalCC> NewExternal() {
        // Builds the object by hand from the calibration of the fixture. The facts and the samples
        // go through the class, the rest through the mutable and the general interfaces.
        Intf<IExternalCC> ext = Rtl::As<IExternalCC>(Service->CreateObject("ExtColorCompensation", nullptr, ""));
        auto* object = dynamic_cast<TExternalCC*>(Rtl::As<BaseRuntime::IVodRoot>(ext)->GetObject());
        Rtl::As<IEMPersistent>(ext)->SetName("Calibration A");
        object->SetCalibrationFacts("EXP-1", "operator", "chem", "7.0", 46000.5, true);
        Rtl::As<IExternalCCMutable>(ext)->SetExperimentName("Calibration run");
        Rtl::As<IExternalCCMutable>(ext)->SetInstrumentId("INST-1");
        Rtl::As<IExternalCCMutable>(ext)->SetRunDate(46001.25);
        std::vector<TExternalCCSample> samples;
        for (std::int32_t i = 0; i < 8; ++i)
            samples.push_back({"S" + std::to_string(i), static_cast<std::uint16_t>(i / 2), i, "A" + std::to_string(i + 1)});
        object->SetSamples(samples);
        // The object gets the content of the format assigned into its own channel list.
        Rtl::As<BaseRuntime::IIntfPersistent>(ext->GetChannels())->AssignIntf(Rtl::As<BaseRuntime::IIntfPersistent>(Format).get());
        ext->GetSmoothedData()->SetData(Data);
        // Small cubes of one row are enough, as they are only stored and read back here, not
        // computed with.
        Rtl::As<IExternalCCMutable>(ext)->UpdateDisplayData({{{1.5, 2}}}, {{{40, 40}}});
        return ext;
    }
    static std::string Normalised(std::string xml) {
        // Identity and time stamps of the persistent object differ per run.
        for (const char* key : {"UID", "Created", "LastModified", "CreatedBy", "CreatedByName"}) {
            // The closing quote and bracket belong to the search text. Without them the key
            // Created would also match CreatedBy and CreatedByName.
            const std::string open = std::string("<prop name=\"") + key + "\">";
            // Every occurrence is replaced, since nested objects may carry the same properties.
            // The search goes on one character after the last hit, so it cannot find the same one
            // again.
            for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
                const std::size_t end = xml.find("</prop>", at);
                xml.replace(at + open.size(), end - at - open.size(), "*");
            }
        }
        return xml;
    }
};

// Writes an external object, reads it back and compares it by its facts, samples, channels and
// data. The same text is then altered to look like older versions, of which one is converted and
// two are refused.
TEST_F(ExternalCCTest, ACalibrationBecomesAStoredExternalObjectThatReadsBack) {
    Intf<IExternalCC> ext = NewExternal();
    const std::string xml = uZDXML::ObjectToXMLString(ext.get(), false, true, false, 0);
    EXPECT_TRUE(TnTest::MatchesGolden(Normalised(xml), TnTest::DataPath(__FILE__, "external_cc.golden.xml")));
    Intf<IExternalCC> back = Rtl::As<IExternalCC>(Service->CreateObject("ExtColorCompensation", nullptr, ""));
    uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    Intf<IExternalCCDisplay> d = Rtl::As<IExternalCCDisplay>(back);
    EXPECT_EQ(Rtl::As<IEMPersistent>(back)->GetName(), "Calibration A");
    EXPECT_EQ(d->GetExperimentID(), "EXP-1");
    EXPECT_EQ(d->GetExperimentName(), "Calibration run");
    EXPECT_EQ(back->GetInstrumentID(), "INST-1");
    EXPECT_EQ(back->GetRunDate(), 46001.25);
    EXPECT_EQ(back->GetInstrumentCalibrationDate(), 46000.5);
    EXPECT_TRUE(back->GetUniversal());
    EXPECT_EQ(back->GetChannelCount(), Channels);
    ASSERT_EQ(d->GetSampleCount(), 8);
    EXPECT_EQ(d->GetSampleName(5), "S5");
    EXPECT_EQ(d->GetSamplePosition(5), 5);
    // The place name is stored text: position 5 counts from zero, while its name A6 counts from
    // one.
    EXPECT_EQ(d->GetSamplePosAsStr(5), "A6");
    EXPECT_EQ(d->GetSampleTypeDescription(0), "Water");
    // Sample 5 has type 2. Type 0 is water, so the channel belonging to a type is found at the
    // type minus one, here channel item 1.
    EXPECT_EQ(d->GetSampleTypeDescription(5), ext->GetChannels()->GetChannelItems(1)->GetDescription());
    EXPECT_EQ(d->GetDisplayFlo(), (TFloatCube{{{1.5, 2}}}));
    EXPECT_EQ(Rtl::As<IEMList>(back->GetChannels())->GetCount(), Rtl::As<IEMList>(ext->GetChannels())->GetCount());
    EXPECT_EQ(back->GetSmoothedData()->GetData().Fluorescence[3][2][1], Data.Fluorescence[3][2][1]);
    EXPECT_THROW(d->GetSampleName(8), Rtl::ERangeError);

    // Version 4: sample types by name, the family's standard channels, positions in order.
    std::string v4 = xml;
    const std::string mark = "class=\"ExtColorCompensation\" version=\"5\"";
    ASSERT_NE(v4.find(mark), std::string::npos);
    v4.replace(v4.find(mark), mark.size(), "class=\"ExtColorCompensation\" version=\"4\"");
    const std::string types = "<list name=\"CCSampleTypes\" count=\"8\">";
    std::size_t at = v4.find(types);
    ASSERT_NE(at, std::string::npos);
    // Rewrites the eight sample types as names: sample 0 becomes cctWater and sample 5, of type 2,
    // becomes cctF2. The search position only moves forward, so two equal neighbours are changed
    // one after the other.
    for (int i = 0; i < 8; ++i) {
        const std::string item = "<item>" + std::to_string(i / 2) + "</item>";
        at = v4.find(item, at);
        v4.replace(at, item.size(), std::string("<item>cct") + (i / 2 ? "F" + std::to_string(i / 2) : "Water") + "</item>");
        // Stepping past the start of the item just replaced keeps the next search on the following
        // items.
        ++at;
    }
    Intf<IExternalCC> old = Rtl::As<IExternalCC>(Service->CreateObject("ExtColorCompensation", nullptr, ""));
    uZDXML::XMLStringToObject(v4, old.get(), nullptr, true, false, true);
    Intf<IExternalCCDisplay> od = Rtl::As<IExternalCCDisplay>(old);
    EXPECT_EQ(od->GetSamplePosition(7), 7);
    // The older form brings no place names, so the name is made from the position: 7 becomes "8",
    // where the newer form would say A8.
    EXPECT_EQ(od->GetSamplePosAsStr(7), "8");
    EXPECT_EQ(Rtl::As<IEMList>(old->GetChannels())->GetCount(), Channels);
    EXPECT_NE(od->GetSampleTypeDescription(4), "Water"); // "cctF2": the second standard channel

    // Version 2 is refused (1311); a data set older than version 4 makes the object unloadable (1313).
    std::string v2 = xml;
    // The version is changed in a fresh copy of the text, with the current layout left as it is,
    // so the refusal must come from the version number itself.
    v2.replace(v2.find(mark), mark.size(), "class=\"ExtColorCompensation\" version=\"2\"");
    std::string message;
    EXPECT_EQ(ErrorOf([&] { uZDXML::XMLStringToObject(v2, old.get(), nullptr, true, false, true); }, &message), 1311);
    EXPECT_EQ(message, "Cannot load a version 2 TExternalCC.");
    std::string v3data = xml;
    const std::string data = "class=\"CCCalibration\" version=\"4\"";
    v3data.replace(v3data.find(data), data.size(), "class=\"CCCalibration\" version=\"3\"");
    // A compensation with an outdated data set still loads, without data. The external object
    // consists mainly of that data, and here the whole loading fails with 1313.
    EXPECT_EQ(ErrorOf([&] { uZDXML::XMLStringToObject(v3data, old.get(), nullptr, true, false, true); }, &message), 1313);
    EXPECT_EQ(message, "Cannot load a \"ExtColorCompensation\" object created with \"an older version\".");
}

// Looks at what an external object offers to an experiment: the channels both have in common, its
// own id, and a compensation made from it for a format.
TEST_F(ExternalCCTest, OverlapColorCompIdAndACompensationMadeFromTheObject) {
    Intf<IExternalCC> ext = NewExternal();
    Intf<IChannelList> overlap = ext->GetChannelOverlap(ChannelList.get());
    EXPECT_EQ(overlap->GetActiveCount(), Channels);
    TCCSmoothedDataRec partial = Data;
    // The second channel cannot be compensated by the calibration, so it drops out of the overlap
    // although the experiment has it active. The overlap then has two channels, and its second is
    // the experiment's third.
    partial.CanCompensate = TtcBooleanArray{true, false, true};
    ext->GetSmoothedData()->SetData(partial);
    overlap = ext->GetChannelOverlap(ChannelList.get());
    ASSERT_EQ(overlap->GetActiveCount(), 2);
    EXPECT_EQ(overlap->GetActiveItems(1).get(), ChannelList->GetActiveItems(2).get()); // the channel itself
    // The full data set is put back, because the compensation made below needs all three channels.
    ext->GetSmoothedData()->SetData(Data);

    // The flag is cleared first so that nothing but the next call could set it. An empty id on
    // this object must not make it count as modified.
    Rtl::As<IEMRoot>(ext)->ClearModified();
    ext->SetColorCompID("");
    EXPECT_FALSE(Rtl::As<IEMRoot>(ext)->GetIsModified());
    ext->SetColorCompID("CC-9");
    EXPECT_EQ(Rtl::As<IExternalCCDisplay>(ext)->GetColorCompID(), "CC-9");

    // A compensation of the experiment made from the object recovers the amounts.
    Experiment();
    Intf<ICCAnalysisColorCompensation> cc =
        Rtl::As<ICCAnalysisColorCompensation>(Service->CreateObject("ColorCompensation", nullptr, ""));
    auto* object = dynamic_cast<TColorCompensation*>(Rtl::As<BaseRuntime::IVodRoot>(cc)->GetObject());
    // This form takes the format and the capacity directly and knows no run. The readings and the
    // subset are therefore attached separately before Calculate.
    object->Initialize(Format.get(), 96, ext.get(), nullptr);
    EXPECT_EQ(cc->GetSourceName(), "Calibration A");
    EXPECT_EQ(cc->GetSourceID(), Rtl::As<IEMPersistent>(ext)->GetUID());
    EXPECT_EQ(cc->GetSourceInstrumentID(), "INST-1");
    EXPECT_TRUE(cc->GetUniversal());
    cc->SetUncompensated(Run->Store.get());
    cc->SetSubset(Subset().get());
    ASSERT_TRUE(cc->Calculate(false));
    ExpectAmounts(cc->GetCompensated(1), Amounts1, 0, 10);

    // Only one channel in common: refused.
    partial.CanCompensate = TtcBooleanArray{true, false, false};
    ext->GetSmoothedData()->SetData(partial);
    std::string message;
    EXPECT_EQ(ErrorOf([&] { object->Initialize(Format.get(), 96, ext.get(), nullptr); }, &message), 1307);
    EXPECT_EQ(message, "The channels contained in the external color compensation data are incompatible with the "
                       "target detection format!");
}

// Goes from an experiment object to its compensation: the format, the readings and the samples are
// all found through the experiment, and the result is added to the experiment's own list.
TEST_F(ExternalCCTest, AnExperimentGetsItsCompensationFromItsRunAndDefaultSubset) {
    // An experiment of the tests' family whose run has the calibration's channels and the experiment's readings.
    const int channels = ExperimentKit::TKitRun::Channels;
    // The channel count of the kit is static and shared by everything that uses the kit. It is
    // zero just while this experiment is created and put back at once; the three channels are set
    // on its format afterwards.
    ExperimentKit::TKitRun::Channels = 0;
    Intf<IEMRoot> root = Service->CreateObject("KitExperiment", nullptr, "Plate 9");
    ExperimentKit::TKitRun::Channels = channels;
    auto* e = ExperimentKit::ObjectOf<ExperimentKit::TKitExperiment>(root);
    ASSERT_NE(e, nullptr);
    Rtl::As<IChannelList>(e->Run()->Format)->SetActiveChannelsAsString("[470-530, 530-580, 580-640]");
    // The default subset has to cover the five samples whose amounts are stored, otherwise rows
    // and expected amounts would not match.
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(static_cast<std::int32_t>(Amounts1.size()));
    Experiment();
    // The readings are built by the fixture's helper and then shared with the experiment's run, so
    // both runs refer to one store.
    e->Run()->Store = Run->Store;
    e->Run()->Container = Run->Container; // 96 places
    Intf<IExternalCC> ext = NewExternal();

    // The experiment form of Initialize takes the format of the experiment's run.
    Intf<IColorCompensation> made = Rtl::As<IColorCompensation>(Service->CreateObject("ColorCompensation", nullptr, ""));
    made->Initialize(static_cast<IEMExperiment*>(e), ext.get(), nullptr);
    // The very same format object is expected, not a copy, so a later change to the experiment's
    // format is seen by the compensation.
    EXPECT_EQ(made->GetDetectionFormat().get(), e->Run()->Format.get());
    EXPECT_EQ(made->GetSourceName(), "Calibration A");

    // CreateCC does the whole work: it creates the object, binds it to the run and the default
    // subset, computes it and adds it to the list. The checks need no further call before reading
    // the results.
    Intf<IColorCompensation> cc = intZDColorComp::CreateCC(static_cast<IEMExperiment*>(e), ext.get(), nullptr);
    ASSERT_EQ(e->GetColorCompensations()->GetCount(), 1);
    EXPECT_EQ(Rtl::As<IColorCompensationList>(e->GetColorCompensations())->GetColorCompensation(0).get(), cc.get());
    EXPECT_TRUE(cc->GetIsValid());
    ExpectAmounts(cc->GetCompensated(1), Amounts1, 0, 10);
    ExpectAmounts(cc->GetCompensated(2), Amounts2, 0, 6);
    // The cast chooses the overload that takes a general interface. A missing experiment is
    // refused by an assertion error.
    EXPECT_THROW(intZDColorComp::CreateCC(static_cast<Rtl::IInterface*>(nullptr), ext.get(), nullptr),
                 Rtl::EAssertionFailed);
}

// The second form of CreateCC gets list, run and subset as separate arguments, so it works without
// an experiment object.
TEST_F(ExternalCCTest, CreateCCAddsAComputedCompensationToTheList) {
    Intf<IExternalCC> ext = NewExternal();
    Experiment();
    Intf<IEMList> list = Rtl::As<IEMList>(Service->CreateObject("EMList", nullptr, ""));
    Intf<IColorCompensation> cc = intZDColorComp::CreateCC(list.get(), KeepRun.get(), Subset().get(), ext.get(), nullptr);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_TRUE(cc->GetIsValid());
    ExpectAmounts(cc->GetCompensated(2), Amounts2, 0, 6);
    Intf<IChannelList> compensated = cc->CompensatedChannels();
    ASSERT_EQ(compensated->GetActiveCount(), Channels);
    EXPECT_EQ(compensated->GetActiveItems(2)->GetWaveLengthsDescription(),
              ChannelList->GetActiveItems(2)->GetWaveLengthsDescription());
    // Changing the activity of a channel in this list must not reach the experiment, hence copies.
    // The overlap of an external object behaves differently and returns the experiment's channels
    // themselves.
    EXPECT_NE(compensated->GetActiveItems(2).get(), ChannelList->GetActiveItems(2).get()); // copies

    Rtl::TOwned<Rtl::TStringList> names(Rtl::New<Rtl::TStringList>());
    // An old entry is put in first to show that the list is emptied before it is filled.
    names->Add("stale");
    intZDColorComp::buildDominantChannelList(names.get(), Format.get());
    // The index of a name is the dominant value it stands for: 0 is water and 3 is the third
    // active channel.
    ASSERT_EQ(names->Count(), 1 + Channels);
    EXPECT_EQ(names->Get(0), "Water");
    EXPECT_EQ(names->Get(3), Rtl::As<IEMNamedObject>(ChannelList->GetActiveItems(2))->GetName());
    // Without a format water is the one choice left, and the names from the previous call are
    // gone.
    intZDColorComp::buildDominantChannelList(names.get(), nullptr);
    EXPECT_EQ(names->Count(), 1);
}

} // namespace ColorCompTests
