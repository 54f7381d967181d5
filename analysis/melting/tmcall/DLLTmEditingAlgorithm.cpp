/*
 * Connects the process's single Tm-editing library object to its file and passes refit calls on to
 * the entry found after loading.
 */
#include "analysis/melting/tmcall/DLLTmEditingAlgorithm.h"

#include "analysis/melting/melt/MeltLibraryBinding.h"

namespace TmCallModel {

namespace {
// The file name, Binding and both test hooks go through this one accessor, so they act on the same
// binding.
MeltModel::TLibraryBinding<TTmEditingDll>& TmEditorLibrary() {
    return MeltModel::LibraryBindingOf<TTmEditingDll>("TmEditor1");
}
} // namespace

std::string TTmEditingDll::GetFileName() { return TmEditorLibrary().FileName(); }

void TTmEditingDll::AfterLoad() {
    TKoralDynamicDLL::AfterLoad();
    // The compiler cannot check this cast: TEntry must match the entry's ten pointer arguments in
    // number and order.
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfTmEditing_Interface"));
}

mxArray* TTmEditingDll::TmEditing(mxArray** numMelts, mxArray** errMsg, mxArray* temps, mxArray* fluors,
                                  mxArray* dFluors, mxArray* tmValues, mxArray* maxPeaks, mxArray* chemistry,
                                  mxArray* maxPossibleSamples, mxArray* debugFileName) {
    return FEntry(numMelts, errMsg, temps, fluors, dFluors, tmValues, maxPeaks, chemistry, maxPossibleSamples,
                  debugFileName);
}

TTmEditingDll& TTmEditingDll::Binding() { return TmEditorLibrary().Get(); }
void TTmEditingDll::SetFileNameForTests(const std::string& baseName) { TmEditorLibrary().SetFileName(baseName); }
void TTmEditingDll::ResetForTests() { TmEditorLibrary().Reset(); }

} // namespace TmCallModel
