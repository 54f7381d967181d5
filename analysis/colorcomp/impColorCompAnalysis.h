#pragma once
// The colour compensation analysis: the user gives every sample of a calibration run its dominant channel (water
// or the channel its dye falls into mainly), the pre-compensation calculator makes the calibration data set of the
// selected program, and the analysis fills a colour-compensation object that later runs apply; on request it also
// makes the external object in which a calibration is saved. The unit also holds the analysis sample, the
// dominant-channel sample property, the filter controller that groups samples by dominant channel and the
// samples' entries of plate views.

#include "analysis/colorcomp/intColorCompAnalysis.h"
#include "analysis/framework/impZDAnalysis.h"
#include "model/samples/impZDColorComp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ColorCompModel {

using BaseModel::TModificationType;

inline constexpr const char* AnalysisName = "Color Compensation Analysis";
inline constexpr const char* DominantChannelPropertyName = "Dominant Channel";

// The detection format of the run's programs (nil without data, run or format).
Rtl::Intf<BaseModel::IDetectionFormat> RunFormatOf(BaseModel::IExperimentDataSource* data);

class TCCDominantChannelProperty : public BaseModel::TSampleProperty, public BaseModel::ICCDominantChannelProperty {
    TN_CLASS(TCCDominantChannelProperty, BaseModel::TSampleProperty, BaseModel::ICCDominantChannelProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleProperty)
public:
    std::uint16_t GetDominantChannel() override { return FDominantChannel; }
    void SetDominantChannel(std::uint16_t value) override;

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void ApplyDefault() override;
    std::string GetAsString() override;
    void SetAsString(const std::string& text) override;
    bool IsValidString(const std::string& text, std::string& message) override;
    bool GetIsDefault() override { return false; }
    void updateDefault() override { FIsDefault = false; }

private:
    Rtl::Intf<BaseModel::IDetectionFormat> Format();
    std::uint16_t FDominantChannel = 0;
};

class TCCSample : public AnalysisModel::TChannelAnalysisSample, public virtual ICCAnalysisSample {
    TN_CLASS(TCCSample, AnalysisModel::TChannelAnalysisSample, ICCAnalysisSample)
    TN_FORWARD_IINTERFACE(AnalysisModel::TChannelAnalysisSample)
public:
    bool GetHasWarning() override { return !FWarning.empty(); }
    std::uint16_t GetSampleType() override;
    std::string GetWarning() override { return FWarning; }
    std::string GetSampleTypeDesc() override;
    // "SampleTypeDesc", read-only: the pane's type column.
    static const Rtl::TPropertyTable& PublishedProperties();

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    // The property is looked up again after the sample's information changed.
    void ClearSampleProperties() override;

private:
    Rtl::Intf<BaseModel::ICCDominantChannelProperty> DominantProperty();
    std::string FWarning;
    Rtl::Intf<BaseModel::ICCDominantChannelProperty> FDominantProperty;
};

class TColorCompAnalysis : public AnalysisModel::TChannelAnalysis,
                           public virtual IColorCompAnalysis,
                           public AnalysisModel::IAnalysisFilterControllerSource {
    TN_CLASS(TColorCompAnalysis, AnalysisModel::TChannelAnalysis, IColorCompAnalysis,
             AnalysisModel::IAnalysisFilterControllerSource)
    TN_FORWARD_IINTERFACE(AnalysisModel::TChannelAnalysis)
public:
    void BeforeDestruction() override;

    // IColorCompAnalysis
    Rtl::Intf<ICCAnalysisSample> GetCCSample(std::int32_t index) override;
    BaseStore::TFloatCube GetCompensatedFluor() override;
    Rtl::Intf<Rtl::IInterface> CreateExternalCC() override;
    bool HasError() override { return FHasError; }
    bool HasRunErrors(Rtl::TStrings* messages) override { return false; }
    bool HasWarnings() override { return FHasWarnings; }
    // IAnalysisFilterControllerSource
    std::int32_t GetCount() override { return 1; }
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> GetItems(std::int32_t index) override;

    Rtl::Intf<AnalysisModel::IAnlsSocketInfoList> GetSocketInfoList();
    Rtl::Intf<BaseModel::ICCAnalysisColorCompensation> GetColorCompensation() { return FColorComp; }
    // The last program of the run in melting-curve or colour-compensation mode; -1 without data or program.
    std::int32_t LastCCProgram();

    std::string GetSampleClass() override { return "CCSample"; }
    bool ValidProgram(BaseModel::IEMRunProgram* program) override;
    bool ValidateConsistency(Rtl::TStrings* messages) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // A template's stream carries no colour-compensation object.
    static constexpr std::uint32_t TemplateOption = 16;

protected:
    void DoCalculate() override;
    void DoInvalidateCalculation() override;
    bool DoPrepare() override;
    bool CanChangeCC() override { return false; }
    void DoSamplePropertyChanged(BaseModel::ISampleProperty* property, const std::string& propertyName,
                                 TModificationType type) override;
    void DoDenominatorChanged() override {}
    void DoNumeratorChanged() override {}

private:
    Rtl::Intf<BaseModel::IDetectionFormat> Format() { return RunFormatOf(ExpData()); }
    // The calibration of the output: the compensation object initialised and calculated.
    void CalibrateFrom(BaseModel::ICalcOutput* output);
    bool FHasError = false;
    bool FHasWarnings = false;
    Rtl::Intf<BaseModel::ICCAnalysisColorCompensation> FColorComp;
    Rtl::Intf<AnalysisModel::IAnlsSocketInfoList> FSocketInfoList;
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> FFilterController;
};

class TColorCompFilterController : public AnalysisModel::TBaseFilterController {
    TN_CLASS(TColorCompFilterController, AnalysisModel::TBaseFilterController)
public:
    std::int32_t GetSampleColor(std::int32_t index) override;
    std::string GetDescription() override { return "Color compensation sample types"; }
    bool RefreshWhenModified(Rtl::TObject* sender, BaseModel::IEMRoot* item, const std::string& propertyName,
                             TModificationType type) override;
    // The filter item of a dominant channel.
    std::int32_t ItemOf(std::uint16_t dominant);

protected:
    void AnalysisChanged() override;
    bool FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) override;
    void HandleAnalysisModifications(Rtl::TObject* sender, BaseModel::IEMRoot* item, const std::string& propertyName,
                                     TModificationType type) override;

private:
    void Rebuild();
    Rtl::Intf<BaseModel::IDetectionFormat> FFormat;
};

class TColorCompInfo : public AnalysisModel::TAnalysisInfo {
    TN_CLASS(TColorCompInfo, AnalysisModel::TAnalysisInfo)
public:
    TColorCompInfo(AnalysisModel::IAnalysisSample* sample, AnalysisModel::IAnalysisFilterController* controller);
    std::int32_t GetCount() override { return FSample ? 2 : 0; }
    Rtl::Intf<BaseModel::ISocketInfoItem> GetSocketItems(std::int32_t index) override;

private:
    Rtl::Intf<ICCAnalysisSample> FSample;
};

class TColorCompInfoList : public AnalysisModel::TAnalysisInfoList {
    TN_CLASS(TColorCompInfoList, AnalysisModel::TAnalysisInfoList)
public:
    using TAnalysisInfoList::TAnalysisInfoList;

protected:
    AnalysisModel::TAnalysisInfoClass GetAnalysisInfoClass() override {
        return &AnalysisModel::TAnalysisInfo::Create<TColorCompInfo>;
    }
};

} // namespace ColorCompModel
