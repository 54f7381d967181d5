/*
 * Describes two stages that share one pattern: an input with settings, a results interface
 * carrying whole arrays, and an output that hands out one data object per index. The output
 * interfaces have getters only; filling them goes through separate Impl interfaces, so code
 * holding just the reading side cannot change what it reads. Settings and totals such as the
 * window and the number of groups belong to the whole output, not to its items.
 */
#pragma once
// The interfaces of the two genotype calculators: the detector ("S_GenoDetectCalc": validation, smoothing and
// the melt-presence call of every sample) and the genotype calculator ("S_GenoTypeCalc": groups, scores and
// resolutions through the melt-genotyping algorithm), with their inputs, results and outputs.

#include "analysis/melting/melt/intMeltCalculator.h"
#include "analysis/melting/meltgeno/intMeltGeno.h"
#include "model/intDUDuvModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MeltGenoModel {

using TGenoMatrix = std::vector<std::vector<double>>;

struct IGenoDetectInput : Rtl::IInterface {
    TN_INTERFACE(IGenoDetectInput, "{92A171DB-E53F-40E4-8381-55B0EB066AF5}");
    virtual MeltModel::TMeltChemistryType GetChemistry() = 0;
    virtual void SetChemistry(MeltModel::TMeltChemistryType value) = 0;
};

struct IGenoDetectResults : Rtl::IInterface {
    TN_INTERFACE(IGenoDetectResults, "{FAAC4DA8-6B8C-407C-AE95-1E0C5D5CF11C}");
    virtual MeltModel::TMeltDetectorCallArray GetCalls() = 0;
    virtual TGenoMatrix GetDiffMeltingCurves() = 0;
    // One axis for all the curves: the curves are a matrix, the temperatures a single vector.
    // AddData of the detector output, by contrast, takes an axis with every item.
    virtual std::vector<double> GetDiffMeltingTemps() = 0;
    virtual std::vector<double> GetMeltNoise() = 0;
    // Calls, curves and noise are set separately, so whoever fills them must keep the entries in
    // the same sample order.
    virtual void SetCalls(const MeltModel::TMeltDetectorCallArray& value) = 0;
    virtual void SetDiffMeltingCurves(const TGenoMatrix& value) = 0;
    virtual void SetDiffMeltingTemps(const std::vector<double>& value) = 0;
    virtual void SetMeltNoise(const std::vector<double>& value) = 0;
};

// The Tm data's getters come through ITMData of the same object.
struct IGenoDetectData : Rtl::IInterface {
    TN_INTERFACE(IGenoDetectData, "{9DCC70F0-5DDC-405F-BD6D-EC14D78EF621}");
    virtual double GetMeltNoise() = 0;
};

struct IGenoDetectOutput : Rtl::IInterface {
    TN_INTERFACE(IGenoDetectOutput, "{A2A15A2A-4B87-4A9E-AE89-F452E2AFBE5D}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IGenoDetectData> GetData(std::int32_t index) = 0;
};

struct IGenoDetectOutputImpl : Rtl::IInterface {
    TN_INTERFACE(IGenoDetectOutputImpl, "{2B0DB727-62FB-40FF-A0A7-51D37830CA53}");
    // The position is passed as a value of its own and should not be taken for the index that
    // GetData expects. The flag and the error text let an entry be added for a sample that has no
    // usable data.
    virtual void AddData(MeltModel::TMeltDetectorCall call, const std::vector<double>& diffCurve,
                         const std::vector<double>& diffTemps, double noise, std::int32_t position, bool hasData,
                         const std::string& error) = 0;
};

// Its AddData has the same signature as that of IGenoDetectOutputImpl, so a class deriving from
// both serves them with one override. Changing one signature alone breaks that.
struct IGenoDetectOutputTestAccess : Rtl::IInterface {
    TN_INTERFACE(IGenoDetectOutputTestAccess, "{6EECF493-920A-4FA2-A1A0-2715397E4D46}");
    virtual void AddData(MeltModel::TMeltDetectorCall call, const std::vector<double>& diffCurve,
                         const std::vector<double>& diffTemps, double noise, std::int32_t position, bool hasData,
                         const std::string& error) = 0;
};

// The samples and the standard locations are two live lists that must agree: inserting or removing
// a sample ahead of a standard shifts its index, and no method here adjusts the locations. Edits
// to the lists pass through no setter. As the items are not owned, they must be kept alive
// elsewhere while the list is in use.
struct IGenotypeInput : Rtl::IInterface {
    TN_INTERFACE(IGenotypeInput, "{0E68552A-0812-4131-8451-6310C7E38191}");
    virtual bool GetInputFromSubset() = 0;
    // The live list of test samples and standard samples together (IGenotypeInputData items, not owned).
    virtual Rtl::Intf<BaseModel::IEMList> GetInputSamples() = 0;
    virtual std::int32_t GetMaxTemp() = 0;
    virtual std::int32_t GetMinTemp() = 0;
    virtual double GetResThreshold() = 0;
    virtual double GetScoreThreshold() = 0;
    virtual TgtSensitivity GetSensitivity() = 0;
    // The live list of the standard samples' indexes in the input samples.
    virtual std::vector<std::int32_t>& GetStandardLocations() = 0;
    // Each setter refuses a change once the input was calculated (1129).
    virtual void SetInputFromSubset(bool value) = 0;
    // The limits are whole numbers here but doubles in the results and the output. A resulting
    // limit of 71.5 put back through this setter would be cut to 71.
    virtual void SetMaxTemp(std::int32_t value) = 0;
    virtual void SetMinTemp(std::int32_t value) = 0;
    virtual void SetResThreshold(double value) = 0;
    virtual void SetScoreThreshold(double value) = 0;
    virtual void SetSensitivity(TgtSensitivity value) = 0;
};

struct IGenotypeResults : Rtl::IInterface {
    TN_INTERFACE(IGenotypeResults, "{0A7E11DB-C549-4A6A-A785-3734E57FE807}");
    // Group, resolution and score run in parallel, one entry per sample. TMeltTyperAlgorithm reads
    // them from rows of one matrix, but the separate setters here leave it to the caller to keep
    // their lengths equal.
    virtual std::vector<std::int32_t> GetGroup() = 0;
    virtual bool GetInputFromSubset() = 0;
    virtual double GetMaxTemp() = 0;
    virtual double GetMinTemp() = 0;
    virtual std::int32_t GetNumGroups() = 0;
    virtual std::vector<double> GetResolution() = 0;
    virtual std::vector<double> GetScore() = 0;
    virtual TGenoMatrix GetSmoothedMeltCurves() = 0;
    virtual std::vector<std::int32_t> GetStandardLocations() = 0;
    virtual void SetGroup(const std::vector<std::int32_t>& value) = 0;
    virtual void SetInputFromSubset(bool value) = 0;
    virtual void SetMaxTemp(double value) = 0;
    virtual void SetMinTemp(double value) = 0;
    virtual void SetNumGroups(std::int32_t value) = 0;
    virtual void SetResolution(const std::vector<double>& value) = 0;
    virtual void SetScore(const std::vector<double>& value) = 0;
    virtual void SetSmoothedMeltCurves(const TGenoMatrix& value) = 0;
    // The locations have no plain setter, only this method, which takes a whole list.
    // GetStandardLocations returns them by value here, so editing the returned vector changes
    // nothing stored, unlike the live list of IGenotypeInput.
    virtual void AddStandardLocations(const std::vector<std::int32_t>& values) = 0;
};

struct IGenotypeData : Rtl::IInterface {
    TN_INTERFACE(IGenotypeData, "{BABB2141-8B5E-4C82-ACD7-F63CB203F662}");
    virtual std::int32_t GetGroup() = 0;
    virtual double GetResolution() = 0;
    virtual double GetScore() = 0;
    virtual std::vector<double> GetSmoothedCurve() = 0;
};

struct IGenotypeOutput : Rtl::IInterface {
    TN_INTERFACE(IGenotypeOutput, "{F96FAFD6-C404-4013-8493-8A62995CF071}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IGenotypeData> GetGenotypeData(std::int32_t index) = 0;
    virtual double GetMaxTemp() = 0;
    virtual double GetMinTemp() = 0;
    virtual std::int32_t GetNumGroups() = 0;
    // IGenotypeOutputImpl has no method that writes these, so an implementing class supplies them
    // by its own means.
    virtual std::vector<std::int32_t> GetStandardLocations() = 0;
};

struct IGenotypeOutputImpl : Rtl::IInterface {
    TN_INTERFACE(IGenotypeOutputImpl, "{6B816751-742C-48EF-A075-4688CB0DA950}");
    // Resolution comes before score, while the algorithm's matrix has score in row 1 and
    // resolution in row 2. Both are doubles, so swapped arguments compile without complaint.
    virtual void AddData(std::int32_t group, double resolution, double score, const std::vector<double>& curve,
                         std::int32_t position, bool hasData, const std::string& error) = 0;
    virtual void SetMaxTemp(double value) = 0;
    // Spelled with a small t, unlike SetMinTemp of IGenotypeResults; an override must use this
    // exact spelling.
    virtual void SetMintemp(double value) = 0;
    virtual void SetNumGroups(std::int32_t value) = 0;
};

// Offers only part of IGenotypeOutputImpl, with matching signatures: items and the number of
// groups can be set, the temperature window cannot.
struct IGenotypeOutputTestAccess : Rtl::IInterface {
    TN_INTERFACE(IGenotypeOutputTestAccess, "{5DC25C96-D988-4E55-ADDA-28DBD922C250}");
    virtual void AddData(std::int32_t group, double resolution, double score, const std::vector<double>& curve,
                         std::int32_t position, bool hasData, const std::string& error) = 0;
    virtual void SetNumGroups(std::int32_t value) = 0;
};

} // namespace MeltGenoModel
