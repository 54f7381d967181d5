#pragma once
// The component stream: the binary form in which components keep their published properties and the values they
// define themselves (DefineProperties). Each value is a one-byte tag followed by its data, little-endian:
//
//   0 end of a list     1 list begin      2 8-bit integer   3 16-bit integer   4 32-bit integer
//   5 80-bit float      6 short string    7 identifier      8 False            9 True
//   10 binary block     11 set            12 long string    13 nil             14 collection
//   15 32-bit float     16 currency       17 date-time      18 wide string     19 64-bit integer
//   20 UTF-8 string
//
// A short string is one length byte and the bytes; long, UTF-8 and binary values have a 4-byte length; a wide
// string a 4-byte count of UTF-16 units; a set the names of its members as short strings ended by an empty one.
//
// A component is written as its class name and name (short strings without tag), its properties (each a name as
// a short string and a value) ended by 0, then the components it owns, ended by 0. A property equal to its
// declared default, an empty string, a zero float and a missing object are left out; with an ancestor (the same
// object of an inherited form) every value equal to the ancestor's is left out. A persistent object held by a
// property is written as the values of its own properties, named "<property>.<sub-property>". A component held
// by a property is written as its name (an identifier), and found again by name when the stream has been read.
// Text in the program is UTF-8; wide strings are converted on the way.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Rtl {

enum TValueType : std::uint8_t {
    vaNull,
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaLString,
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,
    vaDate,
    vaWString,
    vaInt64,
    vaUTF8String
};

class TReader;
class TWriter;
using TReaderProc = std::function<void(TReader& reader)>;
using TWriterProc = std::function<void(TWriter& writer)>;
using TStreamProc = std::function<void(TStream& stream)>;

class TFiler : public TObject {
    TN_CLASS(TFiler, TObject)
public:
    explicit TFiler(TStream* stream) : FStream(stream) {}
    TStream* Stream() const { return FStream; }

    // The object of the inherited form that the one being written descends from, or null. A DefineProperties
    // compares its values with it to decide whether they need writing.
    TPersistent* Ancestor = nullptr;
    // The component whose stream this is.
    TComponent* Root = nullptr;

    // A value of the object's own: written (when hasData) or read (when the stream names it) by the procedures.
    virtual void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                                bool hasData) = 0;
    // The same for a block of bytes, stored as a binary value.
    virtual void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                      const TStreamProc& writeData, bool hasData) = 0;

protected:
    TStream* FStream;
};

class TWriter : public TFiler {
    TN_CLASS(TWriter, TFiler)
public:
    using TFiler::TFiler;

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData, const TStreamProc& writeData,
                              bool hasData) override;

    // The smallest integer tag that holds the value.
    void WriteInteger(std::int64_t value);
    void WriteBoolean(bool value);
    // A short string up to 255 bytes, a long string above.
    void WriteString(std::string_view value);
    // UTF-8 text stored as UTF-16.
    void WriteWideString(std::string_view utf8);
    void WriteUTF8Str(std::string_view value);
    void WriteFloat(long double value);
    void WriteSingle(float value);
    // The value times 10000, as 64 bits.
    void WriteCurrency(std::int64_t scaled);
    void WriteDate(double value);
    // "False", "True", "nil" and "Null" become their own tags; any other text an identifier.
    void WriteIdent(std::string_view ident);
    void WriteSet(PTypeInfo setType, std::uint32_t bits);
    void WriteBinary(const void* data, std::int32_t size);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    // A property's name (with the prefix of the persistent objects being written) as a short string.
    void WritePropName(std::string_view name);

    // The published properties of the object, then what its DefineProperties adds.
    void WriteProperties(TPersistent* instance);
    // The component's header, its properties and the components it owns (see above).
    void WriteComponent(TComponent* component);
    // Writes Root's stream; ancestor: the inherited form's root, or null.
    void WriteRootComponent(TComponent* root, TComponent* ancestor = nullptr);

    void WriteValue(TValueType value);
    // One length byte and at most 255 bytes, no tag.
    void WriteStr(std::string_view value);

private:
    void Write(const void* data, std::int64_t size) { FStream->WriteBuffer(data, size); }
    void WriteLittle(std::uint64_t value, int bytes);
    void WriteProperty(TPersistent* instance, const TPropInfo& prop);
    std::string FPropPath;
};

TN_DECLARE_EXCEPTION(EFilerError, EStreamError);

class TReader : public TFiler {
    TN_CLASS(TReader, TFiler)
public:
    using TFiler::TFiler;

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData, const TStreamProc& writeData,
                              bool hasData) override;

    // The tag of the next value, without taking it.
    TValueType NextValue();
    TValueType ReadValue();
    // Whether the next value ends a list.
    // The next byte ends the list; it may also be the length of a property's name, which is no value tag.
    bool EndOfList();
    void ReadListBegin() { CheckValue(vaList); }
    void ReadListEnd() { CheckValue(vaNull); }

    // Each raises EReadError "Invalid property value" for a value of another kind.
    std::int32_t ReadInteger(); // 8-, 16- and 32-bit integers, and 64-bit ones that fit
    std::int64_t ReadInt64();
    bool ReadBoolean();
    std::string ReadString(); // every string tag; wide strings as UTF-8
    std::string ReadWideString() { return ReadString(); }
    long double ReadFloat(); // 80-bit floats, and integers
    float ReadSingle();
    std::int64_t ReadCurrency();
    double ReadDate();
    std::string ReadIdent(); // identifiers and the tags False, True, nil, Null as those names
    std::uint32_t ReadSet(PTypeInfo setType);
    std::vector<std::uint8_t> ReadBinary();
    // The next value, whatever it is, taken and dropped.
    void SkipValue();
    std::string ReadStr();

    // Reads "name value" pairs up to the end of the list into the object: published properties by their table,
    // the others through the object's DefineProperties; an unknown name raises EReadError
    // "Property <name> does not exist".
    void ReadProperties(TPersistent* instance);
    // Reads a component written by WriteComponent into component, or (when null) into a new object of the
    // registered class the stream names, owned by owner.
    TComponent* ReadComponent(TComponent* component, TComponent* owner);
    // Reads Root's stream into root: its values, its owned components (those it has already are read into,
    // others are made), then resolves component references and calls Loaded on every component read.
    void ReadRootComponent(TComponent* root);

private:
    void CheckValue(TValueType expected);
    void Read(void* data, std::int64_t size) { FStream->ReadBuffer(data, size); }
    [[noreturn]] void PropValueError();
    void ReadProperty(TPersistent* instance);
    void ReadPropValue(TPersistent* instance, const TPropInfo& prop);
    std::string FPropName;
    bool FPropHandled = false;
    struct TFixup {
        TPersistent* Instance;
        const TPropInfo* Prop;
        std::string Name;
    };
    std::vector<TFixup> FFixups;
    std::vector<TComponent*> FLoaded;
};

} // namespace Rtl
