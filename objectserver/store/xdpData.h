#pragma once
// The data object of one owner (an entity, a link or an archive record): it binds the owner to its data row in
// table data, and writes, reads and deletes the content through the data store. Every outcome is a store error
// record; only the creation checks and the resolving accessors raise.
//
// A write is one unit of work on the connection: the data row, its type and its content change together or,
// when a step fails, not at all (the object then keeps its state from before the write).

#include "objectserver/store/xdpOP.h"
#include "objectserver/store/xdmUtil.h"

#include "platform/rtl/Classes.h"

#include <string>

namespace Vantor4 {

struct IxdpData : Rtl::IInterface {
    TN_INTERFACE(IxdpData, "{74F13293-A4AF-464B-A5FF-CA91B5F11ED3}");
    // Attaches the object to an existing data row, now or (delay) on first need.
    virtual void Bind(const std::string& id, bool delay, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual void Delete(Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    // The data identifier when bound, else "null" (what SQL builders put in place of a missing identifier).
    // Resolving a delayed row that fails raises its record as EtcError (also LData and IsBound).
    virtual std::string Identifier() = 0;
    virtual Rtl::Intf<IxdmLData> LData() = 0;
    // The identifier as held, without resolving.
    virtual std::string RawIdentifier() = 0;
    virtual bool IsBound() = 0;
    // The content in a new value (returned also when reading fails).
    virtual void GetUnboundData(Rtl::Intf<IxdmUnboundData>& value, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    // Writes the value's type and content; no value writes type dtNone (deletes the row).
    virtual void WriteUnboundData(IxdmUnboundData* value, bool& bindingChanged,
                                  Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    // ---- The steps the operations above are made of, also used by entities, links and archive records
    virtual void CreateNewPhysicalStorageBinding(IxdmLData* dataType, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual void DeletePhysicalStorageBinding(Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    // bindingChanged: a new row was created or the row was deleted (the owner must rewrite its data identifier).
    virtual void WriteData(IxdmLData* dataType, BaseRuntime::ImemReadOnly* data, bool& bindingChanged,
                           Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    // Fills the cached content from the store.
    virtual void Read(Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual void LoadType(const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
};

class TxdpData : public Rtl::TInterfacedObject, public IxdpData {
    TN_CLASS(TxdpData, Rtl::TInterfacedObject, IxdpData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TxdpData(IxdpDataOperationalParameters* parameters);

    void Bind(const std::string& id, bool delay, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void Delete(Rtl::Intf<BaseRuntime::ItcError>& error) override;
    std::string Identifier() override;
    Rtl::Intf<IxdmLData> LData() override;
    std::string RawIdentifier() override { return FIdentifier; }
    bool IsBound() override;
    void GetUnboundData(Rtl::Intf<IxdmUnboundData>& value, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void WriteUnboundData(IxdmUnboundData* value, bool& bindingChanged,
                          Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void CreateNewPhysicalStorageBinding(IxdmLData* dataType, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void DeletePhysicalStorageBinding(Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void WriteData(IxdmLData* dataType, BaseRuntime::ImemReadOnly* data, bool& bindingChanged,
                   Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void Read(Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void LoadType(const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error) override;

    // Bound at once without reading: the identifier, the type and the content (the link query's prefetch).
    void BindPrefetched(const std::string& id, IxdmLData* dataType, BaseRuntime::ImemReadOnly* data);
    // The same without data caching: the content answers the next read only, as a read of the store at the
    // time of the prefetch would; every later read goes to the store again.
    void BindPrefetchedOnce(const std::string& id, IxdmLData* dataType, BaseRuntime::ImemReadOnly* data);
    // Whether content is cached now.
    bool HasCachedContent() const { return bool(FCache); }
    bool IsDelayed() const { return FDelayed; }

private:
    struct TState;
    void Reset();
    // Runs LoadType for a delayed row; false (with its record) when that fails.
    bool ResolveDelayed(Rtl::Intf<BaseRuntime::ItcError>& error);
    void ResolveOrRaise();
    void WriteContent(IxdmLData* dataType, BaseRuntime::ImemReadOnly* data, Rtl::Intf<BaseRuntime::ItcError>& error);
    void AnnounceChange(bool previousXML, Rtl::Intf<BaseRuntime::ItcError>& error);
    ItcDatabase* Db();
    IxdmDataStore* Store();

    Rtl::Intf<IxdpDataOperationalParameters> FParameters;
    std::string FIdentifier;
    Rtl::Intf<IxdmLData> FType;
    bool FBound = false;
    bool FDelayed = false;
    Rtl::Intf<BaseRuntime::ImemReadOnly> FCache;
    bool FCachedOnce = false; // FCache serves one read (no data caching)
};

struct CoxdpData {
    // An unbound data object. Raises ExdmError code 26 without parameters, 30 when they hold no database or it
    // is not connected, 31 when they hold no data store or it is not enabled.
    static Rtl::Intf<IxdpData> CreateInstance(IxdpDataOperationalParameters* parameters);
    // With data caching on: bound at once to the identifier with the value's type and content, without reading.
    // With caching off: bound to the identifier with a delayed read. An empty identifier gives an unbound
    // object.
    static Rtl::Intf<IxdpData> CreateInstance(IxdpDataOperationalParameters* parameters, const std::string& id,
                                              IxdmUnboundData* value);
};

} // namespace Vantor4
