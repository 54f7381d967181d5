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

const std::shared_ptr<TXMLSiblings>& TXMLNode::Children() {
    if (FChildren) return FChildren;
    FChildren = std::make_shared<TXMLSiblings>();
    const std::int32_t count = FNode->GetChildCount();
    FChildren->Items.reserve(static_cast<std::size_t>(count));
    // The start tags are read where they stand in the document (the elements' whole texts are not copied).
    const std::vector<std::string_view> tags = tcXML::ChildStartTags(FNode.get());
    for (std::int32_t i = 0; i < count; ++i) {
        Rtl::Intf<IxmlReader> c = FNode->GetChild(i);
        if (!c || !c->GetIsValid()) break;
        bool has = false;
        std::string name;
        Rtl::Intf<IxmlAttributes> attrs;
        const std::string_view tag = static_cast<std::size_t>(i) < tags.size() ? tags[i] : std::string_view();
        if (tag.empty() || !NameFromStartTag(tag, has, name)) {
            attrs = c->GetAttributes();
            has = attrs && attrs->HasName("name");
            name = has ? attrs->GetValue("name") : std::string();
        }
        // Attributes still nil: parsed when first asked.
        FChildren->Items.push_back({std::move(c), std::move(attrs), std::move(name), has});
    }
    return FChildren;
}

Rtl::Intf<IXMLNode> TXMLNode::FirstChild() {
    const auto& children = Children();
    return children->Items.empty() ? nullptr : Make(children->Items[0].Node.get(), children, 0);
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
        if (child.HasName && child.Name == name) return Make(child.Node.get(), children, i);
    }
    return nullptr;
}

Rtl::Intf<IXMLNode> TXMLNode::GetChildByIndex(std::int32_t index) {
    const auto& children = Children();
    if (index < 0 || static_cast<std::size_t>(index) >= children->Items.size()) return nullptr;
    return Make(children->Items[index].Node.get(), children, static_cast<std::size_t>(index));
}

bool TXMLNode::GetIsValid() { return FNode && FNode->GetIsValid(); }
std::string TXMLNode::GetTagName() { return FNode->GetTagName(); }

namespace {
// The element's content without child elements: CDATA sections as they stand, other text entity-decoded.
std::string ValueOf(IxmlReader* node) {
    if (node->GetChildCount() > 0) return std::string();
    const std::string inner = node->GetInnerXML();
    std::string out;
    std::size_t pos = 0;
    while (pos < inner.size()) {
        std::size_t cdata = inner.find("<![CDATA[", pos);
        if (cdata == std::string::npos) {
            if (pos == 0 && inner.find('&') == std::string::npos) return inner; // nothing to decode
            out += tcUtil::XMLToStr(inner.substr(pos));
            break;
        }
        out += tcUtil::XMLToStr(inner.substr(pos, cdata - pos));
        std::size_t end = inner.find("]]>", cdata + 9);
        if (end == std::string::npos) end = inner.size();
        out += inner.substr(cdata + 9, end - cdata - 9);
        pos = end + 3;
    }
    return out;
}
} // namespace

std::string TXMLNode::GetValueAsString() { return ValueOf(FNode.get()); }

bool TXMLNode::GetChildValueByName(const std::string& name, std::string& value) {
    for (const TXMLSiblings::TChild& child : Children()->Items)
        if (child.HasName && child.Name == name) {
            value = ValueOf(child.Node.get());
            return true;
        }
    return false;
}

Rtl::Intf<IXMLNode> TXMLNode::Parent() { return Make(FNode->GetParent().get()); }

Rtl::Intf<IXMLNode> TXMLNode::NextSibling() {
    if (!FSiblings || FIndex + 1 >= FSiblings->Items.size()) return nullptr;
    return Make(FSiblings->Items[FIndex + 1].Node.get(), FSiblings, FIndex + 1);
}

} // namespace BaseStore
