#pragma once
// The single-colour group as its pairings, display rows and settings views see it: its two sides. Only what those
// read is declared here; the group class brings the rest.

#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"

namespace RelQuantTransfer {

struct IRQSCGroup : IRQGroup {
    TN_INTERFACE(IRQSCGroup, "{7F8A57BC-BD87-43E5-9DE8-3E99B837440F}");
    virtual Rtl::Intf<IRQSCGroupData> GetReferenceData() = 0;
    virtual std::string GetReferenceExperimentDescription() = 0;
    virtual Rtl::Intf<IRQSCGroupData> GetTargetData() = 0;
    virtual bool SampleExperimentsDifferent() = 0;
};

} // namespace RelQuantTransfer
