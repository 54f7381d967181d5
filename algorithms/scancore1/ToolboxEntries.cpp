// The toolbox routines that this library carries by name only (no melt analysis of it calls them): each keeps
// its entries and argument-count checks and then reports that it is not part of this build (single linkage and
// its cut, which the curve clustering relies on, are the library's own: scanning/ToolboxClustering.cpp); and the
// C entries of the routines whose number of outputs varies (the native pair scorer and melt-peak minimiser, the spline
// toolbox's "brk" routines): an output list of the caller's variables, inputs as a null-terminated list.

#include "algorithms/scancore1/ToolboxEntries.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <climits>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace ScanCore::Toolbox {

namespace {

// Never returns, which lets the entries below that have a return type end with this call and no
// return statement. For "range" the text reads "Run-time Error: range: this toolbox routine is not
// part of this build of the library."
[[noreturn]] void Unbuilt(const char* name) {
    // A call made before the library is started is caught here first, so it does not get the
    // message about the build.
    mclCheckLibStarted(LibraryName);
    mlfError((std::string("Run-time Error: ") + name +
              ": this toolbox routine is not part of this build of the "
              "library.")
                 .c_str());
}

// Turns a declared count from the table into an upper limit. A negative count means a variable
// list, so -1 and -3 both become INT_MAX; the named arguments that -3 implies are not demanded
// here. A count of 2 stays 2.
int Declared(int n) {
    return n < 0 ? INT_MAX : n;
}

// Used by the feval entries and the variable-output entries of the unbuilt routines. The
// parameters put outputs before inputs, the reverse of the rows in ByNameOnly, so take care when
// copying counts from one to the other.
[[noreturn]] void CheckedUnbuilt(const char* name, int declaredOut, int nlhs, int declaredIn, int nrhs) {
    // Needed although Unbuilt makes the same check, because the argument counts are examined
    // before Unbuilt is reached.
    mclCheckLibStarted(LibraryName);
    // Each actual output or input count goes in next to its own limit. For mlxRange called with
    // two inputs, the pair is nrhs 2 against a limit of 1.
    mclCheckArgCounts(name, 1, nlhs, Declared(declaredOut), nrhs, Declared(declaredIn));
    Unbuilt(name);
}

// Lets TList free a list through the run time instead of delete. A unique_ptr does not call its
// deleter for null, so the entries that pass no list cause no call to mclVarargoutFree.
struct TListFree {
    void operator()(mlfVarargoutList* l) const { mclVarargoutFree(l); }
};
using TList = std::unique_ptr<mlfVarargoutList, TListFree>;

// Gathers a call's inputs up to the first null. An input given as null in the middle therefore
// ends the list: (a, NULL, b, NULL) yields one input, not three. The vector holds the pointers
// alone and does not destroy the arrays.
std::vector<mxArray*> Inputs(mxArray* first, va_list ap) {
    std::vector<mxArray*> v;
    for (mxArray* a = first; a; a = va_arg(ap, mxArray*))
        v.push_back(a);
    return v;
}

// The list is the entry's from the start: freed whatever happens.
[[noreturn]] void UnbuiltVariableOutputs(const char* name, int declaredIn, int extra, mlfVarargoutList* list,
                                         const std::vector<mxArray*>& in) {
    // Must come before the checks below, which leave by an error and never return normally; the
    // destructor is what frees the list.
    TList owned(list);
    // The number of outputs asked for is the explicit count plus the variables in the list: an
    // extra of 1 with a list of two gives 3. The -1 puts no practical limit on it.
    CheckedUnbuilt(name, -1, extra + mclVarargoutCount(list), declaredIn, static_cast<int>(in.size()));
}

// nargout: the explicit count plus the list's length; values beyond the list's variables are destroyed.
void NativeVariableOutputs(const char* name, int extra, mlfVarargoutList* list, std::vector<mxArray*> in) {
    // Taken over first, because the start check, the negative-count error and the native call can
    // each leave this function early.
    TList owned(list);
    mclCheckLibStarted(LibraryName);
    const int nargout = extra + mclVarargoutCount(list);
    // Must precede the vector: a negative count converted to size_t would become a huge length.
    if (nargout < 0) mlfError("The number of outputs may not be negative.");
    // Every slot starts as null, so an output the native routine does not set reaches the hand-out
    // as null and not as a stray pointer.
    std::vector<mxArray*> out(static_cast<std::size_t>(nargout), nullptr);
    // The routine is looked up by its name, so the string given in the entry must match the native
    // routine's name exactly.
    mclCallNative(name, nargout, out.data(), static_cast<int>(in.size()), in.data());
    // The list passes to the run time here. release makes the destructor of owned do nothing, so
    // the list is not freed a second time; before this line an error still frees it.
    mclVarargoutHandOut(owned.release(), nargout, out.data());
}

} // namespace

} // namespace ScanCore::Toolbox

using namespace ScanCore;
using namespace ScanCore::Toolbox;

// Has to be a macro, since va_start works only inside the variadic function itself and needs its
// last named parameter. The do/while (0) makes the expansion a single statement that takes the
// caller's semicolon. The argument list is closed before the call, because UnbuiltVariableOutputs
// does not return.
#define VARIABLE_OUTPUTS_ENTRY(name, declaredIn, extra, list, first)                                         \
    do {                                                                                                     \
        va_list ap;                                                                                          \
        va_start(ap, first);                                                                                 \
        const std::vector<mxArray*> in = Inputs(first, ap);                                                  \
        va_end(ap);                                                                                          \
        UnbuiltVariableOutputs(name, declaredIn, extra, list, in);                                           \
    } while (0)

// Does the same gathering as the macro above but runs the routine. The vector is not const here,
// so it can be moved into NativeVariableOutputs, which hands its data to the native call as a
// writable array.
#define NATIVE_ENTRY(name, extra, list, first)                                                               \
    do {                                                                                                     \
        va_list ap;                                                                                          \
        va_start(ap, first);                                                                                 \
        std::vector<mxArray*> in = Inputs(first, ap);                                                        \
        va_end(ap);                                                                                          \
        NativeVariableOutputs(name, extra, list, std::move(in));                                             \
    } while (0)

// The native routines, run by name through the run time: any number of outputs and inputs, which the native
// routines check themselves.
TN_CALIB_EXPORT void mlfNPairScorer(int nargout, mlfVarargoutList* varargout, mxArray* first, ...) {
    // The N form adds an explicit count to the outputs in the list: nargout 1 with a list of two
    // variables asks the routine for 3.
    NATIVE_ENTRY("PairScorer", nargout, varargout, first);
}
TN_CALIB_EXPORT void mlfPairScorer(mlfVarargoutList* varargout, mxArray* first, ...) {
    // This form has no count of its own, so the list alone decides how many outputs are asked for.
    NATIVE_ENTRY("PairScorer", 0, varargout, first);
}
TN_CALIB_EXPORT void mlfVPairScorer(mxArray* first, ...) {
    // The V form is for a call without outputs: no explicit count and no list.
    NATIVE_ENTRY("PairScorer", 0, nullptr, first);
}
// The feval entry receives plain arrays and counts, so there is no list to own or hand out. The
// caller's arrays go straight to the native routine, which writes into plhs itself.
TN_CALIB_EXPORT void mlxPairScorer(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    // The start check is the one test made here; the counts go on unchecked, in line with the -1
    // and -1 of the PairScorer row.
    mclCheckLibStarted(LibraryName);
    mclCallNative("PairScorer", nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT void mlfNCMeltPeakTm_2(int nargout, mlfVarargoutList* varargout, mxArray* first, ...) {
    // The four entries of this routine follow the same pattern as those of PairScorer; the name
    // string is what selects the native routine.
    NATIVE_ENTRY("CMeltPeakTm_2", nargout, varargout, first);
}
TN_CALIB_EXPORT void mlfCMeltPeakTm_2(mlfVarargoutList* varargout, mxArray* first, ...) {
    NATIVE_ENTRY("CMeltPeakTm_2", 0, varargout, first);
}
TN_CALIB_EXPORT void mlfVCMeltPeakTm_2(mxArray* first, ...) {
    NATIVE_ENTRY("CMeltPeakTm_2", 0, nullptr, first);
}
TN_CALIB_EXPORT void mlxCMeltPeakTm_2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    // Made by hand because this entry bypasses NativeVariableOutputs, which does it for the three
    // forms above.
    mclCheckLibStarted(LibraryName);
    mclCallNative("CMeltPeakTm_2", nlhs, plhs, nrhs, prhs);
}

// Toolbox routines by name only (declared inputs and outputs as the table below gives them).
TN_CALIB_EXPORT mxArray* mlfInconsistent(mxArray*, mxArray*) {
    // The compiler already fixes the number of arguments in this C entry, so it goes straight to
    // the error with no count check. The other fixed entries below do the same.
    Unbuilt("inconsistent");
}
TN_CALIB_EXPORT void mlxInconsistent(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    // One output and two inputs, in that order; the row in ByNameOnly says the same as 2, 1.
    // Nothing ties the two together, so a change in one has to be repeated in the other.
    CheckedUnbuilt("inconsistent", 1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT void mlfNPpbrk(int nargout, mlfVarargoutList* varargout, mxArray* first, ...) {
    // The inputs are limited to 2 even though the C signature is variadic; the gathered list gives
    // the actual count. Both the count and the list go in, so that the list is freed when the
    // error is raised.
    VARIABLE_OUTPUTS_ENTRY("ppbrk", 2, nargout, varargout, first);
}
TN_CALIB_EXPORT void mlfPpbrk(mlfVarargoutList* varargout, mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("ppbrk", 2, 0, varargout, first);
}
TN_CALIB_EXPORT void mlfVPpbrk(mxArray* first, ...) {
    // With no list to own, the null is passed through and nothing is freed.
    VARIABLE_OUTPUTS_ENTRY("ppbrk", 2, 0, nullptr, first);
}
TN_CALIB_EXPORT void mlxPpbrk(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    // An output count of -1 becomes INT_MAX in Declared, so the count check puts a limit on the
    // inputs alone.
    CheckedUnbuilt("ppbrk", -1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfPpmak(mxArray*, mxArray*, mxArray*) {
    Unbuilt("ppmak");
}
TN_CALIB_EXPORT void mlxPpmak(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("ppmak", 1, nlhs, 3, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfPpual(mxArray*, mxArray*, mxArray*) {
    Unbuilt("ppual");
}
TN_CALIB_EXPORT void mlxPpual(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("ppual", 1, nlhs, 3, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfFn2fm(mxArray*, mxArray*, mxArray*) {
    Unbuilt("fn2fm");
}
TN_CALIB_EXPORT void mlxFn2fm(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("fn2fm", 1, nlhs, 3, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfNpval(mxArray*, ...) {
    // The variable arguments are never read, so the error is raised whether or not the caller
    // ended the list with null.
    Unbuilt("npval");
}
TN_CALIB_EXPORT void mlxNpval(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    // Here the list is on the input side: one output at most, and no practical limit on inputs.
    CheckedUnbuilt("npval", 1, nlhs, -1, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfSorted(mxArray*, mxArray*) {
    Unbuilt("sorted");
}
TN_CALIB_EXPORT void mlxSorted(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("sorted", 1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT void mlfNFnbrk(int nargout, mlfVarargoutList* varargout, mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("fnbrk", 2, nargout, varargout, first);
}
TN_CALIB_EXPORT void mlfFnbrk(mlfVarargoutList* varargout, mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("fnbrk", 2, 0, varargout, first);
}
TN_CALIB_EXPORT void mlfVFnbrk(mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("fnbrk", 2, 0, nullptr, first);
}
TN_CALIB_EXPORT void mlxFnbrk(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    // Outputs and inputs differ in kind: -1 leaves the outputs open, while more than 2 inputs
    // exceed the limit.
    CheckedUnbuilt("fnbrk", -1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfPp2sp(mxArray*, mxArray*) {
    Unbuilt("pp2sp");
}
TN_CALIB_EXPORT void mlxPp2sp(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("pp2sp", 1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfSp2bb(mxArray*) {
    Unbuilt("sp2bb");
}
TN_CALIB_EXPORT void mlxSp2bb(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("sp2bb", 1, nlhs, 1, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfSp2pp(mxArray*) {
    Unbuilt("sp2pp");
}
TN_CALIB_EXPORT void mlxSp2pp(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("sp2pp", 1, nlhs, 1, nrhs);
}

TN_CALIB_EXPORT void mlfNSpbrk(int nargout, mlfVarargoutList* varargout, mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("spbrk", 2, nargout, varargout, first);
}
TN_CALIB_EXPORT void mlfSpbrk(mlfVarargoutList* varargout, mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("spbrk", 2, 0, varargout, first);
}
TN_CALIB_EXPORT void mlfVSpbrk(mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("spbrk", 2, 0, nullptr, first);
}
TN_CALIB_EXPORT void mlxSpbrk(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("spbrk", -1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfSpmak(mxArray*, mxArray*, mxArray*) {
    Unbuilt("spmak");
}
TN_CALIB_EXPORT void mlxSpmak(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("spmak", 1, nlhs, 3, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfRange(mxArray*) {
    Unbuilt("range");
}
TN_CALIB_EXPORT void mlxRange(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("range", 1, nlhs, 1, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfSgolay2(mxArray**, mxArray*, mxArray*, ...) {
    // The variable arguments stay unread here too. The returned array and the one output pointer
    // make the two outputs declared in the feval entry.
    Unbuilt("sgolay2");
}
TN_CALIB_EXPORT void mlxSgolay2(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    // -3 stands for two named inputs followed by a list, from -(2+1). Declared turns it into
    // INT_MAX, so a call with fewer than two inputs is not stopped by that limit.
    CheckedUnbuilt("sgolay2", 2, nlhs, -3, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfSgolayfilt2(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*) {
    Unbuilt("sgolayfilt2");
}
TN_CALIB_EXPORT void mlxSgolayfilt2(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("sgolayfilt2", 1, nlhs, 5, nrhs);
}

TN_CALIB_EXPORT void mlfNRpbrk(int nargout, mlfVarargoutList* varargout, mxArray* first, ...) {
    // nargout is added to the length of the list, as in the other N forms, before the counts are
    // checked.
    VARIABLE_OUTPUTS_ENTRY("rpbrk", 2, nargout, varargout, first);
}
TN_CALIB_EXPORT void mlfRpbrk(mlfVarargoutList* varargout, mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("rpbrk", 2, 0, varargout, first);
}
TN_CALIB_EXPORT void mlfVRpbrk(mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("rpbrk", 2, 0, nullptr, first);
}
TN_CALIB_EXPORT void mlxRpbrk(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("rpbrk", -1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT void mlfNRsbrk(int nargout, mlfVarargoutList* varargout, mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("rsbrk", 2, nargout, varargout, first);
}
TN_CALIB_EXPORT void mlfRsbrk(mlfVarargoutList* varargout, mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("rsbrk", 2, 0, varargout, first);
}
TN_CALIB_EXPORT void mlfVRsbrk(mxArray* first, ...) {
    VARIABLE_OUTPUTS_ENTRY("rsbrk", 2, 0, nullptr, first);
}
TN_CALIB_EXPORT void mlxRsbrk(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("rsbrk", -1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfBrk2knt(mxArray*, mxArray*) {
    Unbuilt("brk2knt");
}
TN_CALIB_EXPORT void mlxBrk2knt(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("brk2knt", 1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfKnt2brk(mxArray**, mxArray*) {
    Unbuilt("knt2brk");
}
TN_CALIB_EXPORT void mlxKnt2brk(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    // Two outputs, the returned array and the one behind the pointer, from a single input; the row
    // gives this as 1, 2.
    CheckedUnbuilt("knt2brk", 2, nlhs, 1, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfSprfn(mxArray*, mxArray*) {
    Unbuilt("sprfn");
}
TN_CALIB_EXPORT void mlxSprfn(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("sprfn", 1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfSubplus(mxArray*) {
    Unbuilt("subplus");
}
TN_CALIB_EXPORT void mlxSubplus(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("subplus", 1, nlhs, 1, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfSprpp(mxArray**, mxArray*, mxArray*) {
    Unbuilt("sprpp");
}
TN_CALIB_EXPORT void mlxSprpp(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    // Two of each, so a swap of the counts would not show here, unlike in the entry for knt2brk.
    CheckedUnbuilt("sprpp", 2, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfFnrfn(mxArray*, mxArray*) {
    Unbuilt("fnrfn");
}
TN_CALIB_EXPORT void mlxFnrfn(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("fnrfn", 1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfKnt2mlt(mxArray**, mxArray*) {
    Unbuilt("knt2mlt");
}
TN_CALIB_EXPORT void mlxKnt2mlt(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("knt2mlt", 2, nlhs, 1, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfBFGS(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*,
                                 mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, ...) {
    // None of the five output pointers is written before the error, so the caller's variables keep
    // their old values.
    Unbuilt("BFGS");
}
TN_CALIB_EXPORT void mlxBFGS(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    // Six outputs are the returned array plus five pointers. The -9 is -(8+1): eight named inputs,
    // then the list at the end of the signature.
    CheckedUnbuilt("BFGS", 6, nlhs, -9, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfPprfn(mxArray*, mxArray*) {
    Unbuilt("pprfn");
}
TN_CALIB_EXPORT void mlxPprfn(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("pprfn", 1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfCubici1(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*) {
    Unbuilt("cubici1");
}
TN_CALIB_EXPORT void mlxCubici1(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("cubici1", 1, nlhs, 5, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfCubici2(mxArray*, mxArray*, mxArray*) {
    Unbuilt("cubici2");
}
TN_CALIB_EXPORT void mlxCubici2(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("cubici2", 1, nlhs, 3, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfCubici3(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*) {
    Unbuilt("cubici3");
}
TN_CALIB_EXPORT void mlxCubici3(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    // Two outputs and five inputs; cubici1 also takes five inputs but has one output, so the two
    // rows are not interchangeable.
    CheckedUnbuilt("cubici3", 2, nlhs, 5, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfSearchq(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*,
                                    mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*) {
    Unbuilt("searchq");
}
TN_CALIB_EXPORT void mlxSearchq(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    // The 9 is positive because the signature has nine fixed inputs and no list, so a tenth
    // exceeds the limit. With -9, as for BFGS, it would not.
    CheckedUnbuilt("searchq", 6, nlhs, 9, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfQuadi(mxArray*, mxArray*) {
    Unbuilt("quadi");
}
TN_CALIB_EXPORT void mlxQuadi(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    CheckedUnbuilt("quadi", 1, nlhs, 2, nrhs);
}

TN_CALIB_EXPORT mxArray* mlfFminOrvane(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*) {
    Unbuilt("fminOrvane");
}
TN_CALIB_EXPORT void mlxFminOrvane(int nlhs, mxArray*[], int nrhs, mxArray*[]) {
    // Three output pointers and the returned array give 4 outputs, against 2 inputs.
    CheckedUnbuilt("fminOrvane", 4, nlhs, 2, nrhs);
}

namespace ScanCore::Toolbox {

// Routine name, feval entry, declared inputs and outputs (-1 a variable list, -(k+1) k named then a list).
const mlfFunctionTableEntry ByNameOnly[] = {
    {"PairScorer", mlxPairScorer, -1, -1, nullptr},
    {"CMeltPeakTm_2", mlxCMeltPeakTm_2, -1, -1, nullptr},
    {"linkage", mlxLinkage, 2, 1, nullptr},
    {"cluster", mlxCluster, 4, 1, nullptr},
    {"inconsistent", mlxInconsistent, 2, 1, nullptr},
    {"ppbrk", mlxPpbrk, 2, -1, nullptr},
    {"ppmak", mlxPpmak, 3, 1, nullptr},
    {"ppual", mlxPpual, 3, 1, nullptr},
    {"fn2fm", mlxFn2fm, 3, 1, nullptr},
    {"npval", mlxNpval, -1, 1, nullptr},
    {"sorted", mlxSorted, 2, 1, nullptr},
    {"fnbrk", mlxFnbrk, 2, -1, nullptr},
    {"pp2sp", mlxPp2sp, 2, 1, nullptr},
    {"sp2bb", mlxSp2bb, 1, 1, nullptr},
    {"sp2pp", mlxSp2pp, 1, 1, nullptr},
    {"spbrk", mlxSpbrk, 2, -1, nullptr},
    {"spmak", mlxSpmak, 3, 1, nullptr},
    {"range", mlxRange, 1, 1, nullptr},
    {"sgolay2", mlxSgolay2, -3, 2, nullptr},
    {"sgolayfilt2", mlxSgolayfilt2, 5, 1, nullptr},
    {"rpbrk", mlxRpbrk, 2, -1, nullptr},
    {"rsbrk", mlxRsbrk, 2, -1, nullptr},
    {"brk2knt", mlxBrk2knt, 2, 1, nullptr},
    {"knt2brk", mlxKnt2brk, 1, 2, nullptr},
    {"sprfn", mlxSprfn, 2, 1, nullptr},
    {"subplus", mlxSubplus, 1, 1, nullptr},
    {"sprpp", mlxSprpp, 2, 2, nullptr},
    {"fnrfn", mlxFnrfn, 2, 1, nullptr},
    {"knt2mlt", mlxKnt2mlt, 1, 2, nullptr},
    {"BFGS", mlxBFGS, -9, 6, nullptr},
    {"pprfn", mlxPprfn, 2, 1, nullptr},
    {"cubici1", mlxCubici1, 5, 1, nullptr},
    {"cubici2", mlxCubici2, 3, 1, nullptr},
    {"cubici3", mlxCubici3, 5, 2, nullptr},
    {"searchq", mlxSearchq, 9, 6, nullptr},
    {"quadi", mlxQuadi, 2, 1, nullptr},
    {"fminOrvane", mlxFminOrvane, 2, 4, nullptr},
};
// Covers all 37 rows, including the native pair and the two clustering routines, which do not end
// in Unbuilt. The value is a compile-time constant, so it is already set when AllRows is built
// from it during start-up in another source file.
const int ByNameOnlyCount = sizeof(ByNameOnly) / sizeof(ByNameOnly[0]);

} // namespace ScanCore::Toolbox
