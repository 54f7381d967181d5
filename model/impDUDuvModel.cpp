#include "model/impDUDuvModel.h"
#include "model/uModelClassIds.h"

#include "foundation/base/streams/QblXMLFiler.h"
#include "model/intObjectConversionManager.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"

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

TEMList::~TEMList() {
    if (!FItems) return;
    FItems->FList = nullptr;
    if (FOwnsItems)
        for (std::int32_t i = 0; i < FItems->GetCount(); ++i) MakeExMember(GetItems(i).get());
    FItems = nullptr;
}

void TEMList::Constructed() {
    FItems = Intf<TEMListItems>(Rtl::New<TEMListItems>());
    FItems->FList = this;
    // Add appends whatever it is given (also a second nil) until a caller chooses another rule.
    FItems->SetDuplicates(Rtl::dupAccept);
    FOwnsItems = true;
    ClearNameIndex();
    TEMRoot::Constructed();
}

Rtl::HRESULT TEMList::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    if (iid == ISortable::IID && FItems) return FItems->QueryInterface(iid, obj);
    return TEMRoot::QueryInterface(iid, obj);
}

Intf<Rtl::IInterface> TEMList::IdentityAt(std::int32_t index) { return FItems->GetInterfaces(index); }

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
        FItems->SetCount(i);
        throw;
    }
}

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

void TEMList::MakeMember(IEMRoot* item) {
    if (FOwnsItems && item) SetupChildModification(item);
}

void TEMList::MakeExMember(IEMRoot* item) {
    if (FOwnsItems && item) item->FinalizeParent(this);
}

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

void TEMList::Insert(std::int32_t index, IEMRoot* item) {
    ClearNameIndex();
    if (index < 0 || index > GetCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    FItems->InsertInterface(index, item);
    MakeMember(item);
    Modified(item, "Items", mtInsert);
}

void TEMList::Delete(std::int32_t index, bool notify) {
    ClearNameIndex();
    if (index < 0 || index >= GetCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    Intf<IEMRoot> item = GetItems(index);
    if (notify) Modified(item.get(), "Items", mtDelete);
    MakeExMember(item.get());
    FItems->Delete(index);
    if (notify) Modified(item.get(), "Items", mtDeleted);
}

std::int32_t TEMList::Remove(IEMRoot* item) {
    std::int32_t index = IndexOf(item);
    if (index >= 0) Delete(index, true);
    return index;
}

void TEMList::SetItemsPrim(std::int32_t index, IEMRoot* item) {
    ClearNameIndex();
    Intf<IEMRoot> old = GetItems(index);
    MakeExMember(old.get());
    FItems->SetInterfaces(index, item);
    MakeMember(item);
}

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
    Intf<Rtl::IInterface> item = IdentityAt(index);
    return item ? Rtl::As<IEMRoot>(item) : nullptr;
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

std::int16_t TEMList::GetComparableCounts(const std::string& name) {
    Intf<Rtl::IInterface> head = GetCount() > 0 ? IdentityAt(0) : nullptr;
    Intf<IEMComparable> first = head ? Rtl::Supports<IEMComparable>(head) : nullptr;
    if (!first || !AllItemTypesSame()) return -1;
    return first->GetComparableCounts(name);
}

void* TEMList::GetComparisonMethod(const std::string& name, std::int16_t index) {
    Intf<Rtl::IInterface> head = GetCount() > 0 ? IdentityAt(0) : nullptr;
    Intf<IEMComparable> first = head ? Rtl::Supports<IEMComparable>(head) : nullptr;
    if (!first || !AllItemTypesSame()) return nullptr;
    return first->GetComparisonMethod(name, index);
}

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
            if (deep) item->Clear(notify, deep);
            MakeExMember(item.get());
        }
    }
    FItems->Clear();
}

void TEMList::doEndUpdate(IEMList* changedObjects, Rtl::TStrings* changedNames) {
    ClearNameIndex();
    if (changedObjects && changedObjects->GetCount() > 0)
        Modified(AsEMRoot(), changedNames ? changedNames->CommaText() : std::string(), mtRefresh);
    TEMRoot::doEndUpdate(changedObjects, changedNames);
}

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

void TEMList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteStartList(GetCount(), "emlist");
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<Rtl::IInterface> item = IdentityAt(i);
        Intf<IQblStreamable> s = item ? Rtl::Supports<IQblStreamable>(item) : nullptr;
        if (item && !s)
            throw EEMException("Tried to save an item in the list which didn't implement IQblStreamable!", 1031,
                               NelkoES_Warning);
        writer->WriteObject(s.get(), owner, "item");
    }
    writer->WriteEndList();
}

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
