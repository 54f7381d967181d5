#pragma once
// The inside of an array, for the run time's own source files only (never included by its users): the class,
// the sizes and the elements of each kind, and the context that holds it as a temporary.

#include "platform/mx/mx.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace MxInternal {
struct TContext;
}

namespace MxInternal {
// The sizes of an array: up to four kept in place, so making the usual matrix, row or page allocates nothing for
// its shape. Reads as a vector of sizes.
class TDimList {
public:
    TDimList() = default;
    TDimList(std::initializer_list<mwSize> sizes) { Assign(sizes.begin(), sizes.end()); }
    TDimList(const std::vector<mwSize>& sizes) { Assign(sizes.data(), sizes.data() + sizes.size()); }
    TDimList(const mwSize* first, const mwSize* last) { Assign(first, last); }
    TDimList& operator=(const std::vector<mwSize>& sizes) {
        Assign(sizes.data(), sizes.data() + sizes.size());
        return *this;
    }
    operator std::vector<mwSize>() const { return std::vector<mwSize>(begin(), end()); }
    std::size_t size() const { return FCount; }
    const mwSize* data() const { return FMore.empty() ? FInPlace : FMore.data(); }
    mwSize* data() { return FMore.empty() ? FInPlace : FMore.data(); }
    const mwSize* begin() const { return data(); }
    const mwSize* end() const { return data() + FCount; }
    mwSize operator[](std::size_t i) const { return data()[i]; }
    mwSize& operator[](std::size_t i) { return data()[i]; }
    mwSize back() const { return data()[FCount - 1]; }
    void pop_back() {
        if (FCount == 0) return;
        if (!FMore.empty()) {
            FMore.pop_back();
            if (FMore.size() <= InPlace) {
                std::copy(FMore.begin(), FMore.end(), FInPlace);
                FMore.clear();
                FMore.shrink_to_fit();
            }
        }
        --FCount;
    }

private:
    static constexpr std::size_t InPlace = 4;
    void Assign(const mwSize* first, const mwSize* last) {
        FCount = static_cast<std::size_t>(last - first);
        if (FCount <= InPlace) {
            std::copy(first, last, FInPlace);
            FMore.clear();
        } else {
            FMore.assign(first, last);
        }
    }
    std::size_t FCount = 2;
    mwSize FInPlace[InPlace] = {0, 0, 0, 0};
    std::vector<mwSize> FMore; // more sizes than fit in place (empty otherwise)
};
} // namespace MxInternal

struct mxArray_tag {
    mxClassID ClassID = mxDOUBLE_CLASS;
    MxInternal::TDimList Dims;
    std::vector<double> Doubles;
    std::vector<mxLogical> Logicals;
    std::string Chars;                       // one byte per element
    std::vector<mxArray*> Cells;             // cells and the fields of structures
    std::vector<std::string> Fields;         // field names of a structure
    MxInternal::TContext* Context = nullptr; // the context whose temporary it is
    bool Bound = false;                      // held by a variable or a cell
    std::vector<double> Imag;                // imaginary parts of a complex double array (empty: real)
};
