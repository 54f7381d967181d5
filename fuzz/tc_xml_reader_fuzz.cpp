// Parses arbitrary bytes with the utility library's XML reader, then reads everything the tree offers:
// every element's text, value and attributes, the ripper, searches, the text as a path descriptor and a path
// bundle over the document. Syntax and attribute errors are expected (EtcXML); anything else is a finding.
#include "foundation/util/time/tcVersion.h"
#include "foundation/util/xml/tcXML.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace BaseRuntime;

namespace {

void ReadAll(const Rtl::Intf<IxmlReader>& start) {
    std::vector<Rtl::Intf<IxmlReader>> todo{start};
    std::size_t visited = 0;
    while (!todo.empty() && visited++ < 4096) {
        Rtl::Intf<IxmlReader> r = todo.back();
        todo.pop_back();
        (void)r->GetXML();
        (void)r->GetInnerXML();
        (void)r->GetValue();
        (void)r->GetIsEmptyTag();
        (void)r->GetIsRootDoc();
        (void)r->GetParent()->GetTagName();
        try {
            auto a = r->GetAttributes();
            const TtcStringArray names = a->GetNames();
            for (const auto& n : names) {
                (void)a->GetAsInt64(n, 0);
                (void)a->GetAsFloat(n, 0);
                (void)a->GetAsDateTime(n, 0);
                (void)a->GetAsBoolean(n, false);
            }
        } catch (const EtcXML&) {
        }
        for (auto c = r->First(); c->GetIsValid(); c = r->Next()) todo.push_back(c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto doc = CoxmlRoot::CreateInstance(text, true);
    try {
        CoxmlRoot::CreateInstance(text, false);
    } catch (const EtcXML&) {
    }
    (void)doc->GetError()->GetFormat()->AsText();
    ReadAll(doc->GetReader());

    auto rip = doc->GetRipper();
    const std::vector<std::string> path{"a", "b", "c"};
    std::string s;
    (void)rip->RipAsInteger(path, 0);
    (void)rip->RipAsDateTime(path, 0.0);
    rip->RipAsString(path, s, "");
    rip->RipAttribute(path, s, "");
    try {
        rip->RipAttribute(path, s, false, "");
    } catch (const EtcXML&) {
    }
    try {
        (void)doc->FindByAttribute("id", "", true)->GetSize();
        (void)doc->FindByTag("a")->GetSize();
        (void)tcXML::ExtractAttributes(text)->GetCount();
    } catch (const EtcXML&) {
    }

    // The same text as a path descriptor, searched in the document, alone and in a bundle.
    try {
        auto p = CoxmlPath::CreateInstance(text);
        (void)p->GetAsXML();
        (void)doc->SearchForPath(p.get())->GetSize();
        auto bundle = CoxmlPathBundle::CreateInstance();
        bundle->Add(p.get());
        bundle->Search(doc.get());
        (void)bundle->GetResults(0)->GetSize();
    } catch (const EtcXML&) {
    } catch (const Rtl::EConvertError&) { // a malformed version text in a descriptor
    } catch (const Rtl::ERangeError&) {   // a version number beyond 32 bits
    }
    return 0;
}
