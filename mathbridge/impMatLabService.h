/*
 * Declares the service object that callers reach through IMatLabService and that the service
 * framework drives through the DoLoaded and DoUnloading hooks. Its instance state is the lock,
 * which exists between those two hooks. A typical exchange enters the lock, converts the input to
 * run-time arrays, calls the algorithm, converts the results back, destroys the arrays it owns and
 * leaves the lock.
 */
#pragma once
// The matrix service (alias "MatLabService"): the one gateway between the program's arrays and the array run
// time, and the owner of the one lock under which every conversion and algorithm-library call runs. It takes
// the lock for nobody: callers enter it themselves and keep it for the whole exchange.

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "model/samples/intMatLabService.h"
#include "platform/rtl/Owned.h"

namespace MathBridge {

class TMatLabService : public BaseRuntime::TService, public BaseModel::IMatLabService {
    TN_CLASS(TMatLabService, BaseRuntime::TService, BaseModel::IMatLabService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    using TtcBooleanArray = BaseRuntime::TtcBooleanArray;
    using TtcDoubleArray = BaseRuntime::TtcDoubleArray;
    using TtcFloatCube = BaseRuntime::TtcFloatCube;
    using TtcFloatMatrix = BaseRuntime::TtcFloatMatrix;
    using TtcIntegerArray = BaseRuntime::TtcIntegerArray;
    using TtcStringArray = BaseRuntime::TtcStringArray;

    TMatLabService() = default;

    // Lends the lock without giving up ownership: null before loading and after unloading, so
    // fetch it anew and do not keep it past an unload.
    Core::TCriticalSection* GetMatLabController() override { return FController.get(); }
    // Binds an array so that it outlives the context it was made in; the caller then has to
    // destroy it with mxDestroyArray.
    mxArray* AssignMxArray(mxArray* a) override;
    mxArray* BooleanToMxArray(bool b) override;
    mxArray* BooleanArrayToMxArray(const TtcBooleanArray& a) override;
    mxArray* BooleanArrayToMxMatrix(const TtcBooleanArray& a, bool transpose) override;
    mxArray* CreateEmptyMxArray() override;
    mxArray* DoubleToPMxArray(double d) override;
    mxArray* FloatArrayToMxArray(const TtcDoubleArray& a) override;
    // A vector of n values becomes an n by 1 column, or a 1 by n row when transpose is true.
    mxArray* FloatArrayToMxMatrix(const TtcDoubleArray& a, bool transpose) override;
    mxArray* FloatCubeToMxArray(const TtcFloatCube& c) override;
    mxArray* FloatMatrixToMxMatrix(const TtcFloatMatrix& m, bool transpose) override;
    mxArray* IntegerArrayToMxArray(const TtcIntegerArray& a) override;
    // A null start gives the empty array, even with a positive count.
    mxArray* IntegerArrayToMxArray(const std::int32_t* start, std::int32_t count) override;
    mxArray* IntegerArrayToMxMatrix(const TtcIntegerArray& a, bool transpose) override;
    void mlfAssign(mxArray** target, mxArray* source) override;
    // Unbound arrays made after this call are destroyed by the matching mlfRestorePreviousContext,
    // so the two calls must be paired.
    void mlfEnterNewContext(std::int32_t a, std::int32_t b) override;
    void mlfRestorePreviousContext(std::int32_t a, std::int32_t b) override;
    mxArray* mlfScalar(double d) override;
    // Null and NaN give false; a non-zero number such as -1 gives true.
    bool MxArrayToBoolean(const mxArray* a) override;
    TtcBooleanArray MxArrayToBooleanArray(const mxArray* a) override;
    // Null and the empty array both give NaN.
    double MxArrayToDouble(const mxArray* a) override;
    TtcDoubleArray MxArrayToFloatArray(const mxArray* a) override;
    // A two-dimensional array comes back with a third dimension of 1.
    TtcFloatCube MxArrayToFloatCube(const mxArray* a) override;
    TtcFloatMatrix MxArrayToFloatMatrix(const mxArray* a, bool transpose) override;
    TtcIntegerArray MxArrayToIntegerArray(const mxArray* a) override;
    std::string MxArrayToStr(const mxArray* a) override;
    // The caller owns the returned text and releases it with mxFree.
    char* mxArrayToString(const mxArray* a) override;
    // Rows of a character matrix keep their padding blanks, while texts from a cell array come
    // back at their own length.
    TtcStringArray MxArrayToStringArray(const mxArray* a) override;
    mxArray* mxCreateString(const char* text) override;
    void mxDestroyArray(mxArray* a) override;
    mxArray* StringArrayToMxArray(const TtcStringArray& a) override;
    mxArray* StringToMxArray(const std::string& s) override;
    mxArray* StringArrayToMxCellArray(const TtcStringArray& a) override;

    // Where the algorithm libraries' exception dumps go: settings key and value.
    static constexpr const char* DumpFolderKey = "\\Software\\Thermion7\\MathBridge";
    static constexpr const char* DumpFolderValue = "DumpFolder";

protected:
    void DoLoaded() override;
    void DoUnloading() override;

private:
    void ApplyDumpFolder();
    // Null except between DoLoaded and DoUnloading.
    Rtl::TOwned<Core::TCriticalSection> FController;
};

} // namespace MathBridge
