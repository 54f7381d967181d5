#pragma once
// Reference-counted persistent objects: handed around as interfaces, freed at the last release, unless their
// owner switched counting off (MaxInt) and frees them itself.

#include "foundation/base/streams/intSerializer.h"
#include "platform/rtl/Classes.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace BaseRuntime {

struct IIntfPersistent : Rtl::IInterface {
    TN_INTERFACE(IIntfPersistent, "{C1B37422-AA61-11D4-96F5-00104B2EE61C}");
    virtual void Assign(Rtl::TPersistent* source) = 0;
    virtual void AssignIntf(IIntfPersistent* source) = 0;
    virtual void AssignIntfTo(Rtl::TPersistent* dest) = 0;
    virtual void AssignTo(Rtl::TPersistent* dest) = 0;
    virtual Rtl::Intf<IIntfPersistent> Clone(bool copy) = 0;
    virtual bool Equals(IIntfPersistent* other) = 0;
    virtual bool EquivalentTo(IIntfPersistent* other) = 0;
    virtual Rtl::TObject* GetAsObject() = 0;
    virtual bool SameInstance(Rtl::TObject* obj) = 0;
    virtual bool SameInstance(IIntfPersistent* other) = 0;
};

class TIntfPersistent : public Rtl::TPersistent, public IIntfPersistent {
    TN_CLASS(TIntfPersistent, Rtl::TPersistent, IIntfPersistent)
public:
    static constexpr std::int32_t CountingOff = Rtl::MaxInt;

    TIntfPersistent() = default;

    // Every construction ends here: Constructed runs, then the count taken for the constructors is dropped.
    void AfterConstruction() override;
    // Refuses (EInvalidPointer) while counting is on and references remain.
    void BeforeDestruction() override;

    void Assign(Rtl::TPersistent* source) override { Rtl::TPersistent::Assign(source); }
    void AssignTo(Rtl::TPersistent* dest) override { Rtl::TPersistent::AssignTo(dest); }
    virtual void AssignIntfTo(Rtl::TPersistent* dest) override;
    virtual void Constructed() {}
    virtual std::int32_t GetRefCount() const { return FRefCount.load(); }
    bool Equals(IIntfPersistent* other) override;
    bool EquivalentTo(IIntfPersistent* other) override;
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override;
    std::int32_t _Release() override;
    Rtl::Intf<IIntfPersistent> Clone(bool copy) override;

    bool GetEnableRefCount() const { return FRefCount.load() != CountingOff; }
    void SetEnableRefCount(bool enable);
    void AssignIntf(IIntfPersistent* source) override;
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }
    bool SameInstance(IIntfPersistent* other) override;
    // Class level: two nil references are not the same instance here.
    static bool SameInstance(IIntfPersistent* a, IIntfPersistent* b);

private:
    // 1 while the constructors run, so references taken and dropped there do not destroy the object.
    std::atomic<std::int32_t> FRefCount{1};
};

// Adds no field and no operation: the common parent of the streamable roots.
class TDebugPersistent : public TIntfPersistent {
    TN_CLASS(TDebugPersistent, TIntfPersistent)
};

// The streamable base: stores its class id (the class name) and class version beside its content.
class TStreamablePersistent : public TDebugPersistent, public IQblStreamable {
    TN_CLASS(TStreamablePersistent, TDebugPersistent, IQblStreamable)
    TN_FORWARD_IINTERFACE(TDebugPersistent)
public:
    // Class level: a descendant with a new stream layout declares its own.
    static std::uint16_t StaticClassVersion() { return 1; }

    Rtl::TObject* GetAsObject() override { return this; }
    std::string GetClassId() override { return std::string(ClassName()); }
    // The class version of the object's actual class.
    std::uint16_t GetClassVersion() override { return GetClassVersionPrim(); }
    std::uint16_t GetClassVersionPrim() const;
    void AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    void BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override {}
};

// A component that is also handed around as IIntfPersistent; its interfaces are not counted, so its owner or
// creator frees it.
class TIntfComponent : public Rtl::TComponent, public IIntfPersistent {
    TN_CLASS(TIntfComponent, Rtl::TComponent, IIntfPersistent)
    TN_FORWARD_IINTERFACE(Rtl::TComponent)
public:
    explicit TIntfComponent(Rtl::TComponent* owner = nullptr) : Rtl::TComponent(owner) {}

    void Assign(Rtl::TPersistent* source) override { Rtl::TComponent::Assign(source); }
    void AssignTo(Rtl::TPersistent* dest) override { Rtl::TComponent::AssignTo(dest); }
    virtual Rtl::Intf<IIntfPersistent> Clone(bool copy) override;
    virtual bool Equals(IIntfPersistent* other) override { return SameInstance(other); }
    // Every argument, nil included, is equivalent.
    virtual bool EquivalentTo(IIntfPersistent* other) override { return true; }
    void AssignIntf(IIntfPersistent* source) override;
    void AssignIntfTo(Rtl::TPersistent* dest) override;
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }
    bool SameInstance(IIntfPersistent* other) override;
};

// Clone of an object whose interfaces are not counted (components, owned lists): a new instance of the source's
// class, filled by Assign when asked; freed again when it cannot be handed out or Assign fails.
Rtl::Intf<IIntfPersistent> CloneUncounted(Rtl::TPersistent* source, bool copy);

// Unit level: two nil references are the same instance here.
bool SameInstance(IIntfPersistent* a, IIntfPersistent* b);

// The GUID of the interface entry that `intf` is, looked up in the tables of `obj`'s class, ancestors first.
bool IntfToGUID(Rtl::IInterface* intf, Rtl::TObject* obj, Rtl::TGUID& guid);
Rtl::TGUID IntfToGUID(Rtl::IInterface* intf, Rtl::TObject* obj);
bool IntfToGUID(IIntfPersistent* intf, Rtl::TGUID& guid);
// The IID of the first interface entry of the object's class (or of its nearest ancestor that declares any).
Rtl::TGUID IntfToGUID(IIntfPersistent* intf);

} // namespace BaseRuntime
