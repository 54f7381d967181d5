#pragma once
// The root class of every streamable model object, and the streamable list of such roots.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/base/objects/QblObjList.h"
#include "foundation/base/streams/intSerializer.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

TN_DECLARE_EXCEPTION(EVodRoot, Rtl::Exception);

struct IVodRoot : IIntfPersistent {
    TN_INTERFACE(IVodRoot, "{E55FE682-82E7-11D3-96F1-00104B2EE61C}");
    // The implementing object.
    virtual Rtl::TObject* GetObject() = 0;
};

// A counted persistent object that streams itself: it stores its class id (the class name) and class version
// beside what SaveToStream writes. Descendants override the four stream operations and, with a new stream layout,
// declare their own StaticClassVersion.
class TVodRoot : public TDebugPersistent, public IVodRoot, public IQblStreamable {
    TN_CLASS(TVodRoot, TDebugPersistent, IVodRoot, IQblStreamable)
    TN_FORWARD_IINTERFACE(TDebugPersistent)
public:
    // Class level: the version of the class's stream layout.
    static std::uint16_t StaticClassVersion() { return 1; }

    virtual std::string GetClassId() override { return std::string(ClassName()); }
    // The class version of the object's actual class.
    std::uint16_t GetClassVersion() override { return GetClassVersionPrim(); }
    std::uint16_t GetClassVersionPrim() const;
    void AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    void BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override {}

    Rtl::TObject* GetObject() override { return this; }
    Rtl::TObject* GetAsObject() override { return this; }

    // The persistent operations of IVodRoot are those of TIntfPersistent.
    void Assign(Rtl::TPersistent* source) override { TDebugPersistent::Assign(source); }
    void AssignTo(Rtl::TPersistent* dest) override { TDebugPersistent::AssignTo(dest); }
    void AssignIntf(IIntfPersistent* source) override { TDebugPersistent::AssignIntf(source); }
    void AssignIntfTo(Rtl::TPersistent* dest) override { TDebugPersistent::AssignIntfTo(dest); }
    Rtl::Intf<IIntfPersistent> Clone(bool copy) override { return TDebugPersistent::Clone(copy); }
    bool Equals(IIntfPersistent* other) override { return TDebugPersistent::Equals(other); }
    bool EquivalentTo(IIntfPersistent* other) override { return TDebugPersistent::EquivalentTo(other); }
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }
    bool SameInstance(IIntfPersistent* other) override { return TDebugPersistent::SameInstance(other); }
    using TIntfPersistent::SameInstance; // the class-level form of two references

    // The reference as IIntfPersistent (the object has that interface through two of its bases).
    IIntfPersistent* AsIntfPersistent() { return static_cast<TIntfPersistent*>(this); }
};

// A sorted or unsorted list of roots that streams its members. It is not counted: interface references never
// free it, its owner does, and it owns its members as TBaseObjectList does. Members that live by their count
// should have their counting switched off by whoever adds them; members it loads itself are switched off here.
class TVodRootList : public TSortableList, public IVodRoot, public IQblStreamable {
    TN_CLASS(TVodRootList, TSortableList, IVodRoot, IIntfPersistent, IQblStreamable)
public:
    static std::uint16_t StaticClassVersion() { return 1; }

    // S_OK for every interface the class has; the two counting operations change nothing and return 0.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return 0; }
    std::int32_t _Release() override { return 0; }
    // Raises EInvalidPointer "RefCount should be zero but is <n>!" when the count field is not 0.
    void BeforeDestruction() override;

    virtual void AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    virtual void BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    virtual std::string GetClassId() override { return std::string(ClassName()); }
    std::uint16_t GetClassVersion() override { return GetClassVersionPrim(); }
    // False for every argument.
    virtual bool Equals(IIntfPersistent* other) override { return false; }
    // True for every argument.
    virtual bool EquivalentTo(IIntfPersistent* other) override { return true; }
    // A new, empty list of the same class; the copying form ends in the assignment error (the list has no
    // Assign of its own), and the clone is then freed.
    virtual Rtl::Intf<IIntfPersistent> Clone(bool copy) override;
    // Appends (or, when sorted, inserts in order) the members read: the count, then each member as an object.
    virtual void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // Writes the count, then each member as an object; EVodRoot for a member that cannot stream itself.
    virtual void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override;

    void Assign(Rtl::TPersistent* source) override { TSortableList::Assign(source); }
    void AssignTo(Rtl::TPersistent* dest) override { TSortableList::AssignTo(dest); }
    void AssignIntf(IIntfPersistent* source) override;
    void AssignIntfTo(Rtl::TPersistent* dest) override;
    Rtl::TObject* GetAsObject() override { return this; }
    Rtl::TObject* GetObject() override { return this; }
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }
    bool SameInstance(IIntfPersistent* other) override;
    std::uint16_t GetClassVersionPrim() const;

protected:
    // Nothing here changes it; a descendant that counts references keeps the count in it.
    std::int32_t FRefCount = 0;
};

} // namespace BaseRuntime
