/*
 * Implements the two-key map as a sorted outer list whose objects are sorted inner lists, whose
 * objects in turn are holders for one interface reference each. Lookups go through FindInner and
 * create nothing, while SetItems goes through GetIndex2 and enters missing keys. Each list owns
 * its objects, so removing an entry at either level releases everything below it.
 */
#include "foundation/base/objects/zvContnrs.h"

#include "platform/rtl/Lists.h"

namespace BaseRuntime {

using namespace Rtl;

namespace {

// The value of one key2 entry: the inner list owns it, so deleting the entry drops the reference.
class TInterfaceHolder : public TObject {
    TN_CLASS(TInterfaceHolder, TObject)
public:
    // Assigning or destroying this counted reference releases the interface it held.
    Intf<IInterface> Ref;
};

// The true argument makes the list own its objects. Sorting is required because the lookups rely
// on Find, which searches a sorted list.
TStringList* NewSortedList() {
    auto* list = New<TStringList>(true);
    list->SetSorted(true);
    list->SetDuplicates(dupIgnore);
    return list;
}

} // namespace

TStringHashMatrix::~TStringHashMatrix() {
    // Owning lists all the way down: the inner lists, their holders and the references they hold go too.
    FreeAndNil(FOuter);
}

// Created on first use, so FOuter may be null; the lookups and Delete test for that instead of
// calling this.
TStringList* TStringHashMatrix::Outer() {
    if (!FOuter) FOuter = NewSortedList();
    return FOuter;
}

TStringList* TStringHashMatrix::FindInner(const std::string& key1) const {
    int index;
    if (!FOuter || !FOuter->Find(key1, index)) return nullptr;
    return static_cast<TStringList*>(FOuter->Objects(index));
}

TStringList* TStringHashMatrix::GetIndex1() { return Outer(); }

TStringList* TStringHashMatrix::GetIndex2(const std::string& key1) {
    if (TStringList* inner = FindInner(key1)) return inner;
    TStringList* inner = NewSortedList();
    // The outer list owns the inner one from here on. A caller's pointer to it is valid until the
    // key1 entry is deleted or the map is destroyed.
    Outer()->AddObject(key1, inner);
    return inner;
}

bool TStringHashMatrix::HasItem(const std::string& key1, const std::string& key2) {
    TStringList* inner = FindInner(key1);
    int index;
    return inner && inner->Find(key2, index);
}

Intf<IInterface> TStringHashMatrix::GetItems(const std::string& key1, const std::string& key2) {
    TStringList* inner = FindInner(key1);
    int index;
    if (!inner || !inner->Find(key2, index)) return {};
    auto* holder = static_cast<TInterfaceHolder*>(inner->Objects(index));
    // An entry without a holder reads the same as an absent key: an empty reference.
    return holder ? holder->Ref : Intf<IInterface>();
}

void TStringHashMatrix::SetItems(const std::string& key1, const std::string& key2, IInterface* item) {
    TStringList* inner = GetIndex2(key1);
    int index;
    // AddObject returns the position at which sorting placed the key, so index is right on both
    // paths.
    if (!inner->Find(key2, index)) index = inner->AddObject(key2, New<TInterfaceHolder>());
    auto* holder = static_cast<TInterfaceHolder*>(inner->Objects(index));
    holder->Ref = item; // releases the reference stored before
}

void TStringHashMatrix::Add(const std::string& key1, const std::string& key2, IInterface* item) {
    SetItems(key1, key2, item);
}

void TStringHashMatrix::Delete(const std::string& key1, const std::string& key2) {
    int outerIndex;
    if (!FOuter || !FOuter->Find(key1, outerIndex)) return;
    auto* inner = static_cast<TStringList*>(FOuter->Objects(outerIndex));
    int index;
    if (!inner->Find(key2, index)) return;
    inner->Delete(index);
    // Deleting from the inner list leaves outerIndex valid. This call frees inner, so it must not
    // be used afterwards. A key1 whose list was already empty stays, since the search for key2
    // returns first.
    if (inner->Count() == 0) FOuter->Delete(outerIndex);
}

} // namespace BaseRuntime
