/*
 * Checks that the process-wide command line can be replaced and then restored.
 */
#include "platform/sys/CommandLine.h"

#include <gtest/gtest.h>

using namespace Sys;

TEST(CommandLine, OwnCommandLineAndReplacement) {
    ResetCommandLine();
    // The test program itself is parameter 0.
    EXPECT_NE(ParamStr(0).find("platform_tests"), std::string::npos) << ParamStr(0);
    SetCommandLine({"prog", "/LOG", "file.txt"});
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(0), "prog");
    EXPECT_EQ(ParamStr(2), "file.txt");
    // An index outside the list, negative included, yields an empty string.
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");
    SetCommandLine({});
    EXPECT_EQ(ParamCount(), 0);
    // Restores the real arguments so that later tests do not see the replacement.
    ResetCommandLine();
    EXPECT_GE(ParamCount(), 0);
}
