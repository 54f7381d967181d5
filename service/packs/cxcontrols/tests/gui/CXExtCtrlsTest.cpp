// Panels with side borders and bevels, the action link, the splitter, the tab sheet and the frame routines.
#include "service/packs/cxcontrols/CXExtCtrls.h"

#include "service/packs/cxcontrols/tests/gui/PackShots.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

using namespace CXControls;
using namespace UiKit;

namespace ExtCtrlsTests {
constexpr TColor cStripBlue = 0xFF0000, cFaceRed = 0x0000FF;
QImage Grab(TControl& c) { return c.Widget()->grab().toImage(); }
} // namespace ExtCtrlsTests
using namespace ExtCtrlsTests;

TEST(CXExtCtrlsTest, NewPanelAndEqualBorderWidths) {
    TCXPanel p;
    EXPECT_EQ(p.Caption(), "");
    EXPECT_EQ(p.BevelOuter(), bvRaised);
    EXPECT_EQ(p.BevelInner(), bvNone);
    EXPECT_EQ(p.BevelSides(), (TSides{sdLeft, sdTop, sdRight, sdBottom}));
    EXPECT_EQ(p.AlignmentVertical(), avCenter);
    EXPECT_EQ(p.Alignment(), taCenter);
    EXPECT_TRUE(p.BorderWidthEqual());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.GetBorderWidth(i), 0);
    p.SetBorderWidthEqual(false);
    p.SetBorderWidth(0, 5);
    EXPECT_EQ(p.GetBorderWidth(1), 0);
    p.SetBorderWidthEqual(true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.GetBorderWidth(i), 5);
    p.SetBorderWidth(1, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.GetBorderWidth(i), 3);
}

TEST(CXExtCtrlsTest, RightBorderPaintsAStripAndNarrowsAlignedChildren) {
    TCXPanel p;
    p.SetBounds(0, 0, 200, 100);
    p.SetBorderColor(cStripBlue);
    p.SetBorderWidthEqual(false);
    p.SetBorderWidth(2, 4);
    auto* child = Rtl::New<TCXPanel>(&p);
    child->SetParent(&p);
    child->SetBounds(0, 0, 30, 30);
    child->SetAlign(alRight);
    p.Realign();
    EXPECT_EQ(child->Left() + child->Width(), 200 - 1 - 4);
    EXPECT_EQ(child->Top(), 1);
    child->SetVisible(false);
    const QImage img = Grab(p);
    for (int x = 195; x < 199; ++x) EXPECT_EQ(img.pixelColor(x, 50), ToQColor(cStripBlue)) << x;
    EXPECT_EQ(img.pixelColor(194, 50), ToQColor(clBtnFace));
    EXPECT_EQ(img.pixelColor(199, 50), ToQColor(clBtnShadow)); // the raised bevel's lower right
    EXPECT_EQ(img.pixelColor(0, 50), ToQColor(clBtnHighlight));
    EXPECT_NE(img.pixelColor(2, 50), ToQColor(cStripBlue)); // no strip on the left
}

TEST(CXExtCtrlsTest, BevelOnOneSideStillShrinksTheFace) {
    TCXPanel p;
    p.SetBounds(0, 0, 100, 60);
    p.SetColor(cFaceRed);
    p.SetBevelSides(TSides{sdTop});
    const QImage img = Grab(p);
    EXPECT_EQ(img.pixelColor(50, 0), ToQColor(clBtnHighlight));
    EXPECT_EQ(img.pixelColor(50, 59), ToQColor(cFaceRed)); // the control's own background: no bottom line
    // The face starts one pixel in on every side: a left border strip begins at x = 1.
    p.SetBorderColor(cStripBlue);
    p.SetBorderWidthEqual(false);
    p.SetBorderWidth(0, 2);
    p.SetColor(clBtnFace);
    const QImage strip = Grab(p);
    EXPECT_EQ(strip.pixelColor(0, 30), ToQColor(clBtnFace));
    EXPECT_EQ(strip.pixelColor(1, 30), ToQColor(cStripBlue));
    EXPECT_EQ(strip.pixelColor(2, 30), ToQColor(cStripBlue));
    EXPECT_EQ(strip.pixelColor(3, 30), ToQColor(clBtnFace));
}

TEST(CXExtCtrlsTest, CaptionPlacedVertically) {
    TCXPanel p;
    p.SetBounds(0, 0, 60, 30);
    std::string tall;
    for (int i = 0; i < 6; ++i) tall += "word" + std::to_string(i) + " ";
    p.SetCaption(tall);
    Grab(p);
    const TEdges centred = p.CaptionRect();
    EXPECT_LT(centred.Top, 0); // taller than the panel: clipped at both edges
    EXPECT_GT(centred.Bottom, 30);
    p.SetAlignmentVertical(avBottom);
    Grab(p);
    EXPECT_EQ(p.CaptionRect().Bottom, 29); // the face's bottom
    EXPECT_EQ(p.CaptionRect().Top, 29 - (centred.Bottom - centred.Top) - 1);
    p.SetAlignmentVertical(avTop);
    Grab(p);
    EXPECT_EQ(p.CaptionRect().Top, 1);
}

TEST(CXExtCtrlsTest, ActionLinkFollowsChangesAndUnhooks) {
    TCXAction first, second;
    TCXPanel p;
    first.SetActEnabled(false); // before the link: not copied
    p.SetAction(&first);
    EXPECT_TRUE(p.Enabled());
    first.SetActEnabled(true);
    first.SetActEnabled(false);
    EXPECT_FALSE(p.Enabled());
    first.HelpContext = 12;
    first.SetActVisible(false);
    EXPECT_FALSE(p.Visible());
    EXPECT_EQ(p.HelpContext, 12);
    p.SetAction(nullptr); // keeps the old
    EXPECT_EQ(p.Action(), &first);
    p.SetAction(&second);
    EXPECT_FALSE(first.OnEnabledChanged); // the replaced action no longer calls the panel
    EXPECT_TRUE(second.OnEnabledChanged);
    {
        TCXAction gone;
        p.SetAction(&gone);
    }
    EXPECT_EQ(p.Action(), nullptr);
    EXPECT_FALSE(second.OnEnabledChanged);
    // A panel that goes first takes its handlers back.
    TCXAction kept;
    {
        TCXPanel brief;
        brief.SetAction(&kept);
    }
    EXPECT_FALSE(kept.OnVisibleChanged);
    kept.SetActVisible(false); // no freed panel is called
}

TEST(CXExtCtrlsTest, SplitterIsEightWideAndTabSheetFollowsItsAction) {
    TCXSplitter s;
    EXPECT_EQ(s.Width(), 8);
    Rtl::TMemoryStream stream;
    {
        Rtl::TWriter w(&stream);
        w.WriteProperties(&s);
    }
    const std::string written(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
    EXPECT_EQ(written.find("Width"), std::string::npos); // the default is not stored
    s.SetWidth(12);
    Rtl::TMemoryStream wide;
    {
        Rtl::TWriter w(&wide);
        w.WriteProperties(&s);
    }
    EXPECT_NE(std::string(static_cast<const char*>(wide.Memory()), static_cast<std::size_t>(wide.Size())).find("Width"),
              std::string::npos);

    TPageControl pages;
    auto* sheet = Rtl::New<TCXTabsheet>(&pages);
    sheet->SetPageControl(&pages);
    auto* other = Rtl::New<TTabSheet>(&pages);
    other->SetPageControl(&pages);
    TCXAction a;
    sheet->SetInhAction(&a);
    EXPECT_EQ(sheet->GetInhAction(), &a);
    a.HelpContext = 5;
    a.SetActVisible(false);
    EXPECT_FALSE(sheet->TabVisible());
    EXPECT_EQ(sheet->PageControl(), nullptr);
    EXPECT_EQ(sheet->HelpContext, 5);
    a.SetActVisible(true);
    EXPECT_EQ(sheet->PageControl(), &pages);
    a.SetActEnabled(false);
    EXPECT_FALSE(sheet->Enabled());
}

TEST(CXExtCtrlsTest, FrameRoutinesAndScreenshot) {
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    {
        QPainter painter(&img);
        TCanvas c;
        c.Begin(&painter);
        DrawCtl3DBorder(c, {0, 0, 20, 20});
        DrawBorder(c, {20, 20, 40, 40}, fsGroove);
        c.End();
    }
    EXPECT_EQ(img.pixelColor(0, 10), ToQColor(clBtnShadow));
    EXPECT_EQ(img.pixelColor(19, 10), ToQColor(clBtnHighlight));
    EXPECT_EQ(img.pixelColor(1, 10), ToQColor(clBtnText));
    EXPECT_EQ(img.pixelColor(18, 10), ToQColor(clBtnFace));
    EXPECT_EQ(img.pixelColor(20, 30), ToQColor(clBtnShadow));
    EXPECT_EQ(img.pixelColor(39, 30), ToQColor(clBtnHighlight));
    EXPECT_EQ(TextAlignments[taRightJustify], 2);
    EXPECT_EQ(TextAlignments[taCenter], 1);

    TForm form;
    form.SetBounds(0, 0, 320, 140);
    auto* outer = Rtl::New<TCXPanel>(&form);
    outer->SetParent(&form);
    outer->SetAlign(alClient);
    outer->SetBevelInner(bvLowered);
    outer->SetBevelWidth(2);
    outer->SetBorderColor(cStripBlue);
    outer->SetBorderWidth(0, 3);
    outer->SetCaption("A panel with a caption that wraps over more than one line, centred");
    auto* split = Rtl::New<TCXSplitter>(&form);
    split->SetParent(&form);
    split->SetAlign(alLeft);
    form.Show();
    QApplication::processEvents();
    CXControlsTest::Shoot(form.Widget(), "panels");
    form.Hide();
}
