#pragma once
// Unit ScriptSettings: where the scripts lie, kept in section "ScriptSettings" of "Scripts.ini".

#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"

#include <string>

namespace CommandWorkbench {

inline constexpr const char* kScriptSettingsFile = "Scripts.ini";
inline constexpr const char* kScriptSettingsSection = "ScriptSettings";
// The scripts' folder beside the program's folder.
inline constexpr const char* kDefaultScriptsFolder = "..\\Scripts\\";

class TScriptSettings : public Rtl::TPersistent {
    TN_CLASS(TScriptSettings, Rtl::TPersistent)
public:
    TScriptSettings() = default;
    // "BaseDirectory".
    static const Rtl::TPropertyTable& PublishedProperties();
    std::string BaseDirectory;
    // Reads the section; an empty folder becomes kDefaultScriptsFolder.
    void Load();
    // Writes the section; a failure to write is ignored.
    void Save();
    // The scripts' base folder: the program's folder + BaseDirectory, expanded.
    std::string BaseFolder(const std::string& programFolder) const;
};

} // namespace CommandWorkbench
