// The pack's buttons: kinds, designer sizes, glyph cells, the pressed and latched looks, the disabled images.
#include "service/packs/cxcontrols/CXButtons.h"

#include "service/packs/cxcontrols/tests/gui/PackShots.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace CXControls;
using namespace UiKit;

namespace ButtonsTests {

constexpr TColor cPurple = 0x800080;
constexpr TColor cRed = 0x0000FF, cGreen = 0x00FF00, cBlue = 0xFF0000;

// A glyph of cells filled with the colours, each with a one-pixel purple frame (the transparent colour).
void MakeGlyph(TBitmap& b, int cellSize, const std::vector<TColor>& cells) {
    b.SetSize(cellSize * static_cast<int>(cells.size()), cellSize, cPurple);
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (int y = 1; y < cellSize - 1; ++y)
            for (int x = 1; x < cellSize - 1; ++x) b.SetPixel(static_cast<int>(i) * cellSize + x, y, cells[i]);
}

QColor At(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

} // namespace ButtonsTests
using namespace ButtonsTests;

TEST(CXButtonsTest, KindsGiveCaptionAndModalResult) {
    struct {
        TCXBtnKind Kind;
        const char* Caption;
        int Result;
    } const cases[] = {{abOK, "OK", 1},           {abHelp, "&Help", 0},       {abYesToAll, "Y&es to All", 10},
                       {abDiagnostic, "&Diagnostic", 11}, {abStop, "Stop", 17}, {abClose, "&Close", 15},
                       {abPrint, "&Print", 14},   {abReport, "Report", 13}};
    for (const auto& c : cases) {
        TCXButton b;
        b.SetCaption("before");
        b.SetModalResult(99);
        b.SetKind(c.Kind);
        EXPECT_EQ(b.Caption(), c.Caption);
        EXPECT_EQ(b.ModalResult(), c.Result);
    }
    TCXButton b;
    EXPECT_EQ(b.Kind(), abCustom);
    EXPECT_EQ(b.Width(), 75);
    EXPECT_EQ(b.Height(), 25);
    b.SetKind(abOK);
    b.SetKind(abCustom); // keeps caption and result
    EXPECT_EQ(b.Caption(), "OK");
    EXPECT_EQ(b.ModalResult(), 1);
    b.SetKind(abSpeaker); // no caption: changes neither
    EXPECT_EQ(b.Caption(), "OK");
    EXPECT_EQ(b.Kind(), abSpeaker);
    // Read from a form: the stored caption and result stay whatever the kind.
    TCXButton loaded;
    loaded.SetLoading();
    loaded.SetCaption("Stored");
    loaded.SetModalResult(5);
    loaded.SetKind(abOK);
    loaded.Loaded();
    EXPECT_EQ(loaded.Caption(), "Stored");
    EXPECT_EQ(loaded.ModalResult(), 5);
    EXPECT_EQ(loaded.Kind(), abOK);
}

TEST(CXButtonsTest, DesignerSnapsSizes) {
    TCXButton b;
    b.SetDesigning(true);
    b.SetBounds(10, 10, 60, 40);
    EXPECT_EQ(b.Width(), 75);
    EXPECT_EQ(b.Height(), 25);
    b.SetBounds(10, 10, 40, 40);
    EXPECT_EQ(b.Width(), 25);
    b.SetBounds(10, 10, 50, 10);
    EXPECT_EQ(b.Width(), 25);
    EXPECT_EQ(b.Height(), 25);
    TCXButton run;
    run.SetBounds(0, 0, 60, 40); // at run time sizes stay
    EXPECT_EQ(run.Width(), 60);
    EXPECT_EQ(run.Height(), 40);
}

TEST(CXButtonsTest, GlyphCellsAndClamps) {
    TCXBitBtn b;
    TBitmap* g = Rtl::New<TBitmap>();
    struct {
        int Width, Height, Cells;
    } const cases[] = {{48, 16, 3}, {64, 16, 1}, {32, 16, 2}, {16, 16, 1}};
    for (const auto& c : cases) {
        g->SetSize(c.Width, c.Height);
        b.SetGlyph(g);
        EXPECT_EQ(b.GetNumGlyphs(), c.Cells) << c.Width;
    }
    b.SetNumGlyphs(2);
    g->SetSize(40, 16); // not a multiple: the count stays
    b.SetGlyph(g);
    EXPECT_EQ(b.GetNumGlyphs(), 2);
    b.SetNumGlyphs(5);
    EXPECT_EQ(b.GetNumGlyphs(), 3);
    b.SetMargin(-2);
    EXPECT_EQ(b.Margin(), -1);
    b.SetMargin(3);
    EXPECT_EQ(b.Margin(), 3);
    b.SetMargin(-2);
    EXPECT_EQ(b.Margin(), 3);
    g->Free();
}

TEST(CXButtonsTest, PressedCellsToggleAndDisabledImages) {
    TForm form;
    form.SetBounds(0, 0, 300, 120);
    TBitmap* g = Rtl::New<TBitmap>();
    MakeGlyph(*g, 16, {cRed, cGreen, cBlue});
    auto* three = Rtl::New<TCXBitBtn>(&form);
    three->SetParent(&form);
    three->SetBounds(8, 8, 90, 30);
    three->SetCaption("Three");
    three->SetGlyph(g);
    ASSERT_EQ(three->GetNumGlyphs(), 3);

    QImage up = three->Widget()->grab().toImage();
    auto [ux, uy] = three->GlyphHolder().GlyphPos();
    EXPECT_EQ(At(up, ux + 4, uy + 4), ToQColor(cRed));
    EXPECT_EQ(three->PaintedState(), bsUp);

    // Every click flips Down; the latched look needs isToggleButton, and then shows cell 2 one pixel in.
    three->Click();
    EXPECT_TRUE(three->Down());
    QImage latchedOff = three->Widget()->grab().toImage();
    EXPECT_EQ(three->PaintedState(), bsUp);
    three->SetisToggleButton(true);
    QImage latched = three->Widget()->grab().toImage();
    auto [dx, dy] = three->GlyphHolder().GlyphPos();
    EXPECT_EQ(three->PaintedState(), bsDown);
    EXPECT_EQ(dx, ux + 1);
    EXPECT_EQ(dy, uy + 1);
    EXPECT_EQ(At(latched, dx + 4, dy + 4), ToQColor(cBlue));
    // A latched toggle has the system's pushed frame (shadow at the top left), not the flat outline.
    EXPECT_EQ(At(latched, 0, 10), ToQColor(clBtnShadow));
    EXPECT_EQ(At(latched, 1, 10), ToQColor(cl3DDkShadow));
    three->Click();
    EXPECT_FALSE(three->Down());

    // One cell: the pressed button shows cell 0 moved by one pixel.
    TBitmap* one = Rtl::New<TBitmap>();
    MakeGlyph(*one, 16, {cGreen});
    auto* single = Rtl::New<TCXBitBtn>(&form);
    single->SetParent(&form);
    single->SetBounds(110, 8, 90, 30);
    single->SetCaption("One");
    single->SetGlyph(one);
    single->SetisToggleButton(true);
    single->Widget()->grab();
    auto [sx, sy] = single->GlyphHolder().GlyphPos();
    single->setDown(true);
    QImage singleDown = single->Widget()->grab().toImage();
    EXPECT_EQ(single->GlyphHolder().GlyphPos(), std::make_pair(sx + 1, sy + 1));
    EXPECT_EQ(At(singleDown, sx + 5, sy + 5), ToQColor(cGreen));
    single->setDown(false);

    // Disabled with one cell: the embossed silhouette (shadow in place, highlight below right) and a caption
    // in two colours.
    single->SetEnabled(false);
    QImage disabled = single->Widget()->grab().toImage();
    EXPECT_EQ(single->PaintedState(), bsDisabled);
    EXPECT_EQ(At(disabled, sx + 5, sy + 5), ToQColor(clBtnShadow));
    EXPECT_EQ(At(disabled, sx + 15, sy + 15), ToQColor(clBtnHighlight)); // the glyph's last pixel, moved
    EXPECT_EQ(At(disabled, sx, sy), ToQColor(clBtnFace));                 // transparent: the face
    const TEdges text = single->PaintedTextRect();
    bool highlight = false, shadow = false;
    for (int y = text.Top; y <= text.Bottom; ++y)
        for (int x = text.Left; x <= text.Right; ++x) {
            highlight = highlight || At(disabled, x, y) == ToQColor(clBtnHighlight);
            shadow = shadow || At(disabled, x, y) == ToQColor(clBtnShadow);
        }
    EXPECT_TRUE(highlight && shadow);

    // Disabled with two cells: cell 1 with its white and grey pixels recoloured.
    TBitmap* two = Rtl::New<TBitmap>();
    MakeGlyph(*two, 16, {cRed, 0xFFFFFF});
    two->SetPixel(16 + 3, 3, 0x808080);
    auto* pair = Rtl::New<TCXBitBtn>(&form);
    pair->SetParent(&form);
    pair->SetBounds(8, 50, 90, 30);
    pair->SetCaption("Two");
    pair->SetGlyph(two);
    pair->SetEnabled(false);
    QImage pairDisabled = pair->Widget()->grab().toImage();
    auto [px, py] = pair->GlyphHolder().GlyphPos();
    EXPECT_EQ(At(pairDisabled, px + 5, py + 5), ToQColor(clBtnHighlight));
    EXPECT_EQ(At(pairDisabled, px + 3, py + 3), ToQColor(clBtnShadow));
    EXPECT_EQ(pair->GlyphHolder().List(), three->GlyphHolder().List()); // one list per cell size
    ASSERT_NE(GlyphCache(), nullptr);

    auto* plain = Rtl::New<TCXButton>(&form);
    plain->SetParent(&form);
    plain->SetBounds(110, 50, 75, 25);
    plain->SetKind(abOK);
    form.Show();
    QApplication::processEvents();
    CXControlsTest::Shoot(form.Widget(), "buttons");
    form.Hide();
    g->Free();
    one->Free();
    two->Free();
    (void)latchedOff;
}

TEST(CXButtonsTest, GlyphCacheSharesAndFreesLists) {
    TGlyphList list(16, 16);
    TBitmap* img = Rtl::New<TBitmap>();
    img->SetSize(16, 16);
    EXPECT_EQ(list.AddMasked(*img, 0), 0);
    EXPECT_EQ(list.AddMasked(*img, 0), 1);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.AddMasked(*img, 0), 0); // the freed slot again
    img->Free();
    {
        TButtonGlyph a;
        ASSERT_NE(GlyphCache(), nullptr);
        TBitmap* g = Rtl::New<TBitmap>();
        MakeGlyph(*g, 10, {cRed});
        a.SetGlyph(g);
        EXPECT_EQ(a.CreateButtonGlyph(bsUp), a.CreateButtonGlyph(bsDown)); // one cell: pressed is up
        EXPECT_NE(a.List(), nullptr);
        g->Free();
    }
    // The last holder left the cache empty: it went.
    EXPECT_EQ(GlyphCache(), nullptr);
}

TEST(CXButtonsTest, ModalFormEndsByButtonResult) {
    TCXModalForm form;
    form.SetBounds(0, 0, 200, 100);
    auto* ok = Rtl::New<TCXButton>(&form);
    ok->SetParent(&form);
    ok->SetKind(abRetry);
    auto previous = SetModalShownHook([ok](TCXModalForm*) { ok->Click(); });
    EXPECT_EQ(form.ShowModal(), mrRetry);
    SetModalShownHook([](TCXModalForm* f) { f->Close(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    SetModalShownHook(previous);
}
