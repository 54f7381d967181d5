#pragma once
// Settings sections in the service software's database: one row of table Configuration per section, bound to
// nothing, a host or an instrument, reached through the database access service registered as
// "TOraAccessServiceImplementation"; lookups of hosts and instruments, and a backup of the unbound rows to an
// INI file with its restore.

#include "service/framework/settings/CorvexBaseConfiguration.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ServiceDefinitions {
class TDbConnection;
}

namespace SettingsStore {

class TSettingsDataMapper : public Rtl::TObject {
    TN_CLASS(TSettingsDataMapper, Rtl::TObject)
public:
    // Owns the connection.
    explicit TSettingsDataMapper(ServiceDefinitions::TDbConnection* connection);
    ~TSettingsDataMapper() override;

    // The shared mapper, one use more; EClassNotFound when the database access service is not registered.
    static TSettingsDataMapper* GetSettingsDatabaseAccess();
    // One use less; the last frees the mapper and its connection.
    static void ReleaseSettingsDatabaseAccess();

    bool ReadDBIniFileSection(const std::string& fileName, const std::string& section, Rtl::TStrings* list,
                              const std::string& relationName, TConfigurationRelation relation);
    std::int32_t WriteDBIniFileSection(const std::string& fileName, const std::string& section, Rtl::TStrings* list,
                                       const std::string& relationName, TConfigurationRelation relation);
    std::int32_t InsertDBIniFileSection(const std::string& fileName, const std::string& section, Rtl::TStrings* list,
                                        const std::string& relationName, TConfigurationRelation relation);
    std::int32_t UpdateDBIniFileSection(const std::string& fileName, const std::string& section, Rtl::TStrings* list,
                                        const std::string& relationName, TConfigurationRelation relation,
                                        std::int32_t key);
    void PerformUpdateSQL(const std::string& sql, std::int32_t key, const std::string& section, Rtl::TStrings* list,
                          const std::string& relationName, TConfigurationRelation relation);
    std::int32_t GetHostKeyFromHostName(const std::string& name);
    std::int32_t GetInstrumentKeyFromInstrumentName(const std::string& name);
    std::string GetHostNameFromHostKey(std::int32_t key);
    std::string GetInstrumentNameFromInstrumentKey(std::int32_t key);
    // Appends one name per bound row (names can repeat); crNotDef adds nothing.
    void GetRelationList(Rtl::TStrings* list, TConfigurationRelation relation);
    void SaveDBSettings(const std::string& fileName);
    // The clear and the rows are one unit of work: a failing restore leaves the table as it was.
    void RestoreDBSettings(const std::string& fileName, bool clearFirst);

    ServiceDefinitions::TDbConnection* Connection() const { return FConnection.get(); }
    static int UseCount();

private:
    std::unique_ptr<ServiceDefinitions::TDbConnection> FConnection;
};

} // namespace SettingsStore
