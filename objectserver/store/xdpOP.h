#pragma once
// The operational parameters: the one object that every persistence object of the store is made on, seen
// through narrow views so that each part gets exactly the collaborators it needs: the database connection,
// the data store, the factories, the data-caching switch and the data-changed callback.
//
// Not thread-safe: the store's callers serialise every use.

#include "objectserver/store/tcDatabase.h"
#include "objectserver/store/xdmDataStore.h"
#include "objectserver/store/xdmUtil.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"

namespace Vantor4 {

struct IxdpData;

// Told when data was written: the data object, whether its type was XML before, and the outcome it reports.
using TxdpDataChangedEvent =
    Rtl::TMethod<void(IxdpData* data, bool previousXML, Rtl::Intf<BaseRuntime::ItcError>& error)>;

struct IxdpCustomOperationalParameters : Rtl::IInterface {
    TN_INTERFACE(IxdpCustomOperationalParameters, "{61841257-2477-492F-A0F2-EF355B83E3FB}");
    virtual Rtl::Intf<ItcDatabase> Database() = 0;
};

struct IxdpDataOperationalParameters : IxdpCustomOperationalParameters {
    TN_INTERFACE(IxdpDataOperationalParameters, "{195FB4B1-44F2-40DB-A7A7-E0B399E55C32}");
    virtual Rtl::Intf<IxdmDataStore> DataStore() = 0;
    virtual bool IsDataCachingEnabled() = 0;
    virtual TxdpDataChangedEvent OnDataChanged() = 0;
};

struct IxdpXMCOperationalParameters : IxdpCustomOperationalParameters {
    TN_INTERFACE(IxdpXMCOperationalParameters, "{E634EC62-3B9D-4E3A-A4E1-EDFD6752B90F}");
    virtual Rtl::Intf<IxdpDataOperationalParameters> DataParameters() = 0;
};

struct IxdpLinkOperationalParameters : IxdpCustomOperationalParameters {
    TN_INTERFACE(IxdpLinkOperationalParameters, "{F1F94A9D-5C90-4968-86BB-811FCD7CE393}");
    virtual Rtl::Intf<IxdpDataOperationalParameters> DataParameters() = 0;
    virtual Rtl::Intf<IxdmEntityFactory> EntityFactory() = 0;
    virtual Rtl::Intf<IxdmLinkFactory> LinkFactory() = 0;
};

struct IxdpEntityOperationalParameters : IxdpCustomOperationalParameters {
    TN_INTERFACE(IxdpEntityOperationalParameters, "{6B79DB76-C7F9-4081-9C68-9C44A934D843}");
    virtual Rtl::Intf<IxdpDataOperationalParameters> DataParameters() = 0;
    virtual Rtl::Intf<IxdmLinkFactory> LinkFactory() = 0;
};

struct IxdpBusinessRulesOperationalParameters : IxdpCustomOperationalParameters {
    TN_INTERFACE(IxdpBusinessRulesOperationalParameters, "{4C8068C2-0E88-478D-8978-0DCB50582F1D}");
    virtual Rtl::Intf<IxdpEntityOperationalParameters> EntityParameters() = 0;
    virtual bool IsDataCachingEnabled() = 0;
    virtual Rtl::Intf<IxdpLinkOperationalParameters> LinkParameters() = 0;
    virtual Rtl::Intf<IxdpXMCOperationalParameters> XMCParameters() = 0;
    // Also installs a text rows store on the new database when no data store is set yet.
    virtual void SetDatabase(ItcDatabase* database) = 0;
    // No store installs a new text rows store on the current database.
    virtual void SetDataStore(IxdmDataStore* dataStore) = 0;
    virtual void SetEntityFactory(IxdmEntityFactory* factory) = 0;
    virtual void SetDataCaching(bool value) = 0;
    virtual void SetLinkFactory(IxdmLinkFactory* factory) = 0;
    virtual void SetOnDataChanged(TxdpDataChangedEvent handler) = 0;
};

class TxdpOP : public Rtl::TInterfacedObject,
               public IxdpBusinessRulesOperationalParameters,
               public IxdpXMCOperationalParameters,
               public IxdpLinkOperationalParameters,
               public IxdpEntityOperationalParameters,
               public IxdpDataOperationalParameters {
    TN_CLASS(TxdpOP, Rtl::TInterfacedObject, IxdpBusinessRulesOperationalParameters, IxdpXMCOperationalParameters,
             IxdpLinkOperationalParameters, IxdpEntityOperationalParameters, IxdpDataOperationalParameters)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxdpOP() = default;

    Rtl::Intf<ItcDatabase> Database() override { return FDatabase; }
    // IxdpBusinessRulesOperationalParameters
    Rtl::Intf<IxdpEntityOperationalParameters> EntityParameters() override;
    bool IsDataCachingEnabled() override { return FDataCaching; }
    Rtl::Intf<IxdpLinkOperationalParameters> LinkParameters() override;
    Rtl::Intf<IxdpXMCOperationalParameters> XMCParameters() override;
    void SetDatabase(ItcDatabase* database) override;
    void SetDataStore(IxdmDataStore* dataStore) override;
    void SetEntityFactory(IxdmEntityFactory* factory) override { FEntityFactory = factory; }
    void SetDataCaching(bool value) override { FDataCaching = value; }
    void SetLinkFactory(IxdmLinkFactory* factory) override { FLinkFactory = factory; }
    void SetOnDataChanged(TxdpDataChangedEvent handler) override { FOnDataChanged = handler; }
    // The other views
    Rtl::Intf<IxdpDataOperationalParameters> DataParameters() override;
    Rtl::Intf<IxdmEntityFactory> EntityFactory() override { return FEntityFactory; }
    Rtl::Intf<IxdmLinkFactory> LinkFactory() override { return FLinkFactory; }
    Rtl::Intf<IxdmDataStore> DataStore() override { return FDataStore; }
    TxdpDataChangedEvent OnDataChanged() override { return FOnDataChanged; }

private:
    Rtl::Intf<ItcDatabase> FDatabase;
    Rtl::Intf<IxdmDataStore> FDataStore;
    Rtl::Intf<IxdmEntityFactory> FEntityFactory;
    Rtl::Intf<IxdmLinkFactory> FLinkFactory;
    bool FDataCaching = false;
    TxdpDataChangedEvent FOnDataChanged;
};

struct CoxdpOP {
    // A new parameters object: no database, no store, no factories, caching off, no callback.
    static Rtl::Intf<IxdpBusinessRulesOperationalParameters> CreateInstance();
};

} // namespace Vantor4
