/*
 * Exercises the transport routines against real sockets and real shared-memory regions, not mocks.
 * Expected bytes are built by hand or from chunk objects, so an error made both in writing and in
 * reading does not cancel itself out unseen. The socket tests write on one end of a local pair and
 * read on the other; the memory tests keep the sender's region alive while the reader attaches to
 * it by name. Messages are compared in full where the exact wording counts.
 */
#include "objectserver/shared/pirnError.h"
#include "objectserver/shared/pirnUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using namespace BaseRuntime;
using namespace Vantor4;

namespace {

// Region names are visible across processes, so the process ID keeps parallel runs apart and the
// counter keeps apart the regions within one run.
std::string UniquePirnName(const char* tag)
{
    // Shared by all callers for the life of the process; atomic, so two threads cannot draw the
    // same number.
    static std::atomic<int> counter{0};
    return std::string("sub6_") + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

// The smallest real payload: an 8-byte header, the text, and one pad byte when the length is odd.
// "key-1" thus takes 8 + 5 + 1 = 14 bytes.
Rtl::Intf<ItcIFF> TextChunk(const std::string& text)
{
    auto chunk = CotcIFF::CreateInstance("TEXT");
    chunk->SetNextString(text);
    return chunk;
}

// Two connected stream sockets: the routine under test reads from Fd[0] and the test writes to
// Fd[1]. It owns both and closes what is still open.
struct TSocketPair {
    // -1 marks an end that is not open, which the destructor skips.
    int Fd[2] = {-1, -1};
    // EXPECT and not ASSERT, because the fatal form returns from the function and cannot be used
    // in a constructor.
    TSocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, Fd), 0); }
    ~TSocketPair()
    {
        for (int fd : Fd)
            if (fd >= 0)
                ::close(fd);
    }
    // Expects one write to take everything. A failed ASSERT leaves only this method, so the
    // calling test goes on and fails later as well.
    void Send(const std::string& bytes) { ASSERT_EQ(::write(Fd[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Lets the reader see the end of the stream after the bytes already sent, where an open but
    // silent writer would make it wait for its time-out.
    void CloseWriter()
    {
        ::close(Fd[1]);
        // Without this the destructor would close the same number again, which might by then
        // belong to another descriptor.
        Fd[1] = -1;
    }
};

// Builds a raw chunk header with any size field, also one that no chunk object would produce. The
// size is written with its high byte first: 10 becomes 00 00 00 0A.
std::string Header(const char* id, std::uint32_t size)
{
    // Takes exactly four characters, so a shorter identifier must be padded with blanks by the
    // caller, as in "HB- ".
    std::string h(id, 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        h += static_cast<char>((size >> shift) & 0xFF);
    return h;
}

} // namespace

// Runs the check over the whole table, then over one bad constant for each way to fail. A group
// identifier decides the expected length: "CAT" is not one and should have 4 bytes, "FORMABC"
// starts with one and should have 8.
TEST(PirnUtil, HeaderConstantsAreWellFormed)
{
    // Guards against a table that is empty or cut short, for which the loop below would pass
    // without checking much.
    EXPECT_GT(pirnHeaders::AllCount, 100);
    for (int i = 0; i < pirnHeaders::AllCount; ++i)
        EXPECT_EQ(pirnHeaders::Check(pirnHeaders::All[i]), "") << pirnHeaders::All[i];
    EXPECT_EQ(pirnHeaders::Check("CAT"), "IFF header definition \"CAT\" should be 4 bytes long but is 3 bytes instead.");
    EXPECT_EQ(pirnHeaders::Check("FORMABC"),
              "IFF header definition \"FORMABC\" should be 8 bytes long but is 7 bytes instead.");
    // Eight characters without a group identifier in front, then a group identifier without its
    // type: the length alone is not enough in either case.
    EXPECT_EQ(pirnHeaders::Check("ABCDEFGH"), "Assertion failure");
    EXPECT_EQ(pirnHeaders::Check("FORM"), "Assertion failure");
}

// The plain form can be read once: reading spoils the header in the region itself, which tells the
// sender that the data was taken and makes a second read fail.
TEST(PirnUtil, DestructiveRegionIsReadOnce)
{
    const std::string name = UniquePirnName("destructive");
    Rtl::Intf<ItcSharedMemory> region;
    auto sent = pirnUtil::ShmSendIFF(name, TextChunk("key-1").get(), region);
    ASSERT_EQ(sent->GetIdentifier(), "SHMWRITE");
    ASSERT_EQ(sent->GetSeverity(), esSuccess);
    ASSERT_TRUE(region);
    // Header, five characters and one pad byte: the region has the chunk's size and no more.
    EXPECT_EQ(region->GetSize(), 8 + 5 + 1);

    Rtl::Intf<ItcIFF> chunk;
    // The size travels apart from the name, so the reader has to be told the 14 bytes.
    auto read = pirnUtil::ShmReadIFF(name, 14, chunk);
    EXPECT_EQ(read->GetSeverity(), esSuccess);
    EXPECT_EQ(read->GetIdentifier(), "SHMREAD");
    ASSERT_EQ(chunk->GetHeader(), "TEXT");
    EXPECT_EQ(chunk->GetNextUPString(), "key-1");
    const auto* data = static_cast<const std::uint8_t*>(region->GetData());
    // The sender's view shows the reader's change, since both map the same memory. 'T' is 0x54 and
    // becomes 0xAB.
    EXPECT_EQ(data[0], std::uint8_t(~'T'));

    // Good and bad reads carry the same identifier "SHMREAD"; only the severity tells them apart.
    // The chunk variable still holds the first result and must come back empty.
    read = pirnUtil::ShmReadIFF(name, 14, chunk);
    EXPECT_EQ(read->GetSeverity(), esError);
    EXPECT_EQ(read->GetIdentifier(), "SHMREAD");
    EXPECT_TRUE(chunk->GetIsEmpty());
}

// In the wrapped form the payload stays intact and a counter in the envelope changes instead, so
// the sender can look at one byte to learn that the region was read.
TEST(PirnUtil, WrappedRegionSetsItsReleaseMarker)
{
    const std::string name = UniquePirnName("wrapped");
    auto wrapped = pirnUtil::ShmWrapIFF(TextChunk("reply").get());
    EXPECT_EQ(wrapped->GetHeader(), "FORMPXYX");
    Rtl::Intf<ItcSharedMemory> region;
    ASSERT_EQ(pirnUtil::ShmSendIFF(name, wrapped.get(), region)->GetSeverity(), esSuccess);
    const auto* data = static_cast<const std::uint8_t*>(region->GetData());
    // The outer header and its type take bytes 0 to 11, so the marker chunk starts at 12. Its own
    // header ends at 19 and its long fills 20 to 23, low byte last: byte 23 is the one that goes
    // from 0 to 1.
    ASSERT_EQ(std::memcmp(data + 12, "PXYC", 4), 0);
    EXPECT_EQ(data[23], 0);

    Rtl::Intf<ItcIFF> chunk;
    auto read = pirnUtil::ShmReadIFF(name, static_cast<std::uint32_t>(region->GetSize()), chunk);
    EXPECT_EQ(read->GetSeverity(), esSuccess);
    // The reader gets the reply itself, without the envelope around it.
    ASSERT_EQ(chunk->GetHeader(), "TEXT");
    EXPECT_EQ(chunk->GetNextUPString(), "reply");
    EXPECT_EQ(data[23], 1);
}

// The wrapped form and the region hold exactly the bytes the chunk objects give: the form as nested chunks
// ("PXYC" with its long, then "FORMPXYR" around the reply), the region as the chunk's whole bytes.
TEST(PirnUtil, WrappedFormsAndRegionsHoldTheChunkObjectsBytes)
{
    // A group with an even and an odd member. The 70,001 bytes need a pad and do not fit a 16-bit
    // length.
    auto group = CotcIFF::CreateInstance("FORMNTT ");
    group->SetNextChunk(TextChunk("id").get());
    group->SetNextChunk(TextChunk(std::string(70001, 'q')).get());
    const struct {
        const char* Name;
        Rtl::Intf<ItcIFF> Chunk;
    } cases[] = {
        {"nil", nullptr},
        {"empty object", CotcIFF::CreateInstance()},
        {"no data", TextChunk("")},
        {"even text", TextChunk("reply!")},
        {"odd text (padded)", TextChunk("odd")},
        {"group", group},
        {"large text", TextChunk(std::string(300000, 'z') + "end")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Builds the expected form step by step with chunk objects, as a reference for the result
        // of ShmWrapIFF.
        auto reply = CotcIFF::CreateInstance(pirnHeaders::IFF_PXYR);
        // Null and empty chunks both leave the reply form without content; the form itself is
        // still there.
        if (c.Chunk && !c.Chunk->GetIsEmpty())
            reply->SetNextChunk(c.Chunk.get());
        auto marker = CotcIFF::CreateInstance(pirnHeaders::IFF_PXYC);
        marker->SetNextLong(0);
        auto expected = CotcIFF::CreateInstance(pirnHeaders::IFF_PXYX);
        // The marker goes in before the reply, which keeps it at the same offset whatever the size
        // of the reply.
        expected->SetNextChunk(marker.get());
        expected->SetNextChunk(reply.get());

        auto wrapped = pirnUtil::ShmWrapIFF(c.Chunk.get());
        const std::string bytes = pirnUtil::ChunkBytes(wrapped.get());
        // Sizes are compared apart, and the contents only as true or false, so that a failure does
        // not print hundreds of kilobytes.
        EXPECT_EQ(bytes.size(), pirnUtil::ChunkBytes(expected.get()).size());
        EXPECT_TRUE(bytes == pirnUtil::ChunkBytes(expected.get()));

        // Each case is sent wrapped and plain. The wrapped form exists even for a null chunk; the
        // plain one is skipped when there is nothing to send.
        for (const auto& sent : {wrapped, c.Chunk}) {
            if (!sent || sent->GetIsEmpty())
                continue;
            const std::string name = UniquePirnName("bytes");
            Rtl::Intf<ItcSharedMemory> region;
            ASSERT_EQ(pirnUtil::ShmSendIFF(name, sent.get(), region)->GetSeverity(), esSuccess);
            const std::string whole = pirnUtil::ChunkBytes(sent.get());
            // Has to stop the test on a mismatch, because the comparison below reads this many
            // bytes from the region.
            ASSERT_EQ(region->GetSize(), static_cast<std::int32_t>(whole.size()));
            EXPECT_EQ(std::memcmp(region->GetData(), whole.data(), whole.size()), 0);
        }
    }
}

// Two damaged envelopes with different outcomes: without the marker the data can still be
// delivered but the release cannot be signalled, without the reply there is nothing to deliver.
TEST(PirnUtil, MalformedWrappedRegions)
{
    // Without the marker: the reply still arrives, with a warning.
    auto noMarker = CotcIFF::CreateInstance("FORMPXYX");
    auto proxy = CotcIFF::CreateInstance("FORMPXYR");
    proxy->SetNextChunk(TextChunk("x").get());
    noMarker->SetNextChunk(proxy.get());
    const std::string name1 = UniquePirnName("nomarker");
    Rtl::Intf<ItcSharedMemory> region1;
    ASSERT_EQ(pirnUtil::ShmSendIFF(name1, noMarker.get(), region1)->GetSeverity(), esSuccess);
    Rtl::Intf<ItcIFF> chunk;
    auto read = pirnUtil::ShmReadIFF(name1, static_cast<std::uint32_t>(region1->GetSize()), chunk);
    EXPECT_EQ(read->GetSeverity(), esWarning);
    EXPECT_NE(read->GetMessage().find("Encountered a shared memory leak."), std::string::npos);
    // The warning names the region, so that the one not released can be found.
    EXPECT_NE(read->GetMessage().find(name1), std::string::npos);
    EXPECT_EQ(chunk->GetHeader(), "TEXT");

    // Without the reply form: the data is lost.
    auto noReply = CotcIFF::CreateInstance("FORMPXYX");
    auto marker = CotcIFF::CreateInstance("PXYC");
    marker->SetNextLong(0);
    noReply->SetNextChunk(marker.get());
    const std::string name2 = UniquePirnName("noreply");
    Rtl::Intf<ItcSharedMemory> region2;
    ASSERT_EQ(pirnUtil::ShmSendIFF(name2, noReply.get(), region2)->GetSeverity(), esSuccess);
    // The chunk variable still holds the text from the first half, so the check for emptiness
    // below shows that a failed read clears it.
    read = pirnUtil::ShmReadIFF(name2, static_cast<std::uint32_t>(region2->GetSize()), chunk);
    EXPECT_EQ(read->GetSeverity(), esError);
    EXPECT_EQ(read->GetMessage(),
              "problem reading from shared memory: Encountered a unrecoverable error. The server send a malformed "
              "FORMPXYX chunk via shared memory. Could not locate the client response (FORMPXYR) chunk inside. Data "
              "lost. ");
    EXPECT_TRUE(chunk->GetIsEmpty());
}

// Bad arguments come back as error records under the step that failed, attaching or creating, and
// not as exceptions. The calls run while the table is being filled, so the loop only looks at
// their results.
TEST(PirnUtil, SharedMemoryArgumentErrors)
{
    Rtl::Intf<ItcIFF> chunk;
    Rtl::Intf<ItcSharedMemory> region;
    struct TCase {
        Rtl::Intf<ItcError> Error;
        const char* Identifier;
        const char* Message;
    } cases[] = {
        {pirnUtil::ShmReadIFF("", 10, chunk), "SHMATTACH",
         "problem attaching to shared memory: Shared memory name must not be empty."},
        {pirnUtil::ShmReadIFF("x", 0, chunk), "SHMATTACH",
         "problem attaching to shared memory: Shared memory size must not be zero."},
        {pirnUtil::ShmSendIFF("", TextChunk("a").get(), region), "SHMCREATE",
         "problem creating shared memory: Shared memory name must not be empty."},
        {pirnUtil::ShmSendIFF("y", nullptr, region), "SHMCREATE",
         "problem creating shared memory: IFF packet must be valid."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Error->GetSeverity(), esError);
        EXPECT_EQ(c.Error->GetIdentifier(), c.Identifier);
        EXPECT_EQ(c.Error->GetMessage(), c.Message);
    }
    // Valid arguments but no such region: this also counts as a failure to attach, not as one to
    // read. The unique name makes sure that nothing of that name is left from another test.
    auto missing = pirnUtil::ShmReadIFF(UniquePirnName("missing"), 16, chunk);
    EXPECT_EQ(missing->GetIdentifier(), "SHMATTACH");
    EXPECT_EQ(missing->GetSeverity(), esError);
}

// Without a stop watch there is no time to divide by, so the text says "real fast" and has no
// rate.
TEST(PirnUtil, ByteRateText)
{
    const std::string fast = pirnUtil::ByteRate(100, nullptr, "sent");
    EXPECT_EQ(fast, "100B real fast sent ");
    auto watch = CotcStopWatch::CreateInstance(true);
    ::usleep(2000);
    // Fixes the elapsed time at 2 ms or more, enough for the rate to appear. The figures differ
    // from run to run, so only the fixed parts around them are checked.
    watch->Stop();
    const std::string timed = pirnUtil::ByteRate(100, watch.get(), "sent");
    // A match at position 0 means that the text starts with this.
    EXPECT_EQ(timed.rfind("100B in ", 0), 0u) << timed;
    EXPECT_NE(timed.find("S sent ("), std::string::npos) << timed;
    EXPECT_EQ(timed.substr(timed.size() - 5), "B/S) ");
}

// Reads two chunks that lie back to back in the stream, then meets silence.
TEST(PirnUtil, ReadsChunksFromASocket)
{
    TSocketPair pair;
    auto text = TextChunk("odd");
    // Sent in one write, so both chunks are waiting at once and the reader must stop exactly at
    // the end of the first: 8 + 3 + 1 = 12 bytes. If it left the pad byte behind, the next header
    // would start one byte too early.
    pair.Send(pirnUtil::ChunkBytes(text.get()) + Header("HB- ", 0));
    Rtl::Intf<ItcIFF> chunk;
    auto status = pirnUtil::TCPIPReadIFF(pair.Fd[0], chunk, 1000);
    EXPECT_EQ(status->GetIdentifier(), "OK");
    ASSERT_EQ(chunk->GetHeader(), "TEXT");
    EXPECT_EQ(chunk->GetNextUPString(), "odd");
    status = pirnUtil::TCPIPReadIFF(pair.Fd[0], chunk, 1000);
    EXPECT_EQ(status->GetSeverity(), esSuccess);
    // A chunk of size 0 is complete with its header and must not make the reader wait for data.
    EXPECT_EQ(chunk->GetHeader(), "HB- ");

    // Idle: a time-out that leaves the connection usable.
    status = pirnUtil::TCPIPReadIFF(pair.Fd[0], chunk, 50);
    EXPECT_EQ(status->GetIdentifier(), "TCPIPREADTIMEOUT");
    EXPECT_EQ(status->GetSeverity(), esError);
    // The 50 ms appear in seconds.
    EXPECT_EQ(status->GetMessage(), "TCP/IP read timeout: Timout = 0.05S");
    // The variable held the previous chunk; a time-out must not leave it there, where it could be
    // taken for a new one.
    EXPECT_TRUE(chunk->GetIsEmpty());
}

// A chunk may come in pieces, its header too: the reader waits for each; a header that stops coming after its
// first byte is a broken stream, not an idle time-out.
TEST(PirnUtil, ReadsAChunkThatComesInPieces)
{
    // Declared before the thread, which writes to it through a reference.
    TSocketPair pair;
    const std::string bytes = pirnUtil::ChunkBytes(TextChunk("in pieces").get()) + Header("HB- ", 0);
    std::thread sender([&] {
        std::size_t from = 0;
        // The text chunk is 18 bytes long (8 + 9 + 1) and a bare header of 8 follows, 26 in all.
        // The cuts at 1 and 3 fall inside the first header, 8 is its end, 11 lies in the data, and
        // 22 is the middle of the second header.
        const std::size_t ends[] = {1, 3, 8, 11, bytes.size() - 4};
        for (std::size_t to : ends) {
            pair.Send(bytes.substr(from, to - from));
            from = to;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Three of the last four bytes: the second header stays one byte short, while the
        // connection stays open.
        pair.Send(bytes.substr(from, 3));
    });
    Rtl::Intf<ItcIFF> chunk;
    auto status = pirnUtil::TCPIPReadIFF(pair.Fd[0], chunk, 5000);
    EXPECT_EQ(status->GetIdentifier(), "OK");
    ASSERT_EQ(chunk->GetHeader(), "TEXT");
    EXPECT_EQ(chunk->GetNextUPString(), "in pieces");
    // Waits until the last three bytes are in the socket, so that the next read surely finds a
    // started header and not an idle line.
    sender.join();
    // Three bytes of the next header came, the fourth never does.
    status = pirnUtil::TCPIPReadIFF(pair.Fd[0], chunk, 50);
    // Fatal, unlike the idle time-out, because the bytes already taken cannot be put back and the
    // stream has no known chunk boundary any more.
    EXPECT_EQ(status->GetIdentifier(), "CONNECTIONLIST");
    EXPECT_EQ(status->GetSeverity(), esFatal);
    EXPECT_NE(status->GetMessage().find("chunk incomplete after Timout = 0.05S"), std::string::npos)
        << status->GetMessage();
    EXPECT_TRUE(chunk->GetIsEmpty());
}

// The refusal's text groups the size by thousands and gives the limit with a binary prefix: checked on both
// sides of each place where the grouping or the prefix changes.
TEST(PirnUtil, OversizedChunkTextGroupsTheSizeAndScalesTheLimit)
{
    struct TCase {
        // 64 bits wide, since a padded size can reach 4,294,967,296, one more than 32 bits can
        // hold.
        std::uint64_t Size;
        const char* SizeText;
        std::uint64_t Limit;
        const char* LimitText;
    } cases[] = {
        {999, "999", 1023, "1,023"},
        {1000, "1,000", 1024, "1k"},
        {999999, "999,999", 1024 * 1024 - 1024, "1,023k"},
        {1000000, "1,000,000", 1024 * 1024, "1M"},
        {999999999, "999,999,999", 1024ull * 1024 * 1024 - 1024 * 1024, "1,023M"},
        {1000000000, "1,000,000,000", 1024ull * 1024 * 1024, "1G"},
        {0x20000002, "536,870,914", 0x20000000, "512M"},
        {0x100000000, "4,294,967,296", 0x20000000, "512M"},
    };
    for (const auto& c : cases) {
        // The "B" is added here, so a limit of "512M" is expected as "512MB" and a limit below
        // 1,024 as the plain number with "B".
        EXPECT_EQ(pirnUtil::OversizedChunkText(c.Size, c.Limit),
                  std::string("unreasonable chunk size (") + c.SizeText + ") exceeds maximum chunk size of " +
                      c.LimitText + "B.");
    }
}

// Each input here is fatal, but under two identifiers: a header that cannot be accepted, and a
// stream that ends too soon. The sizes sit around the limit after padding: 0x20000001 is odd and
// counts as 536,870,914, which is too much, while 0x1FFFFFFF is padded to exactly 0x20000000 and
// accepted. 0xFFFFFFFF checks that adding the pad does not wrap round to 0.
TEST(PirnUtil, RejectsOversizedAndTruncatedChunks)
{
    struct TCase {
        std::string Bytes;
        const char* Identifier;
        // Null where only the identifier is compared.
        const char* Message;
    } cases[] = {
        {Header("DATA", 0x20000001), "BADIFFHEADER",
         "malformed or unexpected IFF header: unreasonable chunk size (536,870,914) exceeds maximum chunk size of "
         "512MB."},
        {Header("DATA", 0xFFFFFFFF), "BADIFFHEADER",
         "malformed or unexpected IFF header: unreasonable chunk size (4,294,967,296) exceeds maximum chunk size of "
         "512MB."},
        // Within the limit: the reader goes on to the data, which never comes.
        {Header("DATA", 0x1FFFFFFF), "CONNECTIONLIST", nullptr},
        {Header("DATA", 10) + "abc", "CONNECTIONLIST", nullptr},
        {"DAT", "CONNECTIONLIST", nullptr},
        {"", "CONNECTIONLIST", nullptr},
        // A group chunk whose size cannot hold its type.
        {Header("FORM", 2) + "AB", "BADIFFHEADER", nullptr},
    };
    for (const auto& c : cases) {
        // A new pair for each case, since a fatal result leaves its stream unusable.
        TSocketPair pair;
        pair.Send(c.Bytes);
        // Ends the stream after the given bytes. The empty input thus counts as a lost connection
        // and not as an idle time-out.
        pair.CloseWriter();
        Rtl::Intf<ItcIFF> chunk;
        auto status = pirnUtil::TCPIPReadIFF(pair.Fd[0], chunk, 1000);
        EXPECT_EQ(status->GetSeverity(), esFatal) << c.Bytes.size();
        EXPECT_EQ(status->GetFacility(), "PIRN");
        EXPECT_EQ(status->GetIdentifier(), c.Identifier) << status->GetMessage();
        if (c.Message) {
            EXPECT_EQ(status->GetMessage(), c.Message);
        }
        EXPECT_TRUE(chunk->GetIsEmpty());
    }
    Rtl::Intf<ItcIFF> chunk;
    // A descriptor of -1 is refused as not connected.
    EXPECT_EQ(pirnUtil::TCPIPReadIFF(-1, chunk, 10)->GetIdentifier(), "NOCONNECTION");
}

// A caller can set a limit far below the default, and it applies to the padded size. The last
// case, 64 MiB, would pass the default limit and is refused only because of the 1,024 given here.
TEST(PirnUtil, TheCallersBoundRefusesAChunkByItsHeaderAtTheEdge)
{
    struct TCase {
        std::uint32_t Size;
        bool Read;
    } cases[] = {
        {1024, true},   // exactly at the bound
        {1023, true},   // padded to 1,024
        {1025, false},  // padded to 1,026
        {1u << 26, false},
    };
    for (const auto& c : cases) {
        TSocketPair pair;
        // Only the header when it is refused: the reader must not wait for the data.
        pair.Send(c.Read ? Header("DATA", c.Size) + std::string(c.Size + (c.Size & 1), 'd') : Header("DATA", c.Size));
        Rtl::Intf<ItcIFF> chunk;
        auto status = pirnUtil::TCPIPReadIFF(pair.Fd[0], chunk, 1000, 1024);
        if (c.Read) {
            EXPECT_EQ(status->GetSeverity(), esSuccess) << c.Size << ": " << status->GetMessage();
            // The chunk's size counts header and pad: 1,023 bytes of data give 8 + 1,024 = 1,032.
            EXPECT_EQ(chunk->GetChunkSize(), std::int32_t(8 + c.Size + (c.Size & 1)));
        } else {
            EXPECT_EQ(status->GetIdentifier(), "BADIFFHEADER") << c.Size;
            // The message carries the padded size, so 1,025 is reported as 1,026.
            EXPECT_EQ(status->GetMessage(), "malformed or unexpected IFF header: " +
                                                pirnUtil::OversizedChunkText(c.Size + (c.Size & 1), 1024));
            EXPECT_TRUE(chunk->GetIsEmpty());
        }
    }
}

// Pad bytes carry no data, but whatever a peer left in them would be sent on. They must come out
// as zero at each level of nesting, while real data that only looks like a chunk is left alone.
TEST(PirnUtil, PadBytesSentAreZeroInTheChunkAndTheGroupsItHolds)
{
    // A form with an odd text (pad 0x55) and a nested form with an odd chunk (pad 0x7F), as a peer might send it.
    const std::string text = Header("TEXT", 3) + "abc\x55";
    // The nested size is 4 for the type plus 10 for the inner chunk: 8 of header, 1 of data and 1
    // pad.
    const std::string nested = Header("FORM", 4 + 10) + "NEST" + Header("DATA", 1) + "z\x7F";
    // The outer size is 4 for its type, 12 for the text chunk and 22 for the nested form: 38.
    const std::string form = Header("FORM", static_cast<std::uint32_t>(4 + text.size() + nested.size())) + "XMPL" +
                             text + nested;
    auto chunk = CotcIFF::CreateInstance();
    // Takes over the raw bytes with their non-zero pads, which building the chunk from objects
    // might not keep.
    chunk->AssignAnsiString(form);
    // The same bytes with both pads zero. The literals need an explicit length, because the string
    // would otherwise end before the zero byte.
    const std::string expected = Header("FORM", static_cast<std::uint32_t>(4 + text.size() + nested.size())) +
                                 "XMPL" + Header("TEXT", 3) + std::string("abc\0", 4) + Header("FORM", 14) + "NEST" +
                                 Header("DATA", 1) + std::string("z\0", 2);
    EXPECT_EQ(pirnUtil::ChunkBytes(chunk.get()), expected);
    // The data of a chunk that is not a group is not taken for chunks.
    auto plain = CotcIFF::CreateInstance();
    // The outer chunk is no group and its 10 bytes are even, so it has no pad of its own. The 0x7F
    // at the end is data and must survive.
    const std::string data = Header("ECHO", 10) + Header("DATA", 1) + "z\x7F";
    plain->AssignAnsiString(data);
    EXPECT_EQ(pirnUtil::ChunkBytes(plain.get()), data);
    // Through shared memory the same.
    Rtl::Intf<ItcSharedMemory> region;
    // Accepts any severity below a warning, and stops otherwise because the region is read next.
    ASSERT_LT(pirnUtil::ShmSendIFF(UniquePirnName("pad"), chunk.get(), region)->GetSeverity(), esWarning);
    EXPECT_EQ(std::string(static_cast<const char*>(region->GetData()), expected.size()), expected);
}
