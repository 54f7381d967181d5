#pragma once
// The experiment-kit runner's contracts: one runner turns one kit into a finished experiment on an instrument
// (the experiment made, its run prepared and started; after a completed run a colour compensation, the kit's
// analyses and its report template), reporting each phase through the events below.

#include "foundation/framework/services/intQblPublisher.h"
#include "model/intDUDuvModel.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <functional>

namespace Rtl {
class TStrings;
}
namespace BaseModel {
struct IEMExperiment;
}
namespace BaseModelSupport {
struct IEMExperimentKit;
}
namespace DeviceModel::intZDInstrument {
struct IEMInstrument;
}

namespace BaseAppViews {

struct IEMExperimentKitRunner;

// OnNewExperiment, OnBeforeCreateAnalyses, OnAfterCreateAnalyses, OnKitRunnerFinished.
using TExpKitRunnerEvent = std::function<void(IEMExperimentKitRunner* aSender, BaseModel::IEMExperiment* aExperiment)>;
// OnBeforeRun: a handler that clears aExecuteRun keeps the run from starting.
using TExpKitRunnerBeforeRunEvent =
    std::function<void(IEMExperimentKitRunner* aSender, BaseModel::IEMExperiment* aExperiment, bool& aExecuteRun)>;
// OnAnalysisStatus: the kit's progress while it makes its analyses.
using TExpKitRunnerStatusEvent =
    std::function<void(IEMExperimentKitRunner* aSender, std::int32_t aCurNo, std::int32_t aMaxNo)>;

struct IEMExperimentKitRunner : Rtl::IInterface {
    TN_INTERFACE(IEMExperimentKitRunner, "{2A419932-6232-45C4-9EE2-91DA797672A7}");
    // The runner's own list (not a copy): the colour-compensation message and the kit's analysis failures.
    virtual Rtl::TStrings* GetAnalysisErrors() = 0;
    // The experiment the kit made; nil before.
    virtual Rtl::Intf<BaseModel::IEMExperiment> GetExperiment() = 0;
    virtual Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> GetInstrument() = 0;
    // The runner's clone of the kit it was given.
    virtual Rtl::Intf<BaseModelSupport::IEMExperimentKit> GetExpKit() = 0;
    virtual TExpKitRunnerEvent GetOnNewExperiment() = 0;
    virtual void SetOnNewExperiment(const TExpKitRunnerEvent& value) = 0;
    // Makes the experiment from a clone of the kit and starts its run on the instrument (main thread only).
    virtual void CreateAndRunExperiment(BaseModelSupport::IEMExperimentKit* aExpKit,
                                        DeviceModel::intZDInstrument::IEMInstrument* aInstrument) = 0;
    virtual TExpKitRunnerEvent GetOnAfterCreateAnalyses() = 0;
    virtual TExpKitRunnerStatusEvent GetOnAnalysisStatus() = 0;
    virtual TExpKitRunnerEvent GetOnBeforeCreateAnalyses() = 0;
    virtual TExpKitRunnerBeforeRunEvent GetOnBeforeRun() = 0;
    virtual TExpKitRunnerEvent GetOnKitRunnerFinished() = 0;
    // An empty handler switches its event off.
    virtual void SetOnAfterCreateAnalyses(const TExpKitRunnerEvent& value) = 0;
    virtual void SetOnAnalysisStatus(const TExpKitRunnerStatusEvent& value) = 0;
    virtual void SetOnBeforeCreateAnalyses(const TExpKitRunnerEvent& value) = 0;
    virtual void SetOnBeforeRun(const TExpKitRunnerBeforeRunEvent& value) = 0;
    virtual void SetOnKitRunnerFinished(const TExpKitRunnerEvent& value) = 0;
};

// The article of a kit run (author "ExpKitRunner"; "EKRFinished" when the run of a kit has been processed).
struct IExpKitRunnerArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IExpKitRunnerArticle, "{A1F4F6A6-A938-425B-9F5C-C4B74D97D9AA}");
    virtual Rtl::Intf<BaseModel::IEMExperiment> GetExperiment() = 0;
};

// Raised when the kit makes no experiment.
TN_DECLARE_NELKO_EXCEPTION(EExpKitRunner, BaseModel::EEMException, 1000);

} // namespace BaseAppViews
