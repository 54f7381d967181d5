#include "foundation/base/objects/QblIntfPersistent.h"

#include "foundation/base/objects/QblClasses.h"

#include <vector>

namespace BaseRuntime {

using namespace Rtl;

// ---- TIntfPersistent

void TIntfPersistent::AfterConstruction() {
    TPersistent::AfterConstruction();
    Constructed();
    // Unconditional: a switch of counting made inside a constructor is undone here on purpose, since only an
    // owner of a finished object may take it out of counting.
    --FRefCount;
}

void TIntfPersistent::BeforeDestruction() {
    if (GetEnableRefCount() && GetRefCount() != 0) throw EInvalidPointer(Messages::InvalidPointer);
    TPersistent::BeforeDestruction();
}

void TIntfPersistent::AssignIntfTo(TPersistent* dest) { dest->Assign(this); }

bool TIntfPersistent::Equals(IIntfPersistent* other) { return SameInstance(other); }

bool TIntfPersistent::EquivalentTo(IIntfPersistent* other) { return other != nullptr; }

HRESULT TIntfPersistent::QueryInterface(const TGUID& iid, void** obj) {
    return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

std::int32_t TIntfPersistent::_AddRef() {
    if (FRefCount.load() == CountingOff) return CountingOff;
    return ++FRefCount;
}

std::int32_t TIntfPersistent::_Release() {
    if (FRefCount.load() == CountingOff) return CountingOff;
    std::int32_t n = --FRefCount;
    if (n == 0) {
        SetEnableRefCount(false);
        Free();
    }
    return n;
}

void TIntfPersistent::SetEnableRefCount(bool enable) { FRefCount.exchange(enable ? 0 : CountingOff); }

Intf<IIntfPersistent> TIntfPersistent::Clone(bool copy) {
    const TClassInfo& cls = ClassType();
    if (!cls.Supports(IIntfPersistent::IID)) return {};
    TObject* instance = cls.Create();
    Intf<IIntfPersistent> result = instance->GetInterface<IIntfPersistent>();
    if (copy && result) result->Assign(this);
    return result;
}

void TIntfPersistent::AssignIntf(IIntfPersistent* source) { source->AssignIntfTo(this); }

bool TIntfPersistent::SameInstance(IIntfPersistent* other) { return other && other->SameInstance(static_cast<TObject*>(this)); }

bool TIntfPersistent::SameInstance(IIntfPersistent* a, IIntfPersistent* b) {
    if (AssignedResults[a != nullptr][b != nullptr] == 2) return a->SameInstance(b);
    return false;
}

bool SameInstance(IIntfPersistent* a, IIntfPersistent* b) {
    if (a && a->SameInstance(b)) return true;
    if (b && b->SameInstance(a)) return true;
    return !a && !b;
}

// ---- TStreamablePersistent

std::uint16_t TStreamablePersistent::GetClassVersionPrim() const {
    const TClassInfo& cls = ClassType();
    return cls.ClassVersion ? cls.ClassVersion() : StaticClassVersion();
}

// ---- TIntfComponent

Intf<IIntfPersistent> CloneUncounted(TPersistent* source, bool copy) {
    TObject* instance = source->ClassType().Create();
    Intf<IIntfPersistent> result = instance->GetInterface<IIntfPersistent>();
    // Such an object is not freed by its references: a clone that cannot be handed out is freed here.
    if (!result) {
        instance->Free();
        return result;
    }
    if (copy) {
        try {
            result->Assign(source);
        } catch (...) {
            result = nullptr;
            instance->Free();
            throw;
        }
    }
    return result;
}

Intf<IIntfPersistent> TIntfComponent::Clone(bool copy) { return CloneUncounted(this, copy); }

void TIntfComponent::AssignIntf(IIntfPersistent* source) { source->AssignIntfTo(this); }

void TIntfComponent::AssignIntfTo(TPersistent* dest) { dest->Assign(this); }

bool TIntfComponent::SameInstance(IIntfPersistent* other) { return other && other->SameInstance(static_cast<TObject*>(this)); }

// ---- Interface look-up by position

bool IntfToGUID(IInterface* intf, TObject* obj, TGUID& guid) {
    guid = NullGUID;
    if (!intf || !obj) return false;
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = &obj->ClassType(); c; c = c->Parent) chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const TInterfaceEntry& e : (*it)->Interfaces)
            if (e.CastBase(obj) == intf) {
                guid = e.IID;
                return true;
            }
    return false;
}

TGUID IntfToGUID(IInterface* intf, TObject* obj) {
    TGUID g;
    IntfToGUID(intf, obj, g);
    return g;
}

bool IntfToGUID(IIntfPersistent* intf, TGUID& guid) {
    guid = NullGUID;
    if (!intf) return false;
    return IntfToGUID(static_cast<IInterface*>(intf), intf->GetAsObject(), guid);
}

TGUID IntfToGUID(IIntfPersistent* intf) {
    if (!intf) return NullGUID;
    for (const TClassInfo* c = &intf->GetAsObject()->ClassType(); c; c = c->Parent)
        if (!c->Interfaces.empty()) return c->Interfaces.front().IID;
    return NullGUID;
}

} // namespace BaseRuntime
