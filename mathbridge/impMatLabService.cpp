/*
 * Runs the matrix service's load and unload steps and passes its interface calls on to the
 * conversion functions and the array run time. Loading creates the lock, installs the run-time
 * error handlers and then sets the dump folder; unloading stops printing, frees the lock and
 * clears the accessor's cached service. The forwarding methods hold no state and do not touch the
 * lock, so a caller enters the lock from GetMatLabController before the first call of an exchange
 * and leaves it after the last.
 */
#include "mathbridge/impMatLabService.h"

#include "mathbridge/uMatLabErrorHandler.h"
#include "mathbridge/uMatLabUtils.h"
#include "platform/settings/SettingsStore.h"

namespace MathBridge {

namespace U = uMatLabUtils;

// From here until DoUnloading GetMatLabController returns a lock; before this it returns null.
void TMatLabService::DoLoaded() {
    FController = Rtl::NewOwned<Core::TCriticalSection>();
    // InstallHandlers may run again when the service is loaded a second time in one process,
    // because the handler object registers its callbacks once. A null handler skips the step and
    // loading goes on.
    if (Rtl::Intf<IMatLabErrorHandler> h = MLErrorHandler()) h->InstallHandlers();
    ApplyDumpFolder();
}

// The algorithm libraries' exception dumps go to the folder the settings name (machine-wide first, then the
// user's); without one the run time keeps its own default.
void TMatLabService::ApplyDumpFolder() {
    // Stays empty until a scope supplies a usable value, and empty means the run time is not
    // called at all.
    std::string folder;
    // The user's value is read last and overwrites the machine's: with "A" machine-wide and "B"
    // for the user the result is "B", and with no user value "A" stays.
    for (Settings::TRootKey scope : {Settings::TRootKey::LocalMachine, Settings::TRootKey::CurrentUser}) {
        // The try sits inside the loop, so a failure in one scope neither stops the other from
        // being read nor loses a folder already found.
        try {
            Settings::TSettingsStore store(scope);
            if (store.OpenKeyReadOnly(DumpFolderKey) && store.ValueExists(DumpFolderValue)) {
                const std::string value = store.ReadString(DumpFolderValue);
                // An empty value counts as not set; without this test an empty user value would
                // wipe out the machine-wide folder.
                if (!value.empty()) folder = value;
            }
        } catch (const std::exception&) {
            // A damaged settings file leaves the default folder.
        }
    }
    if (!folder.empty()) ::mclSetDumpFolder(folder.c_str());
}

// Callers must have left the lock before this runs, since the lock object is destroyed here.
void TMatLabService::DoUnloading() {
    // The error handler stays registered and keeps collecting; only printing stops.
    ::mlfSetPrintHandler(nullptr);
    // Anyone still holding the service gets null from GetMatLabController after this, and a lock
    // pointer fetched earlier dangles.
    FController.reset();
    BaseModel::ClearServiceVar();
}

// The methods below add no locking, checking or error handling of their own; their treatment of
// null and empty input is that of the functions they call.
mxArray* TMatLabService::AssignMxArray(mxArray* a) { return U::AssignMxArray(a); }
mxArray* TMatLabService::BooleanToMxArray(bool b) { return U::BooleanToMxArray(b); }
mxArray* TMatLabService::BooleanArrayToMxArray(const TtcBooleanArray& a) { return U::BooleanArrayToMxArray(a); }
mxArray* TMatLabService::BooleanArrayToMxMatrix(const TtcBooleanArray& a, bool transpose) {
    return U::BooleanArrayToMxMatrix(a, transpose);
}
mxArray* TMatLabService::CreateEmptyMxArray() { return U::CreateEmptyMxArray(); }
mxArray* TMatLabService::DoubleToPMxArray(double d) { return U::DoubleToPMxArray(d); }
mxArray* TMatLabService::FloatArrayToMxArray(const TtcDoubleArray& a) { return U::FloatArrayToMxArray(a); }
mxArray* TMatLabService::FloatArrayToMxMatrix(const TtcDoubleArray& a, bool transpose) {
    return U::FloatArrayToMxMatrix(a, transpose);
}
mxArray* TMatLabService::FloatCubeToMxArray(const TtcFloatCube& c) { return U::FloatCubeToMxArray(c); }
mxArray* TMatLabService::FloatMatrixToMxMatrix(const TtcFloatMatrix& m, bool transpose) {
    return U::FloatMatrixToMxMatrix(m, transpose);
}
mxArray* TMatLabService::IntegerArrayToMxArray(const TtcIntegerArray& a) { return U::IntegerArrayToMxArray(a); }
mxArray* TMatLabService::IntegerArrayToMxArray(const std::int32_t* start, std::int32_t count) {
    return U::IntegerArrayToMxArray(start, count);
}
mxArray* TMatLabService::IntegerArrayToMxMatrix(const TtcIntegerArray& a, bool transpose) {
    return U::IntegerArrayToMxMatrix(a, transpose);
}
// The leading :: picks the run time's function; without it the name would find this member again
// and the call would recurse without end. The same holds for the other mlf and mx forwarders.
void TMatLabService::mlfAssign(mxArray** target, mxArray* source) { ::mlfAssign(target, source); }
void TMatLabService::mlfEnterNewContext(std::int32_t a, std::int32_t b) { ::mlfEnterNewContext(a, b); }
void TMatLabService::mlfRestorePreviousContext(std::int32_t a, std::int32_t b) { ::mlfRestorePreviousContext(a, b); }
mxArray* TMatLabService::mlfScalar(double d) { return ::mlfScalar(d); }
bool TMatLabService::MxArrayToBoolean(const mxArray* a) { return U::MxArrayToBoolean(a); }
BaseRuntime::TtcBooleanArray TMatLabService::MxArrayToBooleanArray(const mxArray* a) {
    return U::MxArrayToBooleanArray(a);
}
double TMatLabService::MxArrayToDouble(const mxArray* a) { return U::MxArrayToDouble(a); }
BaseRuntime::TtcDoubleArray TMatLabService::MxArrayToFloatArray(const mxArray* a) { return U::MxArrayToFloatArray(a); }
BaseRuntime::TtcFloatCube TMatLabService::MxArrayToFloatCube(const mxArray* a) { return U::MxArrayToFloatCube(a); }
BaseRuntime::TtcFloatMatrix TMatLabService::MxArrayToFloatMatrix(const mxArray* a, bool transpose) {
    return U::MxArrayToFloatMatrix(a, transpose);
}
BaseRuntime::TtcIntegerArray TMatLabService::MxArrayToIntegerArray(const mxArray* a) {
    return U::MxArrayToIntegerArray(a);
}
std::string TMatLabService::MxArrayToStr(const mxArray* a) { return U::MxArrayToStr(a); }
char* TMatLabService::mxArrayToString(const mxArray* a) { return ::mxArrayToString(a); }
BaseRuntime::TtcStringArray TMatLabService::MxArrayToStringArray(const mxArray* a) {
    return U::MxArrayToStringArray(a);
}
mxArray* TMatLabService::mxCreateString(const char* text) { return ::mxCreateString(text); }
void TMatLabService::mxDestroyArray(mxArray* a) { ::mxDestroyArray(a); }
mxArray* TMatLabService::StringArrayToMxArray(const TtcStringArray& a) { return U::StringArrayToMxArray(a); }
mxArray* TMatLabService::StringToMxArray(const std::string& s) { return U::StringToMxArray(s); }
mxArray* TMatLabService::StringArrayToMxCellArray(const TtcStringArray& a) { return U::StringArrayToMxCellArray(a); }

namespace {
// These objects register the class and then its alias while the module's statics are initialised,
// in the order they are declared.
const Rtl::TClassRegistrar RegisterServiceClass(TMatLabService::StaticClass());
const Rtl::TClassAliasRegistrar RegisterServiceAlias(TMatLabService::StaticClass(), "MatLabService");
} // namespace

} // namespace MathBridge
