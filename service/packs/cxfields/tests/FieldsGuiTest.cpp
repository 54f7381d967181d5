// The entry-field package: the date field under a day-first locale, its errors and range messages, the mask
// translation of the kit's masked edit.
#include "service/packs/cxfields/CXOvcPictureFields.h"
#include "service/packs/cxfields/CXCalendarDlg.h"
#include "service/packs/cxfields/CXExtOrpheusReg.h"
#include "service/packs/cxfields/CXOvcTable.h"

#include "service/packs/cxcontrols/CXMessages.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/uikit/Controls.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace CXFields;
using namespace CXControls;

namespace FieldsTests {

// Stands in for the GUI host and records the beeps in the order they come, so that a test can
// check how many there were, which came first, or that the field stayed silent.
class TBeepHost : public BaseRuntime::tcGUI::THeadlessGuiHost {
public:
    void MessageBeep(std::uint32_t sound) override { Sounds.push_back(sound); }
    std::vector<std::uint32_t> Sounds;
};

// Puts a date field on a form under a day-first locale. The locale, the GUI host and the modal
// hook are shared by the whole process, so SetUp saves each one before replacing it and TearDown
// puts it back; otherwise later tests would run with this fixture's settings.
struct DateEditFixture : ::testing::Test {
    void SetUp() override {
        Saved = DateLocale();
        TDateLocale l = MakeDateLocale("dd.MM.yyyy");
        // Replaces the long format that MakeDateLocale fills in, so that the long and short forms
        // of a date differ clearly in the range messages.
        l.LongDateFormat = "d. mmmm yyyy";
        SetDateLocale(l);
        Previous = BaseRuntime::tcGUI::SetGuiHost(&Host);
        // Runs when a modal form is shown: it notes the text and caption of the message box and
        // then clicks OK, so no test waits for a user. A form of another kind fails the assertion,
        // which leaves only this hook.
        PreviousHook = SetModalShownHook([this](TCXModalForm* f) {
            auto* box = dynamic_cast<TCXMessageForm*>(f);
            ASSERT_NE(box, nullptr);
            Messages.push_back(box->MessageLabel()->Caption());
            Captions.push_back(box->Caption());
            for (TCXButton* b : box->Buttons())
                if (b->Kind() == abOK) b->Click();
        });
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(100, 100, 300, 200);
        Edit = Rtl::New<TCXDateEdit>(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(8, 8, 120, 21);
        // Called by hand because no form is read here. It comes after SetBounds, since the button
        // square is laid out from the field's size.
        Edit->Loaded();
    }
    void TearDown() override {
        // The form owns the field, so this frees both, while the test's host and hook are still
        // installed.
        delete Form;
        SetModalShownHook(PreviousHook);
        BaseRuntime::tcGUI::SetGuiHost(Previous);
        SetDateLocale(Saved);
        QApplication::processEvents();
    }
    // Types the text into the field and leaves it.
    void Leave(const std::string& text) {
        Edit->SetEditText(text);
        // Marks the text as changed, as typing would; EmptyFieldIsSilent checks that leaving the
        // field has cleared the mark.
        Edit->SetModified(true);
        Edit->DoExit();
    }
    std::string Text() { return Edit->Text(); }
    TDateLocale Saved;
    // Installed by address, so it has to live until TearDown has put the previous host back.
    TBeepHost Host;
    BaseRuntime::tcGUI::TGuiHost* Previous = nullptr;
    TModalShownHook PreviousHook;
    UiKit::TForm* Form = nullptr;
    TCXDateEdit* Edit = nullptr;
    std::vector<std::string> Messages, Captions;
};

} // namespace FieldsTests
using FieldsTests::DateEditFixture;

// The two notations give 0 and 9 opposite meanings: in the classic mask 0 is a required digit and
// 9 an optional one, in Qt it is the reverse, so "90" becomes "09". The leading "!" and the middle
// field are dropped, the last field becomes the blank character (a space if absent), "<>" turns
// into "!" and "_" into a space. An escaped character stays as it is.
TEST(MaskEdit, ClassicMasksBecomeLineEditMasks) {
    struct {
        const char* Classic;
        const char* Qt;
    } const cases[] = {{"!90.90.9900;1; ", "09.09.0099; "},
                       {"!90/90/9900;1;_", "09/09/0099;_"},
                       {"LlAaCc#;0", "AaNnXx#; "},
                       {">LL<>l;1;*", ">AA!a;*"},
                       {"\\A-0_9", "\\A-9 0; "},
                       {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(UiKit::QtInputMask(c.Classic), c.Qt) << c.Classic;
}

TEST_F(DateEditFixture, MasksFollowTheLocaleOrder) {
    EXPECT_EQ(Edit->PictureMask(), "DD.MM.YYYY");
    EXPECT_EQ(Edit->DateEditMask(), "!90.90.9900;1; ");
    Edit->SetAsDate(Rtl::EncodeDate(2004, 3, 5));
    SetDateLocale(MakeDateLocale("M/d/yy"));
    // The field holds a date while the order changes from day-first to month-first, so this checks
    // that the value survives and only its display changes. The pattern "M/d/yy" still leads to
    // two-digit days and months and a four-digit year.
    Edit->DateFormatChanged();
    EXPECT_EQ(Edit->Text(), "03/05/2004");
    EXPECT_EQ(Edit->PictureMask(), "MM/DD/YYYY");
    EXPECT_EQ(Edit->DateEditMask(), "!90/90/9900;1; ");
}

// A year below 100 lands in the hundred years that start with the epoch. With 1980, 80 gives 1980
// itself, while 79 would fall before it and becomes 2079. A year of 100 or more, such as 1985,
// passes unchanged.
TEST_F(DateEditFixture, EpochCompletesTwoDigitYears) {
    struct {
        int Year, Epoch, Expected;
    } const cases[] = {{79, 1980, 2079}, {80, 1980, 1980}, {5, 1980, 2005}, {99, 1980, 1999},
                       {0, 1980, 2000},  {1985, 1980, 1985}, {49, 1950, 2049}, {50, 1950, 1950}};
    for (const auto& c : cases) EXPECT_EQ(TCXDateEdit::ResolveEpoch(c.Year, c.Epoch), c.Expected) << c.Year;
    EXPECT_TRUE(TCXDateEdit::IsValidDate(38000));
    // A fraction is how the field marks a missing date, so such a value must not count as valid.
    EXPECT_FALSE(TCXDateEdit::IsValidDate(38000.1));
}

// Leaving the field pads day and month, completes the year from the default epoch of 1980 and
// turns a day of 0 into the first of the month. So "31.12.79" ends as 2079, since 1979 lies before
// the epoch.
TEST_F(DateEditFixture, TypedDatesAreCompletedOnLeaving) {
    struct {
        const char* Typed;
        const char* Shown;
    } const cases[] = {{"5.3.04", "05.03.2004"}, {"5.3.85", "05.03.1985"}, {"0.3.2004", "01.03.2004"},
                       {"31.12.79", "31.12.2079"}};
    for (const auto& c : cases) {
        Leave(c.Typed);
        EXPECT_EQ(Text(), c.Shown) << c.Typed;
    }
    // The field still holds the last case, so this checks the value behind the text as well.
    EXPECT_EQ(Edit->AsDate(), Rtl::EncodeDate(2079, 12, 31));
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Host.Sounds.empty());
}

// The typed text has to stay so that the user can correct it. An impossible date is therefore
// neither cleared nor moved to a neighbouring day.
TEST_F(DateEditFixture, ImpossibleDateIsReportedAndLeftAsTyped) {
    Leave("31.02.2004");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Value is not a valid date");
    ASSERT_FALSE(Host.Sounds.empty()); // the field's beep, then the box's own
    EXPECT_EQ(Host.Sounds[0], 0u);
    EXPECT_EQ(Rtl::Trim(Edit->EditText()), "31.02.2004");
    // The hook has already clicked OK, so the error state must be over by the time DoExit returns.
    EXPECT_FALSE(Edit->ShowingError());
}

TEST_F(DateEditFixture, EmptyFieldIsSilent) {
    Edit->SetAsDate(Rtl::EncodeDate(2004, 3, 5));
    Leave("");
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Host.Sounds.empty());
    // The mask's separators remain in an empty field, so the text is never quite empty: two dots
    // are left after trimming.
    EXPECT_EQ(Rtl::Trim(Edit->Text()), "..");
    EXPECT_FALSE(TCXDateEdit::IsValidDate(Edit->AsDate()));
    // MinDate is 0 here, so the value for no date is 0.1, and its fraction is what makes
    // IsValidDate refuse it.
    EXPECT_EQ(Edit->AsDate(), Edit->MinDate + 0.1);
    EXPECT_FALSE(Edit->Modified());
}

// Too late a date is reported with the limits in the long format, too early a date with the limits
// in the short one. Two of the four entries lie outside the year 2004, so exactly two messages are
// expected, in the order of the entries.
TEST_F(DateEditFixture, RangeMessagesUseLongAndShortFormats) {
    Edit->MinDate = Rtl::EncodeDate(2004, 1, 1);
    Edit->MaxDate = Rtl::EncodeDate(2004, 12, 31);
    Leave("1.1.2005");
    Leave("31.12.2003");
    Leave("31.12.2004"); // the limits themselves are inside
    Leave("1.1.2004");
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[0], "Value is not within required Range:\r\n1. January 2004..31. December 2004");
    EXPECT_EQ(Messages[1], "Value is not within required Range:\r\n01.01.2004..31.12.2004");
    // A result of 0 from rfind with start 0 means that the caption begins with the error text;
    // what follows it is left open.
    EXPECT_EQ(Captions[0].rfind(RSCXMsgError, 0), 0u);
    EXPECT_EQ(Text(), "01.01.2004");
}

// Zero in MaxDate lifts only the upper limit: a date in 9999 passes, while one at the end of 1699
// still brings up a message.
TEST_F(DateEditFixture, MaxDateZeroHasNoUpperCheck) {
    Edit->MaxDate = 0;
    Leave("1.1.9999");
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Text(), "01.01.9999");
    Leave("31.12.1699");
    EXPECT_EQ(Messages.size(), 1u);
}

// The handler receives its flag already set to true, so an error counts as handled unless the
// handler clears it. While it stays true there is neither a box nor a beep.
TEST_F(DateEditFixture, HandlingOnErrorKeepsTheBoxAway) {
    std::vector<TDateEditError> errors;
    bool handle = true;
    Edit->OnError = [&](Rtl::TObject* sender, TDateEditError e, bool& handled) {
        EXPECT_EQ(sender, Edit);
        EXPECT_TRUE(handled);
        errors.push_back(e);
        handled = handle;
    };
    Edit->MaxDate = Rtl::EncodeDate(2004, 12, 31);
    Leave("31.02.2004");
    Leave("1.1.2005");
    Leave("1.1.1600");
    // Compared before the last entry below, because the handler would add a fourth error to the
    // list then.
    EXPECT_EQ(errors, (std::vector<TDateEditError>{deInvalidData, deOverFlow, deUnderFlow}));
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Host.Sounds.empty());
    handle = false; // not handled: the standard report follows
    Leave("31.02.2004");
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_FALSE(Host.Sounds.empty());
}

// The colour for the enabled state is kept apart from the one the edit is painted with. The
// qualified call reads the painted one, because Color() of the date field returns the kept value
// even while the field is disabled.
TEST_F(DateEditFixture, EnablingSwitchesColours) {
    Edit->SetColor(UiKit::clYellow);
    // Only stores the colour, so it has to come before the field is disabled to be seen here.
    Edit->SetDisabledColor(UiKit::clSilver);
    Edit->SetEditEnabled(false);
    EXPECT_EQ(Edit->TCustomEdit::Color(), UiKit::clSilver);
    EXPECT_EQ(Edit->CanvasFontColor(), UiKit::clGrayText);
    Edit->SetEditEnabled(true);
    EXPECT_EQ(Edit->TCustomEdit::Color(), UiKit::clYellow);
    EXPECT_EQ(Edit->CanvasFontColor(), Edit->Font()->Color());
}

// The field is 120 wide and 21 high, so the button takes the full height and spans 99 to 120.
TEST_F(DateEditFixture, ButtonIsTheSquareAtTheRightEnd) {
    Edit->SetShowCalendar(true);
    const UiKit::TEdges r = Edit->ButtonRect();
    EXPECT_EQ(r.Right, 120);
    EXPECT_EQ(r.Width(), r.Height());
    EXPECT_EQ(r.Height(), 21);
    Edit->SetAsDate(Rtl::EncodeDate(2004, 3, 5));
    Form->Show();
    QApplication::processEvents();
    // Grabbing the widget makes it paint once with the button visible. Only the existence of the
    // picture is checked, not its content.
    const QImage shot = Edit->Widget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

// ---- Calendar drop-down

namespace FieldsTests {

// Adds a shown form to the date field, since the drop-down is placed by the field's position on
// the screen. The opener is a static member shared by all date fields, so it is saved here and put
// back after each test.
struct CalendarFixture : DateEditFixture {
    void SetUp() override {
        DateEditFixture::SetUp();
        SavedOpen = TCXDateEdit::OpenCalendar;
        Form->Show();
        QApplication::processEvents();
    }
    // Opens the calendar the way a user does, by a press two pixels inside the button. The press
    // is handled before Press returns, so the opener has already stored the new calendar; if the
    // button did not react, the result is null.
    TCXCalendar* Open() {
        TCXCalendar* c = nullptr;
        TCXDateEdit::OpenCalendar = [&c](TCXDateEdit* e) { c = Rtl::New<TCXCalendar>(e); };
        Press(Edit->ButtonRect().Left + 2, 5);
        return c;
    }
    // The position is relative to the field's widget. sendEvent delivers the event at once instead
    // of queuing it, so callers can check the effect in the next line.
    void Press(int x, int y) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(Edit->Widget(), &press);
    }
    void TearDown() override {
        TCXDateEdit::OpenCalendar = SavedOpen;
        DateEditFixture::TearDown();
    }
    std::function<void(TCXDateEdit*)> SavedOpen;
    // Drops the time of day, because the calendar works with whole days and the comparison is
    // exact.
    static Rtl::TDateTime Today() { return std::floor(Rtl::Now()); }
};

} // namespace FieldsTests
using FieldsTests::CalendarFixture;

TEST_F(CalendarFixture, OpensUnderTheFieldLaidOutAsItsForm) {
    Edit->SetShowCalendar(true);
    Edit->SetAsDate(Rtl::EncodeDate(2004, 3, 5));
    int opened = 0;
    // A counting opener first, to test the edge of the button without creating calendars: three
    // pixels to the left do nothing, while the left edge itself already belongs to the button.
    TCXDateEdit::OpenCalendar = [&opened](TCXDateEdit*) { ++opened; };
    Press(Edit->ButtonRect().Left - 3, 5); // beside the button: no drop-down
    EXPECT_EQ(opened, 0);
    Press(Edit->ButtonRect().Left, 5);
    EXPECT_EQ(opened, 1);
    TCXCalendar* c = Open();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->Widget()->isVisible());
    EXPECT_TRUE(c->Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(c->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(c->ClientWidth(), 181);
    EXPECT_EQ(c->ClientHeight(), 150);
    const QPoint origin = Edit->Widget()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(c->Left(), origin.x());
    // The top of the drop-down meets the lower edge of the field, both in screen coordinates.
    EXPECT_EQ(c->Top(), origin.y() + Edit->Height());
    EXPECT_EQ(c->calCalendar->Date(), Rtl::EncodeDate(2004, 3, 5));
    EXPECT_EQ(c->lblMonth->Caption(), "Mar");
    EXPECT_EQ(c->numYear->Text(), "2004");
    EXPECT_EQ(c->numYear->RangeLo(), "1700");
    EXPECT_EQ(c->numYear->RangeHi(), "2199");
    EXPECT_EQ(c->mnuMonth->Count(), 12);
    EXPECT_EQ(c->mnuMonth->Items(0).Caption, "January");
    EXPECT_EQ(c->mnuToday->Items(0).Caption, "Go to today");
    // The timer behind a held step button is off until a button is pressed, and the press then
    // changes this interval.
    EXPECT_EQ(c->tmrButton->Interval(), 700);
    EXPECT_FALSE(c->tmrButton->Enabled());
    // Bounds are given as left, top, width and height. The step buttons adjoin in pairs: the first
    // starts at 6 and is 19 wide, so the next begins at 25, and likewise 128 leads to 147.
    struct {
        UiKit::TControl* Control;
        UiKit::TRect Bounds;
    } const layout[] = {{c->pnlHeader, {5, 7, 171, 26}},     {c->btnPrevYear, {6, 2, 19, 16}},
                        {c->btnPrevMonth, {25, 2, 19, 16}},  {c->lblMonth, {48, 4, 41, 13}},
                        {c->numYear, {88, 4, 30, 15}},       {c->btnNextMonth, {128, 2, 19, 16}},
                        {c->btnNextYear, {147, 2, 19, 16}}};
    for (const auto& l : layout) EXPECT_EQ(l.Control->BoundsRect(), l.Bounds);
    // The picture goes to a folder below the working directory, which is created if it is missing.
    QDir().mkpath(QStringLiteral("screenshots/cxfields"));
    c->Widget()->grab().save(QStringLiteral("screenshots/cxfields/calendar-drop-down.png"));
    c->Close();
}

// Ticks are sent by hand, so the test does not depend on real time. The press sets 500 and the
// first tick keeps it; then each tick takes 50 off until 50 is reached, after which the interval
// stays at 1.
TEST_F(CalendarFixture, HeldStepButtonRepeatsFaster) {
    Edit->SetAsDate(Rtl::EncodeDate(2004, 3, 5));
    TCXCalendar* c = Rtl::New<TCXCalendar>(Edit);
    c->StepMouseDown(c->btnNextMonth);
    std::vector<int> intervals{c->tmrButton->Interval()};
    for (int i = 0; i < 12; ++i) {
        c->tmrButton->Tick();
        intervals.push_back(c->tmrButton->Interval());
    }
    EXPECT_EQ(intervals, (std::vector<int>{500, 500, 450, 400, 350, 300, 250, 200, 150, 100, 50, 1, 1}));
    // Twelve ticks make twelve months, so the press itself does not move the date.
    EXPECT_EQ(c->calCalendar->Date(), Rtl::EncodeDate(2005, 3, 5)); // twelve steps of a month
    c->StepMouseUp();
    EXPECT_FALSE(c->tmrButton->Enabled());
    c->btnPrevYear->Click();
    EXPECT_EQ(c->calCalendar->Date(), Rtl::EncodeDate(2004, 3, 5));
    c->btnPrevMonth->Click();
    EXPECT_EQ(c->lblMonth->Caption(), "Feb");
    // The menu counts months from 0, so 11 is December; day and year stay as they were.
    c->MonthMenuClick(11);
    EXPECT_EQ(c->calCalendar->Date(), Rtl::EncodeDate(2004, 12, 5));
    c->numYear->SetText("1999");
    EXPECT_EQ(c->calCalendar->Date(), Rtl::EncodeDate(1999, 12, 5));
    c->Close();
}

// A step past a limit ends on the limit and is not refused. From 5 March 2004 a year forward
// becomes 30 April 2004, and from there a year back becomes 1 March 2004. A further step in the
// same direction changes nothing.
TEST_F(CalendarFixture, StepsStopAtTheLimits) {
    Edit->MinDate = Rtl::EncodeDate(2004, 3, 1);
    Edit->MaxDate = Rtl::EncodeDate(2004, 4, 30);
    Edit->SetAsDate(Rtl::EncodeDate(2004, 3, 5));
    TCXCalendar* c = Rtl::New<TCXCalendar>(Edit);
    c->btnNextYear->Click();
    EXPECT_EQ(c->calCalendar->Date(), Edit->MaxDate); // a year on lands beyond: the upper limit
    c->btnNextMonth->Click();
    EXPECT_EQ(c->calCalendar->Date(), Edit->MaxDate);
    c->btnPrevYear->Click();
    EXPECT_EQ(c->calCalendar->Date(), Edit->MinDate);
    c->btnPrevMonth->Click();
    EXPECT_EQ(c->calCalendar->Date(), Edit->MinDate);
    c->Close();
}

TEST_F(CalendarFixture, GoToTodayIsClampedToTheRange) {
    // Read once, so that all the cases are built around the same day.
    const Rtl::TDateTime today = Today();
    struct {
        Rtl::TDateTime Min, Max, Expected;
    } const cases[] = {{today - 400, today - 100, today - 100},
                       {today + 100, today + 400, today + 100},
                       {today - 10, today + 10, today}};
    for (const auto& k : cases) {
        Edit->MinDate = k.Min;
        Edit->MaxDate = k.Max;
        // Starts one day above the lower limit, which in no case is the expected result, so the
        // click has to move the date for the test to pass.
        Edit->SetAsDate(k.Min + 1);
        TCXCalendar* c = Rtl::New<TCXCalendar>(Edit);
        c->mnuToday->Click(0);
        EXPECT_EQ(c->calCalendar->Date(), k.Expected);
        c->Close();
        QApplication::processEvents();
    }
}

// Escape and letters close the calendar and leave the field's date alone, while Enter closes it
// and takes the date. Arrows, digits, the numeric pad and Delete are left to the controls, so the
// form stays open.
TEST_F(CalendarFixture, KeysCloseOrPassThrough) {
    const Rtl::TDateTime start = Rtl::EncodeDate(2004, 3, 5);
    struct {
        std::uint16_t Key;
        bool Closes, Takes;
    } const cases[] = {{27, true, false}, {'A', true, false}, {'Z', true, false}, {13, true, true},
                       {37, false, false}, {'5', false, false}, {100, false, false}, {46, false, false}};
    for (const auto& k : cases) {
        Edit->SetAsDate(start);
        TCXCalendar* c = Rtl::New<TCXCalendar>(Edit);
        // Moves the calendar away from the field's date; otherwise a date taken and a date left
        // alone would look the same.
        c->calCalendar->SetDate(start + 3);
        EXPECT_EQ(c->FormKeyDown(k.Key), k.Closes) << k.Key;
        // The calendar is still read after it has closed, so the event queue is run only at the
        // end of each round.
        EXPECT_EQ(c->Closed() || !c->Widget()->isVisible(), k.Closes) << k.Key;
        EXPECT_EQ(Edit->AsDate(), k.Takes ? start + 3 : start) << k.Key;
        if (!k.Closes) c->Close();
        QApplication::processEvents();
    }
    // A real Escape typed in the calendar reaches the form first.
    Edit->SetAsDate(start);
    TCXCalendar* c = Rtl::New<TCXCalendar>(Edit);
    c->calCalendar->SetDate(start + 1);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(c->calCalendar->Widget(), &esc);
    EXPECT_FALSE(c->Widget()->isVisible());
    EXPECT_EQ(Edit->AsDate(), start);
    QApplication::processEvents();
}

TEST_F(CalendarFixture, ClickingADayTakesIt) {
    Edit->SetAsDate(Rtl::EncodeDate(2004, 3, 5));
    TCXCalendar* c = Rtl::New<TCXCalendar>(Edit);
    // Choosing a day in code does not yet hand it to the field; the click handler below does that
    // and closes the drop-down.
    c->calCalendar->SetDate(Rtl::EncodeDate(2004, 3, 20));
    c->calCalendarClick();
    EXPECT_EQ(Edit->AsDate(), Rtl::EncodeDate(2004, 3, 20));
    EXPECT_FALSE(c->Widget()->isVisible());
    QApplication::processEvents();
}

TEST_F(CalendarFixture, OwnerWithoutDateOpensOnToday) {
    Edit->SetAsDate(Edit->MinDate + 0.1);
    TCXCalendar* c = Rtl::New<TCXCalendar>(Edit);
    EXPECT_EQ(c->calCalendar->Date(), Today());
    // 29 February into a year without it leaves the calendar where it was, with a beep.
    c->calCalendar->SetDate(Rtl::EncodeDate(2004, 2, 29));
    // Forgets earlier beeps, so the count below covers the change of year alone.
    Host.Sounds.clear();
    c->numYear->SetText("2005");
    EXPECT_EQ(c->calCalendar->Date(), Rtl::EncodeDate(2004, 2, 29));
    EXPECT_EQ(Host.Sounds.size(), 1u);
    c->Close();
    // An owner that is no date field gets the form unshown.
    auto* plain = Rtl::New<TCXCalendar>(Form);
    EXPECT_FALSE(plain->Widget()->isVisible());
    // It was neither shown nor closed, so the test frees it itself, before the form that owns it.
    delete plain;
}

// ---- Table

TEST(CXOvcTable, AppearanceOptionsAndPens) {
    UiKit::TForm form;
    auto* t = Rtl::New<TCXOvcTable>(&form);
    EXPECT_EQ(t->Color(), UiKit::clWindow);
    EXPECT_EQ(t->ScrollBars(), UiKit::ssNone);
    // Equality shows that the table has the pack's options and no others; the two loops below
    // check the same value bit by bit through HasOption.
    EXPECT_EQ(t->TableOptions, 0x19Eu);
    for (int ordinal : {1, 2, 3, 4, 7, 8}) EXPECT_TRUE(t->HasOption(ordinal)) << ordinal;
    for (int ordinal : {0, 5, 6, 9}) EXPECT_FALSE(t->HasOption(ordinal)) << ordinal;
    using P = UiKit::TTableColorPair;
    EXPECT_EQ(t->Colors.ActiveFocused, (P{UiKit::clWindow, UiKit::clWindowText}));
    EXPECT_EQ(t->Colors.ActiveUnfocused, (P{UiKit::clWindow, UiKit::clWindowText}));
    EXPECT_EQ(t->Colors.Locked, (P{UiKit::clBtnFace, UiKit::clWindowText}));
    EXPECT_EQ(t->Colors.Editing, (P{UiKit::clWindow, UiKit::clWindowText}));
    EXPECT_EQ(t->Colors.Selected, (P{UiKit::clHighlight, UiKit::clHighlightText}));
    using G = UiKit::TGridPen;
    const std::array<G, 4> pens{G{UiKit::clSilver, 0xC0C0C0, UiKit::psSolid, 3},
                                G{UiKit::clWindowText, UiKit::clWindow, UiKit::psSolid, 4},
                                G{UiKit::clGrayText, UiKit::clBtnHighlight, UiKit::psDot, 3},
                                G{UiKit::clBlack, UiKit::clBtnHighlight, UiKit::psClear, 3}};
    EXPECT_EQ(t->GridPens, pens);
}

// Column 2 and row 1 are hidden, so their 50 and 21 are left out and the size is 134 by 46.
TEST(CXOvcTable, AutoSizeCountsShownColumnsAndRows) {
    UiKit::TForm form;
    auto* t = Rtl::New<TCXOvcTable>(&form);
    t->SetParent(&form);
    t->SetColCount(4);
    t->SetRowCount(3);
    const int widths[] = {30, 40, 50, 60};
    const int heights[] = {20, 21, 22};
    for (int c = 0; c < 4; ++c) t->SetColWidths(c, widths[c]);
    for (int r = 0; r < 3; ++r) t->SetRowHeights(r, heights[r]);
    t->SetColHidden(2, true);
    t->SetRowHidden(1, true);
    AutoSizeOvcTable(t, 7, 9);
    EXPECT_EQ(t->BoundsRect(), (UiKit::TRect{7, 9, 30 + 40 + 60 + 4, 20 + 22 + 4}));
    t->SetColHidden(2, false);
    // Showing the column does not resize the table by itself, so the function is called again: 30
    // + 40 + 50 + 60 + 4 makes 184.
    AutoSizeOvcTable(t, 0, 0);
    EXPECT_EQ(t->Width(), 184);
}

// Cells are addressed by column, then row. After the cut, only the row changes, so the paste lands
// in column 1, row 2, and its text can only have come from the clipboard.
TEST(CXOvcTable, ClipboardMessagesWorkOnTheCurrentCell) {
    UiKit::TForm form;
    auto* t = Rtl::New<TCXOvcTable>(&form);
    t->SetParent(&form);
    t->SetColCount(3);
    t->SetRowCount(3);
    t->SetCol(1);
    t->SetRow(1);
    t->SetCells(1, 1, "alpha");
    t->WMCopy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "alpha");
    t->WMCut();
    EXPECT_EQ(t->Cells(1, 1), "");
    t->SetRow(2);
    t->WMPaste();
    EXPECT_EQ(t->Cells(1, 2), "alpha");
}

TEST(CXExtOrpheusReg, RegistersBothOnThePage) {
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    // The callback takes the place of the real registration and notes each call, so the test sees
    // the page, the classes and their order.
    Register([&](const std::string& page, const std::vector<std::string>& classes) { calls.emplace_back(page, classes); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "Veltra");
    EXPECT_EQ(calls[0].second, (std::vector<std::string>{"TCXDateEdit", "TCXOvcTable"}));
}
