#include "persistence/impZDXMLDocHandler_TC.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/SysUtils.h"

#include <cctype>
#include <string_view>

using namespace BaseRuntime;

namespace BaseStore {

TXMLDocument_TC::TXMLDocument_TC(Rtl::TStream* stream) : TXMLDocument(stream) {
    FRoot = CoxmlRoot::CreateInstance(stream, false);
}

Rtl::Intf<IXMLNode> TXMLDocument_TC::FindRootElement() {
    Rtl::Intf<IXMLNode> doc = GetDocument();
    return doc ? doc->FirstChild() : nullptr;
}

Rtl::Intf<IXMLNode> TXMLDocument_TC::GetDocument() { return TXMLNode::Make(FRoot->GetReader().get()); }

TXMLNode::TXMLNode(IxmlReader* node, std::shared_ptr<TXMLSiblings> siblings, std::size_t index)
    : FNode(node), FSiblings(std::move(siblings)), FIndex(index) {}

Rtl::Intf<IXMLNode> TXMLNode::Make(IxmlReader* node, std::shared_ptr<TXMLSiblings> siblings, std::size_t index) {
    if (!node || !node->GetIsValid()) return nullptr;
    return Rtl::Intf<IXMLNode>(Rtl::New<TXMLNode>(node, std::move(siblings), index));
}

namespace {

// White space as the C locale has it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The "name" attribute read straight from the start tag of an element's text, without building its whole
// attribute set (object data looks elements up by name all the time). False when the tag is not in the plain
// double-quoted form, so that the reader's own attribute parsing decides.
bool NameFromStartTag(std::string_view xml, bool& has, std::string& name) {
    has = false;
    bool inQuote = false;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        const char c = xml[i];
        if (c == '\'') return false;
        if (c == '"') {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote) continue;
        if (c == '>') return true;
        if (c == 'n' && i > 0 && IsSpace(xml[i - 1]) && xml.compare(i, 4, "name") == 0) {
            std::size_t j = i + 4;
            while (j < xml.size() && IsSpace(xml[j])) ++j;
            if (j >= xml.size() || xml[j] != '=') continue;
            ++j;
            while (j < xml.size() && IsSpace(xml[j])) ++j;
            if (j >= xml.size() || xml[j] != '"') return false;
            const std::size_t end = xml.find('"', j + 1);
            if (end == std::string::npos) return false;
            name.assign(xml.substr(j + 1, end - j - 1));
            if (name.find('&') != std::string::npos) name = tcUtil::XMLToStr(name);
            has = true;
            return true;
        }
    }
    return false;
}

// Characters of names as the reader's parser reads them.
struct TNameCharacters {
    bool Is[256] = {};
    constexpr TNameCharacters() {
        for (int c = 'A'; c <= 'Z'; ++c) Is[c] = true;
        for (int c = 'a'; c <= 'z'; ++c) Is[c] = true;
        for (int c = '0'; c <= '9'; ++c) Is[c] = true;
        Is[int(':')] = Is[int('_')] = Is[int('-')] = Is[int('.')] = true;
    }
};
constexpr TNameCharacters NameCharacters;
bool IsNameCharacter(char c) { return NameCharacters.Is[static_cast<unsigned char>(c)]; }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The attributes of an element's start tag (from its "<" to its ">") as they stand, without building the whole
// attribute set (objects are read by their "class", "null", "version" and "count" attributes). False when the
// tag is not in the plain form (double quotes, every name once, at most as many attributes as there is room
// for), so that the reader's own attribute parsing decides and reports what is wrong.
template <class TAttribute, std::size_t N>
bool ReadStartTag(std::string_view tag, std::array<TAttribute, N>& out, std::uint8_t& count) {
    count = 0;
    const std::size_t n = tag.size();
    if (n < 2 || tag[0] != '<') return false;
    std::size_t i = 1;
    while (i < n && IsNameCharacter(tag[i])) ++i; // the tag name
    for (;;) {
        while (i < n && IsWhite(tag[i])) ++i;
        if (i >= n) return false;
        if (tag[i] == '>' || tag[i] == '/') return true;
        const std::size_t nameStart = i;
        while (i < n && IsNameCharacter(tag[i])) ++i;
        if (i == nameStart) return false;
        const std::string_view name = tag.substr(nameStart, i - nameStart);
        while (i < n && IsWhite(tag[i])) ++i;
        if (i >= n || tag[i] != '=') return false;
        ++i;
        while (i < n && IsWhite(tag[i])) ++i;
        if (i >= n || tag[i] != '"') return false;
        const std::size_t end = tag.find('"', i + 1);
        if (end == std::string_view::npos || count == N) return false;
        for (std::size_t k = 0; k < count; ++k)
            if (out[k].Name == name) return false; // a name twice: the reader's parsing refuses it
        out[count++] = TAttribute{name, tag.substr(i + 1, end - i - 1)};
        i = end + 1;
    }
}

} // namespace

IxmlReader* TXMLSiblings::NodeAt(std::size_t index) {
    TChild& child = Items[index];
    if (!child.Node) child.Node = Parent->GetChild(static_cast<std::int32_t>(index));
    return child.Node.get();
}

const std::shared_ptr<TXMLSiblings>& TXMLNode::Children() {
    if (FChildren) return FChildren;
    FChildren = std::make_shared<TXMLSiblings>();
    FChildren->Parent = FNode;
    const std::int32_t count = FNode->GetChildCount();
    FChildren->Items.reserve(static_cast<std::size_t>(count));
    // The start tags and contents are read where they stand in the document (the elements' whole texts are not
    // copied); a reader of another kind gives no views, and then every child's reader is made here.
    const std::vector<tcXML::TChildView> views = tcXML::ChildViews(FNode.get());
    const bool viewed = views.size() == static_cast<std::size_t>(count);
    for (std::int32_t i = 0; i < count; ++i) {
        TXMLSiblings::TChild child;
        if (viewed) {
            child.Inner = views[static_cast<std::size_t>(i)].Inner;
            child.HasChildren = views[static_cast<std::size_t>(i)].HasChildren;
            child.HasView = true;
        } else {
            child.Node = FNode->GetChild(i);
            if (!child.Node || !child.Node->GetIsValid()) break;
        }
        FChildren->Items.push_back(std::move(child));
        TXMLSiblings::TChild& added = FChildren->Items.back();
        const std::string_view tag = viewed ? views[static_cast<std::size_t>(i)].StartTag : std::string_view();
        if (tag.empty() || !NameFromStartTag(tag, added.HasName, added.Name)) {
            // Kept: parsed once, the node made for the child later finds them.
            added.Attributes = FChildren->NodeAt(static_cast<std::size_t>(i))->GetAttributes();
            added.HasName = added.Attributes && added.Attributes->HasName("name");
            added.Name = added.HasName ? added.Attributes->GetValue("name") : std::string();
        }
    }
    return FChildren;
}

Rtl::Intf<IXMLNode> TXMLNode::FirstChild() {
    const auto& children = Children();
    return children->Items.empty() ? nullptr : Make(children->NodeAt(0), children, 0);
}

std::int32_t TXMLNode::GetAttributeAsInteger(const std::string& name, std::int32_t defaultValue) {
    std::string text = GetAttributeAsString(name, std::string());
    std::int32_t v;
    if (text.empty() || !Rtl::TryStrToInt(text, v)) return defaultValue;
    return v;
}

// Parsed once per element (the sibling list may have them already).
IxmlAttributes* TXMLNode::Attributes() {
    if (!FAttributesRead) {
        if (FSiblings) FAttributes = FSiblings->Items[FIndex].Attributes;
        if (!FAttributes) FAttributes = FNode->GetAttributes();
        FAttributesRead = true;
    }
    return FAttributes.get();
}

std::string TXMLNode::GetAttributeAsString(const std::string& name, const std::string& defaultValue) {
    if (!FAttributesRead && !(FSiblings && FSiblings->Items[FIndex].Attributes)) {
        if (FTagState == 0)
            FTagState = ReadStartTag(tcXML::StartTag(FNode.get()), FTagAttributes, FTagAttributeCount) ? 1 : -1;
        if (FTagState == 1) {
            for (std::uint8_t k = 0; k < FTagAttributeCount; ++k) {
                const TTagAttribute& a = FTagAttributes[k];
                if (a.Name != name) continue;
                return a.Value.find('&') == std::string_view::npos ? std::string(a.Value)
                                                                   : tcUtil::XMLToStr(std::string(a.Value));
            }
            return defaultValue;
        }
    }
    IxmlAttributes* attrs = Attributes();
    if (!attrs || !attrs->HasName(name)) return defaultValue;
    return attrs->GetValue(name);
}

Rtl::Intf<IXMLNode> TXMLNode::GetChildByName(const std::string& name) {
    const auto& children = Children();
    for (std::size_t i = 0; i < children->Items.size(); ++i) {
        const TXMLSiblings::TChild& child = children->Items[i];
        if (child.HasName && child.Name == name) return Make(children->NodeAt(i), children, i);
    }
    return nullptr;
}

Rtl::Intf<IXMLNode> TXMLNode::GetChildByIndex(std::int32_t index) {
    const auto& children = Children();
    if (index < 0 || static_cast<std::size_t>(index) >= children->Items.size()) return nullptr;
    return Make(children->NodeAt(static_cast<std::size_t>(index)), children, static_cast<std::size_t>(index));
}

bool TXMLNode::GetIsValid() { return FNode && FNode->GetIsValid(); }
std::string TXMLNode::GetTagName() { return FNode->GetTagName(); }

namespace {
// An element's content without child elements: CDATA sections as they stand, other text entity-decoded.
std::string ValueOfContent(std::string_view inner) {
    std::string out;
    std::size_t pos = 0;
    while (pos < inner.size()) {
        std::size_t cdata = inner.find("<![CDATA[", pos);
        if (cdata == std::string_view::npos) {
            if (pos == 0 && inner.find('&') == std::string_view::npos) return std::string(inner); // nothing to decode
            out += tcUtil::XMLToStr(std::string(inner.substr(pos)));
            break;
        }
        out += tcUtil::XMLToStr(std::string(inner.substr(pos, cdata - pos)));
        std::size_t end = inner.find("]]>", cdata + 9);
        if (end == std::string_view::npos) end = inner.size();
        out += inner.substr(cdata + 9, end - cdata - 9);
        pos = end + 3;
    }
    return out;
}

std::string ValueOf(IxmlReader* node) {
    if (node->GetChildCount() > 0) return std::string();
    return ValueOfContent(node->GetInnerXML());
}
} // namespace

std::string TXMLNode::GetValueAsString() { return ValueOf(FNode.get()); }

bool TXMLNode::GetChildValueByName(const std::string& name, std::string& value) {
    const auto& children = Children();
    for (std::size_t i = 0; i < children->Items.size(); ++i) {
        const TXMLSiblings::TChild& child = children->Items[i];
        if (!child.HasName || child.Name != name) continue;
        // A document parsed again leaves no valid child (its views would point into the old text).
        if (!FNode->GetIsValid()) return false;
        if (!child.HasView) {
            value = ValueOf(children->NodeAt(i));
        } else {
            value = child.HasChildren ? std::string() : ValueOfContent(child.Inner);
        }
        return true;
    }
    return false;
}

Rtl::Intf<IXMLNode> TXMLNode::Parent() { return Make(FNode->GetParent().get()); }

Rtl::Intf<IXMLNode> TXMLNode::NextSibling() {
    if (!FSiblings || FIndex + 1 >= FSiblings->Items.size()) return nullptr;
    return Make(FSiblings->NodeAt(FIndex + 1), FSiblings, FIndex + 1);
}

} // namespace BaseStore
