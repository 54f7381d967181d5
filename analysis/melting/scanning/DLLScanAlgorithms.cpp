/*
 * Binds three scanning libraries to C++ classes. The macro gives each class its library binding
 * and looks up its entry point once the library is loaded; Call then spreads two fixed-size
 * arrays, outputs first and inputs second, over the positional arguments of that entry. Loading
 * therefore has to come before any Call.
 */
#include "analysis/melting/scanning/DLLScanAlgorithms.h"

#include "analysis/melting/melt/MeltLibraryBinding.h"

namespace ScanModel {

namespace {
using M = mxArray*;
using P = mxArray**;
using TNormEntry = M (*)(P, P, P, P, P, P, M, M, M, M, M, M, M, M, M, M);
using TShiftEntry = M (*)(P, P, P, M, M, M, M, M, M);
using TScanEntry = M (*)(P, P, P, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M);
} // namespace

// The pasted helper name, such as TScanningDLLLibrary, gives each class its own binding function.
// The base AfterLoad runs before the entry is looked up.
#define TN_SCAN_DLL_BODY(Cls, BaseNameArg, EntryArg)                                                                  \
    namespace {                                                                                                \
    MeltModel::TLibraryBinding<Cls>& Cls##Library() { return MeltModel::LibraryBindingOf<Cls>(BaseNameArg); }     \
    }                                                                                                          \
    std::string Cls::GetFileName() { return Cls##Library().FileName(); }                                      \
    void Cls::AfterLoad() {                                                                                    \
        TKoralDynamicDLL::AfterLoad();                                                                         \
        FEntry = GetProcAddress(EntryArg);                                                                       \
    }                                                                                                          \
    Cls& Cls::Binding() { return Cls##Library().Get(); }                                                       \
    void Cls::SetFileNameForTests(const std::string& baseName) { Cls##Library().SetFileName(baseName); }      \
    void Cls::ResetForTests() { Cls##Library().Reset(); }

// The last argument is the exported name and must match the library's export exactly.
TN_SCAN_DLL_BODY(TScanNormalizeDLL, "ScanNormalize1", "mlfScanningNorm_Interface")
TN_SCAN_DLL_BODY(TScanTempShiftDLL, "ScanTempShift1", "mlfScanningTShift_Interface")
TN_SCAN_DLL_BODY(TScanningDLL, "ScanCore1", "mlfScanning_Interface")

#undef TN_SCAN_DLL_BODY

mxArray* TScanNormalizeDLL::Call(mxArray** const (&o)[6], mxArray* const (&i)[10]) {
    // Six outputs and ten inputs make sixteen arguments. The cast hides the real signature from
    // the compiler, so TNormEntry must match the library by hand.
    return reinterpret_cast<TNormEntry>(FEntry)(o[0], o[1], o[2], o[3], o[4], o[5], i[0], i[1], i[2], i[3], i[4], i[5],
                                                i[6], i[7], i[8], i[9]);
}

mxArray* TScanTempShiftDLL::Call(mxArray** const (&o)[3], mxArray* const (&i)[6]) {
    // Three outputs and six inputs; the array references reject any other count at compile time.
    return reinterpret_cast<TShiftEntry>(FEntry)(o[0], o[1], o[2], i[0], i[1], i[2], i[3], i[4], i[5]);
}

mxArray* TScanningDLL::Call(mxArray** const (&o)[3], mxArray* const (&i)[15]) {
    // Three outputs, then fifteen inputs, eighteen in all; their order is the library's and must
    // not change.
    return reinterpret_cast<TScanEntry>(FEntry)(o[0], o[1], o[2], i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8],
                                                i[9], i[10], i[11], i[12], i[13], i[14]);
}

} // namespace ScanModel
