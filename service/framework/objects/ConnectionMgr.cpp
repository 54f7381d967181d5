#include "service/framework/objects/ConnectionMgr.h"

#include "persistence/impDUDuvProvider.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "service/framework/settings/CustomINIFiles.h"
#include "service/packs/cxcontrols/CXSysUtils.h"
#include "service/packs/cxcontrols/StringManipulation.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace AppFrameObjects {

using namespace SettingsStore;

namespace {
constexpr const char* Sections[6] = {"Application", "Instrument", "DB", "InstrumentTracer", "ApplicationTracer", "Localization"};

template <class C>
TBaseConfiguration* NewSettings() {
    return Rtl::New<C>();
}

TBaseConfiguration* NewSection(int index) {
    switch (index) {
    case 0: return NewSettings<TApplicationProperties>();
    case 1: return NewSettings<TInstrumentProperties>();
    case 2: return NewSettings<TDBProperties>();
    case 3: return NewSettings<TInstrumentTracerProperties>();
    case 4: return NewSettings<TApplTracerProperties>();
    default: return NewSettings<TLocalizationProperties>();
    }
}

int SectionIndex(const std::string& section) {
    for (int i = 0; i < 6; ++i)
        if (section == Sections[i]) return i;
    return -1;
}

// The stored form of a secret read back: protected, scrambled by older stores, or plain.
std::string ReadSecret(const std::string& stored) {
    if (stored.compare(0, std::char_traits<char>::length(BaseStore::impDUDuvProvider::ProtectedPrefix),
                       BaseStore::impDUDuvProvider::ProtectedPrefix) == 0)
        return BaseStore::impDUDuvProvider::UnprotectSecret(stored);
    std::string text = stored;
    if (!text.empty() && CXControls::StringManipulation::DecryptString(text, TDBProperties::ScrambleKey)) return text;
    return stored;
}

std::string WriteSecret(const std::string& plain) {
    return plain.empty() ? std::string() : BaseStore::impDUDuvProvider::ProtectSecret(plain);
}

// The host name of a dotted address; the address itself when it has none.
std::string HostNameOf(const std::string& address) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &in.sin_addr) != 1) return address;
    char host[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0, 0) != 0) return address;
    return host;
}

const std::vector<const Rtl::TPropInfo*> TextPropertiesByName(Rtl::TObject* object) {
    std::vector<const Rtl::TPropInfo*> props;
    if (const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(object->ClassType()))
        for (const Rtl::TPropInfo* p : table->Items())
            if (p->PropType->Kind == Rtl::tkLString && p->Getter && !Rtl::Trim(p->Name).empty()) props.push_back(p);
    std::stable_sort(props.begin(), props.end(),
                     [](const Rtl::TPropInfo* a, const Rtl::TPropInfo* b) { return Rtl::CompareText(a->Name, b->Name) < 0; });
    return props;
}

struct TRegistration {
    Rtl::TClassRegistrar Manager{TSettingsManager::StaticClass()};
    TRegistration() {
        const TCXCustomIniFileClass registry = CXIniFileClass<TCXRegIniFile>();
        TBaseConfiguration::RegisterINIFileClass<TApplicationProperties>("QTR", "Application Settings", registry, crNotDef);
        TBaseConfiguration::RegisterINIFileClass<TInstrumentProperties>("QTR", "InstrumentProperties", registry, crNotDef);
        TBaseConfiguration::RegisterINIFileClass<TDBProperties>("QTR", "DBSettings", registry, crNotDef);
        TBaseConfiguration::RegisterINIFileClass<TInstrumentTracerProperties>("QTR", "InstrumentTracerProperties", registry,
                                                                             crNotDef);
        TBaseConfiguration::RegisterINIFileClass<TApplTracerProperties>("QTR", "ApplicationTracerProperties", registry,
                                                                       crNotDef);
        TBaseConfiguration::RegisterINIFileClass<TLocalizationProperties>("QTR", "Localization", registry, crNotDef);
    }
    ~TRegistration() {
        for (const Rtl::TClassInfo* cls :
             {&TApplicationProperties::StaticClass(), &TInstrumentProperties::StaticClass(), &TDBProperties::StaticClass(),
              &TInstrumentTracerProperties::StaticClass(), &TApplTracerProperties::StaticClass(),
              &TLocalizationProperties::StaticClass()})
            TBaseConfiguration::UnRegisterINIFileClass(*cls);
    }
};
const TRegistration Registration;
} // namespace

// ---- Settings classes

#define TN_TEXT(C, Name) .Property(#Name, &C::Name)

const Rtl::TPropertyTable& TApplicationProperties::PublishedProperties() {
    using C = TApplicationProperties;
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<C>() TN_TEXT(C, ProductVersion) TN_TEXT(C, AlarmFileLocation)
        TN_TEXT(C, BPLFileLocation) TN_TEXT(C, ConfigurationDatasUI) TN_TEXT(C, ConfigurationDatasBPL).Build();
    return table;
}

void TApplicationProperties::LoadFromINI() {
    TBaseConfiguration::LoadFromINI();
    AlarmFileLocation = Storage()->ReadString("Alarm FileLocation", "");
    BPLFileLocation = Storage()->ReadString("BPL FileLocation", "");
    ConfigurationDatasUI = Storage()->ReadString("Configuration Datas UI", "");
    ConfigurationDatasBPL = Storage()->ReadString("Configuration Datas BPL", "");
    ProductVersion = Storage()->ReadString("Product Version", "");
}

const Rtl::TPropertyTable& TInstrumentProperties::PublishedProperties() {
    using C = TInstrumentProperties;
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<C>() TN_TEXT(C, IPAddress).Build();
    return table;
}

void TInstrumentProperties::LoadFromINI() {
    TBaseConfiguration::LoadFromINI();
    IPAddress = Storage()->ReadString("IPAddress", "");
}

void TInstrumentProperties::SaveToINI() {
    TBaseConfiguration::SaveToINI();
    if (!IPAddress.empty()) Storage()->WriteString("IPAddress", IPAddress);
}

const Rtl::TPropertyTable& TDBProperties::PublishedProperties() {
    using C = TDBProperties;
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<C>() TN_TEXT(C, ServerIP) TN_TEXT(C, Server)
        TN_TEXT(C, DataBase) TN_TEXT(C, User) TN_TEXT(C, Password) TN_TEXT(C, CharacterSet) TN_TEXT(C, Shadow)
            TN_TEXT(C, Version).Build();
    return table;
}

void TDBProperties::LoadFromINI() {
    TCXCustomIniFile* s = Storage();
    Server = ServerIP = s->ReadString("Server", "localhost");
    DataBase = s->ReadString("Database", "");
    Version = s->ReadString("Version", "");
    CharacterSet = s->ReadString("CharacterSet", "ISO_8859_1");
    Shadow = s->ReadString("Shadow", "");
    WarningLevel = s->ReadInteger("WarningLevel", 5000);
    ErrorLevel = s->ReadInteger("ErrorLevel", 8000);
    User = ReadSecret(s->ReadString("User", ""));
    Password = ReadSecret(s->ReadString("Password", ""));
    if (ServerIP.find('.') != std::string::npos)
        Server = HostNameOf(ServerIP);
    else
        ServerIP = CXControls::CXSysUtils::GetComputerIPAddr(Server);
}

void TDBProperties::SaveToINI() {
    TCXCustomIniFile* s = Storage();
    s->WriteString("Server", Server.empty() ? ServerIP : Server);
    s->WriteString("Database", DataBase);
    s->WriteString("User", WriteSecret(User));
    s->WriteString("Password", WriteSecret(Password));
    s->WriteString("CharacterSet", CharacterSet);
    s->WriteString("Shadow", Shadow);
    s->WriteInteger("WarningLevel", WarningLevel);
    s->WriteInteger("ErrorLevel", ErrorLevel);
}

const Rtl::TPropertyTable& TInstrumentTracerProperties::PublishedProperties() {
    using C = TInstrumentTracerProperties;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<C>() TN_TEXT(C, InstrumentTraceFilePath) TN_TEXT(C, InstrumentTraceFileName).Build();
    return table;
}

void TInstrumentTracerProperties::LoadFromINI() {
    TBaseConfiguration::LoadFromINI();
    InstrumentTraceFilePath = Storage()->ReadString("InstrumentTraceFilePath", "");
    InstrumentTraceFileName = Storage()->ReadString("InstrumentTraceFileName", "");
}

const Rtl::TPropertyTable& TApplTracerProperties::PublishedProperties() {
    using C = TApplTracerProperties;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<C>() TN_TEXT(C, ApplicationTraceFilePath) TN_TEXT(C, ApplicationTraceFileName).Build();
    return table;
}

void TApplTracerProperties::LoadFromINI() {
    TBaseConfiguration::LoadFromINI();
    ApplicationTraceFilePath = Storage()->ReadString("ApplicationTraceFilePath", "");
    ApplicationTraceFileName = Storage()->ReadString("ApplicationTraceFileName", "");
}

const Rtl::TPropertyTable& TLocalizationProperties::PublishedProperties() {
    using C = TLocalizationProperties;
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<C>() TN_TEXT(C, ModuleName) TN_TEXT(C, Language)
        TN_TEXT(C, RessourceLocation) TN_TEXT(C, TraceFileLocation).Build();
    return table;
}

void TLocalizationProperties::LoadFromINI() {
    TBaseConfiguration::LoadFromINI();
    Language = Storage()->ReadString("Language", "No Language");
    RessourceLocation = Storage()->ReadString("Ressources", "..\\Languages");
    TraceFileLocation = Storage()->ReadString("TraceFile", "..\\Languages");
    ModuleName = Storage()->ReadString("ModuleName", "");
}

#undef TN_TEXT

// ---- Manager

Rtl::TStringList* TSettingsManager::GetProps(Rtl::TObject* settingsObject) {
    auto* list = new Rtl::TStringList;
    for (const Rtl::TPropInfo* p : TextPropertiesByName(settingsObject)) {
        const std::string value = Rtl::GetStrProp(settingsObject, p);
        if (!Rtl::Trim(value).empty()) list->Add(p->Name + "=" + value);
    }
    return list;
}

void TSettingsManager::SetProps(Rtl::TObject* settingsObject, Rtl::TStrings* settings) {
    for (const Rtl::TPropInfo* p : TextPropertiesByName(settingsObject)) {
        if (!p->Setter) continue;
        const std::string value = settings->Values(p->Name);
        if (!value.empty()) Rtl::SetStrProp(settingsObject, p, value);
    }
}

Rtl::TStringList* TSettingsManager::GetConnection(const std::string& section) {
    const int index = SectionIndex(section);
    if (index < 0) throw AppFrameBase::ESettingsNotFound("Could not find " + section + " Settings");
    std::unique_ptr<TBaseConfiguration> settings(NewSection(index));
    settings->Load();
    FKept[static_cast<std::size_t>(index)] = std::move(settings);
    return GetProps(FKept[static_cast<std::size_t>(index)].get());
}

void TSettingsManager::SetSettings(const std::string& section, Rtl::TStrings* settings) {
    const int index = SectionIndex(section);
    if (index != 1 && index != 2 && index != 3 && index != 4) return;
    auto& kept = FKept[static_cast<std::size_t>(index)];
    if (!kept) kept.reset(NewSection(index));
    SetProps(kept.get(), settings);
    kept->Save();
}

void TSettingsManager::ShutDown() {
    for (auto& kept : FKept) kept.reset();
}

TBaseConfiguration* TSettingsManager::Kept(const std::string& section) const {
    const int index = SectionIndex(section);
    return index < 0 ? nullptr : FKept[static_cast<std::size_t>(index)].get();
}

TSettingsManager* GeTSettingsManager() {
    static TSettingsManager manager;
    return &manager;
}

} // namespace AppFrameObjects
