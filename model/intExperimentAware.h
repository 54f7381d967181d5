#pragma once
// Objects (panes, mostly) that are handed the experiment they work on.

#include "platform/rtl/Interface.h"

namespace BaseModel {

struct IEMExperiment;

struct IExperimentAware : Rtl::IInterface {
    TN_INTERFACE(IExperimentAware, "{6E0B7C21-4F3A-4D58-9B1E-27C4A9D3E501}");
    virtual Rtl::Intf<IEMExperiment> GetExperiment() = 0;
    // Nil: the object works on no experiment.
    virtual void SetExperiment(IEMExperiment* experiment) = 0;
};

} // namespace BaseModel
