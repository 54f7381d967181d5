// The older carousel software's whole files: the ABT file (sections, line modes, dates, gains, typing,
// file-level messages, export and re-import, XML), the FLO file (header rule, models, gains, division by gain,
// failures part-way, the ABT synchronisation), the TEM/TMP file, their IFF images and side files, the data set
// that reads the three as one run, and the SAM file. Golden files are checked in two locales.

#include "model/support/uAbtPrograms.h"
#include "model/support/uAtfFileUtil.h"
#include "model/support/uFileABT.h"
#include "model/support/uSAMFile.h"
#include "model/support/uatfData.h"
#include "model/support/uatfFileFLO.h"
#include "model/support/uatfFileTEM.h"

#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "foundation/util/xml/tcXML.h"
#include "model/intDUDuvModel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace AtfFilesTests {

using namespace BaseModelSupport;

// Writes small run files into temporary folders, imports them through the model classes and checks
// the values, messages, exported text and XML that come back. Helpers and fixtures pair a raw
// class pointer with an interface that keeps the object alive, so the pointer must not outlive its
// holder. A FLO import needs a valid ABT object first and extends that object's program list, so
// state passes from one import to the next unless a test reads the ABT file again. Golden
// comparisons depend on a fixed write time, on the folder's path being swapped for a placeholder
// and on the process-wide locale, which is set for a scope and put back.
const std::string CRLF = "\r\n";

// Binary mode keeps CRLF, lone line feeds and tabs exactly as given. An existing file is replaced,
// which lets a test write the same name again and again, and the stream is closed on return, so an
// import that follows sees the whole text.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The last line gets its CRLF too: {"a", "b"} gives "a\r\nb\r\n", and an empty list gives an empty
// text. Results can therefore be joined with + without a separator.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines) text += l + CRLF;
    return text;
}

// The file's last write time set to that local time.
void SetLocalMTime(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    // The tm structure counts years from 1900 and months from 0, so 15 March 2001 goes in as 101,
    // 2, 15.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date. A
    // fixed 0 would shift summer dates by an hour.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    // Access time and write time get the same value, with no fraction of a second.
    const timespec times[2] = {{t, 0}, {t, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The search goes on behind the inserted text, so a replacement may contain the text it replaces,
// as when count="2" becomes count="2" valid="false". The text searched for must not be empty,
// since an empty string is found at every position and the loop would not end. Without a match the
// text comes back unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

// Sets the locale for the whole process and puts the former one back at the end of the scope, also
// when an ASSERT leaves the test early. Copying is barred because a second destructor run would
// restore the locale twice.
class LocaleScope {
public:
    // The name of the old locale is copied into FOld before the second call, because setlocale may
    // overwrite the string it returned earlier.
    explicit LocaleScope(const char* name) : FOld(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, name); }
    ~LocaleScope() { std::setlocale(LC_ALL, FOld.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    std::string FOld;
};

// Gives the reader of the outermost element, which is what the ParseXML methods of the single
// files take. Callers write Top(...).get() inside the call itself: the temporary holder lives
// until the end of that full expression, so the raw pointer stays valid while ParseXML runs.
Rtl::Intf<BaseRuntime::IxmlReader> Top(const std::string& xml) {
    return BaseRuntime::CoxmlRoot::CreateInstance(xml)->GetReader()->GetChild(0);
}

// Runs the call and turns its outcome into one string, so that number, severity and message are
// checked by a single comparison, such as "1195 warning ...". Another exception, or none at all,
// gives a text in parentheses that shows up in the failure output instead of ending the test.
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

// Builds a coefficient set: the header line, the gains line and twelve rows numbered from 1. The
// last column runs from -0.25 in row 1 to -11.25 in row 12, so each row differs from the others.
std::string CCCBody(const std::string& header, const std::string& gains) {
    std::string body = header + CRLF + gains + CRLF;
    for (int i = 1; i <= 12; ++i)
        body += std::to_string(i) + "\t0.5\t1E-6\t-" + std::to_string(i - 1) + ".25" + CRLF;
    return body;
}

// Every section of the file, each line mode among them.
std::string FullABT() {
    // Order and spelling matter beyond this function. The export test cuts the text at "^Analysis
    // Version:" and swaps the calibration gains and the analysis date by exact match, which would
    // silently do nothing if those lines changed, and the golden files are derived from the whole
    // text.
    return Lines({"^Dilution-Volume: 50", "^Elution-Volume: 100", "^TN Carousel: Carousel A",
                  "^Post-Elution-Protocol: After", "^Protocol: Prot 1", "^Sample-Volume: 20", "^Units: copies/ml",
                  "^Sample Data:", "Std 1\t1\tS\t0\t1000\tfirst", "Neg\t2\tN\t0\t0\t", "^Analysis Version: 2.1",
                  "^Calibration LED: LED-7", "^Editor: alice", "^EditDate: 03/04/2001", "^LED Setting: high",
                  "^Machine #: 1234", "^Run Version: Run 3.0", "^User: bob", "^Date: 03/15/2001",
                  "^Time: 14:30:15", "^AnalysisDate: 37000.5", "^Analysis Notes: first note", "second note",
                  "^Calibration Gains: 10\t20\t30"}) +
           "^CCC:" + CRLF + CCCBody("?2.01?37623.5?C:\\cal\\source.flo?dest.abt?first calibration?", "1.5\t2\t2.5") +
           Lines({"^Comments:", "comment 1", "comment 2", "^Continous movement: enabled", "^Experimental Notes: exp",
                  "^Ext. Std.:", "C:\\std\\curve.std", "3\t6\t0.25", "-3.3\t40.5", "Menu", "A comment",
                  "^GoF: Enabled", "^Link:", "link 1", "link 2", "^Programs:", "PCR\t3", "^Programs2:", "[0,0,0]",
                  "40\t0\t2\t1\t0", "95\t15\t20\t0\t0\t0\t0", "60.5\t30\t20\t0\t0\t0\t1",
                  "^Standard Gains: 1\t2\t3"});
}

// The interface takes hold of the object before ImportFile runs, so the object has an owner if the
// import throws. The raw pointer is handed out only after a completed import and is valid only
// while the returned interface, or a copy of it, lives.
Rtl::Intf<IFileABT> ImportABT(const std::string& path, TFileABT** object = nullptr) {
    TFileABT* abt = Rtl::New<TFileABT>();
    Rtl::Intf<IFileABT> keep(static_cast<IFileABT*>(abt));
    abt->ImportFile(path);
    if (object) *object = abt;
    return keep;
}

// Each call overwrites the same run.abt. Objects imported earlier keep what they have read, but
// the file on disk is that of the last call, which some tests use afterwards.
Rtl::Intf<IFileABT> ABTFromText(const TnTest::TempFolder& folder, const std::string& text, TFileABT** object = nullptr) {
    const std::string path = folder.File("run.abt");
    WriteText(path, text);
    return ImportABT(path, object);
}

// ---- ABT file

TEST(AbtFile, ReadsEveryKeywordWithItsLineMode) {
    TnTest::TempFolder folder;
    TFileABT* abt = nullptr;
    auto file = ABTFromText(folder, FullABT(), &abt);
    EXPECT_TRUE(file->GetIsLoaded());
    EXPECT_TRUE(file->GetIsValid());
    EXPECT_EQ(file->GetErrorMessage(), "");
    EXPECT_EQ(file->GetDilutionVolume(), "50");
    EXPECT_EQ(file->GetElutionVolume(), "100");
    EXPECT_EQ(file->GetTNCarousel(), "Carousel A");
    EXPECT_EQ(file->GetPostElutionProtocol(), "After");
    EXPECT_EQ(file->GetProtocol(), "Prot 1");
    EXPECT_EQ(file->GetSampleVolume(), "20");
    EXPECT_EQ(file->GetUnits(), "copies/ml");
    ASSERT_EQ(file->GetSamples()->GetSize(), 2);
    EXPECT_EQ(file->GetSamples()->GetItem(0)->GetName(), "Std 1");
    EXPECT_EQ(file->GetSamples()->GetItem(1)->GetSampleType(), abtstNegative);
    EXPECT_EQ(file->GetAnalysisVersion(), "2.1");
    EXPECT_EQ(file->GetCalibrationLED(), "LED-7");
    EXPECT_EQ(file->GetLastModBy(), "alice");
    EXPECT_EQ(file->GetLastModOn(), "03/04/2001");
    EXPECT_EQ(file->GetLEDSetting(), "high");
    EXPECT_EQ(file->GetMachineNum(), "1234");
    EXPECT_EQ(file->GetRunVersion(), "Run 3.0");
    EXPECT_EQ(file->GetUserName(), "bob");
    // 2001-03-15 is day 36965; 14:30:15 is 52215 seconds.
    EXPECT_NEAR(file->GetABTDateTime(), 36965 + 52215.0 / 86400, 1e-9);
    EXPECT_EQ(file->GetAnalysisDate(), 37000.5);
    // A text section may begin on the keyword's own line, as here, or on the next one, as with
    // "^Comments:" below. Its lines are joined by CRLF, with none at the end.
    EXPECT_EQ(file->GetAnalysisNotes(), "first note\r\nsecond note");
    EXPECT_EQ(file->GetComments(), "comment 1\r\ncomment 2");
    EXPECT_EQ(file->GetExperimentalNotes(), "exp");
    EXPECT_EQ(abt->GetLink(), "link 1\r\nlink 2");
    // Gains are indexed from 1, not 0: index 2 is 20 for calibration and 2 for the standard.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(file->GetCalibrationGains(i), 10.0 * i);
        EXPECT_EQ(file->GetStandardGains(i), i);
    }
    ASSERT_EQ(file->GetCC()->GetCount(), 1);
    EXPECT_TRUE(file->GetCC()->GetItem(0)->GetIsValid());
    EXPECT_TRUE(file->GetContinuousMovement());
    ASSERT_EQ(file->GetExternalStandards()->GetSize(), 1);
    EXPECT_EQ(file->GetExternalStandards()->GetItem(0)->GetMenuName(), "Menu");
    EXPECT_TRUE(file->GetGotF());
    // The run version "Run 3.0" names no instrument, so the type follows from the "^GoF:" section.
    // The typing test holds the single cases.
    EXPECT_EQ(file->GetInstrumentType(), aiThermion);
    ASSERT_EQ(file->GetPrograms()->GetSize(), 1);
    EXPECT_EQ(file->GetPrograms()->GetItem(0)->GetProgramName(), "PCR");
    EXPECT_EQ(file->GetPrograms()->GetItem(0)->GetSegments()->GetSize(), 2);
}

// An unknown keyword takes the lines after it along, here a, b and c, and "^User:" uses just its
// own line, so the ignored line neither changes the name nor raises a message. For repeated single
// values the later section wins. Sections without content give empty strings.
TEST(AbtFile, RepeatedUnknownAndIgnoredSections) {
    TnTest::TempFolder folder;
    auto file = ABTFromText(folder, Lines({"^protocol: lower case", "^Protocol: second wins", "^Unknown: x", "a", "b",
                                           "c", "^User: Ann", "ignored line", "^Comments:", "^Sample Data:",
                                           "A\t1\tS\t0\t1", "^Sample Data:", "B\t1\tS\t0\t2", "C\t2\tN\t0\t0",
                                           "^Analysis Notes:", "^Programs2:", "[0,0,0]", "1\t0\t1\t1\t0",
                                           "95\t15\t20\t0\t0\t0\t0"}));
    EXPECT_EQ(file->GetErrorMessage(), "");
    EXPECT_EQ(file->GetProtocol(), "second wins");
    EXPECT_EQ(file->GetUserName(), "Ann");
    EXPECT_EQ(file->GetComments(), "");
    EXPECT_EQ(file->GetAnalysisNotes(), "");
    // A repeated samples section updates the list by position.
    ASSERT_EQ(file->GetSamples()->GetSize(), 2);
    // The second section replaces A by B at position 0 and appends C. Had the sections been added
    // up, the list would hold three samples.
    EXPECT_EQ(file->GetSamples()->GetItem(0)->GetName(), "B");
    EXPECT_EQ(file->GetSamples()->GetItem(1)->GetName(), "C");
    EXPECT_EQ(file->GetPrograms()->GetSize(), 1);

    // "^Protocol:" with nothing after it is empty and not written.
    auto empty = ABTFromText(folder, Lines({"^Protocol:", "^User: x"}));
    EXPECT_EQ(empty->GetProtocol(), "");
    empty->ExportFile(folder.File("out.abt"));
    // The export writes no blank after the colon, though the source had one. The reader accepts
    // both forms, and exact comparisons have to expect the one without.
    EXPECT_EQ(TnTest::ReadFile(folder.File("out.abt")), "^User:x\r\n");
}

// Reading stops at "^Defaults:", so the second user name does not replace the first as a repeated
// section otherwise would. Stopping there is no error, and the file stays valid.
TEST(AbtFile, DefaultsEndTheReading) {
    TnTest::TempFolder folder;
    auto file = ABTFromText(folder, Lines({"^User: before", "^Defaults:", "^Protocol: after", "^User: after"}));
    EXPECT_EQ(file->GetUserName(), "before");
    EXPECT_EQ(file->GetProtocol(), "");
    EXPECT_TRUE(file->GetIsValid());
}

// The date gives whole days and the time a fraction of a day, and the two are added, so their
// order does not matter.
TEST(AbtFile, DateAndTimeInEitherOrder) {
    TnTest::TempFolder folder;
    const double expected = 36965 + 52215.0 / 86400;
    // The tolerance of 1e-9 day is less than a tenth of a millisecond, so a wrong second would
    // fail the check.
    EXPECT_NEAR(ABTFromText(folder, Lines({"^Date: 03/15/2001", "^Time: 14:30:15"}))->GetABTDateTime(), expected, 1e-9);
    EXPECT_NEAR(ABTFromText(folder, Lines({"^Time: 14:30:15", "^Date: 03/15/2001"}))->GetABTDateTime(), expected, 1e-9);
    // Two dates add up; an unparsable date erases; an unparsable time changes nothing once a date is there.
    EXPECT_EQ(ABTFromText(folder, Lines({"^Date: 01/01/1990", "^Date: 01/02/1990"}))->GetABTDateTime(), 32874.0 + 32875.0);
    // The time came first and had already given half a day. The bad date wipes that out as well
    // and leaves the no-date value.
    EXPECT_EQ(ABTFromText(folder, Lines({"^Time: 12:00", "^Date: nonsense"}))->GetABTDateTime(), AbtNoDate);
    EXPECT_EQ(ABTFromText(folder, Lines({"^Date: 01/01/1990", "^Time: never"}))->GetABTDateTime(), 32874.0);
    // Repeated analysis dates keep the latest; the no-date value is ignored.
    EXPECT_EQ(ABTFromText(folder, Lines({"^AnalysisDate: 37001", "^AnalysisDate: 37000", "^AnalysisDate: 2958465"}))
                  ->GetAnalysisDate(),
              37001.0);
}

// A section with the wrong number of fields is refused as a whole and leaves the gains as they
// were. With three fields each is read on its own: "5 x 7" gives 5, 0 and 7, and the x raises no
// message.
TEST(AbtFile, GainsMessageNamesLineAndSection) {
    TnTest::TempFolder folder;
    auto file = ABTFromText(folder, Lines({"^User: x", "^Calibration Gains: 1\t2", "^Standard Gains: 1\t2\t3\t4",
                                           "^Standard Gains: 5\tx\t7"}));
    // Messages are collected, not overwritten, and joined by CRLF without one at the end. Lines
    // count from 1.
    EXPECT_EQ(file->GetErrorMessage(),
              "Error in .ABT: ^Calibration Gains: must have three fields. (Line 2, Section ^Calibration Gains:)\r\n"
              "Error in .ABT: ^Standard Gains: must have three fields. (Line 3, Section ^Standard Gains:)");
    EXPECT_EQ(file->GetCalibrationGains(1), 0);
    EXPECT_EQ(file->GetStandardGains(1), 5);
    EXPECT_EQ(file->GetStandardGains(2), 0);
    EXPECT_EQ(file->GetStandardGains(3), 7);
    // Indexes 0 and 4 lie just outside each end of the range 1..3. They raise a range error and do
    // not return 0, which would look like a gain that was never read.
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { file->GetCalibrationGains(0); }),
              "TFileABT.GetCalibrationGains: Index not in range 1..3");
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { file->GetStandardGains(4); }),
              "TFileABT.GetStandardGains: Index not in range 1..3");
}

TEST(AbtFile, ErrorsOfListsAreReportedWithTheirSection) {
    TnTest::TempFolder folder;
    auto file = ABTFromText(folder, Lines({"^Ext. Std.:", "only one line", "^Ext. Std.:", "C:\\a.std", "3\t6\t0.25",
                                           "-3.3\t40.5", "Menu", "c", "^Programs2:", "[0,0,0]"}));
    const std::string message = file->GetErrorMessage();
    EXPECT_NE(message.find("(Line 1, Section ^Ext. Std.:)"), std::string::npos) << message;
    // The first entry's error is repeated with the later section.
    EXPECT_NE(message.find("(Line 3, Section ^Ext. Std.:)"), std::string::npos) << message;
    EXPECT_NE(message.find("(Line 9, Section ^Programs2:)"), std::string::npos) << message;
    // The faulty entry stays in the list beside the good one. That is why its error comes up again
    // when the second section is checked.
    EXPECT_EQ(file->GetExternalStandards()->GetSize(), 2);
}

TEST(AbtFile, InstrumentTyping) {
    struct Case {
        const char* Text;
        TABTInstrumentType Type;
    };
    // In these cases "pelto" within the run version is enough for aiPelto, while "VKT" must be in
    // capitals. With neither, the presence of a "^GoF:" section gives aiThermion, even when it
    // says Disabled, and without that section the type stays unknown.
    const Case cases[] = {
        {"^Run Version: my pelto 2\r\n", aiPelto},
        {"^Run Version: VKT 1.0\r\n^GoF: Disabled\r\n", aiVKT},
        {"^Run Version: vkt 1.0\r\n", aiUnknown},
        {"^Run Version: vkt 1.0\r\n^GoF: Disabled\r\n", aiThermion},
        {"^User: x\r\n", aiUnknown},
    };
    TnTest::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ABTFromText(folder, c.Text)->GetInstrumentType(), c.Type);
    }
}

TEST(AbtFile, FileLevelMessages) {
    TnTest::TempFolder folder;
    // A missing file leaves a TFileABT valid, with the message.
    auto missing = ImportABT(folder.File("none.abt"));
    EXPECT_TRUE(missing->GetIsValid());
    EXPECT_EQ(missing->GetErrorMessage(), "ABT file not found.");
    EXPECT_EQ(missing->GetFileName(), folder.File("none.abt"));
    EXPECT_EQ(missing->GetFileCreationDate(), AbtNoDate);
    // An empty file is told apart from one that starts wrongly. In the next two cases the first
    // line has no keyword: a blank line before a good "^User:" already counts as a wrong
    // signature.
    EXPECT_EQ(ABTFromText(folder, "")->GetErrorMessage(), "Unexpected end of file.");
    EXPECT_EQ(ABTFromText(folder, "\r\n^User: x\r\n")->GetErrorMessage(), "ABT file does not have correct signature.");
    EXPECT_EQ(ABTFromText(folder, "User\r\n")->GetErrorMessage(), "ABT file does not have correct signature.");
    // The path of a folder stands for a file that exists but cannot be opened. This ends in a
    // message, not in an exception.
    EXPECT_EQ(ImportABT(folder.Path().string())->GetErrorMessage(), "Error opening file: Access denied");

    // The base class stays invalid after such failures.
    TBase_FileABT* base = Rtl::New<TBase_FileABT>();
    Rtl::Intf<IBase_FileABT> keep(static_cast<IBase_FileABT*>(base));
    base->ImportFile(folder.File("none.abt"));
    EXPECT_FALSE(base->GetIsValid());
    EXPECT_FALSE(base->GetIsLoaded());

    // A date that is no number ends the import with the conversion error; the object stays invalid.
    WriteText(folder.File("bad.abt"), Lines({"^User: x", "^AnalysisDate: soon", "^Protocol: P"}));
    // The object is made by hand and not through ImportABT, because the import throws and the
    // object is looked at afterwards.
    TFileABT* abt = Rtl::New<TFileABT>();
    Rtl::Intf<IFileABT> keepAbt(static_cast<IFileABT*>(abt));
    EXPECT_THROW(abt->ImportFile(folder.File("bad.abt")), Rtl::EConvertError);
    EXPECT_FALSE(abt->GetIsValid());
    // Sections read before the bad line keep their values, so an object left invalid by an
    // exception is not an empty one.
    EXPECT_EQ(abt->GetUserName(), "x");
    // The file's date is its last write time in local time.
    SetLocalMTime(folder.File("run.abt"), 2001, 3, 15, 12, 0, 1);
    auto dated = ImportABT(folder.File("run.abt"));
    // The write time was 12:00:01, but the expected value is exactly midday. One second is about
    // 1.16e-5 day, far above the tolerance, so this check fixes that the odd second is lost.
    EXPECT_NEAR(dated->GetFileCreationDate(), 36965.5, 1e-9);
}

TEST(AbtFile, ExportAndReimportWithTheKnownLosses) {
    TnTest::TempFolder folder;
    // Cutting at "^Analysis Version:" drops the leading sections and "^Sample Data:", which makes
    // room for the "^Samples:" form put in front below.
    std::string rest = FullABT().substr(FullABT().find("^Analysis Version:"));
    // A single zero among the three gains is enough to show the loss checked further down.
    rest = Replace(rest, "^Calibration Gains: 10\t20\t30", "^Calibration Gains: 1\t0\t3");
    // The date gets more digits than the export keeps. The value read back must be exactly
    // 37000.123456789, without the digits 012345 that follow.
    rest = Replace(rest, "^AnalysisDate: 37000.5", "^AnalysisDate: 37000.123456789012345");
    const std::string source =
        Lines({"^LastModBy: carl", "^LastModOn: yesterday", "^Samples:", "Old\t1\t100", "Other\t0\t0\t5"}) + rest;
    auto first = ABTFromText(folder, source);
    first->ExportFile(folder.File("copy.abt"));
    // A successful export also renames the object: its file name is now that of the copy. The end
    // of the test shows that a failed export leaves the name alone.
    EXPECT_EQ(first->GetFileName(), folder.File("copy.abt"));
    auto second = ImportABT(folder.File("copy.abt"));
    EXPECT_EQ(second->GetErrorMessage(), "");
    // "^LastModBy:" and "^LastModOn:" come back from "^Editor:" and "^EditDate:" (the later sections won).
    EXPECT_EQ(second->GetLastModBy(), first->GetLastModBy());
    EXPECT_EQ(second->GetLastModOn(), first->GetLastModOn());
    EXPECT_EQ(second->GetAnalysisDate(), 37000.123456789);
    // The time travels as text, so up to one second, 1/86400 day, may be lost.
    EXPECT_NEAR(second->GetABTDateTime(), first->GetABTDateTime(), 1.0 / 86400);
    EXPECT_EQ(second->GetUserName(), first->GetUserName());
    EXPECT_EQ(second->GetComments(), first->GetComments());
    EXPECT_EQ(second->GetAnalysisNotes(), first->GetAnalysisNotes());
    EXPECT_EQ(second->GetExperimentalNotes(), first->GetExperimentalNotes());
    EXPECT_EQ(second->GetGotF(), first->GetGotF());
    EXPECT_EQ(second->GetContinuousMovement(), first->GetContinuousMovement());
    EXPECT_EQ(second->GetCC()->GetCount(), 1);
    // Comparing the text form covers the whole list in one check, without going through each
    // field.
    EXPECT_EQ(second->GetCC()->GetAsABTString(), first->GetCC()->GetAsABTString());
    EXPECT_EQ(second->GetExternalStandards()->GetAsABTString(), first->GetExternalStandards()->GetAsABTString());
    EXPECT_EQ(second->GetPrograms()->GetAsABTString(), first->GetPrograms()->GetAsABTString());
    EXPECT_EQ(second->GetStandardGains(2), 2);
    // Gains of which one is 0 are lost.
    EXPECT_EQ(first->GetCalibrationGains(1), 1);
    EXPECT_EQ(second->GetCalibrationGains(1), 0);
    // Rows of "^Samples:" come back in the "^Sample Data:" form.
    EXPECT_NE(TnTest::ReadFile(folder.File("copy.abt")).find("^Sample Data:\r\nOld\t"), std::string::npos);
    EXPECT_EQ(TnTest::ReadFile(folder.File("copy.abt")).find("^Samples:"), std::string::npos);
    EXPECT_EQ(second->GetSamples()->GetAsABTString(), first->GetSamples()->GetAsABTString());

    // An invalid file writes nothing; a file that cannot be written is reported.
    auto cleared = CoFileABT::CreateInstance();
    cleared->ExportFile(folder.File("nothing.abt"));
    EXPECT_FALSE(std::filesystem::exists(folder.File("nothing.abt")));
    EXPECT_THROW(first->ExportFile(folder.File("no/such/folder.abt")), Rtl::EInOutError);
    EXPECT_EQ(first->GetFileName(), folder.File("copy.abt"));
}

TEST(AbtFile, GoldenTextAndXMLInEveryLocale) {
    TnTest::TempFolder folder;
    // Both locales are compared with the same golden files. German writes a decimal comma, so a
    // number formatted or read through the C library's locale would give another text in the
    // second pass.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleScope scope(locale);
        const std::string path = folder.File("run.abt");
        WriteText(path, FullABT());
        // The file's date is part of the XML and comes from the write time, so it is fixed before
        // the import. The exported copy gets the same treatment before it is read back.
        SetLocalMTime(path, 2001, 3, 15, 12, 0, 0);
        auto file = ImportABT(path);
        file->ExportFile(folder.File("golden.abt"));
        EXPECT_TRUE(TnTest::MatchesGolden(TnTest::ReadFile(folder.File("golden.abt")),
                                          TnTest::DataPath(__FILE__, "abtfile.golden.abt")));
        SetLocalMTime(folder.File("golden.abt"), 2001, 3, 15, 12, 0, 0);
        auto back = ImportABT(folder.File("golden.abt"));
        // The temporary folder's path stands in the XML through the file name and is not fixed, so
        // it is replaced before the comparison.
        EXPECT_TRUE(TnTest::MatchesGolden(Replace(back->GetAsXML(), folder.Path().string(), "<folder>"),
                                          TnTest::DataPath(__FILE__, "abtfile.golden.xml")));

        // The base class reads the same source file and writes another element, so it has a golden
        // file of its own.
        TBase_FileABT* base = Rtl::New<TBase_FileABT>();
        Rtl::Intf<IBase_FileABT> keep(static_cast<IBase_FileABT*>(base));
        base->ImportFile(path);
        EXPECT_TRUE(TnTest::MatchesGolden(Replace(base->GetAsXML(), folder.Path().string(), "<folder>"),
                                          TnTest::DataPath(__FILE__, "base_abtfile.golden.xml")));
    }
}

TEST(AbtFile, XMLOfValidAndClearedFiles) {
    auto cleared = CoFileABT::CreateInstance();
    EXPECT_EQ(cleared->GetAsXML(), "<FileABT valid=\"false\"/>");
    TBase_FileABT* base = Rtl::New<TBase_FileABT>();
    Rtl::Intf<IBase_FileABT> keep(static_cast<IBase_FileABT*>(base));
    EXPECT_EQ(base->GetAsXML(), "<Base_FileABT valid=\"false\"/>");

    TnTest::TempFolder folder;
    TFileABT* abt = nullptr;
    auto file = ABTFromText(folder, FullABT(), &abt);
    TFileABT* back = Rtl::New<TFileABT>();
    Rtl::Intf<IFileABT> keepBack(static_cast<IFileABT*>(back));
    back->ParseXML(Top(file->GetAsXML()).get());
    EXPECT_TRUE(back->GetIsValid());
    EXPECT_TRUE(back->GetIsLoaded());
    // The XML carries neither the instrument type nor the link text. Both are back at their
    // initial values here, although the source file was typed aiThermion and had two link lines.
    EXPECT_EQ(back->GetInstrumentType(), aiUnknown);
    EXPECT_EQ(back->GetABTDateTime(), file->GetABTDateTime());
    EXPECT_EQ(back->GetAnalysisDate(), file->GetAnalysisDate());
    EXPECT_EQ(back->GetCalibrationGains(3), 30);
    EXPECT_EQ(back->GetStandardGains(2), 2);
    EXPECT_TRUE(back->GetGotF());
    EXPECT_TRUE(back->GetContinuousMovement());
    EXPECT_EQ(back->GetLink(), "");
    // The coefficient sets are written as an empty element and not read back.
    EXPECT_EQ(back->GetCC()->GetCount(), 0);
    // The source holds one coefficient set, which it writes as an empty element, and the copy
    // holds none. With one empty set added, the two texts can be compared as a whole.
    back->GetCC()->Add();
    EXPECT_EQ(back->GetAsXML(), file->GetAsXML());
    EXPECT_EQ(back->GetSamples()->GetSize(), 2);
    EXPECT_EQ(back->GetPrograms()->GetAsABTString(), file->GetPrograms()->GetAsABTString());

    // Another element name, or an empty element, leaves the object cleared.
    back->ParseXML(Top("<Base_FileABT><Protocol>x</Protocol></Base_FileABT>").get());
    EXPECT_FALSE(back->GetIsValid());
    back->ParseXML(Top("<FileABT/>").get());
    EXPECT_FALSE(back->GetIsValid());
    // Missing elements leave initial values: only the second standard gain is set. The spelling
    // "TRUE" does not count as enabled, and a date that cannot be read gives the no-date value
    // here, whereas the import of an ABT file throws for it.
    back->ParseXML(Top("<FileABT><fGotF enabled=\"TRUE\"/><StandardGains><g2>4</g2></StandardGains>"
                       "<AnalysisDate>not a date</AnalysisDate></FileABT>")
                       .get());
    EXPECT_TRUE(back->GetIsValid());
    EXPECT_FALSE(back->GetGotF());
    EXPECT_EQ(back->GetStandardGains(1), 0);
    EXPECT_EQ(back->GetStandardGains(2), 4);
    EXPECT_EQ(back->GetAnalysisDate(), AbtNoDate);
}

// ---- FLO file

struct FloFixture {
    // Members are destroyed in reverse order, so the objects are released before their folder
    // goes.
    TnTest::TempFolder Folder;
    Rtl::Intf<IFileABT> ABT;
    TatfFileFLO* FLO = nullptr;
    Rtl::Intf<IatfFileFLO> Keep;

    // The default text is the shortest that makes a valid ABT file. It lists no programs, so what
    // the program list holds after an import comes from the FLO rows.
    explicit FloFixture(const std::string& abtText = "^User: x\r\n") {
        WriteText(Folder.File("run.abt"), abtText);
        ABT = ImportABT(Folder.File("run.abt"));
        FLO = Rtl::New<TatfFileFLO>();
        Keep = Rtl::Intf<IatfFileFLO>(static_cast<IatfFileFLO*>(FLO));
    }
    // Each call rewrites run.flo and imports it into the same FLO object with the same ABT object.
    // Programs that one import appends are still there at the next, so tests of the program list
    // assign a newly read ABT first.
    void Import(const std::string& text) {
        WriteText(Folder.File("run.flo"), text);
        FLO->ImportFile(Folder.File("run.flo"), ABT.get());
    }
};

// Builds a nine-column row: four indexes, cycle times 30, the constant 60.5 and the values f, f+1
// and f+2. Row9(1, 0, 1, 2) gives 1, 0, 1, 2, 60, 60.5, 100, 101, 102. Programs count from 0 and
// segments from 1.
std::string Row9(int sample, int program, int segment, int cycle, double f = 100) {
    return std::to_string(sample) + "\t" + std::to_string(program) + "\t" + std::to_string(segment) + "\t" +
           std::to_string(cycle) + "\t" + std::to_string(cycle * 30) + "\t60.5\t" + uAbtText::FormatG(f) + "\t" +
           uAbtText::FormatG(f + 1) + "\t" + uAbtText::FormatG(f + 2) + "\r\n";
}

TEST(AtfFileFLO, HeaderRuleAndModels) {
    FloFixture f;
    f.Import("Sample\tProgram\r\n" + Row9(1, 0, 1, 1) + Row9(2, 0, 1, 1));
    EXPECT_TRUE(f.FLO->GetIsLoaded());
    EXPECT_EQ(f.FLO->GetErrorMessage(), "");
    EXPECT_EQ(f.FLO->GetCount(), 2);
    EXPECT_EQ(f.FLO->GetCapacity(), 2);
    EXPECT_EQ(f.FLO->GetModel(), atfmTN24);
    EXPECT_EQ(f.FLO->GetChannelCount(), 3);
    EXPECT_EQ(f.FLO->GetFileName(), f.Folder.File("run.flo"));
    // The first index is the channel and the second the row, both from 0: the third channel of the
    // second row holds 100 + 2. Nine columns carry no gains, so the gain reads 1.
    EXPECT_EQ(f.FLO->GetItem(2)[1], 102);
    EXPECT_EQ(f.FLO->GetGains(0)[0], 1.0);
    // A first line that starts with a digit is a row; a row with a trailing tab still counts nine columns.
    f.Import("1\t0\t1\t1\t0\t60\t1\t2\t3\t\r\n2\t0\t1\t1\t0\t60\t1\t2\t3\r\n");
    EXPECT_EQ(f.FLO->GetCount(), 2);
    EXPECT_EQ(f.FLO->GetModel(), atfmTN24);

    struct Case {
        std::string Text;
        std::int32_t Columns;
    };
    // A header without rows and a blank line between rows both count as 0 columns. The blank line
    // makes the import fail although a good row stands before it.
    const Case bad[] = {{"Header only\r\n", 0},
                        {Row9(1, 0, 1, 1) + "\r\n" + Row9(2, 0, 1, 1), 0},
                        {"1\t0\t1\t1\t0\t60\t1\t2\t3\t4\r\n", 10}};
    for (const Case& c : bad) {
        f.Import(c.Text);
        EXPECT_FALSE(f.FLO->GetIsLoaded());
        EXPECT_EQ(f.FLO->GetErrorMessage(), "\"" + f.FLO->GetFileName() + "\" has " + std::to_string(c.Columns) +
                                                " columns. It must have either 9 or 12 columns.");
    }
    f.Import("");
    EXPECT_EQ(f.FLO->GetErrorMessage(), "No data.");
    std::filesystem::remove(f.Folder.File("run.flo"));
    f.FLO->ImportFile(f.Folder.File("run.flo"), f.ABT.get());
    EXPECT_EQ(f.FLO->GetErrorMessage(), "FLO file not found.");
    EXPECT_FALSE(f.FLO->GetIsLoaded());
    // Without a valid ABT file nothing is read.
    f.FLO->ImportFile(f.Folder.File("run.flo"), nullptr);
    // The file is still missing here, so the empty message shows that the ABT check comes before
    // the file is looked for, and that the message of the previous import was cleared.
    EXPECT_EQ(f.FLO->GetErrorMessage(), "");
}

TEST(AtfFileFLO, TwelveAndEighteenColumnsWithTheirGains) {
    FloFixture f;
    // The last three of the twelve columns are the gains. Only the positive one is taken over: 0
    // and -2 both become 1, so a later division by the gain can neither fail nor turn the sign.
    f.Import("1\t0\t1\t1\t0\t60\t10\t20\t30\t2\t0\t-2\r\n");
    EXPECT_EQ(f.FLO->GetModel(), atfmTN32);
    EXPECT_EQ(f.FLO->GetGains(0)[0], 2);
    EXPECT_EQ(f.FLO->GetGains(1)[0], 1.0);
    EXPECT_EQ(f.FLO->GetGains(2)[0], 1.0);
    f.Import("1\t0\t1\t1\t0\t60\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\r\n");
    EXPECT_EQ(f.FLO->GetModel(), atfmVKT1);
    EXPECT_EQ(f.FLO->GetChannelCount(), 6);
    // With eighteen columns, six values are followed by six gains. Index 5 is the last of each:
    // the twelfth column holds 6 and the eighteenth 12.
    EXPECT_EQ(f.FLO->GetItem(5)[0], 6);
    EXPECT_EQ(f.FLO->GetGains(5)[0], 12);
    EXPECT_EQ(EMError([&] { f.FLO->GetItem(6); }), "1195 warning TatfFileFLO.GetItem: index not in range 0..5.");
    f.Import(Row9(1, 0, 1, 1));
    // The upper limit in the message follows the channels of the file now loaded: 0..5 before,
    // 0..2 after the nine-column import.
    EXPECT_EQ(EMError([&] { f.FLO->GetItem(-1); }), "1195 warning TatfFileFLO.GetItem: index not in range 0..2.");
    EXPECT_EQ(EMError([&] { f.FLO->GetGains(3); }), "1196 warning TatfFileFLO.GetGains: index not in range 0..2.");
    // A nine-column row in a file whose first row fixed eighteen columns is an unexpected failure.
    f.Import("1\t0\t1\t1\t0\t60\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\r\n" + Row9(2, 0, 1, 1));
    EXPECT_TRUE(f.FLO->GetIsLoaded());
    EXPECT_EQ(f.FLO->GetCount(), 1);
    EXPECT_NE(f.FLO->GetErrorMessage().find("unexpected EListError exception"), std::string::npos);
}

// With "^GoF: Enabled" each value is divided while it is read: 200 / 4 = 50 and 30 / 8 = 3.75,
// while 20 has the gain 0, which counts as 1. The stored gains then read 1, so nobody divides a
// second time. Without the section the value stays 200 and its gain 4.
TEST(AtfFileFLO, GotFDividesByTheGain) {
    FloFixture gotf("^GoF: Enabled\r\n");
    gotf.Import("1\t0\t1\t1\t0\t60\t200\t20\t30\t4\t0\t8\r\n");
    EXPECT_EQ(gotf.FLO->GetItem(0)[0], 50);
    EXPECT_EQ(gotf.FLO->GetItem(1)[0], 20);
    EXPECT_EQ(gotf.FLO->GetItem(2)[0], 3.75);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(gotf.FLO->GetGains(c)[0], 1.0);
    gotf.Import(Row9(1, 0, 1, 1, 200));
    EXPECT_EQ(gotf.FLO->GetItem(0)[0], 200);
    FloFixture plain;
    plain.Import("1\t0\t1\t1\t0\t60\t200\t20\t30\t4\t0\t8\r\n");
    EXPECT_EQ(plain.FLO->GetItem(0)[0], 200);
    EXPECT_EQ(plain.FLO->GetGains(0)[0], 4);
}

TEST(AtfFileFLO, UnexpectedFailuresKeepTheRowsBefore) {
    FloFixture f;
    // The cycle 70000 fails the range check in the third row. The two rows before it stay, the
    // good fourth row is not read, and the capacity is cut down to the two rows kept.
    f.Import(Row9(1, 0, 1, 1) + Row9(2, 0, 1, 2) + Row9(3, 0, 1, 70000) + Row9(4, 0, 1, 3));
    EXPECT_TRUE(f.FLO->GetIsLoaded());
    EXPECT_EQ(f.FLO->GetCount(), 2);
    EXPECT_EQ(f.FLO->GetCapacity(), 2);
    EXPECT_EQ(f.FLO->GetErrorMessage(), "TatfFileFLO.ImportFile(\"" + f.FLO->GetFileName() +
                                            "\") unexpected ERangeError exception: Range check error");
    // The sixth field holds the letter O after the 6, not a zero, so its conversion fails.
    f.Import(Row9(1, 0, 1, 1) + "2\t0\t1\t1\t0\t6O\t1\t2\t3\r\n");
    EXPECT_EQ(f.FLO->GetCount(), 1);
    EXPECT_NE(f.FLO->GetErrorMessage().find("unexpected EConvertError exception"), std::string::npos);
}

TEST(AtfFileFLO, CapacityIsBoundedByTheFileSize) {
    FloFixture f;
    // Ten rows, then many empty lines: the import stops at the first with the column-count message, and the
    // arrays were never sized for the lines.
    f.Import(Row9(1, 0, 1, 1) + std::string(100000, '\n'));
    EXPECT_FALSE(f.FLO->GetIsLoaded());
    EXPECT_EQ(f.FLO->GetCount(), 1);
    // The row is 29 characters long, so the limit is (29 + 100000) / 17 + 1 = 5885 in whole
    // numbers, far below the number of lines.
    EXPECT_LE(f.FLO->GetCapacity(), static_cast<std::int32_t>((Row9(1, 0, 1, 1).size() + 100000) / 17 + 1));
}

TEST(AtfFileFLO, SynchronisesTheABTPrograms) {
    FloFixture f(Lines({"^Programs2:", "[0,0,0]", "1\t0\t1\t1\t0", "95\t15\t20\t0\t0\t0\t0"}));
    ASSERT_EQ(f.ABT->GetPrograms()->GetSize(), 1);
    // Rows of program index 2 while the file has one program: two appended, both for index 2.
    f.Import(Row9(1, 0, 1, 40) + Row9(1, 2, 3, 5));
    auto programs = f.ABT->GetPrograms();
    ASSERT_EQ(programs->GetSize(), 3);
    for (int i = 1; i <= 2; ++i) {
        // The filler and the real program carry the same value and name. Only the last one
        // appended is typed as regular, and that is how the two can be told apart.
        EXPECT_EQ(programs->GetItem(i)->GetValue(), 2);
        EXPECT_EQ(programs->GetItem(i)->GetProgramName(), "Program 3 (not in ABT file)");
        EXPECT_EQ(programs->GetItem(i)->GetProgramType(), i == 2 ? abtptRegular : abtptUnknown);
    }
    EXPECT_EQ(programs->GetItem(2)->GetDescription(), "Program 3 (not in ABT file)");
    auto segments = programs->GetItem(2)->GetSegments();
    // Segment 3 is the only one in the rows, but the list is filled up to it. All carry the value
    // 3, and only the last gets the single acquisition mode.
    ASSERT_EQ(segments->GetSize(), 3);
    EXPECT_EQ(segments->GetItem(0)->GetValue(), 3);
    EXPECT_EQ(segments->GetItem(0)->GetAcquisitionMode(), abtsmUnknown);
    EXPECT_EQ(segments->GetItem(2)->GetAcquisitionMode(), abtsmSingle);
    // The cycle counts come from the rows: 40 replaces what the ABT file gave for its own program,
    // and 5 goes to the one just appended.
    EXPECT_EQ(programs->GetItem(0)->GetNumCycles(), 40);
    EXPECT_EQ(programs->GetItem(2)->GetNumCycles(), 5);

    // Program runs 0, 1, 0: the last unbroken run of a program gives its cycle count.
    FloFixture runs;
    // Program 0 first reaches cycle 40 and later, after program 1, cycle 10. The later run
    // replaces the earlier, so the count is 10 and not the highest cycle seen.
    runs.Import(Row9(1, 0, 1, 40) + Row9(1, 1, 1, 45) + Row9(1, 0, 1, 10));
    auto list = runs.ABT->GetPrograms();
    ASSERT_EQ(list->GetSize(), 2);
    EXPECT_EQ(list->GetItem(0)->GetNumCycles(), 10);
    EXPECT_EQ(list->GetItem(1)->GetNumCycles(), 45);
    EXPECT_EQ(list->GetItem(0)->GetProgramName(), "Program 1 (not in ABT file)");
    EXPECT_EQ(list->GetItem(0)->GetProgramType(), abtptRegular);
}

TEST(AtfFileFLO, SynchronisationAddsAtMostAThousandItems) {
    FloFixture f;
    // The row with program 60000 is counted, but its program is not added and the third row is not
    // read: two rows remain beside one program.
    f.Import(Row9(1, 0, 1, 1) + Row9(1, 60000, 60000, 1) + Row9(1, 1, 1, 1));
    EXPECT_TRUE(f.FLO->GetIsLoaded());
    EXPECT_EQ(f.FLO->GetCount(), 2);
    EXPECT_EQ(f.ABT->GetPrograms()->GetSize(), 1);
    EXPECT_NE(f.FLO->GetErrorMessage().find("unexpected ERangeError exception: Program 60001 would add more than 1024"),
              std::string::npos)
        << f.FLO->GetErrorMessage();
    // A newly read ABT object has an empty program list again, so the additions of the failed
    // import do not count in the next case.
    f.ABT = ImportABT(f.Folder.File("run.abt"));
    // The limit is not one per row. The first row brings 1000 segments and the second needs just
    // 100 more, but together they pass 1024, so the list stays at 1000.
    f.Import(Row9(1, 0, 1000, 1) + Row9(1, 0, 1100, 1));
    EXPECT_EQ(f.ABT->GetPrograms()->GetItem(0)->GetSegments()->GetSize(), 1000);
    EXPECT_NE(f.FLO->GetErrorMessage().find("Segment 1100 would add more than 1024"), std::string::npos);
    // Segment 0 has no place in the list: an unexpected failure, not undefined behaviour.
    f.ABT = ImportABT(f.Folder.File("run.abt"));
    f.Import(Row9(1, 0, 0, 1));
    EXPECT_NE(f.FLO->GetErrorMessage().find("unexpected EEMException exception"), std::string::npos);
}

// The rows mix fractions, an exponent and a large number, where formatting by locale or precision
// would show. Only the first case has a header line.
TEST(AtfFileFLO, GoldenTextOfTheThreeModels) {
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleScope scope(locale);
        struct Case {
            std::string Rows;
            const char* Golden;
        };
        const Case cases[] = {
            {"Header\r\n1\t0\t1\t1\t0.5\t60.25\t1.5\t2e-7\t3\r\n2\t0\t1\t2\t30\t95\t1000000\t2\t3\r\n", "flo24.golden.flo"},
            {"1\t0\t1\t1\t0.5\t60.25\t1.5\t2\t3\t1.25\t2\t3\r\n", "flo32.golden.flo"},
            {"1\t0\t1\t1\t0.5\t60.25\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12.5\r\n", "vkt1.golden.flo"},
        };
        for (const Case& c : cases) {
            FloFixture f;
            f.Import(c.Rows);
            // The extension of the path is replaced: out.xyz is asked for and out.flo is written.
            f.FLO->ExportFile(f.Folder.File("out.xyz"));
            EXPECT_TRUE(TnTest::MatchesGolden(TnTest::ReadFile(f.Folder.File("out.flo")), TnTest::DataPath(__FILE__, c.Golden)));
        }
    }
}

// ---- TEM file

struct TemFixture {
    TnTest::TempFolder Folder;
    TatfFileTEM* TEM = Rtl::New<TatfFileTEM>();
    // Members are initialised in the order they are declared, so TEM must stand above Keep.
    Rtl::Intf<IatfFileTEM> Keep{static_cast<IatfFileTEM*>(TEM)};
};

// The import gets the FLO path and looks for the TEM or TMP file beside it, whatever the case of
// its letters. Each step adds a better match: RUN.Tem wins over run.tmp, and run.TEM over RUN.Tem.
// The last two must be able to exist side by side, so the test needs a file system that tells
// upper from lower case.
TEST(AtfFileTEM, TemOrTmpAndTheirSpellings) {
    TemFixture f;
    WriteText(f.Folder.File("run.tmp"), "0\t20\r\n");
    f.TEM->ImportFile(f.Folder.File("run.flo"));
    EXPECT_TRUE(f.TEM->GetIsLoaded());
    EXPECT_EQ(f.TEM->GetFileName(), f.Folder.File("run.tmp"));
    EXPECT_EQ(f.TEM->GetCount(), 1);
    WriteText(f.Folder.File("RUN.Tem"), "0\t20\r\n1\t30\r\n");
    f.TEM->ImportFile(f.Folder.File("run.flo"));
    EXPECT_EQ(f.TEM->GetFileName(), f.Folder.File("RUN.Tem"));
    EXPECT_EQ(f.TEM->GetCount(), 2);
    WriteText(f.Folder.File("run.TEM"), "5\t6\r\n");
    f.TEM->ImportFile(f.Folder.File("run.flo"));
    EXPECT_EQ(f.TEM->GetFileName(), f.Folder.File("run.TEM"));
    f.TEM->ImportFile(f.Folder.File("other.flo"));
    EXPECT_FALSE(f.TEM->GetIsLoaded());
    EXPECT_EQ(f.TEM->GetErrorMessage(), "TEM/TMP file not found.");
    // The name is set although neither file exists, and it is the one with the TMP extension.
    EXPECT_EQ(f.TEM->GetFileName(), f.Folder.File("other.TMP"));
}

TEST(AtfFileTEM, BadLinesAndUnexpectedFailures) {
    TemFixture f;
    WriteText(f.Folder.File("a.TEM"), "Time\tTemp\r\n1\t2\t3\r\n2\t30\r\n\r\n3\t40\t\r\n4\t50\r\n");
    f.TEM->ImportFile(f.Folder.File("a.flo"));
    EXPECT_TRUE(f.TEM->GetIsLoaded());
    EXPECT_EQ(f.TEM->GetCount(), 2);
    EXPECT_EQ(f.TEM->GetCapacity(), 2);
    EXPECT_EQ(f.TEM->GetErrorMessage(), "Temperature line 4 has wrong number of columns.");
    WriteText(f.Folder.File("a.TEM"), "1\t2\t3\r\n");
    f.TEM->ImportFile(f.Folder.File("a.flo"));
    EXPECT_EQ(f.TEM->GetErrorMessage(), "Temperature line 0 has wrong number of columns.");
    // A field that is no number ends the reading, unlike a wrong number of columns: the good third
    // line is not reached, and only the first pair is kept.
    WriteText(f.Folder.File("a.TEM"), "1\t20\r\n2\tx\r\n3\t40\r\n");
    f.TEM->ImportFile(f.Folder.File("a.flo"));
    EXPECT_TRUE(f.TEM->GetIsLoaded());
    EXPECT_EQ(f.TEM->GetCount(), 1);
    EXPECT_EQ(f.TEM->GetErrorMessage(), "TatfFileTEM.ImportTEMFile(\"" + f.Folder.File("a.TEM") +
                                            "\") unexpected EConvertError exception: 'x' is not a valid floating point value");
    WriteText(f.Folder.File("a.TEM"), "");
    f.TEM->ImportFile(f.Folder.File("a.flo"));
    // An empty TEM file counts as loaded with no rows and raises no message, whereas an empty FLO
    // file is refused with "No data."
    EXPECT_TRUE(f.TEM->GetIsLoaded());
    EXPECT_EQ(f.TEM->GetCount(), 0);
    EXPECT_EQ(f.TEM->GetErrorMessage(), "");
    EXPECT_EQ(f.TEM->GetAsXML(), "<atfFileTEM/>");
}

TEST(AtfFileTEM, GoldenText) {
    LocaleScope scope("de_DE.UTF-8");
    TemFixture f;
    WriteText(f.Folder.File("a.TEM"), "Time\tTemp\r\n0\t95.5\r\n30.25\t60\r\n1e6\t-1.5e-7\r\n");
    f.TEM->ImportFile(f.Folder.File("a.flo"));
    // As with the FLO export, the extension is replaced: out.flo turns into out.tem.
    f.TEM->ExportFile(f.Folder.File("out.flo"));
    EXPECT_TRUE(TnTest::MatchesGolden(TnTest::ReadFile(f.Folder.File("out.tem")), TnTest::DataPath(__FILE__, "tem.golden.tem")));
    TemFixture notLoaded;
    notLoaded.TEM->ExportFile(notLoaded.Folder.File("x.tem"));
    EXPECT_FALSE(std::filesystem::exists(notLoaded.Folder.File("x.tem")));
}

// ---- IFF images and XML elements

TEST(AtfImages, ThousandthsKeptAndVKT1DownToThreeChannels) {
    TemFixture t;
    WriteText(t.Folder.File("a.TEM"), "0\t95.0004\r\n30\t60.25\r\n60\t72.1236\r\n");
    t.TEM->ImportFile(t.Folder.File("a.flo"));
    TatfFileTEM* back = Rtl::New<TatfFileTEM>();
    Rtl::Intf<IatfFileTEM> keep(static_cast<IatfFileTEM*>(back));
    back->ParseXML(Top(t.TEM->GetAsXML()).get());
    ASSERT_TRUE(back->GetIsLoaded());
    ASSERT_EQ(back->GetCount(), 3);
    const double times[] = {0, 30, 60};
    // The image holds thousandths, rounded to the nearest: 95.0004 comes back as 95.000 and
    // 72.1236 as 72.124. The source object itself keeps its full values.
    const double temperatures[] = {95.0, 60.25, 72.124};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->GetTimes()[i], times[i]);
        EXPECT_NEAR(back->GetTemperatures()[i], temperatures[i], 1e-12);
    }

    FloFixture f;
    f.Import("1\t0\t1\t1\t0\t60.0004\t1.0006\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\r\n");
    TatfFileFLO* flo = Rtl::New<TatfFileFLO>();
    Rtl::Intf<IatfFileFLO> keepFlo(static_cast<IatfFileFLO*>(flo));
    flo->ParseXML(Top(f.FLO->GetAsXML()).get());
    EXPECT_TRUE(flo->GetIsLoaded());
    EXPECT_EQ(flo->GetModel(), atfmVKT1);
    // The model survives as atfmVKT1, but only three of its six channels do, so the channel count
    // must not be derived from the model after reading XML. The gains shrink alike: the third of 7
    // to 12 is 9.
    EXPECT_EQ(flo->GetChannelCount(), 3);
    EXPECT_EQ(flo->GetCount(), 1);
    EXPECT_EQ(flo->GetCapacity(), 1);
    EXPECT_NEAR(flo->GetItem(0)[0], 1.001, 1e-12);
    EXPECT_NEAR(flo->GetTemperatures()[0], 60.0, 1e-12);
    EXPECT_EQ(flo->GetGains(2)[0], 9);
    EXPECT_EQ(flo->GetFileName(), f.FLO->GetFileName());
}

// The first GetAsXML writes "-a.iff" alone. The second moves that image to "-b.iff" and writes the
// new one to "-a.iff". The third replaces only "-a.iff".
TEST(AtfImages, SideFilesOverThreeCalls) {
    FloFixture f;
    f.Import(Row9(1, 0, 1, 1, 10));
    const std::string a = f.FLO->GetFileName() + "-a.iff";
    const std::string b = f.FLO->GetFileName() + "-b.iff";
    // Changes the first value in place and returns the image as it would be built now. That is the
    // same text a following GetAsXML writes to the side file.
    auto imageOf = [&](double value) {
        f.FLO->GetItem(0)[0] = value;
        return f.FLO->BuildImage();
    };
    imageOf(10);
    f.FLO->GetAsXML();
    const std::string first = TnTest::ReadFile(a);
    EXPECT_EQ(first, imageOf(10));
    EXPECT_FALSE(std::filesystem::exists(b));
    imageOf(20);
    f.FLO->GetAsXML();
    EXPECT_EQ(TnTest::ReadFile(b), first);
    EXPECT_EQ(TnTest::ReadFile(a), imageOf(20));
    imageOf(30);
    f.FLO->GetAsXML();
    // This is still the image for 10, not the one for 20: the second file keeps the first state
    // and does not follow one step behind.
    EXPECT_EQ(TnTest::ReadFile(b), first);
    EXPECT_EQ(TnTest::ReadFile(a), imageOf(30));

    // An object loaded from XML writes no side files, whatever its file name says.
    TnTest::TempFolder other;
    TatfFileFLO* loaded = Rtl::New<TatfFileFLO>();
    Rtl::Intf<IatfFileFLO> keep(static_cast<IatfFileFLO*>(loaded));
    // The file name inside the XML is turned to another, empty folder, so a side file written by
    // mistake would show up there.
    const std::string xml = Replace(f.FLO->GetAsXML(), f.FLO->GetFileName(), other.File("elsewhere.flo"));
    loaded->ParseXML(Top(xml).get());
    EXPECT_TRUE(loaded->GetIsLoaded());
    loaded->GetAsXML();
    EXPECT_FALSE(std::filesystem::exists(other.File("elsewhere.flo-a.iff")));
}

TEST(AtfImages, RefusedAndDamagedDataElements) {
    FloFixture f;
    f.Import(Row9(1, 0, 1, 1) + Row9(2, 0, 1, 1));
    const std::string xml = f.FLO->GetAsXML();
    TatfFileFLO* flo = Rtl::New<TatfFileFLO>();
    Rtl::Intf<IatfFileFLO> keep(static_cast<IatfFileFLO*>(flo));
    // These four elements are refused without an exception: the object is not loaded, but model
    // and file name are still taken from the XML.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"count=\"2\"", "count=\"two\""},
             {"count=\"2\"", "count=\"0\""},
             {"format=\"IFF\"", "format=\"XML\""},
             {"count=\"2\"", "count=\"2\" valid=\"false\""}}) {
        SCOPED_TRACE(to);
        flo->ParseXML(Top(Replace(xml, from, to)).get());
        EXPECT_FALSE(flo->GetIsLoaded());
        EXPECT_EQ(flo->GetModel(), atfmTN24);
        EXPECT_EQ(flo->GetFileName(), f.FLO->GetFileName());
    }
    // The image holds two rows. A count above that, or a negative one, throws, while 0 is merely
    // refused as in the table above.
    EXPECT_THROW(flo->ParseXML(Top(Replace(xml, "count=\"2\"", "count=\"3\"")).get()), BaseRuntime::EiffConvertError);
    EXPECT_THROW(flo->ParseXML(Top(Replace(xml, "count=\"2\"", "count=\"-1\"")).get()), BaseRuntime::EiffConvertError);
    // An empty element also clears the model left from the element read before.
    flo->ParseXML(Top("<atfFileFLO/>").get());
    EXPECT_FALSE(flo->GetIsLoaded());
    EXPECT_EQ(flo->GetModel(), atfmTNUnknown);

    // A TEM image whose arrays differ in length, and one of the wrong form type.
    using namespace BaseRuntime;
    // Builds a TEM element by hand from any arrays and form type, with the count fixed at 2, so
    // each call below breaks one rule of the image and keeps the others.
    auto imageXML = [](const char* formType, std::initializer_list<TtcDoubleArray> arrays) {
        Rtl::Intf<ItcIFF> form = CotcIFF::CreateInstance(formType);
        for (const TtcDoubleArray& a : arrays) {
            Rtl::Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
            chunk->WriteAsDoubleArray(a, 0);
            form->SetNextChunk(chunk.get());
        }
        return "<atfFileTEM><data count=\"2\" format=\"IFF\">" + form->GetChunk()->GetAsByte64() + "</data></atfFileTEM>";
    };
    TatfFileTEM* tem = Rtl::New<TatfFileTEM>();
    Rtl::Intf<IatfFileTEM> keepTem(static_cast<IatfFileTEM*>(tem));
    // The cases in turn: arrays of 2 and 3 values, arrays shorter than the count, a foreign form
    // type and a missing second array. The exception types differ, so a caller that catches only
    // one of them would let others pass.
    EXPECT_THROW(tem->ParseXML(Top(imageXML("FORMVTM0", {TtcDoubleArray{0, 30}, TtcDoubleArray{1, 2, 3}})).get()),
                 EiffConvertError);
    EXPECT_THROW(tem->ParseXML(Top(imageXML("FORMVTM0", {TtcDoubleArray{0}, TtcDoubleArray{1}})).get()),
                 EiffConvertError);
    EXPECT_THROW(tem->ParseXML(Top(imageXML("FORMVFL0", {TtcDoubleArray{0, 1}, TtcDoubleArray{1, 2}})).get()),
                 Rtl::EConvertError);
    EXPECT_THROW(tem->ParseXML(Top(imageXML("FORMVTM0", {TtcDoubleArray{0, 1}})).get()), EiffException);
    // Arrays longer than the count are accepted: the count stays 2, and the capacity is the length
    // of the arrays, 3.
    tem->ParseXML(Top(imageXML("FORMVTM0", {TtcDoubleArray{0, 1, 2}, TtcDoubleArray{1, 2, 3}})).get());
    EXPECT_TRUE(tem->GetIsLoaded());
    EXPECT_EQ(tem->GetCount(), 2);
    EXPECT_EQ(tem->GetCapacity(), 3);
}

// ---- The data set

struct SetFixture {
    TnTest::TempFolder Folder;
    TatfData* Data = Rtl::New<TatfData>();
    Rtl::Intf<IatfData> Keep{static_cast<IatfData*>(Data)};

    void Write(const std::string& name, const std::string& text) { WriteText(Folder.File(name), text); }
    // A complete run with four rows and two temperatures. The extensions are in capitals while
    // Import asks for run.flo, so each test that uses it also passes through the search for other
    // spellings.
    void Good() {
        Write("run.ABT", FullABT());
        Write("run.FLO", Row9(1, 0, 1, 1) + Row9(2, 0, 1, 1) + Row9(1, 0, 1, 2) + Row9(2, 0, 1, 2));
        Write("run.TEM", "0\t95\r\n30\t60\r\n");
    }
    void Import() { Data->ImportFile(Folder.File("run.flo")); }
};

TEST(AtfData, FailureTableAndMessageOrder) {
    {
        SetFixture s;
        s.Good();
        s.Import();
        EXPECT_TRUE(s.Data->GetIsValid());
        EXPECT_EQ(s.Data->GetErrorMessage(), "");
        EXPECT_EQ(s.Data->GetFileName(), s.Folder.File("run.flo"));
        EXPECT_EQ(s.Data->GetFileFLO()->GetCount(), 4);
        EXPECT_EQ(s.Data->GetFileTEM()->GetCount(), 2);
        EXPECT_EQ(s.Data->GetFileABT()->GetProtocol(), "Prot 1");
    }
    {
        // Missing ABT file: valid, its message first; a bad TEM line's message last.
        SetFixture s;
        s.Write("run.FLO", Row9(1, 0, 1, 1));
        s.Write("run.TMP", "0\t95\r\n1\t2\t3\r\n");
        s.Import();
        EXPECT_TRUE(s.Data->GetIsValid());
        // Messages are joined in the order ABT, FLO, TEM, with CRLF between them. Neither of these
        // two makes the set invalid.
        EXPECT_EQ(s.Data->GetErrorMessage(), "ABT file not found.\r\nTemperature line 1 has wrong number of columns.");
    }
    {
        SetFixture s;
        s.Good();
        // Without its FLO file the set is invalid even though the ABT file is good. The TEM part
        // is still tried, as its message shows.
        std::filesystem::remove(s.Folder.File("run.FLO"));
        std::filesystem::remove(s.Folder.File("run.TEM"));
        s.Import();
        EXPECT_FALSE(s.Data->GetIsValid());
        EXPECT_EQ(s.Data->GetErrorMessage(), "FLO file not found.\r\nTEM/TMP file not found.");
    }
    struct Case {
        const char* Name;
        std::string Text;
        std::string Message;
    };
    // Exceptions from the parts end up as messages here. The conversion error that a TFileABT lets
    // through becomes a fixed text, the range error keeps its own. A table with the wrong number
    // of columns needs no exception: the FLO part's message is passed on.
    const Case failures[] = {
        {"run.ABT", "^AnalysisDate: x\r\n", "Invalid floating point value in ABT file."},
        {"run.ABT", "^Samples:\r\nA\t1\t1e30\t1e30\r\n", "Range check error"},
        {"run.FLO", "1\t0\t1\t1\t0\t60\t1\t2\t3\t4\r\n", "\"<folder>/run.FLO\" has 10 columns. It must have either 9 or 12 columns."},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.Message);
        SetFixture s;
        s.Good();
        // Replaces one of the three good files, so the other two cannot be the cause of the
        // failure.
        s.Write(c.Name, c.Text);
        s.Import();
        EXPECT_FALSE(s.Data->GetIsValid());
        EXPECT_EQ(Replace(s.Data->GetErrorMessage(), s.Folder.Path().string(), "<folder>"), c.Message);
    }
}

TEST(AtfData, FilesOfAnySpellingAndExport) {
    SetFixture s;
    s.Write("run.abt", FullABT());
    s.Write("Run.Flo", Row9(1, 0, 1, 1));
    s.Write("RUN.tmp", "0\t95\r\n");
    s.Import();
    EXPECT_TRUE(s.Data->GetIsValid()) << s.Data->GetErrorMessage();
    EXPECT_EQ(s.Data->GetFileABT()->GetFileName(), s.Folder.File("run.abt"));
    // Each part keeps the name as spelled on disk, while the set itself keeps the path it was
    // given.
    EXPECT_EQ(s.Data->GetFileFLO()->GetFileName(), s.Folder.File("Run.Flo"));

    TnTest::TempFolder out;
    s.Data->ExportFile(out.File("copy.flo"));
    // Each part under its own name: the FLO rows never overwrite the ABT text.
    EXPECT_EQ(TnTest::ReadFile(out.File("copy.abt")).rfind("^Dilution-Volume:50", 0), 0u);
    EXPECT_EQ(TnTest::ReadFile(out.File("copy.flo")).rfind("1\t0\t1\t1\t30\t60.5", 0), 0u);
    EXPECT_EQ(TnTest::ReadFile(out.File("copy.tem")), "0\t95\r\n");

    // No files exist in this fixture, so the set is invalid and its export must create nothing.
    SetFixture invalid;
    invalid.Import();
    invalid.Data->ExportFile(out.File("none.flo"));
    EXPECT_FALSE(std::filesystem::exists(out.File("none.abt")));
    EXPECT_FALSE(std::filesystem::exists(out.File("none.flo")));
}

TEST(AtfData, XMLFormGoldenAndReadBack) {
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleScope scope(locale);
        SetFixture s;
        s.Good();
        // The write time must be set before the import, which copies it into the ABT part and so
        // into the golden XML.
        SetLocalMTime(s.Folder.File("run.ABT"), 2001, 3, 15, 12, 0, 0);
        s.Import();
        const std::string xml = s.Data->GetAsXML();
        const std::string folder = s.Folder.Path().string();
        EXPECT_TRUE(TnTest::MatchesGolden(Replace(xml, folder, "<folder>"), TnTest::DataPath(__FILE__, "atfdata.golden.xml")));
        EXPECT_TRUE(TnTest::MatchesGolden(Replace(s.Data->GetFileFLO()->GetAsXML(), folder, "<folder>"),
                                          TnTest::DataPath(__FILE__, "atffileflo.golden.xml")));
        EXPECT_TRUE(TnTest::MatchesGolden(Replace(s.Data->GetFileTEM()->GetAsXML(), folder, "<folder>"),
                                          TnTest::DataPath(__FILE__, "atffiletem.golden.xml")));
        EXPECT_TRUE(TnTest::MatchesGolden(TnTest::ReadFile(s.Folder.File("run.FLO-a.iff")),
                                          TnTest::DataPath(__FILE__, "atffileflo.golden.iff")));
        // The second side file exists only because the TEM part has written its XML twice by now,
        // once within the set's XML and once on its own just above. Without that separate call
        // there would be only "-a.iff".
        EXPECT_TRUE(TnTest::MatchesGolden(TnTest::ReadFile(s.Folder.File("run.TEM-b.iff")),
                                          TnTest::DataPath(__FILE__, "atffiletem.golden.iff")));
        // The XML has the order file name, ABT, TEM, FLO, which differs from the order of the
        // messages.
        EXPECT_NE(xml.find("</FileName><FileABT>"), std::string::npos);
        EXPECT_NE(xml.find("</FileABT>\r\n<atfFileTEM>"), std::string::npos);
        EXPECT_NE(xml.find("</atfFileTEM>\r\n<atfFileFLO>"), std::string::npos);
        EXPECT_NE(xml.find("</atfFileFLO>\r\n</atfData>"), std::string::npos);

        TatfData* back = Rtl::New<TatfData>();
        Rtl::Intf<IatfData> keep(static_cast<IatfData*>(back));
        back->ParseXML(xml);
        EXPECT_TRUE(back->GetIsValid());
        EXPECT_EQ(back->GetFileName(), s.Data->GetFileName());
        EXPECT_EQ(back->GetFileFLO()->GetCount(), 4);
        EXPECT_EQ(back->GetFileTEM()->GetCount(), 2);
        EXPECT_EQ(back->GetFileABT()->GetUserName(), "bob");
        EXPECT_EQ(back->GetAsXML(), xml);
    }
    TatfData* cleared = Rtl::New<TatfData>();
    Rtl::Intf<IatfData> keep(static_cast<IatfData*>(cleared));
    EXPECT_EQ(cleared->GetAsXML(), "<atfData valid=\"false\"/>");
    // A foreign root, an empty element, an empty text and a text that is no XML all leave the set
    // cleared, with no exception and no message.
    for (const char* text : {"<other><FileName>x</FileName></other>", "<atfData/>", "", "not xml <"}) {
        cleared->ParseXML(text);
        EXPECT_FALSE(cleared->GetIsValid());
        EXPECT_EQ(cleared->GetErrorMessage(), "");
        EXPECT_EQ(cleared->GetFileName(), "");
    }
    // Without its parts an "atfData" element is not valid.
    cleared->ParseXML("<atfData><FileName>x.flo</FileName></atfData>");
    EXPECT_FALSE(cleared->GetIsValid());
    // The file name is taken over even though the set stays invalid, so a name alone says nothing
    // about validity.
    EXPECT_EQ(cleared->GetFileName(), "x.flo");
}

// ---- SAM file

std::string SamText(int samples) {
    // Puts the carousel entry and the "^Samples:" section in front, since a SAM file without
    // either is not valid. The rows run "S1", 0, 1 up to the number asked for.
    std::string text = Lines({"^TN Carousel: C1", "^Samples:"});
    for (int i = 1; i <= samples; ++i) text += "S" + std::to_string(i) + "\t0\t" + std::to_string(i) + CRLF;
    return text + Lines({"^TessoraKitLot: LOT-9", "^ProbePrimer: PP", "^Twin.markMaster: TM", "^PlasmidControl: PC",
                         "^Units: copies"});
}

// Works like ImportABT: the object has its owner before the import can throw, and the raw pointer
// depends on the returned interface.
Rtl::Intf<ISAMFile> ImportSAM(const std::string& path, TSAMFile** object = nullptr) {
    TSAMFile* sam = Rtl::New<TSAMFile>();
    Rtl::Intf<ISAMFile> keep(static_cast<ISAMFile*>(sam));
    sam->ImportFile(path);
    if (object) *object = sam;
    return keep;
}

TEST(SAMFile, SectionsAndNumberedCarousels) {
    TnTest::TempFolder folder;
    struct Case {
        const char* Name;
        int Samples;
        bool Numbered;
    };
    // A numbered carousel needs 32 samples and a base name without anything but digits: 31 samples
    // fail, and so does the letter in 12a4. The empty base name of ".sam" has no character that
    // could fail, so it passes with an empty number.
    const Case cases[] = {{"1234.sam", 32, true}, {"1234.sam", 31, false}, {"12a4.sam", 32, false}, {".sam", 32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Samples));
        WriteText(folder.File(c.Name), SamText(c.Samples));
        TSAMFile* sam = nullptr;
        auto file = ImportSAM(folder.File(c.Name), &sam);
        EXPECT_TRUE(file->GetIsValid());
        EXPECT_TRUE(file->GetIsLoaded());
        EXPECT_TRUE(sam->GetSamplesSection());
        EXPECT_TRUE(sam->GetCarouselSet());
        EXPECT_EQ(file->GetSamples()->GetSize(), c.Samples);
        EXPECT_EQ(sam->GetSamplesText().rfind("^Samples:\r\nS1\t0\t1\r\n", 0), 0u);
        EXPECT_EQ(file->GetIsNumberedCarousel(), c.Numbered);
        EXPECT_EQ(file->GetCarouselNumber(), c.Numbered ? uAtfFileUtil::BaseNameOf(c.Name) : "");
        EXPECT_EQ(file->GetTessoraKitLot(), "LOT-9");
        EXPECT_EQ(file->GetProbePrimer(), "PP");
        EXPECT_EQ(file->GetTwinmarkMaster(), "TM");
        EXPECT_EQ(file->GetPlasmidControl(), "PC");
        EXPECT_EQ(file->GetUnits(), "copies");
    }
    // Without a carousel entry or a "^Samples:" section the file is loaded but not valid.
    WriteText(folder.File("5.sam"), Lines({"^Samples:", "A\t0\t1", "^Units: u"}));
    auto noCarousel = ImportSAM(folder.File("5.sam"));
    EXPECT_TRUE(noCarousel->GetIsLoaded());
    EXPECT_FALSE(noCarousel->GetIsValid());
    // The other conditions are met here, but "^Sample Data:" does not stand in for "^Samples:",
    // although both fill a sample list in an ABT file.
    WriteText(folder.File("6.sam"), Lines({"^TN Carousel: C", "^Sample Data:", "A\t1\tS\t0\t1\tn"}));
    EXPECT_FALSE(ImportSAM(folder.File("6.sam"))->GetIsValid());
    auto missing = ImportSAM(folder.File("none.sam"));
    EXPECT_FALSE(missing->GetIsValid());
    // The message speaks of an ABT file for SAM files too, but unlike a TFileABT the object is not
    // valid afterwards.
    EXPECT_EQ(missing->GetErrorMessage(), "ABT file not found.");
}

TEST(SAMFile, GoldenTextAndXML) {
    TnTest::TempFolder folder;
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleScope scope(locale);
        // The name consists of digits only, but with two samples the carousel is not a numbered
        // one.
        WriteText(folder.File("0042.sam"), SamText(2));
        SetLocalMTime(folder.File("0042.sam"), 2001, 3, 15, 12, 0, 0);
        auto file = ImportSAM(folder.File("0042.sam"));
        file->ExportFile(folder.File("out.sam"));
        EXPECT_TRUE(TnTest::MatchesGolden(TnTest::ReadFile(folder.File("out.sam")), TnTest::DataPath(__FILE__, "samfile.golden.sam")));
        SetLocalMTime(folder.File("out.sam"), 2001, 3, 15, 12, 0, 0);
        TSAMFile* sam = nullptr;
        auto keep = ImportSAM(folder.File("0042.sam"), &sam);
        const std::string xml = sam->GetAsXML();
        EXPECT_TRUE(TnTest::MatchesGolden(Replace(xml, folder.Path().string(), "<folder>"),
                                          TnTest::DataPath(__FILE__, "samfile.golden.xml")));
        TSAMFile* back = nullptr;
        // Importing a file that does not exist is just a short way to get an empty object for
        // ParseXML, which must replace the message and state left by the failure.
        auto keepBack = ImportSAM(folder.File("none.sam"), &back);
        back->ParseXML(Top(xml).get());
        EXPECT_TRUE(back->GetIsValid());
        EXPECT_EQ(back->GetTessoraKitLot(), "LOT-9");
        EXPECT_EQ(back->GetSamples()->GetSize(), 2);
        // The samples come back as a list, but the raw text of their section does not.
        EXPECT_EQ(back->GetSamplesText(), "");
        EXPECT_FALSE(back->GetIsNumberedCarousel());
    }
    TSAMFile* sam = nullptr;
    auto keep = ImportSAM(folder.File("none.sam"), &sam);
    EXPECT_EQ(sam->GetAsXML(), "<FileSAM valid=\"false\"/>");
    // Read from XML, a single element is enough for a valid object, without the carousel and
    // samples that an imported SAM file must have. Elements that are missing stay empty.
    sam->ParseXML(Top("<FileSAM><Units>u</Units></FileSAM>").get());
    EXPECT_TRUE(sam->GetIsValid());
    EXPECT_EQ(sam->GetTessoraKitLot(), "");
    EXPECT_EQ(sam->GetUnits(), "u");
}

} // namespace AtfFilesTests
