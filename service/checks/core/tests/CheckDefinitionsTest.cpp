// The shared vocabulary of checks and forms: the values a form and a stored trace rely on.
#include "service/checks/core/CheckDefinitions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace CheckCore;

// Compares the numbers and texts of the check vocabulary with literals, so that renumbering or
// rewording one of them fails here instead of in a form or an old trace. The helpers that build
// result field names are tried at their limits in the same way. The last test sends an error and a
// trace entry through the framework singleton and reads both back as text lines from a scoped
// facade.
TEST(CheckDefinitions, StatesAreOneByteWithTheirOrdinals) {
    static_assert(sizeof(TCheckState) == 1);
    EXPECT_EQ(0, idsNotStarted);
    EXPECT_EQ(1, idsInit);
    EXPECT_EQ(2, idsRunning);
    EXPECT_EQ(3, idsAborted);
    EXPECT_EQ(4, idsFinished);
    EXPECT_EQ(5, idsCompleted);
}

TEST(CheckDefinitions, AnswerCodesRunFromUndefinedToLast) {
    EXPECT_EQ(0, LBT_UNDEFINED);
    EXPECT_EQ(1, LBT_OK);
    EXPECT_EQ(2, LBT_YES);
    EXPECT_EQ(3, LBT_NO);
    EXPECT_EQ(4, LBT_START);
    const int selections[] = {LBT_SEL_1, LBT_SEL_2, LBT_SEL_3, LBT_SEL_4,  LBT_SEL_5,  LBT_SEL_6,
                              LBT_SEL_7, LBT_SEL_8, LBT_SEL_9, LBT_SEL_10, LBT_SEL_11, LBT_SEL_12};
    // The selections must follow LBT_START without a gap: index 0 gives 5 and index 11 gives 16,
    // one below LBT_LAST.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(5 + i, selections[i]);
    EXPECT_EQ(17, LBT_LAST);
}

TEST(CheckDefinitions, TraceConstantsAndLabels) {
    EXPECT_EQ(std::string("CheckInfo"), INFO_TRACE_ID);
    EXPECT_EQ(50, INFO_TRACE_LEVEL);
    EXPECT_EQ(100, EC_ERROR);
    EXPECT_EQ(75, EC_WARNING);
    EXPECT_EQ(50, EC_INFORMATION);
    EXPECT_EQ(std::string("Running..."), STATE_RUNNING);
    EXPECT_EQ(std::string("System Halted"), STATE_HALTED);
    EXPECT_EQ(std::string("EnableYesNoDecision"), NOTIFY_ENABLE_YES_NO);
}

} // namespace

namespace {

TEST(CheckDefinitions, ResultFieldNamesOneToSeven) {
    EXPECT_EQ("OutputValue1", CheckCore::OutputValueName(1));
    EXPECT_EQ("FailedValue7", CheckCore::FailedValueName(7));
    // 0 and 8 lie just outside the range 1 to 7; the result is an empty name, not an exception.
    EXPECT_EQ("", CheckCore::OutputValueName(0));
    EXPECT_EQ("", CheckCore::FailedValueName(8));
}

} // namespace

#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

namespace {

TEST(CheckDefinitions, TheTestFacadeKeepsWhatReachesTheFramework) {
    ServiceTestKit::TFacadeScope facade;
    auto* service = ServiceDefinitions::TApplicationFrameworkServiceInterface::GetInstance();
    ASSERT_NE(nullptr, service);
    service->RaiseError(640000001, ServiceDefinitions::TAlarmAction{ServiceDefinitions::actShowAdditionalText}, "TJob",
                        {}, "640000001 text");
    service->AddApplicationTraceEntry(0, "t", CheckCore::INFO_TRACE_ID, CheckCore::INFO_TRACE_LEVEL);
    EXPECT_EQ((std::vector<std::string>{"error|640000001|2|TJob|0|640000001 text"}), facade.Lines("error|"));
    // The recorded line holds text, id and level; the leading 0 of the call does not appear in it.
    EXPECT_EQ((std::vector<std::string>{"app|t|CheckInfo|50"}), facade.Lines("app|"));
}

} // namespace
