#include "service/checks/flatfield/FlatFieldAlgorithm.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Packages.h"

#include <dlfcn.h>

#include <cstring>
#include <deque>
#include <limits>

namespace FieldFlatCheck {

namespace {

std::mutex GFolderLock;
std::string GFolder;

// The one library object of the package and the lock of its making: algorithm objects have locks of their own,
// and two of them calculating at once must not make two. It goes, and the library with it, when the package
// unloads.
std::mutex GLibraryLock;
std::unique_ptr<TFlatFieldDLL> GLibrary;

} // namespace

std::string TDynamicDLL::Folder() {
    std::lock_guard<std::mutex> guard(GFolderLock);
    return GFolder.empty() ? Rtl::ProgramFolder() : GFolder;
}

void TDynamicDLL::SetFolder(std::string folder) {
    std::lock_guard<std::mutex> guard(GFolderLock);
    GFolder = std::move(folder);
}

void TDynamicDLL::Load(const std::string& name) {
    if (FLoaded) return;
    FBaseName = name;
    std::string folder = Folder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // A full path: the library comes from the library folder alone, never from a search path.
    FHandle = dlopen((folder + "lib" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) throw Rtl::EAbort("Unable to load DLL " + DisplayName() + "!");
    try {
        AfterLoad();
        FLoaded = true;
    } catch (...) {
        dlclose(FHandle);
        FHandle = nullptr;
        FLoaded = false;
        throw;
    }
}

void TDynamicDLL::Unload() {
    if (!FLoaded) return;
    BeforeUnload();
    dlclose(FHandle);
    FHandle = nullptr;
    FLoaded = false;
}

void* TDynamicDLL::GetProcAddress(const std::string& entry) {
    void* address = FHandle ? dlsym(FHandle, entry.c_str()) : nullptr;
    if (!address) throw Rtl::EAbort("Unable to get procedure address of " + entry + " in " + DisplayName() + "!");
    return address;
}

void TMatLabDynamicDLL::AfterLoad() {
    FInitialize = reinterpret_cast<TEntry>(GetProcAddress(BaseName() + "Initialize"));
    FTerminate = reinterpret_cast<TEntry>(GetProcAddress(BaseName() + "Terminate"));
    FInitialize();
}

void TMatLabDynamicDLL::BeforeUnload() {
    if (FTerminate) FTerminate();
}

std::unique_ptr<TFlatFieldDLL> TFlatFieldDLL::Create() {
    std::unique_ptr<TFlatFieldDLL> library(new TFlatFieldDLL());
    library->Open();
    return library;
}

void TFlatFieldDLL::AfterLoad() {
    TMatLabDynamicDLL::AfterLoad();
    FFlatfieldPar = reinterpret_cast<TPar>(GetProcAddress("mlfFlatfield_par"));
    FFlatfieldCheck = reinterpret_cast<TCheck>(GetProcAddress("mlfFlatfield_check"));
}

mxArray* TFlatFieldDLL::FlatField(mxArray** out2, mxArray** out3, mxArray** out4, mxArray** out5, mxArray* in1,
                                  mxArray* in2) {
    return FFlatfieldPar(out2, out3, out4, out5, in1, in2);
}

void TFlatFieldDLL::FlatFieldCheck(mxArray** out1, mxArray** out2, mxArray** out3, mxArray** out4, mxArray** out5,
                                   mxArray** out6, mxArray** out7, mxArray* in1) {
    *out1 = FFlatfieldCheck(out2, out3, out4, out5, out6, out7, in1);
}

TFlatFieldDLL& FlatFieldDLL() {
    std::lock_guard<std::mutex> guard(GLibraryLock);
    if (!GLibrary) GLibrary = TFlatFieldDLL::Create();
    return *GLibrary;
}

bool FlatFieldDLLLoaded() {
    std::lock_guard<std::mutex> guard(GLibraryLock);
    return GLibrary != nullptr;
}

void FreeFlatFieldDLL() {
    std::lock_guard<std::mutex> guard(GLibraryLock);
    GLibrary.reset();
}

bool TEMAlgorithm::Calculate() {
    ClearErrorMessage();
    DoCalculate();
    return !GetHasErrors();
}

mxArray* FloatArrayToMxArray(const TtcDoubleArray& values) {
    const auto n = static_cast<mwSize>(values.Length());
    mxArray* made = n ? mxCreateDoubleMatrix(1, n, mxREAL) : mxCreateDoubleMatrix(0, 0, mxREAL);
    if (n) std::memcpy(mxGetPr(made), values.Data(), n * sizeof(double));
    mxArray* bound = nullptr;
    mlfAssign(&bound, made);
    return bound;
}

double MxArrayToDouble(const mxArray* a) {
    const double* pr = a ? mxGetPr(a) : nullptr;
    return pr ? pr[0] : std::numeric_limits<double>::quiet_NaN();
}

TtcDoubleArray MxArrayToFloatArray(const mxArray* a) {
    TtcDoubleArray values;
    const mwSize n = a ? mxGetNumberOfElements(a) : 0;
    const double* pr = a ? mxGetPr(a) : nullptr;
    values.SetLength(pr ? static_cast<std::ptrdiff_t>(n) : 0);
    for (mwSize i = 0; pr && i < n; ++i) values[static_cast<std::ptrdiff_t>(i)] = pr[i];
    return values;
}

namespace {

// One library call's frame: the object's lock (the library is loaded under it on first use), a run-time context,
// and every array of the call destroyed before the context is restored and the lock left, also when the call
// raises.
class TCallFrame {
public:
    explicit TCallFrame(std::mutex& lock) : FGuard(lock), FLibrary(FlatFieldDLL()) { mlfEnterNewContext(0, 0); }
    ~TCallFrame() {
        for (mxArray* a : FArrays) mxDestroyArray(a);
        mlfRestorePreviousContext(0, 0);
    }
    TCallFrame(const TCallFrame&) = delete;
    TCallFrame& operator=(const TCallFrame&) = delete;

    TFlatFieldDLL& Library() const { return FLibrary; }
    mxArray** Slot() {
        FArrays.push_back(nullptr);
        return &FArrays.back();
    }
    mxArray* Input(const TtcDoubleArray& values) { return *Slot() = FloatArrayToMxArray(values); }
    // A result returned by the library, bound so that it is the frame's to destroy.
    mxArray* Bind(mxArray* result) {
        mxArray** slot = Slot();
        mlfAssign(slot, result);
        return *slot;
    }

private:
    std::lock_guard<std::mutex> FGuard;
    TFlatFieldDLL& FLibrary;
    std::deque<mxArray*> FArrays; // slots keep their addresses while more are added
};

} // namespace

std::mutex& TFlatFieldAlgorithm::Lock() {
    if (!FLock) FLock = std::make_unique<std::mutex>();
    return *FLock;
}

void TFlatFieldAlgorithm::DoCalculate() {
    TCallFrame frame(Lock());
    TFlatFieldDLL& library = frame.Library();
    mxArray* invers = frame.Input(Fintens_invers);
    mxArray* normal = frame.Input(Fintens_normal);
    mxArray** fitMittelMin = frame.Slot();
    mxArray** posXMin = frame.Slot();
    mxArray** posYMin = frame.Slot();
    mxArray** parameter = frame.Slot();
    // The library takes the inverse run first.
    mxArray* symmetry = frame.Bind(library.FlatField(fitMittelMin, posXMin, posYMin, parameter, invers, normal));
    Fsymmetrie_faktor = MxArrayToDouble(symmetry);
    Ffit_mittel_min = MxArrayToDouble(*fitMittelMin);
    Fpos_x_min = MxArrayToDouble(*posXMin);
    Fpos_y_min = MxArrayToDouble(*posYMin);
    Fflatfield_parameter = MxArrayToFloatArray(*parameter);
}

void TFlatFieldAlgorithm::DoCheckCalculation() {
    TCallFrame frame(Lock());
    TFlatFieldDLL& library = frame.Library();
    mxArray* normal = frame.Input(Fintens_normal);
    mxArray** outs[7];
    for (mxArray**& slot : outs) slot = frame.Slot();
    // The current parameters stand in the last slot, which the library replaces.
    *outs[6] = FloatArrayToMxArray(Fflatfield_parameter);
    mxArray* previous = *outs[6];
    library.FlatFieldCheck(outs[0], outs[1], outs[2], outs[3], outs[4], outs[5], outs[6], normal);
    if (*outs[6] != previous) mxDestroyArray(previous);
    Ffit_abweichung_max = MxArrayToDouble(*outs[0]);
    Ffit_abweichung_min = MxArrayToDouble(*outs[1]);
    Fpos_x_max = MxArrayToDouble(*outs[2]);
    Fpos_y_max = MxArrayToDouble(*outs[3]);
    Fpos_x_min = MxArrayToDouble(*outs[4]);
    Fpos_y_min = MxArrayToDouble(*outs[5]);
    Fflatfield_parameter = MxArrayToFloatArray(*outs[6]);
}

} // namespace FieldFlatCheck
