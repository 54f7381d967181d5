/*
 * Feeds text or a stream to a TQblTokenizer, runs Analyze and compares the resulting token list
 * with the expected kinds, texts and, where given, positions. Tests start from the default
 * settings or from the macro language settings, and the comparison goes through ExpectTokens,
 * which takes a snapshot with Tokens. Settings and text stay in the tokenizer between runs, so
 * several tests change one setting and analyze again; the order of statements inside such a test
 * matters. Analyze builds the list anew, while Restart appends to the one already there.
 */
#include "foundation/base/strings/QblTokenizer.h"

#include "foundation/base/strings/tests/StringsTestSupport.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"

#include <gtest/gtest.h>

#include <memory>

using namespace BaseRuntime;
using TT = TTokenType;

namespace {

// One expected token. A row of 0 means that the position is not compared, so tables about kinds
// and texts can leave row and column at 0; real rows and columns count from 1.
struct Expected {
    TT kind;
    std::string text;
    int row;
    int column;
};

using TokenizerPtr = Rtl::TOwned<TQblTokenizer>;

TokenizerPtr NewTokenizer() { return TokenizerPtr(Rtl::New<TQblTokenizer>()); }

// The configuration the macro language uses.
TokenizerPtr MacroTokenizer() {
    TokenizerPtr t = NewTokenizer();
    t->SetCommentLine(";");
    t->SetCommentBegin("{");
    t->SetCommentEnd("}");
    t->SetAdditionalChars("_");
    t->SetSpecialChars("(),=.");
    // The word list is only a carrier: it is freed right after SetKeywords, so the tokenizer must
    // keep its own copy and must not hold on to this pointer.
    Rtl::TStringList* words = Rtl::New<Rtl::TStringList>();
    words->SetCommaText("Macro,Begin,End");
    t->SetKeywords(words);
    words->Free();
    return t;
}

// Copies the tokens into plain values, so a result no longer depends on the tokenizer's own TToken
// objects, which the next Analyze or ClearTokenList may replace.
std::vector<Expected> Tokens(TQblTokenizer* t) {
    std::vector<Expected> r;
    for (int i = 0; i < t->GetCount(); ++i) {
        TToken* k = t->GetToken(i);
        r.push_back({k->Token(), k->Text(), k->Row(), k->Column()});
    }
    return r;
}

// The size is asserted first because the loop indexes both vectors with the same i. A failed
// ASSERT leaves just this helper, not the calling test, so the caller goes on; the context string
// tells which of its checks failed.
void ExpectTokens(TQblTokenizer* t, const std::vector<Expected>& expected, const std::string& context) {
    std::vector<Expected> got = Tokens(t);
    ASSERT_EQ(got.size(), expected.size()) << context;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, expected[i].kind) << context << " token " << i << " " << got[i].text;
        EXPECT_EQ(got[i].text, expected[i].text) << context << " token " << i;
        if (expected[i].row) {
            EXPECT_EQ(got[i].row, expected[i].row) << context << " token " << i << " " << got[i].text;
            EXPECT_EQ(got[i].column, expected[i].column) << context << " token " << i << " " << got[i].text;
        }
    }
}

} // namespace

// Runs the macro configuration over a real file. The stream is freed before Analyze, which shows
// that SetAsStream has already taken the text and that the tokenizer neither owns nor later reads
// the stream.
TEST(Tokenizer, MacroFixtureWithCommentsAndStrings) {
    TokenizerPtr t = MacroTokenizer();
    Rtl::TFileStream* file = Rtl::New<Rtl::TFileStream>(StringsTest::DataFile("macro.txt"), Rtl::fmOpenRead);
    file->Seek(10, Rtl::soFromBeginning); // the whole stream is taken, from its start
    t->SetAsStream(file);
    file->Free();
    t->Analyze();
    // Columns point at a token's first source character, even where the text leaves it out: 1F at
    // column 19 is followed by a comma at 23, so its prefix takes two columns. String literals
    // that touch are not joined: six characters and two quotes fill columns 10 to 17, and the next
    // string starts at 18. The unterminated string in row 8 ends with its line, so End in row 9 is
    // still a keyword.
    ExpectTokens(t.get(),
                 {
                     {TT::ttComment, "Macro file for the run", 1, 2},
                     {TT::ttKeyword, "Macro", 2, 1},
                     {TT::ttString, "New Macro", 2, 7},
                     {TT::ttKeyword, "Begin", 3, 1},
                     {TT::ttComment, "set the volume", 4, 5},
                     {TT::ttComment, "for all wells", 5, 5},
                     {TT::ttIdentifier, "SetVolume", 6, 3},
                     {TT::ttSpecialChar, "(", 6, 12},
                     {TT::ttReal, "25.5", 6, 13},
                     {TT::ttSpecialChar, ",", 6, 17},
                     {TT::ttHexDecimal, "1F", 6, 19},
                     {TT::ttSpecialChar, ",", 6, 23},
                     {TT::ttHexDecimal, "FF", 6, 25},
                     {TT::ttSpecialChar, ")", 6, 28},
                     {TT::ttComment, "in microlitres", 6, 31},
                     {TT::ttIdentifier, "Name", 7, 3},
                     {TT::ttSpecialChar, "=", 7, 8},
                     {TT::ttString, "Plate ", 7, 10},
                     {TT::ttString, "A", 7, 18},
                     {TT::ttString, "", 7, 21},
                     {TT::ttIdentifier, "Bad", 8, 3},
                     {TT::ttSpecialChar, "=", 8, 7},
                     {TT::ttError, "unterminated", 8, 9},
                     {TT::ttKeyword, "End", 9, 1},
                     {TT::ttEof, "", 10, 1},
                 },
                 "macro fixture");
    EXPECT_EQ(t->GetToken(2)->Position(), 32); // byte offset of the opening quote
    // Position counts bytes from 0 while Column counts from 1, so the first comment has position 1
    // and column 2.
    EXPECT_EQ(t->GetToken(0)->Position(), 1);
    EXPECT_EQ(t->GetToken(2)->Tag(), 0);
    // An index outside the list, on either side, gives a null pointer instead of an exception.
    EXPECT_EQ(t->GetToken(-1), nullptr);
    EXPECT_EQ(t->GetToken(t->GetCount()), nullptr);
}

// A carriage return and line feed pair counts as one line break: Begin is in row 2, not 3. The end
// token sits one column past the last character, so after the three letters of End it is at column
// 4.
TEST(Tokenizer, MacroHeaderRowsAndColumns) {
    TokenizerPtr t = MacroTokenizer();
    t->SetAsString("Macro 'New Macro'\r\nBegin\r\nEnd");
    t->Analyze();
    ExpectTokens(t.get(),
                 {{TT::ttKeyword, "Macro", 1, 1},
                  {TT::ttString, "New Macro", 1, 7},
                  {TT::ttKeyword, "Begin", 2, 1},
                  {TT::ttKeyword, "End", 3, 1},
                  {TT::ttEof, "", 3, 4}},
                 "header");
}

// A decimal separator, point or comma, belongs to the number only when a digit follows: 12.5 is
// one real, but 12. is the integer 12 and a special character. Exponents are not read, so 1e5
// splits into 1 and e5. A hexadecimal prefix without a digit is an error: $g takes the wrong
// character into the error token, while 0xZ leaves Z to be read as an identifier. The bracket in
// 0X1f) is an error because the point is the one special character set here.
TEST(Tokenizer, NumbersTable) {
    TokenizerPtr t = NewTokenizer();
    t->SetSpecialChars(".");
    struct Case {
        const char* text;
        std::vector<Expected> tokens;
    } cases[] = {
        {"12.5", {{TT::ttReal, "12.5", 0, 0}}},
        {"12,5", {{TT::ttReal, "12,5", 0, 0}}},
        {"12. ", {{TT::ttInteger, "12", 0, 0}, {TT::ttSpecialChar, ".", 0, 0}}},
        {"12.", {{TT::ttInteger, "12", 0, 0}, {TT::ttSpecialChar, ".", 0, 0}}},
        {"0.5", {{TT::ttReal, "0.5", 0, 0}}},
        {"0,5", {{TT::ttReal, "0,5", 0, 0}}},
        {"007", {{TT::ttInteger, "007", 0, 0}}},
        {"0", {{TT::ttInteger, "0", 0, 0}}},
        {"1e5", {{TT::ttInteger, "1", 0, 0}, {TT::ttIdentifier, "e5", 0, 0}}},
        {"0x1F", {{TT::ttHexDecimal, "1F", 0, 0}}},
        {"0X1f)", {{TT::ttHexDecimal, "1f", 0, 0}, {TT::ttError, ")", 0, 0}}},
        {"$1F", {{TT::ttHexDecimal, "1F", 0, 0}}},
        {"$1F x", {{TT::ttHexDecimal, "1F", 0, 0}, {TT::ttIdentifier, "x", 0, 0}}},
        {"$g", {{TT::ttError, "$g", 0, 0}}},
        {"0x", {{TT::ttError, "0x", 0, 0}}},
        {"0xZ", {{TT::ttError, "0x", 0, 0}, {TT::ttIdentifier, "Z", 0, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<Expected> want = c.tokens;
        // The closing end token is the same for the whole table, so it is added here to a copy of
        // the row.
        want.push_back({TT::ttEof, "", 0, 0});
        t->SetAsString(c.text);
        t->Analyze();
        ExpectTokens(t.get(), want, c.text);
    }
}

// A dollar sign listed as special loses its role as hexadecimal prefix, so $1F becomes three
// tokens. The 0x prefix is not affected.
TEST(Tokenizer, DollarAsSpecialCharacter) {
    TokenizerPtr t = NewTokenizer();
    t->SetSpecialChars("$");
    t->SetAsString("$1F $ 0x1F");
    t->Analyze();
    ExpectTokens(t.get(),
                 {{TT::ttSpecialChar, "$", 1, 1},
                  {TT::ttInteger, "1", 1, 2},
                  {TT::ttIdentifier, "F", 1, 3},
                  {TT::ttSpecialChar, "$", 1, 5},
                  {TT::ttHexDecimal, "1F", 1, 7},
                  {TT::ttEof, "", 1, 11}},
                 "dollar special");
    EXPECT_EQ(t->GetToken(1)->Position(), 1);
}

// Walks one tokenizer through changing marker settings; each block builds on the settings left by
// the one before. Before the first Analyze the list is empty and lacks even the end token.
TEST(Tokenizer, Comments) {
    TokenizerPtr t = NewTokenizer();
    ExpectTokens(t.get(), {}, "nothing yet");
    t->SetAsString("// note \nx");
    t->Analyze();
    // The text is trimmed, but the column of a line comment is the one right after the marker: 3,
    // although the n of note stands in column 4.
    ExpectTokens(t.get(), {{TT::ttComment, "note", 1, 3}, {TT::ttIdentifier, "x", 2, 1}, {TT::ttEof, "", 2, 2}},
                 "line comment");

    t->SetAsString("a { one\ntwo } b");
    t->Analyze();
    // A block comment gives one token per line it covers. Here the column is that of the first
    // non-blank character: one starts at 5, after the brace at 3 and a blank at 4.
    ExpectTokens(t.get(),
                 {{TT::ttIdentifier, "a", 1, 1},
                  {TT::ttComment, "one", 1, 5},
                  {TT::ttComment, "two", 2, 1},
                  {TT::ttIdentifier, "b", 2, 7},
                  {TT::ttEof, "", 2, 8}},
                 "block comment over two lines");

    // Several markers are given in one string, separated by semicolons. Begin and end markers are
    // not paired, so a comment opened by (* may be closed by }.
    t->SetCommentBegin("(*;{");
    t->SetCommentEnd("*);}");
    EXPECT_EQ(t->CommentBegin(), "(*;{");
    t->SetAsString("(* x } y");
    t->Analyze();
    ExpectTokens(t.get(), {{TT::ttComment, "x", 1, 4}, {TT::ttIdentifier, "y", 1, 8}, {TT::ttEof, "", 1, 9}},
                 "any end marker closes");

    t->SetAsString("{ open to the end");
    t->Analyze();
    ExpectTokens(t.get(), {{TT::ttComment, "open to the end", 0, 0}, {TT::ttEof, "", 0, 0}}, "open at the end");

    t->SetCommentLine("");
    t->SetSpecialChars("/");
    t->SetAsString("//");
    t->Analyze();
    ExpectTokens(t.get(), {{TT::ttSpecialChar, "/", 0, 0}, {TT::ttSpecialChar, "/", 0, 0}, {TT::ttEof, "", 0, 0}},
                 "line comments off");

    // markers are matched without case unless told otherwise
    t->SetCommentBegin("REM");
    t->SetCommentEnd("END");
    t->SetAsString("# rem x end");
    t->Analyze();
    // The five tokens are the error for #, the identifiers rem, x and end, and the end token. A
    // letter starts a word before comment markers are considered.
    EXPECT_EQ(Tokens(t.get()).size(), 5u) << "an identifier-start marker is never recognised";
    t->SetCommentBegin("#R");
    t->SetCommentEnd("#E");
    t->SetAsString("#r x #e");
    t->Analyze();
    ExpectTokens(t.get(), {{TT::ttComment, "x", 0, 0}, {TT::ttEof, "", 0, 0}}, "folded markers");
    // The keyword setting governs comment markers too: #r no longer matches #R, so its first
    // character becomes an error. The text need not be set again for a second Analyze.
    t->SetKeywordsCaseSensitive(true);
    t->Analyze();
    EXPECT_EQ(t->GetToken(0)->Token(), TT::ttError);
}

TEST(Tokenizer, MarkerListsSplitAtEverySemicolon) {
    TokenizerPtr t = NewTokenizer();
    EXPECT_EQ(t->CommentBegin(), "{");
    EXPECT_EQ(t->CommentEnd(), "}");
    EXPECT_EQ(t->CommentLine(), "//");
    t->SetCommentBegin("a;;b");
    // The empty entry between the two semicolons survives the round trip, so the getter returns
    // the string as it was set.
    EXPECT_EQ(t->CommentBegin(), "a;;b");
    t->SetCommentBegin("");
    EXPECT_EQ(t->CommentBegin(), "");
    t->SetAdditionalChars("_9");
    // Character sets come back in character code order, not in the order given: _9 is returned as
    // 9_, and )(, as (),.
    EXPECT_EQ(t->AdditionalChars(), "9_");
    t->SetSpecialChars(")(,");
    EXPECT_EQ(t->SpecialChars(), "(),");
    EXPECT_EQ(TQblTokenizer::GetVersion(), "1.04");
}

TEST(Tokenizer, EmptyTextAndCharactersOutsideAllClasses) {
    TokenizerPtr t = NewTokenizer();
    ExpectTokens(t.get(), {}, "empty list");
    t->SetAsString("");
    t->Analyze();
    ExpectTokens(t.get(), {{TT::ttEof, "", 1, 1}}, "empty text");
    // The first letter takes two bytes but one column: x is at column 3, after the letter and a
    // blank. Both bytes go into a single error token.
    t->SetAsString("\xC3\xA9 x #");
    t->Analyze();
    ExpectTokens(t.get(),
                 {{TT::ttError, "\xC3\xA9", 1, 1}, {TT::ttIdentifier, "x", 1, 3}, {TT::ttError, "#", 1, 5},
                  {TT::ttEof, "", 1, 6}},
                 "outside all classes");
    t->SetAsString("\"open\nx");
    t->Analyze();
    ExpectTokens(t.get(), {{TT::ttError, "open", 1, 1}, {TT::ttIdentifier, "x", 2, 1}, {TT::ttEof, "", 2, 2}},
                 "unterminated double quote");
    // The length is passed explicitly because a plain C string would end at the zero byte.
    // Analysis must still reach the end token after the error.
    t->SetAsString(std::string("'a\0b'", 5));
    t->Analyze();
    EXPECT_EQ(t->GetToken(0)->Token(), TT::ttError);
    EXPECT_EQ(t->GetToken(t->GetCount() - 1)->Token(), TT::ttEof);
}

TEST(Tokenizer, KeywordsAndIdentifiers) {
    TokenizerPtr t = NewTokenizer();
    Rtl::TStringList* words = Rtl::New<Rtl::TStringList>();
    words->SetCommaText("Begin,End,Begin");
    t->SetKeywords(words);
    words->Free();
    // The repeated Begin is dropped when the words are copied, leaving two.
    EXPECT_EQ(t->Keywords()->Count(), 2);
    EXPECT_EQ(t->Keywords()->Get(0), "Begin");
    t->SetAllowIdentifier(false);
    t->SetAsString("begin foo");
    t->Analyze();
    // With identifiers disallowed, a word that is no keyword becomes an error. The keyword matches
    // without case but keeps its spelling from the source.
    ExpectTokens(t.get(), {{TT::ttKeyword, "begin", 0, 0}, {TT::ttError, "foo", 0, 0}, {TT::ttEof, "", 0, 0}},
                 "identifiers not allowed");
    t->SetAllowIdentifier(true);
    t->SetKeywordsCaseSensitive(true);
    t->Analyze();
    EXPECT_EQ(t->GetToken(0)->Token(), TT::ttIdentifier);
    t->SetAllowFigures(false);
    t->SetAsString("a1");
    t->Analyze();
    // Without figures in identifiers a word ends at the first digit, which then starts a number.
    ExpectTokens(t.get(), {{TT::ttIdentifier, "a", 0, 0}, {TT::ttInteger, "1", 0, 0}, {TT::ttEof, "", 0, 0}},
                 "no figures");
}

TEST(Tokenizer, HandlerFiltersAndStops) {
    TokenizerPtr t = MacroTokenizer();
    int seen = 0;
    t->OnTokenRead = [&](Rtl::TObject* sender, TToken* token, bool& add, bool& stop) {
        EXPECT_EQ(sender, t.get());
        ++seen;
        if (token->Token() == TT::ttComment) add = false;
    };
    t->SetAsString("; c\nA { b } C");
    t->Analyze();
    ExpectTokens(t.get(), {{TT::ttIdentifier, "A", 0, 0}, {TT::ttIdentifier, "C", 0, 0}, {TT::ttEof, "", 0, 0}},
                 "comments filtered");
    // Two comments, A, C and the end token make five calls: the handler also sees the end token
    // and the tokens it rejects.
    EXPECT_EQ(seen, 5);

    t->OnTokenRead = [](Rtl::TObject*, TToken* token, bool&, bool& stop) { stop = token->Text() == "B"; };
    t->SetAsString("A B\nC");
    t->Analyze();
    // The token on which the handler sets stop is still added, but no end token follows.
    ExpectTokens(t.get(), {{TT::ttIdentifier, "A", 0, 0}, {TT::ttIdentifier, "B", 0, 0}}, "stopped");
    t->Restart(); // goes on where it stopped, keeping rows and the list
    ExpectTokens(t.get(),
                 {{TT::ttIdentifier, "A", 1, 1}, {TT::ttIdentifier, "B", 1, 3}, {TT::ttIdentifier, "C", 2, 1},
                  {TT::ttEof, "", 2, 2}},
                 "restarted");
    t->ClearTokenList();
    EXPECT_EQ(t->GetCount(), 0);
}

TEST(Tokenizer, ConfigurationIsPublishedByName) {
    TokenizerPtr t = NewTokenizer();
    const Rtl::TPropInfo* special = Rtl::GetPropInfo(t.get(), "SpecialChars");
    ASSERT_NE(special, nullptr);
    Rtl::SetStrProp(t.get(), special, "),(");
    // The value set by name comes back sorted, just as after a direct call of SetSpecialChars.
    EXPECT_EQ(t->SpecialChars(), "(),");
    Rtl::SetOrdProp(t.get(), Rtl::GetPropInfo(t.get(), "AllowFigures"), 0);
    EXPECT_FALSE(t->AllowFigures());
    EXPECT_EQ(Rtl::GetStrProp(t.get(), Rtl::GetPropInfo(t.get(), "CommentLine")), "//");
    EXPECT_EQ(Rtl::GetObjectProp(t.get(), Rtl::GetPropInfo(t.get(), "Keywords")), t->Keywords());
    const Rtl::TPropInfo* event = Rtl::GetPropInfo(t.get(), "OnTokenRead");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->PropType->Kind, Rtl::tkMethod);
    // The count covers the whole published table, so publishing or removing a property means
    // changing this number as well.
    EXPECT_EQ(Rtl::GetPropertyTable(TQblTokenizer::StaticClass())->Count(), 10);
}
