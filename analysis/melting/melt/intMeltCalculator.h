/*
 * Declares the contract between the Tm calculator and its callers. An input carries the settings
 * and locks once a calculation has used it. Results hold matrices for all positions at once, while
 * the output offers the same kinds of values as one data object per position, filled through
 * AddData. Reading and writing of the output are separate interfaces, and calculation errors
 * travel as text beside the data.
 */
#pragma once
// The interfaces of the Tm calculator ("TmCalculator"): its input, its results, its per-position output data
// and its output list.

#include "analysis/melting/melt/intMelt.h"
#include "model/samples/intCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MeltModel {

using TTmMatrix = std::vector<std::vector<double>>;
using TTmBoolMatrix = std::vector<std::vector<bool>>;

// The settings of one calculation. As they can't change after use, a different setting needs a new
// input object.
struct ITMInput : Rtl::IInterface {
    TN_INTERFACE(ITMInput, "{0CE61065-7A7D-47A1-B14A-F9517FFC2289}");
    virtual TMeltChemistryType GetChemistry() = 0;
    virtual std::int32_t GetMaxPeaks() = 0;
    virtual std::int32_t GetNumPoints() = 0;
    virtual std::int32_t GetSensitivity() = 0;
    // Each setter is refused once the input was used in a calculation; MaxPeaks accepts only 2 and 6 (7067).
    virtual void SetChemistry(TMeltChemistryType value) = 0;
    // IEMBaseMeltAnalysis::SetMaxPeaks makes no range check, so a value such as 4 can be stored in
    // the analysis and is turned down at this setter.
    virtual void SetMaxPeaks(std::int32_t value) = 0;
    virtual void SetNumPoints(std::int32_t value) = 0;
    virtual void SetSensitivity(std::int32_t value) = 0;
};

// The peak values of one position as parallel lists: entry i of the areas, heights, widths and
// shoulders describes the same peak. The Tm count is a value of its own and isn't to be taken as
// the number of real peaks, since shoulders may be among the entries.
struct IBaseTMData : BaseModel::IBaseOutputData {
    TN_INTERFACE(IBaseTMData, "{B8EBCCFE-067E-41CC-9FFE-17F145A27060}");
    virtual std::vector<double> GetAreas() = 0;
    virtual std::vector<double> GetHeights() = 0;
    virtual std::vector<bool> GetShoulders() = 0;
    virtual std::int32_t GetTMCount() = 0;
    virtual std::vector<double> GetWidths() = 0;
};

// Adds the call, the Tms and the derivative curve to the peak values. The virtual base lets a
// class that also reaches IBaseTMData by another path hold it once.
struct ITMData : virtual IBaseTMData {
    TN_INTERFACE(ITMData, "{13A6AAB6-7221-4027-8361-0402A9F74716}");
    virtual TMeltDetectorCall GetCall() = 0;
    // Negated when the data object is made: melting peaks are positive.
    virtual std::vector<double> GetDiffMeltingCurve() = 0;
    virtual std::vector<double> GetDiffMeltingTemps() = 0;
    virtual std::vector<double> GetTMs() = 0;
};

// The peak values of all positions in matrices that must agree in shape: row r, column c means the
// same peak of the same position in each of them.
struct IBaseTMResults : Rtl::IInterface {
    TN_INTERFACE(IBaseTMResults, "{25F19E8F-9B5E-4123-8A8D-74ECB7BFD1D2}");
    // One row per result position, one column per peak.
    virtual TTmMatrix GetAreas() = 0;
    virtual TTmMatrix GetHeights() = 0;
    // One number per position, hence a plain list beside the matrices.
    virtual std::vector<std::int32_t> GetNumMelts() = 0;
    virtual TTmBoolMatrix GetShoulders() = 0;
    virtual TTmMatrix GetTMs() = 0;
    virtual TTmMatrix GetWidths() = 0;
    virtual void SetAreas(const TTmMatrix& value) = 0;
    virtual void SetHeights(const TTmMatrix& value) = 0;
    virtual void SetNumMelts(const std::vector<std::int32_t>& value) = 0;
    virtual void SetShoulders(const TTmBoolMatrix& value) = 0;
    virtual void SetTMs(const TTmMatrix& value) = 0;
    virtual void SetWidths(const TTmMatrix& value) = 0;
};

// Extends the peak matrices by what belongs to the whole calculation (the error text and the
// temperature axis) and by the calls and curves of the positions.
struct ITmResults : virtual IBaseTMResults {
    TN_INTERFACE(ITmResults, "{44614140-E11C-42AC-8EB8-E9698906EB6F}");
    virtual std::string GetCalculationError() = 0;
    virtual TMeltDetectorCallArray GetCalls() = 0;
    virtual TTmMatrix GetDiffMeltingCurves() = 0;
    // A single axis serves all rows of the derivative curves, so each row needs as many points as
    // this list.
    virtual std::vector<double> GetDiffMeltingTemps() = 0;
    virtual void SetCalculationError(const std::string& value) = 0;
    // New elements of a call array are mdcPositive, so a position without a call must be set to
    // mdcNone explicitly or it reads as positive. Copies share their storage, so a later write to
    // the caller's array can show up here too.
    virtual void SetCalls(const TMeltDetectorCallArray& value) = 0;
    virtual void SetDiffMeltingCurves(const TTmMatrix& value) = 0;
    virtual void SetDiffMeltingTemps(const std::vector<double>& value) = 0;
};

struct ITMOutput : Rtl::IInterface {
    TN_INTERFACE(ITMOutput, "{129400E6-C2D8-456C-9195-93DB5B4A1C99}");
    virtual std::string GetCalculationError() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ITMData> GetData(std::int32_t index) = 0;
    virtual bool GetHasCalculationError() = 0;
};

// The writing side of the output; code that holds just an ITMOutput sees no way to add data.
struct ITMOutputImpl : Rtl::IInterface {
    TN_INTERFACE(ITMOutputImpl, "{2B0DB727-62FB-40FF-A0A7-51D37830CA53}");
    // The four leading lists have the same type, so the compiler can't catch a swap. Their order
    // (area, height, Tm, width) differs from the pages of ITmCallingAlgorithm (Tm, width, area,
    // height). The error given here belongs to one position, unlike SetCalculationError.
    virtual void AddData(const std::vector<double>& areas, const std::vector<double>& heights,
                         const std::vector<double>& tms, const std::vector<double>& widths,
                         const std::vector<bool>& shoulders, std::int32_t tmCount, TMeltDetectorCall call,
                         const std::vector<double>& diffMeltingCurve, const std::vector<double>& diffMeltingTemps,
                         std::int32_t position, bool hasData, const std::string& error) = 0;
    virtual void SetCalculationError(const std::string& value) = 0;
};

// The writable output and its reading side together, for tests that build outputs by hand.
struct ITMOutputTestAccess : Rtl::IInterface {
    // Repeats the signatures of ITMOutput and ITMOutputImpl, so one set of overrides can serve all
    // three. A signature changed there has to change here as well.
    TN_INTERFACE(ITMOutputTestAccess, "{6EECF493-920A-4FA2-A1A0-2715397E4D46}");
    virtual std::string GetCalculationError() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ITMData> GetData(std::int32_t index) = 0;
    virtual bool GetHasCalculationError() = 0;
    virtual void AddData(const std::vector<double>& areas, const std::vector<double>& heights,
                         const std::vector<double>& tms, const std::vector<double>& widths,
                         const std::vector<bool>& shoulders, std::int32_t tmCount, TMeltDetectorCall call,
                         const std::vector<double>& diffMeltingCurve, const std::vector<double>& diffMeltingTemps,
                         std::int32_t position, bool hasData, const std::string& error) = 0;
    virtual void SetCalculationError(const std::string& value) = 0;
};

} // namespace MeltModel
