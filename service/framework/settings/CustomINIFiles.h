#pragma once
// The three storage kinds of settings: an INI file, a key of the machine-wide settings store (the registry's
// HKEY_LOCAL_MACHINE) and a row of the database table Configuration.

#include "service/framework/settings/CorvexBaseConfiguration.h"

namespace CXControls {
class TRegIniFile;
}

namespace SettingsStore {

class TSettingsDataMapper;

// A name without a folder is the file of that name in the program's settings folder (where the program's own
// INI file lies: the program's folder is not writable); a name with a folder ("\" or "/") is that path.
class TCXIniFile : public TCXCustomIniFile {
    TN_CLASS(TCXIniFile, TCXCustomIniFile)
public:
    TCXIniFile(const std::string& fileName, const std::string& section, TBaseConfiguration* configuration,
               TConfigurationRelation relation, const std::string& relationName);
    std::string ReadString(const std::string& name, const std::string& defaultValue) override;
    void WriteString(const std::string& name, const std::string& value) override;
    std::int32_t ReadInteger(const std::string& name, std::int32_t defaultValue) override;
    void WriteInteger(const std::string& name, std::int32_t value) override;
    void SetText(Rtl::TStrings* list, bool force) override;
    TIniType GetIniType() const override { return itFile; }
    const std::string& Path() const { return FIniFile.FileName(); }
    static std::string ResolveFileName(const std::string& fileName);

private:
    TIniFile FIniFile;
};

// HKEY_LOCAL_MACHINE\Software\Veltra Diagnostics\<file name>\<section>; a value name with backslashes names a
// value in subkeys below the section.
class TCXRegIniFile : public TCXCustomIniFile {
    TN_CLASS(TCXRegIniFile, TCXCustomIniFile)
public:
    TCXRegIniFile(const std::string& fileName, const std::string& section, TBaseConfiguration* configuration,
                  TConfigurationRelation relation, const std::string& relationName);
    ~TCXRegIniFile() override;
    void OpenINIForRead() override;
    void OpenINIForWrite() override;
    void CloseINI() override;
    std::string ReadString(const std::string& name, const std::string& defaultValue) override;
    void WriteString(const std::string& name, const std::string& value) override;
    std::int32_t ReadInteger(const std::string& name, std::int32_t defaultValue) override;
    void WriteInteger(const std::string& name, std::int32_t value) override;
    void SetText(Rtl::TStrings* list, bool force) override;
    TIniType GetIniType() const override { return itRegistry; }
    // The subkey below the file key and the value name of a name in the section.
    static void UpdateRegKey(const std::string& section, const std::string& name, std::string& subKey,
                             std::string& leaf);

private:
    void Open(std::uint32_t access, bool create);
    CXControls::TRegIniFile* FRegistry = nullptr;
    bool FOpened = false;
};

// One row of table Configuration (cfg_Type the section), bound to nothing, a host or an instrument. An empty
// value is kept as a single blank so that its line stays in the row.
class TCXDBIniFile : public TCXCustomIniFile {
    TN_CLASS(TCXDBIniFile, TCXCustomIniFile)
public:
    TCXDBIniFile(const std::string& fileName, const std::string& section, TBaseConfiguration* configuration,
                 TConfigurationRelation relation, const std::string& relationName);
    ~TCXDBIniFile() override;
    void OpenINIForRead() override;
    void CloseINI() override;
    std::string ReadString(const std::string& name, const std::string& defaultValue) override;
    void WriteString(const std::string& name, const std::string& value) override;
    std::int32_t ReadInteger(const std::string& name, std::int32_t defaultValue) override;
    void WriteInteger(const std::string& name, std::int32_t value) override;
    void SetText(Rtl::TStrings* list, bool force) override;
    TIniType GetIniType() const override { return itDatabase; }
    Rtl::TStringList& SectionLines() { return FSectionLines; }

private:
    Rtl::TStringList FSectionLines;
    TSettingsDataMapper* FMapper = nullptr;
};

} // namespace SettingsStore
