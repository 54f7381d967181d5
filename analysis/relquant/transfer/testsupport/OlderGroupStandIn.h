/*
 * Serves fixed answers to code that asks a group for data, with no calculation behind them. The
 * public fields are the whole state: a test writes them directly, the matching getters hand them
 * back, and the setters for the mode and the two factors write the same fields, so a change made
 * by the code under test can be read afterwards. The remaining members give empty, null or
 * permissive answers, or do nothing. No event handler passed in is kept, so no notification ever
 * comes back.
 */
#pragma once
// A stand-in for the older single-colour group: what its pairings, rows and settings views read of it (factors,
// validity, mode, pairings and the two sides) is what the caller sets. For the tests and benchmarks of the older
// model that exercise a pairing without a whole group.

#include "analysis/relquant/transfer/intZDRelQuantScGroup.h"

#include <string>

namespace RelQuantTransfer::TestSupport {

// Everything else of the group answers as an empty, uncalculated group.
class TStandInGroup : public Rtl::TInterfacedObject, public IRQGroup, public IRQSCGroup {
    TN_CLASS(TStandInGroup, Rtl::TInterfacedObject, IRQSCGroup, IRQGroup)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Stays at not calculated even after Calculate, which does nothing, so a test can't use this
    // state to see that a calculation was requested.
    BaseModel::TEMCalculationState GetCalculationState() override { return BaseModel::csNotCalculated; }
    TRQCalibratorState GetCalibratorState() override { return csNone; }
    Rtl::Intf<IRQResultDisplayList> GetDisplayResults() override { return nullptr; }
    // Derived from the same flag as GetIsValid, so the two agree: Valid = false gives gsNone here
    // and false there.
    TGroupStatus GetGroupStatus() override { return Valid ? gsValid : gsNone; }
    std::string GetInformation() override { return {}; }
    TOnInformationChanged GetOnInformationChanged() override { return {}; }
    // Null, not an empty list; a caller that wants samples has to test the result before using it.
    Rtl::Intf<BaseStore::IEMList> GetPairingSamples() override { return nullptr; }
    Rtl::Intf<IRQResultDisplayList> GetReportDisplayResults() override { return nullptr; }
    Rtl::Intf<BaseModel::ISampleSubset> GetReportSubset() override { return nullptr; }
    Rtl::Intf<IRQGroupSettings> GetSettings() override { return nullptr; }
    // Stored without a range check, so zero or a negative factor reaches the code under test
    // unchanged.
    void SetCorrectionFactor(double value) override { Correction = value; }
    void SetMode(AnalysisModel::TCyclingCalcMode value) override { Mode = value; }
    void SetMultiplicationFactor(double value) override { Multiplication = value; }
    void SetOnCopyExperiment(const TOnCopyExperimentEvent&) override {}
    void SetOnInformationChanged(const TOnInformationChanged&) override {}
    void SetOnNeedAnalysisNotes(const TOnNeedAnalysisNotes&) override {}
    void SetOnNeedIgnoreTemplateCC(const TOnNeedIgnoreTemplateCC&) override {}
    void SetOnNeedPersistenceMgr(const TOnNeedPersistenceMgr&) override {}
    void SetReportSubset(BaseModel::ISampleSubset*) override {}
    void AfterTemplate(IRQGroup*, Rtl::IInterface*) override {}
    void ApplyNewCC(BaseModel::IColorCompensation*) override {}
    void AutoCreatePairings() override {}
    bool CanApplyTemplateGroup(IRQGroup*, Rtl::TStrings*) override { return true; }
    bool CanChangeCorrectionFactor() override { return true; }
    void Calculate() override {}
    void ClearDisplayResults() override {}
    void DeletePairing(std::int32_t) override {}
    bool HasCC() override { return false; }
    void Initialize(IRQExp*, bool) override {}
    bool IsSubsetUsed(BaseModel::ISampleSubset*) override { return false; }
    bool IsValidPolicy(IRQGroup*) override { return true; }
    // Adds nothing to Pairings either; a test that needs pairings fills that list itself.
    Rtl::Intf<IRQPairing> NewPairing() override { return nullptr; }
    void SetDefaultProgram(std::int32_t) override {}
    bool UpdateSampleInformation(IRQExp*, IRQSampleData*, const Rtl::Variant&, const Rtl::Variant&,
                                 TRQSampleProperty) override {
        return false;
    }
    void SelectCC(BaseModel::IColorCompensation*) override {}

    // Both factors start at 1.0, so a ratio multiplied by them stays as it is until a test sets
    // other values.
    double Correction = 1.0, Multiplication = 1.0;
    bool Valid = true, Different = false;
    AnalysisModel::TCyclingCalcMode Mode = AnalysisModel::cmSensitivity;
    // Null until the test assigns it, and the same holds for the two sides below; the getters pass
    // that null on.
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
