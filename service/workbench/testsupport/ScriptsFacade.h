#pragma once
// The framework's facade for the scripts' tests: keeps the alarms raised as "number|text or other|source|
// parameter count|text" ("text": the action set holds only the additional text). It is found under the facade
// package's class name while a FacadeRegistration lives.

#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <mutex>
#include <string>
#include <vector>

namespace ScriptsTesting {

class TScriptsFacade : public ServiceDefinitions::TApplicationFrameworkServiceInterface {
    TN_CLASS(TScriptsFacade, ServiceDefinitions::TApplicationFrameworkServiceInterface)
public:
    TScriptsFacade() = default;
    void AddApplicationTraceEntry(Rtl::TDateTime, const std::string&, const std::string&, int) override {}
    void AddInstrumentTraceEntry(Rtl::TDateTime, const std::string&, const std::string&, int) override {}
    void RaiseAlarm(int no, ServiceDefinitions::TAlarmAction actions, const std::string& source,
                    const std::vector<std::string>& params, const std::string& text) override {
        const bool onlyText = actions == ServiceDefinitions::TAlarmAction{ServiceDefinitions::actShowAdditionalText};
        std::lock_guard<std::mutex> g(Lock());
        Alarms().push_back(std::to_string(no) + "|" + (onlyText ? "text" : "other") + "|" + source + "|" +
                           std::to_string(params.size()) + "|" + text);
    }
    void RaiseError(int, ServiceDefinitions::TAlarmAction, const std::string&, const std::vector<std::string>&,
                    const std::string&) override {}
    void SetConfigurationSettings(const std::string&, Rtl::TStrings*) override {}
    Rtl::TStringList* GetConfigurationSettings(const std::string&) override { return nullptr; }
    std::string TranslateString(const std::string& s) override { return s; }
    void FindTab(const std::string&, Rtl::TObject*) override {}

    static std::mutex& Lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& Alarms() {
        static std::vector<std::string> a;
        return a;
    }
};

// The alarms raised since the last call.
inline std::vector<std::string> TakeAlarms() {
    std::lock_guard<std::mutex> g(TScriptsFacade::Lock());
    std::vector<std::string> alarms;
    alarms.swap(TScriptsFacade::Alarms());
    return alarms;
}

struct FacadeRegistration {
    FacadeRegistration() { TakeAlarms(); }
    const Rtl::TClassAliasRegistrar Alias{TScriptsFacade::StaticClass(), "TApplicationFrameworkService"};
};

} // namespace ScriptsTesting
