#pragma once
// The filer, writer and reader of the system's object data: XML object streams with the document signature
// "KXOS" and version "1", read with the utility library's XML reader, elements found by their name attribute,
// stored objects created through the model's class creator, embedded binary streams as Base64.

#include "foundation/base/streams/QblXMLFiler.h"
#include "persistence/intZDXMLDocHandler.h"
#include "persistence/uZDSystem.h"

namespace BaseStore {

TN_DECLARE_NELKO_EXCEPTION(EZDOverrideGetClassPrim, EKORALException, 999);

class TZDXMLWriter : public BaseRuntime::TQblXMLStreamWriter {
    TN_CLASS(TZDXMLWriter, BaseRuntime::TQblXMLStreamWriter)
};

class TEMXMLObjectWriter : public TZDXMLWriter {
    TN_CLASS(TEMXMLObjectWriter, TZDXMLWriter)
public:
    // The stream's bytes from its start as one Base64 string value (standard alphabet, "=" padding).
    void WriteStream(Rtl::TStream* stream, const std::string& name) override;
};

class TZDXMLReader : public BaseRuntime::TQblXMLStreamReader {
    TN_CLASS(TZDXMLReader, BaseRuntime::TQblXMLStreamReader)
public:
    void Constructed() override;

    IXMLNode* ParentElement() const { return FParent.get(); }
    void SetParentElement(IXMLNode* node) { FParent = node; }
    bool InList() const { return FInList; }

    virtual Rtl::Intf<IXMLNode> FindNextListElement();
    virtual Rtl::Intf<IXMLNode> FindObjectElement(BaseRuntime::IQblStreamable* obj, const std::string& name);
    // The class of an object element and its null flag; descendants must override it.
    virtual Rtl::TClass GetClassPrim(IXMLNode* node, Rtl::TObject* owner, bool& isNull, std::string& className);
    virtual Rtl::Intf<IXMLNode> GetElementByName(const std::string& name);
    virtual Rtl::Intf<IXMLNode> GetNamedOrNextElement(const std::string& name);
    virtual Rtl::Intf<IXMLNode> GetNextElementNode();
    virtual Rtl::TClass ReadClassPrim(IXMLNode* node, Rtl::TObject* owner, bool& isNull, std::string& className);

    using BaseRuntime::TQblXMLStreamReader::ReadListItem;
    using BaseRuntime::TQblXMLStreamReader::ReadString;
    void ReadCollectionPrim(Rtl::Intf<BaseRuntime::ICollection>& collection, Rtl::TObject* owner,
                            BaseRuntime::ICollection* defaultValue, const std::string& name, bool create) override;
    void ReadObjectPrim(Rtl::Intf<BaseRuntime::IQblStreamable>& obj, Rtl::TObject* owner,
                        BaseRuntime::IQblStreamable* defaultValue, const std::string& name, bool create) override;
    bool ReadString(std::string& value, const std::string& name, const std::string& defaultValue) override;
    std::int32_t ReadStartList(const std::string& name) override;
    void ReadEndList() override;
    void ReadListItem(std::string& name, std::string& value) override;
    void ReadStrings(Rtl::TStrings* list, const std::string& name) override;

protected:
    Rtl::Intf<IXMLNode> FParent;
    Rtl::Intf<IXMLNode> FNextListElement;
    bool FInList = false;
    // Where the positional lookup stood last, so that reading in order stays linear.
    Rtl::Intf<IXMLNode> FPositionParent;
    Rtl::Intf<IXMLNode> FPositionNode;
    int FPositionIndex = 0;
};

class TEMXMLObjectReader : public TZDXMLReader {
    TN_CLASS(TEMXMLObjectReader, TZDXMLReader)
public:
    // The thread's simple creator first, then the global class creator; nil when neither gives an object.
    Rtl::Intf<BaseRuntime::IQblStreamable> CreateObject(const std::string& className, Rtl::TClass cls) override;
    Rtl::TClass GetClassPrim(IXMLNode* node, Rtl::TObject* owner, bool& isNull, std::string& className) override;
    // Decodes the Base64 string value into the emptied stream; characters outside the alphabet are skipped.
    void ReadStream(Rtl::TStream* stream, const std::string& name) override;
};

class TZDXMLFiler : public BaseRuntime::TQblXMLBaseFiler {
    TN_CLASS(TZDXMLFiler, BaseRuntime::TQblXMLBaseFiler)
public:
    TZDXMLFiler();
    void InternalReadObject(BaseRuntime::IQblStreamReader* reader, Rtl::Intf<BaseRuntime::IQblStreamable>& obj,
                            const std::string& name, bool create, Rtl::TObject* owner) override;

protected:
    // One TAB per level; compact from option 2.
    void PrepareTextWriter(BaseRuntime::TQblXMLWriter* writer) override;
};

namespace uZDXMLFiler {
// Base64 with "=" padding, no line breaks.
std::string Base64Encode(const std::string& bytes);
// Skips every character outside the 64 letters of the alphabet.
std::string Base64Decode(const std::string& text);
} // namespace uZDXMLFiler

} // namespace BaseStore
