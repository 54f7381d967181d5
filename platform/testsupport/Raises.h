#pragma once
// What a call raises, as text, for tests that expect an exception of a given class with a given message:
//
//   EXPECT_EQ(TnTest::MessageOf<Rtl::EListError>([&] { list->Get(7); }), "List index out of bounds (7)");
//
// The message of an exception of class E (its Message(), or what() for a class without one); an exception of
// another class gives "(other exception) " and its what(), and a call that raises nothing "(no exception)", so
// that a comparison with the expected message fails and says why.

#include <exception>
#include <string>

namespace TnTest {

template <class E, class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        if constexpr (requires { e.Message(); })
            return std::string(e.Message());
        else
            return std::string(e.what());
    } catch (const std::exception& e) {
        return std::string("(other exception) ") + e.what();
    }
    return "(no exception)";
}

} // namespace TnTest
