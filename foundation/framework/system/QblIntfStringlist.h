#pragma once
// String lists used as keyed collections: each entry's text can carry an interface reference that the list holds
// (one counted reference per entry) and gives back when the entry goes. The streamable form is a counted object
// in its own right, handed out as IIntfStringlist and written into the keyed object streams.

#include "foundation/base/streams/intSerializer.h"
#include "platform/rtl/Lists.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace BaseRuntime {

// The object slot of every entry holds a small holder of the interface; setting or adding objects through the
// string list's own operations keeps the holders of another interface string list (as Assign and AddStrings
// do) and drops any other object, since such a list keeps interfaces only.
class TQblIntfStringlist : public Rtl::TStringList {
    TN_CLASS(TQblIntfStringlist, Rtl::TStringList)
public:
    TQblIntfStringlist() = default;
    ~TQblIntfStringlist() override;

    // None for an entry without an interface; index errors as the string list's.
    virtual Rtl::Intf<Rtl::IInterface> GetInterfaces(int index);
    // Takes a reference of the new interface, then gives back the old one.
    virtual void SetInterfaces(int index, Rtl::IInterface* intf);
    // Under dupIgnore an entry of the same text (found by the list's own search) is replaced; returns the index
    // of the new entry. When adding fails (a sorted list under dupError) the reference is given back.
    virtual int AddInterface(const std::string& s, Rtl::IInterface* intf);
    // The entry holding exactly that interface, -1 when none.
    virtual int IndexOfInterface(Rtl::IInterface* intf);
    // Deletes the first entry with the text, when there is one.
    virtual void Remove(const std::string& s);
    // The interface of the entry with the text, none when there is no such entry.
    virtual Rtl::Intf<Rtl::IInterface> InterfaceByString(const std::string& s);
    virtual Rtl::TDuplicates GetDuplicates() { return Duplicates(); }
    virtual void SetDuplicates(Rtl::TDuplicates value) { Rtl::TStringList::SetDuplicates(value); }

    // Every interface is given back, from the last entry to the first, once the list is empty.
    void Clear() override;
    // The entry's interface is given back once the entry is gone.
    void Delete(int index) override;
    int AddObject(const std::string& s, Rtl::TObject* object) override;
    void InsertObject(int index, const std::string& s, Rtl::TObject* object) override;
    void PutObject(int index, Rtl::TObject* object) override;
};

struct IIntfStringlist : Rtl::IInterface {
    TN_INTERFACE(IIntfStringlist, "{3E8C2D50-1F47-4A9B-8C6E-5D0A7B2F9E01}");
    virtual int AddInterface(const std::string& s, Rtl::IInterface* intf) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual std::string Get(int index) const = 0;
    virtual int GetCount() = 0;
    virtual Rtl::TDuplicates GetDuplicates() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetInterfaces(int index) = 0;
    virtual bool GetSorted() = 0;
    virtual int IndexOf(std::string_view s) const = 0;
    virtual int IndexOfInterface(Rtl::IInterface* intf) = 0;
    virtual Rtl::Intf<Rtl::IInterface> InterfaceByString(const std::string& s) = 0;
    virtual void Put(int index, const std::string& s) = 0;
    virtual void Remove(const std::string& s) = 0;
    virtual void SetDuplicates(Rtl::TDuplicates value) = 0;
    virtual void SetInterfaces(int index, Rtl::IInterface* intf) = 0;
    virtual void SetSorted(bool value) = 0;
};

// Counted like the framework's roots: 1 while constructing, 0 after, destroyed by the release that brings it to
// 0. Freeing it while referenced fails with "RefCount should be zero but is <n>!". Streams as the sorted flag, the
// duplicates setting (one byte) and the whole text, three unnamed items; interfaces are not streamed.
class TQblStreamableStringlist : public TQblIntfStringlist, public IIntfStringlist, public IQblStreamable {
    TN_CLASS(TQblStreamableStringlist, TQblIntfStringlist, IIntfStringlist, IQblStreamable)
public:
    TQblStreamableStringlist() = default;

    static std::uint16_t StaticClassVersion() { return 1; }

    // Counting
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return ++FRefCount; }
    std::int32_t _Release() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    std::int32_t RefCount() const { return FRefCount.load(); }

    // Streaming
    virtual void LoadFromStreamB(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version);
    virtual void SaveToStreamB(IQblStreamWriter* writer, Rtl::TObject* owner);
    void AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    void BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    std::string GetClassId() override { return std::string(ClassName()); }
    std::uint16_t GetClassVersion() override { return 1; }
    Rtl::TObject* GetAsObject() override { return this; }
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {
        LoadFromStreamB(reader, owner, version);
    }
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override { SaveToStreamB(writer, owner); }
    using Rtl::TStrings::LoadFromStream; // the text forms of the string list stay
    using Rtl::TStrings::SaveToStream;

    // IIntfStringlist: the string list's own operations
    int AddInterface(const std::string& s, Rtl::IInterface* intf) override {
        return TQblIntfStringlist::AddInterface(s, intf);
    }
    void Clear() override { TQblIntfStringlist::Clear(); }
    void Delete(int index) override { TQblIntfStringlist::Delete(index); }
    std::string Get(int index) const override { return TQblIntfStringlist::Get(index); }
    int GetCount() override { return Count(); }
    Rtl::TDuplicates GetDuplicates() override { return TQblIntfStringlist::GetDuplicates(); }
    Rtl::Intf<Rtl::IInterface> GetInterfaces(int index) override { return TQblIntfStringlist::GetInterfaces(index); }
    bool GetSorted() override { return Sorted(); }
    int IndexOf(std::string_view s) const override { return TQblIntfStringlist::IndexOf(s); }
    int IndexOfInterface(Rtl::IInterface* intf) override { return TQblIntfStringlist::IndexOfInterface(intf); }
    Rtl::Intf<Rtl::IInterface> InterfaceByString(const std::string& s) override {
        return TQblIntfStringlist::InterfaceByString(s);
    }
    void Put(int index, const std::string& s) override { TQblIntfStringlist::Put(index, s); }
    void Remove(const std::string& s) override { TQblIntfStringlist::Remove(s); }
    void SetDuplicates(Rtl::TDuplicates value) override { TQblIntfStringlist::SetDuplicates(value); }
    void SetInterfaces(int index, Rtl::IInterface* intf) override { TQblIntfStringlist::SetInterfaces(index, intf); }
    void SetSorted(bool value) override { Rtl::TStringList::SetSorted(value); }

private:
    std::atomic<std::int32_t> FRefCount{1};
    bool FDestroying = false;
};

} // namespace BaseRuntime
