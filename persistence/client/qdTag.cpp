/*
 * Keeps a tag, which is an ID, a type and a path of items, and converts it to and from XML. Each
 * item has three entries, for tag name, attribute name and attribute value, and each entry is
 * either a concrete value or a wildcard. SetAsXML clears the tag and then fills it from the parsed
 * document, leaving it empty if the text is refused; GetAsXML writes text only for a valid tag.
 * Items and entries are handed out as shared references, so callers edit the tag in place.
 */
#include "persistence/client/qdTag.h"

#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/SysUtils.h"

using namespace BaseRuntime;

namespace BaseStore {
namespace {

// A new entry is a wildcard. SetValue makes it concrete, even with an empty string, so an empty
// value and a wildcard remain different things.
class TqdTagItemEntry : public Rtl::TInterfacedObject, public IqdTagItemEntry {
    TN_CLASS(TqdTagItemEntry, Rtl::TInterfacedObject, IqdTagItemEntry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetValue() override { return FAny ? std::string() : FValue; }
    bool GetIsAny() override { return FAny; }
    void SetValue(const std::string& value) override
    {
        FValue = value;
        FAny = false;
    }
    void SetIsAny(bool any) override
    {
        // Only a real change drops the value. On an entry holding "x", SetIsAny(false) keeps "x";
        // SetIsAny(true) clears it, and a following SetIsAny(false) gives a concrete empty value.
        if (any != FAny)
            FValue.clear();
        FAny = any;
    }

private:
    bool FAny = true;
    std::string FValue;
};

Intf<IqdTagItemEntry> NewEntry()
{
    return Intf<IqdTagItemEntry>(static_cast<IqdTagItemEntry*>(Rtl::New<TqdTagItemEntry>()));
}

// Null and empty variants stand for the wildcard, so Assign can leave out parts that do not
// matter.
void AssignEntry(IqdTagItemEntry* entry, const Rtl::Variant& value)
{
    if (value.IsNull() || value.IsEmpty())
        entry->SetIsAny(true);
    else
        entry->SetValue(value.AsString());
}

class TqdTagItem : public Rtl::TInterfacedObject, public IqdTagItem {
    TN_CLASS(TqdTagItem, Rtl::TInterfacedObject, IqdTagItem)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Assign(const Rtl::Variant& tagName, const Rtl::Variant& attrName, const Rtl::Variant& attrValue) override
    {
        AssignEntry(FTagName.get(), tagName);
        AssignEntry(FAttrName.get(), attrName);
        AssignEntry(FAttrValue.get(), attrValue);
    }
    Intf<IqdTagItemEntry> GetAttrName() override { return FAttrName; }
    Intf<IqdTagItemEntry> GetAttrValue() override { return FAttrValue; }
    Intf<IqdTagItemEntry> GetTagName() override { return FTagName; }

private:
    // The three entries are created with the item and not replaced later, so references from the
    // getters stay tied to it.
    Intf<IqdTagItemEntry> FTagName = NewEntry(), FAttrName = NewEntry(), FAttrValue = NewEntry();
};

Intf<IqdTagItem> NewItem() { return Intf<IqdTagItem>(static_cast<IqdTagItem*>(Rtl::New<TqdTagItem>())); }

class TqdTag : public Rtl::TInterfacedObject, public IqdTag {
    TN_CLASS(TqdTag, Rtl::TInterfacedObject, IqdTag, ItcContainer)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool GetIsEmpty() override { return FItems.empty(); }
    std::int32_t GetSize() override { return static_cast<std::int32_t>(FItems.size()); }
    void SetSize(std::int32_t size) override
    {
        const auto old = FItems.size();
        // A negative size counts as zero. Growing adds null references, which the loop fills: from
        // 2 items to 5, it creates those at 2, 3 and 4. When shrinking, the loop does not run.
        FItems.resize(static_cast<std::size_t>(std::max(size, 0)));
        for (auto i = old; i < FItems.size(); ++i)
            FItems[i] = NewItem();
    }
    void ClearAll() override { FItems.clear(); }
    void DeleteItem(std::int32_t index) override
    {
        CheckIndex(index);
        FItems.erase(FItems.begin() + index);
    }
    // Both ends are included: with five items, 1 to 3 removes three and leaves two. Both indexes
    // must be in range even when stop lies before start, in which case nothing is removed.
    void DeleteRange(std::int32_t start, std::int32_t stop) override
    {
        CheckIndex(start);
        CheckIndex(stop);
        if (stop >= start)
            FItems.erase(FItems.begin() + start, FItems.begin() + stop + 1);
    }
    Intf<IqdTagItem> Add() override
    {
        FItems.push_back(NewItem());
        return FItems.back();
    }
    std::string GetAsXML() override
    {
        if (!GetIsValid())
            return {};
        static const char* const Alignments[] = {"any", "root", "leaf"};
        const std::string entryNames[] = {"id", "type"};
        const std::string entryValues[] = {FID, qdTag::TagTypeName(FType)};
        std::vector<std::string> names{"version", "alignment", "source"};
        // The enum value serves as the index, so the names must stay in the order of
        // TqdTagAlignment; values above 2 are written as "leaf".
        std::vector<std::string> values{"1.0", Alignments[std::min<int>(FAlignment, 2)],
                                        FSource == tsAttribute ? "attribute" : "node"};
        if (FSource == tsAttribute) {
            names.push_back("attribute");
            values.push_back(FAttribute);
        }
        std::string nodes;
        // Wildcards are written by leaving their element out. An item with only a tag name gives a
        // node with just TagName, and one with three wildcards gives an empty node, which still
        // keeps its place in the path.
        for (const auto& item : FItems) {
            std::string content;
            if (!item->GetTagName()->GetIsAny())
                content += tcXML::BuildXMLStr("TagName", item->GetTagName()->GetValue());
            if (!item->GetAttrName()->GetIsAny())
                content += tcXML::BuildXMLStr("AttrName", item->GetAttrName()->GetValue());
            if (!item->GetAttrValue()->GetIsAny())
                content += tcXML::BuildXMLStr("AttrValue", item->GetAttrValue()->GetValue());
            nodes += tcXML::OpenTag("node") + content + tcXML::CloseTag("node");
        }
        return tcXML::OpenTag("xmc:entry", entryNames, entryValues) + tcXML::OpenTag("path", names, values) + nodes +
               tcXML::CloseTag("path") + tcXML::CloseTag("xmc:entry");
    }
    bool GetIsValid() override
    {
        // The attribute name must be present exactly when the source is an attribute: a node
        // source with a name is as invalid as an attribute source without one. An ID of blanks
        // counts as missing. The type is not tested.
        return !FItems.empty() && !Rtl::Trim(FID).empty() && (FSource == tsAttribute) == !FAttribute.empty();
    }
    Intf<IqdTagItem> GetItems(std::int32_t index) override
    {
        CheckIndex(index);
        // A null slot yields a new item that is not stored, so changes to it do not reach the tag.
        return FItems[static_cast<std::size_t>(index)] ? FItems[static_cast<std::size_t>(index)] : NewItem();
    }
    TqdTagAlignment GetAlignment() override { return FAlignment; }
    TqdTagType GetTagType() override { return FType; }
    std::string GetID() override { return FID; }
    std::string GetAttribute() override { return FAttribute; }
    TqdTagSource GetSource() override { return FSource; }
    // Compares references, not content: an equal but separate item gives -1.
    std::int32_t IndexOf(IqdTagItem* item) override
    {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    void SetAsXML(const std::string& text) override
    {
        // Clearing first means that each early return leaves an empty, invalid tag instead of the
        // old content.
        Reset();
        auto doc = CoxmlRoot::CreateInstance(text, true);
        // Warnings are enough to refuse the text, not just errors.
        if (auto error = doc->GetError(); error && error->GetSeverity() >= esWarning)
            return;
        // The same text is read twice: as a path for alignment, source and steps, and as a
        // document for the ID and type on the xmc:entry element.
        auto path = CoxmlPath::CreateInstance(text);
        if (!path->GetIsValid())
            return;
        // The cast relies on both alignment enums using the same numbers.
        FAlignment = static_cast<TqdTagAlignment>(path->GetAlignment());
        FAttribute = path->GetAttribute();
        FSource = path->GetValueLocation() == xpsAttribute ? tsAttribute : tsNode;
        auto entry = doc->GetReader()->FindUnique("xmc:entry");
        // Without this element the path is still loaded, but the ID stays empty, so GetIsValid is
        // false.
        if (entry->GetIsValid()) {
            auto attributes = entry->GetAttributes();
            FType = qdTag::TagTypeOfName(attributes->GetValue("type"));
            FID = attributes->GetValue("id");
        }
        auto entries = path->GetEntries();
        for (std::int32_t i = 0; i < entries->GetSize(); ++i) {
            auto step = Rtl::Supports<IxmlPathEntry>(entries->GetItems(i));
            if (!step) {
                // One unusable step discards the whole tag, since a path with a gap would mean
                // something else.
                Reset();
                return;
            }
            auto item = Add();
            Copy(step->GetTagName().get(), item->GetTagName().get());
            Copy(step->GetAttrName().get(), item->GetAttrName().get());
            Copy(step->GetAttrValue().get(), item->GetAttrValue().get());
        }
    }
    void SetAlignment(TqdTagAlignment alignment) override { FAlignment = alignment; }
    void SetTagType(TqdTagType type) override { FType = type; }
    void SetID(const std::string& id) override { FID = id; }
    void SetAttribute(const std::string& name) override { FAttribute = name; }
    void SetSource(TqdTagSource source) override { FSource = source; }

private:
    static void Copy(IxmlPathEntryItem* from, IqdTagItemEntry* to)
    {
        if (!from || from->GetIsAny())
            to->SetIsAny(true);
        else
            to->SetValue(from->GetValue());
    }
    void CheckIndex(std::int32_t index) const
    {
        // The check runs before the index is used on the vector, where a bad one would be
        // undefined behaviour.
        if (index < 0 || index >= static_cast<std::int32_t>(FItems.size()))
            throw Rtl::ERangeError("TqdTag: Index value " + std::to_string(index) + " is out of range.");
    }
    // Must restore the same defaults as the field initialisers below, so that a reloaded tag
    // starts like a new one.
    void Reset()
    {
        FItems.clear();
        FAlignment = taAny;
        FType = ttInvalid;
        FID.clear();
        FAttribute.clear();
        FSource = tsNode;
    }

    std::vector<Intf<IqdTagItem>> FItems;
    TqdTagAlignment FAlignment = taAny;
    TqdTagType FType = ttInvalid;
    std::string FID;
    std::string FAttribute;
    TqdTagSource FSource = tsNode;
};

} // namespace

Intf<IqdTag> CoqdTag::CreateInstance(const std::string& xml)
{
    Intf<IqdTag> tag(static_cast<IqdTag*>(Rtl::New<TqdTag>()));
    // Empty text gives a new tag without items. Text that SetAsXML refuses also gives an empty
    // tag, not null, so callers check GetIsValid.
    if (!xml.empty())
        tag->SetAsXML(xml);
    return tag;
}

namespace qdTag {
// These names are written to the XML and read back by TagTypeOfName, so both functions must change
// together.
std::string TagTypeName(TqdTagType type)
{
    switch (type) {
    case ttString: return "text";
    case ttNumeric: return "numeric";
    case ttDateTime: return "date/time";
    default: return "invalid";
    }
}
TqdTagType TagTypeOfName(const std::string& name)
{
    if (name == "text")
        return ttString;
    if (name == "numeric")
        return ttNumeric;
    if (name == "date/time")
        return ttDateTime;
    // The comparison is exact, so "Text" or a missing type ends here, as does the "invalid" that
    // TagTypeName writes.
    return ttInvalid;
}
} // namespace qdTag


} // namespace BaseStore
