#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace OtherUnit {
// A family declared outside the platform's namespace, its parent named with the namespace.
TN_DECLARE_EXCEPTION(EOwnError, Rtl::Exception);
TN_DECLARE_EXCEPTION(ENarrowError, EOwnError);
} // namespace OtherUnit

TEST(ExceptionMacro, ParentMayBeNamedWithItsNamespace) {
    try {
        throw OtherUnit::ENarrowError("narrow", 7);
    } catch (const OtherUnit::EOwnError& e) {
        EXPECT_STREQ(e.ClassName(), "ENarrowError");
        EXPECT_EQ(e.Message(), "narrow");
        EXPECT_EQ(e.HelpContext(), 7);
    }
}
