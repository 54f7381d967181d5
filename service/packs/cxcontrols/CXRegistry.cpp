#include "service/packs/cxcontrols/CXRegistry.h"

#include "platform/rtl/Lists.h"

#include <charconv>
#include <cstring>

namespace CXControls {

namespace {

TRegDataType FromStore(Settings::TDataType t) {
    switch (t) {
    case Settings::rdString:
        return rdString;
    case Settings::rdExpandString:
        return rdExpandString;
    case Settings::rdInteger:
        return rdInteger;
    case Settings::rdBinary:
    case Settings::rdMultiString:
        return rdBinary;
    default:
        return rdUnknown;
    }
}

bool ReadOnlyAccess(std::uint32_t access) { return (access & KEY_SET_VALUE) == 0; }

// Decimal text only: an optional sign and digits.
bool DecimalInt(std::string_view t, std::int32_t& value) {
    if (t.empty()) return false;
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, t.data() + t.size(), value, 10);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && first != t.data() + t.size();
}

void Fill(Rtl::TStrings* list, const std::vector<std::string>& names) {
    list->Clear();
    for (const std::string& n : names) list->Add(n);
}

} // namespace

// ---- TRegistry

TRegistry::TRegistry(std::uint32_t access) : Access(access) { SetRootKey(HKEY_CURRENT_USER); }

TRegistry::~TRegistry() = default;

template <class F>
auto TRegistry::Guard(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const Settings::ESettingsError& e) {
        throw ERegistryException(e.Message());
    }
}

void TRegistry::SetRootKey(HKEY root) {
    CloseKey();
    FRootKey = root;
    Settings::TRootKey scope;
    if (Settings::RootKeyFromHandle(root, scope))
        FStore = std::make_unique<Settings::TSettingsStore>(scope);
    else
        FStore.reset();
}

Settings::TSettingsStore& TRegistry::Require() {
    if (!FStore) throw ERegistryException("The root key has no store here");
    return *FStore;
}

std::string TRegistry::FullPath(std::string_view key) const {
    if (!key.empty() && key[0] == '\\') return std::string(key);
    const std::string from = CurrentPath();
    return from.empty() ? "\\" + std::string(key) : "\\" + from + "\\" + std::string(key);
}

std::string TRegistry::CurrentPath() const { return FOpen && FStore ? FStore->CurrentPath() : std::string(); }

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
    if (!FStore) return false;
    return Guard([&] {
        const std::string path = FullPath(key);
        bool ok;
        if (ReadOnlyAccess(Access)) {
            if (canCreate && !FStore->KeyExists(path)) CreateKey(path);
            ok = FStore->OpenKeyReadOnly(path);
        } else {
            ok = FStore->OpenKey(path, canCreate);
        }
        if (ok) FOpen = true;
        return ok;
    });
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
    const std::uint32_t saved = Access;
    Access = KEY_READ;
    const bool ok = OpenKey(key, false);
    Access = saved;
    return ok;
}

void TRegistry::CloseKey() {
    if (FStore) FStore->CloseKey();
    FOpen = false;
}

bool TRegistry::CreateKey(std::string_view key) {
    Settings::TSettingsStore& store = Require();
    // Made through a view of its own with read and write access, and closed again at once.
    Settings::TSettingsStore view(store.RootKey());
    const std::string path = FullPath(key);
    bool ok = false;
    try {
        ok = view.CreateKey(path);
    } catch (const Settings::ESettingsError& e) {
        throw ERegistryException("Failed to create key " + std::string(key) + ": " + e.Message());
    }
    if (!ok) throw ERegistryException("Failed to create key " + std::string(key));
    return true;
}

bool TRegistry::DeleteKey(std::string_view key) {
    return FStore && Guard([&] { return FStore->DeleteKey(key); });
}
bool TRegistry::KeyExists(std::string_view key) {
    return FStore && Guard([&] { return FStore->KeyExists(key); });
}
bool TRegistry::HasSubKeys() {
    return FStore && Guard([&] { return FStore->HasSubKeys(); });
}
void TRegistry::GetKeyNames(Rtl::TStrings* list) {
    Fill(list, FStore ? Guard([&] { return FStore->GetKeyNames(); }) : std::vector<std::string>());
}
void TRegistry::GetValueNames(Rtl::TStrings* list) {
    Fill(list, FStore ? Guard([&] { return FStore->GetValueNames(); }) : std::vector<std::string>());
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) {
    info = TRegKeyInfo();
    if (!FStore) return false;
    return Guard([&] {
        const std::vector<std::string> keys = FStore->GetKeyNames();
        const std::vector<std::string> values = FStore->GetValueNames();
        info.NumSubKeys = static_cast<std::int32_t>(keys.size());
        info.NumValues = static_cast<std::int32_t>(values.size());
        for (const std::string& k : keys)
            info.MaxSubKeyLen = std::max(info.MaxSubKeyLen, static_cast<std::int32_t>(k.size()));
        for (const std::string& v : values) {
            info.MaxValueLen = std::max(info.MaxValueLen, static_cast<std::int32_t>(v.size()));
            Settings::TValueInfo vi;
            if (FStore->GetDataInfo(v, vi)) info.MaxDataLen = std::max(info.MaxDataLen, vi.DataSize);
        }
        return true;
    });
}

bool TRegistry::ValueExists(std::string_view name) {
    return FStore && Guard([&] { return FStore->ValueExists(name); });
}
bool TRegistry::DeleteValue(std::string_view name) {
    return FStore && Guard([&] { return FStore->DeleteValue(name); });
}
TRegDataType TRegistry::GetDataType(std::string_view name) {
    return FStore ? Guard([&] { return FromStore(FStore->GetDataType(name)); }) : rdUnknown;
}
bool TRegistry::GetDataInfo(std::string_view name, TRegDataInfo& info) {
    info = TRegDataInfo();
    if (!FStore) return false;
    Settings::TValueInfo vi;
    if (!Guard([&] { return FStore->GetDataInfo(name, vi); })) return false;
    info.RegData = FromStore(vi.DataType);
    info.DataSize = vi.DataSize;
    return true;
}
std::int32_t TRegistry::GetDataSize(std::string_view name) {
    TRegDataInfo info;
    return GetDataInfo(name, info) ? info.DataSize : -1;
}

std::string TRegistry::ReadString(std::string_view name) {
    return FStore ? Guard([&] { return FStore->ReadString(name); }) : std::string();
}
void TRegistry::WriteString(std::string_view name, std::string_view value) {
    Guard([&] { Require().WriteString(name, value); });
}
void TRegistry::WriteExpandString(std::string_view name, std::string_view value) {
    Guard([&] { Require().WriteExpandString(name, value); });
}
std::int32_t TRegistry::ReadInteger(std::string_view name) {
    return Guard([&] { return Require().ReadInteger(name); });
}
void TRegistry::WriteInteger(std::string_view name, std::int32_t value) {
    Guard([&] { Require().WriteInteger(name, value); });
}
bool TRegistry::ReadBool(std::string_view name) { return ReadInteger(name) != 0; }
void TRegistry::WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

double TRegistry::ReadFloat(std::string_view name) {
    const std::vector<std::uint8_t> data = ReadBinaryData(name);
    if (data.size() != sizeof(double)) throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    double v;
    std::memcpy(&v, data.data(), sizeof v);
    return v;
}
void TRegistry::WriteFloat(std::string_view name, double value) { WriteBinaryData(name, &value, sizeof value); }

std::vector<std::uint8_t> TRegistry::ReadBinaryData(std::string_view name) {
    return Guard([&] { return Require().ReadBinaryData(name); });
}
void TRegistry::WriteBinaryData(std::string_view name, const void* data, std::size_t size) {
    Guard([&] { Require().WriteBinaryData(name, data, size); });
}

std::int64_t TRegistry::ReadCurrency(std::string_view name) {
    const std::vector<std::uint8_t> data = ReadBinaryData(name);
    if (data.size() != sizeof(std::int64_t)) throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    std::int64_t v;
    std::memcpy(&v, data.data(), sizeof v);
    return v;
}
void TRegistry::WriteCurrency(std::string_view name, std::int64_t scaled) { WriteBinaryData(name, &scaled, sizeof scaled); }

namespace {
// One value from one open key to another, with its type.
void CopyValue(Settings::TSettingsStore& from, std::string_view name, Settings::TSettingsStore& to,
               std::string_view newName) {
    switch (from.GetDataType(name)) {
    case Settings::rdString:
        to.WriteString(newName, from.ReadString(name));
        break;
    case Settings::rdExpandString:
        to.WriteExpandString(newName, from.ReadString(name));
        break;
    case Settings::rdInteger:
        to.WriteInteger(newName, from.ReadInteger(name));
        break;
    case Settings::rdBinary:
        to.WriteBinaryData(newName, from.ReadBinaryData(name));
        break;
    case Settings::rdMultiString:
        to.WriteMultiString(newName, from.ReadMultiString(name));
        break;
    default:
        break;
    }
}

void CopyKey(Settings::TRootKey root, const std::string& from, const std::string& to) {
    Settings::TSettingsStore src(root), dst(root);
    if (!src.OpenKeyReadOnly(from) || !dst.OpenKey(to, true)) return;
    for (const std::string& v : src.GetValueNames()) CopyValue(src, v, dst, v);
    for (const std::string& k : src.GetKeyNames()) CopyKey(root, from + "\\" + k, to + "\\" + k);
}
} // namespace

void TRegistry::RenameValue(std::string_view oldName, std::string_view newName) {
    Settings::TSettingsStore& store = Require();
    Guard([&] {
        if (!store.ValueExists(oldName) || store.ValueExists(newName)) return;
        CopyValue(store, oldName, store, newName);
        store.DeleteValue(oldName);
    });
}

void TRegistry::MoveKey(std::string_view oldName, std::string_view newName, bool deleteOld) {
    Settings::TSettingsStore& store = Require();
    Guard([&] {
        const std::string from = FullPath(oldName), to = FullPath(newName);
        if (!store.KeyExists(from) || store.KeyExists(to)) return;
        CopyKey(store.RootKey(), from, to);
        if (deleteOld) store.DeleteKey(from);
    });
}

// ---- TRegIniFile

TRegIniFile::TRegIniFile(std::string_view fileName, std::uint32_t access) : TRegistry(access), FFileName(fileName) {
    OpenKey(fileName, true);
}

bool TRegIniFile::OpenSection(Settings::TSettingsStore& view, std::string_view section, bool create) {
    const std::string path = "\\" + CurrentPath() + (section.empty() ? "" : "\\" + std::string(section));
    try {
        if (create && !view.KeyExists(path)) CreateKey(path);
        return ReadOnlyAccess(Access) ? view.OpenKeyReadOnly(path) : view.OpenKey(path, false);
    } catch (const Settings::ESettingsError& e) {
        throw ERegistryException(e.Message());
    }
}

std::string TRegIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view defaultValue) {
    if (!Store()) return std::string(defaultValue);
    Settings::TSettingsStore view(Store()->RootKey());
    if (!OpenSection(view, section, false)) return std::string(defaultValue);
    try {
        return view.ValueExists(ident) ? view.ReadString(ident) : std::string(defaultValue);
    } catch (const Settings::ESettingsError& e) {
        throw ERegistryException(e.Message());
    }
}

void TRegIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    Settings::TSettingsStore view(Store() ? Store()->RootKey() : Settings::TRootKey::CurrentUser);
    if (!Store() || !OpenSection(view, section, true))
        throw ERegistryException("Failed to set data for '" + std::string(ident) + "'");
    try {
        view.WriteString(ident, value);
    } catch (const Settings::ESettingsError& e) {
        throw ERegistryException(e.Message());
    }
}

std::int32_t TRegIniFile::ReadInteger(std::string_view section, std::string_view ident, std::int32_t defaultValue) {
    if (!Store()) return defaultValue;
    Settings::TSettingsStore view(Store()->RootKey());
    if (!OpenSection(view, section, false) || !view.ValueExists(ident)) return defaultValue;
    try {
        if (view.GetDataType(ident) == Settings::rdInteger) return view.ReadInteger(ident);
        std::int32_t v;
        return DecimalInt(view.ReadString(ident), v) ? v : defaultValue;
    } catch (const Settings::ESettingsError& e) {
        throw ERegistryException(e.Message());
    }
}

void TRegIniFile::WriteInteger(std::string_view section, std::string_view ident, std::int32_t value) {
    WriteString(section, ident, std::to_string(value));
}

bool TRegIniFile::ReadBool(std::string_view section, std::string_view ident, bool defaultValue) {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

void TRegIniFile::ReadSection(std::string_view section, Rtl::TStrings* names) {
    names->Clear();
    if (!Store()) return;
    Settings::TSettingsStore view(Store()->RootKey());
    if (OpenSection(view, section, false)) Fill(names, view.GetValueNames());
}

void TRegIniFile::ReadSections(Rtl::TStrings* names) { GetKeyNames(names); }

void TRegIniFile::ReadSectionValues(std::string_view section, Rtl::TStrings* lines) {
    lines->Clear();
    if (!Store()) return;
    Settings::TSettingsStore view(Store()->RootKey());
    if (!OpenSection(view, section, false)) return;
    for (const std::string& name : view.GetValueNames()) {
        const Settings::TDataType t = view.GetDataType(name);
        if (t == Settings::rdString || t == Settings::rdExpandString) lines->Add(name + "=" + view.ReadString(name));
    }
}

void TRegIniFile::EraseSection(std::string_view section) { TRegistry::DeleteKey(section); }

void TRegIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    if (!Store()) return;
    Settings::TSettingsStore view(Store()->RootKey());
    if (OpenSection(view, section, false)) view.DeleteValue(ident);
}

bool TRegistryIniFile::ValueExists(std::string_view s, std::string_view i) {
    Rtl::TStringList names;
    FRegIniFile.ReadSection(s, &names);
    for (int k = 0; k < names.Count(); ++k)
        if (Rtl::SameText(names.Strings(k), i)) return true;
    return false;
}

} // namespace CXControls
