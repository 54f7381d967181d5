/*
 * Implements the model's general list and several small persistent objects built on the same base
 * classes. TEMList keeps its items in FItems and adds what a plain container lacks: parentage for
 * owned items, change notices, a cache of name lookups, cloning, comparison and streaming. Methods
 * that change positions also drop the name cache, because it stores indexes. The rest covers
 * analysis and color compensation lists, date ranges, property bags, batch brackets, templates
 * that hold a copy of an object, and stored queries. A load method has to read the names its save
 * method writes.
 */
#include "model/impDUDuvModel.h"
#include "model/uModelClassIds.h"

#include "foundation/base/streams/QblXMLFiler.h"
#include "model/intObjectConversionManager.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"

#include <algorithm>
#include <cstring>

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel {

namespace {
std::string Lower(const std::string& s) { return Sys::AnsiLowerCase(s); }
} // namespace

const Rtl::TPropertyTable& TEMList::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TEMList>()
                                                 .ReadOnly("Count", [](TEMList& l) { return l.GetCount(); })
                                                 .Property("TemplateDisabler", &TEMList::GetTemplateDisabler,
                                                           &TEMList::SetTemplateDisabler)
                                                 .Build();
    return table;
}

// Tells whether this container still holds exactly the given pointers from index onward. The
// counts must agree first, so an item missing before index also gives false. With 5 items and
// index 3 only positions 3 and 4 are compared; a negative index compares all, and an index of 5 or
// more leaves nothing to differ and gives true.
bool TEMListItems::StoredFromAre(std::int32_t index, const std::vector<Rtl::IInterface*>& items) {
    const std::int32_t n = GetCount();
    if (n != static_cast<std::int32_t>(items.size())) return false;
    index = std::max(index, 0);
    if (index >= n) return true;
    // The block comparison below is valid only when each record is a bare interface pointer. With
    // records of another size the pointers do not lie side by side, so they are compared one at a
    // time.
    if (DataSize() != static_cast<std::int32_t>(sizeof(Rtl::IInterface*))) {
        for (std::int32_t i = index; i < n; ++i)
            if (StoredAt(i) != items[static_cast<std::size_t>(i)]) return false;
        return true;
    }
    return std::memcmp(ItemAt(index), items.data() + index,
                       static_cast<std::size_t>(n - index) * sizeof(Rtl::IInterface*)) == 0;
}

// Sorting changes the positions that the list's name cache refers to, so the cache is dropped on
// both sides of the sort. The local object does the second drop in its destructor, which runs on
// the normal return as well.
bool TEMListItems::DoSort() {
    // Also when a comparison raises halfway: the items may have moved.
    struct TForgetNames {
        TEMList* List;
        ~TForgetNames() {
            if (List) List->ClearNameIndex();
        }
    } forget{FList};
    if (FList) FList->ClearNameIndex();
    return TQblInterfaceList::DoSort();
}

// The back pointer is cut first because FItems may outlive the list: QueryInterface hands out its
// ISortable. A sort started by such a holder then finds FList null and leaves the dead list alone.
// Owned items are released from their parent while FItems can still supply them.
TEMList::~TEMList() {
    if (!FItems) return;
    FItems->FList = nullptr;
    if (FOwnsItems)
        for (std::int32_t i = 0; i < FItems->GetCount(); ++i) MakeExMember(GetItems(i).get());
    FItems = nullptr;
}

// FItems must exist before anything else is asked of the list, since methods such as GetCount use
// it unchecked. The base class's Constructed runs last, when the list is ready for use.
void TEMList::Constructed() {
    FItems = Intf<TEMListItems>(Rtl::New<TEMListItems>());
    FItems->FList = this;
    // Add appends whatever it is given (also a second nil) until a caller chooses another rule.
    FItems->SetDuplicates(Rtl::dupAccept);
    FOwnsItems = true;
    ClearNameIndex();
    TEMRoot::Constructed();
}

// Sorting is offered by FItems, not by the list object, so this one interface comes from there.
// The check of FItems covers a query made before Constructed or during destruction.
Rtl::HRESULT TEMList::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    if (iid == ISortable::IID && FItems) return FItems->QueryInterface(iid, obj);
    return TEMRoot::QueryInterface(iid, obj);
}

Intf<Rtl::IInterface> TEMList::IdentityAt(std::int32_t index) { return FItems->GetInterfaces(index); }

// Makes this list match the source by position. Surplus items leave first, then each slot is
// replaced. From 5 items to 3, items 3 and 4 are reported deleted and 0 to 2 updated; from 1 item
// to 3, item 0 is reported updated, 1 and 2 inserted. An owning list clones the items, a
// non-owning one shares them. A source that is not a TEMList leaves the items as they are.
void TEMList::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    ClearNameIndex();
    auto* src = dynamic_cast<TEMList*>(source);
    if (!src) return;
    const std::int32_t srcCount = src->GetCount();
    for (std::int32_t i = srcCount; i < GetCount(); ++i) {
        Intf<IEMRoot> item = GetItems(i);
        Modified(item.get(), "Items", mtDelete);
        Modified(item.get(), "Items", mtDeleted);
        MakeExMember(item.get());
    }
    const std::int32_t oldCount = GetCount();
    FItems->SetCount(srcCount);
    std::int32_t i = 0;
    try {
        for (; i < srcCount; ++i) {
            // Held for the step: a list assigned from itself replaces the item it copies.
            Intf<IEMRoot> from = src->GetItems(i);
            if (!from) {
                SetItemsPrim(i, nullptr);
            } else if (FOwnsItems) {
                Intf<IObjectClass> cls = from->GetObjectClass();
                Intf<IEMExpModelService> svc = intDUDuvModelSvc::ExpModel();
                Intf<IEMRoot> copy = cls ? svc->CreateObject(cls.get(), nullptr, std::string())
                                         : svc->CreateObject(&from->GetObject()->ClassType(), nullptr, std::string());
                // The clone becomes a member before its contents are copied, so it already has its
                // parent while AssignIntf fills it.
                SetItemsPrim(i, copy.get());
                copy->AssignIntf(from.get());
            } else {
                SetItemsPrim(i, from.get());
            }
            Modified(GetItems(i).get(), "Items", i < oldCount ? mtUpdate : mtInsert);
        }
    } catch (...) {
        // The items cut off leave the list like deleted ones.
        for (std::int32_t j = i; j < GetCount(); ++j) MakeExMember(GetItems(j).get());
        // Slot i did not complete its step, so the list ends before it and keeps just the items
        // whose steps were finished.
        FItems->SetCount(i);
        throw;
    }
}

// Compares item by item at equal positions, from the last to the first. Two nil entries match; a
// nil against an item does not. A null argument, or one that is no IEMList, gives false.
bool TEMList::EquivalentTo(IIntfPersistent* other) {
    if (!TEMRoot::EquivalentTo(other)) return false;
    Intf<IEMList> list = other ? Rtl::Supports<IEMList>(other) : nullptr;
    if (!list || list->GetCount() != GetCount()) return false;
    for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
        Intf<IEMRoot> a = GetItems(i), b = list->GetItems(i);
        if (!a || !b) {
            if (a.get() != b.get()) return false;
            continue;
        }
        if (!a->EquivalentTo(b.get())) return false;
    }
    return true;
}

// Only an owning list becomes the parent of its items. MakeExMember undoes this under the same
// condition, so each path that takes an item in or out needs the matching call.
void TEMList::MakeMember(IEMRoot* item) {
    if (FOwnsItems && item) SetupChildModification(item);
}

void TEMList::MakeExMember(IEMRoot* item) {
    if (FOwnsItems && item) item->FinalizeParent(this);
}

// An unchanged count is how a refused duplicate is recognised. Without that check the item would
// get this list as its parent, and listeners would get an insert notice, although the list does
// not hold the item.
std::int32_t TEMList::Add(IEMRoot* item, bool notify) {
    ClearNameIndex();
    const std::int32_t before = FItems->GetCount();
    // A sorted list places the item by its comparison; an equal item present may refuse it (dupError, raised).
    const std::int32_t index = FItems->AddInterface(item);
    // Under dupIgnore an equal item present keeps its place and the new one is not taken in.
    if (FItems->GetCount() == before) return index;
    MakeMember(item);
    if (notify) Modified(item, "Items", mtInsert);
    return index;
}

// The index may equal the count, which appends. The bounds are checked before FItems is touched,
// and the notice comes last, when the item is in place and has its parent. Unlike Add, there is no
// way to leave the notice out.
void TEMList::Insert(std::int32_t index, IEMRoot* item) {
    ClearNameIndex();
    if (index < 0 || index > GetCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    FItems->InsertInterface(index, item);
    MakeMember(item);
    Modified(item, "Items", mtInsert);
}

// Listeners hear mtDelete while the item is still at its index and mtDeleted after it has gone.
// The local reference keeps the item alive between the two, even if the list held the last one.
void TEMList::Delete(std::int32_t index, bool notify) {
    ClearNameIndex();
    if (index < 0 || index >= GetCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    Intf<IEMRoot> item = GetItems(index);
    if (notify) Modified(item.get(), "Items", mtDelete);
    MakeExMember(item.get());
    FItems->Delete(index);
    if (notify) Modified(item.get(), "Items", mtDeleted);
}

// A nil argument removes the first nil entry, because IndexOf matches by identity and nil equals
// nil. An absent item gives -1 without any notice.
std::int32_t TEMList::Remove(IEMRoot* item) {
    std::int32_t index = IndexOf(item);
    if (index >= 0) Delete(index, true);
    return index;
}

// Replaces one slot without a notice, for callers that send their own. The old item leaves before
// the new one joins: if both are the same object, the reverse order would take away the parent it
// had just been given.
void TEMList::SetItemsPrim(std::int32_t index, IEMRoot* item) {
    ClearNameIndex();
    Intf<IEMRoot> old = GetItems(index);
    MakeExMember(old.get());
    FItems->SetInterfaces(index, item);
    MakeMember(item);
}

// Assigning the item that is already there does nothing. Both sides are reduced to their
// IInterface first, because one object can present different pointers through different
// interfaces.
void TEMList::SetItems(std::int32_t index, IEMRoot* item) {
    ClearNameIndex();
    Intf<Rtl::IInterface> key = item ? Rtl::Supports<Rtl::IInterface>(item) : nullptr;
    if (IdentityAt(index).get() == key.get()) return;
    SetItemsPrim(index, item);
    Modified(item, "Items", mtUpdate);
}

void TEMList::Exchange(std::int32_t i, std::int32_t j) {
    ClearNameIndex();
    FItems->Exchange(i, j);
    Modified(GetItems(i).get(), "Items", mtUpdate);
    Modified(GetItems(j).get(), "Items", mtUpdate);
}

// Each position between the two ends can hold another item afterwards, so each one is announced.
// Move(1, 3) reports indexes 1, 2 and 3; Move(3, 1) reports 3, 2 and 1.
void TEMList::Move(std::int32_t from, std::int32_t to) {
    ClearNameIndex();
    if (from == to) return;
    FItems->Move(from, to);
    const std::int32_t step = from < to ? 1 : -1;
    for (std::int32_t i = from;; i += step) {
        Modified(GetItems(i).get(), "Items", mtUpdate);
        if (i == to) break;
    }
}

Intf<IEMRoot> TEMList::GetItems(std::int32_t index) {
    // Straight from the stored identity, which the list keeps alive: walks over a table's samples ask for
    // every item on every change.
    Rtl::IInterface* item = FItems->StoredAt(index);
    if (!item) return nullptr;
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(item);
    // Something stored that is no IEMRoot raises a cast error, so a null result means just a nil
    // entry.
    if (!root) Rtl::RaiseIntfCastError();
    return root;
}

std::int32_t TEMList::IndexOf(IEMRoot* item) {
    // By identity, also on a sorted list, whose own search finds any item that merely compares equal.
    Intf<Rtl::IInterface> key = item ? Rtl::Supports<Rtl::IInterface>(item) : nullptr;
    const std::int32_t count = GetCount();
    for (std::int32_t i = 0; i < count; ++i)
        if (IdentityAt(i).get() == key.get()) return i;
    return -1;
}

std::int32_t TEMList::GetCount() { return FItems->GetCount(); }
std::int32_t TEMList::GetCapacity() { return FItems->GetCapacity(); }
void TEMList::SetCapacity(std::int32_t value) { FItems->SetCapacity(value); }
Rtl::TDuplicates TEMList::GetDuplicates() { return FItems->GetDuplicates(); }
void TEMList::SetDuplicates(Rtl::TDuplicates value) { FItems->SetDuplicates(value); }
bool TEMList::GetSorted() { return FItems->GetSorted(); }
void TEMList::SetSorted(bool value) {
    FItems->SetSorted(value);
    ClearNameIndex();
}

// Finds a name regardless of letter case. An owning list tries its cache first; when that gives no
// answer, the scan from the front returns the lowest matching index and remembers it. If the scan
// is reached and the first item is nil or has no name interface, the result is -1 without looking
// further.
std::int32_t TEMList::IndexOfName(const std::string& name) {
    const std::string key = Lower(name);
    const std::int32_t count = GetCount();
    if (FOwnsItems) {
        for (const TNameEntry& e : FNameIndex) {
            if (e.Name != key) continue;
            // A cached index answers only while the item there still has that name.
            if (e.Index < count) {
                Intf<Rtl::IInterface> item = IdentityAt(e.Index);
                Intf<IEMNamedObject> named = item ? Rtl::Supports<IEMNamedObject>(item) : nullptr;
                if (named && Lower(named->GetName()) == key) return e.Index;
            }
            // There is at most one entry per key, so a stale one ends the cache search and the
            // scan below decides.
            break;
        }
    }
    if (count == 0) return -1;
    if (Intf<Rtl::IInterface> first = IdentityAt(0); !first || !Rtl::Supports<IEMNamedObject>(first)) return -1;
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<Rtl::IInterface> item = IdentityAt(i);
        Intf<IEMNamedObject> named = item ? Rtl::Supports<IEMNamedObject>(item) : nullptr;
        if (named && Sys::AnsiSameText(named->GetName(), name)) {
            if (FOwnsItems) {
                // Removes the stale entry before adding the new one, which keeps the keys unique.
                std::erase_if(FNameIndex, [&](const TNameEntry& e) { return e.Name == key; });
                FNameIndex.push_back({key, i});
            }
            return i;
        }
    }
    return -1;
}

Intf<IEMRoot> TEMList::ByObjectName(const std::string& name) {
    std::int32_t i = IndexOfName(name);
    return i >= 0 ? GetItems(i) : nullptr;
}

// Compares each item's class with the one before it, which is enough for all to be equal. Nil
// entries count as class null: a list of nils alone gives true, nil mixed with an item that has a
// class gives false. Fewer than two items are trivially the same.
bool TEMList::AllItemTypesSame() {
    const std::int32_t count = GetCount();
    if (count < 2) return true;
    Rtl::TClass previous = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        // Nil items and items without an object class are taken by their own class.
        Rtl::TClass cls = nullptr;
        if (Intf<IEMRoot> item = GetItems(i)) {
            Intf<IObjectClass> oc = item->GetObjectClass();
            cls = oc ? oc->GetNativeClass() : &item->GetObject()->ClassType();
        }
        if (i > 0 && cls != previous) return false;
        previous = cls;
    }
    return true;
}

// The first item answers for the whole list, which is valid only if the others share its class.
// The result -1 stands for no answer: an empty list, a nil or incomparable first item, or mixed
// classes.
std::int16_t TEMList::GetComparableCounts(const std::string& name) {
    Intf<Rtl::IInterface> head = GetCount() > 0 ? IdentityAt(0) : nullptr;
    Intf<IEMComparable> first = head ? Rtl::Supports<IEMComparable>(head) : nullptr;
    if (!first || !AllItemTypesSame()) return -1;
    return first->GetComparableCounts(name);
}

// Applies the conditions of GetComparableCounts, with null instead of -1 for no answer.
void* TEMList::GetComparisonMethod(const std::string& name, std::int16_t index) {
    Intf<Rtl::IInterface> head = GetCount() > 0 ? IdentityAt(0) : nullptr;
    Intf<IEMComparable> first = head ? Rtl::Supports<IEMComparable>(head) : nullptr;
    if (!first || !AllItemTypesSame()) return nullptr;
    return first->GetComparisonMethod(name, index);
}

// A non-empty FTemplateDisabler is both the switch and the reason. The reasons list may be null
// when the caller wants only the answer. With the text "Locked" two lines are added, and
// TEMTemplate::ApplyTo joins them to "Locked" followed by a line break.
bool TEMList::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    if (FTemplateDisabler.empty()) return true;
    if (reasons) {
        reasons->Add(FTemplateDisabler);
        reasons->Add(std::string());
    }
    return false;
}

void TEMList::ClearModified() {
    TEMRoot::ClearModified();
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMRoot> item = GetItems(i)) item->ClearModified();
}

void TEMList::Finalize() {
    TEMRoot::Finalize();
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMRoot> item = GetItems(i)) item->Finalize();
}

void TEMList::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    ClearNameIndex();
    // The items always go; owned ones are cleared themselves only for a deep clear.
    if (FOwnsItems) {
        for (std::int32_t i = 0; i < GetCount(); ++i) {
            Intf<IEMRoot> item = GetItems(i);
            if (!item) continue;
            // A deep clear reaches the item while the list is still its parent; only then is the
            // tie cut.
            if (deep) item->Clear(notify, deep);
            MakeExMember(item.get());
        }
    }
    FItems->Clear();
}

// If anything changed during the update, one refresh notice with the changed names as comma text
// is sent for the list itself, before the base class ends the update. The cache goes in any case,
// as items may have been moved or renamed meanwhile.
void TEMList::doEndUpdate(IEMList* changedObjects, Rtl::TStrings* changedNames) {
    ClearNameIndex();
    if (changedObjects && changedObjects->GetCount() > 0)
        Modified(AsEMRoot(), changedNames ? changedNames->CommaText() : std::string(), mtRefresh);
    TEMRoot::doEndUpdate(changedObjects, changedNames);
}

// Replaces loaded items of classes that have a conversion. Exactly one target is required, as
// several would leave the choice open. An item without an object class, or whose conversion yields
// no IEMRoot, stays as loaded.
void TEMList::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IEMRoot> item = GetItems(i);
        if (!item) continue;
        Intf<IObjectClass> cls = item->GetObjectClass();
        if (!cls) continue;
        Rtl::TStringList targets;
        if (!ConversionManager()->GetConversionTargets(cls->GetName(), &targets) || targets.Count() != 1) continue;
        Intf<Rtl::IInterface> converted;
        ConversionManager()->Convert(cls->GetName(), targets.Strings(0), item.get(), converted);
        if (Intf<IEMRoot> root = converted ? Rtl::Supports<IEMRoot>(converted) : nullptr) SetItems(i, root.get());
    }
}

// The count written first must match the number of items written, because LoadFromStream reads
// that many. Nil entries are therefore written as null objects rather than skipped.
void TEMList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteStartList(GetCount(), "emlist");
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<Rtl::IInterface> item = IdentityAt(i);
        Intf<IQblStreamable> s = item ? Rtl::Supports<IQblStreamable>(item) : nullptr;
        // Tested separately from nil: s is null in both cases, and without this an item that
        // cannot be streamed would be saved as an empty entry.
        if (item && !s)
            throw EEMException("Tried to save an item in the list which didn't implement IQblStreamable!", 1031,
                               NelkoES_Warning);
        writer->WriteObject(s.get(), owner, "item");
    }
    writer->WriteEndList();
}

// A negative count leaves the present items untouched; 0 or more replaces them all. Items are
// taken in without change notices.
void TEMList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    const std::int32_t count = reader->ReadStartList("emlist");
    if (count < 0) return;
    ClearNameIndex();
    for (std::int32_t i = 0; i < GetCount(); ++i) MakeExMember(GetItems(i).get());
    FItems->Clear();
    std::exception_ptr failure;
    for (std::int32_t i = 0; i < count; ++i) {
        try {
            Intf<IQblStreamable> s = reader->ReadObject(owner, "item", nullptr);
            Intf<IEMRoot> item = s ? Rtl::As<IEMRoot>(s) : nullptr;
            // Appended as read, whatever the list's order and duplicates rules.
            FItems->InsertInterface(FItems->GetCount(), item.get());
            MakeMember(item.get());
        } catch (const Rtl::Exception&) {
            // In tolerant mode with an error log at hand, an unreadable item is logged and
            // skipped, so the list can end up shorter than count. Otherwise the error is kept
            // until ReadEndList has closed the list on the reader, and is then raised again.
            if (reader->OptionsAreSet(qsoTolerantCollections) && reader->GetErrorLog()) {
                reader->GetErrorLog()->AddException(std::current_exception());
                continue;
            }
            failure = std::current_exception();
            break;
        }
    }
    reader->ReadEndList();
    if (failure) std::rethrow_exception(failure);
}

void TEMList::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMRoot::SaveSummary(verbosity, writer);
    Core::OutputDebugString("Writing summary for " + std::to_string(GetCount()) + " " + std::string(ClassName()) +
                            " items.");
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMRoot> item = GetItems(i)) SaveChildSummary(item.get(), verbosity, writer);
}

} // namespace BaseModel

namespace BaseModel {
namespace {
// The plain model list by class id: update brackets collect their changed objects in one.
const TModelClassIdsRegistrar ModelListClassIds({{"EMList", "Model List", "Other", &TEMList::StaticClass()}});
} // namespace
} // namespace BaseModel

// ---- Small model classes

#include "model/intChannel.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Variant.h"

namespace BaseModel {

using BaseRuntime::IObjectClass;
using BaseRuntime::IQblStreamReader;
using BaseRuntime::IQblStreamWriter;

namespace {
// An item without a name interface counts as having an empty name.
std::string NameOf(Rtl::IInterface* item) {
    Rtl::Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(item);
    return named ? named->GetName() : std::string();
}
std::string Numbered(const std::string& base, int n) { return base + " (" + std::to_string(n) + ")"; }
} // namespace

Rtl::Intf<ICoreAnalysis> TEMAnalysisList::GetAnalyses(std::int32_t index) {
    return Rtl::Supports<ICoreAnalysis>(GetItems(index));
}

// Counts up until a name is free. If "Abs" and "Abs (1)" are taken, base "Abs" is tried first,
// then n = 1 gives "Abs (1)" and n = 2 gives "Abs (2)", which is returned. The number is put after
// base, not after an earlier attempt.
void TEMAnalysisList::GenerateUniqueName(const std::string& base, std::string& name) {
    name = base;
    for (int n = 1; IndexOfExactName(name) >= 0; ++n) name = Numbered(base, n);
}

// Unlike IndexOfName this comparison respects letter case, so "abs" and "Abs" are two names. The
// excepted item is reduced to its identity so that it is recognised whichever interface the caller
// holds.
std::int32_t TEMAnalysisList::IndexOfExactName(const std::string& name, Rtl::IInterface* except) {
    Rtl::Intf<Rtl::IInterface> exceptIdentity = except ? Rtl::Supports<Rtl::IInterface>(except) : nullptr;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Rtl::Intf<IEMRoot> item = GetItems(i);
        if (!item) continue;
        if (exceptIdentity && Rtl::Supports<Rtl::IInterface>(item) == exceptIdentity) continue;
        if (NameOf(item.get()) == name) return i;
    }
    return -1;
}

// The analysis itself is left out of the search, so it may already be in the list without clashing
// with its own name. A clash for "Run (1)" gives "Run (1) (1)", since the present name as a whole
// is the base. SetName is called only for a real change.
void TEMAnalysisList::GuaranteeUniqueName(ICoreAnalysis* analysis) {
    Rtl::Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(analysis);
    if (!named) return;
    const std::string base = named->GetName();
    std::string name = base;
    for (int n = 1; IndexOfExactName(name, analysis) >= 0; ++n) name = Numbered(base, n);
    if (name != base) named->SetName(name);
}

bool TEMAnalysisList::IncludesType(IObjectClass* objectClass) {
    if (!objectClass) return false;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Rtl::Intf<IEMRoot> item = GetItems(i);
        Rtl::Intf<IObjectClass> cls = item ? item->GetObjectClass() : nullptr;
        if (cls && cls->SameInstance(objectClass)) return true;
    }
    return false;
}

// An experiment that does not offer the data source interface results in null being passed to the
// items that take experiment data.
void TEMAnalysisList::SetExperiment(Rtl::IInterface* experiment) {
    Rtl::Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(experiment);
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Rtl::Intf<IExpDataAware> aware = Rtl::Supports<IExpDataAware>(GetItems(i))) aware->SetExpData(data.get());
}

// Stops at the first failure, so messages gets nothing from the items after it.
bool TEMAnalysisList::ValidateConsistency(Rtl::TStrings* messages) {
    bool ok = TEMList::ValidateConsistency(messages);
    for (std::int32_t i = 0; ok && i < GetCount(); ++i)
        if (Rtl::Intf<IEMRoot> item = GetItems(i)) ok = item->ValidateConsistency(messages);
    return ok;
}

Rtl::Intf<IColorCompensation> TColorCompList::GetColorCompensation(std::int32_t index) {
    return Rtl::Supports<IColorCompensation>(GetItems(index));
}

// A match needs the same source id, the same number of active channels and equal channels at each
// position; different channels in another order do not match. Without channels nothing matches.
// The lowest matching index is returned.
std::int32_t TColorCompList::IndexOfColorCompensation(const std::string& sourceId, IChannelList* channels) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Rtl::Intf<IColorCompensation> cc = GetColorCompensation(i);
        if (!cc || cc->GetSourceID() != sourceId) continue;
        Rtl::Intf<IChannelList> own = Rtl::Supports<IChannelList>(cc->GetDetectionFormat());
        if (!own || !channels || own->GetActiveCount() != channels->GetActiveCount()) continue;
        bool same = true;
        for (std::int32_t c = 0; same && c < own->GetActiveCount(); ++c) {
            Rtl::Intf<BaseRuntime::IIntfPersistent> a = Rtl::Supports<BaseRuntime::IIntfPersistent>(own->GetActiveItems(c));
            Rtl::Intf<BaseRuntime::IIntfPersistent> b =
                Rtl::Supports<BaseRuntime::IIntfPersistent>(channels->GetActiveItems(c));
            // A missing channel interface counts as different, even if it is missing on both
            // sides.
            same = a && b && a->Equals(b.get());
        }
        if (same) return i;
    }
    return -1;
}

// Searches from the end, so of several entries with the same id the last one is found.
std::int32_t TColorCompList::IndexOfId(const std::string& id) {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i)
        if (Rtl::Intf<IColorCompensation> cc = GetColorCompensation(i); cc && cc->GetId() == id) return i;
    return -1;
}

Rtl::Intf<IEMTemplate> TEMTemplateList::GetTemplates(std::int32_t index) {
    return Rtl::Supports<IEMTemplate>(GetItems(index));
}

TN_ENUM_TYPEINFO(TDateType, "TDateType", {"dtModified", "dtCreation"});
TN_ENUM_TYPEINFO(TDateRangeType, "TDateRangeType", {"rtAll", "rtMonths", "rtDays", "rtBetween"});
Rtl::PTypeInfo DateTypeTypeInfo() { return TnTypeInfoOf(static_cast<TDateType*>(nullptr)); }
Rtl::PTypeInfo DateRangeTypeTypeInfo() { return Rtl::TypeInfo<TDateRangeType>(); }

namespace {
// The date-time a number of months earlier, the day kept within the target month.
double MonthsBefore(double when, std::int32_t months) {
    const Rtl::TDateTimeParts p = Rtl::DecodeDateTime(when);
    // Counts in months so that the borrow across years falls out of the division. 31 March 2024
    // less 1 month: 2024 * 12 + 2 - 1 = 24289, which is year 2024 and month 2; February has 29
    // days there, so the day becomes 29. January 2024 less 1 month gives 24287, which is December
    // 2023.
    int total = p.Year * 12 + (p.Month - 1) - months;
    const int year = total / 12, month = total % 12 + 1;
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = Days[month - 1] + (month == 2 && leap ? 1 : 0);
    const double timePart = when - std::floor(when);
    return Rtl::EncodeDate(year, month, std::min(p.Day, last)) + (when >= 0 ? timePart : -timePart);
}
} // namespace

// For months and days the start is worked out from the current time on each call, so it moves
// along with the clock. Only rtBetween gives a stored date; for rtAll the start is 0.
double TEMDateParameters::GetFromDate() {
    switch (FRangeType) {
    case rtAll: return 0;
    case rtMonths: return MonthsBefore(BaseRuntime::NelkoNow(), FRangeMonth);
    case rtDays: return BaseRuntime::NelkoNow() - FRangeDays;
    case rtBetween: return FRangeFrom;
    }
    return 0;
}

double TEMDateParameters::GetToDate() { return FRangeType == rtBetween ? FRangeTo : BaseRuntime::NelkoNow(); }

void TEMDateParameters::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    if (auto* p = dynamic_cast<TEMDateParameters*>(source)) {
        FDateType = p->FDateType;
        FRangeType = p->FRangeType;
        FRangeMonth = p->FRangeMonth;
        FRangeDays = p->FRangeDays;
        FRangeFrom = p->FRangeFrom;
        FRangeTo = p->FRangeTo;
        // Fixes the source's range as dates at the moment of copying, while the range settings
        // copied above stay relative.
        FFromDate = p->GetFromDate();
        FToDate = p->GetToDate();
    }
}

void TEMDateParameters::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // Absent values become 0, not the current ones, so loading resets what the stream lacks. The
    // names, among them RangeTyp, have to stay as SaveToStream writes them.
    FDateType = static_cast<TDateType>(reader->ReadEnum(DateTypeTypeInfo(), "DateType", 0));
    FRangeType = static_cast<TDateRangeType>(reader->ReadEnum(DateRangeTypeTypeInfo(), "RangeTyp", 0));
    FRangeMonth = reader->ReadInteger("RangeMonth", 0);
    FRangeDays = reader->ReadInteger("RangeDays", 0);
    FRangeFrom = reader->ReadDateTime("RangeFrom", 0);
    FRangeTo = reader->ReadDateTime("RangeTo", 0);
    FFromDate = reader->ReadDateTime("FromDate", 0);
    FToDate = reader->ReadDateTime("ToDate", 0);
}

void TEMDateParameters::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteEnum(DateTypeTypeInfo(), FDateType, "DateType");
    writer->WriteEnum(DateRangeTypeTypeInfo(), FRangeType, "RangeTyp");
    writer->WriteInteger(FRangeMonth, "RangeMonth");
    writer->WriteInteger(FRangeDays, "RangeDays");
    writer->WriteDateTime(FRangeFrom, "RangeFrom");
    writer->WriteDateTime(FRangeTo, "RangeTo");
    writer->WriteDateTime(FFromDate, "FromDate");
    writer->WriteDateTime(FToDate, "ToDate");
}

void TRTFdocument::SetText(const std::string& value) {
    if (value == FText) return;
    FText = value;
    Modified(AsEMRoot(), "Text", mtUpdate);
}

void TRTFdocument::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // Undoes the UUencode of SaveToStream, which stores the text in encoded form.
    FText = uZDSystem::UUdecode(reader->ReadString("Text", std::string()));
}

void TRTFdocument::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteString(uZDSystem::UUencode(FText), "Text");
}

// Both bags exist from here on, since loading and saving hand the existing objects to the stream
// instead of creating new ones. The model service makes them by class name.
void TEMPersistentProperty::Constructed() {
    Rtl::Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    FAppProperty = Rtl::As<IAppProperty>(model->CreateObject("TAppProperty", AsEMRoot(), std::string()));
    FContainerProperty = Rtl::As<IAppProperty>(model->CreateObject("TAppProperty", AsEMRoot(), std::string()));
    TEMPersistent::Constructed();
}

void TEMPersistentProperty::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    if (auto* p = dynamic_cast<TEMPersistentProperty*>(source)) {
        // Assigns into this object's own bag instead of taking over the source's pointer, so the
        // two objects do not come to share one.
        if (FAppProperty && p->FAppProperty) FAppProperty->AssignProperty(p->FAppProperty.get());
        if (FContainerProperty && p->FContainerProperty) FContainerProperty->AssignProperty(p->FContainerProperty.get());
    }
}

void TEMPersistentProperty::ClearModified() {
    TEMPersistent::ClearModified();
    for (auto& bag : {FAppProperty, FContainerProperty})
        if (Rtl::Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(bag)) root->ClearModified();
}

void TEMPersistentProperty::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    // A clear that is not deep leaves both bags as they are.
    if (!deep) return;
    for (auto& bag : {FAppProperty, FContainerProperty})
        if (Rtl::Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(bag)) root->Clear(notify, deep);
}

void TEMPersistentProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    reader->ReadObject(Rtl::Supports<BaseRuntime::IQblStreamable>(FAppProperty).get(), this, "AppProperty");
    reader->ReadObject(Rtl::Supports<BaseRuntime::IQblStreamable>(FContainerProperty).get(), this, "ConProperty");
}

void TEMPersistentProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::Supports<BaseRuntime::IQblStreamable>(FAppProperty).get(), this, "AppProperty");
    writer->WriteObject(Rtl::Supports<BaseRuntime::IQblStreamable>(FContainerProperty).get(), this, "ConProperty");
}

// Surrounds changes with a begin and an end notice so that subscribers can treat them as one. The
// end goes out on an exception too, which is then passed on; otherwise a subscriber would stay in
// the batch. When NelkoInstalled is false or there is no publisher, nothing is published and
// changes still runs.
void impDUDuvModel::RunBatch(IEMRoot* target, const std::function<void()>& changes) {
    auto publish = [target](TBatchActionType action) {
        if (!BaseRuntime::NelkoInstalled()) return;
        Rtl::Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher();
        if (!publisher) return;
        auto* made = Rtl::New<TBatchActionArticle>(AUT_EXPMODEL, ART_BATCH_ACTION, action, target, 0);
        made->SetExpObject(target);
        Rtl::Intf<BaseRuntime::IPubArticle> article(static_cast<BaseRuntime::IPubArticle*>(made));
        publisher->Publish(article.get());
    };
    publish(baBegin);
    try {
        changes();
    } catch (...) {
        publish(baEnd);
        throw;
    }
    publish(baEnd);
}

namespace {
const Rtl::TClassRegistrar RegisterAnalysisListClass(TEMAnalysisList::StaticClass());
const Rtl::TClassRegistrar RegisterColorCompListClass(TColorCompList::StaticClass());
const Rtl::TClassRegistrar RegisterTemplateListClass(TEMTemplateList::StaticClass());
const Rtl::TClassRegistrar RegisterDateParametersClass(TEMDateParameters::StaticClass());
const Rtl::TClassRegistrar RegisterRTFdocumentClass(TRTFdocument::StaticClass());
const TModelClassIdsRegistrar SmallModelClassIds({
    {"AnalysisList", "Analysis List", "Other", &TEMAnalysisList::StaticClass()},
    {"DateParameters", "Date Parameters", "Other", &TEMDateParameters::StaticClass()},
});
} // namespace

} // namespace BaseModel

// ---- Templates and queries

#include "persistence/uZDXML.h"
#include "platform/rtl/Owned.h"

namespace BaseModel {

using BaseRuntime::TQblStreamOptions;

namespace {
// Switched on around the TplObject entry alone, on saving and on loading.
constexpr TQblStreamOptions TemplateOption = 16;

// Puts the break between lines, not after the last one; an empty last line therefore leaves a
// trailing break.
std::string JoinLines(Rtl::TStrings* lines) {
    std::string text;
    for (int i = 0; i < lines->Count(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines->Get(i);
    }
    return text;
}

// A copy of the object through its object text, without identity: never the source's UID, owner or audit data.
Rtl::Intf<IEMRoot> CopyWithoutIdentity(IEMRoot* source) {
    const std::string xml = uZDXML::ObjectToXMLString(source, true, true, true, 0);
    return Rtl::As<IEMRoot>(uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, true, true));
}
} // namespace

const Rtl::TPropertyTable& TEMTemplate::PublishedProperties() {
    using P = TEMTemplate;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("Notes", [](P& o) { return o.GetNotes(); }, [](P& o, const std::string& v) { o.SetNotes(v); })
            .Property("OriginalSource", [](P& o) { return o.GetOriginalSource(); },
                      [](P& o, const std::string& v) { o.SetOriginalSource(v); })
            .ReadOnly("AsXML", [](P& o) { return o.GetAsXML(); })
            .ReadOnly("TplObject", [](P& o) { return o.GetTplObject(); })
            .Build();
    return table;
}

TEMTemplate::~TEMTemplate() = default;

// An empty event replaces this template's handler, so an object that lives on elsewhere no longer
// reports its changes here.
void TEMTemplate::Detach() {
    if (FTplObject) FTplObject->SetupParentNotification(TModificationEvent());
}

// Transfers the held object's content by way of its XML text. Without a target or a held object
// nothing happens and null is returned. The target is asked first, and its reasons become the text
// of the ETemplate exception.
Rtl::Intf<IEMRoot> TEMTemplate::ApplyTo(IEMRoot* target) {
    if (!target || !FTplObject) return nullptr;
    Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
    if (!target->CanApplyTemplate(this, reasons.get()))
        throw ETemplate(JoinLines(reasons.get()), 1254, BaseRuntime::NelkoES_Warning);
    // The text is made before BeforeApplyTemplate, so a failure in making it leaves the target
    // without a started application.
    const std::string xml = uZDXML::ObjectToXMLString(FTplObject.get(), true, true, true, 0);
    target->BeforeApplyTemplate(this);
    uZDXML::XMLStringToObject(xml, target, nullptr, true, true, true);
    target->AfterApplyTemplate(this);
    return target;
}

void TEMTemplate::ExtractFrom(IEMRoot* source, const std::string& sourceName) {
    if (!source)
        throw ETemplate("Can't extract a template from an unassigned object!", 1255, BaseRuntime::NelkoES_Warning);
    std::string name = sourceName;
    if (name.empty())
        if (Rtl::Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(source)) name = named->GetName();
    SetOriginalSource(name);
    // Made before the old object is let go, so a failing copy leaves FTplObject as it was.
    Rtl::Intf<IEMRoot> copy = CopyWithoutIdentity(source);
    Detach();
    FTplObject = copy;
    SetupChildModification(FTplObject.get());
    Modified(AsEMRoot(), "TplObject", mtUpdate);
}

std::string TEMTemplate::GetAsXML() {
    return FTplObject ? uZDXML::ObjectToXMLString(FTplObject.get(), true, true, false, 0) : std::string();
}

void TEMTemplate::SetNotes(const std::string& value) {
    if (value == FNotes) return;
    FNotes = value;
    Modified(AsEMRoot(), "Notes", mtUpdate);
}

void TEMTemplate::SetOriginalSource(const std::string& value) {
    if (value == FOriginalSource) return;
    FOriginalSource = value;
    Modified(AsEMRoot(), "OriginalSource", mtUpdate);
}

void TEMTemplate::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    if (auto* t = dynamic_cast<TEMTemplate*>(source)) {
        FOriginalSource = t->FOriginalSource;
        FNotes = t->FNotes;
        Detach();
        // Copied, not shared: a later change to one template's object does not show in the other.
        FTplObject = t->FTplObject ? CopyWithoutIdentity(t->FTplObject.get()) : nullptr;
    }
}

bool TEMTemplate::EquivalentTo(BaseRuntime::IIntfPersistent* other) { return TEMPersistent::EquivalentTo(other); }

void TEMTemplate::ClearModified() {
    TEMPersistent::ClearModified();
    if (FTplObject) FTplObject->ClearModified();
}

void TEMTemplate::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    FOriginalSource.clear();
    FNotes.clear();
    // The object stays assigned in both cases; only a deep clear reaches its contents.
    if (deep && FTplObject) FTplObject->Clear(notify, deep);
}

void TEMTemplate::SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) {
    TEMPersistent::SaveSummary(verbosity, writer);
    if (FTplObject) SaveChildSummary(FTplObject.get(), verbosity, writer);
}

void TEMTemplate::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteString(FOriginalSource, "OriginalSource");
    writer->WriteString(FNotes, "Notes");
    // Remembers whether an outer caller, such as an enclosing template, had the option on already.
    // It is switched off again only if this call switched it on, on the error path as well;
    // otherwise the rest of the outer object would be written without it.
    const bool wasOn = writer->OptionsAreSet(TemplateOption);
    writer->IncludeOptions(TemplateOption);
    try {
        writer->WriteObject(Rtl::Supports<BaseRuntime::IQblStreamable>(FTplObject).get(), this, "TplObject");
    } catch (...) {
        if (!wasOn) writer->ExcludeOptions(TemplateOption);
        throw;
    }
    if (!wasOn) writer->ExcludeOptions(TemplateOption);
}

void TEMTemplate::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // Versions up to 2 carry a Created entry whose value is read and dropped; versions below 2
    // also call the notes Description.
    if (version <= 2) reader->ReadDateTime("Created", 0);
    FOriginalSource = reader->ReadString("OriginalSource", FOriginalSource);
    FNotes = reader->ReadString(version < 2 ? "Description" : "Notes", FNotes);
    const bool wasOn = reader->OptionsAreSet(TemplateOption);
    reader->IncludeOptions(TemplateOption);
    auto restore = [&] {
        if (!wasOn) reader->ExcludeOptions(TemplateOption);
    };
    try {
        // An existing object is filled in place; only without one does the reader create it. The
        // parent link is set afterwards in both cases.
        if (FTplObject) {
            reader->ReadObject(Rtl::Supports<BaseRuntime::IQblStreamable>(FTplObject).get(), this, "TplObject");
        } else if (Rtl::Intf<BaseRuntime::IQblStreamable> read = reader->ReadObject(this, "TplObject", nullptr)) {
            FTplObject = Rtl::Supports<IEMRoot>(read);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (FTplObject) SetupChildModification(FTplObject.get());
}

TN_ENUM_TYPEINFO(TSearchObjectType, "TSearchObjectType",
                 {"soExperiment", "soAnalysis", "soColorComp", "soStdCurve", "soMacro", "soTemplate",
                  "soExperimentKit", "soAny", "soQuery"});
Rtl::PTypeInfo SearchObjectTypeTypeInfo() { return Rtl::TypeInfo<TSearchObjectType>(); }

const Rtl::TPropertyTable& TEMQuery::PublishedProperties() {
    using P = TEMQuery;
    // DateFrom and DateTo give their type explicitly, because their accessors use a plain double,
    // which by itself does not show that it is a date.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("SearchName", [](P& o) { return o.GetSearchName(); },
                      [](P& o, const std::string& v) { o.SetSearchName(v); })
            .Property("SearchOwner", [](P& o) { return o.GetSearchOwner(); },
                      [](P& o, const std::string& v) { o.SetSearchOwner(v); })
            .Property("SearchObject", [](P& o) { return o.GetSearchObject(); },
                      [](P& o, TSearchObjectType v) { o.SetSearchObject(v); })
            .Property("DateFrom", Rtl::BuiltinTypeInfo(Rtl::btDateTime), [](P& o) { return o.GetDateFrom(); },
                      [](P& o, double v) { o.SetDateFrom(v); })
            .Property("DateTo", Rtl::BuiltinTypeInfo(Rtl::btDateTime), [](P& o) { return o.GetDateTo(); },
                      [](P& o, double v) { o.SetDateTo(v); })
            .Property("DateOption", [](P& o) { return o.GetDateOption(); }, [](P& o, std::int32_t v) { o.SetDateOption(v); })
            .Property("ModDate", [](P& o) { return o.GetModDate(); }, [](P& o, std::int32_t v) { o.SetModDate(v); })
            .Property("Saved", [](P& o) { return o.GetSaved(); }, [](P& o, bool v) { o.SetSaved(v); })
            .Property("DateSelection", [](P& o) { return o.GetDateSelection(); },
                      [](P& o, std::int32_t v) { o.SetDateSelection(v); })
            .Property("SampleName", [](P& o) { return o.GetSampleName(); },
                      [](P& o, const std::string& v) { o.SetSampleName(v); })
            .Property("InstrumentName", [](P& o) { return o.GetInstrumentName(); },
                      [](P& o, const std::string& v) { o.SetInstrumentName(v); })
            .Property("CCCName", [](P& o) { return o.GetCCCName(); }, [](P& o, const std::string& v) { o.SetCCCName(v); })
            .Property("StdCurveName", [](P& o) { return o.GetStdCurveName(); },
                      [](P& o, const std::string& v) { o.SetStdCurveName(v); })
            .Property("KitMacroTmpName", [](P& o) { return o.GetKitMacroTmpName(); },
                      [](P& o, const std::string& v) { o.SetKitMacroTmpName(v); })
            .Property("Days", [](P& o) { return o.GetDays(); }, [](P& o, std::int32_t v) { o.SetDays(v); })
            .Property("Months", [](P& o) { return o.GetMonths(); }, [](P& o, std::int32_t v) { o.SetMonths(v); })
            .Property("Advanced", [](P& o) { return o.GetAdvanced(); }, [](P& o, bool v) { o.SetAdvanced(v); })
            .Property("AnalysisName", [](P& o) { return o.GetAnalysisName(); },
                      [](P& o, const std::string& v) { o.SetAnalysisName(v); })
            .Build();
    return table;
}

// Generates a setter that ignores an unchanged value, stores first and then announces Key, so
// listeners read the new value. SetSaved, written out after the list, does neither the comparison
// nor the notice.
#define TN_QUERY_SETTER(Type, Name, Key)                                                                     \
    void TEMQuery::Set##Name(Type value) {                                                                   \
        if (F##Name == value) return;                                                                        \
        F##Name = value;                                                                                     \
        Modified(AsEMRoot(), Key, mtUpdate);                                                                 \
    }
// In this list StdCurveName is announced as StdCurve, the name it has in the stream, while the
// property table calls it StdCurveName.
TN_QUERY_SETTER(const std::string&, SearchName, "SearchName")
TN_QUERY_SETTER(const std::string&, SearchOwner, "SearchOwner")
TN_QUERY_SETTER(TSearchObjectType, SearchObject, "SearchObject")
TN_QUERY_SETTER(double, DateFrom, "DateFrom")
TN_QUERY_SETTER(double, DateTo, "DateTo")
TN_QUERY_SETTER(std::int32_t, DateOption, "DateOption")
TN_QUERY_SETTER(std::int32_t, ModDate, "ModDate")
TN_QUERY_SETTER(std::int32_t, DateSelection, "DateSelection")
TN_QUERY_SETTER(const std::string&, SampleName, "SampleName")
TN_QUERY_SETTER(const std::string&, InstrumentName, "InstrumentName")
TN_QUERY_SETTER(const std::string&, CCCName, "CCCName")
TN_QUERY_SETTER(const std::string&, StdCurveName, "StdCurve")
TN_QUERY_SETTER(const std::string&, KitMacroTmpName, "KitMacroTmpName")
TN_QUERY_SETTER(std::int32_t, Days, "Days")
TN_QUERY_SETTER(std::int32_t, Months, "Months")
TN_QUERY_SETTER(bool, Advanced, "Advanced")
TN_QUERY_SETTER(const std::string&, AnalysisName, "AnalysisName")
#undef TN_QUERY_SETTER
void TEMQuery::SetSaved(bool value) { FSaved = value; }

void TEMQuery::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteString(FSearchOwner, "SearchOwner");
    writer->WriteString(FSearchName, "SearchName");
    writer->WriteByte(FSearchObject, "SearchObject");
    writer->WriteDateTime(FDateFrom, "DateFrom");
    writer->WriteDateTime(FDateTo, "DateTo");
    writer->WriteInteger(FDateOption, "DateOption");
    writer->WriteInteger(FModDate, "ModDate");
    writer->WriteBoolean(FSaved, "Saved");
    writer->WriteInteger(FDateSelection, "DateSelection");
    writer->WriteString(FSampleName, "SampleName");
    writer->WriteString(FInstrumentName, "InstrumentName");
    writer->WriteString(FCCCName, "CCCName");
    writer->WriteString(FStdCurveName, "StdCurve");
    writer->WriteString(FKitMacroTmpName, "KitMacroTmpName");
    writer->WriteInteger(FDays, "Days");
    writer->WriteInteger(FMonths, "Months");
    writer->WriteBoolean(FAdvanced, "Advanced");
    writer->WriteString(FAnalysisName, "AnalysisName");
}

// A value absent from the stream keeps its present setting, as the field itself is the default;
// the exception is the version 1 macro name, which defaults to empty text.
void TEMQuery::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    FSearchOwner = reader->ReadString("SearchOwner", FSearchOwner);
    FSearchName = reader->ReadString("SearchName", FSearchName);
    // Held as a plain integer until its range is checked, so an unknown value never reaches the
    // enum field. Version 1 stored an integer here, where SaveToStream now writes a byte.
    const std::int32_t searchObject = version == 1 ? reader->ReadInteger("SearchObject", FSearchObject)
                                                   : reader->ReadByte("SearchObject", FSearchObject);
    // A stored value outside the kinds keeps the current one.
    if (searchObject >= soExperiment && searchObject <= soQuery) FSearchObject = static_cast<TSearchObjectType>(searchObject);
    FDateFrom = reader->ReadDateTime("DateFrom", FDateFrom);
    FDateTo = reader->ReadDateTime("DateTo", FDateTo);
    FDateOption = reader->ReadInteger("DateOption", FDateOption);
    FModDate = reader->ReadInteger("ModDate", FModDate);
    FSaved = reader->ReadBoolean("Saved", FSaved);
    FDateSelection = reader->ReadInteger("DateSelection", FDateSelection);
    FSampleName = reader->ReadString("SampleName", FSampleName);
    FInstrumentName = reader->ReadString("InstrumentName", FInstrumentName);
    FCCCName = reader->ReadString("CCCName", FCCCName);
    FStdCurveName = reader->ReadString("StdCurve", FStdCurveName);
    FKitMacroTmpName = version == 1 ? reader->ReadString("MacroName", std::string())
                                    : reader->ReadString("KitMacroTmpName", FKitMacroTmpName);
    FDays = reader->ReadInteger("Days", FDays);
    FMonths = reader->ReadInteger("Months", FMonths);
    FAdvanced = reader->ReadBoolean("Advanced", FAdvanced);
    FAnalysisName = reader->ReadString("AnalysisName", FAnalysisName);
}

namespace {
const Rtl::TClassRegistrar RegisterTemplateClass(TEMTemplate::StaticClass());
const Rtl::TClassRegistrar RegisterQueryClass(TEMQuery::StaticClass());
} // namespace

} // namespace BaseModel
