// The trace export on real files: separators by the target's extension, fields unchanged, joined messages,
// the summary line and the progress calls.
#include "platform/testsupport/TempFolder.h"
#include "service/framework/trace/TraceExport.h"
#include "service/framework/trace/TraceGeneral.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace TraceKit;

namespace {

// One exporter and one source file serve each test; Export.FileName names the trace read, while
// the target is passed to each export call.
class TraceExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Export.FileName = Temp.File("trace.trc");
        ASSERT_TRUE(CreateTraceFile(File, Export.FileName, 100));
    }
    // The default date 46000.5 is noon on 2025/12/09: the whole part counts days and .5 is half a
    // day.
    void Write(const std::string& text, int level = 3, Rtl::TDateTime date = 46000.5) {
        TTraceItem head;
        head.DateTime = date;
        head.MsgClass = 2;
        head.MsgType = 7;
        head.Level = StoredLevel(level);
        head.UserID = "op";
        head.TraceID = "T";
        head.CryptLevel = ekXOR;
        WriteTraceMessage(File, head, text);
    }
    std::vector<std::string> Lines(const std::string& file) {
        std::ifstream in(file);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    TnTest::TempFolder Temp;
    TTraceFile File;
    TTraceFileExport Export;
};

} // namespace

TEST_F(TraceExportTest, CsvInAnyCaseUsesCommasAndKeepsQuotes) {
    Write("say \"hi\", then\tgo");
    // At 150 characters this message takes two chunks but must come out as one line, so the export
    // returns 2.
    Write(std::string(150, 'w'));
    for (const char* target : {"out.csv", "out.CSV", "out.Csv"}) {
        TTraceFileExport e;
        e.FileName = Export.FileName;
        e.Description = "All items";
        EXPECT_EQ(e.ExportTrace(Temp.File(target), {}, nullptr), 2) << target;
        const auto lines = Lines(Temp.File(target));
        // Four lines are the heading, two messages and the summary; the messages run from oldest
        // to newest.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "\"Count\",\"Date/Time\",\"Trace Msg\",\"User ID\",\"App Id\",\"Computer ID\",\"Trace Id\","
                            "\"Msg Class\",\"Msg Type\",\"Trace Level\"");
        EXPECT_EQ(lines[1], "\"1\",\"2025/12/09 12:00:00\",\"say \"hi\", then go\",\"op\",\"\",\"\",\"T\",\"2\",\"7\",\"3\"");
        EXPECT_EQ(lines[2].substr(0, 33), "\"2\",\"2025/12/09 12:00:00\",\"wwwwww");
        EXPECT_NE(lines[2].find(std::string(150, 'w') + "\""), std::string::npos);
        // The summary takes the next number, 3, after two messages. Its three filled fields and
        // seven empty ones make up the ten columns of the heading.
        EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"RE("3","\d{4}/\d\d/\d\d \d\d:\d\d:\d\d","Exported from File:.*trace\.trc All items"(,""){7})RE")))
            << lines[3];
    }
    TTraceFileExport tab;
    tab.FileName = Export.FileName;
    EXPECT_EQ(tab.ExportTrace(Temp.File("out.txt"), {}, nullptr), 2);
    EXPECT_EQ(Lines(Temp.File("out.txt"))[0].substr(0, 20), "\"Count\"\t\"Date/Time\"\t");
    tab.FileName = Temp.File("missing.trc");
    // A source that cannot be read gives -1, which keeps it apart from an export of 0 messages.
    EXPECT_EQ(tab.ExportTrace(Temp.File("none.txt"), {}, nullptr), -1);
}

TEST_F(TraceExportTest, FilterAndEmptyList) {
    Write("low", 1);
    Write("high", 50);
    TTraceFilterProperties settings;
    settings.FilterActive = true;
    settings.TraceLevel = "40..60";
    // The range 40..60 lets level 50 through and holds back level 1, leaving heading, one message
    // and summary.
    EXPECT_EQ(Export.ExportTrace(Temp.File("f.txt"), settings, nullptr), 1);
    const auto lines = Lines(Temp.File("f.txt"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("\"high\""), std::string::npos);
    EXPECT_EQ(Export.ExportTraceFromList({}, Temp.File("empty.txt"), nullptr), 0);
    const auto empty = Lines(Temp.File("empty.txt"));
    // An empty list still makes a file with heading and summary, and the summary is then numbered
    // 1.
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[1].substr(0, 4), "\"1\"\t");
    EXPECT_EQ(Export.ExportTraceFromList({"x"}, Temp.File("no/such/folder.txt"), nullptr), 0);
    EXPECT_EQ(Export.ExportDateTimeStr(46000.5), "2025/12/09 12:00:00");
    // the copy read lies in a private folder that goes with the export
    const std::string tmp = Temp.File("tmp");
    std::filesystem::create_directory(tmp);
    const char* old = std::getenv("TMPDIR");
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    // Pointing TMPDIR at an empty folder makes leftovers visible: whatever the export puts there
    // must be gone when TraceToList returns.
    setenv("TMPDIR", tmp.c_str(), 1);
    std::vector<std::string> lines2;
    Export.TraceToList(Export.FileName, lines2);
    if (saved.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", saved.c_str(), 1);
    EXPECT_EQ(lines2.size(), 1u); // the filter of the export before stays with the exporter
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

TEST_F(TraceExportTest, ProgressAfterLines1And101And201) {
    std::vector<std::string> list(250, "\"line\"");
    std::vector<std::pair<int, std::string>> calls;
    const int n = Export.ExportTraceFromList(list, Temp.File("p.txt"), [&](int p, const std::string& s, bool&) {
        calls.emplace_back(p, s);
    });
    EXPECT_EQ(n, 250);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], std::make_pair(0, std::string("Export Tracelog: 1")));
    EXPECT_EQ(calls[1], std::make_pair(40, std::string("Export Tracelog: 101")));
    EXPECT_EQ(calls[2], std::make_pair(80, std::string("Export Tracelog: 201")));
    EXPECT_EQ(calls[3], std::make_pair(100, std::string("Export Tracelog: p.txt, 250 of 250 exported")));
    // 250 lines plus heading and summary.
    EXPECT_EQ(Lines(Temp.File("p.txt")).size(), 252u);
    // cancelling after line 101
    int seen = 0;
    Export.ExportTraceFromList(list, Temp.File("c.txt"), [&](int, const std::string&, bool& cancel) { cancel = ++seen == 2; });
    const auto lines = Lines(Temp.File("c.txt"));
    ASSERT_EQ(lines.size(), 103u);
    EXPECT_EQ(lines.back().substr(0, 6), "\"102\"\t");
}
