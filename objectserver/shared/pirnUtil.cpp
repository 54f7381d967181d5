/*
 * Moves IFF chunks between peers, over a stream socket or through named shared memory, and checks
 * the table of header constants when the program loads. Transport calls put their result in an out
 * parameter and return an ItcError object, for success too, so a caller has to look at its code.
 * On the socket path an eight-byte header gives the length of the body that follows. In shared
 * memory, ShmSendIFF fills a region and ShmReadIFF takes the chunk out, then marks the region as
 * read. A reply wrapped by ShmWrapIFF carries a separate long for that mark, while a bare chunk
 * has its header inverted.
 */
#include "objectserver/shared/pirnUtil.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "objectserver/shared/pirnError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

using namespace BaseRuntime;

namespace Vantor4 {

namespace pirnHeaders {

// Plain headers are four bytes; those starting with CAT, FORM, LIST or PROP are eight, the group
// id plus a type. Short names are padded with spaces. One literal is split before its "F" because
// F is a hex digit and would otherwise be read as part of the \x7F escape.
const std::string_view All[] = {
    "ERD?",     "CAT KK  ", "CAT NTT ", "CAT NTID", "CAT EMSG", "CAT LINK", "CAT LNID", "CAT LOCK", "CAT !   ",
    "CAT HALD", "CAT VER ", "CAT XDM1", "CAT XDMC", "\x7F\x7F\x7F\x7F", "\x7F\x7F\x7F" "F", "FORMaNEW",
    "FORMaDEL", "FORMaARC", "FORMaPRG", "FORMaRD?", "FORMaRM ", "FORMaUPD", "KK\x7FS", "FORMKDEL", "FORMKNEW",
    "FORMKKRD", "KRD*",     "FORMKKR%", "KRDS",     "FORMKUPD", "X???",     "ECHO",     "FORMENE1", "FORMENEW",
    "FORMEDEL", "FORMNTT?", "FORMELCK", "FORMERD?", "LISTERD?", "PROPERD?", "FORMEULK", "FORMEUPD", "STAT",
    "FORMLNE1", "FORMLNEW", "FORMLDEL", "FORMLLCK", "FORMELCN", "FORMELNK", "FORMLRD?", "FORMLULK", "FORMLUPD",
    "LLST",     "LI  ",     "LO  ",     "!LST",     "LSTN",     "IGNR",     "FORMOLCK", "FORMOULK", "PXYM",
    "PX1+",     "PXY-",     "FORMHB+ ", "HB? ",     "HB- ",     "VER?",     "FORMXNE1", "FORMXNEW", "FORMXDEL",
    "XCR1",     "XCRD",     "LISTX?OB", "X?NT",     "XCRB",     "XMIT",     "FORMARCH", "FORMKK  ", "FORMDATA",
    "FORMNTT ", "FORMLINK", "FORMXDM1", "FORMXDMC", "AACT",     "AWHN",     "ARCH",     "BODY",     "KK  ",
    "KKID",     "KKVL",     "CNT ",     "DATA",     "DTYP",     "ELTS",     "NTT ",     "NTID",     "ETYP",
    "EMSG",     "LINK",     "LNID",     "LTYP",     "LOCK",     "!   ",     "HALD",     "SNID",     "HBI ",
    "HBST",     "VER ",     "XDM1",     "XCID",     "XDMC",     "PATH",     "TAG ",     "TTYP",     "xREV",
    "X?OP",     "WIB ",     "BDYZ",     "LISTARCH", "LISTEMSG", "LISTLINK",
};
const int AllCount = static_cast<int>(std::size(All));

// Returns an empty string for a well-formed header, otherwise the reason it fails. "ECHO" passes
// with four bytes and "FORMLNEW" with eight.
std::string Check(std::string_view header)
{
    const bool group = header.size() >= 4 && (header.substr(0, 4) == "CAT " || header.substr(0, 4) == "FORM" ||
                                              header.substr(0, 4) == "LIST" || header.substr(0, 4) == "PROP");
    const std::size_t expected = group ? 8 : 4;
    // A six-byte "LISTAB" is reported here as six bytes where eight were expected.
    if (header.size() != 4 && header.size() != 8)
        return "IFF header definition \"" + std::string(header) + "\" should be " + std::to_string(expected) +
               " bytes long but is " + std::to_string(header.size()) + " bytes instead.";
    // The length is 4 or 8 by now but wrong for the kind: a bare "FORM", or eight bytes that do
    // not start with a group id.
    if (header.size() != expected)
        return "Assertion failure";
    return {};
}

namespace {
// A malformed constant is a programming error that would garble every exchange: stop at load time.
struct TStartupCheck {
    // Runs during static initialisation. The table is defined earlier in the same file, so it is
    // ready by then.
    TStartupCheck()
    {
        for (auto header : All)
            if (auto failure = Check(header); !failure.empty()) {
                std::fprintf(stderr, "%s\n", failure.c_str());
                std::abort();
            }
    }
} StartupCheck;
} // namespace

} // namespace pirnHeaders

namespace pirnUtil {
namespace {

// Needs four readable bytes. They are widened before the shift because a byte of 0x80 or more
// shifted by 24 would overflow int. Bytes 00 00 01 02 give 258.
std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::string SecondsText(std::int32_t ms)
{
    char buffer[32];
    // Writes the shortest decimal form that reads back to the same double, whatever the locale:
    // 1500 gives "1.5" and 30000 gives "30". That form always fits in 32 characters, so the error
    // code is ignored. No terminating zero is written, hence the string is built up to end.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, ms / 1000.0);
    (void)ec;
    return std::string(buffer, end);
}

// Outcomes of a receive. RecvFailure turns all but Ok into an error object, and only Failed uses
// the saved errno there.
enum class TRecv { Ok, Timeout, Closed, Reset, Failed };

// Receives at least `least` and at most `most` bytes (done: how many came), each wait bounded by TimeoutMs.
// Bytes already there are taken without waiting; only when none are does it wait for more.
TRecv ReceiveSome(int socket, std::uint8_t* buffer, std::size_t least, std::size_t most, std::size_t& done,
                  std::int32_t timeoutMs, int& error)
{
    // Counts bytes as they arrive, so it is also right when the call fails part way.
    done = 0;
    bool waited = false;
    while (done < least) {
        if (waited) {
            pollfd fd{socket, POLLIN, 0};
            // A negative timeout waits without limit. The time starts afresh for each wait, so a
            // slow sender can make the whole receive last longer than timeoutMs.
            int ready = ::poll(&fd, 1, timeoutMs < 0 ? -1 : timeoutMs);
            if (ready < 0) {
                // A signal interrupted the wait; it starts again with the full timeout.
                if (errno == EINTR)
                    continue;
                error = errno;
                return TRecv::Failed;
            }
            if (ready == 0)
                return TRecv::Timeout;
        }
        // The first try must not block, or the timeout would have no effect. After poll reports
        // readiness a plain recv is used; poll also wakes for a hang-up or a socket error, which
        // this call then reports.
        ssize_t got = ::recv(socket, buffer + done, most - done, waited ? 0 : MSG_DONTWAIT);
        // The requested length is above zero while done is below least, so zero here means that
        // the peer closed its side.
        if (got == 0)
            return TRecv::Closed;
        if (got < 0) {
            // Nothing was queued: go round once more, this time through poll.
            if (!waited && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                waited = true;
                continue;
            }
            // An interruption, or a wake-up with no data behind it, is not a failure. The waited
            // flag keeps its value, so a receive that was waiting polls again.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            error = errno;
            return errno == ECONNRESET || errno == EPIPE ? TRecv::Reset : TRecv::Failed;
        }
        done += static_cast<std::size_t>(got);
        // After a wait the next bytes are tried at once again.
        waited = false;
    }
    return TRecv::Ok;
}

// Receives exactly N bytes, each wait bounded by TimeoutMs.
TRecv ReceiveAll(int socket, std::uint8_t* buffer, std::size_t n, std::int32_t timeoutMs, int& error)
{
    std::size_t done = 0;
    // With least equal to most, Ok means that all n bytes came, so the count is not passed on.
    return ReceiveSome(socket, buffer, n, n, done, timeoutMs, error);
}

// midChunk says whether part of a chunk has already been taken from the stream. A time-out before
// that leaves the stream at a chunk boundary and is reported as a read time-out. Later the rest of
// the chunk could be mistaken for a new header, so the connection is reported as lost.
Rtl::Intf<ItcError> RecvFailure(TRecv result, int error, std::int32_t timeoutMs, bool midChunk)
{
    switch (result) {
    case TRecv::Timeout:
        if (!midChunk)
            return CopirnError::CreateInstance(E_PIRN_TCPIP_ReadTimeout, "Timout = " + SecondsText(timeoutMs) + "S");
        return CopirnError::CreateInstance(F_PIRN_ConnectionLost,
                                           "chunk incomplete after Timout = " + SecondsText(timeoutMs) + "S");
    case TRecv::Closed:
        return CopirnError::CreateInstance(F_PIRN_ConnectionLost,
                                           midChunk ? "connection closed inside a chunk" : "connection closed by peer");
    case TRecv::Reset:
        return CopirnError::CreateInstance(F_PIRN_ConnectionLost, "connection reset by peer");
    // Ok would land here as well, so callers test for it first.
    default:
        return CopirnError::CreateInstance(F_PIRN_UnexpectedException, std::strerror(error), "EOSError");
    }
}

} // namespace

std::string OversizedChunkText(std::uint64_t paddedSize, std::uint64_t limit)
{
    return "unreasonable chunk size (" + tcUtil::PrettyNum(static_cast<double>(paddedSize), 0, 0) +
           ") exceeds maximum chunk size of " + tcUtil::PrettyKMG(static_cast<double>(limit), 0) + "B.";
}

// Reads one whole chunk. The out parameter holds a fresh empty chunk from the start and is
// replaced only once the bytes have been parsed, so a failure never leaves a partial chunk in it.
Rtl::Intf<ItcError> TCPIPReadIFF(int socket, Rtl::Intf<ItcIFF>& chunk, std::int32_t timeoutMs, std::uint64_t maxSize)
{
    chunk = CotcIFF::CreateInstance();
    if (socket < 0)
        return CopirnError::CreateInstance(F_PIRN_NoConnection);
    try {
        std::uint8_t header[8];
        int error = 0;
        // The first byte alone decides between an idle time-out and a broken stream; whatever of the header
        // has come with it is taken in the same read.
        std::size_t got = 0;
        TRecv result = ReceiveSome(socket, header, 1, sizeof header, got, timeoutMs, error);
        if (result != TRecv::Ok)
            return RecvFailure(result, error, timeoutMs, false);
        // If three bytes came with the first read, the other five are read to header + 3. From
        // here on a time-out counts as one inside a chunk.
        if (got < sizeof header) {
            result = ReceiveAll(socket, header + got, sizeof header - got, timeoutMs, error);
            if (result != TRecv::Ok)
                return RecvFailure(result, error, timeoutMs, true);
        }
        // The length field leaves out the eight header bytes and the pad, so an odd 5 becomes 6
        // bytes to read. The sum is 64-bit because 0xFFFFFFFF plus its pad would wrap to 0 in 32
        // bits.
        std::uint64_t size = BigEndian32(header + 4);
        size += size & 1;
        // A caller can lower the limit but not raise it above MaxChunkSize.
        const std::uint64_t limit = std::min(maxSize, MaxChunkSize);
        // The body is still unread on this return, so another read from the socket would start
        // inside it.
        if (size > limit)
            return CopirnError::CreateInstance(F_PIRN_MalformedIFFHeader, OversizedChunkText(size, limit));
        // Grow with what arrives rather than trusting the announced size with memory up front.
        std::vector<std::uint8_t> bytes(header, header + 8);
        std::uint64_t left = size;
        while (left > 0) {
            // Pieces are at most 1 MiB: a body of 2.5 MiB is read as 1, 1 and 0.5 MiB.
            std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 20));
            std::size_t at = bytes.size();
            bytes.resize(at + piece);
            result = ReceiveAll(socket, bytes.data() + at, piece, timeoutMs, error);
            if (result != TRecv::Ok)
                return RecvFailure(result, error, timeoutMs, true);
            left -= piece;
        }
        // Parsed into a separate object, so that chunk stays empty if the bytes are rejected.
        auto read = CotcIFF::CreateInstance();
        try {
            read->AssignBytes(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
        } catch (const EiffException& e) {
            return CopirnError::CreateInstance(F_PIRN_MalformedIFFHeader, e.Message());
        }
        chunk = read;
        return CopirnError::CreateInstance(S_PIRN_Success);
    } catch (const Rtl::Exception& e) {
        // Exceptions end here as error objects, including std::bad_alloc from growing the buffer,
        // which the next handler takes.
        return CopirnError::CreateInstance(F_PIRN_UnexpectedException, e.Message(), e.ClassName());
    } catch (const std::exception& e) {
        return CopirnError::CreateInstance(F_PIRN_UnexpectedException, e.what(), "std::exception");
    }
}

namespace {
// Needs four readable bytes. A group's data is a four-byte type followed by further chunks, which
// is why ZeroPads descends into it.
bool IsGroup(const std::uint8_t* id)
{
    return std::memcmp(id, "FORM", 4) == 0 || std::memcmp(id, "CAT ", 4) == 0 || std::memcmp(id, "LIST", 4) == 0 ||
           std::memcmp(id, "PROP", 4) == 0;
}

// Walks the chunks lying side by side in n bytes and writes nothing but pad bytes. A chunk of size
// 5 at offset 0 has its data at 8 to 12 and its pad at 13; the next chunk starts at 14.
void ZeroPads(std::uint8_t* data, std::size_t n, int depth)
{
    std::size_t at = 0;
    while (at + 8 <= n) {
        const std::uint64_t size = BigEndian32(data + at + 4);
        // A length that runs past the buffer ends the walk at this level; pads already cleared
        // stay cleared.
        if (at + 8 + size > n)
            return;
        // The nested chunks start after id, length and type, 12 bytes in, and the type's 4 bytes
        // count towards size. The depth limit bounds the recursion; groups nested deeper keep
        // their pads as they are.
        if (IsGroup(data + at) && size >= 4 && depth < 64)
            ZeroPads(data + at + 12, static_cast<std::size_t>(size - 4), depth + 1);
        at += 8 + static_cast<std::size_t>(size);
        if (size & 1) {
            // The last chunk may come without its pad byte.
            if (at >= n)
                return;
            data[at++] = 0;
        }
    }
}
} // namespace

void ZeroPadBytes(std::uint8_t* data, std::size_t n)
{
    if (data)
        ZeroPads(data, n, 0);
}

// Returns the chunk as a byte string with its pads cleared, or an empty string for a null or empty
// chunk.
std::string ChunkBytes(ItcIFF* chunk)
{
    if (!chunk || chunk->GetIsEmpty())
        return {};
    std::string bytes = chunk->Clone()->GetChunk()->GetAsString();
    // A pad byte carries nothing; one the peer sent must not travel back (an echo, a stored chunk read out).
    ZeroPadBytes(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

Rtl::Intf<ItcError> ShmSendIFF(const std::string& name, ItcIFF* chunk, Rtl::Intf<ItcSharedMemory>& region)
{
    // Stays null on every failure; it is set only after the bytes are written and flushed.
    region = nullptr;
    if (name.empty())
        return CopirnError::CreateInstance(E_PIRN_SharedMemoryCreate, "Shared memory name must not be empty.");
    if (!chunk || chunk->GetIsEmpty())
        return CopirnError::CreateInstance(E_PIRN_SharedMemoryCreate, "IFF packet must be valid.");
    // The chunk's own bytes go straight into the region: a copy of them on the way would double the traffic.
    Rtl::Intf<ItcMemoryBlock> bytes;
    std::size_t size = 0;
    Rtl::Intf<ItcSharedMemory> created;
    // Creating and writing have separate try blocks so that each failure carries its own error
    // code.
    try {
        bytes = chunk->GetChunk();
        size = static_cast<std::size_t>(bytes->GetSize());
        created = CotcSharedMemory::CreateInstance(name, static_cast<std::uint32_t>(size));
        created->Create();
    } catch (const Rtl::Exception& e) {
        return CopirnError::CreateInstance(E_PIRN_SharedMemoryCreate, e.Message(), name);
    }
    if (!created->GetIsValid())
        return CopirnError::CreateInstance(E_PIRN_SharedMemoryCreate, "SharedMemory.IsValid is false.", name);
    try {
        // A negative size is raised to 0 first, since converted to unsigned it would pass as a
        // huge one. The exception thrown here is caught just below and becomes a write error.
        if (std::size_t(std::max(created->GetSize(), 0)) < size || !created->GetData() || !bytes->GetRawPointer())
            throw Rtl::Exception("the region is smaller than the chunk");
        std::memcpy(created->GetData(), bytes->GetRawPointer(), size);
        // The pads are cleared in the region, after the copy, so the caller's chunk is not
        // changed.
        ZeroPadBytes(static_cast<std::uint8_t*>(created->GetData()), size);
        created->Flush();
    } catch (const Rtl::Exception& e) {
        return CopirnError::CreateInstance(E_PIRN_SharedMemoryWrite, e.Message(), name);
    }
    region = created;
    return CopirnError::CreateInstance(S_PIRN_SharedMemoryWrite);
}

namespace {

// The byte length of the chunk at P within N bytes (header, data, pad where present); raises when it does not fit.
std::size_t ChunkExtent(const std::uint8_t* p, std::size_t n)
{
    if (n < 8)
        throw EiffConvertError("the region holds no chunk header");
    std::uint64_t size = BigEndian32(p + 4);
    // The sum is 64-bit and cannot wrap. A length with the top bit set is refused, which also
    // stops a second read of a region whose header ShmReadIFF has inverted.
    if (size > 0x7FFFFFFF || 8 + size > n)
        throw EiffConvertError("the chunk's size exceeds the region");
    // Leaves out a pad that is not there: size 5 in a 13-byte region gives 13, not 14.
    return static_cast<std::size_t>(std::min<std::uint64_t>(8 + size + (size & 1), n));
}

} // namespace

// Takes a chunk from a region in either form, bare or wrapped. On an error the out chunk is empty;
// on the W_ result it holds the data, and only the release mark could not be set.
Rtl::Intf<ItcError> ShmReadIFF(const std::string& name, std::uint32_t size, Rtl::Intf<ItcIFF>& chunk)
{
    chunk = CotcIFF::CreateInstance();
    if (name.empty())
        return CopirnError::CreateInstance(E_PIRN_SharedMemoryAttach, "Shared memory name must not be empty.");
    if (size == 0)
        return CopirnError::CreateInstance(E_PIRN_SharedMemoryAttach, "Shared memory size must not be zero.");
    Rtl::Intf<ItcSharedMemory> region;
    try {
        if (size > 0x7FFFFFFF)
            throw Rtl::Exception("the region size is out of range");
        region = CotcSharedMemory::CreateInstance(name, size);
        region->Attach();
    } catch (const Rtl::Exception& e) {
        return CopirnError::CreateInstance(E_PIRN_SharedMemoryAttach, e.Message(), name);
    }
    if (!region->GetIsValid() || !region->GetData())
        return CopirnError::CreateInstance(E_PIRN_SharedMemoryAttach, "SharedMemory.IsValid is false.", name);
    auto* data = static_cast<std::uint8_t*>(region->GetData());
    const std::size_t n = size;
    try {
        std::size_t extent = ChunkExtent(data, n);
        auto whole = CotcIFF::CreateInstance();
        whole->AssignBytes(std::span<const std::uint8_t>(data, extent));
        if (whole->GetHeader() != pirnHeaders::IFF_PXYX) {
            // The destructive form: the reader's mark is the inverted header.
            chunk = whole;
            // Inverts id and length, after the chunk has been assigned from them. A length of 00
            // 00 00 10 becomes FF FF FF EF. ChunkExtent has already made sure that eight bytes
            // exist.
            for (int i = 0; i < 8; ++i)
                data[i] = static_cast<std::uint8_t>(~data[i]);
            region->Flush();
            return CopirnError::CreateInstance(S_PIRN_SharedMemoryRead);
        }
        auto proxy = whole->FindChunk(pirnHeaders::IFF_PXYR);
        if (!proxy)
            return CopirnError::CreateInstance(
                E_PIRN_SharedMemoryRead,
                std::string("Encountered a unrecoverable error. The server send a malformed ") + pirnHeaders::IFF_PXYX +
                    " chunk via shared memory. Could not locate the client response (" + pirnHeaders::IFF_PXYR +
                    ") chunk inside. Data lost. ");
        // Start at the first chunk inside the reply, which is the one the sender wrapped.
        proxy->Rewind();
        chunk = proxy->GetNextChunk();
        // The release marker: walk the form's parts in the region itself to find where its long lies.
        std::size_t at = 12;
        std::size_t end = extent;
        std::size_t marker = 0;
        // The walk starts at 12, past the form's id, length and type, and steps over each part
        // with its pad. In the layout of ShmWrapIFF the marker chunk is the first part, so its
        // long is at offset 20.
        while (at + 8 <= end) {
            std::uint64_t partSize = BigEndian32(data + at + 4);
            if (std::memcmp(data + at, pirnHeaders::IFF_PXYC, 4) == 0 && partSize >= 4 && at + 12 <= end) {
                marker = at + 8;
                break;
            }
            at += 8 + partSize + (partSize & 1);
        }
        // Zero can stand for "not found" because a marker's data cannot begin before offset 20.
        if (!marker) {
            return CopirnError::CreateInstance(
                W_PIRN_SharedMemoryRead,
                std::string("Encountered a shared memory leak. The server send a malformed ") + pirnHeaders::IFF_PXYX +
                    " chunk via shared memory. Could not locate the client proxy (" + pirnHeaders::IFF_PXYC +
                    ") chunk inside. Data successfully located but cannot tell the server to release its handle to "
                    "shared memory region named " + name + ". " + tcUtil::PrettyNum(double(size), 0, 0) +
                    " bytes of shared memory leaked. ");
        }
        // The lowest byte of the big-endian long, so the 0 written by ShmWrapIFF becomes 1. It is
        // set after the reply has been taken out, since it tells the server that it may release
        // the region.
        data[marker + 3] = 1;
        region->Flush();
        return CopirnError::CreateInstance(S_PIRN_SharedMemoryRead);
    } catch (const Rtl::Exception& e) {
        // The out chunk may already have been set when the exception came, so it is emptied again.
        chunk = CotcIFF::CreateInstance();
        return CopirnError::CreateInstance(E_PIRN_SharedMemoryRead, e.Message(), name);
    }
}

// Enlarges the capacity ahead of appends and leaves the content alone. It is only a saving: where
// the block cannot be enlarged here it returns silently, and the appends are done as usual.
void ReserveChunk(ItcIFF* chunk, std::int64_t bytes)
{
    auto* own = dynamic_cast<TtcIFF*>(chunk);
    if (!own || own->GetIsEmpty() || bytes <= 0)
        return;
    Rtl::Intf<ItcMemoryBlock> block = own->Block();
    auto* memory = dynamic_cast<TtcMemoryBlock*>(block.get());
    if (!memory || memory->GetIsReadOnly() || memory->Offset() != 0)
        return;
    // The extra byte leaves room for a pad: a 12-byte chunk that is to take 101 bytes asks for
    // 114.
    const std::int64_t wanted = std::int64_t(own->GetChunkSize()) + bytes + 1;
    if (wanted > INT32_MAX || wanted <= memory->Capacity())
        return;
    memory->SetCapacity(static_cast<std::int32_t>(wanted));
}

namespace {

// The inverse of BigEndian32: 258 is written as 00 00 01 02.
void PutBigEndian32(std::uint8_t* p, std::uint32_t value)
{
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

// The wrapped form built from chunk objects: the reply is copied into "FORMPXYR", and that again into the form.
Rtl::Intf<ItcIFF> WrapByChunks(ItcIFF* chunk)
{
    auto reply = CotcIFF::CreateInstance(pirnHeaders::IFF_PXYR);
    // A null or empty chunk still gives a complete form, with a reply part that holds only its
    // type.
    if (chunk && !chunk->GetIsEmpty()) {
        ReserveChunk(reply.get(), chunk->GetChunkSize());
        reply->SetNextChunk(chunk);
    }
    auto marker = CotcIFF::CreateInstance(pirnHeaders::IFF_PXYC);
    marker->SetNextLong(0);
    auto wrapped = CotcIFF::CreateInstance(pirnHeaders::IFF_PXYX);
    ReserveChunk(wrapped.get(), std::int64_t(marker->GetChunkSize()) + reply->GetChunkSize());
    wrapped->SetNextChunk(marker.get());
    wrapped->SetNextChunk(reply.get());
    return wrapped;
}

} // namespace

// Lays out the form at fixed offsets: header and type at 0, marker chunk at 12, reply at 24, the
// wrapped chunk at 36. Any change here must be made in WrapByChunks too, as both have to give the
// same bytes.
Rtl::Intf<ItcIFF> ShmWrapIFF(ItcIFF* chunk)
{
    // The same bytes as WrapByChunks, written into one block of the final size, so a large reply is copied once.
    Rtl::Intf<ItcMemoryBlock> inner;
    if (chunk && !chunk->GetIsEmpty())
        inner = chunk->GetChunk();
    const std::int64_t innerSize = inner ? inner->GetSize() : 0; // a whole chunk: even, pad included
    const std::int64_t replySize = 4 + innerSize;                // "PXYR" and the chunk
    // For a 20-byte chunk the reply size is 24, the form size 48 and the block 56 bytes, which is
    // 36 plus 20.
    const std::int64_t formSize = 4 + 12 + 8 + replySize;        // "PXYX", the marker chunk, the reply
    // The block size must fit a signed 32-bit value, and an odd inner size would need a pad that
    // this layout has no place for.
    if (8 + formSize > INT32_MAX || (innerSize & 1) != 0)
        return WrapByChunks(chunk); // it raises as the chunk objects do
    auto* raw = Rtl::New<TtcMemoryBlock>();
    Rtl::Intf<ItcMemoryBlock> block(static_cast<ItcMemoryBlock*>(raw));
    // The memory is not zeroed, so the fixed 36 bytes and the inner copy must together cover the
    // whole block.
    raw->SetSizeUncleared(static_cast<std::int32_t>(8 + formSize)); // every byte is written below
    auto* p = static_cast<std::uint8_t*>(raw->GetRawPointer());
    // The constant holds group id and type side by side; in the chunk the length goes between
    // them, so it is copied in two halves.
    std::memcpy(p, pirnHeaders::IFF_PXYX, 4);
    PutBigEndian32(p + 4, static_cast<std::uint32_t>(formSize));
    std::memcpy(p + 8, pirnHeaders::IFF_PXYX + 4, 4);
    std::memcpy(p + 12, pirnHeaders::IFF_PXYC, 4);
    PutBigEndian32(p + 16, 4);
    // The release mark, 0 until the reader sets its last byte, at offset 23.
    PutBigEndian32(p + 20, 0);
    std::memcpy(p + 24, pirnHeaders::IFF_PXYR, 4);
    PutBigEndian32(p + 28, static_cast<std::uint32_t>(replySize));
    std::memcpy(p + 32, pirnHeaders::IFF_PXYR + 4, 4);
    if (innerSize > 0)
        std::memcpy(p + 36, inner->GetRawPointer(), static_cast<std::size_t>(innerSize));
    return CotcIFF::CreateInstance(block.get());
}

// Builds a log text from size, time, the caller's words and rate, with a space at the end.
std::string ByteRate(std::int64_t count, ItcStopWatch* stopWatch, const std::string& text)
{
    std::string result = tcUtil::PrettyKMG(double(count), 0) + "B ";
    // Without a stop watch, or with no measurable time, the text says "real fast" and leaves out
    // the rate, which would divide by zero.
    double seconds = stopWatch ? stopWatch->GetElapsed() : 0.0;
    if (seconds <= 0.0)
        result += "real fast ";
    else
        result += "in " + tcUtil::PrettyMetric(seconds, 0, 3) + "S ";
    result += text + " ";
    if (seconds > 0.0)
        result += "(" + tcUtil::PrettyKMG(double(count) / seconds, 0) + "B/S) ";
    return result;
}

} // namespace pirnUtil
} // namespace Vantor4
