/*
 * Passes an acquisition's points through a native crosstalk routine that is loaded on first use,
 * then writes the results back. One shared instance owns the library handle and caches the
 * function addresses. Load and lookup failures carry codes 10 and 11, failures around the
 * calculation 100 and 101.
 */
#include "instrument/plate/impVKTCrossTalkCorrection.h"

#include "platform/core/Format.h"
#include "platform/rtl/Packages.h"

#include <dlfcn.h>

namespace VKTModel::impVKTCrossTalkCorrection {

namespace {
using TVersionEntry = void (*)(std::int32_t*, std::int32_t*);
using TCrosstalkEntry = std::int32_t (*)(double, double, std::int32_t, std::int32_t, std::int32_t, double*);
} // namespace

// C++ initialises a local static once, even when several threads arrive together.
TCrossTalkCorrection& TCrossTalkCorrection::GetInstance() {
    static TCrossTalkCorrection instance;
    return instance;
}

TCrossTalkCorrection::~TCrossTalkCorrection() {
    if (FHandle) dlclose(FHandle);
}

// Has to come before the first lookup; once the library is open, a new path does not reload it.
void TCrossTalkCorrection::SetLibraryPath(const std::string& aPath) {
    std::lock_guard lock(FLock);
    FLibraryPath = aPath;
}

std::string TCrossTalkCorrection::GetLibraryPath() {
    std::lock_guard lock(FLock);
    if (!FLibraryPath.empty()) return FLibraryPath;
    std::string folder = Rtl::ProgramFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + LibraryName;
}

bool TCrossTalkCorrection::IsLoaded() {
    std::lock_guard lock(FLock);
    return FHandle != nullptr;
}

void* TCrossTalkCorrection::GetDLLEntryPoint(const std::string& aName) {
    // Fetched before locking because GetLibraryPath takes FLock itself.
    const std::string path = GetLibraryPath();
    std::lock_guard lock(FLock);
    if (!FHandle) {
        // RTLD_NOW makes unresolved functions fail here and not in a later call. After a failure
        // the handle stays null, so the next lookup tries again.
        FHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!FHandle) throw ECrosstalkCalcError(10, Core::Format("Unable to load library: %s", {std::string(LibraryName)}));
    }
    void* entry = dlsym(FHandle, aName.c_str());
    if (!entry)
        throw ECrosstalkCalcError(
            11, Core::Format("Unable to locate function %s in library %s", {aName, std::string(LibraryName)}));
    return entry;
}

void TCrossTalkCorrection::GetAlgorithmVersion(std::int32_t& aMajor, std::int32_t& aMinor) {
    if (!FVersionEntry.load()) FVersionEntry.store(GetDLLEntryPoint("CrosstalkCalcVersion"));
    reinterpret_cast<TVersionEntry>(FVersionEntry.load())(&aMajor, &aMinor);
}

void TCrossTalkCorrection::GetCorrectedData(TAcqRec& aAcq, IBlockType* aBlockType, std::int32_t aIterations) {
    const std::int32_t count = aBlockType->GetSampleCount();
    // The sign is tested first, since a negative count would turn into a huge size_t. A count of
    // 96 with 48 points throws.
    if (count < 0 || static_cast<std::size_t>(count) > aAcq.FloPoints.size())
        throw Rtl::ERangeError("Range check error");
    std::vector<double> values(aAcq.FloPoints.begin(), aAcq.FloPoints.begin() + count);
    // Outside the try block, so codes 10 and 11 are not replaced by 100.
    if (!FCrosstalkEntry.load()) FCrosstalkEntry.store(GetDLLEntryPoint("CTCrosstalk"));
    if (!values.empty()) {
        std::int32_t result = 0;
        // The range error thrown inside is caught as well: 8 rows by 12 columns against 90 samples
        // ends as code 100.
        try {
            const double horVert = aBlockType->GetHorVertCrosstalkCoefficient();
            const double diag = aBlockType->GetDiagCrosstalkCoefficient();
            const std::int32_t rows = aBlockType->GetRowCount();
            const std::int32_t cols = aBlockType->GetColCount();
            // The library reads Rows x Cols values: a block whose counts do not cover its sample count would
            // make it read past the copy.
            if (static_cast<std::int64_t>(rows) * cols != count) throw Rtl::ERangeError("Range check error");
            result = reinterpret_cast<TCrosstalkEntry>(FCrosstalkEntry.load())(horVert, diag, aIterations, rows, cols,
                                                                               values.data());
        } catch (...) {
            throw ECrosstalkCalcError(100, "Error on calling CTCrosstalk of CrosstalkCalc.dll");
        }
        if (result < 0) throw ECrosstalkCalcError(101, "Error in return value of CTCrosstalk of CrosstalkCalc.dll");
    }
    // Written only after success, so a failed call leaves the points unchanged; those beyond count
    // are not touched.
    for (std::int32_t i = 0; i < count; ++i) aAcq.FloPoints[static_cast<std::size_t>(i)] = static_cast<float>(values[static_cast<std::size_t>(i)]);
}

} // namespace VKTModel::impVKTCrossTalkCorrection
