/*
 * Maps scheme codes to compressor objects and to printable names. The factories all go through
 * Make, which wraps a newly created implementation in the interface, and CompressorOf picks the
 * factory for a code read from stored data. The default factory and the LZSS one create the same
 * class.
 */
#include "foundation/util/compression/tcCompression.h"

#include "foundation/util/compression/tcCompressionImplementation.h"

#include <string>

namespace BaseRuntime {

namespace {

template <class T>
Rtl::Intf<ItcCompression> Make() {
    return Rtl::Intf<ItcCompression>(Rtl::New<T>());
}

} // namespace

Rtl::Intf<ItcCompression> CotcCompression::CreateInstance() { return Make<TtcCompressionLZSS>(); }
Rtl::Intf<ItcCompression> CotcCompressionBR1::CreateInstance() { return Make<TtcCompressionBR1>(); }
Rtl::Intf<ItcCompression> CotcCompressionLZSS::CreateInstance() { return Make<TtcCompressionLZSS>(); }
Rtl::Intf<ItcCompression> CotcCompressionBWT::CreateInstance() { return Make<TtcCompressionBWT>(); }
Rtl::Intf<ItcCompression> CotcCompressionZLib::CreateInstance() { return Make<TtcCompressionZLib>(); }

namespace tcCompression {

std::string CompressionSchemeToStr(TtcCompressionScheme scheme) {
    static const char* const names[] = {"csNone", "csByteRun1", "csLZSS", "csBWT", "csZLib", "csError"};
    // The table is indexed by the code itself, so its order must follow the enumeration; a stored
    // code of 6 falls through to the text with ord=6.
    if (scheme <= csError) return names[scheme];
    return "[invalid TtcCompressionScheme enumerated value; ord=" + std::to_string(static_cast<int>(scheme)) + "]";
}

Rtl::Intf<ItcCompression> CompressorOf(TtcCompressionScheme scheme) {
    switch (scheme) {
    case csByteRun1:
        return CotcCompressionBR1::CreateInstance();
    case csLZSS:
        return CotcCompressionLZSS::CreateInstance();
    case csBWT:
        return CotcCompressionBWT::CreateInstance();
    case csZLib:
        return CotcCompressionZLib::CreateInstance();
    // csNone and csError also end here, so the caller must test for nil before using the result.
    default:
        return {};
    }
}

} // namespace tcCompression
} // namespace BaseRuntime
