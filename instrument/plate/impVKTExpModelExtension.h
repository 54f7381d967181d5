#pragma once
// The plate family's model extension service ("VKT_Experiment_Model"): the family's classes and limits, the
// temperature limits of the active plate instrument's block type, the defaults taken from the configuration, and
// the two stored containers ("VKT Detection Formats", "VKT Block Types") kept in step with the configuration at
// each login and on a new database.

#include "instrument/plate/intVKTExpModel.h"
#include "model/impExpModelExtension.h"

#include <cstdint>
#include <string>

namespace BaseModel {
struct IDetectionFormatList;
}

namespace VKTModel::impVKTExpModelExtension {

using namespace intVKTExpModel;

// The run module's start and stop (the plate run's unit registers them when it is built; until then nothing runs).
using TRunModuleProc = void (*)(Rtl::IInterface* aService);
void SetRunModuleProcs(TRunModuleProc aInit, TRunModuleProc aUnload);
// The run module's set-up of the detection formats, given the loaded detection-format container.
void SetRunModuleFormatsProc(TRunModuleProc aInitFormats);

class TVKTExpModelExtension : public BaseModel::TExpModelExtension, public IVKTExpModelExtension {
    TN_CLASS(TVKTExpModelExtension, BaseModel::TExpModelExtension, IVKTExpModelExtension, BaseStore::IExpModelExtension)
    TN_FORWARD_IINTERFACE(BaseModel::TExpModelExtension)
public:
    TVKTExpModelExtension();

    // IExpModelExtension
    Rtl::TClass GetExperimentClass() override;
    Rtl::Intf<BaseRuntime::IObjectClass> GetExperimentObjectClass() override;
    Rtl::Intf<BaseRuntime::IObjectClass> GetInstrumentObjectClass() override;
    Rtl::Intf<BaseRuntime::IObjectClass> GetSampleObjectClass() override;
    bool GetAllowAnalysisOnAbort() override { return false; }
    bool GetAllowAnalysisOnError() override { return false; }
    std::int32_t GetMaxChannelCount() override { return 6; }
    std::int32_t GetMaxSampleCount() override { return 384; }
    std::int32_t GetMinSampleCount() override { return 1; }
    double GetMaxRealSlopeUp() override;
    double GetMaxRealSlopeDown() override;
    double GetOvershootUpDelay() override;
    double GetOvershootDownDelay() override;
    // The value named by the name without blanks in "MinTargetTemps"; 37 when missing or not a number.
    std::int32_t GetMinTargetTemp(const std::string& name) override;
    // A plate instrument with the first block type of at least that many samples.
    Rtl::Intf<Rtl::IInterface> AcquireImportInstrument(BaseStore::IPersistenceMgr* mgr, std::int32_t sampleCount,
                                                       std::int32_t unused);
    using BaseModel::TExpModelExtension::AcquireImportInstrument;

    // IVKTExpModelExtension
    Rtl::Intf<IBlockTypeContainer> GetBlockTypeContainer() override { return FBlockTypeContainer; }
    double GetMinAcqPerDegree() override { return 1.0; }
    double GetMaxAcqPerDegree() override { return 100.0; }
    double GetAverageFilterPosChangeTime() override { return FAverageFilterPosChangeTime; }
    bool GetAutoMeasuringModeVisible() override { return FAutoMeasuringModeVisible; }
    intVKTDevice::TMeasuringMode GetDefaultMeasuringMode() override { return FDefaultMeasuringMode; }
    bool GetMetacallIDVisible() override;
    void SetBlockTypeContainer(IBlockTypeContainer* value) override { FBlockTypeContainer = value; }

    void HandleQAASLoginArticle(BaseRuntime::IPubArticle* article);
    void HandleNewDatabaseArticle(BaseRuntime::IPubArticle* article);
    void SetupFormatAndBlock();
    void CleanupFormatAndBlock();
    // Whether a format was added.
    bool UpdateDetectionFormatsFromConfig(BaseModel::IDetectionFormatList* list);
    void MergeBlockTypesFromConfig(IBlockTypeList* list);

protected:
    void DoAllServicesLoaded() override;
    void DoLoaded() override;
    void DoUnloading() override;

private:
    Rtl::Intf<Rtl::IInterface> LoadDTFormatContainer();
    Rtl::Intf<IBlockTypeContainer> LoadBlockTypeContainer();
    Rtl::Intf<IVKTBlockType> ActiveBlockType();

    Rtl::Intf<IBlockTypeContainer> FBlockTypeContainer;
    double FAverageFilterPosChangeTime = 0;
    bool FAutoMeasuringModeVisible = false;
    intVKTDevice::TMeasuringMode FDefaultMeasuringMode = intVKTDevice::hmmManual;
    bool FSubscribed = false;
};

} // namespace VKTModel::impVKTExpModelExtension
