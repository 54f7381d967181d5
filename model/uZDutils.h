#pragma once
// Model utilities: numbers and times formatted and rounded by display kind, baseline adjustment, medians,
// comparisons with tolerance, step rounding, enumeration texts; and the user-interface routines (busy cursor,
// rich-edit tab stops, child alignment, icons as pictures, printer check), which reach the toolkit through
// the utility library's GUI host.

#include "foundation/util/system/tcGUI.h"
#include "model/intPropertyTypes.h"
#include "persistence/uZDSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

enum TZdFormatType : std::uint8_t {
    zdfDefault,
    zdfSlope,
    zdfStepSize,
    zdfScore,
    zdfCrossingPoint,
    zdfConcentration,
    zdfEfficiency,
    zdfTemperature,
    zdfArea,
    zdfCustom,
    zdfRqRatio,
    zdfMeltTemp,
    zdfTime,
    zdfLogConcentration,
    zdfFluorescence,
    zdfTmShift,
    zdfFitPointsSetting,
    zdfRelQuantFactor,
    zdfSensitivity
};
TN_ENUM_TYPEINFO(TZdFormatType, "TZdFormatType",
                 {"zdfDefault", "zdfSlope", "zdfStepSize", "zdfScore", "zdfCrossingPoint", "zdfConcentration",
                  "zdfEfficiency", "zdfTemperature", "zdfArea", "zdfCustom", "zdfRqRatio", "zdfMeltTemp", "zdfTime",
                  "zdfLogConcentration", "zdfFluorescence", "zdfTmShift", "zdfFitPointsSetting", "zdfRelQuantFactor",
                  "zdfSensitivity"})

// Restores what it changed when its last reference goes.
struct ISaveCursor : Rtl::IInterface {
    TN_INTERFACE(ISaveCursor, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E20}");
};
struct ISaveRTFTabs : Rtl::IInterface {
    TN_INTERFACE(ISaveRTFTabs, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E21}");
};
struct ISaveAlignment : Rtl::IInterface {
    TN_INTERFACE(ISaveAlignment, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E22}");
};

namespace uZDutils {

std::string ztFormatFloat(double value, TZdFormatType kind, const std::string& customFormat = "%f");
double ztRoundFloat(double value, TZdFormatType kind, int digits = -2);
// The run-time library's float patterns ("#0.00;[#0.00]", "0.00E-0", "000.0"): digits rounded half away from
// zero; a second section is used for negative values.
std::string FormatFloat(const std::string& pattern, double value);
// Banker's rounding to a power of ten (-2: two decimals).
double RoundTo(double value, int digit);
std::string EMTimeToStr(double timeMs, double rangeMs);

void AdjustBaseline(BaseStore::TFloatArray& values, double offset);
void AdjustBaseline(BaseStore::TFloatArray& values, int first, int last);
// Mean of the 1-based positions first..last, both clipped to the last position; 0 for an empty array and for
// a first position after the last.
double ComputeBaselineAdjustment(const BaseStore::TFloatArray& values, int first, int last);
// Element-wise mean of rows first..last (1-based, clipped to the row count), as long as the first row; a row in
// range shorter than the first row raises EEMException.
BaseStore::TFloatArray ComputeAllBaselineAdjs(const BaseStore::TFloatMatrix& rows, int first, int last);
void MedianAndStdDev(const BaseStore::TFloatArray& values, double& median, double& deviation);
double Median(const BaseStore::TFloatArray& values);
bool IsAlmostEqual(double a, double b, double tolerance);
bool IsAlmostEqual(const std::vector<double>& a, const std::vector<double>& b, double tolerance);
bool IsAlmostEqual(const std::vector<float>& a, const std::vector<float>& b, double tolerance);
double roundTemp(double value);
double veltraFloor(double value);
double veltraCeil(double value);
// The enumeration's value texts with their ordinals as objects, the first text's lower-case prefix removed.
void ClearTextEnums(Rtl::PTypeInfo enumType, Rtl::TStrings* list);
std::vector<bool> initBooleanArray(int count, bool value);
// More than one channel in the set and some sample property type of the list is a property per channel.
bool hasMultipleChannelProperties(IEMIntegerSet* channels, IPropertyTypeList* types);
[[noreturn]] void AbstractError(const std::string& className, const std::string& methodName);

// ---- Through the GUI host

Rtl::Intf<ISaveCursor> ChangeCursor(BaseRuntime::tcGUI::TCursor cursor);
// A nil edit raises EEMException.
Rtl::Intf<ISaveRTFTabs> ChangeTabs(BaseRuntime::tcGUI::TUiWindow* richEdit, const std::vector<int>& tabs);
// "aControl must be assigned when calling CreateSafeAlignment." for a nil control.
Rtl::Intf<ISaveAlignment> SafelyDisableAlignment(BaseRuntime::tcGUI::TUiWindow* control);
// A new picture (the caller frees it with the host's FreeBitmap): the icon on a 24-bit picture, the surfaces
// connected to the top-left and bottom-right pixels in lime.
BaseRuntime::tcGUI::TUiBitmap* iconToImage(BaseRuntime::tcGUI::TUiBitmap* icon);
bool printerIsOK(const std::string& printerName, std::string& message);

} // namespace uZDutils
} // namespace BaseModel
