#pragma once
// A stand-in for the older single-colour group, whose class comes with the older analysis: what its pairings, rows
// and settings views read of it (factors, validity, mode, pairings and the two sides) is what the caller sets.
// For the tests and benchmarks of the older model.

#include "analysis/relquant/transfer/intZDRelQuantScGroup.h"

#include <string>

namespace RelQuantTransfer::TestSupport {

class TStandInGroup : public Rtl::TInterfacedObject, public IRQSCGroup {
    TN_CLASS(TStandInGroup, Rtl::TInterfacedObject, IRQSCGroup, IRQGroup)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    double Correction = 1.0, Multiplication = 1.0;
    bool Valid = true, Different = false;
    AnalysisModel::TCyclingCalcMode Mode = AnalysisModel::cmSensitivity;
    Rtl::Intf<IRQPairingList> Pairings;
    Rtl::Intf<IRQSCGroupData> Target, Reference;
    double GetCorrectionFactor() override { return Correction; }
    bool GetIsValid() override { return Valid; }
    AnalysisModel::TCyclingCalcMode GetMode() override { return Mode; }
    double GetMultiplicationFactor() override { return Multiplication; }
    Rtl::Intf<IRQPairingList> GetPairings() override { return Pairings; }
    Rtl::Intf<IRQSCGroupData> GetReferenceData() override { return Reference; }
    std::string GetReferenceExperimentDescription() override { return {}; }
    Rtl::Intf<IRQSCGroupData> GetTargetData() override { return Target; }
    bool SampleExperimentsDifferent() override { return Different; }
};

} // namespace RelQuantTransfer::TestSupport
