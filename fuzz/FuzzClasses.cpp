// Streamable classes the fuzz targets read: a value object and a list that nests itself.
#include "FuzzClasses.h"

namespace FuzzClasses {

namespace {
Rtl::TClassRegistrar regValues(TFuzzValues::StaticClass());
Rtl::TClassRegistrar regNest(TFuzzNest::StaticClass());
} // namespace

// Makes one typed read per value, in the order and under the names SaveToStream uses. The results
// are dropped, so Seed keeps its value and only the reading itself is exercised.
void TFuzzValues::LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject*, std::uint16_t) {
    r->ReadBoolean("b", false);
    r->ReadInteger("i", 0);
    r->ReadInt64("l", 0);
    r->ReadDouble("d", 0);
    r->ReadExtended("e", 0);
    r->ReadCurrency("c", {});
    r->ReadDateTime("t", 0);
    r->ReadString("s", "");
    r->ReadIntegerArray("ia", {});
    r->ReadDoubleArray("da", 0);
    r->ReadBooleanArray("ba", false);
}

void TFuzzValues::SaveToStream(BaseRuntime::IQblStreamWriter* w, Rtl::TObject*) {
    w->WriteBoolean(Seed % 2 == 1, "b");
    // A Seed divisible by 3, 0 included, writes the smallest 32-bit integer; Seed 2 writes
    // 2000006. The product fits an int for seeds up to 2147.
    w->WriteInteger(Seed % 3 == 0 ? -2147483647 - 1 : Seed * 1000003, "i");
    w->WriteInt64(std::int64_t(Seed) << 40, "l");
    // 1e-308 is below the smallest normal double, so seeds divisible by 4 store a subnormal.
    w->WriteDouble(Seed % 4 == 0 ? 1e-308 : Seed * 0.1, "d");
    w->WriteExtended(Seed * 1.5L, "e");
    w->WriteCurrency(Rtl::Currency::FromDouble(Seed * 12.34), "c");
    w->WriteDateTime(45000.5 + Seed, "t");
    // Odd seeds store characters that XML has to escape, even ones two-byte UTF-8 characters.
    w->WriteString(Seed % 2 ? "text with <markup> & \"quotes\"" : "\xC3\xA4\xC3\xB6", "s");
    w->WriteIntegerArray({Seed, -Seed, 0, 65536}, "ia");
    w->WriteDoubleArray({0.5, -Seed * 2.0}, "da");
    w->WriteBooleanArray({true, false, Seed % 2 == 0}, "ba");
}

void TFuzzNest::SaveToStream(BaseRuntime::IQblStreamWriter* w, Rtl::TObject* owner) {
    w->WriteInteger(static_cast<std::int32_t>(Items.size()), "n");
    for (std::size_t i = 0; i < Items.size(); ++i) w->WriteObject(Items[i].get(), owner, "o" + std::to_string(i));
}

void TFuzzNest::LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t) {
    const std::int32_t count = r->ReadInteger("n", 0);
    // The cap bounds the work a damaged count can cause: 1000 reads o0 to o63, and a negative
    // count reads nothing.
    for (std::int32_t i = 0; i < count && i < 64; ++i) Items.push_back(r->ReadObject(owner, "o" + std::to_string(i), nullptr));
}

} // namespace FuzzClasses
