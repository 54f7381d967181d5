// The memo and its outside scroll bars: when they show, how the memo gives them room, where they and the bevel sit,
// thumb limits, ranges from the caret, scrolling, colours and the designer's rules; screenshots.
#include "service/packs/cuicontrols/CUIMemo.h"

#include "service/packs/cuicontrols/tests/Shots.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace CUIControls;
using namespace UiKit;
using CUIControlsTest::Shoot;

namespace {

class CUIMemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        cColorScheme = DefaultColorSchemes();
        FForm.SetBounds(0, 0, 400, 300);
        Memo = Rtl::New<TTntCUIMemo>(&FForm);
        Memo->SetParent(&FForm);
        Memo->SetBounds(20, 20, 128, 82);
    }
    void TearDown() override { cColorScheme = DefaultColorSchemes(); }
    void Fill(int lines, const std::string& text = "Line") {
        std::string all;
        for (int i = 0; i < lines; ++i) all += text + " " + std::to_string(i) + "\n";
        Memo->SetText(all);
    }
    TForm FForm;
    TTntCUIMemo* Memo = nullptr;
};

} // namespace

TEST_F(CUIMemoTest, CreationStoredValuesAndNoParentForm) {
    TTntCUIMemo m;
    EXPECT_EQ(m.Width(), 128);
    EXPECT_EQ(m.Height(), 82);
    EXPECT_EQ(m.BorderStyle(), bsNone);
    EXPECT_EQ(m.BorderWidth(), 0);
    EXPECT_EQ(m.ScrollBars(), ssNone);
    EXPECT_TRUE(m.CUIBevel());
    EXPECT_EQ(m.CUIScrollBars(), ssNone);
    EXPECT_EQ(m.ScrollBarWidth(), 18);
    EXPECT_TRUE(m.WordWrap());
    EXPECT_TRUE(m.WantReturns());
    EXPECT_FALSE(m.WantTabs());
    ASSERT_NE(m.HorzScrollBar(), nullptr);
    EXPECT_EQ(m.HorzScrollBar()->Kind(), sbHorizontal);
    EXPECT_EQ(m.VertScrollBar()->Kind(), sbVertical);
    EXPECT_FALSE(m.HorzScrollBar()->Visible());
    ASSERT_NE(m.Bevel(), nullptr);
    EXPECT_EQ(m.Bevel()->Shape(), bsBox);
    EXPECT_EQ(m.Bevel()->Style(), bsLowered);
    EXPECT_EQ(m.GetCUI()->ColorScheme(), csAreaTabSelected);
    // Without a parent form the measures are their fallbacks.
    m.SetText("a rather long first line\nsecond");
    EXPECT_EQ(m.Lines()->Count(), 2);
    EXPECT_EQ(m.TextLength(), 1);
    EXPECT_EQ(m.TextHeight(), 1);
    EXPECT_EQ(m.MaxRowLength(), 0);
    // Stored: ScrollBarWidth always, the others when not their defaults; the lines as a list.
    TForm form;
    auto* stored = Rtl::New<TTntCUIMemo>(&form);
    stored->SetName("Log");
    stored->Lines()->Add("first");
    stored->Lines()->Add("zweite \xC3\xBC");
    Rtl::TStringStream stream("");
    Rtl::TWriter writer(&stream);
    writer.WriteRootComponent(&form);
    const std::string bytes = stream.DataString();
    EXPECT_NE(bytes.find("ScrollBarWidth"), std::string::npos);
    EXPECT_EQ(bytes.find("CUIBevel"), std::string::npos);
    EXPECT_EQ(bytes.find("CUIScrollBars"), std::string::npos);
    EXPECT_NE(bytes.find("Lines.Strings"), std::string::npos);
    TForm other;
    auto* read = Rtl::New<TTntCUIMemo>(&other);
    read->SetName("Log");
    stream.SetPosition(0);
    Rtl::TReader reader(&stream);
    reader.ReadRootComponent(&other);
    ASSERT_EQ(read->Lines()->Count(), 2);
    EXPECT_EQ(read->Lines()->Get(1), "zweite \xC3\xBC");
}

TEST_F(CUIMemoTest, LinesAsAStringList) {
    Rtl::TStrings* l = Memo->Lines();
    EXPECT_EQ(l->Count(), 0);
    l->Add("a");
    l->Add("");
    l->Add("c");
    EXPECT_EQ(l->Count(), 3);
    EXPECT_EQ(l->Get(1), "");
    l->Insert(0, "zero");
    l->Delete(2);
    EXPECT_EQ(l->Count(), 3);
    EXPECT_EQ(l->Get(0), "zero");
    EXPECT_EQ(l->Get(2), "c");
    l->Put(1, "one");
    EXPECT_EQ(l->Get(1), "one");
    Memo->SetText("x\r\ny\r\n");
    EXPECT_EQ(l->Count(), 2); // a last line break makes no line
    Memo->SetText("x\ny");
    EXPECT_EQ(l->Count(), 2);
    l->Add("z");
    EXPECT_EQ(l->Get(2), "z");
    EXPECT_EQ(l->Count(), 3);
}

TEST_F(CUIMemoTest, NoBarsWithoutCUIScrollBars) {
    // Put on its parent after it was sized, the memo keeps its size and its bars stay hidden.
    TForm form;
    auto* m = Rtl::New<TTntCUIMemo>(&form);
    m->SetBounds(5, 5, 128, 82);
    m->SetParent(&form);
    EXPECT_FALSE(m->VertScrollBar()->Visible());
    EXPECT_EQ(m->Width(), 128);
    EXPECT_EQ(m->Height(), 82);
    Fill(40, "a line much wider than the memo itself, surely");
    EXPECT_FALSE(Memo->HorzScrollBar()->Visible());
    EXPECT_FALSE(Memo->VertScrollBar()->Visible());
    EXPECT_EQ(Memo->Width(), 128);
    EXPECT_EQ(Memo->Height(), 82);
}

TEST_F(CUIMemoTest, VerticalBarAppearsAndResizesTheMemo) {
    Memo->SetCUIScrollBars(ssVertical);
    EXPECT_TRUE(Memo->WordWrap());
    Memo->SetText("one line");
    EXPECT_FALSE(Memo->VertScrollBar()->Visible());
    const QFontMetrics fm(ToQFont(*Memo->TCustomMemo::Font()));
    const int line = fm.height() + std::max(0, fm.leading());
    Fill(20);
    EXPECT_EQ(Memo->TextHeight(), 1 + 20 * line);
    ASSERT_TRUE(Memo->VertScrollBar()->Visible());
    EXPECT_TRUE(Memo->VertScrollBar()->Enabled());
    EXPECT_EQ(Memo->Width(), 128 - 18);
    EXPECT_EQ(Memo->Height(), 82);
    EXPECT_EQ(Memo->VertScrollBar()->BoundsRect(), TRect({20 + 110, 20, 18, 82}));
    EXPECT_EQ(Memo->VertScrollBar()->ArrowWidth(), 18);
    EXPECT_EQ(Memo->Bevel()->BoundsRect(), TRect({18, 18, 110 + 18 + 4, 82 + 4}));
    EXPECT_FALSE(Memo->HorzScrollBar()->Visible());
    // The bars follow the memo.
    Memo->SetBounds(40, 30, 110, 82);
    EXPECT_EQ(Memo->VertScrollBar()->BoundsRect(), TRect({150, 30, 18, 82}));
    EXPECT_EQ(Memo->Bevel()->Left(), 38);
    Shoot(FForm.Widget(), "memo-vertical-bar");
    // Ranges from the caret.
    Memo->SetCaret(12, 3);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(Memo->Widget(), &down);
    EXPECT_EQ(Memo->VertScrollBar()->Max(), 20);
    EXPECT_EQ(Memo->VertScrollBar()->Position(), 13);
    // Thumb: the memo's share of the text, at least 6 pixels.
    const int track = 82 - 2 * 18;
    EXPECT_EQ(Memo->VertScrollBar()->ScrollerWidth(), std::max(6, 82 * track / Memo->TextHeight()));
    Fill(400);
    EXPECT_EQ(Memo->VertScrollBar()->ScrollerWidth(), 6);
    // The bar moved: the memo scrolls by lines.
    Memo->VertScrollBar()->SetPosition(9);
    EXPECT_EQ(Memo->FirstVisibleLine(), 9);
    EXPECT_EQ(Memo->VertScrollBar()->Max(), 400 - 3);
    // Cleared: the bar goes and the memo gets its width back.
    Memo->Clear();
    EXPECT_FALSE(Memo->VertScrollBar()->Visible());
    EXPECT_EQ(Memo->Width(), 128);
}

TEST_F(CUIMemoTest, ThumbLimitsBothBarsAndShortMemo) {
    // Never longer than the track: a short bar with an empty text keeps at most the track.
    Memo->SetBounds(20, 20, 128, 40);
    TFatScrollBar* bar = Memo->VertScrollBar();
    bar->SetHeight(40);
    Memo->SetText("");
    Memo->CalcScrollerWidth(bar);
    EXPECT_LE(bar->ScrollerWidth(), 40 - 2 * bar->ArrowWidth()); // the track is only 4 pixels: not 6
    // Both bars switch word wrap off.
    Memo->SetBounds(20, 20, 128, 82);
    Memo->SetCUIScrollBars(ssBoth);
    EXPECT_FALSE(Memo->WordWrap());
    Fill(30, "a line much wider than the memo itself");
    EXPECT_TRUE(Memo->HorzScrollBar()->Visible());
    EXPECT_TRUE(Memo->VertScrollBar()->Visible());
    EXPECT_EQ(Memo->Width(), 110);
    EXPECT_EQ(Memo->Height(), 64);
    EXPECT_EQ(Memo->HorzScrollBar()->BoundsRect(), TRect({20, 20 + 64, 110, 18}));
    EXPECT_EQ(Memo->Bevel()->BoundsRect(), TRect({18, 18, 110 + 18 + 4, 64 + 18 + 4}));
    EXPECT_GT(Memo->MaxRowLength(), 30);
    // Horizontal: the bar's range is half the hidden width; one unit scrolls two pixels.
    FForm.Widget()->show();
    QApplication::processEvents();
    Memo->HorzScrollBar()->SetPosition(5);
    EXPECT_EQ(Memo->ScrollX(), 10);
    EXPECT_GE(Memo->HorzScrollBar()->Max(), 1);
    Shoot(FForm.Widget(), "memo-both-bars");
    FForm.Widget()->hide();
    // A two-line memo's vertical handler leaves the bar's Max.
    Memo->SetText("a\nb");
    const int before = Memo->VertScrollBar()->Max();
    Memo->ScrollVertical(nullptr);
    EXPECT_EQ(Memo->VertScrollBar()->Max(), before);
}

TEST_F(CUIMemoTest, ColoursAndDesigner) {
    EXPECT_EQ(Memo->Color(), 0x00FFFFFF);
    EXPECT_TRUE(Memo->Bevel()->Ctl3D());
    Memo->SetReadOnly(true);
    EXPECT_EQ(Memo->Color(), ParentBrushColor(Memo));
    Memo->SetReadOnly(false);
    EXPECT_EQ(Memo->Color(), 0x00FFFFFF);
    Memo->GetCUI()->SetColorScheme(csCondWarn);
    Memo->SetEnabled(false);
    EXPECT_EQ(Memo->Color(), 0x0233CCFF);
    EXPECT_FALSE(Memo->Bevel()->Ctl3D());
    EXPECT_EQ(Memo->VertScrollBar()->StyleTrack()->Fill()->Color(asCold), 0x02EADBCF);
    Memo->SetText("disabled");
    Shoot(FForm.Widget(), "memo-disabled");
    Memo->SetEnabled(true);
    // The bevel can go.
    Memo->SetCUIBevel(false);
    EXPECT_EQ(Memo->Bevel(), nullptr);
    Memo->SetCUIBevel(true);
    ASSERT_NE(Memo->Bevel(), nullptr);
    // In the designer the bars stay hidden and the bevel is the memo grown by 2.
    Memo->SetCUIScrollBars(ssVertical);
    Fill(30);
    ASSERT_TRUE(Memo->VertScrollBar()->Visible());
    Memo->SetDesigning(true);
    EXPECT_FALSE(Memo->ScrollBarVisible(sbVertical));
    Memo->ShowScrollBars();
    Memo->ResizeBevel();
    EXPECT_FALSE(Memo->VertScrollBar()->Visible());
    const TRect m = Memo->BoundsRect();
    EXPECT_EQ(Memo->Bevel()->BoundsRect(), TRect({m.Left - 2, m.Top - 2, m.Width + 4, m.Height + 4}));
}

TEST_F(CUIMemoTest, MeasuresFollowTypingLineByLine) {
    Memo->SetText("short\nthe widest line\nmid");
    const QFontMetrics fm(ToQFont(*Memo->TCustomMemo::Font()));
    EXPECT_EQ(Memo->TextLength(), fm.horizontalAdvance("the widest line"));
    EXPECT_EQ(Memo->MaxRowLength(), 15);
    Memo->SetCaret(0, 5);
    for (const char* c : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, c);
        QApplication::sendEvent(Memo->Widget(), &key);
    }
    EXPECT_EQ(Memo->Lines()->Get(0), "shortabcdefghijk");
    EXPECT_EQ(Memo->TextLength(), fm.horizontalAdvance("shortabcdefghijk"));
    EXPECT_EQ(Memo->MaxRowLength(), 16);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(Memo->Widget(), &enter);
    EXPECT_EQ(Memo->Lines()->Count(), 4);
    EXPECT_EQ(Memo->MaxRowLength(), 16);
    Memo->Lines()->Delete(0);
    EXPECT_EQ(Memo->MaxRowLength(), 15);
    TFont f;
    f.SetName("Arial");
    f.SetHeight(-30);
    Memo->SetFont(&f);
    EXPECT_EQ(Memo->TextLength(), QFontMetrics(ToQFont(*Memo->TCustomMemo::Font())).horizontalAdvance("the widest line"));
}
