/*
 * Builds trees of named items with values from two sources, so that they can be compared. The
 * stream writer stands in for a real stream: an object saves itself and its values become typed
 * items, with lists and nested objects as subtrees. The parser receives SAX events through a small
 * handler and grows a tree of elements, attributes and text, using a stack for the open elements.
 * DomValuesEqual joins the two sides, as one holds typed values and the other text.
 */
#include "model/support/uEMPolicyDom.h"

#include "foundation/base/streams/StreamTexts.h"
#include "foundation/base/streams/TypeInfoNames.h"
#include "foundation/framework/xml/uSAXParser.h"
#include "persistence/uZDXMLFiler.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <cstring>

namespace BaseModelSupport {

using Rtl::Intf;
using Rtl::Variant;

// ---- items

TAttribute TDomItem::GetAttributes(std::int32_t index) {
    if (index < 0 || index >= GetAttributeCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FAttributes[std::size_t(index)];
}

Intf<IDomItem> TDomItem::GetSubItems(std::int32_t index) {
    if (index < 0 || index >= GetSubItemCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FSubItems[std::size_t(index)];
}

// The index is not used: attributes are found by name, so a name occurs at most once. Setting name
// to "a" and then to "b" leaves one attribute holding "b" in its old place, and an empty value
// removes it.
void TDomItem::SetAttributes(std::int32_t, const TAttribute& attribute) {
    auto it = std::find_if(FAttributes.begin(), FAttributes.end(),
                           [&](const TAttribute& a) { return a.Name == attribute.Name; });
    if (attribute.Value.empty()) {
        if (it != FAttributes.end()) FAttributes.erase(it);
    } else if (it != FAttributes.end()) {
        it->Value = attribute.Value;
    } else {
        FAttributes.push_back(attribute);
    }
}

// Returns the new item's index, or -1 for nil, which is not stored.
std::int32_t TDomItem::AddSubItem(IDomItem* item) {
    if (!item) return -1;
    FSubItems.emplace_back(item);
    return GetSubItemCount() - 1;
}

Intf<IDomItem> TDomItem::NewSubItem(const std::string& name) {
    Intf<IDomItem> item = NewDomItem(name);
    FSubItems.push_back(item);
    return item;
}

// Compares by identity and does nothing when the item is not among the children, whereas the
// overload taking an index raises when out of range.
void TDomItem::DeleteSubItem(IDomItem* item) {
    auto it = std::find_if(FSubItems.begin(), FSubItems.end(), [&](const Intf<IDomItem>& s) { return s.get() == item; });
    if (it != FSubItems.end()) FSubItems.erase(it);
}

void TDomItem::DeleteSubItem(std::int32_t index) {
    if (index < 0 || index >= GetSubItemCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    FSubItems.erase(FSubItems.begin() + index);
}

// The comparison is exact, including case, and the first match wins; -1 means none.
std::int32_t TDomItem::IndexOf(const std::string& name) {
    for (std::size_t i = 0; i < FSubItems.size(); ++i)
        if (FSubItems[i]->GetName() == name) return static_cast<std::int32_t>(i);
    return -1;
}

Intf<IDomItem> NewDomItem(const std::string& name) { return Intf<IDomItem>(Rtl::New<TDomItem>(name)); }

// Gives a typed value the text it is compared by. Numbers use the US form whatever the system's
// locale, since a local decimal comma would not equal the text in the XML.
std::string DomValueText(const Variant& value) {
    switch (value.VarType()) {
    case Rtl::varEmpty: return {};
    case Rtl::varString: return value.AsString();
    case Rtl::varDouble: return BaseRuntime::StreamTexts::DoubleToStrUS(value.AsDouble());
    case Rtl::varSingle: return BaseRuntime::StreamTexts::FloatToStrUS(value.AsDouble());
    case Rtl::varCurrency: return BaseRuntime::StreamTexts::CurrToStrUS(value.AsCurrency());
    case Rtl::varDate: return BaseRuntime::StreamTexts::DateTimeToStreamText(value.AsDouble());
    default: return value.AsString();
    }
}

bool DomValuesEqual(const Variant& a, const Variant& b) {
    // An empty value equals only another empty value; it is not converted to text, so it does not
    // pass for an empty string.
    if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
    const bool aText = a.VarType() == Rtl::varString, bText = b.VarType() == Rtl::varString;
    if (aText && bText) return a.AsString() == b.AsString();
    // When one side is text, the other is converted and the texts must be identical. The integer 7
    // equals "7" but not "07".
    if (aText || bText) return DomValueText(a) == DomValueText(b);
    // Typed values of different types are also compared as text, so a word 3 and an integer 3 are
    // equal.
    return a.VarType() == b.VarType() ? a == b : DomValueText(a) == DomValueText(b);
}

// ---- writer

TDomStreamWriter::TDomStreamWriter() : FRoot(NewDomItem()), FCurrent(FRoot) {}

void TDomStreamWriter::SetRoot(IDomItem* item) {
    // Both pointers move together, so writing goes on directly below the new root. The item must
    // not be nil, as the next write goes through it.
    FRoot = item;
    FCurrent = FRoot;
}

void TDomStreamWriter::Put(const std::string& name, const Variant& value) {
    // A new child is added on every call, so writing a name twice gives two items in the order
    // written.
    FCurrent->NewSubItem(name)->SetValue(value);
}

// The byte count is all there is to tell the type: four bytes are taken as an integer and eight as
// a double. Values of another type with the same size need their own typed method.
void TDomStreamWriter::Write(const void* buffer, std::int32_t count, const std::string& name) {
    switch (count) {
    case 1: WriteByte(*static_cast<const std::uint8_t*>(buffer), name); return;
    case 2: {
        std::uint16_t v;
        // Copying the bytes avoids reading through a pointer that may not be aligned for the type.
        std::memcpy(&v, buffer, 2);
        WriteWord(v, name);
        return;
    }
    case 4: {
        std::int32_t v;
        std::memcpy(&v, buffer, 4);
        WriteInteger(v, name);
        return;
    }
    case 8: {
        double v;
        std::memcpy(&v, buffer, 8);
        WriteDouble(v, name, false);
        return;
    }
    default: throw Rtl::EAssertionFailed("TDomStreamWriter.Write not supported yet for this datasize!");
    }
}

// Stored as the integer 1 or 0, so against text it compares as "1" or "0".
void TDomStreamWriter::WriteBoolean(bool value, const std::string& name) { Put(name, Variant(std::int32_t(value ? 1 : 0))); }

void TDomStreamWriter::WriteBooleanArray(const BaseRuntime::TBooleanDynArray& value, const std::string& name) {
    WriteStartList(static_cast<std::int32_t>(value.size()), name);
    // True is "-1" in an array, not the 1 that WriteBoolean stores for a single value.
    for (bool b : value) WriteListItem(b ? "-1" : "0", {});
    WriteEndList();
}

void TDomStreamWriter::WriteByte(std::uint8_t value, const std::string& name) {
    Put(name, Variant::FromInteger(value, Rtl::varByte));
}
void TDomStreamWriter::WriteWord(std::uint16_t value, const std::string& name) {
    Put(name, Variant::FromInteger(value, Rtl::varWord));
}
void TDomStreamWriter::WriteCardinal(std::uint32_t value, const std::string& name, bool) { Put(name, Variant(value)); }
void TDomStreamWriter::WriteInteger(std::int32_t value, const std::string& name, bool) { Put(name, Variant(value)); }
void TDomStreamWriter::WriteInt64(std::int64_t value, const std::string& name, bool) {
    Put(name, Variant::FromInteger(value, Rtl::varInt64));
}
void TDomStreamWriter::WriteDouble(double value, const std::string& name, bool) { Put(name, Variant(value)); }
void TDomStreamWriter::WriteExtended(BaseRuntime::Extended value, const std::string& name, bool) {
    // Narrowed to double, so digits beyond double precision take no part in the comparison.
    Put(name, Variant(static_cast<double>(value)));
}
void TDomStreamWriter::WriteCurrency(BaseRuntime::TCurrency value, const std::string& name) { Put(name, Variant(value)); }
void TDomStreamWriter::WriteDate(double value, const std::string& name) { WriteDateTime(value, name); }
void TDomStreamWriter::WriteDateTime(double value, const std::string& name) { Put(name, Variant::FromDate(value)); }
void TDomStreamWriter::WriteChar(char value, const std::string& name) { Put(name, Variant(std::string(1, value))); }
void TDomStreamWriter::WriteString(const std::string& value, const std::string& name) { Put(name, Variant(value)); }
void TDomStreamWriter::WriteListItem(const std::string& value, const std::string& name) { Put(name, Variant(value)); }

void TDomStreamWriter::WriteEnum(const Rtl::TTypeInfo* typeInfo, std::int32_t value, const std::string& name) {
    // The name is stored instead of the number, so enum values are compared as text.
    Put(name, Variant(BaseRuntime::TypeInfoNames::EnumName(typeInfo, value)));
}

void TDomStreamWriter::WriteStream(Rtl::TStream* stream, const std::string& name) {
    std::string bytes;
    if (stream) {
        // Reads from the start wherever the stream stood and leaves it at the end. A nil stream is
        // recorded like an empty one.
        stream->SetPosition(0);
        char block[12288];
        for (;;) {
            const std::int32_t n = stream->Read(block, sizeof block);
            // A short read is no end; only zero or less stops the loop. Encoding waits until all
            // bytes are gathered, so the block size has no effect on the text.
            if (n <= 0) break;
            bytes.append(block, static_cast<std::size_t>(n));
        }
    }
    Put(name, Variant(BaseStore::uZDXMLFiler::Base64Encode(bytes)));
}

void TDomStreamWriter::WriteCollection(BaseRuntime::ICollection*, Rtl::TObject*, const std::string&) {
    throw Rtl::EAssertionFailed("TDomStreamWriter.WriteCollection needs to be implemented!");
}

void TDomStreamWriter::WritePointer(const void*, const std::string&) {
    throw Rtl::EAssertionFailed("TDomStreamWriter.WritePointer needs to be implemented!");
}

// The list is put below the writer's root and not below the current item, so a list does not nest
// in another one of the same writer. Deeper levels come from WriteObject. The count is not needed,
// as the items are simply added.
void TDomStreamWriter::WriteStartList(std::int32_t, const std::string& name) { FCurrent = FRoot->NewSubItem(name); }

void TDomStreamWriter::WriteIntegerArray(const BaseRuntime::TIntegerDynArray& value, const std::string& name,
                                         bool blankIfZero) {
    WriteStartList(static_cast<std::int32_t>(value.size()), name);
    // Entries are text and have no name. With blankIfZero, the values 5 and 0 become "5" and a
    // single space.
    for (std::int32_t v : value) WriteListItem(blankIfZero && v == 0 ? " " : std::to_string(v), {});
    WriteEndList();
}

void TDomStreamWriter::WriteDoubleArray(const BaseRuntime::TDoubleDynArray& value, const std::string& name,
                                        bool blankIfZero) {
    WriteStartList(static_cast<std::int32_t>(value.size()), name);
    for (double v : value)
        WriteListItem(blankIfZero && v == 0 ? std::string(" ") : BaseRuntime::StreamTexts::DoubleToStrUS(v), {});
    WriteEndList();
}

void TDomStreamWriter::WriteStringlist(Rtl::TStrings* list, const std::string& name) {
    // A nil list still leaves an item without children, whereas a nil object in WriteObject leaves
    // no item at all.
    const int count = list ? list->Count() : 0;
    WriteStartList(count, name);
    // These names count from 0 and must stay the same as those the template pattern uses for plain
    // list entries.
    for (int i = 0; i < count; ++i) WriteListItem(list->Strings(i), "item " + std::to_string(i));
    WriteEndList();
}

void TDomStreamWriter::WriteObject(BaseRuntime::IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) {
    if (!obj) return;
    // A second writer rooted at the new child keeps the object's own lists inside its subtree.
    // Writing them with this writer would put them below the outer root, and would move its
    // current item.
    Intf<IDomStreamWriter> writer(Rtl::New<TDomStreamWriter>());
    writer->SetRoot(FCurrent->NewSubItem(name).get());
    obj->SaveToStream(writer.get(), owner);
}

// ---- parser

namespace {

class TDomSAXHandler : public BaseRuntime::TSAXHandlerBase {
    TN_CLASS(TDomSAXHandler, BaseRuntime::TSAXHandlerBase)
public:
    explicit TDomSAXHandler(TXMLdomParser* parser) : FParser(parser) {}
    TDomSAXHandler() = default;
    void StartDocument() override { FParser->StartDocument(); }
    void EndDocument() override { FParser->EndDocument(); }
    void StartElement(const std::string& name, BaseRuntime::ISAXAttributeList* attributes) override {
        std::vector<TAttribute> list;
        const std::int32_t n = attributes ? attributes->Length() : 0;
        // The attributes are copied in document order, so the parser does not depend on the SAX
        // list after the event.
        for (std::int32_t i = 0; i < n; ++i) list.push_back({attributes->Name(i), attributes->Value(i)});
        FParser->StartElement(name, list);
    }
    void EndElement(const std::string&) override { FParser->EndElement(); }
    void Characters(const std::string& text) override { FParser->Characters(text); }

private:
    // Not owned. Parse creates the handler and drops it before returning, so the parser outlives
    // it.
    TXMLdomParser* FParser = nullptr;
};

// Strips spaces and control characters from both ends. The cast to unsigned matters for UTF-8:
// bytes from 0x80 up would be negative as signed chars and be cut off as well.
std::string TrimBlanks(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

} // namespace

TXMLdomParser::TXMLdomParser() : FRoot(NewDomItem()) {}

// Returns true only when the end of the document was reached and there was an element. After a
// failure the root is a new empty item, so callers never get a tree that is half built.
bool TXMLdomParser::Parse(const std::string& text) {
    FFinished = false;
    try {
        Intf<TDomSAXHandler> handler(Rtl::New<TDomSAXHandler>(this));
        Intf<BaseRuntime::TSAXNativeParser> parser(
            Rtl::New<BaseRuntime::TSAXNativeParser>(handler.get(), handler.get(), handler.get(), handler.get()));
        // Declared before the source that points to it, so it is destroyed after that source.
        Rtl::TStringStream stream(text);
        BaseRuntime::TSAXInputSourcePtr source(
            Rtl::New<BaseRuntime::TSAXInputSource>(static_cast<Rtl::TStream*>(&stream)));
        parser->Parse(source.get());
    } catch (const std::exception&) {
        // An exception that comes after the end of the document does not count as failure, and the
        // finished tree is kept.
        if (!FFinished) {
            FRoot = NewDomItem();
            FStack.clear();
        }
    }
    if (FFinished && !FRoot) FFinished = false; // a document without any element is no document
    if (!FFinished) {
        // An input that simply stopped never reached its end: no tree.
        FRoot = NewDomItem();
        FStack.clear();
    }
    return FFinished;
}

void TXMLdomParser::StartDocument() {
    // With no root set, the next element to start becomes the root.
    FRoot = nullptr;
    FStack.clear();
}

void TXMLdomParser::StartElement(const std::string& name, const std::vector<TAttribute>& attributes) {
    Intf<IDomItem> item;
    if (FRoot) {
        // The innermost open element is the parent. The root serves as parent when nothing is
        // open, so there is never a second tree.
        item = FStack.empty() ? FRoot->NewSubItem(name) : FStack.back()->NewSubItem(name);
    } else {
        item = NewDomItem(name);
        FRoot = item;
    }
    for (const TAttribute& a : attributes) {
        auto* raw = dynamic_cast<TDomItem*>(static_cast<IDomItem*>(item.get()));
        if (raw) raw->SetAttributes(0, a); // attributes in document order; empty values are not kept
    }
    FStack.push_back(item);
}

void TXMLdomParser::Characters(const std::string& text) {
    if (FStack.empty()) return;
    // Text can arrive in several pieces. Each is trimmed and the parts that are not blank are
    // joined with one space, so " 12 " followed by "34" gives "12 34". Line breaks and indentation
    // between elements add nothing.
    const std::string t = TrimBlanks(text);
    IDomItem* top = FStack.back().get();
    const Variant v = top->GetValue();
    const std::string current = v.IsEmpty() ? std::string() : v.AsString();
    top->SetValue(Variant(!current.empty() && !t.empty() ? current + " " + t : current + t));
}

void TXMLdomParser::EndElement() {
    // The bottom entry stays until the document ends, so whatever follows the root's end tag is
    // still attached to the root.
    if (FStack.size() > 1) FStack.pop_back();
}

void TXMLdomParser::EndDocument() {
    FStack.clear();
    // This is the only place that marks success, so input that breaks off early is refused by
    // Parse even when no exception was raised.
    FFinished = true;
}

} // namespace BaseModelSupport
