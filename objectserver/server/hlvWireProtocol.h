#pragma once
// The wire-level pieces of a client connection: the protocol's constants, the connection's shared-memory
// status, and the blocking socket routines that write lines and chunks and read lines with a time-out. Writes
// never raise SIGPIPE: a peer that has gone makes them fail instead.

#include "foundation/util/iff/tcIFF.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vantor4 {

namespace hlvWire {
inline constexpr const char* ProtocolVersion = "5.3.11";
inline constexpr std::int32_t ReadTimeoutMs = 3600000;
inline constexpr std::int32_t DisconnectDelayMs = 2500;
// Replies (header and pad included) above this many bytes go through shared memory once negotiated.
inline constexpr std::int32_t ShmReplyLimit = 0x7FFF;
inline constexpr std::int32_t ShmMappingLifetimeMs = 60000;
// Batches nest; deeper nesting than this is refused instead of exhausting the thread's stack.
inline constexpr int MaxBatchDepth = 64;
// The longest line read from a client (protocol answer, command line).
inline constexpr std::size_t MaxLineLength = 4096;
// Until a peer has logged in nothing about it is known: its chunks (data and pad) are held to what a login
// needs, its connection to a time and the number of such connections to a count.
inline constexpr std::uint64_t PreLoginChunkLimit = 16384;
inline constexpr std::int32_t LoginTimeoutMs = 30000;
inline constexpr std::size_t MaxUnauthenticatedConnections = 64;
inline constexpr std::size_t MaxConnections = 1024;

// Shared-memory status of a connection.
enum TshmStatus : std::uint8_t { shmDisabled = 0, shmDestructive = 1, shmWrapped = 2 };

bool WriteAll(int socket, const void* data, std::size_t size);
// The line followed by CR LF.
bool WriteLine(int socket, const std::string& line);
// Reads up to LF (at most MaxLength bytes before it) and trims white space at both ends; false on time-out,
// close, error or a longer line.
bool ReadLine(int socket, std::string& line, std::int32_t timeoutMs, std::size_t maxLength = MaxLineLength);
// Reads up to Terminator (not included, nothing trimmed; at most MaxLength bytes before it); false on time-out,
// close, error or a longer text.
bool ReadUntil(int socket, char terminator, std::string& text, std::int32_t timeoutMs, std::size_t maxLength);
bool SendChunk(int socket, BaseRuntime::ItcIFF* chunk);
// 8 uppercase hexadecimal digits.
std::string HandleText(std::uint32_t handle);
} // namespace hlvWire

} // namespace Vantor4
