/*
 * Checks the lookup tables GS_arr and IGS_arr in two ways: chosen entries against values loaded
 * from normal.ref, and the tables as a whole for exact end points, order and symmetry.
 */
#include "foundation/util/numerics/tcMathIGS.h"

#include "RefData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TcMathIGSTests {

using namespace BaseRuntime::tcMathIGS;

TEST(tcMathIGS, TablesAgreeWithReferenceValues) {
    RefData::TRefFile ref("normal.ref");
    const auto& gk = ref.Vector("gs_k");
    const auto& gs = ref.Vector("gs");
    for (std::size_t i = 0; i < gk.size(); ++i)
        EXPECT_PRED4(RefData::Near, GS_arr[static_cast<std::size_t>(gk[i])], gs[i], 6e-14, 0.0) << gk[i];
    const auto& ik = ref.Vector("igs_k");
    const auto& igs = ref.Vector("igs");
    for (std::size_t i = 0; i < ik.size(); ++i)
        EXPECT_PRED4(RefData::Near, IGS_arr[static_cast<std::size_t>(ik[i])], igs[i], 6e-14, 0.0) << ik[i];
}

TEST(tcMathIGS, TableShape) {
    EXPECT_EQ(IGS_arr[0], 0.0);
    EXPECT_EQ(IGS_arr[2560], 1.0);
    // Index 1280 is halfway between the ends 0 and 2560, the centre about which the symmetry loop
    // below pairs its entries.
    EXPECT_EQ(IGS_arr[1280], 0.5);
    EXPECT_EQ(GS_arr[0], 0.39894228040143); // 14 significant digits
    // Equal neighbours are allowed in IGS_arr, while GS_arr has to fall strictly from one entry to
    // the next.
    for (std::size_t k = 1; k < IGS_arr.size(); ++k) ASSERT_GE(IGS_arr[k], IGS_arr[k - 1]) << k;
    for (std::size_t k = 1; k < GS_arr.size(); ++k) ASSERT_LT(GS_arr[k], GS_arr[k - 1]) << k;
    // Symmetry: Phi(-x) = 1 - Phi(x).
    for (std::size_t k = 1; k < 1280; ++k) EXPECT_NEAR(IGS_arr[1280 - k] + IGS_arr[1280 + k], 1.0, 1e-13) << k;
}

} // namespace TcMathIGSTests
