#pragma once
// Thread-safe maps from text keys to 64-bit integers, texts, objects (optionally owned), interfaces and
// reference-counted objects. Each map is reached through its interface, made by its factory. The store is a
// binary search tree ordered by a 32-bit hash code of the key; keys that share a code hang in a second tree of
// that node ordered by the key text. Absent keys are not errors: getters give 0, empty text or null.
//
// Every operation runs under the map's multi-reader lock (getters, IsEmpty, Exists, GetKeys, GetCount and
// GetOwnsObjects shared; the rest exclusive). Objects and interfaces handed out are not protected once returned.

#include "foundation/util/arrays/tcUtil.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Interface.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace BaseRuntime {

struct ItcHash : Rtl::IInterface {
    TN_INTERFACE(ItcHash, "{3D096F85-80AE-4A73-9A62-83902ADE41A3}");
    virtual bool IsEmpty() = 0;
    virtual bool Exists(const std::string& key) = 0;
    // Every key, in the order of the tree (which depends on codes, insertion order and earlier removals: no
    // sort order can be relied on).
    virtual void GetKeys(TtcStringArray& keys) = 0;
    virtual std::int32_t GetCount() = 0;
    // Destroys every entry: owned objects are freed, references released.
    virtual void Clear() = 0;
    // Nothing happens when the key is absent.
    virtual void Remove(const std::string& key) = 0;
};

// Arithmetic wraps around; there is no overflow check.
struct ItcIntegerHash : ItcHash {
    TN_INTERFACE(ItcIntegerHash, "{5C4257D1-0A87-D711-9CBD-00105A260E60}");
    virtual std::int64_t GetValue(const std::string& key) = 0;
    virtual void SetValue(const std::string& key, std::int64_t value) = 0;
    // An absent key is stored with -Delta (Decrement) or Delta (Increment). Both return the new value.
    virtual std::int64_t Decrement(const std::string& key, std::int64_t delta) = 0;
    virtual std::int64_t Increment(const std::string& key, std::int64_t delta) = 0;
};

struct ItcStringHash : ItcHash {
    TN_INTERFACE(ItcStringHash, "{F3962BC1-97FC-4D35-818D-F5E9027F3BF0}");
    virtual std::string GetValue(const std::string& key) = 0;
    virtual void SetValue(const std::string& key, const std::string& value) = 0;
};

struct ItcObjectHash : ItcHash {
    TN_INTERFACE(ItcObjectHash, "{053D0D11-21F8-4E03-AE35-199D013DC7E7}");
    virtual Rtl::TObject* GetValue(const std::string& key) = 0;
    // The entry owns the object when the map owns objects at the time of the call. Storing under a key that is
    // present replaces the value and its ownership; the object stored before is not freed.
    virtual void SetValue(const std::string& key, Rtl::TObject* value) = 0;
    virtual bool GetOwnsObjects() = 0;
    // Applies to every entry already stored too.
    virtual void SetOwnsObjects(bool value) = 0;
    // Takes the entry out and hands its object to the caller (who owns it from then on); null when absent.
    virtual Rtl::TObject* Extract(const std::string& key) = 0;
};

struct ItcInterfaceHash : ItcHash {
    TN_INTERFACE(ItcInterfaceHash, "{12AD6BD2-134A-D511-8BBA-00105A260E60}");
    virtual Rtl::Intf<Rtl::IInterface> GetValue(const std::string& key) = 0;
    virtual void SetValue(const std::string& key, Rtl::IInterface* value) = 0;
};

// Keeps each object alive while it is stored.
struct ItcInterfacedObjectHash : ItcHash {
    TN_INTERFACE(ItcInterfacedObjectHash, "{EAAB3817-3390-4A62-9EB5-87331258B86C}");
    // No reference is added for the caller.
    virtual Rtl::TInterfacedObject* GetValue(const std::string& key) = 0;
    virtual void SetValue(const std::string& key, Rtl::TInterfacedObject* value) = 0;
};

class CotcIntegerHash {
public:
    static Rtl::Intf<ItcIntegerHash> CreateInstance();
};
class CotcStringHash {
public:
    static Rtl::Intf<ItcStringHash> CreateInstance();
};
class CotcObjectHash {
public:
    static Rtl::Intf<ItcObjectHash> CreateInstance();
};
class CotcInterfaceHash {
public:
    static Rtl::Intf<ItcInterfaceHash> CreateInstance();
};
class CotcInterfacedObjectHash {
public:
    static Rtl::Intf<ItcInterfacedObjectHash> CreateInstance();
};

namespace tcHash {
// The code a key is ordered by: 80000000 hex for the empty key; else the xor of every complete little-endian
// 4-byte group and then of every remaining byte, each multiplied by -5 modulo 2^32.
std::uint32_t HashKey(std::string_view key);
} // namespace tcHash

} // namespace BaseRuntime
