// The base control with and without a scheme file; state reasons, captions, borders, screenshots.
#include "service/packs/cuicontrols/CUIBaseClass.h"

#include "platform/rtl/Packages.h"

#include "service/packs/cuicontrols/tests/Shots.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace CUIControls;
using namespace UiKit;
using CUIControlsTest::Shoot;

namespace {

// A descendant that draws what the base steps prepare: background, border and caption.
class TDrawnControl : public TTntCUIBaseControl {
    TN_CLASS(TDrawnControl, TTntCUIBaseControl)
public:
    using TTntCUIBaseControl::TTntCUIBaseControl;
    std::vector<std::string> Traces;

protected:
    // Stores the text instead of passing it to the base, so a test can check the exact messages
    // and their order.
    void Trace(const std::string& text) override { Traces.push_back(text); }
    void PaintBackground() override {
        // The base step has to come first, because FillRect then uses the brush it left on the
        // canvas. The border and text steps below follow the same order.
        TTntCUIBaseControl::PaintBackground();
        Canvas().FillRect(ClientArea());
    }
    void PaintBorder() override {
        TTntCUIBaseControl::PaintBorder();
        DrawBorder(ClientArea());
    }
    void PaintText() override {
        TTntCUIBaseControl::PaintText();
        WriteText(Caption(), TextRect(), TextFormat());
    }
};

// Adds nothing but another class name. It shows whether scheme lines for TDrawnControl leak into a
// class derived from it.
class TOtherDrawnControl : public TDrawnControl {
    TN_CLASS(TOtherDrawnControl, TDrawnControl)
public:
    using TDrawnControl::TDrawnControl;
};

std::string SchemePath() { return Rtl::ProgramFolder() + "/" + SchemeFileName; }

QColor Rgb(TColor c) { return ToQColor(c); }

class CUIBaseControlTest : public ::testing::Test {
protected:
    // Controls look for the scheme file when they are constructed, so a leftover file would change
    // the defaults under test. The colour table is global and would carry over values from an
    // earlier test.
    void SetUp() override {
        std::filesystem::remove(SchemePath());
        // The settings object is shared and counted. If an earlier test still held it, its loaded
        // values would survive into this one; a fatal failure here keeps the test body from
        // running.
        ASSERT_EQ(TCUISingleTonSettings::RefCount(), 0);
        cColorScheme = DefaultColorSchemes();
    }
    // Runs after the test body's local form has been destroyed, so the file and the colour table
    // are reset with no control of that test left.
    void TearDown() override {
        std::filesystem::remove(SchemePath());
        cColorScheme = DefaultColorSchemes();
    }
    static void WriteScheme(const std::string& text) {
        // Binary mode keeps the \r\n pairs as written, where text mode on Windows would turn them
        // into \r\r\n. The stream closes on return, so the text is on disk before a control reads
        // it.
        std::ofstream out(SchemePath(), std::ios::binary);
        out << text;
    }
    static QImage Grab(TControl& c) { return c.Widget()->grab().toImage(); }
};

} // namespace

TEST_F(CUIBaseControlTest, WithoutSchemeFileBuiltInDefaults) {
    TPanel form;
    form.SetBounds(0, 0, 200, 100);
    auto* c = Rtl::New<TDrawnControl>(&form);
    EXPECT_FALSE(c->Settings()->Opened());
    // The construction's report goes to the base's hook (the descendant is not made yet); a reload reports here.
    c->Reload();
    ASSERT_EQ(c->Traces.size(), 1u);
    EXPECT_EQ(c->Traces[0], "TTntCUISettings.LoadConfig: Did not find file <" + SchemePath() +
                                ">. Start application with default values.");
    EXPECT_FALSE(c->Settings()->Opened());
    // The groups add up to 164 entries.
    EXPECT_EQ(c->Settings()->Count(), 16 + 20 + 24 + 8 + 96);
    for (int s = 0; s < ColorSchemeCount; ++s)
        EXPECT_EQ(cColorScheme[s].BackgroundColor, DefaultColorSchemes()[s].BackgroundColor);
    // Registered entries, as the file would hold them.
    const TSettingData* style = c->Settings()->Setting(1);
    ASSERT_TRUE(style);
    // Setting takes the ID and not a position: 1 yields the entry with ID=1, and the lookups below
    // go up to 1163 although there are just 164 entries.
    EXPECT_EQ(SettingToLine(*style), "Default/BackDef/Disabled/Pen/Style:ID=1|Type=Integer|Value=5|Descr=Pen Style of "
                                     "the Background for a Disabled Control.|Flags=1");
    EXPECT_EQ(c->Settings()->Setting(666)->Name, "Default/BorderDef/Selected/BorderType");
    EXPECT_EQ(c->Settings()->Setting(626)->Descr, "BorderType of a Enabled control. 0=None,1=Frame,2=Sunken,3=Raised.");
    EXPECT_EQ(c->Settings()->Setting(324)->Descr, "Brush color for the Foreground of a Enabled Control.");
    EXPECT_EQ(c->Settings()->Setting(1163)->Name, "Scheme/CondAlt2/ActivatedBackgroundColor");
    EXPECT_EQ(c->Settings()->Setting(904)->Descr, "Font Color of an Proportional Control.");
    // The definitions and fonts.
    EXPECT_EQ(c->BackDef()->Enabled()->Pen()->Style(), psClear);
    EXPECT_EQ(c->BackDef()->Selected()->Brush()->Color(), 0x02AF5000);
    EXPECT_EQ(c->ForeDef()->Focused()->Pen()->Width(), 2);
    EXPECT_EQ(c->ForeDef()->Disabled()->Pen()->Color(), 0x028E8985);
    EXPECT_EQ(c->BorderDef()->Disabled()->BorderType(), btFrame);
    EXPECT_EQ(c->BorderDef()->Enabled()->BorderType(), btSunken);
    EXPECT_EQ(c->BorderDef()->Enabled()->Brush()->Style(), bsClear);
    EXPECT_EQ(c->ProportionalFont()->Name(), "Arial");
    EXPECT_EQ(c->ProportionalFont()->Size(), 12);
    EXPECT_EQ(c->ProportionalFont()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(c->FixedFont()->Name(), "Courier New");
    // The font scheme makes this choice, but a selected control answers with its foreground
    // definition's font instead, as the state test shows.
    EXPECT_EQ(c->GetControlFont()->Name(), "Arial"); // proportional scheme
    // Construction settings.
    EXPECT_EQ(c->CUI()->ColorScheme(), csAreaTabSelected);
    EXPECT_TRUE(c->CUI()->AutoColorScheme());
    EXPECT_EQ(c->CUI()->FontScheme(), fsProportional);
    EXPECT_TRUE(c->TabStop());
    EXPECT_EQ(c->Alignment(), taRightJustify);
    EXPECT_EQ(c->Layout(), tlTop);
    EXPECT_EQ(c->GetControlVersion(),
              "$Workfile:   CUIBaseClass  $ - $Revision:   1.37  $ - $Modtime:   Aug 18 2004 06:44:04  $");
    EXPECT_EQ(TTntCUIBaseControl::GetWindowsVersion(), -1);

    c->SetParent(&form);
    c->SetBounds(10, 10, 120, 40);
    EXPECT_EQ(c->Color(), 0x02DCC5B3);
    const QImage img = Grab(*c);
    // The centre of the 120 by 40 control, well away from the border and thus plain background.
    EXPECT_EQ(img.pixelColor(60, 20), Rgb(0x02DCC5B3));
    // Sunken border of width 2: black top and left lines, white bottom and right lines.
    EXPECT_EQ(img.pixelColor(0, 20), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(1, 20), QColor(Qt::black));
    // The first column inside the border, which proves that the left line is exactly two pixels
    // wide.
    EXPECT_EQ(img.pixelColor(2, 20), Rgb(0x02DCC5B3));
    EXPECT_EQ(img.pixelColor(60, 1), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(119, 20), QColor(Qt::white));
    // Row 38 is the last but one of 40, so this checks the inner of the two bottom lines.
    EXPECT_EQ(img.pixelColor(60, 38), QColor(Qt::white));
    // Right and bottom are exclusive edges: 120 - 2 = 118 and 40 - 2 = 38.
    EXPECT_EQ(c->GetRectWithoutBorder(c->ClientArea()), (TEdges{2, 2, 118, 38}));
    // A second control finds the settings and tries the missing file again.
    auto* d = Rtl::New<TDrawnControl>(&form);
    // The count follows the controls, while both point to one settings object.
    EXPECT_EQ(TCUISingleTonSettings::RefCount(), 2);
    EXPECT_EQ(d->Settings(), c->Settings());
    EXPECT_FALSE(d->Settings()->Opened());
}

TEST_F(CUIBaseControlTest, SchemeFileRecoloursAndClassOverride) {
    // Must be written before the first control is made, since construction loads it. The starred
    // line has no fields and does not stop the load. The values show both colour notations,
    // hexadecimal after a dollar sign and a named colour.
    WriteScheme("* the scheme file\r\n"
                "Scheme/CondNormal/BackgroundColor:ID=1101|Type=Color|Value=$00123456|Descr=.|Flags=1\r\n"
                "TDrawnControl/BorderDef/Enabled/BorderType:ID=5000|Type=Integer|Value=0|Descr=o|Flags=1\r\n"
                "TDrawnControl/BackDef/Selected/Brush/Color:ID=5001|Type=Color|Value=clRed|Descr=o|Flags=1\r\n");
    TPanel form;
    form.SetBounds(0, 0, 300, 100);
    auto* a = Rtl::New<TDrawnControl>(&form);
    EXPECT_TRUE(a->Settings()->Opened());
    EXPECT_TRUE(a->Traces.empty());
    EXPECT_EQ(cColorScheme[csCondNormal].BackgroundColor, 0x00123456);
    // This scheme is absent from the file and keeps its built-in colour, so loading overlays the
    // defaults and does not replace the whole table.
    EXPECT_EQ(cColorScheme[csCondWarn].BackgroundColor, 0x0233CCFF);
    a->SetParent(&form);
    a->SetBounds(0, 0, 100, 40);
    // Color follows the background of the chosen scheme, so the loaded value shows up without
    // setting Color directly.
    a->CUI()->SetColorScheme(csCondNormal);
    EXPECT_EQ(a->Color(), 0x00123456);
    EXPECT_EQ(Grab(*a).pixelColor(50, 20), Rgb(0x00123456));
    // The override is for that class only.
    EXPECT_EQ(a->BorderDef()->Enabled()->BorderType(), btNone);
    EXPECT_EQ(a->BackDef()->Selected()->Brush()->Color(), clRed);
    // With btNone the background reaches column 0, where a sunken border would be black.
    EXPECT_EQ(Grab(*a).pixelColor(0, 20), Rgb(0x00123456));
    auto* b = Rtl::New<TOtherDrawnControl>(&form);
    b->SetParent(&form);
    b->SetBounds(120, 0, 100, 40);
    // The lookup goes by the control's own class name and not by its ancestors, so the
    // TDrawnControl line is ignored and the default border stays.
    EXPECT_EQ(b->BorderDef()->Enabled()->BorderType(), btSunken);
    EXPECT_EQ(Grab(*b).pixelColor(0, 20), QColor(Qt::black));
    // Reload reads the file anew.
    WriteScheme("Scheme/CondNormal/BackgroundColor:ID=1101|Type=Color|Value=$00654321|Descr=.|Flags=1\r\n");
    a->Reload();
    EXPECT_EQ(cColorScheme[csCondNormal].BackgroundColor, 0x00654321);
    // The control still uses csCondNormal from above, so it picks up the new table entry without
    // choosing the scheme again.
    EXPECT_EQ(a->CUI()->ColorBackground(), 0x00654321);
    // The new file has no override line, and the border falls back to its default. A reload
    // therefore starts from the defaults and does not merge into what was loaded before.
    EXPECT_EQ(a->BorderDef()->Enabled()->BorderType(), btSunken);
}

TEST_F(CUIBaseControlTest, StateLookupsAndDisableReasons) {
    TPanel form;
    auto* c = Rtl::New<TDrawnControl>(&form);
    c->SetParent(&form);
    // Compares addresses: the lookup hands out the definition's own brush, so a change made
    // through either path is seen by both.
    EXPECT_EQ(c->GetBackgroundBrush(), c->BackDef()->Enabled()->Brush());
    EXPECT_EQ(c->GetBorderPen(), c->BorderDef()->Enabled()->Pen());
    c->SetIsSelected(true);
    // Selected wins over enabled when both apply.
    EXPECT_EQ(c->GetBackgroundBrush(), c->BackDef()->Selected()->Brush());
    EXPECT_EQ(c->GetControlFont(), c->ForeDef()->Selected()->Font());
    // The control is still selected, but tav_selected is missing from the set, so the lookup falls
    // back to the enabled definition.
    c->SetAvailableStates({tav_enabled, tav_disabled, tav_focused});
    EXPECT_EQ(c->GetBackgroundBrush(), c->BackDef()->Enabled()->Brush());
    // With no other state to choose from, even an enabled control takes the disabled look; btFrame
    // is that definition's default border.
    c->SetAvailableStates({tav_disabled});
    EXPECT_EQ(c->GetControlBorderType(), btFrame);
    // Restores the full set, since the border pen check below needs the disabled state to be
    // available again.
    c->SetAvailableStates({tav_enabled, tav_disabled, tav_selected, tav_focused});
    c->SetIsSelected(false);

    c->SetEnabled(false);
    EXPECT_FALSE(c->Enabled());
    EXPECT_EQ(c->DisableStates(), TDisableStates{dsProperty});
    EXPECT_EQ(c->GetBorderPen(), c->BorderDef()->Disabled()->Pen());
    // Adds a second reason beside the property. A control counts as enabled when no reason is
    // left, whereas OwnEnabled reports just the property.
    c->DisableByPopup();
    c->SetEnabled(true);
    EXPECT_FALSE(c->Enabled()); // the pop-up still holds it
    EXPECT_TRUE(c->OwnEnabled());
    c->EnableByPopup();
    EXPECT_TRUE(c->Enabled());
    // Security.
    c->CUI()->SetSecurityEnabled(true);
    c->CUI()->SecurityData()->SetLevel(seLevel2, alDisabled);
    // SetLevel stores what a level permits, and ChangeSecurity applies it. That is why the same
    // level is passed again below after its permission has changed.
    c->CUI()->ChangeSecurity(seLevel2);
    EXPECT_FALSE(c->Enabled());
    EXPECT_EQ(c->DisableStates(), TDisableStates{dsSecurity});
    c->CUI()->SecurityData()->SetLevel(seLevel2, alFull);
    c->CUI()->ChangeSecurity(seLevel2);
    EXPECT_TRUE(c->Enabled());
    // Hide reasons.
    c->SetVisible(false);
    c->CUI()->SecurityData()->SetLevel(seLevel5, alInvisible);
    c->CUI()->ChangeSecurity(seLevel5);
    // Hiding works like disabling: the reasons add up, and showing the control by property removes
    // one of the two.
    EXPECT_EQ(c->InvisibleStates(), (TInvisibleStates{isProperty, isSecurity}));
    c->SetVisible(true);
    EXPECT_FALSE(c->Visible());
    EXPECT_TRUE(c->OwnVisible());
    // Level 1 was not altered in this test and does not hide the control, so the last reason goes
    // away.
    c->CUI()->ChangeSecurity(seLevel1);
    EXPECT_TRUE(c->Visible());
    EXPECT_TRUE(c->InvisibleStates().Empty());
}

TEST_F(CUIBaseControlTest, CaptionsNamesAndLayout) {
    TPanel form;
    auto* c = Rtl::New<TDrawnControl>(&form);
    // A bar becomes a line break when text follows it. The first bar turns into \r, and the one at
    // the end stays a bar, as does the lone bar below.
    c->SetCaption("A|B|");
    EXPECT_EQ(c->Caption(), "A\rB|");
    c->SetCaption("|");
    EXPECT_EQ(c->Caption(), "|");
    // The caption must be emptied before naming, because a caption of its own is not overwritten
    // by a new name, as "Open" shows below.
    c->SetCaption("");
    c->SetName("Door");
    EXPECT_EQ(c->Caption(), "Door"); // the caption followed the name
    c->SetCaption("Open");
    c->SetName("Door2");
    EXPECT_EQ(c->Caption(), "Open");

    c->SetParent(&form);
    c->SetBounds(0, 0, 200, 60);
    // Painting is forced because the base text step works out the rectangle and format that are
    // checked next. The later grabs do the same after each change of layout.
    c->Widget()->grab();
    EXPECT_EQ(c->TextFormat(), DT_RIGHT | DT_SINGLELINE | DT_TOP);
    // The 200 by 60 client area less two pixels of border on each side.
    EXPECT_EQ(c->TextRect(), (TEdges{2, 2, 198, 58}));
    c->SetAlignment(taCenter);
    c->SetLayout(tlCenter);
    c->Widget()->grab();
    EXPECT_EQ(c->TextFormat(), DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    c->SetWordWrap(true);
    c->SetLayout(tlBottom);
    c->SetCaption("Two|lines");
    c->Widget()->grab();
    // No vertical flag appears, because DrawText honours DT_VCENTER and DT_BOTTOM for single lines
    // alone. For wrapped text the layout is carried by the top of the rectangle instead.
    EXPECT_EQ(c->TextFormat(), DT_CENTER | DT_WORDBREAK);
    // Text height measured with the font in use: two lines of the proportional font.
    TCanvas measure;
    // The measurement must use the control's own font, or the height would not match the one
    // computed while painting.
    measure.Font().Assign(c->GetControlFont());
    // The width is 200 - 2 - 2 = 196, the same as in the control, since it decides where lines
    // wrap. The height can start at 0 because DT_CALCRECT draws nothing and computes it.
    TEdges r{0, 0, 196, 0};
    const int h = measure.DrawText("Two\rlines", r, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    // Guards the checks below: if the break were ignored, h would be the height of one line.
    EXPECT_GT(h, measure.TextHeight("T"));
    // Bottom layout counts from the full height of 60 and not from the inner edge at 58. With h =
    // 38, for example, the top would be 22, and centred below it would be (60 - 38) / 2 = 11.
    EXPECT_EQ(c->TextRect().Top, 60 - h);
    EXPECT_EQ(c->LastTextHeight(), h);
    c->SetLayout(tlCenter);
    c->Widget()->grab();
    EXPECT_EQ(c->TextRect().Top, (60 - h) / 2);
    EXPECT_TRUE(c->SelfTestSucceeded("", ""));
    // The self test must leave the size as it was.
    EXPECT_EQ(c->Width(), 200);
    EXPECT_EQ(c->Height(), 60);
}

TEST_F(CUIBaseControlTest, BorderKindsPixels) {
    TPanel form;
    auto* c = Rtl::New<TDrawnControl>(&form);
    c->SetParent(&form);
    c->SetBounds(0, 0, 40, 30);
    // Expected colour of each side per kind. A tab shows background along its bottom and a page
    // along its top, so the two can join there.
    const struct {
        TBorderType Kind;
        QColor Top, Left, Bottom, Right;
    } kinds[] = {
        {btRaised, Qt::white, Qt::white, Qt::black, Qt::black},
        {btTab, Qt::white, Qt::white, Rgb(0x02DCC5B3), Qt::black},
        {btPage, Rgb(0x02DCC5B3), Qt::white, Qt::black, Qt::black},
        {btFrame, Rgb(0x00808080), Rgb(0x00808080), Rgb(0x00808080), Rgb(0x00808080)},
    };
    for (const auto& k : kinds) {
        // Changes the definition in place, which suffices because the control is enabled and
        // therefore draws from this one.
        c->BorderDef()->Enabled()->SetBorderType(k.Kind);
        // The grey shows up in the frame alone; the expected colours of the other kinds are black,
        // white or background.
        c->BorderDef()->Enabled()->Pen()->SetColor(0x00808080);
        const QImage img = Grab(*c);
        // The probes sit near the middle of each side, away from the corners where two colours
        // meet. Row 29 and column 39 are the last of the 40 by 30 control.
        EXPECT_EQ(img.pixelColor(20, 0), k.Top) << k.Kind;
        EXPECT_EQ(img.pixelColor(0, 15), k.Left) << k.Kind;
        EXPECT_EQ(img.pixelColor(20, 29), k.Bottom) << k.Kind;
        EXPECT_EQ(img.pixelColor(39, 15), k.Right) << k.Kind;
        // The second line of a width-2 border steps inwards.
        EXPECT_EQ(img.pixelColor(1, 15), k.Left) << k.Kind;
        EXPECT_EQ(img.pixelColor(2, 15), Rgb(0x02DCC5B3)) << k.Kind;
    }
}

TEST_F(CUIBaseControlTest, TransparentAndScreenshots) {
    TPanel form;
    form.SetBounds(0, 0, 400, 80);
    auto* c = Rtl::New<TDrawnControl>(&form);
    c->SetParent(&form);
    c->SetBounds(10, 10, 140, 40);
    c->SetAlignment(taCenter);
    c->SetLayout(tlCenter);
    c->SetCaption("Enabled");
    Shoot(c->Widget(), "basecontrol-enabled");
    c->SetEnabled(false);
    c->SetCaption("Disabled");
    Shoot(c->Widget(), "basecontrol-disabled");
    const QImage disabled = Grab(*c);
    // The disabled definition has a frame border, so its pen colour appears where the enabled one
    // would be black.
    EXPECT_EQ(disabled.pixelColor(0, 20), Rgb(0x00808080)); // frame of the disabled state
    c->SetEnabled(true);
    c->SetIsSelected(true);
    c->SetCaption("Selected");
    Shoot(c->Widget(), "basecontrol-selected");
    c->SetIsSelected(false);
    // A widget can take the focus when its window is shown, and the events must then be processed
    // before Focused is asked.
    form.Widget()->show();
    c->SetFocus();
    QApplication::processEvents();
    // Some platforms do not give a test window the focus. The checks are skipped there, since that
    // says nothing about the control.
    if (c->Focused()) {
        c->SetCaption("Focused");
        EXPECT_EQ(c->GetBorderPen(), c->BorderDef()->Focused()->Pen());
        ASSERT_FALSE(c->Traces.empty());
        // The brackets are empty because this control was never given a name.
        EXPECT_EQ(c->Traces.back(), "The control <> has now the focus.");
        Shoot(c->Widget(), "basecontrol-focused");
    }
    form.Widget()->hide();
    // Transparent: the background is left for the parent.
    c->SetTransparent(true);
    c->SetCaption("Transparent");
    QImage img(140, 40, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before alpha can tell painted
    // from untouched.
    img.fill(Qt::transparent);
    // Without the DrawWindowBackground flag Qt does not fill the background itself, so an opaque
    // pixel must come from the control's own painting.
    c->Widget()->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    // Row 3 lies just inside the two-pixel border, so this reads the fill and not a border line.
    EXPECT_EQ(img.pixelColor(70, 3).alpha(), 255); // the drawn background of the descendant
}
