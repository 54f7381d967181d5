#pragma once
// The transport routines that the object server and its client share: reading one chunk from a socket with a
// time-out, moving a chunk through a named shared-memory region (in the destructive form or wrapped with a
// release marker), the chunk header constants of the protocol and a byte-rate text for logs.

#include "foundation/util/errors/tcError.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/memory/tcSharedMemory.h"
#include "foundation/util/memory/tcStopWatch.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Vantor4 {

// ---- Chunk headers of the protocol (identifiers padded with blanks to 4 characters, group types too)
namespace pirnHeaders {
inline constexpr const char* IFF_CATERD = "CAT ERD?";
inline constexpr const char* IFF_CATKK = "CAT KK  ";
inline constexpr const char* IFF_CATNTT = "CAT NTT ";
inline constexpr const char* IFF_CATNTID = "CAT NTID";
inline constexpr const char* IFF_CATEMSG = "CAT EMSG";
inline constexpr const char* IFF_CATLINK = "CAT LINK";
inline constexpr const char* IFF_CATLNID = "CAT LNID";
inline constexpr const char* IFF_CATLOCK = "CAT LOCK";
inline constexpr const char* IFF_CATNOTIFY = "CAT !   ";
inline constexpr const char* IFF_CATHALD = "CAT HALD";
inline constexpr const char* IFF_CATVER = "CAT VER ";
inline constexpr const char* IFF_LOGIN = "LI  ";
inline constexpr const char* IFF_LOGOUT = "LO  ";
inline constexpr const char* IFF_NOTIFYFETCH = "!LST";
inline constexpr const char* IFF_LISTEN = "LSTN";
inline constexpr const char* IFF_IGNORE = "IGNR";
inline constexpr const char* IFF_PXYM = "PXYM";
inline constexpr const char* IFF_PX1PLUS = "PX1+";
inline constexpr const char* IFF_PXYPLUS = "PXY+";
inline constexpr const char* IFF_PXYMINUS = "PXY-";
inline constexpr const char* IFF_PXYX = "FORMPXYX";
inline constexpr const char* IFF_PXYR = "FORMPXYR";
inline constexpr const char* IFF_PXYC = "PXYC";
inline constexpr const char* IFF_SNID = "SNID";
inline constexpr const char* IFF_EMSG = "EMSG";
inline constexpr const char* IFF_TEXT = "TEXT";
inline constexpr const char* IFF_XMIT = "XMIT";

// Every header constant of the protocol, in declaration order.
extern const std::string_view All[];
extern const int AllCount;

// Empty when the constant is well formed: 4 characters not starting with a group identifier, or 8 starting
// with one. Otherwise the text of the failed check ("IFF header definition ..." or "Assertion failure").
std::string Check(std::string_view header);
} // namespace pirnHeaders

namespace pirnUtil {

// The largest chunk (data and pad) a reader accepts: 512 MiB.
inline constexpr std::uint64_t MaxChunkSize = 0x20000000;

// Reads one chunk from a connected socket; each wait for bytes lasts at most TimeoutMs. The chunk is empty unless
// the record is S_PIRN_Success. A time-out before the first byte is E_PIRN_TCPIP_ReadTimeout (the connection stays
// usable); a time-out inside a chunk leaves the stream out of step and is fatal like a lost connection. A header
// announcing more than MaxSize bytes (data and pad) is F_PIRN_MalformedIFFHeader before anything of it is read.
Rtl::Intf<BaseRuntime::ItcError> TCPIPReadIFF(int socket, Rtl::Intf<BaseRuntime::ItcIFF>& chunk, std::int32_t timeoutMs,
                                             std::uint64_t maxSize = MaxChunkSize);

// The text of a header refused for its size: the padded size with thousands separators and the limit in the
// binary-prefix form, "unreasonable chunk size (536,870,914) exceeds maximum chunk size of 512MB.".
std::string OversizedChunkText(std::uint64_t paddedSize, std::uint64_t limit);

// The chunk's whole bytes: header, data and pad, every pad byte (of the chunk and of the chunks its groups hold)
// zero whatever the chunk was built or read with.
std::string ChunkBytes(BaseRuntime::ItcIFF* chunk);
// Sets the pad bytes of the chunks in Data (N bytes, chunks back to back, groups walked into) to zero; a part
// that does not parse is left as it is.
void ZeroPadBytes(std::uint8_t* data, std::size_t n);

// Creates the region Name of exactly the chunk's size and copies the chunk into it. The caller keeps Region
// until the peer has read it.
Rtl::Intf<BaseRuntime::ItcError> ShmSendIFF(const std::string& name, BaseRuntime::ItcIFF* chunk,
                                           Rtl::Intf<BaseRuntime::ItcSharedMemory>& region);
// Reads the chunk of region Name (Size bytes) and marks it read: a wrapped form's "PXYC" becomes 1, any other
// chunk has its first eight bytes inverted.
Rtl::Intf<BaseRuntime::ItcError> ShmReadIFF(const std::string& name, std::uint32_t size,
                                           Rtl::Intf<BaseRuntime::ItcIFF>& chunk);
// "FORMPXYX" { "PXYC" (long 0), "FORMPXYR" { Chunk } }.
Rtl::Intf<BaseRuntime::ItcIFF> ShmWrapIFF(BaseRuntime::ItcIFF* chunk);
// Makes room in the chunk for `bytes` more bytes at once (a reply that takes many records grows once instead of
// by doubling, each step zeroing and copying the block). Nothing is written; other chunk objects are left alone.
void ReserveChunk(BaseRuntime::ItcIFF* chunk, std::int64_t bytes);

// "<count in K/M/G>B ", then "real fast " or "in <seconds>S ", the text and a blank, then "(<rate>B/S) " when
// time has elapsed.
std::string ByteRate(std::int64_t count, BaseRuntime::ItcStopWatch* stopWatch, const std::string& text);

} // namespace pirnUtil
} // namespace Vantor4
