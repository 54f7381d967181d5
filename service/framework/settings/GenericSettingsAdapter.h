#pragma once
// The published properties of any object kept in one section of a settings store, without a settings class:
// integers, enumerations (Booleans too), long strings and, as "<property>.<name>" keys, nested persistent
// objects.

#include "service/framework/settings/CustomINIFiles.h"

#include <memory>

namespace SettingsStore {

enum TSettingsPersistentType : std::uint8_t { sptIniFile = 0, sptRegistry = 1, sptDatabase = 2 };
enum TSettingsRelationType : std::uint8_t { srtNone = 0, srtHost = 1, srtInstrument = 2 };

class TMetaSettingsAdapter : public Rtl::TObject {
    TN_CLASS(TMetaSettingsAdapter, Rtl::TObject)
public:
    // Raises "MetaSettingsMapper Create: Wrong ini-file persistent type" for another type.
    TMetaSettingsAdapter(TSettingsPersistentType persistentType, const std::string& fileName, const std::string& section);
    // Always the database; raises "MetaSettingsMapper Create: Wrong relation type type" for another type.
    TMetaSettingsAdapter(const std::string& fileName, const std::string& section, TSettingsRelationType relationType,
                         const std::string& relationName);

    void Load(Rtl::TObject* object);
    void Save(Rtl::TObject* object);
    void LoadFromIni(Rtl::TObject* object, const std::string& prefix);
    void SaveToIni(Rtl::TObject* object, const std::string& prefix);

    TCXCustomIniFile* Storage() const { return FStorage.get(); }
    std::int32_t Version = -1;
    TSettingsPersistentType PersistentType = sptIniFile;
    std::string FileName;
    std::string Section;
    TSettingsRelationType RelationType = srtNone;
    std::string RelationName;

private:
    std::unique_ptr<TCXCustomIniFile> FStorage;
};

} // namespace SettingsStore
