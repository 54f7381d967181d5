#pragma once
// The application service through which the rest of the operation software reaches the application object, and
// the macro procedures that drive the program like a user (View, Open, Run, ApplyTemplate, AddAnalysis,
// Breakpoint, Save, Report).

#include "app/application/impZDApplication.h"
#include "foundation/framework/services/uService.h"
#include "model/impZDMacro.h"

#include <memory>
#include <string>
#include <vector>

namespace BaseAppViews {

// ---- Macro procedures: each object is made for one call of a macro and acts through the application object.

class TMacroFunction : public BaseModel::TFunctionCall {
    TN_CLASS(TMacroFunction, BaseModel::TFunctionCall)
public:
    TMacroFunction() = default;
    TMacroFunction(const std::string& name, BaseViews::IEMApplication* application);
    Rtl::Intf<BaseViews::IEMApplication> GetApplication() { return FApplication; }

protected:
    // The count check (1808 below the minimum), then the base step that evaluates the parameters.
    void BeginExecute(BaseModel::IEMMacro* macro, std::int32_t minimum);
    // The application object's own operations (EEMMacro when the procedure has none).
    TEMApplication& App();
    // Parameter k's object (nil when it is none or holds no object) and text (empty when there is none).
    Rtl::Intf<Rtl::IInterface> ParamObject(std::int32_t k);
    std::string ParamText(std::int32_t k);
    // The first factor of parameter k; nil when there is no such parameter or no macro engine.
    Rtl::Intf<BaseModel::IFactor> FirstFactor(std::int32_t k);
    // The variable's name when parameter k's first factor is a variable.
    bool VariableName(std::int32_t k, std::string& name);
    // The literal's text when parameter k's first factor is a string literal with text.
    bool LiteralText(std::int32_t k, std::string& text);
    // The call's value (assigned to the macro variable of a function call).
    void SetResult(Rtl::IInterface* object);

    Rtl::Intf<BaseViews::IEMApplication> FApplication;
};

class TMacroFunction_View : public TMacroFunction {
    TN_CLASS(TMacroFunction_View, TMacroFunction)
public:
    using TMacroFunction::TMacroFunction;
    void Execute(BaseModel::IEMMacro* macro) override;
    std::string GetDescription() override;
};

class TMacroFunction_Open : public TMacroFunction {
    TN_CLASS(TMacroFunction_Open, TMacroFunction)
public:
    using TMacroFunction::TMacroFunction;
    void Execute(BaseModel::IEMMacro* macro) override;
    std::string GetDescription() override;
};

class TMacroFunction_Run : public TMacroFunction, public BaseViews::IMacroFunction_Run {
    TN_CLASS(TMacroFunction_Run, TMacroFunction, BaseViews::IMacroFunction_Run)
    TN_FORWARD_IINTERFACE(TMacroFunction)
public:
    using TMacroFunction::TMacroFunction;
    void Execute(BaseModel::IEMMacro* macro) override;
    std::string GetDescription() override;
    Rtl::Intf<BaseModel::IBaseRun> GetRun() override;

    // The wait between the start and the first look at the run's state.
    static inline std::uint32_t StartWaitMs = 100;

private:
    // One pass of the main loop: the toolkit's events and the main loop's calls, then a short idle wait.
    static void HandleMessage();
    bool Terminating();
};

class TMacroFunction_ApplyTemplate : public TMacroFunction {
    TN_CLASS(TMacroFunction_ApplyTemplate, TMacroFunction)
public:
    using TMacroFunction::TMacroFunction;
    void Execute(BaseModel::IEMMacro* macro) override;
    std::string GetDescription() override;
};

class TMacroFunction_AddAnalysis : public TMacroFunction {
    TN_CLASS(TMacroFunction_AddAnalysis, TMacroFunction)
public:
    using TMacroFunction::TMacroFunction;
    void Execute(BaseModel::IEMMacro* macro) override;
    std::string GetDescription() override;
};

class TMacroFunction_Breakpoint : public TMacroFunction {
    TN_CLASS(TMacroFunction_Breakpoint, TMacroFunction)
public:
    using TMacroFunction::TMacroFunction;
    void Execute(BaseModel::IEMMacro* macro) override;
};

class TMacroFunction_Save : public TMacroFunction {
    TN_CLASS(TMacroFunction_Save, TMacroFunction)
public:
    using TMacroFunction::TMacroFunction;
    void Execute(BaseModel::IEMMacro* macro) override;
    std::string GetDescription() override;
};

class TMacroFunction_Report : public TMacroFunction {
    TN_CLASS(TMacroFunction_Report, TMacroFunction)
public:
    using TMacroFunction::TMacroFunction;
    void Execute(BaseModel::IEMMacro* macro) override;
    std::string GetDescription() override;
};

// ---- The service ("KORAL_Application")

class TZDApplicationService : public BaseRuntime::TService {
    TN_CLASS(TZDApplicationService, BaseRuntime::TService)
public:
    TZDApplicationService() = default;
    ~TZDApplicationService() override;
    void AfterConstruction() override;
    // IEMApplication and IAutoBackupHandler are the application object's (none while there is none).
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;

    Rtl::Intf<BaseViews::IEMApplication> GetApplication() { return FApplication; }
    Rtl::Intf<BaseModel::IAutoBackupHandler> GetAutoBackupHandler() { return FAutoBackupHandler; }
    std::string GetProviderServiceName() const { return FProviderServiceName; }

    void ArticleHandler(BaseRuntime::IPubArticle* article);
    // The procedure of that name (compared exactly), bound to the application; nil for any other name.
    Rtl::Intf<BaseModel::IProcedureCall> CreateMacroFunction(const std::string& name);
    // The application's dispatcher; nil without an application.
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> HandleRequestDispatcher();

    // The procedures' names, in the order they are registered and unregistered.
    static const std::vector<std::string>& MacroNames();

protected:
    void DoAllServicesLoaded() override;
    void DoLoaded() override;
    void DoStartup() override;
    void DoShutdown() override;
    void DoUnloading() override;

private:
    void Subscribe(bool subscribe);

    std::string FProviderServiceName;
    Rtl::Intf<BaseViews::IEMApplication> FApplication;
    Rtl::Intf<BaseModel::IAutoBackupHandler> FAutoBackupHandler;
    // What the instrument manager calls for the dispatcher: it outlives this service in the manager's hands, so
    // it reaches the service only through this cell, which the destructor empties.
    std::shared_ptr<TZDApplicationService*> FSelf;
};

} // namespace BaseAppViews
