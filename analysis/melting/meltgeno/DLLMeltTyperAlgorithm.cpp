/*
 * Calls the melt genotyping routine of a dynamically loaded library. The file name, the shared
 * instance and the test hooks go through one binding, and AfterLoad looks up the entry point that
 * MeltTyper then calls.
 */
#include "analysis/melting/meltgeno/DLLMeltTyperAlgorithm.h"

#include "analysis/melting/melt/MeltLibraryBinding.h"

namespace MeltGenoModel {

namespace {
MeltModel::TLibraryBinding<TMeltTyperDLL>& MeltTyperLibrary() {
    return MeltModel::LibraryBindingOf<TMeltTyperDLL>("MeltGenotyper2");
}
} // namespace

std::string TMeltTyperDLL::GetFileName() {
    return MeltTyperLibrary().FileName();
}

void TMeltTyperDLL::AfterLoad() {
    TKoralDynamicDLL::AfterLoad();
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfMeltTyper_Interface2"));
}

// Needs FEntry from AfterLoad. The array reference fixes the input count at 14 at compile time;
// the inputs are passed on in index order.
mxArray* TMeltTyperDLL::MeltTyper(mxArray** out2, mxArray** out3, mxArray** out4, mxArray** out5,
                                  mxArray* const (&in)[14]) {
    return FEntry(out2, out3, out4, out5, in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8], in[9], in[10],
                  in[11], in[12], in[13]);
}

TMeltTyperDLL& TMeltTyperDLL::Binding() {
    return MeltTyperLibrary().Get();
}
void TMeltTyperDLL::SetFileNameForTests(const std::string& baseName) {
    MeltTyperLibrary().SetFileName(baseName);
}
void TMeltTyperDLL::ResetForTests() {
    MeltTyperLibrary().Reset();
}

} // namespace MeltGenoModel
