/*
 * Declares the contracts through which the scanning stages hand curves to one another. A stage is
 * described by an input, a results object holding whole matrices, and an output that serves one
 * data item per position. The normalisation input takes the smoothing and sorting outputs, the
 * shift input takes the normalised output, and the difference and scanning inputs both take the
 * shift output. Outputs are filled row by row through AddData on a separate Impl interface, and
 * read by index. The interfaces hold no state, so the rules noted here bind whoever implements or
 * calls them.
 */
#pragma once
// The interfaces of the gene-scanning calculators: the normalisation ("ScanNormalizeCalculator", and
// "ScanAutoNormalizeCalculator" whose output also carries each sample's call), the temperature shift
// ("ScanTmShiftCalculator"), the difference curves ("DifferenceCalculator"), the scanning
// ("ScanningCalculator") and the scan detector ("ScanDetectCalculator"), with their inputs, results, outputs and
// per-position data. Curves are one row per position; temperatures in degrees Celsius.

#include "analysis/framework/intAnlsCalculator.h"
#include "analysis/melting/grouping/intGroupingAnalysis.h"
#include "analysis/melting/melt/intMeltCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ScanModel {

using TScanVector = std::vector<double>;
using TScanMatrix = std::vector<std::vector<double>>;

// ---- normalisation

struct IScanNormalizeInput : Rtl::IInterface {
    TN_INTERFACE(IScanNormalizeInput, "{AAAE69C5-CAC3-4DEC-8187-D693AB3EAEB5}");
    // The input's own arrays, filled in place after SetCalls and SetPositionsLength.
    virtual MeltModel::TMeltDetectorCallArray& GetCalls() = 0;
    // The reference is not const, so element writes go straight into the array without passing a
    // setter. They belong before the calculation, like the setter calls. SetPositionsLength comes
    // first, because an index beyond the current length is out of range.
    virtual std::vector<std::int32_t>& GetPositions() = 0;
    // Below 0: not set; all four 0: the library finds the windows.
    virtual double GetPostmeltMaxTemp() = 0;
    // The four temperatures are read together. 0, 0, 0, 0 asks for automatic windows, while 70 to
    // 72 before the melt and 85 to 87 after it is a manual choice. A value such as -1 is unset,
    // which differs from 0.
    virtual double GetPostmeltMinTemp() = 0;
    virtual double GetPremeltMaxTemp() = 0;
    virtual double GetPremeltMinTemp() = 0;
    virtual Rtl::Intf<AnalysisModel::ISmoothOutput> GetSmoothOutput() = 0;
    virtual Rtl::Intf<AnalysisModel::ISortMeltDataOutput> GetSortOutput() = 0;
    // Each setter refuses a change once the input was calculated (1129, naming the property).
    virtual void SetCalls(const MeltModel::TMeltDetectorCallArray& value) = 0;
    // Takes only the number of entries. The position values themselves are written afterwards
    // through GetPositions.
    virtual void SetPositionsLength(std::int32_t count) = 0;
    virtual void SetPostmeltMaxTemp(double value) = 0;
    virtual void SetPostmeltMinTemp(double value) = 0;
    virtual void SetPremeltMaxTemp(double value) = 0;
    virtual void SetPremeltMinTemp(double value) = 0;
    // Setters take a plain interface pointer while the getters return an Intf holder, so a caller
    // that has a holder passes its get().
    virtual void SetSmoothOutput(AnalysisModel::ISmoothOutput* value) = 0;
    virtual void SetSortOutput(AnalysisModel::ISortMeltDataOutput* value) = 0;
};

// Carries the whole calculation at once, one matrix row per curve, before it is split into
// per-position items. Getters return copies, so editing a returned matrix changes nothing here
// until it is set again. The values are double, whereas the algorithm object hands its curves over
// as float matrices, so filling this object includes a conversion.
struct IScanNormalizeResults : Rtl::IInterface {
    TN_INTERFACE(IScanNormalizeResults, "{2574A87F-C149-43DC-8385-071743AA7BC3}");
    virtual MeltModel::TMeltDetectorCallArray GetCalls() = 0;
    virtual TScanMatrix GetNormalizedDCurves() = 0;
    virtual TScanMatrix GetNormalizedMeltCurves() = 0;
    // One axis serves all rows: column c of a melt curve belongs to entry c of this vector.
    virtual TScanVector GetNormalizedMeltTemps() = 0;
    // The windows are results as well as inputs, because in automatic mode the input holds only
    // zeros and the library decides the temperatures.
    virtual double GetPostmeltMaxTemp() = 0;
    virtual double GetPostmeltMinTemp() = 0;
    virtual double GetPremeltMaxTemp() = 0;
    virtual double GetPremeltMinTemp() = 0;
    virtual void SetCalls(const MeltModel::TMeltDetectorCallArray& value) = 0;
    virtual void SetNormalizedDCurves(const TScanMatrix& value) = 0;
    virtual void SetNormalizedMeltCurves(const TScanMatrix& value) = 0;
    virtual void SetNormalizedMeltTemps(const TScanVector& value) = 0;
    virtual void SetPostmeltMaxTemp(double value) = 0;
    virtual void SetPostmeltMinTemp(double value) = 0;
    virtual void SetPremeltMaxTemp(double value) = 0;
    virtual void SetPremeltMinTemp(double value) = 0;
};

// One position's share of the results. It has the axis beside both curves, so an item can be read
// without going back to the output. The vectors are returned by value, so fetch them once before a
// loop instead of on every pass.
struct IScanBaseNormalizeData : BaseModel::IBaseOutputData {
    TN_INTERFACE(IScanBaseNormalizeData, "{2BDF5A1F-32ED-485D-8883-8ADA78512B62}");
    virtual TScanVector GetNormalizedMeltCurve() = 0;
    virtual TScanVector GetNormalizedMeltTemps() = 0;
    virtual TScanVector GetNormalizedDCurve() = 0;
};

struct IScanNormalizeData : IScanBaseNormalizeData {
    // Takes the base data interface, so the argument may be another kind of item. As an example of
    // the tolerance, 50.0004 and 50.0010 differ by 0.0006 and count as equal, while 50.000 and
    // 50.002 do not.
    TN_INTERFACE(IScanNormalizeData, "{CADF4FCD-A45B-41C3-BFC8-DDBB4A9C5F87}");
    // Same error text, flag and position, and curves and axis within 0.001.
    virtual bool SameAs(BaseModel::IBaseOutputData* other) = 0;
};

// A sibling of IScanNormalizeData and not derived from it, so code that needs just the curves of
// either kind should work with IScanBaseNormalizeData.
struct IScanAutoNormalizeData : IScanBaseNormalizeData {
    TN_INTERFACE(IScanAutoNormalizeData, "{EE8720F0-11E8-45E8-AE53-1E5B59B1577A}");
    virtual MeltModel::TMeltDetectorCall GetCall() = 0;
};

// The windows apply to the whole run and therefore sit on the output, not on the items. The item
// getter is left to the derived interfaces, because its return type differs between the plain and
// the automatic normalisation.
struct IScanBaseNormalizeOutput : Rtl::IInterface {
    TN_INTERFACE(IScanBaseNormalizeOutput, "{91EA5208-1732-480A-8CA1-074D88073170}");
    virtual std::int32_t GetCount() = 0;
    virtual double GetPostmeltMaxTemp() = 0;
    virtual double GetPostmeltMinTemp() = 0;
    virtual double GetPremeltMaxTemp() = 0;
    virtual double GetPremeltMinTemp() = 0;
    virtual void SetPostmeltMaxTemp(double value) = 0;
    virtual void SetPostmeltMinTemp(double value) = 0;
    virtual void SetPremeltMaxTemp(double value) = 0;
    virtual void SetPremeltMinTemp(double value) = 0;
};

// This is the type the temperature shift input accepts. The automatic output shares only the base
// interface with it and cannot be passed there.
struct IScanNormalizeOutput : IScanBaseNormalizeOutput {
    TN_INTERFACE(IScanNormalizeOutput, "{5EEF392D-E84E-4758-9228-1E967AD5ACB3}");
    virtual Rtl::Intf<IScanNormalizeData> GetNormalizedData(std::int32_t index) = 0;
    // The windows exactly equal, as many items, each the same by the item's SameAs.
    virtual bool SameAs(BaseModel::ICalcOutput* other) = 0;
};

// Derives from the output interface, so one reference can both fill the output and read it. The
// Impl interfaces of the later stages derive from IInterface alone, and reading there needs the
// output interface as well.
struct IScanNormalizeOutputImpl : IScanNormalizeOutput {
    TN_INTERFACE(IScanNormalizeOutputImpl, "{7EB72FAF-8D37-4BF6-B720-03907A6D99E3}");
    // The order is melt curve, axis, derivative. The three vectors share one type, so the compiler
    // will not notice a swap, and the shift output's AddData puts the derivative before the axis.
    // Check the order when moving a call between the stages.
    virtual void AddData(const TScanVector& curve, const TScanVector& temps, const TScanVector& dcurve,
                         std::int32_t position, bool hasData, const std::string& error) = 0;
};

// Repeats the signature of the Impl interface under its own identifier, without inheriting it. A
// changed AddData parameter has to be changed in both.
struct IScanNormalizeOutputTestAccess : Rtl::IInterface {
    TN_INTERFACE(IScanNormalizeOutputTestAccess, "{56F1ED52-6A2F-4564-A4BB-036731DE7800}");
    virtual void AddData(const TScanVector& curve, const TScanVector& temps, const TScanVector& dcurve,
                         std::int32_t position, bool hasData, const std::string& error) = 0;
};

struct IScanAutoNormalizeOutput : IScanBaseNormalizeOutput {
    TN_INTERFACE(IScanAutoNormalizeOutput, "{76D5871D-6CD8-443E-A523-E5CD22C2C4B3}");
    virtual Rtl::Intf<IScanAutoNormalizeData> GetNormalizedData(std::int32_t index) = 0;
};

struct IScanAutoNormalizeOutputImpl : IScanAutoNormalizeOutput {
    TN_INTERFACE(IScanAutoNormalizeOutputImpl, "{2AFFC6C0-DC92-4FD0-AA89-7E642F8B2C1A}");
    // The same order as the plain normalisation, with the detector call placed in front.
    virtual void AddData(MeltModel::TMeltDetectorCall call, const TScanVector& curve, const TScanVector& temps,
                         const TScanVector& dcurve, std::int32_t position, bool hasData, const std::string& error) = 0;
};

struct IScanAutoNormalizeOutputTestAccess : Rtl::IInterface {
    TN_INTERFACE(IScanAutoNormalizeOutputTestAccess, "{BF9B546F-6157-4C98-AEF4-A2EE07358891}");
    virtual void AddData(MeltModel::TMeltDetectorCall call, const TScanVector& curve, const TScanVector& temps,
                         const TScanVector& dcurve, std::int32_t position, bool hasData, const std::string& error) = 0;
};

// ---- temperature shift

struct IScanTmShiftInput : Rtl::IInterface {
    // Holds the normalised output, the calls and the level. Unlike the normalisation input it has
    // no position list of its own.
    TN_INTERFACE(IScanTmShiftInput, "{E67A8C8F-06B9-467C-B593-E804240C29C0}");
    // The input's own array, filled in place after SetCalls.
    virtual MeltModel::TMeltDetectorCallArray& GetCalls() = 0;
    virtual void SetCalls(const MeltModel::TMeltDetectorCallArray& value) = 0;
    virtual Rtl::Intf<IScanNormalizeOutput> GetNormalizedOutput() = 0;
    virtual void SetNormalizedOutput(IScanNormalizeOutput* value) = 0;
    // Below 0: not set; 0 is a level.
    virtual double GetTmShiftLevel() = 0;
    // The algorithm's level runs from 0 to 100, but it reads values between 0 and 1 as a fraction,
    // so 0.5 does not mean half a unit there. Since 0 is a real level, only a negative value can
    // mark it as unset.
    virtual void SetTmShiftLevel(double value) = 0;
};

struct IScanTmShiftResults : Rtl::IInterface {
    TN_INTERFACE(IScanTmShiftResults, "{7ED9C155-13DF-4D28-8240-DB2FC13447E2}");
    virtual TScanMatrix GetShiftedMeltCurves() = 0;
    virtual void SetShiftedMeltCurves(const TScanMatrix& value) = 0;
    virtual TScanMatrix GetShiftedDCurves() = 0;
    virtual void SetShiftedDCurves(const TScanMatrix& value) = 0;
    // There is a single axis for all shifted curves, so the shift shows in the values of the rows
    // and not in separate temperatures for each row.
    virtual TScanVector GetShiftedMeltTemps() = 0;
    virtual void SetShiftedMeltTemps(const TScanVector& value) = 0;
};

struct IScanTmShiftData : BaseModel::IBaseOutputData {
    TN_INTERFACE(IScanTmShiftData, "{A81AB7D0-E159-4804-B411-72E6E6CA97D5}");
    virtual TScanVector GetShiftedMeltCurve() = 0;
    virtual TScanVector GetShiftedDCurve() = 0;
    virtual TScanVector GetShiftedMeltTemps() = 0;
    virtual bool SameAs(BaseModel::IBaseOutputData* other) = 0;
};

struct IScanTmShiftOutput : Rtl::IInterface {
    TN_INTERFACE(IScanTmShiftOutput, "{CD8877EC-3A6F-46A8-B997-E6840F7089C6}");
    virtual Rtl::Intf<IScanTmShiftData> GetShiftedData(std::int32_t index) = 0;
    virtual std::int32_t GetCount() = 0;
    // Accepts the general output interface, so a caller can compare outputs without first finding
    // out their kind.
    virtual bool SameAs(BaseModel::ICalcOutput* other) = 0;
};

struct IScanTmShiftOutputImpl : Rtl::IInterface {
    TN_INTERFACE(IScanTmShiftOutputImpl, "{A880C652-3DB6-459C-9BEC-44CC486A34DE}");
    // Here the derivative comes second and the axis third.
    virtual void AddData(const TScanVector& curve, const TScanVector& dcurve, const TScanVector& temps,
                         std::int32_t position, bool hasData, const std::string& error) = 0;
};

struct IScanTmShiftOutputTestAccess : Rtl::IInterface {
    TN_INTERFACE(IScanTmShiftOutputTestAccess, "{63CAE0EF-4F3D-4984-8B70-A684A442AB57}");
    virtual void AddData(const TScanVector& curve, const TScanVector& dcurve, const TScanVector& temps,
                         std::int32_t position, bool hasData, const std::string& error) = 0;
};

// ---- difference curves

struct IDifferenceInput : Rtl::IInterface {
    TN_INTERFACE(IDifferenceInput, "{8EBD55DA-AA9A-469D-A453-6FE2CF0BEF10}");
    // The row of the base curve among the shift output's curves; below 0: not set.
    virtual std::int32_t GetBasisIndex() = 0;
    // The value is a row and not a sample position. If the shift output's rows hold positions 4, 9
    // and 12, the base curve of position 9 has index 1.
    virtual void SetBasisIndex(std::int32_t value) = 0;
    virtual Rtl::Intf<IScanTmShiftOutput> GetTmShiftOutput() = 0;
    virtual void SetTmShiftOutput(IScanTmShiftOutput* value) = 0;
};

// Only melt curves and their axis are kept at this stage, as it has no derivative curves.
struct IDifferenceResults : Rtl::IInterface {
    TN_INTERFACE(IDifferenceResults, "{75928E44-112E-4A00-A658-E371A677B03E}");
    virtual TScanMatrix GetDifferenceMeltCurves() = 0;
    virtual void SetDifferenceMeltCurves(const TScanMatrix& value) = 0;
    virtual TScanVector GetDifferenceMeltTemps() = 0;
    virtual void SetDifferenceMeltTemps(const TScanVector& value) = 0;
};

struct IDifferenceData : BaseModel::IBaseOutputData {
    TN_INTERFACE(IDifferenceData, "{12F31FAE-3203-4557-AC3B-C2BC7B592ED3}");
    virtual TScanVector GetDifferenceMeltCurve() = 0;
    virtual TScanVector GetDifferenceMeltTemps() = 0;
};

struct IDifferenceOutput : Rtl::IInterface {
    TN_INTERFACE(IDifferenceOutput, "{5838D401-FB7E-4642-A8ED-945F36A9C4A6}");
    virtual Rtl::Intf<IDifferenceData> GetDifferenceData(std::int32_t index) = 0;
    virtual std::int32_t GetCount() = 0;
};

struct IDifferenceOutputImpl : Rtl::IInterface {
    TN_INTERFACE(IDifferenceOutputImpl, "{CBA3ABEF-A7C8-4C56-978E-5312A2C04430}");
    virtual void AddData(const TScanVector& curve, const TScanVector& temps, std::int32_t position, bool hasData,
                         const std::string& error) = 0;
};

struct IDifferenceOutputTestAccess : Rtl::IInterface {
    TN_INTERFACE(IDifferenceOutputTestAccess, "{45CE21FD-DA51-4FD7-A424-4215A2201F2C}");
    virtual void AddData(const TScanVector& curve, const TScanVector& temps, std::int32_t position, bool hasData,
                         const std::string& error) = 0;
};

// ---- scanning

struct IScanningInput : Rtl::IInterface {
    // Samples are named by location, a row of the shift output, and not by position. The included
    // list chooses which rows are grouped, and the standard lists describe known samples among the
    // same rows.
    TN_INTERFACE(IScanningInput, "{67D06980-BAFA-48EB-9000-9B332D811CF3}");
    // Per location of the shift output.
    virtual MeltModel::TMeltDetectorCallArray GetCalls() = 0;
    virtual void SetCalls(const MeltModel::TMeltDetectorCallArray& value) = 0;
    // The live lists: the locations (rows of the shift output) to group, in order; the standards' locations,
    // groups (1-based) and names, parallel to one another.
    virtual std::vector<std::int32_t>& GetIncludedLocations() = 0;
    virtual GroupingModel::TgrStandardMode GetKindOfStandard() = 0;
    // smAutoGroup, smUseInternal or smCanonicalGroup; any other mode is an assertion failure.
    virtual void SetKindOfStandard(GroupingModel::TgrStandardMode value) = 0;
    virtual double GetMaxTemp() = 0;
    virtual void SetMaxTemp(double value) = 0;
    virtual double GetMinTemp() = 0;
    virtual void SetMinTemp(double value) = 0;
    virtual double GetSensitivity() = 0;
    virtual void SetSensitivity(double value) = 0;
    virtual std::vector<std::int32_t>& GetStandardLocations() = 0;
    // Entry i of the three standard lists describes one standard: locations 2 and 5, groups 1 and
    // 2 and two names give two standards. Add or remove entries in all three together, or the
    // later ones no longer match.
    virtual std::vector<std::int32_t>& GetStandardGroups() = 0;
    virtual std::vector<std::string>& GetStandardNames() = 0;
    virtual Rtl::Intf<IScanTmShiftOutput> GetTmShiftOutput() = 0;
    virtual void SetTmShiftOutput(IScanTmShiftOutput* value) = 0;
};

struct IScanningResults : Rtl::IInterface {
    TN_INTERFACE(IScanningResults, "{0B6E3C9D-47A2-4E18-9F5B-6D21C8A0E3F4}");
    // The algorithm reports a place in the analysis's group list, so a value need not be a real
    // group. Outside the canonical mode 7 stands for not grouped, in the canonical mode 3 does. Do
    // not use the number of groups as an upper bound for these values.
    virtual std::vector<std::int32_t> GetGroup() = 0;
    virtual void SetGroup(const std::vector<std::int32_t>& value) = 0;
    virtual std::vector<std::int32_t> GetGroupStandards() = 0;
    virtual void SetGroupStandards(const std::vector<std::int32_t>& value) = 0;
    virtual std::int32_t GetNumGroups() = 0;
    virtual void SetNumGroups(std::int32_t value) = 0;
    virtual std::vector<double> GetScore() = 0;
    virtual void SetScore(const std::vector<double>& value) = 0;
};

struct IScanningData : BaseModel::IBaseOutputData {
    TN_INTERFACE(IScanningData, "{76D9BDAA-72DC-4104-8CBE-3B394B79DC07}");
    virtual std::int32_t GetGroup() = 0;
    virtual double GetScore() = 0;
};

struct IScanningOutput : Rtl::IInterface {
    TN_INTERFACE(IScanningOutput, "{DBF2E738-87F7-4902-A19C-21406491BE65}");
    virtual std::int32_t GetCount() = 0;
    // The sample position standing for each group (-1 where the library named no included sample).
    virtual std::vector<std::int32_t> GetGroupStandards() = 0;
    // In the canonical mode the algorithm names just one standard, so loop over the standards by
    // the length of their own list and not by this number.
    virtual std::int32_t GetNumGroups() = 0;
    virtual Rtl::Intf<IScanningData> GetScanningData(std::int32_t index) = 0;
};

struct IScanningOutputImpl : Rtl::IInterface {
    TN_INTERFACE(IScanningOutputImpl, "{3E5A7C1B-9D24-4F6E-8B03-A7C6D2E15F90}");
    virtual void AddData(std::int32_t group, double score, std::int32_t position, bool hasData,
                         const std::string& error) = 0;
    // Expects sample positions, while the algorithm returns 1-based indexes into the samples it
    // was given. With included samples at positions 3, 7 and 9, index 2 becomes position 7, and an
    // index outside 1 to 3 becomes -1.
    virtual void SetGroupStandards(const std::vector<std::int32_t>& value) = 0;
    virtual void SetNumGroups(std::int32_t value) = 0;
};

struct IScanningOutputTestAccess : Rtl::IInterface {
    TN_INTERFACE(IScanningOutputTestAccess, "{C4F18E2A-6B3D-4A95-8E71-0D9B5A3C2F64}");
    virtual void AddData(std::int32_t group, double score, std::int32_t position, bool hasData,
                         const std::string& error) = 0;
    virtual void SetGroupStandards(const std::vector<std::int32_t>& value) = 0;
    virtual void SetNumGroups(std::int32_t value) = 0;
};

// ---- the scan detector

struct IScanDetectResults : Rtl::IInterface {
    // The derivative curves and the smoothed curves each have their own axis, so neither the
    // lengths nor the temperatures of the two sets may be assumed equal.
    TN_INTERFACE(IScanDetectResults, "{9A2D4E6F-1B38-4C57-A0E9-5F3B7C1D8E26}");
    virtual MeltModel::TMeltDetectorCallArray GetCalls() = 0;
    virtual TScanMatrix GetDiffMeltingCurves() = 0;
    virtual TScanVector GetDiffMeltingTemps() = 0;
    virtual TScanMatrix GetSmoothCurves() = 0;
    virtual TScanVector GetSmoothTemps() = 0;
    virtual void SetCalls(const MeltModel::TMeltDetectorCallArray& value) = 0;
    virtual void SetDiffMeltingCurves(const TScanMatrix& value) = 0;
    virtual void SetDiffMeltingTemps(const TScanVector& value) = 0;
    virtual void SetSmoothCurves(const TScanMatrix& value) = 0;
    virtual void SetSmoothTemps(const TScanVector& value) = 0;
};

// The Tm data's getters come through ITMData of the same object (no peaks).
struct IScanDetectData : Rtl::IInterface {
    // Covers only the smoothed curve. Because this interface does not inherit the Tm data, a
    // reader has to ask the same object for ITMData to reach the rest.
    TN_INTERFACE(IScanDetectData, "{EFCA2F4F-FAAC-4AB7-9B78-0E3E69128548}");
    virtual TScanVector GetSmoothCurve() = 0;
    virtual TScanVector GetSmoothTemps() = 0;
};

struct IScanDetectOutput : Rtl::IInterface {
    TN_INTERFACE(IScanDetectOutput, "{FECC6F19-5E73-4A78-8B1E-88EF69F3DC96}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IScanDetectData> GetData(std::int32_t index) = 0;
};

struct IScanDetectOutputImpl : Rtl::IInterface {
    TN_INTERFACE(IScanDetectOutputImpl, "{6D8B2F0A-3C47-4E91-B5A6-E2F09C7D1B38}");
    // Each curve is followed by its own axis, derivative pair first and smoothed pair second. All
    // four vectors have the same type, so a mixed-up pair still compiles.
    virtual void AddData(MeltModel::TMeltDetectorCall call, const TScanVector& diffCurve, const TScanVector& diffTemps,
                         const TScanVector& smoothCurve, const TScanVector& smoothTemps, std::int32_t position,
                         bool hasData, const std::string& error) = 0;
};

struct IScanDetectOutputTestAccess : Rtl::IInterface {
    TN_INTERFACE(IScanDetectOutputTestAccess, "{B1E37A5C-8F26-4D04-9C3B-7A5E0D2F6C19}");
    virtual void AddData(MeltModel::TMeltDetectorCall call, const TScanVector& diffCurve, const TScanVector& diffTemps,
                         const TScanVector& smoothCurve, const TScanVector& smoothTemps, std::int32_t position,
                         bool hasData, const std::string& error) = 0;
};

} // namespace ScanModel
