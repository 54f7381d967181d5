#pragma once
// The quantification vocabulary shared by the quantification analyses: the quantification sample type of a
// sample and channel with its display texts, the interfaces of the quantification sample properties (sample
// type, concentration, Cp range, units) and the efficiency check of user-entered efficiencies.

#include "platform/rtl/Object.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace QuantModel {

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

} // namespace QuantModel
