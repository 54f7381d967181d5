#pragma once
// Collections: owned lists of items of one class that a control publishes as one property (a list view's columns),
// so that the script engine, the designer and the translator reach an item by its index and then its own published
// properties. An item knows its collection and its place in it; freeing an item takes it out.

#include "platform/rtl/Classes.h"

#include <string>
#include <vector>

namespace UiKit {

class TCollection;

class TCollectionItem : public Rtl::TPersistent {
    TN_CLASS(TCollectionItem, Rtl::TPersistent)
public:
    TCollectionItem() = default;
    ~TCollectionItem() override;
    TCollection* Collection() const { return FCollection; }
    // Takes the item out of its collection and puts it at the end of another (null: none).
    void SetCollection(TCollection* value);
    // The place in the collection, -1 outside one.
    int Index() const;
    // Unique in its collection and kept while the item moves.
    int ID() const { return FID; }

protected:
    // Tells the collection that this item (or, with allItems, the whole collection) changed.
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

class TCollection : public Rtl::TPersistent {
    TN_CLASS(TCollection, Rtl::TPersistent)
public:
    // The item class must be a TCollectionItem that can be created by class.
    explicit TCollection(const Rtl::TClassInfo& itemClass = TCollectionItem::StaticClass());
    ~TCollection() override;
    const Rtl::TClassInfo& ItemClass() const { return *FItemClass; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises Rtl::EListError "List index out of bounds (<index>)" outside 0 .. Count - 1.
    TCollectionItem* Items(int index) const;
    TCollectionItem* Add();
    void Delete(int index);
    void Clear();
    // Null when no item has that ID.
    TCollectionItem* FindItemID(int id) const;
    // Changes inside an update are told once, as a change of the whole collection, when the last update ends.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

protected:
    // After a change of one item, or of the whole collection (null): items added, deleted or cleared.
    virtual void Update(TCollectionItem*) {}

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);
    void Changed(TCollectionItem* item);
    const Rtl::TClassInfo* FItemClass;
    std::vector<TCollectionItem*> FItems;
    int FNextID = 0;
    int FUpdateCount = 0;
};

} // namespace UiKit
