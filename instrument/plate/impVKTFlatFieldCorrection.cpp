/*
 * Builds one table of correction factors per filter, by row and column, and multiplies those
 * factors into the fluorescence values of an acquisition. For each well, the constructor and Init
 * turn the one-based sample index into a table cell and into a position on a common 24 by 16 grid,
 * then evaluate each filter's quadratic surface there. GetCorrectedData later only looks factors
 * up, so the tables must have been built for a block type with the same layout. The static helpers
 * keep no state; the twelve tables are the only data shared between calls.
 */
#include "instrument/plate/impVKTFlatFieldCorrection.h"

#include <cmath>

namespace VKTModel::impVKTFlatFieldCorrection {

namespace {
// Turns a wheel that is too short into EListError instead of an access past its end.
const TVktFilter& FilterAt(const TVktFilterWheel& aWheel, int aIndex) {
    if (aIndex < 0 || static_cast<std::size_t>(aIndex) >= aWheel.size())
        throw Rtl::EListError("List index out of bounds (" + std::to_string(aIndex) + ")");
    return aWheel[static_cast<std::size_t>(aIndex)];
}
float& Cell(TFilterFactors& t, std::int32_t row, std::int32_t col) {
    return t.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col));
}
// Unlike Cell, which relies on at() and its standard exception, this read raises the ERangeError
// that GetCorrectedData also uses for a bad sample count.
float CellOf(const TFilterFactors& t, std::int32_t row, std::int32_t col) {
    if (row < 0 || col < 0 || static_cast<std::size_t>(row) >= t.size() ||
        static_cast<std::size_t>(col) >= t[static_cast<std::size_t>(row)].size())
        throw Rtl::ERangeError("Range check error");
    return t[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}
} // namespace

TFlatFieldCorrection::TFlatFieldCorrection(const TVktFilterWheel& aExcitationWheel,
                                           const TVktFilterWheel& aEmissionWheel, IBlockType* aBlockType) {
    Init(aExcitationWheel, aEmissionWheel, aBlockType);
}

// aIndex is one-based while row and column are zero-based: with 12 columns, index 13 gives row 1,
// column 0. The column count is checked first because it is the divisor.
void TFlatFieldCorrection::GetColumnAndRow(std::int32_t aIndex, std::int32_t& aColumn, std::int32_t& aRow,
                                           IBlockType* aBlockType) {
    const std::int32_t cols = aBlockType->GetColCount();
    if (cols <= 0) throw Rtl::ERangeError("Range check error");
    aRow = (aIndex - 1) / cols;
    aColumn = (aIndex - 1) - aRow * cols;
}

// Maps a well to 384-well grid coordinates, so one filter surface serves each plate size. With 384
// samples the scale is 1 and the offset 0, so index 25 gives x 0, y 1. With 96 samples the scale
// is 2 and the offset 1, so index 13 gives x 1, y 3.
void TFlatFieldCorrection::GetTransformFactor(std::int32_t aIndex, float& aX, float& aY, IBlockType* aBlockType) {
    const std::int32_t s = aBlockType->GetSampleCount();
    if (s <= 0) throw Rtl::ERangeError("Range check error");
    const float scale = static_cast<float>(std::sqrt(384.0 / s));
    const float offset = static_cast<float>(std::floor(96.0 / s));
    const float share = static_cast<float>(s / 384.0);
    aY = static_cast<float>(std::floor((aIndex * scale - 1) / 24.0) * scale + offset);
    // Depends on aY being set already: (aY - offset) * 24 * share is the number of wells in the
    // rows above. For index 13 of 96 that is 2 * 24 * 0.25 = 12, which leaves 0 as the place
    // within the row.
    aX = static_cast<float>((aIndex - (aY - offset) * 24 * share - 1) * scale + offset);
}

float TFlatFieldCorrection::GetCorrectionFactors(const TVktFilter& aFilter, float aX, float aY) {
    long double p[6];
    // The parameters are stored scaled by 100000000, so a sixth parameter of 100000000 with the
    // other five at zero gives a factor of 1 over the whole plate.
    for (int k = 0; k < 6; ++k) p[k] = static_cast<double>(aFilter.GetFlatFieldParameter(k)) / 100000000.0;
    const long double u = static_cast<long double>(aY) / 16;
    const long double v = static_cast<long double>(aX) / 24;
    const long double factor = p[0] * u * u + p[1] * u * v + p[2] * v * v + p[3] * u + p[4] * v + p[5];
    return static_cast<float>(factor);
}

void TFlatFieldCorrection::Init(const TVktFilterWheel& aExcitationWheel, const TVktFilterWheel& aEmissionWheel,
                                IBlockType* aBlockType) {
    const std::int32_t rows = aBlockType->GetRowCount(), cols = aBlockType->GetColCount();
    if (rows < 0 || cols < 0) throw Rtl::ERangeError("Range check error");
    const TFilterFactors blank(static_cast<std::size_t>(rows), std::vector<float>(static_cast<std::size_t>(cols), 0.0f));
    // Each table is resized and zeroed before the fill, so calling Init again for another block
    // type leaves no factors of the former layout.
    for (auto& t : FExcitation) t = blank;
    for (auto& t : FEmission) t = blank;
    const std::int32_t samples = aBlockType->GetSampleCount();
    // The sample count must not exceed rows times columns, or Cell raises an out-of-range
    // exception. An exception in this loop leaves the tables partly filled.
    for (std::int32_t index = 1; index <= samples; ++index) {
        std::int32_t col = 0, row = 0;
        float x = 0, y = 0;
        GetColumnAndRow(index, col, row, aBlockType);
        GetTransformFactor(index, x, y, aBlockType);
        for (int i = 0; i < 6; ++i)
            Cell(FExcitation[static_cast<std::size_t>(i)], row, col) = GetCorrectionFactors(FilterAt(aExcitationWheel, i), x, y);
        for (int i = 0; i < 6; ++i)
            Cell(FEmission[static_cast<std::size_t>(i)], row, col) = GetCorrectionFactors(FilterAt(aEmissionWheel, i), x, y);
    }
}

void TFlatFieldCorrection::GetCorrectedData(TAcqRec& aAcq, IBlockType* aBlockType) const {
    // A filter position outside 0 to 5 has no table, so the acquisition is left unchanged without
    // an error.
    if (aAcq.ExcitationFilter < 0 || aAcq.ExcitationFilter > 5 || aAcq.EmissionFilter < 0 || aAcq.EmissionFilter > 5)
        return;
    const TFilterFactors& ex0 = FExcitation[0];
    const TFilterFactors& ex = FExcitation[static_cast<std::size_t>(aAcq.ExcitationFilter)];
    const TFilterFactors& em = FEmission[static_cast<std::size_t>(aAcq.EmissionFilter)];
    if (ex0.empty() || ex.empty() || em.empty()) return;
    const std::int32_t samples = aBlockType->GetSampleCount();
    if (samples < 0 || static_cast<std::size_t>(samples) > aAcq.FloPoints.size())
        throw Rtl::ERangeError("Range check error");
    // Every factor is checked before the first value changes, so a range error leaves the acquisition whole.
    std::vector<float> factors(static_cast<std::size_t>(samples));
    for (std::int32_t index = 1; index <= samples; ++index) {
        std::int32_t col = 0, row = 0;
        GetColumnAndRow(index, col, row, aBlockType);
        // The factor is the product of three tables: excitation filter 0, the acquisition's
        // excitation filter and its emission filter. CellOf raises a range error if this block
        // type has wells the tables don't cover.
        factors[static_cast<std::size_t>(index - 1)] = CellOf(ex0, row, col) * CellOf(ex, row, col) * CellOf(em, row, col);
    }
    for (std::size_t i = 0; i < factors.size(); ++i) aAcq.FloPoints[i] = factors[i] * aAcq.FloPoints[i];
}

} // namespace VKTModel::impVKTFlatFieldCorrection
