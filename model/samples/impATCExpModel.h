#pragma once
// The experiment and sample of the instrument families. The family experiment keeps the run's number of
// positions to seek and the number of sample informations in step with its sample list: samples added or
// deleted set the positions to seek, and a change of the positions to seek resizes the sample information.

#include "model/intDUDuvModel.h"
#include "model/intRun.h"
#include "model/samples/impZDSample.h"
#include "model/samples/intATCExpModel.h"

namespace BaseModel {

// The families' acquisition model objects; the families register their own subclasses.
class TATAcquisition : public TEMAcquisition, public IATAcquisition {
    TN_CLASS(TATAcquisition, TEMAcquisition, IATAcquisition)
    TN_FORWARD_IINTERFACE(TEMAcquisition)
public:
    std::int32_t GetRotorPos() override { return FRotorPos; }
    // No change notification.
    void SetRotorPos(std::int32_t value) override { FRotorPos = value; }

    // IEMAcquisition (both copies)
    std::int32_t GetChannelCount() override { return TEMAcquisition::GetChannelCount(); }
    void UpdateChannelCount(std::int32_t value) override { TEMAcquisition::UpdateChannelCount(value); }
    double GetFluorescence(std::int32_t index) override { return TEMAcquisition::GetFluorescence(index); }
    double GetRawFluorescence(std::int32_t index) override { return TEMAcquisition::GetRawFluorescence(index); }
    void SetRawFluorescence(std::int32_t index, double value) override {
        TEMAcquisition::SetRawFluorescence(index, value);
    }
    double GetGains(std::int32_t index) override { return TEMAcquisition::GetGains(index); }
    void SetGains(std::int32_t index, double value) override { TEMAcquisition::SetGains(index, value); }

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::int32_t FRotorPos = 0;
};

class TATAcquisitionLogItem : public TEMAcquisitionLogItem, public IATAcquisitionLogItem {
    TN_CLASS(TATAcquisitionLogItem, TEMAcquisitionLogItem, IATAcquisitionLogItem)
    TN_FORWARD_IINTERFACE(TEMAcquisitionLogItem)
public:
    // IEMAcquisitionLogItem (both copies)
    double GetTemperature() override { return TEMAcquisitionLogItem::GetTemperature(); }
    void SetTemperature(double value) override { TEMAcquisitionLogItem::SetTemperature(value); }
    double GetTimeStamp() override { return TEMAcquisitionLogItem::GetTimeStamp(); }
    void SetTimeStamp(double value) override { TEMAcquisitionLogItem::SetTimeStamp(value); }
};

class TATSample : public TEMSample, public IATSample {
    TN_CLASS(TATSample, TEMSample, IATSample)
    TN_FORWARD_IINTERFACE(TEMSample)
};

// The experiment's own part that the synchronisation needs: a name, the sample list (a child, streamed as
// "Samples"), the run and the analysis-and-sample information.
class TATExperiment : public TEMNamedObject, public IExperimentDataSource, public IATExperiment {
    TN_CLASS(TATExperiment, TEMNamedObject, IExperimentDataSource, IATExperiment)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    void Constructed() override;
    // Samples hold their list: the list is emptied before the experiment goes, so that both can go.
    void BeforeDestruction() override;

    // IExperimentDataSource
    Rtl::Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override { return FInfo; }
    Rtl::Intf<IBaseRun> GetRun() override { return FRun; }
    Rtl::Intf<IEMList> GetSubsets() override { return nullptr; }

    Rtl::Intf<IEMList> GetSamples() { return FSamples; }
    // A run that is a model object reports its changes to the experiment.
    void SetRun(IBaseRun* run);
    void SetAnlsAndSampleInfo(IAnlsAndSampleInfo* info) { FInfo = info; }
    bool GetSynchronising() const { return FSynchronising; }

    void ApplyDefault() override { TEMNamedObject::ApplyDefault(); }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void OnModifiedHandler(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                           TModificationType type) override;

private:
    Rtl::Intf<IATRunSeekInfo> SeekInfo();
    // The positions to seek become the number of samples.
    void GrowPositions();
    // The sample information follows the positions to seek.
    void FollowPositions();
    template <class F>
    void Synchronise(F&& step);
    bool IsSampleList(Rtl::TObject* obj);

    Rtl::Intf<IEMList> FSamples;
    Rtl::Intf<IBaseRun> FRun;
    Rtl::Intf<IAnlsAndSampleInfo> FInfo;
    bool FSynchronising = false;
};

} // namespace BaseModel
