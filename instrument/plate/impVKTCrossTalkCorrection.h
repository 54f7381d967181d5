#pragma once
// Crosstalk correction of acquisitions: the crosstalk library, bound at run time from the program's folder,
// replaces the measured values of all wells by crosstalk-free estimates.

#include "instrument/plate/intVKTDevice.h"

#include <atomic>
#include <mutex>

namespace VKTModel::impVKTCrossTalkCorrection {

using namespace intVKTDevice;

class ECrosstalkCalcError : public Rtl::Exception {
public:
    ECrosstalkCalcError(std::int32_t aErrorCode, const std::string& aMessage)
        : Rtl::Exception(aMessage), FErrorCode(aErrorCode) {}
    const char* ClassName() const override { return "ECrosstalkCalcError"; }
    std::int32_t ErrorCode() const { return FErrorCode; }

private:
    std::int32_t FErrorCode;
};

// One per process; entries are bound once and kept, the library stays loaded until the process ends.
class TCrossTalkCorrection {
public:
    static TCrossTalkCorrection& GetInstance();
    // The library's file name in the program's folder.
    static constexpr const char* LibraryName = "libCrosstalkCalc.so";

    // The entry's address; loads the library first (10 "Unable to load library: %s", 11 "Unable to locate
    // function %s in library %s").
    void* GetDLLEntryPoint(const std::string& aName);
    void GetAlgorithmVersion(std::int32_t& aMajor, std::int32_t& aMinor);
    // Corrects the first SampleCount values in place; on 100 and 101 they stay as they were.
    void GetCorrectedData(TAcqRec& aAcq, IBlockType* aBlockType, std::int32_t aIterations);

    // Where the library is looked for (the program's folder unless set; tests point elsewhere).
    void SetLibraryPath(const std::string& aPath);
    std::string GetLibraryPath();
    bool IsLoaded();

    ~TCrossTalkCorrection();

private:
    TCrossTalkCorrection() = default;
    std::mutex FLock;
    void* FHandle = nullptr;
    std::string FLibraryPath;
    std::atomic<void*> FVersionEntry{nullptr};
    std::atomic<void*> FCrosstalkEntry{nullptr};
};

} // namespace VKTModel::impVKTCrossTalkCorrection
