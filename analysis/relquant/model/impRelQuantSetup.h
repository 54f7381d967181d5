#pragma once
// The set-up information of a new relative quantification: the quantification type of the genes' subordinate
// analyses (with that type's own set-up), internal or external reference and where an external one comes from,
// the pairing rule, per-target or filter-combination subordinates and the external standard curve. The easy
// set-up chooses fit points, an internal reference and the first amplification program without a dialog. Set-ups
// live while an analysis is created and are never streamed.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/relquant/model/intRelQuantAnalysis.h"

namespace RelQuantModel {

// The run programs of the experiment's run protocol; nil while it has none.
Rtl::Intf<BaseModel::IBaseRunProgramList> RunProgramsOf(BaseModel::IExperimentDataSource* data);

class TRelQuantSetup : public AnalysisModel::TProgramSetupInfo, public IRelQuantSetup {
    TN_CLASS(TRelQuantSetup, AnalysisModel::TProgramSetupInfo, IRelQuantSetup)
    TN_FORWARD_IINTERFACE(AnalysisModel::TProgramSetupInfo)
public:
    void Constructed() override;

    Rtl::Intf<AnalysisModel::IProgramSetupInfo> GetAnalysisSetup() override { return FAnalysisSetup; }
    // The type of the subordinate analyses (not the type this set-up was initialised for).
    Rtl::Intf<BaseModel::IAnalysisType> GetAnalysisType() override { return FQuantType; }
    bool GetManualPairing() override { return true; }
    bool GetMultiTarget() override { return FMultiTarget; }
    TPairingRule GetPairingRule() override { return FPairingRule; }
    Rtl::Intf<BaseModel::IExperimentDataSource> GetReferenceData() override { return FReferenceData; }
    std::int32_t GetReferenceProgramNo() override { return FReferenceProgramNo; }
    Rtl::Intf<BaseModel::ISampleSubset> GetReferenceSubset() override { return FReferenceSubset; }
    TReferenceType GetReferenceType() override { return FReferenceType; }
    bool GetSkipAutoPair() override { return FSkipAutoPair; }
    bool GetUseExternalStdCurve() override { return FUseExternalStdCurve; }
    Rtl::Intf<BaseModel::IAnalysisTypeList> GetValidAnalysisTypes() override { return FValidAnalysisTypes; }
    // Makes the type's own set-up (when it names a set-up class) on this set-up's experiment.
    void SetAnalysisType(BaseModel::IAnalysisType* value) override;
    void SetMultiTarget(bool value) override { FMultiTarget = value; }
    void SetPairingRule(TPairingRule value) override { FPairingRule = value; }
    void SetReferenceData(BaseModel::IExperimentDataSource* value) override { FReferenceData = value; }
    void SetReferenceProgramNo(std::int32_t value) override { FReferenceProgramNo = value; }
    void SetReferenceSubset(BaseModel::ISampleSubset* value) override { FReferenceSubset = value; }
    // An internal reference forgets the external experiment, subset and program.
    void SetReferenceType(TReferenceType value) override;
    void SetSkipAutoPair(bool value) override { FSkipAutoPair = value; }
    void SetUseExternalStdCurve(bool value) override { FUseExternalStdCurve = value; }

protected:
    void DoInitialized() override;
    void DoIsValid(std::string& reasons) override;
    void DoClear(bool notify, bool deep) override;
    // The registered analysis types whose analysis class is a quantification analysis, in registry order.
    void FillValidAnalysisTypes();

    Rtl::Intf<BaseModel::IAnalysisType> FQuantType;
    TReferenceType FReferenceType = rtNotSet;
    bool FMultiTarget = true;
    TPairingRule FPairingRule = prNotSet;
    Rtl::Intf<AnalysisModel::IProgramSetupInfo> FAnalysisSetup;
    Rtl::Intf<BaseModel::IAnalysisTypeList> FValidAnalysisTypes;
    bool FUseExternalStdCurve = false;
    Rtl::Intf<BaseModel::IExperimentDataSource> FReferenceData;
    std::int32_t FReferenceProgramNo = -1;
    Rtl::Intf<BaseModel::ISampleSubset> FReferenceSubset;
    bool FSkipAutoPair = false;
};

class TEasyRelQuantSetup : public TRelQuantSetup {
    TN_CLASS(TEasyRelQuantSetup, TRelQuantSetup)
public:
    void Constructed() override;
    bool GetAutoCreate() override { return true; }
    bool GetManualPairing() override { return false; }

protected:
    // Fit points (left empty when no such type is registered), internal reference, the first program a
    // quantification accepts; EBaseAnalysis 7177 (Warning) when there is none.
    void DoInitialized() override;
};

} // namespace RelQuantModel
