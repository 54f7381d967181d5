// Unit tcXML: search paths, their descriptors, the searches and path bundles.

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/time/tcVersion.h"
#include "foundation/util/xml/tcXML.h"
#include "foundation/util/xml/tcXMLTree.h"
#include "foundation/util/xml/xmlError.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <vector>

namespace BaseRuntime {

using namespace xmltree;

namespace {

// One step of a path. Each part is present or absent.
struct TStep {
    // Presence is kept in bits apart from the texts, because an empty text can be a real
    // constraint: a step with AttrValue present but empty asks for an empty attribute value, while
    // one without the bit does not look at values.
    enum : std::uint8_t { HasTag = 1, HasAttrName = 2, HasAttrValue = 4 };
    std::string Tag, AttrName, AttrValue;
    std::uint8_t Flags = 0;
    bool Has(std::uint8_t f) const { return (Flags & f) != 0; }
};

// Answers for one part of a step. Value and presence are fixed at construction, so the item does
// not depend on the entry that made it.
class TxmlPathEntryItem final : public Rtl::TInterfacedObject, public IxmlPathEntryItem {
    TN_CLASS(TxmlPathEntryItem, Rtl::TInterfacedObject)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxmlPathEntryItem(std::string value, bool present) : FValue(std::move(value)), FPresent(present) {}
    std::string GetValue() override { return FPresent ? FValue : std::string(); }
    bool GetIsAny() override { return !FPresent; }

private:
    std::string FValue;
    bool FPresent;
};

class TxmlPathEntry final : public Rtl::TInterfacedObject, public IxmlPathEntry {
    TN_CLASS(TxmlPathEntry, Rtl::TInterfacedObject, IxmlPathEntry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The step is copied, so an entry stays usable after the path it came from is gone.
    explicit TxmlPathEntry(const TStep& step) : FStep(step) {}
    Rtl::Intf<IxmlPathEntryItem> GetAttrName() override { return Item(FStep.AttrName, TStep::HasAttrName); }
    Rtl::Intf<IxmlPathEntryItem> GetAttrValue() override { return Item(FStep.AttrValue, TStep::HasAttrValue); }
    Rtl::Intf<IxmlPathEntryItem> GetTagName() override { return Item(FStep.Tag, TStep::HasTag); }

private:
    // Makes a new item for each call and derives its presence from the step's flag, not from
    // whether the text is empty.
    Rtl::Intf<IxmlPathEntryItem> Item(const std::string& value, std::uint8_t flag) {
        return Rtl::Intf<IxmlPathEntryItem>(Rtl::New<TxmlPathEntryItem>(value, FStep.Has(flag)));
    }
    TStep FStep;
};

// Declared ahead because StepsOf needs it while TxmlPath, which it casts to, is defined further
// down.
const std::vector<TStep>* OwnStepsOf(IxmlPath* path);

// The steps of any path, read through its interface (a path of ours hands its steps over directly: a search runs
// once per request and the interface walk made three objects per step).
std::vector<TStep> StepsOf(IxmlPath* path) {
    std::vector<TStep> steps;
    if (!path) return steps;
    // The steps are returned as a copy, so the caller's list does not depend on the path staying
    // alive.
    if (const std::vector<TStep>* own = OwnStepsOf(path)) return *own;
    auto entries = path->GetEntries();
    if (!entries) return steps;
    const std::int32_t n = entries->GetSize();
    for (std::int32_t i = 0; i < n; ++i) {
        auto entry = Rtl::Supports<IxmlPathEntry>(entries->GetItems(i));
        TStep s;
        if (entry) {
            auto tag = entry->GetTagName(), name = entry->GetAttrName(), value = entry->GetAttrValue();
            if (tag && !tag->GetIsAny()) {
                s.Tag = tag->GetValue();
                s.Flags |= TStep::HasTag;
            }
            if (name && !name->GetIsAny()) {
                s.AttrName = name->GetValue();
                s.Flags |= TStep::HasAttrName;
            }
            if (value && !value->GetIsAny()) {
                s.AttrValue = value->GetValue();
                s.Flags |= TStep::HasAttrValue;
            }
        }
        // An item that is no IxmlPathEntry still adds a step, one without flags. The number of
        // steps is kept, and since Matches refuses such a step the path finds nothing instead of
        // matching a shorter chain.
        steps.push_back(std::move(s));
    }
    return steps;
}

// Algorithm of the step match: a step without constraint never matches; the document node never does.
bool Matches(TxmlNode& doc, const TStep& s, TxmlElem* e) {
    if (s.Flags == 0 || e->IsDocument) return false;
    // The cheap tag comparison comes first, so attributes are fetched only for elements whose tag
    // fits and only when the step asks about them.
    if (s.Has(TStep::HasTag) && e->Tag != s.Tag) return false;
    if (!s.Has(TStep::HasAttrName) && !s.Has(TStep::HasAttrValue)) return true;
    auto a = doc.AttributesOf(e);
    if (s.Has(TStep::HasAttrName)) {
        // Presence is tested separately because GetValue gives an empty text for an absent name;
        // without this test a step asking for an empty value would match elements that lack the
        // attribute.
        if (!a->HasName(s.AttrName)) return false;
        return !s.Has(TStep::HasAttrValue) || a->GetValue(s.AttrName) == s.AttrValue;
    }
    // With a value but no name in the step, one attribute of whatever name carrying that value is
    // enough.
    const TtcStringArray names = a->GetNames();
    for (const std::string& name : names)
        if (a->GetValue(name) == s.AttrValue) return true;
    return false;
}

using TAdd = std::function<void(TxmlElem*)>;

// Chains that begin at E with step 0 and go down one generation per step; the end of each complete chain is
// added (with LeafOnly, only ends without child elements).
void MatchChainsFrom(TxmlNode& doc, const std::vector<TStep>& steps, TxmlElem* e, bool leafOnly, const TAdd& add) {
    // An element still to be tested, with the index of the step it has to match.
    struct Task {
        TxmlElem* E;
        std::size_t D;
    };
    // The stack replaces recursion. Steps must not be empty, as steps[0] is read at once;
    // SearchSteps returns early for an empty list, and a bundle indexes only entries that have a
    // first step.
    std::vector<Task> stack{{e, 0}};
    while (!stack.empty()) {
        const Task t = stack.back();
        stack.pop_back();
        if (!Matches(doc, steps[t.D], t.E)) continue;
        if (t.D + 1 == steps.size()) {
            // The last step has matched, so the chain is complete and is not followed further
            // down, even when the leaf condition rejects its end.
            if (!leafOnly || t.E->Simple) add(t.E);
            continue;
        }
        // Children are pushed last to first so that the first is popped first. With steps a, b on
        // <a><b/><c/><b/></a>, the first b is added before the second.
        for (auto it = t.E->Children.rbegin(); it != t.E->Children.rend(); ++it) stack.push_back({*it, t.D + 1});
    }
}

// Searches from Start. Any alignment: every element at or below Start that ends a chain of elements (each the
// child of the one before) matching the steps, once each, in document order.
void SearchSteps(TxmlNode& doc, const std::vector<TStep>& steps, TxmlPathAlignment alignment, TxmlElem* start,
                 const TAdd& add) {
    const std::size_t n = steps.size();
    // A path without steps finds nothing; the code below relies on at least one step, for instance
    // when it sets Reached[0].
    if (n == 0) return;
    switch (alignment) {
    case xpaAny: {
        // Which steps each element can stand at: step 0 always, step d + 1 when its parent stood at d and
        // matched it. Worked out once per element (the plain recursion revisits elements once per chain, which
        // grows exponentially with the depth of a matching chain).
        struct Frame {
            // Reached[d] says that E may be tested against step d, because its ancestors have
            // already matched the steps before d.
            TxmlElem* E;
            std::vector<bool> Reached;
        };
        std::vector<Frame> stack;
        stack.push_back({start, std::vector<bool>(n, false)});
        // Nothing above the start is looked at, so the start can stand only at the first step and
        // whole chains lie at or below it.
        stack.back().Reached[0] = true;
        while (!stack.empty()) {
            Frame f = std::move(stack.back());
            stack.pop_back();
            std::vector<bool> next(n, false);
            // A chain may begin at each element, whether or not its parent matched anything.
            next[0] = true;
            for (std::size_t d = 0; d < n; ++d) {
                if (!f.Reached[d] || !Matches(doc, steps[d], f.E)) continue;
                // Only the last index adds, so an element is added at most once. Steps a, a on
                // <a><a><a/></a></a>: the outer a matches step 0 and opens step 1 for its child,
                // the middle a matches both steps and is added, and so is the inner a, giving two
                // results.
                if (d + 1 == n)
                    add(f.E);
                else
                    next[d + 1] = true;
            }
            // Each child gets its own copy of next. The reversed push makes the stack deliver
            // elements in document order.
            for (auto it = f.E->Children.rbegin(); it != f.E->Children.rend(); ++it) stack.push_back({*it, next});
        }
        return;
    }
    case xpaRoot: {
        // A chain with root alignment may begin only at a top-level element, so a search started
        // at a deeper element finds nothing.
        auto fromTop = [&](TxmlElem* e) {
            if (e->Parent && e->Parent->IsDocument) MatchChainsFrom(doc, steps, e, false, add);
        };
        if (start->IsDocument) {
            for (TxmlElem* c : start->Children) fromTop(c);
        } else {
            fromTop(start);
        }
        return;
    }
    case xpaLeaf:
        // Always the whole document, whatever the start.
        for (TxmlElem* leaf : doc.Leaves()) {
            TxmlElem* e = leaf;
            bool ok = true;
            // Walks upwards from the leaf with the last step first. For steps a, b and a leaf b
            // inside a, d = 1 tests b and d = 0 tests its parent a. The test d-- > 0 ends the loop
            // after index 0 without wrapping the unsigned counter.
            for (std::size_t d = n; d-- > 0;) {
                // Arriving at the document node with steps left over means that the leaf lies too
                // shallow for the path.
                if (!e || e->IsDocument || !Matches(doc, steps[d], e)) {
                    ok = false;
                    break;
                }
                e = e->Parent;
            }
            if (ok) add(leaf);
        }
        return;
    }
    // Each case returns, so this is reached only for an alignment outside the three known values,
    // such as one given by another implementation of IxmlPath.
    throw EtcXML("TxmlNode.SearchForPath: CRITICAL PROGRAM ERROR: lPath.Alignment has unknown value. Ord()=" +
                 Rtl::IntToStr(static_cast<int>(alignment)) + "; id=EC99021A-D782-418F-8EF6-F3C2B56EC86F");
}

// ---- Paths

const char* AlignmentWord(TxmlPathAlignment a) {
    // These words must stay the ones ReadDescriptorForm accepts, or the text from GetAsXML could
    // not be read back.
    switch (a) {
    case xpaAny: return "any";
    case xpaRoot: return "root";
    case xpaLeaf: return "leaf";
    }
    return "any";
}

// A path read from a descriptor. It starts invalid with no steps, Read fills it once, and the
// interface offers no way to change it afterwards. Steps and validity are set together at the end
// of Read, so a failed read shows no partial steps.
class TxmlPath final : public Rtl::TInterfacedObject, public IxmlPath {
    TN_CLASS(TxmlPath, Rtl::TInterfacedObject, IxmlPath)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxmlPath() : FError(CoxmlError::CreateInstance(W_XML_Empty, "", "")) {}

    TxmlPathAlignment GetAlignment() override { return FAlignment; }
    std::string GetAsXML() override {
        // Names and values are parallel lists and must grow together, since BuildAttributes
        // asserts equal lengths.
        std::vector<std::string> names{"version", "alignment", "source"};
        std::vector<std::string> values{"1.0", AlignmentWord(FAlignment),
                                        FValueLocation == xpsAttribute ? "attribute" : "node"};
        // Written only for an attribute source, because ReadDescriptorForm refuses the "attribute"
        // attribute with any other source.
        if (FValueLocation == xpsAttribute) {
            names.push_back("attribute");
            values.push_back(FAttribute);
        }
        std::string r = tcXML::OpenTag("path", names, values);
        for (const TStep& s : FSteps) {
            r += tcXML::OpenTag("node");
            // Only parts that are present are written. A present but empty part becomes an empty
            // tag such as <AttrValue/>, which ReadSteps takes as present again, so it stays
            // distinct from an absent one.
            if (s.Has(TStep::HasTag)) r += tcXML::BuildXMLStr("TagName", s.Tag);
            if (s.Has(TStep::HasAttrName)) r += tcXML::BuildXMLStr("AttrName", s.AttrName);
            if (s.Has(TStep::HasAttrValue)) r += tcXML::BuildXMLStr("AttrValue", s.AttrValue);
            r += tcXML::CloseTag("node");
        }
        return r + tcXML::CloseTag("path");
    }
    Rtl::Intf<ItcError> GetError() override { return FError; }
    bool GetIsValid() override { return FValid; }
    std::string GetAttribute() override { return FAttribute; }
    TxmlPathValueLocation GetValueLocation() override { return FValueLocation; }
    Rtl::Intf<ItcInterfaceContainer> GetEntries() override {
        auto entries = CotcInterfaceContainer::CreateInstance();
        for (const TStep& s : FSteps) {
            Rtl::Intf<IxmlPathEntry> e(Rtl::New<TxmlPathEntry>(s));
            entries->Append(e.get(), true);
        }
        return entries;
    }

    const std::vector<TStep>& Steps() const { return FSteps; }

    void Read(const std::string& descriptor) {
        // Parsing with noRaise turns a syntax error into the error record, which the path then
        // takes over as its own.
        auto doc = CoxmlRoot::CreateInstance(descriptor, true);
        FError = doc->GetError();
        if (FError->GetSeverity() >= esWarning) return;
        std::vector<TStep> steps;
        // FindUnique gives a reader on none when there is no "path" element and also when there
        // are several; both cases go on to the older form.
        auto path = doc->GetReader()->FindUnique("path");
        if (path->GetIsValid()) {
            if (!ReadDescriptorForm(path.get(), steps)) return;
        } else if (!ReadOlderForm(doc.get(), steps)) {
            return;
        }
        // Reached only when the whole descriptor was accepted. Until here the steps are collected
        // in a local list, so no early return can leave some of them in the path.
        FSteps = std::move(steps);
        FValid = true;
        FError = CoxmlError::CreateInstance(S_XML_Parsed, "", "");
    }

private:
    // Records the failure and takes back alignment, value location and attribute, which may have
    // been set before the fault was met. It returns false so that a reading method can leave with
    // "return Malformed(...)".
    bool Malformed(const std::string& message, const std::string& id = "") {
        FError = CoxmlError::CreateInstance(E_XML_MalformedPath, message, id);
        FAlignment = xpaAny;
        FValueLocation = xpsNode;
        FAttribute.clear();
        return false;
    }

    bool ReadDescriptorForm(IxmlReader* path, std::vector<TStep>& steps) {
        // The steps are the "node" elements in document order, which is the order in which they
        // are matched from parent to child.
        auto nodes = path->FindByTag("node");
        if (nodes->GetIsEmpty()) return Malformed("No search path instrutions found.");
        Rtl::Intf<IxmlAttributes> a;
        // Malformed attributes raise EtcXML; it is caught here so that they give an invalid path
        // with a record, not an exception to the caller.
        try {
            a = path->GetAttributes();
        } catch (const EtcXML& e) {
            return Malformed(e.Message());
        }
        // Absence must be caught before the comparison: GetValue would give an empty text, which
        // would then be handed on as a version.
        if (!a->HasName("version")) return Malformed("No version information found.");
        const std::string version = a->GetValue("version");
        // A malformed version text raises the version's conversion error.
        auto known = CotcVersion::CreateInstance("1.0");
        if (tcVersion::CompareVersions(known.get(), version, vpReleaseNumber) != vscEqual)
            return Malformed("Unknown version information. Version \"" + version + "\" not supported.");
        if (!a->HasName("alignment")) return Malformed("\"alignment\" attribute does not exist.");
        const std::string alignment = a->GetValue("alignment");
        // The comparison is exact, so "Any" is refused as an illegal value.
        if (alignment == "any")
            FAlignment = xpaAny;
        else if (alignment == "root")
            FAlignment = xpaRoot;
        else if (alignment == "leaf")
            FAlignment = xpaLeaf;
        else
            return Malformed("\"alignment\" attribute does not have a legal value. Bad value=\"" + alignment + "\"");
        // This attribute is optional; without it the location keeps its initial value xpsNode.
        if (a->HasName("source")) {
            const std::string source = a->GetValue("source");
            if (source == "node")
                FValueLocation = xpsNode;
            else if (source == "attribute")
                FValueLocation = xpsAttribute;
            else
                return Malformed("\"source\" attribute does not have a legal value. Bad value=\"" + source + "\"");
        }
        if (FValueLocation == xpsAttribute) {
            // GetValue gives an empty text for an absent attribute too, so this one test covers
            // both missing and blank.
            if (a->GetValue("attribute").empty()) return Malformed("\"attribute\" attribute must not be blank");
            FAttribute = a->GetValue("attribute");
        } else if (a->HasName("attribute")) {
            return Malformed("\"attribute\" attribute must only exist if \"source\" attribute is \"attribute\"");
        }
        return ReadSteps(nodes.get(), steps);
    }

    // Reads descriptors without a single "path" element: each "tag" element is a step, and the
    // alignment comes from an attribute of the first one.
    bool ReadOlderForm(IxmlRoot* doc, std::vector<TStep>& steps) {
        auto tags = doc->FindByTag("tag");
        if (tags->GetIsEmpty()) return true; // valid, no steps
        auto first = tags->GetReaders(0);
        Rtl::Intf<IxmlAttributes> a;
        try {
            a = first->GetAttributes();
        } catch (const EtcXML& e) {
            return Malformed(e.Message());
        }
        // A missing or unreadable "root" attribute counts as false and gives leaf alignment.
        FAlignment = a->GetAsBoolean("root", false) ? xpaRoot : xpaLeaf;
        if (!ReadSteps(tags.get(), steps)) return false;
        // The list cannot be empty here: there is at least one "tag" element, and ReadSteps either
        // adds a step for each or returns false.
        const TStep& last = steps.back();
        // A last step that names an attribute without a value selects the attribute itself. Ending
        // in AttrName x alone, the path gets source "attribute" with x, and its alignment becomes
        // any whatever "root" said.
        if (last.Has(TStep::HasAttrName) && !last.Has(TStep::HasAttrValue)) {
            FAlignment = xpaAny;
            FValueLocation = xpsAttribute;
            FAttribute = last.AttrName;
        }
        return true;
    }

    // Turns each element into one step. Its children may be TagName, AttrName and AttrValue in any
    // order, each at most once and without child elements; the first breach ends the reading
    // through Malformed.
    bool ReadSteps(IxmlVecReader* elements, std::vector<TStep>& steps) {
        const std::int32_t n = elements->GetSize();
        for (std::int32_t i = 0; i < n; ++i) {
            auto step = elements->GetReaders(i);
            TStep s;
            // First sets the reader's cursor back and Next moves it on, so both must be called on
            // the same step reader; the loop ends when a reader on none comes back.
            for (auto child = step->First(); child->GetIsValid(); child = step->Next()) {
                const std::string name = child->GetTagName();
                if (!child->GetIsSimpleNode())
                    return Malformed("Encountered non-simple node \"" + name + "\" while parsing path descriptor.",
                                     child->GetXML());
                std::uint8_t flag;
                std::string* target;
                if (name == "TagName") {
                    flag = TStep::HasTag;
                    target = &s.Tag;
                } else if (name == "AttrName") {
                    flag = TStep::HasAttrName;
                    target = &s.AttrName;
                } else if (name == "AttrValue") {
                    flag = TStep::HasAttrValue;
                    target = &s.AttrValue;
                } else {
                    return Malformed("Encountered unknown tag \"" + name + "\" while parsing path descriptor.",
                                     child->GetXML());
                }
                // The flag shows the repetition even when the first occurrence had an empty text.
                if (s.Has(flag))
                    return Malformed("Encountered duplicate node \"" + name + "\" while parsing path descriptor.",
                                     step->GetXML());
                s.Flags |= flag;
                *target = child->GetValue();
            }
            // An element without parts is refused here, since Matches never accepts a step without
            // flags and the path could not find anything.
            if (s.Flags == 0) return Malformed("No path descriptor found.", step->GetXML());
            steps.push_back(std::move(s));
        }
        return true;
    }

    TxmlPathAlignment FAlignment = xpaAny;
    TxmlPathValueLocation FValueLocation = xpsNode;
    std::string FAttribute;
    std::vector<TStep> FSteps;
    bool FValid = false;
    Rtl::Intf<ItcError> FError;
};

// Gives null for other implementations of IxmlPath, which StepsOf then reads through the
// interface. The pointer is valid only while the path lives.
const std::vector<TStep>* OwnStepsOf(IxmlPath* path) {
    auto* own = dynamic_cast<TxmlPath*>(path);
    return own ? &own->Steps() : nullptr;
}

// ---- Path bundles

std::uint32_t Key(const std::string& tag, const std::string& name, const std::string& value) {
    // The parts are joined without a separator, so "ab" + "c" and "a" + "bc" share a key, and
    // different texts can share a checksum. A key therefore only picks candidates; MatchChainsFrom
    // still compares the real texts.
    const std::string s = tag + name + value;
    return tcUtil::CRC(s.data(), static_cast<std::uint32_t>(s.size()));
}

// Marks entries that cannot be looked up by key. A real checksum may have this value as well; such
// an entry is simply handled like an unindexed one and searched by SearchSteps.
constexpr std::uint32_t NotIndexed = 0xFFFFFFFFu;

// Searches one document for many paths. Add only collects them; Prepare builds entries and key
// index at the next use. Search then visits each element once and looks up its attribute keys, so
// that only paths whose first step may fit are tried there. Paths whose first step lacks tag,
// attribute name or value cannot be found that way and get a search of their own.
class TxmlPathBundle final : public Rtl::TInterfacedObject, public IxmlPathBundle {
    TN_CLASS(TxmlPathBundle, Rtl::TInterfacedObject, IxmlPathBundle)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxmlPathBundle() : FPaths(CotcInterfaceContainer::CreateInstance()) {}

    void Add(IxmlPath* path) override {
        FPaths->Append(path, true);
        // The next call rebuilds all entries with empty lists, so results of an earlier search
        // must be fetched before another path is added.
        FChanged = true;
    }
    std::int32_t GetCount() override {
        Prepare();
        return FPaths->GetSize();
    }
    Rtl::Intf<IxmlVecReader> GetResults(std::int32_t index) override {
        Prepare();
        if (index < 0 || index >= static_cast<std::int32_t>(FEntries.size()))
            throw Rtl::ERangeError("TxmlPathBundle.GetResults: Index \"" + Rtl::IntToStr(index) + "\" out of range.");
        // The list itself is handed out. Search puts new lists into the entries, so one fetched
        // earlier keeps its contents.
        return FEntries[index].Results;
    }
    void Search(IxmlRoot* root) override {
        TxmlNode* doc = xmltree::AsDocument(root);
        Rtl::Assert(doc != nullptr, "TxmlPathBundle.Search: lRoot is not a parse tree root.", "tcXML");
        Prepare();
        // Each search starts from empty lists: the results are those of this document.
        for (auto& entry : FEntries) entry.Results = NewVecReader();

        VisitDepthFirst(doc->DocumentNode(), [&](TxmlElem* e) {
            if (e->IsDocument) return;
            const auto& keys = KeysOf(*doc, e);
            for (std::uint32_t key : keys) {
                // Binary search over the distinct keys, which Prepare leaves in ascending order.
                auto k = std::lower_bound(FKeys.begin(), FKeys.end(), key,
                                          [](const TKeyStart& a, std::uint32_t b) { return a.Key < b; });
                if (k == FKeys.end() || k->Key != key) continue;
                // Entries with equal keys lie side by side in FOrder, so the run starts at First
                // and ends where the key changes. This serves several paths that share the same
                // first step.
                for (std::size_t p = k->First; p < FOrder.size() && FEntries[FOrder[p]].Key == key; ++p) {
                    TEntry& entry = FEntries[FOrder[p]];
                    // With root alignment the chain must begin at a top-level element; the key
                    // says nothing about depth.
                    if (entry.Alignment == xpaRoot && !(e->Parent && e->Parent->IsDocument)) continue;
                    MatchChainsFrom(*doc, entry.Steps, e, entry.Alignment == xpaLeaf, [&](TxmlElem* found) {
                        entry.Results->Append(doc->NewReader(found).get(), true);
                    });
                }
            }
        });
        for (auto& entry : FEntries) {
            // Indexed entries were served in the visit above and would get their matches twice;
            // entries without steps have nothing to search for.
            if (entry.Key != NotIndexed || entry.Steps.empty()) continue;
            SearchSteps(*doc, entry.Steps, entry.Alignment, doc->DocumentNode(),
                        [&](TxmlElem* found) { entry.Results->Append(doc->NewReader(found).get(), true); });
        }
    }

private:
    struct TEntry {
        std::vector<TStep> Steps;
        TxmlPathAlignment Alignment = xpaAny;
        // Stays NotIndexed unless the first step gives tag, attribute name and attribute value
        // together.
        std::uint32_t Key = NotIndexed;
        Rtl::Intf<IxmlVecReader> Results;
    };
    struct TKeyStart {
        std::uint32_t Key;
        std::size_t First;
    };

    void Prepare() {
        if (!FChanged) return;
        FChanged = false;
        FEntries.clear();
        const std::int32_t n = FPaths->GetSize();
        for (std::int32_t i = 0; i < n; ++i) {
            TEntry entry;
            auto path = Rtl::Supports<IxmlPath>(FPaths->GetItems(i));
            if (path) {
                entry.Steps = StepsOf(path.get());
                entry.Alignment = path->GetAlignment();
            }
            if (!entry.Steps.empty()) {
                const TStep& s = entry.Steps[0];
                // Element keys are made from all three parts, so a first step lacking one of them
                // has no key to be compared with.
                if (s.Flags == (TStep::HasTag | TStep::HasAttrName | TStep::HasAttrValue))
                    entry.Key = Key(s.Tag, s.AttrName, s.AttrValue);
            }
            entry.Results = NewVecReader();
            // An entry is added even when it has no steps, so that an index into FEntries remains
            // the order of adding that GetResults promises.
            FEntries.push_back(std::move(entry));
        }
        FOrder.resize(FEntries.size());
        for (std::size_t i = 0; i < FOrder.size(); ++i) FOrder[i] = i;
        // Sorts indexes and leaves FEntries in place. Being stable, it keeps paths of equal key in
        // the order they were added.
        std::stable_sort(FOrder.begin(), FOrder.end(),
                         [&](std::size_t a, std::size_t b) { return FEntries[a].Key < FEntries[b].Key; });
        FKeys.clear();
        for (std::size_t p = 0; p < FOrder.size(); ++p) {
            const std::uint32_t key = FEntries[FOrder[p]].Key;
            // NotIndexed is the largest 32-bit value and so sorts to the end; from the first such
            // entry on there is nothing left to index.
            if (key == NotIndexed) break;
            // Only the first place of each key is noted: keys 5, 5, 9 in FOrder give {5, 0} and
            // {9, 2}.
            if (FKeys.empty() || FKeys.back().Key != key) FKeys.push_back({key, p});
        }
    }

    static const std::vector<std::uint32_t>& KeysOf(TxmlNode& doc, TxmlElem* e) {
        // The keys depend on the element alone, so they are kept in it and serve later searches
        // and other bundles. A separate flag is needed because an element without attributes has
        // an empty list even when the work is done.
        if (!e->HashKeysMade) {
            auto a = doc.AttributesOf(e);
            const TtcStringArray names = a->GetNames();
            for (const std::string& name : names) e->HashKeys.push_back(Key(e->Tag, name, a->GetValue(name)));
            std::sort(e->HashKeys.begin(), e->HashKeys.end());
            e->HashKeysMade = true;
        }
        return e->HashKeys;
    }

    Rtl::Intf<ItcInterfaceContainer> FPaths; // keeps the paths alive
    bool FChanged = false;
    std::vector<TEntry> FEntries;  // in the order the paths were added
    std::vector<std::size_t> FOrder; // entry indexes by key
    std::vector<TKeyStart> FKeys;  // the distinct indexed keys with their first place in FOrder
};

} // namespace

namespace xmltree {
Rtl::Intf<IxmlVecReader> TxmlNode::SearchForPath(IxmlPath* path) {
    auto found = NewVecReader();
    const std::vector<TStep> steps = StepsOf(path);
    // Also covers a null path, for which StepsOf gives no steps; the call to GetAlignment below
    // depends on this return.
    if (steps.empty()) return found;
    SearchSteps(*this, steps, path->GetAlignment(), DocumentNode(),
                [&](TxmlElem* e) { found->Append(NewReader(e).get(), true); });
    return found;
}
} // namespace xmltree

Rtl::Intf<IxmlPath> CoxmlPath::CreateInstance(const std::string& descriptor) {
    // Held by a counted reference before reading, so the object is released if the version text
    // makes Read raise. Other failures still return an object, which the caller checks with
    // GetIsValid.
    Rtl::Intf<TxmlPath> path(Rtl::New<TxmlPath>());
    path->Read(descriptor);
    return Rtl::Intf<IxmlPath>(path.get());
}

Rtl::Intf<IxmlPathBundle> CoxmlPathBundle::CreateInstance() {
    return Rtl::Intf<IxmlPathBundle>(Rtl::New<TxmlPathBundle>());
}

namespace tcXML {

std::string PathAlignmentToStr(TxmlPathAlignment value) {
    // Indexed by the enum value, so the names must keep the order of TxmlPathAlignment.
    static const char* const names[] = {"xpaAny", "xpaRoot", "xpaLeaf"};
    // The underlying type is unsigned, so the upper bound is the only one to test.
    if (value <= xpaLeaf) return names[value];
    return "[invalid TxmlPathAlignment enumerated value; ord=" + Rtl::IntToStr(static_cast<int>(value)) + "]";
}

std::string PathValueLocationToStr(TxmlPathValueLocation value) {
    // As above, the order must follow TxmlPathValueLocation, and a value added to it needs a name
    // here and a new upper bound.
    static const char* const names[] = {"xpsNode", "xpsAttribute"};
    if (value <= xpsAttribute) return names[value];
    return "[invalid TxmlPathValueLocation enumerated value; ord=" + Rtl::IntToStr(static_cast<int>(value)) + "]";
}

} // namespace tcXML
} // namespace BaseRuntime
