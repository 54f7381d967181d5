#pragma once
// Unit CheckCoverMarker: the camera searches the two reference marks of the cover on a closed, pressed, empty
// loading; each must lie in a fixed window of image coordinates, or the camera sees the plate shifted. The search
// runs in the raw-data reduction controller; this check sets it up, reads the coordinates and judges them. Runs on
// its own form and as the second sub-check of the camera and filters check.

#include "service/checks/objects/CheckTimer.h"

#include <cstdint>
#include <memory>

namespace CheckObjects {

class TCheckCoverMarkerResults {
public:
    bool CouldConnect = false;
    // The verdict of the last judgement.
    bool CoordinatesInRange = false;
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// The markers' windows in image pixels, limits inclusive.
class TCheckCoverMarkerParameters {
public:
    bool ReadFromDB();
    bool Loaded = false;
    int X1min = 0, X1max = 0, Y1min = 0, Y1max = 0;
    int X2min = 0, X2max = 0, Y2min = 0, Y2max = 0;
};

class TCheckCoverMarker : public TObjectCheck {
    TN_CLASS(TCheckCoverMarker, TObjectCheck)
public:
    static constexpr int kProjectPhaseSerie = 3; // PPSerie
    static constexpr int kWellRadius = 12;
    static constexpr int kMwpType384 = 1; // MT384 (its ordinal; wire value 2)
    static constexpr int kExposureTime = 300;
    static constexpr std::int32_t kZMotor = 1; // MAZMotor
    static constexpr const char* kNewerSoftwareRequired = "Instr SW1.5 or higher required";
    static constexpr const char* kAborted = "Check cover marker test aborted";

    explicit TCheckCoverMarker(int checkNumber);
    ~TCheckCoverMarker() override;
    void ExecuteCheck() override;
    // The job's reset, then the Z motor initialised against its light switch (the press moved it), also when the
    // check never ran.
    void ResetCheck() override;

    // Lets the instrument search the markers on the pressed loading; a command that fails leaves what the
    // previous reply gave.
    void GetReferencePointCoordinates(int& x1, int& y1, int& x2, int& y2);
    // Judges the results against the windows and publishes both markers.
    bool AreCoordinatesInRange();

    TCheckCoverMarkerResults& Results() { return *FResults; }
    TCheckCoverMarkerParameters& Parameters() { return *FParameters; }

private:
    // The reply of an asynchronous command into the check's response.
    void Await(int seqId, int timeoutSeconds);

    std::unique_ptr<TCheckCoverMarkerResults> FResults;
    std::unique_ptr<TCheckCoverMarkerParameters> FParameters;
};

} // namespace CheckObjects
