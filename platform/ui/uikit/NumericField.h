#pragma once
// A numeric entry field: an integer in a picture of digit places ("9999"), inside a range given as texts. A text
// outside the picture or the range fails validation; OnError hears of it when the field reports.
#include "platform/ui/uikit/StdCtrls.h"

#include <cstdint>
#include <functional>
#include <string>

namespace UiKit {

class TNumericField : public TCustomEdit {
    TN_CLASS(TNumericField, TCustomEdit)
public:
    explicit TNumericField(Rtl::TComponent* owner = nullptr);
    std::string PictureMask() const { return FPicture; }
    void SetPictureMask(const std::string& value);
    std::string RangeLo() const { return FRangeLo; }
    void SetRangeLo(const std::string& value) { FRangeLo = value; }
    std::string RangeHi() const { return FRangeHi; }
    void SetRangeHi(const std::string& value) { FRangeHi = value; }
    std::int64_t AsInteger();
    void SetAsInteger(std::int64_t value);
    // True when the text is a number within the range; a failure goes to OnError when report is true.
    bool ValidateSelf(bool report);
    std::function<void(TNumericField* sender, const std::string& message)> OnError;
    // The text changed (typed or set).
    TNotifyEvent OnValueChange;

private:
    std::string FPicture = "9999";
    std::string FRangeLo, FRangeHi;
};

} // namespace UiKit
