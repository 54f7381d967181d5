#pragma once
// The service through which the current relative-quantification analysis reads a stream of the older model: it
// reads the rest of the stream into an older single-colour analysis and converts that onto the current one.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/services/uServiceForward.h"

namespace RelQuantTransfer {

class TRelQuantConversionService : public BaseRuntime::TService, public RelQuantModel::IRelQuantConverter {
    TN_CLASS(TRelQuantConversionService, BaseRuntime::TService, RelQuantModel::IRelQuantConverter)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    // Failures of the older analysis' loading or of the conversion reach the caller; the older analysis goes
    // with its last reference either way.
    void ConvertOldRelQuant(RelQuantModel::IRelQuantAnalysis* analysis, BaseRuntime::IQblStreamReader* reader,
                            Rtl::TObject* owner, std::uint16_t classVersion) override;
};

} // namespace RelQuantTransfer
