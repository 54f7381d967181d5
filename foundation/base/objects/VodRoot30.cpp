#include "foundation/base/objects/VodRoot30.h"

namespace BaseRuntime {

using namespace Rtl;

namespace {
// Stream readers create lists of roots by class name.
const TClassRegistrar RegisterVodRootList(TVodRootList::StaticClass());

std::uint16_t ClassVersionOf(const TObject& obj, std::uint16_t (*fallback)()) {
    const TClassInfo& cls = obj.ClassType();
    return cls.ClassVersion ? cls.ClassVersion() : fallback();
}
} // namespace

// ---- TVodRoot

std::uint16_t TVodRoot::GetClassVersionPrim() const { return ClassVersionOf(*this, &TVodRoot::StaticClassVersion); }

// ---- TVodRootList

HRESULT TVodRootList::QueryInterface(const TGUID& iid, void** obj) {
    return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

void TVodRootList::BeforeDestruction() {
    if (FRefCount != 0) throw EInvalidPointer(Format("RefCount should be zero but is %d!", FRefCount));
    TSortableList::BeforeDestruction();
}

std::uint16_t TVodRootList::GetClassVersionPrim() const {
    return ClassVersionOf(*this, &TVodRootList::StaticClassVersion);
}

Intf<IIntfPersistent> TVodRootList::Clone(bool copy) { return CloneUncounted(this, copy); }

void TVodRootList::AssignIntf(IIntfPersistent* source) { source->AssignIntfTo(this); }

void TVodRootList::AssignIntfTo(TPersistent* dest) { dest->Assign(this); }

bool TVodRootList::SameInstance(IIntfPersistent* other) {
    return other && other->SameInstance(static_cast<TObject*>(this));
}

void TVodRootList::SaveToStream(IQblStreamWriter* writer, TObject* owner) {
    writer->WriteInteger(Count(), "", false);
    for (std::int32_t i = 0; i < Count(); ++i) {
        TObject* item = Get(i);
        // The member's interface is reached without taking a reference: a member that lives by its count and
        // has no other reference would be destroyed when that reference is dropped.
        const TInterfaceEntry* entry = item ? item->ClassType().GetInterfaceEntry(IQblStreamable::IID) : nullptr;
        if (!entry)
            throw EVodRoot(Format("A %s member (class %s) does not implement the IQblStreamable interface",
                                  std::string(ClassName()), item ? std::string(item->ClassName()) : "nil"));
        writer->WriteObject(static_cast<IQblStreamable*>(entry->Cast(item)), owner, "");
    }
}

void TVodRootList::LoadFromStream(IQblStreamReader* reader, TObject* owner, std::uint16_t version) {
    const std::int32_t n = reader->ReadInteger("", 0);
    for (std::int32_t i = 0; i < n; ++i) {
        Intf<IQblStreamable> loaded = reader->ReadObject(owner, "", nullptr);
        Intf<IVodRoot> root = As<IVodRoot>(loaded);
        if (!root) throw EIntfCastError(Messages::IntfCastError); // nothing was read for this member
        TObject* member = root->GetObject();
        Add(member);
        // The list holds the member from now on: the reader's references must not free it when they go.
        if (auto* counted = dynamic_cast<TIntfPersistent*>(member)) counted->SetEnableRefCount(false);
    }
}

} // namespace BaseRuntime
