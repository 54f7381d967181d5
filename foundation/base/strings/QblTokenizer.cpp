/*
 * Turns a text held in a memory stream into a list of tokens by running a small state machine over
 * it. Restart calls ReadToken until the text ends or a handler asks to stop; ReadToken looks one
 * character ahead, lets the EASwitch method of the current state act on it, and returns once a
 * final state is reached. These methods share the read position, row, column, token text and
 * state. Set the text first, then call Analyze for a fresh run; Restart keeps the row, the column
 * and an open block comment, so it can also carry on with a further text.
 */
#include "foundation/base/strings/QblTokenizer.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"
#include "platform/sys/TextCase.h"

#include <algorithm>

namespace BaseRuntime {

using namespace Rtl;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }
// Bytes that continue a UTF-8 character do not start a column of their own.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// The number of continuation bytes a UTF-8 lead byte announces.
int FollowingBytes(char c) {
    // C0, C1 and F5 to FF never begin a valid character, so they announce nothing and are handled
    // as single bytes. For example 0xC3 announces one more byte and 0xE2 announces two.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0xC2 && u <= 0xDF) return 1;
    if (u >= 0xE0 && u <= 0xEF) return 2;
    if (u >= 0xF0 && u <= 0xF4) return 3;
    return 0;
}

// Empty parts are kept, so "{;" gives "{" and an empty marker. The matching methods skip empty
// markers, and JoinMarkers can give back the text exactly as it was set.
TStringArray SplitMarkers(const std::string& text) {
    TStringArray r;
    if (text.empty()) return r;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = text.find(';', start);
        r.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return r;
}

std::string JoinMarkers(const TStringArray& markers) {
    std::string r;
    for (std::size_t i = 0; i < markers.size(); ++i) r += (i ? ";" : "") + markers[i];
    return r;
}

} // namespace

// ---- TToken

void TToken::CopyFrom(const TToken* token) {
    // A null source leaves the token as it is.
    if (!token) return;
    FColumn = token->FColumn;
    FPosition = token->FPosition;
    FRow = token->FRow;
    FTag = token->FTag;
    FText = token->FText;
    FToken = token->FToken;
}

// ---- TQblTokenizer

TQblTokenizer::TQblTokenizer()
    : FStream(New<TMemoryStream>()), FIdentChars(TCharSet::Range('A', 'Z') + TCharSet::Range('a', 'z')) {
    FKeywords = New<TStringList>();
    FKeywords->SetCaseSensitive(true); // exact duplicates only; matching folds case as configured
    FKeywords->SetSorted(true);
    FKeywords->SetDuplicates(dupIgnore);
}

TQblTokenizer::~TQblTokenizer() {
    // The list holds plain pointers that it owns, so they have to be freed before the vector goes
    // away.
    ClearTokenList();
    FreeAndNil(FKeywords);
    FreeAndNil(FStream);
}

const TPropertyTable& TQblTokenizer::PublishedProperties() {
    // Built once, on the first call, and shared by all tokenizers. Keywords needs a lambda because
    // its setter takes a const TStrings* while the getter returns a TStringList*.
    static const TPropertyTable table =
        TPropertyTableBuilder<TQblTokenizer>()
            .Property("AdditionalChars", &TQblTokenizer::AdditionalChars, &TQblTokenizer::SetAdditionalChars)
            .Property("AllowFigures", &TQblTokenizer::AllowFigures, &TQblTokenizer::SetAllowFigures)
            .Property("AllowIdentifier", &TQblTokenizer::AllowIdentifier, &TQblTokenizer::SetAllowIdentifier)
            .Property("CommentLine", &TQblTokenizer::CommentLine, &TQblTokenizer::SetCommentLine)
            .Property("CommentBegin", &TQblTokenizer::CommentBegin, &TQblTokenizer::SetCommentBegin)
            .Property("CommentEnd", &TQblTokenizer::CommentEnd, &TQblTokenizer::SetCommentEnd)
            .Property("Keywords", &TQblTokenizer::Keywords,
                      [](TQblTokenizer& t, TStringList* list) { t.SetKeywords(list); })
            .Property("KeywordsCaseSensitive", &TQblTokenizer::KeywordsCaseSensitive,
                      &TQblTokenizer::SetKeywordsCaseSensitive)
            .Property("SpecialChars", &TQblTokenizer::SpecialChars, &TQblTokenizer::SetSpecialChars)
            .Declared("OnTokenRead", NamedTypeInfo(tkMethod, "TTokenEvent"))
            .Build();
    return table;
}

void TQblTokenizer::SetAsString(const std::string& text) {
    FStream->Clear();
    if (!text.empty()) FStream->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    // Only the read position is reset here. Row, column and the block comment flag stay until
    // Analyze, so Restart after this call numbers on from the previous text. The token list is not
    // touched either.
    FReadPos = 0;
}

void TQblTokenizer::SetAsStream(TStream* stream) {
    FStream->Clear();
    if (stream) {
        // The source is read from its start whatever its position was, so the caller's position is
        // not kept. The stream is not freed here.
        stream->SetPosition(0);
        std::int64_t size = stream->Size();
        if (size > 0) FStream->CopyFrom(stream, size);
    }
    FReadPos = 0;
}

std::string TQblTokenizer::AdditionalChars() const {
    return (FIdentChars - TCharSet::Range('A', 'Z') - TCharSet::Range('a', 'z')).Members();
}

void TQblTokenizer::SetAdditionalChars(const std::string& chars) {
    // The set is rebuilt, so characters from an earlier call are dropped. A digit given here can
    // also begin an identifier, because EASwitch0 asks for identifier characters before digits.
    FIdentChars = TCharSet::Range('A', 'Z') + TCharSet::Range('a', 'z') + TCharSet::Of(chars);
}

std::string TQblTokenizer::CommentBegin() const { return JoinMarkers(FCommentBegin); }
void TQblTokenizer::SetCommentBegin(const std::string& markers) { FCommentBegin = SplitMarkers(markers); }
std::string TQblTokenizer::CommentEnd() const { return JoinMarkers(FCommentEnd); }
void TQblTokenizer::SetCommentEnd(const std::string& markers) { FCommentEnd = SplitMarkers(markers); }

void TQblTokenizer::SetKeywords(const TStrings* keywords) {
    FKeywords->BeginUpdate();
    FKeywords->Clear();
    if (keywords)
        for (int i = 0; i < keywords->Count(); ++i) FKeywords->Add(keywords->Get(i));
    FKeywords->EndUpdate();
}

TToken* TQblTokenizer::GetToken(int index) const {
    // The returned token stays owned by the list: ClearTokenList, Analyze and the destructor make
    // the pointer invalid.
    if (index < 0 || index >= GetCount()) return nullptr;
    return FTokens[static_cast<std::size_t>(index)];
}

void TQblTokenizer::ClearTokenList() {
    while (!FTokens.empty()) {
        TToken* t = FTokens.back();
        FTokens.pop_back();
        t->Free();
    }
}

// ---- Reading characters

char TQblTokenizer::ReadCh() {
    const auto* data = static_cast<const char*>(FStream->Memory());
    const std::int64_t size = FStream->Size();
    // The end is noticed only by trying to read past it, not by reading the last character. The
    // returned NUL is therefore ambiguous, and callers that care must look at FEof.
    if (FReadPos >= size) {
        FEof = true;
        return '\0';
    }
    char c = data[FReadPos++];
    // CR LF is taken as one line end, so it advances the row once. A lone CR or a lone LF counts
    // as a line end as well.
    if (c == '\r' && FReadPos < size && data[FReadPos] == '\n') {
        ++FReadPos;
        c = '\n';
    }
    if (IsLineEnd(c)) {
        ++FRow;
        FColumn = 1;
    } else if (!IsContinuationByte(c)) {
        ++FColumn;
    }
    return c;
}

void TQblTokenizer::ProcessChar() {
    const char c = ReadCh();
    // Without this check the NUL that ReadCh returns at the end would become part of the token.
    if (FEof) return;
    FTokenText += c;
    // A character of several bytes is kept whole.
    for (int n = FollowingBytes(c); n > 0 && IsContinuationByte(LookAheadChar()) && FReadPos < FStream->Size(); --n)
        FTokenText += ReadCh();
}

// Counts calls of ReadCh, so row and column stay right while a marker is passed over and its text
// stays out of the token.
void TQblTokenizer::SkipChars(int count) {
    for (int i = 0; i < count; ++i) ReadCh();
}

char TQblTokenizer::LookAheadChar() const {
    // The end of the text looks like a line end. That closes an open identifier, number or comment
    // and makes an open string an error, with no extra end check in those states.
    if (FReadPos >= FStream->Size()) return '\n';
    return static_cast<const char*>(FStream->Memory())[FReadPos];
}

std::string TQblTokenizer::LookAheadStr(int count) const {
    count = std::clamp(count, 0, 255);
    // With fewer bytes left than asked for, the result is empty rather than shortened, so a marker
    // cut off by the end of the text cannot match.
    if (FStream->Size() - FReadPos < count) return {};
    std::string s(static_cast<const char*>(FStream->Memory()) + FReadPos, static_cast<std::size_t>(count));
    // A NUL in the text cuts the result, which then is shorter than asked for and does not equal a
    // marker of the full length.
    std::size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    return s;
}

// ---- Matching

bool TQblTokenizer::EqualStr(const std::string& a, const std::string& b) const {
    // Comment markers are compared here too, so the keyword setting also decides whether an end
    // marker "END" is matched by "end".
    return FKeywordsCaseSensitive ? a == b : Sys::SameTextAscii(a, b);
}

bool TQblTokenizer::IsKeyword(const std::string& text) const {
    // The list is sorted with case counted, while the comparison may ignore case, so the entries
    // are tried one after the other instead of relying on the order.
    for (int i = 0; i < FKeywords->Count(); ++i)
        if (EqualStr(FKeywords->Get(i), text)) return true;
    return false;
}

bool TQblTokenizer::IsCommentBegin(std::string& marker) const {
    // The first match in the configured order wins: with "(;(*" the text "(*" is taken as "(", so
    // a longer marker must stand before its own prefix.
    for (const std::string& m : FCommentBegin)
        if (!m.empty() && EqualStr(LookAheadStr(static_cast<int>(m.size())), m)) {
            marker = m;
            return true;
        }
    return false;
}

bool TQblTokenizer::IsCommentEnd(std::string& marker) const {
    for (const std::string& m : FCommentEnd)
        if (!m.empty() && EqualStr(LookAheadStr(static_cast<int>(m.size())), m)) {
            marker = m;
            return true;
        }
    return false;
}

// ---- The scanner

void TQblTokenizer::StartToken() {
    FStartRow = FRow;
    FStartColumn = FColumn;
    // Called before an opening quote is read but after a comment marker is skipped: a string token
    // starts at its quote, a comment token behind its marker.
    FStartPosition = static_cast<std::int32_t>(FReadPos);
}

// Cuts blanks and tabs from both ends of the comment text. With moveColumn the start column
// follows the first character kept: for "{  ab }" the comment starts at column 2, two blanks go,
// and the column becomes 4.
void TQblTokenizer::TrimComment(bool moveColumn) {
    std::size_t lead = 0;
    while (lead < FTokenText.size() && IsBlankChar(FTokenText[lead])) ++lead;
    std::size_t end = FTokenText.size();
    while (end > lead && IsBlankChar(FTokenText[end - 1])) --end;
    FTokenText = FTokenText.substr(lead, end - lead);
    if (moveColumn) FStartColumn += static_cast<std::int32_t>(lead);
}

// The order of these tests decides what a character means. Identifier characters, quotes, the
// dollar sign, digits and white space come before comment markers, so a marker that begins with
// one of them is never recognised. Markers come before special characters, so with "/" as a
// special character "//" still opens a comment.
void TQblTokenizer::EASwitch0() {
    const char c = FLookAhead;
    std::string marker;
    // At the end of the text the look-ahead is a line end, so the white space branch below reads
    // once more, which sets FEof, and the next step arrives here.
    if (FEof) {
        StartToken();
        FState = sEof;
    } else if (IsIdentChar(c)) {
        StartToken();
        ProcessChar();
        FState = sIdentifier;
    } else if (c == '"') {
        StartToken();
        // The quote is read without being stored, so the token text holds only what stands between
        // the quotes.
        ReadCh();
        FState = sDoubleQuoted;
    } else if (c == '$') {
        StartToken();
        ProcessChar();
        FState = sDollar;
    } else if (c == '\'') {
        StartToken();
        ReadCh();
        FState = sSingleQuoted;
    } else if (c == '0') {
        StartToken();
        ProcessChar();
        FState = sLeadingZero;
    } else if (c >= '1' && c <= '9') {
        StartToken();
        ProcessChar();
        FState = sInteger;
    } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
        // The state stays sStart; the branch that finds a real token calls StartToken again, so
        // skipped white space does not count as part of it.
        ReadCh();
    } else if (!FCommentLine.empty() &&
               EqualStr(LookAheadStr(static_cast<int>(FCommentLine.size())), FCommentLine)) {
        SkipChars(static_cast<int>(FCommentLine.size()));
        StartToken();
        FState = sLineComment;
    } else if (IsCommentBegin(marker)) {
        SkipChars(static_cast<int>(marker.size()));
        StartToken();
        FState = sBlockComment;
    } else if (FSpecialChars.Contains(c)) {
        StartToken();
        ProcessChar();
        FState = sSpecialEnd;
    } else {
        StartToken();
        // One whole character is consumed even though nothing accepts it. Otherwise the next call
        // would meet it again and the scan would not advance.
        ProcessChar();
        FState = sError;
    }
}

void TQblTokenizer::EASwitch1() {
    const char c = FLookAhead;
    if (IsIdentChar(c) || (FAllowFigures && IsDigit(c)))
        ProcessChar();
    else
        FState = sIdentifierEnd;
}

void TQblTokenizer::EASwitch3() {
    const char c = FLookAhead;
    if (IsDigit(c)) {
        ProcessChar();
    } else if (c == ',' || c == '.') {
        // The separator belongs to the number only when a digit follows. "1.5" becomes a real,
        // while "1..5" gives the integer 1 and leaves both dots for later tokens.
        const std::string next = LookAheadStr(2);
        if (next.size() == 2 && IsDigit(next[1])) {
            ProcessChar();
            FState = sFraction;
        } else {
            FState = sIntegerEnd;
        }
    } else {
        FState = sIntegerEnd;
    }
}

void TQblTokenizer::EASwitch5() {
    // A second separator ends the number: "1.2.3" gives the real "1.2", and scanning goes on at
    // ".3".
    if (IsDigit(FLookAhead))
        ProcessChar();
    else
        FState = sRealEnd;
}

void TQblTokenizer::EASwitch7() {
    const char c = FLookAhead;
    if (c == '\0' || IsLineEnd(c)) {
        // The line end is not read, so the error token holds the text collected so far and the
        // next token starts from the line end.
        FState = sError; // unterminated
    } else if (c == '\'') {
        // There is no escape for a quote: 'it''s' yields two string tokens, "it" and "s".
        ReadCh();
        FState = sStringEnd;
    } else {
        ProcessChar();
    }
}

void TQblTokenizer::EASwitch9() {
    const char c = FLookAhead;
    // Works like EASwitch7 with the other quote, so a single quote inside double quotes is plain
    // text.
    if (c == '\0' || IsLineEnd(c)) {
        FState = sError; // unterminated
    } else if (c == '"') {
        ReadCh();
        FState = sStringEnd;
    } else {
        ProcessChar();
    }
}

void TQblTokenizer::EASwitch11() {
    if (IsLineEnd(FLookAhead)) {
        // The line end is read here and is not part of the comment text. At the end of the text
        // this read sets FEof, so the next ReadToken returns the end token at once.
        ReadCh();
        TrimComment(false);
        FState = sCommentEnd;
    } else {
        ProcessChar();
    }
}

void TQblTokenizer::EASwitch13() {
    const char c = FLookAhead;
    // After a leading zero the separator is taken without looking at what follows. Further digits
    // keep the zero in the text, so "007" is the integer "007".
    if (c == ',' || c == '.') {
        ProcessChar();
        FState = sFraction;
    } else if (IsDigit(c)) {
        ProcessChar();
        FState = sInteger;
    } else if (c == 'x' || c == 'X') {
        ProcessChar();
        // Drops "0x" from the text but not from the start position: "0x1F" gives the text "1F" and
        // points at the zero.
        FTokenText.clear();
        FState = sHexDigits;
    } else {
        FState = sIntegerEnd;
    }
}

void TQblTokenizer::EASwitch14() {
    if (IsHexDigit(FLookAhead)) {
        ProcessChar();
        return;
    }
    // For "$1F" at column 1 the text is "1F" and the column 4. Taking off two gives column 2, and
    // the position goes back to just behind the dollar sign, so the next tokens are the integer
    // "1" and the identifier "F".
    if (FStartedWithDollar && FSpecialChars.Contains('$')) {
        // The dollar sign is a character of its own here: give it alone and read its digits again.
        FColumn -= static_cast<std::int32_t>(FTokenText.size());
        FReadPos = FStartPosition + 1;
        FTokenText = "$";
        FState = sSpecialEnd;
    } else if (FTokenText.empty()) {
        FTokenText = "0x"; // a prefix without digits
        FState = sError;
    } else {
        FState = sHexEnd; // the character that ends the digits stays for the next token
    }
}

void TQblTokenizer::EASwitch16() {
    if (IsHexDigit(FLookAhead)) {
        // Removes the dollar sign, so the text holds only digits. EASwitch14 relies on that when
        // it uses the length of the text to step the column back.
        FTokenText.clear();
        ProcessChar();
        FStartedWithDollar = true;
        FState = sHexDigits;
    } else if (FSpecialChars.Contains('$')) {
        FState = sSpecialEnd;
    } else {
        ProcessChar();
        FState = sError;
    }
}

void TQblTokenizer::EASwitch18() {
    // Lives longer than one token: while it is set, ReadToken begins in sBlockComment instead of
    // sStart.
    FInBlockComment = true;
    std::string marker;
    // Each line of a block comment becomes its own token. "{a", a line end and "b}" give "a" at
    // row 1, column 2 and "b" at row 2, column 1.
    if (IsLineEnd(FLookAhead)) {
        ReadCh();
        TrimComment(true);
        FState = sCommentEnd; // the comment goes on in the next line
    } else if (IsCommentEnd(marker)) {
        SkipChars(static_cast<int>(marker.size()));
        FInBlockComment = false;
        TrimComment(true);
        FState = sCommentEnd;
    } else {
        ProcessChar();
    }
}

TTokenType TQblTokenizer::ReadToken() {
    FTokenText.clear();
    FStartedWithDollar = false;
    // Gives a start to tokens for which EASwitch0 does not run, namely the next line of a block
    // comment and the end token returned just below.
    StartToken();
    FState = FInBlockComment ? sBlockComment : sStart;
    if (FEof) return TTokenType::ttEof;
    for (;;) {
        // Fetched again on each step because the state methods may have read characters. Final
        // states return without consuming anything, so the next token starts right there.
        FLookAhead = LookAheadChar();
        switch (FState) {
        case sStart: EASwitch0(); break;
        case sIdentifier: EASwitch1(); break;
        case sInteger: EASwitch3(); break;
        case sFraction: EASwitch5(); break;
        case sSingleQuoted: EASwitch7(); break;
        case sDoubleQuoted: EASwitch9(); break;
        case sLineComment: EASwitch11(); break;
        case sLeadingZero: EASwitch13(); break;
        case sHexDigits: EASwitch14(); break;
        case sDollar: EASwitch16(); break;
        case sBlockComment: EASwitch18(); break;
        case sIdentifierEnd: return TTokenType::ttIdentifier;
        case sIntegerEnd: return TTokenType::ttInteger;
        case sRealEnd: return TTokenType::ttReal;
        case sStringEnd: return TTokenType::ttString;
        case sSpecialEnd: return TTokenType::ttSpecialChar;
        case sCommentEnd: return TTokenType::ttComment;
        case sHexEnd: return TTokenType::ttHexDecimal;
        case sError: return TTokenType::ttError;
        default: return TTokenType::ttEof;
        }
    }
}

void TQblTokenizer::Analyze() {
    FReadPos = 0;
    ClearTokenList();
    // Row, column and the comment flag must be set before Restart, which resets only FEof.
    FRow = 1;
    FColumn = 1;
    FInBlockComment = false;
    Restart();
}

void TQblTokenizer::Restart() {
    FEof = false;
    bool stop = false;
    // One token is reused for the whole run and shown to the handler; the list gets copies, so a
    // handler must not keep the pointer it is given.
    TToken* scratch = New<TToken>();
    try {
        for (;;) {
            TTokenType kind = ReadToken();
            scratch->FToken = kind;
            scratch->FText = FTokenText;
            scratch->FRow = FStartRow;
            scratch->FColumn = FStartColumn;
            scratch->FPosition = FStartPosition;
            scratch->FTag = 0;
            if (kind == TTokenType::ttIdentifier) {
                // EASwitch1 knows no keywords; an identifier is sorted out only here. With
                // identifiers not allowed, a word outside the keyword list becomes an error token.
                if (IsKeyword(FTokenText))
                    scratch->FToken = TTokenType::ttKeyword;
                else if (!FAllowIdentifier)
                    scratch->FToken = TTokenType::ttError;
            }
            bool addToList = true;
            if (OnTokenRead) OnTokenRead(this, scratch, addToList, stop);
            if (addToList) {
                TToken* t = New<TToken>();
                t->CopyFrom(scratch);
                FTokens.push_back(t);
            }
            // Uses the kind the scanner found, not the one in scratch, so a handler that changes
            // the token cannot hide the end. After a stop the read position is kept, and Restart
            // goes on behind this token.
            if (kind == TTokenType::ttEof || stop) break;
        }
    } catch (...) {
        // An exception from the handler passes through; tokens listed before it stay in the list.
        scratch->Free();
        throw;
    }
    scratch->Free();
}

} // namespace BaseRuntime
