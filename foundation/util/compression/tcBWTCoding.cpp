/*
 * Compresses a block by sorting its rotations, which brings similar bytes together, then turning
 * the result into move-to-front positions and coding those arithmetically. Run-length passes
 * before the sort and after move-to-front are kept only where they shorten the data, and flags in
 * the first byte record which steps were used. DecompressBWT undoes the steps in reverse order and
 * checks the outcome against a CRC of the original bytes. If coding does not pay, the block is
 * stored uncoded behind two bytes, possibly still run-length packed.
 */
#include "foundation/util/compression/tcBWTCoding.h"

#include "foundation/util/compression/tcAAC.h"
#include "foundation/util/compression/tcBR1.h"
#include "foundation/util/compression/tcBitStream.h"
#include "platform/rtl/Owned.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace BaseRuntime::tcBWTCoding {

namespace {

// This flag can occur in coded and uncoded blocks alike, whereas CompressBWT sets FlagPostPass
// only together with FlagCoded.
constexpr std::uint8_t FlagPrePass = 0x80;
constexpr std::uint8_t FlagCoded = 0x40;
constexpr std::uint8_t FlagPostPass = 0x20;
constexpr std::uint8_t FlagsReserved = 0x03;

const char* const UnknownFormat = "DecompressBWT: Unknown format.";
const char* const BadCRC = "DecompressBWT: BAD CRC check. The data are bad.";

std::span<const std::uint8_t> AsSpan(const TtcByteArray& a) { return a; }

using Rtl::TOwned;
template <class T>
TOwned<T> Make() {
    return TOwned<T>(Rtl::New<T>());
}

TtcByteArray ToArray(const std::vector<std::uint8_t>& bytes) {
    return TtcByteArray::FromSpan(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
}

// Ranks the cyclic rotations of the block: rank[i] < rank[j] exactly when rotation i sorts before rotation j,
// equal ranks for equal rotations. Prefix doubling with counting sorts: O(m log m) whatever the data, where
// comparing whole rotations would cost O(m) per comparison on repetitive data.
std::vector<std::int32_t> RotationRanks(std::span<const std::uint8_t> y) {
    const std::int32_t n = static_cast<std::int32_t>(y.size());
    std::vector<std::int32_t> p(n), c(n), pn(n), cn(n);
    std::vector<std::int32_t> count(std::max<std::int32_t>(256, n), 0);
    for (std::int32_t i = 0; i < n; ++i) ++count[y[i]];
    for (std::int32_t i = 1; i < 256; ++i) count[i] += count[i - 1];
    for (std::int32_t i = n - 1; i >= 0; --i) p[--count[y[i]]] = i;
    // Needs at least one byte; BlockSort returns early for an empty block.
    c[p[0]] = 0;
    std::int32_t classes = 1;
    for (std::int32_t i = 1; i < n; ++i) {
        if (y[p[i]] != y[p[i - 1]]) ++classes;
        c[p[i]] = classes - 1;
    }
    // Each round doubles the length by which the ranks order the rotations, from h bytes to 2h. It
    // ends early once all ranks differ; a periodic block such as abab never gets there and stops
    // when h reaches n. For aba the first bytes give the ranks 0, 1, 0, and the round with h = 1
    // makes them 1, 2, 0.
    for (std::int64_t h = 1; h < n && classes < n; h <<= 1) {
        const std::int32_t shift = static_cast<std::int32_t>(h);
        for (std::int32_t i = 0; i < n; ++i) {
            // p is already sorted by the first h bytes. Stepping each start back by h therefore
            // lists the rotations in order of their second h bytes, and only a sort by the first h
            // remains.
            pn[i] = p[i] - shift;
            if (pn[i] < 0) pn[i] += n;
        }
        std::fill(count.begin(), count.begin() + classes, 0);
        for (std::int32_t i = 0; i < n; ++i) ++count[c[pn[i]]];
        for (std::int32_t i = 1; i < classes; ++i) count[i] += count[i - 1];
        // Runs from the back to keep the order of equal keys; otherwise the order by the second
        // half, just gained, would be lost.
        for (std::int32_t i = n - 1; i >= 0; --i) p[--count[c[pn[i]]]] = pn[i];
        cn[p[0]] = 0;
        classes = 1;
        for (std::int32_t i = 1; i < n; ++i) {
            const std::int32_t a = p[i], b = p[i - 1];
            const std::int32_t a2 = a + shift >= n ? a + shift - n : a + shift;
            const std::int32_t b2 = b + shift >= n ? b + shift - n : b + shift;
            // Neighbours share a rank only if both halves match. The old ranks in c are needed for
            // this until the round ends, so the new ones go to cn.
            if (c[a] != c[b] || c[a2] != c[b2]) ++classes;
            cn[a] = classes - 1;
        }
        c.swap(cn);
    }
    return c;
}

// The heap sort of the stored format (its order of equal rotations is part of the primary index), over
// 1-based positions, comparing rotations by their ranks.
void HeapSortRotations(std::vector<std::int32_t>& a1, const std::vector<std::int32_t>& rank) {
    const std::int32_t n = static_cast<std::int32_t>(a1.size()) - 1; // a1[0] unused
    if (n < 2) return;
    // Rotations of equal rank compare as not less in either direction, so their final order
    // follows from the exact moves below. Another sorting method could change the primary index
    // for a block like abab.
    auto less = [&rank](std::int32_t x, std::int32_t y) { return rank[x] < rank[y]; };
    std::int32_t l = n / 2 + 1;
    std::int32_t r = n;
    for (;;) {
        std::int32_t t;
        // While l is above 1 the loop builds a heap with the greatest rotation on top. After that
        // each pass moves the top to position r and sifts the displaced element down from position
        // 1, giving ascending order.
        if (l > 1) {
            t = a1[--l];
        } else {
            t = a1[r];
            a1[r] = a1[1];
            if (--r == 1) {
                a1[1] = t;
                break;
            }
        }
        std::int32_t i = l;
        std::int32_t j = l + l;
        while (j <= r) {
            if (j < r && less(a1[j], a1[j + 1])) ++j;
            if (less(t, a1[j])) {
                a1[i] = a1[j];
                i = j;
                j <<= 1;
            } else {
                break;
            }
        }
        a1[i] = t;
    }
}

} // namespace

TtcByteArray BlockSort(std::span<const std::uint8_t> block, std::int32_t& primaryIndex) {
    const std::int32_t m = static_cast<std::int32_t>(block.size());
    primaryIndex = 0;
    if (m == 0) return {};
    const std::vector<std::int32_t> rank = RotationRanks(block);
    std::vector<std::int32_t> a1(static_cast<std::size_t>(m) + 1);
    for (std::int32_t i = 0; i < m; ++i) a1[i + 1] = i;
    HeapSortRotations(a1, rank);
    TtcByteArray last;
    last.SetLength(m);
    std::uint8_t* l = last.Data();
    // The row of rotation 1 ends in the first byte of the block, so the inverse can start its
    // output right there. A block of one byte has only rotation 0.
    const std::int32_t wanted = m == 1 ? 0 : 1;
    for (std::int32_t i = 0; i < m; ++i) {
        const std::int32_t rotation = a1[i + 1];
        // The last byte of a rotation is the one before its start, wrapping round at 0. For aba
        // the sorted starts are 2, 0, 1, which gives baa and the primary index 2.
        l[i] = block[rotation == 0 ? m - 1 : rotation - 1];
        if (rotation == wanted) primaryIndex = i;
    }
    return last;
}

TtcByteArray InverseBlockSort(std::span<const std::uint8_t> last, std::int32_t primaryIndex) {
    const std::int32_t m = static_cast<std::int32_t>(last.size());
    // An empty block has no valid index and is refused as well.
    if (primaryIndex < 0 || primaryIndex >= m)
        throw Rtl::ERangeError("DecompressBWT: Primary index " + std::to_string(primaryIndex) +
                               " is outside the block of " + std::to_string(m) + " bytes");
    std::array<std::int32_t, 256> first{};
    for (const std::uint8_t b : last) ++first[b];
    std::int32_t sum = 0;
    // Turns the counts into the first sorted row of each byte value.
    for (auto& f : first) {
        const std::int32_t k = f;
        f = sum;
        sum += k;
    }
    std::vector<std::int32_t> t(static_cast<std::size_t>(m));
    // Links each row to the row of the rotation that starts one byte later. Equal bytes must be
    // taken in ascending k, as they keep their relative order between the last and the first
    // column. For baa, t becomes 1, 2, 0.
    for (std::int32_t k = 0; k < m; ++k) t[first[last[k]]++] = k;
    TtcByteArray out;
    out.SetLength(m);
    std::uint8_t* o = out.Data();
    std::int32_t i = primaryIndex;
    for (std::int32_t k = 0; k < m; ++k) {
        // With baa and primary index 2, the rows visited are 2, 0, 1 and the output is aba.
        o[k] = last[i];
        i = t[i];
    }
    return out;
}

TtcByteArray CompressBWT(std::span<const std::uint8_t> data) {
    if (data.empty()) return {};
    std::uint8_t flags = 0;

    TtcByteArray pre = tcBR1::CompressBR1(data);
    TtcByteArray y;
    if (pre.Length() < static_cast<std::int64_t>(data.size())) {
        y = pre;
        flags |= FlagPrePass;
    } else {
        y = TtcByteArray::FromSpan(data);
    }

    std::int32_t primary = 0;
    TtcByteArray last = BlockSort(y, primary);
    const std::int32_t m = last.Length();

    // The values that occur, ranked in ascending order.
    std::array<bool, 256> present{};
    for (const std::uint8_t b : last) present[b] = true;
    std::array<std::uint8_t, 256> rankOf{};
    // Ranks close the gaps between used values: 10, 65 and 200 become 0, 1 and 2. All
    // move-to-front positions then lie below k, so the coder can work with an alphabet of just k
    // characters.
    std::int32_t k = 0;
    for (int v = 0; v < 256; ++v)
        if (present[v]) rankOf[v] = static_cast<std::uint8_t>(k++);

    // Move-to-front over the ranks.
    std::vector<std::uint8_t> mtf(static_cast<std::size_t>(m));
    {
        std::array<std::uint8_t, 256> list{};
        for (int i = 0; i < k; ++i) list[i] = static_cast<std::uint8_t>(i);
        for (std::int32_t i = 0; i < m; ++i) {
            // Recently seen ranks stay near the front and give small positions: with three ranks,
            // the sequence 2, 2, 0 becomes 2, 0, 1.
            const std::uint8_t r = rankOf[last[i]];
            int pos = 0;
            while (list[pos] != r) ++pos;
            mtf[i] = static_cast<std::uint8_t>(pos);
            std::copy_backward(list.begin(), list.begin() + pos, list.begin() + pos + 1);
            list[0] = r;
        }
    }

    TtcByteArray post = tcBR1::CompressBR1(mtf);
    const bool postPass = post.Length() < m;
    TtcByteArray z = postPass ? post : TtcByteArray::FromSpan(std::span<const std::uint8_t>(mtf.data(), mtf.size()));

    TtcByteArray code;
    {
        auto coder = Make<TAdaptiveArithmeticCoder>();
        auto stream = Make<TBitStream>();
        // Run-length packets contain headers of any byte value, so after a post-pass the alphabet
        // must be the full 256.
        coder->SetNumCharacters(postPass ? 256 : k);
        coder->Encode(AsSpan(z), stream.get());
        code = stream->GetData();
    }

    const bool coded = code.Length() < y.Length();
    if (coded) flags |= FlagCoded;
    if (coded && postPass) flags |= FlagPostPass;

    std::vector<std::uint8_t> out;
    // The fallback keeps y, not the original data, so the pre-pass flag still has to be honoured
    // on reading. The second byte only fills the place of the header length.
    if (!coded) {
        out.reserve(static_cast<std::size_t>(y.Length()) + 2);
        out.push_back(flags);
        out.push_back(0);
        out.insert(out.end(), y.begin(), y.end());
        return ToArray(out);
    }

    TtcByteArray header;
    {
        auto stream = Make<TBitStream>();
        // Taken over the original data, so that the check on reading covers the run-length
        // pre-pass too.
        stream->WriteBits(tcUtil::CRC(data.data(), static_cast<std::uint32_t>(data.size())), 32);
        stream->SetNextLELong(static_cast<std::uint32_t>(primary));
        // Lists the used values in 16 groups of 16, spending the 16 bits only on groups that are
        // not empty. Value 65 is bit 1 of group 4.
        for (int hi = 0; hi < 16; ++hi) {
            std::uint32_t bits = 0;
            for (int j = 0; j < 16; ++j)
                if (present[16 * hi + j]) bits |= 1u << j;
            stream->SetNextBoolean(bits != 0);
            if (bits != 0) stream->WriteBits(bits, 16);
        }
        header = stream->GetData();
    }

    out.reserve(2 + static_cast<std::size_t>(header.Length() + code.Length()));
    out.push_back(flags);
    out.push_back(static_cast<std::uint8_t>(header.Length()));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), code.begin(), code.end());
    return ToArray(out);
}

TtcByteArray DecompressBWT(std::span<const std::uint8_t> data) {
    if (data.empty()) return {};
    const std::uint8_t flags = data[0];
    if (flags & FlagsReserved) throw Rtl::EConvertError(UnknownFormat);

    if (!(flags & FlagCoded)) {
        // A block of one or two bytes has no payload and expands to nothing.
        const auto payload = data.size() > 2 ? data.subspan(2) : std::span<const std::uint8_t>();
        if (flags & FlagPrePass) return tcBR1::DecompressBR1(payload);
        return TtcByteArray::FromSpan(payload);
    }

    // A coded block holds the header and at least one byte of code (the end symbol's final bits).
    const std::size_t h = data.size() > 1 ? data[1] : 0;
    // Must come before the subspan calls, which require offsets inside the data. A header length
    // of 20 needs at least 23 bytes.
    if (data.size() < 11 || data.size() < 2 + h + 1) throw Rtl::EConvertError(UnknownFormat);
    const auto headerBytes = data.subspan(2, h);
    const auto payload = data.subspan(2 + h);

    std::uint32_t storedCRC = 0;
    std::int32_t primary = 0;
    std::array<std::uint8_t, 256> values{};
    std::int32_t k = 0;
    TtcByteArray z;
    {
        auto header = Make<TBitStream>();
        header->SetData(headerBytes);
        storedCRC = header->ReadBits(32);
        primary = header->GetNextLELong();
        for (int hi = 0; hi < 16; ++hi) {
            if (!header->GetNextBoolean()) continue;
            const std::uint32_t bits = header->ReadBits(16);
            // Walks the values in ascending order, as the ranking in CompressBWT did, so values[r]
            // is the byte of rank r.
            for (int j = 0; j < 16; ++j)
                if (bits & (1u << j)) values[k++] = static_cast<std::uint8_t>(16 * hi + j);
        }
        auto code = Make<TBitStream>();
        code->SetData(payload);
        auto coder = Make<TAdaptiveArithmeticCoder>();
        // The alphabet size shapes the starting model, so it must equal the one CompressBWT chose,
        // or the code would decode to other symbols.
        coder->SetNumCharacters((flags & FlagPostPass) ? 256 : k);
        z = coder->Decode(code.get());
    }
    if (flags & FlagPostPass) z = tcBR1::DecompressBR1(AsSpan(z));

    // Undo move-to-front, then map the ranks back to the byte values.
    const std::int32_t m = z.Length();
    TtcByteArray last;
    last.SetLength(m);
    {
        std::array<std::uint8_t, 256> list{};
        for (int i = 0; i < k; ++i) list[i] = static_cast<std::uint8_t>(i);
        const std::uint8_t* in = z.Data();
        std::uint8_t* l = last.Data();
        for (std::int32_t i = 0; i < m; ++i) {
            const int pos = in[i];
            // After a post-pass the expanded bytes can have any value, so a position beyond the k
            // ranks has to be caught here.
            if (pos >= k)
                throw Rtl::ERangeError("DecompressBWT: Move-to-front index " + std::to_string(pos) +
                                       " is outside the alphabet of " + std::to_string(k));
            const std::uint8_t r = list[pos];
            std::copy_backward(list.begin(), list.begin() + pos, list.begin() + pos + 1);
            list[0] = r;
            l[i] = values[r];
        }
    }

    TtcByteArray result = InverseBlockSort(AsSpan(last), primary);
    if (flags & FlagPrePass) result = tcBR1::DecompressBR1(AsSpan(result));
    // Compared last, once the pre-pass is undone, because the stored CRC belongs to the original
    // bytes.
    if (tcUtil::CRC(result.Data(), static_cast<std::uint32_t>(result.Length())) != storedCRC)
        throw Rtl::EConvertError(BadCRC);
    return result;
}

} // namespace BaseRuntime::tcBWTCoding
