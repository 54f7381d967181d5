#pragma once
// The experiment-model service (alias "KORAL_Experiment_Model"): every model object comes into being through
// it, wired into the model's change notification; it owns the model's schema classes and categories, is the
// object data reader's creator, answers the persistence layer's name-uniqueness question and registers the
// general sample properties.

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "model/impZDMacro.h"
#include "model/intDUDuvModel.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace BaseModel {

class TZDExpModelService : public BaseRuntime::TService, public IEMExpModelService {
    TN_CLASS(TZDExpModelService, BaseRuntime::TService, IEMExpModelService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    TZDExpModelService() = default;
    ~TZDExpModelService() override;
    void AfterConstruction() override;

    Rtl::Intf<IEMRoot> CreateObject(const std::string& className, IEMRoot* owner, const std::string& name) override;
    Rtl::Intf<IEMRoot> CreateObject(BaseRuntime::IObjectClass* objectClass, IEMRoot* owner,
                                    const std::string& name) override;
    Rtl::Intf<IEMRoot> CreateObject(Rtl::TClass cls, IEMRoot* owner, const std::string& name) override;
    // The object data reader's creator: a class name wins over the class; nil with neither. Not cast.
    Rtl::Intf<Rtl::IInterface> CreateObject(Rtl::TClass cls, const std::string& className, Rtl::IInterface* owner);
    Rtl::Intf<IExpModelExtension> FindExtension(BaseRuntime::IObjectClass* objectClass) override;
    std::string GetDefaultAnalysisType() override;
    std::string GetDefaultExperimentClassName() override;
    Rtl::Intf<IEMMacroEngine> GetMacroEngine() override { return FMacroEngine; }
    Rtl::Intf<IEMSchema> GetModelSchema() override;

    // The creator of the macro procedure "New": a call for exactly that spelling, nil for any other.
    Rtl::Intf<IProcedureCall> CreateRTLProcedure(const std::string& name);

    virtual void RegisterObjectClasses();
    virtual void RegisterSampleProperties();

    // The handlers the service installs (public so that tests may drive them directly).
    void HandleObjectCreated(Rtl::IInterface* aObject, Rtl::IInterface* aParent, BaseRuntime::IObjectClass* aObjectClass,
                             const std::string& aName);
    void HandleObjectModified(Rtl::TObject* aSender, IEMRoot* aTarget, const std::string& aPropertyName,
                              TModificationType aType);
    void HandleNameOkay(BaseRuntime::IPubArticle* aArticle);

protected:
    void DoAllServicesLoaded() override;
    void DoLoaded() override;
    void DoStartup() override;
    void DoShutdown() override;
    void DoUnloading() override;

private:
    void EnsureCreationEvent();
    BaseRuntime::TObjectCreationEvent CreationEvent();
    void UnregisterSampleProperties();
    void ReleaseCreationEvent();

    Rtl::Intf<IEMMacroEngine> FMacroEngine;
    // The publisher found when the service loaded, kept until it unloads (it loads before and goes after).
    Rtl::Intf<BaseRuntime::IPublisher> FPublisher;
    // Class ids this service registered with the schema registry, to be given back when it goes.
    std::vector<std::string> FRegisteredClassIds;
    // (analysis class, property name, channel property) of the general sample properties it registered.
    struct TRegisteredProperty {
        std::string AnalysisClass;
        std::string PropertyName;
        bool Channel = false;
    };
    std::vector<TRegisteredProperty> FRegisteredProperties;
    bool FColumnsRegistered = false;
    bool FSubscribed = false;
};

// The style sheets the service registers with the summary generator for "Experiment" and "ExperimentKit"
// (ISO-8859-1 text, as they declare).
const std::string& ExperimentSummaryStyleSheet();
const std::string& ExperimentKitSummaryStyleSheet();

// The macro procedure "New" (class id, optional name): creates a model object through the model service.
class TMacroFunction_New : public TFunctionCall {
    TN_CLASS(TMacroFunction_New, TFunctionCall)
public:
    using TFunctionCall::TFunctionCall;
    void Execute(IEMMacro* macro) override;
    std::string GetDescription() override;
};

// The general columns of the sample editor's files, registered while the service is loaded. The samples' unit
// of the same package installs them when it loads (the model cannot include its samples' headers).
namespace impDUDuvModelSvc {
struct TGeneralColumnHooks {
    std::function<void()> Register;
    std::function<void()> Unregister;
};
TGeneralColumnHooks& GeneralColumnHooks();
} // namespace impDUDuvModelSvc

} // namespace BaseModel
