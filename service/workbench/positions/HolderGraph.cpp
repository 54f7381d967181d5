/*
 * Turns two XML files into a tree of holders and sub-positions. MakeHolderGraph takes the starting
 * holders of a parameter from the command's specification, or from the base specification when the
 * first yields none, then loads the layout and lets BuildGraph grow a branch from each. Names are
 * the link throughout: every carried holder is looked up again in the layout by its name. The
 * nodes used on the way point into the document held by FLayout, which must therefore stay loaded
 * until the recursion ends. An unknown holder is reported in a message box and skipped, while a
 * missing layout or a bad number raises EHolderGraph.
 */
#include "service/workbench/positions/HolderGraph.h"

#include "foundation/base/objects/QblForms.h"
#include "platform/rtl/SysUtils.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/workbench/commands/CompIdXML.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>

namespace CommandWorkbench {

namespace {

// libxml2 allocates these objects itself, so each needs the library's matching free function
// instead of delete.
struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct TContextFree {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct TResultFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocFree>;
using TResult = std::unique_ptr<xmlXPathObject, TResultFree>;

// Gives null both for a file that cannot be read and for one that is not well-formed. The flags
// silence the parser's own messages and forbid network access, so reporting is left to the caller.
TDoc LoadXml(const std::string& file) {
    return TDoc(xmlReadFile((SpecificationFolder() + "/" + file).c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

void MessageBox(const std::string& text) {
    namespace QF = BaseRuntime::QblForms;
    QF::FormHost().MessageDialog(text, QF::TMsgDlgType::Error, QF::mbOK, -1, -1, nullptr);
}

// An absent attribute gives nullopt, one that is present but empty gives an empty text. xmlGetProp
// returns a copy the caller owns, hence the xmlFree once the text is taken over.
std::optional<std::string> Attribute(xmlNode* node, const char* name) {
    xmlChar* v = xmlGetProp(node, BAD_CAST name);
    if (!v) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return text;
}

std::string ElementName(xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// The nodes the expression selects from `at`, the texts bound as variables $a and $b rather than written into
// the expression, so that no quote in a name can change the query.
std::vector<xmlNode*> Select(xmlDoc* doc, xmlNode* at, const char* expr, const std::string& a = {},
                             const std::string& b = {}) {
    std::unique_ptr<xmlXPathContext, TContextFree> ctx(xmlXPathNewContext(doc));
    // Relative expressions start at this node: the document for a search of the whole file, or one
    // element for its own lists.
    ctx->node = at;
    // The context takes over the new string objects and frees them along with itself. Both
    // variables are set even if the expression uses only one or none.
    xmlXPathRegisterVariable(ctx.get(), BAD_CAST "a", xmlXPathNewString(BAD_CAST a.c_str()));
    xmlXPathRegisterVariable(ctx.get(), BAD_CAST "b", xmlXPathNewString(BAD_CAST b.c_str()));
    TResult result(xmlXPathEvalExpression(BAD_CAST expr, ctx.get()));
    std::vector<xmlNode*> nodes;
    // An empty result may come with no node set at all, so both pointers are checked. Freeing the
    // result leaves the nodes alone; they belong to the document and are valid only as long as it
    // is.
    if (result && result->type == XPATH_NODESET && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) nodes.push_back(result->nodesetval->nodeTab[i]);
    return nodes;
}

// Skips the text and comment nodes that libxml2 keeps between the elements, such as indentation.
std::vector<xmlNode*> ChildElements(xmlNode* node) {
    std::vector<xmlNode*> children;
    for (xmlNode* c = node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) children.push_back(c);
    return children;
}

std::vector<std::string> AllowedNames(xmlNode* node) {
    std::vector<std::string> names;
    for (xmlNode* c : ChildElements(node))
        if (ElementName(c) == "AllowedSubPosition")
            if (auto name = Attribute(c, "name")) names.push_back(*name);
    return names;
}

} // namespace

// The layout document and its name, for one operation.
struct THolderGraphFactory::TLayout {
    TDoc Doc;
    std::string Url;

    // The decimal value of the attribute; a missing or malformed one is a defect of the layout file, reported
    // with the element it belongs to.
    std::int32_t Number(xmlNode* node, const char* attribute) const {
        const auto text = Attribute(node, attribute);
        std::int32_t value = 0;
        if (!text || !Rtl::TryStrToInt(*text, value)) {
            const auto name = Attribute(node, "name");
            throw EHolderGraph(Url + ": the element " + ElementName(node) + (name ? " '" + *name + "'" : "") +
                               " in line " + std::to_string(xmlGetLineNo(node)) +
                               (text ? " has no decimal " : " has no ") + attribute + (text ? " ('" + *text + "')." : "."));
        }
        return value;
    }
};

// ---- TPosPara

const Rtl::TPropertyTable& TPosPara::PublishedProperties() {
    // Built once, on the first call, and shared by all instances afterwards.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TPosPara>().Property("PosPara", &TPosPara::PosPara).Build();
    return table;
}

// ---- holders

THolder::THolder(std::string name, std::int32_t id, std::int32_t maxVolume)
    : FName(std::move(name)), FId(id), FMaxVolume(maxVolume) {}
THolder::~THolder() = default;

// Meaningful only where RequiresVolume() holds. With a maximum of 50, "0" and "50" pass and "51"
// raises the range alarm; with a maximum of 0 only zero passes. Text that is no integer raises an
// alarm with the conversion error's own message.
bool THolder::IsVolumeValid(const std::string& volume) const {
    using namespace ServiceDefinitions;
    auto alarm = [](const std::string& text) {
        // Without a framework instance no alarm is raised, but the volume is still refused.
        if (auto* framework = TApplicationFrameworkServiceInterface::GetInstance())
            framework->RaiseAlarm(0, TAlarmAction{actShowAdditionalText}, "THolder", {}, text);
    };
    std::int32_t value = 0;
    try {
        value = Rtl::StrToInt(volume);
    } catch (const Rtl::EConvertError& e) {
        alarm(e.Message());
        return false;
    }
    if (value >= 0 && value <= FMaxVolume) return true;
    alarm("Volume must be between 0 and " + std::to_string(FMaxVolume) + ".");
    return false;
}

void TCompositeHolder::AddHolder(std::unique_ptr<THolder> holder) {
    if (holder) FHolders.push_back(std::move(holder));
}
void TCompositeHolder::AddSubPos(std::unique_ptr<THolder> subPos) {
    if (subPos) FSubPositions.push_back(std::move(subPos));
}

THolder* TCompositeHolder::FirstHolder() const { return FHolders.empty() ? nullptr : FHolders.front().get(); }

namespace {
// Replaces the previous content of names, so index i in the result is the name of entry i in the
// list.
void Names(const std::vector<std::unique_ptr<THolder>>& list, std::vector<std::string>& names) {
    names.clear();
    for (const auto& h : list) names.push_back(h->GetName());
}
// The first match in insertion order wins if names or ids repeat. Only this one list is searched,
// not the levels below, and the returned pointer stays owned by the list.
template <class Pred> THolder* Find(const std::vector<std::unique_ptr<THolder>>& list, Pred pred) {
    for (const auto& h : list)
        if (pred(*h)) return h.get();
    return nullptr;
}
} // namespace

void TCompositeHolder::AssignHolderNamesTo(std::vector<std::string>& names) const { Names(FHolders, names); }
void TCompositeHolder::AssignSubPosNamesTo(std::vector<std::string>& names) const { Names(FSubPositions, names); }
THolder* TCompositeHolder::GetHolderForName(const std::string& name) const {
    return Find(FHolders, [&](const THolder& h) { return h.GetName() == name; });
}
THolder* TCompositeHolder::GetHolderForId(std::int32_t id) const {
    return Find(FHolders, [&](const THolder& h) { return h.GetId() == id; });
}
THolder* TCompositeHolder::GetSubPosForName(const std::string& name) const {
    return Find(FSubPositions, [&](const THolder& h) { return h.GetName() == name; });
}
THolder* TCompositeHolder::GetSubPosForId(std::int32_t id) const {
    return Find(FSubPositions, [&](const THolder& h) { return h.GetId() == id; });
}

// ---- the factory

THolderGraphFactory::THolderGraphFactory() { xmlInitParser(); }
// Defined here because the unique_ptr to TLayout can be destroyed only where TLayout is a complete
// type.
THolderGraphFactory::~THolderGraphFactory() = default;

// FLayout is replaced only after the document has loaded, so a failure leaves the earlier state
// untouched.
void THolderGraphFactory::GetInstrumentLayout() {
    TDoc doc = LoadXml(LayoutFileName);
    if (!doc) throw EHolderGraph("Could not load file " + std::string(LayoutFileName) + ".");
    FLayout = std::make_unique<TLayout>();
    FLayout->Doc = std::move(doc);
    FLayout->Url = LayoutFileName;
}

std::optional<std::vector<TPositionNode>> THolderGraphFactory::GetAllPositionsFor(const std::string& specFile,
                                                                                  const std::string& commandName,
                                                                                  const std::string& paraName) {
    Rtl::Assert(!specFile.empty(), "Specification file name is empty.", "HolderGraph");
    Rtl::Assert(!commandName.empty(), "Command name is empty.", "HolderGraph");
    Rtl::Assert(!paraName.empty(), "Position parameter name is empty.", "HolderGraph");
    TDoc doc = LoadXml(specFile);
    if (!doc) {
        MessageBox("Loading " + specFile + " failed!");
        return std::nullopt;
    }
    // Read from the document node, the path is root element, command named $a, any one element
    // below it, PositionParameter named $b, then its Position children. The first star is the root
    // element, so a command must be its direct child.
    const auto nodes = Select(doc.get(), reinterpret_cast<xmlNode*>(doc.get()),
                              "*/*[@name=$a]/*/PositionParameter[@name=$b]/Position", commandName, paraName);
    // No match gives the same result as a file that failed to load, but without a message box, so
    // the caller can go on to the base file.
    if (nodes.empty()) return std::nullopt;
    std::vector<TPositionNode> positions;
    for (xmlNode* n : nodes) positions.push_back({Attribute(n, "name"), AllowedNames(n)});
    return positions;
}

std::unique_ptr<TCompositeHolder> THolderGraphFactory::MakeHolderGraph(std::int32_t componentId,
                                                                       const std::string& commandName,
                                                                       const std::string& paraName) {
    auto root = std::make_unique<TCompositeHolder>("Positions", -1, -1);
    const std::string specFile = GetSpecFileName(componentId), baseFile = GetBaseSpecFileName(componentId);
    auto positions = GetAllPositionsFor(specFile, commandName, paraName);
    // The base file is a fallback and is never merged: one starting holder found in the first file
    // is enough to leave the base file unread.
    if (!positions && !baseFile.empty()) positions = GetAllPositionsFor(baseFile, commandName, paraName);
    if (!positions)
        throw EHolderGraph("No position found for cmd: " + commandName + ", pos para: " + paraName + " in file(s) " +
                           specFile + " " + baseFile + " !");
    GetInstrumentLayout();
    // The layout is released on success and on failure alike. The finished graph does not need it,
    // since the holders keep their own names, ids and volumes.
    try {
        for (const TPositionNode& p : *positions) {
            Rtl::Assert(p.Name.has_value(), "Position name is nil.", "HolderGraph");
            BuildGraph(*root, *p.Name, p.AllowedSubPositions, nullptr, true);
        }
    } catch (...) {
        FLayout.reset();
        throw;
    }
    FLayout.reset();
    return root;
}

void THolderGraphFactory::BuildGraph(TCompositeHolder& root, const std::string& holderName,
                                     const std::vector<std::string>& allowed, TCompositeHolder* parent,
                                     bool topLevel) {
    std::vector<std::string> path;
    BuildGraph(root, holderName, allowed, parent, topLevel, path);
}

void THolderGraphFactory::BuildGraph(TCompositeHolder& root, const std::string& holderName,
                                     const std::vector<std::string>& allowed, TCompositeHolder* parent, bool topLevel,
                                     std::vector<std::string>& path) {
    if (!FLayout) GetInstrumentLayout();
    // Stops cycles: if A carries B and B carries A, the second A is met with the path A, B and is
    // left out.
    if (std::find(path.begin(), path.end(), holderName) != path.end()) return;
    xmlDoc* doc = FLayout->Doc.get();
    // Holders sit two levels below the root element, inside a group element of any name. If
    // several share the name, the first is used.
    const auto found = Select(doc, reinterpret_cast<xmlNode*>(doc), "*/*/*[@name=$a]", holderName);
    if (found.empty()) {
        MessageBox("Could not find '" + holderName + "' in " + FLayout->Url + " !");
        return;
    }
    xmlNode* element = found.front();
    const bool liquid = ElementName(element) == "LiquidContainer";
    auto holder = std::make_unique<TCompositeHolder>(holderName, FLayout->Number(element, "id"), -1);
    for (xmlNode* sub : Select(doc, element, "SubPositionList/*")) {
        const auto name = Attribute(sub, "name");
        const std::string kind = ElementName(sub);
        // With a restriction in place, a sub-position without a name is dropped as well. A
        // PositionRange is judged by its own name, not by the numbers it covers, so it is taken
        // whole or not at all.
        if (!allowed.empty() && (!name || std::find(allowed.begin(), allowed.end(), *name) == allowed.end()))
            continue;
        if (kind == "PositionRange") {
            const std::int32_t first = FLayout->Number(sub, "min"), last = FLayout->Number(sub, "max");
            // min 1 and max 3 give the sub-positions "1", "2" and "3", with ids equal to their
            // names; min above max gives none. The counter is 64 bits wide so that the loop also
            // ends when max is the largest 32-bit value.
            for (std::int64_t n = first; n <= last; ++n)
                holder->AddSubPos(std::make_unique<TCompositeHolder>(std::to_string(n), std::int32_t(n), -1));
        } else {
            const std::int32_t id = FLayout->Number(sub, "id");
            // A LiquidPosition brings its own limit. Any other sub-position of a LiquidContainer
            // gets 0, a volume that is required but fixed, and elsewhere -1 means no volume at
            // all.
            const std::int32_t maxVolume =
                kind == "LiquidPosition" ? FLayout->Number(sub, "maxVolume") : (liquid ? 0 : -1);
            holder->AddSubPos(std::make_unique<TCompositeHolder>(name.value_or(""), id, maxVolume));
        }
    }
    // Taken before the move below, because the carried holders need this one as their parent after
    // the tree has become its owner.
    TCompositeHolder* added = holder.get();
    if (topLevel) root.AddHolder(std::move(holder));
    else if (parent) parent->AddHolder(std::move(holder));
    else return;
    // The path holds only the ancestors of the current holder, and the pop below restores it for
    // the siblings. So if B and C both carry D, D appears under each of them.
    path.push_back(holderName);
    // The entry in HolderList only names the carried holder and may restrict its sub-positions.
    // That restriction applies to this one holder; deeper levels bring their own.
    for (xmlNode* carried : Select(doc, element, "HolderList/*"))
        if (auto name = Attribute(carried, "name")) BuildGraph(root, *name, AllowedNames(carried), added, false, path);
    path.pop_back();
}

// Walks the numbers level by level: a LiquidContainer takes three (holder, sub-position, volume),
// any other holder two. If 10 is a LiquidContainer and 20 is not, the numbers 10, 1, 50, 20, 3
// give the indexes "0" and "3".
std::vector<std::string> THolderGraphFactory::MakeNoneSubpositionList(const std::vector<std::string>& numbers) {
    GetInstrumentLayout();
    std::vector<std::string> indexes;
    xmlDoc* doc = FLayout->Doc.get();
    for (std::size_t i = 0; i < numbers.size();) {
        // The id is compared as text, so "07" does not find a holder with id "7".
        const auto found = Select(doc, reinterpret_cast<xmlNode*>(doc), "*/*/*[@id=$a]", numbers[i]);
        if (found.empty()) {
            MessageBox("Could not find holder id '" + numbers[i] + "' in " + FLayout->Url + " !");
            // Without the element its length is unknown, so the next holder id cannot be located.
            // The indexes found so far are still returned.
            break;
        }
        indexes.push_back(std::to_string(i));
        i += ElementName(found.front()) == "LiquidContainer" ? 3 : 2;
    }
    FLayout.reset();
    return indexes;
}

} // namespace CommandWorkbench
