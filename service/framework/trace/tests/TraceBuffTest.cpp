// Whole messages out of real trace files: joined chunks from every direction, positions, counts, filters,
// the text search and the repair of a header that does not fit its file.
#include "platform/testsupport/TempFolder.h"
#include "service/framework/trace/TraceBuff.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

using namespace TraceKit;

namespace {

// Each test gets a fresh ring of 100 slots, small enough to wrap with few messages. A slot holds
// one chunk, so a long message uses several.
class TraceBuffTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CreateTraceFile(File, Temp.File("buff.trc"), 100)); }
    // Dates rise by a thousandth of a day per message. Odd messages are scrambled and even ones
    // clear, so every test with two or more writes reads both kinds.
    void Write(const std::string& text, int level = 1, const std::string& traceId = "T") {
        TTraceItem head;
        head.DateTime = 46000 + (++Written) / 1000.0;
        head.MsgClass = 2;
        head.Level = StoredLevel(level);
        head.TraceID = traceId;
        head.CryptLevel = Written % 2 ? ekXOR : ekNone;
        WriteTraceMessage(File, head, text);
    }
    std::string Text(int position) {
        TDisplayTraceItem item;
        return Buff.GetItem(File, item, position) ? item.DisplayText : "<none>";
    }

    TnTest::TempFolder Temp;
    TTraceFile File;
    TTraceBuff Buff;
    int Written = 0;
};

// Gives 203 characters, thus three chunks of 100, 100 and 3. Each has different content, so a lost
// or swapped chunk changes the joined text.
std::string Long(char c) { return std::string(100, c) + std::string(100, static_cast<char>(c + 1)) + "end"; }

} // namespace

TEST_F(TraceBuffTest, ThreeChunkMessageIsJoinedFromEveryDirection) {
    Write("before");
    Write(Long('a'));
    Write("after");
    TDisplayTraceItem item;
    ASSERT_TRUE(Buff.GetLastItem(File, item));
    EXPECT_EQ(item.DisplayText, "after");
    ASSERT_TRUE(Buff.GetPrevItem(File, item, 0));
    EXPECT_EQ(item.DisplayText, Long('a'));
    // After a joined message the current record is that of its head. Records count from 0 with two
    // header records first, so the head in slot 2 is record 3.
    EXPECT_EQ(Buff.CurrentRecord(), 3);
    ASSERT_TRUE(Buff.GetPrevItem(File, item, 0));
    EXPECT_EQ(item.DisplayText, "before");
    EXPECT_FALSE(Buff.GetPrevItem(File, item, 0));
    ASSERT_TRUE(Buff.GetFirstItem(File, item));
    EXPECT_EQ(item.DisplayText, "before");
    ASSERT_TRUE(Buff.GetNextItem(File, item, 0));
    EXPECT_EQ(item.DisplayText, Long('a'));
    ASSERT_TRUE(Buff.GetNextItem(File, item, 0));
    EXPECT_EQ(item.DisplayText, "after");
    EXPECT_FALSE(Buff.GetNextItem(File, item, 0));
    EXPECT_EQ(Buff.CountItems(File), 3);
    // Going from position 1 to 2 and back to 1 must give the same text, so reading a joined
    // message may not shift later positions.
    EXPECT_EQ(Text(1), Long('a'));
    EXPECT_EQ(Text(2), "before");
    EXPECT_EQ(Text(1), Long('a'));
    TTraceItem scrambled;
    scrambled.CryptLevel = ekXOR;
    scrambled.Text = SplitTraceText("after", ekXOR)[0];
    EXPECT_NE(scrambled.Text, "after");
    EXPECT_EQ(TTraceBuff::GetTraceText(scrambled), "after");
}

TEST_F(TraceBuffTest, ContinuationsOfAnOverwrittenHeadShowNowhere) {
    Write(Long('a')); // slots 1 to 3
    // Three chunks and 98 short messages need 101 slots, so m98 lands on slot 1. Slots 2 and 3
    // then hold continuations without a head, which must be neither shown nor counted; m1 in slot
    // 4 is the oldest message.
    for (int i = 1; i <= 98; ++i) Write("m" + std::to_string(i)); // the last one overwrites slot 1
    TTraceHeader h;
    ReadTraceHeader(File, h);
    ASSERT_TRUE(IsWrapped(h));
    TDisplayTraceItem item;
    ASSERT_TRUE(Buff.GetFirstItem(File, item));
    EXPECT_EQ(item.DisplayText, "m1");
    EXPECT_EQ(Buff.CountItems(File), 98);
    ASSERT_TRUE(Buff.GetLastItem(File, item));
    EXPECT_EQ(item.DisplayText, "m98");
    EXPECT_EQ(Text(97), "m1");
}

TEST_F(TraceBuffTest, WrappedRingCountsAndPositions) {
    // Of 150 messages the ring keeps the last 100, m51 to m150, so position p holds message 150 -
    // p: position 0 is m150 and position 99 is m51.
    for (int i = 1; i <= 150; ++i) Write("m" + std::to_string(i));
    EXPECT_EQ(Buff.CountItems(File), 100);
    EXPECT_EQ(Buff.GetLastCount(), 100);
    EXPECT_EQ(Text(99), "m51");
    EXPECT_EQ(Text(0), "m150");
    for (int p = 1; p < 99; ++p) EXPECT_EQ(Text(p), "m" + std::to_string(150 - p)) << p;
    // jumps both ways and the same position twice
    for (int p : {40, 10, 10, 70, 69, 3, 98}) EXPECT_EQ(Text(p), "m" + std::to_string(150 - p)) << p;
}

TEST_F(TraceBuffTest, DisplayFilterRejectingEverythingCountsZero) {
    for (int i = 1; i <= 5; ++i) Write("m" + std::to_string(i), i);
    TFilterObj filter;
    filter.SetFilterActive(true);
    filter.SetFilter("200", fiTraceLevel);
    // The buffer keeps the pointer, not a copy: changing the filter's levels further down affects
    // the next count without another SetFilter. The filter must therefore outlive its use by the
    // buffer.
    Buff.SetFilter(&filter);
    EXPECT_EQ(Buff.CountItems(File), 0);
    TDisplayTraceItem item;
    EXPECT_FALSE(Buff.GetItem(File, item, 0));
    EXPECT_TRUE(Buff.Filtered());
    EXPECT_FALSE(Buff.GetFirstItem(File, item));
    filter.SetFilter("2, 4", fiTraceLevel);
    EXPECT_EQ(Buff.CountItems(File), 2);
    // Positions count only messages that pass. With levels 2 and 4 let through, m4 is position 0
    // and m2 position 1, m5 and m3 being skipped.
    EXPECT_EQ(Text(0), "m4");
    EXPECT_EQ(Text(1), "m2");
    EXPECT_TRUE(Buff.Filtered());
    // an empty ring
    TTraceFile empty;
    ASSERT_TRUE(CreateTraceFile(empty, Temp.File("empty.trc")));
    EXPECT_EQ(Buff.CountItems(empty), 0);
    EXPECT_FALSE(Buff.GetLastItem(empty, item));
}

// The last argument starts the search anew at the newest message; false goes on from the previous
// hit towards older ones. The argument before it makes the search case-sensitive.
TEST_F(TraceBuffTest, SearchGoesOnWithOlderMessages) {
    Write("first ALARM raised");
    Write("quiet");
    Write(std::string(120, '.') + "ALARM in the second chunk");
    Write("newest", 1, "Alarmist");
    EXPECT_EQ(Buff.FindTraceEntry(File, "alarm", false, true), 0); // the trace ID
    // The word begins at character 120, in the second chunk, so the hit shows that the joined text
    // is searched.
    EXPECT_EQ(Buff.FindTraceEntry(File, "alarm", false, false), 1);
    EXPECT_EQ(Buff.FindTraceEntry(File, "alarm", false, false), 3);
    EXPECT_EQ(Buff.FindTraceEntry(File, "alarm", false, false), -1);
    EXPECT_EQ(Buff.FindTraceEntry(File, "alarm", true, true), -1);
    // "Alarmist" at position 0 no longer matches when case counts, so the first hit moves to
    // position 1.
    EXPECT_EQ(Buff.FindTraceEntry(File, "ALARM", true, true), 1);
    EXPECT_TRUE(TTraceBuff::FindString("abc", "xABCx", false));
    EXPECT_FALSE(TTraceBuff::FindString("abc", "xABCx", true));
}

TEST_F(TraceBuffTest, IntegrityRepairAfterAShortFile) {
    for (int i = 1; i <= 170; ++i) Write("m" + std::to_string(i));
    TDisplayTraceItem item;
    ASSERT_TRUE(Buff.GetLastItem(File, item));
    // Message 170 lies in slot 70 of the wrapped ring, and the two header records before slot 1
    // make that record 71.
    EXPECT_EQ(Buff.CurrentRecord(), 71);
    // Record 71 now lies beyond the end of a file of 50 records. The next read notices this,
    // fails, drops the current position to -1 and rewrites the header to start at slot 1.
    ASSERT_EQ(ftruncate(File.Handle(), 50 * RecordSize), 0); // the ring says wrapped, the file holds 48 items
    EXPECT_FALSE(Buff.GetPrevItem(File, item, 0));
    EXPECT_EQ(Buff.CurrentRecord(), -1);
    TTraceHeader h;
    ReadTraceHeader(File, h);
    EXPECT_EQ(h.FirstRec, 1);
    EXPECT_FALSE(Buff.GetPrevItem(File, item, 0));
}
