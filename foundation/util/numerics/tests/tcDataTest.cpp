/*
 * Checks the numeric containers bottom up: a vector of doubles, a pair of equally long X and Y
 * vectors, a set of such pairs, their IFF form and the module's own self-test. Small helpers build
 * a container from literal values and read it back as std::vector, so a single comparison covers
 * contents, order and length. Failures are matched by exception type and often by the whole
 * message text, so rewording an error in the library breaks tests here. Much of the rest pins down
 * what is shared and what is copied, and how empty or null input behaves.
 */
#include "foundation/util/numerics/tcData.h"

#include "foundation/testsupport/CapturedLog.h"

#include "foundation/util/errors/tcUnitTestUtil.h"
#include "foundation/util/iff/tcIFF.h"
#include "platform/rtl/Classes.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

using TnTest::MessageOf;

// Copies the contents out, so the result stays as it was when the container is changed afterwards.
std::vector<double> Values(ItcVecFloat* v) {
    TtcDoubleArray d;
    v->GetData(d);
    return {d.begin(), d.end()};
}

// GetX hands out the pair's live component, not a copy; reading it through Values at once keeps
// later changes to the pair out of the result.
std::vector<double> Xs(ItcVecFloatPair* p) {
    Intf<ItcVecFloat> x;
    p->GetX(x);
    return Values(x.get());
}

std::vector<double> Ys(ItcVecFloatPair* p) {
    Intf<ItcVecFloat> y;
    p->GetY(y);
    return Values(y.get());
}

Intf<ItcVecFloat> Vector(std::vector<double> values) {
    auto v = CotcVecFloat::CreateInstance();
    v->AssignArray(values);
    return v;
}

// Both lists must have the same length, because AssignArray raises EAssertionFailed otherwise.
Intf<ItcVecFloatPair> Pair(std::vector<double> x, std::vector<double> y) {
    auto p = CotcVecFloatPair::CreateInstance();
    p->AssignArray(x, y);
    return p;
}

// A data set of another implementation: the set's operations refuse it.
class TForeignSet : public Rtl::TInterfacedObject, public ItcDataSet {
    // The stubs report an empty set, yet Assign and IsEqual are expected to raise EIntfCastError
    // when given one. The refusal therefore depends on the implementing type and not on the
    // contents.
    TN_CLASS(TForeignSet, Rtl::TInterfacedObject, ItcDataSet)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Add(Intf<ItcVecFloatPair>&) override {}
    void Append(ItcVecFloatPair*) override {}
    void AppendArray(std::span<const double>, std::span<const double>) override {}
    void Assign(ItcDataSet*, bool) override {}
    void AssignMatrices(const TtcFloatMatrix&, const TtcFloatMatrix&) override {}
    void Clear() override {}
    void Clone(Intf<ItcDataSet>&) override {}
    void Compact() override {}
    void Delete(std::int32_t) override {}
    void DeleteRange(std::int32_t, std::int32_t) override {}
    void GetData(TtcFloatMatrix&, TtcFloatMatrix&) override {}
    void GetFirst(Intf<ItcVecFloatPair>&) override {}
    void GetItem(std::int32_t, Intf<ItcVecFloatPair>&) override {}
    void GetLast(Intf<ItcVecFloatPair>&) override {}
    std::int32_t GetSize() override { return 0; }
    bool IsEmpty() override { return true; }
    bool IsEqual(ItcDataSet*) override { return false; }
    double MaxX() override { return 0; }
    double MaxY() override { return 0; }
    void MinMaxX(double&, double&) override {}
    void MinMaxY(double&, double&) override {}
    double MinX() override { return 0; }
    double MinY() override { return 0; }
    void ScaleX(double) override {}
    void ScaleY(double) override {}
    void SetItem(std::int32_t, ItcVecFloatPair*) override {}
    void SetSize(std::int32_t) override {}
    void Sort(bool) override {}
    void TranslateX(double) override {}
    void TranslateY(double) override {}
    void Unique() override {}
};

} // namespace

// ---- Vector

TEST(tcDataVector, NewVector) {
    auto v = CotcVecFloat::CreateInstance();
    EXPECT_EQ(v->GetCapacity(), 1024);
    EXPECT_EQ(v->GetSize(), 0);
    EXPECT_TRUE(v->IsEmpty());
    // First and Last give 0 on an empty vector instead of raising, so a caller has to ask IsEmpty
    // to tell this from a stored 0.
    EXPECT_EQ(v->First(), 0);
    EXPECT_EQ(v->Last(), 0);
    // With no values the minimum is a huge positive number and the maximum a huge negative one.
    // Minimum above maximum thus marks "nothing found", and ordinary values from another vector
    // win any comparison against them.
    EXPECT_EQ(v->MinValue(), 1.7e308);
    EXPECT_EQ(v->MaxValue(), -1.7e308);
    // Starting at 0, a valid index, shows that MinMaxIndex really writes -1 when there is nothing
    // to point at.
    std::int32_t lo = 0, hi = 0;
    v->MinMaxIndex(lo, hi);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, -1);
}

TEST(tcDataVector, SizeAndCapacity) {
    auto v = CotcVecFloat::CreateInstance();
    // Outgrowing the initial 1024 reserves twice the requested size: 2 * 2000 = 4000.
    v->SetSize(2000);
    EXPECT_EQ(v->GetCapacity(), 4000);
    v->AssignArray(std::vector<double>{7, 8, 9});
    // Shrinking only moves the end; the storage is not wiped. Code that grows a vector with
    // SetSize must fill the new elements itself, since they can hold earlier values.
    v->SetSize(0);
    v->SetSize(3); // the old values show again
    EXPECT_EQ(Values(v.get()), (std::vector<double>{7, 8, 9}));
    // Compact cuts the capacity to the exact size, here 3, and so may go below the 1024 that
    // SetCapacity keeps as its floor.
    v->Compact();
    EXPECT_EQ(v->GetCapacity(), 3);
    v->SetCapacity(10);
    EXPECT_EQ(v->GetCapacity(), 1024); // never below the minimum ...
    v->SetSize(1500);
    v->SetCapacity(10);
    EXPECT_EQ(v->GetCapacity(), 1500); // ... nor below the size
    EXPECT_EQ(MessageOf<EdsRangeError>([&] { v->SetSize(-1); }), "TtcVecFloat.SetSize: Value must be non-negative.");
    // The negative size was refused before anything changed, so the vector still has its 1500
    // elements.
    EXPECT_EQ(v->GetSize(), 1500);
    // Appending grows by doubling.
    auto a = CotcVecFloat::CreateInstance();
    for (int i = 0; i < 5000; ++i) a->Append(i);
    EXPECT_EQ(a->GetSize(), 5000);
    EXPECT_EQ(a->Last(), 4999);
    a->AppendArray(std::vector<double>{1, 2});
    // An empty span is accepted and adds nothing: 5000 + 2 + 0 = 5002.
    a->AppendArray(std::span<const double>());
    EXPECT_EQ(a->GetSize(), 5002);
}

TEST(tcDataVector, DeleteAndDeleteRange) {
    // lo and hi are zero-based and both inclusive. Case{1, 2, true} removes the values 2 and 3
    // from 1..5 and leaves 1, 4, 5. With range false, hi plays no part in the deletion and appears
    // only in the failure text.
    struct Case {
        int lo, hi;
        bool range;
        std::vector<double> rest;
    };
    for (const Case& c : {Case{0, 0, false, {2, 3, 4, 5}}, Case{4, 4, false, {1, 2, 3, 4}},
                          Case{1, 2, true, {1, 4, 5}}, Case{0, 4, true, {}}, Case{3, 3, true, {1, 2, 3, 5}}}) {
        auto v = Vector({1, 2, 3, 4, 5});
        c.range ? v->DeleteRange(c.lo, c.hi) : v->Delete(c.lo);
        EXPECT_EQ(Values(v.get()), c.rest) << c.lo << ".." << c.hi;
    }
    auto v = Vector({1, 2, 3, 4, 5});
    // Five values allow the indexes 0 to 4, so 5 is the first one refused. The order of the bounds
    // has its own message, shown by 2 and 1, which are both valid indexes. After all three
    // failures the vector is still whole.
    EXPECT_EQ(MessageOf<EdsRangeError>([&] { v->Delete(5); }), "TtcVecFloat.Delete: Index out of range.");
    EXPECT_EQ(MessageOf<EdsRangeError>([&] { v->DeleteRange(-1, 2); }), "TtcVecFloat.DeleteRange: Index out of range.");
    EXPECT_EQ(MessageOf<EdsRangeError>([&] { v->DeleteRange(2, 1); }),
              "TtcVecFloat.DeleteRange: LowIndex index \"2\" is greater than HighIndex index \"1\".");
    EXPECT_EQ(v->GetSize(), 5);
    // An empty vector returns before its arguments are checked: index 3 and the reversed range
    // 7..1 would both raise on a filled one. Callers may rely on deleting from an empty vector
    // being harmless.
    auto empty = CotcVecFloat::CreateInstance();
    empty->Delete(3);
    empty->DeleteRange(7, 1);
    EXPECT_TRUE(empty->IsEmpty());
}

TEST(tcDataVector, ValuesArithmeticAndCopies) {
    // The smallest value occurs twice, at indexes 1 and 3, which lets the test tell the first
    // match from the last.
    auto v = Vector({3, -1, 4, -1, 5});
    double lo, hi;
    v->MinMaxValue(lo, hi);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 5);
    std::int32_t iLo, iHi;
    v->MinMaxIndex(iLo, iHi);
    EXPECT_EQ(iLo, 1); // the first smallest
    EXPECT_EQ(iHi, 4);
    // The order matters: scaling first turns 3 into 3 * 2 + 1 = 7, while translating first would
    // give (3 + 1) * 2 = 8.
    v->Scale(2);
    v->Translate(1);
    EXPECT_EQ(Values(v.get()), (std::vector<double>{7, -1, 9, -1, 11}));
    v->Sort();
    EXPECT_EQ(Values(v.get()), (std::vector<double>{-1, -1, 7, 9, 11}));
    EXPECT_EQ(v->GetCapacity(), 5); // sorting compacts

    Intf<ItcVecFloat> c;
    // Clone takes over the spare capacity as well as the values, unlike Assign further down, which
    // reserves only as much as the source's size.
    v->SetCapacity(2000);
    v->Clone(c);
    EXPECT_EQ(Values(c.get()), Values(v.get()));
    EXPECT_EQ(c->GetCapacity(), 2000);
    // Zeroing the clone leaves the source's first value at -1, so the two do not share storage.
    c->Scale(0);
    EXPECT_EQ(v->First(), -1);

    auto w = CotcVecFloat::CreateInstance();
    w->Assign(v.get());
    EXPECT_EQ(Values(w.get()), Values(v.get()));
    EXPECT_EQ(w->GetCapacity(), 5); // the capacity becomes the source's size
    w->Assign(nullptr);
    EXPECT_TRUE(w->IsEmpty());
    // Refilled on purpose: w was already empty after the null assignment, so without this line the
    // next check could not show that assigning an empty vector clears the old values.
    w->Assign(v.get());
    w->Assign(CotcVecFloat::CreateInstance().get());
    EXPECT_TRUE(w->IsEmpty());
}

// ---- Pair

TEST(tcDataPair, PointsAndChecks) {
    auto p = Pair({1, 2, 3}, {10, 20, 30});
    Intf<ItcFloatPair> pt;
    p->GetItem(1, pt);
    EXPECT_EQ(pt->GetX(), 2);
    EXPECT_EQ(pt->GetY(), 20);
    // The point is detached from the pair. It came from index 1, yet after these changes index 1
    // still reads 2 and 20; the new values arrive only where SetItem puts them, at index 0.
    pt->SetX(5);
    pt->SetY(50);
    p->SetItem(0, pt.get());
    EXPECT_EQ(Xs(p.get()), (std::vector<double>{5, 2, 3}));
    EXPECT_EQ(Ys(p.get()), (std::vector<double>{50, 20, 30}));
    p->First(pt);
    EXPECT_EQ(pt->GetX(), 5);
    p->Last(pt);
    EXPECT_EQ(pt->GetY(), 30);
    EXPECT_EQ(MessageOf<EdsRangeError>([&] { p->GetItem(3, pt); }), "TtcVecFloatPair.GetItem: Index out of range.");
    EXPECT_EQ(MessageOf<EdsRangeError>([&] { p->SetItem(-1, pt.get()); }), "TtcVecFloatPair.SetItem: Index out of range.");
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { p->AppendArray(std::vector<double>{1}, std::vector<double>{}); }),
              "TtcVecFloatPair.AppendArray: Internal Error\r\n Length(aX) <> Length(aY) (tcData)");
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { p->AssignArray(std::vector<double>{1}, std::vector<double>{}); }),
              "TtcVecFloatPair.AssignArray: Internal Error\r\n Length(aX) <> Length(aY) (tcData)");
    // Resizing one component through GetX breaks the pair's own checks.
    Intf<ItcVecFloat> x;
    // x is the pair's own X vector. Appending makes it 4 long against 3 for Y, and the pair
    // notices this only when asked for its size. Code that resizes through GetX or GetY must treat
    // both components alike.
    p->GetX(x);
    x->Append(9);
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { p->GetSize(); }),
              "TtcVecFloatPair.GetSize: X and Y components have different size!!! (tcData)");
    // Y keeps its former capacity, so the capacity check fails separately from the size check.
    x->SetCapacity(5000);
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { p->GetCapacity(); }),
              "TtcVecFloatPair.GetCapacity: X and Y components have different Capacity!!! (tcData)");
}

TEST(tcDataPair, UniqueSortAndSlice) {
    // Unique sorts by X and merges points with equal X into one whose Y is their average. X = 2
    // occurs with 10 and 30, which gives (10 + 30) / 2 = 20.
    auto p = Pair({2, 1, 2, 3}, {10, 20, 30, 40});
    p->Unique();
    EXPECT_EQ(Xs(p.get()), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Ys(p.get()), (std::vector<double>{20, 20, 40}));
    // A run of three shows that the mean covers the whole run: (1 + 2 + 3) / 3 = 2, whereas
    // averaging step by step would give ((1 + 2) / 2 + 3) / 2 = 2.25. For X = 1 it is (4 + 6) / 2
    // = 5.
    auto runs = Pair({5, 5, 5, 1, 1}, {1, 2, 3, 4, 6});
    runs->Unique();
    EXPECT_EQ(Xs(runs.get()), (std::vector<double>{1, 5}));
    EXPECT_EQ(Ys(runs.get()), (std::vector<double>{5, 2}));
    auto empty = CotcVecFloatPair::CreateInstance();
    empty->Unique();
    EXPECT_TRUE(empty->IsEmpty());

    auto s = Pair({3, 1, 2}, {30, 10, 20});
    // The flag picks the key: true sorts by X, false by Y. Either way the points stay together, as
    // the other component shows.
    s->Sort(true);
    EXPECT_EQ(Xs(s.get()), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Ys(s.get()), (std::vector<double>{10, 20, 30}));
    // Negating Y makes the two orders opposite, so a sort that ignored the flag would be caught.
    s->ScaleY(-1);
    s->Sort(false);
    EXPECT_EQ(Ys(s.get()), (std::vector<double>{-30, -20, -10}));
    EXPECT_EQ(Xs(s.get()), (std::vector<double>{3, 2, 1}));

    auto five = Pair({0, 1, 2, 3, 4}, {0, 10, 20, 30, 40});
    Intf<ItcVecFloatPair> part;
    // Both bounds are inclusive and may come in either order: 3 and 1 select the same points as 1
    // and 3.
    five->Slice(3, 1, part);
    EXPECT_EQ(Xs(part.get()), (std::vector<double>{1, 2, 3}));
    // A range that sticks out is cut to the existing points, here 0 to 4. One that lies wholly
    // past the end, such as 7 to 9 below, gives an empty pair instead of the last point.
    five->Slice(-4, 99, part);
    EXPECT_EQ(Ys(part.get()), (std::vector<double>{0, 10, 20, 30, 40}));
    five->Slice(7, 9, part);
    EXPECT_TRUE(part->IsEmpty());
    empty->Slice(0, 3, part);
    EXPECT_TRUE(part->IsEmpty());
}

TEST(tcDataPair, AssignCloneAndExtremes) {
    auto p = Pair({1, 4, -2}, {5, -7, 3});
    EXPECT_EQ(p->MaxX(), 4);
    EXPECT_EQ(p->MinY(), -7);
    double lo, hi;
    p->MinMaxY(lo, hi);
    EXPECT_EQ(hi, 5);
    p->TranslateX(1);
    EXPECT_EQ(p->MinX(), -1);
    Intf<ItcVecFloatPair> c;
    p->Clone(c);
    EXPECT_EQ(Xs(c.get()), Xs(p.get()));
    // The largest X of p was 4 and became 5 by the translation. It stays 5 when the clone is
    // zeroed, so the clone owns its values.
    c->ScaleX(0);
    EXPECT_EQ(p->MaxX(), 5);
    c->Assign(p.get());
    EXPECT_EQ(Ys(c.get()), Ys(p.get()));
    c->Assign(nullptr);
    EXPECT_TRUE(c->IsEmpty());
    // Assigning a pair to itself must keep the data; clearing the target before reading the source
    // would leave nothing to copy.
    p->Assign(p.get());
    EXPECT_EQ(p->GetSize(), 3);
    p->SetSize(5);
    EXPECT_EQ(p->GetSize(), 5);
    // Inclusive bounds remove the indexes 0, 1, 2 and 3, leaving one of the five points.
    p->DeleteRange(0, 3);
    EXPECT_EQ(p->GetSize(), 1);
}

// ---- Set

TEST(tcDataSet, AddDeleteAndTheEmptyPair) {
    auto s = CotcDataSet::CreateInstance();
    Intf<ItcVecFloatPair> a, b;
    // On an empty set GetFirst and GetLast both hand out one shared empty pair, so callers get a
    // usable object instead of null.
    s->GetFirst(a);
    s->GetLast(b);
    EXPECT_EQ(a.get(), b.get());
    s->GetFirst(b);
    EXPECT_EQ(a.get(), b.get()); // the same object each time
    Intf<ItcVecFloatPair> first, second, got;
    s->Add(first);
    s->Add(second);
    // Deleting moves the later items down. What remains at index 0 is the very object held in
    // second, which the pointer comparison proves; comparing contents could not, since both pairs
    // are empty.
    s->Delete(0);
    ASSERT_EQ(s->GetSize(), 1);
    s->GetItem(0, got);
    EXPECT_EQ(got.get(), second.get());
    EXPECT_EQ(MessageOf<EdsRangeError>([&] { s->GetItem(1, got); }), "TtcDataSet.GetItem: Index out of range.");
    EXPECT_EQ(MessageOf<EdsRangeError>([&] { s->SetSize(-1); }), "TtcDataSet.SetSize: Size must be non-negative.");
    // With four items, 3 and 1 are both valid indexes, so the error below can only be about their
    // order.
    s->SetSize(4);
    EXPECT_THROW(s->DeleteRange(3, 1), EdsRangeError);
    EXPECT_EQ(MessageOf<EdsRangeError>([&] { s->DeleteRange(3, 1); }),
              "TtcDataSet.DeleteRange: LowIndex index \"3\" is greater than HighIndex index \"1\".");
    s->DeleteRange(1, 2);
    EXPECT_EQ(s->GetSize(), 2);
    s->Clear();
    EXPECT_TRUE(s->IsEmpty());
    s->Delete(5); // nothing on an empty set
    // Growing beyond the first capacity.
    s->SetSize(100);
    // The slots made by SetSize were not filled by the test, yet reading one gives an empty pair
    // that can be called.
    s->GetLast(got);
    EXPECT_TRUE(got->IsEmpty());
}

TEST(tcDataSet, SharingCopiesAndEquality) {
    auto s = CotcDataSet::CreateInstance();
    auto mine = Pair({1, 2}, {3, 4});
    // Append stores the caller's pair itself, while AppendArray is given plain values to build a
    // pair from.
    s->Append(mine.get());
    mine->Append(3, 5); // shared: the set sees it
    Intf<ItcVecFloatPair> got;
    s->GetItem(0, got);
    EXPECT_EQ(got->GetSize(), 3);
    s->AppendArray(std::vector<double>{7}, std::vector<double>{8});

    Intf<ItcDataSet> deep;
    s->Clone(deep);
    EXPECT_TRUE(deep->IsEqual(s.get()));
    // Here false copies only the references. Doubling the Y values of mine then changes s and
    // shallow together, while deep keeps 3, 4, 5 and stops being equal. IsEqual compares contents,
    // as the clone's pairs are different objects.
    auto shallow = CotcDataSet::CreateInstance();
    shallow->Assign(s.get(), false);
    mine->ScaleY(2);
    EXPECT_TRUE(shallow->IsEqual(s.get()));
    EXPECT_FALSE(deep->IsEqual(s.get()));
    s->Assign(s.get(), false); // itself: kept
    EXPECT_EQ(s->GetSize(), 2);
    // A deep copy onto itself has to keep the contents too; shallow still refers to the earlier
    // pairs and serves as the expected value.
    s->Assign(s.get(), true);
    EXPECT_TRUE(s->IsEqual(shallow.get()));

    TtcFloatMatrix xm, ym;
    // Each pair becomes one row in both matrices, and rows may differ in length: 3 points in the
    // first, 1 in the second.
    s->GetData(xm, ym);
    ASSERT_EQ(xm.Length(), 2);
    EXPECT_EQ(xm[0].Length(), 3);
    EXPECT_EQ(ym[1][0], 8);
    auto t = CotcDataSet::CreateInstance();
    t->AssignMatrices(xm, ym);
    EXPECT_TRUE(t->IsEqual(s.get()));
    // Extremes run over all pairs. The largest X, 7, comes from the second pair, while the
    // smallest and largest Y come from the first, whose values are now 6, 8, 10.
    EXPECT_EQ(t->MaxX(), 7);
    EXPECT_EQ(t->MinY(), 6);
    EXPECT_EQ(t->MaxY(), 10);
    // Both matrices have two rows and only the second rows differ, 3 against 2, so comparing the
    // row counts alone would miss this.
    TtcFloatMatrix badY{TtcDoubleArray{1, 2, 3}, TtcDoubleArray{1, 2, 3}};
    TtcFloatMatrix badX{TtcDoubleArray{1, 2, 3}, TtcDoubleArray{1, 2}};
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { t->AssignMatrices(badX, badY); }),
              "TtcDataSet.AssignMatrices: Matrix sizes not the same. (tcData)");

    // A null item is accepted and reads back as an empty pair.
    t->SetItem(0, nullptr);
    t->GetItem(0, got);
    EXPECT_TRUE(got->IsEmpty());
    // A null argument counts as an empty set: it differs from the filled t but equals a newly
    // created set.
    EXPECT_FALSE(t->IsEqual(nullptr));
    EXPECT_TRUE(CotcDataSet::CreateInstance()->IsEqual(nullptr));

    Intf<ItcDataSet> foreign(Rtl::New<TForeignSet>());
    EXPECT_THROW(t->Assign(foreign.get(), true), Rtl::EIntfCastError);
    EXPECT_THROW(t->IsEqual(foreign.get()), Rtl::EIntfCastError);
    EXPECT_EQ(CotcDataSet::CreateInstance()->MaxX(), -1.7e308);
}

TEST(tcDataSet, EveryPairOperations) {
    auto s = CotcDataSet::CreateInstance();
    s->AppendArray(std::vector<double>{2, 1, 2}, std::vector<double>{1, 5, 3});
    s->AppendArray(std::vector<double>{9, 8}, std::vector<double>{0, 1});
    // Works within each pair and does not merge across them. The first becomes (1, 5), (2, 2),
    // with 2 as the mean of 1 and 3; the second is merely put in order of X.
    s->Unique();
    Intf<ItcVecFloatPair> p;
    s->GetFirst(p);
    EXPECT_EQ(Xs(p.get()), (std::vector<double>{1, 2}));
    EXPECT_EQ(Ys(p.get()), (std::vector<double>{5, 2}));
    s->GetLast(p);
    EXPECT_EQ(Xs(p.get()), (std::vector<double>{8, 9}));
    s->TranslateX(1);
    s->ScaleY(10);
    double lo, hi;
    // After the shift and scaling X holds 2, 3 and 9, 10, while Y holds 50, 20 and 10, 0, hence
    // the ranges 2 to 10 and 0 to 50.
    s->MinMaxX(lo, hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 10);
    s->MinMaxY(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);
    s->Sort(false);
    s->GetLast(p);
    EXPECT_EQ(Ys(p.get()), (std::vector<double>{0, 10}));
    // p still refers to the set's last pair, so the effect of Compact is visible through it.
    s->Compact();
    EXPECT_EQ(p->GetCapacity(), 2);
}

// ---- IFF form

TEST(tcDataIFF, RoundTripAndHeaderCheck) {
    auto p = Pair({0.5, 1.25, 2.0005}, {-3.1416, 2.7183, 100});
    // The -3 goes with a precision of 0.001, so a value may come back off by half of that. The
    // extra 1e-12 in the checks below covers floating-point error for values on the halfway point,
    // such as 2.0005.
    auto iff = tcData::VecFloatPairToIFF(p.get(), -3);
    EXPECT_EQ(iff->GetHeader(), "FORMVXY ");
    auto back = tcData::IFFToVecFloatPair(iff.get());
    ASSERT_EQ(back->GetSize(), 3);
    const auto x = Xs(back.get()), y = Ys(back.get()), x0 = Xs(p.get()), y0 = Ys(p.get());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(x[i], x0[i], 0.0005 + 1e-12);
        EXPECT_NEAR(y[i], y0[i], 0.0005 + 1e-12);
    }
    // Null, an IFF without content and a bare array chunk are all read as an empty pair. Only a
    // different form header raises.
    EXPECT_TRUE(tcData::IFFToVecFloatPair(nullptr)->IsEmpty());
    EXPECT_TRUE(tcData::IFFToVecFloatPair(CotcIFF::CreateInstance().get())->IsEmpty());
    auto simple = CotcIFF::CreateInstance();
    simple->WriteAsDoubleArray(TtcDoubleArray{1}, 0);
    EXPECT_TRUE(tcData::IFFToVecFloatPair(simple.get())->IsEmpty());
    // This header differs from the expected one in its eighth character alone, so the trailing
    // space of "FORMVXY " is significant.
    auto other = CotcIFF::CreateInstance("FORMVXYZ");
    other->SetNextChunk(simple.get());
    EXPECT_THROW(tcData::IFFToVecFloatPair(other.get()), Rtl::EConvertError);
    // An empty pair makes two empty array chunks.
    auto none = tcData::IFFToVecFloatPair(tcData::VecFloatPairToIFF(CotcVecFloatPair::CreateInstance().get(), 0).get());
    EXPECT_TRUE(none->IsEmpty());
}

// ---- Self-test

TEST(tcDataUnitTest, PassesAndWritesItsLog) {
    // Has to exist before the self-test runs in order to catch the lines it writes.
    TnTest::TCapturedLog global;
    auto log = CoutLog::CreateInstance();
    EXPECT_TRUE(tcData::UnitTest(log.get()));
    std::vector<std::string> lines = global.Lines();
    // Blank lines are dropped first, so the comparison fixes the text and order of the remaining
    // lines but not their spacing.
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(80, '='), "tcData", "TtcFloatPair", "OK", "TtcVecFloat", "OK"}));
    EXPECT_TRUE(tcData::FloatPairUnitTest(log.get()));
}
