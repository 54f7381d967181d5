/*
 * Lets a test save an object into a plain vector of entries, compare or alter that vector, and
 * load an object from it again. The writer only appends, and the reader walks the entries with one
 * index, so an object has to read its values in the order in which it wrote them. The Boolean,
 * char, integer and string reads look at the kind of the next entry first and return their
 * default, without moving on, when it differs; other supported reads of values take the entry they
 * need or throw. Objects nest because both sides hand themselves to the object, which calls back
 * into the same stream.
 */
#pragma once
// A recording stream writer and a reader that plays a recording back, for testing how objects stream themselves
// before the real writers and readers exist. Every value becomes one entry (kind, name, value); objects are
// framed by "object" and "end" entries and made again by class name when read. A "damaged" entry fails to read.

#include "foundation/base/streams/intSerializer.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace StreamFakes {

// The defaulted comparison covers all three strings, so comparing a whole recording with an
// expected one also catches a changed name or a changed order.
struct Entry {
    std::string Kind;
    std::string Name;
    std::string Value;
    friend bool operator==(const Entry&, const Entry&) = default;
};
using Recording = std::vector<Entry>;

// Being noreturn, it lets an override that has to return a value consist of this call alone.
[[noreturn]] inline void Unsupported(const char* what) {
    throw Rtl::Exception(std::string("not supported by the recording fake: ") + what);
}

// All integer widths share the kind "int", so a recording does not tell a byte from an Int64.
// Groups, doubles and enums can be recorded and compared, but no read of TPlaybackReader takes
// their entries, so an object that writes them cannot be loaded back from here.
class TRecordingWriter : public Rtl::TInterfacedObject, public BaseRuntime::IQblStreamWriter {
    TN_CLASS(TRecordingWriter, Rtl::TInterfacedObject, BaseRuntime::IQblStreamWriter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Recording Entries;

    void CloseGroup() override { Entries.push_back({"closegroup", "", ""}); }
    Rtl::Intf<BaseRuntime::IQblStreamErrorLog> GetErrorLog() override { return {}; }
    BaseRuntime::TQblStreamOptions GetOptions() override { return FOptions; }
    void ExcludeOptions(BaseRuntime::TQblStreamOptions o) override { FOptions &= ~o; }
    std::string GetBooleanFalseString() override { return "False"; }
    std::string GetBooleanTrueString() override { return "True"; }
    void IncludeOptions(BaseRuntime::TQblStreamOptions o) override { FOptions |= o; }
    void OpenGroup(const std::string& name) override { Entries.push_back({"group", name, ""}); }
    // Both string vectors are dropped; the entry is the same as that of the short form.
    void OpenGroup(const std::string& name, const std::vector<std::string>&, const std::vector<std::string>&) override {
        Entries.push_back({"group", name, ""});
    }
    // All the bits asked for must be set: with options 1, asking for 3 gives false, and asking for
    // 0 gives true.
    bool OptionsAreSet(BaseRuntime::TQblStreamOptions o) override { return (FOptions & o) == o; }
    void SetBooleanFalseString(const std::string&) override {}
    void SetBooleanTrueString(const std::string&) override {}
    void SetOptions(BaseRuntime::TQblStreamOptions o) override { FOptions = o; }
    // The bytes are copied, zeros included, so the buffer may change after the call. The count
    // must not be negative, as the cast would turn it into a huge size.
    void Write(const void* buffer, std::int32_t count, const std::string& name) override {
        Entries.push_back({"bytes", name, std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(count))});
    }
    void WriteBoolean(bool value, const std::string& name) override { Add("bool", name, value ? "1" : "0"); }
    void WriteBooleanArray(const BaseRuntime::TBooleanDynArray&, const std::string&) override { Unsupported("WriteBooleanArray"); }
    void WriteByte(std::uint8_t value, const std::string& name) override { Add("int", name, std::to_string(value)); }
    void WriteCardinal(std::uint32_t value, const std::string& name, bool) override { Add("int", name, std::to_string(value)); }
    void WriteChar(char value, const std::string& name) override { Add("char", name, std::string(1, value)); }
    void WriteCollection(BaseRuntime::ICollection*, Rtl::TObject*, const std::string&) override { Unsupported("WriteCollection"); }
    void WriteCurrency(BaseRuntime::TCurrency, const std::string&) override { Unsupported("WriteCurrency"); }
    void WriteDate(double, const std::string&) override { Unsupported("WriteDate"); }
    void WriteDateTime(double, const std::string&) override { Unsupported("WriteDateTime"); }
    // Seventeen significant digits keep different finite doubles apart in the recording; the price
    // is that 0.1 appears as 0.10000000000000001.
    void WriteDouble(double value, const std::string& name, bool) override {
        std::ostringstream text;
        text.precision(17);
        text << value;
        Add("double", name, text.str());
    }
    void WriteDoubleArray(const BaseRuntime::TDoubleDynArray&, const std::string&, bool) override { Unsupported("WriteDoubleArray"); }
    void WriteEndList() override { Entries.push_back({"endlist", "", ""}); }
    void WriteEnum(const Rtl::TTypeInfo* typeInfo, std::int32_t value, const std::string& name) override {
        Add("enum", name, Rtl::GetEnumName(typeInfo, value));
    }
    void WriteExtended(BaseRuntime::Extended, const std::string&, bool) override { Unsupported("WriteExtended"); }
    void WriteInteger(std::int32_t value, const std::string& name, bool blankIfZero) override {
        // A blanked zero is recorded as an empty value, which ReadInteger turns back into 0. The
        // writers of the other integer widths ignore their flag and record "0".
        Add("int", name, blankIfZero && value == 0 ? "" : std::to_string(value));
    }
    void WriteIntegerArray(const BaseRuntime::TIntegerDynArray&, const std::string&, bool) override { Unsupported("WriteIntegerArray"); }
    void WriteListItem(const std::string& value, const std::string& name) override { Add("item", name, value); }
    void WritePointer(const void*, const std::string&) override { Unsupported("WritePointer"); }
    // The count is recorded as given and not checked against the items that follow.
    void WriteStartList(std::int32_t count, const std::string& name) override { Add("list", name, std::to_string(count)); }
    void WriteStream(Rtl::TStream*, const std::string&) override { Unsupported("WriteStream"); }
    void WriteString(const std::string& value, const std::string& name) override { Add("string", name, value); }
    void WriteStringlist(Rtl::TStrings*, const std::string&) override { Unsupported("WriteStringlist"); }
    void WriteObject(BaseRuntime::IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) override {
        // A null object gets a kind of its own without an "end", so ReadObject can tell it from an
        // object that wrote nothing.
        if (!obj) {
            Add("nil", name, "");
            return;
        }
        // Class and version share one value: version 3 of TFoo becomes "TFoo:3", which ReadObject
        // splits again at the first colon.
        Add("object", name, obj->GetClassId() + ":" + std::to_string(obj->GetClassVersion()));
        // Whatever the object writes, nested objects included, lands between the two framing
        // entries. If it throws, the frame stays without its "end".
        obj->SaveToStream(this, owner);
        Add("end", name, "");
    }
    void WriteWord(std::uint16_t value, const std::string& name) override { Add("int", name, std::to_string(value)); }
    void WriteInt64(std::int64_t value, const std::string& name, bool) override { Add("int", name, std::to_string(value)); }

private:
    void Add(const char* kind, const std::string& name, std::string value) { Entries.push_back({kind, name, std::move(value)}); }
    BaseRuntime::TQblStreamOptions FOptions = 0;
};

// Matching goes by kind; just HasName and ReadStartList compare names, so a value written under
// another name is still accepted. With an "int" entry of 5 next, ReadInteger returns 5 and moves
// on; with a "string" entry next it returns its default and stays.
class TPlaybackReader : public Rtl::TInterfacedObject, public BaseRuntime::IQblStreamReader {
    TN_CLASS(TPlaybackReader, Rtl::TInterfacedObject, BaseRuntime::IQblStreamReader)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TPlaybackReader(Recording entries = {}) : Entries(std::move(entries)) {}
    Recording Entries;
    // Index of the entry to be read next; it equals the size of Entries once everything has been
    // consumed.
    std::size_t Next = 0;
    // The owners handed to the objects' load operations, in order.
    std::vector<Rtl::TObject*> Owners;

    Rtl::Intf<BaseRuntime::IQblStreamErrorLog> GetErrorLog() override { return {}; }
    // The reader reports no options whatever is set on it, so loading code sees an empty set
    // throughout.
    BaseRuntime::TQblStreamOptions GetOptions() override { return 0; }
    bool GetUseDefaults() override { return true; }
    void ExcludeOptions(BaseRuntime::TQblStreamOptions) override {}
    std::string GetBooleanFalseString() override { return "False"; }
    std::string GetBooleanTrueString() override { return "True"; }
    bool HasName(const std::string& name) override { return Peek() && Peek()->Name == name; }
    void IncludeOptions(BaseRuntime::TQblStreamOptions) override {}
    bool OptionsAreSet(BaseRuntime::TQblStreamOptions) override { return false; }
    void Read(void* buffer, std::int32_t count, const std::string& name, const void* defaultValue) override {
        // Neither the name nor the default is used: a missing "bytes" entry is an error here.
        const Entry& e = Take("bytes");
        // Checked before the copy, so that an entry of another length can neither overrun the
        // buffer nor leave part of it unset. The entry is already consumed when this throws.
        if (e.Value.size() != static_cast<std::size_t>(count)) throw Rtl::EReadError("wrong item size");
        std::memcpy(buffer, e.Value.data(), e.Value.size());
    }
    bool ReadBoolean(const std::string& name, bool d) override { return Has("bool") ? Take("bool").Value == "1" : d; }
    BaseRuntime::TBooleanDynArray ReadBooleanArray(const std::string&, bool) override { Unsupported("ReadBooleanArray"); }
    std::uint8_t ReadByte(const std::string& name, std::uint8_t d) override {
        // Since the integer widths share a kind, a larger number can arrive here; the cast keeps
        // its low eight bits, so 300 is read as 44.
        return Has("int") ? static_cast<std::uint8_t>(std::stoi(Take("int").Value)) : d;
    }
    std::uint32_t ReadCardinal(const std::string& name, std::uint32_t d) override {
        return Has("int") ? static_cast<std::uint32_t>(std::stoul(Take("int").Value)) : d;
    }
    char ReadChar(const std::string& name, char d) override { return Has("char") ? Take("char").Value[0] : d; }
    Rtl::Intf<BaseRuntime::ICollection> ReadCollection(Rtl::TObject*, const std::string&, BaseRuntime::ICollection*) override {
        Unsupported("ReadCollection");
    }
    void ReadCollection(BaseRuntime::ICollection*, Rtl::TObject*, const std::string&) override { Unsupported("ReadCollection"); }
    BaseRuntime::TCurrency ReadCurrency(const std::string&, BaseRuntime::TCurrency) override { Unsupported("ReadCurrency"); }
    double ReadDateTime(const std::string&, double) override { Unsupported("ReadDateTime"); }
    double ReadDouble(const std::string&, double) override { Unsupported("ReadDouble"); }
    BaseRuntime::TDoubleDynArray ReadDoubleArray(const std::string&, double) override { Unsupported("ReadDoubleArray"); }
    // Leaves the list that ReadStartList found; nothing when it found none.
    void ReadEndList() override {
        // ReadStartList returns -1 without opening anything, so a caller may call this in either
        // case outside a list.
        if (FListDepth == 0) return;
        Take("endlist");
        --FListDepth;
    }
    std::int32_t ReadEnum(const Rtl::TTypeInfo*, const std::string&, std::int32_t) override { Unsupported("ReadEnum"); }
    BaseRuntime::Extended ReadExtended(const std::string&, BaseRuntime::Extended) override { Unsupported("ReadExtended"); }
    std::int64_t ReadInt64(const std::string& name, std::int64_t d) override { return Has("int") ? std::stoll(Take("int").Value) : d; }
    std::int32_t ReadInteger(const std::string& name, std::int32_t d) override {
        if (!Has("int")) return d;
        const Entry& e = Take("int");
        // An empty value is the zero that WriteInteger blanked; std::stoi would throw on it.
        return e.Value.empty() ? 0 : std::stoi(e.Value);
    }
    BaseRuntime::TIntegerDynArray ReadIntegerArray(const std::string&, const BaseRuntime::TIntegerDynArray&) override {
        Unsupported("ReadIntegerArray");
    }
    // There is no default: after the last item the next entry is "endlist" and this throws, so
    // callers should go by the count from ReadStartList.
    std::string ReadListItem() override { return Take("item").Value; }
    void ReadListItem(std::string& name, std::string& value) override {
        const Entry& e = Take("item");
        name = e.Name;
        value = e.Value;
    }
    Rtl::Intf<BaseRuntime::IQblStreamable> ReadObject(Rtl::TObject* owner, const std::string& name,
                                                     BaseRuntime::IQblStreamable* defaultValue) override {
        // A recorded null comes back as an empty reference. The default is not used; if neither
        // "nil" nor "object" is next, Take throws.
        if (Has("nil")) {
            Take("nil");
            return {};
        }
        const Entry& e = Take("object");
        const std::string id = e.Value.substr(0, e.Value.find(':'));
        // Without a colon, find gives npos and adding 1 wraps to 0, so std::stoi gets the whole
        // text and throws on a plain class name.
        const auto version = static_cast<std::uint16_t>(std::stoi(e.Value.substr(e.Value.find(':') + 1)));
        Rtl::TObject* instance = Rtl::FindClass(id)->Create();
        Rtl::Intf<BaseRuntime::IQblStreamable> obj = instance->GetInterface<BaseRuntime::IQblStreamable>();
        if (!obj) {
            // No interface reference holds the instance at this point, so it has to be freed by
            // hand before the throw.
            instance->Free();
            throw Rtl::EReadError("class " + id + " cannot stream itself");
        }
        Load(obj.get(), owner, version);
        return obj;
    }
    // Loads into an object the caller already has. The recorded class is not compared with it,
    // just the version is used, and a "nil" entry is an error.
    void ReadObject(BaseRuntime::IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) override {
        const Entry& e = Take("object");
        Load(obj, owner, static_cast<std::uint16_t>(std::stoi(e.Value.substr(e.Value.find(':') + 1))));
    }
    void* ReadPointer(const std::string&, void*) override { Unsupported("ReadPointer"); }
    std::int32_t ReadStartList(const std::string& name) override {
        // Unlike the scalar reads this one also checks the name, so an absent list is told from
        // another list in its place. On -1 nothing is consumed; an empty list gives 0 and still
        // has its "endlist" to be read.
        if (!Has("list") || Peek()->Name != name) return -1;
        std::int32_t n = std::stoi(Take("list").Value);
        ++FListDepth;
        return n;
    }
    void ReadStream(Rtl::TStream*, const std::string&) override { Unsupported("ReadStream"); }
    std::string ReadString(const std::string& name, const std::string& d) override { return Has("string") ? Take("string").Value : d; }
    Rtl::TStrings* ReadStringlist(const std::string&) override { Unsupported("ReadStringlist"); }
    void ReadStrings(Rtl::TStrings*, const std::string&) override { Unsupported("ReadStrings"); }
    std::uint16_t ReadWord(const std::string& name, std::uint16_t d) override {
        return Has("int") ? static_cast<std::uint16_t>(std::stoi(Take("int").Value)) : d;
    }
    void SetBooleanFalseString(const std::string&) override {}
    void SetBooleanTrueString(const std::string&) override {}
    void SetOptions(BaseRuntime::TQblStreamOptions) override {}
    void SetUseDefaults(bool) override {}

private:
    // Lists opened by ReadStartList and not yet left by ReadEndList.
    int FListDepth = 0;
    const Entry* Peek() const { return Next < Entries.size() ? &Entries[Next] : nullptr; }
    bool Has(const char* kind) const { return Peek() && Peek()->Kind == kind; }
    // Returns the next entry and steps past it, or throws when its kind is another one or the
    // recording has ended. The reference points into Entries and holds only while that vector is
    // not changed.
    const Entry& Take(const char* kind) {
        const Entry* e = Peek();
        if (e && e->Kind == "damaged") {
            // Stepping past the damaged entry first lets a caller that catches the error go on
            // with the one after it. A wrong kind, in contrast, leaves the index where it was.
            ++Next;
            throw Rtl::EReadError("damaged entry");
        }
        if (!e || e->Kind != kind) throw Rtl::EReadError(std::string("expected ") + kind);
        ++Next;
        return *e;
    }
    // Runs the three load steps in their fixed order, all with the recorded version; the "object"
    // entry must have been taken already.
    void Load(BaseRuntime::IQblStreamable* obj, Rtl::TObject* owner, std::uint16_t version) {
        // Noted before the object reads anything, so an outer object's owner precedes those of its
        // nested objects and is kept even if loading fails.
        Owners.push_back(owner);
        obj->BeforeLoad(this, owner, version);
        obj->LoadFromStream(this, owner, version);
        obj->AfterLoad(this, owner, version);
        // Proves that the object read all it had written: if it saved two values and loaded one,
        // the second is still next and this throws "expected end".
        Take("end");
    }
};

} // namespace StreamFakes
