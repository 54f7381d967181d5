/*
 * Writes an XML document as text, piece by piece, to a stream that is either lent by the caller or
 * created in memory on demand. StartXML empties that stream and writes the prolog, the element
 * methods add to it, and CloseXML closes what is still open and rewinds. Output is gathered in one
 * line buffer between BeginLine and EndLine, which decide on indent and line break from Compact
 * and AtLineStart. Names of open elements wait on a stack, so closing calls take no name and must
 * mirror the order of opening. Text and attribute values are escaped on the way into the buffer,
 * unless they are written raw or as CDATA.
 */
#include "foundation/base/streams/QblXMLWriter.h"

#include "platform/rtl/Streams.h"
#include "platform/sys/XmlText.h"

#include <array>

namespace BaseRuntime {

using namespace Rtl;

// An empty stack gives an empty name instead of failing, so callers that must not emit a nameless
// tag test Count first.
std::string TElementStack::Pop() {
    if (FItems.empty()) return {};
    std::string name = std::move(FItems.back());
    FItems.pop_back();
    return name;
}

namespace QblXMLWriter {

namespace {

// Per byte: 1 where the text needs more than a copy, 2 where it does when quotes are escaped.
constexpr std::array<unsigned char, 256> EscapeTable = [] {
    // The marks must agree with the branches of AppendNormalized: a character escaped there but
    // left at 0 here would slip through in the part that is copied unexamined.
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        if ((c < 32 && c != 9 && c != 10 && c != 13) || c >= 126 || c == '<' || c == '>' || c == '&') t[c] = 1;
    t['"'] = t['\''] = 2;
    return t;
}();

} // namespace

// Copies the longest prefix that needs no work, then goes on unit by unit. For a<b the prefix is
// a, and the loop adds &lt; and b. Quotes stop the scan only when they are to be escaped, since
// the mask 3 covers both marks and 1 just the first.
void AppendNormalized(std::string& out, std::string_view text, bool escapeQuotes) {
    std::size_t i = 0;
    // The common case: printable ASCII without markup is copied as it is.
    const unsigned char stop = escapeQuotes ? 3 : 1;
    for (; i < text.size(); ++i)
        if (EscapeTable[static_cast<unsigned char>(text[i])] & stop) break;
    out.append(text.substr(0, i));
    if (i == text.size()) return;
    // Room for the rest plus a quarter and 8 bytes for the longer escapes: 40 remaining bytes
    // reserve 58. It is an estimate, and the string still grows if more is needed.
    out.reserve(out.size() + (text.size() - i) + (text.size() - i) / 4 + 8);
    while (i < text.size()) {
        // A byte that is not UTF-8 comes as its value: like Latin-1, it becomes a two-digit reference.
        const Sys::XmlTextUnit u = Sys::NextXmlTextUnit(text, i);
        const char32_t c = u.Code;
        if (c == 9 || c == 10 || c == 13) {
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 126) {
            // The tilde, 126, already counts as outside the plain range, so what this function
            // adds to the output stays ASCII.
            Sys::AppendXmlCharReference(out, c);
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '"' && escapeQuotes) {
            out += "&quot;";
        } else if (c == '\'' && escapeQuotes) {
            out += "&apos;";
        } else {
            out += static_cast<char>(c);
        }
        // A unit may span several bytes; stepping by its length keeps the next one from starting
        // in the middle of a sequence.
        i += u.Length;
    }
}

std::string Normalize(std::string_view text, bool escapeQuotes) {
    std::string out;
    AppendNormalized(out, text, escapeQuotes);
    return out;
}

} // namespace QblXMLWriter

// ---- TQblXMLWriter

TQblXMLWriter::TQblXMLWriter() = default;

// Closing may still write end tags, so it comes before the stream is deleted. A lent stream must
// therefore outlive a writer that is still open.
TQblXMLWriter::~TQblXMLWriter() {
    try {
        CloseXML();
    } catch (...) {
        // A stream that fails while the writer goes away has nowhere to report to.
    }
    if (FOwnsStream) delete FXMLStream;
}

void TQblXMLWriter::Check(bool condition, const std::string& message) {
    if (!condition) throw Exception(message);
}

// Setting the stream already in use is allowed even while open. Any other change needs a closed
// writer, and it deletes a stream the writer made itself, along with its text. The new stream
// stays the property of the caller.
void TQblXMLWriter::SetXMLStream(TStream* stream) {
    if (stream == FXMLStream) return;
    Check(!FOpened, "Can't change stream at this point. It's already opened");
    if (FOwnsStream) delete FXMLStream;
    FOwnsStream = false;
    FXMLStream = stream;
}

std::string TQblXMLWriter::GetTotalIndent() const {
    std::string out;
    out.reserve(IndentString.size() * static_cast<std::size_t>(FIndentLevel));
    for (int i = 0; i < FIndentLevel; ++i) out += IndentString;
    return out;
}

// Begins a document and fails if one is open. Whatever the stream held is discarded, including
// text written before this call or by an earlier document.
void TQblXMLWriter::StartXML() {
    Check(!FOpened, "XmlWriter already opened");
    if (FXMLStream) {
        FXMLStream->SetSize(0);
        FXMLStream->SetPosition(0);
    } else {
        FXMLStream = New<TMemoryStream>();
        FOwnsStream = true;
    }
    // The handler runs before the first output, so the declaration, document type and header
    // settings it changes still count. An indent level it sets does not, because the level is
    // reset right after.
    if (OnStart) OnStart(this);
    FIndentLevel = 0;
    if (WriteDeclaration) {
        TStringArray names{"version", "encoding"}, values{Version, Encoding};
        if (Standalone) {
            names.push_back("standalone");
            values.push_back("yes");
        }
        WritelnProcessingInstruction("xml", names, values);
    }
    // Both parts are needed, else the line is left out. The arguments are escaped one by one and
    // the line is then written raw; escaping the finished line would turn its own angle brackets
    // into text.
    if (!DocTypeName.empty() && !DocTypeSystemId.empty())
        WritelnFmt("<!DOCTYPE %s SYSTEM \"%s\">",
                   {QblXMLWriter::Normalize(DocTypeName, true), QblXMLWriter::Normalize(DocTypeSystemId, true)}, false,
                   true);
    if (!StylesheetHref.empty() && !StylesheetType.empty())
        WritelnFmt("<?xml-stylesheet href=\"%s\" type=\"%s\"?>",
                   {QblXMLWriter::Normalize(StylesheetHref, true), QblXMLWriter::Normalize(StylesheetType, true)},
                   false, true);
    if (!HeaderComment.empty()) WritelnComment(HeaderComment, true);
    // Set last, so if writing the prolog raises, the writer still counts as closed and StartXML
    // can be called again.
    FOpened = true;
}

// Does nothing unless StartXML has completed. Each pass pops one name, so the loop ends with the
// innermost element closed first. The stream is left at its start, ready for reading.
void TQblXMLWriter::CloseXML() {
    if (!FOpened) return;
    while (FStack.Count() > 0) WriteCloseElement();
    FXMLStream->SetPosition(0);
    FOpened = false;
}

// Can be called in the middle of a document: the position is put back so that writing goes on
// where it stopped. Elements still open then appear without their end tags.
std::string TQblXMLWriter::GetXMLText() {
    if (!FXMLStream) return {};
    const std::int64_t size = FXMLStream->Size();
    std::string text(static_cast<std::size_t>(size), '\0');
    const std::int64_t saved = FXMLStream->Position();
    FXMLStream->SetPosition(0);
    if (size > 0) FXMLStream->ReadBuffer(text.data(), size);
    FXMLStream->SetPosition(saved);
    return text;
}

// The file is created before the stream is looked at, so a writer without a stream leaves an empty
// file.
void TQblXMLWriter::SaveToFile(const std::string& fileName) {
    TFileStream file(fileName, fmCreate);
    if (FXMLStream) {
        const std::int64_t saved = FXMLStream->Position();
        FXMLStream->SetPosition(0);
        file.CopyFrom(FXMLStream, 0);
        FXMLStream->SetPosition(saved);
    }
}

// Indents only where the previous output ended its line; a text or end tag that follows an open
// tag on the same line gets no indent. The buffer is cleared but keeps its capacity for the next
// call.
void TQblXMLWriter::BeginLine() {
    FLine.clear();
    if (!Compact && AtLineStart) {
        FLine += LinePrefix;
        for (int i = 0; i < FIndentLevel; ++i) FLine += IndentString;
    }
}

// Completes what BeginLine started and passes it to the stream in a single write. In compact mode
// no line break is written, and an empty buffer causes no write.
void TQblXMLWriter::EndLine(bool newLine) {
    if (!Compact && newLine) FLine += "\r\n";
    if (!FLine.empty()) {
        // Writing without StartXML also works: the memory stream is made at the first output.
        if (!FXMLStream) {
            FXMLStream = New<TMemoryStream>();
            FOwnsStream = true;
        }
        FXMLStream->WriteBuffer(FLine.data(), static_cast<std::int64_t>(FLine.size()));
    }
    AtLineStart = newLine;
}

// Most of a document goes through here: one line buffer, kept from call to call, takes the indent, the parts and
// the line break, so that writing an element costs no temporary strings.
void TQblXMLWriter::WriteRaw(std::initializer_list<std::string_view> parts, bool newLine) {
    BeginLine();
    for (std::string_view part : parts) FLine.append(part);
    EndLine(newLine);
}

// CDATA is chosen when allowed and either forced by AlwaysCData or the text holds a CR LF pair; a
// lone line feed does not trigger it. That choice comes before raw, which matters only for text
// outside CDATA.
void TQblXMLWriter::Write(const std::string& text, bool allowCData, bool newLine, bool raw) {
    BeginLine();
    if (allowCData && (AlwaysCData || text.find("\r\n") != std::string::npos)) {
        FLine += "<![CDATA[";
        FLine += text;
        FLine += "]]>";
    } else if (!raw) {
        QblXMLWriter::AppendNormalized(FLine, text, EscapeQuotes);
    } else {
        FLine += text;
    }
    EndLine(newLine);
}

// Both %s and %d take the next argument, which is already text, and %% gives one percent sign. Too
// few arguments raise EConvertError, surplus ones are ignored, and any other percent sign is
// copied as it stands.
std::string TQblXMLWriter::Formatted(const char* format, std::initializer_list<std::string> args) const {
    std::string out;
    auto next = args.begin();
    for (const char* p = format; *p; ++p) {
        if (*p == '%' && (p[1] == 's' || p[1] == 'd')) {
            if (next == args.end()) throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
            out += *next++;
            ++p;
        } else if (*p == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void TQblXMLWriter::WriteFmt(const char* format, std::initializer_list<std::string> args, bool allowCData, bool raw) {
    Write(Formatted(format, args), allowCData, false, raw);
}

void TQblXMLWriter::WritelnFmt(const char* format, std::initializer_list<std::string> args, bool allowCData,
                               bool raw) {
    Write(Formatted(format, args), allowCData, true, raw);
}

// Adds each pair with a leading blank, so the result can directly follow an element name. Lists of
// different length raise before anything is added.
void TQblXMLWriter::AppendAttributes(std::string& out, const TStringArray& names, const TStringArray& values,
                                     bool skipEmpty) const {
    if (names.size() != values.size()) throw ERangeError(Messages::RangeError);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (skipEmpty && values[i].empty()) continue;
        out += ' ';
        out += names[i];
        out += "=\"";
        QblXMLWriter::AppendNormalized(out, values[i], true);
        out += '"';
    }
}

void TQblXMLWriter::WriteOpenElement(const std::string& name) {
    FStack.Push(name);
    WriteRaw({"<", name, ">"}, false);
}

void TQblXMLWriter::WriteOpenElement(const std::string& name, const TStringArray& attrNames,
                                     const TStringArray& attrValues) {
    std::string attrs;
    // Attributes are built before the name is pushed, so a length mismatch leaves the stack
    // unchanged. Empty values are dropped here, while WritelnOpenElement keeps them.
    AppendAttributes(attrs, attrNames, attrValues, true);
    FStack.Push(name);
    WriteRaw({"<", name, attrs, ">"}, false);
}

void TQblXMLWriter::WritelnOpenElement(const std::string& name, const TStringArray& attrNames,
                                       const TStringArray& attrValues) {
    std::string attrs;
    AppendAttributes(attrs, attrNames, attrValues, false);
    FStack.Push(name);
    WriteRaw({"<", name, attrs, ">"}, true);
}

void TQblXMLWriter::WriteCloseElement() {
    if (FStack.Count() == 0) return;
    // The popped name is a temporary that lives until the end of this statement, long enough for
    // the views handed to WriteRaw.
    WriteRaw({"</", FStack.Pop(), ">"}, false);
}

void TQblXMLWriter::WritelnCloseElement() {
    if (FStack.Count() == 0) return;
    WriteRaw({"</", FStack.Pop(), ">"}, true);
}

void TQblXMLWriter::WriteElement(const std::string& name, const std::string& value, bool allowCData) {
    WriteOpenElement(name);
    Write(value, allowCData, false, false);
    WriteCloseElement();
}

void TQblXMLWriter::WritelnElement(const std::string& name, const std::string& value, bool omitIfEmpty,
                                   bool allowCData) {
    WritelnElement(name, {}, {}, value, omitIfEmpty, allowCData);
}

void TQblXMLWriter::WritelnElement(const std::string& name, const TStringArray& attrNames,
                                   const TStringArray& attrValues, const std::string& value, bool omitIfEmpty,
                                   bool allowCData) {
    // Only the form with a value goes through the stack. An empty one becomes a single empty tag
    // that keeps its empty attributes, or nothing at all with omitIfEmpty.
    if (!value.empty()) {
        WriteOpenElement(name, attrNames, attrValues);
        Write(value, allowCData, false, false);
        WritelnCloseElement();
    } else if (!omitIfEmpty) {
        WritelnEmptyElement(name, attrNames, attrValues);
    }
}

// Builds the whole element in the line buffer with one stream write and without touching the
// stack. With name a and attribute k, an empty value and empty attribute give <a k="" />, whereas
// the value x and an empty attribute give <a>x</a>.
void TQblXMLWriter::WritelnElementWithAttribute(std::string_view name, std::string_view attrName,
                                                std::string_view attrValue, const std::string& value,
                                                bool omitIfEmpty, bool allowCData) {
    if (value.empty() && omitIfEmpty) return;
    const auto attribute = [&] {
        FLine += ' ';
        FLine += attrName;
        FLine += "=\"";
        QblXMLWriter::AppendNormalized(FLine, attrValue, true);
        FLine += '"';
    };
    BeginLine();
    FLine += '<';
    FLine += name;
    if (value.empty()) {
        attribute();
        FLine += " />";
    } else {
        // As an open element, its text and its close written one after the other: an empty value leaves the
        // attribute out there.
        if (!attrValue.empty()) attribute();
        FLine += '>';
        if (allowCData && (AlwaysCData || value.find("\r\n") != std::string::npos)) {
            FLine += "<![CDATA[";
            FLine += value;
            FLine += "]]>";
        } else {
            QblXMLWriter::AppendNormalized(FLine, value, EscapeQuotes);
        }
        FLine += "</";
        FLine += name;
        FLine += '>';
    }
    EndLine(true);
}

void TQblXMLWriter::WritelnEmptyElement(const std::string& name, const TStringArray& attrNames,
                                        const TStringArray& attrValues) {
    std::string attrs;
    AppendAttributes(attrs, attrNames, attrValues, false);
    WriteRaw({"<", name, attrs, " />"}, true);
}

void TQblXMLWriter::WriteComment(const std::string& text, bool spaced) {
    WriteRaw({spaced ? "<!-- " : "<!--", text, spaced ? " -->" : "-->"}, false);
}

void TQblXMLWriter::WritelnComment(const std::string& text, bool spaced) {
    WriteRaw({spaced ? "<!-- " : "<!--", text, spaced ? " -->" : "-->"}, true);
}

void TQblXMLWriter::WritelnProcessingInstruction(const std::string& target, const std::string& data) {
    WriteRaw({"<?", target, " ", data, "?>"}, true);
}

void TQblXMLWriter::WritelnProcessingInstruction(const std::string& target, const TStringArray& attrNames,
                                                 const TStringArray& attrValues) {
    std::string data;
    AppendAttributes(data, attrNames, attrValues, false);
    // The pairs a="1" and b="2" arrive with a blank in front of each; the first goes because the
    // target is already followed by one. Without attributes there is nothing to erase.
    if (!data.empty()) data.erase(0, 1); // single blanks between the pairs, none before the first
    WritelnProcessingInstruction(target, data);
}

void TQblXMLWriter::WritelnDTDElement(const std::string& text) { WriteRaw({"<!ELEMENT ", text, ">"}, true); }

// ---- TQblXMLFileWriter

void TQblXMLFileWriter::CloseFile() {
    // Closing first puts the outstanding end tags into the stream, so the saved file includes
    // them.
    CloseXML();
    SaveToFile(FFileName);
}

} // namespace BaseRuntime
