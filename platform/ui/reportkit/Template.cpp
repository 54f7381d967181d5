// Report templates: an XML form of our own. A report element holds band elements; a band holds object
// elements (class = the entry name of a registered component class, the properties as attributes) and the
// calls of its events; a sub-report object holds the report element of its child report. Read with libxml2
// without network access and without document types (no entities to expand).

#include "platform/ui/reportkit/Registry.h"
#include "platform/ui/reportkit/Report.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace ReportKit {

namespace {

// Indexed by TBandKind, so the order must match that enum: bkDetail is 2 and gives "Detail".
// ReadReport turns the index back into the enum, and WriteReport uses the enum as the index.
const char* const BandNames[] = {"Title", "Header", "Detail", "Footer", "Summary"};

// xmlGetProp hands over an allocated copy, which is moved into a string and freed here. A missing
// attribute and an empty one both come back as an empty string; callers that must tell them apart
// ask HasAttr first.
std::string Attr(xmlNode* n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}
bool HasAttr(xmlNode* n, const char* name) { return xmlHasProp(n, reinterpret_cast<const xmlChar*>(name)) != nullptr; }
std::string Text(xmlNode* n) {
    xmlChar* v = xmlNodeGetContent(n);
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}
// The type is tested first so that text and comment nodes between elements are skipped. The name
// comparison is case-sensitive.
bool IsElement(xmlNode* n, const char* name) {
    return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}
// Numbers in templates use "." whatever the locale.
double Num(const std::string& s, double def) {
    // Since Attr gives an empty string for a missing attribute, this is what lets a template leave
    // a number out and keep the caller's default.
    if (s.empty()) return def;
    double v = def;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed: "12.5" passes, while "12,5" stops at the comma and "12mm"
    // at the "m", and both throw rather than load as 12.
    if (ec != std::errc() || end != s.data() + s.size()) throw EReportKitError("\"" + s + "\" is not a number");
    return v;
}
std::string NumText(double v) {
    char buf[64];
    // Without a precision argument, to_chars writes the shortest text that from_chars reads back
    // as the same double, so 25.4 is saved as "25.4" and 210 as "210". Saving and loading again
    // does not drift.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ec == std::errc() ? end : buf);
}

// Turns a literal argument into a variant of the type its attribute names. An integer goes through
// Num and is cut towards zero, so "3.7" gives 3, and empty text gives 0. Only the exact texts
// "true" and "1" make a true boolean. A missing or different type name leaves the text as a
// string.
Rtl::Variant Literal(xmlNode* n) {
    const std::string type = Attr(n, "type");
    const std::string text = Text(n);
    if (type == "integer") return Rtl::Variant(static_cast<std::int32_t>(Num(text, 0)));
    if (type == "float") return Rtl::Variant(Num(text, 0));
    if (type == "boolean") return Rtl::Variant(text == "true" || text == "1");
    return Rtl::Variant(text);
}

// Declared ahead because ReadObject and ReadReport call each other: a sub-report object holds a
// report, whose bands may hold further sub-reports.
void ReadReport(TRbCustomReport* report, xmlNode* node);

void ReadObject(TRbCustomReport* report, TRbBand* band, xmlNode* node) {
    const std::string entry = Attr(node, "class");
    TRbComponentClass cls = FindComponentEntry(entry);
    if (!cls) throw EReportKitError("Class " + entry + " not found");
    // The report owns the component from here on, so nothing has to delete it when a later step
    // throws.
    TRbComponent* c = cls->Create(report);
    c->SetBand(band);
    xmlNode* childReport = nullptr;
    for (xmlAttr* a = node->properties; a; a = a->next) {
        std::string name(reinterpret_cast<const char*>(a->name));
        if (name == "class") continue;
        std::string value = Attr(node, name.c_str());
        // The name is set through SetName rather than SetProperty, because SetName is what reports
        // a clash with another component.
        if (name == "Name") {
            try {
                c->SetName(value);
            } catch (const Rtl::EComponentError&) {
                // A repeated name inside one template: the component keeps no name.
            }
            continue;
        }
        // An attribute the class does not accept stops the load, so a misspelt property is noticed
        // instead of being dropped.
        if (!c->SetProperty(name, value))
            throw EReportKitError("Property " + name + " does not exist on " + entry);
    }
    for (xmlNode* k = node->children; k; k = k->next)
        if (IsElement(k, "report")) childReport = k;
    // The child report is built only after the attributes have been applied. Its owner is the
    // report being read, which for nested sub-reports is itself a child report. Without a report
    // element the child still gets the default header, detail and footer bands, so it is never
    // left without bands.
    if (auto* sub = dynamic_cast<TRbSubReport*>(c)) {
        TRbChildReport* child = sub->CreateReport(report);
        if (childReport) ReadReport(child, childReport);
        else child->CreateDefaultBands();
    }
}

// Appends the calls to the band's BeforePrint list in document order, and the arguments of each
// call in the order of their elements. WriteReport walks the same lists, so both orders survive a
// save.
void ReadEvent(TRbBand* band, xmlNode* node) {
    for (xmlNode* call = node->children; call; call = call->next) {
        if (!IsElement(call, "call")) continue;
        TEventCall ec;
        ec.Function = Attr(call, "function");
        for (xmlNode* a = call->children; a; a = a->next) {
            // Indentation and comments between arguments are passed over, but an element of an
            // unknown kind throws below, since dropping it would shift the positions of the
            // arguments after it.
            if (a->type != XML_ELEMENT_NODE) continue;
            TEventArg arg;
            if (IsElement(a, "literal")) {
                arg.Kind = eaLiteral;
                arg.Value = Literal(a);
            } else if (IsElement(a, "band")) {
                arg.Kind = eaBand;
                arg.Name = Attr(a, "kind");
            } else if (IsElement(a, "component")) {
                arg.Kind = eaComponent;
                arg.Name = Attr(a, "name");
            } else if (IsElement(a, "property")) {
                arg.Kind = eaProperty;
                arg.Name = Attr(a, "name");
            } else {
                throw EReportKitError("Unknown argument " + std::string(reinterpret_cast<const char*>(a->name)));
            }
            ec.Args.push_back(std::move(arg));
        }
        band->BeforePrint.push_back(std::move(ec));
    }
}

// Replaces the content of a report with that of a report element, calling itself through
// ReadObject for child reports. A first pass makes the bands and components, a second one sets the
// links between sub-reports.
void ReadReport(TRbCustomReport* report, xmlNode* node) {
    report->ClearTemplate();
    // Page size and margins belong to the main report only; on a child report these attributes are
    // not read. An attribute left out keeps the value the report had before loading, not
    // necessarily A4.
    if (auto* main = dynamic_cast<TRbReport*>(report)) {
        main->PageWidth = Num(Attr(node, "pageWidth"), main->PageWidth);
        main->PageHeight = Num(Attr(node, "pageHeight"), main->PageHeight);
        main->MarginLeft = Num(Attr(node, "marginLeft"), main->MarginLeft);
        main->MarginTop = Num(Attr(node, "marginTop"), main->MarginTop);
        main->MarginRight = Num(Attr(node, "marginRight"), main->MarginRight);
        main->MarginBottom = Num(Attr(node, "marginBottom"), main->MarginBottom);
    }
    // The value is the decimal sum of TNoDataBehavior bits: 9 means ndMessageOnPage (1) plus
    // ndPrintBands (8). Without the attribute the report keeps its present setting; with an empty
    // one it becomes 0.
    if (HasAttr(node, "noData")) report->NoDataBehaviors = static_cast<unsigned>(Num(Attr(node, "noData"), 0));
    for (xmlNode* b = node->children; b; b = b->next) {
        if (!IsElement(b, "band")) continue;
        const std::string kind = Attr(b, "kind");
        int k = -1;
        for (int i = 0; i < 5; ++i)
            if (Rtl::SameText(kind, BandNames[i])) k = i;
        if (k < 0) throw EReportKitError("Unknown band kind \"" + kind + "\"");
        TRbBand* band = report->AddBand(static_cast<TBandKind>(k));
        band->Height = Num(Attr(b, "height"), band->Height);
        // Only the exact text "false" hides a band, and on the next line only "true" turns
        // printing for every record on.
        if (HasAttr(b, "visible")) band->Visible = Attr(b, "visible") != "false";
        if (HasAttr(b, "printForEveryRecord")) band->PrintForEveryRecord = Attr(b, "printForEveryRecord") == "true";
        for (xmlNode* o = b->children; o; o = o->next) {
            if (IsElement(o, "object")) ReadObject(report, band, o);
            else if (IsElement(o, "event")) ReadEvent(band, o);
        }
    }
    // Links between sub-reports name components that may come later in the file.
    for (xmlNode* b = node->children; b; b = b->next) {
        if (!IsElement(b, "band")) continue;
        for (xmlNode* o = b->children; o; o = o->next)
            if (IsElement(o, "object") && HasAttr(o, "ShiftRelativeTo")) {
                // FindObject searches this report alone, which is enough here: each child report
                // has already run its own second pass inside ReadObject. The sub-report is looked
                // up by its own name, so it needs one for the link to be set.
                auto* sub = dynamic_cast<TRbSubReport*>(report->FindObject(Attr(o, "Name")));
                if (sub) sub->SetProperty("ShiftRelativeTo", Attr(o, "ShiftRelativeTo"));
            }
    }
}

// Lets a unique_ptr own the document, so that it is freed on every way out, including exceptions
// thrown by ReadReport halfway through the tree.
struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

void SetProp(xmlNode* n, const std::string& name, const std::string& value) {
    xmlSetProp(n, reinterpret_cast<const xmlChar*>(name.c_str()), reinterpret_cast<const xmlChar*>(value.c_str()));
}
xmlNode* Child(xmlNode* parent, const char* name) {
    return xmlNewChild(parent, nullptr, reinterpret_cast<const xmlChar*>(name), nullptr);
}

// The counterpart of ReadReport: it fills an existing report element from the report and calls
// itself for each child report. Attribute and element names must stay in step with those the
// reading functions look for.
void WriteReport(const TRbCustomReport* report, xmlNode* node) {
    // The constness is dropped only to reach the TRbReport fields through one pointer; the report
    // is read here, not changed.
    auto* r = const_cast<TRbCustomReport*>(report);
    if (auto* main = dynamic_cast<TRbReport*>(r)) {
        SetProp(node, "pageWidth", NumText(main->PageWidth));
        SetProp(node, "pageHeight", NumText(main->PageHeight));
        SetProp(node, "marginLeft", NumText(main->MarginLeft));
        SetProp(node, "marginTop", NumText(main->MarginTop));
        SetProp(node, "marginRight", NumText(main->MarginRight));
        SetProp(node, "marginBottom", NumText(main->MarginBottom));
    }
    SetProp(node, "noData", std::to_string(report->NoDataBehaviors));
    for (TRbBand* band : report->Bands()) {
        xmlNode* b = Child(node, "band");
        SetProp(b, "kind", BandNames[band->Kind]);
        SetProp(b, "height", NumText(band->Height));
        // Both flags are written only when they differ from a new band's values, which is what
        // loading starts from.
        if (!band->Visible) SetProp(b, "visible", "false");
        if (band->PrintForEveryRecord) SetProp(b, "printForEveryRecord", "true");
        for (TRbComponent* c : band->ObjectList()) {
            xmlNode* o = Child(b, "object");
            SetProp(o, "class", c->EntryName());
            if (!c->Name().empty()) SetProp(o, "Name", c->Name());
            for (const std::string& p : c->PropertyNames()) {
                std::string value;
                // A property that is not stored, or that GetProperty cannot supply, is left out;
                // on loading, the newly made component then keeps its default.
                if (c->IsPropertyStored(p) && c->GetProperty(p, value)) SetProp(o, p, value);
            }
            if (auto* sub = dynamic_cast<TRbSubReport*>(c); sub && sub->Report())
                WriteReport(sub->Report(), Child(o, "report"));
        }
        if (!band->BeforePrint.empty()) {
            xmlNode* e = Child(b, "event");
            SetProp(e, "name", "BeforePrint");
            for (const TEventCall& call : band->BeforePrint) {
                xmlNode* c = Child(e, "call");
                SetProp(c, "function", call.Function);
                for (const TEventArg& a : call.Args) {
                    switch (a.Kind) {
                    case eaBand: {
                        xmlNode* b = Child(c, "band");
                        // An empty name means the band the event belongs to. Leaving the attribute
                        // off reads back as the same empty name.
                        if (!a.Name.empty()) SetProp(b, "kind", a.Name);
                        break;
                    }
                    case eaComponent:
                        SetProp(Child(c, "component"), "name", a.Name);
                        break;
                    case eaProperty:
                        SetProp(Child(c, "property"), "name", a.Name);
                        break;
                    case eaLiteral: {
                        const std::string text = Rtl::VarToStr(a.Value);
                        // xmlNewTextChild escapes characters such as "&" and "<" in the text,
                        // while xmlNewChild would take "&" as the start of an entity reference.
                        xmlNode* l = xmlNewTextChild(c, nullptr, reinterpret_cast<const xmlChar*>("literal"),
                                                     reinterpret_cast<const xmlChar*>(text.c_str()));
                        const auto t = a.Value.VarType();
                        // The order of the tests matters: doubles and singles must be caught
                        // before the general numeric test, or 2.5 would be labelled an integer and
                        // read back as 2.
                        SetProp(l, "type", t == Rtl::varBoolean ? "boolean"
                                           : (t == Rtl::varDouble || t == Rtl::varSingle) ? "float"
                                           : a.Value.IsNumeric() ? "integer"
                                                                 : "string");
                        break;
                    }
                    }
                }
            }
        }
    }
}

} // namespace

void TRbCustomReport::LoadTemplateFromText(const std::string& xml) {
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, TDocFree> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "template.rtm", nullptr, options));
    if (!doc) throw EReportKitError("The report template is not well-formed XML");
    // A DOCTYPE in the text gives the document an internal subset, so this refuses any template
    // that declares one, even an empty one.
    if (doc->intSubset || doc->extSubset) throw EReportKitError("Report templates may not carry a document type");
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !IsElement(root, "reportTemplate")) throw EReportKitError("The file is not a report template");
    xmlNode* report = nullptr;
    for (xmlNode* n = root->children; n && !report; n = n->next)
        if (IsElement(n, "report")) report = n;
    if (!report) throw EReportKitError("The report template holds no report");
    // ReadReport starts by clearing the report, so it comes after all the checks above: text they
    // reject leaves the present bands and components in place.
    ReadReport(this, report);
}

// Reads the whole file as bytes and leaves decoding to the XML parser, which follows the encoding
// the file declares.
void TRbCustomReport::LoadTemplate() {
    std::ifstream in(TemplateFileName, std::ios::binary);
    if (!in) throw EReportKitError("Cannot open report template \"" + TemplateFileName + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    LoadTemplateFromText(text.str());
}

std::string TRbCustomReport::SaveTemplateToText() const {
    std::unique_ptr<xmlDoc, TDocFree> doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNode* root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("reportTemplate"));
    // From here the document owns the root and everything added below it, so freeing the document
    // frees the whole tree.
    xmlDocSetRootElement(doc.get(), root);
    SetProp(root, "version", "1");
    WriteReport(this, Child(root, "report"));
    xmlChar* out = nullptr;
    int size = 0;
    // The last argument asks for indented output. The buffer is allocated by libxml2 and must go
    // back through xmlFree once it has been copied.
    xmlDocDumpFormatMemoryEnc(doc.get(), &out, &size, "UTF-8", 1);
    std::string text(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
    xmlFree(out);
    return text;
}

void TRbCustomReport::SaveTemplate(const std::string& fileName) const {
    // Binary mode keeps the UTF-8 text and its line ends as produced; an existing file is
    // replaced.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw EReportKitError("Cannot write report template \"" + fileName + "\"");
    out << SaveTemplateToText();
}

} // namespace ReportKit
