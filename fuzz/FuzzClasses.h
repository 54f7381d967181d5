#pragma once
#include "foundation/base/objects/QblIntfPersistent.h"

#include <vector>

namespace FuzzClasses {

class TFuzzValues : public BaseRuntime::TStreamablePersistent {
    TN_CLASS(TFuzzValues, BaseRuntime::TStreamablePersistent)
public:
    void LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override;
};

class TFuzzNest : public BaseRuntime::TStreamablePersistent {
    TN_CLASS(TFuzzNest, BaseRuntime::TStreamablePersistent)
public:
    std::vector<Rtl::Intf<BaseRuntime::IQblStreamable>> Items;
    void LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override;
};

} // namespace FuzzClasses
