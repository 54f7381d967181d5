// The calibration libraries loaded by file name from the program folder, as their callers load them: exports,
// start and stop, the two entry forms, colour compensation against GNU Octave's transcription
// (tests/data/calibration_reference.txt), the data checks with their dumps, and the flat-field routines.

#include "platform/mx/mx.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace CalibrationTests {

// The path is built from the running executable rather than the working directory, so the tests
// can be started from anywhere. For "FieldFlatten1" it gives libFieldFlatten1.so in the folder of
// the test program. Reading /proc/self/exe ties it to Linux.
std::string LibraryPath(const std::string& base) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so")).string();
}

// One loaded library: started on load, stopped and unloaded when it goes.
class TLibrary {
public:
    // With start set to false the library is loaded but its Initialize export is not called, and
    // the destructor then leaves Terminate alone too. A test uses that to get a second handle
    // without adding a start.
    explicit TLibrary(const std::string& base, bool start = true) : Base(base) {
        // RTLD_NOW resolves undefined functions at load time, so an unmet dependency fails here
        // and not in the middle of a test. RTLD_LOCAL keeps the exports out of the global symbol
        // scope, which matters because each of the four libraries exports a symbol named
        // TnFileVersion.
        Handle = dlopen(LibraryPath(base).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Handle) throw std::runtime_error(dlerror());
        if (start) Start();
    }
    // Terminate lives in the library's own code, so it has to run before dlclose. The Started test
    // avoids a second stop after a test has already stopped the library by hand.
    ~TLibrary() {
        if (Started) Stop();
        dlclose(Handle);
    }
    // The export name is the base name plus a suffix, for instance FieldFlatten1Initialize.
    // Started is set only after the call returns, so an Initialize that throws leaves the object
    // marked as not started.
    void Start() {
        Get<void (*)()>(Base + "Initialize")();
        Started = true;
    }
    // Started is deliberately not consulted here: a test calls Stop on a library this object never
    // started, to show that surplus stops do no harm. Only the destructor makes the call depend on
    // the flag.
    void Stop() {
        Get<void (*)()>(Base + "Terminate")();
        Started = false;
    }
    // The cast is unchecked: F must match the export's real signature, since a wrong type compiles
    // and then misbehaves at the call. The pointer stays usable across Stop and Start but not
    // after the library is unloaded. An absent name throws, which fails the test with the name in
    // the message.
    template <class F>
    F Get(const std::string& name) const {
        void* p = dlsym(Handle, name.c_str());
        if (!p) throw std::runtime_error("missing export " + name);
        return reinterpret_cast<F>(p);
    }
    // dlsym on a handle also searches the libraries that the loaded one depends on, so a false
    // result means the name is visible in none of them.
    bool Has(const std::string& name) const { return dlsym(Handle, name.c_str()) != nullptr; }
    std::string Base;
    void* Handle = nullptr;
    // True from a successful Start until Stop; it tells the destructor whether a Terminate is
    // still owed.
    bool Started = false;
};

using TMlx = void (*)(int, mxArray**, int, mxArray**);
using TApplyObject = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                  mxArray*, mxArray*);
using TIncremental = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*);
using TApplyCheck = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                                 mxArray*, mxArray*, mxArray*, mxArray*);
using TMakeCheck = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                                mxArray*);
using TSample = mxArray* (*)(mxArray**, mxArray*, mxArray*);
using TFit = mxArray* (*)(mxArray*, mxArray*, mxArray*);
using TFilter = mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*);
using TExtreme = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*);
using TPar = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);
using TCheck = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*);

// One expected array from the reference file. Values are in storage order, first dimension
// fastest, so they can be compared element by element with what mxGetPr points to.
struct TRef {
    std::vector<mwSize> Dims;
    std::vector<double> Values;
};

// The file is parsed once, on the first call, and shared by the tests after that. A line holds a
// name, the number of dimensions, the dimensions and then the values: "x 2 1 3 5 6 7" would become
// Dims {1, 3} and Values {5, 6, 7}. Callers look names up with at(), so a name absent from the
// file throws instead of yielding an empty reference.
const std::map<std::string, TRef>& Reference() {
    static const std::map<std::string, TRef> refs = [] {
        std::map<std::string, TRef> r;
        std::istringstream in(TnTest::ReadFile(TnTest::DataPath(__FILE__, "calibration_reference.txt")));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream l(line);
            std::string name;
            std::size_t nd = 0;
            l >> name >> nd;
            TRef ref;
            // The dimension count read just before decides how many numbers belong to Dims;
            // whatever numbers follow on the line are values. The number of values is not checked
            // against the product of the dimensions.
            ref.Dims.resize(nd);
            for (auto& d : ref.Dims) l >> d;
            double v;
            while (l >> v) ref.Values.push_back(v);
            // A name that occurs twice keeps the later line.
            r[name] = ref;
        }
        return r;
    }();
    return refs;
}

// Copies the data, so the result outlives the array. A null array, or one without real data, gives
// an empty vector; ExpectClose then reports a size mismatch instead of reading through a null
// pointer.
std::vector<double> Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}

// Unlike Values, this needs a non-null array.
std::vector<mwSize> Dims(const mxArray* a) { return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)}; }

// mxArrayToString allocates a buffer that the caller must release, hence the copy before mxFree. A
// null result is turned into "", so an expectation of "" does not tell empty text from an array
// that holds no text.
std::string Text(const mxArray* a) {
    char* s = mxArrayToString(a);
    std::string r = s ? s : "";
    mxFree(s);
    return r;
}

// Cells are read by linear index, so a row and a column of cells give the same list.
std::vector<std::string> Texts(const mxArray* cell) {
    std::vector<std::string> r;
    for (mwSize i = 0; i < mxGetNumberOfElements(cell); ++i) r.push_back(Text(mxGetCell(cell, i)));
    return r;
}

// The tolerance is relative for large values and absolute below 1: at the default, a wanted 2000
// allows 2e-6 while a wanted 0.01 allows 1e-9. Without that floor a wanted 0 would demand an exact
// match.
void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double rel = 1e-9) {
    // ASSERT leaves only this helper, which protects the indexing below; the calling test carries
    // on after the failure is recorded.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << "element " << i;
}

// Builds a steps x samples x channels array from a function that receives 1-based indices, as the
// reference script would. The caller owns the result and normally passes it straight to Keep.
mxArray* Cube(mwSize t, mwSize s, mwSize c, const std::function<double(mwSize, mwSize, mwSize)>& f) {
    const mwSize d[3] = {t, s, c};
    mxArray* a = mxCreateNumericArray(3, d, mxDOUBLE_CLASS, mxREAL);
    // Storage is column-major, with steps fastest and channels slowest. In a 5 x 4 x 3 cube the
    // position (2, 3, 1) is i = 1, j = 2, k = 0 and lands at 1 + 5 * (2 + 4 * 0) = 11.
    for (mwSize k = 0; k < c; ++k)
        for (mwSize j = 0; j < s; ++j)
            for (mwSize i = 0; i < t; ++i) mxGetPr(a)[i + t * (j + s * k)] = f(i + 1, j + 1, k + 1);
    return a;
}

mxArray* Column(std::vector<double> v) {
    mxArray* a = mxCreateDoubleMatrix(v.size(), 1, mxREAL);
    // An empty vector may hand out a null data pointer, which memcpy must not be given even for
    // zero bytes. The result is then a 0 x 1 array.
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}

// A character matrix has one common width, so shorter names are padded to the longest in their own
// list. "FAM" is three characters wide in one list and eight beside "Cy5-long", and name matching
// has to cope with that.
mxArray* Names(std::vector<const char*> rows) { return mxCreateCharMatrixFromStrings(rows.size(), rows.data()); }

// The handlers are plain function pointers without a context argument, so what they capture has to
// live at namespace scope. Each entry pairs the text with the isError value passed to the handler;
// SetUp empties the list before a test.
std::vector<std::pair<std::string, int>> Reported;
void Capture(const char* text, int isError) { Reported.emplace_back(text, isError); }
// Printed text is appended, since one displayed value may arrive in several calls.
std::string Printed;
void CapturePrint(const char* text) { Printed += text; }

// Every test: the four libraries started, error and print handlers captured, no array left behind, no context open.
class Calibration : public ::testing::Test {
protected:
    // Members are built before SetUp runs, so the four libraries are already started here. The old
    // handlers must be read before the new ones are installed, or TearDown would have nothing to
    // go back to.
    void SetUp() override {
        OldError = mlfGetErrorHandler();
        OldPrint = mlfGetPrintHandler();
        Reported.clear();
        Printed.clear();
        mlfSetErrorHandler(Capture);
        mlfSetPrintHandler(CapturePrint);
        // Exception dumps go to this test's own temporary folder, where the tests read them back
        // by name.
        mclSetDumpFolder(Dumps.Path().c_str());
        // The baseline comes after the libraries have started, so arrays they hold from their
        // start are not mistaken for leaks.
        Live = mclLiveArrayCount();
    }
    // Kept arrays are destroyed before the count is compared, so what remains above the baseline
    // is an array that a library failed to release or a test forgot to Keep. The libraries are
    // stopped later, when the members are destroyed, and by then the former handlers are back in
    // place.
    void TearDown() override {
        for (mxArray* a : Owned) mxDestroyArray(a);
        EXPECT_EQ(mclLiveArrayCount(), Live);
        EXPECT_EQ(mclContextDepth(), 0);
        mclSetDumpFolder(nullptr);
        mlfSetErrorHandler(OldError);
        mlfSetPrintHandler(OldPrint);
    }
    // Hands ownership to the fixture and returns the same pointer, so it can be nested inside an
    // argument list. Arrays are then released even when an ASSERT or an exception ends the test
    // early. An array may be kept only once, because TearDown destroys each entry of the list.
    mxArray* Keep(mxArray* a) {
        Owned.push_back(a);
        return a;
    }
    // The calibration and experiment of the reference script.
    void MakeCompensationData() {
        // Rows are calibration pages (channels) and columns are dyes, so k[1][0] = 0.3 is the
        // response of channel 2 to dye 1.
        const double k[3][3] = {{1, 0.2, 0.05}, {0.3, 1, 0.1}, {0.02, 0.25, 1}};
        CCTemp = Keep(Column({40, 50, 60, 70, 80}));
        // Column 1 is the blank and columns 2 to 4 are the dyes on top of that blank. At u = 1 on
        // page 2 the blank is 100 + 20 + 1 = 121, and dye 1 in column 2 reads 121 + 0.3 * 1000 *
        // 1.01 = 424. The blank differs by page and by temperature, so taking it from the wrong
        // place changes the result.
        CCFlor = Keep(Cube(5, 4, 3, [&](mwSize u, mwSize col, mwSize c) {
            const double water = 100 + 10.0 * c + u;
            return col == 1 ? water : water + k[c - 1][col - 2] * 1000 * (1 + 0.01 * u);
        }));
        // Temperatures run from about 43 to 91 degrees while the calibration ends at 80. Steps 6
        // and 7 (83 degrees and up) therefore lie beyond it, and the reference comparison covers
        // that range as well as the interpolation inside.
        ExpTemp = Keep(Cube(7, 4, 4, [](mwSize t, mwSize s, mwSize c) { return 35 + 8.0 * t + 0.1 * s - 0.05 * c; }));
        // The modulo term breaks the smoothness, so swapped steps, samples or channels cannot give
        // nearly the same values by accident.
        ExpFlor = Keep(Cube(7, 4, 4, [](mwSize t, mwSize s, mwSize c) {
            return 500 + 40.0 * t + 13.0 * s * c + 7.0 * ((t * s + c) % 5);
        }));
        // Channels 1..3 carry calibration dyes 2, 3, 1; channel 4's dye is not calibrated. The lists have
        // different widths, so their rows are padded differently.
        ExpDyes = Keep(Names({"VIC", "ROX", "FAM", "Cy5-long"}));
        CCDyes = Keep(Names({"FAM", "VIC", "ROX"}));
        // There is one switch per experiment channel. Channel 4 is switched on too, which shows
        // that a dye without calibration is left out even when compensation is asked for.
        DoCompensate = Keep(Column({1, 1, 1, 1}));
    }
    // Runs the object entry on the fixture's current arrays, so a test varies a case by replacing
    // a member such as CCTemp before the call. The returned cube and the array put into errFlag
    // belong to the caller, who must Keep both. Note the argument order: calibration fluorescence
    // comes before calibration temperature.
    mxArray* Apply(mxArray** errFlag, mxArray* doCompensate = nullptr, mxArray* debugFile = nullptr) {
        if (!debugFile) debugFile = Keep(mxCreateString(""));
        return Object.Get<TApplyObject>("mlfApplyColorCompObject")(errFlag, ExpTemp, ExpFlor, ExpDyes, CCFlor, CCTemp,
                                                                   CCDyes, doCompensate ? doCompensate : DoCompensate,
                                                                   Keep(mlfScalar(384)), debugFile);
    }

    // Declared ahead of the libraries, so the folder exists before they are loaded and is removed
    // only after they have been stopped.
    TnTest::TempFolder Dumps;
    // GoogleTest builds a new fixture for each test, so the libraries are started and stopped
    // around each one, and a start state changed by a test does not reach the next through these
    // objects.
    TLibrary Object{"CCApplyObject1"}, ApplyCheck{"CCApplyCheck1"}, MakeCheck{"CCMakeCheck1"}, Flat{"FieldFlatten1"};
    mlfErrorHandlerFcn OldError = nullptr;
    mlfPrintHandlerFcn OldPrint = nullptr;
    // Number of live arrays at the end of SetUp, compared again in TearDown.
    long Live = 0;
    // Arrays that TearDown destroys. The CC and Exp pointers below only borrow from it, so
    // pointing them at a new array does not leak the old one.
    std::vector<mxArray*> Owned;
    mxArray *CCTemp = nullptr, *CCFlor = nullptr, *ExpTemp = nullptr, *ExpFlor = nullptr, *ExpDyes = nullptr,
            *CCDyes = nullptr, *DoCompensate = nullptr;
};

TEST_F(Calibration, EachLibraryExportsItsEntriesStartStopAndVersion) {
    // The keys must equal the Base names used in the fixture, because the loop looks them up with
    // at(). Each listed name is expected in two forms: mlf with typed arguments, and mlx with
    // counts and arrays of slots.
    const std::map<std::string, std::vector<std::string>> exports = {
        {"CCApplyObject1", {"ApplyColorCompObject", "IncrementalColorCompensation"}},
        {"CCApplyCheck1", {"ApplyCCValidate", "ApplyCCValidateSample"}},
        {"CCMakeCheck1", {"MakeCCValidate", "MakeCCValidateSample"}},
        {"FieldFlatten1", {"Flat_filter", "Flat_fit", "Flat_max_pos", "Flat_min_pos", "Flatfield_check", "Flatfield_par"}},
    };
    for (const TLibrary* lib : {&Object, &ApplyCheck, &MakeCheck, &Flat}) {
        SCOPED_TRACE(lib->Base);
        for (const std::string& e : exports.at(lib->Base)) {
            EXPECT_TRUE(lib->Has("mlf" + e)) << e;
            EXPECT_TRUE(lib->Has("mlx" + e)) << e;
        }
        EXPECT_TRUE(lib->Has(lib->Base + "Initialize"));
        EXPECT_TRUE(lib->Has(lib->Base + "Terminate"));
        // The symbol's own address is used as the text, so TnFileVersion is expected to be an
        // exported character array and not a pointer or a function.
        EXPECT_FALSE(std::string(lib->Get<const char*>("TnFileVersion")).empty());
        EXPECT_FALSE(lib->Has("Body")); // nothing else is visible
    }
}

TEST_F(Calibration, EntriesWorkOnlyBetweenStartAndStop) {
    const int mmfile = libmmfileStartCount();
    // Opening the same file again gives the already loaded library with a higher reference count,
    // so flat2 and Flat share one start state. Its Started flag is false when the test ends, so
    // its destructor only closes the handle.
    TLibrary flat2("FieldFlatten1", false);
    // The library is already started by the fixture: stop it fully first.
    Flat.Stop();
    flat2.Stop(); // a stop more than the starts is harmless
    EXPECT_FALSE(mclLibIsStarted("FieldFlatten1"));
    // Down by exactly one after two stops: the first released the library's use of libmmfile and
    // the surplus one did not release it again.
    EXPECT_EQ(libmmfileStartCount(), mmfile - 1);
    auto fit = Flat.Get<TFit>("mlfFlat_fit");
    mxArray* plate = Keep(mlfOnes(Keep(mlfScalar(16)), Keep(mlfScalar(24)), nullptr));
    // The call throws before returning an array, so there is nothing to keep. The fit pointer
    // remains valid while stopped, since stopping does not unload the library.
    const std::string text = TnTest::MessageOf<Mx::ERunTime>([&] { fit(Keep(mlfScalar(16)), Keep(mlfScalar(24)), plate); });
    EXPECT_NE(text.find("not started"), std::string::npos);
    Flat.Start();
    EXPECT_EQ(libmmfileStartCount(), mmfile);
    // A plate of ones is described by its constant term alone, which is the sixth coefficient.
    mxArray* p = Keep(fit(Keep(mlfScalar(16)), Keep(mlfScalar(24)), plate));
    EXPECT_NEAR(Values(p)[5], 1.0, 1e-12);
    // The colour-compensation make check uses no file-based built-in: its start leaves the count alone.
    MakeCheck.Stop();
    // Taken after the stop, so the comparison below isolates the effect of MakeCheck's start.
    const int before = libmmfileStartCount();
    MakeCheck.Start();
    EXPECT_EQ(libmmfileStartCount(), before);
    ApplyCheck.Stop();
    // ApplyCheck is the counterpart: it does hold a libmmfile start, which its stop gives back.
    EXPECT_EQ(libmmfileStartCount(), before - 1);
    ApplyCheck.Start();
}

TEST_F(Calibration, FevalEntriesCheckArgumentCountsBeforeAnyWork) {
    // Routine is the name as it appears in the error text, Line is the line number in that text,
    // and NOut and NIn are the declared maximum counts.
    struct TCase {
        const TLibrary* Lib;
        const char* Routine;
        int Line, NOut, NIn;
    };
    const TCase cases[] = {
        {&MakeCheck, "MakeCCValidate", 1, 6, 4},       {&ApplyCheck, "ApplyCCValidate", 1, 6, 7},
        {&Object, "ApplyColorCompObject", 1, 2, 9},    {&Object, "IncrementalColorCompensation", 1, 2, 4},
        {&ApplyCheck, "ApplyCCValidateSample", 1, 2, 2}, {&Flat, "flatfield_par", 16, 5, 2},
        {&Flat, "flatfield_check", 16, 7, 1},           {&Flat, "flat_fit", 1, 1, 3},
        {&Flat, "flat_max_pos", 1, 3, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Routine);
        std::string entry = std::string("mlx") + c.Routine;
        // Error texts use names such as flat_fit while the exports begin with a capital, so the
        // letter after "mlx" is raised: mlxflat_fit becomes mlxFlat_fit. Names that already start
        // with a capital are unchanged.
        entry[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[3])));
        auto mlx = c.Lib->Get<TMlx>(entry);
        // One slot more than declared, so the arrays are really as long as the excessive counts
        // claim. All slots are null, hence the routine has no usable input and must refuse on the
        // count alone.
        std::vector<mxArray*> outs(static_cast<std::size_t>(c.NOut + 1), nullptr);
        std::vector<mxArray*> ins(static_cast<std::size_t>(c.NIn + 1), nullptr);
        // For flat_fit with too many outputs the full text reads: Run-time Error: File: flat_fit
        // Line: 1 Column: 1 The function "flat_fit" was called with more than the declared number
        // of outputs (1).
        const std::string where = std::string("Run-time Error: File: ") + c.Routine + " Line: " + std::to_string(c.Line) +
                                  " Column: 1 The function \"" + c.Routine + "\" was called with more than the declared number of ";
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlx(c.NOut + 1, outs.data(), 0, ins.data()); }),
                  where + "outputs (" + std::to_string(c.NOut) + ").");
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlx(1, outs.data(), c.NIn + 1, ins.data()); }),
                  where + "inputs (" + std::to_string(c.NIn) + ").");
        // A refused call must not have stored anything in the output slots.
        for (mxArray* o : outs) EXPECT_EQ(o, nullptr);
    }
    // Within the counts the feval entry fills the slots wanted.
    auto mlx = MakeCheck.Get<TMlx>("mlxMakeCCValidateSample");
    // Slot 0 receives the routine's return value and slot 1 its message. Two temperatures against
    // one fluorescence value give the size mismatch, code -4. Both arrays pass to the test, which
    // keeps them after the checks.
    mxArray* outs[2] = {nullptr, nullptr};
    mxArray* ins[2] = {Keep(Column({1, 2})), Keep(Column({1}))};
    mlx(2, outs, 2, ins);
    EXPECT_EQ(mxGetScalar(outs[0]), -4);
    EXPECT_EQ(Text(outs[1]), "Temperatures and Fluorescence data matrices must be identically sized");
    Keep(outs[0]);
    Keep(outs[1]);
}

TEST_F(Calibration, CompensationMatchesOctaveAndLeavesInputsAlone) {
    MakeCompensationData();
    std::vector<mxArray*> copies;
    // Copies are taken before the call, so an input altered in place shows up. The loop further
    // down must list the same arrays in the same order, since it pairs them with the copies by
    // position.
    for (mxArray* a : {ExpTemp, ExpFlor, ExpDyes, CCFlor, CCTemp, CCDyes, DoCompensate}) copies.push_back(Keep(mxDuplicateArray(a)));
    mxArray* flag = nullptr;
    mxArray* cube = Keep(Apply(&flag));
    Keep(flag);
    EXPECT_EQ(Text(flag), "");
    const TRef& ref = Reference().at("cc_cube");
    EXPECT_EQ(Dims(cube), ref.Dims);
    ExpectClose(Values(cube), ref.Values);
    // The uncalibrated channel stays all ones.
    for (std::size_t i = 7 * 4 * 3; i < 7 * 4 * 4; ++i) EXPECT_EQ(Values(cube)[i], 1.0);
    std::size_t n = 0;
    for (mxArray* a : {ExpTemp, ExpFlor, ExpDyes, CCFlor, CCTemp, CCDyes, DoCompensate})
        EXPECT_TRUE(mlfTobool(Keep(mlfIsequal(a, copies[n++]))));
    // A clean calculation sends nothing to the error handler, not even a warning.
    EXPECT_TRUE(Reported.empty());
}

TEST_F(Calibration, AKnownCrosstalkIsRecovered) {
    // Calibration at 50..70 degrees; experiment steps exactly at those temperatures; fluorescence made from
    // known amounts through the normalised crosstalk plus the blank.
    const double k[2][2] = {{0.8, 0.3}, {0.2, 0.7}}; // columns sum to 1
    // Step t of the experiment is at 40 + 10t degrees, exactly calibration row t, so interpolation
    // introduces no error and the amounts can be predicted without a reference file.
    CCTemp = Keep(Column({50, 60, 70}));
    // The factor 500 * u scales both channels of a dye alike and drops out when the column is
    // normalised, so the recovered amounts must not depend on it.
    CCFlor = Keep(Cube(3, 3, 2, [&](mwSize u, mwSize col, mwSize c) {
        const double water = 50.0 + c + u;
        return col == 1 ? water : water + k[c - 1][col - 2] * 500.0 * u;
    }));
    auto amount = [](mwSize t, mwSize s, mwSize d) { return 10.0 * t + 3.0 * s + 100.0 * d; };
    ExpTemp = Keep(Cube(3, 5, 2, [](mwSize t, mwSize, mwSize) { return 40.0 + 10.0 * t; }));
    // At t = 1, s = 1 the amounts are 113 and 213. Channel 1 reads its blank of 52 plus 0.8 * 113
    // + 0.3 * 213 = 154.3, channel 2 its blank of 53 plus 0.2 * 113 + 0.7 * 213 = 171.7. Solving
    // the two equations gives back (0.7 * 154.3 - 0.3 * 171.7) / 0.5 = 113.
    ExpFlor = Keep(Cube(3, 5, 2, [&](mwSize t, mwSize s, mwSize c) {
        return 50.0 + c + t + k[c - 1][0] * amount(t, s, 1) + k[c - 1][1] * amount(t, s, 2);
    }));
    ExpDyes = Keep(Names({"A", "B"}));
    CCDyes = Keep(Names({"A", "B"}));
    DoCompensate = Keep(Column({1, 1}));
    mxArray* flag = nullptr;
    mxArray* cube = Keep(Apply(&flag));
    Keep(flag);
    ASSERT_EQ(Text(flag), "");
    const std::vector<double> v = Values(cube);
    // The indices are 1-based to match amount(), and are shifted back to zero for the column-major
    // position in the 3 x 5 x 2 result.
    for (mwSize d = 1; d <= 2; ++d)
        for (mwSize s = 1; s <= 5; ++s)
            for (mwSize t = 1; t <= 3; ++t)
                EXPECT_NEAR(v[(t - 1) + 3 * ((s - 1) + 5 * (d - 1))], amount(t, s, d), 1e-9);
}

TEST_F(Calibration, CompensationCornerCasesOfTheCrosstalk) {
    // Two experiment channels, calibration at the experiment's temperatures; each case shapes the calibration
    // dyes' channel responses (k[c][d], blank 50 everywhere) and the fluorescence, and expects amounts.
    struct TCase {
        const char* Name;
        std::vector<const char*> CCNames;
        double K[3][3]; // per calibration page (the channel of dye p) the response to each calibration dye
        double Flor[2]; // fluorescence of channel 1 and 2 above the blank
        double Amount[2];
    };
    // In "duplicate" rows and columns 1 and 3 of K apply, so the readings 14 and 16 solve to (0.7
    // * 14 - 0.3 * 16) / 0.5 = 10 and then 20. In "identical" the readings only fix 0.5 * (a + b)
    // = 10; of all pairs summing to 20 the one with the smallest norm is 10 and 10. In "zero
    // column" the column sum is 0, so a plain division by it would produce NaN instead of the
    // expected amount 0.
    const TCase cases[] = {
        // The second calibration row repeats the first name: the first row is used.
        {"duplicate", {"A", "A", "B"}, {{0.8, 0.1, 0.3}, {0.5, 0.5, 0.5}, {0.2, 0.9, 0.7}}, {0.8 * 10 + 0.3 * 20, 0.2 * 10 + 0.7 * 20}, {10, 20}},
        // Dye B nowhere above the blank: a zero column, its amount 0.
        {"zero column", {"A", "B"}, {{1.0, 0.0}, {0.0, 0.0}}, {30, 0}, {30, 0}},
        // Identical normalised columns: the minimum-norm split.
        {"identical", {"A", "B"}, {{0.5, 0.5}, {0.5, 0.5}}, {10, 10}, {10, 10}},
        // Exactly the blank: amounts 0.
        {"blank", {"A", "B"}, {{0.7, 0.2}, {0.3, 0.8}}, {0, 0}, {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const mwSize d = c.CCNames.size();
        CCTemp = Keep(Column({50, 60}));
        // One blank column plus one column per calibration dye, and one page per dye, so only the
        // leading d x d part of K is read. Both temperatures carry the same values, which takes
        // interpolation out of the picture.
        CCFlor = Keep(Cube(2, d + 1, d, [&](mwSize, mwSize col, mwSize ch) {
            return col == 1 ? 50.0 : 50.0 + c.K[ch - 1][col - 2] * 100;
        }));
        ExpTemp = Keep(Cube(2, 1, 2, [](mwSize t, mwSize, mwSize) { return 40.0 + 10.0 * t; }));
        ExpFlor = Keep(Cube(2, 1, 2, [&](mwSize, mwSize, mwSize ch) { return 50.0 + c.Flor[ch - 1]; }));
        ExpDyes = Keep(Names({"A", "B"}));
        CCDyes = Keep(Names(c.CCNames));
        DoCompensate = Keep(Column({1, 1}));
        mxArray* flag = nullptr;
        mxArray* cube = Keep(Apply(&flag));
        Keep(flag);
        ASSERT_EQ(Text(flag), "");
        const std::vector<double> v = Values(cube);
        // Two steps, one sample and two channels make four values; channel 2 starts at index 2.
        ASSERT_EQ(v.size(), 4u);
        for (mwSize t = 0; t < 2; ++t) {
            EXPECT_NEAR(v[t], c.Amount[0], 1e-9);
            EXPECT_NEAR(v[2 + t], c.Amount[1], 1e-9);
        }
    }
}

TEST_F(Calibration, CompensationEdgeCasesAndFailures) {
    MakeCompensationData();
    // A channel switched off comes back as ones; the others are as before.
    mxArray* flag = nullptr;
    // With 7 steps and 4 samples a channel holds 28 values, so channel 2, the one switched off,
    // occupies indices 28 to 55.
    mxArray* off = Keep(Apply(&flag, Keep(Column({1, 0, 1, 1}))));
    Keep(flag);
    EXPECT_EQ(Text(flag), "");
    for (std::size_t i = 28; i < 56; ++i) EXPECT_EQ(Values(off)[i], 1.0);
    // A row-oriented switch list does not match the channel mapping: the run time's sizes rule refuses it.
    mxArray* row = Keep(mlfTranspose(DoCompensate));
    mxArray* failed = Keep(Apply(&flag, row));
    // The same flag variable serves several calls. Each result is kept before the next call
    // overwrites the pointer, otherwise the previous array would be lost and counted as a leak.
    Keep(flag);
    EXPECT_EQ(Text(flag), "6010: Matlab error in ApplyColorCompObject");
    EXPECT_TRUE(mxIsEmpty(failed));
    // A calibration temperature list the interpolation rejects.
    CCTemp = Keep(Column({40, 50, 50, 70, 80}));
    failed = Keep(Apply(&flag));
    Keep(flag);
    EXPECT_EQ(Text(flag), "6010: Matlab error in ApplyColorCompObject");
    EXPECT_TRUE(mxIsEmpty(failed));
    // Errors inside the protected region are the library's own: the handler hears nothing.
    for (const auto& r : Reported) EXPECT_EQ(r.second, 0) << r.first;
}

TEST_F(Calibration, TheDebugDumpIsWrittenFirstAndAnUnwritableOneIsSkipped) {
    MakeCompensationData();
    const std::string file = (Dumps.Path() / "debug.mat").string();
    mxArray* flag = nullptr;
    CCTemp = Keep(Column({40, 50, 50, 70, 80})); // the call then fails: the dump is written all the same
    Keep(Apply(&flag, nullptr, Keep(mxCreateString(file.c_str()))));
    Keep(flag);
    EXPECT_EQ(Text(flag), "6010: Matlab error in ApplyColorCompObject");
    // The saved cube is compared with the input, which shows the dump holds the call's real
    // arguments.
    mxArray* saved = Keep(mlfLoadVariable(file.c_str(), "ExpFlorCube"));
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(mlfTobool(Keep(mlfIsequal(saved, ExpFlor))));
    mxArray* msg = Keep(mlfLoadVariable(file.c_str(), "ErrMsg"));
    ASSERT_NE(msg, nullptr);
    EXPECT_TRUE(mxIsChar(msg) || mxIsEmpty(msg));
    // Variables that have no value yet are saved as empty arrays, so the name can still be loaded;
    // an empty mapping shows that the dump precedes the channel matching.
    mxArray* unset = Keep(mlfLoadVariable(file.c_str(), "MapChannelToDye"));
    ASSERT_NE(unset, nullptr);
    EXPECT_TRUE(mxIsEmpty(unset));
    EXPECT_NE(Keep(mlfLoadVariable(file.c_str(), "k")), nullptr);
    // A dump path that cannot be written is logged and the calculation goes on.
    CCTemp = Keep(Column({40, 50, 60, 70, 80}));
    std::filesystem::create_directories(Dumps.Path() / "blocker");
    const std::string blocked = (Dumps.Path() / "blocker").string(); // a folder, not a file
    mxArray* cube = Keep(Apply(&flag, nullptr, Keep(mxCreateString(blocked.c_str()))));
    Keep(flag);
    EXPECT_EQ(Text(flag), "");
    EXPECT_EQ(Dims(cube), (std::vector<mwSize>{7, 4, 4}));
    // The list still holds entries from the earlier call, if there were any, so only the last one
    // is examined.
    ASSERT_FALSE(Reported.empty());
    EXPECT_NE(Reported.back().first.find("was not written"), std::string::npos);
}

TEST_F(Calibration, TheIncrementalEntryLetsItsErrorsOut) {
    MakeCompensationData();
    auto incremental = Object.Get<TIncremental>("mlfIncrementalColorCompensation");
    mxArray* flor = Keep(Cube(2, 2, 2, [](mwSize, mwSize, mwSize) { return 100.0; }));
    // The first step is NaN in both samples. NaN survives interpolation and reaches the crosstalk
    // matrix.
    mxArray* temps = Keep(Cube(2, 2, 1, [](mwSize t, mwSize, mwSize) { return t == 1 ? std::nan("") : 60.0; }));
    // Each dye answers strongly on its own page and weakly on the other: at u = 1 it reads 15
    // against 11 over a blank of 10. That keeps the two columns distinct, so the finite case below
    // can be solved.
    mxArray* cc = Keep(Cube(5, 3, 2, [](mwSize u, mwSize col, mwSize c) { return col == 1 ? 10.0 : 10.0 + u * (col - 1 == c ? 5 : 1); }));
    mxArray* flag = nullptr;
    // The object entry turns such errors into a flag text, whereas this one throws, and the flag
    // pointer must be left untouched.
    EXPECT_THROW(incremental(&flag, cc, CCTemp, flor, temps), Mx::ERunTime);
    EXPECT_EQ(flag, nullptr);
    // A NaN reaching the decomposition was reported as an error: no trap of the library's own around it.
    ASSERT_FALSE(Reported.empty());
    EXPECT_EQ(Reported.back().second, 1);
    // With finite temperatures it works and its flag is empty.
    temps = Keep(Cube(2, 2, 1, [](mwSize t, mwSize, mwSize) { return 50.0 + t; }));
    mxArray* out = Keep(incremental(&flag, cc, CCTemp, flor, temps));
    Keep(flag);
    EXPECT_EQ(Dims(out), (std::vector<mwSize>{2, 2, 2}));
    EXPECT_TRUE(mxIsEmpty(flag));
}

TEST_F(Calibration, SampleChecksGiveTheirCodesInOrder) {
    auto make = MakeCheck.Get<TSample>("mlfMakeCCValidateSample");
    auto apply = ApplyCheck.Get<TSample>("mlfApplyCCValidateSample");
    // The ramp spans 19 degrees in steps of 1. The stepped series covers 21 degrees but jumps by 4
    // between pairs, as from 41 to 45. The falling one drops 4 degrees at a time yet is expected
    // to pass, because the gap rule concerns rises only.
    std::vector<double> ramp, steps4, falling, narrow;
    for (int i = 0; i < 20; ++i) ramp.push_back(40 + i);
    for (int i = 0; i < 10; ++i) steps4.push_back(40 + (i / 2) * 5 + (i % 2)); // 40, 41, 45, 46, ...
    for (int i = 0; i < 20; ++i) falling.push_back(90 - 4.0 * i);
    for (int i = 0; i < 30; ++i) narrow.push_back(40 + 0.5 * i); // spans 14.5 degrees
    struct TCase {
        std::vector<double> Temps, Fluors;
        // The two libraries share the negative codes for unusable data but differ on quality: the
        // making check reports 6 and 7 for a short range or a gap, where the applying check
        // returns 0.
        int MakeCode, ApplyCode;
        const char* MakeMsg;
    };
    const std::vector<double> f20(20, 1.0), f10(10, 1.0), f30(30, 1.0);
    // The mixed rows fix the precedence. The narrow series with no fluorescence must give -3, not
    // the size mismatch -4 and not the range code 6. The same series with 30 values passes the
    // size test and only then gives 6.
    const TCase cases[] = {
        {{}, f20, -2, -2, "Empty Temperature Array"},
        {narrow, {}, -3, -3, "Empty Fluorescence Array"}, // empty fluorescence wins over a wrong range
        {ramp, f10, -4, -4, "Temperatures and Fluorescence data matrices must be identically sized"},
        {narrow, f30, 6, 0, "Temperature range < 15 degrees"},
        {steps4, f10, 7, 0, "Temperature gap in data > 3 degrees"},
        {falling, f20, 0, 0, ""},
        {ramp, f20, 0, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.MakeMsg);
        mxArray* t = Keep(c.Temps.empty() ? mclCreateEmptyArray() : Column(c.Temps));
        mxArray* f = Keep(c.Fluors.empty() ? mclCreateEmptyArray() : Column(c.Fluors));
        mxArray* msg = nullptr;
        mxArray* code = Keep(make(&msg, t, f));
        Keep(msg);
        EXPECT_EQ(mxGetScalar(code), c.MakeCode);
        EXPECT_EQ(Text(msg), c.MakeMsg);
        msg = nullptr;
        code = Keep(apply(&msg, t, f));
        Keep(msg);
        EXPECT_EQ(mxGetScalar(code), c.ApplyCode);
        // For the failing codes only the making check's text is compared; here the applying
        // check's message is checked just for the passing rows.
        if (c.ApplyCode == 0) { EXPECT_EQ(Text(msg), ""); }
    }
    // A broken input inside the check is reported as code -1.
    mxArray* msg = nullptr;
    // Both inputs are cell arrays of equal, non-zero size, so neither the empty test nor the size
    // test explains the result; the numeric work on cells fails, and the check answers with a code
    // instead of throwing.
    mxArray* code = Keep(make(&msg, Keep(mxCreateCellMatrix(3, 1)), Keep(mxCreateCellMatrix(3, 1))));
    Keep(msg);
    EXPECT_EQ(mxGetScalar(code), -1);
    EXPECT_EQ(Text(msg), "Matlab Error in CCValidateSample");
}

// Two sets of parallel lists: position i of the index, code and message lists describes the same
// finding. ErrIdx is the check's return value, the other five come back through output pointers.
struct TLists {
    mxArray *ErrIdx = nullptr, *ErrCodes = nullptr, *ErrMsgs = nullptr, *WarnIdx = nullptr, *WarnCodes = nullptr,
            *WarnMsgs = nullptr;
};

TEST_F(Calibration, TheMakingCheckReportsMismatchesAndChannels) {
    auto make = MakeCheck.Get<TMakeCheck>("mlfMakeCCValidate");
    // Each run starts with null output pointers and keeps all six results, so l can be reassigned
    // without leaking the arrays of the previous run.
    auto run = [&](mxArray* temps, mxArray* flor) {
        TLists l;
        l.ErrIdx = Keep(make(&l.ErrCodes, &l.ErrMsgs, &l.WarnIdx, &l.WarnCodes, &l.WarnMsgs, temps, flor,
                             Keep(Column({1, 2})), Keep(Names({"FAM", "VIC"}))));
        for (mxArray* a : {l.ErrCodes, l.ErrMsgs, l.WarnIdx, l.WarnCodes, l.WarnMsgs}) Keep(a);
        return l;
    };
    // 40 steps of temperatures, 41 of fluorescence: one error, no sample checked.
    TLists l = run(Keep(Cube(40, 2, 2, [](mwSize t, mwSize, mwSize) { return 40.0 + t; })),
                   Keep(Cube(41, 2, 2, [](mwSize, mwSize, mwSize) { return 1.0; })));
    // Steps disagree here, 40 against 41. Finding a single entry shows that the sample loop was
    // not entered, as it would have added entries of its own.
    EXPECT_EQ(Values(l.ErrIdx), (std::vector<double>{1}));
    EXPECT_EQ(Values(l.ErrCodes), (std::vector<double>{-1}));
    EXPECT_EQ(Texts(l.ErrMsgs), (std::vector<std::string>{"Matlab error in MakeColorCompObject: Dimension Mismatch"}));
    EXPECT_TRUE(mxIsEmpty(l.WarnIdx));
    // Sample 2 spans 14.5 degrees in both channels: two entries with code 6.
    l = run(Keep(Cube(30, 3, 2, [](mwSize t, mwSize s, mwSize) { return s == 2 ? 40 + 0.5 * (t - 1) : 40.0 + t; })),
            Keep(Cube(30, 3, 2, [](mwSize, mwSize, mwSize) { return 1.0; })));
    // The index is the sample number and the channel is not part of it, so one bad sample appears
    // once per channel.
    EXPECT_EQ(Values(l.ErrIdx), (std::vector<double>{2, 2}));
    EXPECT_EQ(Values(l.ErrCodes), (std::vector<double>{6, 6}));
    // Fewer fluorescence samples than temperature samples: the loop fails, the dump is written, the driver's
    // own entry comes last.
    l = run(Keep(Cube(30, 3, 1, [](mwSize t, mwSize s, mwSize) { return s == 1 ? 40 + 0.1 * t : 40.0 + t; })),
            Keep(Cube(30, 2, 1, [](mwSize, mwSize, mwSize) { return 1.0; })));
    // Sample 1 runs only from 40.1 to 43 degrees, hence code 6. Sample 2 is fine, and sample 3 has
    // no fluorescence column, which ends the loop. The closing -1 belongs to the routine as a
    // whole, although its index is also 1.
    EXPECT_EQ(Values(l.ErrIdx), (std::vector<double>{1, 1}));
    EXPECT_EQ(Values(l.ErrCodes), (std::vector<double>{6, -1}));
    EXPECT_EQ(Texts(l.ErrMsgs).back(), "Matlab Error in MakeCCValidate");
    const std::string dump = (Dumps.Path() / "MakeCCValidate_Except.mat").string();
    mxArray* j = Keep(mlfLoadVariable(dump.c_str(), "j"));
    ASSERT_NE(j, nullptr);
    // The saved loop counter points at the sample being read when the failure occurred.
    EXPECT_EQ(mxGetScalar(j), 3);
    mxArray* codes = Keep(mlfLoadVariable(dump.c_str(), "ErrCodes"));
    ASSERT_NE(codes, nullptr);
    // Only the 6 is in the dump: it was written before the driver appended its own -1 entry.
    EXPECT_EQ(Values(codes), (std::vector<double>{6}));
    mxArray* dyes = Keep(mlfLoadVariable(dump.c_str(), "DyeName"));
    ASSERT_NE(dyes, nullptr);
    EXPECT_EQ(mxGetM(dyes), 2u);
}

TEST_F(Calibration, TheApplyingCheckReportsEveryFinding) {
    auto check = ApplyCheck.Get<TApplyCheck>("mlfApplyCCValidate");
    // The calibration covers 51 to 70 degrees; the experiment cubes below are placed inside,
    // around or above that range.
    mxArray* ccTemp = Keep(Cube(20, 2, 2, [](mwSize t, mwSize, mwSize) { return 50.0 + t; }));
    mxArray* ccFlor = Keep(Cube(20, 2, 2, [](mwSize, mwSize, mwSize) { return 1.0; }));
    mxArray* ccDyes = Keep(Names({"FAM", "VIC"}));
    auto run = [&](mxArray* expTemp, mxArray* expFlor, mxArray* expDyes, mxArray* doComp) {
        TLists l;
        l.ErrIdx = Keep(check(&l.ErrCodes, &l.ErrMsgs, &l.WarnIdx, &l.WarnCodes, &l.WarnMsgs, expTemp, expFlor, expDyes,
                              ccFlor, ccTemp, ccDyes, doComp));
        for (mxArray* a : {l.ErrCodes, l.ErrMsgs, l.WarnIdx, l.WarnCodes, l.WarnMsgs}) Keep(a);
        return l;
    };
    // 56 to 65 degrees, within the calibration. The span is only 9 degrees, which this check
    // accepts although the making check would object.
    mxArray* inside = Keep(Cube(10, 3, 2, [](mwSize t, mwSize, mwSize) { return 55.0 + t; }));
    mxArray* flor = Keep(Cube(10, 3, 2, [](mwSize, mwSize, mwSize) { return 2.0; }));
    mxArray* both = Keep(Column({1, 1}));
    // Names padded differently in the two lists ("FAM" beside "Cy5.5-long") still match.
    mxArray* expDyes = Keep(Names({"FAM", "VIC", "Cy5.5-long"}));
    TLists l = run(inside, flor, Keep(Names({"FAM", "VIC"})), both);
    EXPECT_TRUE(mxIsEmpty(l.ErrIdx));
    // An empty result is 0 x 0, not a 0 x 1 or 1 x 0 leftover of a list that was started.
    EXPECT_EQ(Dims(l.ErrIdx), (std::vector<mwSize>{0, 0}));
    for (mxArray* a : {l.ErrCodes, l.ErrMsgs, l.WarnIdx, l.WarnCodes, l.WarnMsgs}) EXPECT_TRUE(mxIsEmpty(a));
    l = run(inside, flor, expDyes, both);
    EXPECT_TRUE(mxIsEmpty(l.ErrIdx));
    // Only the first row matches; one channel switched on; temperatures below and above the calibration.
    l = run(inside, flor, Keep(Names({"FAM", "HEX"})), Keep(Column({1, 0})));
    // Both messages come from a single call, so the check collects findings instead of stopping at
    // the first. HEX has no calibration row, and only one switch is on.
    EXPECT_EQ(Texts(l.ErrMsgs), (std::vector<std::string>{"Matlab error in ApplyColorCompObject: Channels incompatible",
                                                            "Matlab error in ApplyColorCompObject: Must compensate at least 2 channels"}));
    // Steps 1 to 4 are at 30 degrees and the rest at 90, so the data leaves the range on both
    // sides. Only the "smaller" warning is expected: it takes precedence over the "larger" one.
    mxArray* cold = Keep(Cube(10, 3, 2, [](mwSize t, mwSize, mwSize) { return t < 5 ? 30.0 : 90.0; }));
    l = run(cold, flor, Keep(Names({"FAM", "VIC"})), both);
    EXPECT_EQ(Texts(l.WarnMsgs), (std::vector<std::string>{"Experiment temperatures are smaller than color compensation temperatures"}));
    EXPECT_EQ(Values(l.WarnCodes), (std::vector<double>{1}));
    mxArray* hot = Keep(Cube(10, 3, 2, [](mwSize t, mwSize, mwSize) { return 80.0 + t; }));
    l = run(hot, flor, Keep(Names({"FAM", "VIC"})), both);
    EXPECT_EQ(Texts(l.WarnMsgs), (std::vector<std::string>{"Experiment temperatures are larger than color compensation temperatures"}));
    // An empty fluorescence column and fewer temperature samples: sample findings, then the failure.
    mxArray* fewer = Keep(Cube(10, 2, 2, [](mwSize t, mwSize, mwSize) { return 55.0 + t; }));
    l = run(fewer, flor, Keep(Names({"FAM", "VIC"})), both);
    const auto msgs = Texts(l.ErrMsgs);
    // The mismatch is recorded and the check still goes on until the samples run out, so the
    // specific finding comes first and the general failure last.
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0], "Matlab error in MakeColorCompObject: Dimension Mismatch in Experiment Data");
    EXPECT_EQ(msgs[1], "Matlab Error in ApplyCCValidate");
    const std::string dump = (Dumps.Path() / "ApplyCCValidate_Except.mat").string();
    mxArray* tempAve = Keep(mlfLoadVariable(dump.c_str(), "TempAve"));
    ASSERT_NE(tempAve, nullptr);
    EXPECT_EQ(Dims(tempAve), (std::vector<mwSize>{10, 2}));
    mxArray* k = Keep(mlfLoadVariable(dump.c_str(), "k"));
    ASSERT_NE(k, nullptr);
    // An unwritable dump folder: logged, the entry appended all the same.
    const std::string file = (Dumps.Path() / "plain-file").string();
    { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
    // An ordinary file stands where the dump folder should be, so no dump can be created beneath
    // it. The entry in the error lists must not depend on the dump having succeeded.
    mclSetDumpFolder(file.c_str());
    // Emptied so that the count below covers this one call.
    Reported.clear();
    l = run(fewer, flor, Keep(Names({"FAM", "VIC"})), both);
    EXPECT_EQ(Texts(l.ErrMsgs).back(), "Matlab Error in ApplyCCValidate");
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_NE(Reported[0].first.find("was not written"), std::string::npos);
    // A dump that could not be written is passed to the handler as a message, with isError 0, and
    // not as an error.
    EXPECT_EQ(Reported[0].second, 0);
}

TEST_F(Calibration, OutputPointersLeftNullAreComputedAndDestroyed) {
    auto check = ApplyCheck.Get<TApplyCheck>("mlfApplyCCValidate");
    mxArray* t = Keep(Cube(10, 2, 2, [](mwSize i, mwSize, mwSize) { return 50.0 + i; }));
    mxArray* f = Keep(Cube(10, 2, 2, [](mwSize, mwSize, mwSize) { return 1.0; }));
    // Nothing is received through the five null pointers, so the count in TearDown is what proves
    // that the arrays made for them were destroyed. One name and one switch against two channels
    // yield two findings, both with index 1.
    mxArray* idx = Keep(check(nullptr, nullptr, nullptr, nullptr, nullptr, t, f, Keep(Names({"FAM"})), f, t,
                              Keep(Names({"FAM"})), Keep(Column({1}))));
    EXPECT_EQ(Values(idx), (std::vector<double>{1, 1}));
}

// A 16 x 24 matrix, rows by columns, filled from 1-based positions and stored column by column.
mxArray* Plate(const std::function<double(mwSize, mwSize)>& f) {
    mxArray* a = mxCreateDoubleMatrix(16, 24, mxREAL);
    for (mwSize i = 1; i <= 16; ++i)
        for (mwSize j = 1; j <= 24; ++j) mxGetPr(a)[(i - 1) + 16 * (j - 1)] = f(i, j);
    return a;
}

// The drivers take the plate as one row vector read row by row, 24 to a row, which is the
// transpose of Plate's storage order. Value 50 is row 49 / 24 + 1 = 3, column 49 % 24 + 1 = 2.
// With n above 384 the rows simply continue, so value 385 is row 17, column 1.
mxArray* Intensities(mwSize n, const std::function<double(mwSize, mwSize)>& f) {
    mxArray* a = mxCreateDoubleMatrix(1, n, mxREAL);
    for (mwSize k = 1; k <= n; ++k) mxGetPr(a)[k - 1] = f((k - 1) / 24 + 1, (k - 1) % 24 + 1);
    return a;
}

// A smooth, slightly uneven plate around 1000. Rows and columns enter differently, so a transposed
// plate would not reproduce the reference values.
double NormalRun(mwSize i, mwSize j) {
    const double di = static_cast<double>(i), dj = static_cast<double>(j);
    return 1000 + 30 * std::sin(di / 3) + 20 * std::cos(dj / 5) + 5 * di * dj / 50;
}
// A second run with similar but not equal unevenness, so comparing the two gives a symmetry value
// other than zero.
double InversRun(mwSize i, mwSize j) {
    const double di = static_cast<double>(i), dj = static_cast<double>(j);
    return 1000 + 25 * std::sin(di / 4) + 22 * std::cos(dj / 6) + 4 * di * dj / 50;
}
// k is the position in the row-by-row vector. The raised value 50 is row 3, column 2, and the
// lowered value 200 is row 9, column 8, since 8 * 24 + 8 = 200. One outlier in each direction
// exercises both sides of the filter.
double NormalWithOutliers(mwSize i, mwSize j) {
    const mwSize k = (i - 1) * 24 + j;
    return NormalRun(i, j) + (k == 50 ? 400 : 0) - (k == 200 ? 300 : 0);
}

TEST_F(Calibration, SurfaceRoutinesMatchOctave) {
    auto fit = Flat.Get<TFit>("mlfFlat_fit");
    auto filter = Flat.Get<TFilter>("mlfFlat_filter");
    auto maxPos = Flat.Get<TExtreme>("mlfFlat_max_pos");
    auto minPos = Flat.Get<TExtreme>("mlfFlat_min_pos");
    mxArray* ny = Keep(mlfScalar(16));
    mxArray* nx = Keep(mlfScalar(24));
    mxArray* plate = Keep(Plate(NormalWithOutliers));
    mxArray* p = Keep(fit(ny, nx, plate));
    EXPECT_EQ(Dims(p), (std::vector<mwSize>{6, 1}));
    ExpectClose(Values(p), Reference().at("flat_fit").Values);
    mxArray* filtered = Keep(filter(ny, nx, Keep(mlfScalar(3)), plate));
    ExpectClose(Values(filtered), Reference().at("flat_filter").Values);
    // The position comes back through the pointers with the column first and the row second, and
    // the reference lines use the order value, column, row.
    for (auto [fn, name] : {std::pair{maxPos, "flat_max_pos"}, std::pair{minPos, "flat_min_pos"}}) {
        mxArray *col = nullptr, *row = nullptr;
        mxArray* v = Keep(fn(&col, &row, ny, nx, plate));
        Keep(col);
        Keep(row);
        ExpectClose({mxGetScalar(v), mxGetScalar(col), mxGetScalar(row)}, Reference().at(name).Values);
    }
}

TEST_F(Calibration, SurfaceEdgeCases) {
    auto fit = Flat.Get<TFit>("mlfFlat_fit");
    auto filter = Flat.Get<TFilter>("mlfFlat_filter");
    auto maxPos = Flat.Get<TExtreme>("mlfFlat_max_pos");
    auto minPos = Flat.Get<TExtreme>("mlfFlat_min_pos");
    mxArray* ny = Keep(mlfScalar(16));
    mxArray* nx = Keep(mlfScalar(24));
    // A constant: p6 = c, the rest 0; the filter leaves it as it is.
    mxArray* flat = Keep(Plate([](mwSize, mwSize) { return 7.5; }));
    // The tolerance works as an absolute one for the five wanted zeros, because ExpectClose never
    // scales below 1.
    ExpectClose(Values(Keep(fit(ny, nx, flat))), {0, 0, 0, 0, 0, 7.5}, 1e-9);
    EXPECT_TRUE(mlfTobool(Keep(mlfIsequal(Keep(filter(ny, nx, Keep(mlfScalar(3)), flat)), flat))));
    // An exact quadratic with one raised position: that position comes back as the surface.
    auto quad = [](mwSize i, mwSize j) {
        // Coordinates are zero-based fractions, (i - 1) / 16 and (j - 1) / 24, the same scaling
        // the fit uses; with other scaling the coefficients could not be evaluated again below.
        const double Y = (i - 1) / 16.0, X = (j - 1) / 24.0;
        return 2 * Y * Y - X * Y + 0.5 * X * X + Y - 3 * X + 10;
    };
    mxArray* raised = Keep(Plate([&](mwSize i, mwSize j) { return quad(i, j) + (i == 5 && j == 7 ? 100 : 0); }));
    // Residuals of equal size elsewhere: add a small alternating pattern so the median is not zero.
    mxArray* noisy = Keep(Plate([&](mwSize i, mwSize j) {
        return quad(i, j) + ((i + j) % 2 ? 0.01 : -0.01) + (i == 5 && j == 7 ? 100 : 0);
    }));
    mxArray* out = Keep(filter(ny, nx, Keep(mlfScalar(3)), noisy));
    // Fitted to the unfiltered data, outlier included, because that is the surface the filter puts
    // in the outlier's place.
    mxArray* p = Keep(fit(ny, nx, noisy));
    mxArray* surfaceAt = nullptr;
    {
        // The coefficient order is Y*Y, Y*X, X*X, Y, X, constant. Row 5, column 7 has Y = 4 / 16 =
        // 0.25 and X = 6 / 24 = 0.25.
        const double* q = mxGetPr(p);
        const double Y = 4 / 16.0, X = 6 / 24.0;
        surfaceAt = Keep(mlfScalar(q[0] * Y * Y + q[1] * Y * X + q[2] * X * X + q[3] * Y + q[4] * X + q[5]));
    }
    EXPECT_NEAR(Values(out)[4 + 16 * 6], mxGetScalar(surfaceAt), 1e-9);
    // Exact equality on purpose: the other 383 positions must be passed through as they are, not
    // smoothed. Index 4 + 16 * 6 = 100 is the replaced one.
    for (mwSize e = 0; e < 384; ++e)
        if (e != 4 + 16 * 6) { EXPECT_EQ(Values(out)[e], Values(noisy)[e]) << e; }
    (void)raised;
    // Ties: a surface symmetric in X around the middle has its largest value twice in a row: the lower column.
    mxArray* peak = Keep(Plate([](mwSize i, mwSize j) {
        // The crest at X = 11.5 / 24 lies midway between column 12 (11 / 24) and column 13 (12 /
        // 24), so both have the same height; the Y term puts it in row 1.
        const double Y = (i - 1) / 16.0, X = (j - 1) / 24.0;
        return -(X - 11.5 / 24) * (X - 11.5 / 24) - Y * Y + 5;
    }));
    mxArray *col = nullptr, *row = nullptr;
    Keep(maxPos(&col, &row, ny, nx, peak));
    Keep(col);
    Keep(row);
    EXPECT_EQ(mxGetScalar(row), 1);
    EXPECT_EQ(mxGetScalar(col), 12);
    // Falling from the first row to the last: the minimum is in row 16.
    mxArray* falling = Keep(Plate([](mwSize i, mwSize) { return 100.0 - i; }));
    col = row = nullptr;
    // All columns are equal here, so the column found depends on rounding in the fit and only the
    // row is checked.
    Keep(minPos(&col, &row, ny, nx, falling));
    Keep(col);
    Keep(row);
    EXPECT_EQ(mxGetScalar(row), 16);
    // A NaN surface never replaces the start value: the positions come back as [] after the warning.
    mxArray* nan = Keep(Plate([](mwSize, mwSize) { return std::nan(""); }));
    col = row = nullptr;
    mxArray* v = Keep(maxPos(&col, &row, ny, nx, nan));
    Keep(col);
    Keep(row);
    // A comparison with NaN is false, so the search keeps its initial value of -1000.
    EXPECT_EQ(mxGetScalar(v), -1000);
    ASSERT_NE(col, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(mxIsEmpty(col));
    EXPECT_TRUE(mxIsEmpty(row));
    // One warning for each of the two positions that never received a value; the first names
    // pos_x_max.
    ASSERT_EQ(Reported.size(), 2u);
    EXPECT_NE(Reported[0].first.find("pos_x_max"), std::string::npos);
    // A matrix smaller than the grid is the run time's error.
    EXPECT_THROW(fit(ny, nx, Keep(mlfOnes(Keep(mlfScalar(15)), Keep(mlfScalar(24)), nullptr))), Mx::ERunTime);
}

TEST_F(Calibration, FlatFieldDriversMatchOctaveAndPrintTwoValues) {
    auto par = Flat.Get<TPar>("mlfFlatfield_par");
    auto check = Flat.Get<TCheck>("mlfFlatfield_check");
    mxArray* normal = Keep(Intensities(384, NormalWithOutliers));
    mxArray* invers = Keep(Intensities(384, InversRun));
    mxArray *mn = nullptr, *px = nullptr, *py = nullptr, *params = nullptr;
    // The return value is the symmetry; the minimum, its position and the parameters follow
    // through the pointers.
    mxArray* sym = Keep(par(&mn, &px, &py, &params, normal, invers));
    for (mxArray* a : {mn, px, py, params}) Keep(a);
    ExpectClose({mxGetScalar(sym), mxGetScalar(mn), mxGetScalar(px), mxGetScalar(py)}, Reference().at("flatfield_par").Values);
    // The driver hands the six coefficients back as a row, while Flat_fit returns them as a
    // column.
    EXPECT_EQ(Dims(params), (std::vector<mwSize>{1, 6}));
    ExpectClose(Values(params), Reference().at("flatfield_parameter").Values);
    // Checked before the second driver runs, since only that one is expected to print and the text
    // accumulates.
    EXPECT_EQ(Printed, "");

    mxArray *dmin = nullptr, *cx = nullptr, *rx = nullptr, *cn = nullptr, *rn = nullptr, *fp = nullptr;
    mxArray* dmax = Keep(check(&dmin, &cx, &rx, &cn, &rn, &fp, normal));
    for (mxArray* a : {dmin, cx, rx, cn, rn, fp}) Keep(a);
    ExpectClose({mxGetScalar(dmax), mxGetScalar(dmin), mxGetScalar(cx), mxGetScalar(rx), mxGetScalar(cn), mxGetScalar(rn)},
                Reference().at("flatfield_check").Values);
    ExpectClose(Values(fp), Reference().at("fit_parameter").Values);
    // The two printed values, under their names.
    std::istringstream lines(Printed);
    std::string name, eq;
    double mu = 0, nu = 0;
    lines >> name >> eq >> mu;
    EXPECT_EQ(name, "mittelwert_filt_matrix_normal");
    lines >> name >> eq >> nu;
    EXPECT_EQ(name, "fit_mittel_mean");
    const auto& printed = Reference().at("printed").Values;
    // The numbers were read back from displayed text, so they are compared to 1e-4 and not to the
    // 1e-9 used for the arrays themselves. The first tolerance is scaled by the value, the second
    // is absolute.
    EXPECT_NEAR(mu, printed[0], 1e-4 * printed[0]);
    EXPECT_NEAR(nu, printed[1], 1e-4);
}

TEST_F(Calibration, FlatFieldDriverEdgeCases) {
    auto par = Flat.Get<TPar>("mlfFlatfield_par");
    auto check = Flat.Get<TCheck>("mlfFlatfield_check");
    mxArray *mn = nullptr, *px = nullptr, *py = nullptr, *params = nullptr;
    // Two identical runs: symmetry 0. Uniform runs: minimum 1, parameters (0, 0, 0, 0, 0, 1).
    mxArray* normal = Keep(Intensities(384, NormalRun));
    // Null output pointers leave just the return value to keep.
    EXPECT_NEAR(mxGetScalar(Keep(par(nullptr, nullptr, nullptr, nullptr, normal, normal))), 0.0, 1e-9);
    mxArray* uniform = Keep(Intensities(384, [](mwSize, mwSize) { return 500.0; }));
    Keep(par(&mn, &px, &py, &params, uniform, uniform));
    for (mxArray* a : {mn, px, py, params}) Keep(a);
    EXPECT_NEAR(mxGetScalar(mn), 1.0, 1e-9);
    ExpectClose(Values(params), {0, 0, 0, 0, 0, 1}, 1e-9);
    // 400 values: the first 384 count. 383 values: the run time's index error.
    mxArray* longer = Keep(Intensities(400, NormalWithOutliers));
    mxArray* exact = Keep(Intensities(384, NormalWithOutliers));
    // The 16 extra values would change the result if they were used. Exact equality is fair
    // because both calls compute on the same 384 numbers.
    EXPECT_EQ(mxGetScalar(Keep(check(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, longer))),
              mxGetScalar(Keep(check(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, exact))));
    // One value short of 16 * 24. The driver adds no wording of its own, so the message is the
    // plain index error.
    mxArray* shorter = Keep(Intensities(383, NormalWithOutliers));
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { par(nullptr, nullptr, nullptr, nullptr, shorter, shorter); }),
              "Index exceeds matrix dimensions.");
    // A run peaking 2 % above its mean at one corner and dipping 2 % below at the opposite one.
    mxArray* tilted = Keep(Intensities(384, [](mwSize i, mwSize j) {
        // Dividing by 15 and 23 makes both fractions run from 0 to 1 exactly. The corner (1, 1) is
        // then 1020, the corner (16, 24) is 980, and the mean is 1000 because X and Y average 0.5
        // each.
        const double Y = (i - 1) / 15.0, X = (j - 1) / 23.0;
        return 1000 * (1 + 0.02 * (1 - X - Y));
    }));
    mxArray *cx = nullptr, *rx = nullptr, *cn = nullptr, *rn = nullptr;
    mxArray* dmin = nullptr;
    mxArray* dmax = Keep(check(&dmin, &cx, &rx, &cn, &rn, nullptr, tilted));
    for (mxArray* a : {dmin, cx, rx, cn, rn}) Keep(a);
    // The extremes are percentages of deviation from the mean: 1020 against 1000 is +2 and 980 is
    // -2.
    EXPECT_NEAR(mxGetScalar(dmax), 2.0, 0.01);
    EXPECT_NEAR(mxGetScalar(dmin), -2.0, 0.01);
    EXPECT_EQ(mxGetScalar(cx), 1);
    EXPECT_EQ(mxGetScalar(rx), 1);
    EXPECT_EQ(mxGetScalar(cn), 24);
    EXPECT_EQ(mxGetScalar(rn), 16);
}

} // namespace CalibrationTests
