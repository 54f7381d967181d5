#pragma once
// The experiment kit's contracts as the object files know them: a kit that is sealed makes experiments that are
// checked against its templates, and a kit travels unsealed.

#include "platform/rtl/Object.h"

namespace BaseModelSupport {

// The kit (the object answers IEMPersistent as well).
struct IEMExperimentKit : Rtl::IInterface {
    TN_INTERFACE(IEMExperimentKit, "{4E0B7A31-6C25-4D8E-9F13-2A7C5B9E1D01}");
    virtual bool GetSealedKit() = 0;
};

struct IEMExperimentKitEx : IEMExperimentKit {
    TN_INTERFACE(IEMExperimentKitEx, "{4E0B7A31-6C25-4D8E-9F13-2A7C5B9E1D02}");
    // Stored without a change report.
    virtual void SetSealedKit(bool value) = 0;
};

} // namespace BaseModelSupport
