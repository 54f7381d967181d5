#pragma once
// Reading XML object streams through the document object model: the filer that parses a document and checks
// its signature and version, the reader that finds value, list and object elements in it, a reader that
// creates objects by the class names of the platform's registry, and the attribute-based dialect's writer and
// reader.

#include "foundation/base/streams/QblMSXMLUtils.h"
#include "foundation/base/streams/QblXMLFiler.h"

#include <memory>

namespace BaseRuntime {

class TMSXMLStreamReader : public TQblXMLStreamReader {
    TN_CLASS(TMSXMLStreamReader, TQblXMLStreamReader)
public:
    void Constructed() override;

    _xmlNode* ParentNode() const { return FParentNode; }
    void SetParentNode(_xmlNode* node) { FParentNode = node; }
    bool InList() const { return FInList; }

    virtual _xmlNode* FindObjectElement(IQblStreamable* obj, const std::string& name);
    // The class of the object element, whether it stands for null, and the class name; abstract here.
    virtual Rtl::TClass GetClassPrim(_xmlNode* node, Rtl::TObject* owner, bool& isNull, std::string& className);
    virtual Rtl::TClass ReadClassPrim(_xmlNode* node, Rtl::TObject* owner, bool& isNull, std::string& className);
    // The first child of ParentNode whose "name" attribute equals the key exactly, or null.
    virtual _xmlNode* GetElementByName(const std::string& name);

    using TQblXMLStreamReader::ReadListItem;
    using TQblXMLStreamReader::ReadString;
    void ReadCollectionPrim(Rtl::Intf<ICollection>& collection, Rtl::TObject* owner, ICollection* defaultValue,
                            const std::string& name, bool create) override;
    void ReadObjectPrim(Rtl::Intf<IQblStreamable>& obj, Rtl::TObject* owner, IQblStreamable* defaultValue,
                        const std::string& name, bool create) override;
    bool ReadString(std::string& value, const std::string& name, const std::string& defaultValue) override;
    double ReadDateTime(const std::string& name, double defaultValue) override;
    std::int32_t ReadStartList(const std::string& name) override;
    void ReadEndList() override;
    void ReadListItem(std::string& name, std::string& value) override;
    void ReadStrings(Rtl::TStrings* list, const std::string& name) override;

protected:
    // Inside a list the next list element; else the element of the key (named mode) or the next one.
    _xmlNode* GetNamedOrNextElement(const std::string& name);
    // Positional mode: the child of ParentNode at the element index; the index advances.
    _xmlNode* GetNextElementNode();
    _xmlNode* FindNextListElement();
    void AssertNotInList();

    _xmlNode* FParentNode = nullptr;
    _xmlNode* FNextListNode = nullptr;
    bool FInList = false;
    // The element the positional lookup found last, under which parent and at which index.
    _xmlNode* FPositionParent = nullptr;
    _xmlNode* FPositionNode = nullptr;
    int FPositionIndex = 0;
};

// Creates the objects of a stream by the "class" attribute from the platform's class registry, and reads the
// Boolean texts that TQblXMLStreamWriter writes ("0" and "1"). An unregistered or missing class raises
// EObjectClassNotFound; the class name goes to the error log.
class TQblXMLObjectReader : public TMSXMLStreamReader {
    TN_CLASS(TQblXMLObjectReader, TMSXMLStreamReader)
public:
    void Constructed() override;
    Rtl::TClass GetClassPrim(_xmlNode* node, Rtl::TObject* owner, bool& isNull, std::string& className) override;
};

class TMSXMLFiler : public TQblXMLBaseFiler {
    TN_CLASS(TMSXMLFiler, TQblXMLBaseFiler)
public:
    // The XML object stream's own writer and the registry-based reader.
    TMSXMLFiler();
    TMSXMLFiler(Rtl::TClass writerClass, Rtl::TClass readerClass) : TQblXMLBaseFiler(writerClass, readerClass) {}

    bool LegacyBooleans = false;

    // Parses the stream from its start; a parse failure raises EXMLDOMParseError.
    std::unique_ptr<TXMLDOMDocument> CreateDOM(Rtl::TStream* stream);
    void InternalReadObject(IQblStreamReader* reader, Rtl::Intf<IQblStreamable>& obj, const std::string& name,
                            bool create, Rtl::TObject* owner) override;
    void ValidateFileVersion(const std::string& version) override;
};

// The attribute-based dialect: a writer that builds a document in which each object is an element named by its
// class id and simple values are attributes.
class TMSXMLStreamWriter : public TQblXMLBaseStreamWriter {
    TN_CLASS(TMSXMLStreamWriter, TQblXMLBaseStreamWriter)
public:
    void Constructed() override;

    _xmlDoc* Document() const { return FDocument; }
    void SetDocument(_xmlDoc* doc) { FDocument = doc; }
    _xmlNode* CurrentNode() const { return FCurrentNode; }
    void SetNode(_xmlNode* node) { FCurrentNode = node; }

    void AddAttribute(const std::string& name, const std::string& value);
    void AddAttributes(const TStringArray& names, const TStringArray& values);
    // Appends an element with the attributes and the text to CurrentNode, unless the text is empty and
    // omitIfEmpty is set.
    _xmlNode* AddNode(const std::string& name, const TStringArray& attrNames, const TStringArray& attrValues,
                      const std::string& text, bool omitIfEmpty);

    using TQblXMLBaseStreamWriter::OpenGroup;
    void CloseGroup() override;
    void OpenGroup(const std::string& name, const std::vector<std::string>& attrNames,
                   const std::vector<std::string>& attrValues) override;
    // Dates alone: "yyyy.mm.dd", empty for 0.
    void WriteDate(double value, const std::string& name) override;
    void WriteEndCollection() override;
    void WriteEndList() override;
    void WriteStringlist(Rtl::TStrings* list, const std::string& name) override;

protected:
    _xmlDoc* FDocument = nullptr;
    _xmlNode* FCurrentNode = nullptr;
    _xmlNode* FSavedNode = nullptr;
};

class TAttrBasedMSXMLWriter : public TMSXMLStreamWriter {
    TN_CLASS(TAttrBasedMSXMLWriter, TMSXMLStreamWriter)
public:
    void WriteListItem(const std::string& value, const std::string& name) override;
    void WriteObject(IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) override;
    void WriteStartCollection(ICollection* collection, const std::string& name) override;
    void WriteStartList(std::int32_t count, const std::string& name) override;
    void WriteString(const std::string& value, const std::string& name) override;
    virtual void DoAfterSaveToStream(IQblStreamWriter* child, IQblStreamable* obj, Rtl::TObject* owner) {}

private:
    void StartChild(const std::string& elementName, const TStringArray& names, const TStringArray& values);
};

class TAttrBasedMSXMLReader : public TMSXMLStreamReader {
    TN_CLASS(TAttrBasedMSXMLReader, TMSXMLStreamReader)
public:
    _xmlNode* FindObjectElement(IQblStreamable* obj, const std::string& name) override;
    Rtl::TClass GetClassPrim(_xmlNode* node, Rtl::TObject* owner, bool& isNull, std::string& className) override;
    _xmlNode* GetElementByName(const std::string& name) override;
    using TMSXMLStreamReader::ReadListItem;
    using TMSXMLStreamReader::ReadString;
    bool ReadString(std::string& value, const std::string& name, const std::string& defaultValue) override;
    void ReadListItem(std::string& name, std::string& value) override;
    std::int32_t ReadStartList(const std::string& name) override;
};

namespace QblMSXMLFiler {
// The first child of the node whose name equals the name, or null.
_xmlNode* ChildNodeByName(_xmlNode* node, const std::string& name);
// The first child of the document that is an element, or null.
_xmlNode* FindMSXMLRootElement(const TXMLDOMDocument& document);
// The attribute's value as text; empty when the node is null or lacks it.
std::string GetAttrValue(_xmlNode* node, const std::string& name);
// The document built by an attribute-based writer as text (UTF-8, bytes as the text writer escapes them).
std::string DocumentToText(_xmlDoc* document);
} // namespace QblMSXMLFiler

} // namespace BaseRuntime
