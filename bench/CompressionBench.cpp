// Compression and expansion speed and ratio of each scheme of the compressed blocks, against zlib at level 6,
// on an acquisition-like array: 96 samples x 45 cycles x 6 channels of sigmoid amplification curves with
// noise. Two forms of the same data: the doubles as they are (a DARZ payload) and the word deltas of the
// quantum 10^-4 that WriteAsDoubleArray stores (a WAR1 payload).
//
//   build/release/bin/compression_bench --benchmark_counters_tabular=true

#include "foundation/util/compression/tcBR1.h"
#include "foundation/util/compression/tcBWTCoding.h"
#include "foundation/util/compression/tcCompressionImplementationLZSS.h"
#include "foundation/util/iff/tcIFF.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

using namespace BaseRuntime;

namespace {

using Bytes = std::vector<std::uint8_t>;

TtcDoubleArray Acquisition() {
    constexpr int Samples = 96, Cycles = 45, Channels = 6;
    std::mt19937 rng(2024);
    std::normal_distribution<double> noise(0.0, 0.004);
    std::uniform_real_distribution<double> ct(14.0, 38.0), height(0.3, 2.5), base(0.05, 0.3), drift(-0.002, 0.002);
    TtcDoubleArray values;
    values.SetLength(Samples * Cycles * Channels);
    int k = 0;
    for (int s = 0; s < Samples; ++s)
        for (int ch = 0; ch < Channels; ++ch) {
            const double mid = ct(rng), top = height(rng), floor = base(rng), slope = drift(rng);
            for (int c = 1; c <= Cycles; ++c)
                values[k++] = floor + slope * c + top / (1.0 + std::exp(-(c - mid) / 1.7)) + noise(rng);
        }
    return values;
}

Bytes RawDoubles() {
    const TtcDoubleArray v = Acquisition();
    Bytes out(static_cast<std::size_t>(v.Length()) * 8);
    std::memcpy(out.data(), v.Data(), out.size());
    return out;
}

// The payload that the array chunk writer compresses for these values at the quantum 10^-4.
Bytes QuantisedDeltas() {
    Rtl::Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
    chunk->WriteAsDoubleArray(Acquisition(), -4);
    if (chunk->GetHeader() != "WAR1" && chunk->GetHeader() != "LAR1") throw std::runtime_error("unexpected chunk");
    chunk->Rewind();
    chunk->GetNextLong();
    chunk->GetNextWord();
    const std::string deltas = chunk->GetNextZIP0String();
    return Bytes(deltas.begin(), deltas.end());
}

const Bytes& Input(int form) {
    static const Bytes raw = RawDoubles();
    static const Bytes quantised = QuantisedDeltas();
    return form == 0 ? raw : quantised;
}

struct TScheme {
    TtcByteArray (*Compress)(std::span<const std::uint8_t>);
    TtcByteArray (*Expand)(std::span<const std::uint8_t>);
};

TtcByteArray ZLibCompress(std::span<const std::uint8_t> in) {
    uLongf n = compressBound(static_cast<uLong>(in.size()));
    TtcByteArray out;
    out.SetLength(static_cast<std::ptrdiff_t>(n));
    if (compress2(out.Data(), &n, in.data(), static_cast<uLong>(in.size()), 6) != Z_OK) throw std::runtime_error("zlib");
    out.SetLength(static_cast<std::ptrdiff_t>(n));
    return out;
}

std::size_t g_expandedSize = 0;

TtcByteArray ZLibExpand(std::span<const std::uint8_t> in) {
    uLongf n = g_expandedSize;
    TtcByteArray out;
    out.SetLength(static_cast<std::ptrdiff_t>(n));
    if (uncompress(out.Data(), &n, in.data(), static_cast<uLong>(in.size())) != Z_OK) throw std::runtime_error("zlib");
    return out;
}

const TScheme Schemes[] = {
    {&tcCompressionImplementationLZSS::CompressLZSS, &tcCompressionImplementationLZSS::DecompressLZSS},
    {&tcBR1::CompressBR1, &tcBR1::DecompressBR1},
    {&tcBWTCoding::CompressBWT, &tcBWTCoding::DecompressBWT},
    {&ZLibCompress, &ZLibExpand},
};

void Compress(benchmark::State& state, int scheme, int form) {
    const Bytes& in = Input(form);
    std::size_t packed = 0;
    for (auto _ : state) {
        TtcByteArray out = Schemes[scheme].Compress(in);
        packed = static_cast<std::size_t>(out.Length());
        benchmark::DoNotOptimize(out.Data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
    state.counters["in_bytes"] = static_cast<double>(in.size());
    state.counters["out_bytes"] = static_cast<double>(packed);
    state.counters["ratio"] = static_cast<double>(in.size()) / static_cast<double>(packed);
}

void Expand(benchmark::State& state, int scheme, int form) {
    const Bytes& in = Input(form);
    const TtcByteArray packed = Schemes[scheme].Compress(in);
    g_expandedSize = in.size();
    for (auto _ : state) {
        TtcByteArray out = Schemes[scheme].Expand(packed);
        if (static_cast<std::size_t>(out.Length()) != in.size() || std::memcmp(out.Data(), in.data(), in.size()) != 0)
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(out.Data());
    }
    // Expansion speed is counted in bytes produced.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
    state.counters["ratio"] = static_cast<double>(in.size()) / static_cast<double>(packed.Length());
}

#define TN_SCHEME_BENCH(Name, Index)                                                                          \
    BENCHMARK_CAPTURE(Compress, Name##_doubles, Index, 0)->Unit(benchmark::kMillisecond);                     \
    BENCHMARK_CAPTURE(Expand, Name##_doubles, Index, 0)->Unit(benchmark::kMillisecond);                       \
    BENCHMARK_CAPTURE(Compress, Name##_deltas, Index, 1)->Unit(benchmark::kMillisecond);                      \
    BENCHMARK_CAPTURE(Expand, Name##_deltas, Index, 1)->Unit(benchmark::kMillisecond)

TN_SCHEME_BENCH(LZSS, 0);
TN_SCHEME_BENCH(ByteRun1, 1);
TN_SCHEME_BENCH(BWT, 2);
TN_SCHEME_BENCH(zlib6, 3);

} // namespace

BENCHMARK_MAIN();
