#include "platform/rtl/Filer.h"
#include "platform/rtl/Float80.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace FilerTests {

using namespace Rtl;

TEST(Float80, ExtendedFloatMatchesKnownBitPatterns) {
    struct Case {
        long double value;
        std::uint8_t bytes[10];
    } cases[] = {
        {1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
        {0.5L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
        {3.0L, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40}},
        {0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0.1L, {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}}, // the double 0.1 widened
        {std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}}, // 2^-1074
    };
    for (const auto& c : cases) {
        const long double v = c.value == 0.1L ? static_cast<long double>(0.1) : c.value;
        std::uint8_t out[10];
        ExtendedToBytes(v, out);
        EXPECT_EQ(std::memcmp(out, c.bytes, 10), 0) << static_cast<double>(v);
        EXPECT_EQ(BytesToExtended(c.bytes), v) << static_cast<double>(v);
    }
    std::uint8_t negZero[10];
    ExtendedToBytes(-0.0L, negZero);
    EXPECT_EQ(negZero[9], 0x80);
    std::uint8_t nan[10];
    ExtendedToBytes(std::numeric_limits<long double>::quiet_NaN(), nan);
    EXPECT_TRUE(std::isnan(BytesToExtended(nan)));
    // The largest finite 80-bit value and an 80-bit denormal read back without crashing, and a double value
    // survives the round trip exactly.
    const std::uint8_t maxExt[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F};
    const std::uint8_t denorm80[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_GT(BytesToExtended(maxExt), 0);
    EXPECT_GE(BytesToExtended(denorm80), 0);
    for (double d : {1e300, -1e-300, 123456.789, 6.02214076e23}) {
        std::uint8_t b[10];
        ExtendedToBytes(d, b);
        EXPECT_EQ(static_cast<double>(BytesToExtended(b)), d);
    }
    if (std::numeric_limits<long double>::digits == 64) {
        // On machines whose long double is the 80-bit format, the bytes are exactly its memory image.
        for (long double v : {1.0L / 3.0L, -1e4000L, 3.6e-4951L}) {
            std::uint8_t b[10];
            ExtendedToBytes(v, b);
            EXPECT_EQ(std::memcmp(b, &v, 10), 0);
            EXPECT_EQ(BytesToExtended(b), v);
        }
    }
}


// ---- The component stream

enum TShade { shNone, shLight, shDark };
TN_ENUM_TYPEINFO(TShade, "TShade", {"shNone", "shLight", "shDark"})
using TShades = TSet<TShade>;
TN_SET_TYPEINFO(TShades, "TShades")

// A persistent value held by a property: written as its own values, with the property's name in front.
class TFrame : public TPersistent {
    TN_CLASS(TFrame, TPersistent)
public:
    static const TPropertyTable& PublishedProperties() {
        static const TPropertyTable table =
            TPropertyTableBuilder<TFrame>().Property("Width", &TFrame::Width).Default(1).Build();
        return table;
    }
    int Width = 1;
    // A value of its own: the list of marks, stored only when there are any.
    std::vector<int> Marks;
    void DefineProperties(TFiler* filer) override {
        filer->DefineProperty(
            "Marks",
            [this](TReader& r) {
                Marks.clear();
                r.ReadListBegin();
                while (!r.EndOfList()) Marks.push_back(r.ReadInteger());
                r.ReadListEnd();
            },
            [this](TWriter& w) {
                w.WriteListBegin();
                for (int m : Marks) w.WriteInteger(m);
                w.WriteListEnd();
            },
            !Marks.empty());
    }
};

class TGadget : public TComponent {
    TN_CLASS(TGadget, TComponent)
public:
    TGadget() : TComponent(nullptr) {}
    static const TPropertyTable& PublishedProperties() {
        static const TPropertyTable table = TPropertyTableBuilder<TGadget>()
                                                .Property("Count", &TGadget::Count).Default(3)
                                                .Property("Caption", &TGadget::Caption)
                                                .Property("Wide", BuiltinTypeInfo(btWideString),
                                                          [](TGadget& g) { return g.Wide; },
                                                          [](TGadget& g, const std::string& v) { g.Wide = v; })
                                                .Property("Enabled", &TGadget::Enabled).Default(1)
                                                .Property("Shade", &TGadget::Shade).Default(shNone)
                                                .Property("Shades", &TGadget::Shades).Default(0)
                                                .Property("Ratio", &TGadget::Ratio)
                                                .Property("When", BuiltinTypeInfo(btDateTime),
                                                          [](TGadget& g) { return g.When; },
                                                          [](TGadget& g, double v) { g.When = v; })
                                                .Property("Big", &TGadget::Big)
                                                .Property("Frame", &TGadget::GetFrame, &TGadget::SetFrame)
                                                .Property("Partner", &TGadget::Partner)
                                                .Build();
        return table;
    }
    int Count = 3;
    std::string Caption;
    std::string Wide;
    bool Enabled = true;
    TShade Shade = shNone;
    TShades Shades;
    double Ratio = 0;
    double When = 0;
    std::int64_t Big = 0;
    TGadget* Partner = nullptr;
    TFrame* GetFrame() { return &FFrame; }
    void SetFrame(TFrame* f) { FFrame.Width = f ? f->Width : 1; }
    // What the gadget saw of itself when it was told it is loaded.
    int LoadedCalls = 0;
    bool PartnerKnownWhenLoaded = false;
    void Loaded() override {
        TComponent::Loaded();
        ++LoadedCalls;
        PartnerKnownWhenLoaded = Partner != nullptr;
    }

private:
    TFrame FFrame;
};
TClassRegistrar gGadgetRegistrar(TGadget::StaticClass());

std::vector<std::uint8_t> Bytes(TMemoryStream& s) {
    auto* p = static_cast<const std::uint8_t*>(s.Memory());
    return std::vector<std::uint8_t>(p, p + s.Size());
}

template <class F>
std::vector<std::uint8_t> Written(F&& write) {
    TMemoryStream s;
    TWriter w(&s);
    write(w);
    return Bytes(s);
}

TEST(Filer, ValuesCarryTheStreamsTags) {
    using V = std::vector<std::uint8_t>;
    EXPECT_EQ(Written([](TWriter& w) { w.WriteInteger(-128); }), (V{2, 0x80}));
    EXPECT_EQ(Written([](TWriter& w) { w.WriteInteger(128); }), (V{3, 0x80, 0}));
    EXPECT_EQ(Written([](TWriter& w) { w.WriteInteger(-32769); }), (V{4, 0xFF, 0x7F, 0xFF, 0xFF}));
    EXPECT_EQ(Written([](TWriter& w) { w.WriteInteger(std::int64_t{1} << 32); }), (V{19, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Written([](TWriter& w) { w.WriteBoolean(false); w.WriteBoolean(true); }), (V{8, 9}));
    EXPECT_EQ(Written([](TWriter& w) { w.WriteListBegin(); w.WriteListEnd(); }), (V{1, 0}));
    EXPECT_EQ(Written([](TWriter& w) { w.WriteString("ab"); }), (V{6, 2, 'a', 'b'}));
    const std::vector<std::uint8_t> longText = Written([](TWriter& w) { w.WriteString(std::string(256, 'x')); });
    EXPECT_EQ(std::vector<std::uint8_t>(longText.begin(), longText.begin() + 5), (V{12, 0, 1, 0, 0}));
    EXPECT_EQ(longText.size(), 5u + 256u);
    EXPECT_EQ(Written([](TWriter& w) { w.WriteUTF8Str("\xC3\xA4"); }), (V{20, 2, 0, 0, 0, 0xC3, 0xA4}));
    EXPECT_EQ(Written([](TWriter& w) { w.WriteWideString("\xC3\xA4"); }), (V{18, 1, 0, 0, 0, 0xE4, 0}));
    EXPECT_EQ(Written([](TWriter& w) { w.WriteFloat(1.0L); }), (V{5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
    EXPECT_EQ(Written([](TWriter& w) { w.WriteIdent("shDark"); }), (V{7, 6, 's', 'h', 'D', 'a', 'r', 'k'}));
    EXPECT_EQ(Written([](TWriter& w) { w.WriteIdent("nil"); }), (V{13}));
    EXPECT_EQ(Written([](TWriter& w) { w.WriteSet(TypeInfo<TShades>(), TShades{shLight}.Bits()); }),
              (V{11, 7, 's', 'h', 'L', 'i', 'g', 'h', 't', 0}));

    // And each reads back what it wrote.
    TMemoryStream s;
    TWriter w(&s);
    w.WriteInteger(-70000);
    w.WriteInteger(std::int64_t{1} << 40);
    w.WriteWideString("Grad \xC2\xB0" "C \xF0\x9F\x98\x80");
    w.WriteFloat(0.1L);
    w.WriteSingle(2.5f);
    w.WriteCurrency(-12345);
    w.WriteDate(45000.25);
    w.WriteSet(TypeInfo<TShades>(), TShades{shNone, shDark}.Bits());
    std::uint8_t block[3] = {1, 2, 3};
    w.WriteBinary(block, 3);
    s.SetPosition(0);
    TReader r(&s);
    EXPECT_EQ(r.ReadInteger(), -70000);
    EXPECT_THROW(r.ReadInteger(), EReadError); // 64 bits do not fit
    s.SetPosition(5);
    EXPECT_EQ(r.ReadInt64(), std::int64_t{1} << 40);
    EXPECT_EQ(r.ReadWideString(), "Grad \xC2\xB0" "C \xF0\x9F\x98\x80");
    EXPECT_EQ(r.ReadFloat(), 0.1L);
    EXPECT_EQ(r.ReadSingle(), 2.5f);
    EXPECT_EQ(r.ReadCurrency(), -12345);
    EXPECT_EQ(r.ReadDate(), 45000.25);
    EXPECT_EQ(r.ReadSet(TypeInfo<TShades>()), (TShades{shNone, shDark}.Bits()));
    EXPECT_EQ(r.ReadBinary(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_THROW(r.ReadValue(), EReadError); // the stream has ended
}

// A form with two gadgets, one referring to the other (written before the other exists on reading).
struct FormFixture : ::testing::Test {
    TComponent* Make() {
        auto* root = New<TComponent>(nullptr);
        root->SetName("Form1");
        auto* a = New<TGadget>();
        root->InsertComponent(a);
        a->SetName("A");
        auto* b = New<TGadget>();
        root->InsertComponent(b);
        b->SetName("B");
        return root;
    }
    static TGadget* G(TComponent* root, const char* name) { return static_cast<TGadget*>(root->FindComponent(name)); }
};

TEST_F(FormFixture, AComponentStreamReadsBackWithReferencesAndLoaded) {
    TComponent* form = Make();
    TGadget* a = G(form, "A");
    a->Count = 7;
    a->Caption = "Pump";
    a->Wide = "\xC3\x9F";
    a->Enabled = false;
    a->Shade = shDark;
    a->Shades = {shLight, shDark};
    a->Ratio = 1.25;
    a->When = 45000.5;
    a->Big = std::int64_t{1} << 36;
    a->GetFrame()->Width = 4;
    a->GetFrame()->Marks = {3, -1};
    a->Partner = G(form, "B");
    TMemoryStream s;
    TWriter w(&s);
    w.WriteRootComponent(form);

    auto* copy = New<TComponent>(nullptr);
    s.SetPosition(0);
    TReader r(&s);
    r.ReadRootComponent(copy);
    EXPECT_EQ(copy->Name(), "Form1");
    ASSERT_EQ(copy->ComponentCount(), 2);
    TGadget* ca = G(copy, "A");
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->Count, 7);
    EXPECT_EQ(ca->Caption, "Pump");
    EXPECT_EQ(ca->Wide, "\xC3\x9F");
    EXPECT_FALSE(ca->Enabled);
    EXPECT_EQ(ca->Shade, shDark);
    EXPECT_EQ(ca->Shades, (TShades{shLight, shDark}));
    EXPECT_EQ(ca->Ratio, 1.25);
    EXPECT_EQ(ca->When, 45000.5);
    EXPECT_EQ(ca->Big, std::int64_t{1} << 36);
    EXPECT_EQ(ca->GetFrame()->Width, 4);
    EXPECT_EQ(ca->GetFrame()->Marks, (std::vector<int>{3, -1}));
    EXPECT_EQ(ca->Partner, G(copy, "B"));
    // Loaded comes once every value is in, the reference too, and loading is over then.
    EXPECT_EQ(ca->LoadedCalls, 1);
    EXPECT_TRUE(ca->PartnerKnownWhenLoaded);
    EXPECT_FALSE(ca->IsLoading());
    // B kept every default: its stream holds nothing but its header and the two list ends.
    TMemoryStream bs;
    TWriter bw(&bs);
    bw.WriteComponent(G(form, "B"));
    EXPECT_EQ(Bytes(bs), (std::vector<std::uint8_t>{7, 'T', 'G', 'a', 'd', 'g', 'e', 't', 1, 'B', 0, 0}));
    form->Free();
    copy->Free();
}

TEST_F(FormFixture, AnAncestorLeavesOutWhatItHasAlready) {
    TComponent* ancestor = Make();
    G(ancestor, "A")->Count = 9;
    G(ancestor, "A")->Caption = "Same";
    TComponent* form = Make();
    G(form, "A")->Count = 9;
    G(form, "A")->Caption = "Other";
    TMemoryStream s;
    TWriter w(&s);
    w.WriteRootComponent(form, ancestor);
    const std::string text(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
    EXPECT_EQ(text.find("Count"), std::string::npos);
    EXPECT_NE(text.find("Other"), std::string::npos);
    // Without the ancestor the count differs from its default and is written.
    TMemoryStream s2;
    TWriter w2(&s2);
    w2.WriteRootComponent(form);
    EXPECT_NE(std::string(static_cast<const char*>(s2.Memory()), static_cast<std::size_t>(s2.Size())).find("Count"),
              std::string::npos);
    ancestor->Free();
    form->Free();
}

TEST(Filer, AnUnknownPropertyIsAReadError) {
    TMemoryStream s;
    TWriter w(&s);
    w.WriteStr("TGadget");
    w.WriteStr("X");
    w.WritePropName("Colour");
    w.WriteInteger(1);
    w.WriteListEnd();
    w.WriteListEnd();
    s.SetPosition(0);
    TGadget g;
    TReader r(&s);
    try {
        r.ReadRootComponent(&g);
        FAIL() << "read an unknown property";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Property Colour does not exist");
    }
}

TEST(Filer, APropertyNameLongerThanAnyValueTagIsStillAName) {
    // The byte before a name is its length, which may be any number above the value tags.
    TMemoryStream s;
    TWriter w(&s);
    w.WriteStr("TGadget");
    w.WriteStr("X");
    w.WritePropName("Frame.AnUnknownPropertyOfALongName");
    w.WriteInteger(1);
    w.WriteListEnd();
    w.WriteListEnd();
    s.SetPosition(0);
    TGadget g;
    TReader r(&s);
    try {
        r.ReadRootComponent(&g);
        FAIL() << "read an unknown property";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Property Frame.AnUnknownPropertyOfALongName does not exist");
    }
}

} // namespace FilerTests
