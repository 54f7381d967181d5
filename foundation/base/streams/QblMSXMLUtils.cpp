#include "foundation/base/streams/QblMSXMLUtils.h"

#include "foundation/base/streams/DomSupport.h"
#include "foundation/base/streams/QblXMLWriter.h"
#include "platform/rtl/Streams.h"
#include "platform/sys/TextCase.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstdio>
#include <mutex>
#include <vector>

namespace BaseRuntime {

using namespace Rtl;

namespace DomSupport {

namespace {
// Control characters travel through the parser as stand-ins: U+FDD0 + the byte. These 32 code points are
// Unicode's noncharacters, kept for internal use and never meant to be in exchanged text; the writer now writes
// every character as itself (private-use characters, which texts may well hold, included), so a stand-in must
// be a code point that no real text uses. The stand-ins live only between the parser and the readers.
constexpr unsigned ControlStandIn = 0xFDD0;
} // namespace

// Maps libxml2's node types to the DOM numbers used by the callers. Types without a counterpart
// give 0, which FormatNode rejects with an exception.
int NodeType(const xmlNode* node) {
    switch (node->type) {
    case XML_ELEMENT_NODE: return ntElement;
    case XML_ATTRIBUTE_NODE: return ntAttribute;
    case XML_TEXT_NODE: return ntText;
    case XML_CDATA_SECTION_NODE: return ntCData;
    case XML_ENTITY_REF_NODE: return ntEntityReference;
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL: return ntEntity;
    case XML_PI_NODE: return ntProcessingInstruction;
    case XML_COMMENT_NODE: return ntComment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return ntDocument;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return ntDocumentType;
    case XML_DOCUMENT_FRAG_NODE: return ntDocumentFragment;
    case XML_NOTATION_NODE: return ntNotation;
    default: return 0;
    }
}

std::string NodeName(const xmlNode* node) {
    switch (NodeType(node)) {
    case ntText: return "#text";
    case ntCData: return "#cdata-section";
    case ntComment: return "#comment";
    case ntDocument: return "#document";
    case ntDocumentFragment: return "#document-fragment";
    default: break;
    }
    // The element test has to come before the access to ns: other libxml2 structs reached through
    // an xmlNode pointer, such as a DTD or an entity, hold different data at that place.
    // Attributes therefore come back without their prefix, and FormatNode adds it itself.
    std::string name;
    if (node->type == XML_ELEMENT_NODE && node->ns && node->ns->prefix)
        name = FromDom(node->ns->prefix) + ":";
    return name + (node->name ? FromDom(node->name) : std::string());
}

std::string FromDom(const xmlChar* text) {
    std::string out;
    if (!text) return out;
    const std::string_view t(reinterpret_cast<const char*>(text));
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        const Sys::Utf8Char ch = Sys::DecodeUtf8(t, i);
        if (ch.Code >= ControlStandIn && ch.Code < ControlStandIn + 0x20)
            out += static_cast<char>(ch.Code - ControlStandIn);
        else
            out.append(t.substr(i, ch.Length)); // UTF-8 as it is (the parser delivers nothing else)
        i += ch.Length;
    }
    return out;
}

// Counterpart of FromDom for text that goes into a tree without passing the parser. Byte 0x01
// becomes U+FDD1, while tab and line feed stay as they are. A code such as U+DCE9 becomes U+00E9,
// so that the tree holds valid UTF-8; that change is not undone by FromDom.
std::string ToDom(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Sys::Utf8Char ch = Sys::DecodeUtf8(text, i);
        const char32_t c = ch.Code;
        if (c < 0x20 && c != 9 && c != 10)
            Sys::AppendUtf8(out, ControlStandIn + c); // CR too: the tree keeps it, the parser would not
        else if (c >= 0xDC80 && c <= 0xDCFF)
            Sys::AppendUtf8(out, c - 0xDC00); // a byte that is not UTF-8: its Latin-1 character, as a file gives it
        else
            out.append(text.substr(i, ch.Length));
        i += ch.Length;
    }
    return out;
}

// Reads the content field directly, so it suits text, CDATA, comments and processing instructions.
// Elements keep no content of their own and give an empty string. Attribute and document structs
// have no such field; use NodeText for attributes.
std::string NodeValue(const xmlNode* node) { return node ? FromDom(node->content) : std::string(); }

// Lets libxml2 gather the text of the node and its descendants. The returned buffer is a fresh
// allocation that must be released with xmlFree, after FromDom has copied it.
std::string NodeText(const xmlNode* node) {
    if (!node) return {};
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = FromDom(text);
    xmlFree(text);
    return out;
}

// Matches only attributes without a namespace, so a prefixed attribute of the same local name is
// passed over. An absent and an empty attribute both return an empty string; found tells them
// apart and may be null.
std::string AttrValue(const xmlNode* node, const char* name, bool* found) {
    if (found) *found = false;
    if (!node || node->type != XML_ELEMENT_NODE) return {};
    for (xmlAttr* a = node->properties; a; a = a->next) {
        if (a->ns == nullptr && xmlStrcmp(a->name, reinterpret_cast<const xmlChar*>(name)) == 0) {
            if (found) *found = true;
            return NodeText(reinterpret_cast<const xmlNode*>(a));
        }
    }
    return {};
}

// Blank text nodes, including empty ones, are treated as layout between elements. CDATA sections
// fail the type test, so a blank one still counts as content.
bool IsIgnorable(const xmlNode* node) {
    if (node->type != XML_TEXT_NODE) return false;
    for (const xmlChar* p = node->content; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    return true;
}

// Together with NextSibling this walks the children as if blank text did not exist. An element
// holding nothing but blanks, such as "<a> </a>", thus appears childless, and FormatNode writes it
// as an empty element.
xmlNode* FirstChild(const xmlNode* node) {
    xmlNode* c = node ? node->children : nullptr;
    while (c && IsIgnorable(c)) c = c->next;
    return c;
}

xmlNode* NextSibling(const xmlNode* node) {
    xmlNode* c = node ? node->next : nullptr;
    while (c && IsIgnorable(c)) c = c->next;
    return c;
}

} // namespace DomSupport

using namespace DomSupport;

// ---- TXMLDOMDocument

namespace {

// The once flag makes the parser's global set-up run a single time even when several threads load
// their first document together; the others wait until it is done.
void InitParser() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Prepares a text for the parser so that every byte the writer wrote comes back: character references to
// control characters (other than TAB, LF and CR), which strict XML refuses, become references to their
// stand-ins, and carriage returns, which the parser would turn into line feeds (or blanks in attribute values),
// become references in text and attribute values and stand-ins in CDATA sections. Comments, processing
// instructions and declarations pass unchanged.
std::string PrepareForParser(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    const std::size_t n = text.size();
    std::size_t i = 0;
    int depth = 0; // open elements
    // Copies from i through the given terminator and moves i behind it. Without a terminator the
    // rest of the text is copied, leaving it to the parser to report the unclosed construct.
    auto copyThrough = [&](std::string_view end) {
        std::size_t e = text.find(end, i);
        e = e == std::string_view::npos ? n : e + end.size();
        out.append(text.substr(i, e - i));
        i = e;
    };
    // A character reference at i: rewritten when it names a control character, else copied.
    auto reference = [&] {
        // Skips the "&#" that the caller has already checked.
        std::size_t j = i + 2;
        bool hex = j < n && text[j] == 'x';
        if (hex) ++j;
        unsigned long v = 0;
        std::size_t digits = 0;
        // Eight digits at most keep v within 32 bits, as FFFFFFFF is the largest value. A longer
        // number stops before its semicolon and so fails the test below, which leaves it
        // unchanged.
        for (; j < n && digits < 8; ++j, ++digits) {
            char c = text[j];
            int d = c >= '0' && c <= '9' ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) break;
            v = v * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        }
        // For "&#x1;" v is 1 and the output is "&#xFDD1;", which FromDom later reads as byte 0x01.
        // "&#0;" is covered too and becomes "&#xFDD0;". References to 9, 10 and 13 are legal XML
        // and stay.
        if (digits > 0 && j < n && text[j] == ';' && v < 0x20 && v != 9 && v != 10 && v != 13) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "&#x%X;", static_cast<unsigned>(ControlStandIn + v));
            out += buf;
            i = j + 1;
        } else {
            // Only the ampersand is copied here; the calling loop then takes the remaining
            // characters one by one as ordinary text.
            out += text[i++];
        }
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\r') {
            // Only inside the document element: around it the parser allows no references.
            out += depth > 0 ? "&#xD;" : "\r";
            ++i;
        } else if (c == '&' && i + 1 < n && text[i + 1] == '#') {
            reference();
        } else if (c != '<') {
            out += c;
            ++i;
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            std::size_t e = text.find("]]>", i);
            e = e == std::string_view::npos ? n : e + 3;
            for (; i < e; ++i) {
                if (text[i] == '\r')
                    out += "\xEF\xB7\x9D"; // the stand-in of CR (U+FDDD) in UTF-8
                else
                    out += text[i];
            }
        } else if (text.compare(i, 4, "<!--") == 0) {
            copyThrough("-->");
        } else if (text.compare(i, 2, "<?") == 0) {
            copyThrough("?>");
        } else if (text.compare(i, 2, "<!") == 0) {
            // This depth counts square brackets and hides the element count outside. In "<!DOCTYPE
            // a [<!ENTITY b 'c'>]>" the first ">" is met at depth 1 and passed over; the "]"
            // brings the depth to 0 and the next ">" ends the declaration.
            int depth = 0;
            for (; i < n; ++i) {
                out += text[i];
                if (text[i] == '[') ++depth;
                if (text[i] == ']') --depth;
                if (text[i] == '>' && depth <= 0) {
                    ++i;
                    break;
                }
            }
        } else {
            // A tag: carriage returns inside quoted attribute values are kept as references.
            char quote = 0;
            const bool endTag = i + 1 < n && text[i + 1] == '/';
            out += text[i++];
            while (i < n) {
                const char t = text[i];
                // Inside quotes a ">" does not end the tag, and just the same kind of quote closes
                // the value. A carriage return between attributes is mere white space and is
                // copied as it is, since a reference is not allowed there.
                if (quote) {
                    if (t == quote) quote = 0;
                    if (t == '\r') {
                        out += "&#xD;";
                        ++i;
                        continue;
                    }
                    if (t == '&' && i + 1 < n && text[i + 1] == '#') {
                        reference();
                        continue;
                    }
                } else if (t == '"' || t == '\'') {
                    quote = t;
                } else if (t == '>' || t == '<') {
                    // The bracket is left for the outer loop: a ">" is copied there as plain text,
                    // and a "<" starts the next piece of markup.
                    break;
                }
                out += t;
                ++i;
            }
            // Keeps the count that the carriage return case relies on. In "<a>\r</a>\r" the first
            // return is met at depth 1 and becomes a reference, the second at depth 0 and stays
            // raw. A tag ending in "/>" opens nothing and leaves the depth alone.
            if (endTag)
                --depth;
            else if (i < n && text[i] == '>' && text[i - 1] != '/')
                ++depth;
        }
    }
    return out;
}

std::string LineAt(std::string_view text, int line, std::size_t& lineStart) {
    lineStart = 0;
    for (int l = 1; l < line; ++l) {
        std::size_t nl = text.find('\n', lineStart);
        if (nl == std::string_view::npos) {
            lineStart = text.size();
            return {};
        }
        lineStart = nl + 1;
    }
    std::size_t end = text.find('\n', lineStart);
    std::string_view l = text.substr(lineStart, end == std::string_view::npos ? std::string_view::npos : end - lineStart);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return std::string(l);
}

} // namespace

TXMLDOMDocument::~TXMLDOMDocument() {
    if (FDoc) xmlFreeDoc(FDoc);
}

bool TXMLDOMDocument::LoadXML(std::string_view text, const std::string& url) {
    InitParser();
    // The old tree goes first and the pointer is cleared at once, so an exception later in this
    // method cannot lead the destructor to free it again.
    if (FDoc) xmlFreeDoc(FDoc);
    FDoc = nullptr;
    FParseError = {};
    std::size_t start = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    // White space must follow "<?xml", otherwise an instruction such as "<?xml-stylesheet" would
    // pass for a declaration. A UTF-8 byte order mark before it is skipped.
    FHasDeclaration = text.compare(start, 5, "<?xml") == 0 && text.size() > start + 5 &&
                      (text[start + 5] == ' ' || text[start + 5] == '\t' || text[start + 5] == '\r' ||
                       text[start + 5] == '\n');
    const std::string input = PrepareForParser(text);
    // The prepared text is measured, not the original, because replacements can lengthen it and
    // libxml2 takes the size as an int.
    if (input.size() > static_cast<std::size_t>(INT_MAX)) {
        FParseError.ErrorCode = XML_ERR_NO_MEMORY;
        FParseError.Reason = "Document too large";
        FParseError.Url = url;
        return false;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw EOutOfMemory("Out of memory");
    // XML_PARSE_NOENT is left out, so references to declared entities stay in the tree as nodes of
    // their own instead of being replaced.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    FDoc = xmlCtxtReadMemory(ctxt, input.data(), static_cast<int>(input.size()), url.empty() ? nullptr : url.c_str(),
                             nullptr, options);
    if (FDoc && !ctxt->wellFormed) {
        xmlFreeDoc(FDoc);
        FDoc = nullptr;
    }
    if (!FDoc) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        FParseError.Url = url;
        if (e) {
            FParseError.ErrorCode = e->code;
            std::string reason = e->message ? e->message : "";
            while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
            FParseError.Reason = reason;
            FParseError.Line = e->line;
            FParseError.LinePos = e->int2;
        } else {
            FParseError.ErrorCode = XML_ERR_DOCUMENT_EMPTY;
            FParseError.Reason = "Document is empty";
        }
        if (FParseError.Line > 0) {
            std::size_t lineStart = 0;
            // The line is cut from the caller's text although the parser saw the prepared one. The
            // line numbers agree because the preparation neither adds nor removes line feeds.
            FParseError.SrcText = LineAt(text, FParseError.Line, lineStart);
            // Turns the 1-based column into an offset: with the line starting at 4 and LinePos 3
            // the result is 6. Without a column the start of the line is used, and the result is
            // held within the text.
            std::size_t pos = lineStart + static_cast<std::size_t>(FParseError.LinePos > 0 ? FParseError.LinePos - 1 : 0);
            FParseError.FilePos = static_cast<int>(pos > text.size() ? text.size() : pos);
        }
    }
    // The error record belongs to the context, so its fields have to be copied before this call.
    xmlFreeParserCtxt(ctxt);
    return FDoc != nullptr;
}

// Reads the whole stream from its start, whatever its position was. An empty stream is passed on
// as empty text, so that LoadXML reports the failure.
bool TXMLDOMDocument::Load(TStream* stream, const std::string& url) {
    stream->SetPosition(0);
    const std::int64_t size = stream->Size();
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) stream->ReadBuffer(text.data(), size);
    return LoadXML(text, url);
}

void TXMLDOMDocument::CreateNew() {
    InitParser();
    if (FDoc) xmlFreeDoc(FDoc);
    FDoc = xmlNewDoc(BAD_CAST "1.0");
    if (!FDoc) throw EOutOfMemory("Out of memory");
    FParseError = {};
    // Makes FormatXML write a declaration for a tree built from here, with version 1.0 and neither
    // encoding nor standalone.
    FHasDeclaration = true;
}

_xmlNode* TXMLDOMDocument::DocumentElement() const { return FDoc ? xmlDocGetRootElement(FDoc) : nullptr; }

void RaiseXMLDOMParseError(const TXMLDOMParseError& e) {
    throw EXMLDOMParseError("Error code " + std::to_string(e.ErrorCode) + "\r\nURL: " + e.Url +
                            "\r\nReason: " + e.Reason + "\r\nsrcText: " + e.SrcText +
                            "\r\nLine: " + std::to_string(e.Line) + "\r\nLinePos: " + std::to_string(e.LinePos) +
                            "\r\nFilePos: " + std::to_string(e.FilePos));
}

// ---- FormatXML

namespace {

// Writes one node and, by recursion, what lies below it. The declaration flag matters at the
// document node alone. Node kinds without a case, such as document types and entity references,
// raise an exception, by which time earlier nodes have already gone to the writer.
void FormatNode(TQblXMLWriter& w, bool withDeclaration, xmlNode* node, int maxInline) {
    switch (NodeType(node)) {
    case ntElement: {
        TStringArray names, values;
        // libxml2 keeps namespace declarations apart from the attributes, so they are collected
        // separately here or they would be lost from the output.
        for (xmlNs* ns = node->nsDef; ns; ns = ns->next) {
            names.push_back(ns->prefix ? "xmlns:" + FromDom(ns->prefix) : std::string("xmlns"));
            values.push_back(FromDom(ns->href));
        }
        for (xmlAttr* a = node->properties; a; a = a->next) {
            std::string name = FromDom(a->name);
            if (a->ns && a->ns->prefix) name = FromDom(a->ns->prefix) + ":" + name;
            names.push_back(name);
            values.push_back(NodeText(reinterpret_cast<xmlNode*>(a)));
        }
        const std::string name = NodeName(node);
        xmlNode* first = FirstChild(node);
        if (!first) {
            // One line is used when the sole child is text whose UTF-8 byte count is below
            // maxInline: with a limit of 5, "abcd" stays inline and "abcde" gets a line of its
            // own. Letters outside ASCII count as several bytes.
            w.WritelnEmptyElement(name, names, values);
        } else if (!NextSibling(first) && NodeType(first) == ntText &&
                   static_cast<int>(NodeValue(first).size()) < maxInline) {
            w.WritelnElement(name, names, values, NodeValue(first), false, true);
        } else {
            w.WritelnOpenElement(name, names, values);
            w.Indent();
            for (xmlNode* c = first; c; c = NextSibling(c)) FormatNode(w, withDeclaration, c, maxInline);
            w.Outdent();
            w.WritelnCloseElement();
        }
        break;
    }
    case ntText: {
        std::string text = NodeValue(node);
        if (!text.empty()) w.Writeln(text);
        break;
    }
    case ntCData: w.Writeln(NodeValue(node), true); break;
    case ntProcessingInstruction: w.WritelnProcessingInstruction(NodeName(node), NodeValue(node)); break;
    case ntComment: w.WritelnComment(NodeValue(node), true); break;
    case ntDocument: {
        xmlDoc* d = reinterpret_cast<xmlDoc*>(node);
        if (withDeclaration) {
            // libxml2 does not keep the declaration as a node, so it is rebuilt from the
            // document's fields. Standalone is written for 1 and 0; the negative values mean that
            // it was not stated.
            std::string data = "version=\"" + FromDom(d->version ? d->version : BAD_CAST "1.0") + "\"";
            if (d->encoding) data += " encoding=\"" + FromDom(d->encoding) + "\"";
            if (d->standalone == 1) data += " standalone=\"yes\"";
            if (d->standalone == 0) data += " standalone=\"no\"";
            w.WritelnProcessingInstruction("xml", data);
        }
        for (xmlNode* c = FirstChild(node); c; c = NextSibling(c)) FormatNode(w, withDeclaration, c, maxInline);
        break;
    }
    default:
        throw Exception("Node " + NodeName(node) + "'s nodetype (" + std::to_string(NodeType(node)) +
                        ") is not supported by the FormatXML procedure");
    }
}

} // namespace

void DomSupport::FormatTree(TQblXMLWriter& writer, xmlNode* node, bool withDeclaration, int maxInlineLength) {
    FormatNode(writer, withDeclaration, node, maxInlineLength);
}

namespace QblMSXMLUtils {

void FormatXML(std::string_view text, TStream* stream, int maxInlineLength) {
    TXMLDOMDocument doc;
    if (!doc.LoadXML(text)) RaiseXMLDOMParseError(doc.ParseError());
    // The indentation in front of the text becomes the prefix: "\t\t<a/>" gives two tabs. A line
    // feed ends the count.
    std::size_t n = 0;
    while (n < text.size() && (text[n] == ' ' || text[n] == '\t')) ++n;
    FormatXML(doc, stream, std::string(text.substr(0, n)), maxInlineLength);
}

void FormatXML(const TXMLDOMDocument& document, TStream* stream, const std::string& linePrefix, int maxInlineLength) {
    TQblXMLWriter* w = New<TQblXMLWriter>();
    try {
        w->SetXMLStream(stream);
        // FormatNode writes the declaration itself from the document's own data, so the writer is
        // told not to.
        w->WriteDeclaration = false;
        w->LinePrefix = linePrefix;
        w->EscapeQuotes = false;
        w->AtLineStart = true;
        w->StartXML();
        if (document.Handle())
            FormatNode(*w, document.HasDeclaration(), reinterpret_cast<xmlNode*>(document.Handle()), maxInlineLength);
        // Closing stays inside the try block so that the writer is freed even if this last step
        // fails.
        w->CloseXML();
    } catch (...) {
        w->Free();
        throw;
    }
    w->Free();
}

} // namespace QblMSXMLUtils

} // namespace BaseRuntime
