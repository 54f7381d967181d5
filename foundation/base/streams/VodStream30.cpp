/*
 * Implements the reading and writing of streamable objects on two levels. The base filer builds
 * arrays, enums, string lists, registered pointers and whole objects out of a few primitives, and
 * the stream filer supplies those primitives as little-endian bytes on FStream. Its scalar values
 * carry no tag or name in the stream, so a reader must ask for them in exactly the order and types
 * in which they were written. Reading an object finds its class and version, creates the instance,
 * checks the version and then lets the object load itself through the same filer, which brings
 * nested objects back into the same path.
 */
#include "foundation/base/streams/VodStream30.h"

#include "foundation/base/objects/QblExceptions.h"
#include "foundation/base/objects/intCollection.h"
#include "foundation/base/streams/StreamTexts.h"
#include "foundation/base/streams/TypeInfoNames.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

#include <cstring>

namespace BaseRuntime {

using namespace Rtl;

namespace {
constexpr const char* kVodStreamUnit = "VodStream30";

// Writes the lowest byte first by shifting, so the result doesn't depend on the byte order of the
// machine. The 16-bit value 513 (0x0201) becomes 01 02.
template <class T>
void PutLE(std::uint8_t* out, T value) {
    using U = std::make_unsigned_t<T>;
    // The unsigned copy makes negative values well defined to shift: -1 as a 32-bit value gives FF
    // FF FF FF.
    U v = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
template <class T>
T GetLE(const std::uint8_t* in) {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    // Each byte is widened to U before the shift; a plain int couldn't be shifted by the 32 to 56
    // bits that a 64-bit value needs.
    for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<U>(v | (static_cast<U>(in[i]) << (8 * i)));
    return static_cast<T>(v);
}

// Counts one level of object nesting for the time of a read.
class TDepthGuard {
public:
    explicit TDepthGuard(int& depth) : FDepth(depth) {
        // A depth equal to MaxObjectDepth is still accepted, one more throws. The count is taken
        // back by hand before the throw because the destructor doesn't run for an object whose
        // constructor failed.
        if (++FDepth > TVodBaseFiler::MaxObjectDepth) {
            --FDepth;
            throw EVodStream("Objects are nested too deeply in the stream");
        }
    }
    ~TDepthGuard() { --FDepth; }

private:
    // A reference to the filer's own counter, so the guards of nested reads add up.
    int& FDepth;
};
} // namespace

namespace VodStream30 {

// A string is a 4-byte length followed by that many bytes, with no terminator: "abc" is 03 00 00
// 00 61 62 63. A zero or negative length yields an empty string and consumes just the four length
// bytes.
std::string ReadString(IQblStreamReader* reader) {
    std::uint8_t raw[4];
    reader->Read(raw, 4, std::string(), nullptr);
    const std::int32_t length = GetLE<std::int32_t>(raw);
    // Checked before the buffer is sized, so a length garbled by reading at the wrong position is
    // reported here instead of turning into a huge allocation.
    Assert(length <= 9999,
           "There seems to be a stream error since the length of the string to be read is reported to be: " +
               std::to_string(length),
           kVodStreamUnit);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    reader->Read(text.data(), length, std::string(), nullptr);
    return text;
}

// The length counts bytes, not characters. An empty string is written as four zero bytes, which
// keeps the reader in step.
void WriteString(IQblStreamWriter* writer, const std::string& text) {
    std::uint8_t raw[4];
    const auto length = static_cast<std::int32_t>(text.size());
    PutLE(raw, length);
    writer->Write(raw, 4, std::string());
    if (length > 0) writer->Write(text.data(), length, std::string());
}

} // namespace VodStream30

// ---- TVodBaseFiler

void TVodBaseFiler::Constructed() {
    TIntfPersistent::Constructed();
    // Indexed by the bool itself; WriteBooleanArray takes its item texts from here and
    // ReadBooleanArray compares against them.
    FBooleanStrings[false] = "0";
    FBooleanStrings[true] = "1";
}

void TVodBaseFiler::NoDefaultsError() {
    throw EDefaultsNotSupported("This Filer implementation doesn't support reading with default values!");
}

// Gives a pointer the id that stands for it in the stream. Repeating the same pair is harmless,
// while an id already bound to another pointer throws. One pointer may have several ids;
// WritePointer then uses the one registered first.
void TVodBaseFiler::RegisterPointer(std::int32_t id, void* pointer) {
    for (const auto& node : FPointers) {
        if (node.first != id) continue;
        if (node.second == pointer) return;
        throw EDuplicatePointerId("You tried to register a duplicate pointer id: " + std::to_string(id));
    }
    FPointers.emplace_back(id, pointer);
}

TClass TVodBaseFiler::GetClassPrim(TObject*, std::uint16_t&) { QblExceptions::AbstractError("ReadClassPrim"); }

// Goes through the virtual GetClassPrim, so a descendant that overrides that one method serves
// both forms of ReadObject.
TClass TVodBaseFiler::ReadClassPrim(TObject* owner, std::uint16_t& version) { return GetClassPrim(owner, version); }

// Expects a non-null class, which ReadObject has checked. The returned interface holds the new
// instance.
Intf<IQblStreamable> TVodBaseFiler::CreateObject(TClass cls) {
    TObject* instance = cls->Create();
    Intf<IQblStreamable> result = instance->GetInterface<IQblStreamable>();
    if (!result) {
        // No interface reference exists on this path, so the instance has to be freed explicitly
        // before the throw.
        instance->Free();
        throw EInterfaceNotImplemented("Interface IQblStreamable not supported by " + std::string(cls->Name));
    }
    return result;
}

// Both forms of ReadObject end here, so nesting is counted in one place. If a step throws, the
// later ones are skipped, and the guard still restores the depth.
void TVodBaseFiler::ReadObjectPrim(IQblStreamable* obj, TObject* owner, std::uint16_t version) {
    TDepthGuard guard(FDepth);
    obj->BeforeLoad(this, owner, version);
    obj->LoadFromStream(this, owner, version);
    obj->AfterLoad(this, owner, version);
}

void TVodBaseFiler::OpenGroup(const std::string&, const std::vector<std::string>&, const std::vector<std::string>&) {
    QblExceptions::AbstractError("OpenGroup");
}

void TVodBaseFiler::WriteBooleanArray(const TBooleanDynArray& value, const std::string& name) {
    WriteStartList(static_cast<std::int32_t>(value.size()), name);
    // With the default WriteListItem on a binary stream, each item takes nine bytes: four for the
    // empty name's length, four for the value's length and one for the digit.
    for (bool b : value) WriteListItem(FBooleanStrings[b], std::string());
    WriteEndList();
}

void TVodBaseFiler::WriteIntegerArray(const TIntegerDynArray& value, const std::string& name, bool blankIfZero) {
    WriteStartList(static_cast<std::int32_t>(value.size()), name);
    // A zero stored as a single space is trimmed to an empty text by ReadIntegerArray and comes
    // back as 0.
    for (std::int32_t v : value) WriteListItem(blankIfZero && v == 0 ? std::string(" ") : IntToStr(v), std::string());
    WriteEndList();
}

void TVodBaseFiler::WriteDoubleArray(const TDoubleDynArray& value, const std::string& name, bool blankIfZero) {
    WriteStartList(static_cast<std::int32_t>(value.size()), name);
    // Negative zero also equals 0, so with blankIfZero it is stored as a space and read back as
    // positive zero.
    for (double d : value)
        WriteListItem(blankIfZero && d == 0 ? std::string(" ") : StreamTexts::DoubleToStrUS(d), std::string());
    WriteEndList();
}

void TVodBaseFiler::WriteCollection(ICollection* collection, TObject* owner, const std::string& name) {
    // The temporary interface lives until the end of the statement, so the raw pointer stays valid
    // during the call. A collection without IQblStreamable is passed on as null.
    WriteObject(Supports<IQblStreamable>(collection).get(), owner, name);
}

// Stores the name of the value, not its number, so renumbering the enum keeps old data readable
// but renaming a value doesn't.
void TVodBaseFiler::WriteEnum(const TTypeInfo* typeInfo, std::int32_t value, const std::string& name) {
    WriteString(TypeInfoNames::EnumName(typeInfo, value), name);
}

// The name comes before the value; ReadListItem depends on this order.
void TVodBaseFiler::WriteListItem(const std::string& value, const std::string& name) {
    VodStream30::WriteString(this, name);
    VodStream30::WriteString(this, value);
}

// Writes just the object's own data, and nothing for null. A descendant whose GetClassPrim reads a
// class id from the stream has to override this to put one in front.
void TVodBaseFiler::WriteObject(IQblStreamable* obj, TObject* owner, const std::string&) {
    if (obj) obj->SaveToStream(this, owner);
}

// Stores the registered id, since an address means nothing in another run. The pointer must be
// registered beforehand, and null is no exception.
void TVodBaseFiler::WritePointer(const void* value, const std::string& name) {
    for (const auto& node : FPointers) {
        if (node.second == value) {
            WriteInteger(node.first, name, false);
            return;
        }
    }
    throw EPointerNotRegistered("Program tried to store an unregistered pointer!");
}

void TVodBaseFiler::WriteStream(TStream*, const std::string&) { QblExceptions::AbstractError("WriteStream"); }

void TVodBaseFiler::WriteString(const std::string& value, const std::string&) { VodStream30::WriteString(this, value); }

// A null list is written like an empty one, with count 0. The items are bare strings without the
// name part of WriteListItem, as ReadStrings expects.
void TVodBaseFiler::WriteStringlist(TStrings* list, const std::string& name) {
    const int count = list ? list->Count() : 0;
    WriteStartList(count, name);
    for (int i = 0; i < count; ++i) VodStream30::WriteString(this, list->Strings(i));
    WriteEndList();
}

TBooleanDynArray TVodBaseFiler::ReadBooleanArray(const std::string& name, bool defaultItem) {
    CheckDefaults();
    TBooleanDynArray result;
    const std::int32_t count = ReadStartList(name);
    for (std::int32_t i = 0; i < count; ++i) {
        std::string item = ReadListItem();
        // The filer's own text for true is accepted directly; other texts go to StrToBoolDef with
        // defaultItem as the fallback.
        result.push_back(item == FBooleanStrings[true] || StreamTexts::StrToBoolDef(item, defaultItem));
    }
    ReadEndList();
    return result;
}

TIntegerDynArray TVodBaseFiler::ReadIntegerArray(const std::string& name, const TIntegerDynArray& defaultValue) {
    CheckDefaults();
    const std::int32_t count = ReadStartList(name);
    // A count of -1 selects the default, whereas 0 gives an empty array. This exit comes before
    // any item is read and skips ReadEndList.
    if (count == -1) return defaultValue;
    TIntegerDynArray result; // grown item by item: a damaged count must not allocate
    for (std::int32_t i = 0; i < count; ++i) {
        std::string item = StreamTexts::Trim(ReadListItem());
        result.push_back(item.empty() ? 0 : StreamTexts::StrToInt(item));
    }
    ReadEndList();
    return result;
}

TDoubleDynArray TVodBaseFiler::ReadDoubleArray(const std::string& name, double) {
    CheckDefaults();
    const std::int32_t count = ReadStartList(name);
    TDoubleDynArray result;
    // A count of -1 has no special meaning here: zero and negative counts both give an empty
    // array.
    for (std::int32_t i = 0; i < count; ++i) {
        std::string item = StreamTexts::Trim(ReadListItem());
        result.push_back(item.empty() ? 0 : StreamTexts::StrToDoubleUS(item));
    }
    ReadEndList();
    return result;
}

// Null when no class was found or when the object read doesn't support ICollection.
Intf<ICollection> TVodBaseFiler::ReadCollection(TObject* owner, const std::string& name, ICollection* defaultValue) {
    Intf<IQblStreamable> obj = ReadObject(owner, name, nullptr);
    return Supports<ICollection>(obj);
}

void TVodBaseFiler::ReadCollection(ICollection*, TObject*, const std::string&) {
    QblExceptions::AbstractError("ReadCollection");
}

std::int32_t TVodBaseFiler::ReadEnum(const TTypeInfo* typeInfo, const std::string& name, std::int32_t defaultValue) {
    CheckDefaults();
    const std::int32_t value = TypeInfoNames::EnumValue(typeInfo, VodStream30::ReadString(this));
    // A negative result from EnumValue marks a text it couldn't map, and the caller's default
    // takes its place.
    return value < 0 ? defaultValue : value;
}

// The name is read and dropped, because it precedes the value in the stream and must be consumed
// to reach it.
std::string TVodBaseFiler::ReadListItem() {
    std::string name, value;
    ReadListItem(name, value);
    return value;
}

void TVodBaseFiler::ReadListItem(std::string& name, std::string& value) {
    CheckDefaults();
    name = VodStream30::ReadString(this);
    value = VodStream30::ReadString(this);
}

// Creates the object from the class found in the stream. A null class ends the read with an empty
// result and loads no object data.
Intf<IQblStreamable> TVodBaseFiler::ReadObject(TObject* owner, const std::string&, IQblStreamable*) {
    CheckDefaults();
    std::uint16_t version = 0;
    TClass cls = ReadClassPrim(owner, version);
    if (!cls) return {};
    Intf<IQblStreamable> obj = CreateObject(cls);
    if (obj) {
        // Data of version 3 is refused by a class of version 2, before the object loads anything.
        // Older data is accepted, and its version is handed to the object so that it can interpret
        // the earlier layout.
        if (obj->GetClassVersion() < version)
            throw EVodStream("Version of \"" + obj->GetClassId() +
                             "\" being read is newer than this software knows how to support.");
        ReadObjectPrim(obj.get(), owner, version);
    }
    return obj;
}

void TVodBaseFiler::ReadObject(IQblStreamable* obj, TObject* owner, const std::string&) {
    CheckDefaults();
    // Returns before anything is read, so with a null object the stream position doesn't move.
    if (!obj) return;
    std::uint16_t version = 0;
    // Called for the version and to move past whatever the filer stores ahead of the object's
    // data; the returned class isn't used, as the instance already exists.
    GetClassPrim(owner, version);
    if (obj->GetClassVersion() < version)
        throw EVodStream("Version of \"" + obj->GetClassId() +
                         "\" being read is newer than this software knows how to support.");
    ReadObjectPrim(obj, owner, version);
}

// Translates a stored id back to the pointer registered for it in this run, so the same ids must
// be registered before reading. An unknown id gives null, whereas WritePointer throws for an
// unknown pointer.
void* TVodBaseFiler::ReadPointer(const std::string& name, void*) {
    CheckDefaults();
    const std::int32_t id = ReadInteger(name, 0);
    for (const auto& node : FPointers)
        if (node.first == id) return node.second;
    return nullptr;
}

std::int32_t TVodBaseFiler::ReadStartList(const std::string& name) {
    CheckDefaults();
    return ReadInteger(name, 0);
}

void TVodBaseFiler::ReadStream(TStream*, const std::string&) { QblExceptions::AbstractError("ReadStream"); }

// The caller owns the returned list. It is freed here only if filling it throws.
TStrings* TVodBaseFiler::ReadStringlist(const std::string& name) {
    auto* list = New<TStringList>();
    try {
        ReadStrings(list, name);
    } catch (...) {
        list->Free();
        throw;
    }
    return list;
}

void TVodBaseFiler::ReadStrings(TStrings* list, const std::string& name) {
    CheckDefaults();
    const std::int32_t count = ReadStartList(name);
    // A negative count leaves the list as it was; a count of 0 clears it.
    if (count < 0) return;
    list->Clear();
    for (std::int32_t i = 0; i < count; ++i) list->Add(VodStream30::ReadString(this));
}

std::string TVodBaseFiler::ReadString(const std::string&, const std::string&) {
    CheckDefaults();
    return VodStream30::ReadString(this);
}

// ---- TVodBaseStreamFiler

void TVodBaseStreamFiler::WriteExact(const void* buffer, std::int64_t count) { FStream->WriteBuffer(buffer, count); }

void TVodBaseStreamFiler::ReadExact(void* buffer, std::int64_t count) { FStream->ReadBuffer(buffer, count); }

void TVodBaseStreamFiler::Write(const void* buffer, std::int32_t count, const std::string&) {
    if (count > 0) FStream->Write(buffer, count);
}

void TVodBaseStreamFiler::WriteBoolean(bool value, const std::string&) {
    // Written as exactly 0 or 1, though ReadBoolean takes every nonzero byte as true.
    const std::uint8_t b = value ? 1 : 0;
    WriteExact(&b, 1);
}

void TVodBaseStreamFiler::WriteByte(std::uint8_t value, const std::string&) { WriteExact(&value, 1); }

void TVodBaseStreamFiler::WriteChar(char value, const std::string&) { WriteExact(&value, 1); }

void TVodBaseStreamFiler::WriteWord(std::uint16_t value, const std::string&) {
    std::uint8_t b[2];
    PutLE(b, value);
    WriteExact(b, 2);
}

void TVodBaseStreamFiler::WriteInteger(std::int32_t value, const std::string&, bool) {
    std::uint8_t b[4];
    PutLE(b, value);
    WriteExact(b, 4);
}

// Keeps the 32-bit pattern: 4294967295 goes out as -1, bytes FF FF FF FF, and ReadCardinal casts
// it back to the same value.
void TVodBaseStreamFiler::WriteCardinal(std::uint32_t value, const std::string& name, bool) {
    WriteInteger(static_cast<std::int32_t>(value), name, false);
}

void TVodBaseStreamFiler::WriteStartList(std::int32_t count, const std::string& name) { WriteInteger(count, name, false); }

void TVodBaseStreamFiler::WriteInt64(std::int64_t value, const std::string&, bool) {
    std::uint8_t b[8];
    PutLE(b, value);
    WriteExact(b, 8);
}

// The scaled integer is written unchanged, so no rounding through floating point takes place.
void TVodBaseStreamFiler::WriteCurrency(TCurrency value, const std::string& name) { WriteInt64(value.Scaled, name, false); }

void TVodBaseStreamFiler::WriteDouble(double value, const std::string& name, bool) {
    std::uint64_t bits;
    // Copies the bit pattern instead of converting the number, so the value returns bit for bit.
    // With IEEE 754 doubles, 1.0 is stored as 00 00 00 00 00 00 F0 3F.
    std::memcpy(&bits, &value, 8);
    WriteInt64(static_cast<std::int64_t>(bits), name, false);
}

void TVodBaseStreamFiler::WriteDateTime(double value, const std::string& name) { WriteDouble(value, name, false); }

// Takes ten bytes in the stream whatever the size of Extended in memory; ReadExtended must consume
// the same ten.
void TVodBaseStreamFiler::WriteExtended(Extended value, const std::string&, bool) {
    std::uint8_t b[10];
    StreamTexts::ExtendedToBytes(value, b);
    WriteExact(b, 10);
}

void TVodBaseStreamFiler::Read(void* buffer, std::int32_t count, const std::string&, const void*) {
    // Comes before any byte is consumed, so if this check throws, the stream position is
    // unchanged. It also runs when count is 0.
    CheckDefaults();
    if (count > 0) ReadExact(buffer, count);
}

bool TVodBaseStreamFiler::ReadBoolean(const std::string&, bool) {
    CheckDefaults();
    std::uint8_t b;
    ReadExact(&b, 1);
    return b != 0;
}

std::uint8_t TVodBaseStreamFiler::ReadByte(const std::string&, std::uint8_t) {
    CheckDefaults();
    std::uint8_t b;
    ReadExact(&b, 1);
    return b;
}

char TVodBaseStreamFiler::ReadChar(const std::string&, char) {
    CheckDefaults();
    char c;
    ReadExact(&c, 1);
    return c;
}

std::uint16_t TVodBaseStreamFiler::ReadWord(const std::string&, std::uint16_t) {
    CheckDefaults();
    std::uint8_t b[2];
    ReadExact(b, 2);
    return GetLE<std::uint16_t>(b);
}

std::int32_t TVodBaseStreamFiler::ReadInteger(const std::string&, std::int32_t) {
    CheckDefaults();
    std::uint8_t b[4];
    ReadExact(b, 4);
    return GetLE<std::int32_t>(b);
}

// Needs no CheckDefaults of its own, since ReadInteger makes that call; ReadCurrency and
// ReadDouble rely on ReadInt64 in the same way.
std::uint32_t TVodBaseStreamFiler::ReadCardinal(const std::string& name, std::uint32_t) {
    return static_cast<std::uint32_t>(ReadInteger(name, 0));
}

std::int64_t TVodBaseStreamFiler::ReadInt64(const std::string&, std::int64_t) {
    CheckDefaults();
    std::uint8_t b[8];
    ReadExact(b, 8);
    return GetLE<std::int64_t>(b);
}

TCurrency TVodBaseStreamFiler::ReadCurrency(const std::string& name, TCurrency) { return TCurrency{ReadInt64(name, 0)}; }

double TVodBaseStreamFiler::ReadDouble(const std::string& name, double) {
    // The unsigned integer is just a carrier for the eight bytes, and memcpy reinterprets them as
    // a double without breaking the aliasing rules.
    const auto bits = static_cast<std::uint64_t>(ReadInt64(name, 0));
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

double TVodBaseStreamFiler::ReadDateTime(const std::string& name, double) { return ReadDouble(name, 0); }

Extended TVodBaseStreamFiler::ReadExtended(const std::string&, Extended) {
    CheckDefaults();
    std::uint8_t b[10];
    ReadExact(b, 10);
    return StreamTexts::BytesToExtended(b);
}

} // namespace BaseRuntime
