// Every decompressor stops at the expansion limit instead of growing a block of hostile data without end.

#include "foundation/util/compression/tcBR1.h"
#include "foundation/util/compression/tcCompression.h"
#include "foundation/util/memory/tcMemoryBlock.h"

#include <gtest/gtest.h>

#include <string>

using namespace BaseRuntime;

namespace {

// Restores the process's limit whatever the test does.
struct TLimit {
    explicit TLimit(std::size_t limit) { SetExpandedSizeLimit(limit); }
    ~TLimit() { SetExpandedSizeLimit(DefaultExpandedSizeLimit); }
};

} // namespace

TEST(ExpansionLimit, EveryDecompressorStopsAtTheLimit) {
    const struct {
        const char* Name;
        Rtl::Intf<ItcCompression> Compressor;
    } cases[] = {
        {"BR1", CotcCompressionBR1::CreateInstance()},
        {"LZSS", CotcCompressionLZSS::CreateInstance()},
        {"BWT", CotcCompressionBWT::CreateInstance()},
        {"ZLib", CotcCompressionZLib::CreateInstance()},
    };
    // 64 KiB of one byte packs into very little: the shape of a decompression bomb.
    const std::string plain(65536, 'a');
    for (const auto& c : cases) {
        Rtl::Intf<ItcMemoryBlock> packed;
        ASSERT_NE(c.Compressor->Compress(CotcMemoryBlock::CreateInstance(plain).get(), packed), csNone) << c.Name;
        ASSERT_LT(packed->GetSize(), 16384) << c.Name;
        {
            TLimit limit(16384);
            try {
                c.Compressor->Decompress(packed.get());
                ADD_FAILURE() << c.Name << " expanded past the limit";
            } catch (const ECompression& e) {
                EXPECT_NE(e.Message().find("would exceed 16384 bytes"), std::string::npos) << c.Name << ": " << e.Message();
            }
        }
        {
            // Exactly at the limit is still allowed.
            TLimit limit(plain.size());
            Rtl::Intf<ItcMemoryBlock> expanded = c.Compressor->Decompress(packed.get());
            ASSERT_EQ(expanded->GetSize(), static_cast<std::int32_t>(plain.size())) << c.Name;
            EXPECT_EQ(std::string(static_cast<const char*>(expanded->GetRawPointer()), plain.size()), plain) << c.Name;
        }
    }
}
