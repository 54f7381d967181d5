// Unit tcXML: the parse tree, the document, element readers with their ripper face, attribute sets and reader
// lists.

#include "foundation/util/xml/tcXML.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "foundation/util/time/tcTime.h"
#include "foundation/util/xml/tcXMLTree.h"
#include "foundation/util/xml/xmlError.h"
#include "platform/core/Format.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace BaseRuntime {

using namespace xmltree;

namespace {

// ---- Characters and places

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Only ASCII letters count, so a tag or attribute name holding a byte of 0x80 or above ends there,
// and the parser then fails on that byte.
constexpr bool IsNameStart(char c) { return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsNameChar(char c) { return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// IsNameChar by table, for the parser's inner loops.
struct TNameCharTable {
    bool Is[256] = {};
    constexpr TNameCharTable() {
        // The table is filled from IsNameChar itself, so the two agree by construction. Indexes
        // from 128 up may turn negative as char, which is why lookups must go through unsigned
        // char, as NameEnd does.
        for (int c = 0; c < 256; ++c) Is[c] = IsNameChar(static_cast<char>(c));
    }
};
constexpr TNameCharTable NameCharTable;

// The end of the name that starts at From (the first byte that is no name character, or the end of the text).
inline std::size_t NameEnd(std::string_view t, std::size_t from) {
    const std::size_t n = t.size();
    while (from < n && NameCharTable.Is[static_cast<unsigned char>(t[from])]) ++from;
    return from;
}

// The 1-based line and column (in characters) of the byte at Offset (0-based; the end of the text is allowed).
void LineColumn(std::string_view text, std::size_t offset, std::int32_t& line, std::int32_t& column) {
    // Scans from the start of the text, so the cost grows with the offset; it is called only once
    // a problem has been found.
    offset = std::min(offset, text.size());
    std::int64_t l = 1, c = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const char ch = text[i];
        if (ch == '\n' || (ch == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++l;
            c = 1;
        } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
            ++c; // continuation bytes of a UTF-8 character do not count
        }
    }
    // Counting runs in 64 bits and is clamped here, so a huge text gives INT32_MAX rather than a
    // wrapped number.
    line = static_cast<std::int32_t>(std::min<std::int64_t>(l, INT32_MAX));
    column = static_cast<std::int32_t>(std::min<std::int64_t>(c, INT32_MAX));
}

std::string WithPlace(const std::string& message, std::int32_t line, std::int32_t column) {
    return message + " (line " + Rtl::IntToStr(line) + ", column " + Rtl::IntToStr(column) + ")";
}

// The place goes out twice: as words in the message and as numbers in the exception, so a catcher
// need not take the message apart.
[[noreturn]] void RaiseAt(const std::string& message, std::string_view text, std::size_t offset) {
    std::int32_t line, column;
    LineColumn(text, offset, line, column);
    throw EtcXML(WithPlace(message, line, column), line, column);
}

// The pieces the messages are made of.
constexpr const char* sEncountered = "Encountered ";
constexpr const char* sButNot = ", but did not encounter expected ";
constexpr const char* sBeforeEnd = " before end of text.";
constexpr const char* sUnexpectedEnd = ", but unexpectedly encountered end of text.";

// ---- Attribute sets

class TxmlAttributes final : public Rtl::TInterfacedObject, public IxmlAttributes {
    TN_CLASS(TxmlAttributes, Rtl::TInterfacedObject, IxmlAttributes)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // False when the name is present already.
    bool Add(std::string name, std::string value) {
        // Names are compared byte for byte, so "Id" and "id" are two attributes. On a duplicate
        // the first value stays and nothing is added.
        if (IndexOf(name) >= 0) return false;
        if (FNames.size() == FNames.capacity()) {
            // Most elements carry two or three attributes.
            const std::size_t grown = FNames.capacity() < 4 ? 4 : FNames.capacity() * 2;
            // Both lists are reserved together before either grows: capacity goes 0, 4, 8, 16.
            // FNames alone decides when, since the two have the same length.
            FNames.reserve(grown);
            FValues.reserve(grown);
        }
        FNames.push_back(std::move(name));
        FValues.push_back(std::move(value));
        FEmpty = false;
        return true;
    }
    void Clear() {
        FNames.clear();
        FValues.clear();
        FEmpty = true;
    }

    bool GetIsEmpty() override { return FEmpty; }
    bool HasName(const std::string& name) override { return IndexOf(name) >= 0; }
    // A missing attribute and one with an empty value both give "". Callers that must tell them
    // apart ask HasName first.
    std::string GetValue(const std::string& name) override { return GetValueDef(name, ""); }
    TtcStringArray GetNames() override { return TtcStringArray::FromSpan(FNames); }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FNames.size()); }
    bool GetAsBoolean(const std::string& name, bool defaultValue) override {
        const int i = IndexOf(name);
        // The text is lowered first, so "TRUE" and "true" reach the conversion as the same word.
        // An attribute that is missing takes the default without any conversion.
        return i < 0 ? defaultValue : tcUtil::StrToBoolDef(Rtl::LowerCase(FValues[i]), defaultValue);
    }
    Rtl::TDateTime GetAsDateTime(const std::string& name, Rtl::TDateTime defaultValue) override {
        const int i = IndexOf(name);
        if (i < 0) return defaultValue;
        auto v = CotcDateTime::CreateInstance();
        v->SetAsISO8601(FValues[i]);
        // The default covers two cases: no such attribute, and a text from which SetAsISO8601 got
        // no value.
        return v->HasValue() ? v->AsDateTime() : defaultValue;
    }
    double GetAsFloat(const std::string& name, double defaultValue) override {
        const int i = IndexOf(name);
        return i < 0 ? defaultValue : tcUtil::StrToFloatDef(FValues[i], defaultValue);
    }
    std::int64_t GetAsInt64(const std::string& name, std::int64_t defaultValue) override {
        const int i = IndexOf(name);
        std::int64_t v;
        // The order of the tests matters: FValues may be indexed only when i is not -1, and v is
        // uninitialised until the conversion has succeeded.
        return i >= 0 && Rtl::TryStrToInt64(FValues[i], v) ? v : defaultValue;
    }
    std::int32_t GetAsInteger(const std::string& name, std::int32_t defaultValue) override {
        const int i = IndexOf(name);
        std::int32_t v;
        return i >= 0 && Rtl::TryStrToInt(FValues[i], v) ? v : defaultValue;
    }
    Rtl::Intf<ItcDateTime> GetAsISODateTime(const std::string& name) override {
        auto v = CotcDateTime::CreateInstance();
        const int i = IndexOf(name);
        // Unlike GetAsDateTime there is no default here: a missing attribute gives an object on
        // which nothing was set, not a null reference.
        if (i >= 0) v->SetAsISO8601(FValues[i]);
        return v;
    }
    std::string GetValueDef(const std::string& name, const std::string& defaultValue) override {
        const int i = IndexOf(name);
        return i < 0 ? defaultValue : FValues[i];
    }

    // The pairs, for the path bundles' keys.
    const std::vector<std::string>& Names() const { return FNames; }
    const std::vector<std::string>& Values() const { return FValues; }

private:
    // A linear search, as the sets are small. The result indexes FNames and FValues alike, and -1
    // means not found.
    int IndexOf(const std::string& name) const {
        for (std::size_t i = 0; i < FNames.size(); ++i)
            if (FNames[i] == name) return static_cast<int>(i);
        return -1;
    }
    // FNames and FValues run in parallel: entry i of one belongs to entry i of the other, in the
    // order of the tag. Whatever adds or removes must touch both and keep FEmpty in step.
    std::vector<std::string> FNames;
    std::vector<std::string> FValues;
    bool FEmpty = true;
};

// Reads the attributes of a start tag: Tag is the text from its "<" up to (not including) its ">", found at
// byte Offset of Doc (for the places in messages).
Rtl::Intf<IxmlAttributes> ParseAttributes(std::string_view tag, std::string_view doc, std::size_t offset) {
    Rtl::Intf<TxmlAttributes> set(Rtl::New<TxmlAttributes>());
    const std::size_t n = tag.size();
    // Steps over the "<" when there is one. For the tag <a x="1" scanning starts at "a", and the
    // name loop leaves i on the blank before x.
    std::size_t i = tag.empty() || tag[0] != '<' ? 0 : 1;
    while (i < n && IsNameChar(tag[i])) ++i; // the tag name
    // Places inside the tag become places in the whole text by adding offset. RaiseAt does not
    // return, and the code below relies on that: after the end-of-text checks it reads tag[i]
    // without testing i again.
    auto fail = [&](const std::string& message, std::size_t at) { RaiseAt(message, doc, offset + at); };
    for (;;) {
        while (i < n && IsWhite(tag[i])) ++i;
        // A "/" ends the list, so the tag text of an empty element, which still carries its "/",
        // needs no special handling by the caller.
        if (i >= n || tag[i] == '/' || tag[i] == '>') break;
        if (!IsNameStart(tag[i])) fail("Malformed attribute. Illegal attribute name character encountered.", i);
        const std::size_t nameStart = i;
        while (i < n && IsNameChar(tag[i])) ++i;
        std::string name(tag.substr(nameStart, i - nameStart));
        while (i < n && IsWhite(tag[i])) ++i;
        if (i >= n) fail("Malformed attribute. Attribute name \"" + name + "\" found but EOT encountered thereafter.", i);
        if (tag[i] != '=')
            fail("Malformed attribute. Attribute name \"" + name + "\" found but no \"=\" encountered thereafter.", i);
        ++i;
        while (i < n && IsWhite(tag[i])) ++i;
        if (i >= n)
            fail("Malformed attribute. Attribute name \"" + name + "\" and \"=\" found, but EOT encountered thereafter.",
                 i);
        const char quote = tag[i];
        if (quote != '"' && quote != '\'')
            fail("Malformed attribute. Attribute name \"" + name +
                     "\" and \"=\" found, but no string delimeter encountered thereafter.",
                 i);
        // Moves past the opening quote first, so the value runs from here up to the next quote of
        // the same kind. The other kind may appear inside: "it's" is one value.
        const std::size_t valueStart = ++i;
        while (i < n && tag[i] != quote) ++i;
        if (i >= n) fail("Malformed attribute. Unterminated attribute value.", i);
        const std::string_view raw = tag.substr(valueStart, i - valueStart);
        // Only a value holding "&" can contain an entity, so the others are copied without going
        // through the decoder.
        std::string value =
            raw.find('&') == std::string_view::npos ? std::string(raw) : tcUtil::XMLToStr(std::string(raw));
        ++i;
        // The parser does not look for duplicates, so a repeated name first shows up here, when
        // the attributes are asked for. The place reported is that of the second name.
        if (!set->Add(std::move(name), std::move(value))) fail("Duplicate attribute names not supported.", nameStart);
    }
    return Rtl::Intf<IxmlAttributes>(set.get());
}

Rtl::Intf<ItcError> EmptyResult() { return CoxmlError::CreateInstance(W_XML_Empty, "", ""); }

// ---- Reader lists

class TxmlVecReader final : public TtcCustomInterfaceContainer, public IxmlVecReader {
    TN_CLASS(TxmlVecReader, TtcCustomInterfaceContainer, ItcInterfaceContainer, ItcContainer)
    TN_FORWARD_IINTERFACE(TtcCustomInterfaceContainer)
    TC_INTERFACE_CONTAINER_FORWARD(TtcCustomInterfaceContainer)
public:
    Rtl::Intf<IxmlReader> GetReaders(std::int32_t index) override {
        // The container holds general interfaces, so the item is asked for its IxmlReader face on
        // the way out.
        return Rtl::Supports<IxmlReader>(TtcCustomInterfaceContainer::GetItems(index));
    }
    void SetReaders(std::int32_t index, IxmlReader* reader) override {
        TtcCustomInterfaceContainer::SetItems(index, reader);
    }
};

// ---- Readers

std::string JoinPath(TxmlRipPath path, std::size_t count) {
    // Only the first count names are joined, which lets Walk name the path up to the step that
    // failed: a, b, c with count 2 gives "a/b".
    std::string r;
    for (std::size_t i = 0; i < count && i < path.size(); ++i) {
        if (i) r += '/';
        r += path[i];
    }
    return r;
}

// Bytes First to Last of the text (1-based, both included).
std::string_view SliceOf(std::string_view text, std::size_t first, std::size_t last) {
    // An inverted range is normal and means empty content. In <a></a> the start tag closes at 3
    // and the end tag opens at 4, so the content is asked for as bytes 4 to 3.
    if (first < 1 || first > last || first > text.size()) return {};
    // A last byte beyond the text is cut back to its end. With <a>xy</a>, bytes 4 to 5 become
    // substr(3, 2), which is "xy".
    return text.substr(first - 1, std::min(last, text.size()) - first + 1);
}

// An element's content: from after its start tag to before its end tag (the rest of the text when it has none).
std::string_view InnerOf(const TxmlElem* e, std::string_view text) {
    // An EndOpen of 0 marks an element whose end tag was not reached, as can remain after a failed
    // parse.
    return SliceOf(text, e->StartClose + 1, e->EndOpen ? e->EndOpen - 1 : text.size());
}

// One object serves as reader and as ripper on a single element. It holds the document and a plain
// pointer to the element, which stays usable only while the document's generation is the one noted
// here. Several readers may stand on the same element, each with its own cursor.
class TxmlReader final : public Rtl::TInterfacedObject, public IxmlReader, public IxmlRipper {
    TN_CLASS(TxmlReader, Rtl::TInterfacedObject, IxmlReader, IxmlRipper)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxmlReader(TxmlNode* doc, TxmlElem* node)
        : FHold(doc), FDoc(doc), FNode(node), FGeneration(doc ? doc->Generation() : 0) {}

    // The element, or null on none (also when the document was parsed again since).
    TxmlElem* Node() const { return FDoc && FNode && FDoc->Generation() == FGeneration ? FNode : nullptr; }
    TxmlNode* Doc() const { return FDoc; }

    std::string GetXML() override {
        TxmlElem* e = Node();
        if (!e) return {};
        // The document gives its whole text, including prolog and comments outside the elements.
        // For an element without an end tag the next line runs to the end of the text.
        if (e->IsDocument) return std::string(FDoc->Text());
        const std::size_t end = e->EndClose ? e->EndClose : FDoc->Text().size();
        return Slice(e->StartOpen, end);
    }
    Rtl::Intf<IxmlAttributes> GetAttributes() override {
        TxmlElem* e = Node();
        if (!e) return {};
        return FDoc->AttributesOf(e);
    }
    bool GetEOF() override {
        TxmlElem* e = Node();
        // A reader without an element reports the end at once, so a loop over Next stops instead
        // of failing.
        return !e || FCursor >= static_cast<std::int32_t>(e->Children.size());
    }
    Rtl::Intf<ItcError> GetError() override { return Node() ? FDoc->GetError() : EmptyResult(); }
    // The three Is queries built on Checked raise on a reader without an element, where most other
    // getters return an empty result. Ask GetIsValid first when the reader may be on none.
    bool GetIsEmptyTag() override { return Checked("GetIsEmptyTag")->EmptyTag; }
    bool GetIsRootDoc() override {
        TxmlElem* e = Checked("GetIsRootDoc");
        // True for an element directly below the document. The parser accepts several such
        // elements in one text, so this can hold for more than one.
        return !e->IsDocument && e->Parent && e->Parent->IsDocument;
    }
    bool GetIsSimpleNode() override { return Checked("GetIsSimpleNode")->Simple; }
    bool GetIsValid() override { return Node() != nullptr; }
    Rtl::Intf<IxmlReader> GetParent() override {
        TxmlElem* e = Node();
        // The parent of a top-level element is a reader on the document. The document itself has
        // none and gives an invalid reader, not a null reference.
        return Make(e && !e->IsDocument ? e->Parent : nullptr);
    }
    std::string GetInnerXML() override {
        TxmlElem* e = Node();
        if (!e) return {};
        if (e->IsDocument) return std::string(FDoc->Text());
        if (e->EmptyTag) return {};
        return InnerOf(e);
    }
    std::int32_t GetChildCount() override {
        TxmlElem* e = Node();
        return e ? static_cast<std::int32_t>(e->Children.size()) : 0;
    }
    std::string GetTagName() override {
        TxmlElem* e = Node();
        return e ? e->Tag : std::string();
    }
    std::string GetValue() override {
        TxmlElem* e = Node();
        // Only a leaf has a value. An element with child elements gives an empty string even when
        // there is text between them; GetInnerXML returns that text with its markup.
        if (!e || e->IsDocument || !e->Simple || e->EmptyTag) return {};
        // Trimming comes before decoding, so white space that the decoding itself produces is
        // kept.
        return tcUtil::XMLToStr(Rtl::Trim(InnerOf(e)));
    }
    Rtl::Intf<IxmlReader> Clone() override {
        Rtl::Intf<TxmlReader> r(Rtl::New<TxmlReader>(FDoc, FNode));
        // The constructor would note the document's present generation. Copying the old one keeps
        // the clone of an outdated reader invalid; without this its dangling element would look
        // current.
        r->FGeneration = FGeneration;
        r->FCursor = FCursor;
        return Rtl::Intf<IxmlReader>(r.get());
    }
    Rtl::Intf<IxmlReader> FindUnique(const std::string& tagName) override {
        auto found = FindByTag(tagName);
        // No match and several matches look alike to the caller: both give an invalid reader. This
        // reader's own element is among the candidates.
        if (found->GetSize() == 1) return found->GetReaders(0);
        return Make(nullptr);
    }
    Rtl::Intf<IxmlReader> First() override {
        FCursor = 0;
        return Next();
    }
    Rtl::Intf<IxmlReader> GetChild(std::int32_t index) override {
        TxmlElem* e = Node();
        if (!e || index < 0 || index >= static_cast<std::int32_t>(e->Children.size())) return Make(nullptr);
        return Make(e->Children[index]);
    }
    Rtl::Intf<IxmlReader> Next() override {
        TxmlElem* e = Node();
        // GetEOF is true when there is no element, so e->Simple is evaluated only with a valid
        // one. The end gives an invalid reader, to be tested with GetIsValid.
        if (GetEOF() || e->Simple) return Make(nullptr);
        return Make(e->Children[FCursor++]);
    }
    // Rewinds only the child cursor; the element and its generation stay as they were.
    void Reset() override { FCursor = 0; }
    // The ripper is this same object, so it keeps the document alive and becomes invalid together
    // with the reader.
    Rtl::Intf<IxmlRipper> GetRipper() override { return Rtl::Intf<IxmlRipper>(static_cast<IxmlRipper*>(this)); }
    Rtl::Intf<IxmlVecReader> FindByAttribute(const std::string& attrName, const std::string& attrValue,
                                             bool mode) override {
        return Search([&](TxmlElem* e) {
            auto a = FDoc->AttributesOf(e);
            if (!a->HasName(attrName)) return false;
            // With mode set, an empty attrValue means any value will do. With mode off it matches
            // only attributes whose value really is empty.
            return (mode && attrValue.empty()) || a->GetValue(attrName) == attrValue;
        });
    }
    Rtl::Intf<IxmlVecReader> FindByTag(const std::string& tagName) override {
        return Search([&](TxmlElem* e) { return e->Tag == tagName; });
    }
    Rtl::Intf<IxmlVecReader> FindByTagAndAttribute(const std::string& tagName, const std::string& attrName,
                                                   const std::string& attrValue) {
        return Search([&](TxmlElem* e) {
            // The tag is tested first so that the attributes of other elements are not parsed for
            // nothing. Attributes that cannot be parsed raise out of the search.
            if (e->Tag != tagName) return false;
            auto a = FDoc->AttributesOf(e);
            return a->HasName(attrName) && a->GetValue(attrName) == attrValue;
        });
    }

    // ---- The ripper

    void RipAttribute(TxmlRipPath path, std::string& value, const std::string& defaultValue) override {
        value = defaultValue;
        if (path.empty()) return;
        // The last name in the path is the attribute, those before it lead to the element: cfg,
        // port reads attribute port of child cfg, and port alone reads this element's own
        // attribute.
        TxmlElem* e = Walk(path.first(path.size() - 1), nullptr);
        if (!e) return;
        auto a = FDoc->AttributesOrNull(e);
        // An attribute that is present but empty replaces the default with "". RipAsString differs
        // here and keeps the default for blank content.
        if (a && a->HasName(path.back())) value = Rtl::Trim(a->GetValue(path.back()));
    }
    bool RipAsBoolean(TxmlRipPath path, bool defaultValue) override {
        std::string s;
        // A missing or blank element arrives as "", so the choice of the default is left to
        // StrToBoolDef.
        RipAsString(path, s, "");
        return tcUtil::StrToBoolDef(Rtl::LowerCase(s), defaultValue);
    }
    Rtl::TDateTime RipAsDateTime(TxmlRipPath path, Rtl::TDateTime defaultValue) override {
        TxmlElem* e = Walk(path, nullptr);
        if (!e) return defaultValue;
        auto v = CotcDateTime::CreateInstance();
        v->SetAsISO8601(ValueOf(e));
        return v->HasValue() ? v->AsDateTime() : defaultValue;
    }
    double RipAsDouble(TxmlRipPath path, double defaultValue) override {
        TxmlElem* e = Walk(path, nullptr);
        return e ? tcUtil::StrToFloatDef(ValueOf(e), defaultValue) : defaultValue;
    }
    std::int64_t RipAsInt64(TxmlRipPath path, std::int64_t defaultValue) override {
        TxmlElem* e = Walk(path, nullptr);
        std::int64_t v;
        // ValueOf has already trimmed the text, so blanks around the number do no harm. v may be
        // read only after the conversion succeeded.
        return e && Rtl::TryStrToInt64(ValueOf(e), v) ? v : defaultValue;
    }
    std::int32_t RipAsInteger(TxmlRipPath path, std::int32_t defaultValue) override {
        const std::int64_t v = RipAsInt64(path, defaultValue);
        // Reading goes through 64 bits so that a number too large for 32 gives the default:
        // 3000000000 is not cut down to some other value.
        return v < INT32_MIN || v > INT32_MAX ? defaultValue : static_cast<std::int32_t>(v);
    }
    void RipAsDateTime(TxmlRipPath path, Rtl::Intf<ItcDateTime>& value) override {
        // The caller always gets a new object, whatever value held before; when the path leads
        // nowhere nothing is set on it.
        value = CotcDateTime::CreateInstance();
        if (TxmlElem* e = Walk(path, nullptr)) value->SetAsISO8601(ValueOf(e));
    }
    void RipNode(TxmlRipPath path, Rtl::Intf<IxmlReader>& reader) override { RipNode(path, reader, true, ""); }
    void RipAsString(TxmlRipPath path, std::string& value, const std::string& defaultValue) override {
        value = defaultValue;
        TxmlElem* e = Walk(path, nullptr);
        if (!e || e->EmptyTag) return;
        std::string v = Rtl::Trim(ValueOf(e));
        if (!v.empty()) value = std::move(v);
    }
    void RipAsInnerXML(TxmlRipPath path, std::string& value, const std::string& defaultValue) override {
        value = defaultValue;
        TxmlElem* e = Walk(path, nullptr);
        if (!e || e->EmptyTag) return;
        std::string v = e->IsDocument ? std::string(FDoc->Text()) : InnerOf(e);
        // The content is not trimmed, so a single blank counts as content and displaces the
        // default. A path that ends on the document gives the whole text.
        if (!v.empty()) value = std::move(v);
    }
    void RipAttribute(TxmlRipPath path, std::string& value, bool quiet, const std::string& context) override {
        const std::string ctx = context.empty() ? "TxmlReader.RipAttribute" : context;
        value.clear();
        // An empty path has no attribute name. It walks to this element and then falls through to
        // the missing case: "" when quiet, an exception otherwise.
        const TxmlRipPath nodePath = path.empty() ? path : path.first(path.size() - 1);
        TxmlElem* e = Walk(nodePath, quiet ? nullptr : &ctx);
        if (!e) return;
        const std::string name = path.empty() ? std::string() : path.back();
        // Quiet callers also get silence when the attributes cannot be parsed; for the others that
        // exception passes through. The value is returned untrimmed, unlike in the overload with a
        // default.
        auto a = quiet ? FDoc->AttributesOrNull(e) : FDoc->AttributesOf(e);
        if (a && !path.empty() && a->HasName(name)) {
            value = a->GetValue(name);
            return;
        }
        if (!quiet) throw EtcXML(Core::Format("%s: Attribute %s does not exist.", {ctx, JoinPath(path, path.size())}));
    }
    void RipNode(TxmlRipPath path, Rtl::Intf<IxmlReader>& reader, bool quiet, const std::string& context) override {
        const std::string ctx = context.empty() ? "TxmlReader.RipNode" : context;
        // In quiet mode a missing node gives an invalid reader, so the caller can use the result
        // without testing it for null.
        reader = Make(Walk(path, quiet ? nullptr : &ctx));
    }
    void RipValue(TxmlRipPath path, std::string& value, bool quiet, const std::string& context) override {
        const std::string ctx = context.empty() ? "TxmlReader.RipValue" : context;
        TxmlElem* e = Walk(path, quiet ? nullptr : &ctx);
        // Only a missing node raises. A node that exists but has child elements gives an empty
        // value even when quiet is off.
        value = e ? ValueOf(e) : std::string();
    }

private:
    Rtl::Intf<IxmlReader> Make(TxmlElem* e) {
        Rtl::Intf<TxmlReader> r(Rtl::New<TxmlReader>(FDoc, e));
        // Passes on this reader's generation rather than the document's current one, for the same
        // reason as in Clone.
        r->FGeneration = FGeneration;
        return Rtl::Intf<IxmlReader>(r.get());
    }
    TxmlElem* Checked(const char* operation) {
        TxmlElem* e = Node();
        if (!e) throw EtcXML(std::string("TxmlReader.") + operation + ": Invalid XML node reader.");
        return e;
    }
    std::string Slice(std::size_t first, std::size_t last) const { return std::string(SliceOf(FDoc->Text(), first, last)); }
    std::string InnerOf(TxmlElem* e) const { return std::string(BaseRuntime::InnerOf(e, FDoc->Text())); }
    std::string ValueOf(TxmlElem* e) {
        // The same rule as GetValue, for an element found by Walk; e must not be null.
        if (e->IsDocument || !e->Simple || e->EmptyTag) return {};
        return tcUtil::XMLToStr(Rtl::Trim(InnerOf(e)));
    }
    // Follows the names from this element, each time to the first child of that name. Missing: null, or with a
    // context EtcXML naming the path up to the missing name.
    TxmlElem* Walk(TxmlRipPath path, const std::string* context) {
        // An empty path returns this element itself, or null without raising when the reader is
        // invalid. With names to follow, an invalid reader fails at the first one.
        TxmlElem* e = Node();
        for (std::size_t i = 0; i < path.size(); ++i) {
            TxmlElem* next = nullptr;
            if (e)
                for (TxmlElem* c : e->Children)
                    if (c->Tag == path[i]) {
                        // The first child of the name is final, there is no going back. With two
                        // children a of which only the second holds b, the path a, b is reported
                        // as missing.
                        next = c;
                        break;
                    }
            if (!next) {
                if (context) throw EtcXML(Core::Format("%s: Node %s does not exist.", {*context, JoinPath(path, i + 1)}));
                return nullptr;
            }
            e = next;
        }
        return e;
    }
    template <class Match>
    Rtl::Intf<IxmlVecReader> Search(Match&& match) {
        auto found = NewVecReader();
        TxmlElem* start = Node();
        if (!start) return found;
        VisitDepthFirst(start, [&](TxmlElem* e) {
            // The starting element is tested too, but the document is no element and is left out.
            // The matches are new readers, each with its cursor at the first child.
            if (!e->IsDocument && match(e)) found->Append(Make(e).get(), true);
        });
        return found;
    }

    Rtl::Intf<IxmlRoot> FHold; // keeps the document alive
    TxmlNode* FDoc;
    // Owned by the document's element list, not by the reader; read it through Node.
    TxmlElem* FNode;
    std::uint64_t FGeneration;
    // Index of the child that Next returns; First and Reset set it back to 0.
    std::int32_t FCursor = 0;
};

} // namespace

// ---- The document

namespace xmltree {

Rtl::Intf<IxmlVecReader> NewVecReader() { return Rtl::Intf<IxmlVecReader>(Rtl::New<TxmlVecReader>()); }

// Null for a null root as well as for a root of another implementation, so callers must test the
// result.
TxmlNode* AsDocument(IxmlRoot* root) { return dynamic_cast<TxmlNode*>(root); }

// The document is a pseudo element above the top-level ones, so parser and readers can treat both
// levels alike. Code that needs a real tag must test IsDocument.
TxmlNode::TxmlNode() { FDocument.IsDocument = true; }
TxmlNode::~TxmlNode() = default;

std::string TxmlNode::GetXML() { return std::string(Text()); }
// FResult is empty before the first parse and also after a parse that raised; both report the
// empty result.
Rtl::Intf<ItcError> TxmlNode::GetError() { return FResult ? FResult : EmptyResult(); }
std::int32_t TxmlNode::GetLeafCount() { return static_cast<std::int32_t>(FLeaves.size()); }
// The document itself is not counted, as it is not in the element list.
std::int32_t TxmlNode::GetNodeCount() { return static_cast<std::int32_t>(FElements.size()); }
void TxmlNode::SetXML(const std::string& text) { ParseText(text, false); }
Rtl::Intf<IxmlReader> TxmlNode::GetReader() { return NewReader(&FDocument); }
Rtl::Intf<IxmlRipper> TxmlNode::GetRipper() { return GetReader()->GetRipper(); }

Rtl::Intf<IxmlVecReader> TxmlNode::FindByAttribute(const std::string& attrName, const std::string& attrValue, bool mode) {
    return GetReader()->FindByAttribute(attrName, attrValue, mode);
}
Rtl::Intf<IxmlVecReader> TxmlNode::FindByTag(const std::string& tagName) { return GetReader()->FindByTag(tagName); }
Rtl::Intf<IxmlVecReader> TxmlNode::FindByTagAndAttribute(const std::string& tagName, const std::string& attrName,
                                                         const std::string& attrValue) {
    Rtl::Intf<TxmlReader> r(Rtl::New<TxmlReader>(this, &FDocument));
    return r->FindByTagAndAttribute(tagName, attrName, attrValue);
}

Rtl::Intf<IxmlReader> TxmlNode::NewReader(TxmlElem* e) { return Rtl::Intf<IxmlReader>(Rtl::New<TxmlReader>(this, e)); }

Rtl::Intf<IxmlAttributes> TxmlNode::AttributesOf(TxmlElem* e) {
    // A new empty set each time; nothing is cached on the document.
    if (e->IsDocument) return Rtl::Intf<IxmlAttributes>(Rtl::New<TxmlAttributes>());
    if (!e->Attributes) {
        const std::string_view t = Text();
        if (e->StartClose > t.size()) return Rtl::Intf<IxmlAttributes>(Rtl::New<TxmlAttributes>()); // changed since
        // Positions are 1-based, the view is 0-based. For <a x="1"> with StartOpen 1 and
        // StartClose 9 this takes 8 bytes from 0, the tag without its ">".
        const std::size_t from = e->StartOpen - 1;
        // Parsed on first use and then kept on the element, so repeated calls share one set. When
        // parsing raises nothing is kept, and the next call tries and raises again.
        e->Attributes = ParseAttributes(t.substr(from, e->StartClose - 1 - from), t, from);
    }
    return e->Attributes;
}

Rtl::Intf<IxmlAttributes> TxmlNode::AttributesOrNull(TxmlElem* e) {
    try {
        return AttributesOf(e);
    } catch (const EtcXML&) {
        return {};
    }
}

void TxmlNode::Reset() {
    // This is what makes all existing readers invalid. Whatever clears the element list must also
    // change the generation, since the readers hold plain pointers into it.
    ++FGeneration;
    FDocument.Children.clear();
    FDocument.Simple = true;
    FElements.clear();
    FLeaves.clear();
    FResult = nullptr;
}

// The view points into the block's memory without a copy, so it must not be kept beyond a new
// parse or a change of the block. No block, a null pointer or a size of 0 gives an empty text.
std::string_view TxmlNode::Text() const {
    if (!FBlock) return {};
    const auto* p = static_cast<const char*>(FBlock->GetRawPointer());
    const std::int32_t n = FBlock->GetSize();
    return p && n > 0 ? std::string_view(p, static_cast<std::size_t>(n)) : std::string_view();
}

TxmlElem* TxmlNode::NewElement(TxmlElem* parent) {
    // Parents, child lists, leaves and readers hold plain pointers to elements, so this container
    // must be one that does not move its elements when it grows.
    TxmlElem* e = &FElements.emplace_back();
    e->Parent = parent;
    auto& siblings = parent->Children;
    // Grows in large steps, 16, 256, 4096, so that an element with very many children is seldom
    // reallocated.
    if (siblings.size() == siblings.capacity()) siblings.reserve(siblings.capacity() < 16 ? 16 : siblings.capacity() * 16);
    siblings.push_back(e);
    // One child element is enough to end leaf status. It is cleared here, before the parent's end
    // tag is read, because that is where the leaves are collected.
    parent->Simple = false;
    return e;
}

void TxmlNode::ParseText(const std::string& text, bool noRaise) {
    ParseBlock(CotcMemoryBlock::CreateInstance(text).get(), noRaise);
}

void TxmlNode::ParseBlock(ItcMemoryBlock* block, bool noRaise) {
    Reset();
    // Must come before Parse, which reads the text through FBlock.
    FBlock = block;
    std::string message;
    std::int32_t line = 0, column = 0;
    if (!block) {
        message = "Was given a non-existent object to parse. Cannot dereference a nil pointer.";
    } else if (Parse(message, line, column)) {
        FResult = CoxmlError::CreateInstance(S_XML_Parsed, "", "");
        return;
    }
    // The raise leaves FResult empty. In both failure cases the elements read so far stay in the
    // tree, and those still open have no end positions.
    if (!noRaise) throw EtcXML(message, line, column);
    FResult = CoxmlError::CreateInstance(E_XML_ParseFailure, message, "");
}

// One pass over the text that checks the form and notes positions; content and attribute values
// are not stored. On failure it returns false with message and place filled in, and does not raise
// itself.
bool TxmlNode::Parse(std::string& message, std::int32_t& line, std::int32_t& column) {
    const std::string_view t = Text();
    const std::size_t n = t.size();
    std::size_t at = 0; // the byte where the problem lies
    auto fail = [&](std::string text) {
        LineColumn(t, at, line, column);
        message = WithPlace(text, line, column);
        return false;
    };
    std::size_t i = 0;
    while (i < n && IsWhite(t[i])) ++i;
    if (i >= n) return true; // an empty or blank text is an empty document
    // Only text before the first tag is refused, which includes a byte order mark. Later text
    // outside the elements is skipped, so <a/>x parses.
    if (t[i] != '<') {
        at = i;
        return fail("Encountered garbage while seeking for opening \"<\".");
    }
    // The innermost open element. Parent pointers serve as the stack: a start tag moves down, an
    // end tag moves up, and the end of the text must find this back on the document.
    TxmlElem* open = &FDocument;
    for (;;) {
        // Character data between tags is skipped unexamined.
        const void* lt = i < n ? std::memchr(t.data() + i, '<', n - i) : nullptr;
        if (!lt) {
            if (open == &FDocument) return true;
            at = n;
            return fail("Missing closing tag(s). Last tag encountered = " + open->Tag);
        }
        i = static_cast<std::size_t>(static_cast<const char*>(lt) - t.data());
        // Guarantees that t[i + 1] can be read below.
        if (i + 1 >= n) {
            at = i;
            return fail(std::string(sEncountered) + "Opening \"<\"" + sUnexpectedEnd);
        }
        const char c = t[i + 1];
        if (c == '?') {
            // Searching from i + 2 keeps the opening "?" from also serving as the closing one:
            // "<?>" is not complete.
            const std::size_t k = t.find("?>", i + 2);
            if (k == std::string_view::npos) {
                at = i;
                return fail(std::string(sEncountered) + "<?" + sButNot + "?>" + sBeforeEnd);
            }
            i = k + 2;
            continue;
        }
        if (c == '!' && t.substr(i, 9) == "<![CDATA[") {
            // The section is jumped over as a whole, so a "<" inside opens no tag and an element
            // holding only such a section remains a leaf.
            const std::size_t k = t.find("]]>", i + 9);
            if (k == std::string_view::npos) {
                at = i;
                return fail(std::string(sEncountered) + "<![CDATA[" + sButNot + "]]>" + sBeforeEnd);
            }
            i = k + 3;
            continue;
        }
        if (c == '!' && t.substr(i, 4) == "<!--") {
            const std::size_t k = t.find("--", i + 4);
            // A "--" that ends the text is an unfinished comment, and this test also protects the
            // read of t[k + 2] below.
            if (k == std::string_view::npos || k + 2 >= n) {
                at = i;
                return fail(std::string(sEncountered) + "<!--" + sButNot + "-->" + sBeforeEnd);
            }
            // The first "--" must already belong to the "-->". So "<!-- a -- b -->" fails at the
            // inner pair, and a comment ending in "--->" fails as well.
            if (t[k + 2] != '>') {
                at = k;
                return fail("Inside of comment (\"<!--\"), but illegal \"--\" found.");
            }
            i = k + 3;
            continue;
        }
        if (c == '/') {
            if (i + 2 >= n) {
                at = i;
                return fail(std::string(sEncountered) + "\"</\"" + sButNot + "tag" + sBeforeEnd);
            }
            if (!IsNameStart(t[i + 2])) {
                at = i + 2;
                return fail("\"</\" found, but next character was not the begining of a tag name.");
            }
            const std::size_t nameEnd = NameEnd(t, i + 2);
            const std::string_view name = t.substr(i + 2, nameEnd - i - 2);
            std::size_t k = nameEnd;
            while (k < n && IsWhite(t[k])) ++k;
            if (k >= n) {
                at = k;
                return fail(std::string(sEncountered) + "\"</" + std::string(name) + "\"" + sButNot + "closing \">\"" +
                            sBeforeEnd);
            }
            if (t[k] != '>') {
                at = k;
                return fail("\"</" + std::string(name) + "\" found. Garbage encountered before closing \">\".");
            }
            // The comparison is exact in case. An end tag with nothing open has no partner and is
            // reported the same way.
            if (open == &FDocument || name != open->Tag) {
                at = i;
                return fail("Mismatched opening and closing tags name. First tag name \"" + open->Tag +
                            "\" <> second tag name \"" + std::string(name) + "\".");
            }
            // Turned into 1-based positions of the "<" and the ">". For <a>xy</a>, i is 5 and k is
            // 8, giving 6 and 9.
            open->EndOpen = i + 1;
            open->EndClose = k + 1;
            // Leaves do not nest, so adding them at their end tag, or at once for an empty tag,
            // still keeps them in document order.
            if (open->Simple) FLeaves.push_back(open);
            open = open->Parent;
            i = k + 1;
            continue;
        }
        // Other "<!" constructs such as a DOCTYPE also end here, as "!" starts no name.
        if (!IsNameStart(c)) {
            at = i + 1;
            return fail("Opening \"<\" found, but next character was not either a \"/\" or the begining of a tag name.");
        }
        // A start tag: the name, then attributes, then ">" or "/>". The messages are made only for a failure.
        const std::size_t nameEnd = NameEnd(t, i + 1);
        const std::string_view name = t.substr(i + 1, nameEnd - i - 1);
        const auto opening = [name] { return "Opening \"<" + std::string(name) + "\""; };
        const auto endOfText = [&opening] {
            return std::string(sEncountered) + opening() + sButNot + "closing \">\"" + sBeforeEnd;
        };
        std::size_t k = nameEnd;
        bool empty = false;
        for (;;) {
            // Remembers where the previous item ended; if k has not moved after the blanks are
            // skipped, there was no white space.
            const std::size_t white = k;
            while (k < n && IsWhite(t[k])) ++k;
            if (k >= n) {
                at = k;
                return fail(endOfText());
            }
            if (t[k] == '>') break;
            if (t[k] == '/') {
                if (k + 1 >= n || t[k + 1] != '>') {
                    at = k + 1;
                    return fail(opening() + " encountered along with and empty tag \"/\", but no closing \">\" found next.");
                }
                // Leaves k on the ">" just as the normal end does, so the positions below are
                // computed the same way for both kinds of tag.
                ++k;
                empty = true;
                break;
            }
            // Refuses <a x="1"y="2"> at the y, and also a tag name followed directly by a
            // character that cannot belong to it.
            if (k == white) { // attributes are set off by white space
                at = k;
                return fail(opening() + " encountered garbage before closing \">\".");
            }
            if (!IsNameStart(t[k])) {
                at = k;
                return fail("Expected begining of attribute name, but found garbage.");
            }
            k = NameEnd(t, k);
            while (k < n && IsWhite(t[k])) ++k;
            if (k >= n) {
                at = k;
                return fail(endOfText());
            }
            if (t[k] != '=') {
                at = k;
                return fail(opening() + " encountered, but \"=\" not found after attribute name.");
            }
            ++k;
            while (k < n && IsWhite(t[k])) ++k;
            if (k >= n) {
                at = k;
                return fail(endOfText());
            }
            const char quote = t[k];
            if (quote != '"' && quote != '\'') {
                at = k;
                return fail(opening() + " encountered, but neither ' nor \" found after \"=\" after attribute name.");
            }
            ++k;
            while (k < n && t[k] != quote) {
                // A ">" inside quotes is allowed and does not end the tag; only "<" is refused.
                if (t[k] == '<') {
                    at = k;
                    return fail("Attribute values may not contain the \"<\" character. "
                                "http://www.w3.org/TR/2004/REC-xml-20040204/#CleanAttrVals");
                }
                ++k;
            }
            if (k >= n) {
                at = k;
                return fail(endOfText());
            }
            ++k; // the closing quote
        }
        // Created only after the start tag has been read to its end, so a tag that fails leaves no
        // element behind.
        TxmlElem* e = NewElement(open);
        e->Tag.assign(name.data(), name.size());
        e->StartOpen = i + 1;
        e->StartClose = k + 1;
        if (empty) {
            e->EmptyTag = true;
            // A nonzero end marks the element as closed. For <a/> all three are 4, which makes the
            // content range run from 5 to 3 and so come out empty. The open element stays as it
            // is.
            e->EndOpen = e->EndClose = e->StartClose;
            FLeaves.push_back(e);
        } else {
            open = e;
        }
        i = k + 1;
    }
}

} // namespace xmltree

// ---- Factories and free routines

Rtl::Intf<IxmlRoot> CoxmlRoot::CreateInstance(const std::string& text, bool noRaise) {
    Rtl::Intf<IxmlRoot> root(Rtl::New<TxmlNode>());
    // An empty text is not parsed at all, so the root reports the empty result. A text of blanks
    // is parsed and reports success.
    if (!text.empty()) root->ParseText(text, noRaise);
    return root;
}

Rtl::Intf<IxmlRoot> CoxmlRoot::CreateInstance(Rtl::TStream* stream, bool noRaise) {
    Rtl::Intf<IxmlRoot> root(Rtl::New<TxmlNode>());
    Rtl::Intf<ItcMemoryBlock> block;
    if (auto* blockStream = dynamic_cast<TtcMemoryBlockStream*>(stream)) {
        // A block stream hands over its block directly, so its content is not read through
        // LoadFromStream. Other streams are loaded into a new block.
        block = blockStream->ExtractMemoryBlock();
    } else if (stream) {
        block = CotcMemoryBlock::CreateInstance();
        block->LoadFromStream(stream);
    }
    // With a null stream the block is still null, which ParseBlock treats as a failure: it raises,
    // or records the error when noRaise is set.
    root->ParseBlock(block.get(), noRaise);
    return root;
}

namespace tcXML {

Rtl::Intf<IxmlAttributes> ExtractAttributes(const std::string& text) {
    if (Rtl::Trim(text).empty()) return Rtl::Intf<IxmlAttributes>(Rtl::New<TxmlAttributes>());
    const std::size_t lt = text.find('<');
    if (lt == std::string::npos) throw EtcXML("ExtractAttributes: Could not find opening tag");
    const std::size_t gt = text.find('>', lt);
    if (gt == std::string::npos) throw EtcXML("ExtractAttributes: Could not find closing tag");
    // The ">" is left out, as ParseAttributes expects. Passing lt along makes the places in
    // messages count from the start of the caller's text.
    return ParseAttributes(std::string_view(text).substr(lt, gt - lt), text, lt);
}

namespace {
std::string_view StartTagOf(const TxmlElem* e, std::string_view text) {
    // The positions were taken when the text was parsed, so they are checked against its present
    // length before the view is cut.
    if (e->IsDocument || e->StartOpen < 1 || e->StartClose < e->StartOpen || e->StartClose > text.size()) return {};
    return text.substr(e->StartOpen - 1, e->StartClose - e->StartOpen + 1);
}
} // namespace

std::string_view StartTag(IxmlReader* reader) {
    auto* r = dynamic_cast<TxmlReader*>(reader);
    TxmlElem* e = r ? r->Node() : nullptr;
    // Includes both brackets, unlike the piece handed to ParseAttributes. The view is into the
    // document's text, so the caller must keep the document and not parse it again while using it.
    return e ? StartTagOf(e, r->Doc()->Text()) : std::string_view();
}

std::vector<TChildView> ChildViews(IxmlReader* reader) {
    std::vector<TChildView> views;
    auto* r = dynamic_cast<TxmlReader*>(reader);
    TxmlElem* e = r ? r->Node() : nullptr;
    if (!e) return views;
    // All views share this one text and no reader is made per child, which keeps a pass over many
    // children cheap. They stay usable under the same condition as StartTag's.
    const std::string_view text = r->Doc()->Text();
    views.reserve(e->Children.size());
    for (const TxmlElem* c : e->Children)
        views.push_back({StartTagOf(c, text), c->EmptyTag ? std::string_view() : InnerOf(c, text), !c->Children.empty()});
    return views;
}

bool SameNode(IxmlReader* a, IxmlReader* b) {
    auto* ra = dynamic_cast<TxmlReader*>(a);
    auto* rb = dynamic_cast<TxmlReader*>(b);
    TxmlElem* ea = ra ? ra->Node() : nullptr;
    TxmlElem* eb = rb ? rb->Node() : nullptr;
    // Two readers without an element count as the same, one without and one with do not. Null
    // pointers and readers of another implementation fall under "without".
    if (!ea || !eb) return !ea && !eb;
    // Each call for a child or parent makes a new reader, so the elements are compared and not the
    // reader pointers.
    return ea == eb && ra->Doc() == rb->Doc();
}

} // namespace tcXML
} // namespace BaseRuntime
