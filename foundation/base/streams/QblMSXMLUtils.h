#pragma once
// The XML document object model of the object streams (a parsed document over libxml2), its parse errors, and
// the re-indenting of XML text through the XML text writer.

#include "platform/rtl/Exceptions.h"

#include <memory>
#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlNode;

namespace Rtl {
class TStream;
}

namespace BaseRuntime {

// What a failed parse reports: the parser's code, the document's URL (file name, empty for texts), the reason,
// the source line holding the fault, its line and column (1-based) and the byte offset in the text (0-based).
struct TXMLDOMParseError {
    int ErrorCode = 0;
    std::string Url;
    std::string Reason;
    std::string SrcText;
    int Line = 0;
    int LinePos = 0;
    int FilePos = 0;
};

TN_DECLARE_EXCEPTION(EXMLDOMParseError, Rtl::Exception);

// A parsed document. Parsing never reaches the network nor expands entities, so a document cannot make the
// parser fetch files or blow up in memory. Character references to control characters, which strict XML
// refuses, are accepted (the text writer writes them for such bytes).
class TXMLDOMDocument {
public:
    TXMLDOMDocument() = default;
    ~TXMLDOMDocument();
    TXMLDOMDocument(const TXMLDOMDocument&) = delete;
    TXMLDOMDocument& operator=(const TXMLDOMDocument&) = delete;

    // False on a parse error, which ParseError() then describes; the previous document is dropped either way.
    bool LoadXML(std::string_view text, const std::string& url = {});
    bool Load(Rtl::TStream* stream, const std::string& url = {});
    // Starts a new, empty document (for writers that build a tree).
    void CreateNew();
    const TXMLDOMParseError& ParseError() const { return FParseError; }
    _xmlDoc* Handle() const { return FDoc; }
    _xmlNode* DocumentElement() const;
    // The text began with an XML declaration (the declaration shows as a processing instruction "xml").
    bool HasDeclaration() const { return FHasDeclaration; }

private:
    _xmlDoc* FDoc = nullptr;
    TXMLDOMParseError FParseError;
    bool FHasDeclaration = false;
};

// Raises EXMLDOMParseError with the seven labelled lines of the error.
[[noreturn]] void RaiseXMLDOMParseError(const TXMLDOMParseError& error);

namespace QblMSXMLUtils {
// Parses the text and writes it re-indented into the stream, keeping text-only elements shorter than
// maxInlineLength characters on one line; the lines take the blanks and tabs that start the text as prefix.
void FormatXML(std::string_view text, Rtl::TStream* stream, int maxInlineLength);
void FormatXML(const TXMLDOMDocument& document, Rtl::TStream* stream, const std::string& linePrefix,
               int maxInlineLength);
} // namespace QblMSXMLUtils

} // namespace BaseRuntime
