#include "foundation/base/streams/QblXMLWriter.h"

#include "platform/rtl/Streams.h"
#include "platform/sys/XmlText.h"

namespace BaseRuntime {

using namespace Rtl;

std::string TElementStack::Pop() {
    if (FItems.empty()) return {};
    std::string name = std::move(FItems.back());
    FItems.pop_back();
    return name;
}

namespace QblXMLWriter {

std::string Normalize(std::string_view text, bool escapeQuotes) {
    std::size_t i = 0;
    // The common case: printable ASCII without markup is copied as it is.
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 32 && c != 9 && c != 10 && c != 13) || c >= 126 || c == '<' || c == '>' || c == '&' ||
            (escapeQuotes && (c == '"' || c == '\''))) {
            break;
        }
    }
    if (i == text.size()) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4 + 8);
    out.append(text.substr(0, i));
    while (i < text.size()) {
        // A byte that is not UTF-8 comes as its value: like Latin-1, it becomes a two-digit reference.
        const Sys::XmlTextUnit u = Sys::NextXmlTextUnit(text, i);
        const char32_t c = u.Code;
        if (c == 9 || c == 10 || c == 13) {
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 126) {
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
        i += u.Length;
    }
    return out;
}

} // namespace QblXMLWriter

// ---- TQblXMLWriter

TQblXMLWriter::TQblXMLWriter() = default;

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

void TQblXMLWriter::StartXML() {
    Check(!FOpened, "XmlWriter already opened");
    if (FXMLStream) {
        FXMLStream->SetSize(0);
        FXMLStream->SetPosition(0);
    } else {
        FXMLStream = New<TMemoryStream>();
        FOwnsStream = true;
    }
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
    if (!DocTypeName.empty() && !DocTypeSystemId.empty())
        WritelnFmt("<!DOCTYPE %s SYSTEM \"%s\">",
                   {QblXMLWriter::Normalize(DocTypeName, true), QblXMLWriter::Normalize(DocTypeSystemId, true)}, false,
                   true);
    if (!StylesheetHref.empty() && !StylesheetType.empty())
        WritelnFmt("<?xml-stylesheet href=\"%s\" type=\"%s\"?>",
                   {QblXMLWriter::Normalize(StylesheetHref, true), QblXMLWriter::Normalize(StylesheetType, true)},
                   false, true);
    if (!HeaderComment.empty()) WritelnComment(HeaderComment, true);
    FOpened = true;
}

void TQblXMLWriter::CloseXML() {
    if (!FOpened) return;
    while (FStack.Count() > 0) WriteCloseElement();
    FXMLStream->SetPosition(0);
    FOpened = false;
}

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

void TQblXMLWriter::SaveToFile(const std::string& fileName) {
    TFileStream file(fileName, fmCreate);
    if (FXMLStream) {
        const std::int64_t saved = FXMLStream->Position();
        FXMLStream->SetPosition(0);
        file.CopyFrom(FXMLStream, 0);
        FXMLStream->SetPosition(saved);
    }
}

void TQblXMLWriter::Write(const std::string& text, bool allowCData, bool newLine, bool raw) {
    std::string out;
    if (!Compact && AtLineStart) out = LinePrefix + GetTotalIndent();
    if (allowCData && (AlwaysCData || text.find("\r\n") != std::string::npos))
        out += "<![CDATA[" + text + "]]>";
    else if (!raw)
        out += QblXMLWriter::Normalize(text, EscapeQuotes);
    else
        out += text;
    if (!Compact && newLine) out += "\r\n";
    if (!out.empty()) {
        if (!FXMLStream) {
            FXMLStream = New<TMemoryStream>();
            FOwnsStream = true;
        }
        FXMLStream->WriteBuffer(out.data(), static_cast<std::int64_t>(out.size()));
    }
    AtLineStart = newLine;
}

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

std::string TQblXMLWriter::Attributes(const TStringArray& names, const TStringArray& values, bool skipEmpty) const {
    if (names.size() != values.size()) throw ERangeError(Messages::RangeError);
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (skipEmpty && values[i].empty()) continue;
        out += " " + names[i] + "=\"" + QblXMLWriter::Normalize(values[i], true) + "\"";
    }
    return out;
}

void TQblXMLWriter::WriteOpenElement(const std::string& name) {
    FStack.Push(name);
    Write("<" + name + ">", false, false, true);
}

void TQblXMLWriter::WriteOpenElement(const std::string& name, const TStringArray& attrNames,
                                     const TStringArray& attrValues) {
    std::string attrs = Attributes(attrNames, attrValues, true);
    FStack.Push(name);
    Write("<" + name + attrs + ">", false, false, true);
}

void TQblXMLWriter::WritelnOpenElement(const std::string& name, const TStringArray& attrNames,
                                       const TStringArray& attrValues) {
    std::string attrs = Attributes(attrNames, attrValues, false);
    FStack.Push(name);
    Write("<" + name + attrs + ">", false, true, true);
}

void TQblXMLWriter::WriteCloseElement() {
    if (FStack.Count() == 0) return;
    Write("</" + FStack.Pop() + ">", false, false, true);
}

void TQblXMLWriter::WritelnCloseElement() {
    if (FStack.Count() == 0) return;
    Write("</" + FStack.Pop() + ">", false, true, true);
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
    if (!value.empty()) {
        WriteOpenElement(name, attrNames, attrValues);
        Write(value, allowCData, false, false);
        WritelnCloseElement();
    } else if (!omitIfEmpty) {
        WritelnEmptyElement(name, attrNames, attrValues);
    }
}

void TQblXMLWriter::WritelnEmptyElement(const std::string& name, const TStringArray& attrNames,
                                        const TStringArray& attrValues) {
    Write("<" + name + Attributes(attrNames, attrValues, false) + " />", false, true, true);
}

void TQblXMLWriter::WriteComment(const std::string& text, bool spaced) {
    Write(spaced ? "<!-- " + text + " -->" : "<!--" + text + "-->", false, false, true);
}

void TQblXMLWriter::WritelnComment(const std::string& text, bool spaced) {
    Write(spaced ? "<!-- " + text + " -->" : "<!--" + text + "-->", false, true, true);
}

void TQblXMLWriter::WritelnProcessingInstruction(const std::string& target, const std::string& data) {
    Write("<?" + target + " " + data + "?>", false, true, true);
}

void TQblXMLWriter::WritelnProcessingInstruction(const std::string& target, const TStringArray& attrNames,
                                                 const TStringArray& attrValues) {
    std::string data = Attributes(attrNames, attrValues, false);
    if (!data.empty()) data.erase(0, 1); // single blanks between the pairs, none before the first
    WritelnProcessingInstruction(target, data);
}

void TQblXMLWriter::WritelnDTDElement(const std::string& text) { Write("<!ELEMENT " + text + ">", false, true, true); }

// ---- TQblXMLFileWriter

void TQblXMLFileWriter::CloseFile() {
    CloseXML();
    SaveToFile(FFileName);
}

} // namespace BaseRuntime
