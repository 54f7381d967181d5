#pragma once
// Golden files: output that a test compares byte for byte with a file kept beside the test (tests/data/).
//
//   EXPECT_TRUE(TnTest::MatchesGolden(SaveText(config), TnTest::DataPath(__FILE__, "example.sxc")));
//
// Updating: when the output changes on purpose, run the test with the environment variable TN_UPDATE_GOLDEN=1
// (e.g. `TN_UPDATE_GOLDEN=1 ctest --preset default -R ConfigFile`). Each golden file that differs is then
// written with the new output (its folder made if need be) and the check passes; review the change with
// `git diff` before committing it. Without the switch a missing or different file fails with the first
// differing position and the two texts around it.

#include <gtest/gtest.h>

#include <string>

namespace TnTest {

// True when TN_UPDATE_GOLDEN is set to anything but "" or "0".
bool UpdatingGoldenFiles();

::testing::AssertionResult MatchesGolden(const std::string& actual, const std::string& goldenFile);

} // namespace TnTest
