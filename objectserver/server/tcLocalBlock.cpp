#include "objectserver/server/tcLocalBlock.h"

namespace Vantor4 {

std::string TlbItem::GetValue() const
{
    std::lock_guard lock(FLock);
    return FValue;
}

void TlbItem::SetValue(const std::string& value)
{
    if (!FValid)
        throw ElbInvalidItem("Item is invalid.");
    std::lock_guard lock(FLock);
    FValue = value;
}

std::string TtcLocalBlock::KeyText(const TlbKey& key)
{
    std::string text;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i)
            text += '\0';
        text += key[i];
    }
    return text;
}

std::shared_ptr<TlbItem> TtcLocalBlock::GetOrCreate(const TlbKey& key)
{
    std::lock_guard lock(FLock);
    auto& item = FItems[KeyText(key)];
    if (!item)
        item = std::make_shared<TlbItem>(true);
    return item;
}

void TtcLocalBlock::Delete(const TlbKey& key)
{
    std::lock_guard lock(FLock);
    FItems.erase(KeyText(key));
}

void TtcLocalBlock::DeleteTree(const TlbKey& key)
{
    const std::string text = KeyText(key);
    const std::string prefix = text + '\0';
    std::lock_guard lock(FLock);
    FItems.erase(text);
    // Keys below the tree sort right after its prefix.
    for (auto it = FItems.lower_bound(prefix); it != FItems.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
        it = FItems.erase(it);
}

bool TtcLocalBlock::Exists(const TlbKey& key)
{
    std::lock_guard lock(FLock);
    return FItems.count(KeyText(key)) > 0;
}

std::shared_ptr<TlbItem> TtcLocalBlock::Fetch(const TlbKey& key)
{
    std::lock_guard lock(FLock);
    auto it = FItems.find(KeyText(key));
    return it != FItems.end() ? it->second : std::make_shared<TlbItem>(false);
}

TtcLocalBlock& LocalBlock()
{
    static TtcLocalBlock block;
    return block;
}

} // namespace Vantor4
