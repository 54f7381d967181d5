/*
 * Runs Core::Format over a table of specifiers and compares the text, then checks that a specifier
 * without a fitting argument raises Rtl::EConvertError.
 */
#include "platform/core/Format.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

TEST(Format, FillsTheSpecifiersAsThePlatformDoes) {
    // Less obvious rows: -1 is read as 32 unsigned bits by %x and %u, %*d takes its width 4 from
    // the argument before the 7, and %.0f turns 2.5 into 2, not 3.
    struct Case {
        std::string got, want;
    } cases[] = {
        {Core::Format("Thread %x> %s", {0x1A2Cu, "hello"}), "Thread 1A2C> hello"},
        {Core::Format("%d|%5d|%-5d|%.3d", {-7, 42, 42, 5}), "-7|   42|42   |005"},
        {Core::Format("%x", {-1}), "FFFFFFFF"},
        {Core::Format("%f %.3f %.0f", {1.5, 2.0, 2.5}), "1.50 2.000 2"},
        {Core::Format("%n", {1234567.891}), "1,234,567.89"},
        {Core::Format("%e", {1234.5}), "1.23450000000000E+003"},
        {Core::Format("%g", {0.5}), "0.5"},
        {Core::Format("%.2s|%5s|%-5s|", {"abcdef", "ab", "ab"}), "ab|   ab|ab   |"},
        {Core::Format("%*d", {4, 7}), "   7"},
        {Core::Format("%1:s %0:s", {"a", "b"}), "b a"},
        {Core::Format("100%%", {}), "100%"},
        {Core::Format("%u", {-1}), "4294967295"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, RefusesSpecifiersThatDoNotFitTheArguments) {
    const char* bad[] = {"%d", "%s", "%", "%q", "%5"};
    for (const char* f : bad) {
        SCOPED_TRACE(f);
        EXPECT_THROW(Core::Format(f, {}), Rtl::EConvertError);
    }
    EXPECT_THROW(Core::Format("%d", {"text"}), Rtl::EConvertError);
    EXPECT_THROW(Core::Format("%s", {3}), Rtl::EConvertError);
    try {
        // The 1 satisfies the first %d and the second finds nothing; the message quotes the entire
        // format, not the specifier that failed.
        Core::Format("%d %d", {1});
        FAIL();
    } catch (const Rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "Format '%d %d' invalid or incompatible with argument");
    }
}
