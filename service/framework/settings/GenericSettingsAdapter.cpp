#include "service/framework/settings/GenericSettingsAdapter.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TypInfo.h"

namespace SettingsStore {

namespace {
std::string KeyOf(const std::string& prefix, const std::string& name) { return prefix.empty() ? name : prefix + "." + name; }

std::string FirstEnumName(Rtl::PTypeInfo type) { return Rtl::GetEnumName(type, 0); }
} // namespace

TMetaSettingsAdapter::TMetaSettingsAdapter(TSettingsPersistentType persistentType, const std::string& fileName,
                                           const std::string& section)
    : PersistentType(persistentType), FileName(fileName), Section(section) {
    switch (persistentType) {
    case sptIniFile: FStorage = std::make_unique<TCXIniFile>(fileName, section, nullptr, crNotDef, ""); break;
    case sptRegistry: FStorage = std::make_unique<TCXRegIniFile>(fileName, section, nullptr, crNotDef, ""); break;
    case sptDatabase: FStorage = std::make_unique<TCXDBIniFile>(fileName, section, nullptr, crNotDef, ""); break;
    default: throw Rtl::Exception("MetaSettingsMapper Create: Wrong ini-file persistent type");
    }
}

TMetaSettingsAdapter::TMetaSettingsAdapter(const std::string& fileName, const std::string& section,
                                           TSettingsRelationType relationType, const std::string& relationName)
    : PersistentType(sptDatabase), FileName(fileName), Section(section), RelationType(relationType) {
    TConfigurationRelation relation;
    switch (relationType) {
    case srtNone: relation = crNotDef; break;
    case srtHost: relation = crHosts; break;
    case srtInstrument: relation = crInstruments; break;
    default: throw Rtl::Exception("MetaSettingsMapper Create: Wrong relation type type");
    }
    RelationName = relation == crNotDef ? std::string() : relationName;
    FStorage = std::make_unique<TCXDBIniFile>(fileName, section, nullptr, relation, RelationName);
}

void TMetaSettingsAdapter::Load(Rtl::TObject* object) {
    FStorage->OpenINIForRead();
    try {
        LoadFromIni(object, "");
    } catch (...) {
        FStorage->CloseINI();
        throw;
    }
    FStorage->CloseINI();
}

void TMetaSettingsAdapter::Save(Rtl::TObject* object) {
    FStorage->OpenINIForWrite();
    try {
        SaveToIni(object, "");
    } catch (...) {
        FStorage->CloseINI();
        throw;
    }
    FStorage->CloseINI();
}

void TMetaSettingsAdapter::LoadFromIni(Rtl::TObject* object, const std::string& prefix) {
    Version = FStorage->ReadInteger("_Version", -1);
    const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(object->ClassType());
    if (!table) return;
    for (const Rtl::TPropInfo* prop : table->Items()) {
        if (!prop->Getter) continue; // declared only (events): nothing to keep
        const std::string key = KeyOf(prefix, prop->Name);
        switch (prop->PropType->Kind) {
        case Rtl::tkInteger: Rtl::SetOrdProp(object, prop, FStorage->ReadInteger(key, 0)); break;
        case Rtl::tkEnumeration: {
            const std::string first = FirstEnumName(prop->PropType);
            const std::string value = FStorage->ReadString(key, first);
            try {
                Rtl::SetEnumProp(object, prop, value);
            } catch (const Rtl::Exception&) {
                Rtl::SetOrdProp(object, prop, 0);
            }
            break;
        }
        case Rtl::tkClass: {
            auto* nested = dynamic_cast<Rtl::TPersistent*>(Rtl::GetObjectProp(object, prop));
            if (nested) LoadFromIni(nested, key);
            break;
        }
        case Rtl::tkLString:
        case Rtl::tkString:
        case Rtl::tkWString: Rtl::SetStrProp(object, prop, FStorage->ReadString(key, "")); break;
        default:
            throw Rtl::Exception("MetaSettingsMapper LoadFromINI: Wrong data type in property \"" + key + "\"");
        }
    }
}

void TMetaSettingsAdapter::SaveToIni(Rtl::TObject* object, const std::string& prefix) {
    if (Version < 0) Version = 0;
    FStorage->WriteInteger("_Version", Version);
    const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(object->ClassType());
    if (!table) return;
    for (const Rtl::TPropInfo* prop : table->Items()) {
        if (!prop->Getter) continue;
        const std::string key = KeyOf(prefix, prop->Name);
        switch (prop->PropType->Kind) {
        case Rtl::tkInteger:
            FStorage->WriteInteger(key, static_cast<std::int32_t>(Rtl::GetOrdProp(object, prop)));
            break;
        case Rtl::tkEnumeration: FStorage->WriteString(key, Rtl::GetEnumProp(object, prop)); break;
        case Rtl::tkClass: {
            auto* nested = dynamic_cast<Rtl::TPersistent*>(Rtl::GetObjectProp(object, prop));
            if (nested) SaveToIni(nested, key);
            break;
        }
        case Rtl::tkLString:
        case Rtl::tkString:
        case Rtl::tkWString: FStorage->WriteString(key, Rtl::GetStrProp(object, prop)); break;
        default:
            throw Rtl::Exception("MetaSettingsMapper SaveToINI: Wrong data type in property \"" + key + "\"");
        }
    }
}

} // namespace SettingsStore
