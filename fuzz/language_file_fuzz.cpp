// Arbitrary bytes as a language file: the summary pass, then the structure pass into the same language with one
// parse context, as the language manager runs them. A SET without a module raises by design; that is caught.
#include "service/framework/localisation/XMLObject.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    LanguageKit::TMLFLanguage language;
    LanguageKit::TMLFDatas context;
    LanguageKit::TXMLObject parser;
    const int to = static_cast<int>(text.size());
    parser.XMLParseLanguage(text, 1, to, LanguageKit::TXMLParseMode::Summary, &language, context);
    try {
        parser.XMLParseLanguage(text, 1, to, LanguageKit::TXMLParseMode::Structure, &language, context);
    } catch (const LanguageKit::ELanguageFileError&) {
    }
    (void)LanguageKit::XMLErrorDescription(parser.ErrorCode, parser.ErrorPosition);
    return 0;
}
