#pragma once
// The crosstalk library's C interface: correction of plate values for light that reaches neighbouring wells,
// the crosstalk-versus-distance model (fit, evaluation, forward model, correction), and the measurement of
// crosstalk on a 16-bit camera image of a plate (spot calibration, background, profiles).
// Records are the caller's; the library never frees them. Results: 0 done, negative a failure.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CTSpot {
    double X;      // centre column on the image, pixels
    double Y;      // centre row on the image, pixels
    double WidthX; // twice the standard deviation of the spot's light along X
    double WidthY; // the same along Y
    uint8_t Flag1; // cleared when a calibration creates the spot; not read by the library
    uint8_t Flag2;
} CTSpot;

typedef struct CTPlate {
    int32_t Count;
    CTSpot* Spots;
    double* Values;
} CTPlate;

typedef struct CTPlateResult {
    int32_t Count;
    CTSpot* Spots;
    double* Values;
    double* Residuals;
} CTPlateResult;

// A profile over whole-number distances: element i belongs to distance Start + i; -10000 marks no measurement.
typedef struct CTScan {
    int32_t Count;
    int32_t Start;
    double* Values;
} CTScan;

// The model f(t) = sum of Coef[k] (1 / (Shift + Scale t))^k, k = 0 .. NumCoef - 1, applied to pairs of spots
// from MinDistance to MaxDistance.
typedef struct CTFitParam {
    int32_t NumCoef;
    double Shift;
    double Scale;
    double MinDistance;
    double MaxDistance;
    double* Coef;
} CTFitParam;

typedef struct CTImage {
    const uint16_t* Pixels; // pixel (x, y) at x + y * Width
    int32_t Width;
    int32_t Height;
} CTImage;

typedef struct CTSpotList {
    CTSpot* Spots;
    double* Values; // net value of each spot; -10000 = not measured yet
    int32_t Capacity;
    int32_t Count;
    int32_t SpotSize;
    double Background;
} CTSpotList;

typedef struct CTCalibParams {
    int32_t Abort;
    int32_t SpotSize;
    double SizeTolerance;
    double ThresholdFactor;
    int32_t MarginX;
    int32_t MarginY;
    int32_t RefinePasses;
    int32_t MinSpacing;
} CTCalibParams;

// Axis 0: one value per image column, the sum of rows First to Last; Axis 1: one per row, columns First to Last.
typedef struct CTScanArray {
    int32_t Count;
    double* Values;
    int32_t First;
    int32_t Last;
    int32_t Axis;
} CTScanArray;

typedef struct CTProfileSet {
    int32_t Count;
    int32_t FirstDistance;
    double** Directions; // 8 pointers, direction k at k x 45 degrees, each to Count doubles
} CTProfileSet;

void CrosstalkCalcVersion(int32_t* Major, int32_t* Minor);
int32_t CTCrosstalk(double HorVert, double Diag, int32_t Iterations, int32_t Rows, int32_t Cols, double* Values);
int32_t CTCreateFitParam(const CTScan* Scan, CTFitParam* Fit);
int32_t CTCalculateCrosstalkFit(const CTFitParam* Fit, CTScan* Scan);
int32_t CTPureToReal(const CTFitParam* Fit, CTPlate* Plate);
int32_t CTCrosstalkCorrect(const CTPlate* Plate, int32_t Iterations, const CTFitParam* Fit, CTPlateResult* Result);
int32_t CTPositionCalibration(const CTImage* Image, CTSpotList* Spots, const CTCalibParams* Params);
int32_t CTGetScanArray(CTScanArray** Out, int32_t Which);
int32_t CTCalculateBG(const CTImage* Image, CTSpotList* Spots, const CTCalibParams* Params);
int32_t CTCalculateCrosstalkArray(const CTImage* Image, CTSpotList* Spots, const CTCalibParams* Params,
                                  CTProfileSet* Profiles);

#ifdef __cplusplus
}
#endif
