/*
 * Builds two lists of named entries with limits and units, one for a measurement's parameters and
 * one for its results. Each constructor makes its entries, appends them to the base list through
 * Add and keeps a pointer to each, so that slots and accessors lead to the same objects.
 * Parameters then get their values from the parameter file or from constants, in the same order
 * and up to the first refusal. The destructors delete the entries through the list.
 */
#include "service/checks/flatfield/MeasureFlatFieldParameters.h"

#include "service/checks/core/ParameterHandler.h"

#include "platform/rtl/Exceptions.h"

namespace FieldFlatCheck {

using CheckCore::TParameter;

namespace {

// Slots count from 1. The count goes to 0 afterwards, so that no slot points at a deleted entry
// when the base class destructor runs.
void FreeEntries(CheckCore::TParameterList& list) {
    for (int slot = 1; slot <= list.NumberOfEntries(); ++slot) delete list.Parameter(slot);
    list.SetNumberOfEntries(0);
}

// Text without valid values: any text is taken.
TParameter* Text(const std::string& name, bool result) {
    const std::vector<std::string> none;
    return result ? TParameter::CreateResult(name, none, 0, "") : TParameter::CreateParameter(name, none, 0, "");
}

} // namespace

// ---- parameters

TMeasureFlatFieldParameters::TMeasureFlatFieldParameters(int checkId)
    : FHandler(Rtl::New<CheckCore::TParameterHandler>(this, checkId)),
      FFlatFieldParameter(Rtl::New<CheckCore::TFlatFieldParameter>(CheckCore::FlatFieldVKTI)) {
    // The order of these calls is the slot order, which is not the load order: HoldTime is slot 3
    // here but is loaded eleventh. A new entry also needs a place in LoadOrder and a value in
    // ReadFromDB, or it stays unassigned.
    FMWPBarcodeRight = Add(Text("MWPBarcodeRight", false));
    FMWPBarcodeLeft = Add(Text("MWPBarcodeLeft", false));
    FHoldTime = Add(TParameter::CreateParameter("HoldTime", 0, 100, "s"));
    FVolume = Add(TParameter::CreateParameter("Volume", 1, 20, "ul"));
    FBlockTemperature = Add(TParameter::CreateParameter("BlockTemperature", 30, 100, "°C"));
    FWarmingTime = Add(TParameter::CreateParameter("WarmingTime", 0, 200, "min"));
    FNoOfMeasurements = Add(TParameter::CreateParameter("NoOfMeasurements", 1, 100, ""));
    FExposureTime = Add(TParameter::CreateParameter("ExposureTime", 1, 10000, "ms"));
    FMaxTolerance = Add(TParameter::CreateFloatParameter("MaxTolerance", 0.0, 100.0, "%"));
    FMinRawValue = Add(TParameter::CreateParameter("MinRawValue", 0, 65535, ""));
    FMaxRawValue = Add(TParameter::CreateParameter("MaxRawValue", 0, 65535, ""));
    FMaxSymFaktor = Add(TParameter::CreateFloatParameter("MaxSymFaktor", 0.0, 100.0, "%"));
    FCoverTemperature = Add(TParameter::CreateParameter("CoverTemperature", 20, 120, "°C"));
}

TMeasureFlatFieldParameters::~TMeasureFlatFieldParameters() { FreeEntries(*this); }

// Hands the pointer back so that the constructor can append an entry and store it in one
// statement.
TParameter* TMeasureFlatFieldParameters::Add(TParameter* parameter) {
    TTestParameters::Add(parameter);
    return parameter;
}

std::array<TParameter*, 13> TMeasureFlatFieldParameters::LoadOrder() const {
    // The array size must grow with the entries. With fewer than 13 names the rest would be null
    // pointers, and ReadFromXML would pass them to the handler.
    return {FMWPBarcodeRight, FMWPBarcodeLeft, FBlockTemperature, FWarmingTime, FNoOfMeasurements,
            FExposureTime,    FMaxTolerance,   FMinRawValue,      FMaxRawValue, FVolume,
            FHoldTime,        FMaxSymFaktor,   FCoverTemperature};
}

bool TMeasureFlatFieldParameters::ReadFromXML() {
    // Nothing is rolled back on failure. If Volume, the tenth, cannot be loaded, the nine before
    // it keep their new values.
    for (TParameter* p : LoadOrder())
        if (!FHandler->LoadParameter(p)) return false;
    return true;
}

bool TMeasureFlatFieldParameters::ReadFromDB() {
    // The chain stops at the first refused value, so narrowing a range in the constructor can
    // leave later entries unset: a BlockTemperature minimum of 60 would refuse 55 and everything
    // from there on would be skipped.
    return FMWPBarcodeRight->SetValue("01005754") && FMWPBarcodeLeft->SetValue("01005754") &&
           FBlockTemperature->SetValue(std::int32_t(55)) && FWarmingTime->SetValue(std::int32_t(25)) &&
           FNoOfMeasurements->SetValue(std::int32_t(20)) && FExposureTime->SetValue(std::int32_t(500)) &&
           FMaxTolerance->SetValue(std::int32_t(8)) && FMinRawValue->SetValue(std::int32_t(5000)) &&
           FMaxRawValue->SetValue(std::int32_t(15000)) && FVolume->SetValue(std::int32_t(3)) &&
           FHoldTime->SetValue(std::int32_t(10)) && FMaxSymFaktor->SetValue(10.0) &&
           FCoverTemperature->SetValue(std::int32_t(100));
}

// ---- results

TMeasureFlatFieldResults::TMeasureFlatFieldResults(int wells) : FWells(wells) {
    // Must come before the means are stored: FMeans has 384 places per run, and well 385 would be
    // written past the row. It also comes before the first entry is made, because the destructor
    // does not run when the constructor throws.
    if (wells < 0 || wells > kMaxFlatFieldWells)
        throw Rtl::ERangeError("Range check error: " + std::to_string(wells) + " wells");
    auto flag = [this](const char* name) { return Add(TParameter::CreateBooleanResult(name, "Yes", "No")); };
    auto number = [this](const std::string& name) { return Add(TParameter::CreateResult(name, 0, 65535, "")); };
    auto percent = [this](const char* name) { return Add(TParameter::CreateFloatResult(name, 0, 100, "%")); };
    FRun1Finished = flag("Run 1 finished");
    FRun1InRange = flag("Run 1 Values in Range");
    FRun2Finished = flag("Run 2 finished");
    FRun2InRange = flag("Run 2 Values in Range");
    // Index 0 gives "Coefficient A" and 5 gives "Coefficient F". The lower limit is two above the
    // smallest 32-bit integer, which leaves room for one below the minimum, the reading of an
    // unassigned entry.
    for (int i = 0; i < kFlatFieldCoefficients; ++i)
        FCoefficients[std::size_t(i)] =
            Add(TParameter::CreateResult(std::string("Coefficient ") + char('A' + i), -2147483646, 2147483647, ""));
    FMaxAbwDerKontrolle = percent("Max Abw. der Kontrolle");
    FRun1Barcode = Add(Text("Run 1 Barcode", true));
    FRun2Barcode = Add(Text("Run 2 Barcode", true));
    FSymmetrieFactor = percent("Symmetrie Factor");
    FMinPosYFit = number("Min Pos Y Fit");
    FMinPosXFit = number("Min Pos X Fit");
    FMinAbweichungFit = percent("Min Abweichung Fit");
    FMaxAbweichungFit = percent("Max Abweichung Fit");
    FMinPosX = number("Min Pos X");
    FMinPosY = number("Min Pos Y");
    FMaxPosX = number("Max Pos X");
    FMaxPosY = number("Max Pos Y");
    FMinMittelFit = number("Min Mittel Fit");
    // All means of run 1 come before those of run 2, so a mean is in slot 23 + (run - 1) x wells +
    // well: with 96 wells, run 2 well 1 is slot 120.
    for (int run = 1; run <= 2; ++run)
        for (int well = 1; well <= wells; ++well)
            FMeans[std::size_t(run - 1)][std::size_t(well - 1)] =
                number("Mittelwert Run" + std::to_string(run) + " #" + std::to_string(well));
}

TMeasureFlatFieldResults::~TMeasureFlatFieldResults() { FreeEntries(*this); }

TParameter* TMeasureFlatFieldResults::Add(TParameter* parameter) {
    TTestResults::Add(parameter);
    return parameter;
}

TParameter& TMeasureFlatFieldResults::Mean(int run, int well) const {
    // The limit is FWells, not the array size: on a list of 96 wells the places from 97 on are
    // null and must not be dereferenced.
    if (run < 1 || run > 2 || well < 1 || well > FWells) throw std::out_of_range("no mean result of that run and well");
    return *FMeans[std::size_t(run - 1)][std::size_t(well - 1)];
}

} // namespace FieldFlatCheck
