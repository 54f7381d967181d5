#include "foundation/framework/system/QblIntfStringlist.h"

#include "platform/core/Format.h"

#include <vector>

namespace BaseRuntime {

using namespace Rtl;

namespace {

// What an entry's object slot holds: one counted reference of the entry's interface.
class TInterfaceSlot : public TObject {
    TN_CLASS(TInterfaceSlot, TObject)
public:
    explicit TInterfaceSlot(IInterface* intf) : Ref(intf) {}
    Intf<IInterface> Ref;
};

TInterfaceSlot* AsSlot(TObject* object) {
    return object && object->Is<TInterfaceSlot>() ? static_cast<TInterfaceSlot*>(object) : nullptr;
}

// A holder of the same interface as the object's (another list's holder), or none.
TInterfaceSlot* CopySlot(TObject* object) {
    TInterfaceSlot* slot = AsSlot(object);
    return slot && slot->Ref ? New<TInterfaceSlot>(slot->Ref.get()) : nullptr;
}

void FreeSlot(TObject* slot) {
    if (slot) slot->Free();
}

TClassRegistrar regStreamableStringlist(TQblStreamableStringlist::StaticClass());

} // namespace

// ---- TQblIntfStringlist

TQblIntfStringlist::~TQblIntfStringlist() { TQblIntfStringlist::Clear(); }

Intf<IInterface> TQblIntfStringlist::GetInterfaces(int index) {
    TInterfaceSlot* slot = AsSlot(GetObject(index));
    return slot ? slot->Ref : Intf<IInterface>();
}

void TQblIntfStringlist::SetInterfaces(int index, IInterface* intf) {
    TObject* old = GetObject(index);
    TInterfaceSlot* oldSlot = AsSlot(old);
    if ((oldSlot ? oldSlot->Ref.get() : nullptr) == intf) return;
    TInterfaceSlot* slot = intf ? New<TInterfaceSlot>(intf) : nullptr;
    TStringList::PutObject(index, slot);
    FreeSlot(old);
}

int TQblIntfStringlist::AddInterface(const std::string& s, IInterface* intf) {
    if (Duplicates() == dupIgnore) {
        int existing = IndexOf(s);
        if (existing >= 0) Delete(existing);
    }
    TInterfaceSlot* slot = intf ? New<TInterfaceSlot>(intf) : nullptr;
    int before = Count();
    int index;
    try {
        index = TStringList::AddObject(s, slot);
    } catch (...) {
        FreeSlot(slot);
        throw;
    }
    if (Count() == before) FreeSlot(slot); // nothing was added
    return index;
}

int TQblIntfStringlist::IndexOfInterface(IInterface* intf) {
    for (int i = 0; i < Count(); ++i) {
        TInterfaceSlot* slot = AsSlot(GetObject(i));
        if (slot && slot->Ref.get() == intf) return i;
    }
    return -1;
}

void TQblIntfStringlist::Remove(const std::string& s) {
    int index = IndexOf(s);
    if (index >= 0) Delete(index);
}

Intf<IInterface> TQblIntfStringlist::InterfaceByString(const std::string& s) {
    int index = IndexOf(s);
    return index >= 0 ? GetInterfaces(index) : Intf<IInterface>();
}

void TQblIntfStringlist::Clear() {
    // The list is empty before any interface goes, in case letting one go reaches back into the list.
    std::vector<TObject*> slots;
    for (int i = Count() - 1; i >= 0; --i)
        if (TObject* o = GetObject(i)) slots.push_back(o);
    TStringList::Clear();
    for (TObject* o : slots) FreeSlot(o);
}

void TQblIntfStringlist::Delete(int index) {
    TObject* slot = GetObject(index);
    TStringList::Delete(index);
    FreeSlot(slot);
}

int TQblIntfStringlist::AddObject(const std::string& s, TObject* object) {
    TInterfaceSlot* slot = CopySlot(object);
    int before = Count();
    int index;
    try {
        index = TStringList::AddObject(s, slot);
    } catch (...) {
        FreeSlot(slot);
        throw;
    }
    if (Count() == before) FreeSlot(slot);
    return index;
}

void TQblIntfStringlist::InsertObject(int index, const std::string& s, TObject* object) {
    TInterfaceSlot* slot = CopySlot(object);
    try {
        TStringList::InsertObject(index, s, slot);
    } catch (...) {
        FreeSlot(slot);
        throw;
    }
}

void TQblIntfStringlist::PutObject(int index, TObject* object) {
    TObject* old = GetObject(index);
    if (old == object) return;
    TInterfaceSlot* slot = CopySlot(object);
    TStringList::PutObject(index, slot);
    FreeSlot(old);
}

// ---- TQblStreamableStringlist

HRESULT TQblStreamableStringlist::QueryInterface(const TGUID& iid, void** obj) {
    return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

std::int32_t TQblStreamableStringlist::_Release() {
    std::int32_t n = --FRefCount;
    if (n == 0 && !FDestroying) {
        FDestroying = true;
        try {
            Free();
        } catch (...) {
            FDestroying = false;
            throw;
        }
    }
    return n;
}

void TQblStreamableStringlist::AfterConstruction() {
    TQblIntfStringlist::AfterConstruction();
    --FRefCount;
}

void TQblStreamableStringlist::BeforeDestruction() {
    std::int32_t n = FRefCount.load();
    if (n != 0) throw Rtl::Exception(Core::Format("RefCount should be zero but is %d!", {n}));
    TQblIntfStringlist::BeforeDestruction();
}

void TQblStreamableStringlist::SaveToStreamB(IQblStreamWriter* writer, TObject* owner) {
    writer->WriteBoolean(Sorted(), "");
    std::uint8_t duplicates = static_cast<std::uint8_t>(Duplicates());
    writer->Write(&duplicates, 1, "");
    writer->WriteString(Text(), "");
}

void TQblStreamableStringlist::LoadFromStreamB(IQblStreamReader* reader, TObject* owner, std::uint16_t version) {
    bool sorted = reader->ReadBoolean("", false);
    std::uint8_t duplicates = static_cast<std::uint8_t>(dupIgnore);
    const std::uint8_t defaultDuplicates = duplicates;
    reader->Read(&duplicates, 1, "", &defaultDuplicates);
    if (duplicates > static_cast<std::uint8_t>(dupError))
        throw EReadError(Core::Format("Invalid duplicates setting %d in a string list", {static_cast<int>(duplicates)}));
    std::string text = reader->ReadString("", "");
    SetSorted(sorted);
    SetDuplicates(static_cast<TDuplicates>(duplicates));
    SetText(text);
}

} // namespace BaseRuntime
