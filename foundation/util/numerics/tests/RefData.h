#pragma once
// Reference values made by an independent implementation (tests/data/make_reference.m, run once with GNU
// Octave; the files it wrote are committed). A file holds one named vector per line: the name, then the values
// ("#" starts a comment line). Matrices are stored row by row under "<name>.<row>".

#include "foundation/util/arrays/tcUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

namespace RefData {

class TRefFile {
public:
    // Loads tests/data/<name>; a missing or malformed file fails the calling test through an exception.
    explicit TRefFile(const std::string& name);
    const std::vector<double>& Vector(const std::string& key) const;
    double Scalar(const std::string& key) const;
    BaseRuntime::TtcDoubleArray Array(const std::string& key) const;
    // Rows "<key>.0", "<key>.1", ... as far as they go.
    BaseRuntime::TtcFloatMatrix Matrix(const std::string& key) const;
    bool Has(const std::string& key) const { return FItems.count(key) != 0; }

private:
    std::string FName;
    std::map<std::string, std::vector<double>> FItems;
};

// |actual - expected| <= rel * max(|expected|, floor): a relative comparison that stays meaningful near zero.
bool Near(double actual, double expected, double rel, double floor = 1.0);
::testing::AssertionResult VectorsNear(std::span<const double> actual, std::span<const double> expected, double rel,
                                       double floor);

} // namespace RefData

// Compares two vectors element by element with a relative tolerance (see Near), naming the first elements that
// differ.
#define EXPECT_VECTOR_NEAR(actual, expected, rel, floor)                                                    \
    EXPECT_TRUE(RefData::VectorsNear(actual, expected, rel, floor))
