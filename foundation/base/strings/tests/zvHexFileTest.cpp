/*
 * Checks the reading, checking, joining and writing of Intel HEX text, which is held as segments
 * of bytes with a base address. The helpers create the object behind its counted interface, reach
 * the implementing class to look at its segments, and pass text through string streams. Source
 * text is checked before any segment is made, so a refused load adds nothing. Saving and joining
 * check the held segments first and raise EBadData when these do not pass.
 */
#include "foundation/base/strings/zvHexFile.h"

#include "foundation/base/strings/tests/StringsTestSupport.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

template <class T>
using Owned = Rtl::TOwned<T>;

Intf<zvIHexFile> NewHexFile() { return Intf<zvIHexFile>(Rtl::New<zvTHexFile>()); }

// The cast holds because the interfaces used here come from NewHexFile. The plain pointer adds no
// reference, so the interface has to outlive it.
zvTHexFile* Obj(const Intf<zvIHexFile>& f) { return static_cast<zvTHexFile*>(f.get()); }

// Takes the stream's memory directly, so the stream position plays no part, and passes the length,
// so zero bytes do not end the text.
std::string Bytes(zvIHexSegment* s) {
    Rtl::TMemoryStream* m = s->GetData();
    return std::string(static_cast<const char*>(m->Memory()), static_cast<std::size_t>(m->Size()));
}

// Writes n bytes that count up from `first` and wrap round after 256 values. Giving neighbouring
// segments runs that follow on from each other makes their order visible once they are joined.
void Fill(zvIHexSegment* s, std::size_t n, char first = 0) {
    std::string data(n, '\0');
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>(first + static_cast<char>(i));
    s->GetData()->WriteBuffer(data.data(), static_cast<std::int64_t>(n));
}

// Loads text through a string stream; the messages of a refused load come back in `error`.
bool LoadText(const Intf<zvIHexFile>& f, const std::string& text, std::string* error = nullptr) {
    Owned<Rtl::TStringStream> s(Rtl::New<Rtl::TStringStream>(text));
    try {
        f->LoadFromStream(s.get());
        return true;
    } catch (const EBadData& e) {
        if (error) *error = e.Message();
        return false;
    }
}

std::vector<std::string> SourceErrors(const std::string& text, bool* ok = nullptr) {
    Intf<zvIHexFile> f = NewHexFile();
    Owned<Rtl::TStringStream> s(Rtl::New<Rtl::TStringStream>(text));
    Owned<Rtl::TStringList> errors(Rtl::New<Rtl::TStringList>());
    // SourceOK has to put back the position it found, so a known one is set before the call and
    // expected again after it.
    s->SetPosition(0);
    bool result = f->SourceOK(s.get(), errors.get());
    if (ok) *ok = result;
    EXPECT_EQ(s->Position(), 0); // the position is restored
    std::vector<std::string> r;
    for (int i = 0; i < errors->Count(); ++i) r.push_back(errors->Get(i));
    return r;
}

} // namespace

TEST(HexFile, FixtureIsReadCheckedAndWrittenBackByteForByte) {
    const std::string original = StringsTest::ReadAll(StringsTest::DataFile("firmware.hex"));
    // Two empty texts would also compare equal at the end, so the test stops here if the fixture
    // has no content.
    ASSERT_FALSE(original.empty());
    Intf<zvIHexFile> f = NewHexFile();
    Owned<Rtl::TStringList> errors(Rtl::New<Rtl::TStringList>());
    EXPECT_TRUE(f->SourceOK(StringsTest::DataFile("firmware.hex"), errors.get()));
    EXPECT_EQ(errors->Count(), 0);
    f->LoadFromFile(StringsTest::DataFile("firmware.hex"));
    zvTHexFile* obj = Obj(f);
    ASSERT_EQ(obj->GetSegmentCount(), 6);
    EXPECT_EQ(obj->GetSegments(3)->GetBaseAddress(), 0x0030u);
    EXPECT_EQ(Bytes(obj->GetSegments(3)), std::string("\x02\x33\x7A", 3));
    EXPECT_EQ(obj->GetSegments(4)->GetData()->Size(), 32);
    EXPECT_EQ(obj->GetSegments(5)->GetBaseAddress(), 0xFFF0u);
    EXPECT_TRUE(f->DataOK(errors.get()));

    TnTest::TempFolder tmp;
    f->SaveToFile(tmp.File("copy.hex"));
    // Equality holds only because the fixture already has the form that saving produces: records
    // in address order, upper-case digits and CR LF line ends.
    EXPECT_EQ(StringsTest::ReadAll(tmp.File("copy.hex")), original);
}

TEST(HexFile, EndRecordAloneAndEmptySave) {
    Intf<zvIHexFile> f = NewHexFile();
    // The record has length 00, address 0000 and type 01, which ends the file. FF is the checksum,
    // as 01 + FF is 100 and its low byte is zero.
    EXPECT_TRUE(LoadText(f, ":00000001FF\r\n"));
    EXPECT_EQ(Obj(f)->GetSegmentCount(), 0);
    Owned<Rtl::TStringStream> out(Rtl::New<Rtl::TStringStream>());
    f->SaveToStream(out.get());
    EXPECT_EQ(out->DataString(), ":00000001FF\r\n");
}

TEST(HexFile, DataRecordBecomesOneSegmentPositionedAtItsStart) {
    Intf<zvIHexFile> f = NewHexFile();
    // The record reads as length 03, address 0030, type 00 and the data 02 33 7A. These bytes add
    // up to E2, and the checksum 1E completes them to 100.
    ASSERT_TRUE(LoadText(f, ":0300300002337A1E\r\n:00000001FF\r\n"));
    ASSERT_EQ(Obj(f)->GetSegmentCount(), 1);
    zvTHexSegment* s = Obj(f)->GetSegments(0);
    EXPECT_EQ(s->GetBaseAddress(), 0x30u);
    EXPECT_EQ(s->GetData()->Position(), 0);
    EXPECT_EQ(Bytes(s), std::string("\x02\x33\x7A", 3));
    // loading again does not clear
    ASSERT_TRUE(LoadText(f, ":0300300002337A1E\r\n:00000001FF\r\n"));
    // Both segments now stand at 0x30, so a caller that loads a second text into the same object
    // clears it first.
    EXPECT_EQ(Obj(f)->GetSegmentCount(), 2);
}

TEST(HexFile, MalformedRecordsGiveThePartsMessages) {
    // Each row pairs a faulty text with its first message. Positions count from 0 over the whole
    // stream: with three data bytes the checksum starts at 15 and the line end at 17. Lower-case
    // digits are refused, and so is an end record without its line end. Types 02 and 04 are
    // reported as not supported, type 03 as bad.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {":0300300002337a1E\r\n:00000001FF\r\n", "Non-hex character found at 14"},
        {"X0300300002337A1E\r\n:00000001FF\r\n", "Wrong character at position 0; expected :, got X"},
        {":0300300002337A1F\r\n:00000001FF\r\n", "Bad checksum at position 15"},
        {":020000040000FA\r\n:00000001FF\r\n", "Record type not supported around position 0"},
        {":020000021000EC\r\n:00000001FF\r\n", "Record type not supported around position 0"},
        {":04000003000000C039\r\n:00000001FF\r\n", "Bad record type around position 0"},
        {":0300300002337A1E\r\n:00000001FF", "End of stream encountered before end of file"},
        {":0300300002337A1E\n:00000001FF\r\n", "Wrong character at position 17; expected #13, got #10"},
        {":0300300002337A1E\r\r\n:00000001FF\r\n", "Wrong character at position 18; expected #10, got #13"},
        {":0300300002337A1E\r\n", "End of stream encountered before end of file"},
        {"", "End of stream encountered before end of file"},
        {":03003000", "End of stream encountered before end of file"},
    };
    for (const Case& c : cases) {
        bool ok = true;
        std::vector<std::string> errors = SourceErrors(c.text, &ok);
        EXPECT_FALSE(ok) << c.text;
        // ASSERT is needed because the next line reads the first element.
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_EQ(errors[0], c.message) << c.text;
        // Loading refuses the same text with the same message and creates nothing.
        Intf<zvIHexFile> f = NewHexFile();
        std::string error;
        EXPECT_FALSE(LoadText(f, c.text, &error));
        // The exception carries all messages, each ended by CR LF, so the first one is cut out for
        // the comparison.
        EXPECT_EQ(error.substr(0, error.find("\r\n")), c.message);
        EXPECT_EQ(Obj(f)->GetSegmentCount(), 0);
    }
}

TEST(HexFile, SourceOKCollectsErrorsAndGoesOnWithTheNextLine) {
    bool ok = true;
    const std::string text = ":020000040000FA\r\n"         // not supported
                             ":0300300002337A1F\r\n"       // bad checksum
                             ":0300300002337A1E\r\n"       // good
                             ":00000001FF\r\n";
    std::vector<std::string> errors = SourceErrors(text, &ok);
    EXPECT_FALSE(ok);
    // The first line takes 17 characters with its line end, so the checksum of the second starts
    // at 17 + 15 = 32. The good third line adds no message.
    EXPECT_EQ(errors, (std::vector<std::string>{"Record type not supported around position 0",
                                                "Bad checksum at position 32"}));
    std::string error;
    Intf<zvIHexFile> f = NewHexFile();
    EXPECT_FALSE(LoadText(f, text, &error));
    EXPECT_EQ(error, "Record type not supported around position 0\r\nBad checksum at position 32\r\n");
}

TEST(HexFile, DataOKSortsAndReportsOverlapsAndSizes) {
    Intf<zvIHexFile> f = NewHexFile();
    // Made in the wrong order on purpose: bytes 8 to 11 lie inside the later segment's 0 to 15.
    // After sorting, the segment at 0 is number 0, and the message uses these new numbers.
    Fill(f->CreateSegment(0x0008).get(), 4);
    Fill(f->CreateSegment(0x0000).get(), 16);
    Owned<Rtl::TStringList> errors(Rtl::New<Rtl::TStringList>());
    EXPECT_FALSE(f->DataOK(errors.get()));
    EXPECT_EQ(errors->Text(), "Data in segment 0 overlaps data in segment 1\r\n");
    EXPECT_EQ(Obj(f)->GetSegments(0)->GetBaseAddress(), 0u); // the list itself was sorted

    Intf<zvIHexFile> g = NewHexFile();
    // An empty segment and one of 256 bytes share an address, so one pass has two faults to
    // report. The expected text also needs sorting to leave equal addresses in the order of their
    // creation. The limit of 255 matches the two hex digits of a record's length.
    g->CreateSegment(0x10);
    Fill(g->CreateSegment(0x10).get(), 256);
    errors->Clear();
    EXPECT_FALSE(g->DataOK(errors.get()));
    EXPECT_EQ(errors->Text(), "Segments at 0 and 1 have the same address\r\n"
                              "Segment 1 error: Data exceeds maximum of 255 bytes\r\n");
    // A file without segments passes, and the error list may be null here.
    EXPECT_TRUE(NewHexFile()->DataOK(nullptr));
    // saving refuses data that does not pass
    Owned<Rtl::TStringStream> out(Rtl::New<Rtl::TStringStream>());
    EXPECT_THROW(g->SaveToStream(out.get()), EBadData);
    EXPECT_EQ(out->DataString(), "");
}

TEST(HexFile, SaveWritesSegmentsInAddressOrderAndRefusesAddressesBeyond16Bits) {
    Intf<zvIHexFile> f = NewHexFile();
    Fill(f->CreateSegment(0x0030).get(), 3, 0x02);
    f->CreateSegment(0x0000)->GetData()->WriteBuffer("\x41", 1);
    Owned<Rtl::TStringStream> out(Rtl::New<Rtl::TStringStream>());
    f->SaveToStream(out.get());
    // The segment made second has the lower address and comes first. Its checksum follows from 01
    // + 41 = 42, which BE completes to 100; in the other record 03 + 30 + 02 + 03 + 04 is 3C,
    // completed by C4.
    EXPECT_EQ(out->DataString(), ":0100000041BE\r\n:03003000020304C4\r\n:00000001FF\r\n");

    Intf<zvIHexFile> high = NewHexFile();
    // The start still fits into 16 bits, but the four bytes run from FFFE to 10001. In the next
    // case the start itself is too high.
    Fill(high->CreateSegment(0xFFFE).get(), 4);
    Owned<Rtl::TStringStream> out2(Rtl::New<Rtl::TStringStream>());
    EXPECT_THROW(high->SaveToStream(out2.get()), EBadData);
    Intf<zvIHexFile> far = NewHexFile();
    Fill(far->CreateSegment(0x10000).get(), 1);
    EXPECT_THROW(far->SaveToStream(out2.get()), EBadData);
}

TEST(HexFile, ConsolidateJoinsContiguousSegments) {
    Intf<zvIHexFile> f = NewHexFile();
    // Each byte equals its own address, so the joined segment must read 0 to 31 although its
    // halves were made in reverse. The gap from 0x20 to 0x3F keeps the third segment apart.
    Fill(f->CreateSegment(0x0010).get(), 16, 16);
    Fill(f->CreateSegment(0x0000).get(), 16, 0);
    Fill(f->CreateSegment(0x0040).get(), 2, 64);
    f->Consolidate();
    zvTHexFile* obj = Obj(f);
    ASSERT_EQ(obj->GetSegmentCount(), 2);
    EXPECT_EQ(obj->GetSegments(0)->GetData()->Size(), 32);
    std::string expected(32, '\0');
    for (int i = 0; i < 32; ++i) expected[static_cast<std::size_t>(i)] = static_cast<char>(i);
    EXPECT_EQ(Bytes(obj->GetSegments(0)), expected);
    EXPECT_EQ(obj->GetSegments(1)->GetBaseAddress(), 0x40u);

    Intf<zvIHexFile> bad = NewHexFile();
    Fill(bad->CreateSegment(0).get(), 16);
    // Address 8 lies inside the first segment's 0 to 15; such an overlap is refused and neither
    // side overwrites the other.
    Fill(bad->CreateSegment(8).get(), 16);
    EXPECT_THROW(bad->Consolidate(), EBadData);
}

TEST(HexFile, SegmentListHoldsOneReferenceEach) {
    Intf<zvIHexFile> f = NewHexFile();
    // A second reference beside the list's own keeps the segment usable after its removal.
    Intf<zvIHexSegment> kept = f->CreateSegment(0x20);
    f->CreateSegment(0x30);
    EXPECT_EQ(f->IndexOf(0x30), 1);
    EXPECT_EQ(f->IndexOf(0x99), -1);
    f->RemoveSegment(0x20);
    // Removing an address that is not in the list does nothing.
    f->RemoveSegment(0x99);
    EXPECT_EQ(Obj(f)->GetSegmentCount(), 1);
    EXPECT_EQ(static_cast<zvTHexSegment*>(kept.get())->GetRefCount(), 1); // ours alone
    kept->SetBaseAddress(0x21);
    EXPECT_EQ(kept->GetBaseAddress(), 0x21u);
    f->Clear();
    EXPECT_EQ(Obj(f)->GetSegmentCount(), 0);
    EXPECT_THROW(Obj(f)->GetSegments(0), Rtl::EListError);
}

TEST(HexFile, MissingFileRaisesTheOpenError) {
    Intf<zvIHexFile> f = NewHexFile();
    // A file that cannot be opened raises the stream's error and not EBadData, so the two causes
    // stay distinct.
    EXPECT_THROW(f->LoadFromFile("/nonexistent/x.hex"), Rtl::EFOpenError);
}
