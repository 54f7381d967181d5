/*
 * Streams objects in two layers: the abstract base holds the composite values (arrays, lists,
 * objects, pointers, strings) together with the options and the pointer registry, while the
 * derived class supplies the primitives and moves them over FStream. Names are accepted only to
 * satisfy the shared interfaces, so a reader has to make the same calls, with the same types, in
 * the same order as the writer. SetStream comes before the first value, and pointer ids are
 * registered before pointers are streamed. One instance implements both directions, so options,
 * registry and nesting depth are shared between them.
 */
#pragma once
// The binary object stream: one object that is both writer and reader, writing every value as little-endian
// bytes on a platform stream, read back strictly in the order written; keys are not stored and there are no
// defaults. Pointers travel as ids of a registry.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/base/streams/intSerializer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace BaseRuntime {

// The three exceptions below derive from this one, so a handler for EVodStream also catches
// duplicate ids, unknown pointers and refused defaults.
TN_DECLARE_EXCEPTION(EVodStream, Rtl::Exception);
TN_DECLARE_EXCEPTION(EDuplicatePointerId, EVodStream);
TN_DECLARE_EXCEPTION(EPointerNotRegistered, EVodStream);
TN_DECLARE_EXCEPTION(EDefaultsNotSupported, EVodStream);

class TVodBaseFiler : public TIntfPersistent, public IQblStreamWriter, public IQblStreamReader {
    TN_CLASS(TVodBaseFiler, TIntfPersistent, IQblStreamWriter, IQblStreamReader)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    // Objects nested deeper than this in a stream are refused: damaged input must not exhaust the stack.
    static constexpr int MaxObjectDepth = 256;

    // An address has no meaning in another run, so the writing and the reading side must register
    // matching objects under the same id before a pointer to them is streamed.
    void RegisterPointer(std::int32_t id, void* pointer);
    // Being noreturn, it can leave only by an exception, so a caller needs no return value or
    // further branch after it.
    [[noreturn]] void NoDefaultsError();

    // The version is a reference because one call has to yield two results, the class and the
    // version that goes with it.
    virtual Rtl::TClass GetClassPrim(Rtl::TObject* owner, std::uint16_t& version);
    virtual Rtl::TClass ReadClassPrim(Rtl::TObject* owner, std::uint16_t& version);
    virtual Rtl::Intf<IQblStreamable> CreateObject(Rtl::TClass cls);
    virtual void ReadObjectPrim(IQblStreamable* obj, Rtl::TObject* owner, std::uint16_t version);

    // Common to both interfaces
    Rtl::Intf<IQblStreamErrorLog> GetErrorLog() override { return {}; }
    TQblStreamOptions GetOptions() override { return FOptions; }
    // Clears just the given bits: with 0b0111 set, excluding 0b0010 leaves 0b0101, and bits that
    // were not set stay as they are.
    void ExcludeOptions(TQblStreamOptions options) override { FOptions &= ~options; }
    void IncludeOptions(TQblStreamOptions options) override { FOptions |= options; }
    // Answers false whatever FOptions holds, so a streamable that branches on an option takes its
    // "not set" path with this filer; GetOptions still returns the stored bits.
    bool OptionsAreSet(TQblStreamOptions) override { return false; }
    void SetOptions(TQblStreamOptions options) override { FOptions = options; }
    std::string GetBooleanFalseString() override { return FBooleanStrings[false]; }
    std::string GetBooleanTrueString() override { return FBooleanStrings[true]; }
    void SetBooleanFalseString(const std::string& value) override { FBooleanStrings[false] = value; }
    void SetBooleanTrueString(const std::string& value) override { FBooleanStrings[true] = value; }
    bool GetUseDefaults() override { return FUseDefaults; }
    void SetUseDefaults(bool value) override { FUseDefaults = value; }

    // IQblStreamWriter
    void CloseGroup() override {}
    // Forwards with empty attribute lists, so a subclass changes both forms by overriding the
    // longer one.
    void OpenGroup(const std::string& name) override { OpenGroup(name, {}, {}); }
    void OpenGroup(const std::string& name, const std::vector<std::string>& attrNames,
                   const std::vector<std::string>& attrValues) override;
    void WriteBooleanArray(const TBooleanDynArray& value, const std::string& name) override;
    void WriteCollection(ICollection* collection, Rtl::TObject* owner, const std::string& name) override;
    // A date takes exactly the form of a date with time. The reader interface has no separate date
    // call, so it comes back through ReadDateTime.
    void WriteDate(double value, const std::string& name) override { WriteDateTime(value, name); }
    void WriteDoubleArray(const TDoubleDynArray& value, const std::string& name, bool blankIfZero = false) override;
    // Nothing marks the end of a list; the reader has to rely on the count passed to
    // WriteStartList, which therefore must equal the number of items that follow.
    void WriteEndList() override {}
    void WriteEnum(const Rtl::TTypeInfo* typeInfo, std::int32_t value, const std::string& name) override;
    void WriteIntegerArray(const TIntegerDynArray& value, const std::string& name, bool blankIfZero = false) override;
    void WriteListItem(const std::string& value, const std::string& name) override;
    void WriteObject(IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) override;
    void WritePointer(const void* value, const std::string& name) override;
    void WriteStream(Rtl::TStream* stream, const std::string& name) override;
    void WriteStringlist(Rtl::TStrings* list, const std::string& name) override;

    // IQblStreamReader
    bool HasName(const std::string&) override { return true; }
    TBooleanDynArray ReadBooleanArray(const std::string& name, bool defaultItem) override;
    Rtl::Intf<ICollection> ReadCollection(Rtl::TObject* owner, const std::string& name,
                                          ICollection* defaultValue) override;
    // Fills a collection the caller already has, whereas the overload above returns one.
    void ReadCollection(ICollection* collection, Rtl::TObject* owner, const std::string& name) override;
    TDoubleDynArray ReadDoubleArray(const std::string& name, double defaultValue) override;
    // Consumes no bytes, matching WriteEndList; reading something here would shift each later
    // value.
    void ReadEndList() override {}
    std::int32_t ReadEnum(const Rtl::TTypeInfo* typeInfo, const std::string& name, std::int32_t defaultValue) override;
    TIntegerDynArray ReadIntegerArray(const std::string& name, const TIntegerDynArray& defaultValue) override;
    std::string ReadListItem() override;
    void ReadListItem(std::string& name, std::string& value) override;
    Rtl::Intf<IQblStreamable> ReadObject(Rtl::TObject* owner, const std::string& name,
                                         IQblStreamable* defaultValue) override;
    void ReadObject(IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) override;
    void* ReadPointer(const std::string& name, void* defaultValue) override;
    std::int32_t ReadStartList(const std::string& name) override;
    void ReadStream(Rtl::TStream* stream, const std::string& name) override;
    Rtl::TStrings* ReadStringlist(const std::string& name) override;
    void ReadStrings(Rtl::TStrings* list, const std::string& name) override;
    std::string ReadString(const std::string& name, const std::string& defaultValue) override;
    void WriteString(const std::string& value, const std::string& name) override;

    void Constructed() override;

protected:
    // A stream without keys cannot tell a missing value from the next one, so a default could not
    // be applied at the right place. The switch is off at the start, and then this check passes.
    void CheckDefaults() {
        if (FUseDefaults) NoDefaultsError();
    }

    // Pairs of id and address. The pointers are untyped and not owned, so a registered object has
    // to outlive its use through this filer.
    std::vector<std::pair<std::int32_t, void*>> FPointers;
    bool FUseDefaults = false;
    TBooleanStrings FBooleanStrings;
    TQblStreamOptions FOptions = 0;
    // The current nesting level, held against MaxObjectDepth. It must drop again whenever an
    // object is left, also by an exception; otherwise 300 sibling items at level 2 would add up
    // past the limit of 256 although none is deeply nested.
    int FDepth = 0;
};

// Writes and reads the values on a borrowed platform stream.
class TVodBaseStreamFiler : public TVodBaseFiler {
    TN_CLASS(TVodBaseStreamFiler, TVodBaseFiler)
public:
    Rtl::TStream* Stream() const { return FStream; }
    // Only swaps the pointer: the former stream is not freed, and options, defaults switch and
    // pointer registry carry over to the new one. The caller keeps the stream alive while values
    // are moved.
    void SetStream(Rtl::TStream* stream) { FStream = stream; }

    // The reader passes its own count to Read, so both sides must agree on the size of a raw
    // block.
    void Write(const void* buffer, std::int32_t count, const std::string& name) override;
    void WriteBoolean(bool value, const std::string& name) override;
    void WriteByte(std::uint8_t value, const std::string& name) override;
    // In a format read by position, leaving a zero out because of blankIfZero would make the
    // reader take the next value's bytes in its place.
    void WriteCardinal(std::uint32_t value, const std::string& name, bool blankIfZero = false) override;
    void WriteChar(char value, const std::string& name) override;
    void WriteCurrency(TCurrency value, const std::string& name) override;
    void WriteDateTime(double value, const std::string& name) override;
    void WriteDouble(double value, const std::string& name, bool blankIfZero = false) override;
    // The size and padding of long double differ between compilers, so copying its memory as it
    // stands would not give a portable layout.
    void WriteExtended(Extended value, const std::string& name, bool blankIfZero = false) override;
    void WriteInt64(std::int64_t value, const std::string& name, bool blankIfZero = false) override;
    void WriteInteger(std::int32_t value, const std::string& name, bool blankIfZero = false) override;
    void WriteStartList(std::int32_t count, const std::string& name) override;
    void WriteWord(std::uint16_t value, const std::string& name) override;

    void Read(void* buffer, std::int32_t count, const std::string& name, const void* defaultValue) override;
    bool ReadBoolean(const std::string& name, bool defaultValue) override;
    std::uint8_t ReadByte(const std::string& name, std::uint8_t defaultValue) override;
    std::uint32_t ReadCardinal(const std::string& name, std::uint32_t defaultValue) override;
    char ReadChar(const std::string& name, char defaultValue) override;
    TCurrency ReadCurrency(const std::string& name, TCurrency defaultValue) override;
    double ReadDateTime(const std::string& name, double defaultValue) override;
    double ReadDouble(const std::string& name, double defaultValue) override;
    Extended ReadExtended(const std::string& name, Extended defaultValue) override;
    std::int64_t ReadInt64(const std::string& name, std::int64_t defaultValue) override;
    std::int32_t ReadInteger(const std::string& name, std::int32_t defaultValue) override;
    std::uint16_t ReadWord(const std::string& name, std::uint16_t defaultValue) override;

protected:
    // The count is 64-bit, wider than the one Write takes, so a length computed from a container
    // size need not be narrowed first.
    void WriteExact(const void* buffer, std::int64_t count);
    void ReadExact(void* buffer, std::int64_t count);
    // Null until SetStream is called, and never deleted through this class as shown here; it
    // belongs to whoever set it.
    Rtl::TStream* FStream = nullptr;
};

namespace VodStream30 {
// A 32-bit length and the bytes. Reading refuses lengths above 9999 as a damaged stream (assertion failure).
std::string ReadString(IQblStreamReader* reader);
// The length counts bytes, not characters: a UTF-8 "ä" takes two. Keep texts to 9999 bytes or
// fewer, since the matching ReadString accepts no more. Working through the interface, the pair is
// not tied to one filer class.
void WriteString(IQblStreamWriter* writer, const std::string& text);
} // namespace VodStream30

} // namespace BaseRuntime
