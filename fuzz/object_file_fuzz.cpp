// Feeds arbitrary bytes to the object files' importer (the checksum line's checks and, when they pass, the object
// stream's load) and to the object DOM's parser with the templated rule's pattern transform and match. The
// importer's numbered errors, the stream's errors and the pattern's 1078 are the answers to damaged input;
// anything else (a crash, a hang, a huge allocation) is a finding.
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/support/impZDXMLImpExpService.h"
#include "model/support/uEMPolicy.h"
#include "model/support/uEMPolicyDom.h"
#include "model/support/uObjectFileTrailer.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <string>

using namespace BaseModelSupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The checksum line alone, then the whole import (a valid line is made for half of the inputs, so that the
    // object stream's reader sees the bytes too).
    std::string content;
    (void)uObjectFileTrailer::Check(bytes, &content);
    const bool sign = size > 0 && (data[0] & 1);
    const std::string file = sign ? bytes + uObjectFileTrailer::TrailerOf(bytes) : bytes;
    try {
        (void)impZDXMLImpExpService::ObjectFromFileText(file, "fuzz.kxo", false);
    } catch (const Rtl::Exception&) {
    }

    // The DOM parser; a parsed tree through the pattern transform, then matched with itself.
    try {
        Rtl::Intf<IXMLdomParser> parser(Rtl::New<TXMLdomParser>());
        if (parser->Parse(bytes)) {
            Rtl::Intf<TExperimentTemplatePolicyRule> rule(Rtl::New<TExperimentTemplatePolicyRule>());
            Rtl::Intf<IDomItem> pattern = rule->TransformPatternDom(parser->GetRoot().get());
            Rtl::Intf<IDomItem> object = rule->TransformObjDom(parser->GetRoot().get());
            (void)rule->ObjMatchesPattern(object.get(), pattern.get());
        }
    } catch (const Rtl::Exception&) {
    }
    return 0;
}
