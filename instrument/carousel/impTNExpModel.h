#pragma once
// The carousel family's model extension service ("TNS4_Experiment_Model"): when it loads it gives the instrument
// manager the family's detector and the five series' sub-classes, and it answers the family's limits, the
// configured carousel-ID rule and the comments of the processors' commands.

#include "instrument/carousel/intTNExpModel.h"
#include "model/impExpModelExtension.h"

#include <cstdint>
#include <string>

namespace TNModel {

class TTNExpModelExtension : public BaseModel::TExpModelExtension, public virtual ITNExpModelExtension {
    TN_CLASS(TTNExpModelExtension, BaseModel::TExpModelExtension, ITNExpModelExtension)
public:
    void AfterConstruction() override;

    // The folder "Run" of the service's configuration, value "CarouselIdRequired" (default "1"): exactly "1".
    bool GetCarouselIdRequired() override;
    std::string LookupCmdComment(std::int32_t aCommand, TProcType aProcType) override;

    Rtl::Intf<BaseRuntime::IObjectClass> GetExperimentObjectClass() override;
    Rtl::Intf<BaseRuntime::IObjectClass> GetInstrumentObjectClass() override;
    Rtl::Intf<BaseRuntime::IObjectClass> GetSampleObjectClass() override;
    std::int32_t GetMaxChannelCount() override { return 6; }
    std::int32_t GetMaxSampleCount() override { return 32; }
    std::int32_t GetMinSampleCount() override { return 1; }

protected:
    void DoLoaded() override;
    void DoUnloading() override;
};

// The "TN 1.3 0S" sub-class the extension made when it loaded; nil before and after.
Rtl::Intf<ITNInstrumentSubClass> TNDefaultSubClass();

} // namespace TNModel
