#include "service/workbench/commands/CompIdXML.h"

#include "platform/rtl/Packages.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <mutex>
#include <set>

namespace CommandWorkbench {

const std::array<TCompIdXMLRec, 12> CompIdToXMLMap{{
    {1, "CtrlBlockThermoCyclerSpecification.xml", "CtrlCommonSpecification.xml"},
    {2, "CtrlDcMotorsSpecification.xml", "CtrlCommonSpecification.xml"},
    {3, "CtrlDetectionControlSpecification.xml", "CtrlCommonSpecification.xml"},
    {4, "CtrlRawdataReductionSpecification.xml", "CtrlCommonSpecification.xml"},
    {100, "FoRunSequencerSpecification.xml", ""},
    {101, "FoBlockThermoCyclerSpecification.xml", ""},
    {104, "FoLampSpecification.xml", ""},
    {110, "FoLoadingSpecification.xml", ""},
    {102, "FoDetectionSpecification.xml", ""},
    {120, "FoScannerSpecification.xml", ""},
    {201, "FoDataServerSpecification.xml", ""},
    {202, "FoResourceServerSpecification.xml", ""},
}};

namespace {

const TCompIdXMLRec* Row(std::int32_t compId) {
    for (const TCompIdXMLRec& r : CompIdToXMLMap)
        if (r.CompId == compId) return &r;
    return nullptr;
}

std::mutex gFolderLock;
std::string gFolder; // empty: the program's folder

struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct TContextFree {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct TResultFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};

// The first node the expression selects, with the names and texts bound as variables rather than written into
// the expression, so that no quote in them can change the query.
xmlNode* First(xmlXPathContext* ctx, xmlNode* at, const char* expr, const char* var, const std::string& value,
               std::unique_ptr<xmlXPathObject, TResultFree>& keep) {
    ctx->node = at;
    xmlXPathRegisterVariable(ctx, BAD_CAST var, xmlXPathNewString(BAD_CAST value.c_str()));
    keep.reset(xmlXPathEvalExpression(BAD_CAST expr, ctx));
    if (!keep || keep->type != XPATH_NODESET || !keep->nodesetval || keep->nodesetval->nodeNr == 0) return nullptr;
    return keep->nodesetval->nodeTab[0];
}

void TakeAttribute(xmlNode* node, const char* name, std::string& out) {
    if (xmlChar* v = xmlGetProp(node, BAD_CAST name)) {
        out = reinterpret_cast<const char*>(v);
        xmlFree(v);
    }
}

} // namespace

std::string GetSpecFileName(std::int32_t compId) {
    const TCompIdXMLRec* r = Row(compId);
    return r ? r->SpecFile : "";
}

std::string GetBaseSpecFileName(std::int32_t compId) {
    const TCompIdXMLRec* r = Row(compId);
    return r ? r->BaseSpecFile : "";
}

std::string SpecificationFolder() {
    std::lock_guard<std::mutex> g(gFolderLock);
    return gFolder.empty() ? Rtl::ProgramFolder() : gFolder;
}

void SetSpecificationFolder(const std::string& folder) {
    std::lock_guard<std::mutex> g(gFolderLock);
    gFolder = folder;
}

void GetDescriptionsFor(std::int32_t compId, std::int32_t commandNr, const std::string& paramName,
                        std::string& commandDescription, std::string& unit, std::string& defaultValue,
                        std::string& paramDescription) {
    const std::string folder = SpecificationFolder();
    std::set<std::string> read;
    std::string file = GetSpecFileName(compId);
    do {
        read.insert(file);
        std::unique_ptr<xmlDoc, TDocFree> doc(
            file.empty() ? nullptr
                         : xmlReadFile((folder + "/" + file).c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                                 XML_PARSE_NOWARNING));
        if (!doc) throw ECommandSpecification("Loading " + file + " failed!");
        std::unique_ptr<xmlXPathContext, TContextFree> ctx(xmlXPathNewContext(doc.get()));
        std::unique_ptr<xmlXPathObject, TResultFree> command, param, base;
        xmlNode* found = First(ctx.get(), reinterpret_cast<xmlNode*>(doc.get()), "*/Command[@id=$id]", "id",
                               std::to_string(commandNr), command);
        if (found) {
            TakeAttribute(found, "description", commandDescription);
            if (xmlNode* p = First(ctx.get(), found, "CommandParameterList/*[@name=$name]", "name", paramName, param)) {
                TakeAttribute(p, "unit", unit);
                TakeAttribute(p, "default", defaultValue);
                TakeAttribute(p, "description", paramDescription);
            }
            return;
        }
        std::string next;
        if (xmlNode* root = xmlDocGetRootElement(doc.get())) TakeAttribute(root, "baseClassSpecification", next);
        file = next;
    } while (!file.empty() && !read.count(file));
}

} // namespace CommandWorkbench
