/*
 * Exercises memory, string and file streams together with the exact-read and copy loops built on
 * their common base. Memory and string streams differ on purpose: the first lets the position go
 * anywhere, the second keeps it within the data. Test streams that deliver too little, or less
 * than they promise, drive the loops into their repeat and error paths. File tests work in a
 * temporary folder and close each stream at the end of its block before the file is opened again.
 */
#include "platform/rtl/Streams.h"

#include "platform/rtl/SysUtils.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

using namespace Rtl;

namespace {

// Reads in binary mode, so line ends and zero bytes arrive unchanged.
std::string ReadWholeFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A stream that delivers at most a few bytes per call, to check the exact-read loops.
class TTrickleStream : public TStream {
    TN_CLASS(TTrickleStream, TStream)
public:
    explicit TTrickleStream(std::string data) : FData(std::move(data)) {}
    std::int32_t Read(void* buffer, std::int32_t count) override {
        // Gives the smallest of the request, 3 and what is left. Ten bytes thus arrive as 3, 3, 3
        // and 1, and then 0 marks the end.
        std::int32_t n = std::min<std::int32_t>({count, 3, static_cast<std::int32_t>(FData.size() - FPos)});
        std::memcpy(buffer, FData.data() + FPos, static_cast<std::size_t>(n));
        FPos += static_cast<std::size_t>(n);
        return n;
    }
    // Accepts nothing; this stream exists only to be read.
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, int origin) override {
        std::int64_t base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? FPos : FData.size();
        FPos = static_cast<std::size_t>(base + offset);
        return static_cast<std::int64_t>(FPos);
    }

private:
    std::string FData;
    std::size_t FPos = 0;
};

} // namespace

TEST(Streams, ClassesKnowTheirAncestry) {
    EXPECT_TRUE(TFileStream::StaticClass().InheritsFrom(TStream::StaticClass()));
    EXPECT_TRUE(TMemoryStream::StaticClass().InheritsFrom(TCustomMemoryStream::StaticClass()));
    EXPECT_EQ(TStringStream::StaticClass().Parent, &TStream::StaticClass());
    EXPECT_FALSE(TStream::StaticClass().CanCreate()); // abstract
}

TEST(Streams, MemoryStreamWritesReadsAndSeeksWithoutClamping) {
    TMemoryStream m;
    m.WriteBuffer("hello world", 11);
    EXPECT_EQ(m.Size(), 11);
    EXPECT_EQ(m.Position(), 11);
    // Counted back from the end: 11 - 5 = 6, the start of "world".
    EXPECT_EQ(m.Seek(-5, soFromEnd), 6);
    char buf[16] = {};
    // A read past the end is cut to the 5 bytes left. The buffer was zeroed, which ends the text
    // for the next comparison.
    EXPECT_EQ(m.Read(buf, 100), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(m.Seek(20, soFromBeginning), 20); // no clamping
    EXPECT_EQ(m.Read(buf, 4), 0);
    EXPECT_EQ(m.Position(), 20);
    // 20 - 30 = -10: a negative position is kept as it is, and reads and writes there transfer
    // nothing.
    EXPECT_EQ(m.Seek(-30, soFromCurrent), -10);
    EXPECT_EQ(m.Read(buf, 4), 0);
    EXPECT_EQ(m.Write("x", 1), 0); // negative position writes nothing
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 11), "hello world");
}

TEST(Streams, MemoryStreamFillsAGapWithZeros) {
    TMemoryStream m;
    m.WriteBuffer("ab", 2);
    m.SetPosition(5);
    m.WriteBuffer("z", 1);
    ASSERT_EQ(m.Size(), 6);
    // The length is given because the expected text contains zeros, at which a plain literal would
    // stop.
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 6), std::string("ab\0\0\0z", 6));
}

TEST(Streams, MemoryStreamCapacityGrowsInBlocksAndAtLeastByAQuarter) {
    TMemoryStream m;
    EXPECT_EQ(m.Capacity(), 0);
    EXPECT_EQ(m.Memory(), nullptr);
    char c = 'x';
    m.WriteBuffer(&c, 1);
    EXPECT_EQ(m.Capacity(), 8192);
    int reallocations = 0;
    std::int64_t last = m.Capacity();
    // Starts at 1 because one byte is already written, so the size ends at exactly 200000.
    for (int i = 1; i < 200000; ++i) {
        m.WriteBuffer(&c, 1);
        if (m.Capacity() != last) {
            ++reallocations;
            EXPECT_GE(m.Capacity(), last + last / 4);
            EXPECT_EQ(m.Capacity() % 8192, 0);
            last = m.Capacity();
        }
    }
    // The smallest growth allowed above gives 8192, 16384, 24576, 32768, 40960, 57344 and so on,
    // 11 reallocations in all. Adding a fixed 8192 each time would take 24 and fail.
    EXPECT_LT(reallocations, 20);
    EXPECT_EQ(m.Size(), 200000);
}

TEST(Streams, MemoryStreamSetSizeKeepsPositionUnlessBeyondAndClearEmpties) {
    TMemoryStream m;
    m.SetSize(100);
    EXPECT_EQ(m.Size(), 100);
    // Bytes gained by enlarging the stream read as zero.
    EXPECT_EQ(static_cast<unsigned char*>(m.Memory())[99], 0);
    m.SetPosition(50);
    // 80 is still beyond position 50, so the position stays; the cut to 10 then pulls it back to
    // 10.
    m.SetSize(80);
    EXPECT_EQ(m.Position(), 50);
    m.SetSize(10);
    EXPECT_EQ(m.Position(), 10);
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Position(), 0);
    EXPECT_EQ(m.Capacity(), 0);
    EXPECT_EQ(m.Memory(), nullptr);
}

TEST(Streams, MemoryStreamLoadsFromAStreamAndKeepsItsOwnPosition) {
    TStringStream source("0123456789");
    // Loading must take all ten bytes although the source stands at 4.
    source.SetPosition(4);
    TMemoryStream m;
    m.LoadFromStream(&source);
    EXPECT_EQ(m.Size(), 10);
    EXPECT_EQ(m.Position(), 0);
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 10), "0123456789");

    // A source that delivers fewer bytes than its size raises the read error.
    class TShortStream : public TStringStream {
    public:
        TShortStream() : TStringStream("abc") {}
        // Promises 10 bytes where only 3 exist, so the load runs dry and must raise instead of
        // keeping a partly filled stream.
        std::int64_t Size() override { return 10; }
    } shortSource;
    EXPECT_THROW(m.LoadFromStream(&shortSource), EReadError);
}

TEST(Streams, FilesRoundTripThroughMemoryStreams) {
    TnTest::TempFolder tmp;
    TMemoryStream m;
    // The 15 bytes include a carriage return, a line feed and a zero, which show that nothing is
    // translated or cut on the way to the file.
    m.WriteBuffer("line\r\nbytes\0end", 15);
    m.SaveToFile(tmp.File("a.bin"));
    EXPECT_EQ(ReadWholeFile(tmp.File("a.bin")), std::string("line\r\nbytes\0end", 15));

    TMemoryStream back;
    back.LoadFromFile(tmp.File("a.bin"));
    EXPECT_EQ(back.Size(), 15);
    EXPECT_EQ(std::memcmp(back.Memory(), m.Memory(), 15), 0);

    TMemoryStream empty;
    empty.SaveToFile(tmp.File("empty.bin"));
    EXPECT_EQ(ReadWholeFile(tmp.File("empty.bin")), "");
}

TEST(Streams, FileStreamModesAndErrors) {
    TnTest::TempFolder tmp;
    const std::string name = tmp.File("f.dat");
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("abcdef", 6);
        EXPECT_EQ(f.Size(), 6);
        EXPECT_EQ(f.FileName(), name);
    }
    {
        TFileStream f(name, fmOpenRead | fmShareDenyWrite);
        char buf[4] = {};
        f.SetPosition(2);
        f.ReadBuffer(buf, 3);
        // Three bytes from position 2 leave only "f", so the next request for three has to fail.
        EXPECT_EQ(std::string(buf, 3), "cde");
        EXPECT_THROW(f.ReadBuffer(buf, 3), EReadError); // only one byte left
        EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError); // opened for reading
    }
    {
        TFileStream f(name, fmOpenReadWrite | fmShareExclusive);
        f.Seek(0, soFromEnd);
        f.WriteBuffer("gh", 2);
        // The stream holds 8 bytes with the position at 8; cutting it to 4 moves the position back
        // to 4 as well.
        f.SetSize(4);
        EXPECT_EQ(f.Size(), 4);
        EXPECT_EQ(f.Position(), 4);
    }
    EXPECT_EQ(ReadWholeFile(name), "abcd");
    {
        TFileStream f(name, fmCreate); // truncates
    }
    EXPECT_EQ(ReadWholeFile(name), "");

    const std::string missing = tmp.File("missing.dat");
    try {
        TFileStream f(missing, fmOpenRead);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". " + SysErrorMessage(ENOENT));
    }
    const std::string badFolder = tmp.File("no/such/folder.dat");
    try {
        TFileStream f(badFolder, fmCreate);
        FAIL() << "created a file in a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + badFolder + "\". " + SysErrorMessage(ENOENT));
    }
    // Opening for writing does not create a missing file.
    EXPECT_THROW(TFileStream(missing, fmOpenWrite), EStreamError);
}

TEST(Streams, ReadBufferLoopsOverShortReads) {
    TTrickleStream t("0123456789");
    char buf[10];
    // Takes four short reads to fill; a single Read would bring only 3 bytes.
    t.ReadBuffer(buf, 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_THROW(t.ReadBuffer(buf, 1), EReadError);
    // A request for nothing succeeds even at the end of the data.
    EXPECT_NO_THROW(t.ReadBuffer(buf, 0));
}

TEST(Streams, CopyFromCopiesAllFromTheStartOrCountFromThePosition) {
    TStringStream source(std::string(100000, 'q') + "end");
    source.SetPosition(500);
    TMemoryStream dest;
    // A count of 0 means the whole source from its start, so position 500 is ignored: 100000 + 3
    // bytes. The size also asks for more than one small block.
    EXPECT_EQ(dest.CopyFrom(&source, 0), 100003);
    EXPECT_EQ(dest.Size(), 100003);
    EXPECT_EQ(std::string(static_cast<char*>(dest.Memory()) + 100000, 3), "end");

    source.SetPosition(100000);
    TStringStream part;
    // A count above 0 copies from the current position. That is the "e" of "end", so two bytes
    // give "en" and only "d" is left for the request for five.
    EXPECT_EQ(part.CopyFrom(&source, 2), 2);
    EXPECT_EQ(part.DataString(), "en");
    EXPECT_THROW(part.CopyFrom(&source, 5), EReadError); // only one byte left

    TStringStream empty;
    TStringStream out;
    EXPECT_EQ(out.CopyFrom(&empty, 0), 0);
}

TEST(Streams, StringStreamClampsSeeksAndGrowsOnWrite) {
    TStringStream s("abc");
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.ReadString(10), "abc");
    EXPECT_EQ(s.Seek(0, soFromEnd), 3);
    s.WriteString("d");
    EXPECT_EQ(s.DataString(), "abcd");
    // Cut back to the end at 4, where a memory stream would go to 100. The next seek is cut to 0
    // in the same way.
    EXPECT_EQ(s.Seek(100, soFromBeginning), 4);
    EXPECT_EQ(s.Seek(-100, soFromCurrent), 0);
    // Writing at the start replaces "ab" and keeps "cd"; nothing is inserted.
    s.WriteString("XY");
    EXPECT_EQ(s.DataString(), "XYcd");
    EXPECT_EQ(s.Seek(-1, soFromEnd), 3);
    // The position was 3 and falls to the new end at 2, so the read below finds nothing.
    s.SetSize(2);
    EXPECT_EQ(s.DataString(), "XY");
    EXPECT_EQ(s.Position(), 2);
    char c;
    EXPECT_EQ(s.Read(&c, 1), 0);
}
