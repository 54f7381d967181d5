#pragma once
// The service of the "Melt Curve Genotyping" analysis type ("KORAL_QualMutDetectService").

#include "platform/rtl/Interface.h"

namespace MeltGenoModel {

// The service operations come through IService of the same object.
struct IEMMutDetectService : Rtl::IInterface {
    TN_INTERFACE(IEMMutDetectService, "{F18298B7-4B48-40C6-B3D3-79F70D2DAD81}");
    // Whether the configuration value "AllowFactorII" of the service is the text "1".
    virtual bool GetCanDoFactorII() = 0;
};

} // namespace MeltGenoModel
