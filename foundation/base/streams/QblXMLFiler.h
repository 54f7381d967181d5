#pragma once
// The XML form of the keyed object stream: the state shared by its writers and readers, the writer that turns
// typed values into text and emits elements through the XML text writer, the reader that turns element texts
// back into values (its navigation over a parsed document is left to descendants), the document filer and the
// error log of a read.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/base/streams/intSerializer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStream;
class TStrings;
} // namespace Rtl

namespace BaseRuntime {

class TQblXMLWriter;
using TStringArray = std::vector<std::string>;
struct ICollection;

TN_DECLARE_EXCEPTION(EQblXMLFiler, Rtl::Exception);
TN_DECLARE_EXCEPTION(EObjectClassNotFound, EQblXMLFiler);

// Option bits shared by filers, writers and readers.
inline constexpr TQblStreamOptions qsoNamedProperties = 1;   // values carry their keys and are found by them
inline constexpr TQblStreamOptions qsoCompact = 2;           // no line breaks or indentation
inline constexpr TQblStreamOptions qsoNoDocElement = 8;      // the root object element stands alone
inline constexpr TQblStreamOptions qsoTolerantCollections = 32; // a failing collection item is logged and skipped

// Read problems: message lines and exceptions, in the order met. The log owns the exceptions.
class TQblStreamErrorLog : public TIntfPersistent, public IQblStreamErrorLog {
    TN_CLASS(TQblStreamErrorLog, TIntfPersistent, IQblStreamErrorLog)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    void AddException(std::exception_ptr e) override;
    void AddError(const std::string& message) override;
    // Frees the exception entries; message lines stay.
    void Clear() override;
    int GetErrorCount() override { return static_cast<int>(FEntries.size()); }
    std::string GetErrorMessages(int index) override;
    std::exception_ptr GetExceptions(int index) override;
    bool GetIsException(int index) override { return GetExceptions(index) != nullptr; }
    std::exception_ptr ReleaseException(int index) override;

private:
    struct TEntry {
        std::string Line;
        std::exception_ptr Error;
    };
    const TEntry& Entry(int index) const;
    std::vector<TEntry> FEntries;
};

// The message of an exception held as std::exception_ptr (empty for null).
std::string ExceptionMessage(const std::exception_ptr& e);

// State shared by the XML stream writers and readers.
class TQblXMLStreamer : public TIntfPersistent {
    TN_CLASS(TQblXMLStreamer, TIntfPersistent)
public:
    void Constructed() override;

    Rtl::Intf<IQblStreamErrorLog> ErrorLog() const { return FErrorLog; }
    void SetErrorLog(IQblStreamErrorLog* log) { FErrorLog = log; }
    TQblStreamOptions Options() const { return FOptions; }
    void SetStreamerOptions(TQblStreamOptions options) { FOptions = options; }
    bool UseNamedProperties() const { return FUseNamedProperties; }
    void SetUseNamedProperties(bool value) { FUseNamedProperties = value; }
    const std::string& BooleanFalseString() const { return FBooleanStrings[false]; }
    const std::string& BooleanTrueString() const { return FBooleanStrings[true]; }
    void SetBooleanStrings(const std::string& falseText, const std::string& trueText) {
        FBooleanStrings[false] = falseText;
        FBooleanStrings[true] = trueText;
    }
    int ElementIndex() const { return FElementIndex; }
    void SetElementIndex(int index) { FElementIndex = index; }
    void IncElementIndex() { ++FElementIndex; }
    // Positional mode: the name of the next element (DoGetNextElement); the element index advances.
    std::string GetNextElement();

protected:
    virtual std::string DoGetNextElement() { return "unknown"; }
    // The name an element gets: the key in named mode, else the next element name.
    std::string ElementName(const std::string& key);

    Rtl::Intf<IQblStreamErrorLog> FErrorLog;
    TQblStreamOptions FOptions = 0;
    bool FUseNamedProperties = false;
    TBooleanStrings FBooleanStrings;
    int FElementIndex = 0;
};

// Turns typed values into texts and hands them to the element operations of a descendant.
class TQblXMLBaseStreamWriter : public TQblXMLStreamer, public IQblStreamWriter {
    TN_CLASS(TQblXMLBaseStreamWriter, TQblXMLStreamer, IQblStreamWriter)
    TN_FORWARD_IINTERFACE(TQblXMLStreamer)
public:
    Rtl::Intf<IQblStreamable> CurrentObject() const { return FCurrentObject; }
    void SetCurrentObject(IQblStreamable* obj) { FCurrentObject = obj; }

    // IQblStreamWriter
    Rtl::Intf<IQblStreamErrorLog> GetErrorLog() override { return FErrorLog; }
    TQblStreamOptions GetOptions() override { return FOptions; }
    void ExcludeOptions(TQblStreamOptions options) override { FOptions &= ~options; }
    void IncludeOptions(TQblStreamOptions options) override { FOptions |= options; }
    bool OptionsAreSet(TQblStreamOptions options) override { return (FOptions & options) == options; }
    void SetOptions(TQblStreamOptions options) override { FOptions = options; }
    std::string GetBooleanFalseString() override { return BooleanFalseString(); }
    std::string GetBooleanTrueString() override { return BooleanTrueString(); }
    void SetBooleanFalseString(const std::string& value) override { FBooleanStrings[false] = value; }
    void SetBooleanTrueString(const std::string& value) override { FBooleanStrings[true] = value; }

    void CloseGroup() override = 0;
    void OpenGroup(const std::string& name) override { OpenGroup(name, {}, {}); }
    void OpenGroup(const std::string& name, const std::vector<std::string>& attrNames,
                   const std::vector<std::string>& attrValues) override = 0;
    void Write(const void* buffer, std::int32_t count, const std::string& name) override;
    void WriteBoolean(bool value, const std::string& name) override;
    void WriteBooleanArray(const TBooleanDynArray& value, const std::string& name) override;
    void WriteByte(std::uint8_t value, const std::string& name) override;
    void WriteCardinal(std::uint32_t value, const std::string& name, bool blankIfZero = false) override;
    void WriteChar(char value, const std::string& name) override;
    void WriteCollection(ICollection* collection, Rtl::TObject* owner, const std::string& name) override;
    void WriteCurrency(TCurrency value, const std::string& name) override;
    void WriteDate(double value, const std::string& name) override;
    void WriteDateTime(double value, const std::string& name) override;
    void WriteDouble(double value, const std::string& name, bool blankIfZero = false) override;
    void WriteDoubleArray(const TDoubleDynArray& value, const std::string& name, bool blankIfZero = false) override;
    virtual void WriteEndCollection() = 0;
    void WriteEndList() override = 0;
    void WriteEnum(const Rtl::TTypeInfo* typeInfo, std::int32_t value, const std::string& name) override;
    void WriteExtended(Extended value, const std::string& name, bool blankIfZero = false) override;
    void WriteInt64(std::int64_t value, const std::string& name, bool blankIfZero = false) override;
    void WriteInteger(std::int32_t value, const std::string& name, bool blankIfZero = false) override;
    void WriteIntegerArray(const TIntegerDynArray& value, const std::string& name, bool blankIfZero = false) override;
    void WriteListItem(const std::string& value, const std::string& name) override = 0;
    void WriteObject(IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) override = 0;
    // Not supported by the XML form: an assertion failure.
    void WritePointer(const void* value, const std::string& name) override;
    virtual void WriteStartCollection(ICollection* collection, const std::string& name) = 0;
    void WriteStartList(std::int32_t count, const std::string& name) override = 0;
    // The XML writers store no raw streams: the abstract-method error (descendants may override).
    void WriteStream(Rtl::TStream* stream, const std::string& name) override;
    void WriteString(const std::string& value, const std::string& name) override = 0;
    void WriteStringlist(Rtl::TStrings* list, const std::string& name) override = 0;
    void WriteWord(std::uint16_t value, const std::string& name) override;

protected:
    Rtl::Intf<IQblStreamable> FCurrentObject;
};

// Emits the elements of the XML object stream through a text writer that it borrows.
class TQblXMLStreamWriter : public TQblXMLBaseStreamWriter {
    TN_CLASS(TQblXMLStreamWriter, TQblXMLBaseStreamWriter)
public:
    TQblXMLWriter* XMLWriter() const { return FXMLWriter; }
    void SetXMLWriter(TQblXMLWriter* writer) { FXMLWriter = writer; }

    using TQblXMLBaseStreamWriter::OpenGroup;
    void CloseGroup() override;
    void OpenGroup(const std::string& name, const std::vector<std::string>& attrNames,
                   const std::vector<std::string>& attrValues) override;
    void WriteEndCollection() override;
    void WriteEndList() override;
    void WriteListItem(const std::string& value, const std::string& name) override;
    void WriteObject(IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) override;
    void WriteStartCollection(ICollection* collection, const std::string& name) override;
    void WriteStartList(std::int32_t count, const std::string& name) override;
    void WriteString(const std::string& value, const std::string& name) override;
    void WriteStringlist(Rtl::TStrings* list, const std::string& name) override;

private:
    TQblXMLWriter* FXMLWriter = nullptr;
};

// Turns element texts back into values; finding the elements is left to descendants.
class TQblXMLStreamReader : public TQblXMLStreamer, public IQblStreamReader {
    TN_CLASS(TQblXMLStreamReader, TQblXMLStreamer, IQblStreamReader)
    TN_FORWARD_IINTERFACE(TQblXMLStreamer)
public:
    void Constructed() override;

    // A new reader of this reader's class with its log, options, naming mode, defaults switch and Boolean texts.
    virtual Rtl::Intf<IQblStreamReader> CreateChildReader();
    // Null class: null. Otherwise an instance that must supply IQblStreamable (else EInterfaceNotImplemented).
    virtual Rtl::Intf<IQblStreamable> CreateObject(const std::string& className, Rtl::TClass cls);
    virtual void ReadCollectionPrim(Rtl::Intf<ICollection>& collection, Rtl::TObject* owner,
                                    ICollection* defaultValue, const std::string& name, bool create) = 0;
    virtual void ReadObjectPrim(Rtl::Intf<IQblStreamable>& obj, Rtl::TObject* owner, IQblStreamable* defaultValue,
                                const std::string& name, bool create) = 0;
    // Finds the value element for the key (or the next one) and delivers its text: true when found; the default
    // and false when missing under UseDefaults; raises otherwise.
    virtual bool ReadString(std::string& value, const std::string& name, const std::string& defaultValue) = 0;
    // Releases a child reader held in the variable and clears it.
    static void ReleaseChildReader(Rtl::Intf<IQblStreamReader>& reader) { reader = nullptr; }

    // IQblStreamReader
    Rtl::Intf<IQblStreamErrorLog> GetErrorLog() override { return FErrorLog; }
    TQblStreamOptions GetOptions() override { return FOptions; }
    bool GetUseDefaults() override { return FUseDefaults; }
    void SetUseDefaults(bool value) override { FUseDefaults = value; }
    void ExcludeOptions(TQblStreamOptions options) override { FOptions &= ~options; }
    void IncludeOptions(TQblStreamOptions options) override { FOptions |= options; }
    bool OptionsAreSet(TQblStreamOptions options) override { return (FOptions & options) == options; }
    void SetOptions(TQblStreamOptions options) override { FOptions = options; }
    std::string GetBooleanFalseString() override { return BooleanFalseString(); }
    std::string GetBooleanTrueString() override { return BooleanTrueString(); }
    void SetBooleanFalseString(const std::string& value) override { FBooleanStrings[false] = value; }
    void SetBooleanTrueString(const std::string& value) override { FBooleanStrings[true] = value; }

    bool HasName(const std::string& name) override;
    void Read(void* buffer, std::int32_t count, const std::string& name, const void* defaultValue) override;
    bool ReadBoolean(const std::string& name, bool defaultValue) override;
    TBooleanDynArray ReadBooleanArray(const std::string& name, bool defaultItem) override;
    std::uint8_t ReadByte(const std::string& name, std::uint8_t defaultValue) override;
    std::uint32_t ReadCardinal(const std::string& name, std::uint32_t defaultValue) override;
    char ReadChar(const std::string& name, char defaultValue) override;
    Rtl::Intf<ICollection> ReadCollection(Rtl::TObject* owner, const std::string& name,
                                          ICollection* defaultValue) override;
    void ReadCollection(ICollection* collection, Rtl::TObject* owner, const std::string& name) override;
    TCurrency ReadCurrency(const std::string& name, TCurrency defaultValue) override;
    double ReadDateTime(const std::string& name, double defaultValue) override;
    double ReadDouble(const std::string& name, double defaultValue) override;
    TDoubleDynArray ReadDoubleArray(const std::string& name, double defaultValue) override;
    void ReadEndList() override = 0;
    std::int32_t ReadEnum(const Rtl::TTypeInfo* typeInfo, const std::string& name, std::int32_t defaultValue) override;
    Extended ReadExtended(const std::string& name, Extended defaultValue) override;
    std::int64_t ReadInt64(const std::string& name, std::int64_t defaultValue) override;
    std::int32_t ReadInteger(const std::string& name, std::int32_t defaultValue) override;
    TIntegerDynArray ReadIntegerArray(const std::string& name, const TIntegerDynArray& defaultValue) override;
    std::string ReadListItem() override;
    void ReadListItem(std::string& name, std::string& value) override = 0;
    Rtl::Intf<IQblStreamable> ReadObject(Rtl::TObject* owner, const std::string& name,
                                         IQblStreamable* defaultValue) override;
    void ReadObject(IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) override;
    // Not supported by the XML form: an assertion failure.
    void* ReadPointer(const std::string& name, void* defaultValue) override;
    std::int32_t ReadStartList(const std::string& name) override = 0;
    // The abstract-method error unless a descendant stores streams.
    void ReadStream(Rtl::TStream* stream, const std::string& name) override;
    std::string ReadString(const std::string& name, const std::string& defaultValue) override;
    Rtl::TStrings* ReadStringlist(const std::string& name) override;
    void ReadStrings(Rtl::TStrings* list, const std::string& name) override = 0;
    std::uint16_t ReadWord(const std::string& name, std::uint16_t defaultValue) override;

protected:
    // With UseDefaults: found and the text; without: the text (a missing element raises) and found is true.
    bool GetString(const std::string& name, std::string& text);
    // Copies this reader's settings to a reader of the family.
    void CopySettingsTo(TQblXMLStreamReader* child);

    bool FUseDefaults = true;
};

using TQblXMLStreamWriterClass = Rtl::TClass;
using TQblXMLStreamReaderClass = Rtl::TClass;

// Loads and saves one object as a document in a file, a stream or a string, checking signature and version.
class TQblXMLBaseFiler : public TIntfPersistent, public IQblObjectFiler {
    TN_CLASS(TQblXMLBaseFiler, TIntfPersistent, IQblObjectFiler)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    // The writer class must descend from TQblXMLBaseStreamWriter and the reader class from TQblXMLStreamReader.
    TQblXMLBaseFiler(Rtl::TClass writerClass, Rtl::TClass readerClass);

    std::string DocElementName = "objectstream";
    std::string DocSignatureName = "signature";
    std::string DocVersionName = "version";
    std::string RootElementName = "root";

    Rtl::TClass WriterClass() const { return FWriterClass; }
    Rtl::TClass ReaderClass() const { return FReaderClass; }

    // IQblObjectFiler
    std::string GetDocSignature() override { return FDocSignature; }
    std::string GetDocVersion() override { return FDocVersion; }
    void SetDocSignature(const std::string& value) override { FDocSignature = value; }
    void SetDocVersion(const std::string& value) override { FDocVersion = value; }
    Rtl::Intf<IQblStreamErrorLog> GetErrorLog() override { return FErrorLog; }
    TQblStreamOptions GetOptions() override { return FOptions; }
    void SetOptions(TQblStreamOptions options) override { FOptions = options; }
    bool OptionsAreSet(TQblStreamOptions options) override { return (FOptions & options) == options; }
    bool GetUseDefaults() override { return FUseDefaults; }
    void SetUseDefaults(bool value) override { FUseDefaults = value; }
    Rtl::Intf<IQblStreamable> LoadFromFile(const std::string& fileName, Rtl::TObject* owner) override;
    bool LoadFromFile(const std::string& fileName, IQblStreamable* obj, Rtl::TObject* owner) override;
    bool LoadFromStream(Rtl::TStream* stream, IQblStreamable* obj, Rtl::TObject* owner) override;
    Rtl::Intf<IQblStreamable> LoadFromStream(Rtl::TStream* stream, Rtl::TObject* owner) override;
    Rtl::Intf<IQblStreamable> LoadFromString(const std::string& text, Rtl::TObject* owner) override;
    bool LoadFromString(const std::string& text, IQblStreamable* obj, Rtl::TObject* owner) override;
    bool SaveToFile(const std::string& fileName, IQblStreamable* obj) override;
    void SaveToStream(Rtl::TStream* stream, IQblStreamable* obj) override;
    bool SaveToString(std::string& text, IQblStreamable* obj) override;

    // Loads the file into the object (or creates it when `create` is set).
    bool LoadFromFileEx(const std::string& fileName, Rtl::Intf<IQblStreamable>& obj, bool create, Rtl::TObject* owner);

    virtual bool InternalCreateFromStream(Rtl::Intf<IQblStreamable>& obj, Rtl::TObject* owner, const std::string& name,
                                          bool create);
    // Object form: with `create` the new object's implementing object (one extra reference for the caller);
    // without it the given object must supply IQblStreamable.
    virtual Rtl::TObject* InternalCreateFromStream(Rtl::TObject* obj, Rtl::TObject* owner, const std::string& name,
                                                   bool create);
    // Reads the current stream: parse, check signature and version, read the root object.
    virtual void InternalReadObject(IQblStreamReader* reader, Rtl::Intf<IQblStreamable>& obj, const std::string& name,
                                    bool create, Rtl::TObject* owner) = 0;
    // Writes the whole document to the current stream with a writer of WriterClass: the declaration, the
    // document element (unless qsoNoDocElement) with the signature and version that are set, and the root
    // object under RootElementName. Descendants may write their own.
    virtual void SaveToStream(IQblStreamable* obj);
    virtual void ValidateFileVersion(const std::string& version);
    virtual void ValidateUserSignature(const std::string& signature);

protected:
    Rtl::TStream* CurrentStream() const { return FStream; }
    // A reader of ReaderClass with the filer's log, options, naming mode and defaults switch.
    Rtl::Intf<IQblStreamReader> CreateReader();
    // The text writer and stream writer the standard document is written with; descendants may adjust them.
    virtual void PrepareTextWriter(TQblXMLWriter* writer);

    std::string FDocSignature, FDocVersion;
    TQblStreamOptions FOptions = 0;
    bool FUseDefaults = false;
    Rtl::Intf<IQblStreamErrorLog> FErrorLog;
    Rtl::TClass FWriterClass = nullptr;
    Rtl::TClass FReaderClass = nullptr;
    Rtl::TStream* FStream = nullptr;
};

} // namespace BaseRuntime
