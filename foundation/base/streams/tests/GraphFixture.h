#pragma once
// An object graph that uses every kind of value the keyed streams carry: nested objects, a null object, a
// collection, lists, string lists, groups, and texts that need escaping. Shared by the XML and binary tests.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/base/objects/intCollection.h"
#include "foundation/base/streams/intSerializer.h"

#include <string>
#include <vector>

namespace GraphFixture {

using namespace BaseRuntime;

class TGraphItem : public TStreamablePersistent {
    TN_CLASS(TGraphItem, TStreamablePersistent)
public:
    std::string Name;
    double Value = 0;
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
};

// A collection of streamable items, handed to the streams through ICollection.
class TGraphCollection : public TStreamablePersistent, public ICollection {
    TN_CLASS(TGraphCollection, TStreamablePersistent, ICollection)
    TN_FORWARD_IINTERFACE(TStreamablePersistent)
public:
    std::vector<Rtl::Intf<IQblStreamable>> Items;
    int Updates = 0;
    void Add(Rtl::IInterface* item) override;
    void BeginUpdate() override { ++Updates; }
    void Clear() override { Items.clear(); }
    Rtl::Intf<IIterator> CreateIterator() override;
    void EndUpdate() override { --Updates; }
    // The binary form writes a collection as an object: its own count and items.
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
};

class TGraphNode : public TStreamablePersistent {
    TN_CLASS(TGraphNode, TStreamablePersistent)
public:
    static std::uint16_t StaticClassVersion() { return 2; }

    bool Flag = false;
    std::uint8_t Byte = 0;
    std::uint16_t Word = 0;
    std::int32_t Integer = 0, Blank = 0;
    std::uint32_t Cardinal = 0;
    std::int64_t Int64 = 0;
    char Char = 'x';
    TCurrency Currency;
    double DateTime = 0, Date = 0, Double = 0;
    Extended Ext = 0;
    std::string Text, Empty;
    TBooleanDynArray Bools;
    TIntegerDynArray Ints;
    TDoubleDynArray Doubles;
    std::vector<std::string> Lines;
    Rtl::Intf<IQblStreamable> Child, Nothing;
    Rtl::Intf<ICollection> Items;
    std::uint16_t LoadedVersion = 0;

    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
};

// The graph every format test writes: one node with a child node, items and all values set.
Rtl::Intf<IQblStreamable> MakeGraph();
// Compares two graphs made by MakeGraph and read back; empty when equal, else what differs.
std::string Compare(IQblStreamable* expected, IQblStreamable* actual);
// The bytes of a file in tests/data.
std::string ReadDataFile(const std::string& name);
std::string DataPath(const std::string& name);

} // namespace GraphFixture
