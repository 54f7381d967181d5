#pragma once
#include "foundation/base/objects/QblIntfPersistent.h"

#include <vector>

namespace FuzzClasses {

class TFuzzValues : public BaseRuntime::TStreamablePersistent {
    TN_CLASS(TFuzzValues, BaseRuntime::TStreamablePersistent)
public:
    void LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override;
    // What the seed writer stores: the same values under the same names.
    void SaveToStream(BaseRuntime::IQblStreamWriter* w, Rtl::TObject* owner) override;
    int Seed = 0; // chooses the values written
};

class TFuzzNest : public BaseRuntime::TStreamablePersistent {
    TN_CLASS(TFuzzNest, BaseRuntime::TStreamablePersistent)
public:
    std::vector<Rtl::Intf<BaseRuntime::IQblStreamable>> Items;
    void LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* w, Rtl::TObject* owner) override;
};

} // namespace FuzzClasses
