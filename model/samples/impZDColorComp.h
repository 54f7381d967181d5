#pragma once
// The colour-compensation data set as a model object: one TCCSmoothedDataRec, streamed field by field. Stored
// data sets older than version 4 lack what compensation needs and are refused (1310).

#include "foundation/framework/services/intQblPublisher.h"
#include "model/intChannel.h"
#include "model/samples/impChannel.h"
#include "model/intDUDuvModel.h"
#include "model/samples/intCalculator.h"

#include <vector>

namespace BaseModel {

class TCCSmoothedData : public TEMRoot, public ICCSmoothedData {
    TN_CLASS(TCCSmoothedData, TEMRoot, ICCSmoothedData)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    static std::uint16_t StaticClassVersion() { return 4; }

    void SetAvailableSamples(std::int32_t count, bool value) override;
    BaseRuntime::TtcBooleanArray GetAvailableChannels() override { return FData.CanCompensate; }
    std::int32_t GetChannelCount() override { return FData.CanCompensate.Length(); }
    TCCSmoothedDataRec GetData() override { return FData; }
    void SetData(const TCCSmoothedDataRec& value) override { FData = value; }
    std::int32_t IndexOfDye(const std::string& name) override;

    void Assign(Rtl::TPersistent* source) override;
    void BeforeLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // The two cubes and the can-compensate array are emptied; the dye names stay.
    void DoClear(bool notify, bool deep) override;

private:
    TCCSmoothedDataRec FData;
};

struct ICalculator;
struct IChannelList;

// The warnings of one compensation, put to the subscribers (author "ColorComp", name "Warning"): a subscriber
// that wants the data used sets Handled and UseData.
struct ICCWarningArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(ICCWarningArticle, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E44}");
    virtual bool GetHandled() = 0;
    virtual bool GetUseData() = 0;
    virtual Rtl::TStrings* GetWarnings() = 0;
    virtual void SetHandled(bool value) = 0;
    virtual void SetUseData(bool value) = 0;
};

class TCCWarningArticle : public BaseRuntime::TPubArticle, public ICCWarningArticle {
    TN_CLASS(TCCWarningArticle, BaseRuntime::TPubArticle, ICCWarningArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TCCWarningArticle() = default;
    TCCWarningArticle(const std::string& author, const std::string& name, const std::vector<std::string>& warnings,
                      std::uint32_t articleType);
    ~TCCWarningArticle() override;
    void ChangeArticleType(std::uint32_t t) override { TPubArticle::ChangeArticleType(t); }
    std::string GetAuthor() override { return TPubArticle::GetAuthor(); }
    std::string GetName() override { return TPubArticle::GetName(); }
    std::uint32_t GetArticleType() override { return TPubArticle::GetArticleType(); }
    bool GetHandled() override { return FHandled; }
    bool GetUseData() override { return FUseData; }
    Rtl::TStrings* GetWarnings() override;
    void SetHandled(bool value) override { FHandled = value; }
    void SetUseData(bool value) override { FUseData = value; }

private:
    Rtl::TStrings* FWarnings = nullptr;
    bool FHandled = false;
    bool FUseData = false;
};

// ---- the external colour-compensation object and its channels

// A channel that carries a description of its own (its name when none).
class TDescChannel : public TChannel {
    TN_CLASS(TDescChannel, TChannel)
public:
    std::string GetDescription() override { return FDescription.empty() ? TChannel::GetDescription() : FDescription; }
    void SetDescription(const std::string& value) { FDescription = value; }
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FDescription;
};

class TDescChannelList : public TChannelList {
    TN_CLASS(TDescChannelList, TChannelList)
public:
    Rtl::TClass GetChannelClass() override { return &TDescChannel::StaticClass(); }
};

class TDescDetectionFormat : public TDetectionFormat {
    TN_CLASS(TDescDetectionFormat, TDetectionFormat)
public:
    Rtl::TClass GetChannelClass() override { return &TDescChannel::StaticClass(); }
};

// The dominant channel of a calibration sample (a sample property of the colour-compensation analysis): 0 for
// water, k for the k-th active channel.
struct ICCDominantChannelProperty : Rtl::IInterface {
    TN_INTERFACE(ICCDominantChannelProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E48}");
    virtual std::uint16_t GetDominantChannel() = 0;
    virtual void SetDominantChannel(std::uint16_t value) = 0;
};

// The read side for views and reports (the same object answers IExternalCC and IEMPersistent).
struct IExternalCCDisplay : Rtl::IInterface {
    TN_INTERFACE(IExternalCCDisplay, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E46}");
    virtual std::string GetColorCompID() = 0;
    virtual TFloatCube GetDisplayFlo() = 0;
    virtual TFloatCube GetDisplayTemp() = 0;
    virtual std::string GetExperimentID() = 0;
    virtual std::string GetExperimentName() = 0;
    virtual std::string GetInstrumentVersion() = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual std::string GetSampleName(std::int32_t index) = 0;
    virtual std::string GetSamplePosAsStr(std::int32_t index) = 0;
    virtual std::int32_t GetSamplePosition(std::int32_t index) = 0;
    // "Water" for sample type 0, else the description of channel type - 1.
    virtual std::string GetSampleTypeDescription(std::int32_t index) = 0;
    virtual std::string GetUser() = 0;
};

// The facts of the calibration run and its samples, as the calibration analysis gives them.
struct TExternalCCSample {
    std::string Name;
    std::uint16_t Type = 0; // 0 water, k the dye of the k-th channel
    std::int32_t Position = 0;
    std::string PosAsStr;
};

class TExternalCC : public TEMPersistent, public IExternalCC, public IExternalCCDisplay, public IExternalCCMutable {
    TN_CLASS(TExternalCC, TEMPersistent, IExternalCC, IExternalCCDisplay, IExternalCCMutable)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    static std::uint16_t StaticClassVersion() { return 5; }
    void Constructed() override;

    std::int32_t GetChannelCount() override { return FSmoothedData ? FSmoothedData->GetChannelCount() : 0; }
    Rtl::Intf<IChannelList> GetChannelOverlap(IChannelList* channels) override;
    Rtl::Intf<IChannelList> GetChannels() override { return FChannels; }
    std::string GetChemistryTag() override { return FChemistryTag; }
    Rtl::Intf<ICCSmoothedData> GetSmoothedData() override { return FSmoothedData; }
    double GetInstrumentCalibrationDate() override { return FInstrumentCalibrationDate; }
    std::string GetInstrumentID() override { return FInstrumentID; }
    double GetRunDate() override { return FRunDate; }
    bool GetUniversal() override { return FUniversal; }
    void SetColorCompID(const std::string& value) override;

    std::string GetColorCompID() override { return FColorCompID; }
    TFloatCube GetDisplayFlo() override { return FDisplayFlo; }
    TFloatCube GetDisplayTemp() override { return FDisplayTemp; }
    std::string GetExperimentID() override { return FExperimentID; }
    std::string GetExperimentName() override { return FExperimentName; }
    std::string GetInstrumentVersion() override { return FInstrumentVersion; }
    std::int32_t GetSampleCount() override { return static_cast<std::int32_t>(FSamples.size()); }
    std::string GetSampleName(std::int32_t index) override { return Sample(index).Name; }
    std::string GetSamplePosAsStr(std::int32_t index) override { return Sample(index).PosAsStr; }
    std::int32_t GetSamplePosition(std::int32_t index) override { return Sample(index).Position; }
    std::string GetSampleTypeDescription(std::int32_t index) override;
    std::string GetUser() override { return FUser; }

    void InitFromExperiment(IExperimentDataSource* source, ISampleSubset* subset,
                            BaseRuntime::IIntegerList* samples) override;
    void UpdateDisplayData(const TFloatCube& flo, const TFloatCube& temp) override;
    void SetExperimentName(const std::string& value) override { FExperimentName = value; }
    void SetInstrumentId(const std::string& value) override { FInstrumentID = value; }
    void SetRunDate(double value) override { FRunDate = value; }
    void SetChemistryTag(const std::string& value) override { FChemistryTag = value; }

    // Filling by the calibration analysis (the facts InitFromExperiment takes from a saved experiment).
    void SetCalibrationFacts(const std::string& experimentId, const std::string& user, const std::string& chemistryTag,
                             const std::string& instrumentVersion, double calibrationDate, bool universal);
    void SetSamples(const std::vector<TExternalCCSample>& samples) { FSamples = samples; }

    void BeforeLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    const TExternalCCSample& Sample(std::int32_t index);

    std::string FChemistryTag, FColorCompID, FExperimentID, FExperimentName, FInstrumentID, FInstrumentVersion, FUser;
    double FInstrumentCalibrationDate = 0, FRunDate = 0;
    std::vector<TExternalCCSample> FSamples;
    Rtl::Intf<ICCSmoothedData> FSmoothedData;
    Rtl::Intf<IChannelList> FChannels;
    TFloatCube FDisplayFlo, FDisplayTemp;
    bool FUniversal = false;
    std::uint16_t FLoadingVersion = 5;
};

class TColorCompensation : public TEMRoot, public ICCAnalysisColorCompensation {
    TN_CLASS(TColorCompensation, TEMRoot, ICCAnalysisColorCompensation, IColorCompensation)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    static std::uint16_t StaticClassVersion() { return 5; }
    void Constructed() override;

    bool Calculate(bool ignoreWarnings) override;
    void Initialize(const TCCSmoothedDataRec& data, ISampleSubset* subset, std::uint32_t programNo,
                    IExperimentDataSource* source) override;
    void Initialize(ISampleSubset* subset, IExperimentDataSource* source) override;
    void LoadCompleted(IBaseRun* run, ISampleSubset* subset) override;
    std::int32_t GetChannelCount() override;
    Rtl::Intf<IDetectionFormat> GetDetectionFormat() override { return FDetectionFormat; }
    std::string GetDisplayName() override { return FSourceName + " " + GetSelectedChannelString(); }
    std::string GetId() override { return FSourceID + GetSelectedChannelString(); }
    bool GetIsValid() override { return FIsValid; }
    std::string GetSelectedChannelString() override;
    Rtl::Intf<ICCSmoothedData> GetSmoothedData() override { return FSmoothedData; }
    std::string GetSourceID() override { return FSourceID; }
    std::string GetSourceInstrumentID() override { return FSourceInstrumentID; }
    std::string GetSourceName() override { return FSourceName; }
    bool GetUniversal() override { return FUniversal; }
    TFloatCube GetCompensated(std::int32_t programNo) override;
    bool GetIsChannelCompensated(std::int32_t index) override { return GetRequestedChannels(index); }
    bool GetRequestedChannels(std::int32_t index) override;
    void SetDetectionFormat(IDetectionFormat* format) override;
    void SetMaxPossibleSamples(std::int32_t value) override { FMaxPossibleSamples = value; }
    void SetSubset(ISampleSubset* subset) override;
    void SetUncompensated(IBaseAcquisitionStore* store) override;
    std::string GetExperimentID() override { return FExperimentID; }
    void SetExperimentID(const std::string& value) override { FExperimentID = value; }
    void ClearCalculation() override;
    bool HasCompensatedData(std::int32_t programNo) override;

    void Initialize(IDetectionFormat* format, std::int32_t maxSamples, IExternalCC* external,
                    IChannelList* channels) override;
    void Initialize(Rtl::IInterface* experiment, IExternalCC* external, IChannelList* channels) override;
    Rtl::Intf<IChannelList> CompensatedChannels() override;
    // Source facts as the external object gives them (name, UID, instrument, universal mark).
    void SetSource(const std::string& name, const std::string& id, const std::string& instrumentId, bool universal);
    std::int32_t GetProgramNo() const { return FProgramNo; }
    const std::vector<std::int32_t>& GetProgNos() const { return FProgNos; }

    void Assign(Rtl::TPersistent* source) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void BeforeApplyTemplate(IEMTemplate* aTemplate) override;
    void ClearModified() override;
    void BeforeLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    // Program numbers and cubes after the store and the program (cubes kept by position).
    void Rebuild();
    // The data set, emptied or made.
    ICCSmoothedData* PrepareDataSet();
    Rtl::Intf<ICCSmoothedData> NewDataSet();
    // One program through the compensate calculator; false when the warnings were not accepted.
    bool ComputeProgram(std::int32_t program, TFloatCube& cube, bool& ignoreWarnings);
    // Sample count of the subset's sample list (-1 without a subset).
    std::int32_t SubsetSampleCount();

    std::string FSourceID, FSourceInstrumentID, FSourceName, FExperimentID;
    std::vector<bool> FRequestedChannels;
    Rtl::Intf<ICCSmoothedData> FSmoothedData;
    Rtl::Intf<IBaseAcquisitionStore> FUncompensated;
    Rtl::Intf<ICalculator> FCalculator;
    Rtl::Intf<IChannelList> FCompensatedChannels;
    Rtl::Intf<IDetectionFormat> FDetectionFormat;
    Rtl::Intf<ISampleSubset> FSubset;
    std::int32_t FProgramNo = -1;
    std::vector<TFloatCube> FCompensatedData;
    std::vector<std::int32_t> FProgNos;
    std::int32_t FMaxPossibleSamples = 0;
    bool FIsValid = true;
    bool FUniversal = false;
};

namespace intZDColorComp {
// The compensation of the run made from the external object (channels: nil for every channel the object can
// compensate), computed (the user may be asked about warnings) and added to the list, which owns it.
Rtl::Intf<IColorCompensation> CreateCC(IEMList* list, IBaseRun* run, ISampleSubset* subset, IExternalCC* external,
                                       IChannelList* channels);
// The same for an experiment (an IEMExperiment): its colour-compensation list, run and default subset.
Rtl::Intf<IColorCompensation> CreateCC(Rtl::IInterface* experiment, IExternalCC* external, IChannelList* channels);
// "Water", then the format's active channel names: index k is the numbering of dominant channels.
void buildDominantChannelList(Rtl::TStrings* strings, IDetectionFormat* format);
} // namespace intZDColorComp

} // namespace BaseModel
