// Algorithm objects, the binding of compiled algorithm libraries (a library of the tests' own in three
// forms), the call pattern through the matrix bridge, and the calculator framework: reuse rules, stores,
// streaming by data version, shared and merged calculators, and pre-calculation in the background.

#include "model/impDUDuvModelSvc.h"
#include "model/samples/ColorCompDLL.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/impCalculator.h"
#include "model/samples/impCalculatorMgr.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/intMatLabService.h"
#include "model/samples/intZDAlgorithm.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/jobs/intJobScheduler.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <thread>

namespace CalculatorTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

// Bounds the waits on background jobs, both pumping the main loop and waiting at the gate, so a
// stalled job ends in a failed expectation. A wait returns as soon as its condition holds, so the
// size of the value costs a passing run nothing.
constexpr std::uint32_t Patience = 10000; // ms: far more than any step takes

// Returns the number of the ENelkoException that f raises, or 0 when f returns normally. Nothing
// else is caught: an exception of another type escapes into the test and fails it, so it cannot be
// mistaken for the 0 of a clean return.
std::int32_t ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ENelkoException& e) {
        return e.ErrorNo();
    }
    return 0;
}

// The exception class cannot be deduced from f, so callers name it, as in
// MessageOf<ECalcException>.
template <class E>
std::string MessageOf(const std::function<void()>& f) {
    return TnTest::MessageOf<E>(f);
}

// ---- algorithm objects

class TPlainAlgorithm : public TEMAlgorithm {
    // Overrides neither DoCalculate nor DoCompareOutputData, so a call to either ends in the base
    // class's "has not been implemented" error. The class name is part of those texts and of the
    // debug folder, so renaming the class changes what the tests must expect.
    TN_CLASS(TPlainAlgorithm, TEMAlgorithm)
};

TEST(AlgorithmObject, SplitsErrorTextsAtTheFirstLineBreak) {
    Intf<IEMAlgorithm> a(static_cast<IEMAlgorithm*>(Rtl::New<TPlainAlgorithm>()));
    auto* object = static_cast<TPlainAlgorithm*>(a.get());
    // The first CR LF divides the text: "Check the wells." becomes the user message and "Singular
    // matrix\r\nat step 2" the error message, with its own later break kept.
    object->SetErrorMessage("Check the wells.\r\nSingular matrix\r\nat step 2");
    EXPECT_EQ(a->GetUserMessage(), "Check the wells.");
    EXPECT_EQ(a->GetErrorMessage(), "Singular matrix\r\nat step 2");
    EXPECT_TRUE(a->GetHasErrors());
    // A text without a break is an error message alone. The user message has to come back empty
    // here, which shows that a new text replaces both parts and leaves nothing of the earlier one.
    object->SetErrorMessage("plain");
    EXPECT_EQ(a->GetUserMessage(), "");
    EXPECT_EQ(a->GetErrorMessage(), "plain");
    a->ClearErrorMessage();
    EXPECT_FALSE(a->GetHasErrors());
    EXPECT_FALSE(a->Calculate());
    EXPECT_EQ(a->GetErrorMessage(), "The DoCalculate has not been implemented by TPlainAlgorithm");
    EXPECT_FALSE(a->CompareOutputData(a.get()));
    EXPECT_EQ(a->GetErrorMessage(), "The DoCompareOutputData has not been implemented by TPlainAlgorithm");
    EXPECT_EQ(a->GetVersion(), "");
}

TEST(AlgorithmObject, ItsErrorMessageGoesToAnObjectFileAndBack) {
    TnTest::TempFolder folder;
    Intf<IEMAlgorithm> a(static_cast<IEMAlgorithm*>(Rtl::New<TPlainAlgorithm>()));
    static_cast<TPlainAlgorithm*>(a.get())->SetErrorMessage("no fit");
    a->SaveToFile(folder.File("algorithm.xml"));
    // The message is read into a second, fresh object, so it can have come from nowhere but the
    // file.
    Intf<IEMAlgorithm> b(static_cast<IEMAlgorithm*>(Rtl::New<TPlainAlgorithm>()));
    b->LoadFromFile(folder.File("algorithm.xml"));
    EXPECT_EQ(b->GetErrorMessage(), "no fit");
}

TEST(AlgorithmObject, IsCreatedByItsRegisteredName) {
    const Rtl::TClassAliasRegistrar alias(TPlainAlgorithm::StaticClass(), "PlainTestAlgorithm");
    EXPECT_TRUE(CreateAlgorithm("PlainTestAlgorithm"));
    // Two failures are kept apart: the name TCalcOutput ends in the numbered error 1115, while the
    // unknown name below is checked for an Rtl::Exception.
    EXPECT_EQ(ErrorOf([] { CreateAlgorithm("TCalcOutput"); }), 1115);
    EXPECT_THROW(CreateAlgorithm("NoSuchAlgorithm"), Rtl::Exception);
}

TEST(AlgorithmObject, DebugDumpsFollowTheModelServicesSettingsReadOnce) {
    TnTest::TServiceHarness framework;
    TnTest::TempFolder folder;
    framework.Load("Schema");
    framework.ConfigFolder("KORAL_Experiment_Model")->AddValue("DebugPath", folder.Path().string());
    // The odd casing is deliberate input: the value must count as false however it is written.
    // Further down "yes" counts as true.
    framework.ConfigFolder("KORAL_Experiment_Model")->AddValue("DebugAlgorithm", "FaLsE");
    framework.Load("KORAL_Experiment_Model");
    // The debug settings are cached for the whole process, so an earlier test may already have
    // filled the cache. The reset must follow the configuration above, or the reads below could
    // answer with old values.
    TEMAlgorithm::ResetDebugForTests();
    Intf<IEMAlgorithm> a(static_cast<IEMAlgorithm*>(Rtl::New<TPlainAlgorithm>()));
    auto* object = static_cast<TPlainAlgorithm*>(a.get());
    EXPECT_FALSE(TEMAlgorithm::GetDebug());
    EXPECT_EQ(object->GetDebugFile(), "");
    // Relies on DebugAlgorithm being the value added last. Adding another setting after it would
    // make this line change the wrong one.
    framework.ConfigFolder("KORAL_Experiment_Model")->Values.back().second = "yes";
    EXPECT_FALSE(TEMAlgorithm::GetDebug()); // read once per process
    TEMAlgorithm::ResetDebugForTests();
    EXPECT_TRUE(TEMAlgorithm::GetDebug());
    // With debugging on, the path has the form <DebugPath>/TPlainAlgorithm/<name>.mat, and the
    // class's folder must exist by the time the path is returned.
    const std::string file = object->GetDebugFile();
    EXPECT_EQ(std::filesystem::path(file).parent_path(), folder.Path() / "TPlainAlgorithm");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(file).parent_path()));
    EXPECT_EQ(std::filesystem::path(file).extension(), ".mat");
    // Drops the cached settings, which name a temporary folder that is about to go, so that later
    // tests do not run with dumps switched on.
    TEMAlgorithm::ResetDebugForTests();
}

// ---- library binding

int Counts(const std::string& base, int* terminated) {
    // RTLD_NOLOAD yields a handle only when the library is already in the process, so counting
    // never loads it. That is what lets a result of -1 show that a library has been released; -1
    // also stands for a library without the counting entry.
    void* h = dlopen(TDynamicDLL::LibraryPath(base).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return -1;
    // The entry's name is built from the library's, such as TnTestAlgo1Counts. It returns the
    // number of initialisations and reports terminations through the pointer, which callers leave
    // null when they want the first number alone.
    auto fn = reinterpret_cast<int (*)(int*)>(dlsym(h, (base + "Counts").c_str()));
    const int r = fn ? fn(terminated) : -1;
    // A successful dlopen takes a reference even with RTLD_NOLOAD. Without this dlclose each count
    // would keep the library in memory, and the test for a freed library would fail.
    dlclose(h);
    return r;
}

// Gives any library class a file name chosen at run time. A virtual call made in Base's
// constructor would not reach this GetFileName, and FName would not yet be set, so loading has to
// come after construction; the tests find the library loaded once Rtl::New returns.
template <class Base>
class TNamedDLL : public Base {
public:
    explicit TNamedDLL(std::string name) : FName(std::move(name)) {}

protected:
    std::string GetFileName() override { return FName; }

private:
    std::string FName;
};

TEST(AlgorithmLibrary, LoadsInitialisesAndTerminates) {
    auto* dll = Rtl::New<TNamedDLL<TMatLabDynamicDLL>>("TnTestAlgo1");
    EXPECT_TRUE(dll->GetLoaded());
    EXPECT_EQ(dll->GetFileVersion(), "7.0.0-test");
    int terminated = -1;
    // The counters belong to the library and are shared by its users in the process. ScaleLibrary
    // may already hold the same library, so the test asks for at least one initialisation here and
    // compares differences from then on.
    const int initialized = Counts("TnTestAlgo1", &terminated);
    EXPECT_GE(initialized, 1);
    // A second object of the library: loading again initialises again.
    auto* second = Rtl::New<TNamedDLL<TMatLabDynamicDLL>>("TnTestAlgo1");
    EXPECT_EQ(Counts("TnTestAlgo1", nullptr), initialized + 1);
    EXPECT_NE(dll->GetProcAddress("mlfTnScale"), nullptr);
    EXPECT_EQ(MessageOf<EMatLabException>([&] { dll->GetProcAddress("mlfMissing"); }),
              "Unable to get address of procedure mlfMissing in TnTestAlgo1!");
    int terminatedBefore = 0;
    Counts("TnTestAlgo1", &terminatedBefore);
    // The second object goes first, while dll still keeps the library in memory. With both freed,
    // Counts might no longer find the library and would leave terminatedAfter at 0.
    second->Free();
    int terminatedAfter = 0;
    Counts("TnTestAlgo1", &terminatedAfter);
    EXPECT_EQ(terminatedAfter, terminatedBefore + 1);
    dll->Free();
}

TEST(AlgorithmLibrary, RefusesALibraryWithoutItsTerminationEntry) {
    // The termination entry is looked up during loading, under the library name plus "Terminate",
    // so its absence is reported by Rtl::New and not when the object is freed. The half-made
    // object must also let go of the library, which the count of -1 confirms.
    EXPECT_EQ(MessageOf<EMatLabException>([] { Rtl::New<TNamedDLL<TMatLabDynamicDLL>>("TnTestAlgoNoTerm"); }),
              "Unable to get address of procedure TnTestAlgoNoTermTerminate in TnTestAlgoNoTerm!");
    EXPECT_EQ(Counts("TnTestAlgoNoTerm", nullptr), -1); // freed again
}

TEST(AlgorithmLibrary, AVersionIsTheLibrarysOwnOrEmpty) {
    auto* dll = Rtl::New<TNamedDLL<TMatLabDynamicDLL>>("TnTestAlgoNoVersion");
    EXPECT_TRUE(dll->GetLoaded());
    // A library without a version still counts as loaded; the empty text is a valid answer, unlike
    // the missing termination entry, which stops the load.
    EXPECT_EQ(dll->GetFileVersion(), "");
    dll->Unload();
    EXPECT_FALSE(dll->GetLoaded());
    dll->Unload(); // nothing more
    dll->Free();
}

TEST(AlgorithmLibrary, MissingLibrariesRaiseTheirClassesErrors) {
    const std::string plain = MessageOf<Rtl::Exception>([] { Rtl::New<TNamedDLL<TDynamicDLL>>("NoSuchLibrary"); });
    // Searching backwards from position 0 with rfind can match at the very start alone, so a
    // result of 0 means "begins with". The text after the line break must then name the platform's
    // file, libNoSuchLibrary.so.
    EXPECT_EQ(plain.rfind("Unable to load DLL NoSuchLibrary!\r\n", 0), 0u) << plain;
    EXPECT_NE(plain.find("libNoSuchLibrary.so"), std::string::npos) << plain;
    // The same missing file gives a numbered error, 999, when the class derives from
    // TMatLabDynamicDLL, so callers can tell the two kinds of library apart by class.
    EXPECT_EQ(ErrorOf([] { Rtl::New<TNamedDLL<TMatLabDynamicDLL>>("NoSuchLibrary"); }), 999);
}

TEST(AlgorithmLibrary, TheColourCompensationLibrariesLoadStartAndAnswer) {
    auto* apply = Rtl::New<TApplyCCValidateDLL>();
    auto* object = Rtl::New<TApplyColorCompObjectDLL>();
    auto* make = Rtl::New<TMakeCCValidateDLL>();
    // The three objects have different types, so the list names TDynamicDLL explicitly; a plain
    // braced list would have no common type to deduce.
    for (TDynamicDLL* dll : std::initializer_list<TDynamicDLL*>{apply, object, make}) {
        EXPECT_TRUE(dll->GetLoaded());
        EXPECT_FALSE(dll->GetFileVersion().empty());
    }
    EXPECT_TRUE(mclLibIsStarted("CCMakeCheck1"));
    // Temperatures of 40 steps against fluorescence of 41: the one dimension error, through the wrapper.
    mxArray* temps = mxCreateDoubleMatrix(40, 2, mxREAL);
    mxArray* flor = mxCreateDoubleMatrix(41, 2, mxREAL);
    mxArray* dye = mlfScalar(1);
    mxArray* names = mxCreateString("FAM");
    mxArray *codes = nullptr, *msgs = nullptr;
    mxArray* idx = make->MakeCCValidate(&codes, &msgs, nullptr, nullptr, nullptr, temps, flor, dye, names);
    // One finding is expected: a single code of -1 with the index 1. The count is asserted first
    // because the two reads below would otherwise reach into an empty array.
    ASSERT_EQ(mxGetNumberOfElements(codes), 1u);
    EXPECT_EQ(mxGetPr(codes)[0], -1);
    EXPECT_EQ(mxGetPr(idx)[0], 1);
    // The test owns seven arrays: the four inputs it made, the two outputs and the returned index.
    // They are destroyed while the libraries are still loaded.
    for (mxArray* a : {temps, flor, dye, names, codes, msgs, idx}) mxDestroyArray(a);
    for (TDynamicDLL* dll : std::initializer_list<TDynamicDLL*>{apply, object, make}) dll->Free();
    // The started state has to end with the library objects: it was true while they were loaded
    // and must be false once they are freed.
    EXPECT_FALSE(mclLibIsStarted("CCMakeCheck1"));
}

// ---- the call pattern through the bridge

class TScaleDLL : public TMatLabDynamicDLL {
    TN_CLASS(TScaleDLL, TMatLabDynamicDLL)
public:
    using TEntry = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*);
    // FEntry is set in AfterLoad, so this may be called on a loaded library only. There is no null
    // check because a missing entry already raises in GetProcAddress during loading.
    mxArray* Scale(mxArray** error, mxArray* values, mxArray* factor, mxArray* debugFile) {
        return FEntry(error, values, factor, debugFile);
    }

protected:
    std::string GetFileName() override { return "TnTestAlgo1"; }
    void AfterLoad() override {
        // The base step runs first, so the inherited preparation is complete before the test's own
        // entry is looked up.
        TMatLabDynamicDLL::AfterLoad();
        FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfTnScale"));
    }

private:
    TEntry FEntry = nullptr;
};

TScaleDLL& ScaleLibrary() {
    // A function-local static loads the library at the first call and keeps it until the process
    // ends. The library therefore stays loaded across tests, and its initialisation count is not
    // fresh for a later one.
    static Rtl::TOwned<TScaleDLL> library(Rtl::New<TScaleDLL>());
    return *library;
}

class TScaleAlgorithm : public TEMAlgorithm {
    TN_CLASS(TScaleAlgorithm, TEMAlgorithm)
public:
    TtcDoubleArray Values;
    double Factor = 1;
    TtcDoubleArray Result;

protected:
    std::string DoGetVersion() override { return ScaleLibrary().GetFileVersion(); }
    // Converts the inputs through the bridge, calls the library and reads either the error text or
    // the result. Each array is bound to the call object as it is made, so leaving by the early
    // return or by an exception still runs that object's clean-up.
    void DoCalculate() override {
        TMatLabCall call;
        IMatLabService* bridge = call.Bridge();
        mxArray* values = call.Bind(bridge->FloatArrayToMxArray(Values));
        mxArray* factor = call.Bind(bridge->DoubleToPMxArray(Factor));
        mxArray* debug = call.Bind(bridge->StringToMxArray(GetDebugFile()));
        // A slot for an array that the library creates. It belongs to the call object like the
        // bound arrays, so the error array needs no release here.
        mxArray** error = call.Output();
        mxArray* result = call.Bind(ScaleLibrary().Scale(error, values, factor, debug));
        const std::string text = bridge->MxArrayToStr(*error);
        // The error text is read before the result. On an error the method leaves without
        // assigning Result, so a value from an earlier run stays, and the recorded message is what
        // makes Calculate return false.
        if (!text.empty()) {
            SetErrorMessage(text);
            return;
        }
        Result = bridge->MxArrayToFloatArray(result);
    }
};

class CallPatternTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bridge found by an earlier test is remembered outside the fixture. It has to be
        // forgotten before this harness registers its own service, or MathBridge could return the
        // old one.
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        // Package mode is needed just while MathBridge() brings the service in from its package;
        // it is switched off again so that the rest of the test runs in the harness's usual mode.
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
    }
    void TearDown() override {
        // The fixture's own reference goes before the reset, so that it does not hold the service
        // beyond it.
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // Whether another thread can take the bridge lock now.
    bool LockIsFree() {
        // The attempt is made on another thread because a re-entrant lock lets its holder in
        // again: a try from the calling thread could succeed although a calculation had left the
        // lock taken. The join makes reading the plain bool sound.
        bool free = false;
        std::thread t([&] {
            Core::TCriticalSection* lock = Bridge->GetMatLabController();
            free = lock->TryEnter();
            if (free) lock->Leave();
        });
        t.join();
        return free;
    }
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
};

TEST_F(CallPatternTest, ConvertsCallsAndReadsBack) {
    const long before = mclLiveArrayCount();
    Intf<IEMAlgorithm> a(static_cast<IEMAlgorithm*>(Rtl::New<TScaleAlgorithm>()));
    auto* object = static_cast<TScaleAlgorithm*>(a.get());
    object->Values = TtcDoubleArray{1, 2, 3};
    object->Factor = 2;
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    // With the factor 2 the values 1, 2, 3 become 2, 4, 6. The checks after it compare the live
    // arrays with the count taken at the start, and require the context depth to be 0 and the lock
    // to be free.
    EXPECT_EQ(std::vector<double>(object->Result.begin(), object->Result.end()), (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(a->GetVersion(), "7.0.0-test");
    EXPECT_EQ(mclLiveArrayCount(), before);
    EXPECT_EQ(mclContextDepth(), 0);
    EXPECT_TRUE(LockIsFree());
}

TEST_F(CallPatternTest, ALibraryErrorBecomesTheErrorMessageAndLeavesTheOutputs) {
    const long before = mclLiveArrayCount();
    Intf<IEMAlgorithm> a(static_cast<IEMAlgorithm*>(Rtl::New<TScaleAlgorithm>()));
    auto* object = static_cast<TScaleAlgorithm*>(a.get());
    // Values stays empty, which is what the library objects to. The 9 placed in Result is a
    // marker: finding one element afterwards shows that the failed run did not overwrite it.
    object->Result = TtcDoubleArray{9};
    EXPECT_FALSE(a->Calculate());
    EXPECT_EQ(a->GetUserMessage(), "The values are missing.");
    EXPECT_EQ(a->GetErrorMessage(), "TnScale: no values were given.");
    EXPECT_EQ(object->Result.Length(), 1);
    EXPECT_EQ(mclLiveArrayCount(), before);
    EXPECT_TRUE(LockIsFree());
}

TEST_F(CallPatternTest, ARunTimeErrorReachesTheCallerAfterTheCleanUp) {
    const long before = mclLiveArrayCount();
    Intf<IEMAlgorithm> a(static_cast<IEMAlgorithm*>(Rtl::New<TScaleAlgorithm>()));
    auto* object = static_cast<TScaleAlgorithm*>(a.get());
    object->Values = TtcDoubleArray{1};
    // A factor that is not a number makes the library raise an exception instead of filling the
    // error slot. Calculate does not turn it into an error message; it passes through DoCalculate,
    // where unwinding destroys the call object and so releases arrays, context and lock.
    object->Factor = std::nan("");
    EXPECT_EQ(MessageOf<Mx::ERunTime>([&] { a->Calculate(); }), "TnScale: the factor is not a number.");
    EXPECT_EQ(mclLiveArrayCount(), before);
    EXPECT_EQ(mclContextDepth(), 0);
    EXPECT_TRUE(LockIsFree());
}

// ---- calculators

std::string DataVersion = "v1";
// While set, asking a test calculator for its data version raises the error of a library that
// cannot be loaded. It and DataVersion are globals so that a test can change them between saving
// and loading; SetUp restores both.
bool LibraryMissing = false;
// The counters are atomic because computations run on the scheduler's worker threads as well as on
// the test's own thread.
std::atomic<int> Computations{0};
std::atomic<int> Reuses{0};
// Whether a computation sends a call to the main thread (as model changes made on workers do).
std::atomic<bool> SendToMain{false};
std::atomic<int> SentCalls{0};

// The gate a computation waits at while a test holds it closed.
struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = true;
    bool Entered = false;
    // Reports its arrival before it waits, so a test can block on Entered and know that a
    // computation is under way. With the gate open the wait ends at once and the call costs
    // nothing.
    void Pass() {
        std::unique_lock<std::mutex> lock(Lock);
        Entered = true;
        Changed.notify_all();
        Changed.wait(lock, [&] { return Open; });
    }
    // Clearing Entered with every change keeps a test from taking an earlier arrival for a new
    // one. The notification wakes the computations waiting in Pass when the gate opens.
    void Set(bool open) {
        std::lock_guard<std::mutex> lock(Lock);
        Open = open;
        Entered = false;
        Changed.notify_all();
    }
} Gate;

// The shared body of the test calculators, with the save state fixed by the template argument.
// Calculating, reusing and producing an output each leave a trace in the globals, from which the
// tests tell a real computation from a stored result.
template <TCalcSaveState State>
class TTestCalculatorOf : public TProgramCalculator {
public:
    TCalcSaveState GetSaveState() override { return State; }
    std::string GetDataVersion() override {
        if (LibraryMissing) throw EMatLabExpModel("Unable to load DLL TnTestAlgo1!");
        return DataVersion;
    }

protected:
    void DoCalculate(Intf<ICalcResults>& results) override {
        // The gate comes before the counting, so a computation held there is not yet in
        // Computations.
        Gate.Pass();
        if (SendToMain) Core::send([] { ++SentCalls; });
        ++Computations;
        auto* r = Rtl::New<TSampleResults>();
        results = Intf<ICalcResults>(static_cast<ICalcResults*>(r));
        // The positions of the input's subset are kept in the results. CreateOutput later reads
        // them back, so an output shows which samples its results were computed for, even when
        // they come from the store.
        r->SetPositions(SubsetPositions());
    }
    void DoAlreadyCalculated(ICalcInput* input, ICalcResults* results) override {
        // The inherited handling of a reuse still takes place; the count is added to it.
        TProgramCalculator::DoAlreadyCalculated(input, results);
        ++Reuses;
    }
    Intf<ICalcOutput> CreateOutput(ICalcResults* results) override {
        auto* out = Rtl::New<TListOutput>();
        Intf<ICalcOutput> output(static_cast<ICalcOutput*>(out));
        // One entry per stored position: the default subset with positions 0 to 5 gives an output
        // of six entries, the number many of the tests look for.
        for (std::int32_t p : Rtl::As<ISampleResults>(Intf<ICalcResults>(results))->GetPositions())
            out->Add(Intf<IBaseOutputData>(static_cast<IBaseOutputData*>(Rtl::New<TBaseOutputData>(p, true, ""))).get());
        return output;
    }
};

class TNoCacheCalculator : public TTestCalculatorOf<cssNone> {
    // The class record names TProgramCalculator as parent and skips the template between them,
    // which declares no record of its own.
    TN_CLASS(TNoCacheCalculator, TProgramCalculator)
public:
    std::string RegistrationName() override { return "TestNoCacheCalculator"; }
};
class TStoreCalculator : public TTestCalculatorOf<cssCacheStore> {
    TN_CLASS(TStoreCalculator, TProgramCalculator)
public:
    std::string RegistrationName() override { return "TestStoreCalculator"; }
    // Lets this calculator take over the stored entries of the retired one. Together with
    // Obsolete() in TRetiredCalculator this is what the manager's merging works from.
    bool UseDataFrom(const std::string& name) override { return name == "TestRetiredCalculator"; }
};
class TStoreOldCalculator : public TTestCalculatorOf<cssCacheStoreOld> {
    TN_CLASS(TStoreOldCalculator, TProgramCalculator)
public:
    std::string RegistrationName() override { return "TestStoreOldCalculator"; }
};
class TRetiredCalculator : public TTestCalculatorOf<cssCacheStore> {
    TN_CLASS(TRetiredCalculator, TProgramCalculator)
public:
    std::string RegistrationName() override { return "TestRetiredCalculator"; }
    bool Obsolete() override { return true; }
};

// An input whose compare data a test sets, and that counts its reading brackets.
class TProbeInput : public TProgramCalcInput {
    // The reading brackets are replaced without calling the inherited ones, so the counts show
    // purely how often a calculator opened and closed them.
    TN_CLASS(TProbeInput, TProgramCalcInput)
public:
    int Started = 0;
    int Stopped = 0;
    void StartReading() override { ++Started; }
    void StopReading() override { ++Stopped; }
    // Sets the positions used for comparison directly, so the reuse rules can be tested without
    // building subsets.
    void Positions(const TPositions& sp, const TPositions& mp) { SetComparePositions(sp, mp); }
};

const Rtl::TClassRegistrar CalculatorClasses[] = {
    Rtl::TClassRegistrar(TNoCacheCalculator::StaticClass()),  Rtl::TClassRegistrar(TStoreCalculator::StaticClass()),
    Rtl::TClassRegistrar(TStoreOldCalculator::StaticClass()), Rtl::TClassRegistrar(TRetiredCalculator::StaticClass()),
};
// The alias has to equal the class's RegistrationName(), since calculators are created and asked
// for by that text. A new test calculator needs an entry in both tables.
const Rtl::TClassAliasRegistrar CalculatorAliases[] = {
    Rtl::TClassAliasRegistrar(TNoCacheCalculator::StaticClass(), "TestNoCacheCalculator"),
    Rtl::TClassAliasRegistrar(TStoreCalculator::StaticClass(), "TestStoreCalculator"),
    Rtl::TClassAliasRegistrar(TStoreOldCalculator::StaticClass(), "TestStoreOldCalculator"),
    Rtl::TClassAliasRegistrar(TRetiredCalculator::StaticClass(), "TestRetiredCalculator"),
};

Intf<ICalcInput> NewProbe() { return Intf<ICalcInput>(static_cast<ICalcInput*>(Rtl::New<TProbeInput>())); }

TEST(CalcInput, ReuseRules) {
    struct TCase {
        bool StoredSubsetOnly;
        TPositions StoredSP, StoredMP;
        bool NewSubsetOnly;
        TPositions NewSP, NewMP;
        bool Expected;
    };
    // The stored input is asked whether it serves the new one. Stored full input {3, 5} serves the
    // subset-only {1, 3, 5}, which holds both positions, but not {3}. Stored subset-only {2, 4}
    // serves a full request for {2}, but not for {3}. Between two full inputs with the same second
    // list {1, 2, 3}, the differing first lists do not matter.
    const TCase cases[] = {
        {false, {3, 5}, {}, true, {1, 3, 5}, {}, true},
        {false, {3, 5}, {}, true, {3}, {}, false},
        {true, {1, 2}, {}, true, {1, 2}, {}, true},
        {true, {1, 2}, {}, true, {2, 1}, {}, false}, // same positions, another order
        {false, {1}, {1, 2, 3}, false, {2}, {1, 2, 3}, true},
        {false, {1}, {1, 2, 3}, false, {1}, {1, 2}, false},
        {false, {}, {}, false, {1}, {1, 2}, false},
        {false, {1, 2}, {}, false, {5}, {1, 2, 3}, true},
        {true, {2, 4}, {}, false, {2}, {}, true},
        {true, {2, 4}, {}, false, {3}, {}, false},
    };
    for (const TCase& c : cases) {
        Intf<ICalcInput> stored = NewProbe(), fresh = NewProbe();
        // Each tuple copies the interface, so both inputs stay referenced during the loop. They
        // get the same program number, which leaves the positions and the flag to decide the
        // outcome.
        for (auto [input, sp, mp, only] : {std::tuple{stored, c.StoredSP, c.StoredMP, c.StoredSubsetOnly},
                                           std::tuple{fresh, c.NewSP, c.NewMP, c.NewSubsetOnly}}) {
            auto* probe = dynamic_cast<TProbeInput*>(input.get());
            probe->Positions(sp, mp);
            probe->SetSubsetOnly(only);
            probe->SetProgramNo(1);
        }
        EXPECT_EQ(Rtl::As<ICalcInputImpl>(stored)->CanUseOutput(fresh.get()), c.Expected)
            << c.StoredSP.size() << "/" << c.NewSP.size();
    }
    // Another program or another state of use is another computation.
    Intf<ICalcInput> a = NewProbe(), b = NewProbe();
    // Neither input has positions set, so the program numbers 1 and 2 are the sole difference.
    dynamic_cast<TProbeInput*>(a.get())->SetProgramNo(1);
    dynamic_cast<TProbeInput*>(b.get())->SetProgramNo(2);
    EXPECT_FALSE(Rtl::As<ICalcInputImpl>(a)->CanUseOutput(b.get()));
    // The old mark goes one way: once set, clearing it raises 1133. Results keep the same rule
    // with 1139.
    EXPECT_EQ(ErrorOf([&] { Rtl::As<ICalcInputImpl>(a)->SetOldVersion(true); Rtl::As<ICalcInputImpl>(a)->SetOldVersion(false); }),
              1133);
}

TEST(CalcResults, ErrorsAndVersions) {
    Intf<ISampleResults> r(static_cast<ISampleResults*>(Rtl::New<TSampleResults>()));
    // Two positions with one text: the lists are parallel, so unequal lengths are refused.
    EXPECT_EQ(ErrorOf([&] { r->SetErrorInfo({1, 2}, {"x"}); }), 1138);
    r->SetErrorInfo({4}, {"no data"});
    EXPECT_EQ(r->GetErrors(), (std::vector<std::string>{"no data"}));
    r->SetOldVersion(true);
    EXPECT_EQ(ErrorOf([&] { r->SetOldVersion(false); }), 1139);
    EXPECT_EQ(ErrorOf([] { CreateCalculator("NoSuchCalculator"); }), 1090);
    EXPECT_TRUE(CreateCalculator("TestStoreCalculator"));
}

class CalculatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Master = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        // Six samples at positions 0 to 5. The default subset made from this list is what Input()
        // passes on, hence the outputs with six entries.
        for (int p = 0; p < 6; ++p) {
            Intf<IEMRoot> s = Service->CreateObject("EMSample", nullptr, "S" + std::to_string(p));
            Rtl::Supports<IEMSample>(s)->SetPosition(p);
            Master->Add(s.get(), true);
        }
        Subsets = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
        Rtl::Supports<ISampleSubsetList>(Subsets)->CreateDefaultSubset(Rtl::Supports<ISampleList>(Master).get(), "");
        // The globals outlive a test, so each one starts from the same values. Opening the gate
        // matters most: left closed by a test that stopped early, it would block the first
        // computation of the next.
        Computations = 0;
        Reuses = 0;
        SendToMain = false;
        SentCalls = 0;
        DataVersion = "v1";
        LibraryMissing = false;
        Gate.Set(true);
    }
    void TearDown() override {
        Subsets = nullptr;
        Master = nullptr;
        Service = nullptr;
    }
    Intf<ISampleSubset> DefaultSubset() {
        return Rtl::Supports<ISampleSubsetList>(Subsets)->GetDefaultSubset();
    }
    // Builds a new input that is ready to calculate: subset, sample limit and program number are
    // the three things the readiness check asks for. An input is frozen by its calculation, so the
    // tests call this anew for every request.
    Intf<ICalcInput> Input(ICalculator* calculator, std::int32_t program = 0) {
        Intf<ICalcInput> input = calculator->CreateInput();
        Intf<IProgramCalcInput> p = Rtl::As<IProgramCalcInput>(input);
        p->Initialize(DefaultSubset().get());
        p->SetMaxPossibleSamples(96);
        p->SetProgramNo(program);
        return input;
    }
    Intf<ICalculatorMgr> NewManager() {
        return Intf<ICalculatorMgr>(static_cast<ICalculatorMgr*>(Rtl::New<TCalculatorMgr>()));
    }
    static std::int32_t Stored(const Intf<ICalculator>& c) { return Rtl::As<ICalculatorImpl>(c)->GetData()->GetDataCount(); }
    static std::int32_t Count(const Intf<ICalcOutput>& o) { return Rtl::As<IListCalcOutput>(o)->GetCount(); }

    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IEMList> Master;
    Intf<IEMList> Subsets;
};

// ---- inputs over acquisitions and channels

class TTestCC : public TColorCompensation {
    TN_CLASS(TTestCC, TColorCompensation)
public:
    std::string GetId() override { return Id; }
    std::string Id;
};

// A provider whose last acquisition time and colour compensation a test sets, counting its reading brackets.
class TTestProvider : public TAcquisitionProvider {
    TN_CLASS(TTestProvider, TAcquisitionProvider)
public:
    Intf<IColorCompensation> GetCC() override { return CC; }
    std::uint32_t GetLastAcqTime() override { return LastAcqTime; }
    void StartReading() override { ++Started; }
    void StopReading() override { ++Stopped; }
    Intf<IColorCompensation> CC;
    std::uint32_t LastAcqTime = 0;
    int Started = 0;
    int Stopped = 0;
};

class TTestChannelCalculator : public TChannelCalculator {
    TN_CLASS(TTestChannelCalculator, TChannelCalculator)
public:
    std::string RegistrationName() override { return "TestChannelCalculator"; }
    TCalcSaveState GetSaveState() override { return cssNone; }
    std::string GetDataVersion() override { return "v1"; }
    std::vector<std::int32_t> Numerators, Denominators;

protected:
    void DoCalculate(Intf<ICalcResults>& results) override {
        // Notes the channel indexes that the base class finds for the current input, one entry per
        // calculation, so that a test can compare them with what it asked for.
        Numerators.push_back(NumeratorIndex());
        Denominators.push_back(DenominatorIndex());
        results = Intf<ICalcResults>(static_cast<ICalcResults*>(Rtl::New<TSampleResults>()));
    }
    Intf<ICalcOutput> CreateOutput(ICalcResults*) override {
        return Intf<ICalcOutput>(static_cast<ICalcOutput*>(Rtl::New<TListOutput>()));
    }
};

class AcquisitionInputTest : public CalculatorTest {
protected:
    void SetUp() override {
        // The base fixture comes first because the detection format is created through its
        // Service.
        CalculatorTest::SetUp();
        Format = Rtl::Supports<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
        Channels = Rtl::Supports<IChannelList>(Format);
        // Fixes the indexes used by the tests below: channel 0 is 470-530, channel 1 is 470-640
        // and channel 2 is 530-640. Channels 0 and 1 share the excitation, 1 and 2 the emission.
        Channels->SetActiveChannelsAsString("[470-530, 470-640, 530-640]");
        Provider = Intf<IAcquisitionProvider>(static_cast<IAcquisitionProvider*>(Rtl::New<TTestProvider>()));
    }
    void TearDown() override {
        Provider = nullptr;
        Channels = nullptr;
        Format = nullptr;
        CalculatorTest::TearDown();
    }
    TTestProvider& Prov() { return *dynamic_cast<TTestProvider*>(Provider.get()); }
    Intf<IChannel> Channel(std::int32_t i) { return Channels->GetActiveItems(i); }
    // A channel input ready to be frozen: provider, subset, program, samples, format and numerator.
    Intf<IChannelCalcInput> ChannelInput(IAcquisitionProvider* provider, std::int32_t numerator, std::int32_t denominator = -1) {
        Intf<IChannelCalcInput> in(static_cast<IChannelCalcInput*>(Rtl::New<TChannelCalcInput>()));
        in->Initialize(provider, DefaultSubset().get());
        in->SetMaxPossibleSamples(96);
        in->SetProgramNo(1);
        in->SetDetectionFormat(Format.get());
        in->SetNumerator(Channel(numerator).get());
        // A negative denominator means none, so the setter is not called at all.
        if (denominator >= 0) in->SetDenominator(Channel(denominator).get());
        return in;
    }
    static void Freeze(const Intf<IChannelCalcInput>& in, const std::string& name = "Calc") {
        // Marking the input as calculated and then asking for its compare data fixes the
        // provider's present time and compensation in it. Later changes to the provider no longer
        // reach it, which lets one provider serve several inputs with different times.
        Rtl::As<ICalcInputImpl>(in)->SetCalculated(name);
        Rtl::As<ICalcInputImpl>(in)->GetCompareData();
    }
    static bool CanUse(const Rtl::IInterface* stored, ICalcInput* fresh) {
        return Rtl::Supports<ICalcInputImpl>(const_cast<Rtl::IInterface*>(stored))->CanUseOutput(fresh);
    }
    Intf<IDetectionFormat> Format;
    Intf<IChannelList> Channels;
    Intf<IAcquisitionProvider> Provider;
};

TEST_F(AcquisitionInputTest, ProviderInputsFreezeTheLastAcquisitionAndTheCompensation) {
    auto* cc = Rtl::New<TTestCC>();
    cc->Id = "CC-1";
    Prov().CC = Intf<IColorCompensation>(static_cast<IColorCompensation*>(cc));
    Prov().LastAcqTime = 5;
    Intf<IChannelCalcInput> stored = ChannelInput(Provider.get(), 0);
    Freeze(stored);
    EXPECT_EQ(Rtl::As<IAcqCalcInputImpl>(stored)->GetLastAcqTime(), 5u);
    EXPECT_EQ(Rtl::As<IAcqProvCalcInputImpl>(stored)->GetCCID(), "CC-1");
    struct TCase {
        std::uint32_t Time;
        const char* CC;
        bool Expected;
    };
    // The stored input holds time 5 and CC-1. The first case matches both; the others change one
    // value each, so each value is shown to decide on its own.
    for (const TCase& c : {TCase{5, "CC-1", true}, TCase{6, "CC-1", false}, TCase{5, "CC-2", false}}) {
        auto* other = Rtl::New<TTestProvider>();
        Intf<IAcquisitionProvider> keep(static_cast<IAcquisitionProvider*>(other));
        auto* occ = Rtl::New<TTestCC>();
        occ->Id = c.CC;
        other->CC = Intf<IColorCompensation>(static_cast<IColorCompensation*>(occ));
        other->LastAcqTime = c.Time;
        Intf<IChannelCalcInput> fresh = ChannelInput(keep.get(), 0);
        Freeze(fresh);
        EXPECT_EQ(CanUse(stored.get(), fresh.get()), c.Expected) << c.Time << c.CC;
    }
    // A stored input that saw no acquisition accepts any time.
    Prov().LastAcqTime = 0;
    Prov().CC = nullptr;
    Intf<IChannelCalcInput> early = ChannelInput(Provider.get(), 0);
    Freeze(early);
    EXPECT_EQ(Rtl::As<IAcqProvCalcInputImpl>(early)->GetCCID(), "");
    Prov().LastAcqTime = 9;
    Intf<IChannelCalcInput> late = ChannelInput(Provider.get(), 0);
    Freeze(late);
    EXPECT_TRUE(CanUse(early.get(), late.get()));
    // The rule is not symmetric: the stored time 0 accepts 9, but the stored time 9 does not
    // accept 0.
    EXPECT_FALSE(CanUse(late.get(), early.get()));
    // Reading goes through the provider.
    late->StartReading();
    late->StopReading();
    EXPECT_EQ(Prov().Started, 1);
    EXPECT_EQ(Prov().Stopped, 1);
    // Initialize: a second provider is 1120, a nil one an assertion.
    EXPECT_EQ(ErrorOf([&] { late->Initialize(Provider.get(), DefaultSubset().get()); }), 1120);
    Intf<IAcqProvCalcInput> bare(static_cast<IAcqProvCalcInput*>(Rtl::New<TAcqProvCalcInput>()));
    // The cast picks the overload that takes a provider; a bare nullptr would not say which
    // pointer type is meant.
    EXPECT_NE(MessageOf<Rtl::EAssertionFailed>([&] { bare->Initialize(static_cast<IAcquisitionProvider*>(nullptr), DefaultSubset().get()); })
                  .find("Cannot call TAcqProvCalcInput.Initialize with a nil acquisition provider"),
              std::string::npos);
    // Initialising the same object must still work, so the refused call above may not have left a
    // subset behind.
    bare->Initialize(DefaultSubset().get());
    bare->SetMaxPossibleSamples(96);
    bare->SetProgramNo(1);
    std::string message;
    EXPECT_FALSE(Rtl::As<ICalcInputImpl>(bare)->ReadyToCalculate(message));
    EXPECT_EQ(message, "No acquisition provider");
}

TEST_F(AcquisitionInputTest, ChannelInputsCheckTheirChannelsAndCompareFilters) {
    Intf<IChannelCalcInput> in(static_cast<IChannelCalcInput*>(Rtl::New<TChannelCalcInput>()));
    in->Initialize(Provider.get(), DefaultSubset().get());
    in->SetMaxPossibleSamples(96);
    in->SetProgramNo(1);
    std::string message;
    EXPECT_FALSE(Rtl::As<ICalcInputImpl>(in)->ReadyToCalculate(message));
    EXPECT_EQ(message, "Detection Format required");
    in->SetDetectionFormat(Format.get());
    // The text is cleared before each check, so a message left from the previous one cannot
    // satisfy the next comparison. The checks report one problem at a time: format, then
    // numerator, then whether the numerator belongs to the format.
    message.clear();
    EXPECT_FALSE(Rtl::As<ICalcInputImpl>(in)->ReadyToCalculate(message));
    EXPECT_EQ(message, "Numerator required");
    EXPECT_EQ(ErrorOf([&] { in->SetNumerator(nullptr); }), 1128);
    // A channel of another format is not in this one.
    Intf<IDetectionFormat> otherFormat = Rtl::Supports<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
    Rtl::Supports<IChannelList>(otherFormat)->SetActiveChannelsAsString("[470-530]");
    in->SetNumerator(Rtl::Supports<IChannelList>(otherFormat)->GetActiveItems(0).get());
    message.clear();
    EXPECT_FALSE(Rtl::As<ICalcInputImpl>(in)->ReadyToCalculate(message));
    EXPECT_EQ(message, "Numerator is not in the Detection Format");
    in->SetNumerator(Channel(0).get());
    in->SetDenominator(Channel(1).get());
    message.clear();
    EXPECT_TRUE(Rtl::As<ICalcInputImpl>(in)->ReadyToCalculate(message)) << message;
    // Identical wavelength pairs are refused in either setter; a pair that differs only in excitation is not.
    EXPECT_EQ(ErrorOf([&] { in->SetDenominator(Channel(0).get()); }), 1126);
    // The input now pairs channel 0 with channel 1. Giving channel 0 as denominator clashes with
    // the numerator and is 1126; giving channel 1 as numerator clashes with the denominator and is
    // 1127.
    EXPECT_EQ(ErrorOf([&] { in->SetNumerator(Channel(1).get()); }), 1127);
    EXPECT_NO_THROW(in->SetDenominator(Channel(2).get())); // 530-640 beside 470-530: another pair
    // Puts the pair back to 0/1 before freezing, since the reuse cases below are compared with
    // exactly that pair.
    in->SetDenominator(Channel(1).get());
    Freeze(in);
    EXPECT_EQ(MessageOf<ECalcException>([&] { in->SetNumerator(Channel(2).get()); }),
              "Cannot set \"Numerator\", the TChannelCalcInput has already been used in a calculation");
    // Reuse: the same filters, both or neither denominator.
    struct TCase {
        std::int32_t Numerator, Denominator;
        bool Expected;
    };
    // Against the stored 0/1 a second 0/1 is served. 0 without a denominator, 2/1 and 0/2 each
    // differ in one place and are refused.
    for (const TCase& c : {TCase{0, 1, true}, TCase{0, -1, false}, TCase{2, 1, false}, TCase{0, 2, false}}) {
        Intf<IChannelCalcInput> fresh = ChannelInput(Provider.get(), c.Numerator, c.Denominator);
        Freeze(fresh);
        EXPECT_EQ(CanUse(in.get(), fresh.get()), c.Expected) << c.Numerator << "/" << c.Denominator;
    }
}

TEST_F(AcquisitionInputTest, StoreAndProgramChannelInputs) {
    Intf<IAcquisitionStore> store = Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
    store->Initialize(2, 1);
    TCycle* cycle = Rtl::New<TCycle>();
    auto* reading = Rtl::New<TFloatFloAcquisition>();
    reading->Time = 1234;
    cycle->AddAcquisition(reading);
    store->AddCycle(cycle, false);
    Intf<IAcqStoreCalcInput> in(static_cast<IAcqStoreCalcInput*>(Rtl::New<TAcqStoreCalcInput>()));
    in->Initialize(DefaultSubset().get());
    in->SetMaxPossibleSamples(96);
    in->SetProgramNo(1);
    std::string message;
    EXPECT_FALSE(Rtl::As<ICalcInputImpl>(in)->ReadyToCalculate(message));
    EXPECT_EQ(message, "No Acquisition Store");
    Intf<IAcqStoreCalcInput> with(static_cast<IAcqStoreCalcInput*>(Rtl::New<TAcqStoreCalcInput>()));
    // The cast selects the overload for a store. The input made before it was given a subset
    // alone, and therefore reports the missing store.
    with->Initialize(static_cast<IBaseAcquisitionStore*>(store.get()), DefaultSubset().get());
    with->SetMaxPossibleSamples(96);
    with->SetProgramNo(1);
    Rtl::As<ICalcInputImpl>(with)->SetCalculated("Calc");
    Rtl::As<ICalcInputImpl>(with)->GetCompareData();
    // The store holds one reading, taken at 1234, and that is the time the frozen input must
    // carry.
    EXPECT_EQ(Rtl::As<IAcqCalcInputTestAccess>(with)->GetLastAcqTime(), 1234u);
    EXPECT_EQ(with->GetAcquisitionStore().get(), static_cast<IBaseAcquisitionStore*>(store.get()));
    with->StartReading(); // the store's reading bracket
    with->StopReading();

    // Program channel inputs: numerator required; equivalent channels and the same compensation.
    auto programInput = [&](std::int32_t numerator, std::int32_t denominator, const std::string& cc) {
        // Negative channel numbers leave the setter uncalled, so the helper can also build the
        // input without a numerator that the first check needs.
        Intf<IProgramChannelCalcInput> p(static_cast<IProgramChannelCalcInput*>(Rtl::New<TProgramChannelCalcInput>()));
        p->Initialize(DefaultSubset().get());
        p->SetMaxPossibleSamples(96);
        p->SetProgramNo(1);
        p->SetCCID(cc);
        if (numerator >= 0) p->SetNumerator(Channel(numerator).get());
        if (denominator >= 0) p->SetDenominator(Channel(denominator).get());
        return p;
    };
    Intf<IProgramChannelCalcInput> none = programInput(-1, -1, "");
    message.clear();
    EXPECT_FALSE(Rtl::As<ICalcInputImpl>(none)->ReadyToCalculate(message));
    EXPECT_EQ(message, "Numerator required");
    Intf<IProgramChannelCalcInput> storedP = programInput(0, -1, "CC-1");
    Rtl::As<ICalcInputImpl>(storedP)->SetCalculated("Calc");
    Rtl::As<ICalcInputImpl>(storedP)->GetCompareData();
    struct TCase {
        std::int32_t Numerator, Denominator;
        const char* CC;
        bool Expected;
    };
    // The stored input has channel 0, no denominator and CC-1. Each later case departs from it in
    // one respect: the compensation, the numerator, or an added denominator.
    for (const TCase& c : {TCase{0, -1, "CC-1", true}, TCase{0, -1, "CC-2", false}, TCase{1, -1, "CC-1", false},
                           TCase{0, 1, "CC-1", false}}) {
        Intf<IProgramChannelCalcInput> fresh = programInput(c.Numerator, c.Denominator, c.CC);
        Rtl::As<ICalcInputImpl>(fresh)->SetCalculated("Calc");
        Rtl::As<ICalcInputImpl>(fresh)->GetCompareData();
        EXPECT_EQ(CanUse(storedP.get(), fresh.get()), c.Expected) << c.Numerator << c.CC;
    }
    EXPECT_EQ(ErrorOf([&] { storedP->SetCCID("other"); }), 1129);
}

TEST_F(AcquisitionInputTest, InputsStreamTheirFieldsAndTheSchemaKnowsThem) {
    auto* cc = Rtl::New<TTestCC>();
    cc->Id = "CC-7";
    Prov().CC = Intf<IColorCompensation>(static_cast<IColorCompensation*>(cc));
    Prov().LastAcqTime = 77;
    Intf<IChannelCalcInput> in = ChannelInput(Provider.get(), 0, 1);
    Freeze(in);
    const std::string xml = uZDXML::ObjectToXMLString(in.get(), false, true, false, 0);
    EXPECT_NE(xml.find("LastAcqTime"), std::string::npos);
    EXPECT_NE(xml.find("CC-7"), std::string::npos);
    Intf<IChannelCalcInput> loaded(static_cast<IChannelCalcInput*>(Rtl::New<TChannelCalcInput>()));
    // Reads into an empty input with no provider, so the time, the compensation and the channels
    // checked below must come from the text itself.
    uZDXML::XMLStringToObject(xml, loaded.get(), nullptr, true, false, true);
    EXPECT_EQ(Rtl::As<IAcqCalcInputImpl>(loaded)->GetLastAcqTime(), 77u);
    EXPECT_EQ(Rtl::As<IAcqProvCalcInputImpl>(loaded)->GetCCID(), "CC-7");
    ASSERT_TRUE(loaded->GetNumerator());
    ASSERT_TRUE(loaded->GetDenominator());
    EXPECT_EQ(loaded->GetNumerator()->GetEmissionWL(), Channel(0)->GetEmissionWL());
    EXPECT_EQ(loaded->GetDenominator()->GetExcitationWL(), Channel(1)->GetExcitationWL());
    EXPECT_TRUE(loaded->GetDetectionFormat());
    // A read-back input is a comparison key: the stored one serves it.
    EXPECT_TRUE(CanUse(loaded.get(), in.get()));
    for (const char* name : {"AcqInput", "ChannelInput"}) EXPECT_TRUE(Rtl::As<ISchemaRegistryImpl>(SchemaRegistry())->GetClassList()->FindObjectClass(name)) << name;
}

TEST_F(AcquisitionInputTest, AChannelCalculatorFindsItsChannelsAmongTheActiveOnes) {
    Intf<ICalculator> calc(static_cast<ICalculator*>(Rtl::New<TTestChannelCalculator>()));
    Intf<ICalcInput> created = calc->CreateInput();
    EXPECT_TRUE(Rtl::Supports<IChannelCalcInput>(created));
    auto* c = dynamic_cast<TTestChannelCalculator*>(calc.get());
    calc->Calculate(ChannelInput(Provider.get(), 2, 0).get());
    calc->Calculate(ChannelInput(Provider.get(), 1).get());
    // The first input asked for channels 2 and 0, the second for channel 1 alone. The calculator
    // must find the same places in the active list, with -1 standing for the absent denominator.
    EXPECT_EQ(c->Numerators, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(c->Denominators, (std::vector<std::int32_t>{0, -1}));
    // An input of another kind is refused.
    Intf<ICalcInput> plain(static_cast<ICalcInput*>(Rtl::New<TProgramCalcInput>()));
    // The input is made ready in every other respect, so the refusal with 1122 can come from its
    // kind alone.
    Rtl::As<IProgramCalcInput>(plain)->Initialize(DefaultSubset().get());
    Rtl::As<IProgramCalcInput>(plain)->SetMaxPossibleSamples(96);
    Rtl::As<IProgramCalcInput>(plain)->SetProgramNo(1);
    EXPECT_EQ(ErrorOf([&] { calc->Calculate(plain.get()); }), 1122);
}

TEST_F(CalculatorTest, ANonCachingCalculatorComputesEveryTime) {
    Intf<ICalculator> c = CreateCalculator("TestNoCacheCalculator");
    EXPECT_EQ(Count(c->Calculate(Input(c.get()).get())), 6);
    EXPECT_EQ(Count(c->Calculate(Input(c.get()).get())), 6);
    EXPECT_EQ(Computations, 2);
    EXPECT_EQ(Stored(c), 0);
    // A calculator that keeps nothing finds no output, which is a normal empty answer, but asking
    // it to use a stored one is error 1125.
    EXPECT_FALSE(c->FindOutput(Input(c.get()).get()));
    EXPECT_EQ(ErrorOf([&] { c->UseStoredOutput(Input(c.get()).get()); }), 1125);
}

TEST_F(CalculatorTest, AnEquivalentInputIsServedFromTheStore) {
    Intf<ICalculator> c = CreateCalculator("TestStoreCalculator");
    c->Calculate(Input(c.get()).get());
    // The second input is another object with equal contents. It gets the full six entries while
    // the computation count stays at 1 and the reuse count becomes 1.
    EXPECT_EQ(Count(c->Calculate(Input(c.get()).get())), 6);
    EXPECT_EQ(Computations, 1);
    EXPECT_EQ(Reuses, 1);
    c->Calculate(Input(c.get(), 1).get()); // another program
    EXPECT_EQ(Computations, 2);
    EXPECT_EQ(Stored(c), 2);
    Intf<ICalcInput> used = Input(c.get());
    // An input already marked as calculated belongs to the calculator named in the mark; handing
    // it to another one raises 1131.
    EXPECT_EQ(ErrorOf([&] { Rtl::As<ICalcInputImpl>(used)->SetCalculated("Other"); c->Calculate(used.get()); }), 1131);
}

// Two subsets of one size over other samples: each is calculated for its own samples, and each finds its own
// stored results again.
TEST_F(CalculatorTest, SubsetsOfOneSizeOverOtherSamplesKeepTheirOwnResults) {
    Intf<ICalculator> c = CreateCalculator("TestStoreCalculator");
    Intf<ISampleSubsetList> list = Rtl::Supports<ISampleSubsetList>(Subsets);
    Intf<ISampleSubset> low = list->AddNewItem("Low", true, true, false), high = list->AddNewItem("High", true, true, false);
    for (std::int32_t p = 0; p < 3; ++p) {
        low->AddSample(p, false);
        high->AddSample(p + 3, false);
    }
    // Calculates a subset through a fresh input and returns the positions in the output. Calling
    // it twice for each subset gives two computations and then two reuses, and the positions show
    // that neither subset was served the other's entry.
    auto positions = [&](ISampleSubset* subset) {
        Intf<ICalcInput> input = c->CreateInput();
        Rtl::As<IProgramCalcInput>(input)->Initialize(subset);
        Rtl::As<IProgramCalcInput>(input)->SetMaxPossibleSamples(96);
        Rtl::As<IProgramCalcInput>(input)->SetProgramNo(0);
        Intf<IListCalcOutput> output = Rtl::As<IListCalcOutput>(c->Calculate(input.get()));
        TPositions found;
        for (std::int32_t i = 0; i < output->GetCount(); ++i) found.push_back(output->GetItems(i)->GetPosition());
        return found;
    };
    EXPECT_EQ(positions(low.get()), (TPositions{0, 1, 2}));
    EXPECT_EQ(positions(high.get()), (TPositions{3, 4, 5}));
    EXPECT_EQ(Computations, 2);
    EXPECT_EQ(positions(low.get()), (TPositions{0, 1, 2}));
    EXPECT_EQ(positions(high.get()), (TPositions{3, 4, 5}));
    EXPECT_EQ(Computations, 2);
    EXPECT_EQ(Reuses, 2);
    EXPECT_EQ(Stored(c), 2);
}

TEST_F(CalculatorTest, AnOldInputFailsAfterStartReadingAndStillStopsReading) {
    Intf<ICalculator> c = CreateCalculator("TestStoreCalculator");
    Intf<ICalcInput> input(static_cast<ICalcInput*>(Rtl::New<TProbeInput>()));
    auto* probe = dynamic_cast<TProbeInput*>(input.get());
    probe->Initialize(DefaultSubset().get());
    probe->SetMaxPossibleSamples(96);
    probe->SetProgramNo(0);
    probe->SetOldVersion(true);
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { c->Calculate(input.get()); }),
              "Cannot call TStoreCalculator.Calculated with an OldVersion CalcInput");
    // Calculate opens the reading bracket before it finds the input to be old. The equal counts
    // show that it is closed on the failure path too, which matters for inputs whose bracket
    // reaches a provider or store.
    EXPECT_EQ(probe->Started, 1);
    EXPECT_EQ(probe->Stopped, 1);
    EXPECT_EQ(Computations, 0);
    EXPECT_EQ(Stored(c), 0);
}

TEST_F(CalculatorTest, AnInputMustBeReady) {
    // The same input is offered again after each refusal, so a failed attempt must not freeze it.
    // The problems appear in a fixed order: subset, sample limit, program number. After the one
    // calculation that succeeds, the setters refuse changes.
    Intf<ICalculator> c = CreateCalculator("TestStoreCalculator");
    Intf<ICalcInput> input = c->CreateInput();
    EXPECT_EQ(MessageOf<ECalcException>([&] { c->Calculate(input.get()); }),
              "Cannot Set TProgramCalcInput to a Calculated state:  No Subset");
    Intf<IProgramCalcInput> p = Rtl::As<IProgramCalcInput>(input);
    p->Initialize(DefaultSubset().get());
    EXPECT_EQ(ErrorOf([&] { p->Initialize(DefaultSubset().get()); }), 1136);
    EXPECT_EQ(MessageOf<ECalcException>([&] { c->Calculate(input.get()); }),
              "Cannot Set TProgramCalcInput to a Calculated state:  MaxPossibleSamples is not a valid value");
    p->SetMaxPossibleSamples(96);
    EXPECT_EQ(MessageOf<ECalcException>([&] { c->Calculate(input.get()); }),
              "Cannot Set TProgramCalcInput to a Calculated state:  No Valid Program No");
    p->SetProgramNo(3);
    c->Calculate(input.get());
    EXPECT_EQ(ErrorOf([&] { p->SetProgramNo(4); }), 1129);
    EXPECT_EQ(MessageOf<ECalcException>([&] { p->SetMaxPossibleSamples(1); }),
              "Cannot set \"MaxPossibleSamples\", the TProgramCalcInput has already been used in a calculation");
}

TEST_F(CalculatorTest, TheManagerSharesOneCalculatorPerNameAndMergesRetiredData) {
    Intf<ICalculatorMgr> m = NewManager();
    Intf<ICalculatorMgrTestAccess> access = Rtl::As<ICalculatorMgrTestAccess>(m);
    EXPECT_EQ(m->GetCalculator("TestStoreOldCalculator").get(), m->GetCalculator("TestStoreOldCalculator").get());
    Intf<ICalculator> retired = m->GetCalculator("TestRetiredCalculator");
    retired->Calculate(Input(retired.get()).get());
    EXPECT_EQ(access->GetCalculatorCount(), 2);
    EXPECT_FALSE(access->HaveCalculator("TestRetiredCalculator")); // obsolete ones do not count
    Intf<ICalculator> taker = m->GetCalculator("TestStoreCalculator");
    // The count stays at 2 although a calculator was added: the retired one was merged into the
    // new one and left the list. Its single entry is now in the taker's store.
    EXPECT_EQ(access->GetCalculatorCount(), 2);
    EXPECT_EQ(Stored(taker), 1);
    taker->Calculate(Input(taker.get()).get());
    EXPECT_EQ(ErrorOf([&] { m->GetCalculator("NoSuchCalculator"); }), 1135);
}

TEST_F(CalculatorTest, StoredResultsFollowTheDataVersion) {
    struct TCase {
        std::string LoadVersion;
        bool Missing;
        std::int32_t StoreKept, OldKept, AfterLoadCompleted;
        bool OldMarked;
    };
    const TCase cases[] = {
        {"v1", false, 1, 1, 1, false}, // current: both kept
        {"v2", false, 0, 1, 0, true},  // state 2 drops; state 3 keeps them old until nobody claims them
        {"v2", true, 1, 1, 1, false},  // the library is missing: the stored version stands in
    };
    for (const TCase& c : cases) {
        DataVersion = "v1";
        LibraryMissing = false;
        Intf<ICalculatorMgr> m = NewManager();
        Intf<ICalculator> store = m->GetCalculator("TestStoreCalculator");
        Intf<ICalculator> old = m->GetCalculator("TestStoreOldCalculator");
        // Asked for so that the manager holds three calculators when it is saved. This one keeps
        // no results, so it must be missing from the text, and the loaded manager counts 2.
        m->GetCalculator("TestNoCacheCalculator");
        store->Calculate(Input(store.get()).get());
        old->Calculate(Input(old.get()).get());
        const std::string xml = uZDXML::ObjectToXMLString(m.get(), false, true, false, 0);
        EXPECT_EQ(xml.find("TNoCacheCalculator"), std::string::npos);
        // Changing the version between saving and loading stands for a library that was replaced
        // in the meantime. Under v2 the entries saved under v1 are out of date, unless the library
        // cannot be asked.
        DataVersion = c.LoadVersion;
        LibraryMissing = c.Missing;
        Intf<ICalculatorMgr> loaded = NewManager();
        uZDXML::XMLStringToObject(xml, loaded.get(), nullptr, true, false, true);
        ASSERT_EQ(Rtl::As<ICalculatorMgrTestAccess>(loaded)->GetCalculatorCount(), 2);
        Intf<ICalculator> s2 = loaded->GetCalculator("TestStoreCalculator");
        Intf<ICalculator> s3 = loaded->GetCalculator("TestStoreOldCalculator");
        EXPECT_EQ(Stored(s2), c.StoreKept) << c.LoadVersion;
        ASSERT_EQ(Stored(s3), c.OldKept);
        EXPECT_EQ(Rtl::As<ICalculatorImpl>(s3)->GetData()->GetCalculated(0)->GetOldVersion(), c.OldMarked);
        // Set back before anything more is calculated or looked up, because asking for the data
        // version would otherwise raise.
        LibraryMissing = false;
        if (c.OldMarked) {
            // An old entry serves FindOutput, marked old, but not Calculate.
            Intf<ICalcOutput> found = s3->FindOutput(Input(s3.get()).get());
            EXPECT_TRUE(found);
        }
        // LoadCompleted ends the grace period for old entries. FindOutput above merely looked,
        // which is not a claim, so in the v2 case the store goes from 1 to 0.
        loaded->LoadCompleted();
        EXPECT_EQ(Stored(s3), c.AfterLoadCompleted);
    }
}

TEST_F(CalculatorTest, AClaimedOldEntrySurvivesLoadCompleted) {
    Intf<ICalculatorMgr> m = NewManager();
    Intf<ICalculator> old = m->GetCalculator("TestStoreOldCalculator");
    old->Calculate(Input(old.get()).get());
    const std::string xml = uZDXML::ObjectToXMLString(m.get(), false, true, false, 0);
    DataVersion = "v2";
    Intf<ICalculatorMgr> loaded = NewManager();
    uZDXML::XMLStringToObject(xml, loaded.get(), nullptr, true, false, true);
    Intf<ICalculator> s3 = loaded->GetCalculator("TestStoreOldCalculator");
    Intf<ICalcInput> claim = Input(s3.get());
    // The order matters: FindOutput marks the input old, and only with that mark does it match the
    // old entry that UseStoredOutput then claims.
    ASSERT_TRUE(s3->FindOutput(claim.get())); // sets the input old and finds the old entry
    s3->UseStoredOutput(claim.get());
    loaded->LoadCompleted();
    EXPECT_EQ(Stored(s3), 1);
}

TEST_F(CalculatorTest, LoadingMergesRetiredAndDuplicateCalculatorsAndDropsEquivalentInputs) {
    // One manager with the current and the retired calculator (the retired one asked for second, so that
    // nothing merges yet), another with the current one: both have computed the same input.
    Intf<ICalculatorMgr> first = NewManager();
    Intf<ICalculator> current = first->GetCalculator("TestStoreCalculator");
    Intf<ICalculator> retired = first->GetCalculator("TestRetiredCalculator");
    ASSERT_EQ(Rtl::As<ICalculatorMgrTestAccess>(first)->GetCalculatorCount(), 2);
    current->Calculate(Input(current.get()).get());
    retired->Calculate(Input(retired.get()).get());
    Intf<ICalculatorMgr> second = NewManager();
    Intf<ICalculator> again = second->GetCalculator("TestStoreCalculator");
    again->Calculate(Input(again.get()).get());
    // One stored list holding all three calculators.
    std::string xml = uZDXML::ObjectToXMLString(first.get(), false, true, false, 0);
    const std::string other = uZDXML::ObjectToXMLString(second.get(), false, true, false, 0);
    const std::string head = "<list name=\"CalcList\" count=\"";
    // Finds the opening tag of the calculator list and steps past its closing bracket, so the
    // cut-out text starts with the first calculator. The last </list> in the text is taken as the
    // end of that list.
    const auto start = other.find('>', other.find(head)) + 1;
    const std::string items = other.substr(start, other.rfind("</list>") - start);
    xml.insert(xml.rfind("</list>"), items);
    const auto at = xml.find(head) + head.size();
    // The count is replaced as a single character, so the check that it reads "2" guards the edit.
    // With three calculators now in the list, the attribute has to say 3 as well.
    ASSERT_EQ(xml.substr(at, 1), "2");
    xml.replace(at, 1, "3");
    Intf<ICalculatorMgr> loaded = NewManager();
    uZDXML::XMLStringToObject(xml, loaded.get(), nullptr, true, false, true);
    Intf<ICalculatorMgrTestAccess> access = Rtl::As<ICalculatorMgrTestAccess>(loaded);
    // The three become one: the duplicate of the current calculator and the retired one are both
    // folded into the first.
    ASSERT_EQ(access->GetCalculatorCount(), 1);
    // Its own entry and the retired one's (another calculator name, so another computation); the duplicate went.
    Intf<ICalculator> merged = loaded->GetCalculator("TestStoreCalculator");
    ASSERT_EQ(Stored(merged), 2);
    EXPECT_EQ(Rtl::As<ICalcInputImpl>(Rtl::As<ICalculatorImpl>(merged)->GetData()->GetInput(0))->GetCalculatorName(),
              "TestStoreCalculator");
    EXPECT_EQ(Rtl::As<ICalcInputImpl>(Rtl::As<ICalculatorImpl>(merged)->GetData()->GetInput(1))->GetCalculatorName(),
              "TestRetiredCalculator");
}

// ---- pre-calculation

class TTestExperiment : public TEMPersistent, public IExperimentDataSource {
    TN_CLASS(TTestExperiment, TEMPersistent, IExperimentDataSource)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override { return nullptr; }
    Intf<IBaseRun> GetRun() override { return Run; }
    Intf<IEMList> GetSubsets() override { return Subsets; }
    bool GetIsPersistent() override { return Persistent; }
    // Together with GetIsPersistent this tells the manager whether pre-calculation may start at
    // once: a persistent experiment with unsaved changes has to wait.
    bool GetIsModified() override { return Unsaved; }
    Intf<IBaseRun> Run;
    Intf<IEMList> Subsets;
    bool Persistent = false;
    bool Unsaved = false;
};

class TTestProgramList : public Rtl::TInterfacedObject, public IBaseRun, public IBaseRunProtocol,
                         public IBaseRunProgramList {
    TN_CLASS(TTestProgramList, Rtl::TInterfacedObject, IBaseRun, IBaseRunProtocol, IBaseRunProgramList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // One object plays run, protocol and program list, so this getter and the next return the
    // object itself under another interface.
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(this); }
    Intf<IBaseRunProgramList> GetPrograms() override { return Intf<IBaseRunProgramList>(this); }
    std::int32_t GetCount() override { return 2; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return nullptr; }
    Intf<IDetectionFormat> Format;
};

// What the test requestor asks for: the calculator by name per valid program (program 1 only) and channel.
std::function<void(IExperimentDataSource*, std::int32_t, std::int32_t, IRequestedCalculations*)> Requests;

class TTestRequestor : public TEMRoot, public IPreCalculateRequestor {
    TN_CLASS(TTestRequestor, TEMRoot, IPreCalculateRequestor)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    void CreateInput(IExperimentDataSource* source, std::int32_t program, std::int32_t channel,
                     IRequestedCalculations* requested) override {
        // The check matters because calling an empty std::function throws, and Requests is empty
        // outside the tests that set it.
        if (Requests) Requests(source, program, channel, requested);
    }
    // The program list reports two programs but just index 1 is accepted, so requests are made for
    // program 1 alone, once per channel.
    bool ValidProgram(IBaseRunProgramList*, std::int32_t index) override { return index == 1; }
};
const Rtl::TClassRegistrar RequestorClass(TTestRequestor::StaticClass());

class PreCalculationTest : public CalculatorTest {
protected:
    void SetUp() override {
        CalculatorTest::SetUp();
        Scheduler = Rtl::Supports<IJobScheduler>(Framework.Load("JobScheduler"));
        ASSERT_TRUE(Scheduler);
        SchemaRegistry()->RegisterObjectClass("TestRequestor", "Test requestor", &TTestRequestor::StaticClass(),
                                              "Pre-Calc Requestor", false, "");
        Experiment = Intf<IExperimentDataSource>(static_cast<IExperimentDataSource*>(Rtl::New<TTestExperiment>()));
        auto* e = dynamic_cast<TTestExperiment*>(Experiment.get());
        auto* run = Rtl::New<TTestProgramList>();
        run->Format = Rtl::Supports<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
        // Two active channels, so the requestor is called twice for its one valid program. Tests
        // that want a single request return early for any channel but 0.
        Rtl::Supports<IChannelList>(run->Format)->SetActiveChannelsAsString("[470-530, 470-640]");
        e->Run = Intf<IBaseRun>(static_cast<IBaseRun*>(run));
        e->Subsets = Subsets;
        Manager = NewManager();
        // The save step is replaced by a recorder, so no experiment is really saved and the notes
        // show that the manager asked for it. The procedure is shared by the class and captures
        // this fixture, so TearDown has to remove it.
        TCalculatorMgr::SetSaveProc([this](IEMPersistent*, const std::string& note) { Notes.push_back(note); });
    }
    void TearDown() override {
        // Running jobs must end before the fixture is taken apart, since the save procedure
        // captures this object and the jobs use its calculators. Pumping the main loop meanwhile
        // serves what the jobs send to the main thread.
        Core::pumpUntil([&] { return Manager->PreCalculateJobsFinished(); }, Patience);
        TCalculatorMgr::SetSaveProc(nullptr);
        Requests = nullptr;
        SchemaRegistry()->UnregisterObjectClass("TestRequestor");
        Manager = nullptr;
        Experiment = nullptr;
        Scheduler = nullptr;
        CalculatorTest::TearDown();
    }
    bool Finished() {
        // Waits for both the end of the jobs and the save note, because the note need not be there
        // the moment the jobs are done.
        return Core::pumpUntil([&] { return Manager->PreCalculateJobsFinished() && !Notes.empty(); }, Patience);
    }
    Intf<IJobScheduler> Scheduler;
    Intf<IExperimentDataSource> Experiment;
    Intf<ICalculatorMgr> Manager;
    std::vector<std::string> Notes;
};

TEST_F(PreCalculationTest, RunsTheRequestedCalculationsAndSavesTheExperiment) {
    Requests = [this](IExperimentDataSource*, std::int32_t program, std::int32_t, IRequestedCalculations* r) {
        Intf<ICalculator> c = Manager->GetCalculator("TestStoreCalculator");
        r->RequestCalculation(c.get(), Input(c.get(), program).get());
    };
    Manager->PreCalculate(Experiment.get());
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Notes, (std::vector<std::string>{"Pre-calculations complete."}));
    // Two channels asked for the same computation: the second job found the first one's result.
    EXPECT_EQ(Computations, 1);
    Intf<ICalculator> c = Manager->GetCalculator("TestStoreCalculator");
    EXPECT_EQ(Stored(c), 1);
    // An ordinary calculation of program 1 afterwards must be served by the background result, so
    // the count stays at 1.
    c->Calculate(Input(c.get(), 1).get());
    EXPECT_EQ(Computations, 1);
}

TEST_F(PreCalculationTest, ACalculationWaitsForThePreCalculationOfItsInput) {
    Requests = [this](IExperimentDataSource*, std::int32_t program, std::int32_t channel, IRequestedCalculations* r) {
        if (channel != 0) return;
        Intf<ICalculator> c = Manager->GetCalculator("TestStoreCalculator");
        r->RequestCalculation(c.get(), Input(c.get(), program).get());
    };
    // The gate is closed before the job is scheduled; otherwise the computation could pass through
    // before the test gets to wait for it.
    Gate.Set(false);
    SendToMain = true; // the job needs the main thread while the main thread waits for the job
    Manager->PreCalculate(Experiment.get());
    {
        std::unique_lock<std::mutex> lock(Gate.Lock);
        ASSERT_TRUE(Gate.Changed.wait_for(lock, std::chrono::milliseconds(Patience), [] { return Gate.Entered; }));
    }
    // The main thread is about to block in Calculate and cannot open the gate itself. The short
    // delay gives it time to start waiting for the job first.
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Gate.Set(true);
    });
    Intf<ICalculator> c = Manager->GetCalculator("TestStoreCalculator");
    Intf<ICalcOutput> out = c->Calculate(Input(c.get(), 1).get()); // waits for the job, then finds its result
    opener.join();
    EXPECT_EQ(Count(out), 6);
    EXPECT_EQ(Computations, 1);
    EXPECT_EQ(Reuses, 1);
    EXPECT_EQ(SentCalls, 1); // served during the wait
    ASSERT_TRUE(Finished());
}

TEST_F(PreCalculationTest, RefusedRequestsAreLoggedAndSkipped) {
    Requests = [this](IExperimentDataSource*, std::int32_t program, std::int32_t channel, IRequestedCalculations* r) {
        if (channel != 0) return;
        Intf<ICalculator> cache = Manager->GetCalculator("TestNoCacheCalculator");
        r->RequestCalculation(cache.get(), Input(cache.get(), program).get());
        Intf<ICalculator> c = Manager->GetCalculator("TestStoreCalculator");
        r->RequestCalculation(c.get(), c->CreateInput().get()); // not ready
        r->RequestCalculation(c.get(), Input(c.get(), program).get());
    };
    Manager->PreCalculate(Experiment.get());
    ASSERT_TRUE(Finished());
    std::vector<std::uint32_t> numbers;
    // The refused requests raise nothing in the test; they are found by number among the errors
    // that the harness collects. The third request, a valid one, must still be computed in spite
    // of the two before it.
    for (const auto& report : Framework.Errors->Reports) numbers.push_back(report.ErrorNo);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 1357u), numbers.end());
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 1358u), numbers.end());
    EXPECT_EQ(Computations, 1);
    Manager->PreCalculate(Experiment.get()); // nothing pending: runs again, finds everything stored
    // Finished() would be no use here, since a note from the first round is already present; the
    // state of the jobs is what is waited for.
    EXPECT_TRUE(Core::pumpUntil([&] { return Manager->PreCalculateJobsFinished(); }, Patience));
}

TEST_F(PreCalculationTest, WithoutRequestorsNothingIsScheduled) {
    SchemaRegistry()->UnregisterObjectClass("TestRequestor");
    Manager->PreCalculate(Experiment.get());
    EXPECT_TRUE(Manager->PreCalculateJobsFinished());
    EXPECT_TRUE(Notes.empty());
    // Registered again because TearDown removes the class once more and expects to find it.
    SchemaRegistry()->RegisterObjectClass("TestRequestor", "Test requestor", &TTestRequestor::StaticClass(),
                                          "Pre-Calc Requestor", false, "");
}

TEST_F(PreCalculationTest, AnUnsavedExperimentWaitsUntilItIsSaved) {
    Requests = [this](IExperimentDataSource*, std::int32_t program, std::int32_t channel, IRequestedCalculations* r) {
        if (channel != 0) return;
        Intf<ICalculator> c = Manager->GetCalculator("TestStoreCalculator");
        r->RequestCalculation(c.get(), Input(c.get(), program).get());
    };
    auto* e = dynamic_cast<TTestExperiment*>(Experiment.get());
    e->Persistent = true;
    e->Unsaved = true;
    Manager->PreCalculate(Experiment.get());
    EXPECT_TRUE(Manager->PreCalculateJobsFinished()); // deferred: nothing scheduled
    auto* manager = dynamic_cast<TCalculatorMgr*>(Manager.get());
    e->Unsaved = false; // saved
    // Calls the handler directly in place of a change notification. With the experiment now saved,
    // the deferred request is taken up and runs to the end.
    manager->HandleExpDataStateChange(Rtl::As<IEMPersistent>(Experiment).get(), nullptr);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Computations, 1);
}

TEST_F(PreCalculationTest, AnExperimentThatStopsBeingStoredDropsTheJobsNotStarted) {
    Requests = [this](IExperimentDataSource*, std::int32_t, std::int32_t channel, IRequestedCalculations* r) {
        Intf<ICalculator> c = Manager->GetCalculator("TestStoreCalculator");
        // The channel number is used as the program number, so channels 0 and 1 give two different
        // computations and the second cannot be served by the first one's result.
        r->RequestCalculation(c.get(), Input(c.get(), channel).get()); // two different computations
    };
    Gate.Set(false);
    Manager->PreCalculate(Experiment.get());
    {
        std::unique_lock<std::mutex> lock(Gate.Lock);
        ASSERT_TRUE(Gate.Changed.wait_for(lock, std::chrono::milliseconds(Patience), [] { return Gate.Entered; }));
    }
    auto* e = dynamic_cast<TTestExperiment*>(Experiment.get());
    e->Persistent = false;
    auto* manager = dynamic_cast<TCalculatorMgr*>(Manager.get());
    // Reported while the first job stands at the gate. Opening the gate earlier would let the
    // second job start before the manager could drop it.
    manager->HandleExpDataStateChange(Rtl::As<IEMPersistent>(Experiment).get(), nullptr);
    EXPECT_FALSE(Manager->PreCalculateJobsFinished()); // the running one stays pending
    Gate.Set(true);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Computations, 1); // the second job never ran
}

} // namespace CalculatorTests
