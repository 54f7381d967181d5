/*
 * Writes summary XML from a source object and renders such XML as text through an XSLT style
 * sheet. GenerateSummary produces the XML; FormatSummary picks a sheet from FSummaries by the root
 * element's name, unless the caller brings one, and hands both texts to Transform. Transform
 * parses them, compiles the sheet and runs it with file and network access forbidden. Parse and
 * transform failures travel as ESummaryGenerator, and ShowFormatted puts their message into the
 * pane in place of the summary.
 */
#include "model/uXMLSummaryGenerator.h"

#include "foundation/base/streams/QblXMLWriter.h"
#include "foundation/framework/config/intConfiguration.h"
#include "model/uXMLSummaryFunctions.h"
#include "persistence/uZDXMLFiler.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

using namespace BaseRuntime;
using BaseStore::ESummaryGenerator;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace uXMLSummaryGenerator {

namespace {

constexpr const char* NoSummary = "No summary available.";

// Messages libxml2 and libxslt report while a call runs, instead of the standard error output.
struct TCapture {
    std::string Text;
};

void CaptureMessage(void* ctx, const char* format, ...) {
    auto* capture = static_cast<TCapture*>(ctx);
    if (!capture) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Appends because the libraries may deliver one message in several calls. A piece longer than
    // 1023 characters is cut by vsnprintf.
    capture->Text += buffer;
}

// Routes the generic error output of both libraries to a capture while it lives.
class TCaptureScope {
public:
    // The old handlers are read in the initializer list, before the body replaces them. The
    // capture is held by address and must outlive the scope, so Transform declares it first.
    explicit TCaptureScope(TCapture& capture)
        : FXmlHandler(xmlGenericError), FXmlContext(xmlGenericErrorContext), FXsltHandler(xsltGenericError),
          FXsltContext(xsltGenericErrorContext) {
        xmlSetGenericErrorFunc(&capture, &CaptureMessage);
        xsltSetGenericErrorFunc(&capture, &CaptureMessage);
    }
    // What was there before comes back (another part of the program may have its own handler).
    ~TCaptureScope() {
        xmlSetGenericErrorFunc(FXmlContext, FXmlHandler);
        xsltSetGenericErrorFunc(FXsltContext, FXsltHandler);
    }
    TCaptureScope(const TCaptureScope&) = delete;
    TCaptureScope& operator=(const TCaptureScope&) = delete;

private:
    xmlGenericErrorFunc FXmlHandler;
    void* FXmlContext;
    xmlGenericErrorFunc FXsltHandler;
    void* FXsltContext;
};

std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

[[noreturn]] void RaiseParseError(int code, const std::string& url, const std::string& reason, const std::string& srcText,
                                  int line, int linePos, long filePos) {
    throw ESummaryGenerator("Error code " + std::to_string(code) + "\r\nURL: " + url + "\r\nReason: " + reason +
                                "\r\nsrcText: " + srcText + "\r\nLine: " + std::to_string(line) +
                                "\r\nLinePos: " + std::to_string(linePos) + "\r\nFilePos: " + std::to_string(filePos),
                            1236, NelkoES_Warning);
}

// The text of the 1-based line and the byte offset of the given 1-based column in it.
void LocateInText(const std::string& text, int line, int column, std::string& lineText, long& offset) {
    std::size_t start = 0;
    for (int l = 1; l < line && start != std::string::npos; ++l) {
        start = text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos || line < 1) {
        lineText.clear();
        offset = -1;
        return;
    }
    std::size_t end = text.find('\n', start);
    lineText = TrimEnd(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    offset = static_cast<long>(start) + (column > 0 ? column - 1 : 0);
}

struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocFree>;

// Parses without loading a DTD, substituting external entities or reaching the network; 1236 from the parser's
// error record when it fails.
TDoc ParseDocument(const std::string& text) {
    // The context is freed on every way out. The error record read below belongs to it, which
    // works because RaiseParseError copies the texts into its message before the stack unwinds.
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!ctxt) throw ESummaryGenerator("The XML parser could not be created.", 1236, NelkoES_Warning);
    // The two NO flags only keep messages off the error output; the details are still recorded in
    // the context and are read from there.
    TDoc doc(xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (doc && ctxt->wellFormed) return doc;
    const xmlError* error = xmlCtxtGetLastError(ctxt.get());
    std::string lineText;
    long offset = -1;
    const int line = error ? error->line : 0;
    // For parser errors libxml2 keeps the column in int2.
    const int column = error ? error->int2 : 0;
    LocateInText(text, line, column, lineText, offset);
    RaiseParseError(error ? error->code : -1, error && error->file ? error->file : "",
                    TrimEnd(error && error->message ? error->message : "The document is not well formed."), lineText,
                    line, column, offset);
}

// Neither the transform nor the loading of imported sheets may read or write files or reach the network.
xsltSecurityPrefsPtr NewForbiddingPrefs() {
    // The caller owns the returned set: Transform frees its own after the run, while the default
    // set stays installed for the life of the process.
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    for (xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                      XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(prefs, option, xsltSecurityForbid);
    return prefs;
}

void EnsureDefaultPrefs() {
    // Imported sheets are loaded while the style sheet is compiled, before a transform context
    // exists to carry its own preferences, so the process-wide default has to forbid access too.
    // The static initializer runs once, even when several threads arrive together.
    static const bool done = [] {
        xsltSetDefaultSecurityPrefs(NewForbiddingPrefs());
        return true;
    }();
    (void)done;
}

} // namespace

std::string RootName(const std::string& xml) {
    TDoc doc = ParseDocument(xml);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    return root && root->name ? reinterpret_cast<const char*>(root->name) : std::string();
}

std::string Transform(const std::string& xml, const std::string& styleSheet) {
    EnsureDefaultPrefs();
    TDoc doc = ParseDocument(xml);
    TDoc sheetDoc = ParseDocument(styleSheet);
    TCapture capture;
    TCaptureScope scope(capture);
    // On success the compiled sheet takes over the parsed document; on failure sheetDoc still owns
    // it and frees it.
    std::unique_ptr<xsltStylesheet, void (*)(xsltStylesheetPtr)> style(xsltParseStylesheetDoc(sheetDoc.get()),
                                                                        &xsltFreeStylesheet);
    if (!style) {
        const xmlError* error = xmlGetLastError();
        // Compile errors arrive as captured messages without a position, so line and column are
        // given as 0 and the offset as -1.
        RaiseParseError(error ? error->code : -1, "", TrimEnd(capture.Text.empty() ? "The style sheet is not valid." : capture.Text),
                        "", 0, 0, -1);
    }
    // This has to happen before anything below can throw, or the tree would be freed twice, by the
    // sheet and by sheetDoc.
    sheetDoc.release(); // the style sheet owns its document now

    // Declared before the transform context, which keeps only a pointer to the preferences and is
    // therefore destroyed first.
    std::unique_ptr<xsltSecurityPrefs, void (*)(xsltSecurityPrefsPtr)> prefs(NewForbiddingPrefs(), &xsltFreeSecurityPrefs);
    std::unique_ptr<xsltTransformContext, void (*)(xsltTransformContextPtr)> ctxt(
        xsltNewTransformContext(style.get(), doc.get()), &xsltFreeTransformContext);
    if (!ctxt) throw ESummaryGenerator("The XSL processor could not be created.", 1236, NelkoES_Warning);
    xsltSetCtxtSecurityPrefs(prefs.get(), ctxt.get());
    xsltSetTransformErrorFunc(ctxt.get(), &capture, &CaptureMessage);
    Rtl::TOwned<TExpModelFunctions> functions(Rtl::NewOwned<TExpModelFunctions>());
    // Must come before the run, because libxslt looks the extension functions up in this context
    // while the sheet executes.
    functions->RegisterWith(ctxt.get());

    // The prepared context is passed in so that its preferences, functions and error handler apply
    // to this run.
    TDoc result(xsltApplyStylesheetUser(style.get(), doc.get(), nullptr, nullptr, nullptr, ctxt.get()));
    // A result tree alone does not prove success: xsl:message with terminate="yes" leaves the
    // state stopped, and a runtime error can still leave a partial tree. The state is therefore
    // checked as well.
    if (!result || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED)
        throw ESummaryGenerator("The transformation failed: " + TrimEnd(capture.Text), 1236, NelkoES_Warning);

    // UTF-8 whatever encoding the sheet's output declares.
    xmlChar* declared = style->encoding;
    xmlChar utf8[] = "UTF-8";
    style->encoding = utf8;
    xmlChar* text = nullptr;
    int length = 0;
    const int saved = xsltSaveResultToString(&text, &length, result.get(), style.get());
    // Put back before the sheet is destroyed, since xsltFreeStylesheet frees the encoding string
    // and must not be given the array on the stack.
    style->encoding = declared;
    // An empty result tree leaves text null, which gives an empty string and not an error.
    std::string output = text && saved == 0 ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length))
                                            : std::string();
    if (text) xmlFree(text);
    return output;
}

} // namespace uXMLSummaryGenerator

// ---- The service

std::string TXMLSummaryGenerator::FindSummary(const std::string& name) const {
    for (const auto& entry : FSummaries)
        if (Rtl::SameText(entry.first, name)) return entry.second;
    return {};
}

// Replaces the sheet when the name is already held in any case, otherwise inserts it in sorted
// place. Names thus stay unique and ordered: with "Plate" and "Sample" held, "Run" goes between
// them.
void TXMLSummaryGenerator::RegisterSummary(const std::string& name, const std::string& styleSheet) {
    for (auto& entry : FSummaries)
        if (Rtl::SameText(entry.first, name)) {
            entry.second = styleSheet;
            return;
        }
    auto it = FSummaries.begin();
    while (it != FSummaries.end() && Rtl::CompareText(it->first, name) < 0) ++it;
    FSummaries.insert(it, {name, styleSheet});
}

// styleSheet works both ways: when empty it is filled with the sheet registered for the root
// element, otherwise it is used as given. The root is read in both cases, so malformed XML raises
// before any sheet is chosen.
std::string TXMLSummaryGenerator::FormatSummary(const std::string& xml, std::string& styleSheet) {
    std::string result = uXMLSummaryGenerator::NoSummary;
    if (xml.empty()) return result;
    const std::string root = uXMLSummaryGenerator::RootName(xml);
    if (styleSheet.empty()) {
        bool found = false;
        for (const auto& entry : FSummaries)
            if (Rtl::SameText(entry.first, root)) {
                styleSheet = entry.second;
                found = true;
            }
        if (!found) return result;
    }
    return uXMLSummaryGenerator::Transform(xml, styleSheet);
}

// The sheet is a local copy that FormatSummary may fill in. It is chosen before the transform
// starts, so a pane that wants it back receives it even when the transform fails and the text is
// an error message.
void TXMLSummaryGenerator::ShowFormatted(ISummaryPane* pane, const std::string& xml, std::string styleSheet,
                                         bool handBackSheet) {
    std::string text;
    try {
        text = FormatSummary(xml, styleSheet);
    } catch (const ESummaryGenerator& e) {
        text = e.Message();
    }
    pane->SetSummaryText(text);
    if (handBackSheet) pane->SetStyleSheet(styleSheet);
}

void TXMLSummaryGenerator::DisplaySummary(const std::string& xml, Rtl::TObject* control) {
    if (!control) return;
    Intf<ISummaryPane> pane = control->GetInterface<ISummaryPane>();
    if (!pane)
        throw ESummaryGenerator("Target control does not support the ISummaryPane interface.", 1001, NelkoES_Warning);
    // The pane keeps the XML because HandleApplyNewTransform later reads it back from there.
    pane->SetSummaryXML(xml);
    ShowFormatted(pane.get(), xml, std::string(), true);
}

void TXMLSummaryGenerator::HandleApplyNewTransform(Rtl::TObject* sender) {
    Intf<ISummaryPane> pane = sender ? sender->GetInterface<ISummaryPane>() : nullptr;
    if (!pane) return;
    // The sheet is not handed back, so the text edited in the pane stays as it is. An empty one
    // falls back to the sheet registered for the root element.
    ShowFormatted(pane.get(), pane->GetSummaryXML(), pane->GetStyleSheet(), false);
}

Rtl::TObject* TXMLSummaryGenerator::CreateSummaryControl(Rtl::TComponent* parent) {
    if (!FControlClass) return nullptr;
    Rtl::TObject* control = FControlClass->Create();
    if (auto* component = dynamic_cast<Rtl::TComponent*>(control); component && parent) parent->InsertComponent(component);
    if (Intf<ISummaryPane> pane = control->GetInterface<ISummaryPane>()) {
        // "0" remains when there is no configuration service; only the exact value "1" turns debug
        // information on.
        std::string show = "0";
        if (Intf<IVodConfigFolder> config = GetConfiguration()) show = config->DefaultValueByName("ShowDebugInfo", "0");
        pane->SetShowDebugInfo(show == "1");
        // The handler captures this object by plain pointer, so the generator must live as long as
        // the pane can raise the request.
        pane->SetOnApplyNewTransform([this](Rtl::TObject* sender) { HandleApplyNewTransform(sender); });
    }
    return control;
}

// Wraps what the source writes in one root element, without an XML declaration. The stream comes
// from the caller and the same pointer is returned, so ownership does not change.
Rtl::TStream* TXMLSummaryGenerator::GenerateSummary(TSummaryVerbosity verbosity, ISummarySource* source,
                                                    Rtl::TStream* stream) {
    Rtl::TOwned<TQblXMLWriter> text(Rtl::NewOwned<TQblXMLWriter>());
    text->IndentString = "\t";
    text->WriteDeclaration = false;
    text->DocTypeName.clear();
    text->StylesheetType = "text/xsl";
    text->StylesheetHref.clear();
    text->SetXMLStream(stream);
    Intf<BaseStore::TEMXMLObjectWriter> writer(Rtl::New<BaseStore::TEMXMLObjectWriter>());
    writer->SetUseNamedProperties(true);
    writer->SetXMLWriter(text.get());
    text->StartXML();
    text->WritelnOpenElement(source->GetSummaryRoot());
    text->Indent();
    try {
        source->SaveSummary(verbosity, writer.get());
    } catch (...) {
        // Closes the root element and the writer before passing the exception on, so the element
        // opened above does not stay open.
        text->Outdent();
        text->WritelnCloseElement();
        text->CloseXML();
        throw;
    }
    text->Outdent();
    text->WritelnCloseElement();
    text->CloseXML();
    return stream;
}

std::string TXMLSummaryGenerator::GenerateSummary(TSummaryVerbosity verbosity, ISummarySource* source) {
    Rtl::TOwned<Rtl::TStringStream> buffer(Rtl::NewOwned<Rtl::TStringStream>());
    GenerateSummary(verbosity, source, buffer.get());
    return buffer->DataString();
}

namespace {
// Constructing these globals registers both classes and the alias during static initialization,
// with no explicit call.
const Rtl::TClassRegistrar RegisterGeneratorClass(TXMLSummaryGenerator::StaticClass());
const Rtl::TClassAliasRegistrar RegisterGeneratorAlias(TXMLSummaryGenerator::StaticClass(), "SummaryGenerator");
const Rtl::TClassRegistrar RegisterFunctionsClass(TExpModelFunctions::StaticClass());
} // namespace

} // namespace BaseModel
