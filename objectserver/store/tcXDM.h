#pragma once
// The object store facade: the one object through which the object server reaches its store. Built from the
// text of the xdmInit section, it makes the store configuration and the business rules, hands out the type and
// object factories, forwards the XML metadata cache's operations, reports its status (as a record and as XML),
// empties the database when the configuration allows it, and iterates over entities, links and cache entries.
//
// Not thread-safe: one thread at a time per facade; the session manager gives each thread a worker of its own.

#include "objectserver/store/xdmConfiguration.h"
#include "objectserver/store/xdmXMC.h"
#include "objectserver/store/xdpBusinessRules.h"

#include <string>
#include <vector>

namespace Vantor4 {

struct ItcXDM : Rtl::IInterface {
    TN_INTERFACE(ItcXDM, "{8B1E4C27-6A3D-4F59-9C82-1D7E0A5B3F64}");
    // The accessors raise ExdmError code 15 when the facade is not initialized.
    virtual Rtl::Intf<IxdmLDataFactory> LDataFactory() = 0;
    virtual Rtl::Intf<IxdmEntityFactory> EntityFactory() = 0;
    virtual Rtl::Intf<IxdmLEntityFactory> LEntityFactory() = 0;
    // Warning 39 before initialization; 49 with the database name after a successful one; else why it failed.
    virtual Rtl::Intf<BaseRuntime::ItcError> Status() = 0;
    virtual Rtl::Intf<IxdmLinkFactory> LinkFactory() = 0;
    virtual Rtl::Intf<IxdmLLinkFactory> LLinkFactory() = 0;
};

struct ItcXDMService : ItcXDM {
    TN_INTERFACE(ItcXDMService, "{2F7C9A15-4E8B-4D36-A0C1-6B3D8E2F9A47}");
    virtual void AddMetadataEntry(const std::string& uid, const std::string& tag,
                                  Rtl::Intf<BaseRuntime::ItcError>& error, TxdmLMetadataType cacheType) = 0;
    virtual void DeleteMetadataEntry(const std::string& uid, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual void StatusXML(std::string& text) = 0;
    virtual void Query(const std::string& queryXML, std::vector<std::string>& ids,
                       Rtl::Intf<BaseRuntime::ItcError>& error, bool ignoreBusy, bool& isEntityQuery) = 0;
    virtual void RebuildMetadataCache(Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    // Raises ExdmError code 15 when not initialized.
    virtual void MetadataEntries(TxdmXMLMetadataList& list) = 0;
};

struct IxdevEntityIterator : Rtl::IInterface {
    TN_INTERFACE(IxdevEntityIterator, "{C4A91E62-7B3F-4D85-8E20-5F1A9D6C3B78}");
    virtual bool HasCurrent() = 0;
    virtual void Next() = 0;
    // ExdmError code 6 without a current row; EtcXDM when the entity cannot be fetched.
    virtual Rtl::Intf<IxdmEntity> Current() = 0;
};

struct IxdevLinkIterator : Rtl::IInterface {
    TN_INTERFACE(IxdevLinkIterator, "{9D3B6F81-2C4E-4A17-B5D9-0E8F7A6C2D15}");
    virtual bool HasCurrent() = 0;
    virtual void Next() = 0;
    virtual Rtl::Intf<IxdmLink> Current() = 0;
};

struct IxdevXMLMetadataEntryIterator : Rtl::IInterface {
    TN_INTERFACE(IxdevXMLMetadataEntryIterator, "{E7A2C5D9-1F4B-4C68-9A3E-8B0D6F2E1C53}");
    virtual bool HasCurrent() = 0;
    virtual void Next() = 0;
    virtual Rtl::Intf<IxdmXMLMetadataEntry> Current() = 0;
};

struct IxdmDevelopment : Rtl::IInterface {
    TN_INTERFACE(IxdmDevelopment, "{5A8D2E47-9C1B-4F63-B7E4-3D0A6C9F8B21}");
    // The query's account (with the SQL it ran) instead of the identifiers.
    virtual void QueryText(const std::string& queryXML, std::string& sqlText, Rtl::Intf<BaseRuntime::ItcError>& error,
                           bool ignoreBusy) = 0;
    // Empties the store, cache definitions included: code 62 (10 when the configuration forbids it).
    virtual void DestroyDatabase(Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual Rtl::Intf<IxdevEntityIterator> EntityIterator() = 0;
    virtual Rtl::Intf<IxdevLinkIterator> LinkIterator() = 0;
    virtual Rtl::Intf<IxdevXMLMetadataEntryIterator> MetadataEntryIterator() = 0;
    // Empties the store but keeps the cache definitions: code 63 (10 when forbidden).
    virtual void FlushDatabase(Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
};

// Further facades on connections of their own to the same store, so that store calls of several threads run at
// the same time: each worker is used by one thread at a time, makes its own objects and shares the metadata
// cache (its data changes are queued for the cache's one engine). A worker neither empties the store nor
// changes the cache's entries; the facade that made it does.
struct IxdmWorkers : Rtl::IInterface {
    TN_INTERFACE(IxdmWorkers, "{6C0E2B8D-4F17-4A39-9D52-E8B1C7F30A64}");
    // A new initialized worker; raises ExdmError when this facade is not initialized or the worker cannot connect.
    virtual Rtl::Intf<ItcXDM> NewWorker() = 0;
};

class TtcXDM : public Rtl::TInterfacedObject, public ItcXDMService, public IxdmDevelopment, public IxdmWorkers {
    TN_CLASS(TtcXDM, Rtl::TInterfacedObject, ItcXDMService, IxdmDevelopment, IxdmWorkers)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcXDM();
    // Never raises: the outcome is the status.
    void Initialize(const std::string& configurationText);
    bool IsInitialized() const { return FInitialized; }

    Rtl::Intf<IxdmLDataFactory> LDataFactory() override;
    Rtl::Intf<IxdmEntityFactory> EntityFactory() override;
    Rtl::Intf<IxdmLEntityFactory> LEntityFactory() override;
    Rtl::Intf<BaseRuntime::ItcError> Status() override { return FStatus; }
    Rtl::Intf<IxdmLinkFactory> LinkFactory() override;
    Rtl::Intf<IxdmLLinkFactory> LLinkFactory() override;

    void AddMetadataEntry(const std::string& uid, const std::string& tag, Rtl::Intf<BaseRuntime::ItcError>& error,
                          TxdmLMetadataType cacheType) override;
    void DeleteMetadataEntry(const std::string& uid, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void StatusXML(std::string& text) override;
    void Query(const std::string& queryXML, std::vector<std::string>& ids, Rtl::Intf<BaseRuntime::ItcError>& error,
               bool ignoreBusy, bool& isEntityQuery) override;
    void RebuildMetadataCache(Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void MetadataEntries(TxdmXMLMetadataList& list) override;

    void QueryText(const std::string& queryXML, std::string& sqlText, Rtl::Intf<BaseRuntime::ItcError>& error,
                   bool ignoreBusy) override;
    void DestroyDatabase(Rtl::Intf<BaseRuntime::ItcError>& error) override;
    Rtl::Intf<IxdevEntityIterator> EntityIterator() override;
    Rtl::Intf<IxdevLinkIterator> LinkIterator() override;
    Rtl::Intf<IxdevXMLMetadataEntryIterator> MetadataEntryIterator() override;
    void FlushDatabase(Rtl::Intf<BaseRuntime::ItcError>& error) override;

    Rtl::Intf<ItcXDM> NewWorker() override;

private:
    void Reset();
    void CheckInitialized();
    // Code 15, logged, when not initialized.
    bool Ready(Rtl::Intf<BaseRuntime::ItcError>& error);
    void Empty(bool includeDefinitions, Rtl::Intf<BaseRuntime::ItcError>& error);

    Rtl::Intf<IxdmConfiguration> FConfiguration;
    Rtl::Intf<IxdpProxies> FBusinessRules;
    Rtl::Intf<BaseRuntime::ItcError> FStatus;
    bool FInitialized = false;
    std::string FConfigurationText;
    bool FWorker = false;
};

struct CotcXDM {
    // A facade initialized from the xdmInit text; never fails (read Status).
    static Rtl::Intf<ItcXDMService> CreateInstance(const std::string& configurationText);
};

} // namespace Vantor4
