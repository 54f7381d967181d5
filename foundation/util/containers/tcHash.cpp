#include "foundation/util/containers/tcHash.h"

#include "foundation/util/containers/LockGuards.h"
#include "platform/rtl/Random.h"

#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace BaseRuntime {

using detail::TReadGuard;
using detail::TWriteGuard;

namespace tcHash {
std::uint32_t HashKey(std::string_view key) {
    if (key.empty()) return 0x80000000u;
    constexpr std::uint32_t minusFive = 0xFFFFFFFBu; // -5 modulo 2^32
    std::uint32_t h = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    const std::size_t groups = key.size() / 4;
    for (std::size_t i = 0; i < groups; ++i, p += 4) {
        const std::uint32_t w = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                std::uint32_t(p[3]) << 24;
        h ^= w * minusFive;
    }
    for (std::size_t i = 0; i < key.size() % 4; ++i) h ^= std::uint32_t(p[i]) * minusFive;
    return h;
}
} // namespace tcHash

namespace {

// ---- Entries

class TtcHashEntry {
public:
    TtcHashEntry(const std::string& key) : HashCode(tcHash::HashKey(key)), Key(key) {}
    virtual ~TtcHashEntry() = default;
    // Takes the value of a newly made entry of the same class stored under the same key.
    virtual void Assign(TtcHashEntry* source) = 0;
    // Lets go of the value: releases references, frees an owned object. May raise (an object may refuse to go).
    virtual void Dispose() {}

    TtcHashEntry* Collisions = nullptr;
    std::uint32_t HashCode;
    std::string Key;
    TtcHashEntry* Left = nullptr;
    TtcHashEntry* Parent = nullptr;
    TtcHashEntry* Right = nullptr;
};

template <class E>
E* AssignSource(TtcHashEntry* source) {
    auto* s = dynamic_cast<E*>(source);
    Rtl::Assert(s != nullptr, "TtcHashEntry.Assign: source missing or of another class", "tcHash");
    return s;
}

class TtcIntegerHashEntry final : public TtcHashEntry {
public:
    TtcIntegerHashEntry(const std::string& key, std::int64_t value) : TtcHashEntry(key), Value(value) {}
    void Assign(TtcHashEntry* source) override { Value = AssignSource<TtcIntegerHashEntry>(source)->Value; }
    std::int64_t Value;
};

class TtcStringHashEntry final : public TtcHashEntry {
public:
    TtcStringHashEntry(const std::string& key, const std::string& value) : TtcHashEntry(key), Value(value) {}
    void Assign(TtcHashEntry* source) override { Value = AssignSource<TtcStringHashEntry>(source)->Value; }
    std::string Value;
};

class TtcInterfaceHashEntry final : public TtcHashEntry {
public:
    TtcInterfaceHashEntry(const std::string& key, Rtl::IInterface* value) : TtcHashEntry(key), Value(value) {}
    void Assign(TtcHashEntry* source) override { Value = AssignSource<TtcInterfaceHashEntry>(source)->Value; }
    void Dispose() override { Value = nullptr; }
    Rtl::Intf<Rtl::IInterface> Value;
};

class TtcInterfacedObjectHashEntry final : public TtcHashEntry {
public:
    TtcInterfacedObjectHashEntry(const std::string& key, Rtl::TInterfacedObject* value)
        : TtcHashEntry(key), Value(value), Holder(value) {}
    void Assign(TtcHashEntry* source) override {
        auto* s = AssignSource<TtcInterfacedObjectHashEntry>(source);
        Value = s->Value;
        Holder = s->Holder;
    }
    void Dispose() override {
        Value = nullptr;
        Holder = nullptr;
    }
    Rtl::TInterfacedObject* Value;
    Rtl::Intf<Rtl::IInterface> Holder; // keeps Value alive
};

class TtcObjectHashEntry final : public TtcHashEntry {
public:
    TtcObjectHashEntry(const std::string& key, Rtl::TObject* value, bool owns)
        : TtcHashEntry(key), OwnsObject(owns), Value(value) {}
    void Assign(TtcHashEntry* source) override {
        auto* s = AssignSource<TtcObjectHashEntry>(source);
        Value = s->Value;
        OwnsObject = s->OwnsObject;
        s->OwnsObject = false;
    }
    void Dispose() override {
        Rtl::TObject* value = std::exchange(Value, nullptr);
        if (OwnsObject && value) value->Free();
    }
    bool OwnsObject;
    Rtl::TObject* Value;
};

// ---- The tree

class TtcHash {
public:
    explicit TtcHash(const char* className) : FClassName(className) {}
    ~TtcHash() {
        try {
            Clear();
        } catch (...) {
            // An object that refuses to go cannot stop the table from going.
        }
    }
    TtcHash(const TtcHash&) = delete;
    TtcHash& operator=(const TtcHash&) = delete;

    std::int32_t Count = 0;
    TtcHashEntry* Root = nullptr;

    // Links a new entry in; an entry whose key is present gives its value to that one and is destroyed.
    void Insert(TtcHashEntry* entry) {
        std::unique_ptr<TtcHashEntry> owned(entry);
        if (Count == Rtl::MaxInt) throw Rtl::EIntOverflow("Integer overflow");
        ++Count;
        if (!Root) {
            Root = owned.release();
            return;
        }
        TtcHashEntry* node = Root;
        while (node->HashCode != entry->HashCode) {
            TtcHashEntry*& link = entry->HashCode > node->HashCode ? node->Right : node->Left;
            if (!link) {
                link = owned.release();
                entry->Parent = node;
                return;
            }
            node = link;
        }
        if (node->Key == entry->Key) {
            --Count;
            node->Assign(entry);
            return; // `owned` destroys the new entry
        }
        if (!node->Collisions) {
            node->Collisions = owned.release();
            entry->Parent = node;
            return;
        }
        node = node->Collisions;
        for (;;) {
            const int c = entry->Key.compare(node->Key);
            if (c == 0) {
                --Count;
                node->Assign(entry);
                return;
            }
            TtcHashEntry*& link = c < 0 ? node->Left : node->Right;
            if (!link) {
                link = owned.release();
                entry->Parent = node;
                return;
            }
            node = link;
        }
    }

    TtcHashEntry* FindEntry(const std::string& key) const {
        const std::uint32_t code = tcHash::HashKey(key);
        TtcHashEntry* node = Root;
        while (node && node->HashCode != code) node = code > node->HashCode ? node->Right : node->Left;
        if (!node || node->Key == key) return node;
        node = node->Collisions;
        while (node) {
            const int c = key.compare(node->Key);
            if (c == 0) return node;
            node = c < 0 ? node->Left : node->Right;
        }
        return nullptr;
    }

    // Unlinks and destroys the entry (null: nothing), letting go of its value.
    void DeleteEntry(TtcHashEntry* entry) {
        if (!entry) return;
        --Count;
        ExciseEntry(entry);
        std::unique_ptr<TtcHashEntry> owned(entry);
        entry->Dispose();
        Rtl::Assert(Count != 0 || Root == nullptr, std::string(FClassName) + ".DeleteEntry: count and tree disagree",
                    "tcHash");
    }

    // Destroys the whole tree; every value is let go even when one of them raises (the first error is raised).
    void Clear() {
        std::vector<TtcHashEntry*> order; // each node after its Left, Right and Collisions subtrees
        Visit(Root, [&](TtcHashEntry* e) { order.push_back(e); }, true);
        Root = nullptr;
        Count = 0;
        std::exception_ptr failure;
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            std::unique_ptr<TtcHashEntry> owned(*it);
            try {
                owned->Dispose();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }

    // Pre-order: the node, its Left, Right and Collisions subtrees. With `reversedChildren` the subtrees come
    // in the order Collisions, Right, Left (whose reverse is the destruction order). No recursion: a tree
    // without balancing may be as deep as it has entries.
    template <class F>
    static void Visit(TtcHashEntry* root, F&& f, bool reversedChildren = false) {
        std::vector<TtcHashEntry*> stack;
        if (root) stack.push_back(root);
        while (!stack.empty()) {
            TtcHashEntry* e = stack.back();
            stack.pop_back();
            f(e);
            TtcHashEntry* first = reversedChildren ? e->Left : e->Collisions;
            TtcHashEntry* last = reversedChildren ? e->Collisions : e->Left;
            if (first) stack.push_back(first);
            if (e->Right) stack.push_back(e->Right);
            if (last) stack.push_back(last);
        }
    }

private:
    [[noreturn]] void SevereError(const char* id) const {
        throw Rtl::Exception(std::string(FClassName) + ".ExciseEntry: Severe Internal Error: " + id);
    }

    // Points the link that leads to E (its parent's Left, Right or Collisions, or Root) at X.
    void Relink(TtcHashEntry* e, TtcHashEntry* x, const char* errorId) {
        TtcHashEntry* p = e->Parent;
        if (!p)
            Root = x;
        else if (p->Left == e)
            p->Left = x;
        else if (p->Right == e)
            p->Right = x;
        else if (p->Collisions == e)
            p->Collisions = x;
        else
            SevereError(errorId);
        if (x) x->Parent = p;
    }

    // R takes E's place: E's link, E's Left and Right (and Collisions, when R takes them) become R's.
    void TakePlace(TtcHashEntry* e, TtcHashEntry* r, bool withCollisions, const char* errorId) {
        Relink(e, r, errorId);
        r->Left = e->Left;
        r->Right = e->Right;
        if (withCollisions) r->Collisions = e->Collisions;
        for (TtcHashEntry* c : {r->Left, r->Right, r->Collisions})
            if (c) c->Parent = r;
        e->Left = e->Right = e->Collisions = e->Parent = nullptr;
    }

    // Unlinks E and leaves its links null. A node of the main tree keeps its collision tree wherever it moves:
    // every key of a code stays under the one main-tree node of that code.
    void ExciseEntry(TtcHashEntry* e) {
        static constexpr const char* idTwoChildren = "318B9B07-86F6-491E-8656-6346486F2E74";
        static constexpr const char* idLeftChild = "3BEE3D82-7C10-40D0-964C-0AEC333E017B";
        static constexpr const char* idRightChild = "E7BF7113-8BB0-4B97-9574-C4A1CAF99932";
        static constexpr const char* idNoChild = "6833248C-832D-4ABD-8C07-94AB70A5D011";
        if (TtcHashEntry* c = e->Collisions) {
            // The first key of the same code moves up into the main tree, with the rest of the collision tree.
            ExciseEntry(c); // c lies in the collision tree: it has no collision tree of its own
            TakePlace(e, c, true, idTwoChildren);
            return;
        }
        if (e->Left && e->Right) {
            // The nearest key on a side drawn at random takes E's place; it has at most one child on that side.
            TtcHashEntry* r;
            if (Rtl::Random() >= 0.5) {
                r = e->Right;
                while (r->Left) r = r->Left;
            } else {
                r = e->Left;
                while (r->Right) r = r->Right;
            }
            Relink(r, r->Left ? r->Left : r->Right, idTwoChildren);
            r->Left = r->Right = r->Parent = nullptr;
            TakePlace(e, r, false, idTwoChildren);
            return;
        }
        if (e->Left || e->Right) {
            TtcHashEntry* child = e->Left ? e->Left : e->Right;
            Relink(e, child, e->Left ? idLeftChild : idRightChild);
        } else {
            Relink(e, nullptr, idNoChild);
        }
        e->Left = e->Right = e->Parent = nullptr;
    }

    const char* FClassName;
};

// ---- The interface objects

class TintHash : public Rtl::TInterfacedObject {
    TN_CLASS(TintHash, Rtl::TInterfacedObject)
protected:
    explicit TintHash(const char* treeClassName) : FTree(treeClassName) {}

    bool DoIsEmpty() {
        TReadGuard guard(FLock);
        return FTree.Count == 0;
    }
    bool DoExists(const std::string& key) {
        TReadGuard guard(FLock);
        return FTree.FindEntry(key) != nullptr;
    }
    void DoGetKeys(TtcStringArray& keys) {
        TReadGuard guard(FLock);
        keys.SetLength(FTree.Count);
        std::int32_t i = 0;
        TtcHash::Visit(FTree.Root, [&](TtcHashEntry* e) { keys[i++] = e->Key; });
    }
    std::int32_t DoGetCount() {
        TReadGuard guard(FLock);
        return FTree.Count;
    }
    void DoClear() {
        TWriteGuard guard(FLock);
        FTree.Clear();
    }
    void DoRemove(const std::string& key) {
        TWriteGuard guard(FLock);
        FTree.DeleteEntry(FTree.FindEntry(key));
    }

    template <class E>
    E* Find(const std::string& key) {
        return static_cast<E*>(FTree.FindEntry(key));
    }

    TtcHash FTree;
    Core::TMultiReadExclusiveWriteSynchronizer FLock;
};

#define TC_IMPLEMENT_HASH                                                                                  \
public:                                                                                                    \
    bool IsEmpty() override { return DoIsEmpty(); }                                                        \
    bool Exists(const std::string& key) override { return DoExists(key); }                                 \
    void GetKeys(TtcStringArray& keys) override { DoGetKeys(keys); }                                       \
    std::int32_t GetCount() override { return DoGetCount(); }                                              \
    void Clear() override { DoClear(); }                                                                   \
    void Remove(const std::string& key) override { DoRemove(key); }                                        \
                                                                                                           \
private:

class TintIntegerHash final : public TintHash, public ItcIntegerHash {
    TN_CLASS(TintIntegerHash, TintHash, ItcIntegerHash, ItcHash)
    TN_FORWARD_IINTERFACE(TintHash)
    TC_IMPLEMENT_HASH
public:
    TintIntegerHash() : TintHash("TtcIntegerHash") {}
    std::int64_t GetValue(const std::string& key) override {
        TReadGuard guard(FLock);
        auto* e = Find<TtcIntegerHashEntry>(key);
        return e ? e->Value : 0;
    }
    void SetValue(const std::string& key, std::int64_t value) override {
        TWriteGuard guard(FLock);
        FTree.Insert(new TtcIntegerHashEntry(key, value));
    }
    std::int64_t Decrement(const std::string& key, std::int64_t delta) override {
        return Add(key, static_cast<std::int64_t>(0ull - static_cast<std::uint64_t>(delta)));
    }
    std::int64_t Increment(const std::string& key, std::int64_t delta) override { return Add(key, delta); }

private:
    std::int64_t Add(const std::string& key, std::int64_t delta) {
        TWriteGuard guard(FLock);
        if (auto* e = Find<TtcIntegerHashEntry>(key)) {
            e->Value = static_cast<std::int64_t>(static_cast<std::uint64_t>(e->Value) + static_cast<std::uint64_t>(delta));
            return e->Value;
        }
        FTree.Insert(new TtcIntegerHashEntry(key, delta));
        return delta;
    }
};

class TintStringHash final : public TintHash, public ItcStringHash {
    TN_CLASS(TintStringHash, TintHash, ItcStringHash, ItcHash)
    TN_FORWARD_IINTERFACE(TintHash)
    TC_IMPLEMENT_HASH
public:
    TintStringHash() : TintHash("TtcStringHash") {}
    std::string GetValue(const std::string& key) override {
        TReadGuard guard(FLock);
        auto* e = Find<TtcStringHashEntry>(key);
        return e ? e->Value : std::string();
    }
    void SetValue(const std::string& key, const std::string& value) override {
        TWriteGuard guard(FLock);
        FTree.Insert(new TtcStringHashEntry(key, value));
    }
};

class TintInterfaceHash final : public TintHash, public ItcInterfaceHash {
    TN_CLASS(TintInterfaceHash, TintHash, ItcInterfaceHash, ItcHash)
    TN_FORWARD_IINTERFACE(TintHash)
    TC_IMPLEMENT_HASH
public:
    TintInterfaceHash() : TintHash("TtcInterfaceHash") {}
    Rtl::Intf<Rtl::IInterface> GetValue(const std::string& key) override {
        TReadGuard guard(FLock);
        auto* e = Find<TtcInterfaceHashEntry>(key);
        return e ? e->Value : nullptr;
    }
    void SetValue(const std::string& key, Rtl::IInterface* value) override {
        Rtl::Intf<Rtl::IInterface> previous; // released after the lock
        TWriteGuard guard(FLock);
        if (auto* e = Find<TtcInterfaceHashEntry>(key)) previous = e->Value;
        FTree.Insert(new TtcInterfaceHashEntry(key, value));
    }
};

class TintInterfacedObjectHash final : public TintHash, public ItcInterfacedObjectHash {
    TN_CLASS(TintInterfacedObjectHash, TintHash, ItcInterfacedObjectHash, ItcHash)
    TN_FORWARD_IINTERFACE(TintHash)
    TC_IMPLEMENT_HASH
public:
    TintInterfacedObjectHash() : TintHash("TtcInterfacedObjectHash") {}
    Rtl::TInterfacedObject* GetValue(const std::string& key) override {
        TReadGuard guard(FLock);
        auto* e = Find<TtcInterfacedObjectHashEntry>(key);
        return e ? e->Value : nullptr;
    }
    void SetValue(const std::string& key, Rtl::TInterfacedObject* value) override {
        Rtl::Intf<Rtl::IInterface> previous;
        TWriteGuard guard(FLock);
        if (auto* e = Find<TtcInterfacedObjectHashEntry>(key)) previous = e->Holder;
        FTree.Insert(new TtcInterfacedObjectHashEntry(key, value));
    }
};

class TintObjectHash final : public TintHash, public ItcObjectHash {
    TN_CLASS(TintObjectHash, TintHash, ItcObjectHash, ItcHash)
    TN_FORWARD_IINTERFACE(TintHash)
    TC_IMPLEMENT_HASH
public:
    TintObjectHash() : TintHash("TtcObjectHash") {}
    Rtl::TObject* GetValue(const std::string& key) override {
        TReadGuard guard(FLock);
        auto* e = Find<TtcObjectHashEntry>(key);
        return e ? e->Value : nullptr;
    }
    void SetValue(const std::string& key, Rtl::TObject* value) override {
        TWriteGuard guard(FLock);
        FTree.Insert(new TtcObjectHashEntry(key, value, FOwnsObjects));
    }
    bool GetOwnsObjects() override {
        TReadGuard guard(FLock);
        return FOwnsObjects;
    }
    void SetOwnsObjects(bool value) override {
        TWriteGuard guard(FLock);
        FOwnsObjects = value;
        TtcHash::Visit(FTree.Root, [&](TtcHashEntry* e) { static_cast<TtcObjectHashEntry*>(e)->OwnsObject = value; });
    }
    Rtl::TObject* Extract(const std::string& key) override {
        TWriteGuard guard(FLock);
        auto* e = Find<TtcObjectHashEntry>(key);
        if (!e) return nullptr;
        e->OwnsObject = false;
        Rtl::TObject* value = e->Value;
        FTree.DeleteEntry(e);
        return value;
    }

private:
    bool FOwnsObjects = false;
};

} // namespace

Rtl::Intf<ItcIntegerHash> CotcIntegerHash::CreateInstance() {
    return Rtl::Intf<ItcIntegerHash>(Rtl::New<TintIntegerHash>());
}
Rtl::Intf<ItcStringHash> CotcStringHash::CreateInstance() { return Rtl::Intf<ItcStringHash>(Rtl::New<TintStringHash>()); }
Rtl::Intf<ItcObjectHash> CotcObjectHash::CreateInstance() { return Rtl::Intf<ItcObjectHash>(Rtl::New<TintObjectHash>()); }
Rtl::Intf<ItcInterfaceHash> CotcInterfaceHash::CreateInstance() {
    return Rtl::Intf<ItcInterfaceHash>(Rtl::New<TintInterfaceHash>());
}
Rtl::Intf<ItcInterfacedObjectHash> CotcInterfacedObjectHash::CreateInstance() {
    return Rtl::Intf<ItcInterfacedObjectHash>(Rtl::New<TintInterfacedObjectHash>());
}

} // namespace BaseRuntime
