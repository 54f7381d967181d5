/*
 * Adapts codecs that work on byte arrays to the memory block interface. The class methods only
 * choose a codec function and, for packing, its scheme code; Pack and Unpack do the rest. The
 * scheme is returned beside the packed bytes and not written into them, so the caller has to keep
 * it to find the right decompressor later.
 */
#include "foundation/util/compression/tcCompressionImplementation.h"

#include "foundation/util/compression/tcBR1.h"
#include "foundation/util/compression/tcBWTCoding.h"
#include "foundation/util/compression/tcCompressionImplementationLZSS.h"
#include "foundation/util/compression/tcCompressionImplementationZlib.h"
#include "foundation/util/memory/tcMemoryBlock.h"

#include <cstring>

namespace BaseRuntime {

namespace {

using TCodec = TtcByteArray (*)(std::span<const std::uint8_t>);

// A view without a copy, so the block must outlive its use; the callers rule out nil first.
std::span<const std::uint8_t> BytesOf(ItcMemoryBlock* block) {
    return {static_cast<const std::uint8_t*>(block->GetRawPointer()), static_cast<std::size_t>(block->GetSize())};
}

Rtl::Intf<ItcMemoryBlock> BlockOf(const TtcByteArray& bytes) {
    Rtl::Intf<ItcMemoryBlock> block = CotcMemoryBlock::CreateInstance();
    block->AssignMemory(bytes.Data(), bytes.Length());
    return block;
}

TtcCompressionScheme Pack(TCodec codec, TtcCompressionScheme scheme, ItcMemoryBlock* source,
                          Rtl::Intf<ItcMemoryBlock>& target) {
    if (!source || source->GetIsEmpty()) {
        target = CotcMemoryBlock::CreateInstance();
        return csNone;
    }
    const TtcByteArray packed = codec(BytesOf(source));
    // Equal length counts as no gain: 100 bytes packed to 100 are cloned as csNone, packed to 99
    // they are kept. Target is set after the codec returns, so an error it raises leaves Target as
    // it was.
    if (packed.Length() >= source->GetSize()) {
        target = source->Clone();
        return csNone;
    }
    target = BlockOf(packed);
    return scheme;
}

// Has no scheme to check: a csNone block would be run through the codec like a packed one. The
// codec's exceptions pass through to the caller.
Rtl::Intf<ItcMemoryBlock> Unpack(TCodec codec, ItcMemoryBlock* source) {
    if (!source || source->GetIsEmpty()) return CotcMemoryBlock::CreateInstance();
    return BlockOf(codec(BytesOf(source)));
}

} // namespace

TtcCompressionScheme TtcCompressionBR1::Compress(ItcMemoryBlock* source, Rtl::Intf<ItcMemoryBlock>& target) {
    return Pack(&tcBR1::CompressBR1, csByteRun1, source, target);
}
Rtl::Intf<ItcMemoryBlock> TtcCompressionBR1::Decompress(ItcMemoryBlock* source) {
    return Unpack(&tcBR1::DecompressBR1, source);
}

// LZSS output can be longer than its input: eight different nonzero bytes become 10, a flag byte,
// the literals and a closing empty group, and Pack then answers csNone.
TtcCompressionScheme TtcCompressionLZSS::Compress(ItcMemoryBlock* source, Rtl::Intf<ItcMemoryBlock>& target) {
    return Pack(&tcCompressionImplementationLZSS::CompressLZSS, csLZSS, source, target);
}
Rtl::Intf<ItcMemoryBlock> TtcCompressionLZSS::Decompress(ItcMemoryBlock* source) {
    return Unpack(&tcCompressionImplementationLZSS::DecompressLZSS, source);
}

TtcCompressionScheme TtcCompressionBWT::Compress(ItcMemoryBlock* source, Rtl::Intf<ItcMemoryBlock>& target) {
    return Pack(&tcBWTCoding::CompressBWT, csBWT, source, target);
}
Rtl::Intf<ItcMemoryBlock> TtcCompressionBWT::Decompress(ItcMemoryBlock* source) {
    return Unpack(&tcBWTCoding::DecompressBWT, source);
}

TtcCompressionScheme TtcCompressionZLib::Compress(ItcMemoryBlock* source, Rtl::Intf<ItcMemoryBlock>& target) {
    return Pack(&tcCompressionImplementationZlib::CompressZLib, csZLib, source, target);
}
Rtl::Intf<ItcMemoryBlock> TtcCompressionZLib::Decompress(ItcMemoryBlock* source) {
    return Unpack(&tcCompressionImplementationZlib::DecompressZLib, source);
}

} // namespace BaseRuntime
