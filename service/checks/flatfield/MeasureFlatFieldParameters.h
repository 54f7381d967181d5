#pragma once
// Unit MeasureFlatFieldParameters: the thirteen parameters of the flat-field measurement, loaded by name from
// the check parameter file, and its results: the run flags, the six coefficients, the fit's figures and the
// per-well means of both runs.

#include "service/checks/core/FlatFieldParameter.h"
#include "service/checks/core/TestParameters.h"

#include "platform/rtl/Owned.h"

#include <array>
#include <string>

namespace CheckCore {
class TParameterHandler;
}

namespace FieldFlatCheck {

// The most wells a plate has: the mean results are kept per run in slots 1 to this number.
inline constexpr int kMaxFlatFieldWells = 384;
inline constexpr int kFlatFieldCoefficients = 6;

// The entries are made and owned by the list, all unassigned.
class TMeasureFlatFieldParameters : public CheckCore::TTestParameters {
    TN_CLASS(TMeasureFlatFieldParameters, CheckCore::TTestParameters)
public:
    explicit TMeasureFlatFieldParameters(int checkId);
    ~TMeasureFlatFieldParameters() override;

    // Through the parameter file, entry by entry; False at the first entry that cannot be loaded (the entries
    // after it stay as they were).
    bool ReadFromXML();
    // The built-in values; False at the first the entry refuses.
    bool ReadFromDB();

    CheckCore::TParameter& MWPBarcodeRight() const { return *FMWPBarcodeRight; }
    CheckCore::TParameter& MWPBarcodeLeft() const { return *FMWPBarcodeLeft; }
    CheckCore::TParameter& HoldTime() const { return *FHoldTime; }
    CheckCore::TParameter& Volume() const { return *FVolume; }
    CheckCore::TParameter& BlockTemperature() const { return *FBlockTemperature; }
    CheckCore::TParameter& WarmingTime() const { return *FWarmingTime; }
    CheckCore::TParameter& NoOfMeasurements() const { return *FNoOfMeasurements; }
    CheckCore::TParameter& ExposureTime() const { return *FExposureTime; }
    CheckCore::TParameter& MaxTolerance() const { return *FMaxTolerance; }
    CheckCore::TParameter& MinRawValue() const { return *FMinRawValue; }
    CheckCore::TParameter& MaxRawValue() const { return *FMaxRawValue; }
    CheckCore::TParameter& MaxSymFaktor() const { return *FMaxSymFaktor; }
    CheckCore::TParameter& CoverTemperature() const { return *FCoverTemperature; }
    // The expected flat-field coefficients of every filter (not an entry of the list).
    const CheckCore::TFlatFieldParameter& FlatFieldParameter() const { return *FFlatFieldParameter; }

private:
    CheckCore::TParameter* Add(CheckCore::TParameter* parameter);
    // The entries in the order they are loaded and given their built-in values.
    std::array<CheckCore::TParameter*, 13> LoadOrder() const;

    CheckCore::TParameterHandler* FHandler = nullptr; // owned as a component
    CheckCore::TParameter *FMWPBarcodeRight = nullptr, *FMWPBarcodeLeft = nullptr, *FHoldTime = nullptr,
                          *FVolume = nullptr, *FBlockTemperature = nullptr, *FWarmingTime = nullptr,
                          *FNoOfMeasurements = nullptr, *FExposureTime = nullptr, *FMaxTolerance = nullptr,
                          *FMinRawValue = nullptr, *FMaxRawValue = nullptr, *FMaxSymFaktor = nullptr,
                          *FCoverTemperature = nullptr;
    Rtl::TOwned<CheckCore::TFlatFieldParameter> FFlatFieldParameter;
};

// 23 + 2 x wells entries, made and owned by the list, all unassigned.
class TMeasureFlatFieldResults : public CheckCore::TTestResults {
    TN_CLASS(TMeasureFlatFieldResults, CheckCore::TTestResults)
public:
    // wells 0 to 384; another number raises Rtl::ERangeError.
    explicit TMeasureFlatFieldResults(int wells);
    ~TMeasureFlatFieldResults() override;

    int Wells() const { return FWells; }
    // run 1 or 2.
    CheckCore::TParameter& Finished(int run) const { return *(run == 1 ? FRun1Finished : FRun2Finished); }
    CheckCore::TParameter& ValuesInRange(int run) const { return *(run == 1 ? FRun1InRange : FRun2InRange); }
    CheckCore::TParameter& Barcode(int run) const { return *(run == 1 ? FRun1Barcode : FRun2Barcode); }
    // A to F as 0 to 5.
    CheckCore::TParameter& Coefficient(int index) const { return *FCoefficients.at(std::size_t(index)); }
    CheckCore::TParameter& MaxAbwDerKontrolle() const { return *FMaxAbwDerKontrolle; }
    CheckCore::TParameter& SymmetrieFactor() const { return *FSymmetrieFactor; }
    CheckCore::TParameter& MinPosYFit() const { return *FMinPosYFit; }
    CheckCore::TParameter& MinPosXFit() const { return *FMinPosXFit; }
    CheckCore::TParameter& MinAbweichungFit() const { return *FMinAbweichungFit; }
    CheckCore::TParameter& MaxAbweichungFit() const { return *FMaxAbweichungFit; }
    CheckCore::TParameter& MinPosX() const { return *FMinPosX; }
    CheckCore::TParameter& MinPosY() const { return *FMinPosY; }
    CheckCore::TParameter& MaxPosX() const { return *FMaxPosX; }
    CheckCore::TParameter& MaxPosY() const { return *FMaxPosY; }
    CheckCore::TParameter& MinMittelFit() const { return *FMinMittelFit; }
    // run 1 or 2, well 1 to Wells(); others raise std::out_of_range.
    CheckCore::TParameter& Mean(int run, int well) const;

private:
    CheckCore::TParameter* Add(CheckCore::TParameter* parameter);

    int FWells = 0;
    CheckCore::TParameter *FRun1Finished = nullptr, *FRun1InRange = nullptr, *FRun2Finished = nullptr,
                          *FRun2InRange = nullptr, *FMaxAbwDerKontrolle = nullptr, *FRun1Barcode = nullptr,
                          *FRun2Barcode = nullptr, *FSymmetrieFactor = nullptr, *FMinPosYFit = nullptr,
                          *FMinPosXFit = nullptr, *FMinAbweichungFit = nullptr, *FMaxAbweichungFit = nullptr,
                          *FMinPosX = nullptr, *FMinPosY = nullptr, *FMaxPosX = nullptr, *FMaxPosY = nullptr,
                          *FMinMittelFit = nullptr;
    std::array<CheckCore::TParameter*, kFlatFieldCoefficients> FCoefficients{};
    std::array<std::array<CheckCore::TParameter*, kMaxFlatFieldWells>, 2> FMeans{};
};

} // namespace FieldFlatCheck
