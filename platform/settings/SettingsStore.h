#pragma once
// The settings store: a tree of keys holding named, typed values (strings, expandable strings, 32-bit integers,
// byte blocks, string lists), kept in one XML file per scope. It stands where the original platform kept its
// settings in the system registry, and offers the same way of working: open a key by its path (backslashes
// between the key names), read and write values of the open key, list subkeys and values, delete.
//
// Scopes: the user's settings live in "$XDG_CONFIG_HOME/<program>/settings.xml" (~/.config when the variable is
// not set), the machine-wide ones in "<first of $XDG_CONFIG_DIRS, or /etc/xdg>/<program>/settings.xml". Both
// folders and the program name can be set for the whole process (tests point them at a temporary folder).
//
// Every read sees what other stores, also in other processes, have written: the file is read again whenever it
// changed. Every write reads the newest file under an exclusive lock, changes it and replaces it atomically, so a
// reader never sees half a file and concurrent writers do not lose each other's changes.
//
// Key and value names compare without regard to case (Unicode simple case mapping) and keep the case they were
// created with. The value with the empty name is the key's default value.

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Settings {

// Any failure of the store: a damaged file, a write to a key opened read-only or gone, a value of another type.
TN_DECLARE_EXCEPTION(ESettingsError, Rtl::Exception);

enum class TRootKey {
    CurrentUser, // the user's own settings
    LocalMachine // settings of every user of the machine
};

enum TDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary, rdMultiString };

// The root keys as the original platform's registry handles numbered them, for callers that pass them on.
inline constexpr std::uint32_t HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr std::uint32_t HKEY_CURRENT_USER = 0x80000001u;
inline constexpr std::uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr std::uint32_t HKEY_USERS = 0x80000003u;
// The scope a root key handle stands for: the current user's (HKEY_CURRENT_USER) or the machine's
// (HKEY_LOCAL_MACHINE); false for the others, which have no store here.
bool RootKeyFromHandle(std::uint32_t handle, TRootKey& root);

struct TValueInfo {
    TDataType DataType = rdUnknown;
    // Bytes of the data as the original platform counted them: text with its terminating zero, 4 for an integer.
    std::int32_t DataSize = 0;
};

// ---- Where the files live (process-wide)

// The folder name below the scope's base folder. Default: the file name of the running program.
void SetProgramName(std::string name);
std::string ProgramName();
// Overrides the folder that holds a scope's file; empty goes back to the default.
void SetFolder(TRootKey root, std::string folder);
std::string Folder(TRootKey root);
// The file of a scope: Folder(root) + "/settings.xml".
std::string StoreFileName(TRootKey root);

// ---- A view on the store, with one open key at a time

class TSettingsStore {
public:
    explicit TSettingsStore(TRootKey root = TRootKey::CurrentUser);
    TSettingsStore(const TSettingsStore&) = delete;
    TSettingsStore& operator=(const TSettingsStore&) = delete;

    TRootKey RootKey() const { return FRoot; }
    // Closes the open key.
    void SetRootKey(TRootKey root);

    // Paths: key names separated by backslashes. A path that begins with a backslash starts at the root; any
    // other path starts at the open key. Empty names (doubled or trailing backslashes) are passed over.
    // Opens the key, creating the missing keys when canCreate; false when it does not exist and may not be
    // created.
    bool OpenKey(std::string_view key, bool canCreate);
    // Opens an existing key for reading only: writes through it raise ESettingsError.
    bool OpenKeyReadOnly(std::string_view key);
    // Back to the root, read-write.
    void CloseKey();
    // The open key's path from the root, without a leading backslash; empty at the root.
    const std::string& CurrentPath() const { return FCurrentPath; }
    bool ReadOnly() const { return FReadOnly; }

    bool KeyExists(std::string_view key);
    // Creates the key and every missing key on the way; true when it exists afterwards.
    bool CreateKey(std::string_view key);
    // Deletes the key with all its subkeys and values; false when it does not exist. The root cannot be deleted.
    bool DeleteKey(std::string_view key);
    // The names of the open key's subkeys and values, in the order they were created.
    std::vector<std::string> GetKeyNames();
    std::vector<std::string> GetValueNames();
    bool HasSubKeys();

    bool ValueExists(std::string_view name);
    bool DeleteValue(std::string_view name);
    // rdUnknown when there is no such value.
    TDataType GetDataType(std::string_view name);
    // False when there is no such value.
    bool GetDataInfo(std::string_view name, TValueInfo& info);

    // A string or expandable string; empty when the value does not exist; ESettingsError for other types.
    std::string ReadString(std::string_view name);
    void WriteString(std::string_view name, std::string_view value);
    void WriteExpandString(std::string_view name, std::string_view value);
    // ESettingsError when the value does not exist or is not an integer.
    std::int32_t ReadInteger(std::string_view name);
    void WriteInteger(std::string_view name, std::int32_t value);
    // Booleans are integers: 1 for true; any value other than 0 reads as true.
    bool ReadBool(std::string_view name);
    void WriteBool(std::string_view name, bool value);
    // ESettingsError when the value does not exist or is not binary.
    std::vector<std::uint8_t> ReadBinaryData(std::string_view name);
    void WriteBinaryData(std::string_view name, const void* data, std::size_t size);
    void WriteBinaryData(std::string_view name, const std::vector<std::uint8_t>& data) {
        WriteBinaryData(name, data.data(), data.size());
    }
    // ESettingsError when the value does not exist or is not a string list.
    std::vector<std::string> ReadMultiString(std::string_view name);
    void WriteMultiString(std::string_view name, const std::vector<std::string>& value);

private:
    // The key path (from the root) that a path given to an operation names.
    std::vector<std::string> Resolve(std::string_view key) const;
    std::vector<std::string> CurrentKey() const;
    void CheckWritable(std::string_view name) const;

    TRootKey FRoot;
    std::string FCurrentPath;
    bool FReadOnly = false;
};

} // namespace Settings
