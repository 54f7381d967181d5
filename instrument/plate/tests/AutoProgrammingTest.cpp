#include "instrument/plate/impAutoProgrammingProgress.h"

#include <gtest/gtest.h>

TEST(AutoProgrammingWindow, TheLoggingWindowIsTheDefaultClass) {
    EXPECT_TRUE(VKTModel::THeadlessProgressForm::StaticClass().Supports(VKTModel::IAutoProgrammingProgressForm::IID));
}
