#pragma once
// A configurable tokenizer: identifiers, keywords, decimal integers, reals, hexadecimal numbers, quoted
// strings, comments, single special characters, errors and an end-of-text token, each with its row, column
// and byte position. Bad input becomes error tokens; nothing is raised.

#include "foundation/base/strings/QblStrings.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Rtl {
struct TPropertyTable;
class TStream;
class TMemoryStream;
class TStrings;
class TStringList;
} // namespace Rtl

namespace BaseRuntime {

enum class TTokenType {
    ttComment,
    ttEof,
    ttError,
    ttHexDecimal,
    ttIdentifier,
    ttInteger,
    ttKeyword,
    ttReal,
    ttSpecialChar,
    ttString
};

class TQblTokenizer;

class TToken : public Rtl::TObject {
    TN_CLASS(TToken, Rtl::TObject)
public:
    TToken() = default;
    // 1-based column of the token start in its line (counted in characters).
    std::int32_t Column() const { return FColumn; }
    // 0-based byte offset of the token start in the text.
    std::int32_t Position() const { return FPosition; }
    // 1-based line of the token start.
    std::int32_t Row() const { return FRow; }
    // 0 when the tokenizer creates the token.
    std::int32_t Tag() const { return FTag; }
    const std::string& Text() const { return FText; }
    TTokenType Token() const { return FToken; }
    void CopyFrom(const TToken* token);

private:
    friend class TQblTokenizer;
    std::int32_t FColumn = 0;
    std::int32_t FPosition = 0;
    std::int32_t FRow = 0;
    std::int32_t FTag = 0;
    std::string FText;
    TTokenType FToken = TTokenType::ttEof;
};

// Called for every token before it is listed: clearing addToList keeps it out of the list, setting stop ends
// the run after it.
using TTokenEvent = std::function<void(Rtl::TObject* sender, TToken* token, bool& addToList, bool& stop)>;

class TQblTokenizer : public Rtl::TObject {
    TN_CLASS(TQblTokenizer, Rtl::TObject)
public:
    TQblTokenizer();
    ~TQblTokenizer() override;
    // The configuration below, published by name.
    static const Rtl::TPropertyTable& PublishedProperties();

    // ---- The text
    void SetAsString(const std::string& text);
    // Copies the whole content of the stream, from its start.
    void SetAsStream(Rtl::TStream* stream);

    // ---- Running
    // Tokenizes the whole text from its start into a fresh list.
    void Analyze();
    // Goes on from where reading stopped, appending to the list.
    void Restart();
    void ClearTokenList();
    int GetCount() const { return static_cast<int>(FTokens.size()); }
    // Null for an index outside the list.
    TToken* GetToken(int index) const;
    static std::string GetVersion() { return "1.04"; }

    // ---- Configuration
    // Characters that may begin and continue identifiers besides A-Z and a-z.
    std::string AdditionalChars() const;
    void SetAdditionalChars(const std::string& chars);
    bool AllowFigures() const { return FAllowFigures; }
    void SetAllowFigures(bool value) { FAllowFigures = value; }
    bool AllowIdentifier() const { return FAllowIdentifier; }
    void SetAllowIdentifier(bool value) { FAllowIdentifier = value; }
    const std::string& CommentLine() const { return FCommentLine; }
    void SetCommentLine(const std::string& marker) { FCommentLine = marker; }
    // Several markers separated by ";"; any end marker closes any block comment.
    std::string CommentBegin() const;
    void SetCommentBegin(const std::string& markers);
    std::string CommentEnd() const;
    void SetCommentEnd(const std::string& markers);
    // A sorted list; setting copies the given list, duplicates ignored.
    Rtl::TStringList* Keywords() const { return FKeywords; }
    void SetKeywords(const Rtl::TStrings* keywords);
    bool KeywordsCaseSensitive() const { return FKeywordsCaseSensitive; }
    void SetKeywordsCaseSensitive(bool value) { FKeywordsCaseSensitive = value; }
    std::string SpecialChars() const { return FSpecialChars.Members(); }
    void SetSpecialChars(const std::string& chars) { FSpecialChars = TCharSet::Of(chars); }
    TTokenEvent OnTokenRead;

private:
    // Scanner states; the final ones name the token kind.
    enum : int {
        sStart = 0,
        sIdentifier = 1,
        sIdentifierEnd = 2,
        sInteger = 3,
        sIntegerEnd = 4,
        sFraction = 5,
        sRealEnd = 6,
        sSingleQuoted = 7,
        sStringEnd = 8,
        sDoubleQuoted = 9,
        sSpecialEnd = 10,
        sLineComment = 11,
        sCommentEnd = 12,
        sLeadingZero = 13,
        sHexDigits = 14,
        sHexEnd = 15,
        sDollar = 16,
        sBlockComment = 18,
        sError = 98,
        sEof = 99
    };

    TTokenType ReadToken();
    char ReadCh();
    void ProcessChar();
    void SkipChars(int count);
    char LookAheadChar() const;
    std::string LookAheadStr(int count) const;
    bool IsKeyword(const std::string& text) const;
    bool EqualStr(const std::string& a, const std::string& b) const;
    bool IsCommentBegin(std::string& marker) const;
    bool IsCommentEnd(std::string& marker) const;
    void StartToken();
    void TrimComment(bool moveColumn);
    bool IsIdentChar(char c) const { return FIdentChars.Contains(c); }

    void EASwitch0();
    void EASwitch1();
    void EASwitch3();
    void EASwitch5();
    void EASwitch7();
    void EASwitch9();
    void EASwitch11();
    void EASwitch13();
    void EASwitch14();
    void EASwitch16();
    void EASwitch18();

    Rtl::TMemoryStream* FStream = nullptr;
    std::int64_t FReadPos = 0;
    std::int32_t FRow = 1;
    std::int32_t FColumn = 1;
    bool FEof = false;

    int FState = sStart;
    std::string FTokenText;
    char FLookAhead = 0;
    std::int32_t FStartRow = 1;
    std::int32_t FStartColumn = 1;
    std::int32_t FStartPosition = 0;
    bool FStartedWithDollar = false;
    bool FInBlockComment = false;

    std::vector<TToken*> FTokens;

    TCharSet FIdentChars;
    bool FAllowFigures = true;
    bool FAllowIdentifier = true;
    std::string FCommentLine = "//";
    TStringArray FCommentBegin{"{"};
    TStringArray FCommentEnd{"}"};
    Rtl::TStringList* FKeywords = nullptr;
    bool FKeywordsCaseSensitive = false;
    TCharSet FSpecialChars;
};

} // namespace BaseRuntime
