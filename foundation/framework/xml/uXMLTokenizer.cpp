/*
 * Cuts a stream into characters and those into XML tokens. TCustomParser loads blocks and serves
 * single characters through PeekChar and NextChar, keeping line and column, and can return to a
 * saved place. TXMLParser::NextToken looks at the first characters of a token, picks the matching
 * reader and leaves the result in the token fields; the next call clears them, so a caller must
 * take what it needs first. The constructor already reads one token. FInDTD outlasts a call and
 * sends the following calls to the declarations inside a DOCTYPE. Character 0 means the end of
 * input throughout.
 */
#include "foundation/framework/xml/uXMLTokenizer.h"

#include "foundation/framework/xml/uSAXParser.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "platform/sys/TextCase.h"

#include <algorithm>

namespace BaseRuntime {

namespace {

// Leaves out 0 on purpose: the loops that skip blanks would otherwise never stop at the end of
// input, where PeekChar keeps answering 0.
bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

// Codes 0 to 32: what ends a word of a tag.
bool EndsWord(char c) { return static_cast<unsigned char>(c) <= 32; }

// Completed with a context such as "comment". It also heads the messages for an unclosed quote and
// for attributes that do not pair up.
const std::string EndOfFile = "End of file encountered in ";

// Characters 1 to 32 and "?": what ends the target of a processing instruction.
const std::string& TargetStops() {
    static const std::string stops = [] {
        std::string s;
        for (int c = 1; c <= 32; ++c) s += static_cast<char>(c);
        // With "?" among the stops, an instruction "go?>" yields the target "go" and leaves "?>"
        // unread for the search that follows.
        s += '?';
        return s;
    }();
    return stops;
}

// A number of the form "123" or "x7E" (hexadecimal after a lower-case x); false when it is no number.
bool ReadCharNumber(std::string_view text, std::uint32_t& value) {
    // For "x7E" the digits give 7, then 7 * 16 + 14 = 126. An "x" with nothing after it is no
    // number, and upper-case "X" is not taken as the prefix.
    bool hex = false;
    if (!text.empty() && text.front() == 'x') {
        hex = true;
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    std::uint32_t v = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        const std::uint32_t next = v * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
        if (next > 0x7FFFFFFFu) return false;
        v = next;
    }
    // Written on success only; after false the caller's variable holds what it held before.
    value = v;
    return true;
}

} // namespace

// ---- ExtractParameters

void ExtractParameters(std::string_view text, std::vector<std::string>& list) {
    list.clear();
    std::string s(text);
    // The added zero ends the text, so the loops below can test s[i] without comparing i with the
    // length.
    s.push_back('\0');
    // Traced on a href="x y": the word "a" stops at the blank, "href" stops at "=", the step past
    // "=" lands on the quote, and the quoted part gives "x y". The list is then a, href, x y.
    std::size_t i = 0;
    bool first = true;
    for (;;) {
        // Each round moves one character past the end of the previous token (which passes over an "=" right
        // after a word), then over blanks.
        if (first) first = false;
        else {
            // A word that ran to the end leaves i on the closing zero; one more step would leave
            // the string.
            if (s[i] == '\0') return;
            ++i;
        }
        while (IsBlank(s[i])) ++i;
        const char c = s[i];
        if (c == '\0') return;
        if (c == '"' || c == '\'') {
            const std::size_t j = s.find(c, i + 1);
            if (j == std::string::npos) throw EParserUnfinished("Unfinished");
            // Quotes are dropped, while blanks and "=" between them stay. An empty pair of quotes
            // still adds an empty token, so names and values keep their places.
            list.push_back(s.substr(i + 1, j - i - 1));
            i = j;
        } else if (c == '=') {
            // Reached when "=" does not directly follow a word: a = "1" gives three tokens, a="1"
            // gives two.
            list.emplace_back("=");
        } else {
            // The word stops at the closing zero too. EndsWord compares unsigned values, because a
            // UTF-8 byte above 127 would be negative where char is signed and would cut the word
            // short.
            std::size_t j = i;
            while (!EndsWord(s[j]) && s[j] != '=') ++j;
            list.push_back(s.substr(i, j - i));
            i = j;
        }
    }
}

// ---- TCustomParser

TCustomParser::TCustomParser(Rtl::TStream* stream) : FStream(stream), FStreamBase(stream->Position()) {}

bool TCustomParser::Fill() {
    // Advances by the length of the old block, so it has to run before FBufferLen is replaced.
    // Positions count from where the stream stood at construction, not from its beginning.
    FBufferStart += FBufferLen;
    FBufferPos = 0;
    FBufferLen = FStream->Read(FBuffer, BlockSize);
    if (FBufferLen < 0) FBufferLen = 0;
    return FBufferLen > 0;
}

void TCustomParser::Restore(const TState& state) {
    // The upper bound is inclusive: a place just after the last loaded character is still valid,
    // and the next PeekChar loads the following block. With a block over positions 100 to 149, a
    // state at 120 sets FBufferPos to 20, while one at 90 needs the stream to seek back.
    if (state.Position >= FBufferStart && state.Position <= FBufferStart + FBufferLen) {
        FBufferPos = static_cast<std::int32_t>(state.Position - FBufferStart);
    } else {
        // The block was refilled meanwhile: read the earlier one again.
        FStream->Seek(FStreamBase + state.Position, Rtl::soFromBeginning);
        FBufferStart = state.Position;
        FBufferPos = 0;
        // An empty block makes the next PeekChar call Fill, which adds this zero to FBufferStart
        // and so loads from exactly the restored position.
        FBufferLen = 0;
    }
    FLine = state.Line;
    FColumn = state.Column;
    FCurrent = state.Current;
}

char TCustomParser::PeekChar() {
    // Peeking can replace the block, which is why a saved place may no longer be in memory. Line
    // and column do not change here.
    if (FBufferPos >= FBufferLen && !Fill()) return 0;
    return FBuffer[FBufferPos];
}

char TCustomParser::NextChar() {
    const char c = PeekChar();
    FCurrent = c;
    // At the end nothing advances, so further calls keep returning 0. The column counts bytes read
    // on the current line: after a line break and "ab" it is 2.
    if (c == 0) return 0;
    ++FBufferPos;
    ++FColumn;
    if (c == '\n') {
        ++FLine;
        FColumn = 0;
    }
    return c;
}

int TCustomParser::NextToken() { return NextChar() == 0 ? toEOF : toCharacter; }

char TCustomParser::SkipBlanks() {
    while (IsBlank(PeekChar())) NextChar();
    // The first character that is not blank is consumed as well as returned.
    return NextChar();
}

bool TCustomParser::PeekString(std::string_view s) {
    if (s.empty()) return true;
    // In spite of the name, a match is consumed; only a mismatch puts everything back. Testing
    // "!--" against "!DOCTYPE" reads "!" and "D", then Restore returns to before "!", so the
    // caller can try the next pattern.
    if (PeekChar() != s.front()) return false;
    const TState saved = Save();
    for (char c : s)
        if (NextChar() != c || c == 0) {
            Restore(saved);
            return false;
        }
    return true;
}

// The stop character stays unread, so callers that want it gone call NextChar afterwards. An empty
// context makes the end of input a normal end, as plain text needs.
std::string TCustomParser::ExtractTo(std::string_view stopSet, const std::string& context, bool quoteAware) {
    std::string out;
    char quote = 0;
    for (;;) {
        const char c = PeekChar();
        if (c == 0) {
            if (!context.empty()) Error(EndOfFile + context);
            break;
        }
        // Inside quotes the stop set is ignored, and only the same kind of quote closes them. A
        // tag with t="1>2" is thus read whole.
        if (quoteAware && quote) {
            if (c == quote) quote = 0;
        } else if (quoteAware && (c == '"' || c == '\'')) {
            quote = c;
        } else if (stopSet.find(c) != std::string_view::npos) {
            break;
        }
        out += c;
        NextChar();
    }
    return out;
}

std::string TCustomParser::ExtractToSequence(std::string_view terminator, const std::string& context) {
    std::string out;
    for (;;) {
        const char c = PeekChar();
        // The loop depends on Error throwing: if it returned, the end of input would be appended
        // without end.
        if (c == 0) Error(EndOfFile + context);
        // The terminator is consumed but not returned, and it must not be empty. In "a--->" the
        // first "-" fails to match "-->" and is kept, so the result is "a-".
        if (c == terminator.front() && PeekString(terminator)) return out;
        out += c;
        NextChar();
    }
}

// There is one bookmark, so a second call replaces the first. Going back restores the reading
// place, line, column and current character, not the token fields of TXMLParser.
void TCustomParser::SetBookmark() { FBookmark = Save(); }

void TCustomParser::GotoBookmark() { Restore(FBookmark); }

void TCustomParser::Error(const std::string& message) {
    throw Rtl::Exception(message + " - line " + std::to_string(FLine) + ", column " + std::to_string(FColumn));
}

// ---- TXMLParser

TXMLParser::TXMLParser(Rtl::TStream* stream) : TCustomParser(stream) { NextToken(); }

// Must throw, like the base version, because callers carry on as if it did not return. Line and
// column travel as values of the exception and are not added to the message.
void TXMLParser::Error(const std::string& message) {
    throw ESAXParseException(message, "", "", LineNumber(), ColumnNumber());
}

void TXMLParser::ClearToken() {
    FParams.clear();
    FData.clear();
    FInstructionData.clear();
    FPublicId.clear();
    FSystemId.clear();
    FNotationName.clear();
    FEntityValue.clear();
    FHasEntityValue = false;
    FTagType = ttOpening;
}

int TXMLParser::NextToken() {
    ClearToken();
    char c = NextChar();
    if (FInDTD) {
        int token = TXMLToken::toEOF;
        // False means that the subset has just been closed. The same call then goes on with the
        // character after it, so the closing bracket is no token of its own.
        if (NextInSubset(c, token)) return FToken = static_cast<TXMLToken>(token);
        ClearToken();
        c = NextChar();
    }
    if (c == 0) return FToken = TXMLToken::toEOF;
    // Applies only where a token begins with "&". Further along in a text, references are left to
    // DecodeReferences.
    if (c == '&') {
        FToken = toEntityRef;
        FData = ExtractTo(";", "entity reference", false);
        NextChar();
        return FToken;
    }
    if (c == '<') {
        // Each failed test leaves the reading place unchanged, and an element is what remains when
        // none of the others fits.
        if (PeekString("!--")) {
            FToken = toComment;
            FData = ExtractToSequence("-->", "comment");
        } else if (PeekString("![CDATA[")) {
            FToken = toCData;
            FData = ExtractToSequence("]]>", "character data");
        } else if (PeekString("!DOCTYPE")) {
            FToken = toDTD;
            ReadDocType();
        } else if (PeekString("?")) {
            FToken = toInstruction;
            FData = ExtractTo(TargetStops(), "processing instruction", false);
            while (IsBlank(PeekChar())) NextChar();
            FInstructionData = ExtractToSequence("?>", "processing instruction");
        } else {
            FToken = toElement;
            ReadElement();
        }
        return FToken;
    }
    FToken = toText;
    const std::int32_t line = LineNumber(), column = ColumnNumber() - 1; // where c was read
    std::string text(1, c);
    text += ExtractTo("<", "", false);
    // CDATA above is kept as written, so "&lt;" stays four characters there, while here it becomes
    // one.
    FData = DecodeReferences(text, line, column);
    return FToken;
}

void TXMLParser::ReadElement() {
    const std::string inside = ExtractTo(">", "tag", true);
    NextChar();
    try {
        ExtractParameters(inside, FWork);
    } catch (const EParserUnfinished&) {
        Error(EndOfFile + "tag");
    }
    if (FWork.empty()) Error(EndOfFile + "tag");
    std::string name = FWork[0];
    FTagType = ttOpening;
    if (!name.empty() && name.front() == '/') {
        FTagType = ttClosing;
        name.erase(0, 1);
    }
    if (!name.empty() && name.back() == '/') {
        FTagType = ttEmpty;
        name.pop_back();
    }
    std::size_t count = FWork.size();
    // A blank or a closing quote before the slash makes it a token of its own: "br /" gives br and
    // "/", which must not count as an attribute. In "br/" it is part of the name and was removed
    // above.
    if (count > 1 && FWork[count - 1] == "/") {
        FTagType = ttEmpty;
        --count;
    }
    const std::size_t rest = count - 1;
    // Names and values must pair up, or the loop below would take a name for a value.
    if (rest % 2) {
        if (rest == 1) Error(EndOfFile + "tag <" + FWork[1] + ">");
        Error(EndOfFile + "tag");
    }
    FData = name;
    for (std::size_t i = 1; i + 1 < count; i += 2) {
        const std::string& attrName = FWork[i];
        const std::string& attrValue = FWork[i + 1];
        // Names are compared without regard to case. A repeated attribute keeps the place and
        // spelling of the first and takes the later value; an empty value leaves no entry, and
        // removes an earlier one.
        auto present = std::find_if(FParams.begin(), FParams.end(),
                                    [&](const auto& p) { return Sys::AnsiSameText(p.first, attrName); });
        if (attrValue.empty()) {
            if (present != FParams.end()) FParams.erase(present);
        } else if (present != FParams.end()) {
            present->second = attrValue;
        } else {
            FParams.emplace_back(attrName, attrValue);
        }
    }
}

void TXMLParser::ReadDocType() {
    const std::string inside = ExtractTo(">[", "DTD", false);
    try {
        ExtractParameters(inside, FWork);
    } catch (const EParserUnfinished&) {
        Error(EndOfFile + "DTD");
    }
    // Missing parts read as empty, so the tests below need no length checks. For note SYSTEM
    // "n.dtd" the name is "note" and the system identifier "n.dtd".
    auto part = [&](std::size_t i) { return i < FWork.size() ? FWork[i] : std::string(); };
    FData = part(0);
    if (part(1) == "PUBLIC") {
        FPublicId = part(2);
        FSystemId = part(3);
    } else if (part(1) == "SYSTEM") {
        FSystemId = part(2);
    }
    // ExtractTo stopped at ">" or "[", and this consumes it. After "[" the declarations are not
    // read here but one by one in later calls of NextToken.
    if (NextChar() == '[') FInDTD = true;
}

void TXMLParser::ReadDeclaration(TXMLToken token, const char* context) {
    const std::string inside = ExtractTo(">", context, true);
    NextChar();
    try {
        ExtractParameters(inside, FWork);
    } catch (const EParserUnfinished&) {
        Error(EndOfFile + context);
    }
    if (FWork.size() > 1 && FWork[0] == "%") {
        // The percent sign is joined to the name, so % p "v" becomes %p and v. That keeps a
        // parameter entity apart from a general one of the same name and puts the name first, as
        // below.
        FWork[1] = "%" + FWork[1];
        FWork.erase(FWork.begin());
    }
    if (FWork.empty()) Error(EndOfFile + context);
    FToken = token;
    FData = FWork[0];
    const std::size_t n = FWork.size();
    std::size_t k = 1;
    if (n >= 4 && FWork[1] == "PUBLIC") {
        FPublicId = FWork[2];
        FSystemId = FWork[3];
        k = 4;
    }
    // Each branch moves k on, so the loop ends. For pic SYSTEM "p.gif" NDATA gif it sets the
    // system identifier to "p.gif" and the notation to "gif".
    while (k < n) {
        if (FWork[k] == "SYSTEM" && k + 1 < n) {
            FSystemId = FWork[k + 1];
            k += 2;
        } else if (FWork[k] == "NDATA" && k + 1 < n) {
            FNotationName = FWork[k + 1];
            k += 2;
        } else {
            FEntityValue = FWork[k];
            // Tells an entity declared with an empty value from one that has no value.
            FHasEntityValue = true;
            ++k;
        }
    }
}

bool TXMLParser::NextInSubset(char c, int& token) {
    // Takes a character that is already consumed. It returns true with a declaration in the token
    // fields, or false once the subset is closed.
    for (;;) {
        while (IsBlank(c)) c = NextChar();
        if (c == 0) Error(EndOfFile + "DTD");
        if (c == '<') {
            if (PeekString("!ENTITY")) {
                ReadDeclaration(toEntity, "entity");
                token = toEntity;
                return true;
            }
            if (PeekString("!NOTATION")) {
                ReadDeclaration(toNotation, "notation");
                token = toNotation;
                return true;
            }
            // Any other declaration is passed over, up to and including its ">".
            ExtractTo(">", "DTD", false);
            NextChar();
            c = NextChar();
            continue;
        }
        if (c == ']') {
            // Blanks are allowed between "]" and ">".
            if (SkipBlanks() != '>') Error(EndOfFile + "DTD");
            FInDTD = false;
            return false;
        }
        Error("Invalid token found - " + std::string(1, c));
    }
}

std::string TXMLParser::DecodeReferences(std::string_view text, std::int32_t line, std::int32_t column) {
    // A bad reference is reported at the place just after it.
    auto fail = [&](const char* message, std::size_t end) {
        if (line > 0) {
            for (std::size_t k = 0; k <= end && k < text.size(); ++k) {
                ++column;
                if (text[k] == '\n') {
                    ++line;
                    column = 0;
                }
            }
            throw ESAXParseException(message, "", "", line, column);
        }
        Error(message);
    };
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        // The last ";" among the next five characters ends the reference.
        std::size_t semi = std::string_view::npos;
        // Five characters are just enough for "quot;", "apos;" and "#x7E;".
        for (std::size_t k = i + 1; k <= i + 5 && k < text.size(); ++k)
            if (text[k] == ';') semi = k;
        if (semi != std::string_view::npos) {
            const std::string_view ref = text.substr(i + 1, semi - i - 1);
            if (!ref.empty() && ref.front() == '#') {
                std::uint32_t number = 0;
                if (!ReadCharNumber(ref.substr(1), number)) fail("Invalid character encoding encountered.", semi);
                // 233 passes and is written as two UTF-8 bytes; 256 is refused.
                if (number >= 256) fail("Multi-byte character encodings not supported.", semi);
                // Character numbers name characters (Unicode code points, which below 256 are Latin-1); text
                // here is UTF-8.
                Sys::AppendUtf8(out, static_cast<char32_t>(number));
                i = semi + 1;
                continue;
            }
            static const struct {
                const char* Name;
                char Char;
            } named[] = {{"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}, {"amp", '&'}};
            bool replaced = false;
            for (const auto& n : named)
                if (Rtl::SameText(ref, n.Name)) {
                    out += n.Char;
                    replaced = true;
                    break;
                }
            if (replaced) {
                // Goes on after the ";", so a result is not decoded again: "&amp;lt;" gives
                // "&lt;".
                i = semi + 1;
                continue;
            }
        }
        // What is not recognised stays as written: the "&" is copied and the rest follows as
        // ordinary text.
        out += '&';
        ++i;
    }
    return out;
}

int TXMLParser::FindToken(int defaultToken, const std::vector<int>& tokens, const std::vector<std::string>& patterns) {
    if (tokens.size() != patterns.size())
        throw Rtl::Exception("The number of tokens is different than the number of patterns!");
    if (tokens.size() > 10) throw Rtl::Exception("The number of tokens higher than max (10)!");
    // Patterns are tried in order and the first match is consumed, so a longer pattern must stand
    // before one that is its beginning. Empty patterns are skipped because PeekString accepts them
    // at once.
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (!patterns[i].empty() && PeekString(patterns[i])) return tokens[i];
    return defaultToken;
}

} // namespace BaseRuntime
