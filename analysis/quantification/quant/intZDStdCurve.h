#pragma once
// The older stored standard curves: the concentration/crossing-point pairs of a curve's standards with the
// channels they were measured on, where they came from (experiment, run time, instrument, colour compensation,
// notes, batch, chemistry, technician), and the data object that files such a curve ("1.0 Legacy Standard Curve").

#include "analysis/framework/intZDAnalysis.h"
#include "analysis/quantification/quant/intStdCurve.h"
#include "model/intChannel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {
struct IColorCompensation;
}

namespace QuantModel {

TN_DECLARE_NELKO_EXCEPTION(EStdCurve, AnalysisModel::EBaseAnalysis, 7000);
TN_DECLARE_NELKO_EXCEPTION(EStdCurveBadDimensions, EStdCurve, 7000);

// A stored curve of either generation's older classes (a marker).
struct IZDStdCurve : Rtl::IInterface {
    TN_INTERFACE(IZDStdCurve, "{0E6B93C2-5D17-4F8A-A2C4-7B19E5D3F086}");
};

struct IZDStdCurveImpl : Rtl::IInterface {
    TN_INTERFACE(IZDStdCurveImpl, "{0E6B93C2-5D17-4F8A-A2C4-7B19E5D3F087}");
    // The name given without a modification notice.
    virtual void SetNameNoModify(const std::string& name) = 0;
};

struct IEMBaseQuantStdCurve : Rtl::IInterface {
    TN_INTERFACE(IEMBaseQuantStdCurve, "{0E6B93C2-5D17-4F8A-A2C4-7B19E5D3F088}");
    virtual void AssignSettings(BaseModel::IChannel* numerator, BaseModel::IChannel* denominator) = 0;
    // 7087 without crossing points, 7088 without concentrations, 7089 when the counts differ.
    virtual void DefineAnchorStandards(const std::vector<double>& crossingPoints,
                                       const std::vector<double>& concentrations) = 0;
    virtual double GetConcentration(std::int32_t index) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual double GetCrossingPoint(std::int32_t index) = 0;
    virtual Rtl::Intf<BaseModel::IChannel> GetDenominator() = 0;
    virtual double GetFitError() = 0;
    virtual bool GetIsExternal() = 0;
    virtual bool GetIsValid() = 0;
    virtual TStdCurveMethod GetMethod() = 0;
    virtual double GetMinCP() = 0;
    virtual double GetMaxCP() = 0;
    virtual Rtl::Intf<BaseModel::IChannel> GetNumerator() = 0;
    virtual bool GetUsedColorComp() = 0;
    virtual void SetIsExternal(bool value) = 0;
    virtual void SetMethod(TStdCurveMethod value) = 0;
};

struct IEMQuantStdCurve : virtual IEMBaseQuantStdCurve {
    TN_INTERFACE(IEMQuantStdCurve, "{0E6B93C2-5D17-4F8A-A2C4-7B19E5D3F089}");
    // 7082 for an invalid curve; 7083 / 7084 when the names / positions are not one per standard.
    virtual void AssignSampleInformation(const std::string& experimentName, BaseModel::IColorCompensation* colorComp,
                                         const std::vector<std::string>& sampleNames,
                                         const std::vector<std::string>& samplePositions,
                                         BaseModel::IChannel* numerator, BaseModel::IChannel* denominator,
                                         const std::string& instrumentID, const std::string& analysisNotes,
                                         const std::string& chemistryTag, const std::string& lotNo,
                                         const std::string& technician, double runTime) = 0;
    virtual void AssignCCInformation(BaseModel::IColorCompensation* colorComp) = 0;
    virtual std::string GetAnalysisNotes() = 0;
    virtual std::string GetChemistryTag() = 0;
    virtual std::string GetColorCompID() = 0;
    virtual std::string GetColorCompName() = 0;
    virtual std::string GetInstrumentID() = 0;
    virtual std::string GetLotNo() = 0;
    virtual std::string GetOriginatingExperimentName() = 0;
    virtual double GetOriginatingExperimentRunTime() = 0;
    virtual std::string GetSampleName(std::int32_t index) = 0;
    virtual std::string GetSamplePosition(std::int32_t index) = 0;
    virtual std::string GetTechnician() = 0;
};

struct IZDStdCurveDataObj : Rtl::IInterface {
    TN_INTERFACE(IZDStdCurveDataObj, "{0E6B93C2-5D17-4F8A-A2C4-7B19E5D3F08A}");
    virtual Rtl::Intf<IZDStdCurve> GetStdCurve() = 0;
    virtual void SetStdCurve(IZDStdCurve* curve) = 0;
};

} // namespace QuantModel
