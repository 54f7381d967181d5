// The reply conventions every chunk command shares: header checks, one-of checks and exception records.

#include "objectserver/server/haldCPI.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace BaseRuntime;
using namespace Vantor4;

// Both checks write a refusal into the error reference they are given. A passing check leaves an
// unset reference unset, and each later refusal replaces the record before it.
TEST(CpiConventions, HeaderChecksNameWhatWasExpectedAndFound) {
    Rtl::Intf<ItcError> failure;
    auto chunk = CotcIFF::CreateInstance("NTID");
    EXPECT_TRUE(cpi::HeaderCheck(chunk.get(), "NTID", failure));
    EXPECT_FALSE(failure);
    EXPECT_FALSE(cpi::HeaderCheck(chunk.get(), "LNID", failure));
    EXPECT_EQ(failure->GetMessage(), "protocol-level error; parser confused: Expected \"LNID\" header but found \"NTID\"");
    // A null chunk is refused like a wrong header and is reported with an empty name.
    EXPECT_FALSE(cpi::HeaderCheck(nullptr, "LNID", failure));
    EXPECT_EQ(failure->GetMessage(), "protocol-level error; parser confused: Expected \"LNID\" header but found \"\"");
    // The trailing blank in "FORMNTT " belongs to the name and is kept in the message, which lists
    // the choices in the order given.
    EXPECT_FALSE(cpi::OneOfCheck(chunk.get(), {"FORMNTT ", "FORMLINK"}, failure));
    EXPECT_EQ(failure->GetMessage(), "protocol-level error; parser confused: Expected one of the following headers (but found \"NTID\" "
                                     "instead): \"FORMNTT \", \"FORMLINK\"");
}

TEST(CpiConventions, ExceptionRecordsCarryTheClassNameAsWritten) {
    const auto error = cpi::ItemException(std::runtime_error("disk full"), "E1");
    EXPECT_EQ(error->GetIdentifier(), "UNKEXCEPTION");
    EXPECT_EQ(error->GetID(), "E1");
    EXPECT_NE(error->GetMessage().find("std::runtime_error: disk full"), std::string::npos) << error->GetMessage();
    // The global namespace's Rtl classes appear without a qualifier, while std::runtime_error
    // keeps its "std::".
    EXPECT_EQ(cpi::ExceptionClassName(Rtl::EConvertError("x")), "EConvertError");
}
