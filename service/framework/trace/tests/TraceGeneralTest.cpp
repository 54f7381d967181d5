// The trace file's ring, records and routines on real files in a temporary folder, and the message bus between
// windows of this and a child process.
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/trace/EncryptCompress.h"
#include "service/framework/trace/TraceGeneral.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TraceKit;

namespace {

// Gives each test its own folder for the trace file and the bus. TearDown runs before the members
// are destroyed, so the bus setting is changed while the temporary folder still exists.
class TraceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        SetBusFolder(Temp.File("bus"));
        Name = Temp.File("Service.trc");
    }
    void TearDown() override { SetBusFolder(""); }

    // The date is not zero because date 0 marks a continuation record. The level goes through
    // StoredLevel as the record holds the reduced value.
    TTraceItem Head(const std::string& traceId = "Unit") {
        TTraceItem item;
        item.DateTime = 46000.5;
        item.MsgClass = 2;
        item.MsgType = 7;
        item.Level = StoredLevel(3);
        item.UserID = "operator";
        item.ApplID = "Service";
        item.ComputerID = "bench";
        item.TraceID = traceId;
        return item;
    }
    // Writes `count` single-chunk messages "m<n>" into a new file of `maxRec` slots.
    void Fill(TTraceFile& f, int maxRec, int count) {
        // A failed ASSERT leaves only this helper, not the test that called it. The messages are
        // numbered from 1, so in a new ring "m<n>" sits in slot n until the ring wraps.
        ASSERT_TRUE(CreateTraceFile(f, Name, maxRec));
        for (int i = 1; i <= count; ++i) WriteTraceMessage(f, Head(), "m" + std::to_string(i));
    }
    // Records 0 and 1 hold the header and the handle list, so slot n is record n + 1. The text
    // comes back unscrambled.
    std::string SlotText(TTraceFile& f, int slot) {
        std::array<std::uint8_t, RecordSize> r;
        f.ReadRecord(slot + 1, r.data());
        return ClearChunk(DecodeTraceItem(r.data()));
    }

    TnTest::TempFolder Temp;
    std::string Name;
};

// Keeps the messages in order of arrival so that tests can check both their content and their
// absence.
struct TRecordingWindow : TBusWindow {
    std::vector<Core::TMessage> Received;
    void HandleMessage(const Core::TMessage& m) override { Received.push_back(m); }
};

} // namespace

TEST_F(TraceFileTest, RecordLayoutIsByteForByte) {
    TTraceFile f;
    ASSERT_TRUE(CreateTraceFile(f, Name, 150));
    TTraceItem item = Head();
    item.Level = StoredLevel(-2);
    item.CryptLevel = ekNone;
    WriteTraceMessage(f, item, "abc");
    // Closed before the bytes are read through a second stream, so the check sees the finished
    // file.
    f.Close();
    std::ifstream in(Name, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    // Header, handle list and one item, at 200 bytes each. The file grows with use: 150 slots set
    // aside in advance would make it far larger than 600 bytes.
    ASSERT_EQ(b.size(), 3u * RecordSize);
    // header: kind 0, "Tr#07" at 4, FirstRec 1, LastRec 1, MaxRec 150
    EXPECT_EQ(b[0], 0);
    // Strings are stored with a length byte first, here 5, followed by the characters.
    EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 10), std::string("\x05Tr#07"));
    EXPECT_EQ(b[12], 1);
    EXPECT_EQ(b[16], 1);
    // 150 fits in the low byte, so the next byte of the little-endian number is 0.
    EXPECT_EQ(b[20], 150);
    EXPECT_EQ(b[21], 0);
    // handle list: kind 1, no handles
    EXPECT_EQ(b[200], 1);
    EXPECT_EQ(b[204], 0);
    // the item at record 2: kind 2, date as a little-endian double at 8, class 12... at record offset 8 + x
    const unsigned char* r = b.data() + 400;
    EXPECT_EQ(r[0], 2);
    double date;
    std::memcpy(&date, r + 8, 8);
    EXPECT_DOUBLE_EQ(date, 46000.5);
    EXPECT_EQ(r[16], 2);     // MsgClass
    EXPECT_EQ(r[20], 7);     // MsgType
    // -2 in 16 bits is 0xFFFE, and the low byte comes first.
    EXPECT_EQ(r[24], 0xFE);  // Level -2, 16 bits
    EXPECT_EQ(r[25], 0xFF);
    EXPECT_EQ(r[26], ekNone);
    // The length byte at 28 is followed by 100 bytes of text, so the next field starts at 129.
    // Each of the four names takes 1 + 16 bytes, which gives 129, 146, 163 and 180. Changing a
    // width moves all later fields and makes existing files unreadable.
    EXPECT_EQ(r[28], 3);
    EXPECT_EQ(std::string(r + 29, r + 32), "abc");
    EXPECT_EQ(r[129], 8);
    EXPECT_EQ(std::string(r + 130, r + 138), "operator");
    EXPECT_EQ(r[146], 7);
    EXPECT_EQ(r[163], 5);
    EXPECT_EQ(r[180], 4);
    EXPECT_EQ(std::string(r + 181, r + 185), "Unit");
    // created for the owner only
    struct stat st {};
    ASSERT_EQ(stat(Name.c_str(), &st), 0);
    // No access for group or others, since trace texts may hold data of the user.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TraceFileTest, LongTextTakesConsecutiveSlotsAndControlsBecomeSpaces) {
    TTraceFile f;
    Fill(f, 100, 0);
    // 250 characters split into 100, 100 and 50. The three control characters at 3, 120 and 240
    // fall into one chunk each, so the replacement is checked in all of them.
    std::string text(250, 'x');
    text[3] = '\t';
    text[120] = '\r';
    text[240] = '\n';
    EXPECT_EQ(WriteTraceMessage(f, Head(), text), 3);
    TTraceHeader h;
    ReadTraceHeader(f, h);
    EXPECT_EQ(h.LastRec, 3);
    std::string joined;
    std::vector<std::size_t> sizes;
    for (int slot = 1; slot <= 3; ++slot) {
        std::array<std::uint8_t, RecordSize> r;
        f.ReadRecord(slot + 1, r.data());
        const TTraceItem item = DecodeTraceItem(r.data());
        // Only the first chunk keeps the date. The later ones have date 0 but repeat the trace ID,
        // so they can still be matched by ID.
        EXPECT_EQ(item.DateTime == 0, slot > 1) << slot;
        EXPECT_EQ(item.TraceID, "Unit");
        sizes.push_back(item.Text.size());
        joined += ClearChunk(item);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50}));
    std::string expected(250, 'x');
    expected[3] = expected[120] = expected[240] = ' ';
    EXPECT_EQ(joined, expected);
}

TEST_F(TraceFileTest, ShortStringsAreCutOnCharacterBoundaries) {
    struct {
        std::string In;
        std::string Stored;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOP"},
        {"abcdefghijklmnop", "abcdefghijklmnop"},
        {"abcdefghijklmno\xc3\xa4", "abcdefghijklmno"},               // a two-byte character across byte 16
        {"abcdefghijklmn\xc3\xa4q", "abcdefghijklmn\xc3\xa4"},
    };
    // The limit is 16 bytes, not characters. In the third case 15 letters and a two-byte character
    // make 17 bytes, so the whole character is dropped. In the fourth, 14 + 2 fills the field
    // exactly and only the "q" is lost.
    for (const auto& c : cases) {
        TTraceItem item = Head(c.In);
        item.UserID = item.ApplID = item.ComputerID = c.In;
        std::array<std::uint8_t, RecordSize> r;
        EncodeTraceItem(item, r.data());
        const TTraceItem back = DecodeTraceItem(r.data());
        EXPECT_EQ(back.TraceID, c.Stored);
        EXPECT_EQ(back.UserID, c.Stored);
        EXPECT_EQ(back.ApplID, c.Stored);
        EXPECT_EQ(back.ComputerID, c.Stored);
    }
    // chunks of text: 99 ASCII and a two-byte character go 99 + 2 ... never split the character
    const auto chunks = SplitTraceText(std::string(99, 'a') + "\xc3\xa4" + "b", ekNone);
    ASSERT_EQ(chunks.size(), 2u);
    // 99 + 2 would be 101 bytes, one over the chunk size, so the two-byte character moves to the
    // next chunk as a whole.
    EXPECT_EQ(chunks[0].size(), 99u);
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(chunks[1], "\xc3\xa4" "b");
    // An empty text still gives one empty chunk, so the message takes a slot and its head is not
    // lost.
    EXPECT_EQ(SplitTraceText("", ekNone), std::vector<std::string>{""});
}

TEST_F(TraceFileTest, LevelsAreStoredModulo256KeepingTheSign) {
    // 300 - 256 = 44. The remainder keeps the sign of the level, so -300 gives -44 and not 212.
    EXPECT_EQ(StoredLevel(300), 44);
    EXPECT_EQ(StoredLevel(255), 255);
    EXPECT_EQ(StoredLevel(256), 0);
    EXPECT_EQ(StoredLevel(-300), -44);
}

TEST_F(TraceFileTest, ScrambledChunksAreStoredScrambledAndReadClear) {
    TTraceFile f;
    Fill(f, 100, 0);
    TTraceItem item = Head();
    item.CryptLevel = ekXOR;
    WriteTraceMessage(f, item, "secret text");
    std::array<std::uint8_t, RecordSize> r;
    // The first message of a new ring is in slot 1, which is record 2.
    f.ReadRecord(2, r.data());
    const TTraceItem stored = DecodeTraceItem(r.data());
    EXPECT_EQ(stored.CryptLevel, ekXOR);
    // Scrambling changes the bytes but not the length, so the chunk size needs no allowance for
    // it.
    EXPECT_EQ(stored.Text.size(), 11u);
    // The bytes are compared unsigned because char may be signed and the result can have its top
    // bit set.
    EXPECT_EQ(static_cast<std::uint8_t>(stored.Text[0]), static_cast<std::uint8_t>('s' ^ XorKey()));
    EXPECT_EQ(ClearChunk(stored), "secret text");
    std::string s = "ab", empty;
    EncryptXor(s);
    EXPECT_NE(s, "ab");
    DecryptXor(s);
    EXPECT_EQ(s, "ab");
    EncryptXor(empty);
    EXPECT_EQ(empty, "");
    // a chunk marked otherwise is taken as it is
    TTraceItem blow = stored;
    // The level stored in the record decides how the text is read. Only the mark changes here, and
    // the scrambled bytes come back untouched.
    blow.CryptLevel = ekBlowFish;
    EXPECT_EQ(ClearChunk(blow), stored.Text);
}

TEST_F(TraceFileTest, RingWrapsAtMaxRecAndStepsBothWays) {
    TTraceFile f;
    // Exactly as many messages as slots: the ring is full but nothing has been overwritten, so it
    // does not count as wrapped yet.
    Fill(f, 100, 100);
    TTraceHeader h;
    ReadTraceHeader(f, h);
    EXPECT_EQ(h.FirstRec, 1);
    EXPECT_EQ(h.LastRec, 100);
    EXPECT_FALSE(IsWrapped(h));
    // Message 101 takes slot 1 again. The oldest remaining message is then m2, so FirstRec moves
    // on to 2.
    WriteTraceMessage(f, Head(), "m101");
    ReadTraceHeader(f, h);
    EXPECT_EQ(h.LastRec, 1);
    EXPECT_EQ(h.FirstRec, 2);
    EXPECT_TRUE(IsWrapped(h));
    EXPECT_EQ(SlotText(f, 1), "m101");
    TTraceItem item;
    // The result is a record number, so slot 1 is reported as 2.
    EXPECT_EQ(GetLastTraceEntry(f, item, 0, 0), 2);
    EXPECT_EQ(ClearChunk(item), "m101");
    // Takes no file: it gives the count that belongs to the last GetLastTraceEntry call, so it has
    // to be read after that call.
    EXPECT_EQ(GetNumberOfRecords(), 100);

    // forward from the oldest: slots 2 to 100, then 1, then the end
    std::vector<int> visited;
    // The walk works with record numbers and ends at -1. Subtracting 1 turns them into slots for
    // the comparison.
    for (std::int32_t r = GetFirstTraceEntry(f, item, 0); r != -1; r = GetNextTraceEntry(f, r, item)) visited.push_back(r - 1);
    std::vector<int> expected;
    for (int s = 2; s <= 100; ++s) expected.push_back(s);
    expected.push_back(1);
    EXPECT_EQ(visited, expected);
    std::vector<int> indices;
    // The index functions only calculate from the header and must visit the same slots in the same
    // order as the functions that read the entries.
    for (std::int32_t r = h.FirstRec + 1; r != -1; r = GetNextIndex(r, h)) indices.push_back(r - 1);
    EXPECT_EQ(indices, expected);

    // backward from the newest: every slot once, the oldest last
    visited.clear();
    // The two zeros leave the first and last position to the header.
    for (std::int32_t r = GetLastTraceEntry(f, item, 0, 0); r != -1; r = GetPrevTraceEntry(f, r, 0, 0, item))
        visited.push_back(r - 1);
    ASSERT_EQ(visited.size(), 100u);
    EXPECT_EQ(visited.front(), 1);
    EXPECT_EQ(visited.back(), 2);
    // The call that returned -1 left the item alone, so it still holds the oldest entry.
    EXPECT_EQ(ClearChunk(item), "m2"); // m1 was overwritten
    indices.clear();
    for (std::int32_t r = h.LastRec + 1; r != -1; r = GetPrevIndex(r, h)) indices.push_back(r - 1);
    EXPECT_EQ(indices, visited);

    // one more lap to the end: LastRec at MaxRec leaves FirstRec 1
    for (int i = 102; i <= 200; ++i) WriteTraceMessage(f, Head(), "m" + std::to_string(i));
    ReadTraceHeader(f, h);
    EXPECT_EQ(h.LastRec, 100);
    EXPECT_EQ(h.FirstRec, 1);
    EXPECT_EQ(RingCount(h), 100);
}

TEST_F(TraceFileTest, UnwrappedRingStopsAtBothEnds) {
    TTraceFile f;
    Fill(f, 100, 3);
    TTraceHeader h;
    ReadTraceHeader(f, h);
    EXPECT_EQ(RingCount(h), 3);
    // Slots 1 to 3 are records 2 to 4, so record 4 has no successor and record 2 has no
    // predecessor.
    EXPECT_EQ(GetNextIndex(4, h), -1);
    EXPECT_EQ(GetNextIndex(3, h), 4);
    EXPECT_EQ(GetPrevIndex(2, h), -1);
    // Record 0 is the header and not a slot, so it has no next index.
    EXPECT_EQ(GetNextIndex(0, h), -1);
    TTraceItem item;
    EXPECT_EQ(GetNextTraceEntry(f, 4, item), -1);
    EXPECT_EQ(GetPrevTraceEntry(f, 2, 0, 0, item), -1);
    // the caller's first and last stand in for the header's
    EXPECT_EQ(GetLastTraceEntry(f, item, 2, 3), 3);
    EXPECT_EQ(GetNumberOfRecords(), 2);
    EXPECT_EQ(ClearChunk(item), "m2");
    // an empty ring has no entries
    TTraceFile empty;
    ASSERT_TRUE(CreateTraceFile(empty, Temp.File("empty.trc")));
    // A new file has a header but no message, and both ends must report -1 instead of reading an
    // unused slot.
    EXPECT_EQ(GetFirstTraceEntry(empty, item, 0), -1);
    EXPECT_EQ(GetLastTraceEntry(empty, item, 0, 0), -1);
}

TEST_F(TraceFileTest, HeadOfDateZeroIsStoredAsAContinuation) {
    TTraceFile f;
    Fill(f, 100, 1);
    TTraceItem item = Head();
    item.DateTime = 0;
    WriteTraceMessage(f, item, "after");
    std::array<std::uint8_t, RecordSize> r;
    // Fill used record 2 for its one message, so this one is in record 3.
    f.ReadRecord(3, r.data());
    EXPECT_EQ(DecodeTraceItem(r.data()).DateTime, 0.0);
}

TEST_F(TraceFileTest, ClearingKeepsOrSetsTheLengthWithTwoClearRecords) {
    struct {
        // A length of 50 is raised to the minimum of 100, 0 keeps the length the file had, and 400
        // is taken as given.
        int Created, NewLength, Expected;
    } cases[] = {{250, 50, 100}, {250, 0, 250}, {100, 400, 400}};
    for (const auto& c : cases) {
        {
            TTraceFile f;
            // 120 messages wrap the ring of 100 but not the one of 250, so clearing is checked
            // from both states.
            Fill(f, c.Created, 120);
            THandleList list;
            // The handle belongs to no window. Clearing must copy the list as it is, since windows
            // that are registered go on using the file.
            list.Handles[0] = 77;
            list.AppType[0] = 1;
            WriteHandleList(f, list);
        }
        ASSERT_TRUE(ClearTraceFile(Name, c.NewLength));
        TTraceFile f;
        ASSERT_TRUE(f.Open(Name));
        TTraceHeader h;
        ReadTraceHeader(f, h);
        EXPECT_EQ(h.MaxRec, c.Expected);
        EXPECT_EQ(h.FirstRec, 1);
        EXPECT_EQ(h.LastRec, 2);
        THandleList list;
        ReadHandleList(f, list);
        EXPECT_EQ(list.Handles[0], 77u);
        EXPECT_EQ(list.AppType[0], 1);
        TTraceItem item;
        // The clear message takes two slots: its head in record 2 and the name of the backup in
        // record 3 as a continuation, hence the date 0. A reader has to join them to get the whole
        // message.
        ASSERT_EQ(GetLastTraceEntry(f, item, 0, 0), 3);
        EXPECT_EQ(GetNumberOfRecords(), 2);
        EXPECT_EQ(item.DateTime, 0.0);
        EXPECT_EQ(item.TraceID, "TRACER");
        EXPECT_TRUE(std::regex_match(item.Text, std::regex(R"(Service_\d{12}\.BAK)"))) << item.Text;
        // The record holds a bare file name, and the backup is found in the folder of the trace
        // file.
        EXPECT_TRUE(std::filesystem::exists(Temp.File(item.Text)));
        ASSERT_EQ(GetPrevTraceEntry(f, 3, 0, 0, item), 2);
        EXPECT_GT(item.DateTime, 0.0);
        EXPECT_EQ(item.MsgClass, 2);
        EXPECT_EQ(item.Level, 1);
        EXPECT_EQ(item.Text, "Tracefile cleared, ringbuffer size: " + std::to_string(c.Expected) +
                                 " records. Backup made to: ");
    }
    EXPECT_FALSE(ClearTraceFile(Temp.File("missing.trc"), 0));
}

TEST_F(TraceFileTest, HandleListKeepsOneOfEachAndReusesDeadSlots) {
    TTraceFile f;
    Fill(f, 100, 0);
    TRecordingWindow a, b;
    THwnd dead;
    {
        TRecordingWindow gone;
        // The handle outlives its window, because the block ends without taking it out of the
        // list. This is what a process that ends unexpectedly leaves behind.
        dead = gone.BusHandle();
        RegisterHandleInTraceFile(f, dead, 0);
        EXPECT_TRUE(IsWindow(dead));
    }
    EXPECT_FALSE(IsWindow(dead));
    EXPECT_FALSE(IsWindow(0));
    RegisterHandleInTraceFile(f, a.BusHandle(), 1);
    THandleList list;
    ReadHandleList(f, list);
    // Registering drops entries whose window no longer exists, so the new one gets slot 0.
    EXPECT_EQ(list.Handles[0], a.BusHandle()); // the dead window's slot
    EXPECT_EQ(list.AppType[0], 1);
    EXPECT_EQ(list.Handles[1], 0u);
    // The second registration of the same window must not add an entry, or it would get each
    // message twice.
    RegisterHandleInTraceFile(f, a.BusHandle(), 1);
    RegisterHandleInTraceFile(f, b.BusHandle(), 0);
    ReadHandleList(f, list);
    EXPECT_EQ(list.Handles[0], a.BusHandle());
    EXPECT_EQ(list.Handles[1], b.BusHandle());
    EXPECT_EQ(list.Handles[2], 0u);
    // five live windows fill the list; a sixth is not listed
    std::vector<std::unique_ptr<TRecordingWindow>> more;
    // a, b and the first three of these fill the five places. The fourth finds no free place and
    // no live window is pushed out for it.
    for (int i = 0; i < 4; ++i) {
        more.push_back(std::make_unique<TRecordingWindow>());
        RegisterHandleInTraceFile(f, more.back()->BusHandle(), 0);
    }
    ReadHandleList(f, list);
    EXPECT_EQ(list.Handles[4], more[2]->BusHandle());
    EXPECT_EQ(std::count(list.Handles.begin(), list.Handles.end(), more[3]->BusHandle()), 0);
    UnregisterHandleInTraceFile(f, a.BusHandle());
    ReadHandleList(f, list);
    // Removing the first entry moves the others up, so the list has no gap and its end is 0.
    EXPECT_EQ(list.Handles[0], b.BusHandle());
    EXPECT_EQ(list.Handles[4], 0u);
    // normalising: duplicates and gaps go, writer flags other than 1 become 0
    THandleList raw;
    // The zero in front goes, the first 5 stays with its flag 3 turned into 0, the second 5 goes,
    // and 6 keeps its flag 1. Flags of empty places become 0 as well.
    raw.Handles = {0, 5, 5, 6, 0};
    raw.AppType = {1, 3, 1, 1, 1};
    const THandleList n = NormaliseHandleList(raw);
    EXPECT_EQ(n.Handles, (std::array<THwnd, 5>{5, 6, 0, 0, 0}));
    EXPECT_EQ(n.AppType, (std::array<std::uint8_t, 5>{0, 1, 0, 0, 0}));
}

TEST_F(TraceFileTest, ShortAndForeignFilesAreInvalid) {
    TTraceHeader h;
    std::string error = "x";
    // All three are shorter than one 200 byte record. They are invalid without an error text, and
    // the old "x" must be cleared, so a caller can tell a file that is too short from one of a
    // foreign format.
    for (int size : {0, 1, 199}) {
        std::ofstream(Name, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
        TTraceFile f;
        ASSERT_TRUE(f.Open(Name));
        EXPECT_FALSE(IsValidTrace(f, h, error)) << size;
        EXPECT_EQ(error, "") << size;
    }
    {
        TTraceFile f;
        Fill(f, 100, 1);
        EXPECT_TRUE(IsValidTrace(f, h, error));
        EXPECT_EQ(h.MaxRec, 100);
        // Only the version in the signature differs, and that is enough to refuse the file.
        h.MagicID = "Tr#06";
        WriteTraceHeader(f, h);
        EXPECT_FALSE(IsValidTrace(f, h, error));
        EXPECT_EQ(error, "Invalid trace format or version!");
        std::array<std::uint8_t, RecordSize> r{};
        // Kind 2 belongs to an item, while record 0 must be a header of kind 0.
        r[0] = 2;
        f.WriteRecord(0, r.data());
        EXPECT_FALSE(IsValidTrace(f, h, error));
        EXPECT_EQ(error, "Invalid trace format or version!");
    }
    // an unreadable header reads as the signature with zeros
    TTraceFile shortFile;
    std::ofstream(Name, std::ios::binary | std::ios::trunc) << "abc";
    ASSERT_TRUE(shortFile.Open(Name));
    ReadTraceHeader(shortFile, h);
    EXPECT_EQ(h.MagicID, "Tr#07");
    EXPECT_EQ(h.MaxRec, 0);
    THandleList list;
    // Set beforehand to show that a failed read empties the list and does not leave old handles in
    // it.
    list.Handles[0] = 3;
    ReadHandleList(shortFile, list);
    EXPECT_EQ(list, EmptyHandleList);
}

TEST_F(TraceFileTest, FileIdsAndRegisteredMessages) {
    // A missing file has no ID and gives 0, which lies outside the range of real IDs.
    EXPECT_EQ(GetUniqueFileID(Name), 0);
    std::ofstream(Name) << "";
    // On a case-sensitive file system this is a second file, yet it gets the same ID, because
    // names are compared without case. The "." in the next path makes no difference either.
    const std::string upper = Temp.File("SERVICE.TRC");
    std::ofstream(upper) << "";
    const std::uint16_t id = GetUniqueFileID(Name);
    EXPECT_GE(id, 0xC000);
    EXPECT_EQ(GetUniqueFileID(upper), id);
    EXPECT_EQ(GetUniqueFileID((Temp.Path() / "." / "Service.trc").string()), id);
    const std::uint32_t msgs[] = {WM_NEWTRACE, WM_OPENTRACE, WM_CLOSETRACE, WM_DELETE_TRACE_FILE};
    for (std::uint32_t m : msgs) {
        // 0xC000 to 0xFFFF is the range Windows uses for registered messages. The count of 1
        // checks that no two of them share a number.
        EXPECT_GE(m, 0xC000u);
        EXPECT_LE(m, 0xFFFFu);
        EXPECT_EQ(std::count(std::begin(msgs), std::end(msgs), m), 1);
    }
    // Registering a name again gives the same number, which lets separate processes agree on a
    // message by its name.
    EXPECT_EQ(RegisterWindowMessage("RegWinMsg_NewTrace"), WM_NEWTRACE);
}

TEST_F(TraceFileTest, CorruptFileIsSetAsideUnderItsDate) {
    std::ofstream(Name) << "junk";
    RenameTraceFile(Name);
    EXPECT_FALSE(std::filesystem::exists(Name));
    int found = 0;
    // The new name keeps the stem and extension and puts 14 digits between them. Backups made by
    // clearing have 12 digits and end in BAK.
    for (const auto& e : std::filesystem::directory_iterator(Temp.Path()))
        found += std::regex_match(e.path().filename().string(), std::regex(R"(Service_\d{14}\.trc)"));
    EXPECT_EQ(found, 1);
    RenameTraceFile(Name); // a missing file is left alone
}

TEST_F(TraceFileTest, WriterInAnotherProcessNotifiesViewersOnly) {
    TTraceFile f;
    Fill(f, 100, 0);
    TRecordingWindow viewer, writer;
    RegisterHandleInTraceFile(f, viewer.BusHandle(), 0);
    RegisterHandleInTraceFile(f, writer.BusHandle(), 1);
    const std::uint16_t id = GetUniqueFileID(Name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens the file itself, because an inherited descriptor would share its file
        // position with the parent.
        TTraceFile cf;
        if (!cf.Open(Name)) _exit(2);
        {
            // The lock covers only the writing. It ends with this block, before the other
            // processes are told about the new records.
            TTraceFileLock lock(cf);
            // 150 characters take two slots, so LastRec becomes 2.
            WriteTraceMessage(cf, Head("Child"), std::string(150, 'c'));
        }
        THandleList list;
        UpdateOtherprocesses(cf, WM_NEWTRACE, id, list);
        UpdateOtherprocesses(cf, WM_DELETE_TRACE_FILE, id, list);
        // Leaves without exit handlers and without flushing output buffers copied from the parent.
        // Returning instead would run the rest of the test and the fixture's cleanup a second time
        // in the child.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Exit code 2 would mean that the child could not open the file.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(Core::pumpUntil([&] { return viewer.Received.size() == 2; }, 5000));
    EXPECT_EQ(viewer.Received[0].Msg, WM_NEWTRACE);
    // The new trace message carries 1 and 2, the first and last slot in use after the two chunks.
    EXPECT_EQ(viewer.Received[0].WParam, 1u);
    EXPECT_EQ(viewer.Received[0].LParam, 2);
    EXPECT_EQ(viewer.Received[1].Msg, WM_DELETE_TRACE_FILE);
    EXPECT_EQ(viewer.Received[1].WParam, 0u);
    // The delete message has no slots to report and carries the ID of the file, by which a viewer
    // can tell whether its own file is meant.
    EXPECT_EQ(viewer.Received[1].LParam, id);
    // Delivers what may still be waiting, so that the empty list of the writer is a real result
    // and not just an early look.
    Core::processPending();
    EXPECT_TRUE(writer.Received.empty());
    EXPECT_EQ(SlotText(f, 2), std::string(50, 'c'));
    // the bus folder is the user's alone
    struct stat st {};
    ASSERT_EQ(stat(BusFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
