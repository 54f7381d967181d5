// The ABT run protocol and colour-compensation records: both program sections in either order, their grammar
// messages, truncations and dropped segments; colour-compensation blocks, gains, header info and polynomials;
// the coefficient sets kept by an ABT file; text and XML forms, golden in every locale.

#include "model/support/uAbtCC.h"
#include "model/support/uAbtCCCoef.h"
#include "model/support/uAbtPolynomial.h"
#include "model/support/uAbtPrograms.h"
#include "model/support/uBase_FileABTIO.h"

#include "foundation/util/xml/tcXML.h"
#include "model/intDUDuvModel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <string>
#include <vector>

namespace AbtRecordsTests {

using namespace BaseModelSupport;

// Gives each test two views of one new object: the raw class pointer through the out parameter,
// for methods such as SetAsABTString, and the returned interface, which holds the object. The raw
// pointer owns nothing, so the returned value has to stay in scope as long as the pointer is used.
// That is why many tests keep it in a variable they never read.
template <class I, class T>
Rtl::Intf<I> Make(T*& object) {
    object = Rtl::New<T>();
    return Rtl::Intf<I>(static_cast<I*>(object));
}

// "<number> <severity> <message>" of the model's exception, to compare in one go.
template <class F>
std::string EMError(F&& f) {
    // Handlers are tried in order, so the model's own exception stands before std::exception,
    // which would otherwise take anything derived from it and lose the number and severity.
    try {
        f();
    } catch (const BaseModel::EEMException& e) {
        // The severity is reduced to two words, so an index error reads as "1186 warning
        // TAbtPrograms.GetItem: Index out of bounds." and a single string comparison covers
        // number, severity and text.
        return std::to_string(e.ErrorNo()) + (e.Severity() == BaseRuntime::NelkoES_Warning ? " warning " : " other ") +
               e.Message();
    } catch (const std::exception& e) {
        return std::string("(other exception) ") + e.what();
    }
    return "(no exception)";
}

// The top element of a document.
Rtl::Intf<BaseRuntime::IxmlReader> Top(const std::string& xml) {
    // Child 0 of the document's reader is its outermost element, which is what the ParseXML
    // methods expect. Callers write Top(...).get() inside the call: the temporary lives until the
    // end of that full expression, so the pointer stays valid while ParseXML runs, but it must not
    // be stored.
    return BaseRuntime::CoxmlRoot::CreateInstance(xml)->GetReader()->GetChild(0);
}

// Switches the C locale of the whole process for one scope. The destructor puts the old one back
// even when a failed ASSERT leaves the test early, so later tests do not inherit it.
class LocaleScope {
public:
    // The initialiser runs before the body, so the old name is read before the switch. It is
    // copied into a string because the next setlocale call may overwrite the buffer it points to.
    // If the system lacks the named locale, setlocale changes nothing.
    explicit LocaleScope(const char* name) : FOld(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, name); }
    ~LocaleScope() { std::setlocale(LC_ALL, FOld.c_str()); }

private:
    std::string FOld;
};

// One line per program: name, tab, type number. The three names cover a plain extension, a path
// with a dot in its folder and a name without any extension.
const char* const ProgramsSection = "^Programs:\r\nPCR.pgm\t3\r\nC:\\old.dir\\Melting.pgm\t2\r\nplain\t0\r\n";
// Each block is a bracket line, a parameter line of five fields and segment lines of seven, closed
// by blank lines or the end of the text. In "40 0 2 1 0" the checks below find 40 cycles,
// acquisition time 2, numerator 1 and denominator 0. A segment line holds target temperature,
// incubation time, transition rate, secondary temperature, step size, step delay and acquisition
// mode.
const char* const Programs2Section = "^Programs2:\r\n"
                                     "[0,0,0]\r\n40\t0\t2\t1\t0\r\n"
                                     "95\t15\t20\t0\t0\t0\t0\r\n"
                                     "0\t10\t20\t0\t0\t0\t1\r\n"
                                     "60.5\t30\t20\t0\t0\t0\t1\r\n"
                                     "\r\n\r\n"
                                     "[1,0,0]\r\n1\t0\t0\t2\t1\r\n"
                                     "45\t0\t0.1\t1E-5\t0.5\t2\t2\r\n"
                                     "95\t0\t0.1\r\n"
                                     "\r\n"
                                     "[2,0,0]\r\n2\t0\t0\t3\t0\r\n"
                                     "72\t5\t20\t0\t0\t0\t5\r\n";

// ---- Programs and segments

TEST(AbtPrograms, BothSectionsInEitherOrderFillTheSamePrograms) {
    // Lines of one section and blocks of the other are paired by position: the section read first
    // creates the entries and the second fills in the rest. Both lists must therefore end up with
    // equal text and XML.
    TAbtPrograms* first = nullptr;
    TAbtPrograms* second = nullptr;
    auto a = Make<IAbtPrograms>(first);
    auto b = Make<IAbtPrograms>(second);
    first->SetAsABTString(ProgramsSection);
    first->SetAsABTString(Programs2Section);
    second->SetAsABTString(Programs2Section);
    second->SetAsABTString(ProgramsSection);
    EXPECT_EQ(a->GetErrorMessage(), "");
    EXPECT_EQ(b->GetErrorMessage(), "");
    EXPECT_EQ(a->GetAsABTString(), b->GetAsABTString());
    EXPECT_EQ(a->GetAsXML(), b->GetAsXML());
    ASSERT_EQ(a->GetSize(), 3);

    auto pcr = a->GetItem(0);
    EXPECT_EQ(pcr->GetProgramName(), "PCR");
    EXPECT_EQ(pcr->GetProgramType(), abtptQuant);
    EXPECT_EQ(pcr->GetNumCycles(), 40);
    EXPECT_EQ(pcr->GetAcquisitionTime(), 2);
    EXPECT_EQ(pcr->GetNumerator(), abtpfF1);
    EXPECT_EQ(pcr->GetDenominator(), abtpfOne);
    // Program values count from 0, so the third program below has 2, while segment values count
    // from 1.
    EXPECT_EQ(pcr->GetValue(), 0);
    EXPECT_FALSE(pcr->GetIsEmpty());
    EXPECT_EQ(pcr->GetDescription(), "PCR is a quantification program with 40 cycles.");
    // The segment with target temperature 0 is dropped; the next one still counts its line.
    auto segments = pcr->GetSegments();
    ASSERT_EQ(segments->GetSize(), 2);
    EXPECT_EQ(segments->GetItem(0)->GetValue(), 1);
    EXPECT_EQ(segments->GetItem(0)->GetAcquisitionMode(), abtsmNone);
    EXPECT_EQ(segments->GetItem(1)->GetValue(), 3);
    EXPECT_EQ(segments->GetItem(1)->GetTargetTemp(), 60.5);
    EXPECT_EQ(segments->GetItem(1)->GetIncubationTime(), 30);
    EXPECT_EQ(segments->GetItem(1)->GetAcquisitionMode(), abtsmSingle);

    auto melting = a->GetItem(1);
    // Only the part after the last dot is cut off; the dot in "old.dir" and the folder itself stay
    // in the name.
    EXPECT_EQ(melting->GetProgramName(), "C:\\old.dir\\Melting");
    EXPECT_EQ(melting->GetDescription(), "C:\\old.dir\\Melting is a melting curves program with 1 cycle.");
    ASSERT_EQ(melting->GetSegments()->GetSize(), 1); // the line of three fields is dropped
    auto s = melting->GetSegments()->GetItem(0);
    EXPECT_EQ(s->GetSecondaryTemp(), 1e-5);
    EXPECT_EQ(s->GetStepSize(), 0.5);
    EXPECT_EQ(s->GetStepDelay(), 2);
    EXPECT_EQ(s->GetTempTransRate(), 0.1);
    EXPECT_EQ(s->GetAcquisitionMode(), abtsmContinuous);

    auto plain = a->GetItem(2);
    EXPECT_EQ(plain->GetDescription(), "plain is a none program with 2 cycles.");
    EXPECT_EQ(plain->GetValue(), 2);
    EXPECT_EQ(plain->GetSegments()->GetItem(0)->GetAcquisitionMode(), abtsmUnknown); // mode 5

    // Written and read again: the same programs.
    TAbtPrograms* third = nullptr;
    auto c = Make<IAbtPrograms>(third);
    const std::string text = a->GetAsABTString();
    // The written text has Programs first, so cutting at the second heading yields two complete
    // sections. They are fed back in reverse, which exercises the other order on generated text as
    // well.
    const std::size_t split = text.find("^Programs2:");
    third->SetAsABTString(text.substr(split));
    third->SetAsABTString(text.substr(0, split));
    EXPECT_EQ(c->GetAsABTString(), text);
    // Dropped segment lines are not written, so the segments are numbered anew.
    EXPECT_EQ(c->GetItem(0)->GetSegments()->GetItem(1)->GetValue(), 2);
}

TEST(AbtPrograms, NamesTypesAndTruncations) {
    struct TCase {
        const char* Line;
        const char* Name;
        TAbtProgramType Type;
    };
    // A name loses its last extension only: "x.tar.gz" becomes "x.tar", and "a.b\name" stays whole
    // because its dot belongs to the folder. The type is read as a floating point number and
    // truncated, so 3.9 gives 3; numbers without a type, such as 7 and -1, become abtptUnknown.
    const TCase cases[] = {
        {"PCR.pgm\t3", "PCR", abtptQuant},          {"Odd\t7", "Odd", abtptUnknown},
        {"Cut\t3.9", "Cut", abtptQuant},            {"Neg\t-1", "Neg", abtptUnknown},
        {"a.b\\name\t4", "a.b\\name", abtptCalibration}, {"x.tar.gz\t1", "x.tar", abtptAutorun},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        TAbtPrograms* list = nullptr;
        auto keep = Make<IAbtPrograms>(list);
        // The section text ends without a line break here, so an unterminated last line has to
        // count as a line.
        list->SetAsABTString(std::string("^Programs:\r\n") + c.Line);
        ASSERT_EQ(list->GetSize(), 1);
        EXPECT_EQ(list->GetItem(0)->GetProgramName(), c.Name);
        EXPECT_EQ(list->GetItem(0)->GetProgramType(), c.Type);
    }
    // Values that cannot be converted raise an exception, in contrast to grammar faults, which are
    // only recorded in GetErrorMessage.
    TAbtPrograms* list = nullptr;
    auto keep = Make<IAbtPrograms>(list);
    // The type field keeps any further tabs.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { list->SetAsABTString("^Programs:\r\nx\t1\tmore"); }),
              "'1\tmore' is not a valid floating point value");
    // 1e20 is a valid floating point number, so the conversion succeeds and the range check on the
    // way to an integer raises instead.
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { list->SetAsABTString("^Programs:\r\nBig\t1e20"); }),
              "Range check error");
    // The decimal sign is a point; a comma makes the field invalid rather than cutting it to 1.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { list->SetAsABTString("^Programs:\r\nBad\t1,5"); }),
              "'1,5' is not a valid floating point value");
    // 3000000000 lies above 2147483647, the largest signed 32-bit value, and must raise instead of
    // wrapping to a negative number of cycles.
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>(
                  [&] { list->SetAsABTString("^Programs2:\r\n[0,0,0]\r\n3000000000\t0\t0\t0\t0\r\n"); }),
              "Range check error");
}

TEST(AbtPrograms, GrammarMessagesStopTheParse) {
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Message;
        std::int32_t Size;
    };
    const TCase cases[] = {
        {"blank line in Programs", "^Programs:\r\nA\t1\r\n\r\nB\t2\r\n",
         "Wrong number of fields (1) in \"Programs\" section of .ABT file on line 2.", 1},
        {"line without bracket", "^Programs2:\r\n\r\n40\t0\t2\t1\t0\r\n",
         "Found program data in the Programs2 section of the .ABT file that does not match the expected format. "
         "\"[n,0,0]\" was expected, but found \"40\t0\t2\t1\t0\" on line 2.",
         0},
        {"bracket line at the end", "^Programs2:\r\n[0,0,0]\r\n1\t0\t0\t1\t0\r\n\r\n[1,0,0]\r\n",
         "The Programs2 section of the .ABT file terminates abruptly after \"[1,0,0]\" on line 4.", 1},
        {"short parameter line", "^Programs2:\r\n[0,0,0]\r\n40\t0\t2\t1\r\n95\t1\t1\t0\t0\t0\t0\r\n",
         "Found program data in the Programs2 section of the .ABT file that does not match the expected format. "
         "5 fields were expected, but found 4 on line 2.",
         1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAbtPrograms* list = nullptr;
        auto keep = Make<IAbtPrograms>(list);
        list->SetAsABTString(c.Text);
        // The fault does not raise; a caller has to look at the message, since the programs read
        // before it remain in the list.
        EXPECT_EQ(list->GetErrorMessage(), c.Message);
        EXPECT_EQ(list->GetSize(), c.Size);
        EXPECT_EQ(list->GetAsABTString(), ""); // a list with an error writes nothing
        for (std::int32_t i = 0; i < list->GetSize(); ++i) EXPECT_EQ(list->GetItem(i)->GetDescription(), "");
        // The message stays, also after clearing and a sound section.
        list->Clear();
        list->SetAsABTString(ProgramsSection);
        EXPECT_EQ(list->GetErrorMessage(), c.Message);
        EXPECT_EQ(list->GetAsABTString(), "");
    }
}

TEST(AbtPrograms, ExtraBlocksAndChannelsOutsideTheEnumeration) {
    TAbtPrograms* list = nullptr;
    auto keep = Make<IAbtPrograms>(list);
    list->SetAsABTString("^Programs:\r\nOnly\t0\r\n");
    // There is one name but two blocks, so the second block creates an entry of its own with an
    // empty name and an unknown type. Its numerator 260 is 256 + 4, which leaves 4 in the low
    // byte; 9 fits and stays 9.
    list->SetAsABTString("^Programs2:\r\n[0,0,0]\r\n1\t0\t0\t1\t1\r\n\r\n[1,0,0]\r\n1\t0\t0\t260\t9\r\n");
    ASSERT_EQ(list->GetSize(), 2);
    auto extra = list->GetItem(1);
    EXPECT_EQ(extra->GetProgramName(), "");
    // The leading space comes from the empty name, which is put in front of the sentence
    // unchanged.
    EXPECT_EQ(extra->GetDescription(), " is a unknown program with 1 cycle.");
    // Only the low byte is kept; outside the enumeration the ordinal counts as unknown in every table.
    EXPECT_EQ(static_cast<int>(extra->GetNumerator()), 4);
    EXPECT_EQ(static_cast<int>(extra->GetDenominator()), 9);
    const std::string xml = extra->GetAsXML();
    EXPECT_NE(xml.find("<Denominator>unknown</Denominator>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Numerator>unknown</Numerator>"), std::string::npos) << xml;
    // The text form writes the ordinal and the XML form a name, so a value outside the enumeration
    // survives a text round trip but turns into "unknown" in XML.
    EXPECT_NE(list->GetAsABTString().find("1\t0\t0\t4\t9\r\n"), std::string::npos);
    // Program type names start with a capital and segment tokens do not, so the two fallbacks
    // differ in case.
    EXPECT_EQ(ProgramTypeName(static_cast<TAbtProgramType>(200)), "Unknown");
    EXPECT_EQ(SegmentModeToken(static_cast<TAbtSegmentMode>(77)), "unknown");
}

TEST(AbtPrograms, IndexErrors) {
    TAbtPrograms* list = nullptr;
    auto keep = Make<IAbtPrograms>(list);
    // Reading outside the list raises the model's numbered exception, while SetItem further down
    // raises a plain range error; callers that catch one do not get the other.
    EXPECT_EQ(EMError([&] { list->GetItem(0); }), "1186 warning TAbtPrograms.GetItem: Index out of bounds.");
    auto program = list->Add();
    // A program added without any data already has a segment list, so GetSegments can be used at
    // once and only the index is at fault.
    EXPECT_EQ(EMError([&] { program->GetSegments()->GetItem(-1); }),
              "1185 warning TAbtSegments.GetItem: Index out of bounds.");
    // The list holds one program, so 1 is the first index past the end: SetItem replaces entries
    // and does not append.
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { list->SetItem(1, program.get()); }), "Range check error");
    TAbtProgram* other = nullptr;
    auto replacement = Make<IAbtProgram>(other);
    list->SetItem(0, replacement.get());
    EXPECT_EQ(list->GetItem(0), replacement);
    // A program keeps its segment list through Clear; SetSegments replaces it.
    auto segments = other->GetSegments();
    other->Clear();
    EXPECT_EQ(other->GetSegments(), segments);
    TAbtSegments* fresh = nullptr;
    auto freshList = Make<IAbtSegments>(fresh);
    other->SetSegments(freshList.get());
    EXPECT_EQ(other->GetSegments(), freshList);
}

TEST(AbtPrograms, XMLRoundTrip) {
    TAbtPrograms* list = nullptr;
    auto keep = Make<IAbtPrograms>(list);
    list->SetAsABTString(ProgramsSection);
    list->SetAsABTString(Programs2Section);
    const std::string xml = list->GetAsXML();
    TAbtPrograms* back = nullptr;
    auto keepBack = Make<IAbtPrograms>(back);
    back->ParseXML(Top(xml).get());
    // Equal XML does not prove that every property came back, since properties missing from the
    // XML cannot show up as a difference; the checks below cover one of them.
    EXPECT_EQ(back->GetAsXML(), xml);
    ASSERT_EQ(back->GetSize(), 3);
    EXPECT_EQ(back->GetItem(2)->GetValue(), 0); // Value is not carried
    EXPECT_EQ(back->GetItem(1)->GetSegments()->GetItem(0)->GetValue(), 1);

    // A stored description is kept as it stands; empty records and other elements leave no trace.
    back->ParseXML(Top("<abtProgramCollection><abtProgram><Description> as stored </Description><NumCycles>3"
                       "</NumCycles><ProgramType>quantification</ProgramType><Numerator>F2</Numerator>"
                       "<abtSegmentCollection><abtSegment/><other/><abtSegment><TargetTemp>95</TargetTemp>"
                       "<AcquisitionMode>Step</AcquisitionMode></abtSegment></abtSegmentCollection></abtProgram>"
                       "<abtProgram/><something/></abtProgramCollection>")
                       .get());
    // The three programs from the first read are gone, because ParseXML replaces the content
    // instead of adding to it. The empty abtProgram adds no entry either.
    ASSERT_EQ(back->GetSize(), 1);
    auto p = back->GetItem(0);
    // The stored text loses its outer spaces and is not replaced by the sentence that would
    // otherwise be composed from name, type and cycles.
    EXPECT_EQ(p->GetDescription(), "as stored");
    EXPECT_EQ(p->GetNumCycles(), 3);
    EXPECT_EQ(p->GetProgramType(), abtptQuant);
    EXPECT_EQ(p->GetNumerator(), abtpfF2);
    // An element that is absent leaves its property at the unknown value; it does not fall back to
    // the first member of the enumeration.
    EXPECT_EQ(p->GetDenominator(), abtpfUnknown);
    ASSERT_EQ(p->GetSegments()->GetSize(), 1);
    EXPECT_EQ(p->GetSegments()->GetItem(0)->GetAcquisitionMode(), abtsmUnknown); // tokens are case-sensitive
    EXPECT_EQ(p->GetSegments()->GetItem(0)->GetTargetTemp(), 95);

    // Another element name, or an empty one, reads nothing.
    back->ParseXML(Top("<abtPrograms><abtProgram><NumCycles>1</NumCycles></abtProgram></abtPrograms>").get());
    // The program from the previous read is dropped even though the element name does not match,
    // so a wrong document leaves an empty list and not the old data.
    EXPECT_TRUE(back->GetIsEmpty());
    back->ParseXML(Top("<abtProgramCollection/>").get());
    EXPECT_TRUE(back->GetIsEmpty());
    EXPECT_EQ(back->GetAsXML(), "<abtProgramCollection/>");
    // 4294967296 is 2 to the power of 32 and would become 0 if it were simply cut to 32 bits; the
    // range check raises instead.
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] {
                  back->ParseXML(Top("<abtProgramCollection><abtProgram><NumCycles>4294967296</NumCycles>"
                                     "</abtProgram></abtProgramCollection>")
                                     .get());
              }),
              "Range check error");
}

TEST(AbtPrograms, GoldenTextAndXMLInEveryLocale) {
    // German number formatting uses a decimal comma. Both passes compare with the same golden
    // files, so a value such as 60.5 must be written with a point whatever the process locale is.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleScope scope(locale);
        TAbtPrograms* list = nullptr;
        auto keep = Make<IAbtPrograms>(list);
        list->SetAsABTString(ProgramsSection);
        list->SetAsABTString(Programs2Section);
        EXPECT_TRUE(TnTest::MatchesGolden(list->GetAsABTString(), TnTest::DataPath(__FILE__, "programs.golden.txt")));
        EXPECT_TRUE(TnTest::MatchesGolden(list->GetAsXML(), TnTest::DataPath(__FILE__, "programs.golden.xml")));
    }
}

// ---- Colour compensation

std::string Block(const std::string& header, const std::string& gains, int coefficientLines = 12) {
    // Builds a calibration block of header line, gains line and coefficient lines, each closed by
    // CR LF. The default makes 14 lines, the smallest block the colour-compensation record
    // accepts; tests pass 11 or 10 to fall short of it.
    std::string text = header + "\r\n" + gains + "\r\n";
    for (int i = 0; i < coefficientLines; ++i)
        text += std::to_string(i + 1) + "\t0.5\t1E-6\t-" + std::to_string(i) + ".25\r\n";
    return text;
}

// The fields stand between question marks in the order version, date as a number, source file,
// destination file and comments. The leading question mark is what makes the record parse the line
// into header info.
const std::string Header = "?2.01?37623.5?C:\\cal\\source.flo?dest.abt?first calibration?";

TEST(AbtColourCompensation, BlocksHeaderAndPolynomials) {
    TAbtCC* cc = nullptr;
    auto keep = Make<IAbtCC>(cc);
    // A new record is invalid and writes empty text and an empty element, yet its header info
    // object already exists, so it can be queried without a null check.
    EXPECT_FALSE(cc->GetIsValid());
    EXPECT_EQ(cc->GetAsABTString(), "");
    EXPECT_EQ(cc->GetAsXML(), "<abtCC/>");
    EXPECT_TRUE(cc->GetHeaderInfo()->GetIsEmpty());
    // Three lines of nothing, a space and a tab follow the block. They are dropped from the end
    // before the lines are counted, so the block still passes as 14 lines.
    cc->SetAsABTString(Block(Header, "1.5\t2\t2.5") + "\r\n \r\n\t\r\n");
    ASSERT_TRUE(cc->GetIsValid());
    EXPECT_EQ(cc->GetHeader(), Header);
    auto info = cc->GetHeaderInfo();
    EXPECT_FALSE(info->GetIsEmpty());
    EXPECT_EQ(info->GetTNDAVersion(), "2.01");
    EXPECT_EQ(info->GetCalibrationABTDateTime(), 37623.5);
    EXPECT_EQ(info->GetSourceFile(), "C:\\cal\\source.flo");
    EXPECT_EQ(info->GetDestinationFile(), "dest.abt");
    EXPECT_EQ(info->GetComments(), "first calibration");
    EXPECT_EQ(cc->GetGains(1), 1.5);
    EXPECT_EQ(cc->GetGains(3), 2.5);
    EXPECT_EQ(cc->GetA1()->GetCoefficient(1), 1);
    EXPECT_EQ(cc->GetF1()->GetCoefficient(1), 4);
    EXPECT_EQ(cc->GetJ1()->GetCoefficient(1), 7);
    EXPECT_EQ(cc->GetC3()->GetCoefficient(1), 12);
    EXPECT_EQ(cc->GetC3()->GetCoefficient(4), -11.25);
    EXPECT_EQ(cc->GetA2()->GetCoefficient(3), 1e-6);
    // The degree is the highest power, one less than the four coefficients stored.
    EXPECT_EQ(cc->GetA3()->GetDegree(), 3);
    // Written: header, gains and the twelve lines, each followed by CR LF.
    EXPECT_EQ(cc->GetAsABTString(), Block(Header, "1.5\t2\t2.5"));
    // The polynomials are the record's own, shared with whoever holds them.
    auto a1 = cc->GetA1();
    EXPECT_EQ(cc->GetA1(), a1);
    EXPECT_EQ(cc->GetHeaderInfo(), info);

    // Gains and coefficients count from 1, so 0 is an error and not the first element. The checks
    // use the nearest index on either side of each range.
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { cc->GetGains(0); }), "TAbtCC.GetGains: Index not in range 1..3");
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { cc->GetGains(4); }), "TAbtCC.GetGains: Index not in range 1..3");
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { a1->GetCoefficient(0); }),
              "TAbtPolynomial.GetCofficient: Index not in range 1..4");
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { a1->GetCoefficient(5); }),
              "TAbtPolynomial.GetCofficient: Index not in range 1..4");

    // Clear makes it invalid and leaves the header info.
    cc->Clear();
    EXPECT_FALSE(cc->GetIsValid());
    EXPECT_EQ(cc->GetA1()->GetCoefficient(1), 0);
    EXPECT_EQ(cc->GetGains(2), 0);
    EXPECT_FALSE(info->GetIsEmpty());
}

TEST(AbtColourCompensation, BlockAndGainsFaults) {
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Error;
    };
    // The first block has 13 lines once its blank ones are dropped, one too few. Gains of 0 are
    // accepted only when all three are 0; a single 0 is refused like a negative number. In the
    // last case the trailing tab makes a fifth, empty field. Its text has 16 lines, so it passes
    // the line count, and the faulty line is the first coefficient line read, which decides the
    // error.
    const TCase cases[] = {
        {"13 lines", Block(Header, "1\t1\t1", 11) + "\r\n\r\n\r\n",
         "1190 warning TAbtCC.SetAsABTString: Colour compensation calibration data corrupt. No data loaded."},
        {"gains of 0", Block(Header, "0\t0\t0"), "(no exception)"},
        {"one gain 0", Block(Header, "1.2\t0\t1.1"), "1189 warning TAbtCC.Initialize: Invalid gain value 0"},
        {"a gain that is no number", Block(Header, "1.0\tabc\t1.0"),
         "1189 warning TAbtCC.Initialize: Invalid gain value abc"},
        {"a negative gain", Block(Header, "-1\t2\t3"), "1189 warning TAbtCC.Initialize: Invalid gain value -1"},
        {"two gains", Block(Header, "1.2\t1.1"), "1188 warning TAbtCC.Initialize: Gains line has only 2 gain field(s)."},
        {"a coefficient line ending in a tab", "?v\r\n1\t1\t1\r\n" + std::string("1\t2\t3\t4\t\r\n") + Block("", "", 11),
         "1187 warning TAbtPolynomial.SetAsABTString: Gains line has 5 coefficient field(s)."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAbtCC* cc = nullptr;
        auto keep = Make<IAbtCC>(cc);
        EXPECT_EQ(EMError([&] { cc->SetAsABTString(c.Text); }), c.Error);
        // A failed load must leave the record invalid, whichever step raised.
        EXPECT_EQ(cc->GetIsValid(), c.Error == "(no exception)");
    }
    // A coefficient that is no number raises the conversion error; the coefficients before it are set.
    TAbtPolynomial* p = nullptr;
    auto keep = Make<IAbtPolynomial>(p);
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { p->SetAsABTString("1\t2\tx\t4"); }),
              "'x' is not a valid floating point value");
    EXPECT_EQ(p->GetCoefficient(2), 2);
    EXPECT_EQ(p->GetCoefficient(3), 0);
    // The header's date must be a number.
    TAbtCC* cc = nullptr;
    auto keepCC = Make<IAbtCC>(cc);
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { cc->SetAsABTString(Block("?v?noon?", "1\t1\t1")); }),
              "'noon' is not a valid floating point value");
}

TEST(AbtColourCompensation, HeaderLines) {
    TAbtCC* cc = nullptr;
    auto keep = Make<IAbtCC>(cc);
    // Without a leading "?" the header info stays empty, and the header line is written back as read.
    cc->SetAsABTString(Block("Calibration of March", "1\t2\t3"));
    EXPECT_TRUE(cc->GetIsValid());
    EXPECT_TRUE(cc->GetHeaderInfo()->GetIsEmpty());
    // The header has 20 characters and its line break 2, hence 22.
    EXPECT_EQ(cc->GetAsABTString().substr(0, 22), "Calibration of March\r\n");
    // Only a version: the date stays at the no-date marker.
    cc->SetAsABTString(Block("?3.0", "1\t2\t3"));
    auto info = cc->GetHeaderInfo();
    EXPECT_EQ(info->GetTNDAVersion(), "3.0");
    EXPECT_EQ(info->GetCalibrationABTDateTime(), AbtNoDate);
    // Missing fields are written as empty ones with all their separators, so the line has six
    // question marks like a full header. 2958465 is how the no-date marker appears in text.
    EXPECT_EQ(info->GetAsABTString(), "?3.0?2958465????");
    info->Clear();
    // Cleared header info writes nothing at all, not a row of empty fields.
    EXPECT_EQ(info->GetAsABTString(), "");
    EXPECT_EQ(info->GetAsXML(), "<abtCCHeaderInfo/>");
}

TEST(AbtColourCompensation, PolynomialLinesAndXML) {
    TAbtPolynomial* p = nullptr;
    auto keep = Make<IAbtPolynomial>(p);
    p->SetAsABTString("1\t0.5\t1E-6\t-2");
    EXPECT_EQ(p->GetAsABTString(), "1\t0.5\t1E-6\t-2");
    EXPECT_EQ(p->GetAsXML(), "<abtPolynomial><c1>1</c1><c2>0.5</c2><c3>1E-6</c3><c4>-2</c4></abtPolynomial>");
    // The number of fields is checked before any value is stored, so a line of the wrong length
    // leaves the old coefficients complete. A value that is no number is found later, after the
    // ones before it have been overwritten.
    EXPECT_EQ(EMError([&] { p->SetAsABTString("1\t2\t3"); }),
              "1187 warning TAbtPolynomial.SetAsABTString: Gains line has 3 coefficient field(s).");
    EXPECT_EQ(p->GetCoefficient(1), 1); // kept
    struct TCase {
        const char* Xml;
        double C1, C4;
    };
    // The reader looks for exactly one abtPolynomial directly below the given element. With none,
    // two or a nested one, all coefficients become 0. Unlike the text form, a value that is no
    // number does not raise but reads as 0, as c4 does in the first case.
    const TCase cases[] = {
        {"<A1><abtPolynomial><c1>2</c1><c4>x</c4></abtPolynomial></A1>", 2, 0},
        {"<A1><other/></A1>", 0, 0},
        {"<A1><abtPolynomial><c1>2</c1></abtPolynomial><abtPolynomial><c1>3</c1></abtPolynomial></A1>", 0, 0},
        {"<A1><abtPolynomial/></A1>", 0, 0},
        {"<A1><x><abtPolynomial><c1>5</c1></abtPolynomial></x></A1>", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Xml);
        // The nines make old values visible: a coefficient the XML does not supply has to come
        // back as 0, not 9.
        p->SetAsABTString("9\t9\t9\t9");
        p->ParseXML(Top(c.Xml).get());
        EXPECT_EQ(p->GetCoefficient(1), c.C1);
        EXPECT_EQ(p->GetCoefficient(4), c.C4);
    }
    // A null reader is accepted without an exception and leaves the coefficients at 0.
    p->ParseXML(nullptr);
    EXPECT_EQ(p->GetCoefficient(2), 0);
}

TEST(AbtColourCompensation, XMLForms) {
    TAbtCC* cc = nullptr;
    auto keep = Make<IAbtCC>(cc);
    cc->SetAsABTString(Block(Header, "1.5\t2\t2.5"));
    const std::string xml = cc->GetAsXML();
    TAbtCC* back = nullptr;
    auto keepBack = Make<IAbtCC>(back);
    back->ParseXML(Top(xml).get());
    EXPECT_TRUE(back->GetIsValid());
    EXPECT_EQ(back->GetAsXML(), xml);
    EXPECT_EQ(back->GetAsABTString(), cc->GetAsABTString());
    EXPECT_EQ(back->GetHeaderInfo()->GetSourceFile(), "C:\\cal\\source.flo");

    // A raw header travels as text inside the element; read back, the header is empty. A gain of 0 leaves the
    // gains out.
    cc->SetAsABTString(Block("plain <header>", "0\t0\t0"));
    const std::string raw = cc->GetAsXML();
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the XML. The angle brackets of the header are escaped and cannot be taken for an element.
    EXPECT_EQ(raw.rfind("<abtCC>plain &lt;header&gt;<A1>", 0), 0u) << raw;
    EXPECT_EQ(raw.find("<Gains>"), std::string::npos);
    back->ParseXML(Top(raw).get());
    // Absent gains do not make the record invalid; they read as 0.
    EXPECT_TRUE(back->GetIsValid());
    EXPECT_EQ(back->GetHeader(), "");
    EXPECT_TRUE(back->GetHeaderInfo()->GetIsEmpty());
    EXPECT_EQ(back->GetGains(1), 0);
    // Here the header is a Header element, which is read and trimmed, in contrast to loose text
    // inside abtCC.
    back->ParseXML(Top("<abtCC><Header> h </Header></abtCC>").get());
    EXPECT_EQ(back->GetHeader(), "h");
    back->ParseXML(Top("<abtCCs/>").get());
    EXPECT_FALSE(back->GetIsValid());

    // The list.
    TAbtCCs* list = nullptr;
    auto keepList = Make<IAbtCCs>(list);
    EXPECT_EQ(list->GetAsXML(), "<abtCCCollection/>");
    EXPECT_EQ(EMError([&] { list->GetItem(0); }), "1191 warning TAbtCCs.GetItem: Index out of bounds.");
    // The temporary from CreateInstance is released at the end of the statement, so the list
    // itself must keep the record alive for the checks below.
    list->Append(CoAbtCCC::CreateInstance(Block(Header, "1.5\t2\t2.5")).get());
    list->Append(CoAbtCCC::CreateInstance(Block("second", "0\t0\t0")).get());
    // Empty text yields an invalid record without an exception, while any other text of too few
    // lines raises.
    EXPECT_FALSE(CoAbtCCC::CreateInstance("")->GetIsValid());
    EXPECT_EQ(EMError([] { CoAbtCCC::CreateInstance("too short"); }),
              "1190 warning TAbtCC.SetAsABTString: Colour compensation calibration data corrupt. No data loaded.");
    // The blocks follow each other with no heading between them, unlike the coefficient sets
    // further down, which put "^CCC:" in between.
    EXPECT_EQ(list->GetAsABTString(), Block(Header, "1.5\t2\t2.5") + Block("second", "0\t0\t0"));
    TAbtCCs* listBack = nullptr;
    auto keepListBack = Make<IAbtCCs>(listBack);
    listBack->ParseXML(Top(list->GetAsXML()).get());
    ASSERT_EQ(listBack->GetSize(), 2);
    EXPECT_EQ(listBack->GetItem(0)->GetAsXML(), list->GetItem(0)->GetAsXML());
    EXPECT_EQ(listBack->GetItem(1)->GetHeader(), ""); // the raw header does not come back
    // Neither an abtCC without content nor an element of another name adds a record, and the two
    // records read before are dropped.
    listBack->ParseXML(Top("<abtCCCollection><abtCC/><x/></abtCCCollection>").get());
    EXPECT_TRUE(listBack->GetIsEmpty());
}

TEST(AbtColourCompensation, GoldenTextAndXMLInEveryLocale) {
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleScope scope(locale);
        TAbtCCs* list = nullptr;
        auto keep = Make<IAbtCCs>(list);
        list->Append(CoAbtCCC::CreateInstance(Block(Header, "1.5\t2\t2.5")).get());
        // The second record has a raw header and zero gains, so the golden files also hold the
        // form with header text and without a Gains element.
        list->Append(CoAbtCCC::CreateInstance(Block("raw header", "0\t0\t0")).get());
        EXPECT_TRUE(TnTest::MatchesGolden(list->GetAsABTString(), TnTest::DataPath(__FILE__, "cc.golden.txt")));
        EXPECT_TRUE(TnTest::MatchesGolden(list->GetAsXML(), TnTest::DataPath(__FILE__, "cc.golden.xml")));
    }
}

// ---- Coefficient sets

Rtl::Intf<IAbtCCCoef> SetOf(const std::string& text) {
    // Only stores the lines. Parsing waits until values, gains or validity are first asked for, so
    // a malformed text raises in the test's own call and not here.
    TAbtCCCoef* set = nullptr;
    auto result = Make<IAbtCCCoef>(set);
    set->GetLines()->SetText(text);
    return result;
}

TEST(AbtCoefficientSets, LinesParsedLazily) {
    struct TCase {
        const char* Name;
        std::string Text;
        std::int32_t Rows;
        std::int32_t Gains;
        double FirstValue; // row 0, column 0
        double LastValue;  // row 11, column 3
    };
    const TCase cases[] = {
        {"14 lines and two empty ones", Block(Header, "1.5\t2\t2.5") + "\r\n\r\n", 12, 3, 1, -11.25},
        {"13 lines: the gains line is the first row", Block(Header, "7\t8\t9\t10", 11), 12, 3, 7, -10.25},
        {"12 lines", Block(Header, "1\t2\t3", 10), 0, 0, 0, 0},
        {"a coefficient line of five fields", Block(Header, "1\t2\t3", 11) + "1\t2\t3\t4\t5\r\n", 12, 3, 1, 4},
        {"a gains line of two fields", Block(Header, "1.2\t1.1"), 12, 0, 1, -11.25},
        {"a coefficient line of three fields", Block(Header, "1\t2\t3", 11) + "1\t2\t3\r\n", 0, 3, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto set = SetOf(c.Text);
        EXPECT_TRUE(set->GetHeaderInfo()->GetIsEmpty()); // no parse yet
        const auto values = set->GetValues();
        EXPECT_EQ(values.Length(), c.Rows);
        EXPECT_EQ(set->GetGains().Length(), c.Gains);
        EXPECT_EQ(set->GetIsValid(), c.Rows > 0);
        // A set without rows has no element to index, so the contents are compared only when rows
        // are expected.
        if (c.Rows > 0) {
            EXPECT_EQ(values[0].Length(), 4);
            EXPECT_EQ(values[0][0], c.FirstValue);
            EXPECT_EQ(values[11][3], c.LastValue);
        }
        // Whether the header is read depends on the line count alone: from 13 lines on it is
        // filled, even when the coefficient lines turn out to be unusable.
        EXPECT_EQ(set->GetHeaderInfo()->GetIsEmpty(), set->GetLines()->Count() < 13);
    }
    // The gains of a block read as numbers; the last rows are the last 12 lines.
    auto set = SetOf(Block(Header, "1.5\t2\t2.5"));
    EXPECT_EQ(set->GetGains()[2], 2.5);
    EXPECT_EQ(set->GetValues()[3][0], 4);
    EXPECT_EQ(set->GetHeaderInfo()->GetTNDAVersion(), "2.01");
    // Later changes of the lines count only after ParseLines.
    set->GetLines()->Clear();
    EXPECT_TRUE(set->GetIsValid());
    set->ParseLines();
    EXPECT_FALSE(set->GetIsValid());
    EXPECT_EQ(set->GetHeaderInfo()->GetTNDAVersion(), "2.01"); // a short set leaves the header info
}

TEST(AbtCoefficientSets, FaultsClearAndRefusedXML) {
    // A blank last line is not dropped: its first value raises, and the set stays parsed.
    auto set = SetOf(Block(Header, "1\t2\t3") + " \r\n");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { set->GetValues(); }), "' ' is not a valid floating point value");
    // The gains were stored before the rows failed, and since the set now counts as parsed this
    // call does not raise again. An explicit ParseLines, as in the next check, does repeat the
    // work and the exception.
    EXPECT_EQ(set->GetGains().Length(), 3);
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { set->ParseLines(); }), "' ' is not a valid floating point value");
    // The line still has three fields, so the count passes and the empty middle one fails in the
    // conversion. A line with too few fields would give no gains and no exception.
    auto gainless = SetOf(Block(Header, "1\t\t3"));
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { gainless->GetGains(); }),
              "'' is not a valid floating point value");

    TAbtCCCoef* object = nullptr;
    auto keep = Make<IAbtCCCoef>(object);
    object->GetLines()->SetText(Block(Header, "1\t2\t3"));
    EXPECT_TRUE(object->GetIsValid());
    object->Clear();
    EXPECT_EQ(object->GetLines()->Count(), 0);
    EXPECT_TRUE(object->GetHeaderInfo()->GetIsEmpty());
    EXPECT_EQ(object->GetGains().Length(), 3); // gains stay
    object->GetLines()->SetText(Block(Header, "1\t2\t3"));
    EXPECT_FALSE(object->GetIsValid()); // still parsed: Values stay empty until ParseLines
    object->ParseLines();
    EXPECT_TRUE(object->GetIsValid());

    // The set is valid at this point, yet the XML is a bare element: coefficient sets travel only
    // in their text form, and reading XML is refused with an exception.
    EXPECT_EQ(object->GetAsXML(), "<abtCCCoef/>");
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { object->ParseXML(nullptr); }),
              "TAbtCCCoef does not yet support ParseXML");
    TAbtCCCoefs* list = nullptr;
    auto keepList = Make<IAbtCCCoefs>(list);
    EXPECT_EQ(list->GetAsXML(), "<abtCCCoefs/>");
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { list->ParseXML(Top("<abtCCCoefs/>").get()); }),
              "TAbtCCCoefs does not yet support ParseXML");
    // This list raises the error of the underlying list class, not a numbered model exception as
    // the record list does.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EListError>([&] { list->GetItem(0); }), "List index out of bounds (0)");
    auto added = list->Add();
    EXPECT_EQ(list->GetItem(0), added);
    EXPECT_EQ(list->GetCount(), 1);
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
}

// Coefficient sets write their lines back, so that an ABT file written again keeps its calibration.
TEST(AbtCoefficientSets, WrittenSectionsReadBackTheSame) {
    TAbtCCCoefs* list = nullptr;
    auto keep = Make<IAbtCCCoefs>(list);
    list->Add()->GetLines()->SetText(Block(Header, "1.5\t2\t2.5"));
    list->Add()->GetLines()->SetText(Block("second", "3\t4\t5"));
    EXPECT_EQ(list->GetItem(0)->GetAsABTString(), Block(Header, "1.5\t2\t2.5"));
    // The heading stands between the sets but not before the first one, because whoever writes the
    // section supplies that heading, as WriteStr does below.
    EXPECT_EQ(list->GetAsABTString(), Block(Header, "1.5\t2\t2.5") + "^CCC:\r\n" + Block("second", "3\t4\t5"));

    TnTest::TempFolder folder;
    auto writer = Rtl::Intf<IBase_FileABTWriter>(static_cast<IBase_FileABTWriter*>(Rtl::New<TBase_FileABTWriter>()));
    ASSERT_TRUE(writer->Open(folder.File("cc.abt")));
    writer->WriteStr("^CCC:\r\n", list->GetAsABTString());
    // A section of another kind follows, which gives the reading loop below a heading to stop at.
    writer->WriteStr("^User:", "Ann");
    // The file is closed before it is compared and reopened, so that the complete text is on disk.
    writer->Close();
    EXPECT_TRUE(TnTest::MatchesGolden(TnTest::ReadFile(folder.File("cc.abt")),
                                      TnTest::DataPath(__FILE__, "ccc.golden.abt")));

    auto reader = Rtl::Intf<IBase_FileABTReader>(static_cast<IBase_FileABTReader*>(Rtl::New<TBase_FileABTReader>()));
    ASSERT_TRUE(reader->Open(folder.File("cc.abt")));
    // SectionMatches looks at the current line, so the first line has to be fetched before the
    // loop starts.
    reader->GetNextLine();
    TAbtCCCoefs* back = nullptr;
    auto keepBack = Make<IAbtCCCoefs>(back);
    while (reader->SectionMatches("^CCC:")) {
        std::string body;
        reader->ReadSection("^CCC:", abtMultiLineNoFirstLine, body);
        auto set = back->Add();
        set->GetLines()->SetText(body);
        set->ParseLines();
    }
    EXPECT_EQ(reader->GetCurrentLine(), "^User:Ann");
    ASSERT_EQ(back->GetCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto a = list->GetItem(i), b = back->GetItem(i);
        EXPECT_TRUE(b->GetIsValid());
        EXPECT_EQ(b->GetGains().Length(), 3);
        for (std::int32_t g = 0; g < 3; ++g) EXPECT_EQ(b->GetGains()[g], a->GetGains()[g]);
        for (std::int32_t r = 0; r < 12; ++r)
            for (std::int32_t c = 0; c < 4; ++c) EXPECT_EQ(b->GetValues()[r][c], a->GetValues()[r][c]);
        // Header info is filled by parsing, and for the original set that happens only in the
        // getters above, so this comparison has to come after them. The header "second" has no
        // leading question mark, so both sides are empty for that set.
        EXPECT_EQ(b->GetHeaderInfo()->GetAsABTString(), a->GetHeaderInfo()->GetAsABTString());
    }
}

} // namespace AbtRecordsTests
