#pragma once
// The interfaces of the manual Tm calculator ("TMEditCalc"): its input (the user's Tm values and the positions to
// refit), the per-position data of a refit and its output list, and the error of a refit that does not match the
// user's values.

#include "analysis/melting/melt/intMeltCalculator.h"
#include "model/samples/intCalculator.h"

#include <cstdint>
#include <vector>

namespace TmCallModel {

TN_DECLARE_NELKO_EXCEPTION(EManualTMError, BaseModel::ECalcException, 7102);

struct ITMEditingInput : Rtl::IInterface {
    TN_INTERFACE(ITMEditingInput, "{1A437AA3-7663-4371-8F8B-BB2C650F3BB0}");
    virtual std::vector<double> GetManualTms() = 0;
    virtual std::vector<std::int32_t> GetPositions() = 0;
    virtual bool GetUseShoulders() = 0;
    // Refused once the input was used in a calculation (1129).
    virtual void SetManualTms(const std::vector<double>& values) = 0;
    virtual void SetPositions(const std::vector<std::int32_t>& values) = 0;
    virtual void SetUseShoulders(bool value) = 0;
};

struct ITMEditingData : virtual MeltModel::IBaseTMData {
    TN_INTERFACE(ITMEditingData, "{5197959E-B562-4B94-A0BD-539C5CF6E7C9}");
    // The Tms the refit settled on for this position.
    virtual std::vector<double> GetUserTMs() = 0;
};

struct ITMEditingOutput : Rtl::IInterface {
    TN_INTERFACE(ITMEditingOutput, "{5A532654-967B-4102-B1AA-C7C2263A3EFB}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ITMEditingData> GetData(std::int32_t index) = 0;
};

struct ITMEditingOutputImpl : Rtl::IInterface {
    TN_INTERFACE(ITMEditingOutputImpl, "{387A3048-A450-4925-89D1-CE60533C32DA}");
    virtual void AddData(const std::vector<double>& areas, const std::vector<double>& heights,
                         const std::vector<double>& userTms, const std::vector<double>& widths,
                         const std::vector<bool>& shoulders, std::int32_t tmCount, std::int32_t position) = 0;
};

// The writable output and its reading side together, for tests that build outputs by hand.
struct ITMEditingOutputTestAccess : Rtl::IInterface {
    TN_INTERFACE(ITMEditingOutputTestAccess, "{BB392295-1C3D-4A08-99F4-D43F11FBAC6F}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ITMEditingData> GetData(std::int32_t index) = 0;
    virtual void AddData(const std::vector<double>& areas, const std::vector<double>& heights,
                         const std::vector<double>& userTms, const std::vector<double>& widths,
                         const std::vector<bool>& shoulders, std::int32_t tmCount, std::int32_t position) = 0;
};

} // namespace TmCallModel
