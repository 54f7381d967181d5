// The colour-compensation data-set makers loaded by file name, as their callers load them: a calibration run made
// into a data set (node order, blank column, can-compensate flags, names kept), coefficients and gains made into
// one, and the in-band error texts of both.

#include "platform/mx/mx.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ColorCompLibraryTests {

// Ties a library's loaded state to a scope: the constructor loads and initialises it, the
// destructor terminates and unloads it. Pointers obtained through Get lead into the loaded
// library, so they must not be called once the object is gone.
class TLoaded {
public:
    explicit TLoaded(const std::string& base) : Base(base) {
        // The path is built from the running executable's own location, so the library must lie
        // beside the test binary and the working directory does not matter.
        const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so");
        // RTLD_NOW resolves undefined functions here, so a missing dependency fails at load rather
        // than in the middle of a test. RTLD_LOCAL keeps the exports out of the global scope; they
        // are reached through Handle.
        Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Handle) throw std::runtime_error(dlerror());
        Get<void (*)()>(Base + "Initialize")();
    }
    ~TLoaded() {
        // Terminate has to run before dlclose, because its code lies in the library being
        // unloaded.
        Get<void (*)()>(Base + "Terminate")();
        dlclose(Handle);
    }
    // Looks an export up by its undecorated name. The cast is unchecked: F must match the exported
    // function's signature exactly, or the call is undefined.
    template <class F>
    F Get(const std::string& name) const {
        void* p = dlsym(Handle, name.c_str());
        if (!p) throw std::runtime_error("missing export " + name);
        return reinterpret_cast<F>(p);
    }
    std::string Base;
    void* Handle = nullptr;
};

using TMake = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                           mxArray*, mxArray*);
using TConvert = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*);

// Copies the characters out before freeing the buffer. A char matrix of several rows is read
// column by column, so its rows come out interleaved.
std::string Text(const mxArray* a) {
    char* p = mxArrayToString(a);
    std::string s = p ? p : "";
    mxFree(p);
    return s;
}

// Fills the array in storage order: the first index runs fastest, then the second, then the third.
// v may hold at most A * S * C values.
mxArray* Cube(std::size_t A, std::size_t S, std::size_t C, const std::vector<double>& v) {
    const mwSize dims[3] = {A, S, C};
    mxArray* a = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
    for (std::size_t i = 0; i < v.size(); ++i) mxGetPr(a)[i] = v[i];
    return a;
}

// The result is v.size() x 1. CCMakeObject1 checks the dominant channels by element count, so
// their orientation does not matter.
mxArray* Row(const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(v.size(), 1, mxREAL);
    for (std::size_t i = 0; i < v.size(); ++i) mxGetPr(a)[i] = v[i];
    return a;
}

TEST(ColorCompLibraries, ACalibrationRunBecomesADataSetOfAscendingNodes) {
    TLoaded lib("CCMakeObject1");
    auto make = lib.Get<TMake>("mlfMakeColorCompObject");
    // 3 acquisitions (60, 50, 50 degrees), 3 samples (water, dye 1, dye 2), 2 channels.
    const std::size_t A = 3, S = 3, C = 2;
    std::vector<double> temps(A * S * C), flor(A * S * C);
    // The hottest acquisition comes first, so the nodes match the expectations only if the library
    // sorts them: acquisitions 1 and 2 form node 0, acquisition 0 forms node 1.
    const double t[3] = {60, 50, 50};
    // channel c of sample s: water 1; dye 1 reads 10 in channel 1 and 2 in channel 2; dye 2 reads 3 and 20.
    const double signal[3][2] = {{1, 1}, {10, 2}, {3, 20}};
    for (std::size_t a = 0; a < A; ++a)
        for (std::size_t s = 0; s < S; ++s)
            for (std::size_t c = 0; c < C; ++c) {
                temps[a + A * (s + S * c)] = t[a];
                // The 60-degree acquisition reads one higher throughout, which makes the two nodes
                // distinguishable.
                flor[a + A * (s + S * c)] = signal[s][c] + (a == 0 ? 1 : 0);
            }
    const char* names[2] = {"465-510", "533-580"};
    // In the dominant row 0 marks water, and 1 and 2 are channels counted from one. MakeBody does
    // not read the last two inputs.
    mxArray* ins[6] = {Cube(A, S, C, temps), Cube(A, S, C, flor), Row({0, 1, 2}),
                       mxCreateCharMatrixFromStrings(2, names), mlfScalar(96), mxCreateString("")};
    mxArray *temp = nullptr, *can = nullptr, *dyes = nullptr, *err = nullptr;
    mxArray* data = make(&temp, &can, &dyes, &err, ins[0], ins[1], ins[2], ins[3], ins[4], ins[5]);
    EXPECT_EQ(Text(err), "");
    ASSERT_EQ(mxGetNumberOfDimensions(data), 3u);
    EXPECT_EQ(mxGetDimensions(data)[0], 2u); // the two 50-degree acquisitions are one node
    EXPECT_EQ(mxGetDimensions(data)[1], 3u);
    EXPECT_EQ(mxGetDimensions(data)[2], 2u);
    EXPECT_EQ(mxGetM(temp), 2u);
    EXPECT_EQ(mxGetN(temp), 1u);
    EXPECT_EQ(mxGetPr(temp)[0], 50);
    EXPECT_EQ(mxGetPr(temp)[1], 60);
    const double* d = mxGetPr(data);
    const auto at = [&](std::size_t u, std::size_t col, std::size_t c) { return d[u + 2 * (col + 3 * c)]; };
    EXPECT_EQ(at(0, 0, 0), 1);  // water, channel 1, 50 degrees
    EXPECT_EQ(at(1, 0, 0), 2);  // water at 60 degrees
    EXPECT_EQ(at(0, 1, 1), 2);  // dye 1 in channel 2
    EXPECT_EQ(at(0, 2, 1), 20); // dye 2 in its own channel
    // Dye 2 reads 3 in channel 1, plus 1 at 60 degrees.
    EXPECT_EQ(at(1, 2, 0), 4);
    ASSERT_EQ(mxGetNumberOfElements(can), 2u);
    // Both dyes exceed water in their own channel at both nodes: 10 over 1 and 11 over 2 for dye
    // 1, 20 over 1 and 21 over 2 for dye 2.
    EXPECT_EQ(mxGetPr(can)[0], 1);
    EXPECT_EQ(mxGetPr(can)[1], 1);
    // The two names read by columns: 4 5, 6 3, 5 3 and so on.
    EXPECT_EQ(Text(dyes), std::string("456353--551800"));
    for (mxArray* a : {data, temp, can, dyes, err}) mxDestroyArray(a);
    for (mxArray* a : ins) mxDestroyArray(a);
}

TEST(ColorCompLibraries, ADyeWithoutSamplesCannotBeCompensatedAndProblemsAreErrorTexts) {
    TLoaded lib("CCMakeObject1");
    auto make = lib.Get<TMake>("mlfMakeColorCompObject");
    const char* names[2] = {"a", "b"};
    // Names is how many rows of the names array are passed. Each failing case breaks a single
    // rule, so its expected text does not depend on the order of the checks.
    struct TCase {
        std::vector<double> Dominant;
        std::size_t Names;
        std::string Error;
    };
    const std::vector<TCase> cases = {
        {{0, 1}, 2, ""},
        {{1, 2}, 2, "CCMakeObject1: the calibration has no water sample."},
        {{0, 3}, 2, "CCMakeObject1: a dominant channel is outside the channels."},
        {{0}, 2, "CCMakeObject1: one dominant channel per sample is needed."},
        {{0, 1}, 1, "CCMakeObject1: one dye name per channel is needed."},
    };
    for (const TCase& c : cases) {
        // Counted before the inputs exist and compared after inputs and outputs are destroyed, so
        // an array leaked on either the success or the error path shows up.
        const long before = mclLiveArrayCount();
        // With one acquisition the sample index runs fastest: water reads 1 and 1, the second
        // sample 5 in channel 1 and 2 in channel 2.
        mxArray* ins[6] = {Cube(1, 2, 2, {30, 30, 30, 30}), Cube(1, 2, 2, {1, 5, 1, 2}), Row(c.Dominant),
                           mxCreateCharMatrixFromStrings(c.Names, names), mlfScalar(96), mxCreateString("")};
        mxArray *temp = nullptr, *can = nullptr, *dyes = nullptr, *err = nullptr;
        mxArray* data = make(&temp, &can, &dyes, &err, ins[0], ins[1], ins[2], ins[3], ins[4], ins[5]);
        EXPECT_EQ(Text(err), c.Error);
        if (c.Error.empty()) {
            // One temperature gives two equal nodes a degree apart; dye 2 has no sample.
            EXPECT_EQ(mxGetM(temp), 2u);
            EXPECT_EQ(mxGetPr(temp)[1], 31);
            EXPECT_EQ(mxGetPr(can)[0], 1);
            EXPECT_EQ(mxGetPr(can)[1], 0);
        } else {
            EXPECT_TRUE(mxIsEmpty(data));
            EXPECT_TRUE(mxIsEmpty(can));
        }
        // A failed call still fills all five outputs, four empty arrays and the text, so one
        // cleanup serves both paths.
        for (mxArray* a : {data, temp, can, dyes, err}) mxDestroyArray(a);
        for (mxArray* a : ins) mxDestroyArray(a);
        EXPECT_EQ(mclLiveArrayCount(), before);
    }
}

TEST(ColorCompLibraries, CoefficientsAndGainsBecomeADataSet) {
    TLoaded lib("ColorCorrect13");
    auto convert = lib.Get<TConvert>("mlfConvertCoefCCC");
    mxArray* coeffs = mxCreateDoubleMatrix(2, 2, mxREAL);
    const double k[4] = {0.9, 0.1, 0.2, 0.8}; // by columns: dye 1 = (0.9, 0.1), dye 2 = (0.2, 0.8)
    for (int i = 0; i < 4; ++i) mxGetPr(coeffs)[i] = k[i];
    mxArray* gains = mxCreateDoubleMatrix(1, 2, mxREAL);
    mxGetPr(gains)[0] = 2;
    mxGetPr(gains)[1] = 3;
    mxArray *temp = nullptr, *err = nullptr;
    mxArray* data = convert(&temp, &err, coeffs, gains);
    EXPECT_EQ(Text(err), "");
    ASSERT_EQ(mxGetNumberOfElements(data), 2u * 3u * 2u);
    const double* d = mxGetPr(data);
    const auto at = [&](std::size_t u, std::size_t col, std::size_t c) { return d[u + 2 * (col + 3 * c)]; };
    EXPECT_EQ(at(0, 0, 1), 0);
    // The gain belongs to the reading channel, not to the dye: 2 * 0.9 here, then 3 * 0.8 and 3 *
    // 0.1. The products are rounded, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(at(1, 1, 0), 1.8);
    EXPECT_DOUBLE_EQ(at(0, 2, 1), 2.4);
    EXPECT_DOUBLE_EQ(at(0, 1, 1), 0.3);
    EXPECT_EQ(mxGetPr(temp)[0], 0);
    EXPECT_EQ(mxGetPr(temp)[1], 100);
    for (mxArray* a : {data, temp, err}) mxDestroyArray(a);

    // Gains must be strictly positive, so zero is the boundary value that is refused.
    mxGetPr(gains)[1] = 0;
    data = convert(&temp, &err, coeffs, gains);
    EXPECT_EQ(Text(err), "ColorCorrect13: a gain is not a positive number.");
    EXPECT_TRUE(mxIsEmpty(data));
    for (mxArray* a : {data, temp, err, coeffs, gains}) mxDestroyArray(a);
}

} // namespace ColorCompLibraryTests
