#pragma once
// Unit CXOvcPictureFields: the masked date field. It shows the date in the short date format while it has no
// focus, takes day, month and year in the locale's order through an edit mask (two-digit day and month, two- or
// four-digit year), completes two-digit years from an epoch, checks the range when the focus leaves and reports
// errors through the pack's message box. A drop-down button at its right edge opens the calendar.

#include "platform/rtl/RtlTypes.h"
#include "platform/ui/uikit/Canvas.h"
#include "platform/ui/uikit/MaskEdit.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace CXFields {

// The date formats the fields read: the short and long date pattern (letters d, M, y in any case), the date
// separator and the month names. At load they come from the C library's locale; programs and tests set them.
struct TDateLocale {
    std::string ShortDateFormat;
    std::string LongDateFormat;
    char DateSeparator = '/';
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 12> ShortMonthNames;
};
const TDateLocale& DateLocale();
void SetDateLocale(const TDateLocale& locale);
// A locale with that short date format (its separator the first character that is no letter), the long date
// format "dddd, mmmm d, yyyy" and English month names.
TDateLocale MakeDateLocale(const std::string& shortDateFormat);

enum TDateEditError { deInvalidData, deOverFlow, deUnderFlow };
using TErrorEvt = std::function<void(Rtl::TObject* sender, TDateEditError error, bool& errorHandled)>;

class TCXDateEdit : public UiKit::TCustomMaskEdit {
    TN_CLASS(TCXDateEdit, UiKit::TCustomMaskEdit)
public:
    explicit TCXDateEdit(Rtl::TComponent* owner = nullptr);
    // "Color", "DisabledColor", "Enabled", "Epoch", "ShowCalendar", "ParentShowHint", "ShowHint", "TabOrder",
    // "TabStop", "Visible" and the events.
    static const Rtl::TPropertyTable& PublishedProperties();

    // No date: MinDate + 0.1 (a value with a fraction).
    Rtl::TDateTime AsDate();
    void SetAsDate(Rtl::TDateTime value);
    Rtl::TDateTime MinDate = 0;
    // 0: no upper limit.
    Rtl::TDateTime MaxDate = 0;
    int Epoch() const { return FEpoch; }
    void SetEpoch(int value) { FEpoch = value; }
    UiKit::TColor Color() const { return FColor; }
    void SetColor(UiKit::TColor value);
    UiKit::TColor DisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(UiKit::TColor value) { FDisabledColor = value; }
    bool EditEnabled() { return Enabled(); }
    void SetEditEnabled(bool value);
    bool ShowCalendar() const { return FShowCalendar; }
    void SetShowCalendar(bool value);
    bool ParentShowHint = true;
    bool ShowHint = false;
    TErrorEvt OnError;

    std::string PictureMask() const { return FPictureMask; }
    std::string DateEditMask() const { return FEditMaskText; }
    UiKit::TColor CanvasFontColor() const { return FCanvasFontColor; }
    UiKit::TEdges ButtonRect() const { return FButtonRect; }
    bool ShowingError() const { return FShowingError; }

    // A whole day number.
    static bool IsValidDate(Rtl::TDateTime value);
    // A year below 100 completed into the hundred years from epoch.
    static int ResolveEpoch(int year, int epoch);

    // After the form was read: the button square at the right end and the cursor in effect are kept.
    void Loaded() override;
    // The locale's date formats changed: the masks are made again and the date shown in the new ones.
    void DateFormatChanged();
    // The focus left the field (normalises, checks the range, then the masked edit's own handling).
    void DoExit() override;
    void DoOnError(Rtl::TObject* sender, TDateEditError error);

    // Opens the calendar drop-down for a field; set by the calendar's unit.
    static std::function<void(TCXDateEdit*)> OpenCalendar;

protected:
    void PaintFrame(UiKit::TCanvas& canvas) override;
    void AdjustTextMargins(int& left, int& top, int& right, int& bottom) override;
    bool EditMouse(UiKit::TEditMouse kind, int x, int y) override;
    void DoEnter() override;

private:
    void MakeMasks();
    void PrintButton(UiKit::TCanvas& canvas);
    UiKit::TEdges FButtonRect;
    bool FShowingError = false;
    UiKit::TColor FDisabledColor = UiKit::clWindow;
    UiKit::TColor FColor = UiKit::clWindow;
    UiKit::TColor FCanvasFontColor = UiKit::clWindowText;
    bool FShowCalendar = false;
    std::string FEditMaskText;
    std::string FPictureMask;
    int FSavedCursor = 0;
    bool FArrowCursor = false;
    int FEpoch = 1980;
};

} // namespace CXFields
