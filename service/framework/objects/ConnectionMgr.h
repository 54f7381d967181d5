#pragma once
// The settings manager and the framework's six settings sections, each a key below the machine-wide
// "\Software\Veltra Diagnostics\QTR".

#include "service/framework/base/ConnectionMgrIF.h"
#include "service/framework/settings/CorvexBaseConfiguration.h"

#include <array>
#include <memory>

namespace AppFrameObjects {

using SettingsStore::TBaseConfiguration;

class TApplicationProperties : public TBaseConfiguration {
    TN_CLASS(TApplicationProperties, TBaseConfiguration)
public:
    TApplicationProperties() = default;
    static const Rtl::TPropertyTable& PublishedProperties();
    void LoadFromINI() override;
    std::string ProductVersion, AlarmFileLocation, BPLFileLocation, ConfigurationDatasUI, ConfigurationDatasBPL;
};

class TInstrumentProperties : public TBaseConfiguration {
    TN_CLASS(TInstrumentProperties, TBaseConfiguration)
public:
    TInstrumentProperties() = default;
    static const Rtl::TPropertyTable& PublishedProperties();
    void LoadFromINI() override;
    void SaveToINI() override;
    std::string IPAddress;
};

// The database user and password are kept protected for the user who runs the program ("aesgcm:" with the
// user's own key); a plain or scrambled value of an older store is read and protected at the next save. Neither
// is ever traced, logged or shown.
class TDBProperties : public TBaseConfiguration {
    TN_CLASS(TDBProperties, TBaseConfiguration)
public:
    TDBProperties() = default;
    static const Rtl::TPropertyTable& PublishedProperties();
    void LoadFromINI() override;
    void SaveToINI() override;
    std::string ServerIP, Server, DataBase, User, Password, CharacterSet, Shadow, Version;
    std::int32_t WarningLevel = 5000;
    std::int32_t ErrorLevel = 8000;
    // The scrambler's key of the older stores.
    static constexpr const char* ScrambleKey = "QTRDBSettings";
};

class TInstrumentTracerProperties : public TBaseConfiguration {
    TN_CLASS(TInstrumentTracerProperties, TBaseConfiguration)
public:
    TInstrumentTracerProperties() = default;
    static const Rtl::TPropertyTable& PublishedProperties();
    void LoadFromINI() override;
    std::string InstrumentTraceFilePath, InstrumentTraceFileName;
};

class TApplTracerProperties : public TBaseConfiguration {
    TN_CLASS(TApplTracerProperties, TBaseConfiguration)
public:
    TApplTracerProperties() = default;
    static const Rtl::TPropertyTable& PublishedProperties();
    void LoadFromINI() override;
    std::string ApplicationTraceFilePath, ApplicationTraceFileName;
};

class TLocalizationProperties : public TBaseConfiguration {
    TN_CLASS(TLocalizationProperties, TBaseConfiguration)
public:
    TLocalizationProperties() = default;
    static const Rtl::TPropertyTable& PublishedProperties();
    void LoadFromINI() override;
    std::string ModuleName, Language, RessourceLocation, TraceFileLocation;
};

class TSettingsManager : public AppFrameBase::TSettingsManagerIF {
    TN_CLASS(TSettingsManager, AppFrameBase::TSettingsManagerIF)
public:
    TSettingsManager() = default;
    ~TSettingsManager() override { ShutDown(); }
    // Only "Instrument", "DB", "InstrumentTracer" and "ApplicationTracer" are written; other names are ignored.
    void SetSettings(const std::string& section, Rtl::TStrings* settings) override;
    // ESettingsNotFound for another name than the six sections.
    Rtl::TStringList* GetConnection(const std::string& section) override;
    // "Name=Value" for every published text property with a value, in name order.
    static Rtl::TStringList* GetProps(Rtl::TObject* settingsObject);
    // Sets the published text properties the lines give a value; an empty value clears nothing.
    static void SetProps(Rtl::TObject* settingsObject, Rtl::TStrings* settings);
    void ShutDown();
    TBaseConfiguration* Kept(const std::string& section) const;

private:
    std::array<std::unique_ptr<TBaseConfiguration>, 6> FKept;
};

// The process-wide manager, made on first use.
TSettingsManager* GeTSettingsManager();

} // namespace AppFrameObjects
