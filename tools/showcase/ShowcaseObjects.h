#pragma once
// A small model class for the showcase: a sample well with a few published properties.

#include "foundation/base/objects/VodRoot30.h"
#include "platform/rtl/TypInfo.h"

#include <string>

namespace Showcase {

enum TDyeChannel { dcFam, dcHex, dcRox, dcCy5 };
TN_ENUM_TYPEINFO(TDyeChannel, "TDyeChannel", {"dcFam", "dcHex", "dcRox", "dcCy5"})

class TShowcaseSample : public BaseRuntime::TVodRoot {
    TN_CLASS(TShowcaseSample, BaseRuntime::TVodRoot)
public:
    static const Rtl::TPropertyTable& PublishedProperties();

    std::string SampleName = "Sample 1";
    int Position = 1;
    double Concentration = 0.0;
    bool Enabled = true;
    TDyeChannel Channel = dcFam;
    int GetRefCountForShow() const { return GetRefCount(); }
};

} // namespace Showcase
