#include "objectserver/store/tcXDM.h"

#include <mutex>

#include "foundation/util/xml/tcXML.h"
#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/xdmError.h"
#include "platform/rtl/SysUtils.h"

namespace Vantor4 {

using BaseRuntime::ItcError;
using Rtl::Intf;
namespace X = BaseRuntime::tcXML;

namespace {

bool Failed(ItcError* error) {
    return error && error->GetSeverity() >= BaseRuntime::esWarning && error->GetSeverity() <= BaseRuntime::esFatal;
}

std::string ErrorXML(ItcError* error) { return error ? error->GetFormat()->AsXML() : ""; }

// An iterator over the rows of "select uuid from <table>", fetching each object through a factory.
template <class IIterator, class IObject, class IFactory>
class TxdevIterator : public Rtl::TInterfacedObject, public IIterator {
public:
    TxdevIterator(ItcXDM* facade, Intf<ItcQuery> query, Intf<IFactory> factory)
        : FFacade(facade), FQuery(std::move(query)), FFactory(std::move(factory)) {
        FQuery->First();
    }
    bool HasCurrent() override { return FQuery && !FQuery->GetEof(); }
    void Next() override {
        if (HasCurrent()) FQuery->Next();
    }
    Intf<IObject> Current() override {
        if (!HasCurrent()) throw ExdmError(E_XDM_BadIterator);
        Intf<IObject> object;
        Intf<ItcError> error;
        FFactory->Fetch(object, Rtl::Trim(FQuery->GetFields()->Fields(0)->AsString()), error);
        if (Failed(error.get())) throw EtcXDM(error->GetFormat()->AsText());
        return object;
    }

private:
    Intf<ItcXDM> FFacade;
    Intf<ItcQuery> FQuery;
    Intf<IFactory> FFactory;
};

class TxdevEntityIterator : public TxdevIterator<IxdevEntityIterator, IxdmEntity, IxdmEntityFactory> {
    TN_CLASS(TxdevEntityIterator, Rtl::TInterfacedObject, IxdevEntityIterator)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    using TxdevIterator::TxdevIterator;
};

class TxdevLinkIterator : public TxdevIterator<IxdevLinkIterator, IxdmLink, IxdmLinkFactory> {
    TN_CLASS(TxdevLinkIterator, Rtl::TInterfacedObject, IxdevLinkIterator)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    using TxdevIterator::TxdevIterator;
};

class TxdevXMLMetadataEntryIterator : public Rtl::TInterfacedObject, public IxdevXMLMetadataEntryIterator {
    TN_CLASS(TxdevXMLMetadataEntryIterator, Rtl::TInterfacedObject, IxdevXMLMetadataEntryIterator)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TxdevXMLMetadataEntryIterator(TxdmXMLMetadataList list) : FList(std::move(list)) {}
    bool HasCurrent() override { return FPosition < FList.size(); }
    void Next() override {
        if (HasCurrent()) ++FPosition;
    }
    Intf<IxdmXMLMetadataEntry> Current() override {
        if (!HasCurrent()) throw ExdmError(E_XDM_BadIterator);
        return FList[FPosition];
    }

private:
    TxdmXMLMetadataList FList;
    std::size_t FPosition = 0;
};

} // namespace

TtcXDM::TtcXDM() { Reset(); }

void TtcXDM::Reset() {
    FConfiguration = nullptr;
    FBusinessRules = nullptr;
    FStatus = CoxdmError::CreateInstance(W_XDM_NoInit);
    FInitialized = false;
}

void TtcXDM::Initialize(const std::string& configurationText) {
    Reset();
    FConfigurationText = configurationText;
    try {
        FConfiguration = CoxdmConfiguration::CreateInstance(configurationText);
        Intf<ItcError> status = FConfiguration->Status();
        if (status && !Failed(status.get()) && FConfiguration->IsValid()) {
            FBusinessRules = CoxdpProxies::CreateInstance(FConfiguration.get());
            FStatus = CoxdmError::CreateInstance(I_XDM_DBConnect, FConfiguration->Database()->GetDatabaseName());
            FInitialized = true;
        } else {
            FStatus = status ? status : CoxdmError::CreateInstance(E_XDM_BadConfig);
        }
    } catch (const ExdmError& e) {
        FBusinessRules = nullptr;
        FInitialized = false;
        FStatus = CoxdmError::CreateInstance(E_XDM_BadConfig, e.Message());
    } catch (const std::exception& e) {
        FBusinessRules = nullptr;
        FInitialized = false;
        FStatus = CoxdmError::CreateInstance(E_XDP_UnknownException, e.what());
    }
}

void TtcXDM::CheckInitialized() {
    if (!FInitialized) throw ExdmError(E_XDM_NoInit);
}

bool TtcXDM::Ready(Intf<ItcError>& error) {
    if (FInitialized) return true;
    error = CoxdmError::CreateInstance(E_XDM_NoInit);
    xdmError::LogError(error.get());
    return false;
}

Intf<IxdmLDataFactory> TtcXDM::LDataFactory() {
    CheckInitialized();
    return FBusinessRules->LDataFactory();
}
Intf<IxdmEntityFactory> TtcXDM::EntityFactory() {
    CheckInitialized();
    return FBusinessRules->EntityFactory();
}
Intf<IxdmLEntityFactory> TtcXDM::LEntityFactory() {
    CheckInitialized();
    return FBusinessRules->LEntityFactory();
}
Intf<IxdmLinkFactory> TtcXDM::LinkFactory() {
    CheckInitialized();
    return FBusinessRules->LinkFactory();
}
Intf<IxdmLLinkFactory> TtcXDM::LLinkFactory() {
    CheckInitialized();
    return FBusinessRules->LLinkFactory();
}

void TtcXDM::AddMetadataEntry(const std::string& uid, const std::string& tag, Intf<ItcError>& error,
                              TxdmLMetadataType cacheType) {
    if (Ready(error)) FBusinessRules->XMC()->AddEntry(uid, tag, cacheType, error);
}

void TtcXDM::DeleteMetadataEntry(const std::string& uid, Intf<ItcError>& error) {
    if (Ready(error)) FBusinessRules->XMC()->DeleteEntry(uid, error);
}

void TtcXDM::Query(const std::string& queryXML, std::vector<std::string>& ids, Intf<ItcError>& error,
                   bool ignoreBusy, bool& isEntityQuery) {
    ids.clear();
    isEntityQuery = false;
    if (!Ready(error)) return;
    std::string resultXML;
    FBusinessRules->XMC()->Query(queryXML, ignoreBusy, resultXML, error, ids, isEntityQuery);
    if (!Failed(error.get())) error = CoxdmError::CreateInstance(S_XDM_QueryOK);
}

void TtcXDM::QueryText(const std::string& queryXML, std::string& sqlText, Intf<ItcError>& error, bool ignoreBusy) {
    sqlText.clear();
    if (!Ready(error)) return;
    std::vector<std::string> ids;
    bool isEntityQuery = false;
    FBusinessRules->XMC()->Query(queryXML, ignoreBusy, sqlText, error, ids, isEntityQuery);
}

void TtcXDM::RebuildMetadataCache(Intf<ItcError>& error) {
    if (Ready(error)) FBusinessRules->XMC()->Rebuild(error);
}

void TtcXDM::MetadataEntries(TxdmXMLMetadataList& list) {
    CheckInitialized();
    list = FBusinessRules->XMC()->GetEntries();
}

void TtcXDM::Empty(bool includeDefinitions, Intf<ItcError>& error) {
    if (!Ready(error)) return;
    if (FWorker) {
        error = CoxdmError::CreateInstance(E_XDM_DBNukeDisabled);
        xdmError::LogError(error.get());
        return;
    }
    if (!FConfiguration->IsDBDestructionEnabled()) {
        error = CoxdmError::CreateInstance(E_XDM_DBNukeDisabled);
        xdmError::LogError(error.get());
        return;
    }
    try {
        FBusinessRules->FlushDatabase(includeDefinitions);
        error = CoxdmError::CreateInstance(includeDefinitions ? S_XDP_DBDestroyed : S_XDP_DBFlushed);
    } catch (const std::exception& e) {
        const std::string className =
            dynamic_cast<const Rtl::Exception*>(&e) ? dynamic_cast<const Rtl::Exception&>(e).ClassName() : "exception";
        Reset();
        error = CoxdmError::CreateInstance(
            F_XDM_FatalException,
            "Encountered unexpected " + className + " exception while destroying database. Shutting down.", e.what());
        xdmError::LogError(error.get());
    }
}

void TtcXDM::DestroyDatabase(Intf<ItcError>& error) { Empty(true, error); }

Intf<ItcXDM> TtcXDM::NewWorker() {
    CheckInitialized();
    if (FWorker) throw ExdmError(E_XDM_BadConfig, "A worker makes no workers.");
    // One at a time: a new configuration validates the database with probe rows of fixed keys, and two probes at
    // once would meet on them.
    static std::mutex creation;
    std::lock_guard guard(creation);
    TtcXDM* worker = Rtl::New<TtcXDM>();
    Intf<ItcXDM> result(static_cast<ItcXDMService*>(worker));
    worker->FWorker = true;
    worker->FConfigurationText = FConfigurationText;
    worker->FConfiguration = CoxdmConfiguration::CreateInstance(FConfigurationText);
    Intf<ItcError> status = worker->FConfiguration->Status();
    if (!status || Failed(status.get()) || !worker->FConfiguration->IsValid())
        throw ExdmError(E_XDM_BadConfig, status ? status->GetMessage() : std::string());
    // A worker serves a running server, whose schema stays as it is: its statements are kept prepared.
    if (auto* ib = dynamic_cast<TtcIBDatabase*>(worker->FConfiguration->Database().get())) ib->SetStatementCaching(true);
    worker->FBusinessRules =
        Intf<IxdpProxies>(Rtl::New<TxdpBusinessRules>(worker->FConfiguration.get(), FBusinessRules.get()));
    worker->FStatus = CoxdmError::CreateInstance(I_XDM_DBConnect, worker->FConfiguration->Database()->GetDatabaseName());
    worker->FInitialized = true;
    return result;
}
void TtcXDM::FlushDatabase(Intf<ItcError>& error) { Empty(false, error); }

Intf<IxdevEntityIterator> TtcXDM::EntityIterator() {
    CheckInitialized();
    return Intf<IxdevEntityIterator>(Rtl::New<TxdevEntityIterator>(
        this, FConfiguration->Database()->Query("select uuid from entity"), FBusinessRules->EntityFactory()));
}

Intf<IxdevLinkIterator> TtcXDM::LinkIterator() {
    CheckInitialized();
    return Intf<IxdevLinkIterator>(Rtl::New<TxdevLinkIterator>(
        this, FConfiguration->Database()->Query("select uuid from link"), FBusinessRules->LinkFactory()));
}

Intf<IxdevXMLMetadataEntryIterator> TtcXDM::MetadataEntryIterator() {
    TxdmXMLMetadataList list;
    MetadataEntries(list);
    return Intf<IxdevXMLMetadataEntryIterator>(Rtl::New<TxdevXMLMetadataEntryIterator>(std::move(list)));
}

void TtcXDM::StatusXML(std::string& text) {
    using Names = std::vector<std::string>;
    std::string configuration;
    if (FConfiguration) {
        Intf<ItcDatabase> db = FConfiguration->Database();
        if (db) {
            std::string serverVersion;
            if (Intf<ItcDatabaseVersion> v = Rtl::Supports<ItcDatabaseVersion>(db)) {
                try {
                    serverVersion = v->GetServerVersion();
                } catch (const std::exception&) {
                    serverVersion.clear();
                }
            }
            configuration += X::BuildXMLNode(
                "Database", Names{"version"}, Names{FConfiguration->SchemaVersion()->GetAsString()},
                X::BuildXMLStr("DatabaseName", db->GetDatabaseName()) +
                    X::BuildXMLStr("DatabaseType", DatabaseKindName(db->GetDatabaseKind())) +
                    X::BuildXMLStr("DatabaseVersion", serverVersion) +
                    X::BuildXMLBoolean("IsConnected", db->GetConnected()) +
                    X::BuildXMLBoolean("IsQueryPoolActive", db->GetQueryPoolActive()) +
                    X::BuildXMLInt("QueryPoolSize", db->GetQueryPoolCount()));
        }
        if (Intf<IxdmDataStore> store = FConfiguration->DataStore())
            configuration += X::BuildXMLNode("DataStore", X::BuildXMLBoolean("IsEnabled", store->IsEnabled()) +
                                                              X::BuildXMLStr("DataStoreMethod",
                                                                             DataStoreMethodName(store->DataStoreMethod())));
        for (const auto& [name, available] : {std::pair{"dbx", false}, {"ibx", true}, {"nexusdb", false}})
            configuration +=
                X::BuildXMLNode("Driver", X::BuildXMLBoolean("IsAvailable", available) + X::BuildXMLStr("Name", name));
        configuration += ErrorXML(FConfiguration->Status().get());
        configuration += X::BuildXMLBoolean("IsDataCachingEnabled", FConfiguration->IsDataCachingEnabled()) +
                         X::BuildXMLBoolean("IsDBDestructionEnabled", FConfiguration->IsDBDestructionEnabled()) +
                         X::BuildXMLBoolean("IsValid", FConfiguration->IsValid());
    }
    std::string content = X::BuildXMLNode("Configuration", configuration) + ErrorXML(FStatus.get()) +
                          X::BuildXMLBoolean("IsInitialized", FInitialized);
    if (FConfiguration) content += X::BuildXMLStr("ZAVIFunctionalityVersion", FConfiguration->StoreVersion()->GetAsString());
    if (FBusinessRules) content += FBusinessRules->XMC()->StatusXML();
    text = X::BuildXMLNode("ZAVI", Names{"version"}, Names{"1.10"}, content);
}

Intf<ItcXDMService> CotcXDM::CreateInstance(const std::string& configurationText) {
    TtcXDM* facade = Rtl::New<TtcXDM>();
    Intf<ItcXDMService> result(static_cast<ItcXDMService*>(facade));
    facade->Initialize(configurationText);
    return result;
}

} // namespace Vantor4
