#pragma once
// A pipeline without records: the field names registered for a class with the report service, so that a
// template can be opened and printed without an object.

#include "ui/reports/ZDPipeline.h"

namespace BaseViews {

class TNoDataPipeline : public TZTPipeline {
    TN_CLASS(TNoDataPipeline, TZTPipeline)
public:
    explicit TNoDataPipeline(Rtl::TComponent* owner = nullptr) : TZTPipeline(owner) {}
    TNoDataPipeline(Rtl::TComponent* owner, const std::string& className);
};

} // namespace BaseViews
