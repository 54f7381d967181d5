// The progress status bar, the tool bar's help, the header's sections and icons, the drag object.
#include "service/packs/cxcontrols/CXComCtrls.h"

#include "service/packs/cxcontrols/CXActions.h"
#include "service/packs/cxcontrols/tests/gui/PackShots.h"

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

using namespace CXControls;
using namespace UiKit;

TEST(CXComCtrlsTest, ProgressBarLivesInItsPanel) {
    TForm form;
    form.SetBounds(0, 0, 300, 80);
    auto* bar = Rtl::New<TCXProgressStatusBar>(&form);
    bar->SetParent(&form);
    EXPECT_FALSE(bar->SizeGrip());
    EXPECT_EQ(bar->GetProgBarMax(), 100);
    // The index and the show flag are set between SetLoading and Loaded, as when a form is read.
    // The panel checks wait for Loaded, after which panel 1 is owner-drawn and has no bevel.
    bar->SetLoading();
    for (int w : {120, 100, 80}) bar->AddPanel().Width = w;
    bar->SetProgBarPanelIndex(1);
    bar->SetProgBarShow(true);
    bar->Loaded();
    EXPECT_EQ(bar->Panel(1).Style, psOwnerDraw);
    EXPECT_EQ(bar->Panel(1).Bevel, pbNone);
    bar->SetProgBarPos(40);
    form.Show();
    QApplication::processEvents();
    bar->Widget()->grab();
    // The grab paints the status bar before the progress bar's place is read. The expected TRect
    // is built from left, top, width and height, not from right and bottom, and covers the whole
    // of panel 1.
    EXPECT_EQ(bar->ProgressBar().BoundsRect(), (TRect{bar->PanelRect(1).Left, bar->PanelRect(1).Top,
                                                       bar->PanelRect(1).Width(), bar->PanelRect(1).Height()}));
    EXPECT_TRUE(bar->ProgressBar().Visible());
    CXControlsTest::Shoot(form.Widget(), "progress-status-bar");
    // Hiding turns the panel back into a text panel with a lowered bevel.
    bar->SetProgBarShow(false);
    EXPECT_EQ(bar->Panel(1).Style, psText);
    EXPECT_EQ(bar->Panel(1).Bevel, pbLowered);
    EXPECT_FALSE(bar->ProgressBar().Visible());
    form.Hide();

    // Index 5 with two panels: hidden after loading.
    TCXProgressStatusBar two;
    two.SetLoading();
    two.AddPanel();
    two.AddPanel();
    two.SetProgBarShow(true);
    // Valid indexes here are 0 and 1. The 5 is kept and not clamped, and the bar stays hidden
    // although the show flag is on.
    two.SetProgBarPanelIndex(5);
    two.Loaded();
    EXPECT_FALSE(two.ProgressBar().Visible());
    EXPECT_EQ(two.ProgBarPanelIndex(), 5);
}

TEST(CXComCtrlsTest, LeftMostPanelTakesTheRest) {
    TCXProgressStatusBar bar;
    for (int w : {0, 100, 154}) bar.AddPanel().Width = w;
    // The first panel gets what the others leave: 300 - (100 + 154) = 46. At a width of 200 the
    // rest would be -54, which is held at 0.
    bar.SetBounds(0, 0, 300, 19);
    EXPECT_EQ(bar.Panel(0).Width, 46);
    bar.SetBounds(0, 0, 200, 19);
    EXPECT_EQ(bar.Panel(0).Width, 0);
    bar.SetAutoSizePanel(aspRightMost);
    // Panel 0 no longer takes the rest, so it stays at 0; under the setting before it would have
    // grown to 400 - 254 = 146.
    bar.SetBounds(0, 0, 400, 19);
    EXPECT_EQ(bar.Panel(0).Width, 0);
}

TEST(CXComCtrlsTest, ToolBarHelpOverButtonsAndSeparator) {
    TForm form;
    form.SetBounds(100, 100, 300, 60);
    auto* bar = Rtl::New<TCXToolBar>(&form);
    bar->SetParent(&form);
    bar->HelpContext = 500;
    auto* images = Rtl::New<TCXImageList>(&form);
    bar->Images = images;
    // The help contexts stand in the order of the images, so image index 1 gives 702.
    images->HelpContexts().Add(701);
    images->HelpContexts().Add(702);
    TToolButton* plain = bar->AddButton();
    plain->HelpContext = 11;
    plain->ImageIndex = 1;
    TToolButton* separator = bar->AddButton(tbsSeparator);
    TToolButton* linked = bar->AddButton(tbsCheck);
    linked->HelpContext = 12;
    TCXAction target, front;
    target.HelpContext = 99;
    // The button's action is itself linked to a second action, and help follows that link: 99 is
    // asked for, not the button's own 12.
    front.SetAction(&target);
    linked->Action = &front;
    TToolButton* outside = bar->AddButton();
    outside->ImageIndex = 7;
    form.Show();
    QApplication::processEvents();
    std::vector<int> asked;
    bar->OnHelp = [&](int context) { asked.push_back(context); };
    // HelpRequest and PosToButton are given screen coordinates, so the form is shown before the
    // centres are mapped.
    const auto centre = [&](TToolButton* b) {
        const QPoint p = b->Widget()->mapToGlobal(QPoint(b->Width() / 2, b->Height() / 2));
        return std::pair{p.x(), p.y()};
    };
    for (TToolButton* b : {plain, separator, linked}) {
        auto [x, y] = centre(b);
        bar->HelpRequest(x, y);
        EXPECT_EQ(bar->HelpContext, 500);
    }
    // The plain button asks for its own 11 although its image stands for 702. The separator counts
    // as no button, so the bar's 500 is used there.
    EXPECT_EQ(asked, (std::vector<int>{11, 500, 99}));
    EXPECT_EQ(bar->PosToButton(centre(separator).first, centre(separator).second), nullptr);
    EXPECT_EQ(bar->ButtonToHelpContext(plain), 702);
    EXPECT_EQ(bar->ButtonToHelpContext(outside), 0); // image index past the help contexts
    EXPECT_EQ(bar->ButtonToHelpContext(nullptr), 0);
    form.Hide();
}

TEST(CXComCtrlsTest, HeaderSectionsBordersAndIcons) {
    TForm form;
    form.SetBounds(0, 0, 400, 60);
    auto* header = Rtl::New<TCXHeaderControl>(&form);
    header->SetAlign(alNone);
    header->SetParent(&form);
    header->AddSection("Name", 100).Style = hsOwnerDraw;
    header->AddSection("Size", 80).Style = hsOwnerDraw;
    header->AddSection("Date", 60).Style = hsOwnerDraw;
    header->setResizeSections(false);
    header->DragBorder(0, 30); // frozen
    EXPECT_EQ(header->Section(0).Width, 100);
    // The last section fills what the first two leave: 400 - 180 = 220, then 300 - 180 = 120.
    // After shrinking, its minimum width equals the new width.
    header->AutoResizeLastPanel = true;
    header->SetBounds(0, 0, 400, 17);
    EXPECT_EQ(header->Section(2).Width, 400 - 180);
    header->SetBounds(0, 0, 300, 17);
    EXPECT_EQ(header->Section(2).Width, 120);
    EXPECT_EQ(header->Section(2).MinWidth, 120);
    header->setResizeSections(true);
    header->DragBorder(0, 30);
    EXPECT_EQ(header->Section(0).Width, 130);
    // Puts the border back at 100, which the SectionAt checks and the icon's place below count on.
    header->DragBorder(0, -30);

    // A click on the border between two sections reports none.
    std::vector<std::string> clicked;
    header->OnSectionMouseDown = [&](THeaderSection& s) { clicked.push_back(s.Text); };
    EXPECT_EQ(header->SectionAt(100), -1);
    EXPECT_EQ(header->SectionAt(101), 1);
    EXPECT_EQ(header->SectionAt(99), 0);

    // hiASC draws the downward arrow at the section's right edge.
    header->OnDrawIcon = [](THeaderSection& s, THeaderIcon& icon) { icon = s.Text == "Name" ? hiASC : hiNone; };
    // With the other two sections drawn as text, "Name" is the one owner-drawn section left, so
    // the last icon is its arrow.
    header->Section(1).Style = hsText;
    header->Section(2).Style = hsText;
    form.Show();
    QApplication::processEvents();
    header->Widget()->grab();
    EXPECT_EQ(header->LastIcon().Name, "BMP10_ARROWDOWN");
    // The icon's place is checked only if its picture is among the resources. X is then 84, and Y
    // is 2, since 7 / 2 is cut to 3 before the 1 is taken off.
    if (QFile::exists(":/cxcontrols/BMP10_ARROWDOWN.bmp")) {
        EXPECT_EQ(header->LastIcon().X, 100 - 10 - 6);
        EXPECT_EQ(header->LastIcon().Y, (0 + 17 - 10) / 2 - 1);
    }
    EXPECT_STREQ(HeaderIconBitmap(hiDESC), "BMP10_ARROWUP");
    EXPECT_STREQ(HeaderIconBitmap(hiCHOICE), "BMP10_ARROWUPDOWN");
    EXPECT_STREQ(HeaderIconBitmap(hiBUBBLE), "BMP10_CIRCLE");
    CXControlsTest::Shoot(form.Widget(), "header");
    form.Hide();
}

namespace ComCtrlsTests {
// Replaces the keyboard query with a flag, so the test decides whether Ctrl counts as held.
struct TCtrlDrag : TMultiDragObject {
    using TMultiDragObject::TMultiDragObject;
    bool Ctrl = false;
    bool CtrlDown() const override { return Ctrl; }
};
} // namespace ComCtrlsTests

TEST(CXComCtrlsTest, DragCopiesWhileCtrlIsHeld) {
    ComCtrlsTests::TCtrlDrag drag(nullptr);
    EXPECT_EQ(drag.GetDragCursor(true, 0, 0), crDrag);
    EXPECT_FALSE(drag.Copy());
    drag.Ctrl = true;
    EXPECT_EQ(drag.GetDragCursor(true, 0, 0), crDragCopy);
    EXPECT_TRUE(drag.Copy());
    // Copy follows the latest cursor request: a refused target clears it even though Ctrl is still
    // held.
    EXPECT_EQ(drag.GetDragCursor(false, 0, 0), crNoDrop);
    EXPECT_FALSE(drag.Copy());
}
