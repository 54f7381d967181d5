#pragma once
// The store configuration: read from the xdmInit element of the server's configuration file, it connects the
// database, checks that the database's structure and versions are the ones this store expects, chooses the
// data store from rows of the database itself, reads the data-caching and database-destruction switches, and
// sets the process-wide log.
//
//   <xdmInit version="2">
//     <dbType><ibx>/srv/vantor/store.fdb</ibx><IsQueryPoolActive>true</IsQueryPoolActive></dbType>
//     <NuclearFailsafe disabled="false"/>
//     <debug format="yyyy-mm-dd hh:nn:ss" file="/var/log/vantor/store.log"/>
//   </xdmInit>
//
// The store never creates or changes its tables: a database of another structure or version is refused.

#include "objectserver/store/tcDatabase.h"
#include "objectserver/store/xdmDataStore.h"

#include "foundation/util/errors/tcError.h"
#include "foundation/util/time/tcVersion.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {
struct IxmlReader;
}

namespace Vantor4 {

struct IxdmConfiguration : Rtl::IInterface {
    TN_INTERFACE(IxdmConfiguration, "{DB7A9E03-3875-4798-AF9E-E01E6B2F2F3D}");
    // None while the configuration is not valid.
    virtual Rtl::Intf<ItcDatabase> Database() = 0;
    virtual Rtl::Intf<IxdmDataStore> DataStore() = 0;
    // The store kind (TxdmDataStoreMethod).
    virtual std::uint8_t DataStoreMethod() = 0;
    // The outcome of the configuration: code 61 when valid, else why it is not.
    virtual Rtl::Intf<BaseRuntime::ItcError> Status() = 0;
    virtual bool IsDataCachingEnabled() = 0;
    virtual bool IsDBDestructionEnabled() = 0;
    virtual bool IsValid() = 0;
    // "42" and "5.2", each a new version value.
    virtual Rtl::Intf<BaseRuntime::ItcVersion> SchemaVersion() = 0;
    virtual Rtl::Intf<BaseRuntime::ItcVersion> StoreVersion() = 0;
};

namespace xdmConfiguration {
// The version of the database's structure (row RARADE) and of the store's functionality (row XDM).
inline constexpr const char* SchemaVersionText = "42";
inline constexpr const char* StoreVersionText = "5.2";
// The identifier that validation rows use and no real row does: -2, or 2147483647 for NexusDB.
std::int64_t ValidationID(std::uint8_t databaseKind);
// Whether a stored version serves the expected one: the same major number, and the same minor number when the
// expected version names one.
bool VersionsCompatible(BaseRuntime::ItcVersion* stored, BaseRuntime::ItcVersion* expected);
} // namespace xdmConfiguration

class TxdmConfiguration : public Rtl::TInterfacedObject, public IxdmConfiguration {
    TN_CLASS(TxdmConfiguration, Rtl::TInterfacedObject, IxdmConfiguration)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxdmConfiguration();

    Rtl::Intf<ItcDatabase> Database() override { return FDatabase; }
    Rtl::Intf<IxdmDataStore> DataStore() override { return FDataStore; }
    std::uint8_t DataStoreMethod() override { return FDataStoreMethod; }
    Rtl::Intf<BaseRuntime::ItcError> Status() override { return FStatus; }
    bool IsDataCachingEnabled() override { return FDataCaching; }
    bool IsDBDestructionEnabled() override { return FDBDestruction; }
    bool IsValid() override { return FValid; }
    Rtl::Intf<BaseRuntime::ItcVersion> SchemaVersion() override;
    Rtl::Intf<BaseRuntime::ItcVersion> StoreVersion() override;

    // Configures from the text of an XML document holding one xdmInit element. Failures end in a reset
    // configuration whose status says why; two database configurations that cannot be completed raise
    // ExdmError (mutually exclusive data stores, code 5; binary rows over text rows, code 0), as do failing
    // item queries.
    void Configure(const std::string& text);
    // Checks the versions of the connected database and that the relations of the current structure hold.
    Rtl::Intf<BaseRuntime::ItcError> ValidateDatabase();
    // Compares the version stored under the name in version_information with the expected one.
    Rtl::Intf<BaseRuntime::ItcError> CheckVersion(const std::string& name, const std::string& expected);

private:
    void Reset();
    // Reset, then the status, logged.
    void Fail(Rtl::Intf<BaseRuntime::ItcError> status, bool log = true);
    bool Connect(BaseRuntime::IxmlReader* init);
    // The row of a configuration item: whether it exists, and its switch and value.
    bool ReadItem(const std::string& item, bool& enabled, std::string& value);
    bool ChooseDataStore();
    void ConfigureLog(BaseRuntime::IxmlReader* init);

    Rtl::Intf<ItcDatabase> FDatabase;
    Rtl::Intf<IxdmDataStore> FDataStore;
    std::uint8_t FDataStoreMethod = dsmTextRows;
    Rtl::Intf<BaseRuntime::ItcError> FStatus;
    bool FDataCaching = false;
    bool FDBDestruction = false;
    bool FValid = false;
};

struct CoxdmConfiguration {
    // A configuration configured from the text; the outcome is in its status (see Configure for what raises).
    static Rtl::Intf<IxdmConfiguration> CreateInstance(const std::string& text);
};

} // namespace Vantor4
