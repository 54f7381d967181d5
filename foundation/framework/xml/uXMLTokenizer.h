#pragma once
// The tokenizer under the SAX parser: a character cursor over a stream (read in blocks of 1,024 bytes, with line
// and column, look-ahead that can be taken back) and the XML tokenizer on top of it, which cuts a document into
// tags, texts, comments, CDATA sections, processing instructions, entity references and the declarations of a
// document type. Text is taken byte by byte; a byte 0 counts as the end of the input.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Rtl {
class TStream;
}

namespace BaseRuntime {

// Raised with "Unfinished" by ExtractParameters for a quote that is never closed.
TN_DECLARE_EXCEPTION(EParserUnfinished, Rtl::Exception);

enum TXMLToken { toEOF, toElement, toComment, toInstruction, toText, toCData, toEntityRef, toDTD, toEntity, toNotation };
enum TXMLTagType { ttOpening, ttClosing, ttEmpty };

using TTokenParams = std::vector<std::pair<std::string, std::string>>;

// Cuts the inside of a tag or declaration into tokens: words, quoted strings (without their quotes) and "="
// after a blank; an "=" right after a word is passed over. EParserUnfinished for an unclosed quote.
void ExtractParameters(std::string_view text, std::vector<std::string>& list);

class TCustomParser : public Rtl::TObject {
    TN_CLASS(TCustomParser, Rtl::TObject)
public:
    enum TCustomToken { toEOF, toCharacter };

    // Reads the stream from its current position; the stream stays the caller's and must outlive the cursor.
    explicit TCustomParser(Rtl::TStream* stream);

    // The next character without consuming it; 0 at the end.
    char PeekChar();
    // Consumes the next character and makes it the current one; 0 (nothing consumed) at the end.
    char NextChar();
    // The base cursor's token: one character.
    virtual int NextToken();
    // Consumes characters of codes 1 to 32 and then the first other one, which becomes the current character.
    char SkipBlanks();
    // When the next characters are s, consumes them and answers true; otherwise consumes nothing.
    bool PeekString(std::string_view s);
    // Collects the characters up to (not including) the first one in the stop set, or to the end. In quote-aware
    // mode stop characters between a quote and its match do not stop. With a context, reaching the end first is
    // the error "End of file encountered in <context>".
    std::string ExtractTo(std::string_view stopSet, const std::string& context, bool quoteAware);
    // Collects the characters up to the terminator and consumes the terminator; reaching the end first is the
    // error "End of file encountered in <context>".
    std::string ExtractToSequence(std::string_view terminator, const std::string& context);
    void SetBookmark();
    void GotoBookmark();
    // The base cursor raises a plain exception "<message> - line <l>, column <c>".
    [[noreturn]] virtual void Error(const std::string& message);

    char Current() const { return FCurrent; }
    std::int32_t LineNumber() const { return FLine; }
    std::int32_t ColumnNumber() const { return FColumn; }

protected:
    struct TState {
        std::int64_t Position = 0; // bytes consumed from the start
        std::int32_t Line = 1;
        std::int32_t Column = 0;
        char Current = 0;
    };
    TState Save() const { return TState{FBufferStart + FBufferPos, FLine, FColumn, FCurrent}; }
    void Restore(const TState& state);

private:
    static constexpr int BlockSize = 1024;
    bool Fill(); // loads the block after the current one; false at the end of the stream

    Rtl::TStream* FStream;
    std::int64_t FStreamBase;  // the stream position of the first byte
    std::int64_t FBufferStart = 0; // offset of FBuffer[0] from FStreamBase
    std::int32_t FBufferPos = 0;
    std::int32_t FBufferLen = 0;
    char FBuffer[BlockSize];
    std::int32_t FLine = 1;
    std::int32_t FColumn = 0;
    char FCurrent = 0;
    TState FBookmark;
};

class TXMLParser : public TCustomParser {
    TN_CLASS(TXMLParser, TCustomParser)
public:
    // Reads the first token at once.
    explicit TXMLParser(Rtl::TStream* stream);

    // Reads the next token and returns it (a TXMLToken).
    int NextToken() override;
    // Tries up to 10 patterns at the current position; the token of the first one read in full, else the default
    // (and nothing consumed). Nothing in the system calls it.
    int FindToken(int defaultToken, const std::vector<int>& tokens, const std::vector<std::string>& patterns);
    // Raises ESAXParseException with the message and the current line and column.
    [[noreturn]] void Error(const std::string& message) override;

    TXMLToken Token() const { return FToken; }
    TXMLTagType TagType() const { return FTagType; }
    // The token's text: the element or document type name, the text (references decoded), comment, CDATA,
    // entity reference name, processing instruction target, entity or notation name.
    const std::string& Data() const { return FData; }
    // An element's attributes in order (a repeated name keeps its first place and takes the later value).
    const TTokenParams& Params() const { return FParams; }
    // Processing instructions: the data; document types, entities, notations: their parts.
    const std::string& InstructionData() const { return FInstructionData; }
    const std::string& PublicId() const { return FPublicId; }
    const std::string& SystemId() const { return FSystemId; }
    const std::string& NotationName() const { return FNotationName; }
    const std::string& EntityValue() const { return FEntityValue; }
    bool HasEntityValue() const { return FHasEntityValue; }
    bool InDTD() const { return FInDTD; }

    // The text with its character references and the predefined entity references decoded. The text began at
    // the given line and column (the place before its first character), which places an error; line 0 places it
    // at the cursor.
    std::string DecodeReferences(std::string_view text, std::int32_t line = 0, std::int32_t column = 0);

private:
    void ReadElement();
    void ReadDocType();
    void ReadDeclaration(TXMLToken token, const char* context);
    // Inside the internal subset: skips to the next declaration token; false when the subset ended.
    bool NextInSubset(char c, int& token);
    void ClearToken();

    TXMLToken FToken = TXMLToken::toEOF;
    TXMLTagType FTagType = ttOpening;
    std::string FData;
    TTokenParams FParams;
    std::vector<std::string> FWork;
    std::string FInstructionData, FPublicId, FSystemId, FNotationName, FEntityValue;
    bool FHasEntityValue = false;
    bool FInDTD = false;
};

} // namespace BaseRuntime
