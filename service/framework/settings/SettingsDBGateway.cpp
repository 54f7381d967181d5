#include "service/framework/settings/SettingsDBGateway.h"

#include "platform/rtl/Exceptions.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

namespace SettingsStore {

using ServiceDefinitions::TDbConnection;
using ServiceDefinitions::TDbStatement;

namespace {
constexpr const char* BackupSection = "Veskora QTR Settings Backup";

struct TShared {
    TSettingsDataMapper* Mapper = nullptr;
    int Uses = 0;
    ~TShared() { delete Mapper; }
};
TShared& Shared() {
    static TShared shared;
    return shared;
}

// The query of a column of the section's row, restricted by the relation; the texts travel as parameters.
std::unique_ptr<TDbStatement> SelectSection(TDbConnection& db, const std::string& column, const std::string& section,
                                            const std::string& relationName, TConfigurationRelation relation) {
    std::string sql;
    bool byName = false;
    switch (relation) {
    case crHosts:
    case crInstruments: {
        const bool hosts = relation == crHosts;
        const std::string key = hosts ? "hos_Key" : "ins_Key";
        if (relationName.empty()) {
            sql = "SELECT " + column + " FROM Configuration WHERE cfg_Type = :cfgType AND " + key + " IS NULL";
        } else {
            const std::string table = hosts ? "Hosts" : "Instruments";
            const std::string alias = hosts ? "hos" : "ins";
            sql = "SELECT cfg." + column + " FROM Configuration cfg JOIN " + table + " " + alias + " ON (cfg." + key +
                  " = " + alias + "." + key + ") WHERE cfg.cfg_Type = :cfgType AND " + alias + "." + alias +
                  "_Name = :relName";
            byName = true;
        }
        break;
    }
    default:
        sql = "SELECT " + column + " FROM Configuration WHERE cfg_Type = :cfgType AND hos_Key IS NULL AND ins_Key IS NULL";
    }
    std::unique_ptr<TDbStatement> statement(db.CreateQueryStatement(sql));
    statement->SetStringParam("cfgType", section);
    if (byName) statement->SetStringParam("relName", relationName);
    return statement;
}

std::string FirstText(TDbStatement& statement) {
    const auto rows = statement.Open();
    if (rows->IsEmpty()) return {};
    return rows->GetFields()->Fields(0)->AsString();
}
} // namespace

TSettingsDataMapper::TSettingsDataMapper(TDbConnection* connection) : FConnection(connection) {}

TSettingsDataMapper::~TSettingsDataMapper() = default;

TSettingsDataMapper* TSettingsDataMapper::GetSettingsDatabaseAccess() {
    const Rtl::TClass cls = Rtl::FindClass("TOraAccessServiceImplementation");
    TShared& shared = Shared();
    if (!shared.Mapper) {
        std::unique_ptr<Rtl::TObject> service(cls->Create());
        auto* access = dynamic_cast<ServiceDefinitions::TDBAccessServiceIF*>(service.get());
        if (!access) throw Rtl::EClassNotFound("Class TOraAccessServiceImplementation not found");
        shared.Mapper = new TSettingsDataMapper(access->GetConnection(ServiceDefinitions::dbcnMain));
        shared.Uses = 0;
    }
    ++shared.Uses;
    return shared.Mapper;
}

void TSettingsDataMapper::ReleaseSettingsDatabaseAccess() {
    TShared& shared = Shared();
    if (--shared.Uses <= 0) {
        shared.Uses = 0;
        delete shared.Mapper;
        shared.Mapper = nullptr;
    }
}

int TSettingsDataMapper::UseCount() { return Shared().Uses; }

bool TSettingsDataMapper::ReadDBIniFileSection(const std::string&, const std::string& section, Rtl::TStrings* list,
                                               const std::string& relationName, TConfigurationRelation relation) {
    if (!list) throw Rtl::EAssertionFailed("Assertion failure");
    list->Clear();
    auto statement = SelectSection(*FConnection, "cfg_Data", section, relationName, relation);
    const auto rows = statement->Open();
    if (rows->IsEmpty()) return false;
    list->SetText(rows->GetFields()->Fields(0)->AsString());
    return true;
}

std::int32_t TSettingsDataMapper::WriteDBIniFileSection(const std::string& fileName, const std::string& section,
                                                        Rtl::TStrings* list, const std::string& relationName,
                                                        TConfigurationRelation relation) {
    // A unit of work of its own, or a part of the one it runs in (the restore's).
    FConnection->StartTransaction();
    try {
        std::int32_t key;
        auto statement = SelectSection(*FConnection, "cfg_Key", section, relationName, relation);
        const auto rows = statement->Open();
        if (rows->IsEmpty())
            key = InsertDBIniFileSection(fileName, section, list, relationName, relation);
        else
            key = UpdateDBIniFileSection(fileName, section, list, relationName, relation,
                                         rows->GetFields()->Fields(0)->AsInteger());
        FConnection->Commit();
        return key;
    } catch (...) {
        FConnection->Rollback();
        throw;
    }
}

std::int32_t TSettingsDataMapper::InsertDBIniFileSection(const std::string&, const std::string& section,
                                                         Rtl::TStrings* list, const std::string& relationName,
                                                         TConfigurationRelation relation) {
    const auto key = static_cast<std::int32_t>(FConnection->GetGeneratorValue("CFG", 1));
    PerformUpdateSQL("INSERT INTO Configuration VALUES (:cfgKey, :cfgType, :cfgData, :hosKey, :insKey)", key, section,
                     list, relationName, relation);
    return key;
}

std::int32_t TSettingsDataMapper::UpdateDBIniFileSection(const std::string&, const std::string& section,
                                                         Rtl::TStrings* list, const std::string& relationName,
                                                         TConfigurationRelation relation, std::int32_t key) {
    PerformUpdateSQL("UPDATE Configuration SET cfg_Type = :cfgType, cfg_Data = :cfgData, hos_Key = :hosKey, "
                     "ins_Key = :insKey WHERE cfg_Key = :cfgKey",
                     key, section, list, relationName, relation);
    return key;
}

void TSettingsDataMapper::PerformUpdateSQL(const std::string& sql, std::int32_t key, const std::string& section,
                                           Rtl::TStrings* list, const std::string& relationName,
                                           TConfigurationRelation relation) {
    std::int32_t hostKey = -1, instrumentKey = -1;
    if (relation == crHosts) {
        hostKey = GetHostKeyFromHostName(relationName);
        if (hostKey < 0)
            throw Rtl::Exception("SettingsDataMapper: HostName \"" + relationName + "\" not found in table Hosts");
    } else if (relation == crInstruments) {
        instrumentKey = GetInstrumentKeyFromInstrumentName(relationName);
        if (instrumentKey < 0)
            throw Rtl::Exception("SettingsDataMapper: InstrumentName \"" + relationName +
                                 "\" not found in table Instruments");
    }
    std::unique_ptr<TDbStatement> statement(FConnection->CreateCommandStatement(sql));
    statement->SetIntegerParam("cfgKey", key);
    statement->SetStringParam("cfgType", section);
    statement->SetStringParam("cfgData", list->Text());
    if (hostKey > 0) statement->SetIntegerParam("hosKey", hostKey);
    if (instrumentKey > 0) statement->SetIntegerParam("insKey", instrumentKey);
    statement->Execute();
}

std::int32_t TSettingsDataMapper::GetHostKeyFromHostName(const std::string& name) {
    std::unique_ptr<TDbStatement> statement(FConnection->CreateQueryStatement("SELECT hos_Key FROM Hosts WHERE hos_Name = :hosName"));
    statement->SetStringParam("hosName", name);
    const auto rows = statement->Open();
    return rows->IsEmpty() ? -1 : rows->GetFields()->Fields(0)->AsInteger();
}

std::int32_t TSettingsDataMapper::GetInstrumentKeyFromInstrumentName(const std::string& name) {
    std::unique_ptr<TDbStatement> statement(
        FConnection->CreateQueryStatement("SELECT ins_Key FROM Instruments WHERE ins_Name = :insName"));
    statement->SetStringParam("insName", name);
    const auto rows = statement->Open();
    return rows->IsEmpty() ? -1 : rows->GetFields()->Fields(0)->AsInteger();
}

std::string TSettingsDataMapper::GetHostNameFromHostKey(std::int32_t key) {
    std::unique_ptr<TDbStatement> statement(FConnection->CreateQueryStatement("SELECT hos_Name FROM Hosts WHERE hos_Key = :hosKey"));
    statement->SetIntegerParam("hosKey", key);
    return FirstText(*statement);
}

std::string TSettingsDataMapper::GetInstrumentNameFromInstrumentKey(std::int32_t key) {
    std::unique_ptr<TDbStatement> statement(
        FConnection->CreateQueryStatement("SELECT ins_Name FROM Instruments WHERE ins_Key = :insKey"));
    statement->SetIntegerParam("insKey", key);
    return FirstText(*statement);
}

void TSettingsDataMapper::GetRelationList(Rtl::TStrings* list, TConfigurationRelation relation) {
    std::string sql;
    if (relation == crHosts)
        sql = "SELECT hos_Name FROM Configuration cfg JOIN Hosts hos ON (cfg.hos_Key = hos.hos_Key)";
    else if (relation == crInstruments)
        sql = "SELECT ins_Name FROM Configuration cfg JOIN Instruments ins ON (cfg.ins_Key = ins.ins_Key)";
    else
        return;
    std::unique_ptr<TDbStatement> statement(FConnection->CreateQueryStatement(sql));
    const auto rows = statement->Open();
    for (; !rows->GetEof(); rows->Next()) list->Add(rows->GetFields()->Fields(0)->AsString());
}

void TSettingsDataMapper::SaveDBSettings(const std::string& fileName) {
    TIniFile file(fileName);
    file.WriteInteger(BackupSection, "Version", 1);
    std::unique_ptr<TDbStatement> statement(FConnection->CreateQueryStatement(
        "SELECT cfg_Type,cfg_Data FROM Configuration WHERE (hos_Key IS NULL) AND (ins_Key IS NULL)"));
    const auto rows = statement->Open();
    for (; !rows->GetEof(); rows->Next()) {
        const std::string section = rows->GetFields()->FieldByName("cfg_Type")->AsString();
        Rtl::TStringList lines;
        lines.SetText(rows->GetFields()->FieldByName("cfg_Data")->AsString());
        for (int i = 0; i < lines.Count(); ++i)
            if (!lines.Names(i).empty()) file.WriteString(section, lines.Names(i), lines.ValueFromIndex(i));
    }
}

void TSettingsDataMapper::RestoreDBSettings(const std::string& fileName, bool clearFirst) {
    TIniFile file(fileName);
    Rtl::TStringList sections;
    file.ReadSections(&sections);
    // The clear belongs to the restore's unit of work: a restore that fails takes it back with the rows.
    FConnection->StartTransaction();
    try {
        if (clearFirst) {
            std::unique_ptr<TDbStatement> clear(FConnection->CreateCommandStatement("DELETE FROM Configuration"));
            clear->Execute();
        }
        for (int i = 0; i < sections.Count(); ++i) {
            if (Rtl::CompareText(sections.Strings(i), BackupSection) == 0) continue;
            Rtl::TStringList lines;
            file.ReadSectionValues(sections.Strings(i), &lines);
            WriteDBIniFileSection("Configuration", sections.Strings(i), &lines, "", crNotDef);
        }
        FConnection->Commit();
    } catch (...) {
        FConnection->Rollback();
        throw;
    }
}

} // namespace SettingsStore
