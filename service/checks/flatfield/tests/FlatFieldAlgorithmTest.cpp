// The flat-field binding on the real flat-field library beside the test program.

#include "service/checks/flatfield/FlatFieldAlgorithm.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Packages.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>

using namespace FieldFlatCheck;

namespace {

constexpr int Rows = 16, Cols = 24;

// A plate of 384 wells row by row from a smooth surface; the inverse run sees the plate turned by half a turn.
TtcDoubleArray Plate(bool turned, double tilt = 0) {
    TtcDoubleArray values;
    values.SetLength(Rows * Cols);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            const int y = turned ? Rows - 1 - r : r, x = turned ? Cols - 1 - c : c;
            values[r * Cols + c] = 10000 * (1 - 0.0004 * (x - 9.5) * (x - 9.5) - 0.0009 * (y - 6.5) * (y - 6.5)) + tilt * c;
        }
    return values;
}

TtcDoubleArray Uniform(double value) {
    TtcDoubleArray values;
    values.SetLength(Rows * Cols);
    for (int i = 0; i < Rows * Cols; ++i) values[i] = value;
    return values;
}

std::vector<double> Elements(const mxArray* a) {
    std::vector<double> v;
    for (mwSize i = 0; a && mxGetPr(a) && i < mxGetNumberOfElements(a); ++i) v.push_back(mxGetPr(a)[i]);
    return v;
}

class FlatFieldBinding : public ::testing::Test {
protected:
    // The library keeps constants of its own while it is started: counts are taken with it loaded.
    void SetUp() override {
        FlatFieldDLL();
        Live = mclLiveArrayCount();
        Depth = mclContextDepth();
    }
    void TearDown() override {
        TDynamicDLL::SetFolder("");
        EXPECT_EQ(mclLiveArrayCount(), Live);
        EXPECT_EQ(mclContextDepth(), Depth);
    }
    long Live = 0;
    int Depth = 0;
};

} // namespace

TEST_F(FlatFieldBinding, ParametersAreTheLibrarysOwnForTheInverseRunFirst) {
    TFlatFieldAlgorithm algorithm;
    const TtcDoubleArray normal = Plate(false, 15), invers = Plate(true);
    algorithm.Setintens_normal(normal);
    algorithm.Setintens_invers(invers);
    EXPECT_TRUE(algorithm.Calculate());
    EXPECT_FALSE(algorithm.GetHasErrors());
    ASSERT_TRUE(FlatFieldDLLLoaded());

    // The same call made straight into the library (already started by the binding).
    void* lib = dlopen((Rtl::ProgramFolder() + "/libFieldFlatten1.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    using TPar = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);
    auto par = reinterpret_cast<TPar>(dlsym(lib, "mlfFlatfield_par"));
    mxArray *in1 = FloatArrayToMxArray(invers), *in2 = FloatArrayToMxArray(normal);
    mxArray *o2 = nullptr, *o3 = nullptr, *o4 = nullptr, *o5 = nullptr;
    mxArray* o1 = par(&o2, &o3, &o4, &o5, in1, in2);
    EXPECT_DOUBLE_EQ(algorithm.Getsymmetrie_faktor(), MxArrayToDouble(o1));
    EXPECT_DOUBLE_EQ(algorithm.Getfit_mittel_min(), MxArrayToDouble(o2));
    EXPECT_DOUBLE_EQ(algorithm.Getpos_x_min(), MxArrayToDouble(o3));
    EXPECT_DOUBLE_EQ(algorithm.Getpos_y_min(), MxArrayToDouble(o4));
    const TtcDoubleArray got = algorithm.Getflatfield_parameter();
    const std::vector<double> want = Elements(o5);
    ASSERT_EQ(got.Length(), static_cast<std::ptrdiff_t>(want.size()));
    ASSERT_GE(want.size(), 6u);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(got[static_cast<std::ptrdiff_t>(i)], want[i]) << i;
    for (mxArray* a : {in1, in2, o1, o2, o3, o4, o5}) mxDestroyArray(a);
    dlclose(lib);
    // The tilt of the normal run makes the runs differ: the symmetry factor is no longer zero.
    EXPECT_GT(algorithm.Getsymmetrie_faktor(), 0.0);
    // The caller's arrays are kept, not copied.
    EXPECT_EQ(normal[0], Plate(false, 15)[0]);
}

TEST_F(FlatFieldBinding, TwoRunsReuseTheLibraryAndDestroyEveryArray) {
    TFlatFieldAlgorithm algorithm;
    algorithm.Setintens_normal(Uniform(8000));
    algorithm.Setintens_invers(Uniform(8000));
    algorithm.DoCalculate();
    TFlatFieldDLL* first = &FlatFieldDLL();
    const long live = mclLiveArrayCount();
    EXPECT_EQ(live, Live);
    // Equal uniform runs: no asymmetry, a flat correction of one.
    EXPECT_NEAR(algorithm.Getsymmetrie_faktor(), 0.0, 1e-9);
    TtcDoubleArray p = algorithm.Getflatfield_parameter();
    ASSERT_EQ(p.Length(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(p[i], 0.0, 1e-9) << i;
    EXPECT_NEAR(p[5], 1.0, 1e-9);

    algorithm.Setintens_normal(Plate(false));
    algorithm.Setintens_invers(Plate(true));
    algorithm.DoCalculate();
    EXPECT_EQ(&FlatFieldDLL(), first);
    EXPECT_EQ(mclLiveArrayCount(), live);
    EXPECT_NE(algorithm.Getflatfield_parameter()[5], p[5]);

    // The check of one run replaces the parameters with the run's own fit.
    algorithm.Setintens_normal(Uniform(5000));
    algorithm.DoCheckCalculation();
    EXPECT_EQ(mclLiveArrayCount(), live);
    EXPECT_NEAR(algorithm.Getfit_abweichung_max(), 0.0, 1e-9);
    EXPECT_NEAR(algorithm.Getfit_abweichung_min(), 0.0, 1e-9);
    p = algorithm.Getflatfield_parameter();
    ASSERT_EQ(p.Length(), 6);
    EXPECT_NEAR(p[5], 1.0, 1e-9);
    EXPECT_GE(algorithm.Getpos_x_max(), 1.0);
    EXPECT_LE(algorithm.Getpos_x_max(), Cols);
    EXPECT_GE(algorithm.Getpos_y_max(), 1.0);
    EXPECT_LE(algorithm.Getpos_y_max(), Rows);
}

TEST_F(FlatFieldBinding, EmptyInputsReachTheLibraryAsEmptyArrays) {
    TFlatFieldAlgorithm algorithm;
    algorithm.Setintens_invers(Uniform(8000));
    // An empty run is passed on as it is; the library refuses it and the binding lets its error out.
    EXPECT_THROW(algorithm.DoCalculate(), Mx::ERunTime);
    EXPECT_EQ(mclContextDepth(), Depth);
    EXPECT_EQ(mclLiveArrayCount(), Live);
    algorithm.Setintens_normal(Uniform(8000));
    algorithm.Setintens_invers(TtcDoubleArray());
    EXPECT_THROW(algorithm.DoCalculate(), Mx::ERunTime);
    EXPECT_EQ(mclContextDepth(), Depth);
    algorithm.Setintens_normal(TtcDoubleArray());
    EXPECT_THROW(algorithm.DoCheckCalculation(), Mx::ERunTime);
    EXPECT_EQ(mclContextDepth(), Depth);
    EXPECT_EQ(mclLiveArrayCount(), Live);
    // The lock was left: the object calculates again.
    algorithm.Setintens_normal(Uniform(8000));
    algorithm.Setintens_invers(Uniform(8000));
    algorithm.DoCalculate();
    EXPECT_EQ(algorithm.Getflatfield_parameter().Length(), 6);
}

TEST_F(FlatFieldBinding, ConversionsOfEmptyAndMissingArrays) {
    mlfEnterNewContext(0, 0);
    mxArray* empty = FloatArrayToMxArray(TtcDoubleArray());
    EXPECT_TRUE(mxIsEmpty(empty));
    // An output without data reads as not-a-number, an empty output 5 as empty parameters.
    EXPECT_TRUE(std::isnan(MxArrayToDouble(empty)));
    EXPECT_TRUE(std::isnan(MxArrayToDouble(nullptr)));
    EXPECT_EQ(MxArrayToFloatArray(empty).Length(), 0);
    EXPECT_EQ(MxArrayToFloatArray(nullptr).Length(), 0);
    mxArray* three = FloatArrayToMxArray(Uniform(2.5));
    EXPECT_EQ(mxGetM(three), 1u);
    EXPECT_EQ(MxArrayToFloatArray(three).Length(), Rows * Cols);
    EXPECT_EQ(MxArrayToDouble(three), 2.5);
    mxDestroyArray(empty);
    mxDestroyArray(three);
    mlfRestorePreviousContext(0, 0);
}

TEST_F(FlatFieldBinding, AMissingLibraryFailsEveryCalculation) {
    FreeFlatFieldDLL();
    ASSERT_FALSE(FlatFieldDLLLoaded());
    TnTest::TempFolder folder;
    TDynamicDLL::SetFolder(folder.Path().string());
    TFlatFieldAlgorithm algorithm;
    algorithm.Setintens_normal(Uniform(8000));
    algorithm.Setintens_invers(Uniform(8000));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(TnTest::MessageOf<Rtl::EAbort>([&] { algorithm.DoCalculate(); }), "Unable to load DLL FieldFlatten1.dll!");
        EXPECT_EQ(TnTest::MessageOf<Rtl::EAbort>([&] { algorithm.Calculate(); }), "Unable to load DLL FieldFlatten1.dll!");
        EXPECT_FALSE(FlatFieldDLLLoaded());
        EXPECT_EQ(mclContextDepth(), Depth);
    }
    EXPECT_FALSE(algorithm.GetHasErrors());

    // A library without the flat-field entries: the entry's message, and the library is freed again.
    std::filesystem::create_symlink(std::filesystem::path(Rtl::ProgramFolder()) / "libCCMakeCheck1.so",
                                    folder.Path() / "libFieldFlatten1.so");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAbort>([&] { algorithm.DoCalculate(); }),
              "Unable to get procedure address of FieldFlatten1Initialize in FieldFlatten1.dll!");
    EXPECT_FALSE(FlatFieldDLLLoaded());
    EXPECT_EQ(dlopen((folder.Path() / "libFieldFlatten1.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

    // Back in the program folder the next calculation loads it.
    TDynamicDLL::SetFolder("");
    algorithm.DoCalculate();
    EXPECT_TRUE(FlatFieldDLLLoaded());
}
