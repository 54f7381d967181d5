// Loads arbitrary bytes as a configuration file. Whatever loads must save, and a saved file must load again and
// come out the same from the second round on (the first round may drop what the format cannot hold, such as
// values made only of blanks).
#include "foundation/framework/config/uVodConfig.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace BaseRuntime;

Rtl::Intf<TVodConfiguration> Load(const std::string& text) {
    Rtl::Intf<TVodConfiguration> c(Rtl::New<TVodConfiguration>());
    Rtl::TStringStream stream(text);
    try {
        c->LoadFromStream(&stream);
    } catch (...) {
        c->Finalize();
        throw;
    }
    return c;
}

std::string Save(TVodConfiguration* c) {
    Rtl::TStringStream stream;
    c->SaveToStream(&stream);
    return stream.DataString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string first;
    try {
        auto c = Load(text);
        try {
            first = Save(c.get());
        } catch (const EQblConfiguration&) {
            c->Finalize();
            return 0; // names the format cannot hold are refused
        }
        c->Finalize();
    } catch (const Rtl::Exception&) {
        return 0;
    }
    // From here on every step must succeed.
    auto second = Load(first);
    const std::string secondText = Save(second.get());
    auto third = Load(secondText);
    const std::string thirdText = Save(third.get());
    if (thirdText != secondText) std::abort();
    second->Finalize();
    third->Finalize();
    return 0;
}
