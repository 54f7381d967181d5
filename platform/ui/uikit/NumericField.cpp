/*
 * Keeps an integer as the text of a line edit: AsInteger and ValidateSelf both parse it afresh
 * through ToInt, so no stored number can fall out of step. The picture counts by its length alone,
 * and the range is checked in ValidateSelf, not when a value is set.
 */
#include "platform/ui/uikit/NumericField.h"

#include <QIntValidator>
#include <QLineEdit>

#include <charconv>

namespace UiKit {

namespace {

QLineEdit* NumberLine(TControl* c) { return static_cast<QLineEdit*>(c->Widget()); }

bool ToInt(const std::string& s, std::int64_t& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    if (b == e) return false;
    // Parsing stops at the first character that does not fit, so "12x" leaves 12 in v yet returns
    // false: go by the result, not by v.
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

} // namespace

TNumericField::TNumericField(Rtl::TComponent* owner) : TCustomEdit(owner) {
    SetPictureMask(FPicture);
    QObject::connect(NumberLine(this), &QLineEdit::textChanged, NumberLine(this), [this] {
        if (OnValueChange) OnValueChange(this);
    });
}

void TNumericField::SetPictureMask(const std::string& value) {
    FPicture = value;
    // Every 9 of the picture is one digit place.
    SetMaxLength(static_cast<int>(value.size()));
}

std::int64_t TNumericField::AsInteger() {
    std::int64_t v = 0;
    return ToInt(Text(), v) ? v : 0;
}

void TNumericField::SetAsInteger(std::int64_t value) { SetText(std::to_string(value)); }

bool TNumericField::ValidateSelf(bool report) {
    std::int64_t v = 0, lo = 0, hi = 0;
    const std::string text = Text();
    std::string error;
    // The length includes blanks and the minus sign: "-1234" is a number but too long for "9999".
    // A bound whose text is no number sets no limit.
    if (!ToInt(text, v) || text.size() > FPicture.size())
        error = "Invalid number";
    else if ((ToInt(FRangeLo, lo) && v < lo) || (ToInt(FRangeHi, hi) && v > hi))
        error = "Value out of range (" + FRangeLo + ".." + FRangeHi + ")";
    if (error.empty()) return true;
    if (report && OnError) OnError(this, error);
    return false;
}

} // namespace UiKit
