#pragma once
// The libraries made for this system's analyses: loaded like every run-time library, failing with the
// model's own error class.

#include "model/samples/DLLDynamicLoad.h"

namespace BaseModel {

TN_DECLARE_NELKO_EXCEPTION(EMatLabExpModel, EKORALException, 6000);

class TKoralDynamicDLL : public TMatLabDynamicDLL {
    TN_CLASS(TKoralDynamicDLL, TMatLabDynamicDLL)
protected:
    [[noreturn]] void RaiseLoadError(const std::string& message) override;
    [[noreturn]] void RaiseProcError(const std::string& message) override;
};

} // namespace BaseModel
