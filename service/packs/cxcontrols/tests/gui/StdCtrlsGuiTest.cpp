/*
 * Tests the pack's two list boxes, its filtered edit and its lot date edit on a form, mostly
 * through the Qt widgets behind them. Keys, focus changes and mouse clicks are sent as events, and
 * the tests read back texts, selections, scroll bars and drawn pixels. The lot date tests add a
 * fixture with one such edit, whose text and caret they set directly in the line edit to get a
 * starting state. The clipboard and the GUI host are shared by the whole process, so paste tests
 * fill the first before they paste and put back the second.
 */
#include "service/packs/cxcontrols/CXStdCtrls.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/uikit/Controls.h"
#include "service/packs/cxcontrols/tests/gui/CxGuiTestAids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QContextMenuEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace StdCtrlsGuiTests {

using namespace CXControls;

using namespace CxGuiTestAids;

void Type(QWidget* w, const std::string& chars) {
    for (char c : chars) {
        // Qt's key code for a letter is that of the capital, so an a is sent with the key code of
        // A and the text "a". Digits and signs in ASCII have their own character code as key code.
        const int key = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        Key(w, key, QString(QChar(c)));
    }
}

// The cast is not checked, so pass only controls whose widget is a QLineEdit.
QLineEdit* LineOf(UiKit::TControl* c) { return static_cast<QLineEdit*>(c->Widget()); }

struct StdCtrlsFixture : ::testing::Test {
    void SetUp() override {
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(100, 100, 400, 300);
    }
    // The controls from Make have the form as their owner and are freed here with it.
    void TearDown() override { delete Form; }
    // The form becomes both owner and parent of the new control, so a test must not delete what it
    // gets.
    template <class T>
    T* Make(int left, int top, int width, int height) {
        T* c = Rtl::New<T>(Form);
        c->SetParent(Form);
        c->SetBounds(left, top, width, height);
        return c;
    }
    UiKit::TForm* Form = nullptr;
};

// ---- Tab list box

TEST_F(StdCtrlsFixture, TabStopsReachTheWindowInDialogUnitsAtMostAThousand) {
    auto* list = Make<TCXTabListBox>(8, 8, 300, 120);
    EXPECT_TRUE(list->WindowTabStops().empty()); // the window's default tabs
    list->TabStops()->Add(8);
    list->TabStops()->Add(16);
    list->TabStops()->Add(32);
    // Each stop is multiplied by 4 on its way to the window: 8, 16 and 32 become 32, 64 and 128.
    // Adding, changing and deleting a stop refresh the window at once.
    EXPECT_EQ(list->WindowTabStops(), (std::vector<int>{32, 64, 128}));
    list->TabStops()->SetItem(0, 4);
    EXPECT_EQ(list->WindowTabStops().front(), 16);
    list->TabStops()->Delete(0);
    EXPECT_EQ(list->WindowTabStops(), (std::vector<int>{64, 128}));
    // Clearing does not refresh the window.
    list->TabStops()->Clear();
    EXPECT_EQ(list->WindowTabStops().size(), 2u);
    for (int i = 0; i < 1001; ++i) list->TabStops()->Add(i);
    EXPECT_EQ(list->TabStops()->Count(), 1001);
    // The list keeps all 1001 stops but the window takes only the first 1000. The last one passed
    // on is 999, which becomes 3996.
    EXPECT_EQ(list->WindowTabStops().size(), 1000u);
    EXPECT_EQ(list->WindowTabStops().back(), 4 * 999);
    // A negative stop is refused before it is stored, so the count below is unchanged.
    EXPECT_THROW(list->TabStops()->Add(-1), EOutOfRange);
    EXPECT_EQ(list->TabStops()->Count(), 1001);
    // Another list's values and range are copied.
    TCXTabStopList other;
    other.Add(2);
    list->SetTabStops(&other);
    // The assignment replaces the 1001 old stops and does not add to them; the single 2 becomes 8.
    EXPECT_EQ(list->WindowTabStops(), (std::vector<int>{8}));
}

TEST_F(StdCtrlsFixture, TabListBoxDrawsTextAtItsTabStop) {
    auto* list = Make<TCXTabListBox>(8, 8, 300, 80);
    // Nothing stands before the tab, so the first dark pixel of the row belongs to the W.
    list->ItemStrings()->Add("\tW");
    list->TabStops()->Add(10);
    Form->Show();
    const QImage img = list->Widget()->grab().toImage();
    Shot(list->Widget(), "tablistbox");
    // Stop 10 becomes 40 units, and DialogUnit gives the pixels of one unit.
    const int stop = static_cast<int>(10 * 4 * list->DialogUnit());
    int first = -1;
    // Searches column by column from the left and stops at the first dark pixel. The 3 pixels left
    // out at each side keep the widget's frame from being taken for text.
    for (int x = 3; x < img.width() - 3 && first < 0; ++x)
        for (int y = 3; y < 20; ++y)
            if (qGray(img.pixel(x, y)) < 100) {
                first = x;
                break;
            }
    ASSERT_GT(first, 0);
    // The ink may begin up to 8 pixels after the stop, which leaves room for the frame and the
    // empty space at the letter's side.
    EXPECT_GE(first, stop);
    EXPECT_LE(first, stop + 8);
}

TEST_F(StdCtrlsFixture, TabListBoxExtentAndBar) {
    auto* list = Make<TCXTabListBox>(8, 8, 100, 80);
    list->ItemStrings()->Add("a");
    list->SetHorzScrollBar(true);
    list->SetHorzExtent(400);
    Form->Show();
    // Lets the shown list do its pending layout before the scroll range is read.
    QApplication::processEvents();
    auto* w = static_cast<QListWidget*>(list->Widget());
    EXPECT_EQ(list->HorzExtent(), 400);
    EXPECT_EQ(w->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // The single item is short, so the range can only come from the extent: 400 is wider than the
    // 100 pixels of the list.
    EXPECT_GT(w->horizontalScrollBar()->maximum(), 0);
    list->SetHorzScrollBar(false);
    EXPECT_EQ(w->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// ---- Icon list box

TEST_F(StdCtrlsFixture, IconListAddsOnceAndSortsNamesWithTheItems) {
    auto* list = Make<TCXIconListBox>(8, 8, 200, 100);
    EXPECT_EQ(list->IconHeight(), 16);
    EXPECT_FALSE(list->Sorted());
    EXPECT_TRUE(list->Add("WARNING", "beta"));
    // An item's text is its key: the second beta is refused whatever its icon, and the first icon
    // stays.
    EXPECT_FALSE(list->Add("ERROR", "beta"));
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->ItemIcons()->Count(), 1);
    EXPECT_EQ(list->ItemIcons()->Get(0), "WARNING");
    EXPECT_TRUE(list->Add("INFORMATION", "Alpha"));
    EXPECT_EQ(list->ItemStrings()->Get(0), "beta"); // not sorted yet
    list->SetSorted(true);
    EXPECT_EQ(list->ItemStrings()->Get(0), "Alpha");
    EXPECT_EQ(list->ItemIcons()->Get(0), "INFORMATION");
    EXPECT_EQ(list->ItemIcons()->Get(1), "WARNING");
    EXPECT_TRUE(list->Add("ERROR", "Gamma"));
    EXPECT_TRUE(list->Add("QUESTION", "delta"));
    // The order ignores case; by character codes it would be Alpha, Gamma, beta, delta. An icon
    // has the same index as its item, so both lists must move together, also when an item is added
    // to a sorted list.
    const std::vector<std::string> want{"Alpha", "beta", "delta", "Gamma"};
    const std::vector<std::string> icons{"INFORMATION", "WARNING", "QUESTION", "ERROR"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list->ItemStrings()->Get(i), want[i]);
        EXPECT_EQ(list->ItemIcons()->Get(i), icons[i]);
    }
    EXPECT_TRUE(list->RemoveItem("beta"));
    EXPECT_FALSE(list->RemoveItem("beta"));
    // The icon of beta left with it, so index 1 now holds the one of delta.
    EXPECT_EQ(list->ItemIcons()->Get(1), "QUESTION");
    list->ClearItems();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->ItemIcons()->Count(), 0);
}

TEST_F(StdCtrlsFixture, IconListDrawsBitmapOrIconAndIndentsTheText) {
    auto* list = Make<TCXIconListBox>(8, 8, 200, 100);
    UiKit::TFont font;
    font.SetHeight(-13);
    list->SetFont(&font);
    list->Add("information", "bitmap");  // a bitmap, named in another case
    list->Add("QUESTION", "icon");       // an icon only
    list->Add("NOSUCHIMAGE", "nothing"); // neither
    Form->Show();
    auto* w = static_cast<QListWidget*>(list->Widget());
    const QImage img = list->Widget()->grab().toImage();
    Shot(list->Widget(), "iconlistbox");
    // Item rectangles are relative to the viewport, but the picture covers the whole widget with
    // its frame. This offset turns the one into the other.
    const QPoint origin = w->viewport()->mapTo(w, QPoint(0, 0));
    // Counts the pixels of a row, from column x0 up to but not including x1, that differ from the
    // background. The background is sampled near the row's top right corner, which the short texts
    // do not reach.
    auto inkIn = [&](int row, int x0, int x1) {
        const QRect r = w->visualItemRect(w->item(row)).translated(origin);
        int n = 0;
        for (int x = r.left() + x0; x < r.left() + x1; ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (img.pixel(x, y) != img.pixel(r.right() - 1, r.top())) ++n;
        return n;
    };
    // The 16 pixels of the image lie in columns 3 to 18, columns 19 to 24 are a gap, and the text
    // begins at 25.
    EXPECT_GT(inkIn(0, 3, 19), 20);  // the bitmap
    EXPECT_GT(inkIn(1, 3, 19), 20);  // the icon
    EXPECT_EQ(inkIn(2, 0, 25), 0);   // no image, and the text starts after IconHeight + 9
    EXPECT_GT(inkIn(2, 25, 80), 10); // the text
    EXPECT_EQ(inkIn(0, 19, 25), 0);
    // The event alone draws when it is set.
    int drawn = 0;
    list->OnDrawItem = [&](Rtl::TObject*, int, const UiKit::TEdges&, TOwnerDrawState) { ++drawn; };
    list->Widget()->grab();
    // One call for each of the three items in a single grab.
    EXPECT_EQ(drawn, 3);
}

// ---- Filtered edit

struct TTestEdit : TCXEdit {
    using TCXEdit::DoExit;
    using TCXEdit::TCXEdit;
};

TEST_F(StdCtrlsFixture, EditCharacterSetsFilterKeysBeforeTheKeyEvent) {
    auto* edit = Make<TCXEdit>(8, 8, 120, 21);
    Form->Show();
    std::u16string seen;
    edit->OnKeyPress = [&](Rtl::TObject*, char16_t& k) { seen += k; };
    edit->setCharacterSet(csDataBase);
    Type(edit->Widget(), "a'b");
    EXPECT_EQ(edit->Text(), "ab");
    // The event saw only what passed the filter; the apostrophe was dropped before it.
    EXPECT_EQ(seen, u"ab");
    EXPECT_FALSE(edit->KeyAccepted(u'\''));
    EXPECT_TRUE(edit->KeyAccepted(u'-'));
    seen.clear();
    edit->setCharacterSet(csNumbers);
    Type(edit->Widget(), "1x2-");
    EXPECT_EQ(edit->Text(), "ab12");
    EXPECT_EQ(seen, u"12");
    // 8 and 9 are backspace and tab, which the number filter lets through. The slash and the colon
    // refused below stand right before 0 and right after 9 in the character table, so they test
    // both ends of the range.
    for (char16_t c : {u'0', u'9', char16_t(8), char16_t(9)}) EXPECT_TRUE(edit->KeyAccepted(c));
    for (char16_t c : {u'/', u':', u'a', u' '}) EXPECT_FALSE(edit->KeyAccepted(c));
    edit->setCharacterSet(scAll);
    EXPECT_TRUE(edit->KeyAccepted(u'\''));
    // Backspace is a character of the filter; Enter is a key and passes.
    edit->setCharacterSet(csNumbers);
    seen.clear();
    Key(edit->Widget(), Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(seen, u"\b");
    EXPECT_EQ(edit->Text(), "ab1");
    Key(edit->Widget(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(seen, u"\b");
    Shot(edit->Widget(), "cxedit");
}

TEST_F(StdCtrlsFixture, EditPasteTakesOnlyAcceptedCharacters) {
    auto* edit = Make<TCXEdit>(8, 8, 120, 21);
    Form->Show();
    edit->setCharacterSet(csNumbers);
    edit->SetText("12");
    LineOf(edit)->end(false);
    // Cleared so that the check of Modified below shows what the paste itself did.
    LineOf(edit)->setModified(false);
    QApplication::clipboard()->setText("3a-4");
    Key(edit->Widget(), Qt::Key_V, QString(), Qt::ControlModifier);
    // From "3a-4" the filter drops the a and the minus, and 34 goes in at the caret behind 12,
    // which leaves the caret at 4.
    EXPECT_EQ(edit->Text(), "1234");
    EXPECT_EQ(LineOf(edit)->cursorPosition(), 4);
    EXPECT_TRUE(edit->Modified());
    // The context menu's paste goes the same way.
    edit->SetText("12");
    LineOf(edit)->end(false);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), edit->Widget()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit->Widget(), &menuEvent);
    QMenu* menu = nullptr;
    // The context menu is a top-level window of its own, so it is looked up among those instead of
    // among the edit's children.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    // The paste action is found by its shortcut, which Qt puts behind a tab in the action's text,
    // because the caption may be translated.
    const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* a : menu->actions())
        if (a->text().section(QLatin1Char('\t'), 1) == pasteKeys) paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    EXPECT_EQ(edit->Text(), "1234");
    // Over a selection.
    LineOf(edit)->setSelection(1, 2);
    QApplication::clipboard()->setText("x9");
    edit->WMPaste();
    // The selection was the 23 of 1234. The x is refused and the 9 takes its place.
    EXPECT_EQ(edit->Text(), "194");
    // The key event sees each pasted character and may drop it.
    edit->OnKeyPress = [](Rtl::TObject*, char16_t& k) {
        // A handler drops a character by setting it to 0.
        if (k == u'4') k = 0;
    };
    LineOf(edit)->end(false);
    QApplication::clipboard()->setText("45");
    edit->WMPaste();
    EXPECT_EQ(edit->Text(), "1945");
    // KeyAccepted asks the event as well as the filter: 4 is a digit, but the handler still
    // refuses it.
    EXPECT_FALSE(edit->KeyAccepted(u'4'));
    edit->OnKeyPress = nullptr;
    edit->SetText("194");
    // Mended: the maximum length holds and a read-only edit takes nothing.
    edit->SetMaxLength(5);
    LineOf(edit)->end(false);
    QApplication::clipboard()->setText("5678");
    edit->WMPaste();
    // Three of the five places are taken, so only 56 of the four pasted digits fits.
    EXPECT_EQ(edit->Text(), "19456");
    // Lifts the limit, so that the next paste can fail only because the edit is read-only.
    edit->SetMaxLength(0);
    edit->SetReadOnly(true);
    edit->WMPaste();
    EXPECT_EQ(edit->Text(), "19456");
}

TEST_F(StdCtrlsFixture, EditFillsWithTheBlankCharacter) {
    auto* edit = Make<TCXEdit>(8, 8, 120, 21);
    edit->SetBlankChar(u'0');
    edit->SetMaxLength(5);
    edit->SetText("42");
    // The text is filled from the left up to the maximum length: 42 has two of five characters and
    // gets three zeros.
    EXPECT_EQ(edit->Text(), "00042");
    EXPECT_EQ(edit->GetAsInteger(), 42);
    edit->SetText("");
    // An empty text stays empty and does not turn into five zeros.
    EXPECT_EQ(edit->Text(), "");
    edit->SetAsInteger(7);
    EXPECT_EQ(edit->Text(), "00007");
    edit->SetText("123456");
    EXPECT_EQ(edit->Text(), "12345"); // the edit's own maximum
    edit->SetMaxLength(0);
    edit->SetText("9");
    // Without a maximum length there is no width to fill up to.
    EXPECT_EQ(edit->Text(), "9");
    edit->SetText("x1");
    // Text that is not a number reads as 0 and raises nothing.
    EXPECT_EQ(edit->GetAsInteger(), 0);
}

TEST_F(StdCtrlsFixture, EditTrimsOnExitAndMarksModified) {
    auto* edit = Make<TTestEdit>(8, 8, 120, 21);
    EXPECT_TRUE(edit->TrimSpaces()); // the stored default
    int exits = 0;
    edit->OnExit = [&](Rtl::TObject*) { ++exits; };
    edit->SetText("  ab ");
    edit->SetModified(false);
    QFocusEvent out(QEvent::FocusOut); // leaving the edit
    QApplication::sendEvent(edit->Widget(), &out);
    EXPECT_EQ(edit->Text(), "ab");
    // Trimming changed the text, so the flag cleared above is set again.
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(exits, 1);
    // Without trimming an unchanged text keeps its flag.
    edit->SetTrimSpaces(false);
    edit->SetText(" c ");
    edit->SetModified(false);
    edit->DoExit();
    EXPECT_EQ(edit->Text(), " c ");
    EXPECT_FALSE(edit->Modified());
    edit->setCharacterSet(csNumbers);
    // The character set decides about trimming too: csNumbers and csDataBase switch it on, while
    // scAll leaves it off here.
    EXPECT_TRUE(edit->TrimSpaces());
    edit->SetTrimSpaces(false);
    edit->setCharacterSet(scAll);
    EXPECT_FALSE(edit->TrimSpaces());
    edit->setCharacterSet(csDataBase);
    EXPECT_TRUE(edit->TrimSpaces());
    // Filling on exit.
    edit->SetBlankChar(u'*');
    edit->SetMaxLength(4);
    // The qualified call below goes past the edit's own SetText, which would fill the text at
    // once. That leaves the raw text for DoExit to work on.
    UiKit::TCustomEdit* plain = edit;
    plain->UiKit::TEdit::SetText(" 7");
    edit->DoExit();
    // The blank is trimmed first and the 7 is then filled to four characters; the other way round
    // the blank would count as one of them.
    EXPECT_EQ(edit->Text(), "***7");
}

TEST_F(StdCtrlsFixture, EditAlignment) {
    auto* edit = Make<TCXEdit>(8, 8, 120, 21);
    EXPECT_EQ(edit->Alignment(), UiKit::taLeftJustify);
    edit->SetAlignment(UiKit::taRightJustify);
    EXPECT_TRUE(LineOf(edit)->alignment() & Qt::AlignRight);
    edit->SetAlignment(UiKit::taCenter);
    EXPECT_TRUE(LineOf(edit)->alignment() & Qt::AlignHCenter);
}

// ---- Lot date edit

struct TTestLotEdit : TLotDateEdit {
    using TLotDateEdit::DoExit;
    using TLotDateEdit::TLotDateEdit;
};

struct LotFixture : StdCtrlsFixture {
    void SetUp() override {
        StdCtrlsFixture::SetUp();
        Edit = Make<TTestLotEdit>(8, 8, 120, 21);
        Edit->OnChange = [this](Rtl::TObject*) { ++Changes; };
        // Called after OnChange is set, so that a change reported while the empty display is set
        // up would be counted.
        Edit->Loaded();
        Form->Show();
    }
    QWidget* W() { return Edit->Widget(); }
    std::string Text() { return Edit->Text(); }
    // Writes straight into the line edit, so that a half-filled or malformed text can be a
    // starting state too. The caret matters because keys act on the part it stands in: 0 to 3 lie
    // in the year, 6 in the month.
    void Put(const std::string& text, int caret) {
        LineOf(Edit)->setText(QString::fromStdString(text));
        LineOf(Edit)->setCursorPosition(caret);
    }
    TTestLotEdit* Edit = nullptr;
    int Changes = 0;
};

TEST_F(LotFixture, NewFieldShowsTheEmptyDisplayWithoutChange) {
    EXPECT_EQ(Text(), "    /  ");
    EXPECT_EQ(Changes, 0);
    // Four places for the year, the slash and two for the month.
    EXPECT_EQ(Edit->MaxLength(), 7);
    EXPECT_EQ(Edit->Epoch(), 1980);
    EXPECT_EQ(Edit->Hint(), "Format: 'yyyy/mm'");
    // Counted from 1: the slash is the fifth character.
    EXPECT_EQ(Edit->GetHashPos(), 5);
    EXPECT_FALSE(Edit->DateValid());
    EXPECT_EQ(Edit->GetDate(), 0);
    Edit->Clear();
    EXPECT_EQ(Changes, 0);
    Shot(W(), "lotdate-empty");
}

TEST_F(LotFixture, YearDigitsFillFromTheRight) {
    // Each digit pushes the others to the left. Once four are there, the next one starts a new
    // year, so 2005 and a 7 give a lone 7.
    const std::vector<std::string> shown{"   2/  ", "  20/  ", " 200/  ", "2005/  ", "   7/  "};
    int i = 0;
    for (char c : std::string("20057")) {
        Type(W(), std::string(1, c));
        EXPECT_EQ(Text(), shown[static_cast<std::size_t>(i++)]);
    }
    EXPECT_GT(Changes, 0);
    // The slash ends the year: 7 is completed to 2007 by the epoch of 1980, and the month gets
    // selected for typing.
    Type(W(), "/");
    EXPECT_EQ(Text(), "2007/  ");
    EXPECT_EQ(LineOf(Edit)->selectedText(), "  ");
    Shot(W(), "lotdate-year");
}

TEST_F(LotFixture, EpochCompletesShortYears) {
    struct Case {
        int epoch, year, want;
    };
    // A year below 100 becomes the first year with these last two digits that is not before the
    // epoch. With 1980, 80 gives 1980, but 79 would give 1979 and so becomes 2079. 100 is taken as
    // it is.
    for (const Case& c : {Case{1980, 7, 2007}, Case{1980, 79, 2079}, Case{1980, 80, 1980}, Case{1980, 99, 1999},
                          Case{1990, 95, 1995}, Case{1990, 7, 2007}, Case{1990, 89, 2089}, Case{1990, 100, 100},
                          Case{1980, 0, 2000}}) {
        Edit->SetEpoch(c.epoch);
        EXPECT_EQ(Edit->ResolveEpoch(c.year), c.want) << c.epoch << " " << c.year;
    }
    Edit->SetEpoch(1990);
    Put("  95/  ", 2);
    // Tab completes the year as the slash does; with the epoch of 1990 the 95 stays in the last
    // century.
    Key(W(), Qt::Key_Tab);
    EXPECT_EQ(Text(), "1995/  ");
    Edit->SetEpoch(1980);
    Put("   7/  ", 2);
    Type(W(), "/");
    EXPECT_EQ(Text(), "2007/  ");
}

TEST_F(LotFixture, MonthDigitsDropASecondDigitThatMakesNoMonth) {
    Put("2005/  ", 2);
    Type(W(), "/15");
    // 15 is no month, so the 1 is dropped and the 5 starts the month again, not yet filled to two
    // places.
    EXPECT_EQ(Text(), "2005/5");
    Type(W(), "/12");
    // The slash selects the month again, so 12 replaces the 5.
    EXPECT_EQ(Text(), "2005/12");
    EXPECT_TRUE(Edit->DateValid());
    const Rtl::TDateTimeParts p = Rtl::DecodeDateTime(Edit->GetDate());
    // A year and month stand for the last day of that month: 31 December here, and below 29
    // February in the leap year 2004 but 28 in 2005.
    EXPECT_EQ(p.Day, 31);
    EXPECT_EQ(p.Month, 12);
    Put("2004/02", 0);
    EXPECT_EQ(Edit->GetDate(), Rtl::EncodeDate(2004, 2, 29));
    Put("2005/02", 0);
    EXPECT_EQ(Edit->GetDate(), Rtl::EncodeDate(2005, 2, 28));
    // Other characters are swallowed.
    Put("2005/02", 3);
    Type(W(), "a");
    // Backspace is among the swallowed characters: the field has a fixed shape, and Delete is the
    // key that blanks a part.
    Key(W(), Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(Text(), "2005/02");
}

TEST_F(LotFixture, ArrowsStepAcrossYears) {
    Put("2005/12", 6);
    Key(W(), Qt::Key_Up);
    // A month past 12 goes on with 01 and carries into the year; Down does the reverse from 01.
    // The part that was stepped is selected afterwards.
    EXPECT_EQ(Text(), "2006/01");
    EXPECT_EQ(LineOf(Edit)->selectedText(), "01");
    Put("2005/01", 6);
    Key(W(), Qt::Key_Down);
    EXPECT_EQ(Text(), "2004/12");
    Put("2005/06", 1);
    Key(W(), Qt::Key_Up);
    EXPECT_EQ(Text(), "2006/06");
    EXPECT_EQ(LineOf(Edit)->selectedText(), "2006");
    Put("9999/06", 1);
    Key(W(), Qt::Key_Up);
    // The year has four places, so it stops at 9999.
    EXPECT_EQ(Text(), "9999/06");
    // Year 1 (completed with epoch 0, else it is 2001) stays.
    Edit->SetEpoch(0);
    Put("0001/06", 1);
    Key(W(), Qt::Key_Down);
    EXPECT_EQ(Text(), "0001/06");
    Put("0002/06", 1);
    Key(W(), Qt::Key_Down);
    EXPECT_EQ(Text(), "0001/06");
    Edit->SetEpoch(1980);
    Put("2005/  ", 6);
    Key(W(), Qt::Key_Up); // month 0 steps to January
    EXPECT_EQ(Text(), "2005/01");
    Put("2005/03", 1);
    Key(W(), Qt::Key_Right);
    EXPECT_EQ(LineOf(Edit)->selectedText(), "03");
    Key(W(), Qt::Key_Left);
    EXPECT_EQ(LineOf(Edit)->selectedText(), "2005");
    Key(W(), Qt::Key_End);
    EXPECT_EQ(LineOf(Edit)->selectedText(), "03");
    Key(W(), Qt::Key_Home);
    EXPECT_EQ(LineOf(Edit)->selectedText(), "2005");
    // The key arrives with a control character as its text. It has to select everything and not be
    // swallowed like other characters that are no digits.
    Key(W(), Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
    EXPECT_EQ(LineOf(Edit)->selectedText(), "2005/03");
}

TEST_F(LotFixture, LeavingTheField) {
    Put("    /05", 0);
    Edit->DoExit();
    // The missing year counts as 0, which the epoch of 1980 completes to 2000.
    EXPECT_EQ(Text(), "2000/05");
    EXPECT_EQ(Edit->GetDate(), Rtl::EncodeDate(2000, 5, 31));
    Put("2005/  ", 0);
    Edit->DoExit();
    EXPECT_EQ(Text(), "    /  "); // a year only clears the field
    Put("  /", 0);
    Edit->DoExit();
    // Neither this incomplete text nor an empty one is rewritten on leaving.
    EXPECT_EQ(Text(), "  /");
    Put("", 0);
    Edit->DoExit();
    EXPECT_EQ(Text(), "");
}

TEST_F(LotFixture, PasteTakesOnlyAValidYearAndMonth) {
    int beeps = 0;
    // Counts the beeps in place of sounding them. A local class cannot use the variables of the
    // function around it, hence the pointer.
    struct TCountingHost : BaseRuntime::tcGUI::THeadlessGuiHost {
        int* Beeps;
        void MessageBeep(std::uint32_t) override { ++*Beeps; }
    } host;
    host.Beeps = &beeps;
    // The old host is kept and put back at the end, because this one lives only as long as the
    // test's stack frame.
    BaseRuntime::tcGUI::TGuiHost* previous = BaseRuntime::tcGUI::SetGuiHost(&host);
    QApplication::clipboard()->setText("2007/3");
    Key(W(), Qt::Key_V, QString(), Qt::ControlModifier);
    // The one-digit month is filled to two places, and the pasted text is left selected.
    EXPECT_EQ(Text(), "2007/03");
    EXPECT_EQ(LineOf(Edit)->selectedText(), "2007/03");
    // Refused in turn: no month, a month above 12, a year that is no number, a year of five
    // digits, month 0, and an empty clipboard. Each leaves the old text and beeps once, which
    // makes the six below.
    for (const char* bad : {"2007", "2007/13", "x/3", "10000/1", "2007/0", ""}) {
        QApplication::clipboard()->setText(QString::fromLatin1(bad));
        Edit->WMPaste();
        EXPECT_EQ(Text(), "2007/03") << bad;
    }
    EXPECT_EQ(beeps, 6);
    // Mended: a read-only field takes no paste.
    Edit->SetReadOnly(true);
    QApplication::clipboard()->setText("2008/4");
    Edit->WMPaste();
    EXPECT_EQ(Text(), "2007/03");
    // The refusal of a read-only field beeps as well.
    EXPECT_EQ(beeps, 7);
    BaseRuntime::tcGUI::SetGuiHost(previous);
}

TEST_F(LotFixture, DeleteBlanksAPartOrBoth) {
    Put("2005/07", 0);
    // With all selected, Delete blanks both parts; without a selection the caret picks the part,
    // as the next two cases show.
    LineOf(Edit)->selectAll();
    Key(W(), Qt::Key_Delete);
    EXPECT_EQ(Text(), "    /  ");
    Put("2005/07", 2);
    Key(W(), Qt::Key_Delete);
    EXPECT_EQ(Text(), "    /07");
    EXPECT_EQ(LineOf(Edit)->selectedText(), "    ");
    Put("2005/07", 6);
    Key(W(), Qt::Key_Delete);
    EXPECT_EQ(Text(), "2005/  ");
    // A whole selection and a digit start again.
    Put("2005/07", 0);
    LineOf(Edit)->selectAll();
    Type(W(), "3");
    EXPECT_EQ(Text(), "   3/  ");
    Shot(W(), "lotdate-filled");
}

TEST_F(LotFixture, SetDateAndParts) {
    Edit->SetDate(Rtl::EncodeDate(2009, 4, 2));
    // The day is not shown, so 2 April and 30 April would look the same.
    EXPECT_EQ(Text(), "2009/04");
    Edit->SetDate(0);
    EXPECT_EQ(Text(), "    /  ");
    Put("2009/04", 0);
    Edit->SetYearInt(7);
    // The setter pads the year to three places and does not complete it by the epoch. Year 0 gives
    // three blanks, until UpdateDisplay restores the display with four.
    EXPECT_EQ(Text(), "  7/04");
    Edit->SetMonthInt(0);
    EXPECT_EQ(Text(), "  7/  ");
    Edit->SetYearInt(0);
    EXPECT_EQ(Text(), "   /  ");
    Edit->UpdateDisplay();
    EXPECT_EQ(Text(), "    /  ");
    Put("2009", 0);
    // Without a slash the result is 7, and SelectYear then takes the whole text.
    EXPECT_EQ(Edit->GetHashPos(), 7);
    Edit->SelectYear();
    EXPECT_EQ(LineOf(Edit)->selectedText(), "2009");
}

TEST_F(LotFixture, MouseSelectsThePartUnderIt) {
    Put("2005/07", 0);
    const QFontMetrics fm(W()->font());
    auto click = [&](int x) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(x, 5), W()->mapToGlobal(QPointF(x, 5)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(W(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(x, 5), W()->mapToGlobal(QPointF(x, 5)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(W(), &up);
        return LineOf(Edit)->selectedText().toStdString();
    };
    // The click positions are measured with the widget's own font, so they fit whatever font the
    // machine uses.
    const int year = fm.horizontalAdvance(QStringLiteral("2005"));
    // One pixel before the end of 2005 still hits the year. One pixel after it hits the slash,
    // which selects everything, and two pixels past the slash hit the month.
    EXPECT_EQ(click(year - 1), "2005");
    EXPECT_EQ(click(year + 1), "2005/07");
    EXPECT_EQ(click(year + fm.horizontalAdvance(QStringLiteral("/")) + 2), "07");
}

} // namespace StdCtrlsGuiTests
