#pragma once
// The experiment and sample of the instrument families. The family experiment keeps the run's number of
// positions to seek and the number of sample informations in step with its sample list: samples added or
// deleted set the positions to seek, and a change of the positions to seek resizes the sample information.

#include "model/intDUDuvModel.h"
#include "model/intRun.h"
#include "model/samples/impZDSample.h"
#include "model/samples/intATCExpModel.h"

namespace BaseModel {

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
