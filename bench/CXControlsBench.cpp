// The service packs' helpers: the MD5 digest of a 64 MiB block through HashBuf against OpenSSL's MD5 of the same
// block (target: at least half OpenSSL's rate), the other two digests for comparison, and ExtractFix of a reply
// of ten value lines (target: within 2 microseconds).

#include "service/packs/cxcontrols/CryptoAPI.h"
#include "service/packs/cxcontrols/StringManipulation.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

using namespace CXControls;

const std::vector<unsigned char>& Block() {
    static const std::vector<unsigned char> block = [] {
        std::vector<unsigned char> b(64u << 20);
        std::uint32_t x = 12345;
        for (auto& c : b) {
            x = x * 1103515245u + 12345u;
            c = static_cast<unsigned char>(x >> 24);
        }
        return b;
    }();
    return block;
}

void HashBufOf(benchmark::State& state, std::uint32_t type) {
    const auto& block = Block();
    std::string digest;
    for (auto _ : state) {
        if (CryptoAPI::HashBuf(type, block.data(), block.size(), digest) != 0) state.SkipWithError("hash failed");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(block.size()));
}

void BM_HashBufMD5(benchmark::State& state) { HashBufOf(state, CryptoAPI::HashTypeMD5); }
void BM_HashBufMD4(benchmark::State& state) { HashBufOf(state, CryptoAPI::HashTypeMD4); }

void BM_OpenSslMD5(benchmark::State& state) {
    const auto& block = Block();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_Digest(block.data(), block.size(), md, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(md);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(block.size()));
}

// MD2 is some hundred times slower: one MiB of the block.
void BM_HashBufMD2(benchmark::State& state) {
    const auto& block = Block();
    std::string digest;
    for (auto _ : state) {
        CryptoAPI::HashBuf(CryptoAPI::HashTypeMD2, block.data(), 1u << 20, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) << 20);
}

// A reply of the command workbench: eight integers and two texts, one per line.
void BM_ExtractFixTenLines(benchmark::State& state) {
    const std::string reply = "1\n23\n-456\n7890\n12\n345678\n9\n-10\nSerial 4711-A\nfirmware 2.10.3\n";
    const std::string format = "%d\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%s\n%s\n";
    std::int32_t v[8];
    std::string s1, s2;
    for (auto _ : state) {
        StringManipulation::ExtractFix(reply, format, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], s1, s2});
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(s2);
    }
}

} // namespace

BENCHMARK(BM_HashBufMD5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSslMD5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HashBufMD4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HashBufMD2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractFixTenLines)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
