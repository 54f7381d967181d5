/*
 * Runs the colour-compensation calculations by handing arrays to external matrix libraries and
 * reading their answers back. In each DoCalculate the object's inputs become mxArray values within
 * one TMatLabCall, a library entry fills the output slots, and the results are converted into the
 * object's fields. The two check classes store their findings through ReadValidation; the other
 * three look at an error text first and convert results only when it is empty. Four classes fetch
 * their library from a shared TWrapper, while TCoefToCCData calls its entry directly. The swap
 * functions change index order for callers; no DoCalculate here uses them.
 */
#include "model/samples/impColorCompAlgorithms.h"

#include "model/samples/ColorCompDLL.h"
#include "model/samples/intMatLabService.h"

#include <mutex>

using namespace BaseRuntime;

namespace BaseModel {

namespace {

// One library wrapper per class, made (and its library loaded) on first use; a failed load stores nothing, so
// the next use tries again. The wrapper stays for the life of the process: stopping a library at exit would call
// into the array run time after its own globals may already be gone.
template <class T>
class TWrapper {
public:
    T& Get() {
        // Two threads arriving first at the same time share one wrapper: the second waits here and
        // then finds FWrapper set. The lock covers creation only, not the use of the returned
        // reference.
        std::lock_guard<std::mutex> guard(FLock);
        if (!FWrapper) FWrapper = Rtl::New<T>();
        return *FWrapper;
    }

private:
    std::mutex FLock;
    T* FWrapper = nullptr;
};

// These start as an empty pointer and a mutex; no library is loaded until some method calls Get.
TWrapper<TApplyCCValidateDLL> ApplyCheckLibrary;
TWrapper<TApplyColorCompObjectDLL> ApplyObjectLibrary;
TWrapper<TMakeCCValidateDLL> MakeCheckLibrary;
TWrapper<TMakeColorCompObjectDLL> MakeObjectLibrary;

// Library indices count from 1.
TtcIntegerArray ZeroBased(TtcIntegerArray a) {
    // {1, 4} becomes {0, 3}, and an empty array stays empty.
    TtcIntegerArray r;
    r.SetLength(a.Length());
    for (std::int32_t i = 0; i < a.Length(); ++i) r[i] = a[i] - 1;
    return r;
}

// Shared by both check algorithms, whose libraries return the same six results. idx is the entry's
// return value, so it comes as a plain pointer; the other five are slots the library wrote to, so
// this may run only after the call. Only the two index arrays are shifted to count from 0; codes
// and messages are kept as delivered.
void ReadValidation(IMatLabService* bridge, mxArray* idx, mxArray** codes, mxArray** msgs, mxArray** warnIdx,
                    mxArray** warnCodes, mxArray** warnMsgs, TCCValidation& out) {
    out.ErrIdx = ZeroBased(bridge->MxArrayToIntegerArray(idx));
    out.ErrCodes = bridge->MxArrayToIntegerArray(*codes);
    out.ErrMsgs = bridge->MxArrayToStringArray(*msgs);
    out.WarnIdx = ZeroBased(bridge->MxArrayToIntegerArray(*warnIdx));
    out.WarnCodes = bridge->MxArrayToIntegerArray(*warnCodes);
    out.WarnMsgs = bridge->MxArrayToStringArray(*warnMsgs);
}

// The registrars do their work in their constructors, during static initialisation. The alias is
// separate text, not derived from the class name: TCoefToCCData, for one, goes by
// ColorCompCoefToFluor. Renaming a class therefore leaves its alias as it was.
const Rtl::TClassAliasRegistrar RegisterApplyCheck(TApplyCCValidate::StaticClass(), "ApplyCCValidateAlgorithm");
const Rtl::TClassAliasRegistrar RegisterApplyObject(TApplyColorCompObject::StaticClass(),
                                                    "ApplyColorCompObjectAlgorithm");
const Rtl::TClassAliasRegistrar RegisterMakeCheck(TMakeCCValidate::StaticClass(), "MakeCCValidateAlgorithm");
const Rtl::TClassAliasRegistrar RegisterMakeObject(TMakeColorCompObject::StaticClass(),
                                                   "MakeColorCompObjectAlgorithm");
const Rtl::TClassAliasRegistrar RegisterCoefToData(TCoefToCCData::StaticClass(), "ColorCompCoefToFluor");

} // namespace

namespace {
// The apply libraries take one flag per channel as a C x 1 column, like their channel mapping.
mxArray* DoCompensateColumn(IMatLabService* bridge, const TtcBooleanArray& flags) {
    // The false argument selects the column shape. Both apply algorithms build their flags here,
    // so the shape is decided in one place.
    return bridge->BooleanArrayToMxMatrix(flags, false);
}
} // namespace

// With 2 samples, 3 acquisitions and 4 channels the result is [3][2][4], and source[1][2][3] lands
// in result[2][1][3]. The lengths are read from the first row, so this overload expects a
// rectangular source.
TtcFloatCube SwapCube(const TtcFloatCube& source) {
    const std::int32_t middle = source.Length();
    // The conditional keeps source[0] from being read when the source is empty; the next line
    // guards source[0][0] the same way.
    const std::int32_t outer = middle ? source[0].Length() : 0;
    const std::int32_t inner = outer ? source[0][0].Length() : 0;
    TtcFloatCube result;
    result.SetLength(outer);
    for (std::int32_t i = 0; i < outer; ++i) {
        result[i].SetLength(middle);
        for (std::int32_t j = 0; j < middle; ++j) {
            result[i][j].SetLength(inner);
            for (std::int32_t k = 0; k < inner; ++k) result[i][j][k] = source[j][i][k];
        }
    }
    return result;
}

// Same swap for the store's cube type, but rows may differ in length. The first sample sets the
// result's size: shorter rows are filled up, and whatever a later row has beyond that size is left
// out.
TtcFloatCube SwapCube(const TFloatCube& source) {
    const std::size_t middle = source.size();
    const std::size_t outer = middle ? source[0].size() : 0;
    const std::size_t inner = outer ? source[0][0].size() : 0;
    TtcFloatCube result;
    result.SetLength(static_cast<std::ptrdiff_t>(outer));
    for (std::size_t i = 0; i < outer; ++i) {
        TtcFloatMatrix& m = result[static_cast<std::int32_t>(i)];
        m.SetLength(static_cast<std::ptrdiff_t>(middle));
        for (std::size_t j = 0; j < middle; ++j) {
            TtcDoubleArray& row = m[static_cast<std::int32_t>(j)];
            // Sized before the ragged test below, so a skipped row still has its full inner length
            // and the result stays rectangular.
            row.SetLength(static_cast<std::ptrdiff_t>(inner));
            if (i >= source[j].size()) continue; // a ragged row reads as zeros
            const auto& src = source[j][i];
            // Both limits matter: with inner 5 and a source row of 3, three values are copied and
            // two stay zero; with a source row of 7, the last two are dropped.
            for (std::size_t k = 0; k < inner && k < src.size(); ++k) row[static_cast<std::int32_t>(k)] = src[k];
        }
    }
    return result;
}

// The way back from library order to store order. On a rectangular cube it undoes SwapCube; on a
// ragged one the first row again decides the size.
TFloatCube SwapToStoreCube(const TtcFloatCube& source) {
    const std::int32_t middle = source.Length();
    const std::int32_t outer = middle ? source[0].Length() : 0;
    const std::int32_t inner = outer ? source[0][0].Length() : 0;
    TFloatCube result(static_cast<std::size_t>(outer));
    for (std::int32_t i = 0; i < outer; ++i) {
        result[i].resize(static_cast<std::size_t>(middle));
        for (std::int32_t j = 0; j < middle; ++j) {
            auto& row = result[i][j];
            // resize fills new elements with zero, which is what a missing or short source row
            // leaves behind.
            row.resize(static_cast<std::size_t>(inner));
            if (i >= source[j].Length()) continue; // a ragged row reads as zeros
            const TtcDoubleArray& src = source[j][i];
            for (std::int32_t k = 0; k < inner && k < src.Length(); ++k) row[k] = src[k];
        }
    }
    return result;
}

void TApplyCCValidate::DoCalculate() {
    // Fetched before the exchange opens, so a load that throws ends the run before any matrix is
    // made.
    TApplyCCValidateDLL& library = ApplyCheckLibrary.Get();
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* expTemps = call.Bind(b->FloatCubeToMxArray(In.ExpTemps));
    mxArray* expFluors = call.Bind(b->FloatCubeToMxArray(In.ExpFluors));
    mxArray* expDyes = call.Bind(b->StringArrayToMxArray(In.ExpDyeName));
    mxArray* ccTemps = call.Bind(b->FloatCubeToMxArray(In.CCTemps));
    mxArray* ccFluors = call.Bind(b->FloatCubeToMxArray(In.CCFluors));
    mxArray* ccDyes = call.Bind(b->StringArrayToMxArray(In.CCDyeName));
    mxArray* doComp = call.Bind(DoCompensateColumn(b, In.DoCompensate));
    // The library writes an mxArray pointer through each slot, so the slots may be dereferenced
    // only after the call below.
    mxArray** codes = call.Output();
    mxArray** msgs = call.Output();
    mxArray** warnIdx = call.Output();
    mxArray** warnCodes = call.Output();
    mxArray** warnMsgs = call.Output();
    // The data set's fluorescence comes before its temperatures.
    mxArray* idx = call.Bind(library.ApplyCCValidate(codes, msgs, warnIdx, warnCodes, warnMsgs, expTemps, expFluors,
                                                     expDyes, ccFluors, ccTemps, ccDyes, doComp));
    ReadValidation(b, idx, codes, msgs, warnIdx, warnCodes, warnMsgs, Out);
}

// Get may load the library, so asking for the version can do so even when nothing has been
// calculated yet.
std::string TApplyCCValidate::DoGetVersion() { return ApplyCheckLibrary.Get().GetFileVersion(); }

// Takes the same seven inputs as the check, plus a sample capacity and a debug file name.
// CCExpFluors is written only when the error text is empty; otherwise it keeps its earlier value.
void TApplyColorCompObject::DoCalculate() {
    TApplyColorCompObjectDLL& library = ApplyObjectLibrary.Get();
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* expTemps = call.Bind(b->FloatCubeToMxArray(In.ExpTemps));
    mxArray* expFluors = call.Bind(b->FloatCubeToMxArray(In.ExpFluors));
    mxArray* expDyes = call.Bind(b->StringArrayToMxArray(In.ExpDyeName));
    mxArray* ccTemps = call.Bind(b->FloatCubeToMxArray(In.CCTemps));
    mxArray* ccFluors = call.Bind(b->FloatCubeToMxArray(In.CCFluors));
    mxArray* ccDyes = call.Bind(b->StringArrayToMxArray(In.CCDyeName));
    mxArray* doComp = call.Bind(DoCompensateColumn(b, In.DoCompensate));
    // The capacity is a 32-bit integer sent as a double, which holds every such value exactly.
    mxArray* capacity = call.Bind(b->DoubleToPMxArray(MaxPossibleSamples));
    mxArray* debug = call.Bind(b->StringToMxArray(GetDebugFile()));
    mxArray** errText = call.Output();
    // Temperatures go first for the experiment but second for the data set. All four are mxArray
    // pointers, so the compiler would accept them in the wrong order.
    mxArray* result = call.Bind(library.ApplyColorCompObject(errText, expTemps, expFluors, expDyes, ccFluors, ccTemps,
                                                             ccDyes, doComp, capacity, debug));
    // Read before the result is converted, since a failed call returns through the branch below
    // without touching the returned matrix.
    const std::string text = b->MxArrayToStr(*errText);
    if (!text.empty()) {
        SetErrorMessage(text);
        return;
    }
    CCExpFluors = b->MxArrayToFloatCube(result);
}

std::string TApplyColorCompObject::DoGetVersion() { return ApplyObjectLibrary.Get().GetFileVersion(); }

void TMakeCCValidate::DoCalculate() {
    TMakeCCValidateDLL& library = MakeCheckLibrary.Get();
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* temps = call.Bind(b->FloatCubeToMxArray(In.Temps));
    mxArray* fluors = call.Bind(b->FloatCubeToMxArray(In.Fluors));
    mxArray* dominant = call.Bind(b->IntegerArrayToMxArray(In.DominantDye));
    mxArray* dyes = call.Bind(b->StringArrayToMxArray(In.DyeName));
    mxArray** codes = call.Output();
    mxArray** msgs = call.Output();
    mxArray** warnIdx = call.Output();
    mxArray** warnCodes = call.Output();
    mxArray** warnMsgs = call.Output();
    // The output slots come in the same order as in the apply check, which lets ReadValidation
    // serve both.
    mxArray* idx =
        call.Bind(library.MakeCCValidate(codes, msgs, warnIdx, warnCodes, warnMsgs, temps, fluors, dominant, dyes));
    ReadValidation(b, idx, codes, msgs, warnIdx, warnCodes, warnMsgs, Out);
}

void TMakeColorCompObject::DoCalculate() {
    TMakeColorCompObjectDLL& library = MakeObjectLibrary.Get();
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* temps = call.Bind(b->FloatCubeToMxArray(In.Temps));
    mxArray* fluors = call.Bind(b->FloatCubeToMxArray(In.Fluors));
    mxArray* dominant = call.Bind(b->IntegerArrayToMxArray(In.DominantDye));
    mxArray* dyes = call.Bind(b->StringArrayToMxArray(In.DyeName));
    mxArray* capacity = call.Bind(b->DoubleToPMxArray(MaxPossibleSamples));
    mxArray* debug = call.Bind(b->StringToMxArray(GetDebugFile()));
    mxArray** ccTemps = call.Output();
    mxArray** canComp = call.Output();
    mxArray** ccDyes = call.Output();
    mxArray** errText = call.Output();
    // One call yields four results and an error text: the fluorescence is the return value, and
    // the temperatures, flags and dye names arrive through slots.
    mxArray* ccFluors = call.Bind(
        library.MakeColorCompObject(ccTemps, canComp, ccDyes, errText, temps, fluors, dominant, dyes, capacity, debug));
    const std::string text = b->MxArrayToStr(*errText);
    if (!text.empty()) {
        SetErrorMessage(text);
        return;
    }
    // Reached only without an error, so a reported failure leaves all four outputs as they were.
    CCFluors = b->MxArrayToFloatCube(ccFluors);
    CCTemps = b->MxArrayToFloatCube(*ccTemps);
    CanCompensate = b->MxArrayToBooleanArray(*canComp);
    CCDyeName = b->MxArrayToStringArray(*ccDyes);
}

std::string TMakeColorCompObject::DoGetVersion() { return MakeObjectLibrary.Get().GetFileVersion(); }

void TCoefToCCData::DoCalculate() {
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* coeffs = call.Bind(b->FloatMatrixToMxMatrix(Coeffs, false));
    mxArray* gains = call.Bind(b->FloatArrayToMxMatrix(Gains, true));
    mxArray** ccTemp = call.Output();
    mxArray** errText = call.Output();
    mxArray* ccFluor = call.Bind(ColorCompDLL::mlfConvertCoefCCC(ccTemp, errText, coeffs, gains));
    // Always taken: an empty text clears the message of an earlier run.
    const std::string text = b->MxArrayToStr(*errText);
    SetErrorMessage(text);
    if (!text.empty()) {
        // Unlike the two object algorithms, a failure here empties the outputs, so no values of an
        // earlier run remain beside the new message.
        CCFluor = {};
        CCTemp = {};
        return;
    }
    CCFluor = b->MxArrayToFloatCube(ccFluor);
    CCTemp = b->MxArrayToFloatMatrix(*ccTemp, false);
}

} // namespace BaseModel
