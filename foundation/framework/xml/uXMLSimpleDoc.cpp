/*
 * Turns SAX events into a tree of nodes and answers queries on it. StartDocument discards the
 * previous tree and makes a document node; element, text, comment and instruction events then hang
 * nodes under FCurrent, which moves down at a start tag and up at an end tag, and EndDocument
 * joins neighbouring text. Nodes are linked by plain pointers, and destroying one takes everything
 * below it along but does not remove it from its parent's list. Code that destroys a single node
 * must therefore take it off that list first.
 */
#include "foundation/framework/xml/uXMLSimpleDoc.h"

#include "foundation/framework/xml/uXMLTokenizer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"

namespace BaseRuntime {

using namespace Rtl;

namespace {
const TClassRegistrar RegisterElement(TXMLElement::StaticClass());
} // namespace

// ---- TAttributeList

int TAttributeList::IndexOfName(std::string_view name) const {
    const std::string key = Sys::AnsiUpperCase(name);
    if (auto it = FCache.find(key); it != FCache.end()) return it->second;
    int found = -1;
    for (int i = 0; i < Count(); ++i) {
        const std::string line = Get(i);
        // The line must be longer than the name, so that the character after the name exists. With
        // "=" as separator, "id" matches "id=7" because position 2 holds "=", but not "idx=7",
        // where it holds "x".
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
            line[name.size()] == NameValueSeparator()) {
            found = i;
            break;
        }
    }
    // A miss is stored as -1 too, so asking again for an absent attribute costs no second scan.
    FCache[key] = found;
    return found;
}

// The default stands in for a missing name only; a line with nothing after its separator is still
// found and does not get it.
std::string TAttributeList::GetDefaultValue(std::string_view name, const std::string& defaultValue) const {
    const int i = IndexOfName(name);
    return i < 0 ? defaultValue : ValueFromIndex(i);
}

void TAttributeList::Changed() {
    // Any edit may shift positions, so the whole cache goes. It is emptied before the inherited
    // call, so that a lookup made during that call cannot meet an old position.
    FCache.clear();
    TStringList::Changed();
}

// ---- TXMLElementList

int TXMLElementList::Add(TXMLElement* element) {
    // Stores the pointer but leaves the element's Parent alone; the TXMLElement constructor is
    // what sets both ends of the link.
    FItems.push_back(element);
    return Count() - 1;
}

TXMLElement* TXMLElementList::Get(int index) const {
    if (index < 0 || index >= Count()) throw EListError(Format(Messages::ListIndexError, index));
    return FItems[static_cast<std::size_t>(index)];
}

void TXMLElementList::Set(int index, TXMLElement* element) {
    if (index < 0 || index >= Count()) throw EListError(Format(Messages::ListIndexError, index));
    // The node that was here is not freed; the caller has to dispose of it.
    FItems[static_cast<std::size_t>(index)] = element;
}

void TXMLElementList::Delete(int index) {
    if (index < 0 || index >= Count()) throw EListError(Format(Messages::ListIndexError, index));
    // Takes out the pointer and leaves the node alive, which Normalise relies on when it frees the
    // node afterwards.
    FItems.erase(FItems.begin() + index);
}

// ---- TXMLElement

TXMLElement::TXMLElement(TXMLElement* parent, TXMLElementType type, std::string name, std::string value,
                         const TStrings* attributes)
    : FElementType(type), FName(std::move(name)), FValue(std::move(value)), FAttributes(New<TAttributeList>()),
      FContents(New<TXMLElementList>()), FParent(parent) {
    if (attributes) FAttributes->AddStrings(attributes);
    // Joining comes last, so a failure while copying attributes leaves no half-built node in the
    // parent. From here the parent destroys the node, and callers may drop the result of New.
    if (parent) parent->Contents()->Add(this);
}

TXMLElement::~TXMLElement() {
    std::vector<TXMLElement*> pending;
    for (int i = 0; i < FContents->Count(); ++i) pending.push_back(FContents->Get(i));
    FContents->Clear();
    while (!pending.empty()) {
        TXMLElement* e = pending.back();
        pending.pop_back();
        for (int i = 0; i < e->FContents->Count(); ++i) pending.push_back(e->FContents->Get(i));
        // Emptied before Free, because the children are already waiting in pending; otherwise the
        // destructor of e would destroy them and the loop would do so again.
        e->FContents->Clear();
        e->Free();
    }
    FContents->Free();
    FAttributes->Free();
}

const TPropertyTable& TXMLElement::PublishedProperties() {
    static const TPropertyTable table =
        TPropertyTableBuilder<TXMLElement>()
            .Property("ElementType", &TXMLElement::ElementType, &TXMLElement::SetElementType)
            .Property("Name", &TXMLElement::Name, &TXMLElement::SetName)
            .Property("Value", &TXMLElement::Value, &TXMLElement::SetValue)
            .ReadOnly("Attributes", &TXMLElement::Attributes)
            .Property("Contents", &TXMLElement::Contents, &TXMLElement::SetContents)
            .Property("Parent", &TXMLElement::Parent, &TXMLElement::SetParent)
            .Build();
    return table;
}

void TXMLElement::SetContents(TXMLElementList* value) {
    // The element takes over the list given. Null and the present list are ignored, since freeing
    // the present one would leave FContents dangling. Freeing the old list does not free the nodes
    // in it, and the Parent of the new nodes is not set.
    if (value && value != FContents) {
        FContents->Free();
        FContents = value;
    }
}

std::string TXMLElement::GetAsString() const {
    std::string out;
    std::vector<const TXMLElement*> pending{this};
    while (!pending.empty()) {
        const TXMLElement* e = pending.back();
        pending.pop_back();
        out += e->FValue;
        // Pushed last to first, so that the first child is popped first and its whole subtree is
        // written before the second. Comments count as well: text "a", a comment "b" and text "c"
        // give "abc".
        for (int i = e->FContents->Count() - 1; i >= 0; --i) pending.push_back(e->FContents->Get(i));
    }
    return out;
}

TXMLElement* TXMLElement::GetElementByName(std::string_view name) const {
    // Looks at direct children only. Text and comment nodes made by the handler have an empty
    // name, so an empty name finds the first of them.
    for (int i = 0; i < FContents->Count(); ++i)
        if (FContents->Get(i)->FName == name) return FContents->Get(i);
    return nullptr;
}

std::string TXMLElement::GetElementAsString(std::string_view name) const {
    const TXMLElement* e = GetElementByName(name);
    return e ? e->GetAsString() : std::string();
}

std::string TXMLElement::GetElementAsStringDef(std::string_view name, const std::string& defaultValue) const {
    const TXMLElement* e = GetElementByName(name);
    // An element that exists but is empty gives an empty string, not the default.
    return e ? e->GetAsString() : defaultValue;
}

// ---- TXMLSimpleDocHandler

TXMLSimpleDocHandler::~TXMLSimpleDocHandler() { FreeInternal(); }

void TXMLSimpleDocHandler::FreeInternal() {
    // FCurrent points into the tree about to be destroyed, so it goes first. With all pointers
    // null at the end, a second call does no harm.
    FCurrent = nullptr;
    FreeAndNil(Document);
    delete Entities;
    Entities = nullptr;
    delete Notations;
    Notations = nullptr;
}

void TXMLSimpleDocHandler::StartDocument() {
    DocTypeName.clear();
    PublicId.clear();
    SystemId.clear();
    Encoding.clear();
    Standalone = false;
    Version = 0;
    // Node pointers kept from an earlier parse are dead after this.
    FreeInternal();
    Document = New<TXMLElement>(nullptr, xtDocument, "XML Document");
    FCurrent = Document;
    Entities = new TXMLEntityList;
    Notations = new TXMLNotationList;
}

// Merging waits until all pieces have arrived; a parse that stops before this event leaves them
// separate.
void TXMLSimpleDocHandler::EndDocument() { Normalise(); }

void TXMLSimpleDocHandler::StartElement(const std::string& name, ISAXAttributeList* attributes) {
    TAttributeList* lines = New<TAttributeList>();
    try {
        for (int i = 0; i < attributes->Length(); ++i) lines->SetValues(attributes->Name(i), attributes->Value(i));
        // The new node joins the contents of the old FCurrent and then takes its place. If New
        // throws, FCurrent keeps its former value. The constructor copies the lines, so the
        // temporary list can be freed on both paths.
        FCurrent = New<TXMLElement>(FCurrent, xtElement, name, "", lines);
    } catch (...) {
        lines->Free();
        throw;
    }
    lines->Free();
}

void TXMLSimpleDocHandler::EndElement(const std::string& name) {
    if (!FCurrent) return;
    // Climbs one level without using the name. The document node has no parent, so a surplus end
    // event stays there and FCurrent does not become null.
    FCurrent = FCurrent->Parent() ? FCurrent->Parent() : Document;
}

void TXMLSimpleDocHandler::Characters(const std::string& text) {
    if (!FCurrent) return;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // One character outside 1 to 32 is enough to keep the text whole, with its leading blanks:
        // a line break and two spaces are dropped, a line break and "a" are kept as they are.
        if (u < 1 || u > 32) {
            New<TXMLElement>(FCurrent, xtText, "", text);
            return;
        }
    }
}

void TXMLSimpleDocHandler::Comment(const std::string& text) {
    if (FCurrent) New<TXMLElement>(FCurrent, xtComment, "", text);
}

void TXMLSimpleDocHandler::ProcessingInstruction(const std::string& target, const std::string& data) {
    if (UpperCase(target) == "XML") {
        std::vector<std::string> tokens;
        try {
            ExtractParameters(data, tokens);
        } catch (const EParserUnfinished&) {
            tokens.clear(); // an unclosed quote: the declaration says nothing that can be read
        }
        // Tokens come as name and value in turn: version="1.0" encoding="UTF-8" gives four, read
        // at i = 0 and i = 2. The bound i + 1 leaves out a last name without a value.
        for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) {
            const std::string& name = tokens[i];
            const std::string& value = tokens[i + 1];
            if (name == "encoding") Encoding = value;
            else if (name == "standalone") Standalone = UpperCase(value) == "YES";
            else if (name == "version") {
                double v = 0;
                // Zero means that no version was given or that it was not a number.
                Version = TryStrToFloat(value, v) ? v : 0;
            }
        }
    }
    // The XML declaration becomes a node too, so the root element need not be the document's first
    // child.
    if (FCurrent) New<TXMLElement>(FCurrent, xtInstruction, target, data);
}

void TXMLSimpleDocHandler::DocumentType(const std::string& name, const std::string& publicId,
                                        const std::string& systemId) {
    DocTypeName = name;
    PublicId = publicId;
    SystemId = systemId;
}

void TXMLSimpleDocHandler::NotationDeclaration(const std::string& name, const std::string& publicId,
                                               const std::string& systemId) {
    // The list exists only from StartDocument until FreeInternal; a declaration outside that span
    // is dropped.
    if (!Notations) return;
    auto* n = New<TXMLNotation>();
    n->Name = name;
    n->PublicId = publicId;
    n->SystemId = systemId;
    Notations->Add(n);
}

void TXMLSimpleDocHandler::UnparsedEntityDeclaration(const std::string& name, const std::string& publicId,
                                                     const std::string& systemId, const std::string& notationName) {
    if (!Entities) return;
    auto* e = New<TXMLEntity>();
    e->Name = name;
    e->PublicId = publicId;
    e->SystemId = systemId;
    // Kept as a plain name; nothing here looks it up in Notations.
    e->NotationName = notationName;
    Entities->Add(e);
}

TXMLElement* TXMLSimpleDocHandler::GetRootElement() const {
    const int i = IndexOfRootElement();
    return i < 0 ? nullptr : Document->GetElements(i);
}

int TXMLSimpleDocHandler::IndexOfRootElement() const {
    if (!Document) return -1;
    // After a declaration and a comment, the root element has index 2. The index counts all
    // children of the document node, so it suits GetElements directly.
    for (int i = 0; i < Document->GetElementCount(); ++i)
        if (Document->GetElements(i)->ElementType() == xtElement) return i;
    return -1;
}

void TXMLSimpleDocHandler::Normalise() {
    if (!Document) return;
    std::vector<TXMLElement*> pending{Document};
    while (!pending.empty()) {
        TXMLElement* e = pending.back();
        pending.pop_back();
        TXMLElementList* contents = e->Contents();
        if (contents->Count() >= 2) {
            int i = 0;
            while (i < contents->Count()) {
                TXMLElement* first = contents->Get(i);
                ++i;
                if (first->ElementType() != xtText) continue;
                std::string merged = first->Value();
                // The index stays put while neighbours are removed, since the next node slides
                // into place i. Text "a", text "b", an element and text "c" become "ab", the
                // element and "c".
                while (i < contents->Count() && contents->Get(i)->ElementType() == xtText) {
                    TXMLElement* next = contents->Get(i);
                    merged += next->Value();
                    contents->Delete(i);
                    next->Free();
                }
                first->SetValue(merged);
            }
        }
        // Children are queued only after merging, so no freed node gets onto the stack.
        for (int i = 0; i < contents->Count(); ++i) pending.push_back(contents->Get(i));
    }
}

} // namespace BaseRuntime
