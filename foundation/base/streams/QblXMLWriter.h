#pragma once
// Sequential XML text writer: declaration, document-type line, style-sheet instruction and header comment, then
// elements, attributes, text, comments and processing instructions, with indentation and line breaks managed
// here and text escaped so that the output is plain ASCII (non-ASCII characters as references to their code
// points). Close tags need no name: the writer keeps a stack of the open elements.

#include "platform/rtl/Object.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Rtl {
class TStream;
}

namespace BaseRuntime {

using TStringArray = std::vector<std::string>;

// The names of the open elements, innermost last.
class TElementStack {
public:
    void Push(const std::string& name) { FItems.push_back(name); }
    // The innermost name, removed; empty when the stack is empty.
    std::string Pop();
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& Strings(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::string> FItems;
};

class TQblXMLWriter : public Rtl::TObject {
    TN_CLASS(TQblXMLWriter, Rtl::TObject)
public:
    TQblXMLWriter();
    ~TQblXMLWriter() override;

    // Text settings; see the field notes in the class's documentation.
    std::string IndentString = "  ";
    std::string LinePrefix;
    bool AtLineStart = false;
    bool Compact = false;
    std::string Version = "1.0";
    std::string Encoding = "UTF-8";
    bool Standalone = false;
    bool WriteDeclaration = true;
    std::string DocTypeName, DocTypeSystemId;
    std::string StylesheetHref, StylesheetType;
    std::string HeaderComment;
    bool EscapeQuotes = true;
    bool AlwaysCData = false;
    std::function<void(Rtl::TObject* sender)> OnStart;

    bool Opened() const { return FOpened; }
    bool OwnsStream() const { return FOwnsStream; }
    Rtl::TStream* XMLStream() const { return FXMLStream; }
    // Borrows the stream; refused while opened ("Can't change stream at this point. It's already opened").
    void SetXMLStream(Rtl::TStream* stream);
    const TElementStack& ElementStack() const { return FStack; }

    int IndentLevel() const { return FIndentLevel; }
    void SetIndentLevel(int level) { FIndentLevel = level < 0 ? 0 : level; }
    void Indent() { ++FIndentLevel; }
    void Outdent() {
        if (FIndentLevel > 0) --FIndentLevel;
    }
    std::string GetTotalIndent() const;

    void StartXML();
    void CloseXML();
    std::string GetXMLText();
    void SaveToFile(const std::string& fileName);
    // Raises the platform's general exception with the message when the condition is false.
    static void Check(bool condition, const std::string& message);

    void Write(const std::string& text, bool allowCData = false, bool newLine = false, bool raw = false);
    void Writeln(const std::string& text, bool allowCData = false, bool raw = false) {
        Write(text, allowCData, true, raw);
    }
    // %s and %d are replaced by the arguments in order, %% by a percent sign.
    void WriteFmt(const char* format, std::initializer_list<std::string> args, bool allowCData = false,
                  bool raw = false);
    void WritelnFmt(const char* format, std::initializer_list<std::string> args, bool allowCData = false,
                    bool raw = false);

    void WriteOpenElement(const std::string& name);
    // Only the attributes whose value is not empty are written.
    void WriteOpenElement(const std::string& name, const TStringArray& attrNames, const TStringArray& attrValues);
    // Every attribute is written, empty values too.
    void WritelnOpenElement(const std::string& name, const TStringArray& attrNames = {},
                            const TStringArray& attrValues = {});
    void WriteCloseElement();
    void WritelnCloseElement();
    void WriteElement(const std::string& name, const std::string& value, bool allowCData = false);
    void WritelnElement(const std::string& name, const std::string& value, bool omitIfEmpty = false,
                        bool allowCData = false);
    void WritelnElement(const std::string& name, const TStringArray& attrNames, const TStringArray& attrValues,
                        const std::string& value, bool omitIfEmpty = false, bool allowCData = false);
    // WritelnElement with one attribute, written in one piece.
    void WritelnElementWithAttribute(std::string_view name, std::string_view attrName, std::string_view attrValue,
                                     const std::string& value, bool omitIfEmpty = false, bool allowCData = false);
    void WritelnEmptyElement(const std::string& name, const TStringArray& attrNames = {},
                             const TStringArray& attrValues = {});
    void WriteComment(const std::string& text, bool spaced = true);
    void WritelnComment(const std::string& text, bool spaced = true);
    void WritelnProcessingInstruction(const std::string& target, const std::string& data);
    void WritelnProcessingInstruction(const std::string& target, const TStringArray& attrNames,
                                      const TStringArray& attrValues);
    void WritelnDTDElement(const std::string& text);

private:
    void AppendAttributes(std::string& out, const TStringArray& names, const TStringArray& values,
                          bool skipEmpty) const;
    std::string Formatted(const char* format, std::initializer_list<std::string> args) const;
    void BeginLine();
    void EndLine(bool newLine);
    void WriteRaw(std::initializer_list<std::string_view> parts, bool newLine);

    Rtl::TStream* FXMLStream = nullptr;
    bool FOwnsStream = false;
    TElementStack FStack;
    int FIndentLevel = 0;
    bool FOpened = false;
    std::string FLine;
};

class TQblXMLFileWriter : public TQblXMLWriter {
    TN_CLASS(TQblXMLFileWriter, TQblXMLWriter)
public:
    const std::string& FileName() const { return FFileName; }
    void SetFilename(const std::string& fileName) { FFileName = fileName; }
    void CreateFile() { StartXML(); }
    void CloseFile();

private:
    std::string FFileName;
};

namespace QblXMLWriter {
// The escaped form of a UTF-8 text: markup characters as entities, quotes only when asked, control characters
// and characters from the tilde up as hexadecimal character references to their code points (two upper-case
// digits up to U+00FF, "&#xE4;", more above, "&#x20AC;"); TAB, LF and CR stay. A byte that is not part of valid
// UTF-8 (and each byte of U+FFFE and U+FFFF, which XML does not allow) becomes the two-digit reference of its
// value, so the output is plain ASCII and says what the text holds.
std::string Normalize(std::string_view text, bool escapeQuotes);
// The same, appended to out.
void AppendNormalized(std::string& out, std::string_view text, bool escapeQuotes);
} // namespace QblXMLWriter

} // namespace BaseRuntime
