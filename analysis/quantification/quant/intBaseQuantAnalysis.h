#pragma once
// The quantification vocabulary shared by the quantification analyses: the quantification sample type of a
// sample and channel with its display texts, the interfaces of the quantification sample properties (sample
// type, concentration, Cp range, units) and the efficiency check of user-entered efficiencies; the
// absolute-quantification analysis as the relative quantification and the panes reach it.

#include "analysis/framework/intZDAnalysis.h"
#include "analysis/quantification/quant/intQuantStatistics.h"
#include "analysis/quantification/quant/intStdCurve.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace QuantModel {

struct IQuantAnalysisSample;

enum TQuantSampleType : std::uint8_t { qsUnknown = 0, qsPosCalibrator = 1, qsNegative = 2, qsStandard = 3 };
TN_ENUM_TYPEINFO(TQuantSampleType, "TQuantSampleType", {"qsUnknown", "qsPosCalibrator", "qsNegative", "qsStandard"})

struct IQuantSampleTypeProperty : Rtl::IInterface {
    TN_INTERFACE(IQuantSampleTypeProperty, "{64F62990-EFDC-4804-87C7-A4F2D8D2E742}");
    virtual TQuantSampleType GetSampleType() = 0;
    virtual void SetSampleType(TQuantSampleType value) = 0;
};

struct IBaseQuantConcProperty : Rtl::IInterface {
    TN_INTERFACE(IBaseQuantConcProperty, "{C9643B02-1E6C-4E40-A732-54C53FB54491}");
    virtual double GetConcentration() = 0;
    // EEMException 7079 (Warning) for a negative value, which is not stored; zero is accepted.
    virtual void SetConcentration(double value) = 0;
};

struct IQuantCpRangeProperty : Rtl::IInterface {
    TN_INTERFACE(IQuantCpRangeProperty, "{B78C193D-2895-4A2F-89A5-C5DB9B338737}");
    virtual std::int32_t GetCp() = 0;
    virtual std::string GetPropertyName() = 0;
    virtual void SetCp(std::int32_t value) = 0;
};

struct IQuantUnitsProperty : Rtl::IInterface {
    TN_INTERFACE(IQuantUnitsProperty, "{D7C2E39F-166E-40BC-BE67-B1652C7993E2}");
    virtual std::int32_t GetMaxUnitsLength() = 0;
    virtual std::string GetUnits() = 0;
    virtual void SetUnits(const std::string& value) = 0;
};

// An amplification efficiency (the factor per cycle) is valid strictly between 1 and 3.
bool ValidEfficiency(double efficiency);
// The same; the message is cleared first and set to the reason when the value is invalid.
bool ValidEfficiency(double efficiency, std::string& message);

struct IBaseQuantAnalysis : virtual AnalysisModel::IChannelAnalysis {
    TN_INTERFACE(IBaseQuantAnalysis, "{EBFEA35A-47D5-439E-A242-8FEA8B5160F7}");
    virtual bool GetExtStdReqAnchor() = 0;
    virtual Rtl::Intf<IQuantAnalysisSample> GetQuantSample(std::int32_t index) = 0;
    // Read under the analysis guard's read lock.
    virtual Rtl::Intf<IStdCurve> GetStandardCurve() = 0;
    virtual Rtl::Intf<IQuantStatList> GetStatistics() = 0;
    virtual TQuantStatMethod GetStatMethod() = 0;
    virtual void SetExtStdReqAnchor(bool value) = 0;
    virtual void SetStatMethod(TQuantStatMethod value) = 0;
    // EBaseAnalysis 7076 (Info) with the reason when the standards of this run do not allow it.
    virtual void ApplyExternalStdCurve(IStdCurve* curve) = 0;
    virtual bool CanApplyExternalStdCurve(std::string& message) = 0;
    virtual bool CanUseEfficiency(std::string& message) = 0;
    // A new curve with this analysis's curve and source facts; EBaseAnalysis 7078 when the curve is not valid.
    virtual void ExtractExternalStdCurve(Rtl::Intf<IStdCurve>& curve) = 0;
    // Over all standards, included or not; 0 and 1.7e308 without any.
    virtual void GetConcentrationRange(double& low, double& high) = 0;
    virtual void Initialize(Rtl::IInterface* setupInfo, BaseModel::IChannelRatio* ratio) = 0;
    // Distinct concentrations (within 0.001 relative) of the included standards.
    virtual std::int32_t StandardConcentrationCount() = 0;
    virtual void UpdateSampleList(bool notify) = 0;
    virtual void UseInRunCurve() = 0;
    // With check set, EBaseAnalysis (number 0, Warning) when CanUseEfficiency fails.
    virtual void UseStandardEfficiency(double efficiency, bool check) = 0;
    virtual TStdCurveMethod GetCurveMethod() = 0;
};

struct IBaseQuantAnalysisConvert : Rtl::IInterface {
    TN_INTERFACE(IBaseQuantAnalysisConvert, "{91B8FDF1-8AAF-40C6-955F-984E10E78449}");
    virtual void CalcStdDeviation() = 0;
};

// Whether a policy object may be applied to an object (the experiment's policy check; declared where it is asked).
struct IPolicyValidation : Rtl::IInterface {
    TN_INTERFACE(IPolicyValidation, "{1343841E-3820-4884-A3C0-8C81C5E931A6}");
    virtual bool IsValidPolicy(Rtl::IInterface* policy) = 0;
};

} // namespace QuantModel
