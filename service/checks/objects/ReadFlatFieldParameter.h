#pragma once
// Unit ReadFlatFieldParameter: the flat-field parameters of every filter read from the detection controller,
// shown, traced and compared with the standard values of the instrument's generation. Only the basic
// excitation filter (position 0) carries measured values; that one still holding a standard value is worth a
// warning, any other filter off its standard fails the check.

#include "service/checks/objects/CheckTimer.h"

#include "service/checks/core/FlatFieldParameter.h"
#include "service/checks/objects/CheckFilterNmValues.h"

#include <memory>
#include <string>

namespace CheckObjects {

class TReadFlatFieldParameter : public TObjectCheck {
    TN_CLASS(TReadFlatFieldParameter, TObjectCheck)
public:
    // Already asks the instrument for its software version and filters: they choose the table of standards.
    explicit TReadFlatFieldParameter(int checkNumber);
    ~TReadFlatFieldParameter() override;

    void ExecuteCheck() override;

    // The filter's six parameters, each after one space.
    static std::string GetTraceMessage(const CheckCore::TVktFilter& filter);
    // Every filter's six parameters against the table (all 72, in filter order): the warning of the basic
    // filter, one error per value off its standard; true when no value but the basic filter's was off.
    bool CheckParameterRange(const CheckCore::TVktFilters& filters);

    CheckCore::TEFlatFieldType FlatFieldType() const { return FFlatFieldType; }
    const CheckCore::TFlatFieldParameter& FlatFieldParameter() const { return *FFlatFieldParameter; }

private:
    CheckCore::TEFlatFieldType FFlatFieldType = CheckCore::FlatFieldVKTI;
    std::unique_ptr<CheckCore::TFlatFieldParameter> FFlatFieldParameter;
};

} // namespace CheckObjects
