/*
 * Sets the contracts through which objects are saved and restored without knowing the format. On
 * saving, an object's SaveToStream hands its values to a writer, and WriteObject leads on to
 * nested objects; loading mirrors this with a reader and the stored class version. An owner is
 * passed along through the nested calls in both directions. Because a format may go by name or by
 * position, an object should read exactly the names it wrote, in the same order.
 */
#pragma once
// Keyed object streaming: an object writes its values by name through a writer and reads them back through a
// reader with a default for each; a filer frames one object as a document; read problems go to an error log.

#include "platform/rtl/Interface.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace Rtl {
// Only pointers to these types are used here, so forward declarations suffice and users of the
// interfaces are spared the full headers.
class TObject;
class TStream;
class TStrings;
struct TTypeInfo;
} // namespace Rtl

namespace BaseRuntime {

// The streamable, reader and writer interfaces mention one another, so they need to be declared
// before the first of them is defined.
struct ICollection;
struct IQblStreamReader;
struct IQblStreamWriter;
struct IQblStreamErrorLog;

using TQblStreamOptions = std::uint32_t;
using TBooleanDynArray = std::vector<bool>;
using TDoubleDynArray = std::vector<double>;
using TIntegerDynArray = std::vector<std::int32_t>;
// The platform's 64-bit fixed point with four decimals, stored scaled by 10,000.
using TCurrency = Rtl::Currency;
// The platform's 80-bit extended float.
using Extended = long double;
// Texts for false and for true.
struct TBooleanStrings {
    // Index 0 holds the text for false and index 1 the one for true; both are empty until set.
    std::string Texts[2];
    // Taking a bool rather than an int keeps the index within the two entries, whatever expression
    // the caller passes.
    const std::string& operator[](bool b) const { return Texts[b ? 1 : 0]; }
    std::string& operator[](bool b) { return Texts[b ? 1 : 0]; }
};

// What an object must offer to be streamed: identify its class and version, write its values, and
// load them in three steps that get the same reader, owner and version.
struct IQblStreamable : Rtl::IInterface {
    TN_INTERFACE(IQblStreamable, "{967DA240-81C6-11D3-96F1-509850C1FFFF}");
    // The place for work that needs the loaded values, such as linking or recalculating, which
    // LoadFromStream cannot do while later values are still unread.
    virtual void AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) = 0;
    virtual void BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) = 0;
    // Leads from the interface back to the class instance, so callers can cast to a concrete
    // class.
    virtual Rtl::TObject* GetAsObject() = 0;
    virtual std::string GetClassId() = 0;
    // Limited to 16 bits, so versions run from 0 to 65535. Raise it when the set or order of
    // streamed values changes, so that loading can tell the old layout from the new.
    virtual std::uint16_t GetClassVersion() = 0;
    // The version describes the data, not the running class: an object now at version 2 may be
    // handed 1 and must then read only what version 1 wrote.
    virtual void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) = 0;
    // Has to stay the mirror image of LoadFromStream. A value added in one and not the other
    // throws off each later value in a format read by position.
    virtual void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) = 0;
};

// Plain messages and exceptions share one list and one index, so GetIsException tells which kind
// an entry is before its exception is asked for.
struct IQblStreamErrorLog : Rtl::IInterface {
    TN_INTERFACE(IQblStreamErrorLog, "{CBBADEBC-144D-401E-94ED-7EB9C0128FC6}");
    // The log takes the exception over.
    virtual void AddException(std::exception_ptr e) = 0;
    virtual void AddError(const std::string& message) = 0;
    virtual void Clear() = 0;
    virtual int GetErrorCount() = 0;
    virtual std::string GetErrorMessages(int index) = 0;
    // Null for an entry that is a plain message.
    virtual std::exception_ptr GetExceptions(int index) = 0;
    virtual bool GetIsException(int index) = 0;
    // Removes the entry's exception from the log and hands it to the caller.
    virtual std::exception_ptr ReleaseException(int index) = 0;
};

// Every value comes with a name; a keyed format can store it, a positional one can ignore it.
// Callers therefore pass meaningful names and still keep a fixed order.
struct IQblStreamWriter : Rtl::IInterface {
    TN_INTERFACE(IQblStreamWriter, "{967DA241-81C6-11D3-96F1-509850C1FFFF}");
    virtual void CloseGroup() = 0;
    virtual Rtl::Intf<IQblStreamErrorLog> GetErrorLog() = 0;
    virtual TQblStreamOptions GetOptions() = 0;
    virtual void ExcludeOptions(TQblStreamOptions options) = 0;
    virtual std::string GetBooleanFalseString() = 0;
    virtual std::string GetBooleanTrueString() = 0;
    virtual void IncludeOptions(TQblStreamOptions options) = 0;
    virtual void OpenGroup(const std::string& name) = 0;
    // The two vectors run in parallel: attrValues[i] belongs to attrNames[i], so they need the
    // same length. Each group opened is to be closed with CloseGroup.
    virtual void OpenGroup(const std::string& name, const std::vector<std::string>& attrNames,
                           const std::vector<std::string>& attrValues) = 0;
    virtual bool OptionsAreSet(TQblStreamOptions options) = 0;
    virtual void SetBooleanFalseString(const std::string& value) = 0;
    virtual void SetBooleanTrueString(const std::string& value) = 0;
    virtual void SetOptions(TQblStreamOptions options) = 0;
    virtual void Write(const void* buffer, std::int32_t count, const std::string& name) = 0;
    virtual void WriteBoolean(bool value, const std::string& name) = 0;
    virtual void WriteBooleanArray(const TBooleanDynArray& value, const std::string& name) = 0;
    virtual void WriteByte(std::uint8_t value, const std::string& name) = 0;
    // blankIfZero lets a format that can express absence leave a zero blank. Default arguments
    // follow the static type of the call, so an override that repeats this one must keep false, or
    // calls through interface and class would differ.
    virtual void WriteCardinal(std::uint32_t value, const std::string& name, bool blankIfZero = false) = 0;
    virtual void WriteChar(char value, const std::string& name) = 0;
    virtual void WriteCollection(ICollection* collection, Rtl::TObject* owner, const std::string& name) = 0;
    virtual void WriteCurrency(TCurrency value, const std::string& name) = 0;
    // Has no counterpart in the reader; a date is read back with ReadDateTime.
    virtual void WriteDate(double value, const std::string& name) = 0;
    virtual void WriteDateTime(double value, const std::string& name) = 0;
    virtual void WriteDouble(double value, const std::string& name, bool blankIfZero = false) = 0;
    virtual void WriteDoubleArray(const TDoubleDynArray& value, const std::string& name,
                                  bool blankIfZero = false) = 0;
    virtual void WriteEndList() = 0;
    // The value travels as an int32 with the type description beside it, so a format can choose
    // between number and name. The reader needs the same type description.
    virtual void WriteEnum(const Rtl::TTypeInfo* typeInfo, std::int32_t value, const std::string& name) = 0;
    virtual void WriteExtended(Extended value, const std::string& name, bool blankIfZero = false) = 0;
    virtual void WriteInteger(std::int32_t value, const std::string& name, bool blankIfZero = false) = 0;
    virtual void WriteIntegerArray(const TIntegerDynArray& value, const std::string& name,
                                   bool blankIfZero = false) = 0;
    virtual void WriteListItem(const std::string& value, const std::string& name) = 0;
    // Passes an address without ownership or type; the reader gets an untyped pointer back and has
    // to know what to cast it to.
    virtual void WritePointer(const void* value, const std::string& name) = 0;
    // Opens a list: the count comes first, then exactly that many WriteListItem calls, then
    // WriteEndList. An empty list still needs the start and end calls, with count 0.
    virtual void WriteStartList(std::int32_t count, const std::string& name) = 0;
    virtual void WriteStream(Rtl::TStream* stream, const std::string& name) = 0;
    virtual void WriteString(const std::string& value, const std::string& name) = 0;
    virtual void WriteStringlist(Rtl::TStrings* list, const std::string& name) = 0;
    // obj may be null, and the reader then gets a null object back; callers need not write a flag
    // of their own for an optional child.
    virtual void WriteObject(IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) = 0;
    virtual void WriteWord(std::uint16_t value, const std::string& name) = 0;
    virtual void WriteInt64(std::int64_t value, const std::string& name, bool blankIfZero = false) = 0;
};

// Mirrors the writer call for call. Most value reads take a default to use when the format finds
// no such value; a format that cannot detect absence may refuse defaults instead.
struct IQblStreamReader : Rtl::IInterface {
    TN_INTERFACE(IQblStreamReader, "{E55FE680-82E7-11D3-96F1-00104B2EE61C}");
    virtual Rtl::Intf<IQblStreamErrorLog> GetErrorLog() = 0;
    virtual TQblStreamOptions GetOptions() = 0;
    virtual bool GetUseDefaults() = 0;
    virtual void ExcludeOptions(TQblStreamOptions options) = 0;
    virtual std::string GetBooleanFalseString() = 0;
    virtual std::string GetBooleanTrueString() = 0;
    virtual bool HasName(const std::string& name) = 0;
    virtual void IncludeOptions(TQblStreamOptions options) = 0;
    virtual bool OptionsAreSet(TQblStreamOptions options) = 0;
    // The default is a pointer to raw bytes, so it has to cover count bytes if it is given at all.
    virtual void Read(void* buffer, std::int32_t count, const std::string& name, const void* defaultValue) = 0;
    virtual bool ReadBoolean(const std::string& name, bool defaultValue) = 0;
    // Takes a default for one item, not for the whole array; ReadIntegerArray differs in taking a
    // complete array.
    virtual TBooleanDynArray ReadBooleanArray(const std::string& name, bool defaultItem) = 0;
    virtual std::uint8_t ReadByte(const std::string& name, std::uint8_t defaultValue) = 0;
    virtual std::uint32_t ReadCardinal(const std::string& name, std::uint32_t defaultValue) = 0;
    virtual char ReadChar(const std::string& name, char defaultValue) = 0;
    // Returns a collection, so the reader must find out which class to create. Where the format
    // names no class, use the overload below with a collection made by the caller.
    virtual Rtl::Intf<ICollection> ReadCollection(Rtl::TObject* owner, const std::string& name,
                                                  ICollection* defaultValue) = 0;
    virtual void ReadCollection(ICollection* collection, Rtl::TObject* owner, const std::string& name) = 0;
    virtual TCurrency ReadCurrency(const std::string& name, TCurrency defaultValue) = 0;
    virtual double ReadDateTime(const std::string& name, double defaultValue) = 0;
    virtual double ReadDouble(const std::string& name, double defaultValue) = 0;
    virtual TDoubleDynArray ReadDoubleArray(const std::string& name, double defaultValue) = 0;
    // Call it after the last item even if the format at hand does nothing here, so that the same
    // loading code works with formats that do mark the end.
    virtual void ReadEndList() = 0;
    virtual std::int32_t ReadEnum(const Rtl::TTypeInfo* typeInfo, const std::string& name,
                                  std::int32_t defaultValue) = 0;
    virtual Extended ReadExtended(const std::string& name, Extended defaultValue) = 0;
    virtual std::int64_t ReadInt64(const std::string& name, std::int64_t defaultValue) = 0;
    virtual std::int32_t ReadInteger(const std::string& name, std::int32_t defaultValue) = 0;
    virtual TIntegerDynArray ReadIntegerArray(const std::string& name, const TIntegerDynArray& defaultValue) = 0;
    // Gives the value alone; the overload below also returns the item's name.
    virtual std::string ReadListItem() = 0;
    virtual void ReadListItem(std::string& name, std::string& value) = 0;
    virtual Rtl::Intf<IQblStreamable> ReadObject(Rtl::TObject* owner, const std::string& name,
                                                 IQblStreamable* defaultValue) = 0;
    // Loads into an existing object, which keeps its identity and other holders' references; the
    // overload above returns the object to use instead.
    virtual void ReadObject(IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) = 0;
    virtual void* ReadPointer(const std::string& name, void* defaultValue) = 0;
    // The item count, or -1 when there is no such list.
    virtual std::int32_t ReadStartList(const std::string& name) = 0;
    virtual void ReadStream(Rtl::TStream* stream, const std::string& name) = 0;
    virtual std::string ReadString(const std::string& name, const std::string& defaultValue) = 0;
    // A new string list that the caller owns.
    virtual Rtl::TStrings* ReadStringlist(const std::string& name) = 0;
    virtual void ReadStrings(Rtl::TStrings* list, const std::string& name) = 0;
    virtual std::uint16_t ReadWord(const std::string& name, std::uint16_t defaultValue) = 0;
    virtual void SetBooleanFalseString(const std::string& value) = 0;
    virtual void SetBooleanTrueString(const std::string& value) = 0;
    virtual void SetOptions(TQblStreamOptions options) = 0;
    // Exists on the reading side only, since a writer has no missing values to replace.
    virtual void SetUseDefaults(bool value) = 0;
};

// Wraps one root object as a document in a file, stream or string. Each source has two load forms:
// one returns a new object, the other fills the given one and reports success as a bool.
struct IQblObjectFiler : Rtl::IInterface {
    TN_INTERFACE(IQblObjectFiler, "{A99C6DA6-E68F-4DAC-B0F1-5DAFFE1DE5AC}");
    // Signature and version identify the document as a whole, apart from the class versions of the
    // objects inside; set them before saving or loading.
    virtual std::string GetDocSignature() = 0;
    virtual std::string GetDocVersion() = 0;
    virtual Rtl::Intf<IQblStreamErrorLog> GetErrorLog() = 0;
    virtual TQblStreamOptions GetOptions() = 0;
    virtual bool GetUseDefaults() = 0;
    virtual bool OptionsAreSet(TQblStreamOptions options) = 0;
    // Null when nothing was read.
    virtual Rtl::Intf<IQblStreamable> LoadFromFile(const std::string& fileName, Rtl::TObject* owner) = 0;
    virtual bool LoadFromFile(const std::string& fileName, IQblStreamable* obj, Rtl::TObject* owner) = 0;
    virtual bool LoadFromStream(Rtl::TStream* stream, IQblStreamable* obj, Rtl::TObject* owner) = 0;
    virtual Rtl::Intf<IQblStreamable> LoadFromStream(Rtl::TStream* stream, Rtl::TObject* owner) = 0;
    virtual Rtl::Intf<IQblStreamable> LoadFromString(const std::string& text, Rtl::TObject* owner) = 0;
    virtual bool LoadFromString(const std::string& text, IQblStreamable* obj, Rtl::TObject* owner) = 0;
    virtual bool SaveToFile(const std::string& fileName, IQblStreamable* obj) = 0;
    // Returns nothing, unlike the file and string forms, so a caller gets no success flag here.
    virtual void SaveToStream(Rtl::TStream* stream, IQblStreamable* obj) = 0;
    virtual bool SaveToString(std::string& text, IQblStreamable* obj) = 0;
    virtual void SetDocSignature(const std::string& value) = 0;
    virtual void SetDocVersion(const std::string& value) = 0;
    virtual void SetOptions(TQblStreamOptions options) = 0;
    virtual void SetUseDefaults(bool value) = 0;
};

// Declared beside the others; nothing implements or asks for it.
struct IQblStreamWriter2 : Rtl::IInterface {
    TN_INTERFACE(IQblStreamWriter2, "{A2777A17-3B53-48B1-A414-1B19006BF324}");
};

} // namespace BaseRuntime
