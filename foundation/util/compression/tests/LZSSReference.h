#pragma once
// The LZSS coder as first written, kept for the tests only: a search that compares strings byte by byte and an
// expander that copies item by item through its window. The library's coder must write the same bytes for every
// input (stored data and the golden files depend on the encoder's choice among equally long matches, which
// follows the shape of its splayed trees) and read every stream the same way.

#include "foundation/util/compression/tcCompressionImplementationLZSS.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

namespace LZSSReference {

using Bytes = std::vector<std::uint8_t>;
using namespace BaseRuntime::tcCompressionImplementationLZSS;

inline constexpr int N = LZSSWindowSize;
inline constexpr int F = LZSSLongestMatch;
inline constexpr int Threshold = LZSSShortestMatch - 1; // matches this long or shorter go out as literals
inline constexpr int Nil = N;                           // the empty link
inline constexpr int SplayDepth = 30;                   // insertions that visit this many nodes splay the new one up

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
            int i = 1;
            for (; i < F; ++i) {
                cmp = int(key[i]) - int(Window[p + i]);
                if (cmp != 0) break;
            }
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

inline Bytes Compress(std::span<const std::uint8_t> source) {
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
    return out;
}

inline Bytes Expand(std::span<const std::uint8_t> source) {
    if (source.empty()) return {};
    std::uint8_t window[N] = {};
    std::vector<std::uint8_t> out;
    out.reserve(source.size() * 3);
    int r = N - F;
    std::size_t in = 0;
    const std::size_t end = source.size();
    while (in < end) {
        const unsigned flags = source[in++];
        for (int bit = 0; bit < 8; ++bit) {
            if (flags & (1u << bit)) {
                if (in >= end) return out;
                const std::uint8_t c = source[in++];
                out.push_back(c);
                window[r] = c;
                r = (r + 1) & (N - 1);
            } else {
                if (in + 1 >= end) return out;
                const int b0 = source[in++];
                const int b1 = source[in++];
                const int position = b0 | ((b1 & 0xF0) << 4);
                const int length = (b1 & 0x0F) + LZSSShortestMatch;
                for (int k = 0; k < length; ++k) {
                    const std::uint8_t c = window[(position + k) & (N - 1)];
                    out.push_back(c);
                    window[r] = c;
                    r = (r + 1) & (N - 1);
                }
            }
        }
    }
    return out;
}

} // namespace LZSSReference
