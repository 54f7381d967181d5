// The shared test aids themselves: expected exceptions, trace capture, golden files and reference data.

#include "platform/core/DebugOutput.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/ReferenceData.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"
#include "platform/testsupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

using namespace TnTest;

namespace {

// Sets an environment variable for one scope and puts the previous state back.
class TEnvironment {
public:
    // The old value is read before setenv replaces it, so the destructor can put it back. Guards
    // for the same variable may nest, because each restores what it found.
    TEnvironment(const char* name, const char* value) : FName(name) {
        // getenv returns a pointer into the environment, which the setenv below may change, so the
        // value is copied. FHad keeps an unset variable apart from one set to an empty string.
        if (const char* old = std::getenv(name)) FOld = old, FHad = true;
        setenv(name, value, 1);
    }
    ~TEnvironment() {
        // A variable that was not set before is removed again, not left behind empty.
        if (FHad)
            setenv(FName.c_str(), FOld.c_str(), 1);
        else
            unsetenv(FName.c_str());
    }

private:
    std::string FName, FOld;
    bool FHad = false;
};

} // namespace

TEST(TestSupport, MessageOfTellsTheExpectedClassAnotherClassAndNoException) {
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([] { throw Rtl::EConvertError("bad number"); }), "bad number");
    EXPECT_EQ(MessageOf<std::out_of_range>([] { throw std::out_of_range("past the end"); }), "past the end");
    // An exception of another class does not escape from MessageOf. Its text comes back behind a
    // marker, so a failed comparison shows what was really thrown.
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([] { throw std::runtime_error("elsewhere"); }),
              "(other exception) elsewhere");
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([] {}), "(no exception)");
}

TEST(TestSupport, TraceCaptureKeepsTheLinesWhileItLivesAndPutsThePreviousHandlerBack) {
    // The outer capture is the previous handler that the inner one must bring back. Handlers form
    // a chain, so captures have to end in the reverse order of their creation.
    TTraceCapture outer;
    {
        TTraceCapture inner;
        Core::OutputDebugString("inner line one");
        Core::OutputDebugString("inner line two");
        EXPECT_EQ(inner.Get(), (std::vector<std::string>{"inner line one", "inner line two"}));
        EXPECT_EQ(inner.CountContaining("inner line"), 2);
        EXPECT_TRUE(inner.Has("two"));
        EXPECT_FALSE(inner.Has("three"));
        inner.Clear();
        EXPECT_TRUE(inner.Get().empty());
        Core::OutputDebugString("inner line three");
        EXPECT_EQ(inner.Get(), (std::vector<std::string>{"inner line three"}));
    }
    // The inner capture is gone here. The outer one holds this single line, which also shows that
    // none of the inner lines were passed on to it.
    Core::OutputDebugString("outer line");
    EXPECT_EQ(outer.Get(), (std::vector<std::string>{"outer line"}));
}

TEST(TestSupport, GoldenFileMatchesOrSaysWhereItDiffers) {
    const std::string golden = DataPath(__FILE__, "golden_sample.txt");
    EXPECT_TRUE(MatchesGolden("first line\nsecond line\n", golden));
    const auto different = MatchesGolden("first line\nsecond lime\n", golden);
    ASSERT_FALSE(different);
    // The offset counts from 0: "first line" and its line break fill bytes 0 to 10, "second "
    // fills 11 to 17, and the m of "lime" stands at 18 + 2 = 20.
    EXPECT_NE(std::string(different.message()).find("at byte 20"), std::string::npos) << different.message();
    const auto missing = MatchesGolden("x", DataPath(__FILE__, "no_such_golden.txt"));
    ASSERT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("TN_UPDATE_GOLDEN=1"), std::string::npos);
}

TEST(TestSupport, TheUpdateSwitchWritesTheGoldenFileAndOnlyWithIt) {
    TempFolder folder;
    // The folder "sub" does not exist yet, so the update has to create it as well as the file.
    const std::string file = folder.File("sub/out.golden");
    {
        TEnvironment update("TN_UPDATE_GOLDEN", "1");
        EXPECT_TRUE(UpdatingGoldenFiles());
        EXPECT_TRUE(MatchesGolden("new output\n", file));
    }
    EXPECT_EQ(ReadFile(file), "new output\n");
    {
        // The switch is set but holds "0", which must count as off. The comparison then fails and
        // the file keeps its old text, as the last check reads back.
        TEnvironment off("TN_UPDATE_GOLDEN", "0");
        EXPECT_FALSE(UpdatingGoldenFiles());
        EXPECT_FALSE(MatchesGolden("newer output\n", file));
    }
    EXPECT_EQ(ReadFile(file), "new output\n");
}

TEST(TestSupport, ToleranceIsTheLargerOfTheAbsoluteAndTheRelativeOne) {
    struct Case {
        double actual, expected, rel, abs;
        bool within;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // An expected value of 0 makes the relative part 0, so only the absolute one helps there:
    // 1e-12 passes with 1e-11 and 1e-10 does not. For -100 with 1e-2 the allowance is 1, which
    // covers -100.5. NaN matches NaN, and an infinity matches only itself.
    const Case cases[] = {
        {1.0, 1.0, 0, 0, true},          {1.0 + 1e-10, 1.0, 1e-9, 0, true}, {1.0 + 1e-8, 1.0, 1e-9, 0, false},
        {1e-12, 0.0, 1e-3, 1e-11, true}, {1e-10, 0.0, 1e-3, 1e-11, false},  {-100.5, -100.0, 1e-2, 0, true},
        {nan, nan, 0, 0, true},          {1.0, nan, 1, 1, false},            {inf, inf, 0, 0, true},
        {inf, -inf, 1, 1, false},        {1e308, inf, 1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithinTolerance(c.actual, c.expected, {c.rel, c.abs}), c.within)
            << c.actual << " vs " << c.expected << " rel " << c.rel << " abs " << c.abs;
}

TEST(TestSupport, ReferenceDataReadsEntriesWithTheirTolerances) {
    const TReferenceData ref = TReferenceData::Load(DataPath(__FILE__, "reference_sample.txt"));
    EXPECT_TRUE(ref.Matches("slope", 2.5));
    EXPECT_FALSE(ref.Matches("slope", 2.5 * (1 + 1e-9))); // the default relative tolerance is 1e-12
    EXPECT_EQ(ref.Entry("series").Tolerance.Rel, 1e-6);
    // Each value has its own allowance from the relative 1e-6: 300.0001 is off by 1e-4 where 3e-4
    // is allowed. In the next check 1.00001 is off by 1e-5 where only 1e-6 is allowed.
    EXPECT_TRUE(ref.Matches("series", {1.0000005, -2.5e-3, 300.0001}));
    EXPECT_FALSE(ref.Matches("series", {1.00001, -2.5e-3, 300}));
    EXPECT_FALSE(ref.Matches("series", {1, -2.5e-3})); // a count that differs
    EXPECT_TRUE(ref.Matches("tiny", 5e-4));
    EXPECT_FALSE(ref.Matches("tiny", 2e-3));
    // The entry exists and expects NaN, unlike "unknown" below, which has no entry: Matches then
    // answers false and Entry throws.
    EXPECT_TRUE(ref.Matches("missing", std::nan("")));
    EXPECT_FALSE(ref.Matches("unknown", 1.0));
    EXPECT_THROW(ref.Entry("unknown"), std::out_of_range);
}

TEST(TestSupport, MalformedReferenceDataNamesTheLine) {
    const char* bad[] = {"slope: 1,5", "slope 1.5", ": 1", "slope:", "tolerance rel=x", "a: 1\na: 2",
                         "slope weight=1: 2"};
    for (const char* text : bad) {
        const std::string message = MessageOf<std::runtime_error>([&] { TReferenceData::Parse(text, "ref.txt"); });
        // rfind with position 0 can only match at the start, so the message must begin with the
        // source name given to Parse.
        EXPECT_EQ(message.rfind("ref.txt:", 0), 0u) << text << " -> " << message;
    }
    EXPECT_EQ(MessageOf<std::runtime_error>([] { TReferenceData::Load("/nonexistent/ref.txt"); }),
              "no reference data file /nonexistent/ref.txt");
}
