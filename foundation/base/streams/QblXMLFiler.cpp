/*
 * Turns streamable objects into XML text and reads them back. The base writer reduces typed values
 * to text for WriteString, WriteStream or list items, and the XML stream writer passes these as
 * elements to a text writer; the reader's typed methods fetch text and parse it. The base filer
 * connects both sides to files, strings and streams: its entry points make a stream the current
 * one, create a writer or reader with the filer's options and start at the root object. A nested
 * object gets its own child writer or reader with copied settings and the same error log. Without
 * named properties elements are matched by their order, so reading must ask for values in the
 * order they were written.
 */
#include "foundation/base/streams/QblXMLFiler.h"

#include "foundation/base/objects/QblExceptions.h"
#include "foundation/base/objects/intCollection.h"
#include "foundation/base/streams/QblStream.h"
#include "foundation/base/streams/QblXMLWriter.h"
#include "foundation/base/streams/StreamTexts.h"
#include "foundation/base/streams/TypeInfoNames.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

#include <cstring>

namespace BaseRuntime {

using namespace Rtl;
using namespace StreamTexts;

namespace {
constexpr const char* UnitName = "QblXMLFiler";
} // namespace

std::string ExceptionMessage(const std::exception_ptr& e) { return Rtl::DescribeException(e).Message; }

// ---- TQblStreamErrorLog

const TQblStreamErrorLog::TEntry& TQblStreamErrorLog::Entry(int index) const {
    // Both bounds are tested here, so GetErrorMessages, GetExceptions and ReleaseException can
    // hand on a caller's index unchecked. With three entries, -1 and 3 both raise
    // EStringListError.
    if (index < 0 || index >= static_cast<int>(FEntries.size()))
        throw EStringListError(Format(Messages::ListIndexError, index));
    return FEntries[static_cast<std::size_t>(index)];
}

// An entry holds either an exception or a text line. Whether Error is set tells the two apart, and
// both GetErrorMessages and Clear decide by it.
void TQblStreamErrorLog::AddException(std::exception_ptr e) { FEntries.push_back({std::string(), std::move(e)}); }

void TQblStreamErrorLog::AddError(const std::string& message) { FEntries.push_back({message, nullptr}); }

void TQblStreamErrorLog::Clear() {
    // Runs from the last entry down, because erasing shifts the entries behind it and an ascending
    // loop would skip one. Only entries that hold an exception go; lines added by AddError stay.
    for (int i = static_cast<int>(FEntries.size()) - 1; i >= 0; --i)
        if (FEntries[static_cast<std::size_t>(i)].Error) FEntries.erase(FEntries.begin() + i);
}

std::string TQblStreamErrorLog::GetErrorMessages(int index) {
    const TEntry& e = Entry(index);
    // The text of an exception is worked out on each request and not stored when it is logged.
    return e.Error ? ExceptionMessage(e.Error) : e.Line;
}

std::exception_ptr TQblStreamErrorLog::GetExceptions(int index) { return Entry(index).Error; }

std::exception_ptr TQblStreamErrorLog::ReleaseException(int index) {
    // The pointer is copied before the erase, since Entry returns a reference into the vector that
    // the erase invalidates. Later entries move down by one, so an index the caller kept for them
    // no longer fits.
    std::exception_ptr e = Entry(index).Error;
    FEntries.erase(FEntries.begin() + index);
    return e;
}

// ---- TQblXMLStreamer

void TQblXMLStreamer::Constructed() {
    TIntfPersistent::Constructed();
    // The first string stands for false and the second for true. FBooleanStrings is indexed by the
    // bool itself, so the order matters.
    SetBooleanStrings("0", "1");
}

// The name is taken before the index moves on, so each call uses up one position. Calling this
// twice for one element would put the names that follow out of step.
std::string TQblXMLStreamer::GetNextElement() {
    std::string name = DoGetNextElement();
    IncElementIndex();
    return name;
}

// With named properties the key is the element name and the index stays put. Otherwise the key is
// ignored and the next position counts, so it must be called exactly once per element, also for
// null values.
std::string TQblXMLStreamer::ElementName(const std::string& key) {
    return FUseNamedProperties ? key : GetNextElement();
}

// ---- TQblXMLBaseStreamWriter

void TQblXMLBaseStreamWriter::Write(const void* buffer, std::int32_t count, const std::string& name) {
    // Chooses the element form by size alone, as the type behind the buffer is unknown.
    // TQblXMLStreamReader::Read switches on the same sizes, so both sides must pass the same
    // count. The values are copied with memcpy because the buffer need not be aligned for them.
    switch (count) {
    case 1: WriteByte(*static_cast<const std::uint8_t*>(buffer), name); return;
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, buffer, 2);
        WriteWord(v, name);
        return;
    }
    case 4: {
        std::int32_t v;
        std::memcpy(&v, buffer, 4);
        WriteInteger(v, name, false);
        return;
    }
    // The eight bytes go out as the hex text of their bits, whatever they stand for, so a double
    // passed this way loses no precision: 1.0 is written from the bits 3FF0000000000000.
    case 8: {
        std::int64_t v;
        std::memcpy(&v, buffer, 8);
        WriteInt64(v, name, false);
        return;
    }
    default: {
        TMemoryStream stream;
        // A count of zero or less still reaches WriteStream, with an empty stream, so the element
        // is not dropped and the order of elements holds.
        if (count > 0) stream.WriteBuffer(buffer, count);
        // WriteBuffer left the position at the end of the data; WriteStream is handed the stream
        // at its start.
        stream.SetPosition(0);
        WriteStream(&stream, name);
    }
    }
}

void TQblXMLBaseStreamWriter::WriteBoolean(bool value, const std::string& name) {
    WriteString(FBooleanStrings[value], name);
}

void TQblXMLBaseStreamWriter::WriteBooleanArray(const TBooleanDynArray& value, const std::string& name) {
    // The number of items is given before the items, because the array readers loop by the count
    // they get from ReadStartList.
    WriteStartList(static_cast<std::int32_t>(value.size()), name);
    for (bool b : value) WriteListItem(FBooleanStrings[b], "");
    WriteEndList();
}

void TQblXMLBaseStreamWriter::WriteByte(std::uint8_t value, const std::string& name) { WriteInteger(value, name, false); }

void TQblXMLBaseStreamWriter::WriteCardinal(std::uint32_t value, const std::string& name, bool blankIfZero) {
    // Values from 2147483648 up become negative here: 4294967295 is written as -1. ReadCardinal
    // casts the parsed number back, so -1 returns as 4294967295.
    WriteInteger(static_cast<std::int32_t>(value), name, blankIfZero);
}

void TQblXMLBaseStreamWriter::WriteChar(char value, const std::string& name) { WriteString(std::string(1, value), name); }

// A null collection is written as an empty group, so start and end stay paired and the element
// keeps its place.
void TQblXMLBaseStreamWriter::WriteCollection(ICollection* collection, TObject* owner, const std::string& name) {
    WriteStartCollection(collection, name);
    if (collection) {
        Intf<IIterator> it = collection->CreateIterator();
        if (it) {
            for (it->First(); !it->Eof(); it->Next()) {
                // An item that does not support IQblStreamable yields a null interface.
                // TQblXMLStreamWriter writes that as a null object, so the item still takes its
                // place in the collection.
                Intf<IQblStreamable> item = Supports<IQblStreamable>(it->GetAsInterface());
                WriteObject(item.get(), owner, "");
            }
        }
    }
    WriteEndCollection();
}

void TQblXMLBaseStreamWriter::WriteCurrency(TCurrency value, const std::string& name) {
    WriteString(CurrToStrUS(value), name);
}

// Takes the same path as WriteDateTime, so a time of day in the value is not cut off here.
void TQblXMLBaseStreamWriter::WriteDate(double value, const std::string& name) { WriteDateTime(value, name); }

void TQblXMLBaseStreamWriter::WriteDateTime(double value, const std::string& name) {
    WriteString(DateTimeToStreamText(value), name);
}

void TQblXMLBaseStreamWriter::WriteDouble(double value, const std::string& name, bool blankIfZero) {
    // With blankIfZero a zero becomes a single space. ReadDouble trims it to nothing and returns
    // 0, not its default, so the value survives the round trip.
    WriteString(blankIfZero && value == 0 ? std::string(" ") : DoubleToStrUS(value), name);
}

void TQblXMLBaseStreamWriter::WriteDoubleArray(const TDoubleDynArray& value, const std::string& name, bool blankIfZero) {
    WriteStartList(static_cast<std::int32_t>(value.size()), name);
    for (double d : value) WriteListItem(blankIfZero && d == 0 ? std::string(" ") : DoubleToStrUS(d), "");
    WriteEndList();
}

void TQblXMLBaseStreamWriter::WriteEnum(const TTypeInfo* typeInfo, std::int32_t value, const std::string& name) {
    // The value is stored by its name and not its number, so reordering the enumeration leaves
    // stored text readable, while renaming a value makes ReadEnum fall back to its default.
    WriteString(TypeInfoNames::EnumName(typeInfo, value), name);
}

void TQblXMLBaseStreamWriter::WriteExtended(Extended value, const std::string& name, bool blankIfZero) {
    WriteString(blankIfZero && value == 0 ? std::string(" ") : FloatToStrUS(value), name);
}

void TQblXMLBaseStreamWriter::WriteInt64(std::int64_t value, const std::string& name, bool blankIfZero) {
    WriteString(blankIfZero && value == 0 ? std::string(" ") : Int64ToHexText(value), name);
}

// Bytes, words, cardinals and raw four-byte values end up here too, so a change to this text form
// changes theirs.
void TQblXMLBaseStreamWriter::WriteInteger(std::int32_t value, const std::string& name, bool blankIfZero) {
    WriteString(blankIfZero && value == 0 ? std::string(" ") : IntToStr(value), name);
}

void TQblXMLBaseStreamWriter::WriteIntegerArray(const TIntegerDynArray& value, const std::string& name,
                                                bool blankIfZero) {
    WriteStartList(static_cast<std::int32_t>(value.size()), name);
    for (std::int32_t v : value) WriteListItem(blankIfZero && v == 0 ? std::string(" ") : IntToStr(v), "");
    WriteEndList();
}

// A memory address means nothing once it is stored, so calling this is treated as a programming
// error; ReadPointer does the same.
void TQblXMLBaseStreamWriter::WritePointer(const void*, const std::string&) { Assert(false, "Assertion failure", UnitName); }

// A descendant must supply this. Until it does, Write raises for sizes other than 1, 2, 4 and 8.
void TQblXMLBaseStreamWriter::WriteStream(TStream*, const std::string&) { QblExceptions::AbstractError("WriteStream"); }

void TQblXMLBaseStreamWriter::WriteWord(std::uint16_t value, const std::string& name) { WriteInteger(value, name, false); }

// ---- TQblXMLStreamWriter

void TQblXMLStreamWriter::CloseGroup() {
    // The indent is taken back before the closing tag is written, so that the tag lines up with
    // its opening one. This undoes OpenGroup, which indents after opening.
    FXMLWriter->Outdent();
    FXMLWriter->WritelnCloseElement();
}

void TQblXMLStreamWriter::OpenGroup(const std::string& name, const std::vector<std::string>& attrNames,
                                    const std::vector<std::string>& attrValues) {
    FXMLWriter->WritelnOpenElement(name, attrNames, attrValues);
    FXMLWriter->Indent();
}

void TQblXMLStreamWriter::WriteEndCollection() { CloseGroup(); }

void TQblXMLStreamWriter::WriteEndList() { CloseGroup(); }

void TQblXMLStreamWriter::WriteListItem(const std::string& value, const std::string& name) {
    // The name goes in as given and not through ElementName, so list items use up no element
    // position.
    FXMLWriter->WritelnElementWithAttribute("item", "name", name, value, false, true);
}

void TQblXMLStreamWriter::WriteStartCollection(ICollection*, const std::string& name) {
    // ElementName is called once here, so the whole collection takes one position however many
    // items it holds.
    FXMLWriter->WritelnOpenElement("Collection", {"name"}, {ElementName(name)});
    FXMLWriter->Indent();
}

void TQblXMLStreamWriter::WriteStartList(std::int32_t count, const std::string& name) {
    // The count must equal the number of items that follow. The list itself takes one element
    // position.
    FXMLWriter->WritelnOpenElement("list", {"name", "count"}, {ElementName(name), IntToStr(count)});
    FXMLWriter->Indent();
}

void TQblXMLStreamWriter::WriteString(const std::string& value, const std::string& name) {
    // The base class brings its scalar values here as text, so this is where a property takes its
    // name or its position.
    FXMLWriter->WritelnElementWithAttribute("prop", "name", ElementName(name), value, true, false);
}

void TQblXMLStreamWriter::WriteStringlist(TStrings* list, const std::string& name) {
    // A null list is written like an empty one, with a count of 0, so the two cannot be told apart
    // when reading.
    const int count = list ? list->Count() : 0;
    WriteStartList(count, name);
    for (int i = 0; i < count; ++i) FXMLWriter->WritelnElement("item", list->Strings(i), false, true);
    WriteEndList();
}

void TQblXMLStreamWriter::WriteObject(IQblStreamable* obj, TObject* owner, const std::string& name) {
    // The name is taken before the null test, so a null object uses up a position just like a
    // present one and the elements after it stay in step.
    const std::string element = ElementName(name);
    if (!obj) {
        FXMLWriter->WritelnEmptyElement("obj", {"name", "null"}, {element, "True"});
        return;
    }
    // Class id and version go into the opening tag, ahead of the content that depends on them.
    FXMLWriter->WritelnOpenElement("obj", {"name", "class", "version"},
                                   {element, obj->GetClassId(), IntToStr(obj->GetClassVersion())});
    FXMLWriter->Indent();
    {
        // Nested objects get a writer of the same class as this one, so a descendant's overrides
        // apply at every depth. Being a separate instance, it counts its own elements and leaves
        // this writer's index alone.
        TObject* instance = ClassType().Create();
        auto* child = dynamic_cast<TQblXMLStreamWriter*>(instance);
        Intf<IQblStreamWriter> hold(child); // released when the block ends, also when SaveToStream raises
        child->SetErrorLog(FErrorLog.get());
        child->SetOptions(FOptions);
        child->SetUseNamedProperties(FUseNamedProperties);
        child->SetBooleanStrings(BooleanFalseString(), BooleanTrueString());
        // The child writes into the same text writer, so its elements land between the opening tag
        // above and the closing tag below. It must be set before SaveToStream is called.
        child->SetXMLWriter(FXMLWriter);
        child->SetCurrentObject(obj);
        obj->SaveToStream(child, owner);
    }
    // Not reached when SaveToStream raises: the group is then left open, and the filer's
    // SaveToStream discards the text.
    FXMLWriter->Outdent();
    FXMLWriter->WritelnCloseElement();
}

// ---- TQblXMLStreamReader

void TQblXMLStreamReader::Constructed() {
    TQblXMLStreamer::Constructed();
    // A new reader tolerates missing elements by returning defaults until SetUseDefaults(false) is
    // called.
    FUseDefaults = true;
}

// Covers settings only; the child's place in the document is not among them. A new reader setting
// that nested objects should follow has to be added here.
void TQblXMLStreamReader::CopySettingsTo(TQblXMLStreamReader* child) {
    child->SetErrorLog(FErrorLog.get());
    child->SetOptions(FOptions);
    child->SetUseNamedProperties(FUseNamedProperties);
    child->SetUseDefaults(FUseDefaults);
    child->SetBooleanStrings(BooleanFalseString(), BooleanTrueString());
}

Intf<IQblStreamReader> TQblXMLStreamReader::CreateChildReader() {
    TObject* instance = ClassType().Create();
    auto* child = dynamic_cast<TQblXMLStreamReader*>(instance);
    // The interface takes hold of the child before the settings are copied, so the child is
    // released if copying raises.
    Intf<IQblStreamReader> result(child);
    CopySettingsTo(child);
    return result;
}

Intf<IQblStreamable> TQblXMLStreamReader::CreateObject(const std::string& className, TClass cls) {
    // Without a class the result is an empty interface, so the caller has to test for it.
    if (!cls) return {};
    TObject* instance = cls->Create();
    Intf<IQblStreamable> result = instance->GetInterface<IQblStreamable>();
    if (!result) {
        // No interface was obtained, so no reference would ever release the instance; it has to be
        // freed by hand before raising.
        instance->Free();
        throw EInterfaceNotImplemented("Interface IQblStreamable not implemented by " + className);
    }
    return result;
}

bool TQblXMLStreamReader::GetString(const std::string& name, std::string& text) {
    // A false result tells the typed readers to return their default. It can only occur while
    // defaults are in use.
    if (FUseDefaults) return ReadString(text, name, std::string());
    ReadString(text, name, std::string()); // a missing element raises
    return true;
}

bool TQblXMLStreamReader::HasName(const std::string& name) {
    std::string text;
    return ReadString(text, name, std::string());
}

void TQblXMLStreamReader::Read(void* buffer, std::int32_t count, const std::string& name, const void* defaultValue) {
    // The default counts only when defaults are on and a pointer was given; otherwise the sizes 1,
    // 2, 4 and 8 start from zero.
    const bool useDefault = FUseDefaults && defaultValue != nullptr;
    switch (count) {
    case 1: {
        std::uint8_t v = ReadByte(name, useDefault ? *static_cast<const std::uint8_t*>(defaultValue) : 0);
        std::memcpy(buffer, &v, 1);
        return;
    }
    case 2: {
        std::uint16_t d = 0;
        if (useDefault) std::memcpy(&d, defaultValue, 2);
        std::uint16_t v = ReadWord(name, d);
        std::memcpy(buffer, &v, 2);
        return;
    }
    case 4: {
        std::int32_t d = 0;
        if (useDefault) std::memcpy(&d, defaultValue, 4);
        std::int32_t v = ReadInteger(name, d);
        std::memcpy(buffer, &v, 4);
        return;
    }
    case 8: {
        std::int64_t d = 0;
        if (useDefault) std::memcpy(&d, defaultValue, 8);
        std::string text;
        if (!GetString(name, text)) {
            std::memcpy(buffer, &d, 8);
            return;
        }
        text = Trim(text);
        // Text starting with a dollar sign is taken as the integer bits of the value, with the
        // default used when it cannot be parsed.
        if (!text.empty() && text[0] == '$') {
            std::int64_t v = TryStrToInt64(text).value_or(d);
            std::memcpy(buffer, &v, 8);
        } else if (text.empty()) {
            // Blank text gives eight zero bytes, which are 0 both as an integer and as a double.
            std::memset(buffer, 0, 8);
        } else {
            // Other text is read as a double, and the default's bytes are viewed as a double too.
            // The text 5 therefore fills the buffer with the bits of 5.0, 4014000000000000 in hex,
            // and not with the integer 5.
            double dd;
            std::memcpy(&dd, &d, 8);
            double v = StrToDoubleUSdef(text, dd);
            std::memcpy(buffer, &v, 8);
        }
        return;
    }
    default: {
        if (count <= 0) return;
        TMemoryStream stream;
        ReadStream(&stream, name);
        // Clearing first covers a stored block shorter than the buffer: with count 12 and 10
        // stored bytes the last two are zero. A longer block is cut at count. The default value
        // plays no part here.
        std::memset(buffer, 0, static_cast<std::size_t>(count));
        stream.SetPosition(0);
        stream.Read(buffer, count);
    }
    }
}

bool TQblXMLStreamReader::ReadBoolean(const std::string& name, bool defaultValue) {
    std::string text;
    if (!GetString(name, text)) return defaultValue;
    // The comparison is exact. Text other than the true string means false and not the default,
    // which serves only for a missing element.
    return text == BooleanTrueString();
}

TBooleanDynArray TQblXMLStreamReader::ReadBooleanArray(const std::string& name, bool defaultItem) {
    TBooleanDynArray result;
    const std::int32_t count = ReadStartList(name);
    for (std::int32_t i = 0; i < count; ++i) {
        std::string item = ReadListItem();
        // Unlike ReadBoolean, an item that is not the true string gets a second chance in
        // StrToBoolDef, and defaultItem applies when that fails.
        result.push_back(item == BooleanTrueString() ? true : StrToBoolDef(item, defaultItem));
    }
    ReadEndList();
    return result;
}

std::uint8_t TQblXMLStreamReader::ReadByte(const std::string& name, std::uint8_t defaultValue) {
    std::string text;
    if (!GetString(name, text)) return defaultValue;
    // The cast keeps the low eight bits, so a stored 300 comes back as 44.
    return static_cast<std::uint8_t>(StreamTexts::StrToInt(text));
}

std::uint32_t TQblXMLStreamReader::ReadCardinal(const std::string& name, std::uint32_t defaultValue) {
    std::string text;
    if (!GetString(name, text)) return defaultValue;
    text = Trim(text);
    return text.empty() ? 0 : static_cast<std::uint32_t>(StreamTexts::StrToInt(text));
}

char TQblXMLStreamReader::ReadChar(const std::string& name, char defaultValue) {
    std::string text;
    // The default travels as a one-character text, so an empty text can only come from an element
    // that is present but blank, and that raises. Of a longer text the first character counts.
    ReadString(text, name, std::string(1, defaultValue));
    if (text.empty()) throw Exception("Invalid value when reading character!");
    return text[0];
}

Intf<ICollection> TQblXMLStreamReader::ReadCollection(TObject* owner, const std::string& name,
                                                      ICollection* defaultValue) {
    Intf<ICollection> result;
    ReadCollectionPrim(result, owner, defaultValue, name, true);
    return result;
}

void TQblXMLStreamReader::ReadCollection(ICollection* collection, TObject* owner, const std::string& name) {
    if (!collection) throw EQblXMLFiler("You must pass an assigned collection to the ReadCollection procedure!");
    // ReadCollectionPrim takes an interface variable, so the caller's collection is wrapped in
    // one, which also holds a reference to it during the read.
    Intf<ICollection> target(collection);
    ReadCollectionPrim(target, owner, nullptr, name, false);
}

TCurrency TQblXMLStreamReader::ReadCurrency(const std::string& name, TCurrency defaultValue) {
    std::string text;
    if (!GetString(name, text)) return defaultValue;
    return StrToCurrUS(text);
}

double TQblXMLStreamReader::ReadDateTime(const std::string& name, double defaultValue) {
    std::string text;
    if (!GetString(name, text)) return defaultValue;
    if (auto v = TryStreamTextToDateTime(text)) return *v;
    // Text that is no valid date does not raise: it gives the default, or 0 when defaults are off.
    return FUseDefaults ? defaultValue : 0;
}

double TQblXMLStreamReader::ReadDouble(const std::string& name, double defaultValue) {
    std::string text;
    if (!GetString(name, text)) return defaultValue;
    text = Trim(text);
    // Blank text means 0, the counterpart of blankIfZero on writing. The default is for a missing
    // element only. ReadExtended, ReadInt64, ReadInteger and ReadCardinal follow the same rule.
    return text.empty() ? 0 : StrToDoubleUS(text);
}

TDoubleDynArray TQblXMLStreamReader::ReadDoubleArray(const std::string& name, double) {
    TDoubleDynArray result;
    const std::int32_t count = ReadStartList(name);
    for (std::int32_t i = 0; i < count; ++i) {
        std::string item = Trim(ReadListItem());
        // Blank items become 0 as well, matching what WriteDoubleArray writes for zeros with
        // blankIfZero.
        result.push_back(item.empty() ? 0 : StrToDoubleUS(item));
    }
    ReadEndList();
    return result;
}

std::int32_t TQblXMLStreamReader::ReadEnum(const TTypeInfo* typeInfo, const std::string& name,
                                           std::int32_t defaultValue) {
    std::string text;
    // The default is passed as its name, so a missing element and a stored one go through the same
    // lookup. A name the type does not know gives a negative value and so the default.
    ReadString(text, name, TypeInfoNames::EnumName(typeInfo, defaultValue));
    const std::int32_t value = TypeInfoNames::EnumValue(typeInfo, text);
    return value < 0 ? defaultValue : value;
}

Extended TQblXMLStreamReader::ReadExtended(const std::string& name, Extended defaultValue) {
    std::string text;
    if (!GetString(name, text)) return defaultValue;
    text = Trim(text);
    return text.empty() ? 0 : StrToFloatUS(text);
}

std::int64_t TQblXMLStreamReader::ReadInt64(const std::string& name, std::int64_t defaultValue) {
    std::string text;
    if (!GetString(name, text)) return defaultValue;
    text = Trim(text);
    return text.empty() ? 0 : StreamTexts::StrToInt64(text);
}

std::int32_t TQblXMLStreamReader::ReadInteger(const std::string& name, std::int32_t defaultValue) {
    std::string text;
    if (!GetString(name, text)) return defaultValue;
    text = Trim(text);
    return text.empty() ? 0 : StreamTexts::StrToInt(text);
}

TIntegerDynArray TQblXMLStreamReader::ReadIntegerArray(const std::string& name, const TIntegerDynArray& defaultValue) {
    const std::int32_t count = ReadStartList(name);
    // A count of -1 selects the default, while 0 gives an empty array. ReadEndList is still
    // called, to pair with ReadStartList. The other array readers return an empty array in both
    // cases.
    if (count == -1) {
        ReadEndList();
        return defaultValue;
    }
    TIntegerDynArray result;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string item = Trim(ReadListItem());
        result.push_back(item.empty() ? 0 : StreamTexts::StrToInt(item));
    }
    ReadEndList();
    return result;
}

std::string TQblXMLStreamReader::ReadListItem() {
    std::string name, value;
    ReadListItem(name, value);
    return value;
}

Intf<IQblStreamable> TQblXMLStreamReader::ReadObject(TObject* owner, const std::string& name,
                                                     IQblStreamable* defaultValue) {
    Intf<IQblStreamable> result;
    ReadObjectPrim(result, owner, defaultValue, name, true);
    return result;
}

void TQblXMLStreamReader::ReadObject(IQblStreamable* obj, TObject* owner, const std::string& name) {
    if (!obj) throw EQblXMLFiler("You must pass an assigned object to the ReadObject procedure!");
    // The given object is filled in place, so ReadObjectPrim gets it as the target with the flag
    // false; the overload above passes an empty target and true.
    Intf<IQblStreamable> target(obj);
    ReadObjectPrim(target, owner, nullptr, name, false);
}

void* TQblXMLStreamReader::ReadPointer(const std::string&, void*) {
    Assert(false, "Assertion failure", UnitName);
    return nullptr;
}

void TQblXMLStreamReader::ReadStream(TStream*, const std::string&) { QblExceptions::AbstractError("ReadStream"); }

std::string TQblXMLStreamReader::ReadString(const std::string& name, const std::string& defaultValue) {
    std::string text;
    ReadString(text, name, defaultValue);
    return text;
}

// The caller owns the returned list and must free it. When reading raises, the half-filled list is
// freed here.
TStrings* TQblXMLStreamReader::ReadStringlist(const std::string& name) {
    auto* list = New<TStringList>();
    try {
        ReadStrings(list, name);
    } catch (...) {
        list->Free();
        throw;
    }
    return list;
}

std::uint16_t TQblXMLStreamReader::ReadWord(const std::string& name, std::uint16_t defaultValue) {
    std::string text;
    if (!GetString(name, text)) return defaultValue;
    // The cast keeps the low 16 bits, so 65537 comes back as 1.
    return static_cast<std::uint16_t>(StreamTexts::StrToInt(text));
}

// ---- TQblXMLBaseFiler

TQblXMLBaseFiler::TQblXMLBaseFiler(TClass writerClass, TClass readerClass)
    : FWriterClass(writerClass), FReaderClass(readerClass) {
    // A null class is refused too and is reported as nil. Testing at construction lets
    // CreateReader use its cast without a check; the writer is tested again in SaveToStream, which
    // needs the narrower TQblXMLStreamWriter.
    auto check = [](TClass cls, const TClassInfo& base) {
        if (!cls || !cls->InheritsFrom(base))
            throw Exception("Invalid class type (" + std::string(cls ? cls->Name : "nil") + " does not inherit from " +
                            base.Name + ")");
    };
    check(writerClass, TQblXMLBaseStreamWriter::StaticClass());
    check(readerClass, TQblXMLStreamReader::StaticClass());
    FErrorLog = New<TQblStreamErrorLog>();
}

Intf<IQblStreamReader> TQblXMLBaseFiler::CreateReader() {
    TObject* instance = FReaderClass->Create();
    auto* reader = dynamic_cast<TQblXMLStreamReader*>(instance);
    Intf<IQblStreamReader> result(reader);
    // The filer's log is handed to the reader, so errors logged while reading stay available after
    // the reader is gone. The boolean strings are not set here, so the reader keeps 0 and 1 from
    // Constructed.
    reader->SetErrorLog(FErrorLog.get());
    reader->SetOptions(FOptions);
    reader->SetUseNamedProperties((FOptions & qsoNamedProperties) != 0);
    reader->SetUseDefaults(FUseDefaults);
    return result;
}

// FStream must already be the stream to read. The result is true whenever the call returns, so
// failures show up as exceptions.
bool TQblXMLBaseFiler::InternalCreateFromStream(Intf<IQblStreamable>& obj, TObject* owner, const std::string& name,
                                                bool create) {
    FErrorLog->Clear();
    Intf<IQblStreamReader> reader = CreateReader();
    InternalReadObject(reader.get(), obj, name, create, owner);
    return true;
}

TObject* TQblXMLBaseFiler::InternalCreateFromStream(TObject* obj, TObject* owner, const std::string& name, bool create) {
    // When creating, the obj argument is ignored and the result is a new object or null. Otherwise
    // obj is filled in place and returned, and a null obj or one without the interface raises.
    if (create) {
        Intf<IQblStreamable> created;
        InternalCreateFromStream(created, owner, name, true);
        if (!created) return nullptr;
        return created.Detach()->GetAsObject(); // the reference taken for the caller
    }
    Intf<IQblStreamable> target = obj ? obj->GetInterface<IQblStreamable>() : Intf<IQblStreamable>();
    if (!target)
        throw EQblXMLFiler("The object (" + std::string(obj ? obj->ClassName() : "nil") +
                           ") passed to InternalCreateFromStream doesn't implement the IQblStreamable interface!");
    InternalCreateFromStream(target, owner, name, false);
    return obj;
}

// The whole file is read into memory and parsed from there. The stream that was current before is
// put back on success and on failure, and the buffer is freed on both paths.
bool TQblXMLBaseFiler::LoadFromFileEx(const std::string& fileName, Intf<IQblStreamable>& obj, bool create,
                                      TObject* owner) {
    auto* buffer = New<TQblMemoryStream>();
    TStream* saved = FStream;
    try {
        {
            // The inner block closes the file before parsing starts, so it is not kept open while
            // objects are built. Other processes may read it meanwhile but not write to it.
            TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
            buffer->LoadFromStream(&file);
        }
        FStream = buffer;
        bool result = InternalCreateFromStream(obj, owner, std::string(), create);
        FStream = saved;
        buffer->Free();
        return result;
    } catch (...) {
        FStream = saved;
        buffer->Free();
        throw;
    }
}

Intf<IQblStreamable> TQblXMLBaseFiler::LoadFromFile(const std::string& fileName, TObject* owner) {
    Intf<IQblStreamable> result;
    if (!LoadFromFileEx(fileName, result, true, owner)) return {};
    return result;
}

bool TQblXMLBaseFiler::LoadFromFile(const std::string& fileName, IQblStreamable* obj, TObject* owner) {
    Intf<IQblStreamable> target(obj);
    return LoadFromFileEx(fileName, target, false, owner);
}

namespace {
// Makes a stream the filer's current one for the duration of a call.
class TCurrentStream {
public:
    // FSaved takes the old stream before the slot is overwritten. Since the destructor puts it
    // back, also when an exception passes, a nested load on the same filer returns to the outer
    // stream.
    TCurrentStream(TStream*& slot, TStream* stream) : FSlot(slot), FSaved(slot) { slot = stream; }
    ~TCurrentStream() { FSlot = FSaved; }

private:
    TStream*& FSlot;
    TStream* FSaved;
};
} // namespace

bool TQblXMLBaseFiler::LoadFromStream(TStream* stream, IQblStreamable* obj, TObject* owner) {
    TCurrentStream current(FStream, stream);
    Intf<IQblStreamable> target(obj);
    return InternalCreateFromStream(target, owner, std::string(), false);
}

Intf<IQblStreamable> TQblXMLBaseFiler::LoadFromStream(TStream* stream, TObject* owner) {
    TCurrentStream current(FStream, stream);
    Intf<IQblStreamable> result;
    if (!InternalCreateFromStream(result, owner, std::string(), true)) return {};
    return result;
}

Intf<IQblStreamable> TQblXMLBaseFiler::LoadFromString(const std::string& text, TObject* owner) {
    if (text.empty()) throw EQblXMLFiler("Unable to load object from XML string! The string is blank (empty).");
    // The stream lives only for this call. LoadFromStream restores FStream before it returns, so
    // the filer does not keep a pointer to it.
    TStringStream stream(text);
    return LoadFromStream(&stream, owner);
}

bool TQblXMLBaseFiler::LoadFromString(const std::string& text, IQblStreamable* obj, TObject* owner) {
    if (text.empty()) throw EQblXMLFiler("Unable to load object from XML string! The string is blank (empty).");
    TStringStream stream(text);
    return LoadFromStream(&stream, obj, owner);
}

void TQblXMLBaseFiler::SaveToStream(TStream* stream, IQblStreamable* obj) {
    TCurrentStream current(FStream, stream);
    SaveToStream(obj);
}

bool TQblXMLBaseFiler::SaveToFile(const std::string& fileName, IQblStreamable* obj) {
    auto* buffer = New<TQblMemoryStream>();
    try {
        // The file is opened first, so a path that cannot be created fails before the object is
        // asked to write. An existing file has been emptied by then.
        TFileStream file(fileName, fmCreate);
        SaveToStream(buffer, obj);
        buffer->SaveToStream(&file);
    } catch (...) {
        buffer->Free();
        throw;
    }
    buffer->Free();
    return true;
}

bool TQblXMLBaseFiler::SaveToString(std::string& text, IQblStreamable* obj) {
    auto* buffer = New<TQblMemoryStream>();
    try {
        // A rate of 25 is kept exactly, as 100 div (100 div 25) is 25. An outgrown capacity of
        // 819200 bytes gains about 204800 instead of 81920 at the default rate, so a large
        // document is reallocated less often.
        buffer->SetGrowthRate(25);
        SaveToStream(buffer, obj);
        // The text is assigned only after saving has succeeded, so the caller's string is
        // unchanged when SaveToStream raises. The length is passed because the buffer has no
        // terminator.
        text.assign(static_cast<const char*>(buffer->Memory()), static_cast<std::size_t>(buffer->Size()));
    } catch (...) {
        buffer->Free();
        throw;
    }
    buffer->Free();
    return true;
}

void TQblXMLBaseFiler::PrepareTextWriter(TQblXMLWriter* writer) { writer->Compact = (FOptions & qsoCompact) != 0; }

void TQblXMLBaseFiler::SaveToStream(IQblStreamable* obj) {
    TObject* instance = FWriterClass->Create();
    auto* writer = dynamic_cast<TQblXMLStreamWriter*>(instance);
    if (!writer) {
        // No interface holds the instance yet, so it is freed by hand before raising.
        instance->Free();
        throw EQblXMLFiler("Internal error: the StreamWriter must be a descendent of TQblXMLStreamWriter!");
    }
    Intf<IQblStreamWriter> hold(writer);
    FErrorLog->Clear();
    writer->SetErrorLog(FErrorLog.get());
    writer->SetOptions(FOptions);
    writer->SetUseNamedProperties((FOptions & qsoNamedProperties) != 0);

    // The document goes into a buffer of the text writer's own and is then appended to the current stream at
    // its position, so that what the stream held before is kept. An empty stream takes the text directly (no
    // second copy of a large document); it is emptied again when writing fails and left at its end as a copy
    // leaves it.
    auto* text = New<TQblXMLWriter>();
    // Both conditions are needed: the failure path below empties the stream, which must not cost
    // the caller earlier content.
    const bool direct = FStream->Size() == 0 && FStream->Position() == 0;
    try {
        PrepareTextWriter(text);
        // Has to come before StartXML, so that the document goes to the caller's stream from its
        // first character.
        if (direct) text->SetXMLStream(FStream);
        text->StartXML();
        writer->SetXMLWriter(text);
        // Without the document element the root object itself is the outermost element, and
        // signature and version are not written at all.
        if ((FOptions & qsoNoDocElement) == 0) {
            std::vector<std::string> names, values;
            // Blank signature and version are left out instead of being written as empty
            // attributes.
            if (!FDocSignature.empty()) names.push_back(DocSignatureName), values.push_back(FDocSignature);
            if (!FDocVersion.empty()) names.push_back(DocVersionName), values.push_back(FDocVersion);
            text->WritelnOpenElement(DocElementName, names, values);
            text->Indent();
            writer->WriteObject(obj, nullptr, RootElementName);
            text->Outdent();
            text->WritelnCloseElement();
        } else {
            writer->WriteObject(obj, nullptr, RootElementName);
        }
        // Must come before the stream is measured or copied, so that the document is complete.
        text->CloseXML();
        // The writer is held until the method ends and so outlives the text writer freed below;
        // the pointer is cleared so that it does not dangle.
        writer->SetXMLWriter(nullptr);
        if (direct) {
            // The stream belongs to the caller, so it is detached before the text writer is freed.
            text->SetXMLStream(nullptr);
            FStream->SetPosition(FStream->Size());
        } else {
            // A count of 0 makes CopyFrom rewind the source and copy all of it, so the position of
            // the text stream does not matter.
            FStream->CopyFrom(text->XMLStream(), 0);
        }
    } catch (...) {
        writer->SetXMLWriter(nullptr);
        text->Free(); // closes what is open: into the stream, which is emptied next
        if (direct) FStream->SetSize(0);
        throw;
    }
    text->Free();
}

void TQblXMLBaseFiler::ValidateFileVersion(const std::string& version) {
    // Versions are compared as plain text, with no notion of older or newer: 1.0 and 1.00 differ.
    // Two blank versions match, which fits a document saved without one.
    if (version == FDocVersion) return;
    if (FDocVersion.empty())
        throw EQblXMLFiler("Internal error: don't know how to read from the stream. It is a \"" + version +
                           "\" version while the Filer's DocVersion property is blank. (hint: ensure the owner of the "
                           "Filer is setting the DocVersion property)");
    throw EQblXMLFiler("Don't know how to read from stream  (file version = " + version +
                       ", supported version = " + FDocVersion + ")");
}

void TQblXMLBaseFiler::ValidateUserSignature(const std::string& signature) {
    if (signature == FDocSignature) return;
    // A blank signature on the filer gets its own message, since it points to the filer's setup
    // and not to a foreign document.
    if (FDocSignature.empty())
        throw EQblXMLFiler("Internal error: don't know how to read from the stream. It contains a \"" + signature +
                           "\" signature while the Filer's DocSignature property is blank. (hint: ensure the owner of "
                           "the Filer is setting the DocSignature property)");
    throw EQblXMLFiler("Don't know how to read from stream  (user signature = " + signature +
                       ", expected signature = " + FDocSignature + ")");
}

} // namespace BaseRuntime
