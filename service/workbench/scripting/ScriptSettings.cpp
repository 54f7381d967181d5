/*
 * Loads and saves the folder the scripts lie in and turns it into a full path. BaseFolder only
 * reads the member, so Load must run first, or it expands the program's folder with nothing behind
 * it.
 */
#include "service/workbench/scripting/ScriptSettings.h"

#include "service/framework/settings/GenericSettingsAdapter.h"
#include "service/workbench/scripting/Scripts.h"

namespace CommandWorkbench {

const Rtl::TPropertyTable& TScriptSettings::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TScriptSettings>().Property("BaseDirectory", &TScriptSettings::BaseDirectory).Build();
    return table;
}

void TScriptSettings::Load() {
    SettingsStore::TMetaSettingsAdapter(SettingsStore::sptIniFile, kScriptSettingsFile, kScriptSettingsSection).Load(this);
    if (BaseDirectory.empty()) BaseDirectory = kDefaultScriptsFolder;
}

void TScriptSettings::Save() {
    try {
        SettingsStore::TMetaSettingsAdapter(SettingsStore::sptIniFile, kScriptSettingsFile, kScriptSettingsSection)
            .Save(this);
    } catch (...) {
        // The folder is asked for again the next time; nothing depends on the file being written.
    }
}

std::string TScriptSettings::BaseFolder(const std::string& programFolder) const {
    // BaseDirectory is treated as relative: the default gives programFolder + "/..\Scripts\"
    // before the expansion.
    return ExpandScriptFolder(programFolder + "/" + BaseDirectory);
}

} // namespace CommandWorkbench
