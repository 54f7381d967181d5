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

TEMList::~TEMList() {
    if (FOwnsItems)
        for (auto& item : FItems) MakeExMember(item.get());
    FItems.clear();
}

void TEMList::Constructed() {
    FOwnsItems = true;
    TEMRoot::Constructed();
}

void TEMList::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    ClearNameIndex();
    auto* src = dynamic_cast<TEMList*>(source);
    if (!src) return;
    const std::int32_t srcCount = static_cast<std::int32_t>(src->FItems.size());
    for (std::int32_t i = srcCount; i < GetCount(); ++i) {
        Intf<IEMRoot> item = FItems[i];
        Modified(item.get(), "Items", mtDelete);
        Modified(item.get(), "Items", mtDeleted);
        MakeExMember(item.get());
    }
    const std::int32_t oldCount = GetCount();
    FItems.resize(static_cast<std::size_t>(srcCount));
    std::int32_t i = 0;
    try {
        for (; i < srcCount; ++i) {
            IEMRoot* from = src->FItems[i].get();
            if (!from) {
                SetItemsPrim(i, nullptr);
            } else if (FOwnsItems) {
                Intf<IObjectClass> cls = from->GetObjectClass();
                Intf<IEMExpModelService> svc = intDUDuvModelSvc::ExpModel();
                Intf<IEMRoot> copy = cls ? svc->CreateObject(cls.get(), nullptr, std::string())
                                         : svc->CreateObject(&from->GetObject()->ClassType(), nullptr, std::string());
                SetItemsPrim(i, copy.get());
                copy->AssignIntf(from);
            } else {
                SetItemsPrim(i, from);
            }
            Modified(FItems[i].get(), "Items", i < oldCount ? mtUpdate : mtInsert);
        }
    } catch (...) {
        FItems.resize(static_cast<std::size_t>(i));
        throw;
    }
}

bool TEMList::EquivalentTo(IIntfPersistent* other) {
    if (!TEMRoot::EquivalentTo(other)) return false;
    Intf<IEMList> list = other ? Rtl::Supports<IEMList>(other) : nullptr;
    if (!list || list->GetCount() != GetCount()) return false;
    for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
        Intf<IEMRoot> a = FItems[i], b = list->GetItems(i);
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
    FItems.emplace_back(item);
    const auto index = static_cast<std::int32_t>(FItems.size() - 1);
    MakeMember(item);
    if (notify) Modified(item, "Items", mtInsert);
    return index;
}

void TEMList::Insert(std::int32_t index, IEMRoot* item) {
    ClearNameIndex();
    if (index < 0 || index > GetCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    FItems.insert(FItems.begin() + index, Intf<IEMRoot>(item));
    MakeMember(item);
    Modified(item, "Items", mtInsert);
}

void TEMList::Delete(std::int32_t index, bool notify) {
    ClearNameIndex();
    if (index < 0 || index >= GetCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    Intf<IEMRoot> item = FItems[index];
    if (notify) Modified(item.get(), "Items", mtDelete);
    MakeExMember(item.get());
    FItems.erase(FItems.begin() + index);
    if (notify) Modified(item.get(), "Items", mtDeleted);
}

std::int32_t TEMList::Remove(IEMRoot* item) {
    std::int32_t index = IndexOf(item);
    if (index >= 0) Delete(index, true);
    return index;
}

void TEMList::SetItemsPrim(std::int32_t index, IEMRoot* item) {
    ClearNameIndex();
    MakeExMember(FItems.at(index).get());
    FItems[index] = item;
    MakeMember(item);
}

void TEMList::SetItems(std::int32_t index, IEMRoot* item) {
    ClearNameIndex();
    if (FItems.at(index).get() == item) return;
    SetItemsPrim(index, item);
    Modified(item, "Items", mtUpdate);
}

void TEMList::Exchange(std::int32_t i, std::int32_t j) {
    ClearNameIndex();
    std::swap(FItems.at(i), FItems.at(j));
    Modified(FItems[i].get(), "Items", mtUpdate);
    Modified(FItems[j].get(), "Items", mtUpdate);
}

void TEMList::Move(std::int32_t from, std::int32_t to) {
    ClearNameIndex();
    if (from == to) return;
    Intf<IEMRoot> item = FItems.at(from);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, item);
    const std::int32_t step = from < to ? 1 : -1;
    for (std::int32_t i = from;; i += step) {
        Modified(FItems[i].get(), "Items", mtUpdate);
        if (i == to) break;
    }
}

Intf<IEMRoot> TEMList::GetItems(std::int32_t index) { return FItems.at(index); }

std::int32_t TEMList::IndexOf(IEMRoot* item) {
    Intf<Rtl::IInterface> key = item ? Rtl::Supports<Rtl::IInterface>(item) : nullptr;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (!FItems[i]) {
            if (!item) return static_cast<std::int32_t>(i);
            continue;
        }
        if (Rtl::Supports<Rtl::IInterface>(FItems[i]).get() == key.get()) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t TEMList::GetCount() { return static_cast<std::int32_t>(FItems.size()); }
std::int32_t TEMList::GetCapacity() { return static_cast<std::int32_t>(FItems.capacity()); }
void TEMList::SetCapacity(std::int32_t value) {
    if (value > GetCapacity()) FItems.reserve(static_cast<std::size_t>(value));
}
Rtl::TDuplicates TEMList::GetDuplicates() { return FDuplicates; }
void TEMList::SetDuplicates(Rtl::TDuplicates value) { FDuplicates = value; }
bool TEMList::GetSorted() { return FSorted; }
void TEMList::SetSorted(bool value) {
    FSorted = value;
    ClearNameIndex();
}

std::int32_t TEMList::IndexOfName(const std::string& name) {
    const std::string key = Lower(name);
    if (FOwnsItems) {
        for (const TNameEntry& e : FNameIndex) {
            if (e.Name != key) continue;
            // A cached index answers only while the item there still has that name.
            if (e.Index < GetCount() && FItems[e.Index]) {
                Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(FItems[e.Index]);
                if (named && Lower(named->GetName()) == key) return e.Index;
            }
            break;
        }
    }
    if (FItems.empty() || !FItems[0] || !Rtl::Supports<IEMNamedObject>(FItems[0])) return -1;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        Intf<IEMNamedObject> named = FItems[i] ? Rtl::Supports<IEMNamedObject>(FItems[i]) : nullptr;
        if (named && Sys::AnsiSameText(named->GetName(), name)) {
            if (FOwnsItems) {
                std::erase_if(FNameIndex, [&](const TNameEntry& e) { return e.Name == key; });
                FNameIndex.push_back({key, static_cast<std::int32_t>(i)});
            }
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

Intf<IEMRoot> TEMList::ByObjectName(const std::string& name) {
    std::int32_t i = IndexOfName(name);
    return i >= 0 ? FItems[i] : nullptr;
}

bool TEMList::AllItemTypesSame() {
    if (FItems.size() < 2) return true;
    Rtl::TClass previous = nullptr;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        // Nil items and items without an object class are taken by their own class.
        Rtl::TClass cls = nullptr;
        if (FItems[i]) {
            Intf<IObjectClass> oc = FItems[i]->GetObjectClass();
            cls = oc ? oc->GetNativeClass() : &FItems[i]->GetObject()->ClassType();
        }
        if (i > 0 && cls != previous) return false;
        previous = cls;
    }
    return true;
}

std::int16_t TEMList::GetComparableCounts(const std::string& name) {
    Intf<IEMComparable> first = !FItems.empty() && FItems[0] ? Rtl::Supports<IEMComparable>(FItems[0]) : nullptr;
    if (!first || !AllItemTypesSame()) return -1;
    return first->GetComparableCounts(name);
}

void* TEMList::GetComparisonMethod(const std::string& name, std::int16_t index) {
    Intf<IEMComparable> first = !FItems.empty() && FItems[0] ? Rtl::Supports<IEMComparable>(FItems[0]) : nullptr;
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
    for (auto& item : FItems)
        if (item) item->ClearModified();
}

void TEMList::Finalize() {
    TEMRoot::Finalize();
    for (auto& item : FItems)
        if (item) item->Finalize();
}

void TEMList::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    ClearNameIndex();
    // The items always go; owned ones are cleared themselves only for a deep clear.
    if (FOwnsItems) {
        for (auto& item : FItems) {
            if (!item) continue;
            if (deep) item->Clear(notify, deep);
            MakeExMember(item.get());
        }
    }
    FItems.clear();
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
        Intf<IEMRoot> item = FItems[i];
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
    for (auto& item : FItems) {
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
    for (auto& item : FItems) MakeExMember(item.get());
    FItems.clear();
    std::exception_ptr failure;
    for (std::int32_t i = 0; i < count; ++i) {
        try {
            Intf<IQblStreamable> s = reader->ReadObject(owner, "item", nullptr);
            Intf<IEMRoot> item = s ? Rtl::As<IEMRoot>(s) : nullptr;
            FItems.push_back(item);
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
    for (auto& item : FItems)
        if (item) SaveChildSummary(item.get(), verbosity, writer);
}

} // namespace BaseModel

namespace BaseModel {
namespace {
// The plain model list by class id: update brackets collect their changed objects in one.
const TModelClassIdsRegistrar ModelListClassIds({{"EMList", "Model List", "Other", &TEMList::StaticClass()}});
} // namespace
} // namespace BaseModel
