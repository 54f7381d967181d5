#pragma once
// Growable numeric containers for curves: a float vector (ItcVecFloat), a pair of float vectors holding a curve's
// x and y values (ItcVecFloatPair), a data set holding a list of such pairs (ItcDataSet) and a single point
// (ItcFloatPair). Each is a reference-counted object reached through its interface and made by its factory; the
// implementing classes are private. A vector pair converts to and from an IFF group chunk "FORMVXY ", and the
// unit carries a self-test.
//
// Index errors raise EdsRangeError "<class>.<operation>: Index out of range."; the pair's and the set's internal
// consistency checks fail assertions. None of these objects is thread-safe.

#include "foundation/util/arrays/tcUtil.h"
#include "platform/rtl/Interface.h"

#include <cstdint>
#include <span>

namespace BaseRuntime {

struct ItcIFF; // foundation/util/iff/tcIFF.h
struct IutLog; // foundation/util/errors/tcUnitTestUtil.h

TN_DECLARE_EXCEPTION(EtcDataSet, Rtl::Exception);
TN_DECLARE_EXCEPTION(EdsRangeError, EtcDataSet);

// One (x, y) point; (0, 0) when made.
struct ItcFloatPair : Rtl::IInterface {
    TN_INTERFACE(ItcFloatPair, "{D346A6C4-4C49-4359-945C-AF2812478085}");
    virtual double GetX() = 0;
    virtual double GetY() = 0;
    virtual void SetX(double value) = 0;
    virtual void SetY(double value) = 0;
};

// A growable vector of doubles: Size values in a storage of Capacity (at least 1024 unless compacted). Growing
// doubles the capacity; values beyond Size keep what they held, so a vector that shrinks and grows again within
// its capacity shows its old values again. First, Last, MinValue and MaxValue of an empty vector are 0, 0,
// +1.7e308 and -1.7e308.
struct ItcVecFloat : Rtl::IInterface {
    TN_INTERFACE(ItcVecFloat, "{DA4BE834-4B79-11D4-944B-00105A73B4EC}");
    virtual void Append(double x) = 0;
    virtual void AppendArray(std::span<const double> a) = 0;
    // Nil or empty: Size 0. Else the values of Source, the capacity becoming its size.
    virtual void Assign(ItcVecFloat* source) = 0;
    virtual void AssignArray(std::span<const double> a) = 0;
    // A new vector with a copy of the whole storage, capacity included.
    virtual void Clone(Rtl::Intf<ItcVecFloat>& out) = 0;
    // Capacity = Size (which may be below 1024).
    virtual void Compact() = 0;
    // Nothing on an empty vector; EdsRangeError outside 0..Size-1.
    virtual void Delete(std::int32_t index) = 0;
    // Nothing on an empty vector; EdsRangeError for an index outside 0..Size-1 and for Hi < Lo
    // ("<class>.DeleteRange: LowIndex index "<Lo>" is greater than HighIndex index "<Hi>".").
    virtual void DeleteRange(std::int32_t lo, std::int32_t hi) = 0;
    virtual double First() = 0;
    virtual std::int32_t GetCapacity() = 0;
    // A new array with the Size values.
    virtual void GetData(TtcDoubleArray& out) = 0;
    virtual std::int32_t GetSize() = 0;
    virtual bool IsEmpty() = 0;
    virtual double Last() = 0;
    virtual double MaxValue() = 0;
    // The first smallest and first largest value's indexes; -1 and -1 when empty.
    virtual void MinMaxIndex(std::int32_t& minIndex, std::int32_t& maxIndex) = 0;
    virtual void MinMaxValue(double& minValue, double& maxValue) = 0;
    virtual double MinValue() = 0;
    virtual void Scale(double f) = 0;
    // Capacity = max(N, 1024 (the minimum), Size).
    virtual void SetCapacity(std::int32_t n) = 0;
    // A negative size raises EdsRangeError "<class>.SetSize: Value must be non-negative.".
    virtual void SetSize(std::int32_t n) = 0;
    // Ascending (the vector is compacted first).
    virtual void Sort() = 0;
    virtual void Translate(double d) = 0;
};

// The x and y values of a curve, kept at the same size by every operation of the pair.
struct ItcVecFloatPair : Rtl::IInterface {
    TN_INTERFACE(ItcVecFloatPair, "{DA4BE835-4B79-11D4-944B-00105A73B4EC}");
    virtual void Append(double xValue, double yValue) = 0;
    // X and Y of different lengths fail an assertion.
    virtual void AppendArray(std::span<const double> xa, std::span<const double> ya) = 0;
    // Nil or empty: both emptied; else copies of Source's vectors. Source must be a pair made by this unit.
    virtual void Assign(ItcVecFloatPair* source) = 0;
    virtual void AssignArray(std::span<const double> xa, std::span<const double> ya) = 0;
    virtual void Clone(Rtl::Intf<ItcVecFloatPair>& out) = 0;
    virtual void Compact() = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual void DeleteRange(std::int32_t lo, std::int32_t hi) = 0;
    virtual void First(Rtl::Intf<ItcFloatPair>& out) = 0;
    virtual std::int32_t GetCapacity() = 0;
    virtual void GetItem(std::int32_t index, Rtl::Intf<ItcFloatPair>& out) = 0;
    virtual std::int32_t GetSize() = 0;
    // The vectors themselves (shared, not copies).
    virtual void GetX(Rtl::Intf<ItcVecFloat>& out) = 0;
    virtual void GetY(Rtl::Intf<ItcVecFloat>& out) = 0;
    virtual bool IsEmpty() = 0;
    virtual void Last(Rtl::Intf<ItcFloatPair>& out) = 0;
    virtual double MaxX() = 0;
    virtual double MaxY() = 0;
    virtual void MinMaxX(double& minValue, double& maxValue) = 0;
    virtual void MinMaxY(double& minValue, double& maxValue) = 0;
    virtual double MinX() = 0;
    virtual double MinY() = 0;
    virtual void ScaleX(double f) = 0;
    virtual void ScaleY(double f) = 0;
    virtual void SetCapacity(std::int32_t n) = 0;
    virtual void SetItem(std::int32_t index, ItcFloatPair* p) = 0;
    virtual void SetSize(std::int32_t n) = 0;
    // A new pair with the points Lo..Hi (exchanged when Hi < Lo, clamped to the pair).
    virtual void Slice(std::int32_t lo, std::int32_t hi, Rtl::Intf<ItcVecFloatPair>& out) = 0;
    // By X (ByX) or by Y; points with equal keys end up in no defined order.
    virtual void Sort(bool byX) = 0;
    virtual void TranslateX(double d) = 0;
    virtual void TranslateY(double d) = 0;
    // Sorted by X, points with equal X merged into one with their mean Y.
    virtual void Unique() = 0;
};

// A list of curves. Pairs obtained from the set are the set's own objects: changing them changes the set.
struct ItcDataSet : Rtl::IInterface {
    TN_INTERFACE(ItcDataSet, "{DA4BE836-4B79-11D4-944B-00105A73B4EC}");
    // A new empty pair at the end.
    virtual void Add(Rtl::Intf<ItcVecFloatPair>& out) = 0;
    // The pair itself at the end (shared with the caller); nil appends an empty pair.
    virtual void Append(ItcVecFloatPair* pair) = 0;
    virtual void AppendArray(std::span<const double> xa, std::span<const double> ya) = 0;
    // Clear, then Source's pairs: clones when Deep, else the pairs themselves. Nil counts as an empty set.
    virtual void Assign(ItcDataSet* source, bool deep) = 0;
    // One pair per row; matrices of different shapes fail an assertion.
    virtual void AssignMatrices(const TtcFloatMatrix& xm, const TtcFloatMatrix& ym) = 0;
    virtual void Clear() = 0;
    // A deep copy.
    virtual void Clone(Rtl::Intf<ItcDataSet>& out) = 0;
    virtual void Compact() = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual void DeleteRange(std::int32_t lo, std::int32_t hi) = 0;
    // Row i holds a copy of pair i's values.
    virtual void GetData(TtcFloatMatrix& xm, TtcFloatMatrix& ym) = 0;
    // Pair 0, or the set's own empty pair (always the same object) when the set is empty.
    virtual void GetFirst(Rtl::Intf<ItcVecFloatPair>& out) = 0;
    virtual void GetItem(std::int32_t index, Rtl::Intf<ItcVecFloatPair>& out) = 0;
    virtual void GetLast(Rtl::Intf<ItcVecFloatPair>& out) = 0;
    virtual std::int32_t GetSize() = 0;
    virtual bool IsEmpty() = 0;
    // Same count and identical values (byte for byte); nil counts as an empty set.
    virtual bool IsEqual(ItcDataSet* other) = 0;
    virtual double MaxX() = 0;
    virtual double MaxY() = 0;
    virtual void MinMaxX(double& minValue, double& maxValue) = 0;
    virtual void MinMaxY(double& minValue, double& maxValue) = 0;
    virtual double MinX() = 0;
    virtual double MinY() = 0;
    virtual void ScaleX(double f) = 0;
    virtual void ScaleY(double f) = 0;
    // The pair itself takes the slot; nil puts a new empty pair there.
    virtual void SetItem(std::int32_t index, ItcVecFloatPair* pair) = 0;
    // New slots get new empty pairs; a negative size raises EdsRangeError "<class>.SetSize: Size must be
    // non-negative.".
    virtual void SetSize(std::int32_t n) = 0;
    virtual void Sort(bool byX) = 0;
    virtual void TranslateX(double d) = 0;
    virtual void TranslateY(double d) = 0;
    virtual void Unique() = 0;
};

class CotcVecFloat {
public:
    static Rtl::Intf<ItcVecFloat> CreateInstance();
};

class CotcVecFloatPair {
public:
    static Rtl::Intf<ItcVecFloatPair> CreateInstance();
};

class CotcDataSet {
public:
    static Rtl::Intf<ItcDataSet> CreateInstance();
};

namespace tcData {

// A group chunk "FORMVXY " holding the X values, then the Y values, each as an array chunk written with
// WriteAsDoubleArray(values, Exponent).
Rtl::Intf<ItcIFF> VecFloatPairToIFF(ItcVecFloatPair* pair, std::int32_t exponent);
// A new pair from such a chunk; nil, empty and simple chunks give an empty pair; another header raises the
// error of tcIFF::CheckIFFHeader.
Rtl::Intf<ItcVecFloatPair> IFFToVecFloatPair(ItcIFF* iff);
// The unit's self-test: the point test, then the vector test, written to Log; true when both pass.
bool UnitTest(IutLog* log);
// The class tests of the point and the vector, on their own.
bool FloatPairUnitTest(IutLog* log);
bool VecFloatUnitTest(IutLog* log);

} // namespace tcData
} // namespace BaseRuntime
