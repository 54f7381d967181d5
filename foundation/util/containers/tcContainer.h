#pragma once
// Thread-safe indexed containers of interface references, reference-counted objects and plain objects (owned or
// not), each behind an interface and made by a factory; and wrapper classes that hold one such container so that
// other classes can take over its operations (a class that derives from a wrapper and declares a container
// interface answers it with the wrapper's operations: see TC_CONTAINER_FORWARD and its companions below).
//
// Indexes are 0-based. Every indexed operation checks its index and raises Rtl::ERangeError naming the class and
// the operation. Every operation runs under the container's multi-reader lock (readers: GetIsEmpty, GetSize,
// GetItems, IndexOf, GetOwnsObjects; everything else as a writer).

#include "platform/rtl/Classes.h"
#include "platform/rtl/Interface.h"

#include <cstdint>

namespace BaseRuntime {

struct ItcContainer : Rtl::IInterface {
    TN_INTERFACE(ItcContainer, "{D02CB7BB-F7E0-4ED3-8743-88983DAED902}");
    virtual bool GetIsEmpty() = 0;
    virtual std::int32_t GetSize() = 0;
    // A smaller size destroys the entries from Size on; a larger one adds empty entries (nil items).
    virtual void SetSize(std::int32_t size) = 0;
    virtual void ClearAll() = 0;
    virtual void DeleteItem(std::int32_t index) = 0;
    // Deletes the entries Start to Stop, both included.
    virtual void DeleteRange(std::int32_t start, std::int32_t stop) = 0;
};

struct ItcInterfaceContainer : ItcContainer {
    TN_INTERFACE(ItcInterfaceContainer, "{FF55E4F7-4044-4EB0-A4E9-40DCE44F872A}");
    virtual Rtl::Intf<Rtl::IInterface> GetItems(std::int32_t index) = 0;
    virtual void SetItems(std::int32_t index, Rtl::IInterface* item) = 0;
    // Unless duplicates are allowed, an item already present (by identity) is not added again.
    virtual void Append(Rtl::IInterface* item, bool allowDuplicates) = 0;
    // The first position holding this very reference, -1 when none.
    virtual std::int32_t IndexOf(Rtl::IInterface* item) = 0;
};

// Holds reference-counted objects and keeps each alive while it is in the container.
struct ItcInterfacedObjectContainer : ItcContainer {
    TN_INTERFACE(ItcInterfacedObjectContainer, "{A2331114-D3E2-4AF0-8577-6645D2C2781F}");
    // No reference is added for the caller.
    virtual Rtl::TInterfacedObject* GetItems(std::int32_t index) = 0;
    virtual void SetItems(std::int32_t index, Rtl::TInterfacedObject* item) = 0;
    virtual void Append(Rtl::TInterfacedObject* item, bool allowDuplicates) = 0;
    virtual std::int32_t IndexOf(Rtl::TInterfacedObject* item) = 0;
};

// Holds plain objects; when it owns them it frees them as they leave (except through ExtractItem).
struct ItcObjectContainer : ItcContainer {
    TN_INTERFACE(ItcObjectContainer, "{C3D1028C-3F16-403D-B770-CAAB5868271F}");
    virtual Rtl::TObject* GetItems(std::int32_t index) = 0;
    virtual bool GetOwnsObjects() = 0;
    // An owned object at that place is freed first.
    virtual void SetItems(std::int32_t index, Rtl::TObject* item) = 0;
    // Applies to the present entries as well as to later ones.
    virtual void SetOwnsObjects(bool value) = 0;
    virtual void Append(Rtl::TObject* item, bool allowDuplicates) = 0;
    // Takes the object out without freeing it; the caller owns it from then on.
    virtual Rtl::TObject* ExtractItem(std::int32_t index) = 0;
    virtual std::int32_t IndexOf(Rtl::TObject* item) = 0;
    // At Index = size the item is appended; otherwise the entries from Index on move up by one.
    virtual void Insert(std::int32_t index, Rtl::TObject* item, bool allowDuplicates) = 0;
};

class CotcInterfaceContainer {
public:
    static Rtl::Intf<ItcInterfaceContainer> CreateInstance();
};
class CotcInterfacedObjectContainer {
public:
    static Rtl::Intf<ItcInterfacedObjectContainer> CreateInstance();
};
class CotcObjectContainer {
public:
    static Rtl::Intf<ItcObjectContainer> CreateInstance(bool ownsObjects);
};

namespace tcContainer {
// The number of slots the container has room for (it grows from 64 by a factor of 8 and shrinks by 8 when less
// than 1/64 is used); -1 for a container that is not one of this unit's.
std::int32_t Capacity(ItcContainer* container);
} // namespace tcContainer

// ---- Wrappers: a reference-counted object that holds one container and offers its operations.

class TtcCustomContainer : public Rtl::TInterfacedObject {
    TN_CLASS(TtcCustomContainer, Rtl::TInterfacedObject)
public:
    void ClearAll();
    void DeleteItem(std::int32_t index);
    void DeleteRange(std::int32_t start, std::int32_t stop);
    bool GetIsEmpty();
    std::int32_t GetSize();
    void SetSize(std::int32_t size);

protected:
    explicit TtcCustomContainer(Rtl::Intf<ItcContainer> container);
    // The held container asked for the specific interface; Rtl::EIntfCastError when it does not answer it.
    template <class I>
    Rtl::Intf<I> Held() const {
        return Rtl::As<I>(FContainer);
    }

private:
    Rtl::Intf<ItcContainer> FContainer;
};

class TtcCustomInterfaceContainer : public TtcCustomContainer {
    TN_CLASS(TtcCustomInterfaceContainer, TtcCustomContainer)
public:
    TtcCustomInterfaceContainer();
    void Append(Rtl::IInterface* item, bool allowDuplicates);
    Rtl::Intf<Rtl::IInterface> GetItems(std::int32_t index);
    std::int32_t IndexOf(Rtl::IInterface* item);
    void SetItems(std::int32_t index, Rtl::IInterface* item);
};

class TtcCustomInterfacedObjectContainer : public TtcCustomContainer {
    TN_CLASS(TtcCustomInterfacedObjectContainer, TtcCustomContainer)
public:
    TtcCustomInterfacedObjectContainer();
    void Append(Rtl::TInterfacedObject* item, bool allowDuplicates);
    Rtl::TInterfacedObject* GetItems(std::int32_t index);
    std::int32_t IndexOf(Rtl::TInterfacedObject* item);
    void SetItems(std::int32_t index, Rtl::TInterfacedObject* item);
};

// Holds an owning object container.
class TtcCustomObjectContainer : public TtcCustomContainer {
    TN_CLASS(TtcCustomObjectContainer, TtcCustomContainer)
public:
    TtcCustomObjectContainer();
    void Append(Rtl::TObject* item, bool allowDuplicates);
    Rtl::TObject* ExtractItem(std::int32_t index);
    Rtl::TObject* GetItems(std::int32_t index);
    bool GetOwnsObjects();
    std::int32_t IndexOf(Rtl::TObject* item);
    void SetItems(std::int32_t index, Rtl::TObject* item);
    void SetOwnsObjects(bool value);
};

} // namespace BaseRuntime

// A class derived from a wrapper that declares a container interface answers it with the wrapper's operations:
//   class TFoo : public TtcCustomInterfaceContainer, public IFoo /* : ItcInterfaceContainer */ {
//       TN_CLASS(TFoo, TtcCustomInterfaceContainer, IFoo, ItcInterfaceContainer, ItcContainer)
//       TN_FORWARD_IINTERFACE(TtcCustomInterfaceContainer)
//       TC_INTERFACE_CONTAINER_FORWARD(TtcCustomInterfaceContainer)
//   };
#define TC_CONTAINER_FORWARD(Wrapper)                                                                      \
public:                                                                                                    \
    bool GetIsEmpty() override { return Wrapper::GetIsEmpty(); }                                           \
    std::int32_t GetSize() override { return Wrapper::GetSize(); }                                         \
    void SetSize(std::int32_t size) override { Wrapper::SetSize(size); }                                   \
    void ClearAll() override { Wrapper::ClearAll(); }                                                      \
    void DeleteItem(std::int32_t index) override { Wrapper::DeleteItem(index); }                           \
    void DeleteRange(std::int32_t start, std::int32_t stop) override { Wrapper::DeleteRange(start, stop); } \
                                                                                                           \
private:

#define TC_INTERFACE_CONTAINER_FORWARD(Wrapper)                                                            \
    TC_CONTAINER_FORWARD(Wrapper)                                                                          \
public:                                                                                                    \
    Rtl::Intf<Rtl::IInterface> GetItems(std::int32_t index) override { return Wrapper::GetItems(index); }  \
    void SetItems(std::int32_t index, Rtl::IInterface* item) override { Wrapper::SetItems(index, item); }  \
    void Append(Rtl::IInterface* item, bool allowDuplicates) override { Wrapper::Append(item, allowDuplicates); } \
    std::int32_t IndexOf(Rtl::IInterface* item) override { return Wrapper::IndexOf(item); }                \
                                                                                                           \
private:

#define TC_INTERFACED_OBJECT_CONTAINER_FORWARD(Wrapper)                                                    \
    TC_CONTAINER_FORWARD(Wrapper)                                                                          \
public:                                                                                                    \
    Rtl::TInterfacedObject* GetItems(std::int32_t index) override { return Wrapper::GetItems(index); }     \
    void SetItems(std::int32_t index, Rtl::TInterfacedObject* item) override { Wrapper::SetItems(index, item); } \
    void Append(Rtl::TInterfacedObject* item, bool allowDuplicates) override {                             \
        Wrapper::Append(item, allowDuplicates);                                                            \
    }                                                                                                      \
    std::int32_t IndexOf(Rtl::TInterfacedObject* item) override { return Wrapper::IndexOf(item); }         \
                                                                                                           \
private:
