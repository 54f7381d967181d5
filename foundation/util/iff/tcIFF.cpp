/*
 * Reads and writes IFF chunks held in a memory block: a four-byte id, a big-endian size, the data,
 * and a pad byte when the size is odd. SetHeader, SetChunk and the Assign methods lead to
 * DecodeChunkInformation, which sets the header, data start, size and the simple or group state
 * that the other methods rely on. Reads of simple data go through Take and writes through Extend,
 * and both share the cursor FPosition. The array methods build on these with a compressed payload,
 * choosing narrower elements plus an offset where the values allow it.
 */
#include "foundation/util/iff/tcIFF.h"

#include "foundation/util/arrays/tcCvtArr.h"

#include "platform/core/Format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace BaseRuntime {

// Array payloads are copied or reinterpreted as whole elements, and doubles are copied as they lie
// in memory, so their stored order is the host's. The big-endian scalars are put together byte by
// byte and do not depend on this.
static_assert(std::endian::native == std::endian::little, "array elements are stored in the host's order");

namespace {

// The library's range errors are the platform's unless a test asks otherwise.
const bool g_rangeErrorsSelected = (tcUtil::UseTestExceptions(false), true);

constexpr std::int32_t BOT = 0;

// Needs four readable bytes; the decoder has checked for eight before it calls this.
bool IsGroupId(const std::uint8_t* id) {
    return std::memcmp(id, "FORM", 4) == 0 || std::memcmp(id, "CAT ", 4) == 0 || std::memcmp(id, "LIST", 4) == 0 ||
           std::memcmp(id, "PROP", 4) == 0;
}

// Shifting unsigned values keeps a set top bit well defined. The result can be negative (FF FF FF
// FE gives -2), so callers have to check sizes read this way.
std::int32_t ReadBE32(const std::uint8_t* p) {
    return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                     (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

// Fills from the last byte backwards, so the lowest byte ends up last: 0x0102 in two bytes gives
// 01 02. Bits above the given width are dropped.
void WriteBE(std::uint8_t* p, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

// Header, data and pad byte: a size of 4 gives 12, a size of 5 gives 14. The 64-bit result cannot
// overflow for any 32-bit size.
std::int64_t TotalLength(std::int64_t size) { return 8 + size + (size & 1); }

// The shortest length prefix of n (0 .. 0x3FFFFFFF): the top two bits of the first byte count the bytes
// that follow it.
void PutLengthPrefix(std::vector<std::uint8_t>& out, std::int32_t n) {
    // 63 takes one byte. 300 is 0x012C and takes two: 0x01 | 0x40 = 0x41, then 0x2C. The length
    // must have passed CheckPrefix, since a larger one would spill into the two count bits.
    const auto u = static_cast<std::uint32_t>(n);
    if (u < 64) {
        out.push_back(static_cast<std::uint8_t>(u));
    } else if (u <= 0x3FFF) {
        out.insert(out.end(), {static_cast<std::uint8_t>((u >> 8) | 0x40), static_cast<std::uint8_t>(u)});
    } else if (u <= 0x3FFFFF) {
        out.insert(out.end(), {static_cast<std::uint8_t>((u >> 16) | 0x80), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u)});
    } else {
        out.insert(out.end(), {static_cast<std::uint8_t>((u >> 24) | 0xC0), static_cast<std::uint8_t>(u >> 16),
                               static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
    }
}

Rtl::Intf<ItcMemoryBlock> BlockOf(const void* bytes, std::int64_t n) {
    Rtl::Intf<ItcMemoryBlock> block = CotcMemoryBlock::CreateInstance();
    block->AssignMemory(bytes, static_cast<std::int32_t>(n));
    return block;
}

// Low byte first: 0x1234 in two bytes gives 34 12. The width may be smaller than the type, which
// WriteDeltaArray uses to store 64-bit differences in 1, 2 or 4 bytes.
template <class T>
void PutLE(std::vector<std::uint8_t>& out, T value, int bytes = sizeof(T)) {
    auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(v));
        v >>= 8;
    }
}

// Powers of ten for the decimal quantum of stored floating-point arrays; dividing for negative exponents
// keeps values such as 1234 x 10^-3 exact to the last bit.
long double Scale(long double value, std::int32_t exponent) {
    if (exponent >= 0) return value * std::pow(10.0L, static_cast<long double>(exponent));
    // 10^3 is exact in binary and 10^-3 is not, so 1234 / 1000 is rounded once, where a product
    // would be rounded twice.
    return value / std::pow(10.0L, static_cast<long double>(-exponent));
}

} // namespace

// The payload of an array chunk as read: the element type and, for delta chunks, offset and exponent.
struct TtcIFF::TElements {
    // The order must match the table of widths in ReadElements, which is indexed by this value.
    enum TKind { kByte, kWord, kLong, kQuad, kDouble, kExtended } Kind = kByte;
    bool Delta = false;
    std::int32_t Offset = 0;
    std::int16_t Exponent = 0;
    Rtl::Intf<ItcMemoryBlock> Payload;
    // Number of whole elements in the payload; the chunk does not store it except for booleans.
    std::uint32_t Count = 0;

    const std::uint8_t* Bytes() const { return static_cast<const std::uint8_t*>(Payload->GetRawPointer()); }

    // Element i of a delta array (bytes, little-endian words or longs), with its offset added and scaled.
    long double DeltaValue(std::uint32_t i) const;
};

// Example: offset 1000, exponent -2 and a stored byte of 234 give (234 + 1000) / 100 = 12.34. The
// sum is formed in 64 bits, so a large offset and a large delta do not overflow.
long double TtcIFF::TElements::DeltaValue(std::uint32_t i) const {
    std::int64_t delta;
    if (Kind == kByte)
        delta = Bytes()[i];
    else if (Kind == kWord)
        delta = Bytes()[2 * i] | (Bytes()[2 * i + 1] << 8);
    else {
        // Copied rather than cast, so the payload needs no alignment. Reading the long as signed
        // is sound because the writers keep the range of a delta array below 2^31.
        std::int32_t l;
        std::memcpy(&l, Bytes() + 4 * i, 4);
        delta = l;
    }
    return Scale(static_cast<long double>(delta + Offset), Exponent);
}

TtcIFF::TtcIFF() { FBlock = CotcMemoryBlock::CreateInstance(); }

// ---- Errors and checks

void TtcIFF::Raise(TErrorKind kind, const std::string& operation, const std::string& text) const {
    const std::string message = std::string(ClassName()) + "." + operation + ": " + text;
    // ekConvert leaves the switch for the throw at the end, which also catches a value outside the
    // enum. The function therefore does not return, and callers need no code for the case after
    // it.
    switch (kind) {
    case ekPointer:
        throw EiffInvalidPointer(message);
    case ekRange:
        throw EiffRangeError(message);
    case ekConvert:
        break;
    }
    throw EiffConvertError(message);
}

// Empty means that no chunk has been decoded. A chunk with a header and no data is not empty in
// this sense.
void TtcIFF::CheckNotEmpty(const char* operation) const {
    if (FEmpty) Raise(ekPointer, operation, "Chunk not initialised.");
}

// The order decides which error is seen: no chunk first, then too few bytes left, then a group
// chunk. Reading a byte at the end of a group is thus a range error, and before its end a
// conversion error.
void TtcIFF::CheckRead(const char* operation, std::int64_t n) const {
    CheckNotEmpty(operation);
    if (Left() < n) Raise(ekRange, operation, "Attempt to read past EOT.");
    if (!FSimple) Raise(ekConvert, operation, "Cannot read simple data in " + FHeader);
}

// For reads whose length is not known yet; the range is checked later in Take.
void TtcIFF::CheckReadable(const char* operation) const {
    CheckNotEmpty(operation);
    if (!FSimple) Raise(ekConvert, operation, "Cannot read simple data in " + FHeader);
}

void TtcIFF::CheckAppend(const char* operation) const {
    CheckNotEmpty(operation);
    if (!FSimple) Raise(ekConvert, operation, "Cannot write simple data in " + FHeader);
}

// Worked out anew on each call, because growing the block may move its bytes. A pointer from here
// must not be kept across an append.
const std::uint8_t* TtcIFF::Data() const { return static_cast<const std::uint8_t*>(FBlock->GetRawPointer()) + FDataStart; }

// Every read goes through here: within the chunk's data and within the block, whatever the block went
// through since it was decoded (a caller may shrink a block it handed over with SetChunk).
const std::uint8_t* TtcIFF::Take(const char* operation, std::int64_t n) {
    CheckRead(operation, n);
    if (std::int64_t(FDataStart) + FPosition + n > FBlock->GetSize()) Raise(ekRange, operation, "Attempt to read past EOT.");
    const std::uint8_t* p = Data() + FPosition;
    // The cursor moves after both checks, so a refused read leaves it where it was.
    FPosition = static_cast<std::int32_t>(FPosition + n);
    return p;
}

// ---- Decoding

void TtcIFF::DecodeChunkInformation() {
    if (FBlock->GetIsEmpty())
        throw Rtl::EAssertionFailed(std::string(ClassName()) + ".DecodeChunkInformation: Chunk.RawPointer is nil");
    // The state is reset before the checks, so a chunk that fails them is left marked empty and
    // later calls refuse to work on it.
    FDataStart = 0;
    FHeader.clear();
    FEmpty = true;
    FSimple = true;
    const std::int32_t n = FBlock->GetSize();
    if (n < 8) {
        Clear();
        Raise(ekConvert, "DecodeChunkInformation", "Invalid chunk size (" + std::to_string(n) + " bytes).");
    }
    const auto* bytes = static_cast<const std::uint8_t*>(FBlock->GetRawPointer());
    const std::string id(reinterpret_cast<const char*>(bytes), 4);
    // A group has a second four-byte id after the size, which becomes part of the header: "FORM",
    // size, "ABCD" gives "FORMABCD", with the data starting at byte 12 instead of 8.
    if (IsGroupId(bytes)) {
        if (n < 12)
            throw EiffConvertError(Core::Format("%s.DecodeChunkInformation: Invalid %s (compound) chunk size (%d bytes).",
                                                {ClassName(), id, n}));
        FSimple = false;
        FDataStart = 12;
        FHeader = id + std::string(reinterpret_cast<const char*>(bytes) + 8, 4);
    } else {
        FDataStart = 8;
        FHeader = id;
    }
    const std::int32_t size = ReadBE32(bytes + 4);
    // A size below what the header itself needs cannot come from a writer: the chunk is damaged.
    if (size < FDataStart - 8) {
        Clear();
        Raise(ekConvert, "DecodeChunkInformation", "Invalid size field (" + std::to_string(size) + ").");
    }
    // The pad byte has to be present too: a size of 5 needs 14 bytes. A block longer than that is
    // accepted, and GetChunk later leaves the surplus out.
    const std::int64_t total = TotalLength(size);
    if (n < total) {
        Clear();
        throw EiffConvertError(std::string(ClassName()) + ".DecodeChunkInformation:\r\nChunk size of " +
                               std::to_string(total) + " bytes is greater than total data space of " +
                               std::to_string(n - 8) + " bytes (chunk truncated).");
    }
    FSize = size;
    FEmpty = false;
    FPosition = 0;
}

// Looks at the block's first four bytes rather than at FHeader, so for a group it compares the id
// without the second one.
bool TtcIFF::IdIs(const char* id) {
    return FBlock->GetSize() >= 4 && std::memcmp(FBlock->GetRawPointer(), id, 4) == 0;
}

// ---- Content

void TtcIFF::Clear() {
    // A new block is put in place instead of emptying the old one, because the old one may be
    // shared with a caller, a view or a clone.
    FBlock = CotcMemoryBlock::CreateInstance();
    FDataStart = 0;
    FHeader.clear();
    FPosition = 0;
    FEmpty = true;
    FSimple = true;
    FSize = 0;
}

// Builds the smallest chunk for a header and has it decoded like any other. Four characters give a
// simple chunk of size 0, eight give a group whose size 4 covers the second id. A group id alone
// is refused by the decoder, since 8 bytes are too few for a group.
void TtcIFF::SetHeader(const std::string& header) {
    Clear();
    std::string bytes;
    if (header.size() == 4) {
        bytes = header + std::string(4, '\0');
    } else if (header.size() == 8) {
        // The explicit length 4 is needed: the literal starts with zero bytes and would otherwise
        // be taken as an empty string.
        bytes = header.substr(0, 4) + std::string("\0\0\0\x04", 4) + header.substr(4);
    } else {
        Raise(ekConvert, "SetHeader", "Malformed header \"" + header + "\".");
    }
    FBlock->AssignMemory(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    DecodeChunkInformation();
}

// Takes over the block itself, not its bytes, so the caller goes on sharing it. With null the new
// block from Clear stays in place, and the decoder reports it as having no memory.
void TtcIFF::SetChunk(ItcMemoryBlock* block) {
    Clear();
    if (block) FBlock = block;
    DecodeChunkInformation();
}

void TtcIFF::AssignAnsiString(const std::string& bytes) {
    AssignBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void TtcIFF::AssignBytes(std::span<const std::uint8_t> bytes) {
    Clear();
    // Checked before the narrowing cast below. The object has been cleared by then and stays
    // empty.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) Raise(ekConvert, "AssignBytes", "Too many bytes.");
    FBlock->AssignMemory(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    DecodeChunkInformation();
}

// A null or empty source leaves this object empty and is no error. Otherwise the chunk is decoded
// again, which puts the cursor at 0 whatever the source's position.
void TtcIFF::AssignIFF(ItcIFF* source) {
    Clear();
    if (!source || source->GetIsEmpty()) return;
    Rtl::Intf<ItcMemoryBlock> chunk = source->GetChunk();
    if (chunk) SetChunk(chunk.get());
}

// The bytes come by way of GetChunk and are shared with the original, while the cursor is separate
// and starts at 0. Changes to shared bytes are refused in Extend and Truncate through the block's
// read-only state.
Rtl::Intf<ItcIFF> TtcIFF::Clone() {
    Rtl::Intf<ItcIFF> copy = CotcIFF::CreateInstance();
    copy->AssignIFF(this);
    return copy;
}

// Hands out header, data and pad byte, but not bytes that lie behind the chunk in a larger block.
Rtl::Intf<ItcMemoryBlock> TtcIFF::GetChunk() {
    CheckNotEmpty("GetChunk");
    return CotcMemoryBlock::CreateInstance(FBlock.get(), 0, GetChunkSize(), false);
}

std::int32_t TtcIFF::GetChunkSize() { return static_cast<std::int32_t>(TotalLength(FSize)); }

// ---- Cursor

std::int32_t TtcIFF::Tell() {
    CheckNotEmpty("Tell");
    return FPosition;
}

bool TtcIFF::GetBOT() {
    CheckNotEmpty("GetBOT");
    return FPosition == BOT;
}

bool TtcIFF::GetEOT() {
    CheckNotEmpty("GetEOT");
    return FPosition >= EOT();
}

void TtcIFF::Rewind() { Seek(0, smAbsolute); }

// Positions count from the start of the data. With smFromEnd the offset counts backwards: in 10
// bytes of data, 3 leads to 7, and a negative offset would lie past the end. A refused seek leaves
// the cursor unchanged.
void TtcIFF::Seek(std::int32_t offset, TiffSeekMode mode) {
    CheckNotEmpty("Seek");
    if (mode != smAbsolute && mode != smRelative && mode != smFromEnd)
        Raise(ekRange, "Seek", "aMode must be smAbsolute, smRelative, or smFromEnd.");
    // Inside a group the cursor has to stand at the start of a nested chunk. An arbitrary offset
    // could not guarantee that, so only the two ends are allowed.
    if (!FSimple) {
        if (offset == 0 && mode == smAbsolute)
            FPosition = BOT;
        else if (offset == 0 && mode == smFromEnd)
            FPosition = EOT();
        else
            Raise(ekRange, "Seek", FHeader + " only allows rewind or seek EOT.");
        return;
    }
    // In 64 bits, so that position plus offset cannot overflow before the range checks.
    const std::int64_t eot = EOT();
    std::int64_t target = 0;
    switch (mode) {
    case smAbsolute:
    case smRelative:
        target = (mode == smAbsolute ? 0 : std::int64_t(FPosition)) + offset;
        if (target < BOT) Raise(ekRange, "Seek", "Attempt to seek past BOT.");
        if (target > eot) Raise(ekRange, "Seek", "Attempt to seek past EOT.");
        break;
    case smFromEnd:
        if (offset < 0) Raise(ekRange, "Seek", "Attempt to seek past EOT.");
        if (offset > eot) Raise(ekRange, "Seek", "Attempt to seek past BOT.");
        target = eot - offset;
        break;
    }
    FPosition = static_cast<std::int32_t>(target);
}

void TtcIFF::Truncate() {
    CheckNotEmpty("Truncate");
    // Rewriting the size field of shared bytes would change every view of them.
    if (FBlock->GetIsReadOnly()) throw EmemReadOnly("Memory block is read only.");
    // The size of a group also counts the four bytes of its second id, which the cursor does not:
    // position 20 gives size 24. The block keeps its length; only the size field changes.
    FSize = FPosition + (FSimple ? 0 : 4);
    WriteSizeField();
}

// ---- Scalar reads

std::uint8_t TtcIFF::GetNextByte() { return *Take("GetNextByte", 1); }

bool TtcIFF::GetNextBoolean() {
    // Reports a missing chunk under this method's name; other failures carry the name of
    // GetNextByte.
    CheckNotEmpty("GetNextBoolean");
    return GetNextByte() != 0;
}

char TtcIFF::GetNextChar() {
    CheckNotEmpty("GetNextChar");
    return static_cast<char>(GetNextByte());
}

std::uint16_t TtcIFF::GetNextWord() {
    const std::uint8_t* p = Take("GetNextWord", 2);
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::int32_t TtcIFF::GetNextLong() { return ReadBE32(Take("GetNextLong", 4)); }

std::int64_t TtcIFF::GetNextQuad() {
    const std::uint8_t* p = Take("GetNextQuad", 8);
    // Collected unsigned, since shifting bits into the sign of a signed value is best avoided; the
    // cast at the end restores negative numbers.
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return static_cast<std::int64_t>(v);
}

double TtcIFF::GetNextDouble() {
    double v;
    // Doubles are stored in the host's byte order, unlike the big-endian integers around them.
    // SetNextDouble writes them the same way.
    std::memcpy(&v, Take("GetNextDouble", 8), 8);
    return v;
}

long double TtcIFF::GetNextExtended() {
    // The stored form has ten bytes whatever size the compiler gives long double, so the bytes go
    // through TExtended.
    TExtended e;
    std::memcpy(e.Bytes, Take("GetNextExtended", 10), 10);
    return e.Value();
}

// ---- Runs of bytes

std::int32_t TtcIFF::ReadLengthPrefix() {
    // Reverses PutLengthPrefix: 0x41 has 1 in its top two bits, so one byte follows, and (1 << 8)
    // | 0x2C gives 300. At most 30 bits result, so the value is not negative.
    const std::uint8_t first = GetNextByte();
    std::int32_t value = first & 0x3F;
    for (int i = 0; i < (first >> 6); ++i) value = (value << 8) | GetNextByte();
    return value;
}

Rtl::Intf<ItcMemoryBlock> TtcIFF::ReadLPRaw(const char* operation) {
    CheckReadable(operation);
    // The prefix is consumed before the payload's length is checked. If the payload turns out too
    // short, the cursor goes back to the prefix, and the failed read has no effect.
    const std::int32_t start = FPosition;
    try {
        const std::int32_t n = ReadLengthPrefix();
        return BlockOf(Take(operation, n), n);
    } catch (...) {
        FPosition = start;
        throw;
    }
}

// Takes what is left of the data and leaves the cursor at the end. With nothing left it returns an
// empty block rather than raising.
Rtl::Intf<ItcMemoryBlock> TtcIFF::ReadUPRaw(const char* operation) {
    CheckReadable(operation);
    const std::int64_t n = std::max<std::int64_t>(0, Left());
    return BlockOf(Take(operation, n), n);
}

Rtl::Intf<ItcMemoryBlock> TtcIFF::GetNextLPRaw() { return ReadLPRaw("GetNextLPRaw"); }

std::string TtcIFF::GetNextLPString() { return ReadLPRaw("GetNextLPString")->GetAsString(); }

Rtl::Intf<ItcMemoryBlock> TtcIFF::GetNextUPRaw() { return ReadUPRaw("GetNextUPRaw"); }

std::string TtcIFF::GetNextUPString() { return ReadUPRaw("GetNextUPString")->GetAsString(); }

// ---- Nested chunks

Rtl::Intf<ItcIFF> TtcIFF::GetNextChunk() {
    CheckNotEmpty("GetNextChunk");
    // Being at the end is a range error, whereas a nested chunk that does not fit is a conversion
    // error, so callers can tell a normal end from damaged data.
    if (FPosition >= EOT()) Raise(ekRange, "GetNextChunk", "Attempt to read past EOT.");
    if (FSimple) Raise(ekConvert, "GetNextChunk", "Cannot read nested chunk in " + FHeader);
    const std::int64_t left = Left();
    // Eight bytes are needed before the child's size can be read. The second condition covers a
    // block that was shortened by someone else after decoding.
    if (left < 8 || std::int64_t(FDataStart) + FPosition + 8 > FBlock->GetSize())
        Raise(ekConvert, "GetNextChunk", "Attempt to read past EOT.");
    const std::int64_t total = TotalLength(ReadBE32(Data() + FPosition + 4));
    if (left < total) Raise(ekConvert, "GetNextChunk", "Attempt to read past EOT.");
    // A negative size makes a length below the header's: the child's decoding reports it.
    const std::int64_t length = std::max<std::int64_t>(total, 8);
    // The child works on a part of this chunk's block. While bytes are shared, changing them is
    // refused wherever the block reports itself read only.
    Rtl::Intf<ItcMemoryBlock> view =
        CotcMemoryBlock::CreateInstance(FBlock.get(), static_cast<std::uint32_t>(FDataStart + FPosition),
                                        static_cast<std::int32_t>(length), false);
    Rtl::Intf<ItcIFF> child = CotcIFF::CreateInstance(view.get());
    // Moved only after the child was decoded, so a damaged child leaves the cursor in front of it.
    // The step includes the pad byte: a child of size 5 takes 14.
    FPosition = static_cast<std::int32_t>(FPosition + length);
    return child;
}

// Searches from the cursor onwards, not from the start, and stops behind the chunk it found, so a
// repeated call finds the next one with that header. Without a match the result is empty and the
// cursor is at the end. The header of a group must be given with all eight characters.
Rtl::Intf<ItcIFF> TtcIFF::FindChunk(const std::string& header) {
    CheckNotEmpty("FindChunk");
    while (FPosition < EOT()) {
        Rtl::Intf<ItcIFF> child = GetNextChunk();
        if (child->GetHeader() == header) return child;
    }
    return {};
}

// ---- Appending

void TtcIFF::WriteSizeField() {
    // The field follows the four-byte id. It has to be rewritten whenever FSize changes, because
    // GetChunk hands out these bytes as they are.
    WriteBE(static_cast<std::uint8_t*>(FBlock->GetRawPointer()) + 4, static_cast<std::uint32_t>(FSize), 4);
}

// Makes room for n more data bytes and updates the size, but neither fills them nor moves the
// cursor; that is left to the caller.
void TtcIFF::Extend(std::int32_t n) {
    if (n < 0) Raise(ekRange, "Extend", "Cannot expand a negative number of bytes.");
    if (n == 0) return;
    // Bytes shared with views or clones are not changed; the chunk stays as it was.
    if (FBlock->GetIsReadOnly()) throw EmemReadOnly("Memory block is read only.");
    // Computed in 64 bits so that the limit can be checked before anything is changed.
    const std::int64_t size = std::int64_t(FSize) + n;
    const std::int64_t total = TotalLength(size);
    if (total > INT32_MAX) Raise(ekRange, "Extend", "The chunk would exceed 2 GiB.");
    // The block may already be long enough. With 5 data bytes it has 14 because of the pad byte;
    // one more byte still makes 14, and the old pad byte becomes data.
    if (FBlock->GetSize() < total) {
        // Callers write n bytes at the cursor straight away: with the cursor at the end those are exactly the
        // new bytes, which then need no clearing first.
        auto* own = FPosition == EOT() ? dynamic_cast<TtcMemoryBlock*>(FBlock.get()) : nullptr;
        // Other implementations of the block, and a cursor before the end, take the ordinary
        // SetSize.
        if (own)
            own->SetSizeUncleared(static_cast<std::int32_t>(total));
        else
            FBlock->SetSize(static_cast<std::int32_t>(total));
        // The pad byte lies outside the n bytes the caller fills, so it has to be set here: size 5
        // gives 14 bytes, and index 13 becomes 0.
        if (size & 1) static_cast<std::uint8_t*>(FBlock->GetRawPointer())[total - 1] = 0;
    }
    // Follows the resize, so an exception there leaves size and size field as they were.
    FSize = static_cast<std::int32_t>(size);
    WriteSizeField();
}

// Writes at the cursor while the size grows by n, so the cursor has to be at the end for the bytes
// to be added behind the existing data. Decoding sets it to 0: seek to the end before appending to
// a chunk that was loaded.
void TtcIFF::Append(const char* operation, const void* bytes, std::int64_t n) {
    CheckAppend(operation);
    // Returns before the copy, since the pointer may be null when there are no bytes.
    if (n == 0) return;
    if (n > INT32_MAX) Raise(ekRange, "Extend", "The chunk would exceed 2 GiB.");
    Extend(static_cast<std::int32_t>(n));
    // The address is fetched after Extend, which may have moved the block.
    std::memcpy(static_cast<std::uint8_t*>(FBlock->GetRawPointer()) + FDataStart + FPosition, bytes,
                static_cast<std::size_t>(n));
    FPosition = static_cast<std::int32_t>(FPosition + n);
}

void TtcIFF::CheckPrefix(std::int64_t n) const {
    if (n < 0 || n > MaxLengthPrefix)
        Raise(ekConvert, "SetNextLengthPrefix",
              "Cannot write more than " + std::to_string(MaxLengthPrefix) + " bytes at once.");
}

// Writes the prefix alone; the caller has to append exactly n bytes after it for the read methods
// to find the run.
void TtcIFF::SetNextLengthPrefix(std::int32_t n) {
    CheckAppend("SetNextLengthPrefix");
    CheckPrefix(n);
    std::vector<std::uint8_t> prefix;
    PutLengthPrefix(prefix, n);
    Append("SetNextLengthPrefix", prefix.data(), static_cast<std::int64_t>(prefix.size()));
}

// Leading bytes, the length prefix and the bytes go in as one append, so that a refused append leaves no
// half-written run.
void TtcIFF::AppendLengthPrefixed(const char* operation, std::initializer_list<std::uint8_t> lead, const void* bytes,
                                  std::int64_t n) {
    CheckAppend(operation);
    // Has to come before the narrowing cast and the reserve below, which rely on a length in
    // range.
    CheckPrefix(n);
    std::vector<std::uint8_t> run(lead);
    // A prefix takes at most four bytes. With two leading bytes and three data bytes the run
    // becomes two leading bytes, 03 and the data, six in all.
    run.reserve(lead.size() + static_cast<std::size_t>(n) + 4);
    PutLengthPrefix(run, static_cast<std::int32_t>(n));
    if (n > 0) run.insert(run.end(), static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + n);
    Append(operation, run.data(), static_cast<std::int64_t>(run.size()));
}

void TtcIFF::SetNextByte(std::uint8_t value) { Append("SetNextByte", &value, 1); }

void TtcIFF::SetNextBoolean(bool value) {
    const std::uint8_t b = value ? 1 : 0;
    Append("SetNextBoolean", &b, 1);
}

void TtcIFF::SetNextChar(char value) { Append("SetNextChar", &value, 1); }

void TtcIFF::SetNextWord(std::uint16_t value) {
    std::uint8_t b[2];
    WriteBE(b, value, 2);
    Append("SetNextWord", b, 2);
}

void TtcIFF::SetNextLong(std::int32_t value) {
    std::uint8_t b[4];
    WriteBE(b, static_cast<std::uint32_t>(value), 4);
    Append("SetNextLong", b, 4);
}

void TtcIFF::SetNextQuad(std::int64_t value) {
    std::uint8_t b[8];
    WriteBE(b, static_cast<std::uint64_t>(value), 8);
    Append("SetNextQuad", b, 8);
}

void TtcIFF::SetNextDouble(double value) { Append("SetNextDouble", &value, 8); }

// Converted to the ten-byte form first, so the stored size does not depend on the compiler's long
// double.
void TtcIFF::SetNextExtended(long double value) {
    const TExtended e = TExtended::From(value);
    Append("SetNextExtended", e.Bytes, 10);
}

// Adds neither length nor terminator. GetNextUPString can read it back only as the rest of the
// chunk, so it belongs at the end.
void TtcIFF::SetNextString(const std::string& value) {
    Append("SetNextString", value.data(), static_cast<std::int64_t>(value.size()));
}

void TtcIFF::SetNextUPRaw(ItcMemoryBlock* block) {
    CheckAppend("SetNextUPRaw");
    // Null and empty blocks add nothing, but an unsuitable chunk has been reported by the check
    // above.
    if (!block || block->GetIsEmpty()) return;
    Append("SetNextUPRaw", block->GetRawPointer(), block->GetSize());
}

void TtcIFF::SetNextLPString(const std::string& value) {
    AppendLengthPrefixed("SetNextLPString", {}, value.data(), static_cast<std::int64_t>(value.size()));
}

void TtcIFF::SetNextLPRaw(ItcMemoryBlock* block) {
    // Null is written like an empty block, as a single prefix byte 0, so the reader still finds a
    // run in this place.
    const bool empty = !block || block->GetIsEmpty();
    AppendLengthPrefixed("SetNextLPRaw", {}, empty ? nullptr : block->GetRawPointer(), empty ? 0 : block->GetSize());
}

void TtcIFF::SetNextChunk(ItcIFF* chunk) {
    CheckNotEmpty("SetNextChunk");
    if (FSimple) Raise(ekConvert, "SetNextChunk", "Cannot write nested chunk in " + FHeader);
    if (!chunk || chunk->GetIsEmpty()) return;
    Rtl::Intf<ItcMemoryBlock> bytes = chunk->GetChunk();
    // The nested chunk's full length counts, pad byte included, which keeps the group's data even:
    // a child of size 5 adds 14 bytes.
    const std::int32_t n = bytes->GetSize();
    Extend(n);
    std::memcpy(static_cast<std::uint8_t*>(FBlock->GetRawPointer()) + FDataStart + FPosition, bytes->GetRawPointer(),
                static_cast<std::size_t>(n));
    FPosition += n;
}

// ---- Compressed blocks

void TtcIFF::WriteZIP0Raw(ItcMemoryBlock* block, ItcCompression* compressor) {
    CheckAppend("WriteZIP0Raw");
    if (!block || block->GetIsEmpty()) {
        // Stands for scheme, reserved byte and a length prefix of 0; no compressor is called for
        // it.
        const std::uint8_t none[3] = {0, 0, 0};
        Append("WriteZIP0Raw", none, 3);
        return;
    }
    // Holds the compressor created here until the end of the method; one passed in stays the
    // caller's.
    Rtl::Intf<ItcCompression> own;
    if (!compressor) {
        own = CotcCompression::CreateInstance();
        compressor = own.get();
    }
    Rtl::Intf<ItcMemoryBlock> packed;
    TtcCompressionScheme scheme = compressor->Compress(block, packed);
    ItcMemoryBlock* payload = packed.get();
    // When the compressor found no gain or failed, the original bytes are stored under csNone, so
    // the data can be read back in either case.
    if (scheme == csNone || scheme >= csError) {
        scheme = csNone;
        payload = block;
    }
    // Layout: scheme, reserved byte, length prefix of the stored bytes, stored bytes. The
    // uncompressed length is not written.
    AppendLengthPrefixed("WriteZIP0Raw", {static_cast<std::uint8_t>(scheme), 0}, payload->GetRawPointer(),
                         payload->GetSize());
}

void TtcIFF::WriteZIP0String(const std::string& value, ItcCompression* compressor) {
    Rtl::Intf<ItcMemoryBlock> block = CotcMemoryBlock::CreateInstance(value);
    WriteZIP0Raw(block.get(), compressor);
}

Rtl::Intf<ItcMemoryBlock> TtcIFF::ReadZIP0Raw(const char* operation) {
    CheckNotEmpty(operation);
    // Scheme and reserved byte have to be there before anything is consumed.
    if (Left() < 2) Raise(ekRange, operation, "Attempt to read past EOT.");
    const std::int32_t start = FPosition;
    const auto scheme = static_cast<TtcCompressionScheme>(GetNextByte());
    if (scheme != csNone && !(scheme >= csByteRun1 && scheme <= csZLib))
        Raise(ekConvert, operation, "Unsupported compression scheme found in data.");
    // Once the scheme is accepted, any later failure, decompression included, puts the cursor back
    // on the scheme byte.
    try {
        GetNextByte(); // reserved
        Rtl::Intf<ItcMemoryBlock> payload = ReadLPRaw("GetNextLPRaw");
        if (scheme == csNone) return payload;
        return tcCompression::CompressorOf(scheme)->Decompress(payload.get());
    } catch (...) {
        FPosition = start;
        throw;
    }
}

Rtl::Intf<ItcMemoryBlock> TtcIFF::GetNextZIP0Raw() { return ReadZIP0Raw("GetNextZIP0Raw"); }

std::string TtcIFF::GetNextZIP0String() { return ReadZIP0Raw("GetNextZIP0String")->GetAsString(); }

// ---- Array chunks: writers

void TtcIFF::WriteArray(const char* id, const void* bytes, std::int64_t n) {
    // Replaces the whole content. The elements go in without a count; ReadElements derives it from
    // the payload's size.
    Clear();
    SetHeader(id);
    Rtl::Intf<ItcMemoryBlock> block = BlockOf(bytes, n);
    WriteZIP0Raw(block.get(), nullptr);
}

// Offset and exponent, then the deltas value - minimum in bytes, words or longs, whichever the range needs.
void TtcIFF::WriteDeltaArray(std::int64_t minimum, std::int64_t maximum, std::int32_t exponent,
                             const std::int64_t* values, std::int32_t count) {
    // Subtracting unsigned values gives the right distance even where the signed difference would
    // overflow. Without elements the limits mean nothing, so the range is taken as 0.
    const std::uint64_t range = count > 0 ? static_cast<std::uint64_t>(maximum) - static_cast<std::uint64_t>(minimum) : 0;
    int width;
    const char* id;
    // From 1000 to 1255 the range is 255 and bytes are enough; up to 1256 it is 256 and takes
    // words. The four-byte case relies on the callers to keep the range below 2^31.
    if (range <= 0xFF) {
        width = 1;
        id = "BAR1";
    } else if (range <= 0xFFFF) {
        width = 2;
        id = "WAR1";
    } else {
        width = 4;
        id = "LAR1";
    }
    std::vector<std::uint8_t> deltas;
    deltas.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(width));
    for (std::int32_t i = 0; i < count; ++i)
        PutLE(deltas, static_cast<std::uint64_t>(values[i]) - static_cast<std::uint64_t>(minimum), width);
    Clear();
    SetHeader(id);
    // The offset field has 32 bits, so callers must not pass a minimum outside that range.
    // ReadElements expects this order: offset, exponent, compressed deltas.
    SetNextLong(static_cast<std::int32_t>(minimum));
    SetNextWord(static_cast<std::uint16_t>(static_cast<std::int16_t>(exponent)));
    Rtl::Intf<ItcMemoryBlock> block = BlockOf(deltas.data(), static_cast<std::int64_t>(deltas.size()));
    WriteZIP0Raw(block.get(), nullptr);
}

void TtcIFF::SetAsBooleanArray(const TtcBooleanArray& value) {
    Clear();
    SetHeader("ZARZ");
    // The number of booleans is stored because the reader has to pass it to the block when
    // unpacking.
    SetNextLong(value.Length());
    Rtl::Intf<ItcMemoryBlock> bits = CotcMemoryBlock::CreateInstance();
    bits->SetAsBooleanArray(value);
    WriteZIP0Raw(bits.get(), nullptr);
}

void TtcIFF::SetAsByteArray(const TtcByteArray& value) { WriteArray("BARZ", value.Data(), value.Length()); }

void TtcIFF::SetAsWordArray(const TtcWordArray& value) {
    // Starting from the opposite ends lets the first element replace both values.
    std::uint16_t minimum = 65535, maximum = 0;
    for (const std::uint16_t w : value) {
        minimum = std::min(minimum, w);
        maximum = std::max(maximum, w);
    }
    // {1000, 1100} becomes offset 1000 with the bytes 0 and 100. An empty array also goes this
    // way, with the untouched start value 65535 as offset and no deltas.
    if (value.Empty() || maximum - minimum <= 255) {
        std::vector<std::uint8_t> deltas;
        deltas.reserve(static_cast<std::size_t>(value.Length()));
        for (const std::uint16_t w : value) deltas.push_back(static_cast<std::uint8_t>(w - minimum));
        Clear();
        SetHeader("BAR1");
        SetNextLong(minimum);
        SetNextWord(0);
        Rtl::Intf<ItcMemoryBlock> block = BlockOf(deltas.data(), static_cast<std::int64_t>(deltas.size()));
        WriteZIP0Raw(block.get(), nullptr);
        return;
    }
    std::vector<std::uint8_t> raw;
    for (const std::uint16_t w : value) PutLE(raw, w);
    WriteArray("WARZ", raw.data(), static_cast<std::int64_t>(raw.size()));
}

void TtcIFF::SetAsLongArray(const TtcLongWordArray& value) {
    if (value.Empty()) {
        WriteArray("LARZ", nullptr, 0);
        return;
    }
    std::int64_t minimum = INT64_MAX, maximum = INT64_MIN;
    std::vector<std::int64_t> values;
    values.reserve(static_cast<std::size_t>(value.Length()));
    for (const std::uint32_t l : value) {
        // Taken as signed, so values around zero stay close together: 0xFFFFFFFF and 0 are -1 and
        // 0, a range of 1 that fits in bytes with offset -1.
        const std::int64_t v = static_cast<std::int32_t>(l);
        values.push_back(v);
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    }
    // Wider ranges would need four-byte deltas, no smaller than the values themselves.
    // GetAsLongArray does not accept LAR1 either, so this limit must stay in step with it.
    if (maximum - minimum <= 0xFFFF) {
        WriteDeltaArray(minimum, maximum, 0, values.data(), value.Length());
        return;
    }
    std::vector<std::uint8_t> raw;
    for (const std::uint32_t l : value) PutLE(raw, l);
    WriteArray("LARZ", raw.data(), static_cast<std::int64_t>(raw.size()));
}

void TtcIFF::SetAsQuadArray(const TtcQuadArray& value) {
    std::int64_t minimum = INT64_MAX, maximum = INT64_MIN;
    for (const std::int64_t q : value) {
        minimum = std::min(minimum, q);
        maximum = std::max(maximum, q);
    }
    // A delta chunk needs a minimum that fits the 32-bit offset and a range below 2^31, since long
    // deltas are read as signed. The subtraction is unsigned because from -1 to INT64_MAX the
    // signed one would overflow.
    if (value.Empty() || minimum < INT32_MIN || minimum > INT32_MAX ||
        static_cast<std::uint64_t>(maximum) - static_cast<std::uint64_t>(minimum) >= (std::uint64_t(1) << 31)) {
        std::vector<std::uint8_t> raw;
        for (const std::int64_t q : value) PutLE(raw, q);
        WriteArray("QARZ", raw.data(), static_cast<std::int64_t>(raw.size()));
        return;
    }
    WriteDeltaArray(minimum, maximum, 0, value.Data(), value.Length());
}

// Goes through the 64-bit writer, so integers that span 2^31 or more are stored with eight bytes
// each.
void TtcIFF::SetAsIntegerArray(const TtcIntegerArray& value) {
    TtcQuadArray wide;
    wide.SetLength(value.Length());
    for (std::int32_t i = 0; i < value.Length(); ++i) wide[i] = value[i];
    SetAsQuadArray(wide);
}

namespace {

// The integers s_i = round(A_i x 10^-E), half away from zero, when the values fit a delta chunk; false
// sends the caller to the raw chunk.
template <class Get>
bool Quantise(std::int32_t count, std::int32_t exponent, long double scale, Get value, std::vector<std::int64_t>& s,
              std::int64_t& minimum, std::int64_t& maximum) {
    // An empty array is refused too, and the callers then write it as a raw chunk without
    // elements.
    if (exponent < -300 || exponent > 300 || count == 0) return false;
    s.resize(static_cast<std::size_t>(count));
    minimum = INT64_MAX;
    maximum = INT64_MIN;
    for (std::int32_t i = 0; i < count; ++i) {
        // With exponent -2 the scale is 100, and 12.34 becomes 1234. Halves go away from zero:
        // with exponent 0, 2.5 becomes 3 and -2.5 becomes -3. What is finer than 10^E is lost in a
        // delta chunk.
        const long double scaled = std::roundl(value(i) * scale);
        // Values that no delta chunk can hold (and NaN or infinities) go raw.
        if (!std::isfinite(scaled) || std::fabs(scaled) > 4.0e18L) return false;
        // The limit of 4.0e18 lies below 2^63, so the cast is defined.
        s[i] = static_cast<std::int64_t>(scaled);
        minimum = std::min(minimum, s[i]);
        maximum = std::max(maximum, s[i]);
    }
    if (minimum < INT32_MIN || minimum > INT32_MAX) return false;
    // Cannot overflow: the minimum is within 32 bits by now and the maximum at most 4.0e18. The
    // limit lets DeltaValue read long deltas as signed.
    return maximum - minimum <= INT32_MAX;
}

} // namespace

void TtcIFF::WriteAsDoubleArray(const TtcDoubleArray& value, std::int32_t exponent) {
    std::vector<std::int64_t> s;
    std::int64_t minimum = 0, maximum = 0;
    // Outside -300 to 300 the power is not computed; Quantise refuses such an exponent, and the
    // values are stored raw and unrounded.
    const long double scale = exponent >= -300 && exponent <= 300 ? static_cast<long double>(std::pow(10.0, -exponent)) : 0;
    if (Quantise(value.Length(), exponent, scale, [&](std::int32_t i) { return static_cast<long double>(value[i]); }, s,
                 minimum, maximum)) {
        WriteDeltaArray(minimum, maximum, exponent, s.data(), value.Length());
        return;
    }
    WriteArray("DARZ", value.Data(), std::int64_t(value.Length()) * 8);
}

void TtcIFF::WriteAsExtendedArray(const TtcExtendedArray& value, std::int32_t exponent) {
    std::vector<std::int64_t> s;
    std::int64_t minimum = 0, maximum = 0;
    // Computed in long double, unlike the double version, to suit the finer values of this array.
    const long double scale = exponent >= -300 && exponent <= 300 ? std::pow(10.0L, static_cast<long double>(-exponent)) : 0;
    if (Quantise(value.Length(), exponent, scale, [&](std::int32_t i) { return value[i].Value(); }, s, minimum, maximum)) {
        WriteDeltaArray(minimum, maximum, exponent, s.data(), value.Length());
        return;
    }
    WriteArray("EARZ", value.Data(), std::int64_t(value.Length()) * 10);
}

// ---- Array chunks: readers

void TtcIFF::ExpectHeader(const char* operation, std::initializer_list<const char*> accepted, bool rewind) {
    // Most array readers rewind here, so they can be called repeatedly and wherever the cursor is.
    // The boolean and byte readers pass false and start at the cursor.
    CheckNotEmpty(operation);
    bool ok = false;
    for (const char* id : accepted) ok = ok || FHeader == id;
    if (!ok) Raise(ekConvert, operation, "Expected compressed array but found \"" + FHeader + "\"");
    if (rewind) Rewind();
}

TtcIFF::TElements TtcIFF::ReadElements(const char* operation, bool withScale) {
    TElements e;
    if (FHeader == "BAR1" || FHeader == "WAR1" || FHeader == "LAR1") {
        e.Delta = true;
        e.Offset = GetNextLong();
        e.Exponent = static_cast<std::int16_t>(GetNextWord());
        // Integer readers ignore the scale: offset 1000, exponent -2 and delta 234 give them 1234,
        // not 12.34. The exponent is still read, because the payload follows it.
        if (!withScale) e.Exponent = 0;
        e.Kind = FHeader == "BAR1" ? TElements::kByte : FHeader == "WAR1" ? TElements::kWord : TElements::kLong;
        e.Payload = ReadZIP0Raw(operation);
    } else if (FHeader == "EARR") {
        e.Kind = TElements::kExtended;
        e.Payload = ReadUPRaw(operation);
    } else {
        // The first letter settles the type, as ExpectHeader has let through only known headers;
        // what remains here is E.
        const char c = FHeader[0];
        e.Kind = c == 'B'   ? TElements::kByte
                 : c == 'W' ? TElements::kWord
                 : c == 'L' ? TElements::kLong
                 : c == 'Q' ? TElements::kQuad
                 : c == 'D' ? TElements::kDouble
                            : TElements::kExtended;
        e.Payload = ReadZIP0Raw(operation);
    }
    static const std::uint32_t widths[] = {1, 2, 4, 8, 8, 10};
    // Bytes that do not make up a whole element are ignored: 7 bytes of words count as 3 elements.
    e.Count = static_cast<std::uint32_t>(e.Payload->GetSize()) / widths[e.Kind];
    return e;
}

namespace {
// The stored elements as they are (an empty payload has no bytes to copy from).
template <class T, class E>
void CopyElements(T* dest, const E& elements, std::size_t width) {
    // The width has to be the size of T, because the destination was sized in elements and is
    // filled in bytes.
    if (elements.Count > 0) std::memcpy(static_cast<void*>(dest), elements.Bytes(), std::size_t(elements.Count) * width);
}
} // namespace

TtcBooleanArray TtcIFF::GetAsBooleanArray() {
    ExpectHeader("GetAsBooleanArray", {"ZARZ"}, false);
    const std::int32_t count = GetNextLong();
    Rtl::Intf<ItcMemoryBlock> bits = ReadZIP0Raw("GetAsBooleanArray");
    return bits->GetAsBooleanArray(count);
}

// Reads at the cursor. After a write or an earlier read the cursor is at the end, so the caller
// has to rewind first or gets a range error.
TtcByteArray TtcIFF::GetAsByteArray() {
    ExpectHeader("GetAsByteArray", {"BARZ"}, false);
    return ReadZIP0Raw("GetAsByteArray")->GetAsByteArray();
}

TtcWordArray TtcIFF::GetAsWordArray() {
    ExpectHeader("GetAsWordArray", {"BARZ", "BAR1", "WARZ"}, true);
    const TElements e = ReadElements("GetAsWordArray", false);
    TtcWordArray out;
    out.SetLength(e.Count);
    if (e.Kind == TElements::kByte) {
        tcCvtArr::Byte2Word(e.Bytes(), out.Data(), e.Count);
        // The sum is cut to 16 bits. SetAsWordArray uses the smallest element as offset, so its
        // own arrays come back unchanged: 1000 + 100 gives 1100.
        if (e.Delta)
            for (auto& w : out) w = static_cast<std::uint16_t>(w + static_cast<std::uint32_t>(e.Offset));
    } else {
        CopyElements(out.Data(), e, 2);
    }
    return out;
}

TtcLongWordArray TtcIFF::GetAsLongArray() {
    ExpectHeader("GetAsLongArray", {"BARZ", "WARZ", "LARZ", "BAR1", "WAR1"}, true);
    const TElements e = ReadElements("GetAsLongArray", false);
    TtcLongWordArray out;
    out.SetLength(e.Count);
    auto* dest = reinterpret_cast<std::int32_t*>(out.Data());
    if (e.Kind == TElements::kByte)
        tcCvtArr::Byte2Long(e.Bytes(), dest, e.Count);
    else if (e.Kind == TElements::kWord)
        tcCvtArr::Word2Long(reinterpret_cast<const std::uint16_t*>(e.Bytes()), dest, e.Count);
    else
        CopyElements(out.Data(), e, 4);
    // Unsigned addition wraps and so handles negative offsets: offset -1 with delta 0 gives
    // 0xFFFFFFFF, the value SetAsLongArray started from.
    if (e.Delta)
        for (auto& l : out) l += static_cast<std::uint32_t>(e.Offset);
    return out;
}

TtcQuadArray TtcIFF::GetAsQuadArray() {
    ExpectHeader("GetAsQuadArray", {"BARZ", "WARZ", "LARZ", "QARZ", "BAR1", "WAR1", "LAR1"}, true);
    const TElements e = ReadElements("GetAsQuadArray", false);
    TtcQuadArray out;
    out.SetLength(e.Count);
    switch (e.Kind) {
    case TElements::kByte:
        tcCvtArr::Byte2Quad(e.Bytes(), out.Data(), e.Count);
        break;
    case TElements::kWord:
        tcCvtArr::Word2Quad(reinterpret_cast<const std::uint16_t*>(e.Bytes()), out.Data(), e.Count);
        break;
    case TElements::kLong:
        tcCvtArr::Long2Quad(reinterpret_cast<const std::int32_t*>(e.Bytes()), out.Data(), e.Count);
        break;
    // The accepted headers leave only 64-bit elements for this case.
    default:
        CopyElements(out.Data(), e, 8);
        break;
    }
    // The offset is widened with its sign before the unsigned addition, so -1 takes one away
    // instead of adding nearly 2^32.
    if (e.Delta)
        for (auto& q : out) q = static_cast<std::int64_t>(static_cast<std::uint64_t>(q) + static_cast<std::uint64_t>(std::int64_t(e.Offset)));
    return out;
}

TtcIntegerArray TtcIFF::GetAsIntegerArray() {
    CheckNotEmpty("GetAsIntegerArray");
    const TtcQuadArray quads = GetAsQuadArray();
    TtcIntegerArray out;
    out.SetLength(quads.Length());
    // Keeps the low 32 bits: a stored 2^32 + 5 comes back as 5.
    for (std::int32_t i = 0; i < quads.Length(); ++i) out[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(quads[i]));
    return out;
}

TtcDoubleArray TtcIFF::GetAsDoubleArray() {
    ExpectHeader("GetAsDoubleArray", {"BARZ", "WARZ", "LARZ", "QARZ", "DARZ", "EARR", "EARZ", "BAR1", "WAR1", "LAR1"}, true);
    const TElements e = ReadElements("GetAsDoubleArray", true);
    TtcDoubleArray out;
    out.SetLength(e.Count);
    // Delta chunks need offset and exponent for each element; the raw kinds below have neither and
    // are converted in one go.
    if (e.Delta) {
        for (std::uint32_t i = 0; i < e.Count; ++i) out[i] = static_cast<double>(e.DeltaValue(i));
        return out;
    }
    switch (e.Kind) {
    case TElements::kByte:
        tcCvtArr::Byte2Dbl(e.Bytes(), out.Data(), e.Count);
        break;
    case TElements::kWord:
        tcCvtArr::Word2Dbl(reinterpret_cast<const std::uint16_t*>(e.Bytes()), out.Data(), e.Count);
        break;
    case TElements::kLong:
        tcCvtArr::Long2Dbl(reinterpret_cast<const std::int32_t*>(e.Bytes()), out.Data(), e.Count);
        break;
    case TElements::kQuad:
        tcCvtArr::Quad2Dbl(reinterpret_cast<const std::int64_t*>(e.Bytes()), out.Data(), e.Count);
        break;
    case TElements::kDouble:
        CopyElements(out.Data(), e, 8);
        break;
    case TElements::kExtended:
        tcCvtArr::Ext2Dbl(reinterpret_cast<const TExtended*>(e.Bytes()), out.Data(), e.Count);
        break;
    }
    return out;
}

TtcExtendedArray TtcIFF::GetAsExtendedArray() {
    ExpectHeader("GetAsExtendedArray", {"BARZ", "WARZ", "LARZ", "QARZ", "DARZ", "EARR", "EARZ", "BAR1", "WAR1", "LAR1"},
                 true);
    const TElements e = ReadElements("GetAsExtendedArray", true);
    TtcExtendedArray out;
    out.SetLength(e.Count);
    // The value passes through long double, so on a platform where that type is no wider than
    // double the result has only that precision.
    if (e.Delta) {
        for (std::uint32_t i = 0; i < e.Count; ++i) out[i] = TExtended::From(e.DeltaValue(i));
        return out;
    }
    switch (e.Kind) {
    case TElements::kByte:
        tcCvtArr::Byte2Ext(e.Bytes(), out.Data(), e.Count);
        break;
    case TElements::kWord:
        tcCvtArr::Word2Ext(reinterpret_cast<const std::uint16_t*>(e.Bytes()), out.Data(), e.Count);
        break;
    case TElements::kLong:
        tcCvtArr::Long2Ext(reinterpret_cast<const std::int32_t*>(e.Bytes()), out.Data(), e.Count);
        break;
    case TElements::kQuad:
        tcCvtArr::Quad2Ext(reinterpret_cast<const std::int64_t*>(e.Bytes()), out.Data(), e.Count);
        break;
    case TElements::kDouble:
        tcCvtArr::Dbl2Ext(reinterpret_cast<const double*>(e.Bytes()), out.Data(), e.Count);
        break;
    case TElements::kExtended:
        CopyElements(out.Data(), e, 10);
        break;
    }
    return out;
}

// ---- Streams

void TtcIFF::LoadFromStream(Rtl::TStream* stream) {
    Clear();
    Rtl::Intf<ItcMemoryBlock> block = CotcMemoryBlock::CreateInstance();
    block->LoadFromStream(stream);
    SetHeader("BARZ");
    WriteZIP0Raw(block.get(), nullptr);
}

void TtcIFF::SaveToStream(Rtl::TStream* stream) {
    if (!stream) return;
    CheckNotEmpty("SaveToStream");
    if (FHeader != "BARZ") Raise(ekConvert, "GetAsByteArray", "Expected compressed array but found \"" + FHeader + "\"");
    // Comes after the header check, so a chunk of another kind leaves the stream's content alone.
    // With the cursor at the end the stream is left empty.
    stream->SetSize(0);
    if (FPosition >= EOT()) return;
    Rtl::Intf<ItcMemoryBlock> block = ReadZIP0Raw("SaveToStream");
    block->SaveToStream(stream);
}

// ---- Factories and unit routines

Rtl::Intf<ItcIFF> CotcIFF::CreateInstance(const std::string& header) {
    Rtl::Intf<ItcIFF> iff(Rtl::New<TtcIFF>());
    // An empty header gives an object without a chunk; nearly everything but the Set and Assign
    // methods that supply one will refuse it.
    if (!header.empty()) iff->SetHeader(header);
    return iff;
}

// Errors in the block, or a null block, are raised by SetChunk, and then no object is returned.
Rtl::Intf<ItcIFF> CotcIFF::CreateInstance(ItcMemoryBlock* block) {
    Rtl::Intf<ItcIFF> iff(Rtl::New<TtcIFF>());
    iff->SetChunk(block);
    return iff;
}

namespace tcIFF {

namespace {
// Lets the error messages name a missing object instead of reading through a null pointer.
std::string FoundHeader(ItcIFF* iff) { return iff ? iff->GetHeader() : std::string("nil"); }
} // namespace

void CheckIFFHeader(ItcIFF* iff, const std::string& header) {
    if (iff && iff->GetHeader() == header) return;
    throw Rtl::EConvertError("ddIFFUtil.CheckIFFHeader: Expected " + header + " but found \"" + FoundHeader(iff) + "\"");
}

// One exact match is enough, and for a group that means all eight characters. Null or an empty
// list ends in the exception.
void CheckIFFHeader(ItcIFF* iff, std::span<const std::string> headers) {
    if (iff) {
        const std::string found = iff->GetHeader();
        for (const std::string& h : headers)
            if (h == found) return;
    }
    throw Rtl::EConvertError("ddIFFUtil.CheckIFFHeader: Expected array of aHeaders but found invalid \"" +
                             FoundHeader(iff) + "\"");
}

void CheckIFFHeader(ItcIFF* iff, std::initializer_list<std::string> headers) {
    // The span only refers to the list's elements, which live until the call is over.
    CheckIFFHeader(iff, std::span<const std::string>(headers.begin(), headers.size()));
}

} // namespace tcIFF
} // namespace BaseRuntime
