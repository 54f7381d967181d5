#pragma once
// The quantification analysis sample ("QuantSampleB"): takes a cycling data item (call, Cp, Cp state and the
// status codes "?", "<", ">") or a standard-curve data item (concentration, "E" when extrapolated) for its
// position; streams and summarises its results. Its sample information items and the text-export style sheet of
// the quantification results.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/quantification/quant/intQuantAnalysisSample.h"

#include <cstdint>
#include <string>

namespace QuantModel {

class TQuantAnalysisSample : public AnalysisModel::TChannelAnalysisSample,
                             public virtual IQuantAnalysisSample,
                             public IQuantAnalysisSampleConvert,
                             public IStdCurveSampleSource {
    TN_CLASS(TQuantAnalysisSample, AnalysisModel::TChannelAnalysisSample, IQuantAnalysisSample,
             IQuantAnalysisSampleConvert, AnalysisModel::IStdSampleSource, IStdCurveSampleSource)
    TN_FORWARD_IINTERFACE(AnalysisModel::TChannelAnalysisSample)
public:
    // The results and settings readable by name.
    static const Rtl::TPropertyTable& PublishedProperties();
    double GetCalculatedConcentration() override { return FCalculatedConcentration; }
    bool GetCalculatedConcUncertain() override;
    AnalysisModel::TPCRDetectorCall GetCall() override { return FCall; }
    double GetConcentration() override;
    TConcentrationState GetConcentrationState() override { return FConcentrationState; }
    double GetCp() override { return FCp; }
    AnalysisModel::TCpState GetCpState() override { return FCpState; }
    bool GetCpUncertain() override { return FCpUncertain; }
    bool GetIsStandard() override { return GetSampleType() == qsStandard; }
    bool GetIsValidStandard() override;
    std::int32_t GetReplicateOf() override;
    TQuantSampleType GetSampleType() override;
    std::string GetTargetName() override;
    bool IsValidPolicy(bool included) override;
    // IStdCurveSampleSource: the sample as a standard of the analysis's own curve.
    bool GetIsIncluded() override { return TChannelAnalysisSample::GetIsIncluded(); }
    std::int32_t GetPosition() override { return TChannelAnalysisSample::GetPosition(); }
    std::string GetPosAsStr() override { return TChannelAnalysisSample::GetPosAsStr(); }
    std::string GetSampleTypeDesc() override;
    void ClearSampleProperties() override;
    void ClearCalculations() override;
    // The concentration property's value whatever the sample type; 0 without the property.
    double GetStandard();

    void SetCall(AnalysisModel::TPCRDetectorCall value) override;
    void SetCp(double value) override;
    void SetCpState(AnalysisModel::TCpState value) override;

    void Assign(Rtl::TPersistent* source) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    std::uint16_t GetClassVersion() override { return 2; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

private:
    void LookupQuantProperties();

    double FCalculatedConcentration = 0;
    TConcentrationState FConcentrationState = csNormal;
    double FCp = 0;
    std::uint8_t FCrossingPointStatus = 0;
    AnalysisModel::TPCRDetectorCall FCall = AnalysisModel::pdcNotCalculated;
    AnalysisModel::TCpState FCpState = AnalysisModel::cpsNone;
    bool FCpUncertain = false;
    bool FPropertiesLooked = false;
    Rtl::Intf<IBaseQuantConcProperty> FConcProperty;
    Rtl::Intf<IQuantSampleTypeProperty> FSampleTypeProperty;
    Rtl::Intf<BaseModel::IProperty> FTargetNameProperty;
};

// Five items for a quantification sample: "Sample name", "Cp", "Conc", "Sample type", "Std Conc"; none otherwise.
class TQuantInfo : public AnalysisModel::TAnalysisInfo {
    TN_CLASS(TQuantInfo, AnalysisModel::TAnalysisInfo)
public:
    TQuantInfo(AnalysisModel::IAnalysisSample* sample, AnalysisModel::IAnalysisFilterController* controller);
    std::int32_t GetCount() override { return FSample ? 5 : 0; }
    // Another index is a range error.
    Rtl::Intf<BaseModel::ISocketInfoItem> GetSocketItems(std::int32_t index) override;

private:
    Rtl::Intf<IQuantAnalysisSample> FSample;
};

class TQuantInfoList : public AnalysisModel::TAnalysisInfoList {
    TN_CLASS(TQuantInfoList, AnalysisModel::TAnalysisInfoList)
public:
    using TAnalysisInfoList::TAnalysisInfoList;

protected:
    AnalysisModel::TAnalysisInfoClass GetAnalysisInfoClass() override {
        return &AnalysisModel::TAnalysisInfo::Create<TQuantInfo>;
    }
};

// The XSL style sheet of the tab-separated text export of an analysis's quantification results; root is the
// summary root of the analysis (its class name).
std::string BaseQuantBatchXSL(const std::string& root);
// Its header: one line of the thirteen tab-separated captions of those results.
const std::string& BaseQuantHeaderXSL();

} // namespace QuantModel
