/*
 * Checks the exception classes of BaseRuntime in three ways. A template helper throws a class and
 * catches it through a given ancestor, and the first test runs it over pairs that together form
 * the inheritance tree. The other tests cover copying one exception's contents into another and
 * the text raised for a call to an abstract method.
 */
#include "foundation/base/objects/QblExceptions.h"

#include <gtest/gtest.h>

#include <string>

using namespace BaseRuntime;

namespace {
// E is caught by reference to Parent, so the object keeps its real class and ClassName must still
// return E's own name. If Parent is no base of E, the catch-all swallows the exception and control
// falls through to the failure at the end.
template <class E, class Parent>
void ExpectFamily(const char* name) {
    SCOPED_TRACE(name);
    try {
        throw E("message");
    } catch (const Parent& e) {
        EXPECT_STREQ(e.ClassName(), name);
        EXPECT_EQ(e.Message(), "message");
        return;
    } catch (...) {
    }
    ADD_FAILURE() << name << " is not caught by its parent class";
}
} // namespace

TEST(QblExceptions, EachClassIsCaughtByItsParent) {
    ExpectFamily<EQblException, Rtl::Exception>("EQblException");
    ExpectFamily<EInternalError, EQblException>("EInternalError");
    ExpectFamily<ENonFatalError, EInternalError>("ENonFatalError");
    ExpectFamily<EReadTimeout, ENonFatalError>("EReadTimeout");
    ExpectFamily<EWriteTimeout, ENonFatalError>("EWriteTimeout");
    ExpectFamily<EInterfaceNotImplemented, ENonFatalError>("EInterfaceNotImplemented");
    ExpectFamily<ENullObject, ENonFatalError>("ENullObject");
    ExpectFamily<EAbstractMethod, ENonFatalError>("EAbstractMethod");
    ExpectFamily<EDuplicateKey, ENonFatalError>("EDuplicateKey");
    ExpectFamily<EFatalError, EInternalError>("EFatalError");
    ExpectFamily<ENotImplemented, EFatalError>("ENotImplemented");
    ExpectFamily<EUserError, EQblException>("EUserError");
    ExpectFamily<ENonFatalUserError, EUserError>("ENonFatalUserError");
    ExpectFamily<EFatalUserError, EUserError>("EFatalUserError");
    ExpectFamily<EInvalidArgument, EUserError>("EInvalidArgument");
    ExpectFamily<ENullArgument, EInvalidArgument>("ENullArgument");
    // The fatal and the non-fatal branches do not catch each other.
    EXPECT_THROW(
        {
            try {
                // ENotImplemented descends from EFatalError, so the inner handler must let it
                // pass; if it were caught there, EXPECT_THROW would see no exception and fail.
                throw ENotImplemented("x");
            } catch (const ENonFatalError&) {
            }
        },
        EFatalError);
}

TEST(QblExceptions, AssignCopiesMessageAndHelpContext) {
    EUserError target("old", 1);
    Rtl::EConvertError source("new text", 42);
    target.Assign(&source);
    EXPECT_EQ(target.Message(), "new text");
    EXPECT_EQ(target.HelpContext(), 42);
    // Assigning null leaves the earlier message and help context in place instead of clearing
    // them.
    target.Assign(nullptr);
    EXPECT_EQ(target.Message(), "new text");
    EXPECT_EQ(target.HelpContext(), 42);
}

TEST(QblExceptions, AbstractErrorNamesTheMethod) {
    try {
        QblExceptions::AbstractError("TShape.Draw");
        FAIL();
    } catch (const EAbstractMethod& e) {
        EXPECT_EQ(e.Message(), "Call to abstract method TShape.Draw");
    }
}
