/*
 * Builds a fixed object graph, streams its classes through any writer or reader, and compares two
 * graphs field by field. A test saves the result of MakeGraph, loads it again and passes both to
 * Compare, which returns the path of the first difference or an empty text. The save and load
 * methods of each class must keep the same order, as the binary reader goes by position. A field
 * added to a node therefore has to be added to saving, loading, MakeGraph and CompareNode
 * together.
 */
#include "platform/testsupport/TestData.h"
#include "GraphFixture.h"

#include "foundation/base/streams/VodStream30.h"
#include "platform/rtl/Lists.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace GraphFixture {

using Rtl::Intf;

namespace {
// Registration happens during static initialisation, before any test runs, so a reader that meets
// one of these classes in a stream can find and create it.
Rtl::TClassRegistrar regItem(TGraphItem::StaticClass());
Rtl::TClassRegistrar regNode(TGraphNode::StaticClass());
Rtl::TClassRegistrar regCollection(TGraphCollection::StaticClass());

// Walks Items by index. Its access methods do not check the index, so call them only while Eof is
// false.
class TGraphIterator : public Rtl::TInterfacedObject, public IIterator {
    TN_CLASS(TGraphIterator, Rtl::TInterfacedObject, IIterator)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TGraphIterator(TGraphCollection* owner = nullptr) : FOwner(owner) {}
    // Compares with the current size, so an empty collection is at its end at once and items added
    // during the walk are still visited.
    bool Eof() override { return FIndex >= FOwner->Items.size(); }
    void First() override { FIndex = 0; }
    void Next() override { ++FIndex; }
    Intf<Rtl::IInterface> GetAsInterface() override { return Intf<Rtl::IInterface>(FOwner->Items[FIndex].get()); }
    Rtl::TObject* GetAsObject() override { return FOwner->Items[FIndex]->GetAsObject(); }
    void* GetAsPointer() override { return FOwner->Items[FIndex].get(); }

private:
    // A plain pointer that holds no reference: the collection must outlive its iterators.
    TGraphCollection* FOwner;
    std::size_t FIndex = 0;
};
} // namespace

void TGraphItem::SaveToStream(IQblStreamWriter* w, Rtl::TObject*) {
    w->WriteString(Name, "Name");
    w->WriteDouble(Value, "Value");
}

void TGraphItem::LoadFromStream(IQblStreamReader* r, Rtl::TObject*, std::uint16_t) {
    Name = r->ReadString("Name", "");
    Value = r->ReadDouble("Value", 0);
}

void TGraphCollection::Add(Rtl::IInterface* item) {
    // Items may arrive as any interface, but the list stores the streamable one, which
    // SaveToStream needs for WriteObject.
    Intf<IQblStreamable> s = Rtl::Supports<IQblStreamable>(item);
    Items.push_back(s);
}

void TGraphCollection::SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) {
    // The count goes first because the items carry an empty name and nothing marks their end; with
    // 2 items the reader sees 2 and then makes two ReadObject calls.
    w->WriteInteger(static_cast<std::int32_t>(Items.size()), "Count");
    for (auto& item : Items) w->WriteObject(item.get(), owner, "");
}

void TGraphCollection::LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t) {
    const std::int32_t count = r->ReadInteger("Count", 0);
    // Appends without clearing, so loading expects a fresh collection. A count of zero or below
    // reads nothing.
    for (std::int32_t i = 0; i < count; ++i) Items.push_back(r->ReadObject(owner, "", nullptr));
}

Intf<IIterator> TGraphCollection::CreateIterator() { return Intf<IIterator>(Rtl::New<TGraphIterator>(this)); }

void TGraphNode::SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) {
    w->WriteBoolean(Flag, "Flag");
    w->WriteByte(Byte, "Byte");
    w->WriteWord(Word, "Word");
    w->WriteInteger(Integer, "Integer");
    // Asks for a blank when zero, and MakeGraph sets it to 0, so this exercises the blank case;
    // the array Ints below does the same for an item.
    w->WriteInteger(Blank, "Blank", true);
    w->WriteCardinal(Cardinal, "Cardinal");
    w->WriteInt64(Int64, "Int64");
    w->WriteChar(Char, "Char");
    w->WriteCurrency(Currency, "Currency");
    w->WriteDateTime(DateTime, "DateTime");
    w->WriteDate(Date, "Date");
    w->WriteDouble(Double, "Double");
    w->WriteExtended(Ext, "Extended");
    w->WriteString(Text, "Text");
    w->WriteString(Empty, "Empty");
    w->WriteBooleanArray(Bools, "Bools");
    w->WriteIntegerArray(Ints, "Ints", true);
    w->WriteDoubleArray(Doubles, "Doubles");
    // The streams take a platform string list, so the lines are copied into a temporary one that
    // lives only until the end of this method.
    Rtl::TStringList lines;
    for (const auto& l : Lines) lines.Add(l);
    w->WriteStringlist(&lines, "Lines");
    w->WriteObject(Child.get(), owner, "Child");
    // Null on purpose: writing and reading back an absent object must not disturb the values after
    // it.
    w->WriteObject(Nothing.get(), owner, "Nothing");
    w->WriteCollection(Items.get(), owner, "Items");
}

void TGraphNode::LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) {
    // Kept so a test can check which version arrived; Compare leaves it out, because a graph that
    // was built rather than loaded still has 0 here.
    LoadedVersion = version;
    Flag = r->ReadBoolean("Flag", false);
    Byte = r->ReadByte("Byte", 0);
    Word = r->ReadWord("Word", 0);
    Integer = r->ReadInteger("Integer", 0);
    // The default of -1 differs from the 0 that was written, so a zero replaced by the default
    // shows up in the comparison. The '?' for Char works likewise, as the graph uses '<' and 'c'.
    Blank = r->ReadInteger("Blank", -1);
    Cardinal = r->ReadCardinal("Cardinal", 0);
    Int64 = r->ReadInt64("Int64", 0);
    Char = r->ReadChar("Char", '?');
    Currency = r->ReadCurrency("Currency", {});
    DateTime = r->ReadDateTime("DateTime", 0);
    Date = r->ReadDateTime("Date", 0);
    Double = r->ReadDouble("Double", 0);
    Ext = r->ReadExtended("Extended", 0);
    Text = r->ReadString("Text", "");
    Empty = r->ReadString("Empty", "");
    Bools = r->ReadBooleanArray("Bools", false);
    Ints = r->ReadIntegerArray("Ints", {});
    Doubles = r->ReadDoubleArray("Doubles", 0);
    Rtl::TStringList lines;
    r->ReadStrings(&lines, "Lines");
    // Emptied first, so loading into a used node replaces the lines instead of adding to them.
    Lines.clear();
    for (int i = 0; i < lines.Count(); ++i) Lines.push_back(lines.Strings(i));
    Child = r->ReadObject(owner, "Child", nullptr);
    Nothing = r->ReadObject(owner, "Nothing", nullptr);
    // The cast goes by the reader's real class, since the two formats need different
    // ReadCollection overloads.
    if (dynamic_cast<TVodBaseFiler*>(r)) {
        // The binary form stores the collection as an object with its class.
        Items = r->ReadCollection(owner, "Items", nullptr);
        return;
    }
    // The text form names no class for a collection: it is read into one of ours.
    auto* items = Rtl::New<TGraphCollection>();
    // The reference is taken before reading, so the new collection already has an owner if the
    // read throws.
    Items = Intf<ICollection>(items);
    r->ReadCollection(items, owner, "Items");
}

Intf<IQblStreamable> MakeGraph() {
    auto* root = Rtl::New<TGraphNode>();
    Intf<IQblStreamable> result(root);
    root->Flag = true;
    root->Byte = 255;
    root->Word = 65535;
    // Spelled as a subtraction because 2147483648 does not fit a 32-bit int, and the minus sign is
    // applied only after the literal has been typed.
    root->Integer = -2147483647 - 1;
    root->Blank = 0;
    // Above 2147483647, so a reader that treats it as signed would return a negative number.
    root->Cardinal = 4000000000u;
    root->Int64 = -2;
    root->Char = '<';
    // The raw scaled value, meaning -12345.6789; it tests both the sign and all four decimals.
    root->Currency = {-123456789};
    // The fraction is the time of day 03:04:05: 11045 seconds out of 86400, about 0.12784.
    root->DateTime = 45293 + (3 * 3600 + 4 * 60 + 5) / 86400.0;
    root->Date = 45293;
    root->Double = -1.5e-7;
    root->Ext = 2.5e300L;
    // Mixes markup characters, quotes, a tab, a two-byte UTF-8 letter, a control character and a
    // line break. The space after \x01 is needed: without it the "e" of "end" would be read as
    // another hex digit.
    root->Text = "a<b>&\"q\" 'apos' ~\ttab \xC3\xA4 \x01 end\r\nnext";
    root->Bools = {true, false};
    root->Ints = {0, -7, 2147483647};
    root->Doubles = {0.1, 1e20, -3};
    // Holds an empty entry and one with a line break inside; the list must come back with four
    // entries, not five.
    root->Lines = {"first", "", "two\r\nlines", "x&y"};

    auto* child = Rtl::New<TGraphNode>();
    root->Child = child;
    child->Text = "nested";
    child->Char = 'c';
    child->Lines = {};
    // An empty collection, as distinct from a null one, covers the count of 0.
    child->Items = Intf<ICollection>(Rtl::New<TGraphCollection>());
    auto* leaf = Rtl::New<TGraphItem>();
    leaf->Name = "leaf";
    leaf->Value = 42;
    child->Child = leaf;

    auto* items = Rtl::New<TGraphCollection>();
    root->Items = Intf<ICollection>(items);
    for (int i = 1; i <= 2; ++i) {
        auto* item = Rtl::New<TGraphItem>();
        item->Name = "item" + std::to_string(i);
        // Gives 0.25 and 0.5, which binary floating point holds exactly.
        item->Value = i * 0.25;
        items->Items.push_back(Intf<IQblStreamable>(item));
    }
    return result;
}

namespace {
// Relies on variables named a, b and path at the place of use, and returns from the enclosing
// function at the first difference, for instance "root.Child.Text differs".
#define TN_CMP(field)                                                                                              \
    if (!(a->field == b->field)) return path + "." #field " differs";

std::string CompareNode(const std::string& path, IQblStreamable* x, IQblStreamable* y) {
    // Two nulls count as equal; one null is a difference. After this line both pointers can be
    // used.
    if (!x || !y) return (x == nullptr) == (y == nullptr) ? std::string() : path + ": one of the objects is null";
    // Comparing class ids first means the casts of y below can be expected to succeed whenever
    // those of x do.
    if (x->GetClassId() != y->GetClassId()) return path + ": class " + x->GetClassId() + " vs " + y->GetClassId();
    if (auto* a = dynamic_cast<TGraphItem*>(x->GetAsObject())) {
        auto* b = dynamic_cast<TGraphItem*>(y->GetAsObject());
        TN_CMP(Name) TN_CMP(Value) return {};
    }
    if (auto* a = dynamic_cast<TGraphCollection*>(x->GetAsObject())) {
        auto* b = dynamic_cast<TGraphCollection*>(y->GetAsObject());
        // Sizes are checked before the loop, because it indexes both lists by the length of the
        // first.
        if (a->Items.size() != b->Items.size()) return path + ": item counts differ";
        for (std::size_t i = 0; i < a->Items.size(); ++i) {
            std::string d = CompareNode(path + "[" + std::to_string(i) + "]", a->Items[i].get(), b->Items[i].get());
            if (!d.empty()) return d;
        }
        return {};
    }
    // Whatever is neither item nor collection is taken to be a node, so a new fixture class needs
    // its own branch above.
    auto* a = dynamic_cast<TGraphNode*>(x->GetAsObject());
    auto* b = dynamic_cast<TGraphNode*>(y->GetAsObject());
    // These fields must match exactly. DateTime is compared separately with a tolerance of 1e-8
    // days, just under a millisecond, since a text form may round the fraction; a whole second is
    // about 1.2e-5 days and would still be noticed.
    TN_CMP(Flag) TN_CMP(Byte) TN_CMP(Word) TN_CMP(Integer) TN_CMP(Blank) TN_CMP(Cardinal) TN_CMP(Int64) TN_CMP(Char)
    TN_CMP(Currency) TN_CMP(Date) TN_CMP(Double) TN_CMP(Ext) TN_CMP(Text) TN_CMP(Empty) TN_CMP(Bools) TN_CMP(Ints)
    TN_CMP(Doubles) TN_CMP(Lines)
    if (std::fabs(a->DateTime - b->DateTime) > 1e-8) return path + ".DateTime differs";
    if (auto d = CompareNode(path + ".Child", a->Child.get(), b->Child.get()); !d.empty()) return d;
    if (auto d = CompareNode(path + ".Nothing", a->Nothing.get(), b->Nothing.get()); !d.empty()) return d;
    // ICollection is not itself streamable, so both sides are asked for that interface; the two
    // locals hold the references while the raw pointers are compared.
    Intf<IQblStreamable> ia = Rtl::Supports<IQblStreamable>(a->Items), ib = Rtl::Supports<IQblStreamable>(b->Items);
    return CompareNode(path + ".Items", ia.get(), ib.get());
}
#undef TN_CMP
} // namespace

std::string Compare(IQblStreamable* expected, IQblStreamable* actual) { return CompareNode("root", expected, actual); }

std::string DataPath(const std::string& name) {
    // __FILE__ is this source file's path, which lets the data be located relative to the tests.
    return TnTest::DataPath(__FILE__, name);
}

std::string ReadDataFile(const std::string& name) {
    // Binary mode keeps line ends as stored, so byte comparisons give the same result on each
    // platform. A file that cannot be opened yields an empty string, just like an empty file.
    std::ifstream in(DataPath(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace GraphFixture
