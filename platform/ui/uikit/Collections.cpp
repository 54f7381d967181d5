#include "platform/ui/uikit/Collections.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>

namespace UiKit {

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* value) {
    if (value == FCollection) return;
    if (FCollection) FCollection->RemoveItem(this);
    if (value) value->InsertItem(this);
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    const auto& items = FCollection->FItems;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::Changed(bool allItems) {
    if (FCollection) FCollection->Changed(allItems ? nullptr : this);
}

TCollection::TCollection(const Rtl::TClassInfo& itemClass) : FItemClass(&itemClass) {
    if (!itemClass.InheritsFrom(TCollectionItem::StaticClass()) || !itemClass.CanCreate())
        throw Rtl::EInvalidCast("Invalid class typecast");
}

TCollection::~TCollection() {
    FUpdateCount = 1; // nobody is told about items freed with the collection
    while (!FItems.empty()) FItems.back()->Free();
}

TCollectionItem* TCollection::Items(int index) const {
    if (index < 0 || index >= Count()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return FItems[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::Add() {
    auto* item = static_cast<TCollectionItem*>(FItemClass->Create());
    item->SetCollection(this);
    return item;
}

void TCollection::Delete(int index) { Items(index)->Free(); }

void TCollection::Clear() {
    if (FItems.empty()) return;
    BeginUpdate();
    while (!FItems.empty()) FItems.back()->Free();
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
    for (TCollectionItem* item : FItems)
        if (item->ID() == id) return item;
    return nullptr;
}

void TCollection::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
    FItems.push_back(item);
    item->FCollection = this;
    item->FID = FNextID++;
    Changed(nullptr);
}

void TCollection::RemoveItem(TCollectionItem* item) {
    std::erase(FItems, item);
    item->FCollection = nullptr;
    Changed(nullptr);
}

void TCollection::Changed(TCollectionItem* item) {
    if (FUpdateCount == 0) Update(item);
}

} // namespace UiKit
