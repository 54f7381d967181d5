/*
 * Serves tests in place of the matrix service and makes a chosen conversion fail on a chosen call.
 * Conversions that build arrays count their calls by method name in one static map, compare the
 * count with the static settings, and answer either null or a small real array. Assignment,
 * context, scalar and destroy calls go straight to the library, while most conversions back from
 * an array answer zero, false or an empty container. A test sets the name and call number, and
 * clears the counts, before running the code it observes.
 */
#pragma once
// A matrix service of the tests that leaves one conversion without an array (its Drop-th call, counted from 1),
// so that a binding's "an input is missing" path can be reached; every other conversion answers a scalar 0 and
// the library is never reached with them. Loaded by the alias "TnInputDroppingBridge".

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/CriticalSection.h"
#include "platform/mx/mx.h"

#include <map>
#include <string>

namespace TnTest {

using BaseModel::IMatLabService;
using BaseRuntime::TtcBooleanArray;
using BaseRuntime::TtcDoubleArray;
using BaseRuntime::TtcFloatCube;
using BaseRuntime::TtcFloatMatrix;
using BaseRuntime::TtcIntegerArray;
using BaseRuntime::TtcStringArray;

class TInputDroppingBridge : public BaseRuntime::TService, public IMatLabService {
    TN_CLASS(TInputDroppingBridge, BaseRuntime::TService, IMatLabService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    // The conversion that answers no array, and at which of its calls (from 1).
    inline static std::string Drop;
    // Compared with a count that has already been raised, so 1 means the first call. With 2, the
    // first call gets an array, the second null and the third an array again.
    inline static int DropAt = 1;
    // Shared by the instances and kept for the life of the process, so counts from an earlier test
    // carry over until the map is cleared.
    inline static std::map<std::string, int> Seen;

    Core::TCriticalSection* GetMatLabController() override { return &FLock; }
    mxArray* AssignMxArray(mxArray* a) override {
        mxArray* var = nullptr;
        ::mlfAssign(&var, a);
        return var;
    }
    mxArray* BooleanToMxArray(bool) override { return Made("BooleanToMxArray"); }
    mxArray* BooleanArrayToMxArray(const TtcBooleanArray&) override { return Made("BooleanArrayToMxArray"); }
    mxArray* BooleanArrayToMxMatrix(const TtcBooleanArray&, bool) override { return Made("BooleanArrayToMxMatrix"); }
    mxArray* CreateEmptyMxArray() override { return Made("CreateEmptyMxArray"); }
    mxArray* DoubleToPMxArray(double) override { return Made("DoubleToPMxArray"); }
    mxArray* FloatArrayToMxArray(const TtcDoubleArray&) override { return Made("FloatArrayToMxArray"); }
    mxArray* FloatArrayToMxMatrix(const TtcDoubleArray&, bool) override { return Made("FloatArrayToMxMatrix"); }
    mxArray* FloatCubeToMxArray(const TtcFloatCube&) override { return Made("FloatCubeToMxArray"); }
    mxArray* FloatMatrixToMxMatrix(const TtcFloatMatrix&, bool) override { return Made("FloatMatrixToMxMatrix"); }
    mxArray* IntegerArrayToMxArray(const TtcIntegerArray&) override { return Made("IntegerArrayToMxArray"); }
    // Shares its name, and therefore its counter, with the overload above: one call to each makes
    // a count of 2.
    mxArray* IntegerArrayToMxArray(const std::int32_t*, std::int32_t) override { return Made("IntegerArrayToMxArray"); }
    mxArray* IntegerArrayToMxMatrix(const TtcIntegerArray&, bool) override { return Made("IntegerArrayToMxMatrix"); }
    void mlfAssign(mxArray** target, mxArray* source) override { ::mlfAssign(target, source); }
    void mlfEnterNewContext(std::int32_t, std::int32_t) override { ::mlfEnterNewContext(0, 0); }
    void mlfRestorePreviousContext(std::int32_t, std::int32_t) override { ::mlfRestorePreviousContext(0, 0); }
    mxArray* mlfScalar(double d) override { return ::mlfScalar(d); }
    bool MxArrayToBoolean(const mxArray*) override { return false; }
    TtcBooleanArray MxArrayToBooleanArray(const mxArray*) override { return {}; }
    double MxArrayToDouble(const mxArray*) override { return 0; }
    TtcDoubleArray MxArrayToFloatArray(const mxArray*) override { return {}; }
    TtcFloatCube MxArrayToFloatCube(const mxArray*) override { return {}; }
    TtcFloatMatrix MxArrayToFloatMatrix(const mxArray*, bool) override { return {}; }
    TtcIntegerArray MxArrayToIntegerArray(const mxArray*) override { return {}; }
    std::string MxArrayToStr(const mxArray* a) override {
        // The library's text is copied before it is freed; a null array or a failed conversion
        // gives an empty string.
        char* text = a ? ::mxArrayToString(a) : nullptr;
        const std::string s = text ? text : "";
        if (text) ::mxFree(text);
        return s;
    }
    char* mxArrayToString(const mxArray* a) override { return ::mxArrayToString(a); }
    TtcStringArray MxArrayToStringArray(const mxArray*) override { return {}; }
    mxArray* mxCreateString(const char* text) override { return ::mxCreateString(text); }
    void mxDestroyArray(mxArray* a) override { ::mxDestroyArray(a); }
    mxArray* StringArrayToMxArray(const TtcStringArray&) override { return Made("StringArrayToMxArray"); }
    mxArray* StringToMxArray(const std::string& s) override {
        // Counts and drops as Made does, but otherwise answers a real string array holding the
        // text passed in.
        return ++Seen["StringToMxArray"] == DropAt && Drop == "StringToMxArray" ? nullptr : ::mxCreateString(s.c_str());
    }
    mxArray* StringArrayToMxCellArray(const TtcStringArray&) override { return Made("StringArrayToMxCellArray"); }

private:
    static mxArray* Made(const std::string& name) {
        // The count is raised before the name is compared, so calls to the other conversions are
        // counted too. The match with DropAt holds for a single call, because the count keeps
        // climbing.
        return ++Seen[name] == DropAt && Drop == name ? nullptr : ::mlfScalar(0);
    }
    Core::TCriticalSection FLock;
};
inline const Rtl::TClassRegistrar RegisterDroppingBridge(TInputDroppingBridge::StaticClass());
inline const Rtl::TClassAliasRegistrar DroppingBridgeAlias(TInputDroppingBridge::StaticClass(), "TnInputDroppingBridge");


} // namespace TnTest
