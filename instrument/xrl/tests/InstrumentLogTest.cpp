// Instrument loggers and their file handlers: logger names, formatting, the ring of numbered files, the size
// limit at opening, preserved error files, draining on deactivation and a log file used by one handler only.

#include "instrument/xrl/impZTLog.h"
#include "instrument/xrl/impZTLoggerFactory.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace InstrumentLogTests {

using namespace DeviceModel;
using namespace DeviceModel::intZTLog;
using impZTLoggerFactory::TLoggerFactory;
namespace fs = std::filesystem;

// Short idle times for the handler threads of these tests, the log folder in a temporary folder.
struct TLogFixture : ::testing::Test {
    // GoogleTest builds a fixture object for each test, so a test starts with an empty folder and
    // Files() lists nothing that another test left behind.
    TnTest::TempFolder Temp;
    void SetUp() override {
        // The arguments are the idle wait and the idle sleep in milliseconds. Draining at
        // deactivation goes through the handler thread, so short times keep the many
        // open-and-close cycles quick.
        impZTLog::TLogHandler::SetIdleTimes(20, 5);
        SetLogFolder(Temp.Path().string());
    }
    void TearDown() override {
        // Folder and idle times are set for the process, not for one logger. Without putting both
        // back, later tests in the same program would run with these values and with a folder that
        // is gone.
        SetLogFolder("");
        impZTLog::TLogHandler::SetIdleTimes(impZTLog::TLogHandler::DefaultIdleWaitMs,
                                            impZTLog::TLogHandler::DefaultIdleSleepMs);
    }
    std::string File(const std::string& name) { return Temp.File(name); }
    // The directory iterator promises no order, so the names are sorted before a test compares
    // them with a literal list or takes the first one.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Temp.Path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file of the given size, written the given number of seconds in the past.
    void Make(const std::string& name, std::size_t size, int secondsAgo) {
        // The unnamed stream closes at the end of this statement. The time must be set after that,
        // since a write at closing would replace the back-dated time by the present one.
        std::ofstream(File(name), std::ios::binary) << std::string(size, 'x');
        fs::last_write_time(File(name), fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    }
    // Binary mode keeps the \r\n line ends that the tests look for. A file that can't be opened
    // gives an empty string, not an error.
    std::string Read(const std::string& name) {
        std::ifstream in(File(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Builds the handler directly so that a test can choose the number of files and the size
    // limit. Those from CreateLogger come with 10 files of 1048576 bytes.
    Rtl::Intf<ILogHandler> Handler(const std::string& name, int count, int size) {
        Rtl::Intf<ILogHandler> h(Rtl::New<impZTLog::TFileHandler>(Temp.Path().string(), name, count, size));
        h->SetFormatter(LogManager()->FindFormatter("SimpleFormatter").get());
        return h;
    }
    // One line through a new logger on a handler of its own, then closed.
    std::string WriteOnce(const std::string& name, int count, int size) {
        // The file is chosen when the handler opens, so a new handler for each call makes one call
        // equal to one opening, and consecutive calls walk through the ring.
        auto handler = Handler(name, count, size);
        Rtl::Intf<ILogger> logger(Rtl::New<impZTLog::TLogger>(name, handler.get()));
        logger->SetActive(true);
        logger->Info("line");
        logger->SetActive(false);
        // Asked only after deactivation: the file is opened on the handler's thread, so before the
        // drain the choice might not have been made yet. The name stays readable after closing.
        return fs::path(dynamic_cast<impZTLog::TFileHandler*>(handler.get())->GetCurrentFile()).filename().string();
    }
};

TEST_F(TLogFixture, LoggerNamesFormattersAndManager) {
    std::string type, name;
    // The split is at the last dot and the result is that dot's position counted from 1:
    // "Instrument" has 10 characters, the dot is 11, "VKT" ends at 14 and the second dot is 15.
    EXPECT_EQ(impZTLoggerFactory::ParseLoggerName("Instrument.VKT.SN1", type, name), 15);
    EXPECT_EQ(type, "Instrument.VKT");
    EXPECT_EQ(name, "SN1");
    EXPECT_EQ(impZTLoggerFactory::ParseLoggerName("NoDot", type, name), 0);
    // Both strings still held the results of the first call, so this shows that a name without a
    // dot returns 0 and also clears the outputs.
    EXPECT_EQ(type + name, "");
    struct TCase {
        std::string LoggerName, Message;
    };
    // The type is checked before the name. "Instrument.VKT.../evil" splits at its third
    // consecutive dot into the type "Instrument.VKT.." and the name "/evil", and the type is what
    // gets reported. With a good type, a slash or backslash in the name is refused, because the
    // name becomes part of a file name.
    const std::vector<TCase> refused = {
        {"NoDot", "CreateLogger: Invalid LoggerName NoDot!"},
        {"Instrument.VKT", "CreateLogger: Invalid log type Instrument!"},
        {"Other.VKT.SN1", "CreateLogger: Invalid log type Other.VKT!"},
        {"Instrument.VKT.../evil", "CreateLogger: Invalid log type Instrument.VKT..!"},
        {"Instrument.VKT.a/b", "CreateLogger: Invalid LoggerName Instrument.VKT.a/b!"},
        {"Instrument.VKT.a\\b", "CreateLogger: Invalid LoggerName Instrument.VKT.a\\b!"},
    };
    for (const auto& k : refused)
        EXPECT_EQ(TnTest::MessageOf<EZTLog>([&] { LogManager()->CreateLogger(k.LoggerName); }), k.Message);
    // The spelling counts: the same word in lower case is not accepted for "SimpleFormatter".
    EXPECT_EQ(TnTest::MessageOf<EZTLog>([] { TLoggerFactory::CreateFormatter("simpleformatter"); }),
              "CreateFormatter: Invalid formatter requested: simpleformatter!");
    auto a = LogManager()->CreateLogger("Instrument.VKT.SN1");
    auto b = LogManager()->CreateLogger("Instrument.VKT.SN1");
    // CreateLogger makes a new object for each call, even for the same name. RequestLogger below
    // hands out the same object again, so code that wants to share a logger has to use that one.
    EXPECT_NE(a.get(), b.get());
    EXPECT_FALSE(a->GetActive());
    EXPECT_EQ(a->GetName(), "SN1");
    auto* manager = dynamic_cast<impZTLog::TLogManager*>(LogManager().get());
    auto r1 = manager->RequestLogger("Instrument.VKT.SNR");
    EXPECT_EQ(manager->RequestLogger("Instrument.VKT.SNR").get(), r1.get());
    // An empty name is answered with null and no exception, while a name that can't be split
    // throws. Callers of RequestLogger have to expect both.
    EXPECT_FALSE(manager->RequestLogger(""));
    EXPECT_EQ(TnTest::MessageOf<EZTLog>([&] { manager->RequestLogger("bad"); }),
              "RequestLogger: Invalid logger name requested bad!");
    EXPECT_EQ(TnTest::MessageOf<EZTLog>([&] { a->SetName("x/y"); }), "SetName: Invalid logger name x/y!");
    // Logging to an inactive logger is a programming error and raises an assertion; the line is
    // not dropped silently. A logger has to be activated before its first line.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { a->Info("x"); }),
              "Can't log events while the logger is inactive!");
    auto* handler = dynamic_cast<impZTLog::TFileHandler*>(dynamic_cast<impZTLog::TLogger*>(a.get())->GetHandler().get());
    EXPECT_EQ(handler->GetPath(), GetLogFolder());
    EXPECT_EQ(handler->GetFileCount(), 10);
    EXPECT_EQ(handler->GetFileSize(), 1048576);
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>(
                  [&] { Rtl::New<impZTLog::TFileHandler>(GetLogFolder(), "x", 101, 10); }),
              "101 exceeds the max file count of 100!");
    // Numbers start at 000, so a full ring of 100 files ends at 099 and 100 is already out of
    // range.
    EXPECT_EQ(TnTest::MessageOf<EZTLogHandler>([&] { handler->NumberedFile(100); }),
              "FileNumberAsStr: 100 is an invalid file number!");
    // No logger is activated in this test, so going back to the default folder here leaves no log
    // file in it.
    SetLogFolder("");
    EXPECT_NE(GetLogFolder().find("/Thermion7/Logs/"), std::string::npos);

    // The queue's own wait (500 ms, the handler's idle wait) applies to a time-out of 0.
    Rtl::Intf<ILogQueue> queue(Rtl::New<impZTLog::TLogQueue>());
    // Starts as false so that the true below must come from the call. A wait that runs out returns
    // null and sets the flag; one that finds an item sets it back to false.
    bool aborted = false;
    EXPECT_FALSE(queue->WaitForLogItem(aborted, 0));
    EXPECT_TRUE(aborted);
    EXPECT_EQ(impZTLog::TLogHandler::DefaultIdleWaitMs, 500);
    EXPECT_EQ(impZTLog::TLogHandler::DefaultIdleSleepMs, 200);
    Rtl::Intf<ILogItem> queued(Rtl::New<impZTLog::TLogItem>("queued"));
    queue->AddLogItem(queued.get());
    EXPECT_FALSE(queue->IsEmpty());
    // The queue returns the very object that was added, not a copy, and takes it out, so the queue
    // is empty afterwards.
    EXPECT_EQ(queue->WaitForLogItem(aborted, 10).get(), queued.get());
    EXPECT_FALSE(aborted);
    EXPECT_TRUE(queue->IsEmpty());

    Rtl::Intf<ILogItem> item(Rtl::New<impZTLog::TLogItem>("hello"));
    // The whole part counts days and the fraction is the part of the day, so .5 is noon. No level
    // was set, which the formatter prints as "none".
    item->SetDateTime(45000.5); // 2023-03-15 12:00:00
    const auto formatter = LogManager()->FindFormatter("SimpleFormatter");
    EXPECT_EQ(formatter->Format(item.get()), "LogTime: 03/15/2023 12:00:00\tLevel: none\thello");
    // At a fraction of 0 the text has the date alone, without 00:00:00. Anything that reads these
    // lines back must accept both forms.
    item->SetDateTime(45000.0);
    item->SetLevel("Info");
    EXPECT_EQ(formatter->Format(item.get()), "LogTime: 03/15/2023\tLevel: Info\thello");
}

TEST_F(TLogFixture, LinesEventHandlersAndDrainingOnDeactivation) {
    auto logger = LogManager()->CreateLogger("Instrument.VKT.SN2");
    struct TSeen {
        // Needs no lock: the logger calls its event handlers on the thread that logs, which here
        // is the test's own.
        std::vector<std::string> Messages;
        void Call(ILogItem* item) { Messages.push_back(item->GetMsg()); }
    } seen;
    const auto method = TLogEventMethod::Bind<&TSeen::Call>(&seen);
    logger->AddLogEventHandler(method);
    EXPECT_TRUE(logger->HandlerExists(method));
    // A method can be attached once only, so one line can't reach the same receiver twice.
    EXPECT_THROW(logger->AddLogEventHandler(method), BaseRuntime::EInvalidArgument);
    logger->SetActive(true);
    // Repeating the state a logger already has must change nothing, here and at deactivation
    // below. The exact counts further down would show lines written twice or lost.
    logger->SetActive(true);
    logger->Info("first");
    logger->Warning("second");
    logger->Log("third", std::string("Custom"));
    logger->Entering("TClass", "Method", "m");
    logger->Exiting("TClass", "Method", "m");
    // The cast picks the overload that takes a level object, next to the one above that takes the
    // level's name. 500 lines give the queue a backlog that deactivation has to work off.
    for (int i = 0; i < 500; ++i) logger->Log("bulk " + std::to_string(i), static_cast<ILogLevel*>(nullptr));
    logger->Flush();
    logger->SetActive(false); // every queued line is written before the file closes
    logger->SetActive(false);
    // Three single lines, the Enter and Exit lines and 500 bulk lines make 505. The flush is not
    // counted as an event.
    EXPECT_EQ(seen.Messages.size(), 505u);
    // The binding holds the address of seen, which is declared after the logger and so is
    // destroyed before it. Removing it leaves the logger without a pointer to a dead object.
    logger->RemoveLogEventHandler(method);
    EXPECT_FALSE(logger->HandlerExists(method));
    // The file name is "Instr_", the logger name "SN2" and the number 000 run together, so the 2
    // belongs to the name.
    const std::string text = Read("Instr_SN2000.log");
    EXPECT_NE(text.find("\tLevel: Info\tfirst\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tLevel: Warning\tsecond\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tLevel: Custom\tthird\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tLevel: none\tEnter Method -\tClassName: TClass\tMethodName: Method\tMsg: m\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("Exit Method -\tClassName: TClass"), std::string::npos);
    EXPECT_NE(text.find("\tbulk 499\r\n"), std::string::npos);
    // The flush request must not show up as text in the log; the line count of 505 below confirms
    // that it added no line either.
    EXPECT_EQ(text.find("##IE_FLUSH##"), std::string::npos);
    std::size_t lines = 0;
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(lines, 505u);

    // Activated again: the ended handler thread is replaced by a clone, which appends.
    logger->SetActive(true);
    logger->Info("again");
    logger->SetActive(false);
    EXPECT_NE(Read("Instr_SN2000.log").find("\tagain\r\n"), std::string::npos);
    // Still one file: its 506 short lines are far below the limit of 1048576 bytes, so the second
    // opening had no reason to go on to 001.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Instr_SN2000.log"}));
}

TEST_F(TLogFixture, RingRotationAndTheSizeLimitAtOpening) {
    // An empty folder: 000.
    EXPECT_EQ(WriteOnce("A", 10, 100), "Instr_A000.log");
    // The newest file exactly at the limit is appended to; one byte more starts the next number.
    Make("Instr_B000.log", 100, 0);
    // The size is compared at opening, so this file ends up above its limit: 100 bytes plus the
    // new line.
    EXPECT_EQ(WriteOnce("B", 10, 100), "Instr_B000.log");
    Make("Instr_C000.log", 101, 0);
    EXPECT_EQ(WriteOnce("C", 10, 100), "Instr_C001.log");
    // All ten full, 009 the newest: 000 is made anew.
    for (int i = 0; i <= 9; ++i) Make("Instr_D00" + std::to_string(i) + ".log", 200, 100 - i * 4);
    // The ages run from 100 seconds for 000 down to 64 for 009. 009 is the newest and full, and
    // the number after 9 wraps to 0.
    EXPECT_EQ(WriteOnce("D", 10, 100), "Instr_D000.log");
    // One line is shorter than 200 bytes, so a smaller file proves that the old content was
    // discarded and not appended to.
    EXPECT_LT(Read("Instr_D000.log").size(), 200u);
    // After a wrap, 000 to 003 newer than 004 to 009: 003 with room is appended to ...
    for (int i = 0; i <= 9; ++i) Make("Instr_E00" + std::to_string(i) + ".log", i == 3 ? 10 : 200, i <= 3 ? 20 - i * 4 : 100 - i * 4);
    // 000 to 003 are 20, 16, 12 and 8 seconds old, 004 to 009 are 84 down to 64. The last write
    // time decides, not the highest number, so 003 is the current file, and its 10 bytes are
    // within the limit.
    EXPECT_EQ(WriteOnce("E", 10, 100), "Instr_E003.log");
    EXPECT_EQ(Read("Instr_E003.log").substr(0, 10), std::string(10, 'x'));
    // ... and a full 003 makes 004, the oldest of the ring, anew.
    for (int i = 0; i <= 9; ++i) Make("Instr_F00" + std::to_string(i) + ".log", 200, i <= 3 ? 20 - i * 4 : 100 - i * 4);
    // With the same ages, 003 is current but holds 200 bytes. The next number is 004, which at 84
    // seconds is also the oldest, so the wrap overwrites the oldest lines first.
    EXPECT_EQ(WriteOnce("F", 10, 100), "Instr_F004.log");
    EXPECT_LT(Read("Instr_F004.log").size(), 200u);
    // Rotation through the ring up to 009 and round to 000 with a limit of one line.
    for (int i = 0; i < 11; ++i) {
        // The eleventh round has i = 10, and 10 % 10 gives 000 again.
        const std::string expected = "Instr_G00" + std::to_string(i % 10) + ".log";
        EXPECT_EQ(WriteOnce("G", 10, 10), expected) << i;
        // Files written within milliseconds of each other could get the same time, and the newest
        // would be unclear. Back-dating in steps of 4 seconds, from 200 for the first to 160 for
        // the last, keeps the file just written the newest.
        fs::last_write_time(File(expected), fs::file_time_type::clock::now() - std::chrono::seconds(200 - i * 4));
    }
    // Matching files without a number start the ring at 000.
    Make("Instr_Habc.log", 10, 0);
    // The file with letters is the only match and also the newest, yet it gives no number to
    // continue from.
    EXPECT_EQ(WriteOnce("H", 10, 100), "Instr_H000.log");
}

TEST_F(TLogFixture, SaveFileRenamesTheFileAside) {
    auto handler = Handler("S", 10, 1000);
    Rtl::Intf<ILogger> logger(Rtl::New<impZTLog::TLogger>("S", handler.get()));
    logger->SetActive(true);
    logger->Info("before");
    // This level name works as a command: its message is not written, and the file is renamed when
    // it closes. Lines logged afterwards still go to the same file.
    logger->Log("preserve", std::string("SAVE_FILE"));
    logger->Info("after");
    logger->SetActive(false);
    auto files = Files();
    // One file in the folder means that it was renamed, not copied: no Instr_S000.log is left.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].substr(0, 12), "Instr_S000_2"); // the date follows
    // The time in the name differs from run to run, so only the length is compared with the
    // pattern.
    EXPECT_EQ(files[0].size(), std::string("Instr_S000_yyyymmdd_hhnnss.Errorlog").size());
    const std::string text = Read(files[0]);
    EXPECT_NE(text.find("\tbefore\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tafter\r\n"), std::string::npos);
    EXPECT_EQ(text.find("preserve"), std::string::npos);

    // Saving the current file: the handler thread closes it, renames it and opens the ring again.
    auto second = Handler("T", 10, 1000);
    Rtl::Intf<ILogger> other(Rtl::New<impZTLog::TLogger>("T", second.get()));
    other->SetActive(true);
    other->Info("one");
    // The request keeps its place among the lines: "one" leaves with the renamed file and "two"
    // goes to the new one. The renaming frees the number, so the ring begins at 000 again.
    Rtl::Supports<IFileHandler>(dynamic_cast<impZTLog::TLogger*>(other.get())->GetHandler())->SaveCurrentFile();
    other->Info("two");
    other->SetActive(false);
    std::vector<std::string> errorlogs, logs;
    for (const auto& f : Files()) (f.find(".Errorlog") != std::string::npos ? errorlogs : logs).push_back(f);
    // The two error files are the one from the first half of the test and the one just made for T.
    ASSERT_EQ(errorlogs.size() == 2 && logs.size() == 1, true);
    EXPECT_EQ(logs[0], "Instr_T000.log");
    EXPECT_NE(Read("Instr_T000.log").find("\ttwo\r\n"), std::string::npos);
    EXPECT_EQ(Read("Instr_T000.log").find("\tone\r\n"), std::string::npos);

    auto* fileHandler = dynamic_cast<impZTLog::TFileHandler*>(handler.get());
    // A switch in one direction: once a file is marked to be kept, nobody can withdraw that, and
    // trying throws.
    fileHandler->SetSaveFile(true);
    EXPECT_EQ(TnTest::MessageOf<EZTLogHandler>([&] { fileHandler->SetSaveFile(false); }),
              "SetSaveFile: SaveFile cannot be set to false once it is set to true!");
}

TEST_F(TLogFixture, ASecondHandlerOnTheSameFileIsRefused) {
    auto first = Handler("Twin", 10, 1000);
    Rtl::Intf<ILogger> a(Rtl::New<impZTLog::TLogger>("Twin", first.get()));
    a->SetActive(true);
    a->Info("first writer");
    a->Flush();
    // The first handler opens its file on its own thread. Without this wait of at most 400 times 5
    // ms, the second handler could get there first and the roles would be swapped.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 400 && !fs::exists(File("Instr_Twin000.log")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return fs::exists(File("Instr_Twin000.log"));
    }());
    // The file is visible as soon as it is created; the pause leaves the first thread time to
    // finish opening and write its line.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto second = Handler("Twin", 10, 1000);
    Rtl::Intf<ILogger> b(Rtl::New<impZTLog::TLogger>("Twin", second.get()));
    b->SetActive(true);
    // This call does not throw, although the file can't be opened: the failure happens on the
    // handler's thread, which stores the exception for the checks below.
    b->Info("second writer");
    b->Info("queued behind");
    b->SetActive(false); // its thread ended with the failure at the first line; the next stays queued
    // Deactivation has waited for the thread, so the result is settled. The test stops here if
    // there is none, because the next check reads the stored exception.
    ASSERT_TRUE(second->GetExceptionRaised());
    EXPECT_EQ(Rtl::DescribeException(second->GetExceptObj()).Message,
              "Failed to open log file \"" + File("Instr_Twin000.log") +
                  "\".\r\nA connected instrument is already using the log file!\r\n(A common cause is two "
                  "instruments in the database with the same machine ID.)");
    EXPECT_FALSE(second->GetLogQueue()->IsEmpty());
    a->SetActive(false);
    EXPECT_EQ(Read("Instr_Twin000.log").find("second writer"), std::string::npos);
    // Once the first has closed it, the file is free again.
    b->SetActive(true);
    // A handler that failed can be used again: activating the same logger once more starts it
    // anew, and nothing has to be rebuilt.
    b->Info("later");
    b->SetActive(false);
    EXPECT_NE(Read("Instr_Twin000.log").find("\tlater\r\n"), std::string::npos);
}

struct TRaisingHandler {
    void Call(ILogItem*) { throw EZTLog("handler failed"); }
};

TEST_F(TLogFixture, AnEventHandlerFailureReachesTheCallerAfterQueueing) {
    auto logger = LogManager()->CreateLogger("Instrument.VKT.SN3");
    TRaisingHandler raising;
    logger->AddLogEventHandler(TLogEventMethod::Bind<&TRaisingHandler::Call>(&raising));
    logger->SetActive(true);
    // Event handlers run inside Info, so their exception comes out of the logging call itself and
    // not on the handler's thread.
    EXPECT_EQ(TnTest::MessageOf<EZTLog>([&] { logger->Info("queued first"); }), "handler failed");
    logger->SetActive(false);
    // The line was queued before the event handlers were called. A caller that catches the
    // exception must not log the line again, or it would be written twice.
    EXPECT_NE(Read("Instr_SN3000.log").find("\tqueued first\r\n"), std::string::npos);
}

TEST_F(TLogFixture, HandlerWithoutNameNeverWrites) {
    auto handler = Handler("", 10, 100);
    Rtl::Intf<ILogger> logger(Rtl::New<impZTLog::TLogger>("", handler.get()));
    logger->SetActive(true);
    logger->Info("nowhere");
    logger->SetActive(false);
    // Activating, logging and draining all pass without an error, yet no file appears: the line is
    // lost without notice.
    EXPECT_TRUE(Files().empty());
    // A logger may be built without a handler; only activating it is refused.
    Rtl::Intf<ILogger> none(Rtl::New<impZTLog::TLogger>("x", nullptr));
    EXPECT_EQ(TnTest::MessageOf<EZTLogHandler>([&] { none->SetActive(true); }),
              "Can't activate the logger because there's no assigned handler object!");
}

} // namespace InstrumentLogTests
