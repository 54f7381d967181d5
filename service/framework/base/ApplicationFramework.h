#pragma once
// The framework: the controller that holds one reference to each manager, the framework service instance that
// wires the managers together and builds the user interface, and the facade through which every package
// traces, raises alarms, reads settings, translates and opens pages.

#include "service/framework/base/FrameManagerInterface.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <memory>

namespace AppFrameBase {

class TAlarmMgr;
class TAlarmMgrUIIF;
class TGlobalButtonMgrInterface;
class TNavigationMgrInterface;
class TSettingsManagerIF;
class TTracer;

class TApplicationFrameworkController {
public:
    // Fetches the managers: alarm, alarm UI, frame, form, navigation, global button, settings, localisation,
    // instrument tracer, application tracer.
    TApplicationFrameworkController();
    // Frees the managers in the same order and clears their kept instances (the localisation service belongs
    // to its package and is only let go).
    ~TApplicationFrameworkController();
    TApplicationFrameworkController(const TApplicationFrameworkController&) = delete;
    TApplicationFrameworkController& operator=(const TApplicationFrameworkController&) = delete;
    // The managers go with another controller that holds the same instances: this one's end frees nothing.
    void HandOver() { FOwnsManagers = false; }

    TAlarmMgr* AlarmMgr = nullptr;
    TAlarmMgrUIIF* AlarmMgrUI = nullptr;
    TFormMgrInterface* FormMgr = nullptr;
    TFrameManagerInterface* FrameManager = nullptr;
    TGlobalButtonMgrInterface* GlobalButtonMgr = nullptr;
    ServiceDefinitions::TLocalizationServiceIF* LocalizationService = nullptr;
    TNavigationMgrInterface* NavigationMgr = nullptr;
    TSettingsManagerIF* SettingsManager = nullptr;
    TTracer* ApplicationTracer = nullptr;
    TTracer* InstrumentTracer = nullptr;

private:
    bool FOwnsManagers = true;
};

class TApplicationFramework : public ServiceDefinitions::TApplicationFrameworkInterface {
    TN_CLASS(TApplicationFramework, ServiceDefinitions::TApplicationFrameworkInterface)
public:
    TApplicationFramework();
    ~TApplicationFramework() override;

    void StartUp() override;
    void StartUp(Rtl::TStrings* settings) override;
    void ShutDown() override;
    void InitializeUserInterface() override;
    void Initialize() override;

    void DispatchGlobalEvent(const std::string& eventName, Rtl::TObject* sender);
    void OnActivatedFrameHandlerAfter(Rtl::TComponent* sender, TFramePageControl* pageControl, bool& findTab);
    void OnDeActivatedFrameHandler(Rtl::TComponent* sender, TFramePageControl* pageControl, bool& findTab);

    TApplicationFrameworkController* Controller() const { return FController.get(); }
    Rtl::TComponent* LastTab() const { return FLastTab; }
    bool Pushed() const { return FPushed; }

private:
    std::unique_ptr<TApplicationFrameworkController> FController;
    Rtl::TComponent* FLastTab = nullptr;
    bool FPushed = false;
};

// Asks the managers' kept instances on every call, so that it never holds a manager the framework freed.
class TApplicationFrameworkService : public ServiceDefinitions::TApplicationFrameworkServiceInterface {
    TN_CLASS(TApplicationFrameworkService, ServiceDefinitions::TApplicationFrameworkServiceInterface)
public:
    TApplicationFrameworkService() = default;

    void AddApplicationTraceEntry(Rtl::TDateTime timeStamp, const std::string& text, const std::string& source,
                                  int level) override;
    void AddInstrumentTraceEntry(Rtl::TDateTime timeStamp, const std::string& text, const std::string& source,
                                 int level) override;
    void RaiseAlarm(int alarmNo, ServiceDefinitions::TAlarmAction actions, const std::string& source,
                    const std::vector<std::string>& params, const std::string& additionalText) override;
    void RaiseError(int alarmNo, ServiceDefinitions::TAlarmAction actions, const std::string& source,
                    const std::vector<std::string>& params, const std::string& additionalText) override;
    void SetConfigurationSettings(const std::string& section, Rtl::TStrings* settings) override;
    Rtl::TStringList* GetConfigurationSettings(const std::string& section) override;
    std::string TranslateString(const std::string& text) override;
    void FindTab(const std::string& path, Rtl::TObject* sender) override;
};

} // namespace AppFrameBase
