#pragma once
// Numeric reference data for tests of numerical code: named values read from a text file beside the test,
// each compared with a relative and an absolute tolerance.
//
// The file is UTF-8 text, "." as decimal point whatever the locale:
//
//   # comment
//   tolerance rel=1e-9 abs=1e-12          the tolerance of the entries that follow (default rel=1e-12 abs=0)
//   slope: 2.5                            an entry: a name, then one or more numbers (nan, inf, -inf allowed)
//   residuals rel=1e-6: 0.1 -0.2 3e-4     an entry with its own tolerance (rel=, abs=, either or both)
//
// A value passes when |actual - expected| <= max(abs, rel * |expected|); nan matches only nan, an infinity
// only the same infinity.
//
//   auto ref = TnTest::TReferenceData::Load(TnTest::DataPath(__FILE__, "fit_reference.txt"));
//   EXPECT_TRUE(ref.Matches("slope", fit.Slope));
//   EXPECT_TRUE(ref.Matches("residuals", fit.Residuals));

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace TnTest {

struct TTolerance {
    double Rel = 1e-12;
    double Abs = 0.0;
};

// True when actual is within the tolerance of expected (see above).
bool WithinTolerance(double actual, double expected, const TTolerance& tolerance);

struct TReferenceEntry {
    std::vector<double> Values;
    TTolerance Tolerance;
};

class TReferenceData {
public:
    // Raises std::runtime_error naming the file and line for a file that cannot be read or a malformed line.
    static TReferenceData Load(const std::string& fileName);
    static TReferenceData Parse(const std::string& text, const std::string& origin = "(text)");

    bool Has(const std::string& name) const { return FEntries.count(name) != 0; }
    // Raises std::out_of_range for an unknown name.
    const TReferenceEntry& Entry(const std::string& name) const;

    ::testing::AssertionResult Matches(const std::string& name, double actual) const;
    ::testing::AssertionResult Matches(const std::string& name, const std::vector<double>& actual) const;

private:
    std::map<std::string, TReferenceEntry> FEntries;
};

} // namespace TnTest
