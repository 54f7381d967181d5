#pragma once
// The business rules: the working parts of the object store assembled from a valid store configuration: the
// operational parameters every persistence object is made on, the entity and link factories, and the XML
// metadata cache, which is told of every data change. Also empties the store's tables on request.
//
// Not thread-safe: the store's callers serialise every use. The metadata cache runs its own update thread.

#include "objectserver/store/xdmConfiguration.h"
#include "objectserver/store/xdmXMC.h"
#include "objectserver/store/xdpOP.h"

namespace Vantor4 {

struct IxdpProxies : Rtl::IInterface {
    TN_INTERFACE(IxdpProxies, "{5E2B9C71-3D4A-4F86-B1E0-7A9C2D5F8E13}");
    // Empties the store's tables (the metadata definitions too when asked); the files of an external store
    // stay. The metadata cache is made anew also when a statement raises; a failure to make it raises
    // (ExdmError code 37) and leaves the rules without a cache until the next flush.
    virtual void FlushDatabase(bool includeMetadataDefinitions) = 0;
    virtual Rtl::Intf<IxdmLDataFactory> LDataFactory() = 0;
    virtual Rtl::Intf<IxdmEntityFactory> EntityFactory() = 0;
    virtual Rtl::Intf<IxdmLEntityFactory> LEntityFactory() = 0;
    virtual bool IsDataCachingEnabled() = 0;
    virtual Rtl::Intf<IxdmLinkFactory> LinkFactory() = 0;
    virtual Rtl::Intf<IxdmLLinkFactory> LLinkFactory() = 0;
    virtual Rtl::Intf<IxdmXMC> XMC() = 0;
    virtual void SetDataCaching(bool value) = 0;
};

class TxdpBusinessRules : public Rtl::TInterfacedObject, public IxdpProxies {
    TN_CLASS(TxdpBusinessRules, Rtl::TInterfacedObject, IxdpProxies)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Raises ExdmError code 26 ("TxdpBusinessRules.Create") without a valid configuration.
    explicit TxdpBusinessRules(IxdmConfiguration* configuration);
    // Rules on a connection of their own that share the metadata cache of Shared (a worker of the session
    // manager): the data changes they make are queued for that cache's engine.
    TxdpBusinessRules(IxdmConfiguration* configuration, IxdpProxies* shared);
    ~TxdpBusinessRules() override;

    void FlushDatabase(bool includeMetadataDefinitions) override;
    Rtl::Intf<IxdmLDataFactory> LDataFactory() override;
    Rtl::Intf<IxdmEntityFactory> EntityFactory() override { return FEntityFactory; }
    Rtl::Intf<IxdmLEntityFactory> LEntityFactory() override;
    bool IsDataCachingEnabled() override { return FParameters->IsDataCachingEnabled(); }
    Rtl::Intf<IxdmLinkFactory> LinkFactory() override { return FLinkFactory; }
    Rtl::Intf<IxdmLLinkFactory> LLinkFactory() override;
    Rtl::Intf<IxdmXMC> XMC() override { return FXMC; }
    void SetDataCaching(bool value) override { FParameters->SetDataCaching(value); }

    Rtl::Intf<IxdpBusinessRulesOperationalParameters> Parameters() const { return FParameters; }

protected:
    // A new metadata cache with its engine (a connection of its own and a thread), for the flush to make anew.
    virtual Rtl::Intf<IxdmXMC> MakeCache();

private:
    void BuildParts();
    void DataChanged(IxdpData* data, bool previousXML, Rtl::Intf<BaseRuntime::ItcError>& error);

    Rtl::Intf<IxdpBusinessRulesOperationalParameters> FParameters;
    Rtl::Intf<IxdmEntityFactory> FEntityFactory;
    Rtl::Intf<IxdmLinkFactory> FLinkFactory;
    Rtl::Intf<IxdmXMC> FXMC;
    Rtl::Intf<IxdpProxies> FShared;
};

struct CoxdpProxies {
    // The process-wide business rules: made from the configuration on the first call; later calls return that
    // object, except that a valid configuration of another database replaces it with rules of its own.
    static Rtl::Intf<IxdpProxies> CreateInstance(IxdmConfiguration* configuration);
    // Lets the process-wide object go (it ends when its last holder lets go too, closing its connections), so
    // that a stopped server leaves its database file detached, as a file copy of it needs.
    static void Release();
};

} // namespace Vantor4
