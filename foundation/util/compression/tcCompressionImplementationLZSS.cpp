#include "foundation/util/compression/tcCompressionImplementationLZSS.h"

#include "foundation/util/compression/tcBR1.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace BaseRuntime::tcCompressionImplementationLZSS {

namespace {

constexpr int N = LZSSWindowSize;
constexpr int F = LZSSLongestMatch;
constexpr int Threshold = LZSSShortestMatch - 1; // matches this long or shorter go out as literals
constexpr int Nil = N;                           // the empty link
constexpr int SplayDepth = 30;                   // insertions that visit this many nodes splay the new one up

// The index of the lowest-addressed differing byte of two words read from memory, given their exclusive or.
int FirstDifference(std::uint64_t x) {
    if constexpr (std::endian::native == std::endian::big) return std::countl_zero(x) >> 3;
    return std::countr_zero(x) >> 3;
}

// The length of the common start of two strings of F bytes whose first bytes are equal (one tree holds them):
// F when all agree. Eight bytes at a time, as the search compares every string it passes.
int CommonLength(const std::uint8_t* a, const std::uint8_t* b) {
    static_assert(F == 18, "two words and one byte cover bytes 1 to 17");
    std::uint64_t x, y;
    std::memcpy(&x, a + 1, 8);
    std::memcpy(&y, b + 1, 8);
    if (x != y) return 1 + FirstDifference(x ^ y);
    std::memcpy(&x, a + 9, 8);
    std::memcpy(&y, b + 9, 8);
    if (x != y) return 9 + FirstDifference(x ^ y);
    return a[17] != b[17] ? 17 : F;
}

// The encoder's window and search trees. Node r stands for the string of F bytes starting at window[r]; the
// trees are ordered by those strings, one tree per first byte, whose root hangs as the right child of the
// slot N + 1 + byte. Allocated per call (about 54 KiB), so that concurrent calls never share it.
struct TEncoder {
    std::uint8_t Window[N + F - 1];
    int Left[N + 1];
    int Right[N + 257];
    int Parent[N + 1];
    int MatchPosition = 0;
    int MatchLength = 0;

    TEncoder() {
        std::fill(std::begin(Window), std::end(Window), std::uint8_t(0));
        std::fill(std::begin(Left), std::end(Left), Nil);
        std::fill(std::begin(Right), std::end(Right), Nil);
        std::fill(std::begin(Parent), std::end(Parent), Nil);
    }

    bool IsRootSlot(int node) const { return node > N; }

    // Moves x one level up, above its parent, keeping the order of the tree.
    void RotateUp(int x) {
        const int p = Parent[x];
        const int g = Parent[p];
        if (Left[p] == x) {
            const int b = Right[x];
            Left[p] = b;
            if (b != Nil) Parent[b] = p;
            Right[x] = p;
        } else {
            const int b = Left[x];
            Right[p] = b;
            if (b != Nil) Parent[b] = p;
            Left[x] = p;
        }
        Parent[p] = x;
        Parent[x] = g;
        // A root slot has only a right link.
        if (IsRootSlot(g) || Right[g] == p)
            Right[g] = x;
        else
            Left[g] = x;
    }

    // Brings x to the root of its tree, so that repetitive data does not grow long chains.
    void Splay(int x) {
        while (!IsRootSlot(Parent[x])) {
            const int p = Parent[x];
            const int g = Parent[p];
            if (IsRootSlot(g)) {
                RotateUp(x);
            } else if ((Left[g] == p) == (Left[p] == x)) {
                RotateUp(p);
                RotateUp(x);
            } else {
                RotateUp(x);
                RotateUp(x);
            }
        }
    }

    // Adds the string at r to its tree and finds the longest earlier string sharing its start. A string
    // equal over all F bytes replaces the older node, which leaves the tree.
    void InsertNode(int r) {
        int cmp = 1;
        const std::uint8_t* key = &Window[r];
        int p = N + 1 + key[0];
        Right[r] = Left[r] = Nil;
        MatchLength = 0;
        int visited = 0;
        for (;;) {
            if (cmp >= 0) {
                if (Right[p] != Nil) {
                    p = Right[p];
                } else {
                    Right[p] = r;
                    Parent[r] = p;
                    break;
                }
            } else {
                if (Left[p] != Nil) {
                    p = Left[p];
                } else {
                    Left[p] = r;
                    Parent[r] = p;
                    break;
                }
            }
            ++visited;
            // Most strings a search passes differ at once; the word-wise count is for those that do not.
            const int i = key[1] != Window[p + 1] ? 1 : CommonLength(key, &Window[p]);
            cmp = i < F ? int(key[i]) - int(Window[p + i]) : 0;
            if (i > MatchLength) {
                MatchPosition = p;
                MatchLength = i;
                if (i >= F) {
                    // r takes p's place.
                    Parent[r] = Parent[p];
                    Left[r] = Left[p];
                    Right[r] = Right[p];
                    Parent[Left[p]] = r;
                    Parent[Right[p]] = r;
                    if (Right[Parent[p]] == p)
                        Right[Parent[p]] = r;
                    else
                        Left[Parent[p]] = r;
                    Parent[p] = Nil;
                    break;
                }
            }
        }
        if (visited >= SplayDepth) Splay(r);
    }

    void DeleteNode(int p) {
        if (Parent[p] == Nil) return; // not in a tree
        int q;
        if (Right[p] == Nil) {
            q = Left[p];
        } else if (Left[p] == Nil) {
            q = Right[p];
        } else {
            q = Left[p];
            if (Right[q] != Nil) {
                do {
                    q = Right[q];
                } while (Right[q] != Nil);
                Right[Parent[q]] = Left[q];
                Parent[Left[q]] = Parent[q];
                Left[q] = Left[p];
                Parent[Left[p]] = q;
            }
            Right[q] = Right[p];
            Parent[Right[p]] = q;
        }
        Parent[q] = Parent[p];
        if (Right[Parent[p]] == p)
            Right[Parent[p]] = q;
        else
            Left[Parent[p]] = q;
        Parent[p] = Nil;
    }
};

// One block copy (the array's own element-wise copy is slow for large results).
TtcByteArray ToArray(const std::uint8_t* bytes, std::size_t n) {
    TtcByteArray out;
    out.SetLength(static_cast<std::ptrdiff_t>(n));
    if (n > 0) std::memcpy(out.Data(), bytes, n);
    return out;
}

} // namespace

TtcByteArray CompressLZSS(std::span<const std::uint8_t> source) {
    if (source.empty()) return {};
    auto enc = std::make_unique<TEncoder>();
    TEncoder& e = *enc;

    std::vector<std::uint8_t> out;
    out.reserve(source.size() / 2 + 64);
    std::uint8_t group[17];
    int groupLength = 1;
    std::uint8_t mask = 1;
    group[0] = 0;

    std::size_t in = 0;
    int s = 0;
    int r = N - F;
    int len = 0;
    for (; len < F && in < source.size(); ++len) e.Window[r + len] = source[in++];
    for (int i = 1; i <= F; ++i) e.InsertNode(r - i);
    e.InsertNode(r);
    do {
        if (e.MatchLength > len) e.MatchLength = len;
        if (e.MatchLength <= Threshold) {
            e.MatchLength = 1;
            group[0] |= mask;
            group[groupLength++] = e.Window[r];
        } else {
            group[groupLength++] = static_cast<std::uint8_t>(e.MatchPosition);
            group[groupLength++] = static_cast<std::uint8_t>(((e.MatchPosition >> 4) & 0xF0) |
                                                             (e.MatchLength - (Threshold + 1)));
        }
        mask = static_cast<std::uint8_t>(mask << 1);
        if (mask == 0) {
            out.insert(out.end(), group, group + groupLength);
            group[0] = 0;
            groupLength = 1;
            mask = 1;
        }
        const int lastMatchLength = e.MatchLength;
        int i = 0;
        for (; i < lastMatchLength && in < source.size(); ++i) {
            const std::uint8_t c = source[in++];
            e.DeleteNode(s);
            e.Window[s] = c;
            if (s < F - 1) e.Window[s + N] = c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            e.InsertNode(r);
        }
        while (i++ < lastMatchLength) {
            e.DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) e.InsertNode(r);
        }
    } while (len > 0);
    // The last group goes out even when it holds no item: readers of stored data expect that byte.
    out.insert(out.end(), group, group + groupLength);
    return ToArray(out.data(), out.size());
}

TtcByteArray DecompressLZSS(std::span<const std::uint8_t> source) {
    if (source.empty()) return {};
    // The output is its own window: the window slot of output byte o is (4078 + o) mod 4096, so a match's
    // position names the byte d = 1 .. 4096 places back. Before the first 4096 bytes a match may reach into the
    // zero-filled window ahead of the output. Room for a whole group (eight items of at most 18 bytes) and the
    // 18-byte copy's overrun is made before each group, so the items themselves never check it.
    constexpr std::size_t GroupRoom = 8 * F + 16;
    const std::size_t limit = ExpandedSizeLimit();
    // Not cleared: every byte up to the output's length is written before it is read.
    std::size_t capacity = std::min(std::max<std::size_t>(source.size() * 2, 4096), limit) + GroupRoom;
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[capacity]);
    std::uint8_t* o = buffer.get();
    std::size_t n = 0;
    const std::uint8_t* in = source.data();
    const std::uint8_t* const end = in + source.size();
    while (in < end) {
        if (capacity - n < GroupRoom) {
            capacity = std::min(std::max(capacity * 2, n + GroupRoom), std::max(limit, n) + GroupRoom);
            std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[capacity]);
            std::memcpy(grown.get(), o, n);
            buffer = std::move(grown);
            o = buffer.get();
        }
        unsigned flags = *in++;
        if (flags == 0xFF && end - in >= 8 && n + 8 <= limit) {
            // Eight literals, as data that does not compress is mostly made of.
            std::memcpy(o + n, in, 8);
            n += 8;
            in += 8;
            continue;
        }
        for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
            if (flags & 1u) {
                if (in >= end) break;
                if (n >= limit) CheckExpandedSize(n + 1, "DecompressLZSS");
                o[n++] = *in++;
            } else {
                if (end - in < 2) {
                    in = end;
                    break;
                }
                const unsigned b0 = in[0];
                const unsigned b1 = in[1];
                in += 2;
                const std::size_t position = b0 | ((b1 & 0xF0u) << 4);
                const std::size_t length = (b1 & 0x0Fu) + LZSSShortestMatch;
                if (n + length > limit) CheckExpandedSize(n + length, "DecompressLZSS");
                const std::size_t back = ((LZSSFirstWritePosition + n - position - 1) & (N - 1)) + 1;
                std::uint8_t* to = o + n;
                if (back <= n) {
                    const std::uint8_t* from = to - back;
                    if (back >= 16) {
                        // No overlap within a step of 16: two fixed-size copies cover the longest match.
                        std::memcpy(to, from, 16);
                        std::memcpy(to + 16, from + 16, 2);
                    } else {
                        // Overlapping: the bytes being written repeat.
                        for (std::size_t k = 0; k < length; ++k) to[k] = from[k];
                    }
                } else {
                    // The source starts in the zero-filled window ahead of the output and may run on into it.
                    // Indexed from the buffer's start: the source's place lies before the buffer for the first
                    // bytes, so an offset from `to` would be negative (and unsigned, it wraps).
                    for (std::size_t k = 0; k < length; ++k) o[n + k] = n + k < back ? 0 : o[n + k - back];
                }
                n += length;
            }
        }
    }
    return ToArray(o, n);
}

} // namespace BaseRuntime::tcCompressionImplementationLZSS
