/*
 * Keeps the settings and background statistics of a fluorescence quantification as plain fields,
 * and keeps fit points and a baseline adjustment with each sample. The analysis plugs into its
 * quantification base by overriding hooks: the base says when inputs, curve or program change, and
 * the overrides bring the statistics and the automatic threshold up to date. The background range
 * is stored relative to the first cycle, so the cycle settings and the background settings must be
 * read together. A separate published article carries an analysis and a sample list to whoever
 * listens for the noise band warning.
 */
#pragma once
// The fit-points analysis ("Abs Quant/Fit Points"): the settings of the crossing-point pipeline (cycle range,
// background range, noise band, threshold, number of fit points), the background statistics that set the noise
// band and each sample's background adjustment, the automatic threshold (the one that gives the best standard
// curve), and the calculator "FitPointsCalculator" over them. Concentrations, curve and statistics are the base's.

#include "analysis/quantification/fitpoints/intFitPointsAnalysis.h"
#include "analysis/quantification/fitpoints/intFitPointsCalculator.h"
#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/quantification/quant/impQuantAnalysisSample.h"
#include "foundation/framework/services/intQblPublisher.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace FitPointsModel {

// Direct access for test programs.
struct IFitPointsAnalysisTestAccess : Rtl::IInterface {
    // A separate interface with its own identifier keeps these setters out of IFitPointsAnalysis,
    // so ordinary clients don't see them and a test has to ask for them explicitly.
    TN_INTERFACE(IFitPointsAnalysisTestAccess, "{2202AA4F-0D6C-4A27-B96F-7D447D67097A}");
    virtual double DefaultThreshold() = 0;
    virtual void SetCycleCount(std::int32_t value) = 0;
    virtual void SetStdDev(double value) = 0;
};

// One object serves two views: IFitPointsSample exposes the results and the adjustment, while
// IFitPointsInputData exposes the position and the standard's data. Both read the same state
// inherited from the quantification sample.
class TFitPointsSample : public QuantModel::TQuantAnalysisSample,
                         public virtual IFitPointsSample,
                         public IFitPointsInputData {
    TN_CLASS(TFitPointsSample, QuantModel::TQuantAnalysisSample, IFitPointsSample, IFitPointsInputData)
public:
    ::Rtl::HRESULT QueryInterface(const ::Rtl::TGUID& iid, void** obj) override {
        // Several bases declare the three IInterface methods. These overrides send them all to the
        // one implementation in the sample base, so every interface of the object shares one
        // reference count.
        return TQuantAnalysisSample::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() override { return TQuantAnalysisSample::_AddRef(); }
    std::int32_t _Release() override { return TQuantAnalysisSample::_Release(); }

    // IFitPointsSample
    double GetBaselineAdjustment() override { return FBaselineAdjust; }
    BaseRuntime::TtcFloatMatrix GetFitPoints() override { return FFitPoints; }
    void SetBaselineAdjustment(double value) override;
    // IFitPointsInputData
    bool GetIsStandard() override { return TQuantAnalysisSample::GetIsStandard(); }
    // The qualified call matters here and in the neighbouring getters: without the class name the
    // method would call itself without end.
    std::int32_t GetPosition() override { return TQuantAnalysisSample::GetPosition(); }
    double GetStandard() override { return TQuantAnalysisSample::GetStandard(); }

    void Assign(Rtl::TPersistent* source) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    BaseRuntime::TtcFloatMatrix FFitPoints;
    // Starts slightly above zero, not at zero, so a sample that has not yet been given an
    // adjustment still reports a positive value.
    double FBaselineAdjust = 1e-6;
};

// The setters, the stream methods and the base's hooks all work on the private fields below, while
// most getters just return a field. A change that bypasses the setters therefore shows at once in
// the getters, but nothing that depends on it is refreshed.
class TFitPointsAnalysis : public QuantModel::TBaseQuantAnalysis,
                           public virtual IFitPointsAnalysis,
                           public IFitPointsAnalysisTestAccess {
    TN_CLASS(TFitPointsAnalysis, QuantModel::TBaseQuantAnalysis, IFitPointsAnalysis, IFitPointsAnalysisTestAccess)
public:
    ::Rtl::HRESULT QueryInterface(const ::Rtl::TGUID& iid, void** obj) override {
        return TBaseQuantAnalysis::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() override { return TBaseQuantAnalysis::_AddRef(); }
    std::int32_t _Release() override { return TBaseQuantAnalysis::_Release(); }

    void Constructed() override;
    // Goes with the version tests used when older streams are read, such as the one in
    // UpdateCurveTargets. Raise it when the stored layout changes, and keep reading the earlier
    // layouts.
    std::uint16_t GetClassVersion() override { return 5; }

    // IFitPointsAnalysis
    std::int32_t GetBackgroundOffsetStart() override { return FBackgroundOffsetStart; }
    std::int32_t GetBackgroundOffsetStop() override { return FBackgroundOffsetStop; }
    std::string GetBackgroundRange() override;
    // Turns the stored offset into an actual cycle. With the initial values, first cycle 1 and
    // offsets 1 and 5, the background runs from cycle 2 to cycle 6; moving the first cycle to 3
    // shifts it to 4 to 8 with the offsets unchanged.
    std::int32_t GetBackgroundStart() override { return FBackgroundOffsetStart + FFirstCycle; }
    std::int32_t GetBackgroundStop() override { return FBackgroundOffsetStop + FFirstCycle; }
    std::int32_t GetCycleCount() override { return FCycleCount; }
    bool GetDelayStdDevCalc() override { return FDelayStdDevCalc; }
    std::int32_t GetFirstCycle() override { return FFirstCycle; }
    Rtl::Intf<IFitPointsSample> GetFitPointsSample(std::int32_t index) override;
    std::int32_t GetLastCycle() override { return FLastCycle; }
    double GetLogNoiseband() override;
    double GetLogThreshold() override;
    double GetMinFluor() override { return FMinFluor; }
    double GetMaxFluor() override { return FMaxFluor; }
    std::int32_t GetMinimumCycleRange() override;
    double GetNoiseBand() override { return FNoiseBand; }
    TNoisebandMethod GetNoisebandMethod() override { return FNoisebandMethod; }
    std::int32_t GetNumFitPoints() override { return FNumFitPoints; }
    bool GetShowFitPoints() override { return FShowFitPoints; }
    double GetStandardDeviation() override { return FStdDev; }
    double GetStdDevMultiplier() override { return FStdDevMultiplier; }
    double GetThreshold() override { return FThreshold; }
    TThresholdMethod GetThresholdMethod() override { return FThresholdMethod; }
    void SetDelayStdDevCalc(bool value) override;
    void SetFirstCycle(std::int32_t value) override;
    void SetLastCycle(std::int32_t value) override;
    void SetNoiseBand(double value) override;
    void SetNoisebandMethod(TNoisebandMethod value) override;
    void SetNumFitPoints(std::int32_t value) override;
    void SetShowFitPoints(bool value) override;
    void SetStdDevMultiplier(double value) override;
    void SetThreshold(double value) override;
    void SetThresholdMethod(TThresholdMethod value) override;
    void DataForTesting(Rtl::TStrings* settings, Rtl::TStrings* samples) override;
    // The largest offset still leaves the background stop one cycle before the last. For cycles 1
    // to 40 it is 38, and 38 + 1 gives cycle 39. The result is negative while the last cycle still
    // has its initial -1.
    std::int32_t MaxBackgroundOffset() override { return FLastCycle - FFirstCycle - 1; }
    void SetBackgroundOffset(std::int32_t start, std::int32_t stop) override;
    // The curve method is fixed for this analysis, not a setting: it reports linear whatever the
    // other settings are.
    QuantModel::TStdCurveMethod GetCurveMethod() override { return QuantModel::scmLinear; }
    // IFitPointsAnalysisTestAccess
    double DefaultThreshold() override;
    void SetCycleCount(std::int32_t value) override { FCycleCount = value; }
    // Writes the field alone: the noise band is not recomputed and no change is announced. The
    // same holds for SetCycleCount, which leaves the first and last cycle as they were.
    void SetStdDev(double value) override { FStdDev = value; }

    double GetZeroAdjust() const { return FZeroAdjust; }
    // These single-end setters belong to the class and not to IFitPointsAnalysis, whose clients
    // pass both ends together through SetBackgroundOffset.
    void SetBackgroundOffsetStart(std::int32_t value);
    void SetBackgroundOffsetStop(std::int32_t value);
    void CalculateStdDev();
    // Whether the internal curve's standards make a valid curve; message says why not.
    bool ValidStandards(std::string& message);

    using TBaseQuantAnalysis::Initialize;
    // Declaring this overload would hide the base's other Initialize versions; the using
    // declaration above keeps them callable on this class.
    void Initialize(Rtl::IInterface* setupInfo) override;
    // The text is the class name without its leading T. The compiler can't check it, so renaming
    // the sample class means looking here too.
    std::string GetSampleClass() override { return "FitPointsSample"; }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void BeforeLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;
    void BeforeApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    bool CanApplyTemplate(BaseModel::IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;

protected:
    void DoClear(bool notify, bool deep) override;
    std::string GetCalculatorName() override { return "FitPointsCalculator"; }
    // True for streams of versions up to 4, false from 5 on. The limit is a literal of its own, so
    // raising GetClassVersion does not change which streams are picked.
    bool UpdateCurveTargets(std::uint16_t version) override { return version < 5; }
    void BeforeCalculate() override;
    // The automatic threshold is chosen by the quality of the standard curve, so a change of curve
    // source can make the old choice stale. Switching to an internal curve takes the same step in
    // DoSetInternalCurve.
    void DoApplyExternalStdCurve() override { RefreshAutoThreshold(); }
    void DoSetEfficiency() override;
    void DoSetInternalCurve() override { RefreshAutoThreshold(); }
    void DoSampleIncludedChanged(BaseModel::IEMRoot* sample) override;
    void DoModified(BaseModel::IEMRoot* target, const std::string& propertyName,
                    BaseModel::TModificationType type) override;
    void DoCCChanged() override;
    void DoNumeratorChanged() override;
    void DoDenominatorChanged() override;
    void DoSubsetChanged() override;
    void DoProgramChanged() override;

    void CalcCycleCount();
    void DoCalculateStdDev();
    void UpdateNoiseband();
    bool SetThresholdPrim(double value);
    bool SetNoiseBandPrim(double value);
    void SetStdDevMultiplierPrim(double value);

private:
    // Reports this analysis itself as the changed object, and always as an update, so callers
    // supply only the property name.
    void Announce(const std::string& name) { Modified(AsEMRoot(), name, BaseModel::mtUpdate); }
    void RefreshAutoThreshold();
    std::int32_t SelectedProgram();

    std::int32_t FNumFitPoints = 2;
    TNoisebandMethod FNoisebandMethod = nbAuto;
    TThresholdMethod FThresholdMethod = tmAuto;
    // Noise band and threshold both start at 1.0. They need to stay positive for their logarithms
    // to exist; the logarithm of 1.0 is 0.
    double FNoiseBand = 1.0;
    double FThreshold = 1.0;
    std::int32_t FFirstCycle = 1;
    // The initial -1 lies before the first cycle, so the cycle range is empty until a real last
    // cycle is set.
    std::int32_t FLastCycle = -1;
    // Both offsets count from FFirstCycle and are not cycle numbers; use GetBackgroundStart and
    // GetBackgroundStop for those.
    std::int32_t FBackgroundOffsetStart = 1;
    std::int32_t FBackgroundOffsetStop = 5;
    double FStdDevMultiplier = 12.0;
    bool FShowFitPoints = false;
    double FStdDev = 0;
    double FMaxFluor = 0;
    // Starts close to the largest double, so that any ordinary reading compared with it is smaller
    // and replaces it. Until then the minimum is greater than FMaxFluor, which starts at 0.
    double FMinFluor = 1.7e308;
    double FZeroAdjust = 0;
    std::int32_t FCycleCount = 0;
    bool FDelayStdDevCalc = false;
    // While a stream is read the statistics wait for all of it: the loading decides whether to keep them.
    bool FLoading = false;
    int FRangeAdjustments = 0;
};

// Hands a subscriber the analysis and the sample list together, so it need not look up either one.
class TBackFluorNoisebandWarningArticle : public BaseRuntime::TPubArticle, public IBackFluorNoisebandWarningArticle {
    TN_CLASS(TBackFluorNoisebandWarningArticle, BaseRuntime::TPubArticle, IBackFluorNoisebandWarningArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    // Author and Name are compile-time constants, so code can refer to this article's identity
    // without creating one.
    static constexpr const char* Author = "FitPoints";
    static constexpr const char* Name = "NoiseBandFluor";
    explicit TBackFluorNoisebandWarningArticle(IFitPointsAnalysis* analysis = nullptr);
    Rtl::Intf<IFitPointsAnalysis> GetAnalysis() override { return FAnalysis; }
    Rtl::Intf<AnalysisModel::IAnalysisSampleList> GetSampleList() override { return FSampleList; }

private:
    Rtl::Intf<IFitPointsAnalysis> FAnalysis;
    Rtl::Intf<AnalysisModel::IAnalysisSampleList> FSampleList;
};

} // namespace FitPointsModel
