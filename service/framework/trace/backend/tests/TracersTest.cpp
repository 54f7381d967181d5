// The application and instrument tracers on real files: the start entry in clear and the entries after it
// scrambled (application) or clear (instrument), a new location's new file, and four threads never interleaving.
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/testsupport/TraceRecords.h"
#include "service/framework/trace/TraceBuff.h"
#include "service/framework/trace/backend/Tracers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace TraceKit;
using TraceTest::FileRecords;
using namespace TraceBackend;

namespace {

// Moves the message bus into the test's own temporary folder, so that windows made by the tracers
// do not meet those of other processes. TearDown's empty name brings the default folder back, as
// the setting outlives the fixture.
class TracersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        SetBusFolder(Temp.File("bus"));
    }
    void TearDown() override { SetBusFolder(""); }
    TnTest::TempFolder Temp;
};

} // namespace

// Runs both tracers through the same steps, since they differ only in default file and encryption
// kind. The start entry has to be clear in both cases; only the entry after it shows the tracer's
// own kind.
TEST_F(TracersTest, StartEntryInClearThenTheWritersKind) {
    struct {
        bool Application;
        TEncryptKind After;
    } cases[] = {{true, ekXOR}, {false, ekNone}};
    for (const auto& c : cases) {
        std::unique_ptr<TTraceWriter> tracer(c.Application ? static_cast<TTraceWriter*>(new TApplicationTracer)
                                                           : new TInstrumentTracer);
        const std::string file = Temp.File(c.Application ? "app.log" : "instr.log");
        tracer->SetTraceFileLocation(file);
        tracer->AddTraceEntry(46000.5, "command sent", "IOSystem", 50);
        const auto records = FileRecords(file);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].CryptLevel, ekNone);
        EXPECT_EQ(records[0].Text, "application global trace created");
        EXPECT_EQ(records[0].TraceID, "no id defined");
        EXPECT_EQ(records[1].CryptLevel, c.After);
        // ClearChunk undoes the scrambling where there is any, so one expectation serves the XOR
        // and the clear case.
        EXPECT_EQ(ClearChunk(records[1]), "command sent");
        EXPECT_EQ(records[1].UserID, "qsllink Instrume"); // cut to 16 bytes
        EXPECT_EQ(records[1].Level, 50);
        EXPECT_EQ(records[1].TraceID, "IOSystem");
        EXPECT_EQ(tracer->Trace().GlobalTracePort, 5011);
        EXPECT_EQ(tracer->Trace().LocalTracePort, 5010);
        EXPECT_FALSE(tracer->Trace().GlobalTrace);
        EXPECT_EQ(tracer->Trace().GlobalTraceIP, "localhost");
    }
    // The registrars in Tracers.cpp run during static initialisation, so the classes are found by
    // name without any tracer having been made for it.
    EXPECT_EQ(Rtl::GetClass("TApplicationTracer"), &TApplicationTracer::StaticClass());
    EXPECT_EQ(Rtl::GetClass("TInstrumentTracer"), &TInstrumentTracer::StaticClass());
}

TEST_F(TracersTest, NewLocationGetsANewFileWithItsStartEntry) {
    TApplicationTracer tracer;
    EXPECT_EQ(TApplicationTracer::GetInstance(), &tracer);
    tracer.SetTraceFileLocation(Temp.File("first.log"));
    tracer.SetTraceFileLocation(Temp.File("second.log"));
    tracer.AddTraceEntry(46000.5, "x", "S", 1);
    // Each location change writes a start entry into the new file, so the first file keeps one
    // record and the second holds its start entry plus "x".
    EXPECT_EQ(FileRecords(Temp.File("first.log")).size(), 1u);
    const auto second = FileRecords(Temp.File("second.log"));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].Text, "application global trace created");
}

// Each thread writes its own letter, 'a' to 'd', so a chunk from another thread inside a message
// would show up as a mixed text.
TEST_F(TracersTest, FourThreadsNeverInterleave) {
    TInstrumentTracer tracer;
    const std::string file = Temp.File("threads.log");
    tracer.SetTraceFileLocation(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&tracer, t] {
            // At 250 characters a message needs several chunks, which is what gives threads a
            // chance to interleave if the lock did not cover the whole write.
            for (int i = 0; i < 50; ++i) tracer.AddTraceEntry(46000.5, std::string(250, static_cast<char>('a' + t)), "T", 1);
        });
    for (auto& th : threads) th.join();
    TTraceFile f;
    ASSERT_TRUE(f.Open(file, false, true));
    TTraceBuff buff;
    // Counts joined messages, not records: 4 threads times 50 entries, plus the start entry, makes
    // 201.
    EXPECT_EQ(buff.CountItems(f), 201);
    TDisplayTraceItem item;
    int whole = 0;
    // The start entry is shorter than 250 characters and is passed over; each remaining message
    // adds 1 only if all its characters equal its first, hence 200 below.
    for (bool ok = buff.GetFirstItem(f, item); ok; ok = buff.GetNextItem(f, item, 0)) {
        if (item.DisplayText.size() == 250)
            whole += item.DisplayText == std::string(250, item.DisplayText[0]);
    }
    EXPECT_EQ(whole, 200);
}

TEST_F(TracersTest, FirstEntryWithoutLocationStartsTheDefaultFileInTheCurrentFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    // The default file names are relative, so the current folder decides where they land. It
    // belongs to the whole process and is put back before the files are checked.
    std::filesystem::current_path(Temp.Path());
    {
        TInstrumentTracer instrument;
        TApplicationTracer application;
        // With no location set, AddTraceEntry itself calls InitTrace, so the file gets the start
        // entry first and "reply" second.
        instrument.AddTraceEntry(46000.5, "reply", "IOSystem", 50);
        application.AddTraceEntry(46000.5, "started", "App", 0);
        EXPECT_EQ(instrument.TraceFileLocation(), "InstrumentTrace_Default.log");
        EXPECT_EQ(instrument.Trace().FileName(), Temp.File("InstrumentTrace_Default.log")); // the full path
    }
    std::filesystem::current_path(before);
    const auto instrument = FileRecords(Temp.File("InstrumentTrace_Default.log"));
    ASSERT_EQ(instrument.size(), 2u);
    EXPECT_EQ(instrument[0].Text, "application global trace created");
    EXPECT_EQ(ClearChunk(instrument[1]), "reply");
    const auto application = FileRecords(Temp.File("ApplicationTrace_Default.log"));
    ASSERT_EQ(application.size(), 2u);
    EXPECT_EQ(application[1].CryptLevel, ekXOR);
}
