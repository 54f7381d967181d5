/*
 * Gives the tests a concrete relative quantification analysis in which a few members hold real
 * state while the rest of the interface answers with fixed neutral values or does nothing. A test
 * attaches an experiment with Use, appends gene data with Add, and hands the object to the code
 * under test, which reaches the genes through GetData or VisitData. Requests that this code sends
 * back, such as adding a pair to the results, are not carried out but counted in public fields, so
 * a test can check how often they came.
 */
#pragma once
// A relative quantification analysis of the tests, over an experiment of the analysis tests: it holds real gene
// data, a pairing rule and a replicate statistic, and visits its genes as the analysis does. The results and the
// visitors are driven by it until the analysis itself is built.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/relquant/model/impRelQuantAnalysis.h"


namespace RelQuantTests {

// The pairing rule and the statistic are plain stored values here. Setting them signals no
// modification and does not reach the genes in Data, so a test that needs the genes to follow a
// new statistic has to set it on them itself.
class TStandInAnalysis : public AnalysisKit::TKitProgramAnalysis, public virtual RelQuantModel::IRelQuantAnalysis {
    TN_CLASS(TStandInAnalysis, AnalysisKit::TKitProgramAnalysis, RelQuantModel::IRelQuantAnalysis)
    TN_FORWARD_IINTERFACE(AnalysisKit::TKitProgramAnalysis)
public:
    using TList = Rtl::Intf<RelQuantModel::IRelQuantPairingList>;
    void Use(BaseModel::IExperimentDataSource* data) { SetExpData(data); }
    bool GetAutoCalc() override { return false; }
    // Both factors are fixed at 1 and their setters discard the value: code that sets 2.5 here and
    // reads it back gets 1.
    double GetCorrectionFactor() override { return 1; }
    Rtl::Intf<RelQuantModel::IRelQuantDataList> GetData() override { return Data; }
    RelQuantModel::TRQDisplayOptionsSet GetDisplayOptions() override { return {}; }
    bool GetExtRef() override { return false; }
    std::string GetExtRefName() override { return {}; }
    // The answer is null and not an empty list, as it is for the samples, the quantification type
    // and the results below. Code driven by this class has to test such an answer before using it.
    Rtl::Intf<RelQuantModel::IGeneInfoList> GetGeneInfo() override { return nullptr; }
    bool GetInConversion() override { return false; }
    bool GetManualPairing() override { return false; }
    double GetMultiplicationFactor() override { return 1; }
    bool GetMultiTarget() override { return false; }
    Rtl::Intf<BaseStore::IEMList> GetPairableReferenceSamples() override { return nullptr; }
    Rtl::Intf<BaseStore::IEMList> GetPairableTargetSamples() override { return nullptr; }
    RelQuantModel::TPairingRule GetPairingRule() override { return Rule; }
    TList GetPairings() override { return Pairings; }
    Rtl::Intf<BaseRuntime::IObjectClass> GetQuantType() override { return nullptr; }
    std::string GetQuantTypeDesc() override { return {}; }
    TList GetReportPairings() override { return nullptr; }
    Rtl::Intf<RelQuantModel::IRelQuantResultList> GetReportResults() override { return nullptr; }
    RelQuantModel::TRQResultChartType GetResultChartType() override { return RelQuantModel::ctLinear; }
    Rtl::Intf<RelQuantModel::IRelQuantResultList> GetResults() override { return nullptr; }
    QuantModel::TQuantStatMethod GetStatMethod() override { return StatMethod; }
    void SetCorrectionFactor(double) override {}
    void SetDisplayOptions(RelQuantModel::TRQDisplayOptionsSet) override {}
    void SetInConversion(bool) override {}
    void SetManualPairing(bool) override {}
    void SetMultiplicationFactor(double) override {}
    void SetPairingRule(RelQuantModel::TPairingRule value) override { Rule = value; }
    void SetResultChartType(RelQuantModel::TRQResultChartType) override {}
    void SetStatMethod(QuantModel::TQuantStatMethod value) override { StatMethod = value; }
    void AddPairing(RelQuantModel::IRelQuantPairing*, bool, bool) override {}
    void AddPairToResults(RelQuantModel::IRelQuantPairing*) override { ++PairsAdded; }
    void AutoPair() override {}
    void ClearPairs() override {}
    Rtl::Intf<RelQuantModel::IRelQuantPairing> CopyPairing(RelQuantModel::IRelQuantPairing*) override { return nullptr; }
    Rtl::Intf<RelQuantModel::IRelQuantPairing> CreatePairing(const std::string&) override { return nullptr; }
    void DeletePairing(RelQuantModel::IRelQuantPairing*) override {}
    // Both counts are written although there is nothing to count, so a caller does not go on with
    // whatever its own variables held before.
    void GetCalibratorCount(std::int32_t& targets, std::int32_t& references) override { targets = references = 0; }
    Rtl::Intf<BaseStore::IEMList> GetCalibratorInfo() override { return nullptr; }
    void GetPairableSamples(RelQuantModel::TRelQuantDataType, std::int32_t, BaseModel::ISampleList*) override {}
    Rtl::Intf<RelQuantModel::IRelQuantSampleInfoList> GetSamplesInPairing(RelQuantModel::IRelQuantPairing*) override {
        return nullptr;
    }
    Rtl::Intf<RelQuantModel::IRelQuantPairing> NewBlankPairing() override { return nullptr; }
    void PairingCalibratorChanged(RelQuantModel::IRelQuantPairing*) override { ++CalibratorChanges; }
    void UpdateSubordinateAnalyses() override { ++SubordinateUpdates; }
    void VisitData(RelQuantModel::IRelQuantDataVisitor* visitor, RelQuantModel::IPairingSampleInfoList* samples) override {
        // The visitor gets its opening and closing calls even when there are no genes, so it can
        // set up and finish its state in both cases. Each gene is passed with its index in Data,
        // and the sample list is handed through untouched.
        visitor->BeforeVisit(this);
        for (std::int32_t i = 0; i < Rtl::As<BaseStore::IEMList>(Data)->GetCount(); ++i)
            visitor->VisitData(Data->GetData(i).get(), i, samples);
        visitor->AfterVisit(this);
    }

    // The gene data joins the analysis' list.
    void Add(RelQuantModel::IRelQuantData* data) {
        // The raw pointer is wrapped in an interface holder just for the cast to the root type
        // that the list takes. That holder is a temporary and gives up its reference at the end of
        // the statement.
        Rtl::As<BaseStore::IEMList>(Data)->Add(Rtl::As<BaseStore::IEMRoot>(Rtl::Intf<RelQuantModel::IRelQuantData>(data)).get(), true);
    }
    // Both lists are created by the experiment model while the object is being constructed, so the
    // model service has to be running before a test makes one of these.
    Rtl::Intf<RelQuantModel::IRelQuantDataList> Data{Rtl::As<RelQuantModel::IRelQuantDataList>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantDataList", nullptr, ""))};
    TList Pairings{Rtl::As<RelQuantModel::IRelQuantPairingList>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("PairingList", nullptr, ""))};
    // Nothing resets the three counters. A test that uses one object for several steps has to
    // compare differences or set them back itself.
    int PairsAdded = 0;
    int CalibratorChanges = 0;
    int SubordinateUpdates = 0;
    RelQuantModel::TPairingRule Rule = RelQuantModel::prOneToOne;
    QuantModel::TQuantStatMethod StatMethod = QuantModel::qsMean;
};

} // namespace RelQuantTests
