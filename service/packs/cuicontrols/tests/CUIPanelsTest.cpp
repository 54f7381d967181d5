// Panels, group box, page control, progress bar and the logo: sizes, pixels and screenshots.
#include "service/packs/cuicontrols/CUIPanels.h"

#include "service/packs/cuicontrols/tests/Shots.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Packages.h"
#include "platform/rtl/Streams.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <filesystem>

using namespace CUIControls;
using namespace UiKit;
using CUIControlsTest::Shoot;

namespace {

class CUIPanelsTest : public ::testing::Test {
protected:
    // The scheme file belongs to the base control's tests (another process may be writing it).
    void SetUp() override { cColorScheme = DefaultColorSchemes(); }
    void TearDown() override { cColorScheme = DefaultColorSchemes(); }
    // Paints the control into an image at the time of the call, so a later change to the control
    // needs a new Grab.
    static QImage Grab(TControl& c) { return c.Widget()->grab().toImage(); }
};

} // namespace

// Tabs share the width of the control evenly, but not before InitTabs has ended the loading state;
// after that each resize distributes them again.
TEST_F(CUIPanelsTest, PageControlTabsOfOneWidth) {
    TTntCUIPageControl pages;
    pages.SetBounds(0, 0, 600, 200);
    EXPECT_EQ(pages.TabHeight(), 30);
    EXPECT_TRUE(pages.AlignTabs());
    EXPECT_EQ(pages.TabAlignment(), taLeftJustify);
    EXPECT_TRUE(pages.LoadingTabs());
    for (int i = 0; i < 7; ++i) {
        auto* sheet = Rtl::New<TTabSheet>(&pages);
        sheet->SetCaption("Page " + std::to_string(i + 1));
        sheet->SetPageControl(&pages);
    }
    EXPECT_EQ(pages.TabWidth(), 0); // still loading: nothing distributed on resize
    pages.InitTabs();
    EXPECT_FALSE(pages.LoadingTabs());
    // 600 less 4 leaves 596; 596 mod 7 is 1, so 595 is shared out and each tab gets 85.
    EXPECT_EQ(pages.TabWidth(), 85); // (596 - 596 mod 7) / 7
    pages.SetBounds(0, 0, 702, 200);
    // The resize alone recalculates: 702 less 4 is 698, less the remainder 5 is 693, and a seventh
    // of that is 99.
    EXPECT_EQ(pages.TabWidth(), 99);
    pages.SetBounds(0, 0, 600, 200);
    pages.SetActivePageIndex(2);
    const QImage img = Grab(pages);
    const TEdges active = pages.TabRect(2), other = pages.TabRect(0);
    // Two pixels in from the corner is left of both captions, which begin 8 and 4 pixels in, so
    // the sample hits the tab's fill and not its text.
    EXPECT_EQ(img.pixelColor(active.Left + 2, active.Top + 2), ToQColor(0x02DCC5B3));
    EXPECT_EQ(img.pixelColor(other.Left + 2, other.Top + 2), ToQColor(0x02C5BEBB));
    ASSERT_EQ(pages.CaptionRects().size(), 7u);
    // The active tab's caption is inset by 8 on both sides, the others' by 4. In a tab rectangle
    // 85 wide that leaves 69 and 77 pixels for the text.
    EXPECT_EQ(pages.CaptionRects()[2].Left - active.Left, 8);
    EXPECT_EQ(pages.CaptionRects()[2].Right, active.Right + 8 - 16);
    EXPECT_EQ(pages.CaptionRects()[0].Left - other.Left, 4);
    EXPECT_EQ(pages.CaptionRects()[0].Right, other.Right + 4 - 8);
    // The repaint of a tab's scheme does not ask for another paint.
    QApplication::processEvents();
    Shoot(pages.Widget(), "pagecontrol-7-pages");
    // A click on a tab shows its page.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(other.Left + 10, other.Top + 10),
                      pages.Widget()->mapToGlobal(QPointF(other.Left + 10, other.Top + 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the page can be checked at once. The
    // press alone switches the page; no release is sent.
    QApplication::sendEvent(pages.Widget(), &press);
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    EXPECT_TRUE(pages.Pages(0)->Visible());
    EXPECT_FALSE(pages.Pages(2)->Visible());
    // Pages start below the tabs: the tab height of 30 plus 2.
    EXPECT_EQ(pages.Pages(0)->Top(), 32);
}

TEST_F(CUIPanelsTest, GroupBoxWithAndWithoutBorder) {
    TTntCUIGroupBox box;
    box.SetBounds(0, 0, 200, 100);
    box.SetCaption("Lamp");
    EXPECT_TRUE(box.Border());
    // The declared default is not the starting colour, which is 0x02DCC5B3 below. It is the value
    // that streaming compares with when it decides what to leave out.
    EXPECT_EQ(Rtl::GetPropInfo(&box, "Color")->Default, clWindow);
    EXPECT_EQ(Rtl::GetPropInfo(&box, "Border")->Default, 1);
    EXPECT_EQ(box.Font()->Name(), "Arial");
    EXPECT_EQ(box.Font()->Size(), 12);
    EXPECT_EQ(box.Color(), 0x02DCC5B3);
    const int h = box.CaptionHeight();
    // With a border the children start one pixel below the caption; without one, as checked
    // further down, they start at a fixed 5.
    EXPECT_EQ(box.AlignRect().Top, h + 1);
    QImage img = Grab(box);
    // The upper frame line runs through the middle of the caption's height: for a height of 20 it
    // would be row 9.
    const int frameY = h / 2 - 1;
    EXPECT_EQ(img.pixelColor(150, frameY), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(0, 60), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(4, frameY), QColor(Qt::black));
    // The caption interrupts the line: along it, fewer black pixels than without a caption.
    auto blackInRow = [](const QImage& i, int y) {
        int n = 0;
        // The comparison binds tighter than +=, so a black pixel adds 1 and any other pixel adds
        // 0.
        for (int x = 0; x < i.width(); ++x) n += i.pixelColor(x, y) == QColor(Qt::black);
        return n;
    };
    const int withCaption = blackInRow(img, frameY);
    box.SetCaption("");
    // Without a caption the line is unbroken, so all 200 columns are black. The caption has to
    // open a gap of more than 20 pixels in it.
    EXPECT_EQ(blackInRow(Grab(box), frameY), 200);
    EXPECT_LT(withCaption, 200 - 20);
    box.SetCaption("Lamp");
    Shoot(box.Widget(), "groupbox-border");
    box.SetBorder(false);
    EXPECT_EQ(box.AlignRect().Top, 5);
    img = Grab(box);
    // Samples every seventh column along the row where the frame line was; the column is printed
    // on failure.
    for (int x = 0; x < 200; x += 7) EXPECT_EQ(img.pixelColor(x, frameY), ToQColor(0x02DCC5B3)) << x;
    EXPECT_EQ(img.pixelColor(0, 60), ToQColor(0x02DCC5B3));
    Shoot(box.Widget(), "groupbox-noborder");
}

TEST_F(CUIPanelsTest, PanelBevelsAndParentBackground) {
    TTntCUIPanel parent;
    parent.SetBounds(0, 0, 300, 120);
    // Gives the parent a background that differs from the panel's own, so that the pixel checks
    // below can tell whose colour is showing.
    parent.CUI()->SetColorScheme(csCondWarn);
    auto* panel = Rtl::New<TTntCUIPanel>(&parent);
    panel->SetParent(&parent);
    panel->SetBounds(20, 20, 200, 60);
    panel->SetCaption("Result");
    // A panel starts with csAreaTabSelected, unlike a bare TTntCUI, which starts with csCustom.
    EXPECT_EQ(panel->CUI()->ColorScheme(), csAreaTabSelected);
    QImage img = Grab(*panel);
    EXPECT_EQ(img.pixelColor(100, 5), ToQColor(0x02DCC5B3));
    EXPECT_EQ(img.pixelColor(0, 30), QColor(Qt::white)); // raised outer bevel
    EXPECT_EQ(img.pixelColor(199, 30), QColor(Qt::black));
    Shoot(panel->Widget(), "panel-raised");
    // Lowering swaps the edges: the left one, white while raised, turns black. The bevel is one
    // pixel wide, so the children's area starts at 1.
    panel->SetBevelOuter(bvLowered);
    img = Grab(*panel);
    EXPECT_EQ(img.pixelColor(0, 30), QColor(Qt::black));
    EXPECT_EQ(panel->AlignRect().Left, 1);
    // With ParentBackground the panel is not filled: the parent's colour shows.
    panel->SetParentBackground(true);
    // The parent is rendered together with its child. The panel lies at 20, 20, so point 120, 25
    // here is the point 100, 5 sampled in the panel's own image above.
    QImage whole(300, 120, QImage::Format_ARGB32);
    parent.Widget()->render(&whole);
    EXPECT_EQ(whole.pixelColor(120, 25), ToQColor(0x0233CCFF));
    Shoot(parent.Widget(), "panel-parentbackground");
    panel->SetParentBackground(false);
    parent.Widget()->render(&whole);
    EXPECT_EQ(whole.pixelColor(120, 25), ToQColor(0x02DCC5B3));
}

TEST_F(CUIPanelsTest, LogoSizesAndProgressBar) {
    TTntCUIVeltraLogo logo;
    EXPECT_EQ(logo.LogoSize(), lsBig);
    EXPECT_EQ(logo.Width(), 200);
    EXPECT_EQ(logo.Height(), 34);
    // Logo returns the image for the size asked for, whatever size is current; lsBig is still set
    // here.
    EXPECT_EQ(logo.Logo(lsSmall)->Width(), 124);
    EXPECT_EQ(logo.Logo(lsMedium)->Height(), 27);
    // Choosing a size also resizes the control to the image.
    logo.SetLogoSize(lsSmall);
    EXPECT_EQ(logo.Width(), 124);
    EXPECT_EQ(logo.Height(), 21);
    logo.SetLogoSize(lsMedium);
    EXPECT_EQ(logo.Width(), 160);
    EXPECT_EQ(logo.Height(), 27);
    const QImage img = Grab(logo);
    const TColor p = logo.Logo(lsMedium)->Pixel(3, 3);
    EXPECT_EQ(img.pixelColor(3, 3), ToQColor(p));
    Shoot(logo.Widget(), "logo-medium");
    EXPECT_EQ(logo.GetControlVersion(),
              "$Workfile:   CUIVeltraLogo  $ - $Revision:   1.5  $ - $Modtime:   Mar 17 2003 14:15:54  $");
    const Rtl::TPropInfo* size = Rtl::GetPropInfo(&logo, "LogoSize");
    ASSERT_TRUE(size);
    EXPECT_TRUE(size->HasDefault);
    EXPECT_EQ(size->Default, lsBig);
    // Names of the package's images ignore case.
    TBitmap* lower = LoadPackageBitmap("vlogosmall");
    EXPECT_EQ(lower->Width(), 124);
    lower->Free();
    // An unknown name gives an empty bitmap, not null. As with a found image, the caller has to
    // free it.
    TBitmap* none = LoadPackageBitmap("nologo");
    EXPECT_TRUE(none->Empty());
    none->Free();

    TTntCUIProgressBar bar;
    bar.SetMax(50);
    // Positions are held within 0 and Max: 80 becomes 50 and -5 becomes 0. Max is therefore set
    // first.
    bar.SetPosition(80);
    EXPECT_EQ(bar.Position(), 50);
    bar.SetPosition(-5);
    EXPECT_EQ(bar.Position(), 0);
    bar.SetBounds(0, 0, 120, 16);
    bar.SetPosition(25);
    Shoot(bar.Widget(), "progressbar-half");
}

TEST_F(CUIPanelsTest, StoredPropertiesGoThroughTheComponentStream) {
    TTntCUIPanel panel;
    panel.SetName("ResultPanel");
    // The values set from here on differ from their defaults; one left at its default would not be
    // written, and the copy could not show that it had been read.
    panel.SetBevelOuter(bvLowered);
    panel.CUI()->SetColorScheme(csCondWarn);
    panel.CUI()->SetSecurityID("Check.Result");
    panel.CUI()->SecurityData()->SetLevel(seLevel3, alHideData);
    Rtl::TStringStream stream("");
    Rtl::TWriter writer(&stream);
    writer.WriteRootComponent(&panel);

    TTntCUIPanel copy;
    // Writing leaves the position at the end of the data, so it goes back to the start before the
    // reader begins.
    stream.SetPosition(0);
    Rtl::TReader reader(&stream);
    // "CUI.SecurityData.Level3" is a name longer than any value tag.
    reader.ReadRootComponent(&copy);
    EXPECT_EQ(copy.Name(), "ResultPanel");
    EXPECT_EQ(copy.BevelOuter(), bvLowered);
    EXPECT_EQ(copy.CUI()->ColorScheme(), csCondWarn);
    EXPECT_EQ(copy.CUI()->ColorBackground(), 0x0233CCFF);
    EXPECT_EQ(copy.CUI()->SecurityID(), "Check.Result");
    EXPECT_EQ(copy.CUI()->SecurityData()->Level(seLevel3), alHideData);
    EXPECT_EQ(copy.Font()->Name(), "Arial");
    // Values equal to their declared defaults are left out of the stream.
    const std::string& bytes = stream.DataString();
    // Property names stand as plain text in the stream. A name that must be missing is paired with
    // a similar one that must be present, which shows that the search itself works. Level1 still
    // has its default and is left out, while Level3 was set to alHideData.
    EXPECT_EQ(bytes.find("BevelInner"), std::string::npos);
    EXPECT_NE(bytes.find("BevelOuter"), std::string::npos);
    EXPECT_EQ(bytes.find("SecurityData.Level1"), std::string::npos);
    EXPECT_NE(bytes.find("SecurityData.Level3"), std::string::npos);
}
