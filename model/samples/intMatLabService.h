#pragma once
// The matrix bridge as the model sees it: the interface of the matrix service (implemented by the bridge
// package, loaded by the service manager as "MatLabService") and its accessor MathBridge(), which asks the
// service manager once and caches the answer. Every conversion, run-time call and algorithm-library call of
// a calculation happens between Enter and Leave of the bridge's one lock (GetMatLabController).

#include "foundation/framework/services/intService.h"
#include "foundation/util/arrays/tcUtil.h"
#include "platform/core/CriticalSection.h"
#include "platform/mx/mx.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace BaseModel {

struct IMatLabService : BaseRuntime::IService {
    TN_INTERFACE(IMatLabService, "{31AB571D-F348-4F25-ABD3-A10483DBBD9B}");
    virtual Core::TCriticalSection* GetMatLabController() = 0;
    virtual mxArray* AssignMxArray(mxArray* a) = 0;
    virtual mxArray* BooleanToMxArray(bool b) = 0;
    virtual mxArray* BooleanArrayToMxArray(const BaseRuntime::TtcBooleanArray& a) = 0;
    virtual mxArray* BooleanArrayToMxMatrix(const BaseRuntime::TtcBooleanArray& a, bool transpose) = 0;
    virtual mxArray* CreateEmptyMxArray() = 0;
    virtual mxArray* DoubleToPMxArray(double d) = 0;
    virtual mxArray* FloatArrayToMxArray(const BaseRuntime::TtcDoubleArray& a) = 0;
    virtual mxArray* FloatArrayToMxMatrix(const BaseRuntime::TtcDoubleArray& a, bool transpose) = 0;
    virtual mxArray* FloatCubeToMxArray(const BaseRuntime::TtcFloatCube& c) = 0;
    virtual mxArray* FloatMatrixToMxMatrix(const BaseRuntime::TtcFloatMatrix& m, bool transpose) = 0;
    virtual mxArray* IntegerArrayToMxArray(const BaseRuntime::TtcIntegerArray& a) = 0;
    virtual mxArray* IntegerArrayToMxArray(const std::int32_t* start, std::int32_t count) = 0;
    virtual mxArray* IntegerArrayToMxMatrix(const BaseRuntime::TtcIntegerArray& a, bool transpose) = 0;
    virtual void mlfAssign(mxArray** target, mxArray* source) = 0;
    virtual void mlfEnterNewContext(std::int32_t a, std::int32_t b) = 0;
    virtual void mlfRestorePreviousContext(std::int32_t a, std::int32_t b) = 0;
    virtual mxArray* mlfScalar(double d) = 0;
    virtual bool MxArrayToBoolean(const mxArray* a) = 0;
    virtual BaseRuntime::TtcBooleanArray MxArrayToBooleanArray(const mxArray* a) = 0;
    virtual double MxArrayToDouble(const mxArray* a) = 0;
    virtual BaseRuntime::TtcDoubleArray MxArrayToFloatArray(const mxArray* a) = 0;
    virtual BaseRuntime::TtcFloatCube MxArrayToFloatCube(const mxArray* a) = 0;
    virtual BaseRuntime::TtcFloatMatrix MxArrayToFloatMatrix(const mxArray* a, bool transpose) = 0;
    virtual BaseRuntime::TtcIntegerArray MxArrayToIntegerArray(const mxArray* a) = 0;
    virtual std::string MxArrayToStr(const mxArray* a) = 0;
    // The run time's buffer (released by the caller with mxFree).
    virtual char* mxArrayToString(const mxArray* a) = 0;
    virtual BaseRuntime::TtcStringArray MxArrayToStringArray(const mxArray* a) = 0;
    virtual mxArray* mxCreateString(const char* text) = 0;
    virtual void mxDestroyArray(mxArray* a) = 0;
    virtual mxArray* StringArrayToMxArray(const BaseRuntime::TtcStringArray& a) = 0;
    virtual mxArray* StringToMxArray(const std::string& s) = 0;
    virtual mxArray* StringArrayToMxCellArray(const BaseRuntime::TtcStringArray& a) = 0;
};

// One exchange with an algorithm library, as every caller makes it: the bridge's lock and a fresh run-time
// context for the life of the object; every array bound through it (inputs and outputs) is destroyed, the
// context restored and the lock left when it goes, also when the exchange fails.
class TMatLabCall {
public:
    TMatLabCall();
    ~TMatLabCall();
    TMatLabCall(const TMatLabCall&) = delete;
    TMatLabCall& operator=(const TMatLabCall&) = delete;

    IMatLabService* Bridge() const { return FBridge.get(); }
    // A converted input (or a library's result) bound to a variable of the exchange.
    mxArray* Bind(mxArray* converted);
    // An output variable (nothing in it) that the library fills; destroyed with the exchange.
    mxArray** Output();

private:
    Rtl::Intf<IMatLabService> FBridge;
    Core::TCriticalSection* FLock = nullptr;
    std::vector<mxArray*> FVariables;
    std::vector<std::unique_ptr<mxArray*>> FOutputs;
};

// The matrix service, cached after the first call. A failed load is final for the process: later calls raise
// EServiceMgrError 6001 "No calculations are possible, unable to load MatLab Service".
Rtl::Intf<IMatLabService> MathBridge();
// Drops the cached service (the bridge calls it when it unloads), so that the next MathBridge() asks again.
void ClearServiceVar();
// Forgets a recorded load failure as well (tests only: a process never retries).
void ResetMathBridgeForTests();

} // namespace BaseModel
