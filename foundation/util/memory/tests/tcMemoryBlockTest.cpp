/*
 * Exercises memory blocks, the storage under them, streams over them and file mappings, working
 * through the interfaces and the factory classes. Data flows from a string, array, stream or file
 * into a storage object, and a block presents that storage for reading and, unless it is read
 * only, for changing. Several blocks can point at one storage, so many tests compare raw pointers
 * to tell sharing from copying. Interface variables keep their objects alive, while streams made
 * with Rtl::New are released with Free at the end of a test. Error texts are compared word for
 * word, so rewording a message breaks a test.
 */
#include "foundation/util/memory/tcMemoryBlock.h"
#include "foundation/util/memory/tcMemoryMap.h"
#include "foundation/util/memory/tcVirtualMemoryData.h"

#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>

namespace TcMemoryBlockTests {

using namespace BaseRuntime;

namespace {

using Block = Rtl::Intf<ItcMemoryBlock>;

// Reaches members the tests call on the class, such as Capacity, Storage and SetCapacity. The
// block is asked for ImemInstance, which hands out the object behind it, and that object is cast
// down. The cast gives null for an object of another class, so use this just for blocks
// implemented by TtcMemoryBlock. The caller does not own the result.
TtcMemoryBlock* Impl(const Block& b) {
    return dynamic_cast<TtcMemoryBlock*>(Rtl::Supports<ImemInstance>(b)->GetInstance());
}

// Binary mode keeps line ends and zero bytes unchanged. The stream closes on return, so the
// content is in the file before the caller maps or loads it.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary);
    f << content;
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Where that
// difference matters, check the file itself, as the saving test does with file_size.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

using TnTest::MessageOf;

} // namespace

// ---- Size and capacity

TEST(tcMemoryBlock, CapacityStartsAt1024AndDoubles) {
    Block b = CotcMemoryBlock::CreateInstance();
    EXPECT_TRUE(b->GetIsEmpty());
    EXPECT_TRUE(b->GetIsGrowable());
    EXPECT_EQ(b->GetRawPointer(), nullptr);
    // One byte more than the first step of 1024 holds, so a single doubling gives 2048.
    b->SetSize(1025);
    EXPECT_EQ(Impl(b)->Capacity(), 2048);
    b->SetSize(1);
    EXPECT_EQ(Impl(b)->Capacity(), 2048); // never shrinks while in use
    // Size zero drops the storage altogether. The next growth therefore starts at 1024 again and
    // not at the 2048 reached before.
    b->SetSize(0);
    EXPECT_EQ(Impl(b)->Storage(), nullptr);
    EXPECT_EQ(Impl(b)->Capacity(), 0);
    b->SetSize(1);
    EXPECT_EQ(Impl(b)->Capacity(), 1024);
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { b->SetSize(-1); }), "TtcMemoryBlock.SetSize: Value must be non-negative.");
}

TEST(tcMemoryBlock, AppendingKeepsTheBytesAndGrowsByDoubling) {
    Block b = CotcMemoryBlock::CreateInstance();
    // The product is cut to eight bits, so the pattern runs through the byte range: i = 37 gives
    // 259, stored as 3. It repeats after 256 bytes, so bytes moved by a smaller distance during a
    // growth show up as a mismatch. Reaching 5000 passes through capacities 1024, 2048, 4096 and
    // 8192.
    for (int i = 0; i < 5000; ++i) b->AppendByte(static_cast<std::uint8_t>(i * 7));
    EXPECT_EQ(b->GetSize(), 5000);
    EXPECT_EQ(Impl(b)->Capacity(), 8192);
    // Take the pointer after the last append, because growing can move the storage and leave an
    // earlier pointer dangling.
    const auto* p = static_cast<const std::uint8_t*>(b->GetRawPointer());
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(p[i], static_cast<std::uint8_t>(i * 7));
}

// Growing leaves no earlier or unwritten bytes where a reader sees them: bytes that join a block are zero unless
// the grower writes them itself. A shrink keeps the old bytes in the block's room, so regrowing shows them
// unless they are cleared.
TEST(tcMemoryBlock, BytesThatJoinABlockAreZero) {
    // Each case receives a block of 4000 bytes of 0xAB, shrinks it to 8 or 4 bytes and brings it
    // to 3000 by its own route. A new case must end at 3000 as well and must keep at least the
    // first four bytes, since the shared checks below rely on both.
    const struct {
        const char* Name;
        std::function<std::string(const Block&)> Grow; // returns the bytes it expects at the block's start
    } cases[] = {
        {"SetSize after a shrink", [](const Block& b) { b->SetSize(8); b->SetSize(3000); return std::string(); }},
        {"SetSize into reserved room",
         [](const Block& b) {
             b->SetSize(8);
             // Capacity is raised while the size is still 8, so the growth to 3000 fits in room
             // that is already there. Clearing only on a new allocation would not be enough here.
             Impl(b)->SetCapacity(16384);
             b->SetSize(3000);
             return std::string();
         }},
        {"a stream writing past the end",
         [](const Block& b) {
             // Four bytes remain, fewer than in the other cases, which is why the check for kept
             // bytes stops at index 4.
             b->SetSize(4);
             auto* s = Rtl::New<TtcMemoryBlockStream>(b.get());
             // Position 2999 plus one written byte makes a size of 3000. The stream itself has to
             // fill the gap from 4 to 2998 with zeros.
             s->Seek(2999, Rtl::soFromBeginning);
             s->WriteBuffer("!", 1);
             s->Free();
             // The exclamation mark would count as a stale byte below, so it is wiped after the
             // write has done its work.
             static_cast<std::uint8_t*>(b->GetRawPointer())[2999] = 0; // the one byte written
             return std::string();
         }},
        {"SetSizeUncleared then written",
         [](const Block& b) {
             b->SetSize(8);
             // This growth leaves clearing to the caller. Bytes 8 to 2999 may hold old content
             // until the memset covers them, and 3000 - 8 gives its length of 2992.
             Impl(b)->SetSizeUncleared(3000);
             std::memset(static_cast<std::uint8_t*>(b->GetRawPointer()) + 8, 0, 2992);
             return std::string();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Block b = CotcMemoryBlock::CreateInstance();
        b->SetSize(4000);
        std::memset(b->GetRawPointer(), 0xAB, 4000);
        c.Grow(b);
        ASSERT_EQ(b->GetSize(), 3000);
        const auto* p = static_cast<const std::uint8_t*>(b->GetRawPointer());
        // Bytes 4 to 7 are left out of both loops: they stay 0xAB where the case shrank to 8 and
        // become zero where it shrank to 4.
        for (int i = 0; i < 4; ++i) ASSERT_EQ(p[i], 0xAB) << i; // kept
        int stale = 0;
        // Counting gives one failure with the number of leftover bytes, where a check per byte
        // could give thousands.
        for (int i = 8; i < 3000; ++i) stale += p[i] != 0;
        EXPECT_EQ(stale, 0);
    }
}

TEST(tcMemoryBlockData, HeapStorageKeepsItsBytesAndClearsOnlyWhatSetSizeAdds) {
    // The class pointer is kept beside the interface because SetSizeUncleared is called on the
    // class. The interface holds the object, so heap needs no Free and must not be used after d is
    // gone.
    auto* heap = Rtl::New<TtcMemoryBlockData>();
    Rtl::Intf<ItcMemoryBlockData> d(heap);
    d->SetSize(100);
    std::memset(d->GetPointer(), 0xCD, 100);
    // Bytes 10 to 99 still hold 0xCD in the allocation after this shrink. Growing to 50 has to
    // clear 10 to 49, and growing to 5000 must not bring back the old bytes from 50 to 99.
    d->SetSize(10);
    d->SetSize(50); // within the allocation
    d->SetSize(5000); // a new allocation
    const auto* p = static_cast<const std::uint8_t*>(d->GetPointer());
    for (int i = 0; i < 10; ++i) ASSERT_EQ(p[i], 0xCD) << i;
    for (int i = 10; i < 5000; ++i) ASSERT_EQ(p[i], 0) << i;
    heap->SetSizeUncleared(9000);
    EXPECT_EQ(d->GetSize(), 9000);
    // The growth to 9000 may have moved the storage, so the pointer is fetched again.
    p = static_cast<const std::uint8_t*>(d->GetPointer());
    EXPECT_EQ(p[9], 0xCD);
    EXPECT_EQ(p[4999], 0);
    Rtl::Intf<ItcMemoryBlockData> copy = d->Clone();
    // Bytes from 5000 on were added uncleared and never written, so their content is not defined
    // and the comparison stops before them.
    EXPECT_EQ(std::memcmp(copy->GetPointer(), d->GetPointer(), 5000), 0);
    const std::string text(3000, 'w');
    Rtl::Intf<ItcMemoryBlockData> made = CotcMemoryBlockData::CreateInstance(text);
    EXPECT_EQ(std::string(static_cast<const char*>(made->GetPointer()), 3000), text);
}

TEST(tcMemoryBlock, StringsBytesAndBase64) {
    // The length is passed explicitly because a string built from the bare literal would end at
    // the zero byte after three characters.
    Block b = CotcMemoryBlock::CreateInstance(std::string("abc\0def", 7));
    EXPECT_EQ(b->GetSize(), 7);
    EXPECT_EQ(Impl(b)->Capacity(), 7); // a string block holds exactly its bytes
    EXPECT_EQ(b->GetAsString(), std::string("abc\0def", 7));
    const TtcByteArray bytes = b->GetAsByteArray();
    ASSERT_EQ(bytes.Length(), 7);
    EXPECT_EQ(bytes[3], 0);

    b->SetAsString("abc");
    // Three bytes fill four Base64 characters exactly, so no padding appears. The digest below is
    // written in upper-case hexadecimal, and the comparison is case-sensitive.
    EXPECT_EQ(b->GetAsByte64(), "YWJj");
    EXPECT_EQ(b->GetMD5(), "900150983CD24FB0D6963F7D28E17F72");
    // Input without the closing padding sign is accepted. Three characters carry 18 bits, of which
    // 16 make the two bytes and the last two are dropped.
    b->SetAsByte64("YWI");
    EXPECT_EQ(b->GetAsString(), "ab");
    b->SetAsByteArray(TtcByteArray{1, 2, 3});
    EXPECT_EQ(b->GetAsString(), "\x01\x02\x03");
    b->SetAsByteArray(TtcByteArray{});
    EXPECT_TRUE(b->GetIsEmpty());
    b->AssignMemory("xyz", 3);
    EXPECT_EQ(b->GetAsString(), "xyz");
    // A null source empties the block even though the length says 3; the previous content must not
    // survive. A length of zero with a valid pointer does the same below.
    b->AssignMemory(nullptr, 3);
    EXPECT_TRUE(b->GetIsEmpty());
    b->AssignMemory("xyz", 0);
    EXPECT_TRUE(b->GetIsEmpty());
}

TEST(tcMemoryBlock, CRCIsTheBzip2Variant) {
    // This variant feeds bits in from the most significant end and starts and finishes with all
    // bits inverted. The common reflected CRC-32 gives 0xCBF43926 for the same nine digits, so the
    // two cannot be swapped. With no input the two inversions cancel, which gives 0 for an empty
    // block.
    EXPECT_EQ(CotcMemoryBlock::CreateInstance("123456789")->GetCRC(), 0xFC891918u);
    EXPECT_EQ(CotcMemoryBlock::CreateInstance()->GetCRC(), 0u);
}

TEST(tcMemoryBlock, BooleanArraysAreMostSignificantBitFirst) {
    Block b = CotcMemoryBlock::CreateInstance("\xA0\x01");
    // The bytes are 1010 0000 and 0000 0001, so bits 0, 2 and 15 are set. The count is an upper
    // limit: 20 is cut to the 16 bits present, 3 gives three, and a negative count gives none.
    const TtcBooleanArray bits = b->GetAsBooleanArray(20);
    ASSERT_EQ(bits.Length(), 16);
    EXPECT_TRUE(bits[0]);
    EXPECT_FALSE(bits[1]);
    EXPECT_TRUE(bits[2]);
    EXPECT_TRUE(bits[15]);
    EXPECT_EQ(b->GetAsBooleanArray(3).Length(), 3);
    EXPECT_EQ(b->GetAsBooleanArray(-1).Length(), 0);

    TtcBooleanArray nine;
    // Nine bits need two bytes. Bit 0 becomes the top bit of the first byte and bit 8 the top bit
    // of the second, with the seven unused low bits zero, hence 80 80.
    nine.SetLength(9);
    nine[0] = true;
    nine[8] = true;
    b->SetAsBooleanArray(nine);
    EXPECT_EQ(b->GetAsString(), "\x80\x80");
    b->SetAsBooleanArray(TtcBooleanArray{});
    EXPECT_TRUE(b->GetIsEmpty());
}

// ---- Sharing: clones, read-only views and overlays

TEST(tcMemoryBlock, ClonesCopyAndReadOnlyViewsShareOnlyReadOnlyStorage) {
    Block b = CotcMemoryBlock::CreateInstance("payload");
    Block clone = b->Clone();
    EXPECT_FALSE(clone->GetIsReadOnly());
    EXPECT_NE(clone->GetRawPointer(), b->GetRawPointer());
    EXPECT_EQ(clone->GetAsString(), "payload");

    // Sharing here would let later writes to b change a view that promises fixed content, so the
    // view gets its own bytes.
    Rtl::Intf<ImemReadOnly> copyView = b->CloneReadOnly();
    EXPECT_NE(copyView->GetRawPointer(), b->GetRawPointer()); // a writable source is copied
    EXPECT_EQ(copyView->GetAsString(), "payload");
    EXPECT_TRUE(Rtl::Supports<ItcMemoryBlock>(copyView)->GetIsReadOnly());

    Rtl::Intf<ImemReadOnly> ro = ComemReadOnly::CreateInstance("fixed");
    Rtl::Intf<ImemReadOnly> shared = ro->CloneReadOnly();
    EXPECT_EQ(shared->GetRawPointer(), ro->GetRawPointer()); // a read-only source is shared
    EXPECT_TRUE(ComemReadOnly::IsEqual(ro.get(), shared.get()));
    // Clone, unlike CloneReadOnly, gives a writable block even from a read-only source. It
    // therefore has to copy, and the append below must not reach the original.
    Block writable = ro->Clone();
    EXPECT_FALSE(writable->GetIsReadOnly());
    writable->AppendByte('!');
    EXPECT_EQ(writable->GetAsString(), "fixed!");
    EXPECT_EQ(ro->GetAsString(), "fixed");
}

TEST(tcMemoryBlock, OverlaysShareAndFreezeTheirSource) {
    Block source = CotcMemoryBlock::CreateInstance("0123456789");
    // The arguments are source, offset, length and a copy flag. False points into the storage of
    // the source, true makes an independent block.
    Block whole = CotcMemoryBlock::CreateInstance(source.get(), 0, 10, false);
    EXPECT_EQ(whole->GetAsString(), "0123456789");
    Block tail = CotcMemoryBlock::CreateInstance(source.get(), 7, 3, false);
    EXPECT_EQ(tail->GetAsString(), "789");
    EXPECT_EQ(static_cast<const char*>(tail->GetRawPointer()), static_cast<const char*>(source->GetRawPointer()) + 7);
    EXPECT_TRUE(tail->GetIsReadOnly());
    // Making an overlay turns the source read only too. Both use the same bytes, so resizing or
    // changing the source could alter or move what the overlay shows.
    EXPECT_TRUE(source->GetIsReadOnly());
    EXPECT_EQ(MessageOf<EmemReadOnly>([&] { source->SetSize(3); }), "Memory block is read only.");
    EXPECT_THROW(source->AppendByte(1), EmemReadOnly);
    EXPECT_THROW(tail->SetSize(1), EmemReadOnly);
    // An overlay of an overlay points into the same storage.
    Block inner = CotcMemoryBlock::CreateInstance(tail.get(), 1, 2, false);
    // Offsets count from the start of the block passed in: 1 within tail, which begins at 7, is
    // byte 8 of the original storage.
    EXPECT_EQ(inner->GetAsString(), "89");
    // A content-replacing operation frees the source again.
    source->SetAsString("new");
    EXPECT_FALSE(source->GetIsReadOnly());
    // The source has moved to new storage, while the overlay still holds the old one and keeps
    // showing its bytes.
    EXPECT_EQ(tail->GetAsString(), "789");

    // Copying lifts the restriction: the new block is writable although the block it was taken
    // from is read only.
    Block copy = CotcMemoryBlock::CreateInstance(tail.get(), 0, 2, true);
    EXPECT_FALSE(copy->GetIsReadOnly());
    copy->AppendByte('X');
    EXPECT_EQ(copy->GetAsString(), "78X");
    EXPECT_EQ(tail->GetAsString(), "789");
    // An offset equal to the size is valid when the length is zero, because 3 + 0 does not pass
    // the end.
    EXPECT_EQ(CotcMemoryBlock::CreateInstance(tail.get(), 3, 0, true)->GetSize(), 0);
}

TEST(tcMemoryBlock, OverlayErrors) {
    Block source = CotcMemoryBlock::CreateInstance(std::string(1050, 'x'));
    // A null source is reported as nil, and the numbers are printed with two decimals and, as the
    // next message shows, thousands separators.
    EXPECT_EQ(MessageOf<EAccessViolation>([] { CotcMemoryBlock::CreateInstance(nullptr, 1, 2, false); }),
              "CotcMemoryBlock.CreateInstance(nil, 1.00, 2.00): The memory block to overlay must be supplied.");
    const std::string message =
        MessageOf<Rtl::ERangeError>([&] { CotcMemoryBlock::CreateInstance(source.get(), 1000, 51, true); });
    // The message contains the address of the source, which changes from run to run, so a pattern
    // of 8 to 16 hexadecimal digits stands in its place. The range fails by one byte: 1000 + 51 =
    // 1051, against a size of 1050.
    EXPECT_TRUE(std::regex_match(message, std::regex("CotcMemoryBlock\\.CreateInstance\\([0-9A-F]{8,16}, 1,000\\.00, "
                                                     "51\\.00\\): Attempt to read past end of buffer\\. Target buffer "
                                                     "is 1,050\\.00 bytes\\.")))
        << message;
    EXPECT_NO_THROW(CotcMemoryBlock::CreateInstance(source.get(), 1000, 50, true));
    // In 32-bit unsigned arithmetic this offset plus 2 wraps to 1, which would look like a valid
    // end. The range check must catch it all the same.
    EXPECT_THROW(CotcMemoryBlock::CreateInstance(source.get(), 0xFFFFFFFFu, 2, false), Rtl::ERangeError);
    EXPECT_THROW(CotcMemoryBlock::CreateInstance(source.get(), 0, -1, false), Rtl::ERangeError);
    EXPECT_FALSE(source->GetIsReadOnly()); // failed overlays leave the source as it was
}

TEST(tcMemoryBlock, Equality) {
    Block empty1 = CotcMemoryBlock::CreateInstance();
    Block empty2 = CotcMemoryBlock::CreateInstance("");
    Block a = CotcMemoryBlock::CreateInstance("abc");
    Block b = CotcMemoryBlock::CreateInstance("abc");
    Block c = CotcMemoryBlock::CreateInstance("abd");
    Block d = CotcMemoryBlock::CreateInstance("ab");
    // Null counts as an empty block on either side, so it equals an empty block and another null
    // but not a block with content.
    EXPECT_TRUE(CotcMemoryBlock::IsEqual(nullptr, empty1.get()));
    EXPECT_TRUE(CotcMemoryBlock::IsEqual(empty1.get(), empty2.get()));
    EXPECT_TRUE(CotcMemoryBlock::IsEqual(nullptr, nullptr));
    EXPECT_TRUE(CotcMemoryBlock::IsEqual(a.get(), a.get()));
    EXPECT_TRUE(CotcMemoryBlock::IsEqual(a.get(), b.get()));
    EXPECT_FALSE(CotcMemoryBlock::IsEqual(a.get(), c.get()));
    // The shorter block is a prefix of the longer one, so this fails if only the common bytes are
    // compared and the lengths are ignored.
    EXPECT_FALSE(CotcMemoryBlock::IsEqual(a.get(), d.get()));
    EXPECT_FALSE(CotcMemoryBlock::IsEqual(a.get(), nullptr));
    // The temporary block lives until the end of the full expression, so its raw pointer is valid
    // for the call.
    EXPECT_FALSE(ComemReadOnly::IsEqual(ComemReadOnly::CreateInstance("x").get(), nullptr));
}

TEST(tcMemoryBlock, AssignDataSharesStorageAndTakesItsFlag) {
    Rtl::Intf<ItcMemoryBlockData> data = CotcMemoryBlockData::CreateInstance("shared");
    Block a = CotcMemoryBlock::CreateInstance(data.get());
    Block b = CotcMemoryBlock::CreateInstance(data.get());
    EXPECT_FALSE(a->GetIsReadOnly());
    // Both blocks were built on one storage object without copying, so a write through one is
    // visible through the other. The storage is writable, and the blocks take that setting from
    // it.
    static_cast<char*>(a->GetRawPointer())[0] = 'S';
    EXPECT_EQ(b->GetAsString(), "Shared");
    a->AssignData(nullptr);
    EXPECT_TRUE(a->GetIsEmpty());
}

// ---- Streams and files

TEST(tcMemoryBlock, StreamsInAndOut) {
    Rtl::TMemoryStream* ms = Rtl::New<Rtl::TMemoryStream>();
    // Writing leaves the position at 12, the end of the stream. A load that began at the current
    // position would find nothing.
    ms->WriteBuffer("stream bytes", 12);
    Block b = CotcMemoryBlock::CreateInstance();
    b->LoadFromStream(ms); // reads from the start whatever the position
    EXPECT_EQ(b->GetAsString(), "stream bytes");
    b->SetAsString("short");
    b->SaveToStream(ms); // the stream is emptied first
    // Without emptying the stream first, the size would stay 12 and the end of the older text
    // would follow "short".
    EXPECT_EQ(ms->Size(), 5);
    EXPECT_EQ(std::string(static_cast<const char*>(ms->Memory()), 5), "short");
    ms->SetSize(0);
    b->LoadFromStream(ms);
    EXPECT_TRUE(b->GetIsEmpty());
    // Null streams are accepted in both directions; an exception from either call would fail the
    // test.
    b->LoadFromStream(nullptr);
    b->SaveToStream(nullptr);
    ms->Free();
}

TEST(tcMemoryBlock, FilesSavedAndLoadedMappedOrCopied) {
    TnTest::TempFolder dir;
    const std::string path = dir.File("block.bin");
    // The zero byte in the middle proves that neither saving nor loading treats the content as
    // text that ends there.
    Block b = CotcMemoryBlock::CreateInstance(std::string("file\0bytes", 10));
    b->SaveToFile(path);
    EXPECT_EQ(ReadFile(path), std::string("file\0bytes", 10));

    Block mapped = CotcMemoryBlock::CreateInstance();
    // True maps the file in place of copying it. The storage then belongs to the mapping, which
    // makes the block read only and fixed in size.
    mapped->LoadFromFile(path, true);
    EXPECT_EQ(mapped->GetAsString(), std::string("file\0bytes", 10));
    EXPECT_TRUE(mapped->GetIsReadOnly());
    EXPECT_FALSE(mapped->GetIsGrowable());
    EXPECT_THROW(mapped->SetSize(3), EmemReadOnly);

    Block copied = CotcMemoryBlock::CreateInstance();
    copied->LoadFromFile(path, false);
    EXPECT_FALSE(copied->GetIsReadOnly());
    EXPECT_TRUE(copied->GetIsGrowable());
    // The copied block has no tie to the file after loading, so the append reaches 11 bytes in
    // memory while the file stays at 10.
    copied->AppendByte('!');
    EXPECT_EQ(copied->GetSize(), 11);
    EXPECT_EQ(ReadFile(path).size(), 10u);

    // Saving an empty block makes an empty file.
    CotcMemoryBlock::CreateInstance()->SaveToFile(path);
    // The file held ten bytes before, so the save has to truncate it even though there is nothing
    // to write.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_THROW(b->SaveToFile(dir.File("missing/folder/x.bin")), Rtl::EInOutError);
}

TEST(tcMemoryBlock, LoadingAnUnreadableFileLeavesAnEmptyBlock) {
    TnTest::TempFolder dir;
    WriteFile(dir.File("empty.bin"), "");
    for (const bool mapped : {true, false}) {
        // Old content makes the first load meaningful: a failed load must discard it and not leave
        // the block as it was. Creating a map directly raises EInOutError for such paths, but
        // LoadFromFile has to end quietly with an empty, writable block in both modes.
        Block b = CotcMemoryBlock::CreateInstance("old");
        b->LoadFromFile(dir.File("missing.bin"), mapped);
        EXPECT_TRUE(b->GetIsEmpty());
        EXPECT_FALSE(b->GetIsReadOnly());
        b->LoadFromFile(dir.File("empty.bin"), mapped);
        EXPECT_TRUE(b->GetIsEmpty());
        b->LoadFromFile(dir.Path().string(), mapped); // a folder
        EXPECT_TRUE(b->GetIsEmpty());
        b->LoadFromFile("", mapped);
        EXPECT_TRUE(b->GetIsEmpty());
    }
}

TEST(tcMemoryBlockStream, ReadsWritesAndSeeksWithoutClamping) {
    Block b = CotcMemoryBlock::CreateInstance();
    auto* s = Rtl::New<TtcMemoryBlockStream>(b.get());
    EXPECT_FALSE(s->ReadOnly());
    s->WriteBuffer("hello", 5);
    EXPECT_EQ(b->GetAsString(), "hello");
    EXPECT_EQ(s->Seek(2, Rtl::soFromBeginning), 2);
    char buf[8] = {};
    // Five bytes less the position of 2 leaves three, so a request for eight is cut short and
    // returns the number delivered.
    EXPECT_EQ(s->Read(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "llo");
    EXPECT_EQ(s->Read(buf, 8), 0);
    EXPECT_EQ(s->Seek(-1, Rtl::soFromEnd), 4);
    EXPECT_EQ(s->Seek(10, Rtl::soFromCurrent), 14); // not clamped
    EXPECT_EQ(s->Read(buf, 1), 0);
    s->WriteBuffer("!", 1); // grows the block to reach the position
    // The write at position 14 ends at 15, which becomes the new size. The earlier text stays at
    // the front and bytes 5 to 13 fill the gap.
    EXPECT_EQ(b->GetSize(), 15);
    EXPECT_EQ(b->GetAsString().substr(0, 5), "hello");
    EXPECT_EQ(b->GetAsString()[14], '!');
    // A negative position is kept as well, but nothing can be transferred there: both directions
    // return 0 and raise no error.
    s->Seek(-3, Rtl::soFromBeginning);
    EXPECT_EQ(s->Read(buf, 1), 0);
    EXPECT_EQ(s->Write(buf, 1), 0);
    s->SetSize(2);
    EXPECT_EQ(b->GetAsString(), "he");
    // The stream hands back the very block it was built on, not a copy, so the block can be used
    // after the stream is freed.
    EXPECT_EQ(s->ExtractMemoryBlock().get(), b.get());
    s->Free();
}

TEST(tcMemoryBlockStream, ReadOnlyBlocksGiveReadOnlyStreams) {
    EXPECT_EQ(MessageOf<Rtl::Exception>([] { Rtl::New<TtcMemoryBlockStream>(nullptr); }),
              "TtcMemoryBlockStream.Create: aSource is nil.");
    Rtl::Intf<ImemReadOnly> ro = ComemReadOnly::CreateInstance("const");
    Block block = Rtl::Supports<ItcMemoryBlock>(ro);
    auto* s = Rtl::New<TtcMemoryBlockStream>(block.get());
    EXPECT_TRUE(s->ReadOnly());
    char buf[5];
    s->ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "const");
    // Writing to a read-only stream raises an error, unlike a write at a negative position, which
    // returns 0.
    EXPECT_EQ(MessageOf<EmemReadOnly>([&] { s->Write("x", 1); }), "TtcMemoryBlockStream: stream is read only.");
    EXPECT_EQ(MessageOf<EmemReadOnly>([&] { s->SetSize(0); }), "TtcMemoryBlockStream: stream is read only.");
    s->Free();
}

// ---- Storage

TEST(tcMemoryBlockData, HeapStorageChecksItsRange) {
    Rtl::Intf<ItcMemoryBlockData> d = CotcMemoryBlockData::CreateInstance();
    EXPECT_FALSE(d->GetFixedSize());
    EXPECT_FALSE(d->GetIsReadOnly());
    // Storage without bytes raises when asked for its pointer, whereas an empty block returns null
    // from GetRawPointer. Check the size before calling this on storage.
    EXPECT_THROW(d->GetPointer(), Rtl::ERangeError);
    d->SetSize(4);
    d->WriteData("abcd", 4, 0);
    char out[4];
    // Arguments run buffer, count, offset, so this takes two bytes from offset 2. With a count of
    // zero neither the null buffer nor the offset of 100 below matters.
    d->ReadData(out, 2, 2);
    EXPECT_EQ(std::string(out, 2), "cd");
    d->ReadData(nullptr, 0, 100); // nothing to do
    // Offset 2 plus 3 is 5, one past the four bytes held. The write below fails the same way with
    // 4 + 1; it does not extend the storage.
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { d->ReadData(out, 3, 2); }),
              "TtcMemoryBlockData.ReadData: Attempt to read past end of buffer.");
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { d->WriteData(out, 1, 4); }),
              "TtcMemoryBlockData.WriteData: Attempt to write past end of buffer.");
    Rtl::Intf<ItcMemoryBlockData> c = d->Clone();
    EXPECT_NE(c->GetPointer(), d->GetPointer());
    EXPECT_EQ(std::string(static_cast<const char*>(c->GetPointer()), 4), "abcd");
    d->SetSize(2);
    d->SetSize(6);
    EXPECT_EQ(std::string(static_cast<const char*>(d->GetPointer()), 2), "ab");
}

TEST(tcMemoryMap, MapsReadOnlyAndWritable) {
    TnTest::TempFolder dir;
    const std::string path = dir.File("map.bin");
    WriteFile(path, "0123456789");
    Rtl::Intf<ItcMemoryMap> ro = CotcMemoryMap::CreateInstance(path, true);
    EXPECT_TRUE(ro->GetIsValid());
    EXPECT_TRUE(ro->GetIsReadOnly());
    EXPECT_EQ(ro->GetSize(), 10);
    EXPECT_EQ(ro->GetFileName(), path);
    EXPECT_EQ(std::string(static_cast<const char*>(ro->GetData()), 10), "0123456789");

    // The wrapper uses the bytes of the map directly and takes its read-only state from the map.
    // Its size is fixed, since a mapping cannot grow with its content.
    Rtl::Intf<ItcMemoryBlockData> view = tcVirtualMemoryData::VirtualMemoryToMemoryBlockData(ro.get());
    EXPECT_TRUE(view->GetFixedSize());
    EXPECT_TRUE(view->GetIsReadOnly());
    EXPECT_EQ(MessageOf<Rtl::Exception>([&] { view->WriteData("x", 1, 0); }),
              "TVirtualMemoryData.WriteData: memory is read only.");
    EXPECT_EQ(MessageOf<Rtl::Exception>([&] { view->SetSize(1); }), "TVirtualMemoryData.SetSize: memory is a fixed size!");
    // Four bytes from offset 7 would end at 11, and the file has ten.
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] {
                  char b[4];
                  view->ReadData(b, 4, 7);
              }),
              "TVirtualMemoryData.ReadData: Attempt to read past end of buffer.");

    {
        // The inner scope ends the writable map and the objects over it before the file is read
        // back.
        Rtl::Intf<ItcMemoryMap> rw = CotcMemoryMap::CreateInstance(path, false);
        Rtl::Intf<ItcMemoryBlockData> data = tcVirtualMemoryData::VirtualMemoryToMemoryBlockData(rw.get());
        EXPECT_FALSE(data->GetIsReadOnly());
        data->WriteData("AB", 2, 8);
        EXPECT_THROW(data->WriteData("AB", 2, 9), Rtl::ERangeError);
        rw->Flush();
        // A block over writable mapped memory copies itself before it grows.
        Block b = CotcMemoryBlock::CreateInstance(data.get());
        EXPECT_FALSE(b->GetIsGrowable());
        b->AppendByte('!');
        // The append moved the block to growable storage of its own. The exclamation mark
        // therefore never reaches the file, which still has ten bytes when it is read below.
        EXPECT_TRUE(b->GetIsGrowable());
        EXPECT_EQ(b->GetAsString(), "01234567AB!");
    }
    EXPECT_EQ(ReadFile(path), "01234567AB");

    // The view dies with the mapping: a destroyed map gives no bytes.
    dynamic_cast<TtcCustomVirtualMemory*>(static_cast<ItcMemoryMap*>(ro.get()))->DestroyMapping();
    // The view asks the map for its bytes and does not remember an address, so it reports nothing
    // once the mapping is gone, even though both objects are still alive.
    EXPECT_EQ(view->GetPointer(), nullptr);
    EXPECT_EQ(view->GetSize(), 0);
    char b[2];
    view->ReadData(b, 2, 0); // nothing happens
}

TEST(tcMemoryMap, FailuresNameTheClassAndTheFullPath) {
    TnTest::TempFolder dir;
    WriteFile(dir.File("empty.bin"), "");
    // Messages carry the absolute path with dots resolved, so the expected text is built the same
    // way.
    const std::string emptyPath = std::filesystem::absolute(dir.File("empty.bin")).lexically_normal().string();
    EXPECT_EQ(MessageOf<Rtl::EInOutError>([&] { CotcMemoryMap::CreateInstance(dir.File("empty.bin"), true); }),
              "TtcMemoryMapWin32.CreateMapping: Windows cannot map an empty file " + emptyPath);
    const std::string missing = dir.File("missing.bin");
    EXPECT_EQ(MessageOf<Rtl::EInOutError>([&] { CotcMemoryMap::CreateInstance(missing, false); }),
              "TtcMemoryMapWin32.CreateMapping: Cannot open file " + missing);
    // A folder gets the message for a failed mapping, not the one for a failed open that a missing
    // file gets.
    EXPECT_EQ(MessageOf<Rtl::EInOutError>([&] { CotcMemoryMap::CreateInstance(dir.Path().string(), true); }),
              "TtcMemoryMapWin32.CreateMapping: Cannot create file mapping " + dir.Path().string());

    // A failed map stays unmapped and can try again.
    Rtl::Intf<ItcMemoryMap> map = CotcMemoryMap::CreateInstance("", true);
    EXPECT_FALSE(map->GetIsValid());
    // The name is stored even though mapping it fails, which explains why setting it again below
    // does nothing.
    EXPECT_THROW(map->SetFileName(missing), Rtl::EInOutError);
    EXPECT_FALSE(map->GetIsValid());
    EXPECT_EQ(map->GetData(), nullptr);
    WriteFile(missing, "now");
    map->SetFileName(missing); // the same name: nothing happens
    EXPECT_FALSE(map->GetIsValid());
    // Names are compared as text. The extra "./" leads to the same file but makes a different
    // string, so a new attempt is made.
    map->SetFileName(dir.File("./missing.bin"));
    EXPECT_TRUE(map->GetIsValid());
    EXPECT_EQ(map->GetSize(), 3);
}

} // namespace TcMemoryBlockTests
