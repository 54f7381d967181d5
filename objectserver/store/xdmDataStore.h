#pragma once
// Where the contents of data rows are kept: the data store contract, implemented by the database stores
// (text rows, binary rows, straddling) and the external file store. A store keeps one content per data
// identifier; the data rows themselves (table data) belong to the data objects.

#include "foundation/util/errors/tcError.h"
#include "foundation/util/memory/tcMemoryBlock.h"

#include <cstdint>
#include <string>

namespace Vantor4 {

// The store kinds, as DataStoreMethod reports them.
enum TxdmDataStoreMethod : std::uint8_t { dsmTextRows = 0, dsmExternal = 1, dsmBinaryRows = 2, dsmStraddle = 3 };
// "Text/Binary", "External", "Binary", "Straddle"; "Unknown" beyond.
std::string DataStoreMethodName(std::uint8_t method);

// Every operation reports its outcome as a store error record. Writing and deleting are refused by read-only
// stores (code 35, set only on clones); a store that is not enabled reports code 12.
struct IxdmDataStore : Rtl::IInterface {
    TN_INTERFACE(IxdmDataStore, "{11013A66-9F35-4F91-ABE3-108CF53F9F19}");
    // A read-only store of the same kind on its own connection (database stores) or over the same files.
    virtual Rtl::Intf<IxdmDataStore> Clone() = 0;
    virtual void DeleteData(const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual std::uint8_t DataStoreMethod() = 0;
    virtual bool IsEnabled() = 0;
    virtual bool IsReadOnly() = 0;
    // The content as a block (an empty block when there is none).
    virtual void ReadBinary(const std::string& id, Rtl::Intf<BaseRuntime::ImemReadOnly>& data,
                            Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual void ReadText(const std::string& id, std::string& text, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    // Replaces the content; no block or an empty one leaves none.
    virtual void WriteBinary(const std::string& id, BaseRuntime::ImemReadOnly* data,
                             Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual void WriteText(const std::string& id, const std::string& text, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
};

} // namespace Vantor4
