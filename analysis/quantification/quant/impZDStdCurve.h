/*
 * Holds pairs of concentration and crossing point together with the state kept about them: a
 * validity flag, the lowest and highest crossing point, the fit method and a fit error. Pairs are
 * added one at a time or come back from a stream, and validity and fit error are then handed out
 * as last stored, not worked out on request. A base curve carries the pairs and channels, and a
 * derived one adds where they came from. A separate persistent object holds one curve and passes
 * its own name on to it.
 */
#pragma once
// The older stored standard curves ("QuantStdCurve", "BaseQuantStd") and their data object
// ("StandardCurveDataObject"): the pairs, their validity, cached Cp extremes, the anchor standards, the source
// facts, and the streams the store holds them in. A valid curve writes its pairs as compressed double-array chunks
// in text form; every curve also writes them as plain decimal lists, which the store's queries search.

#include "analysis/quantification/quant/intZDStdCurve.h"
#include "model/intDUDuvModel.h"

namespace QuantModel {

class TZDStdCurve : public BaseModel::TEMPersistent, public IZDStdCurve, public IZDStdCurveImpl {
    TN_CLASS(TZDStdCurve, BaseModel::TEMPersistent, IZDStdCurve, IZDStdCurveImpl)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    // Writes the name field directly, so this step raises no change notice; a caller that needs
    // one has to signal it separately.
    void SetNameNoModify(const std::string& name) override { FName = name; }
};

class TEMBaseQuantStdCurve : public TZDStdCurve, public virtual IEMBaseQuantStdCurve {
    TN_CLASS(TEMBaseQuantStdCurve, TZDStdCurve, IEMBaseQuantStdCurve)
    TN_FORWARD_IINTERFACE(TZDStdCurve)
public:
    // Appends the pair, validates all pairs and widens the Cp extremes; the new count.
    std::int32_t AddSample(double concentration, double crossingPoint);
    void AssignSettings(BaseModel::IChannel* numerator, BaseModel::IChannel* denominator) override;
    void SetNumerator(BaseModel::IChannel* value);
    void SetDenominator(BaseModel::IChannel* value);
    // Takes a list of concentrations, but the class keeps a single anchor concentration beside the
    // list of crossing points, so the individual concentrations cannot be read back.
    void DefineAnchorStandards(const std::vector<double>& crossingPoints,
                               const std::vector<double>& concentrations) override;
    double GetConcentration(std::int32_t index) override;
    // Counts the crossing points alone. This equals the number of pairs only while both lists grow
    // together, so code that adds to one must add to the other.
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FCrossingPoints.size()); }
    double GetCrossingPoint(std::int32_t index) override;
    Rtl::Intf<BaseModel::IChannel> GetDenominator() override { return FDenominator; }
    double GetFitError() override { return FFitError; }
    void SetFitError(double value) { FFitError = value; }
    bool GetIsExternal() override { return FIsExternal; }
    // Returns a stored result. Code that changes the pair lists has to validate again, or this
    // answer goes stale.
    bool GetIsValid() override { return FIsValid; }
    TStdCurveMethod GetMethod() override { return FMethod; }
    double GetMinCP() override;
    double GetMaxCP() override;
    Rtl::Intf<BaseModel::IChannel> GetNumerator() override { return FNumerator; }
    // Only the concrete curves know it.
    bool GetUsedColorComp() override;
    void SetIsExternal(bool value) override { FIsExternal = value; }
    // Only stores the choice. The fit error is not reset, so after a change of method it still
    // belongs to the former one until SetFitError is called.
    void SetMethod(TStdCurveMethod value) override { FMethod = value; }
    double GetAnchorConcentration() const { return FAnchorConcentration; }
    const std::vector<double>& GetAnchorCrossingPoints() const { return FAnchorCrossingPoints; }

    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    void Validate();
    TStdCurveMethod FMethod = scmNonLinear;
    double FAnchorConcentration = 0;
    std::vector<double> FAnchorCrossingPoints;
    // Parallel to FCrossingPoints: the same zero-based index in both lists makes up one pair.
    std::vector<double> FConcentrations;
    std::vector<double> FCrossingPoints;
    // The extremes start inverted, the minimum near the largest double and the maximum at the
    // smallest positive one, so without pairs the minimum lies above the maximum. A first crossing
    // point of 24.5 is below 1.7e308 and above 5e-324 and so becomes both. A minimum starting at 0
    // would never move for positive values.
    double FMinCP = 1.7e308;
    double FMaxCP = 5e-324;
    double FFitError = 0;
    Rtl::Intf<BaseModel::IChannel> FNumerator;
    Rtl::Intf<BaseModel::IChannel> FDenominator;
    bool FIsValid = false;
    bool FIsExternal = false;
};

// The source facts are held as plain values, so they can be read without the experiment or
// instrument they describe.
class TEMQuantStdCurve : public TEMBaseQuantStdCurve, public IEMQuantStdCurve {
    TN_CLASS(TEMQuantStdCurve, TEMBaseQuantStdCurve, IEMQuantStdCurve)
    TN_FORWARD_IINTERFACE(TEMBaseQuantStdCurve)
public:
    // LoadFromStream is handed a version, so a change to what SaveToStream writes needs a new
    // number here; otherwise old and new streams cannot be told apart.
    static std::uint16_t StaticClassVersion() { return 2; }
    void AssignSampleInformation(const std::string& experimentName, BaseModel::IColorCompensation* colorComp,
                                 const std::vector<std::string>& sampleNames,
                                 const std::vector<std::string>& samplePositions, BaseModel::IChannel* numerator,
                                 BaseModel::IChannel* denominator, const std::string& instrumentID,
                                 const std::string& analysisNotes, const std::string& chemistryTag,
                                 const std::string& lotNo, const std::string& technician, double runTime) override;
    void AssignCCInformation(BaseModel::IColorCompensation* colorComp) override;
    std::string GetAnalysisNotes() override { return FAnalysisNotes; }
    std::string GetChemistryTag() override { return FChemistryTag; }
    std::string GetColorCompID() override { return FColorCompID; }
    std::string GetColorCompName() override { return FColorCompName; }
    std::string GetInstrumentID() override { return FInstrumentID; }
    std::string GetLotNo() override { return FLotNo; }
    std::string GetOriginatingExperimentName() override { return FExperimentName; }
    double GetOriginatingExperimentRunTime() override { return FRunTime; }
    std::string GetSampleName(std::int32_t index) override;
    std::string GetSamplePosition(std::int32_t index) override;
    std::string GetTechnician() override { return FTechnician; }
    bool GetUsedColorComp() override { return FUsedColorComp; }

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    void TakeColorComp(BaseModel::IColorCompensation* colorComp);
    std::string FExperimentName;
    // Names and positions arrive separately from the pairs, so GetCount() alone does not prove
    // that an entry exists for an index.
    std::vector<std::string> FSampleNames;
    std::vector<std::string> FSamplePositions;
    // Of the colour compensation only this flag, an ID and a name are kept, with no reference to
    // the object itself.
    bool FUsedColorComp = false;
    std::string FColorCompID, FColorCompName, FInstrumentID, FAnalysisNotes;
    double FRunTime = 0;
    std::string FLotNo, FChemistryTag, FTechnician;
};

class TZDStdCurveDataObj : public BaseModel::TEMPersistent, public IZDStdCurveDataObj {
    TN_CLASS(TZDStdCurveDataObj, BaseModel::TEMPersistent, IZDStdCurveDataObj)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    Rtl::Intf<IZDStdCurve> GetStdCurve() override { return FStdCurve; }
    void SetStdCurve(IZDStdCurve* curve) override;
    // Renames the curve held too.
    void SetName(const std::string& value) override;

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // Empty until a curve is set or loaded, so GetStdCurve can return an empty reference.
    Rtl::Intf<IZDStdCurve> FStdCurve;
};

} // namespace QuantModel
