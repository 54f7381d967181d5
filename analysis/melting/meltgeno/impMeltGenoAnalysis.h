#pragma once
// The "Melt Curve Genotyping" analysis: the grouping analysis that sorts a channel's samples into genotype groups
// by automatic grouping, by the melt standards of the run or by a stored genotype standard, with its samples, its
// genotype standards and their samples, and its group filter.

#include "analysis/melting/grouping/impGroupingAnalysis.h"
#include "analysis/melting/meltgeno/intMeltGenoAnalysis.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace MeltGenoModel {

class TMeltGenoAnalysis : public GroupingModel::TGroupingAnalysis, public virtual IMeltGenoAnalysis, public IPolicyValidation {
    TN_CLASS(TMeltGenoAnalysis, GroupingModel::TGroupingAnalysis, IMeltGenoAnalysis, IPolicyValidation)
public:
    ::Rtl::HRESULT QueryInterface(const ::Rtl::TGUID& iid, void** obj) override {
        return TGroupingAnalysis::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() override { return TGroupingAnalysis::_AddRef(); }
    std::int32_t _Release() override { return TGroupingAnalysis::_Release(); }

    void Constructed() override;
    std::uint16_t GetClassVersion() override { return 9; }
    // "MinTemp" and "MaxTemp", which the pane's temperature cursors and sliders edit.
    static const Rtl::TPropertyTable& PublishedProperties();

    // IMeltGenoAnalysis
    std::int32_t GetMaxTemp() override { return FMaxTemp; }
    std::int32_t GetMinTemp() override { return FMinTemp; }
    double GetResThreshold() override { return FResThreshold; }
    Rtl::Intf<IGenotypeSample> GetSample(std::int32_t index) override;
    double GetScoreThreshold() override { return FScoreThreshold; }
    TgtSensitivity GetSensitivity() override { return FSensitivity; }
    void SetMaxTemp(std::int32_t value) override;
    void SetMinTemp(std::int32_t value) override;
    void SetResThreshold(double value) override;
    void SetScoreThreshold(double value) override;
    void SetSensitivity(TgtSensitivity value) override;
    Rtl::Intf<GroupingModel::IGroupingStandard> CreateStandard() override;
    void ResetSettings() override;
    void UseStandard(GroupingModel::IGroupingStandard* standard) override;
    // IPolicyValidation: no policy applies to this analysis.
    bool IsValidPolicy(Rtl::IInterface*) override { return false; }

    // Window changes without clamping; false (nothing changed) when the value does not fit the melt data.
    bool SetMinTempImpl(std::int32_t value, bool notify);
    bool SetMaxTempImpl(std::int32_t value, bool notify);
    // "1" up to six groups when numbered, "7" to "9" with the high sensitivity, then "Unknown" and "Negative".
    void CreateDefaultGroups(bool addNumbered);

    std::string GetInformation() override;
    std::string GetSampleClass() override { return "GenoSample"; }
    void Initialize(Rtl::IInterface* setupInfo) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    bool ReadyToCalculate(std::string& reason) override;

protected:
    void DoClear(bool notify, bool deep) override;
    void DoCalculate() override;
    void DoInvalidateCalculation() override;
    void DoCCChanged() override;
    void DoDenominatorChanged() override;
    void DoNumeratorChanged() override;
    GroupingModel::TGroupingFilterControllerClass GetGroupingFilterControllerClass() override;
    std::uint16_t GetGroupVersion() override { return 4; }

private:
    void Announce(const std::string& name) { Modified(AsEMRoot(), name, BaseModel::mtUpdate); }
    void InvalidateStandard();
    // The melt data range rounded to whole degrees (halves to the even neighbour).
    std::int32_t MinR();
    std::int32_t MaxR();
    void CheckGenotypes(bool raise, std::string* reason);
    // Read on the calculation thread while the main thread may set them.
    std::atomic<std::int32_t> FMaxTemp{INT_MAX};
    std::atomic<std::int32_t> FMinTemp{0};
    std::atomic<double> FResThreshold{0.1};
    std::atomic<double> FScoreThreshold{0.7};
    std::atomic<TgtSensitivity> FSensitivity{gsNormal};
    // Whether SetCalcInputs hands the genotype calculator every sample (the second pass) or the standards and
    // controls only (the first); the calculation thread's alone.
    bool FIncludeAllSamples = false;
};

class TGenotypeSample : public GroupingModel::TGroupingSample, public virtual IGenotypeSample, public IGenotypeInputData {
    TN_CLASS(TGenotypeSample, GroupingModel::TGroupingSample, IGenotypeSample, IGenotypeInputData)
    TN_FORWARD_IINTERFACE(GroupingModel::TGroupingSample)
public:
    // IGenotypeInputData
    MeltModel::TMeltDetectorCall GetCall() override { return TGroupingSample::GetCall(); }
    std::vector<double> GetDiffMeltingCurve() override { return GetDiffMeltingCurves(); }
    std::vector<double> GetDiffMeltingTemps() override { return TGroupingSample::GetDiffMeltingTemps(); }
    std::vector<double> GetHeights() override { return FHeights; }
    std::vector<double> GetMeltingCurve() override { return TGroupingSample::GetMeltingCurve(); }
    double GetMeltNoise() override { return FMeltNoise; }
    std::int32_t GetPosition() override { return TGroupingSample::GetPosition(); }
    std::vector<double> GetSmoothedMeltingCurve() override { return FSmoothedMeltingCurve; }
    std::vector<double> GetTms() override { return TGroupingSample::GetTms(); }

    void Assign(Rtl::TPersistent* source) override;
    std::uint16_t GetClassVersion() override { return 2; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void ClearCalculations() override;

protected:
    std::string GetGenoPropName() override { return "Melt Geno Genotype"; }
    std::string GetSampleTypePropName() override { return "Melt Geno Sample Type"; }

private:
    std::vector<double> FSmoothedMeltingCurve;
    std::vector<double> FHeights;
    double FMeltNoise = 0;
};

class TGenotypeStandardSample : public GroupingModel::TGroupingStandardSample,
                                public IGenotypeStandardSample,
                                public IGenotypeInputData {
    TN_CLASS(TGenotypeStandardSample, GroupingModel::TGroupingStandardSample, IGenotypeStandardSample, IGenotypeInputData)
    TN_FORWARD_IINTERFACE(GroupingModel::TGroupingStandardSample)
public:
    // IGenotypeInputData; a standard has no call of its own.
    MeltModel::TMeltDetectorCall GetCall() override { return MeltModel::mdcNone; }
    std::vector<double> GetDiffMeltingCurve() override { return TGroupingStandardSample::GetDiffMeltingCurve(); }
    std::vector<double> GetDiffMeltingTemps() override { return TGroupingStandardSample::GetDiffMeltingTemps(); }
    std::vector<double> GetHeights() override { return FHeights; }
    std::vector<double> GetMeltingCurve() override { return TGroupingStandardSample::GetMeltingCurve(); }
    double GetMeltNoise() override { return FMeltNoise; }
    std::int32_t GetPosition() override { return TGroupingStandardSample::GetPosition(); }
    std::vector<double> GetSmoothedMeltingCurve() override { return FSmoothedMeltingCurve; }
    std::vector<double> GetTms() override { return FTms; }

    // "Name", "PosAsStr", "Position", "Genotype": what the standard's sample list shows.
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    std::uint16_t GetClassVersion() override { return 3; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::vector<double> FSmoothedMeltingCurve;
    std::vector<double> FTms;
    std::vector<double> FHeights;
    double FMeltNoise = 0;
};

class TGenotypeStandard : public GroupingModel::TGroupingStandard {
    TN_CLASS(TGenotypeStandard, GroupingModel::TGroupingStandard)
public:
    // The external-standard data answer for the standard as IExternalStandard.
    ::Rtl::HRESULT QueryInterface(const ::Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return TGroupingStandard::_AddRef(); }
    std::int32_t _Release() override { return TGroupingStandard::_Release(); }

    void Constructed() override;
    std::uint16_t GetClassVersion() override { return 4; }
    Rtl::Intf<AnalysisModel::IExternalStandard> GetExtData() { return FExtData; }
    void Assign(Rtl::TPersistent* source) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    Rtl::Intf<BaseModel::IEMRoot> CreateStandardSample(const std::string& name) override;

private:
    Rtl::Intf<AnalysisModel::IExternalStandard> FExtData;
};

class TMeltGenoAnlsFilterController : public GroupingModel::TGroupingAnlsFilterController {
    TN_CLASS(TMeltGenoAnlsFilterController, GroupingModel::TGroupingAnlsFilterController)
public:
    std::string GetDescription() override { return "Melt Curve Genotyping results"; }
};

} // namespace MeltGenoModel
