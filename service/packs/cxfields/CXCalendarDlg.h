#pragma once
// Unit CXCalendarDlg: the borderless form that drops down under a date field: a month calendar under a header
// for stepping by month and year (repeating faster while a step button is held), a month label with a month
// menu, a year field and a "Go to today" menu. A click on a day or Enter puts the date into the field; almost
// any other key, or leaving the form, closes it.

#include "service/packs/cxcontrols/CXExtCtrls.h"

#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Menus.h"
#include "platform/ui/uikit/MonthCalendar.h"
#include "platform/ui/uikit/NumericField.h"
#include "platform/ui/uikit/StdCtrls.h"

#include <cstdint>

namespace CXFields {

class TCXDateEdit;

// The epoch of the form's two-digit years.
inline constexpr int CXCalendarEpoch = 1980;

class TCXCalendar : public UiKit::TForm {
    TN_CLASS(TCXCalendar, UiKit::TForm)
public:
    // Builds the form under its owner; a date-field owner gets it shown at once.
    explicit TCXCalendar(Rtl::TComponent* owner);
    ~TCXCalendar() override;

    CXControls::TCXPanel* pnlOrigin;
    UiKit::TMonthCalendar* calCalendar;
    CXControls::TCXPanel* pnlHeader;
    UiKit::TSpeedButton* btnPrevYear;
    UiKit::TSpeedButton* btnPrevMonth;
    UiKit::TCustomLabel* lblMonth;
    UiKit::TNumericField* numYear;
    UiKit::TSpeedButton* btnNextMonth;
    UiKit::TSpeedButton* btnNextYear;
    UiKit::TPopupMenu* mnuToday;
    UiKit::TPopupMenu* mnuMonth;
    UiKit::TTimer* tmrButton;
    int ControllerEpoch = CXCalendarEpoch;
    Rtl::TDateTime MaxDate = 0;
    Rtl::TDateTime MinDate = 0;

    void FormDeactivate();
    // A virtual-key code seen before the controls (Enter 13, Escape 27, digits 48 to 57, keypad digits 96 to 105).
    // Answers true when the key closed the form.
    bool FormKeyDown(std::uint16_t key);
    void mniGoToTodayClick();
    void MonthMenuClick(int index);
    void calCalendarClick();
    void calCalendarChange(Rtl::TDateTime date);
    void calCalendarGetDateEnabled(Rtl::TDateTime date, bool& enabled);
    void lblMonthMouseDown();
    void numYearChange();
    void numYearError();
    // Step buttons: a press starts the repeat, a release stops it, a click (and each repeat) steps.
    void StepMouseDown(UiKit::TSpeedButton* button);
    void StepMouseUp();
    void StepClick(UiKit::TSpeedButton* button);
    // The repeat's counter (the timer's tag).
    int TimerCounter() const { return FTimerTag; }

protected:
    void DoClose() override;

private:
    TCXDateEdit* DateOwner() const;
    UiKit::TSpeedButton* FRepeating = nullptr;
    int FTimerTag = 0;
    bool FClosing = false;
    class TKeyPreview* FPreview = nullptr;
};

} // namespace CXFields
