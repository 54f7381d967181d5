#pragma once
// Unit CXRegistry: the registry classes of the pack over the settings store (platform/settings): TRegistry (one
// open key at a time below a root key), TRegIniFile (the store seen as an INI file whose sections are subkeys)
// and TRegistryIniFile (the same with the INI file's operations only). A root key handle names a scope of the
// store (Settings::RootKeyFromHandle): HKEY_CURRENT_USER the user's, HKEY_LOCAL_MACHINE the machine's; the other
// roots have no store, so nothing opens below them.
//
// Integers and Booleans written through TRegIniFile are decimal text ("5", "0", "1"), as the INI view keeps
// them; TRegistry writes integers as integers.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/settings/SettingsStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Rtl {
class TStrings;
}

namespace CXControls {

TN_DECLARE_EXCEPTION(ERegistryException, Rtl::Exception);

using HKEY = std::uint32_t;
using Settings::HKEY_CLASSES_ROOT;
using Settings::HKEY_CURRENT_USER;
using Settings::HKEY_LOCAL_MACHINE;
using Settings::HKEY_USERS;

// Access masks: only whether they allow setting values matters here (a key opened without it is read-only).
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegKeyInfo {
    std::int32_t NumSubKeys = 0;
    std::int32_t MaxSubKeyLen = 0;
    std::int32_t NumValues = 0;
    std::int32_t MaxValueLen = 0;
    std::int32_t MaxDataLen = 0;
};

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    std::int32_t DataSize = 0;
};

class TRegistry : public Rtl::TObject {
    TN_CLASS(TRegistry, Rtl::TObject)
public:
    TRegistry() : TRegistry(KEY_ALL_ACCESS) {}
    explicit TRegistry(std::uint32_t access);
    ~TRegistry() override;

    HKEY RootKey() const { return FRootKey; }
    // Closes the open key and changes the root.
    void SetRootKey(HKEY root);
    // Applies to the keys opened after it.
    std::uint32_t Access = KEY_ALL_ACCESS;
    // The open key's path below the root, without leading "\"; empty when none is open.
    std::string CurrentPath() const;

    // A leading "\" makes the path absolute below the root, otherwise it is relative to the open key.
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    void CloseKey();
    // Creates the key (and the keys on its way) with read and write access whatever Access says, and closes it
    // again; raises ERegistryException when it cannot be made.
    bool CreateKey(std::string_view key);
    bool DeleteKey(std::string_view key);
    bool KeyExists(std::string_view key);
    bool HasSubKeys();
    void GetKeyNames(Rtl::TStrings* list);
    void GetValueNames(Rtl::TStrings* list);
    bool GetKeyInfo(TRegKeyInfo& info);

    bool ValueExists(std::string_view name);
    bool DeleteValue(std::string_view name);
    TRegDataType GetDataType(std::string_view name);
    bool GetDataInfo(std::string_view name, TRegDataInfo& info);
    // -1 when there is no such value.
    std::int32_t GetDataSize(std::string_view name);

    // "" for a missing value; a value of another type raises ERegistryException (so do the readers below for
    // a missing value, as integers, Booleans and blocks have no empty form).
    std::string ReadString(std::string_view name);
    void WriteString(std::string_view name, std::string_view value);
    void WriteExpandString(std::string_view name, std::string_view value);
    std::int32_t ReadInteger(std::string_view name);
    void WriteInteger(std::string_view name, std::int32_t value);
    bool ReadBool(std::string_view name);
    void WriteBool(std::string_view name, bool value);
    // Floats and date-times as their 8 bytes in a block.
    double ReadFloat(std::string_view name);
    void WriteFloat(std::string_view name, double value);
    double ReadDateTime(std::string_view name) { return ReadFloat(name); }
    void WriteDateTime(std::string_view name, double value) { WriteFloat(name, value); }
    std::vector<std::uint8_t> ReadBinaryData(std::string_view name);
    void WriteBinaryData(std::string_view name, const void* data, std::size_t size);
    double ReadDate(std::string_view name) { return ReadFloat(name); }
    void WriteDate(std::string_view name, double value) { WriteFloat(name, value); }
    double ReadTime(std::string_view name) { return ReadFloat(name); }
    void WriteTime(std::string_view name, double value) { WriteFloat(name, value); }
    // The value times 10000 as its 8 bytes.
    std::int64_t ReadCurrency(std::string_view name);
    void WriteCurrency(std::string_view name, std::int64_t scaled);

    // Renames a value of the open key (nothing when it is missing or the new name is taken).
    void RenameValue(std::string_view oldName, std::string_view newName);
    // Copies the key with its values and subkeys to newName (paths as OpenKey takes them), deleting the old one
    // when asked; nothing when the old key is missing or the new one exists.
    void MoveKey(std::string_view oldName, std::string_view newName, bool deleteOld);
    // No remote computers and no hive files here: these answer false.
    bool RegistryConnect(std::string_view computerName) { return computerName.empty(); }
    bool LoadKey(std::string_view, std::string_view) { return false; }
    bool UnLoadKey(std::string_view) { return false; }
    bool SaveKey(std::string_view, std::string_view) { return false; }
    bool RestoreKey(std::string_view, std::string_view) { return false; }
    bool ReplaceKey(std::string_view, std::string_view, std::string_view) { return false; }

protected:
    // The store of the root, null for a root without one.
    Settings::TSettingsStore* Store() { return FStore.get(); }

private:
    Settings::TSettingsStore& Require();
    // A key path from the root: as given after a leading "\", else below the open key.
    std::string FullPath(std::string_view key) const;
    template <class F>
    auto Guard(F&& f) -> decltype(f());
    HKEY FRootKey = HKEY_CURRENT_USER;
    std::unique_ptr<Settings::TSettingsStore> FStore;
    bool FOpen = false;
};

class TRegIniFile : public TRegistry {
    TN_CLASS(TRegIniFile, TRegistry)
public:
    // Opens (creating it) the key FileName below HKEY_CURRENT_USER.
    explicit TRegIniFile(std::string_view fileName, std::uint32_t access = KEY_ALL_ACCESS);
    const std::string& FileName() const { return FFileName; }

    // Sections are subkeys of the open key (the empty section is the key itself); Default for a missing section
    // or value.
    std::string ReadString(std::string_view section, std::string_view ident, std::string_view defaultValue);
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    // Decimal text; Default when it is missing or no decimal integer.
    std::int32_t ReadInteger(std::string_view section, std::string_view ident, std::int32_t defaultValue);
    void WriteInteger(std::string_view section, std::string_view ident, std::int32_t value);
    bool ReadBool(std::string_view section, std::string_view ident, bool defaultValue);
    void WriteBool(std::string_view section, std::string_view ident, bool value);
    void ReadSection(std::string_view section, Rtl::TStrings* names);
    void ReadSections(Rtl::TStrings* names);
    // "name=value" lines of the section's text values.
    void ReadSectionValues(std::string_view section, Rtl::TStrings* lines);
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view ident);

    using TRegistry::DeleteKey;

private:
    // The section below the open key, in a view of its own; false when it does not exist and may not be made.
    bool OpenSection(Settings::TSettingsStore& view, std::string_view section, bool create);
    std::string FFileName;
};

// The INI file's operations over a TRegIniFile.
class TRegistryIniFile : public Rtl::TObject {
    TN_CLASS(TRegistryIniFile, Rtl::TObject)
public:
    explicit TRegistryIniFile(std::string_view fileName, std::uint32_t access = KEY_ALL_ACCESS)
        : FRegIniFile(fileName, access) {}
    TRegIniFile& RegIniFile() { return FRegIniFile; }
    std::string ReadString(std::string_view s, std::string_view i, std::string_view d) { return FRegIniFile.ReadString(s, i, d); }
    void WriteString(std::string_view s, std::string_view i, std::string_view v) { FRegIniFile.WriteString(s, i, v); }
    std::int32_t ReadInteger(std::string_view s, std::string_view i, std::int32_t d) { return FRegIniFile.ReadInteger(s, i, d); }
    void WriteInteger(std::string_view s, std::string_view i, std::int32_t v) { FRegIniFile.WriteInteger(s, i, v); }
    bool ReadBool(std::string_view s, std::string_view i, bool d) { return FRegIniFile.ReadBool(s, i, d); }
    void WriteBool(std::string_view s, std::string_view i, bool v) { FRegIniFile.WriteBool(s, i, v); }
    void ReadSection(std::string_view s, Rtl::TStrings* names) { FRegIniFile.ReadSection(s, names); }
    void ReadSections(Rtl::TStrings* names) { FRegIniFile.ReadSections(names); }
    void ReadSectionValues(std::string_view s, Rtl::TStrings* lines) { FRegIniFile.ReadSectionValues(s, lines); }
    void EraseSection(std::string_view s) { FRegIniFile.EraseSection(s); }
    void DeleteKey(std::string_view s, std::string_view i) { FRegIniFile.DeleteKey(s, i); }
    bool SectionExists(std::string_view s) { return FRegIniFile.KeyExists(s); }
    bool ValueExists(std::string_view s, std::string_view i);

private:
    TRegIniFile FRegIniFile;
};

} // namespace CXControls
