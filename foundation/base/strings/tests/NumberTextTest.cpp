// The golden table of number-to-text conversions, run under the C locale and under a locale that writes
// decimal commas: the texts must not change with the locale.

#include "foundation/base/strings/QblMisc.h"
#include "foundation/base/strings/QblStrings.h"

#include "foundation/base/strings/tests/StringsTestSupport.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <fstream>
#include <sstream>

using namespace BaseRuntime;

namespace {

// One data line of the golden file. Expected may hold the mark {sep} for the thousands separator,
// and Line counts from 1 so that a failure points into the file.
struct GoldenRow {
    std::string Routine, Input, Expected;
    int Line;
};

// A file that cannot be opened gives no rows and no error here; the size check in CheckTable turns
// that into a failure.
std::vector<GoldenRow> ReadGolden() {
    std::ifstream in(StringsTest::DataFile("number_text.golden"));
    std::vector<GoldenRow> rows;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Counted before the skip, so that blank and comment lines keep the number in step with
        // the file.
        ++n;
        if (line.empty() || line[0] == '#') continue;
        // Only the first two bars split the line, so the expected text may contain bars itself.
        // "AddFmt|%.2f 1.5|1.50" gives a = 6 and b = 15, which leaves 8 characters of input.
        std::size_t a = line.find('|'), b = line.find('|', a + 1);
        rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1), n});
    }
    return rows;
}

double ParseInput(const std::string& s) {
    if (s == "nan") return std::nan("");
    if (s == "inf") return INFINITY;
    if (s == "-inf") return -INFINITY;
    // Stays 0 when the text is no number, since from_chars leaves its result untouched on failure.
    double v = 0; // from_chars reads "." whatever the locale
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// What the routine of the row gives for its input: the text, or "error N".
std::string Run(const GoldenRow& row) {
    // Cuts the message down to its position: "Error in position 2 converting 1,5 ..." becomes
    // "error 2". Other wording comes back marked as unexpected, so it shows in the failure.
    const auto conversionError = [](const Rtl::EConvertError& e) {
        const std::string m = e.Message();
        const std::string prefix = "Error in position ";
        if (m.rfind(prefix, 0) != 0) return "unexpected message: " + m;
        return "error " + m.substr(prefix.size(), m.find(' ', prefix.size()) - prefix.size());
    };
    if (row.Routine == "FloatToStrUS") {
        return QblMisc::FloatToStrUS(ParseInput(row.Input));
    }
    if (row.Routine == "StrToFloatUS") {
        try {
            // Goes back to text through FloatToStrUS, so one row covers both reading and writing.
            return QblMisc::FloatToStrUS(QblMisc::StrToFloatUS(row.Input));
        } catch (const Rtl::EConvertError& e) {
            return conversionError(e);
        }
    }
    if (row.Routine == "StrToCurrUS") {
        try {
            return Rtl::CurrToStr(QblMisc::StrToCurrUS(row.Input).Scaled);
        } catch (const Rtl::EConvertError& e) {
            return conversionError(e);
        }
    }
    if (row.Routine == "FormatInt") return QblStrings::FormatInt(static_cast<std::uint32_t>(std::stoul(row.Input)));
    if (row.Routine == "AddFmt") {
        // The first blank ends the format, so a format in the table cannot contain one.
        const std::string format = row.Input.substr(0, row.Input.find(' '));
        const double value = ParseInput(row.Input.substr(row.Input.find(' ') + 1));
        // AddFmt must give the same text whether the builder already holds something or is empty.
        // The leading x is cut off again before the two are compared.
        TQblFastString s("x");
        s.AddFmt(format.c_str(), value);
        TQblFastString empty;
        empty.AddFmt(format.c_str(), value);
        const std::string a = s.GetText().substr(1), b = empty.GetText();
        return a == b ? a : "builders differ: " + a + " / " + b;
    }
    if (row.Routine == "HexDump" || row.Routine == "HexDumpSpaced") {
        TByteDynArray bytes;
        std::istringstream in(row.Input);
        std::string pair;
        while (in >> pair) bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
        return QblStrings::HexDump(bytes, row.Routine == "HexDumpSpaced");
    }
    if (row.Routine == "MergeNumber") return QblStrings::MergeNumber("run###.txt", std::stoll(row.Input));
    return "unknown routine " + row.Routine;
}

// Takes what lies between the first digit and the last three of a formatted 1000. "1,000" has 5
// characters, so 5 - 4 = 1 is taken from index 1; a separator of several bytes comes out whole.
std::string ThousandsSeparator() {
    const std::string one = QblStrings::FormatInt(1000);
    return one.substr(1, one.size() - 4);
}

void CheckTable(const std::string& separator) {
    const std::vector<GoldenRow> rows = ReadGolden();
    // Without this, a missing or truncated table would pass with little or nothing checked.
    ASSERT_GT(rows.size(), 40u);
    for (const GoldenRow& row : rows) {
        std::string expected = row.Expected;
        // Each pass searches from the start again; the loop ends because the separators passed in
        // do not contain the mark, which is 5 characters long.
        for (std::size_t p; (p = expected.find("{sep}")) != std::string::npos;) expected.replace(p, 5, separator);
        EXPECT_EQ(Run(row), expected) << "line " << row.Line << ": " << row.Routine << " " << row.Input;
    }
}

// Switches the process locale for one test and back.
class LocaleScope {
public:
    explicit LocaleScope(const char* name) {
        const char* old = std::setlocale(LC_ALL, nullptr);
        // Copied at once, because the next setlocale call may overwrite the string behind the
        // pointer.
        FOld = old ? old : "C";
        FOk = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Also runs when ASSERT or GTEST_SKIP leaves the test early, so later tests do not inherit the
    // locale.
    ~LocaleScope() { std::setlocale(LC_ALL, FOld.c_str()); }
    bool Ok() const { return FOk; }

private:
    std::string FOld;
    bool FOk;
};

} // namespace

TEST(NumberText, GoldenTableUnderTheCLocale) {
    LocaleScope c("C");
    ASSERT_TRUE(c.Ok());
    EXPECT_EQ(ThousandsSeparator(), ","); // the C locale has none: "," stands in
    CheckTable(",");
}

TEST(NumberText, GoldenTableUnderADecimalCommaLocale) {
    LocaleScope de("de_DE.UTF-8");
    if (!de.Ok()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/setup generates it)";
    // Shows that the C library really writes commas now; otherwise the table would pass without
    // testing the locale at all.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    ASSERT_STREQ(buf, "1,5") << "the locale should write decimal commas";
    EXPECT_EQ(ThousandsSeparator(), ".");
    CheckTable(".");
    EXPECT_EQ(QblMisc::FloatToStrUS(0.1), "0.1");
    EXPECT_DOUBLE_EQ(QblMisc::StrToFloatUS("1.5"), 1.5);
    // Scaled counts ten-thousandths: 2.5 * 10000 = 25000.
    EXPECT_EQ(QblMisc::StrToCurrUS("2.5").Scaled, 25000);
    EXPECT_EQ(gUSFormatSettings.DecimalSeparator, '.');
}

TEST(NumberText, ConversionErrorMessagesNameTextAndPosition) {
    try {
        // Positions count from 1, and the comma is the second character.
        QblMisc::StrToFloatUS("1,5");
        FAIL();
    } catch (const Rtl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "Error in position 2 converting 1,5 to floating point value");
    }
    try {
        QblMisc::StrToCurrUS("x");
        FAIL();
    } catch (const Rtl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "Error in position 1 converting x to floating point value");
    }
    // The def variant gives back its second argument where StrToFloatUS would raise.
    EXPECT_DOUBLE_EQ(QblMisc::StrToFloatUSdef("bad", 7.5), 7.5);
    EXPECT_DOUBLE_EQ(QblMisc::StrToFloatUSdef("2.25", 7.5), 2.25);
    EXPECT_TRUE(std::isinf(QblMisc::StrToFloatUS("INF")));
    EXPECT_TRUE(std::isnan(QblMisc::StrToFloatUS("NAN")));
}
