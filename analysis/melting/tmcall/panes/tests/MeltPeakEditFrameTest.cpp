// The manual Tm edit frame offscreen on a chart of the chart pack with its cursor tool: checking places the value
// in the range's middle, typing is filtered and applied by Enter or by leaving the edit, dragging reports the
// change's start, course and end and is held while a zoom rectangle is dragged, the baseline frame, the disabled
// frame and the two set-up errors.

#include "analysis/melting/tmcall/panes/fZDMeltPeakEditFrame.h"

#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "ui/shell/ZDdxFloatEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <filesystem>

namespace MeltPeakEditFrameTests {

using namespace TmCallPanes;

// One OnValueChange call as the frame made it. The defaulted equality lets a test compare a whole
// sequence of reports with a literal vector, values and states together.
struct TReport {
    double Value;
    TValueChangeState State;
    bool operator==(const TReport&) const = default;
};

class MeltPeakEditFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        // Chart, cursor tool and edit frame are created with the form as their owner, so TearDown
        // frees the form alone.
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 480, 360);
        Chart = Rtl::New<ChartKit::TCustomChart>(Form);
        Chart->SetParent(Form);
        Chart->SetBounds(0, 0, 480, 320);
        // The two axis ranges give the middles the tests expect when no owner supplies a range:
        // (60 + 90) / 2 = 75 for a Tm and (0 + 2) / 2 = 1 for the baseline.
        Chart->BottomAxis().SetMinMax(60, 90);
        Chart->LeftAxis().SetMinMax(0, 2);
        // The form is not shown here, so the chart is laid out by hand to give its axes pixel
        // positions.
        Chart->Layout(Chart->Width(), Chart->Height());
        Cursor = Rtl::New<ChartKit::TCursorTool>(Form);
        Cursor->Style = ChartKit::cssVertical;
        Cursor->Pen.Color = 0x0000FF;
        Cursor->SetParentChart(Chart);
        // These handlers are set before the frame receives the tool, which lets the tests check
        // that the frame still calls them after hooking in its own.
        Cursor->OnChangeStart = [this](Rtl::TObject*) { ++SavedStarts; };
        Cursor->OnChangeEnd = [this](Rtl::TObject*) { ++SavedEnds; };
        Frame = Rtl::New<TMeltPeakEditFrame>(Form);
        Frame->SetParent(Form);
        Frame->SetTop(326);
        Frame->OnValueChange = [this](Rtl::TObject*, double value, TValueChangeState state) {
            Reports.push_back({value, state});
        };
    }
    void TearDown() override {
        Form->Free();
        Core::processPending();
    }
    // A frame for peak 3 over the range 60 .. 80, checked by the user.
    void CheckedTm3() {
        // The tool has to come first: without one the box is disabled and its click handler
        // raises. The final Click goes the user's way, so OnClick fires, and the value becomes (60
        // + 80) / 2 = 70.
        Frame->SetCursorTool(Cursor);
        Frame->SetPeakNumber(3);
        Frame->OnNeedNewTM = [](Rtl::TObject*, double& minimum, double& maximum) {
            minimum = 60;
            maximum = 80;
        };
        Frame->cbManualTm->Click();
    }
    // The event goes straight to the edit's widget and is handled before sendEvent returns, so the
    // result can be checked on the next line without focus or an event loop.
    void Type(int key, const std::string& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromStdString(text));
        QApplication::sendEvent(Frame->editTmValue->Widget(), &press);
    }
    void TypeText(const std::string& text) {
        // Digits get their own key code and other characters get Key_A. A separator therefore
        // differs from a letter by its text alone, which is what the filter has to judge.
        for (char c : text) Type(c >= '0' && c <= '9' ? Qt::Key_0 + (c - '0') : Qt::Key_A, std::string(1, c));
    }
    // Turns a literal written with a dot into the form the edit shows, so that the expectations
    // hold under a locale with a decimal comma too.
    static std::string Local(std::string text) {
        std::replace(text.begin(), text.end(), '.', BaseViews::ZDdxFloatEdit::LocaleDecimalSeparator());
        return text;
    }
    UiKit::TForm* Form = nullptr;
    ChartKit::TCustomChart* Chart = nullptr;
    ChartKit::TCursorTool* Cursor = nullptr;
    TMeltPeakEditFrame* Frame = nullptr;
    std::vector<TReport> Reports;
    int SavedStarts = 0, SavedEnds = 0;
};

TEST_F(MeltPeakEditFrameTest, CheckingAnEmptyFramePlacesTheCursorInTheMiddleOfTheOwnersRange) {
    int clicks = 0;
    Frame->OnClick = [&](Rtl::TObject* sender) {
        EXPECT_EQ(sender, Frame);
        ++clicks;
    };
    CheckedTm3();
    EXPECT_TRUE(Frame->GetChecked());
    EXPECT_EQ(Frame->GetValue(), 70.0);
    EXPECT_EQ(Cursor->XValue(), 70.0);
    EXPECT_TRUE(Cursor->Active);
    EXPECT_EQ(Frame->editTmValue->Text(), Local("70.00"));
    EXPECT_TRUE(Frame->editTmValue->Visible());
    EXPECT_EQ(Frame->cbManualTm->Caption(), "Tm3");
    EXPECT_TRUE(Reports.empty()) << "checking reports nothing";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Frame->ShapeColor(), 0x0000FFu);
    // Without the owner's range, the chart's bottom axis gives it.
    Frame->cbManualTm->Click();
    // The second click unchecks the frame: the value returns to 0, the cursor is put away, and the
    // edit is emptied and hidden.
    EXPECT_EQ(Frame->GetValue(), 0.0);
    EXPECT_FALSE(Cursor->Active);
    EXPECT_EQ(Frame->editTmValue->Text(), "");
    EXPECT_FALSE(Frame->editTmValue->Visible());
    Frame->OnNeedNewTM = nullptr;
    Frame->SetChecked(true);
    // With no handler to ask, the bottom axis of 60 .. 90 is halved to 75.
    EXPECT_EQ(Frame->GetValue(), 75.0);
    EXPECT_EQ(clicks, 2) << "only the user's toggles reach OnClick";
    // A value set in code moves the cursor and reports nothing.
    Frame->SetValue(81.5);
    EXPECT_EQ(Cursor->XValue(), 81.5);
    EXPECT_TRUE(Reports.empty());
    Form->Show();
    Core::processPending();
    std::filesystem::create_directories("screenshots/melt");
    EXPECT_TRUE(Form->Widget()->grab().save("screenshots/melt/tm-edit-frame.png"));
}

TEST_F(MeltPeakEditFrameTest, TypingKeepsDigitsOneSeparatorAndALeadingMinus) {
    CheckedTm3();
    const char separator = BaseViews::ZDdxFloatEdit::LocaleDecimalSeparator();
    // Text set by code does not count as typed. If it did, leaving the edit would report a change
    // the user never made.
    Frame->editTmValue->SetText("");
    EXPECT_FALSE(Frame->Typed());
    TypeText("7x2");
    EXPECT_EQ(Frame->editTmValue->Text(), "72") << "a letter between two digits";
    EXPECT_TRUE(Frame->Typed());
    // The first separator and the 5 are taken and the closing separator is dropped, so "72"
    // becomes "72.5" in the local notation.
    TypeText(std::string(1, separator) + "5" + std::string(1, separator));
    EXPECT_EQ(Frame->editTmValue->Text(), "72" + std::string(1, separator) + "5") << "a second separator";
    Type(Qt::Key_Minus, "-");
    EXPECT_EQ(Frame->editTmValue->Text().find('-'), std::string::npos) << "a minus after the first place";
    // The same key is refused with the caret at the end and accepted at position 0, so the filter
    // depends on where the caret stands.
    Frame->editTmValue->SetSelStart(0);
    Type(Qt::Key_Minus, "-");
    EXPECT_EQ(Frame->editTmValue->Text()[0], '-');
}

TEST_F(MeltPeakEditFrameTest, EnterAppliesTheTypedNumberOnceAndEmptyOrBadTextsHaveTheirValues) {
    CheckedTm3();
    struct TCase {
        const char* What;
        std::string Text;
        double Expected;
    };
    // The order of the rows matters because the value carries over. "8-4" leaves the 84 of the row
    // before it, while "-" follows a 0, where keeping the old value and falling back to 0 look
    // alike.
    const TCase cases[] = {
        {"a number", Local("81.5"), 81.5},
        {"an empty text", "", 0.0},
        {"a text that is no number", "-", 0.0},
        {"another number", Local("84"), 84.0},
        {"not a number again", "8-4", 84.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Reports.clear();
        Frame->editTmValue->SetText(c.Text);
        // SetText alone leaves the edit untyped, so a Delete key press marks it as typed. It
        // brings no character of its own, and the expected values rely on the text staying as set.
        Type(Qt::Key_Delete, "");
        EXPECT_TRUE(Frame->Typed());
        Type(Qt::Key_Return, "\r");
        EXPECT_EQ(Frame->GetValue(), c.Expected);
        // A typed value is complete at once, so start and done both carry the new value with no
        // vcsChanging between them.
        EXPECT_EQ(Reports, (std::vector<TReport>{{c.Expected, vcsStart}, {c.Expected, vcsDone}}));
        EXPECT_FALSE(Frame->Typed());
        // Enter has cleared the typed mark, and that is what keeps the exit handler from applying
        // the same text again.
        Frame->editTmValueExit(nullptr);
        EXPECT_EQ(Reports.size(), 2u) << "leaving afterwards reports nothing more";
    }
    EXPECT_EQ(Cursor->XValue(), 84.0);
    // Leaving the edit applies a typed text too.
    Reports.clear();
    Frame->editTmValue->SetText("");
    TypeText("79");
    Frame->editTmValueExit(nullptr);
    EXPECT_EQ(Frame->GetValue(), 79.0);
    EXPECT_EQ(Reports.size(), 2u);
}

TEST_F(MeltPeakEditFrameTest, DraggingReportsStartChangesAndEndAndAZoomHoldsTheCursor) {
    CheckedTm3();
    Frame->SetValue(70);
    Chart->Layout(Chart->Width(), Chart->Height());
    // The press has to land on the cursor line, so the pixel is computed from the value 70 after a
    // fresh layout. The height is free for a vertical line; the middle of the left axis is used.
    const int x = static_cast<int>(Chart->BottomAxis().CalcPos(70));
    const int y = static_cast<int>(Chart->LeftAxis().CalcPos(1));
    Chart->MouseDown(ChartKit::mbLeft, x, y);
    Chart->MouseMove(x + 20, y);
    Chart->MouseMove(x + 40, y);
    Chart->MouseUp(ChartKit::mbLeft, x + 40, y);
    // A press, two moves and a release make at least one start, two changes and one done. The
    // assertion also protects front() and back() below from an empty vector.
    ASSERT_GE(Reports.size(), 4u);
    EXPECT_EQ(Reports.front().State, vcsStart);
    EXPECT_EQ(Reports.back().State, vcsDone);
    // Writing the bound as i + 1 < size avoids subtracting from an unsigned size; the first and
    // last reports are checked above.
    for (std::size_t i = 1; i + 1 < Reports.size(); ++i) EXPECT_EQ(Reports[i].State, vcsChanging) << i;
    EXPECT_GT(Frame->GetValue(), 70.0);
    EXPECT_EQ(Frame->GetValue(), Cursor->XValue());
    EXPECT_EQ(Frame->editTmValue->Text(), Local(Core::Format("%.2f", {Frame->GetValue()})));
    EXPECT_EQ(SavedStarts, 1) << "the tool's own drag handlers still run";
    EXPECT_EQ(SavedEnds, 1);
    // While a zoom rectangle is dragged the cursor stays at the value.
    const double held = Frame->GetValue();
    Reports.clear();
    const int at = static_cast<int>(Chart->BottomAxis().CalcPos(held));
    Chart->MouseDown(ChartKit::mbLeft, at, y);
    // The zoom state is switched on by hand after the press, so the following 30 pixel move would
    // drag the cursor if the frame did not hold it.
    Chart->Zoom.Active = true;
    Chart->MouseMove(at + 30, y);
    EXPECT_EQ(Cursor->XValue(), held);
    EXPECT_EQ(Frame->GetValue(), held);
    Chart->Zoom.Active = false;
    Chart->MouseUp(ChartKit::mbLeft, at, y);
    // Start and done may still be reported for the press and release; only a report of a course is
    // ruled out.
    for (const TReport& r : Reports) EXPECT_NE(r.State, vcsChanging);
}

TEST_F(MeltPeakEditFrameTest, ABaselineFrameReadsBaselineAndShowsAFluorescence) {
    Cursor->Style = ChartKit::cssHorizontal;
    Frame->SetCursorTool(Cursor);
    // The number -1 turns the frame into the baseline frame: it takes its middle from the left
    // axis and shows three decimals, so 1.23456 reads 1.235, where a Tm shows two.
    Frame->SetPeakNumber(-1);
    EXPECT_EQ(Frame->cbManualTm->Caption(), "Baseline");
    Frame->SetChecked(true);
    EXPECT_EQ(Frame->GetValue(), 1.0) << "the middle of the left axis";
    EXPECT_EQ(Cursor->YValue(), 1.0);
    Frame->SetValue(1.23456);
    EXPECT_EQ(Frame->editTmValue->Text(), Local("1.235"));
    // A hidden baseline frame puts its cursor away.
    Frame->SetVisible(false);
    EXPECT_FALSE(Cursor->Active);
    // The frame stayed checked while hidden, so showing it brings the cursor back without another
    // click.
    Frame->SetVisible(true);
    EXPECT_TRUE(Cursor->Active);
}

TEST_F(MeltPeakEditFrameTest, ADisabledFrameIsGreyAndItsBoxDisabled) {
    CheckedTm3();
    Frame->SetEnabled(false);
    // Pending work is run before the colour and the box are read, so the checks see the settled
    // state.
    Core::processPending();
    EXPECT_EQ(Frame->ShapeColor(), clBtnFace);
    EXPECT_FALSE(Frame->cbManualTm->Enabled());
    Frame->SetEnabled(true);
    Core::processPending();
    EXPECT_EQ(Frame->ShapeColor(), 0x0000FFu);
    EXPECT_TRUE(Frame->cbManualTm->Enabled());
}

TEST_F(MeltPeakEditFrameTest, WithoutACursorToolTheValueAndTheBoxRaise) {
    EXPECT_FALSE(Frame->cbManualTm->Enabled());
    EXPECT_EQ(Frame->ShapeColor(), clBtnFace);
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { Frame->SetValue(70); }),
              "Cannot set the Value property until the CursorTool property is set.");
    // The box is disabled without a tool, so its handler is called directly to reach the set-up
    // error.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { Frame->cbManualTmClick(nullptr); }),
              "Setup problem. CursorTool not assigned!");
    EXPECT_EQ(Frame->GetValue(), 0.0);
    // The tool once given, the previous handlers are kept and a second give of the same tool changes nothing.
    Frame->SetCursorTool(Cursor);
    // Hooking in twice would store the frame's own handler as the previous one, and a call would
    // then run into itself without end. One recorded start shows that the second call was ignored.
    Frame->SetCursorTool(Cursor);
    Cursor->OnChangeStart(Cursor);
    EXPECT_EQ(SavedStarts, 1);
    EXPECT_TRUE(Frame->cbManualTm->Enabled());
}

} // namespace MeltPeakEditFrameTests
