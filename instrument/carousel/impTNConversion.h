#pragma once
// The base of a service that turns a carousel experiment into an experiment of another instrument family: the
// derived service names the target class, its version text and model extension and prepares the target; the
// base copies the experiment, moves the run's data, drops analyses and colour compensations, gives programs
// without an analysis mode one from their acquisitions and has the older sample editor converted.

#include "foundation/framework/services/uService.h"
#include "instrument/carousel/intTNExpModel.h"
#include "model/samples/impEMExperiment.h"

#include <string>

namespace TNModel {

// A hook of the base that the derived service must give.
TN_DECLARE_EXCEPTION(EAbstractError, Rtl::Exception);

struct ITNconversionService : Rtl::IInterface {
    TN_INTERFACE(ITNconversionService, "{22114A49-1BB3-44C8-9DB8-BBC8B667EB96}");
    // The new experiment, owned by the caller.
    virtual Rtl::Intf<BaseModel::IEMExperiment> ConvertExperiment(ITNExperiment* source) = 0;
};

class TTNConversionService : public BaseRuntime::TService, public ITNconversionService {
    TN_CLASS(TTNConversionService, BaseRuntime::TService, ITNconversionService)
    TN_FORWARD_IINTERFACE(BaseRuntime::TService)
public:
    Rtl::Intf<BaseModel::IEMExperiment> ConvertExperiment(ITNExperiment* source) override;

    // The hooks; on the base they raise EAbstractError.
    virtual std::string GetTargetClassName();
    virtual std::string GetTargetSWVersion();
    virtual Rtl::Intf<BaseStore::IExpModelExtension> GetTargetModelExtension();
    // Names the target's detection format "ATF Format" and makes it the default of its list.
    virtual void FixupDetectionFormat(BaseModel::IEMExperiment* experiment);
    virtual void PrepareTarget(BaseModel::IEMExperiment* experiment);
    // Takes the two model extensions when they are not known yet.
    virtual void NeedServices();

    bool GetHaveModelExtensions() { return FTargetModelExtension && FFamilyModelExtension; }
    bool ShowsDialog() { return false; }
    Rtl::Intf<BaseStore::IExpModelExtension> TargetModelExtension() { return FTargetModelExtension; }
    Rtl::Intf<ITNExpModelExtension> FamilyModelExtension() { return FFamilyModelExtension; }

protected:
    Rtl::Intf<BaseStore::IExpModelExtension> FTargetModelExtension;
    Rtl::Intf<ITNExpModelExtension> FFamilyModelExtension;
};

namespace impTNConversion {
// Programs whose analysis mode is "None" get "Quantification" or "Melting Curves" from their single or
// continuous acquisition segments (the last such segment decides).
void FixAnalysisModes(BaseModel::IEMExperiment* experiment);
} // namespace impTNConversion

} // namespace TNModel
