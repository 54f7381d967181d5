/*
 * Turns XML from different places into a document by one route: Load creates a handler, lets a
 * parser report to it, and returns it filled. The loaders differ just in what they give the
 * parser, which is a file name or an input source. The lookup functions pass a null through, so
 * calls can be nested, root element first, without a check at each step.
 */
#include "foundation/framework/xml/uXMLUtils.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/sys/TextCase.h"

namespace BaseRuntime::uXMLUtils {

using namespace Rtl;

namespace {

// A new handler with one reference, given to a new parser as document and DTD handler; `parse` runs the parser.
template <class F>
TXMLDoc Load(F&& parse) {
    TXMLDoc handler(New<TXMLSimpleDocHandler>());
    // The one handler takes both roles, so declarations and content arrive in the same object.
    // Being declared after the handler, the parser's reference is dropped first, also when parse
    // raises.
    const Intf<TSAXNativeParser> parser(New<TSAXNativeParser>(handler.get(), handler.get()));
    parse(parser.get());
    return handler;
}

TSAXInputSourcePtr SourceOfText(std::string_view text) {
    TStringStream stream{std::string(text)};
    return TSAXInputSourcePtr(New<TSAXInputSource>(static_cast<TStream*>(&stream)));
}

} // namespace

TXMLElement* GetElementByName(const TXMLElement* element, std::string_view name) {
    return element ? element->GetElementByName(name) : nullptr;
}

std::string GetElementAsStringDef(const TXMLElement* element, std::string_view name, const std::string& defaultValue) {
    return element ? element->GetElementAsStringDef(name, defaultValue) : defaultValue;
}

TXMLElement* FindRootElement(const TXMLSimpleDocHandler* handler) {
    return handler ? handler->GetRootElement() : nullptr;
}

int IndexOfFindRootElement(const TXMLSimpleDocHandler* handler) {
    return handler ? handler->IndexOfRootElement() : -1;
}

TXMLDoc LoadXMLDocFromFile(const std::string& fileName) {
    return Load([&](TSAXNativeParser* parser) { parser->Parse(fileName); });
}

TXMLDoc LoadXMLDocFromText(std::string_view text) {
    TSAXInputSourcePtr source = SourceOfText(text);
    return Load([&](TSAXNativeParser* parser) { parser->Parse(source.get()); });
}

TXMLDoc LoadXMLDocFromStrings(const TStrings* strings) {
    // A null list is parsed as an empty text; it does not give a null document.
    return LoadXMLDocFromText(strings ? strings->Text() : std::string());
}

TXMLDoc LoadXMLDocFromStream(TStream* stream) {
    TSAXInputSourcePtr source(New<TSAXInputSource>(stream));
    return Load([&](TSAXNativeParser* parser) { parser->Parse(source.get()); });
}

TXMLDoc LoadXMLDocFromInputSource(TSAXInputSource* source) {
    return Load([&](TSAXNativeParser* parser) { parser->Parse(source); });
}

// Nothing is put in place of a dropped character, so "Lot <1>" becomes "Lot1", and a name made up
// of dropped characters becomes empty.
std::string MakeValidXMLElementTag(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const Sys::Utf8Char c = Sys::DecodeUtf8(name, i);
        // A length of 0 counts as 1, otherwise i would stand still and the loop would not end.
        const std::size_t length = c.Length ? c.Length : 1;
        const char32_t u = c.Code;
        const bool invalidByte = u >= 0xDC80 && u <= 0xDCFF; // a byte that is not UTF-8: judged as that byte
        // Byte FF outside valid UTF-8 arrives as 0xDCFF, becomes 255 here and is dropped, just
        // like the character of code 255. Byte 80 becomes 128 and is kept.
        const char32_t code = invalidByte ? u - 0xDC00 : u;
        const bool drop = code <= 32 || code == '"' || code == '\'' || code == '<' || code == '>' || code == '?' ||
                          code == '\\' || code == 127 || code == 255;
        // Copies the original bytes, not the decoded code, so what is kept stays unchanged even
        // where it is not valid UTF-8.
        if (!drop) out.append(name.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace BaseRuntime::uXMLUtils
