#pragma once
// What the single-colour group adds to the older group: its two sides. The group answers both interfaces.

#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"

namespace RelQuantTransfer {

struct IRQSCGroup : Rtl::IInterface {
    TN_INTERFACE(IRQSCGroup, "{7F8A57BC-BD87-43E5-9DE8-3E99B837440F}");
    virtual Rtl::Intf<IRQSCGroupData> GetReferenceData() = 0;
    virtual std::string GetReferenceExperimentDescription() = 0;
    virtual Rtl::Intf<IRQSCGroupData> GetTargetData() = 0;
    virtual bool SampleExperimentsDifferent() = 0;
};

} // namespace RelQuantTransfer
