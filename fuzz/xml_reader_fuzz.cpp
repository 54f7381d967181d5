// Reads arbitrary bytes as an XML object stream, in named and positional mode, with and without defaults.
#include "FuzzClasses.h"

#include "foundation/base/streams/QblMSXMLFiler.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte is the mode, so an empty input has nothing to choose the options with.
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto* filer = Rtl::New<BaseRuntime::TMSXMLFiler>();
    Rtl::Intf<BaseRuntime::IQblObjectFiler> hold(filer);
    filer->SetDocSignature("F");
    filer->SetDocVersion("1");
    // Bits 0 to 2 each switch one option and bit 3 the defaults: mode 5 gives named properties and
    // tolerant collections, keeps the document element and leaves the defaults off.
    filer->SetOptions((mode & 1 ? BaseRuntime::qsoNamedProperties : 0) | (mode & 2 ? BaseRuntime::qsoNoDocElement : 0) |
                      (mode & 4 ? BaseRuntime::qsoTolerantCollections : 0));
    filer->SetUseDefaults(mode & 8);
    try {
        Rtl::TStringStream stream(text);
        filer->LoadFromStream(&stream, nullptr);
    } catch (const Rtl::Exception&) {
    }
    return 0;
}
