/*
 * Implements the base of the object model: error texts, GUIDs, class references, the class
 * registry and the root classes. An interface query goes from the object to its class reference,
 * whose index, built at first use from the whole ancestor chain, yields the entry that casts the
 * object. The registry maps names and aliases to class references under one lock, and package
 * unloading removes a library's classes from it. Objects end through Free, which runs
 * BeforeDestruction before the destructor; the last _Release and the destruction of an owning
 * component both lead there.
 */
#include "platform/rtl/Classes.h"
#include "platform/rtl/Packages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

namespace Rtl {

// ---- Exceptions

std::string ExceptionMessage(const std::exception& e) {
    if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
    return e.what();
}

// Rethrows the stored exception to learn its type. The handler for Exception must stand before the
// one for std::exception, so that an object matching both is described by its own class name. A
// null pointer gives an empty description.
TExceptionText DescribeException(const std::exception_ptr& e) {
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        return {x.ClassName(), x.Message()};
    } catch (const std::exception& x) {
        return {"Exception", x.what()};
    } catch (...) {
        return {"Exception", "Unknown exception"};
    }
}

// ---- GUIDs

std::string TGUID::ToString() const {
    // The text takes 38 characters and a terminating zero, so 40 bytes hold it.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3, D4[0], D4[1],
                  D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
    return buf;
}

TGUID TGUID::FromString(std::string_view s) {
    // Throws on each call; the TGUID return type merely lets it stand in a return statement.
    auto bad = [&]() -> TGUID { throw EConvertError("'" + std::string(s) + "' is not a valid GUID value"); };
    // The length is checked first, which makes the fixed positions here and in the field reads
    // below valid indexes.
    if (s.size() != 38 || s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
        return bad();
    // Reads len hex digits from pos, most significant first: "1F" gives 1, then 1 * 16 + 15 = 31.
    // The longest field has eight digits and so just fills 32 bits.
    auto field = [&](int pos, int len) -> std::uint32_t {
        std::uint32_t v = 0;
        for (int i = 0; i < len; ++i) {
            char c = s[pos + i];
            int d = (c >= '0' && c <= '9') ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0) bad();
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return v;
    };
    TGUID g;
    g.D1 = field(1, 8);
    g.D2 = static_cast<std::uint16_t>(field(10, 4));
    g.D3 = static_cast<std::uint16_t>(field(15, 4));
    g.D4[0] = static_cast<std::uint8_t>(field(20, 2));
    g.D4[1] = static_cast<std::uint8_t>(field(22, 2));
    // The last group starts at position 25: i = 0 reads 25 and 26, i = 5 reads 35 and 36, just
    // before the closing brace.
    for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<std::uint8_t>(field(25 + 2 * i, 2));
    return g;
}

TGUID TGUID::Create() {
    static std::mutex lock;
    static std::mt19937_64 gen{std::random_device{}()};
    std::lock_guard<std::mutex> guard(lock);
    std::uint64_t a = gen(), b = gen();
    TGUID g;
    g.D1 = static_cast<std::uint32_t>(a >> 32);
    g.D2 = static_cast<std::uint16_t>(a >> 16);
    // The top four bits are the version, so the third group of the text starts with 4. D1, D2 and
    // D3 take separate bits of a, so none repeats another.
    g.D3 = static_cast<std::uint16_t>((a & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<std::uint8_t>(b >> (8 * i));
    // The top two bits are the variant, 10 in binary. The byte ends up between 80 and BF, and the
    // fourth group therefore starts with 8, 9, A or B.
    g.D4[0] = static_cast<std::uint8_t>((g.D4[0] & 0x3F) | 0x80);
    return g;
}

// ---- Messages

static std::string FormatImpl(const char* pattern, const std::string* strs, int nstr, const long long* num) {
    std::string out;
    int si = 0;
    for (const char* p = pattern; *p; ++p) {
        // Strings are used up in order, and a %s beyond the last one stays as text: "%s-%s" with
        // the single string "a" gives "a-%s". Inserted text is not scanned again, so a percent
        // sign within an argument does no harm. The single number, in contrast, serves each %d.
        if (*p == '%' && p[1] == 's' && si < nstr) {
            out += strs[si++];
            ++p;
        } else if (*p == '%' && p[1] == 'd' && num) {
            out += std::to_string(*num);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string Format(const char* pattern, const std::string& a) { return FormatImpl(pattern, &a, 1, nullptr); }
std::string Format(const char* pattern, long long a) { return FormatImpl(pattern, nullptr, 0, &a); }
std::string Format(const char* pattern, const std::string& a, const std::string& b) {
    const std::string s[2] = {a, b};
    return FormatImpl(pattern, s, 2, nullptr);
}

void Assert(bool condition, const std::string& message, const char* unit) {
    if (!condition) throw EAssertionFailed(message + " (" + unit + ")");
}

void RaiseIntfCastError() { throw EIntfCastError(Messages::IntfCastError); }

// ---- Class references

namespace {
// A class declared in a header gets a class reference in every package loaded on its own that instantiates it
// (packages are loaded with local symbols, and without GCC's unique symbols): the copies of one class agree in
// name, size and ancestry.
bool SameClass(const TClassInfo* a, const TClassInfo* b) {
    // Walks both chains in step. Meeting a shared reference settles it, since everything above is
    // then shared too. If one chain ends before the other, the final comparison sees null against
    // non-null and answers false.
    for (; a && b; a = a->Parent, b = b->Parent) {
        if (a == b) return true;
        if (a->InstanceSize != b->InstanceSize || std::strcmp(a->Name, b->Name) != 0) return false;
    }
    return a == b;
}
} // namespace

bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const {
    // Comparing addresses is cheap and settles the usual case. Only when it fails does the second
    // pass compare names and sizes, to recognise a copy of the ancestor made in another package.
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == &ancestor) return true;
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (SameClass(c, &ancestor)) return true;
    return false;
}

// ---- Interface index

// Open addressing over a power-of-two table at most half full; GUIDs are random enough that their first and last
// eight bytes mixed make a good hash. The table holds copies of the entries, so that it stays right after its class
// reference is gone (see the slot's destructor).
struct detail::TInterfaceIndex {
    struct TSlot {
        std::uint64_t Low = 0, High = 0;
        bool Used = false;
        TInterfaceEntry Entry{};
    };
    std::vector<TSlot> Slots;
    // The table size less one. As the size is a power of two, "& Mask" wraps an index around: with
    // 8 slots, 7 + 1 goes back to 0.
    std::size_t Mask = 0;
    bool HasIdentity = false;
    TInterfaceEntry Identity{};

    // Packs the 16 bytes into two words without loss: D1 in bits 0 to 31 of low, D2 in 32 to 47,
    // D3 in 48 to 63, and D4 in high. Equal words therefore mean equal GUIDs.
    static void Split(const TGUID& iid, std::uint64_t& low, std::uint64_t& high) {
        low = std::uint64_t(iid.D1) | std::uint64_t(iid.D2) << 32 | std::uint64_t(iid.D3) << 48;
        std::memcpy(&high, iid.D4, sizeof high);
    }
    static std::size_t Hash(std::uint64_t low, std::uint64_t high) {
        // Multiplication carries its mixing upwards, so the upper half of the product is used; the
        // callers mask it down to a slot number.
        return static_cast<std::size_t>(((low ^ (high * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull) >> 32);
    }
    const TInterfaceEntry* Find(const TGUID& iid) const {
        std::uint64_t low, high;
        Split(iid, low, high);
        // Probes slot after slot until the GUID or an unused slot turns up. The loop has no other
        // end, and relies on the table being at most half full. Entries are never removed, so an
        // unused slot proves the GUID absent.
        for (std::size_t i = Hash(low, high) & Mask;; i = (i + 1) & Mask) {
            const TSlot& s = Slots[i];
            if (!s.Used) return nullptr;
            if (s.Low == low && s.High == high) return &s.Entry;
        }
    }
    // Nearest class first and, within a class, its order of declaration: the first entry of a GUID is the one a
    // walk up the chain would meet first.
    explicit TInterfaceIndex(const TClassInfo& cls) {
        std::size_t count = 0;
        for (const TClassInfo* c = &cls; c; c = c->Parent) {
            count += c->Interfaces.size();
            if (!c->Interfaces.empty()) {
                // Overwritten at each ancestor that declares interfaces, so the value that remains
                // belongs to the most distant one.
                Identity = c->Interfaces.front();
                HasIdentity = true;
            }
        }
        // Twice the number of entries, rounded up to a power of two: 4 entries fit in 8 slots, 5
        // need 16. The minimum of 8 gives a class without interfaces a table to probe too.
        // Repeated GUIDs are counted each time, which only leaves more room.
        std::size_t size = 8;
        while (size < 2 * count) size *= 2;
        Slots.resize(size);
        Mask = size - 1;
        for (const TClassInfo* c = &cls; c; c = c->Parent)
            for (const TInterfaceEntry& e : c->Interfaces) {
                std::uint64_t low, high;
                Split(e.IID, low, high);
                for (std::size_t i = Hash(low, high) & Mask;; i = (i + 1) & Mask) {
                    TSlot& s = Slots[i];
                    if (!s.Used) {
                        s.Low = low;
                        s.High = high;
                        s.Used = true;
                        s.Entry = e;
                        break;
                    }
                    if (s.Low == low && s.High == high) break; // a nearer class already answers for it
                }
            }
    }
};

namespace {
// Where the tables of class references that are gone are kept: objects released while the libraries go down at
// exit (a worker thread still finishing, say) may still be asked for their interfaces, and then find their class's
// table as it was. Never freed, so it holds them to the end.
std::vector<const detail::TInterfaceIndex*>& KeptIndexes() {
    static auto* kept = new std::vector<const detail::TInterfaceIndex*>();
    return *kept;
}
std::mutex& KeptIndexesLock() {
    static auto* lock = new std::mutex();
    return *lock;
}
} // namespace

detail::TInterfaceIndexSlot::~TInterfaceIndexSlot() {
    if (const TInterfaceIndex* index = Ptr.load()) {
        std::lock_guard<std::mutex> guard(KeptIndexesLock());
        KeptIndexes().push_back(index);
    }
}

namespace {
// The index is made once per class; two threads that meet the class first both make one and one is kept.
const detail::TInterfaceIndex& MakeIndex(const TClassInfo& cls) {
    auto* made = new detail::TInterfaceIndex(cls);
    const detail::TInterfaceIndex* expected = nullptr;
    // Publishes the finished table if none is there yet. If another thread was quicker, the
    // exchange fails and puts that thread's table into expected; ours was never visible to anyone
    // and can be deleted.
    if (cls.InterfaceIndex.Ptr.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return *made;
    delete made;
    return *expected;
}

inline const detail::TInterfaceIndex& IndexOf(const TClassInfo& cls) {
    // The acquire load pairs with the release in MakeIndex, so a thread that sees the pointer also
    // sees the filled table.
    if (const detail::TInterfaceIndex* p = cls.InterfaceIndex.Ptr.load(std::memory_order_acquire)) [[likely]]
        return *p;
    return MakeIndex(cls);
}
} // namespace

// The result points into the index, not into the class's own Interfaces list, and is null when
// neither the class nor an ancestor declares the GUID.
const TInterfaceEntry* TClassInfo::GetInterfaceEntry(const TGUID& iid) const { return IndexOf(*this).Find(iid); }

const TInterfaceEntry* TClassInfo::IdentityEntry() const {
    const detail::TInterfaceIndex& index = IndexOf(*this);
    return index.HasIdentity ? &index.Identity : nullptr;
}

TObject* TClassInfo::Create() const {
    // A class reference without a factory stands for a class that cannot be instantiated by name.
    if (!Factory) throw Exception(std::string("Abstract class ") + Name + " cannot be created");
    return Factory();
}

const TClassInfo& TObject::StaticClass() noexcept {
    static const TClassInfo info = detail::MakeClassInfo<TObject>("TObject", nullptr);
    return info;
}

// On success the caller receives one counted reference; on failure the result is null and nothing
// is counted. IInterface is handled apart so that an object answers with the same pointer each
// time, whichever class in its chain is nearest.
bool TObject::GetInterface(const TGUID& iid, void** obj) {
    *obj = nullptr;
    const TClassInfo& cls = ClassType();
    if (iid == IInterface::IID) {
        // The identity of an object as its base interface: the first interface its family declares, that is the
        // one of the most distant ancestor that declares any.
        const TInterfaceEntry* first = cls.IdentityEntry();
        if (!first) return false;
        IInterface* i = first->CastBase(this);
        i->_AddRef();
        *obj = i;
        return true;
    }
    const TInterfaceEntry* e = cls.GetInterfaceEntry(iid);
    if (!e) return false;
    // The reference is counted through the IInterface view of the object, while the caller gets
    // the view of the interface asked for.
    e->CastBase(this)->_AddRef();
    *obj = e->Cast(this);
    return true;
}

void TObject::Free() {
    // If this throws, the delete is not reached and the object stays whole. TInterfacedObject uses
    // that to refuse destruction while references are outstanding.
    BeforeDestruction();
    delete this;
}

namespace {
// Makes registry keys equal regardless of ASCII letter case: "tfont" finds "TFont", and the two
// cannot both be registered.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};
std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}
// Created at first use, so registrars that run during static initialisation, in whatever order,
// find a constructed map.
std::map<std::string, const TClassInfo*, CaseLess>& Registry() {
    static std::map<std::string, const TClassInfo*, CaseLess> r;
    return r;
}
} // namespace

void RegisterClass(const TClassInfo& cls) {
    std::lock_guard<std::mutex> g(RegistryLock());
    Registry().emplace(cls.Name, &cls); // a class registered twice keeps its first registration
}

void UnRegisterClass(const TClassInfo& cls) {
    std::lock_guard<std::mutex> g(RegistryLock());
    auto it = Registry().find(cls.Name);
    // The address is compared as well as the name: a package's own copy of a class may bear the
    // same name, and its unregistering must not remove the entry of the copy registered first.
    if (it != Registry().end() && it->second == &cls) Registry().erase(it);
}

void RegisterClassAlias(const TClassInfo& cls, std::string_view alias) {
    std::lock_guard<std::mutex> g(RegistryLock());
    // Aliases share the map with class names, so an alias whose name is already taken changes
    // nothing.
    Registry().emplace(std::string(alias), &cls);
}

void UnRegisterClassAlias(const TClassInfo& cls, std::string_view alias) {
    std::lock_guard<std::mutex> g(RegistryLock());
    auto it = Registry().find(std::string(alias));
    if (it != Registry().end() && it->second == &cls) Registry().erase(it);
}

// The test runs with the registry locked, so it must not call registry functions. Each entry is
// tested on its own, so a class with two aliases can count as three.
int UnRegisterClassesWhere(bool (*test)(const TClassInfo& cls, void* context), void* context) {
    std::lock_guard<std::mutex> g(RegistryLock());
    int removed = 0;
    for (auto it = Registry().begin(); it != Registry().end();) {
        if (test(*it->second, context)) {
            it = Registry().erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

std::vector<std::string> ModuleClassNames(HMODULE module) {
    std::vector<std::string> names;
    std::lock_guard<std::mutex> g(RegistryLock());
    for (const auto& [name, cls] : Registry())
        if (ModuleContains(module, cls)) names.push_back(name);
    // The map orders names without regard to case, while this sort goes by bytes: "a", "B" becomes
    // "B", "a".
    std::sort(names.begin(), names.end());
    return names;
}

TClass GetClass(std::string_view name) {
    std::lock_guard<std::mutex> g(RegistryLock());
    auto it = Registry().find(std::string(name));
    return it == Registry().end() ? nullptr : it->second;
}

TClass FindClass(std::string_view name) {
    if (TClass c = GetClass(name)) return c;
    throw EClassNotFound("Class " + std::string(name) + " not found");
}

// ---- Text helpers the base classes need

static char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Compares byte by byte after folding ASCII letters to upper case: "abC" against "ABd" is decided
// at C < D and gives -1. The bytes are taken as unsigned, so those above 127 sort after ASCII
// whether or not char is signed. If one text begins with the other, the shorter comes first.
int CompareText(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(UpperAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(UpperAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

bool IsValidIdent(std::string_view s) {
    if (s.empty()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(s[0])) return false;
    return std::all_of(s.begin() + 1, s.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// ---- TPersistent

void TPersistent::Assign(TPersistent* source) {
    // The source gets the first say, through its AssignTo. The default AssignTo turns back to the
    // destination's AssignError, so a pair of classes that do not know each other ends in an error
    // naming both.
    if (source)
        source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
    std::string sourceName = source ? std::string(source->ClassName()) : "nil";
    throw EConvertError(Format(Messages::AssignError, sourceName, std::string(ClassName())));
}

// ---- TInterfacedObject

HRESULT TInterfacedObject::QueryInterface(const TGUID& iid, void** obj) {
    if (iid == IInterface::IID) {
        _AddRef();
        *obj = static_cast<IInterface*>(this);
        return S_OK;
    }
    return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

std::int32_t TInterfacedObject::_AddRef() { return ++FRefCount; }

std::int32_t TInterfacedObject::_Release() {
    // The new count is kept in a local, because after Free the object and its counter are gone.
    std::int32_t n = --FRefCount;
    if (n == 0) Free();
    return n;
}

// Lowers the counter directly; _Release would free a newly made object whose count reaches zero.
void TInterfacedObject::AfterConstruction() { --FRefCount; }

void TInterfacedObject::BeforeDestruction() {
    if (FRefCount.load() != 0) throw EInvalidPointer(Messages::InvalidPointer);
}

// ---- TComponent

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Owned components go first, last inserted first; each one leaves the list as it is destroyed.
    while (!FComponents.empty()) {
        // The child is taken off the list and its owner cleared before Free, so its destructor
        // does not call back into RemoveComponent. The list is read afresh on each round, as
        // destroying one component may destroy or remove others.
        TComponent* c = FComponents.back();
        FComponents.pop_back();
        c->FOwner = nullptr;
        c->Free();
    }
    if (FOwner) FOwner->RemoveComponent(this);
}

HRESULT TComponent::QueryInterface(const TGUID& iid, void** obj) {
    if (iid == IInterface::IID) {
        *obj = static_cast<IInterface*>(this);
        return S_OK;
    }
    return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount()) throw EListError(Format(Messages::ListIndexError, index));
    return FComponents[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    // Unnamed components have an empty name too, so without this an empty search would return the
    // first of them.
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::SetName(const std::string& name) {
    if (name == FName) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("''" + name + "'' is not a valid component name");
    if (FOwner && !name.empty()) {
        TComponent* other = FOwner->FindComponent(name);
        // Finding itself is allowed, which lets a component change only the letter case of its
        // name, as from "ok" to "Ok".
        if (other && other != this) throw EComponentError("A component named " + name + " already exists");
    }
    FName = name;
}

void TComponent::SetDesigning(bool value) {
    if (value)
        FComponentState |= csDesigning;
    else
        FComponentState &= ~static_cast<std::uint32_t>(csDesigning);
    // Passes the flag down the whole tree of owned components.
    for (TComponent* c : FComponents) c->SetDesigning(value);
}

void TComponent::InsertComponent(TComponent* component) {
    // Leaving the old owner first keeps a component in one list at most, so it is not freed twice.
    // Inserting it again under the same owner moves it to the end.
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
}

// Only detaches: the component lives on without an owner, and whoever removed it must see to its
// end.
void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end()) FComponents.erase(it);
    component->FOwner = nullptr;
}

} // namespace Rtl
