/*
 * Pins down the byte layout, the cursor rules and the error messages of ItcIFF chunks. Chunks are
 * built with the SetNext methods or parsed from hex text, then compared byte by byte or read back;
 * writers leave the cursor at the end, so a Rewind stands between writing and reading. Groups hold
 * nested chunks and simple chunks hold data, and each kind refuses the other's operations. Reading
 * a child makes it share its parent's block and turns that block read-only, so a group must be
 * finished before its children are read. The damaged inputs at the end check that wrong sizes
 * raise errors and, where tested, leave the cursor in place.
 */
#include "foundation/util/iff/tcIFF.h"

#include "foundation/util/iff/tests/IFFTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace TcIFFTests {

using namespace BaseRuntime;
using namespace IFFTest;

// ---- Headers and decoding

TEST(tcIFF, GroupHeaderMakesAnEmptyGroup) {
    // The size field of 4 covers the group's type alone. Positions count from behind the type, so
    // the cursor is at 0 and at both ends at once. GetIsEmpty is false because a chunk has been
    // decoded, even if it has no children.
    IFF form = CotcIFF::CreateInstance("FORMVXY ");
    EXPECT_EQ(Bytes(form), Unhex("46 4F 52 4D 00 00 00 04 56 58 59 20"));
    EXPECT_EQ(form->GetChunkSize(), 12);
    EXPECT_EQ(form->GetHeader(), "FORMVXY ");
    EXPECT_FALSE(form->GetIsSimple());
    EXPECT_FALSE(form->GetIsEmpty());
    EXPECT_TRUE(form->GetEOT());
    EXPECT_TRUE(form->GetBOT());
    form->Seek(0, smFromEnd);
    EXPECT_EQ(form->Tell(), 0);
}

TEST(tcIFF, AppendsPadAndReuseThePad) {
    IFF chunk = CotcIFF::CreateInstance("NTID");
    // The size field counts the data without the pad, while GetChunkSize includes the header and
    // the pad: 8 + 1 + 1 is 10. The second byte takes the pad's place, so the chunk size stays 10
    // while the size field goes to 2.
    chunk->SetNextByte(7);
    EXPECT_EQ(Hex(Bytes(chunk)), "4E 54 49 44 00 00 00 01 07 00");
    EXPECT_EQ(chunk->GetChunkSize(), 10);
    chunk->SetNextByte(8);
    EXPECT_EQ(Hex(Bytes(chunk)), "4E 54 49 44 00 00 00 02 07 08");
    EXPECT_EQ(chunk->GetChunkSize(), 10);
    EXPECT_TRUE(chunk->GetEOT());
}

TEST(tcIFF, MalformedHeadersAndBlocks) {
    IFF iff = CotcIFF::CreateInstance();
    // FORM alone makes an 8-byte header, but a group also needs the four bytes of its type.
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { iff->SetHeader("FORM"); }),
              "TtcIFF.DecodeChunkInformation: Invalid FORM (compound) chunk size (8 bytes).");
    EXPECT_TRUE(iff->GetIsEmpty()); // half-reset: still not decoded
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { iff->SetHeader("ABC"); }), "TtcIFF.SetHeader: Malformed header \"ABC\".");
    // The explicit length is needed because the text contains zero bytes. Seven bytes are one
    // short of a header.
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { iff->AssignAnsiString(std::string("NTID\0\0\0", 7)); }),
              "TtcIFF.DecodeChunkInformation: Invalid chunk size (7 bytes).");
    // Five data bytes are all there, but the pad is missing: 8 + 5 + 1 is 14, and only 5 bytes
    // follow the header. An odd chunk without its pad counts as truncated.
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { iff->AssignAnsiString(Unhex("4E 54 49 44 00 00 00 05 01 02 03 04 05")); }),
              "TtcIFF.DecodeChunkInformation:\r\nChunk size of 14 bytes is greater than total data space of 5 bytes "
              "(chunk truncated).");
    EXPECT_TRUE(iff->GetIsEmpty());
    // An empty text leaves the block without a pointer, which is reported as a failed assertion
    // and not as a conversion error.
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { iff->AssignAnsiString(""); }),
              "TtcIFF.DecodeChunkInformation: Chunk.RawPointer is nil");
}

TEST(tcIFF, EightCharactersOfASimpleIdGiveFourDataBytes) {
    // Eight characters mean id and type only for a group id. Otherwise the last four become data,
    // which gives a chunk size of 12.
    IFF iff = CotcIFF::CreateInstance("ABCDEFGH");
    EXPECT_TRUE(iff->GetIsSimple());
    EXPECT_EQ(iff->GetHeader(), "ABCD");
    EXPECT_EQ(iff->GetChunkSize(), 12);
    EXPECT_EQ(iff->GetNextUPString(), "EFGH");
}

TEST(tcIFF, ExtraBytesAfterTheChunkAreIgnored) {
    IFF iff = FromBytes(Unhex("4E 54 49 44 00 00 00 01 07 00 FF FF FF"));
    EXPECT_EQ(iff->GetChunkSize(), 10);
    EXPECT_EQ(iff->GetNextByte(), 7);
    EXPECT_TRUE(iff->GetEOT());
    // The block handed out ends with the pad, without the three FF bytes behind it.
    EXPECT_EQ(Hex(iff->GetChunk()->GetAsString()), "4E 54 49 44 00 00 00 01 07 00");
}

// ---- Scalars

TEST(tcIFF, ScalarEncodings) {
    IFF c = CotcIFF::CreateInstance("DATA");
    c->SetNextBoolean(true);
    c->SetNextChar('Z');
    c->SetNextWord(0x1234);
    c->SetNextLong(-2);
    c->SetNextQuad(0x0102030405060708LL);
    c->SetNextDouble(1.5);
    c->SetNextExtended(1.0L);
    // Integers are written high byte first, floating-point values low byte first: 1.5 is
    // 3FF8000000000000 and appears as 00 ... F8 3F. The sizes 1, 1, 2, 4, 8, 8 and 10 add up to
    // 34, so there is no pad.
    EXPECT_EQ(Hex(Bytes(c).substr(8)), "01 5A 12 34 FF FF FF FE 01 02 03 04 05 06 07 08 00 00 00 00 00 00 F8 3F "
                                       "00 00 00 00 00 00 00 80 FF 3F");
    c->Rewind();
    EXPECT_TRUE(c->GetNextBoolean());
    EXPECT_EQ(c->GetNextChar(), 'Z');
    EXPECT_EQ(c->GetNextWord(), 0x1234);
    EXPECT_EQ(c->GetNextLong(), -2);
    EXPECT_EQ(c->GetNextQuad(), 0x0102030405060708LL);
    EXPECT_EQ(c->GetNextDouble(), 1.5);
    EXPECT_EQ(c->GetNextExtended(), 1.0L);
    EXPECT_TRUE(c->GetEOT());
    // Any non-zero byte reads as true.
    IFF b = FromBytes(Unhex("42 4F 4F 4C 00 00 00 01 7F 00"));
    EXPECT_TRUE(b->GetNextBoolean());
}

TEST(tcIFF, LengthPrefixesUseTheShortestForm) {
    struct Case {
        std::int32_t n;
        const char* prefix;
    };
    // The top two bits of the first byte tell how many bytes follow, and the remaining bits hold
    // the length: 6, 14, 22 or 30 of them. So 63 is 3F, while 64 needs the next form, 4000 + 40 in
    // hex. The cases stand on both sides of each limit.
    const Case cases[] = {{0, "00"}, {63, "3F"}, {64, "40 40"}, {16383, "7F FF"}, {16384, "80 40 00"},
                          {4194303, "BF FF FF"}, {4194304, "C0 40 00 00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        IFF iff = CotcIFF::CreateInstance("LPXX");
        dynamic_cast<TtcIFF*>(iff.get())->SetNextLengthPrefix(c.n);
        // The comparison is cut to the length of the prefix, since a one-byte prefix is followed
        // by a pad.
        EXPECT_EQ(Hex(Bytes(iff).substr(8, Unhex(c.prefix).size())), c.prefix);

        IFF s = CotcIFF::CreateInstance("LPXX");
        const std::string text(static_cast<std::size_t>(c.n), 'q');
        s->SetNextLPString(text);
        // A marker behind the string: reading it back shows that the string reader stopped exactly
        // at the end of its run.
        s->SetNextByte(0xEE);
        s->Rewind();
        EXPECT_EQ(s->GetNextLPString(), text);
        EXPECT_EQ(s->GetNextByte(), 0xEE);
    }
    IFF iff = CotcIFF::CreateInstance("LPXX");
    // One more than 30 bits can hold.
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { dynamic_cast<TtcIFF*>(iff.get())->SetNextLengthPrefix(0x40000000); }),
              "TtcIFF.SetNextLengthPrefix: Cannot write more than 1073741823 bytes at once.");
}

TEST(tcIFF, RawRunsAndStrings) {
    IFF c = CotcIFF::CreateInstance("RAWS");
    Block payload = CotcMemoryBlock::CreateInstance("xyz");
    // A prefixed run carries its length, so it can be followed by more data; the unprefixed forms
    // write bare bytes and are read back to the end of the chunk. Here 03 and 00 are prefixes, and
    // "tail" has none.
    c->SetNextLPRaw(payload.get());
    c->SetNextLPRaw(nullptr); // a nil block is an empty run: its prefix alone
    c->SetNextString("");     // nothing at all
    c->SetNextUPRaw(nullptr);
    c->SetNextString("tail");
    EXPECT_EQ(Hex(Bytes(c).substr(8)), "03 78 79 7A 00 74 61 69 6C 00");
    c->Rewind();
    Block first = c->GetNextLPRaw();
    EXPECT_EQ(first->GetAsString(), "xyz");
    EXPECT_FALSE(first->GetIsReadOnly()); // a copy
    EXPECT_EQ(c->GetNextLPString(), "");
    EXPECT_EQ(c->GetNextUPString(), "tail");
    EXPECT_TRUE(c->GetEOT());
    // An unprefixed read at the end gives an empty block, where the fixed-size readers raise an
    // error.
    EXPECT_EQ(c->GetNextUPRaw()->GetSize(), 0);
}

TEST(tcIFF, ReadsPastEOTLeaveTheCursorAlone) {
    // After the word, three of the five bytes are left, too few for a long, quad, double or
    // extended. The failed reads consume nothing, so those three can still be read as text.
    IFF c = FromBytes(Unhex("4E 55 4D 53 00 00 00 05 01 02 03 04 05 00"));
    EXPECT_EQ(c->GetNextWord(), 0x0102);
    EXPECT_EQ(MessageOf<EiffRangeError>([&] { c->GetNextLong(); }), "TtcIFF.GetNextLong: Attempt to read past EOT.");
    EXPECT_EQ(c->Tell(), 2);
    EXPECT_THROW(c->GetNextQuad(), EiffRangeError);
    EXPECT_THROW(c->GetNextDouble(), EiffRangeError);
    EXPECT_THROW(c->GetNextExtended(), EiffRangeError);
    EXPECT_EQ(c->Tell(), 2);
    EXPECT_EQ(c->GetNextUPString(), "\x03\x04\x05");
    EXPECT_EQ(MessageOf<EiffRangeError>([&] { c->GetNextByte(); }), "TtcIFF.GetNextByte: Attempt to read past EOT.");
}

TEST(tcIFF, EmptyObjectsRefuseEveryCursorOperation) {
    IFF e = CotcIFF::CreateInstance();
    // The plain queries answer without a chunk: an empty object counts as simple and has an empty
    // header.
    EXPECT_TRUE(e->GetIsEmpty());
    EXPECT_TRUE(e->GetIsSimple());
    EXPECT_EQ(e->GetHeader(), "");
    EXPECT_FALSE(e->GetIsCAT());
    // The name doubles as the method name expected in the message. The missing chunk is checked
    // before the arguments: SetNextChunk(nullptr) raises here, although a nil child is ignored by
    // a group that exists.
    const std::pair<const char*, std::function<void()>> ops[] = {
        {"GetNextLong", [&] { e->GetNextLong(); }},
        {"GetNextByte", [&] { e->GetNextByte(); }},
        {"GetNextLPRaw", [&] { e->GetNextLPRaw(); }},
        {"GetNextUPRaw", [&] { e->GetNextUPRaw(); }},
        {"GetNextChunk", [&] { e->GetNextChunk(); }},
        {"GetNextZIP0Raw", [&] { e->GetNextZIP0Raw(); }},
        {"SetNextLong", [&] { e->SetNextLong(1); }},
        {"SetNextString", [&] { e->SetNextString("x"); }},
        {"SetNextChunk", [&] { e->SetNextChunk(nullptr); }},
        {"WriteZIP0Raw", [&] { e->WriteZIP0Raw(nullptr, nullptr); }},
        {"GetBOT", [&] { e->GetBOT(); }},
        {"GetEOT", [&] { e->GetEOT(); }},
        {"GetChunk", [&] { e->GetChunk(); }},
        {"Tell", [&] { e->Tell(); }},
        {"Seek", [&] { e->Seek(0, smAbsolute); }},
        {"Truncate", [&] { e->Truncate(); }},
    };
    for (const auto& [name, op] : ops)
        EXPECT_EQ(MessageOf<EiffInvalidPointer>(op), std::string("TtcIFF.") + name + ": Chunk not initialised.");
}

TEST(tcIFF, GroupsRefuseSimpleDataAndSimpleChunksRefuseNesting) {
    IFF form = CotcIFF::CreateInstance("FORMTEST");
    IFF child = CotcIFF::CreateInstance("KID1");
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { form->SetNextLong(1); }),
              "TtcIFF.SetNextLong: Cannot write simple data in FORMTEST");
    // The group gets a child and the cursor goes back to the start, so the refused reads below
    // fail because of the chunk's kind and not because the data has ended.
    form->SetNextChunk(child.get());
    form->Rewind();
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { form->GetNextLong(); }),
              "TtcIFF.GetNextLong: Cannot read simple data in FORMTEST");
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { form->GetNextLPRaw(); }),
              "TtcIFF.GetNextLPRaw: Cannot read simple data in FORMTEST");
    IFF simple = CotcIFF::CreateInstance("SIMP");
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { simple->SetNextChunk(child.get()); }),
              "TtcIFF.SetNextChunk: Cannot write nested chunk in SIMP");
    // One data byte serves the same purpose here: the cursor is not at the end when the nested
    // read is tried.
    simple->SetNextByte(1);
    simple->Rewind();
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { simple->GetNextChunk(); }),
              "TtcIFF.GetNextChunk: Cannot read nested chunk in SIMP");
}

// ---- Seeking and truncating

TEST(tcIFF, SeekingInSimpleChunks) {
    IFF c = FromBytes(Unhex("53 45 45 4B 00 00 00 04 0A 0B 0C 0D"));
    // Position 4, just behind the last byte, is a valid target and counts as the end. An offset
    // from the end counts backwards, so 1 leads to position 3.
    c->Seek(3, smAbsolute);
    EXPECT_EQ(c->GetNextByte(), 0x0D);
    c->Seek(-2, smRelative);
    EXPECT_EQ(c->Tell(), 2);
    c->Seek(1, smFromEnd);
    EXPECT_EQ(c->Tell(), 3);
    c->Seek(4, smAbsolute);
    EXPECT_TRUE(c->GetEOT());
    struct Case {
        std::int32_t offset;
        TiffSeekMode mode;
        const char* message;
    };
    // The cursor stands at 4, the end. From the end, -1 would be position 5 and 5 would be
    // position -1, so their messages seem swapped next to the absolute cases.
    const Case cases[] = {
        {-1, smAbsolute, "TtcIFF.Seek: Attempt to seek past BOT."},
        {5, smAbsolute, "TtcIFF.Seek: Attempt to seek past EOT."},
        {1, smRelative, "TtcIFF.Seek: Attempt to seek past EOT."},
        {-5, smRelative, "TtcIFF.Seek: Attempt to seek past BOT."},
        {-1, smFromEnd, "TtcIFF.Seek: Attempt to seek past EOT."},
        {5, smFromEnd, "TtcIFF.Seek: Attempt to seek past BOT."},
        {0, static_cast<TiffSeekMode>(3), "TtcIFF.Seek: aMode must be smAbsolute, smRelative, or smFromEnd."},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(MessageOf<EiffRangeError>([&] { c->Seek(k.offset, k.mode); }), k.message);
        // A refused seek leaves the cursor where it was, which also gives each case the same
        // starting point.
        EXPECT_EQ(c->Tell(), 4);
    }
}

TEST(tcIFF, GroupsOnlyRewindOrSeekToTheEnd) {
    IFF form = CotcIFF::CreateInstance("FORMVXY ");
    form->SetNextChunk(CotcIFF::CreateInstance("ABCD").get());
    // The type ends in a blank, so the message shows two blanks after VXY.
    EXPECT_EQ(MessageOf<EiffRangeError>([&] { form->Seek(1, smAbsolute); }),
              "TtcIFF.Seek: FORMVXY  only allows rewind or seek EOT.");
    form->Rewind();
    EXPECT_TRUE(form->GetBOT());
    form->Seek(0, smFromEnd);
    EXPECT_TRUE(form->GetEOT());
    // The position counts the child's 8-byte header and leaves out the group's own id, size and
    // type.
    EXPECT_EQ(form->Tell(), 8);
}

TEST(tcIFF, TruncateEndsTheChunkAtTheCursor) {
    IFF c = CotcIFF::CreateInstance("TRNC");
    c->SetNextString("abcdef");
    // Cutting at 3 changes the size field from 6 to 3; with header and pad the chunk takes 12
    // bytes.
    c->Seek(3, smAbsolute);
    c->Truncate();
    EXPECT_EQ(Hex(Bytes(c)), "54 52 4E 43 00 00 00 03 61 62 63 64"); // the old 'd' stands where the pad would be
    EXPECT_EQ(c->GetChunkSize(), 12);
    EXPECT_TRUE(c->GetEOT());
    c->SetNextByte('X'); // the block has room: no growth, no new pad
    EXPECT_EQ(Hex(Bytes(c)), "54 52 4E 43 00 00 00 04 61 62 63 58");
}

// ---- Nested chunks

// An append with the cursor before the end writes there and lengthens the chunk by as many bytes: those at the
// end are zero, also where the block's room still holds bytes of a longer earlier content.
TEST(tcIFF, AnAppendBeforeTheEndLengthensTheChunkWithZeros) {
    Rtl::Intf<ItcIFF> c = CotcIFF::CreateInstance("TEXT");
    c->SetNextString(std::string(16, 'x'));
    // Keeps hold of the chunk's own block, so that its size can be changed below without the
    // chunk's methods.
    Rtl::Intf<ItcMemoryBlock> block = dynamic_cast<TtcIFF*>(c.get())->Block();
    c->Seek(0, smAbsolute);
    c->Truncate();
    // The size drops to the bare header while the old bytes stay in the reserved room. Growing the
    // block again brings them back unless they are cleared.
    block->SetSize(8); // the room past the header still holds the sixteen 'x'
    c->SetNextString("abcdefgh");
    c->Seek(0, smAbsolute);
    // Writes at position 0 over "ab" and lengthens the data from 8 to 10 bytes, so the chunk takes
    // 18. The two new bytes at the end must be zero and not the old 'x'.
    c->SetNextString("12");
    EXPECT_EQ(c->GetChunkSize(), 18);
    c->Rewind();
    // The explicit length keeps the two trailing zero bytes in the expected string.
    EXPECT_EQ(c->GetNextUPString(), std::string("12cdefgh\0\0", 10));
}

TEST(tcIFF, GoldenFormMatchesItsFixtureAndReadsBack) {
    IFF form = CotcIFF::CreateInstance("FORMTEST");
    IFF ntid = CotcIFF::CreateInstance("NTID");
    ntid->SetNextByte(7);
    IFF name = CotcIFF::CreateInstance("NAME");
    name->SetNextLPString("abc");
    IFF list = CotcIFF::CreateInstance("LISTDATA");
    IFF vals = CotcIFF::CreateInstance("VALS");
    vals->SetNextLong(258);
    vals->SetNextWord(1);
    vals->SetNextDouble(1.5);
    // The list is filled before it is appended to the form, so that the form takes it complete.
    list->SetNextChunk(vals.get());
    form->SetNextChunk(ntid.get());
    form->SetNextChunk(name.get());
    form->SetNextChunk(list.get());
    form->SetNextChunk(CotcIFF::CreateInstance("EMPT").get());
    const std::string golden = Unhex(DataFile("form_golden.hex"));
    // 12 for the form's header and type, 10 for NTID, 12 for NAME, 34 for the list with its
    // 22-byte child and 8 for EMPT make 76. A fixture that is not found reads as empty text, and
    // this stops the test there.
    ASSERT_EQ(golden.size(), 76u);
    EXPECT_EQ(Hex(Bytes(form)), Hex(golden));

    IFF read = FromBytes(golden);
    EXPECT_EQ(read->GetHeader(), "FORMTEST");
    // Each GetNextChunk moves the form's cursor to the next child, while the child returned has a
    // cursor of its own at its first data byte.
    IFF a = read->GetNextChunk();
    EXPECT_EQ(a->GetHeader(), "NTID");
    EXPECT_EQ(a->GetNextByte(), 7);
    EXPECT_EQ(read->GetNextChunk()->GetNextLPString(), "abc");
    IFF l = read->GetNextChunk();
    EXPECT_TRUE(l->GetIsLIST());
    EXPECT_FALSE(l->GetIsSimple());
    IFF v = l->GetNextChunk();
    EXPECT_EQ(v->GetNextLong(), 258);
    EXPECT_EQ(v->GetNextWord(), 1);
    EXPECT_EQ(v->GetNextDouble(), 1.5);
    EXPECT_TRUE(l->GetEOT());
    // EMPT has no data and is a bare header of 8 bytes.
    EXPECT_EQ(read->GetNextChunk()->GetChunkSize(), 8);
    EXPECT_TRUE(read->GetEOT());
    EXPECT_EQ(MessageOf<EiffRangeError>([&] { read->GetNextChunk(); }), "TtcIFF.GetNextChunk: Attempt to read past EOT.");
}

TEST(tcIFF, FindChunkSearchesOnFromTheCursor) {
    IFF form = FromBytes(Unhex(DataFile("form_golden.hex")));
    // A hit leaves the cursor behind the chunk found, so a search for an earlier sibling needs a
    // Rewind first.
    IFF list = form->FindChunk("LISTDATA");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->FindChunk("VALS")->GetNextLong(), 258);
    EXPECT_FALSE(form->FindChunk("NTID")); // already behind the cursor
    // A search without a hit returns nil and has moved the cursor to the end.
    EXPECT_TRUE(form->GetEOT());
    form->Rewind();
    EXPECT_TRUE(form->FindChunk("NTID"));
    EXPECT_FALSE(form->FindChunk("LIST")); // group children are found by id and type
}

TEST(tcIFF, GroupKindsAndTheirTests) {
    // The id has four characters, so CAT needs its trailing blank.
    EXPECT_TRUE(CotcIFF::CreateInstance("CAT XXXX")->GetIsCAT());
    EXPECT_TRUE(CotcIFF::CreateInstance("PROPXXXX")->GetIsPROP());
    EXPECT_TRUE(CotcIFF::CreateInstance("LISTXXXX")->GetIsLIST());
    EXPECT_FALSE(CotcIFF::CreateInstance("LISTXXXX")->GetIsCAT());
    EXPECT_FALSE(CotcIFF::CreateInstance("CAT XXXX")->GetIsSimple());
    EXPECT_FALSE(CotcIFF::CreateInstance("PROPXXXX")->GetIsSimple());
}

TEST(tcIFF, ViewsShareBytesAndStopLaterAppends) {
    IFF form = CotcIFF::CreateInstance("FORMTEST");
    form->SetNextChunk(CotcIFF::CreateInstance("KID1").get());
    form->SetNextChunk(CotcIFF::CreateInstance("KID2").get());
    form->Rewind();
    // The child is a view of the parent's bytes, not a copy, and taking it makes the shared block
    // read-only. From here on appends to the form fail.
    IFF kid = form->GetNextChunk();
    EXPECT_EQ(kid->GetHeader(), "KID1");
    form->Seek(0, smFromEnd);
    // The snapshot is taken through Bytes, which does not itself make the block read-only.
    const std::string before = Bytes(form);
    EXPECT_EQ(MessageOf<EmemReadOnly>([&] { form->SetNextChunk(CotcIFF::CreateInstance("KID3").get()); }),
              "Memory block is read only.");
    EXPECT_EQ(Bytes(form), before); // nothing changed, not even the size field
    // A child of a group cannot write into its parent's bytes either.
    EXPECT_THROW(kid->Truncate(), EmemReadOnly);
    EXPECT_THROW(kid->SetNextByte(1), EmemReadOnly);
    EXPECT_EQ(Bytes(form), before);

    // The clone has the same bytes and header as the form it was made from.
    IFF clone = form->Clone();
    EXPECT_EQ(Bytes(clone), before);
    EXPECT_EQ(clone->GetHeader(), "FORMTEST");
    IFF assigned = CotcIFF::CreateInstance("XXXX");
    // Assigning nil or an object without a chunk discards the XXXX chunk and leaves the object
    // empty instead of raising an error.
    assigned->AssignIFF(nullptr);
    EXPECT_TRUE(assigned->GetIsEmpty());
    assigned->AssignIFF(CotcIFF::CreateInstance().get());
    EXPECT_TRUE(assigned->GetIsEmpty());
    assigned->AssignIFF(clone.get());
    EXPECT_EQ(Bytes(assigned), before);
    // A nil or empty child appends nothing.
    IFF fresh = CotcIFF::CreateInstance("FORMNEW ");
    fresh->SetNextChunk(nullptr);
    fresh->SetNextChunk(CotcIFF::CreateInstance().get());
    // Header and type alone, so neither child has added any bytes.
    EXPECT_EQ(fresh->GetChunkSize(), 12);
}

TEST(tcIFF, SetChunkTakesTheBlockItself) {
    Block block = CotcMemoryBlock::CreateInstance(Unhex("4E 54 49 44 00 00 00 00"));
    IFF c = CotcIFF::CreateInstance(block.get());
    // The long is written high byte first and spells "ABCD". It shows up in the caller's block,
    // and the size field there goes from 0 to 4, because the chunk works on that very block.
    c->SetNextLong(0x41424344);
    EXPECT_EQ(block->GetAsString().substr(0, 12), Unhex("4E 54 49 44 00 00 00 04 41 42 43 44"));
}

TEST(tcIFF, CheckIFFHeader) {
    IFF c = CotcIFF::CreateInstance("NTID");
    EXPECT_NO_THROW(tcIFF::CheckIFFHeader(c.get(), "NTID"));
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([&] { tcIFF::CheckIFFHeader(c.get(), "NAME"); }),
              "ddIFFUtil.CheckIFFHeader: Expected NAME but found \"NTID\"");
    // A nil chunk is reported with the same exception type as a wrong id, so callers need no nil
    // check of their own.
    EXPECT_THROW(tcIFF::CheckIFFHeader(nullptr, "NTID"), Rtl::EConvertError);
    EXPECT_NO_THROW(tcIFF::CheckIFFHeader(c.get(), {"NAME", "NTID"}));
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([&] { tcIFF::CheckIFFHeader(c.get(), {"NAME", "DATA"}); }),
              "ddIFFUtil.CheckIFFHeader: Expected array of aHeaders but found invalid \"NTID\"");
    EXPECT_THROW(tcIFF::CheckIFFHeader(nullptr, {"NTID"}), Rtl::EConvertError);
}

// ---- Damaged chunks: sizes that lie never lead a read past the block

TEST(tcIFF, DamagedChunksRaiseTheirErrors) {
    struct Case {
        const char* name;
        const char* hex;
        std::function<void(const IFF&)> read;
        const char* message;
    };
    // In most cases an inner length claims more than is there: a child of 64 bytes with 4 present,
    // a prefix of 5 with 2 left, a payload of 16 with 1 left. FF FF FF FF is the four-byte prefix
    // at its largest, 1073741823. FF FF FF F0 is -16 as a signed size.
    const Case cases[] = {
        {"child longer than its parent", "46 4F 52 4D 00 00 00 10 54 45 53 54 41 42 43 44 00 00 00 40 01 02 03 04",
         [](const IFF& f) { f->GetNextChunk(); }, "TtcIFF.GetNextChunk: Attempt to read past EOT."},
        {"child header cut short", "46 4F 52 4D 00 00 00 08 54 45 53 54 41 42 43 44",
         [](const IFF& f) { f->GetNextChunk(); }, "TtcIFF.GetNextChunk: Attempt to read past EOT."},
        {"child with a negative size", "46 4F 52 4D 00 00 00 0C 54 45 53 54 41 42 43 44 FF FF FF F0",
         [](const IFF& f) { f->GetNextChunk(); }, "TtcIFF.DecodeChunkInformation: Invalid size field (-16)."},
        {"nested group too short for its type", "46 4F 52 4D 00 00 00 0C 54 45 53 54 4C 49 53 54 00 00 00 00",
         [](const IFF& f) { f->GetNextChunk(); },
         "TtcIFF.DecodeChunkInformation: Invalid LIST (compound) chunk size (8 bytes)."},
        {"length prefix beyond the data", "4C 50 58 58 00 00 00 03 05 41 42 00",
         [](const IFF& f) { f->GetNextLPRaw(); }, "TtcIFF.GetNextLPRaw: Attempt to read past EOT."},
        {"four-byte prefix cut short", "4C 50 58 58 00 00 00 02 C0 00",
         [](const IFF& f) { f->GetNextLPString(); }, "TtcIFF.GetNextByte: Attempt to read past EOT."},
        {"huge prefix", "4C 50 58 58 00 00 00 04 FF FF FF FF",
         [](const IFF& f) { f->GetNextLPRaw(); }, "TtcIFF.GetNextLPRaw: Attempt to read past EOT."},
        {"unknown compression scheme", "42 41 52 5A 00 00 00 03 07 00 00 00",
         [](const IFF& f) { f->GetNextZIP0Raw(); }, "TtcIFF.GetNextZIP0Raw: Unsupported compression scheme found in data."},
        {"compressed block cut short", "42 41 52 5A 00 00 00 01 02 00",
         [](const IFF& f) { f->GetNextZIP0Raw(); }, "TtcIFF.GetNextZIP0Raw: Attempt to read past EOT."},
        {"compressed payload beyond the data", "42 41 52 5A 00 00 00 04 02 00 10 01",
         [](const IFF& f) { f->GetNextZIP0Raw(); }, "TtcIFF.GetNextLPRaw: Attempt to read past EOT."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer header of each case is consistent, so decoding succeeds here and the error has
        // to come from the read.
        IFF iff = FromBytes(Unhex(c.hex));
        const std::int32_t before = iff->Tell();
        std::string message;
        try {
            c.read(iff);
            // Without an exception this text is compared with the expected message, so a read that
            // wrongly succeeds fails the test.
            message = "(no exception)";
        } catch (const EiffException& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, c.message);
        // After a failed read the cursor is back where it began, even if the prefix or scheme byte
        // had been read by then. The position is not checked for the unknown scheme.
        if (std::string(c.name) != "unknown compression scheme") {
            EXPECT_EQ(iff->Tell(), before);
        }
    }
}

TEST(tcIFF, DamagedHeadersAreRefusedWhenDecoded) {
    // The size 2147483647 is odd, so header and pad bring the total to 2147483656. That no longer
    // fits 32 bits signed, and a sum that wrapped to a negative number would pass as small enough.
    EXPECT_EQ(MessageOf<EiffConvertError>([] { FromBytes(Unhex("4E 54 49 44 7F FF FF FF 00")); }),
              "TtcIFF.DecodeChunkInformation:\r\nChunk size of 2147483656 bytes is greater than total data space of 1 "
              "bytes (chunk truncated).");
    EXPECT_EQ(MessageOf<EiffConvertError>([] { FromBytes(Unhex("4E 54 49 44 80 00 00 00 00")); }),
              "TtcIFF.DecodeChunkInformation: Invalid size field (-2147483648).");
    // A group's size includes its four-byte type, so 2 is too small even though the type's bytes
    // are present.
    EXPECT_EQ(MessageOf<EiffConvertError>([] { FromBytes(Unhex("46 4F 52 4D 00 00 00 02 54 45 53 54")); }),
              "TtcIFF.DecodeChunkInformation: Invalid size field (2).");
}

TEST(tcIFF, ABlockShrunkBehindTheChunksBackIsNotReadPastItsEnd) {
    Block block = CotcMemoryBlock::CreateInstance(Unhex("4E 54 49 44 00 00 00 04 01 02 03 04"));
    IFF c = CotcIFF::CreateInstance(block.get());
    // Nine bytes leave the header and one data byte, while the size field still says 4. Reads have
    // to check the block's present size too: the first byte is still there and the second is not.
    block->SetSize(9); // the caller still owns the block it handed over
    EXPECT_EQ(c->GetNextByte(), 1);
    EXPECT_THROW(c->GetNextByte(), EiffRangeError);
    // Reading to the end raises as well, since the chunk still counts three bytes that the block
    // no longer has.
    EXPECT_THROW(c->GetNextUPRaw(), EiffRangeError);
}

} // namespace TcIFFTests
