#pragma once
// What a run tells about itself for printing, for those above the instrument model that cannot see its runs:
// when it started (0 before its start) and the test and lot it ran.

#include "platform/rtl/Interface.h"

#include <string>

namespace BaseModel {

struct IRunFacts : Rtl::IInterface {
    TN_INTERFACE(IRunFacts, "{5E0C7A12-3B64-4F1D-A2C9-7D18E6B40F53}");
    virtual double GetStartTime() = 0;
    virtual std::string GetTestID() = 0;
    virtual std::string GetLotNo() = 0;
};

} // namespace BaseModel
