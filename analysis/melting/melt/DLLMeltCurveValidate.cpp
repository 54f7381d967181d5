/*
 * Connects the curve validation class to its process-wide holder: creating the object asks for the
 * file name, then binds the entry that later calls go through.
 */
#include "analysis/melting/melt/DLLMeltCurveValidate.h"

#include "analysis/melting/melt/MeltLibraryBinding.h"

namespace MeltModel {

namespace {
TLibraryBinding<TMeltCurveValidateDLL>& CurveCheckLibrary() {
    return LibraryBindingOf<TMeltCurveValidateDLL>("MeltCurveCheck1");
}
} // namespace

// Runs inside the holder's locked Get, so calling Binding from here would lock the same mutex
// twice.
std::string TMeltCurveValidateDLL::GetFileName() {
    return CurveCheckLibrary().FileName();
}

void TMeltCurveValidateDLL::AfterLoad() {
    TKoralDynamicDLL::AfterLoad();
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfMeltCurveValidate"));
}

mxArray* TMeltCurveValidateDLL::MeltCurveValidate(mxArray** out2, mxArray** out3, mxArray* in1,
                                                  mxArray* in2) {
    return FEntry(out2, out3, in1, in2);
}

TMeltCurveValidateDLL& TMeltCurveValidateDLL::Binding() {
    return CurveCheckLibrary().Get();
}
// An object already loaded keeps its library until ResetForTests.
void TMeltCurveValidateDLL::SetFileNameForTests(const std::string& baseName) {
    CurveCheckLibrary().SetFileName(baseName);
}
void TMeltCurveValidateDLL::ResetForTests() {
    CurveCheckLibrary().Reset();
}

} // namespace MeltModel
