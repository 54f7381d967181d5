#pragma once
// The bindings of the three scanning libraries, each loaded by name, its start entry run and its one entry bound:
// "ScanNormalize1" (mlfScanningNorm_Interface), "ScanTempShift1" (mlfScanningTShift_Interface) and "ScanCore1"
// (mlfScanning_Interface). One object per library and process, made under a lock of its own on first use
// (MeltLibraryBinding.h).

#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

#include <string>

namespace ScanModel {

// Out1 = entry(&Out2 .. &OutN, In1 .. InM): inputs borrowed, outputs the caller's.
#define TN_SCAN_DLL(Cls, Outs, Ins)                                                                            \
    class Cls : public BaseModel::TKoralDynamicDLL {                                                           \
        TN_CLASS(Cls, BaseModel::TKoralDynamicDLL)                                                             \
    public:                                                                                                    \
        mxArray* Call(mxArray** const (&out)[Outs], mxArray* const (&in)[Ins]);                                \
        /* The process's library object, made (and the library loaded) on first use. */                       \
        static Cls& Binding();                                                                                 \
        /* Tests only: another library base name for the object made next, and the object dropped. */         \
        static void SetFileNameForTests(const std::string& baseName);                                          \
        static void ResetForTests();                                                                           \
                                                                                                               \
    protected:                                                                                                 \
        std::string GetFileName() override;                                                                    \
        void AfterLoad() override;                                                                             \
                                                                                                               \
    private:                                                                                                   \
        void* FEntry = nullptr;                                                                                \
    };

TN_SCAN_DLL(TScanNormalizeDLL, 6, 10)
TN_SCAN_DLL(TScanTempShiftDLL, 3, 6)
TN_SCAN_DLL(TScanningDLL, 3, 15)

#undef TN_SCAN_DLL

} // namespace ScanModel
