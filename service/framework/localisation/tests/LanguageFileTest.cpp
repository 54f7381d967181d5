/*
 * Checks the language file parser, its FindString and cursor helpers, and TMLFLanguageManager,
 * which applies the parser to a folder. The parser tests feed text to a Parsed object and compare
 * error codes, positions and the resulting entries; the manager tests write real files and look at
 * which ones are listed, loaded or skipped. Two kinds of state carry over between parses and
 * explain many expectations: the language being filled, with its current module and set, and the
 * context holding a half-read ID or value.
 */
#include "service/framework/localisation/LanguageManager.h"
#include "service/framework/localisation/tests/LanguageFolder.h"

#include <gtest/gtest.h>

#include <random>

using namespace LanguageKit;

namespace {

// Language and Context live as long as the object, so a second Run behaves like the next file of
// the same language. Tests that need a clean start create a new Parsed.
struct Parsed {
    TMLFLanguage Language;
    TMLFDatas Context;
    TXMLObject Parser;
    void Run(const std::string& text, TXMLParseMode mode = TXMLParseMode::Structure) {
        // The range is inclusive and 1-based, so to is the text's length; an empty text gives the
        // empty range 1 to 0.
        Parser.XMLParseLanguage(text, 1, static_cast<int>(text.size()), mode, &Language, Context);
    }
    // "ID=Value" of every entry of the set, in order.
    std::vector<std::string> Entries(const std::string& module, const std::string& set) {
        std::vector<std::string> out;
        // Each Find places the cursor that the following getter reads. A missing module or set
        // gives an empty vector, just as an empty set does.
        if (!Language.Find(module)) return out;
        TMLFModule* m = Language.GetMLFModule();
        if (!m->Find(set)) return out;
        TMLFSet* s = m->GetMLFSet();
        for (int i = 0; i < s->GetCount(); ++i) out.push_back(s->Entry(i)->ID + "=" + s->Entry(i)->Value);
        return out;
    }
};

// Opens module M and set S with self-closed tags. The entries follow as siblings, not children,
// and go to whichever module and set were opened last.
const std::string Head = "<FILEATTRIB TITLE=\"M\"/><SET NAME=\"S\"/>";

} // namespace

TEST(LanguageFileParser, SyntaxErrorsAndPositions) {
    // Codes 3 and 4 report the last index of the range being parsed. In "<a><a>x</a></a>" the
    // outer element ends at the first "</a>", at index 8, so its content is indexes 4 to 7; the
    // inner "<a>" finds no end tag there and the error is placed at 7. A parse without error
    // leaves position 1.
    struct Case {
        std::string Text;
        int Code;
        int Position;
    } cases[] = {
        {"<ENTRY\tID=\"a\"/>", 1, 7},          // TAB after a name
        {"<ENTRY\nID=\"a\"/>", 1, 7},          // line break after a name
        {"abc < x/>", 2, 6},                   // empty name
        {"<SET NAME=\"a\"", 4, 13},            // no closing ">"
        {"<a>text", 3, 7},                     // no end tag
        {"<a><a>x</a></a>", 3, 7},             // nested namesake: the inner closing tag ends the outer one
        {"<a>x</A>", 3, 8},                    // end tags match as written
        {"no tags at all", 0, 1},
        {"<a>x</a><!-- c --><?xml v=\"1\"?>", 0, 1},
    };
    for (const Case& c : cases) {
        Parsed p;
        p.Run(c.Text);
        EXPECT_EQ(p.Parser.ErrorCode, c.Code) << c.Text;
        EXPECT_EQ(p.Parser.ErrorPosition, c.Position) << c.Text;
    }
}

TEST(LanguageFileParser, ErrorMessages) {
    // Codes 0 and 5 and unknown codes give a text without the position passed in.
    EXPECT_EQ(XMLErrorDescription(0, 3), "XML definition is OK");
    EXPECT_EQ(XMLErrorDescription(1, 3), "tagname character error at position 3");
    EXPECT_EQ(XMLErrorDescription(2, 4), "Illegal tag name at position 4");
    EXPECT_EQ(XMLErrorDescription(3, 5), "End tag missing at position 5");
    EXPECT_EQ(XMLErrorDescription(4, 6), "Close tag missing at position 6");
    EXPECT_EQ(XMLErrorDescription(5, 6), "Only one root object allowed");
    EXPECT_EQ(XMLErrorDescription(6, 9), "Elements nested too deep at position 9");
    EXPECT_EQ(XMLErrorDescription(7, 6), "Unknown error");
}

TEST(LanguageFileParser, NestingBound) {
    // Every level gets its own name, a0, a1 and so on, since nested elements of one name would be
    // closed by the first matching end tag and give error 3 instead of testing depth.
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<a" + std::to_string(i) + ">";
        s += Head + "<ENTRY ID=\"x\" VALUE=\"y\"/>";
        for (int i = depth - 1; i >= 0; --i) s += "</a" + std::to_string(i) + ">";
        return s;
    };
    Parsed ok;
    // 256 wrappers are still accepted, with the self-closed tags inside the innermost one; the
    // 257th gives error 6.
    ok.Run(nested(cMaxNesting));
    EXPECT_EQ(ok.Parser.ErrorCode, 0);
    EXPECT_EQ(ok.Entries("M", "S"), std::vector<std::string>{"x=y"});
    Parsed deep;
    deep.Run(nested(cMaxNesting + 1));
    EXPECT_EQ(deep.Parser.ErrorCode, 6);
}

TEST(LanguageFileParser, AttributesAndEntries) {
    // Attributes take effect in written order, and an entry is added once both an ID and a value
    // are held. In the carried case ID a waits, VALUE v completes a=v, ID b then waits in its
    // turn, and VALUE w of the third tag completes b=w.
    struct Case {
        std::string Body;
        std::vector<std::string> Entries;
    } cases[] = {
        {"<ENTRY ID=\"a\" VALUE=\"x > y \"\"q\"\"\"/>", {"a=x > y \"q\""}},   // quoted ">" and doubled quotes
        {"<ENTRY VALUE=\"v\" ID=\"a\"/>", {"a=v"}},                          // VALUE before ID
        {"<ENTRY ID=\"a\"\nVALUE=\"v\"/>", {}},                             // attribute on a new line unindented
        {"<ENTRY ID=\"a\"\n VALUE=\"v\"/>", {"a=v"}},                       // indented: recognised
        {"<entry id=\"a\"   value=\"v\"/>", {"a=v"}},                       // any case, runs of spaces
        {"<ENTRY ID=\"a\"/><ENTRY VALUE=\"v\" ID=\"b\"/><ENTRY VALUE=\"w\"/>", {"a=v", "b=w"}}, // pending carried
        {"<ENTRY ID=\"a\" VALUE=\"1\"/><ENTRY ID=\"A\" VALUE=\"2\"/>", {"a=1"}}, // first wins, any case
        {"<ENTRY ID=\" \" VALUE=\"v\"/>", {}},                               // blank ID adds nothing
        {"<ENTRY ID=\"a\" VALUE=v/>", {}},                                   // unquoted value reads empty
        {"<ENTRY ID=\"a\" VALUE=\"v\" ADDITIONAL_USER_DESCRIPTION=\"d\"/>", {"a=v"}},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps a half-read entry from completing in the next one.
        Parsed p;
        p.Run("<doc>" + Head + c.Body + "</doc>");
        // Even the cases that yield no entry end with code 0: a blank ID or an unquoted value is
        // not a syntax error.
        EXPECT_EQ(p.Parser.ErrorCode, 0) << c.Body;
        EXPECT_EQ(p.Entries("M", "S"), c.Entries) << c.Body;
    }
}

TEST(LanguageFileParser, MergedSetsAndModulesAndPendingAcrossFiles) {
    Parsed p;
    p.Run("<FILEATTRIB TITLE=\"M\"/><SET NAME=\"S\"/><ENTRY ID=\"a\" VALUE=\"1\"/>"
          "<FILEATTRIB TITLE=\"N\"/><SET NAME=\"T\"/><ENTRY ID=\"n\" VALUE=\"2\"/><ENTRY ID=\"p\"/>");
    // A second file of the run: the module and set merge, the pending ID completes.
    p.Run("<FILEATTRIB TITLE=\"m\"/><SET NAME=\"s\"/><ENTRY VALUE=\"3\"/><ENTRY ID=\"b\" VALUE=\"4\"/>");
    EXPECT_EQ(p.Language.GetCount(), 2);
    // The second file's title "m" merges into this module, which keeps the spelling it was created
    // with.
    EXPECT_EQ(p.Language.Module(0)->Name, "M");
    EXPECT_EQ(p.Language.Module(0)->GetCount(), 1);
    // ID p was read under module N and set T, but its value arrives after M and S are reopened.
    // The entry goes to the set current at completion, so p=3 lands in S and T keeps only n=2.
    EXPECT_EQ(p.Entries("M", "S"), (std::vector<std::string>{"a=1", "p=3", "b=4"}));
    EXPECT_EQ(p.Entries("N", "T"), std::vector<std::string>{"n=2"});
}

TEST(LanguageFileParser, SetWithoutModuleRaisesAndEntryStaysPending) {
    Parsed p;
    p.Run("<ENTRY ID=\"a\" VALUE=\"v\"/>");
    // Both halves are present, but with no set open the entry cannot be added and stays in the
    // context.
    EXPECT_EQ(p.Context.PendingID, "a");
    EXPECT_EQ(p.Context.PendingValue, "v");
    EXPECT_THROW(p.Run("<SET NAME=\"S\"/>"), ELanguageFileError);
}

TEST(LanguageFileParser, SummaryPass) {
    Parsed p;
    p.Run("<LANGATTRIB LANGUAGEEN=\"German\" LANGUAGEABB=\"DE\"/>" + Head +
              "<langattrib languageen=\"French\" LanguageAbb=\"FR\" LANGUAGEEXT=\"fra\" WIN32PRIMARYID=\"12\" "
              "WIN32SUBID=\"1\"/>",
          TXMLParseMode::Summary);
    ASSERT_TRUE(p.Language.Summary);
    EXPECT_EQ(p.Language.Summary->LanguageEn, "French"); // the last LANGATTRIB
    EXPECT_EQ(p.Language.Summary->LanguageAbb, "FR");
    EXPECT_EQ(p.Language.Summary->LanguageExt, "fra");
    EXPECT_EQ(p.Language.Summary->Win32PrimaryId, "12");
    EXPECT_EQ(p.Language.Summary->Win32SubId, "1");
    EXPECT_EQ(p.Language.GetCount(), 0); // the summary pass reads no structure
    p.Parser.LanguageName = "fra";
    // "fra" matches through LanguageExt alone; "french" fails below because the comparison with
    // "French" is case-sensitive.
    EXPECT_TRUE(p.Parser.XMLLanguageFileIsValid(p.Language.Summary.get()));
    p.Parser.LanguageName = "french";
    EXPECT_FALSE(p.Parser.XMLLanguageFileIsValid(p.Language.Summary.get()));
    EXPECT_FALSE(p.Parser.XMLLanguageFileIsValid(nullptr));
    // No language object: nothing changes.
    TXMLObject parser;
    TMLFDatas context;
    // The unclosed tag would be a syntax error if it were parsed; with a null language the call
    // returns before that and the code stays 0.
    parser.XMLParseLanguage("<a", 1, 2, TXMLParseMode::Structure, nullptr, context);
    EXPECT_EQ(parser.ErrorCode, 0);
}

TEST(LanguageFileParser, FindStringAndCursor) {
    // The quote at index 2 opens a quoted stretch, so the ">" at 3 is passed over; the quote at 4
    // closes it and the ">" at 5 matches.
    EXPECT_EQ(FindString(">", "a\">\">", 1, 5), 5);
    // The ">" sits at index 3, beyond the end of the range.
    EXPECT_EQ(FindString(">", "ab>", 1, 2), 0);
    EXPECT_EQ(FindString("", "ab", 1, 2), 0);
    EXPECT_EQ(FindString("abc", "ab", 1, 2), 0);
    // The result counts from the start of the text, not from the start of the range.
    EXPECT_EQ(FindString("b", "abab", 3, 4), 4);
    TMLFModule module("M");
    module.Add(std::make_unique<TMLFSet>("One"));
    module.Add(std::make_unique<TMLFSet>("Two"));
    module.Add(nullptr);
    module.Add(std::make_unique<TMLFSet>("ONE"));
    // Four calls to Add leave two sets: null is ignored, and ONE is refused because One already
    // holds that name in another case.
    EXPECT_EQ(module.GetCount(), 2);
    // The cursor starts before the first item, so there is no current set until Next or Find
    // places it.
    EXPECT_EQ(module.GetMLFSet(), nullptr);
    ASSERT_TRUE(module.Next());
    EXPECT_TRUE(module.Find("two"));
    EXPECT_FALSE(module.Next()); // the lookup moved the iteration to the last item
    // A failed lookup leaves the cursor where it was, on Two.
    EXPECT_FALSE(module.Find("three"));
    EXPECT_EQ(module.GetMLFSet()->Name, "Two");
    module.Reset();
    EXPECT_EQ(module.GetMLFSet(), nullptr);
    TMLFLanguageSummaries list;
    auto s = std::make_shared<TMLFLanguageSummary>();
    s->LanguageEn = "Grüße";
    list.Add(s);
    auto t = std::make_shared<TMLFLanguageSummary>();
    t->LanguageEn = "GRÜSSE";
    list.Add(t);
    // Ü and ü fold together, but ß is not expanded to SS. The search therefore finds the first
    // summary, and GRÜSSE counts as a different language, which is why both were added.
    EXPECT_EQ(list.Find("GRÜßE"), s.get()); // simple case mapping of the decoded text
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(LanguageFileParser, ArbitraryBytesEndCleanly) {
    // Pieces of the format in random order and random bytes: every parse ends, with a known code.
    const char* pieces[] = {"<", ">", "/>", "</a>", "<a>", "\"", " ", "=", "<SET NAME=\"S\"/>", "<ENTRY ID=\"i\"",
                            " VALUE=\"v\"", "<FILEATTRIB TITLE=\"M\">", "<!--", "\t", "x"};
    // A fixed seed, with plain remainders instead of library distributions, makes the same texts
    // on every platform, so a failing round can be repeated.
    std::mt19937 random(152);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            // Can be any byte value, including zero and bytes that are not valid UTF-8.
            if (random() % 4 == 0) text += static_cast<char>(random() % 256);
            else text += pieces[random() % std::size(pieces)];
        }
        Parsed p;
        p.Run(text, TXMLParseMode::Summary);
        try {
            // The structure pass may meet a SET before any module, so that one exception is an
            // accepted outcome; any other type fails the test.
            p.Run(text);
        } catch (const ELanguageFileError&) {
        }
        EXPECT_GE(p.Parser.ErrorCode, 0);
        EXPECT_LE(p.Parser.ErrorCode, 6);
    }
}

namespace {

std::vector<std::string> Languages(TMLFLanguageManager& manager) {
    std::vector<std::string> out;
    auto list = manager.GetAvailableLanguages();
    // A null list becomes "none", which keeps it apart from a list that exists but has no items.
    if (!list) return {"none"};
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->Summary(i)->LanguageEn);
    return out;
}

} // namespace

TEST(LanguageManager, EmptyFolderListsNothingAndLoadRaises) {
    LanguageFolder folder;
    // The content is a valid language file; it is the .txt name that keeps it out of the list.
    folder.Write("notes.txt", LanguageFile("German", "DE", "M", "S", "a", "b"));
    TMLFLanguageManager manager;
    manager.SetXMLLocation(folder.Path());
    EXPECT_EQ(Languages(manager), std::vector<std::string>{"none"});
    EXPECT_THROW(manager.SetLanguage("German"), ELanguageFileError);
    // After the failed load the current language is an empty object, not null.
    EXPECT_EQ(manager.GetCurrentLanguage()->GetCount(), 0);
}

TEST(LanguageManager, FilesOfOneLanguageInNameOrder) {
    LanguageFolder folder;
    // Written before a.xml on purpose: the result must follow the file names, not the order of
    // creation.
    folder.Write("b.xml", LanguageFile("German", "DE", "M", "S", "a", "zweite"));
    folder.Write("a.xml", LanguageFile("German", "DE", "M", "S", "a", "erste") +
                              "<SET NAME=\"T\"/><ENTRY ID=\"p\"/>");
    // Claims the language by its abbreviation only; carries on the set left open by a.xml.
    folder.Write("c.xml", "<LANGATTRIB LANGUAGEEN=\"Deutsch\" LANGUAGEABB=\"German\"/>"
                          "<FILEATTRIB TITLE=\"M\"/><SET NAME=\"S\"/><ENTRY ID=\"c\" VALUE=\"dritte\"/>");
    // No LANGATTRIB: loaded with the language met before it.
    folder.Write("d.xml", "<FILEATTRIB TITLE=\"M\"/><SET NAME=\"S\"/><ENTRY ID=\"d\" VALUE=\"vierte\"/>");
    folder.Write("e.xml", LanguageFile("French", "FR", "M", "S", "a", "premier"));
    TMLFLanguageManager manager;
    manager.SetXMLLocation(folder.Path().substr(0, folder.Path().size() - 1)); // no trailing delimiter
    // German appears once for its two files, and d.xml adds no name because it has no LANGATTRIB.
    EXPECT_EQ(Languages(manager), (std::vector<std::string>{"German", "Deutsch", "French"}));
    manager.SetLanguage("German");
    TMLFLanguage* language = manager.GetCurrentLanguage();
    ASSERT_EQ(language->GetCount(), 1);
    TMLFModule* module = language->Module(0);
    ASSERT_TRUE(module->Find("S"));
    TMLFSet* set = module->GetMLFSet();
    // One entry each from a.xml, c.xml and d.xml; the duplicate ID in b.xml is dropped, and e.xml
    // belongs to French.
    ASSERT_EQ(set->GetCount(), 3);
    EXPECT_EQ(set->Entry(0)->Value, "erste"); // first file in name order wins
    EXPECT_EQ(set->Entry(1)->ID, "c");
    EXPECT_EQ(set->Entry(2)->ID, "d");
    ASSERT_TRUE(language->Summary);
    EXPECT_EQ(language->Summary->LanguageEn, "Deutsch"); // the last file that matched
    // Differing only in case loads nothing.
    manager.SetLanguage("german");
    EXPECT_EQ(manager.GetCurrentLanguage()->GetCount(), 0);
}

TEST(LanguageManager, FileWithoutLanguageBeforeAMatchingOneIsSkipped) {
    LanguageFolder folder;
    folder.Write("a.xml", "<FILEATTRIB TITLE=\"M\"/><SET NAME=\"S\"/><ENTRY ID=\"x\" VALUE=\"1\"/>");
    folder.Write("b.xml", LanguageFile("German", "DE", "M", "S", "a", "b"));
    TMLFLanguageManager manager;
    manager.SetXMLLocation(folder.Path());
    EXPECT_EQ(Languages(manager), std::vector<std::string>{"German"});
    // The abbreviation selects the language as well as the name does.
    manager.SetLanguage("DE");
    ASSERT_EQ(manager.GetCurrentLanguage()->GetCount(), 1);
    ASSERT_TRUE(manager.GetCurrentLanguage()->Module(0)->Find("S"));
    // Only the entry of b.xml is present. When a.xml is reached no language has been met yet, so
    // its entry x is left out.
    EXPECT_EQ(manager.GetCurrentLanguage()->Module(0)->GetMLFSet()->GetCount(), 1);
}
