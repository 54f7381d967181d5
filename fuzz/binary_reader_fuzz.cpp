// Reads arbitrary bytes as a class-list binary document.
#include "FuzzClasses.h"

#include "foundation/base/streams/VodDTStream30.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <string>

// Offers the input to a stream filer preset with signature F and version 1; a Rtl::Exception
// counts as a refusal, and any other exception ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto* filer = Rtl::New<BaseRuntime::TVodStreamFiler>();
    Rtl::Intf<BaseRuntime::IQblObjectFiler> hold(static_cast<BaseRuntime::IQblObjectFiler*>(filer));
    filer->SetDocSignature("F");
    filer->SetDocVersion("1");
    Rtl::TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
    filer->SetStream(&stream);
    try {
        filer->CreateIntfFromStream(nullptr);
    } catch (const Rtl::Exception&) {
    }
    // The local stream is destroyed before hold, so the filer lets go of it first.
    filer->SetStream(nullptr);
    return 0;
}
