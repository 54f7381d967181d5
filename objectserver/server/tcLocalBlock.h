#pragma once
// The local block: a small process-wide registry of texts under composite keys (arrays of texts), through
// which settings read at one place reach another, such as the configured command-log folder read when the
// daemon is configured and used when it starts. Thread-safe.

#include "platform/rtl/Exceptions.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vantor4 {

TN_DECLARE_EXCEPTION(ElbInvalidItem, Rtl::Exception);

// One value of the block. An invalid item stands for a key that holds nothing; its value is read-only.
class TlbItem {
public:
    explicit TlbItem(bool valid) : FValid(valid) {}
    bool IsValid() const { return FValid; }
    std::string GetValue() const;
    // Raises ElbInvalidItem "Item is invalid." on an invalid item.
    void SetValue(const std::string& value);

private:
    const bool FValid;
    mutable std::mutex FLock;
    std::string FValue;
};

using TlbKey = std::vector<std::string>;

class TtcLocalBlock {
public:
    // The stored item of Key, made valid and stored when there is none.
    std::shared_ptr<TlbItem> GetOrCreate(const TlbKey& key);
    void Delete(const TlbKey& key);
    // Deletes Key and every key that begins with it followed by further parts.
    void DeleteTree(const TlbKey& key);
    bool Exists(const TlbKey& key);
    // The stored item, or a new invalid one that is not stored.
    std::shared_ptr<TlbItem> Fetch(const TlbKey& key);

    // The parts joined with the NUL character.
    static std::string KeyText(const TlbKey& key);

private:
    std::mutex FLock;
    std::map<std::string, std::shared_ptr<TlbItem>> FItems;
};

// The process's one local block.
TtcLocalBlock& LocalBlock();

} // namespace Vantor4
