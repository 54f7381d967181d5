// Streamable classes the fuzz targets read: a value object and a list that nests itself.
#include "FuzzClasses.h"

namespace FuzzClasses {

namespace {
Rtl::TClassRegistrar regValues(TFuzzValues::StaticClass());
Rtl::TClassRegistrar regNest(TFuzzNest::StaticClass());
} // namespace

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

void TFuzzNest::LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t) {
    const std::int32_t count = r->ReadInteger("n", 0);
    for (std::int32_t i = 0; i < count && i < 64; ++i) Items.push_back(r->ReadObject(owner, "o" + std::to_string(i), nullptr));
}

} // namespace FuzzClasses
