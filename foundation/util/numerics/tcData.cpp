/*
 * Containers for numeric series: a growable vector of doubles, a pair of such vectors for X and Y,
 * and a set of pairs, each handed out through a reference-counted interface. Work passes
 * downwards: the set loops over its pairs, and a pair applies each operation to both vectors, so
 * the two axes must keep equal length. Vector and set keep spare capacity beyond their size, and
 * only the part below the size is valid. Bad indexes and sizes raise, except that a vector in
 * self-test mode records the error for the tests to inspect. Pairs can also be written to and read
 * from a chunked IFF form.
 */
#include "foundation/util/numerics/tcData.h"

#include "foundation/util/errors/tcError.h"
#include "foundation/util/errors/tcUnitTestUtil.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/numerics/tcMatrix.h"
#include "foundation/util/numerics/tcUtilScalar.h"
#include "platform/rtl/Classes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace BaseRuntime {

namespace {

constexpr const char* kDataUnit = "tcData";
// The starting point of searches for extremes, and therefore also their result when there are no
// values.
constexpr double kDataBig = 1.7e308;
// The storage a new vector starts with and the floor SetCapacity keeps to. Compact and the
// assignments from another vector may go below it.
constexpr std::int32_t kVectorMinCapacity = 1024;
constexpr std::int32_t kSetMinCapacity = 32;

// Reaches the implementing object behind an interface of this unit; other implementations do not have it.
struct ItcObjectAccess : Rtl::IInterface {
    TN_INTERFACE(ItcObjectAccess, "{2F350610-2A48-4B81-B885-12AABE235005}");
    virtual Rtl::TObject* GetObject() = 0;
};

// Both the pair and the set implement ItcObjectAccess, and the static_cast does not check which
// one answered. T must therefore be the class of this unit that implements I.
template <class T, class I>
T* ObjectOf(I* intf) {
    auto access = Rtl::As<ItcObjectAccess>(Rtl::Intf<I>(intf));
    return static_cast<T*>(access->GetObject());
}

std::string RangeMessage(std::string_view cls, std::int32_t lo, std::int32_t hi) {
    return std::string(cls) + ".DeleteRange: LowIndex index \"" + std::to_string(lo) +
           "\" is greater than HighIndex index \"" + std::to_string(hi) + "\".";
}

// The product is formed in 64 bits and capped, so 1500000000 gives 2147483647 instead of
// overflowing.
std::int32_t Doubled(std::int32_t n) { return static_cast<std::int32_t>(std::min<std::int64_t>(2LL * n, INT32_MAX)); }

// ---- Point

class TtcFloatPair : public Rtl::TInterfacedObject, public ItcFloatPair {
    TN_CLASS(TtcFloatPair, Rtl::TInterfacedObject, ItcFloatPair)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcFloatPair() = default;
    TtcFloatPair(double x, double y) : X(x), Y(y) {}
    double GetX() override { return X; }
    double GetY() override { return Y; }
    void SetX(double value) override { X = value; }
    void SetY(double value) override { Y = value; }

    // The result is a new object holding copies of the two numbers. Changing a point obtained from
    // a pair does not change the pair; SetItem writes it back.
    static Rtl::Intf<ItcFloatPair> Make(double x, double y) {
        return Rtl::Intf<ItcFloatPair>(Rtl::New<TtcFloatPair>(x, y));
    }

    double X = 0;
    double Y = 0;
};

// ---- Vector

class TtcVecFloat : public Rtl::TInterfacedObject, public ItcVecFloat {
    // Data.Length() is the capacity and Size the number of valid values, with Size never above the
    // capacity. Code that walks the values must go through Values() or stop at Size, because the
    // slots beyond it hold leftovers.
    TN_CLASS(TtcVecFloat, Rtl::TInterfacedObject, ItcVecFloat)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcVecFloat() { Data.SetLength(kVectorMinCapacity); }

    void Append(double x) override {
        // SetSize reserves twice the new size when storage runs out, so repeated appends
        // reallocate rarely.
        SetSize(Size + 1);
        Data[Size - 1] = x;
        RecordOK();
    }

    void AppendArray(std::span<const double> a) override {
        if (a.empty()) return;
        const std::int32_t old = Size;
        SetSize(static_cast<std::int32_t>(old + a.size()));
        // Data.Data() is read after SetSize, since growing replaces the storage. For the same
        // reason the incoming span must not point into this vector.
        std::copy(a.begin(), a.end(), Data.Data() + old);
    }

    void Assign(ItcVecFloat* source) override {
        // A null or empty source empties the vector but leaves its storage and capacity alone.
        if (!source || source->IsEmpty()) {
            Size = 0;
        } else {
            TtcDoubleArray values;
            // The values are fetched into a separate array before Data is replaced, so a vector
            // can be assigned to itself. The new capacity is exactly the number of values.
            source->GetData(values);
            Data = values;
            Size = values.Length();
        }
        RecordOK();
    }

    void AssignArray(std::span<const double> a) override {
        SetSize(static_cast<std::int32_t>(a.size()));
        std::copy(a.begin(), a.end(), Data.Data());
        RecordOK();
    }

    void Clone(Rtl::Intf<ItcVecFloat>& out) override {
        auto* v = Rtl::New<TtcVecFloat>();
        // The interface takes its reference before the copying starts, so the new object has an
        // owner if the copy raises.
        out = Rtl::Intf<ItcVecFloat>(v);
        v->CopyFrom(*this);
        RecordOK();
    }

    void Compact() override {
        // Goes straight to Reallocate and not through SetCapacity, whose lower bound would keep at
        // least MinCapacity slots.
        Reallocate(Size);
        RecordOK();
    }

    void Delete(std::int32_t index) override {
        // Recorded first, so that an error left by an earlier call does not outlive this one; a
        // failing index check then overwrites it. On an empty vector any index is accepted and
        // nothing happens.
        RecordOK();
        if (Size == 0 || !CheckIndex(index, "Delete")) return;
        Remove(index, index);
    }

    void DeleteRange(std::int32_t lo, std::int32_t hi) override {
        RecordOK();
        // Both indexes are checked before their order. With five values, the range 5 to 1 is
        // therefore reported as a bad index, and 2 to 1 as a reversed range.
        if (Size == 0 || !CheckIndex(lo, "DeleteRange") || !CheckIndex(hi, "DeleteRange")) return;
        if (hi < lo) {
            const std::string message = RangeMessage(ClassName(), lo, hi);
            if (!ErrorCapture) throw EdsRangeError(message);
            Record(message, esError, "");
            return;
        }
        Remove(lo, hi);
    }

    double First() override { return Size > 0 ? Data[0] : 0.0; }
    std::int32_t GetCapacity() override { return Data.Length(); }

    void GetData(TtcDoubleArray& out) override {
        // Copies just the first Size values, so spare capacity does not show in the length of the
        // result.
        out = TtcDoubleArray::FromSpan(std::span<const double>(Data.Data(), static_cast<std::size_t>(Size)));
    }

    std::int32_t GetSize() override { return Size; }

    bool IsEmpty() override {
        Rtl::Assert(Size >= 0, std::string(ClassName()) + ".IsEmpty: Size is negative!", kDataUnit);
        return Size == 0;
    }

    double Last() override { return Size > 0 ? Data[Size - 1] : 0.0; }

    // An empty vector gives -1.7e308. A NaN is passed over, because it does not compare greater
    // than anything.
    double MaxValue() override {
        double hi = -kDataBig;
        for (double v : Values())
            if (v > hi) hi = v;
        RecordOK();
        return hi;
    }

    // The comparisons are strict, so the first of several equal extremes wins: {3, 1, 1} gives
    // minimum index 1 and maximum index 0. An empty vector gives -1 for both.
    void MinMaxIndex(std::int32_t& minIndex, std::int32_t& maxIndex) override {
        RecordOK();
        if (Size == 0) {
            minIndex = maxIndex = -1;
            return;
        }
        minIndex = maxIndex = 0;
        const double* d = Data.Data();
        for (std::int32_t i = 1; i < Size; ++i) {
            if (d[i] < d[minIndex]) minIndex = i;
            if (d[i] > d[maxIndex]) maxIndex = i;
        }
    }

    void MinMaxValue(double& minValue, double& maxValue) override {
        RecordOK();
        minValue = kDataBig;
        maxValue = -kDataBig;
        for (double v : Values()) {
            if (v < minValue) minValue = v;
            if (v > maxValue) maxValue = v;
        }
    }

    double MinValue() override {
        double lo = kDataBig;
        for (double v : Values())
            if (v < lo) lo = v;
        RecordOK();
        return lo;
    }

    void Scale(double f) override {
        for (double& v : Values()) v *= f;
        RecordOK();
    }

    // The request is raised to MinCapacity and to Size, so no value is cut off. Asking for 2 on a
    // new vector keeps 1024 slots.
    void SetCapacity(std::int32_t n) override { Reallocate(std::max({n, MinCapacity, Size})); }

    // Sets the number of valid values. Shrinking leaves the storage untouched, so growing again
    // within the capacity brings old values back; callers that need definite contents must write
    // them.
    void SetSize(std::int32_t n) override {
        RecordOK();
        if (n == Size) return;
        if (n < 0) {
            const std::string message = std::string(ClassName()) + ".SetSize: Value must be non-negative.";
            if (!ErrorCapture) throw EdsRangeError(message);
            Record("NEGATIVESIZE", esError, message);
            return;
        }
        // Growing past the capacity reserves double the new size: 1025 values on a new vector give
        // 2050 slots.
        if (n > 0 && GetCapacity() < n) SetCapacity(Doubled(n));
        Size = n;
    }

    void Sort() override {
        // The sort works on the whole of Data, so the spare slots have to go first or their
        // leftovers would be sorted in among the values.
        Compact();
        tcUtil::QuickSort(Data, 7);
    }

    void Translate(double d) override {
        for (double& v : Values()) v += d;
        RecordOK();
    }

    // ---- For the pair, the set and the self-test

    std::span<double> Values() { return {Data.Data(), static_cast<std::size_t>(Size)}; }

    // The whole state of Source: storage (capacity included), minimum capacity and size.
    void CopyFrom(const TtcVecFloat& source) {
        // Takes its own copy of the storage, so later changes to either vector do not reach the
        // other. ErrorCapture and LastError are not taken over.
        Data = source.Data.Copy();
        MinCapacity = source.MinCapacity;
        Size = source.Size;
    }

    // The index check of Delete and DeleteRange. In self-test mode it records the outcome instead of raising;
    // false means the operation does nothing.
    bool CheckIndex(std::int32_t index, const char* operation) {
        // The valid range is 0 to Size - 1. Without ErrorCapture a bad index raises, so code after
        // a call in normal use can rely on the index.
        if (index < 0 || index >= Size) {
            if (!ErrorCapture) throw EdsRangeError(std::string(ClassName()) + "." + operation + ": Index out of range.");
            Record("INVALIDINDEX", esError, std::string(ClassName()) + "." + operation + ": Index out of Range");
            return false;
        }
        Record("TESTOK", esSuccess, "");
        return true;
    }

    static bool UnitTest(IutLog* log);

    TtcDoubleArray Data;
    std::int32_t MinCapacity = kVectorMinCapacity;
    std::int32_t Size = 0;
    // Off in normal use, where bad arguments raise. When on, they are stored in LastError and the
    // operation leaves the values as they were.
    bool ErrorCapture = false;
    Rtl::Intf<ItcError> LastError;

private:
    // Does nothing unless ErrorCapture is set, so LastError stays empty in normal use and no error
    // object is created for the many OK records.
    void Record(const std::string& identifier, TerrSeverity severity, const std::string& message) {
        if (ErrorCapture) LastError = CotcError::CreateInstance("OQTS", "tcData", identifier, severity, message, "");
    }
    void RecordOK() { Record("OK", esSuccess, ""); }

    // A storage of exactly N values (a new one, so that shrinking returns the memory), keeping what fits.
    void Reallocate(std::int32_t n) {
        if (n == Data.Length()) return;
        TtcDoubleArray d;
        d.SetLength(n);
        // Copies the smaller of the old and new lengths, which serves growing and shrinking alike.
        // Callers pass at least Size, so the valid values survive.
        std::copy_n(Data.Data(), std::min(n, Data.Length()), d.Data());
        Data = d;
    }

    // Closes the gap by moving the tail down: removing 1 to 2 from {1, 2, 3, 4, 5} copies 4 and 5
    // to index 1 and leaves Size 3. The destination lies before the source, so the overlapping
    // forward copy is correct. Indexes must already be checked.
    void Remove(std::int32_t lo, std::int32_t hi) {
        double* d = Data.Data();
        std::copy(d + hi + 1, d + Size, d + lo);
        Size -= hi - lo + 1;
    }
};

TtcVecFloat* NewVecFloat() { return Rtl::New<TtcVecFloat>(); }

// ---- Pair of vectors

class TtcVecFloatPair : public Rtl::TInterfacedObject, public ItcVecFloatPair, public ItcObjectAccess {
    TN_CLASS(TtcVecFloatPair, Rtl::TInterfacedObject, ItcVecFloatPair, ItcObjectAccess)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The interface fields own the two vectors; X and Y are plain pointers to the same objects,
    // giving direct access to their storage. The casts hold because both were created here by
    // NewVecFloat.
    TtcVecFloatPair() : FXIntf(NewVecFloat()), FYIntf(NewVecFloat()) {
        X = static_cast<TtcVecFloat*>(FXIntf.get());
        Y = static_cast<TtcVecFloat*>(FYIntf.get());
    }

    Rtl::TObject* GetObject() override { return this; }

    void Append(double xValue, double yValue) override {
        X->Append(xValue);
        Y->Append(yValue);
    }

    void AppendArray(std::span<const double> xa, std::span<const double> ya) override {
        // Asserted before either axis is touched, so a mismatch does not leave the axes with
        // different lengths.
        Rtl::Assert(xa.size() == ya.size(), std::string(ClassName()) + ".AppendArray: Internal Error\r\n Length(aX) <> Length(aY)",
                    kDataUnit);
        X->AppendArray(xa);
        Y->AppendArray(ya);
    }

    void Assign(ItcVecFloatPair* source) override {
        if (!source || source->IsEmpty()) {
            X->SetSize(0);
            Y->SetSize(0);
            return;
        }
        TtcVecFloatPair* other = ObjectOf<TtcVecFloatPair>(source);
        // Assigning a pair to itself needs no work. For another pair, CopyFrom takes over the
        // capacity too, so both axes stay alike in size and in capacity.
        if (other == this) return;
        X->CopyFrom(*other->X);
        Y->CopyFrom(*other->Y);
    }

    void AssignArray(std::span<const double> xa, std::span<const double> ya) override {
        Rtl::Assert(xa.size() == ya.size(), std::string(ClassName()) + ".AssignArray: Internal Error\r\n Length(aX) <> Length(aY)",
                    kDataUnit);
        X->AssignArray(xa);
        Y->AssignArray(ya);
    }

    void Clone(Rtl::Intf<ItcVecFloatPair>& out) override {
        out = Rtl::Intf<ItcVecFloatPair>(Rtl::New<TtcVecFloatPair>());
        out->Assign(this);
    }

    void Compact() override {
        X->Compact();
        Y->Compact();
    }

    void Delete(std::int32_t index) override {
        // X raises on a bad index before Y is reached, so a refused call changes neither axis.
        X->Delete(index);
        Y->Delete(index);
    }

    void DeleteRange(std::int32_t lo, std::int32_t hi) override {
        X->DeleteRange(lo, hi);
        Y->DeleteRange(lo, hi);
    }

    void First(Rtl::Intf<ItcFloatPair>& out) override { out = TtcFloatPair::Make(X->First(), Y->First()); }

    std::int32_t GetCapacity() override {
        Rtl::Assert(X->GetCapacity() == Y->GetCapacity(),
                    std::string(ClassName()) + ".GetCapacity: X and Y components have different Capacity!!!", kDataUnit);
        return X->GetCapacity();
    }

    void GetItem(std::int32_t index, Rtl::Intf<ItcFloatPair>& out) override {
        CheckIndex(index, "GetItem");
        out = TtcFloatPair::Make(X->Data[index], Y->Data[index]);
    }

    std::int32_t GetSize() override {
        // GetX and GetY hand out the vectors themselves, so a caller can resize one axis alone.
        // This assertion is where such a mismatch comes to light, and most operations that rely on
        // equal lengths call GetSize.
        Rtl::Assert(X->GetSize() == Y->GetSize(),
                    std::string(ClassName()) + ".GetSize: X and Y components have different size!!!", kDataUnit);
        return X->GetSize();
    }

    void GetX(Rtl::Intf<ItcVecFloat>& out) override { out = FXIntf; }
    void GetY(Rtl::Intf<ItcVecFloat>& out) override { out = FYIntf; }
    bool IsEmpty() override { return GetSize() == 0; }
    void Last(Rtl::Intf<ItcFloatPair>& out) override { out = TtcFloatPair::Make(X->Last(), Y->Last()); }
    double MaxX() override { return X->MaxValue(); }
    double MaxY() override { return Y->MaxValue(); }
    void MinMaxX(double& minValue, double& maxValue) override { X->MinMaxValue(minValue, maxValue); }
    void MinMaxY(double& minValue, double& maxValue) override { Y->MinMaxValue(minValue, maxValue); }
    double MinX() override { return X->MinValue(); }
    double MinY() override { return Y->MinValue(); }
    void ScaleX(double f) override { X->Scale(f); }
    void ScaleY(double f) override { Y->Scale(f); }

    void SetCapacity(std::int32_t n) override {
        X->SetCapacity(n);
        Y->SetCapacity(n);
    }

    void SetItem(std::int32_t index, ItcFloatPair* p) override {
        CheckIndex(index, "SetItem");
        // Index and point are both checked before the first write, so a refused call does not
        // leave half a point behind.
        if (!p) throw Rtl::EInvalidPointer(Rtl::Messages::InvalidPointer);
        X->Data[index] = p->GetX();
        Y->Data[index] = p->GetY();
    }

    void SetSize(std::int32_t n) override {
        X->SetSize(n);
        Y->SetSize(n);
    }

    // Copies the points lo to hi, both included, into a new pair. Reversed bounds are swapped and
    // then clamped: with five points, 3 and -2 become 0 to 3. A range wholly outside, such as 7 to
    // 9, gives an empty pair.
    void Slice(std::int32_t lo, std::int32_t hi, Rtl::Intf<ItcVecFloatPair>& out) override {
        out = Rtl::Intf<ItcVecFloatPair>(Rtl::New<TtcVecFloatPair>());
        const std::int32_t size = GetSize();
        if (size == 0) return;
        if (hi < lo) std::swap(lo, hi);
        hi = std::min(hi, size - 1);
        lo = std::max(lo, 0);
        if (lo > hi) return;
        const auto n = static_cast<std::size_t>(hi - lo + 1);
        out->AssignArray(std::span<const double>(X->Data.Data() + lo, n), std::span<const double>(Y->Data.Data() + lo, n));
    }

    // Sorts an index list by the chosen axis and then rebuilds both axes in that order, so each X
    // keeps its Y. Sorting the vectors separately would break up the points.
    void Sort(bool byX) override {
        X->Compact();
        Y->Compact();
        const std::int32_t size = GetSize();
        const double* key = (byX ? X : Y)->Data.Data();
        const TtcIntegerArray order = tcUtil::IndexSort(
            size,
            TIndexSortLessThanMethod([key](std::int32_t a, std::int32_t b) {
                // Written as not >= instead of <, so that a comparison involving a NaN yields
                // iscLessThan and does not fall through to equal.
                if (!(key[a] >= key[b])) return iscLessThan;
                if (key[a] != key[b]) return iscGreaterThan;
                return iscEqual;
            }),
            7);
        // Gathered in separate arrays, because writing into X and Y while reading through order
        // would overwrite values still needed.
        std::vector<double> xs(static_cast<std::size_t>(size)), ys(static_cast<std::size_t>(size));
        for (std::int32_t i = 0; i < size; ++i) {
            xs[i] = X->Data[order[i]];
            ys[i] = Y->Data[order[i]];
        }
        AssignArray(xs, ys);
    }

    void TranslateX(double d) override { X->Translate(d); }
    void TranslateY(double d) override { Y->Translate(d); }

    // Replaces points that share an X by one point with their mean Y. X 1, 1, 2 with Y 4, 6, 9
    // becomes X 1, 2 with Y 5, 9. The points end up sorted by X even when nothing is merged.
    void Unique() override {
        if (GetSize() == 0) return;
        // Sorting brings equal X values next to each other, which the comparison of neighbours
        // below depends on.
        Sort(true);
        const std::int32_t size = GetSize();
        const double* x = X->Data.Data();
        const double* y = Y->Data.Data();
        std::vector<double> ox{x[0]}, oy{y[0]};
        std::int32_t i = 1;
        while (i < size) {
            if (x[i - 1] != x[i]) {
                ox.push_back(x[i]);
                oy.push_back(y[i]);
                ++i;
                continue;
            }
            // A run of equal X from p on: its points become one with the mean Y.
            const std::int32_t p = i - 1;
            // Starts at 1 with the Y of p, because the run's first point was already read; the
            // loop adds the ones after it.
            std::int32_t n = 1;
            double s = y[p];
            while (x[p] == x[i]) {
                ++n;
                s += y[i];
                ++i;
                // Leaves before the loop condition would read x[size].
                if (i == size) break;
            }
            // The last output entry is already the first point of this run, so it is overwritten
            // with the mean and not appended again.
            ox.back() = x[p];
            oy.back() = s / n;
        }
        // Writing back is needed only when points were merged; otherwise the sorted vectors are
        // already the result.
        if (static_cast<std::int32_t>(ox.size()) < size) AssignArray(ox, oy);
    }

    TtcVecFloat* X = nullptr;
    TtcVecFloat* Y = nullptr;

private:
    void CheckIndex(std::int32_t index, const char* operation) {
        if (index < 0 || index >= GetSize())
            throw EdsRangeError(std::string(ClassName()) + "." + operation + ": Index out of range.");
    }

    Rtl::Intf<ItcVecFloat> FXIntf;
    Rtl::Intf<ItcVecFloat> FYIntf;
};

Rtl::Intf<ItcVecFloatPair> NewPair() { return Rtl::Intf<ItcVecFloatPair>(Rtl::New<TtcVecFloatPair>()); }

// ---- Data set

class TtcDataSet : public Rtl::TInterfacedObject, public ItcDataSet, public ItcObjectAccess {
    // Slots 0 to FCount - 1 each hold a pair, and the rest are nil. Every operation that changes
    // the count or a slot has to keep this, since the loops over Pairs() dereference without a
    // check.
    TN_CLASS(TtcDataSet, Rtl::TInterfacedObject, ItcDataSet, ItcObjectAccess)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // FEmptyPair is what GetFirst and GetLast return for an empty set, so their callers receive a
    // pair in every case. It is one object for the life of the set, not a new one per call.
    TtcDataSet() : FItems(kSetMinCapacity), FEmptyPair(NewPair()) {}
    ~TtcDataSet() override { SetSize(0); }

    Rtl::TObject* GetObject() override { return this; }

    void Add(Rtl::Intf<ItcVecFloatPair>& out) override {
        SetSize(FCount + 1);
        // The caller gets the stored pair itself, so filling it fills the set. AppendArray relies
        // on this.
        out = FItems[FCount - 1];
    }

    void Append(ItcVecFloatPair* pair) override {
        // The result is not used; the conversion is made for its check, and before the set grows.
        if (pair) ObjectOf<TtcVecFloatPair>(pair); // only pairs of this unit
        SetSize(FCount + 1);
        // Stores a reference to the caller's pair in place of the empty one SetSize created, so
        // later changes to that pair show in the set. With a null pair the empty one remains.
        if (pair) FItems[FCount - 1] = Rtl::Intf<ItcVecFloatPair>(pair);
    }

    void AppendArray(std::span<const double> xa, std::span<const double> ya) override {
        Rtl::Intf<ItcVecFloatPair> p;
        Add(p);
        p->AssignArray(xa, ya);
    }

    // A deep assignment clones each pair; a shallow one shares the pairs, so changing a point
    // through one set changes it in both. A null source just empties this set.
    void Assign(ItcDataSet* source, bool deep) override {
        // The source's pairs are taken before clearing, so that a set assigned to itself keeps them.
        std::vector<Rtl::Intf<ItcVecFloatPair>> pairs;
        if (source) {
            TtcDataSet* other = ObjectOf<TtcDataSet>(source);
            pairs.assign(other->FItems.begin(), other->FItems.begin() + other->FCount);
        }
        Clear();
        for (const auto& p : pairs) {
            if (deep) {
                Rtl::Intf<ItcVecFloatPair> copy;
                p->Clone(copy);
                Append(copy.get());
            } else {
                Append(p.get());
            }
        }
    }

    void AssignMatrices(const TtcFloatMatrix& xm, const TtcFloatMatrix& ym) override {
        // Checked before Clear, so matrices that do not match leave the set as it was. Each row
        // then becomes one pair.
        Rtl::Assert(tcMatrix::IsPaired(xm, ym), std::string(ClassName()) + ".AssignMatrices: Matrix sizes not the same.",
                    kDataUnit);
        Clear();
        for (std::int32_t i = 0; i < xm.Length(); ++i) AppendArray(xm[i], ym[i]);
    }

    void Clear() override { SetSize(0); }

    void Clone(Rtl::Intf<ItcDataSet>& out) override {
        out = Rtl::Intf<ItcDataSet>(Rtl::New<TtcDataSet>());
        out->Assign(this, true);
    }

    void Compact() override {
        for (auto& p : Pairs()) p->Compact();
    }

    void Delete(std::int32_t index) override {
        if (FCount == 0) return;
        CheckIndex(index, "Delete");
        DeleteRange(index, index);
    }

    void DeleteRange(std::int32_t lo, std::int32_t hi) override {
        // On an empty set any range is accepted and ignored, as in the vector's version.
        if (FCount == 0) return;
        CheckIndex(lo, "DeleteRange");
        CheckIndex(hi, "DeleteRange");
        if (hi < lo) throw EdsRangeError(RangeMessage(ClassName(), lo, hi));
        auto first = FItems.begin() + lo;
        auto last = FItems.begin() + hi + 1;
        // With five pairs and the range 1 to 2, pairs 3 and 4 move to slots 1 and 2, slots 3 and 4
        // are set to nil, and the count becomes 3.
        std::move(last, FItems.begin() + FCount, first);
        const std::int32_t removed = hi - lo + 1;
        for (std::int32_t i = FCount - removed; i < FCount; ++i) FItems[i] = nullptr;
        FCount -= removed;
    }

    void GetData(TtcFloatMatrix& xm, TtcFloatMatrix& ym) override {
        xm = TtcFloatMatrix();
        ym = TtcFloatMatrix();
        xm.SetLength(FCount);
        ym.SetLength(FCount);
        for (std::int32_t i = 0; i < FCount; ++i) {
            // The cast relies on Append and SetItem converting a pair through ObjectOf before
            // storing it, and on the other slots being filled by NewPair.
            auto* p = static_cast<TtcVecFloatPair*>(FItems[i].get());
            p->X->GetData(xm[i]);
            p->Y->GetData(ym[i]);
        }
    }

    void GetFirst(Rtl::Intf<ItcVecFloatPair>& out) override { out = FCount > 0 ? FItems[0] : FEmptyPair; }

    void GetItem(std::int32_t index, Rtl::Intf<ItcVecFloatPair>& out) override {
        CheckIndex(index, "GetItem");
        out = FItems[index];
    }

    void GetLast(Rtl::Intf<ItcVecFloatPair>& out) override { out = FCount > 0 ? FItems[FCount - 1] : FEmptyPair; }
    std::int32_t GetSize() override { return FCount; }
    bool IsEmpty() override { return FCount < 1; }

    bool IsEqual(ItcDataSet* other) override {
        // A null set counts as equal to an empty one.
        if (!other) return IsEmpty();
        TtcDataSet* o = ObjectOf<TtcDataSet>(other);
        if (o->FCount != FCount) return false;
        TtcFloatMatrix x1, y1, x2, y2;
        GetData(x1, y1);
        o->GetData(x2, y2);
        return tcMatrix::IsEqual(x1, x2) && tcMatrix::IsEqual(y1, y2);
    }

    // The fold starts from the same value an empty pair returns, so empty pairs do not affect the
    // result and an empty set gives -1.7e308.
    double MaxX() override { return Fold(-kDataBig, [](ItcVecFloatPair* p, double r) { return Max(r, p->MaxX()); }); }
    double MaxY() override { return Fold(-kDataBig, [](ItcVecFloatPair* p, double r) { return Max(r, p->MaxY()); }); }
    double MinX() override { return Fold(kDataBig, [](ItcVecFloatPair* p, double r) { return Min(r, p->MinX()); }); }
    double MinY() override { return Fold(kDataBig, [](ItcVecFloatPair* p, double r) { return Min(r, p->MinY()); }); }

    void MinMaxX(double& minValue, double& maxValue) override {
        minValue = MinX();
        maxValue = MaxX();
    }

    void MinMaxY(double& minValue, double& maxValue) override {
        minValue = MinY();
        maxValue = MaxY();
    }

    void ScaleX(double f) override {
        for (auto& p : Pairs()) p->ScaleX(f);
    }
    void ScaleY(double f) override {
        for (auto& p : Pairs()) p->ScaleY(f);
    }

    void SetItem(std::int32_t index, ItcVecFloatPair* pair) override {
        CheckIndex(index, "SetItem");
        if (pair) ObjectOf<TtcVecFloatPair>(pair);
        // Null stores a new empty pair, so a slot below the count does not become nil.
        FItems[index] = pair ? Rtl::Intf<ItcVecFloatPair>(pair) : NewPair();
    }

    // Changes the number of pairs: dropped slots release their reference and new ones get an empty
    // pair of their own. The slot array itself is not shortened, so a set that shrinks keeps its
    // capacity.
    void SetSize(std::int32_t n) override {
        if (n == FCount) return;
        if (n < 0) throw EdsRangeError(std::string(ClassName()) + ".SetSize: Size must be non-negative.");
        if (n == 0) {
            for (auto& p : FItems) p = nullptr;
            if (static_cast<std::int32_t>(FItems.size()) < kSetMinCapacity) FItems.resize(kSetMinCapacity);
            FCount = 0;
            return;
        }
        // Reserves twice the new count: going from 32 to 33 pairs gives 66 slots.
        if (static_cast<std::int32_t>(FItems.size()) < n) FItems.resize(static_cast<std::size_t>(Doubled(n)));
        for (std::int32_t i = n; i < FCount; ++i) FItems[i] = nullptr;
        for (std::int32_t i = FCount; i < n; ++i) FItems[i] = NewPair();
        FCount = n;
    }

    void Sort(bool byX) override {
        for (auto& p : Pairs()) p->Sort(byX);
    }
    void TranslateX(double d) override {
        for (auto& p : Pairs()) p->TranslateX(d);
    }
    void TranslateY(double d) override {
        for (auto& p : Pairs()) p->TranslateY(d);
    }
    void Unique() override {
        for (auto& p : Pairs()) p->Unique();
    }

private:
    // The platform's two-value maximum and minimum: the first argument when it wins strictly, else the second.
    static double Max(double a, double b) { return a > b ? a : b; }
    static double Min(double a, double b) { return a < b ? a : b; }

    std::span<Rtl::Intf<ItcVecFloatPair>> Pairs() { return {FItems.data(), static_cast<std::size_t>(FCount)}; }

    // Passes each pair and the running result to f, whose return value becomes the next running
    // result. An empty set returns start.
    template <class F>
    double Fold(double start, F f) {
        double r = start;
        for (auto& p : Pairs()) r = f(p.get(), r);
        return r;
    }

    void CheckIndex(std::int32_t index, const char* operation) {
        if (index < 0 || index >= FCount)
            throw EdsRangeError(std::string(ClassName()) + "." + operation + ": Index out of range.");
    }

    std::vector<Rtl::Intf<ItcVecFloatPair>> FItems; // its length is the capacity; slots from Count on are nil
    std::int32_t FCount = 0;
    Rtl::Intf<ItcVecFloatPair> FEmptyPair;
};

// ---- Self-tests

// Writes the failure (after the last record's text when it tells of a problem) and gives false.
bool FailVecCheck(IutLog* log, TtcVecFloat* v, const std::string& message) {
    // The tests of the single point pass a null vector, having no error record to show.
    if (v && v->LastError) {
        const TerrSeverity s = v->LastError->GetSeverity();
        if (s == esWarning || s == esError || s == esFatal) log->Write(v->LastError->GetFormat()->AsText(), false);
    }
    log->Write(message, false);
    return false;
}

bool PointTest(IutLog* log) {
    log->Write("TtcFloatPair", true);
    auto* p = Rtl::New<TtcFloatPair>();
    // Takes the reference that keeps the object alive, while p gives access to the fields behind
    // the interface.
    Rtl::Intf<ItcFloatPair> keep(p);
    if (p->X != 0 || p->Y != 0 || p->GetX() != 0 || p->GetY() != 0)
        return FailVecCheck(log, nullptr, "Initial condition test failed.");
    p->SetX(3);
    p->SetY(4);
    if (p->X != 3 || p->Y != 4 || p->GetX() != 3 || p->GetY() != 4)
        return FailVecCheck(log, nullptr, "Mutator/accessor test failed.");
    log->Write("OK", false);
    return true;
}

// The values 0..Count-1 plus Offset in an order of the platform's random generator.
std::vector<double> Shuffled(std::int32_t count, std::int32_t offset) {
    std::vector<double> v(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) v[i] = i + offset;
    // Walks down from the end, swapping each element with a random one at or before it. The
    // std::min holds the index at i should the product come out larger.
    for (std::int32_t i = count - 1; i > 0; --i) {
        const auto j = static_cast<std::int32_t>(tcUtil::Random() * (i + 1));
        std::swap(v[i], v[std::min(j, i)]);
    }
    return v;
}

// Runs numbered steps on one vector and stops at the first failure. The size, capacity and record
// left by one step are the starting point of the next, so steps cannot be reordered freely.
bool VectorTest(IutLog* log) {
    log->Write("TtcVecFloat", true);
    auto* v = Rtl::New<TtcVecFloat>();
    Rtl::Intf<ItcVecFloat> keep(v);
    auto fail = [&](const std::string& message) { return FailVecCheck(log, v, message); };
    // A check that must hold after each valid operation: accessors agree with the fields, and the
    // last record is not a problem report.
    auto consistent = [&] {
        const bool recordOk = !v->LastError || v->LastError->GetSeverity() == esSuccess ||
                              v->LastError->GetSeverity() == esInformational;
        return v->GetCapacity() == v->Data.Length() && v->Size == v->GetSize() && recordOk;
    };
    auto values = [&] {
        TtcDoubleArray d;
        v->GetData(d);
        return std::vector<double>(d.begin(), d.end());
    };
    // Needs ErrorCapture to be on; otherwise SetSize(-2) would raise instead of leaving a record.
    // The size must be the same as before the refused call.
    auto negativeRefused = [&](std::int32_t size) {
        v->SetSize(-2);
        return v->GetSize() == size && v->LastError && v->LastError->GetIdentifier() == "NEGATIVESIZE";
    };

    // 1
    if (v->GetCapacity() != kVectorMinCapacity || v->MinCapacity != kVectorMinCapacity || v->Size != 0 ||
        v->ErrorCapture)
        return fail("Initial condition test failed.");
    // Switched on after the initial state was checked, since from here on the steps provoke errors
    // and read them from LastError.
    v->ErrorCapture = true;
    // 2, 3
    struct SizeCase {
        std::int32_t size;
        const char* compactMessage;
    };
    for (SizeCase c : {SizeCase{2, "Compact test 1 failed."}, SizeCase{1 << 20, "Compact test 2 failed."}}) {
        const std::string sizeMessage = "Size " + std::to_string(c.size) + " test failed.";
        v->SetSize(c.size);
        if (v->GetCapacity() < c.size || !consistent() || v->IsEmpty() ||
            static_cast<std::int32_t>(values().size()) != c.size)
            return fail(sizeMessage);
        v->Compact();
        // After Compact the capacity must match the size exactly, also for size 2, which lies far
        // below the minimum capacity of 1024.
        if (v->GetCapacity() != c.size || !consistent()) return fail(c.compactMessage);
        if (!negativeRefused(c.size)) return fail("Size 2 test failed.");
    }
    // 4
    v->SetSize(0);
    if (!consistent() || !v->IsEmpty()) return fail("Size 0 test failed.");
    v->Compact();
    if (v->GetCapacity() != 0) return fail("Compact test 3 failed.");
    v->SetSize(1048576);
    v->SetSize(0);
    if (!v->IsEmpty() || !consistent()) return fail("Size 0 test failed.");
    // 5
    const std::int32_t capacities[] = {2, 1048576, 8388593};
    for (int k = 0; k < 3; ++k) {
        v->SetCapacity(capacities[k]);
        // The size is 0 here, so the expected capacity is the larger of the request and
        // MinCapacity: asking for 2 must give 1024.
        if (v->GetCapacity() != std::max(capacities[k], v->MinCapacity))
            return fail("SetCapacity test " + std::to_string(k + 1) + " failed.");
    }
    // 6
    v->AssignArray(std::vector<double>{1, 2, 3});
    if (values() != std::vector<double>{1, 2, 3}) return fail("Assign array failed.");
    v->AssignArray(std::span<const double>());
    if (!v->IsEmpty()) return fail("Assign array failed (empty).");
    // 7
    v->SetSize(2);
    // For size 2 the first two indexes are out of range and the last two valid, which is what k >=
    // 2 expresses.
    const std::int32_t indexes[] = {-1, 2, 0, 1};
    for (int k = 0; k < 4; ++k)
        if (v->CheckIndex(indexes[k], "IndexTest") != (k >= 2))
            return fail("Index test " + std::to_string(k + 1) + " failed.");
    // 8
    v->AssignArray(Shuffled(1024, 0));
    v->Sort();
    const std::vector<double> sorted = values();
    // The shuffled input was 0 to 1023, so after sorting each value must equal its index.
    for (std::int32_t i = 0; i < 1024; ++i)
        if (static_cast<std::int32_t>(sorted.size()) != 1024 || sorted[i] != i) return fail("Sort test failed.");
    // 9
    std::vector<double> ramp(1024);
    for (std::int32_t i = 0; i < 1024; ++i) ramp[i] = i;
    v->AssignArray(ramp);
    v->Scale(-1);
    for (std::int32_t i = 0; i < 1024; ++i)
        if (v->Data[i] != -i) return fail("Scale test failed.");
    // 10
    const std::vector<double> shuffled = Shuffled(1024, -10);
    v->AssignArray(shuffled);
    if (v->MinValue() != -10) return fail("MinValue test failed.");
    if (v->MaxValue() != 1013) return fail("MaxValue test failed.");
    double lo = 0, hi = 0;
    v->MinMaxValue(lo, hi);
    if (lo != -10) return fail("MinMaxValue test (low) failed.");
    if (hi != 1013) return fail("MinMaxValue test (high) failed.");
    // Start at -1, so that indexes the call did not set are caught before they are used to read
    // Data.
    std::int32_t iLo = -1, iHi = -1;
    v->MinMaxIndex(iLo, iHi);
    if (iLo < 0 || v->Data[iLo] != -10) return fail("MinMaxIndex test (low) failed.");
    if (iHi < 0 || v->Data[iHi] != 1013) return fail("MinMaxIndex test (high) failed.");
    // 11
    if (v->First() != shuffled.front() || v->Last() != shuffled.back()) return fail("First/Last test failed");
    v->SetSize(0);
    if (v->First() != 0 || v->Last() != 0) return fail("First/Last test failed (empty)");
    // 12
    struct DeleteCase {
        std::int32_t lo, hi;
        bool range;
        std::vector<double> rest; // empty with Bad: an error record is expected instead
        bool bad;
    };
    const DeleteCase deletes[] = {
        {0, 0, false, {2, 3, 4, 5}, false},  {4, 4, false, {1, 2, 3, 4}, false}, {2, 2, false, {1, 2, 4, 5}, false},
        {0, 1, true, {3, 4, 5}, false},      {1, 2, true, {1, 4, 5}, false},     {3, 4, true, {1, 2, 3}, false},
        {0, 4, true, {}, false},             {-1, -1, false, {}, true},          {5, 5, false, {}, true},
        {-1, 2, true, {}, true},             {2, 5, true, {}, true},             {-1, 5, true, {}, true},
        {2, 1, true, {}, true},              {5, 1, true, {}, true},             {2, -1, true, {}, true},
    };
    // The bound is the number of rows in the table and has to change with it.
    for (int k = 0; k < 15; ++k) {
        const DeleteCase& c = deletes[k];
        // Restores the five values and also resets the record to OK, so an error found afterwards
        // comes from this case and not from an earlier one.
        v->AssignArray(std::vector<double>{1, 2, 3, 4, 5});
        if (c.range)
            v->DeleteRange(c.lo, c.hi);
        else
            v->Delete(c.lo);
        // A refused deletion has to leave an error record and all five values in place; a valid
        // one is judged by the remaining values.
        const bool ok = c.bad ? v->LastError && v->LastError->GetSeverity() == esError &&
                                    values() == std::vector<double>{1, 2, 3, 4, 5}
                              : values() == c.rest;
        if (!ok) return fail("Delete test " + std::to_string(k + 1) + " failed.");
    }
    // 13
    v->SetSize(0);
    v->SetSize(v->GetSize() + 1);
    if (v->GetSize() != 1) return fail("Extend 1 test failed.");
    v->SetSize(v->GetSize() + 3);
    if (v->GetSize() != 4) return fail("Extend 3 test failed.");
    // 14
    v->SetSize(0);
    v->Append(1);
    v->Append(2);
    v->Append(3);
    if (values() != std::vector<double>{1, 2, 3}) return fail("Append (float) failed.");
    Rtl::Intf<ItcVecFloat> other = CotcVecFloat::CreateInstance();
    other->AssignArray(std::vector<double>{1, 2, 3});
    v->SetSize(0);
    v->Assign(other.get());
    if (values() != std::vector<double>{1, 2, 3}) return fail("Assign (object) failed.");
    log->Write("OK", false);
    return true;
}

} // namespace

Rtl::Intf<ItcVecFloat> CotcVecFloat::CreateInstance() { return Rtl::Intf<ItcVecFloat>(NewVecFloat()); }
Rtl::Intf<ItcVecFloatPair> CotcVecFloatPair::CreateInstance() { return NewPair(); }
Rtl::Intf<ItcDataSet> CotcDataSet::CreateInstance() { return Rtl::Intf<ItcDataSet>(Rtl::New<TtcDataSet>()); }

namespace tcData {

// Writes a group with one chunk for X followed by one for Y, the order in which IFFToVecFloatPair
// reads them. The exponent is handed on unchanged to WriteAsDoubleArray.
Rtl::Intf<ItcIFF> VecFloatPairToIFF(ItcVecFloatPair* pair, std::int32_t exponent) {
    Rtl::Intf<ItcIFF> group = CotcIFF::CreateInstance("FORMVXY ");
    Rtl::Intf<ItcVecFloat> axes[2];
    if (pair) {
        pair->GetX(axes[0]);
        pair->GetY(axes[1]);
    }
    for (const auto& axis : axes) {
        TtcDoubleArray values;
        // With a null pair both axes are null and two chunks are still written from empty arrays,
        // so the group keeps its shape.
        if (axis) axis->GetData(values);
        Rtl::Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
        chunk->WriteAsDoubleArray(values, exponent);
        group->SetNextChunk(chunk.get());
    }
    return group;
}

Rtl::Intf<ItcVecFloatPair> IFFToVecFloatPair(ItcIFF* iff) {
    Rtl::Intf<ItcVecFloatPair> pair = NewPair();
    // Null, empty or simple input gives an empty pair without an error; a group must carry the
    // expected header.
    if (!iff || iff->GetIsEmpty() || iff->GetIsSimple()) return pair;
    tcIFF::CheckIFFHeader(iff, "FORMVXY ");
    // Starts from the first chunk wherever an earlier reader stopped. The two reads below depend
    // on their order, X before Y, and AssignArray then asserts that both have the same length.
    iff->Rewind();
    const TtcDoubleArray x = iff->GetNextChunk()->GetAsDoubleArray();
    const TtcDoubleArray y = iff->GetNextChunk()->GetAsDoubleArray();
    pair->AssignArray(x, y);
    return pair;
}

bool FloatPairUnitTest(IutLog* log) { return PointTest(log); }
bool VecFloatUnitTest(IutLog* log) { return VectorTest(log); }

bool UnitTest(IutLog* log) {
    log->WriteSeparator();
    log->Write("tcData", false);
    // The vector test is skipped when the point test fails, so the log ends with the first
    // failure.
    return PointTest(log) && VectorTest(log);
}

} // namespace tcData
} // namespace BaseRuntime
