// The ABT external standards and samples: entry grammar and its messages, the gathered errors of the list,
// "^Samples:" and "^Sample Data:" rows merged in either order, text and XML forms golden in every locale, and a
// Windows-1252 sample file read and written back byte for byte.

#include "model/support/uAbtExternalStandards.h"
#include "model/support/uAbtSamples.h"
#include "model/support/uBase_FileABTIO.h"

#include "foundation/util/xml/tcXML.h"
#include "model/intDUDuvModel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <string>

namespace AbtListsTests {

using namespace BaseModelSupport;

// The caller gets the object twice: as a plain pointer to the implementing class, and as the
// returned Intf, which holds it. The Intf must be kept in a variable for as long as the pointer is
// used. T is deduced from the pointer, so a call names just the interface.
template <class I, class T>
Rtl::Intf<I> Make(T*& object) {
    object = Rtl::New<T>();
    return Rtl::Intf<I>(static_cast<I*>(object));
}

Rtl::Intf<BaseRuntime::IxmlReader> Top(const std::string& xml) {
    return BaseRuntime::CoxmlRoot::CreateInstance(xml)->GetReader()->GetChild(0);
}

// Turns the outcome of f into one text that a test can compare whole: number, severity and
// message. Another exception, or none, gives a text in brackets, so a failed comparison shows what
// happened instead.
template <class F>
std::string EMError(F&& f) {
    try {
        f();
    } catch (const BaseModel::EEMException& e) {
        return std::to_string(e.ErrorNo()) + (e.Severity() == BaseRuntime::NelkoES_Warning ? " warning " : " other ") +
               e.Message();
    } catch (const std::exception& e) {
        return std::string("(other exception) ") + e.what();
    }
    return "(no exception)";
}

class LocaleScope {
public:
    explicit LocaleScope(const char* name) : FOld(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, name); }
    ~LocaleScope() { std::setlocale(LC_ALL, FOld.c_str()); }

private:
    std::string FOld;
};

// The five lines of an entry: file name; channel, method and threshold; slope and intercept; menu
// name; comment. Here 3 is read as abt_frF1F2 and 6 as abtmFirstNAuto. The numbers already have
// the writer's form, so that writing the entry can give back this very text.
const std::string Entry = "C:\\std\\curve.std\r\n3\t6\t0.25\r\n-3.3\t40.5\r\nMenu \xC3\xA4\r\nA comment\r\n";
const std::string ErrorStart = "Error importing external standards information from .ABT file. ";

// ---- External standards

TEST(AbtExternalStandard, EntryReadWrittenAndReadBackTheSame) {
    TAbtExternalStandard* e = nullptr;
    auto keep = Make<IAbtExternalStandard>(e);
    e->SetAsABTString("\r\n\r\n" + Entry + "\r\n\r\n"); // blank lines around are trimmed away
    EXPECT_EQ(e->GetErrorMessage(), "");
    EXPECT_EQ(e->GetFileName(), "C:\\std\\curve.std");
    EXPECT_EQ(e->GetChannel(), abt_frF1F2);
    EXPECT_EQ(e->GetMethod(), abtmFirstNAuto);
    EXPECT_EQ(e->GetThresh(), 0.25);
    EXPECT_EQ(e->GetSlope(), -3.3);
    EXPECT_EQ(e->GetIntercept(), 40.5);
    EXPECT_EQ(e->GetMenuName(), "Menu \xC3\xA4");
    EXPECT_EQ(e->GetComment(), "A comment");
    // Menu name on line 4 and comment on line 5, where the reader takes them.
    EXPECT_EQ(e->GetAsABTString(), Entry);
    TAbtExternalStandard* back = nullptr;
    auto keepBack = Make<IAbtExternalStandard>(back);
    back->SetAsABTString(e->GetAsABTString());
    EXPECT_EQ(back->GetMenuName(), e->GetMenuName());
    EXPECT_EQ(back->GetComment(), e->GetComment());
    EXPECT_EQ(back->GetAsXML(), e->GetAsXML());

    const std::string xml = e->GetAsXML();
    EXPECT_NE(xml.find("<Channel>F1/F2</Channel>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Method>FirstNAuto</Method>"), std::string::npos) << xml;
    // The XML has tokens where the text has the numbers 3 and 6, so the text compared below shows
    // that the tokens are turned back into the same ordinals.
    back->ParseXML(Top(xml).get());
    EXPECT_EQ(back->GetAsXML(), xml);
    EXPECT_EQ(back->GetAsABTString(), Entry);
}

TEST(AbtExternalStandard, GrammarMessages) {
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Message;
        double Slope;
        std::string FileName;
    };
    // The last two columns show how far each text was read. With a wrong number of lines nothing
    // is taken over; empty text counts as one line. Otherwise the file name is stored, and the
    // third line is handled before the second is reported: a bad third line leaves the slope at 0,
    // while a bad second line is found with the slope 1.5 already stored.
    const TCase cases[] = {
        {"four lines", "f\r\n1\t2\t3\r\n1\t2\r\nmenu", ErrorStart +
             "The section should have 5 lines of information but 4 were found.", 0, ""},
        {"empty text", "", ErrorStart + "The section should have 5 lines of information but 1 were found.", 0, ""},
        {"third line of three fields", "f\r\n1\t2\t3\r\n1\t2\t3\r\nm\r\nc",
         ErrorStart + "Third line should have 2 fields, but 3 were found.", 0, "f"},
        {"second line of four fields", "f\r\n1\t2\t3\t4\r\n1.5\t2\r\nm\r\nc",
         ErrorStart + "Second line should have three fields, but 4 were found.", 1.5, "f"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAbtExternalStandard* e = nullptr;
        auto keep = Make<IAbtExternalStandard>(e);
        e->SetAsABTString(c.Text);
        EXPECT_EQ(e->GetErrorMessage(), c.Message);
        EXPECT_EQ(e->GetSlope(), c.Slope);
        EXPECT_EQ(e->GetFileName(), c.FileName);
        // An entry with a message is written as empty in both forms, though GetFileName and
        // GetSlope still return what was read.
        EXPECT_EQ(e->GetAsABTString(), "");
        EXPECT_EQ(e->GetAsXML(), "<abtExternalStandard/>");
    }
    TAbtExternalStandard* e = nullptr;
    auto keep = Make<IAbtExternalStandard>(e);
    // A wrong count is kept as a message, but a field that does not convert raises. The channel
    // must be an integer, so "1.0" is refused.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { e->SetAsABTString("f\r\n1.0\t2\t3\r\n1\t2\r\nm\r\nc"); }),
              "'1.0' is not a valid integer value");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { e->SetAsABTString("f\r\n1\t2\t3\r\n1\tx\r\nm\r\nc"); }),
              "'x' is not a valid floating point value");
}

TEST(AbtExternalStandard, OrdinalsOutsideTheTokens) {
    TAbtExternalStandard* e = nullptr;
    auto keep = Make<IAbtExternalStandard>(e);
    // Method 0 has no token of its own; channel 300 keeps its low byte (44), outside the enumeration.
    e->SetAsABTString("f\r\n300\t0\t1\r\n1\t2\r\nm\r\nc");
    EXPECT_EQ(static_cast<int>(e->GetChannel()), 44);
    EXPECT_EQ(e->GetMethod(), abtmThreshold);
    const std::string xml = e->GetAsXML();
    EXPECT_NE(xml.find("<Channel>unknown</Channel>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Method>unknown</Method>"), std::string::npos) << xml;
    // The text form writes the ordinals as they stand, 44 and 0, so they can be read again. The
    // XML has "unknown" for both, and reading it back gives the unknown values, not the old ones.
    EXPECT_EQ(e->GetAsABTString(), "f\r\n44\t0\t1\r\n1\t2\r\nm\r\nc\r\n");
    TAbtExternalStandard* back = nullptr;
    auto keepBack = Make<IAbtExternalStandard>(back);
    back->ParseXML(Top(xml).get());
    EXPECT_EQ(back->GetChannel(), abt_frUnknown);
    EXPECT_EQ(back->GetMethod(), abtmUnknown);
    struct TToken {
        const char* Token;
        TAbtYAxis Axis;
    };
    for (const TToken& t : {TToken{"F2/backF1", abt_frF2bF1}, TToken{"none", abt_frNone}, TToken{"f1", abt_frUnknown},
                            TToken{"unknown", abt_frUnknown}, TToken{"F3/F2", abt_frF3F2}}) {
        SCOPED_TRACE(t.Token);
        EXPECT_EQ(YAxisFromToken(t.Token), t.Axis);
    }
    EXPECT_EQ(QVMethodFromToken("2ndDerivative"), abtm2ndDerivative);
    EXPECT_EQ(QVMethodToken(abtm1stDerivative), "unknown");
    // The element does not have the expected name, so its FileName is not read, and the "f" that
    // back held from the XML above is cleared.
    back->ParseXML(Top("<abtExternalStandards><FileName>x</FileName></abtExternalStandards>").get());
    EXPECT_EQ(back->GetFileName(), "");
}

TEST(AbtExternalStandards, SectionsEntriesAndGatheredErrors) {
    TAbtExternalStandards* list = nullptr;
    auto keep = Make<IAbtExternalStandards>(list);
    EXPECT_EQ(list->GetAsABTString(), "");
    EXPECT_EQ(list->GetAsXML(), "<abtExternalStandardCollection/>");
    EXPECT_EQ(EMError([&] { list->GetItem(0); }), "1192 warning TAbtExternalStandards.GetItem: Index out of bounds.");
    list->SetAsABTString(Entry);
    list->SetAsABTString("only\r\ntwo lines\r\n");
    list->SetAsABTString(Entry);
    list->SetAsABTString("");
    ASSERT_EQ(list->GetSize(), 4); // faulty entries stay
    const std::string fourLines = ErrorStart + "The section should have 5 lines of information but 2 were found.";
    const std::string oneLine = ErrorStart + "The section should have 5 lines of information but 1 were found.";
    // The messages follow the order of the entries, and the good entry between the faulty ones
    // leaves no empty line. fourLines is the text for the entry of two lines, oneLine that for the
    // empty one.
    EXPECT_EQ(list->GetErrorMessage(), fourLines + "\r\n" + oneLine);
    // The messages are built anew from the entries and must not be added to those already
    // gathered.
    list->UpdateErrorMessages();
    EXPECT_EQ(list->GetErrorMessage(), fourLines + "\r\n" + oneLine);
    // Written: a header line before every entry, a faulty one without body.
    EXPECT_EQ(list->GetAsABTString(), Entry + "^Ext. Std.:\r\n" + "^Ext. Std.:\r\n" + Entry + "^Ext. Std.:\r\n");
    // From XML the faulty entries are dropped.
    TAbtExternalStandards* back = nullptr;
    auto keepBack = Make<IAbtExternalStandards>(back);
    back->ParseXML(Top(list->GetAsXML()).get());
    ASSERT_EQ(back->GetSize(), 2);
    EXPECT_EQ(back->GetItem(1)->GetMenuName(), "Menu \xC3\xA4");
    EXPECT_EQ(back->GetErrorMessage(), "");
    // A child with another element name is dropped, even with a FileName inside. The two entries
    // that back held are gone as well, since ParseXML replaces the list.
    back->ParseXML(Top("<abtExternalStandardCollection><x><FileName>f</FileName></x></abtExternalStandardCollection>")
                       .get());
    EXPECT_TRUE(back->GetIsEmpty());
    list->Clear();
    EXPECT_TRUE(list->GetIsEmpty());
    EXPECT_EQ(list->GetErrorMessage(), "");
}

TEST(AbtExternalStandards, ManyFaultySectionsStopAtTheLimit) {
    TAbtExternalStandards* list = nullptr;
    auto keep = Make<IAbtExternalStandards>(list);
    // Each message has 127 characters, or 129 with a line end, so 5000 of them would come to
    // 644998. The gathered text stops at 65535, but the entries beyond that point are still added.
    for (int i = 0; i < 5000; ++i) list->SetAsABTString("bad \xC3\xA4");
    const std::string gathered = list->GetErrorMessage();
    std::size_t chars = 0;
    for (char c : gathered)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    EXPECT_EQ(chars, 65535u);
    list->UpdateErrorMessages();
    EXPECT_EQ(list->GetErrorMessage(), gathered);
    EXPECT_EQ(list->GetSize(), 5000);
}

TEST(AbtExternalStandards, GoldenTextAndXMLInEveryLocale) {
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleScope scope(locale);
        TAbtExternalStandards* list = nullptr;
        auto keep = Make<IAbtExternalStandards>(list);
        list->SetAsABTString(Entry);
        // The fourth line, the menu name, is empty but still counts towards the five; blank lines
        // are trimmed just around the entry. The comment has characters that XML must escape.
        list->SetAsABTString("D:\\second.std\r\n9\t1\t1E-7\r\n0.001\t-1E20\r\n\r\n<none> & more\r\n");
        EXPECT_TRUE(TnTest::MatchesGolden(list->GetAsABTString(), TnTest::DataPath(__FILE__, "standards.golden.txt")));
        EXPECT_TRUE(TnTest::MatchesGolden(list->GetAsXML(), TnTest::DataPath(__FILE__, "standards.golden.xml")));
    }
}

// ---- Samples

TEST(AbtSamples, OlderRows) {
    TAbtSamples* list = nullptr;
    auto keep = Make<IAbtSamples>(list);
    // Older rows hold name, type number, concentration and an optional position. "bad row" with
    // one field and S4 with six are passed over, so three samples remain.
    list->SetAsABTString("^Samples:\r\nS1\t1\t2.5\r\nS2\t1.9\t2.5\t7\r\nS3\t2\t0\r\nbad row\r\nS4\t0\t1\t2\t3\t4\r\n");
    ASSERT_EQ(list->GetSize(), 3);
    auto s1 = list->GetItem(0);
    EXPECT_EQ(s1->GetName(), "S1");
    EXPECT_EQ(s1->GetSampleType(), abtstStandard);
    EXPECT_EQ(s1->GetConcentration(), 2.5);
    // Without a fourth field, the position returned is the place in the list counted from 1, and
    // GetHasRotorPosition tells that it was not given.
    EXPECT_EQ(s1->GetRotorPosition(), 1);
    EXPECT_FALSE(s1->GetHasRotorPosition());
    EXPECT_EQ(list->GetItem(1)->GetRotorPosition(), 7);
    EXPECT_TRUE(list->GetItem(1)->GetHasRotorPosition());
    EXPECT_EQ(list->GetItem(1)->GetSampleType(), abtstStandard); // 1.9 truncates to 1
    EXPECT_EQ(list->GetItem(2)->GetSampleType(), abtstUnknown);  // 2 is not negative
    EXPECT_EQ(list->GetItem(2)->GetRotorPosition(), 3);
    // Older rows are written in the layout of the data rows: name, position, type letter, copy,
    // concentration, notes. S1 and S3 get 1 and 3 from their places, while S2 keeps its own 7.
    EXPECT_EQ(list->GetAsABTString(), "S1\t1\tS\t0\t2.5\t\r\nS2\t7\tS\t0\t2.5\t\r\nS3\t3\tU\t0\t0\t\r\n");

    EXPECT_EQ(EMError([&] { list->GetItem(5); }), "1193 warning TAbtSamples.GetItem: Index out of bounds.");
    // Rows at places that hold a sample already are skipped unread; new ones must convert.
    list->SetAsABTString("^Samples:\r\nA\t1\t2\t\r\n");
    EXPECT_EQ(list->GetSize(), 3);
    list->Clear();
    // After Clear the first place is free, so row A is read. Its trailing tab makes a fourth,
    // empty field, and an empty position is not treated like a missing one: it must convert, and
    // fails.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>(
                  [&] { list->SetAsABTString("^Samples:\r\nA\t1\t2\t\r\nB\t1\t2\r\n"); }),
              "'' is not a valid floating point value");
    list->Clear();
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { list->SetAsABTString("^Samples:\r\nA\t1e20\t2\r\n"); }),
              "Range check error");
}

TEST(AbtSamples, DataRowsTypesNotesAndPositions) {
    TAbtSamples* list = nullptr;
    auto keep = Make<IAbtSamples>(list);
    // Data rows hold name, position, type, copy, concentration and optional notes; the row with
    // two fields is passed over. "n" is read as negative and "Pos" as positive, while "x" and an
    // empty type give unknown. The notes are what follows the fifth tab, so they may contain tabs
    // themselves. Position 0 counts as not given.
    list->SetAsABTString("^Sample Data:\r\n"
                         "A\t0\tn\t0\t1.5\r\n"
                         "B\t4\tPos\t1\t2\tnote\twith tab\r\n"
                         "C\t5\tx\t0\t0\t \r\n"
                         "D\t6\t\t0\t1\r\n"
                         "too\tfew\r\n");
    ASSERT_EQ(list->GetSize(), 4);
    EXPECT_FALSE(list->GetItem(0)->GetHasRotorPosition());
    EXPECT_EQ(list->GetItem(0)->GetSampleType(), abtstNegative);
    EXPECT_EQ(list->GetItem(1)->GetSampleType(), abtstPositive);
    EXPECT_EQ(list->GetItem(1)->GetNotes(), "note\twith tab");
    EXPECT_EQ(list->GetItem(1)->GetCopyOf(), 1);
    EXPECT_EQ(list->GetItem(2)->GetSampleType(), abtstUnknown);
    EXPECT_EQ(list->GetItem(2)->GetNotes(), ""); // a blank sixth field is dropped
    EXPECT_EQ(list->GetItem(3)->GetSampleType(), abtstUnknown);
    // Position 0 is written as the place in the list; empty notes end the row in a tab.
    const std::string text = list->GetAsABTString();
    EXPECT_EQ(text, "A\t1\tN\t0\t1.5\t\r\nB\t4\tP\t1\t2\tnote\twith tab\r\nC\t5\tU\t0\t0\t\r\nD\t6\tU\t0\t1\t\r\n");
    TAbtSamples* back = nullptr;
    auto keepBack = Make<IAbtSamples>(back);
    // GetAsABTString gives the rows alone, and SetAsABTString does nothing with text that lacks a
    // section header, so the header is put in front.
    back->SetAsABTString("^Sample Data:\r\n" + text);
    EXPECT_EQ(back->GetAsABTString(), text);
    EXPECT_EQ(back->GetItem(1)->GetNotes(), "note\twith tab");
    EXPECT_TRUE(back->GetItem(0)->GetHasRotorPosition()); // now it has its place

    EXPECT_FALSE(list->GetSampleIsEmpty(0));
    // A sample with just this name, here at index 4, still counts as empty.
    list->Add()->SetName("Sample 5");
    EXPECT_TRUE(list->GetSampleIsEmpty(4));
    EXPECT_EQ(EMError([&] { list->GetSampleIsEmpty(5); }), "1193 warning TAbtSamples.GetItem: Index out of bounds.");
}

TEST(AbtSamples, SectionsMergeInEitherOrder) {
    // B has position 9 in these rows and B2 has position 4 in the data rows, and names and types
    // differ too. The two orders give the same text because the data rows win in both.
    const std::string older = "^Samples:\r\nA\t1\t2.5\r\nB\t0\t0\t9\r\n";
    const std::string data = "^Sample Data:\r\nA2\t3\tP\t0\t1\tkept note\r\nB2\t4\tN\t1\t0\r\n";
    // Data rows first: the older rows change nothing.
    TAbtSamples* first = nullptr;
    auto keepFirst = Make<IAbtSamples>(first);
    first->SetAsABTString(data);
    const std::string before = first->GetAsABTString();
    first->SetAsABTString(older);
    EXPECT_EQ(first->GetAsABTString(), before);
    // Older rows first: the data rows update them in place.
    TAbtSamples* second = nullptr;
    auto keepSecond = Make<IAbtSamples>(second);
    second->SetAsABTString(older);
    second->SetAsABTString(data);
    EXPECT_EQ(second->GetAsABTString(), before);
    // A later five-field row keeps the notes.
    second->SetAsABTString("^Sample Data:\r\nA3\t3\tS\t0\t1\r\n");
    EXPECT_EQ(second->GetItem(0)->GetName(), "A3");
    EXPECT_EQ(second->GetItem(0)->GetNotes(), "kept note");
    EXPECT_EQ(second->GetSize(), 2);
    // Neither header: nothing happens.
    second->SetAsABTString("^Other:\r\nX\t1\tS\t0\t1\r\n");
    second->SetAsABTString("   ");
    EXPECT_EQ(second->GetSize(), 2);
}

TEST(AbtSamples, XMLForms) {
    TAbtSamples* list = nullptr;
    auto keep = Make<IAbtSamples>(list);
    EXPECT_EQ(list->GetAsABTString(), "");
    EXPECT_EQ(list->GetAsXML(), "<abtSampleCollection/>");
    // A position or copy of 0 is left out of the XML. The first sample has both at 0 and the
    // second neither, so the searches below can tell the two apart.
    list->SetAsABTString("^Sample Data:\r\nA\t0\tS\t0\t1.5\r\nB <&>\t4\tN\t2\t0.001\tnotes \xE2\x82\xAC\r\n");
    const std::string xml = list->GetAsXML();
    EXPECT_EQ(xml.find("<RotorPosition>"), xml.find("<RotorPosition>4</RotorPosition>")); // only the second
    EXPECT_NE(xml.find("<CopyOf>2</CopyOf>"), std::string::npos);
    EXPECT_EQ(xml.find("<CopyOf>0"), std::string::npos);
    TAbtSamples* back = nullptr;
    auto keepBack = Make<IAbtSamples>(back);
    back->ParseXML(Top(xml).get());
    EXPECT_EQ(back->GetAsXML(), xml);
    EXPECT_EQ(back->GetItem(1)->GetName(), "B <&>");
    EXPECT_EQ(back->GetItem(1)->GetNotes(), "notes \xE2\x82\xAC");
    // Any child gives a sample; one that is no sample element a cleared one.
    back->ParseXML(Top("<abtSampleCollection><x/><abtSample><RotorPosition>0</RotorPosition><SampleType>Standard"
                       "</SampleType></abtSample></abtSampleCollection>")
                       .get());
    // The foreign child x counts as a sample here, unlike in the external standards list, which
    // drops such children.
    ASSERT_EQ(back->GetSize(), 2);
    EXPECT_EQ(back->GetItem(0)->GetName(), "");
    EXPECT_FALSE(back->GetItem(1)->GetHasRotorPosition());
    EXPECT_EQ(back->GetItem(1)->GetSampleType(), abtstUnknown); // tokens are case-sensitive
    // 3000000000 is above 2147483647, the largest 32-bit integer, so reading raises and does not
    // wrap.
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] {
                  back->ParseXML(
                      Top("<abtSampleCollection><abtSample><CopyOf>3000000000</CopyOf></abtSample></abtSampleCollection>")
                          .get());
              }),
              "Range check error");
}

TEST(AbtSamples, GoldenTextAndXMLInEveryLocale) {
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleScope scope(locale);
        TAbtSamples* list = nullptr;
        auto keep = Make<IAbtSamples>(list);
        // These rows fill the first two places. The data rows that follow update them and add two
        // more, so the golden files hold the merged result.
        list->SetAsABTString("^Samples:\r\nStd 1\t1\t1000\r\nStd 2\t1\t100.5\t2\r\n");
        list->SetAsABTString("^Sample Data:\r\nStd 1\t1\tS\t0\t1000\tfirst\r\nStd 2\t2\tS\t1\t100.5\r\n"
                             "Neg\t3\tN\t0\t0\r\nPos \xC3\xA4\t4\tP\t0\t1E-7\tnote\twith tab\r\n");
        EXPECT_TRUE(TnTest::MatchesGolden(list->GetAsABTString(), TnTest::DataPath(__FILE__, "samples.golden.txt")));
        EXPECT_TRUE(TnTest::MatchesGolden(list->GetAsXML(), TnTest::DataPath(__FILE__, "samples.golden.xml")));
    }
}

TEST(AbtSamples, AWindows1252SampleFileComesBackByteForByte) {
    const std::string file = "^Sample Data:\r\nM\xFC" "ller\t1\tS\t0\t2.5\t\x80 5 \x93note\x94\r\n"
                             "\xC5ngstr\xF6m\t2\tN\t0\t0\t\r\n\r\n";
    TnTest::TempFolder folder;
    std::ofstream(folder.File("in.sam"), std::ios::binary) << file;
    auto reader = Rtl::Intf<IBase_FileABTReader>(static_cast<IBase_FileABTReader*>(Rtl::New<TBase_FileABTReader>()));
    ASSERT_TRUE(reader->Open(folder.File("in.sam")));
    ASSERT_TRUE(reader->GetNextLine());
    ASSERT_TRUE(reader->SectionMatches("^Sample Data:"));
    std::string section;
    // This mode keeps the header line, which SetAsABTString needs to tell what kind of rows
    // follows.
    reader->ReadSection("^Sample Data:", abtMultiLineFirstLine, section);
    TAbtSamples* list = nullptr;
    auto keep = Make<IAbtSamples>(list);
    list->SetAsABTString(section + "\r\n");
    ASSERT_EQ(list->GetSize(), 2);
    EXPECT_EQ(list->GetItem(0)->GetName(), "M\xC3\xBCller");
    EXPECT_EQ(list->GetItem(0)->GetNotes(), "\xE2\x82\xAC 5 \xE2\x80\x9Cnote\xE2\x80\x9D");
    EXPECT_EQ(list->GetItem(1)->GetName(), "\xC3\x85ngstr\xC3\xB6m");
    auto writer = Rtl::Intf<IBase_FileABTWriter>(static_cast<IBase_FileABTWriter*>(Rtl::New<TBase_FileABTWriter>()));
    ASSERT_TRUE(writer->Open(folder.File("out.sam")));
    // The list's text already ends in a line end and WriteStr adds its own, which makes the blank
    // line that closes the file; on reading, that line gave no sample. The tag brings a line end
    // because the rows start on the line below it.
    writer->WriteStr("^Sample Data:\r\n", list->GetAsABTString());
    writer->Close();
    EXPECT_EQ(TnTest::ReadFile(folder.File("out.sam")), file);
}

} // namespace AbtListsTests
