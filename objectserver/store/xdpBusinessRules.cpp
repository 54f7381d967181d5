#include "objectserver/store/xdpBusinessRules.h"

#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmObjects.h"
#include "objectserver/store/xdpData.h"
#include "objectserver/store/xdpL.h"

#include <cstdlib>
#include <exception>
#include <mutex>

namespace Vantor4 {

using Rtl::Intf;

TxdpBusinessRules::TxdpBusinessRules(IxdmConfiguration* configuration) {
    if (!configuration || !configuration->IsValid())
        throw ExdmError(E_XDP_NoConfiguration, "", "TxdpBusinessRules.Create");
    FParameters = CoxdpOP::CreateInstance();
    FParameters->SetDatabase(configuration->Database().get());
    FParameters->SetDataStore(configuration->DataStore().get());
    FParameters->SetDataCaching(configuration->IsDataCachingEnabled());
    BuildParts();
}

TxdpBusinessRules::TxdpBusinessRules(IxdmConfiguration* configuration, IxdpProxies* shared) : FShared(shared) {
    if (!configuration || !configuration->IsValid() || !shared)
        throw ExdmError(E_XDP_NoConfiguration, "", "TxdpBusinessRules.Create");
    FParameters = CoxdpOP::CreateInstance();
    FParameters->SetDatabase(configuration->Database().get());
    FParameters->SetDataStore(configuration->DataStore().get());
    FParameters->SetDataCaching(configuration->IsDataCachingEnabled());
    BuildParts();
}

TxdpBusinessRules::~TxdpBusinessRules() {
    if (!FParameters) return;
    FParameters->SetOnDataChanged({});
    FParameters->SetEntityFactory(nullptr);
    FParameters->SetLinkFactory(nullptr);
    FXMC = nullptr;
}

void TxdpBusinessRules::BuildParts() {
    FParameters->SetOnDataChanged({});
    FEntityFactory = nullptr;
    FLinkFactory = nullptr;
    FXMC = nullptr;
    FEntityFactory = CoxdmEntityFactory::CreateInstance(FParameters->EntityParameters().get());
    FLinkFactory = CoxdmLinkFactory::CreateInstance(FParameters->LinkParameters().get());
    if (FShared) {
        Intf<IxdpProxies> shared = FShared;
        FXMC = CoxdmXMC::CreateQueueOnly(FParameters->Database().get(), [shared] { return shared->XMC(); });
    } else {
        FXMC = CoxdmXMC::CreateInstance(FParameters->XMCParameters().get());
    }
    FParameters->SetEntityFactory(FEntityFactory.get());
    FParameters->SetLinkFactory(FLinkFactory.get());
    FParameters->SetOnDataChanged(TxdpDataChangedEvent::Bind<&TxdpBusinessRules::DataChanged>(this));
}

void TxdpBusinessRules::DataChanged(IxdpData* data, bool /*previousXML*/, Intf<BaseRuntime::ItcError>& error) {
    if (FXMC) FXMC->DataChanged(data, error);
}

void TxdpBusinessRules::FlushDatabase(bool includeMetadataDefinitions) {
    if (FShared) throw ExdmError(E_XDP_UnknownException, "A worker's rules do not empty the store.", "TxdpBusinessRules.FlushDatabase");
    FXMC = nullptr; // stops the update engine before its tables are emptied
    std::exception_ptr failure;
    try {
        ItcDatabase* db = FParameters->Database().get();
        for (const char* sql : {"delete from link", "delete from entity", "delete from archive", "delete from data",
                                "delete from data_binary", "delete from data_text", "delete from xmc_text",
                                "delete from xmc_numeric", "delete from xmc_datetime", "delete from xmc_queue"})
            db->Execute(sql);
        if (includeMetadataDefinitions) db->Execute("delete from xml_metadata_cache");
    } catch (...) {
        failure = std::current_exception();
    }
    // The cache is made anew whatever the statements did; making it may fail in its turn (its engine needs a
    // connection of its own and a thread), and that failure is the flush's, never an escape from a destructor.
    try {
        FXMC = MakeCache();
    } catch (const std::exception& e) {
        if (!failure)
            throw ExdmError(E_XDP_UnknownException, std::string("The metadata cache could not be made anew: ") + e.what(),
                            "TxdpBusinessRules.FlushDatabase");
    }
    if (failure) std::rethrow_exception(failure);
}

Intf<IxdmXMC> TxdpBusinessRules::MakeCache() { return CoxdmXMC::CreateInstance(FParameters->XMCParameters().get()); }

Intf<IxdmLDataFactory> TxdpBusinessRules::LDataFactory() { return CoxdmLDataFactory::CreateInstance(); }
Intf<IxdmLEntityFactory> TxdpBusinessRules::LEntityFactory() { return CoxdmLEntityFactory::CreateInstance(); }
Intf<IxdmLLinkFactory> TxdpBusinessRules::LLinkFactory() { return CoxdmLLinkFactory::CreateInstance(); }

namespace {
std::mutex ProxiesLock;
Intf<IxdpProxies>* Proxies = nullptr;
std::string ProxiesDatabase; // the database the process-wide object works on

std::string DatabaseOf(IxdmConfiguration* configuration) {
    if (!configuration || !configuration->IsValid()) return {};
    Intf<ItcDatabase> db = configuration->Database();
    return db ? db->GetDatabaseName() : std::string();
}
} // namespace

Intf<IxdpProxies> CoxdpProxies::CreateInstance(IxdmConfiguration* configuration) {
    // Kept until the program ends; made once even when callers race. A valid configuration of another database
    // (the server program loading a new configuration file) gets business rules of its own, so that its
    // factories never write into the database of the first configuration; the earlier object lives on for as
    // long as its holders keep it.
    std::lock_guard guard(ProxiesLock);
    const std::string database = DatabaseOf(configuration);
    if (Proxies && !database.empty() && database != ProxiesDatabase) {
        Intf<IxdpProxies> rules(Rtl::New<TxdpBusinessRules>(configuration));
        *Proxies = rules;
        ProxiesDatabase = database;
    }
    if (Proxies && !*Proxies) {
        *Proxies = Intf<IxdpProxies>(Rtl::New<TxdpBusinessRules>(configuration));
        ProxiesDatabase = database;
    }
    if (!Proxies) {
        Intf<IxdpProxies> rules(Rtl::New<TxdpBusinessRules>(configuration));
        Proxies = new Intf<IxdpProxies>(rules);
        ProxiesDatabase = database;
        // At exit the metadata cache's thread is stopped and the connections closed while the database client
        // is still there.
        std::atexit([] {
            std::lock_guard exitGuard(ProxiesLock);
            delete Proxies;
            Proxies = nullptr;
        });
    }
    return *Proxies;
}

void CoxdpProxies::Release() {
    Intf<IxdpProxies> last;
    {
        std::lock_guard guard(ProxiesLock);
        if (!Proxies) return;
        // Freed outside the lock: ending the metadata cache's thread may take a moment.
        last = std::move(*Proxies);
        *Proxies = nullptr;
        ProxiesDatabase.clear();
    }
}

} // namespace Vantor4
