#pragma once
// The functions the summary style sheets call under the namespace "urn:ExpModelFunctions": dates in the user's
// form, seconds as a time of day, and acquisition modes by name.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

#include <string>

namespace BaseModel {

inline constexpr const char* ExpModelFunctionsNamespace = "urn:ExpModelFunctions";

class TExpModelFunctions : public Rtl::TObject {
    TN_CLASS(TExpModelFunctions, Rtl::TObject)
public:
    // The date-time of an ISO 8601 text as short date and long time (no time at exactly midnight); other text
    // unchanged.
    Rtl::Variant ISOdateToLocalDate(const Rtl::Variant& aISOdate);
    // Whole seconds (non-numbers count as 0) as "hh:nn:ss", the hours wrapping at 24.
    Rtl::Variant FormatToTime(const Rtl::Variant& aValue);
    // 0 "None", 1 "Single", 2 "Continuous", 3 "Step", anything else empty.
    Rtl::Variant ModeToStr(const Rtl::Variant& aMode);

    // Makes the three functions callable from a transform (an xsltTransformContextPtr) for the duration of the
    // transform.
    void RegisterWith(void* transformContext);
};

} // namespace BaseModel
