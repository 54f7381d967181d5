#pragma once
// The cubes of a store's readings (sample x acquisition x channel). A cube is a vector of matrices, a matrix a
// vector of rows, a row a vector of values, as before; but a matrix keeps the values of its rows in one block of
// its own, so that a cube of a large plate (tens of thousands of rows of a few channels) is made with a few hundred
// allocations instead of one per row. A row behaves as a vector of its own: it may shrink in its share of the block,
// and storage of its own is taken when it grows past that share. Matrices and rows convert to and from the plain
// nested vectors.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace BaseStore {

// Storage of at least bytes bytes for a cube (capacity tells how many), aligned for any value; given back when the
// cube no longer uses it (a few buffers are kept for the next cubes).
namespace CubeStorage {
std::byte* Take(std::size_t bytes, std::size_t& capacity);
void Give(std::byte* buffer, std::size_t capacity) noexcept;
} // namespace CubeStorage

template <typename T>
class TCubeMatrix;

template <typename T>
class TCubeRow {
    static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>,
                  "a cube row holds plain values");

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    TCubeRow() noexcept = default;
    explicit TCubeRow(size_type n) { assign(n, T{}); }
    TCubeRow(size_type n, const T& value) { assign(n, value); }
    TCubeRow(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    template <std::input_iterator It>
    TCubeRow(It first, It last) {
        assign(first, last);
    }
    TCubeRow(const std::vector<T>& values) { assign(values.begin(), values.end()); } // NOLINT: as a vector
    TCubeRow(const TCubeRow& other) { assign(other.begin(), other.end()); }
    // A row with storage of its own hands it over; a row in a matrix's block is copied (the block stays its
    // matrix's).
    TCubeRow(TCubeRow&& other) { Take(other); }
    ~TCubeRow() { Release(); }

    TCubeRow& operator=(const TCubeRow& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    TCubeRow& operator=(TCubeRow&& other) {
        if (this != &other) Take(other);
        return *this;
    }
    TCubeRow& operator=(const std::vector<T>& values) {
        assign(values.begin(), values.end());
        return *this;
    }
    TCubeRow& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }

    operator std::vector<T>() const { return std::vector<T>(begin(), end()); } // NOLINT: as a vector

    size_type size() const noexcept { return FSize; }
    size_type capacity() const noexcept { return FCapacity; }
    bool empty() const noexcept { return FSize == 0; }
    size_type max_size() const noexcept { return std::allocator_traits<std::allocator<T>>::max_size({}); }

    T* data() noexcept { return FData; }
    const T* data() const noexcept { return FData; }
    iterator begin() noexcept { return FData; }
    iterator end() noexcept { return FData + FSize; }
    const_iterator begin() const noexcept { return FData; }
    const_iterator end() const noexcept { return FData + FSize; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    T& operator[](size_type i) noexcept { return FData[i]; }
    const T& operator[](size_type i) const noexcept { return FData[i]; }
    T& at(size_type i) {
        CheckIndex(i);
        return FData[i];
    }
    const T& at(size_type i) const {
        CheckIndex(i);
        return FData[i];
    }
    T& front() noexcept { return FData[0]; }
    const T& front() const noexcept { return FData[0]; }
    T& back() noexcept { return FData[FSize - 1]; }
    const T& back() const noexcept { return FData[FSize - 1]; }

    void assign(size_type n, const T& value) {
        const T v = value; // the value may be one of this row's own
        if (n > FCapacity) Reallocate(n, 0);
        std::fill_n(FData, n, v);
        FSize = n;
    }
    template <std::input_iterator It>
    void assign(It first, It last) {
        if constexpr (std::forward_iterator<It>) {
            const auto n = static_cast<size_type>(std::distance(first, last));
            if (n > FCapacity) {
                // New storage first: the values may come from this row.
                TCubeRow fresh;
                fresh.Reallocate(n, 0);
                std::copy(first, last, fresh.FData);
                fresh.FSize = n;
                Swap(fresh);
                return;
            }
            std::copy(first, last, FData);
            FSize = n;
        } else {
            const std::vector<T> values(first, last);
            assign(values.begin(), values.end());
        }
    }
    void assign(std::initializer_list<T> values) { assign(values.begin(), values.end()); }

    void reserve(size_type n) {
        if (n > FCapacity) Reallocate(n, FSize);
    }
    void shrink_to_fit() noexcept {}
    void clear() noexcept { FSize = 0; }
    void resize(size_type n) { resize(n, T{}); }
    void resize(size_type n, const T& value) {
        const T v = value;
        if (n > FCapacity) Reallocate(std::max(n, 2 * FCapacity), FSize);
        if (n > FSize) std::fill(FData + FSize, FData + n, v);
        FSize = n;
    }
    void push_back(const T& value) {
        const T v = value;
        if (FSize == FCapacity) Reallocate(std::max<size_type>(1, 2 * FCapacity), FSize);
        FData[FSize++] = v;
    }
    template <typename... A>
    T& emplace_back(A&&... args) {
        push_back(T(std::forward<A>(args)...));
        return back();
    }
    void pop_back() noexcept { --FSize; }
    iterator insert(const_iterator pos, const T& value) {
        const auto at = static_cast<size_type>(pos - begin());
        const T v = value;
        if (FSize == FCapacity) Reallocate(std::max<size_type>(1, 2 * FCapacity), FSize);
        std::copy_backward(FData + at, FData + FSize, FData + FSize + 1);
        FData[at] = v;
        ++FSize;
        return FData + at;
    }
    template <std::forward_iterator It>
    iterator insert(const_iterator pos, It first, It last) {
        const auto at = static_cast<size_type>(pos - begin());
        const std::vector<T> values(first, last); // the values may be this row's own
        const size_type n = values.size();
        if (FSize + n > FCapacity) Reallocate(std::max(FSize + n, 2 * FCapacity), FSize);
        std::copy_backward(FData + at, FData + FSize, FData + FSize + n);
        std::copy(values.begin(), values.end(), FData + at);
        FSize += n;
        return FData + at;
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        const auto from = static_cast<size_type>(first - begin());
        const auto to = static_cast<size_type>(last - begin());
        std::copy(FData + to, FData + FSize, FData + from);
        FSize -= to - from;
        return FData + from;
    }
    void swap(TCubeRow& other) {
        if (FOwned && other.FOwned) {
            Swap(other);
            return;
        }
        TCubeRow copy(*this);
        *this = other;
        other = copy;
    }

    friend bool operator==(const TCubeRow& a, const TCubeRow& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
    friend bool operator==(const TCubeRow& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    friend class TCubeMatrix<T>;

    void CheckIndex(size_type i) const {
        if (i >= FSize) throw std::out_of_range("cube row index out of range");
    }
    // Storage of its own for n values, keeping the first kept ones.
    void Reallocate(size_type n, size_type kept) {
        std::allocator<T> a;
        T* fresh = a.allocate(n);
        std::copy_n(FData, kept, fresh);
        Release();
        FData = fresh;
        FSize = kept;
        FCapacity = n;
        FOwned = true;
    }
    void Release() noexcept {
        if (FOwned) std::allocator<T>().deallocate(FData, FCapacity);
        FData = nullptr;
        FSize = FCapacity = 0;
        FOwned = false;
    }
    void Swap(TCubeRow& other) noexcept {
        std::swap(FData, other.FData);
        std::swap(FSize, other.FSize);
        std::swap(FCapacity, other.FCapacity);
        std::swap(FOwned, other.FOwned);
    }
    void Take(TCubeRow& other) {
        if (!other.FOwned) {
            assign(other.begin(), other.end());
            return;
        }
        Release();
        Swap(other);
    }
    // The row's values are n values of its matrix's block from data on.
    void Borrow(T* data, size_type n) noexcept {
        Release();
        FData = data;
        FSize = FCapacity = n;
    }

    T* FData = nullptr;
    size_type FSize = 0;
    size_type FCapacity = 0;
    bool FOwned = false;
};

template <typename T>
void ShapeCube(std::vector<TCubeMatrix<T>>& cube, std::size_t rows, std::size_t acquisitions, std::size_t channels);

template <typename T>
class TCubeMatrix {
    using TRows = std::vector<TCubeRow<T>>;

public:
    using value_type = TCubeRow<T>;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = value_type&;
    using const_reference = const value_type&;
    using pointer = value_type*;
    using const_pointer = const value_type*;
    using iterator = value_type*;
    using const_iterator = const value_type*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    TCubeMatrix() noexcept = default;
    explicit TCubeMatrix(size_type n) : FOwn(n) { Sync(); }
    TCubeMatrix(size_type n, const value_type& row) { ShapeFrom(n, row.size(), row.begin()); }
    TCubeMatrix(std::initializer_list<value_type> rows) { CopyRows(rows.begin(), rows.end()); }
    TCubeMatrix(const std::vector<std::vector<T>>& rows) { CopyRows(rows.begin(), rows.end()); } // NOLINT
    TCubeMatrix(const TCubeMatrix& other) { CopyRows(other.begin(), other.end()); }
    // The rows go with the storage they live in: a moved matrix's rows stay where they are.
    TCubeMatrix(TCubeMatrix&& other) noexcept { swap(other); }
    ~TCubeMatrix() { ReleaseSlice(); }

    TCubeMatrix& operator=(const TCubeMatrix& other) {
        if (this != &other) CopyRows(other.begin(), other.end());
        return *this;
    }
    TCubeMatrix& operator=(TCubeMatrix&& other) noexcept {
        if (this != &other) {
            TCubeMatrix gone(std::move(*this));
            swap(other);
        }
        return *this;
    }
    TCubeMatrix& operator=(const std::vector<std::vector<T>>& rows) {
        CopyRows(rows.begin(), rows.end());
        return *this;
    }

    operator std::vector<std::vector<T>>() const { // NOLINT: as a nested vector
        std::vector<std::vector<T>> result;
        result.reserve(size());
        for (const value_type& row : *this) result.emplace_back(row.begin(), row.end());
        return result;
    }

    // rows rows of columns copies of value in the matrix's block; a block already large enough is kept, so a
    // matrix shaped again allocates nothing.
    void Shape(size_type rows, size_type columns, const T& value = T{}) {
        const T v = value;
        Reblock(rows, rows * columns);
        std::fill_n(FBlock.get(), rows * columns, v);
        for (size_type r = 0; r < rows; ++r) FOwn[r].Borrow(FBlock.get() + r * columns, columns);
        FShared.reset();
        Sync();
    }

    size_type size() const noexcept { return FCount; }
    bool empty() const noexcept { return size() == 0; }
    size_type capacity() const noexcept { return FSlice ? FSliceCount : FOwn.capacity(); }
    size_type max_size() const noexcept { return FOwn.max_size(); }

    value_type* data() noexcept { return FRows; }
    const value_type* data() const noexcept { return FRows; }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size(); }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size(); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    value_type& operator[](size_type i) noexcept { return data()[i]; }
    const value_type& operator[](size_type i) const noexcept { return data()[i]; }
    value_type& at(size_type i) {
        CheckIndex(i);
        return data()[i];
    }
    const value_type& at(size_type i) const {
        CheckIndex(i);
        return data()[i];
    }
    value_type& front() noexcept { return data()[0]; }
    const value_type& front() const noexcept { return data()[0]; }
    value_type& back() noexcept { return data()[size() - 1]; }
    const value_type& back() const noexcept { return data()[size() - 1]; }

    // Changing the number of rows may move them: a row moved out of its block takes storage of its own.
    void reserve(size_type n) {
        Own();
        FOwn.reserve(n);
        Sync();
    }
    void shrink_to_fit() {}
    void clear() noexcept {
        ReleaseSlice();
        FOwn.clear();
        FShared.reset();
        Sync();
    }
    void resize(size_type n) {
        Own();
        FOwn.resize(n);
        Sync();
    }
    void resize(size_type n, const value_type& row) {
        const value_type copy(row); // the row may be one of this matrix's
        Own();
        FOwn.resize(n, copy);
        Sync();
    }
    void push_back(const value_type& row) {
        const value_type copy(row); // the row may be one of this matrix's
        Own();
        FOwn.push_back(std::move(copy));
        Sync();
    }
    void push_back(value_type&& row) {
        value_type taken(std::move(row));
        Own();
        FOwn.push_back(std::move(taken));
        Sync();
    }
    template <typename... A>
    value_type& emplace_back(A&&... args) {
        value_type made(std::forward<A>(args)...);
        Own();
        FOwn.push_back(std::move(made));
        Sync();
        return back();
    }
    void pop_back() {
        Own();
        FOwn.pop_back();
        Sync();
    }
    iterator insert(const_iterator pos, const value_type& row) {
        const value_type copy(row);
        const auto at = pos - begin();
        Own();
        FOwn.insert(FOwn.begin() + at, copy);
        Sync();
        return FRows + at;
    }
    template <std::input_iterator It>
    iterator insert(const_iterator pos, It first, It last) {
        const TRows rows(first, last); // the rows may be this matrix's
        const auto at = pos - begin();
        Own();
        FOwn.insert(FOwn.begin() + at, rows.begin(), rows.end());
        Sync();
        return FRows + at;
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        const auto from = first - begin(), to = last - begin();
        Own();
        FOwn.erase(FOwn.begin() + from, FOwn.begin() + to);
        Sync();
        return FRows + from;
    }
    void assign(size_type n, const value_type& row) {
        const value_type copy(row); // the row may be one of this matrix's
        ShapeFrom(n, copy.size(), copy.begin());
    }
    void swap(TCubeMatrix& other) noexcept {
        FOwn.swap(other.FOwn);
        FBlock.swap(other.FBlock);
        std::swap(FBlockSize, other.FBlockSize);
        FShared.swap(other.FShared);
        std::swap(FSlice, other.FSlice);
        std::swap(FSliceCount, other.FSliceCount);
        std::swap(FSliceValues, other.FSliceValues);
        std::swap(FSliceColumns, other.FSliceColumns);
        std::swap(FRows, other.FRows);
        std::swap(FCount, other.FCount);
    }

    friend bool operator==(const TCubeMatrix& a, const TCubeMatrix& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const TCubeMatrix& a, const std::vector<std::vector<T>>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const value_type& x, const std::vector<T>& y) { return x == y; });
    }

private:
    template <typename U>
    friend void ShapeCube(std::vector<TCubeMatrix<U>>& cube, std::size_t rows, std::size_t acquisitions,
                          std::size_t channels);

    void CheckIndex(size_type i) const {
        if (i >= FCount) throw std::out_of_range("cube matrix index out of range");
    }
    // The rows as the accessors see them: the slice, else the rows of its own.
    void Sync() noexcept {
        FRows = FSlice ? FSlice : FOwn.data();
        FCount = FSlice ? FSliceCount : FOwn.size();
    }
    // The rows become the matrix's own list; their values stay where they are (the cube's storage is kept).
    void Own() {
        if (!FSlice) return;
        TRows rows(FSliceCount);
        for (size_type r = 0; r < FSliceCount; ++r) rows[r].Swap(FSlice[r]);
        ReleaseSlice();
        FOwn = std::move(rows);
        Sync();
    }
    // The rows in the cube's storage are given up (the storage itself is kept while rows may point into it).
    void ReleaseSlice() noexcept {
        if (!FSlice) return;
        std::destroy_n(FSlice, FSliceCount);
        FSlice = nullptr;
        FSliceCount = 0;
        FSliceValues = nullptr;
        FSliceColumns = 0;
        Sync();
    }
    // The rows as a slice of a cube's storage: count rows of columns values each from values on.
    void TakeSlice(std::shared_ptr<std::byte[]> storage, value_type* rows, size_type count, T* values,
                   size_type columns) {
        ReleaseSlice();
        TRows().swap(FOwn);
        FBlock.reset();
        FBlockSize = 0;
        std::uninitialized_default_construct_n(rows, count);
        for (size_type r = 0; r < count; ++r) rows[r].Borrow(values + r * columns, columns);
        FShared = std::move(storage);
        FSlice = rows;
        FSliceCount = count;
        FSliceValues = values;
        FSliceColumns = columns;
        Sync();
    }
    // Every row of the slice back in its place (the values are set by the caller).
    void Refill() noexcept {
        for (size_type r = 0; r < FSliceCount; ++r) FSlice[r].Borrow(FSliceValues + r * FSliceColumns, FSliceColumns);
    }
    // n rows of its own and a block of at least total values.
    void Reblock(size_type n, size_type total) {
        ReleaseSlice();
        if (total > FBlockSize) {
            FBlock = std::make_unique_for_overwrite<T[]>(total);
            FBlockSize = total;
        }
        if (FOwn.size() != n) {
            // New rows rather than moved ones: every row is set to its place in the block next.
            FOwn.clear();
            Sync();
            FOwn.resize(n);
            Sync();
        }
    }
    void ShapeFrom(size_type rows, size_type columns, const T* values) {
        Reblock(rows, rows * columns);
        for (size_type r = 0; r < rows; ++r) {
            T* at = FBlock.get() + r * columns;
            std::copy_n(values, columns, at);
            FOwn[r].Borrow(at, columns);
        }
        FShared.reset();
        Sync();
    }
    template <typename It>
    void CopyRows(It first, It last) {
        const auto n = static_cast<size_type>(std::distance(first, last));
        bool regular = true;
        size_type total = 0;
        for (It i = first; i != last; ++i) {
            total += i->size();
            regular = regular && i->size() == FSliceColumns;
        }
        if (FSlice && n == FSliceCount && regular) {
            // The same shape as the slice it has: copied into place.
            size_type r = 0;
            for (It i = first; i != last; ++i, ++r) {
                T* at = FSliceValues + r * FSliceColumns;
                std::copy(i->begin(), i->end(), at);
                FSlice[r].Borrow(at, FSliceColumns);
            }
            return;
        }
        Reblock(n, total);
        T* at = FBlock.get();
        size_type r = 0;
        for (It i = first; i != last; ++i, ++r) {
            const size_type count = i->size();
            std::copy(i->begin(), i->end(), at);
            FOwn[r].Borrow(at, count);
            at += count;
        }
        FShared.reset();
        Sync();
    }

    TRows FOwn;                            // the rows when they are the matrix's own
    std::unique_ptr<T[]> FBlock;           // the values of its own rows
    size_type FBlockSize = 0;
    std::shared_ptr<std::byte[]> FShared;  // a cube's storage the rows or their values live in
    value_type* FSlice = nullptr;          // the rows when they are a slice of the cube's storage
    size_type FSliceCount = 0;
    T* FSliceValues = nullptr;
    size_type FSliceColumns = 0;
    value_type* FRows = nullptr; // the slice's rows or the own ones
    size_type FCount = 0;
};

// A cube shaped as rows x acquisitions x channels of zeros. Its rows and values are kept in one storage for the
// whole cube (one allocation instead of one per row); a cube shaped the same way before, whose storage nothing
// else holds, is filled again in place, so that a cube read again into the same storage allocates nothing.
template <typename T>
void ShapeCube(std::vector<TCubeMatrix<T>>& cube, std::size_t rows, std::size_t acquisitions, std::size_t channels) {
    using TMatrix = TCubeMatrix<T>;
    using TRow = TCubeRow<T>;
    static_assert(alignof(TRow) % alignof(T) == 0);
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max() / 2;
    const std::size_t perRow = sizeof(TRow) + channels * sizeof(T);
    if ((acquisitions && rows > most / acquisitions) || channels > most / sizeof(T) ||
        (rows * acquisitions != 0 && perRow > most / (rows * acquisitions)))
        throw std::length_error("cube too large");
    const std::size_t count = rows * acquisitions;
    bool again = cube.size() == rows && rows > 0 && cube[0].FShared &&
                 static_cast<std::size_t>(cube[0].FShared.use_count()) == rows;
    for (std::size_t r = 0; again && r < rows; ++r) {
        const TMatrix& m = cube[r];
        again = m.FSlice && m.FShared == cube[0].FShared && m.FSliceCount == acquisitions &&
                m.FSliceColumns == channels && m.FSliceValues == cube[0].FSliceValues + r * acquisitions * channels;
    }
    if (again) {
        for (TMatrix& m : cube) m.Refill();
        std::fill_n(cube[0].FSliceValues, count * channels, T{});
        return;
    }
    const std::size_t bytes = count * sizeof(TRow) + count * channels * sizeof(T);
    std::size_t capacity = 0;
    std::byte* buffer = CubeStorage::Take(bytes, capacity);
    std::shared_ptr<std::byte[]> storage(buffer, [capacity](std::byte* b) { CubeStorage::Give(b, capacity); });
    auto* rowsAt = reinterpret_cast<TRow*>(storage.get());
    auto* valuesAt = reinterpret_cast<T*>(storage.get() + count * sizeof(TRow));
    std::fill_n(valuesAt, count * channels, T{});
    cube.resize(rows);
    for (std::size_t r = 0; r < rows; ++r)
        cube[r].TakeSlice(storage, rowsAt + r * acquisitions, acquisitions, valuesAt + r * acquisitions * channels,
                          channels);
}

// A new cube of zeros in one storage. Counts below zero are refused as a cube too large to hold.
template <typename T>
std::vector<TCubeMatrix<T>> ZeroCube(std::int64_t rows, std::int64_t acquisitions, std::int64_t channels) {
    if (rows < 0 || acquisitions < 0 || channels < 0) throw std::length_error("cube too large");
    std::vector<TCubeMatrix<T>> cube;
    ShapeCube(cube, static_cast<std::size_t>(rows), static_cast<std::size_t>(acquisitions),
              static_cast<std::size_t>(channels));
    return cube;
}

} // namespace BaseStore
