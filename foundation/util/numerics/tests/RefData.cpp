/*
 * Reads a reference file into a map from names to vectors and compares computed values with such
 * data. The constructor parses the whole file, and the accessors then only look entries up: Scalar
 * and Array go through Vector, and Matrix collects its rows through Array. A missing entry raises
 * in Vector, so a misspelt name cannot pass as empty data.
 */
#include "RefData.h"

#include "platform/testsupport/TestData.h"

#include "platform/rtl/Exceptions.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace RefData {

TRefFile::TRefFile(const std::string& name) : FName(name) {
    std::ifstream in(TnTest::DataPath(__FILE__, name));
    if (!in) throw Rtl::Exception("reference file " + name + " not found");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, word;
        // Skips blank lines, which have no first word, as well as comments.
        if (!(words >> key) || key[0] == '#') continue;
        // Creates the entry even if no values follow, and a name that occurs again appends to its
        // earlier values.
        std::vector<double>& values = FItems[key];
        while (words >> word) {
            double v = 0;
            // from_chars reads "." whatever the locale; Octave writes NaN and Inf in its own spelling.
            if (word == "NaN") v = std::nan("");
            else if (word == "Inf") v = HUGE_VAL;
            else if (word == "-Inf") v = -HUGE_VAL;
            else if (std::from_chars(word.data(), word.data() + word.size(), v).ec != std::errc())
                throw Rtl::Exception(name + ": bad number " + word + " in " + key);
            values.push_back(v);
        }
    }
}

const std::vector<double>& TRefFile::Vector(const std::string& key) const {
    auto it = FItems.find(key);
    if (it == FItems.end()) throw Rtl::Exception(FName + ": no entry " + key);
    // Refers into FItems, so it must not outlive this object.
    return it->second;
}

double TRefFile::Scalar(const std::string& key) const {
    const auto& v = Vector(key);
    if (v.size() != 1) throw Rtl::Exception(FName + ": " + key + " is not a scalar");
    return v[0];
}

BaseRuntime::TtcDoubleArray TRefFile::Array(const std::string& key) const {
    return BaseRuntime::TtcDoubleArray::FromSpan(Vector(key));
}

BaseRuntime::TtcFloatMatrix TRefFile::Matrix(const std::string& key) const {
    BaseRuntime::TtcFloatMatrix m;
    // Stops at the first gap: with rows 0, 1 and 3 the matrix has two rows. With no row 0 it is
    // empty and nothing is raised.
    for (int i = 0; Has(key + "." + std::to_string(i)); ++i) {
        m.SetLength(i + 1);
        m[i] = Array(key + "." + std::to_string(i));
    }
    return m;
}

bool Near(double actual, double expected, double rel, double floor) {
    // With rel 1e-5 and floor 1, an expected 200 allows 2e-3 and an expected 0.01 allows 1e-5. A
    // NaN on either side gives false.
    return std::fabs(actual - expected) <= rel * std::max(std::fabs(expected), floor);
}

::testing::AssertionResult VectorsNear(std::span<const double> actual, std::span<const double> expected, double rel,
                                       double floor) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "lengths differ: " << actual.size() << " vs. " << expected.size();
    auto failure = ::testing::AssertionFailure();
    // Counts all mismatches, though just the first five are described.
    int bad = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!Near(actual[i], expected[i], rel, floor) && bad++ < 5)
            failure << "element " << i << ": " << actual[i] << " vs. expected " << expected[i] << "\n";
    if (bad == 0) return ::testing::AssertionSuccess();
    return failure << bad << " element(s) beyond a relative tolerance of " << rel;
}

} // namespace RefData
