#pragma once
// The compression registry: the scheme codes stored in compressed blocks, the compressor interface and the
// factories of the four compressors. A compressor keeps its output only when it is strictly shorter than
// its input; otherwise the bytes are stored as they are (scheme csNone).

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

struct ItcMemoryBlock;

// One byte in every compressed block.
enum TtcCompressionScheme : std::uint8_t { csNone, csByteRun1, csLZSS, csBWT, csZLib, csError };

struct ItcCompression : Rtl::IInterface {
    TN_INTERFACE(ItcCompression, "{C4D974B6-DD01-4936-9259-08EE454B9BF9}");
    // Target receives the packed bytes and the result names the scheme, or a writable copy of Source and
    // csNone when packing does not make it shorter. A nil or empty Source gives an empty Target.
    virtual TtcCompressionScheme Compress(ItcMemoryBlock* source, Rtl::Intf<ItcMemoryBlock>& target) = 0;
    // A new block with the expanded bytes; empty for a nil or empty Source. Corrupt input raises the
    // codec's error.
    virtual Rtl::Intf<ItcMemoryBlock> Decompress(ItcMemoryBlock* source) = 0;
};

// The default compressor: LZSS.
struct CotcCompression {
    static Rtl::Intf<ItcCompression> CreateInstance();
};
struct CotcCompressionBR1 {
    static Rtl::Intf<ItcCompression> CreateInstance();
};
struct CotcCompressionLZSS {
    static Rtl::Intf<ItcCompression> CreateInstance();
};
struct CotcCompressionBWT {
    static Rtl::Intf<ItcCompression> CreateInstance();
};
struct CotcCompressionZLib {
    static Rtl::Intf<ItcCompression> CreateInstance();
};

namespace tcCompression {

// "csNone" .. "csError"; any other value "[invalid TtcCompressionScheme enumerated value; ord=<n>]".
std::string CompressionSchemeToStr(TtcCompressionScheme scheme);
// The compressor that reads blocks of the scheme (1 to 4); nil for any other code.
Rtl::Intf<ItcCompression> CompressorOf(TtcCompressionScheme scheme);

} // namespace tcCompression
} // namespace BaseRuntime
