/*
 * Tests the vector, matrix and cube routines of tcMatrix, and the conversion of matrices to IFF
 * chunks and back. Matrices are arrays of rows that may differ in length, so many cases ask how a
 * routine treats uneven or empty rows. Others separate the ways of failing: wrong shapes, indices
 * out of range and arithmetic faults raise different exceptions. Larger numeric results are
 * compared with matrix.ref, small ones with values that can be checked by hand.
 */
#include "foundation/util/numerics/tcMatrix.h"

#include "RefData.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace BaseRuntime;
namespace M = BaseRuntime::tcMatrix;

namespace {

// Rows keep the lengths they are given, so {{1, 8}, {-3}, {}} builds an uneven matrix with an
// empty last row.
TtcFloatMatrix Mat(std::initializer_list<std::initializer_list<double>> rows) {
    TtcFloatMatrix m;
    m.SetLength(static_cast<std::ptrdiff_t>(rows.size()));
    int i = 0;
    for (auto r : rows) m[i++] = TtcDoubleArray(r);
    return m;
}

std::vector<double> SpanValues(std::span<const double> a) { return {a.begin(), a.end()}; }

using TnTest::MessageOf;

void ExpectMatrixNear(const TtcFloatMatrix& actual, const TtcFloatMatrix& expected, double rel) {
    // A failed ASSERT leaves this helper but not the calling test; it keeps the loop from indexing
    // rows that actual does not have.
    ASSERT_EQ(actual.Length(), expected.Length());
    for (int i = 0; i < expected.Length(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_VECTOR_NEAR(actual[i], expected[i], rel, 1.0);
    }
}

} // namespace

TEST(tcMatrix, ElementwiseArithmetic) {
    const double a[] = {1, 2, 3}, b[] = {10, 20, 30};
    EXPECT_EQ(SpanValues(M::AddConstant(a, 0.5)), (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(SpanValues(M::AddVectors(a, b)), (std::vector<double>{11, 22, 33}));
    EXPECT_EQ(SpanValues(M::SubtractVectors(b, a)), (std::vector<double>{9, 18, 27}));
    EXPECT_EQ(SpanValues(M::ScaleVector(TtcDoubleArray{1, -2}, 3)), (std::vector<double>{3, -6}));
    // The vector holds the exponents and the scalar is the base: 10 to the powers 0, 1 and 2.
    EXPECT_EQ(SpanValues(M::PowerVector(10, std::vector<double>{0, 1, 2})), (std::vector<double>{1, 10, 100}));
    EXPECT_EQ(SpanValues(M::PowerVector(-2, std::vector<double>{3})), (std::vector<double>{-8}));
    EXPECT_EQ(SpanValues(M::PowerVector(0, std::vector<double>{0, 2})), (std::vector<double>{1, 0}));
    EXPECT_EQ(M::SumVector(a), 6);
    EXPECT_EQ(M::SumArray(std::span<const double>()), 0);

    TtcExtendedArray e;
    e.SetLength(2);
    e[0] = TExtended::From(1.5L);
    e[1] = TExtended::From(-2.0L);
    auto e2 = M::AddConstant(std::span<const TExtended>(e), 0.25L);
    EXPECT_EQ(e2[0].Value(), 1.75L);
    EXPECT_EQ(e2[1].Value(), -1.75L);
    auto e3 = M::ScaleVector(e, 4.0L);
    EXPECT_EQ(e3[1].Value(), -8.0L);
}

TEST(tcMatrix, VectorErrorsAndFaults) {
    const double a[] = {1, 2, 3}, b[] = {1, 2};
    EXPECT_EQ(MessageOf<EVector>([&] { M::AddVectors(a, b); }), "AddVectors: Vectors are not of the same size.");
    EXPECT_EQ(MessageOf<EVector>([&] { M::SubtractVectors(a, b); }),
              "SubtractVectors: Vectors are not of the same size.");
    const double big[] = {1e308};
    // The sum 2e308 exceeds the largest double, about 1.8e308. It raises where plain arithmetic
    // would give infinity.
    EXPECT_THROW(M::AddVectors(big, big), Rtl::EOverflow);
    EXPECT_THROW(M::ScaleVector(TtcDoubleArray{1e300}, 1e10), Rtl::EOverflow);
    EXPECT_THROW(M::PowerVector(0, std::vector<double>{-1}), Rtl::EZeroDivide);
    // A negative base with a fractional exponent is invalid, even though -8 has the real cube root
    // -2: the power function sees 0.333..., not a third.
    EXPECT_THROW(M::PowerVector(-8, std::vector<double>{1.0 / 3}), Rtl::EInvalidOp);
    EXPECT_THROW(M::PowerVector(10, std::vector<double>{400}), Rtl::EOverflow);
    // A NaN already in the data passes through quietly, as on a trapping unit.
    const double withNaN[] = {std::nan("")};
    EXPECT_TRUE(std::isnan(M::AddConstant(withNaN, 1)[0]));
}

TEST(tcMatrix, Log10VectorFloorsNonPositiveValues) {
    auto r = M::Log10Vector(std::vector<double>{100, 0, -5, std::nan("")});
    EXPECT_DOUBLE_EQ(r[0], 2);
    // The floor is log10 of 5e-324, at the bottom of the double range. Zero, negative values and
    // NaN share it.
    EXPECT_NEAR(r[1], -323.30103, 1e-5);
    EXPECT_EQ(r[2], r[1]);
    EXPECT_EQ(r[3], r[1]);
}

TEST(tcMatrix, CopiesSlicesAndSequences) {
    TtcDoubleArray a{1, 2, 3, 4, 5};
    TtcDoubleArray c = M::CopyVector(a);
    EXPECT_FALSE(c.SharesWith(a));
    EXPECT_EQ(SpanValues(M::CloneVector(a)), SpanValues(a));
    // Both bounds are inclusive, so 1 to 3 yields three elements and 4 to 4 yields one.
    EXPECT_EQ(SpanValues(M::SliceVector(a, 1, 3)), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(SpanValues(M::SliceVector(a, 4, 4)), (std::vector<double>{5}));
    EXPECT_EQ(MessageOf<EBadDimensions>([&] { M::SliceVector(a, 3, 1); }),
              "SliceVector: [3...1] is not a valid range.");
    EXPECT_THROW(M::SliceVector(a, -1, 2), Rtl::ERangeError);
    EXPECT_THROW(M::SliceVector(a, 5, 5), Rtl::ERangeError);
    EXPECT_THROW(M::SliceVector(a, 2, 5), Rtl::ERangeError);

    // The arguments are start, step and count.
    EXPECT_EQ(SpanValues(M::FillSeq(1, 0.5, 4)), (std::vector<double>{1, 1.5, 2, 2.5}));
    EXPECT_EQ(M::FillSeq(1, 1, 0).Length(), 0);
    // Accumulated, not multiplied: ten steps of 0.1 are not exactly 1.
    EXPECT_NE(M::FillSeq(0, 0.1, 11)[10], 1.0);

    TtcFloatCube cube;
    M::ResizeMatrix(cube, 2, 2, 3);
    M::SetValue(cube, 7);
    EXPECT_EQ(cube[1][1][2], 7);
    M::SetValue(a, -1);
    EXPECT_TRUE(M::IsEqual(a, -1.0));
}

TEST(tcMatrix, Extremes) {
    // Starting at -5 makes it visible that the call writes 0 to both outputs for empty input.
    std::int32_t lo = -5, hi = -5;
    M::MinMaxIndex(std::span<const double>(), lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    const double a[] = {3, 1, 4, 1, 5, 9, 2, 9};
    // Ties go to the first occurrence: 1 stands at 1 and 3, and 9 at 5 and 7.
    M::MinMaxIndex(a, lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(M::MinIndex(a), 1);
    EXPECT_EQ(M::MaxIndex(a), 5);
    double mn, mx;
    M::MinMaxVal(a, mn, mx);
    EXPECT_EQ(mn, 1);
    EXPECT_EQ(mx, 9);
    // With no elements the result is the extreme of the opposite sense: a very large minimum and a
    // very small maximum. A caller must therefore not take it for data.
    EXPECT_EQ(M::MinVal(std::span<const double>()), 1.7e308);
    EXPECT_EQ(M::MaxVal(std::span<const double>()), -1.7e308);
    // A NaN is passed over even when it comes first.
    EXPECT_EQ(M::MinVal(std::vector<double>{std::nan(""), 2}), 2);
    EXPECT_EQ(M::MaxVal(TtcFloatMatrix()), -1.7e308);
    EXPECT_EQ(M::MinVal(TtcFloatMatrix()), 1.7e308);
    auto m = Mat({{1, 8}, {-3}, {}});
    EXPECT_EQ(M::MaxVal(m), 8);
    EXPECT_EQ(M::MinVal(m), -3);
}

TEST(tcMatrix, ShapesAndEquality) {
    EXPECT_TRUE(M::IsSquare(TtcFloatMatrix()));
    EXPECT_TRUE(M::IsSquare(Mat({{1, 2}, {3, 4}})));
    // Each row has to be as long as the number of rows, so a short second row is enough to fail.
    EXPECT_FALSE(M::IsSquare(Mat({{1, 2}, {3}})));
    EXPECT_FALSE(M::IsSquare(Mat({{1, 2, 3}, {4, 5, 6}})));
    EXPECT_EQ(M::MatrixRows(Mat({{1, 2, 3}, {4, 5, 6}})), 2);
    EXPECT_EQ(M::MatrixColumns(Mat({{1, 2, 3}, {4, 5, 6}})), 3);
    EXPECT_EQ(M::MatrixColumns(TtcFloatMatrix()), 0);
    // Pairing compares row lengths one by one, not just the row count; two uneven matrices of the
    // same shape are paired.
    EXPECT_TRUE(M::IsPaired(Mat({{1, 2}, {3}}), Mat({{0, 0}, {0}})));
    EXPECT_FALSE(M::IsPaired(Mat({{1, 2}, {3}}), Mat({{0, 0}, {0, 0}})));
    EXPECT_FALSE(M::IsPaired(Mat({{1}}), Mat({{1}, {2}})));

    // Against a constant, a NaN element does not count as a difference.
    EXPECT_TRUE(M::IsEqual(std::vector<double>{2, 2, std::nan("")}, 2.0));
    EXPECT_FALSE(M::IsEqual(std::vector<double>{2, 3}, 2.0));
    EXPECT_TRUE(M::IsEqual(std::vector<double>{1, 2}, std::vector<double>{1, 2}));
    // The two zeros count as different here, although the == operator calls them equal.
    EXPECT_FALSE(M::IsEqual(std::vector<double>{0.0}, std::vector<double>{-0.0}));
    EXPECT_FALSE(M::IsEqual(std::vector<double>{1}, std::vector<double>{1, 1}));
    EXPECT_TRUE(M::IsEqual(Mat({{1, 2}, {3}}), Mat({{1, 2}, {3}})));
    EXPECT_FALSE(M::IsEqual(Mat({{1, 2}, {3}}), Mat({{1, 2}, {3, 0}})));
}

TEST(tcMatrix, CopyAndResizeMatrices) {
    auto m = Mat({{1, 2, 3}, {4, 5}, {6, 7, 8, 9}});
    // The first row sets the width of the copy: with width 3, {4, 5} is filled up with 0 and {6,
    // 7, 8, 9} loses its 9.
    auto c = M::CopyMatrix(m);
    ASSERT_EQ(c.Length(), 3);
    EXPECT_EQ(SpanValues(c[0]), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(SpanValues(c[1]), (std::vector<double>{4, 5, 0}));
    EXPECT_EQ(SpanValues(c[2]), (std::vector<double>{6, 7, 8}));
    c[0][0] = 99;
    EXPECT_EQ(m[0][0], 1);
    EXPECT_EQ(M::CopyMatrix(TtcFloatMatrix()).Length(), 0);

    TtcFloatCube cube;
    EXPECT_EQ(M::CopyCube(cube).Length(), 0);
    cube.SetLength(2);
    // Two layers without rows copy to a cube of length 0, not 2.
    EXPECT_EQ(M::CopyCube(cube).Length(), 0);
    cube[0] = Mat({{1, 2}, {3, 4}});
    cube[1] = Mat({{5, 6}});
    auto cc = M::CopyCube(cube);
    ASSERT_EQ(cc.Length(), 2);
    // The first layer sets the shape to 2 by 2, so the second layer, which has one row, gains a
    // row of zeros.
    EXPECT_EQ(SpanValues(cc[1][0]), (std::vector<double>{5, 6}));
    EXPECT_EQ(SpanValues(cc[1][1]), (std::vector<double>{0, 0}));

    M::ResizeMatrix(m, 2, 2);
    EXPECT_TRUE(M::IsEqual(m, Mat({{1, 2}, {4, 5}})));
    // Values cut off by shrinking do not return on growing: the 3 that stood at [0][2] is now 0.
    M::ResizeMatrix(m, 3, 3);
    EXPECT_TRUE(M::IsEqual(m, Mat({{1, 2, 0}, {4, 5, 0}, {0, 0, 0}})));
    TtcBooleanMatrix bm;
    M::ResizeMatrix(bm, 2, 3);
    EXPECT_EQ(bm[1].Length(), 3);
    EXPECT_FALSE(bm[1][2]);

    // Columns count from 0, so 1 replaces the middle one; column 3 of a matrix three wide raises
    // below.
    M::SetMatrixColumn(m, 1, TtcDoubleArray{7, 8, 9});
    EXPECT_TRUE(M::IsEqual(m, Mat({{1, 7, 0}, {4, 8, 0}, {0, 9, 0}})));
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { M::SetMatrixColumn(m, 0, TtcDoubleArray{1}); }),
              "SetMatrixColumn: matrix rows <> vector size (tcMatrix)");
    EXPECT_THROW(M::SetMatrixColumn(m, 3, TtcDoubleArray{1, 2, 3}), Rtl::ERangeError);
}

TEST(tcMatrix, ProductsAndScaling) {
    auto a = Mat({{1, 2, 3}, {4, 5, 6}});
    auto b = Mat({{7, 8}, {9, 10}, {11, 12}});
    // The first entry is 1*7 + 2*9 + 3*11 = 58.
    EXPECT_TRUE(M::IsEqual(M::MultiplyMatrices(a, b), Mat({{58, 64}, {139, 154}})));
    EXPECT_EQ(MessageOf<EBadDimensions>([&] { M::MultiplyMatrices(a, a); }),
              "MultiplyMatrices: Number of columns in first array and rows in second array don't match.");
    EXPECT_TRUE(M::IsEqual(M::ScaleMatrix(a, 2), Mat({{2, 4, 6}, {8, 10, 12}})));
    EXPECT_TRUE(M::IsEqual(M::MultiplyMatrix(a, -1), Mat({{-1, -2, -3}, {-4, -5, -6}})));
    auto sq = Mat({{1, 2}, {3, 4}});
    EXPECT_EQ(SpanValues(M::MultiplyMatrixVector(sq, std::vector<double>{1, 1})), (std::vector<double>{3, 7}));
    EXPECT_EQ(MessageOf<EBadDimensions>([&] { M::MultiplyMatrixVector(a, std::vector<double>{1, 1}); }),
              "MultiplyMatrixVector: A matrix is not square.");
    EXPECT_EQ(MessageOf<EBadDimensions>([&] { M::MultiplyMatrixVector(sq, std::vector<double>{1}); }),
              "MultiplyMatrixVector: Size of A is not the same as X.");
}

TEST(tcMatrix, InvertMatrixEdgeCases) {
    // The determinant is 4*6 - 7*2 = 10, so the inverse is {{6, -7}, {-2, 4}} / 10.
    ExpectMatrixNear(M::InvertMatrix(Mat({{4, 7}, {2, 6}})), Mat({{0.6, -0.7}, {-0.2, 0.4}}), 1e-14);
    // A zero pivot is replaced by 1e-20: huge entries instead of an error.
    auto near = M::InvertMatrix(Mat({{1, 2}, {2, 4}}));
    // The second row is twice the first, so elimination leaves a zero pivot. Dividing by its
    // substitute 1e-20 gives entries around 1e20, and the limit leaves a factor of ten.
    EXPECT_GT(std::fabs(near[0][0]), 1e19);
    // A row made up of zeros raises, in contrast to the dependent rows above, which yield huge
    // numbers.
    EXPECT_EQ(MessageOf<EMatrix>([] { M::InvertMatrix(Mat({{0, 0}, {1, 2}})); }),
              "Singular matrix found during LU decomposition.");
    EXPECT_EQ(MessageOf<EBadDimensions>([] { M::InvertMatrix(Mat({{1, 2, 3}, {4, 5, 6}})); }),
              "Cannot invert a non-square matrix.");
    EXPECT_EQ(M::InvertMatrix(TtcFloatMatrix()).Length(), 0);
    EXPECT_TRUE(M::IsEqual(M::InvertMatrix(Mat({{4}})), Mat({{0.25}})));
    // Pivoting: a leading zero needs a row exchange.
    ExpectMatrixNear(M::InvertMatrix(Mat({{0, 1}, {1, 0}})), Mat({{0, 1}, {1, 0}}), 1e-15);
    // A NaN raises here, while AddConstant above lets it through.
    EXPECT_THROW(M::InvertMatrix(Mat({{std::nan(""), 1}, {1, 1}})), Rtl::EInvalidOp);
    // The input is left alone.
    auto m = Mat({{4, 7}, {2, 6}});
    M::InvertMatrix(m);
    EXPECT_TRUE(M::IsEqual(m, Mat({{4, 7}, {2, 6}})));
}

TEST(tcMatrix, AgreesWithReferenceValues) {
    RefData::TRefFile ref("matrix.ref");
    const auto a = ref.Matrix("A"), b = ref.Matrix("B");
    ExpectMatrixNear(M::InvertMatrix(a), ref.Matrix("invA"), 1e-12);
    ExpectMatrixNear(M::MultiplyMatrices(a, b), ref.Matrix("AB"), 1e-14);
    EXPECT_VECTOR_NEAR(M::MultiplyMatrixVector(a, ref.Array("x")), ref.Vector("Ax"), 1e-14, 1.0);
    // The Hilbert matrix is badly conditioned (about 1.5e7): the inverse still holds about eight digits.
    ExpectMatrixNear(M::InvertMatrix(ref.Matrix("H")), ref.Matrix("invH"), 1e-8);
    // A times its inverse is the identity.
    auto id = M::MultiplyMatrices(a, M::InvertMatrix(a));
    // The loop bounds rely on A in the reference file being 5 by 5.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) EXPECT_NEAR(id[i][j], i == j ? 1.0 : 0.0, 1e-14);
}

// ---- IFF forms

#include "foundation/util/iff/tcIFF.h"

#include <cstring>

namespace {
// Copies by size because the chunk contains zero bytes, which would end a C string early. Holding
// the block in a variable keeps its memory alive while the string is built.
std::string ChunkBytes(ItcIFF* iff) {
    auto block = iff->GetChunk();
    return std::string(static_cast<const char*>(block->GetRawPointer()), static_cast<std::size_t>(block->GetSize()));
}
} // namespace

TEST(tcMatrixIFF, EmptyMatrix) {
    // The second argument is a power of ten that sets the rounding step: -3 stores values to the
    // nearest 0.001.
    auto iff = M::MatrixToIFF(TtcFloatMatrix(), -3);
    EXPECT_EQ(iff->GetHeader(), "FORMEARR");
    // The size field is 4, big-endian, and covers just the type name. The literal is split after
    // \x04 because E and A are hex digits and would be read as part of the escape. The explicit
    // length 12 is needed because of the zero bytes.
    EXPECT_EQ(ChunkBytes(iff.get()), std::string("FORM\0\0\0\x04" "EARR", 12));
    EXPECT_EQ(M::IFFToMatrix(iff.get()).Length(), 0);
    auto biff = M::MatrixToIFF(TtcBooleanMatrix());
    EXPECT_EQ(ChunkBytes(biff.get()), std::string("FORM\0\0\0\x04" "ZARZ", 12));
    EXPECT_EQ(M::IFFToBooleanMatrix(biff.get()).Length(), 0);
}

TEST(tcMatrixIFF, RoundTrips) {
    // The empty middle row checks that row count and row lengths survive separately.
    auto m = Mat({{1.2345, -2.5, 1000.0004}, {}, {0.001, 3}});
    auto iff = M::MatrixToIFF(m, -3);
    auto back = M::IFFToMatrix(iff.get());
    ASSERT_EQ(back.Length(), 3);
    EXPECT_EQ(back[1].Length(), 0);
    ASSERT_EQ(back[0].Length(), 3);
    // Rounding to 0.001 can move a value by up to 0.0005. 1.2345 lies right at that limit, hence
    // the extra 1e-12.
    for (int i : {0, 2})
        for (int j = 0; j < m[i].Length(); ++j) EXPECT_NEAR(back[i][j], m[i][j], 0.0005 + 1e-12) << i << " " << j;
    // Read twice: the group is rewound first.
    EXPECT_EQ(M::IFFToMatrix(iff.get()).Length(), 3);
    // The quantum rounds; values whose multiples of it would not fit 64 bits are kept exactly as doubles.
    EXPECT_EQ(M::IFFToMatrix(M::MatrixToIFF(Mat({{std::acos(-1.0)}}), 0).get())[0][0], 3);
    // With a step of 1e-30, pi would need a multiple of about 3e30, far beyond the 9.2e18 that a
    // signed 64-bit integer holds.
    auto exact = M::IFFToMatrix(M::MatrixToIFF(Mat({{std::acos(-1.0), 1e-300}}), -30).get());
    EXPECT_EQ(exact[0][0], std::acos(-1.0));
    EXPECT_EQ(exact[0][1], 1e-300);

    TtcBooleanMatrix b;
    M::ResizeMatrix(b, 2, 3);
    b[0][1] = true;
    b[1][0] = b[1][2] = true;
    auto bb = M::IFFToBooleanMatrix(M::MatrixToIFF(b).get());
    ASSERT_EQ(bb.Length(), 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(bb[i][j], b[i][j]);
}

TEST(tcMatrixIFF, NilEmptyAndSimpleChunksGiveNoRows) {
    EXPECT_EQ(M::IFFToMatrix(nullptr).Length(), 0);
    EXPECT_EQ(M::IFFToMatrix(CotcIFF::CreateInstance().get()).Length(), 0);
    auto simple = CotcIFF::CreateInstance();
    // An array chunk standing alone is not a group, so its two numbers are not taken for a row.
    simple->WriteAsDoubleArray(TtcDoubleArray{1, 2}, 0);
    EXPECT_EQ(M::IFFToMatrix(simple.get()).Length(), 0);
    EXPECT_EQ(M::IFFToBooleanMatrix(simple.get()).Length(), 0);
    // The group's type is not checked, but its rows must be array chunks.
    auto other = CotcIFF::CreateInstance("FORMXXXX");
    // Here the same array chunk sits inside a group and counts as its one row.
    other->SetNextChunk(simple.get());
    EXPECT_EQ(M::IFFToMatrix(other.get()).Length(), 1);
    auto text = CotcIFF::CreateInstance("TEXT");
    text->SetNextString("abc");
    auto bad = CotcIFF::CreateInstance("FORMEARR");
    // The group header is the expected one this time, so the exception comes from the text chunk
    // in the place of a row.
    bad->SetNextChunk(text.get());
    EXPECT_THROW(M::IFFToMatrix(bad.get()), EiffException);
}
