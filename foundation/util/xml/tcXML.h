#pragma once
// Unit tcXML: a small, fast, non-validating XML reader for the XML the system writes itself, and the XML text
// builders.
//
// Parsing builds a light tree of element nodes that point into the unchanged text (held in one memory block);
// names, attributes and values are cut out and decoded only when asked for. A document is an IxmlRoot; any
// element is read through an IxmlReader (whose second face is the IxmlRipper, reading typed values by paths of
// child names); attributes through IxmlAttributes; searches return an IxmlVecReader, a list of readers. Search
// paths (IxmlPath, written as small XML descriptors) select elements by chains of steps; a path bundle searches
// one document for many paths in one pass.
//
// Syntax errors carry the line and column (1-based, counted in characters) where they were found, after the
// message: "... (line 3, column 7)". A document and its readers belong to one thread at a time.
//
// The builders: every "Build" routine comes in two forms, (Name, Value) and (Name, AttributeNames,
// AttributeValues, Value), the two attribute arrays being of equal length. Texts are escaped with
// tcUtil::StrToXML (quotes escaped, white space kept).

#include "foundation/util/arrays/tcUtil.h"
#include "foundation/util/containers/tcContainer.h"
#include "foundation/util/errors/tcError.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Rtl {
class TStream;
}

namespace BaseRuntime {

struct ItcDateTime;
struct ItcMemoryBlock;
struct IxmlRipper;
struct IxmlVecReader;
struct IxmlPath;

// Raised by the reader: syntax errors, attribute errors, readers on no element, missing nodes.
class EtcXML : public Rtl::Exception {
public:
    explicit EtcXML(std::string message, std::int32_t line = 0, std::int32_t column = 0)
        : Exception(std::move(message)), Line(line), Column(column) {}
    const char* ClassName() const override { return "EtcXML"; }
    // Where a syntax error was found (1-based); 0 for errors that are not about a place in a text.
    std::int32_t Line;
    std::int32_t Column;
};

// Declared here; its operations come with the objects that implement it (the object files).
struct ItcXML : Rtl::IInterface {
    TN_INTERFACE(ItcXML, "{4FEEBA17-141C-43EF-B2D3-6CF39D3657C0}");
};

// The attributes of one element, decoded. Names compare case-sensitively. Every conversion gives Default for an
// absent name or a value that does not convert.
struct IxmlAttributes : Rtl::IInterface {
    TN_INTERFACE(IxmlAttributes, "{5F6BF9B4-9E56-4FD0-AB0F-E5A810D06A30}");
    virtual bool GetIsEmpty() = 0;
    virtual bool HasName(const std::string& name) = 0;
    // Empty when absent.
    virtual std::string GetValue(const std::string& name) = 0;
    // A copy, in order of appearance.
    virtual TtcStringArray GetNames() = 0;
    virtual std::int32_t GetCount() = 0;
    // The lower-cased value by tcUtil::StrToBoolDef.
    virtual bool GetAsBoolean(const std::string& name, bool defaultValue) = 0;
    // The value read as ISO 8601.
    virtual Rtl::TDateTime GetAsDateTime(const std::string& name, Rtl::TDateTime defaultValue) = 0;
    virtual double GetAsFloat(const std::string& name, double defaultValue) = 0;
    virtual std::int64_t GetAsInt64(const std::string& name, std::int64_t defaultValue) = 0;
    virtual std::int32_t GetAsInteger(const std::string& name, std::int32_t defaultValue) = 0;
    // A new value object; without value when the name is absent or the text does not parse.
    virtual Rtl::Intf<ItcDateTime> GetAsISODateTime(const std::string& name) = 0;
    virtual std::string GetValueDef(const std::string& name, const std::string& defaultValue) = 0;
};

// A reader stands on one element, on the document node, or on none; it has a child cursor, initially 0. A reader
// keeps its document alive. Readers made before a document is parsed again stand on none from then on.
struct IxmlReader : Rtl::IInterface {
    TN_INTERFACE(IxmlReader, "{37126637-826B-483D-AAAB-4510C83934ED}");
    // From the element's "<" to the ">" of its end tag; the whole text on the document node; empty on none.
    virtual std::string GetXML() = 0;
    // An empty set on the document node; null on none. Malformed attributes raise EtcXML.
    virtual Rtl::Intf<IxmlAttributes> GetAttributes() = 0;
    // True on none or when the cursor is at or past the child count.
    virtual bool GetEOF() = 0;
    // The document's parse result; the W_XML_Empty record on none.
    virtual Rtl::Intf<ItcError> GetError() = 0;
    // The next three raise EtcXML "TxmlReader.<operation>: Invalid XML node reader." on none.
    virtual bool GetIsEmptyTag() = 0;
    virtual bool GetIsRootDoc() = 0;
    virtual bool GetIsSimpleNode() = 0;
    virtual bool GetIsValid() = 0;
    // On the parent (the document node for top-level elements); on none for the document node or none.
    virtual Rtl::Intf<IxmlReader> GetParent() = 0;
    // The raw text between start and end tag (empty for an empty tag); the whole text on the document node.
    virtual std::string GetInnerXML() = 0;
    virtual std::int32_t GetChildCount() = 0;
    virtual std::string GetTagName() = 0;
    // For an element without child elements: its inner text trimmed, then entity-decoded; else empty.
    virtual std::string GetValue() = 0;
    // Same node, same cursor.
    virtual Rtl::Intf<IxmlReader> Clone() = 0;
    // The single element of that tag at or below this one, or a reader on none when there are none or several.
    virtual Rtl::Intf<IxmlReader> FindUnique(const std::string& tagName) = 0;
    // Cursor to 0, then Next.
    virtual Rtl::Intf<IxmlReader> First() = 0;
    // On none when Index is outside 0..child count - 1.
    virtual Rtl::Intf<IxmlReader> GetChild(std::int32_t index) = 0;
    // On none at the end or for an element without children; else on the child at the cursor, which moves on.
    virtual Rtl::Intf<IxmlReader> Next() = 0;
    virtual void Reset() = 0;
    virtual Rtl::Intf<IxmlRipper> GetRipper() = 0;
    // Elements at or below this one, depth first in document order. With Mode false: an attribute of that name
    // and value; with Mode true and an empty value: any attribute of that name.
    virtual Rtl::Intf<IxmlVecReader> FindByAttribute(const std::string& attrName, const std::string& attrValue,
                                                     bool mode) = 0;
    virtual Rtl::Intf<IxmlVecReader> FindByTag(const std::string& tagName) = 0;
};

// A path of element names, walked from the reader's element (from the document node, the first name is a
// top-level element); at each step the first child of that name. The attribute forms take the last entry as the
// attribute name.
using TxmlRipPath = std::span<const std::string>;

// Reads typed values by paths, with defaults. Only the forms with Quiet false raise (EtcXML).
struct IxmlRipper : Rtl::IInterface {
    TN_INTERFACE(IxmlRipper, "{721281B7-8892-D511-8A50-00105A260E60}");
    // Default, or the attribute's value trimmed when the element has it.
    virtual void RipAttribute(TxmlRipPath path, std::string& value, const std::string& defaultValue) = 0;
    virtual bool RipAsBoolean(TxmlRipPath path, bool defaultValue) = 0;
    virtual Rtl::TDateTime RipAsDateTime(TxmlRipPath path, Rtl::TDateTime defaultValue) = 0;
    virtual double RipAsDouble(TxmlRipPath path, double defaultValue) = 0;
    virtual std::int64_t RipAsInt64(TxmlRipPath path, std::int64_t defaultValue) = 0;
    // Default also for a value outside the 32-bit range.
    virtual std::int32_t RipAsInteger(TxmlRipPath path, std::int32_t defaultValue) = 0;
    // A new value object, set from the element's value when the element exists.
    virtual void RipAsDateTime(TxmlRipPath path, Rtl::Intf<ItcDateTime>& value) = 0;
    virtual void RipNode(TxmlRipPath path, Rtl::Intf<IxmlReader>& reader) = 0;
    // Default, or the element's value trimmed when it exists, is not an empty tag and the value is not empty.
    virtual void RipAsString(TxmlRipPath path, std::string& value, const std::string& defaultValue) = 0;
    // Default, or the element's raw inner text when it exists, is not an empty tag and that is not empty.
    virtual void RipAsInnerXML(TxmlRipPath path, std::string& value, const std::string& defaultValue) = 0;
    // The attribute's decoded value, not trimmed; empty when missing (Quiet) or EtcXML
    // "<context>: Attribute a/b/x does not exist." (context default: TxmlReader.RipAttribute).
    virtual void RipAttribute(TxmlRipPath path, std::string& value, bool quiet, const std::string& context) = 0;
    // A reader on the element; on none when missing (Quiet) or EtcXML "<context>: Node a/c does not exist."
    // naming the path up to the missing node (context default: TxmlReader.RipNode).
    virtual void RipNode(TxmlRipPath path, Rtl::Intf<IxmlReader>& reader, bool quiet, const std::string& context) = 0;
    // The element's value; empty when missing (context default: TxmlReader.RipValue).
    virtual void RipValue(TxmlRipPath path, std::string& value, bool quiet, const std::string& context) = 0;
};

// A list of readers: the interface container's operations plus typed access. It has no GUID of its own (it is
// asked for as ItcInterfaceContainer).
struct IxmlVecReader : ItcInterfaceContainer {
    virtual Rtl::Intf<IxmlReader> GetReaders(std::int32_t index) = 0;
    virtual void SetReaders(std::int32_t index, IxmlReader* reader) = 0;
};

// A parsed document.
struct IxmlRoot : Rtl::IInterface {
    TN_INTERFACE(IxmlRoot, "{D8AB2E17-D027-4E66-A6D4-B5DD65F81D01}");
    virtual std::string GetXML() = 0;
    // The result of the last parse: S_XML_Parsed, a BADXML record (parsing with NoRaise), or the W_XML_Empty
    // record before any parse and after a parse that raised.
    virtual Rtl::Intf<ItcError> GetError() = 0;
    // Elements without child elements, in the order their ends were read.
    virtual std::int32_t GetLeafCount() = 0;
    virtual std::int32_t GetNodeCount() = 0;
    // ParseText(text, false).
    virtual void SetXML(const std::string& text) = 0;
    // On the document node, whose children are the top-level elements.
    virtual Rtl::Intf<IxmlReader> GetReader() = 0;
    // The text copied into a new memory block, then parsed. A syntax error raises EtcXML, or with NoRaise is
    // stored as the BADXML record ("XML failed to parse: <message>"); the elements read before it stay.
    virtual void ParseText(const std::string& text, bool noRaise) = 0;
    // Parses the block itself (no copy: the document holds the block); a null block is reported as "Was given a
    // non-existent object to parse. Cannot dereference a nil pointer.".
    virtual void ParseBlock(ItcMemoryBlock* block, bool noRaise) = 0;
    virtual Rtl::Intf<IxmlRipper> GetRipper() = 0;
    virtual Rtl::Intf<IxmlVecReader> FindByAttribute(const std::string& attrName, const std::string& attrValue,
                                                     bool mode) = 0;
    virtual Rtl::Intf<IxmlVecReader> SearchForPath(IxmlPath* path) = 0;
    virtual Rtl::Intf<IxmlVecReader> FindByTag(const std::string& tagName) = 0;
    virtual Rtl::Intf<IxmlVecReader> FindByTagAndAttribute(const std::string& tagName, const std::string& attrName,
                                                           const std::string& attrValue) = 0;
};

class CoxmlRoot {
public:
    // A new document, parsed from Text when it is not empty.
    static Rtl::Intf<IxmlRoot> CreateInstance(const std::string& text = "", bool noRaise = false);
    // A memory-block stream gives its block (shared); any other stream is read whole from position 0; no stream
    // is parsed as a missing block.
    static Rtl::Intf<IxmlRoot> CreateInstance(Rtl::TStream* stream, bool noRaise);
};

// ---- Search paths

enum TxmlPathAlignment : std::uint8_t { xpaAny, xpaRoot, xpaLeaf };
enum TxmlPathValueLocation : std::uint8_t { xpsNode, xpsAttribute };

struct IxmlPathEntryItem : Rtl::IInterface {
    // Empty when absent.
    virtual std::string GetValue() = 0;
    // The step does not constrain this part.
    virtual bool GetIsAny() = 0;
};

struct IxmlPathEntry : Rtl::IInterface {
    TN_INTERFACE(IxmlPathEntry, "{AD5AC44F-F267-41C3-BCD9-FC80D79AD7CE}");
    virtual Rtl::Intf<IxmlPathEntryItem> GetAttrName() = 0;
    virtual Rtl::Intf<IxmlPathEntryItem> GetAttrValue() = 0;
    virtual Rtl::Intf<IxmlPathEntryItem> GetTagName() = 0;
};

struct IxmlPath : Rtl::IInterface {
    TN_INTERFACE(IxmlPath, "{CE83E508-BE74-D611-94C7-00105A260E60}");
    virtual TxmlPathAlignment GetAlignment() = 0;
    // The descriptor text, without white space; reading it back gives an equal path.
    virtual std::string GetAsXML() = 0;
    virtual Rtl::Intf<ItcError> GetError() = 0;
    virtual bool GetIsValid() = 0;
    virtual std::string GetAttribute() = 0;
    virtual TxmlPathValueLocation GetValueLocation() = 0;
    // One IxmlPathEntry per step; empty for an invalid path.
    virtual Rtl::Intf<ItcInterfaceContainer> GetEntries() = 0;
};

struct IxmlPathBundle : Rtl::IInterface {
    TN_INTERFACE(IxmlPathBundle, "{BB1EFD31-AF1F-4403-B8AB-DA2BB3D02E27}");
    // A null path is kept as an entry that finds nothing.
    virtual void Add(IxmlPath* path) = 0;
    virtual std::int32_t GetCount() = 0;
    // The results of the path added Index-th.
    virtual Rtl::Intf<IxmlVecReader> GetResults(std::int32_t index) = 0;
    // Appends the matches of every path to its results. Root must be a document of this unit.
    virtual void Search(IxmlRoot* root) = 0;
};

class CoxmlPath {
public:
    // Failures leave the path invalid with its error record set; only a malformed version text raises (the
    // version's conversion error).
    static Rtl::Intf<IxmlPath> CreateInstance(const std::string& descriptor);
};

class CoxmlPathBundle {
public:
    static Rtl::Intf<IxmlPathBundle> CreateInstance();
};

namespace tcXML {

// The attributes of the first start tag in Text; an empty set for an empty or blank text. No "<" raises EtcXML
// "ExtractAttributes: Could not find opening tag", no ">" after it "ExtractAttributes: Could not find closing tag".
Rtl::Intf<IxmlAttributes> ExtractAttributes(const std::string& text);
// Both readers on the same element of the same tree, or both on none.
bool SameNode(IxmlReader* a, IxmlReader* b);
// The start tag of the reader's element as it stands in the document's text, from its "<" to its ">"; empty on
// none, on the document node and for readers of another unit. Valid while the document lives unparsed again.
std::string_view StartTag(IxmlReader* reader);
// The element's children as they stand in the document's text, in order, without a reader made for each: the start
// tag (as StartTag gives it), the content (as the child's GetInnerXML gives it: empty for an empty tag) and whether
// it holds elements. Empty on none, for an element without children and for a reader of another unit. Views valid
// while the document lives unparsed again.
struct TChildView {
    std::string_view StartTag;
    std::string_view Inner;
    bool HasChildren = false;
};
std::vector<TChildView> ChildViews(IxmlReader* reader);
std::string PathAlignmentToStr(TxmlPathAlignment value);
std::string PathValueLocationToStr(TxmlPathValueLocation value);

} // namespace tcXML

} // namespace BaseRuntime

namespace BaseRuntime {

namespace tcXML {

using TNames = std::span<const std::string>;

// For each index: a blank, the name, "=", and the escaped value in double quotes. Arrays of different lengths
// raise Rtl::EAssertionFailed "BuildAttributes: Array lengths differ.".
std::string BuildAttributes(TNames names, TNames values);

std::string OpenTag(const std::string& name);
std::string OpenTag(const std::string& name, TNames names, TNames values);
std::string CloseTag(const std::string& name);
std::string EmptyTag(const std::string& name);
std::string EmptyTag(const std::string& name, TNames names, TNames values);

// The value escaped and trimmed between open and close tag; the empty tag when nothing is left.
std::string BuildXMLStr(const std::string& name, const std::string& value);
std::string BuildXMLStr(const std::string& name, TNames names, TNames values, const std::string& value);
// Content that already is XML, unchanged; the empty tag when it is empty or only white space.
std::string BuildXMLNode(const std::string& name, const std::string& content);
std::string BuildXMLNode(const std::string& name, TNames names, TNames values, const std::string& content);
std::string BuildXMLInt(const std::string& name, std::int64_t value);
std::string BuildXMLInt(const std::string& name, TNames names, TNames values, std::int64_t value);
// The general number format of 15 significant digits, with "." whatever the locale.
std::string BuildXMLFloat(const std::string& name, long double value);
std::string BuildXMLFloat(const std::string& name, TNames names, TNames values, long double value);
// "true" or "false".
std::string BuildXMLBoolean(const std::string& name, bool value);
std::string BuildXMLBoolean(const std::string& name, TNames names, TNames values, bool value);
// A date-time number in the basic ISO 8601 form (YYYYMMDDThhmmss.zzz); the null date gives the empty tag.
std::string BuildXMLDateTime(const std::string& name, Rtl::TDateTime value);
std::string BuildXMLDateTime(const std::string& name, TNames names, TNames values, Rtl::TDateTime value);
// A date-time value in the extended ISO 8601 form with its zone; none or one without value gives the empty tag.
std::string BuildXMLDateTime(const std::string& name, ItcDateTime* value);
std::string BuildXMLDateTime(const std::string& name, TNames names, TNames values, ItcDateTime* value);

} // namespace tcXML
} // namespace BaseRuntime
