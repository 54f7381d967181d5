/*
 * Parses named number lists with tolerances into a map and checks computed values against them.
 * Loading hands the file's text to the parser, which gives each entry its own copy of the
 * tolerance in force at its line, so a later tolerance line leaves earlier entries alone.
 * Malformed input raises an exception, while a failed comparison comes back as an assertion result
 * that says what differed.
 */
#include "platform/testsupport/ReferenceData.h"

#include "platform/testsupport/TestData.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>

namespace TnTest {

namespace {

// Reads a number in the C form whatever the locale; "nan", "inf" and "-inf" included.
bool ParseNumber(const std::string& word, double& value) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // std::from_chars takes no leading plus sign, so it is skipped here.
    if (first != last && *first == '+') ++first;
    const auto result = std::from_chars(first, last, value);
    // The whole word must be consumed, so "2.5x" is refused, as is a value out of double's range
    // such as 1e999.
    return result.ec == std::errc() && result.ptr == last;
}

// Reads "rel=X" or "abs=X" into the tolerance; false for any other word.
bool ParseTolerance(const std::string& word, TTolerance& tolerance) {
    const auto eq = word.find('=');
    if (eq == std::string::npos) return false;
    double value = 0;
    // NaN needs its own test because NaN < 0 is false. The tolerance is written only after the
    // value and the key are both accepted.
    if (!ParseNumber(word.substr(eq + 1), value) || value < 0 || std::isnan(value)) return false;
    const std::string key = word.substr(0, eq);
    if (key == "rel")
        tolerance.Rel = value;
    else if (key == "abs")
        tolerance.Abs = value;
    else
        return false;
    return true;
}

// Splitting on whitespace also drops a carriage return at the end of a line.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

} // namespace

bool WithinTolerance(double actual, double expected, const TTolerance& tolerance) {
    // NaN is settled first, since comparing it with anything below would give false even for two
    // NaNs.
    if (std::isnan(expected) || std::isnan(actual)) return std::isnan(expected) && std::isnan(actual);
    // Infinities must not reach the formula: an infinite expected value with a nonzero Rel makes
    // the bound infinite, and any finite result would pass.
    if (std::isinf(expected) || std::isinf(actual)) return actual == expected;
    // The wider bound counts: for expected 200 with rel 1e-6 and abs 1e-12 the allowance is 2e-4.
    // For expected 0 only Abs remains, so its default of 0 demands an exact match.
    return std::fabs(actual - expected) <= std::max(tolerance.Abs, tolerance.Rel * std::fabs(expected));
}

TReferenceData TReferenceData::Load(const std::string& fileName) {
    if (!std::filesystem::is_regular_file(fileName))
        throw std::runtime_error("no reference data file " + fileName);
    return Parse(ReadFile(fileName), fileName);
}

TReferenceData TReferenceData::Parse(const std::string& text, const std::string& origin) {
    TReferenceData data;
    TTolerance current;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Captures by reference and runs only when an error is raised, so it names the current
        // line.
        const auto where = [&] { return origin + ":" + std::to_string(number) + ": "; };
        // Comments go before the colon is looked for, otherwise a colon inside a comment would
        // turn the line into an entry.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            std::vector<std::string> words = Words(line);
            if (words.empty()) continue;
            // Starting from the current tolerance keeps whatever the line doesn't name: "tolerance
            // abs=1e-6" after "tolerance rel=1e-9" leaves rel at 1e-9.
            TTolerance next = current;
            bool ok = words[0] == "tolerance" && words.size() > 1;
            for (std::size_t i = 1; ok && i < words.size(); ++i) ok = ParseTolerance(words[i], next);
            if (!ok) throw std::runtime_error(where() + "expected \"tolerance rel=X abs=Y\" or \"name: values\"");
            current = next;
            continue;
        }
        std::vector<std::string> head = Words(line.substr(0, colon));
        if (head.empty()) throw std::runtime_error(where() + "an entry has no name");
        TReferenceEntry entry;
        // The entry's own words override this copy only, so the entries after it still get the
        // shared tolerance.
        entry.Tolerance = current;
        for (std::size_t i = 1; i < head.size(); ++i)
            if (!ParseTolerance(head[i], entry.Tolerance))
                throw std::runtime_error(where() + "\"" + head[i] + "\" is not rel=X or abs=X");
        for (const std::string& word : Words(line.substr(colon + 1))) {
            double value = 0;
            if (!ParseNumber(word, value)) throw std::runtime_error(where() + "\"" + word + "\" is not a number");
            entry.Values.push_back(value);
        }
        if (entry.Values.empty()) throw std::runtime_error(where() + "entry " + head[0] + " has no values");
        // emplace doesn't replace an existing key, so a repeated name is reported instead of one
        // entry silently hiding the other.
        if (!data.FEntries.emplace(head[0], std::move(entry)).second)
            throw std::runtime_error(where() + "entry " + head[0] + " is given twice");
    }
    return data;
}

const TReferenceEntry& TReferenceData::Entry(const std::string& name) const {
    const auto it = FEntries.find(name);
    if (it == FEntries.end()) throw std::out_of_range("no reference value " + name);
    return it->second;
}

::testing::AssertionResult TReferenceData::Matches(const std::string& name, double actual) const {
    return Matches(name, std::vector<double>{actual});
}

::testing::AssertionResult TReferenceData::Matches(const std::string& name, const std::vector<double>& actual) const {
    // Checked first so that an unknown name fails the assertion instead of letting Entry throw out
    // of the test.
    if (!Has(name)) return ::testing::AssertionFailure() << "no reference value " << name;
    const TReferenceEntry& entry = Entry(name);
    // Equal counts are required before the loop, which indexes both lists with i.
    if (actual.size() != entry.Values.size())
        return ::testing::AssertionFailure() << name << ": " << actual.size() << " values, the reference has "
                                             << entry.Values.size();
    // Stops at the first value outside the tolerance. It is printed with 17 significant digits,
    // enough to tell any two different doubles apart.
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (!WithinTolerance(actual[i], entry.Values[i], entry.Tolerance))
            return ::testing::AssertionFailure()
                   << std::setprecision(17) << name << "[" << i << "]: " << actual[i] << ", expected "
                   << entry.Values[i] << " within rel " << entry.Tolerance.Rel << " or abs " << entry.Tolerance.Abs;
    return ::testing::AssertionSuccess();
}

} // namespace TnTest
