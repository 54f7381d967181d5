// Logs, their files and the log service: the application event log's XML document, records inserted before the
// closing root tag, archiving at the maximum size, reading a log file back.

#include "foundation/testsupport/FrameworkTesting.h"
#include "foundation/framework/errors/impErrorHandler.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Variant.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <fstream>
#include <sys/stat.h>

using namespace BaseRuntime;
using FrameworkTesting::TTempFolder;
using Rtl::Intf;

namespace {

// 2024-03-05 14:07:09.045
double FixedTime() { return Rtl::EncodeDate(2024, 3, 5) + Rtl::EncodeTime(14, 7, 9, 45); }

// Makes an event log set up to write XML to the given file as soon as an item is added, and to
// keep its items in memory as well. The maximum size of 1048576 bytes is 1024 * 1024, which the
// archiving test relies on.
Intf<INelkoEventLog> NewEventLog(const std::string& fileName) {
    // The class inherits INelkoLog twice, through TNelkoLog and through INelkoEventLog, so the
    // cast names the one interface the reference is to hold.
    Intf<INelkoEventLog> log(static_cast<INelkoEventLog*>(Rtl::New<TNelkoEventLog>(ApplicationEventLogName)));
    log->SetFilename(fileName);
    log->SetAutoSave(true);
    log->SetUseXMLWhenSaving(true);
    log->SetXMLRootElementName("ApplicationEventLog");
    log->SetMaxFileSize(1048576);
    log->SetUseInMemoryList(true);
    return log;
}

// An event with a fixed time, so that the file written from it can be compared byte for byte with
// a stored one.
Intf<INelkoAppEvent> Event(TEventAlertType type, const std::string& source, const std::string& description,
                           const std::string& category = "", std::int32_t eventType = 0) {
    auto* e = Rtl::New<TNelkoAppEvent>();
    // The time can only be set through the class, as the interface has no setter for it; hence the
    // plain pointer before the interface takes over.
    e->SetTimeAdded(FixedTime());
    Intf<INelkoAppEvent> event(static_cast<INelkoAppEvent*>(e));
    event->SetAlertType(type);
    event->SetSource(source);
    event->SetDescription(description);
    event->SetCategory(category);
    event->SetEventType(eventType);
    return event;
}

// An error entry with the same fixed time. Without an exception the copy is assigned from a null
// pointer and the category becomes "Error" instead of "Exception".
Intf<IErrorLogItemImpl> Entry(std::int32_t errorNo, TNelkoExceptionSeverity severity, const std::string& prefix,
                              std::exception_ptr e = nullptr) {
    auto* item = Rtl::New<TErrorLogItem>();
    item->SetTimeAdded(FixedTime());
    Intf<IErrorLogItemImpl> entry(static_cast<IErrorLogItemImpl*>(item));
    entry->SetErrorNo(errorNo);
    entry->SetSeverity(severity);
    entry->SetPrefix(prefix);
    entry->AssignExceptionCopy(e);
    entry->SetSource("Nelko Errorhandler");
    entry->SetCategory(e ? "Exception" : "Error");
    return entry;
}

bool WellFormed(const std::string& fileName) {
    // Without the recovery option libxml2 returns null for a document that is not well-formed. The
    // two flags only keep its messages off the test output.
    xmlDocPtr doc = xmlReadFile(fileName.c_str(), nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return false;
    // The parsed tree belongs to the caller and must be freed here.
    xmlFreeDoc(doc);
    return true;
}

// Gives each test a temporary folder and a known application title. The application object
// outlives the single test, so the old title is put back for the tests that follow.
class EventLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        OldTitle = Rtl::Application()->Title;
        Rtl::Application()->Title = "Thermion 7";
    }
    void TearDown() override { Rtl::Application()->Title = OldTitle; }
    TTempFolder Temp;
    std::string OldTitle;
};

} // namespace

// Checks the file after the first record and again after the fourth, so both the creation of the
// document and the insertion into an existing one are covered.
TEST_F(EventLogFile, TheFirstRecordCreatesTheWholeDocumentAndLaterOnesGoBeforeTheClosingTag) {
    const std::string file = Temp.File("VKT1_Eventlog.xml");
    Intf<INelkoEventLog> log = NewEventLog(file);
    log->Add(static_cast<INelkoLogItem*>(Event(atLog, "NelkoController", "Running").get()));
    EXPECT_EQ(TnTest::ReadFile(file), TnTest::ReadFile(TnTest::DataPath(__FILE__, "OneEvent_Eventlog.xml")));

    // A record with several lines goes into a CDATA section, markup in one line is escaped; an error entry with
    // number 0 has no ErrorNo, one without exception no Exception, an event of type 0 no EventType.
    log->Add(static_cast<INelkoLogItem*>(Event(atWarning, "Run", "first line\r\nsecond < line", "Runs", 42).get()));
    log->Add(static_cast<INelkoLogItem*>(Entry(0, NelkoES_Info, "a < b & c").get()));
    std::exception_ptr e = std::make_exception_ptr(ENelkoException("Lamp failed", 4711, NelkoES_Error, "Call service"));
    log->Add(static_cast<INelkoLogItem*>(Entry(4711, NelkoES_Error, "", e).get()));
    EXPECT_EQ(TnTest::ReadFile(file), TnTest::ReadFile(TnTest::DataPath(__FILE__, "FourRecords_Eventlog.xml")));
    EXPECT_TRUE(WellFormed(file));
    EXPECT_EQ(log->GetCount(), 4);

    // Another log object on the same file finds the closing tag itself.
    Intf<INelkoEventLog> second = NewEventLog(file);
    // This log has no closing text cached from an earlier append, unlike the first one, so it has
    // to work from the file's content.
    second->Add(static_cast<INelkoLogItem*>(Event(atError, "Other", "Fifth").get()));
    std::string text = TnTest::ReadFile(file);
    EXPECT_TRUE(WellFormed(file));
    // A missing record fails here too, since find then gives npos, the largest value. A missing
    // closing tag would pass this line but not the next one.
    EXPECT_LT(text.find("Fifth"), text.find("</ApplicationEventLog>"));
    // The closing tag has 22 characters and CR LF adds 2, so the last 24 show that nothing follows
    // the root element.
    EXPECT_EQ(text.substr(text.size() - 24), "</ApplicationEventLog>\r\n");
}

TEST_F(EventLogFile, AReadOnlyFileIsMadeWritableBeforeTheAppend) {
    const std::string file = Temp.File("ro.xml");
    Intf<INelkoEventLog> log = NewEventLog(file);
    log->Add(static_cast<INelkoLogItem*>(Event(atLog, "A", "one").get()));
    // Takes away every write permission between two appends of the same log.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    log->Add(static_cast<INelkoLogItem*>(Event(atLog, "A", "two").get()));
    EXPECT_NE(TnTest::ReadFile(file).find("two"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // A process running as root could append despite mode 0444, so the mode itself is checked as
    // well as the text.
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST_F(EventLogFile, ATextLogSeparatesItsItemsWithALineOfDashes) {
    const std::string file = Temp.File("plain.NelkoLog");
    Intf<INelkoLog> log(static_cast<INelkoLog*>(Rtl::New<TNelkoLog>("Plain")));
    log->SetFilename(file);
    log->SetAutoSave(true);
    Intf<INelkoLogItem> item = log->Add("hello");
    const std::string dashes(60, '-');
    // The string item's own text already ends in CR LF and the log adds another, so a blank line
    // follows each item.
    EXPECT_EQ(TnTest::ReadFile(file), dashes + "\r\n" + item->GetAsLogFileString() + "\r\n");
    // Searching backwards from position 0 can only match at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(item->GetAsLogFileString().rfind("Time: ", 0), 0u);
    EXPECT_NE(item->GetAsLogFileString().find("\r\nText: "), std::string::npos);
    // Without a list the item has no index.
    EXPECT_EQ(log->Add(item.get()), -1);
    EXPECT_EQ(log->GetCount(), 0);
}

TEST_F(EventLogFile, AFilterKeepsAnItemOutOfTheFileButNotOutOfTheList) {
    struct TFilter {
        // Receives each item before it is written to the file. The items of this test are all
        // application events, so the interface query succeeds.
        void Filter(INelkoLog*, INelkoLogItem* item, bool& include) {
            include = Supports<INelkoAppEvent>(item)->GetSource() != "secret";
        }
    } filter;
    const std::string file = Temp.File("filtered.xml");
    // The filter object is declared before the log and so is destroyed after it; the bound method
    // must not outlive its object.
    Intf<INelkoEventLog> log = NewEventLog(file);
    log->SetOnFilterFileItem(TFilterFileItemMethod::Bind<&TFilter::Filter>(&filter));
    log->Add(static_cast<INelkoLogItem*>(Event(atLog, "public", "kept").get()));
    // Index 1 shows that the refused item still took the second place in the list.
    EXPECT_EQ(log->Add(static_cast<INelkoLogItem*>(Event(atLog, "secret", "hidden").get())), 1);
    EXPECT_EQ(TnTest::ReadFile(file).find("hidden"), std::string::npos);
    EXPECT_EQ(log->GetCount(), 2);
}

TEST_F(EventLogFile, ArchivingMovesTheFileIntoTheCurrentFolderFromTheMaximumSizeOn) {
    TTempFolder elsewhere;
    // Archives go to the current folder, not to the folder of the log file, so the test works in a
    // second temporary folder to tell the two apart.
    FrameworkTesting::TCurrentFolder cwd(elsewhere.Path());
    const std::string file = Temp.File("Big_Eventlog.xml");
    Intf<INelkoEventLog> log = NewEventLog(file);
    const auto fill = [&](std::size_t size) {
        // The stream is a temporary and closes at the end of the statement, so the full size is on
        // disk before the log looks at it. Truncating makes the size exact each time.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, 'x');
    };
    // One byte below the maximum the file must stay; with 1048576 bytes, exactly the maximum, it
    // must move.
    fill(1048575);
    log->ArchiveLogFileIfNeeded();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
    fill(1048576);
    log->ArchiveLogFileIfNeeded();
    EXPECT_FALSE(std::filesystem::exists(file));
    std::vector<std::string> archives;
    for (auto& entry : std::filesystem::directory_iterator(elsewhere.Path()))
        archives.push_back(entry.path().filename().string());
    ASSERT_EQ(archives.size(), 1u);
    // Big_Eventlog_yyyymmdd_hhnn.xml
    EXPECT_EQ(archives[0].size(), std::string("Big_Eventlog_20240305_1407.xml").size());
    EXPECT_EQ(archives[0].rfind("Big_Eventlog_", 0), 0u);
    EXPECT_EQ(archives[0].substr(archives[0].size() - 4), ".xml");
    EXPECT_EQ(std::filesystem::file_size(elsewhere.File(archives[0])), 1048576u);
    // The next record starts a new document.
    log->Add(static_cast<INelkoLogItem*>(Event(atLog, "A", "fresh").get()));
    EXPECT_TRUE(WellFormed(file));
    // No maximum: never archived.
    log->SetMaxFileSize(0);
    // This is more than the earlier maximum of 1048576, so only the setting of 0 keeps the file in
    // place.
    fill(2000000);
    log->ArchiveLogFileIfNeeded();
    EXPECT_TRUE(std::filesystem::exists(file));
}

namespace {
// A log whose clock is told what time it is.
class TClockedLog : public TNelkoEventLog {
    TN_CLASS(TClockedLog, TNelkoEventLog)
public:
    // The answers in the order of the calls; the last one is repeated once they are used up.
    std::vector<double> Times;
    // Counts the calls, so a test can tell how often the log had to ask for the time.
    int Asked = 0;

protected:
    double CurrentTime() override {
        ++Asked;
        // With three times, calls 1 to 3 get entries 0 to 2 and a fourth gets entry 2 again. The
        // empty list is handled first because its size minus 1 would wrap around.
        return Times.empty() ? Rtl::Now() : Times[std::min<std::size_t>(static_cast<std::size_t>(Asked - 1), Times.size() - 1)];
    }
};
} // namespace

TEST_F(EventLogFile, ASecondArchivingInTheSameMinuteWaitsForTheNextOne) {
    TTempFolder elsewhere;
    FrameworkTesting::TCurrentFolder cwd(elsewhere.Path());
    const std::string file = Temp.File("Run.xml");
    // The plain pointer gives access to the clock and is valid as long as the interface reference
    // below holds the log.
    auto* clocked = Rtl::New<TClockedLog>();
    Intf<INelkoEventLog> log(static_cast<INelkoEventLog*>(clocked));
    log->SetFilename(file);
    // Both texts reach this size, with 13 and 14 bytes, so each call archives.
    log->SetMaxFileSize(10);
    const double noon = Rtl::EncodeDate(2024, 3, 5) + Rtl::EncodeTime(12, 0, 30, 0);
    // A day is 1 and has 1440 minutes, so the third time is 12:01:30. The first archiving takes
    // 12:00; the second is told 12:00 again, finds that name in use, asks once more and gets
    // 12:01, which makes three calls.
    clocked->Times = {noon, noon, noon + 1.0 / 1440};
    std::ofstream(file) << "first archive";
    log->ArchiveLogFileIfNeeded();
    std::ofstream(file) << "second archive";
    log->ArchiveLogFileIfNeeded();
    EXPECT_EQ(TnTest::ReadFile(elsewhere.File("Run_20240305_1200.xml")), "first archive");
    EXPECT_EQ(TnTest::ReadFile(elsewhere.File("Run_20240305_1201.xml")), "second archive");
    EXPECT_EQ(clocked->Asked, 3);
}

TEST_F(EventLogFile, LoadingGivesBackTheRecordsWithTheirSeverities) {
    Intf<INelkoEventLog> log = NewEventLog(Temp.File("unused.xml"));
    log->SetAutoSave(true);
    log->LoadFromFile(TnTest::DataPath(__FILE__, "EverySeverity_Eventlog.xml"));
    // Loading neither writes nor publishes, and both settings come back.
    EXPECT_FALSE(std::filesystem::exists(Temp.File("unused.xml")));
    EXPECT_TRUE(log->GetAutoSave());
    ASSERT_EQ(log->GetCount(), 6);
    // One severity for each record, in the order of the file.
    const TNelkoExceptionSeverity expected[] = {NelkoES_Unknown, NelkoES_Info, NelkoES_Warning,
                                                NelkoES_Error,   NelkoES_Info, NelkoES_Unknown};
    for (int i = 0; i < 6; ++i) {
        Intf<IErrorLogItem> entry = Supports<IErrorLogItem>(log->GetItems(i));
        // Must be an assertion that ends the test, because the next line uses the entry; the index
        // in the message tells which record was of another kind.
        ASSERT_TRUE(entry) << i;
        EXPECT_EQ(entry->GetSeverity(), expected[i]) << i;
    }
    Intf<IErrorLogItem> first = Supports<IErrorLogItem>(log->GetItems(0));
    EXPECT_EQ(first->GetErrorNo(), 100);
    EXPECT_EQ(first->GetAlertType(), atError);
    EXPECT_EQ(first->GetSource(), "Nelko Errorhandler");
    EXPECT_EQ(first->GetUsername(), "operator");
    // The user message, where there is one, replaces the description as the entry's message; line feeds become
    // CR LF.
    EXPECT_EQ(first->GetErrorMessage(), "Please check the lid.\r\nThen try again.");
    EXPECT_EQ(first->GetCallstack(), "Exception \"EInOutError\" raised in thread 00001A2B");
    // The file holds only text about the exception, so there is no exception object to give back.
    EXPECT_FALSE(first->GetExceptionCopy());
    // ParseRecordTime reads whole seconds only, so the comparison stops at the seconds.
    EXPECT_EQ(Rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", first->GetTimeAdded()), "2024-03-05 14:07:09");
    Intf<IErrorLogItem> info = Supports<IErrorLogItem>(log->GetItems(1));
    EXPECT_EQ(info->GetAlertType(), atInformation);
    // Without ErrorNo the number comes from EventType.
    EXPECT_EQ(Supports<IErrorLogItem>(log->GetItems(2))->GetErrorNo(), 77);
    // A plain event of the controller reads back as an entry with its description.
    Intf<IErrorLogItem> running = Supports<IErrorLogItem>(log->GetItems(5));
    EXPECT_EQ(running->GetDescription(), "Running");
    EXPECT_EQ(running->GetAlertType(), atLog);
}

TEST_F(EventLogFile, LoadingRefusesWhatItCannotRead) {
    Intf<INelkoEventLog> log = NewEventLog(Temp.File("missing.xml"));
    try {
        // An empty name stands for the log's own file, which was never written here; the message
        // therefore has to name that file.
        log->LoadFromFile("");
        // Reached only when nothing was thrown. FAIL records the failure and returns from the
        // test, so the handler below cannot swallow it.
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to load log entries from missing log file \"" + Temp.File("missing.xml") + "\"!");
    }
    // The file has to exist, or the load would be refused as missing before its format matters.
    std::ofstream(Temp.File("flat.txt")) << "text";
    log->SetUseXMLWhenSaving(false);
    try {
        log->LoadFromFile(Temp.File("flat.txt"));
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Loading log entries from a flat text file is not currently supported.");
    }
    Intf<INelkoLog> unnamed(static_cast<INelkoLog*>(Rtl::New<TNelkoLog>("Nameless")));
    // A new log starts with a file named after the program, so the name and the extension both
    // have to be emptied to leave it without one.
    unnamed->SetJustName("");
    unnamed->SetFileExt("");
    unnamed->SetAutoSave(true);
    try {
        unnamed->LoadFromFile("");
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Attempted to load the \"Nameless\" log without setting or providing a filename!");
    }
    try {
        // Saving automatically makes Add need a file, so the missing name already shows here.
        unnamed->Add("x");
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Attempted to save the \"Nameless\" log without first providing a filename!");
    }
    // The failed load must leave the setting as it was before.
    EXPECT_TRUE(unnamed->GetAutoSave());
}

TEST(LogItems, VerboseAndTimeStringsPutTheTimeInFront) {
    Intf<INelkoLogItem> text(static_cast<INelkoLogItem*>(Rtl::New<TStringLogItem>("hello")));
    EXPECT_EQ(text->GetAsString(), "hello");
    // The form of the date-time text is left open; only the last 7 characters, ": hello", are
    // compared.
    EXPECT_EQ(text->GetAsTimeString().substr(text->GetAsTimeString().size() - 7), ": hello");
    EXPECT_EQ(TNelkoLogItem::RecordTimeText(FixedTime()), "2024.03.05 14:07:09:45");
    EXPECT_EQ(TNelkoLogItem::RecordTimeText(Rtl::EncodeDate(2024, 3, 5) + Rtl::EncodeTime(1, 2, 3, 4)),
              "2024.03.05 01:02:03:04");
    EXPECT_EQ(TNelkoLogItem::RecordTimeText(Rtl::EncodeDate(2024, 3, 5) + Rtl::EncodeTime(1, 2, 3, 456)),
              "2024.03.05 01:02:03:456");
    Intf<INelkoAppEvent> event = Event(atWarning, "S", "D");
    EXPECT_EQ(event->GetAlertTypeString(), "Warning");
    // A plain object without an interface reference to hold it, so it is freed by hand at the end.
    Rtl::TStringList* lines = Rtl::New<Rtl::TStringList>();
    Intf<INelkoLog> log(static_cast<INelkoLog*>(Rtl::New<TNelkoLog>("L")));
    log->SetUseInMemoryList(true);
    // Automatic saving is off by default, so these items reach the list but no file.
    log->Add("one");
    log->Add("two");
    log->SaveToStrings(lines);
    ASSERT_EQ(lines->Count(), 2);
    EXPECT_EQ(lines->Strings(1).substr(lines->Strings(1).size() - 5), ": two");
    log->Clear();
    EXPECT_EQ(log->GetCount(), 0);
    lines->Free();
}

TEST(LogService, OwnsLogsByNameAndMakesThemByClassName) {
    Intf<ILogService> service(static_cast<ILogService*>(Rtl::New<TLogService>()));
    EXPECT_EQ(service->GetVersionDescription(), "Nelko Logging service");
    Intf<INelkoLog> plain = service->CreateLog("Plain", "");
    // No log has this name yet, so the request creates one of the given class.
    Intf<INelkoLog> events = service->RequestLog(ApplicationEventLogName, NelkoEventLogClassname);
    EXPECT_TRUE(Supports<INelkoEventLog>(events));
    EXPECT_FALSE(Supports<INelkoEventLog>(plain));
    EXPECT_EQ(events->GetName(), ApplicationEventLogName);
    // An existing log is returned as it is, and the class name, here empty, plays no part.
    EXPECT_EQ(service->RequestLog(ApplicationEventLogName, "").get(), events.get());
    EXPECT_EQ(service->GetLogCount(), 2);
    // Names are compared without regard to case.
    EXPECT_EQ(service->IndexOf("plain"), service->IndexOf("Plain"));
    EXPECT_THROW(service->CreateLog("Plain", ""), Rtl::EStringListError);
    try {
        // A class that exists but is no log gets its own message, while an unknown name further
        // down raises EClassNotFound.
        service->CreateLog("Odd", "TLogService");
        FAIL();
    } catch (const EInvalidArgument& e) {
        EXPECT_EQ(e.Message(), "Log classes must descend from TNelkoLog");
    }
    EXPECT_THROW(service->CreateLog("Odd", "TNoSuchClass"), Rtl::EClassNotFound);
    // The refused names must not have left an entry behind.
    EXPECT_EQ(service->GetLogCount(), 2);
    // "Plain" was created first yet has index 1, after "Application Event Log", because the list
    // is sorted by name. Deleting it again finds nothing and gives -1.
    EXPECT_EQ(service->DeleteLog("Plain"), 1);
    EXPECT_EQ(service->DeleteLog("Plain"), -1);
    EXPECT_FALSE(service->GetLogByName("Plain"));
    // Events of a class that is no application event are refused.
    Intf<INelkoEventLog> log = Supports<INelkoEventLog>(events);
    try {
        log->CreateEvent(atLog, "s", "d", "c", 1, &TStringLogItem::StaticClass());
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(),
                  "Called CreateEvent with a log item class (TStringLogItem) that doesn't implement INelkoAppEvent!");
    }
    // An error entry implements INelkoAppEvent too, so the event log can make one and fill in the
    // same five values.
    Intf<INelkoAppEvent> made = log->CreateEvent(atError, "s", "d", "c", 5, &TErrorLogItem::StaticClass());
    EXPECT_TRUE(Supports<IErrorLogItem>(made));
    EXPECT_EQ(made->GetEventType(), 5);
    EXPECT_EQ(made->GetAlertType(), atError);
}

TEST(LogService, ShuttingDownArchivesEveryLogThatHasReachedItsSize) {
    TTempFolder temp;
    FrameworkTesting::TCurrentFolder cwd(temp.Path());
    Intf<ILogService> service(static_cast<ILogService*>(Rtl::New<TLogService>()));
    Intf<INelkoLog> big = service->CreateLog("Big", "");
    // The file lies in a subfolder so that its archive, which goes to the current folder, can be
    // told from the original.
    big->SetFilename(temp.File("sub/big.log"));
    big->SetMaxFileSize(4);
    Intf<INelkoLog> small = service->CreateLog("Small", "");
    small->SetFilename(temp.File("small.log"));
    small->SetMaxFileSize(100);
    std::filesystem::create_directory(temp.Path() / "sub");
    // Five bytes are over this log's maximum of 4 but well below the 100 of the other, so only one
    // of the two files may move.
    std::ofstream(temp.File("sub/big.log")) << "12345";
    std::ofstream(temp.File("small.log")) << "12345";
    service->StartUp();
    service->Shutdown();
    EXPECT_FALSE(std::filesystem::exists(temp.File("sub/big.log")));
    EXPECT_TRUE(std::filesystem::exists(temp.File("small.log")));
    int archives = 0;
    // Looks at the top folder only and counts names starting with "big_", which neither small.log
    // nor the subfolder matches.
    for (auto& entry : std::filesystem::directory_iterator(temp.Path()))
        if (entry.path().filename().string().rfind("big_", 0) == 0) ++archives;
    EXPECT_EQ(archives, 1);
}
