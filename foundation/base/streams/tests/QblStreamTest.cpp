/*
 * Pins the behaviour of three stream classes: one over a block held elsewhere, one that grows its
 * own memory in whole blocks, and one over a string. The first two accept positions outside the
 * data and answer a read there with 0, while the string stream counts from 1 and clamps its seeks.
 * Refused requests either return 0 or raise, and size, capacity or position are then checked for
 * unwanted changes. Two helpers supply a source that runs dry early and the raw bytes of a saved
 * file.
 */
#include "foundation/base/streams/QblStream.h"

#include "foundation/base/objects/QblExceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace BaseRuntime;

namespace {


// A source that claims more bytes than it delivers.
class TShortStream : public Rtl::TStream {
    TN_CLASS(TShortStream, Rtl::TStream)
public:
    std::int32_t Read(void* buffer, std::int32_t count) override {
        // Three bytes exist in total, whatever Size says: a first request for 10 gets 3 and the
        // next one gets 0.
        std::int32_t n = std::min<std::int32_t>(count, static_cast<std::int32_t>(3 - FPos));
        if (n <= 0) return 0;
        std::memset(buffer, 'x', static_cast<std::size_t>(n));
        FPos += n;
        return n;
    }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, int origin) override {
        // Seeks with another origin leave the position alone and just report it.
        if (origin == Rtl::soFromBeginning) FPos = offset;
        return FPos;
    }
    std::int64_t Size() override { return 10; }

private:
    std::int64_t FPos = 0;
};

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(QblCustomMemoryStream, ReadsAndSeeksOverAnOutsideBlock) {
    char block[] = "hello";
    auto s = Rtl::NewOwned<TQblCustomMemoryStream>();
    // The length 5 leaves out the terminating zero of the literal.
    s->SetPointer(block, 5);
    char buf[8] = {};
    EXPECT_EQ(s->Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "hel");
    // Two of the five bytes are left, so a request for 10 is cut to 2. At the end, and for a
    // negative count, the result is 0 rather than an exception.
    EXPECT_EQ(s->Read(buf, 10), 2);
    EXPECT_EQ(s->Read(buf, 10), 0);
    EXPECT_EQ(s->Read(buf, -1), 0);
    // No clamping: any position may be set, and reading from outside the data gives nothing.
    EXPECT_EQ(s->Seek(-2, Rtl::soFromEnd), 3);
    EXPECT_EQ(s->Seek(1, Rtl::soFromCurrent), 4);
    EXPECT_EQ(s->Seek(100, Rtl::soFromBeginning), 100);
    EXPECT_EQ(s->Read(buf, 1), 0);
    EXPECT_EQ(s->Seek(-5, Rtl::soFromBeginning), -5);
    EXPECT_EQ(s->Read(buf, 1), 0);
    EXPECT_EQ(s->Write("x", 1), 0);
    EXPECT_EQ(std::string(block), "hello");
}

TEST(QblMemoryStream, GrowthRateIsStoredThroughItsDivisor) {
    auto s = Rtl::NewOwned<TQblMemoryStream>();
    EXPECT_EQ(s->GrowthRate(), 10);
    struct Case {
        int rate, stored;
    };
    // The rate is kept as the whole divisor 100 / rate and read back as 100 / divisor. 30 gives
    // divisor 3 and so 33, and 26 ends at the same value; 60 gives divisor 1 and so 100. Rates
    // above 100 are held at 100.
    for (const Case& c : {Case{30, 33}, Case{250, 100}, Case{60, 100}, Case{1, 1}, Case{10, 10}, Case{26, 33}}) {
        s->SetGrowthRate(c.rate);
        EXPECT_EQ(s->GrowthRate(), c.stored) << c.rate;
    }
    EXPECT_THROW(s->SetGrowthRate(0), EInvalidArgument);
    EXPECT_THROW(s->SetGrowthRate(-5), EInvalidArgument);
    // The refused rates leave the last accepted one in place, which was 26 and reads as 33.
    EXPECT_EQ(s->GrowthRate(), 33);
}

TEST(QblMemoryStream, GrowsInWholeBlocksByAtLeastTheRate) {
    auto s = Rtl::NewOwned<TQblMemoryStream>();
    std::vector<std::int32_t> capacities;
    std::int32_t last = s->Capacity();
    const char b = 'q';
    // One byte per write makes a capacity change visible at the exact byte that caused it.
    for (int i = 0; i < 200000; ++i) {
        ASSERT_EQ(s->Write(&b, 1), 1);
        if (s->Capacity() != last) {
            // Reallocation only when the write reached the capacity, and then by at least a tenth of it.
            EXPECT_EQ(s->Size() - 1, last);
            EXPECT_EQ(s->Capacity() % TQblMemoryStream::MemoryDelta, 0);
            // The new capacity has to hold the old bytes, the one being written and a tenth on
            // top. From 81920 that is at least 90113, one byte more than eleven blocks of 8192, so
            // twelve blocks are needed.
            EXPECT_GE(s->Capacity(), last + 1 + last / 10);
            capacities.push_back(s->Capacity());
            last = s->Capacity();
        }
    }
    EXPECT_EQ(s->Size(), 200000);
    EXPECT_EQ(capacities.front(), 8192);
    EXPECT_LT(capacities.size(), 30u);
    EXPECT_EQ(static_cast<const char*>(s->Memory())[199999], 'q');
}

TEST(QblMemoryStream, ReadingBeyondTheSizeLeavesThePosition) {
    auto s = Rtl::NewOwned<TQblMemoryStream>();
    s->Write("abc", 3);
    s->Seek(10, Rtl::soFromBeginning);
    char buf[4];
    EXPECT_EQ(s->Read(buf, 4), 0);
    EXPECT_EQ(s->Position(), 10);
    // Writing there fills the gap with zeros.
    EXPECT_EQ(s->Write("z", 1), 1);
    EXPECT_EQ(s->Size(), 11);
    const char* m = static_cast<const char*>(s->Memory());
    // Positions 3 to 9 were never written, which makes seven zeros between the old data and the
    // new byte.
    EXPECT_EQ(std::string(m, 11), std::string("abc") + std::string(7, '\0') + "z");
    EXPECT_EQ(s->Write("z", -1), 0);
    // A negative position can be set, but a write there is refused with 0, as is a negative count.
    s->Seek(-1, Rtl::soFromBeginning);
    EXPECT_EQ(s->Write("z", 1), 0);
}

TEST(QblMemoryStream, SizeCapacityAndClear) {
    auto s = Rtl::NewOwned<TQblMemoryStream>();
    s->SetSize(5);
    EXPECT_EQ(s->Size(), 5);
    EXPECT_EQ(s->Capacity(), 8192);
    // Bytes gained by enlarging the stream read as zero.
    EXPECT_EQ(std::string(static_cast<const char*>(s->Memory()), 5), std::string(5, '\0'));
    s->Seek(0, Rtl::soFromEnd);
    // Shrinking below the position pulls it back, here from 5 to 2.
    s->SetSize(2);
    EXPECT_EQ(s->Position(), 2);
    s->SetCapacity(20000);
    // 20000 is rounded up to three blocks of 8192. The size stays 2, since capacity and size are
    // set apart from each other.
    EXPECT_EQ(s->Capacity(), 24576);
    EXPECT_EQ(s->Size(), 2);
    // A refused allocation changes nothing.
    EXPECT_THROW(s->SetCapacity(-1), Rtl::EStreamError);
    EXPECT_THROW(s->SetSize(-1), Rtl::EStreamError);
    EXPECT_EQ(s->Capacity(), 24576);
    EXPECT_EQ(s->Size(), 2);
    s->Clear();
    EXPECT_EQ(s->Capacity(), 0);
    EXPECT_EQ(s->Size(), 0);
    EXPECT_EQ(s->Position(), 0);
    EXPECT_EQ(s->Memory(), nullptr);
}

TEST(QblMemoryStream, LoadAndSaveThroughStreamsAndFiles) {
    TnTest::TempFolder tmp;
    auto s = Rtl::NewOwned<TQblMemoryStream>();
    s->Write("persisted", 9);
    s->SaveToFile(tmp.File("a.bin"));
    EXPECT_EQ(ReadFile(tmp.File("a.bin")), "persisted");

    auto t = Rtl::NewOwned<TQblMemoryStream>();
    // Parked at 4 while the stream is still empty, so the check below can tell an untouched
    // position from one reset by loading.
    t->Seek(4, Rtl::soFromBeginning);
    t->LoadFromFile(tmp.File("a.bin"));
    EXPECT_EQ(t->Size(), 9);
    EXPECT_EQ(t->Position(), 4); // its own position is left as it was
    EXPECT_EQ(std::string(static_cast<const char*>(t->Memory()), 9), "persisted");

    // An empty stream writes an empty file.
    auto e = Rtl::NewOwned<TQblMemoryStream>();
    e->SaveToFile(tmp.File("a.bin"));
    EXPECT_EQ(ReadFile(tmp.File("a.bin")), "");

    auto src = Rtl::NewOwned<TQblStringStream>("from a string");
    // The source stands in the middle of its text, yet all 13 bytes arrive: loading starts from
    // the beginning of the source, not from its position.
    src->Seek(5, Rtl::soFromBeginning);
    t->LoadFromStream(src.get());
    EXPECT_EQ(std::string(static_cast<const char*>(t->Memory()), static_cast<std::size_t>(t->Size())), "from a string");

    auto shortSrc = Rtl::NewOwned<TShortStream>();
    // The source announces 10 bytes and delivers 3. Loading raises instead of accepting the
    // shorter data.
    EXPECT_THROW(t->LoadFromStream(shortSrc.get()), Rtl::EReadError);
    EXPECT_THROW(t->LoadFromFile(tmp.File("missing.bin")), Rtl::EFOpenError);
    EXPECT_THROW(s->SaveToFile(tmp.File("no/such/folder.bin")), Rtl::EFCreateError);
}

TEST(QblStringStream, PositionsCountFromOne) {
    auto s = Rtl::NewOwned<TQblStringStream>("abc");
    EXPECT_EQ(s->Position(), 1);
    char buf[8];
    EXPECT_EQ(s->Read(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(s->Read(buf, 8), 0);
    // The end of three bytes is position 4, one past the last byte, which is where the next write
    // appends.
    EXPECT_EQ(s->Seek(0, Rtl::soFromEnd), 4);
    s->WriteChar('d');
    EXPECT_EQ(s->Size(), 4);
    EXPECT_EQ(s->GetDataString(), "abcd");
    // Seeks are clamped to 1 .. size + 1.
    EXPECT_EQ(s->Seek(100, Rtl::soFromBeginning), 5);
    EXPECT_EQ(s->Seek(0, Rtl::soFromBeginning), 1);
    EXPECT_EQ(s->Seek(-7, Rtl::soFromCurrent), 1);
    // An offset from the end is subtracted here, unlike in the memory streams: size + 1 is 5, less
    // 2 gives 3, the position of "c".
    EXPECT_EQ(s->Seek(2, Rtl::soFromEnd), 3);
    EXPECT_EQ(s->ReadString(10), "cd");
    EXPECT_EQ(s->Read(buf, -3), 0);
}

TEST(QblStringStream, WritesGrowTheBufferAndTheDataIsCutToSize) {
    auto s = Rtl::NewOwned<TQblStringStream>();
    EXPECT_EQ(s->Write("xyz", 3), 3);
    EXPECT_EQ(s->GetCapacity(), 3);
    // The flag adds a line break, so three old bytes, two digits, CR and LF make seven.
    s->WriteString("12", true); // grows to 2 + 3, then to 2 + 5
    EXPECT_EQ(s->Size(), 7);
    EXPECT_EQ(s->GetCapacity(), 7);
    EXPECT_EQ(s->GetDataString(), "xyz12\r\n");

    // The buffer grows by a tenth beyond what is written; the data string holds only what was written.
    auto t = Rtl::NewOwned<TQblStringStream>();
    const std::string twenty(20, 'w');
    t->WriteString(twenty);
    t->WriteChar('!');
    // Read before GetDataString, because that call trims the buffer. The 23 bytes are the one
    // being written, the 20 held and a tenth of those 20; after the trim 21 remain.
    EXPECT_EQ(t->GetCapacity(), 1 + 20 + 2);
    EXPECT_EQ(t->GetDataString(), twenty + "!");
    EXPECT_EQ(t->GetCapacity(), 21);
    t->SetSize(4);

    // Overwriting inside the data keeps the size.
    t->Seek(2, Rtl::soFromBeginning);
    // The position counts from 1, so position 2 is the second character: the middle two of "wwww"
    // are replaced and the size stays 4.
    t->WriteString("XY");
    EXPECT_EQ(t->GetDataString(), "wXYw");
    EXPECT_EQ(t->Write("q", 0), 0);
}

TEST(QblStringStream, SizeAndCapacity) {
    auto s = Rtl::NewOwned<TQblStringStream>("abcdef");
    s->Seek(0, Rtl::soFromEnd);
    s->SetSize(3);
    EXPECT_EQ(s->Position(), 4);
    // Shrinking alone keeps the six-byte buffer. GetDataString below trims it to the size, and
    // growing to 5 then takes just five bytes.
    EXPECT_EQ(s->GetCapacity(), 6);
    EXPECT_EQ(s->GetDataString(), "abc");
    s->SetSize(5);
    EXPECT_EQ(s->GetCapacity(), 5);
    // A capacity below the size cuts the data too, and the position falls back to size + 1.
    s->SetCapacity(2);
    EXPECT_EQ(s->Size(), 2);
    EXPECT_EQ(s->Position(), 3);
    EXPECT_EQ(s->GetDataString(), "ab");
    EXPECT_THROW(s->SetCapacity(-1), Rtl::ERangeError);
    EXPECT_THROW(s->SetSize(-1), Rtl::ERangeError);
}
