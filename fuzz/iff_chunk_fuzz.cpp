// The IFF chunk reader on arbitrary bytes: decode the chunk, walk every nested chunk, and read each simple
// chunk with every typed read, the compressed blocks and the array readers. Reads may only fail with the
// chunk's own errors or the codecs' documented ones, never run past the block.
#include "foundation/util/compression/tcBR1.h"
#include "foundation/util/iff/tcIFF.h"

#include "platform/rtl/Exceptions.h"

#include <cstdint>

using namespace BaseRuntime;

namespace {

template <class F>
void Try(F&& f) {
    try {
        f();
    } catch (const EiffException&) {
    } catch (const EmemReadOnly&) {
    } catch (const ECompression&) {
    } catch (const Rtl::EConvertError&) {
    } catch (const Rtl::ERangeError&) {
    } catch (const Rtl::EMathError&) {
    }
}

void ReadSimple(ItcIFF* chunk, std::uint8_t selector) {
    // Typed reads in an order chosen by the input, until the end or the first failure.
    for (int i = 0; i < 64 && !chunk->GetEOT(); ++i) {
        switch ((selector + i) % 12) {
        case 0: chunk->GetNextByte(); break;
        case 1: chunk->GetNextWord(); break;
        case 2: chunk->GetNextLong(); break;
        case 3: chunk->GetNextQuad(); break;
        case 4: chunk->GetNextDouble(); break;
        case 5: chunk->GetNextExtended(); break;
        case 6: chunk->GetNextLPRaw(); break;
        case 7: chunk->GetNextLPString(); break;
        case 8: chunk->GetNextZIP0Raw(); break;
        case 9: chunk->GetNextBoolean(); break;
        case 10: chunk->Seek(selector % 4, smRelative); break;
        default: chunk->GetNextUPRaw(); break;
        }
    }
}

void ReadArrays(ItcIFF* chunk) {
    Try([&] { chunk->GetAsDoubleArray(); });
    Try([&] { chunk->GetAsExtendedArray(); });
    Try([&] { chunk->GetAsQuadArray(); });
    Try([&] { chunk->GetAsIntegerArray(); });
    Try([&] { chunk->GetAsLongArray(); });
    Try([&] { chunk->GetAsWordArray(); });
    Try([&] {
        chunk->Rewind();
        chunk->GetAsByteArray();
    });
    Try([&] {
        chunk->Rewind();
        chunk->GetAsBooleanArray();
    });
}

void Walk(ItcIFF* chunk, std::uint8_t selector, int depth) {
    if (chunk->GetIsSimple()) {
        Try([&] { ReadSimple(chunk, selector); });
        Try([&] { chunk->Rewind(); });
        ReadArrays(chunk);
        return;
    }
    if (depth > 32) return;
    Try([&] {
        while (!chunk->GetEOT()) {
            Rtl::Intf<ItcIFF> child = chunk->GetNextChunk();
            Walk(child.get(), selector, depth + 1);
        }
    });
    Try([&] {
        chunk->Rewind();
        chunk->FindChunk("NONE");
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Rtl::Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
    try {
        chunk->AssignBytes(std::span<const std::uint8_t>(data + 1, size - 1));
    } catch (const EiffConvertError&) {
        return 0;
    } catch (const Rtl::EAssertionFailed&) {
        return 0; // no bytes at all
    }
    Walk(chunk.get(), data[0], 0);
    return 0;
}
