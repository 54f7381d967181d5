#pragma once
// A small in-memory XML tree built from the events of the SAX parser: element, comment, text and processing-
// instruction nodes under a document node, each element with its attributes as name=value lines. Text that the
// parser reports in pieces arrives as one text node; pieces made only of blanks and control characters are
// dropped.

#include "foundation/framework/xml/uSAXParser.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"

#include <map>
#include <string>
#include <vector>

namespace BaseRuntime {

enum TXMLElementType { xtDocument, xtElement, xtComment, xtInstruction, xtText };
TN_ENUM_TYPEINFO(TXMLElementType, "TXMLElementType", {"xtDocument", "xtElement", "xtComment", "xtInstruction", "xtText"})

class TXMLElement;

// Name=value lines. IndexOfName finds the first line that begins with exactly the name (with case) and the
// separator; answers are cached by the name without regard to case (so a name differing only in case gets the
// answer of the one asked first) until the list changes. Values() and SetValues() use it.
class TAttributeList : public Rtl::TStringList {
    TN_CLASS(TAttributeList, Rtl::TStringList)
public:
    int IndexOfName(std::string_view name) const override;
    // The text after the separator of that line, or the default when there is none.
    std::string GetDefaultValue(std::string_view name, const std::string& defaultValue) const;

protected:
    void Changed() override;

private:
    mutable std::map<std::string, int> FCache;
};

// The child nodes of a node, in document order; the nodes belong to their parent, not to the list.
class TXMLElementList : public Rtl::TObject {
    TN_CLASS(TXMLElementList, Rtl::TObject)
public:
    int Add(TXMLElement* element);
    TXMLElement* Get(int index) const;
    void Set(int index, TXMLElement* element);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    TXMLElement* operator[](int index) const { return Get(index); }

private:
    std::vector<TXMLElement*> FItems;
};

class TXMLElement : public Rtl::TObject {
    TN_CLASS(TXMLElement, Rtl::TObject)
public:
    // Joins the parent's contents when a parent is given; copies the attribute lines when given.
    explicit TXMLElement(TXMLElement* parent = nullptr, TXMLElementType type = xtElement, std::string name = {},
                         std::string value = {}, const Rtl::TStrings* attributes = nullptr);
    // Destroys the children (without recursion, so that deep trees cannot exhaust the stack) and the attributes.
    ~TXMLElement() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    TXMLElementType ElementType() const { return FElementType; }
    void SetElementType(TXMLElementType value) { FElementType = value; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value) { FName = value; }
    const std::string& Value() const { return FValue; }
    void SetValue(const std::string& value) { FValue = value; }
    TAttributeList* Attributes() const { return FAttributes; }
    TXMLElementList* Contents() const { return FContents; }
    void SetContents(TXMLElementList* value);
    TXMLElement* Parent() const { return FParent; }
    void SetParent(TXMLElement* value) { FParent = value; }

    // The Value followed by the text of every node below, in document order.
    std::string GetAsString() const;
    // The first child whose Name is the name exactly (with case), of any node type; null when none.
    TXMLElement* GetElementByName(std::string_view name) const;
    std::string GetElementAsString(std::string_view name) const;
    std::string GetElementAsStringDef(std::string_view name, const std::string& defaultValue) const;
    int GetElementCount() const { return FContents->Count(); }
    TXMLElement* GetElements(int index) const { return FContents->Get(index); }

private:
    TXMLElementType FElementType;
    std::string FName;
    std::string FValue;
    TAttributeList* FAttributes;
    TXMLElementList* FContents;
    TXMLElement* FParent;
};

class TXMLEntity : public Rtl::TObject {
    TN_CLASS(TXMLEntity, Rtl::TObject)
public:
    std::string Name, PublicId, SystemId, NotationName;
};

class TXMLNotation : public Rtl::TObject {
    TN_CLASS(TXMLNotation, Rtl::TObject)
public:
    std::string Name, PublicId, SystemId;
};

// Plain lists that own their items.
template <class T>
class TOwnedList {
public:
    TOwnedList() = default;
    TOwnedList(const TOwnedList&) = delete;
    TOwnedList& operator=(const TOwnedList&) = delete;
    ~TOwnedList() { Clear(); }
    int Add(T* item) {
        FItems.push_back(item);
        return Count() - 1;
    }
    T* operator[](int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() {
        for (T* item : FItems) item->Free();
        FItems.clear();
    }

private:
    std::vector<T*> FItems;
};
using TXMLEntityList = TOwnedList<TXMLEntity>;
using TXMLNotationList = TOwnedList<TXMLNotation>;

// Builds the tree from the parser's events. Whoever obtains it holds one reference; the last release destroys
// the tree.
class TXMLSimpleDocHandler : public TSAXHandlerBase {
    TN_CLASS(TXMLSimpleDocHandler, TSAXHandlerBase)
public:
    ~TXMLSimpleDocHandler() override;

    void StartDocument() override;
    void EndDocument() override;
    void StartElement(const std::string& name, ISAXAttributeList* attributes) override;
    void EndElement(const std::string& name) override;
    void Characters(const std::string& text) override;
    void Comment(const std::string& text) override;
    void ProcessingInstruction(const std::string& target, const std::string& data) override;
    void DocumentType(const std::string& name, const std::string& publicId, const std::string& systemId) override;
    void NotationDeclaration(const std::string& name, const std::string& publicId,
                             const std::string& systemId) override;
    void UnparsedEntityDeclaration(const std::string& name, const std::string& publicId,
                                   const std::string& systemId, const std::string& notationName) override;

    // The first child of the document node that is an element, or null.
    TXMLElement* GetRootElement() const;
    int IndexOfRootElement() const;
    // Merges each run of adjacent text nodes into its first node, in every node of the tree.
    void Normalise();
    // Destroys the tree and the entity and notation lists.
    void FreeInternal();

    TXMLElement* Document = nullptr;
    std::string DocTypeName;
    std::string PublicId;
    std::string SystemId;
    std::string Encoding;
    bool Standalone = false;
    double Version = 0;
    TXMLEntityList* Entities = nullptr;
    TXMLNotationList* Notations = nullptr;

private:
    TXMLElement* FCurrent = nullptr;
};

} // namespace BaseRuntime
