#pragma once
// The object DOM: a small tree of named items with values and attributes, filled either by an object that saves
// itself into the DOM stream writer (in place of the XML stream writer) or by the XML DOM parser from an XML
// object stream. The templated-experiment policy compares two such trees.

#include "foundation/base/streams/QblXMLFiler.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace BaseModelSupport {

struct TAttribute {
    std::string Name;
    std::string Value;
};

struct IDomItem : Rtl::IInterface {
    TN_INTERFACE(IDomItem, "{4E0B7A31-6C25-4D8E-9F13-2A7C5B9E1D10}");
    virtual std::int32_t GetAttributeCount() = 0;
    virtual TAttribute GetAttributes(std::int32_t index) = 0;
    virtual std::string GetName() = 0;
    virtual std::int32_t GetSubItemCount() = 0;
    virtual Rtl::Intf<IDomItem> GetSubItems(std::int32_t index) = 0;
    virtual Rtl::Variant GetValue() = 0;
    // The index is not used: the value goes under the attribute's name; an empty value removes the entry.
    virtual void SetAttributes(std::int32_t index, const TAttribute& attribute) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetValue(const Rtl::Variant& value) = 0;
    // -1 (nothing added) for a missing item.
    virtual std::int32_t AddSubItem(IDomItem* item) = 0;
    virtual Rtl::Intf<IDomItem> NewSubItem(const std::string& name) = 0;
    virtual void DeleteSubItem(IDomItem* item) = 0;
    virtual void DeleteSubItem(std::int32_t index) = 0;
    // The first child of exactly that name, -1 when none.
    virtual std::int32_t IndexOf(const std::string& name) = 0;
};

class TDomItem : public Rtl::TInterfacedObject, public IDomItem {
    TN_CLASS(TDomItem, Rtl::TInterfacedObject, IDomItem)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TDomItem() = default;
    explicit TDomItem(std::string name) : FName(std::move(name)) {}
    std::int32_t GetAttributeCount() override { return static_cast<std::int32_t>(FAttributes.size()); }
    TAttribute GetAttributes(std::int32_t index) override;
    std::string GetName() override { return FName; }
    std::int32_t GetSubItemCount() override { return static_cast<std::int32_t>(FSubItems.size()); }
    Rtl::Intf<IDomItem> GetSubItems(std::int32_t index) override;
    Rtl::Variant GetValue() override { return FValue; }
    void SetAttributes(std::int32_t index, const TAttribute& attribute) override;
    void SetName(const std::string& value) override { FName = value; }
    void SetValue(const Rtl::Variant& value) override { FValue = value; }
    std::int32_t AddSubItem(IDomItem* item) override;
    Rtl::Intf<IDomItem> NewSubItem(const std::string& name) override;
    void DeleteSubItem(IDomItem* item) override;
    void DeleteSubItem(std::int32_t index) override;
    std::int32_t IndexOf(const std::string& name) override;

private:
    std::string FName;
    Rtl::Variant FValue;
    std::vector<TAttribute> FAttributes;
    std::vector<Rtl::Intf<IDomItem>> FSubItems;
};

Rtl::Intf<IDomItem> NewDomItem(const std::string& name = {});

// Equality of two item values: no value equals only no value; two texts compare exactly; a text and a typed value
// are equal when the text is what the framework's XML writer prints for that value.
bool DomValuesEqual(const Rtl::Variant& a, const Rtl::Variant& b);
// The text the XML writer prints for a value (integers decimal, floating point in the US form, currency, date).
std::string DomValueText(const Rtl::Variant& value);

struct IDomStreamWriter : BaseRuntime::IQblStreamWriter {
    TN_INTERFACE(IDomStreamWriter, "{4E0B7A31-6C25-4D8E-9F13-2A7C5B9E1D11}");
    virtual Rtl::Intf<IDomItem> GetRoot() = 0;
    virtual void SetRoot(IDomItem* item) = 0;
};

class TDomStreamWriter : public BaseRuntime::TQblXMLStreamer, public IDomStreamWriter {
    TN_CLASS(TDomStreamWriter, BaseRuntime::TQblXMLStreamer, IDomStreamWriter)
    TN_FORWARD_IINTERFACE(BaseRuntime::TQblXMLStreamer)
public:
    TDomStreamWriter();
    Rtl::Intf<IDomItem> GetRoot() override { return FRoot; }
    void SetRoot(IDomItem* item) override;

    Rtl::Intf<BaseRuntime::IQblStreamErrorLog> GetErrorLog() override { return FErrorLog; }
    BaseRuntime::TQblStreamOptions GetOptions() override { return FOptions; }
    void ExcludeOptions(BaseRuntime::TQblStreamOptions options) override { FOptions &= ~options; }
    void IncludeOptions(BaseRuntime::TQblStreamOptions options) override { FOptions |= options; }
    bool OptionsAreSet(BaseRuntime::TQblStreamOptions options) override { return (FOptions & options) == options; }
    void SetOptions(BaseRuntime::TQblStreamOptions options) override { FOptions = options; }
    std::string GetBooleanFalseString() override { return BooleanFalseString(); }
    std::string GetBooleanTrueString() override { return BooleanTrueString(); }
    void SetBooleanFalseString(const std::string& value) override { FBooleanStrings[false] = value; }
    void SetBooleanTrueString(const std::string& value) override { FBooleanStrings[true] = value; }

    // Groups leave no trace in the tree.
    void CloseGroup() override {}
    void OpenGroup(const std::string&) override {}
    void OpenGroup(const std::string&, const std::vector<std::string>&, const std::vector<std::string>&) override {}
    void Write(const void* buffer, std::int32_t count, const std::string& name) override;
    void WriteBoolean(bool value, const std::string& name) override;
    void WriteBooleanArray(const BaseRuntime::TBooleanDynArray& value, const std::string& name) override;
    void WriteByte(std::uint8_t value, const std::string& name) override;
    void WriteCardinal(std::uint32_t value, const std::string& name, bool blankIfZero = false) override;
    void WriteChar(char value, const std::string& name) override;
    void WriteCollection(BaseRuntime::ICollection* collection, Rtl::TObject* owner, const std::string& name) override;
    void WriteCurrency(BaseRuntime::TCurrency value, const std::string& name) override;
    void WriteDate(double value, const std::string& name) override;
    void WriteDateTime(double value, const std::string& name) override;
    void WriteDouble(double value, const std::string& name, bool blankIfZero = false) override;
    void WriteDoubleArray(const BaseRuntime::TDoubleDynArray& value, const std::string& name,
                          bool blankIfZero = false) override;
    void WriteEndList() override { FCurrent = FRoot; }
    void WriteEnum(const Rtl::TTypeInfo* typeInfo, std::int32_t value, const std::string& name) override;
    void WriteExtended(BaseRuntime::Extended value, const std::string& name, bool blankIfZero = false) override;
    void WriteInteger(std::int32_t value, const std::string& name, bool blankIfZero = false) override;
    void WriteIntegerArray(const BaseRuntime::TIntegerDynArray& value, const std::string& name,
                           bool blankIfZero = false) override;
    void WriteListItem(const std::string& value, const std::string& name) override;
    void WritePointer(const void* value, const std::string& name) override;
    void WriteStartList(std::int32_t count, const std::string& name) override;
    void WriteStream(Rtl::TStream* stream, const std::string& name) override;
    void WriteString(const std::string& value, const std::string& name) override;
    void WriteStringlist(Rtl::TStrings* list, const std::string& name) override;
    void WriteObject(BaseRuntime::IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) override;
    void WriteWord(std::uint16_t value, const std::string& name) override;
    void WriteInt64(std::int64_t value, const std::string& name, bool blankIfZero = false) override;

private:
    void Put(const std::string& name, const Rtl::Variant& value);
    Rtl::Intf<IDomItem> FRoot;
    Rtl::Intf<IDomItem> FCurrent;
};

struct IXMLdomParser : Rtl::IInterface {
    TN_INTERFACE(IXMLdomParser, "{4E0B7A31-6C25-4D8E-9F13-2A7C5B9E1D12}");
    virtual Rtl::Intf<IDomItem> GetRoot() = 0;
    virtual void SetRoot(IDomItem* item) = 0;
    // True when the document's end was reached; broken XML gives false and an empty root.
    virtual bool Parse(const std::string& text) = 0;
};

// Builds the tree from the event parser's events (the handler half lives in the unit).
class TXMLdomParser : public Rtl::TInterfacedObject, public IXMLdomParser {
    TN_CLASS(TXMLdomParser, Rtl::TInterfacedObject, IXMLdomParser)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TXMLdomParser();
    Rtl::Intf<IDomItem> GetRoot() override { return FRoot; }
    void SetRoot(IDomItem* item) override { FRoot = item; }
    bool Parse(const std::string& text) override;

    // The handler's steps.
    void StartDocument();
    void StartElement(const std::string& name, const std::vector<TAttribute>& attributes);
    void Characters(const std::string& text);
    void EndElement();
    void EndDocument();

private:
    Rtl::Intf<IDomItem> FRoot;
    std::vector<Rtl::Intf<IDomItem>> FStack; // top last
    bool FFinished = false;
};

} // namespace BaseModelSupport
