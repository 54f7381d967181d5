#include "service/framework/settings/CustomINIFiles.h"

#include "platform/rtl/SysUtils.h"
#include "platform/settings/SettingsStore.h"
#include "service/framework/settings/SettingsDBGateway.h"
#include "service/packs/cxcontrols/CXRegistry.h"

#include <algorithm>

namespace SettingsStore {

namespace {
constexpr std::uint32_t RegReadAccess = 0x20019;
constexpr std::uint32_t RegWriteAccess = 0x2001F;
constexpr const char* MakerKey = "\\Software\\Veltra Diagnostics\\";

// The stored and the offered "_Version" decide whether lines are written without force.
bool Offers(std::int32_t stored, Rtl::TStrings* list) {
    const std::int32_t offered = Rtl::StrToIntDef(list->Values("_Version"), -1);
    return stored < 0 || stored < offered;
}

void WriteLines(TCXCustomIniFile& file, Rtl::TStrings* list) {
    for (int i = 0; i < list->Count(); ++i) file.WriteString(list->Names(i), list->ValueFromIndex(i));
}

// The file and registry kinds: the stored "_Version" read in a read cycle, the lines written in a write cycle.
void SetTextOfStore(TCXCustomIniFile& file, Rtl::TStrings* list, bool force) {
    file.OpenINIForRead();
    std::int32_t stored = -1;
    try {
        stored = file.ReadInteger("_Version", -1);
    } catch (...) {
        file.CloseINI();
        throw;
    }
    file.CloseINI();
    file.OpenINIForWrite();
    try {
        if (force || Offers(stored, list)) WriteLines(file, list);
    } catch (...) {
        file.CloseINI();
        throw;
    }
    file.CloseINI();
}
} // namespace

// ---- INI file

std::string TCXIniFile::ResolveFileName(const std::string& fileName) {
    std::string path = fileName;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.find('/') != std::string::npos) return path;
    return Settings::Folder(Settings::TRootKey::CurrentUser) + "/" + path;
}

TCXIniFile::TCXIniFile(const std::string& fileName, const std::string& section, TBaseConfiguration* configuration,
                       TConfigurationRelation relation, const std::string& relationName)
    : TCXCustomIniFile(fileName, section, configuration, relation, relationName), FIniFile(ResolveFileName(fileName)) {}

std::string TCXIniFile::ReadString(const std::string& name, const std::string& defaultValue) {
    TCXCustomIniFile::ReadString(name, defaultValue);
    const std::string value = FIniFile.ReadString(FSection, name, defaultValue);
    RecordRead(name, value);
    return value;
}

void TCXIniFile::WriteString(const std::string& name, const std::string& value) {
    FIniFile.WriteString(FSection, name, Unmarked(value));
}

std::int32_t TCXIniFile::ReadInteger(const std::string& name, std::int32_t defaultValue) {
    TCXCustomIniFile::ReadInteger(name, defaultValue);
    const std::int32_t value = FIniFile.ReadInteger(FSection, name, defaultValue);
    RecordRead(name, std::to_string(value));
    return value;
}

void TCXIniFile::WriteInteger(const std::string& name, std::int32_t value) { FIniFile.WriteInteger(FSection, name, value); }

void TCXIniFile::SetText(Rtl::TStrings* list, bool force) { SetTextOfStore(*this, list, force); }

// ---- Registry

TCXRegIniFile::TCXRegIniFile(const std::string& fileName, const std::string& section, TBaseConfiguration* configuration,
                             TConfigurationRelation relation, const std::string& relationName)
    : TCXCustomIniFile(fileName, section, configuration, relation, relationName) {}

TCXRegIniFile::~TCXRegIniFile() { delete FRegistry; }

void TCXRegIniFile::Open(std::uint32_t access, bool create) {
    delete FRegistry;
    FRegistry = nullptr;
    FRegistry = new CXControls::TRegIniFile("", access);
    FRegistry->SetRootKey(CXControls::HKEY_LOCAL_MACHINE);
    FRegistry->Access = access;
    // A key that cannot be opened for reading gives the defaults.
    FOpened = FRegistry->OpenKey(MakerKey + FFileName, create);
}

void TCXRegIniFile::OpenINIForRead() {
    TCXCustomIniFile::OpenINIForRead();
    Open(RegReadAccess, false);
}

void TCXRegIniFile::OpenINIForWrite() {
    TCXCustomIniFile::OpenINIForWrite();
    Open(RegWriteAccess, true);
}

void TCXRegIniFile::CloseINI() {
    if (FRegistry) FRegistry->CloseKey();
    delete FRegistry;
    FRegistry = nullptr;
    FOpened = false;
    TCXCustomIniFile::CloseINI();
}

void TCXRegIniFile::UpdateRegKey(const std::string& section, const std::string& name, std::string& subKey,
                                 std::string& leaf) {
    subKey = section;
    leaf = name;
    std::size_t slash;
    while ((slash = leaf.find('\\')) != std::string::npos) {
        subKey += "\\" + leaf.substr(0, slash);
        leaf.erase(0, slash + 1);
    }
}

std::string TCXRegIniFile::ReadString(const std::string& name, const std::string& defaultValue) {
    TCXCustomIniFile::ReadString(name, defaultValue);
    std::string subKey, leaf;
    UpdateRegKey(FSection, name, subKey, leaf);
    const std::string value = FRegistry && FOpened ? FRegistry->ReadString(subKey, leaf, defaultValue) : defaultValue;
    RecordRead(name, value);
    return value;
}

void TCXRegIniFile::WriteString(const std::string& name, const std::string& value) {
    std::string subKey, leaf;
    UpdateRegKey(FSection, name, subKey, leaf);
    if (!FRegistry) Open(RegWriteAccess, true);
    FRegistry->WriteString(subKey, leaf, Unmarked(value));
}

std::int32_t TCXRegIniFile::ReadInteger(const std::string& name, std::int32_t defaultValue) {
    TCXCustomIniFile::ReadInteger(name, defaultValue);
    std::string subKey, leaf;
    UpdateRegKey(FSection, name, subKey, leaf);
    const std::int32_t value = FRegistry && FOpened ? FRegistry->ReadInteger(subKey, leaf, defaultValue) : defaultValue;
    RecordRead(name, std::to_string(value));
    return value;
}

void TCXRegIniFile::WriteInteger(const std::string& name, std::int32_t value) {
    std::string subKey, leaf;
    UpdateRegKey(FSection, name, subKey, leaf);
    if (!FRegistry) Open(RegWriteAccess, true);
    FRegistry->WriteInteger(subKey, leaf, value);
}

void TCXRegIniFile::SetText(Rtl::TStrings* list, bool force) { SetTextOfStore(*this, list, force); }

// ---- Database

TCXDBIniFile::TCXDBIniFile(const std::string& fileName, const std::string& section, TBaseConfiguration* configuration,
                           TConfigurationRelation relation, const std::string& relationName)
    : TCXCustomIniFile(fileName, section, configuration, relation, relationName),
      FMapper(TSettingsDataMapper::GetSettingsDatabaseAccess()) {}

TCXDBIniFile::~TCXDBIniFile() { TSettingsDataMapper::ReleaseSettingsDatabaseAccess(); }

void TCXDBIniFile::OpenINIForRead() {
    TCXCustomIniFile::OpenINIForRead();
    FMapper->ReadDBIniFileSection(FFileName, FSection, &FSectionLines, FRelationName, FRelation);
}

void TCXDBIniFile::CloseINI() {
    if (FAccessMode == atWrite)
        FMapper->WriteDBIniFileSection(FFileName, FSection, &FSectionLines, FRelationName, FRelation);
    TCXCustomIniFile::CloseINI();
}

std::string TCXDBIniFile::ReadString(const std::string& name, const std::string& defaultValue) {
    TCXCustomIniFile::ReadString(name, defaultValue);
    std::string value = defaultValue;
    if (FSectionLines.IndexOfName(name) >= 0) {
        value = FSectionLines.Values(name);
        if (value == " ") value.clear();
    }
    RecordRead(name, value);
    return value;
}

void TCXDBIniFile::WriteString(const std::string& name, const std::string& value) {
    const int index = FSectionLines.IndexOfName(name);
    if (index < 0) {
        FSectionLines.Add(name + "=" + Unmarked(value));
        return;
    }
    const std::string stored = Unmarked(value).empty() ? std::string(" ") : value;
    FSectionLines.SetStrings(index, name + "=" + stored);
}

std::int32_t TCXDBIniFile::ReadInteger(const std::string& name, std::int32_t defaultValue) {
    TCXCustomIniFile::ReadInteger(name, defaultValue);
    const std::string text = FSectionLines.IndexOfName(name) >= 0 ? Rtl::Trim(FSectionLines.Values(name)) : "";
    const std::int32_t value = text.empty() ? defaultValue : Rtl::StrToIntDef(text, defaultValue);
    RecordRead(name, std::to_string(value));
    return value;
}

void TCXDBIniFile::WriteInteger(const std::string& name, std::int32_t value) {
    const int index = FSectionLines.IndexOfName(name);
    if (index < 0)
        FSectionLines.Add(name + "=" + std::to_string(value));
    else
        FSectionLines.SetStrings(index, name + "=" + std::to_string(value));
}

void TCXDBIniFile::SetText(Rtl::TStrings* list, bool force) {
    OpenINIForWrite();
    try {
        if (force) {
            WriteLines(*this, list);
        } else {
            const std::string text = FSectionLines.IndexOfName("_Version") >= 0 ? Rtl::Trim(FSectionLines.Values("_Version")) : "";
            const std::int32_t stored = text.empty() ? -1 : Rtl::StrToIntDef(text, -1);
            if (Offers(stored, list)) WriteLines(*this, list);
        }
    } catch (...) {
        CloseINI();
        throw;
    }
    CloseINI();
}

} // namespace SettingsStore
