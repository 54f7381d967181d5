#pragma once
// The platform's persistent, component and reference-counted base classes.

#include "platform/rtl/Object.h"

#include <atomic>
#include <string>
#include <vector>

namespace Rtl {

class TFiler; // see Filer.h

// An object that can be assigned from another. Assign falls back to the source's AssignTo, and
// fails with EConvertError "Cannot assign a <source> to a <dest>" when neither side knows the other.
class TPersistent : public TObject {
    TN_CLASS(TPersistent, TObject)
public:
    virtual void Assign(TPersistent* source);
    // Adds the values a class stores beyond its published properties (TFiler::DefineProperty).
    virtual void DefineProperties(TFiler* filer) {}

protected:
    virtual void AssignTo(TPersistent* dest);
    void AssignError(TPersistent* source);
};

// The platform's reference-counted interface object: counted from construction, freed at the last release.
class TInterfacedObject : public TObject, public IInterface {
    TN_CLASS(TInterfacedObject, TObject)
public:
    TInterfacedObject() = default;
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override;
    std::int32_t _Release() override;
    std::int32_t RefCount() const { return FRefCount.load(); }
    void AfterConstruction() override;
    void BeforeDestruction() override;

private:
    // 1 while constructing, so that references taken in a constructor do not destroy the object.
    std::atomic<std::int32_t> FRefCount{1};
};

// A component: owned by its owner, which frees it; its interfaces are not counted.
class TComponent : public TPersistent, public IInterface {
    TN_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* owner = nullptr);
    ~TComponent() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return -1; }
    std::int32_t _Release() override { return -1; }

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // Raises EComponentError for a name that is not an identifier or that the owner already has.
    virtual void SetName(const std::string& name);
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;
    // The owned component of that name (ASCII case-insensitive), or null.
    TComponent* FindComponent(std::string_view name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    std::intptr_t Tag = 0;

    // csLoading while a component stream is read into it (until Loaded), csDesigning inside a form designer.
    enum TComponentStateFlag : std::uint32_t { csLoading = 1, csReading = 2, csDesigning = 0x10 };
    std::uint32_t ComponentState() const { return FComponentState; }
    bool IsLoading() const { return (FComponentState & csLoading) != 0; }
    bool IsDesigning() const { return (FComponentState & csDesigning) != 0; }
    // Sets or clears csDesigning on the component and everything it owns.
    void SetDesigning(bool value);
    // The reader marks a component loading before it reads its values.
    void SetLoading() { FComponentState |= csLoading | csReading; }
    // Called once every component of a stream has its values (and references); clears csLoading.
    virtual void Loaded() { FComponentState &= ~static_cast<std::uint32_t>(csLoading | csReading); }

private:
    std::uint32_t FComponentState = 0;
    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;
};

bool IsValidIdent(std::string_view ident);
bool SameText(std::string_view a, std::string_view b); // ASCII case-insensitive equality
int CompareText(std::string_view a, std::string_view b); // ASCII case-insensitive order (<0, 0, >0)

} // namespace Rtl
