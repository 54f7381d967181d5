// Parses arbitrary bytes with the framework's event XML parser into a simple XML document, walks the tree, and
// runs the event-forwarding handler over the same bytes.
#include "foundation/framework/xml/uXMLSaxHandler.h"
#include "foundation/framework/xml/uXMLUtils.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace BaseRuntime;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        TXMLDoc doc = uXMLUtils::LoadXMLDocFromText(text);
        if (TXMLElement* root = doc->GetRootElement()) {
            (void)root->GetAsString();
            (void)uXMLUtils::GetElementAsStringDef(root, "a", "");
            // The lookup asks for one fixed name, so the attribute count decides only how often it
            // runs, and an element without attributes skips it.
            for (int i = 0; i < root->Attributes()->Count(); ++i) (void)root->Attributes()->Values("x");
        }
    } catch (const Rtl::Exception&) {
    }
    // This pass has its own try block, so a text that the document parser refuses with an
    // exception still reaches the event parser.
    try {
        Rtl::Intf<TXMLSAXHandler> handler(Rtl::New<TXMLSAXHandler>());
        std::size_t seen = 0;
        // Adding up the lengths makes both callbacks use the strings they are given.
        handler->OnCharacters = [&](const std::string& t) { seen += t.size(); };
        handler->OnSAXError = [&](TSAXErrorSeverity, const ESAXParseException& e) { seen += e.GetMessage().size(); };
        // One handler object fills all four handler places of the parser.
        Rtl::Intf<TSAXNativeParser> parser(Rtl::New<TSAXNativeParser>(handler.get(), handler.get(), handler.get(),
                                                                       handler.get()));
        // The source holds a plain pointer to this local stream; declared first, the stream is
        // destroyed after the source.
        Rtl::TStringStream stream(text);
        TSAXInputSourcePtr source(Rtl::New<TSAXInputSource>(static_cast<Rtl::TStream*>(&stream)));
        parser->Parse(source.get());
    } catch (const Rtl::Exception&) {
    }
    return 0;
}
